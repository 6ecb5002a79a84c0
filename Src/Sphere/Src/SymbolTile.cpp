/*
 * Both tile classes pass label collection on to the collector of their layer, together with their
 * tile and their frustum flag. The collector does the work; a tile lacking its data, layer or
 * collector contributes no labels.
 */
#include <Sphere/Labels/BubbleTile.h>
#include <Sphere/Labels/SymbolTile.h>

#include <Sphere/Labels/ILabelCollector.h>
#include <Sphere/Layers/RenderLayer.h>

void CSymbolTile::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                                       NCLabeller* labeller)
{
    if (!m_tile || !m_pLayer || !m_pLayer->m_pLabelCollector)
        return;
    m_pLayer->m_pLabelCollector->CullAndCollectLabels(self, view, labeller, m_tile, m_pLayer, m_bInsideFrustum);
}

void CBubbleTile::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                                       NCLabeller* labeller)
{
    if (!m_tile || !m_pLayer || !m_pLayer->m_pLabelCollector)
        return;
    m_pLayer->m_pLabelCollector->CullAndCollectLabels(self, view, labeller, m_tile, m_pLayer, m_bInsideFrustum);
}

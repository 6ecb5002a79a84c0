// The nodes layer and its tile: labels only.
#include <Sphere/Layers/LayerNodes.h>

#include <Sphere/Labels/CountryLabelsCollector.h>
#include <Sphere/Labels/NodesCollector.h>

#include "LabelLayerBase.h"

// Hands the work to the layer's collector, together with this tile's data and its frustum state.
// Without a tile, a layer or a collector there is nothing to collect, and the call does nothing.
void CNodesTile::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                                      NCLabeller* labeller)
{
    if (!m_tile || !m_pLayer || !m_pLayer->m_pLabelCollector)
        return;
    m_pLayer->m_pLabelCollector->CullAndCollectLabels(self, view, labeller, m_tile, m_pLayer, m_bInsideFrustum);
}

CLayerNodes::CLayerNodes(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                         PrimitivesRenderer* primitives, MapOperations* operations,
                         pz::vector<IStyleContainer*>* styles, pz::shared_ptr<ILabelCollector>& collector)
{
    // The base fields come first, then the stash. No data provider is attached to the stash here.
    InitLabelLayerBase(*this, sphere, renderer, viewState, primitives, operations, styles, collector);
    m_pStash = pz::make_shared<CStashNodes>(sphere, renderer, operations);
}

void CLayerNodes::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                  TRenderBufferData* data)
{
    (void)size;
    (void)view;
    (void)data;
    // The size, view and buffer data play no part; a component, if given, just renders itself.
    if (component)
        component->Render(0);
}

// Makes a new collector on each call and doesn't store it in the layer: the caller gets the
// ownership.
pz::shared_ptr<ILabelCollector> CLayerNodes::ProduceNodesLabelsCollector()
{
    return pz::make_shared<NodesCollector>();
}

pz::shared_ptr<ILabelCollector> CLayerNodes::ProduceCountryLabelsCollector()
{
    return pz::make_shared<CountryLabelsCollector>();
}

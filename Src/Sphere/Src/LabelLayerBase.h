#pragma once
// What the constructors of the label-only layers share: the layer base set from their arguments
// and, with a style list, its style data and one uncomputed label record per level and style.
#include <Sphere/Layers/RenderLayer.h>

inline void InitLabelLayerBase(IRenderLayer& layer, CSphere* sphere, renderer::IRenderer* renderer,
                               CSphereDataCameraSpecific* viewState, PrimitivesRenderer* primitives,
                               MapOperations* operations, pz::vector<IStyleContainer*>* styles,
                               pz::shared_ptr<ILabelCollector>& collector)
{
    layer.m_pSphere = sphere;
    layer.m_pRenderer = renderer;
    layer.m_pCameraSpecific = viewState;
    layer.m_pPrimitivesRenderer = primitives;
    layer.m_pMapOperations = operations;
    layer.m_pStyles = styles;
    if (styles) {
        layer.InitStyleData();
        layer.CleanCachedLabelsProperties();
    }
    layer.m_pLabelCollector = collector;
}

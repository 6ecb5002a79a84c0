// The symbol layers: their stash made over the customization's provider, and their collectors.
#include <Sphere/Layers/LayerSymbol.h>

#include <Sphere/Labels/SymbolGroupDSLabelCollector.h>
#include <Sphere/Labels/SymbolGroupLabelCollector.h>
#include <Sphere/Labels/SymbolLabelCollector.h>

#include "LabelLayerBase.h"

// Fills the base fields, then builds the stash and gives it the customization's provider, if there
// is one. The customization is kept by pointer and must stay alive as long as the layer uses it.
CLayerSymbol::CLayerSymbol(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                           PrimitivesRenderer* primitives, MapOperations* operations,
                           const ILayerCustomization& customization, pz::shared_ptr<ILabelCollector>& collector,
                           pz::vector<IStyleContainer*>* styles)
    : m_pCustomization(&customization)
{
    InitLabelLayerBase(*this, sphere, renderer, viewState, primitives, operations, styles, collector);
    // The stash receives this layer while it is still being constructed: m_pStash is not set yet,
    // and a virtual call made now would not reach an override in a derived layer.
    pz::shared_ptr<CStashSymbol> stash = pz::make_shared<CStashSymbol>(sphere, renderer, operations, this);
    const pz::shared_ptr<dp::CDataProvider> provider = customization.GetDataProvider();
    if (stash && provider)
        stash->SetDataProvider(provider);
    m_pStash = stash;
}

// Draws nothing: the arguments are ignored.
void CLayerSymbol::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                   TRenderBufferData* data)
{
    (void)size;
    (void)component;
    (void)view;
    (void)data;
}

// The derived layers below override this to supply their own kind of collector; each call makes a
// new one.
pz::shared_ptr<ILabelCollector> CLayerSymbol::ProduceLabelsCollector()
{
    return pz::make_shared<CSymbolLabelCollector>();
}

pz::shared_ptr<ILabelCollector> CLayerSymbolGroup::ProduceLabelsCollector()
{
    return pz::make_shared<CSymbolGroupLabelCollector>();
}

pz::shared_ptr<ILabelCollector> CLayerSymbolGroupDS::ProduceLabelsCollector()
{
    return pz::make_shared<CSymbolGroupDSLabelCollector>();
}

#pragma once
// The symbol layers: they draw nothing into the tile textures and only keep a component per
// tile so that the tile's data is loaded and handed to their label collector. CLayerSymbol
// serves the symbols of a custom layer, CLayerSymbolGroup overlay and custom symbol groups (its
// collector keeps the group labels in the layer), CLayerSymbolGroupDS foreign-database groups.
// CStashSymbol also answers the overlay search's questions about the layer's style.
#include <Platform/STL/stl_deque.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/SymbolTile.h>
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerSymbol;

class CStashSymbol : public CGraphicStash<CSymbolTile> {
public:
    CStashSymbol(CSphere* sphere, renderer::IRenderer* renderer, MapOperations* operations, CLayerSymbol* layer)
        : CGraphicStash<CSymbolTile>(sphere, renderer, operations), m_pLayer(layer)
    {
    }

    // The label text expression of the layer's first style at zoom, from the layer's label
    // records when computed there, else computed at DPI 100 without storing it; empty for a zoom
    // above 17 or a layer without style.
    pz::StringW GetItemStringExpresion(uint32 zoom) override;
    // A new icon (type 12) of the style's icon at zoom on every call; empty without style, icon
    // sub-style or icon bytes. Only reads the style.
    pz::shared_ptr<icon::CProtofileIcon> GetItemStyleIcon(uint32 zoom) override;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override { (void)component; }

private:
    CLayerSymbol* m_pLayer; // the layer that made the stash; not owned
};

class CLayerSymbol : public IRenderLayer {
public:
    // The stash is made here and holds the customization's provider, when there is one. The
    // customization is not owned and must outlive the layer.
    CLayerSymbol(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 PrimitivesRenderer* primitives, MapOperations* operations, const ILayerCustomization& customization,
                 pz::shared_ptr<ILabelCollector>& collector, pz::vector<IStyleContainer*>* styles);

    // Labels only.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    bool IsSelectable() const override { return true; }

    // A new collector of symbol labels on every call.
    static pz::shared_ptr<ILabelCollector> ProduceLabelsCollector();

    const ILayerCustomization* GetCustomization() const { return m_pCustomization; }

private:
    const ILayerCustomization* m_pCustomization;
};

// Made as a shared object only: its collector hands the group labels weak pointers to it.
class CLayerSymbolGroup : public CLayerSymbol, public pz::enable_shared_from_this<CLayerSymbolGroup> {
public:
    using CLayerSymbol::CLayerSymbol;
    ~CLayerSymbolGroup() override
    {
        m_collectedComponents.clear();
        m_groupLabels.clear();
    }

    // A new collector of symbol groups on every call.
    static pz::shared_ptr<ILabelCollector> ProduceLabelsCollector();

    // Kept from frame to frame and maintained by the symbol-group collector.
    pz::deque<pz::shared_ptr<IGroupLabel>> m_groupLabels;
    // This pass's components in zoom range, in collection order; appended under the labeller's
    // collection lock and emptied by the collector's FinishCollecting.
    pz::vector<pz::shared_ptr<IGraphicComponent>> m_collectedComponents;
};

class CLayerSymbolGroupDS : public CLayerSymbol {
public:
    using CLayerSymbol::CLayerSymbol;

    // A new collector of foreign-database symbol groups on every call.
    static pz::shared_ptr<ILabelCollector> ProduceLabelsCollector();
};

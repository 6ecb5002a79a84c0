#pragma once
// CLayerBubble: the layer of map bubbles. It draws nothing into the tile textures; its bubble
// labels render their bubbles into GL textures that the layer keeps, forgets with a lost GL
// context and deletes when it goes. A tracking layer has its collector only gather the
// components, so that the collector can follow one bubble across frames.
#include <DataProvider/BubbleSymbolDataProvider.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Renderer/RenderingListener.h>
#include <Sphere/Labels/BubbleTile.h>
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/RenderLayer.h>

class CStashBubble : public CGraphicStash<CBubbleTile> {
public:
    using CGraphicStash<CBubbleTile>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override { (void)component; }
};

// Orders components by their address, so that one collected twice is gathered once.
struct TComponentOrder {
    bool operator()(const pz::shared_ptr<IGraphicComponent>& a, const pz::shared_ptr<IGraphicComponent>& b) const
    {
        return a.get() < b.get();
    }
};

// What the bubble collector gathers of a tracking layer; the two words are the collector's.
struct TBubbleTracking : public pzAlloc {
    uint64 m_word1 = 0;
    pz::set<pz::shared_ptr<IGraphicComponent>, TComponentOrder> m_components;
    uint64 m_word2 = 0;
    pz::weak_ptr<dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol> m_trackedSymbol;
    pz::weak_ptr<IGraphicComponent> m_trackedComponent; // the component that holds the symbol
};

// What a bubble texture is drawn from: the fill colour and the exact bubble size are baked into
// it, so two bubbles share a texture only when all of them match, not just the texture's size.
struct TBubbleTextureKey {
    uint32 m_fillColour = 0;
    int32 m_width = 0;  // the bubble, not the power-of-two texture
    int32 m_height = 0;
    bool operator==(const TBubbleTextureKey& o) const
    {
        return m_fillColour == o.m_fillColour && m_width == o.m_width && m_height == o.m_height;
    }
};

class CLayerBubble : public IRenderLayer, public renderer::IRenderingListener {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFFu;
    // Orientation -> (key, GL texture id) of the textures its bubbles render.
    using TTextureCache = pz::map<uint8, pz::vector<pz::pair<TBubbleTextureKey, uint32>>>;

    // Registers with the renderer; with tracking the record is made, empty.
    CLayerBubble(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 PrimitivesRenderer* primitives, MapOperations* operations, const ILayerCustomization& customization,
                 pz::shared_ptr<ILabelCollector>& collector, pz::vector<IStyleContainer*>* styles, bool tracking);
    // Render thread: deletes every cached texture, keys ascending, then unregisters.
    ~CLayerBubble() override;

    // Labels only.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // The textures died with the context: the cache is emptied without deleting them.
    void ContextReset() override;

    // A new collector of bubble labels on every call.
    static pz::shared_ptr<ILabelCollector> ProduceLabelsCollector();

    const ILayerCustomization* GetCustomization() const { return m_pCustomization; }
    // Null unless the layer was made with tracking.
    TBubbleTracking* GetTracking() const { return m_pTracking; }

    // The cached texture of a bubble, or kNoTexture.
    uint32 FindBubbleTexture(uint8 orientation, const TBubbleTextureKey& key) const;
    void AddBubbleTexture(uint8 orientation, const TBubbleTextureKey& key, uint32 texture);

    TTextureCache m_textureCache; // filled by the bubble labels on the render thread

private:
    const ILayerCustomization* m_pCustomization;
    TBubbleTracking* m_pTracking = nullptr; // owned
};

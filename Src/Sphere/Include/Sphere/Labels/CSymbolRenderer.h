#pragma once
// The label icon atlas: every label icon is rendered once per size into one shared atlas texture
// and remembered in a small LRU cache, so that the labeller's icon draws batch into few calls.
// Render thread only, no locks. The placement side of the class lives with the label kinds.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Labels/RenderCommand.h>

class NCScreenRenderer;
namespace icon {
class CBitmapImpl;
}
namespace pz {
class Offscreen;
}
namespace renderer {
class IRenderer;
class IFontRenderer;
class ITextureAtlas;
} // namespace renderer

// 1: every pixel is white (alpha aside) and may be tinted; 0: drawn in its own colours.
enum TIconAtlasType : uint8 { eIconColoured = 0, eIconWhite = 1 };

class CSymbolRenderer : public pzAlloc, public renderer::IRenderingListener {
public:
    struct TextureCacheDataA {
        pz::Envelope<float> m_textureRect; // normalised atlas coordinates, border excluded
        TIconAtlasType m_atlasType = eIconColoured;
    };

    static constexpr uint32 kAtlasSide = 512;
    static constexpr int kCacheEntries = 150;
    static constexpr uint32 kFallbackIconUid = 54002; // drawn in place of an unrenderable icon
    static constexpr uint32 kNoTexture = 0xFFFFFFFFu;

    CSymbolRenderer();
    ~CSymbolRenderer() override;
    CSymbolRenderer(const CSymbolRenderer&) = delete;
    CSymbolRenderer& operator=(const CSymbolRenderer&) = delete;

    // GL context lost: the cache is emptied and a new atlas produced.
    void ContextReset() override;

    // Neither is owned; registers as the renderer's rendering listener. Answers true.
    bool Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // Releases the current atlas, then produces and constructs a new one (none when Produce fails).
    void CreateTextureAtlas();
    void CleanTextureCache();
    NCScreenRenderer* GetScreenRenderer() { return m_screenRenderer; }
    renderer::ITextureAtlas* GetTextureAtlas() { return m_atlas; }

    // Makes sure the icon at width x height is in the atlas: the atlas texture id with the icon's
    // rectangle and type, or 0xFFFFFFFF when it can't be rendered or placed (nothing cached).
    uint32 GetTextureFromCache_Atlas(const qor::IIcon& icon, pz::Envelope<float>& textureRect,
                                     TIconAtlasType& type, int width, int height, int custom);
    // Activates the atlas with textured blending, looks the icon up and answers the atlas's
    // texture id whatever the lookup gave (the rectangle then stays as the caller set it).
    uint32 PrepareAtlasOperation(const qor::IIcon& icon, pz::Envelope<float>& textureRect, TIconAtlasType& type,
                                 int width, int height, int custom);

    // The cache key of an icon at a size (after the halving rule).
    static int64 IconKey(const qor::IIcon& icon, int width, int height, int custom);

private:
    using TCache = pz::data_cache<TextureCacheDataA, 1, int64, pz::_cache_hfnct<int64>>;

    // Renders the icon (or the fallback) into a transparent-white 32-bit image; false when neither
    // could be drawn.
    static bool RenderIcon(const qor::IIcon& icon, int width, int height, int nCustom, icon::CBitmapImpl& image);
    // The bordered copy handed to the atlas; false when the atlas refuses it.
    bool AddToAtlas(const pz::Offscreen& image, int64 key, TCache::iterator& entry);

    NCScreenRenderer* m_screenRenderer = nullptr;
    renderer::IRenderer* m_renderer = nullptr;
    renderer::ITextureAtlas* m_atlas = nullptr;
    TCache m_cache;
    // Scratch of the text lines drawn around an icon.
    float m_lineWidths[5] = {};
    pz::Envelope<float> m_lineRects[5];
};

// The label icon atlas and its icon texture cache.
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Icon/BitmapImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <Renderer/ScreenRenderer.h>

#include <cstring>

namespace {

// Turns label icons into rectangles of one shared texture atlas and remembers them under a 64-bit
// key of size and icon id. A request goes from PrepareAtlasOperation to GetTextureFromCache_Atlas,
// which answers from m_cache or draws the icon with RenderIcon and places it with AddToAtlas. The
// cached rectangles are valid only for the current atlas content, so a context reset, or a reset
// reported by AddTexture, also empties the cache. Init has to come before the first request:
// without an atlas the requests answer kNoTexture.
constexpr uint32 kTransparentWhite = 0x00FFFFFFu;
// The row alignment GL unpacks with.
constexpr int32 kRowAlignment = 4;
// The cache binds (prime slots at least 150 / load + 1) x load chunks: 151 x 0.995 gives exactly
// 150 entries, one index slot to spare.
constexpr float kCacheLoad = 0.995f;

} // namespace

CSymbolRenderer::CSymbolRenderer() : m_cache(kCacheEntries, true, kCacheLoad) {}

// Unregistering keeps the renderer from holding a pointer to a destroyed observer.
CSymbolRenderer::~CSymbolRenderer()
{
    delete m_screenRenderer;
    m_screenRenderer = nullptr;
    if (m_renderer)
        m_renderer->UnregisterObserver(this);
    if (m_atlas)
        m_atlas->Release();
    m_atlas = nullptr;
}

bool CSymbolRenderer::Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
{
    delete m_screenRenderer;
    m_screenRenderer = new NCScreenRenderer(renderer, fontRenderer);
    if (m_renderer && m_renderer != renderer)
        m_renderer->UnregisterObserver(this);
    m_renderer = renderer;
    m_fontRenderer = fontRenderer;
    CreateTextureAtlas();
    if (m_renderer)
        m_renderer->RegisterObserver(this);
    return true;
}

// The cached rectangles point into the atlas that is about to be released, so they are dropped
// with it; each icon is drawn again at its next request.
void CSymbolRenderer::ContextReset()
{
    CleanTextureCache();
    CreateTextureAtlas();
}

// With no renderer, or when Produce yields nothing, m_atlas stays null, which the request methods
// test for.
void CSymbolRenderer::CreateTextureAtlas()
{
    if (m_atlas) {
        m_atlas->Release();
        m_atlas = nullptr;
    }
    renderer::ITextureAtlas* atlas = nullptr;
    if (m_renderer && m_renderer->Produce(atlas) && atlas) {
        atlas->Construct(renderer::IRenderer::EClr_RGBA32_8_8_8_8, kAtlasSide, kAtlasSide);
        m_atlas = atlas;
    }
}

void CSymbolRenderer::CleanTextureCache() { m_cache.clear(); }

// The width starts at bit 32, the height at bit 42 and custom at bit 52, so width and height must
// each stay below 1024 to keep out of the next field. A 24 x 16 icon gives 24 << 32 | 16 << 42
// plus its id. For a resource icon custom does not enter the key.
int64 CSymbolRenderer::IconKey(const qor::IIcon& icon, int width, int height, int custom)
{
    const int64 size = int64(width) << 32 | int64(height) << 42;
    if (const icon::CProtofileIcon* resource = icon::IIconBase::GetProtofileIcon(&icon))
        return size | int64(resource->GetUuid());
    // The uid as unsigned 32 bits: a sign-extended uid would cover the size bits.
    return size | int64(custom) << 52 | int64(uint32(icon.GetUid()));
}

// Draws the icon into a freshly blanked bitmap, by its resource if it has one. When that fails,
// the fallback icon is drawn in the same size, and the caller caches it under the requested icon's
// key. False means that not even the fallback gave a 32-bit image.
bool CSymbolRenderer::RenderIcon(const qor::IIcon& icon, int width, int height, int nCustom, icon::CBitmapImpl& image)
{
    const icon::CProtofileIcon* resource = icon::IIconBase::GetProtofileIcon(&icon);
    if (!resource)
        PZ_ASSERT(!nCustom);
    auto blank = [&](icon::CBitmapImpl& image) {
        if (!image.Create(width, height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, kRowAlignment))
            return false;
        uint32* pixels = reinterpret_cast<uint32*>(image.GetImage());
        const std::size_t count = std::size_t(image.GetStride() / 4) * std::size_t(height);
        // White rather than zero: AddToAtlas looks at the colour of transparent texels too, and
        // black ones would make a white icon count as coloured.
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = kTransparentWhite;
        return true;
    };
    bool drawn = blank(image) && (resource ? resource->Render(static_cast<pz::Offscreen&>(image))
                                    : icon.Render(static_cast<qor::IBitmap&>(image)) == 0);
    if (!drawn) {
        image.Empty();
        icon::IconImpl fallback(kFallbackIconUid);
        drawn = blank(image) && fallback.Render(static_cast<qor::IBitmap&>(image)) == 0;
    }
    pz::Offscreen* off = drawn ? &image : nullptr;
    if (!(off != nullptr && off->GetColorDepth() == pz::Offscreen::clrDepthRGBA)) {
        PZ_ASSERT(off != nullptr && off->GetColorDepth() == pz::Offscreen::clrDepthRGBA);
        return false;
    }
    return true;
}

uint32 CSymbolRenderer::GetTextureFromCache_Atlas(const qor::IIcon& icon, pz::Envelope<float>& textureRect,
                                                  TIconAtlasType& type, int width, int height, int custom)
{
    if (!m_atlas)
        return kNoTexture;
    // An icon as large as the atlas could never be placed: halve it once.
    if (uint32(height + 1) >= m_atlas->GetHeight() || uint32(width + 1) >= m_atlas->GetWidth()) {
        // The halved size also goes into the key, so the icon shares its entry with a direct
        // request for that size.
        width /= 2;
        height /= 2;
    }
    const int64 key = IconKey(icon, width, height, custom);
    TCache::iterator entry = nullptr;
    if (m_cache.cache(key, entry, true)) {
        textureRect = entry->m_Value.m_textureRect;
        type = entry->m_Value.m_atlasType;
        return m_atlas->GetTextureId();
    }
    if (!entry)
        return m_atlas->GetTextureId();

    icon::CBitmapImpl image;
    // A side of 1 that was halved arrives here as 0 and is refused like any empty size.
    if (width <= 0 || height <= 0 || !RenderIcon(icon, width, height, custom, image) ||
        !AddToAtlas(image, key, entry)) {
        // The slot was taken before drawing; left in place, it would answer the next request as a
        // hit with a rectangle that was never filled.
        if (entry)
            m_cache.erase(entry);
        return kNoTexture;
    }
    // Tested again because AddToAtlas may have cleared the cache and replaced the entry.
    if (!entry)
        return m_atlas->GetTextureId();
    textureRect = entry->m_Value.m_textureRect;
    type = entry->m_Value.m_atlasType;
    return m_atlas->GetTextureId();
}

// Copies the image into a buffer one texel larger on each side and hands that to the atlas. The
// entry is passed by reference because an atlas reset voids the caller's slot and a new one has to
// be taken.
bool CSymbolRenderer::AddToAtlas(const pz::Offscreen& image, int64 key, TCache::iterator& entry)
{
    PZ_ASSERT(m_atlas->GetColorFormat() == renderer::IRenderer::EClr_RGBA32_8_8_8_8);
    const int32 w = image.GetWidth(), h = image.GetHeight();
    const int32 bw = w + 2, bh = h + 2;
    // 32-bit texels keep every row 4-byte aligned.
    pz::auto_thread_buff_ptr<uint32> bordered(std::size_t(bw) * std::size_t(bh) * 4u);
    uint32* dst = bordered.get();
    if (!dst)
        return false;
    for (int32 i = 0; i < bw * bh; ++i)
        dst[i] = kTransparentWhite;
    // An AND over all texels, starting without the alpha bits: it keeps its value only if each
    // texel has red, green and blue at 255. A single 0xFF0000FF texel leaves 0x000000FF, and the
    // icon counts as coloured.
    uint32 whiteness = kTransparentWhite;
    const byte* src = image.GetImage();
    for (int32 y = 0; y < h; ++y) {
        const uint32* row = reinterpret_cast<const uint32*>(src + std::size_t(y) * std::size_t(image.GetStride()));
        uint32* out = dst + std::size_t(y + 1) * bw + 1;
        for (int32 x = 0; x < w; ++x) {
            out[x] = row[x];
            whiteness &= row[x];
        }
        // Edge texels repeat into the border so that filtering never reaches a neighbour.
        out[-1] = out[0];
        out[w] = out[w - 1];
    }
    // Must follow the loop: the copied rows already carry their side borders, so the corners are
    // filled as well.
    std::memcpy(dst, dst + bw, std::size_t(bw) * 4u);
    std::memcpy(dst + std::size_t(bh - 1) * bw, dst + std::size_t(bh - 2) * bw, std::size_t(bw) * 4u);

    // The inner rectangle leaves out the border: a 16 x 16 icon gives an 18 x 18 buffer with the
    // icon from 1 to 17.
    renderer::ITextureAtlas::TTextureData data{uint32(bw), uint32(bh), dst, 1, 1, w + 1, h + 1};
    pz::Envelope<float> coords;
    bool reset = false;
    if (!m_atlas->AddTexture(data, coords, reset, true))
        return false;
    if (reset) {
        // Every rectangle placed before is void.
        m_cache.clear();
        // The key misses now and takes a fresh slot, filled below like any new entry.
        entry = nullptr;
        m_cache.cache(key, entry, true);
        if (!entry)
            return true;
    }
    entry->m_Value.m_textureRect = coords;
    entry->m_Value.m_atlasType = whiteness == kTransparentWhite ? eIconWhite : eIconColoured;
    return true;
}

// Makes the atlas active and switches texturing and blending on, and both flags stay on
// afterwards. The returned id is the atlas's even if the icon got no place; textureRect and type
// then keep the caller's values.
uint32 CSymbolRenderer::PrepareAtlasOperation(const qor::IIcon& icon, pz::Envelope<float>& textureRect,
                                              TIconAtlasType& type, int width, int height, int custom)
{
    if (!m_atlas)
        return kNoTexture;
    m_atlas->SetActive();
    if (m_renderer) {
        if (!m_renderer->IsFlagSet(renderer::IRenderer::EFlg_Textured))
            m_renderer->SetFlag(renderer::IRenderer::EFlg_Textured);
        if (!m_renderer->IsFlagSet(renderer::IRenderer::EFlg_Blend))
            m_renderer->SetFlag(renderer::IRenderer::EFlg_Blend);
    }
    GetTextureFromCache_Atlas(icon, textureRect, type, width, height, custom);
    return m_atlas->GetTextureId();
}

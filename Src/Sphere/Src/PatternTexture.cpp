// The pattern textures of the layers that draw style icons as repeating fills or line patterns.
#include <Sphere/Layers/RenderLayer.h>

#include <Icon/IconImpl.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CustomIconData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

namespace {

// A power of two has a single bit set, which n & (n - 1) clears: 64 & 63 is 0, 48 & 47 is 32. The
// test for n > 0 is needed because 0 would pass the bit test.
bool IsPowerOfTwo(int32 n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

// Walks down the nested styles and stops at the first missing one. Without a pattern style the
// result stays 0xFFFFFFFF, which callers treat as no icon.
uint32 IRenderLayerWithTexture::PatternIconId(IStyleContainer* style, int zoom)
{
    uint32 iconId = 0xFFFFFFFFu;
    IStyleContainer* paint = style ? style->GetStyleAtId(20) : nullptr;
    IStyleContainer* pattern = paint ? paint->GetStyleAtId(41) : nullptr;
    IStyleContainer* stops = pattern ? pattern->GetStyleAtId(42) : nullptr;
    if (pattern)
        IStyleContainer::ComputeUINT32ValueFromStops(iconId, stops, 56, zoom, 0);
    return iconId;
}

// Gives the cached texture of an icon or makes it, -1 on failure. Failures are not cached, so a
// later call tries again. invalidIcon becomes true just when the icon's bytes were there but gave
// no usable size; missing data or a failed upload leaves it false.
int32 IRenderLayerWithTexture::PatternTexture(uint32 iconId, bool* invalidIcon)
{
    if (invalidIcon)
        *invalidIcon = false;
    const auto known = m_textures.find(iconId);
    if (known != m_textures.end())
        return int32(known->second);
    if (!m_pCameraSpecific || !m_pRenderer)
        return -1;
    const pz::shared_ptr<IconData>& icons = m_pCameraSpecific->GetIconDataContainer();
    auto bytes = pz::make_shared<pz::BinMem>();
    if (!icons || !bytes || !icons->GetIconData(iconId, *bytes) || bytes->GetSize() == 0)
        return -1;
    const icon::CProtofileIcon icon(pz::Icon(pz::shared_ptr<pz::IconBlobDataSource>(pz::make_shared<CustomIconData>(
                                        pz::shared_ptr<pz::Stream>(bytes), iconId))),
                                    31, 0, 0);
    // An image that does not decode has no size: it cannot be opened either.
    const qor::SizeType<int> size = icon.IsValid() ? icon.GetSize() : qor::SizeType<int>{};
    if (size.width <= 0 || size.height <= 0) {
        if (invalidIcon)
            *invalidIcon = true;
        return -1;
    }
    // Each side is adjusted on its own, so the proportions can change: for 100 x 64 the width
    // alone is replaced.
    int32 width = size.width;
    int32 height = size.height;
    // The pattern repeats, which needs power-of-two sides.
    if (!IsPowerOfTwo(width))
        width = int32(GetNearestPowerOfTwo(uint64(width > 0 ? width : 0)));
    if (!IsPowerOfTwo(height))
        height = int32(GetNearestPowerOfTwo(uint64(height > 0 ? height : 0)));
    pz::Offscreen pixels;
    if (!pixels.Create(width, height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1))
        return -1;
    icon.Render(pixels);
    renderer::IRenderer::TTextureParam param;
    param.width = pixels.GetWidth();
    param.height = pixels.GetHeight();
    param.wrapS = renderer::IRenderer::TWrapType(0);
    param.wrapT = renderer::IRenderer::TWrapType(0);
    const uint32 texture = m_pRenderer->LoadTexture(param, &pixels);
    // Caught before the cache is written; otherwise the failure value would be returned as a known
    // texture from then on.
    if (texture == 0xFFFFFFFFu)
        return -1;
    m_textures[iconId] = texture;
    return int32(texture);
}

// Without a renderer the ids are just forgotten.
void IRenderLayerWithTexture::DeletePatternTextures()
{
    if (m_pRenderer)
        for (const auto& entry : m_textures)
            m_pRenderer->DeleteTexture(entry.second);
    m_textures.clear();
}

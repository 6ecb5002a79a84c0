// The texture atlas: shelf packing, a reset when full, and the lazily made zero-filled texture.
#include <Renderer/TextureAtlas.h>

#include <algorithm>
#include <cstring>

namespace renderer {

namespace {

// Atlases the renderer asks to be small (memory-poor devices) get this size at the first placement.
constexpr uint32 kSmallAlphaWidth = 256, kSmallAlphaHeight = 512;
constexpr uint32 kSmallWidth = 128, kSmallHeight = 256;

} // namespace

CTextureAtlas::CTextureAtlas(IRenderer* renderer) : m_renderer(renderer) {}

CTextureAtlas::~CTextureAtlas() = default;

bool CTextureAtlas::Construct(TColorFormat format, uint32 width, uint32 height)
{
    m_colorFormat = format;
    m_width = width != 0 ? width : kDefaultSize;
    m_height = height != 0 ? height : kDefaultSize;
    m_cursorX = 0;
    m_rowTop = 0;
    m_rowHeight = 0;
    m_textureCount = 0;
    // A texture made before stays registered with the GPU object manager, which releases it with
    // everything else at a context reset or at teardown.
    m_textureId = kNoTexture;
    m_sizeCheckPending = true;
    return true;
}

void CTextureAtlas::Release()
{
    delete this;
}

bool CTextureAtlas::AddTexture(const TTextureData& data, pz::Envelope<float>& texCoords, bool& reset, bool allowReset)
{
    if (m_sizeCheckPending && m_renderer != nullptr && m_renderer->UseSmallAtlasTextures()) {
        if (m_colorFormat == IRenderer::EClr_A8)
            Construct(m_colorFormat, kSmallAlphaWidth, kSmallAlphaHeight);
        else
            Construct(m_colorFormat, kSmallWidth, kSmallHeight);
        m_sizeCheckPending = false;
    }
    texCoords = pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false);
    reset = false;
    if (m_renderer == nullptr)
        return false;
    if (data.width > m_width || data.height > m_height)
        return false;

    // The place is chosen first and the packing changed only once the image is in: a full atlas
    // that may not reset keeps the room left on its current shelf for smaller images.
    uint32 x = m_cursorX;
    uint32 y = m_rowTop;
    uint32 rowHeight = m_rowHeight;
    if (uint64(x) + data.width > m_width) {
        y += rowHeight;
        x = 0;
        rowHeight = 0;
    }
    if (uint64(y) + data.height > m_height) {
        if (!allowReset)
            return false;
        Reset();
        reset = true;
        bool again = false;
        return AddTexture(data, texCoords, again, false);
    }

    // Without a texture the upload would land in whatever 2D texture the unit has bound.
    SetActive();
    if (m_textureId == kNoTexture)
        return false;
    m_cursorX = x;
    m_rowTop = y;
    m_rowHeight = std::max(rowHeight, data.height);
    pz::Envelope<int32> rect(int32(x), int32(y), int32(x + data.width), int32(y + data.height), false);
    m_renderer->UpdateTexture(rect, m_colorFormat, data.pixels);

    const float w = float(m_width);
    const float h = float(m_height);
    if (data.innerLeft == 0 && data.innerTop == 0 && data.innerRight == 0 && data.innerBottom == 0) {
        texCoords = pz::Envelope<float>(float(x) / w, float(y) / h, float(uint64(x) + data.width) / w,
                                        float(uint64(y) + data.height) / h, false);
    } else {
        texCoords = pz::Envelope<float>(float(int64(x) + data.innerLeft) / w, float(int64(y) + data.innerTop) / h,
                                        float(int64(x) + data.innerRight) / w, float(int64(y) + data.innerBottom) / h,
                                        false);
    }
    m_cursorX += data.width;
    ++m_textureCount;
    return true;
}

void CTextureAtlas::Reset()
{
    // Draw calls already batched must sample the old texels before new images overwrite them.
    if (m_renderer != nullptr)
        m_renderer->FlushDrawCalls();
    m_cursorX = 0;
    m_rowTop = 0;
    m_rowHeight = 0;
    m_textureCount = 0;
}

void CTextureAtlas::SetActive()
{
    if (m_renderer == nullptr)
        return;
    if (m_textureId == kNoTexture && CreateOffscreen()) {
        IRenderer::TTextureParam param;
        param.width = int32(m_width);
        param.height = int32(m_height);
        param.format = m_colorFormat;
        const void* layers[1] = {m_image.GetImage()};
        m_textureId = m_renderer->LoadTexture(param, layers);
        DestroyOffscreen();
    }
    m_renderer->SetActiveTexture(m_textureId);
}

bool CTextureAtlas::CreateOffscreen()
{
    static const pz::Offscreen::PColorDepth depths[4] = {pz::Offscreen::clrDepth256, pz::Offscreen::clrDepth64k,
                                                         pz::Offscreen::clrDepthRGB, pz::Offscreen::clrDepthRGBA};
    const uint32 bytes = IRenderer::GetColorBits(m_colorFormat) / 8u;
    if (bytes < 1 || bytes > 4 || m_width > 0x7FFFFFFFu || m_height > 0x7FFFFFFFu)
        return false;
    // Rows padded to 4 bytes, as the texture parameter's default alignment reads them.
    if (!m_image.Create(int32(m_width), int32(m_height), depths[bytes - 1], pz::Offscreen::ctRGB, 4))
        return false;
    // The padding too: the texture starts transparent and uncovered texels stay 0.
    std::memset(m_image.GetImage(), 0, size_t(m_image.GetStride()) * size_t(m_image.GetHeight()));
    return true;
}

void CTextureAtlas::DestroyOffscreen()
{
    m_image.Empty();
}

} // namespace renderer

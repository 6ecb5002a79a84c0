// The GPU text renderer's working half: the glyph cache, the atlas and the font selection. The
// glyph rendering and the quad drawing behind DisplayText_ stand in here until they land: a
// string goes to the stand-in set with SetDisplayStandIn, or is not drawn.
#include <Renderer/FontRenderer.h>

#include <Platform/IO/Log.h>
#include <Renderer/ITextureAtlas.h>

#define QOR_TEXT_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA(__VA_ARGS__)

namespace renderer {

CFontRenderer::CFontRendererInternal::CFontRendererInternal()
    : m_GlyphCache(kCacheEntries, true, kCacheLoad)
{
}

CFontRenderer::CFontRendererInternal::~CFontRendererInternal()
{
    m_GlyphCache.clear();
    if (m_pAtlas) {
        m_pAtlas->Release();
        m_pAtlas = nullptr;
    }
    pz::HeapFree(m_pBitmap);
    m_pBitmap = nullptr;
    m_BitmapCapacity = 0;
    m_GlyphCache.resize(0, true, kCacheLoad, false);
}

void CFontRenderer::CFontRendererInternal::RebuildGlyphCache()
{
    m_GlyphCache.resize(0, true, kCacheLoad, false);
    m_GlyphCache.resize(kCacheEntries, true, kCacheLoad, false);
}

void CFontRenderer::CFontRendererInternal::ResetAtlasCache()
{
    m_GlyphCache.clear();
    if (m_pAtlas)
        m_pAtlas->Reset();
}

void CFontRenderer::CFontRendererInternal::UnloadFont()
{
    if (m_pAtlas) {
        RebuildGlyphCache();
        m_pAtlas->Reset();
    }
    pz::FontRenderer::UnloadFont();
}

void CFontRenderer::CFontRendererInternal::SetFont(uint32 size, PFontStyle style)
{
    const PFontStyle available = GetAvailableStyle(style == fsBold || style == fsItalic ? style : fsRegular);
    if (m_pCurFont && m_pCurFont->nSize == size && m_pCurFont->nStyle == available)
        return;
    if (!pz::FontRenderer::SetFont(m_pCurFont, size, available)) {
        QOR_TEXT_LOG(eError, "<%s> Failed to set font %d %d", PZ_FUNC_NAME, int(size), int(available));
        // The record a failed selection leaves behind has no metrics: no font is current.
        m_pCurFont = nullptr;
    }
}

bool CFontRenderer::CFontRendererInternal::DisplayText_(const char16_t* text, const pz::Mat3<float>& m, int length)
{
    return m_DisplayStandIn ? m_DisplayStandIn(text, m, length) : true;
}

bool CFontRenderer::CFontRendererInternal::DisplayText_(const char16_t* text, float x, float y, float c, float s,
                                                        int length)
{
    m_Placement.m[0] = c, m_Placement.m[1] = s, m_Placement.m[2] = x;
    m_Placement.m[3] = -s, m_Placement.m[4] = c, m_Placement.m[5] = y;
    m_Placement.m[6] = m_Placement.m[7] = m_Placement.m[8] = 0.0f;
    return DisplayText_(text, m_Placement, length);
}

} // namespace renderer

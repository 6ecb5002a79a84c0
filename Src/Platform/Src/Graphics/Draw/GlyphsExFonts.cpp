// The text renderer's font selection: cached font records per (style, size), their metrics and
// advance widths, characters to glyph slots, fallback between style slots, and the restore guard.
#include <Platform/Graphics/FontRenderer.h>

#include <cmath>
#include <cstring>

namespace pz {
namespace glyphs_fonts_detail {

// The face's pixel size, set only when it differs (FreeType recomputes its metrics each time).
void SetPixelSize(FT_Face face, uint32 size)
{
    // A width of 0 tells FreeType to use the height for both.
    if (face && face->size && face->size->metrics.y_ppem != size)
        FT_Set_Pixel_Sizes(face, 0, size);
}

} // namespace glyphs_fonts_detail

using glyphs_fonts_detail::SetPixelSize;

// Records of one style in different sizes share a single face, so its size has to be set again
// whenever another record is selected.
void FontRenderer::SetFTCharSize(const PFontMetrics& m) { SetPixelSize(GetFace(m.nStyle), m.nSize); }

// Finds or creates the record for a size and style and leaves the style's face at that size.
// Metrics are computed once, when the record is first filled.
bool FontRenderer::SetFont(PCachedFont*& font, uint32 size, PFontStyle style)
{
    const uint64 key = FontKey(size, style);
    auto it = m_FontCache.find(key);
    if (it == m_FontCache.end()) {
        auto made = m_FontCache.insert(map<uint64, PCachedFont>::value_type(key, PCachedFont()));
        // An insert that yields no node means that memory ran out.
        if (!made.first._M_node) {
            m_bCacheAllocFailed = true;
            font = nullptr;
            return false;
        }
        it = made.first;
    }
    PCachedFont* record = &it->second;
    font = record;
    // The size is tested as well because a style without ranges has an empty width table even
    // after initialisation.
    if (!record->m_Widths.empty() || record->nSize != 0) {
        // Initialised before: only the face's pixel size may have been changed since.
        SetFTCharSize(*record);
        return true;
    }
    FT_Face face = GetFace(style);
    if (!face)
        return false;
    record->nSize = size;
    record->nStyle = style;
    SetPixelSize(face, size);

    // The size in FreeType's 26.6 format, 64 units to a pixel.
    const FT_Long S = FT_Long(size) * 64;
    const FT_Size_Metrics& sm = face->size->metrics;
    const FT_Long A = sm.ascender, H = sm.height ? sm.height : 1;
    // Scales the ascender so that the face's line height becomes the requested size. For size 20,
    // ascender 960 and height 1536 this is 960 * 1280 / 1536 = 800, giving an ascent of 13 and a
    // descent of 8 - 1 = 7.
    const FT_Long a = FT_MulDiv(A, S, H);
    record->nAscent = int32(uint32(a + 32) >> 6);
    record->nDescent = int32(uint32(S - a + 32) >> 6) - 1;
    const FT_Long top = FT_MulFix(face->bbox.yMax, sm.y_scale);
    const FT_Long bottom = FT_MulFix(face->bbox.yMin, sm.y_scale);
    // The box is widened outward to whole pixels before scaling: a bottom of -200 becomes -256,
    // four pixels.
    record->nMaxAscent = int32(uint32(FT_MulDiv((top + 63) & ~63, S, H)) >> 6) + 1;
    record->nMaxDescent = int32(uint32(FT_MulDiv(-(bottom & ~63), S, H)) >> 6) + 1;

    // Rounds up, so a last block that is only partly used still counts. The blocks themselves stay
    // empty until GetGlyphWidth needs them.
    const std::size_t blocks = (std::size_t(m_GlyphSlots[style]) + kCacheBlock - 1) / kCacheBlock;
    // A slot without runs still gets a marker that the record is initialised: its size.
    if (!record->m_Widths.set(blocks)) {
        font = nullptr;
        // Removes the half-filled record; otherwise the next call would take its size for a sign
        // of completion.
        m_FontCache.erase(it);
        return false;
    }
    return true;
}

bool FontRenderer::SetFontInsideLine(PCachedFont*& font, uint32 lineHeight, PFontStyle style)
{
    FT_Face face = GetFace(style);
    if (!face) {
        style = fsRegular;
        face = GetFace(style);
    }
    if (!face) {
        font = nullptr;
        return false;
    }
    const FT_Long box = face->bbox.yMax - face->bbox.yMin;
    // Picks a size whose full glyph box fits the line, less 2 pixels. A line of 20 with face
    // height 1200 and box 1500 gives 16 - 2 = 14.
    const FT_Long size = box > 0 ? FT_MulDiv(FT_Long(lineHeight), face->height, box) - 2 : 1;
    // A line of a few pixels would give 0 or less, which as an unsigned size is enormous.
    return SetFont(font, size < 1 ? 1u : uint32(size), style);
}

int FontRenderer::CharToIndex(int ch, PFontStyle style) const
{
    if (style < 0 || style >= kStyleCount)
        return -1;
    const uint32 c = uint32(ch) & 0xFFFF;
    const obuffer<PCharRange>& runs = m_CharRanges[style];
    if (runs.empty())
        return -1;
    // The first range is tried directly, which spares its characters the search.
    if (runs[0].nFirst <= c && c < runs[0].nEnd)
        return runs[0].nBase + int(c - runs[0].nFirst);
    // Finds the first range whose end is not below c. With ranges 32 to 127 and 160 to 256 at
    // bases 0 and 95, character 200 gives 95 + 40 = 135. Character 127 stops at the first range,
    // whose end is exclusive, and gives -1.
    std::size_t lo = 0, hi = runs.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (runs[mid].nEnd < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == runs.size() || runs[lo].nFirst > c || runs[lo].nEnd == c)
        return -1;
    return runs[lo].nBase + int(c - runs[lo].nFirst);
}

// Returns the advance in pixels, or -1 without a font, face or glyph. It measures at the face's
// present size, so the font must have been selected before. A cacheIndex of -1 bypasses the cache.
int FontRenderer::GetGlyphWidth(const PCachedFont* font, int ch, int cacheIndex)
{
    if (!font)
        return -1;
    unsigned char* slot = nullptr;
    if (cacheIndex >= 0 && std::size_t(cacheIndex) < font->m_Widths.size() * kCacheBlock) {
        mbuffer<unsigned char>& block = const_cast<PCachedFont*>(font)->m_Widths[std::size_t(cacheIndex) / kCacheBlock];
        if (block.empty()) {
            if (!block.set(kCacheBlock))
                return 0;
            // Zero stands for not measured yet, so a glyph of width 0 is measured on each call.
            std::memset(block.data(), 0, kCacheBlock);
        }
        slot = &block[std::size_t(cacheIndex) % kCacheBlock];
        if (*slot != 0)
            return *slot;
    }
    FT_Face face = GetFace(font->nStyle);
    if (!face || FT_Load_Char(face, FT_ULong(ch), FT_LOAD_IGNORE_TRANSFORM) != 0)
        return -1;
    const FT_Vector adv = face->glyph->advance;
    int width;
    if (adv.y == 0) {
        // Rounds 26.6 to whole pixels: 650 gives 682 >> 6 = 10.
        width = int((adv.x + 32) >> 6);
    } else {
        const double x = double(adv.x) / 64.0, y = double(adv.y) / 64.0;
        width = int(std::lround(std::sqrt(x * x + y * y)));
    }
    // A byte holds widths up to 255; a wider glyph is measured again on every request.
    if (slot && width > 0 && width <= 255)
        *slot = (unsigned char)width;
    return width;
}

// Finds a font that has the character, trying the current style first and then the others in slot
// order. A hit in another style changes m_pCurFont, so callers that need the old selection must
// save it.
FontRenderer::PCachedFont* FontRenderer::GetAppropriateFont(int ch, int& glyphSlot)
{
    const PFontStyle current = m_pCurFont ? PFontStyle(m_pCurFont->nStyle) : fsRegular;
    const uint32 size = m_pCurFont ? m_pCurFont->nSize : 0;
    glyphSlot = CharToIndex(ch, current);
    if (glyphSlot != -1)
        return m_pCurFont;
    for (int i = 0; i < kStyleCount; ++i) {
        if (i == current)
            continue;
        const int slot = CharToIndex(ch, PFontStyle(i));
        if (slot != -1) {
            glyphSlot = slot;
            SetFont(m_pCurFont, size, PFontStyle(i));
            return m_pCurFont;
        }
    }
    // Here no style has the character, so the slot is -1 and the regular font serves as the
    // default; m_pCurFont stays as it was.
    glyphSlot = CharToIndex(ch, fsRegular);
    if (!m_pDefFont || m_pDefFont->nSize != size || m_pDefFont->nStyle != fsRegular)
        SetFont(m_pDefFont, size, fsRegular);
    else
        SetPixelSize(GetFace(fsRegular), size);
    return m_pDefFont;
}

// Chooses the font by the first character and, if asked, reports whether a later one needs
// another. The search can switch m_pCurFont on the way.
FontRenderer::PCachedFont* FontRenderer::GetAppropriateFont(const char16_t* text, int length, bool* mixed)
{
    if (mixed)
        *mixed = false;
    PCachedFont* font = m_pCurFont;
    if (length == 0 || !text)
        return font;
    int slot = 0;
    const PFontStyle current = m_pCurFont ? PFontStyle(m_pCurFont->nStyle) : fsRegular;
    if (CharToIndex(text[0], current) == -1)
        font = GetAppropriateFont(text[0], slot);
    if (mixed && length > 1) {
        for (int i = 1; i < length; ++i) {
            // Read anew on each pass, because the call below may have changed the current font.
            const PFontStyle style = m_pCurFont ? PFontStyle(m_pCurFont->nStyle) : fsRegular;
            bool differs;
            if (CharToIndex(text[i], style) != -1)
                differs = font != m_pCurFont;
            else
                differs = GetAppropriateFont(text[i], slot) != font;
            if (differs) {
                *mixed = true;
                break;
            }
        }
    }
    return font;
}

FontRenderer::PFontStyle FontRenderer::GetAvailableStyle(PFontStyle style) const
{
    return GetFace(style) ? style : fsRegular;
}

// Created on first request and owned by the FreeType data, so the pointer ends with UnloadFont.
CHBString* FontRenderer::GetHBString(PFontStyle style)
{
    if (!m_pFTData || !m_pFTData->m_pHBStrings || style < 0 || style >= kStyleCount)
        return nullptr;
    CHBString*& string = m_pFTData->m_pHBStrings[style];
    if (!string)
        string = new CHBString();
    return string;
}

// Saves the two selected fonts until the guard is destroyed. The renderer must outlive the guard;
// a null one makes it do nothing.
FontRenderer::PFontRestore::PFontRestore(FontRenderer* renderer) : m_pRenderer(renderer)
{
    if (renderer) {
        m_pCurFont = renderer->m_pCurFont;
        m_pDefFont = renderer->m_pDefFont;
    }
}

FontRenderer::PFontRestore::~PFontRestore()
{
    if (!m_pRenderer)
        return;
    m_pRenderer->m_pCurFont = m_pCurFont;
    m_pRenderer->m_pDefFont = m_pDefFont;
    // Putting the pointer back is not enough: the shared face may have been set to another size
    // meanwhile.
    if (m_pCurFont)
        m_pRenderer->SetFTCharSize(*m_pCurFont);
}

} // namespace pz

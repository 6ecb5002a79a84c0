// The GPU text renderer's working half: glyphs rendered by FreeType (stroked for the outline),
// uploaded once into the alpha atlas and remembered in an LRU glyph cache, and strings drawn as
// one textured quad per glyph and pass; U+0007 runs are shaped in visual order.
#include <Renderer/FontRenderer.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ITextureAtlas.h>

#include FT_GLYPH_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>

#define QOR_TEXT_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA(__VA_ARGS__)

namespace renderer {

namespace {

constexpr unsigned kNoTexture = 0xFFFFFFFFu;
constexpr char16_t kRunMarker = 0x0007;
constexpr char16_t kSpace = 0x0020;
// Glyphs are placed with a 2-texel border of zeros, in tiles of whole 4-texel steps, so that
// bilinear sampling at the widened rectangle's edges reads no neighbour.
constexpr unsigned kBorder = 2;
// Below this stroke size the outline would vanish: about 0.8 pixel in 26.6.
constexpr float kMinStroke = 0.8f;
constexpr FT_Fixed kMinStrokeRadius = 51;

// A 10-pixel glyph needs 10 + 4 = 14 texels and gets a tile of 16; one of 8 fits 12 exactly.
unsigned TileSize(unsigned pixels) { return (pixels + 2 * kBorder + 3) & ~3u; }

double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// 16-bit positions saturate: a glyph past the range stays beyond the edge instead of wrapping.
short ToShort(float v)
{
    const double r = RoundHalfAway(double(v));
    if (r < -32768.0)
        return -32768;
    if (r > 32767.0)
        return 32767;
    return short(r);
}

template <class P> P ToPosition(float v);
template <> float ToPosition<float>(float v) { return v; }
template <> short ToPosition<short>(float v) { return ToShort(v); }

// Maps 0 to 1 onto the full 16-bit range: 0.5 gives 32768 and 1 gives 65535. The tile border keeps
// the widened rectangles within that range.
uint16 ToTexCoord(float t) { return uint16(int(t * 65535.0f + 0.5f)); }

bool IsPositiveZero(float v)
{
    uint32 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits == 0;
}

} // namespace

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

// Cache and atlas are emptied together: a rectangle that outlived the reset would show whatever
// glyph is placed there next.
void CFontRenderer::CFontRendererInternal::ResetAtlasCache()
{
    m_GlyphCache.clear();
    if (m_pAtlas)
        m_pAtlas->Reset();
}

void CFontRenderer::CFontRendererInternal::UnloadFont()
{
    // A glyph key does not name the font, so without this the next font's characters would find
    // the old font's glyphs.
    if (m_pAtlas) {
        RebuildGlyphCache();
        m_pAtlas->Reset();
    }
    pz::FontRenderer::UnloadFont();
}

void CFontRenderer::CFontRendererInternal::SetFont(uint32 size, PFontStyle style)
{
    // Styles other than bold and italic are asked for as regular. The test below uses the style
    // that is available, as that is what the current font records; otherwise a substituted style
    // would be selected anew each time.
    const PFontStyle available = GetAvailableStyle(style == fsBold || style == fsItalic ? style : fsRegular);
    if (m_pCurFont && m_pCurFont->nSize == size && m_pCurFont->nStyle == available)
        return;
    if (!pz::FontRenderer::SetFont(m_pCurFont, size, available)) {
        QOR_TEXT_LOG(eError, "<%s> Failed to set font %d %d", PZ_FUNC_NAME, int(size), int(available));
        // The record a failed selection leaves behind has no metrics: no font is current.
        m_pCurFont = nullptr;
    }
}

IFontRenderer::TDisplay CFontRenderer::CFontRendererInternal::Display() const
{
    return m_pOwner ? m_pOwner->GetDisplayType() : CommonDisplay;
}

// ---- Glyphs ----

long CFontRenderer::CFontRendererInternal::GlyphKey(int code, uint32 size, uint32 style, bool outline,
                                                    bool glyphMode)
{
    // The code fills bits 0-31, the size 32-39, the style 40-46, the outline bit 47 and glyph mode
    // bit 63, which keeps glyph index 65 apart from the character 'A'. Size 16, style 0, outlined
    // 'A' gives 0x801000000041. Whatever changes a glyph's pixels without being in the key needs
    // the cache cleared.
    uint64 key = uint64(size & 0xFFu) << 32 | uint64(style & 0x7Fu) << 40;
    if (outline)
        key |= uint64(1) << 47;
    if (glyphMode)
        key |= uint64(1) << 63;
    key += uint64(int64(int32(code)));
    return long(key);
}

// Releasing the bitmap clears its fields, so the size is written afterwards; DisplayText_ reads it
// from the slot to build the quad. The arguments are values, so a caller may pass the slot's own
// width and rows.
void CFontRenderer::CFontRendererInternal::ReleaseSlotBitmap(FT_GlyphSlot slot, bool ownsBitmap, unsigned width,
                                                             unsigned rows)
{
    if (ownsBitmap && m_pFTData)
        FT_Bitmap_Done(m_pFTData->m_Library, &slot->bitmap);
    slot->bitmap.width = width;
    slot->bitmap.rows = rows;
}

// On success the pixels are in the face's slot. ownsBitmap tells the caller whether they are a
// copy that ReleaseSlotBitmap must free or the slot's own, which FreeType manages.
bool CFontRenderer::CFontRendererInternal::LoadGlyph(const GlyphLoadInfo& info, bool& ownsBitmap)
{
    ownsBitmap = false;
    FT_Face face = info.m_pFont ? GetFace(info.m_pFont->nStyle) : nullptr;
    if (!face)
        return false;
    const TDisplay display = Display();
    const FT_Int32 target =
        display == LcdDisplayH ? FT_LOAD_TARGET_LCD : display == LcdDisplayV ? FT_LOAD_TARGET_LCD_V : 0;
    if (!info.m_bOutline)
        return FT_Load_Glyph(face, FT_UInt(info.m_GlyphIndex), FT_LOAD_RENDER | FT_LOAD_IGNORE_TRANSFORM | target) == 0;

    // Converts to 26.6 fixed point: a font of size 40 has a stroke of 2.0 and a radius of 128,
    // while size 12 has 0.6 and gets the minimum of 51.
    const FT_Fixed radius =
        info.m_StrokeSize > kMinStroke ? FT_Fixed(RoundHalfAway(double(info.m_StrokeSize) * 64.0)) : kMinStrokeRadius;
    FT_Stroker stroker = m_pFTData ? m_pFTData->m_Stroker : nullptr;
    if (!stroker)
        return false;
    FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    if (FT_Load_Glyph(face, FT_UInt(info.m_GlyphIndex), FT_LOAD_IGNORE_TRANSFORM | target) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A bitmap glyph (of a bitmap-only face) has no outline to stroke.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0)
        return false;
    // Keeps the outer border only, a shape grown by the radius that shows around the fill drawn
    // over it. With the last argument true the glyph is replaced on success; on failure the old
    // one still has to be released here.
    if (FT_Glyph_StrokeBorder(&glyph, stroker, false, true) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    const FT_Render_Mode mode =
        display == LcdDisplayH ? FT_RENDER_MODE_LCD : display == LcdDisplayV ? FT_RENDER_MODE_LCD_V : FT_RENDER_MODE_NORMAL;
    if (FT_Glyph_To_Bitmap(&glyph, mode, nullptr, true) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    // The rendered bitmap dies with the glyph, so the slot gets a copy, along with the bearings
    // that DisplayText_ reads there. Ownership is claimed even for a failed copy, so that the
    // caller's release covers both cases.
    const bool copied = FT_Bitmap_Copy(m_pFTData->m_Library, &bitmapGlyph->bitmap, &slot->bitmap) == 0;
    ownsBitmap = true;
    slot->bitmap_left = bitmapGlyph->left;
    slot->bitmap_top = bitmapGlyph->top;
    FT_Done_Glyph(glyph);
    return copied;
}

// Answers the atlas texture and the glyph's rectangle. A character hit returns from the cache
// without loading a glyph, a glyph-mode hit loads it again for its bearings and drops the pixels,
// and a miss renders, uploads and fills the entry. entry stays null when a miss fails and in glyph
// mode, where the caller takes the bearings from the slot.
unsigned CFontRenderer::CFontRendererInternal::GetCharTexture(PCachedFont* font, int code, pz::Envelope<float>& rect,
                                                              bool& cached, TextureCacheData*& entry, bool outline,
                                                              bool glyphMode)
{
    entry = nullptr;
    cached = false;
    FT_Face face = font ? GetFace(font->nStyle) : nullptr;
    if (!face)
        return kNoTexture;
    FT_GlyphSlot slot = face->glyph;
    const long key = GlyphKey(code, font->nSize, uint32(font->nStyle), outline, glyphMode);
    TGlyphCache::iterator it = nullptr;
    cached = m_GlyphCache.cache(key, it, true);

    int index;
    // In glyph mode code already is a glyph index. A hit keeps the index found by its miss,
    // including that of a '?' standing in for a character the face lacks.
    if (glyphMode)
        index = code;
    else if (cached && it)
        index = it->m_Value.m_GlyphIndex;
    else
        index = int(FT_Get_Char_Index(face, FT_ULong(uint32(code))));
    if (index == 0)
        index = int(FT_Get_Char_Index(face, '?'));

    if (!glyphMode && cached && it) {
        const TextureCacheData& hit = it->m_Value;
        rect = pz::Envelope<float>(hit.m_Rect[0], hit.m_Rect[1], hit.m_Rect[2], hit.m_Rect[3], false);
        // No glyph is loaded here, so the slot may still have another glyph's size; the stored one
        // replaces it for the caller's quad.
        slot->bitmap.width = unsigned(hit.m_Width);
        slot->bitmap.rows = unsigned(hit.m_Rows);
        entry = &it->m_Value;
        return m_pAtlas ? m_pAtlas->GetTextureId() : kNoTexture;
    }

    // A key bound by this miss that cannot be filled is unbound again: a later lookup must miss
    // rather than answer a rectangle that was never uploaded.
    auto fail = [&]() {
        if (!cached && it)
            m_GlyphCache.erase(it);
        return kNoTexture;
    };

    bool ownsBitmap = false;
    const GlyphLoadInfo info{font, index, cached, outline, float(font->nSize) * 0.05f};
    if (!LoadGlyph(info, ownsBitmap)) {
        ReleaseSlotBitmap(slot, ownsBitmap, slot->bitmap.width, slot->bitmap.rows);
        return fail();
    }

    if (cached && it) {
        const TextureCacheData& hit = it->m_Value;
        rect = pz::Envelope<float>(hit.m_Rect[0], hit.m_Rect[1], hit.m_Rect[2], hit.m_Rect[3], false);
        ReleaseSlotBitmap(slot, ownsBitmap, unsigned(hit.m_Width), unsigned(hit.m_Rows));
        return m_pAtlas ? m_pAtlas->GetTextureId() : kNoTexture;
    }
    if (!it || !m_pAtlas) {
        ReleaseSlotBitmap(slot, ownsBitmap, slot->bitmap.width, slot->bitmap.rows);
        return fail();
    }

    // FreeType's width and rows: in the LCD modes three bytes per pixel across or down. A bitmap
    // glyph (a bitmap-only face, an embedded strike) may come packed at 1, 2 or 4 bits per pixel,
    // its pitch shorter than its width: it is unpacked to 8-bit coverage, and it is never three
    // times wider or taller. Colour bitmaps have no place in the alpha atlas.
    const FT_Bitmap& bitmap = slot->bitmap;
    const unsigned char mode = bitmap.pixel_mode;
    const bool packed = mode == FT_PIXEL_MODE_MONO || mode == FT_PIXEL_MODE_GRAY2 || mode == FT_PIXEL_MODE_GRAY4;
    if (!packed && mode != FT_PIXEL_MODE_GRAY && mode != FT_PIXEL_MODE_LCD && mode != FT_PIXEL_MODE_LCD_V) {
        ReleaseSlotBitmap(slot, ownsBitmap, bitmap.width, bitmap.rows);
        return fail();
    }
    const unsigned width = bitmap.width, rows = bitmap.rows;
    const unsigned tileW = TileSize(width), tileH = TileSize(rows);
    // Refused before the scratch grows for it: the atlas could never place it anyway.
    if (tileW > m_pAtlas->GetWidth() || tileH > m_pAtlas->GetHeight()) {
        ReleaseSlotBitmap(slot, ownsBitmap, width, rows);
        return fail();
    }
    const uint64 bytes = uint64(tileW) * tileH;
    if (bytes > m_BitmapCapacity) {
        // The old contents are not needed, so they are freed first; the zero capacity keeps the
        // two members consistent if the allocation fails.
        pz::HeapFree(m_pBitmap);
        m_BitmapCapacity = 0;
        pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
        pz::MemMgr* heap = platform ? platform->m_pMemMgr : nullptr;
        m_pBitmap = heap && bytes <= 0xFFFFFFFFu ? static_cast<unsigned char*>(heap->Malloc((unsigned long)bytes)) : nullptr;
        if (!m_pBitmap) {
            ReleaseSlotBitmap(slot, ownsBitmap, width, rows);
            return fail();
        }
        m_BitmapCapacity = uint32(bytes);
    }
    std::memset(m_pBitmap, 0, std::size_t(bytes));
    FT_Bitmap unpacked;
    FT_Bitmap_Init(&unpacked);
    const FT_Bitmap* source = &bitmap;
    if (packed) {
        // Fewer than two levels would make top 0 and the scaling below a division by zero.
        if (!m_pFTData || FT_Bitmap_Convert(m_pFTData->m_Library, &bitmap, &unpacked, 1) != 0 ||
            unpacked.num_grays < 2) {
            if (m_pFTData)
                FT_Bitmap_Done(m_pFTData->m_Library, &unpacked);
            ReleaseSlotBitmap(slot, ownsBitmap, width, rows);
            return fail();
        }
        // Converted levels run 0 .. num_grays - 1; the atlas holds 0 .. 255.
        const unsigned top = unsigned(unpacked.num_grays - 1);
        for (unsigned r = 0; r < unpacked.rows; ++r) {
            unsigned char* row = unpacked.buffer + std::ptrdiff_t(r) * unpacked.pitch;
            // Two-bit coverage has levels 0 to 3, so 1 becomes 85 and 3 becomes 255; one-bit
            // coverage gives 0 or 255.
            for (unsigned c = 0; c < unpacked.width; ++c)
                row[c] = (unsigned char)(std::min(unsigned(row[c]), top) * 255u / top);
        }
        source = &unpacked;
    }
    // Row by row, as the pitch may be larger than the width or negative; the signed cast keeps a
    // negative step negative.
    for (unsigned r = 0; r < rows; ++r)
        std::memcpy(m_pBitmap + (r + kBorder) * tileW + kBorder, source->buffer + std::ptrdiff_t(r) * source->pitch,
                    width);
    if (packed)
        FT_Bitmap_Done(m_pFTData->m_Library, &unpacked);

    const ITextureAtlas::TTextureData data{tileW, tileH, m_pBitmap, int32(kBorder), int32(kBorder),
                                           int32(width + kBorder), int32(rows + kBorder)};
    pz::Envelope<float> placed;
    bool reset = false;
    if (!m_pAtlas->AddTexture(data, placed, reset, true)) {
        ReleaseSlotBitmap(slot, ownsBitmap, width, rows);
        return fail();
    }
    if (reset) {
        // Every earlier glyph's texels are gone with the atlas's packing.
        RebuildGlyphCache();
        // The rebuild dropped the entry it pointed to, so this glyph's key is bound again; its own
        // texels were placed after the reset.
        it = nullptr;
        m_GlyphCache.cache(key, it, true);
        if (!it) {
            ReleaseSlotBitmap(slot, ownsBitmap, width, rows);
            return kNoTexture;
        }
    }

    // Half a texel on each side matches the half pixel by which DisplayText_ widens the quad, so
    // the glyph itself is not stretched.
    const float halfU = 0.5f / float(m_pAtlas->GetWidth()), halfV = 0.5f / float(m_pAtlas->GetHeight());
    rect = pz::Envelope<float>(placed.left - halfU, placed.top - halfV, placed.right + halfU, placed.bottom + halfV,
                               false);
    TextureCacheData& e = it->m_Value;
    e.m_Rect[0] = rect.left, e.m_Rect[1] = rect.top, e.m_Rect[2] = rect.right, e.m_Rect[3] = rect.bottom;
    e.m_GlyphIndex = index;
    // In the horizontal LCD mode a 30-byte row is 10 pixels wide: the quad is sized in pixels
    // while the tile keeps all 30 samples.
    e.m_Width = int16(mode == FT_PIXEL_MODE_LCD ? width / 3 : width);
    e.m_Rows = int16(mode == FT_PIXEL_MODE_LCD_V ? rows / 3 : rows);
    ReleaseSlotBitmap(slot, ownsBitmap, unsigned(e.m_Width), unsigned(e.m_Rows));
    if (!glyphMode)
        entry = &e;
    return m_pAtlas->GetTextureId();
}

// ---- Strings ----

void CFontRenderer::CFontRendererInternal::FillColors(bool twoD, bool outline, bool shortCoords)
{
    if (!m_pOwner)
        return;
    // Element 0 of each pair is the fill, element 1 the outline. Only the pair this string will
    // use is coloured, so it must be chosen by the same twoD and shortCoords that pick the quad in
    // DisplayText_.
    const TTextState& state = m_pOwner->GetTextState();
    auto fill = [&](auto& quads) {
        quads[0].SetColour(state.m_color.value);
        if (outline)
            quads[1].SetColour(state.m_outlineColor.value);
    };
    if (twoD)
        shortCoords ? fill(m_Quad2S) : fill(m_Quad2F);
    else
        shortCoords ? fill(m_Quad3S) : fill(m_Quad3F);
}

template <int D, class P>
void CFontRenderer::CFontRendererInternal::EmitQuad(TGlyphQuad<D, P>& quad, const pz::Mat3<float>& m, float s,
                                                    float f, const float x[2], const float y[2],
                                                    const pz::Envelope<float>& rect)
{
    // Vertex k sits at (x[k & 1], y[1 - k / 2]) and samples (u[k & 1], v[1 - k / 2]).
    const float u[2] = {rect.left, rect.right}, v[2] = {rect.top, rect.bottom};
    // y[1] is the lower edge, so k = 0 to 3 runs bottom left, bottom right, top left, top right.
    for (int k = 0; k < 4; ++k) {
        const float gx = x[k & 1], gy = y[1 - k / 2];
        TGlyphVertex<D, P>& vertex = quad.vertices[k];
        vertex.pos[0] = ToPosition<P>(m.m[0] * s * gx + m.m[1] * s * gy + m.m[2] * f);
        vertex.pos[1] = ToPosition<P>(m.m[3] * s * gx + m.m[4] * s * gy + m.m[5] * f);
        // Written as D - 1 because the line is compiled for D == 2 as well, where index 2 would be
        // out of range.
        if (D == 3)
            vertex.pos[D - 1] = ToPosition<P>(m.m[6] * s * gx + m.m[7] * s * gy + m.m[8] * f);
        vertex.uv[0] = ToTexCoord(u[k & 1]);
        vertex.uv[1] = ToTexCoord(v[1 - k / 2]);
    }
    m_pRenderer->DrawTriangles(quad.polygon);
}

bool CFontRenderer::CFontRendererInternal::DisplayText_(const char16_t* text, const pz::Mat3<float>& m, int length)
{
    if (m_DisplayStandIn)
        return m_DisplayStandIn(text, m, length);
    if (!text || !m_pOwner || !m_pRenderer)
        return false;
    const TTextState& state = m_pOwner->GetTextState();
    const TTextCoordinateRequirements& req = m_pOwner->GetTextCoordinateRequirements();
    const float f = m_pOwner->GetSubPixelFactor();
    const float s = state.m_scale * f;

    // -0.0 in the last row is a 3D placement too.
    const bool twoD = IsPositiveZero(m.m[6]) && IsPositiveZero(m.m[7]) && IsPositiveZero(m.m[8]);
    const bool outline = state.m_outlineWidth > 0.0f;
    // Short positions need the range to fit 16 bits both after scaling by f and in steps of twice
    // the precision. With a precision of 0.01 a maximum of 1000 gives 50,000, and floats are used.
    // The first test also keeps a zero precision out of the divisions.
    const bool shortCoords = req.m_precision > 0.00001f && f * req.m_minCoordinate >= -32768.0f &&
                             f * req.m_maxCoordinate <= 32767.0f &&
                             req.m_minCoordinate / (2.0f * req.m_precision) >= -32768.0f &&
                             req.m_maxCoordinate / (2.0f * req.m_precision) <= 32767.0f;
    FillColors(twoD, outline, shortCoords);
    if (m_pAtlas)
        m_pAtlas->SetActive();

    // The run between the first U+0007 and the last (or the end, for an odd count) is shaped as
    // a whole; the markers go, leaving the run at [start, end) of the cleaned string.
    int n = 0;
    while (text[n])
        ++n;
    int first = 0;
    while (first < n && text[first] != kRunMarker)
        ++first;
    const bool hasRun = first < n - 1;
    pz::StringW cleanedText;
    const char16_t* chars = text;
    int cleanedLength = n;
    int start = 0, end = 0;
    if (hasRun) {
        int markers = 0, last = first;
        for (int i = first; i < n; ++i)
            if (text[i] == kRunMarker)
                ++markers, last = i;
        // For a, b, marker, c, d, marker, e the run ends at 5; the cleaned string is abcde and the
        // run is [2, 4). An odd count leaves the run open up to the end.
        const int runEnd = markers % 2 == 0 ? last : n;
        if (!cleanedText.SetString(text, uint32(first)))
            return false;
        start = first;
        for (int i = first; i < n; ++i) {
            if (text[i] == kRunMarker)
                continue;
            if (i < runEnd)
                ++end;
            cleanedText += text[i];
        }
        end += start;
        chars = cleanedText.GetString();
        cleanedLength = int(cleanedText.GetLength());
        // length counted the opening marker, which is gone now: 5 becomes 4 for a run starting at
        // 2. Nothing is left only when the text starts with the marker and length was 1.
        if (length > start && --length == 0)
            return true;
    }
    int count = !hasRun && length > 0 && length < n ? length : cleanedLength;

    bool multiFont = false;
    PCachedFont* font = GetAppropriateFont(chars, count, &multiFont);
    PCachedFont* runFont = nullptr;
    FT_Face runFace = nullptr;
    const hb_glyph_info_t* runGlyphs = nullptr;
    const hb_glyph_position_t* runPositions = nullptr;
    const char16_t* visual = nullptr;
    int g = 0;
    if (hasRun) {
        runFont = GetAppropriateFont(chars + start, end - start, nullptr);
        runFace = runFont ? GetFace(runFont->nStyle) : nullptr;
        pz::CHBString* shaper = runFont ? GetHBString(PFontStyle(runFont->nStyle)) : nullptr;
        if (!runFace || !shaper)
            return false;
        FT_Set_Transform(runFace, nullptr, nullptr);
        if (!shaper->SetText(this, runFace, chars + start, uint32(end - start)))
            return false;
        g = int(shaper->GetGlyphCount());
        runGlyphs = shaper->GetGlyphInfos();
        runPositions = shaper->GetGlyphPositions();
        visual = shaper->GetText().GetString();
        // Shaping may join or split characters, so the loop counts glyphs for the run: 5
        // characters with a run of 2 that becomes 1 glyph make 4 steps.
        count = cleanedLength - (end - start) + g;
        if (length > 0 && length < count)
            count = length;
        if (!multiFont)
            font = runFont;
    }
    if (font)
        pz::FontRenderer::SetFont(m_pCurFont, font->nSize, PFontStyle(font->nStyle));
    if (count < 1)
        return true;

    // In 26.6 units, with y growing downwards. A glyph's advance is added only when the next one
    // is reached.
    FT_Vector pen{0, 0};
    FT_Face previous = nullptr; // the face that loaded the previous glyph
    bool previousInRun = false;
    for (int i = 0; i < count; ++i) {
        const bool inRun = hasRun && i >= start && i < start + g;
        const int k = i - start;
        int code;
        bool space;
        PCachedFont* glyphFont;
        if (inRun) {
            code = int(runGlyphs[k].codepoint);
            // A glyph index is no character: a space is told by the cluster it shapes.
            const uint32 cluster = runGlyphs[k].cluster;
            space = visual && cluster < uint32(end - start) && visual[cluster] == kSpace;
            glyphFont = runFont;
        } else {
            // Maps the step back to its character after the run: with the run [2, 4) shaped to 1
            // glyph, step 3 is character 4.
            const int j = hasRun && i >= start + g ? i + (end - start - g) : i;
            const char16_t ch = chars[j];
            if (ch == kRunMarker)
                continue;
            code = ch;
            space = ch == kSpace;
            int slotIndex = 0;
            glyphFont = multiFont ? GetAppropriateFont(ch, slotIndex) : font;
        }

        FT_Vector advance{0, 0};
        // Taken before GetCharTexture, which can overwrite the slot when both glyphs share a face.
        // Within a run the shaper's advances count, not those of the slot.
        if (inRun && k > 0 && previousInRun)
            advance = FT_Vector{runPositions[k - 1].x_advance, runPositions[k - 1].y_advance};
        else if (previous)
            advance = previous->glyph->advance;

        FT_Face face = glyphFont ? GetFace(glyphFont->nStyle) : nullptr;
        // A space has nothing to outline, but still goes through one pass for its advance.
        const int passes = !space && outline ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const bool outlinePass = passes == 2 && pass == 0;
            // The pen moves on the first pass only, so the outline and the fill drawn over it
            // share one position.
            if (pass == 0 && previous) {
                pen.x += advance.x;
                pen.y -= advance.y;
            }
            pz::Envelope<float> rect;
            bool cached = false;
            TextureCacheData* entry = nullptr;
            const unsigned id = GetCharTexture(glyphFont, code, rect, cached, entry, outlinePass, inRun);
            // Outside a run an entry is needed for the bearings, so a character that cannot be
            // loaded or placed ends the string.
            if (!inRun && !entry) {
                PZ_ASSERT(false);
                return false;
            }
            // face is not null here: outside a run GetCharTexture would have left entry null, and
            // the run's face was checked before the loop.
            FT_GlyphSlot slot = face->glyph;
            int left, top;
            if (!inRun) {
                if (!cached) {
                    entry->m_Top = int16(slot->bitmap_top);
                    entry->m_Left = int16(slot->bitmap_left);
                    entry->m_AdvanceX = int32(slot->advance.x);
                    entry->m_AdvanceY = int32(slot->advance.y);
                } else {
                    // A hit loads nothing, and the next step reads this glyph's advance from the
                    // slot, so it has to be put back.
                    slot->advance.x = entry->m_AdvanceX;
                    slot->advance.y = entry->m_AdvanceY;
                }
                left = entry->m_Left;
                top = entry->m_Top;
            } else {
                left = slot->bitmap_left;
                top = slot->bitmap_top;
            }
            // A run glyph without a texture is skipped, yet the pen still moves past it by the
            // shaper's advance.
            if (id == kNoTexture || space)
                continue;
            float gx = float(pen.x) / 64.0f + float(left);
            float gy = float(pen.y) / 64.0f - float(top);
            if (inRun) {
                gx += float(runPositions[k].x_offset) / 64.0f;
                gy -= float(runPositions[k].y_offset) / 64.0f;
            }
            // At gx 10 and width 8 the quad runs from 9.5 to 18.5, 9 pixels for the 9 texels of
            // the widened rectangle.
            const float x[2] = {gx - 0.5f, gx + float(slot->bitmap.width) + 0.5f};
            const float y[2] = {gy - 0.5f, gy + float(slot->bitmap.rows) + 0.5f};
            const int q = outlinePass ? 1 : 0;
            if (twoD)
                shortCoords ? EmitQuad(m_Quad2S[q], m, s, f, x, y, rect) : EmitQuad(m_Quad2F[q], m, s, f, x, y, rect);
            else
                shortCoords ? EmitQuad(m_Quad3S[q], m, s, f, x, y, rect) : EmitQuad(m_Quad3F[q], m, s, f, x, y, rect);
        }
        previous = face;
        previousInRun = inRun;
    }
    return true;
}

bool CFontRenderer::CFontRendererInternal::DisplayText_(const char16_t* text, float x, float y, float c, float s,
                                                        int length)
{
    // Writes a whole placement: the rotation from c and s, then the translation. The last row is
    // positive zero, which makes the other overload choose 2D.
    m_Placement.m[0] = c, m_Placement.m[1] = s, m_Placement.m[2] = x;
    m_Placement.m[3] = -s, m_Placement.m[4] = c, m_Placement.m[5] = y;
    m_Placement.m[6] = m_Placement.m[7] = m_Placement.m[8] = 0.0f;
    return DisplayText_(text, m_Placement, length);
}

} // namespace renderer

// The text renderer's shaping, measuring and drawing: marked runs shaped with HarfBuzz, widths,
// fit counts and extents, glyphs drawn with FreeType and blended into 16, 24 and 32-bit pixels.
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Strings/BidiParser.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pz {
namespace glyphs_text_detail {

constexpr char16_t kMarker = 0x0007;

// The text without its U+0007 markers and the marked run [s, e) in it. A text whose first marker
// is its last character has no run and stays as it is.
struct PPreparedText {
    StringW text;
    // When this is false, text is the input unchanged and may still end in one marker; s and e
    // then mean nothing.
    bool run = false;
    // Both bounds index the text without its markers, not the caller's string.
    uint32 s = 0;
    uint32 e = 0;
};

// Finds the markers in one pass and strips them in a second. The run opens at the first marker;
// with an even count it closes at the last one, and markers between those two are just removed.
// With an odd count it reaches the end of the text. Returns false when the unmarked text can't be
// stored.
bool PrepareText(const char16_t* text, uint32 length, PPreparedText& out)
{
    uint32 markers = 0, first = 0, last = 0;
    for (uint32 i = 0; i < length; ++i)
        if (text[i] == kMarker) {
            if (markers++ == 0)
                first = i;
            last = i;
        }
    if (markers == 0 || first == length - 1) {
        out.run = false;
        return out.text.SetString(text, length);
    }
    out.run = true;
    // No marker comes before the first one, so its index needs no correction in the stripped text.
    out.s = first;
    StringW prepared;
    for (uint32 i = 0; i < length; ++i)
        if (text[i] != kMarker)
            prepared += text[i];
    // The last marker's index falls by the markers before it. For a, marker, b, c, marker, d the
    // markers sit at 1 and 4, so e = 4 - 1 = 3 and the run [1, 3) of "abcd" is "bc".
    out.e = markers % 2 == 0 ? last - (markers - 1) : prepared.GetLength();
    out.text = std::move(prepared);
    return true;
}

enum PBlend { eBlend16 = 0, eBlend24 = 1, eBlend24Ex = 2 };

// The colour value's bytes in the image's channel order.
RGBAColor ImageColour(int colour, Offscreen::PColorTypes type)
{
    const RGBAColor c{uint32(colour)};
    return type == Offscreen::ctBGR ? RGBAColor(c.b, c.g, c.r, c.a) : c;
}

// Halves go away from zero on both sides, 2.5 to 3 and -2.5 to -3, so opposite halo offsets keep
// the same size.
int RoundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

} // namespace glyphs_text_detail

using namespace glyphs_text_detail;

// ---- CHBString ----

CHBString::~CHBString()
{
    if (m_pHBFont)
        hb_font_destroy(m_pHBFont);
}

// Turns the text into visual order, shapes it, and keeps the glyph infos and positions for the
// measuring code. On false from the bidi step the glyph arrays of the previous call are still
// there, so the result must be checked before they are read.
bool CHBString::SetText(FontRenderer* renderer, FT_Face face, const char16_t* text, uint32 length)
{
    // The HarfBuzz font is made from the face of the first call and kept until the destructor. A
    // later call's face isn't looked at, so one object has to serve one face.
    if (!m_pHBFont) {
        m_pHBFont = hb_ft_font_create(face, nullptr);
        if (!m_pHBFont)
            return false;
    }
    // The HarfBuzz font copies the face's scale when made: a size set since must reach it, or the
    // advances would be those of the first size shaped.
    hb_ft_font_changed(m_pHBFont);
    const char16_t* pszStr = text;
    PZ_ASSERT(pszStr != nullptr);
    if (!pszStr)
        return false;
    // Empty text counts as success with zero glyphs and doesn't reach the bidi parser, whose
    // answer of 0 is taken as a failure below.
    if (length == 0) {
        m_Text.Empty();
        m_GlyphInfos.clear();
        m_GlyphPositions.clear();
        return true;
    }
    {
        FontRenderer::TBidiParserPtr parser =
            renderer ? renderer->GetBidiParser() : FontRenderer::GetBidiParserSingleton();
        if (!parser)
            return false;
        const StringW logical(text, length);
        if (parser->Logical2Visual(logical, m_Text) == 0)
            return false;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    // The length of -1 makes HarfBuzz read up to the terminating zero of m_Text, the reordered
    // copy, and not the caller's text.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(m_Text.GetString()), -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    // The text is in visual order already: shaped left to right, HarfBuzz turns a right-to-left
    // script back to logical order for its joining and answers the glyphs in the order drawn.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(m_pHBFont, buffer, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &n);
    // Both arrays belong to the buffer and go with it, so they have to be stored before
    // hb_buffer_destroy.
    const bool ok = m_GlyphInfos.set(infos, n) && m_GlyphPositions.set(positions, n);
    hb_buffer_destroy(buffer);
    // If only one array could be stored, both are emptied, so the infos and the positions can't
    // disagree in count.
    if (!ok) {
        m_GlyphInfos.clear();
        m_GlyphPositions.clear();
    }
    return ok;
}

// ---- Measuring ----

namespace {
// Top 0 marks an entry not known yet, yet spaces and glyphs sitting on the baseline have a top
// of 0: they keep it as the one value no glyph bitmap reaches, or every measure would render
// them again through the hinting interpreter.
constexpr int16 kKnownTopZero = int16(-32768);
} // namespace

// Gives the glyph's top and bottom relative to the baseline, from a cache filled on demand. Each
// entry packs the top in its low 16 bits and the bottom in its high 16 bits: top 10 and bottom -3
// are stored as 0xFFFD000A.
bool FontRenderer::GlyphExtents(PCachedFont* font, FT_Face face, int ch, int cacheIndex, int& top, int& bottom)
{
    // Rounded up, so a last, partly used block is counted too.
    const std::size_t blocks = (std::size_t(m_GlyphSlots[font->nStyle]) + kCacheBlock - 1) / kCacheBlock;
    if (font->m_Extents.size() != blocks && !font->m_Extents.set(blocks))
        return false;
    int* entry = nullptr;
    // An index outside the table leaves entry null: the glyph is still measured, but rendered
    // again on each call.
    if (cacheIndex >= 0 && std::size_t(cacheIndex) < blocks * kCacheBlock) {
        mbuffer<int>& block = font->m_Extents[std::size_t(cacheIndex) / kCacheBlock];
        if (block.empty()) {
            if (!block.set(kCacheBlock))
                return false;
            // Zero is the "not known yet" mark, so a new block must be cleared before its entries
            // are read.
            std::memset(block.data(), 0, kCacheBlock * sizeof(int));
        }
        entry = &block[std::size_t(cacheIndex) % kCacheBlock];
        if (int16(*entry & 0xFFFF) != 0) {
            top = int16(*entry & 0xFFFF) == kKnownTopZero ? 0 : int16(*entry & 0xFFFF);
            bottom = int16(uint32(*entry) >> 16);
            return true;
        }
    }
    // The extents come from the rendered bitmap, hence the render flag. Ignoring the transform
    // keeps a matrix and pen left on the face by DrawTextFT_ out of the cached numbers.
    if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_IGNORE_TRANSFORM) != 0)
        return false;
    top = face->glyph->bitmap_top;
    // Bitmap rows run downwards from the top: a top of 10 with 13 rows gives a bottom of -3.
    bottom = face->glyph->bitmap_top - int(face->glyph->bitmap.rows);
    if (entry)
        *entry = int(uint32(uint16(top == 0 ? kKnownTopZero : int16(top))) | uint32(uint16(int16(bottom))) << 16);
    return true;
}

// Adds up the advances of the text, taking those of the marked run from HarfBuzz and the others
// character by character. A negative length means the whole text. A result of 0 also stands for
// failure, and top and bottom are written only when the end is reached.
int FontRenderer::GetTextWidthFT_(const char16_t* text, int length, int maxWidth, int* fitCount, int* widths,
                                  int* top, int* bottom)
{
    if (!text)
        return 0;
    uint32 available = uint32(wcslen(text));
    if (length >= 0 && uint32(length) < available)
        available = uint32(length);
    PPreparedText prep;
    if (!PrepareText(text, available, prep))
        return 0;
    const char16_t* chars = prep.text.GetString();
    int n;
    if (prep.run) {
        n = int(prep.text.GetLength());
        // The caller's length counts the opening marker, which the prepared text no longer has, so
        // one is taken off if the run starts within that length. A length of 1 that covers just
        // the marker measures nothing.
        if (length >= 0 && prep.s < uint32(length)) {
            --length;
            if (length == 0) {
                if (widths)
                    widths[0] = 0;
                return 0;
            }
        }
    } else {
        n = int(available);
    }
    // HarfBuzz may make more glyphs than the run had characters: widths gets no more entries
    // than the prepared text has characters (or than length asks for).
    int room = n;
    if (length > 0 && length < room)
        room = length;

    const bool extents = top || bottom;
    // The font's own ascent and descent stand in until a character has been measured, or -1
    // without a current font.
    int topValue = m_pCurFont ? m_pCurFont->nAscent : -1;
    int bottomValue = m_pCurFont ? m_pCurFont->nDescent : -1;

    bool mixed = false;
    PCachedFont* font = n > 0 ? GetAppropriateFont(chars, n, &mixed) : m_pCurFont;
    // Starts as "everything fits"; the loop lowers it when the total first passes maxWidth.
    if (fitCount)
        *fitCount = n;

    int glyphs = 0;
    const CHBString* shaped = nullptr;
    if (prep.run) {
        int slot = 0;
        // An empty run may lie at the very end of the text, where there is no character to choose
        // a font by.
        PCachedFont* runFont = prep.e == prep.s ? m_pCurFont : GetAppropriateFont(chars[prep.s], slot);
        FT_Face runFace = runFont ? GetFace(runFont->nStyle) : nullptr;
        CHBString* hb = runFont ? GetHBString(PFontStyle(runFont->nStyle)) : nullptr;
        if (!runFace || !hb)
            return 0;
        // DrawTextFT_ sets its matrix and pen on the faces it uses, so they are reset before the
        // run is shaped.
        FT_Set_Transform(runFace, nullptr, nullptr);
        if (!hb->SetText(this, runFace, chars + prep.s, prep.e - prep.s))
            return 0;
        shaped = hb;
        glyphs = int(hb->GetGlyphCount());
        // From here n counts output positions, not characters: the run's glyphs plus the
        // characters outside it. Six characters with a run of three shaped into two glyphs make 2
        // + (6 - 3) = 5.
        n = glyphs + (n - int(prep.e - prep.s));
        if (length > 0 && length < n)
            n = length;
        if (!mixed)
            font = runFont;
        if (font)
            SetFont(m_pCurFont, font->nSize, PFontStyle(font->nStyle));
    }
    if (!font)
        return 0;
    FT_Face face = GetFace(font->nStyle);

    int total = 0;
    bool fitSet = false;
    for (int i = 0; i < n; ++i) {
        int width = 0;
        // Positions [s, s + glyphs) belong to the shaped run.
        if (shaped && i >= int(prep.s) && i < int(prep.s) + glyphs) {
            // HarfBuzz advances are in 1/64 pixel here, and the shift drops the fraction: 650
            // becomes 10.
            width = shaped->GetGlyphPositions()[i - int(prep.s)].x_advance >> 6;
            total += width;
            if (widths && i < room)
                widths[i] = width;
            // A shaped glyph adds to the total but passes over the extents and the fit test below.
            continue;
        }
        // Behind the run, a position is turned back into a character index. With a run [1, 4)
        // shaped into two glyphs, position 3 gives 3 - 2 + 3 = 4, the first character after the
        // run.
        const int index = shaped && i >= int(prep.s) + glyphs ? i - glyphs + int(prep.e - prep.s) : i;
        const char16_t ch = chars[index];
        // Text without a run may still hold its final marker, which takes an entry in widths but
        // no room.
        if (!prep.run && ch == kMarker) {
            if (widths && i < room)
                widths[i] = 0;
            continue;
        }
        PCachedFont* charFont = font;
        FT_Face charFace = face;
        // When one font doesn't cover the text, each character is looked up by itself: the current
        // font if it has the character, otherwise a substitute.
        if (mixed) {
            int slot = CharToIndex(ch, m_pCurFont ? PFontStyle(m_pCurFont->nStyle) : fsRegular);
            charFont = slot == -1 ? GetAppropriateFont(ch, slot) : m_pCurFont;
            charFace = charFont ? GetFace(charFont->nStyle) : nullptr;
        }
        if (!charFont || !charFace)
            return 0;
        const int cacheIndex = int(FT_Get_Char_Index(charFace, ch));
        // Combining marks sit on their base, so they get a width of 0 and leave the total and the
        // extents alone.
        if (isNonSpacingMark(ch)) {
            if (widths && i < room)
                widths[i] = 0;
            continue;
        }
        width = GetGlyphWidth(charFont, ch, cacheIndex);
        if (width < 0)
            return 0;
        total += width;
        if (extents) {
            int t = 0, b = 0;
            if (!GlyphExtents(charFont, charFace, ch, cacheIndex, t, b))
                return 0;
            // A character at position 0 replaces the font-wide values with its own; later ones can
            // only widen the span.
            if (i == 0) {
                topValue = t;
                bottomValue = b;
            } else {
                topValue = std::max(int16(topValue), int16(t));
                bottomValue = std::min(int16(bottomValue), int16(b));
            }
        }
        if (widths && i < room)
            widths[i] = width;
        // Only the first overflow sets the count. Widths 5, 6 and 7 against a maxWidth of 12 add
        // up to 5, 11 and 18, so fitCount becomes 2. The loop still goes on, because the returned
        // width and the extents cover the whole text.
        if (!fitSet && total > maxWidth) {
            fitSet = true;
            if (fitCount)
                *fitCount = i;
        }
    }
    if (top)
        *top = topValue;
    if (bottom)
        *bottom = bottomValue;
    return total;
}

// ---- Drawing ----

void FontRenderer::DrawText(const char16_t* text, int x, int y, float angle, Offscreen& dst, int colour,
                            int haloWidth, int haloColour, const Envelope<int>& clip, bool replace)
{
    // The angle is in radians. Its sine and cosine are worked out once here and used for both the
    // glyph matrix and the halo offsets.
    DrawTextFT_(text, x, y, angle, float(std::cos(double(angle))), float(std::sin(double(angle))), dst, colour,
                haloWidth, haloColour, clip, replace);
}

// Walks the text with a pen, loading each character under the rotation and blending its halo and
// ink into the locked image. False means null text, an unsupported depth, or a font or glyph that
// couldn't be had; glyphs drawn before such a failure stay in the image.
bool FontRenderer::DrawTextFT_(const char16_t* text, int x, int y, float, float cosA, float sinA, Offscreen& dst,
                               int colour, int haloWidth, int haloColour, const Envelope<int>& clip, bool replace)
{
    if (!text)
        return false;
    PBlend blend;
    const int depth = dst.GetColorDepth();
    // The replace flag has no effect on 16-bit images, which have a single blend.
    if (depth == Offscreen::clrDepth64k)
        blend = eBlend16;
    else if (depth == Offscreen::clrDepthRGB || depth == Offscreen::clrDepthRGBA)
        blend = replace ? eBlend24Ex : eBlend24;
    else
        return false;

    PPreparedText prep;
    const uint32 given = uint32(wcslen(text));
    if (!PrepareText(text, given, prep))
        return false;
    StringW drawn;
    // Drawing needs only the text without markers, not the run's bounds. If nothing is left after
    // stripping, the text is drawn as given.
    if (prep.run && prep.text.GetLength() > 0)
        drawn = std::move(prep.text);
    else if (!drawn.SetString(text, given))
        return false;
    const char16_t* chars = drawn.GetString();
    const int length = int(drawn.GetLength());

    const RGBAColor ink = ImageColour(colour, dst.GetColorType());
    const RGBAColor haloInk = ImageColour(haloColour, dst.GetColorType());

    int a = 0, c = 0, d = 0;
    const int b = haloWidth;
    if (b != 0) {
        if (cosA == 1.0f) {
            a = b;
        } else if (cosA == 0.0f) {
            c = b;
            d = -b;
        } else {
            // The halo is four shifted copies of the glyph, in two opposite pairs at right angles.
            // With cosA 0.6, sinA 0.8 and width 5, a = 3, c = 4 and d = -4, which shifts by (-3,
            // -4), (3, 4), (4, -3) and (-4, 3). Unrotated text gets plain left, right, up and
            // down.
            a = RoundHalfAway(double(cosA) * b);
            c = RoundHalfAway(double(sinA) * b);
            d = RoundHalfAway(-double(sinA) * b);
        }
    }

    Offscreen::PLock lock(dst);
    const int height = dst.GetHeight();
    Envelope<int> area(0, 0, dst.GetWidth(), height, false);
    // A clip of four zeros means no clip, and the whole image may be drawn on.
    if (clip.left != 0 || clip.top != 0 || clip.right != 0 || clip.bottom != 0)
        area.SetIntersection(clip);

    // FreeType counts in 1/64 pixel with y upwards, while image rows run downwards. In an image
    // 100 high, y = 30 gives a pen height of 70 * 64 = 4480.
    FT_Vector pen{FT_Pos(x) * 64, FT_Pos(height - y) * 64};
    FT_Matrix matrix;
    // The matrix is in 16.16 fixed point, so a cosine of 0.5 is stored as 32768.
    matrix.xx = matrix.yy = FT_Fixed(double(cosA) * 65536.0);
    matrix.xy = FT_Fixed(-double(sinA) * 65536.0);
    matrix.yx = FT_Fixed(double(sinA) * 65536.0);
    if (m_pFTData)
        m_pFTData->m_Transform = matrix;

    // In visual order a right-to-left mark comes before its base. Marks are therefore skipped and
    // counted, the base is drawn, the pen moves half its advance, and the loop goes back to draw
    // the marks there. Meeting the base a second time ends the replay and adds the other half.
    int pending = 0;      // right-to-left marks waiting for their base glyph
    int firstPending = 0; // index of the first of them
    bool replay = false;
    FT_Vector half{0, 0};
    // Marks drawn after the text's last glyph have no base after them: they go at the pen.
    bool tail = false;
    for (int k = 0; k < length; ++k) {
        const char16_t ch = chars[k];
        int slot = CharToIndex(ch, m_pCurFont ? PFontStyle(m_pCurFont->nStyle) : fsRegular);
        PCachedFont* font = slot == -1 ? GetAppropriateFont(ch, slot) : m_pCurFont;
        const bool mark = isNonSpacingMark(ch);
        if (iswR2L(ch) && mark) {
            if (!replay && !tail) {
                if (pending++ == 0)
                    firstPending = k;
                if (k == length - 1) {
                    // Nothing follows to carry them: replay them here, without a base.
                    tail = true;
                    // One less than the first mark, because the loop's increment follows the
                    // continue.
                    k = firstPending - 1;
                    pending = 0;
                }
                continue;
            }
        } else if (replay) {
            // This is the base again, already drawn before the replay: only the second half of its
            // advance is still due.
            replay = false;
            pen.x += half.x;
            pen.y += half.y;
            continue;
        }
        FT_Face face = font ? GetFace(font->nStyle) : nullptr;
        if (!face)
            return false;
        // The pen is passed as the translation, so it must be set before every load. The bitmap's
        // left and top then come out as positions in the image, and the rectangle below needs no
        // pen added.
        FT_Set_Transform(face, &matrix, &pen);
        // A space is loaded just for its advance, without rendering a bitmap.
        if (FT_Load_Char(face, ch, ch == 0x20 ? FT_LOAD_DEFAULT : FT_LOAD_RENDER) != 0)
            return false;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // Only 8-bit coverage is blended (outline glyphs rendered by FreeType); other bitmaps
        // would be read with the wrong layout.
        if (ch != 0x20 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer && bitmap.width > 0 &&
            bitmap.rows > 0) {
            Envelope<int> rect(glyph->bitmap_left, height - glyph->bitmap_top,
                               glyph->bitmap_left + int(bitmap.width), height - glyph->bitmap_top + int(bitmap.rows),
                               false);
            // A quick rejection that lets rectangles through which merely touch; BlendGlyph does
            // the exact clipping.
            if (area.right >= rect.left && rect.right >= area.left && area.bottom >= rect.top &&
                rect.bottom >= area.top) {
                // The halo copies go first, so that the glyph's own ink lies on top of them.
                if (b != 0) {
                    const int offsets[4][2] = {{-a, -c}, {a, c}, {-d, -a}, {d, a}};
                    for (const auto& o : offsets) {
                        const Envelope<int> moved(rect.left + o[0], rect.top + o[1], rect.right + o[0],
                                                  rect.bottom + o[1], false);
                        BlendGlyph(blend, bitmap.buffer, bitmap.pitch, dst, area, moved, haloInk);
                    }
                }
                BlendGlyph(blend, bitmap.buffer, bitmap.pitch, dst, area, rect, ink);
            }
        }
        // Marks leave the pen where it is, so several marks on one base share the same spot.
        if (!mark) {
            if (pending > 0) {
                // FreeType has already turned the advance by the matrix, so both parts are needed
                // to follow a sloping baseline.
                half.x = glyph->advance.x >> 1;
                half.y = glyph->advance.y >> 1;
                pen.x += half.x;
                pen.y += half.y;
                replay = true;
                k = firstPending - 1;
                pending = 0;
            } else {
                pen.x += glyph->advance.x;
                pen.y += glyph->advance.y;
            }
        }
    }
    return true;
}

// ---- Blending ----

void FontRenderer::BlendChar16(const byte* coverage, Offscreen& dstOffscreen, const Envelope<int>& clip,
                               const Envelope<int>& glyphRect, const RGBAColor& colour) const
{
    PZ_ASSERT(dstOffscreen.GetColorDepth() == Offscreen::clrDepth64k);
    // The three BlendChar methods take coverage packed without padding, so the pitch is the
    // rectangle's width. DrawTextFT_ passes FreeType's own pitch instead.
    BlendGlyph(eBlend16, coverage, glyphRect.right - glyphRect.left, dstOffscreen, clip, glyphRect, colour);
}

void FontRenderer::BlendChar24(const byte* coverage, Offscreen& dstOffscreen, const Envelope<int>& clip,
                               const Envelope<int>& glyphRect, const RGBAColor& colour) const
{
    PZ_ASSERT(dstOffscreen.GetColorDepth() >= Offscreen::clrDepthRGB);
    BlendGlyph(eBlend24, coverage, glyphRect.right - glyphRect.left, dstOffscreen, clip, glyphRect, colour);
}

void FontRenderer::BlendChar24Ex(const byte* coverage, Offscreen& dstOffscreen, const Envelope<int>& clip,
                                 const Envelope<int>& glyphRect, const RGBAColor& colour) const
{
    PZ_ASSERT(dstOffscreen.GetColorDepth() >= Offscreen::clrDepthRGB);
    BlendGlyph(eBlend24Ex, coverage, glyphRect.right - glyphRect.left, dstOffscreen, clip, glyphRect, colour);
}

// Blends one glyph's coverage into the image, limited to the clip, the glyph rectangle and the
// image. The colour must already be in the image's channel order, as ImageColour gives it. The
// caller keeps the image locked.
void FontRenderer::BlendGlyph(int blend, const byte* coverage, int pitch, Offscreen& dst, const Envelope<int>& clip,
                              const Envelope<int>& glyphRect, const RGBAColor& colour) const
{
    const int depth = dst.GetColorDepth();
    // A blend of another depth would write past the rows: the assertion is reported, nothing drawn.
    if (blend == eBlend16 ? depth != Offscreen::clrDepth64k
                          : depth != Offscreen::clrDepthRGB && depth != Offscreen::clrDepthRGBA)
        return;
    // Rows that run upwards (a negative pitch) are not made by the renderer's own loads.
    if (!coverage || pitch < glyphRect.right - glyphRect.left)
        return;
    byte* pixels = dst.GetImage();
    if (!pixels)
        return;
    const int stride = dst.GetStride();
    const int bpp = depth / 8;
    // The clip within the image.
    const int left = std::max({clip.left, glyphRect.left, 0});
    const int right = std::min({clip.right, glyphRect.right, dst.GetWidth()});
    const int top = std::max({clip.top, glyphRect.top, 0});
    const int bottom = std::min({clip.bottom, glyphRect.bottom, dst.GetHeight()});
    const uint32 C0 = colour.r, C1 = colour.g, C2 = colour.b, Ca = colour.a;
    // Alpha 0 counts as solid ink, so a colour value given without an alpha byte is still drawn.
    const bool opaque = Ca == 0 || Ca == 255;
    for (int y = top; y < bottom; ++y) {
        // Coverage rows count from the rectangle's top, not the clipped one: a glyph that starts
        // at row -3 begins with its fourth coverage row.
        const byte* cov = coverage + std::ptrdiff_t(y - glyphRect.top) * pitch;
        byte* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = left; x < right; ++x) {
            const uint32 u = cov[x - glyphRect.left];
            if (u == 0)
                continue;
            byte* p = row + std::ptrdiff_t(x) * bpp;
            if (blend == eBlend16) {
                uint16 P;
                std::memcpy(&P, p, 2);
                // Each 5-6-5 field is widened to 8 bits with its low bits zero, so 0xFFFF gives
                // 248, 252 and 248.
                const uint32 c0 = (uint32(P) << 3) & 0xFF, c1 = (uint32(P) >> 3) & 0xFC, c2 = (uint32(P) >> 8) & 0xF8;
                uint32 v;
                if (opaque) {
                    const uint32 k = 255 - u;
                    // Each shift joins the division by 256 with the move to the field's place. For
                    // the lowest field that is 8 + 3 = 11: full coverage of 255 gives 65025 >> 11
                    // = 31, the field's maximum.
                    v = (((c0 * k + C0 * u) >> 11) & 0x1F) | (((c1 * k + C1 * u) >> 5) & 0x7E0) |
                        ((c2 * k + C2 * u) & 0xF800);
                } else {
                    // Coverage and alpha are multiplied, and 65025 is 255 * 255. The largest sum,
                    // 255 * 65025, still fits 32 bits.
                    const uint32 D = u * Ca, E = 65025 - D;
                    v = (((c0 * E + C0 * D) >> 19) & 0x1F) | (((c1 * E + C1 * D) >> 13) & 0x7E0) |
                        ((((C2 * D + c2 * E) >> 16) << 8) & 0xF800);
                }
                P = uint16(v);
                std::memcpy(p, &P, 2);
            } else if (blend == eBlend24Ex) {
                // Replace mode writes the full colour wherever there is coverage and puts the
                // coverage into the alpha byte. A 24-bit image has no such byte, so there the
                // glyph's edges come out hard.
                p[0] = byte(C0);
                p[1] = byte(C1);
                p[2] = byte(C2);
                if (bpp == 4)
                    p[3] = byte((u * Ca) >> 8);
            } else if (opaque) {
                const uint32 k = 255 - u;
                p[0] = byte((u * C0 + p[0] * k) >> 8);
                p[1] = byte((u * C1 + p[1] * k) >> 8);
                p[2] = byte((u * C2 + p[2] * k) >> 8);
                // A pixel whose alpha is 0 takes the ink's alpha as it is; others get a mix
                // weighted by coverage.
                if (bpp == 4)
                    p[3] = p[3] != 0 ? byte((k * p[3] + u * Ca) >> 8) : byte(Ca);
            } else {
                const uint32 D = u * Ca, E = 65025 - D;
                p[0] = byte((D * C0 + p[0] * E) >> 16);
                p[1] = byte((D * C1 + p[1] * E) >> 16);
                p[2] = byte((D * C2 + p[2] * E) >> 16);
                // On a pixel with alpha 0 the ink's alpha is scaled by coverage: 128 and 128 give
                // 16384 >> 8 = 64.
                if (bpp == 4)
                    p[3] = p[3] != 0 ? byte((E * p[3] + D * Ca) >> 16) : byte(D >> 8);
            }
        }
    }
}

} // namespace pz

// The text renderer's font selection: one record per (style, size), its metrics, lazy width
// blocks, fallback between slots and the restore guard.
#include "FontTest.h"

namespace qortest {
namespace FontSelection_test {

using FR = pz::FontRenderer;

using FontSelection = FontTest;

TEST_F(FontSelection, OneRecordPerStyleAndSizeComputedOnce)
{
    FR::PCachedFont* a = nullptr;
    FR::PCachedFont* b = nullptr;
    ASSERT_TRUE(R().SetFont(a, 12, FR::fsRegular));
    // DejaVu Sans at 12 px: ascender 768 and height 896 (26.6, as FreeType rounds them), so
    // a = 768 * 768 / 896 = 658; ascent (658 + 32) >> 6 = 10, descent ((768 - 658 + 32) >> 6) - 1 = 1.
    EXPECT_EQ(a->nSize, 12u);
    EXPECT_EQ(a->nAscent, 10);
    EXPECT_EQ(a->nDescent, 1);
    EXPECT_EQ(a->nStyle, FR::fsRegular);
    EXPECT_GT(a->nMaxAscent, a->nAscent);
    EXPECT_GT(a->nMaxDescent, a->nDescent);
    // Width blocks: one per 512 glyph slots, none of them made yet.
    EXPECT_EQ(a->m_Widths.size(), std::size_t((R().m_GlyphSlots[0] + 511) / 512));
    for (const auto& block : a->m_Widths)
        EXPECT_TRUE(block.empty());

    // Another size moves the face; selecting 12 again gives the same record and sets it back.
    ASSERT_TRUE(R().SetFont(b, 30, FR::fsRegular));
    EXPECT_EQ(Face(0)->size->metrics.y_ppem, 30);
    a->nAscent = 99; // a computed-again record would lose this
    FR::PCachedFont* again = nullptr;
    ASSERT_TRUE(R().SetFont(again, 12, FR::fsRegular));
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->nAscent, 99);
    EXPECT_EQ(Face(0)->size->metrics.y_ppem, 12);
}

TEST_F(FontSelection, LargeSizesHaveRecordsOfTheirOwn)
{
    // A key of size mod 256 would draw 268 at 12.
    FR::PCachedFont* small = nullptr;
    FR::PCachedFont* large = nullptr;
    ASSERT_TRUE(R().SetFont(small, 12, FR::fsRegular));
    ASSERT_TRUE(R().SetFont(large, 268, FR::fsRegular));
    EXPECT_NE(small, large);
    EXPECT_EQ(large->nSize, 268u);
    EXPECT_EQ(Face(0)->size->metrics.y_ppem, 268);
    ASSERT_TRUE(R().SetFont(small, 12, FR::fsBold));
    EXPECT_NE(small, large);
    EXPECT_EQ(small->nStyle, FR::fsBold);
}

TEST_F(FontSelection, WidthsAreCachedAndWideGlyphsMeasuredAfresh)
{
    struct Case {
        unsigned size;
        char16_t ch;
    };
    // 'W' at 400 px is wider than a byte can hold.
    const Case cases[] = {{12, u'A'}, {12, u'i'}, {40, u'M'}, {400, u'W'}};
    for (const Case& c : cases) {
        Select(c.size);
        FR::PCachedFont* font = R().m_pCurFont;
        const int index = int(FT_Get_Char_Index(Face(0), c.ch));
        const int expected = PixelAdvance(Face(0), c.ch);
        const uint32 memBefore = R().GetUsedMemSize();
        const bool made = !font->m_Widths[std::size_t(index) / 512].empty();
        EXPECT_EQ(R().GetGlyphWidth(font, c.ch, index), expected) << c.size;
        // The block of the index is made at its first width: 512 bytes.
        EXPECT_EQ(R().GetUsedMemSize(), memBefore + (made ? 0 : 512)) << c.size;
        const unsigned char cached = font->m_Widths[std::size_t(index) / 512][std::size_t(index) % 512];
        EXPECT_EQ(cached, expected <= 255 ? expected : 0) << c.size;
        EXPECT_EQ(R().GetGlyphWidth(font, c.ch, index), expected) << c.size;
    }
    EXPECT_GT(PixelAdvance(Face(0), u'W'), 255);
    // An index past the blocks is measured and not stored; a character FreeType cannot load is -1.
    FR::PCachedFont* font = R().m_pCurFont;
    EXPECT_EQ(R().GetGlyphWidth(font, u'A', 1 << 20), PixelAdvance(Face(0), u'A'));
    EXPECT_EQ(R().GetGlyphWidth(nullptr, u'A', 0), -1);
}

TEST_F(FontSelection, FallbackMovesToTheFirstSlotThatHasTheCharacter)
{
    Select(16);
    FR::PCachedFont* regular = R().m_pCurFont;
    int slot = -2;
    // In the current slot: nothing moves.
    EXPECT_EQ(R().GetAppropriateFont(u'A', slot), regular);
    EXPECT_EQ(slot, R().CharToIndex(u'A', FR::fsRegular));
    // Arabic Ray is in no DejaVu slot and Noto Sans Arabic has it.
    ASSERT_EQ(R().CharToIndex(0x0608, FR::fsRegular), -1);
    ASSERT_EQ(R().CharToIndex(0x0608, FR::fsBold), -1);
    FR::PCachedFont* arabic = R().GetAppropriateFont(0x0608, slot);
    EXPECT_EQ(arabic, R().m_pCurFont);
    EXPECT_EQ(arabic->nStyle, FR::fsArabic);
    EXPECT_EQ(arabic->nSize, 16u);
    EXPECT_EQ(slot, R().CharToIndex(0x0608, FR::fsArabic));
    // A private-use character is in no slot: the regular fallback font, glyph slot -1.
    FR::PCachedFont* fallback = R().GetAppropriateFont(0xE123, slot);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(fallback, R().m_pDefFont);
    EXPECT_EQ(fallback, regular);
    EXPECT_EQ(R().m_pCurFont, arabic);

    // Mixed: the text's first character decides its font, a later one in another slot makes it mixed.
    R().m_pCurFont = regular;
    bool mixed = true;
    EXPECT_EQ(R().GetAppropriateFont(u"abc", 3, &mixed), regular);
    EXPECT_FALSE(mixed);
    const char16_t both[] = {u'a', 0x0608, 0};
    EXPECT_EQ(R().GetAppropriateFont(both, 2, &mixed), regular);
    EXPECT_TRUE(mixed);
}

TEST_F(FontSelection, MissingFacesAndSmallLines)
{
    // No face for a slot: false, and the record stays uninitialised under its key.
    ScopedFolder folder("noarabic");
    folder.LinkFaces({FR::fsArabic});
    FR r;
    ASSERT_TRUE(Load(r, folder));
    FR::PCachedFont* font = nullptr;
    EXPECT_FALSE(r.SetFont(font, 12, FR::fsArabic));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->nSize, 0u);
    EXPECT_EQ(r.m_FontCache.count(FR::FontKey(12, FR::fsArabic)), 1u);
    EXPECT_EQ(r.GetAvailableStyle(FR::fsArabic), FR::fsRegular);
    EXPECT_EQ(r.GetAvailableStyle(FR::fsBold), FR::fsBold);

    // A line of a few pixels gives size 1, never 0 or an unsigned wrap; a line of 100 fits the
    // face's box (2 pixels kept free) and falls back to the regular face for a missing slot.
    FT_Face face = Face(0);
    const long fit = FT_MulDiv(100, face->height, face->bbox.yMax - face->bbox.yMin) - 2;
    struct Case {
        unsigned line;
        unsigned size;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {100, unsigned(fit)}};
    for (const Case& c : cases) {
        ASSERT_TRUE(R().SetFontInsideLine(font, c.line, FR::fsRegular)) << c.line;
        EXPECT_EQ(font->nSize, c.size) << c.line;
    }
    ASSERT_TRUE(r.SetFontInsideLine(font, 100, FR::fsArabic));
    EXPECT_EQ(font->nStyle, FR::fsRegular);
}

TEST_F(FontSelection, RestoreGuardPutsFontsAndPixelSizeBack)
{
    Select(20);
    FR::PCachedFont* cur = R().m_pCurFont;
    FR::PCachedFont* def = R().m_pDefFont;
    {
        FR::PFontRestore guard(&R());
        Select(33, FR::fsRegular);
        R().SetFont(R().m_pDefFont, 41, FR::fsRegular);
        EXPECT_EQ(Face(0)->size->metrics.y_ppem, 41);
    }
    EXPECT_EQ(R().m_pCurFont, cur);
    EXPECT_EQ(R().m_pDefFont, def);
    EXPECT_EQ(Face(0)->size->metrics.y_ppem, 20);
    {
        FR::PFontRestore none(nullptr);
    }
}

} // namespace FontSelection_test
} // namespace qortest

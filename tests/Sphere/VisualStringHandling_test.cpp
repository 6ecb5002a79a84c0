// Visual order of label texts: null where the text shows unchanged, ICU's reordering and Arabic
// shaping where it has right-to-left characters, and the two-name separator kept between
// converted names.
#include <Sphere/Labels/VisualStringHandling.h>

#include <Platform/Alloc/MemMgr.h>
#include <support/BidiParserPool.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include <string>
#include <vector>

namespace {
namespace VisualStringHandling_test {

// Takes over a result of the platform heap.
std::u16string Take(char16_t* visual)
{
    if (!visual)
        return u"<null>";
    std::u16string s(visual);
    pz::HeapFree(visual);
    return s;
}

// ICU's own reordering of a paragraph of default left-to-right direction, controls removed, then
// Arabic letters shaped into their presentation forms in the visual text, the length kept.
std::u16string IcuVisual(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.c_str()), int32_t(text.size()), UBIDI_DEFAULT_LTR,
                  nullptr, &status);
    std::vector<UChar> reordered(text.size() + 1), out(text.size() + 1);
    const int32_t n = ubidi_writeReordered(bidi, reordered.data(), int32_t(reordered.size()),
                                           UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    ubidi_close(bidi);
    const int32_t shaped = u_shapeArabic(reordered.data(), n, out.data(), int32_t(out.size()),
                                         U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                             U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                                         &status);
    return U_SUCCESS(status) ? std::u16string(reinterpret_cast<const char16_t*>(out.data()), size_t(shaped))
                             : u"<icu>";
}

class VisualStrings : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pool.reset(new qortest::ScopedBidiParserPool);
        ASSERT_TRUE(m_pool->IsValid());
    }
    void TearDown() override
    {
        m_pool.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedBidiParserPool> m_pool;
};

const std::u16string kShalom = u"\u05E9\u05DC\u05D5\u05DD";  // Hebrew, four letters
const std::u16string kMolash = u"\u05DD\u05D5\u05DC\u05E9";  // the same, in visual order

TEST_F(VisualStrings, LeftToRightTextsShowUnchanged)
{
    for (const char16_t* text : {u"", u"Berlin", u"Berlin\bMünchen", u"\bParis", u"123 (4)"}) {
        EXPECT_EQ(Take(CVisualStringHandling::GetVisualString(text)), u"<null>") << std::u16string(text).size();
        EXPECT_EQ(Take(CVisualStringHandling::GetVisualString_Nodes(text)), u"<null>");
    }
}

TEST_F(VisualStrings, RightToLeftTextsFollowIcusReorderingAndShaping)
{
    const std::u16string texts[] = {kShalom, u"Tel Aviv " + kShalom, kShalom + u" 2026", u"\u05D0 (\u05D1)",
                                    kShalom + u" Haifa " + kShalom,
                                    // Arabic: joined letters take their presentation forms.
                                    u"\u0627\u0644\u0642\u062F\u0633",
                                    u"Cairo \u0627\u0644\u0642\u0627\u0647\u0631\u0629"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(Take(CVisualStringHandling::GetVisualString(text.c_str())), IcuVisual(text));
    EXPECT_EQ(Take(CVisualStringHandling::GetVisualString(kShalom.c_str())), kMolash);
}

TEST_F(VisualStrings, TwoNamesKeepOneSeparatorBetweenThem)
{
    struct Case {
        std::u16string text, visual;
    };
    const Case cases[] = {
        // Latin first unchanged, Hebrew second reversed.
        {u"Jerusalem\b" + kShalom, u"Jerusalem\b" + kMolash},
        {kShalom + u"\bJerusalem", kMolash + u"\bJerusalem"},
        {kShalom + u"\b" + kShalom, kMolash + u"\b" + kMolash},
        // A leading separator: the whole text converted as one, and the parser drops it.
        {u"\b" + kShalom, kMolash},
        // No separator: the plain conversion.
        {u"Tel Aviv " + kShalom, IcuVisual(u"Tel Aviv " + kShalom)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(CVisualStringHandling::GetVisualString_Nodes(c.text.c_str())), c.visual);
}

// A closing parenthesis after right-to-left text makes the parser's output one mark longer than
// the name: the second name gets only the room left before the terminator, so the mark is given
// up instead of the terminator landing past the buffer (and the whole text given up with it).
TEST_F(VisualStrings, ASecondNameLongerInVisualOrderStaysInsideTheBuffer)
{
    const std::u16string second = u"\u05D0 \u05D1)";
    const std::u16string alone = Take(CVisualStringHandling::GetVisualString(second.c_str()));
    ASSERT_NE(alone, u"<null>");
    EXPECT_EQ(alone.size(), second.size());
    EXPECT_EQ(Take(CVisualStringHandling::GetVisualString_Nodes((u"Ab\b" + second).c_str())), u"Ab\b" + alone);
}

using VisualStringsWithoutParser = qortest::PlatformTest;

TEST_F(VisualStringsWithoutParser, GiveNull)
{
    EXPECT_EQ(Take(CVisualStringHandling::GetVisualString(kShalom.c_str())), u"<null>");
    EXPECT_EQ(Take(CVisualStringHandling::GetVisualString_Nodes((u"A\b" + kShalom).c_str())), u"<null>");
}

} // namespace VisualStringHandling_test
} // namespace

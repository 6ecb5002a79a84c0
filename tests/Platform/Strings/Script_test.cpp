/*
 * Checks the script table and the functions that work on char16_t text: naming a script, telling
 * direction, shaping, CJK, Hangul and mark units apart, swapping ASCII digits for native ones and
 * stripping a marker. The table tests pin rows, order and gaps, and the guessing tests expect
 * codes that come out of those rows. Most expected values are written out by hand in local arrays,
 * so a changed range shows up as a named case. Functions that edit text in place get a fresh
 * writable buffer per case.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/Script.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace Script_test {

namespace {

// One expected table row. Both ends belong to the range: 0x0041 to 0x005A is A to Z, so 0x005B is
// already outside.
struct Row {
    const char* code;
    unsigned first, last;
};

// Rows the table must hold exactly as written.
const Row kKnownRows[] = {
    {"Latn", 0x0041, 0x005A}, {"Latn", 0x0061, 0x007A}, {"Latn", 0x00C0, 0x00D6}, {"Grek", 0x0370, 0x0373},
    {"Copt", 0x03E2, 0x03EF}, {"Cyrl", 0x0400, 0x0484}, {"Hebr", 0x0591, 0x05F4}, {"Arab", 0x0600, 0x0604},
    {"Deva", 0x0900, 0x0950}, {"Thai", 0x0E01, 0x0E3A}, {"Hang", 0xAC00, 0xD7FB}, {"Hani", 0x4E00, 0x9FCC},
    {"Kana", 0xFF66, 0xFF6F},
};

// Looks each row up by its first unit, which is a sufficient key because the rows are disjoint.
// Rows added elsewhere in the table do not disturb this test; moving the start of a listed one
// does.
TEST(ScriptTable, HoldsKnownRows)
{
    for (const Row& r : kKnownRows) {
        const pz::TScriptRange* found = nullptr;
        for (int i = 0; i < pz::_ScriptTableSize; ++i)
            if (pz::_ScriptTable[i].m_nFirst == r.first)
                found = &pz::_ScriptTable[i];
        // Has to be an ASSERT, as the next two checks dereference found.
        ASSERT_NE(found, nullptr) << r.code << " " << std::hex << r.first;
        EXPECT_STREQ(found->m_szCode, r.code);
        EXPECT_EQ(found->m_nLast, r.last) << r.code;
    }
}

TEST(ScriptTable, SortedDisjointAndPadded)
{
    ASSERT_GT(pz::_ScriptTableSize, 0);
    for (int i = 0; i < pz::_ScriptTableSize; ++i) {
        const pz::TScriptRange& r = pz::_ScriptTable[i];
        EXPECT_LE(r.m_nFirst, r.m_nLast) << i;
        EXPECT_EQ(std::strlen(r.m_szCode), 4u) << i;
        // A four-letter code ends at index 4, so index 5 is a padding byte behind the terminator
        // and must be zero as well.
        EXPECT_EQ(r.m_szCode[5], 0) << i;
        if (i > 0) {
            const pz::TScriptRange& prev = pz::_ScriptTable[i - 1];
            // Strictly less, because the ends are inclusive and an equal value would put one unit
            // into two rows. Together with first <= last, comparing neighbours is enough to order
            // the whole table.
            EXPECT_LT(prev.m_nLast, r.m_nFirst) << i;
            // Neighbours of one script would have been merged unless Common text lies between them.
            if (std::strcmp(prev.m_szCode, r.m_szCode) == 0) {
                // At least one unit must lie between the two. Latn ending at 0x005A and Latn
                // starting at 0x0061 pass, as 0x005B < 0x0061; a row starting at 0x005B would
                // fail.
                EXPECT_LT(prev.m_nLast + 1, r.m_nFirst) << i;
            }
        }
    }
}

// The 69 codes, each in the order of its first row.
TEST(ScriptTable, UsesTheSixtyNineCodesInOrder)
{
    const std::string expected =
        "Latn Bopo Grek Copt Cyrl Armn Hebr Arab Syrc Thaa Nkoo Samr Mand Deva Beng Guru Gujr Orya Taml "
        "Telu Knda Mlym Sinh Thai Laoo Tibt Mymr Geor Hang Ethi Cher Cans Ogam Runr Tglg Hano Buhd Tagb "
        "Khmr Mong Limb Tale Talu Bugi Lana Bali Sund Batk Lepc Olck Brai Glag Tfng Hani Hira Kana Yiii "
        "Lisu Vaii Bamu Sylo Phag Saur Kali Rjng Java Cham Tavt Mtei ";
    std::string seen;
    for (int i = 0; i < pz::_ScriptTableSize; ++i) {
        // The trailing blank keeps the search on whole codes. Without it the end of one code and
        // the start of the next could together look like a third.
        const std::string code = std::string(pz::_ScriptTable[i].m_szCode) + " ";
        if (seen.find(code) == std::string::npos)
            seen += code;
    }
    EXPECT_EQ(seen, expected);
}

struct GuessCase {
    std::u16string text;
    const char* script;
};

// Units that lie in no row are passed over, and a text without a covered unit yields "Zyyy". In
// the first case the digits and the blank are skipped, then U+041C falls into the Cyrl row 0x0400
// to 0x0484. The lookup goes by single units, so both halves of a surrogate pair count as
// uncovered.
TEST(ScriptGuess, FirstCoveredUnitDecides)
{
    const GuessCase cases[] = {
        {u"123 \u041C\u043E\u0441\u043A\u0432\u0430", "Cyrl"},
        {u"123", "Zyyy"},
        {u"", "Zyyy"},
        {u" .,;\u2014", "Zyyy"},
        {u"\u0301a", "Latn"},            // a combining mark is Inherited: skipped
        {u"z\u0416", "Latn"},            // the first covered unit wins
        {u"\u00D7\u00D8", "Latn"},       // U+00D7 is Common, U+00D8 starts a Latin row
        {u"\u05D0", "Hebr"},  {u"\u0628", "Arab"},  {u"\u0915", "Deva"},  {u"\u0E01", "Thai"},
        {u"\uD55C", "Hang"},  {u"\u4E2D", "Hani"},  {u"\u3042", "Hira"},  {u"\u30A2", "Kana"},
        {u"\u3105", "Bopo"},  {u"\uA000", "Yiii"},  {u"\u2C00", "Glag"},  {u"\u2D30", "Tfng"},
        {u"\u2801", "Brai"},  {u"\u16A0", "Runr"},  {u"\u03B1", "Grek"},  {u"\u2C80", "Copt"},
        {u"\u10D0", "Geor"},  {u"\uA980", "Java"},  {u"\uABC0", "Mtei"},  {u"\u1780", "Khmr"},
        {u"\uFB1D", "Hebr"},  {u"\uFF71", "Kana"},  {u"\uFF70", "Zyyy"},  {u"\uE000", "Zyyy"},
        {std::u16string{0xD83D, 0xDE00}, "Zyyy"},
    };
    for (const GuessCase& c : cases) {
        const char* got = pz::wcs_guessScript(c.text.c_str());
        EXPECT_STREQ(got, c.script) << "first unit " << std::hex << (c.text.empty() ? 0 : c.text[0]);
    }
}

// For a covered unit the answer is the code field of a row and not a copy, so the caller must not
// free it.
TEST(ScriptGuess, ResultPointsIntoTheTable)
{
    const char* got = pz::wcs_guessScript(u"\u0416");
    const char* begin = pz::_ScriptTable[0].m_szCode;
    const char* end = reinterpret_cast<const char*>(pz::_ScriptTable + pz::_ScriptTableSize);
    EXPECT_TRUE(got >= begin && got < end);
}

// Boundaries of every range of the direction, shaping, CJK, Hangul and mark tests.
struct UnitCase {
    char16_t c;
    bool r2l, complex, cjk, hangul, mark;
};

// Neighbouring rows mostly stand on either side of an edge: U+07FF is still right-to-left, U+0800
// no longer is. Moving a range therefore means changing the rows on both sides of its edge.
TEST(ScriptUnitTests, RangeBoundaries)
{
    const UnitCase cases[] = {
        {0x052F, 0, 0, 0, 0, 0}, {0x0530, 0, 1, 0, 0, 0}, {0x058F, 0, 1, 0, 0, 0}, {0x0590, 1, 1, 0, 0, 0},
        {0x0591, 1, 1, 0, 0, 1}, {0x05BD, 1, 1, 0, 0, 1}, {0x05BE, 1, 1, 0, 0, 0}, {0x05BF, 1, 1, 0, 0, 1},
        {0x05C0, 1, 1, 0, 0, 0}, {0x05C3, 1, 1, 0, 0, 0}, {0x05C7, 1, 1, 0, 0, 1}, {0x0670, 1, 1, 0, 0, 1},
        {0x07B0, 1, 1, 0, 0, 1}, {0x07B1, 1, 1, 0, 0, 0}, {0x07FF, 1, 1, 0, 0, 0}, {0x0800, 0, 0, 0, 0, 0},
        {0x08FF, 0, 0, 0, 0, 0}, {0x0900, 0, 1, 0, 0, 0}, {0x0DFF, 0, 1, 0, 0, 0}, {0x0E31, 0, 1, 0, 0, 1},
        {0x0E32, 0, 1, 0, 0, 0}, {0x0E3A, 0, 1, 0, 0, 1}, {0x0E4E, 0, 1, 0, 0, 1}, {0x0E80, 0, 1, 0, 0, 0},
        {0x109F, 0, 1, 0, 0, 0}, {0x10A0, 0, 0, 0, 0, 0}, {0x177F, 0, 0, 0, 0, 0}, {0x1780, 0, 1, 0, 0, 0},
        {0x18AF, 0, 1, 0, 0, 0}, {0x18B0, 0, 0, 0, 0, 0}, {0x200D, 0, 0, 0, 0, 0}, {0x200E, 0, 1, 0, 0, 0},
        {0x200F, 0, 1, 0, 0, 0}, {0x2010, 0, 0, 0, 0, 0}, {0x2FFF, 0, 0, 0, 0, 0}, {0x3000, 0, 0, 1, 0, 0},
        {0x33FF, 0, 0, 1, 0, 0}, {0x3400, 0, 0, 0, 0, 0}, {0x4DFF, 0, 0, 0, 0, 0}, {0x4E00, 0, 0, 1, 0, 0},
        {0x9FFF, 0, 0, 1, 0, 0}, {0xA000, 0, 0, 0, 0, 0}, {0xABFF, 0, 0, 0, 0, 0}, {0xAC00, 0, 0, 1, 1, 0},
        {0xD7A3, 0, 0, 1, 1, 0}, {0xD7A4, 0, 0, 0, 0, 0}, {0xD800, 0, 1, 0, 0, 0}, {0xD80E, 0, 1, 0, 0, 1},
        {0xDFFF, 0, 1, 0, 0, 0}, {0xE000, 0, 0, 0, 0, 0}, {0xF8FF, 0, 0, 0, 0, 0}, {0xF900, 0, 0, 1, 0, 0},
        {0xFAD9, 0, 0, 1, 0, 0}, {0xFADA, 0, 0, 0, 0, 0}, {0xFB12, 0, 0, 0, 0, 0}, {0xFB13, 0, 1, 0, 0, 0},
        {0xFB1C, 0, 1, 0, 0, 0}, {0xFB1D, 1, 1, 0, 0, 0}, {0xFB1E, 1, 1, 0, 0, 1}, {0xFDFF, 1, 1, 0, 0, 0},
        {0xFE00, 0, 0, 0, 0, 0}, {0xFE6F, 0, 0, 0, 0, 0}, {0xFE70, 1, 1, 0, 0, 0}, {0xFEFF, 1, 1, 0, 0, 0},
        {0xFF00, 0, 0, 0, 0, 0}, {0x0041, 0, 0, 0, 0, 0},
    };
    for (const UnitCase& c : cases) {
        // The leading 'a' sets none of the flags, so the two whole-text functions must look past
        // the first unit to find c.
        const char16_t text[] = {u'a', c.c, 0};
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << unsigned(c.c));
        EXPECT_EQ(pz::iswR2L(c.c), c.r2l);
        EXPECT_EQ(pz::wcs_is_R2L(text), c.r2l);
        EXPECT_EQ(pz::wcs_is_complex_script(text), c.complex);
        EXPECT_EQ(pz::iswCJK(c.c), c.cjk);
        EXPECT_EQ(pz::iswK(c.c), c.hangul);
        EXPECT_EQ(pz::isNonSpacingMark(c.c), c.mark);
    }
}

// The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
// loop would never end.
TEST(ScriptUnitTests, NonSpacingMarksMatchTheirRanges)
{
    // Every unit of the BMP against a plain scan of the table.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        bool inRange = false;
        for (int i = 0; i < pz::_wcNSPMTableSize; ++i)
            inRange = inRange || (c >= pz::_wcNSPMTable[i].m_nFirst && c <= pz::_wcNSPMTable[i].m_nLast);
        // ASSERT stops at the first wrong unit instead of reporting thousands of them.
        ASSERT_EQ(pz::isNonSpacingMark(static_cast<char16_t>(c)), inRange) << std::hex << c;
    }
    // The expectation above is computed from the table itself, so a row lost from it could go
    // unnoticed there. The fixed count catches that.
    EXPECT_EQ(pz::_wcNSPMTableSize, 18);
}

TEST(ScriptUnitTests, EmptyTextsAreNeither)
{
    EXPECT_FALSE(pz::wcs_is_R2L(u""));
    EXPECT_FALSE(pz::wcs_is_complex_script(u""));
}

struct DigitsCase {
    const char* script;
    std::u16string in, out;
};

// The script code must match exactly, in case and in length; otherwise the text stays as it is.
// For "Arab", '1' becomes U+0661 and '2' becomes U+0662 while 'A' is kept. The Thai case shows
// that digits already in another script are left alone.
TEST(ScriptNumbers, ReplacesAsciiDigitsForKnownScriptsOnly)
{
    const DigitsCase cases[] = {
        {"Arab", u"A12", u"A\u0661\u0662"},
        {"arab", u"A12", u"A12"},
        {"Ara", u"A12", u"A12"},
        {"Arabx", u"A12", u"A12"},
        {"Latn", u"A12", u"A12"},
        {"", u"A12", u"A12"},
        {"Bali", u"0789", u"\u1B50\u1B57\u1B58\u1B59"},
        {"Thai", u"x9 \u0661", u"x\u0E59 \u0661"},
    };
    for (const DigitsCase& c : cases) {
        std::u16string text = c.in;
        pz::wcs_applyScriptNumbers(c.script, &text[0]);
        EXPECT_EQ(text, c.out) << c.script;
    }
}

TEST(ScriptNumbers, EveryRowGivesItsTenDigits)
{
    const struct {
        const char* code;
        char16_t zero;
    } rows[] = {
        {"Arab", 0x0660}, {"Deva", 0x0966}, {"Beng", 0x09E6}, {"Guru", 0x0A66}, {"Gujr", 0x0AE6}, {"Orya", 0x0B66},
        {"Taml", 0x0BE6}, {"Telu", 0x0C66}, {"Knda", 0x0CE6}, {"Mlym", 0x0D66}, {"Sinh", 0x0DE6}, {"Thai", 0x0E50},
        {"Laoo", 0x0ED0}, {"Tibt", 0x0F20}, {"Mymr", 0x1040}, {"Khmr", 0x17E0}, {"Bali", 0x1B50},
    };
    // Ties the list above to the table: a script added there fails here until its zero is listed
    // too.
    EXPECT_EQ(pz::_NNTableSize, 17);
    for (const auto& r : rows) {
        // Declared inside the loop because the call overwrites the ASCII digits, and the next
        // script needs them again.
        char16_t text[] = u"0123456789";
        pz::wcs_applyScriptNumbers(r.code, text);
        for (int d = 0; d < 10; ++d)
            EXPECT_EQ(text[d], static_cast<char16_t>(r.zero + d)) << r.code << d;
    }
}

struct MarkerCase {
    std::u16string in, out;
    bool marked;
};

// The marker counts only as the first unit. It is removed together with the last unit of the text,
// so marker + "abcx" becomes "abc", and a marker alone or with one unit after it becomes empty.
TEST(ScriptMarker, StripsMarkerAndTrailer)
{
    const MarkerCase cases[] = {
        {u"\u0007abcx", u"abc", true}, {u"\u0007ab", u"a", true}, {u"\u0007a", u"", true},
        {u"\u0007", u"", true},        {u"abc", u"abc", false},   {u"", u"", false},
        {u"a\u0007b", u"a\u0007b", false},
    };
    for (const MarkerCase& c : cases) {
        for (auto strip : {pz::wcs_setraw_csstring, pz::wcs_setprocessed_csstring}) {
            // Holds the text, its terminator and then "guard". Reading through c_str() ends at the
            // first zero, so the functions see only the text while the guard stays checkable
            // behind it.
            std::u16string buf = c.in + u'\0' + u"guard";
            EXPECT_EQ(pz::wcs_has_csstring(buf.c_str()), c.marked);
            strip(&buf[0]);
            EXPECT_EQ(std::u16string(buf.c_str()), c.out);
            EXPECT_EQ(buf.substr(c.in.size() + 1), u"guard"); // nothing written past the terminator
        }
    }
    EXPECT_FALSE(pz::wcs_has_csstring(nullptr));
}

class ScriptNullText : public qortest::PlatformTest {};

TEST_F(ScriptNullText, AssertsAndReturnsNeutral)
{
    // Has to exist before the calls whose assertions are counted. Three functions log the failed
    // condition and still return; the two calls after the count only have to cope with null, and
    // whether they log is not checked.
    qortest::ScopedCaptureLog log;
    EXPECT_STREQ(pz::wcs_guessScript(nullptr), "Zyyy");
    EXPECT_FALSE(pz::wcs_is_complex_script(nullptr));
    pz::wcs_applyScriptNumbers("Arab", nullptr);
    EXPECT_EQ(log.Matching("pwszString != nullptr").size(), 3u);
    EXPECT_FALSE(pz::wcs_is_R2L(nullptr));
    pz::wcs_setraw_csstring(nullptr);
}

} // namespace

} // namespace Script_test
} // namespace

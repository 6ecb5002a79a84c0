/*
 * Checks the pz string functions for copying, searching, tokenising, comparing, folding, collating
 * and converting decimals, mostly on char16_t text. Writes are checked with buffers prefilled with
 * '#', reads with texts placed directly before an unreadable page. The comparison families share
 * parameterised tests, where adding a case means adding a row. Number conversion is measured
 * against hand-written values, against printf in the C locale, and under a locale with a decimal
 * comma that one fixture compiles for itself. That fixture changes the process locale and has to
 * put "C" back, because other tests here count on it.
 */
#include <Platform/Strings/StrOps.h>
#include "support/PlatformFixture.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <algorithm>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace StrOps_test {

namespace {

using U16 = std::u16string;

// ---------------------------------------------------------------------------------------------
// Copying: the units beyond what a function may write stay as they were.

TEST(WideCopy, NcpyStopsAtTheBoundOrAfterOneTerminator)
{
    char16_t dst[6];
    std::fill(dst, dst + 6, u'#');
    // Two units fill the bound, so no terminator is written and the caller has to add one.
    EXPECT_EQ(pz::wcsncpy(dst, u"abc", 2), dst);
    EXPECT_EQ(U16(dst, 6), U16(u"ab####"));

    std::fill(dst, dst + 6, u'#');
    // Unlike the C library's function, the rest of the bound is not padded with zeros: of five
    // allowed units only 'a' and one terminator are written.
    pz::wcsncpy(dst, u"a", 5);
    EXPECT_EQ(U16(dst, 6), (U16{u'a', 0, u'#', u'#', u'#', u'#'}));

    std::fill(dst, dst + 6, u'#');
    pz::wcsncpy(dst, u"abc", 0);
    EXPECT_EQ(U16(dst, 6), U16(u"######"));
}

TEST(WideCopy, CpyAndCatWriteTheTerminator)
{
    char16_t dst[8];
    std::fill(dst, dst + 8, u'#');
    EXPECT_EQ(pz::wcscpy(dst, u"ab"), dst);
    // Relies on the terminator that wcscpy has just written to find where to append.
    EXPECT_EQ(pz::wcscat(dst, u"cd"), dst);
    EXPECT_EQ(U16(dst, 6), (U16{u'a', u'b', u'c', u'd', 0, u'#'}));
    EXPECT_EQ(pz::wcslen(dst), 4u);
    EXPECT_EQ(pz::wcslen(u""), 0u);
}

class WideDup : public qortest::PlatformTest {};

TEST_F(WideDup, CopiesWithTerminatorOrAnswersNull)
{
    char16_t* copy = pz::_cwcsdup(u"S\u00E3o");
    ASSERT_NE(copy, nullptr);
    // Four units are compared, so the terminator of the copy is checked too.
    EXPECT_EQ(U16(copy, 4), (U16{u'S', u'\u00E3', u'o', 0}));
    pz::HeapFree(copy);

    // Created only after the first copy has succeeded, since it stays in force until the end of
    // the test. A failed allocation must come back as null.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_EQ(pz::_cwcsdup(u"abc"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Searching.

TEST(WideSearch, FindsAsTheCLibraryDoes)
{
    const char16_t* s = u"abcabc";
    EXPECT_EQ(pz::wcschr(s, u'b'), s + 1);
    EXPECT_EQ(pz::wcsrchr(s, u'b'), s + 4);
    // The terminator counts as part of the text, so a search for 0 finds it at index 6 from either
    // direction.
    EXPECT_EQ(pz::wcschr(s, 0), s + 6);
    EXPECT_EQ(pz::wcsrchr(s, 0), s + 6);
    EXPECT_EQ(pz::wcschr(s, u'x'), nullptr);
    EXPECT_EQ(pz::wcsrchr(s, u'x'), nullptr);
    // Units above 0x7FFF must not be taken as negative.
    const char16_t* high = u"a\uFFFFb";
    EXPECT_EQ(pz::wcschr(high, u'\uFFFF'), high + 1);
    // On a miss wcschrnul answers the terminator where wcschr answers null, so its result can be
    // dereferenced without a check.
    EXPECT_EQ(pz::wcschrnul(s, u'c'), s + 2);
    EXPECT_EQ(pz::wcschrnul(s, u'x'), s + 6);
    EXPECT_EQ(pz::wcschrnul(s, 0), s + 6);
    EXPECT_EQ(pz::wcschrnul(high, u'\uFFFF'), high + 1);

    // The set is unordered: 'c' is found at index 2 although 'x' stands first in the set.
    EXPECT_EQ(pz::wcspbrk(s, u"xc"), s + 2);
    EXPECT_EQ(pz::wcspbrk(s, u"xy"), nullptr);
    EXPECT_EQ(pz::wcspbrk(s, u""), nullptr);
}

TEST(WideSearch, SubstringEdgeCases)
{
    const char16_t* s = u"abab";
    EXPECT_EQ(pz::wcsstr(s, u"ba"), s + 1);
    EXPECT_EQ(pz::wcsstr(s, u"abab"), s);
    EXPECT_EQ(pz::wcsstr(s, u"abx"), nullptr);
    EXPECT_EQ(pz::wcsstr(s, u"ababa"), nullptr);
    const char16_t* aab = u"aab";
    // The first try matches 'a' at index 0 and fails at index 1. The search must resume at index
    // 1, not behind the units already matched, or it would miss the result.
    EXPECT_EQ(pz::wcsstr(aab, u"ab"), aab + 1);
    const char16_t* ab = u"ab";
    EXPECT_EQ(pz::wcsstr(ab, u""), ab);
    // An empty needle is found at the start of a text that has units, but not in an empty text.
    // The C library would return the text here as well.
    EXPECT_EQ(pz::wcsstr(u"", u""), nullptr);
    EXPECT_EQ(pz::wcsstr(u"", u"a"), nullptr);
}

// Texts whose terminator is the last unit before an unreadable page, so a scan that reads a
// block past its terminator across the page end faults. Their lengths step through every
// alignment of the start and of the end.
class WideAtPageEnd : public ::testing::Test {
protected:
    // Each region is two pages, of which the second is made unreadable. A region pointer is stored
    // only after its mapping has succeeded, so TearDown can tell by null which ones to release.
    void SetUp() override
    {
        m_Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        for (char*& region : m_Regions) {
            void* p = mmap(nullptr, 2 * m_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(p, MAP_FAILED);
            region = static_cast<char*>(p);
            ASSERT_EQ(mprotect(region + m_Page, m_Page, PROT_NONE), 0);
        }
    }
    void TearDown() override
    {
        for (char* region : m_Regions)
            if (region)
                munmap(region, 2 * m_Page);
    }
    // text and its terminator, followed by spare readable units, at the end of region's page.
    const char16_t* Place(int region, const U16& text, size_t spare = 0)
    {
        // With three units and no spare, the text starts four units before the page end and its
        // terminator is the very last unit. The result is valid only until the next call for the
        // same region, which writes over the same place.
        char16_t* end = reinterpret_cast<char16_t*>(m_Regions[region] + m_Page);
        char16_t* at = end - spare - text.size() - 1;
        std::copy(text.begin(), text.end(), at);
        at[text.size()] = 0;
        // Non-zero filler, so that it cannot pass for a second terminator.
        std::fill(at + text.size() + 1, end, u'x');
        return at;
    }

    size_t m_Page = 0;
    // Two regions let both operands of a comparison lie at a page end at once.
    char* m_Regions[2] = {nullptr, nullptr};
};

TEST_F(WideAtPageEnd, LengthsAndSearchesStopAtTheTerminator)
{
    // The end stays fixed, so each further unit moves the start back by two bytes.
    for (size_t len = 0; len <= 80; ++len) {
        SCOPED_TRACE(len);
        // 'y' only as the last unit; U+FFFF units show that high units stay unsigned.
        U16 text(len, u'x');
        // Sets indices 3, 10, 17 and so on. The 'y' is written afterwards and may replace one of
        // them, as at length 4.
        for (size_t i = 3; i < len; i += 7)
            text[i] = u'\uFFFF';
        if (len)
            text[len - 1] = u'y';
        const char16_t* p = Place(0, text);
        EXPECT_EQ(pz::wcslen(p), len);
        EXPECT_EQ(pz::wcschr(p, 0), p + len);
        EXPECT_EQ(pz::wcschr(p, u'y'), len ? p + len - 1 : nullptr);
        EXPECT_EQ(pz::wcschr(p, u'z'), nullptr);
        EXPECT_EQ(pz::wcschrnul(p, u'y'), len ? p + len - 1 : p);
        EXPECT_EQ(pz::wcschrnul(p, u'z'), p + len);
        // The unit before 'y' may be U+FFFF, and then "xy" does not occur. At length 4 the match
        // is at p + 2; at length 5 index 3 holds U+FFFF and the answer is null.
        EXPECT_EQ(pz::wcsstr(p, u"xy"), len >= 2 && text[len - 2] == u'x' ? p + len - 2 : nullptr);
        EXPECT_EQ(pz::wcsstr(p, u"yz"), nullptr);
        // Begins to match on many runs of 'x', also close to the terminator, where a careless look
        // ahead would enter the unreadable page.
        EXPECT_EQ(pz::wcsstr(p, u"xxxz"), nullptr);
        // At length 4 index 3 holds 'y', so the first U+FFFF that survives there needs five units.
        if (len > 4) {
            EXPECT_EQ(pz::wcschr(p + 1, u'\uFFFF'), p + 3);
        }
    }
}

// The first text keeps its terminator on the last readable unit while the second is shifted by 0
// to 8 units, or 0 to 16 bytes. This covers differing alignments of the two sides.
TEST_F(WideAtPageEnd, ComparesUpToTheFirstDifferenceOrTheEnd)
{
    for (size_t len = 1; len <= 48; ++len)
        for (size_t spare = 0; spare < 9; ++spare) {
            SCOPED_TRACE(testing::Message() << len << " units, " << spare << " spare");
            U16 text(len, u'k');
            // Stays valid for the whole round because the later placements go to region 1 only.
            const char16_t* a = Place(0, text);
            EXPECT_EQ(pz::wcscmp(a, Place(1, text, spare)), 0);
            // The last unit differs; U+FFFF orders after 'k'.
            U16 high = text;
            high[len - 1] = u'\uFFFF';
            // Overwrites the equal text in region 1, and is itself overwritten when the shorter
            // text is placed, so it must not be used after that.
            const char16_t* b = Place(1, high, spare);
            EXPECT_EQ(pz::wcscmp(a, b), -1);
            EXPECT_EQ(pz::wcscmp(b, a), 1);
            // A proper prefix orders first, whichever side it is on.
            const char16_t* shorter = Place(1, text.substr(0, len - 1), spare);
            // At length 1 the shorter text is empty, which covers the comparison with an empty
            // operand.
            EXPECT_EQ(pz::wcscmp(a, shorter), 1);
            EXPECT_EQ(pz::wcscmp(shorter, a), -1);
        }
}

// ---------------------------------------------------------------------------------------------
// Tokenising.

TEST(WideTokens, SplitsOnRunsOfDelimitersAndEditsInPlace)
{
    // The first call skips indices 0 and 1, returns "ab" and writes a zero over the ';' at index
    // 4, leaving save at 5. The second returns "c", and the third finds only a delimiter and stops
    // at the terminator, index 8. The text must therefore be a writable array.
    char16_t text[] = u",,ab;c,,";
    char16_t* save = nullptr;
    char16_t* t = pz::wcstokx(text, u",;", &save);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(U16(t), U16(u"ab"));
    EXPECT_EQ(save, text + 5);
    EXPECT_EQ(text[4], 0);
    t = pz::wcstokx(nullptr, u",;", &save);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(U16(t), U16(u"c"));
    EXPECT_EQ(pz::wcstokx(nullptr, u",;", &save), nullptr);
    EXPECT_EQ(save, text + 8);
    EXPECT_EQ(*save, 0);
    // Once at the end it stays there.
    EXPECT_EQ(pz::wcstokx(nullptr, u",;", &save), nullptr);
    EXPECT_EQ(save, text + 8);
}

TEST(WideTokens, LastTokenEndsAtTheTerminatorAndEmptySetTakesAll)
{
    char16_t text[] = u"a b";
    char16_t* save = nullptr;
    EXPECT_EQ(pz::wcstokx(text, u" ", &save), text);
    EXPECT_EQ(U16(pz::wcstokx(nullptr, u" ", &save)), U16(u"b"));
    // No delimiter follows "b", so save rests on the terminator and not one unit behind it, where
    // the next call would read past the array.
    EXPECT_EQ(save, text + 3);

    // With no delimiters nothing can end the token before the terminator.
    char16_t whole[] = u"a b";
    EXPECT_EQ(U16(pz::wcstokx(whole, u"", &save)), U16(u"a b"));
    EXPECT_EQ(save, whole + 3);
}

// ---------------------------------------------------------------------------------------------
// Comparison families, wide: one table, one row per case. Results are exactly -1, 0 or 1.

typedef int (*WideCmp)(const char16_t*, const char16_t*);
typedef int (*WideNCmp)(const char16_t*, const char16_t*, unsigned long);

// One comparison with its exact result. The name becomes part of the test name, so it must be
// unique within its group and made of letters, digits or underscores.
struct WideCase {
    const char* name;
    WideCmp cmp;
    const char16_t* a;
    const char16_t* b;
    int expected;
};

class WideCompare : public ::testing::TestWithParam<WideCase> {};

// Runs every row in both directions, so a pair needs to be listed once only and 0 must hold both
// ways.
TEST_P(WideCompare, AnswersMinusOneZeroOrOne)
{
    const WideCase& c = GetParam();
    EXPECT_EQ(c.cmp(c.a, c.b), c.expected);
    EXPECT_EQ(c.cmp(c.b, c.a), -c.expected) << "antisymmetry";
}

// Plain comparison by unsigned unit value without folding: 'A' (0x41) orders before 'a' (0x61),
// and a proper prefix before the longer text.
INSTANTIATE_TEST_SUITE_P(
    Exact, WideCompare,
    ::testing::Values(WideCase{"equal", pz::wcscmp, u"abc", u"abc", 0},
                      WideCase{"less", pz::wcscmp, u"a", u"z", -1},
                      WideCase{"prefix", pz::wcscmp, u"ab", u"abc", -1},
                      WideCase{"empty", pz::wcscmp, u"", u"a", -1},
                      // Unsigned units: U+FF01 orders after 'a', not before.
                      WideCase{"unsigned", pz::wcscmp, u"\uFF01", u"a", 1},
                      WideCase{"case", pz::wcscmp, u"A", u"a", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sides are folded unit by unit before they are compared. One unit stays one unit, so U+00DF
// equals a single 's' and the peer is written "strase". Punctuation compares equal to a blank but
// still counts: "a" orders before "a,", and "ab" after "a b", because 'b' is greater than the
// blank.
INSTANTIATE_TEST_SUITE_P(
    Simple, WideCompare,
    ::testing::Values(WideCase{"umlaut", pz::wcscmp_simple, u"M\u00FCller", u"muller", 0},
                      WideCase{"sharpS", pz::wcscmp_simple, u"Stra\u00DFe", u"strase", 0},
                      WideCase{"hyphen", pz::wcscmp_simple, u"S\u00E3o-Paulo", u"sao paulo", 0},
                      WideCase{"arabicDigit", pz::wcscmp_simple, u"\u0663", u"3", 0},
                      WideCase{"devanagariDigits", pz::wcscmp_simple, u"\u0967\u0968", u"12", 0},
                      WideCase{"punctuation", pz::wcscmp_simple, u"a,b", u"a b", 0},
                      WideCase{"acute", pz::wcscmp_simple, u"\u00C9", u"e", 0},
                      WideCase{"greek", pz::wcscmp_simple, u"Αθήνα", u"αθηνα", 0},
                      WideCase{"cyrillic", pz::wcscmp_simple, u"Ёлка", u"елка", 0},
                      WideCase{"vietnamese", pz::wcscmp_simple, u"\u1EA0\u1EBF", u"ae", 0},
                      // Spaces are compared, not skipped; no digraph contraction.
                      WideCase{"spacesCount", pz::wcscmp_simple, u"ab", u"a b", 1},
                      WideCase{"shorterFirst", pz::wcscmp_simple, u"a", u"a,", -1},
                      // Past 0x1FFF nothing folds.
                      WideCase{"beyondTable", pz::wcscmp_simple, u"\uFF21", u"a", 1},
                      WideCase{"differ", pz::wcscmp_simple, u"\u00C4b", u"ac", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain nocase form folds letter case only, so ',' (0x2C) still orders after the blank (0x20).
// Its "less" row would give 1 without folding, as 'a' is greater than 'A'. The nocase_simple form
// folds accents and punctuation as well.
INSTANTIATE_TEST_SUITE_P(
    NocaseAscii, WideCompare,
    ::testing::Values(WideCase{"ascii", pz::wcscmp_nocase, u"HeLLo", u"hello", 0},
                      WideCase{"less", pz::wcscmp_nocase, u"abc", u"ABD", -1},
                      WideCase{"noFolding", pz::wcscmp_nocase, u"a,b", u"a b", 1},
                      WideCase{"nocaseSimpleUmlaut", pz::wcscmp_nocase_simple, u"\u00C4", u"a", 0},
                      WideCase{"nocaseSimplePunct", pz::wcscmp_nocase_simple, u"S\u00C3O-paulo", u"sao paulo", 0},
                      WideCase{"nocaseSimpleBeyond", pz::wcscmp_nocase_simple, u"X\uFF21", u"x\uFF21", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Like the unbounded row, plus n, the largest number of units to compare. It has no name, so the
// framework numbers these cases.
struct WideBoundedCase {
    WideNCmp cmp;
    const char16_t* a;
    const char16_t* b;
    unsigned long n;
    int expected;
};

class WideBoundedCompare : public ::testing::TestWithParam<WideBoundedCase> {};

TEST_P(WideBoundedCompare, ComparesAtMostN)
{
    const WideBoundedCase& c = GetParam();
    EXPECT_EQ(c.cmp(c.a, c.b, c.n), c.expected);
}

// Several rows come in pairs around the first difference: "abc" and "abd" are equal for n = 2 and
// differ for n = 3. A bound of 0 makes any two texts equal, and a bound of 100 on "ab" still ends
// at the terminator.
INSTANTIATE_TEST_SUITE_P(
    AllFamilies, WideBoundedCompare,
    ::testing::Values(WideBoundedCase{pz::wcsncmp, u"abc", u"abd", 2, 0},
                      WideBoundedCase{pz::wcsncmp, u"abc", u"abd", 3, -1},
                      WideBoundedCase{pz::wcsncmp, u"ab", u"abc", 3, -1},
                      WideBoundedCase{pz::wcsncmp, u"a", u"b", 0, 0},
                      WideBoundedCase{pz::wcsncmp, u"ab", u"ab", 100, 0},
                      WideBoundedCase{pz::wcsncmp_nocase, u"ABx", u"aby", 2, 0},
                      WideBoundedCase{pz::wcsncmp_nocase, u"ABx", u"aby", 3, -1},
                      WideBoundedCase{pz::wcsncmp_simple, u"\u00C9tat", u"etre", 2, 0},
                      WideBoundedCase{pz::wcsncmp_simple, u"\u00C9tat", u"etre", 3, -1},
                      WideBoundedCase{pz::wcsncmp_simple, u"a", u"a,", 2, -1},
                      WideBoundedCase{pz::wcsncmp_nocase_simple, u"\u00C4Bc", u"abd", 2, 0},
                      WideBoundedCase{pz::wcsncmp_nocase_simple, u"\u00C4Bc", u"abd", 0, 0}));

// ---------------------------------------------------------------------------------------------
// Comparison families, narrow.

typedef int (*NarrowCmp)(const char*, const char*);

struct NarrowCase {
    const char* name;
    NarrowCmp cmp;
    const char* a;
    const char* b;
    int expected;
};

class NarrowCompare : public ::testing::TestWithParam<NarrowCase> {};

// Same scheme as the wide test, with the result cut to -1, 0 or 1: the distance of 25 between 'a'
// and 'z' must still come out as -1.
TEST_P(NarrowCompare, AnswersMinusOneZeroOrOne)
{
    const NarrowCase& c = GetParam();
    EXPECT_EQ(c.cmp(c.a, c.b), c.expected);
    EXPECT_EQ(c.cmp(c.b, c.a), -c.expected) << "antisymmetry";
}

// The nocase form sees 0xC4 as -60, below 0xE4 (-28) and below 'a' (97), while the simple form
// folds through unsigned values. The literal after \xDF is split because a hex escape takes every
// hex digit that follows, and the 'e' would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Families, NarrowCompare,
    ::testing::Values(NarrowCase{"nocaseLess", pz::strcmp_nocase, "abc", "ABD", -1},
                      NarrowCase{"nocaseEqual", pz::strcmp_nocase, "Hello", "hELLO", 0},
                      NarrowCase{"nocaseDistance", pz::strcmp_nocase, "a", "z", -1},
                      // Bytes are signed and not folded above ASCII under the C locale.
                      NarrowCase{"nocaseHighBytes", pz::strcmp_nocase, "\xC4", "\xE4", -1},
                      NarrowCase{"nocaseHighBelowAscii", pz::strcmp_nocase, "\xC4", "a", -1},
                      NarrowCase{"simpleLatin1", pz::strcmp_simple, "M\xFCller", "muller", 0},
                      NarrowCase{"simpleSharpS", pz::strcmp_simple, "Stra\xDF" "e", "STRASE", 0},
                      NarrowCase{"simpleShorterFirst", pz::strcmp_simple, "a,", "a", 1},
                      NarrowCase{"simplePunct", pz::strcmp_simple, "a-b", "a b", 0},
                      // Unsigned here: 0xE9 folds to 'e' and so orders after 'd'.
                      NarrowCase{"simpleUnsigned", pz::strcmp_simple, "\xE9", "d", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The third letters agree after folding, so n = 3 gives 0 and only n = 4 reaches 'x' against 'y'.
// In the last line the bound exceeds both texts and the shorter one still orders first.
TEST(NarrowCompare, BoundedFormsStopAtN)
{
    EXPECT_EQ(pz::strncmp_nocase("ABCx", "abcy", 3), 0);
    EXPECT_EQ(pz::strncmp_nocase("ABCx", "abcy", 4), -1);
    EXPECT_EQ(pz::strncmp_nocase("a", "b", 0), 0);
    EXPECT_EQ(pz::strncmp_simple("\xC9x", "ey", 1), 0);
    EXPECT_EQ(pz::strncmp_simple("\xC9x", "ey", 2), -1);
    EXPECT_EQ(pz::strncmp_simple("a", "a,", 5), -1);
}

// ---------------------------------------------------------------------------------------------
// Single characters.

TEST(SingleCharacters, NormalizeKeepsDroppedAndOutOfTableUnits)
{
    // Differs from the folding comparisons for units such as ',' and U+0301, which come back
    // unchanged and not as a blank or nothing. Units beyond the folding range, such as U+3042 and
    // U+FFFF, are returned as they are too.
    struct {
        char16_t in, out;
    } cases[] = {{u',', u','}, {u'\u00C9', u'e'}, {u'\u3042', u'\u3042'}, {u'A', u'a'}, {u'\u0663', u'3'},
                 {u'\u0301', u'\u0301'}, {u'z', u'z'}, {0, 0}, {u'\uFFFF', u'\uFFFF'}};
    for (const auto& c : cases)
        EXPECT_EQ(pz::normalize(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
    // The expected value equals the low byte of U+0141; it is not the code of the letter 'L'.
    EXPECT_EQ(pz::UnicodeToByte(u'\u0141'), 0x41);
}

// ---------------------------------------------------------------------------------------------
// Collation.

class WideCollate : public qortest::PlatformTest {};

TEST_F(WideCollate, OrdersUnderTheCurrentLocale)
{
    EXPECT_EQ(pz::wcscoll(u"abc", u"abd"), -1);
    EXPECT_EQ(pz::wcscoll(u"abd", u"abc"), 1);
    EXPECT_EQ(pz::wcscoll(u"abc", u"abc"), 0);
    EXPECT_EQ(pz::wcscoll(u"", u"a"), -1);
}

TEST_F(WideCollate, LongTextsGrowTheBufferOrTakeTheHeapAndMinusOneWithoutMemory)
{
    // Beyond the working buffer's start-up size, so that it has to grow.
    U16 a(300000, u'x');
    // The two long texts differ in their last unit only, so a conversion that cut them short would
    // call them equal.
    U16 b = a;
    b.back() = u'y';
    EXPECT_EQ(pz::wcscoll(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(pz::wcscoll(b.c_str(), a.c_str()), 1);
    EXPECT_EQ(pz::wcscoll(a.c_str(), a.c_str()), 0);
    // The short text takes a half, so the long one no longer fits and comes from the heap.
    EXPECT_EQ(pz::wcscoll(u"y", a.c_str()), 1);
    // The order comes from the first unit, 'x' before 'y', and not from the lengths.
    EXPECT_EQ(pz::wcscoll(a.c_str(), u"y"), -1);

    // Both arguments are the same text, so 0 would be the normal answer. The expected -1 therefore
    // means that memory ran out, and a caller cannot tell it from "less".
    U16 c(600000, u'x');
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_EQ(pz::wcscoll(c.c_str(), c.c_str()), -1);
}

// ---------------------------------------------------------------------------------------------
// Decimal parsing and formatting.

struct AtoFCase {
    const char* text;
    double value;
};

class DecimalParse : public ::testing::TestWithParam<AtoFCase> {};

// Parses the longest number at the start of the text and ignores what follows, so "1.5x" gives
// 1.5. A text without digits, such as "." or "", gives 0.
TEST_P(DecimalParse, ReadsThePointWhateverTheLocale)
{
    // A writable copy, compared afterwards: the parser must never write into its argument.
    std::string text(GetParam().text);
    const std::string before = text;
    EXPECT_DOUBLE_EQ(pz::AtoF(text.c_str()), GetParam().value) << GetParam().text;
    EXPECT_EQ(text, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalParse,
    ::testing::Values(AtoFCase{"12.5", 12.5}, AtoFCase{"-0.25", -0.25}, AtoFCase{"1.5E+3", 1500},
                      AtoFCase{"2.5e-2", 0.025}, AtoFCase{".", 0}, AtoFCase{"7", 7}, AtoFCase{"", 0},
                      AtoFCase{"-12.75", -12.75}, AtoFCase{"0.1", 0.1},
                      AtoFCase{"3.14159265358979", 3.14159265358979},
                      AtoFCase{"1e5", 100000}, AtoFCase{".5", 0.5}, AtoFCase{"5.", 5},
                      // The number a text starts with, wherever the point and the exponent stand.
                      AtoFCase{"1.5e3", 1500}, AtoFCase{"1.5x", 1.5}, AtoFCase{" -1.5", -1.5},
                      AtoFCase{"12.5xyz", 12.5}, AtoFCase{"12.5e1", 125}));

TEST(DecimalParse, NullYieldsZeroAndReadOnlyTextIsNotWritten)
{
    // Null is accepted and counts as zero.
    EXPECT_EQ(pz::AtoF(nullptr), 0.0);
    // String literals live in read-only pages: a write would fault here.
    static const char kLiteral[] = "123.456E+2";
    EXPECT_DOUBLE_EQ(pz::AtoF(kLiteral), 12345.6);
    EXPECT_DOUBLE_EQ(pz::AtoF("1.25.5"), 1.25); // the number the text starts with
}

TEST(DecimalParse, LongIntegerPartsAreNotCut)
{
    // The digits that matter stand behind 200 zeros, so a parser that copied only a limited part
    // of the text would lose the 42.5.
    std::string text(200, '0');
    text += "42.5";
    EXPECT_DOUBLE_EQ(pz::AtoF(text.c_str()), 42.5);
    // A long run of points holds no digit and must end in zero.
    EXPECT_DOUBLE_EQ(pz::AtoF(std::string(20000, '.').c_str()), 0.0);
}

TEST(DecimalFormat, SixDecimalsWithAPoint)
{
    char dst[400];
    struct {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.500000"}, {-0.25, "-0.250000"}, {0, "0.000000"}, {123456.0000004, "123456.000000"}};
    for (const auto& c : cases) {
        // Leaves no terminator in the buffer, so the comparison below succeeds only if FtoA writes
        // its own.
        std::memset(dst, '#', sizeof dst);
        EXPECT_EQ(pz::FtoA(c.value, dst), dst);
        EXPECT_STREQ(dst, c.text);
    }
    // The longest result: a sign, 309 integer digits, the point and 6 decimals make 317
    // characters, and the terminator brings it to 318 bytes.
    EXPECT_EQ(std::strlen(pz::FtoA(-1.7976931348623157e308, dst)), 317u);
    // The largest magnitudes and the non-finite values stay within the documented 318 bytes.
    std::unique_ptr<char[]> exact(new char[318]);
    EXPECT_EQ(std::strlen(pz::FtoA(-1.7976931348623157e308, exact.get())), 317u);
    // One less than above, as there is no sign.
    EXPECT_EQ(std::strlen(pz::FtoA(1e308, exact.get())), 316u);
    EXPECT_STREQ(pz::FtoA(HUGE_VAL, exact.get()), "inf");
    EXPECT_STREQ(pz::FtoA(-HUGE_VAL, exact.get()), "-inf");
    EXPECT_STREQ(pz::FtoA(std::nan(""), exact.get()), "nan");
}

// The C library's "%f" in the C locale is the reference: random magnitudes, and the exact ties
// k / 128 (seven decimals ending in 5), where only the rounding rule decides the sixth.
TEST(DecimalFormat, MatchesPrintfInTheCLocale)
{
    // A fixed seed gives the same values on every run, so a mismatch can be reproduced.
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 40);
    std::vector<double> values;
    // An odd k gives a tie: 1 / 128 is 0.0078125, exactly halfway between 0.007812 and 0.007813.
    // Dividing by a power of two is exact in binary, so no rounding error hides the tie.
    for (int k = -1000; k <= 1000; ++k)
        values.push_back(k / 128.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(mantissa(gen), exponent(gen)));
    // Adds the edges: negative zero, values around half of the last decimal, the largest finite
    // double and the smallest positive one.
    values.insert(values.end(), {-0.0, 5e-7, 4.9999999e-7, 1e22, 1.7976931348623157e308, 4.9406564584124654e-324});
    char ours[400], peer[400];
    int mismatches = 0;
    for (double v : values) {
        std::snprintf(peer, sizeof peer, "%f", v);
        // The count rises only for differing texts, and just the first five are printed in full,
        // so that a broken formatter does not flood the log.
        if (std::strcmp(pz::FtoA(v, ours), peer) != 0 && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << v << ": " << ours << " against " << peer;
    }
    EXPECT_EQ(mismatches, 0);
}

// A process locale with a decimal comma, compiled into a temporary folder: the C library's own
// conversions then read and write ',' while AtoF and FtoA keep '.'.
class CommaLocale : public ::testing::Test {
protected:
    // Runs once for the suite. Each early return leaves s_bReady false, and the tests are then
    // skipped instead of failing on a system without the needed tools.
    static void SetUpTestSuite()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/qor_locale_XXXXXX";
        if (!mkdtemp(dir))
            return;
        // Stored before the compilation, so the folder is removed at the end even when localedef
        // fails.
        s_Dir = dir;
        const std::string cmd = "localedef -c -i de_DE -f UTF-8 " + s_Dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        const int rc = std::system(cmd.c_str());
        // Exit status 1 is accepted because localedef uses it when it has issued warnings but
        // still written the locale. Higher values include 127, the shell's answer when the command
        // does not exist.
        if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) > 1)
            return;
        // Must precede setlocale, which looks in this folder for the compiled locale.
        setenv("LOCPATH", s_Dir.c_str(), 1);
        // Only a trial. The next line returns to "C", so the comma is active just while a test of
        // this fixture runs.
        s_bReady = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        std::setlocale(LC_ALL, "C");
    }
    static void TearDownTestSuite()
    {
        unsetenv("LOCPATH");
        // The name is empty if no folder was created, and then there is nothing to remove.
        if (!s_Dir.empty())
            std::system(("rm -rf " + s_Dir).c_str());
    }
    void SetUp() override
    {
        if (!s_bReady)
            GTEST_SKIP() << "no decimal-comma locale could be compiled";
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        // Confirms that the comma is really in force; otherwise the tests would pass without
        // showing anything.
        ASSERT_EQ(std::strcmp(std::localeconv()->decimal_point, ","), 0);
    }
    // Also runs after a failed or skipped test, so the comma does not leak into tests that use
    // printf as their reference.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // Static, as the folder and the flag are set once and shared by the tests of the suite.
    static std::string s_Dir;
    static bool s_bReady;
};
std::string CommaLocale::s_Dir;
bool CommaLocale::s_bReady = false;

// Conversions that followed the locale would print "1,500000" and stop reading "12.5" at the
// point, giving 12.
TEST_F(CommaLocale, ConversionsKeepThePoint)
{
    char dst[64];
    EXPECT_STREQ(pz::FtoA(1.5, dst), "1.500000");
    EXPECT_STREQ(pz::FtoA(-1234.125, dst), "-1234.125000");
    EXPECT_DOUBLE_EQ(pz::AtoF("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(pz::AtoF("-0.25"), -0.25);
    EXPECT_DOUBLE_EQ(pz::AtoF("1.5E+3"), 1500);
}

} // namespace

} // namespace StrOps_test
} // namespace

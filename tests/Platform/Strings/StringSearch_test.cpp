/*
 * Runs the searching, comparing, case changing, classifying and number parsing members of the
 * narrow and wide strings against expected values. Tables hold narrow literals that are widened
 * for the second family, so both must agree on one expected result. The remaining tests cover what
 * a table cannot show: appended results, assertion messages, changes made in place, and parsing
 * from constant storage.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/String.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace StringSearch_test {

namespace {

using namespace pz;

class StringSearch : public qortest::PlatformTest {};

// One search to run. For FindBackward pos is the highest start index considered; for the other
// operations it is the lowest, even when the last match is wanted. In "abca", ReverseFind of 'a'
// from 1 gives 3, while FindBackward from 2 gives 0.
struct FindCase {
    const char* text;
    const char* what;
    int op; // 0 Find, 1 ReverseFind, 2 FindBackward, 3 FindNoCase, 4 ReverseFindNoCase
    // Chooses the single character overload, which is given the first character of what.
    bool single;
    uint32 pos;
    int32 expect;
};

// Takes the base class so that the same rows can run on both the growing string and the fixed
// capacity text.
int32 RunA(const StringABase& s, const FindCase& c)
{
    char ch = c.what[0];
    switch (c.op) {
    case 0: return c.single ? s.Find(ch, c.pos) : s.Find(c.what, c.pos);
    case 1: return c.single ? s.ReverseFind(ch, c.pos) : s.ReverseFind(c.what, c.pos);
    case 2: return c.single ? s.FindBackward(ch, c.pos) : s.FindBackward(c.what, c.pos);
    case 3: return c.single ? s.FindNoCase(ch, c.pos) : s.FindNoCase(c.what, c.pos);
    default: return c.single ? s.ReverseFindNoCase(ch, c.pos) : s.ReverseFindNoCase(c.what, c.pos);
    }
}

int32 RunW(const StringWBase& s, const FindCase& c)
{
    // Widens the pattern, and must outlive the switch because the searches receive a pointer into
    // it.
    StringW w(c.what);
    wchar ch = w.GetPtr()[0];
    switch (c.op) {
    case 0: return c.single ? s.Find(ch, c.pos) : s.Find(w.GetPtr(), c.pos);
    case 1: return c.single ? s.ReverseFind(ch, c.pos) : s.ReverseFind(w.GetPtr(), c.pos);
    case 2: return c.single ? s.FindBackward(ch, c.pos) : s.FindBackward(w.GetPtr(), c.pos);
    case 3: return c.single ? s.FindNoCase(ch, c.pos) : s.FindNoCase(w.GetPtr(), c.pos);
    default: return c.single ? s.ReverseFindNoCase(ch, c.pos) : s.ReverseFindNoCase(w.GetPtr(), c.pos);
    }
}

TEST_F(StringSearch, FindTableInBothFamilies)
{
    // A start past the end finds nothing going forward, but FindBackward brings it back to the
    // end: 99 in "abca" still gives 3. A match must begin within the bound but may run beyond it,
    // as "ab" in "abab" from 1 backward gives 0 and from 3 gives 2.
    const FindCase cases[] = {
        {"abca", "a", 1, true, 0, 3},      {"abca", "a", 2, true, 2, 0},    {"abca", "a", 1, true, 1, 3},
        {"abca", "a", 2, true, 0, 0},      {"abca", "a", 1, true, 4, -1},   {"abca", "c", 0, true, 3, -1},
        {"abca", "b", 0, true, 9, -1},     {"abca", "a", 2, true, 99, 3},   {"abab", "ab", 1, false, 0, 2},
        {"abab", "ab", 2, false, 1, 0},    {"abab", "ab", 2, false, 3, 2},  {"abab", "ba", 0, false, 2, -1},
        {"abab", "ab", 1, false, 3, -1},   {"abab", "abc", 2, false, 2, -1}, {"aXbx", "x", 3, true, 0, 1},
        {"aXbx", "X", 3, true, 2, 3},      {"xAbAB", "ab", 3, false, 2, 3},  {"xAbAB", "ab", 4, false, 0, 3},
        {"xAbAB", "AB", 4, false, 4, -1},
        // The start index itself is examined.
        {"abc", "A", 4, true, 0, 0},       {"bca", "A", 4, true, 0, 2},     {"", "A", 4, true, 0, -1},
        {"abcA", "a", 4, true, 1, 3},      {"abc", "C", 4, true, 2, 2},     {"abc", "a", 4, true, 1, -1},
    };
    for (const FindCase& c : cases) {
        StringA a(c.text);
        TextA<16> t(c.text);
        StringW w(c.text);
        EXPECT_EQ(RunA(a, c), c.expect) << c.text << " op " << c.op << " '" << c.what << "' at " << c.pos;
        EXPECT_EQ(RunA(t, c), c.expect) << "fixed " << c.text;
        EXPECT_EQ(RunW(w, c), c.expect) << "wide " << c.text;
    }
}

TEST_F(StringSearch, SetsAndBuffers)
{
    StringA a("path/to\\file");
    // The separators stand at 4 and 7, and starting at 5 skips the first.
    EXPECT_EQ(a.FindInSet("\\/"), 4);
    EXPECT_EQ(a.FindInSet("\\/", 5), 7);
    EXPECT_EQ(a.FindInSet("#"), -1);
    StringW w(u"path/to\\file");
    // Here the position is an upper bound, unlike in ReverseFind: 100 is cut to the end and gives
    // 7, while 6 excludes that separator and gives 4.
    EXPECT_EQ(w.ReverseFindInSet(u"\\/", 100), 7);
    EXPECT_EQ(w.ReverseFindInSet(u"\\/", 6), 4);
    EXPECT_EQ(w.ReverseFindInSet(u"", 6), -1);
    // The length governs this search, not a zero byte: the match at 4 lies behind one. With length
    // 6 the final 'c' is out of range and the match is lost.
    const char data[] = {'x', 'A', 'b', 0, 'a', 'B', 'c'};
    EXPECT_EQ(StringABase::FindNoCase(data, sizeof data, "abc", 0), 4);
    EXPECT_EQ(StringABase::FindNoCase(data, 6, "abc", 0), -1);
    EXPECT_EQ(*StringW(u"ab").GetPtrRev(), u'b');
    // An empty string has no last character, so the pointer must lead to a readable zero.
    StringW empty;
    EXPECT_EQ(*empty.GetPtrRev(), 0);
}

TEST_F(StringSearch, OccurrencesOverlapAndAppend)
{
    deque<uint32> out;
    // An entry already present shows that results are appended and the container is not cleared
    // first.
    out.push_back(77);
    StringA a("aaaa");
    // The search moves on by one character after a match, not by the pattern's length, so "aa" is
    // found at 0, 1 and 2.
    EXPECT_EQ(a.FindOccurences("aa", &out), 3u);
    EXPECT_EQ(std::vector<uint32>(out.begin(), out.end()), (std::vector<uint32>{77, 0, 1, 2}));
    // Without a container the matches are just counted.
    EXPECT_EQ(a.FindOccurences('a', nullptr), 4u);
    // An empty pattern or a zero character counts as absent, although either could be said to
    // match at the terminator.
    EXPECT_EQ(a.FindOccurences("", nullptr), 0u);
    EXPECT_EQ(a.FindOccurences('\0', nullptr), 0u);
    StringW w(u"abab");
    EXPECT_EQ(w.FindOccurences(u"ab", nullptr), 2u);
}

TEST_F(StringSearch, NullArgumentsAreAsserted)
{
    // A null argument must give a defined result and exactly one message naming the function that
    // was called.
    qortest::ScopedCaptureLog log;
    StringA a("abc");
    EXPECT_EQ(a.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(a.FindInSet(nullptr), -1);
    EXPECT_EQ(StringABase::FindNoCase("abc", 3, nullptr, 0), -1);
    // A null text compares as different, so it can never pass for equal here.
    EXPECT_NE(a.Compare(nullptr), 0);
    EXPECT_EQ(log.Matching("<pz::StringABase::Find> pszStr != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("<pz::StringABase::FindInSet> pszCharSet != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("<pz::StringABase::FindNoCase> pszStrToFind != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("<pz::StringABase::Compare> pszStr != nullptr").size(), 1u);
}

TEST_F(StringSearch, CompareAndHash)
{
    StringA a("abc");
    EXPECT_EQ(a.Compare("abc"), 0);
    EXPECT_LT(a.Compare("abd"), 0);
    EXPECT_GT(a.Compare("ab"), 0);
    EXPECT_EQ(a.CompareNoCase("ABC"), 0);
    StringW w(u"Ete");
    EXPECT_EQ(w.CompareNoCase(u"eTE"), 0);
    // Each step multiplies the hash by 31 and adds the character: (97 * 31 + 98) * 31 + 99 =
    // 96354. For the signed bytes C3 A9 it is -61 * 31 - 87 = -1978, which wraps to 4294965318.
    EXPECT_EQ(a.HashCode(), 96354u);
    EXPECT_EQ(StringW(u"abc").HashCode(), 96354u);
    // Bytes are signed, units unsigned.
    EXPECT_EQ(StringA("\xC3\xA9").HashCode(), 4294965318u);
    EXPECT_EQ(StringW(u"\u00e9").HashCode(), 233u);
    EXPECT_EQ(StringA().HashCode(), 0u);
}

TEST_F(StringSearch, CaseAndOrder)
{
    StringA a("abcd");
    // The arguments are a start and a count. These calls change the string itself, so each
    // expectation builds on the one before: the B raised here is still raised on the next line.
    EXPECT_STREQ(a.ToUpper(1, 2).GetString(), "aBCd");
    EXPECT_STREQ(a.ToUpper(2).GetString(), "aBCD");
    EXPECT_STREQ(a.ToLower(0, 100).GetString(), "abcd");
    // A start beyond the end changes nothing.
    EXPECT_STREQ(a.ToUpper(10, 2).GetString(), "abcd");
    EXPECT_STREQ(a.ToReverse().GetString(), "dcba");
    StringW w(u"\u00e9a");
    // Starting at 1 leaves the accented letter out of the range.
    EXPECT_EQ(std::u16string(w.ToUpper(1).GetString()), u"\u00e9A");
    EXPECT_EQ(std::u16string(w.ToReverse().GetString()), u"A\u00e9");
}

struct NumberCase {
    const char* text;
    bool number;
    bool isFloat;
};

TEST_F(StringSearch, IsNumberTable)
{
    // A point is refused as the first character but accepted after a sign, so ".5" fails and "-.5"
    // passes. The float flag is reported apart from the verdict: "1.5.2" is no number, yet its
    // flag is set.
    const NumberCase cases[] = {{"1.5", true, true},  {"1.5.2", false, true}, {"", false, false}, {"-", false, false},
                                {"+", false, false},  {"-12", true, false},   {"+7", true, false}, {"12a", false, false},
                                {".5", false, false}, {"-.5", true, true},    {"007", true, false}};
    for (const NumberCase& c : cases) {
        // Starts as true so that rows expecting false prove the flag is written.
        bool isFloat = true;
        EXPECT_EQ(StringA(c.text).IsNumber(&isFloat), c.number) << c.text;
        EXPECT_EQ(isFloat, c.isFloat) << c.text;
        EXPECT_EQ(StringW(c.text).IsNumber(), c.number) << c.text;
    }
    EXPECT_TRUE(StringA("abc").IsAlpha());
    EXPECT_FALSE(StringA("ab1").IsAlpha());
    // An empty text passes as alphabetic, though it does not pass as a number.
    EXPECT_TRUE(StringA().IsAlpha());
    EXPECT_TRUE(StringW(u"Abc").IsAlpha());
    EXPECT_FALSE(StringW(u"A c").IsAlpha());
}

// One text range and what each of the four parsers makes of it. A len of 0 means up to the end of
// the text.
struct ParseCase {
    const char* text;
    uint32 start, len;
    int32 toInt;
    uint32 toUInt;
    int32 toHex;
    int64 toLarge;
};

TEST_F(StringSearch, ParserTableInBothFamilies)
{
    // ToInt, ToUInt and ToHex stop at the first unusable character, while ToLargeInt gives 0
    // unless the whole range is a number: "42x" gives 42, 42, 0x42 and 0. ToUInt and ToHex accept
    // no sign. ToHex keeps the low 32 bits, so "4294967297" becomes 0x94967297, which is
    // -1802079593 as a signed value.
    const ParseCase cases[] = {
        {"  -42x", 0, 0, -42, 0, 0, 0},
        {"42x", 0, 0, 42, 42, 0x42, 0},
        {"-42", 0, 0, -42, 0, 0, -42},
        {"1aF", 0, 0, 1, 1, 431, 0},
        {"0x1f", 0, 0, 0, 0, 0, 0},
        {"-1234567890123", 0, 0, INT32_MIN, 0, 0, -1234567890123ll},
        {"12a", 0, 0, 12, 12, 0x12a, 0},
        {"+5", 0, 0, 5, 0, 0, 0},
        {"-", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        // Beyond 32 bits ToInt saturates; ToUInt wraps modulo 2^32.
        {"4294967297", 0, 0, INT32_MAX, 1, -1802079593, 4294967297ll},
        {"2147483648", 0, 0, INT32_MAX, 2147483648u, 1195914824, 2147483648ll},
        {"-2147483648", 0, 0, INT32_MIN, 0, 0, -2147483648ll},
        {"99999999999999999999999", 0, 0, INT32_MAX, 4135583743u, static_cast<int32>(0x99999999u), 200376420520689663ll},
        // Ranges: nLen 0 to the end; ranges stop at the terminator.
        {"ab123cd", 2, 3, 123, 123, 0x123, 123},
        {"ab123cd", 2, 0, 123, 123, 0x123cd, 0},
        {"12345", 3, 100, 45, 45, 0x45, 45},
        {"12345", 9, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        StringA a(c.text);
        StringW w(c.text);
        // A copy taken before parsing, since comparing the string with itself afterwards would
        // prove nothing.
        std::string before = a.GetString();
        EXPECT_EQ(a.ToInt(c.start, c.len), c.toInt) << c.text;
        EXPECT_EQ(a.ToUInt(c.start, c.len), c.toUInt) << c.text;
        EXPECT_EQ(a.ToHex(c.start, c.len), c.toHex) << c.text;
        EXPECT_EQ(a.ToLargeInt(c.start, c.len), c.toLarge) << c.text;
        EXPECT_EQ(w.ToInt(c.start, c.len), c.toInt) << "wide " << c.text;
        EXPECT_EQ(w.ToUInt(c.start, c.len), c.toUInt) << "wide " << c.text;
        EXPECT_EQ(w.ToHex(c.start, c.len), c.toHex) << "wide " << c.text;
        EXPECT_EQ(w.ToLargeInt(c.start, c.len), c.toLarge) << "wide " << c.text;
        EXPECT_EQ(before, a.GetString());
    }
}

TEST_F(StringSearch, ParsersNeverWriteIntoTheBuffer)
{
    // A view over read-only memory: any write, even a restored terminator, would fault.
    static const char kText[] = "12.5xyz";
    // The size passed includes the terminator.
    StringAS view(kText, sizeof kText);
    EXPECT_EQ(view.ToInt(0, 2), 12);
    EXPECT_DOUBLE_EQ(view.ToFloat(0, 4), 12.5);
    // The range covers "2.5", so parsing must stop at its end without a terminator being placed
    // there.
    EXPECT_DOUBLE_EQ(view.ToFloat(1, 3), 2.5);
    EXPECT_EQ(view.ToHex(0, 1), 1);
    EXPECT_EQ(view.ToLargeInt(0, 2), 12);
    static const wchar kWide[] = u"3.25abc";
    StringWS wide(kWide, 8);
    EXPECT_DOUBLE_EQ(wide.ToFloat(0, 4), 3.25);
    EXPECT_EQ(wide.ToInt(0, 1), 3);
}

} // namespace

} // namespace StringSearch_test
} // namespace

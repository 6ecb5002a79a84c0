/*
 * Checks the two engine strings behind qor::IString: CString, which grows on the heap, and Text4,
 * a fixed text with room for three UTF-16 units and a terminator. Both are run through the same
 * calls where they agree, and side by side where they differ, as in growth and case-insensitive
 * order. Units reads a string back through the interface, and Asserted looks in a captured log for
 * the assertion that a refused call leaves. Many cases are tables of unusual input: null, empty
 * text, indices outside the text, a string given to itself.
 */
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <API/StdString.h>
#include <Engine/ApiImpl/CString.h>

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace CString_test {

namespace {

using qorImpl::CString;
using Text4 = qorImpl::CText<4>;

// Takes the reported length, not the terminator, so a wrong length or a null unit inside the text
// shows up in the comparison.
std::u16string Units(const qor::IString& s)
{
    return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength()));
}

// Whether an assertion with exactly this text was logged.
bool Asserted(const qortest::ScopedCaptureLog& log, const std::string& text)
{
    // The text must be the whole last field of the line: "false" matches a line ending in "|false"
    // but not one ending in "x == false". The size test comes first because the unsigned
    // subtraction would wrap on a shorter line.
    for (const std::string& line : qortest::AssertionLines(log))
        if (line.size() >= text.size() + 1 && line.compare(line.size() - text.size() - 1, std::string::npos, "|" + text) == 0)
            return true;
    return false;
}

class EngineStringTest : public qortest::PlatformTest {
};

TEST_F(EngineStringTest, AssignsFromEveryEncodingOnBothClasses)
{
    CString s;
    Text4 t;
    for (qor::IString* target : {static_cast<qor::IString*>(&s), static_cast<qor::IString*>(&t)}) {
        EXPECT_EQ(target->Assign("ab", -1), 0);
        EXPECT_EQ(Units(*target), u"ab");
        // Other text goes in between, so that the next check cannot pass on what was there before.
        target->Assign(u"xy", -1);
        target->Assign(U"ab", -1);
        EXPECT_EQ(Units(*target), u"ab");
        target->Assign(u"zz", -1);
        // The count is an upper limit: the text still ends at the null unit after "ab".
        target->Assign(u"ab\0cd", 5);
        EXPECT_EQ(Units(*target), u"ab");
        // A null pointer empties the string, whatever the count says.
        target->Assign(static_cast<const char*>(nullptr), 3);
        EXPECT_EQ(target->GetLength(), 0);
    }
    // One UTF-32 unit outside the basic plane becomes a surrogate pair.
    s.Assign(U"\U0001F600", -1);
    EXPECT_EQ(Units(s), u"\U0001F600");
    const CString copy(qor::StdString(u"from std", -1));
    EXPECT_EQ(Units(copy), u"from std");
}

// A string without room for a text answers no memory and keeps the text it had, from every
// encoding (the converting setters alone would have emptied it).
TEST_F(EngineStringTest, AssignWithoutRoomAnswersNoMemoryAndKeepsTheText)
{
    // Forty units do not fit the buffer of a string holding "ab", so each assignment has to ask
    // the heap for memory.
    const std::string longUtf8(40, 'x');
    const std::u16string longUtf16(40, u'y');
    const std::u32string longUtf32(40, U'z');
    const CString longString(longUtf16.c_str(), -1);
    const struct {
        const char* name;
        std::function<int(qor::IString&)> assign;
    } cases[] = {
        {"UTF-8", [&](qor::IString& s) { return s.Assign(longUtf8.c_str(), -1); }},
        {"UTF-16", [&](qor::IString& s) { return s.Assign(longUtf16.c_str(), -1); }},
        {"UTF-32", [&](qor::IString& s) { return s.Assign(longUtf32.c_str(), -1); }},
        {"string", [&](qor::IString& s) { return s.Assign(longString); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString s("ab", -1);
        {
            // Allocations are refused while this object lives. Its block ends before the retry
            // below, which must then succeed on the same string.
            qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
            EXPECT_EQ(c.assign(s), -14);
            // Shows that the heap was really asked, so -14 does not come from some other failure.
            EXPECT_GT(faults.Refused(), 0u);
        }
        EXPECT_EQ(Units(s), u"ab");
        EXPECT_EQ(c.assign(s), 0);
        EXPECT_EQ(s.GetLength(), 40);
    }

    // The fixed text converts UTF-8 and UTF-32 through a heap string; UTF-16 needs none.
    Text4 t(u"ab", -1);
    {
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(t.Assign("xy", -1), -14);
        EXPECT_EQ(t.Assign(U"xy", -1), -14);
        EXPECT_EQ(Units(t), u"ab");
        EXPECT_EQ(t.Assign(u"xy", -1), 0);
    }
    EXPECT_EQ(Units(t), u"xy");
}

TEST_F(EngineStringTest, FixedTextKeepsThreeUnitsAndRefusesGrowth)
{
    Text4 t;
    // Assigning and formatting cut the text to what fits, without refusing it: five units become
    // three.
    t.Assign(u"abcde", -1);
    EXPECT_EQ(Units(t), u"abc");
    t.FormatString(u"%d", 12345);
    EXPECT_EQ(Units(t), u"123");

    const struct {
        const char* what;
        // Each of these would make "abc" longer than three units; the replace, for one, would give
        // "axyc". The edit is refused as a whole, not cut.
        std::function<void(Text4&)> op;
    } growers[] = {
        {"append", [](Text4& x) { x.AppendString(u"d", -1); }},
        {"append utf8", [](Text4& x) { x.AppendString("d", -1); }},
        {"prepend", [](Text4& x) { x.PrependString(u"z", -1); }},
        {"insert", [](Text4& x) { x.InsertString(u"q", 1); }},
        {"replace", [](Text4& x) { x.ReplaceString(u"xy", 1, 1); }},
        {"replace all", [](Text4& x) { x.ReplaceAllString(u"b", u"bb"); }},
    };
    for (const auto& g : growers) {
        SCOPED_TRACE(g.what);
        Text4 x;
        x.Assign(u"abc", -1);
        // A new log for each edit, so an assertion from an earlier one cannot count.
        qortest::ScopedCaptureLog log;
        g.op(x);
        EXPECT_EQ(Units(x), u"abc");
        EXPECT_TRUE(Asserted(log, "false"));
    }
    // What still fits is done.
    Text4 x;
    x.Assign(u"abc", -1);
    x.ReplaceString(u"Z", 1, 1);
    EXPECT_EQ(Units(x), u"aZc");
    x.ReplaceAllString(u"Z", u"");
    EXPECT_EQ(Units(x), u"ac");
}

TEST_F(EngineStringTest, CaseInsensitiveOrderDiffersByClass)
{
    // The last two columns are the expected order for CString and for Text4. Both ignore the case
    // of plain letters; only Text4 folds accents and punctuation as well.
    const struct {
        const char16_t* a;
        const char16_t* b;
        int cstring;
        int ctext;
    } cases[] = {
        {u"\u00c4b", u"ab", 1, 0},  // folding drops the diacritic
        {u"a-b", u"a b", 1, 0},     // punctuation folds to a space
        {u"ABC", u"abc", 0, 0},
        {u"abc", u"ab", 1, 1},      // the longer text orders after its prefix
        {u"ab", u"abc", -1, -1},
        {u"", u"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(CString(c.a, -1).CompareCaseInsensitive(CString(c.b, -1)), c.cstring);
        // The right side is a CString in both calls, so it is the class on the left that picks the
        // rule.
        EXPECT_EQ(Text4(c.a, -1).CompareCaseInsensitive(CString(c.b, -1)), c.ctext);
    }
    EXPECT_EQ(CString(u"abc", -1).CompareCaseSensitive(u"ab"), 1);
    EXPECT_EQ(CString(u"ab", -1).CompareCaseSensitive("abc"), -1);
    // Units compare as unsigned numbers; as a signed 16-bit value 0xFFFF would be -1 and come
    // before "a".
    EXPECT_EQ(CString(u"\uffff", -1).CompareCaseSensitive(u"a"), 1);
}

TEST_F(EngineStringTest, NumberConversionsOfRanges)
{
    // ConvertToLargeInt wants the whole range to be digits with at most a minus in front, or gives
    // 0. ConvertToInt skips leading space, takes a plus and stops at the first other unit, so "4
    // 2" gives 4. A count of -1 runs to the end, a count too large is cut there ("x42" from 1 with
    // 5 gives 42), and a start at the end or below zero gives 0.
    const struct {
        const char16_t* text;
        int index;
        int count;
        long long large;
        int integer;
    } cases[] = {
        {u"-42", 0, -1, -42, -42},   {u"+42", 0, -1, 0, 42},   {u" 42", 0, -1, 0, 42},
        {u"4 2", 0, -1, 0, 4},       {u"-", 0, -1, 0, 0},      {u"x42", 1, 5, 42, 42},
        {u"12345", 1, 2, 23, 23},    {u"123", 0, 0, 0, 0},     {u"123", 3, -1, 0, 0},
        {u"123", -1, -1, 0, 0},      {u" 42abc", 0, -1, 0, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
        const CString s(c.text, -1);
        EXPECT_EQ(s.ConvertToLargeInt(c.index, c.count), c.large);
        EXPECT_EQ(s.ConvertToInt(c.index, c.count), c.integer);
    }
    EXPECT_DOUBLE_EQ(CString(u" 2.5e1x", -1).ConvertToFloat(0, -1), 25.0);
    EXPECT_DOUBLE_EQ(CString(u"2.5", -1).ConvertToFloat(0, 0), 0.0);
}

TEST_F(EngineStringTest, Utf8OutputWritesPairsAsFourBytes)
{
    const CString smiley(u"\U0001F600", -1);
    ASSERT_EQ(smiley.GetLength(), 2);
    EXPECT_EQ(smiley.ConvertToString(0, -1), "\xF0\x9F\x98\x80");
    // A lone surrogate is neither dropped nor replaced; it is written as three bytes like any
    // other unit of its size.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(CString(lone, -1).ConvertToString(0, -1), "a\xED\xA0\x80");
    // Index and count are in UTF-16 units, not bytes: two units from index 1 give three bytes
    // here.
    EXPECT_EQ(CString(u"h\u00e9llo", -1).ConvertToString(1, 2), "\xC3\xA9l");
    EXPECT_EQ(smiley.ConvertToString(2, -1), "");
    EXPECT_EQ(smiley.ConvertToString(-1, 1), "");
    EXPECT_EQ(smiley.ConvertToString32(0, -1), U"\U0001F600");
    EXPECT_EQ(CString(u"abc", -1).ConvertToString16(1, 99), u"bc");
}

TEST_F(EngineStringTest, SearchesTrimAndEdits)
{
    const CString banana(u"banana", -1);
    EXPECT_EQ(banana.FindString(u"", 6), -1);
    EXPECT_EQ(banana.FindString(u'n', 3), 4);
    EXPECT_EQ(banana.FindString(u"na", 0), 2);
    // A negative start counts from the end: -1 is the last unit, -2 is index 4, from where "an" is
    // found at 3. With six units, -7 lies before the text and finds nothing.
    EXPECT_EQ(banana.FindStringReverse(u'a', -1), 5);
    EXPECT_EQ(banana.FindStringReverse(u"an", -2), 3);
    EXPECT_EQ(banana.FindStringReverse(u'b', -7), -1);
    // The first argument is a set: the result is the first unit that equals any of its members.
    EXPECT_EQ(banana.FindSeparators(u"nx", 0), 2);
    EXPECT_EQ(banana.FindSeparators(u"n", 7), -1);

    // Direction marks are trimmed like spaces and tabs, at either end. A vertical tab is not.
    CString s(u"\u200e x \t", -1);
    s.TrimString();
    EXPECT_EQ(Units(s), u"x");
    s.Assign(u"\vx\u200f", -1);
    s.TrimString();
    EXPECT_EQ(Units(s), u"\vx");

    s.Assign(u"abcdef", -1);
    s.Remove(2, 100);
    EXPECT_EQ(Units(s), u"ab");
    s.Assign(u"aba", -1);
    // Text that was put in is not searched again; otherwise replacing "a" with "aa" would never
    // end.
    s.ReplaceAllString(u"a", u"aa");
    EXPECT_EQ(Units(s), u"aabaa");
    s.Assign(u"abcdef", -1);
    s.ReplaceString(u"XY", 1, 2);
    EXPECT_EQ(Units(s), u"aXYdef");
    // From "aXYdef", units 4 to the end go up, then two units from 0 go down. The Y at index 2
    // lies just past that count and keeps its case.
    s.ConvertToUpper(4, -1);
    s.ConvertToLower(0, 2);
    EXPECT_EQ(Units(s), u"axYdEF");
    s.ReplaceInSet(u"xY", u'_');
    EXPECT_EQ(Units(s), u"a__dEF");

    // A single Hebrew letter after Latin ones is enough.
    EXPECT_TRUE(CString(u"abc\u05d0", -1).IsRightToLeft());
    EXPECT_FALSE(CString(u"abc", -1).IsRightToLeft());
    EXPECT_FALSE(CString().IsRightToLeft());
}

TEST_F(EngineStringTest, SearchesFromEveryStartOfALongText)
{
    // Starts past the first units are tested against the end in another way than near ones.
    std::u16string units(40, u'x');
    units[37] = u'n';
    const CString s(units.c_str(), -1);
    struct Row {
        int from, unit, text, empty;
    };
    // Each row has a start and the expected place of the unit, of "nx" and of the empty text. The
    // only n is at 37, so later starts miss it. The empty text is found at the start itself up to
    // 39, but not at 40, the length.
    const Row rows[] = {{0, 37, 37, 0},     {31, 37, 37, 31},   {32, 37, 37, 32},   {37, 37, 37, 37},
                        {38, -1, -1, 38},   {39, -1, -1, 39},   {40, -1, -1, -1},   {41, -1, -1, -1},
                        {1000, -1, -1, -1}, {-1, -1, -1, -1},   {INT_MIN, -1, -1, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        EXPECT_EQ(s.FindString(u'n', row.from), row.unit);
        EXPECT_EQ(s.FindString(u"nx", row.from), row.text);
        EXPECT_EQ(s.FindString(u"", row.from), row.empty);
    }
    // Only three units are left from index 37, so a match of four would run past the end. The
    // terminator below is not part of the text either.
    EXPECT_EQ(s.FindString(u"nxxx", 0), -1);
    EXPECT_EQ(s.FindString(u'\0', 0), -1);
}

TEST_F(EngineStringTest, IndicesOutsideTheTextStayInside)
{
    // Positions the caller should not pass are taken to the nearer end, never past it.
    CString s(u"abc", -1);
    s.InsertString(u"<", -5);
    s.InsertString(u">", 100);
    EXPECT_EQ(Units(s), u"<abc>");
    s.ReplaceString(u"!", 50, 3);
    EXPECT_EQ(Units(s), u"<abc>!");
    // Unlike the insertions, these calls do nothing when the position is outside: Remove(-1, 2)
    // does not take the "<", and ConvertToUpper(-3, 2) does not reach the "a".
    s.Remove(-1, 2);
    s.Remove(40, 2);
    s.ConvertToUpper(-3, 2);
    s.ConvertToUpper(9, -1);
    s.TruncateString(50);
    s.TruncateString(-2);
    EXPECT_EQ(Units(s), u"<abc>!");
    EXPECT_EQ(s.FindSeparators(u"a", -1), -1);
    EXPECT_EQ(s.FindString(u'a', -1), -1);
    s.TruncateString(2);
    EXPECT_EQ(Units(s), u"<a");

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(s.FindString(static_cast<const char16_t*>(nullptr), 0), -1);
    EXPECT_TRUE(Asserted(log, "pszStr != nullptr"));
    EXPECT_EQ(s.FindSeparators(nullptr, 0), -1);
    s.ReplaceInSet(nullptr, u'x');
    EXPECT_TRUE(Asserted(log, "pszCharSet != nullptr"));
    EXPECT_EQ(Units(s), u"<a");
}

TEST_F(EngineStringTest, HeapStringAppendsGrowIncludingItsOwnText)
{
    CString s(u"ab", -1);
    // The source lies in the string's own buffer, so its units must still be readable if appending
    // moves the text to a larger one.
    s.AppendString(s.GetData(), -1);
    EXPECT_EQ(Units(s), u"abab");
    // Adds "bab" six times, reading from the current buffer each time, so that the text is likely
    // to be moved along the way.
    for (int i = 0; i < 6; ++i)
        s.AppendString(s.GetData() + 1, 3);
    EXPECT_EQ(s.GetLength(), 4 + 6 * 3);
    EXPECT_EQ(Units(s).substr(0, 10), u"ababbabbab");
    s.Assign(u"x", -1);
    // For UTF-8 the count is in bytes: 2 + 4 + 1 = 7, which become four units.
    s.AppendString("\xC3\xA9\xF0\x9F\x98\x80z", 7);
    s.AppendString("", -1);
    s.AppendString(u"", -1);
    EXPECT_EQ(Units(s), u"x\u00e9\U0001F600z");
    s.PrependString("\xC3\xA9", -1);
    EXPECT_EQ(Units(s), u"\u00e9x\u00e9\U0001F600z");
}

// A heap string reporting fewer units than its text holds: a class of its own, so its length
// must be asked.
class ClippedString : public CString {
public:
    using CString::CString;
    // The other units stay in the buffer, so a copy that ran to the terminator would give
    // "abcdef".
    int GetLength() const override { return 2; }
};

// Copies from another engine string take its text up to its terminator and nothing of the rest
// of its buffer, into heap strings of every state and into a fixed text.
TEST_F(EngineStringTest, AssignFromAnEngineStringTakesItsTextOnly)
{
    CString shrunk(u"a text that left a long buffer", -1);
    shrunk.Assign(u"ab", -1);
    const CString empty, emptied = [] {
        CString s(u"was here", -1);
        s.Assign(u"", -1);
        return s;
    }();
    const ClippedString clipped(u"abcdef", -1);
    const struct {
        const char* name;
        const qor::IString& source;
        std::u16string expected;
    } sources[] = {
        {"buffer longer than the text", shrunk, u"ab"},
        {"never assigned", empty, u""},
        {"emptied", emptied, u""},
        {"reports a shorter length", clipped, u"ab"},
    };
    // The targets start out empty, short, and longer than any source, so copies both lengthen and
    // shorten the text.
    const std::u16string before[] = {u"", u"x", u"a much longer text than any source"};
    for (const auto& c : sources) {
        SCOPED_TRACE(c.name);
        for (const std::u16string& old : before) {
            CString target(old.c_str(), -1);
            EXPECT_EQ(target.Assign(c.source), 0);
            EXPECT_EQ(Units(target), c.expected);
            // Matters most for the long old text, where a missing terminator would leave its
            // remaining units readable.
            EXPECT_EQ(target.GetData()[target.GetLength()], u'\0');
        }
        Text4 fixed(u"xyz", -1);
        EXPECT_EQ(fixed.Assign(c.source), 0);
        EXPECT_EQ(Units(fixed), c.expected.substr(0, 3));
    }
    // A text as long as the target's buffer leaves no room for the terminator: it must grow.
    CString full(u"x", -1);
    // The capacity counts the terminator: a text of exactly that many units needs one more.
    const uint32 room = full.GetCapacity();
    const CString exact(std::u16string(room, u'q').c_str(), -1);
    EXPECT_EQ(full.Assign(exact), 0);
    EXPECT_EQ(Units(full), std::u16string(room, u'q'));
    EXPECT_GT(full.GetCapacity(), room);
    // Into itself, through the interface as well.
    qor::IString& self = shrunk;
    EXPECT_EQ(shrunk.Assign(self), 0);
    EXPECT_EQ(Units(shrunk), u"ab");
    Text4 longer;
    // Cutting to three units still counts as success and answers 0.
    EXPECT_EQ(longer.Assign(CString(u"abcdef", -1)), 0);
    EXPECT_EQ(Units(longer), u"abc");
}

TEST_F(EngineStringTest, FormatGrowsTheHeapString)
{
    CString s;
    // Each call replaces the former text, and %s takes UTF-16 when the format itself is UTF-16.
    s.FormatString(u"%s-%d", u"route", 12345);
    EXPECT_EQ(Units(s), u"route-12345");
    s.FormatString("%d%%", 7);
    EXPECT_EQ(Units(s), u"7%");
    // Copies are separate objects with their own count.
    s.AddRef();
    // The copy starts with a count of 1, although s has just been raised; the text is copied, the
    // count is not.
    CString copy(s);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(Units(copy), u"7%");
}

} // namespace

} // namespace CString_test
} // namespace

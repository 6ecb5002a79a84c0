/*
 * Checks the operations that change text in place: trimming, cutting, replacing, inserting,
 * removing and expanding tabs. A table runs every edit through the common base class, once on a
 * heap string and once on a roomy fixed one, and expects the same text and result from both. The
 * remaining tests cover what the table cannot: fixed storage that is too small, null arguments, a
 * refused heap, and the 16-bit family. In the failing cases the text must stay as it was.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/String.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {
namespace StringEdit_test {

namespace {

using namespace pz;

class StringEdit : public qortest::PlatformTest {};

// One edit with the text before and after it. The name is printed with a failure, since all cases
// share the same expectations.
struct EditCase {
    const char* name;
    const char* before;
    // Takes the base class, so that one lambda serves heap and fixed storage. It must not keep
    // state between calls, because it runs twice per case.
    std::function<long(StringABase&)> edit;
    const char* after;
    // Holds whatever the edit returns, widened to long: 1 for a bool that is true, a count for
    // ReplaceAll, an index for searches by text or character, with -1 for no match. Edits without
    // a result return 0 from the lambda. For "k=v" the '=' is at index 1 and the new text starts
    // behind it, so the answer is 2.
    long result;
};

// Each edit runs on a heap string and on a fixed string that has room.
TEST_F(StringEdit, EditTable)
{
    // Some results are easily misjudged. ReplaceAll goes on behind each match: "aaaaa" with "aa"
    // to "a" matches at 0 and 2 and keeps the last 'a', giving "aaa". A start index protects the
    // text before it, so from 2 the dash at 0 in "-a-b-" stays. ReplaceEx(1, -1, "xyz", 1, 1)
    // removes from index 1 to the end and inserts one character from offset 1, giving "ay".
    // ExpandTabs writes the full width for each tab whatever its column, and CutLeft ignores a
    // separator at index 0.
    const EditCase cases[] = {
        {"TrimRightDefault", "a \t\r\n", [](StringABase& s) { s.TrimRight(); return 0L; }, "a", 0},
        {"TrimRightAllBlank", "   ", [](StringABase& s) { s.TrimRight(); return 0L; }, "", 0},
        {"TrimRightOne", " ", [](StringABase& s) { s.TrimRight(); return 0L; }, "", 0},
        {"TrimRightChar", "axx", [](StringABase& s) { s.TrimRight('x'); return 0L; }, "a", 0},
        {"TrimRightSet", "a.;.", [](StringABase& s) { s.TrimRight(".;"); return 0L; }, "a", 0},
        {"TrimLeftAll", "   ", [](StringABase& s) { s.TrimLeft(); return 0L; }, "", 0},
        {"TrimLeftKeepsUtf8", "\xE2\x80\x8F" "a", [](StringABase& s) { s.TrimLeft(); return 0L; }, "\xE2\x80\x8F" "a", 0},
        {"TrimLeftSet", "--+a-", [](StringABase& s) { s.TrimLeft("+-"); return 0L; }, "a-", 0},
        {"CutLeft", "a/b/c", [](StringABase& s) { s.CutLeft("/"); return 0L; }, "c", 0},
        {"CutLeftSkipsIndex0", "/abc", [](StringABase& s) { s.CutLeft("/"); return 0L; }, "/abc", 0},
        {"CutRight", "a/b/c", [](StringABase& s) { s.CutRight("/"); return 0L; }, "a", 0},
        {"OverwriteInside", "abcd", [](StringABase& s) { return long(s.Replace("XY", 1u, 0u)); }, "aXYd", 1},
        {"OverwriteGrows", "abcd", [](StringABase& s) { return long(s.Replace("XYZ", 3u, 0u)); }, "abcXYZ", 1},
        {"OverwriteCount", "abcd", [](StringABase& s) { return long(s.Replace("XYZ", 0u, 2u)); }, "XYcd", 1},
        {"ReplaceAfterChar", "k=v", [](StringABase& s) { return long(s.Replace("w", '=')); }, "k=w", 2},
        {"ReverseReplace", "a.b.c", [](StringABase& s) { return long(s.ReverseReplace("X", '.')); }, "a.b.X", 4},
        {"ReplaceUpToChar", "a=1;b", [](StringABase& s) { return long(s.Replace(2u, ';', "xyz")); }, "a=xyz;b", 2},
        {"ReplaceUpToMissing", "a=1", [](StringABase& s) { return long(s.Replace(2u, ';', "xyz")); }, "a=1", -1},
        {"ReplaceFirst", "a-b-c", [](StringABase& s) { return long(s.Replace("-", "+-+", 2)); }, "a-b+-+c", 3},
        {"ReplaceAllGrowing", "aaa", [](StringABase& s) { return long(s.ReplaceAll("a", "aa")); }, "aaaaaa", 3},
        {"ReplaceAllShrinking", "a--b--", [](StringABase& s) { return long(s.ReplaceAll("--", "")); }, "ab", 2},
        {"ReplaceAllEmptyPattern", "abc", [](StringABase& s) { return long(s.ReplaceAll("", "x")); }, "abc", 0},
        {"ReplaceAllNoRescan", "aaaaa", [](StringABase& s) { return long(s.ReplaceAll("aa", "a")); }, "aaa", 2},
        {"ReplaceAllSameLength", "a.b.c", [](StringABase& s) { return long(s.ReplaceAll(".", ",")); }, "a,b,c", 2},
        {"ReplaceAllFromStart", "-a-b-", [](StringABase& s) { return long(s.ReplaceAll("-", "+-+", 2)); }, "-a+-+b+-+", 2},
        {"ReplaceAllShrinkFromStart", "xx--a--", [](StringABase& s) { return long(s.ReplaceAll("-", "", 3)); }, "xx-a", 3},
        {"ReplaceAllStartPastEnd", "ab", [](StringABase& s) { return long(s.ReplaceAll("a", "b", 5)); }, "ab", 0},
        {"ReplaceExToEnd", "abcd", [](StringABase& s) { return long(s.ReplaceEx(1, -1, "xyz", 1, 1)); }, "ay", 1},
        {"ReplaceExClamped", "abcd", [](StringABase& s) { return long(s.ReplaceEx(2, 99, "xyz", 1, -1)); }, "abyz", 1},
        {"ReplaceExBeyond", "ab", [](StringABase& s) { return long(s.ReplaceEx(9, 1, "xyz", 9, 1)); }, "ab", 1},
        {"ReplaceChars", "a.b,c", [](StringABase& s) { s.ReplaceChars(".,", '_'); return 0L; }, "a_b_c", 0},
        {"RemoveChars", "a.b,c", [](StringABase& s) { s.RemoveChars(".,"); return 0L; }, "abc", 0},
        {"RemovePastEnd", "abc", [](StringABase& s) { s.Remove(1, 10); return 0L; }, "a", 0},
        {"RemoveInside", "abcd", [](StringABase& s) { s.Remove(1, 2); return 0L; }, "ad", 0},
        {"RemoveExNegative", "abc", [](StringABase& s) { return long(s.RemoveEx(1, -1)); }, "a", 1},
        {"InsertAt", "ad", [](StringABase& s) { return long(s.Insert("bc", 1u)); }, "abcd", 1},
        {"InsertBeyondEnd", "ab", [](StringABase& s) { return long(s.Insert("c", 50u)); }, "abc", 1},
        {"InsertAfterChar", "a:b", [](StringABase& s) { return long(s.Insert("X", ':')); }, "a:Xb", 2},
        {"ReverseInsert", "a:b:c", [](StringABase& s) { return long(s.ReverseInsert("X", ':')); }, "a:b:Xc", 4},
        {"InsertMissing", "ab", [](StringABase& s) { return long(s.Insert("X", ':')); }, "ab", -1},
        {"Prepend", "cd", [](StringABase& s) { return long(s.Prepend("abz", 2)); }, "abcd", 1},
        {"Append", "ab", [](StringABase& s) { return long(s.Append("cdz", 2)); }, "abcd", 1},
        {"AppendEx", "ab", [](StringABase& s) { return long(s.AppendEx("xcdx", 1, 2)); }, "abcd", 1},
        {"AppendExEmpty", "ab", [](StringABase& s) { return long(s.AppendEx("xy", 5, 2)); }, "ab", 1},
        {"ExpandTabs", "a\tb", [](StringABase& s) { return long(s.ExpandTabs(4, ' ')); }, "a    b", 1},
        {"ExpandTabsZero", "\ta\tb\t", [](StringABase& s) { return long(s.ExpandTabs(0, ' ')); }, "ab", 1},
        {"ExpandTabsOne", "\t\t", [](StringABase& s) { return long(s.ExpandTabs(1, '.')); }, "..", 1},
        {"InsertOwnText", "abc", [](StringABase& s) { return long(s.Insert(s.GetPtr() + 1, 0u)); }, "bcabc", 1},
    };
    // InsertOwnText passes a pointer into the edited string, so the edit has to cope with its
    // source being moved while room is made: "bc" from index 1 must arrive in front unchanged.
    for (const EditCase& c : cases) {
        StringA heap(c.before);
        // A new case must keep its result and terminator within 32 characters, or the fixed half
        // fails for lack of room.
        TextA<32> fixed(c.before);
        // The edit comes before the comparison of the text, and each storage starts from its own
        // copy of it.
        EXPECT_EQ(c.edit(heap), c.result) << c.name;
        EXPECT_STREQ(heap.GetString(), c.after) << c.name;
        EXPECT_EQ(c.edit(fixed), c.result) << "fixed " << c.name;
        EXPECT_STREQ(fixed.GetString(), c.after) << "fixed " << c.name;
    }
}

// Capacity 4 leaves room for one more character after "ab". Each refused call must log once and
// leave the text alone, since the next call builds on it.
TEST_F(StringEdit, FixedStorageThatIsTooSmallLogsAndKeeps)
{
    qortest::ScopedCaptureLog log;
    TextA<4> t("ab");
    EXPECT_FALSE(t.Append("xy"));
    EXPECT_FALSE(t.Prepend("xy"));
    EXPECT_FALSE(t.Insert("xy", 1u));
    // "abbb" and its terminator need five places. The answer 0 counts replacements made, not
    // matches found.
    EXPECT_EQ(t.ReplaceAll("b", "bbb"), 0u);
    t = "a\tb";
    // Two blanks for the tab would make four characters and a terminator, again one too many.
    EXPECT_FALSE(t.ExpandTabs(2));
    EXPECT_STREQ(t.GetString(), "a\tb");
    t = "ab";
    EXPECT_STREQ(t.GetString(), "ab");
    EXPECT_EQ(log.Matching("<pz::StringABase::Append> false").size(), 1u);
    EXPECT_EQ(log.Matching("<pz::StringABase::ReplaceAll> false").size(), 1u);
    // One line for each of the five refused edits; the two assignments in between fit and add
    // none.
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 5u);
}

TEST_F(StringEdit, NullArgumentsAreAsserted)
{
    qortest::ScopedCaptureLog log;
    StringA s("abc");
    // The answers for null are the same as for text that is not found, -1 and 0, so only the log
    // tells the two apart.
    EXPECT_EQ(s.Replace(nullptr, "x"), -1);
    EXPECT_EQ(s.ReplaceAll("a", nullptr), 0u);
    s.TrimLeft(static_cast<const char*>(nullptr));
    EXPECT_FALSE(s.Insert(nullptr, 1u));
    EXPECT_STREQ(s.GetString(), "abc");
    // Replace and ReplaceAll test the same condition, hence two lines.
    EXPECT_EQ(log.Matching("pszOld != nullptr && pszNew != nullptr").size(), 2u);
    EXPECT_EQ(log.Matching("<pz::StringABase::TrimLeft> pszCharSet != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("<pz::StringABase::Insert> pszStr != nullptr").size(), 1u);
}

TEST_F(StringEdit, HeapFailureLeavesTheTextUnchanged)
{
    // The string gets its block before the faults begin; afterwards nothing can grow.
    StringA s("abc");
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    // Sixty-four characters are far more than a short string has spare, which forces each of these
    // edits to ask for a new block.
    EXPECT_FALSE(s.Append(std::string(64, 'x').c_str()));
    EXPECT_EQ(s.Replace("b", std::string(64, 'y').c_str()), -1);
    EXPECT_EQ(s.ReplaceAll("b", std::string(64, 'y').c_str()), 0u);
    EXPECT_STREQ(s.GetString(), "abc");
}

TEST_F(StringEdit, WideTwins)
{
    // The 16-bit trim also removes the direction marks U+200F and U+200E, mixed with blanks and
    // tabs. The 8-bit one keeps their UTF-8 bytes, as the table shows.
    StringW w(u"\u200F\t a b \u200E");
    w.TrimLeft();
    w.TrimRight();
    EXPECT_EQ(std::u16string(w.GetString()), u"a b");
    // Only the inner blank is left after trimming, so there is one replacement.
    EXPECT_EQ(w.ReplaceAll(u" ", u"--"), 1u);
    EXPECT_EQ(std::u16string(w.GetString()), u"a--b");
    EXPECT_TRUE(w.Append("\xC3\xA9"));
    // The count is in bytes of the UTF-8 source: four bytes are exactly the emoji, and the 'z' is
    // left out.
    EXPECT_TRUE(w.Prepend("\xF0\x9F\x98\x80z", 4));
    EXPECT_EQ(std::u16string(w.GetString()), u"\U0001F600a--b\u00e9");
    TextW<4> t(u"ab");
    qortest::ScopedCaptureLog log;
    // The converted text follows the same rule as in the 8-bit family: "abxy" needs five units, so
    // nothing is added.
    EXPECT_FALSE(t.Append("xy"));
    EXPECT_EQ(std::u16string(t.GetString()), u"ab");
    EXPECT_EQ(log.Matching("<pz::StringWBase::Append> false").size(), 1u);
    StringW tabs(u"\ta");
    EXPECT_TRUE(tabs.ExpandTabs(2, u'.'));
    EXPECT_EQ(std::u16string(tabs.GetString()), u"..a");
    StringW cut(u"a/b/c");
    cut.CutLeft(u"/");
    EXPECT_EQ(std::u16string(cut.GetString()), u"c");
}

} // namespace

} // namespace StringEdit_test
} // namespace

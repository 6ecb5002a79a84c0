/*
 * Exercises the storage side of the platform's string classes: heap strings that own a block,
 * fixed strings with an inline array, and views over a caller's buffer. The three share one set of
 * operations, so the tests run the same calls on different storage and compare text, capacity and
 * result. Heap strings grow or fail as a whole, while fixed strings and views cut or refuse what
 * does not fit. Refusals that are logged as assertions are counted through a scoped capture log.
 * The last test runs with no platform data at all, where heap strings can only stay empty.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/String.h>
#include <Platform/Utils/System.h>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace StringBase_test {

namespace {

using namespace pz;

// The heap tests need the platform data that this fixture provides; the test at the end leaves it
// out on purpose.
class StringStorage : public qortest::PlatformTest {};

// The assertion lines of one operation: "<function> condition".
size_t Asserted(const qortest::ScopedCaptureLog& log, const std::string& fn, const std::string& cond)
{
    // The closing " (" ends the condition, so a longer condition that merely begins with the same
    // words is not counted.
    return log.Matching("<" + fn + "> " + cond + " (").size();
}

TEST_F(StringStorage, HeaderHoldsKindAndCapacity)
{
    StringA heap;
    TextA<8> fixed;
    char buf[20] = "view";
    StringAS view(buf, 20);
    // Kind in bits 29-31, capacity in the low 24 bits; the text at the inline array or m_pString.
    EXPECT_EQ(*reinterpret_cast<uint32*>(&heap), 0x80000001u);
    // Bit 29 marks the inline kind and the low bits hold 8; the heap string above has bit 31 and
    // capacity 1, the view below bit 30 and 0x14, which is 20.
    EXPECT_EQ(*reinterpret_cast<uint32*>(&fixed), 0x20000008u);
    EXPECT_EQ(*reinterpret_cast<uint32*>(&view), 0x40000014u);
    // The inline text starts right after the four-byte header.
    EXPECT_EQ(fixed.GetPtr(), reinterpret_cast<char*>(&fixed) + 4);
    EXPECT_EQ(view.GetPtr(), buf);
    EXPECT_EQ(view.GetLength(), 4u);
    // A capacity too large for 24 bits comes out as the largest one that fits.
    StringAS open(buf, 0xFFFFFFFFu);
    EXPECT_EQ(open.GetCapacity(), 0xFFFFFFu);
}

TEST_F(StringStorage, EmptyHeapStringsShareTheEmptyBuffer)
{
    StringA a;
    StringW w;
    EXPECT_EQ(a.GetPtr(), Platform::PPlatformData::pGlobalEmptyStringA);
    EXPECT_EQ(w.GetPtr(), Platform::PPlatformData::pGlobalEmptyString);
    EXPECT_EQ(a.AllocMemSize(), 1u);
    // AllocMemSize counts bytes, so the lone terminator of a 16-bit string takes two.
    EXPECT_EQ(w.AllocMemSize(), 2u);
    // Operations that end empty never write into the (read-only) shared buffer.
    StringA b(static_cast<const char*>(nullptr));
    b.SetString("");
    b.Truncate(0);
    b.SetLength(0, 'x');
    b += "";
    EXPECT_EQ(b.GetPtr(), Platform::PPlatformData::pGlobalEmptyStringA);
    EXPECT_EQ(b.AllocMemSize(), 1u);
}

struct GrowCase {
    uint32 from; // capacity reached first with SetMaxSize(from - 1), 1 for none
    uint32 ask;
    uint32 cap;
};

// A request needs one more than the asked length for the terminator, and growth adds at least ten
// to the old capacity before rounding up to a multiple of eight. From 1, asking 5 gives max(6, 11)
// = 11, then 16; from 16, asking 20 gives max(21, 26) = 26, then 32. Asking 15 needs exactly 16,
// so nothing changes, and asking 10 does not shrink the block.
TEST_F(StringStorage, GrowthIsAtLeastTenRoundedToEight)
{
    const GrowCase cases[] = {{1, 5, 16}, {16, 40, 48}, {16, 20, 32}, {16, 15, 16}, {16, 10, 16}};
    for (const GrowCase& c : cases) {
        StringA s;
        if (c.from > 1) {
            ASSERT_TRUE(s.SetMaxSize(c.from - 1));
        }
        ASSERT_EQ(s.AllocMemSize(), c.from);
        if (c.from > 1)
            s.SetString("ab");
        EXPECT_TRUE(s.SetMaxSize(c.ask));
        EXPECT_EQ(s.AllocMemSize(), c.cap) << c.from << " asked " << c.ask;
        EXPECT_STREQ(s.GetString(), c.from > 1 ? "ab" : "");
    }
}

// The rounding to eight depends on the system object. Without it the request for 5 stays at 1 + 10
// = 11.
TEST_F(StringStorage, NoRoundingBeforeTheSystemServiceExists)
{
    Platform::PPlatformData* data = Platform::GetPlatformData();
    System* system = data->m_pSystem;
    data->m_pSystem = nullptr;
    StringA s;
    bool ok = s.SetMaxSize(5);
    uint32 cap = s.AllocMemSize();
    // The pointer goes back before any expectation runs and before the string is destroyed, so
    // only the growth itself sees the missing system.
    data->m_pSystem = system;
    EXPECT_TRUE(ok);
    EXPECT_EQ(cap, 11u);
}

TEST_F(StringStorage, CapacityBeyondTheHeaderIsRefused)
{
    StringA s("abc");
    uint32 cap = s.AllocMemSize();
    // With the terminator this needs 0x1000000, one more than 24 bits can hold.
    EXPECT_FALSE(s.SetMaxSize(0xFFFFFF));
    // Adding the terminator to this count in 32 bits would wrap to 0, so it must be refused as
    // well and not pass for a tiny request.
    EXPECT_FALSE(s.SetMaxSize(0xFFFFFFFFu));
    EXPECT_FALSE(s.SetLength(0x1000000));
    EXPECT_EQ(s.AllocMemSize(), cap);
    EXPECT_STREQ(s.GetString(), "abc");
    // The largest count the header holds: 0xFFFFFE characters and the terminator.
    EXPECT_TRUE(s.SetMaxSize(0xFFFFFE));
    // Rounding up to eight would give 0x1000000 here, so the capacity stops at the limit instead.
    EXPECT_EQ(s.AllocMemSize(), 0xFFFFFFu);
    EXPECT_STREQ(s.GetString(), "abc");
}

// Truncating a heap string also gives memory back: 48 bytes become 16 for three characters. A
// length beyond the text is a success that changes neither text nor block.
TEST_F(StringStorage, TruncateSizesTheBlockByTheKeptLength)
{
    StringA s("abcdefgh");
    ASSERT_TRUE(s.SetMaxSize(47));
    ASSERT_EQ(s.AllocMemSize(), 48u);
    EXPECT_TRUE(s.Truncate(3));
    EXPECT_STREQ(s.GetString(), "abc");
    EXPECT_EQ(s.AllocMemSize(), 16u);
    EXPECT_TRUE(s.Truncate(100));
    EXPECT_STREQ(s.GetString(), "abc");
    EXPECT_EQ(s.AllocMemSize(), 16u);
    TextA<8> t("abcdef");
    EXPECT_TRUE(t.Truncate(2));
    EXPECT_STREQ(t.GetString(), "ab");
}

// Same-family assignment stores as much as fits and still reports the cut. With capacity 4, three
// characters and the terminator remain.
TEST_F(StringStorage, FixedAssignmentCutsAndAnswersFalse)
{
    TextA<4> t;
    EXPECT_FALSE(t.SetString("abcdef"));
    EXPECT_STREQ(t.GetString(), "abc");
    EXPECT_TRUE(t.SetString("abc"));
    EXPECT_STREQ(t.GetString(), "abc");
    // The given count, not the text's length, is tested against the capacity.
    EXPECT_FALSE(t.SetString("ab", 10));
    EXPECT_STREQ(t.GetString(), "ab");
    // A null text counts as an empty one and is no failure.
    EXPECT_TRUE(t.SetString(static_cast<const char*>(nullptr)));
    EXPECT_STREQ(t.GetString(), "");
    TextA<4> c("abcdef");
    EXPECT_STREQ(c.GetString(), "abc");
    // Constructor and assignment operator cut in the same way but have no result to tell it.
    t = "xyzzy";
    EXPECT_STREQ(t.GetString(), "xyz");
}

// Unlike plain assignment, a conversion that does not fit leaves the string empty, not cut, so no
// partial character can remain.
TEST_F(StringStorage, ConversionIntoFixedStorageIsAllOrNothing)
{
    TextA<4> t("ab");
    EXPECT_FALSE(t.SetString(u"\u00e9\u00e9")); // four bytes and a terminator
    EXPECT_STREQ(t.GetString(), "");
    EXPECT_TRUE(t.SetString(u"\u00e9z"));
    EXPECT_STREQ(t.GetString(), "\xC3\xA9z");
    TextW<3> w;
    EXPECT_FALSE(w.SetString("abc"));
    EXPECT_EQ(w.GetLength(), 0u);
    const uint32 pair[] = {0x1F600, 0};
    // One code point above U+FFFF becomes two units, which with the terminator fill all three
    // places; the extra 'a' below needs a fourth.
    EXPECT_TRUE(w.SetString(pair));
    EXPECT_EQ(std::u16string(w.GetString()), u"\U0001F600");
    const uint32 three[] = {'a', 0x1F600, 0};
    EXPECT_FALSE(w.SetString(three));
    EXPECT_EQ(w.GetLength(), 0u);
}

TEST_F(StringStorage, ConvertingSettersOfHeapStrings)
{
    StringA a(u"Z\u00fcrich \U0001F600");
    EXPECT_STREQ(a.GetString(), "Z\xC3\xBCrich \xF0\x9F\x98\x80");
    StringA cut(u"abcdef", 3);
    EXPECT_STREQ(cut.GetString(), "abc");
    StringW w("Z\xC3\xBCrich");
    EXPECT_EQ(std::u16string(w.GetString()), u"Z\u00fcrich");
    StringW w2;
    const uint32 cps[] = {'a', 0x10400, 'b', 0};
    EXPECT_TRUE(w2.SetString(cps));
    EXPECT_EQ(std::u16string(w2.GetString()), u"a\U00010400b");
    StringA back;
    back = w2;
    // The literal is split because a hex escape would otherwise take the following 'b' as another
    // digit.
    EXPECT_STREQ(back.GetString(), "a\xF0\x90\x90\x80" "b");
    StringW fromA(a);
    EXPECT_EQ(std::u16string(fromA.GetString()), u"Z\u00fcrich \U0001F600");
}

// An append is all or nothing: "cd" would need five places of four, so not even the 'c' is stored.
// The counts below are totals, since the log keeps the lines of earlier calls.
TEST_F(StringStorage, FixedAppendThatDoesNotFitLogsAndKeeps)
{
    qortest::ScopedCaptureLog log;
    TextA<4> t("ab");
    t += "cd";
    EXPECT_STREQ(t.GetString(), "ab");
    EXPECT_EQ(Asserted(log, "pz::StringABase::operator+=", "false"), 1u);
    t += "c";
    EXPECT_STREQ(t.GetString(), "abc");
    t += 'd';
    EXPECT_STREQ(t.GetString(), "abc");
    EXPECT_EQ(Asserted(log, "pz::StringABase::operator+=", "false"), 2u);
    EXPECT_FALSE(t.SetLength(4));
    EXPECT_EQ(Asserted(log, "pz::StringABase::SetLength", "false"), 1u);
    t += static_cast<const char*>(nullptr);
    EXPECT_EQ(Asserted(log, "pz::StringABase::operator+=", "pszStr != nullptr"), 1u);
    // On fixed storage SetMaxSize logs an assertion in both calls, yet its result still tells
    // whether the length fits: 10 does not, 2 does.
    EXPECT_FALSE(t.SetMaxSize(10));
    EXPECT_TRUE(t.SetMaxSize(2));
    EXPECT_EQ(Asserted(log, "pz::StringABase::SetMaxSize", "IS_STRING_DYNAMIC()"), 2u);
    EXPECT_STREQ(t.GetString(), "abc");
}

TEST_F(StringStorage, HeapAppendGrowsAndCopesWithItsOwnText)
{
    StringA s("ab");
    s += 'c';
    s += "";
    s += '\0';
    EXPECT_STREQ(s.GetString(), "abc");
    // Appending the string to itself across a reallocation reads the moved text.
    for (int i = 0; i < 5; ++i)
        s += s.GetString();
    // Three characters doubled five times make 3 * 32 = 96.
    EXPECT_EQ(s.GetLength(), 96u);
    EXPECT_EQ(std::string(s.GetString(), 6), "abcabc");
    StringW w(u"x");
    w += "\xC3\xA9";
    w += u'y';
    EXPECT_EQ(std::u16string(w.GetString()), u"x\u00e9y");
}

TEST_F(StringStorage, SetLengthPadsOrCuts)
{
    TextA<4> t("a");
    EXPECT_TRUE(t.SetLength(3, '-'));
    EXPECT_STREQ(t.GetString(), "a--");
    StringA s("abcdef");
    // The pad character plays no part when the new length is shorter.
    EXPECT_TRUE(s.SetLength(2, 'x'));
    EXPECT_STREQ(s.GetString(), "ab");
    StringW w;
    EXPECT_TRUE(w.SetLength(3, u'z'));
    EXPECT_EQ(std::u16string(w.GetString()), u"zzz");
}

TEST_F(StringStorage, HeapFailureLeavesAValidString)
{
    StringA s("abc");
    {
        // The faults last only to the end of the inner block; the append after it shows that the
        // string is still usable.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(s.SetMaxSize(1000));
        s += std::string(100, 'x').c_str();
        EXPECT_FALSE(s.SetString(std::string(200, 'y').c_str()));
        // A constructor cannot report the refused block, so the string is simply empty.
        StringA fresh("some text");
        EXPECT_STREQ(fresh.GetString(), "");
        EXPECT_FALSE(fresh.Format_("%d", 12345));
    }
    EXPECT_STREQ(s.GetString(), "abc");
    s += "d";
    EXPECT_STREQ(s.GetString(), "abcd");
}

TEST_F(StringStorage, MoveAndDetachLeaveTheSourceEmpty)
{
    StringA a("hello");
    uint32 cap = a.AllocMemSize();
    StringA b(static_cast<StringA&&>(a));
    EXPECT_STREQ(b.GetString(), "hello");
    // The block itself changes hands, which is why the capacity comes along unchanged.
    EXPECT_EQ(b.AllocMemSize(), cap);
    EXPECT_EQ(a.AllocMemSize(), 1u);
    EXPECT_STREQ(a.GetString(), "");
    a = static_cast<StringA&&>(b);
    EXPECT_STREQ(a.GetString(), "hello");
    EXPECT_EQ(b.AllocMemSize(), 1u);
    // Detach hands the block to the caller, who must release it with HeapFree. A string without a
    // block of its own gives null, so the shared empty buffer is never handed out.
    char* block = a.Detach();
    EXPECT_STREQ(block, "hello");
    HeapFree(block);
    EXPECT_EQ(a.Detach(), nullptr);
    StringW w(u"wide");
    StringW w2(static_cast<StringW&&>(w));
    EXPECT_EQ(w.AllocMemSize(), 2u);
    EXPECT_EQ(std::u16string(w2.GetString()), u"wide");
}

TEST_F(StringStorage, FormatIntoFixedAndHeap)
{
    TextA<4> t;
    EXPECT_TRUE(t.Format_("%d", 5));
    EXPECT_STREQ(t.GetString(), "5");
    // A cut is a success for Format_, whereas SetString answers false for it.
    EXPECT_TRUE(t.Format_("%s", "abcdef"));
    EXPECT_STREQ(t.GetString(), "abc");
    StringA s;
    EXPECT_TRUE(s.Format_("%s-%05d", std::string(300, 'q').c_str(), 42));
    EXPECT_EQ(s.GetLength(), 306u);
    EXPECT_STREQ(s.GetString() + 300, "-00042");
}

TEST_F(StringStorage, ViewsWriteOnlyWithinTheirBuffer)
{
    char buf[6] = "abc";
    // The capacity includes the terminator: six bytes hold five characters, so the "f" is refused
    // whole while SetString below cuts to five.
    StringAS v(buf, sizeof buf);
    v += "de";
    EXPECT_STREQ(buf, "abcde");
    qortest::ScopedCaptureLog log;
    v += "f";
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(log.Matching("false").size(), 1u);
    EXPECT_FALSE(v.SetString("0123456789"));
    EXPECT_STREQ(buf, "01234");
}

TEST(StringWithoutPlatform, HeapStringsStayEmpty)
{
    // The rest is meaningful only while no platform data exists, so the test stops here if some is
    // present.
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    StringA s("abc");
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_FALSE(s.SetMaxSize(4));
    // Inline storage needs no heap and works regardless.
    TextA<8> t("abc");
    EXPECT_STREQ(t.GetString(), "abc");
}

} // namespace

} // namespace StringBase_test
} // namespace

/*
 * Exercises the string classes of both character widths: owning strings, fixed strings that carry
 * their storage, and views on a buffer of the caller. Behaviour common to both widths runs as
 * typed tests, while differences have tests of their own. Results are mostly compared through one
 * narrow text form. Captured logs show which assertions fired, and a heap made to refuse requests
 * shows how many allocations an operation needs and what it leaves behind when it gets none. One
 * table of fields drives both the splitting and the tokenizer tests, so the two must agree.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/Platform.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace DString_test {

namespace {

using namespace pz;

class DString : public qortest::PlatformTest {};

// Both families through one UTF-8 view of their text.
std::string Text(const StringABase& s) { return s.GetString(); }
// The narrow temporary lives until the return value has been built, so its characters are copied
// in time.
std::string Text(const StringWBase& s) { return StringA(s).GetString(); }

// The pattern joins function and condition, as in "<pz::StringW::Mid> (int32)nChars >= 0 (", so
// the same condition failing in another function is not counted.
size_t Asserted(const qortest::ScopedCaptureLog& log, const std::string& fn, const std::string& cond)
{
    return log.Matching("<" + fn + "> " + cond + " (").size();
}

// Reads the first 32 bits of the string object itself, not of its text. The tests expect a storage
// flag in the high bits and the capacity below it: 0x80000001 for an empty dynamic string,
// 0x20000004 for a TextA<4>, 0x40000008 for a view of 8 characters. A member placed in front of
// that word would break these checks.
uint32 Header(const void* s) { return *static_cast<const uint32*>(s); }

template <class S> class DStringFamily : public qortest::PlatformTest {};
using Families = ::testing::Types<StringA, StringW>;
// Each typed test runs once per class. Literals therefore go through S("...").GetPtr() wherever a
// pointer of the matching character type is needed.
TYPED_TEST_SUITE(DStringFamily, Families);

// ---- Construction ----

TEST_F(DString, ConstructorsOfStringA)
{
    const wchar wide[] = u"h\u00e9llo";
    StringW w(u"w\u00e9");
    TextA<8> fixed("fix");
    // A case builds its string only when the loop calls make, so the locals captured by reference
    // must stay alive until the loop is done.
    struct Case {
        const char* name;
        std::function<StringA()> make;
        const char* expected;
    };
    const Case cases[] = {
        {"NullText", [] { return StringA(static_cast<const char*>(nullptr)); }, ""},
        {"EmptyText", [] { return StringA(""); }, ""},
        {"NullWide", [] { return StringA(static_cast<const wchar*>(nullptr)); }, ""},
        {"Counted", [] { return StringA("abcdef", 3); }, "abc"},
        {"CountedStopsAtZero", [] { return StringA("ab\0cd", 4); }, "ab"},
        {"CountedNull", [] { return StringA(static_cast<const char*>(nullptr), 3); }, ""},
        {"CountedWide", [&] { return StringA(wide, 2); }, "h\xC3\xA9"},
        {"Char", [] { return StringA('x'); }, "x"},
        {"CharZero", [] { return StringA('\0'); }, ""},
        {"WideChar", [] { return StringA(u'\u00e9'); }, "\xC3\xA9"},
        {"WideCharZero", [] { return StringA(u'\0'); }, ""},
        {"Repeat", [] { return StringA(3, 'x'); }, "xxx"},
        {"RepeatZero", [] { return StringA(0, 'x'); }, ""},
        {"RepeatNegative", [] { return StringA(-5, 'x'); }, ""},
        {"FromWideString", [&] { return StringA(w); }, "w\xC3\xA9"},
        {"FromFixed", [&] { return StringA(fixed); }, "fix"},
    };
    for (const Case& c : cases) {
        StringA s = c.make();
        EXPECT_EQ(Text(s), c.expected) << c.name;
        // An empty result owns nothing.
        if (!*c.expected) {
            // Empty strings point at one shared buffer, and the reported size of 1 byte is the
            // terminator alone.
            EXPECT_EQ(s.GetPtr(), Platform::PPlatformData::pGlobalEmptyStringA) << c.name;
            EXPECT_EQ(s.AllocMemSize(), 1u) << c.name;
        }
    }
}

TEST_F(DString, ConstructorsOfStringW)
{
    struct Case {
        const char* name;
        std::function<StringW()> make;
        std::u16string expected;
    };
    const Case cases[] = {
        {"Utf8", [] { return StringW("h\xC3\xA9"); }, u"h\u00e9"},
        {"Counted", [] { return StringW(u"abc", 2); }, u"ab"},
        {"CountedUtf8", [] { return StringW("abc", 1); }, u"a"},
        {"NullText", [] { return StringW(static_cast<const wchar*>(nullptr)); }, u""},
        {"ByteChar", [] { return StringW('a'); }, u"a"},
        {"WideChar", [] { return StringW(u'\u00e9'); }, u"\u00e9"},
        {"RepeatOne", [] { return StringW(1, u'x'); }, u"x"},
        {"RepeatZero", [] { return StringW(0, u'x'); }, u""},
        {"RepeatNegative", [] { return StringW(-1, u'x'); }, u""},
        {"FromNarrow", [] { return StringW(StringA("n\xC3\xA9")); }, u"n\u00e9"},
    };
    for (const Case& c : cases) {
        StringW s = c.make();
        EXPECT_EQ(std::u16string(s.GetString()), c.expected) << c.name;
        if (c.expected.empty()) {
            // The terminator is one 16-bit unit, hence 2 bytes where the narrow class reports 1.
            EXPECT_EQ(s.AllocMemSize(), 2u) << c.name;
        }
    }
}

// ---- Move and detach ----

TYPED_TEST(DStringFamily, MovedFromStringIsEmptyWithCapacityOne)
{
    using S = TypeParam;
    // The operand of sizeof is not evaluated, so no string is built here; the result is 1 for
    // StringA and 2 for StringW.
    const uint32 unit = sizeof(*S().GetPtr());
    S a("some longer text");
    const uint32 cap = a.GetCapacity();
    // Address and capacity are noted before the move, so that the checks below can tell a
    // handed-over block from a copy of the text.
    const auto* block = a.GetPtr();
    S b(static_cast<S&&>(a));
    EXPECT_EQ(b.GetPtr(), block);
    EXPECT_EQ(b.GetCapacity(), cap);
    EXPECT_EQ(a.GetCapacity(), 1u);
    EXPECT_EQ(a.AllocMemSize(), unit);
    EXPECT_EQ(Header(&a), 0x80000001u);
    EXPECT_TRUE(a.IsEmpty());
    // The source stays fully usable.
    a += S("again").GetPtr();
    EXPECT_EQ(Text(a), "again");

    // Move assignment frees the target's old block (the leak check sees it) and empties the source.
    a = static_cast<S&&>(b);
    EXPECT_EQ(Text(a), "some longer text");
    EXPECT_EQ(b.AllocMemSize(), unit);
    // A self-move must keep the text: an assignment that freed the target's block before looking
    // at the source would lose it.
    S& self = a;
    a = static_cast<S&&>(self);
    EXPECT_EQ(Text(a), "some longer text");
}

TYPED_TEST(DStringFamily, DetachHandsOverTheBlock)
{
    using S = TypeParam;
    S empty;
    // An empty string has no block to give, so the caller gets null and not a pointer that must
    // never reach HeapFree.
    EXPECT_EQ(empty.Detach(), nullptr);
    EXPECT_EQ(empty.GetCapacity(), 1u);
    S s("abc");
    // The caller now owns the block and has to release it with HeapFree. The temporary S(block)
    // below only copies the text, which is why the block can still be freed after it.
    auto* block = s.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Text(S(block)), "abc");
    HeapFree(block);
    EXPECT_EQ(Header(&s), 0x80000001u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Detach(), nullptr);
}

// ---- Pieces ----

TYPED_TEST(DStringFamily, Pieces)
{
    using S = TypeParam;
    struct Case {
        const char* name;
        const char* text;
        std::function<S(const S&)> cut;
        const char* expected;
    };
    // Counts beyond the text are cut to what is there, and a start at or past the end gives an
    // empty piece. Substring differs: it runs from the start index up to the first delimiter, so
    // "a=b=c" from 2 gives "b", but without a match it returns the whole text from index 0, as
    // "key=value" with '#' from 2 does. The bool chooses between a set of characters and one text:
    // "--" as a text passes over the single '-' in "a-b--c" and gives "a-b".
    const Case cases[] = {
        {"LeftBeyond", "abc", [](const S& s) { return s.Left(10); }, "abc"},
        {"LeftSome", "abc", [](const S& s) { return s.Left(2); }, "ab"},
        {"LeftZero", "abc", [](const S& s) { return s.Left(0); }, ""},
        {"RightSome", "abc", [](const S& s) { return s.Right(2); }, "bc"},
        {"RightBeyond", "abc", [](const S& s) { return s.Right(10); }, "abc"},
        {"RightZero", "abc", [](const S& s) { return s.Right(0); }, ""},
        {"MidAtEnd", "abc", [](const S& s) { return s.Mid(3); }, ""},
        {"MidPastEnd", "abc", [](const S& s) { return s.Mid(7); }, ""},
        {"MidToEnd", "abc", [](const S& s) { return s.Mid(1); }, "bc"},
        {"MidCountClamped", "abc", [](const S& s) { return s.Mid(1, 10); }, "bc"},
        {"MidCount", "abcd", [](const S& s) { return s.Mid(1, 2); }, "bc"},
        {"MidCountPastEnd", "abc", [](const S& s) { return s.Mid(5, 1); }, ""},
        {"MidOfEmpty", "", [](const S& s) { return s.Mid(0, 1); }, ""},
        {"SubstringUpToChar", "key=value", [](const S& s) { return s.Substring('=', 0); }, "key"},
        {"SubstringMissingIsWhole", "key=value", [](const S& s) { return s.Substring('#', 2); }, "key=value"},
        {"SubstringFromStart", "a=b=c", [](const S& s) { return s.Substring('=', 2); }, "b"},
        {"SubstringCharAtStart", "=x", [](const S& s) { return s.Substring('=', 0); }, ""},
        {"SubstringStartPastEnd", "abc", [](const S& s) { return s.Substring('b', 9); }, "abc"},
        {"SubstringInSet", "a:b;c", [](const S& s) { return s.Substring(S(";:").GetPtr(), true, 2); }, "b"},
        {"SubstringText", "a--b--c", [](const S& s) { return s.Substring(S("--").GetPtr(), false, 3); }, "b"},
        {"SubstringTextIsNotASet", "a-b--c", [](const S& s) { return s.Substring(S("--").GetPtr(), false, 0); }, "a-b"},
        {"SubstringTextMissing", "abc", [](const S& s) { return s.Substring(S("zz").GetPtr(), false, 1); }, "abc"},
    };
    for (const Case& c : cases) {
        const S src(c.text);
        EXPECT_EQ(Text(c.cut(src)), c.expected) << c.name;
        EXPECT_EQ(Text(src), c.text) << c.name;
    }
}

TYPED_TEST(DStringFamily, PiecesAllocateOnce)
{
    using S = TypeParam;
    const S src("hello world");
    const std::function<S()> cuts[] = {
        [&] { return src.Left(5); },
        [&] { return src.Right(5); },
        [&] { return src.Mid(6, 5); },
        [&] { return src.Substring(' ', 0); },
    };
    const char* expected[] = {"hello", "world", "world", "hello"};
    for (size_t i = 0; i < 4; ++i) {
        // Declared ahead of the faults so that it outlives them. Assigning the result to it must
        // move the block, since a copy would need the second request, the one that is refused.
        S piece;
        {
            // Only the first request may be needed: a second one would be refused.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
            piece = cuts[i]();
        }
        EXPECT_EQ(Text(piece), expected[i]) << i;
    }
}

TEST_F(DString, MidWithNegativeCountDiffersBetweenFamilies)
{
    qortest::ScopedCaptureLog log;
    StringA a("abc");
    // The count is unsigned, so -1 arrives as 0xFFFFFFFF. StringA treats a count with the top bit
    // set as nothing to copy and logs no assertion.
    EXPECT_EQ(Text(a.Mid(0, static_cast<uint32>(-1))), "");
    EXPECT_EQ(Text(a.Mid(1, 0x80000000u)), "");
    EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 0u);

    StringW w(u"abc");
    // StringW logs an assertion for the same counts and then takes the rest of the text, so a
    // start of 1 gives "bc". The two calls account for the 2 entries expected below.
    EXPECT_EQ(Text(w.Mid(0, static_cast<uint32>(-1))), "abc");
    EXPECT_EQ(Text(w.Mid(1, 0x80000000u)), "bc");
    EXPECT_EQ(Asserted(log, "pz::StringW::Mid", "(int32)nChars >= 0"), 2u);
}

TEST_F(DString, GetSubStringAssertsAndClamps)
{
    struct Case {
        // The stop index is exclusive: 1 to 3 of "abcd" is "bc", and equal indexes give an empty
        // string.
        uint32 start, stop;
        const char* expected;
        // Null when the indexes are in order and no assertion may be logged.
        const char* asserted;
    };
    // A stop past the end is cut to the length after the assertion, so 1 to 9 still gives "bcd".
    // For 7 to 9 both indexes lie outside, yet a single assertion is expected.
    const Case cases[] = {
        {1, 3, "bc", nullptr},
        {0, 4, "abcd", nullptr},
        {2, 2, "", nullptr},
        {3, 1, "", "nStart <= nStop"},
        {1, 9, "bcd", "nStop <= GetLength()"},
        {7, 9, "", "nStop <= GetLength()"},
    };
    const StringW s(u"abcd");
    for (const Case& c : cases) {
        // A new capture for each case keeps the entries of earlier cases out of the count.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Text(s.GetSubString(c.start, c.stop)), c.expected) << c.start << "," << c.stop;
        EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), c.asserted ? 1u : 0u) << c.start << "," << c.stop;
        if (c.asserted) {
            EXPECT_EQ(Asserted(log, "pz::StringW::GetSubString", c.asserted), 1u) << c.asserted;
        }
    }
}

TYPED_TEST(DStringFamily, TrimmedTrimsBothEndsInPlace)
{
    using S = TypeParam;
    // The blank between "ab" and "c" has to survive; only the ends are trimmed.
    S s(" \t ab c\r\n");
    S& r = s.Trimmed();
    EXPECT_EQ(&r, &s);
    EXPECT_EQ(Text(s), "ab c");
    S blank("   ");
    EXPECT_EQ(Text(blank.Trimmed()), "");
}

// ---- Split and Token ----

struct SplitCase {
    const char* text;
    const char* delimiters;
    // When set, fields without characters are left out, so adjacent delimiters act as one.
    bool skipEmpty;
    std::vector<std::string> fields;
};

// A delimiter closes the field before it and does not open another at the end of the text: "a,,b,"
// gives "a", "" and "b" but no fourth field, "," gives one empty field, and an empty text gives
// none. The delimiters are a set of characters, and an empty set leaves the text in one piece.
const SplitCase kSplitCases[] = {
    {"a,,b,", ",", false, {"a", "", "b"}},
    {"a,,b,", ",", true, {"a", "b"}},
    {",a", ",", false, {"", "a"}},
    {",a", ",", true, {"a"}},
    {"", ",", false, {}},
    {"", ",", true, {}},
    {",", ",", false, {""}},
    {",,", ",", true, {}},
    {"abc", ",", false, {"abc"}},
    {"abc", "", false, {"abc"}},
    {"a;b,c", ",;", false, {"a", "b", "c"}},
    {";,a;;b", ",;", true, {"a", "b"}},
};

TYPED_TEST(DStringFamily, SplitFields)
{
    using S = TypeParam;
    for (const SplitCase& c : kSplitCases) {
        deque<S> out;
        // The text and the delimiters are temporaries that end with this statement, so the fields
        // read afterwards must hold their own characters.
        EXPECT_TRUE(S(c.text).Split(&out, S(c.delimiters).GetPtr(), c.skipEmpty)) << c.text;
        std::vector<std::string> got;
        for (const S& f : out)
            got.push_back(Text(f));
        EXPECT_EQ(got, c.fields) << "'" << c.text << "' skip " << c.skipEmpty;
    }
}

TYPED_TEST(DStringFamily, SplitAppendsAndRefusesNulls)
{
    using S = TypeParam;
    deque<S> out;
    out.push_back(S("kept"));
    const S text("x y");
    EXPECT_TRUE(text.Split(&out, S(" ").GetPtr(), false));
    // The field that was there before stays in front, and "x" and "y" are added behind it.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Text(out[0]), "kept");
    EXPECT_EQ(Text(out[2]), "y");
    // A missing target or a missing delimiter text is refused with false, and the fields already
    // collected are left alone.
    EXPECT_FALSE(text.Split(nullptr, S(" ").GetPtr(), false));
    EXPECT_FALSE(text.Split(&out, nullptr, false));
    EXPECT_EQ(out.size(), 3u);
}

// The tokenizer yields the fields Split gives with the same flag, then null for good.
TEST_F(DString, TokenMatchesSplit)
{
    for (const SplitCase& c : kSplitCases) {
        const StringW text(c.text), delimiters(c.delimiters);
        Token<StringW> token(text.GetPtr(), delimiters.GetPtr(), c.skipEmpty);
        std::vector<const wchar*> pieces;
        // No row has more than three fields; the limit of 10 ends the loop even if the tokenizer
        // never returns null.
        for (const wchar* p = token(); p && pieces.size() < 10; p = token())
            pieces.push_back(p);
        EXPECT_EQ(token(), nullptr) << c.text;
        // Every piece is still readable: the tokens live in the tokenizer's own copy.
        std::vector<std::string> got;
        for (const wchar* p : pieces)
            got.push_back(Text(StringW(p)));
        EXPECT_EQ(got, c.fields) << "'" << c.text << "' skip " << c.skipEmpty;
    }
    // The caller's text is not cut.
    StringW text(u"a,b");
    Token<StringW> token(text.GetPtr(), u",", false);
    token();
    EXPECT_EQ(Text(text), "a,b");
}

TEST_F(DString, TokenOfNullTexts)
{
    // A null text gives no token at all, even with empty fields wanted.
    Token<StringW> none(nullptr, u",", false);
    EXPECT_EQ(none(), nullptr);
    // A null delimiter text acts like an empty set: the whole text is the one token.
    Token<StringW> noSet(u"a,b", nullptr, true);
    const wchar* all = noSet();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Text(StringW(all)), "a,b");
    EXPECT_EQ(noSet(), nullptr);
}

// ---- Hexadecimal and URL forms ----

TEST_F(DString, StringToHexa)
{
    // Each byte becomes two lower-case digits with a leading zero where needed, so 0x01 gives
    // "01". The byte 0xff must not be widened with its sign, which would print more than two
    // digits. An empty text still gets the prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"AB", "0x4142"},
        {"", "0x"},
        {"\xff\x10\x01", "0xff1001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(StringA::StringToHexa(StringA(c.first))), c.second) << c.second;
}

TEST_F(DString, HexaToString)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Text without the prefix, or with nothing behind it, comes back unchanged. Digits are taken
    // in pairs and an odd last one is dropped: "0x414" gives "A" and "0x4" nothing. "0x0041"
    // decodes to a zero byte first, which ends the text, so it reads as empty.
    const Case cases[] = {
        {"0x4142", "AB"},
        {"0x414", "A"},
        {"0X41", "A"},
        {"0x4", ""},
        {"4142", "4142"},
        {"0x", "0x"},
        {"1x41", "1x41"},
        {"0x0041", ""},
        {"0xff10", "\xff\x10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(StringA::HexaToString(StringA(c.text))), c.expected) << c.text;

    std::string bytes;
    // Starts at 1 because a zero byte would end the C string passed to StringA and cut off the
    // rest.
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    EXPECT_EQ(Text(StringA::HexaToString(StringA::StringToHexa(StringA(bytes.c_str())))), bytes);
}

TEST_F(DString, UrlEncodeAndDecode)
{
    struct Case {
        bool encode;
        const char* src;
        bool ok;
        const char* dst;
    };
    // Encoding leaves '/' and '~' alone and writes a space as %20 and a plus as %2B. Decoding also
    // accepts a bare plus as a space, so a real plus has to arrive as %2B. An escape with wrong
    // digits or one that is cut short makes the whole call fail.
    const Case cases[] = {
        {true, "a b+c/d~", true, "a%20b%2Bc/d~"},
        {true, "\xC3\xA9", true, "%C3%A9"},
        {true, "", true, ""},
        {false, "a+b%2Bc", true, "a b+c"},
        {false, "%41%4a", true, "AJ"},
        {false, "", true, ""},
        {false, "a%zz", false, ""},
        {false, "ab%4", false, ""},
    };
    for (const Case& c : cases) {
        // Starting with a long text shows that the result replaces the old content and that a
        // failed decode leaves the target empty, not half filled.
        StringA dst("previous content that is long");
        qortest::ScopedCaptureLog log;
        bool ok = c.encode ? StringA::UrlEncode(StringA(c.src), dst) : StringA::UrlDecode(StringA(c.src), dst);
        EXPECT_EQ(ok, c.ok) << c.src;
        EXPECT_EQ(Text(dst), c.dst) << c.src;
    }
    // Source and destination may be one string.
    StringA s("a b");
    // Clearing the destination before the source has been read would leave nothing to encode here.
    EXPECT_TRUE(StringA::UrlEncode(s, s));
    EXPECT_EQ(Text(s), "a%20b");
    EXPECT_TRUE(StringA::UrlDecode(s, s));
    EXPECT_EQ(Text(s), "a b");
}

// A refused heap gives empty results and leaves the shared empty buffer untouched.
TEST_F(DString, RefusedHeapGivesEmptyResults)
{
    const char* shared = Platform::PPlatformData::pGlobalEmptyStringA;
    StringA src("0x4142");
    StringA dst;
    // Refuses from the first request on, so the source strings above are built before this line.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_EQ(Text(StringA::StringToHexa(src)), "");
    EXPECT_EQ(Text(StringA::HexaToString(src)), "");
    EXPECT_FALSE(StringA::UrlEncode(src, dst));
    EXPECT_EQ(Text(src.Mid(2)), "");
    // The tokenizer needs memory for its own copy of the text; without it there are no tokens.
    Token<StringW> token(u",a,", u",", true);
    EXPECT_EQ(token(), nullptr);
    deque<StringA> out;
    // The temporary gets no block either and is empty, and splitting an empty text succeeds with
    // no fields.
    EXPECT_TRUE(StringA("a,b").Split(&out, ",", false));
    // A copy that ignored the refusal would write its characters into this buffer, and other empty
    // strings would then show them.
    EXPECT_EQ(shared[0], 0);
    EXPECT_EQ(shared[1], 0);
    EXPECT_EQ(Platform::PPlatformData::pGlobalEmptyString[0], 0);
}

// ---- Concatenation ----

TEST_F(DString, Concatenation)
{
    const StringA cd("cd");
    EXPECT_EQ(Text("ab" + cd), "abcd");
    // A null pointer on the left counts as an empty text.
    EXPECT_EQ(Text(static_cast<const char*>(nullptr) + cd), "cd");
    EXPECT_EQ(Text(cd + "ef"), "cdef");
    EXPECT_EQ(Text(cd + cd), "cdcd");
    EXPECT_EQ(Text(StringA() + ""), "");
    const StringW wcd(u"cd");
    EXPECT_EQ(Text(u"ab" + wcd), "abcd");
    EXPECT_EQ(Text(wcd + u"ef"), "cdef");
    EXPECT_EQ(Text(static_cast<const wchar*>(nullptr) + wcd), "cd");
    EXPECT_EQ(Text(cd), "cd");

    // On the right a null pointer also adds nothing but is reported by an assertion, once for each
    // family, hence the count of 2.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Text(cd + static_cast<const char*>(nullptr)), "cd");
    EXPECT_EQ(Text(wcd + static_cast<const wchar*>(nullptr)), "cd");
    EXPECT_EQ(log.Matching("pszStr != nullptr").size(), 2u);
}

// ---- Fixed strings and views ----

TEST_F(DString, FixedStringsCutAndNeverAllocate)
{
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    // The size includes the terminator, so four units hold three characters and the rest is cut.
    TextA<4> a("abcdef");
    EXPECT_EQ(Text(a), "abc");
    TextW<4> w(u"abcdef");
    EXPECT_EQ(std::u16string(w.GetString()), u"abc");
    TextA<4> none(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(Header(&a), 0x20000004u);

    TextA<33> key("store-");
    key += "0123456789";
    // The copy has storage of its own, so the later change of key must not show in it.
    TextA<33> copy(key);
    EXPECT_NE(copy.GetPtr(), key.GetPtr());
    key = "other";
    EXPECT_EQ(Text(copy), "store-0123456789");
    copy = key;
    EXPECT_EQ(Text(copy), "other");
    // With the heap refusing from the first request on, a count of zero means that none was made.
    EXPECT_EQ(faults.Refused(), 0u);
}

TEST_F(DString, ViewsLendTheirBuffer)
{
    char one[8] = "one";
    char two[4] = "xy";
    StringAS v1(one, sizeof one);
    StringAS v2(two, sizeof two);
    EXPECT_EQ(Header(&v1), 0x40000008u);
    // Assigning views copies the characters into the target's own buffer, cut to its size.
    v2 = v1;
    // The view still points at its own array; "one" and the terminator fill the 4 bytes exactly.
    EXPECT_EQ(v2.GetPtr(), two);
    EXPECT_STREQ(two, "one");
    // Writing through v1 afterwards must not reach the array behind v2, since only characters were
    // copied.
    v1 = "seven..";
    EXPECT_STREQ(two, "one");
    StringA longer("long text");
    v2 = longer;
    EXPECT_STREQ(two, "lon");

    wchar wbuf[4] = u"ab";
    StringWS wv(wbuf, 4);
    wv += u"c";
    EXPECT_EQ(std::u16string(wbuf), u"abc");
    // A second view on the same array takes up the text already there, "abc", which is what the
    // assignment below copies.
    StringWS wv2(wbuf, 4);
    wchar other[8] = u"";
    StringWS wv3(other, 8);
    wv3 = wv2;
    EXPECT_EQ(std::u16string(other), u"abc");
}

// A borrowed buffer belongs to its lender: no destruction, move or detach frees it or hands it
// to a string that would (the heap and the leak check would both see that).
TEST_F(DString, BorrowedBufferIsNeverFreedOrHandedOn)
{
    // The text ends at the first zero and reads "42". The units behind it are marks: the
    // comparison at the end covers all six, so a write past the terminator shows as well.
    const std::u16string content{u'4', u'2', 0, u'#', 42, 0};
    std::u16string lent = content;
    wchar* buf = &lent[0];
    {
        StringW s(u"own block");
        // The string owns a block at this point and has to release it before it takes the lent
        // buffer, or the leak check reports it.
        s.Borrow(buf, 6);
        EXPECT_EQ(s.GetPtr(), buf);
        EXPECT_EQ(Header(&s), 0x40000006u);
        EXPECT_EQ(Text(s), "42");

        // Moving from a borrowing string copies the text into a new block, and the source goes on
        // borrowing. Passing the pointer on would let the new owner free memory that is not its
        // own.
        StringW moved(static_cast<StringW&&>(s));
        EXPECT_TRUE(moved.IsDynamic());
        EXPECT_NE(moved.GetPtr(), buf);
        EXPECT_EQ(Text(moved), "42");
        EXPECT_EQ(s.GetPtr(), buf);
        StringW assigned(u"old");
        assigned = static_cast<StringW&&>(s);
        EXPECT_TRUE(assigned.IsDynamic());
        EXPECT_EQ(Text(assigned), "42");

        // Moved into, it owns the block it takes.
        StringW into;
        into.Borrow(buf, 6);
        into = StringW(u"taken");
        EXPECT_TRUE(into.IsDynamic());
        EXPECT_EQ(Text(into), "taken");
        StringW other(u"other");
        // The swap is made of three moves through a temporary. The borrowed text is copied into
        // that temporary first, so both strings own their blocks afterwards.
        std::swap(s, other);
        EXPECT_EQ(Text(s), "other");
        EXPECT_TRUE(other.IsDynamic());
        EXPECT_EQ(Text(other), "42");

        StringW detached;
        detached.Borrow(buf, 6);
        // There is no block to hand over, so the result is null, and the string drops the buffer
        // and becomes an empty dynamic one.
        EXPECT_EQ(detached.Detach(), nullptr);
        EXPECT_EQ(Header(&detached), 0x80000001u);

        qortest::ScopedCaptureLog log;
        StringW none(u"x");
        // Borrowing null is reported, and the string loses its old text "x" and ends empty.
        none.Borrow(nullptr, 4);
        EXPECT_EQ(log.Matching("pszStr != nullptr").size(), 1u);
        EXPECT_EQ(Header(&none), 0x80000001u);

        StringW last;
        // Still borrowing when the scope closes, so its destructor runs with the lent buffer in
        // place.
        last.Borrow(buf, 6);
    }
    EXPECT_EQ(lent, content);
}

TEST_F(DString, NullViewAssertsAndStaysEmpty)
{
    qortest::ScopedCaptureLog log;
    StringAS a(nullptr, 10);
    StringWS w(nullptr, 10);
    EXPECT_EQ(log.Matching("pszStr != nullptr").size(), 2u);
    EXPECT_TRUE(a.IsEmpty());
    // A view without a buffer has room for nothing, so setting a text fails and appending has no
    // effect.
    EXPECT_FALSE(a.SetString("x"));
    a += "y";
    w += u"y";
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(w.IsEmpty());
    // The appended "y" must not have landed in the shared empty buffer.
    EXPECT_EQ(Platform::PPlatformData::pGlobalEmptyStringA[0], 0);
}

} // namespace

} // namespace DString_test
} // namespace

#include <API/StdString.h>

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace StdString_test {

namespace {

using qor::StdString;

StdString Std(const char16_t* text)
{
    return StdString(text, -1);
}

struct StdResultCase {
    const char* what;
    const char16_t* text;
    std::function<long long(const StdString&)> op;
    long long expected;
};

TEST(StdString, ComparisonsSearchesAndNumbers)
{
    const StdResultCase cases[] = {
        {"nocase shorter first", u"b", [](const StdString& s) { return s.CompareCaseInsensitive(Std(u"AA")); }, -1},
        {"nocase same length", u"abc", [](const StdString& s) { return s.CompareCaseInsensitive(Std(u"ABD")); }, -1},
        {"nocase equal", u"ABC", [](const StdString& s) { return s.CompareCaseInsensitive(Std(u"abc")); }, 0},
        {"longer by length", u"abc", [](const StdString& s) { return s.CompareCaseSensitive(Std(u"ab")); }, 1},
        {"shorter by length", u"ab", [](const StdString& s) { return s.CompareCaseSensitive(u"abc"); }, -1},
        {"utf8 compare", u"h\u00e9", [](const StdString& s) { return s.CompareCaseSensitive("h\xC3\xA9"); }, 0},
        {"null compares as empty", u"a", [](const StdString& s) { return s.CompareCaseSensitive(static_cast<const char*>(nullptr)); }, 1},
        {"reverse from the end", u"banana", [](const StdString& s) { return s.FindStringReverse(u'a', -1); }, 5},
        {"reverse past the end", u"banana", [](const StdString& s) { return s.FindStringReverse(u'a', 6); }, -1},
        {"reverse text", u"banana", [](const StdString& s) { return s.FindStringReverse(u"an", -1); }, 3},
        {"find unit past end", u"ab", [](const StdString& s) { return s.FindString(u'a', 2); }, -1},
        {"find text", u"banana", [](const StdString& s) { return s.FindString(u"na", 3); }, 4},
        {"separators", u"a;b,c", [](const StdString& s) { return s.FindSeparators(u",;", 0); }, 1},
        {"empty separator set", u"a;b,c", [](const StdString& s) { return s.FindSeparators(u"", 0); }, -1},
        {"int with blanks", u" 42x", [](const StdString& s) { return s.ConvertToInt(0, -1); }, 42},
        {"large int", u"-9000000000", [](const StdString& s) { return s.ConvertToLargeInt(0, -1); }, -9000000000LL},
        {"int of a range", u"x123y", [](const StdString& s) { return s.ConvertToInt(1, 2); }, 12},
    };
    for (const StdResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(Std(c.text)), c.expected);
    }
}

struct StdEditCase {
    const char* what;
    const char16_t* text;
    std::function<void(StdString&)> op;
    std::u16string expected;
};

TEST(StdString, EditsLeaveTheExpectedText)
{
    const StdEditCase cases[] = {
        {"replace in set", u"a;b,c", [](StdString& s) { s.ReplaceInSet(u",;", u'_'); }, u"a_b_c"},
        {"replace in set with a member", u"a;b", [](StdString& s) { s.ReplaceInSet(u";", u';'); }, u"a;b"},
        {"replace all resumes after insert", u"aba", [](StdString& s) { s.ReplaceAllString(u"a", u"aa"); }, u"aabaa"},
        {"replace all of nothing", u"aba", [](StdString& s) { s.ReplaceAllString(u"", u"x"); }, u"aba"},
        {"truncate pads", u"ab", [](StdString& s) { s.TruncateString(5); }, std::u16string(u"ab\0\0\0", 5)},
        {"truncate to zero", u"ab", [](StdString& s) { s.TruncateString(0); }, u""},
        {"trim", u"  x y\t", [](StdString& s) { s.TrimString(); }, u"x y"},
        {"trim vertical tab", u"\vx\f", [](StdString& s) { s.TrimString(); }, u"x"},
        {"format does nothing", u"keep", [](StdString& s) { s.FormatString(u"%d", 5); }, u"keep"},
        {"null utf8 keeps", u"keep", [](StdString& s) { EXPECT_EQ(s.Assign(static_cast<const char*>(nullptr), 5), 0); }, u"keep"},
        {"utf8 whole", u"", [](StdString& s) { s.Assign("abc", -1); }, u"abc"},
        {"utf32 pair", u"", [](StdString& s) { s.Assign(U"x\U0001F600", -1); }, u"x\U0001F600"},
        {"remove to end", u"abcdef", [](StdString& s) { s.Remove(2, -1); }, u"ab"},
        {"replace range", u"abcdef", [](StdString& s) { s.ReplaceString(u"X", 1, 3); }, u"aXef"},
        {"upper range", u"abcd", [](StdString& s) { s.ConvertToUpper(1, 3); }, u"aBCd"},
        {"upper leaves non-ascii", u"\u00e9a", [](StdString& s) { s.ConvertToUpper(0, -1); }, u"\u00e9A"},
        {"prepend and append", u"b", [](StdString& s) { s.PrependString("a", -1); s.AppendString(u"cd", 1); }, u"abc"},
    };
    for (const StdEditCase& c : cases) {
        SCOPED_TRACE(c.what);
        StdString s = Std(c.text);
        c.op(s);
        EXPECT_EQ(static_cast<const std::u16string&>(s), c.expected);
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
    }
}

// The text of the standard exception op raises, or "nothing thrown".
template <class F> std::string ThrownText(F&& op)
{
    try {
        op();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(StdString, ConversionsAndTheirStandardExceptions)
{
    EXPECT_EQ(Std(u"abc").ConvertToString32(1, 2), U"bc");
    EXPECT_EQ(Std(u"a\U0001F600").ConvertToString(0, -1), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Std(u"abc").ConvertToString(3, -1), "");

    EXPECT_THROW(Std(u"x").ConvertToInt(0, -1), std::invalid_argument);
    EXPECT_EQ(ThrownText([] { Std(u"x").ConvertToInt(0, -1); }), "stoi");
    EXPECT_THROW(Std(u"99999999999").ConvertToInt(0, -1), std::out_of_range);
    EXPECT_EQ(ThrownText([] { Std(u"99999999999").ConvertToInt(0, -1); }), "stoi");
    EXPECT_EQ(ThrownText([] { Std(u"").ConvertToFloat(0, -1); }), "stod");

    StdString s = Std(u"keep");
    EXPECT_THROW(s.Assign("a\xFF", -1), std::range_error);
    EXPECT_EQ(ThrownText([&] { s.AppendString("\xFF", -1); }), "wstring_convert::from_bytes");
    EXPECT_EQ(static_cast<const std::u16string&>(s), u"keep");
    const char16_t lone[] = {0xD800, u'a', 0};
    EXPECT_EQ(ThrownText([&] { Std(lone).ConvertToString(0, -1); }), "wstring_convert::to_bytes");
    EXPECT_THROW(s.Remove(5, 1), std::out_of_range);
    EXPECT_THROW(s.InsertString(u"x", 9), std::out_of_range);
}

// The standard converter stops quietly before a sequence the end of its input cuts off; such input
// is as invalid as any other, wherever the bad unit or byte stands.
TEST(StdString, UnpairedSurrogatesAndCutUtf8RaiseWhereverTheyStand)
{
    const std::u16string toBytes[] = {
        {0xD800}, {u'a', 0xD800}, {u'a', 0xD83D, u'b', 0xD800}, {0xDC00}, {u'a', 0xDC00}, {0xDE00, 0xD83D},
    };
    for (const std::u16string& units : toBytes) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(units.begin(), units.end())));
        const StdString text(units.data(), static_cast<int>(units.size()));
        EXPECT_EQ(ThrownText([&] { text.ConvertToString(0, -1); }), "wstring_convert::to_bytes");
    }

    const char* const fromBytes[] = {"\xC3", "a\xC3", "a\xE2\x82", "\xF0\x9F\x98"};
    for (const char* bytes : fromBytes) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        StdString s = Std(u"keep");
        EXPECT_EQ(ThrownText([&] { s.Assign(bytes, -1); }), "wstring_convert::from_bytes");
        EXPECT_EQ(ThrownText([&] { s.AppendString(bytes, -1); }), "wstring_convert::from_bytes");
        EXPECT_EQ(ThrownText([&] { s.PrependString(bytes, -1); }), "wstring_convert::from_bytes");
        EXPECT_EQ(ThrownText([&] { StdString made(bytes, -1); }), "wstring_convert::from_bytes");
        EXPECT_EQ(static_cast<const std::u16string&>(s), u"keep");
    }

    // A range that cuts a pair leaves its high half unpaired; whole sequences still convert.
    EXPECT_EQ(ThrownText([] { Std(u"a\U0001F600").ConvertToString(0, 2); }), "wstring_convert::to_bytes");
    StdString whole = Std(u"");
    whole.Assign("\xC3\xA9\xF0\x9F\x98\x80", -1);
    EXPECT_EQ(static_cast<const std::u16string&>(whole), u"\u00E9\U0001F600");
}

// Surrogates have no code point of their own: neither the UTF-32 form of a lone high half (which
// the converter leaves waiting for its pair) nor the UTF-8 bytes of one are valid; their neighbours
// U+D7FF and U+E000 are.
TEST(StdString, SurrogatesRefusedInUtf32AndUtf8FormsWhileTheirNeighboursConvert)
{
    const struct {
        const char* name;
        std::u16string units;
        const char* thrown; // null: converts to points
        std::u32string points;
    } toPoints[] = {
        {"U+D800 alone", {0xD800}, "wstring_convert::from_bytes", {}},
        {"a then U+D800", {u'a', 0xD800}, "wstring_convert::from_bytes", {}},
        {"U+DC00 alone", {0xDC00}, "wstring_convert::from_bytes", {}},
        {"U+D7FF", {0xD7FF}, nullptr, {0xD7FF}},
        {"U+E000", {0xE000}, nullptr, {0xE000}},
        {"a pair", {u'a', 0xD83D, 0xDE00}, nullptr, {u'a', 0x1F600}},
    };
    for (const auto& c : toPoints) {
        SCOPED_TRACE(c.name);
        const StdString text(c.units.data(), static_cast<int>(c.units.size()));
        if (c.thrown)
            EXPECT_EQ(ThrownText([&] { text.ConvertToString32(0, -1); }), c.thrown);
        else
            EXPECT_EQ(text.ConvertToString32(0, -1), c.points);
    }

    const struct {
        const char* name;
        const char* bytes;
        const char16_t* units; // null: refused
    } fromBytes[] = {
        {"ED A0 80 (U+D800)", "\xED\xA0\x80", nullptr},
        {"a then ED A0 80", "a\xED\xA0\x80", nullptr},
        {"ED BF BF (U+DFFF)", "\xED\xBF\xBF", nullptr},
        {"ED 9F BF (U+D7FF)", "\xED\x9F\xBF", u"\uD7FF"},
        {"EE 80 80 (U+E000)", "\xEE\x80\x80", u"\uE000"},
    };
    for (const auto& c : fromBytes) {
        SCOPED_TRACE(c.name);
        StdString s = Std(u"keep");
        if (!c.units) {
            EXPECT_EQ(ThrownText([&] { s.Assign(c.bytes, -1); }), "wstring_convert::from_bytes");
            EXPECT_EQ(ThrownText([&] { s.AppendString(c.bytes, -1); }), "wstring_convert::from_bytes");
            EXPECT_EQ(ThrownText([&] { StdString made(c.bytes, -1); }), "wstring_convert::from_bytes");
            EXPECT_EQ(static_cast<const std::u16string&>(s), u"keep");
        } else {
            s.Assign(c.bytes, -1);
            EXPECT_EQ(static_cast<const std::u16string&>(s), c.units);
        }
    }
}

TEST(StdString, DeletesItselfOnLastRelease)
{
    auto* s = new StdString(u"x", -1);
    EXPECT_EQ(s->getPointerManagement(), 1);
    s->AddRef();
    s->Release();
    EXPECT_EQ(s->GetRefCount(), 1);
    s->Release(); // freed here; a leak shows under the sanitizer build
}

} // namespace

} // namespace StdString_test
} // namespace

#include "support/CaptureLog.h"
#include "support/CommaLocale.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>

namespace {
namespace StringFormatLocal_test {

namespace {

using namespace pz;

TLanguageCode Lang(const char* code)
{
    TLanguageCode lang;
    lang.m_Language = static_cast<int32>(static_cast<uint32>(static_cast<unsigned char>(code[0])) |
                                         static_cast<uint32>(static_cast<unsigned char>(code[1])) << 8 |
                                         static_cast<uint32>(static_cast<unsigned char>(code[2])) << 16);
    return lang;
}

std::string U8(const char16_t* s)
{
    std::string out;
    for (; *s; ++s)
        out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

using qortest::CommaLocale;
using qortest::ScopedThreadLocale;

class LocalisedFormat : public qortest::PlatformTest {};

// The 8-bit family formats with the C library (six decimals for "%f"), the 16-bit one with the
// library's engine (two); both rewrite only the marked conversions.
TEST_F(LocalisedFormat, SeparatorOfTheLanguageOnPlainAndPrecisionForms)
{
    struct {
        const char* lang;
        const char* format;
        double value;
        const char* textA;
        const char* textW;
    } cases[] = {
        {"deu", "%.2f", 3.5, "3,50", "3,50"},
        {"eng", "%.2f", 3.5, "3.50", "3.50"},
        {"fra", "%f", 1.25, "1,250000", "1,25"},
        {"tur", "v=%.1f;", 2.5, "v=2,5;", "v=2,5;"},
        {"jpn", "%.1f", 2.5, "2.5", "2.5"},
        // Forms that keep the formatter's separator.
        {"deu", "%5.2f", 3.5, " 3.50", "3.50"},
        {"deu", "%e", 3.5, "3.500000e+00", ""},
        // No separator to rewrite is no failure (the UTF-16 engine reads precision 0 as none).
        {"deu", "%.0f km", 3.0, "3 km", "3,00 km"},
    };
    for (const auto& c : cases) {
        StringA a("old");
        EXPECT_TRUE(a.FormatL_(Lang(c.lang), c.format, c.value)) << c.format;
        EXPECT_STREQ(a.GetString(), c.textA) << c.lang << " " << c.format;
        if (!*c.textW)
            continue;
        StringW fw(c.format);
        StringW w(u"old");
        EXPECT_TRUE(w.FormatL_(Lang(c.lang), fw.GetString(), c.value)) << c.format;
        EXPECT_EQ(U8(w.GetString()), c.textW) << c.lang << " " << c.format;
    }
    StringA lax;
    EXPECT_TRUE(lax.FormatL_(Lang("deu"), "%lf", 3.5));
    EXPECT_STREQ(lax.GetString(), "3.500000");
}

TEST_F(LocalisedFormat, OnlyTheNumbersChange)
{
    StringA a;
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%s %.2f %d.%d %.1f", "a.b,c", 1.5, 7, 8, 2.5));
    EXPECT_STREQ(a.GetString(), "a.b,c 1,50 7.8 2,5");
    // "%%f" is a literal text, not a conversion.
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "100%%f %.1f", 2.5));
    EXPECT_STREQ(a.GetString(), "100%f 2,5");
    // inf has no separator: a later number's is not taken for it.
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%f|%.1f|%s", HUGE_VAL, 2.5, "x.y"));
    EXPECT_STREQ(a.GetString(), "inf|2,5|x.y");
    StringW w;
    EXPECT_TRUE(w.FormatL_(Lang("spa"), u"%s %.2f %d.%d", u"a.b", 1.5, 7, 8));
    EXPECT_EQ(U8(w.GetString()), "a.b 1,50 7.8");
}

// A precision on another conversion, with no 'f' after it, used to loop without end while marking.
TEST_F(LocalisedFormat, PrecisionWithoutFixedPointNeedsNoMarker)
{
    StringA a;
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%.3s|%.4d", "abcdef", 7));
    EXPECT_STREQ(a.GetString(), "abc|0007");
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%.3s %.1f", "abcdef", 2.5));
    EXPECT_STREQ(a.GetString(), "abc 2,5");
    EXPECT_TRUE(a.FormatLI_("%.*s", 2, "xyz"));
    EXPECT_STREQ(a.GetString(), "xy");
    // The UTF-16 engine ignores a text's precision.
    StringW w;
    EXPECT_TRUE(w.FormatL_(Lang("deu"), u"%.3s|%d", u"abcdef", 7));
    EXPECT_EQ(U8(w.GetString()), "abcdef|7");
    EXPECT_TRUE(w.FormatL_(Lang("deu"), u"%.3s %.*f", u"abcdef", 1, 2.5));
    EXPECT_EQ(U8(w.GetString()), "abcdef 2,5");
    // A format ending in "%." stops at its end.
    EXPECT_FALSE(w.FormatL_(Lang("deu"), u"%."));
}

TEST_F(LocalisedFormat, PointAlwaysUnderACommaLocale)
{
    locale_t comma = CommaLocale();
    if (!comma)
        GTEST_SKIP() << "localedef (package locales) is not available";
    ScopedThreadLocale scoped(comma);
    StringA a;
    // The locale is in effect: plain formatting writes its comma.
    ASSERT_TRUE(a.Format_("%.1f", 2.5));
    ASSERT_STREQ(a.GetString(), "2,5");
    EXPECT_TRUE(a.FormatLI_("%.1f", 2.25));
    EXPECT_STREQ(a.GetString(), "2.2");
    EXPECT_TRUE(a.FormatLI_("%f;%.2f", 1.5, 3.5));
    EXPECT_STREQ(a.GetString(), "1.500000;3.50");
    EXPECT_TRUE(a.FormatL_(Lang("eng"), "%.2f", 3.5));
    EXPECT_STREQ(a.GetString(), "3.50");
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%.2f", 3.5));
    EXPECT_STREQ(a.GetString(), "3,50");
    // Unmarked forms keep what the locale wrote.
    EXPECT_TRUE(a.FormatLI_("%5.2f", 3.5));
    EXPECT_STREQ(a.GetString(), " 3,50");
    TextA<8> fixed;
    EXPECT_TRUE(fixed.FormatLI_("%.2f", 3.5));
    EXPECT_STREQ(fixed.GetString(), "3.50");
}

TEST_F(LocalisedFormat, FixedStorageAndCutOutput)
{
    // The markers take room while formatting: "\1" "3.50" "\1" fits eight characters.
    TextA<8> a;
    EXPECT_TRUE(a.FormatL_(Lang("deu"), "%.2f", 3.5));
    EXPECT_STREQ(a.GetString(), "3,50");
    TextW<8> w;
    EXPECT_TRUE(w.FormatL_(Lang("deu"), u"%.2f", 3.5));
    EXPECT_EQ(U8(w.GetString()), "3,50");

    // Cut inside the number: no marker is left behind, and the result says the text is short.
    TextA<5> shortA;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(shortA.FormatL_(Lang("deu"), "%.2f", 123.5));
        EXPECT_EQ(log.Matching("> false (").size(), 1u);
    }
    EXPECT_STREQ(shortA.GetString(), "123");
    TextW<5> shortW;
    EXPECT_FALSE(shortW.FormatL_(Lang("deu"), u"%.2f", 1.5));
    EXPECT_EQ(U8(shortW.GetString()), "1,5");
}

TEST_F(LocalisedFormat, RefusedHeapFails)
{
    StringA a("old");
    StringW w(u"old");
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_FALSE(a.FormatL_(Lang("deu"), "%.2f", 3.5));
    EXPECT_STREQ(a.GetString(), "");
    EXPECT_FALSE(w.FormatL_(Lang("deu"), u"%.2f", 3.5));
    EXPECT_EQ(U8(w.GetString()), "");
}

// ---- Arguments of the other family ----

class FormatArgs : public qortest::PlatformTest {};

TEST_F(FormatArgs, CopiesInTheOtherFamily)
{
    StringABase::TCharPtrArg a = StringABase::ProcessFormatArg(u"Z\u00FCrich");
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_STREQ(a.Get(), "Z\xC3\xBCrich");
    EXPECT_EQ(StringABase::ProcessFormatArg(u"").Get(), nullptr);
    EXPECT_EQ(StringABase::ProcessFormatArg(static_cast<const wchar*>(nullptr)).Get(), nullptr);
    StringWBase::TCharPtrArg w = StringWBase::ProcessFormatArg("Z\xC3\xBCrich");
    ASSERT_NE(w.Get(), nullptr);
    EXPECT_EQ(std::u16string(w.Get()), u"Z\u00FCrich");
    EXPECT_EQ(StringWBase::ProcessFormatArg("").Get(), nullptr);
    // A moved holder frees the block once.
    StringABase::TCharPtrArg moved(std::move(a));
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_STREQ(moved.Get(), "Z\xC3\xBCrich");
}

TEST_F(FormatArgs, WideArgumentAppendsAsUtf8)
{
    StringA a("x;");
    StringW w(u"Z\u00FCrich");
    EXPECT_TRUE(a.FormatAppend("name=%s", w));
    EXPECT_STREQ(a.GetString(), "x;name=Z\xC3\xBCrich");
    StringW empty;
    EXPECT_TRUE(a.FormatAppend<StringW&>("|%s|", empty));
    EXPECT_STREQ(a.GetString(), "x;name=Z\xC3\xBCrich||");
}

TEST_F(FormatArgs, FormatStringMakesANewString)
{
    EXPECT_STREQ(StringA::FormatString("n=%ld", 42L).GetString(), "n=42");
    EXPECT_STREQ(StringA::FormatString("plain").GetString(), "plain");
}

} // namespace

} // namespace StringFormatLocal_test
} // namespace

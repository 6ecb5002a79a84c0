/*
 * Tests the library's own UTF-16 formatting engine, the size estimate that goes with it, and the
 * string members built on both. The engine is first called directly, where it differs from the C
 * library in several forms. The estimate is then held against real output: it may be too large but
 * not too small, since heap strings reserve by it before formatting. The last part checks what the
 * members answer and keep when output is cut, empty or refused by the heap.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/String.h>
#include <Platform/Strings/StringFormat.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace StringFormat_test {

namespace {

using namespace pz;

// Returns the engine's output as a string, which lets a table hold the call next to its expected
// text. Output is cut at 2047 units, so cases have to stay below that.
std::u16string F(const char16_t* format, ...)
{
    char16_t buf[2048];
    va_list args;
    va_start(args, format);
    pz::vswprintf(buf, 2048, format, args);
    va_end(args);
    // The string is built up to the first zero, so it relies on the engine having terminated the
    // buffer.
    return buf;
}

// Makes 16-bit text printable in failure messages. Every unit from 0x80 up turns into '?', so a
// check of the exact characters must compare the 16-bit strings themselves.
std::string U8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

struct Case {
    // Only a label for the message; the call in the next field has its own copy of the format.
    const char* format;
    std::u16string got;
    std::u16string want;
};

void ExpectCases(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(U8(cases[i].got), U8(cases[i].want)) << cases[i].format;
}

TEST(WideFormat, IntegersSignsAndPadding)
{
    // Several forms differ from C: a precision on an integer is ignored ("%.3d" of 5 is "5"), and
    // "%p" takes a width only with the 0 flag, and not for null. Size prefixes narrow the argument
    // first: 0x12345 under 'h' is 0x2345, or 9029. A minus flag overrides 0, and a negative '*'
    // width means left alignment.
    const Case cases[] = {
        {"%5d", F(u"%5d", 42), u"   42"},
        {"%05d", F(u"%05d", -42), u"-0042"},
        {"%+d", F(u"%+d", 0), u"+0"},
        {"% d", F(u"% d", 7), u" 7"},
        {"%-5d|", F(u"%-5d|", 42), u"42   |"},
        {"%-05d|", F(u"%-05d|", -42), u"-42  |"},
        {"%*d", F(u"%*d", 5, 42), u"   42"},
        {"%*d neg", F(u"%*d|", -4, 42), u"42  |"},
        {"%.3d", F(u"%.3d", 5), u"5"},
        {"%u", F(u"%u", -1), u"4294967295"},
        {"%+u", F(u"%+u", 3), u"3"},
        {"%hhd", F(u"%hhd", 255), u"-1"},
        {"%hu", F(u"%hu", 0x12345), u"9029"},
        {"%lld", F(u"%lld", LLONG_MIN), u"-9223372036854775808"},
        {"%ld", F(u"%ld", -5L), u"-5"},
        {"%I64u", F(u"%I64u", ULLONG_MAX), u"18446744073709551615"},
        {"%I32d", F(u"%I32d", -9), u"-9"},
        {"%o", F(u"%o", 8), u"10"},
        {"%llo", F(u"%llo", ULLONG_MAX), u"1777777777777777777777"},
        {"%x", F(u"%x", 255), u"ff"},
        {"%04X", F(u"%04X", 255), u"00FF"},
        {"%3x", F(u"%3x", 0), u"  0"},
        {"%-4x|", F(u"%-4x|", 10), u"a   |"},
        {"%hhx", F(u"%hhx", 0x1FF), u"ff"},
        {"%llX", F(u"%llX", 0xDEADBEEFCAFEull), u"DEADBEEFCAFE"},
        {"%p", F(u"%p", reinterpret_cast<void*>(0xAB)), u"AB"},
        {"%8p", F(u"%8p", reinterpret_cast<void*>(0xAB)), u"AB"},
        {"%08p", F(u"%08p", reinterpret_cast<void*>(0xAB)), u"000000AB"},
        {"%08p null", F(u"%08p", nullptr), u"0"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(WideFormat, FixedPointDefaultsToTwoDecimalsAndRounds)
{
    // Halves round up here, so 1.25 gives "1.3", and a carry may add a digit, as 9.999 to "10.00"
    // shows. Zero without a precision prints as a bare "0", with one as "0.00". Width and plus
    // sign have no effect on 'f'.
    const Case cases[] = {
        {"%f", F(u"%f", 3.14159), u"3.14"},
        {"%.1f", F(u"%.1f", 1.25), u"1.3"},
        {"%.2f", F(u"%.2f", 9.999), u"10.00"},
        {"%.1f", F(u"%.1f", 0.96), u"1.0"},
        {"%f neg", F(u"%f", -1.5), u"-1.50"},
        {"%f zero", F(u"%f", 0.0), u"0"},
        {"%f -zero", F(u"%f", -0.0), u"0"},
        {"%.2f zero", F(u"%.2f", 0.0), u"0.00"},
        {"%8.2f", F(u"%8.2f", 1.5), u"1.50"},
        {"%+f", F(u"%+f", 2.0), u"2.00"},
        {"%.4f", F(u"%.4f", -12.34567), u"-12.3457"},
        {"%Lf", F(u"%Lf", 0.5), u"0.50"},
        {"%f 1e20", F(u"%f", 1e20), u"100000000000000000000.00"},
        {"%f inf", F(u"%f", HUGE_VAL), u"inf"},
        {"%f -inf", F(u"%f", -HUGE_VAL), u"-inf"},
        {"%f nan", F(u"%f", std::nan("")), u"nan"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
    // 309 integer digits, the point and two decimals.
    EXPECT_EQ(F(u"%f", DBL_MAX).size(), 312u);
}

TEST(WideFormat, ExponentFormsPrintAsTheCLibrary)
{
    // Unlike 'f', these forms honour width, flags and the default of six decimals. Zero padding
    // goes between sign and digits, while infinity is padded with blanks even under the 0 flag.
    const Case cases[] = {
        {"%e", F(u"%e", 12345.678), u"1.234568e+04"},
        {"%.2e", F(u"%.2e", -0.000123), u"-1.23e-04"},
        {"%12.3e", F(u"%12.3e", 1.5), u"   1.500e+00"},
        {"%-12.3e|", F(u"%-12.3e|", 1.5), u"1.500e+00   |"},
        {"%012.3e", F(u"%012.3e", -1.5), u"-001.500e+00"},
        {"%+e", F(u"%+e", 1.0), u"+1.000000e+00"},
        {"%g", F(u"%g", 0.0001), u"0.0001"},
        {"%g big", F(u"%g", 1e20), u"1e+20"},
        {"%G", F(u"%G", 1e-10), u"1E-10"},
        {"%#g", F(u"%#g", 1.0), u"1.00000"},
        {"%05e inf", F(u"%010e", HUGE_VAL), u"       inf"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(WideFormat, TextAndCharacters)
{
    // Width and precision are ignored for text and characters. A "%c" argument is reduced to 16
    // bits, so 0x10041 becomes 'A', and "%S" converts from UTF-8.
    const Case cases[] = {
        {"%s", F(u"<%s>", u"abc"), u"<abc>"},
        {"%s null", F(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {"%10s", F(u"%10s", u"ab"), u"ab"},
        {"%.1s", F(u"%.1s", u"ab"), u"ab"},
        {"%c", F(u"%c%c", 0x263A, 0x10041), u"\u263A\u0041"},
        {"%5C", F(u"%5C", u'z'), u"z"},
        {"%S", F(u"%S", "Z\xC3\xBCrich \xF0\x9F\x98\x80"), u"Z\u00FCrich \U0001F600"},
        {"%S null", F(u"%S", static_cast<const char*>(nullptr)), u"(null)"},
        {"%%", F(u"100%%"), u"100%"},
    };
    ExpectCases(cases, sizeof cases / sizeof cases[0]);
    // Compared unit by unit, because the table's comparison shows any non-ASCII character as '?'.
    EXPECT_EQ(F(u"%S", "Z\xC3\xBCrich"), u"Z\u00FCrich");
}

TEST(WideFormat, SkippedConversionsKeepTheArgumentsAligned)
{
    int stored = 77;
    // "%n" writes nothing, neither to the output nor through the pointer, but it does consume the
    // pointer; otherwise "%d" would print the wrong argument.
    EXPECT_EQ(F(u"%n|%d", &stored, 7), u"|7");
    EXPECT_EQ(stored, 77);
    // 'z', 'j', 't', 'E' and 'a' take no argument: the next conversion gets it.
    EXPECT_EQ(F(u"%zu %d", 5), u"u 5");
    EXPECT_EQ(F(u"%j%d", 6), u"6");
    EXPECT_EQ(F(u"%E%d", 3), u"3");
    // A dropped "%I" goes on with the character after the 'I'.
    EXPECT_EQ(F(u"%I5d", 1), u"5d");
    // In contrast to 'E', the lower-case 'e' takes its double.
    EXPECT_EQ(F(u"%e|%d", 2.5, 9), u"2.500000e+00|9");
}

// The format is copied into a block of exactly its size, so that a read past it is seen.
std::u16string Exact(const std::u16string& format)
{
    std::unique_ptr<char16_t[]> block(new char16_t[format.size() + 1]);
    std::memcpy(block.get(), format.c_str(), (format.size() + 1) * sizeof(char16_t));
    // The 12 is there for the '*' in "%.*".
    return F(block.get(), 12);
}

TEST(WideFormat, FormatEndingInsideASpecificationStopsThere)
{
    // Each tail breaks off at a different stage: after the percent sign, a flag, a width, a
    // precision or a size prefix. The text before it must still come out.
    for (const char16_t* tail : {u"%", u"%-", u"%05", u"%5.", u"%.*", u"%ll", u"%I", u"%h"})
        EXPECT_EQ(Exact(std::u16string(u"ab") + tail), u"ab") << U8(tail);
}

// The size includes the terminator. Output that fits returns its length, cut output returns the
// size itself: with 4, "abc" gives 3 and "abcdef" gives 4. A result equal to the size is therefore
// the sign of a cut.
TEST(WideFormat, CutOutputReportsTheSize)
{
    char16_t buf[8];
    // The filler shows whether anything is written behind the given size.
    std::fill(buf, buf + 8, u'#');
    EXPECT_EQ(pz::swprintf(buf, 4, u"abcdef"), 4u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');
    EXPECT_EQ(pz::swprintf(buf, 4, u"abc"), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(pz::swprintf(buf, 4, u"%d", 123456), 4u);
    EXPECT_EQ(std::u16string(buf), u"123");
    EXPECT_EQ(pz::swprintf(buf, 4, u"%.5f", 1.0), 4u);
    EXPECT_EQ(pz::swprintf(buf, 1, u"x"), 1u);
    EXPECT_EQ(buf[0], 0);
    // Empty output fits even into one unit, so it returns 0 and not 1.
    EXPECT_EQ(pz::swprintf(buf, 1, u""), 0u);
}

// ---- The estimate against the engine: a heap string formats without a cut ----

uint32 EstimateW(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32 n = EstimateFormatSizeW(format, args);
    // The estimate is held in a variable so that va_end runs before the return.
    va_end(args);
    return n;
}

uint32 EstimateA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const uint32 n = EstimateFormatSizeA(format, args);
    va_end(args);
    return n;
}

// Formats into a large buffer, requires the estimate to be no smaller than that length, then
// formats into a heap string and expects the same text. An estimate that is too low would show as
// a cut.
template <class... Args> void ExpectEstimateCovers(const char16_t* format, Args... args)
{
    std::unique_ptr<char16_t[]> full(new char16_t[8192]);
    const unsigned long n = pz::swprintf(full.get(), 8192, format, args...);
    // A return of 8192 would mean that the reference text itself was cut, which makes the checks
    // below worthless.
    ASSERT_LT(n, 8192u);
    EXPECT_GE(EstimateW(format, args...), n) << U8(format);
    StringW s;
    s.Format_(format, args...);
    EXPECT_EQ(U8(s.GetString()), U8(full.get())) << U8(format);
}

template <class... Args> void ExpectEstimateCoversA(const char* format, Args... args)
{
    // With no buffer, snprintf only returns the full length, which serves as the reference for the
    // 8-bit family.
    const int n = std::snprintf(nullptr, 0, format, args...);
    EXPECT_GE(EstimateA(format, args...), static_cast<uint32>(n)) << format;
}

class FormatEstimate : public qortest::PlatformTest {};

TEST_F(FormatEstimate, CoversTheEngineOnEveryConversion)
{
    const std::u16string longW(700, u'w');
    const std::string longA(700, 'a');
    // 306 bytes of UTF-8 become 303 units, since the two-byte character yields one and the
    // four-byte character two.
    const std::string multi = std::string(300, 'x') + "\xC3\xBC\xF0\x9F\x98\x80";
    ExpectEstimateCovers(u"%s|%S", longW.c_str(), longA.c_str());
    ExpectEstimateCovers(u"%S", multi.c_str());
    ExpectEstimateCovers(u"%s %S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr));
    // The '*' takes its width from the arguments, so the estimate has to read 200 there and stay
    // aligned for the values after it.
    ExpectEstimateCovers(u"%-300d|%0*lld|%llo", -1, 200, LLONG_MIN, ULLONG_MAX);
    ExpectEstimateCovers(u"%#x %#llX %I64u %hhd", 1u, ULLONG_MAX, ULLONG_MAX, -1);
    ExpectEstimateCovers(u"%-40p|%040p", reinterpret_cast<void*>(~uintptr_t(0)), reinterpret_cast<void*>(1));
    ExpectEstimateCovers(u"%f|%.60f", -DBL_MAX, DBL_MAX);
    // A large precision rules the length: sign, digit, point, 300 decimals and "e-308" add up to
    // 308 characters.
    ExpectEstimateCovers(u"%.300e|%-200g|%.150G", -DBL_MIN, 1e-300, 1.0 / 3);
    ExpectEstimateCovers(u"%#.0e %e %g", 1.0, -HUGE_VAL, std::nan(""));
    // Mixes in conversions that take no argument or print nothing; a miscount there would make the
    // estimate read the wrong arguments.
    ExpectEstimateCovers(u"%c%C%50c%n%%%E%zu", 'a', 'b', 'c', static_cast<int*>(nullptr), 5u);
    ExpectEstimateCovers(u"%I7%*.*d", 30, 5, 12);

    ExpectEstimateCoversA("%s|%.3s|%20s", longA.c_str(), longA.c_str(), "x");
    ExpectEstimateCoversA("%.40d|%+-50lld|%#o", -5, LLONG_MIN, 8);
    // The C library prints six decimals here, so the first number alone takes 1 + 309 + 1 + 6 =
    // 317 characters.
    ExpectEstimateCoversA("%f|%.60f", -DBL_MAX, DBL_MAX);
    ExpectEstimateCoversA("%.200e|%E|%a|%A|%G", -DBL_MIN, 1e300, DBL_MAX, -DBL_MIN, 1e-300);
    ExpectEstimateCoversA("%c%p%%", 'x', reinterpret_cast<void*>(~uintptr_t(0)));
}

TEST_F(FormatEstimate, NullTextCountsSixAndSkippedOnesNothing)
{
    // A null text is printed as "(null)", six characters.
    EXPECT_EQ(EstimateW(u"%s", static_cast<const char16_t*>(nullptr)), 6u);
    EXPECT_EQ(EstimateA("%s", static_cast<const char*>(nullptr)), 6u);
    // Counts 'a', 'b' and one percent sign; "%n" adds nothing.
    EXPECT_EQ(EstimateW(u"ab%%%n", static_cast<int*>(nullptr)), 3u);
    EXPECT_EQ(EstimateW(u"%S", "abc"), 3u);
    EXPECT_EQ(EstimateA("%S", u"abcd"), 4u);
    EXPECT_EQ(EstimateW(u"%E"), 0u);
    // The lone '%' at the end: counting stops, nothing past the format is read.
    std::unique_ptr<char16_t[]> block(new char16_t[3]{u'a', u'%', 0});
    EXPECT_EQ(EstimateW(block.get()), 1u);
    std::unique_ptr<char[]> blockA(new char[3]{'a', '%', 0});
    EXPECT_EQ(EstimateA(blockA.get()), 1u);
}

// ---- The string members ----

class StringFormatting : public qortest::PlatformTest {};

// Format_ answers true for output that was cut but false for output that is empty, even though an
// empty text is then stored.
TEST_F(StringFormatting, FixedStorageCutsAndEmptyOutputFails)
{
    TextW<4> t;
    EXPECT_TRUE(t.Format_(u"%d", 5));
    EXPECT_EQ(std::u16string(t.GetString()), u"5");
    EXPECT_TRUE(t.Format_(u"%s", u"abcdef"));
    EXPECT_EQ(std::u16string(t.GetString()), u"abc");
    EXPECT_FALSE(t.Format_(u"%s", u""));
    EXPECT_EQ(std::u16string(t.GetString()), u"");
    char16_t buf[3];
    StringWS view(buf, 3);
    // "abcd" is cut to two digits, as the third unit holds the terminator.
    EXPECT_TRUE(view.Format_(u"%x", 0xABCD));
    EXPECT_EQ(std::u16string(buf), u"ab");
    TextA<4> a;
    EXPECT_FALSE(a.Format_("%s", ""));
}

TEST_F(StringFormatting, HeapStringsReserveTheEstimate)
{
    StringW w(u"old text");
    EXPECT_TRUE(w.Format_(u"%s", static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(std::u16string(w.GetString()), u"(null)");
    // Six characters of "(null)" and the terminator.
    EXPECT_GE(w.GetCapacity(), 7u);
    // Nothing is printed, so the answer is false and the earlier text is gone.
    EXPECT_FALSE(w.Format_(u"%E"));
    EXPECT_EQ(std::u16string(w.GetString()), u"");
    StringA a;
    EXPECT_TRUE(a.Format_("%s-%05d", std::string(300, 'q').c_str(), 42));
    EXPECT_STREQ(a.GetString() + 300, "-00042");
    // glibc's 'F' is unknown to the estimate; the text still comes out whole.
    EXPECT_TRUE(a.Format_("%.200F", 1.0));
    // One digit, the point and 200 decimals.
    EXPECT_EQ(a.GetLength(), 202u);
}

TEST_F(StringFormatting, HeapFailureAnswersFalse)
{
    StringW w;
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    // The string has no block yet, so formatting must allocate and fails.
    EXPECT_FALSE(w.Format_(u"%d", 12345));
    EXPECT_EQ(std::u16string(w.GetString()), u"");
}

TEST_F(StringFormatting, AppendKeepsTheExistingText)
{
    StringA a("x=");
    EXPECT_TRUE(a.FormatAppend_("%d;", 5));
    EXPECT_TRUE(a.FormatAppend_("%s", "ok"));
    EXPECT_STREQ(a.GetString(), "x=5;ok");
    StringW w(u"y=");
    EXPECT_TRUE(w.FormatAppend_(u"%.1f/%s", 2.25, u"z"));
    EXPECT_EQ(std::u16string(w.GetString()), u"y=2.3/z");
    // Empty output is a failure here too, but appending keeps the old text, where Format_ would
    // clear it.
    EXPECT_FALSE(w.FormatAppend_(u"%n", static_cast<int*>(nullptr)));
    EXPECT_EQ(std::u16string(w.GetString()), u"y=2.3/z");
}

// Sizes are divided by 1024 whichever unit names are chosen, then cut, not rounded, to three
// figures: 1065 / 1024 = 1.040 gives "1.04KB". One byte below a mebibyte therefore stays
// "1023KiB".
TEST_F(StringFormatting, ByteSizesTruncateToThreeFigures)
{
    struct {
        uint64 bytes;
        // Selects only the spelling of the unit, "KiB" or "KB"; 1536 gives 1.50 with both.
        bool iec;
        const char16_t* text;
    } cases[] = {
        {512, true, u"512B"},          {1536, true, u"1.50KiB"},      {1536, false, u"1.50KB"},
        {1065, false, u"1.04KB"},      {15360, false, u"15.0KB"},     {150ull << 20, false, u"150MB"},
        {1ull << 60, false, u"1.00EB"}, {(1ull << 20) - 1, true, u"1023KiB"}, {~0ull, false, u"15.9EB"},
    };
    for (const auto& c : cases) {
        StringW w(u"old");
        EXPECT_TRUE(w.FormatFromByteSize(c.bytes, c.iec));
        EXPECT_EQ(U8(w.GetString()), U8(c.text)) << c.bytes;
    }
    // "1.50KB" needs seven units with its terminator, so four are too few and the call answers
    // false.
    TextW<4> small;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(small.FormatFromByteSize(1536, false));
}

} // namespace

} // namespace StringFormat_test
} // namespace

/*
 * Checks the formatted scanners, narrow through free functions and wide through the strings' Scan
 * members, and then the wide time formatter. A scan is judged by its count of stored conversions
 * and by its destinations, which often start from a sentinel so that an untouched one can be told
 * apart. Overruns are looked for with guard characters and exactly sized heap blocks, while limits
 * are checked by counting assertion messages in a scoped log.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/String.h>
#include <Platform/Strings/StringFormat.h>
#include <ctime>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace StringScan_test {

namespace {

using namespace pz;

class Scanning : public qortest::PlatformTest {};

TEST_F(Scanning, ReadsNumbersWordsAndCharacters)
{
    int n = -1, m = -1;
    char word[16] = "";
    EXPECT_EQ(asscanf("12 ab", "%d %s", &n, word), 2);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(word, "ab");
    n = -1;
    EXPECT_EQ(asscanf("x", "%d", &n), 0);
    EXPECT_EQ(n, -1);
    // The suppressed conversion consumes 1 but neither takes an argument nor adds to the count.
    EXPECT_EQ(asscanf("1 2", "%*d %d", &n), 1);
    EXPECT_EQ(n, 2);
    // The width splits one run of digits: three go to n, and the next conversion resumes at 45.
    EXPECT_EQ(asscanf("12345", "%3d%d", &n, &m), 2);
    EXPECT_EQ(n, 123);
    EXPECT_EQ(m, 45);
    EXPECT_EQ(asscanf("-7,+8", "%d,%i", &n, &m), 2);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(m, 8);
    EXPECT_EQ(asscanf("ffZ", "%x", &n), 1);
    EXPECT_EQ(n, 255);
    float f = 0, g = 0;
    // The second number ends at its second point, so 2.25 is stored and ".5" stays unread.
    EXPECT_EQ(asscanf("-1.5 2.25.5", "%f %e", &f, &g), 2);
    EXPECT_FLOAT_EQ(f, -1.5f);
    EXPECT_FLOAT_EQ(g, 2.25f);
    char c = 0;
    EXPECT_EQ(asscanf("a=Q", "a=%c", &c), 1);
    EXPECT_EQ(c, 'Q');
}

TEST_F(Scanning, StopsAtTheFirstMismatch)
{
    int n = -1, m = -1;
    // A sign alone is no number; carriage return is not white space to the format.
    EXPECT_EQ(asscanf("-", "%d", &n), 0);
    EXPECT_EQ(asscanf("1\r2", "%d %d", &n, &m), 1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(asscanf("5;6", "%d,%d", &n, &m), 1);
    EXPECT_EQ(asscanf(nullptr, "%d", &n), 0);
    // A '%' that starts no conversion is matched literally.
    EXPECT_EQ(asscanf("50% 7", "%d% %d", &n, &m), 2);
    EXPECT_EQ(m, 7);
}

TEST_F(Scanning, PointerConversionStoresThePositionAndConsumesNothing)
{
    const char* input = "ab7";
    const char* at = nullptr;
    int n = 0;
    // The position counts as a stored conversion, hence 2, and the number is then read from that
    // same place.
    EXPECT_EQ(asscanf(input, "ab%p%d", &at, &n), 2);
    EXPECT_EQ(at, input + 2);
    EXPECT_EQ(n, 7);
}

TEST_F(Scanning, WordsNeverRunPastTheWidth)
{
    char dst[6];
    std::memset(dst, '#', sizeof dst);
    char rest[16] = "";
    EXPECT_EQ(asscanf("abcdefgh", "%3s%s", dst, rest), 2);
    EXPECT_STREQ(dst, "abc");
    // Three characters and the terminator fill indexes 0 to 3, so index 4 must keep its filler.
    EXPECT_EQ(dst[4], '#');
    EXPECT_STREQ(rest, "defgh");
    char16_t wdst[4];
    std::fill(wdst, wdst + 4, u'#');
    StringW w(u"wxyz tail");
    // The width leaves out the terminator: a width of 2 writes three units, and the fourth remains
    // a guard.
    EXPECT_EQ(w.Scan(u"%2s", wdst), 1);
    EXPECT_EQ(std::u16string(wdst), u"wx");
    EXPECT_EQ(wdst[3], u'#');
}

// Exactly sized blocks: a read past the format's terminator is seen by the address sanitizer.
TEST_F(Scanning, LoneTrailingPercentIsNotReadPast)
{
    int n = 0;
    // The formats break off after a bare percent, a suppression mark and a width. The number
    // stored before that still counts.
    for (const char* format : {"%d%", "%d%*", "%d%12"}) {
        std::unique_ptr<char[]> block(new char[std::strlen(format) + 1]);
        std::strcpy(block.get(), format);
        EXPECT_EQ(asscanf("4%1", block.get(), &n), 1) << format;
        EXPECT_EQ(n, 4);
    }
    std::unique_ptr<char16_t[]> wblock(new char16_t[2]{u'%', 0});
    StringW w(u"%");
    EXPECT_EQ(w.Scan(wblock.get()), 0);
}

TEST_F(Scanning, LimitsAreAsserted)
{
    int n = 0;
    char word[8] = "";
    {
        // Each block has its own log, so a message from one limit cannot add to the count of
        // another.
        qortest::ScopedCaptureLog log;
        // Four width digits are kept: 1234.
        EXPECT_EQ(asscanf("123456", "%12345d", &n), 1);
        // A width of 1234 exceeds the six digits present, so the whole number is read.
        EXPECT_EQ(n, 123456);
        EXPECT_EQ(log.Matching("nCount < KWIDTH_DIGIT").size(), 1u);
    }
    {
        qortest::ScopedCaptureLog log;
        // This makes 101 digits. The scan takes 99 of them, the 98 zeros and the 1, and leaves
        // "23" for the word.
        const std::string digits = std::string(98, '0') + "123";
        EXPECT_EQ(asscanf(digits.c_str(), "%d%s", &n, word), 2);
        EXPECT_EQ(n, 1);
        EXPECT_STREQ(word, "23");
        EXPECT_EQ(log.Matching("nDigitsNo < KMAX_DIGIT_NO").size(), 1u);
    }
    {
        qortest::ScopedCaptureLog log;
        const char* input = "1";
        const char* format = "%q";
        int count = 0;
        va_list* none = nullptr;
        EXPECT_FALSE(ahandleFormatSpecification(input, format, none, count, -1, false));
        EXPECT_EQ(log.Matching("false").size(), 1u);
    }
    // Room for four digits and a terminator. The fifth digit is consumed but dropped, which leaves
    // p on the x; a second call finds no digit there and fails.
    char digits[5];
    const char* p = "12345x";
    EXPECT_TRUE(areadWidth(p, digits));
    EXPECT_STREQ(digits, "1234");
    EXPECT_EQ(*p, 'x');
    EXPECT_FALSE(areadWidth(p, digits));
}

TEST_F(Scanning, WideAndStringMembers)
{
    int n = 0;
    float f = 0;
    char16_t word[8];
    StringW w(u"12 ab 0.5");
    EXPECT_EQ(w.Scan(u"%d %s %f", &n, word, &f), 3);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(std::u16string(word), u"ab");
    EXPECT_FLOAT_EQ(f, 0.5f);
    char16_t c = 0;
    EXPECT_EQ(StringW(u"\u263A").Scan(u"%c", &c), 1);
    EXPECT_EQ(c, u'\u263A');
    StringA a("id=0x1F");
    // The format matches the 0x prefix as literal text, so the conversion sees just 1F, which is
    // 31.
    EXPECT_EQ(a.Scan("id=0x%x", &n), 1);
    EXPECT_EQ(n, 31);
}

TEST(WideTime, FormatsAndCutsToTheSize)
{
    std::tm t{};
    t.tm_year = 120;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    char16_t dst[128];
    // The result is 0 even when the whole text fits, so success has to be judged by the buffer.
    EXPECT_EQ(wcsftime(dst, 128, u"%H:%M:%S", &t), 0u);
    EXPECT_EQ(std::u16string(dst), u"03:04:05");
    // Four units hold three characters and the terminator, which cuts the text after the first
    // colon.
    EXPECT_EQ(wcsftime(dst, 4, u"%H:%M:%S", &t), 0u);
    EXPECT_EQ(std::u16string(dst), u"03:");
}

} // namespace

} // namespace StringScan_test
} // namespace

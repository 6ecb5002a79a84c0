#include <Platform/Internet/UrlEncoding.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace UrlEncoding_test {

namespace {

// The input in a heap block of exactly its size, so that a read past its end trips ASan.
std::unique_ptr<char[]> Exact(const std::string& s)
{
    std::unique_ptr<char[]> p(new char[s.size() ? s.size() : 1]);
    s.copy(p.get(), s.size());
    return p;
}

std::string EncodeURL(const std::string& in, uint32 outLen = 64)
{
    char out[64];
    return std::string(out, pz::EncodeURL(out, outLen, in.data(), static_cast<uint32>(in.size())));
}

std::string DecodeURL(const std::string& in, uint32 outLen = 64)
{
    char out[64];
    auto text = Exact(in);
    return std::string(out, pz::DecodeURL(out, outLen, text.get(), static_cast<uint32>(in.size())));
}

// Returns the output; consumed receives the function's result.
std::string UrlEncode(const std::string& in, int outLen, int* consumed = nullptr)
{
    char out[128];
    int n = pz::UrlEncode(out, in.data(), outLen, static_cast<int>(in.size()));
    if (consumed)
        *consumed = n;
    return std::string(out, outLen);
}

std::string UrlDecode(const std::string& in, int outLen, int* consumed = nullptr)
{
    char out[128];
    auto text = Exact(in);
    int n = pz::UrlDecode(out, text.get(), outLen, static_cast<int>(in.size()));
    if (consumed)
        *consumed = n;
    return std::string(out, outLen);
}

struct Case {
    std::string in;
    std::string out;
};

TEST(EncodeURL, KeepsOnlyLettersAndDigitsWithLowerCaseEscapes)
{
    const Case cases[] = {{"a b-c", "a%20b%2dc"},
                          {"\xC3", "%c3"},
                          {std::string("a\0b", 3), "a%00b"},
                          {"Az09~_.+", "Az09%7e%5f%2e%2b"}};
    for (const Case& c : cases)
        EXPECT_EQ(EncodeURL(c.in), c.out) << c.in;
}

TEST(EncodeURL, StopsBeforeAnOutputThatDoesNotFit)
{
    EXPECT_EQ(EncodeURL("a b", 3), "a");
    EXPECT_EQ(EncodeURL("a b", 4), "a%20");
    EXPECT_EQ(EncodeURL("a b", 5), "a%20b");
    EXPECT_EQ(EncodeURL("ab", 0), "");
}

TEST(DecodeURL, EscapesBecomeBytesAndPlusStays)
{
    const Case cases[] = {{"a+b", "a+b"},          {"a%20b%2Dc", "a b-c"}, {"%c3%C3", "\xC3\xC3"},
                          {"%zzq", "%zzq"},        // no digit: the '%' is kept and the rest read on
                          {"%4gh", "\x04h"},       // scanned like "%x": the digits that are there
                          {"ab%2", "ab"},          // an escape cut off by the end stops the decoding
                          {"ab%", "ab"},           {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(DecodeURL(c.in), c.out) << c.in;
    EXPECT_EQ(DecodeURL("abcd", 2), "ab");
    EXPECT_EQ(DecodeURL("abcd", 0), "");
}

TEST(UrlEncode, KeepsTheUrlSafeSetWithUpperCaseEscapes)
{
    const Case cases[] = {{"a b+c/d~", "a%20b%2Bc/d~"},
                          {"\xC3", "%C3"},
                          {"!#$&'()*,-./:;=?@[]_~", "!#$&'()*,-./:;=?@[]_~"},
                          {"\"%<>\\^`{|}", "%22%25%3C%3E%5C%5E%60%7B%7C%7D"}};
    for (const Case& c : cases) {
        int consumed = 0;
        EXPECT_EQ(UrlEncode(c.in, 128, &consumed), c.out) << c.in;
        EXPECT_EQ(consumed, static_cast<int>(c.in.size()));
    }
}

TEST(UrlEncode, ReportsHowFarItCameWhenFull)
{
    int consumed = -1;
    EXPECT_EQ(UrlEncode("a ", 2, &consumed), "a");
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(UrlEncode("a ", 4, &consumed), "a%20");
    EXPECT_EQ(consumed, 2);
    // Cut inside a run of kept characters, before an escape, and just after one.
    const struct {
        const char* in;
        int room;
        const char* out;
        int consumed;
    } kCuts[] = {{"abc", 2, "ab", 2}, {"ab c", 4, "ab", 2}, {"ab c", 5, "ab%20", 3}, {"a bc", 5, "a%20b", 3},
                 {"a%b", 4, "a%25", 2}, {"abc", 3, "abc", 3}};
    for (const auto& c : kCuts) {
        EXPECT_EQ(UrlEncode(c.in, c.room, &consumed), c.out) << c.in << " in " << c.room;
        EXPECT_EQ(consumed, c.consumed) << c.in << " in " << c.room;
    }

    int outLen = 10;
    EXPECT_EQ(pz::UrlEncode(nullptr, "a", outLen, 1), 0);
    EXPECT_EQ(outLen, 0);
    outLen = 10;
    char out[4];
    EXPECT_EQ(pz::UrlEncode(out, "a", outLen, 0), 0);
    EXPECT_EQ(outLen, 0);
}

class UrlDecodeTest : public qortest::PlatformTest {};

TEST_F(UrlDecodeTest, PlusIsSpaceAndEscapesAreBytes)
{
    int consumed = 0;
    EXPECT_EQ(UrlDecode("a+b%2Bc", 64, &consumed), "a b+c");
    EXPECT_EQ(consumed, 7);
    EXPECT_EQ(UrlDecode("%c3%C3", 64), "\xC3\xC3");
    EXPECT_EQ(UrlDecode("abc", 2, &consumed), "ab");
    EXPECT_EQ(consumed, 2);
}

TEST_F(UrlDecodeTest, StopsBeforeABadEscapeWithAnAssertion)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {{"ab%G1cd", "ab"}, {"ab%1Gcd", "ab"}, {"ab%4", "ab"}, {"ab%", "ab"}};
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        int consumed = -1;
        EXPECT_EQ(UrlDecode(c.in, 64, &consumed), c.out) << c.in;
        EXPECT_EQ(consumed, 2) << "the index of the '%' in " << c.in;
        auto lines = log.Matching("<RUNTIME ASSERTION>");
        ASSERT_EQ(lines.size(), 1u) << c.in;
        EXPECT_NE(lines[0].text.find("false ( Src/Platform/Src/Internet/UrlEncoding:"), std::string::npos)
            << lines[0].text;
    }
}

TEST(ReturnSameValue, GivesItsArgumentBack)
{
    const wchar* value = u"x";
    EXPECT_EQ(pz::ReturnSameValue(value), value);
}

} // namespace

} // namespace UrlEncoding_test
} // namespace

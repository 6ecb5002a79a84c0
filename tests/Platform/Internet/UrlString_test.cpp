#include <Platform/Internet/UrlString.h>
#include <Platform/Strings/DString.h>
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <string>

namespace {
namespace UrlString_test {

namespace {

class UrlString : public qortest::PlatformTest {};

TEST_F(UrlString, EncodeAppendsWithLowerCaseEscapes)
{
    struct Case {
        const char* prefix;
        std::string text;
        uint32 len;
        const char* want;
    };
    const Case cases[] = {
        {"x=", "a b-c", 0, "x=a%20b%2dc"},
        {"", "\xC3\xA9+/~", 0, "%c3%a9%2b%2f%7e"},
        {"k=", std::string("a\0b", 3), 3, "k=a%00b"}, // a counted text keeps its zero bytes
        {"k=", "abc", 2, "k=ab"},
        {"same", "", 0, "same"},
    };
    for (const Case& c : cases) {
        pz::StringA out(c.prefix);
        EXPECT_TRUE(pz::url::Encode(out, c.text.data(), c.len));
        EXPECT_STREQ(out.GetString(), c.want);
    }
}

TEST_F(UrlString, DecodeAppendsAndNeverReadsPastTheInput)
{
    struct Case {
        std::string text;
        uint32 len;
        const char* want;
    };
    const Case cases[] = {
        {"a+b%2Bc%2fd", 0, "a+b+c/d"},
        {"%c3%A9", 0, "\xC3\xA9"},
        {"ab%4", 0, "ab"},        // a cut escape stops the decoding
        {"ab%", 0, "ab"},
        {"%41%42", 4, "A"},       // the count cuts the second escape: the decoding stops
        {"100%zz", 0, "100%zz"},  // no hexadecimal digit: the '%' stays
    };
    for (const Case& c : cases) {
        pz::StringA out("p:");
        EXPECT_TRUE(pz::url::Decode(out, c.text.data(), c.len));
        EXPECT_EQ(std::string(out.GetString()), std::string("p:") + c.want) << c.text;
    }
}

// When the heap refuses to grow the string, what was appended before stays.
TEST_F(UrlString, EncodeStopsWhereTheStringCannotGrow)
{
    std::string big(5000, ' ');
    pz::StringA out("keep");
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64));
        EXPECT_FALSE(pz::url::Encode(out, big.data(), static_cast<uint32>(big.size())));
    }
    std::string got = out.GetString();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.substr(0, 4), "keep");
    EXPECT_EQ((got.size() - 4) % 3, 0u) << "whole escapes only";
    for (size_t i = 4; i < got.size(); i += 3)
        EXPECT_EQ(got.substr(i, 3), "%20");
}

} // namespace

} // namespace UrlString_test
} // namespace

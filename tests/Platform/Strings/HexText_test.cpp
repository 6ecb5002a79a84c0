#include <Platform/Strings/HexText.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {
namespace HexText_test {

namespace {

struct HexCase {
    const char* hex;
    uint32 outLen;
    uint32 result;
    const char* bytes; // result bytes, then the zero byte when one follows
    uint32 compare;
};

const HexCase kHex2Bin[] = {
    {"0aFf", 4, 2, "\x0A\xFF\0", 3},
    {"0aFf", 2, 2, "\x0A\xFF\xEE", 3}, // filled: no terminator
    {"0aFf", 1, 1, "\x0A\xEE", 2},     // stops at outLen
    {"zz", 4, 1, "\0\0", 2},          // a bad digit counts as 0
    {"", 4, 0, "\0\xEE", 2},
    {"abc", 4, 0xFFFFFFFFu, "\0\xEE", 2}, // odd: -1 after zeroing the first byte
};

TEST(HexText, Hex2BinPairsDigitsAndHonoursTheBuffer)
{
    for (const HexCase& c : kHex2Bin) {
        uint8 out[8];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(pz::Hex2Bin(out, c.outLen, c.hex), c.result) << c.hex << " in " << c.outLen;
        EXPECT_EQ(std::memcmp(out, c.bytes, c.compare), 0) << c.hex << " in " << c.outLen;
    }
    // The counted form reads hexLen characters, not up to the terminator.
    uint8 out[4];
    EXPECT_EQ(pz::Hex2Bin(out, 4, "12345", 4), 2u);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(pz::Hex2Bin(out, 4, "12345", 5), 0xFFFFFFFFu);
}

TEST(HexText, Bin2HexWritesUpperCaseWithinOutLen)
{
    const char data[] = "\x0A\xFF";
    struct {
        int outLen;
        const char* text;
    } cases[] = {{5, "0AFF"}, {4, "0A"}, {3, "0A"}, {2, ""}, {9, "0AFF"}};
    for (const auto& c : cases) {
        char out[10];
        std::memset(out, '#', sizeof out);
        pz::Bin2Hex(data, 2, out, c.outLen);
        EXPECT_STREQ(out, c.text) << c.outLen;
    }
    char out[4] = "xyz";
    pz::Bin2Hex(nullptr, 2, out, 4);
    EXPECT_EQ(out[0], 0);
}

TEST(HexText, Hex2DecIsCaseInsensitiveAndZeroOtherwise)
{
    EXPECT_EQ(pz::Hex2Dec('0'), 0);
    EXPECT_EQ(pz::Hex2Dec('9'), 9);
    EXPECT_EQ(pz::Hex2Dec('a'), 10);
    EXPECT_EQ(pz::Hex2Dec('F'), 15);
    EXPECT_EQ(pz::Hex2Dec('g'), 0);
    EXPECT_EQ(pz::Hex2Dec('G'), 0);
}

TEST(HexText, DecimalParsersDifferOnNonDigits)
{
    EXPECT_EQ(pz::A2Int64("-12", 3), -12);
    EXPECT_EQ(pz::A2Int64("-9223372036854775808", 20), INT64_MIN);
    EXPECT_EQ(pz::A2Int64("+12", 3), 12);
    EXPECT_EQ(pz::A2Int64("1x2", 3), 102); // the non-digit keeps its place
    EXPECT_EQ(pz::A2Int64("1234", 2), 12);
    EXPECT_EQ(pz::A2Int64("9", 0), 0);
    EXPECT_EQ(pz::A2Int64("9223372036854775807", 19), INT64_C(9223372036854775807));
    EXPECT_EQ(pz::AToInt("1x2"), 12); // the non-digit is skipped
    EXPECT_EQ(pz::AToInt("-12"), 12);
    EXPECT_EQ(pz::AToInt("4294967296"), 0);
    EXPECT_EQ(pz::AToInt("4294967295"), -1);
    EXPECT_EQ(pz::AToInt(""), 0);
}

} // namespace

} // namespace HexText_test
} // namespace

#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace Base64_test {

namespace {

std::string Encode(const std::string& bytes)
{
    std::vector<char> out(pz::base64_encode_size(static_cast<uint32>(bytes.size())), '#');
    int n = pz::base64_encode(out.data(), static_cast<uint32>(out.size()),
                              reinterpret_cast<const uint8*>(bytes.data()), static_cast<uint32>(bytes.size()));
    if (n < 0)
        return "<-1>";
    // Never terminated: the byte after the text keeps its old value (out[0] is zeroed first).
    if (n > 0 && static_cast<size_t>(n) < out.size()) {
        EXPECT_EQ(out[n], '#');
    }
    return std::string(out.data(), n);
}

struct Vector {
    const char* bytes;
    const char* text;
};

// RFC 4648 section 10: every tail length, with both padding forms.
const Vector kRfc[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                       {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};

TEST(Base64, EncodesRfcVectors)
{
    for (const Vector& v : kRfc)
        EXPECT_EQ(Encode(v.bytes), v.text) << v.bytes;
    EXPECT_EQ(Encode(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(255 - i);
    for (size_t n : {size_t(253), size_t(254), size_t(255), size_t(256)}) {
        std::string text = Encode(all.substr(0, n));
        std::vector<uint8> back(pz::base64_decode_size(static_cast<uint32>(text.size())));
        int got = pz::base64_decode(back.data(), static_cast<uint32>(back.size()), text.data(),
                                    static_cast<uint32>(text.size()));
        ASSERT_EQ(got, static_cast<int>(n));
        EXPECT_EQ(std::memcmp(back.data(), all.data(), n), 0) << n;
    }
}

struct SizeCase {
    uint32 n;      // bytes to encode
    uint32 outLen; // buffer offered
    int result;
};

// The demanded size is n / 3 * 4 + 4, even when the text itself would fit in less.
const SizeCase kEncodeSizes[] = {{4, 7, -1}, {4, 8, 8}, {3, 7, -1}, {3, 8, 4}, {0, 3, -1}, {0, 4, 0}, {2, 4, 4}};

TEST(Base64, EncodeDemandsItsBufferSize)
{
    EXPECT_EQ(pz::base64_encode_size(4), 8u);
    EXPECT_EQ(pz::base64_encode_size(0), 4u);
    const uint8 data[4] = {1, 2, 3, 4};
    for (const SizeCase& c : kEncodeSizes) {
        std::vector<char> out(c.outLen + 1, '#');
        EXPECT_EQ(pz::base64_encode(out.data(), c.outLen, data, c.n), c.result) << c.n << " in " << c.outLen;
        EXPECT_EQ(out[0], c.result > 0 ? 'A' : 0);
    }
    // No room at all: not even the first byte is touched.
    char sentinel = '#';
    EXPECT_EQ(pz::base64_encode(&sentinel, 0, data, 0), -1);
    EXPECT_EQ(sentinel, '#');
}

struct DecodeCase {
    const char* text;
    uint32 len;
    const char* bytes; // expected when result >= 0
    int result;
};

const DecodeCase kDecode[] = {
    {"Zm9v", 4, "foo", 3},
    {"Zg==", 4, "f", 1},
    {"Zg", 2, "f", 1},
    {"Zm8", 3, "fo", 2},
    {"Z", 1, "", 0},  // one character left over alone is ignored
    {"=", 1, "", 0},
    {"", 0, "", 0},
    // White space is skipped anywhere, also inside a group and after the padding.
    {"Zm9v\n", 5, "foo", 3},
    {"Zm9v\r\nYmFy", 10, "foobar", 6},
    {"Zm 9\tv", 6, "foo", 3},
    {"Zm9vYg==\r\n", 10, "foob", 4},
    // Any other character outside the alphabet rejects the text.
    {"Zm-9", 4, nullptr, -1},
    {"Zm9v!", 5, nullptr, -1},
    {"Zg==Zg==", 8, nullptr, -1}, // padding only at the end
    {"Z===", 4, nullptr, -1},     // at most two '='
    {"Zm\0v", 4, nullptr, -1},
};

TEST(Base64, DecodesSkippingWhiteSpaceAndRejectsOtherCharacters)
{
    for (const DecodeCase& c : kDecode) {
        uint8 out[16];
        std::memset(out, 0xEE, sizeof out);
        int got = pz::base64_decode(out, sizeof out, c.text, c.len);
        EXPECT_EQ(got, c.result) << '"' << std::string(c.text, c.len) << '"';
        if (c.result >= 0 && got == c.result) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), got), c.bytes) << c.text;
        }
        if (c.result < 0) {
            EXPECT_EQ(out[0], 0xEE) << "rejected text wrote " << c.text;
        }
    }
}

TEST(Base64, DecodeDemandsItsBufferSizeAfterPadding)
{
    EXPECT_EQ(pz::base64_decode_size(4), 6u);
    EXPECT_EQ(pz::base64_decode_size(0), 3u);
    uint8 out[8];
    EXPECT_EQ(pz::base64_decode(out, 5, "Zm9v", 4), -1);
    EXPECT_EQ(pz::base64_decode(out, 6, "Zm9v", 4), 3);
    // "Zg==" is measured as "Zg": 2 / 4 * 3 + 3.
    EXPECT_EQ(pz::base64_decode(out, 3, "Zg==", 4), 1);
    EXPECT_EQ(pz::base64_decode(out, 2, "Zg==", 4), -1);
    EXPECT_EQ(pz::base64_decode(out, 2, "", 0), -1);
    EXPECT_EQ(pz::base64_decode(out, 3, "=", 1), 0);
}

TEST(Base64, RevcharMapsTheAlphabetAndReturnsOthersUnchanged)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pz::revchar(alphabet[i]), i) << alphabet[i];
    EXPECT_EQ(pz::revchar('='), '=');
    EXPECT_EQ(pz::revchar('\n'), 10);
    EXPECT_EQ(pz::revchar('-'), '-');
}

class Base64Forms : public qortest::PlatformTest {};

TEST_F(Base64Forms, StringEncodeReplacesAndDecodeRoundTrips)
{
    pz::StringA text("old content");
    ASSERT_TRUE(pz::base64::Encode(text, reinterpret_cast<const uint8*>("foob"), 4));
    EXPECT_STREQ(text.GetString(), "Zm9vYg==");
    EXPECT_EQ(text.GetLength(), 8u);
    ASSERT_TRUE(pz::base64::Encode(text, nullptr, 0));
    EXPECT_STREQ(text.GetString(), "");

    pz::StringA bytes("old");
    ASSERT_TRUE(pz::base64::Decode(bytes, "Zm9v\nYmFy\n", 0xFFFFFFFFu));
    EXPECT_STREQ(bytes.GetString(), "foobar");
    EXPECT_FALSE(pz::base64::Decode(bytes, "Zm9v*", 0xFFFFFFFFu));
    EXPECT_EQ(bytes.GetLength(), 0u);
}

// A MIME-style text (a line break every 76 characters) longer than the stream form's slices, so
// that breaks and slice edges fall inside groups.
TEST_F(Base64Forms, StreamDecodeOfLongWrappedText)
{
    std::string bytes;
    for (int i = 0; i < 3001; ++i)
        bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    std::string flat = Encode(bytes), wrapped;
    for (size_t i = 0; i < flat.size(); i += 76)
        wrapped += flat.substr(i, 76) + "\r\n";

    pz::BinMem mem(-1);
    ASSERT_TRUE(pz::base64::Decode(mem, wrapped.c_str(), 0xFFFFFFFFu));
    ASSERT_EQ(mem.GetSize(), 3001);
    EXPECT_EQ(std::memcmp(mem.GetBuffer(), bytes.data(), bytes.size()), 0);

    pz::BinMem bad(-1);
    EXPECT_FALSE(pz::base64::Decode(bad, (wrapped + "#").c_str(), 0xFFFFFFFFu));
    EXPECT_EQ(bad.GetSize(), 0) << "a rejected text writes nothing";
}

} // namespace

} // namespace Base64_test
} // namespace

/*
 * Checks the base64 forms that work on whole containers: a memory stream encoded into a string,
 * and a string decoded into another string or into a stream. The second test feeds its decoded
 * stream back to the encoder, which closes the round trip.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64Forms.h>
#include <Platform/Strings/DString.h>
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {
namespace Base64Forms_test {

namespace {

class Base64Containers : public qortest::PlatformTest {};

TEST_F(Base64Containers, EncodeWholeStreamWhateverItsPosition)
{
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {{"foo", "Zm9v"}, {"fo", "Zm8="}, {"f", "Zg=="}, {"", ""}};
    for (const Case& c : cases) {
        pz::BinMem mem;
        mem.Write(c.bytes, std::strlen(c.bytes));
        // For "foo" this leaves the position at 1 of 3 bytes, so an encoder that began at the
        // current position would miss the "f" and give a different text.
        mem.Seek(std::strlen(c.bytes) / 2, pz::Stream::eSeekStart);
        pz::StringA out("previous");
        ASSERT_TRUE(pz::base64::Encode(out, mem));
        EXPECT_STREQ(out.GetString(), c.text);
    }
    // Bytes with zeros inside come out whole.
    pz::BinMem zeros;
    const uint8 raw[] = {0, 0xFF, 0};
    zeros.Write(raw, sizeof raw);
    pz::StringA out;
    ASSERT_TRUE(pz::base64::Encode(out, zeros));
    EXPECT_STREQ(out.GetString(), "AP8A");
}

TEST_F(Base64Containers, DecodeFromStringIntoStringAndNewStream)
{
    pz::StringA bytes("previous");
    ASSERT_TRUE(pz::base64::Decode(bytes, pz::StringA("Zm9v\n")));
    EXPECT_STREQ(bytes.GetString(), "foo") << "the line break after the group is ignored";

    pz::BinMem mem;
    ASSERT_TRUE(pz::base64::Decode(mem, pz::StringA("AP8AYQ==")));
    ASSERT_EQ(mem.GetSize(), 4);
    // The position stays behind the last byte written, so the encode below must go back to the
    // start by itself to find any bytes.
    EXPECT_EQ(mem.Tell(), 4);
    const uint8 want[] = {0, 0xFF, 0, 'a'};
    EXPECT_EQ(std::memcmp(mem.GetBuffer(), want, sizeof want), 0);

    pz::StringA back;
    ASSERT_TRUE(pz::base64::Encode(back, mem));
    EXPECT_STREQ(back.GetString(), "AP8AYQ==");
}

} // namespace

} // namespace Base64Forms_test
} // namespace

/*
 * Feeds chunk streams to DecodeStorageSettings and checks the two sizes it stores, where it leaves
 * the stream and what it logs. A chunk is a four-letter marker, an eight-byte little-endian length
 * and a body, so 12 bytes stand before the body. The decoder steps over known markers until it
 * meets "sres" and gives up at an unknown one. Once the medium tile size is not 0, further calls
 * succeed at once, so a test that needs a real read takes a fresh decoder or one whose size is
 * still 0.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/ProviderInfoWriter.h>

#include "support/CaptureLog.h"
#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {
namespace InfoDecoder_test {

using payloadwriter::AppendInfoChunk;
using payloadwriter::WriteStorageSettingsBody;

// Takes unsigned char because a braced list of char would reject constants such as 0xF1 as
// narrowing where char is signed. Zero bytes are kept, since the string is built from a range and
// not from a C string.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

class InfoDecoderTest : public qortest::PlatformTest {};

// Decodes the storage settings of a stream over bytes (read from position at).
bool DecodeStorage(tb::COverlayInfoDecode& decoder, const std::string& bytes, long at = 0, long* end = nullptr)
{
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    // If the seek fails, the decoder is not called and end keeps the value it had.
    if (at && !in.Seek(at, pz::Stream::eSeekStart))
        return false;
    const bool read = decoder.DecodeStorageSettings(in);
    if (end)
        *end = in.Tell();
    return read;
}

// Zig-zag maps 40,000 to 80,000, which is written seven bits at a time, low bits first: 0 gives
// 80, 113 gives F1 and 4 gives 04. Checking the writer against fixed bytes keeps a mistake shared
// by writer and decoder from passing.
TEST_F(InfoDecoderTest, GoldenStorageChunkBothWays)
{
    // "sres", length 8, body 03 | 08 80 F1 04 (40,000 zig-zag) | 10 01 (-1 zig-zag) | 04.
    const std::string golden =
        Bytes({'s', 'r', 'e', 's', 0x08, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x08, 0x80, 0xF1, 0x04, 0x10, 0x01, 0x04});
    std::string written;
    AppendInfoChunk(written, "sres", WriteStorageSettingsBody(40000, -1));
    EXPECT_EQ(written, golden);

    tb::COverlayInfoDecode decoder;
    EXPECT_EQ(decoder.GetMediumTileSize(), 0);
    long end = 0;
    ASSERT_TRUE(DecodeStorage(decoder, golden, 0, &end));
    EXPECT_EQ(decoder.GetMediumTileSize(), 40000);
    EXPECT_EQ(decoder.GetStorageSize(), -1);
    EXPECT_EQ(end, long(golden.size())) << "the chunk is consumed";
    // Decoded before: true at once, whatever the stream holds.
    EXPECT_TRUE(DecodeStorage(decoder, {'x'}));
}

TEST_F(InfoDecoderTest, TheScanPassesOverKnownChunksUpToTheStorageOne)
{
    // One chunk of each other kind first.
    std::string stream;
    // The bodies differ in length, so the scan reaches the storage chunk only by moving on by each
    // chunk's own length: five headers of 12 bytes plus 5 + 1 + 2 + 3 + 4 put it at 75.
    AppendInfoChunk(stream, "ores", std::string(5, 0x11));
    AppendInfoChunk(stream, "dres", std::string(1, 0x22));
    AppendInfoChunk(stream, "ires", std::string(2, 0x44));
    AppendInfoChunk(stream, "kres", std::string(3, 0x55));
    AppendInfoChunk(stream, "tres", std::string(4, 0x66));
    const long from = long(stream.size());
    AppendInfoChunk(stream, "sres", WriteStorageSettingsBody(1234, 99));
    // With a chunk behind the storage one, stopping after it differs from running to the end of
    // the stream.
    AppendInfoChunk(stream, "kres", std::string(3, 0x33));

    tb::COverlayInfoDecode decoder;
    long end = 0;
    ASSERT_TRUE(DecodeStorage(decoder, stream, 0, &end));
    EXPECT_EQ(decoder.GetMediumTileSize(), 1234);
    EXPECT_EQ(decoder.GetStorageSize(), 99);
    EXPECT_EQ(end, from + 12 + long(WriteStorageSettingsBody(1234, 99).size())) << "stops after it";

    // Read from the current position: a stream positioned on the storage chunk finds it too.
    tb::COverlayInfoDecode second;
    EXPECT_TRUE(DecodeStorage(second, stream, from));
    EXPECT_EQ(second.GetMediumTileSize(), 1234);
}

// A medium tile size of 0 leaves the decoder reading: a later chunk without field 2 keeps the
// storage size the first one gave.
TEST_F(InfoDecoderTest, ALaterStorageChunkReplacesOnlyTheValuesItCarries)
{
    std::string first;
    AppendInfoChunk(first, "sres", WriteStorageSettingsBody(0, 99));
    std::string mediumOnly;
    // D0 0F is 80 + 15 * 128 = 2000, which zig-zag decodes to 1000.
    AppendInfoChunk(mediumOnly, "sres", Bytes({0x03, 0x08, 0xD0, 0x0F, 0x04})); // field 1: 1000

    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeStorage(decoder, first));
    EXPECT_EQ(decoder.GetMediumTileSize(), 0);
    EXPECT_EQ(decoder.GetStorageSize(), 99);
    ASSERT_TRUE(DecodeStorage(decoder, mediumOnly));
    EXPECT_EQ(decoder.GetMediumTileSize(), 1000);
    EXPECT_EQ(decoder.GetStorageSize(), 99);
}

TEST_F(InfoDecoderTest, StreamsWithoutAReadableStorageChunkFail)
{
    // This body decodes by itself, so the cases that use it fail because of the marker, the length
    // or the chunk in front.
    const std::string body = WriteStorageSettingsBody(1000, 0);
    std::string unknownFirst;
    AppendInfoChunk(unknownFirst, "zres", std::string(2, 0));
    AppendInfoChunk(unknownFirst, "sres", body);
    // Markers one case or one swap away from "sres" are unknown.
    std::string upperCase;
    AppendInfoChunk(upperCase, "Sres", body);
    std::string swapped;
    AppendInfoChunk(swapped, "srse", body);
    std::string onlyOthers;
    AppendInfoChunk(onlyOthers, "ores", std::string(2, 0));
    std::string longerThanStream;
    // The last argument replaces the length written in the header, here one byte more than the
    // body that follows.
    AppendInfoChunk(longerThanStream, "sres", body, body.size() + 1);
    std::string huge;
    // Read as a signed number this length is -16, so adding it to a position could move backwards.
    // The skip has to fail and not land on the valid chunk that follows.
    AppendInfoChunk(huge, "ores", std::string(2, 0), 0xFFFFFFFFFFFFFFF0ull);
    AppendInfoChunk(huge, "sres", body);
    std::string empty;
    AppendInfoChunk(empty, "sres", {});
    std::string notARecord;
    // Field 1 and the end byte 04 are there, but not the start byte 03.
    AppendInfoChunk(notARecord, "sres", {0x08, 0x02, 0x04});
    std::string cutRecord;
    // The last byte, 80, has its continuation bit set, so the varint does not end within the body.
    AppendInfoChunk(cutRecord, "sres", Bytes({0x03, 0x08, 0x80}));
    // Two of the eight length bytes are present. The length then counts as 0, not as the 6 in its
    // first byte, which is why the empty chunk message is expected.
    std::string shortLength = {'s', 'r', 'e', 's', 0x06, 0};
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // the one line logged, or null for none
    };
    const char* kPastTheEnd = "<tb::COverlayInfoDecode::GetResourceChunk> error getting resource stream chunk";
    const char* kEmptyChunk = "<tb::COverlayInfoDecode::GetResourceChunk> empty resource chunk";
    const char* kBadBody = "<tb::COverlayInfoDecode::DecodeStorageSettings> error decoding storage settings resource";
    const Case cases[] = {
        {"empty stream", {}, nullptr},
        {"unknown marker first", unknownFirst, nullptr},
        {"Sres", upperCase, nullptr},
        {"srse", swapped, nullptr},
        {"only other chunks", onlyOthers, nullptr},
        {"body past the end", longerThanStream, kPastTheEnd},
        {"a length past the end before it", huge, nullptr},
        {"short length: read as 0", shortLength, kEmptyChunk},
        {"empty body", empty, kEmptyChunk},
        {"body without start key", notARecord, kBadBody},
        {"body cut", cutRecord, kBadBody},
    };
    for (const Case& c : cases) {
        // Log and decoder are new for each case, so lines from an earlier case cannot upset the
        // count and no earlier result can make the call succeed.
        qortest::ScopedCaptureLog log;
        tb::COverlayInfoDecode decoder;
        EXPECT_FALSE(DecodeStorage(decoder, c.bytes)) << c.name;
        EXPECT_EQ(decoder.GetMediumTileSize(), 0) << c.name;
        if (!c.message) {
            EXPECT_EQ(qortest::InfoLogMessages(log), "") << c.name << ": fails in silence";
            continue;
        }
        // An ASSERT, because lines()[0] below needs a line to exist.
        ASSERT_EQ(log.lines().size(), 1u) << c.name << ": " << qortest::InfoLogMessages(log);
        EXPECT_EQ(log.lines()[0].level, pz::Log::eError) << c.name;
        EXPECT_EQ(qortest::InfoLogMessages(log), c.message) << c.name;
    }
}

} // namespace InfoDecoder_test
} // namespace

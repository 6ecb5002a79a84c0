#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/ProviderInfoTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace InfoDecoder_test {

using qortest::AppendInfoChunk;
using qortest::InfoBytes;

class InfoDecoderTest : public qortest::PlatformTest {};

// Decodes the storage settings of a stream over bytes (read from position at).
bool DecodeStorage(tb::COverlayInfoDecode& decoder, const InfoBytes& bytes, long at = 0, long* end = nullptr)
{
    pz::BinMem in(const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    if (at && !in.Seek(at, pz::Stream::eSeekStart))
        return false;
    const bool read = decoder.DecodeStorageSettings(in);
    if (end)
        *end = in.Tell();
    return read;
}

TEST_F(InfoDecoderTest, GoldenStorageChunkBothWays)
{
    // "sres", length 8, body 03 | 08 80 F1 04 (40,000 zig-zag) | 10 01 (-1 zig-zag) | 04.
    const InfoBytes golden = {'s', 'r', 'e', 's', 0x08, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x08, 0x80, 0xF1, 0x04, 0x10, 0x01, 0x04};
    InfoBytes written;
    AppendInfoChunk(written, "sres", qortest::WriteStorageSettingsBody(40000, -1));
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
    InfoBytes stream;
    AppendInfoChunk(stream, "ores", InfoBytes(5, 0x11));
    AppendInfoChunk(stream, "dres", InfoBytes(1, 0x22));
    const long from = long(stream.size());
    AppendInfoChunk(stream, "sres", qortest::WriteStorageSettingsBody(1234, 99));
    AppendInfoChunk(stream, "kres", InfoBytes(3, 0x33));

    tb::COverlayInfoDecode decoder;
    long end = 0;
    ASSERT_TRUE(DecodeStorage(decoder, stream, 0, &end));
    EXPECT_EQ(decoder.GetMediumTileSize(), 1234);
    EXPECT_EQ(decoder.GetStorageSize(), 99);
    EXPECT_EQ(end, from + 12 + long(qortest::WriteStorageSettingsBody(1234, 99).size())) << "stops after it";

    // Read from the current position: a stream positioned on the storage chunk finds it too.
    tb::COverlayInfoDecode second;
    EXPECT_TRUE(DecodeStorage(second, stream, from));
    EXPECT_EQ(second.GetMediumTileSize(), 1234);
}

TEST_F(InfoDecoderTest, StreamsWithoutAReadableStorageChunkFail)
{
    const InfoBytes body = qortest::WriteStorageSettingsBody(1000, 0);
    InfoBytes unknownFirst;
    AppendInfoChunk(unknownFirst, "zres", InfoBytes(2, 0));
    AppendInfoChunk(unknownFirst, "sres", body);
    InfoBytes onlyOthers;
    AppendInfoChunk(onlyOthers, "ores", InfoBytes(2, 0));
    InfoBytes longerThanStream;
    AppendInfoChunk(longerThanStream, "sres", body, body.size() + 1);
    InfoBytes huge;
    AppendInfoChunk(huge, "ores", InfoBytes(2, 0), 0xFFFFFFFFFFFFFFF0ull);
    AppendInfoChunk(huge, "sres", body);
    InfoBytes empty;
    AppendInfoChunk(empty, "sres", {});
    InfoBytes notARecord;
    AppendInfoChunk(notARecord, "sres", {0x08, 0x02, 0x04});
    InfoBytes cutRecord;
    AppendInfoChunk(cutRecord, "sres", {0x03, 0x08, 0x80});
    InfoBytes shortLength = {'s', 'r', 'e', 's', 0x06, 0};
    struct Case {
        const char* name;
        InfoBytes bytes;
        const char* message; // logged, or null
    };
    const Case cases[] = {
        {"empty stream", {}, nullptr},
        {"unknown marker first", unknownFirst, nullptr},
        {"only other chunks", onlyOthers, nullptr},
        {"body past the end", longerThanStream, nullptr},
        {"a length past the end before it", huge, nullptr},
        {"short length", shortLength, nullptr},
        {"empty body", empty, "empty resource chunk"},
        {"body without start key", notARecord, "error decoding storage settings resource"},
        {"body cut", cutRecord, "error decoding storage settings resource"},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        tb::COverlayInfoDecode decoder;
        EXPECT_FALSE(DecodeStorage(decoder, c.bytes)) << c.name;
        EXPECT_EQ(decoder.GetMediumTileSize(), 0) << c.name;
        if (c.message) {
            EXPECT_EQ(log.Matching(c.message).size(), 1u) << c.name;
        }
    }
}

} // namespace InfoDecoder_test
} // namespace

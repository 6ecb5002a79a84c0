/*
 * Compresses repeatable sample text with the platform's deflate wrapper and lets zlib judge the
 * result, either by inflating it or by comparing it byte for byte with a reference. The compressor
 * has to be given a level and a framing, gzip or raw, before it takes data, and the last call
 * carries a finish flag. One test also sends the output back through the matching uncompressor.
 * The others cover repeated initialisation, flushing, fixed buffers and the ways a call may be
 * refused.
 */
#include <Platform/Compression/ZCompressor.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/MemStream.h>
#include "ZlibTestUtil.h"
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>
#include <zlib.h>

namespace {
namespace ZCompressor_test {

namespace {

using pz::Zip;

// Text-like bytes that compress, with enough variety that levels give different output.
std::string Sample(size_t n)
{
    std::string s(n, '\0');
    unsigned v = 12345;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned overflow wraps, so the sequence is the same in each run. The letter comes from
        // the upper bits, as the low bits of such a generator repeat quickly; the result lies in
        // 'a' to 'l'.
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>('a' + (v >> 16) % 12);
    }
    return s;
}

std::string Bytes(const pz::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

// zlib itself is the oracle: windowBits 47 (zlib or gzip) or -15 (raw).
std::string ZlibInflate(const std::string& in, int windowBits)
{
    // A zeroed stream selects zlib's default allocators and starts without input.
    z_stream z;
    std::memset(&z, 0, sizeof z);
    EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
    std::string out;
    char buf[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int r;
    // Runs on while there is input or the buffer came back full, since more output may be held
    // inside. A stream without a final block, as after a flush, ends the loop once the input is
    // used up. Errors are not reported; they show as output that is too short.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_SYNC_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (r == Z_OK && (z.avail_in || z.avail_out == 0));
    inflateEnd(&z);
    return out;
}


class Compressor : public qortest::PlatformTest {};

TEST_F(Compressor, PiecesRoundTripInGzipAndRaw)
{
    const std::string data = Sample(300000);
    for (bool gzip : {true, false}) {
        pz::ZCompressor c;
        ASSERT_TRUE(c.Init(Zip::eLevelMedium, gzip));
        pz::BinMem out;
        out.Write("hdr", 3); // compressed bytes go at the position, after what is there
        // Gives four pieces of 70,001 and a last one of 19,996, and only that one carries the
        // finish flag.
        const size_t piece = 70001;
        for (size_t at = 0; at < data.size(); at += piece) {
            size_t n = std::min(piece, data.size() - at);
            ASSERT_TRUE(c.Compress(data.data() + at, static_cast<uint32>(n), out, at + n == data.size()));
        }
        std::string packed = Bytes(out);
        ASSERT_EQ(packed.substr(0, 3), "hdr");
        packed = packed.substr(3);
        // Compares two booleans: the magic must be there with gzip and must be missing without it.
        EXPECT_EQ(packed.substr(0, 2) == "\x1F\x8B", gzip) << "gzip magic only with gzip";
        EXPECT_EQ(ZlibInflate(packed, gzip ? 47 : -15), data) << gzip;

        // Back through the uncompressor, in pieces that cut the stream anywhere.
        pz::ZUncompressor u;
        ASSERT_TRUE(u.Init(gzip));
        std::string back;
        char room[4096];
        for (size_t at = 0; at < packed.size();) {
            // Both lengths go in as what is available and come back as what was consumed and
            // produced, so they are set again in each round.
            uint32 inLen = static_cast<uint32>(std::min<size_t>(999, packed.size() - at));
            uint32 outLen = sizeof room;
            ASSERT_TRUE(u.Uncompress(packed.data() + at, inLen, room, outLen));
            // A call that neither takes input nor gives output would leave the position where it
            // is and repeat for ever.
            ASSERT_TRUE(inLen > 0 || outLen > 0) << "progress";
            back.append(room, outLen);
            at += inLen;
        }
        // What the last piece left pending inside the inflater.
        for (;;) {
            uint32 inLen = 0;
            uint32 outLen = sizeof room;
            // With no input offered, either a refusal or an empty result ends the draining; both
            // are normal here, because the stream may already be complete.
            if (!u.Uncompress(packed.data(), inLen, room, outLen) || outLen == 0)
                break;
            back.append(room, outLen);
        }
        EXPECT_EQ(back, data) << gzip;
    }
}

TEST_F(Compressor, LevelsSelectTheZlibLevel)
{
    const std::string data = Sample(50000);
    // Two of the levels map to zlib level 1, so their outputs are the same. The value 7 stands for
    // the fallback to zlib's default level.
    const struct {
        Zip::PCompressLevels level;
        int zlibLevel;
    } cases[] = {{Zip::eLevelFastest, 1}, {Zip::eLevelFast, 1}, {Zip::eLevelLow, 2}, {Zip::eLevelMedium, 5},
                 {Zip::eLevelBest, 9}, {static_cast<Zip::PCompressLevels>(7), Z_DEFAULT_COMPRESSION}};
    for (const auto& c : cases) {
        pz::ZCompressor z;
        ASSERT_TRUE(z.Init(c.level, false));
        pz::BinMem out;
        ASSERT_TRUE(z.Compress(data.data(), static_cast<uint32>(data.size()), out, true));
        // Equal bytes, not merely equal content after inflating: the output would inflate
        // correctly at any level, so only this comparison shows which one was used.
        EXPECT_EQ(Bytes(out), qortest::ZlibReferenceDeflate(data, -15, c.zlibLevel)) << c.zlibLevel;
    }
}

TEST_F(Compressor, ASecondInitOnlyResets)
{
    const std::string data = Sample(50000);
    pz::ZCompressor z;
    ASSERT_TRUE(z.Init(Zip::eLevelFastest, false));
    pz::BinMem first;
    ASSERT_TRUE(z.Compress(data.data(), static_cast<uint32>(data.size()), first, true));
    // Asks for another level and for gzip, and succeeds, but what changes is only the stream
    // state: the next output is again raw and at the fastest level.
    ASSERT_TRUE(z.Init(Zip::eLevelBest, true));
    pz::BinMem second;
    ASSERT_TRUE(z.Compress(data.data(), static_cast<uint32>(data.size()), second, true));
    EXPECT_EQ(Bytes(second), Bytes(first)) << "level and framing of the first Init";
}

TEST_F(Compressor, FlushEmitsAllHeldBackBytes)
{
    const std::string data = Sample(20000);
    pz::ZCompressor z;
    ASSERT_TRUE(z.Init(Zip::eLevelBest, false));
    pz::BinMem out;
    ASSERT_TRUE(z.Compress(data.data(), static_cast<uint32>(data.size()), out, false));
    // The data went in without finish, so zlib may still hold part of it; the flush pushes it out
    // on a byte boundary and leaves the stream open.
    ASSERT_TRUE(z.Flush(out));
    std::string packed = Bytes(out);
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed.substr(packed.size() - 4), std::string("\0\0\xFF\xFF", 4)) << "sync-flush marker";
    EXPECT_EQ(ZlibInflate(packed, -15), data);
    EXPECT_TRUE(z.Flush(out)) << "nothing more to flush is no error";
}

TEST_F(Compressor, BufferFormCountsSinceInit)
{
    const std::string data = Sample(5000);
    pz::ZCompressor z;
    ASSERT_TRUE(z.Init(Zip::eLevelMedium, false));
    unsigned long bound = z.GetDstBuffMaxBound(static_cast<uint32>(data.size()));
    EXPECT_GE(bound, 1u);
    std::string dst(bound, '\0');
    // Goes in as the room available and comes back as the bytes written, which is what the buffer
    // is cut to.
    uint32 dstLen = static_cast<uint32>(dst.size());
    ASSERT_TRUE(z.Compress(data.data(), static_cast<uint32>(data.size()), &dst[0], dstLen, true));
    dst.resize(dstLen);
    EXPECT_EQ(ZlibInflate(dst, -15), data);

    uint32 tooSmall = 10;
    char tiny[10];
    // The stream above was finished, so it has to be reset before it takes data again.
    ASSERT_TRUE(z.Init(Zip::eLevelMedium, false));
    EXPECT_FALSE(z.Compress(data.data(), static_cast<uint32>(data.size()), tiny, tooSmall, true));
    EXPECT_EQ(tooSmall, 10u) << "untouched on failure";
}

TEST_F(Compressor, RefusesWithoutInitOrRoom)
{
    const std::string data = Sample(20000);
    pz::ZCompressor none;
    pz::BinMem out;
    EXPECT_FALSE(none.Compress(data.data(), 10, out, true));
    EXPECT_FALSE(none.Flush(out));
    EXPECT_EQ(none.GetDstBuffMaxBound(10), 0u);

    pz::ZCompressor z;
    ASSERT_TRUE(z.Init(Zip::eLevelMedium, true));
    unsigned char small[16];
    // A gzip header of 10 bytes and a trailer of 8 already exceed these 16, so the output cannot
    // fit however well the data shrinks.
    pz::BinMem fixed(small, sizeof small, true);
    EXPECT_FALSE(z.Compress(data.data(), static_cast<uint32>(data.size()), fixed, true)) << "a fixed block cannot grow";

    pz::ZCompressor starved;
    {
        // The threshold of one byte leaves no memory for zlib's state, and Init has to report that
        // by its result.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(starved.Init(Zip::eLevelMedium, true));
    }
}

} // namespace

} // namespace ZCompressor_test
} // namespace

/*
 * Checks pz::Zip in its three ways of working: one-shot buffers, chunked streams with an offset
 * table, and block-by-block callbacks. Deterministic data from Sample and Noise goes through a
 * compressor and back, and the result is compared byte for byte with the source. For the gzip
 * form, zlib and, where present, the gzip program serve as a second opinion. BlockObserver feeds
 * the callback tests and can be told to fail a read or a write, so that error codes can be
 * provoked. Tests that check the recorded error clear it before the call.
 */
#include <Platform/Compression/Zip.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include "ZlibTestUtil.h"
#include "support/PlatformFixture.h"
#include "support/ProgramOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include <zlib.h>

namespace {
namespace Zip_test {

namespace {

using pz::Zip;

// Takes the stream's full size, not its position, so bytes left behind the position from an
// earlier write are included. The explicit length keeps embedded zero bytes.
std::string Bytes(const pz::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

// Text-like data that compresses, with matches reaching back well beyond 512 bytes.
std::string Sample(size_t n)
{
    std::string s(n, '\0');
    // The fixed seed makes the data identical on each run, so sizes and packed bytes can be
    // compared between calls.
    unsigned x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of a generator that wraps at a power of two repeat after short periods, so
        // the letter is picked from the bits above the lowest 16.
        s[i] = static_cast<char>("abcdefghij"[(x >> 16) % 10]);
    }
    // Repeat a 4 KiB stretch so that deflate refers back by thousands of bytes.
    for (size_t i = 4096; i < n; ++i)
        if ((i / 4096) % 2 == 1)
            s[i] = s[i - 4096];
    // Odd 4 KiB blocks are now copies of the even block before them: s[5000] equals s[904]. Even
    // blocks are never overwritten, so the order of copying does not matter.
    return s;
}

// Spreads the bytes over all 256 values with no letters or repeats to exploit, so deflate cannot
// shrink the result. The fixed seed keeps it reproducible.
std::string Noise(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 99;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}


// The gzip program's own output for data; empty when the program is not there.
std::string GzipProgram(const std::string& data) { return qortest::ProgramOutput("gzip -c -n -9", data); }

// Serves input in blocks of a fixed size and collects the output through an area of its own.
class BlockObserver : public Zip::IZLibObserver {
public:
    BlockObserver(std::string input, size_t block, size_t room) : m_Input(std::move(input)), m_Block(block), m_Out(room)
    {
        // The input area is exactly one block long, which is the most that ReadInput copies into
        // it.
        m_In.resize(block);
    }
    // Hands out the next block. With 10000 bytes and blocks of 4096 the reads give 4096, 4096 and
    // 1808, and isLast comes with the third one, not with an empty read after it. A read past the
    // end gives 0 bytes and isLast again.
    bool ReadInput(bool& isLast) override
    {
        ++m_nReads;
        // Reads are counted from 1 and counted first, so m_bEmptyFirst affects just the first
        // read. The size is set to 0 before the position moves, so that empty block loses no
        // input.
        m_nLastSize = std::min(m_Block, m_Input.size() - m_nAt);
        if (m_bEmptyFirst && m_nReads == 1)
            m_nLastSize = 0;
        std::memcpy(m_In.data(), m_Input.data() + m_nAt, m_nLastSize);
        m_nAt += m_nLastSize;
        isLast = m_nAt == m_Input.size();
        // Zero means no failure. Otherwise read number m_nFailReadAt and those after it fail,
        // although their bytes have already been copied and the position has moved.
        return m_nFailReadAt == 0 || m_nReads < m_nFailReadAt;
    }
    // The bytes are appended before the result is decided, so m_Output also holds a block whose
    // write is reported as failed.
    bool WriteOutput(uint32 count) override
    {
        m_Output.append(reinterpret_cast<const char*>(m_Out.data()), count);
        return !m_bFailWrite;
    }
    uint8* GetInputBuffer() override { return m_In.data(); }
    // Reports the size of the latest block, so it is 0 until ReadInput has run once.
    uint32 GetInputSize() override { return static_cast<uint32>(m_nLastSize); }
    uint8* GetOutputBuffer() override { return m_Out.data(); }
    uint32 GetOutputSize() override { return static_cast<uint32>(m_Out.size()); }

    std::string m_Input;
    std::string m_Output;
    size_t m_Block;
    size_t m_nAt = 0;
    size_t m_nLastSize = 0;
    int m_nReads = 0;
    int m_nFailReadAt = 0;
    bool m_bFailWrite = false;
    bool m_bEmptyFirst = false;
    std::vector<uint8> m_In;
    std::vector<uint8> m_Out;
};

class ZipTest : public qortest::PlatformTest {
protected:
    static pz::Exception::PTypes LastErrorType() { return pz::Platform::GetLastErrorData()->m_Type; }
    // The error record outlives a call. Without this reset a check could pass on an error that an
    // earlier step left behind.
    static void ClearLastError() { pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, "", ""); }
};

TEST(ZipLevels, MapToZlibLevels)
{
    // Five levels have a zlib counterpart. Values 5 and 6, like -1 further down, lie outside the
    // range and give -1, which is zlib's own value for its default level.
    const int expect[] = {1, 1, 2, 5, 9, -1, -1};
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(Zip::ZLibCompressLevel(static_cast<Zip::PCompressLevels>(level)), expect[level]) << level;
    EXPECT_EQ(Zip::ZLibCompressLevel(static_cast<Zip::PCompressLevels>(-1)), -1);
}

// ---- One-shot buffers ----

TEST_F(ZipTest, OneShotRoundTripsInBothFramings)
{
    const std::string data = Sample(20000);
    for (bool gzip : {false, true}) {
        std::string packed(30000, '\0');
        // The length works in both directions: on entry it is the room in the buffer, on success
        // the number of bytes written.
        uint32 packedLen = static_cast<uint32>(packed.size());
        ASSERT_TRUE(Zip::Compress(data.data(), static_cast<uint32>(data.size()), &packed[0], packedLen, Zip::eLevelBest, gzip));
        packed.resize(packedLen);
        // A gzip stream opens with the bytes 1F 8B. In a zlib stream the low four bits of the
        // first byte name the method, and 8 is deflate.
        EXPECT_EQ(packed.compare(0, 2, "\x1F\x8B") == 0, gzip) << "gzip magic only with gzip";
        if (!gzip) {
            EXPECT_EQ(static_cast<unsigned char>(packed[0]) & 0x0F, 8) << "a zlib header";
        }

        std::string back(data.size(), '\0');
        uint32 backLen = static_cast<uint32>(back.size());
        // 77 is no zlib result, so finding it again after the call shows that the gzip form did
        // not write to the argument.
        int32 zr = 77;
        ASSERT_TRUE(Zip::Uncompress(packed.data(), packedLen, &back[0], backLen, gzip, &zr)) << gzip;
        EXPECT_EQ(backLen, data.size());
        EXPECT_EQ(back, data);
        EXPECT_EQ(zr, gzip ? 77 : Z_OK) << "only the zlib form reports zlib's code";

        // One byte too little room: no partial success.
        uint32 shortLen = static_cast<uint32>(data.size() - 1);
        // Room for 19999 of 20000 bytes must count as a failure, not as a shortened success.
        EXPECT_FALSE(Zip::Uncompress(packed.data(), packedLen, &back[0], shortLen, gzip, nullptr)) << gzip;
        uint32 tiny = 10;
        EXPECT_FALSE(Zip::Compress(data.data(), static_cast<uint32>(data.size()), &packed[0], tiny, Zip::eLevelBest, gzip));
        EXPECT_EQ(tiny, 10u) << "a failure leaves the length";
    }
}

TEST_F(ZipTest, GzipFormHasA512ByteWindowOnBothSides)
{
    const std::string data = Sample(50000); // matches 4096 bytes back
    // Our own gzip form never refers back beyond 512 bytes, so it reads back whole...
    std::string packed(60000, '\0');
    uint32 len = static_cast<uint32>(packed.size());
    ASSERT_TRUE(Zip::Compress(data.data(), static_cast<uint32>(data.size()), &packed[0], len, Zip::eLevelBest, true));
    packed.resize(len);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // For zlib, 31 is 15 plus 16: a window of 2^15 bytes and a gzip wrapper. This reader accepts
    // longer distances than Zip's own gzip form uses.
    ASSERT_EQ(inflateInit2(&z, 31), Z_OK);
    // Ten spare bytes mean the output area cannot be what ends the call, so Z_STREAM_END shows
    // that the whole stream, trailer included, was read.
    std::string back(data.size() + 10, '\0');
    z.next_in = reinterpret_cast<Bytef*>(&packed[0]);
    z.avail_in = len;
    z.next_out = reinterpret_cast<Bytef*>(&back[0]);
    z.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "a plain gzip reader takes it";
    inflateEnd(&z);
    // ...and the window costs ratio: a 32 KiB window packs the 4 KiB repeats far better.
    EXPECT_LT(qortest::ZlibReferenceDeflate(data, 31).size() * 1.3, packed.size());

    // A 32 KiB-window gzip stream from zlib and from the gzip program fails as soon as it refers back
    // further than 512 bytes beyond what the same call produced: in one call into room for all of
    // it zlib checks distances against that output, so the one-shot form still decodes it.
    std::vector<std::string> fixtures = {qortest::ZlibReferenceDeflate(data, 31)};
    // The program may be missing on the machine. Its output is then empty and the zlib stream
    // alone is tested.
    const std::string program = GzipProgram(data);
    if (!program.empty())
        fixtures.push_back(program);
    for (const std::string& big : fixtures) {
        std::string out(data.size(), '\0');
        uint32 outLen = static_cast<uint32>(out.size());
        EXPECT_TRUE(Zip::Uncompress(big.data(), static_cast<uint32>(big.size()), &out[0], outLen, true, nullptr));
        EXPECT_EQ(out, data);
        // With 700 bytes of output room the earlier output is gone from the area after each write,
        // so longer distances would have to come from the decoder's own window.
        BlockObserver obs(big, 1000, 700);
        EXPECT_EQ(Zip::Inflate(&obs, true), -4) << "corrupt data to a 512-byte window";
        // Bytes 4096 to 8191 repeat the first 4096, so by that stretch at the latest the packed
        // data refers back further than 512 bytes. Whatever came out before that must still be a
        // correct prefix.
        EXPECT_LT(obs.m_Output.size(), 8192u) << "it stops at the first match beyond the window";
        EXPECT_EQ(obs.m_Output, data.substr(0, obs.m_Output.size()));
    }
}

TEST_F(ZipTest, ObjectBufferGrowsAndRoundTrips)
{
    const std::string data = Sample(10000);
    Zip zip;
    EXPECT_EQ(zip.GetCapacity(), 0u);
    ASSERT_TRUE(zip.CompressFrom(data.data(), static_cast<uint32>(data.size()), Zip::eLevelMedium));
    // CompressFrom makes room for the source length plus 64 bytes, here 10064, while GetLength
    // gives the packed length.
    EXPECT_EQ(zip.GetCapacity(), data.size() + 64);
    const uint32 packedLen = zip.GetLength();
    EXPECT_LT(packedLen, data.size());

    std::string back(data.size(), '\0');
    uint32 backLen = static_cast<uint32>(back.size());
    ASSERT_TRUE(zip.UncompressTo(&back[0], backLen, false));
    EXPECT_EQ(back, data);

    const std::string packed(reinterpret_cast<const char*>(zip.GetBuffer()), packedLen);
    Zip other;
    ASSERT_TRUE(other.UncompressFrom(packed.data(), packedLen, static_cast<uint32>(data.size())));
    // UncompressFrom reserves exactly the expected size, without the extra 64 bytes that
    // CompressFrom adds.
    EXPECT_EQ(other.GetCapacity(), data.size());
    ASSERT_EQ(other.GetLength(), data.size());
    EXPECT_EQ(std::memcmp(other.GetBuffer(), data.data(), data.size()), 0);
    // The expected size is a lower bound for the room, not a limit. The object still owns 10000
    // bytes from the call before, so an expectation of 100 succeeds here and fails in a fresh
    // object.
    EXPECT_TRUE(other.UncompressFrom(packed.data(), packedLen, 100)) << "the whole capacity is offered";
    EXPECT_EQ(other.GetCapacity(), data.size()) << "no shrinking";
    Zip small;
    EXPECT_FALSE(small.UncompressFrom(packed.data(), packedLen, 100)) << "expected size too small";

    std::string again(packedLen + 100, '\0');
    uint32 againLen = static_cast<uint32>(again.size());
    // The object now holds the plain data, so compressing it at the same level must reproduce the
    // earlier packed bytes exactly.
    ASSERT_TRUE(other.CompressTo(&again[0], againLen, Zip::eLevelMedium));
    EXPECT_EQ(again.substr(0, againLen), packed);
    // A single byte less than the packed length has to fail, which shows that the room is
    // respected to the last byte.
    uint32 tight = packedLen - 1;
    EXPECT_FALSE(other.CompressTo(&again[0], tight, Zip::eLevelMedium));
}

TEST_F(ZipTest, SetBufferCopiesAndKeepsASourceInsideItself)
{
    Zip zip;
    ASSERT_TRUE(zip.SetBuffer(const_cast<char*>("hello world"), 11));
    // 11 bytes plus the reserve of 64 make 75.
    EXPECT_EQ(zip.GetCapacity(), 75u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zip.GetBuffer()), zip.GetLength()), "hello world");
    // A null source changes just the length. The old bytes stay in place, and the next call
    // depends on that: "world" still lies at offset 6, behind the current length of 5 but inside
    // the capacity.
    ASSERT_TRUE(zip.SetBuffer(nullptr, 5));
    EXPECT_EQ(zip.GetLength(), 5u);
    EXPECT_EQ(zip.GetCapacity(), 75u) << "enough room: no reallocation";
    // The tail of its own buffer, with growth: the bytes survive the move.
    ASSERT_TRUE(zip.SetBuffer(zip.GetBuffer() + 6, 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zip.GetBuffer()), 5), "world");
}

TEST_F(ZipTest, LostBufferLeavesNoLengthToReadPast)
{
    const std::string data = Sample(5000);
    Zip zip;
    ASSERT_TRUE(zip.SetBuffer(const_cast<char*>(data.data()), 5000));
    {
        // The threshold lets small requests through and hits the 200000 bytes asked for below. The
        // inner scope ends the faults before the object is used again.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(100000));
        EXPECT_FALSE(zip.SetBuffer(nullptr, 200000));
    }
    // The old 5000 bytes are given up when growth fails. Length and capacity must both drop to 0,
    // or CompressTo would read a buffer that no longer exists.
    EXPECT_EQ(zip.GetCapacity(), 0u);
    EXPECT_EQ(zip.GetLength(), 0u);
    char dst[64];
    uint32 len = sizeof dst;
    EXPECT_TRUE(zip.CompressTo(dst, len, Zip::eLevelFast)) << "an empty input compresses";

    // The chunk inflater takes the buffer as its scratch.
    ASSERT_TRUE(zip.SetBuffer(const_cast<char*>(data.data()), 5000));
    ASSERT_TRUE(zip.InitDecompressStream(9));
    // 9 window bits give a scratch area of 2^9 = 512 bytes. The length falls to 0 because the
    // former contents no longer count as data.
    EXPECT_EQ(zip.GetCapacity(), 512u);
    EXPECT_EQ(zip.GetLength(), 0u);
}

TEST_F(ZipTest, NullBuffersFailAfterTheAssertion)
{
    uint32 len = 100;
    char dst[100];
    EXPECT_FALSE(Zip::Uncompress(nullptr, 10, dst, len, false, nullptr));
    Zip zip;
    EXPECT_FALSE(zip.UncompressTo(nullptr, len, false));
    EXPECT_FALSE(zip.UncompressFrom(nullptr, 10, 100));
    // An empty input from a null source is still a valid stream.
    len = sizeof dst;
    // With length 0 there is nothing to read, so the null pointer is acceptable, unlike in the
    // calls above that claim 10 bytes.
    EXPECT_TRUE(Zip::Compress(nullptr, 0, dst, len, Zip::eLevelFast, false));
}

// ---- Chunked stream ----

TEST_F(ZipTest, ChunkTableHasOneEntryPerChunkPlusTheEnd)
{
    const uint32 bits = 10; // C = 1024
    const struct {
        // The expected count is the size divided by 1024, rounded up, plus one for the end: 1024
        // bytes give 1 + 1 = 2 entries, 1025 give 2 + 1 = 3, and 5000 give 5 + 1 = 6.
        size_t size;
        size_t entries;
    } cases[] = {{1, 2}, {1023, 2}, {1024, 2}, {1025, 3}, {4096, 5}, {5000, 6}};
    for (const auto& c : cases) {
        const std::string data = Sample(c.size);
        pz::BinMem in;
        in.Write(data.data(), static_cast<unsigned long>(data.size()));
        // Writing leaves the position at the end, and CompressStream refuses an input that is not
        // at its start.
        in.SeekStart();
        pz::BinMem out;
        out.Write("stale bytes", 11); // the output is rewound: entry 0 is 0
        pz::mbuffer<long> offsets;
        ASSERT_TRUE(Zip::CompressStream(in, out, bits, offsets, Zip::eLevelMedium, true)) << c.size;
        ASSERT_EQ(offsets.size(), c.entries) << c.size;
        EXPECT_EQ(offsets[0], 0);
        for (size_t i = 1; i < offsets.size(); ++i)
            EXPECT_GT(offsets[i], offsets[i - 1]) << c.size << " entry " << i;
        EXPECT_EQ(offsets[offsets.size() - 1], out.Tell()) << "the last entry is the end";
        // Every chunk ends on a flush marker, the stream has no final block.
        const std::string packed = Bytes(out).substr(0, static_cast<size_t>(out.Tell()));
        for (size_t i = 1; i < offsets.size(); ++i)
            EXPECT_EQ(packed.substr(static_cast<size_t>(offsets[i]) - 4, 4), std::string("\0\0\xFF\xFF", 4)) << i;
    }

    // Empty input: two entries, no bytes.
    pz::BinMem empty;
    pz::BinMem out;
    pz::mbuffer<long> offsets;
    // Even without data the table has a start and an end entry, so a reader can treat it like any
    // other table.
    ASSERT_TRUE(Zip::CompressStream(empty, out, bits, offsets, Zip::eLevelMedium, false));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST_F(ZipTest, FullFlushChunksReadBackInAnyOrderSyncChunksInOrder)
{
    const uint32 bits = 12; // C = 4096
    const size_t C = 4096;
    // 21257 bytes make five whole chunks and one of 777 bytes, hence the seven entries expected
    // below.
    const std::string data = Sample(5 * C + 777);
    // A full flush drops the match history, so a chunk decodes on its own. A sync flush keeps it,
    // and a chunk may then depend on those before it.
    for (bool full : {true, false}) {
        pz::BinMem in;
        in.Write(data.data(), static_cast<unsigned long>(data.size()));
        in.SeekStart();
        pz::BinMem packed;
        pz::mbuffer<long> offsets;
        ASSERT_TRUE(Zip::CompressStream(in, packed, bits, offsets, Zip::eLevelBest, full));
        ASSERT_EQ(offsets.size(), 7u);

        // The whole stream.
        packed.SeekStart();
        pz::BinMem whole;
        ASSERT_TRUE(Zip::DecompressStream(packed, whole, bits, offsets, full)) << full;
        EXPECT_EQ(Bytes(whole), data) << full;

        // Chunk by chunk: reverse order for full flush, forward order for sync flush.
        Zip zip;
        ASSERT_TRUE(zip.InitDecompressStream(bits));
        std::vector<uint8> chunk(C);
        for (uint32 k = 0; k < 6; ++k) {
            const uint32 i = full ? 5 - k : k;
            // The test does not position the stream between calls; the offset table alone tells
            // the method where chunk i lies.
            const uint32 n = zip.DecompressStreamChunk(packed, offsets, i, chunk.data(), full);
            // substr stops at the end of the data, so chunk 5 is expected to have 777 bytes rather
            // than 4096.
            const std::string expect = data.substr(i * C, C);
            ASSERT_EQ(n, expect.size()) << full << " chunk " << i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()), n), expect) << full << " chunk " << i;
        }
        // Chunk i lies between entries i and i + 1. Index 6 would need an eighth entry, and the
        // table has seven.
        EXPECT_EQ(zip.DecompressStreamChunk(packed, offsets, 6, chunk.data(), full), 0u) << "no entry after the end";
        zip.ClearDecompressStream();
        EXPECT_EQ(zip.DecompressStreamChunk(packed, offsets, 0, chunk.data(), full), 0u) << "no inflater";
    }
    // The sync-flushed chunks refer back: one out of order does not decode as itself.
}

TEST_F(ZipTest, IncompressibleChunksAreCarriedWhole)
{
    const uint32 bits = 9;
    const std::string data = Noise(3000);
    pz::BinMem in;
    in.Write(data.data(), static_cast<unsigned long>(data.size()));
    in.SeekStart();
    pz::BinMem packed;
    pz::mbuffer<long> offsets;
    ASSERT_TRUE(Zip::CompressStream(in, packed, bits, offsets, Zip::eLevelBest, true));
    // 3000 bytes are five chunks of 512 and one of 440, so six chunks and the end entry.
    ASSERT_EQ(offsets.size(), 7u);
    // Deflate stores data it cannot shrink and adds a block header, and the flush adds its marker.
    // A reader must therefore not assume that a packed chunk fits in 512 bytes.
    EXPECT_GT(offsets[1] - offsets[0], 512) << "stored data and the marker exceed a chunk";
    packed.SeekStart();
    pz::BinMem whole;
    ASSERT_TRUE(Zip::DecompressStream(packed, whole, bits, offsets, true));
    EXPECT_EQ(Bytes(whole), data);
    Zip zip;
    ASSERT_TRUE(zip.InitDecompressStream(bits));
    std::vector<uint8> chunk(512);
    ASSERT_EQ(zip.DecompressStreamChunk(packed, offsets, 3, chunk.data(), true), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()), 512), data.substr(3 * 512, 512));
}

TEST_F(ZipTest, CutChunkedStreamFailsAfterDeliveringWhatItHeld)
{
    const uint32 bits = 10;
    const std::string data = Sample(4 * 1024);
    pz::BinMem in;
    in.Write(data.data(), static_cast<unsigned long>(data.size()));
    in.SeekStart();
    pz::BinMem packed;
    pz::mbuffer<long> offsets;
    ASSERT_TRUE(Zip::CompressStream(in, packed, bits, offsets, Zip::eLevelMedium, true));
    ASSERT_EQ(offsets.size(), 5u);

    // Cut in the middle of chunk 2, and cut exactly after chunk 2.
    for (long cut : {(offsets[2] + offsets[3]) / 2, offsets[3]}) {
        // The first cut falls between entries 2 and 3 and damages chunk 2. The second keeps chunks
        // 0 to 2 whole and loses chunk 3.
        const std::string bytes = Bytes(packed).substr(0, static_cast<size_t>(cut));
        pz::BinMem shortIn;
        shortIn.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        shortIn.SeekStart();
        pz::BinMem out;
        ClearLastError();
        EXPECT_FALSE(Zip::DecompressStream(shortIn, out, bits, offsets, true)) << cut;
        EXPECT_EQ(LastErrorType(), pz::Exception::eFileRead);
        // Chunks 0 and 1 are complete under both cuts, so 2048 bytes is the bound they share.
        // Further bytes are allowed as long as they form a correct prefix.
        EXPECT_GE(out.GetSize(), 2 * 1024) << "the whole chunks came out";
        EXPECT_EQ(Bytes(out), data.substr(0, static_cast<size_t>(out.GetSize())));

        Zip zip;
        ASSERT_TRUE(zip.InitDecompressStream(bits));
        std::vector<uint8> chunk(1024);
        // Chunk 3 begins at or behind the end of the shortened stream under either cut. The
        // failure must not spoil the inflater, as the next line then reads chunk 1 with it.
        EXPECT_EQ(zip.DecompressStreamChunk(shortIn, offsets, 3, chunk.data(), true), 0u);
        EXPECT_EQ(zip.DecompressStreamChunk(shortIn, offsets, 1, chunk.data(), true), 1024u);
    }
}

TEST_F(ZipTest, ChunkedStreamRefusesBadInput)
{
    const std::string data = Sample(3000);
    pz::BinMem in;
    in.Write(data.data(), static_cast<unsigned long>(data.size()));
    pz::BinMem out;
    pz::mbuffer<long> offsets;
    ClearLastError();
    in.Seek(100, pz::Stream::eSeekStart);
    EXPECT_FALSE(Zip::CompressStream(in, out, 10, offsets, Zip::eLevelMedium, true)) << "not at its start";
    EXPECT_EQ(LastErrorType(), pz::Exception::eInvalidValue);
    in.SeekStart();
    EXPECT_FALSE(Zip::CompressStream(in, out, 8, offsets, Zip::eLevelMedium, true)) << "raw windows start at 2^9";
    EXPECT_FALSE(Zip::CompressStream(in, out, 40, offsets, Zip::eLevelMedium, true));

    // A full output stream: the short write is reported.
    unsigned char room[16];
    // This stream writes into the 16 bytes of room and cannot take the whole packed output, so the
    // compressor runs into a short write.
    pz::BinMem fixed(room, sizeof room, true);
    ClearLastError();
    EXPECT_FALSE(Zip::CompressStream(in, fixed, 10, offsets, Zip::eLevelMedium, true));
    EXPECT_EQ(LastErrorType(), pz::Exception::eFileWrite);

    // A table from another stream: garbage and offsets beyond the data are refused, never read past.
    in.SeekStart();
    ASSERT_TRUE(Zip::CompressStream(in, out, 10, offsets, Zip::eLevelMedium, true));
    pz::mbuffer<long> bad;
    // Chunk 0 gets 5 bytes, too few for its 1024 bytes of data. Chunk 1 runs from 5 to 2^40, far
    // beyond the end of the stream.
    const long entries[] = {0, 5, 1L << 40};
    bad.set(entries, 3);
    Zip zip;
    ASSERT_TRUE(zip.InitDecompressStream(10));
    std::vector<uint8> chunk(1024);
    EXPECT_EQ(zip.DecompressStreamChunk(out, bad, 1, chunk.data(), true), 0u);
    EXPECT_EQ(zip.DecompressStreamChunk(out, bad, 0, chunk.data(), true), 0u) << "5 bytes of a chunk are no chunk";
    // An end before the start gives a length of -10, which would become a huge number if it were
    // taken as unsigned.
    const long backwards[] = {10, 0};
    bad.set(backwards, 2);
    out.SeekStart();
    pz::BinMem sink;
    EXPECT_FALSE(Zip::DecompressStream(out, sink, 10, bad, true));
    EXPECT_EQ(zip.DecompressStreamChunk(out, bad, 0, chunk.data(), true), 0u);
}

// ---- Callbacks ----

TEST_F(ZipTest, CallbackDeflateInflateRoundTripsWithAnyBlockAndRoomSizes)
{
    const std::string data = Sample(70000);
    // The pairs go from one read with ample room down to one byte at a time: {1000, 1} forces a
    // write for each output byte and {1, 7} a read for each input byte.
    const struct {
        size_t inBlock, room;
    } sizes[] = {{70000, 200000}, {4096, 4096}, {1000, 1}, {1, 7}, {333, 64}};
    for (bool gzip : {false, true}) {
        for (const auto& s : sizes) {
            BlockObserver def(data, s.inBlock, s.room);
            ASSERT_EQ(Zip::Deflate(&def, 6, gzip), 0) << s.inBlock << "/" << s.room;
            EXPECT_EQ(def.m_Output.compare(0, 2, "\x1F\x8B") == 0, gzip);
            // Small output areas split blocks in every place; the block that fills the area just as
            // its input runs out must not read as an error.
            BlockObserver inf(def.m_Output, s.inBlock, s.room);
            ASSERT_EQ(Zip::Inflate(&inf, gzip), 0) << gzip << " " << s.inBlock << "/" << s.room;
            EXPECT_EQ(inf.m_Output, data);
        }
    }
}

TEST_F(ZipTest, CallbackDeflateClampsTheLevel)
{
    const std::string data = Sample(60000);
    // Returns the packed bytes themselves, not their number, so the comparisons below require
    // identical streams.
    auto size = [&](int level) {
        BlockObserver obs(data, 8192, 8192);
        EXPECT_EQ(Zip::Deflate(&obs, level, false), 0);
        return obs.m_Output;
    };
    EXPECT_EQ(size(12), size(9));
    EXPECT_EQ(size(-3), size(Z_DEFAULT_COMPRESSION));
    // zlib's default level stands for 6, so a negative level must give the same bytes as 6.
    EXPECT_EQ(size(-3), size(6));
    // Shows that the level has an effect on this data. Otherwise the equalities above would prove
    // nothing.
    EXPECT_NE(size(1), size(9));
}

TEST_F(ZipTest, CallbackResultCodes)
{
    const std::string data = Sample(20000);
    BlockObserver good(data, 4096, 4096);
    ASSERT_EQ(Zip::Deflate(&good, 6, false), 0);
    const std::string packed = good.m_Output;

    BlockObserver failRead(data, 4096, 4096);
    // 20000 bytes in blocks of 4096 take five reads. The first succeeds and the second fails, so
    // the failure comes while work is under way.
    failRead.m_nFailReadAt = 2;
    EXPECT_EQ(Zip::Deflate(&failRead, 6, false), -2);
    // The 30000-byte block takes the whole input in one read, and 100 bytes of room fill up
    // quickly, so it is the write that fails.
    BlockObserver failWrite(data, 30000, 100);
    failWrite.m_bFailWrite = true;
    EXPECT_EQ(Zip::Deflate(&failWrite, 6, false), -4);
    BlockObserver noRoom(data, 4096, 0);
    EXPECT_EQ(Zip::Deflate(&noRoom, 6, false), -3) << "no output room ends instead of spinning";

    BlockObserver emptyFirst(packed, 4096, 4096);
    emptyFirst.m_bEmptyFirst = true;
    // The empty block is not marked as the last one, and Inflate still gives up with -9 instead of
    // asking again.
    EXPECT_EQ(Zip::Inflate(&emptyFirst, false), -9);
    BlockObserver readFails(packed, 100, 4096);
    readFails.m_nFailReadAt = 3;
    EXPECT_EQ(Zip::Inflate(&readFails, false), -2);
    BlockObserver writeFails(packed, 4096, 4096);
    writeFails.m_bFailWrite = true;
    // The codes depend on the direction: a failed write is -4 from Deflate but -7 from Inflate,
    // where -4 means corrupt data. A failed read is -2 in both.
    EXPECT_EQ(Zip::Inflate(&writeFails, false), -7);
    std::string corrupt = packed;
    // A zlib header takes two bytes, so offsets 5 and 6 lie in the compressed data behind it. XOR
    // with a nonzero value is sure to change both bytes.
    corrupt[5] = static_cast<char>(corrupt[5] ^ 0x55);
    corrupt[6] = static_cast<char>(corrupt[6] ^ 0xAA);
    BlockObserver bad(corrupt, 4096, 4096);
    EXPECT_EQ(Zip::Inflate(&bad, false), -4);
    BlockObserver wrongFraming(packed, 4096, 4096);
    EXPECT_EQ(Zip::Inflate(&wrongFraming, true), -4) << "a zlib header is no gzip header";
    // A cut stream asks for more; an observer with nothing left gives an empty block.
    BlockObserver cut(packed.substr(0, packed.size() / 2), 4096, 4096);
    EXPECT_EQ(Zip::Inflate(&cut, false), -9);
    EXPECT_EQ(cut.m_Output, data.substr(0, cut.m_Output.size()));
    EXPECT_EQ(Zip::Inflate(nullptr, false), -1);
}

} // namespace

} // namespace Zip_test
} // namespace

/*
 * Checks the LZMA stream and chunk functions by encoding known data, looking at the exact header
 * bytes and decoding the result again. The SDK's own one-call decoder serves as an independent
 * judge of the encoder, and small adapters put strings behind the SDK's stream interfaces. Streams
 * begin with a 13-byte header that many tests cut, patch or compare at fixed offsets. The last
 * tests cover chunks, where a tag, a length and a method byte stand in front of either the plain
 * input or a whole LZMA stream.
 */
#include "LzmaTestUtil.h"
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>
#include "support/PlatformFixture.h"

#include <lzma/LzmaDec.h>
#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
namespace LZMAUtil_test {

using namespace pz::lzma_util;
using lzmatest::Bytes;

namespace {

class LzmaStream : public qortest::PlatformTest {};

// The SDK passes its allocator context first; malloc has no use for it. This pair keeps the SDK
// calls made by the tests off the platform heap.
void* TestAlloc(void*, size_t n) { return std::malloc(n); }
void TestFree(void*, void* p) { std::free(p); }
ISzAlloc g_TestAlloc = {&TestAlloc, &TestFree};

// Decodes with the SDK's one-call decoder, independent of our loop: the declared size exactly,
// insisting on the end marker after it.
bool SdkDecode(const std::string& stream, size_t size, std::string& out, ELzmaStatus& status)
{
    out.assign(size, '\0');
    SizeT outLen = size;
    // Needs a stream of at least 13 bytes, as the unsigned subtraction would wrap otherwise.
    SizeT inLen = stream.size() - 13;
    // Takes the 5 property bytes from the header but skips the 8 size bytes; the caller's size
    // limits the output instead, so a wrong size field goes unnoticed here.
    const SRes r = LzmaDecode(reinterpret_cast<Byte*>(&out[0]), &outLen,
                              reinterpret_cast<const Byte*>(stream.data()) + 13, &inLen,
                              reinterpret_cast<const Byte*>(stream.data()), 5, LZMA_FINISH_END, &status, &g_TestAlloc);
    // The SDK can return SZ_OK for a stream that fills the output but has no end marker. The
    // caller has to look at status to tell the two apart.
    return r == SZ_OK && outLen == size;
}

// An SDK input over a string that hands out at most `step` bytes per read.
struct StringIn {
    // Must stay the first member: the SDK hands back a pointer to it, and the read callback casts
    // that to the whole StringIn.
    ISeqInStream vt;
    const std::string* data;
    size_t pos;
    size_t step;
};
SRes StringInRead(void* p, void* buf, size_t* size)
{
    StringIn* self = static_cast<StringIn*>(p);
    // The smallest of the request, the step and what is left. 100,000 bytes with a step of 4,096
    // and larger requests give 24 full reads, then 1,696, then 0, which is how an SDK input
    // signals its end.
    size_t n = std::min(std::min(*size, self->step), self->data->size() - self->pos);
    std::memcpy(buf, self->data->data() + self->pos, n);
    self->pos += n;
    *size = n;
    return SZ_OK;
}

TEST_F(LzmaStream, HeaderCarriesPropertiesDictionaryAndSizeAndDataEndsWithMarker)
{
    const std::string data = lzmatest::Compressible(300000);
    // The property byte and the dictionary size must come out the same at the three levels.
    for (TCompressionLevel level : {eLevel1, eLevel5, eLevel9}) {
        const std::string packed = lzmatest::Encode(data, level);
        ASSERT_GT(packed.size(), 13u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x5D) << level; // lc 3, lp 0, pb 2
        // The length is given because the literal holds zero bytes, at which the plain string
        // constructor would stop.
        EXPECT_EQ(packed.substr(1, 4), std::string("\x00\x00\x02\x00", 4)) << level; // 131,072
        // 300,000 is 0x0493E0, stored lowest byte first in 8 bytes.
        EXPECT_EQ(packed.substr(5, 8), std::string("\xE0\x93\x04\x00\x00\x00\x00\x00", 8)) << level; // 300,000
        std::string out;
        ELzmaStatus status;
        ASSERT_TRUE(SdkDecode(packed, data.size(), out, status)) << level;
        EXPECT_EQ(status, LZMA_STATUS_FINISHED_WITH_MARK) << level;
        EXPECT_TRUE(out == data) << level;
    }
}

TEST_F(LzmaStream, RoundTripsThroughStreamsAndCollectorsFromThePosition)
{
    const std::string data = lzmatest::Compressible(70000) + lzmatest::Incompressible(20000);
    pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);

    // Without rewind only the bytes from the position are encoded, and the size says so.
    ASSERT_TRUE(in.Seek(1000, pz::Stream::eSeekStart));
    std::string pieces;
    int calls = 0;
    // No rewind: 90,000 bytes less the 1,000 skipped leave 89,000 to encode. The more than one
    // call expected below shows that output is passed on in pieces.
    ASSERT_TRUE(EncodeStream(in, TCollector([&](const unsigned char* p, unsigned long n) {
                                 pieces.append(reinterpret_cast<const char*>(p), n);
                                 ++calls;
                                 return true;
                             }),
                             eLevel5, false));
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lzmatest::DeclaredSize(pieces), data.size() - 1000);

    pz::BinMem packed(const_cast<char*>(pieces.data()), static_cast<unsigned long>(pieces.size()), false);
    pz::BinMem out;
    ASSERT_TRUE(DecodeStream(packed, out, true));
    EXPECT_TRUE(Bytes(out) == data.substr(1000));

    std::string collected;
    // The decode just above has already read packed, so this second one depends on the rewind to
    // start at the header again.
    ASSERT_TRUE(DecodeStream(packed, TCollector([&](const unsigned char* p, unsigned long n) {
                                 collected.append(reinterpret_cast<const char*>(p), n);
                                 return true;
                             }),
                             true));
    EXPECT_TRUE(collected == data.substr(1000));

    // With rewind the whole input counts, wherever the position was.
    pz::BinMem whole;
    // The position was moved by the earlier encode; the rewind brings back the first 1,000 bytes
    // too, as the comparison with the full data shows.
    ASSERT_TRUE(EncodeStream(in, whole, eLevel1, true));
    pz::BinMem back;
    ASSERT_TRUE(DecodeStream(whole, back, true));
    EXPECT_TRUE(Bytes(back) == data);
}

TEST_F(LzmaStream, RefusingCollectorFailsBothWays)
{
    const std::string data = lzmatest::Compressible(50000);
    pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
    TCollector refuse([](const unsigned char*, unsigned long) { return false; });
    // The collector says no at its first piece, and that has to come back as a failure of the
    // whole call. The same collector is used for decoding below.
    EXPECT_FALSE(EncodeStream(in, refuse, eLevel5, true));

    const std::string packed = lzmatest::Encode(data);
    pz::BinMem src(const_cast<char*>(packed.data()), static_cast<unsigned long>(packed.size()), false);
    EXPECT_FALSE(DecodeStream(src, refuse, true));
    // A fixed output too small takes what fits and reports the short write.
    char small[100];
    // 100 bytes of room for 50,000 bytes of output. The source was already read by the refused
    // decode, so the rewind matters here as well.
    pz::BinMem tooSmall(small, sizeof small, true);
    EXPECT_FALSE(DecodeStream(src, tooSmall, true));
}

TEST_F(LzmaStream, BadOrCutInputFails)
{
    const std::string data = lzmatest::Compressible(40000);
    const std::string packed = lzmatest::Encode(data);
    std::string badProps = packed;
    // The property byte is (pb * 5 + lp) * 9 + lc, at most 224, and 0xFF is 255.
    badProps[0] = static_cast<char>(0xFF); // lc/lp/pb beyond 9 * 5 * 5
    std::string hugeDictionary = packed;
    hugeDictionary[1] = static_cast<char>(0x01); // dictionary 0x04020001: past the 64 MiB cap
    hugeDictionary[4] = static_cast<char>(0x04);
    // The short header lacks one byte of the 13. The bare header is complete but declares 40,000
    // bytes with no data behind it, so it must fail and not pass as an empty stream.
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"short header", packed.substr(0, 12)},
        {"header only", packed.substr(0, 13)},
        {"cut inside the data", packed.substr(0, packed.size() / 2)},
        {"bad properties", badProps},
        {"dictionary beyond 64 MiB", hugeDictionary},
    };
    for (const auto& c : cases) {
        pz::BinMem in(const_cast<char*>(c.stream.data()), static_cast<unsigned long>(c.stream.size()), false);
        pz::BinMem out;
        EXPECT_FALSE(DecodeStream(in, out, true)) << c.name;
    }
}

TEST_F(LzmaStream, UnknownSizeRunsToTheEndMarker)
{
    const std::string data = lzmatest::Compressible(100000);
    pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
    pz::BinMem packed;
    // The interface comes first for the same reason as in StringIn: the callback gets its address
    // and casts it back to Out. Returning fewer bytes than given would tell the SDK that the write
    // failed.
    struct Out {
        ISeqOutStream vt;
        pz::BinMem* m;
    } out = {{[](void* p, const void* buf, size_t n) -> size_t {
                  return static_cast<Out*>(p)->m->Write(buf, static_cast<unsigned long>(n));
              }},
             &packed};
    StringIn src = {{&StringInRead}, &data, 0, 4096};
    // A size of -1 means unknown and ends up in the header as eight 0xFF bytes, so the end marker
    // is the only thing that tells a decoder where to stop.
    ASSERT_TRUE(EncodeStream(src.vt, out.vt, -1, eLevel5));
    EXPECT_EQ(Bytes(packed).substr(5, 8), std::string(8, '\xFF'));
    pz::BinMem back;
    ASSERT_TRUE(DecodeStream(packed, back, true));
    EXPECT_TRUE(Bytes(back) == data);

    // Without its end marker an unknown-size stream has no proper end.
    const std::string cut = Bytes(packed).substr(0, static_cast<size_t>(packed.GetSize()) - 6);
    pz::BinMem cutIn(const_cast<char*>(cut.data()), static_cast<unsigned long>(cut.size()), false);
    pz::BinMem partial;
    EXPECT_FALSE(DecodeStream(cutIn, partial, true));
}

TEST_F(LzmaStream, Decode2WithoutOutputDecodesAndDiscards)
{
    const std::string data = lzmatest::Compressible(90000);
    const std::string packed = lzmatest::Encode(data);
    // The second value is the expected result: 0 for the whole stream, 1 for one cut after a
    // third.
    for (const auto& c : {std::make_pair(packed, 0), std::make_pair(packed.substr(0, packed.size() / 3), 1)}) {
        CLzmaDec dec;
        // Clears the decoder's pointers first, since allocation releases what they point to before
        // it takes new memory.
        LzmaDec_Construct(&dec);
        ASSERT_EQ(LzmaDec_Allocate(&dec, reinterpret_cast<const Byte*>(c.first.data()), 5, &g_TestAlloc), SZ_OK);
        const std::string body = c.first.substr(13);
        StringIn src = {{&StringInRead}, &body, 0, 777}; // reads shorter than the 8 KiB asked for
        // A null output means decode and throw away. The stream's 13 header bytes were removed
        // above, so the size is passed as an argument instead.
        EXPECT_EQ(Decode2(&dec, nullptr, &src.vt, data.size()), c.second);
        LzmaDec_Free(&dec, &g_TestAlloc);
    }
}

// ---- chunks ----

TEST_F(LzmaStream, ChunkHeaderLengthTakesOneOrTwoVarIntBytes)
{
    // A header is the tag, the payload length and method 0. 200 needs two length bytes: its low 7
    // bits, 0x48, with the continue bit give 0xC8, and the rest is 0x01. Positions are 11 less the
    // header length: 11 - 7 = 4 and 11 - 8 = 3.
    const struct {
        size_t size;
        std::string header;
        long position;
    } cases[] = {
        {10, std::string("MIRTA\x0A\x00", 7), 4},
        {127, std::string("MIRTA\x7F\x00", 7), 4},
        {200, std::string("MIRTA\xC8\x01\x00", 8), 3},
        {0, std::string("MIRTA\x00\x00", 7), 4},
    };
    for (const auto& c : cases) {
        const std::string data = lzmatest::Incompressible(c.size);
        pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
        pz::BinMem out;
        ASSERT_TRUE(EncodeChunk(in, out, eLevel0)) << c.size;
        // The payload starts at offset 11 and the header ends right in front of it. The output is
        // left positioned at the header's first byte, so a reader has to start there and not at 0;
        // the size still counts the unused bytes before it.
        EXPECT_EQ(out.Tell(), c.position) << c.size;
        EXPECT_EQ(out.GetSize(), static_cast<long>(11 + c.size)) << c.size;
        EXPECT_EQ(Bytes(out, out.Tell()), c.header + data) << c.size;
    }
}

TEST_F(LzmaStream, ChunkStoresWhatLzmaCannotShrink)
{
    const std::string noise = lzmatest::Incompressible(4096);
    pz::BinMem in(const_cast<char*>(noise.data()), static_cast<unsigned long>(noise.size()), false);
    pz::BinMem out;
    ASSERT_TRUE(EncodeChunk(in, out, eLevel9));
    // 4096 = 0x80 0x20; method 0; then the input as it is.
    EXPECT_EQ(out.Tell(), 3);
    // Tag, two length bytes and the method make 8 bytes, which puts the start at 11 - 8 = 3.
    EXPECT_EQ(Bytes(out, 3), std::string("MIRTA\x80\x20\x00", 8) + noise);
}

TEST_F(LzmaStream, ChunkCarriesLzmaStreamWhenSmaller)
{
    const std::string data = lzmatest::Compressible(20000);
    pz::BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
    pz::BinMem out;
    ASSERT_TRUE(EncodeChunk(in, out, eLevel9));
    const std::string chunk = Bytes(out, out.Tell());
    ASSERT_EQ(chunk.substr(0, 5), "MIRTA");
    // Payload length as a var-int, then method 1.
    size_t at = 5;
    uint64_t length = 0;
    // Seven bits per byte, lowest group first, until a byte without the top bit. 0xC8 0x01 reads
    // as 72 + (1 << 7) = 200.
    for (int shift = 0;; shift += 7) {
        const unsigned char b = static_cast<unsigned char>(chunk[at++]);
        length |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    // The index is now at the method byte, so the header is one byte longer than it. With two
    // length bytes it is 7, the header has 8 bytes, and the position is 3.
    EXPECT_EQ(out.Tell(), static_cast<long>(11 - (at + 1)));
    ASSERT_EQ(chunk[at++], '\x01');
    // The step past the method byte was taken in the line above, so the length must match exactly
    // what remains.
    ASSERT_EQ(length, chunk.size() - at);
    EXPECT_LT(length, data.size());
    // The payload is a complete stream with its own 13-byte header, so the ordinary stream decoder
    // can read it as it stands.
    pz::BinMem payload(const_cast<char*>(chunk.data() + at), static_cast<unsigned long>(length), false);
    pz::BinMem back;
    ASSERT_TRUE(DecodeStream(payload, back, true));
    EXPECT_TRUE(Bytes(back) == data);
}

} // namespace

} // namespace LZMAUtil_test
} // namespace

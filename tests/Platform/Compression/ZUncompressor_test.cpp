/*
 * Checks pz::ZUncompressor against streams that ZlibReferenceDeflate packs, so the expected bytes
 * do not come from the project's own compressor. A test makes repeatable text with Sample, packs
 * it, calls Init to choose between header detection and raw deflate, then calls Uncompress and
 * compares the result. One form of Uncompress takes a whole stream and fills a BinMem; the other
 * works between two caller buffers and can continue over several calls. Init has to come before
 * either form, and calling it again readies the same object for a new stream.
 */
#include <Platform/Compression/ZCompressor.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include "ZlibTestUtil.h"
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>
#include <zlib.h>

namespace {
namespace ZUncompressor_test {

namespace {

std::string Bytes(const pz::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}


// Steps backwards through the eight letters, and i / 7 shifts the phase every seven bytes, so the
// text packs well without being one plain cycle. Index 1 gives 31 % 8 = 7, 'h'; index 7 gives (217
// + 1) % 8 = 2, 'c', where the unshifted cycle would give 'b'.
std::string Sample(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>("abcdefgh"[(i * 31 + i / 7) % 8]);
    return s;
}

class Uncompressor : public qortest::PlatformTest {};

TEST_F(Uncompressor, DetectsZlibAndGzipAndTakesRaw)
{
    const std::string data = Sample(204800); // exactly two output pieces
    const struct {
        // zlib's own convention: 15 writes a zlib header, 15 + 16 = 31 a gzip header, and a
        // negative value no header at all. Raw data has nothing to detect, hence autoDetect is
        // false for it.
        int windowBits;
        bool autoDetect;
    } cases[] = {{15, true}, {31, true}, {-15, false}};
    for (const auto& c : cases) {
        pz::ZUncompressor u;
        ASSERT_TRUE(u.Init(c.autoDetect));
        pz::BinMem out;
        std::string packed = qortest::ZlibReferenceDeflate(data, c.windowBits);
        ASSERT_TRUE(u.Uncompress(packed.data(), static_cast<uint32>(packed.size()), out)) << c.windowBits;
        EXPECT_EQ(Bytes(out), data) << c.windowBits;
    }
}

TEST_F(Uncompressor, AnOutputBoundFailsTheStreamThatPassesIt)
{
    // With pieces of 102400 bytes this is 102400 + 102400 + 45200.
    const std::string data = Sample(250000); // three output pieces, the last one short
    const std::string raw = qortest::ZlibReferenceDeflate(data, -15);
    // The bound is inclusive: exactly data.size() passes and one byte less fails. The piece size
    // stops the stream at a piece boundary, and 0 allows no output at all.
    const struct {
        uint64 maxOut;
        bool ok;
    } cases[] = {{data.size(), true}, {data.size() - 1, false}, {pz::ZUncompressor::kPieceSize, false}, {0, false}};
    for (const auto& c : cases) {
        pz::ZUncompressor u;
        ASSERT_TRUE(u.Init(false));
        pz::BinMem out;
        EXPECT_EQ(u.Uncompress(raw.data(), static_cast<uint32>(raw.size()), out, c.maxOut), c.ok) << c.maxOut;
        // Holds for the failing cases too: a stream that breaks the bound may leave a prefix in
        // out, but never more than maxOut bytes.
        EXPECT_LE(uint64(out.GetSize()), c.maxOut) << c.maxOut;
        if (c.ok) {
            EXPECT_EQ(Bytes(out), data);
        }
    }
}

TEST_F(Uncompressor, TrailingBytesIgnoredCutStreamFailsAfterItsPrefix)
{
    const std::string data = Sample(150000);
    std::string packed = qortest::ZlibReferenceDeflate(data, 15);
    pz::ZUncompressor u;
    ASSERT_TRUE(u.Init(true));
    pz::BinMem out;
    // The zlib stream marks its own end, so the extra bytes are neither decoded nor treated as an
    // error.
    std::string padded = packed + "trailing garbage";
    EXPECT_TRUE(u.Uncompress(padded.data(), static_cast<uint32>(padded.size()), out));
    EXPECT_EQ(Bytes(out), data);

    // Cut inside the data, and cut just before the trailer: both are failures, with what could be
    // decoded delivered.
    for (size_t keep : {packed.size() / 2, packed.size() - 4}) {
        ASSERT_TRUE(u.Init(true)); // reset
        pz::BinMem part;
        // Clears the last error first, so that eFileCorrupted below can only come from this call
        // and not from the previous round.
        pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, "", "");
        EXPECT_FALSE(u.Uncompress(packed.data(), static_cast<uint32>(keep), part)) << keep;
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileCorrupted);
        EXPECT_GT(part.GetSize(), 0);
        EXPECT_LE(part.GetSize(), static_cast<long>(data.size()));
        // Whatever was delivered must be a true prefix of the data, whichever cut was made.
        EXPECT_EQ(Bytes(part), data.substr(0, static_cast<size_t>(part.GetSize())));
    }
    ASSERT_TRUE(u.Init(true));
    pz::BinMem none;
    EXPECT_FALSE(u.Uncompress(packed.data(), 0, none)) << "no stream at all";
}

TEST_F(Uncompressor, ExactMultiplesOfThePieceSizeComeOutWhole)
{
    // The last pass fills the piece exactly: the end must still be seen, with nothing lost.
    for (size_t n : {size_t(102400), size_t(3 * 102400)}) {
        const std::string data = Sample(n);
        for (int windowBits : {15, -15}) {
            const std::string packed = qortest::ZlibReferenceDeflate(data, windowBits);
            pz::ZUncompressor u;
            // Positive window bits carry a header to detect; -15 is raw and needs detection off.
            ASSERT_TRUE(u.Init(windowBits > 0));
            pz::BinMem out;
            ASSERT_TRUE(u.Uncompress(packed.data(), static_cast<uint32>(packed.size()), out)) << n;
            EXPECT_EQ(Bytes(out), data) << n;
        }
    }
    // An empty stream.
    const std::string packed = qortest::ZlibReferenceDeflate(std::string(), 15);
    pz::ZUncompressor u;
    ASSERT_TRUE(u.Init(true));
    pz::BinMem out;
    EXPECT_TRUE(u.Uncompress(packed.data(), static_cast<uint32>(packed.size()), out));
    EXPECT_EQ(out.GetSize(), 0);
}

TEST_F(Uncompressor, ErrorPaths)
{
    const std::string data = Sample(5000);
    pz::BinMem out;
    // Left without Init on purpose: Uncompress has to refuse rather than run on an unprepared
    // stream.
    pz::ZUncompressor none;
    EXPECT_FALSE(none.Uncompress(data.data(), 10, out)) << "no Init";

    pz::ZUncompressor u;
    ASSERT_TRUE(u.Init(true));
    // The length 16 covers the text without its final zero. The first byte, 'n', is 0x6E, whose
    // low four bits are not zlib's method number 8, so no header is recognised.
    EXPECT_FALSE(u.Uncompress("not deflate data", 16, out));

    pz::ZUncompressor dict;
    ASSERT_TRUE(dict.Init(true));
    // The fourth argument is a preset dictionary. Inflate then stops and asks for it before giving
    // any output, and asks again on each retry.
    std::string needsDict = qortest::ZlibReferenceDeflate(data, 15, 6, "abcdefgh");
    EXPECT_FALSE(dict.Uncompress(needsDict.data(), static_cast<uint32>(needsDict.size()), out))
        << "a stream that needs a dictionary fails instead of spinning";

    pz::ZUncompressor small;
    ASSERT_TRUE(small.Init(false));
    std::string raw = qortest::ZlibReferenceDeflate(data, -15);
    // 5000 bytes of output cannot fit in this fixed 100-byte memory, so the short write has to
    // turn into a failure.
    unsigned char room[100];
    pz::BinMem fixed(room, sizeof room, true);
    EXPECT_FALSE(small.Uncompress(raw.data(), static_cast<uint32>(raw.size()), fixed)) << "out takes fewer bytes";
}

TEST_F(Uncompressor, BufferFormReportsConsumedAndProduced)
{
    const std::string data = Sample(3000);
    std::string raw = qortest::ZlibReferenceDeflate(data, -15);
    pz::ZUncompressor u;
    ASSERT_TRUE(u.Init(false));
    std::string dst(1000, '\0');
    // Both lengths work in two directions: they go in as the bytes available and the room, and
    // come back as the bytes consumed and produced.
    uint32 srcLen = static_cast<uint32>(raw.size());
    uint32 dstLen = 1000;
    ASSERT_TRUE(u.Uncompress(raw.data(), srcLen, &dst[0], dstLen));
    EXPECT_EQ(dstLen, 1000u);
    EXPECT_EQ(dst, data.substr(0, 1000));
    EXPECT_LE(srcLen, raw.size());

    std::string rest(5000, '\0');
    // Continues where the first call stopped. The input starts after the srcLen bytes already
    // consumed, and u keeps its inflate state, so there must be no Init in between. Of 3000 bytes,
    // 1000 are out and 2000 remain, fewer than the 5000 offered.
    uint32 restIn = static_cast<uint32>(raw.size()) - srcLen;
    uint32 restOut = 5000;
    ASSERT_TRUE(u.Uncompress(raw.data() + srcLen, restIn, &rest[0], restOut));
    EXPECT_EQ(restOut, 2000u);
    EXPECT_EQ(rest.substr(0, 2000), data.substr(1000));

    // Output filled exactly, no input left: the next call has nothing to do, which is no error.
    pz::ZUncompressor exact;
    ASSERT_TRUE(exact.Init(false));
    std::string all(3000, '\0');
    uint32 allIn = static_cast<uint32>(raw.size()) - 2; // the final bits still to come
    uint32 allOut = 3000;
    ASSERT_TRUE(exact.Uncompress(raw.data(), allIn, &all[0], allOut));
    uint32 noIn = 0;
    uint32 noOut = 10;
    EXPECT_TRUE(exact.Uncompress(raw.data(), noIn, &all[0], noOut));
    EXPECT_EQ(noIn, 0u);
    EXPECT_EQ(noOut, 0u);
    // The low four bits of 0x7F are 15, not 8, so detection fails at the header.
    std::string garbage(64, '\x7F');
    pz::ZUncompressor bad;
    ASSERT_TRUE(bad.Init(true));
    uint32 gIn = 64, gOut = 100;
    EXPECT_FALSE(bad.Uncompress(garbage.data(), gIn, &all[0], gOut));
}

} // namespace

} // namespace ZUncompressor_test
} // namespace

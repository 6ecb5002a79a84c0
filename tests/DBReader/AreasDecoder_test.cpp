#include <DBReader/AreasDecoder.h>
#include <DBReader/AreasDecoderPFor.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/PForWriter.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace AreasDecoder_test {

using DBReader::CAreasDecoder;
using DBReader::CAreasDecoder_PFor;
using Bytes = std::vector<uint8_t>;

// Stream bits as typed, in stream order (spaces ignored): bit i is bit (i & 7) of byte i >> 3.
Bytes Bits(const std::string& text, uint32* count = nullptr)
{
    Bytes out;
    uint32 n = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() = uint8(out.back() | (1u << (n % 8)));
        ++n;
    }
    if (count)
        *count = n;
    return out;
}

class ClassCodes : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pDecoder.reset(new CAreasDecoder);
        ASSERT_TRUE(m_pDecoder->Init(2, 3));
    }
    // The table lives on the platform's heap: given back before the platform stops.
    void TearDown() override
    {
        m_pDecoder.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<CAreasDecoder> m_pDecoder;
};

TEST_F(ClassCodes, TableHoldsFirstValuesClassesAndWidths)
{
    ASSERT_EQ(m_pDecoder->GetEntryCount(), 4u);
    const std::vector<int32> expected = {0, 0, 0, 0, 4, 0, 1, 2, 12, 1, 2, 3, 28, 3, 3, 4};
    EXPECT_EQ(std::vector<int32>(m_pDecoder->GetClasses(), m_pDecoder->GetClasses() + 16), expected);
    EXPECT_EQ(m_pDecoder->MinCodeBits(), 3u);
}

TEST_F(ClassCodes, InitRefusesSmallParametersAndMissingMemory)
{
    CAreasDecoder d;
    EXPECT_FALSE(d.Init(1, 3));
    EXPECT_FALSE(d.Init(2, 1));
    EXPECT_EQ(d.GetClasses(), nullptr);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(d.Init(2, 3));
    }
    EXPECT_EQ(d.GetClasses(), nullptr);
    const Bytes zeros = Bits("000");
    const uint8* data = zeros.data();
    uint32 pos = 0, v = 0;
    EXPECT_FALSE(d.DecodeValue(v, data, pos, 3));
}

// k = 2, three classes: 0 + 2 bits for 0-3, 10 + 3 bits for 4-11, 110 + 4 bits for 12-27; the
// suffix's first stream bit is its least significant. Checked both ways against the writer.
TEST_F(ClassCodes, PrefixesAndSuffixesGoldenBothWays)
{
    struct Case {
        const char* bits;
        uint32 value;
    } cases[] = {{"0 00", 0},   {"0 10", 1},    {"0 01", 2},     {"0 11", 3},     {"10 000", 4},
                 {"10 111", 11}, {"110 0000", 12}, {"110 1010", 17}, {"110 1111", 27}};
    const mapwriter::TLinkCodeParams params{2, 3, 0, 0};
    for (const Case& c : cases) {
        uint32 bits = 0;
        const Bytes golden = Bits(c.bits, &bits);
        mapwriter::CBitWriter w;
        w.ClassCode(c.value, params);
        EXPECT_EQ(w.Bytes(), golden) << c.bits;
        const uint8* data = golden.data();
        uint32 pos = 0, v = 99;
        ASSERT_TRUE(m_pDecoder->DecodeValue(v, data, pos, bits)) << c.bits;
        EXPECT_EQ(v, c.value) << c.bits;
        EXPECT_EQ(pos, bits) << c.bits;
        EXPECT_EQ(data, golden.data());
    }
}

TEST_F(ClassCodes, PrefixOfThreeOnesFailsAfterItsZero)
{
    const Bytes bytes = Bits("1110 0000 0000");
    const uint8* data = bytes.data();
    uint32 pos = 0, v = 7;
    EXPECT_FALSE(m_pDecoder->DecodeValue(v, data, pos, 12));
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(v, 7u);
}

// The decoders are told where the stream ends: a prefix, suffix or field running past it fails
// there, with nothing read beyond (the bytes are exactly the stream).
TEST_F(ClassCodes, ReadsStopAtTheEndOfTheStream)
{
    struct Case {
        const char* bits;
        uint32 limit;
    } cases[] = {{"110 1111", 6}, {"110 1111", 2}, {"1111 1111", 8}, {"0 1", 2}};
    for (const Case& c : cases) {
        const Bytes bytes = Bits(c.bits);
        const uint8* data = bytes.data();
        uint32 pos = 0, v = 5;
        EXPECT_FALSE(m_pDecoder->DecodeValue(v, data, pos, c.limit)) << c.bits << " " << c.limit;
        EXPECT_LE(pos, c.limit);
        EXPECT_EQ(v, 5u);
    }
    const Bytes one = Bits("1");
    const uint8* data = one.data();
    uint32 pos = 1, n = 0;
    bool bit = false;
    EXPECT_FALSE(m_pDecoder->GetBit(bit, data, pos, 1));
    pos = 0;
    EXPECT_TRUE(m_pDecoder->GetBit(bit, data, pos, 1));
    EXPECT_TRUE(bit);
    pos = 0;
    EXPECT_FALSE(m_pDecoder->GetNumber(n, data, pos, 1, 2));
    EXPECT_EQ(pos, 0u);
}

// Seven classes reach 507: 256 and 65,536-sized targets refuse what they cannot hold, after the
// whole code, and keep their value.
TEST_F(ClassCodes, ValueBeyondTheTargetConsumesTheCode)
{
    CAreasDecoder d;
    ASSERT_TRUE(d.Init(2, 7));
    // 256 = class 7 (first value 252) suffix 4: six ones, a zero, 8 bits.
    const Bytes code256 = Bits("111111 0 00100000");
    const uint8* data = code256.data();
    uint32 pos = 0;
    uint8 narrow = 9;
    EXPECT_FALSE(d.DecodeValue(narrow, data, pos, 15));
    EXPECT_EQ(pos, 15u);
    EXPECT_EQ(narrow, 9);
    pos = 0;
    uint16 wide = 0;
    ASSERT_TRUE(d.DecodeValue(wide, data, pos, 15));
    EXPECT_EQ(wide, 256);
    const Bytes code255 = Bits("111111 0 11000000");
    data = code255.data();
    pos = 0;
    ASSERT_TRUE(d.DecodeValue(narrow, data, pos, 15));
    EXPECT_EQ(narrow, 255);

    CAreasDecoder big;
    ASSERT_TRUE(big.Init(15, 3));
    // 65,536 = class 2 (first 32,768) suffix 32,768: 10 then 16 bits.
    const Bytes code65536 = Bits("10 0000000000000001");
    data = code65536.data();
    pos = 0;
    wide = 3;
    EXPECT_FALSE(big.DecodeValue(wide, data, pos, 18));
    EXPECT_EQ(pos, 18u);
    EXPECT_EQ(wide, 3);
}

// Sign-magnitude: 0 and 1 are both 0, 2 +1, 3 -1, 4 +2, 5 -2.
TEST_F(ClassCodes, SignedCodesAreSignMagnitude)
{
    struct Case {
        const char* bits;
        int32 value;
    } cases[] = {{"0 00", 0}, {"0 10", 0}, {"0 01", 1}, {"0 11", -1}, {"10 000", 2}, {"10 100", -2}};
    for (const Case& c : cases) {
        const Bytes bytes = Bits(c.bits);
        const uint8* data = bytes.data();
        uint32 pos = 0;
        int32 v = 99;
        ASSERT_TRUE(m_pDecoder->DecodeValue(v, data, pos, 6, true)) << c.bits;
        EXPECT_EQ(v, c.value) << c.bits;
    }
}

TEST_F(ClassCodes, FirstPointAccumulatesWithWrapAround)
{
    // dx = +2 ("10 000"), dy = -1 ("0 11").
    const Bytes bytes = Bits("10000 011");
    const uint8* data = bytes.data();
    uint32 pos = 0, accX = 0xFFFFFFFFu, accY = 5;
    pz::Vec2<int> out(7, 7);
    ASSERT_TRUE(m_pDecoder->DecodeFirstPoint(out, data, pos, 8, accX, accY));
    EXPECT_EQ(accX, 1u);
    EXPECT_EQ(accY, 4u);
    EXPECT_EQ(out, pz::Vec2<int>(1, 4));

    // A failing first number touches nothing; a failing second one leaves y alone.
    const Bytes bad = Bits("1110 0000");
    data = bad.data();
    pos = 0;
    out = pz::Vec2<int>(7, 7);
    EXPECT_FALSE(m_pDecoder->DecodeFirstPoint(out, data, pos, 8, accX, accY));
    EXPECT_EQ(out, pz::Vec2<int>(7, 7));
    EXPECT_EQ(accX, 1u);
    EXPECT_EQ(accY, 4u);
    const Bytes half = Bits("0 01 1110 0");
    data = half.data();
    pos = 0;
    EXPECT_FALSE(m_pDecoder->DecodeFirstPoint(out, data, pos, 8, accX, accY));
    EXPECT_EQ(out, pz::Vec2<int>(2, 7));
    EXPECT_EQ(accX, 2u);
    EXPECT_EQ(accY, 4u);
}

// ---- PFor ----

class PFor : public qortest::PlatformTest {
protected:
    // A decoder of 8 values of 16 bits over the bits (exactly their bytes).
    bool Start(const std::string& bits, uint8 maxBits = 16, uint32 blockSize = 8)
    {
        m_Bytes = Bits(bits);
        m_Slots.assign(size_t(blockSize) * 8, 0xEE);
        return m_Decoder.Init(maxBits, blockSize) &&
               m_Decoder.SetBufferToDecode(m_Bytes.data(), m_Slots.data(), uint32(m_Slots.size()), uint32(m_Bytes.size()));
    }
    CAreasDecoder_PFor m_Decoder;
    Bytes m_Bytes, m_Slots;
};

TEST_F(PFor, InitAndBufferChecks)
{
    CAreasDecoder_PFor d;
    EXPECT_FALSE(d.Init(0, 8));
    EXPECT_FALSE(d.Init(16, 0));
    EXPECT_FALSE(d.Init(65, 8));
    Bytes data(4, 0), exceptionSlots(64, 0);
    // Not initialised: no block size to prepare.
    EXPECT_FALSE(d.SetBufferToDecode(data.data(), exceptionSlots.data(), 64, 4));
    EXPECT_EQ(d.DecodeNumber(), ~uint64(0));
    EXPECT_TRUE(d.Init(64, 1));
    ASSERT_TRUE(d.Init(16, 8));
    EXPECT_FALSE(d.SetBufferToDecode(nullptr, exceptionSlots.data(), 64, 4));
    EXPECT_FALSE(d.SetBufferToDecode(data.data(), nullptr, 64, 4));
    EXPECT_FALSE(d.SetBufferToDecode(data.data(), exceptionSlots.data(), 63, 4));
    EXPECT_TRUE(d.SetBufferToDecode(data.data(), exceptionSlots.data(), 64, 4));
    EXPECT_EQ(CAreasDecoder_PFor::GetBitrate(0), 1u);
    EXPECT_EQ(CAreasDecoder_PFor::GetBitrate(7), 3u);
    EXPECT_EQ(CAreasDecoder_PFor::GetBitrate(8), 4u);
    EXPECT_EQ(CAreasDecoder_PFor::GetBitrate(15), 4u);
}

// With 16 maximum bits the widths take 4 bits; B = b = 3 has no exception count, the values
// follow at once. Written back by the writer to the same bytes.
TEST_F(PFor, BlockWithoutExceptionsGoldenBothWays)
{
    const std::string bits = "0100 0100 101 011";
    ASSERT_TRUE(Start(bits));
    EXPECT_EQ(m_Decoder.GetBitPos(), 8u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), 5u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), 6u);
    EXPECT_EQ(m_Decoder.GetBitPos(), 14u);
    mapwriter::CPForWriter w(16, 8);
    w.Value(5).Value(6);
    EXPECT_EQ(w.Bytes(), m_Bytes);
}

// b = 2, B = 5, two exceptions (index 7: high part 5, index 0: 1), then eight 2-bit values.
TEST_F(PFor, ExceptionsPatchTheirValuesGoldenBothWays)
{
    const std::string bits = "1000 0010 010 111 101 000 100  01 10 00 11 00 00 00 10";
    ASSERT_TRUE(Start(bits));
    const std::vector<uint64> expected = {2 | 1 << 2, 1, 0, 3, 0, 0, 0, 1 | 5 << 2};
    for (uint64 v : expected)
        EXPECT_EQ(m_Decoder.DecodeNumber(), v);
    EXPECT_EQ(m_Decoder.GetParsedBytes(), uint32(m_Bytes.size()));
    // The writer picks the same widths and lists the exceptions in index order.
    const Bytes ordered = Bits("1000 0010 010 000 100 111 101  01 10 00 11 00 00 00 10");
    mapwriter::CPForWriter w(16, 8);
    for (uint64 v : expected)
        w.Value(v);
    EXPECT_EQ(w.Bytes(), ordered);
}

// The index must be below the block size; a later exception of an index replaces the earlier.
TEST_F(PFor, ExceptionIndexOutsideTheBlockFailsIt)
{
    struct Case {
        uint32 blockSize;
        const char* bits;
        bool ok;
    } cases[] = {
        // b = 1, B = 2, one exception: the index, then a high part of 1 bit.
        {8, "0000 1000 100 111 1 00000000", true},    // 3 index bits, index 7 of 8
        {5, "0000 1000 100 101 1 00000", false},      // index 5 of 5
        {9, "0000 1000 1000 0001 1 000000000", true}, // 4 index bits, index 8 of 9
        {9, "0000 1000 1000 1001 1 000000000", false}, // index 9 of 9
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start(c.bits, 16, c.blockSize), c.ok) << c.bits;
        if (c.ok) {
            for (uint32 i = 0; i + 1 < c.blockSize; ++i)
                EXPECT_EQ(m_Decoder.DecodeNumber(), 0u);
            EXPECT_EQ(m_Decoder.DecodeNumber(), 2u) << c.bits;
        }
    }
    // Index 3 twice, high parts 1 and then 0.
    ASSERT_TRUE(Start("0000 1000 010 110 1 110 0 00000000"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_Decoder.DecodeNumber(), 0u) << i;
}

TEST_F(PFor, VarByteNumbersChainValues)
{
    // 0x8001, 0x0002, then 0x0005 alone: b = 3, B = 16, 0x8001's high 13 bits as an exception.
    ASSERT_TRUE(Start("0100 1111 100 000 0000000000001 100 010 101"));
    EXPECT_EQ(m_Decoder.DecodeVarByteNumber(), 1u + (2u << 15));
    uint64 v = 0;
    ASSERT_TRUE(m_Decoder.DecodeVarByteNumber(v));
    EXPECT_EQ(v, 5u);
    mapwriter::CPForWriter w(16, 8);
    w.VarByte(1u + (2u << 15)).VarByte(5);
    EXPECT_EQ(w.Bytes(), m_Bytes);
}

// A number ends with a failure when a block in it cannot be prepared, and takes no more values
// than 64 bits hold (five of 15 bits): a run of flagged values cannot keep the reader for ever.
TEST_F(PFor, VarByteNumbersEndOnFailure)
{
    mapwriter::CPForWriter five(16, 8), six(16, 8);
    for (int i = 0; i < 4; ++i)
        five.Value(0xFFFF);
    five.Value(0x0001);
    for (int i = 0; i < 5; ++i)
        six.Value(0xFFFF);
    six.Value(0x0001);
    Bytes exceptionSlots(64, 0);
    {
        const Bytes bytes = five.Bytes();
        ASSERT_TRUE(m_Decoder.Init(16, 8));
        ASSERT_TRUE(m_Decoder.SetBufferToDecode(bytes.data(), exceptionSlots.data(), 64, uint32(bytes.size())));
        uint64 v = 0;
        ASSERT_TRUE(m_Decoder.DecodeVarByteNumber(v));
        EXPECT_EQ(v, (uint64(1) << 60) - 1 + (uint64(1) << 60));
    }
    {
        const Bytes bytes = six.Bytes();
        ASSERT_TRUE(m_Decoder.SetBufferToDecode(bytes.data(), exceptionSlots.data(), 64, uint32(bytes.size())));
        uint64 v = 7;
        EXPECT_FALSE(m_Decoder.DecodeVarByteNumber(v));
        EXPECT_EQ(v, 7u);
    }
    // Blocks of one value: a flagged value (b = B = 16), then a block whose exception index 1 is
    // outside it.
    ASSERT_TRUE(Start("1111 1111 1111111111111111 0000 1000 1 1", 16, 1));
    EXPECT_EQ(m_Decoder.DecodeVarByteNumber(), ~uint64(0));
    const uint32 stop = m_Decoder.GetBitPos();
    // The point decoders pass the failure on and leave their output.
    pz::Vec2<int> point(3, 4);
    EXPECT_FALSE(m_Decoder.DecodeDeltaPoint(point, pz::Vec2<int>(10, 10)));
    EXPECT_EQ(point, pz::Vec2<int>(3, 4));
    int32 axis = 6;
    EXPECT_FALSE(m_Decoder.DecodePoint_Axis(axis, 10));
    EXPECT_EQ(axis, 6);
    EXPECT_LE(m_Decoder.GetBitPos(), m_Decoder.GetBitLimit());
    EXPECT_GE(m_Decoder.GetBitPos(), stop);
}

TEST_F(PFor, PointsAreSignMagnitudeDeltas)
{
    mapwriter::CPForWriter w(16, 8);
    w.SignedVarByte(-3).SignedVarByte(70000).SignedVarByte(0);
    const Bytes bytes = w.Bytes();
    Bytes exceptionSlots(64, 0);
    ASSERT_TRUE(m_Decoder.Init(16, 8));
    ASSERT_TRUE(m_Decoder.SetBufferToDecode(bytes.data(), exceptionSlots.data(), 64, uint32(bytes.size())));
    pz::Vec2<int> p;
    ASSERT_TRUE(m_Decoder.DecodeDeltaPoint(p, pz::Vec2<int>(10, -10)));
    EXPECT_EQ(p, pz::Vec2<int>(7, 69990));
    int32 axis = 0;
    ASSERT_TRUE(m_Decoder.DecodePoint_Axis(axis, 4));
    EXPECT_EQ(axis, 4);
}

TEST_F(PFor, ParsedBytesRoundUp)
{
    ASSERT_TRUE(Start("0000 0000 0000 0000 0000 0000"));
    EXPECT_EQ(m_Decoder.GetParsedBytes(), 1u); // the header
    uint32 v = 0;
    ASSERT_TRUE(m_Decoder.GetNumber(8, v));
    EXPECT_EQ(m_Decoder.GetParsedBytes(), 2u); // 16 bits
    ASSERT_TRUE(m_Decoder.GetNumber(1, v));
    EXPECT_EQ(m_Decoder.GetParsedBytes(), 3u); // 17 bits
}

// A block header is read only when a value is asked for and the block is used up: plain fields
// after a block's last value come before the next header. The first header stands at bit 0,
// ahead of any plain field.
TEST_F(PFor, PlainFieldsAndBlockHeadersInterleaveInReadOrder)
{
    {
        // Header (b = B = 1), plain 101, then the value 1.
        ASSERT_TRUE(Start("0000 0000 101 1"));
        uint32 plain = 0;
        ASSERT_TRUE(m_Decoder.GetNumber(3, plain));
        EXPECT_EQ(plain, 5u);
        EXPECT_EQ(m_Decoder.DecodeNumber(), 1u);
        mapwriter::CPForWriter w(16, 8);
        w.Plain(5, 3).Value(1);
        EXPECT_EQ(w.Bytes(), m_Bytes);
    }
    // Two values a block: header (b = B = 2), 1, 2, plain 101, header (b = B = 1), 1.
    const std::string bits = "1000 1000 10 01 101 0000 0000 1";
    ASSERT_TRUE(Start(bits, 16, 2));
    EXPECT_EQ(m_Decoder.DecodeNumber(), 1u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), 2u);
    uint32 plain = 0;
    ASSERT_TRUE(m_Decoder.GetNumber(3, plain));
    EXPECT_EQ(plain, 5u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), 1u);
    mapwriter::CPForWriter w(16, 2);
    w.Value(1).Value(2).Plain(5, 3).Value(1);
    EXPECT_EQ(w.Bytes(), m_Bytes);
}

// Headers, exceptions, values and plain fields that run past the stream fail there.
TEST_F(PFor, ReadsStopAtTheEndOfTheStream)
{
    EXPECT_FALSE(Start("0000 1000"));           // b = 1, B = 2, and no exception count
    ASSERT_TRUE(Start("0100 0100 101 000 00")); // two 3-bit values and two bits of a third
    EXPECT_EQ(m_Decoder.DecodeNumber(), 5u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), 0u);
    EXPECT_EQ(m_Decoder.DecodeNumber(), ~uint64(0));
    uint32 plain = 0;
    ASSERT_TRUE(Start("0000 0000 1"));
    EXPECT_TRUE(m_Decoder.GetNumber(8, plain));
    EXPECT_FALSE(m_Decoder.GetNumber(1, plain));
    EXPECT_LE(m_Decoder.GetBitPos(), m_Decoder.GetBitLimit());
}

// ---- PFor blocks at once ----

// What a decoder gives for a stream of bytes: the values one by one (or the first `single` of
// them one by one and the rest a block at a time) up to the first failure, and where it stopped.
struct TDecoded {
    bool started = false;
    std::vector<uint64> values;
    uint32 bitPos = 0;
    bool operator==(const TDecoded& o) const
    {
        return started == o.started && values == o.values && bitPos == o.bitPos;
    }
};

TDecoded DecodeAll(const Bytes& stream, uint8 maxBits, uint32 blockSize, bool blocks, uint32 single = 0)
{
    // Exactly the stream's bytes, so that a read past them is the sanitizer's to see.
    std::unique_ptr<uint8[]> bytes(new uint8[stream.size() + 1]);
    std::copy(stream.begin(), stream.end(), bytes.get());
    Bytes slots(size_t(blockSize) * 8, 0xEE);
    CAreasDecoder_PFor d;
    TDecoded out;
    d.Init(maxBits, blockSize);
    out.started = d.SetBufferToDecode(bytes.get(), slots.data(), uint32(slots.size()), uint32(stream.size()));
    // A stream of n bits holds no more than n values: the loops end whatever the decoder does.
    const size_t most = stream.size() * 8 + 2;
    uint64 v = 0;
    while (out.values.size() < most && (!blocks || out.values.size() < single) && d.DecodeNumber(v))
        out.values.push_back(v);
    if (blocks && out.values.size() == single) {
        uint64 block[64];
        while (out.values.size() < most) {
            const uint32 n = d.DecodeBlock(block);
            EXPECT_LE(n, blockSize);
            if (n == 0)
                break;
            out.values.insert(out.values.end(), block, block + n);
        }
    }
    out.bitPos = d.GetBitPos();
    return out;
}

// Writer-made streams (exceptions, wide and one-bit blocks, a short last block, var-byte chains),
// whole and cut at every byte, and broken ones: the block road gives the values, the failure and
// the stopping place of the one-value road, also when it takes over a block begun value by value.
TEST_F(PFor, BlocksAtOnceGiveTheValuesOfTheOneValueRoad)
{
    struct Stream {
        uint8 maxBits;
        uint32 blockSize;
        Bytes bytes;
    };
    std::vector<Stream> streams;
    const struct {
        uint8 maxBits;
        uint32 blockSize;
    } shapes[] = {{16, 8}, {16, 5}, {12, 3}, {16, 1}, {32, 64}, {8, 2}};
    for (const auto& shape : shapes) {
        mapwriter::CPForWriter w(shape.maxBits, shape.blockSize);
        const uint64 top = (uint64(1) << shape.maxBits) - 1;
        // Mostly small values with a wide one now and then: blocks with exceptions, blocks of
        // zeros (one-bit values), and a last block the stream ends in.
        for (uint32 i = 0; i < 5 * shape.blockSize + 3; ++i)
            w.Value(i % 7 == 3 ? top - i : i % 11 == 0 ? 0 : i % 5);
        for (uint32 i = 0; i < 2 * shape.blockSize; ++i)
            w.Value(0);
        ASSERT_TRUE(w.Ok());
        streams.push_back({shape.maxBits, shape.blockSize, w.Bytes()});
        mapwriter::CPForWriter chains(shape.maxBits, shape.blockSize);
        for (uint64 n : {uint64(1), uint64(70000), uint64(0), uint64(1) << 40, uint64(9)})
            chains.VarByte(n);
        ASSERT_TRUE(chains.Ok());
        streams.push_back({shape.maxBits, shape.blockSize, chains.Bytes()});
    }
    // A second block listing index 3 twice, high parts 1 and then 0: the later one holds.
    streams.push_back({16, 8, Bits("0000 0000 10000001 0000 1000 010 110 1 110 0 00010000")});
    // The second block's exception index 3 lies outside a block of 3.
    streams.push_back({16, 3, Bits("0000 0000 101 0000 1000 10 11 1 000")});
    for (const Stream& s : streams)
        for (size_t cut = 0; cut <= s.bytes.size(); ++cut) {
            const Bytes stream(s.bytes.begin(), s.bytes.begin() + cut);
            const TDecoded one = DecodeAll(stream, s.maxBits, s.blockSize, false);
            for (uint32 single : {0u, 1u, s.blockSize + 1})
                EXPECT_TRUE(DecodeAll(stream, s.maxBits, s.blockSize, true, single) == one)
                    << "block size " << s.blockSize << ", " << cut << " of " << s.bytes.size() << " bytes, "
                    << single << " one by one";
        }
    const TDecoded broken = DecodeAll(streams.back().bytes, 16, 3, true);
    EXPECT_EQ(broken.values, (std::vector<uint64>{1, 0, 1}));
    const TDecoded replaced = DecodeAll(streams[streams.size() - 2].bytes, 16, 8, true);
    EXPECT_EQ(replaced.values, (std::vector<uint64>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// Var-byte numbers chained over values taken a block at a time are those of DecodeVarByteNumber.
TEST_F(PFor, VarByteNumbersChainOverBlocksTakenAtOnce)
{
    mapwriter::CPForWriter w(16, 8);
    const std::vector<uint64> numbers = {5, 1u << 15, 123456789, 0, uint64(1) << 60, 32767};
    for (uint64 n : numbers)
        w.VarByte(n);
    const Bytes bytes = w.Bytes();
    Bytes slots(64, 0);
    ASSERT_TRUE(m_Decoder.Init(16, 8));
    ASSERT_TRUE(m_Decoder.SetBufferToDecode(bytes.data(), slots.data(), 64, uint32(bytes.size())));
    uint64 block[8];
    uint32 at = 0, count = 0;
    auto next = [&](uint64& v) {
        if (at == count && (at = 0, count = m_Decoder.DecodeBlock(block)) == 0)
            return false;
        v = block[at++];
        return true;
    };
    for (uint64 n : numbers) {
        uint64 v = 0;
        ASSERT_TRUE(CAreasDecoder_PFor::ChainVarByte(16, next, v));
        EXPECT_EQ(v, n);
    }
    uint64 v = 0;
    EXPECT_FALSE(CAreasDecoder_PFor::ChainVarByte(16, next, v));
}

} // namespace AreasDecoder_test
} // namespace

#include <DBReader/LinksDecoder.h>
#include <MapWriter/BitWriter.h>

#include "support/ChunkedBits.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
namespace LinksDecoder_test {

using DBReader::CLinksDecoder;
using mapwriter::CBitWriter;
using mapwriter::TLinkCodeParams;
using Bytes = std::vector<uint8_t>;

class LinksDecoderTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_Decoders.clear();
        qortest::PlatformTest::TearDown();
    }
    // A decoder of its own for the test (its table lives on the platform's heap).
    const CLinksDecoder& Decoder(uint16 p, uint16 c, uint8 len0 = 8, uint8 len1 = 16)
    {
        m_Decoders.push_back(std::make_unique<CLinksDecoder>());
        EXPECT_TRUE(m_Decoders.back()->Init(p, c, len0, len1, 5));
        return *m_Decoders.back();
    }
    std::vector<std::unique_ptr<CLinksDecoder>> m_Decoders;
};

// Runs a chunked read over bytes from a fresh counter; counter and the refill count come back.
template <class TRead> bool Chunked(const Bytes& bytes, TRead read, uint32& counter, int* refills = nullptr)
{
    qortest::ChunkSource source(bytes);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = source.Refill(accumulator);
    counter = 0;
    const bool ok = read(accumulator, refill, counter);
    if (refills)
        *refills = source.Calls();
    return ok;
}

TEST_F(LinksDecoderTest, InitChecksParametersAndFillsTheClassTable)
{
    CLinksDecoder plain;
    EXPECT_FALSE(plain.Init(1, 5, 8, 16, 5));
    EXPECT_FALSE(plain.Init(3, 1, 8, 16, 5));
    EXPECT_EQ(plain.GetClassTable(), nullptr);
    EXPECT_EQ(plain.GetLinkDrawTypeLen(), 0);

    const CLinksDecoder& d = Decoder(2, 3);
    ASSERT_EQ(d.GetTableSize(), 4u);
    // First value, prefix bits of the class before, class, suffix width of the class before.
    const uint32 golden[16] = {0, 0, 0, 0, 4, 0, 1, 2, 12, 1, 2, 3, 28, 3, 3, 4};
    EXPECT_EQ(std::vector<uint32>(d.GetClassTable(), d.GetClassTable() + 16), std::vector<uint32>(golden, golden + 16));
    EXPECT_EQ(d.GetLinkDrawTypeLen(), 5);
}

// p = 2, c = 3: class 0 holds 0..3 in 3 bits, class 1 4..11 in 5, class 2 12..27 in 7; both forms.
TEST_F(LinksDecoderTest, ClassCodesOfBaseTwoAndThreeClasses)
{
    const CLinksDecoder& d = Decoder(2, 3);
    const TLinkCodeParams params{2, 3, 8, 16};
    const struct {
        uint32 value, bits;
    } cases[] = {{0, 3}, {3, 3}, {4, 5}, {11, 5}, {12, 7}, {27, 7}};
    for (const auto& c : cases) {
        CBitWriter w;
        w.ClassCode(c.value, params);
        ASSERT_TRUE(w.Ok()) << c.value;
        EXPECT_EQ(w.BitCount(), c.bits) << c.value;
        Bytes bytes = w.Bytes();
        uint8* record = bytes.data();
        uint32 pos = 0, value = 99;
        EXPECT_TRUE(d.DecodeValue(value, record, pos, uint32(bytes.size() * 8)));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(pos, c.bits);
        uint32 counter = 0;
        value = 99;
        EXPECT_TRUE(Chunked(bytes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return d.DecodeValue(value, a, r, n); },
                            counter));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(counter, c.bits);
    }
    CBitWriter beyond;
    beyond.ClassCode(28, params);
    EXPECT_FALSE(beyond.Ok());

    // Three ones close no valid class.
    Bytes threeOnes = {0x07, 0x00};
    uint8* record = threeOnes.data();
    uint32 pos = 0, value = 0, counter = 0;
    EXPECT_FALSE(d.DecodeValue(value, record, pos, 16));
    EXPECT_FALSE(Chunked(threeOnes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return d.DecodeValue(value, a, r, n); },
                         counter));
}

// 0x05 from bit 0 and 40 01 from bit 6 both hold 5 (prefix 1 0, suffix 1 0 0).
TEST_F(LinksDecoderTest, GoldenClassCodes)
{
    const CLinksDecoder& d = Decoder(2, 3);
    const struct {
        Bytes golden;
        uint32 start, end;
    } cases[] = {{{0x05}, 0, 5}, {{0x40, 0x01}, 6, 11}};
    for (const auto& c : cases) {
        CBitWriter w;
        w.Bits(0, c.start).ClassCode(5, TLinkCodeParams{2, 3, 8, 16});
        EXPECT_EQ(w.Bytes(), c.golden);
        Bytes bytes = c.golden;
        uint8* record = bytes.data();
        uint32 pos = c.start, value = 0;
        EXPECT_TRUE(d.DecodeValue(value, record, pos, uint32(bytes.size() * 8)));
        EXPECT_EQ(value, 5u);
        EXPECT_EQ(pos, c.end);
        EXPECT_EQ(record, bytes.data());
    }
}

// The narrow and signed targets check or map the 32-bit value, in both forms.
TEST_F(LinksDecoderTest, TargetTypesCheckAndMapTheValue)
{
    const CLinksDecoder& byteWide = Decoder(8, 3);
    const CLinksDecoder& wordWide = Decoder(16, 3);
    const CLinksDecoder& small = Decoder(2, 3);
    struct Case {
        const char* name;
        const CLinksDecoder* d;
        uint32 value;
        bool ok;
        int expected;
        int kind; // 0 u8, 1 u16, 2 signed, 3 int without the mapping
    } cases[] = {{"u8 255", &byteWide, 255, true, 255, 0},     {"u8 256", &byteWide, 256, false, 0, 0},
                 {"u16 65535", &wordWide, 65535, true, 65535, 1}, {"u16 65536", &wordWide, 65536, false, 0, 1},
                 {"signed 1", &small, 1, true, 0, 2},          {"signed 3", &small, 3, true, -1, 2},
                 {"signed 4", &small, 4, true, 2, 2},          {"unsigned 3", &small, 3, true, 3, 3}};
    for (const Case& c : cases) {
        const uint16 p = c.d == &byteWide ? 8 : c.d == &wordWide ? 16 : 2;
        CBitWriter w;
        w.ClassCode(c.value, TLinkCodeParams{p, 3, 8, 16});
        ASSERT_TRUE(w.Ok()) << c.name;
        for (bool chunked : {false, true}) {
            Bytes bytes = w.Bytes();
            uint8* record = bytes.data();
            uint32 pos = 0, limit = uint32(bytes.size() * 8);
            int got = 0;
            uint8 u8v = 0;
            uint16 u16v = 0;
            int iv = 0;
            auto read = [&](auto&& decode) {
                uint32 counter = 0;
                return chunked ? Chunked(bytes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return decode(a, r, n); }, counter)
                               : decode(record, pos, limit);
            };
            bool ok = false;
            switch (c.kind) {
            case 0:
                ok = read([&](auto&... a) { return c.d->DecodeValue(u8v, a...); });
                got = u8v;
                break;
            case 1:
                ok = read([&](auto&... a) { return c.d->DecodeValue(u16v, a...); });
                got = u16v;
                break;
            default:
                ok = read([&](auto&... a) { return c.d->DecodeValue(iv, a..., c.kind == 2); });
                got = iv;
                break;
            }
            EXPECT_EQ(ok, c.ok) << c.name << (chunked ? " chunked" : "");
            if (c.ok) {
                EXPECT_EQ(got, c.expected) << c.name << (chunked ? " chunked" : "");
            }
        }
    }
}

// Class 30 of p = 2 starts at 2^32 - 4: a suffix above 3 reaches past 32 bits and fails, in
// every target, instead of wrapping to a small value (4 would give 0).
TEST_F(LinksDecoderTest, ClassValuesPastThirtyTwoBitsFail)
{
    const CLinksDecoder& d = Decoder(2, 31);
    const struct {
        uint32 suffix;
        bool ok;
    } cases[] = {{0, true}, {3, true}, {4, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        CBitWriter w;
        w.Bits(0x3FFFFFFF, 30).Bit(false).Bits(c.suffix, 32);
        for (bool chunked : {false, true}) {
            Bytes bytes = w.Bytes();
            uint8* record = bytes.data();
            uint32 pos = 0, counter = 0, value = 0;
            uint8 narrow = 0;
            if (chunked) {
                EXPECT_EQ(Chunked(bytes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return d.DecodeValue(value, a, r, n); },
                                  counter),
                          c.ok)
                    << c.suffix << " chunked";
                EXPECT_FALSE(Chunked(bytes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return d.DecodeValue(narrow, a, r, n); },
                                     counter))
                    << c.suffix << " chunked";
            } else {
                EXPECT_EQ(d.DecodeValue(value, record, pos, w.BitCount()), c.ok) << c.suffix;
                pos = 0;
                EXPECT_FALSE(d.DecodeValue(narrow, record, pos, w.BitCount())) << c.suffix;
            }
            if (c.ok) {
                EXPECT_EQ(value, 0xFFFFFFFCu + c.suffix) << c.suffix;
            }
        }
    }
}

// 0 -> 0, 1 -> 0 (a negative zero), 2 -> 1, 3 -> -1, 4 -> 2, 5 -> -2: not the zigzag code.
TEST_F(LinksDecoderTest, SignInBitZeroMapping)
{
    const CLinksDecoder& d = Decoder(2, 3);
    const struct {
        uint32 code;
        int value;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, -2}};
    for (const auto& c : cases) {
        if (c.code != 1) {
            EXPECT_EQ(mapwriter::SignInBit0(c.value), c.code) << c.value;
        }
        CBitWriter w;
        w.ByteGroups(c.code);
        Bytes bytes = w.Bytes();
        uint8* record = bytes.data();
        uint32 pos = 0;
        int value = 99;
        ASSERT_TRUE(d.DecodeValueNG(value, record, pos, 8, true));
        EXPECT_EQ(value, c.value) << c.code;
    }
}

// Byte groups at any bit position: 59 04 is 300, 02 is 1, 03 00 is 1 in two groups.
TEST_F(LinksDecoderTest, ByteGroupsGoldenAndLimits)
{
    const CLinksDecoder& d = Decoder(2, 3);
    CBitWriter w300, w1, wLong;
    EXPECT_EQ(w300.ByteGroups(300).Bytes(), Bytes({0x59, 0x04}));
    EXPECT_EQ(w1.ByteGroups(1).Bytes(), Bytes({0x02}));
    EXPECT_EQ(wLong.Bits(0x03, 8).Bits(0, 8).Bytes(), Bytes({0x03, 0x00}));
    const struct {
        Bytes bytes;
        bool ok;
        uint32 value, bits;
    } cases[] = {{{0x59, 0x04}, true, 300, 16},
                 {{0x02}, true, 1, 8},
                 {{0x03, 0x00}, true, 1, 16},
                 // Five groups carry every 32-bit value; a sixth is refused.
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0x1E}, true, 0xFFFFFFFF, 40},
                 // Payload past bit 31 in the fifth group does not fit.
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0x7E}, false, 0, 0},
                 {{0x01, 0x01, 0x01, 0x01, 0x20}, false, 0, 0},
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, false, 0, 0}};
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        uint8* record = bytes.data();
        uint32 pos = 0, value = 0, counter = 0;
        EXPECT_EQ(d.DecodeValueNG(value, record, pos, uint32(bytes.size() * 8)), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(pos, c.bits);
        }
        value = 0;
        EXPECT_EQ(Chunked(bytes, [&](uint64& a, pz::procedure<bool>& r, uint32& n) { return d.DecodeValueNG(value, a, r, n); },
                          counter),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(counter, c.bits);
        }
    }

    // 16 bits hold 65,535 and not 65,536; the 8-bit form is one plain byte; 3 maps to -1.
    CBitWriter big, max16;
    Bytes b65536 = big.ByteGroups(65536).Bytes(), b65535 = max16.ByteGroups(65535).Bytes(), plain = {0xFF};
    uint16 v16 = 0;
    uint8 v8 = 0;
    int vi = 0;
    uint32 pos = 0;
    uint8* record = b65536.data();
    EXPECT_FALSE(d.DecodeValueNG(v16, record, pos, 24));
    pos = 0;
    record = b65535.data();
    EXPECT_TRUE(d.DecodeValueNG(v16, record, pos, 24));
    EXPECT_EQ(v16, 65535);
    pos = 0;
    record = plain.data();
    EXPECT_TRUE(d.DecodeValueNG(v8, record, pos, 8));
    EXPECT_EQ(v8, 255);
    EXPECT_EQ(pos, 8u);
    Bytes three = {0x06};
    pos = 0;
    record = three.data();
    EXPECT_TRUE(d.DecodeValueNG(vi, record, pos, 8, true));
    EXPECT_EQ(vi, -1);
}

// The refill runs before every bit whose counter is a multiple of 64, and only then.
TEST_F(LinksDecoderTest, ChunkedReadsRefillAtEverySixtyFourthBit)
{
    const CLinksDecoder& d = Decoder(2, 3, 31, 4);
    // Two 32-bit selector-width fields fill the first chunk; the third field needs the second.
    CBitWriter w;
    const TLinkCodeParams params{2, 3, 31, 4};
    w.VarBits(0x12345678, false, params).VarBits(0x7EDCBA98, false, params).VarBits(0x0A, true, params);
    qortest::ChunkSource source(w.Bytes());
    uint64 accumulator = 0;
    pz::procedure<bool> refill = source.Refill(accumulator);
    uint32 counter = 0, value = 0;
    ASSERT_TRUE(d.GetVarBits(value, accumulator, refill, counter));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(source.Calls(), 1);
    ASSERT_TRUE(d.GetVarBits(value, accumulator, refill, counter));
    EXPECT_EQ(value, 0x7EDCBA98u);
    EXPECT_EQ(counter, 64u);
    EXPECT_EQ(source.Calls(), 1);
    ASSERT_TRUE(d.GetVarBits(value, accumulator, refill, counter));
    EXPECT_EQ(value, 0x0Au);
    EXPECT_EQ(source.Calls(), 2);
    // The data has ended: the next refill answers false and fails the read.
    counter = 128;
    EXPECT_FALSE(d.GetVarBits(value, accumulator, refill, counter));
    EXPECT_EQ(source.Calls(), 3);

    // At 63 the next bit is bit 63 of the chunk in hand: here the selector 1 of a 4-bit field,
    // whose bits then come from the next chunk.
    qortest::ChunkSource next(Bytes{0x0A, 0, 0, 0, 0, 0, 0, 0});
    uint64 held = uint64(1) << 63;
    pz::procedure<bool> nextRefill = next.Refill(held);
    counter = 63;
    ASSERT_TRUE(d.GetVarBits(value, held, nextRefill, counter));
    EXPECT_EQ(value, 0x0Au);
    EXPECT_EQ(next.Calls(), 1);
    EXPECT_EQ(counter, 68u);
}

// The third point continues the line of the first two plus its delta.
TEST_F(LinksDecoderTest, PointsArePredictedAlongTheLine)
{
    const CLinksDecoder& d = Decoder(2, 3, 8, 16);
    const TLinkCodeParams params{2, 3, 8, 16};
    CBitWriter three, two;
    mapwriter::WritePoints(three, {{10, 200}, {13, 198}, {16, 196}}, false, true, params);
    mapwriter::WritePoints(two, {{10, 200}, {13, 198}}, false, true, params);
    ASSERT_TRUE(three.Ok());
    Bytes bytes = three.Bytes();
    for (uint16 count : {uint16(2), uint16(3)}) {
        pz::Vec2<int> out[3];
        pz::Vec2<int>* points = out;
        uint8* record = bytes.data();
        uint32 pos = 0;
        ASSERT_TRUE(d.DecodePointsData(points, count, record, pos, uint32(bytes.size() * 8))) << count;
        EXPECT_EQ(pos, count == 2 ? two.BitCount() : three.BitCount());
        EXPECT_EQ(points, out);
        EXPECT_EQ(out[0].x, 10);
        EXPECT_EQ(out[0].y, 200);
        EXPECT_EQ(out[1].x, 13);
        EXPECT_EQ(out[1].y, 198);
        if (count == 3) {
            EXPECT_EQ(out[2].x, 16);
            EXPECT_EQ(out[2].y, 196);
        }
    }

    // Golden, both selectors 0: 0, 10 in 8 bits | 0, 200 in 8 bits | 6 (+3) as 10 010 | 5 (-2) as
    // 10 001 | 0 as 0 00, twice (point 2 on the line). Count 2 ends after the first four bytes.
    const Bytes golden = {0x14, 0x20, 0xA7, 0x02, 0x00};
    CBitWriter flat;
    mapwriter::WritePoints(flat, {{10, 200}, {13, 198}, {16, 196}}, false, false, params);
    EXPECT_EQ(flat.Bytes(), golden);
    EXPECT_EQ(flat.BitCount(), 34u);
    const struct {
        uint16 count;
        uint32 bytes, end;
    } goldenCases[] = {{2, 4, 28}, {3, 5, 34}};
    for (const auto& c : goldenCases) {
        // A buffer of its own, just the bytes the count needs.
        std::unique_ptr<uint8[]> own(new uint8[c.bytes]);
        std::copy(golden.begin(), golden.begin() + c.bytes, own.get());
        pz::Vec2<int> out[3] = {{-7, -7}, {-7, -7}, {-7, -7}};
        pz::Vec2<int>* points = out;
        uint16 count = c.count;
        uint8* record = own.get();
        uint32 pos = 0;
        ASSERT_TRUE(d.DecodePointsData(points, count, record, pos, c.bytes * 8)) << c.count;
        EXPECT_EQ(pos, c.end) << c.count;
        const int expected[3][2] = {{10, 200}, {13, 198}, {16, 196}};
        for (uint16 i = 0; i < 3; ++i) {
            const bool decoded = i < c.count;
            EXPECT_EQ(out[i].x, decoded ? expected[i][0] : -7) << c.count << " point " << i;
            EXPECT_EQ(out[i].y, decoded ? expected[i][1] : -7) << c.count << " point " << i;
        }
    }

    // A count below 2 has no room for the two points that open every sequence.
    for (uint16 count : {uint16(0), uint16(1)}) {
        pz::Vec2<int> out[2] = {{-7, -7}, {-7, -7}};
        pz::Vec2<int>* points = out;
        uint8* record = bytes.data();
        uint32 pos = 0;
        EXPECT_FALSE(d.DecodePointsData(points, count, record, pos, uint32(bytes.size() * 8))) << count;
        EXPECT_EQ(out[1].x, -7) << count;
        EXPECT_EQ(out[1].y, -7) << count;
    }
}

// Every pointer-form read fails at the record's bit limit instead of reading past it.
TEST_F(LinksDecoderTest, PointerReadsStopAtTheRecordLimit)
{
    const CLinksDecoder& d = Decoder(2, 20, 8, 16);
    const TLinkCodeParams params{2, 20, 8, 16};
    CBitWriter cls, groups, var;
    cls.ClassCode(5, params);
    groups.ByteGroups(300);
    var.VarBits(77, false, params);
    struct Case {
        const char* name;
        Bytes bytes;
        uint32 bits;
        int kind;
    } cases[] = {{"class code", cls.Bytes(), cls.BitCount(), 0},
                 {"byte groups", groups.Bytes(), groups.BitCount(), 1},
                 {"selector-width field", var.Bytes(), var.BitCount(), 2},
                 {"raw field", {0xAB}, 8, 3}};
    for (const Case& c : cases) {
        for (uint32 limit : {c.bits - 1, c.bits}) {
            Bytes bytes = c.bytes;
            uint8* record = bytes.data();
            uint32 pos = 0, value = 0;
            bool ok = false;
            switch (c.kind) {
            case 0:
                ok = d.DecodeValue(value, record, pos, limit);
                break;
            case 1:
                ok = d.DecodeValueNG(value, record, pos, limit);
                break;
            case 2:
                ok = d.GetVarBits(value, record, pos, limit);
                break;
            default:
                ok = d.GetNumber(value, record, pos, limit, 8);
                break;
            }
            EXPECT_EQ(ok, limit == c.bits) << c.name << " limit " << limit;
            EXPECT_LE(pos, limit) << c.name;
        }
    }
    // A run of ones that reaches the end of a one-byte record is not counted on in the memory
    // after it (a buffer of its own, so that a sanitizer sees any read past it).
    std::unique_ptr<uint8[]> one(new uint8[1]{0xFF});
    uint8* record = one.get();
    uint32 pos = 0, value = 0;
    EXPECT_FALSE(d.DecodeValue(value, record, pos, 8));
    EXPECT_LE(pos, 8u);
    pos = 0;
    uint8 bit = 0;
    EXPECT_TRUE(d.GetBit(bit, record, pos, 8));
    EXPECT_EQ(bit, 1);
    pos = 8;
    EXPECT_FALSE(d.GetBit(bit, record, pos, 8));
}

} // namespace LinksDecoder_test
} // namespace

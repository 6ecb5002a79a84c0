/*
 * Pins the byte formats of the variable-length integers against literal bytes, so a change to the
 * encoding shows even when writer and reader change together. Two families are covered: a form for
 * 32 and 16 bits that keeps its length in the low bits of the first byte, and a base-128 form that
 * flags continuation in each byte. Most tests run a table of cases through an in-memory stream and
 * compare content, value and stream position. The zigzag mapping, which the signed base-128 reader
 * undoes, is also tested alone.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include "support/PlatformFixture.h"

#include <vector>

namespace {
namespace VarInt_test {

namespace {

using Bytes = std::vector<unsigned char>;

class VarInt : public qortest::PlatformTest {
protected:
    // Copies everything the stream holds, from the start of the buffer and whatever the current
    // position, so it can be called straight after a write.
    static Bytes Content(const pz::BinMem& m)
    {
        return Bytes(m.GetBuffer(), m.GetBuffer() + m.GetSize());
    }
};

struct ByteCase {
    int width; // 32 or 16
    bool isSigned;
    // Held as int for both widths; the 16-bit cases narrow it to short at the call, so a value
    // there must fit a short.
    int value;
    Bytes bytes;
};

// The low two bits (32-bit form) or the low bit (16-bit form) count the bytes after the first; the
// value sits above them, low byte first. Unsigned 300 in the 32-bit form: 300 * 4 + 1 = 1201 =
// 0x04B1, stored B1 04. Signed -33: -132 + 1 = -131 = 0xFF7D, stored 7D FF. Rows sit on both sides
// of each length change, such as 63 and 64.
const ByteCase kByteCases[] = {
    {32, false, 0, {0x00}},
    {32, false, 1, {0x04}},
    {32, false, 63, {0xFC}},
    {32, false, 64, {0x01, 0x01}},
    {32, false, 300, {0xB1, 0x04}},
    {32, false, 16384, {0x02, 0x00, 0x01}},
    {32, false, 1073741823, {0xFF, 0xFF, 0xFF, 0xFF}},
    {32, true, -1, {0xFC}},
    {32, true, -32, {0x80}},
    {32, true, 31, {0x7C}},
    {32, true, 32, {0x81, 0x00}},
    {32, true, -33, {0x7D, 0xFF}},
    {32, true, 1000, {0xA1, 0x0F}},
    {32, true, -1000, {0x61, 0xF0}},
    {32, true, -536870912, {0x03, 0x00, 0x00, 0x80}},
    {16, false, 5, {0x0A}},
    {16, false, 127, {0xFE}},
    {16, false, 128, {0x01, 0x01}},
    {16, false, 200, {0x91, 0x01}},
    {16, false, 32767, {0xFF, 0xFF}},
    {16, true, -1, {0xFE}},
    {16, true, -64, {0x80}},
    {16, true, 64, {0x81, 0x00}},
    {16, true, -65, {0x7F, 0xFF}},
    {16, true, 16383, {0xFF, 0x7F}},
};

TEST_F(VarInt, ByteFormsWriteAndReadTheGoldenBytes)
{
    for (const ByteCase& c : kByteCases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.isSigned ? " signed " : " unsigned ") << c.value);
        pz::BinMem out;
        if (c.width == 32)
            ASSERT_TRUE(pz::WriteVar32(out, c.value, c.isSigned));
        else
            ASSERT_TRUE(pz::WriteVar16(out, static_cast<short>(c.value), c.isSigned));
        EXPECT_EQ(Content(out), c.bytes);

        // Read from the literal bytes, followed by a marker that must stay unread.
        Bytes in = c.bytes;
        in.push_back(0x5A);
        pz::BinMem src(in.data(), in.size(), false);
        if (c.width == 32) {
            // A start value found in no row, so a reader that reports success without storing
            // anything fails the comparison.
            int v = 12345;
            ASSERT_TRUE(pz::ReadVar32(src, v, c.isSigned));
            EXPECT_EQ(v, c.value);
        } else {
            short v = 12345;
            ASSERT_TRUE(pz::ReadVar16(src, v, c.isSigned));
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ(src.Tell(), static_cast<long>(c.bytes.size()));

        // Skipping must end where reading ended, so the same stream is rewound and measured again.
        src.SeekStart();
        EXPECT_TRUE(c.width == 32 ? pz::SkipVar32(src) : pz::SkipVar16(src));
        EXPECT_EQ(src.Tell(), static_cast<long>(c.bytes.size()));
    }
}

TEST_F(VarInt, OutOfRangeWritesNothing)
{
    struct Case {
        int width;
        bool isSigned;
        // The first values past each limit, plus some further out. Two reserved bits leave 30 for
        // the value: 0 to 1073741823, or -536870912 to 536870911 signed. One reserved bit of 16
        // leaves 15: 0 to 32767, or -16384 to 16383 signed.
        int value;
    } cases[] = {
        {32, false, 1073741824}, {32, false, -1}, {32, true, 536870912}, {32, true, -536870913},
        {16, false, -1}, {16, true, 16384}, {16, true, -16385}, {16, false, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.isSigned ? " signed " : " unsigned ") << c.value);
        pz::BinMem out;
        // Earlier content makes a partial write visible: a refused value must neither add a byte
        // nor move the position.
        ASSERT_TRUE(out.Write("XY"));
        const bool ok = c.width == 32 ? pz::WriteVar32(out, c.value, c.isSigned)
                                      : pz::WriteVar16(out, static_cast<short>(c.value), c.isSigned);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Content(out), (Bytes{'X', 'Y'}));
        EXPECT_EQ(out.Tell(), 2);
    }
}

TEST_F(VarInt, ByteFormReadsDependOnTheirMode)
{
    // The upper six bits are all ones: -1 when sign-extended, 63 when not. The bytes don't record
    // which was meant, so reader and writer must agree on the mode.
    unsigned char fc[] = {0xFC};
    int v = 0;
    pz::BinMem s1(fc, 1, false);
    ASSERT_TRUE(pz::ReadVar32(s1, v, true));
    EXPECT_EQ(v, -1);
    pz::BinMem s2(fc, 1, false);
    ASSERT_TRUE(pz::ReadVar32(s2, v, false));
    EXPECT_EQ(v, 63);
}

TEST_F(VarInt, ByteFormReadsFailOnAMissingByte)
{
    unsigned char cut32[] = {0x02, 0x00}; // announces two more, one follows
    // The low bit is set, so a second byte is due.
    unsigned char cut16[] = {0x01};
    int v32;
    short v16;
    pz::BinMem empty;
    EXPECT_FALSE(pz::ReadVar32(empty, v32, false));
    EXPECT_FALSE(pz::SkipVar32(empty));
    pz::BinMem a(cut32, sizeof cut32, false);
    EXPECT_FALSE(pz::ReadVar32(a, v32, false));
    pz::BinMem b(cut16, sizeof cut16, false);
    EXPECT_FALSE(pz::ReadVar16(b, v16, false));
}

TEST_F(VarInt, SkipLeavesTheStreamAfterTheValue)
{
    unsigned char data32[] = {0x02, 0x00, 0x01, 0x7F};
    // No signedness is passed to a skip, since the low bits of the first byte alone give the
    // length: 0x02 means two more bytes, three in all.
    pz::BinMem s(data32, sizeof data32, false);
    ASSERT_TRUE(pz::SkipVar32(s));
    unsigned char next = 0;
    ASSERT_TRUE(s.Read(next));
    EXPECT_EQ(next, 0x7F);

    unsigned char data16[] = {0x0A, 0x91, 0x01, 0x7F};
    pz::BinMem t(data16, sizeof data16, false);
    // 0x0A has its low bit clear and takes one byte; 0x91 has it set and takes two, which leaves
    // the position at 3.
    ASSERT_TRUE(pz::SkipVar16(t));
    EXPECT_EQ(t.Tell(), 1);
    ASSERT_TRUE(pz::SkipVar16(t));
    EXPECT_EQ(t.Tell(), 3);
}

TEST_F(VarInt, GetNeedBytesFollowsTheReservedBits)
{
    struct Case {
        int v, reserved;
        bool isSigned;
        // Bytes needed after the first, or -1 when value and reserved bits don't fit in four
        // bytes. With 2 reserved, 64 needs 7 + 2 = 9 bits, hence 1. With none reserved, an
        // unsigned -1 counts as its full 32-bit pattern and gives 3.
        int need;
    } cases[] = {
        {63, 2, false, 0},        {64, 2, false, 1},         {16383, 2, false, 1},    {16384, 2, false, 2},
        {1073741823, 2, false, 3}, {1073741824, 2, false, -1}, {-1, 2, false, -1},      {-32, 2, true, 0},
        {-33, 2, true, 1},        {536870911, 2, true, 3},   {536870912, 2, true, -1}, {127, 1, false, 0},
        {128, 1, false, 1},       {32767, 1, false, 1},      {32768, 1, false, 2},    {-64, 1, true, 0},
        {-65, 1, true, 1},        {-1, 0, false, 3},         {5, 8, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pz::GetNeedBytes(c.v, c.reserved, c.isSigned), c.need) << c.v << " r=" << c.reserved;
}

// ---- Base-128 ----

TEST_F(VarInt, Base128WritesTheGroupsLowFirst)
{
    struct Case {
        unsigned int v;
        // Seven bits a byte, lowest group first, with the top bit set on all but the last. 300 = 2
        // * 128 + 44 gives 0x2C with the top bit, AC, then 02.
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        pz::BinMem mem;
        ASSERT_TRUE(pz::WriteVarInt_Unsigned(mem, c.v));
        EXPECT_EQ(Content(mem), c.bytes) << c.v;
        pz::BinMem viaBase;
        // The call through the base type must produce the same bytes as the one on the concrete
        // stream.
        ASSERT_TRUE(pz::WriteVarInt_Unsigned(static_cast<pz::Stream&>(viaBase), c.v));
        EXPECT_EQ(Content(viaBase), c.bytes) << c.v;
    }
    unsigned char one[1];
    // Unlike the refused values of the length-prefixed form, a write that runs out of room keeps
    // the bytes already stored.
    pz::BinMem full(one, sizeof one, true);
    EXPECT_FALSE(pz::WriteVarInt_Unsigned(full, 300u)) << "the second byte finds no room";
    EXPECT_EQ(Content(full), Bytes{0xAC});
}

TEST_F(VarInt, Base128SignedReadsZigZag)
{
    struct Case {
        Bytes bytes;
        // Even raw values halve, odd ones map to -(raw + 1) / 2: AC 02 is raw 300 and reads as
        // 150, while 7F is raw 127 and reads as -64.
        int v;
    } cases[] = {
        {{0x00}, 0},        {{0x01}, -1}, {{0x02}, 1}, {{0x03}, -2}, {{0x04}, 2}, {{0x7F}, -64},
        {{0x80, 0x01}, 64}, {{0xAC, 0x02}, 150},
        {{0xFE, 0xFF, 0xFF, 0xFF, 0x0F}, 2147483647},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        Bytes in = c.bytes;
        pz::BinMem mem(in.data(), in.size(), false);
        int v = 99;
        ASSERT_TRUE(pz::ReadVarInt_Signed(mem, v));
        EXPECT_EQ(v, c.v);
        pz::BinMem again(in.data(), in.size(), false);
        ASSERT_TRUE(pz::ReadVarInt_Signed(static_cast<pz::Stream&>(again), v));
        EXPECT_EQ(v, c.v);
    }
    unsigned char cut[] = {0x80};
    pz::BinMem s(cut, 1, false);
    int v;
    EXPECT_FALSE(pz::ReadVarInt_Signed(s, v));
}

// A stream of nothing but continuation bytes must not keep the reader going: it stops after the
// fifth byte, the longest encoding of 32 bits.
TEST_F(VarInt, Base128ReadStopsAfterTheLongestEncoding)
{
    Bytes hostile(4096, 0x80);
    pz::BinMem s(hostile.data(), hostile.size(), false);
    int v;
    EXPECT_FALSE(pz::ReadVarInt_Signed(s, v));
    EXPECT_EQ(s.Tell(), 5);

    // The sixth byte would end the number, but the reader must give up before reaching it.
    unsigned char sixBytes[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    pz::BinMem t(sixBytes, sizeof sixBytes, false);
    EXPECT_FALSE(pz::ReadVarInt_Signed(t, v));
    EXPECT_EQ(t.Tell(), 5);
}

TEST(ZigZag, MapsInTheValuesOwnWidth)
{
    EXPECT_EQ(pz::ZigZagEncode<int>(0), 0u);
    EXPECT_EQ(pz::ZigZagEncode<int>(-1), 1u);
    EXPECT_EQ(pz::ZigZagEncode<int>(150), 300u);
    EXPECT_EQ(pz::ZigZagEncode<int>(-2147483647 - 1), 0xFFFFFFFFu);
    // Narrow types must not be widened first: -32768 as a short fills 16 bits, not 32.
    EXPECT_EQ(pz::ZigZagEncode<short>(-32768), 0xFFFFu);
    EXPECT_EQ(pz::ZigZagEncode<short>(32767), 0xFFFEu);
    EXPECT_EQ(pz::ZigZagEncode<signed char>(-128), 255u);
    EXPECT_EQ(pz::ZigZagEncode<long>(-1), 1ul);
    for (int v : {0, 1, -1, 63, -64, 1000000, -1000000, 2147483647, -2147483647 - 1})
        EXPECT_EQ(pz::ZigZagDecode<int>(pz::ZigZagEncode(v)), v);
    for (short v : {short(0), short(-1), short(32767), short(-32768)})
        EXPECT_EQ(pz::ZigZagDecode<short>(pz::ZigZagEncode(v)), v);
}

} // namespace

} // namespace VarInt_test
} // namespace

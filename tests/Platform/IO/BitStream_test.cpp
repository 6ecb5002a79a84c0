/*
 * Checks pz::BitStream against a memory host, through exact byte images, round trips and the calls
 * that reach the host. A typical case gives the stream a host and an optional buffer, picks a
 * direction with StartWrite or StartRead, then moves bits, bit-packed var-ints or byte-aligned
 * data. Bits fill a byte from its lowest one up, and a partly filled byte stays in the stream
 * until it is completed, flushed or followed by aligned data. CountingHost records the reads,
 * writes and skips it receives, so buffering can be checked as well as content.
 */
#include <Platform/IO/BitStream.h>
#include <Platform/IO/MemStream.h>
#include "support/PlatformFixture.h"

#include <vector>

namespace {
namespace BitStream_test {

namespace {

using Bytes = std::vector<unsigned char>;

// A memory host that counts what the bit stream asks of it.
class CountingHost : public pz::BinMem {
public:
    CountingHost() = default;
    explicit CountingHost(const Bytes& content)
    {
        // This call reaches the override below, because the object is already a CountingHost while
        // its constructor body runs. It is counted as a write, so the counter is reset and tests
        // see what the bit stream caused.
        Write(content.data(), content.size());
        SeekStart();
        rawWrites = 0;
    }
    using pz::BinMem::Read;
    using pz::BinMem::Write;
    unsigned long Read(void* dst, unsigned long n) override
    {
        ++rawReads;
        return pz::BinMem::Read(dst, n);
    }
    unsigned long Write(const void* src, unsigned long n) override
    {
        ++rawWrites;
        // A refused write reports zero bytes taken and leaves the memory unchanged, but rawWrites
        // still includes it.
        if (refuseWrites)
            return 0;
        return pz::BinMem::Write(src, n);
    }
    bool Skip(long n) override
    {
        skips.push_back(n);
        return pz::BinMem::Skip(n);
    }
    // Copies from the start of the memory up to its size, whatever the current position, so a test
    // need not rewind first.
    Bytes Content() const { return Bytes(GetBuffer(), GetBuffer() + GetSize()); }

    int rawReads = 0;
    int rawWrites = 0;
    bool refuseWrites = false;
    std::vector<long> skips;
};

class BitStreamTest : public qortest::PlatformTest {
protected:
    // Every writing case runs unbuffered and through buffers smaller and larger than its output.
    static constexpr unsigned long kBufferSizes[] = {0, 1, 4, 64};
};

// The multi-byte images read as little-endian numbers. 300 is AC 02 in base 128; 0x02AC shifted up
// by the one bit before it, plus that bit, is 0x0559, giving 59 05. That makes 17 bits, hence the
// third byte 00.
TEST_F(BitStreamTest, WrittenBitsGiveTheGoldenBytes)
{
    // Signed bit var-ints are zigzag coded, so -3 becomes 5; shifted up by three and joined with
    // the leading 1,0,1 it gives 0x28 + 0x05 = 0x2D. The byte forms start at a fresh byte and
    // carry their length in the low bits: WriteVar16 stores 100 as 100 * 2 = 0xC8 and 200 as 200 *
    // 2 + 1 = 0x0191. WriteVar32 has two such bits, so -33 becomes -33 * 4 + 1 = -131, or 0xFF7D.
    struct Case {
        const char* name;
        void (*write)(pz::BitStream&);
        Bytes bytes;
    } cases[] = {
        {"1,0,1", [](pz::BitStream& b) { b.WriteBit(1), b.WriteBit(0), b.WriteBit(1); }, {0x05}},
        {"nine ones", [](pz::BitStream& b) { for (int i = 0; i < 9; ++i) b.WriteBit(1); }, {0xFF, 0x01}},
        {"300 after one bit", [](pz::BitStream& b) { b.WriteBit(1), b.WriteBitVarInt(300u); }, {0x59, 0x05, 0x00}},
        {"-3 after 1,0,1", [](pz::BitStream& b) { b.WriteBit(1), b.WriteBit(0), b.WriteBit(1), b.WriteBitVarInt(-3); },
         {0x2D, 0x00}},
        {"WriteVar16(100) after three bits",
         [](pz::BitStream& b) { b.WriteBit(1), b.WriteBit(1), b.WriteBit(0), b.WriteVar16(100, false); }, {0x03, 0xC8}},
        {"WriteVar16(200)", [](pz::BitStream& b) { b.WriteVar16(200, false); }, {0x91, 0x01}},
        {"WriteVar32(-33) after one bit", [](pz::BitStream& b) { b.WriteBit(1), b.WriteVar32(-33, true); },
         {0x01, 0x7D, 0xFF}},
        {"WriteFix after two bits",
         [](pz::BitStream& b) {
             unsigned char d[] = {0xAA, 0xBB, 0xCC};
             b.WriteBit(0), b.WriteBit(1), b.WriteFix(d, 3);
         },
         {0x02, 0xAA, 0xBB, 0xCC}},
        {"a 13-bit run after three bits",
         [](pz::BitStream& b) {
             // The run is eight bits of 0xFF and the low five of 0x15, together 0x15FF. Shifted up
             // by three and joined with the leading 1 it is 0xAFF9, stored as F9 AF.
             unsigned char d[] = {0xFF, 0x15};
             b.WriteBit(1), b.WriteBit(0), b.WriteBit(0), b.Write(d, 13);
         },
         {0xF9, 0xAF}},
    };
    for (const Case& c : cases)
        for (unsigned long size : kBufferSizes) {
            SCOPED_TRACE(testing::Message() << c.name << ", buffer " << size);
            CountingHost host;
            unsigned char buffer[64];
            pz::BitStream bits(&host, size ? buffer : nullptr, size);
            bits.StartWrite();
            c.write(bits);
            // Flush pushes out the last partly filled byte; without it a result such as 0x05 would
            // not be in the host yet.
            ASSERT_TRUE(bits.Flush());
            EXPECT_EQ(host.Content(), c.bytes);
        }
}

TEST_F(BitStreamTest, DestructorFlushesAWriter)
{
    CountingHost host;
    unsigned char buffer[4];
    {
        pz::BitStream bits(&host, buffer, sizeof buffer);
        bits.StartWrite();
        // Nine bits make one whole byte, which goes to the buffer, and one bit that stays in the
        // partial byte. The end of the scope has to deliver both.
        for (int i = 0; i < 9; ++i)
            bits.WriteBit(1);
        EXPECT_EQ(host.GetSize(), 0) << "still buffered";
        EXPECT_EQ(bits.Tell(), 1) << "host position plus the buffered byte";
    }
    EXPECT_EQ(host.Content(), (Bytes{0xFF, 0x01}));
}

// ReadBit stores the bit's value within its byte, not 0 or 1: 0x05 has bits 0 and 2 set and yields
// 1 and 4. Callers have to test for non-zero.
TEST_F(BitStreamTest, ReadBitGivesTheBitsWeight)
{
    CountingHost host(Bytes{0x05});
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartRead();
    std::vector<int> got;
    unsigned char bit;
    while (bits.ReadBit(bit))
        got.push_back(bit);
    EXPECT_EQ(got, (std::vector<int>{1, 0, 4, 0, 0, 0, 0, 0}));
}

TEST_F(BitStreamTest, VarIntsRoundTripAtEveryBitOffset)
{
    // The values sit at the edges of the seven-bit groups. After zigzag coding 63 and -64 become
    // 126 and 127 and fit one group, while 64 becomes 128 and needs two. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int.
    const int ints[] = {0, 1, -1, 63, -64, 64, 300, -300, 2147483647, -2147483647 - 1};
    const unsigned int uints[] = {0, 127, 128, 300, 16384, 0xFFFFFFFFu};
    const short shorts[] = {0, -1, 1, 32767, -32768};
    const unsigned short ushorts[] = {0, 127, 128, 65535};
    for (unsigned long size : kBufferSizes)
        for (int offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(testing::Message() << "buffer " << size << ", offset " << offset);
            CountingHost host;
            unsigned char buffer[64];
            {
                pz::BitStream w(&host, size ? buffer : nullptr, size);
                w.StartWrite();
                for (int i = 0; i < offset; ++i)
                    ASSERT_TRUE(w.WriteBit(static_cast<unsigned char>(i & 1)));
                for (int v : ints)
                    ASSERT_TRUE(w.WriteBitVarInt(v));
                for (unsigned int v : uints)
                    ASSERT_TRUE(w.WriteBitVarInt(v));
                for (short v : shorts)
                    ASSERT_TRUE(w.WriteBitVarInt(v));
                for (unsigned short v : ushorts)
                    ASSERT_TRUE(w.WriteBitVarInt(v));
                // A closing 1 bit shows that the reader consumed as many bits as were written; a
                // wrong length in the last value would make it look elsewhere.
                ASSERT_TRUE(w.WriteBit(1));
                ASSERT_TRUE(w.Flush());
            }
            // The writer's scope has ended, so its destructor can no longer touch the host or the
            // buffer that the reader reuses.
            host.SeekStart();
            pz::BitStream r(&host, size ? buffer : nullptr, size);
            r.StartRead();
            unsigned char bit;
            for (int i = 0; i < offset; ++i) {
                ASSERT_TRUE(r.ReadBit(bit));
                EXPECT_EQ(bit != 0, (i & 1) != 0);
            }
            for (int v : ints) {
                int got;
                ASSERT_TRUE(r.ReadBitVarInt(got));
                EXPECT_EQ(got, v);
            }
            for (unsigned int v : uints) {
                unsigned int got;
                ASSERT_TRUE(r.ReadBitVarInt(got));
                EXPECT_EQ(got, v);
            }
            for (short v : shorts) {
                short got;
                ASSERT_TRUE(r.ReadBitVarInt(got));
                EXPECT_EQ(got, v);
            }
            for (unsigned short v : ushorts) {
                unsigned short got;
                ASSERT_TRUE(r.ReadBitVarInt(got));
                EXPECT_EQ(got, v);
            }
            ASSERT_TRUE(r.ReadBit(bit));
            EXPECT_NE(bit, 0);
        }
}

TEST_F(BitStreamTest, BitRunsMapBitIToByteIDiv8)
{
    CountingHost host(Bytes{0xF9, 0xAF});
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartRead();
    // The fill value 0x77 makes leftovers visible: the run ends with five bits in run[1], and
    // merging 0x15 into 0x77 would leave 0x77.
    unsigned char skip[1], run[2] = {0x77, 0x77};
    ASSERT_TRUE(bits.Read(skip, 3));
    EXPECT_EQ(skip[0], 0x01);
    ASSERT_TRUE(bits.Read(run, 13));
    EXPECT_EQ(run[0], 0xFF);
    EXPECT_EQ(run[1], 0x15) << "the partly filled byte is cleared before its bits are stored";
    EXPECT_FALSE(bits.Read(run, 1)) << "the data ends";
}

TEST_F(BitStreamTest, WrongModeChangesNothing)
{
    CountingHost host(Bytes{0xFF});
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartWrite();
    unsigned char bit = 0, data[1] = {0};
    int v;
    EXPECT_FALSE(bits.ReadBit(bit));
    EXPECT_FALSE(bits.Read(data, 8));
    EXPECT_FALSE(bits.ReadVar32(v, false));
    EXPECT_FALSE(bits.Skip(1));
    bits.StartRead();
    EXPECT_FALSE(bits.WriteBit(1));
    EXPECT_FALSE(bits.WriteBitVarInt(5));
    EXPECT_FALSE(bits.WriteVar32(5, false));
    EXPECT_FALSE(bits.WriteFix(data, 1));
    EXPECT_FALSE(bits.Flush());
    // The refused calls must neither move the host nor use up a bit, so the read below still gets
    // the first bit, of weight 1.
    EXPECT_EQ(host.Tell(), 0);
    EXPECT_EQ(host.rawWrites, 0);
    ASSERT_TRUE(bits.ReadBit(bit));
    EXPECT_EQ(bit, 1);
}

TEST_F(BitStreamTest, ByteVarIntsStartAtTheNextByte)
{
    // Three bits of the first byte are read; the var-ints follow from the second byte on.
    CountingHost host(Bytes{0x07, 0x7D, 0xFF, 0x91, 0x01, 0xFC});
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartRead();
    unsigned char run[1];
    ASSERT_TRUE(bits.Read(run, 3));
    int v32 = 0;
    // The five unread bits of 0x07 are dropped. 7D FF is 0xFF7D, whose low bits 01 mean two bytes;
    // as a signed number it is -131, and shifting out those two bits gives -33.
    ASSERT_TRUE(bits.ReadVar32(v32, true));
    EXPECT_EQ(v32, -33);
    short v16 = 0;
    ASSERT_TRUE(bits.ReadVar16(v16, false));
    EXPECT_EQ(v16, 200);
    // 0xFC has the low bits 00 of the one-byte form, leaving 0xFC / 4 = 63. That uses up the data,
    // so the next read fails.
    ASSERT_TRUE(bits.ReadVar32(v32, false));
    EXPECT_EQ(v32, 63);
    EXPECT_FALSE(bits.ReadVar32(v32, false));
}

TEST_F(BitStreamTest, OutOfRangeByteVarIntsWriteNothing)
{
    CountingHost host;
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartWrite();
    bits.WriteBit(1);
    // Beside its two length bits the unsigned 32-bit form has 30 for the value, so 1073741824, or
    // 2^30, is one too many. The 16-bit form has 15: unsigned it refuses -1, signed it ends at
    // 16383. The range check has to come before the partial byte is closed, or a refused call
    // would shift the data that follows.
    EXPECT_FALSE(bits.WriteVar32(1073741824, false));
    EXPECT_FALSE(bits.WriteVar16(-1, false));
    EXPECT_FALSE(bits.WriteVar16(16384, true));
    EXPECT_EQ(host.GetSize(), 0) << "not even the partial byte";
    ASSERT_TRUE(bits.Flush());
    EXPECT_EQ(host.Content(), Bytes{0x01});
}

TEST_F(BitStreamTest, Base128ByteFormsReadFromTheNextByte)
{
    // Seven bits per byte, low group first, with the high bit meaning that more follow: AC 02 is
    // 44 + 2 * 128 = 300. The signed overloads undo the zigzag coding, so 3 gives -2 and 5 gives
    // -3. 80 80 04 is 4 * 16384 = 65536.
    CountingHost host(Bytes{0x01, 0xAC, 0x02, 0x03, 0x80, 0x80, 0x04, 0x05, 0xFF, 0xFF, 0x03});
    pz::BitStream bits(&host, nullptr, 0);
    bits.StartRead();
    unsigned char bit;
    ASSERT_TRUE(bits.ReadBit(bit));
    unsigned int u = 0;
    ASSERT_TRUE(bits.ReadVar32Ex(u));
    EXPECT_EQ(u, 300u);
    int i = 0;
    ASSERT_TRUE(bits.ReadVar32Ex(i));
    EXPECT_EQ(i, -2);
    unsigned short us = 7;
    ASSERT_TRUE(bits.ReadVar16Ex(us));
    EXPECT_EQ(us, 0) << "65536 keeps its low 16 bits";
    short s = 0;
    ASSERT_TRUE(bits.ReadVar16Ex(s));
    EXPECT_EQ(s, -3);
    ASSERT_TRUE(bits.ReadVar16Ex(us));
    EXPECT_EQ(us, 0xFFFF);
}

// Continuation bytes without end make every var-int reader fail once the longest encoding of its
// type is consumed, instead of reading the host dry.
TEST_F(BitStreamTest, VarIntReadsStopAfterTheLongestEncoding)
{
    struct Case {
        const char* name;
        bool (*read)(pz::BitStream&);
        // At seven bits per byte, 32 bits need five bytes and 16 bits need three. The 16-bit Ex
        // form still takes five, in line with its accepting values above 65535 and keeping their
        // low half.
        long consumed;
    } cases[] = {
        {"bit int", [](pz::BitStream& b) { int v; return b.ReadBitVarInt(v); }, 5},
        {"bit unsigned", [](pz::BitStream& b) { unsigned int v; return b.ReadBitVarInt(v); }, 5},
        {"bit short", [](pz::BitStream& b) { short v; return b.ReadBitVarInt(v); }, 3},
        {"bit unsigned short", [](pz::BitStream& b) { unsigned short v; return b.ReadBitVarInt(v); }, 3},
        {"Var32Ex", [](pz::BitStream& b) { int v; return b.ReadVar32Ex(v); }, 5},
        {"Var16Ex", [](pz::BitStream& b) { unsigned short v; return b.ReadVar16Ex(v); }, 5},
    };
    for (const Case& c : cases) {
        CountingHost host(Bytes(1000, 0xFF));
        pz::BitStream bits(&host, nullptr, 0);
        bits.StartRead();
        EXPECT_FALSE(c.read(bits)) << c.name;
        EXPECT_EQ(host.Tell(), c.consumed) << c.name;
    }
}

TEST_F(BitStreamTest, BufferRefillsOncePerBufferful)
{
    Bytes ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(static_cast<unsigned char>(0x11 * i));
    CountingHost host(ten);
    unsigned char buffer[4];
    pz::BitStream bits(&host, buffer, sizeof buffer);
    bits.StartRead();
    Bytes got(10);
    unsigned char bit;
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(bits.ReadBit(bit)) << i;
        if (bit)
            got[i / 8] = static_cast<unsigned char>(got[i / 8] | bit);
        // Bit 8 is the first of the second byte. Tell counts bytes the reader has begun, so it
        // gives 2 although the host is already at 4.
        if (i == 8) {
            EXPECT_EQ(bits.Tell(), 2) << "after nine bits";
        }
    }
    EXPECT_EQ(got, ten);
    // Ten bytes through a four-byte buffer take reads of 4, 4 and 2.
    EXPECT_EQ(host.rawReads, 3);
    EXPECT_FALSE(bits.ReadBit(bit)) << "the 81st bit";
}

TEST_F(BitStreamTest, SkipUsesTheBufferFirst)
{
    CountingHost host(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    unsigned char buffer[4];
    pz::BitStream bits(&host, buffer, sizeof buffer);
    bits.StartRead();
    unsigned char two[2];
    ASSERT_TRUE(bits.ReadFix(two, 2));
    ASSERT_TRUE(bits.Skip(3));
    EXPECT_EQ(host.skips, std::vector<long>{1}) << "two from the buffer, one on the host";
    // Read without arguments refills the buffer and takes one byte, here 6, as the current one.
    // ReadFix then begins at the byte after it.
    ASSERT_TRUE(bits.Read());
    unsigned char next;
    ASSERT_TRUE(bits.ReadFix(&next, 1));
    EXPECT_EQ(next, 7);
}

TEST_F(BitStreamTest, FixedBytesThroughTheBuffer)
{
    Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With sizes 1 and 3 the first ReadFix needs more than is buffered, with 4 it ends exactly at
    // the buffer's edge, and 64 holds all the data.
    for (unsigned long size : {0ul, 1ul, 3ul, 4ul, 64ul}) {
        SCOPED_TRACE(testing::Message() << "buffer " << size);
        CountingHost host(ten);
        unsigned char buffer[64];
        pz::BitStream bits(&host, size ? buffer : nullptr, size);
        bits.StartRead();
        unsigned char bit, got[7] = {0};
        ASSERT_TRUE(bits.ReadBit(bit));
        ASSERT_TRUE(bits.ReadFix(got, 3)) << "starts at the next byte";
        EXPECT_EQ(Bytes(got, got + 3), (Bytes{2, 3, 4}));
        ASSERT_TRUE(bits.SkipFix(2));
        ASSERT_TRUE(bits.ReadFix(got, 2));
        EXPECT_EQ(Bytes(got, got + 2), (Bytes{7, 8}));
        EXPECT_FALSE(bits.ReadFix(got, 3)) << "only two bytes are left";
    }
}

TEST_F(BitStreamTest, UndoGivesUnconsumedBytesBack)
{
    CountingHost host(Bytes{1, 2, 3, 4, 5, 6});
    unsigned char buffer[4];
    {
        pz::BitStream bits(&host, buffer, sizeof buffer);
        bits.StartRead();
        ASSERT_TRUE(bits.Read());
        EXPECT_EQ(host.Tell(), 4);
        // The buffer was loaded with four bytes and one was consumed, so the host is three ahead.
        // Undo moves it back over those three, to where the stream's own Tell stands.
        bits.Undo();
        EXPECT_EQ(host.Tell(), 1);
        EXPECT_EQ(bits.Tell(), 1);
        unsigned char next;
        ASSERT_TRUE(bits.ReadFix(&next, 1));
        EXPECT_EQ(next, 2) << "reading goes on after the bytes consumed";
    }
}

TEST_F(BitStreamTest, FlushFailsWhenTheHostRefuses)
{
    CountingHost host;
    host.refuseWrites = true;
    unsigned char buffer[2];
    pz::BitStream bits(&host, buffer, sizeof buffer);
    bits.StartWrite();
    unsigned char data[] = {1, 2};
    ASSERT_TRUE(bits.WriteFix(data, 2)) << "still in the buffer";
    EXPECT_FALSE(bits.WriteFix(data, 1)) << "a full buffer the host does not take";
    EXPECT_FALSE(bits.Flush());

    pz::BitStream direct(&host, nullptr, 0);
    direct.StartWrite();
    EXPECT_FALSE(direct.WriteFix(data, 2));
    // Without a host both directions must report failure rather than use the null pointer.
    pz::BitStream none(nullptr, nullptr, 0);
    none.StartWrite();
    EXPECT_FALSE(none.WriteVar32(1, false));
    unsigned char bit;
    none.StartRead();
    EXPECT_FALSE(none.ReadBit(bit));
    // The streams are destroyed before the host, and a writer's destructor flushes, so the host
    // takes writes again by then.
    host.refuseWrites = false;
}

TEST_F(BitStreamTest, SetStreamKeepsTheBitState)
{
    CountingHost first, second;
    pz::BitStream bits(&first, nullptr, 0);
    bits.StartWrite();
    bits.WriteBit(1);
    // The first bit is still in the stream's partial byte, so it moves to the new host and joins
    // the second bit as 0x03. A caller who wants it in the old host has to flush first.
    bits.SetStream(second, nullptr, 0);
    bits.WriteBit(1);
    ASSERT_TRUE(bits.Flush());
    EXPECT_EQ(first.GetSize(), 0);
    EXPECT_EQ(second.Content(), Bytes{0x03});
}

} // namespace

} // namespace BitStream_test
} // namespace

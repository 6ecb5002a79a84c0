#include <DBReader/ChunkedRead.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace ChunkedRead_test {

using DBReader::CDBReader;
using DBReader::TChunkedRead;
using DBReader::TReaderCustomization;
using Bytes = std::vector<uint8_t>;

const uint32 kTile = qttools::TTileIdOps::BuildID(77, 88, 12);
const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

// Bytes 0, 1, 2 ... n-1 of the names section, bit i of the data being bit i % 8 of byte i / 8.
Bytes Counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 37 + 11);
    return b;
}
bool BitOf(const Bytes& b, size_t i)
{
    return (b[i / 8] >> (i % 8)) & 1u;
}

class ChunkedReadTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pTiles.reset(new qortest::TileReader());
        ASSERT_TRUE(m_pTiles->IsValid());
    }
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    // A record whose names section holds names (after a links section, so the section offset counts).
    void PutNames(const Bytes& names)
    {
        mapwriter::TTileRecordDesc record;
        record.id = kTile;
        record.sectionFlags = 0x03;
        record.sections[0] = names;
        record.sections[1] = Bytes(5, 0xEE);
        m_Record = mapwriter::EncodeTileRecord(record, false);
        m_pTiles->Storage().Put(kTile, m_Record);
    }
    // The 8-byte reads the storage saw, by offset within the record.
    std::vector<uint32> ChunkReads() const
    {
        std::vector<uint32> out;
        for (const qortest::FakeTileStorage::TRead& r : m_pTiles->Storage().Reads())
            if (r.size == 8)
                out.push_back(r.offset);
        return out;
    }
    CDBReader& Reader() { return m_pTiles->Reader(); }

    std::unique_ptr<qortest::TileReader> m_pTiles;
    Bytes m_Record;
};

TEST_F(ChunkedReadTest, ReadMapByteLoadsEightBytesAndMovesOn)
{
    const Bytes names = Counting(12);
    PutNames(names);
    DBReader::TOffset offset = 2;
    uint64 accumulator = 0;
    ASSERT_TRUE(Reader().ReadMapByte(kTile, offset, accumulator, DBReader::eMapDataStrings, kPlain));
    EXPECT_EQ(offset, 10u);
    uint64 expected = 0;
    for (int i = 7; i >= 0; --i)
        expected = expected << 8 | names[size_t(2 + i)];
    EXPECT_EQ(accumulator, expected) << "a little-endian word of the chunk";
}

// At the end of the data 1 to 7 bytes still make a chunk; the accumulator's other bytes stay.
TEST_F(ChunkedReadTest, AShortChunkKeepsTheRestOfTheAccumulator)
{
    const Bytes names = Counting(20);
    PutNames(names);
    // The names end where the next section begins: read the whole record (type 15) to reach its end.
    for (uint32 n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        DBReader::TOffset offset = uint32(m_Record.size()) - n;
        uint64 accumulator = 0x8877665544332211ull;
        ASSERT_TRUE(Reader().ReadMapByte(kTile, offset, accumulator, DBReader::eMapDataWholeTile, kPlain));
        EXPECT_EQ(offset, uint32(m_Record.size()) - n + 8);
        for (uint32 b = 0; b < 8; ++b) {
            const uint8_t expected = b < n ? m_Record[m_Record.size() - n + b] : uint8_t(0x11 * (b + 1));
            EXPECT_EQ(uint8_t(accumulator >> (8 * b)), expected) << "byte " << b;
        }
    }
}

TEST_F(ChunkedReadTest, AFailedRefillLogsAndLeavesTheOffset)
{
    PutNames(Counting(4));
    // A tile whose record carries another tile's header: the section read gets no header (-1).
    const uint32 misnamed = kTile + 4;
    mapwriter::TTileRecordDesc other;
    other.id = misnamed + 1;
    other.sectionFlags = 0x01;
    other.sections[0] = Counting(16);
    m_pTiles->Storage().Put(misnamed, mapwriter::EncodeTileRecord(other, false));
    const std::string mismatch = "Invalid grid index TileData.m_uiID(" + std::to_string(misnamed) + ") != nTileGridId(" +
                                 std::to_string(misnamed + 1) + ") ( from cmap region )";
    const struct {
        const char* name;
        uint32 tile;
        DBReader::TOffset offset;
        DBReader::TMapDataTypes type;
        std::vector<std::string> before; // what the read logs before the refill's own line
    } cases[] = {
        {"past the end of the record", kTile, 500, DBReader::eMapDataWholeTile, {}},
        {"an absent tile", kTile + 2, 0, DBReader::eMapDataStrings, {}},
        {"an absent tile, whole record", kTile + 2, 8, DBReader::eMapDataWholeTile, {}},
        {"a tile with another tile's header", misnamed, 0, DBReader::eMapDataStrings, {mismatch}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        DBReader::TOffset offset = c.offset;
        uint64 accumulator = 42;
        EXPECT_FALSE(Reader().ReadMapByte(c.tile, offset, accumulator, c.type, kPlain));
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(accumulator, 42u);
        std::vector<std::string> lines = c.before;
        lines.push_back("Fail reading byte from (" + std::to_string(c.offset) + ") in tile (" + std::to_string(c.tile) + ")!");
        EXPECT_EQ(qortest::ReaderErrors(log), lines);
    }
}

// The first bit of a fresh read refills; 64 bits take one refill, the 65th a second at offset + 8.
TEST_F(ChunkedReadTest, RefillsComeEverySixtyFourBits)
{
    const Bytes names = Counting(24);
    PutNames(names);
    TChunkedRead read;
    ASSERT_TRUE(read.Open(Reader(), kTile, 3, DBReader::eMapDataStrings, kPlain));
    EXPECT_EQ(read.m_Refill.obj_ref(), &Reader()) << "a binder over the reader";
    m_pTiles->Storage().ClearReads();
    const uint32 names0 = uint32(m_Record.size() - 5 - 24);
    for (size_t i = 0; i < 129; ++i) {
        bool bit = false;
        ASSERT_TRUE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit)) << i;
        ASSERT_EQ(bit, BitOf(names, 3 * 8 + i)) << i;
        if (i == 0) {
            EXPECT_EQ(ChunkReads(), std::vector<uint32>({names0 + 3}));
        } else if (i == 63) {
            EXPECT_EQ(ChunkReads().size(), 1u);
        } else if (i == 64) {
            EXPECT_EQ(ChunkReads(), std::vector<uint32>({names0 + 3, names0 + 11}));
        }
    }
    EXPECT_EQ(read.m_BitCounter, 129u);
    EXPECT_EQ(read.m_Offset, 3u + 24u);
}

// A record cut short by the end of the data decodes while its bits lie in the bytes read; the
// next refill, past the end, fails the read.
TEST_F(ChunkedReadTest, TheEndOfTheDataFailsTheNextRefill)
{
    PutNames(Counting(8));
    const DBReader::TOffset start = uint32(m_Record.size()) - 11;
    TChunkedRead read;
    ASSERT_TRUE(read.Open(Reader(), kTile, start, DBReader::eMapDataWholeTile, kPlain));
    for (size_t i = 0; i < 88; ++i) {
        bool bit = false;
        ASSERT_TRUE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit)) << i;
        ASSERT_EQ(bit, BitOf(m_Record, start * 8 + i)) << i;
    }
    qortest::ScopedCaptureLog log;
    bool bit = false;
    for (size_t i = 88; i < 128; ++i)
        ASSERT_TRUE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit));
    EXPECT_FALSE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit));
    EXPECT_EQ(read.m_BitCounter, 128u);
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>({"Fail reading byte from (" + std::to_string(start + 16) +
                                                                    ") in tile (" + std::to_string(kTile) + ")!"}));
}

// A read opened inside another (a record that refers to a master record) keeps its own chunk and
// counter; the outer read goes on where it stopped.
TEST_F(ChunkedReadTest, ANestedReadKeepsItsOwnState)
{
    const Bytes names = Counting(64);
    PutNames(names);
    TChunkedRead outer;
    ASSERT_TRUE(outer.Open(Reader(), kTile, 0, DBReader::eMapDataStrings, kPlain));
    bool bit = false;
    for (size_t i = 0; i < 10; ++i)
        ASSERT_TRUE(DBReader::ReadChunkedBit(outer.m_Accumulator, outer.m_Refill, outer.m_BitCounter, bit));
    {
        TChunkedRead inner;
        ASSERT_TRUE(inner.Open(Reader(), kTile, 40, DBReader::eMapDataStrings, kPlain));
        for (size_t i = 0; i < 70; ++i) {
            ASSERT_TRUE(DBReader::ReadChunkedBit(inner.m_Accumulator, inner.m_Refill, inner.m_BitCounter, bit));
            ASSERT_EQ(bit, BitOf(names, 40 * 8 + i)) << i;
        }
    }
    m_pTiles->Storage().ClearReads();
    for (size_t i = 10; i < 70; ++i) {
        ASSERT_TRUE(DBReader::ReadChunkedBit(outer.m_Accumulator, outer.m_Refill, outer.m_BitCounter, bit));
        ASSERT_EQ(bit, BitOf(names, i)) << i;
    }
    EXPECT_EQ(ChunkReads().size(), 1u) << "only the outer read's own second chunk";
    EXPECT_EQ(outer.m_Offset, 16u);
}

// The refill lives in the read: opening and reading take no heap block, and a second Open on the
// same object starts over at the new record.
TEST_F(ChunkedReadTest, AReadOpensAndRefillsWithoutMemory)
{
    const Bytes names = Counting(24);
    PutNames(names);
    TChunkedRead read;
    ASSERT_TRUE(read.Open(Reader(), kTile, 0, DBReader::eMapDataStrings, kPlain));
    bool bit = false;
    ASSERT_TRUE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        ASSERT_TRUE(read.Open(Reader(), kTile, 5, DBReader::eMapDataStrings, kPlain));
        ASSERT_TRUE(read.m_Refill);
        EXPECT_EQ(read.m_Refill.obj_ref(), &Reader());
    }
    for (size_t i = 0; i < 70; ++i) {
        ASSERT_TRUE(DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit)) << i;
        ASSERT_EQ(bit, BitOf(names, 5 * 8 + i)) << i;
    }
    EXPECT_EQ(read.m_Offset, 5u + 16u);
}

} // namespace ChunkedRead_test
} // namespace

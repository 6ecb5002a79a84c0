#include <DBReader/MapDBReader.h>
#include <DBReader/RecordReadScope.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {
namespace RecordReadScope_test {

using DBReader::CRecordReadScope;
using DBReader::TReaderCustomization;
using Bytes = std::vector<uint8_t>;

const uint32 kTileA = qttools::TTileIdOps::BuildID(77, 88, 12);
const uint32 kTileB = qttools::TTileIdOps::BuildID(78, 88, 12);
const uint32 kAbsent = qttools::TTileIdOps::BuildID(79, 88, 12);
const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

Bytes Counting(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 37 + seed);
    return b;
}

// Answers every tile as absent: a tile access object turns the scope off.
class NoTiles : public DBReader::ITileAccess {
public:
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    const DBReader::TTileData* GetTile(uint32, bool& found, DBReader::TDBAccessSlot) override
    {
        found = false;
        return &m_Tile;
    }
    bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }
    DBReader::TTileData m_Tile = DBReader::TTileData();
};

class RecordReadScopeTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pTiles.reset(new qortest::TileReader());
        ASSERT_TRUE(m_pTiles->IsValid());
        for (uint32 tile : {kTileA, kTileB}) {
            mapwriter::TTileRecordDesc record;
            record.id = tile;
            record.sectionFlags = 0x09; // names and nodes
            record.sections[0] = Counting(40, uint8_t(tile));
            record.sections[3] = Counting(24, uint8_t(tile + 5));
            m_pTiles->Storage().Put(tile, mapwriter::EncodeTileRecord(record, false));
        }
    }
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }

    struct TRead {
        uint32 tile;
        DBReader::TMapDataTypes type;
        uint32 offset, size;
    };
    struct TResult {
        int32 count;
        Bytes bytes;
        bool operator==(const TResult& o) const { return count == o.count && bytes == o.bytes; }
    };
    // The reads of one record: both tiles, each section, a window cut at a section's end, an
    // offset past it and a tile that is not there.
    const std::vector<TRead> m_Reads = {
        {kTileA, DBReader::eMapDataNodes, 0, 16},   {kTileA, DBReader::eMapDataStrings, 4, 8},
        {kTileB, DBReader::eMapDataStrings, 30, 20}, {kTileA, DBReader::eMapDataStrings, 44, 4},
        {kAbsent, DBReader::eMapDataStrings, 0, 4}, {kTileB, DBReader::eMapDataNodes, 8, 8},
        {kTileA, DBReader::eMapDataNodes, 20, 8},
    };

    std::vector<TResult> ReadAll(const TReaderCustomization& custom)
    {
        std::vector<TResult> out;
        for (const TRead& r : m_Reads) {
            TResult result{0, Bytes(r.size, 0)};
            result.count = m_pTiles->Reader().ReadMapData(r.tile, r.offset, result.bytes.data(), r.size, r.type, custom,
                                                          nullptr);
            out.push_back(result);
        }
        return out;
    }
    // The tile header reads (offset 0 of the record) the storage saw since the last clear.
    size_t HeaderReads() const
    {
        size_t n = 0;
        for (const qortest::FakeTileStorage::TRead& r : m_pTiles->Storage().Reads())
            n += r.offset == 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<qortest::TileReader> m_pTiles;
};

TEST_F(RecordReadScopeTest, ReadsGiveTheSameBytesWithEachTileLookedUpOnce)
{
    m_pTiles->Storage().ClearReads();
    const std::vector<TResult> plain = ReadAll(kPlain);
    EXPECT_EQ(HeaderReads(), m_Reads.size()) << "every read looks its tile up";
    EXPECT_EQ(plain[3].count, 0) << "past the names section";
    EXPECT_EQ(plain[2].count, 10) << "cut at the section's end";
    EXPECT_EQ(plain[4].count, 0) << "no such tile";

    m_pTiles->Storage().ClearReads();
    std::vector<TResult> scoped;
    {
        const CRecordReadScope scope(&m_pTiles->Reader(), kPlain);
        EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), kPlain), &scope);
        scoped = ReadAll(kPlain);
        EXPECT_EQ(HeaderReads(), 3u) << "tiles A, B and the absent one, once each";
    }
    EXPECT_TRUE(scoped == plain);
    EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), kPlain), nullptr);

    // Closed, the next reads look their tiles up again: the map may change between records.
    m_pTiles->Storage().ClearReads();
    EXPECT_TRUE(ReadAll(kPlain) == plain);
    EXPECT_EQ(HeaderReads(), m_Reads.size());
}

// More tiles than the scope keeps: an entry given to another tile works out that tile's place
// in its zone anew, so that each read gets its own tile's bytes (tiles of two zones, in turn).
TEST_F(RecordReadScopeTest, TilesPastTheScopesRoomReadTheirOwnBytes)
{
    std::vector<uint32> tiles;
    for (uint32 column : {60u, 61u, 62u, 63u, 64u, 65u}) { // 64 and 65 lie in the next zone
        const uint32 tile = qttools::TTileIdOps::BuildID(column, 88, 12);
        mapwriter::TTileRecordDesc record;
        record.id = tile;
        record.sectionFlags = 0x08;
        record.sections[3] = Counting(24, uint8_t(column * 3));
        m_pTiles->Storage().Put(tile, mapwriter::EncodeTileRecord(record, false));
        tiles.push_back(tile);
    }
    const auto readAll = [&]() {
        std::vector<Bytes> out;
        for (int round = 0; round < 2; ++round)
            for (uint32 tile : tiles) {
                Bytes b(8, 0);
                EXPECT_EQ(m_pTiles->Reader().ReadMapData(tile, 4, b.data(), 8, DBReader::eMapDataNodes, kPlain, nullptr), 8);
                out.push_back(b);
            }
        return out;
    };
    const std::vector<Bytes> plain = readAll();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Bytes nodes = Counting(24, uint8_t((60 + i) * 3));
        EXPECT_EQ(plain[i], Bytes(nodes.begin() + 4, nodes.begin() + 12)) << i;
    }
    const CRecordReadScope scope(&m_pTiles->Reader(), kPlain);
    EXPECT_EQ(readAll(), plain);
}

TEST_F(RecordReadScopeTest, ReadsThroughTileAccessOrAnotherSlotBypassTheScope)
{
    NoTiles access;
    const TReaderCustomization viaAccess = {DBReader::eDBAccessShared, nullptr, &access};
    const TReaderCustomization otherSlot = {DBReader::eDBAccessSearch, nullptr, nullptr};
    {
        // Made with a tile access object: no locks taken, nothing held.
        const CRecordReadScope inert(&m_pTiles->Reader(), viaAccess);
        EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), kPlain), nullptr);
    }
    const CRecordReadScope scope(&m_pTiles->Reader(), kPlain);
    EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), viaAccess), nullptr);
    EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), otherSlot), nullptr);
    // Through the tile access object the tile is absent, whatever the scope knows of it.
    uint8 buffer[8] = {};
    EXPECT_EQ(m_pTiles->Reader().ReadMapData(kTileA, 0, buffer, 8, DBReader::eMapDataNodes, kPlain, nullptr), 8);
    EXPECT_EQ(m_pTiles->Reader().ReadMapData(kTileA, 0, buffer, 8, DBReader::eMapDataNodes, viaAccess, nullptr), 0);
}

} // namespace RecordReadScope_test
} // namespace

#include <DBReader/MapDBReader.h>
#include <DBReader/RecordReadScope.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StorageClientFixture.h"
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

Bytes Counting(size_t n, uint8_t seed) { return qortest::CountingBytes(n, seed); }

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

// Over the storage client: reads of a record answered from the chunks that this thread's scoped
// reads used before. A region tile whose sections span three chunks, and a downloaded tile.
class RecordReadScopeChunksTest : public qortest::StorageClientTest {
protected:
    void SetUp() override
    {
        qortest::StorageClientTest::SetUp();
        ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11,
                                     {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, {{0, qortest::SpanningRecord(Tile(0), 1, false)}})}}));
        ASSERT_TRUE(m_Tree.Open(&m_Listener));
        int32 start = 0;
        ASSERT_TRUE(Download(Tile(1), qortest::SpanningRecord(Tile(1), 50, true), start));
    }
    const DBReader::TMultiFileCache& Cache() { return m_Tree.Client().m_MainCache; }
    uint64 Lookups() { return uint64(Cache().m_nHitCount) + Cache().m_nLoadCount; }

    struct TResult {
        int32 count;
        Bytes bytes;
        DBReader::TDataLocation location, last;
        bool operator==(const TResult& o) const
        {
            return count == o.count && bytes == o.bytes && location == o.location && last == o.last;
        }
    };
    TResult Read(uint32 tile, DBReader::TMapDataTypes type, uint32 offset, uint32 size)
    {
        TResult r{0, Bytes(size, 0), DBReader::eLocationNone, DBReader::eLocationNone};
        r.count = m_Tree.Reader().ReadMapData(tile, offset, r.bytes.data(), size, type, kPlain, &r.location);
        r.last = m_Tree.Client().GetLastReadLocation();
        return r;
    }
    // Two records' reads, alternating the region tile and the downloaded one, so that a read
    // answered from a kept chunk must name its own tile's location; reads inside one chunk, across
    // two, up to a section's end and at the tile's header.
    std::vector<TResult> Records(bool scoped)
    {
        const struct {
            uint32 index;
            DBReader::TMapDataTypes type;
            uint32 offset, size;
        } reads[] = {
            {0, DBReader::eMapDataNodes, 100, 16},   {1, DBReader::eMapDataNodes, 100, 16},
            {0, DBReader::eMapDataNodes, 120, 8},    {0, DBReader::eMapDataStrings, 8000, 400},
            {1, DBReader::eMapDataNodes, 8990, 40},  {0, DBReader::eMapDataWholeTile, 0, 20},
            {1, DBReader::eMapDataStrings, 10, 8},   {0, DBReader::eMapDataNodes, 108, 8},
        };
        std::vector<TResult> out;
        for (int record = 0; record < 2; ++record) {
            std::unique_ptr<CRecordReadScope> scope(scoped ? new CRecordReadScope(&m_Tree.Reader(), kPlain) : nullptr);
            for (const auto& r : reads)
                out.push_back(Read(Tile(r.index), r.type, r.offset, r.size));
        }
        return out;
    }
};

// The same bytes, counts and locations as reads without a scope; a read answered from a kept
// chunk counts as the hit that its lookup would have been.
TEST_F(RecordReadScopeChunksTest, KeptChunksAnswerAsTheStorageWould)
{
    const std::vector<TResult> plain = Records(false);
    const std::vector<TResult> scoped = Records(true);
    {
        const CRecordReadScope scope(&m_Tree.Reader(), kPlain);
        Read(Tile(0), DBReader::eMapDataNodes, 100, 16);
        const uint64 lookups = Lookups(), loads = Cache().m_nLoadCount;
        Read(Tile(0), DBReader::eMapDataNodes, 120, 8);
        Read(Tile(0), DBReader::eMapDataNodes, 100, 4);
        EXPECT_EQ(Lookups(), lookups + 2);
        EXPECT_EQ(Cache().m_nLoadCount, loads);
    }
    ASSERT_EQ(scoped.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scoped[i], plain[i]);
    }
    EXPECT_EQ(plain[0].location, DBReader::eLocationRegionMap);
    EXPECT_EQ(plain[1].location, DBReader::eLocationOnlineCache);
    EXPECT_EQ(plain[4].count, 10) << "cut at the section's end";
}

// A tile downloaded again between two records, or discarded inside one, is read as the storage
// now holds it, although its old chunk is still cached.
TEST_F(RecordReadScopeChunksTest, AChangedTileIsReadAnew)
{
    Bytes bytes(16);
    {
        const CRecordReadScope scope(&m_Tree.Reader(), kPlain);
        ASSERT_EQ(m_Tree.Reader().ReadMapData(Tile(1), 0, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr), 16);
        EXPECT_EQ(bytes, Counting(16, 51));
    }
    int32 start = 0;
    ASSERT_TRUE(Download(Tile(1), qortest::SpanningRecord(Tile(1), 90, true), start));
    {
        const CRecordReadScope scope(&m_Tree.Reader(), kPlain);
        ASSERT_EQ(m_Tree.Reader().ReadMapData(Tile(1), 0, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr), 16);
        EXPECT_EQ(bytes, Counting(16, 91));
        m_Tree.Client().ReportCorruptTileData(Tile(1));
        EXPECT_EQ(m_Tree.Reader().ReadMapData(Tile(1), 0, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr), 0);
    }
}

// A storage gone leaves no kept chunk in use: the next storage's scope reads its own bytes (and
// never touches the old storage's cache, which the address checker would report).
TEST_F(RecordReadScopeChunksTest, ANewStorageReadsItsOwnBytes)
{
    const auto readNodes = [](qortest::StorageMapTree& tree, uint32 tile) {
        Bytes bytes(16);
        const CRecordReadScope scope(&tree.Reader(), kPlain);
        tree.Reader().ReadMapData(tile, 0, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr);
        return bytes;
    };
    EXPECT_EQ(readNodes(m_Tree, Tile(0)), Counting(16, 2));
    m_Tree.Close();
    qortest::StorageMapTree other;
    ASSERT_TRUE(other.Install());
    ASSERT_TRUE(other.AddRegion("a.cmap", 11,
                                {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, {{0, qortest::SpanningRecord(Tile(0), 30, false)}})}}));
    ASSERT_TRUE(other.Open(&m_Listener));
    EXPECT_EQ(readNodes(other, Tile(0)), Counting(16, 31));
    other.Close();
}

} // namespace RecordReadScope_test
} // namespace

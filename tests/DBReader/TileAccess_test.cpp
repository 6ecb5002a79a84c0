/*
 * Exercises tile look-ups, section reads, envelope and zone walks and id stepping, mostly over a
 * fake storage that logs its reads. A test puts an encoded record under a tile id, calls the
 * reader and compares the outcome with the same bytes, the logged reads and the lock counts. A
 * section read has two steps: the header, from storage or from a tile access object, then the data
 * at the section's start plus the caller's offset. The log grows until ClearReads, so a test that
 * counts reads must clear what its set-up caused.
 */
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
namespace TileAccess_test {

using DBReader::CDBReader;
using DBReader::TDataLocation;
using DBReader::TMapDataTypes;
using DBReader::TReaderCustomization;
using DBReader::TTileData;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

const uint32 kTile = TTileIdOps::BuildID(1234, 2345, 12);
// The last field is the tile access object. With null there, ReadMapData gets the header from
// storage itself.
const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
// A value no read reports, to see that an out-value was left alone.
const TDataLocation kUnset = TDataLocation(77);

// Every section present, each filled with its own letter so that a read shows where it landed.
mapwriter::TTileRecordDesc FullRecord(uint32 id = kTile)
{
    mapwriter::TTileRecordDesc record;
    record.id = id;
    record.sectionFlags = 0x7F;
    record.recordsOffset = 2;
    // The sizes run from 10 to 28 bytes in steps of 3 and add up to 133. The record is therefore
    // longer than the 128 bytes of a header read, and no two sections share a size, so a mix-up of
    // sections shows in the length as well as in the letter.
    for (int s = 0; s < 7; ++s)
        record.sections[s] = Bytes(size_t(10 + 3 * s), uint8_t('a' + s));
    return record;
}

// A tile access object over a reader: the tiles it holds (decoded through the reader), the calls.
class FakeTileAccess : public DBReader::ITileAccess {
public:
    // Keeps a reference only, so the reader has to outlive this object.
    explicit FakeTileAccess(CDBReader& reader) : m_Reader(reader) {}
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    const TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        m_Asked.push_back(tileId);
        // Once set it stays set, so a single call made under the storage lock is still visible
        // after later calls made without it.
        m_bLockedInGetTile = m_bLockedInGetTile || qortest::FakeTileStorage::IsLockedHere();
        m_LastSlot = slot;
        // Null stands for a failed look-up, which differs from a tile that is absent: that one
        // comes back as a non-null header with found set to false.
        if (m_bFail)
            return nullptr;
        // The customization passed on has no tile access, so the look-up cannot come back to this
        // object. The header lives in m_Tile, and the next call overwrites it.
        return m_Reader.GetTile(tileId, m_Tile, found, {slot, nullptr, nullptr});
    }
    bool RequestTiles(const pz::vector<uint32>& tileIds, DBReader::TDBAccessSlot slot) override
    {
        // One entry for each call, so that a test can tell one request for two tiles from two
        // requests.
        m_Requested.push_back(std::vector<uint32>(tileIds.begin(), tileIds.end()));
        m_LastSlot = slot;
        return true;
    }

    CDBReader& m_Reader;
    TTileData m_Tile{};
    bool m_bFail = false;
    bool m_bLockedInGetTile = false;
    DBReader::TDBAccessSlot m_LastSlot = DBReader::eDBAccessDefault;
    std::vector<uint32> m_Asked;
    std::vector<std::vector<uint32>> m_Requested;
};

class TileAccessTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the reader is built, and TearDown goes the other way round:
        // the reader is released while the platform is still up.
        qortest::PlatformTest::SetUp();
        // These base values make level 10 the unified level, which the test of unreadable types
        // relies on for its level-10 tile.
        m_pTiles.reset(new qortest::TileReader(qortest::UnifiedAtTenBaseValues()));
        ASSERT_TRUE(m_pTiles->IsValid());
    }
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    CDBReader& Reader() { return m_pTiles->Reader(); }
    qortest::FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    uint32 ZoneOf(uint32 tile, uint32& index) const { return qortest::TestTileZones().GetZoneId(tile, &index); }

    std::unique_ptr<qortest::TileReader> m_pTiles;
};

// Absence is an answer and not a failure: the caller's object comes back with found set to false,
// its id, level and envelope filled in and its section fields cleared.
TEST_F(TileAccessTest, GetTileOfAnAbsentTile)
{
    TTileData tile;
    tile.m_Envelope = pz::Envelope<int>(1, 2, 3, 4, false);
    // Fills the object with junk first, and found below starts as true, so that a field which
    // GetTile forgot to set would show.
    tile.m_Flags = tile.m_RecordsOffset = 0x5A5A5A5Au;
    for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s)
        tile.m_SectionSize[s] = tile.m_SectionOffset[s] = 0x5A5A5A5Au;
    bool found = true;
    EXPECT_EQ(Reader().GetTile(kTile, tile, found, kPlain), &tile);
    EXPECT_FALSE(found);
    EXPECT_EQ(tile.m_uiID, kTile);
    EXPECT_EQ(tile.m_Level, 12);
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(kTile, envelope);
    EXPECT_EQ(tile.m_Envelope, envelope);
    EXPECT_EQ(tile.m_Flags, 0u);
    // The OR of size and offset is 0 only when both are 0.
    for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s)
        EXPECT_EQ(tile.m_SectionSize[s] | tile.m_SectionOffset[s], 0u);

    // One read of the whole record's first 128 bytes, at the tile's place in its zone.
    uint32 index;
    const uint32 zone = ZoneOf(kTile, index);
    const std::vector<qortest::FakeTileStorage::TRead> reads = Storage().Reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].zone, zone);
    EXPECT_EQ(reads[0].index, index);
    EXPECT_EQ(reads[0].offset, 0u);
    EXPECT_EQ(reads[0].size, 128u);
    EXPECT_TRUE(reads[0].locked);
}

// The header form follows where the bytes came from: the cache form only from the online cache.
TEST_F(TileAccessTest, GetTileDecodesTheFormOfItsLocation)
{
    const mapwriter::TTileRecordDesc record = FullRecord();
    const struct {
        TDataLocation location;
        bool cacheForm;
    } cases[] = {{DBReader::eLocationOnlineCache, true}, {DBReader::eLocationRegionMap, false}, {DBReader::eLocationWorldMap, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const Bytes bytes = mapwriter::EncodeTileRecord(record, c.cacheForm);
        // With a record longer than 128 bytes, the single 128-byte read checked below proves that
        // the header is decoded without fetching the whole record.
        ASSERT_GT(bytes.size(), 128u);
        Storage().Put(kTile, bytes, c.location);
        // Drops the reads of the previous round, since the count below is for this round alone.
        Storage().ClearReads();
        TTileData tile;
        bool found = false;
        ASSERT_EQ(Reader().GetTile(kTile, tile, found, kPlain), &tile);
        EXPECT_TRUE(found);
        EXPECT_EQ(tile.m_Flags, 0x7Fu);
        for (uint32 s = 0; s < 7; ++s)
            EXPECT_EQ(Bytes(bytes.begin() + tile.m_SectionOffset[s], bytes.begin() + tile.m_SectionOffset[s] + tile.m_SectionSize[s]),
                      record.sections[s]);
        ASSERT_EQ(Storage().Reads().size(), 1u) << "the header comes from one read";
        EXPECT_EQ(Storage().Reads()[0].size, 128u);
    }
    // Cache-form bytes from a region file are taken for the region form: the buildings move.
    Storage().Put(kTile, mapwriter::EncodeTileRecord(record, true), DBReader::eLocationRegionMap);
    // Either outcome shows that the form was chosen by location and not detected from the bytes:
    // the header fails to decode, or the buildings section gets a size other than its true 22
    // bytes (10 + 3 * 4).
    TTileData tile;
    bool found = false;
    const TTileData* decoded = Reader().GetTile(kTile, tile, found, kPlain);
    EXPECT_TRUE(decoded == nullptr || tile.m_SectionSize[DBReader::eTileSectionBuildings] != record.sections[4].size());
}

// The two results answer different questions. Here found is true because storage held bytes for
// the tile, while the null return says that they did not decode into this tile's header.
TEST_F(TileAccessTest, GetTileOfABadHeaderGivesNull)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"another tile's header", mapwriter::EncodeTileRecord(FullRecord(kTile + 1), false)},
        {"one byte", {0x01}},
        {"torn sizes", {uint8_t(kTile), uint8_t(kTile >> 8), uint8_t(kTile >> 16), uint8_t(kTile >> 24), 0x03, 0x85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Storage().Put(kTile, c.bytes);
        TTileData tile;
        bool found = false;
        EXPECT_EQ(Reader().GetTile(kTile, tile, found, kPlain), nullptr);
        EXPECT_TRUE(found);
    }
}

// Each readable type reads from its section (15 from the record's first byte), at the tile's
// place in its zone, under the storage lock, and reports where the bytes came from.
TEST_F(TileAccessTest, ReadMapDataReadsEachTypesSection)
{
    const Bytes bytes = mapwriter::EncodeTileRecord(FullRecord(), false);
    Storage().Put(kTile, bytes, DBReader::eLocationWorldMap);
    TTileData header;
    bool found = false;
    ASSERT_NE(Reader().GetTile(kTile, header, found, kPlain), nullptr);
    uint32 index;
    const uint32 zone = ZoneOf(kTile, index);
    const struct {
        TMapDataTypes type;
        int section; // -1: the whole record
    } cases[] = {{DBReader::eMapDataWholeTile, -1}, {DBReader::eMapDataLinks, 6}, {DBReader::eMapDataNodes, 3},
                 {DBReader::eMapDataStrings, 0}, {DBReader::eMapDataAdmin, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A section type reads the header before its data, so the checks below look at the last
        // read of the round and need the earlier rounds gone.
        Storage().ClearReads();
        const uint32 base = c.section < 0 ? 0 : header.m_SectionOffset[c.section];
        uint8 buffer[6] = {};
        TDataLocation location = kUnset;
        // Offset 3 and 6 bytes end at byte 9, inside even the shortest section of 10 bytes, so a
        // full count is due for each type.
        EXPECT_EQ(Reader().ReadMapData(kTile, 3, buffer, 6, c.type, kPlain, &location), 6);
        EXPECT_EQ(Bytes(buffer, buffer + 6), Bytes(bytes.begin() + base + 3, bytes.begin() + base + 9));
        EXPECT_EQ(location, DBReader::eLocationWorldMap);
        const std::vector<qortest::FakeTileStorage::TRead> reads = Storage().Reads();
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.back().zone, zone);
        EXPECT_EQ(reads.back().index, index);
        EXPECT_EQ(reads.back().offset, base + 3);
        // Covers the header read as well as the data read: both must happen under the storage
        // lock.
        for (const auto& read : reads)
            EXPECT_TRUE(read.locked);
    }
    // The end of the record: a short count, then nothing (location 3).
    TDataLocation location = kUnset;
    uint8 buffer[8];
    // Only 2 of the 8 bytes asked for exist, so the count is 2 and the location is still reported.
    // An offset equal to the record's size is valid input that reads 0 bytes.
    EXPECT_EQ(Reader().ReadMapData(kTile, uint32(bytes.size() - 2), buffer, 8, DBReader::eMapDataWholeTile, kPlain, &location), 2);
    EXPECT_EQ(location, DBReader::eLocationWorldMap);
    EXPECT_EQ(Reader().ReadMapData(kTile, uint32(bytes.size()), buffer, 8, DBReader::eMapDataWholeTile, kPlain, &location), 0);
    EXPECT_EQ(location, DBReader::eLocationNone);
    // Equal counts mean that each path taken above gave the lock back. The tests with absent tiles
    // and bad headers repeat this check for the early returns.
    EXPECT_EQ(m_pTiles->Counts().locks, m_pTiles->Counts().unlocks);
}

// Absent tiles read 0 bytes, a bad header -1; the location is left alone by both, while a read
// that found nothing reports 3.
TEST_F(TileAccessTest, ReadMapDataWithoutATileOrHeader)
{
    uint8 buffer[4];
    // These four types need the header to find their section. Without a tile they stop there,
    // before any data read that could report a location.
    for (TMapDataTypes type : {DBReader::eMapDataLinks, DBReader::eMapDataNodes, DBReader::eMapDataStrings, DBReader::eMapDataAdmin}) {
        SCOPED_TRACE(type);
        TDataLocation location = kUnset;
        EXPECT_EQ(Reader().ReadMapData(kTile, 0, buffer, 4, type, kPlain, &location), 0);
        EXPECT_EQ(location, kUnset);
    }
    TDataLocation location = kUnset;
    // The whole record starts at a known place, so this read needs no section offset. It goes
    // through to storage, finds nothing and reports eLocationNone.
    EXPECT_EQ(Reader().ReadMapData(kTile, 0, buffer, 4, DBReader::eMapDataWholeTile, kPlain, &location), 0);
    EXPECT_EQ(location, DBReader::eLocationNone);

    // The record is filed under kTile but its header names the next tile, so the id check fails.
    // That is an error (-1), unlike the absent tile above (0).
    Storage().Put(kTile, mapwriter::EncodeTileRecord(FullRecord(kTile + 1), false));
    location = kUnset;
    EXPECT_EQ(Reader().ReadMapData(kTile, 0, buffer, 4, DBReader::eMapDataNodes, kPlain, &location), -1);
    EXPECT_EQ(location, kUnset);
    EXPECT_EQ(m_pTiles->Counts().locks, m_pTiles->Counts().unlocks);
}

// A section offset near 4 GiB plus the caller's offset passes 2^32: nothing is there, and the
// sum must not wrap back into the header.
TEST_F(TileAccessTest, ReadMapDataPastFourGiBReadsNothing)
{
    mapwriter::TTileHeaderDesc header;
    header.id = kTile;
    // Bits 0 and 3 announce sections 0 and 3, and the two sizes below belong to them.
    header.flags = 0x09;
    header.sizes[0] = 0xFFFFFFF0u;
    header.sizes[3] = 4; // the sections after it start at 0xFFFFFFFF
    Bytes bytes = mapwriter::EncodeTileHeader(header, false);
    // The header takes 11 bytes and section 0 claims 0xFFFFFFF0, so the nodes start at 11 +
    // 0xFFFFFFF0 = 0xFFFFFFFB.
    ASSERT_EQ(bytes.size(), 11u) << "the nodes start at 0xFFFFFFFB";
    // Gives the record some bytes behind the header. A wrapped offset would land among the stored
    // bytes and return some of them instead of coming up empty.
    bytes.resize(40, 'x');
    Storage().Put(kTile, bytes);
    Storage().ClearReads();
    uint8 buffer[4] = {'?', '?', '?', '?'};
    TDataLocation location = kUnset;
    // 0xFFFFFFFB + 10 is 0x100000005, which 32 bits would cut down to 5, a byte of the header. The
    // question marks in the buffer and the single logged read show that no data read was tried.
    EXPECT_EQ(Reader().ReadMapData(kTile, 10, buffer, 4, DBReader::eMapDataNodes, kPlain, &location), 0);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, '?'));
    EXPECT_EQ(location, kUnset);
    ASSERT_EQ(Storage().Reads().size(), 1u) << "only the header is read";
    EXPECT_EQ(Storage().Reads()[0].offset, 0u);
    // The section's last byte, just below 2^32, is still asked for, and no byte after it.
    EXPECT_EQ(Reader().ReadMapData(kTile, 3, buffer, 4, DBReader::eMapDataNodes, kPlain, &location), 0);
    // 0xFFFFFFFB + 3 is 0xFFFFFFFE. The section has 4 bytes, so 1 is left from offset 3 on, and
    // the request for 4 is cut to that. Storage holds no byte there, hence the count of 0.
    EXPECT_EQ(Storage().Reads().back().offset, 0xFFFFFFFEu);
    EXPECT_EQ(Storage().Reads().back().size, 1u);
    EXPECT_EQ(m_pTiles->Counts().locks, m_pTiles->Counts().unlocks);
}

// Types that are parameters only or unknown fail as a programming error. Unified routing data and
// detailed links at the unified level go to the unified tables, which know no tile here.
TEST_F(TileAccessTest, ReadMapDataOfAnUnreadableTypeAsserts)
{
    // Both tiles have valid records, so that the outcomes below depend on the type and the level
    // and not on a missing tile.
    Storage().Put(kTile, mapwriter::EncodeTileRecord(FullRecord(), false));
    const uint32 unifiedTile = TTileIdOps::BuildID(5, 6, 10);
    Storage().Put(unifiedTile, mapwriter::EncodeTileRecord(FullRecord(unifiedTile), false));
    struct Case {
        uint32 type;
        uint32 tile;
    };
    std::vector<Case> cases;
    for (uint32 type : {0u, 4u, 9u, 10u, 12u, 13u, 14u, 22u})
        cases.push_back({type, kTile});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new capture for each case, so that the check below sees exactly the one assertion this
        // call raised.
        qortest::ScopedCaptureLog log;
        uint8 buffer[4];
        TDataLocation location = kUnset;
        EXPECT_EQ(Reader().ReadMapData(c.tile, 0, buffer, 4, TMapDataTypes(c.type), kPlain, &location), -1);
        EXPECT_EQ(location, kUnset);
        EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>({"DBReader::CDBReader::ReadMapData|false"}));
    }
    for (const Case& c : {Case{DBReader::eMapDataUnified, unifiedTile}, Case{DBReader::eMapDataLinks, unifiedTile}}) {
        SCOPED_TRACE(c.type);
        qortest::ScopedCaptureLog log;
        uint8 buffer[4];
        TDataLocation location = kUnset;
        EXPECT_EQ(Reader().ReadMapData(c.tile, 0, buffer, 4 << 2, TMapDataTypes(c.type), kPlain, &location), 0);
        EXPECT_EQ(location, kUnset);
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
        EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    }
    // The same tile's other sections stay readable at the unified level.
    uint8 buffer[4];
    EXPECT_EQ(Reader().ReadMapData(unifiedTile, 0, buffer, 4, DBReader::eMapDataNodes, kPlain, nullptr), 4);
    EXPECT_EQ(m_pTiles->Counts().locks, m_pTiles->Counts().unlocks);
}

// With a tile access object the header comes from it, with the caller's slot, outside the
// storage lock; its answers decide between absent (0) and failed (-1).
TEST_F(TileAccessTest, ReadMapDataTakesTheHeaderFromTheTileAccess)
{
    const Bytes bytes = mapwriter::EncodeTileRecord(FullRecord(), false);
    Storage().Put(kTile, bytes);
    FakeTileAccess access(Reader());
    // The slot differs from the fake's initial eDBAccessDefault and from the shared slot used
    // elsewhere, so finding it in m_LastSlot proves that the reader passed it on.
    const TReaderCustomization custom = {DBReader::eDBAccessRouting, nullptr, &access};
    uint8 buffer[4];
    EXPECT_EQ(Reader().ReadMapData(kTile, 0, buffer, 4, DBReader::eMapDataAdmin, custom, nullptr), 4);
    // Section 5 holds the letter 'f' throughout.
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 'f'));
    EXPECT_EQ(access.m_Asked, std::vector<uint32>({kTile}));
    EXPECT_EQ(access.m_LastSlot, DBReader::eDBAccessRouting);
    // The fake reads through the same reader, which takes the storage lock for itself. The outer
    // call must therefore not hold it while it waits for the header.
    EXPECT_FALSE(access.m_bLockedInGetTile);

    // No record is stored for the next tile, so the fake returns a header with found set to false
    // and the read gives 0. With m_bFail the fake returns null and the same kind of read gives -1.
    const uint32 absent = kTile + 1;
    EXPECT_EQ(Reader().ReadMapData(absent, 0, buffer, 4, DBReader::eMapDataAdmin, custom, nullptr), 0);
    access.m_bFail = true;
    EXPECT_EQ(Reader().ReadMapData(kTile, 0, buffer, 4, DBReader::eMapDataAdmin, custom, nullptr), -1);
    EXPECT_EQ(m_pTiles->Counts().locks, m_pTiles->Counts().unlocks);
}

// Runs the vector form of the walk with requesting turned off, so no tile access object is needed.
// The junk id pushed beforehand would turn up in the result if the reader appended instead of
// starting afresh.
std::vector<uint32> Collected(CDBReader& reader, const pz::Envelope<int>& envelope, uint32 level)
{
    pz::vector<uint32> ids;
    ids.push_back(7); // the vector is cleared first
    EXPECT_TRUE(reader.CollectTilesInEnvelope(envelope, ids, kPlain, false, level));
    return std::vector<uint32>(ids.begin(), ids.end());
}

pz::Envelope<int> EnvelopeOf(uint32 column, uint32 row, uint32 level)
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(column, row, level, envelope);
    return envelope;
}

TEST_F(TileAccessTest, CollectionGoesRowByRowInsideTheMap)
{
    // One tile wide and two high at level 12: two ids, the lower row first.
    pz::Envelope<int> tall = EnvelopeOf(100, 200, 12);
    // The union ends exactly on the outer edges of the two tiles. Neighbours that only touch those
    // edges must not be collected.
    tall.SetUnion(EnvelopeOf(100, 201, 12));
    EXPECT_EQ(Collected(Reader(), tall, 12),
              std::vector<uint32>({TTileIdOps::BuildID(100, 200, 12), TTileIdOps::BuildID(100, 201, 12)}));

    // An envelope beyond the map is clipped to it: the whole grid of level 0, rows then columns.
    std::vector<uint32> grid;
    // Level 0 has 6 columns and 3 rows, so 18 ids are expected, with the column changing fastest.
    for (uint32 row = 0; row < 3; ++row)
        for (uint32 column = 0; column < 6; ++column)
            grid.push_back(TTileIdOps::BuildID(column, row, 0));
    // This envelope is 4,000,000,000 units wide and high, more than a signed 32-bit integer can
    // hold, so its extent cannot be worked out in int before it is clipped.
    EXPECT_EQ(Collected(Reader(), pz::Envelope<int>(-2000000000, -2000000000, 2000000000, 2000000000, false), 0), grid);

    // An envelope that misses the map meets no tile.
    EXPECT_TRUE(Collected(Reader(), pz::Envelope<int>(-700000000, 0, -650000000, 10, false), 5).empty());
}

// A point or a line lies in the tile that holds it; on a tile boundary, or on the map's left or
// top edge, it has no width or height inside any tile.
TEST_F(TileAccessTest, CollectionOfEnvelopesWithoutArea)
{
    const pz::Envelope<int> tile = EnvelopeOf(7, 9, 5);
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    // Halving the extent and adding it to the edge gives a point well inside the tile, away from
    // the boundaries that the later cases use.
    const int midX = tile.left + (tile.right - tile.left) / 2, midY = tile.top + (tile.bottom - tile.top) / 2;
    const uint32 id = TTileIdOps::BuildID(7, 9, 5);
    const struct {
        const char* name;
        pz::Envelope<int> envelope;
        std::vector<uint32> ids;
    } cases[] = {
        {"a point inside a tile", pz::Envelope<int>(midX, midY, midX, midY, false), {id}},
        {"a line down a tile", pz::Envelope<int>(midX, tile.top, midX, tile.bottom, false), {id}},
        {"a line across a tile", pz::Envelope<int>(tile.left, midY, tile.right, midY, false), {id}},
        {"a line on a column boundary", pz::Envelope<int>(tile.left, tile.top, tile.left, tile.bottom, false), {}},
        {"a line on a row boundary", pz::Envelope<int>(tile.left, tile.top, tile.right, tile.top, false), {}},
        {"a line on the map's left edge", pz::Envelope<int>(map.left, tile.top, map.left, tile.bottom, false), {}},
        {"a line on the map's top edge", pz::Envelope<int>(tile.left, map.top, tile.right, map.top, false), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Collected(Reader(), c.envelope, 5), c.ids);
        uint32 visited = 0;
        // The visitor form has to agree with the vector form. Its limit of 10 ends a runaway walk,
        // which would then return false and fail the check.
        EXPECT_TRUE(Reader().CollectTilesInEnvelope(c.envelope, [&](uint32, uint32) { return ++visited < 10; }, 5));
        EXPECT_EQ(visited, c.ids.size());
    }
}

// The same tiles as the grid's own walk, in the same order, for envelopes anywhere in the map.
TEST_F(TileAccessTest, CollectionMatchesTheGridsWalk)
{
    // The fixed seed lets a failing round, named by its index, come up again when the same build
    // is run again.
    std::mt19937 random(58);
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    for (int i = 0; i < 300; ++i) {
        const uint32 level = random() % 9;
        // The upper bounds are one less than the map's right and bottom edges, so each envelope
        // starts inside the map. It may still reach past those edges, which compares the clipping
        // of the two walks too.
        std::uniform_int_distribution<int> x(map.left, map.right - 1), y(map.top, map.bottom - 1);
        // The largest size shrinks with the level, from 40,000,000 at levels 0 and 1 to 2,500,000
        // at level 8, which keeps the number of tiles in a round moderate.
        std::uniform_int_distribution<int> size(1, 40000000 >> (level / 2));
        const int left = x(random), top = y(random);
        const pz::Envelope<int> envelope(left, top, left + size(random), top + size(random), false);
        std::vector<uint32> expected;
        qttools::CQTOps::m_QTDefs.CollectQtreeTiles(envelope, level, [&](uint32 id, uint32) { expected.push_back(id); });
        // The comparison is of ordered lists, so the same tiles in another order fail too.
        ASSERT_EQ(Collected(Reader(), envelope, level), expected) << i;
    }
}

// With requesting on, the reader asks the tile access for each tile in turn and gathers those not
// found into one RequestTiles call. The list of ids is the same either way: missing tiles stay in
// it.
TEST_F(TileAccessTest, CollectionRequestsTheMissingTilesOnce)
{
    const uint32 present = TTileIdOps::BuildID(100, 200, 12);
    Storage().Put(present, mapwriter::EncodeTileRecord(FullRecord(present), false));
    // The union of columns 100 and 102 also covers column 101 between them, so three tiles lie in
    // the envelope and only the first has a record.
    pz::Envelope<int> three = EnvelopeOf(100, 200, 12);
    three.SetUnion(EnvelopeOf(102, 200, 12));
    FakeTileAccess access(Reader());
    const TReaderCustomization custom = {DBReader::eDBAccessSearch, nullptr, &access};
    const std::vector<uint32> all = {present, TTileIdOps::BuildID(101, 200, 12), TTileIdOps::BuildID(102, 200, 12)};

    pz::vector<uint32> ids;
    EXPECT_TRUE(Reader().CollectTilesInEnvelope(three, ids, custom, false, 12));
    EXPECT_EQ(std::vector<uint32>(ids.begin(), ids.end()), all);
    EXPECT_TRUE(access.m_Asked.empty()) << "nothing asked unless requesting";

    EXPECT_TRUE(Reader().CollectTilesInEnvelope(three, ids, custom, true, 12));
    EXPECT_EQ(std::vector<uint32>(ids.begin(), ids.end()), all);
    EXPECT_EQ(access.m_Asked, all);
    ASSERT_EQ(access.m_Requested.size(), 1u);
    // The list without its first id, since that tile was found. The order of the walk is kept.
    EXPECT_EQ(access.m_Requested[0], std::vector<uint32>(all.begin() + 1, all.end()));
    EXPECT_EQ(access.m_LastSlot, DBReader::eDBAccessSearch);

    // Nothing missing: no request.
    access.m_Requested.clear();
    EXPECT_TRUE(Reader().CollectTilesInEnvelope(EnvelopeOf(100, 200, 12), ids, custom, true, 12));
    // An empty list of missing tiles leads to no call at all, not to a call with an empty list.
    EXPECT_TRUE(access.m_Requested.empty());
}

// The visitor is called once for each tile, and its answer decides whether the walk goes on. The
// walk returns false when it was stopped, so a caller can tell a cut walk from a complete one.
TEST_F(TileAccessTest, CollectionVisitorStopsAtFalse)
{
    // Columns 10 to 12 and rows 20 and 21 make six tiles.
    pz::Envelope<int> block = EnvelopeOf(10, 20, 8);
    block.SetUnion(EnvelopeOf(12, 21, 8));
    std::vector<std::pair<uint32, uint32>> seen;
    int answers = 100;
    pz::function<bool, uint32, uint32> visit = [&](uint32 id, uint32 count) {
        seen.push_back({id, count});
        // Answers true until the budget is used up. With 100 the six tiles never exhaust it. With
        // 2 the first call answers true and the second false, so two tiles are seen, the refused
        // one included.
        return --answers > 0;
    };
    EXPECT_TRUE(Reader().CollectTilesInEnvelope(block, visit, 8));
    ASSERT_EQ(seen.size(), 6u);
    // The fourth tile opens the second row. Its count is 6, the total of the walk, where a running
    // number would be 4.
    EXPECT_EQ(seen[3], std::make_pair(TTileIdOps::BuildID(10, 21, 8), 6u));
    seen.clear();
    answers = 2;
    EXPECT_FALSE(Reader().CollectTilesInEnvelope(block, visit, 8));
    EXPECT_EQ(seen.size(), 2u);
}

// A zone's tiles come in the order of their index, so position i of the walk is the tile that
// GetTileId gives for i, and kTile turns up at the index that GetZoneId gave for it.
TEST_F(TileAccessTest, ZoneTilesInIndexOrder)
{
    const qortest::TestTileZones zones;
    uint32 index;
    const uint32 zone = zones.GetZoneId(kTile, &index);
    std::vector<uint32> seen;
    // More than the 341 tiles of the zone, so the first walk is never cut short.
    int answers = 1000;
    pz::function<bool, uint32> visit = [&](uint32 id) {
        seen.push_back(id);
        return --answers > 0;
    };
    EXPECT_TRUE(Reader().CollectZoneTiles(zone, visit));
    // 1 + 4 + 16 + 64 + 256 = 341, as each tile has four children on the next level.
    ASSERT_EQ(seen.size(), 341u) << "levels 8..12 under one level-8 root";
    for (uint32 i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], zones.GetTileId(zone, i)) << i;
    EXPECT_EQ(seen[index], kTile);
    seen.clear();
    // The answers are true, true and false, so the walk ends after handing out its third tile.
    answers = 3;
    EXPECT_FALSE(Reader().CollectZoneTiles(zone, visit));
    EXPECT_EQ(seen.size(), 3u);
}

// Only a zone's root id names a zone: a tile below its zone's root and an id without a marker
// have no tiles to hand out.
TEST_F(TileAccessTest, ZoneTilesOfAnIdThatIsNoZone)
{
    const struct {
        const char* name;
        uint32 id;
    } cases[] = {
        {"a level-12 tile", kTile},
        {"a level-9 tile under a level-8 root", TTileIdOps::BuildID(3, 4, 9)},
        {"no marker", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> seen;
        // The visitor returns true whatever it is given, so only the reader could make the walk
        // fail. An id that is no zone is an empty walk and not an error.
        EXPECT_TRUE(Reader().CollectZoneTiles(c.id, [&](uint32 id) { return seen.push_back(id), true; }));
        EXPECT_EQ(seen, std::vector<uint32>());
    }
}

// Has no reader of its own: one test needs a storage without zones, and the other calls a free
// function on ids.
class TileZones : public qortest::PlatformTest {};

// A reader whose storage has no zone quadtree has no zones: every walk is empty and succeeds.
TEST_F(TileZones, WithoutZonesTheWalkIsEmpty)
{
    // Declared ahead of the reader, so it is destroyed after it and outlives every use the reader
    // makes of it.
    qortest::ScopedFakeStorage storage(false);
    qortest::WorldMapFolder folder;
    mapwriter::CWorldMapWriter map;
    // The world map gets only its base values section, which is enough for Create to succeed.
    map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
    const std::u16string path = folder.Write("WM_1.map", map.Bytes());
    pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
    ASSERT_TRUE(reader->Create(path.c_str(), nullptr));
    int calls = 0;
    // The visitor would stop the walk at its first call, so a result of true also shows that it
    // was not called.
    EXPECT_TRUE(reader->CollectZoneTiles(TTileIdOps::BuildID(1, 1, 8), [&](uint32) { return ++calls, false; }));
    EXPECT_EQ(calls, 0);
    // Starts at 0, so that ~0u below proves the index was written even though no zone was found.
    uint32 index = 0;
    EXPECT_EQ(reader->GetZoneId(kTile, &index), 0u);
    EXPECT_EQ(index, ~0u);
}

TEST_F(TileZones, AdjustTileGridIDMovesWithinTheLevel)
{
    struct Case {
        const char* name;
        // In mode 1, bit 0 steps one forward and bit 1 one back. In mode 2, bit 0 set means back
        // and bits 1 to 3 hold the distance: 0x05 is 2 back, 0x0E is 7 forward, and 0xF0 has a
        // distance of 0 because the upper bits do not count.
        uint8 mode, dx, dy;
        uint32 column, row, level;
        uint32 toColumn, toRow;
    };
    // At level 12 the id keeps 16 bits for the column and 15 for the row, at level 3 it keeps 7
    // and 6. The grid is smaller, with 6 * 4096 = 24576 columns, so a step can leave the grid and
    // still fit its field. A step below 0 wraps to the field's largest value, and one past that
    // value returns to 0.
    const uint32 lastColumn12 = (1u << 16) - 1, lastRow12 = (1u << 15) - 1;
    const Case cases[] = {
        {"mode 1: next column, previous row", 1, 0x01, 0x02, 10, 20, 12, 11, 19},
        {"mode 1: bit 0 wins over bit 1", 1, 0x03, 0x01, 10, 20, 12, 11, 21},
        {"mode 1: no step", 1, 0x00, 0x04, 10, 20, 12, 10, 20},
        {"mode 2: two columns back", 2, 0x05, 0x00, 10, 20, 12, 8, 20},
        {"mode 2: seven rows on, three back", 2, 0x07, 0x0E, 10, 20, 12, 7, 27},
        {"mode 2: distance bits only", 2, 0xF0, 0x00, 10, 20, 5, 10, 20},
        {"mode 0 changes nothing", 0, 0x01, 0x01, 10, 20, 12, 10, 20},
        {"mode 3 changes nothing", 3, 0x01, 0x01, 10, 20, 12, 10, 20},
        {"past the east edge, unlimited", 1, 0x01, 0x00, 6 * 4096 - 1, 20, 12, 6 * 4096, 20},
        // West of column 0 and north of row 0 stay inside their fields: same level, other axis kept.
        {"west of column 0", 1, 0x02, 0x00, 0, 20, 12, lastColumn12, 20},
        {"north of row 0", 1, 0x00, 0x02, 10, 0, 12, 10, lastRow12},
        {"both at level 3", 2, 0x03, 0x03, 0, 0, 3, (1u << 7) - 1, (1u << 6) - 1},
        {"back into the grid", 1, 0x01, 0x01, lastColumn12, lastRow12, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32 id = TTileIdOps::BuildID(c.column, c.row, c.level);
        DBReader::AdjustTileGridID(c.mode, c.dx, c.dy, id);
        uint32 column, row, level;
        ASSERT_TRUE(TTileIdOps::UnbuildID(id, column, row, level));
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(column, c.toColumn);
        EXPECT_EQ(row, c.toRow);
        // Comparing the whole id catches a carry or borrow that has spilled out of one field into
        // another.
        EXPECT_EQ(id, TTileIdOps::BuildID(c.toColumn, c.toRow, c.level));
    }
}

} // namespace TileAccess_test
} // namespace

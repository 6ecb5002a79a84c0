#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkDrawTestSupport.h"
#include "support/MovedSectionAccess.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace DBToolsCollectLinks_test {

using Bytes = std::vector<uint8_t>;

// One detailed tile of a byte-coded route map, read by a toolbox with a tile access.
class CollectLinksTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::LinkRouteMap(qortest::TRouteMapOptions{false}));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTile.reset(new qortest::DetailedLinksTile(*m_pMap));
        m_pReader = m_pMap->Reader().weak_from_this().lock();
        ASSERT_TRUE(m_pReader);
    }
    void TearDown() override
    {
        m_Toolbox.Close();
        m_pTools.reset();
        m_pTile.reset();
        m_pReader.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    static uint32 Tile() { return qortest::DetailedLinksTile::Tile(); }
    static Bytes Record(int x)
    {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = {{10, 10}, {20 + x, 12}, {30, 15 + x}};
        return mapwriter::EncodeDetailedLink(d, nullptr);
    }
    // The links section: header bytes, then the records; a fresh toolbox (its header cache empty).
    void Put(const Bytes& header, const std::vector<Bytes>& records, int recordsOffset = -1)
    {
        Bytes section = header;
        m_Offsets.clear();
        for (const Bytes& r : records) {
            m_Offsets.push_back(uint32(section.size() - header.size()));
            section.insert(section.end(), r.begin(), r.end());
        }
        m_pTile->Put(section, {}, recordsOffset);
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
    }
    // The centre of the tile in map units.
    pz::Vec2<int> Centre()
    {
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(Tile(), e);
        return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    }
    struct TSeen {
        uint64 id;
        uint32 points;
        CDBTools::TSearchInfo info;
    };
    static TSeen Seen(const DBReader::TLinkAllData& l, const CDBTools::TSearchInfo& info)
    {
        return TSeen{uint64(l.m_uiTileID) << 32 | l.m_uiOffset, uint32(l.m_nNumPoints), info};
    }
    bool ByTiles(std::vector<TSeen>& seen, std::vector<uint32>* routeOffsets = nullptr, size_t stopAt = 0)
    {
        CDBTools::TTilesList tiles;
        tiles.push_back(Tile());
        return m_pTools->CollectLinks(
            tiles,
            [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData& r, CDBTools::TSearchInfo& info) {
                seen.push_back(Seen(l, info));
                if (routeOffsets)
                    routeOffsets->push_back(r.unRecordOffset);
                return seen.size() != stopAt;
            },
            0x041E);
    }
    bool AroundCentre(std::vector<TSeen>& seen, size_t stopAt = 0)
    {
        return m_pTools->CollectLinks(
            Centre(),
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo& info) {
                seen.push_back(Seen(l, info));
                return seen.size() != stopAt;
            },
            50, 0x041E);
    }
    std::vector<uint64> Expected() const
    {
        std::vector<uint64> ids;
        for (uint32 o : m_Offsets)
            ids.push_back(uint64(Tile()) << 32 | o);
        return ids;
    }
    static std::vector<uint64> Ids(const std::vector<TSeen>& seen)
    {
        std::vector<uint64> ids;
        for (const TSeen& s : seen)
            ids.push_back(s.id);
        return ids;
    }

    std::unique_ptr<qortest::LinkRouteMap> m_pMap;
    std::unique_ptr<qortest::DetailedLinksTile> m_pTile;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    qortest::CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
    std::vector<uint32> m_Offsets;
};

// The header's varints add v >> 2 records each and go on while bit 0 is set; the records follow
// back to back at the sizes the draw decoder returns.
TEST_F(CollectLinksTest, HeaderCountsTheRecordsOfBothForms)
{
    const struct {
        Bytes header;
        size_t records;
        std::vector<mapwriter::TZLevelGroupDesc> groups;
    } cases[] = {{{0x08}, 2, {{2, false}}}, {{0x09, 0x04}, 3, {{2, false}, {1, false}}}, {{0x00}, 0, {{0, false}}}};
    for (const auto& c : cases) {
        // The writer makes exactly these bytes.
        EXPECT_EQ(mapwriter::EncodeZLevels(c.groups), c.header) << c.records;
        std::vector<Bytes> records;
        for (size_t i = 0; i < c.records; ++i)
            records.push_back(Record(int(i) * 7));
        Put(c.header, records);
        std::vector<TSeen> byTiles, around;
        std::vector<uint32> routeOffsets;
        EXPECT_TRUE(ByTiles(byTiles, &routeOffsets)) << c.records;
        EXPECT_TRUE(AroundCentre(around)) << c.records;
        EXPECT_EQ(Ids(byTiles), Expected()) << c.records;
        EXPECT_EQ(Ids(around), Expected()) << c.records;
        // The routing record is read at the same offset as the drawable one.
        EXPECT_EQ(routeOffsets, m_Offsets);
        for (const TSeen& s : byTiles)
            EXPECT_EQ(s.points, 3u);
    }
}

TEST_F(CollectLinksTest, SearchInfoOfEachForm)
{
    Put({0x04}, {Record(0)});
    std::vector<TSeen> byTiles, around;
    ASSERT_TRUE(ByTiles(byTiles));
    ASSERT_TRUE(AroundCentre(around));
    ASSERT_EQ(byTiles.size(), 1u);
    ASSERT_EQ(around.size(), 1u);
    const CDBTools::TSearchInfo& t = byTiles[0].info;
    EXPECT_EQ(t.m_TileId, Tile());
    EXPECT_EQ(t.m_Position, pz::Vec2<int>(0, 0));
    EXPECT_EQ(t.m_SearchRect.left | t.m_SearchRect.top | t.m_SearchRect.right | t.m_SearchRect.bottom, 0);
    EXPECT_EQ(t.m_DistanceLimit, 0xFFFFFFFFu);
    EXPECT_FALSE(t.m_bTileMissing);

    const CDBTools::TSearchInfo& a = around[0].info;
    EXPECT_EQ(a.m_TileId, Tile());
    EXPECT_EQ(a.m_Position, m_pTools->GetWGS84Utils().TransformWGS84ToPixel(Centre()));
    pz::Envelope<int> rect;
    // 50 m: 100.5 half metres, truncated.
    m_pTools->SetSearchRect(a.m_Position, 100, false, rect);
    EXPECT_EQ(a.m_SearchRect.left, rect.left);
    EXPECT_EQ(a.m_SearchRect.top, rect.top);
    EXPECT_EQ(a.m_SearchRect.right, rect.right);
    EXPECT_EQ(a.m_SearchRect.bottom, rect.bottom);
    EXPECT_EQ(a.m_DistanceLimit, 0xFFFFFFFFu);
}

TEST_F(CollectLinksTest, CallbackFalseStopsWithFalse)
{
    Put({0x0C}, {Record(0), Record(1), Record(2)});
    std::vector<TSeen> byTiles, around;
    EXPECT_FALSE(ByTiles(byTiles, nullptr, 2));
    EXPECT_FALSE(AroundCentre(around, 1));
    EXPECT_EQ(byTiles.size(), 2u);
    EXPECT_EQ(around.size(), 1u);
}

TEST_F(CollectLinksTest, TilesThatCannotBeHadArePassedOver)
{
    Put({0x04}, {Record(0)});
    std::vector<TSeen> seen;
    // A toolbox without tile access, and a tile that no record holds.
    const pz::shared_ptr<CDBTools> plain = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pReader);
    CDBTools::TTilesList tiles;
    tiles.push_back(Tile());
    const auto count = [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo& info) {
        seen.push_back(Seen(l, info));
        return true;
    };
    EXPECT_TRUE(plain->CollectLinks(tiles, count, 0x041E));
    EXPECT_TRUE(plain->CollectLinks(Centre(), [&](DBReader::TLinkAllData&, CDBTools::TSearchInfo&) { return false; }, 50,
                                    0x041E));
    tiles[0] = qttools::TTileIdOps::BuildID(3, 3, 12);
    EXPECT_TRUE(m_pTools->CollectLinks(tiles, count, 0x041E));
    EXPECT_TRUE(seen.empty());
    // Without a reader nothing is collected.
    const pz::shared_ptr<CDBTools> none = CDBTools::CreateInstance(DBReader::eDBAccessShared, nullptr);
    EXPECT_FALSE(none->CollectLinks(tiles, count, 0x041E));
}

// Around a position the detailed tiles are visited in the grid's list order (west to east here);
// given tiles in the order given.
// A neighbour with nodes but no links section is passed over by both forms.
TEST_F(CollectLinksTest, TilesInListOrder)
{
    const uint32 east = qttools::TTileIdOps::BuildID(102, 202, 12);
    const struct {
        bool links;
        std::vector<uint32> around, listed;
    } cases[] = {
        {true, {Tile(), east}, {east, Tile()}},
        {false, {Tile()}, {Tile()}},
    };
    for (const auto& c : cases) {
        mapwriter::TTileRecordDesc record;
        record.id = east;
        if (c.links) {
            record.sectionFlags = 0x40;
            record.sections[6] = mapwriter::EncodeZLevels({{1, false}});
            record.recordsOffset = uint8(record.sections[6].size());
            const Bytes link = Record(3);
            record.sections[6].insert(record.sections[6].end(), link.begin(), link.end());
        } else {
            record.sectionFlags = 0x08;
            record.sections[3] = {0x00, 0x00};
        }
        m_pMap->Storage().Put(east, mapwriter::EncodeTileRecord(record, false));
        Put({0x04}, {Record(0)});
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(Tile(), e);
        std::vector<uint32> visited;
        ASSERT_TRUE(m_pTools->CollectLinks(
            pz::Vec2<int>(e.right, (e.top + e.bottom) / 2),
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo& info) {
                EXPECT_EQ(l.m_uiTileID, info.m_TileId);
                visited.push_back(l.m_uiTileID);
                return true;
            },
            20, 0x041E));
        EXPECT_EQ(visited, c.around) << c.links;
        visited.clear();
        CDBTools::TTilesList tiles;
        tiles.push_back(east);
        tiles.push_back(Tile());
        ASSERT_TRUE(m_pTools->CollectLinks(
            tiles,
            [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo&) {
                visited.push_back(l.m_uiTileID);
                return true;
            },
            0x041E));
        EXPECT_EQ(visited, c.listed) << c.links;
    }
}

// While a map update suspends the input, an unavailable tile ends either form with false.
TEST_F(CollectLinksTest, UnavailableTileWhileSuspendedFails)
{
    Put({0x04}, {Record(0)});
    CDBTools::TTilesList tiles;
    tiles.push_back(qttools::TTileIdOps::BuildID(3, 3, 12));
    tiles.push_back(Tile());
    size_t seen = 0;
    const auto count = [&](DBReader::TLinkAllData&, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo&) { return ++seen > 0; };
    m_pReader->SuspendStorageIO(true);
    ASSERT_TRUE(m_pReader->IsIOSuspended());
    EXPECT_FALSE(m_pTools->CollectLinks(tiles, count, 0x041E));
    EXPECT_EQ(seen, 0u);
    m_pReader->SuspendStorageIO(false);
    EXPECT_TRUE(m_pTools->CollectLinks(tiles, count, 0x041E));
    EXPECT_EQ(seen, 1u);
}

// Links sections come with downloaded maps: a header that runs past the section or counts more
// records than it holds, and a record beyond it, end the tile with the record message.
TEST_F(CollectLinksTest, BrokenSectionEndsWithTheRecordMessage)
{
    const std::string message = "Link draw record at offset 0 and tile " + std::to_string(Tile()) + " could not be read !";
    // One record more than the section has bytes after the header.
    const uint8 tooMany = uint8((Record(0).size() + 1) << 2);
    ASSERT_LT(tooMany, 0x80);
    const struct {
        const char* what;
        Bytes header;
        size_t records;
        int recordsOffset;
        std::string error;
    } cases[] = {
        {"unterminated varint", {0x88}, 0, -1, message},
        {"continuation without a next value", {0x09}, 0, -1, message},
        {"a count beyond the section", {0xFC, 0x01}, 1, -1, message},
        {"more records than bytes", {tooMany}, 1, -1, message},
        // The reader would take the records area up to the tile record's own end of the header.
        {"header longer than the records offset", {0x09, 0x04}, 3, 1, message},
        // Ids would name other bytes than the records decoded (the first one decodes whole).
        {"header shorter than the records offset", {0x04}, 2, 2, message},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> records;
        for (size_t i = 0; i < c.records; ++i)
            records.push_back(Record(0));
        Put(c.header, records, c.recordsOffset);
        std::vector<TSeen> byTiles, around;
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(ByTiles(byTiles)) << c.what;
        EXPECT_FALSE(AroundCentre(around)) << c.what;
        EXPECT_TRUE(byTiles.empty() && around.empty()) << c.what;
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_EQ(errors.size(), 2u) << c.what;
        EXPECT_EQ(errors[0], c.error) << c.what;
    }
    // Two records counted, one and a byte present: the second is cut off at the section's end.
    Bytes cut = Record(0);
    cut.resize(1);
    Put({0x08}, {Record(0), cut});
    std::vector<TSeen> seen;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(ByTiles(seen));
    EXPECT_EQ(seen.size(), 1u);
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Link draw record at offset " + std::to_string(m_Offsets[1]) + " and tile " +
                                 std::to_string(Tile()) + " could not be read !");
}


// A tile access that counts the tiles asked for.
class CountingAccess : public DBReader::CMapReaderCustomization {
public:
    explicit CountingAccess(pz::shared_ptr<DBReader::CDBReader> reader)
        : DBReader::CMapReaderCustomization(DBReader::eDBAccessShared, reader)
    {
    }
    bool RequestTiles(const pz::vector<uint32>& tileIds, DBReader::TDBAccessSlot) override
    {
        for (uint32 t : tileIds)
            m_Requested.push_back(t);
        return true;
    }
    std::vector<uint32> m_Requested;
};

class MMLinksTest : public CollectLinksTest {
protected:
    // Record 0 near the tile's bottom left corner, record 1 far from it.
    void PutTwo()
    {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = {{10, 10}, {20, 12}};
        const Bytes near = mapwriter::EncodeDetailedLink(d, nullptr);
        d.points = {{9000, 9000}, {9100, 9050}};
        Put({0x08}, {near, mapwriter::EncodeDetailedLink(d, nullptr)});
        m_pAccess = pz::make_shared<CountingAccess>(m_pReader);
        ASSERT_TRUE(m_pAccess->Init(0));
        m_pTools = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(m_pAccess));
        ASSERT_TRUE(m_pTools);
        // Where the decoder puts the points.
        std::vector<TSeen> seen;
        m_First.clear();
        ASSERT_TRUE(m_pTools->CollectLinks(
            Centre(),
            [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
                m_First.push_back(l.m_pPoints[0]);
                return true;
            },
            5000, 0x041E));
        ASSERT_EQ(m_First.size(), 2u);
    }
    struct TMM {
        uint64 id;
        uint64 routeId;
        int32 points;
    };
    bool Around(pz::Vec2<int> at, uint32 meters, std::vector<TMM>& seen, size_t stopAt = 0)
    {
        return m_pTools->GetMMLinksAroundPosition(
            at, meters,
            [&](unsigned long id, DBReader::TLinkAllDataEx const* l, DBReader::TLinkRoutingData const* r) {
                seen.push_back(TMM{id, r->ullLinkId, l->m_nNumPoints});
                return seen.size() != stopAt;
            });
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_pAccess.reset();
        CollectLinksTest::TearDown();
    }

    pz::shared_ptr<CountingAccess> m_pAccess;
    std::vector<pz::Vec2<int>> m_First;
};

TEST_F(MMLinksTest, LinksWhoseBoxMeetsTheRectangleOnceEach)
{
    PutTwo();
    std::vector<TMM> seen;
    ASSERT_TRUE(Around(m_First[0], 20, seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, Expected()[0]);
    EXPECT_EQ(seen[0].routeId, Expected()[0]);
    EXPECT_EQ(seen[0].points, 2);
    seen.clear();
    ASSERT_TRUE(Around(Centre(), 5000, seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].id, Expected()[1]);
    // Zero metres: a rectangle without area, nothing read.
    seen.clear();
    EXPECT_TRUE(Around(m_First[0], 0, seen));
    EXPECT_TRUE(seen.empty());
    // A callback's false.
    EXPECT_FALSE(Around(Centre(), 5000, seen, 1));
}

// The tiles around the rectangle grown by 700 map units that are not at hand are requested and
// passed over.
TEST_F(MMLinksTest, MissingTilesAreRequestedNotRead)
{
    PutTwo();
    std::vector<TMM> seen;
    // At the tile's bottom left corner the neighbours to the west and south are in the grown
    // rectangle; no file holds them.
    ASSERT_TRUE(Around(m_First[0], 20, seen));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(m_pAccess->m_Requested.empty());
    for (uint32 t : m_pAccess->m_Requested)
        EXPECT_NE(t, Tile());
}

// The routing records come from the links section already read: map matching reads no more
// than the position form does with the same read flags (the header reads of the missing
// neighbours, at offset 0, left aside: the grown rectangle meets more of them).
TEST_F(MMLinksTest, RoutingRecordsNeedNoFurtherReads)
{
    PutTwo();
    qortest::FakeTileStorage& storage = m_pMap->Storage();
    const auto sectionReads = [&]() {
        const std::vector<qortest::FakeTileStorage::TRead> reads = storage.Reads();
        storage.ClearReads();
        return std::count_if(reads.begin(), reads.end(), [](const qortest::FakeTileStorage::TRead& r) { return r.offset > 0; });
    };
    storage.ClearReads();
    size_t links = 0;
    ASSERT_TRUE(m_pTools->CollectLinks(
        Centre(), [&](DBReader::TLinkAllData&, CDBTools::TSearchInfo&) { return ++links > 0; }, 5000, 0xC32));
    ASSERT_EQ(links, 2u);
    const auto collected = sectionReads();
    std::vector<TMM> seen;
    ASSERT_TRUE(Around(Centre(), 5000, seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].routeId, Expected()[1]);
    EXPECT_EQ(sectionReads(), collected);
}

TEST_F(MMLinksTest, UnreadableSectionLogsTheTileLine)
{
    PutTwo();
    // The links section read fails while the record is found.
    const pz::shared_ptr<qortest::MovedSectionAccess> access =
        pz::make_shared<qortest::MovedSectionAccess>(m_pReader, DBReader::eTileSectionLinks);
    ASSERT_TRUE(access->Init(0));
    m_pTools = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(access));
    ASSERT_TRUE(m_pTools);
    const std::string line = "Tile " + std::to_string(Tile()) + " could not be read!";
    CDBTools::TTilesList tiles;
    tiles.push_back(Tile());
    const std::function<bool()> callers[] = {
        [&]() {
            return m_pTools->CollectLinks(
                Centre(), [](DBReader::TLinkAllData&, CDBTools::TSearchInfo&) { return true; }, 5000, 0x041E);
        },
        [&]() {
            return m_pTools->CollectLinks(
                tiles, [](DBReader::TLinkAllData&, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo&) { return true; },
                0x041E);
        },
        [&]() {
            std::vector<TMM> seen;
            return Around(Centre(), 5000, seen);
        },
    };
    for (size_t i = 0; i < 3; ++i) {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(callers[i]()) << i;
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_FALSE(errors.empty()) << i;
        EXPECT_EQ(errors.back(), line) << i;
    }
}

// While suspended, the missing neighbours requested at a tile corner are passed over: only the
// tiles at hand are visited.
TEST_F(MMLinksTest, SuspendedVisitsOnlyTilesAtHand)
{
    PutTwo();
    std::vector<TMM> seen;
    m_pReader->SuspendStorageIO(true);
    ASSERT_TRUE(m_pReader->IsIOSuspended());
    EXPECT_TRUE(Around(m_First[0], 20, seen));
    m_pReader->SuspendStorageIO(false);
    EXPECT_EQ(seen.size(), 1u);
}

// A tile access may hand out a record while reporting the tile not found: it is requested and
// not read.
class NotFoundAccess : public CountingAccess {
public:
    using CountingAccess::CountingAccess;
    const DBReader::TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        const DBReader::TTileData* tile = CountingAccess::GetTile(tileId, found, slot);
        if (tileId == m_NotFound)
            found = false;
        return tile;
    }
    uint32 m_NotFound = 0;
};

TEST_F(MMLinksTest, TileReportedNotFoundIsRequestedNotRead)
{
    PutTwo();
    const pz::shared_ptr<NotFoundAccess> access = pz::make_shared<NotFoundAccess>(m_pReader);
    ASSERT_TRUE(access->Init(0));
    access->m_NotFound = Tile();
    m_pTools = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(access));
    ASSERT_TRUE(m_pTools);
    std::vector<TMM> seen;
    EXPECT_TRUE(Around(Centre(), 5000, seen));
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(std::find(access->m_Requested.begin(), access->m_Requested.end(), Tile()), access->m_Requested.end());
}

// The neighbour to the west is within the rectangle grown by 700 map units only when the
// position lies less than that (plus the radius) inside the west edge.
TEST_F(MMLinksTest, NeighboursWithinTheMarginAreRequested)
{
    PutTwo();
    pz::Envelope<int> e;
    m_pReader->MapBaseValues()->GetTileEnvelope(Tile(), e);
    const int y = (e.top + e.bottom) / 2;
    std::vector<TMM> seen;
    // 1 m: a rectangle of a few tens of map units about the position.
    ASSERT_TRUE(Around(pz::Vec2<int>(e.left + 300, y), 1, seen));
    EXPECT_FALSE(m_pAccess->m_Requested.empty());
    m_pAccess->m_Requested.clear();
    ASSERT_TRUE(Around(pz::Vec2<int>(e.left + 800, y), 1, seen));
    EXPECT_TRUE(m_pAccess->m_Requested.empty());
}

// A link whose box, grown by 1 map unit, just touches the rectangle is reported; one a unit
// farther is not.
TEST_F(MMLinksTest, LinkBoxGrownByOneMustMeetTheRectangle)
{
    PutTwo();
    // The stored points are offsets east and south of the tile's north-west corner.
    ASSERT_EQ(m_First[1].x - m_First[0].x, 8990);
    ASSERT_EQ(m_First[1].y - m_First[0].y, -8990);
    const pz::Vec2<int> corner(m_First[0].x - 10, m_First[0].y + 10);
    const pz::Vec2<int> at(corner.x + 5000, corner.y - 5000);
    pz::Envelope<int> rect;
    m_pTools->SetSearchRect(at, int(std::lround(5.0 / m_pReader->MapBaseValues()->MAP_FACTOR)), true, rect);
    ASSERT_GT(rect.Width(), 0);
    const int32_t east = rect.right - corner.x, y = corner.y - at.y;
    std::vector<Bytes> records;
    for (int32_t gap : {1, 2}) {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = {{east + gap, y}, {east + gap + 20, y + 5}};
        records.push_back(mapwriter::EncodeDetailedLink(d, nullptr));
    }
    Put({0x08}, records);
    m_pAccess = pz::make_shared<CountingAccess>(m_pReader);
    ASSERT_TRUE(m_pAccess->Init(0));
    m_pTools = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(m_pAccess));
    ASSERT_TRUE(m_pTools);
    std::vector<TMM> seen;
    ASSERT_TRUE(Around(at, 5, seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, Expected()[0]);
}

TEST_F(MMLinksTest, BrokenRecordsLogTheRouteRecordLine)
{
    PutTwo();
    Bytes cut = Record(0);
    cut.resize(1);
    Put({0x08}, {Record(0), cut});
    qortest::ScopedCaptureLog log;
    std::vector<TMM> seen;
    EXPECT_FALSE(Around(Centre(), 5000, seen));
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Route record at offset " + std::to_string(m_Offsets[1]) + ", tile " + std::to_string(Tile()) +
                                 " could not be read!");
}

// A routing part that the drawable walk passes but the routing decoder refuses (more connections
// than a record holds) ends map matching with the id line.
TEST_F(MMLinksTest, RefusedRoutingRecordLogsTheIdLine)
{
    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.longHeader = true;
    d.route.countA = DBReader::kLinkMaxConnections + 1;
    d.route.countB = 0;
    d.route.connections.assign(d.route.countA, 1);
    d.route.cost.costsA.assign(d.route.countA, 1);
    d.route.cost.costsB = {};
    d.points = {{10, 10}, {20, 12}};
    Put({0x04}, {mapwriter::EncodeDetailedLink(d, nullptr)});
    size_t drawn = 0;
    ASSERT_TRUE(m_pTools->CollectLinks(
        Centre(), [&](DBReader::TLinkAllData&, CDBTools::TSearchInfo&) { return ++drawn > 0; }, 5000, 0xC32));
    ASSERT_EQ(drawn, 1u);
    qortest::ScopedCaptureLog log;
    std::vector<TMM> seen;
    EXPECT_FALSE(Around(Centre(), 5000, seen));
    EXPECT_TRUE(seen.empty());
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Route record at offset " + std::to_string(Expected()[0]) + " could not be read!");
}

// A tile whose links section changes between two walks of one toolbox, its size and tile record
// the same: the second walk finds the link where it lies now.
TEST_F(MMLinksTest, ATileRewrittenBetweenWalksIsWalkedAnew)
{
    PutTwo();
    // Points decode as offsets east and south of the first record's first point at (10, 10).
    const auto at = [&](int32_t x, int32_t y) { return pz::Vec2<int>(m_First[0].x + x - 10, m_First[0].y - (y - 10)); };
    const auto link = [](std::vector<std::pair<int32_t, int32_t>> points) {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = points;
        return mapwriter::EncodeDetailedLink(d, nullptr);
    };
    // The records as PutTwo wrote them; the near one moved east, where it keeps its size.
    const Bytes near = link({{10, 10}, {20, 12}}), far = link({{9000, 9000}, {9100, 9050}});
    const Bytes moved = link({{120, 10}, {130, 12}});
    ASSERT_EQ(moved.size(), near.size());
    // A metre about the moved link keeps clear of where it was.
    pz::Envelope<int> rect;
    m_pTools->SetSearchRect(at(120, 10), int(std::lround(1.0 / m_pReader->MapBaseValues()->MAP_FACTOR)), true, rect);
    ASSERT_LT(at(20, 12).x + 1, rect.left);
    std::vector<TMM> seen;
    ASSERT_TRUE(Around(at(120, 10), 1, seen));
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(Around(at(10, 10), 1, seen));
    ASSERT_EQ(seen.size(), 1u);
    // The records change places in a section of the same size.
    Bytes section = {0x08};
    section.insert(section.end(), far.begin(), far.end());
    section.insert(section.end(), moved.begin(), moved.end());
    ASSERT_TRUE(m_pTile->Put(section));
    for (int pass = 0; pass < 2; ++pass) {
        seen.clear();
        ASSERT_TRUE(Around(at(120, 10), 1, seen)) << pass;
        ASSERT_EQ(seen.size(), 1u) << pass;
        EXPECT_EQ(seen[0].id, uint64(Tile()) << 32 | far.size()) << pass;
        seen.clear();
        ASSERT_TRUE(Around(at(10, 10), 1, seen)) << pass;
        EXPECT_TRUE(seen.empty()) << pass;
    }
}

} // namespace DBToolsCollectLinks_test
} // namespace

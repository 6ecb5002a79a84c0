/*
 * Checks how a CDBTools toolbox is bound to a reader, an access slot and an optional
 * customization, then the geometry and tile lookups built on that binding, and last the free
 * function SortTilesInCoil. The fixture supplies a test map, a ready toolbox in m_pTools and the
 * header values used to find tile envelopes. Toolboxes made from a customization take their reader
 * from the registered singleton, so those tests register a reader first and clear the registration
 * when done, as it is state that outlives a test.
 */
#include <DBTools/DBTools.h>
#include <DBTools/MapReaderCustomization.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include "support/RoutingToolboxFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace DBTools_test {

using qttools::TTileIdOps;
// Tile id first, then the squared distance in map units from the search position to the centre of
// the tile; the sort goes by the second member.
typedef pz::pair<unsigned int, unsigned long> TCoil;

// TEST_F takes the suite name from this alias, while the fixture class behind it stays the shared
// one.
typedef qortest::RoutingToolboxTest ToolboxTest;

// Binding

TEST_F(ToolboxTest, CreateInstanceBindsTheReadersRecordForTheSlot)
{
    EXPECT_EQ(m_pTools->GetReader(), m_Map.Reader().get());
    EXPECT_EQ(m_pTools->GetSlot(), DBReader::eDBAccessShared);
    EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
    EXPECT_EQ(m_pTools->GetCustomization().tileAccess, nullptr);
    EXPECT_DOUBLE_EQ(m_pTools->GetWGS84Utils().GetCosine(), 0.5735);
    // The plain reader gives no tile access: no tile is found through the toolbox.
    EXPECT_EQ(m_pTools->GetTile(uint32(Id("a") >> 32)), nullptr);
    // The raw pointer form takes the reader's own shared pointer.
    const pz::shared_ptr<CDBTools> raw = CDBTools::CreateInstance(DBReader::eDBAccessRouting, m_Map.Reader().get());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->GetReaderPtr(), m_Map.Reader());
    EXPECT_EQ(raw->GetSlot(), DBReader::eDBAccessRouting);
}

TEST_F(ToolboxTest, WithoutAReaderOnlyTheSlotIsBound)
{
    const pz::shared_ptr<CDBTools> none = CDBTools::CreateInstance(DBReader::eDBAccessShared, nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetReader(), nullptr);
    EXPECT_EQ(none->GetSlot(), DBReader::eDBAccessShared);
    // The cosine does not depend on a reader: CreateInstance gives 0.5735 here too, whereas a
    // default-constructed toolbox that only runs Init with a null reader keeps 1.0.
    EXPECT_DOUBLE_EQ(none->GetWGS84Utils().GetCosine(), 0.5735);

    CDBTools fresh;
    EXPECT_EQ(fresh.GetSlot(), DBReader::eDBAccessDefault);
    // The cast picks the overload that takes a raw reader pointer. A null reader still counts as
    // success, and the slot is bound all the same.
    EXPECT_TRUE(fresh.Init(static_cast<DBReader::CDBReader*>(nullptr), DBReader::eDBAccessOther));
    EXPECT_EQ(fresh.GetSlot(), DBReader::eDBAccessOther);
    EXPECT_EQ(fresh.GetReader(), nullptr);
    // The WGS84 utilities stay as constructed.
    EXPECT_DOUBLE_EQ(fresh.GetWGS84Utils().GetCosine(), 1.0);
    // Without a reader the read reports failure through its result, so a caller has to test that
    // before using the record.
    auto r = qortest::FilledRouting();
    EXPECT_FALSE(fresh.ReadLinkRouteData(r.get(), int64(Id("a"))));
}

TEST_F(ToolboxTest, CustomizationToolboxReadsTheSingletonThroughItsCache)
{
    // The customization carries the slot but no reader of its own. The slot seen on the toolbox
    // further down comes from here, the reader from the singleton.
    pz::shared_ptr<DBReader::CMapReaderCustomization> custom =
        pz::make_shared<DBReader::CMapReaderCustomization>(DBReader::eDBAccessOther, pz::shared_ptr<DBReader::CDBReader>());
    ASSERT_TRUE(custom && custom->Init(0));
    // With nothing registered, the customization form returns a null toolbox, unlike the reader
    // form, which accepts a null reader and still builds one.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    EXPECT_FALSE(CDBTools::CreateInstance(custom));

    DBReader::RegisterDBReaderSingleton(m_Map.Reader());
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(custom);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->GetReaderPtr(), m_Map.Reader());
    EXPECT_EQ(tools->GetSlot(), DBReader::eDBAccessOther);
    // The customization object itself serves as the tile access, so the expected pointer is its
    // ITileAccess base, which need not have the same address as the whole object.
    EXPECT_EQ(tools->GetCustomization().tileAccess, static_cast<DBReader::ITileAccess*>(custom.get()));
    const uint32 tile = uint32(Id("a") >> 32);
    const DBReader::TTileData* data = tools->GetTile(tile);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_uiID, tile);
    // A tile that no file holds is not returned, nor one without content (flags 0).
    EXPECT_EQ(tools->GetTile(TTileIdOps::BuildID(4003, 2003, 12)), nullptr);
    // Asked directly, the customization returns a record for this tile with flags 0; the toolbox
    // turns the same record into null, so its callers never see a tile without content.
    bool found = false;
    const DBReader::TTileData* empty = custom->GetTile(TTileIdOps::BuildID(4002, 2002, 12), found, DBReader::eDBAccessOther);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Flags, 0u);
    EXPECT_EQ(tools->GetTile(TTileIdOps::BuildID(4002, 2002, 12)), nullptr);
    // Reads go through the cache as well: a link of the tile.
    auto r = qortest::FilledRouting();
    ASSERT_TRUE(tools->ReadLinkRouteData(r.get(), int64(Id("b"))));
    EXPECT_EQ(r->ullLinkId, Id("b"));
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());

    // Without a customization only the reader is bound.
    CDBTools plain;
    DBReader::RegisterDBReaderSingleton(m_Map.Reader());
    // A null customization is accepted: the slot stays at its default and the reader still comes
    // from the singleton, which therefore has to be registered before Init.
    EXPECT_TRUE(plain.Init(pz::shared_ptr<DBReader::CMapReaderCustomization>()));
    EXPECT_EQ(plain.GetSlot(), DBReader::eDBAccessDefault);
    EXPECT_EQ(plain.GetReaderPtr(), m_Map.Reader());
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
}

TEST(ToolboxTransportType, TrucksAloneGetTheirOwnType)
{
    const struct {
        qor::ERouteTransportMode mode;
        DBReader::TTransportType type;
    } cases[] = {{qor::ERouteTransportMode_Car, 0},        {qor::ERouteTransportMode_Truck, 1},
                 {qor::ERouteTransportMode_Pedestrian, 0}, {qor::ERouteTransportMode_Bike, 0},
                 {qor::ERouteTransportMode_PublicTransport, 0}};
    CDBTools tools;
    for (const auto& c : cases) {
        // Starts from a value no case expects, so that a mode expecting 0 cannot pass merely
        // because the setter left the type untouched.
        tools.SetRequestedTransportType(DBReader::TTransportType(7));
        tools.SetRequestedTransportType(c.mode);
        EXPECT_EQ(tools.GetRequestedTransportType(), c.type) << int(c.mode);
    }
}

// With the default reference (cosine 0.5735, 222458 local pixels per degree of latitude): the
// square of the radius around the position in local pixels, its corners turned into map units;
// a position in map units is turned into local pixels first.
TEST_F(ToolboxTest, SearchRectCornersInMapUnits)
{
    // The radius counts local pixels. In the first case x runs from 900 to 1100; one pixel is
    // about 25.08 map units east and 14.38 north, giving 22574 to 27591 and, for y from 1900 to
    // 2100, 27331 to 30208. In the second case the position is rounded to a whole pixel first,
    // 1275796.6 to 1275797, which shifts the square east by some 9 units: the left edge lies 5007
    // from the position, the right edge 5026.
    const struct {
        pz::Vec2<int> position;
        int radius;
        bool positionIsWgs;
        pz::Envelope<int> expected;
    } cases[] = {
        {pz::Vec2<int>(1000, 2000), 100, false, pz::Envelope<int>(22574, 27331, 27591, 30208, false)},
        // (10 E, 50 N) is (1275797, 11122900) in local pixels.
        {pz::Vec2<int>(32000000, 160000000), 200, true, pz::Envelope<int>(31994993, 159997123, 32005026, 160002877, false)},
    };
    for (const auto& c : cases) {
        pz::Envelope<int> rect;
        m_pTools->SetSearchRect(c.position, c.radius, c.positionIsWgs, rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.positionIsWgs;
        EXPECT_EQ(rect.top, c.expected.top) << c.positionIsWgs;
        EXPECT_EQ(rect.right, c.expected.right) << c.positionIsWgs;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.positionIsWgs;
    }
}

TEST(ToolboxCollectRect, MarginGrowsWithPrecision)
{
    // The margins fit 700 + 1500 * precision / 255 with the fraction dropped: 128 gives 752.9, so
    // 1452. From 255 on the margin stays at 2200.
    const struct {
        int precision, margin;
    } cases[] = {{0, 700}, {1, 705}, {128, 1452}, {255, 2200}, {256, 2200}, {100000, 2200}};
    CDBTools tools;
    for (const auto& c : cases) {
        // Built from a centre and half sizes: 1000 and 10 give 990 to 1010, -2000 and 20 give
        // -2020 to -1980. The margin is then added on all four sides.
        pz::Envelope<int> rect(pz::Vec2<int>(1000, -2000), 10, 20);
        EXPECT_TRUE(tools.InflateCollectRect(rect, c.precision));
        EXPECT_EQ(rect.left, 990 - c.margin) << c.precision;
        EXPECT_EQ(rect.top, -2020 - c.margin) << c.precision;
        EXPECT_EQ(rect.right, 1010 + c.margin) << c.precision;
        EXPECT_EQ(rect.bottom, -1980 + c.margin) << c.precision;
    }
}

TEST_F(ToolboxTest, ReadMapDataTellsReadFromMissingAndEmpty)
{
    const uint32 tile = uint32(Id("a") >> 32);
    // The result is a status, not a byte count: 0 for a read, 1 when the tile access has no record
    // of the tile, 2 when the reader itself finds nothing.
    uint8 bytes[4] = {};
    // The links section: its z-level block (one group of two links), then the first record.
    EXPECT_EQ(m_pTools->ReadMapData(bytes, 0, 4, DBReader::eMapDataLinks, tile), 0u);
    EXPECT_EQ(bytes[0], 0x08);
    // No file holds the tile: the reader reads nothing.
    EXPECT_EQ(m_pTools->ReadMapData(bytes, 0, 4, DBReader::eMapDataLinks, TTileIdOps::BuildID(4003, 2003, 12)), 2u);
    // A tile access that gives no record: not available.
    pz::shared_ptr<DBReader::CMapReaderCustomization> custom =
        pz::make_shared<DBReader::CMapReaderCustomization>(DBReader::eDBAccessOther, pz::shared_ptr<DBReader::CDBReader>());
    ASSERT_TRUE(custom && custom->Init(0));
    DBReader::RegisterDBReaderSingleton(m_Map.Reader());
    const pz::shared_ptr<CDBTools> cached = CDBTools::CreateInstance(custom);
    // The toolbox took its reader when it was created, so clearing the registration here does not
    // stop the reads below.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->ReadMapData(bytes, 0, 4, DBReader::eMapDataLinks, TTileIdOps::BuildID(4003, 2003, 12)), 1u);
    EXPECT_EQ(cached->ReadMapData(bytes, 0, 4, DBReader::eMapDataLinks, tile), 0u);
}

TEST_F(ToolboxTest, TilesNearAPositionRowByRow)
{
    const uint32 centre = TTileIdOps::BuildID(4000, 2000, 12);
    pz::Envelope<int> e;
    Values()->GetTileEnvelope(centre, e);
    const pz::Vec2<int> middle((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    CDBTools::TTilesList tiles;
    m_pTools->GetTilesNear(middle, 1, tiles);
    EXPECT_EQ(std::vector<unsigned int>(tiles.begin(), tiles.end()), std::vector<unsigned int>{centre});
    // A tile side and a fifth east and west (the longer way in map units) reach the eight
    // neighbours.
    const unsigned int side = unsigned(e.right - e.left);
    // The reach from the middle is 1.2 sides. The neighbour covers 0.5 to 1.5 sides away, so it is
    // touched and the tile after it is not. GetTilesNear wants meters, hence the conversion.
    const unsigned int meters = m_pTools->GetWGS84Utils().TransformWGS84ToMeter(middle, side * 6 / 5, true);
    // The list still holds the centre tile from the first call; exactly nine ids are expected, so
    // earlier content must not remain in front of them.
    m_pTools->GetTilesNear(middle, meters, tiles);
    std::vector<unsigned int> expected;
    for (uint32 row = 1999; row <= 2001; ++row)
        for (uint32 column = 3999; column <= 4001; ++column)
            expected.push_back(TTileIdOps::BuildID(column, row, 12));
    EXPECT_EQ(std::vector<unsigned int>(tiles.begin(), tiles.end()), expected);
}

// Coil order

class CoilTest : public ToolboxTest {
protected:
    uint32 Tile(uint32 column, uint32 row) const { return TTileIdOps::BuildID(column, row, 12); }
    // This midpoint has to agree with the one SortTilesInCoil measures to, or the centre tile
    // would not come out at distance 0.
    pz::Vec2<int> Centre(uint32 tile)
    {
        pz::Envelope<int> e;
        Values()->GetTileEnvelope(tile, e);
        return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    }
    static std::vector<unsigned int> Ids(const pz::vector<TCoil>& ordered)
    {
        std::vector<unsigned int> out;
        for (size_t i = 0; i < ordered.size(); ++i)
            out.push_back(ordered[i].first);
        return out;
    }
};

TEST_F(CoilTest, EmptyInputLeavesTheOrderAlone)
{
    pz::vector<TCoil> ordered;
    // The id 5 is only a marker. Its distance of 99 has to survive, which shows that pairs already
    // present are not measured again.
    ordered.push_back(TCoil(5, 99));
    EXPECT_TRUE(SortTilesInCoil(pz::Vec2<int>(0, 0), CDBTools::TTilesList(), ordered, Values()));
    ASSERT_EQ(ordered.size(), 1u);
    EXPECT_EQ(ordered[0].first, 5u);
    EXPECT_EQ(ordered[0].second, 99ul);
}

// Equal distances come out as the heap sort leaves them, not in input order: west, east and
// north of the centre tile, all one tile side away, end as east, north, west.
TEST_F(CoilTest, TiesKeepTheHeapSortsOrder)
{
    const uint32 west = Tile(99, 100), east = Tile(101, 100), centre = Tile(100, 100), north = Tile(100, 99);
    CDBTools::TTilesList tiles;
    // The input order decides the result. In a max-heap that swaps only for a strictly larger
    // child, west, east, centre, north is already a heap: west moves to the end, then north before
    // it, and east ends up behind the centre. Another sort or another input order may arrange the
    // ties differently.
    for (uint32 t : {west, east, centre, north})
        tiles.push_back(t);
    pz::vector<TCoil> ordered;
    ASSERT_TRUE(SortTilesInCoil(Centre(centre), tiles, ordered, Values()));
    EXPECT_EQ(Ids(ordered), (std::vector<unsigned int>{centre, east, north, west}));
    EXPECT_EQ(ordered[0].second, 0ul);
    EXPECT_EQ(ordered[1].second, ordered[3].second);
    pz::Envelope<int> e;
    Values()->GetTileEnvelope(centre, e);
    const unsigned long side = (unsigned long)(e.right - e.left);
    EXPECT_EQ(ordered[1].second, side * side);
}

TEST_F(CoilTest, OldAndNewPairsAreSortedTogether)
{
    const uint32 centre = Tile(100, 100), far = Tile(103, 100), near = Tile(101, 101);
    pz::vector<TCoil> ordered;
    // New pairs are added to these two and the whole vector is sorted. The largest possible
    // distance keeps 7 last and 0 keeps 8 first; between them near, one column and one row off,
    // has 2 squared sides against 9 for far.
    ordered.push_back(TCoil(7, ~0ul));
    ordered.push_back(TCoil(8, 0));
    CDBTools::TTilesList tiles;
    tiles.push_back(far);
    tiles.push_back(near);
    ASSERT_TRUE(SortTilesInCoil(Centre(centre), tiles, ordered, Values()));
    EXPECT_EQ(Ids(ordered), (std::vector<unsigned int>{8, near, far, 7}));
    // A grid of 25 tiles: the distances never fall.
    CDBTools::TTilesList grid;
    // Goes in row by row, which puts the centre tile thirteenth, so it has to be moved to the
    // front. Many distances tie, so only their order is checked, not the ids.
    for (uint32 r = 98; r < 103; ++r)
        for (uint32 c = 98; c < 103; ++c)
            grid.push_back(Tile(c, r));
    pz::vector<TCoil> coil;
    ASSERT_TRUE(SortTilesInCoil(Centre(centre), grid, coil, Values()));
    ASSERT_EQ(coil.size(), 25u);
    EXPECT_EQ(coil[0].first, centre);
    for (size_t i = 1; i < coil.size(); ++i)
        EXPECT_LE(coil[i - 1].second, coil[i].second) << i;
}

TEST_F(CoilTest, RefusedRoomFails)
{
    CDBTools::TTilesList tiles;
    for (uint32 c = 0; c < 1000; ++c)
        tiles.push_back(Tile(c, 7));
    pz::vector<TCoil> ordered;
    {
        // Refuses heap blocks large enough for all 1000 pairs. The tile list is filled beforehand
        // so that its own growth is not affected, and the inner scope lifts the refusal before the
        // second attempt.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1000 * sizeof(TCoil)));
        EXPECT_FALSE(SortTilesInCoil(pz::Vec2<int>(0, 0), tiles, ordered, Values()));
    }
    // A failed call leaves no partial pairs behind, so the same vector can be passed again and
    // ends with 1000 entries rather than more.
    EXPECT_TRUE(ordered.empty());
    EXPECT_TRUE(SortTilesInCoil(pz::Vec2<int>(0, 0), tiles, ordered, Values()));
    EXPECT_EQ(ordered.size(), 1000u);
}

} // namespace DBTools_test
} // namespace

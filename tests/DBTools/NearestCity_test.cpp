#include <DBTools/DBTools.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "../../Src/DBTools/Src/NodeLevels.h"
#include "support/NodeToolboxTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace NearestCity_test {

using qttools::TTileIdOps;

// Cities (node section 1) around the fixture's detailed tile, and on the coarser node level 10.
class NearestCityTest : public qortest::NodeToolboxTest {
protected:
    void SetUp() override
    {
        qortest::NodeToolboxTest::SetUp();
        ASSERT_EQ(m_pReader->MapBaseValues()->MAP_DETAILED_LEVEL, 12);
    }
    // A city at offsets of the tile's level (map units shifted by the levels below the detailed one).
    static mapwriter::TNodeRecordDesc City(uint32 x, uint32 y, uint32 name, uint32 admin = 3)
    {
        mapwriter::TNodeRecordDesc r;
        r.type = 3;
        r.x = x;
        r.y = y;
        r.names = mapwriter::NameFields({name});
        r.admin = admin;
        return r;
    }
    void PutCities(uint32 tileId, const std::vector<mapwriter::TNodeRecordDesc>& cities)
    {
        mapwriter::TNodesSectionDesc s;
        s.nodeLevel = TTileIdOps::GetLevel(tileId) == 12;
        s.groups[0] = cities;
        m_pMap->SetNodes(tileId, mapwriter::EncodeNodesSection(s));
    }
    // Only the given tiles are stored: the others of the block are missing.
    void PutBlock(const std::vector<std::pair<uint32, std::vector<mapwriter::TNodeRecordDesc>>>& cities)
    {
        for (const auto& c : cities)
            PutCities(c.first, c.second);
    }
};

// The best distance prunes farther tiles in map units. The position lies in a corner of its tile,
// the city there in the opposite corner; a city just beyond the corner of a tile two columns over
// is nearer, and its tile, though visited later, is not left out.
TEST_F(NearestCityTest, NearerCityInAFartherTileIsFound)
{
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.98), Side(0.98));
    const pz::Vec2<int> beyond = At(Tile(0, 0), Side(2.01), Side(1.01));
    const uint32 far = Envelope(Tile(2, 1)).PointInEnvelope(beyond) ? Tile(2, 1) : Tile(2, -1);
    ASSERT_TRUE(Envelope(far).PointInEnvelope(beyond));
    PutBlock({{Tile(0, 0), {City(Side(0.02), Side(0.02), 11)}}, {far, {City(Side(0.01), Side(0.01), 22)}}});
    // Both within the radius.
    const uint32 radius = SideMeters() * 4;
    ASSERT_LT(CWGS84Utils::GetDistMFromWGS84(position, At(Tile(0, 0), Side(0.02), Side(0.02))), radius);
    CDBTools::TMapObject city;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, city, radius, 12));
    EXPECT_EQ(city.uiTileId, far);
    EXPECT_EQ(city.nNameOffset, 22);
    EXPECT_EQ(city.uiDistance, CWGS84Utils::GetDistMFromWGS84(position, city.vPosition));
    EXPECT_LT(city.uiDistance, SideMeters() * 11 / 10);
    // The detailed level gives the node's administrative number (stored 3, a place's 3 << 1 | 1).
    EXPECT_EQ(city.nAdminPart, 7);
    EXPECT_EQ(city.nObjectKind, 1);
}

// A city at exactly the radius is in; one metre less leaves the record as the caller set it.
TEST_F(NearestCityTest, CityAtExactlyTheRadiusIsIn)
{
    PutBlock({{Tile(0, 0), {City(Side(0.6), Side(0.6), 5)}}});
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.3), Side(0.3));
    CDBTools::TMapObject found;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, found, SideMeters(), 12));
    ASSERT_NE(found.uiDistance, 0xFFFFFFFFu);
    const uint32 d = found.uiDistance;
    ASSERT_GT(d, 1u);

    CDBTools::TMapObject at;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, at, d, 12));
    EXPECT_EQ(at.uiDistance, d);
    CDBTools::TMapObject inside;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, inside, d - 1, 12));
    EXPECT_EQ(inside.uiDistance, 0xFFFFFFFFu);
    EXPECT_EQ(inside.uiTileId, 0xFFFFFFFFu);
    // A record that already holds a nearer city keeps it.
    CDBTools::TMapObject nearer;
    nearer.uiDistance = d - 1;
    nearer.nNameOffset = 99;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, nearer, d, 12));
    EXPECT_EQ(nearer.nNameOffset, 99);
}

// Without detailed tiles the search goes on to the coarser node level; a city found there has no

// Cities far off are passed over by their offset in map units: one at exactly the radius in any
// direction is still found.
TEST_F(NearestCityTest, CityAtTheRadiusAllRound)
{
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.5), Side(0.5));
    const uint32 radius = SideMeters() / 4;
    const pz::Envelope<int> e = Envelope(Tile(0, 0));
    for (uint32 k = 0; k < 8; ++k) {
        const pz::Vec2<int> p = FarthestWithin(position, k * 45.0 + 10, radius, true);
        PutCities(Tile(0, 0), {City(uint32(p.x - e.left), uint32(e.bottom - p.y), 10 + k)});
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
        CDBTools::TMapObject city;
        ASSERT_TRUE(m_pTools->FindNearestCity(position, city, radius, 12)) << k;
        EXPECT_EQ(city.nNameOffset, int32(10 + k)) << k;
        EXPECT_EQ(city.uiDistance, radius) << k;
    }
}


// The preferred level first and once, then the detailed level down to 0 without the levels whose
// tile side the radius spans 20 times or more.
class CityLevelsTest : public qortest::PlatformTest {};

TEST_F(CityLevelsTest, PreferredFirstWithoutTooSmallTiles)
{
    const uint32 side12 = qttools::CQTOps::m_QTDefs.GetTileSide(12);
    const struct {
        uint32 level, radius;
        std::vector<uint32> levels;
    } cases[] = {
        {10, 20 * side12 - 1, {10, 12, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {10, 20 * side12, {10, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {12, 100, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {14, 100, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        const pz::vector<uint32> levels = dbtools::CityLevels(c.level, 12, c.radius);
        EXPECT_EQ(std::vector<uint32>(levels.begin(), levels.end()), c.levels) << c.level << " " << c.radius;
    }
}

// administrative part.
TEST_F(NearestCityTest, CoarserLevelWhenTheDetailedTilesAreMissing)
{
    const uint32 coarse = TTileIdOps::BuildID(kNodeColumn >> 2, kNodeRow >> 2, 10);
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.5), Side(0.5));
    const pz::Envelope<int> e = Envelope(coarse);
    ASSERT_TRUE(e.PointInEnvelope(position));
    PutCities(coarse, {City(uint32(position.x - e.left) >> 2, uint32(e.bottom - position.y) >> 2, 8)});
    CDBTools::TMapObject city;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, city, SideMeters() * 2, 12));
    EXPECT_EQ(city.uiTileId, coarse);
    EXPECT_EQ(city.nNameOffset, 8);
    EXPECT_EQ(city.nAdminPart, -1);

    // A preferred coarse level comes first and stops the search however the finer ones look.
    PutBlock({{Tile(0, 0), {City(Side(0.5), Side(0.5), 9)}}});
    CDBTools::TMapObject first;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, first, SideMeters() * 2, 10));
    EXPECT_EQ(first.uiTileId, coarse);
    CDBTools::TMapObject detailed;
    ASSERT_TRUE(m_pTools->FindNearestCity(position, detailed, SideMeters() * 2, 12));
    EXPECT_EQ(detailed.uiTileId, Tile(0, 0));
    EXPECT_EQ(detailed.nAdminPart, 7);
}

TEST_F(NearestCityTest, FailsWithoutReaderOrWhenTheInputIsSuspended)
{
    CDBTools unbound;
    CDBTools::TMapObject city;
    EXPECT_FALSE(unbound.FindNearestCity(pz::Vec2<int>(0, 0), city, 100, 12));
    m_pReader->SuspendStorageIO(true);
    EXPECT_FALSE(m_pTools->FindNearestCity(At(Tile(0, 0), Side(0.5), Side(0.5)), city, SideMeters(), 12));
    m_pReader->SuspendStorageIO(false);
    EXPECT_EQ(city.uiDistance, 0xFFFFFFFFu);
}

} // namespace NearestCity_test
} // namespace

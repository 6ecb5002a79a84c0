#include <DBTools/DBTools.h>

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Math/Geometry2D.h>

#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/NodeReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {
namespace DBToolsCollectRadius_test {

using Bytes = std::vector<uint8_t>;
using qttools::TTileIdOps;

// Maps whose detailed level is 2: the whole domain is 24 x 12 tiles, so that a search rectangle
// over all of it can be walked.
constexpr uint8 kLevel = 2;
constexpr uint32 kAllOnes = 0xFFFFFFFFu;

mapwriter::TBaseValuesDesc Coarse(mapwriter::TBaseValuesDesc d)
{
    d.detailedLevel = kLevel;
    d.levelZoneCounts = std::vector<uint32_t>(kLevel + 1, 0);
    return d;
}

// Two tiles far apart, one in the south-west and one in the north-east of the domain.
const uint32 kTiles[2] = {TTileIdOps::BuildID(5, 3, kLevel), TTileIdOps::BuildID(18, 9, kLevel)};

// A tile record of one link of these points (offsets in the tile).
Bytes OneLinkTile(uint32 tile, std::vector<std::pair<int32_t, int32_t>> points)
{
    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.points = std::move(points);
    mapwriter::TTileRecordDesc record;
    record.id = tile;
    record.sectionFlags = 0x40;
    record.sections[6] = mapwriter::EncodeZLevels({{1, false}});
    record.recordsOffset = uint8(record.sections[6].size());
    const Bytes link = mapwriter::EncodeDetailedLink(d, nullptr);
    record.sections[6].insert(record.sections[6].end(), link.begin(), link.end());
    return mapwriter::EncodeTileRecord(record, false);
}

class CollectRadiusTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_Toolbox.Close();
        m_pReader.reset();
        qortest::PlatformTest::TearDown();
    }
    void Open(DBReader::CDBReader& reader)
    {
        m_pReader = reader.weak_from_this().lock();
        ASSERT_TRUE(m_pReader);
        ASSERT_EQ(m_pReader->MapBaseValues()->MAP_DETAILED_LEVEL, kLevel);
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
    }
    pz::Vec2<int> Centre(uint32 tileId) const
    {
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(tileId, e);
        return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    }
    CDBTools& Tools() { return m_Toolbox.Tools(); }

    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    qortest::CustomizationToolbox m_Toolbox;
};

// The largest radius reaches the whole map, without an int overflow on the way to the rectangle.
TEST_F(CollectRadiusTest, LargestRadiusCollectsTheLinksOfTheWholeMap)
{
    qortest::TileReader map(Coarse(qortest::RouteBaseValues(qortest::TRouteMapOptions{false})), {});
    ASSERT_TRUE(map.IsValid());
    std::vector<uint64> all;
    for (uint32 tile : kTiles) {
        map.Storage().Put(tile, OneLinkTile(tile, {{10, 10}, {20, 12}}));
        all.push_back(uint64(tile) << 32);
    }
    Open(map.Reader());
    const pz::Vec2<int> at = Centre(kTiles[0]);

    std::vector<uint64> around, matched;
    EXPECT_TRUE(Tools().CollectLinks(
        at,
        [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
            around.push_back(uint64(l.m_uiTileID) << 32 | l.m_uiOffset);
            return true;
        },
        kAllOnes, 0x041E));
    EXPECT_EQ(around, all);
    EXPECT_TRUE(Tools().GetMMLinksAroundPosition(
        at, kAllOnes, [&](unsigned long id, DBReader::TLinkAllDataEx const*, DBReader::TLinkRoutingData const*) {
            matched.push_back(id);
            return true;
        }));
    EXPECT_EQ(matched, all);
}

// Two links seen from a position thousands of kilometres west of them in one direction: the list
// form keeps only the nearer, also where the rounded cosine of their angle comes out above 1.
TEST_F(CollectRadiusTest, ListFormThinsFarResultsInOneDirection)
{
    qortest::TileReader map(Coarse(qortest::RouteBaseValues(qortest::TRouteMapOptions{false})), {});
    ASSERT_TRUE(map.IsValid());
    // Two tiles of one row, one between them.
    const uint32 tiles[2] = {TTileIdOps::BuildID(5, 6, kLevel), TTileIdOps::BuildID(7, 6, kLevel)};
    // Eastward from its first point, the one nearest to any position in the west.
    for (uint32 tile : tiles)
        map.Storage().Put(tile, OneLinkTile(tile, {{10, 10}, {1000, 10}}));
    Open(map.Reader());
    std::vector<pz::Vec2<int>> starts;
    ASSERT_TRUE(Tools().CollectLinks(
        Centre(tiles[0]),
        [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo&) {
            starts.push_back(l.m_pPoints[0]);
            return true;
        },
        kAllOnes, 0x0402));
    ASSERT_EQ(starts.size(), 2u);
    const pz::Vec2<int> a = starts[0], b = starts[1];
    ASSERT_EQ(a.y, b.y);
    // About 1.05e8 map units west of the first link: far enough that the arms' products are
    // rounded. Positions whose rounded cosine is exactly 1 and above 1.
    const auto cosine = [&](const pz::Vec2<int>& p) { return pz::Geometry2D<int>::PolyPointAngle_Cos(a, p, b); };
    std::vector<pz::Vec2<int>> positions;
    bool one = false, above = false;
    for (int i = 0; i < 4000 && !(one && above); ++i) {
        const pz::Vec2<int> p(a.x - 105000000 + i, a.y + 1 + i % 3);
        const double c = cosine(p);
        if ((c == 1.0 && !one) || (c > 1.0 && !above)) {
            positions.push_back(p);
            (c > 1.0 ? above : one) = true;
        }
    }
    ASSERT_TRUE(one && above);
    for (const pz::Vec2<int>& p : positions) {
        CDBTools::TMapObject objects[2];
        unsigned int count = 2;
        ASSERT_TRUE(Tools().FindNearestMapObjects(p, objects, count, 0x200, kAllOnes)) << cosine(p) - 1.0;
        ASSERT_EQ(count, 1u) << cosine(p) - 1.0;
        EXPECT_EQ(objects[0].vPosition, a) << cosine(p) - 1.0;
    }
}

TEST_F(CollectRadiusTest, LargestRadiusCollectsTheNodesOfTheWholeMap)
{
    mapwriter::TBaseValuesDesc values = Coarse(qortest::NodeBaseValues(qortest::eNodesPlain));
    values.dataTypes[3].levelMask = 1u << kLevel;
    values.dataTypes[5].levelMask = 1u << kLevel;
    qortest::NodeTileReader map(values);
    ASSERT_TRUE(map.IsValid());
    for (uint32 tile : kTiles) {
        mapwriter::TNodeRecordDesc node;
        node.type = 3;
        node.x = 100;
        node.y = 100;
        node.names = mapwriter::NameFields({5});
        mapwriter::TNodesSectionDesc s;
        s.groups[0] = {node};
        map.SetNodes(tile, mapwriter::EncodeNodesSection(s));
    }
    Open(map.Reader());
    const pz::Vec2<int> at = Centre(kTiles[0]);
    const std::vector<uint32> all(std::begin(kTiles), std::end(kTiles));

    std::vector<uint32> tiles;
    // Nearest tile first.
    EXPECT_TRUE(Tools().CollectNodes(
        at,
        [&](DBReader::TDrawNode&, unsigned int, CDBTools::TSearchInfo& info) {
            tiles.push_back(info.m_TileId);
            return true;
        },
        kAllOnes, kLevel, 0xF));
    EXPECT_EQ(tiles, all);
    for (bool localPlane : {false, true}) {
        size_t nodes = 0;
        EXPECT_TRUE(Tools().CollectNearbyNodes(
            at, kAllOnes, [&](DBReader::TDrawNode&) { return ++nodes > 0; }, 0xF, localPlane))
            << localPlane;
        EXPECT_EQ(nodes, 2u) << localPlane;
    }
}

} // namespace DBToolsCollectRadius_test
} // namespace

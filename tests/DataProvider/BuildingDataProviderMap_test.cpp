/*
 * Takes buildings along the whole loading path: a section description is encoded by a test map,
 * served through the link cache and loaded by the provider that the controller hands out. The
 * tests then compare the index strips of the decoded buildings and try the hit test on them. A
 * second test loads a tile whose bytes are cached but whose header is unknown. Each test runs on a
 * normal and on a high-precision map. The reader is a global singleton, registered before the
 * controller is produced and cleared after it is released.
 */
#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/BuildingsWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/BuildingsTestSupport.h"
#include "support/LinkProviderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace BuildingDataProviderMap_test {

using CBuildingTile = dp::CBuildingDataProvider::CBuildingTile;
using CBuildingData = CBuildingTile::CBuildingData;
using Strip = std::vector<uint16>;

using qortest::BuildingOutline;

Strip Indices(const CBuildingData& b) { return Strip(b.GetIndices(), b.GetIndices() + b.GetIndicesCount()); }

// The bool parameter chooses a high-precision map.
class BuildingProviderTest : public qortest::ApiThreadTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        qortest::TBuildingsMapOptions options;
        options.highPrecision = GetParam();
        m_pMap.reset(new qortest::BuildingsMap(options));
        ASSERT_TRUE(m_pMap->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pMap->Reader().shared_from_this());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(1, 4);
        // Confirms that the two numbers above select the building provider; the cast in Load
        // relies on it.
        ASSERT_TRUE(dynamic_cast<dp::CBuildingDataProvider*>(m_pProvider.get()));
    }
    void TearDown() override
    {
        // Released from the user down to what it uses: provider, controller, the registered
        // reader, and last the map that supplied the reader.
        m_pProvider.reset();
        m_pController.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }
    // The section served as the buildings of the map's detailed tile, which is then loaded.
    pz::shared_ptr<CBuildingTile> Load(const mapwriter::TBuildingsSectionDesc& section)
    {
        bool ok = true;
        const std::vector<uint8_t> bytes = m_pMap->Encode(section, &ok);
        // Load returns a value, so a fatal ASSERT cannot be used here; a failed encoding is
        // recorded and the load goes on.
        EXPECT_TRUE(ok);
        DBReader::TTileData header = qortest::BuildingsMap::Tile(uint32(bytes.size()));
        // The header must announce the buildings section as well as give the size of the encoded
        // bytes.
        header.m_Flags |= 1u << DBReader::eTileSectionBuildings;
        // Bytes and header have to be in the cache before the load below asks for them.
        qortest::ServeSection(m_Cache, header.m_uiID, bytes, header, 4);
        dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(header.m_uiID));
        m_pProvider->SyncLoadTile(tile, nullptr);
        // Shares ownership with the tile while pointing at the derived type. The cast is
        // unchecked.
        return pz::shared_ptr<CBuildingTile>(tile, static_cast<CBuildingTile*>(tile.get()));
    }

    // Lives as long as the fixture object, so it is there before SetUp and still there after
    // TearDown.
    qortest::ScopedLinkMapCache m_Cache;
    std::unique_ptr<qortest::BuildingsMap> m_pMap;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

// Two buildings of five outline vertices (the closing one counts): the second with one roof
// triangle and, on high-precision maps, its first edge skipped; those maps clip to the tile.
TEST_P(BuildingProviderTest, EveryBuildingGetsItsStrip)
{
    const bool highPrecision = GetParam();
    mapwriter::TBuildingsSectionDesc section;
    section.count = 2;
    section.buildings = {BuildingOutline(1, 2, {{4, 0}, {0, 4}, {-4, 0}}), BuildingOutline(10, 10, {{4, 0}, {0, 4}, {-4, 0}})};
    mapwriter::TBuildingDesc& roofed = section.buildings[1];
    // The two kinds of map describe the roof in different forms, but both name the corners 0, 1
    // and 2, which appear in the strip as 1, 3 and 5.
    if (highPrecision) {
        mapwriter::TTriangleDesc t;
        t.first = 0;
        t.second = 1;
        t.third = 2;
        roofed.triangles = {t};
        roofed.hasEdgeList = true;
        roofed.edgeList = {0};
    } else {
        roofed.indices = {0, 1, 2};
    }
    pz::shared_ptr<CBuildingTile> tile = Load(section);
    ASSERT_EQ(tile->GetBuildings().size(), 2u);
    EXPECT_EQ(tile->AreBuildingsTileClipped(), highPrecision);
    const CBuildingData& plain = tile->GetBuildings()[0];
    ASSERT_EQ(plain.GetVerticesCount(), 5u);
    // Corner k appears as the pair 2k + 1 and 2k. The first 13 entries run round the walls and
    // return to 1, 0. With no roof triangles given, the rest zigzags over the outline as 1, 9, 3,
    // 7, 5, and a repeated 5 makes the length an even 20.
    EXPECT_EQ(Indices(plain), (Strip{1, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 1, 0, 1, 1, 9, 3, 7, 5, 5}));
    const CBuildingData& withRoof = tile->GetBuildings()[1];
    if (highPrecision) {
        // The skipped first edge adds the entries 0 and 3: in 1, 0, 0, 3, 3, 2 every three
        // neighbours contain a repeat, so no wall is drawn there. That makes 22 entries instead of
        // 20.
        EXPECT_EQ(Indices(withRoof), (Strip{1, 1, 0, 0, 3, 3, 2, 5, 4, 7, 6, 9, 8, 1, 0, 0, 0, 1, 1, 3, 5, 5}));
    } else {
        EXPECT_EQ(Indices(withRoof), (Strip{1, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 1, 0, 0, 0, 1, 1, 3, 5, 5}));
    }
    // The hit test over the decoded outline: inside the first building, then in neither.
    const pz::Envelope<int>& box = plain.GetBoundingBox();
    const pz::Vec2<int> inside((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    pz::Envelope<int> query;
    // A box without width or height is its own centre, so this asks about a single point.
    query.left = query.right = inside.x;
    query.top = query.bottom = inside.y;
    EXPECT_TRUE(tile->IsLayerSelected(query, 0));
    // The right edge does not belong to the box, so moving the point there is enough to miss.
    query.left = query.right = box.right;
    EXPECT_FALSE(tile->IsLayerSelected(query, 0));
}

TEST_P(BuildingProviderTest, WithoutAHeaderTheTileStaysEmpty)
{
    const uint32 grid = qttools::TTileIdOps::BuildID(7, 7, 12);
    {
        // Bytes the cache holds for a tile whose header it does not know.
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        m_Cache.State().tiles[qortest::ProviderTileId(grid)] = std::string(8, '\0');
    }
    // Exactly one assertion is expected: the load stops at the missing header and leaves the tile
    // without buildings.
    qortest::ScopedCaptureLog log;
    dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(grid));
    m_pProvider->SyncLoadTile(tile, nullptr);
    EXPECT_TRUE(static_cast<CBuildingTile*>(tile.get())->GetBuildings().empty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|tileData != nullptr");
}

INSTANTIATE_TEST_SUITE_P(Maps, BuildingProviderTest, ::testing::Bool());

} // namespace BuildingDataProviderMap_test
} // namespace

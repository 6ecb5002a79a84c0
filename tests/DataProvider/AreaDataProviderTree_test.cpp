// The area provider over a map tree of the map writer: which tile's areas a tile of the view gets.
#include <DataProvider/AreaDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace AreaDataProviderTree_test {

using CAreaTile = dp::CAreaDataProvider::CAreaTile;
using qttools::TTileIdOps64;

// Land over the whole world map at level 0 and a coast at level 3 (world map); at level 12 a
// town's tile with areas of its own and, beside it, one with links only (a region).
const char* const kTree = R"({ "worldMap": "WM_7.map", "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 334, "provider": 12, "linkMaxPoints": 500,
        "addrMatchA": 65545, "addrMatchB": 65555, "elevation": { "scale": 0, "step": 0, "word": 0 },
        "typeTables": { "roads": [], "areas": [], "pois": [] }, "searchDevelopments": { "a": 0, "b": 0, "offset": 0 },
        "dataTypes": [ { "type": 0 }, { "type": 1 }, { "type": 2 }, { "type": 3 },
                       { "type": 4, "levelMask": 4105 } ] } },
    { "id": 10, "tiles": [
        { "level": 0, "column": 2, "row": 1, "areas": { "polygons": [ { "type": 1, "name": "Land" } ] } },
        { "level": 3, "column": 23, "row": 13, "areas": { "polygons": [ { "type": 1 } ],
          "polylines": [ { "type": 2, "name": "Coast", "points": [[0, 0], [24002560, 24002560]] } ] } } ] } ],
  "routing": { "regions": [ { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 334, "locationHead": 2,
    "tiles": [
      { "column": 11900, "row": 6900, "areas": { "polygons": [ { "type": 3, "name": "Park", "points": [[0, 0], [400, 0], [400, 400]] } ] } },
      { "column": 11901, "row": 6900, "links": [ { "name": "a" } ] } ] } ] } })";

class AreaProviderTree : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        qortest::ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.OpenJson(kTree)) << m_Map.Error();
        DBReader::RegisterDBReaderSingleton(m_Map.Reader());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(1, 2);
        ASSERT_TRUE(dynamic_cast<dp::CAreaDataProvider*>(m_pProvider.get()));
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_pController.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_Map.Close();
        qortest::ApiThreadTest::TearDown();
    }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
};

// A tile of the view reads its own areas when its record has them, else its nearest ancestor's,
// across the world map and the regions, and tiles beyond level 12 read their level-12 ancestor's.
TEST_F(AreaProviderTree, AViewTileReadsItsOwnAreasOrItsNearestAncestors)
{
    const struct {
        uint32 column, row, level;
        uint32 bestColumn, bestRow, bestLevel;
        bool exact;
        size_t areas;
        const char* name; // of the first named area
    } cases[] = {
        {2, 1, 0, 2, 1, 0, true, 1, "Land"},               // the world's land
        {9, 5, 2, 2, 1, 0, false, 1, "Land"},              // no record: the level-0 tile's
        {23, 13, 3, 23, 13, 3, true, 2, "Coast"},          // the coast's own tile
        {185, 108, 6, 23, 13, 3, false, 2, "Coast"},       // below it, no record
        {11901, 6900, 12, 23, 13, 3, false, 2, "Coast"},   // a record with links only
        {11900, 6900, 12, 11900, 6900, 12, true, 1, "Park"}, // the town's tile
        {47600, 27600, 14, 11900, 6900, 12, false, 1, "Park"}, // deeper than the map: its level-12 tile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " column " + std::to_string(c.column));
        dp::TTileId best = 0;
        EXPECT_EQ(m_pProvider->IsTileCached(TTileIdOps64::BuildID64(c.column, c.row, c.level), best), c.exact);
        ASSERT_EQ(best, TTileIdOps64::BuildID64(c.bestColumn, c.bestRow, c.bestLevel));
        dp::TTilePtr tile = m_pProvider->CreateTile(best);
        m_pProvider->SyncLoadTile(tile, nullptr);
        auto* areas = dynamic_cast<CAreaTile*>(tile.get());
        ASSERT_TRUE(areas);
        ASSERT_EQ(areas->GetAreas().size(), c.areas);
        std::u16string name;
        for (size_t i = 0; i < c.areas && name.empty(); ++i)
            if (areas->GetAreaAt(uint32(i)).HasName())
                name = areas->GetAreaAt(uint32(i)).GetName().GetString();
        EXPECT_EQ(name, QString::fromLatin1(c.name).toStdU16String());
    }
}

} // namespace AreaDataProviderTree_test
} // namespace

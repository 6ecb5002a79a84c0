/*
 * Serves area sections from a written map through the cache and checks the tiles that the area
 * provider builds from them. A loaded tile lists its areas, indexes them by type and fetches a
 * name from storage when it is first asked for. The tests watch storage reads and captured
 * assertion lines to see what happens for repeated, unnamed and headerless requests. They also
 * check which provider the controller returns for a parameter.
 */
#include <DataProvider/AreaDataProvider.h>
#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AreaProviderTestSupport.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace AreaDataProviderMap_test {

using dp::CAreaDataProvider;
using CAreaTile = CAreaDataProvider::CAreaTile;

using qortest::AreaRecord;
using qortest::kAreaTile;
using qortest::AreaMapTest;

TEST_F(AreaMapTest, TheControllerMakesTheAreaAndBuildingProviders)
{
    EXPECT_EQ(m_pProvider->GetParamId(), 2u);
    pz::shared_ptr<dp::CDataProvider> linear = m_pController->GetDataProvider(1, 7);
    EXPECT_TRUE(dynamic_cast<CAreaDataProvider*>(linear.get()));
    // Parameter 7 gives the very object the fixture holds under parameter 2, so state kept in the
    // provider is shared between the two.
    EXPECT_EQ(linear, m_pProvider) << "the area variants share one provider";
    EXPECT_TRUE(dynamic_cast<dp::CBuildingDataProvider*>(m_pController->GetDataProvider(1, 4).get()));
}

TEST_F(AreaMapTest, PolygonsAndLinearAreasNamedAndUnnamed)
{
    const uint32 park = m_pMap->Name(u"Park");
    const uint32 river = m_pMap->Name(u"River");
    mapwriter::TAreasSectionDesc section;
    // The tile lists polygons before polylines, so these four records become areas 0 to 3. Type 3
    // is used in both groups on purpose: its position list has to be 0 and 2, spanning them.
    // Records made without a name id count as unnamed.
    section.polygons = {AreaRecord(3, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, int32_t(park)),
                        AreaRecord(5, {{50, 50}, {60, 50}, {60, 60}})};
    section.polylines = {AreaRecord(3, {{0, 100}, {100, 100}}, int32_t(river)), AreaRecord(8, {{0, 0}, {20, 20}})};
    ASSERT_TRUE(m_pMap->Serve(m_Cache, section));
    pz::shared_ptr<CAreaTile> tile = Load(kAreaTile);
    ASSERT_EQ(tile->GetAreas().size(), 4u);
    const bool polylines[4] = {false, false, true, true};
    const uint16 types[4] = {3, 5, 3, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tile->GetAreaAt(i).IsPolyline(), polylines[i]) << i;
        EXPECT_EQ(tile->GetAreaAt(i).GetDrawType(), types[i]) << i;
    }
    ASSERT_NE(tile->GetPositionsVectorOfAreasWithId(3), nullptr);
    EXPECT_EQ(std::vector<uint32>(tile->GetPositionsVectorOfAreasWithId(3)->begin(),
                                  tile->GetPositionsVectorOfAreasWithId(3)->end()),
              (std::vector<uint32>{0, 2}));
    EXPECT_TRUE(tile->GetAreaAt(0).HasName());
    EXPECT_FALSE(tile->GetAreaAt(1).HasName());

    // A name is read once, then kept.
    m_pMap->Storage().ClearReads();
    EXPECT_EQ(std::u16string(tile->GetAreaAt(0).GetName().GetString()), u"Park");
    // Taken after the first call, so the comparison below shows only what the second call adds.
    const size_t reads = m_pMap->Storage().Reads().size();
    EXPECT_EQ(std::u16string(tile->GetAreaAt(0).GetName().GetString()), u"Park");
    EXPECT_EQ(m_pMap->Storage().Reads().size(), reads) << "the second call reads nothing";
    EXPECT_EQ(std::u16string(tile->GetAreaAt(2).GetName().GetString()), u"River");
    qortest::ScopedCaptureLog log;
    m_pMap->Storage().ClearReads();
    // Asking an unnamed area for its name yields an empty string without touching storage, but
    // logs an assertion. Callers should check HasName first.
    EXPECT_TRUE(tile->GetAreaAt(1).GetName().IsEmpty());
    EXPECT_TRUE(m_pMap->Storage().Reads().empty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // Keeps the text from the first '|' on, leaving out whatever precedes the asserted condition.
    // Without a '|' in the line substr would throw.
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|m_area.m_uiNameID != -1");
}

TEST_F(AreaMapTest, WithoutAHeaderTheTileStaysEmpty)
{
    const uint32 other = qttools::TTileIdOps::BuildID(7, 7, 12);
    {
        // Bytes the cache holds for a tile whose header it does not know.
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        // The entry makes the tile's bytes available, so the load gets past the cache and stops at
        // the missing header. The lock ends with the block, before Load runs.
        m_Cache.State().tiles[qortest::ProviderTileId(other)] = std::string(8, '\0');
    }
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<CAreaTile> tile = Load(other);
    // The tile object is still returned, just with no areas, so callers get an empty list and not
    // a null pointer.
    EXPECT_TRUE(tile->GetAreas().empty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|tileData != nullptr");
}

} // namespace AreaDataProviderMap_test
} // namespace

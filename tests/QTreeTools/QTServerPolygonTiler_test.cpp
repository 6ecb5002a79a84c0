/*
 * Drives the server tiler from end to end: AddPolygon takes closed rings with an id, Run cuts them
 * into tiles between the start and the stop level, and GetResult maps tile ids to the pieces the
 * tiles hold. A tile is kept once it holds one polygon, once some polygon covers it whole, or at
 * the stop level; otherwise it is cut further. A piece without points stands for a whole cover,
 * which the area sums must count as the full tile. Rings are given in tile units of a level, so
 * the expected columns and rows follow from the fractions.
 */
#include <QTreeTools/QTServerPolygonTiler.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreePolygons.h"
#include "support/QTreeTestSupport.h"

#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {
namespace QTServerPolygonTiler_test {

namespace {

using namespace qttools;
using qortest::Rect;
using qortest::TRing;
using Pt = pz::Vec2<int>;

uint32 Level(uint32 id)
{
    return TTileIdOps::GetLevel(id);
}

uint32 Id(uint32 c, uint32 r, uint32 level)
{
    return TTileIdOps::BuildID(c, r, level);
}

// The area each polygon id holds over the result, whole covers counted as their tile.
std::map<uint32, double> Areas(const pz::map<uint32, CQTServerTile>& tiles)
{
    // An id gets a key only when some tile holds a piece of it, so the size of the map also tells
    // how many polygons reached the result.
    std::map<uint32, double> areas;
    for (auto it = tiles.begin(); it != tiles.end(); ++it) {
        // Kept as a double because the square of a side is far beyond 32 bits: a level-7 side is
        // 46880 * 32 = 1500160 units.
        const double side = CQTOps::m_QTDefs.GetTileSide(Level(it->first));
        for (const PolygonWrapper& piece : it->second.m_polygons)
            areas[piece.m_id] += piece.m_points.empty() ? side * side
                                                        : pz::Geometry2D<int>::PolygonArea(piece.m_points.data(),
                                                                                           unsigned(piece.m_points.size()));
    }
    return areas;
}

double Area(const TRing& ring)
{
    return pz::Geometry2D<int>::PolygonArea(ring.data(), unsigned(ring.size()));
}

class ServerTiler : public qortest::PlatformTest {
protected:
    // The tiler is released before the base class tears down. Left to the member's destructor, it
    // would go only with the fixture object, after PlatformTest::TearDown had run.
    void TearDown() override
    {
        m_Tiler.reset();
        PlatformTest::TearDown();
    }
    // Every call replaces the tiler, so a loop over cases starts with an empty result. References
    // taken from an earlier call, to the tiler or into its result, dangle afterwards.
    CQTServerPolygonTiler& Tiler(uint32 start, uint32 stop)
    {
        m_Tiler.reset(new CQTServerPolygonTiler());
        m_Tiler->SetStartTileLevel(start);
        m_Tiler->SetStopTileLevel(stop);
        return *m_Tiler;
    }
    std::unique_ptr<CQTServerPolygonTiler> m_Tiler;
};

// The ring spans columns 10 to 13 and rows 20 to 22. Its far edge lies exactly on the border at
// row 23, which must not pull that row in. Only columns 11 and 12 of rows 21 and 22 are covered
// whole; column 10, column 13 and row 20 are cut at their middles.
TEST_F(ServerTiler, OnePolygonIsRetainedAtTheStartLevel)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 10);
    const TRing ring = Rect(7, 10.5, 20.5, 13.5, 23);
    ASSERT_TRUE(tiler.AddPolygon(ring, 42));
    ASSERT_TRUE(tiler.Run());
    std::set<uint32> ids, whole;
    for (auto it = tiler.GetResult().begin(); it != tiler.GetResult().end(); ++it) {
        ids.insert(it->first);
        EXPECT_EQ(it->first, it->second.m_id);
        ASSERT_TRUE(it->second.HasOnlyOnePolygon());
        EXPECT_EQ(42u, it->second.m_polygons[0].m_id);
        // With a single polygon in the tile, IsAmbiguous can only mean that its piece has no
        // points, so this collects the whole covers.
        if (it->second.IsAmbiguous())
            whole.insert(it->first);
    }
    std::set<uint32> cover;
    for (uint32 r = 20; r < 23; ++r)
        for (uint32 c = 10; c < 14; ++c)
            cover.insert(Id(c, r, 7));
    EXPECT_EQ(cover, ids);
    EXPECT_EQ((std::set<uint32>{Id(11, 21, 7), Id(12, 21, 7), Id(11, 22, 7), Id(12, 22, 7)}), whole);
    EXPECT_NEAR(Area(ring), Areas(tiler.GetResult())[42], 1.0);
}

TEST_F(ServerTiler, CountrySizeRingAloneStaysAtTheStartLevelAndARingOutsideGivesNothing)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 12);
    const TRing country = qortest::CountryRing(qortest::TilePoint(7, 400.3, 300.6), 8.0e6, 12000);
    ASSERT_TRUE(tiler.AddPolygon(country, 3));
    // Level 0 has six columns, 0 to 5, so a ring from x = 6.5 on lies east of the grid. It is
    // still accepted by AddPolygon and just yields no tile, hence the single key in the area map
    // below.
    ASSERT_TRUE(tiler.AddPolygon(qortest::RingAt(0, {{6.5, 0.5}, {7.5, 0.5}, {7, 1.5}}), 4));
    ASSERT_TRUE(tiler.Run());
    size_t whole = 0;
    for (auto it = tiler.GetResult().begin(); it != tiler.GetResult().end(); ++it) {
        EXPECT_EQ(7u, Level(it->first));
        ASSERT_TRUE(it->second.HasOnlyOnePolygon());
        whole += it->second.IsAmbiguous();
    }
    EXPECT_GT(whole, 40u);
    const std::map<uint32, double> areas = Areas(tiler.GetResult());
    EXPECT_EQ(1u, areas.size());
    // The tolerance is relative here: pieces have integer points, so a cut through a sloping edge
    // may round.
    EXPECT_NEAR(Area(country), areas.at(3), Area(country) * 1e-7);
}

// Follows the cutting of level-7 column 12: its level-8 half 25 holds only b and stops there,
// while half 24 still holds both and is cut into 48, which holds only a, and 49, which keeps both
// because level 9 is the stop.
TEST_F(ServerTiler, SharedBordersAreCutToTheStopLevelAndNothingElse)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 9);
    // The border x = 12.3 runs through level-7 column 12, level-8 column 24, level-9 column 49.
    const TRing a = Rect(7, 10.5, 20.5, 12.3, 22.5), b = Rect(7, 12.3, 20.5, 14.5, 22.5);
    ASSERT_TRUE(tiler.AddPolygon(a, 1));
    ASSERT_TRUE(tiler.AddPolygon(b, 2));
    ASSERT_TRUE(tiler.Run());
    std::set<uint32> shared;
    for (auto it = tiler.GetResult().begin(); it != tiler.GetResult().end(); ++it) {
        const CQTServerTile& tile = it->second;
        const uint32 level = Level(tile.m_id);
        pz::Envelope<int> env;
        CQTOps::m_QTDefs.GetTileEnvelope(tile.m_id, env);
        // Strict on both sides, so a tile that merely has the line as its edge does not count as
        // crossed by it.
        const bool onBorder = env.left < qortest::TilePoint(7, 12.3, 0).x && qortest::TilePoint(7, 12.3, 0).x < env.right;
        if (tile.m_polygons.size() == 2) {
            shared.insert(tile.m_id);
            EXPECT_EQ(9u, level);
            EXPECT_FALSE(tile.IsAmbiguous());
            // Pieces stand in the order in which the polygons were added.
            EXPECT_EQ(1u, tile.m_polygons[0].m_id);
            EXPECT_EQ(2u, tile.m_polygons[1].m_id);
        } else {
            ASSERT_EQ(1u, tile.m_polygons.size());
            EXPECT_FALSE(onBorder) << std::hex << tile.m_id;
            // Off the border a tile stops at the first level that leaves it one polygon.
            const uint32 column7 = uint32((env.left - CQTDef::Qtree_Left) / int(CQTOps::m_QTDefs.GetTileSide(7)));
            EXPECT_EQ(column7 == 12 ? level >= 8 : level == 7, true) << std::hex << tile.m_id;
        }
    }
    std::set<uint32> expected;
    // Rows 20.5 to 22.5 of level 7 are multiplied by 4 at level 9, giving 82 up to but not
    // including 90.
    for (uint32 r = 82; r < 90; ++r)
        expected.insert(Id(49, r, 9));
    EXPECT_EQ(expected, shared);
    std::map<uint32, double> areas = Areas(tiler.GetResult());
    EXPECT_NEAR(Area(a), areas[1], Area(a) * 1e-7);
    EXPECT_NEAR(Area(b), areas[2], Area(b) * 1e-7);
}

// Polygon 1 is aligned to the grid and covers 4 x 4 tiles whole; polygon 2 lies inside tile (11,
// 21). That tile holds two polygons well above the stop level, yet the whole cover ends the
// cutting.
TEST_F(ServerTiler, TileWhollyInsideOnePolygonThatAnotherReachesIsRetainedAtOnce)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 12);
    ASSERT_TRUE(tiler.AddPolygon(Rect(7, 10, 20, 14, 24), 1));
    ASSERT_TRUE(tiler.AddPolygon(Rect(7, 11.2, 21.2, 11.8, 21.8), 2));
    ASSERT_TRUE(tiler.Run());
    // Exactly 16 proves both that no tile was cut and that the aligned edges brought in no
    // neighbours.
    EXPECT_EQ(16u, tiler.GetResult().size());
    const CQTServerTile& tile = tiler.GetResult().find(Id(11, 21, 7))->second;
    ASSERT_EQ(2u, tile.m_polygons.size());
    EXPECT_TRUE(tile.IsAmbiguous());
    EXPECT_TRUE(tile.m_polygons[0].m_points.empty());
    // A closed rectangle has five points, the last repeating the first, so polygon 2 came through
    // uncut.
    EXPECT_EQ(5u, tile.m_polygons[1].m_points.size());
    EXPECT_EQ(2u, tile.m_polygons[1].m_id);
}

// Each ring touches 3 x 3 tiles, and columns 21 and 22 of rows 41 and 42 are common to both: 9 + 9
// - 4 = 14 tiles, 4 of them with two pieces. Being at the stop level already, the shared ones are
// kept as they are.
TEST_F(ServerTiler, StopAtTheStartRetainsEverythingInTheFirstPass)
{
    CQTServerPolygonTiler& tiler = Tiler(8, 8);
    ASSERT_TRUE(tiler.AddPolygon(Rect(8, 20.5, 40.5, 22.5, 42.5), 1));
    ASSERT_TRUE(tiler.AddPolygon(Rect(8, 21.5, 41.5, 23.5, 43.5), 2));
    ASSERT_TRUE(tiler.Run());
    size_t two = 0;
    for (auto it = tiler.GetResult().begin(); it != tiler.GetResult().end(); ++it) {
        EXPECT_EQ(8u, Level(it->first));
        two += it->second.m_polygons.size() == 2;
    }
    EXPECT_EQ(14u, tiler.GetResult().size());
    EXPECT_EQ(4u, two);
}

// A run consumes the polygons added before it but keeps the result, so one tiler can be fed in
// batches.
TEST_F(ServerTiler, RunWithNothingAddedLeavesTheResult)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 9);
    EXPECT_TRUE(tiler.Run());
    EXPECT_TRUE(tiler.GetResult().empty());
    ASSERT_TRUE(tiler.AddPolygon(Rect(7, 10.5, 20.5, 11.5, 21.5), 1));
    ASSERT_TRUE(tiler.Run());
    const size_t count = tiler.GetResult().size();
    EXPECT_EQ(4u, count);
    // Nothing is pending now, so this run succeeds and must neither clear the four tiles nor add
    // to them.
    EXPECT_TRUE(tiler.Run());
    EXPECT_EQ(count, tiler.GetResult().size());
    // Results keep growing over further runs; a tile of the same id is replaced.
    ASSERT_TRUE(tiler.AddPolygon(Rect(7, 10.5, 20.5, 11.5, 21.5), 5));
    ASSERT_TRUE(tiler.Run());
    // Finding polygon 5 at level 7 shows that it was tiled alone. Had polygon 1 still been
    // pending, the two identical rings would have been cut down to level 9 and the old tile left
    // in place.
    EXPECT_EQ(5u, tiler.GetResult().find(Id(10, 20, 7))->second.m_polygons[0].m_id);
}

// The stop is held to at most 12 and the start to at most the stop: 14 and 20 both become 12, and
// 10 with stop 8 becomes 8. Both rings lie inside the single level-12 tile (24000, 12000), so at
// any level one tile contains them, for instance (1500, 750) at level 8, and the result has
// exactly one entry.
TEST_F(ServerTiler, LevelsOutsideStartStopTwelveAreClamped)
{
    struct Case {
        uint32 start, stop, level;
    } const cases[] = {{14, 20, 12}, {10, 8, 8}, {0xFFFFFFFFu, 0xFFFFFFFFu, 12}, {3, 3, 3}};
    for (const Case& c : cases) {
        CQTServerPolygonTiler& tiler = Tiler(c.start, c.stop);
        // Two overlapping small rings keep every tile they share cutting down to the stop level.
        ASSERT_TRUE(tiler.AddPolygon(qortest::RingAt(12, {{24000.2, 12000.2}, {24000.7, 12000.3}, {24000.4, 12000.8}}), 1));
        ASSERT_TRUE(tiler.AddPolygon(qortest::RingAt(12, {{24000.3, 12000.1}, {24000.8, 12000.4}, {24000.5, 12000.9}}), 2));
        ASSERT_TRUE(tiler.Run());
        ASSERT_EQ(1u, tiler.GetResult().size()) << c.start << " " << c.stop;
        EXPECT_EQ(c.level, Level(tiler.GetResult().begin()->first)) << c.start << " " << c.stop;
    }
}

// Compared as signed numbers, 0x80000001 would be negative and sort last instead of first.
TEST_F(ServerTiler, PiecesSortByIdDescendingUnsigned)
{
    CQTServerTile tile;
    EXPECT_FALSE(tile.IsAmbiguous());
    const TRing piece = Rect(12, 0.2, 0.2, 0.8, 0.8);
    tile.AddPolygon(piece.data(), int(piece.size()), 0x80000001u);
    tile.AddPolygon(piece.data(), int(piece.size()), 5);
    tile.AddEmptyPolygon(7);
    EXPECT_TRUE(tile.IsAmbiguous());
    tile.SortPolygonsByIdDescending();
    ASSERT_EQ(3u, tile.m_polygons.size());
    EXPECT_EQ(0x80000001u, tile.m_polygons[0].m_id);
    EXPECT_EQ(7u, tile.m_polygons[1].m_id);
    EXPECT_EQ(5u, tile.m_polygons[2].m_id);
    // The piece without points must travel with its id: 7 was added last and ends up in the
    // middle, while 5 behind it keeps its points.
    EXPECT_TRUE(tile.m_polygons[1].m_points.empty());
    EXPECT_EQ(piece.size(), tile.m_polygons[2].m_points.size());

    // Ids compared unsigned, also past the 16 polygons below which the sort only inserts.
    const struct {
        std::vector<uint32> ids;
    } cases[] = {
        {{2u, 4000000000u, 7u}},
        {{5u, 0xFFFFFFFFu, 0u, 0x80000000u, 0x7FFFFFFFu, 3u, 4000000000u, 9u, 9u, 1u, 2u, 12u, 0x80000001u, 6u, 8u,
          10u, 11u, 4u, 7u, 13u, 2147483647u, 3000000000u, 14u, 15u, 16u, 17u}},
    };
    for (const auto& c : cases) {
        CQTServerTile many;
        for (uint32 id : c.ids)
            many.AddPolygon(piece.data(), int(piece.size()), id);
        many.SortPolygonsByIdDescending();
        // Repeated ids, such as 9, must all survive the sort. Their order among themselves is not
        // checked, since only ids and point counts are compared.
        std::vector<uint32> expected = c.ids;
        std::sort(expected.begin(), expected.end(), std::greater<uint32>());
        ASSERT_EQ(many.m_polygons.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(many.m_polygons[k].m_id, expected[k]) << k;
            EXPECT_EQ(many.m_polygons[k].m_points.size(), piece.size()) << k;
        }
    }

    CQTServerTile copy;
    copy.AddEmptyPolygon(1);
    // The piece that copy already held is replaced, not added to: the count becomes 3, not 4.
    ASSERT_TRUE(copy.SetPolygons(tile.m_polygons));
    EXPECT_EQ(3u, copy.m_polygons.size());
    EXPECT_FALSE(copy.HasOnlyOnePolygon());
    EXPECT_EQ(piece.size(), copy.m_polygons[2].m_points.size());
}

// A tile uncovered in a keyhole's hole or a C's notch is missed, never a whole cover: with a
// second polygon filling the gap exactly, the gap's tiles hold that polygon alone.
TEST_F(ServerTiler, UncoveredTilesInKeyholesAndNotchesAreMissed)
{
    // The aligned cases leave whole level-9 tiles uncovered by the ring, 2 x 2 in the hole and 3 x
    // 2 in the notch. In the shifted ones the gap edges run through tile middles, so only column
    // 2001 of row 1001 lies fully in the hole, and columns 2001 to 2003 of that row in the notch.
    struct Case {
        const char* what;
        TRing ring, gap;
    } const cases[] = {
        {"keyhole, aligned hole", qortest::Keyhole(9, 2000, 1000, 1, 3), Rect(9, 2001, 1001, 2003, 1003)},
        {"keyhole, hole across tiles", qortest::Keyhole(9, 2000, 1000, 0.5, 2.5), Rect(9, 2000.5, 1000.5, 2002.5, 1002.5)},
        {"C, aligned notch", qortest::CShape(9, 2000, 1000, 1, 3), Rect(9, 2001, 1001, 2004, 1003)},
        {"C, notch across tiles", qortest::CShape(9, 2000, 1000, 0.5, 2.5), Rect(9, 2000.5, 1000.5, 2004, 1002.5)},
    };
    for (const Case& c : cases) {
        CQTServerPolygonTiler& tiler = Tiler(7, 9);
        ASSERT_TRUE(tiler.AddPolygon(c.ring, 1)) << c.what;
        ASSERT_TRUE(tiler.AddPolygon(c.gap, 2)) << c.what;
        ASSERT_TRUE(tiler.Run()) << c.what;
        pz::Envelope<int> inner;
        CQTOps::m_QTDefs.GetGridEnvelope(CQTPolygonUtils::GetPolygonEnvelope(c.gap), 9, inner);
        for (auto it = tiler.GetResult().begin(); it != tiler.GetResult().end(); ++it) {
            pz::Envelope<int> env;
            CQTOps::m_QTDefs.GetTileEnvelope(it->first, env);
            const pz::Envelope<int> gapEnv = CQTPolygonUtils::GetPolygonEnvelope(c.gap);
            // Tiles wholly within the gap.
            if (env.left >= gapEnv.left && env.right <= gapEnv.right && env.top >= gapEnv.top && env.bottom <= gapEnv.bottom) {
                // If the ring were taken to cover such a tile whole, its piece would appear here
                // as a second one.
                ASSERT_EQ(1u, it->second.m_polygons.size()) << c.what << " " << std::hex << it->first;
                EXPECT_EQ(2u, it->second.m_polygons[0].m_id) << c.what;
            }
        }
        std::map<uint32, double> areas = Areas(tiler.GetResult());
        // Also catches a false whole cover, which would add a full tile to the ring's area.
        EXPECT_NEAR(Area(c.ring), areas[1], Area(c.ring) * 1e-7) << c.what;
        EXPECT_NEAR(Area(c.gap), areas[2], Area(c.gap) * 1e-7) << c.what;
    }
}

// Dropping the last point leaves four corners without the closing repeat. The ring is refused with
// one log entry and leaves nothing behind, so the following run succeeds with an empty result.
TEST_F(ServerTiler, OpenRingIsRefused)
{
    CQTServerPolygonTiler& tiler = Tiler(7, 9);
    TRing open = Rect(7, 10.5, 20.5, 11.5, 21.5);
    open.pop_back();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(tiler.AddPolygon(open, 1));
    EXPECT_EQ(1u, log.Matching("Polygon is not a closed ring").size());
    EXPECT_TRUE(tiler.Run());
    EXPECT_TRUE(tiler.GetResult().empty());
    // A ring without points has nothing to close and is accepted, unlike an open one.
    EXPECT_TRUE(tiler.AddPolygon(TRing(), 1));
}

} // namespace

} // namespace QTServerPolygonTiler_test
} // namespace

/*
 * Checks the two other tile grids, the slippy one in Web Mercator metres and the WGS 84 one in
 * degrees with two tiles at level 0. Tile numbers are turned into envelopes, and areas into
 * half-open tile ranges, for a given level or for one chosen from the size of the area. In both
 * grids rows count from the north while y grows northwards, so an envelope's top is its southern
 * edge. The slippy ranges are finally compared with libosmium's tiles on random areas.
 */
#include <QTreeTools/QTreeDef_Slippy.h>
#include <QTreeTools/QTreeDef_WGS2x1.h>

#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>
#include <osmium/geom/tile.hpp>

#include <limits>
#include <ostream>
#include <random>

namespace {
namespace QTreeDefSchemes_test {

namespace {

using qttools::CQTOps_Slippy;
using qttools::CQTOps_WGS2x1;
using Ed = pz::Envelope<double>;
using Ei = pz::Envelope<int>;

constexpr double kHalf = 20037508.342789244; // half the Web Mercator world in metres

Ed D(double l, double t, double r, double b)
{
    return Ed(l, t, r, b, false);
}

Ei I(int l, int t, int r, int b)
{
    return Ei(l, t, r, b, false);
}

TEST(SchemeGrids, TileEnvelopes)
{
    EXPECT_EQ(CQTOps_Slippy::GetTileEnvelope(0, 0, 0), D(-kHalf, -kHalf, kHalf, kHalf));
    EXPECT_EQ(CQTOps_Slippy::GetTileEnvelope(0, 0, 1), D(-kHalf, 0, 0, kHalf)); // north-western quarter
    EXPECT_EQ(CQTOps_Slippy::GetTileEnvelope(1, 1, 1), D(0, -kHalf, kHalf, 0));
    // The deepest slippy level is 18 and the deepest WGS one 22; one level further gives a default
    // envelope.
    EXPECT_EQ(CQTOps_Slippy::GetTileEnvelope(0, 0, 19), Ed());
    EXPECT_EQ(CQTOps_WGS2x1::GetTileEnvelope(0, 0, 0), D(-180, -90, 0, 90));
    EXPECT_EQ(CQTOps_WGS2x1::GetTileEnvelope(1, 0, 0), D(0, -90, 180, 90));
    EXPECT_EQ(CQTOps_WGS2x1::GetTileEnvelope(3, 1, 1), D(90, -90, 180, 0));
    EXPECT_EQ(CQTOps_WGS2x1::GetTileEnvelope(0, 0, 23), Ed());
    EXPECT_DOUBLE_EQ(CQTOps_Slippy::m_QTDefs.GetTileSide(18), 40075016.68557849 / 262144);
    EXPECT_DOUBLE_EQ(CQTOps_WGS2x1::m_QTDefs.GetTileSide(22), 180.0 / 4194304);
    EXPECT_EQ(CQTOps_Slippy::GetWgsMapRect(), D(-180, -85.051, 180, 85.051));
    EXPECT_EQ(CQTOps_WGS2x1::GetWgsMapRect(), D(-180, -90, 180, 90));
    EXPECT_EQ(qttools::CQTDef_Slippy::Qtree_Domain, CQTOps_Slippy::GetTileEnvelope(0, 0, 0));
    EXPECT_EQ(qttools::CQTDef_WGS2x1::Qtree_Domain, D(-180, -90, 180, 90));
}

TEST(SchemeGrids, RangesOfALevel)
{
    // Level 1 of the slippy grid has its inner borders at x = 0 and y = 0.
    struct Case {
        // East and south edges are pulled in by 1 m before their tile is looked up, then one is
        // added for the exclusive end. An east edge at 0.5 m still falls in column 0 and ends the
        // range at 1; at 1.5 m it falls in column 1 and ends it at 2. West and north edges are
        // used as they are.
        const char* what;
        Ed area;
        Ei range;
    } const slippy[] = {
        {"whole world", D(-kHalf, -kHalf, kHalf, kHalf), I(0, 0, 2, 2)},
        {"east edge on the border", D(-1000, 1000, 0, 2000), I(0, 0, 1, 1)},
        {"east edge 0.5 m past", D(-1000, 1000, 0.5, 2000), I(0, 0, 1, 1)},
        {"east edge 1.5 m past", D(-1000, 1000, 1.5, 2000), I(0, 0, 2, 1)},
        {"south edge 0.5 m past", D(-1000, -0.5, -500, 2000), I(0, 0, 1, 1)},
        {"south edge 1.5 m past", D(-1000, -1.5, -500, 2000), I(0, 0, 1, 2)},
        {"south-east quarter", D(1, -kHalf, kHalf, -1), I(1, 1, 2, 2)},
    };
    for (const Case& c : slippy)
        EXPECT_EQ(CQTOps_Slippy::GetGridEnvelope(c.area, 1u), c.range) << c.what;
    // An unsigned second argument is a level; a bool selects the overload that picks the level
    // itself.
    EXPECT_EQ(CQTOps_Slippy::GetGridEnvelope(D(0, 0, 1, 1), 19u), Ei());
    EXPECT_EQ(CQTOps_WGS2x1::GetGridEnvelope(D(-180, -90, 180, 90), 0u), I(0, 0, 2, 1));
    // The area is narrower than the tolerance and starts on a border, so its end is pulled back
    // into column 0 while its start is in column 1. The result is an empty column range, 1 to 1.
    EXPECT_EQ(CQTOps_WGS2x1::GetGridEnvelope(D(0, 0, 0.000004, 1), 0u), I(1, 0, 1, 1));
    // Nothing is clamped (truncation is towards zero, west of the domain too), and no input makes
    // the conversion undefined: NaN counts as 0, what lies beyond the integers saturates.
    EXPECT_EQ(CQTOps_WGS2x1::GetGridEnvelope(D(-540, -90, -180, 90), 0u), I(-2, 0, 1, 1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The exclusive ends stay at the largest integer instead of overflowing by the one that is
    // added.
    EXPECT_EQ(CQTOps_WGS2x1::GetGridEnvelope(D(nan, -1e300, 1e300, nan), 22u), I(0, 0, 2147483647, 2147483647));
}

TEST(SchemeGrids, LevelForAnArea)
{
    // The smaller extent decides. The finer choice is the first level whose side fits into it, the
    // coarser one the level before: an extent of 1.5 level-3 sides gives 3 and 2. At the limits
    // both agree, on 0 when even the largest side fits and on 18 when none does.
    const double s3 = CQTOps_Slippy::m_QTDefs.GetTileSide(3);
    struct Case {
        const char* what;
        Ed area;
        uint32 finer, coarser;
    } const slippy[] = {
        {"larger than the world", D(-2 * kHalf, -2 * kHalf, 2 * kHalf, 2 * kHalf), 0, 0},
        {"between the two first sides", D(0, 0, 1.5 * kHalf, 1.5 * kHalf), 1, 0},
        {"one and a half level-3 tiles", D(0, 0, 1.5 * s3, 5 * s3), 3, 2},
        {"exactly a level-3 tile", D(0, 0, s3, s3), 3, 2},
        {"tall and narrow", D(0, 0, s3, 100 * s3), 3, 2},
        {"below the deepest tile", D(0, 0, 0.1, 0.1), 18, 18},
        {"a point", D(5, 5, 5, 5), 18, 18},
    };
    for (const Case& c : slippy) {
        const qttools::TSchemeGridRange finer = CQTOps_Slippy::GetGridEnvelope(c.area, true);
        const qttools::TSchemeGridRange coarser = CQTOps_Slippy::GetGridEnvelope(c.area, false);
        EXPECT_EQ(finer.level, c.finer) << c.what;
        EXPECT_EQ(coarser.level, c.coarser) << c.what;
        EXPECT_EQ(finer.range, CQTOps_Slippy::GetGridEnvelope(c.area, finer.level)) << c.what;
    }

    struct WgsCase {
        const char* what;
        Ed area;
        uint32 level;
        Ei range;
    } const wgs[] = {
        {"10 x 50 degrees", D(0, 0, 10, 50), 5, I(32, 7, 34, 16)},
        {"the world", D(-180, -90, 180, 90), 0, I(0, 0, 2, 1)},
        {"below the deepest tile", D(1, 1, 1.00001, 1.00001), 22, I(4217605, 2073850, 4217606, 2073851)},
    };
    for (const WgsCase& c : wgs) {
        const qttools::TSchemeGridRange r = CQTOps_WGS2x1::GetGridEnvelope(c.area);
        EXPECT_EQ(r.level, c.level) << c.what;
        EXPECT_EQ(r.range, c.range) << c.what;
    }
}

TEST(SchemeGrids, SlippyRangesMatchLibosmiumTiles)
{
    // libosmium names the tile of a point; inside the world, a range runs from the tile of the
    // north-western corner to that of the south-eastern one pulled in by the tolerance.
    std::mt19937 gen(29);
    // The bounds keep every area inside the world: 2e6 is the largest size added, and the 1 m at
    // the low end leaves room for pulling in areas as small as 0.5 m.
    std::uniform_real_distribution<double> xs(-kHalf + 1, kHalf - 2e6), size(0.5, 2e6);
    for (int i = 0; i < 20000; ++i) {
        // Cycles through the levels 0 to 18.
        const uint32 level = uint32(i % 19);
        const double x = xs(gen), y = xs(gen);
        const Ed area = D(x, y, x + size(gen), y + size(gen));
        const osmium::geom::Tile nw(level, osmium::geom::Coordinates(area.left, area.bottom));
        const osmium::geom::Tile se(level, osmium::geom::Coordinates(area.right - 1.0, area.top + 1.0));
        const Ei range = CQTOps_Slippy::GetGridEnvelope(area, level);
        ASSERT_EQ(range, I(int(nw.x), int(nw.y), int(se.x) + 1, int(se.y) + 1)) << "level " << level << " area " << i;
    }
}

} // namespace

} // namespace QTreeDefSchemes_test
} // namespace

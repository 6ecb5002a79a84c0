/*
 * Checks the quadtree grid of the map against exact numbers: tile sides, the id of a point's tile,
 * tile envelopes, the range of grid cells an area covers, and parent ids. Expected values are
 * written out as literals, so a changed constant or bit position shows up here. Random points and
 * areas then check the rules that tie the calls together: a point gives an id, the id gives an
 * envelope, and that envelope holds the point. Tests that capture the log or refuse allocations
 * run on the platform fixture; the others use no fixture.
 */
#include <QTreeTools/QTreeDef.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {
namespace QTreeDef_test {

namespace {

using qttools::CQTDef;
using qttools::CQTOps;
using qttools::TTileIdOps;
using Env = pz::Envelope<int>;
using Pt = pz::Vec2<int>;

// Returned by reference, so the tests look at the very object that was read before main.
const CQTDef& Grid()
{
    return CQTOps::m_QTDefs;
}

// Bounds come in the order left, top, right, bottom. Rows grow with y towards the north, so top is
// the smaller y, the southern edge.
Env E(int l, int t, int r, int b)
{
    return Env(l, t, r, b, false);
}

// Read while the test program's own statics are built, before main: the grid must already hold
// its sides then, whatever order the libraries' initialisers run in.
const uint32 g_SideBeforeMain = CQTOps::m_QTDefs.GetTileSide(12);
// Reads more than the side does: an id also needs the origin of the grid and the bit layout of the
// level.
const uint32 g_IdBeforeMain = CQTOps::m_QTDefs.GetTileId(Pt(0, 0), 0);

// This compiles only if the side table can be read in a constant expression, so it is filled
// before any initialiser runs.
static_assert(CQTOps::m_QTDefs.GetTileSide(0) == 192020480u, "root side");
static_assert(CQTOps::m_QTDefs.GetTileSide(17) == 1465u, "deepest side");

TEST(QTreeGrid, SidesAreExactAtEveryLevel)
{
    // Halving 192,020,480 seventeen times gives 1,465, an odd number, so level 17 is the last with
    // a whole side. Level 18 answers 0.
    EXPECT_EQ(Grid().GetTileSide(0), 192020480u);
    EXPECT_EQ(Grid().GetTileSide(1), 96010240u);
    EXPECT_EQ(Grid().GetTileSide(12), 46880u);
    EXPECT_EQ(Grid().GetTileSide(17), 1465u);
    EXPECT_EQ(Grid().GetTileSide(18), 0u);
    // Columns double as sides halve: 6 of 192,020,480 at level 0 and 24,576 of 46,880 at level 12
    // both span 1,152,122,880. A side rounded at one level would break the product.
    for (uint32 level = 0; level < CQTDef::Qtree_Levels; ++level)
        EXPECT_EQ(uint64(Grid().GetTileSide(level)) * (6u << level), 1152122880u) << "level " << level;
    // Six by three root tiles from the south-western corner end 122,880 and 61,440 units past the
    // mirrored values, so the domain is not symmetric about (0, 0).
    EXPECT_EQ(Grid().GetMapRect(), E(-576000000, -288000000, 576122880, 288061440));
    EXPECT_EQ(CQTDef::Qtree_Domain, Grid().GetMapRect());
}

TEST(QTreeGrid, ReadyInsideStaticInitialisers)
{
    EXPECT_EQ(g_SideBeforeMain, 46880u);
    EXPECT_EQ(g_IdBeforeMain, 0x92u);
}

// An id holds the column in its low bits, the row above it and a marker at bit 7 + 2 * level. At
// level 0 the point (0, 0) is in column 2, row 1, so its id is 0x80 | 2 | 1 << 4 = 0x92. Level -1
// gives the same id as 12, the deepest level of this form, whose marker is already bit 31.
TEST(QTreeGrid, PointToTileGridId)
{
    struct Case {
        int x, y, level;
        uint32 id;
    } const cases[] = {
        {-576000000, -288000000, 0, 0x80u},
        {-576000000, -288000000, 12, 0x80000000u},
        {576000000, 288000000, 0, 0xA5u},
        {0, 0, 0, 0x92u},
        // column 12,286 in bits 0..15, row 6,143 in bits 16..29
        {0, 0, 12, 0x80000000u | 12286u | (6143u << 16)},
        {0, 0, -1, 0x80000000u | 12286u | (6143u << 16)},
        // a border belongs to the tile east or north of it
        {-576000000 + 192020480, -288000000, 0, 0x81u},
        {-576000000 + 192020480 - 1, -288000000, 0, 0x80u},
        {-576000000, -288000000 + 192020480, 0, 0x90u},
        {-576000000, -288000000 + 192020480 - 1, 0, 0x80u},
        // level 1: marker 0x200, column in bits 0..4, row in bits 5..7
        {0, 0, 1, 0x200u | 5u | (2u << 5)},
        // no level of the 32-bit form
        {0, 0, 13, 0u},
        {0, 0, -2, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid().GetTileId(Pt(c.x, c.y), c.level), c.id) << c.x << ", " << c.y << " at " << c.level;
}

TEST(QTreeGrid, EveryPointLiesInItsTilesEnvelope)
{
    // A fixed seed repeats the same points on the next run. The upper bounds are reduced by one
    // because a point on the far edge of the domain lies in no tile.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> xs(CQTDef::Qtree_Left, CQTDef::Qtree_Right - 1);
    std::uniform_int_distribution<int> ys(CQTDef::Qtree_Top, CQTDef::Qtree_Bottom - 1);
    for (int i = 0; i < 2000; ++i) {
        const Pt p(xs(gen), ys(gen));
        EXPECT_EQ(Grid().GetTileId(p, -1), Grid().GetTileId(p, 12));
        for (int level = 0; level <= 12; ++level) {
            const uint32 id = Grid().GetTileId(p, level);
            ASSERT_EQ(TTileIdOps::GetLevel(id), uint32(level));
            Env box;
            Grid().GetTileEnvelope(id, box);
            ASSERT_TRUE(box.PointInEnvelope(p)) << p.x << ", " << p.y << " at " << level;
            ASSERT_EQ(box.right - box.left, int(Grid().GetTileSide(level)));
            ASSERT_EQ(box.bottom - box.top, box.right - box.left);
        }
    }
}

TEST(QTreeGrid, TileEnvelopesMeetTheirNeighbours)
{
    // South-western corner tile, its two neighbours and the north-eastern corner tile. Shared
    // edges have equal coordinates, so tiles leave no gap: the first ends at x = -383,979,520,
    // where the next begins.
    Env first, east, north, last;
    Grid().GetTileEnvelope(0x80u, first);
    Grid().GetTileEnvelope(0x81u, east);
    Grid().GetTileEnvelope(0x90u, north);
    Grid().GetTileEnvelope(0xA5u, last);
    EXPECT_EQ(first, E(-576000000, -288000000, -383979520, -95979520));
    EXPECT_EQ(east.left, first.right);
    EXPECT_EQ(north.top, first.bottom);
    EXPECT_EQ(last, E(384102400, 96040960, 576122880, 288061440));
    // the grid-coordinate form reaches level 17
    Env deep;
    Grid().GetTileEnvelope(3, 2, 17, deep);
    EXPECT_EQ(deep, E(-576000000 + 3 * 1465, -288000000 + 2 * 1465, -576000000 + 4 * 1465, -288000000 + 3 * 1465));
    // Level 18 has no side. The result still held from the call before must be replaced by the
    // default envelope.
    Grid().GetTileEnvelope(0, 0, 18, deep);
    EXPECT_EQ(deep, Env());
}

// Markers stand on odd bits from 7 up and the highest one set decides, so 0xFFFFFFFF is level 12
// and not 0. Row and column bits of a proper id can fall on lower odd bits, which is why a scan
// from below would go wrong.
TEST(QTreeGrid, LevelScanEndsWithoutAMarker)
{
    struct Case {
        uint32 id, level;
    } const cases[] = {
        {0u, TTileIdOps::InvalidLevel},          {0x7Fu, TTileIdOps::InvalidLevel},
        {0x55555555u, TTileIdOps::InvalidLevel}, // only even bits: no marker anywhere
        {0x80u, 0},                              {0xFFu, 0},
        {0x200u, 1},                             {0x20000000u, 11},
        {0x80000000u, 12},                       {0xFFFFFFFFu, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TTileIdOps::GetLevel(c.id), c.level) << std::hex << c.id;
        // Starts from a value other than the default, so a call that leaves the envelope untouched
        // is noticed.
        Env box(1);
        Grid().GetTileEnvelope(c.id, box);
        if (c.level == TTileIdOps::InvalidLevel) {
            EXPECT_EQ(box, Env()) << std::hex << c.id;
            // With no level there is nothing to shift, so the id comes back unchanged.
            EXPECT_EQ(CQTDef::GetParentTileId(c.id, 0), c.id);
        }
    }
}

// The area is cut to the domain, then left and top round down to a tile and right and bottom round
// up. A right edge at L + s0 gives ceil(1) = 1, one column; one unit more gives 2. A zero-width
// area therefore yields an empty column range on a border but one column inside a tile.
TEST(QTreeGrid, GridRangesAreHalfOpen)
{
    const int s0 = 192020480, s12 = 46880;
    const int L = -576000000, T = -288000000;
    struct Case {
        const char* what;
        Env area;
        uint32 level;
        Env range;
    } const cases[] = {
        {"whole domain", Grid().GetMapRect(), 0, E(0, 0, 6, 3)},
        {"beyond the domain", E(-700000000, -400000000, 700000000, 400000000), 0, E(0, 0, 6, 3)},
        {"inside one tile", E(L + 10, T + 10, L + 20, T + 20), 0, E(0, 0, 1, 1)},
        {"right edge on a column border", E(L + 10, T + 10, L + s0, T + 20), 0, E(0, 0, 1, 1)},
        {"right edge one past the border", E(L + 10, T + 10, L + s0 + 1, T + 20), 0, E(0, 0, 2, 1)},
        {"bottom edge on a row border", E(L + 10, T + 10, L + 20, T + 2 * s12), 12, E(0, 0, 1, 2)},
        {"zero width on a border", E(L + s0, T + 10, L + s0, T + 20), 0, E(1, 0, 1, 1)},
        {"zero width inside a tile", E(L + 5, T + 10, L + 5, T + 20), 0, E(0, 0, 1, 1)},
        {"on the western border", E(L - 100, T + 10, L, T + 20), 0, E(0, 0, 0, 1)},
        {"wholly outside", E(L - 100, T + 10, L - 1, T + 20), 0, E(0, 0, 0, 0)},
        {"level beyond the table", E(L + 10, T + 10, L + 20, T + 20), 18, E(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Filled with -1 so that the all-zero results of the last cases must have been written by
        // the call.
        Env out(-1);
        Grid().GetGridEnvelope(c.area, c.level, out);
        EXPECT_EQ(out, c.range) << c.what;
    }
}

TEST(QTreeGrid, WgsEnvelopeOfARangeCoversItsArea)
{
    std::mt19937 gen(11);
    // Reaches past the domain on all sides, so clipped areas and, with luck of the draw, areas
    // wholly outside occur too.
    std::uniform_int_distribution<int> xs(-600000000, 600000000), ys(-300000000, 300000000);
    std::uniform_int_distribution<uint32> levels(0, 17);
    const Env domain = Grid().GetMapRect();
    for (int i = 0; i < 3000; ++i) {
        const Env area(xs(gen), ys(gen), xs(gen), ys(gen), true);
        const uint32 level = levels(gen);
        Env range, wgs;
        Grid().GetGridEnvelope(area, level, range);
        Env clipped = area;
        // An area that misses the domain must give the default range, and there is no envelope to
        // compare.
        if (!clipped.SetIntersection(domain)) {
            EXPECT_EQ(range, Env());
            continue;
        }
        Grid().GetWgsEnvelope(range, level, wgs);
        EXPECT_TRUE(wgs.Contain(clipped)) << "level " << level;
        // and no wider than needed: each edge lies less than one tile beyond the area's
        const int s = int(Grid().GetTileSide(level));
        // These comparisons are strict because of the rounding: an edge already on a tile border
        // stays there and does not move one tile out.
        EXPECT_GT(wgs.left + s, clipped.left);
        EXPECT_GT(wgs.top + s, clipped.top);
        EXPECT_LT(wgs.right - s, clipped.right);
        EXPECT_LT(wgs.bottom - s, clipped.bottom);
    }
}

class QTreeGridIds : public qortest::PlatformTest {};

TEST_F(QTreeGridIds, DeeperParentLevelsAreCallerErrors)
{
    const uint32 id = Grid().GetTileId(Pt(0, 0), 5);
    qortest::ScopedCaptureLog log;
    // The id is of level 5, so level 7 is no parent. This call returns the id and logs nothing,
    // whereas BuildParentId below logs the same mistake.
    EXPECT_EQ(CQTDef::GetParentTileId(id, 7), id);
    EXPECT_TRUE(log.Matching("nL >= nLevel").empty());
    EXPECT_EQ(CQTDef::GetParentTileId(id, 5), id);
    EXPECT_EQ(CQTDef::GetParentTileId(id, 0), 0x92u);
    // Going straight from level 12 to 0 gives the same root tile as going by way of level 5.
    EXPECT_EQ(TTileIdOps::BuildParentId(Grid().GetTileId(Pt(0, 0), 12), 0), 0x92u);
    EXPECT_EQ(TTileIdOps::BuildParentId(Grid().GetTileId(Pt(0, 0), 12), 5), id);

    TTileIdOps::BuildParentId(id, 7);
    EXPECT_EQ(log.Matching("nL >= nLevel").size(), 1u);
}

TEST_F(QTreeGridIds, OperationsNeverTouchTheHeap)
{
    // Refuses allocations from the first one on while the scope lasts; the count at the end shows
    // that none was asked for.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    const uint32 id = Grid().GetTileId(Pt(0, 0), 12);
    Env box, range, wgs;
    Grid().GetTileEnvelope(id, box);
    Grid().GetGridEnvelope(box, 12, range);
    Grid().GetWgsEnvelope(range, 12, wgs);
    // A level 17 tile of the same point lies inside its level 12 tile, which the containment check
    // below relies on.
    const uint64 id64 = Grid().GetTileId64_Shifted(Pt(0, 0), 17);
    Env box64;
    Grid().GetTileEnvelope64_Shifted(id64, box64);
    uint32 visited = 0;
    // The box is exactly one tile. With half-open ranges its far edges do not pull in the
    // neighbours, so one visit is expected.
    Grid().CollectQtreeTiles(box, 12, [&](uint32, uint32) { ++visited; });
    EXPECT_EQ(CQTDef::GetParentTileId(id, 0), 0x92u);
    EXPECT_EQ(range, E(12286, 6143, 12287, 6144));
    EXPECT_EQ(wgs, box);
    EXPECT_TRUE(box.Contain(box64));
    EXPECT_EQ(visited, 1u);
    EXPECT_EQ(faults.Refused(), 0u);
}

} // namespace

} // namespace QTreeDef_test
} // namespace

/*
 * Checks that cutting a polygon into tiles loses nothing and counts nothing twice. The cut starts
 * at level 7 and refines boundary pieces down to the target; wholly covered tiles go into the
 * tiler's set as target-level ids, while cut ones stay in the result's lines with a mark.
 * TilePolygon runs the whole path, and _TilePolygon and _TileFurther are also called alone to look
 * at one step. The set belongs to the tiler and the lines to the returned result, so the tests
 * read both and tie them together by area or by a tile-by-tile clip.
 */
#include <QTreeTools/QTPolygonTiler.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreePolygons.h"
#include "support/QTreeTestSupport.h"

#include <Platform/Math/Geometry2D.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace QTPolygonTiler_test {

namespace {

using namespace qttools;
using qortest::Rect;
using qortest::TRing;
using Pt = pz::Vec2<int>;

std::set<uint32> Ids(uint32 level, int c0, int r0, int c1, int r1)
{
    std::set<uint32> ids;
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            ids.insert(TTileIdOps::BuildID(uint32(c), uint32(r), level));
    return ids;
}

std::set<uint32> Set(const CQTPolygonTiler& tiler)
{
    return std::set<uint32>(tiler.GetFullyClippedTiles().begin(), tiler.GetFullyClippedTiles().end());
}

// "row: column/mark ..." per line.
std::string Rows(const CQTPolygonTilerResult& result)
{
    std::string out;
    for (auto line = result.GetLines().begin(); line != result.GetLines().end(); ++line) {
        out += std::to_string(line->first) + ":";
        for (const CQTClientTile& t : line->second.GetTiles())
            out += " " + std::to_string(t.GetX()) + "/" + std::to_string(int(t.GetType()));
        out += "; ";
    }
    return out;
}

// Worked in double because even a level-12 tile, with a side of 46880, has an area of 2197734400,
// above the range of a 32-bit int.
double TileArea(uint32 level)
{
    const double side = CQTOps::m_QTDefs.GetTileSide(level);
    return side * side;
}

// The boundary pieces and the whole tiles must add up to the ring: a tile lost, counted twice or
// classed whole while uncovered changes the sum by about a tile.
void ExpectAreaKept(const TRing& ring, const CQTPolygonTiler& tiler, const CQTPolygonTilerResult& result)
{
    double area = double(tiler.GetFullyClippedTiles().size()) * TileArea(result.m_level);
    for (auto line = result.GetLines().begin(); line != result.GetLines().end(); ++line)
        for (const CQTClientTile& t : line->second.GetTiles())
            area += t.Area();
    const double expected = pz::Geometry2D<int>::PolygonArea(ring.data(), unsigned(ring.size()));
    // The tolerance leaves room for crossings rounded to whole units, yet stays far below a tile.
    // For the level-7 rectangle of 3 by 2.5 tiles the expected area is about 1.7e13 and the
    // tolerance about 1.7e6, against 2.25e12 for one tile.
    EXPECT_NEAR(expected, area, expected * 1e-7 + 1e4);
}

class PolygonTiler : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The tiler has to let go of its memory while the platform is still up, so it is released
        // before the base class tears down.
        m_Tiler.reset();
        PlatformTest::TearDown();
    }
    CQTPolygonTiler& Tiler(uint32 target)
    {
        m_Tiler.reset(new CQTPolygonTiler());
        m_Tiler->SetTargetTileLevel(target);
        return *m_Tiler;
    }
    std::unique_ptr<CQTPolygonTiler> m_Tiler;
};

TEST_F(PolygonTiler, TargetSevenRefinesNothing)
{
    CQTPolygonTiler& tiler = Tiler(7);
    // Columns 11 and 12 are whole, 10 and 13 half covered. Row 20 is only half covered, so all
    // four of its tiles are boundary; the ring ends exactly on the border at 23, so row 23 gets no
    // line.
    const TRing ring = Rect(7, 10.5, 20.5, 13.5, 23);
    const auto result = tiler.TilePolygon(ring);
    ASSERT_TRUE(result);
    EXPECT_EQ(7u, result->m_level);
    EXPECT_EQ(0xFFFFFFFFu, result->m_id);
    EXPECT_EQ(Ids(7, 11, 21, 13, 23), Set(tiler));
    EXPECT_EQ("20: 10/0 11/0 12/0 13/1; 21: 10/0 13/1; 22: 10/0 13/1; ", Rows(*result));
    ExpectAreaKept(ring, tiler, *result);
}

TEST_F(PolygonTiler, WholeTilesOfLevelSevenBecomeTheirTargetDescendantsAndOnlyTheBorderIsRefined)
{
    CQTPolygonTiler& tiler = Tiler(9);
    // Level-7 columns 499.5 .. 502.5: 500 and 501 whole, 499 and 502 cut; rows alike.
    const TRing ring = Rect(9, 1998, 998, 2010, 1010);
    const auto coarse = tiler._TilePolygon(ring, 7);
    ASSERT_TRUE(coarse);
    // A whole level-7 tile covers 4 by 4 tiles of level 9, so the four whole ones give 4 * 16 = 64
    // ids, columns 500 * 4 = 2000 up to 2008. This first pass leaves every mark at 0.
    EXPECT_EQ(Ids(9, 2000, 1000, 2008, 1008), Set(tiler));
    EXPECT_EQ("249: 499/0 500/0 501/0 502/0; 250: 499/0 502/0; 251: 499/0 502/0; 252: 499/0 500/0 501/0 502/0; ",
              Rows(*coarse));

    const auto result = tiler.TilePolygon(ring);
    ASSERT_TRUE(result);
    EXPECT_EQ(9u, result->m_level);
    // The ring lies on level-9 borders, so the level-7 boundary tiles split into whole or empty
    // target tiles and no boundary is left: 12 * 12 = 144 ids.
    EXPECT_TRUE(result->GetLines().empty());
    EXPECT_EQ(Ids(9, 1998, 998, 2010, 1010), Set(tiler));
}

TEST_F(PolygonTiler, SquareOnTargetBordersLeavesNoLines)
{
    CQTPolygonTiler& tiler = Tiler(9);
    // Not aligned to level 7 or 8, so the cut goes through both before reaching the target.
    const TRing ring = Rect(9, 2001, 1001, 2011, 1007);
    const auto result = tiler.TilePolygon(ring);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->GetLines().empty()) << Rows(*result);
    EXPECT_EQ(Ids(9, 2001, 1001, 2011, 1007), Set(tiler));
    // Tiles touching the square along an edge or a corner are not inside.
    EXPECT_FALSE(tiler.IsTileFullyClipped(2000, 1001, 9));
    EXPECT_FALSE(tiler.IsTileFullyClipped(2011, 1007, 9));
}

TEST_F(PolygonTiler, MarksTellFindTileWhichGapsAreInside)
{
    CQTPolygonTiler& tiler = Tiler(8);
    // Row 500: boundary tiles 1003 and 1009, 1004 to 1008 whole, 1010 outside.
    const TRing ring = Rect(8, 1003.5, 500, 1009.5, 501);
    const auto result = tiler.TilePolygon(ring);
    ASSERT_TRUE(result);
    EXPECT_EQ("500: 1003/0 1009/1; ", Rows(*result));
    EXPECT_EQ(Ids(8, 1004, 500, 1009, 501), Set(tiler));
    struct Case {
        int x;
        bool found;
        bool piece;
    } const cases[] = {{1002, false, false}, {1003, true, true}, {1006, true, false},
                       {1008, true, false},  {1009, true, true}, {1010, false, false}};
    for (const Case& c : cases) {
        // FindTile takes the row first, while IsTileFullyClipped takes the column first.
        const TQTFoundTile found = result->FindTile(500, c.x);
        EXPECT_EQ(c.found, found.first) << c.x;
        // A tile that was not found has no piece either, so IsFullyClipped means inside only when
        // first is true: that flag alone separates 1006 from 1002.
        EXPECT_EQ(c.piece, !found.second.IsFullyClipped()) << c.x;
    }
    ExpectAreaKept(ring, tiler, *result);
}

TEST_F(PolygonTiler, BoundaryTilesWithoutWholeNeighboursAreEntryExits)
{
    // Mark 2 stands on a tile that both opens and closes its stretch, mark 1 on the last of
    // several. In row 1000 the bar of the U touches four neighbouring tiles, so only 2003 closes;
    // in row 1001 each arm is a stretch of its own, which keeps 2001 and 2002 outside.
    struct Case {
        const char* what;
        TRing ring;
        const char* rows;
    } const cases[] = {
        {"inside one tile", qortest::RingAt(9, {{2000.2, 1000.2}, {2000.8, 1000.3}, {2000.5, 1000.9}}), "1000: 2000/2; "},
        // A U: the arms cross row 1001 in columns 2000 and 2003 with nothing inside between.
        {"the arms of a U",
         qortest::RingAt(9, {{2000.2, 1000.2}, {2003.8, 1000.2}, {2003.8, 1001.8}, {2003.2, 1001.8},
                             {2003.2, 1000.6}, {2000.8, 1000.6}, {2000.8, 1001.8}, {2000.2, 1001.8}}),
         "1000: 2000/0 2001/0 2002/0 2003/1; 1001: 2000/2 2003/2; "},
    };
    for (const Case& c : cases) {
        CQTPolygonTiler& tiler = Tiler(9);
        const auto result = tiler.TilePolygon(c.ring);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(c.rows, Rows(*result)) << c.what;
        EXPECT_TRUE(tiler.GetFullyClippedTiles().empty()) << c.what;
        EXPECT_FALSE(result->FindTile(1001, 2001).first) << c.what;
    }
}

TEST_F(PolygonTiler, FullyClippedOnlyAtTheTargetLevel)
{
    CQTPolygonTiler& tiler = Tiler(9);
    ASSERT_TRUE(tiler.TilePolygon(Rect(9, 2001, 1001, 2003, 1003)));
    EXPECT_TRUE(tiler.IsTileFullyClipped(2001, 1001, 9));
    EXPECT_FALSE(tiler.IsTileFullyClipped(2001, 1001, 8));
    EXPECT_FALSE(tiler.IsTileFullyClipped(2001, 1001, 10));
    EXPECT_FALSE(tiler.IsTileFullyClipped(-1, 1001, 9));
    EXPECT_FALSE(tiler.IsTileFullyClipped(2001, 1001, 40));
    // The set belongs to the last polygon.
    ASSERT_TRUE(tiler.TilePolygon(Rect(9, 3000, 1001, 3001, 1002)));
    EXPECT_FALSE(tiler.IsTileFullyClipped(2001, 1001, 9));
    EXPECT_TRUE(tiler.IsTileFullyClipped(3000, 1001, 9));
}

TEST_F(PolygonTiler, TargetsStayWithinSevenToTwelve)
{
    struct Case {
        uint32 asked, used;
    } const cases[] = {{0, 7}, {6, 7}, {7, 7}, {10, 10}, {12, 12}, {13, 12}, {0xFFFFFFFFu, 12}};
    for (const Case& c : cases) {
        CQTPolygonTiler& tiler = Tiler(c.asked);
        EXPECT_EQ(c.used, tiler.GetTargetTileLevel()) << c.asked;
        // The triangle fits in one level-12 tile, and therefore in one tile of every coarser
        // level, so exactly one line is expected whatever the target.
        const auto result = tiler.TilePolygon(qortest::RingAt(12, {{24000.2, 12000.2}, {24000.7, 12000.3}, {24000.4, 12000.8}}));
        ASSERT_TRUE(result) << c.asked;
        EXPECT_EQ(c.used, result->m_level) << c.asked;
        EXPECT_EQ(1u, result->GetLines().size()) << c.asked;
    }
}

TEST_F(PolygonTiler, RefinementSkipsAndLogsAHandMadeTileWithoutPiece)
{
    CQTPolygonTiler& tiler = Tiler(9);
    // The level-8 result is built by hand: tile 1000 gets no points, and tile 1001 a rectangle
    // inside level-9 column 2002, row 1000, since 1001 * 2 = 2002 and 500 * 2 = 1000. The
    // refinement must drop the first, log once and still cut the second.
    auto previous = pz::make_shared<CQTPolygonTilerResult>();
    previous->m_level = 8;
    const TRing piece = Rect(9, 2002.25, 1000.25, 2002.75, 1000.75);
    previous->AddTile(500, 1000, nullptr, 0);
    previous->AddTile(500, 1001, piece.data(), int(piece.size()));
    qortest::ScopedCaptureLog log;
    const auto result = tiler._TileFurther(previous, 9);
    ASSERT_TRUE(result);
    EXPECT_EQ("1000: 2002/0; ", Rows(*result));
    const auto lines = log.Matching("Scanline tile has no poly points!");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].text.find("<qttools::CQTPolygonTiler::_TileFurther> Scanline tile has no poly points!"))
        << lines[0].text;
}

// A tile lying uncovered in a keyhole's hole or a C's notch clips to border runs only, traversed
// back and forth, which the clip's removal of redundant points leaves empty: the tile is missed,
// never whole. Holes and notches both aligned to target tiles and not, and holding a whole tile of
// the level above the target.
TEST_F(PolygonTiler, UncoveredTilesInKeyholesAndNotchesAreMissed)
{
    // The uncovered range is given at level 9 with its end excluded. A hole from 0.5 to 2.5 at
    // level 8, counted from 1000, runs from 2001 to 2005 at level 9 and surrounds the whole
    // level-8 tile 1001, so a wrong classification one level above the target would show too.
    struct Case {
        const char* what;
        TRing ring;
        int c0, r0, c1, r1; // target tiles lying uncovered
    } const cases[] = {
        {"keyhole, aligned hole", qortest::Keyhole(9, 2000, 1000, 1, 3), 2001, 1001, 2003, 1003},
        {"keyhole, hole across tiles", qortest::Keyhole(9, 2000, 1000, 0.5, 2.5), 2001, 1001, 2002, 1002},
        {"keyhole around a level-8 tile", qortest::Keyhole(8, 1000, 500, 0.5, 2.5), 2001, 1001, 2005, 1005},
        {"C, aligned notch", qortest::CShape(9, 2000, 1000, 1, 3), 2001, 1001, 2004, 1003},
        {"C, notch across tiles", qortest::CShape(9, 2000, 1000, 0.5, 2.5), 2001, 1001, 2004, 1002},
        {"C around level-8 tiles", qortest::CShape(8, 1000, 500, 0.5, 2.5), 2001, 1001, 2008, 1005},
    };
    for (const Case& c : cases) {
        CQTPolygonTiler& tiler = Tiler(9);
        const auto result = tiler.TilePolygon(c.ring);
        ASSERT_TRUE(result) << c.what;
        for (int r = c.r0; r < c.r1; ++r) {
            for (int x = c.c0; x < c.c1; ++x) {
                EXPECT_FALSE(tiler.IsTileFullyClipped(x, r, 9)) << c.what << " " << x << "," << r;
                EXPECT_FALSE(result->FindTile(r, x).first) << c.what << " " << x << "," << r;
            }
        }
        ExpectAreaKept(c.ring, tiler, *result);
    }
}

// The coarse-to-fine tiling against clipping the ring to every target tile of its envelope.
TEST_F(PolygonTiler, CountrySizeRingMatchesTileByTileClipping)
{
    const uint32 level = 9;
    const TRing ring = qortest::CountryRing(qortest::TilePoint(level, 2100.3, 1100.6), 8.0e6, 12000);
    CQTPolygonTiler& tiler = Tiler(level);
    const auto result = tiler.TilePolygon(ring);
    ASSERT_TRUE(result);
    ExpectAreaKept(ring, tiler, *result);

    const pz::Envelope<int> env = CQTPolygonUtils::GetPolygonEnvelope(ring);
    pz::Envelope<int> grid;
    CQTOps::m_QTDefs.GetGridEnvelope(env, level, grid);
    CQTPolygonClipper clipper;
    int whole = 0, boundary = 0, mismatches = 0;
    for (int r = grid.top; r < grid.bottom; ++r) {
        for (int x = grid.left; x < grid.right; ++x) {
            pz::Envelope<int> tile;
            CQTOps::m_QTDefs.GetTileEnvelope(uint32(x), uint32(r), level, tile);
            const auto clip = clipper.ClipPolygon(ring, env, tile);
            // Five points alone do not make a tile whole, since a straight cut can also leave a
            // rectangle; every point must be a corner of the tile as well. Any other non-empty
            // clip counts as boundary.
            const bool isWhole = clip.second == 5 && CQTPolygonUtils::PolygonIsRecti(clip.first, 5, tile);
            const bool isBoundary = clip.second > 0 && !isWhole;
            whole += isWhole;
            boundary += isBoundary;
            const TQTFoundTile found = result->FindTile(r, x);
            // Each tile is compared three ways: membership in the set, a stored piece for a
            // boundary tile, and a found tile without piece for a whole one. The last depends on
            // the marks, so a wrong mark shows up here as well.
            mismatches += tiler.IsTileFullyClipped(x, r, level) != isWhole;
            mismatches += (found.first && !found.second.IsFullyClipped()) != isBoundary;
            mismatches += (found.first && found.second.IsFullyClipped()) != isWhole;
        }
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ(size_t(whole), tiler.GetFullyClippedTiles().size());
    EXPECT_GT(whole, 1000);
    EXPECT_GT(boundary, 200);
}

TEST_F(PolygonTiler, BadRingsGiveNoResultOrAnEmptyOne)
{
    CQTPolygonTiler& tiler = Tiler(9);
    ASSERT_TRUE(tiler.TilePolygon(Rect(9, 2001, 1001, 2003, 1003)));
    TRing open = Rect(9, 2001, 1001, 2003, 1003);
    open.pop_back();
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(tiler.TilePolygon(open));
        EXPECT_EQ(1u, log.Matching("Polygon is not a closed ring").size());
    }
    EXPECT_TRUE(tiler.GetFullyClippedTiles().empty());

    // Level 0 has six columns, 0 to 5, so 6.5 to 7.5 lies east of the domain. This ring and an
    // empty one simply leave nothing to tile: they give a result without lines, whereas the open
    // ring gives no result.
    const TRing outside = qortest::RingAt(0, {{6.5, 0.5}, {7.5, 0.5}, {7, 1.5}});
    for (const TRing* ring : {&outside, static_cast<const TRing*>(nullptr)}) {
        const auto result = tiler.TilePolygon(ring ? *ring : TRing());
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->GetLines().empty());
        EXPECT_TRUE(tiler.GetFullyClippedTiles().empty());
    }
}

TEST_F(PolygonTiler, RefusedMemoryGivesNoResult)
{
    CQTPolygonTiler& tiler = Tiler(9);
    const TRing ring = qortest::CountryRing(qortest::TilePoint(9, 2100.3, 1100.6), 2.0e6, 5000);
    {
        // Refused memory has to end in no result and an empty set, not in a partial tiling, and
        // the same tiler must work again afterwards.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(ring.size() * sizeof(Pt)));
        EXPECT_FALSE(tiler.TilePolygon(ring));
    }
    EXPECT_TRUE(tiler.GetFullyClippedTiles().empty());
    EXPECT_TRUE(tiler.TilePolygon(ring));
}

} // namespace

} // namespace QTPolygonTiler_test
} // namespace

/*
 * Builds small tiles of lines, polygons or symbols in memory and checks what their hit tests
 * answer for an envelope. The table in the first test feeds Check, which makes the tile of the
 * row's kind, asks it for selection and for the distance to the nearest object, and compares both
 * with the row. Check also demands that the tile was read through access 0 alone. The second test
 * reads one symbol's default answers and the access number that the symbol and polygon tiles hand
 * out.
 */
#include <DataProvider/PolygonDataProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>

#include "support/GenericTilesTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace GenericTiles_test {

using qortest::ListPolygon;
using Points = std::vector<pz::Vec2<int>>;

// The largest finite double. The tiles report it as the distance when no item counts, as the rows
// with empty tiles show.
constexpr double kNone = 1.7976931348623157e308;

enum Kind { ePolyline, ePolygon, eSymbol };

// Items of one kind in one tile: outlines, lines, or for symbols each list's first point.
struct HitCase {
    const char* name;
    Kind kind;
    std::vector<Points> items;
    pz::Envelope<int> envelope;
    bool selected;
    double distance;
    // Items ahead of the listed ones that count vertices but have none (null vertices).
    uint32 vertexless = 0;
};

// Four corners in turn from the top left, without repeating the first, so the edge from the bottom
// left back to it is implied.
Points Square(int left, int top, int right, int bottom) { return {{left, top}, {right, top}, {right, bottom}, {left, bottom}}; }

pz::Envelope<int> Env(int left, int top, int right, int bottom) { return pz::Envelope<int>(left, top, right, bottom, false); }

class GenericTilesTest : public qortest::PlatformTest {
protected:
    // Selection and distance of the case's tile, read as the hit tests read: access 0 only.
    void Check(const HitCase& c)
    {
        // The rows share the same expectations below, so a failure can be told apart only by the
        // name traced here.
        SCOPED_TRACE(c.name);
        // The items without vertices go in front: a walk that stopped at the first of them would
        // miss the real ones behind. The symbol branch builds its own positions and does not use
        // this list.
        std::vector<ListPolygon> lines(c.vertexless, ListPolygon::Vertexless(3));
        for (const Points& p : c.items)
            lines.emplace_back(p);
        bool selected = false;
        double distance = 0;
        int otherAccesses = 0;
        if (c.kind == eSymbol) {
            Points positions;
            // Only the first point of a list counts here, so a symbol row needs at least one point
            // in each list.
            for (const Points& p : c.items)
                positions.push_back(p.front());
            qortest::ListSymbolTile tile(positions);
            selected = tile.IsLayerSelected(c.envelope, 7);
            distance = tile.GetDistanceToNearestObject(c.envelope);
            // Copied out because the tile ends with its branch, before the expectations run.
            otherAccesses = tile.m_nOtherAccesses;
        } else if (c.kind == ePolygon) {
            qortest::ListPolygonTile tile(lines);
            selected = tile.IsLayerSelected(c.envelope, 7);
            distance = tile.GetDistanceToNearestObject(c.envelope);
            otherAccesses = tile.m_nOtherAccesses;
        } else {
            qortest::ListPolylineTile tile(lines);
            selected = tile.IsLayerSelected(c.envelope, 7);
            distance = tile.GetDistanceToNearestObject(c.envelope);
            otherAccesses = tile.m_nOtherAccesses;
        }
        EXPECT_EQ(selected, c.selected);
        // The no-object value is matched exactly; the tolerance is for computed distances such as
        // the square root of 50.
        if (c.distance == kNone)
            EXPECT_EQ(distance, kNone);
        else
            EXPECT_NEAR(distance, c.distance, 1e-9);
        EXPECT_EQ(otherAccesses, 0);
    }
};

TEST_F(GenericTilesTest, HitTests)
{
    // A tall envelope 40 wide around (0, 0), so that lines 30 and 40 away still meet it.
    const pz::Envelope<int> tall = Env(-20, -50, 20, 50);
    // Its centre is (0, 0) and its width 40, the two values the polygon rows below turn on.
    const pz::Envelope<int> box40 = Env(-20, -20, 20, 20);
    // A line selects only when its distance is strictly below the envelope's width: 30 < 40 does,
    // 40 does not, and 0 fails against a zero width. A polygon counts when it holds the envelope's
    // centre, and then reports the width as its distance: 40 for box40, 0 for the zero-width
    // envelope. A symbol counts on the left and top edges but not on the right and bottom ones,
    // and its tile does not select even at distance 0.
    const std::vector<HitCase> cases = {
        {"line 30 away selects", ePolyline, {{{-50, 30}, {50, 30}}}, tall, true, 30},
        {"line 40 away does not", ePolyline, {{{-50, 40}, {50, 40}}}, tall, false, 40},
        {"line whose box misses", ePolyline, {{{-50, 60}, {50, 60}}}, tall, false, kNone},
        // Within the width (25 < 40) but right of the envelope: only the box test rejects it.
        {"line near enough whose box misses", ePolyline, {{{25, -50}, {25, 50}}}, tall, false, kNone},
        {"zero width selects no line", ePolyline, {{{-50, 0}, {50, 0}}}, Env(0, -50, 0, 50), false, 0},
        {"zero width selects a polygon", ePolygon, {Square(-10, -10, 10, 10)}, Env(0, -50, 0, 50), true, 0},
        {"polygon box touching, centre outside", ePolygon, {Square(20, -10, 40, 10)}, box40, false, kNone},
        {"first polygon holding the centre", ePolygon,
         {Square(15, 15, 30, 30), Square(-10, -10, 10, 10), Square(-30, -30, 30, 30)}, box40, true, 40},
        // Inside the box but outside the outline: a triangle whose hypotenuse passes the centre by.
        {"polygon box only", ePolygon, {{{-10, -10}, {10, -10}, {-10, 10}, {-9, -9}}}, Env(2, 2, 4, 4), false, kNone},
        {"symbol on the right edge", eSymbol, {{{20, 0}}}, box40, false, kNone},
        {"symbol on the bottom edge", eSymbol, {{{0, 20}}}, box40, false, kNone},
        {"symbol on the left edge", eSymbol, {{{-20, 0}}}, box40, false, 20},
        {"symbol on the top edge", eSymbol, {{{0, -20}}}, box40, false, 20},
        {"symbol tile never selects", eSymbol, {{{0, 0}}}, box40, false, 0},
        {"nearest symbol, not the last", eSymbol, {{{10, 0}}, {{3, 0}}, {{15, 0}}}, box40, false, 3},
        {"nearest line, not the last", ePolyline, {{{-9, 10}, {9, 10}}, {{-9, 5}, {9, 5}}, {{-9, 15}, {9, 15}}},
         box40, true, 5},
        // (-3 + 0) / 2 is -1, not -2: the symbol sits on the centre.
        {"centre truncates toward zero", eSymbol, {{{-1, -1}}}, Env(-3, -3, 0, 0), false, 0},
        // The nearest points (5.5, 5.5) and (-5.5, -5.5) count as (5, 5) and (-5, -5).
        {"nearest point truncates", ePolyline, {{{0, 11}, {11, 0}}}, box40, true, std::sqrt(50.0)},
        {"nearest point truncates toward zero", ePolyline, {{{0, -11}, {-11, 0}}}, box40, true, std::sqrt(50.0)},
        // Skipped, not read: the walk goes on to the items after them.
        {"line without vertices", ePolyline, {{{-50, 30}, {50, 30}}}, tall, true, 30, 1},
        {"polygon without vertices", ePolygon, {Square(-10, -10, 10, 10)}, box40, true, 40, 1},
        {"only items without vertices", ePolygon, {}, box40, false, kNone, 2},
        {"no lines", ePolyline, {}, box40, false, kNone},
        {"no polygons", ePolygon, {}, box40, false, kNone},
        {"no symbols", eSymbol, {}, box40, false, kNone},
    };
    for (const HitCase& c : cases)
        Check(c);
}

TEST_F(GenericTilesTest, SymbolDefaultsAndAccess)
{
    qortest::ListSymbolTile tile({{4, 5}});
    // The number returned here must be handed to the count, item and done calls that follow.
    const uint32 access = tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
    EXPECT_EQ(access, 0u);
    // Fatal on purpose: without an item, the fetch of item 0 below would have nothing to return.
    ASSERT_EQ(tile.GetItemsCount(access), 1u);
    // The shared pointer keeps the symbol readable after the access has been closed.
    const pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> symbol = tile.GetItemAt(0, access);
    tile.DoneItemsAccess(access);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->GetPos(), pz::Vec2<int>(4, 5));
    EXPECT_FALSE(symbol->IsSelectable());
    EXPECT_TRUE(symbol->AllowTSOLFilter());
    EXPECT_EQ(symbol->GetOverlapPolicy(), 0);
    EXPECT_TRUE(symbol->IsFading());
    EXPECT_EQ(symbol->GetLabelPriority(), 0);
    EXPECT_EQ(symbol->GetCount(), 0u);
    qortest::ListPolygonTile polygons({ListPolygon(Square(0, 0, 1, 1))});
    EXPECT_EQ(polygons.PrepareItemsAccess(nullptr, nullptr, nullptr), 0u);
    polygons.DoneItemsAccess(0);
}

} // namespace GenericTiles_test
} // namespace

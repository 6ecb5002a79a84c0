// The hit tests of the generic tiles over 10^4 polylines, polygons and symbols, against
// Boost.Geometry's envelope, intersects, distance and within on the same items (held as Boost
// geometries of doubles, the form a Boost user keeps); and the stamp choice over 10^4 stamps
// against std::lower_bound.
#include "support/BenchMain.h"
#include "support/GenericTilesTestSupport.h"
#include <DataProvider/TileStamps.h>

#include <benchmark/benchmark.h>
// GCC 12 sees Boost.Geometry's envelope state as maybe uninitialised (it is set on the first point).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BBox = bg::model::box<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BPolygon = bg::model::polygon<BPoint, true, false>;

constexpr int kItems = 10000;
// 1,048,576 units a side; start points and centres lie in 0 to kWorld - 1, but vertices may fall
// outside.
constexpr int kWorld = 1 << 20;

// Starts from a fixed seed, so each call of Lines, Polygons or Positions yields the same items
// again. The comparisons depend on this: the Boost and the Ours benchmark each build their own
// copy.
struct Lcg {
    uint64_t state = 12345;
    int Next(int range)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the upper 31 bits, because the low bits of such a generator repeat after short
        // periods. The result is 0 to range - 1, and range must be above zero.
        return int((state >> 33) % uint64_t(range));
    }
};

// Random walks of 8 vertices, each step within 600 units: a tile's road links.
std::vector<qortest::ListPolygon> Lines()
{
    Lcg lcg;
    std::vector<qortest::ListPolygon> out;
    for (int i = 0; i < kItems; ++i) {
        std::vector<pz::Vec2<int>> v;
        pz::Vec2<int> p(lcg.Next(kWorld), lcg.Next(kWorld));
        for (int k = 0; k < 8; ++k) {
            v.push_back(p);
            // Next(1200) - 600 gives -600 to 599. Over the seven steps between eight vertices a
            // line can stray at most 4200 units from its start.
            p = pz::Vec2<int>(p.x + lcg.Next(1200) - 600, p.y + lcg.Next(1200) - 600);
        }
        out.emplace_back(v);
    }
    return out;
}

// Octagons of radius 300 to 2300: a tile's areas.
std::vector<qortest::ListPolygon> Polygons()
{
    Lcg lcg;
    std::vector<qortest::ListPolygon> out;
    for (int i = 0; i < kItems; ++i) {
        const int cx = lcg.Next(kWorld), cy = lcg.Next(kWorld), r = 300 + lcg.Next(2000);
        std::vector<pz::Vec2<int>> v;
        // The angle step 0.785398 is an eighth of a turn, and int() cuts towards zero: with r =
        // 300 the second vertex is 212 units off the centre on both axes. The first vertex is not
        // repeated at the end, so the ring is left open.
        for (int k = 0; k < 8; ++k)
            v.push_back(pz::Vec2<int>(cx + int(r * std::cos(k * 0.785398)), cy + int(r * std::sin(k * 0.785398))));
        out.emplace_back(v);
    }
    return out;
}

std::vector<pz::Vec2<int>> Positions()
{
    Lcg lcg;
    std::vector<pz::Vec2<int>> out;
    for (int i = 0; i < kItems; ++i)
        out.push_back(pz::Vec2<int>(lcg.Next(kWorld), lcg.Next(kWorld)));
    return out;
}

// A touch envelope 40000 wide in the middle of the tile: a few hundred items meet it.
const pz::Envelope<int> kTouch(kWorld / 2 - 20000, kWorld / 2 - 20000, kWorld / 2 + 20000, kWorld / 2 + 20000, false);
// Built from kTouch, which must stay defined above it, as constants at file scope are initialised
// in the order they are written. The box runs from 504,288 to 544,288 on both axes.
const BBox kTouchBox(BPoint(kTouch.left, kTouch.top), BPoint(kTouch.right, kTouch.bottom));
// The integer division is exact here and gives 524,288 on both axes.
const BPoint kCentre((kTouch.left + kTouch.right) / 2, (kTouch.top + kTouch.bottom) / 2);

// Runs before the timed loop, so the conversion is not measured. A double holds these int
// coordinates exactly.
std::vector<BLine> AsBoostLines(const std::vector<qortest::ListPolygon>& items)
{
    std::vector<BLine> out;
    for (const auto& item : items) {
        BLine line;
        for (const auto& v : item.m_Vertices)
            line.push_back(BPoint(v.x, v.y));
        out.push_back(line);
    }
    return out;
}

std::vector<BPolygon> AsBoostPolygons(const std::vector<qortest::ListPolygon>& items)
{
    std::vector<BPolygon> out;
    for (const auto& item : items) {
        BPolygon polygon;
        for (const auto& v : item.m_Vertices)
            polygon.outer().push_back(BPoint(v.x, v.y));
        // The octagons run with rising angle, counter-clockwise in Boost's axes, while BPolygon is
        // declared clockwise and open. correct() reverses such a ring; without it the result of
        // within could not be relied on.
        bg::correct(polygon);
        out.push_back(polygon);
    }
    return out;
}

// The envelope is worked out anew on each call, so its cost is part of the Boost timings. Boxes
// that merely touch count as meeting.
template <class G> bool BoxMeets(const G& g)
{
    BBox box;
    bg::envelope(g, box);
    return bg::intersects(box, kTouchBox);
}

void LinesDistanceBoost(benchmark::State& state)
{
    const std::vector<BLine> lines = AsBoostLines(Lines());
    for (auto _ : state) {
        // Stays at the largest double if no line's box meets the touch box. The box test spares
        // the costlier distance for lines that lie elsewhere.
        double nearest = std::numeric_limits<double>::max();
        for (const BLine& line : lines)
            if (BoxMeets(line))
                nearest = std::min(nearest, double(bg::distance(kCentre, line)));
        benchmark::DoNotOptimize(nearest);
    }
}

void LinesDistanceOurs(benchmark::State& state)
{
    // Built once before the loop, so that just the query is timed; the other Ours benchmarks do
    // the same.
    qortest::ListPolylineTile tile(Lines());
    for (auto _ : state)
        benchmark::DoNotOptimize(tile.GetDistanceToNearestObject(kTouch));
}

// Nothing within the width of a 400-wide envelope off every item: the whole tile is scanned.
const pz::Envelope<int> kMiss(kWorld + 5000, kWorld + 5000, kWorld + 5400, kWorld + 5400, false);

void LinesSelectBoost(benchmark::State& state)
{
    const std::vector<BLine> lines = AsBoostLines(Lines());
    const BBox miss(BPoint(kMiss.left, kMiss.top), BPoint(kMiss.right, kMiss.bottom));
    const BPoint centre((kMiss.left + kMiss.right) / 2, (kMiss.top + kMiss.bottom) / 2);
    for (auto _ : state) {
        bool selected = false;
        for (const BLine& line : lines) {
            BBox box;
            bg::envelope(line, box);
            // No line comes this far: from a start of at most 1,048,575, seven steps of 599 reach
            // 1,052,768, while kMiss begins at 1,053,576. The box test therefore fails each time,
            // distance is not reached, and the timing is that of 10,000 envelopes.
            if (bg::intersects(box, miss) && bg::distance(centre, line) < 400) {
                selected = true;
                break;
            }
        }
        benchmark::DoNotOptimize(selected);
    }
}

void LinesSelectOurs(benchmark::State& state)
{
    qortest::ListPolylineTile tile(Lines());
    for (auto _ : state)
        benchmark::DoNotOptimize(tile.IsLayerSelected(kMiss, 0));
}

void PolygonsSelectBoost(benchmark::State& state)
{
    const std::vector<BPolygon> polygons = AsBoostPolygons(Polygons());
    for (auto _ : state) {
        bool selected = false;
        for (const BPolygon& polygon : polygons) {
            BBox box;
            bg::envelope(polygon, box);
            // The cheap box test includes the border, so it cannot reject a point that the exact
            // test would accept; within itself leaves the border out. The first polygon holding
            // the centre ends the scan, so the time depends on where it stands in the list.
            if (bg::covered_by(kCentre, box) && bg::within(kCentre, polygon)) {
                selected = true;
                break;
            }
        }
        benchmark::DoNotOptimize(selected);
    }
}

void PolygonsSelectOurs(benchmark::State& state)
{
    qortest::ListPolygonTile tile(Polygons());
    for (auto _ : state)
        benchmark::DoNotOptimize(tile.IsLayerSelected(kTouch, 0));
}

void PolygonsDistanceBoost(benchmark::State& state)
{
    const std::vector<BPolygon> polygons = AsBoostPolygons(Polygons());
    for (auto _ : state) {
        double distance = std::numeric_limits<double>::max();
        for (const BPolygon& polygon : polygons)
            if (BoxMeets(polygon) && bg::within(kCentre, polygon)) {
                // A polygon around the centre gets one fixed distance, as large as kTouch is wide,
                // instead of a measured one, and ends the scan.
                distance = 40000;
                break;
            }
        benchmark::DoNotOptimize(distance);
    }
}

void PolygonsDistanceOurs(benchmark::State& state)
{
    qortest::ListPolygonTile tile(Polygons());
    for (auto _ : state)
        benchmark::DoNotOptimize(tile.GetDistanceToNearestObject(kTouch));
}

void SymbolsDistanceBoost(benchmark::State& state)
{
    std::vector<BPoint> points;
    for (const pz::Vec2<int>& p : Positions())
        points.push_back(BPoint(p.x, p.y));
    for (auto _ : state) {
        double nearest = std::numeric_limits<double>::max();
        for (const BPoint& p : points)
            if (p.x() >= kTouch.left && p.x() < kTouch.right && p.y() >= kTouch.top && p.y() < kTouch.bottom)
                nearest = std::min(nearest, double(bg::distance(kCentre, p)));
        benchmark::DoNotOptimize(nearest);
    }
}

void SymbolsDistanceOurs(benchmark::State& state)
{
    qortest::ListSymbolTile tile(Positions());
    for (auto _ : state)
        benchmark::DoNotOptimize(tile.GetDistanceToNearestObject(kTouch));
}

pz::vector<uint32> Stamps()
{
    pz::vector<uint32> stamps;
    // Rising steps of 900 from 1,700,000,000 to 1,708,999,100. The order is what lower_bound
    // needs, and the last value still fits a signed 32-bit integer.
    for (uint32 i = 0; i < uint32(kItems); ++i)
        stamps.push_back(1700000000u + 900u * i);
    return stamps;
}

void StampChoiceStd(benchmark::State& state)
{
    const pz::vector<uint32> stamps = Stamps();
    // Copied as signed so that the search compares like with like; the values are below 2^31 and
    // do not change.
    std::vector<int32_t> signedStamps(stamps.begin(), stamps.end());
    int32_t now = 1700000000;
    for (auto _ : state) {
        // Moves on by between eight and nine stamps each time, so successive searches end at
        // different places. Going back to the start once past 1,709,000,000 also keeps now from
        // overflowing.
        now += 7919;
        if (now > 1700000000 + 900 * kItems)
            now = 1700000000;
        const auto at = std::lower_bound(signedStamps.begin(), signedStamps.end(), now);
        // Picks the last stamp before now. For now = 1,700,007,919, lower_bound finds
        // 1,700,008,100 and the answer is 1,700,007,200. A stamp equal to now is passed over for
        // the one before it, and if no stamp is earlier, the first is taken.
        benchmark::DoNotOptimize(at == signedStamps.begin() ? *at : *(at - 1));
    }
}

void StampChoiceOurs(benchmark::State& state)
{
    const pz::vector<uint32> stamps = Stamps();
    int32_t now = 1700000000;
    for (auto _ : state) {
        // Has to follow the same series of times as StampChoiceStd, or the two would be timed on
        // different searches.
        now += 7919;
        if (now > 1700000000 + 900 * kItems)
            now = 1700000000;
        benchmark::DoNotOptimize(dp::ChooseStamp(stamps, now));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The words peer and qor are the middle parts of the names below, where the two sides of a
    // pair differ in nothing else. The 10000 in them is plain text and does not follow kItems.
    return qorbench::RunWithPlatform(argc, argv, "peer", "qor", [] {
        benchmark::RegisterBenchmark("lines-distance-vs-boost/peer/10000", &LinesDistanceBoost);
        benchmark::RegisterBenchmark("lines-distance-vs-boost/qor/10000", &LinesDistanceOurs);
        benchmark::RegisterBenchmark("lines-select-vs-boost/peer/10000", &LinesSelectBoost);
        benchmark::RegisterBenchmark("lines-select-vs-boost/qor/10000", &LinesSelectOurs);
        benchmark::RegisterBenchmark("polygons-select-vs-boost/peer/10000", &PolygonsSelectBoost);
        benchmark::RegisterBenchmark("polygons-select-vs-boost/qor/10000", &PolygonsSelectOurs);
        benchmark::RegisterBenchmark("polygons-distance-vs-boost/peer/10000", &PolygonsDistanceBoost);
        benchmark::RegisterBenchmark("polygons-distance-vs-boost/qor/10000", &PolygonsDistanceOurs);
        benchmark::RegisterBenchmark("symbols-distance-vs-boost/peer/10000", &SymbolsDistanceBoost);
        benchmark::RegisterBenchmark("symbols-distance-vs-boost/qor/10000", &SymbolsDistanceOurs);
        benchmark::RegisterBenchmark("stamp-choice-vs-lower_bound/peer/10000", &StampChoiceStd);
        benchmark::RegisterBenchmark("stamp-choice-vs-lower_bound/qor/10000", &StampChoiceOurs);
    }, true);
}

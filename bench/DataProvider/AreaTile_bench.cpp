// The area tile's hit test beside its peer: 10^3 polygon areas of one draw type (random convex
// outlines of 8 to 32 vertices) in a tile filled as the map reader fills it, queried at 10^3
// points, against Boost.Geometry's within over the same polygons behind the same half-open box
// test.
#include "support/BenchMain.h"

#include <DataProvider/AreaDataProvider.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using CAreaTile = dp::CAreaDataProvider::CAreaTile;

constexpr uint32 kAreas = 1000;
constexpr uint32 kQueries = 1000;

// Builds both sides from the same integer vertices; polygons[i] and boxes[i] describe the same
// area and must stay in step. The fixed seed repeats the same scene on each run with the same
// standard library.
struct AreaSet {
    AreaSet() : tile(new CAreaTile(0x80))
    {
        std::mt19937 rng(96);
        tile->Resize(kAreas);
        for (uint32 i = 0; i < kAreas; ++i) {
            const uint32 n = std::uniform_int_distribution<uint32>(8, 32)(rng);
            const int cx = std::uniform_int_distribution<int>(0, 100000)(rng);
            const int cy = std::uniform_int_distribution<int>(0, 100000)(rng);
            const double r = std::uniform_real_distribution<double>(500, 3000)(rng);
            DBReader::TDrawArea* area = tile->GetNextArea(false);
            // One point more than the outline has vertices, to close the ring; the memory comes
            // from the tile, and nothing here frees it.
            auto* points = static_cast<pz::Vec2<int>*>(tile->Alloc((n + 1) * uint32(sizeof(pz::Vec2<int>))));
            BPolygon polygon;
            for (uint32 k = 0; k <= n; ++k) {
                // With n = 8, k runs to 8 and k % n returns to 0, so the last point equals the
                // first exactly, without rounding differences.
                const double a = 2 * M_PI * double(k % n) / n;
                points[k] = pz::Vec2<int>(cx + int(r * std::cos(a)), cy + int(r * std::sin(a)));
                bg::append(polygon.outer(), BPoint(points[k].x, points[k].y));
            }
            // Rising angles run counterclockwise, while this polygon type expects clockwise rings
            // by default; correct reverses them.
            bg::correct(polygon);
            area->m_pPoints = points;
            area->m_uiNumPoints = uint16(n + 1);
            // Must match the type that HitOurs asks for, or its queries would look for other areas
            // than these.
            area->m_uiType = 1;
            tile->Finished(area);
            polygons.push_back(polygon);
            boxes.push_back(pz::Envelope<int>(points, n + 1));
        }
        // Points come from the same square as the centres. The outlines' areas add up to roughly
        // that of the square, so queries include both hits and misses.
        for (uint32 q = 0; q < kQueries; ++q)
            queries.push_back(pz::Vec2<int>(std::uniform_int_distribution<int>(0, 100000)(rng),
                                            std::uniform_int_distribution<int>(0, 100000)(rng)));
    }
    std::unique_ptr<CAreaTile> tile;
    std::vector<BPolygon> polygons;
    std::vector<pz::Envelope<int>> boxes;
    std::vector<pz::Vec2<int>> queries;
};

std::unique_ptr<AreaSet> g_set;

void HitOurs(benchmark::State& state)
{
    for (auto _ : state) {
        uint32 hits = 0;
        for (const pz::Vec2<int>& q : g_set->queries) {
            pz::Envelope<int> e;
            // The call takes a rectangle, so the point becomes the centre of a box 20 units wide:
            // x = 500 gives 490 to 510.
            e.left = q.x - 10;
            e.right = q.x + 10;
            e.top = q.y - 10;
            e.bottom = q.y + 10;
            hits += g_set->tile->IsLayerSelected(e, 1);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void HitPeer(benchmark::State& state)
{
    for (auto _ : state) {
        uint32 hits = 0;
        for (const pz::Vec2<int>& q : g_set->queries) {
            const BPoint p(q.x, q.y);
            for (size_t i = 0; i < g_set->polygons.size(); ++i) {
                const pz::Envelope<int>& b = g_set->boxes[i];
                // Left and top edges count as inside, right and bottom do not. The cheap
                // comparisons come first, so the polygon test runs only for points within the box.
                if (b.left <= q.x && q.x < b.right && b.top <= q.y && q.y < b.bottom && bg::within(p, g_set->polygons[i])) {
                    ++hits;
                    // The first area hit settles the query; a miss costs a pass over all 1000
                    // boxes.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void RegisterAll()
{
    // The benchmarks use the set without a null check, so it must exist before they run; building
    // it here also keeps it out of the timings.
    g_set.reset(new AreaSet());
    benchmark::RegisterBenchmark("HitTest/peer/queries", HitPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("HitTest/ours/queries", HitOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The last callback releases the set, and with it the tile, rather than leaving that to static
    // destruction.
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, [] { g_set.reset(); });
}

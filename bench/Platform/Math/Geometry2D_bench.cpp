// The int nearest-point searches of pz::Geometry2D beside Boost.Geometry on the same engine
// coordinates: one segment (our SegmentPoint, Boost's comparable_distance point-segment) and
// polylines of 10 to 10,000 vertices (PolylinePoint plain and filtered, Boost's
// comparable_distance point-linestring and a per-segment loop with the same filter). The Boost
// of this system has no closest_points, so it measures the squared distance where we also
// construct the point. The summary gives the ratio pz/boost of each pair.
#include "support/BenchMain.h"
#include <Platform/Math/Geometry2D.h>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<int>;
using BSegment = bg::model::segment<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using G = pz::Geometry2D<int>;
using V = pz::Vec2<int>;

constexpr int kQueries = 256;

struct Data {
    std::vector<V> line;
    std::vector<V> queries;
    BLine bline;
    std::vector<BPoint> bqueries;
};

// A random walk in engine coordinates (steps below 2,000 units, some 60 m) and queries near it.
Data Make(int vertices, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-2000, 2000), near(-20000, 20000);
    Data d;
    V at(42000000, 160000000);
    for (int i = 0; i < vertices; ++i) {
        d.line.push_back(at);
        d.bline.push_back(BPoint(at.x, at.y));
        at = V(at.x + step(rng), at.y + step(rng));
    }
    for (int i = 0; i < kQueries; ++i) {
        const V& v = d.line[std::size_t(i) % d.line.size()];
        const V q(v.x + near(rng), v.y + near(rng));
        d.queries.push_back(q);
        d.bqueries.push_back(BPoint(q.x, q.y));
    }
    return d;
}

// Accepts segments pointing east or north: half of them, as a direction filter would.
bool Heading(const V& a, const V& b, const V&, bool&) { return b.x >= a.x || b.y >= a.y; }

void SegmentOurs(benchmark::State& state)
{
    const Data d = Make(kQueries + 1, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % kQueries;
        benchmark::DoNotOptimize(G::SegmentPoint(d.line[k], d.line[k + 1], d.queries[k]));
    }
}

void SegmentBoost(benchmark::State& state)
{
    const Data d = Make(kQueries + 1, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % kQueries;
        const BSegment s(d.bline[k], d.bline[k + 1]);
        benchmark::DoNotOptimize(bg::comparable_distance(d.bqueries[k], s));
    }
}

void PolylineOurs(benchmark::State& state)
{
    const Data d = Make(int(state.range(0)), 2);
    std::size_t i = 0;
    unsigned int segment = 0;
    for (auto _ : state) {
        const V& q = d.queries[i++ % kQueries];
        benchmark::DoNotOptimize(G::PolylinePoint(d.line.data(), unsigned(d.line.size()), q, &segment, false));
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}

void PolylineBoost(benchmark::State& state)
{
    const Data d = Make(int(state.range(0)), 2);
    std::size_t i = 0;
    for (auto _ : state) {
        const BPoint& q = d.bqueries[i++ % kQueries];
        benchmark::DoNotOptimize(bg::comparable_distance(q, d.bline));
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}

void FilteredOurs(benchmark::State& state)
{
    const Data d = Make(int(state.range(0)), 3);
    const G::TPolylineFilter filter(&Heading);
    std::size_t i = 0;
    unsigned int segment = 0;
    for (auto _ : state) {
        const V& q = d.queries[i++ % kQueries];
        benchmark::DoNotOptimize(G::PolylinePoint(d.line.data(), unsigned(d.line.size()), q, filter, &segment, false));
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}

// The same search written over Boost: the squared distance per segment, the filter (type-erased
// too) for every strictly nearer one. Boost gives no nearest point, so the filter sees the query.
void FilteredBoost(benchmark::State& state)
{
    const Data d = Make(int(state.range(0)), 3);
    const std::function<bool(const V&, const V&, const V&, bool&)> filter(&Heading);
    std::size_t i = 0;
    for (auto _ : state) {
        const BPoint& q = d.bqueries[i++ % kQueries];
        const V vq(bg::get<0>(q), bg::get<1>(q));
        double best = std::numeric_limits<double>::max();
        std::size_t segment = 0;
        bool more = true;
        for (std::size_t k = 0; k + 1 < d.bline.size() && more; ++k) {
            const double c = bg::comparable_distance(q, BSegment(d.bline[k], d.bline[k + 1]));
            if (c < best && filter(d.line[k], d.line[k + 1], vq, more)) {
                best = c;
                segment = k;
            }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(segment);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost", "pz", [] {
        benchmark::RegisterBenchmark("segment/boost/", &SegmentBoost);
        benchmark::RegisterBenchmark("segment/pz/", &SegmentOurs);
        for (int n : {10, 100, 1000, 10000}) {
            benchmark::RegisterBenchmark("polyline/boost/", &PolylineBoost)->Arg(n);
            benchmark::RegisterBenchmark("polyline/pz/", &PolylineOurs)->Arg(n);
            benchmark::RegisterBenchmark("filtered/boost/", &FilteredBoost)->Arg(n);
            benchmark::RegisterBenchmark("filtered/pz/", &FilteredOurs)->Arg(n);
        }
    });
}

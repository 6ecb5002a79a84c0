// Grouping 5,000 symbol squares (24 px, margin 6) on a 1920 x 1080 view: the head-id mask (clear,
// then one lookup per symbol, heads painted) beside Boost.Geometry's R-tree of the head squares
// (an overlap query per symbol, heads inserted). Both make the same groups; "groups" shows it.
#include "support/BenchMain.h"

#include <Sphere/Labels/SymbolGroupMask.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;

constexpr int kW = 1920, kH = 1080, kSymbols = 5000, kIcon = 24, kMargin = 6;

// Made per benchmark: a static platform vector would outlive the platform's heap.
pz::vector<pz::Envelope<int>> MakeSquares()
{
    pz::vector<pz::Envelope<int>> out;
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> xs(0, kW - 1), ys(0, kH - 1);
    for (int i = 0; i < kSymbols; ++i)
        out.push_back(symbolgroups::Square(pz::Vec2<int>(xs(rng), ys(rng)), kIcon));
    return out;
}

void GroupOurs(benchmark::State& state)
{
    const pz::vector<pz::Envelope<int>> squares = MakeSquares();
    pz::SoftDrawContext16 mask;
    if (!mask.Create(kW, kH, pz::Offscreen::otMemory)) {
        state.SkipWithError("mask");
        return;
    }
    pz::vector<short> headOf;
    pz::vector<bool> isHead;
    short groups = 0;
    for (auto _ : state) {
        symbolgroups::Clear(mask);
        groups = symbolgroups::GroupInOrder(mask, squares, kMargin, 0, headOf, isHead);
        benchmark::DoNotOptimize(headOf.data());
    }
    state.counters["groups"] = groups;
}

void GroupRtree(benchmark::State& state)
{
    // The mask is half-open; the R-tree's boxes are closed, so each keeps its last pixel only.
    auto box = [](const pz::Envelope<int>& e, int grow) {
        return TBox(TPoint(e.left - grow, e.top - grow), TPoint(e.right - 1 + grow, e.bottom - 1 + grow));
    };
    const pz::vector<pz::Envelope<int>> squares = MakeSquares();
    std::vector<std::pair<TBox, int>> hits;
    std::vector<int> headOf(kSymbols);
    int groups = 0;
    for (auto _ : state) {
        bgi::rtree<std::pair<TBox, int>, bgi::quadratic<16>> heads;
        groups = 0;
        for (std::size_t i = 0; i < squares.size(); ++i) {
            const pz::Envelope<int>& s = squares[i];
            hits.clear();
            heads.query(bgi::intersects(box(s, kMargin)), std::back_inserter(hits));
            if (!hits.empty()) {
                headOf[i] = hits.front().second;
                continue;
            }
            headOf[i] = ++groups;
            heads.insert({box(s, 0), groups});
        }
        benchmark::DoNotOptimize(headOf.data());
    }
    state.counters["groups"] = groups;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "ours", [] {
        benchmark::RegisterBenchmark("Group5000/rtree/1920x1080", GroupRtree)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Group5000/ours/1920x1080", GroupOurs)->Unit(benchmark::kMillisecond);
    }, true);
}

// Grouping 5,000 symbol squares (24 px, margin 6) on a 1920 x 1080 view: the head-id mask (clear,
// then one lookup per symbol, heads painted) beside Boost.Geometry's R-tree of the head squares
// (an overlap query per symbol, heads inserted). Both make the same groups; "groups" shows it.
#include "support/BenchMain.h"

#include <Sphere/Labels/SymbolGroupMask.h>

#include "support/RtreeGroups.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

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
    const pz::vector<pz::Envelope<int>> squares = MakeSquares();
    std::vector<int> headOf;
    int groups = 0;
    for (auto _ : state) {
        groups = qorbench::GroupByRtree(squares, kMargin, headOf);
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

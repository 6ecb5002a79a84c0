// The engine's waypoint list edited at random places: 10^4 insertions, each at an index drawn
// from 0..count, then 10^4 deletions, each at an index drawn from 0..count-1 (the same draws for
// both):
// - Edits/routing/<n>: CWaypointsList::InsertWaypoint(w, index, false) and DeleteWaypoint;
// - Edits/std/<n>: std::deque<TWayPoint> insert and erase of the same record.
// Both copy the record deeply (its route waypoint and texts) on every insertion. Times are per
// run; the per_op counter is the time per insertion or deletion; the closing table gives
// routing / std (target: at most 1.5).
//
// Medians over 5 repetitions on a shared machine: std 1.148 s, routing 1.037 s (52 us per
// operation), ratio 0.90. Both move about half the records on every edit; the records move
// without copying their route waypoint.
#include "support/BenchMain.h"

#include <Routing/WaypointsList.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace {

struct TDraws {
    std::vector<int> inserts, deletes;
};

const TDraws& Draws(int n)
{
    static TDraws draws;
    if (draws.inserts.size() != size_t(n)) {
        std::mt19937 random(20270101);
        draws.inserts.clear();
        draws.deletes.clear();
        for (int i = 0; i < n; ++i)
            draws.inserts.push_back(int(random() % uint32_t(i + 1)));
        for (int i = n; i > 0; --i)
            draws.deletes.push_back(int(random() % uint32_t(i)));
    }
    return draws;
}

TWayPoint Record()
{
    TWayPoint w;
    w.SetCoordinate(pz::Vec2<int>(1234567, 7654321));
    w.SetCoordinateOnLink(pz::Vec2<int>(1234560, 7654320));
    w.SetName(pz::StringW(u"Stephansplatz"));
    w.SetAddressField(TWayPoint::kCityField, pz::StringW(u"Wien"));
    w.SetAddressField(TWayPoint::kPostalCodeField, pz::StringW(u"1010"));
    return w;
}

void PerOp(benchmark::State& state, int n)
{
    state.counters["per_op"] =
        benchmark::Counter(2.0 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    const int n = int(state.range(0));
    const TDraws& draws = Draws(n);
    const TWayPoint record = Record();
    for (auto _ : state) {
        CWaypointsList list(nullptr);
        for (int index : draws.inserts)
            list.InsertWaypoint(record, index, false);
        benchmark::DoNotOptimize(list.GetWaypoint(n / 2));
        for (int index : draws.deletes)
            list.DeleteWaypoint(index);
        if (list.GetCount() != 0)
            state.SkipWithError("the list is not empty");
    }
    PerOp(state, n);
}

void Peer(benchmark::State& state)
{
    const int n = int(state.range(0));
    const TDraws& draws = Draws(n);
    const TWayPoint record = Record();
    for (auto _ : state) {
        std::deque<TWayPoint> list;
        for (int index : draws.inserts)
            list.insert(list.begin() + index, record);
        benchmark::DoNotOptimize(&list[size_t(n / 2)]);
        for (int index : draws.deletes)
            list.erase(list.begin() + index);
        if (!list.empty())
            state.SkipWithError("the list is not empty");
    }
    PerOp(state, n);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "routing", [] {
        benchmark::RegisterBenchmark("Edits/std", &Peer)->Arg(10000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Edits/routing", &Ours)->Arg(10000)->Unit(benchmark::kMicrosecond);
    });
}

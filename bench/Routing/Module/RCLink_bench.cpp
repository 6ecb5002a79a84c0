// A computed route's calculation links as the path conversion makes them and the route releases
// them: 10^4 links per route, each allocated, filled as the conversion fills it and appended to
// the route's link deque, then the route's calculation data released (every link deleted
// through the interface):
// - Links/routing/<n>: CRCLink in CBaseRoute's pz::deque<IRCLink*>;
// - Links/std/<n>: a plain record of the same members (its junction models in a
//   std::unique_ptr'd std::deque) in a std::deque<std::unique_ptr<...>>, made with
//   std::make_unique.
// Times are per route; the per_link counter is the time per link; the closing table gives
// routing / std (target: at most 1.5).
//
// Medians over 5 repetitions on a shared machine: std 351 us, routing 474 us (47 ns per link),
// ratio 1.35. The gap is the pool allocator's allocation and free of each link beside glibc's
// and the virtual destructor.
#include "support/BenchMain.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/RDAbstractGeometry.h>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

namespace {

// The peer's record: CRCLink's members without the interface.
struct TPlainLink {
    uint64 m_uuid = ~uint64(0);
    int32 m_nTurnCost = 0;
    double m_dSpeedMS = 0.0;
    uint32 m_nLengthM = 0;
    bool m_bInverse = false;
    uint8 m_nRestrictedAccess = 0;
    uint16 m_nAccessFlags = 0x7000;
    bool m_bInsideJunction = false;
    uint16 m_nWaypointIndex = 0xFFFF;
    uint16 m_nRoutingAttr = 0xFFFF;
    std::unique_ptr<std::deque<CRDAbstractGeometry*>> m_pAbstractGeometries;
    uint8 m_nDecisionMark = 0;
    int32 m_nDistanceFromAGM = 0;
    int32 m_nTravelTimeS = 0;
    int32 m_nTrafficDelayMS = 0;
};

template <class L> void Fill(L& link, int64_t i)
{
    link.m_uuid = (uint64(i) << 32) | uint64(i * 7);
    link.m_nTurnCost = int32(i & 7);
    link.m_dSpeedMS = 13.9;
    link.m_nLengthM = uint32(100 + (i & 63));
    link.m_bInverse = (i & 1) != 0;
    link.m_nRoutingAttr = uint16(i & 0xFF);
    link.m_nTravelTimeS = int32(8 + (i & 7));
}

void Ours(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        CBaseRoute route;
        CBaseRoute::CRCData* data = route.GetRCData();
        for (int64_t i = 0; i < n; ++i) {
            CRCLink* link = new CRCLink();
            Fill(*link, i);
            data->m_links.push_back(link);
        }
        benchmark::DoNotOptimize(data->m_links.back());
        route.ReleaseRouteCalculationData();
    }
    state.counters["per_link"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void Peer(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        std::deque<std::unique_ptr<TPlainLink>> links;
        for (int64_t i = 0; i < n; ++i) {
            std::unique_ptr<TPlainLink> link = std::make_unique<TPlainLink>();
            Fill(*link, i);
            links.push_back(std::move(link));
        }
        benchmark::DoNotOptimize(links.back().get());
        links.clear();
    }
    state.counters["per_link"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "routing", [] {
        benchmark::RegisterBenchmark("Links/std", &Peer)->Arg(10000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Links/routing", &Ours)->Arg(10000)->Unit(benchmark::kMicrosecond);
    });
}

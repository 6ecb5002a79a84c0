// A leg of the progressive calculation module taken from its leg cache beside the same leg searched
// again, on a street grid (tools/RoadNet, 101 × 101 nodes, per-direction speeds of 20-110 km/h),
// 20 pairs of links 5 km apart:
// - Leg/search/5km: the module's Init and DoTransition for the one leg (state made beforehand);
// - Leg/cache/5km: the cache's GetRouteLinks copying that leg onto a new route.
// Times are per leg in milliseconds; the closing table gives the ratio cache / search.
//
// One run on a shared machine: search 13.1 ms (p50 12.8, p95 16.9); cache 0.008 ms; ratio 0.0006.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCalculationModule_Progressive.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<qorbench::TGridMap>& Grid()
{
    static std::unique_ptr<qorbench::TGridMap> grid;
    if (!grid) {
        roadnet::TGridOptions o;
        o.seed = 7;
        o.unified = false;
        o.sphericalLengths = true;
        o.rows = o.columns = 101;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        grid.reset(new qorbench::TGridMap("grid", o, DBReader::eDBAccessShared));
    }
    return grid;
}

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void RunLeg(benchmark::State& state, bool cached)
{
    qorbench::TGridMap& grid = *Grid();
    if (!grid.tools) {
        state.SkipWithError("no network");
        return;
    }
    const std::vector<qorbench::TLinkPair> pairs = grid.Pairs(5.0, 20);
    for (auto _ : state) {
        std::vector<double> ms;
        size_t failed = 0;
        for (const qorbench::TLinkPair& p : pairs) {
            pz::shared_ptr<TRouteStateVector> routeState = TRouteStateVector::Produce(grid.tools, grid.params.get());
            if (!routeState) {
                ++failed;
                continue;
            }
            for (const auto& stop : {std::make_pair(p.start, p.ps), std::make_pair(p.dest, p.pd)}) {
                pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(1);
                grid.Place(*wp, stop.first, stop.second);
                routeState->m_pWaypoints->GetWaypoints().push_back(wp);
            }
            CRouteCalculationModule_Progressive module;
            auto t0 = Clock::now();
            const bool ok = module.Init(routeState) && module.DoTransition(routeState, nullptr);
            if (!cached)
                ms.push_back(Ms(t0));
            if (!ok) {
                ++failed;
                continue;
            }
            if (cached) {
                const auto& wps = routeState->m_pWaypoints->GetWaypoints();
                CBaseRoute copy;
                t0 = Clock::now();
                const bool found = module.GetRoutesCache()->GetRouteLinks(
                    static_cast<const CRouteWaypoint*>(wps[0].get()), static_cast<const CRouteWaypoint*>(wps[1].get()),
                    routeState->m_pPreferences->GetTransportMode(), &copy);
                ms.push_back(Ms(t0));
                failed += !found;
            }
        }
        qorbench::TimeCounters(state, ms);
        state.counters["failed"] = double(failed);
    }
}

void Register(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "search", "cache",
        [] {
            Register(benchmark::RegisterBenchmark("Leg/search/5km", [](benchmark::State& s) { RunLeg(s, false); }));
            Register(benchmark::RegisterBenchmark("Leg/cache/5km", [](benchmark::State& s) { RunLeg(s, true); }));
        },
        false, [] { Grid().reset(); });
}

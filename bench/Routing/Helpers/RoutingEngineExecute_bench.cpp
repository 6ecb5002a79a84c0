// The routing engine's Execute of car requests between links about 10 km apart on a street grid
// of 10^5 links (tools/RoadNet, as the graph search's own benchmark makes it: per-direction speeds
// of 20-110 km/h, turn costs, ferries, motorways, one-ways, lengths on the sphere):
// - Execute/engine/1e5links/10km: Execute per request, fresh state as the live route gives each
//   run, through the recording pipeline (tests/support/RoutePipelineFakes) whose calculation
//   module is the least one over the graph search (the route calculation modules have not landed);
//   counters p50 and p95 (ms), the search's own mean (search_ms: search and path conversion inside
//   the module) and the pipeline's share of Execute beyond it (percent: file caches, traffic wait,
//   modules, log lines, memory compaction), and the requests that failed;
// - Execute/boost/1e5links/10km: the floor, Boost.Graph's dijkstra_shortest_paths over the same
//   network's edge-based graph in memory (weights asked of the same link evaluator beforehand),
//   stopped once no destination can improve; counters p50 and p95.
// The closing table gives Execute's ratio to the floor.
//
// One run on a shared machine (p50 / p95 ms, ratio of means):
//   Execute: 100 / 127, of which the search 82.9 (mean), the pipeline beyond it 7.2 %
//   Boost:   10.2 / 21.9
//   ratio 7.43 (the search alone is about 6.8 against the same floor, see ComputeRoute_bench)
// The pipeline's share beyond the search holds the reader's file caches grown to 1500 chunks and
// shrunk back to 50, the memory compaction, the recording modules and the log lines.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/RoutingEngine.h>

#include "support/RoadNetOracle.h"
#include "support/RoutePipelineFakes.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The engine with the members a run sets.
class CBenchEngine : public CRoutingEngine {
public:
    CBenchEngine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_stateVector;
};

using TPair = qorbench::TLinkPair;

// The grid as the graph search's benchmark makes it, with its reference and the pairs.
roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    o.rows = o.columns = 233;
    o.ferriesPerMille = 20;
    o.motorwaysPerMille = 50;
    o.minSpeed = 20;
    o.maxSpeed = 110;
    o.perDirection = true;
    o.maxTurn = 15;
    return o;
}

struct TNet : qorbench::TGridMap {
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    std::vector<TPair> pairs;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessRouting)
    {
        oracle = qorbench::PricedOracle(Net(), graph, map, tools.get(), prefs);
        if (!oracle) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        pairs = Pairs(10, 20);
        valid = true;
    }
};

std::unique_ptr<TNet>& Cached()
{
    static std::unique_ptr<TNet> net;
    return net;
}

TNet* Net()
{
    std::unique_ptr<TNet>& net = Cached();
    if (!net)
        net.reset(new TNet());
    return net->valid ? net.get() : nullptr;
}

double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

void RunEngine(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    qortest::ScopedRoutePipeline pipeline;
    for (auto _ : state) {
        std::vector<double> ms, search;
        uint32_t failed = 0;
        for (const TPair& p : net->pairs) {
            std::unique_ptr<CBenchEngine> engine(new CBenchEngine());
            engine->Waypoints()->Add(TWayPoint());
            engine->Waypoints()->Add(TWayPoint());
            net->Place(*engine->Waypoints()->GetWaypoint(0)->GetRouteWpt(), p.start, p.ps);
            net->Place(*engine->Waypoints()->GetWaypoint(1)->GetRouteWpt(), p.dest, p.pd);
            engine->m_dbTools = net->tools;
            engine->m_stateVector = TRouteStateVector::Produce(net->tools, nullptr);
            engine->m_prefModule = pz::make_shared<qortest::ExecutePreferencesModule>(&pipeline);
            // The search writes the waypoints' own members.
            const auto inner = qortest::SearchCalculation(
                &net->prefs, {static_cast<CRouteWaypoint*>(engine->Waypoints()->GetWaypoint(0)->GetRouteWpt().get()),
                              static_cast<CRouteWaypoint*>(engine->Waypoints()->GetWaypoint(1)->GetRouteWpt().get())});
            double searchMs = 0;
            pipeline.calculation = [&](const pz::shared_ptr<TRouteStateVector>& s, TOrigRouteData* original) {
                const auto t0 = Clock::now();
                const bool ok = inner(s, original);
                searchMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                return ok;
            };
            pipeline.journal.clear();
            const auto t0 = Clock::now();
            engine->Execute();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            search.push_back(searchMs);
            failed += engine->GetError() != 0;
            pipeline.calculation = nullptr;
            pipeline.preferencesModules.clear();
            pipeline.waypointModules.clear();
        }
        qorbench::TimeCounters(state, ms);
        const double total = Mean(ms), inSearch = Mean(search);
        state.counters["search_ms"] = inSearch;
        state.counters["pipeline_pct"] = total > 0 ? 100.0 * (total - inSearch) / total : 0;
        state.counters["failed"] = failed;
    }
}

void RunBoost(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    qorbench::CEarlyStopDijkstra boost(*net->oracle, net->graph);
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TPair& p : net->pairs) {
            uint64_t examined = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(boost.Query(p.start, p.ps, p.dest, p.pd, examined));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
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
        argc, argv, "floor:boost", "engine",
        [] {
            Register(benchmark::RegisterBenchmark("Execute/boost/1e5links/10km", RunBoost));
            Register(benchmark::RegisterBenchmark("Execute/engine/1e5links/10km", RunEngine));
        },
        false, [] { Cached().reset(); });
}

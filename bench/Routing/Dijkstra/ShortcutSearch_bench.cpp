// The graph search between waypoints 100 km apart (ComputeRoute, reading the map's routing
// records, its limits narrowing each side to the coarse levels) on a levelled grid of about 10^6
// links written with the road hierarchy (tools/RoadNet: levels 0 to 4 with motorways along every
// 64th row and column, the roads of levels 0..2 whole, the local ones with a link in 14 left out
// and one in 11 one way, turn costs; the writer's shortcuts over the chains of levels 0..2):
// - ShortcutSearch/routing/1e6links/100km: our search over the map with its shortcuts, per query;
//   counters p50 and p95 (ms), links read (mean), the queries that failed, the route error met,
//   and how far its cost lies above the cheapest (mean and largest percent: the level jumps give
//   up exactness for speed);
// - ShortcutSearch/boost/1e6links/100km: Boost.Graph's dijkstra_shortest_paths over the same
//   network's flat edge-based graph (no shortcuts, every level; weights asked of the same link
//   evaluator beforehand), stopped once no target can improve; counters p50, p95 and vertices
//   examined.
// Times are per query in milliseconds; the closing table gives the ratio of the means.
//
// One run on a shared machine at the head (10 pairs, p50 / p95 ms; the writer's shortcuts named
// by their end components):
//   ours 32.5 / 109, 46,300 links read, no failure, cost -0.06 % from the cheapest on average
//   (worst +0.34 %: a shortcut's whole km/h misses its components' time either way);
//   Boost 1,282 / 1,616, 1.53 million vertices examined; ratio of the means 0.03 (41 / 1,214 ms).
// (Before the middle components stopped naming their shortcut: ours 103 / 176, ratio 0.09.)
// (The grid's own exact chains over an unbroken motorway lattice gave 63 / 83 ms, 30,200 links,
// 0 %, ratio 0.05; with gaps and one-ways those chains broke and every pair ended with error 1.)
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>

#include "support/RoadNetOracle.h"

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
constexpr double kKm = 100;
constexpr uint32_t kPairs = 10;

using qorbench::TLinkPair;

// The grid written with its shortcuts and opened, its reference and its pairs; made once the
// platform is up (it takes a while).
struct TNet {
    std::unique_ptr<roadnet::Grid> grid;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    qorbench::TSearchPrefs prefs;
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    std::unique_ptr<qorbench::CEarlyStopDijkstra> boost;
    std::vector<TLinkPair> pairs;
    bool valid = false;

    const roadnet::TNetwork& Net() const { return grid->Network(); }

    TNet()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 737;
        o.seed = 7;
        o.levelEvery = 64;
        o.maxTurn = 15;
        // The major roads whole, the local ones with their gaps and one-ways; the writer builds
        // the shortcuts over the chains of levels 0..2.
        o.wholeMajorRoads = true;
        o.hierarchy = true;
        grid.reset(new roadnet::Grid(o));
        graph = roadnet::BuildEdgeGraph(Net());
        if (!qorbench::OpenNetwork("grid", Net(), map, tools))
            return;
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
        // Priced by the evaluator a search of these preferences makes.
        TLinkPair first;
        first.dest = 1;
        qorbench::TRouteSearch priced;
        if (!priced.Prepare(map, Net(), tools.get(), prefs, first) || !priced.search.GetLinkEval()) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        oracle.reset(new qortest::RoadNetOracle(Net(), graph, *priced.search.GetLinkEval()));
        boost.reset(new qorbench::CEarlyStopDijkstra(*oracle, graph));
        pairs = qorbench::LinkPairs(Net(), kKm, kPairs, 100017);
        valid = true;
    }
    ~TNet()
    {
        boost.reset();
        oracle.reset();
        tools.reset();
        map.Close();
    }

    // Boost's cheapest cost of a pair on the flat graph.
    uint64_t Boost(const TLinkPair& p, uint64_t& examined)
    {
        return boost->Query(p.start, p.ps, p.dest, p.pd, examined);
    }
};

std::unique_ptr<TNet>& Cached()
{
    static std::unique_ptr<TNet> net;
    return net;
}

// The network, made on first use; null (the run skipped) without one.
TNet* Net(benchmark::State& state)
{
    std::unique_ptr<TNet>& net = Cached();
    if (!net)
        net.reset(new TNet());
    if (net->valid)
        return net.get();
    state.SkipWithError("no network");
    return nullptr;
}

void RunOurs(benchmark::State& state)
{
    TNet* net = Net(state);
    if (!net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0, excess = 0, worst = 0;
        uint32_t failed = 0, compared = 0;
        int32 error = 0;
        for (const TLinkPair& p : net->pairs) {
            qorbench::TRouteSearch run;
            if (!run.Prepare(net->map, net->Net(), net->tools.get(), net->prefs, p)) {
                state.SkipWithError("no search");
                return;
            }
            CRoutingDijkstra& search = run.search;
            const auto t0 = Clock::now();
            const bool ok = search.ComputeRoute(0);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            links += search.GetLimits().GetLinksRead();
            error = std::max(error, run.collection.GetError());
            uint64_t examined = 0;
            const uint64_t cheapest = net->Boost(p, examined);
            if (!ok) {
                ++failed;
                continue;
            }
            if (cheapest == qortest::RoadNetOracle::kUnreachable || cheapest == 0)
                continue;
            const double over = 100.0 * (double(search.GetMeetTracker().m_bestMeetCost) - double(cheapest)) /
                                double(cheapest);
            excess += over;
            worst = std::max(worst, over);
            ++compared;
        }
        qorbench::TimeCounters(state, ms);
        state.counters["links_read"] = net->pairs.empty() ? 0 : links / double(net->pairs.size());
        state.counters["failed"] = failed;
        state.counters["error"] = error;
        state.counters["excess_pct"] = compared ? excess / compared : 0;
        state.counters["worst_excess_pct"] = worst;
    }
}

void RunBoost(benchmark::State& state)
{
    TNet* net = Net(state);
    if (!net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        double examined = 0;
        for (const TLinkPair& p : net->pairs) {
            uint64_t n = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(net->Boost(p, n));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            examined += double(n);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["examined"] = net->pairs.empty() ? 0 : examined / double(net->pairs.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "routing",
        [] {
            for (const char* who : {"boost", "routing"})
                benchmark::RegisterBenchmark((std::string("ShortcutSearch/") + who + "/1e6links/100km").c_str(),
                                             who[0] == 'b' ? RunBoost : RunOurs)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
        },
        false, [] { Cached().reset(); });
}

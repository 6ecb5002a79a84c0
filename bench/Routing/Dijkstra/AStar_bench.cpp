// The graph search with its A* estimate switched off, variable (the car's) and simplified (the
// flat distance, path algorithm 1), under its limits, on a levelled grid of 10^6 links (tools/
// RoadNet: a motorway every 16 rows and columns over four finer levels at 110 to 30 km/h,
// lengths on the sphere, its lattice stretched four times to about 600 x 290 km), pairs of links
// 1, 10, 100 and 500 km apart:
// - AStar/boost/<distance>: Boost.Graph's astar_search over the same network's edge-based graph
//   (weights asked of the search's evaluator beforehand) from the start link's two directions,
//   with the straight-line estimate (haversine to the destination priced by the evaluator's
//   GetAstarCost, as ours), stopped once the vertex it takes next cannot improve on a destination
//   it reached; counters p50, p95 (ms) and vertices examined;
// - AStar/routing/<distance> (variable), AStar/routing_off/..., AStar/routing_simplified/...:
//   ComputeRoute per query; counters p50 and p95 (ms), links read (mean), the settled-edge tables'
//   bytes (largest), the time ratio to Boost's mean on the same pairs (target for the variable
//   A*: at most 3) and the cost ratio (mean of ours over Boost's, the limits' and the stop rule's
//   price), with the queries that failed and the largest route error.
//
// One run on a shared (busy) machine, peak 2.9 GB resident (p50 / p95 ms; links read; time ratio
// to Boost's mean; cost ratio):
//   1 km:   Boost 4.9 / 5.6 (12 examined); variable 0.31 / 0.76, 164 links, 0.06; off 0.34 / 0.73,
//           228 links; simplified 0.23 / 0.65, 164 links; all at Boost's cost
//   10 km:  Boost 5.8 / 6.7 (835); variable 6.4 / 12.0, 5,450 links, 1.23; off 5.5 / 11.6, 3,490
//           links, 0.97; simplified as the variable; all at Boost's cost
//   100 km: Boost 115 / 157 (97,000); variable 397 / 610, 159,000 links, 3.63, cost 1.010; off 377
//           / 516, 144,000 links, 3.42, cost 1.013; simplified 374 / 581, 3.50, cost 1.010
//   500 km: Boost 1,900 / 2,070 (1.20 million); variable 6,250 / 6,620, 1.21 million links, 3.21,
//           cost 1.009; off 4,740 / 4,950, 1.16 million links, 2.64; simplified 6,160 / 6,880, 3.35
//   settled-edge tables 0.16, 13.6, 20.4 and 34.1 MB by distance, the same for every variant.
// The variable A* misses its target of 3 over 100 km and more: it reads about as many links as
// Boost examines vertices (1.6 times at 100 km, where the limits' rows shape both searches), at
// some 2.5 to 4 us a link against about 1 us a vertex, and its stop costs, widened by the error
// percent (35 % at 100 km, 20 % from 150 km), let it read more links than the search with the
// estimate switched off, whose stop costs end at the meeting link.
// Since then the search keeps the records it decoded (up to 2^18 of them), loads the next
// entry's kept record and slots while one settles, and a cheaper sift-down. Pinned, on a busy
// machine, variable A* against Boost (ours mean per query; ratio, its range over the runs):
//   100 km: before 142-158 ms, 1.9-2.1; after 142-156 ms, 1.8-2.0 (no change)
//   500 km: before 4.09-4.60 s, 2.6-3.4; after 3.05-3.48 s, 2.0-2.6 (the larger record cache:
//           most of its 1.2 million reads are stale entries of links read before)
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/LinkEvalTestSupport.h"
#include "support/RouteSearchBench.h"
#include "support/RoadNetOracle.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qortest::RoadNetOracle;

// Car preferences with what the search asks beyond the evaluators, the path algorithm settable.
struct TPrefs : qorbench::TSearchPrefs {
    int pathAlgorithm = 0;
    int GetPathAlgorithm() const override { return pathAlgorithm; }
};

enum EVariant { eOff, eVariable, eSimplified };

using qorbench::TimeCounters;
using TPair = qorbench::TLinkPair;

double MeanMs(const std::vector<double>& ms)
{
    double sum = 0;
    for (double t : ms)
        sum += t;
    return ms.empty() ? 0 : sum / double(ms.size());
}

// The levelled grid stretched in place: nodes and shape points scaled about the first node,
// lengths measured again on the sphere.
void Stretch(roadnet::TNetwork& net, int64_t factor)
{
    const roadnet::TPoint origin = net.nodes.front();
    const auto scale = [&](roadnet::TPoint& p) {
        p.first = origin.first + (p.first - origin.first) * factor;
        p.second = origin.second + (p.second - origin.second) * factor;
    };
    for (roadnet::TPoint& p : net.nodes)
        scale(p);
    std::vector<roadnet::TPoint> shape;
    for (roadnet::TLink& l : net.links) {
        for (roadnet::TPoint& p : l.via)
            scale(p);
        shape.assign(1, net.nodes[l.from]);
        shape.insert(shape.end(), l.via.begin(), l.via.end());
        shape.push_back(net.nodes[l.to]);
        l.length = roadnet::PolylineLength(shape);
    }
}

// The network written as a map tree and opened, with its reference; made once the platform is up.
struct TNet {
    roadnet::TNetwork net;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    TPrefs prefs;
    // The pricing search's own records, which it keeps pointers to.
    CRouteWaypoint a{0}, b{0};
    CRouteCollectionData collection;
    CRouteProgressData progress;
    std::unique_ptr<CRoutingDijkstra> pricing;
    std::unique_ptr<RoadNetOracle> oracle;
    bool valid = false;

    TNet()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 737;
        o.seed = 7;
        o.levelEvery = 16;
        o.unified = false;
        o.sphericalLengths = true;
        net = roadnet::Grid(o).Network();
        Stretch(net, 4);
        {
            // The description goes before the graphs are made: with the map's parse it is the peak.
            std::string error;
            const std::string json = roadnet::RoutingDescription(net, error);
            if (json.empty() || !map.OpenJson(json)) {
                std::fprintf(stderr, "levelled grid: %s\n", json.empty() ? error.c_str() : map.Error().c_str());
                return;
            }
        }
        graph = roadnet::BuildEdgeGraph(net);
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
        // The evaluator a search of these preferences makes prices the reference and its estimate.
        Place(a, 0, 0.5);
        Place(b, 1, 0.5);
        CRoutingDjkProgress::Info info;
        info.m_segmentIndex = 0;
        info.m_progress = &progress;
        pricing.reset(new CRoutingDijkstra());
        if (!tools || !pricing->SetInfo(&a, &b, &prefs, &collection, tools.get(), info, nullptr, nullptr, 1, false,
                                        IRoutePreferencesModule::eAccessBoth, 0, false) ||
            !pricing->GetLinkEval()) {
            std::fprintf(stderr, "levelled grid: no search\n");
            return;
        }
        oracle.reset(new RoadNetOracle(net, graph, *pricing->GetLinkEval()));
        valid = true;
    }
    ~TNet()
    {
        oracle.reset();
        pricing.reset();
        tools.reset();
        map.Close();
    }

    void Place(CRouteWaypoint& wp, uint32_t link, double position) const
    {
        qortest::PlaceOnNetworkLink(wp, map, net, link, position);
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

// The network and a run's pairs; null, and the run skipped, without the network.
TNet* Setup(benchmark::State& state, double km, std::vector<TPair>& pairs)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return nullptr;
    }
    pairs = qorbench::LinkPairs(net->net, km, km >= 500 ? 6 : km >= 100 ? 10 : 20, uint32_t(km * 1000) + 29);
    return net;
}

// Boost's cost and mean time per distance, for our runs' ratios.
struct TBoostRun {
    std::vector<uint64_t> costs;
    double meanMs = 0;
};
std::map<int, TBoostRun>& BoostRuns()
{
    static std::map<int, TBoostRun> runs;
    return runs;
}

uint64_t BoostQuery(TNet& net, const TPair& p, uint64_t& examined)
{
    RoadNetOracle::TEnds sources, targets;
    for (bool forward : {true, false}) {
        const uint32_t s = roadnet::TEdgeGraph::Vertex(p.start, forward);
        const uint32_t d = roadnet::TEdgeGraph::Vertex(p.dest, forward);
        sources.emplace_back(s, net.oracle->StartCost(s, p.ps));
        targets.emplace_back(d, net.oracle->DestinationCost(d, p.pd));
    }
    return net.oracle->CheapestAStar(sources, targets,
                                     net.oracle->StraightLine(qortest::NetworkLinkPoint(net.net, p.dest, p.pd),
                                                              *net.pricing->GetLinkEval()),
                                     &examined);
}

void RunBoost(benchmark::State& state, double km)
{
    std::vector<TPair> pairs;
    TNet* net = Setup(state, km, pairs);
    if (!net)
        return;
    for (auto _ : state) {
        TBoostRun run;
        std::vector<double> ms;
        double examined = 0;
        for (const TPair& p : pairs) {
            uint64_t n = 0;
            const auto t0 = Clock::now();
            run.costs.push_back(BoostQuery(*net, p, n));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            examined += double(n);
        }
        TimeCounters(state, ms);
        state.counters["examined"] = pairs.empty() ? 0 : examined / double(pairs.size());
        run.meanMs = MeanMs(ms);
        BoostRuns()[int(km)] = run;
    }
}

void RunOurs(benchmark::State& state, double km, EVariant variant)
{
    std::vector<TPair> pairs;
    TNet* net = Setup(state, km, pairs);
    if (!net)
        return;
    const auto boost = BoostRuns().find(int(km));
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0, costRatio = 0;
        uint32_t failed = 0, compared = 0;
        int32 error = 0;
        double tableBytes = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const TPair& p = pairs[i];
            CRouteWaypoint start(0), dest(0);
            net->Place(start, p.start, p.ps);
            net->Place(dest, p.dest, p.pd);
            CRouteCollectionData collection;
            CRouteProgressData progress;
            CRoutingDjkProgress::Info info;
            info.m_segmentIndex = 0;
            info.m_progress = &progress;
            net->prefs.pathAlgorithm = variant == eSimplified ? 1 : 0;
            CRoutingDijkstra search;
            if (!search.SetInfo(&start, &dest, &net->prefs, &collection, net->tools.get(), info, nullptr, nullptr, 1,
                                false, IRoutePreferencesModule::eAccessBoth, 0, false)) {
                ++failed;
                continue;
            }
            search.GetAStar()->m_disabled = variant == eOff;
            const auto t0 = Clock::now();
            const bool ok = search.ComputeRoute(0);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            links += search.GetLimits().GetLinksRead();
            const CRutHashTable& table = search.GetHashTable();
            double bytes = 0;
            for (uint32 t = 0; t < table.m_tableCount; ++t)
                bytes += double(table.m_cores[t].m_size) * sizeof(SSetlEdge);
            tableBytes = std::max(tableBytes, bytes);
            error = std::max(error, collection.GetError());
            if (!ok) {
                ++failed;
                continue;
            }
            if (boost != BoostRuns().end() && i < boost->second.costs.size() &&
                boost->second.costs[i] != RoadNetOracle::kUnreachable) {
                costRatio += double(search.GetMeetTracker().m_bestMeetCost) / double(boost->second.costs[i]);
                ++compared;
            }
        }
        net->prefs.pathAlgorithm = 0;
        TimeCounters(state, ms);
        state.counters["links_read"] = pairs.empty() ? 0 : links / double(pairs.size());
        state.counters["table_MB"] = tableBytes / 1048576.0;
        state.counters["cost_ratio"] = compared ? costRatio / compared : 0;
        state.counters["time_ratio"] = boost != BoostRuns().end() && boost->second.meanMs > 0
                                           ? MeanMs(ms) / boost->second.meanMs
                                           : 0;
        state.counters["failed"] = failed;
        state.counters["error"] = error;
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
        argc, argv, "boost", "routing",
        [] {
            for (double km : {1.0, 10.0, 100.0, 500.0}) {
                const std::string d = std::to_string(int(km)) + "km";
                Register(benchmark::RegisterBenchmark(("AStar/boost/" + d).c_str(),
                                                      [km](benchmark::State& s) { RunBoost(s, km); }));
                const struct {
                    const char* name;
                    EVariant variant;
                } runs[] = {{"routing", eVariable}, {"routing_off", eOff}, {"routing_simplified", eSimplified}};
                for (const auto& r : runs) {
                    const EVariant v = r.variant;
                    Register(benchmark::RegisterBenchmark(("AStar/" + std::string(r.name) + "/" + d).c_str(),
                                                          [km, v](benchmark::State& s) { RunOurs(s, km, v); }));
                }
            }
        },
        false, [] { Cached().reset(); });
}

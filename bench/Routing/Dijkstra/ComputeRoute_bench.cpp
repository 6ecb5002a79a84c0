// The graph search between two waypoints (ComputeRoute, reading the map's routing records) on
// street grids of 10^5 and 10^6 links (tools/RoadNet: per-direction speeds of 20-110 km/h, turn
// costs, ferries, motorways, one-ways, lengths on the sphere), pairs of links 1, 10 and 100 km
// apart (100 km only on the larger grid, the smaller spans about 47 x 23 km):
// - ComputeRoute/routing/<grid>/<distance>: our search, per query; counters p50 and p95 (ms),
//   links read (mean), peak bytes of the platform heap during the search (largest), the
//   queries whose best meet cost differs from Boost's (must be 0), and the cost excess over
//   Boost's of the search's own cost and of its route driven (the route's links, shortcuts
//   expanded, priced on Boost's graph);
// - ComputeRoute/boost/<grid>/<distance>: Boost.Graph's dijkstra_shortest_paths over the same
//   network's edge-based graph in memory (weights asked of the same link evaluator beforehand,
//   stopped once no target can improve), from the start link's two directions to the
//   destination's; counters p50, p95 and vertices examined;
// - Town/routing/<distance> beside Town/routino/<distance>: a 10^5-link town of uniform speed
//   (no turn costs, no ferries), our route's length beside routino's shortest route between the
//   same points (routino-router over a planetsplitter database of the town's .osm, a process per
//   query, as it is used); counters of both lengths (mean km) and the largest difference.
// Times are per query in milliseconds; the closing tables give the ratios (target for the
// search against Boost: at most 3).
//
// Medians of 5 runs on a shared machine, pinned to one core (p50 / p95 ms; ours with links read
// and peak heap; ratio of means, its range over the runs):
//   1e5 links  1 km: ours 0.41 / 0.74, 840 links, 0.22 MB; Boost 0.43 / 0.57 (442 examined); 0.92 (0.91-0.96)
//   1e5 links 10 km: ours 45 / 60, 76,900 links, 13.9 MB; Boost 10.2 / 19.0 (50,500);        3.36 (3.23-3.50)
//   1e6 links  1 km: ours 0.51 / 0.89, 1,040 links, 0.22 MB; Boost 4.1 / 4.4 (537);           0.13 (0.13-0.14)
//   1e6 links 10 km: ours 41 / 63, 78,000 links, 13.9 MB; Boost 17.8 / 26.9 (52,200);        2.33 (2.29-2.35)
//   1e6 links 100 km, flat: ours fails all 10 with error 2 after 1.5 million links (the limits'
//     cap), 1,060 / 1,080 ms, 21.4 MB; Boost 631 / 788 (1.56 million examined)
//   1e6 links 100 km with the hierarchy (one pinned run; the whole arterials free of ferries,
//     which no shortcut crosses): ours 25.4 / 69.6 ms, no failure, 35,500 links, 25.1 MB; Boost
//     1,203 / 1,312 (1.69 million examined); 0.03. The cost lies 33.6 % above Boost's on average
//     (worst 42.2 %; driven 34.0 %, worst 43.0 %): the drawn speeds (20-110 km/h a link) make the
//     arterials no faster than the streets, so the routes the narrowed sides keep to are slow ones.
//   1e6 links 100 km with the hierarchy at class speeds (primaries 80, secondaries 60, streets
//     30-50 km/h; the same run): ours 24.3 / 38.9 ms, no failure, 35,700 links, 25.1 MB; Boost
//     1,077 / 1,283 (1.67 million examined); 0.02; excess 4.77 % mean, worst 7.45 % (driven
//     4.84 %, worst 7.63 %). The excess is the turn costs': drawn 0-30 s at every connection,
//     straight on included, they cost a primary link more to leave (15 s on average) than to
//     drive (9 s), and the optimum weaves through the streets for the cheaper turns (16-48 % of
//     its links local, 1-4 % of ours, whose narrowed sides read the shortcuts only). Without the
//     turn costs (the grid drawn with none) the same pairs cost Boost's, every route the optimum.
//   Before the shortcuts left the ferries out, a shortcut over one carried its time without the
//     search's boarding penalty (900 s with the built-in parameters): at class speeds the
//     search's cost lay 3.64 % above Boost's while its routes, over 8-21 ferries each, cost
//     77.7 % more to drive (worst 99.4 %).
//   Since the shortcuts carry their components' routing attributes (a chain ends where they
//     differ: here at every arterial link the grid draws as a motorway) the hierarchy rows read
//     39,730 and 39,779 links (35,526 and 35,723 before, +12 %), with the same excess (33.8 % and
//     4.79 %, worst 42.6 % and 7.63 %); three interleaved runs each on a busy machine (load 11-14):
//     18.2-36.7 ms (median 26.1) and 17.4-46.3 (28.0) against 16.1-24.3 (17.4) and 18.7-22.6 (19.0).
//   equal costs: every query of 1 and 10 km (0 mismatches)
//   town (one run) 1 km: ours 0.50 / 0.75, 1.326 km; routino 2.4 / 4.1, 1.320 km (worst 11 m apart)
//   town (one run) 10 km: ours 33 / 47, 12.404 km; routino 8.1 / 9.8, 12.354 km (worst 71 m); 4.24
// Boost's early queries pay its O(V) start (every distance set), hence the 1 km ratios. Over
// 10 km our search reads half as many links again as Boost examines vertices; a record read now
// costs some 60-80 ns (the tiles' records kept per thread), and most of the search's time goes
// to its queue and its settled-edge table.
// Since then (the search's record cache, its next-entry prefetches and a cheaper sift-down), in
// interleaved pinned runs of three on a busy machine, ours against Boost over 10 km: 1e5 links
// 26-30 ms, 1.9-2.6 (1.4-3.0 with the noisiest runs); 1e6 links 27-32 ms, 1.4-1.8. The last steps
// (a larger cache, a slot prefetch that does not wait) left these searches as they were: they
// read fewer distinct links than either cache holds.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/LinkEvalTestSupport.h"
#include "support/RoadNetOracle.h"
#include "support/RoutingMapTestSupport.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using TPrefs = qorbench::TSearchPrefs;
using qorbench::TimeCounters;

using TPair = qorbench::TLinkPair;

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_compute_route_" + std::to_string(::getpid()));
    return folder;
}

// One network written as a map tree and opened, with its reference; made after the platform is up.
struct TNet : qorbench::TGridMap {
    std::string name;
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    std::unordered_map<uint64_t, uint32_t> byId;
    std::string routinoDir;
    bool valid = false;

    TNet(const std::string& n, const roadnet::TGridOptions& options, bool routino)
        : TGridMap(n, options, DBReader::eDBAccessShared), name(n)
    {
        if (!tools)
            return;
        byId = qorbench::LinksById(Net(), map);
        oracle = qorbench::PricedOracle(Net(), graph, map, tools.get(), prefs);
        if (!oracle) {
            std::fprintf(stderr, "%s: no search\n", n.c_str());
            return;
        }
        if (routino && !Routino())
            return;
        valid = true;
    }
    ~TNet()
    {
        if (!routinoDir.empty())
            std::filesystem::remove_all(routinoDir);
    }

    // The town's .osm and routino's database of it, in a temporary folder.
    bool Routino()
    {
        routinoDir = (Folder() / name).string();
        const std::string problem = qorbench::RoutinoDatabase(Net(), routinoDir);
        if (!problem.empty())
            std::fprintf(stderr, "%s\n", problem.c_str());
        return problem.empty();
    }

    roadnet::TPoint Point(uint32_t link, double position) const { return qortest::NetworkLinkPoint(Net(), link, position); }
};

std::unique_ptr<TNet>& Cached()
{
    static std::unique_ptr<TNet> net;
    return net;
}

// The network of the last size asked for: the larger ones take a while to make.
TNet* Net(const std::string& name)
{
    std::unique_ptr<TNet>& net = Cached();
    if (net && net->name == name)
        return net->valid ? net.get() : nullptr;
    net.reset();
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    const bool town = name == "town";
    const uint32_t side = name.compare(0, 8, "1e6links") == 0 ? 737 : 233;
    // The long routes' grids: arterials by class and whole, written with the road hierarchy; the
    // second at its classes' speeds, so that the arterials are the fast roads.
    o.wholeMajorRoads = o.hierarchy = name.compare(0, 18, "1e6links-hierarchy") == 0;
    o.classSpeeds = name == "1e6links-hierarchy-classes";
    o.rows = o.columns = side;
    if (!town) {
        o.ferriesPerMille = 20;
        o.motorwaysPerMille = 50;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.maxTurn = 15;
    }
    net.reset(new TNet(name, o, town));
    return net->valid ? net.get() : nullptr;
}

// Before the platform stops: the map, its reader and toolbox live on its heap.
void Release()
{
    Cached().reset();
}

// Our search on one pair: its best meet cost (kUnreachable when it failed), what its route costs
// to drive (qorbench::DrivenCost) and the route's directed links.
struct TOurs {
    uint64_t cost = qortest::RoadNetOracle::kUnreachable;
    uint64_t driven = qortest::RoadNetOracle::kUnreachable;
    double ms = 0;
    uint32_t linksRead = 0;
    long peak = 0;
    long held = 0; // what the search object still holds once its search ended
    int32 error = 0;
    std::vector<uint32_t> path;
};

TOurs Ours(TNet& net, const TPair& p, bool withPath)
{
    TOurs out;
    CRouteWaypoint start(0), dest(0);
    net.Place(start, p.start, p.ps);
    net.Place(dest, p.dest, p.pd);
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    info.m_segmentIndex = 0;
    info.m_progress = &progress;
    CRoutingDijkstra search;
    if (!search.SetInfo(&start, &dest, &net.prefs, &collection, net.tools.get(), info, nullptr, nullptr, 1, false,
                        IRoutePreferencesModule::eAccessBoth, 0, false))
        return out;
    // The plain bidirectional search against Boost's Dijkstra; the estimate's own rows are
    // bench_routing_astar's.
    search.GetAStar()->m_disabled = true;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    const long base = mem->GetCurrentAllocSize();
    mem->ResetMaxLocalAllocSize();
    const auto t0 = Clock::now();
    const bool ok = search.ComputeRoute(0);
    out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    out.peak = mem->GetMaxLocalAllocSize() - base;
    out.held = mem->GetCurrentAllocSize() - base;
    out.linksRead = search.GetLimits().GetLinksRead();
    out.error = collection.GetError();
    if (!ok)
        return out;
    out.cost = search.GetMeetTracker().m_bestMeetCost;
    out.driven = qorbench::DrivenCost(search, net.byId, *net.oracle, p, withPath ? &out.path : nullptr);
    return out;
}

uint32_t PairCount(double km)
{
    return km >= 100 ? 10 : 20;
}

// A run's network (the run skipped without it), its pairs and Boost's query.
struct TRun {
    TNet* net = nullptr;
    std::vector<TPair> pairs;
    std::unique_ptr<qorbench::CEarlyStopDijkstra> boost;

    TRun(benchmark::State& state, const std::string& name, double km) : net(Net(name))
    {
        if (!net) {
            state.SkipWithError("no network");
            return;
        }
        pairs = net->Pairs(km, PairCount(km));
        boost.reset(new qorbench::CEarlyStopDijkstra(*net->oracle, net->graph));
    }
};

uint64_t BoostQuery(TRun& run, const TPair& p, uint64_t& examined)
{
    return run.boost->Query(p.start, p.ps, p.dest, p.pd, examined);
}


void RunOurs(benchmark::State& state, const std::string& name, double km)
{
    TRun run(state, name, km);
    if (!run.net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0;
        long peak = 0, held = 0;
        uint32_t mismatches = 0, failed = 0;
        qorbench::TExcess excess, driven;
        int32 error = 0;
        for (const TPair& p : run.pairs) {
            const TOurs ours = Ours(*run.net, p, false);
            error = std::max(error, ours.error);
            ms.push_back(ours.ms);
            links += ours.linksRead;
            peak = std::max(peak, ours.peak);
            held = std::max(held, ours.held);
            uint64_t examined = 0;
            const uint64_t expected = BoostQuery(run, p, examined);
            failed += ours.cost == qortest::RoadNetOracle::kUnreachable;
            mismatches += ours.cost != expected;
            excess.Add(ours.cost, expected);
            driven.Add(ours.driven, expected);
        }
        TimeCounters(state, ms);
        state.counters["links_read"] = run.pairs.empty() ? 0 : links / double(run.pairs.size());
        state.counters["peak_MB"] = double(peak) / 1048576.0;
        state.counters["held_MB"] = double(held) / 1048576.0;
        state.counters["cost_mismatch"] = mismatches;
        state.counters["failed"] = failed;
        // How far our costs lie above Boost's (percent, mean and largest): 0 on a flat map, the
        // price of the level jumps with the hierarchy. The driven excess prices our route's own
        // links instead of trusting the search's cost: the two differ where a shortcut's price is
        // not its components'.
        state.counters["excess_pct"] = excess.Mean();
        state.counters["worst_excess_pct"] = excess.worst;
        state.counters["driven_excess_pct"] = driven.Mean();
        state.counters["worst_driven_pct"] = driven.worst;
        // The largest route error code met (0: none).
        state.counters["error"] = error;
    }
}

void RunBoost(benchmark::State& state, const std::string& name, double km)
{
    TRun run(state, name, km);
    if (!run.net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        double examined = 0;
        for (const TPair& p : run.pairs) {
            uint64_t n = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(BoostQuery(run, p, n));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            examined += double(n);
        }
        TimeCounters(state, ms);
        state.counters["examined"] = run.pairs.empty() ? 0 : examined / double(run.pairs.size());
    }
}

// Our path's length: the parts of the end links the waypoints leave, the links between whole.
double PathKm(const TNet& net, const TPair& p, const std::vector<uint32_t>& path)
{
    if (path.size() < 2)
        return 0;
    double m = 0;
    for (size_t k = 0; k < path.size(); ++k) {
        const roadnet::TEdgeVertex& v = net.graph.vertices[path[k]];
        double share = 1;
        if (k == 0)
            share = v.forward ? 1 - p.ps : p.ps;
        else if (k + 1 == path.size())
            share = v.forward ? p.pd : 1 - p.pd;
        m += share * v.length;
    }
    return m / 1000;
}

// routino's shortest route between the waypoints' points, km.
double RoutinoKm(const TNet& net, const TPair& p)
{
    return qorbench::RoutinoShortestKm(net.routinoDir, net.Point(p.start, p.ps), net.Point(p.dest, p.pd));
}

void RunTown(benchmark::State& state, double km, bool routino)
{
    const TRun run(state, "town", km);
    if (!run.net)
        return;
    TNet* net = run.net;
    const std::vector<TPair>& pairs = run.pairs;
    for (auto _ : state) {
        std::vector<double> ms;
        double total = 0, worst = 0;
        uint32_t failed = 0;
        for (const TPair& p : pairs) {
            if (routino) {
                const auto t0 = Clock::now();
                const double length = RoutinoKm(*net, p);
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                failed += length < 0;
                total += std::max(0.0, length);
            } else {
                const TOurs ours = Ours(*net, p, true);
                ms.push_back(ours.ms);
                const double length = PathKm(*net, p, ours.path);
                failed += ours.path.empty();
                total += length;
                const double other = RoutinoKm(*net, p);
                if (other > 0 && length > 0)
                    worst = std::max(worst, std::fabs(length - other));
            }
        }
        TimeCounters(state, ms);
        state.counters["length_km"] = pairs.empty() ? 0 : total / double(pairs.size());
        state.counters["failed"] = failed;
        if (!routino)
            state.counters["worst_diff_km"] = worst;
    }
}

// One pass over the pairs per run: the larger grids take minutes to make and search.
void Register(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost,routino", "routing",
        [] {
            const struct {
                const char* grid;
                double km;
            } runs[] = {{"1e5links", 1}, {"1e5links", 10}, {"1e6links", 1}, {"1e6links", 10}, {"1e6links-hierarchy", 100},
                          {"1e6links-hierarchy-classes", 100}};
            for (const auto& r : runs) {
                const std::string detail = std::string(r.grid) + "/" + std::to_string(int(r.km)) + "km";
                const std::string grid = r.grid;
                const double km = r.km;
                Register(benchmark::RegisterBenchmark(("ComputeRoute/boost/" + detail).c_str(),
                                                      [grid, km](benchmark::State& s) { RunBoost(s, grid, km); }));
                Register(benchmark::RegisterBenchmark(("ComputeRoute/routing/" + detail).c_str(),
                                                      [grid, km](benchmark::State& s) { RunOurs(s, grid, km); }));
            }
            for (double km : {1.0, 10.0}) {
                const std::string detail = std::to_string(int(km)) + "km";
                Register(benchmark::RegisterBenchmark(("Town/routino/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunTown(s, km, true); }));
                Register(benchmark::RegisterBenchmark(("Town/routing/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunTown(s, km, false); }));
            }
        },
        false, [] {
            Release();
            std::filesystem::remove_all(Folder());
        });
}

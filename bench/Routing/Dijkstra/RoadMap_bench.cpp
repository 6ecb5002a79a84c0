// Long car routes on a road map of about 10^6 links (tools/RoadNet's RoadMap: a perturbed street
// lattice of some 543 x 282 km, 80 % local streets at 30-50 km/h with 7 % of them left out,
// secondary, primary and trunk roads every 6th, 18th and 90th line, 5 % one-way, straight
// motorways at 120 km/h on their own nodes with ramps every 6.5 km), written once as a map with
// the road hierarchy asked of the writer (`hierarchy`; a writer that does not build it writes the
// links flat, at their classes' levels). Seeded pairs of links 1 to 500 km apart, the same number
// in each band of 1-10, 10-50, 50-100, 100-250 and 250-500 km (QOR_ROAD_MAP_PAIRS, default 1000,
// for a quicker look), every query timed alone:
// - RoadMap/routing/<n>pairs: the engine's search (CRoutingDijkstra::ComputeRoute, its A* estimate
//   and limits as a calculation runs them); counters p50, p95 and mean (ms), links read (mean),
//   the pairs that failed, and the cost excess over the optimum (mean and worst percent), of the
//   search's own cost and of its route driven (its links, shortcuts expanded, priced on the
//   peers' graph: above the other where a shortcut costs less than its components);
// - RoadMap/astar/<n>pairs: Boost.Graph's astar_search over the same network's flat edge-based
//   graph (weights asked of the search's own link evaluator beforehand), estimating the
//   great-circle distance at the network's top speed, stopped once the vertex it takes next
//   cannot improve on a destination it reached; counters as above and vertices examined;
// - RoadMap/dijkstra/<n>pairs: Boost.Graph's dijkstra_shortest_paths on that graph, stopped the
//   same way: the optimum every excess is measured against;
// - RoadMap/routino/<n>pairs: routino's library for the quickest car route between the waypoints'
//   points over a planetsplitter database of the same network as .osm (made once, kept in the
//   build folder by the network's key, and opened once before the queries). The time is that of
//   one query: the two waypoints' look-ups and the search (no output asked). Its routes are its
//   own: its motorcar profile's speed caps (motorways 112 km/h) and road preferences over the
//   .osm's highway tags.
// The iteration time of each is its median per query, so that the closing ratio table gives
// ours over each peer's medians (target against astar_search: at most 0.3); the table after it
// gives, per band, the medians, the failures and the cost excess (target: mean at most 1 %).
//
// One run of 1000 pairs, the map written flat (a writer without the hierarchy; 984,086 links,
// 48 cut off; written and opened in 17 s, routino's database made in 12 s; 13 min in all, 3.0 GB
// resident), on a shared machine (median ms per query):
//   band km    routing  astar  dijkstra  routino  ratio  links read  excess mean / worst %
//   1-10          1.71   2.33      1.60     2.57   0.74       2,869  0 / 0
//   10-50         5.54   6.84      9.69     9.50   0.81      15,509  0.26 / 10.8
//   50-100       14.1   22.6      50.1     42.3    0.62      37,529  0.54 / 12.0
//   100-250      35.4   92.7     221      233     0.38      78,507  0.10 / 2.9
//   250-500     144    350       451     1,152    0.41     250,010  0.08 / 1.9
//   all          14.5   21.9      50.2     42.0    0.66      77,068  0.19 / 12.0
// On the flat map the limits withdraw the local streets once a side has read enough of them (the
// worst excesses, 10-100 km), and the cap (1.5 million links from 50 km) is never reached.
//
// With the writer's road hierarchy (the same network, shortcuts over the chains of motorways,
// trunks and primaries, named by their end components), one run of 1000 pairs on a machine
// loaded by other builds on its other cores (medians, ms):
//   band km    routing  astar  dijkstra  routino  ratio  links read  excess mean / worst %
//   1-10          2.89   6.05      2.96     4.08   0.48       2,961  0 / 0
//   10-50         8.66  12.65     15.19    12.72   0.68      15,959  0.27 / 10.8
//   50-100       14.70  41.42     92.17    55.04   0.35      23,208  0.54 / 12.0
//   100-250      19.87 177.38    458.61   419.27   0.11      25,188  0.05 / 2.9
//   250-500      23.92 732.27    809.41  2574.33   0.03      30,790  0.08 / 2.2
//   all          14.87  39.97     93.17    54.88   0.37      19,624  0.19 / 12.0
// p95 routing 28.4 ms; no pair failed (routino found no route for 8). A second run (the same
// routes, links read and excess) gave routing 18.05 against astar 26.64 ms (0.68), its routing
// rows timed while a full build ran on the other cores: the times swing with the machine's load
// more than the ratio target allows.
//
// Where the search's time goes (perf over 150 pairs, each searched three times, this optimised
// build on one core; shares of ComputeRoute): the link records 36 % (read through the tiles and
// the storage's chunk cache 23 %, the search's own record cache 13 %), opening the settled-edge
// table 15 % (sized from the link cap: 20 MB at 3-50 km, 34 MB at 50-150 km, more beyond; made,
// its pages faulted in and emptied afresh by every search, 9 % of it in the kernel), probing it
// and updating its entries 14 %, settling itself 11 %, the link evaluator 7 %, the queues 6.5 %,
// the A* estimate 5 % (its trigonometry 3.6 %), the shortcut relations 4 %. A query reads 20,000 links on average where
// astar_search examines 187,000 vertices: about 0.8 us a link read against its 1.3 us a vertex.
// With 150 pairs the medians were 16.6 against 46.6 ms (0.36) on a quiet machine, 18.5 against
// 39.3 (0.47) beside a profiler on another core.
//
// With the search's tables kept across calculations and the shortcuts ending at ferries, at
// changes of their links' attributes and at turn bans, 200 pairs on one pinned core of a loaded
// machine (medians, ms):
//   band km    routing  astar  dijkstra  routino  ratio  links read  excess mean / worst %  driven %
//   1-10          2.09   2.66      1.70     2.21   0.79       2,499  0 / 0                  0
//   10-50         6.65   6.23      9.89     6.61   1.07      15,935  0.29 / 7.9             0.30
//   50-100       12.00  23.43     50.57    27.68   0.51      23,494  0.34 / 7.4             0.37
//   100-250      14.77  95.13    206.52   157.03   0.16      25,340  -0.01 / 0.6            0.03
//   250-500      20.78 396.32    487.79   902.36   0.05      32,254  0.06 / 1.0             0.13
//   all          12.00  22.75     50.57    27.68   0.53      19,861  0.14 / 7.9             0.17
// No pair failed. The whole median falls among the 10-100 km pairs, where the sides stay on the
// detailed levels until the limits withdraw the local streets (10-50 km: 1.07 of astar); the
// peer's own medians swing between runs with the machine's load (astar 22.8 to 46.6 ms).
//
// The searches run with a keeper of their tables on the thread, as the routing worker's do (until
// then each query made and emptied a settled-edge table of 20-34 MB and faulted its pages in: 15 %
// of a query, most of a short one), and a link's shortcut entry read once per search and end.
// 200 pairs, one pinned core of a loaded machine, three repetitions each, runs alternated
// (medians, ms; the ranges those of the repetitions):
//                      routing median          1-10   10-50   50-100  100-250  250-500
//   before             24.7                    4.16   17.3    24.7    26.7     35.9
//   keeper             23.4 (23.3-23.4), 22.0  1.13   11.3    23.4    28.4     37.0
//   keeper, entries    21.3 (21.1-22.4), 20.4  0.97   9.24    21.5    26.4     33.5
// against astar 44.8-51.8 ms in the same runs (0.41-0.44; 31.7 ms in a quieter one: 0.67), the
// same links read, routes and excess in every row. The whole median is still the 50-100 km
// pairs' (23,500 links at about 0.9 us each: the map's record reads, through the tiles and the
// storage's chunk cache, a third of it).
//
// With a kept settled-edge table serving any smaller table (searches in other link-cap rows had
// each made, faulted in and emptied one of 20-34 MB: 11 % of all the pairs' time, most of the
// 100-500 km ones'), the A* distance kept per node and side, shortcut records read onto the
// stack and one record-cache probe less per map read: 200 pairs, one pinned core of a machine
// loaded by other builds, six runs alternated (medians, ms; the ranges those of the runs):
//                   routing median   1-10        10-50      50-100     100-250      250-500
//   before          8.21-10.18       0.42-1.41   3.82-5.19  8.20-9.81  10.32-12.35  14.26-16.20
//   after           7.16-8.08        0.42-1.53   3.80-4.76  7.12-7.91  8.41-10.01   11.50-12.34
// against astar 16.5-21.5 ms in the same runs (0.39-0.56 before, 0.42-0.46 after), the same
// links read, routes and excess in every row. Where the time of a search goes now (perf, all
// bands): the map's records 30 % (the reader's parse 8 %, first reads of a tile through the
// chunk cache 11 %, shortcut records 8 %), probing the settled-edge table 10 %, the A* estimate
// 9 %, the queues 9.5 %, the shortcut relations 5.6 %, the search's record cache 8 %.
//
// With the kept link tiles reusing their buffers (a search's 1,200 first reads of a tile had each
// freed, allocated and zero-filled one), the record cache's put taking the slot its missed look-up
// found, and a settled link's kinds and side cost worked out once for all its connections: 200
// pairs, one pinned core of an otherwise quiet machine, old and new alternated six times (medians,
// ms): routing 7.04-7.33 (median of runs 7.12) -> 6.81-7.18 (6.91, a run beside a test run 7.55),
// against astar 16.6-18.0 (0.41-0.43 -> 0.40-0.42), the same links read, routes and excess in every
// row. The queue holds some 600 entries (at most 4,100: it stays in the first-level cache) and the
// settled-edge table's probes are mostly prefetched: what is left is spread over the settle, the
// map's record parse and the estimate, none above 7 % of a search.
//
// The same head, 1000 pairs, one pinned core of a quiet machine, routino's queries through its
// library (medians, ms):
//   band km    routing  astar  dijkstra  routino  ratio  links read  excess mean / worst %  driven %
//   1-10          0.47   2.01      1.50     0.25   0.23       2,976  0 / 0                  0
//   10-50         3.89   5.58      8.79     3.77   0.70      15,972  0.29 / 10.8            0.30
//   50-100        6.98  19.63     43.83    21.63   0.36      23,466  0.54 / 12.0            0.57
//   100-250       8.33  67.30    170.35   113.23   0.12      25,622  0.05 / 2.9             0.11
//   250-500      11.38 302.30    381.03   730.38   0.04      32,360  0.08 / 2.2             0.14
//   all           7.00  18.39     44.29    21.01   0.38      20,082  0.19 / 12.0            0.22
// (a run before it, routino as a process a query: routing 7.41 against astar 17.76, 0.42; the
// process 26.95, 1.80 at 1-10 km.)
// p95 13.1 ms; no pair failed (routino found no route for 8). Over 200 pairs a query pops 23,100
// queue entries for 12,500 settled edges (4,400 stale, dropped unpriced; 2,300 priced and not
// better; 2,400 of a level withdrawn meanwhile; 800 shortcuts reached the other way) and reads
// 8,100 records from the map, 11,800 from the search's record cache. Where a search's time goes
// (perf, self time): the queue's sifts 11 %, the settled-edge table 9 %, the detailed records'
// parse 10 %, the shortcut records' reads 9 %, the estimate's spherical distance and its price
// 12 %, the link evaluator 5 %; the settle's own work, the record cache and the tile look-ups
// the rest, none of it above 9.4 %. The heap's shape, queueing a link again instead of changing
// its entry, the table's hash, probe step and size from the link cap, the record formats, the
// shortcut record's whole read and the estimate's distance function are the search's and the
// reader's own method; a median of 0.3 of astar's would need the rest cut by a half to two thirds.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/RoadMap.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RutHashTable.h>

#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"
#include "support/RoutinoLib.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qorbench::TLinkPair;
using qortest::RoadNetOracle;

const struct {
    double from, to;
} kBands[] = {{1, 10}, {10, 50}, {50, 100}, {100, 250}, {250, 500}};
constexpr size_t kBandCount = sizeof kBands / sizeof kBands[0];

uint32_t PairCount()
{
    const char* n = std::getenv("QOR_ROAD_MAP_PAIRS");
    const long count = n ? std::atol(n) : 1000;
    return count > 0 ? uint32_t(count) : 1000u;
}

double Ms(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Where the made-once things of the network are kept: beside the program, by the network's key.
std::filesystem::path CacheFolder(const std::string& key)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / "road_map_cache" / key;
}

// One query's outcome: time, cost (kUnreachable when none), links read or vertices examined,
// and the route error and what the route costs to drive (ours).
struct TAnswer {
    bool done = false;
    double ms = 0;
    uint64_t cost = RoadNetOracle::kUnreachable;
    uint64_t driven = RoadNetOracle::kUnreachable;
    double work = 0;
    int32 error = 0;
};

struct TPair {
    TLinkPair links;
    double km = 0;
    size_t band = 0;
};

struct TRoadMap {
    // The routing worker keeps its settled-edge table and record cache from one calculation to
    // the next; the searches here run as its do. Made first, so that it outlives every search.
    CRutKeptTables keeper;
    roadnet::TRoadMapOptions options;
    roadnet::TRoadMapStats stats;
    roadnet::TNetwork net;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    qorbench::TSearchPrefs prefs;
    std::unique_ptr<RoadNetOracle> oracle;
    std::unique_ptr<qorbench::CEarlyStopDijkstra> dijkstra;
    std::unordered_map<uint64_t, uint32_t> byId;
    std::vector<TPair> pairs;
    uint32_t topSpeed = 0;
    double writeSeconds = 0;
    // Per who ("routing", "astar", "dijkstra", "routino"), one answer a pair.
    std::map<std::string, std::vector<TAnswer>> answers;
    bool valid = false;

    TRoadMap()
    {
        options.hierarchy = true;
        auto t0 = Clock::now();
        net = roadnet::RoadMap(options, &stats);
        graph = roadnet::BuildEdgeGraph(net);
        for (const roadnet::TLink& l : net.links)
            topSpeed = std::max({topSpeed, l.speed, l.reverseSpeed});
        std::fprintf(stderr, "road map: %zu links (%u local, %u gaps, %u one-way, %u cut off) in %.1f s\n",
                     net.links.size(), stats.links[size_t(roadnet::ERoadClass::Local)], stats.gaps, stats.oneWays,
                     stats.cut, Ms(t0) / 1000);
        t0 = Clock::now();
        if (!qorbench::OpenNetwork("road map", net, map, tools))
            return;
        writeSeconds = Ms(t0) / 1000;
        std::fprintf(stderr, "road map: written and opened in %.1f s\n", writeSeconds);
        // The chunk caches the routing engine sets before a calculation.
        if (!map.Reader()->ResizeFileCaches(1500, 10, true, tools->GetCustomization())) {
            std::fprintf(stderr, "road map: file caches not resized\n");
            return;
        }
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
        oracle = qorbench::PricedOracle(net, graph, map, tools.get(), prefs);
        if (!oracle) {
            std::fprintf(stderr, "road map: no search\n");
            return;
        }
        dijkstra.reset(new qorbench::CEarlyStopDijkstra(*oracle, graph));
        byId = qorbench::LinksById(net, map);
        DrawPairs(PairCount());
        valid = true;
    }
    ~TRoadMap()
    {
        dijkstra.reset();
        oracle.reset();
        tools.reset();
        map.Close();
    }

    roadnet::TPoint Point(uint32_t link, double position) const
    {
        return qortest::NetworkLinkPoint(net, link, position);
    }

    // count pairs, as many in each band (the first bands take the remainder), each drawn at a
    // distance spread evenly over its band and met within 2 % by random links.
    void DrawPairs(uint32_t count)
    {
        std::mt19937 gen(390001);
        const uint32_t n = uint32_t(net.links.size());
        for (size_t b = 0; b < kBandCount; ++b) {
            const uint32_t inBand = count / kBandCount + (b < count % kBandCount ? 1 : 0);
            for (uint32_t k = 0; k < inBand; ++k) {
                const double want = kBands[b].from + (kBands[b].to - kBands[b].from) * double(gen() % 10000) / 9999.0;
                for (uint32_t tries = 0; tries < 10000000; ++tries) {
                    TPair p;
                    p.links.start = uint32_t(gen() % n);
                    p.links.dest = uint32_t(gen() % n);
                    p.links.ps = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
                    p.links.pd = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
                    p.km = roadnet::PolylineLength({Point(p.links.start, p.links.ps), Point(p.links.dest, p.links.pd)}) /
                           1000.0;
                    if (p.links.start == p.links.dest || std::fabs(p.km - want) > want / 50)
                        continue;
                    p.band = b;
                    while (p.band > 0 && p.km < kBands[p.band].from)
                        --p.band;
                    while (p.band + 1 < kBandCount && p.km >= kBands[p.band].to)
                        ++p.band;
                    pairs.push_back(p);
                    break;
                }
            }
        }
    }

    // The sources and targets of a pair on the edge graph, as Boost's searches take them.
    void Ends(const TLinkPair& p, RoadNetOracle::TEnds& sources, RoadNetOracle::TEnds& targets) const
    {
        for (bool forward : {true, false}) {
            const uint32_t s = roadnet::TEdgeGraph::Vertex(p.start, forward);
            const uint32_t d = roadnet::TEdgeGraph::Vertex(p.dest, forward);
            if (graph.vertices[s].allowed)
                sources.emplace_back(s, oracle->StartCost(s, p.ps));
            if (graph.vertices[d].allowed)
                targets.emplace_back(d, oracle->DestinationCost(d, p.pd));
        }
    }

    // The great-circle distance from where a directed link is left to target, at the top speed
    // in the evaluator's units (1/16 s), a little under so that rounding never lifts it over.
    RoadNetOracle::THeuristic GreatCircle(const roadnet::TPoint& target) const
    {
        const double perMetre = 0.999 * 16 * 3.6 / double(topSpeed);
        return [metres = oracle->StraightMetres(target), perMetre](uint32_t v) { return uint64_t(metres(v) * perMetre); };
    }

    TAnswer Routing(const TPair& p)
    {
        TAnswer a;
        qorbench::TRouteSearch run;
        if (!run.Prepare(map, net, tools.get(), prefs, p.links))
            return a;
        const auto t0 = Clock::now();
        const bool ok = run.search.ComputeRoute(0);
        a.ms = Ms(t0);
        a.done = true;
        a.work = run.search.GetLimits().GetLinksRead();
        a.error = run.collection.GetError();
        if (ok) {
            a.cost = run.search.GetMeetTracker().m_bestMeetCost;
            a.driven = qorbench::DrivenCost(run.search, byId, *oracle, p.links);
        } else if (a.error == 0)
            a.error = -1;
        return a;
    }

    TAnswer AStar(const TPair& p)
    {
        TAnswer a;
        RoadNetOracle::TEnds sources, targets;
        const auto t0 = Clock::now();
        Ends(p.links, sources, targets);
        uint64_t examined = 0;
        a.cost = oracle->CheapestAStar(sources, targets, GreatCircle(Point(p.links.dest, p.links.pd)), &examined);
        a.ms = Ms(t0);
        a.done = true;
        a.work = double(examined);
        return a;
    }

    TAnswer Dijkstra(const TPair& p)
    {
        TAnswer a;
        uint64_t examined = 0;
        const auto t0 = Clock::now();
        a.cost = dijkstra->Query(p.links.start, p.links.ps, p.links.dest, p.links.pd, examined);
        a.ms = Ms(t0);
        a.done = true;
        a.work = double(examined);
        return a;
    }

    // routino's database, made once for the network's key; empty with the reason on stderr.
    std::string RoutinoFolder()
    {
        const std::filesystem::path dir = CacheFolder(roadnet::RoadMapKey(options)) / "routino";
        const std::filesystem::path done = dir / "made";
        if (std::filesystem::exists(done))
            return dir.string();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        const auto t0 = Clock::now();
        const std::string problem = qorbench::RoutinoDatabase(net, dir.string());
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return std::string();
        }
        // Only the database is kept.
        std::filesystem::remove(dir / "town.osm", ec);
        std::FILE* f = std::fopen(done.c_str(), "w");
        if (f)
            std::fclose(f);
        std::fprintf(stderr, "road map: routino's database made in %.1f s\n", Ms(t0) / 1000);
        return dir.string();
    }

    TAnswer Routino(const qorbench::CRoutinoLib& routino, const TPair& p)
    {
        TAnswer a;
        const auto t0 = Clock::now();
        const bool found = routino.Quickest(Point(p.links.start, p.links.ps), Point(p.links.dest, p.links.pd));
        a.ms = Ms(t0);
        a.done = true;
        a.cost = found ? 0 : RoadNetOracle::kUnreachable;
        return a;
    }

    // The optimum of pair i, from the Dijkstra run or asked now.
    uint64_t Optimum(size_t i)
    {
        std::vector<TAnswer>& d = answers["dijkstra"];
        d.resize(pairs.size());
        if (!d[i].done)
            d[i] = Dijkstra(pairs[i]);
        return d[i].cost;
    }
};

std::unique_ptr<TRoadMap>& Cached()
{
    static std::unique_ptr<TRoadMap> road;
    return road;
}

TRoadMap* Road(benchmark::State& state)
{
    std::unique_ptr<TRoadMap>& road = Cached();
    if (!road)
        road.reset(new TRoadMap());
    if (road->valid)
        return road.get();
    state.SkipWithError("no road map");
    return nullptr;
}

double Median(std::vector<double> v)
{
    return qorbench::Percentile(std::move(v), 0.5);
}

// The run's counters from its answers; the iteration time is the median query's.
void Report(benchmark::State& state, const std::vector<TAnswer>& answers, const char* work)
{
    std::vector<double> ms;
    double sum = 0, total = 0;
    uint32_t failed = 0;
    for (const TAnswer& a : answers) {
        ms.push_back(a.ms);
        sum += a.ms;
        total += a.work;
        failed += a.cost == RoadNetOracle::kUnreachable;
    }
    state.SetIterationTime(Median(ms) / 1000.0);
    state.counters["p50_ms"] = Median(ms);
    state.counters["p95_ms"] = qorbench::Percentile(ms, 0.95);
    state.counters["mean_ms"] = ms.empty() ? 0 : sum / double(ms.size());
    state.counters["failed"] = failed;
    if (work)
        state.counters[work] = answers.empty() ? 0 : total / double(answers.size());
}

void Run(benchmark::State& state, const std::string& who)
{
    TRoadMap* road = Road(state);
    if (!road)
        return;
    // routino's database is opened once, outside the queries timed.
    std::unique_ptr<qorbench::CRoutinoLib> routino;
    if (who == "routino") {
        const std::string dir = road->RoutinoFolder();
        if (dir.empty()) {
            state.SkipWithError("no routino database");
            return;
        }
        routino = std::make_unique<qorbench::CRoutinoLib>(dir);
        if (!routino->Problem().empty()) {
            std::fprintf(stderr, "road map: %s\n", routino->Problem().c_str());
            state.SkipWithError("routino's library cannot route here");
            return;
        }
    }
    for (auto _ : state) {
        std::vector<TAnswer>& out = road->answers[who];
        out.assign(road->pairs.size(), TAnswer());
        for (size_t i = 0; i < road->pairs.size(); ++i) {
            const TPair& p = road->pairs[i];
            if (who == "routing")
                out[i] = road->Routing(p);
            else if (who == "astar")
                out[i] = road->AStar(p);
            else if (who == "dijkstra")
                out[i] = road->Dijkstra(p);
            else
                out[i] = road->Routino(*routino, p);
        }
        Report(state, out, who == "routing" ? "links_read" : who == "routino" ? nullptr : "examined");
        if (who == "routing") {
            qorbench::TExcess excess, driven;
            for (size_t i = 0; i < out.size(); ++i) {
                excess.Add(out[i].cost, road->Optimum(i));
                driven.Add(out[i].driven, road->Optimum(i));
            }
            state.counters["excess_pct"] = excess.Mean();
            state.counters["worst_excess_pct"] = excess.worst;
            // Our routes' own links priced: above the excess where a shortcut costs less than its
            // components.
            state.counters["driven_excess_pct"] = driven.Mean();
        }
        if (who == "astar") {
            uint32_t off = 0;
            for (size_t i = 0; i < out.size(); ++i)
                off += out[i].cost != road->Optimum(i);
            // Pairs where the estimate's stop gave another cost than the optimum.
            state.counters["cost_mismatch"] = off;
        }
    }
}

// The closing table: per band, the medians, our failures by route error, links read and the
// cost excess over the optimum, of the search's costs and of its routes driven.
void PrintBands()
{
    TRoadMap* road = Cached().get();
    if (!road || !road->valid)
        return;
    const auto has = [road](const char* who) {
        const auto found = road->answers.find(who);
        return found != road->answers.end() && found->second.size() == road->pairs.size();
    };
    std::printf("\nroad map: %zu links, %zu pairs, written in %.1f s; per band (median ms per query):\n",
                road->net.links.size(), road->pairs.size(), road->writeSeconds);
    std::printf("%-12s %6s %10s %10s %10s %10s %8s %12s %8s %12s %10s %10s %10s\n", "band km", "pairs", "routing",
                "astar", "dijkstra", "routino", "ratio", "links read", "failed", "errors", "excess %", "worst %",
                "driven %");
    for (size_t b = 0; b <= kBandCount; ++b) {
        std::map<std::string, std::vector<double>> ms;
        double links = 0;
        qorbench::TExcess excess, driven;
        uint32_t count = 0, failed = 0;
        std::map<int32, uint32_t> errors;
        for (size_t i = 0; i < road->pairs.size(); ++i) {
            if (b < kBandCount && road->pairs[i].band != b)
                continue;
            ++count;
            for (const char* who : {"routing", "astar", "dijkstra", "routino"})
                if (has(who))
                    ms[who].push_back(road->answers[who][i].ms);
            if (!has("routing"))
                continue;
            const TAnswer& a = road->answers["routing"][i];
            links += a.work;
            if (a.cost == RoadNetOracle::kUnreachable) {
                ++failed;
                ++errors[a.error];
                continue;
            }
            if (!has("dijkstra"))
                continue;
            const uint64_t best = road->answers["dijkstra"][i].cost;
            excess.Add(a.cost, best);
            driven.Add(a.driven, best);
        }
        char band[32];
        if (b < kBandCount)
            std::snprintf(band, sizeof band, "%g-%g", kBands[b].from, kBands[b].to);
        else
            std::snprintf(band, sizeof band, "all");
        std::string codes;
        for (const auto& e : errors)
            codes += (codes.empty() ? "" : ",") + std::to_string(e.first) + "x" + std::to_string(e.second);
        const auto cell = [&](const char* who) {
            char text[32] = "-";
            if (!ms[who].empty())
                std::snprintf(text, sizeof text, "%.2f", Median(ms[who]));
            return std::string(text);
        };
        char ratio[32] = "-";
        if (!ms["routing"].empty() && !ms["astar"].empty() && Median(ms["astar"]) > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", Median(ms["routing"]) / Median(ms["astar"]));
        std::printf("%-12s %6u %10s %10s %10s %10s %8s %12.0f %8u %12s %10.3f %10.3f %10.3f\n", band, count,
                    cell("routing").c_str(), cell("astar").c_str(), cell("dijkstra").c_str(), cell("routino").c_str(),
                    ratio, count ? links / count : 0.0, failed, codes.empty() ? "-" : codes.c_str(), excess.Mean(),
                    excess.worst, driven.Mean());
    }
    std::printf("(ratio: routing over astar medians; errors: route error x pairs, -1 none given)\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "astar,dijkstra,routino", "routing",
        [] {
            const std::string pairs = std::to_string(PairCount()) + "pairs";
            // The optimum first: our run's excess reads it.
            for (const char* who : {"dijkstra", "astar", "routino", "routing"}) {
                const std::string w = who;
                benchmark::RegisterBenchmark(("RoadMap/" + w + "/" + pairs).c_str(),
                                             [w](benchmark::State& s) { Run(s, w); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
            }
        },
        false,
        [] {
            PrintBands();
            Cached().reset();
        });
}

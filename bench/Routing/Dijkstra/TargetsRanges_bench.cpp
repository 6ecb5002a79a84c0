// The one-to-many search and the range search on a 10^6-link street grid (tools/RoadNet: speeds
// of 20-110 km/h per direction, one-ways, lengths on the sphere), fastest car, each beside
// Boost.Graph's dijkstra_shortest_paths over the same network's edge-based graph (weights asked
// of the same link evaluator beforehand) from the same start link:
// - Targets/routing/<n>: ComputeRouteToTargetLinks from one link to n target links (10, 100,
//   1000) whose middles lie within 5 km, bound 1800 s, hits measured; counters links read and hits;
// - Targets/boost/<n>: Dijkstra stopped once both directions of every target link are taken (or
//   the bound passed: ours, too, runs on for a target's direction it never reaches); counter
//   vertices examined;
// - Ranges/routing/<s> and Ranges/boost/<s>: ranges of 600 and 1200 s, ours forward to the
//   bound (its destination placed as the ranges module places it, which sizes its settled-edge
//   table), Boost's with a distance-bound visitor; counters links settled and vertices examined.
// Times are per query in milliseconds over a few start links; the closing table gives the ratios
// (target: at most 3).
//
// Medians of 3 runs on a shared, busy machine (load 8-14), pinned to one core (mean ms per query;
// ratio of means, its range over the runs); peak resident set 3.1 GB (the grid, its map and the
// graph). Ours reads or settles the same links as before: 476,000 and 1.10 million read for the
// targets (Boost examines 172,000 and 395,000), 45,500 and 182,000 settled for the ranges (Boost
// 43,800 and 179,000):
//   targets   10: ours 247 ms, Boost 54 ms;   4.63 (4.39-4.66)
//   targets  100: ours 567 ms, Boost 121 ms;  4.66 (4.46-4.85)
//   targets 1000: ours 581 ms, Boost 119 ms;  4.89 (4.88-5.00)
//   range  600 s: ours 51.7 ms, Boost 14.4 ms; 3.59 (3.49-3.59)
//   range 1200 s: ours 228 ms, Boost 48.8 ms;  4.69 (4.51-4.70)
// (the same runs, the search before its slot prefetches and this range destination: 5.27, 5.37,
// 5.57, 4.55, 5.41). Each link popped is read from the map before the search knows whether it
// improves anything (its direction comes from the record), some 2.6 pops per link settled, and
// the record's decoding is about a fifth of the time, the queue another fifth. Most target sets
// hold a link one of whose directions is never entered (a one-way), so both run to the bound.
// Since then the search keeps the records it decoded (up to 2^18 of them: these searches read
// several hundred thousand distinct links) and loads the next entry's kept slot without waiting
// for it. Pinned, busy machine, interleaved runs of three (ours, median ms per run; ratio range):
//   targets   10: before 247-275 ms, 4.6-5.0; after 208-253 ms, 3.5-4.5
//   targets  100: before 575-700 ms, 4.3-5.8; after 475-580 ms, 3.9-4.8
//   targets 1000: before 580-645 ms, 4.7-5.4; after 500-615 ms, 4.0-4.9
//   range  600 s: before 38-43 ms, 2.6-3.0;   after 40-48 ms, 2.7-3.1 (no gain)
//   range 1200 s: before 192-254 ms, 3.9-4.8; after 188-220 ms, 3.6-4.2
// The rest is the record decoding of links past the cache, the queue and the table's probes.
// Since then the queue's walk down takes the smaller child without a branch and loads the
// grandchildren's keys with the children's, two levels a load (the same heap after every step).
// Pinned, machine loaded 9-15, five interleaved runs (ours, median ms (range); ratio median):
//   targets   10: before 203 (192-206), 3.79; after 188 (186-194), 3.44
//   targets  100: before 462 (439-485), 3.92; after 429 (423-461), 3.62
//   targets 1000: before 471 (462-486), 4.05; after 445 (434-468), 3.76
//   range  600 s: before 38.0 (36.8-40.1), 2.79; after 36.1 (35.7-36.5), 2.53
//   range 1200 s: before 178 (169-190), 3.65;   after 166 (163-169), 3.36
// What keeps the targets and the long range above 3: each link popped is read (a kept record
// copied, or decoded the first time) and priced before the search knows it is stale, since the
// settled direction comes from the record's connections and the links-read count it adds to
// steers the level limits; that is about 2.8 pops per vertex Boost examines, each waiting on the
// kept record's first line, the settled-edge slot of a table sized from the links-to-check limit
// (136 MB here, so most probes miss cache and TLB) and the heap's dependent key loads.
// Since then a table of a huge page or more starts on a huge-page boundary and asks for huge
// pages, so its probes no longer walk the page tables. Pinned, machine loaded 12-47 (builds
// beside), nine interleaved runs of three queries each (ours, median ms (range); ratio median):
//   targets   10: before 226 (211-231), 4.09; after 211 (181-216), 3.72
//   targets  100: before 516 (490-546), 4.19; after 458 (407-486), 3.62
//   targets 1000: before 521 (494-556), 4.36; after 461 (424-497), 3.94
//   range  600 s: before 41.4 (40.0-42.2), 2.88; after 39.1 (36.7-42.0), 2.76
//   range 1200 s: before 192 (182-200), 3.70;   after 176 (166-186), 3.54
// Kept records in huge-paged blocks of 2 MB were slower (a fresh engine faults and clears them).
// Of the search now: the queue's sift-down about a quarter, settling a fifth, the kept records'
// look-ups a fifth, first-read decoding a seventh, the table's huge-page clearing about 4 %.
// Since then an entry whose start cost already reaches its edge's cost is dropped before it is
// priced (four pops in ten of these searches; another two in ten are still found stale only at
// their full price). Pinned, machine loaded 6-12, eleven interleaved runs (ours, median ms
// (range); ratio median (range)):
//   targets   10: before 227 (209-513), 4.00; after 222 (211-253), 4.04 (3.70-4.39)
//   targets  100: before 454 (433-969), 3.71; after 435 (408-474), 3.61 (3.17-3.78)
//   targets 1000: before 492 (473-525), 4.06; after 476 (448-515), 3.96 (3.36-4.15)
//   range  600 s: before 42.6 (38.8-127), 2.88; after 41.0 (37.3-42.8), 2.84 (2.70-2.97)
//   range 1200 s: before 178 (171-500), 3.53;   after 172 (160-187), 3.41 (3.24-3.57)
// Pricing was never much of a pop; what is left per pop is the kept record's copy, the
// settled-edge slot (prefetched, yet still often a miss) and the sift-down's dependent loads.
// Then (measured apart) a kept record's connections are copied out in one fixed-size move, not a library
// copy sized at run time whose stores the settling that reads them next waited on. Pinned,
// machine loaded 6-9, five interleaved runs of three queries each (ours, median ms (range);
// ratio median (range)):
//   targets   10: before 240 (214-261), 4.51; after 209 (189-238), 3.78 (3.25-4.08)
//   targets  100: before 474 (445-539), 3.99; after 433 (410-460), 3.39 (3.21-3.61)
//   targets 1000: before 529 (462-609), 4.28; after 475 (430-492), 3.71 (3.46-3.90)
//   range  600 s: before 43.9 (41.8-45.6), 2.97; after 39.1 (38.9-40.3), 2.65 (2.57-2.74)
//   range 1200 s: before 191 (179-198), 3.74;   after 169 (164-174), 3.35 (3.22-3.38)
// Loading the kept record of the queue's top before its pop (its slot loaded one pop earlier)
// was slower again (about 7 %): the wait moves into the pop and the pricing; copies in steps of
// 32 bytes (less read past a short record) gained nothing measurable. Of the search now
// (targets 1000): the queue about 23 %, settling with its table 25 %, pricing 13 %, the kept
// records 15 % (over half of it the record's first line, a miss after its slot's) and first-read
// decoding 14 % (a quarter of it the first byte of the map's record, a miss in the tiles kept).
// Since then a kept record is read where it lies up to the stale test (its level, data flag and
// connections); only an entry that goes on takes the copy. Pinned, machine loaded 7-25, five
// interleaved runs of three queries each (ours, median ms (range); ratio median (range)):
//   targets   10: before 224 (211-230), 3.93; after 208 (205-223), 3.81 (3.64-3.84)
//   targets  100: before 430 (425-443), 3.49; after 403 (400-422), 3.31 (3.17-3.39)
//   targets 1000: before 462 (456-466), 3.68; after 452 (441-465), 3.67 (3.62-3.76)
//   range  600 s: before 40.3 (37.4-40.6), 2.73; after 38.3 (37.2-38.9), 2.57 (2.53-2.66)
//   range 1200 s: before 166 (163-167), 3.32;   after 156 (151-164), 3.13 (3.11-3.18)
// Stepping to a neighbouring tile's id inline where the records are decoded gained nothing
// measurable (three interleaved runs).
// Since then the kept records' table has slots of eight bytes (the id's hash and the record's
// block and offset; the id is checked in the record, whose first line a hit reads anyway), so a
// full cache's table is 4 MB, not 8, and its probe stopped being the look-up's main miss; a kept
// record starts with its key, link id, counts and connections, and its next line is loaded
// beside the key's. First reads take a record's connection values in one pass and step to each
// neighbour tile once. Pinned, machine loaded 5-10 (sanitizer builds beside in half the runs),
// six interleaved runs (ours, median ms (range); ratio median (range)):
//   targets   10: before 223 (209-236), 4.05; after 214 (197-246), 3.65 (3.19-3.91)
//   targets  100: before 440 (410-476), 3.50; after 409 (393-452), 3.29 (2.77-3.34)
//   targets 1000: before 451 (422-497), 3.56; after 419 (405-538), 3.34 (2.94-3.98)
//   range  600 s: before 38.7 (37.1-41.5), 2.65; after 37.6 (34.6-46.4), 2.50 (2.42-2.64)
//   range 1200 s: before 165 (159-173), 3.31;   after 157 (152-184), 3.11 (2.80-3.21)
// Kept records on 64-byte boundaries were no faster (three runs: more memory, the same misses).
// What is left of a kept record's look-up is the miss on its first line (about 40 MB of records
// beside the 136 MB settled-edge table in a 32 MB cache); of a first read, the miss on the
// tile's record bytes.
// Since then three loads that waited on narrower stores just made no longer do: the queue's
// blank entry goes straight to its slot (it was built on the stack and copied), a pop sinks the
// last entry from the root without storing it there first, and settling rewrites the entry's
// direction in one store of both id words before the probe reads them as one value; tables of
// 64 MB or more are emptied with streaming stores. Pinned, machine loaded 3-5, three
// interleaved runs (ours, median ms (range); ratio median):
//   targets   10: before 220 (219-222), 3.98; after 211 (206-212), 3.89
//   targets  100: before 425 (424-428), 3.34; after 394 (387-411), 3.23
//   targets 1000: before 432 (415-460), 3.43; after 407 (405-424), 3.43
//   range  600 s: before 38.2 (37.4-38.4), 2.66; after 36.5 (36.5-37.8), 2.64
//   range 1200 s: before 163 (160-174), 3.28;   after 154 (151-162), 3.14
// Prefetching each queued link's slots (both directions, outer caches) was 5-8 % slower;
// loading the next sift step's children a step ahead gained nothing.
// The three changes together, and then one untimed query of each side before timing: the
// process's first search reads the map into the platform's caches, about 140 ms more than a later
// search of the same size, and that fell on the first start of targets 10 (the peer's graph is
// built before timing). Pinned, machine loaded 8-13 (a CI run beside), three interleaved runs
// (ours, median ms; ratio median): before / after / after with the untimed query first:
//   targets   10: 227, 3.91 / 215, 3.88 / 184, 3.31
//   targets  100: 435, 3.37 / 410, 3.37 / 403, 3.27
//   targets 1000: 454, 3.41 / 420, 3.52 / 424, 3.41
//   range  600 s: 40.8, 2.76 / 38.1, 2.56 / 36.1, 2.49
//   range 1200 s: 171, 3.28 / 157, 3.13 / 155, 3.02
// Per query, the searches that end early (targets 10 from three of the five starts: about 30,000
// to 45,000 links read, 25-31 ms, Boost 7-8 ms) show what a search pays before its first link:
// the settled-edge table of 136 MB, fresh from the kernel for each search object (its pages
// cleared by the kernel as they are first touched) and then emptied (6.5 ms of that alone).
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/RoadNetOracle.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qortest::RoadNetOracle;
constexpr uint32 kNone = 0xFFFFFFFFu;
constexpr uint32_t kTargetBoundSeconds = 1800;
constexpr uint32_t kStarts = 5;

// The grid options of the benchmark's network.
roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    o.rows = o.columns = 737;
    o.minSpeed = 20;
    o.maxSpeed = 110;
    o.perDirection = true;
    return o;
}

struct TNet : qorbench::TGridMap {
    std::unique_ptr<RoadNetOracle> oracle;
    // Internal cost units of one second.
    uint32_t perSecond = 16;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessShared)
    {
        if (!tools)
            return;
        CRouteWaypoint a(0), b(0);
        Place(a, 0, 0.5);
        Place(b, 1, 0.5);
        TSearch s(*this, a, b);
        if (!s.ok || !s.search.GetLinkEval()) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        perSecond = s.search.GetLinkEval()->UpdateCostWithResolution(1, true);
        oracle.reset(new RoadNetOracle(Net(), graph, *s.search.GetLinkEval()));
        valid = true;
    }
    ~TNet() { oracle.reset(); }

    // One prepared search.
    struct TSearch {
        CRouteCollectionData collection;
        CRouteProgressData progress;
        CRoutingDijkstra search;
        bool ok = false;
        TSearch(TNet& net, CRouteWaypoint& start, CRouteWaypoint& dest)
        {
            CRoutingDjkProgress::Info info;
            info.m_segmentIndex = 0;
            info.m_progress = &progress;
            ok = net.tools && search.SetInfo(&start, &dest, &net.prefs, &collection, net.tools.get(), info, nullptr,
                                             nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0, false);
        }
    };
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

// Start links spread over the middle of the grid, and per start n target links within 5 km.
std::vector<uint32_t> Starts(const TNet& net)
{
    std::vector<uint32_t> out;
    const uint32_t n = uint32_t(net.Net().links.size());
    for (uint32_t k = 0; k < kStarts; ++k)
        out.push_back(n / 3 + (k * 104729u) % (n / 3));
    return out;
}
std::vector<uint32_t> Targets(const TNet& net, uint32_t start, uint32_t count)
{
    std::mt19937 gen(start + count);
    std::vector<uint32_t> out;
    const uint32_t n = uint32_t(net.Net().links.size());
    const roadnet::TPoint s = qortest::NetworkLinkPoint(net.Net(), start, 0.5);
    for (uint32_t tries = 0; out.size() < count && tries < 10000000; ++tries) {
        const uint32_t link = uint32_t(gen() % n);
        if (link != start &&
            roadnet::PolylineLength({s, qortest::NetworkLinkPoint(net.Net(), link, 0.5)}) < 5000.0)
            out.push_back(link);
    }
    return out;
}

// Boost's Dijkstra from the start link's two directions, stopped once every vertex of want is
// taken or the end cost passes bound; examined counts the vertices taken.
class CBoundedDijkstra {
public:
    explicit CBoundedDijkstra(TNet& net) : m_net(net), m_dist(net.graph.vertices.size() + 1), m_want(net.graph.vertices.size() + 1, 0) {}

    void Query(uint32_t start, double ps, const std::vector<uint32_t>& targets, uint64_t bound, uint64_t& examined)
    {
        RoadNetOracle::TGraph& g = m_net.oracle->Graph();
        const uint32_t super = uint32_t(m_net.graph.vertices.size());
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(start, forward);
            if (m_net.graph.vertices[v].allowed)
                boost::add_edge(super, v, m_net.oracle->StartCost(v, ps), g);
        }
        m_left = 0;
        for (uint32_t link : targets)
            for (bool forward : {true, false}) {
                const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
                // A direction that cannot be entered keeps the search to the bound, as ours.
                if (!m_want[v]) {
                    m_want[v] = 1;
                    ++m_left;
                }
            }
        const bool all = targets.empty();
        examined = 0;
        try {
            boost::dijkstra_shortest_paths(g, super,
                                           boost::distance_map(m_dist.data())
                                               .distance_inf(RoadNetOracle::kUnreachable)
                                               .distance_zero(uint64_t(0))
                                               .visitor(CVisitor(*this, bound, all, examined)));
        } catch (const TStop&) {
        }
        boost::clear_out_edges(super, g);
        for (uint32_t link : targets)
            for (bool forward : {true, false})
                m_want[roadnet::TEdgeGraph::Vertex(link, forward)] = 0;
    }

private:
    struct TStop {};
    class CVisitor : public boost::default_dijkstra_visitor {
    public:
        CVisitor(CBoundedDijkstra& o, uint64_t bound, bool all, uint64_t& examined)
            : m_o(o), m_bound(bound), m_all(all), m_examined(examined)
        {
        }
        template <class V, class G> void examine_vertex(V u, const G&)
        {
            if (m_o.m_dist[u] > m_bound)
                throw TStop();
            ++m_examined;
            if (!m_all && m_o.m_want[u] && --m_o.m_left == 0)
                throw TStop();
        }

    private:
        CBoundedDijkstra& m_o;
        uint64_t m_bound;
        bool m_all;
        uint64_t& m_examined;
    };

    TNet& m_net;
    std::vector<uint64_t> m_dist;
    std::vector<uint8_t> m_want;
    uint32_t m_left = 0;
};

// One pass over the start links: query(net, peer, start, extra, ms) times one query into ms and
// answers the links it read or settled (the peer: vertices examined), adding to extra for the
// counter extraName.
template <class FQuery>
void RunStarts(benchmark::State& state, const char* linksName, const char* extraName, FQuery query)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    CBoundedDijkstra peer(*net);
    // One untimed query first: the process's first search reads the map into the platform's
    // caches (about 140 ms more than its later ones), as the peer's graph is built before timing.
    {
        std::vector<double> ms;
        double extra = 0;
        query(*net, peer, Starts(*net).front(), extra, ms);
    }
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0, extra = 0;
        for (uint32_t start : Starts(*net))
            links += query(*net, peer, start, extra, ms);
        qorbench::TimeCounters(state, ms);
        state.counters[linksName] = links / double(kStarts);
        if (extraName)
            state.counters[extraName] = extra / double(kStarts);
    }
}

// The destination the ranges module gives the search: north-east of the start by the largest
// range's reach at the default speed (its distance b * sqrt(2), b = range * speed / 3.6 / sqrt(2)
// metres), the car's 70 km/h of the built-in parameters (the benchmark's preferences have none;
// a fastest car's range search does not read it). The search's link limits, and so the size of
// its settled-edge table, follow from that distance.
constexpr uint32_t kCarDefaultSpeed = 70;
void PlaceRangeTarget(const TNet& net, const CRouteWaypoint& start, uint32_t seconds, CRouteWaypoint& target)
{
    const uint32_t metres = uint32_t(double(seconds * kCarDefaultSpeed) / 3.6);
    const int b = int(double(metres) / std::sqrt(2.0) + 0.5);
    CCoordinate at;
    at.AssignN(net.tools->GetWGS84Utils().Translate(start.GetCoordinate().Vec2iN(), b, b));
    target.SetCoordinate(at);
    target.SetCoordinateOnLink(at);
}

double Elapsed(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void RunTargets(benchmark::State& state, uint32_t count, bool boost)
{
    RunStarts(state, boost ? "examined" : "links_read", boost ? nullptr : "hits",
              [count, boost](TNet& net, CBoundedDijkstra& peer, uint32_t start, double& hitsFound,
                             std::vector<double>& ms) -> double {
                  const std::vector<uint32_t> targets = Targets(net, start, count);
                  if (boost) {
                      uint64_t examined = 0;
                      const auto t0 = Clock::now();
                      peer.Query(start, 0.5, targets, uint64_t(kTargetBoundSeconds) * net.perSecond, examined);
                      ms.push_back(Elapsed(t0));
                      return double(examined);
                  }
                  pz::vector<pz::shared_ptr<CRouteWaypoint>> waypoints;
                  waypoints.push_back(pz::make_shared<CRouteWaypoint>(0));
                  net.Place(*waypoints[0], start, 0.5);
                  for (uint32_t link : targets) {
                      waypoints.push_back(pz::make_shared<CRouteWaypoint>(0));
                      net.Place(*waypoints.back(), link, 0.5);
                  }
                  // The destination stays unplaced, so the limits are those of the longest
                  // distances: they follow from the start-to-destination distance, and with
                  // the many-to-many module's goal (the first target, within 5 km) their level
                  // rules end the search before every target is reached, where Boost reaches all.
                  CRouteWaypoint dest(0);
                  TNet::TSearch s(net, *waypoints[0], dest);
                  pz::vector<SRutDjkHitLink> hits;
                  const auto t0 = Clock::now();
                  if (s.ok)
                      s.search.ComputeRouteToTargetLinks(waypoints, 0, kNone, 1, kNone, false, kTargetBoundSeconds,
                                                         hits);
                  ms.push_back(Elapsed(t0));
                  hitsFound += double(hits.size());
                  return s.search.GetLimits().GetLinksRead();
              });
}

void RunRanges(benchmark::State& state, uint32_t seconds, bool boost)
{
    RunStarts(state, boost ? "examined" : "links_settled", nullptr,
              [seconds, boost](TNet& net, CBoundedDijkstra& peer, uint32_t start, double&,
                               std::vector<double>& ms) -> double {
                  if (boost) {
                      uint64_t examined = 0;
                      const auto t0 = Clock::now();
                      peer.Query(start, 0.5, {}, uint64_t(seconds) * net.perSecond, examined);
                      ms.push_back(Elapsed(t0));
                      return double(examined);
                  }
                  CRouteWaypoint wp(0), dest(0);
                  net.Place(wp, start, 0.5);
                  PlaceRangeTarget(net, wp, seconds, dest);
                  TNet::TSearch s(net, wp, dest);
                  pz::vector<uint32> ranges;
                  ranges.push_back(seconds / 2);
                  ranges.push_back(seconds);
                  const auto t0 = Clock::now();
                  if (s.ok)
                      s.search.ComputeRangeRoute(ranges, 0);
                  ms.push_back(Elapsed(t0));
                  double settled = 0;
                  for (const auto& r : s.search.GetRangeRouteInfos())
                      settled += double(r.m_edges.size());
                  return settled;
              });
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
            for (uint32_t n : {10u, 100u, 1000u})
                for (bool boost : {true, false})
                    Register(benchmark::RegisterBenchmark(
                        ("Targets/" + std::string(boost ? "boost" : "routing") + "/" + std::to_string(n)).c_str(),
                        [n, boost](benchmark::State& s) { RunTargets(s, n, boost); }));
            for (uint32_t seconds : {600u, 1200u})
                for (bool boost : {true, false})
                    Register(benchmark::RegisterBenchmark(
                        ("Ranges/" + std::string(boost ? "boost" : "routing") + "/" + std::to_string(seconds) + "s")
                            .c_str(),
                        [seconds, boost](benchmark::State& s) { RunRanges(s, seconds, boost); }));
        },
        false, [] { Cached().reset(); });
}

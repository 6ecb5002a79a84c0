// The alternatives generator and complex turn bans in the graph search, on street grids of 10^5
// and 10^6 links (tools/RoadNet: per-direction speeds of 20-110 km/h, turn costs, one-ways),
// waypoints about 10 km apart:
// - GenerateRoutes/routing/<grid>: our search asked for two alternatives (ComputeRoute with three
//   routes, which sorts the meeting points and sets the thresholds, then the optimal route and two
//   alternatives built); counters p50 and p95 (ms), alternatives handed out, the plateau accept
//   cost and the alternatives' cost over the optimal one (both in seconds, means);
// - GenerateRoutes/boost/<grid>: the plateau method's inputs with Boost.Graph's
//   dijkstra_shortest_paths on the same edge-based graph (weights asked of the same link
//   evaluator beforehand): a full forward tree from the start link and a full backward tree to the
//   destination link (on the reversed graph);
// - ComplexBans/routing/1e5links beside ComplexBans/plain/1e5links: our search on the grid with
//   1000 complex bans of depth 3 drawn along its connections beside the same search on the same
//   grid without them.
// Times are per query in milliseconds; the closing tables give the ratios.
//
// One run on a shared machine (8 pairs; mean, p50 / p95 ms; ratio of means):
//   1e5 links: ours 101 (118 / 159), 1.75 alternatives a query, accept plateau 427 s, the
//     alternatives 28 s over the optimal route; Boost's two trees 95 (95 / 100);        1.06
//   1e6 links: ours 106 (91 / 231), 1.75 alternatives, accept plateau 421 s, 32 s over;
//     Boost's two trees 1,425 (1,462 / 1,586);                                           0.07
//   1e5 links with 1000 depth-3 bans: 108 (124 / 168) beside 103 (118 / 163) without;   1.05
// Boost's full trees cover the whole grid (1.9 million directed links on the larger one, both
// trees reaching every one), while our search stops at the stop costs of its best meet.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Manoeuvres.h>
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TPair {
    uint32_t start = 0, dest = 0;
    double ps = 0.5, pd = 0.5;
};

struct TNet;

// One search between a pair's waypoints with what it borrows.
struct TSearch {
    CRouteWaypoint start{0}, dest{0};
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    CRoutingDijkstra search;
    // SetInfo for routes routes.
    bool Prepare(const TNet& net, const TPair& p, unsigned char routes);
};

// One network written as a map tree and opened, with its reference; made after the platform is up.
struct TNet {
    std::string name;
    roadnet::TNetwork net;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    qorbench::TSearchPrefs prefs;
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    bool valid = false;

    TNet(const std::string& n, uint32_t side, uint32_t depth3Bans) : name(n)
    {
        roadnet::TGridOptions o;
        o.seed = 7;
        o.unified = false;
        o.sphericalLengths = true;
        o.rows = o.columns = side;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.maxTurn = 15;
        net = roadnet::Grid(o).Network();
        graph = roadnet::BuildEdgeGraph(net);
        if (depth3Bans) {
            roadnet::TManoeuvreOptions m;
            m.seed = 3;
            m.complexPerDepth[3] = depth3Bans;
            roadnet::AddBannedSequences(net, graph, m);
        }
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json)) {
            std::fprintf(stderr, "%s: %s\n", n.c_str(), json.empty() ? error.c_str() : map.Error().c_str());
            return;
        }
        tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
        TSearch search;
        if (!tools || !search.Prepare(*this, {0, 1, 0.5, 0.5}, 1) || !search.search.GetLinkEval()) {
            std::fprintf(stderr, "%s: no search\n", n.c_str());
            return;
        }
        oracle.reset(new qortest::RoadNetOracle(net, graph, *search.search.GetLinkEval()));
        valid = true;
    }
    ~TNet()
    {
        oracle.reset();
        tools.reset();
        map.Close();
    }

    roadnet::TPoint Point(uint32_t link, double position) const
    {
        const roadnet::TLink& l = net.links[link];
        const roadnet::TPoint& a = net.nodes[l.from];
        const roadnet::TPoint& b = net.nodes[l.to];
        return {int64_t(double(a.first) + double(b.first - a.first) * position),
                int64_t(double(a.second) + double(b.second - a.second) * position)};
    }
    void Place(CRouteWaypoint& wp, uint32_t link, double position) const
    {
        wp.SetLinkUUID(map.Id(net.links[link].name));
        wp.SetPositionOnLink(position);
        const roadnet::TPoint p = Point(link, position);
        CCoordinate c;
        c.AssignN(pz::Vec2<int>(int(p.first), int(p.second)));
        wp.SetCoordinate(c);
        wp.SetCoordinateOnLink(c);
    }
    // Pairs of links whose middles lie km apart (within a tenth), fixed by the seed.
    std::vector<TPair> Pairs(double km, uint32_t count) const
    {
        std::mt19937 gen(uint32_t(km * 1000) + 17);
        std::vector<TPair> out;
        const uint32_t n = uint32_t(net.links.size());
        for (uint32_t tries = 0; out.size() < count && tries < 20000000; ++tries) {
            TPair p;
            p.start = uint32_t(gen() % n);
            p.dest = uint32_t(gen() % n);
            p.ps = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
            p.pd = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
            const double d = roadnet::PolylineLength({Point(p.start, 0.5), Point(p.dest, 0.5)}) / 1000.0;
            if (p.start != p.dest && std::fabs(d - km) <= km / 10)
                out.push_back(p);
        }
        return out;
    }
};

bool TSearch::Prepare(const TNet& net, const TPair& p, unsigned char routes)
{
    net.Place(start, p.start, p.ps);
    net.Place(dest, p.dest, p.pd);
    info.m_segmentIndex = 0;
    info.m_progress = &progress;
    return search.SetInfo(&start, &dest, &net.prefs, &collection, net.tools.get(), info, nullptr, nullptr, routes, false,
                          IRoutePreferencesModule::eAccessBoth, 0, false);
}

std::unique_ptr<TNet>& Cached()
{
    static std::unique_ptr<TNet> net;
    return net;
}

// The network of the last name asked for: the larger ones take a while to make.
TNet* Net(const std::string& name)
{
    std::unique_ptr<TNet>& net = Cached();
    if (net && net->name == name)
        return net->valid ? net.get() : nullptr;
    net.reset();
    const bool large = name == "1e6links";
    const bool bans = name == "1e5links+bans";
    net.reset(new TNet(name, large ? 737 : 233, bans ? 1000 : 0));
    return net->valid ? net.get() : nullptr;
}

void Release()
{
    Cached().reset();
}

constexpr uint32_t kPairs = 8;
constexpr double kKm = 10;

// Our search on one pair with routes routes; the alternatives built, their cost over the optimal
// one and the accept threshold, in search costs.
struct TOurs {
    double ms = 0;
    uint32_t alternatives = 0;
    double extra = 0, accept = 0;
    bool ok = false;
};

TOurs Ours(TNet& net, const TPair& p, unsigned char routes)
{
    TOurs out;
    TSearch run;
    if (!run.Prepare(net, p, routes))
        return out;
    CRoutingDijkstra& search = run.search;
    const auto t0 = Clock::now();
    out.ok = search.ComputeRoute(0);
    if (out.ok) {
        CBaseRoute route;
        out.ok = search.GetRoute(true, route) == 0;
        for (unsigned k = 1; out.ok && k < routes; ++k) {
            CBaseRoute alternative;
            if (search.GetRoute(false, alternative) != 0)
                break;
            ++out.alternatives;
            const SSetlEdge* e = search.GetAlternativeGen().m_pCurrentEdge;
            out.extra += double(CRoutingDjkBidiMeetTraker::MeetCost(e) - search.GetAlternativeGen().GetOptimalCost());
            search.AcceptLastAlternativeRoute();
        }
        out.accept = search.GetAlternativeGen().m_plateauAcceptCost;
    }
    out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return out;
}

void RunOurs(benchmark::State& state, const std::string& name, unsigned char routes)
{
    TNet* net = Net(name);
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    const std::vector<TPair> pairs = net->Pairs(kKm, kPairs);
    for (auto _ : state) {
        std::vector<double> ms;
        double alternatives = 0, extra = 0, accept = 0;
        uint32_t failed = 0;
        for (const TPair& p : pairs) {
            const TOurs o = Ours(*net, p, routes);
            ms.push_back(o.ms);
            failed += !o.ok;
            alternatives += o.alternatives;
            extra += o.extra;
            accept += o.accept;
        }
        qorbench::TimeCounters(state, ms);
        const double n = pairs.empty() ? 1 : double(pairs.size());
        state.counters["failed"] = failed;
        if (routes > 1) {
            state.counters["alternatives"] = alternatives / n;
            // Search costs are sixteenths of a second.
            state.counters["accept_plateau_s"] = accept / n / 16;
            state.counters["alt_extra_s"] = alternatives ? extra / alternatives / 16 : 0;
        }
    }
}

// The permitted directions of a waypoint's link with their parts of it.
template <class F> qortest::RoadNetOracle::TEnds Ends(const TNet& net, uint32_t link, F part)
{
    qortest::RoadNetOracle::TEnds ends;
    for (bool forward : {true, false}) {
        const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
        if (net.graph.vertices[v].allowed)
            ends.emplace_back(v, part(v));
    }
    return ends;
}

// A full shortest-path tree from the super vertex, joined to ends for this run only.
void FullTree(qortest::RoadNetOracle::TGraph& g, uint32_t super, const qortest::RoadNetOracle::TEnds& ends,
              std::vector<uint64_t>& dist)
{
    for (const auto& e : ends)
        boost::add_edge(super, e.first, e.second, g);
    boost::dijkstra_shortest_paths(g, super,
                                   boost::distance_map(dist.data())
                                       .distance_inf(qortest::RoadNetOracle::kUnreachable)
                                       .distance_zero(uint64_t(0)));
    boost::clear_out_edges(super, g);
}

// Both full trees of the plateau method: forward from the start link's directions, backward to the
// destination link's directions on the reversed graph.
void RunBoost(benchmark::State& state, const std::string& name)
{
    TNet* net = Net(name);
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    const std::vector<TPair> pairs = net->Pairs(kKm, kPairs);
    qortest::RoadNetOracle& o = *net->oracle;
    qortest::RoadNetOracle::TGraph& g = o.Graph();
    const uint32_t super = uint32_t(net->graph.vertices.size());
    std::vector<uint64_t> dist(super + 1), back(super + 1);
    // The backward tree runs on the graph with every connection turned round.
    qortest::RoadNetOracle::TGraph reversed(super + 1);
    for (auto range = boost::edges(g); range.first != range.second; ++range.first)
        boost::add_edge(boost::target(*range.first, g), boost::source(*range.first, g),
                        boost::get(boost::edge_weight, g, *range.first), reversed);
    for (auto _ : state) {
        std::vector<double> ms;
        double reached = 0;
        for (const TPair& p : pairs) {
            const auto t0 = Clock::now();
            FullTree(g, super, Ends(*net, p.start, [&](uint32_t v) { return o.StartCost(v, p.ps); }), dist);
            FullTree(reversed, super, Ends(*net, p.dest, [&](uint32_t v) { return o.DestinationCost(v, p.pd); }), back);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            for (uint32_t v = 0; v < super; ++v)
                reached += dist[v] != qortest::RoadNetOracle::kUnreachable && back[v] != qortest::RoadNetOracle::kUnreachable;
        }
        qorbench::TimeCounters(state, ms);
        state.counters["both_trees"] = pairs.empty() ? 0 : reached / double(pairs.size());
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
        argc, argv, "boost,plain", "routing",
        [] {
            for (const char* grid : {"1e5links", "1e6links"}) {
                const std::string name = grid;
                Register(benchmark::RegisterBenchmark(("GenerateRoutes/boost/" + name).c_str(),
                                                      [name](benchmark::State& s) { RunBoost(s, name); }));
                Register(benchmark::RegisterBenchmark(("GenerateRoutes/routing/" + name).c_str(),
                                                      [name](benchmark::State& s) { RunOurs(s, name, 3); }));
            }
            Register(benchmark::RegisterBenchmark("ComplexBans/plain/1e5links",
                                                  [](benchmark::State& s) { RunOurs(s, "1e5links", 1); }));
            Register(benchmark::RegisterBenchmark("ComplexBans/routing/1e5links",
                                                  [](benchmark::State& s) { RunOurs(s, "1e5links+bans", 1); }));
        },
        false, [] { Release(); });
}

#pragma once
// What the graph search's benchmarks share: the car preferences a search asks beyond the link
// evaluators, a road network written as a map and opened, per-query time counters, pairs of a
// network's links a distance apart with a search set up between them, the reference priced as a
// search prices, and the peer query, Boost.Graph's dijkstra_shortest_paths
// over a road network's edge-based graph from the start link's directions, stopped once the
// vertex it takes next costs at least the best destination reached (every later relaxation costs
// more).
#include <DBTools/DBTools.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Motorways.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <RoadNet/Network.h>
#include <RoadNet/OsmXml.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include "support/LinkEvalTestSupport.h"
#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"
#include "support/RoutingMapTestSupport.h"
#include "support/RoutinoText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorbench {

struct TSearchPrefs : qortest::LinkEvalPrefs {
    int GetCalculationType() const override { return 0; }
    bool GetOptimalRoute() const override { return false; }
    bool IsRoutingCostWithElevation() const override { return false; }
    int GetDepartureDirection() const override { return 0; }
    int GetDestinationDirection() const override { return 0; }
};

inline double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// The mean query time as the iteration's, and p50, p95 (ms) and the query count as counters.
inline void TimeCounters(benchmark::State& state, const std::vector<double>& ms)
{
    double sum = 0;
    for (double t : ms)
        sum += t;
    state.SetIterationTime(ms.empty() ? 0 : sum / double(ms.size()) / 1000.0);
    state.counters["p50_ms"] = Percentile(ms, 0.5);
    state.counters["p95_ms"] = Percentile(ms, 0.95);
    state.counters["queries"] = double(ms.size());
}

// A request between two links of a network: the links and the waypoints' fractions along them
// from their first nodes.
struct TLinkPair {
    uint32_t start = 0, dest = 0;
    double ps = 0.5, pd = 0.5;
};

// Up to count pairs of links whose middles lie km apart (within a tenth), the positions off the
// links' ends, fixed by the seed.
inline std::vector<TLinkPair> LinkPairs(const roadnet::TNetwork& net, double km, uint32_t count, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<TLinkPair> out;
    const uint32_t n = uint32_t(net.links.size());
    for (uint32_t tries = 0; n && out.size() < count && tries < 20000000; ++tries) {
        TLinkPair p;
        p.start = uint32_t(gen() % n);
        p.dest = uint32_t(gen() % n);
        p.ps = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        p.pd = 0.1 + 0.8 * double(gen() % 1000) / 999.0;
        const double d =
            roadnet::PolylineLength({qortest::NetworkLinkPoint(net, p.start, 0.5), qortest::NetworkLinkPoint(net, p.dest, 0.5)}) /
            1000.0;
        if (p.start != p.dest && std::fabs(d - km) <= km / 10)
            out.push_back(p);
    }
    return out;
}

// The same, fixed by the distance.
inline std::vector<TLinkPair> LinkPairs(const roadnet::TNetwork& net, double km, uint32_t count)
{
    return LinkPairs(net, km, count, uint32_t(km * 1000) + 17);
}

// The network written as a map tree, opened, and a toolbox of the shared slot on it; false (said
// on stderr under the name) when that fails.
inline bool OpenNetwork(const char* name, const roadnet::TNetwork& net, qortest::RoutingMapTree& map,
                        pz::shared_ptr<CDBTools>& tools, DBReader::TDBAccessSlot slot = DBReader::eDBAccessShared)
{
    std::string error;
    const std::string json = roadnet::RoutingDescription(net, error);
    if (json.empty() || !map.OpenJson(json)) {
        std::fprintf(stderr, "%s: %s\n", name, json.empty() ? error.c_str() : map.Error().c_str());
        return false;
    }
    tools = CDBTools::CreateInstance(slot, map.Reader());
    return tools != nullptr;
}

// A road network grid written as a map tree and opened, with its edge graph, a toolbox of the
// access slot and car preferences over the built-in parameters; made after the platform is up.
// Without a toolbox (the reason printed under name) when the map cannot be written or opened.
struct TGridMap {
    std::unique_ptr<roadnet::Grid> grid;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    TSearchPrefs prefs;

    TGridMap(const std::string& name, const roadnet::TGridOptions& options, DBReader::TDBAccessSlot slot)
        : grid(new roadnet::Grid(options)), graph(roadnet::BuildEdgeGraph(grid->Network()))
    {
        if (!OpenNetwork(name.c_str(), Net(), map, tools, slot))
            return;
        // The chunk caches the routing engine sets before a calculation.
        if (!map.Reader()->ResizeFileCaches(1500, 10, true, tools->GetCustomization())) {
            std::fprintf(stderr, "%s: file caches not resized\n", name.c_str());
            tools.reset();
            return;
        }
        params = CDefRoutingParams::Shared();
        prefs.params = params.get();
    }
    ~TGridMap()
    {
        tools.reset();
        map.Close();
    }
    TGridMap(const TGridMap&) = delete;
    TGridMap& operator=(const TGridMap&) = delete;

    const roadnet::TNetwork& Net() const { return grid->Network(); }
    void Place(IRouteWaypoint& wp, uint32_t link, double position) const
    {
        qortest::PlaceOnNetworkLink(wp, map, Net(), link, position);
    }
    std::vector<TLinkPair> Pairs(double km, uint32_t count) const { return LinkPairs(Net(), km, count); }
};

// One search between the waypoints of a pair on an opened map, with the records it reports into.
struct TRouteSearch {
    CRouteWaypoint start{0}, dest{0};
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    CRoutingDijkstra search;

    // SetInfo for one route; false when the search cannot be set up.
    bool Prepare(const qortest::RoutingMapTree& map, const roadnet::TNetwork& net, CDBTools* tools,
                 const IRoutePreferencesData& prefs, const TLinkPair& pair)
    {
        qortest::PlaceOnNetworkLink(start, map, net, pair.start, pair.ps);
        qortest::PlaceOnNetworkLink(dest, map, net, pair.dest, pair.pd);
        info.m_segmentIndex = 0;
        info.m_progress = &progress;
        return tools && search.SetInfo(&start, &dest, &prefs, &collection, tools, info, nullptr, nullptr, 1, false,
                                       IRoutePreferencesModule::eAccessBoth, 0, false);
    }
};

// The reference over the network's edge graph, priced by the link evaluator that a search of prefs
// makes over tools; null when no search can be prepared.
inline std::unique_ptr<qortest::RoadNetOracle> PricedOracle(const roadnet::TNetwork& net, const roadnet::TEdgeGraph& graph,
                                                            const qortest::RoutingMapTree& map, CDBTools* tools,
                                                            const IRoutePreferencesData& prefs)
{
    TRouteSearch s;
    TLinkPair pair;
    pair.start = 0;
    pair.dest = 1;
    if (!s.Prepare(map, net, tools, prefs, pair) || !s.search.GetLinkEval())
        return nullptr;
    return std::unique_ptr<qortest::RoadNetOracle>(new qortest::RoadNetOracle(net, graph, *s.search.GetLinkEval()));
}

// Costs over the optimum in percent, their mean and the largest, over the pairs where both are
// known (a failed query and an optimum of 0 are left out).
struct TExcess {
    double sum = 0, worst = 0;
    uint32_t count = 0;

    void Add(uint64_t cost, uint64_t best)
    {
        if (cost == qortest::RoadNetOracle::kUnreachable || best == qortest::RoadNetOracle::kUnreachable || best == 0)
            return;
        const double over = 100.0 * (double(cost) - double(best)) / double(best);
        sum += over;
        worst = count ? std::max(worst, over) : over;
        ++count;
    }
    double Mean() const { return count ? sum / count : 0; }
};

// The network's links by their map ids.
inline std::unordered_map<uint64_t, uint32_t> LinksById(const roadnet::TNetwork& net, const qortest::RoutingMapTree& map)
{
    std::unordered_map<uint64_t, uint32_t> byId;
    byId.reserve(net.links.size());
    for (uint32_t i = 0; i < net.links.size(); ++i)
        byId[map.Id(net.links[i].name)] = i;
    return byId;
}

// What the route a search found costs to drive: its links, shortcuts expanded into their
// components as the route is built, priced on the reference's graph with the waypoints' parts.
// The search's own cost lies below it where a shortcut is priced below its components.
// kUnreachable when no route can be built or it holds a link that is not the network's; path
// (when given) gets its directed links (the edge graph's vertices).
inline uint64_t DrivenCost(CRoutingDijkstra& search, const std::unordered_map<uint64_t, uint32_t>& byId,
                           const qortest::RoadNetOracle& oracle, const TLinkPair& pair,
                           std::vector<uint32_t>* path = nullptr)
{
    CBaseRoute route;
    pz::deque<SEdgeDirID> links;
    if (search.GetRoute(true, route) != 0 ||
        !search.GetPathArrayGen().GenPathLinkArray_ExpandUFLinks(search.GetPathArrayGen().GetLastLinks(), links))
        return qortest::RoadNetOracle::kUnreachable;
    std::vector<uint32_t> vertices;
    for (const SEdgeDirID& id : links) {
        const auto found = byId.find(id.GetLinkId());
        if (found == byId.end())
            return qortest::RoadNetOracle::kUnreachable;
        vertices.push_back(roadnet::TEdgeGraph::Vertex(found->second, id.IsFirstToSecond()));
    }
    if (path)
        *path = vertices;
    return oracle.PathCost(vertices, {pair.ps, pair.pd});
}

class CEarlyStopDijkstra {
public:
    CEarlyStopDijkstra(qortest::RoadNetOracle& oracle, const roadnet::TEdgeGraph& graph)
        : m_oracle(oracle), m_graph(graph), m_dist(graph.vertices.size() + 1, 0),
          m_part(graph.vertices.size() + 1, qortest::RoadNetOracle::kUnreachable)
    {
    }

    // The cheapest cost from the start link at ps to the destination link at pd (fractions from
    // their first nodes); examined counts the vertices taken.
    uint64_t Query(uint32_t start, double ps, uint32_t dest, double pd, uint64_t& examined)
    {
        qortest::RoadNetOracle::TGraph& g = m_oracle.Graph();
        const uint32_t super = uint32_t(m_graph.vertices.size());
        std::vector<uint32_t> targets;
        for (bool forward : {true, false}) {
            const uint32_t s = roadnet::TEdgeGraph::Vertex(start, forward);
            const uint32_t d = roadnet::TEdgeGraph::Vertex(dest, forward);
            if (m_graph.vertices[s].allowed)
                boost::add_edge(super, s, m_oracle.StartCost(s, ps), g);
            if (m_graph.vertices[d].allowed) {
                m_part[d] = m_oracle.DestinationCost(d, pd);
                targets.push_back(d);
            }
        }
        uint64_t best = qortest::RoadNetOracle::kUnreachable;
        try {
            boost::dijkstra_shortest_paths(g, super,
                                           boost::distance_map(m_dist.data())
                                               .distance_inf(qortest::RoadNetOracle::kUnreachable)
                                               .distance_zero(uint64_t(0))
                                               .visitor(CVisitor(*this, best, examined)));
        } catch (const TStop&) {
        }
        boost::clear_out_edges(super, g);
        for (uint32_t d : targets)
            m_part[d] = qortest::RoadNetOracle::kUnreachable;
        return best;
    }

private:
    struct TStop {};
    class CVisitor : public boost::default_dijkstra_visitor {
    public:
        CVisitor(const CEarlyStopDijkstra& owner, uint64_t& best, uint64_t& examined)
            : m_owner(owner), m_best(best), m_examined(examined)
        {
        }
        template <class E, class G> void edge_relaxed(E e, const G& g)
        {
            const uint32_t v = uint32_t(boost::target(e, g));
            if (m_owner.m_part[v] != qortest::RoadNetOracle::kUnreachable)
                m_best = std::min(m_best, m_owner.m_dist[v] - m_owner.m_oracle.LinkCost(v) + m_owner.m_part[v]);
        }
        template <class V, class G> void examine_vertex(V u, const G&)
        {
            ++m_examined;
            if (m_owner.m_dist[u] >= m_best)
                throw TStop();
        }

    private:
        const CEarlyStopDijkstra& m_owner;
        uint64_t& m_best;
        uint64_t& m_examined;
    };

    qortest::RoadNetOracle& m_oracle;
    const roadnet::TEdgeGraph& m_graph;
    // Distances by vertex; a destination vertex's part of its link (kUnreachable elsewhere).
    std::vector<uint64_t> m_dist, m_part;
};

// The city of the junction model benchmarks: a grid of 48 x 48 nodes without shortcuts or one-way
// links, spherical lengths; with motorway, a motorway, its exits and the parallel road laid along
// row 24.
inline roadnet::TNetwork CityNetwork(bool motorway)
{
    roadnet::TGridOptions o;
    o.rows = o.columns = 48;
    o.unified = false;
    o.sphericalLengths = true;
    o.oneWayOneIn = 0;
    roadnet::Grid grid(o);
    roadnet::TNetwork net = grid.Network();
    if (motorway) {
        roadnet::TMotorwayOptions m;
        m.row = 24;
        roadnet::AddMotorway(grid, net, m);
    }
    return net;
}

// routino's database of a network in dir (its .osm written there, planetsplitter run over it with
// routino's own tagging rules); the reason when it cannot be made, empty when it is there. Without
// prune, pieces of the network too small for routino's taste (a lone junction) are kept.
inline std::string RoutinoDatabase(const roadnet::TNetwork& net, const std::string& dir, bool prune = true)
{
    const char* const tagging = "/usr/share/routino/tagging.xml";
    if (!std::filesystem::exists(tagging))
        return std::string("routino's tagging file ") + tagging + " is missing";
    std::filesystem::create_directories(dir);
    const std::string osm = dir + "/town.osm";
    std::ofstream(osm, std::ios::binary) << roadnet::OsmXml(net);
    const std::string command = std::string("planetsplitter") + (prune ? "" : " --prune-none") + " --dir=" + dir +
                                " --tagging=" + tagging + " " + osm + " > " + dir + "/planetsplitter.log 2>&1";
    if (std::system(command.c_str()) != 0)
        return "planetsplitter failed, see " + dir + "/planetsplitter.log";
    return std::string();
}

// routino's shortest route between two points (engine units) over the database in dir: the sum
// of its sections, km; -1 when it gives none. Every road class is preferred alike (the profile's
// preferences weigh distances too), and multi-lane roads neither preferred nor avoided.
inline double RoutinoShortestKm(const std::string& dir, const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    double km = 0;
    bool any = false;
    const auto section = [&](const char* line) {
        double lat = 0, lon = 0, part = 0;
        if (line[0] != '#' && std::sscanf(line, "%lf %lf %lf", &lat, &lon, &part) == 3) {
            km += part;
            any = true;
        }
    };
    const char* const options = "--shortest --highway-residential=100 --highway-secondary=100 --highway-primary=100 "
                                "--property-multilane=50";
    return RoutinoText(dir, options, a, b, section) && any ? km : -1;
}

// One routino-router run over the database in dir through the waypoints of args (" --lat1=...
// --lon1=..." and so on), quickest for a car, its text output with the turn instructions read to
// the end; the reason when it fails, empty when it gave a route.
inline std::string RoutinoTurnsRun(const std::string& dir, const std::string& args)
{
    const std::string command = "routino-router --dir=" + dir +
                                " --profile=motorcar --quickest --quiet --output-text --output-stdout" + args +
                                " 2>/dev/null";
    FILE* f = ::popen(command.c_str(), "r");
    if (!f)
        return "routino-router did not start";
    char line[512];
    size_t lines = 0;
    while (std::fgets(line, sizeof line, f))
        ++lines;
    benchmark::DoNotOptimize(lines);
    return ::pclose(f) != 0 || lines == 0 ? "routino-router found no route" : "";
}

} // namespace qorbench

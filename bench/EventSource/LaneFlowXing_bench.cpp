// The out links of a crossing (the lane flow tracker's crossing data recomputed for one approach)
// on a dual-carriageway crossing with a 20 m middle link and on a six-arm junction, beside
// Boost.Graph's breadth-first walk over the same junction links: each link read from the map
// through the same handler and expanded while both its ends lie within 100 m of the node (the
// discovery's walk alone, without the relevance tests, angles and lane shares).
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/LaneFlow.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <DBTools/DBTools.h>
#include <RoadNet/RoutingDescription.h>

#include "support/BenchMain.h"
#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/filtered_graph.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using esm::mm::LaneFlow;
using esm::mm::TLatLon;
using esm::mm::TLink;

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
using TVertex = TGraph::vertex_descriptor;
using TEdge = TGraph::edge_descriptor;

// Map units a metre near the equator, and the origin of the layouts.
constexpr double kUnitsPerM = 28.8;
constexpr int64_t kX0 = 4000 * 46880, kY0 = 10 * 46880 + 100;
constexpr float kWalkM = 100.0f;

struct TArm {
    const char* name;
    double x1, y1, x2, y2; // metres east and north
    uint32_t oneWay;
};

// A junction written as a routing map, the tracker set at the end of its approach link with a
// route through it, and the junction's links as a graph for the peer.
struct TJunction {
    bool Open(const std::vector<TArm>& arms, const std::vector<const char*>& route)
    {
        std::map<std::pair<int64_t, int64_t>, uint32_t> nodes;
        const auto node = [&](double x, double y) {
            const std::pair<int64_t, int64_t> p(kX0 + std::llround(x * kUnitsPerM), kY0 + std::llround(y * kUnitsPerM));
            auto it = nodes.find(p);
            if (it != nodes.end())
                return it->second;
            net.nodes.push_back(p);
            return nodes[p] = uint32_t(net.nodes.size() - 1);
        };
        for (const TArm& a : arms) {
            roadnet::TLink l;
            l.name = a.name;
            l.from = node(a.x1, a.y1);
            l.to = node(a.x2, a.y2);
            l.length = uint32_t(std::lround(std::hypot(a.x2 - a.x1, a.y2 - a.y1)));
            l.oneWay = a.oneWay;
            net.links.push_back(l);
        }
        net.IndexMeetings();
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        if (json.empty() || !map.OpenJson(json) || !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "map: %s %s\n", error.c_str(), map.Error().c_str());
            return false;
        }
        handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        if (!handler)
            return false;

        auto object = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1);
        for (const char* n : route) {
            const pz::shared_ptr<TLink> link = handler->GetRawLink(map.Id(n));
            esm::datatypes::AbstractRouteLink* e = object->AddEmptyRouteLink();
            e->SetLinkUUID(link->m_linkId);
            for (const TLatLon& p : link->m_points)
                e->AddPointToGeometry(p.m_lat, p.m_lon);
            candidate.m_endRad = link->m_points.back().toRad();
        }
        candidate.m_route = object;
        flow.SetPlannedRoute(&candidate);
        flow.SetMapDataHandler(handler.get());
        approach = handler->GetRawLink(map.Id(route.front()));
        nodePos = approach->m_points.back().toRad();

        // The peer's graph: a vertex per link, an edge to every link connected at either end.
        graph.reset(new TGraph(net.links.size()));
        for (uint32_t i = 0; i < net.links.size(); ++i) {
            ids.push_back(map.Id(net.links[i].name));
            for (bool atEnd : {false, true}) {
                for (uint32_t c : net.Connections(i, atEnd))
                    boost::add_edge(i, c, *graph);
            }
        }
        start = TVertex(std::find(ids.begin(), ids.end(), approach->m_linkId) - ids.begin());
        inner.assign(net.links.size(), 0);
        colour.assign(net.links.size(), boost::white_color);
        return true;
    }
    // The tracker's state as the crossing search leaves it, with no data computed yet.
    void Arm()
    {
        flow.m_xingLink = approach;
        flow.m_xingLinkForward = true;
        flow.m_nextXingSegment = 0;
        flow.m_nextXingDist = 50.0f;
        flow.m_nextXingPos = nodePos;
        flow.m_laneLink = approach;
        flow.m_laneLinkForward = true;
        flow.m_xingDataLinkId = TLink::kNoLink;
    }
    ~TJunction()
    {
        flow.ResetLaneInfo();
        flow.m_xingLink.reset();
        flow.m_laneLink.reset();
        approach.reset();
        candidate.m_route.reset();
        handler.reset();
        toolbox.Close();
        map.Close();
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<esm::mm::MapDataHandler> handler;
    esm::mm::RouteCandidate candidate;
    LaneFlow flow;
    pz::shared_ptr<TLink> approach;
    TLatLon nodePos;
    std::vector<uint64> ids;
    std::unique_ptr<TGraph> graph;
    TVertex start = 0;
    std::vector<char> inner;
    std::vector<boost::default_color_type> colour;
};

// Edges are followed only out of links found to lie within the junction.
struct TFromInner {
    const std::vector<char>* inner = nullptr;
    const TGraph* graph = nullptr;
    bool operator()(const TEdge& e) const { return (*inner)[boost::source(e, *graph)] != 0; }
};

struct TWithinJunction : boost::default_bfs_visitor {
    TJunction* j;
    size_t* visited;
    template <class G> void examine_vertex(TVertex v, const G&) const
    {
        ++*visited;
        if (v == j->start) {
            j->inner[v] = 1;
            return;
        }
        const pz::shared_ptr<TLink> l = j->handler->GetLink(j->ids[v], false);
        if (l->m_linkId == TLink::kNoLink || l->m_points.empty())
            return;
        j->inner[v] = j->nodePos.DistanceTo(l->m_points.front().toRad()) <= kWalkM &&
                      j->nodePos.DistanceTo(l->m_points.back().toRad()) <= kWalkM;
    }
};

size_t Ours(TJunction& j)
{
    j.Arm();
    j.flow.UpdateNextXingData();
    return j.flow.m_xingOutLinks.size();
}

size_t Peer(TJunction& j)
{
    size_t visited = 0;
    TWithinJunction vis;
    vis.j = &j;
    vis.visited = &visited;
    TFromInner pred;
    pred.inner = &j.inner;
    pred.graph = j.graph.get();
    boost::filtered_graph<TGraph, TFromInner> g(*j.graph, pred);
    std::fill(j.colour.begin(), j.colour.end(), boost::white_color);
    std::fill(j.inner.begin(), j.inner.end(), 0);
    auto colours = boost::make_iterator_property_map(j.colour.begin(), boost::get(boost::vertex_index, *j.graph));
    boost::breadth_first_search(g, j.start, boost::visitor(vis).color_map(colours));
    return visited;
}

TJunction* g_dual = nullptr;
TJunction* g_six = nullptr;

// The approach a (one way north) meets the cross road at (0, 0): w west, a2 on north, the 20 m
// middle link m east to the other carriageway, with e on east, b2 leaving south, b1 arriving.
TJunction* Dual()
{
    if (!g_dual) {
        g_dual = new TJunction;
        if (!g_dual->Open({{"a", 0, -150, 0, 0, 1},
                           {"a2", 0, 0, 0, 150, 1},
                           {"w", 0, 0, -150, 0, 0},
                           {"m", 0, 0, 20, 0, 0},
                           {"e", 20, 0, 170, 0, 0},
                           {"b1", 20, 150, 20, 0, 1},
                           {"b2", 20, 0, 20, -150, 1}},
                          {"a", "m", "e"}))
            return nullptr;
    }
    return g_dual;
}

// The approach from the south and five arms leaving every 60 degrees from -120 to 120.
TJunction* Six()
{
    if (!g_six) {
        g_six = new TJunction;
        std::vector<TArm> arms = {{"a", 0, -150, 0, 0, 0}};
        static const char* const names[] = {"o0", "o1", "o2", "o3", "o4"};
        for (int i = 0; i < 5; ++i) {
            const double deg = -120.0 + 60.0 * i, r = deg * 3.141592653589793 / 180.0;
            arms.push_back({names[i], 0, 0, 150 * std::sin(r), 150 * std::cos(r), 0});
        }
        if (!g_six->Open(arms, {"a", "o2"}))
            return nullptr;
    }
    return g_six;
}

template <class F> void Run(benchmark::State& state, TJunction* j, F step)
{
    if (!j) {
        state.SkipWithError("no map");
        return;
    }
    size_t sum = 0;
    for (auto _ : state)
        sum += step(*j);
    benchmark::DoNotOptimize(sum);
}

void DualOurs(benchmark::State& s) { Run(s, Dual(), Ours); }
void DualBgl(benchmark::State& s) { Run(s, Dual(), Peer); }
void SixOurs(benchmark::State& s) { Run(s, Six(), Ours); }
void SixBgl(benchmark::State& s) { Run(s, Six(), Peer); }

// What each side finds: the out links beside the links the peer examined.
void PrintJunctions()
{
    for (TJunction* j : {Dual(), Six()}) {
        if (!j)
            continue;
        const size_t out = Ours(*j);
        std::printf("%s: %zu out links; the peer examines %zu links\n", j == g_dual ? "dual carriageway" : "six arms",
                    out, Peer(*j));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "bgl", "pz",
        [] {
            PrintJunctions();
            benchmark::RegisterBenchmark("XingOutLinksDualCarriageway/bgl", DualBgl)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("XingOutLinksDualCarriageway/pz", DualOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("XingOutLinksSixArms/bgl", SixBgl)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("XingOutLinksSixArms/pz", SixOurs)->Unit(benchmark::kMicrosecond);
        },
        false,
        [] {
            delete g_dual;
            g_dual = nullptr;
            delete g_six;
            g_six = nullptr;
        });
}

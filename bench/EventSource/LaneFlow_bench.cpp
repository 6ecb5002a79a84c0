// The lane flow tracker's update every 10 m of a drive along a planned route, beside Boost.Graph's
// breadth-first walk over the same route links from the current segment's end node to the next
// decision node (the walk of the crossing search without its lane and connection tests).
//
// Two routes: 200 km of one-way motorway (1 km links, an exit at every node) whose lanes flow
// straight through every node, so that every search walks on to the route's end (the straight-on
// walk has no distance limit); and a staircase through a 40 x 40 street grid (tools/RoadNet)
// without lanes, where the next node is the crossing.
//
// Medians of 5 (-O2, one pinned core): motorway 241 us against 533 ns (ratio 450), city 5.4 us
// against 88 ns (ratio 62), from 642 us and 6.2 us before the route's links were gathered once per
// search. The target of 3 is out of reach: every update walks on to the route's end with map reads
// at every node.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/LaneFlow.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/BenchMain.h"
#include "support/CustomizationToolbox.h"
#include "support/RoutingMapTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using esm::mm::LaneFlow;
using esm::mm::TLatLon;
using esm::mm::TLink;

using TGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
using TVertex = TGraph::vertex_descriptor;

constexpr double kStepM = 10.0;

// Gives every link object named "m..." two straight lanes ([0x4001, 0x4001]) along its geometry.
void AddMotorwayLanes(QJsonValueRef value)
{
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (QJsonValueRef v : a)
            AddMotorwayLanes(v);
        value = a;
    } else if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            AddMotorwayLanes(it.value());
        if (o.value("name").toString().startsWith('m') && o.contains("points"))
            o.insert("laneIds", QJsonArray{QJsonArray{1, 1}, QJsonArray{0, 0}});
        value = o;
    }
}

std::string WithLanes(const std::string& json)
{
    QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    QJsonArray sections = root.value("sections").toArray();
    sections.append(QJsonObject{{"id", 5}, {"lanes", QJsonArray{QString::fromUtf8("\x12\x01")}},
                                {"figures", QJsonArray{QJsonArray{16385, 16385}}}});
    root.insert("sections", sections);
    QJsonValueRef routing = root["routing"];
    AddMotorwayLanes(routing);
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

// One written map, its route (entry i is network link links[i], travelled as forward[i]) and the
// route's graph for the peer.
struct TWorld {
    bool Open(const roadnet::TNetwork& network, bool lanes)
    {
        net = network;
        std::string error;
        std::string json = roadnet::RoutingDescription(net, error);
        if (!json.empty() && lanes)
            json = WithLanes(json);
        if (json.empty() || !map.OpenJson(json) || !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "map: %s %s\n", error.c_str(), map.Error().c_str());
            return false;
        }
        handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        return handler != nullptr;
    }
    // The route object and the peer's graph over the route's links; a node is a decision node
    // where more than two links meet and the lanes do not go on straight through.
    void BuildRoute(bool flowThrough)
    {
        auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1);
        graph.reset(new TGraph(net.nodes.size()));
        for (size_t i = 0; i < links.size(); ++i) {
            const roadnet::TLink& l = net.links[links[i]];
            const uint64 id = map.Id(l.name);
            const pz::shared_ptr<TLink> link = handler->GetRawLink(id);
            esm::datatypes::AbstractRouteLink* e = route->AddEmptyRouteLink();
            e->SetLinkUUID(id);
            e->SetIsGeometryInverse(!forward[i]);
            for (size_t k = 0; k < link->m_points.size(); ++k) {
                const TLatLon& p = link->m_points[forward[i] ? k : link->m_points.size() - 1 - k];
                e->AddPointToGeometry(p.m_lat, p.m_lon);
            }
            shapes.push_back(link);
            boost::add_edge(forward[i] ? l.from : l.to, forward[i] ? l.to : l.from, *graph);
        }
        decision.assign(net.nodes.size(), 0);
        for (size_t n = 0; n < net.nodes.size(); ++n)
            decision[n] = net.meeting[n].size() > 2 && !flowThrough;
        colour.assign(net.nodes.size(), boost::white_color);
        candidate.m_route = route;
        flow.SetPlannedRoute(&candidate);
        flow.SetMapDataHandler(handler.get());
    }
    ~TWorld()
    {
        flow.ResetLaneInfo();
        flow.m_xingLink.reset();
        flow.m_laneLink.reset();
        candidate.m_route.reset();
        shapes.clear();
        handler.reset();
        toolbox.Close();
        map.Close();
    }

    roadnet::TNetwork net;
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<esm::mm::MapDataHandler> handler;
    std::vector<uint32_t> links;
    std::vector<bool> forward;
    std::vector<pz::shared_ptr<TLink>> shapes;
    std::unique_ptr<TGraph> graph;
    std::vector<char> decision;
    std::vector<boost::default_color_type> colour;
    esm::mm::RouteCandidate candidate;
    LaneFlow flow;
};

// 200 one-way motorway links of 1 km eastwards near the equator, each node but the last with an
// exit of draw type 8 leaving to the south-east.
roadnet::TNetwork Motorway(std::vector<uint32_t>& links)
{
    roadnet::TNetwork net;
    const int64_t x0 = 4000 * 46880, y0 = 10 * 46880 + 100;
    const int64_t km = 28818; // map units (0.0347 m each)
    for (int i = 0; i <= 200; ++i)
        net.nodes.push_back({x0 + i * km, y0});
    for (uint32_t i = 0; i < 200; ++i) {
        roadnet::TLink l;
        l.name = "m" + std::to_string(i);
        l.from = i;
        l.to = i + 1;
        l.length = 1000;
        l.oneWay = 1;
        l.drawType = roadnet::kDrawMotorway;
        l.speed = l.reverseSpeed = 120;
        links.push_back(uint32_t(net.links.size()));
        net.links.push_back(l);
    }
    for (uint32_t i = 1; i < 200; ++i) {
        net.nodes.push_back({x0 + i * km + km / 4, y0 - km / 4});
        roadnet::TLink l;
        l.name = "x" + std::to_string(i);
        l.from = i;
        l.to = uint32_t(net.nodes.size() - 1);
        l.length = 354;
        l.oneWay = 1;
        l.drawType = roadnet::kDrawMotorwayLink;
        net.links.push_back(l);
    }
    net.IndexMeetings();
    return net;
}

TWorld* g_motorway = nullptr;
TWorld* g_city = nullptr;

TWorld* MotorwayWorld()
{
    if (!g_motorway) {
        g_motorway = new TWorld;
        roadnet::TNetwork net = Motorway(g_motorway->links);
        g_motorway->forward.assign(g_motorway->links.size(), true);
        if (!g_motorway->Open(net, true))
            return nullptr;
        g_motorway->BuildRoute(true);
    }
    return g_motorway->handler ? g_motorway : nullptr;
}

// A staircase of three links east, three north through a 40 x 40 grid without left-out or
// one-way links.
TWorld* CityWorld()
{
    if (!g_city) {
        g_city = new TWorld;
        roadnet::TGridOptions o;
        o.rows = o.columns = 40;
        o.unified = false;
        o.dropOneIn = 0;
        o.oneWayOneIn = 0;
        const roadnet::Grid grid(o);
        roadnet::TNetwork net = grid.Network();
        net.IndexMeetings();
        uint32_t row = 0, column = 0;
        for (int leg = 0; row + 1 < o.rows && column + 1 < o.columns; ++leg) {
            for (int k = 0; k < 3 && row + 1 < o.rows && column + 1 < o.columns; ++k) {
                const uint32_t node = grid.Node(row, column);
                const uint32_t link = leg % 2 ? grid.North(node) : grid.East(node);
                g_city->links.push_back(link);
                g_city->forward.push_back(net.links[link].from == node);
                (leg % 2 ? row : column) += 1;
            }
        }
        if (!g_city->Open(net, false))
            return nullptr;
        g_city->BuildRoute(false);
    }
    return g_city->handler ? g_city : nullptr;
}

// A position moving 10 m a step along the route, wrapping to the start at its end.
struct TDrive {
    explicit TDrive(TWorld& w) : world(w) {}
    void Advance()
    {
        along += kStepM;
        for (;;) {
            const float len = world.shapes[segment]->GetLength();
            if (along < len)
                break;
            along -= len;
            if (++segment == world.shapes.size()) {
                segment = 0;
                along = 0;
                world.flow.ResetLaneInfo();
            }
        }
        const float len = world.shapes[segment]->GetLength();
        const double share = along / len;
        pct = float(100.0 * (world.forward[segment] ? share : 1.0 - share));
        world.shapes[segment]->GetPositionOnLink(pct, pos);
    }
    TWorld& world;
    size_t segment = 0;
    double along = 0;
    float pct = 0;
    TLatLon pos;
};

// Stops the walk at the first decision node: nothing more is queued once it is examined.
struct TStoppingQueue {
    using value_type = TVertex;
    void push(TVertex v)
    {
        if (!stopped)
            q.push_back(v);
    }
    void pop() { q.pop_front(); }
    TVertex& top() { return q.front(); }
    const TVertex& top() const { return q.front(); }
    bool empty() const { return stopped || q.empty(); }
    size_t size() const { return q.size(); }
    std::deque<TVertex> q;
    bool stopped = false;
};

struct TToDecision : boost::default_bfs_visitor {
    TStoppingQueue* queue;
    const std::vector<char>* decision;
    std::vector<TVertex>* visited;
    template <class G> void discover_vertex(TVertex v, const G&) const { visited->push_back(v); }
    template <class G> void examine_vertex(TVertex v, const G&) const
    {
        if ((*decision)[v])
            queue->stopped = true;
    }
};

template <class F> void Drive(benchmark::State& state, TWorld* world, F step)
{
    if (!world) {
        state.SkipWithError("no map");
        return;
    }
    TDrive drive(*world);
    world->flow.ResetLaneInfo();
    size_t sum = 0;
    for (auto _ : state) {
        drive.Advance();
        sum += step(drive);
    }
    benchmark::DoNotOptimize(sum);
}

size_t Ours(TDrive& d)
{
    d.world.flow.UpdateLaneInfo(int(d.segment), d.pct, d.pos);
    return size_t(d.world.flow.m_nextXingSegment + 1);
}

size_t Peer(TDrive& d)
{
    TWorld& w = d.world;
    static std::vector<TVertex> visited;
    visited.clear();
    TStoppingQueue queue;
    TToDecision vis;
    vis.queue = &queue;
    vis.decision = &w.decision;
    vis.visited = &visited;
    const roadnet::TLink& l = w.net.links[w.links[d.segment]];
    const TVertex start = w.forward[d.segment] ? l.to : l.from;
    auto colours = boost::make_iterator_property_map(w.colour.begin(), boost::get(boost::vertex_index, *w.graph));
    boost::breadth_first_visit(*w.graph, start, queue, vis, colours);
    for (TVertex v : visited)
        w.colour[v] = boost::white_color;
    return visited.size();
}

void MotorwayOurs(benchmark::State& state) { Drive(state, MotorwayWorld(), Ours); }
void MotorwayBgl(benchmark::State& state) { Drive(state, MotorwayWorld(), Peer); }
void CityOurs(benchmark::State& state) { Drive(state, CityWorld(), Ours); }
void CityBgl(benchmark::State& state) { Drive(state, CityWorld(), Peer); }

// Where the searches end along each route: the tracker's crossing segments beside the peer's walk.
void PrintWalks()
{
    for (TWorld* w : {MotorwayWorld(), CityWorld()}) {
        if (!w)
            continue;
        TDrive d(*w);
        w->flow.ResetLaneInfo();
        size_t crossings = 0, updates = 0, peerNodes = 0;
        for (int i = 0; i < 2000; ++i) {
            d.Advance();
            Ours(d);
            crossings += w->flow.m_nextXingSegment >= 0;
            peerNodes += Peer(d);
            ++updates;
        }
        std::printf("%s: %zu route links, %zu updates, %zu with a crossing ahead, %.1f nodes a peer walk\n",
                    w == g_motorway ? "motorway" : "city", w->links.size(), updates, crossings,
                    double(peerNodes) / double(updates));
        w->flow.ResetLaneInfo();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "bgl", "pz",
        [] {
            PrintWalks();
            benchmark::RegisterBenchmark("LaneUpdateMotorway200km/bgl", MotorwayBgl)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LaneUpdateMotorway200km/pz", MotorwayOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LaneUpdateCity/bgl", CityBgl)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LaneUpdateCity/pz", CityOurs)->Unit(benchmark::kMicrosecond);
        },
        false,
        [] {
            delete g_motorway;
            g_motorway = nullptr;
            delete g_city;
            g_city = nullptr;
        });
}

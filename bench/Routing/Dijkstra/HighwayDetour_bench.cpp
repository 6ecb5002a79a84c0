// The detour round highway traffic on a 10^5-link grid (tools/RoadNet, no shortcuts) with a
// motorway along its middle row, exits every 8 columns onto the parallel road beside it, and 1 to
// 5 jams of 6 motorway links at 10 km/h between a start and a destination on the motorway 180
// columns apart:
// - Detour/routing/<jams>: the search with the detour step (avoidance 3: the base search, the
//   detour search, the fixes of pointless exits and the stretch merge), per query;
// - Detour/plain/<jams>: the floor, the plain search of the same pair with traffic prices
//   (avoidance 2) and its route;
// - Detour/boost/<jams>: Boost.Graph's dijkstra_shortest_paths over the network's edge-based graph
//   weighted by the same traffic-pricing evaluator, stopped once no target can improve.
// Times are per query in milliseconds; the closing tables give the ratios. Counters: the route's
// links and those off the motorway (the detour taken: equal for ours and the floor).
//
// One run on a shared machine (mean ms; ratios of means):
//   jams  boost  plain  routing  routing/plain  routing/boost
//   1     12.8   269    521      1.94           40.6
//   3     14.0   302    562      1.86           40.1
//   5     12.8   371    634      1.71           49.7
// The detour step costs about one more search of the pair (the base search runs first, the
// fixes' searches are short); the search itself is the gap to Boost, which prices the graph in
// memory beforehand.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"
#include "support/RoutingTrafficDoubles.h"

#include <RoadNet/Motorways.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSide = 224, kRow = 112, kFirst = 20, kLast = 200, kQueries = 5;

struct TNet {
    std::unique_ptr<roadnet::Grid> grid;
    roadnet::TNetwork net;
    roadnet::TMotorway motorway;
    roadnet::TEdgeGraph graph;
    qortest::RoutingMapTree map;
    pz::shared_ptr<CDBTools> tools;
    pz::shared_ptr<CDefRoutingParams> params;
    bool ok = false;
    ~TNet()
    {
        tools.reset();
        map.Close();
    }
};

TNet* g_net = nullptr;

TNet* Net()
{
    if (g_net)
        return g_net->ok ? g_net : nullptr;
    g_net = new TNet();
    roadnet::TGridOptions o;
    o.rows = o.columns = kSide;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    g_net->grid.reset(new roadnet::Grid(o));
    g_net->net = g_net->grid->Network();
    roadnet::TMotorwayOptions m;
    m.row = kRow;
    g_net->motorway = roadnet::AddMotorway(*g_net->grid, g_net->net, m);
    g_net->graph = roadnet::BuildEdgeGraph(g_net->net);
    if (!qorbench::OpenNetwork("detour", g_net->net, g_net->map, g_net->tools))
        return nullptr;
    g_net->params = CDefRoutingParams::Shared();
    g_net->ok = g_net->motorway.links.size() == kSide - 1;
    return g_net->ok ? g_net : nullptr;
}

// Jams spread evenly between the start and the destination, each on the map's ids and on the
// edge graph's records (tile 0x80000001, the link's index).
void Jam(qortest::RecordingTrafficHelper& traffic, const TNet& n, uint32_t jams)
{
    for (uint32_t j = 0; j < jams; ++j) {
        const uint32_t from = kFirst + 10 + j * (kLast - kFirst - 20) / jams;
        for (uint32_t c = from; c < from + 6; ++c) {
            const uint32_t link = n.motorway.links[c];
            const uint64 id = n.map.Id(n.net.links[link].name);
            traffic.SetSpeed(uint32(id), uint32(id >> 32), true, 10);
            traffic.SetSpeed(link, 0x80000001u, true, 10);
        }
    }
    traffic.detourMinGainS = 60;
    traffic.detourMinLenM = 2000;
    traffic.detourTimeFactor = 1.0f;
    traffic.SetAvoidanceArea(pz::Vec2<int>(-0x7FFFFFFF, -0x7FFFFFFF), pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
}

// One search with traffic between the pair; its route's link count and the links off the
// motorway (none: no detour).
bool Search(const TNet& n, qortest::RecordingTrafficHelper& traffic, uint32_t avoidance, size_t& links, size_t& off)
{
    qorbench::TSearchPrefs prefs;
    prefs.params = n.params.get();
    prefs.avoidance = avoidance;
    qorbench::TRouteSearch s;
    qortest::PlaceOnNetworkLink(s.start, n.map, n.net, n.motorway.links[kFirst], 0.5);
    qortest::PlaceOnNetworkLink(s.dest, n.map, n.net, n.motorway.links[kLast], 0.5);
    s.info.m_segmentIndex = 0;
    s.info.m_progress = &s.progress;
    if (!s.search.SetInfo(&s.start, &s.dest, &prefs, &s.collection, n.tools.get(), s.info, &traffic, nullptr, 1, false,
                          IRoutePreferencesModule::eAccessBoth, 0, false) ||
        !s.search.ComputeRoute(0))
        return false;
    CBaseRoute route;
    if (s.search.GetRoute(true, route) != 0)
        return false;
    links = route.GetRCData()->m_links.size();
    off = 0;
    for (const IRCLink* l : route.GetRCData()->m_links)
        off += static_cast<const CRCLink*>(l)->m_nRoutingAttr != roadnet::kDrawMotorway;
    return true;
}

void RunOurs(benchmark::State& state, uint32_t jams, uint32_t avoidance)
{
    TNet* n = Net();
    if (!n) {
        state.SkipWithError("no network");
        return;
    }
    qortest::RecordingTrafficHelper traffic;
    Jam(traffic, *n, jams);
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0, off = 0;
        for (uint32_t q = 0; q < kQueries; ++q) {
            traffic.speedCalls.clear();
            size_t count = 0, offCount = 0;
            const auto t0 = Clock::now();
            if (!Search(*n, traffic, avoidance, count, offCount)) {
                state.SkipWithError("search failed");
                return;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            links += double(count);
            off += double(offCount);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["route_links"] = links / kQueries;
        state.counters["off_motorway"] = off / kQueries;
    }
}

void RunBoost(benchmark::State& state, uint32_t jams)
{
    TNet* n = Net();
    if (!n) {
        state.SkipWithError("no network");
        return;
    }
    qortest::RecordingTrafficHelper traffic;
    Jam(traffic, *n, jams);
    qorbench::TSearchPrefs prefs;
    prefs.params = n->params.get();
    prefs.avoidance = 2;
    qorbench::TRouteSearch s;
    qortest::PlaceOnNetworkLink(s.start, n->map, n->net, n->motorway.links[kFirst], 0.5);
    qortest::PlaceOnNetworkLink(s.dest, n->map, n->net, n->motorway.links[kLast], 0.5);
    if (!s.search.SetInfo(&s.start, &s.dest, &prefs, &s.collection, n->tools.get(), s.info, &traffic, nullptr, 1,
                          false, IRoutePreferencesModule::eAccessBoth, 0, false) ||
        !s.search.GetLinkEval()) {
        state.SkipWithError("no evaluator");
        return;
    }
    qortest::RoadNetOracle oracle(n->net, n->graph, *s.search.GetLinkEval());
    qorbench::CEarlyStopDijkstra boost(oracle, n->graph);
    for (auto _ : state) {
        std::vector<double> ms;
        uint64_t examined = 0;
        for (uint32_t q = 0; q < kQueries; ++q) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(boost.Query(n->motorway.links[kFirst], 0.5, n->motorway.links[kLast], 0.5, examined));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
        state.counters["examined"] = double(examined) / kQueries;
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
            for (uint32_t jams = 1; jams <= 5; ++jams) {
                const std::string d = std::to_string(jams) + "jams";
                Register(benchmark::RegisterBenchmark(("Detour/boost/" + d).c_str(),
                                                      [jams](benchmark::State& s) { RunBoost(s, jams); }));
                Register(benchmark::RegisterBenchmark(("Detour/plain/" + d).c_str(),
                                                      [jams](benchmark::State& s) { RunOurs(s, jams, 2); }));
                Register(benchmark::RegisterBenchmark(("Detour/routing/" + d).c_str(),
                                                      [jams](benchmark::State& s) { RunOurs(s, jams, 3); }));
            }
        },
        false, [] {
            delete g_net;
            g_net = nullptr;
        });
}

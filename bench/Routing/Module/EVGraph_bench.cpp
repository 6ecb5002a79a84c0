// The electric-vehicle charging graph for 100 and 1,000 stations along a flat 600 km route of 40
// links, and the cheapest charging plan over it:
// - EVGraph/ours: CreateEVGraph (packed targets resolved in one pass);
// - EVGraph/boost: the same edges, by the same rules over the places in route order, added to a
//   Boost.Graph adjacency_list with the arrival and time as edge properties;
// - EVSearch/ours: EVRDijkstra from the first origin node to the last destination node;
// - EVSearch/boost: dijkstra_shortest_paths over the same graph, whose weight map computes the
//   same drive plus recharge time per edge as ours does.
// The counters give the edges of each build and the plan's cost, which must agree. Target: the
// search's time at most 1.5 times Boost's.
//
// One run on a shared machine: build 1.56 ms beside 4.91 ms (100 stations, 83,678 edges) and
// 121 ms beside 712 ms (1,000 stations, 8.3 million edges); search 2.06 ms beside 4.37 ms and
// 248 ms beside 520 ms, ratios 0.47 and 0.48, the same costs.
#include "support/BenchMain.h"
#include "support/EVGraphRules.h"

#include <API/RoutePreferences.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/function_property_map.hpp>
#include <benchmark/benchmark.h>

#include <cfloat>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

typedef CRouteCalculationModule_RegularEV Module;

struct TEdgeProps {
    uint16 arrival;
    uint32 time;
};
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property, TEdgeProps> TGraph;

struct TSetup {
    pz::shared_ptr<CBaseRoute> route;
    std::vector<IEVHelper::TStation> stations;
    pz::deque<IEVHelper::TStation> deque;
    std::unique_ptr<Module> module;

    explicit TSetup(int count)
    {
        std::mt19937 rng{uint32(count)};
        route = pz::make_shared<CBaseRoute>();
        for (int i = 0; i < 40; ++i) {
            CRCLink* link = i == 0 ? new CRCLink_EVChargingStations : new CRCLink;
            link->m_uuid = uint64(i + 1);
            link->m_nLengthM = 15000;
            link->m_dSpeedMS = 20.0 + double(i % 7);
            route->GetRCData()->m_links.push_back(link);
        }
        const pz::vector<IEVHelper::TStation::TPlug> plugs[] = {
            {{4, 2, 22.0f}}, {{256, 4, 150.0f}}, {{64, 1, 50.0f}, {256, 2, 50.4f}}, {{4, 1, 11.0f}, {256, 1, 300.0f}}};
        const double temperatures[] = {20.0, -5.5, 3.0, 25.0, DBL_MAX};
        for (int s = 0; s < count; ++s) {
            IEVHelper::TStation st;
            st.coordinates = pz::Vec2<int>(s, 0);
            st.linkIndex = int32(rng() % 40);
            st.distance = int32(rng() % 2001);
            st.temperature = temperatures[rng() % 5];
            st.plugs = plugs[rng() % 4];
            stations.push_back(st);
            deque.push_back(st);
        }
        module = Fresh();
    }
    std::unique_ptr<Module> Fresh() const
    {
        std::unique_ptr<Module> m(new Module);
        qor::EVProfile profile;
        profile.connectors = 4 | 256;
        profile.share5 = 0.9f;
        profile.share6 = 0.1f;
        profile.share7 = 0.1f;
        profile.value13 = 400000;
        m->SetCarData(profile);
        m->CreateEVGraph(route.get(), deque);
        return m;
    }
    TGraph Boost() const
    {
        TGraph g(module->GetNodes().size());
        qortest::EVGraphEdges(*module, *route, stations, true, [&g](const qortest::TEVEdge& e) {
            boost::add_edge(e.from, e.to, TEdgeProps{e.arrival, e.time}, g);
        });
        return g;
    }
};

std::unique_ptr<TSetup> g_setups[2];

TSetup& Setup(int count)
{
    std::unique_ptr<TSetup>& s = g_setups[count == 100 ? 0 : 1];
    if (!s)
        s.reset(new TSetup(count));
    return *s;
}

size_t EdgeCount(const Module& m)
{
    size_t edges = 0;
    for (const Module::EVRNode& node : m.GetNodes())
        edges += node.edges.size();
    return edges;
}

void BuildOurs(benchmark::State& state)
{
    TSetup& setup = Setup(int(state.range(0)));
    Module module;
    module.SetCarData(qor::EVProfile());
    module.m_nRange = setup.module->m_nRange;
    module.m_fStartSoC = setup.module->m_fStartSoC;
    module.m_fMinDestinationSoC = setup.module->m_fMinDestinationSoC;
    module.m_fMinStopSoC = setup.module->m_fMinStopSoC;
    for (auto _ : state) {
        module.CreateEVGraph(setup.route.get(), setup.deque);
        benchmark::DoNotOptimize(module.m_nodes.data());
    }
    state.counters["edges"] = double(EdgeCount(module));
}

void BuildBoost(benchmark::State& state)
{
    TSetup& setup = Setup(int(state.range(0)));
    size_t edges = 0;
    for (auto _ : state) {
        TGraph g = setup.Boost();
        edges = boost::num_edges(g);
        benchmark::DoNotOptimize(edges);
    }
    state.counters["edges"] = double(edges);
}

void SearchOurs(benchmark::State& state)
{
    TSetup& setup = Setup(int(state.range(0)));
    Module& m = *setup.module;
    bool found = false;
    for (auto _ : state) {
        found = m.EVRDijkstra(0, m.m_nNodeCount - 1);
        benchmark::DoNotOptimize(found);
    }
    int64 cost = -1;
    if (found) {
        cost = 0;
        for (const Module::RouteNode& step : m.GetPlan())
            cost += step.edgeCost;
    }
    state.counters["cost"] = double(cost);
}

void SearchBoost(benchmark::State& state)
{
    TSetup& setup = Setup(int(state.range(0)));
    const Module& m = *setup.module;
    const TGraph g = setup.Boost();
    const size_t to = m.GetNodes().size() - 1;
    const int64 kNone = std::numeric_limits<int64>::max();
    typedef boost::graph_traits<TGraph>::edge_descriptor TEdge;
    const auto weight = boost::make_function_property_map<TEdge, int64>([&](const TEdge& e) -> int64 {
        const TEdgeProps& p = g[e];
        const size_t v = boost::target(e, g);
        if (v == to)
            return p.time;
        const Module::EVRNode& node = m.GetNodes()[v];
        const int32 charge = m.CalculateRechargeTime(node.plugs, m.m_connectors, m.m_nMaxChargingPower,
                                                     m.m_nBatteryCapacity, m.m_fMinStopSoC, float(p.arrival) / 600.0f,
                                                     node.level, m.m_nMinChargingTime);
        // An impossible charge is no way through.
        return charge == Module::kImpossibleCharge ? kNone / 4 : int64(p.time) + charge;
    });
    std::vector<int64> distance(boost::num_vertices(g));
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(
            g, 0, boost::weight_map(weight).distance_map(distance.data()).distance_inf(kNone).distance_zero(int64(0)));
        benchmark::DoNotOptimize(distance.data());
    }
    state.counters["cost"] = distance[to] >= kNone / 4 ? -1.0 : double(distance[to]);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "ours",
        [] {
            for (int count : {100, 1000}) {
                const std::string detail = std::to_string(count) + "stations";
                benchmark::RegisterBenchmark(("EVGraph/boost/" + detail).c_str(), BuildBoost)
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("EVGraph/ours/" + detail).c_str(), BuildOurs)
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("EVSearch/boost/" + detail).c_str(), SearchBoost)
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("EVSearch/ours/" + detail).c_str(), SearchOurs)
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond);
            }
        },
        false, [] {
            g_setups[0].reset();
            g_setups[1].reset();
        });
}

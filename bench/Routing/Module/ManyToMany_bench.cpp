// The many-to-many calculation module on a 100 x 100 street grid (tools/RoadNet), shortest car:
// one origin with 8 candidate links to 100 fixed waypoints in one search, beside Boost.Graph's
// dijkstra_shortest_paths over the grid's edge-based graph run once from each candidate (the
// same link evaluator's weights). Counters: pairs joined, and pairs whose weight is Boost's best
// over the candidates (within one unit of rounding). Times per query in milliseconds; the closing
// table gives the ratio (target: at most 1, one search against eight).
//
// Seven runs pinned to one core of a shared machine (load 7-12), medians: Boost 34.4 ms for its
// eight searches (30.5 to 44.6: it is the more sensitive to its neighbours), ours 31.8 ms for the
// one (31.0 to 33.1); ratio 0.92 by the runs' own ratios, 1.02 by the fastest of each. Before the
// search kept its decoded records and sifted with one comparison a level, ours took 41.4 ms. All
// 100 pairs joined, all 100 weights Boost's.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_ManyToMany.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/RoadNetOracle.h"

#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qortest::RoadNetOracle;
constexpr uint32_t kCandidates = 8, kFixed = 100;
constexpr uint64 kOrigin = 0xFFFFFFFFull;

roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.seed = 11;
    o.unified = false;
    o.rows = o.columns = 100;
    o.minSpeed = 20;
    o.maxSpeed = 110;
    o.perDirection = true;
    return o;
}

struct TNet : qorbench::TGridMap {
    pz::shared_ptr<TRouteStateVector> state;
    std::unique_ptr<RoadNetOracle> oracle;
    std::vector<uint32_t> candidates, fixed;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessShared)
    {
        if (!tools)
            return;
        state = TRouteStateVector::Produce(tools, params.get());
        if (!state)
            return;
        static_cast<CRoutePreferencesData&>(*state->m_pPreferences).m_routeType = qor::ERouteType(1);
        const uint32_t n = uint32_t(Net().links.size());
        for (uint32_t c = 0; c < kCandidates; ++c)
            candidates.push_back(n / 2 + c);
        for (uint32_t k = 0; k < kFixed; ++k)
            fixed.push_back((k * 7919u + 13) % n);
        CRouteWaypoint a(0), b(0);
        Place(a, candidates[0], 0.5);
        Place(b, fixed[0], 0.5);
        CRouteCollectionData collection;
        CRouteProgressData progress;
        CRoutingDjkProgress::Info info;
        info.m_progress = &progress;
        CRoutingDijkstra probe;
        if (!probe.SetInfo(&a, &b, state->m_pPreferences.get(), &collection, tools.get(), info, nullptr, nullptr, 1,
                           false, IRoutePreferencesModule::eAccessBoth, 0, false) ||
            !probe.GetLinkEval()) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        oracle.reset(new RoadNetOracle(Net(), graph, *probe.GetLinkEval()));
        valid = true;
    }
    ~TNet()
    {
        oracle.reset();
        state.reset();
    }
    void Request()
    {
        pz::vector<pz::shared_ptr<IRouteWaypoint>>& list = state->m_pWaypoints->GetWaypoints();
        list.clear();
        for (uint32_t i = 0; i < kCandidates + kFixed; ++i) {
            pz::shared_ptr<CRouteWaypoint> wp = pz::make_shared<CRouteWaypoint>(0);
            const bool candidate = i < kCandidates;
            Place(*wp, candidate ? candidates[i] : fixed[i - kCandidates], candidate ? 0.5 : 0.3);
            wp->SetCustomID(candidate ? kOrigin : 100 + i);
            wp->m_enumeration = int32(i);
            list.push_back(wp);
        }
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

double Elapsed(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Boost's cost at the end of every directed link from one candidate's link at position 0.5.
void FromCandidate(TNet& net, uint32_t link, std::vector<uint64_t>& dist)
{
    RoadNetOracle::TGraph& g = net.oracle->Graph();
    const uint32_t super = uint32_t(net.graph.vertices.size());
    for (bool forward : {true, false}) {
        const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
        if (net.graph.vertices[v].allowed)
            boost::add_edge(super, v, net.oracle->StartCost(v, 0.5), g);
    }
    dist.assign(boost::num_vertices(g), 0);
    boost::dijkstra_shortest_paths(
        g, super, boost::distance_map(dist.data()).distance_inf(RoadNetOracle::kUnreachable).distance_zero(uint64_t(0)));
    boost::clear_out_edges(super, g);
}

void RunBoost(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no grid");
        return;
    }
    std::vector<uint64_t> dist;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t c : net->candidates)
            FromCandidate(*net, c, dist);
        state.SetIterationTime(Elapsed(t0) / 1000.0);
    }
}

void RunOurs(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no grid");
        return;
    }
    size_t pairs = 0;
    for (auto _ : state) {
        net->Request();
        CRouteCalculationModule_ManyToMany module;
        module.Init(net->state);
        const auto t0 = Clock::now();
        const bool done = module.DoTransition(net->state, nullptr);
        state.SetIterationTime(Elapsed(t0) / 1000.0);
        if (!done) {
            state.SkipWithError("calculation failed");
            return;
        }
        const auto& routes = net->state->GetRouteCollection()->GetRoutes();
        pairs = static_cast<const CBaseRoute&>(*routes[0]).GetRCData()->m_links.size() / 2;
    }
    // The weights beside Boost's best over the candidates, outside the timing.
    std::vector<uint64_t> best(boost::num_vertices(net->oracle->Graph()), RoadNetOracle::kUnreachable), dist;
    for (uint32_t c : net->candidates) {
        FromCandidate(*net, c, dist);
        for (size_t v = 0; v < best.size(); ++v)
            best[v] = std::min(best[v], dist[v]);
    }
    const pz::deque<IRCLink*>& links =
        static_cast<const CBaseRoute&>(*net->state->GetRouteCollection()->GetRoutes()[0]).GetRCData()->m_links;
    size_t equal = 0;
    for (size_t i = 0; i + 1 < links.size(); i += 2) {
        const uint32_t k = uint32_t(links[i + 1]->GetUUID()) - kCandidates;
        uint64_t expected = RoadNetOracle::kUnreachable;
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(net->fixed[k], forward);
            if (best[v] != RoadNetOracle::kUnreachable)
                expected = std::min(expected, best[v] - net->oracle->LinkCost(v) + net->oracle->DestinationCost(v, 0.3));
        }
        const uint64_t got = links[i + 1]->GetLengthM();
        if (got + 1 >= expected && got <= expected + 1)
            ++equal;
    }
    state.counters["pairs"] = double(pairs);
    state.counters["equal_weights"] = double(equal);
    // What a kept result holds for the pairs' routes, outside the timing.
    net->Request();
    net->state->m_bKeepManyToManyResult = true;
    {
        CRouteCalculationModule_ManyToMany module;
        module.Init(net->state);
        module.DoTransition(net->state, nullptr);
    }
    pz::MemMgr* mem = pz::MemMgr::Instance();
    const long kept = mem->GetCurrentAllocSize();
    net->state->DeleteManyToManyResult();
    state.counters["kept_MB"] = double(kept - mem->GetCurrentAllocSize()) / 1048576.0;
    net->state->m_bKeepManyToManyResult = false;
}

void Register(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost", "routing",
        [] {
            Register(benchmark::RegisterBenchmark("ManyToMany/boost/8x100", RunBoost));
            Register(benchmark::RegisterBenchmark("ManyToMany/routing/8x100", RunOurs));
        },
        false, [] { Cached().reset(); });
}

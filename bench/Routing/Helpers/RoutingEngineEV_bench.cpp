// The routing engine's electric-vehicle road, Execute_EVSearchPath, on requests between links
// about 10 km apart on the street grid of 10^5 links that the engine's Execute benchmark uses
// (tools/RoadNet), with one charging stop at the link nearest to the middle of the two:
// - EV/engine/1e5links/10km: the three passes through the recording pipeline
//   (tests/support/RoutePipelineFakes), each search pass the least calculation module over the
//   graph search: the plain route, the planning pass (the test's stand-in leaves the stop on the
//   route's first link), and the final route through the stop, one search per leg;
// - EV/boost/1e5links/10km: the floor, Boost.Graph's dijkstra_shortest_paths over the same
//   network's edge-based graph once per leg of the same searches (start to destination, start to
//   the stop, the stop to the destination), stopped once no destination can improve.
// Counters p50 and p95 (ms) and the requests that failed; the closing table gives the ratio.
// (On this grid the search stops 100 km requests at its link limit, so the row runs 10 km.)
//
// One run on a shared machine (p50 / p95 ms, ratio of means):
//   engine: 398 / 603, no request failed; Boost: 19.0 / 28.2; ratio 18.5 (three searches where
//   the plain road makes one, and the engine's search beside the floor as in Execute_bench)
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>
#include <Routing/RoutingEngine.h>

#include "support/RoutePipelineFakes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class CBenchEngine : public CRoutingEngine {
public:
    CBenchEngine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_stateVector;
};

roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    o.rows = o.columns = 233;
    o.ferriesPerMille = 20;
    o.motorwaysPerMille = 50;
    o.minSpeed = 20;
    o.maxSpeed = 110;
    o.perDirection = true;
    o.maxTurn = 15;
    return o;
}

struct TRequest {
    qorbench::TLinkPair pair;
    uint32_t stop = 0;
};

struct TNet : qorbench::TGridMap {
    std::unique_ptr<qortest::RoadNetOracle> oracle;
    std::vector<TRequest> requests;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessRouting)
    {
        oracle = qorbench::PricedOracle(Net(), graph, map, tools.get(), prefs);
        if (!oracle) {
            std::fprintf(stderr, "grid: no search\n");
            return;
        }
        for (const qorbench::TLinkPair& p : Pairs(10, 20))
            requests.push_back({p, Middle(p)});
        valid = true;
    }
    // The link whose first node lies nearest to the middle of the pair's first nodes.
    uint32_t Middle(const qorbench::TLinkPair& p) const
    {
        const roadnet::TNetwork& net = Net();
        const roadnet::TPoint& a = net.nodes[net.links[p.start].from];
        const roadnet::TPoint& b = net.nodes[net.links[p.dest].from];
        const double x = (double(a.first) + double(b.first)) / 2, y = (double(a.second) + double(b.second)) / 2;
        uint32_t best = 0;
        double nearest = std::numeric_limits<double>::max();
        for (uint32_t i = 0; i < net.links.size(); ++i) {
            const roadnet::TPoint& n = net.nodes[net.links[i].from];
            const double d = (double(n.first) - x) * (double(n.first) - x) + (double(n.second) - y) * (double(n.second) - y);
            if (d < nearest && i != p.start && i != p.dest) {
                nearest = d;
                best = i;
            }
        }
        return best;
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

// The passes of one request: a search from the first to the last waypoint of the state, or per
// leg once the stop is among them (placed on its link); the planning pass leaves the stop on the
// plain route's first link.
std::function<bool(const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*)> Passes(TNet& net, const TRequest& r)
{
    return [&net, &r](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original) {
        if (state->m_pPreferences->GetCalculationType() == 5) {
            CBaseRoute* route = dynamic_cast<CBaseRoute*>(state->m_pRouteCollection->GetRoutes().front().get());
            auto* first = route ? dynamic_cast<CRCLink_EVChargingStations*>(route->GetRCData()->m_links.front()) : nullptr;
            if (!first)
                return false;
            first->m_stations.push_back(new CEVChargingStation(pz::Vec2<int>(0, 0), 0.2, 0.8, 600, 0));
            return true;
        }
        std::vector<CRouteWaypoint*> waypoints;
        for (const auto& w : state->m_pWaypoints->GetWaypoints()) {
            CRouteWaypoint& wp = static_cast<CRouteWaypoint&>(*w);
            if (wp.GetCustomFlagSet(IRouteWaypoint::EFChargingStation))
                net.Place(wp, r.stop, 0.5);
            waypoints.push_back(&wp);
        }
        pz::shared_ptr<CRouteCollectionData> legs = pz::make_shared<CRouteCollectionData>();
        for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
            if (!qortest::SearchCalculation(&net.prefs, {waypoints[i], waypoints[i + 1]})(state, original))
                return false;
            legs->GetRoutes().push_back(state->m_pRouteCollection->GetRoutes().front());
        }
        state->m_pRouteCollection = legs;
        return true;
    };
}

void RunEngine(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    qortest::ScopedRoutePipeline pipeline;
    for (auto _ : state) {
        std::vector<double> ms;
        uint32_t failed = 0;
        for (const TRequest& r : net->requests) {
            std::unique_ptr<CBenchEngine> engine(new CBenchEngine());
            engine->Waypoints()->Add(TWayPoint());
            engine->Waypoints()->Add(TWayPoint());
            engine->m_dbTools = net->tools;
            engine->m_stateVector = TRouteStateVector::Produce(net->tools, nullptr);
            engine->m_prefModule = pz::make_shared<qortest::ExecutePreferencesModule>(&pipeline);
            // The request's waypoints reach the pipeline as copies: they are placed as the
            // waypoint module takes them.
            pipeline.calculation = [net, &r, &pipeline](const pz::shared_ptr<TRouteStateVector>& s,
                                                        TOrigRouteData* original) {
                const auto& first = pipeline.waypointModules.front()->m_waypoints;
                net->Place(*first.front(), r.pair.start, r.pair.ps);
                net->Place(*first.back(), r.pair.dest, r.pair.pd);
                return Passes(*net, r)(s, original);
            };
            pipeline.journal.clear();
            const auto t0 = Clock::now();
            const bool ok = engine->Execute_EVSearchPath();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            failed += !ok || pipeline.Lines("calc.DoTransition").size() != 3;
            pipeline.calculation = nullptr;
            pipeline.preferencesModules.clear();
            pipeline.waypointModules.clear();
        }
        qorbench::TimeCounters(state, ms);
        state.counters["failed"] = failed;
    }
}

void RunBoost(benchmark::State& state)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    qorbench::CEarlyStopDijkstra boost(*net->oracle, net->graph);
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TRequest& r : net->requests) {
            uint64_t examined = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(boost.Query(r.pair.start, r.pair.ps, r.pair.dest, r.pair.pd, examined));
            benchmark::DoNotOptimize(boost.Query(r.pair.start, r.pair.ps, r.stop, 0.5, examined));
            benchmark::DoNotOptimize(boost.Query(r.stop, 0.5, r.pair.dest, r.pair.pd, examined));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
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
        argc, argv, "floor:boost", "engine",
        [] {
            Register(benchmark::RegisterBenchmark("EV/boost/1e5links/10km", RunBoost));
            Register(benchmark::RegisterBenchmark("EV/engine/1e5links/10km", RunEngine));
        },
        false, [] { Cached().reset(); });
}

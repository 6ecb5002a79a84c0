// Two-waypoint routes through the regular calculation module (a pipeline state per request, the
// module's Init and DoTransition: the graph search, the route's links and its alternatives' checks)
// on a street grid of 10^5 links (tools/RoadNet: per-direction speeds of 20-110 km/h, turn costs,
// one-ways), pairs of links 1 and 10 km apart:
// - Grid/module/<distance>: the module per request; counters p50 and p95 (ms) and the requests
//   whose route, priced by the reference, costs other than Boost's cheapest (must be 0);
// - Grid/boost/<distance>: Boost.Graph's dijkstra_shortest_paths over the network's edge-based
//   graph (weights asked of the same link evaluator beforehand, stopped once no target can
//   improve);
// - Grid/astar/<distance>: Boost.Graph's astar_search over the same graph with the search's own
//   straight-line estimate;
// - Town/module/<distance> beside Town/routino/<distance>: a town of uniform speed (no turn
//   costs), our route's length beside routino's shortest route between the same points
//   (routino-router over a planetsplitter database of the town's .osm, a process per request, as
//   it is used); counters of both lengths (mean km). Without routino's tagging file or database
//   the routino rows are skipped with the reason.
// Times are per request in milliseconds; the closing table gives the ratios.
//
// Two runs on a shared machine (mean ms; ratio module / peer):
//   grid  1 km: module 0.92-0.94 (p50 0.92); Boost Dijkstra 0.46, 2.0; Boost A* 0.51, 1.8
//   grid 10 km: module 99-100 (p50 110); Boost Dijkstra 11-12, 8.3-9.0; Boost A* 17-18, 5.6-5.7
//   equal costs: every request of 1 and 10 km (0 mismatches, also for Boost's A*)
//   town  1 km: module 0.59, 1.282 km; routino 2.9, 1.276 km; 0.20
//   town  5 km: module 13.2, 6.194 km; routino 4.0, 6.168 km; 3.3 (ours the fastest route, routino's
//     the shortest: the town's one speed makes them near alike)
// A request pays what one route costs in the pipeline: a fresh state, a search of its own (its
// 13.6 MB settled-edge table made and dropped each time), the route's links and the log lines.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qorbench::TLinkPair;
using qortest::RoadNetOracle;

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_regular_module_" + std::to_string(::getpid()));
    return folder;
}

// A network as a map, the module's preferences, the reference priced by their evaluator and, for
// the town, routino's database; made after the platform is up.
struct TNet : qorbench::TGridMap {
    std::string name;
    // The preferences a fresh state holds; the reference is priced by their evaluator.
    CRoutePreferencesData statePrefs;
    qorbench::TRouteSearch probe;
    std::unique_ptr<RoadNetOracle> oracle;
    std::unique_ptr<qorbench::CEarlyStopDijkstra> early;
    std::map<uint64_t, uint32_t> byId;
    std::string routinoDir;
    // Why the routino rows cannot run; empty when they can.
    std::string routinoProblem;
    bool valid = false;

    TNet(const std::string& n, const roadnet::TGridOptions& options, bool routino)
        : TGridMap(n, options, DBReader::eDBAccessShared), name(n), statePrefs(nullptr)
    {
        if (!tools)
            return;
        statePrefs.m_routingParameters = params.get();
        TLinkPair pair;
        pair.dest = 1;
        if (!probe.Prepare(map, Net(), tools.get(), statePrefs, pair) || !probe.search.GetLinkEval()) {
            std::fprintf(stderr, "%s: no search\n", n.c_str());
            return;
        }
        oracle.reset(new RoadNetOracle(Net(), graph, *probe.search.GetLinkEval()));
        early.reset(new qorbench::CEarlyStopDijkstra(*oracle, graph));
        for (uint32_t i = 0; i < Net().links.size(); ++i)
            byId[map.Id(Net().links[i].name)] = i;
        if (routino)
            routinoProblem = Routino();
        valid = true;
    }
    ~TNet()
    {
        if (!routinoDir.empty())
            std::filesystem::remove_all(routinoDir);
    }

    std::string Routino()
    {
        routinoDir = (Folder() / name).string();
        return qorbench::RoutinoDatabase(Net(), routinoDir);
    }

    // The directed link of a calculation link.
    uint32_t Vertex(const IRCLink& link) const
    {
        const auto found = byId.find(link.GetUUID());
        return found == byId.end() ? 0 : roadnet::TEdgeGraph::Vertex(found->second, !link.GetInverse());
    }
};

std::unique_ptr<TNet>& Cached()
{
    static std::unique_ptr<TNet> net;
    return net;
}

TNet* Net(const std::string& name)
{
    std::unique_ptr<TNet>& net = Cached();
    if (net && net->name == name)
        return net->valid ? net.get() : nullptr;
    net.reset();
    roadnet::TGridOptions o;
    o.seed = 7;
    o.unified = false;
    o.sphericalLengths = true;
    const bool town = name == "town";
    o.rows = o.columns = town ? 101 : 233;
    if (!town) {
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.maxTurn = 15;
    }
    net.reset(new TNet(name, o, town));
    return net->valid ? net.get() : nullptr;
}

// One request through the module: its time, the route's reference cost (kUnreachable without a
// route) and its length.
struct TModuleRun {
    double ms = 0;
    uint64_t cost = RoadNetOracle::kUnreachable;
    double km = 0;
};

TModuleRun Module(TNet& net, const TLinkPair& p)
{
    TModuleRun out;
    pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(net.tools, net.params.get());
    if (!state)
        return out;
    for (const auto& stop : {std::make_pair(p.start, p.ps), std::make_pair(p.dest, p.pd)}) {
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
        net.Place(*wp, stop.first, stop.second);
        state->m_pWaypoints->GetWaypoints().push_back(wp);
    }
    CRouteCalculationModule_Regular module;
    const auto t0 = Clock::now();
    const bool ok = module.Init(state) && module.DoTransition(state, nullptr);
    out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const CRouteCollectionData* collection = state->GetRouteCollection();
    if (!ok || collection->GetRoutes().empty())
        return out;
    const CBaseRoute& route = static_cast<const CBaseRoute&>(*collection->GetRoutes().front());
    std::vector<uint32_t> path;
    for (const IRCLink* link : route.GetRCData()->m_links)
        path.push_back(net.Vertex(*link));
    out.cost = net.oracle->PathCost(path, {p.ps, p.pd});
    out.km = route.GetRCData()->m_nLength / 1000.0;
    return out;
}

struct TRun {
    TNet* net = nullptr;
    std::vector<TLinkPair> pairs;
    TRun(benchmark::State& state, const std::string& name, double km) : net(Net(name))
    {
        if (!net) {
            state.SkipWithError("no network");
            return;
        }
        pairs = net->Pairs(km, 20);
    }
};

void RunModule(benchmark::State& state, const std::string& name, double km)
{
    TRun run(state, name, km);
    if (!run.net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        uint32_t mismatches = 0;
        double length = 0;
        for (const TLinkPair& p : run.pairs) {
            const TModuleRun r = Module(*run.net, p);
            ms.push_back(r.ms);
            length += r.km;
            uint64_t examined = 0;
            mismatches += r.cost != run.net->early->Query(p.start, p.ps, p.dest, p.pd, examined);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["cost_mismatch"] = mismatches;
        state.counters["length_km"] = run.pairs.empty() ? 0 : length / double(run.pairs.size());
    }
}

void RunDijkstra(benchmark::State& state, const std::string& name, double km)
{
    TRun run(state, name, km);
    if (!run.net)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        for (const TLinkPair& p : run.pairs) {
            uint64_t examined = 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(run.net->early->Query(p.start, p.ps, p.dest, p.pd, examined));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        qorbench::TimeCounters(state, ms);
    }
}

void RunAStar(benchmark::State& state, const std::string& name, double km)
{
    TRun run(state, name, km);
    if (!run.net)
        return;
    TNet& net = *run.net;
    for (auto _ : state) {
        std::vector<double> ms;
        uint32_t mismatches = 0;
        for (const TLinkPair& p : run.pairs) {
            RoadNetOracle::TEnds sources, targets;
            for (bool forward : {true, false}) {
                const uint32_t s = roadnet::TEdgeGraph::Vertex(p.start, forward);
                const uint32_t d = roadnet::TEdgeGraph::Vertex(p.dest, forward);
                sources.emplace_back(s, net.oracle->StartCost(s, p.ps));
                targets.emplace_back(d, net.oracle->DestinationCost(d, p.pd));
            }
            const RoadNetOracle::THeuristic h =
                net.oracle->StraightLine(qortest::NetworkLinkPoint(net.Net(), p.dest, p.pd), *net.probe.search.GetLinkEval());
            const auto t0 = Clock::now();
            const uint64_t cost = net.oracle->CheapestAStar(sources, targets, h);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            uint64_t examined = 0;
            mismatches += cost != net.early->Query(p.start, p.ps, p.dest, p.pd, examined);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["cost_mismatch"] = mismatches;
    }
}

double RoutinoKm(const TNet& net, const TLinkPair& p)
{
    return qorbench::RoutinoShortestKm(net.routinoDir, qortest::NetworkLinkPoint(net.Net(), p.start, p.ps),
                                       qortest::NetworkLinkPoint(net.Net(), p.dest, p.pd));
}

void RunTown(benchmark::State& state, double km, bool routino)
{
    TRun run(state, "town", km);
    if (!run.net)
        return;
    TNet& net = *run.net;
    if (!net.routinoProblem.empty()) {
        std::fprintf(stderr, "routino rows skipped: %s\n", net.routinoProblem.c_str());
        if (routino) {
            state.SkipWithError(net.routinoProblem.c_str());
            return;
        }
    }
    for (auto _ : state) {
        std::vector<double> ms;
        double total = 0;
        uint32_t failed = 0;
        for (const TLinkPair& p : run.pairs) {
            double length = -1;
            if (routino) {
                const auto t0 = Clock::now();
                length = RoutinoKm(net, p);
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            } else {
                const TModuleRun r = Module(net, p);
                ms.push_back(r.ms);
                length = r.cost == RoadNetOracle::kUnreachable ? -1 : r.km;
            }
            failed += length < 0;
            total += std::max(0.0, length);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["length_km"] = run.pairs.empty() ? 0 : total / double(run.pairs.size());
        state.counters["failed"] = failed;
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
        argc, argv, "boost,astar,routino", "module",
        [] {
            for (double km : {1.0, 10.0}) {
                const std::string detail = std::to_string(int(km)) + "km";
                Register(benchmark::RegisterBenchmark(("Grid/boost/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunDijkstra(s, "grid", km); }));
                Register(benchmark::RegisterBenchmark(("Grid/astar/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunAStar(s, "grid", km); }));
                Register(benchmark::RegisterBenchmark(("Grid/module/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunModule(s, "grid", km); }));
            }
            for (double km : {1.0, 5.0}) {
                const std::string detail = std::to_string(int(km)) + "km";
                Register(benchmark::RegisterBenchmark(("Town/routino/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunTown(s, km, true); }));
                Register(benchmark::RegisterBenchmark(("Town/module/" + detail).c_str(),
                                                      [km](benchmark::State& s) { RunTown(s, km, false); }));
            }
        },
        false, [] {
            Cached().reset();
            std::filesystem::remove_all(Folder());
        });
}

// The graph search under its limits on a multi-level street grid of about 10^6 links
// (tools/RoadNet: 2600 x 200 nodes, about 528 x 20 km, motorways every 16 rows and columns over
// levels 1 to 4, speeds by level, one-ways, lengths on the sphere), pairs 1, 10, 100 and 500 km
// apart, in the variants of kVariants (the rows a run makes; further variants of the search add
// a line there):
// - SearchLimits/<variant>/routing/<distance>: our search per query; counters p50 and p95 (ms),
//   links read (mean), the settled-edge tables' bytes (largest: the row's cap sizes them), the
//   mean and worst ratio of our route's cost to Boost's (the level jumps may give up a little),
//   the queries that failed and the largest error code;
// - SearchLimits/<variant>/boost/<distance>: Boost.Graph's dijkstra_shortest_paths over the
//   same network's edge-based graph (weights asked of the same link evaluator beforehand),
//   stopped once no destination can improve; counters p50, p95 and vertices examined.
// Times are per query in milliseconds; the closing table gives the time ratios.
//
// One run on a shared machine (p50 / p95 ms; ours with links read and the tables' bytes; cost
// ratio mean / worst; time ratio of means):
//    1 km  limits    0.64 / 1.44,       609 links, 0.16 MB, 1 / 1;          Boost 3.7 / 4.1 (365)  0.18
//   10 km  limits    34 / 43,        29,100 links, 13.6 MB, 1.005 / 1.033;  Boost 15 / 21 (44,800) 2.27
//          nolimits  68 / 109,       58,100 links, 13.6 MB, 1 / 1;                                  4.76
//  100 km  limits    1,147 / 1,299, 502,000 links, 20.4 MB, 1.017 / 1.028;  Boost 157 / 189 (582,000) 7.35
//          nolimits  3,676 / 3,873, 1.62 million,  20.4 MB, 1 / 1;                                 21.6
//  500 km  limits    2,884 / 2,972, 1.54 million,  34.1 MB, 1.020 / 1.022;  Boost 400 / 413 (1.74 million) 7.21
//          nolimits  8,629 / 8,915, 5.07 million,  68.1 MB, 1 / 1;                                 21.6
// The jumps read a third of the links the whole network would need at 100 and 500 km for about 2 %
// more cost; Boost's early queries pay its O(V) start (every distance set), hence the 1 km ratios.
#include "support/BenchMain.h"
#include "support/RouteSearchBench.h"

#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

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
using qortest::RoadNetOracle;

// A variant of the search: what it changes on a prepared search before the route is computed.
struct TVariant {
    const char* name;
    void (*prepare)(CRoutingDijkstra& search);
};
const TVariant kVariants[] = {
    {"limits", [](CRoutingDijkstra&) {}},
    // Every level on both sides and no cap: the same search without its hierarchy.
    {"nolimits", [](CRoutingDijkstra& search) { search.GetLimits().SwitchOff(); }},
};

struct TPair {
    uint32_t start = 0, dest = 0;
};

// Long north to south: a map unit east is half as long there (latitude -61 to -56).
roadnet::TGridOptions GridOptions()
{
    roadnet::TGridOptions o;
    o.rows = 2600;
    o.columns = 200;
    o.seed = 11;
    o.levelEvery = 16;
    o.unified = false;
    o.sphericalLengths = true;
    return o;
}

// The grid written as a map and opened, with its reference; made once, after the platform is up.
struct TNet : qorbench::TGridMap {
    std::unique_ptr<RoadNetOracle> oracle;
    std::unique_ptr<qorbench::CEarlyStopDijkstra> boost;
    // Boost's cost per distance and pair, for our runs' cost ratios.
    std::map<std::pair<int, size_t>, uint64_t> boostCost;
    bool valid = false;

    TNet() : TGridMap("grid", GridOptions(), DBReader::eDBAccessShared) { valid = tools != nullptr; }
    ~TNet()
    {
        boost.reset();
        oracle.reset();
    }

    roadnet::TPoint Middle(uint32_t link) const
    {
        const roadnet::TLink& l = Net().links[link];
        const roadnet::TPoint& a = Net().nodes[l.from];
        const roadnet::TPoint& b = Net().nodes[l.to];
        return {(a.first + b.first) / 2, (a.second + b.second) / 2};
    }
    void Place(CRouteWaypoint& wp, uint32_t link) const
    {
        wp.SetLinkUUID(map.Id(Net().links[link].name));
        wp.SetPositionOnLink(0.5);
        const roadnet::TPoint p = Middle(link);
        CCoordinate c;
        c.AssignN(pz::Vec2<int>(int(p.first), int(p.second)));
        wp.SetCoordinate(c);
        wp.SetCoordinateOnLink(c);
    }

    // Pairs whose middles lie km apart (within a tenth), fixed by the distance.
    std::vector<TPair> Pairs(double km, uint32_t count) const
    {
        std::mt19937 gen(uint32_t(km * 1000) + 29);
        std::vector<TPair> out;
        const uint32_t n = uint32_t(Net().links.size());
        for (uint32_t tries = 0; out.size() < count && tries < 50000000; ++tries) {
            const TPair p{uint32_t(gen() % n), uint32_t(gen() % n)};
            const double d = roadnet::PolylineLength({Middle(p.start), Middle(p.dest)}) / 1000.0;
            if (p.start != p.dest && std::fabs(d - km) <= km / 10)
                out.push_back(p);
        }
        return out;
    }
};

// One search between the middles of two links, prepared with the network's preferences.
struct TQuery {
    CRouteWaypoint start{0}, dest{0};
    CRouteCollectionData collection;
    CRouteProgressData progress;
    CRoutingDjkProgress::Info info;
    CRoutingDijkstra search;

    bool Prepare(const TNet& net, const TPair& p)
    {
        net.Place(start, p.start);
        net.Place(dest, p.dest);
        info.m_segmentIndex = 0;
        info.m_progress = &progress;
        return search.SetInfo(&start, &dest, &net.prefs, &collection, net.tools.get(), info, nullptr, nullptr, 1, false,
                              IRoutePreferencesModule::eAccessBoth, 0, false) &&
               search.GetLinkEval();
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
    if (!net) {
        net.reset(new TNet());
        // Priced by the evaluator a search of these preferences makes.
        TQuery q;
        if (net->valid && q.Prepare(*net, TPair{0, 1})) {
            net->oracle.reset(new RoadNetOracle(net->Net(), net->graph, *q.search.GetLinkEval()));
            net->boost.reset(new qorbench::CEarlyStopDijkstra(*net->oracle, net->graph));
        } else {
            std::fprintf(stderr, "grid: no search\n");
            net->valid = false;
        }
    }
    return net->valid ? net.get() : nullptr;
}

uint32_t PairCount(double km)
{
    return km >= 500 ? 5 : km >= 100 ? 8 : 20;
}

void RunBoost(benchmark::State& state, double km)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    const std::vector<TPair> pairs = net->Pairs(km, PairCount(km));
    for (auto _ : state) {
        std::vector<double> ms;
        double examined = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            uint64_t n = 0;
            const auto t0 = Clock::now();
            const uint64_t cost = net->boost->Query(pairs[i].start, 0.5, pairs[i].dest, 0.5, n);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            net->boostCost[{int(km), i}] = cost;
            examined += double(n);
        }
        qorbench::TimeCounters(state, ms);
        state.counters["examined"] = pairs.empty() ? 0 : examined / double(pairs.size());
    }
}

void RunOurs(benchmark::State& state, const TVariant& variant, double km)
{
    TNet* net = Net();
    if (!net) {
        state.SkipWithError("no network");
        return;
    }
    const std::vector<TPair> pairs = net->Pairs(km, PairCount(km));
    pz::MemMgr* mem = pz::MemMgr::Instance();
    for (auto _ : state) {
        std::vector<double> ms;
        double links = 0, ratioSum = 0, worst = 0, tableBytes = 0;
        uint32_t failed = 0, compared = 0;
        int32 error = 0;
        long peak = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::unique_ptr<TQuery> q(new TQuery);
            if (!q->Prepare(*net, pairs[i])) {
                ++failed;
                continue;
            }
            CRoutingDijkstra& search = q->search;
            variant.prepare(search);
            const long base = mem->GetCurrentAllocSize();
            mem->ResetMaxLocalAllocSize();
            const auto t0 = Clock::now();
            const bool ok = search.ComputeRoute(0);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            peak = std::max(peak, mem->GetMaxLocalAllocSize() - base);
            links += search.GetLimits().GetLinksRead();
            const CRutHashTable& table = search.GetHashTable();
            double bytes = 0;
            for (uint32 t = 0; t < table.m_tableCount; ++t)
                bytes += double(table.m_cores[t].m_size) * sizeof(SSetlEdge);
            tableBytes = std::max(tableBytes, bytes);
            error = std::max(error, q->collection.GetError());
            if (!ok) {
                ++failed;
                continue;
            }
            const auto boost = net->boostCost.find({int(km), i});
            if (boost != net->boostCost.end() && boost->second != RoadNetOracle::kUnreachable && boost->second) {
                const double ratio = double(search.GetMeetTracker().m_bestMeetCost) / double(boost->second);
                ratioSum += ratio;
                worst = std::max(worst, ratio);
                ++compared;
            }
        }
        qorbench::TimeCounters(state, ms);
        state.counters["links_read"] = pairs.empty() ? 0 : links / double(pairs.size());
        state.counters["table_MB"] = tableBytes / 1048576.0;
        state.counters["peak_MB"] = double(peak) / 1048576.0;
        state.counters["cost_ratio"] = compared ? ratioSum / compared : 0;
        state.counters["worst_cost_ratio"] = worst;
        state.counters["failed"] = failed;
        state.counters["error"] = error;
    }
}

// One pass over the pairs per run: the longer searches take seconds each.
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
            for (const TVariant& variant : kVariants)
                for (double km : {1.0, 10.0, 100.0, 500.0}) {
                    const std::string family = std::string("SearchLimits/") + variant.name;
                    const std::string detail = std::to_string(int(km)) + "km";
                    const TVariant* v = &variant;
                    Register(benchmark::RegisterBenchmark((family + "/boost/" + detail).c_str(),
                                                          [km](benchmark::State& s) { RunBoost(s, km); }));
                    Register(benchmark::RegisterBenchmark((family + "/routing/" + detail).c_str(),
                                                          [v, km](benchmark::State& s) { RunOurs(s, *v, km); }));
                }
        },
        false, [] { Cached().reset(); });
}

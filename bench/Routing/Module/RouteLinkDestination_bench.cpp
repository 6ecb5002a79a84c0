// The distance to the destination at every link of a route (one segment: a departure and
// elements of 100 links), and the post-processing that fills the records it reads. The peers:
// std::accumulate over the remaining links' distances at every link, which grows with the
// square of the route while ours stays linear; and one backward loop over the same records
// adding each link's time, distance and turn cost into its element's total, which is the
// additions the post-processing makes (target at most 2). Times are per route; items/s counts
// links, so ns per link is the inverse.
#include "support/BenchMain.h"

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteIteratorRLEx.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int kLinksPerElement = 100;

struct Route {
    CRouteDescription description;
    // The same links' records in driving order, and where each element starts.
    std::vector<uint32> distances;
    std::vector<CRDTimeDistance> records;
    std::vector<int32> turnCosts;
    std::vector<size_t> elementStarts;

    explicit Route(int links)
    {
        pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
        segment->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
        for (int i = 0; i < links; ++i) {
            if (i % kLinksPerElement == 0) {
                elementStarts.push_back(size_t(i));
                segment->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
            }
            pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
            link->m_timeDistance.Assign(uint32(1 + i % 7), uint32(10 + i % 13));
            link->m_turnCost = i % 3;
            static_cast<CRDRouteElement&>(*segment->m_routeElements.back()).m_routeLinks.push_back(link);
            distances.push_back(link->m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll));
            records.push_back(link->m_timeDistance);
            turnCosts.push_back(link->m_turnCost);
        }
        description.m_segments.push_back(segment);
        description.PostProcess();
    }
};

// Dropped before the platform stops, so that its heap reports no leak.
std::map<int, std::unique_ptr<Route>>& Routes()
{
    static std::map<int, std::unique_ptr<Route>> routes;
    return routes;
}

Route& Shared(int links)
{
    std::unique_ptr<Route>& route = Routes()[links];
    if (!route)
        route.reset(new Route(links));
    return *route;
}

void StdDistanceToDest(benchmark::State& state)
{
    const Route& r = Shared(int(state.range(0)));
    for (auto _ : state) {
        uint64 sum = 0;
        for (auto it = r.distances.begin(); it != r.distances.end(); ++it)
            sum += std::accumulate(it, r.distances.end(), uint32(0));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OurDistanceToDest(benchmark::State& state)
{
    const CRouteDescription& d = Shared(int(state.range(0))).description;
    for (auto _ : state) {
        uint64 sum = 0;
        IRDIterRLEx it = d.beginRLEx(0, 1, 0);
        const IRDIterRLEx end = d.endRLEx(IRouteDescription::kRLExWholeRoute);
        for (; it != end; ++it)
            sum += it.getDistanceToDest();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each link's remainder to its element's end, and the element totals, as the post-processing
// makes them, from a flat array.
void StdBackwardTotals(benchmark::State& state)
{
    Route& r = Shared(int(state.range(0)));
    std::vector<CRDTimeDistance> remainders(r.records.size());
    std::vector<CRDTimeDistance> elementTotals(r.elementStarts.size());
    for (auto _ : state) {
        CRDTimeDistance route;
        size_t end = r.records.size();
        for (size_t e = r.elementStarts.size(); e-- > 0;) {
            CRDTimeDistance total;
            for (size_t i = end; i-- > r.elementStarts[e];) {
                remainders[i] = total;
                total += r.records[i];
                total += pz::pair<int, int>(0, r.turnCosts[i]);
            }
            elementTotals[e] = total;
            route += total;
            end = r.elementStarts[e];
        }
        benchmark::DoNotOptimize(route);
        benchmark::DoNotOptimize(remainders.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OurPostProcess(benchmark::State& state)
{
    CRouteDescription& d = Shared(int(state.range(0))).description;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.PostProcess());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "routing", [] {
        for (int links : {1000, 10000, 100000}) {
            const std::string size = "/" + std::to_string(links);
            // The peer's square walk over 10^5 links takes seconds: one pass tells enough.
            benchmark::internal::Benchmark* peer =
                benchmark::RegisterBenchmark(("RouteLinkDestination/std" + size).c_str(), StdDistanceToDest)
                    ->Arg(links)
                    ->Unit(benchmark::kMicrosecond);
            if (links == 100000)
                peer->Iterations(1);
            benchmark::RegisterBenchmark(("RouteLinkDestination/routing" + size).c_str(), OurDistanceToDest)
                ->Arg(links)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark("RoutePostProcess/std/100000", StdBackwardTotals)
            ->Arg(100000)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(3);
        benchmark::RegisterBenchmark("RoutePostProcess/routing/100000", OurPostProcess)
            ->Arg(100000)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(3);
    }, false, [] { Routes().clear(); });
}

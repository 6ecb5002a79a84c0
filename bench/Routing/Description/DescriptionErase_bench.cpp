// Erasing the travelled front link by link, as the navigation does, along a route of 10^4 links
// (one segment of 100 elements of 100 links, each of 2 coordinates and 10 m): µs per erase,
// averaged over the whole route down to its last link. Ours is CRouteDescription::Erase at the
// first link (departure repaired, post-processing, terrain profile cut); the peer pops the same
// shared pointers from a std::deque and re-sums the rest's distance with a plain loop. Both
// rebuild the route, untimed, when it runs out.
//
// Two runs on a shared machine: 19.8 µs beside 183 µs (ratio 9.25), and with the one-pass
// post-processing 18.9 µs beside 160 µs (ratio 8.45). Nearly all of ours is the
// post-processing every erase must run over the rest of the route (each link's bounding box and
// three-part totals); the cut itself is a few deque steps.
#include "support/BenchMain.h"

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/TerrainProfile.h>

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

constexpr int kElements = 100, kLinksPerElement = 100;
constexpr int kLinks = kElements * kLinksPerElement;

// The links, made once and shared by every rebuilt route; freed before the platform stops.
std::vector<pz::shared_ptr<IRDRouteLink>>* g_links = nullptr;

const std::vector<pz::shared_ptr<IRDRouteLink>>& Links()
{
    if (!g_links) {
        auto* out = new std::vector<pz::shared_ptr<IRDRouteLink>>;
        for (int i = 0; i < kLinks; ++i) {
            pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
            link->m_uuid = uint64(i + 1);
            link->m_timeDistance.Assign(1, 10);
            for (int k = 0; k < 2; ++k) {
                CCoordinate* c = new CCoordinate;
                c->Assign(pz::Vec2<double>(13.0 + (i + k) * 0.0001, 52.0));
                link->m_geometryRaw.push_back(c);
            }
            out->push_back(link);
        }
        g_links = out;
    }
    return *g_links;
}

CRouteDescription* Route()
{
    CRouteDescription* d = new CRouteDescription;
    pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
    segment->m_departure = pz::make_shared<CRouteWaypoint>(0);
    segment->m_destination = pz::make_shared<CRouteWaypoint>(1);
    pz::shared_ptr<CRDRouteElement> departure = pz::make_shared<CRDRouteElement>();
    departure->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDDeparture;
    segment->m_routeElements.push_back(departure);
    const std::vector<pz::shared_ptr<IRDRouteLink>>& links = Links();
    for (int e = 0; e < kElements; ++e) {
        pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
        element->m_guidance.m_guidanceDirection.m_eDirection =
            e + 1 == kElements ? IRDGuidanceDirection::EDArrival : IRDGuidanceDirection::EDirection(10);
        for (int l = 0; l < kLinksPerElement; ++l)
            element->m_routeLinks.push_back(links[size_t(e * kLinksPerElement + l)]);
        segment->m_routeElements.push_back(element);
    }
    d->m_segments.push_back(segment);
    d->m_terrainProfile = new CTerrainProfile(20, 0.0f);
    for (int i = 0; i <= kLinks * 10 / 20; ++i)
        d->m_terrainProfile->m_elevations.push_back(float(i % 50));
    d->PostProcess();
    return d;
}

void OurErase(benchmark::State& state)
{
    IRTIndex first;
    first.SetSegment(0);
    first.SetRouteElement(1);
    first.SetRouteLink(0);
    CRouteDescription* d = Route();
    for (auto _ : state) {
        if (!d->IsValid()) {
            state.PauseTiming();
            delete d;
            d = Route();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(d->Erase(first, nullptr));
    }
    delete d;
    state.SetItemsProcessed(state.iterations());
}

void StdErase(benchmark::State& state)
{
    std::deque<pz::shared_ptr<IRDRouteLink>> route;
    uint64 total = 0;
    for (auto _ : state) {
        if (route.empty()) {
            state.PauseTiming();
            route.assign(Links().begin(), Links().end());
            state.ResumeTiming();
        }
        route.pop_front();
        uint64 sum = 0;
        for (const pz::shared_ptr<IRDRouteLink>& link : route)
            sum += link->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
        total += sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stddeque", "routing", [] {
        // A multiple of the route's links, so that each run averages whole routes.
        benchmark::RegisterBenchmark("DescriptionErase/stddeque/FirstLink", StdErase)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kLinks * 3)
            ->Repetitions(3);
        benchmark::RegisterBenchmark("DescriptionErase/routing/FirstLink", OurErase)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kLinks * 3)
            ->Repetitions(3);
    }, false, [] {
        delete g_links;
        g_links = nullptr;
    });
}

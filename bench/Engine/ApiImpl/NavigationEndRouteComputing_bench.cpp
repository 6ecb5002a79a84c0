// The decision on a better-route candidate when its calculation ends: whether it takes the same
// links as the route on offer (walked from the destination back, all 5,000 links, as they differ
// only at the departure), then its comparison with the 5,000-link navigated route (reachability
// from the vehicle's link, both traffic delays, the time gain), in us, beside std::equal over the
// two candidates' link ids in the same direction (the floor: looking at every link once).
#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/BetterRouteRig.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kLinks = 5000;
constexpr int64 kNow = 1700000000LL * 1000000;
// The vehicle on the navigated route's first link (path links count from the destination).
constexpr int kVehiclePathLink = int(kLinks) - 1;

class BenchService : public qortest::TestNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_steered; }
    qortest::SteeredNavigation m_steered;
};

struct World {
    World() : scope(kNow)
    {
        // The candidate keeps the navigated route's first half and leaves it for new links; the
        // route on offer is the candidate but for its first link.
        std::vector<qortest::RouteLinkSpec> candidateLinks = qortest::NumberedLinks(1, kLinks / 2);
        for (const qortest::RouteLinkSpec& l : qortest::NumberedLinks(100000, kLinks / 2))
            candidateLinks.push_back(l);
        std::vector<qortest::RouteLinkSpec> offerLinks = candidateLinks;
        offerLinks[0].id = 900000;
        std::string error;
        navigated = qortest::MakeLegsRoute({qortest::NumberedLinks(1, kLinks)}, error);
        candidate = qortest::MakeLegsRoute({candidateLinks}, error);
        offer = qortest::MakeLegsRoute({offerLinks}, error);
        if (!error.empty())
            std::fprintf(stderr, "route not made: %s\n", error.c_str());
        qortest::BetterRouteTest::CarWithTraffic(*navigated);
        candidate->m_timeDistance.unrestrictedTime = 100;
        for (const qortest::RouteLinkSpec& l : candidateLinks)
            candidateIds.push_back(l.id);
        for (const qortest::RouteLinkSpec& l : offerLinks)
            offerIds.push_back(l.id);

        service = new BenchService();
        service->m_roadblocks = &roadblocks;
        scope.registry.m_pNavigationService.reset(service);
        service->m_steered.m_route = navigated;
        service->m_steered.m_link = kVehiclePathLink;
        service->m_steered.SetRemaining(100000, 1000000);
    }
    ~World()
    {
        scope.registry.m_pNavigationService.reset();
        navigated.reset();
        candidate.reset();
        offer.reset();
        // Loaded by the service's first parameters read; the platform's heap must not outlive it.
        TrafficAndRoutingParams::ReleaseResource();
    }

    qortest::TrafficEventsScope scope;
    qortest::TestRoadblocks roadblocks;
    BenchService* service = nullptr; // owned by the registry
    pz::shared_ptr<qortest::TrafficEventsRoute> navigated, candidate, offer;
    std::vector<uint64> candidateIds, offerIds;
};

using TheWorld = qorbench::BenchWorld<World>;

void DecisionOurs(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        const bool identical = CRouteSys::CheckIdenticalBetterRoutes(w.offer.get(), w.candidate.get());
        unsigned time = 0, delay = 0;
        int gain = 0;
        const bool accepted =
            !identical && w.service->CompareRouteVsBetterRoute(w.navigated, w.candidate, time, delay, gain,
                                                                qorImpl::CNavigationService::eBetterRouteDetection);
        if (identical || !accepted) {
            state.SkipWithError("the candidate was not accepted");
            break;
        }
        benchmark::DoNotOptimize(gain);
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void DecisionFloor(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        const bool same = std::equal(w.offerIds.rbegin(), w.offerIds.rend(), w.candidateIds.rbegin());
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("BetterRouteDecision/std_equal/5000_links", DecisionFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BetterRouteDecision/ours/5000_links", DecisionOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:std_equal", "ours", RegisterAll, true, &TheWorld::Release);
}

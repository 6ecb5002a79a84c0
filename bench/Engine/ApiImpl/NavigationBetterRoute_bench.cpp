// The per-position cost of the routing-and-navigation service's better-route re-check and of a
// roadblock removal notice. The re-check of a candidate of a 20,000-link navigated route, within
// 61 s of the last full check (reachability only) and after it (reachability, both traffic delays
// and the time comparison), in us, beside a std::unordered_map lookup of the vehicle's link value
// among the candidate's link values (the floor: finding the vehicle's link on the candidate at
// all). The removal notice over 100 live routes, one of them navigated, beside a walk of a
// std::vector of std::weak_ptr to the same 100 routes locking each (the floor: visiting them).
#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/BetterRouteRig.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kLinks = 20000;
constexpr size_t kLiveRoutes = 100;
constexpr int64 kNow = 1700000000LL * 1000000;
// The vehicle halfway along the shared part: path link 15,000 is link id 5,000.
constexpr uint64 kVehicleId = 5000;
constexpr int kVehiclePathLink = int(kLinks - kVehicleId);

class BenchService : public qortest::TestNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_steered; }
    using CNavigationService::m_betterRouteCandidate;
    using CNavigationService::m_betterRouteCheckTime;
    qortest::SteeredNavigation m_steered;
};

struct World {
    World() : scope(kNow)
    {
        // The candidate shares the navigated route's first 10,000 links, then parts from it.
        std::vector<qortest::RouteLinkSpec> shared = qortest::NumberedLinks(1, kLinks / 2);
        std::vector<qortest::RouteLinkSpec> candidateLinks = shared;
        for (const qortest::RouteLinkSpec& l : qortest::NumberedLinks(100000, kLinks / 2))
            candidateLinks.push_back(l);
        std::string error;
        navigated = qortest::MakeLegsRoute({qortest::NumberedLinks(1, kLinks)}, error);
        candidate = qortest::MakeLegsRoute({candidateLinks}, error);
        if (!error.empty())
            std::fprintf(stderr, "route not made: %s\n", error.c_str());
        qortest::BetterRouteTest::CarWithTraffic(*navigated);
        candidate->m_timeDistance.unrestrictedTime = 100;

        service = new BenchService();
        service->m_roadblocks = &roadblocks;
        scope.registry.m_pNavigationService.reset(service);
        service->m_steered.m_route = navigated;
        service->m_steered.m_link = kVehiclePathLink;
        service->m_steered.SetRemaining(100000, 1000000);
        service->m_betterRouteCandidate = candidate;

        const IRouteDescription& description = candidate->Description();
        int pathLink = int(kLinks) - 1;
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0), end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it, --pathLink)
            candidateValues.emplace(it->GetHash(), pathLink);
        vehicleValue = navigated->Link(kVehicleId - 1).GetHash();

        // The live routes: the navigated one among 99 others.
        list = CRouteSys::TRoutesListSingleton::Get(true);
        for (size_t i = 0; i < kLiveRoutes; ++i) {
            pz::shared_ptr<CRouteSys> route =
                i == kLiveRoutes / 2 ? pz::shared_ptr<CRouteSys>(navigated)
                                     : pz::shared_ptr<CRouteSys>(qortest::MakeLegsRoute({qortest::NumberedLinks(1, 10)}, error));
            live.push_back(route);
            list->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
            std::shared_ptr<CRouteSys> held(route.get(), [route](CRouteSys*) mutable { route.reset(); });
            stdLive.push_back(held);
            stdWeak.push_back(held);
        }
        pz::Platform::GetMainTimer(true);
    }
    ~World()
    {
        pz::EmulTimer::CancelSingleShot(service);
        scope.registry.m_pNavigationService.reset();
        stdWeak.clear();
        stdLive.clear();
        live.clear();
        list.reset();
        navigated.reset();
        candidate.reset();
        // Loaded by the service's first parameters read; the platform's heap must not outlive it.
        TrafficAndRoutingParams::ReleaseResource();
    }

    qortest::TrafficEventsScope scope;
    qortest::TestRoadblocks roadblocks;
    BenchService* service = nullptr; // owned by the registry
    pz::shared_ptr<qortest::TrafficEventsRoute> navigated, candidate;
    std::unordered_map<uint64, int> candidateValues;
    uint64 vehicleValue = 0;
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> list;
    std::vector<pz::shared_ptr<CRouteSys>> live;
    std::vector<std::shared_ptr<CRouteSys>> stdLive;
    std::vector<std::weak_ptr<CRouteSys>> stdWeak;
};

using TheWorld = qorbench::BenchWorld<World>;

void RecheckOurs(benchmark::State& state, bool full)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        // Long ago for the full comparison, just now for reachability alone.
        w.service->m_betterRouteCheckTime = pz::Time(long(full ? kNow - 62000000 : kNow));
        w.service->CheckBetterRouteValidity();
        if (!w.service->m_betterRouteCandidate) {
            state.SkipWithError("the candidate was released");
            break;
        }
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void RecheckFloor(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        const auto found = w.candidateValues.find(w.vehicleValue);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void RemovedOurs(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        w.service->UserRoadblockRemoved();
        // The posted traffic check would run at the next engine tick: dropped unrun here.
        state.PauseTiming();
        pz::EmulTimer::CancelSingleShot(w.service);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void RemovedFloor(benchmark::State& state)
{
    World& w = TheWorld::Get();
    const CRouteSys* navigated = w.navigated.get();
    for (auto _ : state) {
        unsigned matched = 0;
        for (const std::weak_ptr<CRouteSys>& weak : w.stdWeak)
            if (const std::shared_ptr<CRouteSys> route = weak.lock())
                matched += route.get() == navigated;
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("BetterRouteRecheck/unordered_map_find/reachability_20000_links", RecheckFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BetterRouteRecheck/ours/reachability_20000_links", RecheckOurs, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BetterRouteRecheck/unordered_map_find/full_20000_links", RecheckFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BetterRouteRecheck/ours/full_20000_links", RecheckOurs, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RoadblockRemoved/weak_ptr_walk/100_routes", RemovedFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RoadblockRemoved/ours/100_routes", RemovedOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:unordered_map_find,floor:weak_ptr_walk", "ours", RegisterAll,
                                     true, &TheWorld::Release);
}

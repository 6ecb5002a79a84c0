// A shortest car route across a 100 x 100 street grid of tools/RoadNet written as the SDK's world
// map: the routing service's CalculateRoute from one corner's link to the opposite corner's, the
// calculation on the routing worker up to the end of its computing (ticked with short rests),
// beside Boost.Graph's dijkstra_shortest_paths between the same two links' middles over the same
// links and lengths: once on the plain node graph, once on the network's edge-based graph (a
// vertex per directed link, an edge per allowed turn), the form our search walks.
// The first run of ours checks that the two lengths agree. The log is hooked silent.
#include "support/BenchMain.h"
#include "support/FakeLandmark.h"
#include "support/SilentLog.h"
#include "support/FakeSdkServices.h"
#include "support/RoadNetGridTown.h"
#include "support/RoadNetWorldMap.h"
#include "support/RoutingWorkerTicks.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/Log.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// The SDK's routing service; it forgets a route whose computing ended.
class BenchService : public qorImpl::CNavigationService {
public:
    bool EndRouteComputing(pz::shared_ptr<CRouteSys> route, int result) override
    {
        m_result = result;
        m_length = route ? route->GetTimeDistance(false).unrestrictedDistance +
                               route->GetTimeDistance(false).restrictedDistance
                         : 0;
        m_ended = true;
        return true;
    }
    void Forget() { m_computingRoutes.clear(); }
    bool m_ended = false;
    int m_result = -1;
    uint32 m_length = 0;
};

using TTown = qorbench::TRoadNetGridTown;

TTown& Town() { return qorbench::TheTown<TTown>(); }

void Ours(benchmark::State& state)
{
    TTown& town = Town();
    if (!town.valid) {
        state.SkipWithError("the town could not be written");
        return;
    }
    qortest::EngineRouteSdk sdk;
    qor::ISdk* const previousSdk = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    {
        qortest::ScopedRegistry registry;
        registry.m_pWorldMap = town.world;
        BenchService service;
        registry.Lend(registry.m_pNavigationService, &service);
        TLandmarks landmarks;
        for (uint32_t link : {town.from, town.to}) {
            qortest::FakeLandmark landmark;
            landmark.SetCoordinates(qortest::LinkMiddle(town.grid.Network(), link));
            landmarks.AppendItem(landmark);
        }
        qorImpl::CRoutePreferences preferences;
        preferences.SetRouteType(qor::ERouteType_Shortest);
        preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
        preferences.SetUseTraffic(false);
        TRoutes routes;
        bool checked = false;
        for (auto _ : state) {
            service.m_ended = false;
            if (service.CalculateRoute(routes, landmarks, preferences, qor::Listener<qor::IProgressListener>()) != 0) {
                state.SkipWithError("the request was not started");
                break;
            }
            const pz::shared_ptr<CRouteSys::CExecutionController> worker =
                service.GetComputingRoutes()[0]->GetExecutionController();
            qorbench::TickRoutingWorkerUntil(*worker, [&] { return service.m_ended; });
            if (!checked) {
                qortest::RoadNetShortestWays boost(town.grid.Network());
                const uint64_t expected = boost.Length(town.from, town.to);
                if (service.m_result != 0 || std::llabs(int64_t(service.m_length) - int64_t(expected)) > 2) {
                    state.SkipWithError(("the route is not the shortest: " + std::to_string(service.m_length) +
                                         " m for " + std::to_string(expected) + " m")
                                            .c_str());
                    break;
                }
                checked = true;
            }
            service.Forget();
            routes.RemoveAll();
        }
        registry.m_pWorldMap.reset();
    }
    sdk.RunCleanups();
    qor::SDKPtr = previousSdk;
}

template <class TWays> void PeerOn(benchmark::State& state)
{
    TTown& town = Town();
    if (!town.valid) {
        state.SkipWithError("the town could not be written");
        return;
    }
    TWays boost(town.grid.Network());
    uint64_t length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(length = boost.Length(town.from, town.to));
    state.counters["route_m"] = double(length);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    benchmark::RegisterBenchmark("ShortestRoute/boost/100x100", PeerOn<qortest::RoadNetShortestWays>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShortestRoute/boost_edges/100x100", PeerOn<qortest::RoadNetEdgeShortestWays>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShortestRoute/ours/100x100", Ours)->Unit(benchmark::kMillisecond);
}

void ReleaseAll() { qorbench::ReleaseTown<TTown>(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost,boost_edges", "ours", RegisterAll, true, ReleaseAll);
}

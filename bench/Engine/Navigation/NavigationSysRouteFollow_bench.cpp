// The off-route cycle on a 100 x 100 street grid of tools/RoadNet written as the SDK's world map:
// a car navigating a route across the grid leaves it by a side street; from that position to the
// new route followed: the off-route position that starts the recalculation, the calculation on
// the routing worker, the service taking the new route over (joined onto the old one, its data
// loaded) and the first position on it, guiding again. Beside it Boost.Graph's
// dijkstra_shortest_paths from the side street's middle to the destination link's over the same
// links and lengths, on the plain node graph and on the network's edge-based graph (a vertex per
// directed link, an edge per allowed turn), the form our search walks. The route across is calculated and navigation started with the timing
// paused; the map matching is scripted (a later piece). The log is hooked silent.
#include "support/BenchMain.h"
#include "support/FakeLandmark.h"
#include "support/FakeSdkServices.h"
#include "support/RoadNetGridTown.h"
#include "support/RoadNetFollowing.h"
#include "support/RoutingWorkerTicks.h"
#include "support/SilentLog.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/Log.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// The town, with the match results on its links.
struct TTown : qorbench::TRoadNetGridTown {
    TTown()
    {
        if (valid)
            matches.reset(new qortest::RoadNetMatches(grid.Network(), map));
    }
    std::unique_ptr<qortest::RoadNetMatches> matches;
};

TTown& Town() { return qorbench::TheTown<TTown>(); }

// The SDK's routing service navigating the route across the town, with the position service and
// its source that the navigation takes positions from.
class TFollowing {
public:
    explicit TFollowing(TTown& town) : m_town(town)
    {
        qor::SDKPtr = &m_sdk;
        m_registry.reset(new qortest::ScopedRegistry());
        m_registry->m_pWorldMap = town.world;
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        m_positions.m_pProvider = &m_provider;
        m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(&m_service));
        m_ready = m_service.Initialize(&m_positions);
        for (uint32_t link : {town.from, town.to}) {
            qortest::FakeLandmark landmark;
            landmark.SetCoordinates(qortest::LinkMiddle(town.grid.Network(), link));
            m_landmarks.AppendItem(landmark);
        }
        m_preferences.SetRouteType(qor::ERouteType_Shortest);
        m_preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
        m_preferences.SetUseTraffic(false);
    }
    ~TFollowing()
    {
        Stop();
        m_registry->m_pWorldMap.reset();
        m_registry.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
    }
    // Calculates the route across and navigates it up to its second link; false when any step
    // did not come about.
    bool Start()
    {
        if (!m_ready || m_service.CalculateRoute(m_routes, m_landmarks, m_preferences,
                                                 qor::Listener<qor::IProgressListener>()) != 0)
            return false;
        Compute();
        const auto* published = m_routes.GetCount() ? dynamic_cast<const qorImpl::CRoute*>(m_routes.GetItem(0)) : nullptr;
        m_route = published ? published->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
        if (!m_route || !m_route->IsReady() ||
            m_service.StartNavigation(*published, qor::Listener<qor::INavigationListener>(),
                                      qor::Listener<qor::IProgressListener>(), nullptr) != 0)
            return false;
        const size_t n = m_route->GetPathLinkObj()->size();
        if (n < 4)
            return false;
        Feed(m_town.matches->OnRoute(*m_route, n - 1));
        m_destination = qortest::PathLinkId((*m_route->GetPathLinkObj())[0]);
        m_side = m_town.matches->SideStreetAfter(*m_route, n - 2);
        m_service.m_started = 0;
        return Feed(m_town.matches->OnRoute(*m_route, n - 2)) == CNavigationSys::eNavGuiding &&
               m_side.link != ~0u;
    }
    // Off the route by the side street, the new route calculated and taken over, and the first
    // position on it; false unless it was one recalculation and the navigation guides again.
    bool LeaveAndFollow()
    {
        const int32 off = Feed(m_town.matches->OffRoute(m_side));
        if ((off != CNavigationSys::eNavOffRoute && off != CNavigationSys::eNavOffRouteKeepDirection) ||
            m_service.m_started != 1)
            return false;
        Compute();
        const size_t fresh = m_route->IsReady() ? m_route->GetPathLinkObj()->size() : 0;
        return fresh > 0 && m_service.GetNavigationSys()->GetRoutePtr() == m_route &&
               Feed(m_town.matches->OnRoute(*m_route, fresh - 1)) == CNavigationSys::eNavGuiding &&
               m_service.m_started == 1;
    }
    void Stop()
    {
        if (m_service.GetNavigationSys() && m_service.GetNavigationSys()->GetRoutePtr())
            m_service.StopNavigation(0);
        m_route.reset();
        m_routes.RemoveAll();
    }
    uint64 Length() const
    {
        const qor::TimeDistance td = m_route->GetTimeDistance(false);
        return uint64(td.unrestrictedDistance) + td.restrictedDistance;
    }
    const qortest::TSideStreet& Side() const { return m_side; }
    uint64 Destination() const { return m_destination; }

private:
    // Ticks the routing worker until the computing route has ended.
    void Compute()
    {
        if (m_service.GetComputingRoutes().empty())
            return;
        const pz::shared_ptr<CRouteSys::CExecutionController> worker =
            m_service.GetComputingRoutes()[0]->GetExecutionController();
        qorbench::TickRoutingWorkerUntil(*worker, [&] { return m_service.GetComputingRoutes().empty(); });
    }
    int32 Feed(const std::shared_ptr<qor::sense::IPosition>& p) { return m_service.Navigation().Feed(m_source, p); }

    TTown& m_town;
    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* const m_previousSdk = qor::SDKPtr;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::NavPositionService m_positions;
    qortest::FakePositionProvider m_provider;
    std::shared_ptr<qortest::NullDataSource> m_source = std::make_shared<qortest::NullDataSource>();
    qortest::SteppedNavigationService m_service;
    TLandmarks m_landmarks;
    qorImpl::CRoutePreferences m_preferences;
    TRoutes m_routes;
    pz::shared_ptr<CRouteSys> m_route;
    qortest::TSideStreet m_side;
    uint64 m_destination = 0;
    bool m_ready = false;
};

void Ours(benchmark::State& state)
{
    TTown& town = Town();
    if (!town.valid) {
        state.SkipWithError("the town could not be written");
        return;
    }
    TFollowing following(town);
    uint64 length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool started = following.Start();
        state.ResumeTiming();
        if (!started) {
            state.SkipWithError("the route across was not navigated to a side street");
            break;
        }
        if (!following.LeaveAndFollow()) {
            state.SkipWithError("the new route was not taken over and followed");
            break;
        }
        state.PauseTiming();
        length = following.Length();
        following.Stop();
        state.ResumeTiming();
    }
    state.counters["route_m"] = double(length);
}

// The side street and destination of ours: navigated once to find them.
template <class TWays> void PeerOn(benchmark::State& state)
{
    TTown& town = Town();
    if (!town.valid) {
        state.SkipWithError("the town could not be written");
        return;
    }
    qortest::TSideStreet side;
    uint32_t destination = ~0u;
    {
        TFollowing following(town);
        if (following.Start()) {
            side = following.Side();
            destination = town.matches->NetLink(following.Destination());
        }
    }
    if (side.link == ~0u || destination == ~0u) {
        state.SkipWithError("the route across was not navigated to a side street");
        return;
    }
    TWays boost(town.grid.Network());
    uint64_t length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(length = boost.Length(side.link, destination));
    state.counters["route_m"] = double(length);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    benchmark::RegisterBenchmark("OffRouteCycle/boost/100x100", PeerOn<qortest::RoadNetShortestWays>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OffRouteCycle/boost_edges/100x100", PeerOn<qortest::RoadNetEdgeShortestWays>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OffRouteCycle/ours/100x100", Ours)->Unit(benchmark::kMillisecond);
}

void ReleaseAll() { qorbench::ReleaseTown<TTown>(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost,boost_edges", "ours", RegisterAll, true, ReleaseAll);
}

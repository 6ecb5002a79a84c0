// The public route request end to end: landmarks on a street grid written as a map and opened as
// the SDK's world map, calculated on the routing worker through the service's CalculateRoute,
// the shortest car route, published first of its alternatives in their order, as long as
// Boost.Graph's shortest path over the same links; a request beyond the car's distance limit
// starts nothing.
#include "support/FakeLandmark.h"
#include "support/RoadNetWorldMap.h"
#include "support/RouteStatesRig.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {
namespace NavigationRouteRequestsThreads_test {

using qortest::FakeLandmark;
using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// A landmark at the middle of a network link.
void AddAt(TLandmarks& list, const roadnet::TNetwork& net, uint32_t link)
{
    FakeLandmark landmark;
    landmark.m_Coordinates = qortest::LinkMiddle(net, link);
    list.AppendItem(landmark);
}

class RouteRequestsTown : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        // The published routes are copied into the application's list through the SDK.
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        roadnet::TGridOptions o;
        o.rows = o.columns = 10;
        o.seed = 7;
        o.unified = false;
        m_grid.reset(new roadnet::Grid(o));
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_grid->Network(), error);
        ASSERT_FALSE(json.empty()) << error;
        m_world = pz::make_shared<qortest::RoadNetWorldMap>();
        m_map.Adopt(m_world);
        ASSERT_TRUE(m_map.WriteJson(json) && m_world->Open(m_map)) << m_map.Error();
        m_registry->m_pWorldMap = m_world;
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
        m_saved = TrafficAndRoutingParams::_RoutingParams->m_car.m_maxDist;
        m_requests = std::make_unique<qorImpl::CNavigationService>();
    }
    void TearDown() override
    {
        TrafficAndRoutingParams::_RoutingParams->m_car.m_maxDist = m_saved;
        m_params.reset();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_requests.reset();
        m_routes.RemoveAll();
        m_registry->m_pWorldMap.reset();
        if (m_world)
            m_world->m_custom.reset();
        m_map.Close();
        m_world.reset();
        m_grid.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RouteStatesTest::TearDown();
    }
    const roadnet::TNetwork& Net() const { return m_grid->Network(); }
    static uint64_t Length(const CRouteSys& route)
    {
        const qor::TimeDistance td = route.GetTimeDistance(false);
        return uint64_t(td.unrestrictedDistance) + td.restrictedDistance;
    }
    // Ticks the worker's timer until the computing route has reported its end (at most 20 s).
    void WaitForTheEnd(const qortest::StatesProgress& progress)
    {
        const auto& computing = m_requests->GetComputingRoutes();
        ASSERT_EQ(computing.size(), 1u);
        const pz::shared_ptr<CRouteSys::CExecutionController> worker = computing[0]->GetExecutionController();
        for (int i = 0; i < 20000 && progress.m_events.size() < 4; ++i) {
            worker->GetTimer().TimerEvent();
            usleep(1000);
        }
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    std::unique_ptr<roadnet::Grid> m_grid;
    qortest::RoutingMapTree m_map;
    pz::shared_ptr<qortest::RoadNetWorldMap> m_world;
    pz::shared_ptr<CRoutingParams> m_params;
    IRoutingParameters::TMaxDistConstraint m_saved;
    std::unique_ptr<qorImpl::CNavigationService> m_requests;
    TRoutes m_routes;
};

TEST_F(RouteRequestsTown, ShortestCarRouteIsAsLongAsBoostsShortestPath)
{
    // Straight links only, so that a landmark at the middle of the chord lies half way along.
    const std::vector<uint32_t> straight = qortest::StraightLinks(Net());
    ASSERT_GE(straight.size(), 12u);
    const size_t n = straight.size();
    const struct {
        uint32_t from, to;
    } pairs[] = {{straight[0], straight[n - 1]}, {straight[n / 3], straight[2 * n / 3]}, {straight[n - 4], straight[5]}};
    qortest::RoadNetShortestWays boost(Net());
    for (const auto& p : pairs) {
        SCOPED_TRACE(Net().links[p.from].name + " to " + Net().links[p.to].name);
        const uint64_t expected = boost.Length(p.from, p.to);
        ASSERT_GT(expected, 500u);
        TLandmarks waypoints;
        AddAt(waypoints, Net(), p.from);
        AddAt(waypoints, Net(), p.to);
        qorImpl::CRoutePreferences preferences;
        preferences.SetRouteType(qor::ERouteType_Shortest);
        preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Always);
        preferences.SetUseTraffic(false);
        m_requests = std::make_unique<qorImpl::CNavigationService>();
        // The route reports its end to the SDK's service: this one.
        m_registry->Lend(m_registry->m_pNavigationService, m_requests.get());
        m_routes.RemoveAll();
        qortest::StatesProgress progress;
        ASSERT_EQ(m_requests->CalculateRoute(m_routes, waypoints, preferences,
                                             qor::Listener<qor::IProgressListener>(&progress)),
                  0);
        WaitForTheEnd(progress);
        ASSERT_EQ(progress.m_events, (std::vector<std::string>{"start", "status 1", "status 3", "complete 0"}));
        // Published: the routes left the computing routes and fill the application's list, the
        // shortest first, in the order of alternatives, numbered first-highest.
        EXPECT_TRUE(m_requests->GetComputingRoutes().empty());
        ASSERT_GE(m_routes.GetCount(), 1);
        qorImpl::CNavigationService::TRouteList listed;
        for (int i = 0; i < m_routes.GetCount(); ++i) {
            const auto* item = dynamic_cast<const qorImpl::CRoute*>(m_routes.GetItem(i));
            ASSERT_TRUE(item && item->GetRoutePtr() && item->GetRoutePtr()->IsReady()) << i;
            listed.push_back(item->GetRoutePtr());
        }
        qorImpl::CNavigationService::TRouteList ordered = listed;
        qorImpl::CNavigationService::SortRoutes(ordered, preferences);
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].get(), ordered[i].get()) << "position " << i;
            if (i > 0) {
                EXPECT_EQ(listed[i - 1]->GetOrderId(), listed[i]->GetOrderId() + 1) << "position " << i;
                EXPECT_LE(Length(*listed[i - 1]), Length(*listed[i])) << "position " << i;
            }
        }
        // Each end link is cut at a rounded position: a metre or two either way.
        EXPECT_NEAR(double(Length(*listed[0])), double(expected), 2.0);
        m_routes.RemoveAll();
    }
}

TEST_F(RouteRequestsTown, BeyondTheCarLimitNothingIsCalculated)
{
    TLandmarks waypoints;
    AddAt(waypoints, Net(), 0);
    AddAt(waypoints, Net(), uint32_t(Net().links.size()) - 1);
    TrafficAndRoutingParams::_RoutingParams->m_car.m_maxDist = {1000, 1000};
    qorImpl::CRoutePreferences preferences;
    preferences.SetMaximumDistanceConstraint(true);
    qortest::StatesProgress progress;
    EXPECT_EQ(m_requests->CalculateRoute(m_routes, waypoints, preferences,
                                         qor::Listener<qor::IProgressListener>(&progress)),
              -20);
    EXPECT_TRUE(m_requests->GetComputingRoutes().empty());
    EXPECT_TRUE(progress.m_events.empty());
    EXPECT_EQ(m_routes.GetCount(), 0);
}

} // namespace NavigationRouteRequestsThreads_test
} // namespace

// The public route request end to end: landmarks on a street grid written as a map and opened as
// the SDK's world map, calculated on the routing worker through the service's CalculateRoute,
// the shortest car route, published first of its alternatives in their order, as long as
// Boost.Graph's shortest path over the same links; a request beyond the car's distance limit
// starts nothing. Then the calculated route followed over scripted map-match results: its data
// load from the calculated description, and leaving it by a side street starts one
// recalculation, whose route the navigation takes over and follows.
#include "support/FakeLandmark.h"
#include "support/NavigationSysRig.h"
#include "support/RoadNetFollowing.h"
#include "support/RoadNetWorldMap.h"
#include "support/RouteStatesRig.h"
#include "support/SimulationSessionDoubles.h"

#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <thread>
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
    landmark.SetCoordinates(qortest::LinkMiddle(net, link));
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
        ASSERT_TRUE(m_roads.Open(m_grid->Network(), m_registry->m_pWorldMap, error)) << error;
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
        m_roads.Close(m_registry->m_pWorldMap);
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
    // Ticks the worker's timer of the one computing route until done() (at most 20 s).
    template <class Done> void TickWorkerUntil(Done done)
    {
        const auto& computing = m_requests->GetComputingRoutes();
        ASSERT_EQ(computing.size(), 1u);
        const pz::shared_ptr<CRouteSys::CExecutionController> worker = computing[0]->GetExecutionController();
        for (int i = 0; i < 20000 && !done(); ++i) {
            worker->GetTimer().TimerEvent();
            usleep(1000);
        }
    }
    // Until the computing route has reported its end.
    void WaitForTheEnd(const qortest::StatesProgress& progress)
    {
        TickWorkerUntil([&progress] { return progress.m_events.size() >= 4; });
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    std::unique_ptr<roadnet::Grid> m_grid;
    qortest::RoadNetWorld m_roads;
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

// Navigation, the API thread and a recalculation's pipeline read tiles through the shared slots
// at once (the pipeline's state carries the tools of the thread that started it): every read
// comes back whole, each thread's tools of their own over one shared header cache.
TEST_F(RouteRequestsTown, ThreadsReadTheSharedSlotsAtOnce)
{
    const roadnet::TNetwork& net = Net();
    std::set<uint32_t> tiles;
    for (const roadnet::TLink& link : net.links)
        tiles.insert(uint32_t(m_roads.map.Id(link.name) >> 32));
    // More tiles than the two a customization remembers: the reads go through its cache.
    ASSERT_GE(tiles.size(), 3u);
    const DBReader::TDBAccessSlot slots[] = {DBReader::eDBAccessShared, DBReader::eDBAccessShared,
                                             DBReader::eDBAccessOther, DBReader::eDBAccessDefault};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (size_t t = 0; t < std::size(slots); ++t)
        readers.emplace_back([&, t] {
            const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(slots[t], m_roads.world.get());
            if (!tools) {
                ++wrong;
                return;
            }
            for (int round = 0; round < 20; ++round)
                // Each thread walks the links in its own order, so that their tiles interleave.
                for (size_t k = 0; k < net.links.size(); ++k) {
                    const size_t i = (k * (2 * t + 1) + t) % net.links.size();
                    DBReader::TLinkRoutingData record{};
                    if (!tools->ReadLinkRouteData(&record, int64(m_roads.map.Id(net.links[i].name))) ||
                        record.unLength != net.links[i].length)
                        ++wrong;
                }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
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


class RouteFollowingTown : public RouteRequestsTown {
protected:
    void SetUp() override
    {
        RouteRequestsTown::SetUp();
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        m_positions.m_pProvider = &m_provider;
        m_town = new qortest::SteppedNavigationService();
        m_requests.reset(m_town);
        m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(m_town));
        ASSERT_TRUE(m_town->Initialize(&m_positions));
        m_matches.reset(new qortest::RoadNetMatches(Net(), m_roads.map));
    }
    void TearDown() override
    {
        if (m_town && m_town->GetNavigationSys())
            m_town->StopNavigation(0);
        m_followed.reset();
        m_matches.reset();
        m_provider.Release();
        RouteRequestsTown::TearDown();
    }
    int32 Feed(const std::shared_ptr<qor::sense::IPosition>& p) { return m_town->Navigation().Feed(m_source, p); }
    std::shared_ptr<qor::sense::IPosition> OnRoute(size_t i) { return m_matches->OnRoute(*m_followed, i); }

    qortest::SteppedNavigationService* m_town = nullptr;
    qortest::NavPositionService m_positions;
    qortest::FakePositionProvider m_provider;
    std::shared_ptr<qortest::NullDataSource> m_source = std::make_shared<qortest::NullDataSource>();
    std::unique_ptr<qortest::RoadNetMatches> m_matches;
    pz::shared_ptr<CRouteSys> m_followed;
};

TEST_F(RouteFollowingTown, LeavingByASideStreetTheRecalculatedRouteIsFollowed)
{
    const std::vector<uint32_t> straight = qortest::StraightLinks(Net());
    ASSERT_GE(straight.size(), 12u);
    TLandmarks waypoints;
    AddAt(waypoints, Net(), straight[0]);
    AddAt(waypoints, Net(), straight[straight.size() - 1]);
    qorImpl::CRoutePreferences preferences;
    // On foot turning around is allowed: off the route goes to 3, not to its keep-direction form.
    preferences.SetTransportMode(qor::ERouteTransportMode_Pedestrian);
    preferences.SetUseTraffic(false);
    preferences.SetAvoidTurnAroundInstruction(false);
    qortest::StatesProgress progress;
    ASSERT_EQ(m_town->CalculateRoute(m_routes, waypoints, preferences,
                                     qor::Listener<qor::IProgressListener>(&progress)),
              0);
    WaitForTheEnd(progress);
    ASSERT_GE(m_routes.GetCount(), 1);
    const auto* published = dynamic_cast<const qorImpl::CRoute*>(m_routes.GetItem(0));
    ASSERT_TRUE(published && published->GetRoutePtr() && published->GetRoutePtr()->IsReady());
    m_followed = published->GetRoutePtr();
    m_town->m_started = 0;
    ASSERT_EQ(m_town->StartNavigation(*published, qor::Listener<qor::INavigationListener>(),
                                      qor::Listener<qor::IProgressListener>(), nullptr),
              0);
    const size_t n = m_followed->GetPathLinkObj()->size();
    ASSERT_GE(n, 4u);
    qortest::SteppedNavigation& nav = m_town->Navigation();

    // Along the route from its departure: the navigation starts and guides.
    for (size_t i = n - 1; i >= n - 2; --i) {
        const int32 state = Feed(OnRoute(i));
        // The route data are loaded from the calculated description: the position is on path link i.
        EXPECT_FALSE(nav.m_navInfo.bWaitingRoute);
        EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, int32(i));
        if (i == n - 2) {
            EXPECT_EQ(state, CNavigationSys::eNavGuiding);
        }
    }
    EXPECT_EQ(m_town->m_started, 0);

    // Off the route by a side street at the end of the second link.
    const qortest::TSideStreet side = m_matches->SideStreetAfter(*m_followed, n - 2);
    ASSERT_NE(side.link, ~0u) << "no side street at the junction";
    const uint64 sideId = m_matches->Id(side.link);
    const uint64 destinationId = qortest::PathLinkId((*m_followed->GetPathLinkObj())[0]);
    nav.m_states.clear();
    EXPECT_EQ(Feed(m_matches->OffRoute(side)), CNavigationSys::eNavOffRoute);
    EXPECT_EQ(m_town->m_started, 1);
    EXPECT_EQ(nav.m_gpsInfo.nLinkUUID, sideId);
    EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, int32(kNavNone));
    // Still off the route while the new one computes: no second calculation.
    Feed(m_matches->OffRoute(side));
    EXPECT_EQ(m_town->m_started, 1);

    // The new route computes on the worker; the service takes its end over and hands it to the
    // navigation as the route updated.
    TickWorkerUntil([this] { return m_town->GetComputingRoutes().empty(); });
    ASSERT_TRUE(m_town->GetComputingRoutes().empty());
    ASSERT_TRUE(m_followed->IsReady());
    ASSERT_EQ(nav.GetRoutePtr().get(), m_followed.get());
    const size_t fresh = m_followed->GetPathLinkObj()->size();
    ASSERT_GE(fresh, 2u);
    // From the side street as walked (at the fixture's 10 m/s the travel direction is kept) to
    // the destination the old route had; the route data loaded from it.
    const TLinkPathData& departure = (*m_followed->GetPathLinkObj())[fresh - 1];
    EXPECT_EQ(qortest::PathLinkId(departure), sideId);
    EXPECT_EQ(departure.m_inverse, !side.fromReference);
    EXPECT_EQ(qortest::PathLinkId((*m_followed->GetPathLinkObj())[0]), destinationId);
    EXPECT_FALSE(nav.m_navInfo.bWaitingRoute);

    // Along the new route: followed link by link, guiding, with no other recalculation.
    for (size_t i = fresh - 1; i >= 1; --i) {
        SCOPED_TRACE("path link " + std::to_string(i));
        EXPECT_EQ(Feed(OnRoute(i)), CNavigationSys::eNavGuiding);
        EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, int32(i));
    }
    // Off the route, back on it when the new route is taken over, started, guiding.
    EXPECT_EQ(nav.m_states, (std::vector<int32>{CNavigationSys::eNavOffRoute, CNavigationSys::eNavOnRoute,
                                                CNavigationSys::eNavRouteStarted, CNavigationSys::eNavGuiding}));
    EXPECT_EQ(m_town->m_started, 1);
}

} // namespace NavigationRouteRequestsThreads_test
} // namespace

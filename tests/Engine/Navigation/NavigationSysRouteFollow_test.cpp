// Route following over a fake route: taking a route over and releasing it, the route data, the
// off-route decision, the recalculation with its U-turn rules and the waypoint bookkeeping.
#include "support/NavigationSysRig.h"
#include "support/TownLinksFixture.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

namespace qortest {
namespace {

// The route following's listener: what it was told.
class FollowListener : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&, int kind) override
    {
        m_heard.push_back("instruction " + std::to_string(kind));
    }
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
    void onSkipNextIntermediateDestinationDetected() override { m_heard.push_back("skip detected"); }
    std::vector<std::string> m_heard;
};

// Stands in for the navigation service the registry hands out, and records the stages it is told
// about and what its own listener hears.
class FollowService : public qorImpl::CNavigationService {
public:
    qor::Listener<qor::INavigationListener> GetListener() const override
    {
        return qor::Listener<qor::INavigationListener>(const_cast<FollowListener*>(&m_listener));
    }
    void TripNavigationStageCompleted(const TWayPoint& waypoint, bool final) override
    {
        // The x coordinate is enough to tell waypoints apart, because AddWaypoints puts the first
        // at 1000, the second at 2000 and so on. m_stages and m_finals grow together, so equal
        // indexes belong to the same stage.
        m_stages.push_back(waypoint.GetCoordinate().x);
        m_finals.push_back(final);
    }
    FollowListener m_listener;
    std::vector<int> m_stages;
    std::vector<bool> m_finals;
};

// A fake route whose calculation is only counted, with waypoints at x = 1000, 2000, ... and, when
// asked, a description of several legs.
class FollowedRoute : public FakeRouteSys {
public:
    static pz::shared_ptr<FollowedRoute> New()
    {
        return pz::shared_ptr<FollowedRoute>(new FollowedRoute(), [](FollowedRoute* route) { delete route; });
    }
    // No routing runs: the route stays in Calculating until a test sets another state. So
    // m_calculations counts calculations that were started, not finished.
    void Calculate() override
    {
        ++m_calculations;
        m_state = CRoutingEngine::Calculating;
    }
    const CRouteDescription* GetDescription() const override
    {
        if (m_baseRoute)
            return static_cast<const CRouteDescription*>(m_baseRoute->GetDescription());
        return FakeRouteSys::GetDescription();
    }
    // The map the route is calculated on.
    void SetMapTools(const pz::shared_ptr<CDBTools>& tools) { CRoutingEngine::m_dbTools = tools; }
    void AddWaypoints(int count)
    {
        for (int i = 0; i < count; ++i) {
            TWayPoint w;
            // The position comes from the count at the time of insertion, so a further call goes
            // on where the last one ended: with two waypoints present the next is put at x = 3000.
            w.SetCoordinate(pz::Vec2<int>(1000 * (m_waypoints.GetCount() + 1), 0));
            m_waypoints.InsertWaypoint(w, m_waypoints.GetCount(), false);
        }
    }
    int m_calculations = 0;
};

// The waypoints' sides of the road as the calculation left them.
pz::shared_ptr<TRouteStateVector> SidesOf(const std::vector<int32>& sides)
{
    // Entry 0 stands for the departure and entry k + 1 for the end of leg k, so a route of two
    // legs needs three sides.
    pz::shared_ptr<TRouteStateVector> state = pz::make_shared<TRouteStateVector>();
    pz::shared_ptr<CRouteWaypointData> data = pz::make_shared<CRouteWaypointData>();
    for (int32 side : sides) {
        pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(0);
        static_cast<CRouteWaypoint&>(*w).m_orientationOnLink = side;
        data->m_waypoints.push_back(w);
    }
    state->m_pWaypoints = data;
    return state;
}

// Legs of links, each leg one segment between consecutive waypoints.
std::string LegsText(const std::vector<int>& linksPerLeg)
{
    std::string text;
    for (size_t w = 0; w <= linksPerLeg.size(); ++w)
        text += "W 52.0 " + std::to_string(13.0 + 0.01 * double(w)) + "\n";
    // The number runs on across the legs, so no link id occurs twice in a route. It is appended as
    // decimal text to a hexadecimal prefix: link 9 becomes 0x50000009 and link 10 becomes
    // 0x500000010, one digit longer but still distinct.
    int id = 1;
    for (size_t leg = 0; leg < linksPerLeg.size(); ++leg) {
        text += "S " + std::to_string(leg) + " " + std::to_string(leg + 1) + "\nE 22\nE 10\n";
        for (int l = 0; l < linksPerLeg[leg]; ++l, ++id)
            text += "L 0x5000000" + std::to_string(id) + " t=10,0,0 d=100,0,0 p=52.0,13.0 p=52.001,13.0\n";
    }
    return text;
}

// A test calls Following first, then Describe if it needs legs, and then LoadRouteData with
// bWaitingRoute set to true if it needs the waypoint queue.
class RouteFollowTest : public NavigationSysTest {
protected:
    void SetUp() override
    {
        NavigationSysTest::SetUp();
        m_service = std::make_unique<FollowService>();
        // The registry gets a plain pointer while m_service keeps the ownership. Without a service
        // HandleRouteRecalculation refuses to start, as RecalculationRunsOnlyWhenDue shows.
        m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(m_service.get()));
    }
    void TearDown() override
    {
        m_navigation.reset();
        m_followed.reset();
        // A route goes before the service it may tell.
        m_route.reset();
        m_service.reset();
        NavigationSysTest::TearDown();
    }
    // A navigation whose route following runs, following a ready route of n links with
    // waypoints waypoints, its data loaded, on the route at path link 0.
    TestNavigation& Following(int n, int waypoints)
    {
        TestNavigation& nav = Make();
        nav.m_followRoutes = true;
        m_followed = FollowedRoute::New();
        LegacyRouteBuilder builder(*m_followed);
        builder.Links(LegacyRouteBuilder::Straight(std::vector<int32>(size_t(n), 100), 10));
        m_followed->AddWaypoints(waypoints);
        // Turning around is allowed unless a case says otherwise (cars avoid it by default).
        m_followed->GetPreferences().SetTransportMode(qor::ERouteTransportMode_Pedestrian);
        m_followed->GetPreferences().SetAvoidTurnAroundInstruction(false);
        nav.SetRoutingObj(m_followed);
        // The order matters here: SetRoutingObj resets the GPS data and sets bWaitingRoute, so
        // values written before it would be lost. Clearing bWaitingRoute makes the navigation
        // behave as if the route data had been loaded.
        nav.m_navInfo.bWaitingRoute = false;
        // No flag set means a trusted position and travel towards the reference node; tests add
        // eNotTrusted or eFromReferenceNode where they need the opposite.
        nav.m_gpsInfo.nFlags = 0;
        nav.m_gpsInfo.nLinkUUID = 0x500000011ull;
        // The values from here to the azimuth differ from one another so that each can be found
        // again in the routing request: 3 as the start link's skip count, (1234, 5) as the GPS
        // waypoint, 0.25 as the ratio along the link and 80 as the heading.
        nav.m_gpsInfo.nRouteLinkIdx = 3;
        nav.m_gpsInfo.ptOnLink = pz::Vec2<int>(1234, 5);
        nav.m_gpsInfo.fProgressRatio = 0.25f;
        nav.m_gpsInfo.fAzimuth = 80.0f;
        nav.m_gpsInfo.nNearestPathLinkID = 0;
        return nav;
    }
    // The description of legs, its waypoint sides, the GPS waypoint in navigation mode.
    void Describe(const std::vector<int>& linksPerLeg, const std::vector<int32>& sides)
    {
        // Following has to run first, as this writes into m_followed. ASSERT_TRUE needs a function
        // returning void, and on failure it leaves only this helper, not the test that called it.
        std::string error;
        pz::deque<TPathSegmentData> segments;
        pz::deque<TLinkPathData> links;
        m_followed->m_baseRoute = DescribedRoute(LegsText(linksPerLeg), segments, links, &error);
        ASSERT_TRUE(m_followed->m_baseRoute) << error;
        // These replace the straight links Following built, so the n passed to it no longer counts
        // once a description is set.
        m_followed->m_pathSegments = segments;
        m_followed->m_pathLinks = links;
        m_followed->m_stateVector = SidesOf(sides);
        // LoadRouteData leaves the route waiting unless the GPS waypoint is in navigation mode.
        m_followed->Waypoints()->GetGPSWaypoint()->GetRouteWpt()->SetNavigationMode(true);
    }

    std::unique_ptr<FollowService> m_service;
    pz::shared_ptr<FollowedRoute> m_followed;
};

TEST_F(RouteFollowTest, SetRouteThenClearResetsEverything)
{
    TestNavigation& nav = Make();
    std::vector<std::string> events;
    nav.AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
        this, [&](TNavigationEvents e, std::shared_ptr<qor::sense::IPosition> p, unsigned) {
            // Writing down whether a position came along separates the two events: the first is
            // sent before any position was fed, the second after Feed.
            events.push_back(std::to_string(int(e)) + (p ? " at" : " none"));
        }));
    nav.Traveled()->distanceM = 12.0f;
    nav.m_gpsInfo.nNextExitNumber = 4;
    nav.m_gpsInfo.nFarStageDone = 1;
    nav.m_gpsInfo.dSpeedKmh = 40.0;
    nav.m_gpsInfo.nProviderType = 0;
    nav.m_platformMs = 777;
    nav.SetRoutingObj(Route(3));
    EXPECT_TRUE(nav.Traveled()->enabled);
    EXPECT_TRUE(nav.m_navInfo.bWaitingRoute);
    EXPECT_EQ(nav.m_gpsInfo.nNextExitNumber, -1);
    EXPECT_EQ(nav.m_gpsInfo.nFarStageDone, 0);
    EXPECT_EQ(nav.m_gpsInfo.dSpeedKmh, 0.0);
    EXPECT_EQ(nav.m_gpsInfo.nProviderType, 3);
    EXPECT_EQ(nav.m_gpsInfo.nTurnResetTimeMs, 777u);
    EXPECT_EQ(nav.m_gpsInfo.nNextDrawType, 0xFF);
    EXPECT_EQ(nav.m_gpsInfo.nLinkUUID, ~uint64(0));

    Feed(ImprovedAt(13.0, 52.0));
    nav.Traveled()->distanceM = 50.0f;
    nav.m_gpsInfo.nNavState = CNavigationSys::eNavGuiding;
    nav.m_gpsInfo.uturn.nCount = 2;
    nav.SetRoutingObj(pz::shared_ptr<CRouteSys>());
    EXPECT_EQ(nav.Traveled()->distanceM, 0.0f);
    EXPECT_EQ(nav.Traveled()->timeMs, 0);
    EXPECT_EQ(nav.m_gpsInfo.nNavState, CNavigationSys::eNavIdle);
    EXPECT_EQ(nav.m_gpsInfo.uturn.nCount, 0);
    EXPECT_TRUE(nav.m_gpsInfo.uturn.bCanActivate);
    EXPECT_FALSE(nav.IsNavigationEnabled());
    ASSERT_FALSE(m_service->m_listener.m_heard.empty());
    EXPECT_EQ(m_service->m_listener.m_heard.back(), "instruction 3");
    EXPECT_EQ(events, (std::vector<std::string>{"0 none", "4 at"}));
}

// The data provider of each route says when its route joins or leaves the navigation's events.
class EventsProvider : public CRouteDataProvider {
public:
    // The base gets an empty pointer, so the provider does not keep its route alive through it.
    // m_route is compared in Name() and never dereferenced.
    EventsProvider(const CRouteSys* route, std::vector<std::string>& heard)
        : CRouteDataProvider(pz::shared_ptr<CRouteSys>()), m_route(route), m_heard(heard)
    {
    }
    bool Init() override { return true; }
    void RegisterToNavigationEvents() override { m_heard.push_back(Name() + " registered"); }
    void UnregisterFromNavigationEvents() override { m_heard.push_back(Name() + " unregistered"); }
    // Returns a reference so that the test can set the pointer after the providers exist. Name()
    // looks at it when an event arrives, so it has to be set before the first SetRoutingObj.
    static const CRouteSys*& First()
    {
        static const CRouteSys* first = nullptr;
        return first;
    }

private:
    std::string Name() const { return m_route == First() ? "first" : "second"; }
    const CRouteSys* m_route;
    std::vector<std::string>& m_heard;
};

TEST_F(RouteFollowTest, ARouteTakenOverLeavesTheEventsToTheNewOne)
{
    // Static so that the lambda below can use it without capturing; it therefore outlives the test
    // and has to be cleared at the start.
    static std::vector<std::string> heard;
    heard.clear();
    CRouteDataProvider::ProducerSeam() = [](const CRouteSys* route) { return new EventsProvider(route, heard); };
    TestNavigation& nav = Make();
    std::vector<pz::shared_ptr<FakeRouteSys>> routes;
    for (int i = 0; i < 2; ++i) {
        routes.push_back(FakeRouteSys::New());
        routes.back()->m_baseRoute = pz::make_shared<CBaseRoute>();
        ASSERT_TRUE(routes.back()->GetDataProvider());
    }
    CRouteDataProvider::ProducerSeam() = nullptr;
    EventsProvider::First() = routes[0].get();
    nav.SetRoutingObj(routes[0]);
    nav.SetRoutingObj(routes[1]);
    nav.SetRoutingObj(pz::shared_ptr<CRouteSys>());
    // The old route has to leave before the new one joins; the other order would have both
    // registered for a moment.
    EXPECT_EQ(heard, (std::vector<std::string>{"first registered", "first unregistered", "second registered",
                                               "second unregistered"}));
    EventsProvider::First() = nullptr;
}

TEST_F(RouteFollowTest, LoadRouteDataQueuesLegEndsWithTheirSides)
{
    TestNavigation& nav = Following(1, 3);
    Describe({2, 3}, {1, 2, 1});
    nav.m_navInfo.bWaitingRoute = true;
    EXPECT_TRUE(nav.LoadRouteData());
    EXPECT_FALSE(nav.m_navInfo.bWaitingRoute);
    // Links counted from 0 over the whole route: the legs end at links 1 and 4; their sides are
    // those of waypoints 1 and 2.
    const pz::deque<CNavigationSys::TWaypointEntry>& queue = nav.WaypointQueue();
    ASSERT_EQ(queue.size(), 2u);
    // The sides {1, 2, 1} reveal a shifted index: reading them from the departure on would give 1
    // and 2 here instead of 2 and 1.
    EXPECT_EQ(queue[0].first, 1);
    EXPECT_EQ(int(queue[0].second), 2);
    EXPECT_EQ(queue[1].first, 4);
    EXPECT_EQ(int(queue[1].second), 1);
    EXPECT_EQ(nav.m_navInfo.nLastPathLinkID, int32(m_followed->m_pathLinks.size()) - 1);
    EXPECT_EQ(nav.m_gpsInfo.nRouteLinkIdx, 0u);
}

TEST_F(RouteFollowTest, LoadRouteDataWaitsOrRefuses)
{
    struct Case {
        const char* name;
        bool navigationMode, ready, provider;
        // The result and the waiting flag are separate: a route that is not ready, or whose GPS
        // waypoint is not in navigation mode, gives true but stays waiting. In this table only the
        // missing position provider gives false.
        bool result, waiting;
    };
    for (const Case& c : {Case{"loads", true, true, true, true, false},
                          Case{"GPS waypoint not navigated", false, true, true, true, true},
                          Case{"route not ready", true, false, true, true, true},
                          Case{"no position provider", true, true, false, false, true}}) {
        TestNavigation& nav = Following(1, 2);
        Describe({2}, {0, 1});
        m_followed->Waypoints()->GetGPSWaypoint()->GetRouteWpt()->SetNavigationMode(c.navigationMode);
        m_followed->SetReady(c.ready);
        // Taken away only after Following and Describe have done their work, and put back at the
        // end of the case because the next one starts from the same m_positions.
        m_positions.m_pProvider = c.provider ? &m_provider : nullptr;
        nav.m_navInfo.bWaitingRoute = true;
        EXPECT_EQ(nav.LoadRouteData(), c.result) << c.name;
        EXPECT_EQ(nav.m_navInfo.bWaitingRoute, c.waiting) << c.name;
        EXPECT_EQ(nav.WaypointQueue().size(), c.waiting ? 0u : 1u) << c.name;
        m_positions.m_pProvider = &m_provider;
    }
}

TEST_F(RouteFollowTest, SideOfAWaypointPastTheListIsNone)
{
    // Three legs but the calculation left no waypoints: every side reads 0, none outside.
    TestNavigation& nav = Following(1, 2);
    Describe({1, 1, 1}, {});
    nav.m_navInfo.bWaitingRoute = true;
    ASSERT_TRUE(nav.LoadRouteData());
    ASSERT_EQ(nav.WaypointQueue().size(), 3u);
    for (const CNavigationSys::TWaypointEntry& entry : nav.WaypointQueue())
        EXPECT_EQ(int(entry.second), 0);
    // With one waypoint fewer than legs the last ones read the last waypoint.
    m_followed->m_stateVector = SidesOf({2, 1});
    nav.m_navInfo.bWaitingRoute = true;
    ASSERT_TRUE(nav.LoadRouteData());
    // Leg 0 reads side 1 of {2, 1}, which is 1. Leg 2 would read side 3, past the end, and is
    // given the last one, again 1. The 2 in front belongs to the departure and must not appear.
    EXPECT_EQ(int(nav.WaypointQueue()[0].second), 1);
    EXPECT_EQ(int(nav.WaypointQueue()[2].second), 1);
}

// The index says whether the position lies on the route: 3 does, kNavNone does not. From guiding,
// leaving the route leads to 3, or to 4 when turning around is avoided; a position not trusted or
// a U-turn still to be spoken gives 7 instead, and a route only just started gives 6.
TEST_F(RouteFollowTest, RouteStatusGoesOffAndBackOn)
{
    struct Case {
        const char* name;
        int32 state;
        int index;
        bool trusted, speakPending, avoidOnRoute;
        int32 expected;
    };
    const int off = kNavNone;
    for (const Case& c : {Case{"back on the route", CNavigationSys::eNavOffRoute, 3, true, false, false, 5},
                          Case{"skipped and recalculated", CNavigationSys::eNavWaypointSkippedRecalc, 3, true, false, false, 5},
                          Case{"roadblocks recalculated", CNavigationSys::eNavRoadblocksRecalc, 3, true, false, false, 5},
                          Case{"guiding, off", CNavigationSys::eNavGuiding, off, true, false, false, 3},
                          Case{"off the route from 3", CNavigationSys::eNavOffRoute, off, true, false, false, 3},
                          Case{"off, no turning around", CNavigationSys::eNavGuiding, off, true, false, true, 4},
                          Case{"off, not trusted", CNavigationSys::eNavGuiding, off, false, false, false, 7},
                          Case{"off, U-turn speak pending", CNavigationSys::eNavGuiding, off, true, true, false, 7},
                          Case{"started, off", CNavigationSys::eNavRouteStarted, off, true, false, false, 6}}) {
        TestNavigation& nav = Following(3, 1);
        m_followed->GetPreferences().SetAvoidTurnAroundInstruction(c.avoidOnRoute);
        nav.m_gpsInfo.nNavState = c.state;
        nav.m_gpsInfo.nFlags = c.trusted ? 0 : CGPSInfo::eNotTrusted;
        nav.m_gpsInfo.uturn.bSpeakPending = c.speakPending;
        nav.m_gpsInfo.uturn.bCanActivate = !c.speakPending;
        // The call returns true in every case of the table, so the decision has to be read from
        // nNavState.
        EXPECT_TRUE(nav.CheckNavigationRouteStatus(c.index));
        EXPECT_EQ(nav.m_gpsInfo.nNavState, c.expected) << c.name;
    }
}

TEST_F(RouteFollowTest, RecalculationStartsFromTheCurrentPosition)
{
    TestNavigation& nav = Following(3, 1);
    m_followed->m_routingInfo.m_error = 7;
    m_followed->m_routingInfo.m_endLink = 99;
    nav.m_gpsInfo.nNavState = CNavigationSys::eNavOffRoute;
    nav.m_gpsInfo.nRouteAnnounceState = CNavigationSys::eAnnounceDone;
    nav.m_gpsInfo.nNextTurnSegID = 2;
    // Slow enough to turn around and with no U-turn spent, so the departure direction stays open
    // and is expected as 0.
    nav.m_gpsInfo.dSpeedKmh = 4.0;
    EXPECT_TRUE(nav.HandleRouteRecalculation());
    EXPECT_EQ(m_followed->m_calculations, 1);
    const TRoutingInfo& info = m_followed->m_routingInfo;
    EXPECT_EQ(uint64(info.m_startLink), 0x500000011ull);
    EXPECT_EQ(info.m_startLinkSkipCount, 3);
    // No map tools on the fake route: the matched ratio and azimuth.
    EXPECT_FLOAT_EQ(info.nfMatchPositionOnLinkStart, 0.25f);
    EXPECT_FLOAT_EQ(info.nfMatchHeadingOnLinkStart, 80.0f);
    EXPECT_EQ(info.m_departureDirection, 0);
    EXPECT_EQ(info.m_endLink, -1);
    EXPECT_FLOAT_EQ(info.m_endPosition, 0.00001f);
    EXPECT_EQ(info.m_error, 0);
    EXPECT_NE(info.m_updateMode, 0);
    EXPECT_EQ(m_followed->Waypoints()->GetGPSWaypoint()->GetCoordinate(), pz::Vec2<int>(1234, 5));
    EXPECT_EQ(nav.m_gpsInfo.nRouteAnnounceState, CNavigationSys::eAnnounceRecalcRequested);
    EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, kNavNone);
    EXPECT_EQ(nav.m_gpsInfo.nNextTurnSegID, kNavNone);
    // The route data are detached until the new route is taken over.
    EXPECT_TRUE(nav.m_navInfo.bWaitingRoute);
}

// On a map link the departure is the current point projected onto that link: its place along the
// link and the link's heading there, not the matcher's ratio and azimuth (0.25, 80 degrees).
TEST_F(RouteFollowTest, RecalculationDepartsFromThePointOnTheMapLink)
{
    // 200 m due east through the town's middle; the point 50 m east of the middle, 5 m north.
    const TTownLink east = StraightTownLink("a", 0, 90);
    RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(OneRegionRoutingJson(TownLinksJson({east})))) << map.Error();
    TestNavigation& nav = Following(3, 1);
    // With map tools the start link can be looked up; that is what switches the request from the
    // matcher's values to the projected point.
    m_followed->SetMapTools(CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader()));
    const CWGS84Utils plane = LocalPlaneAt(INT_MAX);
    nav.m_gpsInfo.nLinkUUID = map.Id("a");
    // Two steps from the centre: 50 m at azimuth 90, then 5 m at azimuth 0. The link starts 100 m
    // west of the centre, so the projected point lies at (100 + 50) / 200 = 0.75, and the 5 m to
    // the side do not change the ratio.
    nav.m_gpsInfo.ptOnLink = PlaneTowards(plane, PlaneTowards(plane, TownCentre(), 90, 50), 0, 5);
    nav.m_gpsInfo.nNavState = CNavigationSys::eNavOffRoute;
    EXPECT_TRUE(nav.HandleRouteRecalculation());
    const TRoutingInfo& info = m_followed->m_routingInfo;
    EXPECT_EQ(uint64(info.m_startLink), map.Id("a"));
    EXPECT_NEAR(info.nfMatchPositionOnLinkStart, 0.75, 0.02);
    EXPECT_NEAR(info.nfMatchHeadingOnLinkStart, 90.0, 1.0);
    // The map is a local variable and goes at the end of the test body, before TearDown runs, so
    // what refers to it has to be dropped here.
    m_followed->SetMapTools(pz::shared_ptr<CDBTools>());
    m_navigation.reset();
    m_followed.reset();
}

// The direction is 0 when the route may leave either way, 1 from the reference node and 2 towards
// it. Off the route, a slow vehicle with U-turns left gets 0; at 6 km/h, or with both U-turns
// spent, it has to go on as it drives. A skipped waypoint and eNavOffRouteKeepDirection hold the
// direction even at a standstill, and changed roadblocks do so only when turning around is
// avoided.
TEST_F(RouteFollowTest, RecalculationStartDirection)
{
    struct Case {
        const char* name;
        int32 state;
        double speedKmh;
        int32 uturnCount;
        bool fromReference, avoidOnRoute;
        int direction;
        // The off-route states 3 and 4 remain, while a skipped waypoint moves on to 11 and changed
        // roadblocks to 9, the states of a recalculation already asked for.
        int32 stateAfter;
    };
    for (const Case& c :
         {Case{"slow, U-turns left", CNavigationSys::eNavOffRoute, 4.0, 0, false, false, 0, 3},
          Case{"fast, towards the reference node", CNavigationSys::eNavOffRoute, 6.0, 0, false, false, 2, 3},
          Case{"fast, from the reference node", CNavigationSys::eNavOffRoute, 6.0, 0, true, false, 1, 3},
          Case{"slow, U-turns spent", CNavigationSys::eNavOffRoute, 4.0, 2, true, false, 1, 3},
          Case{"keep direction", CNavigationSys::eNavOffRouteKeepDirection, 0.0, 0, false, false, 2, 4},
          Case{"waypoint skipped", CNavigationSys::eNavWaypointSkipped, 0.0, 0, true, false, 1, 11},
          Case{"roadblocks, turning allowed", CNavigationSys::eNavRoadblocksChanged, 0.0, 0, true, false, 0, 9},
          Case{"roadblocks, turning avoided", CNavigationSys::eNavRoadblocksChanged, 0.0, 0, true, true, 1, 9}}) {
        TestNavigation& nav = Following(3, 1);
        m_followed->GetPreferences().SetAvoidTurnAroundInstruction(c.avoidOnRoute);
        nav.m_gpsInfo.nNavState = c.state;
        nav.m_gpsInfo.dSpeedKmh = c.speedKmh;
        nav.m_gpsInfo.uturn.nCount = c.uturnCount;
        // Five seconds ago lies within the 20 s window, so a count of 2 still blocks turning
        // around. With an activation more than 20 s old the count would be cleared and the case of
        // spent U-turns would get direction 0.
        nav.m_gpsInfo.uturn.tLastActivation = pz::Time(nav.m_nowUs - 5 * 1000000);
        nav.m_gpsInfo.nFlags = c.fromReference ? CGPSInfo::eFromReferenceNode : 0;
        EXPECT_TRUE(nav.HandleRouteRecalculation()) << c.name;
        EXPECT_EQ(int(m_followed->m_routingInfo.m_departureDirection), c.direction) << c.name;
        EXPECT_EQ(nav.m_gpsInfo.nNavState, c.stateAfter) << c.name;
    }
}

// Each case breaks one condition: the state must ask for a recalculation, no calculation may be
// running, and a service must be there.
TEST_F(RouteFollowTest, RecalculationRunsOnlyWhenDue)
{
    struct Case {
        const char* name;
        int32 state;
        bool running, service;
    };
    for (const Case& c : {Case{"following", CNavigationSys::eNavGuiding, false, true},
                          Case{"already recalculating", CNavigationSys::eNavRoadblocksRecalc, false, true},
                          Case{"calculation running", CNavigationSys::eNavOffRoute, true, true},
                          Case{"no service to start it", CNavigationSys::eNavOffRoute, false, false}}) {
        TestNavigation& nav = Following(3, 1);
        nav.m_gpsInfo.nNavState = c.state;
        if (c.running)
            m_followed->m_state = CRoutingEngine::Calculating;
        if (!c.service)
            m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(nullptr));
        EXPECT_FALSE(nav.HandleRouteRecalculation()) << c.name;
        EXPECT_EQ(m_followed->m_calculations, 0) << c.name;
        // A start that failed is tried again on the next position: the state stays.
        EXPECT_EQ(nav.m_gpsInfo.nNavState, c.state) << c.name;
        m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(m_service.get()));
    }
}

TEST_F(RouteFollowTest, UturnsComeBackOnlyAfterTheirWindow)
{
    TestNavigation& nav = Following(3, 1);
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    ASSERT_EQ(params->GetMaxUturnRecalc(), 2u);
    ASSERT_EQ(params->GetMinUturnEnableTimeSec(), 20u);
    CGPSInfo::TUturnState& uturn = nav.m_gpsInfo.uturn;
    // Each activation adds one to the count and notes its time. After the first the count is 1,
    // below the limit of 2, and turning around stays allowed; the second reaches 2 and blocks it.
    uturn.ActivateSpeak(pz::Time(nav.m_nowUs));
    EXPECT_TRUE(nav.CheckAndUpdateUTurnRecalculationAllowed());
    uturn.ActivateSpeak(pz::Time(nav.m_nowUs));
    EXPECT_FALSE(nav.CheckAndUpdateUTurnRecalculationAllowed());
    nav.m_nowUs += 20 * 1000000;
    EXPECT_FALSE(nav.CheckAndUpdateUTurnRecalculationAllowed()) << "20 s is not more than 20 s";
    EXPECT_EQ(uturn.nCount, 2);
    // Now 21 s have passed since the last activation and the window is over. The check itself
    // clears the count, so calling it changes state.
    nav.m_nowUs += 1000000;
    EXPECT_TRUE(nav.CheckAndUpdateUTurnRecalculationAllowed());
    EXPECT_EQ(uturn.nCount, 0);
}

TEST_F(RouteFollowTest, RetryOnlyOffTheRouteOnAnotherLink)
{
    struct Case {
        const char* name;
        int32 state;
        uint64 link;
        bool retried;
    };
    for (const Case& c : {Case{"another link", CNavigationSys::eNavOffRoute, 0x500000012ull, true},
                          Case{"the failed request's link", CNavigationSys::eNavOffRoute, 0x500000011ull, false},
                          Case{"roadblocks", CNavigationSys::eNavRoadblocksRecalc, 0x500000012ull, false}}) {
        TestNavigation& nav = Following(3, 1);
        // A request that failed on link 0x500000011 and may be tried again. Starting from the same
        // link would only repeat it, so the retry waits for another one.
        m_followed->m_state = CRoutingEngine::RetryPending;
        m_followed->m_routingInfo.m_updateMode = 2;
        m_followed->m_routingInfo.m_startLink = int64(0x500000011ull);
        nav.m_gpsInfo.nNavState = c.state;
        nav.m_gpsInfo.nLinkUUID = c.link;
        // Fast enough to hold the travel direction; with no flag set that is towards the reference
        // node, so a retry is expected to ask for 2.
        nav.m_gpsInfo.dSpeedKmh = 30.0;
        EXPECT_TRUE(nav.RetryRouteRecalculation());
        EXPECT_EQ(uint64(m_followed->m_routingInfo.m_startLink), c.retried ? c.link : 0x500000011ull) << c.name;
        if (c.retried) {
            EXPECT_EQ(int(m_followed->m_routingInfo.m_departureDirection), 2) << c.name;
        }
    }
}

TEST_F(RouteFollowTest, SkipNextWaypoint)
{
    TestNavigation& lone = Following(3, 1);
    EXPECT_FALSE(lone.SkipNextWaypoint());
    EXPECT_EQ(lone.m_gpsInfo.nNavState, CNavigationSys::eNavIdle);

    TestNavigation& nav = Following(1, 3);
    Describe({2, 2, 2}, {0, 1, 2, 1});
    nav.m_navInfo.bWaitingRoute = true;
    ASSERT_TRUE(nav.LoadRouteData());
    const size_t links = m_followed->m_pathLinks.size();
    nav.m_gpsInfo.nNavState = CNavigationSys::eNavGuiding;
    nav.m_gpsInfo.nFlags = CGPSInfo::eFromReferenceNode;
    EXPECT_TRUE(nav.SkipNextWaypoint());
    EXPECT_EQ(nav.m_gpsInfo.nNavState, CNavigationSys::eNavWaypointSkipped);
    ASSERT_EQ(nav.WaypointQueue().size(), 2u);
    // The entry keeps the number it got when the route was loaded, 3, although two links have been
    // taken out of the route by now.
    EXPECT_EQ(nav.WaypointQueue().front().first, 3);
    // One leg (two links) and its waypoint gone from the route.
    EXPECT_EQ(m_followed->Waypoints()->GetCount(), 2);
    EXPECT_EQ(m_followed->m_pathLinks.size(), links - 2);
    // The next position recalculates, keeping the travel direction.
    EXPECT_TRUE(nav.HandleRouteRecalculation());
    EXPECT_EQ(nav.m_gpsInfo.nNavState, CNavigationSys::eNavWaypointSkippedRecalc);
    // eFromReferenceNode was set above, so the kept direction is 1, even though the vehicle stands
    // still.
    EXPECT_EQ(int(m_followed->m_routingInfo.m_departureDirection), 1);
}

// The first call sets the reference distance of 500 m, and a report is due beyond 1.3 times that,
// 650 m: 651 is told and 650 is not. Simulated travel and a position off the route keep it silent.
TEST_F(RouteFollowTest, PassedWaypointIsToldOnce)
{
    struct Case {
        const char* name;
        uint32 away;
        int providerType;
        bool onRoute;
        size_t told;
    };
    for (const Case& c : {Case{"651 m away", 651, 0, true, 1}, Case{"650 m away", 650, 0, true, 0},
                          Case{"simulated", 651, 2, true, 0}, Case{"off the route", 651, 0, false, 0}}) {
        m_service->m_listener.m_heard.clear();
        TestNavigation& nav = Following(3, 2);
        nav.m_gpsInfo.nProviderType = c.providerType;
        nav.m_gpsInfo.nNearestPathLinkID = c.onRoute ? 0 : kNavNone;
        nav.m_navInfo.tdToIntermediate->Assign(0, 500);
        nav.SkipNextWaypointProcess();
        nav.m_navInfo.tdToIntermediate->Assign(0, c.away);
        nav.SkipNextWaypointProcess();
        EXPECT_EQ(m_service->m_listener.m_heard.size(), c.told) << c.name;
        // Disarmed once told: driving on away says nothing more.
        nav.m_navInfo.tdToIntermediate->Assign(0, c.away + 500);
        nav.SkipNextWaypointProcess();
        // Checked only where something was told: in the case of 650 m the further step leads to
        // 1150 m, beyond the limit, where a first report is due.
        if (c.told) {
            EXPECT_EQ(m_service->m_listener.m_heard.size(), c.told) << c.name;
        }
    }
}

TEST_F(RouteFollowTest, RouteUpdateLowersTheReference)
{
    TestNavigation& nav = Following(3, 2);
    std::vector<int> events;
    nav.AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
        this, [&](TNavigationEvents e, std::shared_ptr<qor::sense::IPosition>, unsigned) { events.push_back(int(e)); }));
    nav.m_navInfo.tdToIntermediate->Assign(0, 3000);
    nav.SkipNextWaypointProcess();
    nav.m_navInfo.tdToIntermediate->Assign(0, 400);
    nav.SkipNextWaypointProcess();
    // The update takes over the 400 m as the reference. With the first 3000 m still in force the
    // limit would be 3900 m, and the 521 m below would not be told.
    nav.NavigationRouteUpdated();
    EXPECT_EQ(events, (std::vector<int>{int(eNavEventRouteUpdated)}));
    // The update has taken the position off the path, where nothing is told, so the test has to
    // set the index again.
    EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, kNavNone);
    // The reference is now 400 m: 521 m away is more than 1.3 times it.
    nav.m_gpsInfo.nNearestPathLinkID = 0;
    nav.m_navInfo.tdToIntermediate->Assign(0, 521);
    nav.SkipNextWaypointProcess();
    EXPECT_EQ(m_service->m_listener.m_heard, (std::vector<std::string>{"skip detected"}));
}

TEST_F(RouteFollowTest, FinalDestinationEndsTheRouteData)
{
    TestNavigation& nav = Following(3, 2);
    // The waypoint queue was not loaded and is empty, so the waypoint reached counts as the last
    // one: the stage is that of the second waypoint, x = 2000, marked final, and the call returns
    // true.
    EXPECT_TRUE(nav.HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine(1)));
    EXPECT_TRUE(nav.m_navInfo.bWaitingRoute);
    EXPECT_EQ(nav.m_gpsInfo.nNearestPathLinkID, kNavNone);
    EXPECT_EQ(m_service->m_stages, (std::vector<int>{2000}));
    EXPECT_EQ(m_service->m_finals, (std::vector<bool>{true}));
}

TEST_F(RouteFollowTest, IntermediateWaypointLiveAndSimulated)
{
    // Live: the leg behind is deleted and the route reported updated.
    TestNavigation& live = Following(1, 3);
    Describe({2, 2, 2}, {0, 1, 2, 1});
    live.m_navInfo.bWaitingRoute = true;
    ASSERT_TRUE(live.LoadRouteData());
    std::vector<int> events;
    live.AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
        this, [&](TNavigationEvents e, std::shared_ptr<qor::sense::IPosition>, unsigned) { events.push_back(int(e)); }));
    // The entry of the leg just driven is taken out before the call. The two entries left tell an
    // intermediate waypoint from the destination.
    live.WaypointQueue().erase(live.WaypointQueue().begin());
    EXPECT_FALSE(live.HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine(1)));
    EXPECT_EQ(m_followed->Waypoints()->GetCount(), 2);
    EXPECT_EQ(events, (std::vector<int>{int(eNavEventRouteUpdated)}));
    EXPECT_EQ(m_service->m_stages, (std::vector<int>{1000}));
    EXPECT_EQ(m_service->m_finals, (std::vector<bool>{false}));

    // Simulated: nothing deleted; the waypoint is found by count minus queue.
    m_service->m_stages.clear();
    TestNavigation& sim = Following(3, 3);
    sim.m_gpsInfo.nProviderType = 2;
    sim.m_gpsInfo.nNearestPathLinkID = 2;
    sim.WaypointQueue().push_back(CNavigationSys::TWaypointEntry(9, pz::Geometry2D<int>::PPointPosToLine(0)));
    // Three waypoints less one queue entry gives index 2, the third waypoint at x = 3000. The one
    // just reached is the waypoint before it, so the stage reported below is 2000.
    EXPECT_EQ(sim.GetNextWaypoint()->GetCoordinate().x, 3000);
    EXPECT_FALSE(sim.HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine(0)));
    EXPECT_EQ(m_followed->Waypoints()->GetCount(), 3);
    // Path links are stored from the destination back to the start, so going down from 2 to 1 is
    // one link further on.
    EXPECT_EQ(sim.m_gpsInfo.nNearestPathLinkID, 1);
    EXPECT_EQ(m_service->m_stages, (std::vector<int>{2000}));
    // Live, passed waypoints are removed from the route, so the next one is the first in the list.
    sim.m_gpsInfo.nProviderType = 0;
    EXPECT_EQ(sim.GetNextWaypoint()->GetCoordinate().x, 1000);
}

TEST_F(RouteFollowTest, RoadblocksChangedAsksForARecalculation)
{
    TestNavigation& nav = Following(3, 1);
    nav.m_gpsInfo.nNavState = CNavigationSys::eNavGuiding;
    // The new state is what makes the next HandleRouteRecalculation due. That call moves on to
    // eNavRoadblocksRecalc, from which no second recalculation starts.
    nav.UserRoadblocksOnRouteUpdated();
    EXPECT_EQ(nav.m_gpsInfo.nNavState, CNavigationSys::eNavRoadblocksChanged);
    EXPECT_TRUE(nav.HandleRouteRecalculation());
    EXPECT_EQ(nav.m_gpsInfo.nNavState, CNavigationSys::eNavRoadblocksRecalc);
}

} // namespace
} // namespace qortest

// The routing-and-navigation service: its navigation system's life, map updates and roadblocks,
// starting, cancelling and asking about route calculations, the published parameters, the
// closest ready route and the order of computed alternatives.
#include "support/CameraTimeline.h"
#include "support/CaptureLog.h"
#include "support/DescribedRouteFakes.h"
#include "support/RouteStatesRig.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace NavigationService_test {

using qortest::RouteStatesTest;
using qortest::StatesProgress;
using Journal = std::vector<std::string>;

// One journal is shared by all the fakes, so a test can compare the order of calls across routes,
// services and navigation systems with a single vector. It lives for the whole run, which is why
// SetUp has to empty it.
Journal& Events()
{
    static Journal events;
    return events;
}

// A live route that tells what the service does to it, with a set distance to any position and,
// for ordering, a time and a length.
class ServiceRoute : public qortest::StateRoute {
public:
    using StateRoute::StateRoute;
    // Only records the call and leaves m_state alone: a started route stays Idle or Ready until
    // the test or Abort changes it.
    void Calculate() override { Events().push_back("calculate " + m_name); }
    void Abort() override
    {
        Events().push_back("abort " + m_name);
        // An aborted route stops counting as running, so a second start or cancel in the same test
        // doesn't abort it again.
        m_state = CRoutingEngine::Failed;
    }
    void CheckAndEnablePeriodicalBetterRouteSearch(bool now, unsigned int delay) override
    {
        Events().push_back("rearm " + m_name + (now ? " now " : " later ") + std::to_string(delay));
    }
    void UpdateWaypointsAddress() override { Events().push_back("addresses " + m_name); }
    // Ignores the position and answers with the stored distance. The outputs are written even when
    // the distance is -1, so a service that passed on the values of a rejected route would be
    // noticed.
    int GetDistanceFromRoute(const pz::Vec2<int>&, int&, int* pathLink, pz::Vec2<int>* closest) const override
    {
        if (pathLink)
            *pathLink = m_link;
        if (closest)
            *closest = m_point;
        return m_distance;
    }
    void SetTimeLength(uint32 time, uint32 length)
    {
        // m_baseRoute is built from a raw pointer to this object, so m_described has to keep it
        // alive for as long as the route can be asked for its time and length.
        m_described = std::make_shared<qortest::described::DescribedRoute>();
        m_described->description.totals.time = time;
        m_described->description.totals.length = length;
        m_baseRoute = qortest::described::Unowned<CBaseRoute>(m_described.get());
    }
    using CRoutingEngine::m_baseRoute;
    int m_distance = -1;
    int m_link = 0;
    pz::Vec2<int> m_point;
    std::shared_ptr<qortest::described::DescribedRoute> m_described;
};

class Service : public qortest::StatesService {
public:
    using CNavigationService::m_betterRouteCandidate;
    using CNavigationService::m_navigationListener;
    // Records the result code in place of ending a session, so a test can see both that navigation
    // was stopped and where the stop falls among the other entries.
    void StopNavigation(int result) override { Events().push_back("stop " + std::to_string(result)); }
};

class NavigationListener : public qortest::StatesNavigationListener {
public:
    void onBetterRouteInvalidated() override { Events().push_back("invalidated"); }
};

class NavigationServiceTest : public RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        // The journal outlives each test, so entries left by an earlier one would break the exact
        // comparisons.
        Events().clear();
        m_list = CRouteSys::TRoutesListSingleton::Get(true);
        ASSERT_TRUE(m_list);
    }
    void TearDown() override
    {
        // The test's routes are let go first, while the list that names them and the base fixture
        // still exist.
        m_routes.clear();
        m_list.reset();
        RouteStatesTest::TearDown();
    }
    // A listed live route, kept by the test.
    pz::shared_ptr<ServiceRoute> Listed(const std::string& name, qor::Listener<qor::IProgressListener> listener,
                                        CRoutingEngine::TStatus state = CRoutingEngine::Idle,
                                        pz::shared_ptr<CRouteSys> previous = pz::shared_ptr<CRouteSys>(),
                                        const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences())
    {
        // The list gets only a weak pointer, while m_routes holds the strong one. Dropping the
        // route from m_routes therefore leaves an expired entry in the list, unless the service or
        // a local still holds it. Routes are listed in the order of the calls, and the tests about
        // the first match rely on that.
        pz::shared_ptr<ServiceRoute> route = pz::make_shared<ServiceRoute>(listener, preferences, previous, name);
        route->m_state = state;
        m_list->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
        m_routes.push_back(route);
        return route;
    }
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> m_list;
    std::vector<pz::shared_ptr<ServiceRoute>> m_routes;
    StatesProgress m_progressA, m_progressB;
};

// --- life of the navigation system ---

class JournalNavigation : public CNavigationSys {
public:
    JournalNavigation(std::string name, bool init) : m_name(std::move(name)), m_init(init) {}
    // Shows the moment at which the service lets go of a system, so that it can be ordered against
    // the Init of its successor.
    ~JournalNavigation() override { Events().push_back("delete " + m_name); }
    bool Init(qorImpl::CPositionService*) override
    {
        Events().push_back("init " + m_name);
        return m_init;
    }
    void SetRoutingObj(pz::shared_ptr<CRouteSys> route) override
    {
        Events().push_back(std::string("route ") + (route ? "set" : "detached"));
    }
    std::string m_name;
    bool m_init;
};

class LifeService : public qorImpl::CNavigationService {
public:
    // Names count up from nav1, so the journal tells the successive systems apart. m_inits is read
    // when a system is made: changing it affects the next Initialize and not the system already in
    // place.
    CNavigationSys* NewNavigationSys() override
    {
        const std::string name = "nav" + std::to_string(++m_made);
        return new JournalNavigation(name, m_inits);
    }
    int m_made = 0;
    bool m_inits = true;
};

TEST_F(NavigationServiceTest, InitializeReplacesTheNavigationSystemAfterTheNewOnesInit)
{
    {
        LifeService service;
        EXPECT_EQ(service.GetNavigationSys(), nullptr) << "none before Initialize";
        EXPECT_TRUE(service.Initialize(nullptr));
        CNavigationSys* first = service.GetNavigationSys();
        ASSERT_NE(first, nullptr);
        service.m_inits = false;
        EXPECT_FALSE(service.Initialize(nullptr)) << "Init's result";
        // A failed Init still leaves the new system installed. It is made while the first still
        // exists, as the journal below shows, so the two addresses must differ.
        EXPECT_NE(service.GetNavigationSys(), first);
        EXPECT_EQ(Events(), (Journal{"init nav1", "init nav2", "delete nav1"}));
        Events().clear();
    }
    // Leaving the block destroys the service, which hands its system an empty route before
    // deleting it.
    EXPECT_EQ(Events(), (Journal{"route detached", "delete nav2"})) << "detached first, deleted last";
}

TEST_F(NavigationServiceTest, AShotDueAfterTheServiceIsGoneDoesNotRun)
{
    qortest::ScopedCameraTimeline timeline;
    ASSERT_NE(timeline.Timer(), nullptr);
    int serviceRuns = 0, otherRuns = 0;
    const int otherKey = 0;
    {
        LifeService service;
        ASSERT_TRUE(service.Initialize(nullptr));
        // The cast makes the key the address of the CNavigationService part, which the service can
        // still name while it is being destroyed. A callback filed under any other key is not tied
        // to its life.
        const void* key = static_cast<const qorImpl::CNavigationService*>(&service);
        ASSERT_TRUE(pz::EmulTimer::SingleShot(50, pz::EmulTimer::TSingleShotProc([&] { ++serviceRuns; }, key), nullptr,
                                              __FILE__, __LINE__));
        // The control shot: same delay, another key. It shows that the clock really passed the due
        // time and that the end of the service removed its own callback rather than all of them.
        ASSERT_TRUE(pz::EmulTimer::SingleShot(50, pz::EmulTimer::TSingleShotProc([&] { ++otherRuns; }, &otherKey),
                                              nullptr, __FILE__, __LINE__));
        timeline.Advance(10);
        ASSERT_EQ(serviceRuns + otherRuns, 0) << "not due yet";
    }
    // 10 before and 100 now make 110, well past the 50 at which both shots were due.
    timeline.Advance(100);
    EXPECT_EQ(serviceRuns, 0) << "the service's callback outlived it";
    EXPECT_EQ(otherRuns, 1) << "what was due ran";
}

TEST_F(NavigationServiceTest, TeardownReleasesTheComputingRoutesAndTheCandidate)
{
    pz::weak_ptr<CRouteSys> computing, candidate;
    {
        Service service;
        pz::shared_ptr<ServiceRoute> route = Listed("a", &m_progressA);
        ASSERT_EQ(service.StartRouteComputing(route), 0);
        // Weak pointers watch both routes without prolonging their lives.
        computing = route;
        service.m_betterRouteCandidate = Listed("b", &m_progressA);
        candidate = service.m_betterRouteCandidate;
        m_routes.clear();
        EXPECT_FALSE(computing.expired()) << "a computing route outlives the application's handles";
    }
    // Locals are destroyed in reverse order, so the route handle goes before the service and the
    // service's references are the last ones. Expiry here therefore depends on the service's own
    // teardown.
    EXPECT_TRUE(computing.expired());
    EXPECT_TRUE(candidate.expired());
}

TEST_F(NavigationServiceTest, TransferStatisticsAreTheRoutingServicesOwn)
{
    Service service;
    // The question is put through the routing interface, and the answer is compared with the
    // service's own statistics base. Equal addresses mean that the service is itself the
    // statistics object, not the holder of a separate one.
    qor::IRoutingService& routing = service;
    const auto* statistics = dynamic_cast<const qorImpl::TOffboardDataTransferStatistics*>(routing.GetTransferStatistics());
    ASSERT_EQ(statistics, static_cast<const qorImpl::TOffboardDataTransferStatistics*>(&service));
    EXPECT_EQ(statistics->GetServiceGroup(), 7u);
}

// --- online mode, roadblocks, map updates ---

TEST_F(NavigationServiceTest, OnlineModeRearmsEveryLiveRouteAndSkipsGoneOnes)
{
    Listed("a", &m_progressA);
    pz::shared_ptr<ServiceRoute> gone = Listed("gone", &m_progressA);
    Listed("c", &m_progressB);
    // Both strong references have to go, the one in m_routes and the local one. The list keeps its
    // expired entry between a and c, which is the gap the service must step over.
    m_routes.erase(std::find(m_routes.begin(), m_routes.end(), gone));
    gone.reset();
    Service service;
    service.InitOnlineMode();
    // The second call repeats both entries: the service rearms the routes on each call and doesn't
    // remember having done so.
    service.InitOnlineMode();
    EXPECT_EQ(Events(), (Journal{"rearm a later 0", "rearm c later 0", "rearm a later 0", "rearm c later 0"}));
}

TEST_F(NavigationServiceTest, UserRoadblocksEnabledLoadDisabledAreAllRemoved)
{
    Service service;
    EXPECT_EQ(service.EnableUserRoadblocks(true), 0) << "the load's result";
    EXPECT_EQ(service.EnableUserRoadblocks(false), 1);
    // The hash of a newly made, empty set serves as the measure of having no roadblocks left.
    EXPECT_EQ(service.GetUserRoadblocks()->GetEventsHashCode(), CUserRoadblocks().GetEventsHashCode());
}

class ReloadingRoadblocks : public CUserRoadblocks {
public:
    // Records the kind it was given and loads nothing, so the test needs no roadblock data.
    void MapUpdate(uint32 kind) override { Events().push_back("reload " + std::to_string(kind)); }
};

TEST_F(NavigationServiceTest, OnlyTheMapUpdateThatInvalidatesRoutesStopsNavigationEveryKindReloadsRoadblocks)
{
    Service service;
    ReloadingRoadblocks roadblocks;
    service.m_roadblocks = &roadblocks;
    // Runs through kinds 0 to 6. In the expected journal the stop stands just before reload 3, so
    // it belongs to kind 3, not to kind 2 whose reload precedes it.
    for (uint32 kind = 0; kind <= 6; ++kind)
        service.MapUpdated(DBReader::IUpdateListener::TUpdType(kind));
    EXPECT_EQ(Events(), (Journal{"reload 0", "reload 1", "reload 2", "stop -13", "reload 3", "reload 4", "reload 5",
                                 "reload 6"}))
        << "the session ends before the roadblocks reload";
}

// --- starting a calculation ---

TEST_F(NavigationServiceTest, AnEmptyRouteAnswersEightAndChangesNothing)
{
    Service service;
    // An empty pointer is answered with a code before anything is held or recorded, so callers
    // need not check the route first.
    EXPECT_EQ(service.StartRouteComputing(pz::shared_ptr<CRouteSys>()), 8);
    EXPECT_TRUE(service.GetComputingRoutes().empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(NavigationServiceTest, StartLogsCalculatesStoresTheRoadblockHashAndHoldsTheRoute)
{
    const struct {
        qor::ETrafficAvoidance traffic;
        const char* said;
    } cases[] = {{qor::ETrafficAvoidance_None, "without traffic"}, {qor::ETrafficAvoidance_All, "with traffic"}};
    for (const auto& c : cases) {
        Events().clear();
        Service service;
        qorImpl::CRoutePreferences preferences;
        preferences.SetAvoidTraffic(c.traffic);
        pz::shared_ptr<ServiceRoute> route = Listed("a", &m_progressA, CRoutingEngine::Idle, nullptr, preferences);
        route->SetUserRoadblockHashCode(0);
        // Capture begins after the route is built, so the log holds what the start itself writes.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(service.StartRouteComputing(route), 0);
        EXPECT_EQ(Events(), (Journal{"calculate a"}));
        EXPECT_EQ(route->GetUserRoadblockHashCode(), service.GetUserRoadblocks()->GetEventsHashCode());
        ASSERT_EQ(service.GetComputingRoutes().size(), 1u);
        EXPECT_EQ(service.GetComputingRoutes()[0], route);
        const std::vector<qortest::LogLine> started = log.Matching("Start \"car : full\" route ");
        ASSERT_EQ(started.size(), 1u) << c.said;
        EXPECT_NE(started[0].text.find(std::string("( unique id: 0x")), std::string::npos);
        // The closing bracket is part of the search. The two phrases can't be confused: "with
        // traffic )" does not occur inside "without traffic )".
        EXPECT_NE(started[0].text.find(std::string(c.said) + " )"), std::string::npos) << started[0].text;
    }
}

TEST_F(NavigationServiceTest, RecalculatingTheNavigatedRouteInvalidatesTheCandidateOnce)
{
    Service service;
    NavigationListener listener;
    service.m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>(&listener));
    pz::shared_ptr<ServiceRoute> navigated = Listed("navigated", &m_progressA, CRoutingEngine::Ready);
    // Naming navigated as the previous route makes this a better route search for it, and
    // Calculating makes it a running one. The candidate below is a finished child of the same
    // route.
    pz::shared_ptr<ServiceRoute> search = Listed("search", &m_progressB, CRoutingEngine::Calculating, navigated);
    service.m_navigation.m_route = navigated;
    service.m_betterRouteCandidate = Listed("candidate", &m_progressB, CRoutingEngine::Ready, navigated);
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(service.StartRouteComputing(navigated), 0);
    // The order matters: the running search is stopped and the listener is told that the candidate
    // is gone before the new calculation begins, so no stale offer stands beside it.
    EXPECT_EQ(Events(), (Journal{"abort search", "invalidated", "calculate navigated"}));
    EXPECT_FALSE(service.m_betterRouteCandidate);
    ASSERT_EQ(log.Matching("Better route invalidated due to recalculation").size(), 1u);
    EXPECT_EQ(log.Matching("Better route invalidated due to recalculation")[0].level, int(pz::Log::eError));

    // The first start left the search Failed and the candidate empty, so this one has neither
    // anything to abort nor anything to report.
    Events().clear();
    ASSERT_EQ(service.StartRouteComputing(navigated), 0);
    EXPECT_EQ(Events(), (Journal{"calculate navigated"})) << "no candidate, nothing running: nothing told";
}

TEST_F(NavigationServiceTest, AChildRouteAbortsTheRunningSearchAPlainOneDoesNot)
{
    Service service;
    pz::shared_ptr<ServiceRoute> parent = Listed("parent", &m_progressA, CRoutingEngine::Ready);
    // OnlineRequested counts as running as well, not just Calculating.
    Listed("search", &m_progressB, CRoutingEngine::OnlineRequested, parent);
    pz::shared_ptr<ServiceRoute> plain = Listed("plain", &m_progressA);
    ASSERT_EQ(service.StartRouteComputing(plain), 0);
    EXPECT_EQ(Events(), (Journal{"calculate plain"}));
    Events().clear();
    // What differs from plain is the previous route. Starting a child of the same parent displaces
    // the search already under way, while the new child itself is only calculated.
    pz::shared_ptr<ServiceRoute> child = Listed("child", &m_progressA, CRoutingEngine::Idle, parent);
    ASSERT_EQ(service.StartRouteComputing(child), 0);
    EXPECT_EQ(Events(), (Journal{"abort search", "calculate child"}));
}

// --- cancelling and status ---

TEST_F(NavigationServiceTest, CancelBetterRouteAbortsTheFirstRunningChildOnly)
{
    Service service;
    // The parent is running too but has no previous route, so it isn't taken for a search. The
    // ready child is passed over as finished, first is aborted in state OnlineNeeded, and second
    // stays because the walk ends at the first hit.
    pz::shared_ptr<ServiceRoute> parent = Listed("parent", &m_progressA, CRoutingEngine::Calculating);
    Listed("ready child", &m_progressB, CRoutingEngine::Ready, parent);
    Listed("first", &m_progressB, CRoutingEngine::OnlineNeeded, parent);
    Listed("second", &m_progressB, CRoutingEngine::Calculating, parent);
    service.CancelBetterRoute();
    EXPECT_EQ(Events(), (Journal{"abort first"}));
}

TEST_F(NavigationServiceTest, CancelRouteAbortsEveryRouteOfTheListener)
{
    Service service;
    Listed("a1", &m_progressA, CRoutingEngine::Calculating);
    Listed("b", &m_progressB, CRoutingEngine::Calculating);
    Listed("a2", &m_progressA, CRoutingEngine::Ready);
    // Cancelling goes by listener and not by state: a2 is already Ready and is aborted all the
    // same, while b, which is running, belongs to another listener and is left alone.
    service.CancelRoute(&m_progressA);
    EXPECT_EQ(Events(), (Journal{"abort a1", "abort a2"}));
    Events().clear();
    StatesProgress stranger;
    service.CancelRoute(&stranger);
    EXPECT_TRUE(Events().empty());
}

TEST_F(NavigationServiceTest, RouteStatusOfTheFirstRouteOfTheListener)
{
    Service service;
    StatesProgress stranger;
    EXPECT_EQ(service.GetRouteStatus(&m_progressA), 0) << "no route";
    Listed("b", &m_progressB, CRoutingEngine::Calculating);
    Listed("a1", &m_progressA, CRoutingEngine::Ready);
    Listed("a2", &m_progressA, CRoutingEngine::Calculating);
    // b stands earlier in the list but has another listener, and a2 comes after a1. The state of
    // a1 is thus the answer, even though a later route of the same listener is still calculating.
    EXPECT_EQ(service.GetRouteStatus(&m_progressA), 3) << "the first match, ready";
    EXPECT_EQ(service.GetRouteStatus(&m_progressB), 1);
    EXPECT_EQ(service.GetRouteStatus(&stranger), 0);
}

TEST_F(NavigationServiceTest, AListenerGivenSharedIsKnownByItsObject)
{
    Service service;
    // The route is registered through a shared pointer, then looked up through another listener
    // made from it and through the bare address. All must lead to the same route, so the object
    // has to stay alive until the last lookup.
    auto shared = std::make_shared<StatesProgress>();
    Listed("shared", qor::Listener<qor::IProgressListener>(shared), CRoutingEngine::Ready);
    EXPECT_EQ(service.GetRouteStatus(qor::Listener<qor::IProgressListener>(shared)), 3);
    EXPECT_EQ(service.GetRouteStatus(shared.get()), 3) << "the live weak target is the identity";
    service.CancelRoute(qor::Listener<qor::IProgressListener>(shared));
    EXPECT_EQ(Events(), (Journal{"abort shared"}));
}

// --- parameters ---

class FailingList : public qorImpl::TParameterList {
public:
    using qorImpl::TParameterList::AppendItem;
    // Counts down the items it will take, then refuses. With m_accepts at 1 the first call goes
    // through and leaves 0, and the second answers -14. The default of 0 refuses the very first
    // item.
    int AppendItem(const qor::IParameter& item) override
    {
        if (m_accepts-- <= 0)
            return -14;
        return qorImpl::TParameterList::AppendItem(item);
    }
    int m_accepts = 0;
};

// The converted strings are temporaries that live until the end of the return expression. The
// result is a copy of the characters, so nothing points into them afterwards.
std::string Key(const qor::IParameter& p) { return pz::StringA(qorImpl::CString(p.GetKey()).GetPtr()).GetPtr(); }

TEST_F(NavigationServiceTest, PublishedParametersInOrderWithTheirTypes)
{
    Service service;
    // Expected values are read from the live settings instead of being written out, so the test
    // checks keys, order and types without depending on the configured numbers.
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    qorImpl::TParameterList navigation, drop;
    EXPECT_EQ(service.GetNavigationParameters(navigation), 0);
    ASSERT_EQ(navigation.GetCount(), 1);
    EXPECT_EQ(Key(*navigation.GetItem(0)), "tts_announce_min_traffic_delay");
    EXPECT_EQ(navigation.GetItem(0)->GetType(), qor::EValueType::V_LargeInteger);
    EXPECT_EQ(navigation.GetItem(0)->GetValueAsLargeInteger(), int64_t(params->GetTTSAnnounceMinTrafficDelay()));

    EXPECT_EQ(service.GetIntermediateWaypointDropParameters(drop), 0);
    ASSERT_EQ(drop.GetCount(), 3);
    EXPECT_EQ(Key(*drop.GetItem(0)), "waypoint_drop_radius");
    EXPECT_EQ(drop.GetItem(0)->GetValueAsLargeInteger(), int64_t(params->GetWaypointDropRadius()));
    EXPECT_EQ(Key(*drop.GetItem(1)), "waypoint_drop_distance_threshold");
    EXPECT_EQ(drop.GetItem(1)->GetType(), qor::EValueType::V_Real);
    EXPECT_DOUBLE_EQ(drop.GetItem(1)->GetValueAsReal(), double(params->GetWaypointDropDistanceThreshold()));
    EXPECT_EQ(Key(*drop.GetItem(2)), "waypoint_drop_min_distance_m");
    EXPECT_EQ(drop.GetItem(2)->GetValueAsLargeInteger(), int64_t(params->GetWaypointDropMinDistance()));
}

TEST_F(NavigationServiceTest, AFailedAppendStopsTheParameters)
{
    Service service;
    // There are three parameters, so these counts make each of them in turn the one that is
    // refused.
    for (int accepts : {0, 1, 2}) {
        FailingList list;
        list.m_accepts = accepts;
        EXPECT_EQ(service.GetIntermediateWaypointDropParameters(list), -14) << accepts;
        // Items accepted before the failure stay in the list; nothing is rolled back.
        EXPECT_EQ(list.GetCount(), accepts) << "nothing after the failure";
    }
    FailingList list;
    EXPECT_EQ(service.GetNavigationParameters(list), -14);
}

// --- the closest route ---

TEST_F(NavigationServiceTest, ClosestReadyRouteStrictlyNearerWins)
{
    const struct {
        std::vector<int> distances; // -1: no link near
        std::vector<bool> ready;
        int expected; // index, -1 none
        const char* what;
    } cases[] = {
        {{}, {}, -1, "no route"},
        {{10, 5}, {false, false}, -1, "none ready"},
        {{-1, -1}, {true, true}, -1, "none near"},
        {{50, 30, 40}, {true, true, true}, 1, "the nearest"},
        {{30, 30}, {true, true}, 0, "a tie keeps the earlier"},
        {{5, 30}, {false, true}, 1, "a nearer route that is not ready does not count"},
        {{0, 30}, {true, true}, 0, "on the route"},
    };
    for (const auto& c : cases) {
        // Drops the routes of the previous case, whose list entries then expire and no longer
        // compete. It also makes the index in m_routes equal to the index in the case.
        m_routes.clear();
        for (size_t i = 0; i < c.distances.size(); ++i) {
            pz::shared_ptr<ServiceRoute> route = Listed(std::to_string(i), &m_progressA,
                                                        c.ready[i] ? CRoutingEngine::Ready : CRoutingEngine::Calculating);
            route->m_distance = c.distances[i];
            // Link and point are different for each route, so the outputs show which one supplied
            // them: for the expected index 1 they are 101 and (1, -1).
            route->m_link = 100 + int(i);
            route->m_point = pz::Vec2<int>(int(i), -int(i));
        }
        Service service;
        // Starting values that no route in the table can supply. If they are unchanged afterwards,
        // the outputs were not touched when no route was found.
        unsigned link = 7;
        pz::Vec2<int> point(-9, 9);
        const pz::shared_ptr<CRouteSys> closest = service.GetClosestRoute(pz::Vec2<int>(0, 0), &link, &point);
        if (c.expected < 0) {
            EXPECT_FALSE(closest) << c.what;
            EXPECT_EQ(link, 7u) << c.what;
            EXPECT_EQ(point, pz::Vec2<int>(-9, 9)) << c.what;
            continue;
        }
        // For 50, 30, 40 the second route replaces the first and the third is not nearer, so index
        // 1 wins. With 30, 30 the second is not strictly nearer and index 0 stays. A distance of 0
        // is a real one; only -1 means no link.
        EXPECT_EQ(closest, m_routes[c.expected]) << c.what;
        EXPECT_EQ(link, unsigned(100 + c.expected)) << c.what;
        EXPECT_EQ(point, pz::Vec2<int>(c.expected, -c.expected)) << c.what;
        EXPECT_EQ(service.GetClosestRoute(pz::Vec2<int>(0, 0), nullptr, nullptr), closest) << "outputs optional";
    }
}

TEST_F(NavigationServiceTest, WaypointsDrawingRefreshesEveryLiveRoute)
{
    Listed("a", &m_progressA);
    Listed("b", &m_progressB);
    Service service;
    // UpdateWaypointsDrawing is static and gets no service, so the registry has to name this one
    // for the duration of the call.
    m_registry->Lend(m_registry->m_pNavigationService, static_cast<qortest::StatesService*>(&service));
    qorImpl::CNavigationService::UpdateWaypointsDrawing();
    // The fixture's service is put back before the local one goes out of scope, so the registry is
    // not left pointing at a destroyed object.
    m_registry->Lend(m_registry->m_pNavigationService, &m_service);
    EXPECT_EQ(Events(), (Journal{"addresses a", "addresses b"}));
}

// --- order of alternatives ---

class RoutesOrder : public NavigationServiceTest {
protected:
    struct Made {
        std::string name;
        uint32 time, length;
    };
    // Makes listed Ready routes in the given order, with the mode set on each route as well as on
    // the request that the tests pass to SortRoutes.
    qorImpl::CNavigationService::TRouteList Routes(const std::vector<Made>& made, qor::ERouteTransportMode mode)
    {
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(mode);
        qorImpl::CNavigationService::TRouteList routes;
        for (const Made& m : made) {
            pz::shared_ptr<ServiceRoute> route =
                Listed(m.name, &m_progressA, CRoutingEngine::Ready, nullptr, preferences);
            route->SetTimeLength(m.time, m.length);
            routes.push_back(route);
        }
        return routes;
    }
    // The cast holds because the lists passed in come from Routes, which puts only ServiceRoute
    // objects into them.
    static std::string Names(const qorImpl::CNavigationService::TRouteList& routes)
    {
        std::string names;
        for (const pz::shared_ptr<CRouteSys>& route : routes)
            names += (names.empty() ? "" : " ") + static_cast<const ServiceRoute&>(*route).m_name;
        return names;
    }
};

TEST_F(RoutesOrder, ByModeAndBalancedSorting)
{
    // The shipped threshold is 60 s; a route 60 s slower and 3 km shorter (135 s at 80 km/h)
    // comes first when sorting is balanced.
    const std::vector<Made> made = {{"fast", 1000, 20000}, {"slower", 1060, 17000}, {"slowest", 1200, 17000}};
    // The slowest route is also 3 km shorter than the fast one, but it is 200 s slower, beyond the
    // 60 s threshold, so time decides and it stays last. A gap of exactly 60 s still lies within
    // the threshold.
    const struct {
        qor::ERouteTransportMode mode;
        bool balanced;
        const char* expected;
    } cases[] = {
        {qor::ERouteTransportMode_Car, true, "slower fast slowest"},
        {qor::ERouteTransportMode_Truck, true, "slower fast slowest"},
        {qor::ERouteTransportMode_Car, false, "fast slower slowest"},
        {qor::ERouteTransportMode_Pedestrian, true, "fast slower slowest"},
        {qor::ERouteTransportMode_Bike, true, "fast slower slowest"},
    };
    // The expected orders hold for this threshold only. With a smaller one the 60 s gap would fall
    // outside it, so the test stops here rather than report a wrong order.
    ASSERT_EQ(CTrafficParamsEx::Instance().GetRoutesSortThreshold(), 60u);
    for (const auto& c : cases) {
        // The list goes in as slowest, slower, fast, an order that no case expects, so a sort that
        // did nothing would fail every case.
        std::vector<Made> reversed(made.rbegin(), made.rend());
        qorImpl::CNavigationService::TRouteList routes = Routes(reversed, c.mode);
        qorImpl::CRoutePreferences request;
        request.SetTransportMode(c.mode);
        request.SetAlternativeRoutesBalancedSorting(c.balanced);
        qorImpl::CNavigationService::SortRoutes(routes, request);
        EXPECT_EQ(Names(routes), c.expected) << int(c.mode) << " " << c.balanced;
    }
}

TEST_F(RoutesOrder, PublicTransportKeepsTheCalculatedOrder)
{
    qorImpl::CNavigationService::TRouteList routes =
        Routes({{"c", 900, 1}, {"a", 100, 1}, {"b", 500, 1}}, qor::ERouteTransportMode_PublicTransport);
    qorImpl::CRoutePreferences request;
    request.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
    qorImpl::CNavigationService::SortRoutes(routes, request);
    // Sorting by time would give a b c, from 100, 500 and 900. The untouched order is the only one
    // that matches.
    EXPECT_EQ(Names(routes), "c a b");
}

class ThresholdParams : public CTrafficParamsEx {
public:
    // SortRoutes takes no threshold argument and gets it from the shared traffic settings, so this
    // object must stay in scope for as long as the sorts need the changed value.
    explicit ThresholdParams(unsigned int threshold) : CTrafficParamsEx(TReplace{})
    {
        m_settings.m_betterRouteMinTimeGain = threshold;
    }
};

// Delays as the route's traffic tells them: a route named with "+N" is N s late, "!" fails.
class DelaysScope {
public:
    // The operations table is shared by all services. The old function is kept and put back by the
    // destructor, which also runs when a failed assertion leaves the test early.
    DelaysScope() : m_saved(qorImpl::CNavigationService::LiveRouteOps().m_trafficDelay)
    {
        qorImpl::CNavigationService::LiveRouteOps().m_trafficDelay = [](const CRouteSys& route, int from,
                                                                         unsigned int& delay) {
            EXPECT_EQ(from, -1) << "the whole route";
            const std::string& name = static_cast<const ServiceRoute&>(route).m_name;
            // Written before the failure check on purpose: a sort that used the output of a failed
            // call would count 9999 s and put that route last, which the traffic case would show.
            delay = 9999;
            if (name.find('!') != std::string::npos)
                return -18;
            const size_t plus = name.find('+');
            // For "late+500" the text after the plus is "500", which gives a delay of 500 s. A
            // name without a plus is on time.
            delay = plus == std::string::npos ? 0 : unsigned(std::stoul(name.substr(plus + 1)));
            return 0;
        };
    }
    ~DelaysScope() { qorImpl::CNavigationService::LiveRouteOps().m_trafficDelay = m_saved; }

private:
    decltype(qorImpl::CNavigationService::TLiveRouteOps::m_trafficDelay) m_saved;
};

TEST_F(RoutesOrder, TrafficDelaysCountOnlyWithTraffic)
{
    DelaysScope delays;
    const std::vector<Made> made = {{"late+500", 1000, 1000}, {"failed!", 1300, 1000}, {"plain", 1200, 1000}};
    // With traffic the late route counts 1000 + 500 = 1500 s, the failed one its bare 1300 s and
    // the plain one 1200 s. Without traffic, or on foot, the bare times 1000, 1200 and 1300
    // decide. Equal lengths keep distance out of it.
    const struct {
        qor::ERouteTransportMode mode;
        qor::ETrafficAvoidance traffic;
        const char* expected;
    } cases[] = {
        {qor::ERouteTransportMode_Car, qor::ETrafficAvoidance_None, "late+500 plain failed!"},
        {qor::ERouteTransportMode_Car, qor::ETrafficAvoidance_All, "plain failed! late+500"},
        {qor::ERouteTransportMode_Pedestrian, qor::ETrafficAvoidance_All, "late+500 plain failed!"},
    };
    for (const auto& c : cases) {
        qorImpl::CNavigationService::TRouteList routes = Routes(made, c.mode);
        qorImpl::CRoutePreferences request;
        request.SetTransportMode(c.mode);
        request.SetAvoidTraffic(c.traffic);
        qorImpl::CNavigationService::SortRoutes(routes, request);
        EXPECT_EQ(Names(routes), c.expected) << int(c.mode) << " " << int(c.traffic);
    }
}

// With a threshold of 300 s the order is no strict weak ordering: b before a, c before b, a
// before c. Every arrangement comes out whole and nothing is read past the list
// (AddressSanitizer).
TEST_F(RoutesOrder, ACycleUnderTheThresholdStaysInsideTheList)
{
    ThresholdParams threshold(300);
    // Each step is 200 s slower, within the threshold, and 5 km shorter, worth 225 s at 80 km/h,
    // so the shorter route wins: b over a, c over b. Between a and c the gap is 400 s, past the
    // threshold, so time alone puts a first.
    const std::vector<Made> made = {{"a", 0, 10000}, {"b", 200, 5000}, {"c", 400, 0}};
    qorImpl::CRoutePreferences request;
    request.SetAlternativeRoutesBalancedSorting(true);
    {
        qorImpl::CNavigationService::TRouteList routes = Routes(made, qor::ERouteTransportMode_Car);
        // The cycle is confirmed on the comparison itself. If its rules changed so that these
        // figures no longer formed one, the permutations below would prove nothing.
        ASSERT_TRUE(CRoutingEngine::RoutesSort(routes[1].get(), routes[0].get(), 0, 0, 300));
        ASSERT_TRUE(CRoutingEngine::RoutesSort(routes[2].get(), routes[1].get(), 0, 0, 300));
        ASSERT_TRUE(CRoutingEngine::RoutesSort(routes[0].get(), routes[2].get(), 0, 0, 300));
    }
    // next_permutation runs from the sorted arrangement to the last one, so starting sorted is
    // what makes the loop visit all six.
    std::vector<int> order = {0, 1, 2};
    do {
        std::vector<Made> permuted;
        for (int i : order)
            permuted.push_back(made[i]);
        qorImpl::CNavigationService::TRouteList routes = Routes(permuted, qor::ERouteTransportMode_Car);
        qorImpl::CNavigationService::SortRoutes(routes, request);
        std::string names = Names(routes);
        // Sorting the characters removes the order, since a cycle has no single right one. Two
        // spaces and one of each letter remain; a lost or doubled route would change the string.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, "  abc");
    } while (std::next_permutation(order.begin(), order.end()));
}

// Sets of 50 routes whose times lie within a few thresholds of each other, where cycles abound.
// The order comes out whole, no route stands right after one it comes before, and nothing is
// read outside the list (AddressSanitizer).
TEST_F(RoutesOrder, RandomRoutesUnderTheThresholdComeOutWhole)
{
    ThresholdParams threshold(300);
    qorImpl::CRoutePreferences request;
    request.SetAlternativeRoutesBalancedSorting(true);
    const auto byAddress = [](const pz::shared_ptr<CRouteSys>& a, const pz::shared_ptr<CRouteSys>& b) {
        return a.get() < b.get();
    };
    for (unsigned seed = 0; seed < 8; ++seed) {
        std::mt19937 random(seed);
        // Times span three thresholds. Lengths go up to 30 km, worth 1350 s at 80 km/h, so a
        // shorter route can often outweigh a time gap of up to 300 s.
        std::uniform_int_distribution<uint32> time(0, 900), length(0, 30000);
        std::vector<Made> made;
        // Values in a braced list are evaluated from left to right, so the time is drawn before
        // the length for each route and the draws keep a fixed order.
        for (int i = 0; i < 50; ++i)
            made.push_back({std::to_string(i), time(random), length(random)});
        m_routes.clear();
        qorImpl::CNavigationService::TRouteList routes = Routes(made, qor::ERouteTransportMode_Car);
        // Copied before the sort, which rearranges routes in place. The copies also keep each
        // route alive for the comparison by address.
        std::vector<pz::shared_ptr<CRouteSys>> before(routes.begin(), routes.end());
        qorImpl::CNavigationService::SortRoutes(routes, request);
        // Only neighbours are checked. Within a cycle some route must stand after one it comes
        // before, so demanding this of every pair could not be met.
        for (size_t i = 1; i < routes.size(); ++i)
            EXPECT_FALSE(CRoutingEngine::RoutesSort(routes[i].get(), routes[i - 1].get(), 0, 0, 300)) << seed << " " << i;
        std::vector<pz::shared_ptr<CRouteSys>> after(routes.begin(), routes.end());
        // Both copies are brought into address order, so the comparison ignores the sorted
        // sequence and fails only if a route was lost, doubled or replaced.
        std::sort(before.begin(), before.end(), byAddress);
        std::sort(after.begin(), after.end(), byAddress);
        EXPECT_EQ(after, before) << "every route once, seed " << seed;
    }
}

} // namespace NavigationService_test
} // namespace

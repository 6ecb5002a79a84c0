// The end of a route's calculation in the routing-and-navigation service: what leaves the
// computing routes, how finished routes are published and ordered, better-route candidates offered,
// rejected or withdrawn, failed recalculations, the end line; and the trip stages. Routes are
// decoded from online answers the payload writer makes; the navigation is steered by the test.
#include "support/BetterRouteRig.h"
#include "support/CaptureLog.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/WaypointsList.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationEndRouteComputing_test {

using Route = pz::shared_ptr<qortest::TrafficEventsRoute>;
using Service = qorImpl::CNavigationService;
using Journal = std::vector<std::string>;
using RouteList = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

constexpr unsigned kClosed = 0xFFFFFFFFu;

Journal& Events()
{
    static Journal events;
    return events;
}

std::map<const CRouteSys*, unsigned>& Delays()
{
    static std::map<const CRouteSys*, unsigned> delays;
    return delays;
}

std::string Live(const qor::Route& route)
{
    const auto* engine = dynamic_cast<const qorImpl::CRoute*>(route.getConst());
    char text[32];
    std::snprintf(text, sizeof text, "%p", engine ? static_cast<const void*>(engine->GetRoutePtr().get()) : nullptr);
    return text;
}

std::string Address(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

class Listener : public qortest::QuietNavigationListener {
public:
    void onBetterRouteDetected(const qor::Route& route, int time, int delay, int gain) override
    {
        Events().push_back("detected " + Live(route) + " " + std::to_string(time) + " " + std::to_string(delay) + " " +
                           std::to_string(gain));
    }
    void onBetterRouteRejected(int code) override { Events().push_back("rejected " + std::to_string(code)); }
    void onBetterRouteInvalidated() override { Events().push_back("invalidated"); }
    void onRouteUpdated(const qor::Route& route) override { Events().push_back("updated " + Live(route)); }
    void onNavigationError(int error) override { Events().push_back("error " + std::to_string(error)); }
    void onWaypointReached(const qor::Landmark& landmark) override { Reached("waypoint", landmark); }
    void onDestinationReached(const qor::Landmark& landmark) override { Reached("destination", landmark); }

private:
    static void Reached(const char* what, const qor::Landmark& landmark)
    {
        const qorImpl::CCoordinates at(landmark.getConst()->GetCoordinates());
        char text[96];
        // An empty landmark has no valid coordinates.
        if (at.GetLatitude() > 90.0)
            std::snprintf(text, sizeof text, "%s empty%s", what, qorImpl::SDK::IsAutoUpdateMode() ? "" : " quiet");
        else
            std::snprintf(text, sizeof text, "%s %.3f %.3f%s", what, at.GetLatitude(), at.GetLongitude(),
                          qorImpl::SDK::IsAutoUpdateMode() ? "" : " quiet");
        Events().push_back(text);
    }
};

class RecordingNavigation : public qortest::SteeredNavigation {
public:
    void NavigationRouteUpdated() override { Events().push_back("navigation route updated"); }
};

class EndService : public qortest::TestNavigationService {
public:
    using Service::m_betterRouteCandidate;
    using Service::m_betterRouteCheckTime;
    using Service::m_computingRoutes;
    using Service::m_navigationListener;
    CNavigationSys* GetNavigationSys() override { return &m_steered; }
    void RefreshMapViews() override { Events().push_back("views refreshed"); }
    void StopNavigation(int result) override
    {
        Events().push_back("stop " + std::to_string(result) +
                           (m_navigationListener.GetListener().isEmpty() ? " unheard" : " heard"));
    }
    RecordingNavigation m_steered;
};

class NavigationEndRouteComputing : public qortest::RoutingTrafficTest {
public:
    void SetUp() override
    {
        RoutingTrafficTest::SetUp();
        // The lists copy routes through the SDK.
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        m_service = new EndService();
        m_service->m_roadblocks = m_roadblocks.get();
        m_registry->m_pNavigationService.reset(m_service);
        m_navigation = m_service;
        m_listener = std::make_shared<Listener>();
        m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>(m_listener));
        Service::TLiveRouteOps& ops = Service::LiveRouteOps();
        m_savedOps = ops;
        ops.m_trafficDelay = [](const CRouteSys& route, int, unsigned int& delay) {
            delay = Delays()[&route];
            return 0;
        };
        ops.m_scheduleTrafficAlongAllRoutes = [] { Events().push_back("traffic scheduled"); };
        // Whatever the data provider would draw, these routes have no view to draw in.
        ops.m_reinitDataProvider = [](CRouteSys&) {};
        Events().clear();
        Delays().clear();
    }
    void TearDown() override
    {
        Service::LiveRouteOps() = m_savedOps;
        Events().clear();
        Delays().clear();
        for (const Route& route : m_made)
            route->SetRoutesList(nullptr);
        m_made.clear();
        m_lists.clear();
        m_service->m_betterRouteCandidate.reset();
        m_service->m_computingRoutes.clear();
        m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
        m_service->m_steered.m_route.reset();
        m_service->m_steered.m_toFinal.reset();
        m_listener.reset();
        m_navigated.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RoutingTrafficTest::TearDown();
    }

    // A ready car route of count 100 m links from first on.
    Route Make(uint64 first, size_t count)
    {
        std::string error;
        Route route = qortest::MakeLegsRoute({qortest::NumberedLinks(first, count)}, error);
        EXPECT_EQ(error, "");
        qortest::BetterRouteTest::CarWithTraffic(*route);
        m_made.push_back(route);
        return route;
    }
    // An application route list that outlives every route told of it.
    RouteList& NewList()
    {
        m_lists.emplace_back();
        return m_lists.back();
    }
    // A route computed for the list, as the requests leave it: listed, held by the service.
    Route Computed(uint64 first, size_t count, qor::IList<qor::IRoute>* list)
    {
        Route route = Make(first, count);
        if (list) {
            // The test's own reference: the route's release must never free a list on the stack.
            if (list->GetRefCount() == 0)
                list->AddRef();
            route->SetRoutesList(list);
        }
        m_service->m_computingRoutes.push_back(route);
        return route;
    }
    // The navigated route of ten links, ids 1 to 10, with the vehicle on id 3; and a candidate of
    // it that is reachable from there: ids 3, 4, 5, 20, 21, 9, 10, of travelTime seconds.
    Route Candidate(unsigned travelTime)
    {
        m_navigated = Make(1, 10);
        m_service->m_steered.m_route = m_navigated;
        m_service->m_steered.m_link = 7;
        m_service->m_steered.SetRemaining(1000, 1000);
        std::string error;
        Route candidate = qortest::MakeLegsRoute({qortest::LinksOfIds({3, 4, 5, 20, 21, 9, 10})}, error);
        EXPECT_EQ(error, "");
        qortest::BetterRouteTest::CarWithTraffic(*candidate);
        candidate->m_timeDistance.unrestrictedTime = travelTime - 10;
        candidate->m_timeDistance.restrictedTime = 10;
        const_cast<pz::shared_ptr<CRouteSys>&>(candidate->GetPreviousRoute()) = m_navigated;
        m_made.push_back(candidate);
        return candidate;
    }
    static std::vector<const CRouteSys*> Order(const RouteList& list)
    {
        std::vector<const CRouteSys*> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(static_cast<const qorImpl::CRoute*>(list.GetItem(i))->GetRoutePtr().get());
        return out;
    }
    static size_t Logged(const qortest::ScopedCaptureLog& log, const std::string& text)
    {
        size_t n = 0;
        for (const qortest::LogLine& line : log.lines())
            n += qortest::LoggedMessage(line).find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    EndService* m_service = nullptr; // owned by the registry
    std::shared_ptr<Listener> m_listener;
    Service::TLiveRouteOps m_savedOps;
    Route m_navigated;
    std::vector<Route> m_made;
    std::deque<RouteList> m_lists;
};

// The route leaves the computing routes exactly once, every entry of it, the others in order.
TEST_F(NavigationEndRouteComputing, TheRouteLeavesTheComputingRoutesOnceTheOthersKeepTheirOrder)
{
    const Route a = Computed(1, 2, nullptr), b = Computed(10, 2, nullptr), c = Computed(20, 2, nullptr);
    m_service->m_computingRoutes.push_back(b);
    for (bool ready : {true, false}) {
        if (!ready)
            m_service->m_computingRoutes = {a, b, c, b};
        b->m_state = ready ? CRoutingEngine::Ready : CRoutingEngine::Failed;
        EXPECT_TRUE(m_service->EndRouteComputing(b, ready ? 0 : -18)) << ready;
        std::vector<const CRouteSys*> left;
        for (const pz::shared_ptr<CRouteSys>& r : m_service->m_computingRoutes)
            left.push_back(r.get());
        EXPECT_EQ(left, (std::vector<const CRouteSys*>{a.get(), c.get()})) << ready;
    }
}

// A ready route goes first in its list; the list is ordered by the order of alternatives only for
// several path routes, and numbered from the last position to the first.
TEST_F(NavigationEndRouteComputing, PublishedRoutesAreOrderedAndNumberedFirstHighest)
{
    struct Case {
        const char* name;
        qor::ERouteTransportMode mode;
        int resultType;
        bool traffic;
        const char* order; // s slow, f fast, e the route that ended
    };
    const Case cases[] = {
        {"car path", qor::ERouteTransportMode_Car, 0, false, "fse"},
        // The fast one's delay of 100 s puts it last, but only where traffic counts.
        {"car path with traffic", qor::ERouteTransportMode_Car, 0, true, "sef"},
        {"pedestrian path, traffic ignored", qor::ERouteTransportMode_Pedestrian, 0, true, "fse"},
        {"car range", qor::ERouteTransportMode_Car, 1, false, "esf"},
        {"public transport", qor::ERouteTransportMode_PublicTransport, 0, false, "esf"},
    };
    for (const Case& c : cases) {
        RouteList& list = NewList();
        // Alternatives of 3 links (12 s) and 1 link (4 s) already listed; the route of 5 links
        // (20 s) ends last.
        const Route slow = Make(100, 3), fast = Make(200, 1);
        list.AppendItem(qorImpl::CRoute(slow));
        list.AppendItem(qorImpl::CRoute(fast));
        const Route ended = Computed(1, 5, &list);
        for (const Route& r : {slow, fast, ended}) {
            r->GetPreferences().SetTransportMode(c.mode);
            r->GetPreferences().SetUseTraffic(c.traffic);
        }
        Delays()[fast.get()] = 100;
        if (c.resultType == 1) {
            qorImpl::CListImpl<int, int> ranges;
            ranges.AppendItem(600);
            ended->GetPreferences().SetRouteRanges(ranges, 100);
        }
        ASSERT_EQ(ended->GetResultType(), c.resultType) << c.name;
        EXPECT_TRUE(m_service->EndRouteComputing(ended, 0));
        std::vector<const CRouteSys*> expected;
        for (const char* k = c.order; *k; ++k)
            expected.push_back(*k == 's' ? slow.get() : *k == 'f' ? fast.get() : ended.get());
        EXPECT_EQ(Order(list), expected) << c.name;
        const std::vector<const CRouteSys*> order = Order(list);
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_EQ(order[i - 1]->GetOrderId(), order[i]->GetOrderId() + 1) << c.name << " position " << i;
    }
}

// Alone in its list a route is published and numbered, never sorted; a route serving the
// navigation itself is handed to it instead of published.
TEST_F(NavigationEndRouteComputing, ASingleRouteIsListedAndANavigationRouteIsHandedOn)
{
    RouteList& list = NewList();
    const Route alone = Computed(1, 3, &list);
    EXPECT_TRUE(m_service->EndRouteComputing(alone, 0));
    EXPECT_EQ(Order(list), std::vector<const CRouteSys*>{alone.get()});
    EXPECT_GT(alone->GetOrderId(), 0);

    RouteList& untouched = NewList();
    const Route navigation = Computed(1, 3, &untouched);
    navigation->SetNavigationMark(1);
    Events().clear();
    EXPECT_TRUE(m_service->EndRouteComputing(navigation, 0));
    EXPECT_EQ(untouched.GetCount(), 0);
    const Journal expected = {"navigation route updated", "views refreshed", "traffic scheduled"};
    EXPECT_EQ(Events(), expected);
}

// Without a better-route base only the navigated route is reported updated; the views are redrawn
// and the traffic check scheduled for every ready route.
TEST_F(NavigationEndRouteComputing, OnlyTheNavigatedRouteIsReportedUpdated)
{
    const Route other = Computed(1, 3, nullptr), navigated = Computed(10, 3, nullptr);
    m_service->m_steered.m_route = navigated;
    EXPECT_TRUE(m_service->EndRouteComputing(other, 0));
    EXPECT_EQ(Events(), (Journal{"views refreshed", "traffic scheduled"}));
    Events().clear();
    EXPECT_TRUE(m_service->EndRouteComputing(navigated, 0));
    EXPECT_EQ(Events(), (Journal{"updated " + Address(navigated.get()), "views refreshed", "traffic scheduled"}));
}

// A candidate that ends ready: identical with the offer, accepted (replacing an offer), refused
// (withdrawing an offer), or heard by nobody.
TEST_F(NavigationEndRouteComputing, ReadyCandidatesAreOfferedRejectedOrIgnored)
{
    enum Offer { None, Identical, Other };
    struct Case {
        const char* name;
        Offer offer;
        unsigned navigatedDelay, candidateDelay;
        bool listener;
        Journal heard;        // "@" stands for the candidate
        const char* pending;  // "candidate", "offer" or "none"
        const char* logged;
    };
    const Case cases[] = {
        {"identical with the offer", Identical, 300, 0, true, {"rejected -5"}, "offer",
         "Better route rejected because is identical with existing route"},
        {"accepted, nothing on offer", None, 300, 0, true, {"detected @ 900 0 400"}, "candidate", nullptr},
        {"accepted over an offer", Other, 300, 0, true, {"invalidated", "detected @ 900 0 400"}, "candidate",
         nullptr},
        {"unknown gain told as -1", None, kClosed, 0, true, {"detected @ 900 0 -1"}, "candidate", nullptr},
        {"refused, nothing on offer", None, 0, 200, true, {"rejected -13"}, "none",
         "Better route rejected on compare phase: time diff -100"},
        {"refused withdraws the offer", Other, 0, 200, true, {"invalidated", "rejected -13"}, "none",
         "Better route rejected on compare phase: time diff -100"},
        {"no listener", Other, 300, 0, false, {}, "offer", nullptr},
    };
    for (const Case& c : cases) {
        const Route candidate = Candidate(900);
        Route offer;
        if (c.offer == Identical) {
            std::string error;
            offer = qortest::MakeLegsRoute({qortest::LinksOfIds({3, 4, 5, 20, 21, 9, 10})}, error);
        } else if (c.offer == Other) {
            offer = Make(50, 4);
        }
        m_service->m_betterRouteCandidate = offer;
        const pz::Time before = m_service->m_betterRouteCheckTime = pz::Time(long(1));
        Delays()[m_navigated.get()] = c.navigatedDelay;
        Delays()[candidate.get()] = c.candidateDelay;
        if (!c.listener)
            m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>());
        Events().clear();
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_service->EndRouteComputing(candidate, 0)) << c.name;
        Journal expected;
        for (std::string line : c.heard) {
            const size_t at = line.find('@');
            if (at != std::string::npos)
                line.replace(at, 1, Address(candidate.get()));
            expected.push_back(line);
        }
        expected.push_back("traffic scheduled");
        EXPECT_EQ(Events(), expected) << c.name;
        const std::string pending = c.pending;
        const CRouteSys* want = pending == "candidate" ? candidate.get() : pending == "offer" ? offer.get() : nullptr;
        EXPECT_EQ(m_service->m_betterRouteCandidate.get(), want) << c.name;
        if (pending == "candidate")
            EXPECT_GT(m_service->m_betterRouteCheckTime.GetTime(), before.GetTime()) << c.name;
        else
            EXPECT_EQ(m_service->m_betterRouteCheckTime.GetTime(), before.GetTime()) << c.name;
        if (c.logged) {
            EXPECT_EQ(Logged(log, c.logged), 1u) << c.name;
        }
        m_service->m_navigationListener.SetListener(qor::Listener<qor::INavigationListener>(m_listener));
    }
}

// A candidate whose calculation failed: three errors keep the offer, any other withdraws it; each
// is logged and told as it is.
TEST_F(NavigationEndRouteComputing, FailedCandidatesKeepOrWithdrawTheOffer)
{
    struct Case {
        int error;
        bool kept;
        const char* logged;
    };
    const Case cases[] = {
        {-5, true, "Better route calculation aborted because it's identical with existing candidate"},
        {-3, true, "Better route cancelled"},
        {-35, true, "Better route calculation aborted because traffic conditions didn't changed"},
        {-18, false, "Better route rejected because of too small time gain"},
        {-14, false, "Better route rejected because of too small time gain"},
    };
    for (const Case& c : cases) {
        const Route candidate = Candidate(900);
        candidate->m_state = CRoutingEngine::Failed;
        const Route offer = Make(50, 4);
        m_service->m_betterRouteCandidate = offer;
        Events().clear();
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_service->EndRouteComputing(candidate, c.error));
        Journal expected;
        if (!c.kept)
            expected.push_back("invalidated");
        expected.push_back("rejected " + std::to_string(c.error));
        EXPECT_EQ(Events(), expected) << c.error;
        EXPECT_EQ(m_service->m_betterRouteCandidate.get(), c.kept ? offer.get() : nullptr) << c.error;
        EXPECT_EQ(Logged(log, c.logged), 1u) << c.error;
    }
}

// A failed recalculation of the navigated route ends the session with its error, except after a
// cancel; a failed ordinary request only ends.
TEST_F(NavigationEndRouteComputing, AFailedNavigatedRecalculationStopsExceptWhenCancelled)
{
    const struct {
        bool navigated;
        int error;
        Journal heard;
    } cases[] = {
        {true, -18, {"stop -18 heard"}},
        {true, -7, {"stop -7 heard"}},
        {true, -3, {}},
        {false, -18, {}},
    };
    for (const auto& c : cases) {
        const Route route = Computed(1, 3, nullptr);
        route->m_state = CRoutingEngine::Failed;
        m_service->m_steered.m_route = c.navigated ? route : Make(30, 2);
        Events().clear();
        EXPECT_TRUE(m_service->EndRouteComputing(route, c.error));
        EXPECT_EQ(Events(), c.heard) << c.navigated << " " << c.error;
    }
}

// The end line prints the unique id's low half in eight digits: unpadded, 0x1:0x23 and 0x12:0x3
// both printed "0x123".
TEST_F(NavigationEndRouteComputing, TheEndLinePadsTheLowHalfOfTheUniqueId)
{
    static uint64 s_id;
    Service::LiveRouteOps().m_uniqueLinkUUID = [](const CRouteSys&) { return s_id; };
    const struct {
        uint64 id;
        const char* printed;
    } cases[] = {
        {0x100000023ull, "0x100000023"},
        {0x1200000003ull, "0x1200000003"},
        {0xABCDEF0012345678ull, "0xabcdef0012345678"},
    };
    for (const auto& c : cases) {
        s_id = c.id;
        const Route route = Computed(1, 2, nullptr);
        route->m_state = CRoutingEngine::Failed;
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_service->EndRouteComputing(route, -18));
        const std::string expected = "<SDK><EndRouteComputing> End route " + Address(route.get()) +
                                     " ( err: -18, unique id: " + c.printed + " )";
        EXPECT_EQ(Logged(log, expected), 1u) << c.printed;
    }
}

// --- trip stages ---

class TripStages : public NavigationEndRouteComputing {
public:
    // A waypoint at latitude, longitude with its route waypoint.
    static TWayPoint At(double latitude, double longitude)
    {
        TWayPoint waypoint;
        waypoint.SetCoordinate(pz::Vec2<int>(int(longitude * 3200000.0), int(latitude * 3200000.0)));
        return waypoint;
    }
};

TEST_F(TripStages, AnIntermediateWaypointIsToldQuietlyAndNavigationGoesOn)
{
    m_navigated = Make(1, 3);
    m_service->m_steered.m_route = m_navigated;
    qortest::ScopedCaptureLog log;
    m_service->TripNavigationStageCompleted(At(48.5, 11.25), false);
    EXPECT_EQ(Events(), (Journal{"waypoint 48.500 11.250 quiet"}));
    EXPECT_TRUE(qorImpl::SDK::IsAutoUpdateMode());
    EXPECT_FALSE(m_service->GetListener().isEmpty());
    EXPECT_EQ(Logged(log, "<SDK><TripNavigationStageCompleted> Intermediate reached ( 11.250000 : 48.500000 )"), 1u);
}

// At the destination the listener hears it, is dropped, and only then does the session stop, so
// that no call follows; without a navigated route the landmark is empty; without a listener the
// session still stops.
TEST_F(TripStages, TheDestinationIsToldThenTheListenerGoesBeforeTheStop)
{
    const struct {
        const char* name;
        bool navigated, listener;
        Journal heard;
    } cases[] = {
        {"navigated", true, true, {"destination 48.500 11.250 quiet", "stop 0 unheard"}},
        {"nothing navigated", false, true, {"destination empty quiet", "stop 0 unheard"}},
        {"no listener", true, false, {"stop 0 unheard"}},
    };
    for (const auto& c : cases) {
        m_service->m_steered.m_route = c.navigated ? Make(1, 3) : Route();
        m_service->m_navigationListener.SetListener(c.listener ? qor::Listener<qor::INavigationListener>(m_listener)
                                                               : qor::Listener<qor::INavigationListener>());
        Events().clear();
        qortest::ScopedCaptureLog log;
        m_service->TripNavigationStageCompleted(At(48.5, 11.25), true);
        EXPECT_EQ(Events(), c.heard) << c.name;
        EXPECT_TRUE(m_service->GetListener().isEmpty()) << c.name;
        EXPECT_TRUE(qorImpl::SDK::IsAutoUpdateMode()) << c.name;
        EXPECT_EQ(Logged(log, "Destination reached ( 11.250000 : 48.500000 )"), 1u) << c.name;
    }
}

TEST_F(TripStages, TheNavigationRouteNeedsANavigation)
{
    qorImpl::CRoute route;
    EXPECT_EQ(m_service->GetNavigationRoute(route, qor::Listener<qor::INavigationListener>()), -11);
    EXPECT_FALSE(route.GetRoutePtr());
    m_navigated = Make(1, 3);
    m_service->m_steered.m_route = m_navigated;
    EXPECT_EQ(m_service->GetNavigationRoute(route, qor::Listener<qor::INavigationListener>()), 0);
    EXPECT_EQ(route.GetRoutePtr().get(), m_navigated.get());
}

} // namespace NavigationEndRouteComputing_test
} // namespace

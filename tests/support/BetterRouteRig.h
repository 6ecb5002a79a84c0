#pragma once
// Routes of the better-route search and the traffic monitoring: answered routes of one or more
// legs along 48 N eastwards from 11 E whose links carry the ids, directions and lengths the test
// gives, and a navigation the test steers (navigated route, matched links, position, remaining
// time and distance) beside a routing-and-navigation service with a navigation listener and a
// better-route candidate of the test's choice. The traffic manager, its tile cache, the shipped
// traffic parameters and the test clock are those of the routing traffic fixture.
#include "support/RouteTrafficEventsSupport.h"

#include <API/NavigationListener.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Routing/Description/RDTimeDistance.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// One link of a described route: its map link id, direction and metres.
struct RouteLinkSpec {
    uint64 id = 0;
    bool inverse = false;
    uint32 metres = 100;
};

// Metres per degree of longitude at 48 N, so that each link's shape is as long as its metres.
constexpr double kMetresPerDegreeAt48 = 111319.49 * 0.66913060635885824;

// A ready route of the legs, each a leg between two waypoints (its last link ends at a
// waypoint), decoded from the online answer the payload writer makes of them; its links laid end
// to end from 11 E, each taking a second per 25 m. Empty description and error set when the
// answer was refused.
inline pz::shared_ptr<TrafficEventsRoute> MakeLegsRoute(const std::vector<std::vector<RouteLinkSpec>>& legs,
                                                        std::string& error)
{
    const int lat = 48 * 3200000;
    double lon = 11.0;
    std::vector<std::vector<AnsweredLink>> answered;
    for (const std::vector<RouteLinkSpec>& leg : legs) {
        answered.emplace_back();
        for (const RouteLinkSpec& l : leg) {
            const double to = lon + double(l.metres) / kMetresPerDegreeAt48;
            AnsweredLink link;
            link.id = l.id;
            link.inverse = l.inverse;
            link.metres = l.metres;
            link.seconds = int((l.metres + 24) / 25);
            link.roadClass = 5;
            link.points = {pz::Vec2<int>(int(std::lround(lon * 3200000.0)), lat),
                           pz::Vec2<int>(int(std::lround(to * 3200000.0)), lat)};
            answered.back().push_back(link);
            lon = to;
        }
    }
    return MakeAnsweredTrafficRoute(answered, error);
}

// Links with these ids in this order, forward, of metres each.
inline std::vector<RouteLinkSpec> LinksOfIds(const std::vector<uint64>& ids, uint32 metres = 100)
{
    std::vector<RouteLinkSpec> links;
    for (uint64 id : ids) {
        RouteLinkSpec l;
        l.id = id;
        l.metres = metres;
        links.push_back(l);
    }
    return links;
}

// Links with ids first, first + 1, ... forward, of metres each.
inline std::vector<RouteLinkSpec> NumberedLinks(uint64 first, size_t count, uint32 metres = 100)
{
    std::vector<RouteLinkSpec> links(count);
    for (size_t i = 0; i < count; ++i) {
        links[i].id = first + i;
        links[i].metres = metres;
    }
    return links;
}

class SteeredNavigation : public TestNavigationSys {
public:
    bool IsNavigationEnabled() const override { return m_enabled; }
    int GetCurrentNavigationLinkId() const override { return m_link; }
    int GetLastValidNavigationLinkId() const override { return m_lastValidLink; }
    bool IsGpsPosValid() const override { return m_gpsValid; }
    float GetCurrentSpeedKmh() const override { return m_speedKmh; }
    pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const override { return m_toFinal; }
    // The remaining time (s) and distance (m) to the destination.
    void SetRemaining(uint32 seconds, uint32 metres)
    {
        pz::shared_ptr<IRDTimeDistance> td = IRDTimeDistance::Produce(true);
        CRDTimeDistance& own = static_cast<CRDTimeDistance&>(*td);
        own.SetTimeS(seconds, CRDTimeDistance::ETDSUnrestricted);
        own.SetDistanceM(metres, CRDTimeDistance::ETDSUnrestricted);
        m_toFinal = td;
    }
    bool m_enabled = true;
    int m_link = -1;
    int m_lastValidLink = -1;
    bool m_gpsValid = true;
    float m_speedKmh = 0.0f;
    pz::shared_ptr<IRDTimeDistance> m_toFinal;
};

class SteeredNavigationService : public TestNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_steered; }
    qor::Listener<qor::INavigationListener> GetListener() const override { return m_listener; }
    bool IsBetterRouteCandidate(const CRouteSys* route) const override { return route && route == m_candidate; }
    SteeredNavigation m_steered;
    qor::Listener<qor::INavigationListener> m_listener;
    const CRouteSys* m_candidate = nullptr;
};

// A navigation listener that hears nothing.
class QuietNavigationListener : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
};

// The routing traffic fixture with the steered navigation, an SDK that makes route events and a
// live navigation listener; navigation is enabled, nothing is navigated yet.
class BetterRouteTest : public RoutingTrafficTest {
protected:
    void SetUp() override
    {
        RoutingTrafficTest::SetUp();
        m_eventSdk.reset(new RouteEventSdk());
        qor::SDKPtr = m_eventSdk.get();
        m_service = new SteeredNavigationService();
        m_service->m_roadblocks = m_roadblocks.get();
        m_registry->m_pNavigationService.reset(m_service);
        m_navigation = m_service;
        m_navListener = std::make_shared<QuietNavigationListener>();
        m_service->m_listener = qor::Listener<qor::INavigationListener>(m_navListener);
        m_threshold = COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.load();
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = 0x10000;
        CRouteSys::m_LastTrafficAlongRoutesStamp = pz::Time();
        // Single shots need the main timer to be there when they are posted.
        pz::Platform::GetMainTimer(true);
    }
    void TearDown() override
    {
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = m_threshold;
        m_service->m_steered.m_route.reset();
        m_service->m_steered.m_toFinal.reset();
        m_service->m_listener = qor::Listener<qor::INavigationListener>();
        m_navListener.reset();
        CRouteSys::m_LastTrafficAlongRoutesStamp = pz::Time();
        qor::SDKPtr = &m_sdk->sdk();
        m_eventSdk.reset();
        RoutingTrafficTest::TearDown();
    }

public:
    SteeredNavigation& Nav() { return m_service->m_steered; }
    pz::shared_ptr<TrafficEventsRoute> Legs(const std::vector<std::vector<RouteLinkSpec>>& legs)
    {
        std::string error;
        pz::shared_ptr<TrafficEventsRoute> route = MakeLegsRoute(legs, error);
        EXPECT_EQ(error, "");
        return route;
    }
    TestRoadblocks& Roadblocks() { return *m_roadblocks; }
    void DropTrafficManager() { static_cast<TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache.reset(); }
    // A car route with traffic, the default of these tests.
    static void CarWithTraffic(CRouteSys& route)
    {
        route.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Car);
        route.GetPreferences().SetAvoidTraffic(qor::ETrafficAvoidance_All);
    }
    // Advances the test clock and runs the single shots that are due.
    static void RunTimers(int64 advanceUs)
    {
        TrafficTestNow() += advanceUs;
        if (pz::MultiTimer* timer = pz::Platform::GetMainTimer(true))
            timer->TimerEvent();
    }

    std::unique_ptr<RouteEventSdk> m_eventSdk;
    SteeredNavigationService* m_service = nullptr; // owned by the registry
    std::shared_ptr<qor::INavigationListener> m_navListener;
    uint32 m_threshold = 0;
};

} // namespace qortest

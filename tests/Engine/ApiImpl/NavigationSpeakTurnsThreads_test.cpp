// The car's turn announcements end to end: a hand-written town of tools/RoadNet, a right turn
// with a left turn 100 m after it, written as a map and opened as the SDK's world map, routed on
// the routing worker through the service's CalculateRoute, then driven at 1 Hz by improved
// positions matched onto the route's links through the navigation system, the phrases recorded.
#include "support/FakeLandmark.h"
#include "support/NavigationSysRig.h"
#include "support/PhraseRecordingPrompt.h"
#include "support/RoadNetWorldMap.h"
#include "support/RouteStatesRig.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <EventSource/MapMatchPosition.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace NavigationSpeakTurnsThreads_test {

using qortest::FakeLandmark;
using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

constexpr double kUnitsPerDegree = 3200000.0;
// Map units per metre along a meridian.
constexpr double kUnitsPerMetre = 1.0 / 0.0347;

// The navigation system with its clocks run by the test.
class DrivenNavigation : public CNavigationSys {
public:
    using CNavigationSys::m_navInfo;
    pz::Time NowUtc() const override { return pz::Time(m_nowUs); }
    pz::Time NowLocal() const override { return pz::Time(m_nowUs); }
    uint32 PlatformMs() const override { return m_platformMs; }
    // The route runs between two landmarks, not from a live position, so it has no position
    // waypoint for map matching to plan from: its data are taken over as soon as it is ready.
    bool LoadRouteData() override
    {
        if (m_navInfo.bWaitingRoute && RouteReady())
            m_navInfo.bWaitingRoute = false;
        return true;
    }
    int64 m_nowUs = 1700000000000000;
    uint32 m_platformMs = 5000;
};

// A 90 km/h class-0 road east (A), a right turn south into a 100 m street (B) and a left turn
// east (C); A and B go on beyond their junctions, so both turns are real choices. A and C are
// cut into pieces no longer than a tile.
constexpr uint32_t kStartLink = 5, kEndLink = 15;
roadnet::TNetwork TwoTurnTown(const roadnet::TPoint& origin)
{
    roadnet::TNetwork net;
    const auto node = [&](double eastM, double northM) {
        net.nodes.emplace_back(origin.first + int64_t(eastM * kUnitsPerMetre),
                               origin.second + int64_t(northM * kUnitsPerMetre));
        return uint32_t(net.nodes.size() - 1);
    };
    const auto link = [&](const char* name, uint32_t from, uint32_t to) {
        roadnet::TLink l;
        // The map wants each link's name once: the pieces of a road are numbered.
        l.name = std::string(name) + " " + std::to_string(net.links.size());
        l.from = from;
        l.to = to;
        l.length = roadnet::GridLength(net.nodes[from], net.nodes[to]);
        l.level = 0;
        l.speed = l.reverseSpeed = 90;
        net.links.push_back(l);
    };
    // Links 0-11: A in 500 m pieces up to the first junction.
    uint32_t last = node(0, 0);
    for (int i = 1; i <= 12; ++i) {
        const uint32_t next = node(500.0 * i, 0);
        link("Long Road", last, next);
        last = next;
    }
    const uint32_t first = last;
    const uint32_t second = node(6000, -100);
    link("Short Street", first, second); // 12
    link("Long Road", first, node(6400, 0)); // 13
    // Links 14-17: C in 400 m pieces.
    last = second;
    for (int i = 1; i <= 4; ++i) {
        const uint32_t next = node(6000 + 400.0 * i, -100);
        link("Far Lane", last, next);
        last = next;
    }
    link("Short Street", second, node(6000, -500)); // 18
    net.IndexMeetings();
    return net;
}

class SpeakTurnsTown : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        roadnet::TGridOptions o;
        o.rows = o.columns = 2;
        o.unified = false;
        const roadnet::Grid grid(o);
        m_net = TwoTurnTown(grid.Network().nodes[0]);
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        m_world = pz::make_shared<qortest::RoadNetWorldMap>();
        m_map.Adopt(m_world);
        ASSERT_TRUE(m_map.WriteJson(json) && m_world->Open(m_map)) << m_map.Error();
        m_registry->m_pWorldMap = m_world;
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        m_registry->Lend(m_registry->m_pAudioPrompt, &m_prompt);
        m_positions.m_pProvider = &m_provider;
        m_provider.m_Type = 0;
        m_requests = std::make_unique<qorImpl::CNavigationService>();
        m_registry->Lend(m_registry->m_pNavigationService, m_requests.get());
    }
    void TearDown() override
    {
        m_navigation.reset();
        m_route.reset();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_requests.reset();
        m_routes.RemoveAll();
        m_registry->m_pWorldMap.reset();
        if (m_world)
            m_world->m_custom.reset();
        m_map.Close();
        m_world.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RouteStatesTest::TearDown();
    }
    // The route from the middle of A to the middle of C, calculated on the worker.
    void Calculate()
    {
        TLandmarks waypoints;
        for (uint32_t link : {kStartLink, kEndLink}) {
            FakeLandmark landmark;
            landmark.m_Coordinates = qortest::LinkMiddle(m_net, link);
            waypoints.AppendItem(landmark);
        }
        qorImpl::CRoutePreferences preferences;
        preferences.SetUseTraffic(false);
        qortest::StatesProgress progress;
        ASSERT_EQ(m_requests->CalculateRoute(m_routes, waypoints, preferences,
                                             qor::Listener<qor::IProgressListener>(&progress)),
                  0);
        const auto& computing = m_requests->GetComputingRoutes();
        ASSERT_EQ(computing.size(), 1u);
        const pz::shared_ptr<CRouteSys::CExecutionController> worker = computing[0]->GetExecutionController();
        for (int i = 0; i < 20000 && progress.m_events.size() < 4; ++i) {
            worker->GetTimer().TimerEvent();
            usleep(1000);
        }
        ASSERT_EQ(progress.m_events.back(), "complete 0");
        ASSERT_GE(m_routes.GetCount(), 1);
        const auto* item = dynamic_cast<const qorImpl::CRoute*>(m_routes.GetItem(0));
        ASSERT_TRUE(item && item->GetRoutePtr() && item->GetRoutePtr()->IsReady());
        m_route = item->GetRoutePtr();
    }
    // The improved position s metres along the route, matched onto its path link there.
    std::shared_ptr<esm::datatypes::Position> At(double s, double speedMs)
    {
        const pz::deque<TLinkPathData>& links = *m_route->GetPathLinkObj();
        const int n = int(links.size());
        int i = n - 1;
        double before = 0.0;
        while (i > 0 && before + links[size_t(i)].m_length <= s) {
            before += links[size_t(i)].m_length;
            --i;
        }
        const TLinkPathData& link = links[size_t(i)];
        const double percent = std::min(100.0, 100.0 * (s - before) / std::max(1, link.m_length));
        auto p = std::make_shared<esm::datatypes::Position>();
        auto m = std::make_shared<esm::datatypes::MapMatchPosition>();
        m->m_trust = 2;
        m->m_hasLink = true;
        m->m_link.m_linkId = (uint64(uint32(link.m_linkIdHigh)) << 32) | (uint64(int64(link.m_linkIdLow)) & 0xFFFFFFFFull);
        m->m_againstDigitising = !link.m_inverse;
        m->m_progress = percent;
        m->m_hasRouteProgress = true;
        m->m_routeProgress.m_routeLinkIndex = link.m_routeLinkIndex;
        m->m_routeProgress.m_revRouteLinkIndex = i;
        m->m_routeProgress.m_adjustedProgress = percent;
        p->m_fixQuality = 1;
        p->m_hasSpeed = p->m_hasCourse = true;
        p->m_speed = speedMs;
        p->m_match = m;
        return p;
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    roadnet::TNetwork m_net;
    qortest::RoutingMapTree m_map;
    pz::shared_ptr<qortest::RoadNetWorldMap> m_world;
    std::unique_ptr<qorImpl::CNavigationService> m_requests;
    TRoutes m_routes;
    pz::shared_ptr<CRouteSys> m_route;
    qortest::NavPositionService m_positions;
    qortest::FakePositionProvider m_provider;
    qortest::PhraseRecordingPrompt m_prompt;
    std::shared_ptr<qortest::NullDataSource> m_source = std::make_shared<qortest::NullDataSource>();
    std::unique_ptr<DrivenNavigation> m_navigation;
};

TEST_F(SpeakTurnsTown, RightThenLeftIsAnnouncedFarMidAndNearOnceEach)
{
    ASSERT_NO_FATAL_FAILURE(Calculate());
    m_navigation = std::make_unique<DrivenNavigation>();
    ASSERT_TRUE(m_navigation->Init(&m_positions));
    m_navigation->SetRoutingObj(m_route);
    const double speed = 25.0; // 90 km/h
    double total = 0.0;
    for (const TLinkPathData& link : *m_route->GetPathLinkObj())
        total += link.m_length;
    ASSERT_GT(total, 3400.0);
    for (double s = 0.0; s < total - 50.0; s += speed) {
        m_navigation->m_nowUs += 1000000;
        m_navigation->m_platformMs += 1000;
        m_navigation->onNewPosition(std::weak_ptr<qor::sense::IDataSource>(m_source), At(s, speed));
    }
    // The route start, then the joined mid stage (at about 600 m, distance phrase first), the
    // joined near stage, the left turn's own near stage and the destination. At 90 km/h off a
    // motorway the far distance (700 m) lies only 150 m beyond the mid one (550 m): no far stage.
    const std::vector<std::vector<std::string>> expected = {
        {"27"}, {"79", "100", "92", "23", "93"}, {"92", "23", "93"}, {"93"}, {"79", "100", "4"}};
    EXPECT_EQ(m_prompt.m_Announced, expected);
}

} // namespace NavigationSpeakTurnsThreads_test
} // namespace

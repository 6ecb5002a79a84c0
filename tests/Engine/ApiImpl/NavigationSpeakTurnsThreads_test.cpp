// The car's turn announcements end to end: hand-written towns of tools/RoadNet (a right turn
// with a left turn 100 m after it; a right turn off a long motorway), each written as a map and
// opened as the SDK's world map, routed on the routing worker through the service's
// CalculateRoute, then driven at 1 Hz by improved positions matched onto the route's links
// through the navigation system, the phrases recorded.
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
#include <EventSource/DataTypes/MapMatchPosition.h>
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

// Records beside each announcement the distance to the instruction it was made for.
class StagePrompt : public qortest::PhraseRecordingPrompt {
public:
    void NotifyObserver() override
    {
        PhraseRecordingPrompt::NotifyObserver();
        m_Distances.push_back(m_pNavigation ? int(m_pNavigation->GpsInfo().nDistToNextTurn) : -1);
    }
    const CNavigationSys* m_pNavigation = nullptr;
    std::vector<int> m_Distances;
};

// Lays out a town in metres east and north of an origin. The map wants each link's name once:
// the pieces of a road are numbered.
class TownBuilder {
public:
    explicit TownBuilder(const roadnet::TPoint& origin) : m_origin(origin) {}
    uint32_t Node(double eastM, double northM)
    {
        m_net.nodes.emplace_back(m_origin.first + int64_t(eastM * kUnitsPerMetre),
                                 m_origin.second + int64_t(northM * kUnitsPerMetre));
        m_metres.emplace_back(eastM, northM);
        return uint32_t(m_net.nodes.size() - 1);
    }
    void Link(const char* name, uint32_t from, uint32_t to, uint32_t drawType = roadnet::kDrawPlain)
    {
        roadnet::TLink l;
        l.name = std::string(name) + " " + std::to_string(m_net.links.size());
        l.from = from;
        l.to = to;
        l.length = roadnet::GridLength(m_net.nodes[from], m_net.nodes[to]);
        l.level = 0;
        l.drawType = drawType;
        l.speed = l.reverseSpeed = 90;
        m_net.links.push_back(l);
    }
    // A straight road of `pieces` links of `pieceM` metres from `from` towards (east, north);
    // returns its last node.
    uint32_t Road(const char* name, uint32_t from, int pieces, double pieceM, double east, double north,
                  uint32_t drawType = roadnet::kDrawPlain)
    {
        const std::pair<double, double> start = m_metres[from];
        uint32_t last = from;
        for (int i = 1; i <= pieces; ++i) {
            const uint32_t next = Node(start.first + east * pieceM * i, start.second + north * pieceM * i);
            Link(name, last, next, drawType);
            last = next;
        }
        return last;
    }
    roadnet::TNetwork Done()
    {
        m_net.IndexMeetings();
        return std::move(m_net);
    }

private:
    roadnet::TPoint m_origin;
    roadnet::TNetwork m_net;
    std::vector<std::pair<double, double>> m_metres;
};

// A 90 km/h road east (A, of level 0 but drawn as a plain road), a right turn south into a
// 100 m street (B) and a left turn east (C); A and B go on beyond their junctions, so both turns
// are real choices. A and C are cut into pieces no longer than a tile.
roadnet::TNetwork TwoTurnTown(const roadnet::TPoint& origin)
{
    TownBuilder t(origin);
    const uint32_t first = t.Road("Long Road", t.Node(0, 0), 12, 500.0, 1, 0); // 0-11
    const uint32_t second = t.Node(6000, -100);
    t.Link("Short Street", first, second); // 12
    t.Link("Long Road", first, t.Node(6400, 0)); // 13
    t.Road("Far Lane", second, 4, 400.0, 1, 0); // 14-17
    t.Link("Short Street", second, t.Node(6000, -500)); // 18
    return t.Done();
}

// A 90 km/h motorway (draw type 0) east in 490 m pieces, going on beyond a right turn south onto
// a plain road, whose third piece holds the destination. The pieces' length puts the phraser's
// runs 25 m off round distances, so that each stage starts just within its distance.
roadnet::TNetwork MotorwayTown(const roadnet::TPoint& origin)
{
    TownBuilder t(origin);
    const uint32_t junction = t.Road("Motorway", t.Node(0, 0), 10, 490.0, 1, 0, roadnet::kDrawMotorway); // 0-9
    t.Link("Motorway", junction, t.Node(5400, 0), roadnet::kDrawMotorway); // 10
    t.Road("Town Road", junction, 3, 500.0, 0, -1); // 11-13
    return t.Done();
}

class SpeakTurnsTown : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        m_registry->Lend(m_registry->m_pAudioPrompt, &m_prompt);
        m_positions.m_pProvider = &m_provider;
        m_provider.m_Type = 0;
        m_requests = std::make_unique<qorImpl::CNavigationService>();
        m_registry->Lend(m_registry->m_pNavigationService, m_requests.get());
    }
    // A corner of a small grid, so that the town lies where the map's tiles are.
    static roadnet::TPoint Origin()
    {
        roadnet::TGridOptions o;
        o.rows = o.columns = 2;
        o.unified = false;
        return roadnet::Grid(o).Network().nodes[0];
    }
    // Writes the town as a map and opens it as the SDK's world map.
    void Open(roadnet::TNetwork net)
    {
        m_net = std::move(net);
        std::string error;
        ASSERT_TRUE(m_roads.Open(m_net, m_registry->m_pWorldMap, error)) << error;
    }
    void TearDown() override
    {
        m_navigation.reset();
        m_route.reset();
        m_provider.Release();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_requests.reset();
        m_routes.RemoveAll();
        m_roads.Close(m_registry->m_pWorldMap);
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        RouteStatesTest::TearDown();
    }
    // The route from the middle of one link to the middle of another, calculated on the worker.
    void Calculate(uint32_t startLink, uint32_t endLink)
    {
        TLandmarks waypoints;
        for (uint32_t link : {startLink, endLink}) {
            FakeLandmark landmark;
            landmark.SetCoordinates(qortest::LinkMiddle(m_net, link));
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
    std::shared_ptr<qor::sense::IPosition> At(double s, double speedMs)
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
        qortest::TFix fix;
        fix.speed = speedMs;
        fix.course = 0.0;
        const std::shared_ptr<qor::sense::IPosition> p = qortest::ImprovedAt(0.0, 0.0, true, fix);
        esm::datatypes::MapMatchPosition* m = &qortest::MatchOf(p);
        m->m_positionTrust = 2;
        m->m_matchedLink = pz::make_shared<esm::datatypes::MapMatchedLink>(0.0, 0.0, 0.0, 0.0);
        m->m_matchedLink->m_linkId =
            (uint64(uint32(link.m_linkIdHigh)) << 32) | (uint64(int64(link.m_linkIdLow)) & 0xFFFFFFFFull);
        m->m_matchedLink->m_direction = !link.m_inverse;
        m->m_matchedLink->m_progressOnLink = percent;
        m->m_routeProgress.m_routeLinkIndex = link.m_routeLinkIndex;
        m->m_routeProgress.m_revRouteLinkIndex = i;
        m->m_routeProgress.m_adjustedProgressOnLink = percent;
        return p;
    }

    // Routes the town from the middle of one link to the middle of another and drives it at 1 Hz
    // at a steady speed up to 50 m before the destination; the announcements land in m_prompt.
    void Drive(uint32_t startLink, uint32_t endLink, double speedMs, double minLengthM)
    {
        ASSERT_NO_FATAL_FAILURE(Calculate(startLink, endLink));
        m_navigation = std::make_unique<DrivenNavigation>();
        ASSERT_TRUE(m_navigation->Init(&m_positions));
        m_prompt.m_pNavigation = m_navigation.get();
        m_navigation->SetRoutingObj(m_route);
        double total = 0.0;
        for (const TLinkPathData& link : *m_route->GetPathLinkObj())
            total += link.m_length;
        ASSERT_GT(total, minLengthM);
        for (double s = 0.0; s < total - 50.0; s += speedMs) {
            m_navigation->m_nowUs += 1000000;
            m_navigation->m_platformMs += 1000;
            m_navigation->onNewPosition(std::weak_ptr<qor::sense::IDataSource>(m_source), At(s, speedMs));
        }
    }

    qortest::EngineRouteSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    roadnet::TNetwork m_net;
    qortest::RoadNetWorld m_roads;
    std::unique_ptr<qorImpl::CNavigationService> m_requests;
    TRoutes m_routes;
    pz::shared_ptr<CRouteSys> m_route;
    qortest::NavPositionService m_positions;
    qortest::FakePositionProvider m_provider;
    StagePrompt m_prompt;
    std::shared_ptr<qortest::NullDataSource> m_source = std::make_shared<qortest::NullDataSource>();
    std::unique_ptr<DrivenNavigation> m_navigation;
};

TEST_F(SpeakTurnsTown, RightThenLeftIsAnnouncedFarMidAndNearOnceEach)
{
    ASSERT_NO_FATAL_FAILURE(Open(TwoTurnTown(Origin())));
    // From the middle of A (3250 m before the right turn) to the middle of C.
    ASSERT_NO_FATAL_FAILURE(Drive(5, 15, 25.0, 3400.0));
    // The route start, then the joined mid stage (at 600 m, distance phrase first), the joined
    // near stage (at 100 m), the left turn's own near stage and the destination, each listed with
    // its distance to the instruction it names. At 90 km/h off a motorway the far distance (700 m)
    // lies only 150 m beyond the mid one (550 m), within 198 m: no far stage.
    const std::vector<std::vector<std::string>> expected = {
        {"27"}, {"79", "100", "92", "23", "93"}, {"92", "23", "93"}, {"93"}, {"79", "100", "4"}};
    EXPECT_EQ(m_prompt.m_Announced, expected);
    EXPECT_EQ(m_prompt.m_Distances, (std::vector<int>{3250, 600, 100, 100, 600}));
}

TEST_F(SpeakTurnsTown, MotorwayTurnIsAnnouncedFarMidAndNearOnceEach)
{
    ASSERT_NO_FATAL_FAILURE(Open(MotorwayTown(Origin())));
    // From the middle of the motorway's third piece (3675 m before the turn) to the middle of the
    // road's third piece, 1250 m after it.
    ASSERT_NO_FATAL_FAILURE(Drive(2, 13, 25.0, 4900.0));
    // On a motorway at 90 km/h (25 m/s): reaction 187 m (7.5 s), far 2000 m, mid 550 m (30 s
    // capped), near 180 m (6 s, 150 m, raised into 180..240). The phraser runs every 50 m (it
    // waits for more than 25 m of progress), so:
    // - far at 2175 m, the first run within 2187 m: 1988 m beyond the reaction distance is under
    //   1.99 km, so "After one kilometer" (66), then "turn right." (92);
    // - mid at 725 m, within 737 m: 538 m, "After 500 meters" (79, 100) "turn right.";
    // - near at 175 m, within 180 m: "turn right." alone, the destination lying 1250 m on,
    //   beyond the motorway's joining distance of 1000 m;
    // - on the plain road the destination's mid stage only, at 600 m (reaction 62 m; the far
    //   distance of 700 m lies within 198 m of the mid one).
    const std::vector<std::vector<std::string>> expected = {
        {"27"}, {"66", "92"}, {"79", "100", "92"}, {"92"}, {"79", "100", "4"}};
    EXPECT_EQ(m_prompt.m_Announced, expected);
    EXPECT_EQ(m_prompt.m_Distances, (std::vector<int>{3675, 2175, 725, 175, 600}));
}

} // namespace NavigationSpeakTurnsThreads_test
} // namespace

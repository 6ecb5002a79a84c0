// The navigated route: markers moved between the static and the navigated form, reached legs
// dropped with the description, waypoints and both arrays kept in step, the travelled track and
// its control points trimmed, the stop link of an online recalculation and a recalculation from
// any position. Routes are described from text with their legacy containers filled as the
// calculation fills them; the preferences module, the nearest map link, the calculation start
// and the listeners come through their seams.
#include "support/CaptureLog.h"
#include "support/LegacyRouteBuilder.h"
#include "support/PlatformFixture.h"
#include "support/TownLinksFixture.h"

#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteSysNavigated_test {

constexpr double kLatitude = 45.0;
constexpr int16 kNone = 0x7FFF;

int Units(double degrees) { return int(std::lround(degrees * 3200000.0)); }
// The point step steps (0.001 degree, 78.7 m) east of 10 E on the parallel, nudged north by
// northSteps.
pz::Vec2<int> At(double step, double northSteps = 0)
{
    return pz::Vec2<int>(Units(10.0 + 0.001 * step), Units(kLatitude + 0.001 * northSteps));
}

struct TLinkText {
    double from, to;
    bool inverse = false;
};

// legs legs of linksPerLeg eastward links of one step each (two elements a leg: a turn over all
// links but the last, the arrival over the last), waypoints at the leg ends; link ids count from 1.
std::string Legs(int legs, int linksPerLeg = 2, const std::vector<int>& inverseLinks = {})
{
    std::ostringstream out;
    out.precision(10);
    for (int w = 0; w <= legs; ++w)
        out << "W " << kLatitude << " " << 10.0 + 0.001 * w * linksPerLeg << "\n";
    int id = 1;
    for (int leg = 0; leg < legs; ++leg) {
        out << "S " << leg << " " << leg + 1 << "\nE " << (leg == 0 ? 22 : 23) << "\nE 10\n";
        for (int l = 0; l < linksPerLeg; ++l, ++id) {
            if (l + 1 == linksPerLeg)
                out << "E " << (leg + 1 == legs ? 25 : 24) << "\n";
            const double a = leg * linksPerLeg + l;
            const uint64 tile = uint64(qttools::CQTOps::m_QTDefs.GetTileId(At(a), -1)) << 32;
            bool inverse = false;
            for (int i : inverseLinks)
                inverse = inverse || i == id;
            out << "L " << (tile | uint64(id)) << (inverse ? " inv" : "") << " class=5 t=10,0,0 d=79,0,0 p="
                << kLatitude << "," << 10.0 + 0.001 * a << " p=" << kLatitude << "," << 10.0 + 0.001 * (a + 1)
                << "\n";
        }
    }
    return out.str();
}

// The preferences module whose trim answers as scripted and records how it was asked.
class TrackModule : public CRoutePreferencesModule {
public:
    TrackModule() : CRoutePreferencesModule(nullptr) {}
    bool TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed) override
    {
        m_trims.push_back({position, heading, speed});
        return m_answer;
    }
    void UpdateTrackMatchInfo() override { ++m_matchUpdates; }
    void Track(std::vector<pz::Vec2<int>> points, std::vector<uint32> ctrl, bool reached)
    {
        TRouteTrackPoints track;
        for (const pz::Vec2<int>& p : points)
            track.push_back(p);
        TRouteIndexList controls;
        for (uint32 c : ctrl)
            controls.push_back(c);
        SetTrackData(&track, &controls, nullptr, reached);
    }
    std::vector<uint32> Controls() const
    {
        const TRouteIndexList* c = m_data.GetTrackCtrlPts();
        return c ? std::vector<uint32>(c->begin(), c->end()) : std::vector<uint32>();
    }

    struct TTrim {
        pz::Vec2<int> position;
        double heading, speed;
    };
    std::vector<TTrim> m_trims;
    bool m_answer = true;
    int m_matchUpdates = 0;
};

class NavRoute : public CRouteSys {
public:
    using TLink = CRouteSys::TRerouteLink;

    NavRoute() { m_state = CRoutingEngine::Ready; }

    bool Describe(const std::string& text)
    {
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        EXPECT_EQ(error, "");
        CRoutingEngine::m_dbTools = qortest::PlaneToolsAt(kLatitude);
        if (!m_baseRoute)
            return false;
        // The engine's waypoints at the legs' ends, as the request gave them.
        const auto& segments = Description().GetSegments();
        for (size_t i = 0; i <= segments.size() && !segments.empty(); ++i) {
            const pz::shared_ptr<IRouteWaypoint>& w =
                i < segments.size() ? segments[i]->GetDeparture() : segments.back()->GetDestination();
            TWayPoint waypoint(w ? w->GetCoordinate().Vec2iN() : pz::Vec2<int>());
            waypoint.SetCoordinate(waypoint.GetCoordinateOnLink());
            m_waypoints.InsertWaypoint(waypoint, int(i), false);
        }
        return true;
    }
    IRouteDescription& Description() const { return *m_baseRoute->GetDescription(); }
    void SetMapTools(const pz::shared_ptr<CDBTools>& tools) { CRoutingEngine::m_dbTools = tools; }
    std::vector<int16> Markers() const
    {
        std::vector<int16> markers;
        for (const TLinkPathData& l : m_pathLinks)
            markers.push_back(l.m_waypointIndex);
        return markers;
    }
    pz::shared_ptr<IRouteWaypoint> Waypoint(int i) { return m_waypoints.GetWaypoint(i)->GetRouteWpt(); }
    TrackModule& Module()
    {
        if (!m_track) {
            m_track = pz::make_shared<TrackModule>();
            m_prefModule = m_track;
        }
        return *m_track;
    }

    // The map tools the routing worker holds, as the toolbox over the test's map gives them.
    pz::shared_ptr<CDBTools> GetRoutingDBreader() const override
    {
        return m_mapLinks ? CRoutingEngine::m_dbTools : CRouteSys::GetRoutingDBreader();
    }
    void Calculate() override { ++m_calculations; }
    void RouteUpdated() override { ++m_routeUpdates; }
    void NotifyRouteTrackTrimmed() override { ++m_trimNotices; }
    bool FindRerouteLink(const pz::Vec2<int>& position, TRerouteLink& link) const override
    {
        if (m_mapLinks)
            return CRouteSys::FindRerouteLink(position, link);
        if (m_hasLink)
            link = m_link;
        return m_hasLink;
    }

    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_waypoints;
    pz::shared_ptr<TrackModule> m_track;
    int m_calculations = 0, m_routeUpdates = 0, m_trimNotices = 0;
    bool m_hasLink = true;
    // The nearest map link from the map tools instead of m_link.
    bool m_mapLinks = false;
    TLink m_link;
};

class NavigatedRoute : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        CRouteSys::ReleaseStaticData();
        PlatformTest::TearDown();
    }
    pz::shared_ptr<NavRoute> Make(const std::string& text)
    {
        pz::shared_ptr<NavRoute> route = pz::make_shared<NavRoute>();
        EXPECT_TRUE(route->Describe(text));
        return route;
    }
    // Description, waypoints and both arrays agree: the arrays are what the calculation would
    // build from the description, the navigated list holds one waypoint a leg, and the last link of
    // leg i names waypoint i.
    static void ExpectInStep(NavRoute& route, const std::string& what)
    {
        pz::deque<TPathSegmentData> segments;
        pz::deque<TLinkPathData> links;
        ASSERT_TRUE(CLegacyLayer::CreateLegacyContainers(route.m_baseRoute.get(), segments, links, nullptr)) << what;
        ASSERT_EQ(route.m_pathLinks.size(), links.size()) << what;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(route.m_pathLinks[i].m_routeLink, links[i].m_routeLink) << what << " link " << i;
            EXPECT_EQ(route.m_pathLinks[i].m_waypointIndex, links[i].m_waypointIndex) << what << " link " << i;
        }
        EXPECT_EQ(route.m_pathSegments.size(), segments.size()) << what;
        const size_t legs = route.Description().GetSegments().size();
        EXPECT_EQ(size_t(route.m_waypoints.GetCount()), legs) << what;
        const IRDIterRLEx end = route.Description().endRLEx(IRouteDescription::kRLExWholeRoute);
        size_t d = 0, leg = 0;
        for (IRDIterRLEx it = route.Description().beginRLEx(0, 1, 0); it != end; ++it, ++d) {
            const TLinkPathData& p = route.m_pathLinks[route.m_pathLinks.size() - 1 - d];
            EXPECT_EQ(p.m_routeLink.get(), it.ptr().get()) << what << " driving link " << d;
            if (it.hasWaypoint()) {
                EXPECT_EQ(p.m_waypointIndex, int16(leg++)) << what << " driving link " << d;
            }
        }
        EXPECT_EQ(leg, legs) << what;
    }
};

// ---- to navigation and back ----

TEST_F(NavigatedRoute, MarkersMoveDownAndBack)
{
    const pz::shared_ptr<NavRoute> route = Make(Legs(2));
    // Path links from the destination back: the arrival at 2, leg 1's first link carries its
    // departure 1, leg 0's last link its destination 1, the route's first link 0.
    const std::vector<int16> statics = {2, 1, 1, 0};
    ASSERT_EQ(route->Markers(), statics);
    route->Waypoint(0)->SetCustomFlag(IRouteWaypoint::EFlag(8 | 32 | 128));
    const pz::Vec2<int> departure = route->m_waypoints.GetWaypoint(0)->GetCoordinate();

    route->ConvertToNavigationRoute();
    EXPECT_EQ(route->Markers(), (std::vector<int16>{1, 0, 0, kNone}));
    EXPECT_EQ(route->m_waypoints.GetCount(), 2);
    EXPECT_EQ(route->m_gpsWaypoint.GetCoordinate(), departure);
    EXPECT_TRUE(route->m_gpsWaypoint.GetRouteWpt()->GetNavigationMode());
    EXPECT_FALSE(route->m_gpsWaypoint.GetRouteWpt()->GetCustomFlagSet(IRouteWaypoint::EFlag(0xFFFFFFFFu)));

    EXPECT_TRUE(route->ConvertToStaticRoute());
    EXPECT_EQ(route->Markers(), statics);
    EXPECT_EQ(route->m_waypoints.GetCount(), 3);
    EXPECT_EQ(route->m_waypoints.GetWaypoint(0)->GetCoordinate(), At(0));
    EXPECT_FALSE(route->m_gpsWaypoint.GetRouteWpt()->GetNavigationMode());
}

TEST_F(NavigatedRoute, RefusedConversionsKeepTheMarkers)
{
    const pz::shared_ptr<NavRoute> route = Make(Legs(2));
    const std::vector<int16> statics = route->Markers();
    route->m_waypoints.DeleteAllWaypoints();
    route->ConvertToNavigationRoute();
    EXPECT_EQ(route->Markers(), statics) << "no departure to drop";

    // Back to static rebuilds the departure from the route's first link: none without links.
    const pz::shared_ptr<NavRoute> empty = Make(Legs(2));
    empty->m_pathLinks.clear();
    EXPECT_TRUE(empty->ConvertToStaticRoute());
    EXPECT_EQ(empty->m_waypoints.GetCount(), 3);
}

// ---- reached legs ----

TEST_F(NavigatedRoute, DroppedLegsKeepDescriptionWaypointsAndArraysInStep)
{
    const struct {
        unsigned legs;
        bool ok;
        size_t segmentsLeft;
    } cases[] = {
        {0, true, 3}, {1, true, 2}, {2, true, 1},
        // Dropping every leg (or more) would leave no description: refused before any change.
        {3, false, 3}, {7, false, 3},
    };
    for (const auto& c : cases) {
        const std::string what = "drop " + std::to_string(c.legs);
        const pz::shared_ptr<NavRoute> route = Make(Legs(3));
        route->ConvertToNavigationRoute();
        // A stale entry that only a rebuild from the description drops.
        route->m_pathLinks.insert(route->m_pathLinks.begin(), TLinkPathData());
        const std::vector<int16> before = route->Markers();
        const uint64 firstLeft = route->Description().GetSegments()[std::min<size_t>(c.legs, 2)]
                                     ->GetRouteElements()[1]->GetRouteLinks().front()->GetUUID();

        EXPECT_EQ(route->DeleteRouteUntilWaypoint(c.legs), c.ok) << what;
        EXPECT_EQ(route->Description().GetSegments().size(), c.segmentsLeft) << what;
        if (!c.ok) {
            EXPECT_EQ(route->m_waypoints.GetCount(), 3) << what;
            EXPECT_EQ(route->Markers(), before) << what;
            EXPECT_EQ(route->m_routeUpdates, 0) << what;
            continue;
        }
        EXPECT_EQ(route->Description().GetRouteLink(0u)->GetUUID(), firstLeft) << what;
        EXPECT_TRUE(route->Description().GetSegments().front()->GetDeparture()->GetNavigationMode()) << what;
        EXPECT_EQ(route->m_routeUpdates, 1) << what;
        ExpectInStep(*route, what);
    }
}

// An erase refused part-way (leg 1 holds an element without links, which the erase does not
// take): the legs dropped before stay dropped with their waypoints, and the arrays are rebuilt.
TEST_F(NavigatedRoute, RefusedEraseLeavesTheDroppedLegsInStep)
{
    std::string text = Legs(3);
    const std::string leg1 = "S 1 2\nE 23\n";
    text.insert(text.find(leg1) + leg1.size(), "E 10\n");
    const pz::shared_ptr<NavRoute> route = Make(text);
    route->ConvertToNavigationRoute();
    EXPECT_FALSE(route->DeleteRouteUntilWaypoint(2));
    EXPECT_EQ(route->Description().GetSegments().size(), 2u);
    EXPECT_EQ(route->m_routeUpdates, 1);
    ExpectInStep(*route, "one of two legs dropped");
}

TEST_F(NavigatedRoute, DroppingLegsOfAStaticRouteMarksTheNewStart)
{
    // The static list still holds the departure: dropping one leg takes it, leaving the reached
    // waypoint as the new first one; the new first leg starts in navigation mode.
    const pz::shared_ptr<NavRoute> route = Make(Legs(2));
    ASSERT_TRUE(route->DeleteRouteUntilWaypoint(1));
    EXPECT_EQ(route->m_waypoints.GetCount(), 2);
    EXPECT_EQ(route->m_waypoints.GetWaypoint(0)->GetCoordinate(), At(2));
    EXPECT_EQ(route->Markers(), (std::vector<int16>{0, kNone}));

    const pz::shared_ptr<NavRoute> hollow = Make(Legs(1));
    hollow->m_baseRoute.reset();
    EXPECT_FALSE(hollow->DeleteRouteUntilWaypoint(0)) << "no computed route";
}

// ---- the travelled track ----

// Track points every 10 m east along the parallel from 10 E.
std::vector<pz::Vec2<int>> TrackEast(int count)
{
    std::vector<pz::Vec2<int>> points;
    const double step = 10.0 / (111229.0 * std::cos(kLatitude * M_PI / 180.0));
    for (int i = 0; i < count; ++i)
        points.push_back(pz::Vec2<int>(Units(10.0 + step * i), Units(kLatitude)));
    return points;
}

TEST_F(NavigatedRoute, TrimNeedsATrackAndATrackWaypoint)
{
    const struct {
        const char* what;
        bool track, waypoints;
        uint32 flags;
        bool asked;
    } cases[] = {
        {"no track", false, true, 8, false},
        {"no waypoints", true, false, 8, false},
        {"a first waypoint without track flags", true, true, 16 | 64, false},
        {"an intermediate control point", true, true, 8, true},
        {"the track's end", true, true, 32, true},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Legs(1));
        TrackModule& module = route->Module();
        if (c.track)
            module.Track(TrackEast(4), {0, 1, 2, 3}, true);
        if (c.waypoints)
            route->Waypoint(0)->SetCustomFlag(IRouteWaypoint::EFlag(c.flags));
        else
            route->m_waypoints.DeleteAllWaypoints();
        module.m_answer = false;
        EXPECT_FALSE(route->TrimTraveledTrackData(At(0), 90.0, 50.0, true)) << c.what;
        EXPECT_EQ(module.m_trims.size(), c.asked ? 1u : 0u) << c.what;
        if (c.track) {
            EXPECT_EQ(module.Controls().size(), c.asked ? 2u : 4u) << c.what;
        }
    }
}

TEST_F(NavigatedRoute, ControlPointsBehindTheLookAheadGo)
{
    // The look-ahead is 25 m. From the start of a track with points every 10 m, the distance
    // ahead to control point k is 10 m times its point index.
    const struct {
        const char* what;
        std::vector<uint32> controls;
        bool reached, trimControls, strict, moduleAnswer;
        std::vector<uint32> left;
        bool result;
        int matchUpdates;
    } cases[] = {
        {"point 2 the first ahead", {0, 1, 5, 30}, true, true, false, true, {0, 5, 30}, true, 1},
        {"removal goes on when the module cut nothing", {0, 1, 5, 30}, true, true, false, false, {0, 5, 30}, false, 1},
        {"none ahead: all but the last go", {0, 1, 2, 30}, true, true, false, true, {0, 30}, true, 1},
        {"the first already ahead", {0, 3, 5, 30}, true, true, false, true, {0, 3, 5, 30}, true, 1},
        {"nothing cut, nothing removed", {0, 3, 5, 30}, true, true, false, false, {0, 3, 5, 30}, false, 0},
        {"track not reached", {0, 1, 5, 30}, false, true, false, true, {0, 1, 5, 30}, true, 1},
        {"control points kept", {0, 1, 5, 30}, true, false, false, true, {0, 1, 5, 30}, true, 1},
        {"two control points", {0, 30}, true, true, false, true, {0, 30}, true, 1},
        {"strict following", {0, 1, 5, 30}, true, true, true, true, {0, 5, 30}, true, 1},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Legs(1));
        TrackModule& module = route->Module();
        module.Track(TrackEast(31), c.controls, c.reached);
        module.m_answer = c.moduleAnswer;
        route->GetPreferences().SetStrictTrackFollow(c.strict);
        route->Waypoint(0)->SetCustomFlag(IRouteWaypoint::EFTrackEnd);

        const pz::Vec2<int> position = TrackEast(1)[0] + pz::Vec2<int>(0, 20);
        EXPECT_EQ(route->TrimTraveledTrackData(position, 80.0, 50.0, c.trimControls), c.result) << c.what;
        EXPECT_EQ(module.Controls(), c.left) << c.what;
        EXPECT_EQ(module.m_matchUpdates, c.matchUpdates) << c.what;
        ASSERT_EQ(module.m_trims.size(), 1u) << c.what;
        EXPECT_EQ(module.m_trims[0].position, position) << c.what;
        EXPECT_EQ(module.m_trims[0].heading, 80.0) << c.what;
        EXPECT_EQ(module.m_trims[0].speed, c.strict ? 0.0 : 50.0) << c.what;
    }
}

// The control points kept against the plain reading: for each control point the closest segment
// of the whole polyline up to it, on meandering tracks with control points in order and out of it.
TEST_F(NavigatedRoute, ControlPointsMatchAScanOfEachPolyline)
{
    std::mt19937 random(325);
    std::uniform_real_distribution<double> turn(-0.6, 0.6), side(-40.0, 40.0);
    CWGS84Utils utils;
    utils.Init(INT_MAX, std::cos(kLatitude * M_PI / 180.0));
    for (int round = 0; round < 200; ++round) {
        // 60 points about 8 m apart.
        std::vector<pz::Vec2<int>> track;
        double x = 0, y = 0, heading = 1.0;
        for (int i = 0; i < 60; ++i) {
            track.push_back(utils.TransformPixelToWGS84(utils.TransformWGS84ToPixel(At(0)) +
                                                        pz::Vec2<int>(int(x), int(y))));
            heading += turn(random);
            x += 16 * std::sin(heading);
            y += 16 * std::cos(heading);
        }
        std::vector<uint32> controls = {0};
        for (uint32 i = 1 + uint32(random() % 4); i < 59; i += 1 + uint32(random() % 9))
            controls.push_back(i);
        controls.push_back(59);
        if (round % 10 == 9)
            std::swap(controls[1], controls[2]);
        const pz::Vec2<int> at = track[random() % 40];
        const pz::Vec2<int> position =
            utils.TransformPixelToWGS84(utils.TransformWGS84ToPixel(at) + pz::Vec2<int>(int(side(random)), int(side(random))));

        std::vector<pz::Vec2<int>> pixels;
        for (const pz::Vec2<int>& p : track)
            pixels.push_back(utils.TransformWGS84ToPixel(p));
        const pz::Vec2<int> q = utils.TransformWGS84ToPixel(position);
        size_t k = controls.size() - 1;
        for (size_t c = 1; c + 1 < controls.size(); ++c) {
            const uint32 last = controls[c];
            unsigned s = 0;
            const pz::Vec2<int> projected = pz::Geometry2D<int>::PolylinePoint(pixels.data(), last + 1, q, &s);
            double ahead = CWGS84Utils::GetDistMFromPixel(projected, pixels[s + 1]);
            for (uint32 i = s + 1; i < last; ++i)
                ahead += CWGS84Utils::GetDistMFromPixel(pixels[i], pixels[i + 1]);
            if (ahead >= 25.0) {
                k = c;
                break;
            }
        }
        std::vector<uint32> left = {controls[0]};
        left.insert(left.end(), controls.begin() + k, controls.end());

        const pz::shared_ptr<NavRoute> route = Make(Legs(1));
        route->Module().Track(track, controls, true);
        route->Waypoint(0)->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
        route->TrimTraveledTrackData(position, 0.0, 50.0, true);
        ASSERT_EQ(route->Module().Controls(), left) << "round " << round;
    }
}

TEST_F(NavigatedRoute, LegsOfPassedControlPointsGo)
{
    // From the track's start control point 3 (30 m) is the first ahead: 1 and 2 go and three
    // control points stay, so the legs ending at waypoints 0 and 1 (custom ids 3 and 4, not below
    // 3) go and the one ending at waypoint 2 (id 1) stays.
    const pz::shared_ptr<NavRoute> route = Make(Legs(3));
    route->ConvertToNavigationRoute();
    TrackModule& module = route->Module();
    module.Track(TrackEast(31), {0, 1, 2, 3, 30}, true);
    const uint64 ids[] = {3, 4, 1};
    for (int i = 0; i < 3; ++i) {
        route->Waypoint(i)->SetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
        route->Waypoint(i)->SetCustomID(ids[i]);
    }
    const pz::Vec2<int> position = TrackEast(1)[0];
    EXPECT_TRUE(route->TrimTraveledTrackData(position, 90.0, 50.0, true));
    EXPECT_EQ(module.Controls(), (std::vector<uint32>{0, 3, 30}));
    EXPECT_EQ(route->Description().GetSegments().size(), 1u);
    EXPECT_EQ(route->Waypoint(0)->GetCustomID(), 1u);
    ExpectInStep(*route, "two legs dropped");
}

// ---- the stop link of an online recalculation ----

TEST_F(NavigatedRoute, StopLinkFromControlPointOne)
{
    // Leg 0 runs over links 1 (0 to 1) and 2 (1 to 2, driven inverse), leg 1 over 3 and 4.
    const struct {
        const char* what;
        double at;
        uint64 link;
        uint8 direction;
        float position;
    } cases[] = {
        {"on a forward link", 0.25, 1, 1, 0.25f},
        {"on an inverse link", 1.75, 2, 2, 0.25f},
        {"beyond the first leg: its closest link", 3.5, 2, 2, 0.0f},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Legs(2, 2, {2}));
        route->Waypoint(0)->SetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
        route->Waypoint(0)->SetCustomID(0);
        route->Module().Track({At(0), At(c.at, 0.01), At(4)}, {0, 1, 2}, true);
        route->SetRerouteStopLinkInfo();
        EXPECT_EQ(uint64(route->m_routingInfo.m_endLink) & 0xFFFFFFFFu, c.link) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_destinationDirection, c.direction) << c.what;
        EXPECT_NEAR(route->m_routingInfo.m_endPosition, c.position, 0.01) << c.what;
    }
}

TEST_F(NavigatedRoute, StopLinkFromTheFirstWaypoint)
{
    const struct {
        const char* what;
        int legs;
        std::vector<int> inverse;
        bool avoidTurnAround;
        uint32 ctrlId;
        uint8 direction;
    } cases[] = {
        {"no turn-around avoided", 2, {}, false, 0, 0},
        {"first leg ends forward", 2, {}, true, 0, 1},
        {"first leg ends inverse", 2, {2}, true, 0, 2},
        {"a single leg", 1, {2}, true, 0, 0},
        {"the waypoint's control point beyond the track's", 2, {2}, true, 3, 2},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Legs(c.legs, 2, c.inverse));
        route->GetPreferences().SetAvoidTurnAroundInstruction(c.avoidTurnAround);
        route->Module().Track({At(0), At(0.5), At(4)}, {0, 1, 2}, true);
        const pz::shared_ptr<IRouteWaypoint> first = route->Waypoint(0);
        first->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
        first->SetCustomID(c.ctrlId);
        if (c.ctrlId == 0)
            first->UnsetCustomFlag(IRouteWaypoint::EFTrackEnd);
        first->SetLinkUUID(0x1234567800000009ull);
        first->SetHeadingOnLink(271.5);
        first->SetPositionOnLink(0.625);
        route->SetRerouteStopLinkInfo();
        EXPECT_EQ(uint64(route->m_routingInfo.m_endLink), 0x1234567800000009ull) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_endHeading, 271.5f) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_endPosition, 0.625f) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_destinationDirection, c.direction) << c.what;
    }
}

// ---- recalculation from any position ----

// A one-leg route over the given links (point pairs in steps east and north of 10 E, 45 N).
std::string Route(const std::vector<std::vector<std::pair<double, double>>>& links)
{
    std::ostringstream out;
    out.precision(10);
    auto deg = [](const std::pair<double, double>& p) {
        std::ostringstream d;
        d.precision(10);
        d << kLatitude + 0.001 * p.second << "," << 10.0 + 0.001 * p.first;
        return d.str();
    };
    out << "W " << kLatitude << " 10\nW " << kLatitude << " 10.01\nS 0 1\nE 22\nE 25\n";
    for (size_t i = 0; i < links.size(); ++i) {
        out << "L " << (uint64(5) << 32 | (i + 1)) << " class=5 t=10,0,0 d=79,0,0";
        for (const auto& p : links[i])
            out << " p=" << deg(p);
        out << "\n";
    }
    return out.str();
}

TEST_F(NavigatedRoute, ReroutingHeadingOfTheClosestSegment)
{
    const struct {
        const char* what;
        std::pair<double, double> a, b;
        double heading;
    } cases[] = {
        {"north-east", {0, 0}, {1, 1}, 45.0},     {"north-west", {1, 0}, {0, 1}, 315.0},
        {"north", {0, 0}, {0, 1}, 0.0},           {"south", {0, 1}, {0, 0}, 180.0},
        {"east", {0, 0}, {1, 0}, 90.0},           {"west", {1, 0}, {0, 0}, 270.0},
        {"a point", {0.5, 0.5}, {0.5, 0.5}, 0.0},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Route({{c.a, c.b}}));
        route->Module().Track({At(0), At(1), At(2)}, {0, 1, 2}, true);
        route->Waypoint(1)->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
        // Strict following (the preferences' default) would trim at speed 0.
        route->GetPreferences().SetStrictTrackFollow(false);
        route->TestRerouting(At(0.6, 0.4), 1);
        ASSERT_EQ(route->Module().m_trims.size(), 1u) << c.what;
        EXPECT_NEAR(route->Module().m_trims[0].heading, c.heading, 1e-9) << c.what;
        EXPECT_EQ(route->Module().m_trims[0].speed, 100.0) << c.what;
        EXPECT_EQ(route->m_calculations, 1) << c.what;
        EXPECT_EQ(route->m_trimNotices, 1) << c.what;
    }
}

TEST_F(NavigatedRoute, ReroutingStartsFromTheNearestLinks)
{
    // Three links east; the position lies at the end of link 0, as near to link 1's start.
    const pz::shared_ptr<NavRoute> route = Make(Route({{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}}));
    route->m_link.m_id = 0x0000000700000042ull;
    route->m_link.m_match = At(1, 0.1);
    route->m_link.m_heading = 91.25;
    route->m_link.m_position = 0.375;
    route->TestRerouting(At(1, 0.2), 2);
    EXPECT_EQ(route->m_routingInfo.m_startLinkSkipCount, 0) << "a tie keeps the earlier link";
    EXPECT_EQ(uint64(route->m_routingInfo.m_startLink), 0x0000000700000042ull);
    EXPECT_EQ(route->m_routingInfo.m_updateMode, 2);
    EXPECT_EQ(route->m_routingInfo.nfMatchHeadingOnLinkStart, 91.25f);
    EXPECT_EQ(route->m_routingInfo.nfMatchPositionOnLinkStart, 0.375f);
    EXPECT_EQ(route->m_routingInfo.m_departureDirection, 1);
    // Not navigated before: the departure moved into the saved one, now at the matched point.
    EXPECT_EQ(route->m_waypoints.GetCount(), 1);
    EXPECT_EQ(route->m_gpsWaypoint.GetCoordinate(), At(1, 0.1));
    EXPECT_EQ(route->m_gpsWaypoint.GetCoordinateOnLink(), At(1, 0.1));
    EXPECT_EQ(route->Markers(), (std::vector<int16>{0, kNone, kNone}));
    EXPECT_EQ(route->m_calculations, 1);

    route->TestRerouting(At(2.5, -0.1), 3);
    EXPECT_EQ(route->m_routingInfo.m_startLinkSkipCount, 2);
    EXPECT_EQ(route->m_waypoints.GetCount(), 1) << "already navigated";
    EXPECT_EQ(route->m_calculations, 2);
}

TEST_F(NavigatedRoute, ReroutingStartDirection)
{
    const struct {
        const char* what;
        unsigned argument;
        uint32 flags;
        bool nearFirst;
        uint8 direction;
    } cases[] = {
        {"1", 1, 0x1000, true, 0},
        {"2", 2, 0x1000, true, 1},
        {"3", 3, 0x800, true, 2},
        {"derived: one-way against", 0, 0x1800, true, 2},
        {"derived: one-way along", 0, 0x800, false, 1},
        {"derived: nearer the first point", 0, 0, true, 1},
        {"derived: nearer the last point", 0, 0, false, 2},
        {"any other argument leaves it", 9, 0, true, 7},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(Route({{{0, 0}, {1, 0}}}));
        route->m_routingInfo.m_departureDirection = 7;
        route->m_link.m_first = c.nearFirst ? At(0.4) : At(5);
        route->m_link.m_last = c.nearFirst ? At(5) : At(0.6);
        route->m_link.m_flags = c.flags;
        route->TestRerouting(At(0.5, 0.1), c.argument);
        EXPECT_EQ(route->m_routingInfo.m_departureDirection, c.direction) << c.what;
    }
}

TEST_F(NavigatedRoute, ReroutingFailuresStartNothing)
{
    const struct {
        const char* what;
        bool links, mapLink;
        const char* detail;
    } cases[] = {
        {"no route link", false, true, "No closing route link"},
        {"no map link", true, false, "No closing recalculation link"},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = Make(c.links ? Route({{{0, 0}, {1, 0}}}) : std::string());
        route->m_hasLink = c.mapLink;
        qortest::ScopedCaptureLog log;
        route->TestRerouting(At(0.5), 0);
        EXPECT_EQ(route->m_calculations, 0) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_updateMode, 0) << c.what;
        const pz::Exception* error = pz::Platform::GetLastErrorData();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->m_Type, pz::Exception::eResultCode) << c.what;
        EXPECT_STREQ(reinterpret_cast<const char*>(error->m_Details), c.detail) << c.what;
        const std::vector<qortest::LogLine> lines = log.Matching(c.detail);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].level, int(pz::Log::eError)) << c.what;
        EXPECT_EQ(qortest::LoggedMessage(lines[0]).rfind("<SDK><", 0), 0u) << qortest::LoggedMessage(lines[0]);
        EXPECT_NE(qortest::LoggedMessage(lines[0]).find("> Fail: "), std::string::npos)
            << qortest::LoggedMessage(lines[0]);
    }
}

TEST_F(NavigatedRoute, ReroutingOffTheTrackStillCalculates)
{
    const pz::shared_ptr<NavRoute> route = Make(Route({{{0, 0}, {1, 0}}}));
    route->Module().Track({At(0), At(1), At(2)}, {0, 1, 2}, true);
    // Without a track waypoint first the trim refuses.
    qortest::ScopedCaptureLog log;
    route->TestRerouting(At(0.5, 0.1), 1);
    EXPECT_EQ(route->m_routingInfo.m_startLinkSkipCount, -1);
    EXPECT_EQ(route->m_trimNotices, 0);
    EXPECT_EQ(route->m_calculations, 1);
    const std::vector<qortest::LogLine> lines = log.Matching("No match on track !");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, int(pz::Log::eWarning));
    EXPECT_EQ(qortest::LoggedMessage(lines[0]).rfind("<SDK><", 0), 0u) << qortest::LoggedMessage(lines[0]);
}

// ---- recalculation over a written map ----

class RerouteOverMap : public qortest::TownLinksTest {
protected:
    void TearDown() override
    {
        CRouteSys::ReleaseStaticData();
        TownLinksTest::TearDown();
    }
    // A one-leg route over the link's shape, on the toolbox's map.
    pz::shared_ptr<NavRoute> Over(const qortest::TTownLink& link)
    {
        std::ostringstream text;
        text.precision(12);
        auto deg = [](const pz::Vec2<int>& p) {
            std::ostringstream d;
            d.precision(12);
            d << p.y / 3200000.0 << "," << p.x / 3200000.0;
            return d.str();
        };
        text << "W " << link.points.front().y / 3200000.0 << " " << link.points.front().x / 3200000.0 << "\n";
        text << "W " << link.points.back().y / 3200000.0 << " " << link.points.back().x / 3200000.0 << "\n";
        text << "S 0 1\nE 22\nE 25\nL " << ((uint64(Tile()) << 32) | 1) << " class=5 t=10,0,0 d=200,0,0";
        for (const pz::Vec2<int>& p : link.points)
            text << " p=" << deg(p);
        text << "\n";
        pz::shared_ptr<NavRoute> route = pz::make_shared<NavRoute>();
        EXPECT_TRUE(route->Describe(text.str()));
        route->SetMapTools(m_pTools);
        route->m_mapLinks = true;
        return route;
    }
};

TEST_F(RerouteOverMap, StartDirectionFromTheNearestMapLink)
{
    const CWGS84Utils plane = ToolboxPlane();
    const struct {
        const char* what;
        int oneWay;
        double east;
        uint8 direction;
    } cases[] = {
        {"two-way, nearer the first point", 0, -40, 1},
        {"two-way, nearer the last point", 0, 40, 2},
        // The writer's one-way 1 and 2 are the link flags 0x800 and 0x1000: the nearer end is not
        // asked then.
        {"one-way along (0x800)", 1, 40, 1},
        {"one-way against (0x1000)", 2, -40, 2},
    };
    for (const auto& c : cases) {
        const qortest::TTownLink link = qortest::StraightTownLink("a", 0, 90, c.oneWay);
        Put({link});
        const pz::shared_ptr<NavRoute> route = Over(link);
        const pz::Vec2<int> position = Towards(plane, Towards(plane, qortest::TownCentre(), 90, c.east), 0, 5);
        route->TestRerouting(position, 0);
        EXPECT_EQ(route->m_calculations, 1) << c.what;
        EXPECT_EQ(uint64(route->m_routingInfo.m_startLink), (uint64(Tile()) << 32) | Offset("a")) << c.what;
        EXPECT_EQ(route->m_routingInfo.m_departureDirection, c.direction) << c.what;
        EXPECT_NEAR(route->m_routingInfo.nfMatchPositionOnLinkStart, (100 + c.east) / 200, 0.02) << c.what;
        EXPECT_NEAR(route->m_routingInfo.nfMatchHeadingOnLinkStart, 90, 1) << c.what;
        EXPECT_NEAR(CWGS84Utils::GetDistMFromWGS84(route->m_gpsWaypoint.GetCoordinate(), position), 5, 1) << c.what;
    }
}

// The nearest link a recalculation starts from, by transport mode: five parallel links 5 to 25 m
// north of the position, the nearer each closed to one more kind of traveller (the exclusion bits
// 0x200 cars, 0x80 trucks, 0x20 bikes, 0x8 pedestrians), each joined at its east end to an open
// stub, so that an open link ranks above a closed one and the mode's mask alone picks the link.
TEST_F(RerouteOverMap, EachTransportModeSkipsTheLinksClosedToIt)
{
    const CWGS84Utils plane = ToolboxPlane();
    const int closed[] = {0x200 | 0x80 | 0x20 | 0x8, 0x80 | 0x20 | 0x8, 0x20 | 0x8, 0x8, 0};
    std::vector<qortest::TTownLink> links;
    for (int i = 0; i < 5; ++i) {
        const pz::Vec2<int> at = Towards(plane, qortest::TownCentre(), 0, 5.0 * (i + 1));
        qortest::TTownLink l;
        l.name = "n" + std::to_string(5 * (i + 1));
        l.points = {Towards(plane, at, 270, 100), Towards(plane, at, 90, 100)};
        l.attributes = closed[i];
        qortest::TTownLink stub;
        stub.name = l.name + "stub";
        stub.points = {l.points.back(), Towards(plane, at, 90, 150)};
        links.push_back(l);
        links.push_back(stub);
    }
    std::string json = qortest::TownLinksJson(links);
    for (const qortest::TTownLink& l : links) {
        const std::string key = "\"name\": \"" + l.name + "\"";
        const bool stub = l.name.find("stub") != std::string::npos;
        const std::string other = stub ? l.name.substr(0, l.name.size() - 4) : l.name + "stub";
        json.insert(json.find(key) + key.size(), stub ? ", \"start\": [\"" + other + "\"], \"end\": []"
                                                      : ", \"start\": [], \"end\": [\"" + other + "\"]");
    }
    m_pTools.reset();
    m_Toolbox.Close();
    ASSERT_TRUE(m_Map.OpenJson(qortest::OneRegionRoutingJson(json))) << m_Map.Error();
    ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
    m_pTools = m_Toolbox.m_pTools;

    const struct {
        qor::ERouteTransportMode mode;
        const char* link;
    } cases[] = {
        {qor::ERouteTransportMode_Car, "n10"},
        {qor::ERouteTransportMode_Truck, "n15"},
        {qor::ERouteTransportMode_Bike, "n20"},
        {qor::ERouteTransportMode_Pedestrian, "n25"},
        // No mask: the nearest link, closed or not.
        {qor::ERouteTransportMode_PublicTransport, "n5"},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<NavRoute> route = pz::make_shared<NavRoute>();
        route->SetMapTools(m_pTools);
        route->m_mapLinks = true;
        route->GetPreferences().SetTransportMode(c.mode);
        NavRoute::TLink link;
        ASSERT_TRUE(route->FindRerouteLink(qortest::TownCentre(), link)) << c.link;
        EXPECT_EQ(NameAt(uint32(link.m_id)), c.link) << int(c.mode);
        EXPECT_EQ(uint32(link.m_id >> 32), Tile()) << c.link;
    }
}

} // namespace RouteSysNavigated_test
} // namespace

// The matching driver without a route over the other networks it meets: a written town with a
// dead end, a loop, a one-way street and a roundabout, a road through a tunnel, the RoadNet
// motorway with its exit ramp, and the town's streets as a planned route in left-hand traffic.
// Noisy fixes (3 m) at 1 and 10 Hz along known link sequences match the true link away from the
// junctions.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/MapMatching.h>

#include "RoadLayoutFixture.h"
#include "TunnelLayoutFixture.h"
#include "DriveJudge.h"
#include "support/RoadNetGridMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qortest {
namespace {

namespace dt = esm::datatypes;
using road::L;

// Nodes A (-380, 0), B (-200, 0), C (0, 0) and D (120, 0) on an east-west street (c joins B and
// C); a dead end north from B; a loop of two links south of C; the one-way o from C to D and back
// the one-way p by the north; at D a one-way roundabout of 50 m radius with its exit e east from
// F (220, 0).
std::vector<L> Town()
{
    const std::vector<std::string> atC{"c", "o", "p", "l1", "l2"};
    const auto but = [](std::vector<std::string> v, const std::string& name) {
        v.erase(std::remove(v.begin(), v.end(), name), v.end());
        return v;
    };
    return {
        {"w", 3, {{-380, 0}, {-200, 0}}, {}, {"c", "d"}},
        {"d", 3, {{-200, 0}, {-200, 300}}, {"w", "c"}, {}},
        {"c", 3, {{-200, 0}, {0, 0}}, {"w", "d"}, but(atC, "c")},
        {"l1", 3, {{0, 0}, {0, -200}}, but(atC, "l1"), {"l2"}},
        {"l2", 3, {{0, -200}, {-100, -100}, {0, 0}}, {"l1"}, but(atC, "l2")},
        {"o", 3, {{0, 0}, {120, 0}}, but(atC, "o"), {"p", "r0", "r3"}, 1},
        {"p", 3, {{120, 0}, {60, 60}, {0, 0}}, {"o", "r0", "r3"}, but(atC, "p"), 1},
        {"r0", 3, {{120, 0}, {135, 35}, {170, 50}}, {"o", "p", "r3"}, {"r1"}, 1, true},
        {"r1", 3, {{170, 50}, {205, 35}, {220, 0}}, {"r0"}, {"r2", "e"}, 1, true},
        {"r2", 3, {{220, 0}, {205, -35}, {170, -50}}, {"r1", "e"}, {"r3"}, 1, true},
        {"r3", 3, {{170, -50}, {135, -35}, {120, 0}}, {"r2"}, {"o", "p", "r0"}, 1, true},
        {"e", 3, {{220, 0}, {380, 0}}, {"r1", "r2"}, {}},
    };
}

// A road northwards with a 400 m tunnel in its middle.
std::vector<L> TunnelRoad()
{
    return {
        {"t0", 3, {{0, -790}, {0, -200}}, {}, {"t1"}},
        {"t1", 3, {{0, -200}, {0, 200}}, {"t0"}, {"t2"}, 0, false, road::kTunnel},
        {"t2", 3, {{0, 200}, {0, 790}}, {"t1"}, {}},
    };
}

class MapMatchingNetworks : public road::RoadTest {
protected:
    std::vector<TTruthStep> Steps(const std::vector<std::pair<const char*, bool>>& names)
    {
        std::vector<TTruthStep> steps;
        for (const auto& n : names)
            steps.push_back({Id(n.first), n.second});
        return steps;
    }
};

// The planned route along the steps, each link's geometry in its map direction.
pz::shared_ptr<dt::RouteObjectImpl> RouteOf(esm::mm::MapDataHandler& h, const std::vector<TTruthStep>& steps,
                                            bool driveOnLeft)
{
    auto route = pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 1);
    for (const TTruthStep& s : steps) {
        const pz::shared_ptr<esm::mm::TLink> l = h.GetRawLink(s.link);
        dt::AbstractRouteLink* entry = route->AddEmptyRouteLink();
        entry->SetLinkUUID(l->m_linkId);
        entry->SetIsGeometryInverse(!s.forward);
        entry->SetIsDriveOnLeft(driveOnLeft);
        for (const esm::mm::TLatLon& p : l->m_points)
            entry->AddPointToGeometry(p.m_lat, p.m_lon);
    }
    return route;
}

// Drives the steps at 1 and 10 Hz (with the route of them loaded when asked) and judges the
// matches; `minJudged` fixes per hertz at least.
void DriveScene(const pz::shared_ptr<esm::mm::MapDataHandler>& handler, const char* name, const std::vector<TTruthStep>& steps, double speed,
                int minJudged, pz::shared_ptr<dt::RouteObjectImpl> route = nullptr)
{
    esm::mm::MapDataHandler& h = *handler;
    for (double hz : {1.0, 10.0}) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(int(hz)) + " Hz");
        TTraceOptions o;
        o.hz = hz;
        o.speed = speed;
        o.sigma = 3;
        o.courseSigma = 0.05;
        o.events = false;
        const std::vector<TFix> fixes = SampleTrace(h, steps, o, uint32_t(hz) + 3);
        h.Cache().Reset();
        esm::mm::MapMatching m;
        m.SetMapHandler(handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.PostMountInfo(true);
        if (route) {
            ASSERT_TRUE(m.LoadRouteObject(route));
        }
        const std::vector<uint64> matched = DriveMatcher(m, fixes, hz);
        const TDriveScore s = JudgeAwayFromJunctions(h, fixes, matched, hz, 36.0f);
        std::printf("%-10s %2.0f Hz: %d of %d fixes on the true link (%.1f %%), %d of %d judged\n", name, hz, s.onTrue,
                    s.all, 100.0 * s.onTrue / std::max(s.all, 1), s.judgedOnTrue, s.judged);
        EXPECT_GE(s.judged, int(minJudged * hz));
    }
}

// Into the dead end and back, round the loop, out along the one-way o, once round the roundabout,
// back along the one-way p and west to the start.
TEST_F(MapMatchingNetworks, TownDeadEndLoopOneWaysAndRoundabout)
{
    Write(Town());
    const std::vector<TTruthStep> steps = Steps({{"w", true}, {"d", true}, {"d", false}, {"c", true}, {"l1", true},
                                                 {"l2", true}, {"o", true}, {"r0", true}, {"r1", true}, {"r2", true},
                                                 {"r3", true}, {"p", true}, {"c", false}, {"w", false}});
    DriveScene(m_handler, "town", steps, 10, 50);
}

TEST_F(MapMatchingNetworks, ThroughATunnel)
{
    Write(TunnelRoad());
    DriveScene(m_handler, "tunnel", Steps({{"t0", true}, {"t1", true}, {"t2", true}}), 15, 40);
}

// Driving north along t0 and then standing with fixes swaying 0.5 m across the road: the stop
// flag is off while moving and comes on while standing.
TEST_F(MapMatchingNetworks, StandingStillRaisesTheStopFlag)
{
    Write(TunnelRoad());
    const pz::shared_ptr<esm::mm::TLink> road = Link("t0");
    const TLatLon south = road->m_points[0].toRad(), north = road->m_points[1].toRad();
    const double length = south.DistanceTo(north);
    const float course = float(south.CourseTo(north));
    const auto at = [&](double along, double east) {
        const double f = along / length;
        const TLatLon p(south.m_lat + f * (north.m_lat - south.m_lat), south.m_lon + f * (north.m_lon - south.m_lon));
        return TLatLon(p.m_lat, p.m_lon + east / (TLatLon::kEarthRadius * std::cos(p.m_lat)));
    };
    std::vector<TFix> moving;
    for (int i = 0; i < 200; ++i)
        moving.push_back({at(20.0 + i, 0.0), course, 10.0f, road->m_linkId});
    esm::mm::MapMatching m;
    m.SetMapHandler(m_handler);
    m.SetDefTransportMode(dt::ETransportMode_Car);
    m.PostMountInfo(true);
    DriveMatcher(m, moving, 10);
    EXPECT_EQ(m.m_match.m_matchedPoint.m_linkId, road->m_linkId);
    EXPECT_FALSE(m.m_stopped.m_stopped);
    int stoppedFrom = -1;
    for (int k = 0; k < 30; ++k) {
        const TFix still{at(220.0, k % 2 ? 0.5 : -0.5), course, 0.0f, road->m_linkId};
        DriveMatcher(m, {still}, 10, 1.0 + (200 + k) / 10.0);
        if (m.m_stopped.m_stopped && stoppedFrom < 0)
            stoppedFrom = k;
        if (stoppedFrom >= 0) {
            EXPECT_TRUE(m.m_stopped.m_stopped) << "standing fix " << k;
        }
    }
    EXPECT_GE(stoppedFrom, 1);
    EXPECT_LE(stoppedFrom, 15);
}

// A pending speed limit seen on o holds along o and is given up once the match enters the
// roundabout.
TEST_F(MapMatchingNetworks, PendingSpeedLimitIsCheckedOnAChangeOfLink)
{
    Write(Town());
    const std::vector<TTruthStep> steps = Steps({{"w", true}, {"c", true}, {"o", true}, {"r0", true}, {"r1", true}});
    TTraceOptions o;
    o.hz = 10;
    o.speed = 10;
    o.sigma = 1;
    o.courseSigma = 0.02;
    o.events = false;
    const std::vector<TFix> fixes = SampleTrace(*m_handler, steps, o, 5);
    const uint64 oneWay = Id("o"), roundabout = Id("r0");
    const auto firstOn = [&](uint64 link) {
        return size_t(std::find_if(fixes.begin(), fixes.end(), [&](const TFix& f) { return f.truth == link; }) -
                      fixes.begin());
    };
    const size_t signAt = firstOn(oneWay) + 40, entry = firstOn(roundabout);
    ASSERT_LT(signAt + 30, entry);
    ASSERT_LT(entry + 20, fixes.size());
    esm::mm::MapMatching m;
    m.SetMapHandler(m_handler);
    m.SetDefTransportMode(dt::ETransportMode_Car);
    const std::vector<TFix> before(fixes.begin(), fixes.begin() + signAt);
    DriveMatcher(m, before, 10);
    ASSERT_EQ(m.m_match.m_matchedPoint.m_linkId, oneWay);
    m.m_signValidator.m_pendingSign = esm::mm::ETSRid(esm::mm::ETSRid_SpeedLimitMin + 30);
    m.m_signValidator.m_signPos = fixes[signAt].pos;
    const std::vector<TFix> along(fixes.begin() + signAt, fixes.begin() + entry - 10);
    DriveMatcher(m, along, 10, 1.0 + signAt / 10.0);
    ASSERT_EQ(m.m_match.m_matchedPoint.m_linkId, oneWay);
    EXPECT_NE(m.m_signValidator.m_pendingSign, esm::mm::ETSRid_None);
    const std::vector<TFix> into(fixes.begin() + entry - 10, fixes.begin() + entry + 20);
    DriveMatcher(m, into, 10, 1.0 + (entry - 10) / 10.0);
    ASSERT_EQ(m.m_match.m_matchedPoint.m_linkId, roundabout);
    EXPECT_EQ(m.m_signValidator.m_pendingSign, esm::mm::ETSRid_None);
}

// Left-hand traffic comes with the route's links: the same streets matched alike.
TEST_F(MapMatchingNetworks, LeftHandTrafficRoute)
{
    Write(Town());
    const std::vector<TTruthStep> steps =
        Steps({{"w", true}, {"c", true}, {"o", true}, {"r0", true}, {"r1", true}, {"e", true}});
    DriveScene(m_handler, "left-hand", steps, 10, 25, RouteOf(*m_handler, steps, true));
}

TEST_F(MapMatchingNetworks, MotorwayAndExitRamp)
{
    RoadNetGridMap g;
    roadnet::TMotorway mw;
    const roadnet::TNetwork net = MotorwayNetwork(mw);
    ASSERT_GT(mw.links.size(), 20u);
    ASSERT_TRUE(g.OpenNetwork(net, "motorway"));
    // Three motorway links, on along it to the next exit, and down the ramp onto the streets.
    esm::mm::MapDataHandler& h = *g.handler;
    const auto type = [](uint8 t) { return [t](const esm::mm::TLink& l, size_t) { return l.m_roadType == t; }; };
    std::vector<TTruthStep> steps = TruthWalk(h, {g.map.Id(net.links[mw.links[1]].name), true}, 3, 7, 100, type(0));
    ASSERT_EQ(steps.size(), 3u);
    for (int k = 0; k < 10 && h.GetRawLink(steps.back().link)->m_roadType != 8; ++k) {
        TTruthStep next = TruthWalk(h, steps.back(), 2, 7, 100, type(8)).back();
        if (h.GetRawLink(next.link)->m_roadType != 8)
            next = TruthWalk(h, steps.back(), 2, 7, 100, type(0)).back();
        steps.push_back(next);
    }
    ASSERT_EQ(h.GetRawLink(steps.back().link)->m_roadType, 8);
    const std::vector<TTruthStep> after = TruthWalk(h, steps.back(), 8, 7, 100);
    steps.insert(steps.end(), after.begin() + 1, after.end());
    DriveScene(g.handler, "motorway", steps, 25, 15);
}

} // namespace
} // namespace qortest

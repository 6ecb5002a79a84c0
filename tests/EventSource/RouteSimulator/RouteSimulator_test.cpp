// The route demo's vehicle: start and speed modes, link speeds and the route's duration, the
// movement of a point, projection along the route in both directions (with shapes that have too few
// points or change under the vehicle), the smoothing, the speed multiplier against a test clock and
// the position record it reports.
#include <EventSource/RouteSimulator/RouteSimulator.h>

#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <Platform/Math/Math.h>
#include <support/AssertionLines.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace RouteSimulator_test {

using esm::datatypes::ETransportMode;
using esm::datatypes::RouteLinkImpl;
using esm::datatypes::RouteObjectImpl;
using pz::Vec2;
using sim::RouteSimulator;

// The value of the float 1e-5 written as a double. The tests use it as the exact border case, so
// rounding it to 1e-5 would turn the boundary row of the link speed table into an ordinary one.
constexpr double kEps = 9.999999747378752e-06;

// The wall clock in milliseconds. It stands still until a test moves it, so the ratio of simulated
// to wall time is exact and no test has to sleep. It is a global because the clock handed to the
// simulator is a plain function without state.
int64 g_now = 0;
int64 TestClock() { return g_now; }

// Speeds are in m/s and the length in metres. The length is given apart from the shape and need
// not agree with it: link times and durations come from the length, movement along the road from
// the points.
struct LinkSpec {
    std::vector<Vec2<double>> points; // (longitude, latitude)
    double limit;
    double free;
    double length;
};

double Dist(const Vec2<double>& a, const Vec2<double>& b)
{
    double d;
    pz::Math<double>::GetDistWGS84(a, b, d);
    return d;
}

// Brings a negative bearing into [0, 360), the range the simulator reports its headings in, so
// that the two can be compared directly.
double Bearing(const Vec2<double>& a, const Vec2<double>& b)
{
    double h;
    pz::Math<double>::GetAngleWGS84(a, b, h);
    return h < 0 ? h + 360 : h;
}

// The clock is set on the class, not on one simulator, so it would outlast a test. The fixture
// installs it after the platform has started and takes it out again before the platform stops.
class RouteSimulatorTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Reset for each test, since the tests leave it advanced. It has to be set before a demo
        // starts, because the start takes its first simulation time from this clock.
        g_now = 1700000000000;
        RouteSimulator::SetClock(TestClock);
    }
    void TearDown() override
    {
        RouteSimulator::SetClock(nullptr);
        qortest::PlatformTest::TearDown();
    }

    // An empty list of links gives a route object with no link at all, which the start refuses.
    // Links with one point or none are added as they are, for the tests of shapes that cannot be
    // driven.
    pz::shared_ptr<RouteObjectImpl> Route(ETransportMode mode, const std::vector<LinkSpec>& links, unsigned long id = 7)
    {
        pz::shared_ptr<RouteObjectImpl> route = pz::make_shared<RouteObjectImpl>(mode, id);
        for (const LinkSpec& spec : links) {
            esm::datatypes::AbstractRouteLink* link = route->AddEmptyRouteLink();
            // The specs hold x as longitude and y as latitude while the link takes latitude first,
            // hence the swapped arguments.
            for (const Vec2<double>& p : spec.points)
                link->AddPointToGeometry(p.y, p.x);
            link->SetLinkSpeedLimit(spec.limit);
            link->SetLinkFreeSpeed(spec.free);
            link->SetLinkLengthM(spec.length);
        }
        return route;
    }

    // North from (11, 48) in steps of 0.001 degree of latitude (about 111 m), one link.
    pz::shared_ptr<RouteObjectImpl> NorthRoute(int points, double limit = 12.5, ETransportMode mode = esm::datatypes::ETransportMode_Car)
    {
        // The length stays 1000 m whatever the number of points, so this route suits tests of
        // movement and not tests of its duration.
        LinkSpec spec{{}, limit, 0, 1000};
        for (int i = 0; i < points; ++i)
            spec.points.push_back(Vec2<double>(11.0, 48.0 + 0.001 * i));
        return Route(mode, {spec});
    }

    // Two links: north A -> B -> C (10 m/s), then east C -> D (20 m/s).
    const Vec2<double> A{11.0, 48.0}, B{11.0, 48.001}, C{11.0, 48.002}, D{11.0015, 48.002};
    pz::shared_ptr<RouteObjectImpl> CornerRoute()
    {
        // The lengths match the shapes here: 0.002 degree of latitude is about 222 m, and 0.0015
        // degree of longitude at 48 degrees north about 112 m.
        return Route(esm::datatypes::ETransportMode_Car, {{{A, B, C}, 10, 0, 222}, {{C, D}, 20, 0, 112}});
    }
};

TEST_F(RouteSimulatorTest, StartRouteDemoSetsTheSpeedModeOfTheTransportMode)
{
    struct Case {
        int mode;
        int result;
        bool fixed;
        double fixedSpeed;
        double speed;
    };
    // Modes 1 and 2 drive at their fixed speed and ignore the link's 12.5 m/s. Modes 4 and 8 take
    // the link's limit and hold 13.89 m/s, which is 50 km/h, merely as the fallback.
    const Case cases[] = {
        {1, 0, true, 1.38, 1.38},
        {2, 0, true, 5.0, 5.0},
        {4, 0, false, 13.88888888888889, 12.5},
        {8, 0, false, 13.88888888888889, 12.5},
        // Unknown modes: kept standing.
        {3, -3, true, 16.66, 0.0},
        {16, -3, true, 16.66, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RouteSimulator s;
        pz::shared_ptr<RouteObjectImpl> route = NorthRoute(3, 12.5, ETransportMode(c.mode));
        // The last two modes return -3 although the route is taken over and the vehicle is put on
        // its first point. A caller cannot read -3 as "nothing changed"; for
        // ETransportMode_Unknown, in the next test, the state does stay as it was.
        EXPECT_EQ(s.StartRouteDemo(route), c.result);
        EXPECT_EQ(s.GetRoute().get(), route.get());
        EXPECT_EQ(s.IsFixedSpeedMode(), c.fixed);
        EXPECT_DOUBLE_EQ(s.GetFixedSpeed(), c.fixedSpeed);
        EXPECT_DOUBLE_EQ(s.GetSpeed(), c.speed);
        EXPECT_EQ(s.GetCurrentPosition(), Vec2<double>(11.0, 48.0));
        // Both clocks start at the wall time of the start, so the first request for data drives
        // the time from here to the time it asks for.
        EXPECT_EQ(s.GetLastSimTime(), g_now);
        EXPECT_EQ(s.GetLastSystemTime(), g_now);
    }
    // An unknown mode does not move the vehicle.
    RouteSimulator s;
    s.StartRouteDemo(NorthRoute(3, 12.5, ETransportMode(3)));
    g_now += 10;
    s.GetData(esm::datatypes::DT_Position, g_now + 1000);
    EXPECT_EQ(s.GetCurrentPosition(), Vec2<double>(11.0, 48.0));
}

TEST_F(RouteSimulatorTest, StartRouteDemoRefusesWithoutRouteOrModeAndLeavesTheStateAlone)
{
    RouteSimulator s;
    pz::shared_ptr<RouteObjectImpl> running = CornerRoute();
    ASSERT_EQ(s.StartRouteDemo(running), 0);
    g_now += 16;
    // Drives 3016 ms at 10 m/s, about 30 m. The vehicle has left the first point, so a start that
    // reset the state before refusing would show in the position below.
    s.GetData(esm::datatypes::DT_Position, g_now + 3000);
    const Vec2<double> position = s.GetCurrentPosition();
    const int64 simTime = s.GetLastSimTime();

    EXPECT_EQ(s.StartRouteDemo(pz::shared_ptr<esm::datatypes::IRouteObject>()), -2);
    EXPECT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, {})), -2);
    EXPECT_EQ(s.StartRouteDemo(NorthRoute(3, 12.5, esm::datatypes::ETransportMode_Unknown)), -3);
    EXPECT_EQ(s.GetRoute().get(), running.get());
    EXPECT_EQ(s.GetCurrentPosition(), position);
    EXPECT_EQ(s.GetLastSimTime(), simTime);
    // Still the first link's speed of the running route; the refused north route would have given
    // 12.5.
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 10.0);
}

TEST_F(RouteSimulatorTest, StartRouteDemoStartsOverOnTheFirstPointFacingTheSecond)
{
    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(CornerRoute()), 0);
    // Drive onto the second link at twice the wall clock, so that every field moves.
    for (int i = 0; i < 1400; ++i) {
        g_now += 10;
        // The time asked for grows by 20 ms a step, 10 from the clock and 10 from the counter.
        // 1400 steps make 28 s: about 22 s for the 222 m of the first link, the rest on the
        // second. The simulation time ends 14 s ahead of the wall clock.
        s.GetData(esm::datatypes::DT_Position, g_now + 10 * (i + 1));
    }
    ASSERT_EQ(s.GetLinkIndex(), 1u);
    ASSERT_DOUBLE_EQ(s.GetSpeedMultiplier(), 2.0);

    // Westward: the bearing of -90 comes out as 270.
    const Vec2<double> e{11.0, 50.0}, w{10.999, 50.0};
    // Moves the clock off its last value so that the new start time can be told from the old one.
    // The restart has to bring the simulation time back from its 14 s lead.
    g_now += 5;
    ASSERT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, {{{e, w}, 7, 0, 70}})), 0);
    EXPECT_EQ(s.GetCurrentPosition(), e);
    EXPECT_EQ(s.GetSmoothedPosition(), e);
    EXPECT_NEAR(s.GetHeading(), 270.0, 1e-3);
    EXPECT_DOUBLE_EQ(s.GetSmoothedHeading(), s.GetHeading());
    EXPECT_EQ(s.GetLinkIndex(), 0u);
    EXPECT_EQ(s.GetSegmentIndex(), 0);
    EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), 1.0);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 7.0);
    EXPECT_EQ(s.GetLastSimTime(), g_now);
    // With the elapsed time cleared, the new demo needs a full second of wall clock of its own
    // before it estimates a multiplier.
    EXPECT_EQ(s.GetElapsed(), 0);
}

TEST_F(RouteSimulatorTest, LinkSpeedIsTheLimitElseTheFreeSpeedElseTheFixedSpeed)
{
    struct Case {
        double limit, free, speed, seconds;
    };
    // A limit below kEps counts as absent and the free speed is tried by the same rule. With 1e-6
    // and 7.0 the link is driven at 7 m/s and its 100 m take 100 / 7 s; with neither speed usable,
    // 100 / 13.89 gives 7.2 s.
    const Case cases[] = {
        {12.0, 30.0, 12.0, 100.0 / 12.0},
        {0.0, 12.0, 12.0, 100.0 / 12.0},
        {1e-6, 7.0, 7.0, 100.0 / 7.0},
        // Not below the threshold: the limit itself, but too slow to take any time.
        {kEps, 7.0, kEps, 0.0},
        // Neither speed: driven at 50 km/h rather than standing or reversing.
        {0.0, 0.0, 13.88888888888889, 7.2},
        {0.0, -3.0, 13.88888888888889, 7.2},
        {0.0, 1e-6, 13.88888888888889, 7.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.free);
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, {{{A, B}, c.limit, c.free, 100}})), 0);
        EXPECT_DOUBLE_EQ(s.GetSpeedOnLink(0), c.speed);
        EXPECT_DOUBLE_EQ(s.GetSpeed(), c.speed);
        EXPECT_DOUBLE_EQ(s.GetTimeOnLink(0), c.seconds);
    }
    RouteSimulator s;
    // In a fixed speed mode the link is not consulted, so the limit of 12.5 has no effect and an
    // index past the last link still gets an answer.
    ASSERT_EQ(s.StartRouteDemo(NorthRoute(2, 12.5, esm::datatypes::ETransportMode_Pedestrian)), 0);
    EXPECT_DOUBLE_EQ(s.GetSpeedOnLink(0), 1.38);
    EXPECT_DOUBLE_EQ(s.GetSpeedOnLink(5), 1.38); // past the last link
}

TEST_F(RouteSimulatorTest, DurationSumsTheTruncatedLinkTimes)
{
    struct Case {
        ETransportMode mode;
        std::vector<LinkSpec> links;
        int64 millis;
    };
    // Row by row: 1000 / 20 + 500 / 10 = 100 s; 10 / 3 s cut to 3333 ms; 50 s plus 500 m at the
    // fallback speed, 36 s; a link too slow to count, 0; and 1500 m at the bike's fixed 5 m/s, 300
    // s, whatever the limits.
    const Case cases[] = {
        {esm::datatypes::ETransportMode_Car, {{{A, B}, 20, 0, 1000}, {{B, C}, 10, 0, 500}}, 100000},
        {esm::datatypes::ETransportMode_Truck, {{{A, B}, 0, 3, 10}}, 3333},
        {esm::datatypes::ETransportMode_Car, {{{A, B}, 20, 0, 1000}, {{B, C}, 0, 0, 500}}, 86000},
        {esm::datatypes::ETransportMode_Car, {{{A, B}, kEps, 0, 1000}}, 0},
        {esm::datatypes::ETransportMode_Bike, {{{A, B}, 20, 0, 1000}, {{B, C}, 10, 0, 500}}, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.millis);
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(Route(c.mode, c.links)), 0);
        EXPECT_EQ(s.GetSimDurationInMillis(), c.millis);
    }
    EXPECT_EQ(RouteSimulator().GetSimDurationInMillis(), 0);
}

TEST_F(RouteSimulatorTest, CarLinkWithoutSpeedsIsDrivenForwardAtFiftyKilometresAnHour)
{
    // The second link's free speed is negative and its limit 0.
    RouteSimulator s;
    // On the same meridian as A and B, so that the difference of two distances from B is the
    // distance driven between them.
    const Vec2<double> e{11.0, 48.003};
    ASSERT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, {{{A, B}, 50, 0, 111}, {{B, C, e}, 0, -3, 222}})), 0);
    // The wall clock stays put in this test; movement depends on the simulation time alone.
    int64 t = g_now;
    s.GetData(esm::datatypes::DT_Position, t += 3000); // about 150 m: onto the second link
    ASSERT_EQ(s.GetLinkIndex(), 1u);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 13.88888888888889);
    const double before = Dist(B, s.GetCurrentPosition());
    s.GetData(esm::datatypes::DT_Position, t += 1000);
    EXPECT_NEAR(Dist(B, s.GetCurrentPosition()) - before, 13.8889, 0.05);
}

TEST_F(RouteSimulatorTest, MovingAPointUsesTheMatchingSphere)
{
    // 1000 m is 0.008993201943346867 degree of arc; east at 60 degrees twice that in longitude.
    RouteSimulator s;
    // A bearing the function cannot return, so the check below fails if the heading is not
    // written.
    double heading = -1;
    // The second point gives the direction and not the distance: it lies a whole degree away,
    // about 111 km, and the move is still 1000 m.
    Vec2<double> p = s.ProjectPosition_Move(Vec2<double>(11.0, 48.0), Vec2<double>(11.0, 49.0), 1000, heading);
    EXPECT_NEAR(heading, 0.0, 1e-9);
    EXPECT_NEAR(p.x, 11.0, 1e-9);
    EXPECT_NEAR(p.y, 48.0 + 0.008993201943346867, 1e-8);

    // The bearing towards a point on the same parallel need not be exactly 90, so the expected
    // offsets are split by the sine and cosine of the heading returned.
    p = s.ProjectPosition_Move(Vec2<double>(11.0, 60.0), Vec2<double>(11.1, 60.0), 1000, heading);
    EXPECT_NEAR(heading, 90.0, 0.05);
    EXPECT_NEAR(p.x - 11.0, 0.01798640388669373 * std::sin(heading * M_PI / 180), 1e-8);
    EXPECT_NEAR(p.y - 60.0, 0.008993201943346867 * std::cos(heading * M_PI / 180), 1e-8);

    // South-west: a negative bearing is brought into [0, 360).
    p = s.ProjectPosition_Move(Vec2<double>(11.0, 48.0), Vec2<double>(10.99, 47.99), 10, heading);
    EXPECT_GT(heading, 180.0);
    EXPECT_LT(heading, 270.0);
    EXPECT_LT(p.x, 11.0);
    EXPECT_LT(p.y, 48.0);
}

// The distance is passed by reference and comes back as what could not be driven, 0 when all of it
// was used. The flag decides whether the vehicle is moved or the point is merely looked up.
TEST_F(RouteSimulatorTest, ProjectionForwardCrossesSegmentsAndLinks)
{
    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(CornerRoute()), 0);
    const double ab = Dist(A, B), bc = Dist(B, C), cd = Dist(C, D);

    // Looking ahead moves nothing and changes no speed.
    double d = ab + bc + 30;
    Vec2<double> p = s.ProjectPosition(d, false);
    EXPECT_EQ(d, 0.0);
    EXPECT_NEAR(Dist(C, p), 30, 0.2);
    EXPECT_EQ(s.GetCurrentPosition(), A);
    EXPECT_EQ(s.GetLinkIndex(), 0u);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 10.0);

    // The look-ahead left the vehicle on A, so this distance counts from A again: 50 m past B,
    // which is the second segment of the same link.
    d = ab + 50;
    p = s.ProjectPosition(d, true);
    EXPECT_EQ(s.GetLinkIndex(), 0u);
    EXPECT_EQ(s.GetSegmentIndex(), 1);
    EXPECT_NEAR(Dist(B, p), 50, 0.2);
    EXPECT_EQ(s.GetCurrentPosition(), p);
    EXPECT_NEAR(s.GetHeading(), 0.0, 1e-6);

    d = Dist(p, C) + 30;
    p = s.ProjectPosition(d, true);
    EXPECT_EQ(s.GetLinkIndex(), 1u);
    EXPECT_EQ(s.GetSegmentIndex(), 0);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 20.0);
    EXPECT_NEAR(s.GetHeading(), 90.0, 0.01);
    EXPECT_NEAR(Dist(C, p), 30, 0.2);

    // Beyond the end: on the final point, the rest left over.
    d = Dist(p, D) + 40;
    p = s.ProjectPosition(d, true);
    EXPECT_EQ(p, D);
    EXPECT_NEAR(d, 40, 1e-6);
    EXPECT_EQ(s.GetLinkIndex(), 1u);
    // Standing on the final point, a further move forward has nowhere to go and gives the same
    // point again.
    d = 5;
    EXPECT_EQ(s.ProjectPosition(d, true), D);
    (void)cd;
}

TEST_F(RouteSimulatorTest, ProjectionBackwardKeepsTheSpeedAndStopsAtTheStart)
{
    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(CornerRoute()), 0);
    // Puts the vehicle 30 m into the second link, where the speed is 20 m/s, so that moving back
    // onto the 10 m/s link would show a change of speed.
    double d = Dist(A, B) + Dist(B, C) + 30;
    const Vec2<double> onSecond = s.ProjectPosition(d, true);
    ASSERT_DOUBLE_EQ(s.GetSpeed(), 20.0);
    const double heading = s.GetHeading();

    // Exactly onto a point: there, heading kept.
    d = -Dist(onSecond, C);
    EXPECT_EQ(s.ProjectPosition(d, true), C);
    EXPECT_DOUBLE_EQ(s.GetHeading(), heading);

    // From C back over B and 20 m further, which ends on the first segment. The heading turns to
    // 180, the way the vehicle moves, while the speed stays that of the second link.
    d = -(Dist(C, B) + 20);
    Vec2<double> p = s.ProjectPosition(d, true);
    EXPECT_EQ(s.GetLinkIndex(), 0u);
    EXPECT_EQ(s.GetSegmentIndex(), 0);
    EXPECT_NEAR(Dist(B, p), 20, 0.2);
    EXPECT_NEAR(s.GetHeading(), 180.0, 1e-6);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 20.0);

    d = -1000;
    p = s.ProjectPosition(d, true);
    EXPECT_EQ(p, A);
    // About 91 m were left to A, so roughly -909 of the -1000 comes back: the rest keeps its sign.
    EXPECT_NEAR(d, -1000 + Dist(A, B) - 20, 0.5);
    EXPECT_EQ(s.GetSegmentIndex(), 0);

    // Below the threshold nothing is looked at.
    d = 5e-6;
    EXPECT_EQ(s.ProjectPosition(d, true), A);
    EXPECT_EQ(d, 5e-6);
}

TEST_F(RouteSimulatorTest, ProjectionPassesOverLinksWithoutASegment)
{
    const Vec2<double> p{11.0005, 48.001}, e{11.0015, 48.003};
    RouteSimulator s;
    // The second link has a single point and the third none. The jump from B to the single point
    // uses up no distance, so the 5 m left after B are measured from that point, with the fourth
    // link's first segment aimed at D.
    ASSERT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car,
                                     {{{A, B}, 10, 0, 111}, {{p}, 15, 0, 0}, {{}, 0, 0, 0}, {{C, D, e}, 20, 0, 300}})),
              0);
    qortest::ScopedCaptureLog log;
    double d = Dist(A, B) + 5;
    Vec2<double> at = s.ProjectPosition(d, true);
    EXPECT_EQ(s.GetLinkIndex(), 3u);
    EXPECT_EQ(s.GetSegmentIndex(), 0);
    EXPECT_DOUBLE_EQ(s.GetSpeed(), 20.0);
    // From the single point on towards D.
    EXPECT_NEAR(Dist(p, at), 5, 0.05);

    d = -1000;
    at = s.ProjectPosition(d, true);
    EXPECT_EQ(at, A);
    EXPECT_EQ(s.GetLinkIndex(), 0u);
    // Links without a segment have to be passed over before the segment index is checked against
    // the shape; otherwise the assertion on the index would be logged in either direction.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());

    // Links without a segment at the end: the vehicle stays on the last one it can drive.
    RouteSimulator tail;
    ASSERT_EQ(tail.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, {{{A, B}, 10, 0, 111}, {{p}, 10, 0, 0}, {{}, 10, 0, 0}})), 0);
    d = 500;
    // The rest of the 500 m does not carry the vehicle onto the single point: with no segment to
    // follow, B is the end of the road.
    EXPECT_EQ(tail.ProjectPosition(d, true), B);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(RouteSimulatorTest, RouteWithoutAnySegmentStaysOnItsFirstPoint)
{
    struct Case {
        std::vector<LinkSpec> links;
        Vec2<double> start;
    };
    // The start comes from the first link alone. When that link is empty the vehicle is put at (0,
    // 0), even if the next link has a point, as in the last row.
    const Case cases[] = {
        {{{{A}, 10, 0, 0}}, A},
        {{{{B}, 10, 0, 0}, {{C}, 10, 0, 0}}, B},
        {{{{}, 10, 0, 0}}, Vec2<double>(0, 0)},
        {{{{}, 10, 0, 0}, {{C}, 10, 0, 0}}, Vec2<double>(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links.size());
        qortest::ScopedCaptureLog log;
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(Route(esm::datatypes::ETransportMode_Car, c.links)), 0);
        EXPECT_EQ(s.GetCurrentPosition(), c.start);
        EXPECT_EQ(s.GetHeading(), 0.0);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(s.GetData(esm::datatypes::DT_Position, g_now + 1000 * i));
        EXPECT_EQ(s.GetCurrentPosition(), c.start);
        EXPECT_EQ(s.GetSmoothedPosition(), c.start);
        EXPECT_EQ(s.GetHeading(), 0.0);
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
}

TEST_F(RouteSimulatorTest, ShapeShrunkUnderTheVehicleIsReportedAndNotReadPast)
{
    for (double distance : {10.0, -10.0}) {
        SCOPED_TRACE(distance);
        pz::shared_ptr<RouteObjectImpl> route = NorthRoute(5);
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(route), 0);
        // The segments are about 111 m long, so 350 m ends in the fourth one, index 3. The shape
        // is then cut down to a single segment, which leaves that index out of range.
        double d = 350;
        ASSERT_EQ(s.ProjectPosition(d, true), s.GetCurrentPosition());
        ASSERT_EQ(s.GetSegmentIndex(), 3);
        const Vec2<double> at = s.GetCurrentPosition();
        // Two points left; the storage of the old ones is kept, so a read past them finds stale points.
        RouteLinkImpl* link = static_cast<RouteLinkImpl*>(route->GetLink(0));
        link->Reset();
        link->AddPointToGeometry(48.0, 11.0);
        link->AddPointToGeometry(48.001, 11.0);

        // Opened after the shape has changed and before the move, so the one line expected is that
        // of the move itself.
        qortest::ScopedCaptureLog log;
        d = distance;
        EXPECT_EQ(s.ProjectPosition(d, true), at);
        EXPECT_EQ(s.GetCurrentPosition(), at);
        // The distance comes back whole, which tells the caller that nothing was driven.
        EXPECT_EQ(d, distance);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u);
        // Compares the text of the asserted condition after the first bar, so rewording that
        // condition in the simulator breaks this test.
        EXPECT_EQ(lines[0].substr(lines[0].find('|') + 1), "segmInx < TLinkGeo.size() - 1");
    }
}

TEST_F(RouteSimulatorTest, SmoothingAveragesFivePointsAroundTheVehicle)
{
    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(NorthRoute(3)), 0);
    double d = 100;
    s.ProjectPosition(d, true);
    const Vec2<double> at = s.GetCurrentPosition();
    s.SmoothPosition();
    // (-4 - 1 + 0 + 6 + 12.5) / 5 = 2.7 m ahead, facing along the road.
    EXPECT_NEAR(Dist(at, s.GetSmoothedPosition()), 2.7, 0.02);
    EXPECT_GT(s.GetSmoothedPosition().y, at.y);
    EXPECT_NEAR(s.GetSmoothedHeading(), 0.0, 1e-6);
    // The points around the vehicle are looked up without moving it; otherwise smoothing would
    // itself drive the vehicle on.
    EXPECT_EQ(s.GetCurrentPosition(), at);

    // 3 m before the end the look-ahead stops on the final point: (-4 - 1 + 0 + 3 + 3) / 5.
    const Vec2<double> end{11.0, 48.002};
    d = Dist(at, end) - 3;
    s.ProjectPosition(d, true);
    s.SmoothPosition();
    EXPECT_NEAR(Dist(s.GetCurrentPosition(), s.GetSmoothedPosition()), 0.2, 0.02);
    EXPECT_NEAR(Dist(end, s.GetSmoothedPosition()), 2.8, 0.02);

    // Round a corner the course is that from the point 4 m behind to the mean.
    RouteSimulator corner;
    ASSERT_EQ(corner.StartRouteDemo(CornerRoute()), 0);
    // 2 m before the corner the points behind still lie on the north street and those ahead on the
    // east one. The course therefore falls between 0 and 90, and the bounds of 10 and 80 rule out
    // both streets' own bearings.
    d = Dist(A, B) + Dist(B, C) - 2;
    corner.ProjectPosition(d, true);
    corner.SmoothPosition();
    double back = -4;
    const Vec2<double> behind = corner.ProjectPosition(back, false);
    EXPECT_NEAR(corner.GetSmoothedHeading(), Bearing(behind, corner.GetSmoothedPosition()), 1e-9);
    EXPECT_GT(corner.GetSmoothedHeading(), 10.0);
    EXPECT_LT(corner.GetSmoothedHeading(), 80.0);
}

TEST_F(RouteSimulatorTest, FirstEstimateOnlyStoresTheClocks)
{
    RouteSimulator s;
    // There is no earlier time to measure from, so the 5000 must be stored as a starting point and
    // not counted as a step of 5 s.
    s.EstimateSpeedMultiplier(5000);
    EXPECT_EQ(s.GetLastSimTime(), 5000);
    EXPECT_EQ(s.GetLastSystemTime(), g_now);
    EXPECT_EQ(s.GetElapsed(), 0);
    EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), 1.0);
}

TEST_F(RouteSimulatorTest, MultiplierScalesTheReportedSpeed)
{
    struct Case {
        int simStep;     // ms of simulation per 10 ms of wall clock
        double multiplier;
        double reported; // at 12.5 m/s
    };
    // The reported speed uses the multiplier rounded to a whole number: 2.6 gives 3 x 12.5 = 37.5,
    // 1.6 gives 25, and 1.2 and 0.8 both give 12.5. The 0.5 is not rounded and halves the speed.
    const Case cases[] = {
        {20, 2.0, 25.0}, {26, 2.6, 37.5}, {12, 1.2, 12.5}, {5, 0.5, 6.25}, {8, 0.8, 12.5}, {16, 1.6, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simStep);
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(NorthRoute(30)), 0);
        int64 t = g_now;
        pz::shared_ptr<esm::datatypes::IData> data;
        for (int i = 0; i < 99; ++i) {
            g_now += 10;
            data = s.GetData(esm::datatypes::DT_Position, t += c.simStep);
        }
        // 990 ms of wall clock: no estimate yet.
        EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), 1.0);
        // The hundredth step completes 1000 ms of wall clock, and the estimate is the simulated
        // time over it: with steps of 26 ms, 2600 / 1000 = 2.6.
        g_now += 10;
        data = s.GetData(esm::datatypes::DT_Position, t += c.simStep);
        EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), c.multiplier);
        ASSERT_TRUE(data);
        EXPECT_DOUBLE_EQ(data->CastPtr<esm::datatypes::IPosition>()->GetSpeed(), c.reported);
    }
}

TEST_F(RouteSimulatorTest, LongGapsAreLeftOutOfTheEstimateButDriven)
{
    struct Case {
        int64 wallGap, simGap;
    };
    // One gap in the wall clock alone, one in the simulation time alone and one in both, each over
    // 5 s. A long step on either side is enough to leave it out of the estimate.
    for (const Case& c : {Case{6000, 20}, Case{10, 6000}, Case{5001, 5001}}) {
        SCOPED_TRACE(c.wallGap);
        RouteSimulator s;
        ASSERT_EQ(s.StartRouteDemo(NorthRoute(30)), 0);
        int64 t = g_now;
        for (int i = 0; i < 50; ++i) {
            g_now += 10;
            s.GetData(esm::datatypes::DT_Position, t += 20);
        }
        const Vec2<double> before = s.GetCurrentPosition();
        g_now += c.wallGap;
        s.GetData(esm::datatypes::DT_Position, t += c.simGap);
        // The gap is driven in full, 6000 ms being 75 m. The tolerance is 1 cm plus half a percent
        // of the distance.
        EXPECT_NEAR(Dist(before, s.GetCurrentPosition()), c.simGap * 12.5 / 1000, 0.01 + c.simGap * 12.5e-6 * 5);
        EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), 1.0);
        // These 500 ms complete the second begun by the 500 ms before the gap. Had the simulated
        // gap of 6000 ms been counted, the result would be far above 2.
        for (int i = 0; i < 50; ++i) {
            g_now += 10;
            s.GetData(esm::datatypes::DT_Position, t += 20);
        }
        // Only the short steps count: 2000 ms of simulation over 1000 ms of wall clock.
        EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), 2.0);
    }
}

TEST_F(RouteSimulatorTest, RecordIsASimulatedFixAtTheSmoothedPosition)
{
    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(NorthRoute(3)), 0);
    // 2 s at 12.5 m/s is 25 m. The reported latitude lies another 2.7 m ahead because the record
    // carries the smoothed position, not the vehicle's own.
    const int64 t = g_now + 2000;
    pz::shared_ptr<esm::datatypes::IData> data = s.GetData(esm::datatypes::DT_Position, t);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetType(), esm::datatypes::DT_Position);
    pz::shared_ptr<esm::datatypes::IPosition> p = data->CastPtr<esm::datatypes::IPosition>();
    ASSERT_TRUE(p);
    // The returned record is the simulator's own result object; the cast brings both pointers to
    // the same type before they are compared.
    EXPECT_EQ(p.get(), static_cast<esm::datatypes::IPosition*>(s.GetResult().get()));
    EXPECT_EQ(p->GetAcquisitionTimestamp(), t);
    EXPECT_EQ(p->GetSatelliteTime(), t);
    EXPECT_EQ(p->GetProvider(), esm::datatypes::LP_Provider5);
    EXPECT_DOUBLE_EQ(p->GetLatitude(), s.GetSmoothedPosition().y);
    EXPECT_DOUBLE_EQ(p->GetLongitude(), s.GetSmoothedPosition().x);
    EXPECT_NEAR(p->GetLatitude(), 48.0 + (25 + 2.7) / 111200, 2e-6);
    EXPECT_EQ(p->GetAltitude(), 0.0);
    EXPECT_DOUBLE_EQ(p->GetCourse(), s.GetSmoothedHeading());
    EXPECT_DOUBLE_EQ(p->GetSpeed(), 12.5);
    EXPECT_EQ(p->GetHorizontalAccuracy(), 0.0);
    EXPECT_EQ(p->GetVerticalAccuracy(), 0.0);
    EXPECT_EQ(p->GetSpeedAccuracy(), 5.0);
    EXPECT_EQ(p->GetCourseAccuracy(), 30.0);
    EXPECT_EQ(p->GetFixQuality(), esm::datatypes::FQ_Quality3);
    pz::shared_ptr<esm::datatypes::IMapMatchPosition> match = p->GetMapMatchPosition();
    // The match object is there but empty, so a reader can ask it without a null check and learns
    // that the simulation has matched no link.
    ASSERT_TRUE(match);
    EXPECT_FALSE(match->HasMatchedLink());
    EXPECT_FALSE(match->HasLanes());
}

TEST_F(RouteSimulatorTest, GetDataAdvancesByTheElapsedSimulationTime)
{
    RouteSimulator idle;
    EXPECT_FALSE(idle.GetData(esm::datatypes::DT_Position, g_now));

    RouteSimulator s;
    ASSERT_EQ(s.StartRouteDemo(NorthRoute(3)), 0);
    // Another type of data gives nothing and must not use up the time asked for: the first step
    // below asks for the same 16 ms and still has to move the vehicle.
    EXPECT_FALSE(s.GetData(esm::datatypes::DT_Temperature, g_now + 16));
    int64 t = g_now;
    Vec2<double> last = s.GetCurrentPosition();
    for (int i = 0; i < 20; ++i) {
        g_now += 16;
        ASSERT_TRUE(s.GetData(esm::datatypes::DT_Position, t += 16));
        // 16 ms at 12.5 m/s.
        EXPECT_NEAR(Dist(last, s.GetCurrentPosition()), 0.2, 0.002);
        last = s.GetCurrentPosition();
    }
    // The same time again, then an earlier one: no move, multiplier kept.
    const double multiplier = s.GetSpeedMultiplier();
    g_now += 16;
    ASSERT_TRUE(s.GetData(esm::datatypes::DT_Position, t));
    EXPECT_EQ(s.GetCurrentPosition(), last);
    EXPECT_DOUBLE_EQ(s.GetSpeedMultiplier(), multiplier);
    g_now += 16;
    // A time 500 ms back must not drive the vehicle in reverse, although the projection itself
    // accepts negative distances. A record is still returned.
    ASSERT_TRUE(s.GetData(esm::datatypes::DT_Position, t - 500));
    EXPECT_EQ(s.GetCurrentPosition(), last);
    // With no simulated time gained by the last request there is nothing to drive, and the move
    // says so by its result.
    EXPECT_FALSE(s.MovePosition());
}

} // namespace RouteSimulator_test
} // namespace

// Placing a point on a route link, by projecting a position and by a share of the link's
// length, with the request flags deciding what the record keeps.
#include <Platform/Math/Math.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace RDRouteLinkMatch_test {

using MatchTest = qortest::PlatformTest;

struct Point {
    double lat, lon;
};

// A link through the points in order, with its stored distance and speed.
void Shape(CRDRouteLink& link, const std::vector<Point>& points, uint32 distanceM = 0, double speedMS = 10.0)
{
    for (const Point& p : points) {
        CCoordinate* c = new CCoordinate();
        c->SetLatitude(p.lat);
        c->SetLongitude(p.lon);
        link.m_geometryRaw.push_back(c);
    }
    link.m_timeDistance.Assign(0, distanceM);
    link.m_attributes.m_dSpeedMS = speedMS;
}

double Metres(const Point& a, const Point& b)
{
    double d = 0.0;
    pz::Math<double>::GetDistWGS84(pz::Vec2<double>(a.lon, a.lat), pz::Vec2<double>(b.lon, b.lat), d);
    return d;
}

CCoordinate At(const Point& p)
{
    CCoordinate c;
    c.SetLatitude(p.lat);
    c.SetLongitude(p.lon);
    return c;
}

// The record is the calling thread's, whichever link asks.
const CRDMatchInformation& M() { return CRDRouteLink().GetMatchInformation(); }

// Eastward along 52 N, about 68.6 m a step.
const Point P0{52.0, 13.000}, P1{52.0, 13.001}, P2{52.0, 13.002}, P3{52.0, 13.003};

TEST_F(MatchTest, ProjectionOnTheSecondCoordinateStaysWithTheFirstSegment)
{
    CRDRouteLink link;
    Shape(link, {P0, P1, P2}, 1000);
    ASSERT_TRUE(link.Match(At(P1), nullptr, 0x7F));
    EXPECT_TRUE(M().IsValid());
    EXPECT_NEAR(M().GetProjectedDistanceM(), 0.0, 1e-6);
    EXPECT_EQ(M().GetSegment(), 0u);
    EXPECT_NEAR(M().GetPartialDistanceM(), Metres(P0, P1), 1e-6);
    EXPECT_NEAR(M().GetPartialTimeS(), Metres(P0, P1) / 10.0, 1e-6);
    EXPECT_NEAR(M().GetRatio(), Metres(P0, P1) / 1000.0, 1e-9);
    EXPECT_NEAR(M().GetProjectedCoordinate().GetLongitude(), P1.lon, 1e-9);
    EXPECT_EQ(M().m_nFlags, 0x7Fu);
}

TEST_F(MatchTest, ProjectionSkipsZeroLengthSegments)
{
    // The repeated first point is neither tried nor counted: the second real segment is 1.
    CRDRouteLink link;
    Shape(link, {P0, P0, P1, P2}, 1000);
    const Point off{52.0001, 13.0015};
    ASSERT_TRUE(link.Match(At(off), nullptr, 0x46));
    EXPECT_EQ(M().GetSegment(), 1u);
    EXPECT_NEAR(M().GetPartialDistanceM(), Metres(P0, P1) + Metres(P1, Point{52.0, 13.0015}), 0.05);
    EXPECT_NEAR(M().GetProjectedDistanceM(), Metres(off, Point{52.0, 13.0015}), 0.05);
}

TEST_F(MatchTest, BearingsStayWithinAFullCircle)
{
    struct Case {
        Point a, b;
        double forward, reverse;
    } cases[] = {
        {P0, P1, 90.0, 270.0},
        {P1, P0, 270.0, 90.0},
        {Point{52.0, 13.0}, Point{52.001, 13.0}, 0.0, 180.0},
        {Point{52.001, 13.0}, Point{52.0, 13.0}, 180.0, 0.0},
    };
    for (const Case& c : cases) {
        CRDRouteLink link;
        Shape(link, {c.a, c.b});
        ASSERT_TRUE(link.Match(At(c.a), nullptr, 0x18));
        for (double angle : {M().GetForwardAngle(), M().GetReverseAngle()}) {
            EXPECT_GE(angle, 0.0);
            EXPECT_LT(angle, 360.0);
        }
        // Due north may come out a hair below 360.
        EXPECT_NEAR(std::fmod(M().GetForwardAngle() + 0.5, 360.0) - 0.5, c.forward, 0.01);
        EXPECT_NEAR(std::fmod(M().GetReverseAngle() + 0.5, 360.0) - 0.5, c.reverse, 0.01);
    }
}

TEST_F(MatchTest, FewerThanTwoCoordinatesMatchNothing)
{
    CRDRouteLink full, lone, none;
    Shape(full, {P0, P1});
    Shape(lone, {P0});
    for (const CRDRouteLink* link : {&lone, &none}) {
        ASSERT_TRUE(full.Match(At(P0), nullptr, 0x7F));
        ASSERT_TRUE(M().IsValid());
        EXPECT_FALSE(link->Match(At(P0), nullptr, 0x7F));
        // The failed match still reset the record.
        EXPECT_FALSE(M().IsValid());
        ASSERT_TRUE(full.Match(At(P0), nullptr, 0x7F));
        EXPECT_FALSE(link->Match(0.5, 0x7F));
        EXPECT_FALSE(M().IsValid());
    }
}

TEST_F(MatchTest, FractionPlacesThePointAlongTheWholeGeometry)
{
    // A repeated point in the middle: the fraction form counts its zero-length segment.
    CRDRouteLink link;
    Shape(link, {P0, P1, P1, P2, P3}, 10000);
    const double L = Metres(P0, P1) + Metres(P1, P2) + Metres(P2, P3);
    struct Case {
        double ratio;
        bool ok;
        uint32 segment;
        double lon;
    } cases[] = {
        {0.0, true, 0, P0.lon},
        {0.25, true, 0, 13.00075},
        {0.5, true, 2, 13.0015},
        {1.0, true, 3, P3.lon},
        {1.5, false, 0, 0.0},
        {-0.1, false, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        ASSERT_EQ(link.Match(c.ratio, 0x7F), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(M().IsValid());
            continue;
        }
        EXPECT_EQ(M().GetSegment(), c.segment);
        EXPECT_NEAR(M().GetProjectedCoordinate().GetLongitude(), c.lon, 1e-7);
        EXPECT_NEAR(M().GetProjectedCoordinate().GetLatitude(), 52.0, 1e-7);
        EXPECT_NEAR(M().GetPartialDistanceM(), c.ratio * L, 1e-6);
        EXPECT_EQ(M().GetProjectedDistanceM(), 0.0);
        EXPECT_NEAR(M().GetRatio(), c.ratio * L / 10000.0, 1e-9);
    }
}

TEST_F(MatchTest, RatioAndTimeStayBounded)
{
    // The stored distance (100 m) is shorter than the geometry (about 137 m); the speed is 0.
    CRDRouteLink link;
    Shape(link, {P0, P1, P2}, 100, 0.0);
    ASSERT_TRUE(link.Match(1.0, 0x04));
    EXPECT_EQ(M().GetRatio(), 1.0);
    EXPECT_EQ(M().GetPartialTimeS(), 0.0);
    ASSERT_TRUE(link.Match(At(P2), nullptr, 0x24));
    EXPECT_EQ(M().GetRatio(), 1.0);
    EXPECT_EQ(M().GetPartialTimeS(), 0.0);
    ASSERT_TRUE(link.Match(At(P1), nullptr, 0x04));
    EXPECT_NEAR(M().GetRatio(), Metres(P0, P1) / 100.0, 1e-9);
}

// What each flag stores, the others left as reset.
TEST_F(MatchTest, EachFlagStoresOnlyItsValues)
{
    CRDRouteLink link;
    Shape(link, {P0, P1, P2}, 1000);
    const Point off{52.0002, 13.0015};
    struct Case {
        uint32 flag;
        bool coordinate, projected, partial, forward, reverse, ratio, segment;
    } cases[] = {
        {0x01, true, false, false, false, false, false, false},
        {0x02, false, true, false, false, false, false, false},
        {0x04, false, false, true, false, false, true, false},
        {0x08, false, false, false, true, false, false, false},
        {0x10, false, false, false, false, true, false, false},
        {0x20, false, false, false, false, false, true, false},
        {0x40, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // Everything first, so that a value the record kept from before would show.
        ASSERT_TRUE(link.Match(At(off), nullptr, 0x7F));
        ASSERT_TRUE(link.Match(At(off), nullptr, c.flag));
        EXPECT_EQ(M().IsValid(), c.flag != 0x20);
        EXPECT_EQ(M().m_nFlags, c.flag);
        EXPECT_EQ(M().GetProjectedCoordinate().IsValid(), c.coordinate);
        EXPECT_EQ(M().GetProjectedDistanceM() > 1.0, c.projected);
        EXPECT_EQ(M().GetPartialDistanceM() > 1.0, c.partial);
        EXPECT_EQ(M().GetPartialTimeS() > 0.1, c.partial);
        EXPECT_EQ(M().GetForwardAngle() > 1.0, c.forward);
        EXPECT_EQ(M().GetReverseAngle() > 1.0, c.reverse);
        EXPECT_EQ(M().GetRatio() > 0.01, c.ratio);
        EXPECT_EQ(M().GetSegment() == 1u, c.segment);
        // The same flags on the fraction form.
        ASSERT_TRUE(link.Match(0.75, c.flag));
        EXPECT_EQ(M().IsValid(), c.flag != 0x20);
        EXPECT_EQ(M().GetProjectedCoordinate().IsValid(), c.coordinate);
        EXPECT_EQ(M().GetRatio() > 0.01, c.ratio);
        EXPECT_EQ(M().GetSegment() == 1u, c.segment);
    }
}

} // namespace RDRouteLinkMatch_test
} // namespace

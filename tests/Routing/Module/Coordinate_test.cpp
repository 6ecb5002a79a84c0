#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteWaypoint.h>

#include <gtest/gtest.h>

namespace {

// Degrees to engine units round half away from zero; units back to degrees divide exactly.
TEST(RoutingCoordinate, EngineUnitsRoundHalfAwayFromZero)
{
    struct Case {
        double degrees;
        int units;
    } cases[] = {
        {1.0, 3200000},   {-1.0, -3200000},  {0.5 / 3200000.0, 1},     {-0.5 / 3200000.0, -1},
        {0.49 / 3200000.0, 0}, {-0.49 / 3200000.0, 0}, {45.123456, 144395059},
    };
    for (const Case& c : cases) {
        CCoordinate coordinate;
        coordinate.Assign(pz::Vec2<double>(-c.degrees, c.degrees));
        EXPECT_EQ(c.units, coordinate.Vec2iN().y) << c.degrees;
        EXPECT_EQ(-c.units, coordinate.Vec2iN().x) << c.degrees;
    }
    CCoordinate back;
    back.AssignN(pz::Vec2<int>(-3200000, 1600000));
    EXPECT_EQ(0.5, back.GetLatitude());
    EXPECT_EQ(-1.0, back.GetLongitude());
    EXPECT_TRUE(back.IsValid());
}

// A coordinate is valid once both latitude and longitude were given; the flags survive copies
// through the interface.
TEST(RoutingCoordinate, ValidOnceBothAreGiven)
{
    CCoordinate c;
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(c.HasAltitude());
    EXPECT_EQ(-32640.0, c.GetAltitude());
    c.SetLatitude(10);
    EXPECT_FALSE(c.IsValid());
    c.SetLongitude(20);
    EXPECT_TRUE(c.IsValid());
    c.SetAltitude(300);
    EXPECT_TRUE(c.HasAltitude());

    CRouteWaypoint wp(7);
    EXPECT_FALSE(wp.GetCoordinate().IsValid());
    wp.SetCoordinateOnLink(static_cast<const ICoordinate&>(c));
    EXPECT_TRUE(wp.GetCoordinateOnLink().IsValid());
    EXPECT_TRUE(wp.GetCoordinateOnLink().HasAltitude());
    EXPECT_EQ(10.0, wp.GetCoordinateOnLink().GetLatitude());
    EXPECT_EQ(~uint64(0), wp.GetLinkUUID());
    EXPECT_EQ(-1, wp.m_trackPartIndex);
    EXPECT_EQ(-1.0, wp.GetHeadingOnLink());
}

} // namespace

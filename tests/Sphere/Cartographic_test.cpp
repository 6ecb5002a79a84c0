// Longitude, latitude and altitude: the round trip through the world frame and the field copies.
#include <Sphere/Cartographic.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace Cartographic_test {

TEST(CartographicValues, ThroughTheWorldFrame)
{
    Cartesian3 c;
    Cartesian3::fromElements(2, 0, 0, c);
    Cartographic g;
    Cartographic::fromCartesian(c, g);
    EXPECT_NEAR(g.longitude, 0, 1e-12);
    EXPECT_NEAR(g.latitude, 0, 1e-12);
    // The point is 2 radii from the centre, so its altitude is (2 - 1) * 6371000. Metres are large
    // numbers, hence the looser tolerance than for degrees.
    EXPECT_NEAR(g.altitude, 6371000, 1e-6);
    Cartesian3 back;
    Cartographic::toCartesian(g, back);
    EXPECT_NEAR(back.x, 2, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
    EXPECT_NEAR(back.z, 0, 1e-12);

    // West of Greenwich comes out negative, not above 180.
    Cartesian3::fromElements(0, -0.5, 0.5, c);
    Cartographic::fromCartesian(c, g);
    EXPECT_NEAR(g.longitude, -90, 1e-12);
    EXPECT_NEAR(g.latitude, 45, 1e-12);
    // The point's length is about 0.707, inside the unit sphere, which puts it roughly 1,866 km
    // below the surface.
    EXPECT_LT(g.altitude, 0);
}

TEST(CartographicValues, FieldCopies)
{
    Cartographic g;
    // The vector holds longitude, latitude and altitude in that order. The values are copied
    // without conversion, so exact comparison holds.
    Cartographic::fromLongitudeLatitudeDegreesAltMeters(pz::Vec3<double>(10, 20, 30), g);
    pz::Vec3<double> v;
    Cartographic::toLongitudeLatitudeDegreesAltMeters(g, v);
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, 20);
    EXPECT_EQ(v.z, 30);
    pz::Vec2<double> ll;
    Cartographic::toLongitudeLatitudeDegrees(g, ll);
    EXPECT_EQ(ll.x, 10);
    EXPECT_EQ(ll.y, 20);

    Cartographic h;
    Cartographic::fromLongitudeLatitudeDegrees(pz::Vec2<double>(10, 20), h);
    EXPECT_EQ(h.altitude, 0);
    // g still has altitude 30 while the two-component form gave h 0; equals therefore takes
    // altitude into account.
    EXPECT_FALSE(Cartographic::equals(g, h));
    h.altitude = 30;
    EXPECT_TRUE(Cartographic::equals(g, h));

    // Only the two angles are converted to degrees; the altitude of 5 passes through unchanged.
    Cartographic::fromRadians(std::acos(-1.0), -std::acos(-1.0) / 4, 5, h);
    EXPECT_NEAR(h.longitude, 180, 1e-12);
    EXPECT_NEAR(h.latitude, -45, 1e-12);
    EXPECT_EQ(h.altitude, 5);
}

} // namespace Cartographic_test
} // namespace

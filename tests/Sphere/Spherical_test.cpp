// Longitude, latitude and radius in the caller's radius units.
#include <Sphere/Spherical.h>
#include <gtest/gtest.h>

namespace {
namespace Spherical_test {

TEST(SphericalValues, UnitsAndTheWorldFrame)
{
    EXPECT_EQ(Spherical::radiusUnitsToMeters(2, 1000, 3), 6000);
    EXPECT_EQ(Spherical::metersToRadiusUnits(6000, 1000, 3), 18);

    // 1000 m per unit, scale 2: a point 1.5 units out lies 3000 m from the centre.
    Cartesian3 c;
    Cartesian3::fromElements(0, 0, -1.5, c);
    Spherical s;
    Spherical::fromCartesian(c, s, 1000, 2);
    EXPECT_NEAR(s.latitude, -90, 1e-12);
    EXPECT_NEAR(s.radius, 3000, 1e-9);

    Spherical::fromLongitudeLatitudeDegreesRadiusMeters(pz::Vec3<double>(-90, 0, 3000), s);
    Spherical::toCartesian(s, c, 1000, 2);
    EXPECT_NEAR(c.x, 0, 1e-12);
    EXPECT_NEAR(c.y, -6, 1e-12);
    EXPECT_NEAR(c.z, 0, 1e-12);

    pz::Vec3<double> v;
    Spherical::toLongitudeLatitudeDegreesRadiusMeters(s, v);
    EXPECT_EQ(v.x, -90);
    EXPECT_EQ(v.z, 3000);
    Spherical t = s;
    EXPECT_TRUE(Spherical::equals(s, t));
    t.radius += 1;
    EXPECT_FALSE(Spherical::equals(s, t));
}

} // namespace Spherical_test
} // namespace

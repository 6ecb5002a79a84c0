// The world-frame point type: its constructors from angles and its vector operations, lerp's
// offset form among them.
#include <Sphere/Cartesian3.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace Cartesian3_test {

// Builds a point by value, since fromElements fills an out parameter; this lets the tests nest
// points directly inside calls such as cross and dot.
Cartesian3 Make(double x, double y, double z)
{
    Cartesian3 c;
    Cartesian3::fromElements(x, y, z, c);
    return c;
}

// The tolerance is absolute and absorbs trigonometric rounding: the cosine of 90 degrees comes out
// near 6e-17 in double, not zero.
void ExpectNear(const Cartesian3& c, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(c.x, x, 1e-12) << what;
    EXPECT_NEAR(c.y, y, 1e-12) << what;
    EXPECT_NEAR(c.z, z, 1e-12) << what;
}

TEST(Cartesian3Values, FromAngles)
{
    Cartesian3 c;
    // Longitude 90 on the equator points along +y, so radius 3 lands on (0, 3, 0).
    Cartesian3::fromDegreesAndRadius(90, 0, 3, c);
    ExpectNear(c, 0, 3, 0, "degrees and radius");
    Cartesian3::fromRadiansAndRadius(0, std::acos(-1.0) / 2, 2, c);
    ExpectNear(c, 0, 0, 2, "radians and radius");
    // 6,371 km up is one more radius.
    Cartesian3::fromDegreesAndAltitude(0, 0, 6371000, c);
    ExpectNear(c, 2, 0, 0, "degrees and altitude");
    // Altitude 0 lies on the unit sphere, so longitude pi gives x = -1.
    Cartesian3::fromRadiansAndAltitude(std::acos(-1.0), 0, 0, c);
    ExpectNear(c, -1, 0, 0, "radians and altitude");
}

TEST(Cartesian3Values, VectorOperations)
{
    const Cartesian3 a = Make(1, 0, 0);
    const Cartesian3 b = Make(3, 0, 0);
    Cartesian3 out;
    Cartesian3::lerp(a, b, 0.5, out);
    // The offset from a, not the midpoint (2, 0, 0).
    ExpectNear(out, 1, 0, 0, "lerp");

    Cartesian3::subtract(a, b, out);
    ExpectNear(out, -2, 0, 0, "subtract");
    Cartesian3::add(a, b, out);
    ExpectNear(out, 4, 0, 0, "add");
    // Right-handed: x cross y is +z, and swapping the operands would give -1.
    Cartesian3::cross(a, Make(0, 1, 0), out);
    ExpectNear(out, 0, 0, 1, "cross");
    Cartesian3::negate(Make(1, -2, 3), out);
    ExpectNear(out, -1, 2, -3, "negate");
    Cartesian3::multiplyByScalar(Make(1, -2, 3), 2, out);
    ExpectNear(out, 2, -4, 6, "scale");
    Cartesian3::normalize(Make(0, 3, 4), out);
    ExpectNear(out, 0, 0.6, 0.8, "normalize");

    // Exact comparison works here: 9 + 16 = 25 has an exact root.
    EXPECT_EQ(Cartesian3::magnitude(Make(0, 3, 4)), 5);
    EXPECT_EQ(Cartesian3::distance(a, b), 2);
    EXPECT_EQ(Cartesian3::dot(Make(1, 2, 3), Make(4, 5, 6)), 32);
    // The second vector's length of 7 must not affect the angle.
    EXPECT_NEAR(Cartesian3::angleBetween(a, Make(0, 0, 7)), std::acos(-1.0) / 2, 1e-15);
    EXPECT_TRUE(Cartesian3::equals(a, Make(1, 0, 0)));
    // equals has no tolerance: even a difference of 1e-300 counts.
    EXPECT_FALSE(Cartesian3::equals(a, Make(1, 0, 1e-300)));

    pz::Vec3<double> v;
    Cartesian3::toElements(Make(1, 2, 3), v);
    Cartesian3::fromElements(v, out);
    EXPECT_TRUE(Cartesian3::equals(out, Make(1, 2, 3)));
}

} // namespace Cartesian3_test
} // namespace

#include <Platform/Math/Math.h>

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
namespace MathWGS84_test {

namespace {

using pz::Math;
using pz::Vec2;
using Md = Math<double>;

constexpr double kDeg = 0.017453292519943295;

// Moves the calling thread's latitude cosine cache to exactly this latitude (radians).
void PinCosine(double latitude)
{
    Md::GetCosLatitude(latitude + 1.0);
    Md::GetCosLatitude(latitude);
}

double AngleError(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// ---------------------------------------------------------------------------------------------

TEST(MathWGS84, WorkedDistancesAndBearings)
{
    double d = -1, a = -1;
    Md::GetDistWGS84(0, 0, 0, 1, d);
    EXPECT_NEAR(d, 111319.49, 0.005);
    Md::GetAngleWGS84(0, 0, 0, 1, a);
    EXPECT_NEAR(a, 90, 1e-12);
    Md::GetAngleWGS84(0, 0, -1, 0, a);
    EXPECT_EQ(a, 180);

    // Both differences below 0.02: the flat path, on the sphere of 6371010 m.
    Md::GetDistWGS84(50, 8, 50.01, 8, d);
    EXPECT_NEAR(d, 6371010 * 0.01 * kDeg, 0.01);
    EXPECT_NEAR(d, 1111.95, 0.005);
    double flat;
    Md::GetLinearDistWGS84(50, 8, 50.01, 8, flat);
    EXPECT_EQ(d, flat);
    // 0.03 takes the ellipsoid.
    Md::GetDistWGS84(50, 8, 50.03, 8, d);
    EXPECT_NEAR(d, 3336.88, 0.005);
    double ga, gd;
    Md::GetGeodesicDistAndAngleWGS84(50, 8, 50.03, 8, ga, gd);
    EXPECT_EQ(d, gd);

    Md::GetDistAndAngleWGS84(0, 0, 0, 1, d, a);
    EXPECT_NEAR(d, 111319.49, 0.005);
    EXPECT_NEAR(a, 90, 1e-12);
    EXPECT_EQ(int(Md::GetDistWGS84(0.0, 0.0, 0.0, 1.0)), 111319);

    // Identical points: 0 and 0.
    d = a = -1;
    Md::GetDistAndAngleWGS84(12.5, 7, 12.5, 7, d, a);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(a, 0);
}

TEST(MathWGS84, Vec2FormsTakeLongitudeAsX)
{
    const Vec2<double> origin(0, 0), east(1, 0), north(0, 1);
    double d, a;
    Md::GetDistWGS84(origin, east, d);
    EXPECT_NEAR(d, 111319.49, 0.005);
    Md::GetDistWGS84(origin, north, d);
    EXPECT_NEAR(d, 110574.39, 0.01) << "a degree of latitude is shorter than one of longitude on the equator";
    // Angle first in this overload.
    Md::GetDistAndAngleWGS84(origin, east, a, d);
    EXPECT_NEAR(a, 90, 1e-12);
    EXPECT_NEAR(d, 111319.49, 0.005);
    Md::GetAngleWGS84(origin, north, a);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(int(Md::GetDistWGS84(origin, east)), 111319);
}

TEST(MathWGS84, IntUnitIsHundredThousandthDegree)
{
    using Mi = Math<int>;
    double d, a;
    Mi::GetDistWGS84(0, 0, 0, 100000, d);
    EXPECT_NEAR(d, 111319.49, 0.005);
    EXPECT_EQ(Mi::GetDistWGS84(0, 0, 0, 100000), 111319);
    EXPECT_EQ(Mi::GetDistWGS84(Vec2<int>(0, 0), Vec2<int>(100000, 0)), 111319);
    Mi::GetAngleWGS84(0, 0, 0, 100000, a);
    EXPECT_NEAR(a, 90, 1e-12);
    // Neighbouring units are never "short" in int: the ellipsoid answers, about 1.11 m.
    EXPECT_FALSE(Mi::GetIsShortDistance(5000000, 800000, 5000001, 800000));
    Mi::GetDistWGS84(5000000, 800000, 5000001, 800000, d);
    double ga, gd;
    Mi::GetGeodesicDistAndAngleWGS84(5000000, 800000, 5000001, 800000, ga, gd);
    EXPECT_EQ(d, gd);
    EXPECT_NEAR(d, 1.1119, 0.001);
    // Extreme coordinates neither trap nor hang.
    Mi::GetDistAndAngleWGS84(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, d, a);
    Mi::GetLinearDistAndAngleWGS84(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, a, d);

    float fd = Math<float>::GetDistWGS84(0.f, 0.f, 0.f, 1.f);
    EXPECT_NEAR(fd, 111319.49f, 0.01f);
}

TEST(MathWGS84, ShortDistanceIsStrictInBothCoordinates)
{
    struct Case {
        double L1, O1, L2, O2;
        bool isShort;
    };
    const Case cases[] = {
        {50, 8, 50.01, 8.01, true},
        {50, 8, 50.03, 8, false},
        {50, 8, 50, 8.03, false},
        {0, 0, 0.0199, -0.0199, true},
        {0, 0, 0.02, 0, false}, // strict
        {0, 0, 0, -0.02, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md::GetIsShortDistance(c.L1, c.O1, c.L2, c.O2), c.isShort) << c.L2 << " " << c.O2;
}

TEST(MathWGS84, FlatBearings)
{
    struct Case {
        double L2, O2, angle;
    };
    // From (50, 8), 0.01 degree away.
    const Case cases[] = {{50.01, 8, 0}, {50, 8.01, 90}, {49.99, 8, 180}, {50, 7.99, -90}};
    for (const Case& c : cases) {
        double a;
        Md::GetLinearAngleWGS84(50, 8, c.L2, c.O2, a);
        EXPECT_NEAR(a, c.angle, 1e-9) << c.L2 << " " << c.O2;
    }
    double a, d;
    Md::GetLinearDistAndAngleWGS84(50, 8, 49.99, 8, a, d);
    EXPECT_EQ(a, -180) << "without the final correction due south stays -180";
    EXPECT_NEAR(d, 1111.95, 0.005);
    // Through the dispatcher the single-function form is corrected.
    Md::GetAngleWGS84(50, 8, 49.99, 8, a);
    EXPECT_EQ(a, 180);
    // North-east: the flat bearing scales longitude by the latitude's cosine.
    Md::GetLinearAngleWGS84(60, 8, 60.01, 8.02, a);
    EXPECT_NEAR(a, 45, 0.1);
}

// A repeated query is answered from the cache: the flat result depends on the latitude cosine
// cached when it was computed, so moving that cosine in between shows whether it was recomputed.
TEST(MathWGS84, RepeatsComeFromTheCacheAndOneBitRecomputes)
{
    const double L1 = 50, O1 = 8, L2 = 50.01, O2 = 8.015;
    const double phi = L1 * kDeg;
    const double O2bit = std::nextafter(O2, 9.0);

    PinCosine(phi - 0.0015); // within the cache tolerance of phi: used as is
    double d1, a1, dd1, da1;
    Md::GetDistWGS84(L1, O1, L2, O2, d1);
    Md::GetAngleWGS84(L1, O1, L2, O2, a1);
    Md::GetDistAndAngleWGS84(L1, O1, L2, O2, dd1, da1);

    PinCosine(phi);
    double fresh, freshAngle;
    Md::GetLinearDistWGS84(L1, O1, L2, O2, fresh);
    Md::GetLinearAngleWGS84(L1, O1, L2, O2, freshAngle);
    ASSERT_GT(std::fabs(fresh - d1), 0.5) << "the fixture must make the two cosines tell apart";

    // Identical points answer 0 and leave the caches alone.
    double z;
    Md::GetDistWGS84(1, 2, 1, 2, z);
    Md::GetAngleWGS84(1, 2, 1, 2, z);
    Md::GetDistAndAngleWGS84(1, 2, 1, 2, z, z);

    double d2, a2, dd2, da2;
    Md::GetDistWGS84(L1, O1, L2, O2, d2);
    Md::GetAngleWGS84(L1, O1, L2, O2, a2);
    Md::GetDistAndAngleWGS84(L1, O1, L2, O2, dd2, da2);
    EXPECT_EQ(d2, d1);
    EXPECT_EQ(a2, a1);
    EXPECT_EQ(dd2, dd1);
    EXPECT_EQ(da2, da1);

    double d3, a3, dd3, da3;
    Md::GetDistWGS84(L1, O1, L2, O2bit, d3);
    Md::GetAngleWGS84(L1, O1, L2, O2bit, a3);
    Md::GetDistAndAngleWGS84(L1, O1, L2, O2bit, dd3, da3);
    EXPECT_NEAR(d3, fresh, 1e-6);
    EXPECT_NEAR(dd3, fresh, 1e-6);
    EXPECT_NE(d3, d1);
    EXPECT_NEAR(a3, freshAngle, 1e-6);
    EXPECT_NEAR(da3, freshAngle, 1e-6);
    EXPECT_NE(a3, a1);
}

TEST(MathWGS84, CosineCacheTolerance)
{
    using Td = pz::Trig<double>;
    PinCosine(0.5);
    EXPECT_EQ(Md::GetCosLatitude(0.5 + 0.0017), Td::cos(0.5, Td::eFast)) << "within the tolerance: the cached cosine";
    EXPECT_EQ(Md::GetCosLatitude(0.5 - 0.0017), Td::cos(0.5, Td::eFast));
    EXPECT_EQ(Md::GetCosLatitude(0.5 - 0.0018), Td::cos(0.5 - 0.0018, Td::eFast)) << "beyond it: recomputed";
    // int: whole radians, any difference recomputes.
    EXPECT_EQ(Math<int>::GetCosLatitude(1), pz::Trig<double>::cos(1.0, pz::Trig<double>::eFast));
    EXPECT_EQ(Math<int>::GetCosLatitude(0), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Against GeographicLib's solution on the same ellipsoid.

TEST(MathWGS84, GeodesicMatchesGeographicLib)
{
    const GeographicLib::Geodesic& geod = GeographicLib::Geodesic::WGS84();
    std::mt19937_64 gen(20261219);
    std::uniform_real_distribution<double> u(-1, 1), lon(-180, 180);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const double L1 = std::asin(u(gen)) / kDeg, L2 = std::asin(u(gen)) / kDeg;
        const double O1 = lon(gen), O2 = lon(gen);
        double s12, azi1, azi2;
        const double a12 = geod.Inverse(L1, O1, L2, O2, s12, azi1, azi2);
        if (a12 > 179)
            continue; // nearly antipodal: below
        double angle, dist;
        Md::GetGeodesicDistAndAngleWGS84(L1, O1, L2, O2, angle, dist);
        ASSERT_NEAR(dist, s12, 0.01) << L1 << " " << O1 << " " << L2 << " " << O2;
        ASSERT_LT(AngleError(angle, azi1) * kDeg * s12, 0.1) << L1 << " " << O1 << " " << L2 << " " << O2;
        ++compared;
    }
    EXPECT_GT(compared, 19000);
}

// Nearly antipodal points: the iteration must either settle on the true geodesic or answer 0 and
// 0, never an unsettled distance as if it were one.
TEST(MathWGS84, NearlyAntipodalNeverAnswersUnsettled)
{
    const GeographicLib::Geodesic& geod = GeographicLib::Geodesic::WGS84();
    auto check = [&](double L1, double O1, double L2, double O2, int& answered) {
        double s12, azi1, azi2;
        geod.Inverse(L1, O1, L2, O2, s12, azi1, azi2);
        double angle, dist;
        Md::GetGeodesicDistAndAngleWGS84(L1, O1, L2, O2, angle, dist);
        if (dist == 0 && angle == 0)
            return;
        ++answered;
        EXPECT_NEAR(dist, s12, 0.01) << L1 << " " << O1 << " " << L2 << " " << O2;
        EXPECT_LT(AngleError(angle, azi1) * kDeg * s12, 0.1) << L1 << " " << O1 << " " << L2 << " " << O2;
    };
    int answered = 0;
    // The equatorial antipodes: ten passes leave it at 19903593 m, 100 km short of 20003931.
    check(0, 0, 0, 180, answered);
    check(0, 0, 0.5, 179.5, answered);
    check(-30, 0, 29.9, 179.8, answered);
    check(10, 0, -10.05, 179.9, answered);
    check(0, 0, 0, 179.5, answered);
    check(41.41, 2.17, -41.29, -177.22, answered);
    const int beforePoles = answered;
    check(90, 0, -90, 0, answered); // pole to pole settles at once, along a meridian
    check(89.5, 10, -89, -170, answered);
    EXPECT_EQ(answered, beforePoles + 2);
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> lat(-80, 80), near(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        const double L1 = lat(gen);
        check(L1, 0, -L1 + near(gen), 180 + near(gen), answered);
    }
    // Most settle within the bounded passes (about 1640 of these 2006).
    EXPECT_GT(answered, 1500);
}

} // namespace

} // namespace MathWGS84_test
} // namespace

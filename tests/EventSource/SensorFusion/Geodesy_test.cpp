/*
 * Pins down the numeric edges of the flat-earth helpers: which coordinates are accepted, distance
 * and course between two points, angle folding, and the cached cosine of latitude. Angles are in
 * radians, distances in metres. Free functions and the matching TLatLon methods are held to the
 * same expectations. Only the cosine depends on earlier calls, so the order of calls in its test
 * matters.
 */
#include <EventSource/SensorFusion/Geodesy.h>

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {
namespace Geodesy_test {

using namespace esm::sf;

// Latitude and longitude both within about 1e-9 of this value count as out of bounds; a longitude
// of minus one degree with another latitude is accepted.
constexpr double kMinusOneDegree = -0.017453292519943295;

// The two checks are independent: (0, 0) is in bounds but not valid, while latitude 1.6 is valid
// but out of bounds. The bounds are pi / 2 and pi, each widened by 1e-5.
TEST(FusionCoordinates, ValidityAndBounds)
{
    struct Case {
        double lat, lon;
        bool valid, inBounds;
    } cases[] = {
        {0, 0, false, true},
        {0, 0.0001, true, true},
        // The single-precision threshold lies just below 1e-5: 1e-5 itself counts as a position.
        {1e-5, 0, true, true},
        {9.9e-6, 0, false, true},
        {1.6, 0, true, false},
        {1.5708063, 0, true, true},
        {1.5708064, 0, true, false},
        {0, 3.1416026, true, true},
        {0, -3.1416027, true, false},
        {kMinusOneDegree, kMinusOneDegree, true, false},
        {kMinusOneDegree + 5e-10, kMinusOneDegree - 5e-10, true, false},
        {kMinusOneDegree + 2e-9, kMinusOneDegree, true, true},
        {0, kMinusOneDegree, true, true},
    };
    // One NaN coordinate is enough to make the pair invalid, whichever side it is on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ValidCoordinates(nan, 0.5));
    EXPECT_FALSE(ValidCoordinates(0.5, nan));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        EXPECT_EQ(ValidCoordinates(c.lat, c.lon), c.valid);
        EXPECT_EQ(TLatLon(c.lat, c.lon).ValidCoordinates(), c.valid);
        EXPECT_EQ(CoordinatesInBounds(c.lat, c.lon), c.inBounds);
        EXPECT_EQ(TLatLon(c.lat, c.lon).CoordinatesInBounds(), c.inBounds);
    }
}

TEST(FusionDistance, FlatEarthMetres)
{
    EXPECT_NEAR(DistanceBetween(0.5, 0.2, 0.5 + 1e-5, 0.2), 63.7101f, 0.002f);
    EXPECT_EQ(DistanceBetween(0.5, 0.2, 0.5, 0.2), 0.0f);
    // An out-of-bounds point on either side gives 0, the same answer as for identical points, so
    // the distance alone does not tell a caller which it was.
    EXPECT_EQ(DistanceBetween(0.5, 0.2, 3.5, 0.0), 0.0f);
    EXPECT_EQ(DistanceBetween(3.5, 0.0, 0.5, 0.2), 0.0f);
    // East-west is shortened by the cosine of the first point's latitude.
    const double lat = 1.0;
    EXPECT_NEAR(DistanceBetween(lat, 0.1, lat, 0.1 + 1e-5), 63.7101 * std::cos(lat), 0.002);
    // North leg 191.1 m, east leg 254.8 * cos(1) = 137.7 m, together about 235.6 m.
    EXPECT_NEAR(TLatLon(lat, 0.1).DistanceBetween(TLatLon(lat + 3e-5, 0.1 + 4e-5)),
                std::hypot(3e-5 * 6371010.0, 4e-5 * 6371010.0 * std::cos(lat)), 0.01);
}

TEST(FusionCourse, CompassPointsAndBounds)
{
    const float pi = 3.14159265f;
    struct Case {
        // Offsets from the point (0.3, 0.1). The north-east case divides by the cosine so that
        // both legs are equally long on the ground.
        double dLat, dLon;
        float course;
    } cases[] = {
        {0, 1e-5, pi / 2},
        {1e-5, 0, 6.2831855f}, // due north is 2 pi, not 0
        {-1e-5, 0, pi},
        {0, -1e-5, 3 * pi / 2},
        {1e-5, 1e-5 / std::cos(0.3), pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dLat << ", " << c.dLon);
        EXPECT_NEAR(CourseBetween(0.3, 0.1, 0.3 + c.dLat, 0.1 + c.dLon), c.course, 2e-6f);
        EXPECT_NEAR(TLatLon(0.3, 0.1).CourseBetween(TLatLon(0.3 + c.dLat, 0.1 + c.dLon)), c.course, 2e-6f);
    }
    EXPECT_EQ(CourseBetween(0.3, 0.1, 0.3 + 1e-5, 0.1), 6.2831855f);
    // Out-of-bounds input gives 0, which stays distinct from due north because that is reported as
    // 2 pi.
    EXPECT_EQ(CourseBetween(0.3, 0.1, 1.6, 0.1), 0.0f);
    EXPECT_EQ(CourseBetween(0.3, 3.2, 0.3, 0.1), 0.0f);
}

// Beside the ellipsoid's geodesic on pairs up to 10 km apart anywhere below 80 degrees: the
// sphere of the flat-earth formulas differs by at most about 0.6 % and 0.3 degrees of course.
TEST(FusionDistance, CloseToTheGeodesic)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    // The fixed seed repeats the same pairs on every run. Longitudes stop at 179 because 10 km at
    // 80 degrees spans only about 0.52 degrees, so no pair straddles the 180 degree meridian.
    std::mt19937_64 gen(441);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-179, 179), az(-180, 180), dist(5, 10000);
    const double deg = M_PI / 180;
    for (int i = 0; i < 20000; ++i) {
        const double lat1 = lat(gen), lon1 = lon(gen), s12 = dist(gen), azi = az(gen);
        double lat2, lon2;
        g.Direct(lat1, lon1, azi, s12, lat2, lon2);
        const float d = DistanceBetween(lat1 * deg, lon1 * deg, lat2 * deg, lon2 * deg);
        const float course = CourseBetween(lat1 * deg, lon1 * deg, lat2 * deg, lon2 * deg);
        ASSERT_NEAR(d, s12, 0.007 * s12) << lat1 << " " << lon1 << " " << azi;
        // The course lies in (0, 2 pi] and azi in [-180, 180], so the difference is folded by
        // whole turns before it is compared.
        ASSERT_NEAR(std::remainder(course / deg - azi, 360.0), 0.0, 0.35) << lat1 << " " << lon1 << " " << azi;
    }
}

TEST(FusionAngles, CourseNormalisation)
{
    const float twoPiF = 6.2831855f;
    // The float 2 pi written out as a double. It is about 1.7e-7 above the true value, enough for
    // the exact comparisons below to show which constant was added.
    const double twoPiAsFloat = 6.2831854820251465;
    struct Case {
        float in, out;
    } floats[] = {
        {0.0f, twoPiF},
        {-1.0f, -1.0f + twoPiF},
        {-13.0f, -13.0f + twoPiF + twoPiF + twoPiF},
        {7.0f, 7.0f - twoPiF},
        {twoPiF, twoPiF},
        {1.0f, 1.0f},
        {50.0f, 50.0f - 7 * twoPiF},
        {50.5f, 50.5f},
        {-60.0f, -60.0f},
    };
    for (const Case& c : floats) {
        SCOPED_TRACE(c.in);
        // Folding 50 takes seven float subtractions, each of which may round, hence the tolerance
        // for large inputs. Small ones must match exactly. 50.5 and -60 come back unfolded, so the
        // result is not in range for every input.
        EXPECT_NEAR(NormalizeCourse(c.in), c.out, std::fabs(c.in) > 10 ? 1e-5f : 0.0f);
    }
    // Doubles add the float 2 pi too, against the double bound 2 pi + 1e-5.
    EXPECT_EQ(NormalizeCourse(-1.0), -1.0 + twoPiAsFloat);
    EXPECT_EQ(NormalizeCourse(6.28319), 6.28319);
    // 2 pi + 1e-5 is about 6.2831953: 6.28319 lies below it and stays, 6.2832 lies above and wraps
    // to about 1.45e-5.
    EXPECT_EQ(NormalizeCourse(6.2832), 6.2832 - twoPiAsFloat);
    EXPECT_EQ(NormalizeCourse(1e-6), 1e-6 + twoPiAsFloat);
}

// The result lies in about (-pi + 1e-5, pi + 1e-5], so half a turn comes out positive from either
// side. Magnitudes somewhat above 50 are returned unchanged.
TEST(FusionAngles, WrappedDifferenceInOperandPrecision)
{
    const float twoPiF = 6.2831855f;
    const double twoPi = 2 * M_PI;
    struct FloatCase {
        float in, out;
    } floats[] = {
        {4.0f, 4.0f - twoPiF},
        {-4.0f, -4.0f + twoPiF},
        {3.1416f, 3.1416f},   // within pi + 1e-5
        {-3.1415927f, -3.1415927f + twoPiF},
        {13.0f, 13.0f - twoPiF - twoPiF},
        {0.5f, 0.5f},
        {51.0f, 51.0f},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WrapAngleDifference(c.in), c.out);
    }
    struct DoubleCase {
        double in, out;
    } doubles[] = {
        {4.0, 4.0 - twoPi},
        {-M_PI, M_PI},
        {-3.1415826, -3.1415826},
        {3.1416026535895405, 3.1416026535895405},
        {3.14160266, 3.14160266 - twoPi},
        {-50.0, -50.0 + 8 * twoPi},
        {-50.1, -50.1},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.in);
        // -50 needs eight turns to reach 0.265. Adding them singly rounds differently from one
        // multiplication, so a few units in the last place are allowed.
        EXPECT_DOUBLE_EQ(WrapAngleDifference(c.in), c.out);
    }
}

TEST(FusionCosine, CacheReachAndRefresh)
{
    // The cache belongs to this thread; start far from every latitude below.
    CosLatitude(-1.5);
    const double c8005 = CosLatitude(0.8005);
    EXPECT_NEAR(c8005, std::cos(0.8005), 1e-6);
    // Exact equality shows that the stored value was returned: the true cosines of 0.8 and 0.8005
    // differ by about 0.00036.
    EXPECT_EQ(CosLatitude(0.8), c8005);         // 0.0005 rad away: cached
    EXPECT_EQ(CosLatitude(0.8005 + 0.00087 - 1e-12), c8005);
    EXPECT_EQ(CosLatitude(3.5), c8005);         // beyond pi + 1e-5: cached, not stored
    EXPECT_EQ(CosLatitude(-3.2), c8005);
    const double c802 = CosLatitude(0.802);     // 0.0015 away: refreshed
    EXPECT_NEAR(c802, std::cos(0.802), 1e-6);
    // 0.8018 is 0.0002 from 0.802 but 0.0013 from 0.8005, so this holds only if the refresh also
    // moved the stored latitude.
    EXPECT_EQ(CosLatitude(0.8018), c802);
    // Just inside pi + 1e-5, so it is computed afresh even though it is no real latitude.
    EXPECT_NEAR(CosLatitude(3.1416), std::cos(3.1416), 1e-6);
}

} // namespace Geodesy_test
} // namespace

// The point of map matching: null points and validity, equality, the per-thread cosine cache, and
// the flat-earth distance, course, angle and foot point (the distance beside GeographicLib).
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Trig.h>

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace {
namespace LatLon_test {

using esm::mm::TLatLon;

constexpr double kDeg = 0.017453292519943295;
constexpr double R = 6371010.0;

double FastCos(double lat)
{
    return pz::Trig<double>::cos(lat, pz::Trig<double>::eFast);
}

// Runs f on a thread of its own, whose cache holds its initial pair (0, 1.0).
template <class F> void OnFreshThread(F f)
{
    std::thread thread(f);
    thread.join();
}

TEST(TLatLonValidity, NullPointsAndRanges)
{
    const double eps = 9.999999747378752e-6;
    struct Row {
        double lat, lon;
        bool valid, degValid;
    } rows[] = {
        {0, 2e-5, true, true},          {1e-6, -1e-6, false, false}, {eps, -eps, false, false},
        {2 * eps, 0, true, true},       {91, 0, true, false},        {0, 181, true, false},
        {-90, 180, true, true},         {90.0000001, 0, true, false},
    };
    for (const Row& r : rows) {
        const TLatLon p(r.lat, r.lon);
        EXPECT_EQ(p.CoordinatesValid(), r.valid) << r.lat << ", " << r.lon;
        EXPECT_EQ(p.DegCoordinatesValid(), r.degValid) << r.lat << ", " << r.lon;
    }
}

TEST(TLatLonEquality, ToleranceOnEachAxisAndNaN)
{
    const TLatLon p(0.7, 0.2);
    struct Row {
        double dLat, dLon;
        bool equal;
    } rows[] = {{0, 0, true}, {5e-9, 5e-9, true}, {-5e-9, 5e-9, true}, {1e-8, 0, false}, {0, 1e-8, false},
                {0, -1e-8, false}};
    for (const Row& r : rows) {
        const TLatLon q(p.m_lat + r.dLat, p.m_lon + r.dLon);
        EXPECT_EQ(p == q, r.equal) << r.dLat << ", " << r.dLon;
        EXPECT_EQ(p != q, !r.equal) << r.dLat << ", " << r.dLon;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const TLatLon& q : {TLatLon(nan, 0.2), TLatLon(0.7, nan)}) {
        EXPECT_FALSE(p == q);
        EXPECT_FALSE(p != q);
        EXPECT_FALSE(q == q);
        EXPECT_FALSE(q != q);
    }
}

TEST(TLatLonUnits, ConversionFactorsAndRangeTest)
{
    EXPECT_EQ(TLatLon(1, -2).toRad().m_lat, 0.017453292519943295);
    EXPECT_EQ(TLatLon(1, -2).toRad().m_lon, -2 * 0.017453292519943295);
    EXPECT_EQ(TLatLon(1, -2).toDeg().m_lat, 57.29577951308232);
    EXPECT_EQ(TLatLon(1, -2).toDeg().m_lon, -2 * 57.29577951308232);

    const TLatLon a(0.5, 0.5);
    EXPECT_TRUE(TLatLon::IsPointWithinRange(a, TLatLon(0.5 + 3e-5, 0.5 - 4e-5)));
    EXPECT_FALSE(TLatLon::IsPointWithinRange(a, TLatLon(0.5 + 4e-5, 0.5 - 4.1e-5)));
    EXPECT_FALSE(TLatLon::IsPointWithinRange(a, TLatLon(0.5 + 9e-5, 0.5)));
}

TEST(TLatLonCosineCache, RefreshToleranceAndBypass)
{
    OnFreshThread([] {
        // Within 0.00087 of the initial latitude 0: the initial cosine 1.0.
        EXPECT_EQ(TLatLon::CosLatitude(0.0008), 1.0);
        EXPECT_EQ(TLatLon::CosLatitude(0.5), FastCos(0.5));
        EXPECT_EQ(TLatLon::CosLatitude(0.5008), FastCos(0.5)); // lags, not refreshed
        EXPECT_EQ(TLatLon::CosLatitude(0.5009), FastCos(0.5009));
        // Degrees passed by mistake: the old cosine, and the cached latitude stays 0.5009.
        EXPECT_EQ(TLatLon::CosLatitude(45.0), FastCos(0.5009));
        EXPECT_EQ(TLatLon::CosLatitude(-3.1416026535895405 - 1e-9), FastCos(0.5009));
        EXPECT_EQ(TLatLon::CosLatitude(0.5015), FastCos(0.5009));
        // pi + 1e-5 itself is still a latitude.
        EXPECT_EQ(TLatLon::CosLatitude(3.1416026535895405), FastCos(3.1416026535895405));
    });
}

TEST(TLatLonCosineCache, MetricOperationsUseTheirReferencePoint)
{
    OnFreshThread([] {
        const double east = 1e-4;
        // DistanceTo from this point: the cosine cached at 0.5 serves at 0.5008.
        TLatLon::CosLatitude(0.5);
        EXPECT_NEAR(TLatLon(0.5008, 0.1).DistanceTo(TLatLon(0.5008, 0.1 + east)), east * R * FastCos(0.5), 0.003);
        // From or to a null point nothing is measured and the cache stays.
        EXPECT_EQ(TLatLon(0, 0).DistanceTo(TLatLon(0.9, 0.1)), FLT_MAX);
        EXPECT_EQ(TLatLon(0.9, 0.1).DistanceTo(TLatLon(5e-6, -5e-6)), FLT_MAX);
        EXPECT_EQ(TLatLon::CosLatitude(0.5005), FastCos(0.5));
        // CourseTo refreshes with this point.
        TLatLon(1.1, 0.1).CourseTo(TLatLon(1.2, 0.2));
        EXPECT_EQ(TLatLon::CosLatitude(1.1), FastCos(1.1));
        // AngleBetween with the vertex, foot points with p1.
        TLatLon::AngleBetween(TLatLon(0.2, 0.1), TLatLon(0.3, 0.1), TLatLon(0.4, 0.1));
        EXPECT_EQ(TLatLon::CosLatitude(0.3), FastCos(0.3));
        TLatLon(0.2, 0.1).GetFootPoint(TLatLon(0.6, 0.1), TLatLon(0.7, 0.1));
        EXPECT_EQ(TLatLon::CosLatitude(0.6), FastCos(0.6));
        // DistanceToSegment: the foot point with p1, then the distance with this point.
        TLatLon(0.25, 0.1).DistanceToSegment(TLatLon(0.8, 0.1), TLatLon(0.9, 0.1));
        EXPECT_EQ(TLatLon::CosLatitude(0.25), FastCos(0.25));
    });
}

TEST(TLatLonDistance, IdenticalNullAndAntimeridian)
{
    const TLatLon p(0.8, 0.3);
    EXPECT_EQ(p.DistanceTo(p), 0.0f);
    // Positions within about 64 m of (0, 0) are no point.
    EXPECT_EQ(p.DistanceTo(TLatLon(9e-6, 0)), FLT_MAX);
    EXPECT_EQ(TLatLon(0, -9e-6).DistanceTo(p), FLT_MAX);
    EXPECT_LT(TLatLon(1.1e-5, 0).DistanceTo(TLatLon(0, 1.1e-5)), 100.0f);
    // No antimeridian wrap: 0.002 degree across +-180 measures the long way round.
    const TLatLon west = TLatLon(10, 179.999).toRad(), east = TLatLon(10, -179.999).toRad();
    EXPECT_GT(west.DistanceTo(east), 3.9e7f);
}

// Our distance beside the geodesic on the same sphere: within 0.5 % up to 5 km at latitudes 0, 45
// and 70, while the cached cosine lags behind the moving reference latitude.
TEST(TLatLonDistance, AgreesWithTheSphereGeodesicUpTo5Km)
{
    const GeographicLib::Geodesic sphere(R, 0);
    std::mt19937_64 gen(446);
    std::uniform_real_distribution<double> azimuth(-180, 180), length(1, 5000), jitter(-0.04, 0.04);
    for (double lat0 : {0.0, 45.0, 70.0}) {
        double worst = 0;
        for (int i = 0; i < 20000; ++i) {
            const double lat1 = lat0 + jitter(gen), lon1 = 10 + jitter(gen);
            double lat2, lon2;
            const double s12 = length(gen);
            sphere.Direct(lat1, lon1, azimuth(gen), s12, lat2, lon2);
            const float ours = TLatLon(lat1, lon1).toRad().DistanceTo(TLatLon(lat2, lon2).toRad());
            worst = std::max(worst, std::fabs(ours - s12) / s12);
        }
        EXPECT_LT(worst, 0.005) << "latitude " << lat0;
    }
}

TEST(TLatLonCourse, CompassPointsAndRange)
{
    const TLatLon a(0.7, 0.2);
    const double d = 1e-4;
    struct Row {
        double dLat, dLon;
        float course;
    } rows[] = {
        {d, 0, 6.2831855f},  {0, 0, 6.2831855f},   {0, d, 1.5707964f},
        {-d, 0, 3.1415927f}, {0, -d, 4.712389f},   {d, d / std::cos(0.7), 0.7853982f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(a.CourseTo(TLatLon(a.m_lat + r.dLat, a.m_lon + r.dLon)), r.course, 2e-6) << r.dLat << ", " << r.dLon;
    EXPECT_EQ(a.CourseTo(TLatLon(a.m_lat + d, a.m_lon)), 6.2831855f);
    EXPECT_EQ(a.CourseTo(a), 6.2831855f);
    EXPECT_EQ(a.CourseTo(TLatLon(a.m_lat - d, a.m_lon)), 3.1415927f);

    std::mt19937 gen(7);
    std::uniform_real_distribution<double> step(-1e-3, 1e-3);
    for (int i = 0; i < 10000; ++i) {
        const float c = a.CourseTo(TLatLon(a.m_lat + step(gen), a.m_lon + step(gen)));
        ASSERT_GE(c, 1e-5f);
        ASSERT_LE(c, 6.283195307179334);
    }
}

TEST(TLatLonCourse, NormalizeAndWrap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float in, normalized, wrapped;
    } rows[] = {
        {0.0f, 6.2831855f, 0.0f},
        {1e-6f, 1e-6f + 6.2831855f, 1e-6f},
        {-0.5f, -0.5f + 6.2831855f, -0.5f},
        {7.0f, 7.0f - 6.2831855f, 7.0f - 6.2831855f},
        {3.1416f, 3.1416f, 3.1416f},                                 // below pi + 1e-5
        {3.1417f, 3.1417f, 3.1417f - 6.2831855f},                    // above it
        {-3.14158f, -3.14158f + 6.2831855f, -3.14158f},              // above -pi + 1e-5
        {-3.1416f, -3.1416f + 6.2831855f, -3.1416f + 6.2831855f},
        {-20.0f, -20.0f + 4 * 6.2831855f, -20.0f + 3 * 6.2831855f},
        {50.0f, 50.0f - 7 * 6.2831855f, 50.0f - 8 * 6.2831855f},
        {51.0f, 51.0f, 51.0f},                                       // unknown: left alone
        {-60.0f, -60.0f, -60.0f},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(esm::mm::NormalizeCourse(r.in), r.normalized, 1e-5) << r.in;
        EXPECT_NEAR(esm::mm::WrapCourseDiff(r.in), r.wrapped, 1e-5) << r.in;
    }
    EXPECT_TRUE(std::isnan(esm::mm::NormalizeCourse(nan)));
    EXPECT_TRUE(std::isnan(esm::mm::WrapCourseDiff(nan)));
    EXPECT_EQ(esm::mm::NormalizeCourse(INFINITY), INFINITY);
}

TEST(TLatLonAngle, SignedClockwiseAtTheVertex)
{
    const TLatLon v(0.7, 0.2);
    const double d = 1e-4;
    const TLatLon north(v.m_lat + d, v.m_lon), south(v.m_lat - d, v.m_lon);
    const TLatLon east(v.m_lat, v.m_lon + d), west(v.m_lat, v.m_lon - d);
    EXPECT_NEAR(TLatLon::AngleBetween(north, v, east), 1.5707964f, 1e-6);
    EXPECT_NEAR(TLatLon::AngleBetween(north, v, west), -1.5707964f, 1e-6);
    EXPECT_NEAR(TLatLon::AngleBetween(east, v, north), -1.5707964f, 1e-6);
    EXPECT_NEAR(std::fabs(TLatLon::AngleBetween(north, v, south)), 3.1415927f, 1e-6);
    EXPECT_EQ(TLatLon::AngleBetween(north, v, north), 0.0f);
}

TEST(TLatLonFootPoint, InsideBeforeBeyondAndDegenerate)
{
    const TLatLon p1(0.5, 0.1), p2(0.5, 0.1 + 1e-4);
    float t = 7.0f;
    TLatLon f = TLatLon(0.5 + 2e-5, 0.1 + 2.5e-5).GetFootPointExt(p1, p2, t);
    EXPECT_NEAR(t, 0.25f, 1e-6);
    EXPECT_NEAR(f.m_lon, 0.1 + 2.5e-5, 1e-12);
    EXPECT_EQ(f.m_lat, 0.5);

    t = 7.0f;
    EXPECT_TRUE(TLatLon(0.5001, 0.1 - 1e-5).GetFootPointExt(p1, p2, t) == p1);
    EXPECT_EQ(t, 0.0f);
    t = 7.0f;
    EXPECT_TRUE(TLatLon(0.4999, 0.1 + 2e-4).GetFootPointExt(p1, p2, t) == p2);
    EXPECT_EQ(t, 1.0f);
    // A segment of one point: p1, t unwritten.
    t = 7.0f;
    f = TLatLon(0.6, 0.6).GetFootPointExt(p1, TLatLon(0.5 + 5e-9, 0.1), t);
    EXPECT_EQ(f.m_lat, p1.m_lat);
    EXPECT_EQ(f.m_lon, p1.m_lon);
    EXPECT_EQ(t, 7.0f);
    EXPECT_TRUE(TLatLon(0.6, 0.6).GetFootPoint(p1, p1) == p1);
}

TEST(TLatLonFootPoint, DistanceToSegment)
{
    const TLatLon p1(0.5, 0.1), p2(0.5, 0.1 + 1e-4);
    float t = 7.0f;
    EXPECT_NEAR(TLatLon(0.5 + 1e-5, 0.1 + 5e-5).DistanceToSegmentExt(p1, p2, t), 1e-5 * R, 1e-3);
    EXPECT_NEAR(t, 0.5f, 1e-6);
    EXPECT_NEAR(TLatLon(0.5, 0.1 - 1e-4).DistanceToSegment(p1, p2), 1e-4 * R * std::cos(0.5), 0.5);
    // From a null point, or to a foot point that is null.
    EXPECT_EQ(TLatLon(0, 0).DistanceToSegment(p1, p2), FLT_MAX);
    EXPECT_EQ(TLatLon(0.001, 0.001).DistanceToSegment(TLatLon(-1e-6, 0), TLatLon(0, 5e-6)), FLT_MAX);
}

} // namespace LatLon_test
} // namespace

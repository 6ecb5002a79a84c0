/*
 * Computes flat-earth distance and course between points given in radians, and wraps angles for
 * the rest of the fusion code. DistanceBetween and CourseBetween first reject out-of-bounds
 * points, then shrink the longitude difference by the cosine of the first point's latitude.
 * CosLatitude serves that cosine from a per-thread cache, so a result can depend slightly on
 * earlier calls on the same thread. The TLatLon methods forward to the free functions with their
 * own point first.
 */
#include <EventSource/SensorFusion/Geodesy.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>

#include <cmath>

namespace esm {
namespace sf {

namespace {

constexpr double kPiPlusEps = 3.1416026535895405;
constexpr double kHalfPiPlusEps = 1.570806326794644;
constexpr double kMinusOneDegree = -0.017453292519943295;
constexpr double kCacheReach = 0.00087;

// The latitude of the last computation and its cosine. One pair per thread: fusion instances run
// on different threads (the manager's tick, a catch-up on the API thread), and a pair shared
// without a lock could be read torn, giving the cosine of another latitude.
struct TCosCache {
    double latitude = 0.0;
    double cosine = 1.0;
};
thread_local TCosCache t_CosCache;

// Brings a course to between 1e-5 and about 2 pi. Due north comes out as 2 pi, not 0, which keeps
// it above the 1e-5 limit under which GpsHistory and KalmanFilter take a course as unknown.
template <class T> T NormalizeCourseT(T course)
{
    // Bounds the loops below to about eight steps; larger values come back unchanged.
    if (std::fabs(course) > 50)
        return course;
    const T twoPi = static_cast<T>(kTwoPiF);
    while (course < static_cast<T>(1e-5))
        course += twoPi;
    while (course > static_cast<T>(6.283195307179334))
        course -= twoPi;
    return course;
}

template <class T> T WrapAngleDifferenceT(T d, T twoPi)
{
    if (std::fabs(d) > 50)
        return d;
    // The lower limit lies just inside -pi and the upper one just outside +pi, so half a turn
    // comes out positive. For courses 0.1 and 6.2 the difference -6.1 becomes about 0.183.
    while (d < static_cast<T>(-3.1415826535900457))
        d += twoPi;
    while (d > static_cast<T>(kPiPlusEps))
        d -= twoPi;
    return d;
}

} // namespace

bool ValidCoordinates(double lat, double lon)
{
    // Without this test a NaN paired with a good coordinate would pass the || below.
    if (std::isnan(lat) || std::isnan(lon))
        return false;
    const double eps = static_cast<double>(1e-5f);
    return std::fabs(lat) > eps || std::fabs(lon) > eps;
}

bool CoordinatesInBounds(double lat, double lon)
{
    if (std::fabs(lat) > kHalfPiPlusEps || std::fabs(lon) > kPiPlusEps)
        return false;
    // Minus one degree on both axes counts as no position; on one axis alone it is accepted.
    if (std::fabs(lat - kMinusOneDegree) <= 1e-9 && std::fabs(lon - kMinusOneDegree) <= 1e-9)
        return false;
    return true;
}

double CosLatitude(double lat)
{
    TCosCache& cache = t_CosCache;
    // A cosine changes by no more than its argument, so reuse within kCacheReach costs at most
    // 0.00087. The initial pair, latitude 0 and cosine 1, is already a true one.
    if (std::fabs(lat) > kPiPlusEps || std::fabs(cache.latitude - lat) <= kCacheReach)
        return cache.cosine;
    cache.latitude = lat;
    cache.cosine = pz::Trig<double>::cos(lat, pz::Trig<double>::eFast);
    return cache.cosine;
}

float DistanceBetween(double lat1, double lon1, double lat2, double lon2)
{
    if (!CoordinatesInBounds(lat1, lon1) || !CoordinatesInBounds(lat2, lon2))
        return 0.0f;
    const double c = CosLatitude(lat1);
    const float north = static_cast<float>((lat2 - lat1) * kEarthRadius);
    const float east = static_cast<float>((lon2 - lon1) * kEarthRadius * c);
    const float s = east * east + north * north;
    // FastInvSqrt(0) is large but finite, so a point and itself give 0.
    return s * pz::Math<float>::FastInvSqrt(s);
}

float CourseBetween(double lat1, double lon1, double lat2, double lon2)
{
    if (!CoordinatesInBounds(lat1, lon1) || !CoordinatesInBounds(lat2, lon2))
        return 0.0f;
    const double c = CosLatitude(lat1);
    const double north = (lat2 - lat1) * kEarthRadius;
    const double east = (lon2 - lon1) * kEarthRadius * c;
    // atan(x, y) is atan2(y, x): courses run clockwise from north.
    const double course = pz::Trig<double>::atan(north, east, pz::Trig<double>::eStandard);
    return NormalizeCourse(static_cast<float>(course));
}

float NormalizeCourse(float course) { return NormalizeCourseT(course); }
double NormalizeCourse(double course) { return NormalizeCourseT(course); }
float WrapAngleDifference(float d) { return WrapAngleDifferenceT(d, kTwoPiF); }
double WrapAngleDifference(double d) { return WrapAngleDifferenceT(d, 2.0 * M_PI); }

bool TLatLon::ValidCoordinates() const { return sf::ValidCoordinates(latitude, longitude); }
bool TLatLon::CoordinatesInBounds() const { return sf::CoordinatesInBounds(latitude, longitude); }
float TLatLon::DistanceBetween(const TLatLon& other) const
{
    return sf::DistanceBetween(latitude, longitude, other.latitude, other.longitude);
}
float TLatLon::CourseBetween(const TLatLon& other) const
{
    return sf::CourseBetween(latitude, longitude, other.latitude, other.longitude);
}

} // namespace sf
} // namespace esm

#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>

#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double R = TLatLon::kEarthRadius;
constexpr double kEqualTolerance = 8e-9;
constexpr double kCacheTolerance = 0.00087;
// pi + 1e-5: beyond it the latitude cannot be radians.
constexpr double kCacheBypass = 3.1416026535895405;
constexpr double kCourseMax = 6.283195307179334; // 2 pi + 1e-5
constexpr float kUnknownCourse = 50.0f;

// One pair per thread, so no caller ever combines one latitude with another's cosine.
struct TCosCache {
    double lat;
    double cos;
};
thread_local TCosCache t_cosCache{0.0, 1.0};

inline double CachedCos(double lat)
{
    TCosCache& cache = t_cosCache;
    if (std::fabs(lat) > kCacheBypass)
        return cache.cos;
    if (std::fabs(cache.lat - lat) > kCacheTolerance) {
        cache.lat = lat;
        cache.cos = pz::Trig<double>::cos(lat, pz::Trig<double>::eFast);
    }
    return cache.cos;
}

// The flat-earth distance of the north and east offsets: squares in single precision and the fast
// root, a few multiplications per call.
inline float FlatDistance(double north, double east)
{
    const float y = static_cast<float>(north);
    const float x = static_cast<float>(east);
    const float d2 = x * x + y * y;
    return d2 * pz::Math<float>::FastInvSqrt(d2);
}

} // namespace

float NormalizeCourse(float course)
{
    if (std::fabs(course) <= kUnknownCourse) {
        while (course < kEpsilon)
            course += kTwoPiF;
        while (course > kCourseMax)
            course -= kTwoPiF;
    }
    return course;
}

float WrapCourseDiff(float diff)
{
    if (std::fabs(diff) <= kUnknownCourse) {
        while (diff < -3.1415826535900457)
            diff += kTwoPiF;
        while (diff > 3.1416026535895405)
            diff -= kTwoPiF;
    }
    return diff;
}

bool TLatLon::operator==(const TLatLon& o) const
{
    return std::fabs(m_lon - o.m_lon) <= kEqualTolerance && std::fabs(m_lat - o.m_lat) <= kEqualTolerance;
}

bool TLatLon::operator!=(const TLatLon& o) const
{
    return std::fabs(m_lon - o.m_lon) > kEqualTolerance || std::fabs(m_lat - o.m_lat) > kEqualTolerance;
}

bool TLatLon::IsNull() const
{
    return std::fabs(m_lat) <= kEpsilon && std::fabs(m_lon) <= kEpsilon;
}

bool TLatLon::DegCoordinatesValid() const
{
    return !IsNull() && std::fabs(m_lat) <= 90.0 && std::fabs(m_lon) <= 180.0;
}

double TLatLon::CosLatitude(double lat)
{
    return CachedCos(lat);
}

bool TLatLon::IsPointWithinRange(const TLatLon& a, const TLatLon& b)
{
    return std::fabs(b.m_lat - a.m_lat) + std::fabs(b.m_lon - a.m_lon) < 8e-5;
}

float TLatLon::DistanceTo(const TLatLon& to) const
{
    if (IsNull() || to.IsNull())
        return FLT_MAX;
    const double c = CachedCos(m_lat);
    return FlatDistance((to.m_lat - m_lat) * R, (to.m_lon - m_lon) * R * c);
}

float TLatLon::CourseTo(const TLatLon& to) const
{
    const double c = CachedCos(m_lat);
    // The angle between the step north and the step to `to`, both taken back towards this point.
    const double northLat = m_lat + 1e-5;
    const double uy = (m_lat - northLat) * R;
    const double ux = 0.0;
    const double vy = (m_lat - to.m_lat) * R;
    const double vx = (m_lon - to.m_lon) * R * c;
    const double dot = uy * vy + ux * vx;
    const double cross = uy * vx - ux * vy;
    return NormalizeCourse(static_cast<float>(pz::Trig<double>::atan(dot, cross, pz::Trig<double>::eStandard)));
}

float TLatLon::AngleBetween(const TLatLon& a, const TLatLon& vertex, const TLatLon& c)
{
    const double cosLat = CachedCos(vertex.m_lat);
    const double uy = (vertex.m_lat - a.m_lat) * R;
    const double ux = (vertex.m_lon - a.m_lon) * R * cosLat;
    const double wy = (vertex.m_lat - c.m_lat) * R;
    const double wx = (vertex.m_lon - c.m_lon) * R * cosLat;
    const double dot = uy * wy + ux * wx;
    const double cross = uy * wx - ux * wy;
    return static_cast<float>(pz::Trig<double>::atan(dot, cross, pz::Trig<double>::eStandard));
}

TLatLon TLatLon::GetFootPoint(const TLatLon& p1, const TLatLon& p2) const
{
    float t = 0.0f;
    return GetFootPointExt(p1, p2, t);
}

TLatLon TLatLon::GetFootPointExt(const TLatLon& p1, const TLatLon& p2, float& t) const
{
    if (p1 == p2)
        return p1;
    const double c = CachedCos(p1.m_lat);
    const double e = (p2.m_lon - p1.m_lon) * R * c;
    const double g = (p2.m_lat - p1.m_lat) * R;
    const float s = static_cast<float>(((m_lon - p1.m_lon) * R * c * e + (m_lat - p1.m_lat) * R * g) / (e * e + g * g));
    if (s < 0.0f) {
        t = 0.0f;
        return p1;
    }
    if (s > 1.0f) {
        t = 1.0f;
        return p2;
    }
    t = s;
    return TLatLon(p1.m_lat + s * (p2.m_lat - p1.m_lat), p1.m_lon + s * (p2.m_lon - p1.m_lon));
}

float TLatLon::DistanceToSegment(const TLatLon& p1, const TLatLon& p2) const
{
    float t = 0.0f;
    return DistanceToSegmentExt(p1, p2, t);
}

float TLatLon::DistanceToSegmentExt(const TLatLon& p1, const TLatLon& p2, float& t) const
{
    const TLatLon foot = GetFootPointExt(p1, p2, t);
    return DistanceTo(foot);
}

} // namespace mm
} // namespace esm

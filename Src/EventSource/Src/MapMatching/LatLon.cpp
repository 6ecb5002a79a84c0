/*
 * Treats small stretches of the globe as flat: coordinate differences become metres north and
 * east, the eastward part shrunk by the cosine of the latitude, and angles come from the dot and
 * cross products of two such steps. Courses are radians clockwise from north. Only the validity
 * check expects degrees.
 */
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>

#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double R = TLatLon::kEarthRadius;
constexpr float kUnknownCourse = 50.0f;
constexpr double kCourseMax = 6.283195307179334; // 2 pi + 1e-5

using latlon_detail::CachedCos;

} // namespace

float NormalizeCourse(float course)
{
    // Larger values and NaN are no real courses and pass through unchanged.
    if (std::fabs(course) <= kUnknownCourse) {
        // Zero is lifted to a full turn, so due north reads about 6.2832; the slack in kCourseMax
        // keeps the next loop from undoing that.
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
        // The bounds are shifted by 1e-5 so that a half turn of either sign ends positive. Courses
        // 6.0 and 0.2 differ by 5.8, which becomes about -0.48.
        while (diff < -3.1415826535900457)
            diff += kTwoPiF;
        while (diff > 3.1416026535895405)
            diff -= kTwoPiF;
    }
    return diff;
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

// Signed turn at the vertex, positive clockwise from a to c: a due north and c due east give
// +pi/2.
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

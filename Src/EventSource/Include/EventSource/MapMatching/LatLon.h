#pragma once
// The point of map matching and its flat-earth geodesy: every distance, course and foot point of
// the matcher is measured here, on a sphere of radius 6,371,010 m, in a local frame around one
// reference latitude whose cosine each thread caches (it changes rarely along a drive).
#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>
#include <Platform/Types.h>

#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

// 1e-5 in single precision: zero, a missing course, a missing time; both coordinates within it of
// 0 make no point.
constexpr float kEpsilon = 1e-5f;
// pi and 2 pi as the matcher adds and subtracts them.
constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;

// A course (radians clockwise from north) brought into [1e-5, 2 pi + 1e-5], so that due north
// reads 2 pi and 0 stays free for "unknown". Beyond +-50 (an unknown course) it is left alone.
float NormalizeCourse(float course);
// A difference of two courses wrapped into [-pi + 1e-5, pi + 1e-5]; beyond +-50 left alone.
float WrapCourseDiff(float diff);

class TLatLon {
public:
    static constexpr double kEarthRadius = 6371010.0;

    TLatLon() = default;
    TLatLon(double lat, double lon) : m_lat(lat), m_lon(lon) {}

    // Equal within 8e-9 on both axes (longitude tested first); a NaN makes both operators false.
    bool operator==(const TLatLon& o) const;
    bool operator!=(const TLatLon& o) const;

    TLatLon toDeg() const { return TLatLon(m_lat * 57.29577951308232, m_lon * 57.29577951308232); }
    TLatLon toRad() const { return TLatLon(m_lat * 0.017453292519943295, m_lon * 0.017453292519943295); }

    // Not the null point; no range test.
    bool CoordinatesValid() const { return !IsNull(); }
    // Not the null point and within +-90, +-180 (degrees).
    bool DegCoordinatesValid() const;
    // Both coordinates within 1e-5 of 0: no point at all.
    bool IsNull() const;

    // Cosine of a latitude (radians) through this thread's cache: recomputed only when the latitude
    // moves by more than 0.00087 rad; a latitude beyond pi + 1e-5 (degrees passed by mistake)
    // gets the cached cosine and refreshes nothing.
    static double CosLatitude(double lat);
    // The same place, cheaply: the coordinate differences sum below 8e-5 (in the points' unit).
    static bool IsPointWithinRange(const TLatLon& a, const TLatLon& b);

    // Metres; FLT_MAX from or to the null point (the cache untouched).
    float DistanceTo(const TLatLon& to) const;
    // Bearing to `to` in [1e-5, 2 pi + 1e-5]; due north and a point to itself give 2 pi.
    float CourseTo(const TLatLon& to) const;
    // Signed angle at the vertex from a to c in [-pi, pi], positive clockwise.
    static float AngleBetween(const TLatLon& a, const TLatLon& vertex, const TLatLon& c);
    // The point of segment p1-p2 nearest to this point (p1 when p1 == p2).
    TLatLon GetFootPoint(const TLatLon& p1, const TLatLon& p2) const;
    // The same with the segment parameter t in [0, 1]; t is left unwritten when p1 == p2.
    TLatLon GetFootPointExt(const TLatLon& p1, const TLatLon& p2, float& t) const;
    // Metres to the foot point; FLT_MAX from a null point or to a null foot point.
    float DistanceToSegment(const TLatLon& p1, const TLatLon& p2) const;
    float DistanceToSegmentExt(const TLatLon& p1, const TLatLon& p2, float& t) const;

    double m_lat = 0;
    double m_lon = 0;
};

// Inline below: the snap and matching loops call these per segment, where a call costs as much as
// the arithmetic.
namespace latlon_detail {
constexpr double kEqualTolerance = 8e-9;
constexpr double kCacheTolerance = 0.00087;
// pi + 1e-5: beyond it the latitude cannot be radians.
constexpr double kCacheBypass = 3.1416026535895405;

// One pair per thread, so no caller ever combines one latitude with another's cosine.
struct TCosCache {
    double lat;
    double cos;
};
inline thread_local TCosCache t_cosCache{0.0, 1.0};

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
} // namespace latlon_detail

inline bool TLatLon::operator==(const TLatLon& o) const
{
    return std::fabs(m_lon - o.m_lon) <= latlon_detail::kEqualTolerance && std::fabs(m_lat - o.m_lat) <= latlon_detail::kEqualTolerance;
}

inline bool TLatLon::operator!=(const TLatLon& o) const
{
    return std::fabs(m_lon - o.m_lon) > latlon_detail::kEqualTolerance || std::fabs(m_lat - o.m_lat) > latlon_detail::kEqualTolerance;
}

inline bool TLatLon::IsNull() const
{
    return std::fabs(m_lat) <= kEpsilon && std::fabs(m_lon) <= kEpsilon;
}

inline float TLatLon::DistanceTo(const TLatLon& to) const
{
    if (IsNull() || to.IsNull())
        return FLT_MAX;
    const double c = latlon_detail::CachedCos(m_lat);
    return latlon_detail::FlatDistance((to.m_lat - m_lat) * kEarthRadius, (to.m_lon - m_lon) * kEarthRadius * c);
}

inline TLatLon TLatLon::GetFootPointExt(const TLatLon& p1, const TLatLon& p2, float& t) const
{
    if (p1 == p2)
        return p1;
    const double R = kEarthRadius;
    const double c = latlon_detail::CachedCos(p1.m_lat);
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

inline TLatLon TLatLon::GetFootPoint(const TLatLon& p1, const TLatLon& p2) const
{
    float t = 0.0f;
    return GetFootPointExt(p1, p2, t);
}

// A point on a map link with the link's id and the travel direction on it.
class TLatLonEx : public TLatLon {
public:
    TLatLonEx() = default;
    TLatLonEx(double lat, double lon, uint64 linkId = ~uint64(0), bool forward = true)
        : TLatLon(lat, lon), m_linkId(linkId), m_forward(forward)
    {
    }
    TLatLonEx(const TLatLon& p, uint64 linkId, bool forward) : TLatLon(p), m_linkId(linkId), m_forward(forward) {}

    // All bits set: no link.
    uint64 m_linkId = ~uint64(0);
    // Travel along the link's geometry order (first shape point to last).
    bool m_forward = true;
};

} // namespace mm
} // namespace esm

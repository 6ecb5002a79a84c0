// pz::OrthoMappingi: the orthographic azimuthal projection (general, north-polar and south-polar
// forms) in 16.16 fixed point, with a floating-point path for the first pixel of a row and for
// longitude jumps. Every fixed-point product is formed in 64 bits.
#include <Platform/Math/OrthoMappingi.h>
#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>
#include <Platform/Types.h>

#include "MathKinds.h"

#include <climits>
#include <cmath>

namespace pz {

// Named, not anonymous: the unity build puts several maths sources into one unit.
namespace ortho_detail {

constexpr int64 kOne = 65536;
constexpr int64 kRadPerDeg = 1144;      // 65536 pi / 180 = 1143.8, rounded
constexpr int64 kDegPerRad = 3754936;   // 65536 * 57.2957764
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Beyond this radius rho (16.16 pixels) times two 16.16 factors leaves 64 bits.
constexpr int kMaxFixedRadius = 32767;
constexpr int64 kJump = 9000000;

inline int Sat(int64 v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v)); }
inline int64 Abs(int64 v) { return v < 0 ? -v : v; }
inline int64 Clamp(int64 v, int64 lo, int64 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Geographic units to 16.16 radians: ((v 65536) / u) 1144 >> 16; u > 0.
inline int64 ToFixed(int v, int u) { return ((int64(v) * kOne) / u) * kRadPerDeg >> 16; }

// An angle for pz::Trigi, which takes an int: values beyond it are reduced by the same remainder
// Trigi applies to any angle beyond 2 pi, so nothing changes for those that fit.
inline int ToAngle(int64 a) { return a > INT_MAX || a < INT_MIN ? int(a % Trigi::PI2) : int(a); }

// 16.16 radians to geographic units: ((a 3754936) >> 16) u >> 16, saturated.
inline int ToUnits(int64 a, int u)
{
    int64 d, t;
    if (__builtin_mul_overflow(a, kDegPerRad, &d) || __builtin_mul_overflow(d >> 16, int64(u), &t))
        return (a < 0) ? INT_MIN : INT_MAX;
    return Sat(t >> 16);
}

// Radians to geographic units, the product rounded to float first when asked.
inline int RadToUnits(double rad, float u, bool viaFloat)
{
    const double v = rad * kRadToDeg * u;
    return math_detail::TruncSaturated<int>(viaFloat ? double(float(v)) : v);
}

// A latitude of the floating-point formulas kept within +-90 degrees: float rounding of the pole
// can land a few units beyond it.
inline int PoleClamp(int lat, int u)
{
    const int64 u90 = 90 * int64(u);
    return Sat(Clamp(lat, -u90, u90));
}

// The pixel offset with the flips, in 64 bits so that negating INT_MIN is defined.
inline void Unflip(const Vec2<int>& pixel, bool fx, bool fy, int64& x, int64& y)
{
    x = fx ? -int64(pixel.x) : int64(pixel.x);
    y = fy ? -int64(pixel.y) : int64(pixel.y);
}

// r2 = x^2 + y^2 in 64 bits and whether (x, y) lies inside the disc of the given radius; each
// coordinate is bounded first, so the squares cannot overflow.
inline bool InDisc(int64 x, int64 y, int radius, int64& r2)
{
    const int64 r = radius > 0 ? radius : 0;
    if (Abs(x) > r || Abs(y) > r)
        return false;
    r2 = x * x + y * y;
    return r2 <= r * r;
}

} // namespace ortho_detail

namespace od = ortho_detail;

OrthoMappingi::OrthoMappingi(bool flipX, bool flipY, int u)
    : center(), radius(0), bFlipX(flipX), bFlipY(flipY), unitsPerDegree(u), lon0(0), lat0(0), sinLat0(0),
      cosLat0(int(od::kOne)), radiusSq(0), bNorthPole(false), bSouthPole(false), minLat(0), maxLat(0),
      precisionState(0), centerF(), radiusF(0), bFlipXF(flipX), bFlipYF(flipY), unitsPerDegreeF(float(u)),
      lon0F(0), lat0F(0), sinLat0F(0), cosLat0F(1), radiusSqF(0), bNorthPoleF(false), bSouthPoleF(false),
      lastLongitude(0)
{
}

void OrthoMappingi::Initialize(const Vec2<int>& c, int r, const Vec2<int>& geoCenter)
{
    if (r < 0)
        r = 0;
    center = centerF = c;
    radius = radiusF = r;
    radiusSq = radiusSqF = od::Sat(int64(r) * r);

    const int u = unitsPerDegree;
    if (u <= 0) {
        // Nothing maps with such a unit; keep the view at (0, 0) without dividing by it.
        lon0 = lat0 = sinLat0 = 0;
        cosLat0 = int(od::kOne);
        bNorthPole = bSouthPole = bNorthPoleF = bSouthPoleF = false;
        minLat = maxLat = 0;
        lon0F = lat0F = sinLat0F = 0;
        cosLat0F = 1;
        return;
    }
    const int64 u90 = 90 * int64(u);
    const int lon = int(od::Clamp(geoCenter.x, -2 * u90, 2 * u90));
    const int lat = int(od::Clamp(geoCenter.y, -u90, u90));

    lon0 = int(od::ToFixed(lon, u));
    lat0 = int(od::ToFixed(lat, u));
    sinLat0 = Trigi::sin(lat0);
    cosLat0 = Trigi::cos(lat0);
    bNorthPole = bNorthPoleF = lat == u90;
    bSouthPole = bSouthPoleF = lat == -u90;
    minLat = od::Sat(1 - u90);
    maxLat = od::Sat(u90 - 1);

    const double lonRad = double(float(lon) / unitsPerDegreeF) * od::kDegToRad;
    const double latRad = double(float(lat) / unitsPerDegreeF) * od::kDegToRad;
    lon0F = float(lonRad);
    lat0F = float(latRad);
    sinLat0F = float(std::sin(latRad));
    cosLat0F = float(std::cos(latRad));
}

bool OrthoMappingi::MapP(const Vec2<int>& geo, Vec2<int>& pixel) const
{
    const int u = unitsPerDegree;
    if (u <= 0)
        return false;
    const int lat = od::ToAngle(od::ToFixed(geo.y, u));
    const int dlon = od::ToAngle(od::ToFixed(geo.x, u) - lon0);

    const int64 cphi = Trigi::cos(lat);
    const int64 sphi = Trigi::sin(lat);
    const int64 k = cphi * Trigi::cos(dlon) >> 16;
    if ((sphi * sinLat0 >> 16) + (cosLat0 * k >> 16) < 0)
        return false;

    int64 x = int64(radius) * (cphi * Trigi::sin(dlon) >> 16) >> 16;
    int64 y = int64(radius) * ((sphi * cosLat0 >> 16) - (k * sinLat0 >> 16)) >> 16;
    if (bFlipX)
        x = -x;
    if (bFlipY)
        y = -y;
    pixel.Set(od::Sat(x), od::Sat(y));
    return true;
}

bool OrthoMappingi::IMapP(const Vec2<int>& pixel, Vec2<int>& geo) const
{
    const int u = unitsPerDegree;
    if (u <= 0)
        return false;
    if (precisionState == 1)
        return IMapPrecise(pixel, geo);

    int64 x, y, r2;
    od::Unflip(pixel, bFlipX, bFlipY, x, y);
    if (x == 0 && y == 0) {
        // Clamped like every fixed-point latitude: at a pole lat0 is a little beyond 90 degrees.
        geo.Set(od::ToUnits(lon0, u), int(od::Clamp(od::ToUnits(lat0, u), minLat, maxLat)));
        return true;
    }
    if (!od::InDisc(x, y, radius, r2))
        return false;

    Vec2<int> out;
    if (radius > od::kMaxFixedRadius) {
        if (!PreciseGeo(pixel, out))
            return false;
    } else {
        // rho: the distance from the centre (16.16); s and k: sine and cosine of the angular
        // distance. Float rounding can put s a hair above 1; clamping keeps k real and the
        // products below within 64 bits.
        const float fr2 = float(r2);
        int64 rho = int64(fr2 * Math<float>::FastInvSqrt(fr2) * 65536.0f);
        if (rho < 1)
            rho = 1;
        const int64 s = od::Clamp(rho / radius, 0, od::kOne);
        const float c2 = float(4294967296.0 - double(s * s));
        const int64 k = c2 > 0 ? od::Clamp(int64(c2 * Math<float>::FastInvSqrt(c2)), 0, od::kOne) : 0;

        const int64 sinPhi = (sinLat0 * k >> 16) + y * s * cosLat0 / rho;
        const int phi = Trigi::asin(od::Sat(sinPhi));

        int dl;
        if (bNorthPole)
            dl = Trigi::atan(int(x * od::kOne), int(-y * od::kOne));
        else if (bSouthPole)
            dl = Trigi::atan(int(x * od::kOne), int(y * od::kOne));
        else
            dl = Trigi::atan(int(x * s), od::Sat(((rho * k * cosLat0 >> 16) - y * sinLat0 * s) >> 16));
        out.Set(od::ToUnits(int64(lon0) + dl, u), od::ToUnits(phi, u));
    }
    out.y = int(od::Clamp(out.y, minLat, maxLat));

    if (precisionState == 2) {
        if (od::Abs(int64(out.x) - lastLongitude) > od::kJump)
            PreciseGeo(pixel, out);
        lastLongitude = out.x;
    }
    geo = out;
    return true;
}

bool OrthoMappingi::IMapPrecise(const Vec2<int>& pixel, Vec2<int>& geo) const
{
    if (!PreciseGeo(pixel, geo))
        return false;
    precisionState = 2;
    lastLongitude = geo.x;
    return true;
}

bool OrthoMappingi::PreciseGeo(const Vec2<int>& pixel, Vec2<int>& geo) const
{
    const float u = unitsPerDegreeF;
    int64 x, y, r2;
    od::Unflip(pixel, bFlipXF, bFlipYF, x, y);
    if (x == 0 && y == 0) {
        geo.Set(od::RadToUnits(lon0F, u, false), od::PoleClamp(od::RadToUnits(lat0F, u, false), unitsPerDegree));
        return true;
    }
    if (!od::InDisc(x, y, radiusF, r2))
        return false;

    const float fr2 = float(r2);
    const float rho = fr2 * Math<float>::FastInvSqrt(fr2);
    const double s = double(rho / float(radiusF));
    const float c2 = float(1.0 - s * s);
    const double k = c2 > 0 ? double(c2 * Math<float>::FastInvSqrt(c2)) : 0.0;
    const double fx = double(x), fy = double(y);

    double q = s * fy * cosLat0F / rho + sinLat0F * k;
    q = q < -1 ? -1 : (q > 1 ? 1 : q);
    const double phi = std::asin(q);

    double dl;
    if (bNorthPoleF)
        dl = std::atan2(fx, -fy);
    else if (bSouthPoleF)
        dl = std::atan2(fx, fy);
    else
        dl = std::atan2(fx * s, rho * cosLat0F * k - fy * sinLat0F * s);
    const float lambda = float(lon0F + dl);
    geo.Set(od::RadToUnits(lambda, u, true), od::RadToUnits(phi, u, true));
    geo.y = od::PoleClamp(geo.y, unitsPerDegree);
    return true;
}

} // namespace pz

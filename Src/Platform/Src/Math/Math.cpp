// Members of pz::Math<T> and its three instances.
#include <Platform/Math/Math.h>
#include <Platform/Types.h>
#include <Platform/Utils/System.h>

#include "MathKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace pz {

template <class T> T Math<T>::RangeRandom(T low, T high)
{
    const T span = static_cast<T>(high - low);
    const double r = static_cast<double>(std::rand());
    return static_cast<T>(low + static_cast<T>(static_cast<double>(span) * r / 2147483647.0));
}

namespace {

// The first guess of the fast inverse square root and h = x / 2, both in single precision.
inline float InvSqrtGuess(float x, float& h)
{
    int32 bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Subtracted in unsigned: a negative x of small magnitude (-0 among them) overflows an int.
    const uint32 guess = 0x5f3759dfu - uint32(bits >> 1);
    float y;
    std::memcpy(&y, &guess, sizeof y);
    h = 0.5f * x;
    return y;
}

inline float InvSqrt(float x)
{
    float h;
    float y = InvSqrtGuess(x, h);
    y = y * (1.5f - h * y * y);
    y = y * (1.5f - h * y * y);
    return y;
}

// The guess and h come from x in single precision; the Newton steps run in double.
inline double InvSqrt(double x)
{
    float hf;
    double y = double(InvSqrtGuess(float(x), hf));
    const double h = double(hf);
    y = y * (1.5 - h * y * y);
    y = y * (1.5 - h * y * y);
    return y;
}

// The float value converted back saturating: the int instance has no meaningful result anyway.
inline int InvSqrt(int x) { return math_detail::TruncSaturated<int>(double(InvSqrt(float(x)))); }

template <class T> inline T Sqrt(T x) { return x * InvSqrt(x); }
inline int Sqrt(int x) { return x <= 0 ? 0 : math_detail::TruncSaturated<int>(double(float(x) * InvSqrt(float(x)))); }

} // namespace

template <class T> T Math<T>::FastInvSqrt(T x)
{
    return InvSqrt(x);
}

template <class T> T Math<T>::FastSqrt(T x)
{
    return Sqrt(x);
}

template <class T> T Math<T>::FastLength(T x, T y)
{
    const T s = x * x + y * y;
    return s * InvSqrt(s);
}


// ---------------------------------------------------------------------------------------------
// WGS84 distances and bearings

// Named, not anonymous: the unity build puts several maths sources into one unit.
namespace numeric_detail {

using math_detail::kIsInteger;
using math_detail::TruncSaturated;

// A double result into T: int truncates toward zero, saturating; NaN gives 0.
template <class T> inline T Trunc(double v)
{
    if constexpr (kIsInteger<T>)
        return TruncSaturated<T>(v);
    else
        return T(v);
}

// A double result into T: int rounds half away from zero, saturating; float rounds to nearest.
template <class T> inline T Round(double v)
{
    if constexpr (kIsInteger<T>)
        return TruncSaturated<T>(std::round(v));
    else
        return T(v);
}

// |a - b| as double: the floating types subtract in T, int in 64 bits (no overflow).
template <class T> inline double AbsDiff(T a, T b)
{
    if constexpr (kIsInteger<T>)
        return std::fabs(double(int64(a) - int64(b)));
    else
        return std::fabs(double(T(a - b)));
}

// The one-entry result cache of one distance function: the four coordinates of the last query
// and what was answered for them. Each thread has its own, so a key never meets another call's
// result.
template <class T> struct QueryCache {
    T CachedLat1, CachedLon1, CachedLat2, CachedLon2;
    double CachedDist, CachedAngle;

    bool Holds(T L1, T O1, T L2, T O2) const
    {
        return CachedLat1 == L1 && CachedLon1 == O1 && CachedLat2 == L2 && CachedLon2 == O2;
    }
    void Key(T L1, T O1, T L2, T O2)
    {
        CachedLat1 = L1;
        CachedLon1 = O1;
        CachedLat2 = L2;
        CachedLon2 = O2;
    }
};

template <class T> struct CosCache {
    T fCachedLatitude;
    double fCachedCosine;
};

constexpr double kFlatRadius = 6371010.0;
constexpr double kToDegrees = 57.29577951308232;
constexpr double kShort = 0.02;

// The flat local offsets of point 2 from point 1 in metres (dx east-west scaled by the cached
// latitude cosine, dy north-south, both positive toward point 1), and the north reference
// vector's y.
template <class T> struct Flat {
    double dx, dy, vy;
};

template <class T> Flat<T> FlatOffsets(T L1, T O1, T L2, T O2)
{
    const double r1 = Math<T>::_getrad(L1);
    const double c = Math<T>::GetCosLatitude(Trunc<T>(r1));
    Flat<T> f;
    f.dy = (r1 - Math<T>::_getrad(L2)) * kFlatRadius;
    f.dx = (Math<T>::_getrad(O1) - Math<T>::_getrad(O2)) * kFlatRadius * c;
    f.vy = (r1 - (r1 + 1e-5)) * kFlatRadius;
    return f;
}

template <class T> double FlatDist(const Flat<T>& f)
{
    const float dy = float(f.dy), dx = float(f.dx);
    const float s = dy * dy + dx * dx;
    return double(s * Math<float>::FastInvSqrt(s));
}

// atan2 of the cross product u x v over the dot product u . v, u = (dx, dy), v = (0, vy).
template <class T> double FlatAngle(const Flat<T>& f)
{
    return Trig<double>::atan(f.dy * f.vy, f.dx * f.vy, Trig<double>::eStandard) * kToDegrees;
}

// Vincenty's inverse formula. Ten passes settle every pair but nearly antipodal ones; those go
// on, and an iteration still unsettled after all passes answers nothing rather than a distance
// that can be 100 km short. The iteration settles when lambda moves by at most 1e-12 rad: at
// 1e-9 the answer keeps up to 6 mm of distance error and 9 cm across the bearing over long lines
// (20 cm and more from 170 degrees of arc on); one or two more passes bring both below 0.1 mm and
// 1 cm away from the antipodes.
constexpr int kVincentyPasses = 200;
constexpr double kVincentyTolerance = 1e-12;

inline bool Vincenty(double lat1, double lon1, double lat2, double lon2, double& angle, double& dist)
{
    constexpr double b = 6356752.314245;
    constexpr double f = 0.0033528106647474805;
    constexpr double f16 = 0.00020955066654671753;
    constexpr double oneMinusF = 0.9966471893352525;
    constexpr double a2MinusB2 = 272331606109.84375;
    constexpr double b2 = 40408299984659.16;

    const double L = lon2 - lon1;
    const double U1 = std::atan(oneMinusF * std::tan(lat1));
    const double U2 = std::atan(oneMinusF * std::tan(lat2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    double sinLambda = 0, cosLambda = 0, sinSigma = 0, cosSigma = 0, sigma = 0;
    double cos2Alpha = 0, cos2SigmaM = 0, Cp = 0;
    bool settled = false;
    for (int pass = 0; pass < kVincentyPasses && !settled; ++pass) {
        sinLambda = std::sin(lambda);
        cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        if (sinSigma == 0)
            return true; // coincident: 0 and 0
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        if (cos2Alpha != 0) {
            cos2SigmaM = cosSigma - 2 * sinU1 * sinU2 / cos2Alpha;
            Cp = 2 * cos2SigmaM * cos2SigmaM - 1;
        } else {
            cos2SigmaM = 0;
            Cp = -1;
        }
        const double C = f16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
        const double next = L + (1 - C) * f * sinAlpha * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * Cp));
        if (!(next == next))
            return false;
        if (std::fabs(next - lambda) <= kVincentyTolerance)
            settled = true;
        else
            lambda = next;
    }
    if (!settled)
        return false;

    const double u2 = cos2Alpha * a2MinusB2 / b2;
    const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
    const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
    const double dSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 * (cosSigma * Cp - B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) *
                                                   (4 * cos2SigmaM * cos2SigmaM - 3)));
    dist = b * A * (sigma - dSigma);
    angle = std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda) * kToDegrees;
    return true;
}

} // namespace numeric_detail

template <class T> double Math<T>::_getrad(T value)
{
    if constexpr (math_detail::kIsInteger<T>)
        return value * 1.745329251994e-7;
    else
        return double(value) * 0.017453292519943295;
}

template <class T> double Math<T>::GetCosLatitude(T latitude)
{
    static thread_local numeric_detail::CosCache<T> cache{T(0), 1.0};
    // The tolerance in T: 0 for int, so any other whole radian recomputes.
    if (numeric_detail::AbsDiff(cache.fCachedLatitude, latitude) > double(T(0.00175))) {
        cache.fCachedLatitude = latitude;
        cache.fCachedCosine = Trig<double>::cos(double(latitude), Trig<double>::eFast);
    }
    return cache.fCachedCosine;
}

template <class T> bool Math<T>::GetIsShortDistance(T L1, T O1, T L2, T O2)
{
    using numeric_detail::AbsDiff;
    return AbsDiff(O2, O1) < numeric_detail::kShort && AbsDiff(L2, L1) < numeric_detail::kShort;
}

template <class T> void Math<T>::GetLinearDistWGS84(T L1, T O1, T L2, T O2, double& dist)
{
    dist = numeric_detail::FlatDist(numeric_detail::FlatOffsets(L1, O1, L2, O2));
}

template <class T> void Math<T>::GetLinearAngleWGS84(T L1, T O1, T L2, T O2, double& angle)
{
    angle = numeric_detail::FlatAngle(numeric_detail::FlatOffsets(L1, O1, L2, O2));
    if (angle <= -180)
        angle += 360;
}

template <class T> void Math<T>::GetLinearDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& angle, double& dist)
{
    const auto f = numeric_detail::FlatOffsets(L1, O1, L2, O2);
    dist = numeric_detail::FlatDist(f);
    angle = numeric_detail::FlatAngle(f);
}

template <class T> void Math<T>::GetGeodesicDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& angle, double& dist)
{
    double a = 0, d = 0;
    numeric_detail::Vincenty(_getrad(L1), _getrad(O1), _getrad(L2), _getrad(O2), a, d);
    angle = a;
    dist = d;
}

template <class T> void Math<T>::GetDistWGS84(T L1, T O1, T L2, T O2, double& dist)
{
    if (L1 == L2 && O1 == O2) {
        dist = 0;
        return;
    }
    static thread_local numeric_detail::QueryCache<T> cache{};
    if (!cache.Holds(L1, O1, L2, O2)) {
        cache.Key(L1, O1, L2, O2);
        if (GetIsShortDistance(L1, O1, L2, O2)) {
            GetLinearDistWGS84(L1, O1, L2, O2, cache.CachedDist);
        } else {
            double angle;
            GetGeodesicDistAndAngleWGS84(L1, O1, L2, O2, angle, cache.CachedDist);
        }
    }
    dist = cache.CachedDist;
}

template <class T> void Math<T>::GetAngleWGS84(T L1, T O1, T L2, T O2, double& angle)
{
    if (L1 == L2 && O1 == O2) {
        angle = 0;
        return;
    }
    static thread_local numeric_detail::QueryCache<T> cache{};
    if (!cache.Holds(L1, O1, L2, O2)) {
        cache.Key(L1, O1, L2, O2);
        if (GetIsShortDistance(L1, O1, L2, O2)) {
            GetLinearAngleWGS84(L1, O1, L2, O2, cache.CachedAngle);
        } else {
            double dist;
            GetGeodesicDistAndAngleWGS84(L1, O1, L2, O2, cache.CachedAngle, dist);
        }
    }
    angle = cache.CachedAngle;
}

template <class T> void Math<T>::GetDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& dist, double& angle)
{
    if (L1 == L2 && O1 == O2) {
        dist = 0;
        angle = 0;
        return;
    }
    static thread_local numeric_detail::QueryCache<T> cache{};
    if (!cache.Holds(L1, O1, L2, O2)) {
        cache.Key(L1, O1, L2, O2);
        if (GetIsShortDistance(L1, O1, L2, O2))
            GetLinearDistAndAngleWGS84(L1, O1, L2, O2, cache.CachedAngle, cache.CachedDist);
        else
            GetGeodesicDistAndAngleWGS84(L1, O1, L2, O2, cache.CachedAngle, cache.CachedDist);
    }
    dist = cache.CachedDist;
    angle = cache.CachedAngle;
}

template <class T> void Math<T>::GetDistWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& dist)
{
    GetDistWGS84(p1.y, p1.x, p2.y, p2.x, dist);
}

template <class T> T Math<T>::GetDistWGS84(T L1, T O1, T L2, T O2)
{
    double dist;
    GetDistWGS84(L1, O1, L2, O2, dist);
    return numeric_detail::Trunc<T>(dist);
}

template <class T> T Math<T>::GetDistWGS84(const Vec2<T>& p1, const Vec2<T>& p2)
{
    return GetDistWGS84(p1.y, p1.x, p2.y, p2.x);
}

template <class T> void Math<T>::GetAngleWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& angle)
{
    GetAngleWGS84(p1.y, p1.x, p2.y, p2.x, angle);
}

template <class T> void Math<T>::GetDistAndAngleWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& angle, double& dist)
{
    GetDistAndAngleWGS84(p1.y, p1.x, p2.y, p2.x, dist, angle);
}

// ---------------------------------------------------------------------------------------------
// Powers of two, random numbers, matrices, spherical coordinates, averages

template <class T> T Math<T>::GetNextGreaterOrEqualPowerOf2(T x)
{
    uint32 t;
    if constexpr (math_detail::kIsInteger<T>) {
        t = uint32(x); // negative values wrap high and come out 0 below
    } else {
        // Anything that is no 32-bit count (negative, NaN, 2^32 and above) gives 0 like 0 does.
        const double d = std::trunc(double(x));
        t = d >= 1 && d < 4294967296.0 ? uint32(d) : 0u;
    }
    uint32 v = t - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    const uint32 r = v + 1;
    if constexpr (math_detail::kIsInteger<T>)
        return r > uint32(INT32_MAX) ? 0 : T(r);
    else
        return T(r);
}

template <class T> T Math<T>::SymmetricRandom()
{
    return numeric_detail::Trunc<T>(2.0 * double(std::rand()) / 2147483647.0 - 1);
}

template <class T> bool Math<T>::InvertMatrix(T* m, unsigned n)
{
    if (n == 0)
        return true;
    if (!m) {
        System::Assert(false, "m", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        return false;
    }
    using O = vec_detail::Ops<T>;
    const std::size_t N = n;
    for (std::size_t i = 0; i < N; ++i) {
        T* row = m + i * N;
        const T p = row[i];
        row[i] = T(1);
        if (p == T(0))
            return false;
        for (std::size_t j = 0; j < N; ++j) {
            // The int quotient by -1 negates, wrapping INT_MIN instead of trapping.
            if constexpr (math_detail::kIsInteger<T>)
                row[j] = p == T(-1) ? O::Neg(row[j]) : T(row[j] / p);
            else
                row[j] = row[j] / p;
        }
        for (std::size_t k = 0; k < N; ++k) {
            if (k == i)
                continue;
            T* other = m + k * N;
            const T factor = other[i];
            other[i] = T(0);
            for (std::size_t j = 0; j < N; ++j)
                other[j] = O::Sub(other[j], O::Mul(factor, row[j]));
        }
    }
    return true;
}

template <class T>
void Math<T>::SphericalToCartesian(T azimuth, T elevation, T radius, Vec3<T>& out, typename Trig<T>::PComputeMode mode)
{
    using O = vec_detail::Ops<T>;
    const T c = Trig<T>::cos(elevation, mode);
    out.x = O::Mul(O::Mul(radius, c), Trig<T>::cos(azimuth, mode));
    out.y = O::Mul(radius, Trig<T>::sin(elevation, mode));
    out.z = O::Neg(O::Mul(O::Mul(radius, c), Trig<T>::sin(azimuth, mode)));
}

template <class T> void Math<T>::CartesianToSpherical(const Vec3<T>& v, T& azimuth, T& elevation, T& radius)
{
    if constexpr (math_detail::kIsInteger<T>) {
        auto sq = [](int c) { return uint64(c < 0 ? -int64(c) : int64(c)) * uint64(c < 0 ? -int64(c) : int64(c)); };
        radius = numeric_detail::Trunc<T>(std::sqrt(double(sq(v.x) + sq(v.y) + sq(v.z))));
    } else {
        radius = std::sqrt(T(v.x * v.x + v.y * v.y + v.z * v.z));
    }
    const double x = double(v.x), y = double(v.y), z = double(v.z);
    azimuth = numeric_detail::Trunc<T>(std::atan2(-z, x));
    elevation = numeric_detail::Trunc<T>(std::atan2(y, std::sqrt(x * x + z * z)));
}

template <class T> void Math<T>::MovingAverage(const T* values, unsigned count, pz::vector<T>& out, unsigned window)
{
    if (count == 0)
        return;
    if (!values) {
        System::Assert(false, "values", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        return;
    }
    using O = vec_detail::Ops<T>;
    out.reserve(out.size() + count);
    const std::size_t h = window / 2, last = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t lo = i < h ? 0 : i - h;
        const std::size_t hi = std::min(i + h, last);
        const std::size_t n = hi - lo;
        if (n == 0) {
            out.push_back(values[i]);
            continue;
        }
        T sum = T(0);
        for (std::size_t j = lo; j < hi; ++j)
            sum = O::Add(sum, values[j]);
        if constexpr (math_detail::kIsInteger<T>)
            out.push_back(numeric_detail::Round<T>(double(sum) / double(n)));
        else
            out.push_back(T(sum / T(n)));
    }
}

template <class T> void Math<T>::ExponentialAverage(const T* values, unsigned count, pz::vector<T>& out, double alpha)
{
    if (count == 0)
        return;
    if (!values) {
        System::Assert(false, "values", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        return;
    }
    out.reserve(out.size() + count);
    out.push_back(values[0]);
    for (unsigned i = 1; i < count; ++i) {
        // After a refused first element there is nothing to blend with: the series starts again.
        const T v = out.size() == 0
                        ? values[i]
                        : numeric_detail::Round<T>(double(values[i]) * alpha + double(out.back()) * (1 - alpha));
        out.push_back(v);
    }
}

template class Math<float>;
template class Math<double>;
// FastLength has no int instance.
template int Math<int>::RangeRandom(int, int);
template int Math<int>::FastInvSqrt(int);
template int Math<int>::FastSqrt(int);
template void Math<int>::GetDistWGS84(int, int, int, int, double&);
template void Math<int>::GetDistWGS84(const Vec2<int>&, const Vec2<int>&, double&);
template int Math<int>::GetDistWGS84(int, int, int, int);
template int Math<int>::GetDistWGS84(const Vec2<int>&, const Vec2<int>&);
template void Math<int>::GetAngleWGS84(int, int, int, int, double&);
template void Math<int>::GetAngleWGS84(const Vec2<int>&, const Vec2<int>&, double&);
template void Math<int>::GetDistAndAngleWGS84(int, int, int, int, double&, double&);
template void Math<int>::GetDistAndAngleWGS84(const Vec2<int>&, const Vec2<int>&, double&, double&);
template void Math<int>::GetLinearDistWGS84(int, int, int, int, double&);
template void Math<int>::GetLinearAngleWGS84(int, int, int, int, double&);
template void Math<int>::GetLinearDistAndAngleWGS84(int, int, int, int, double&, double&);
template void Math<int>::GetGeodesicDistAndAngleWGS84(int, int, int, int, double&, double&);
template bool Math<int>::GetIsShortDistance(int, int, int, int);
template double Math<int>::GetCosLatitude(int);
template double Math<int>::_getrad(int);
template int Math<int>::GetNextGreaterOrEqualPowerOf2(int);
template int Math<int>::SymmetricRandom();
template bool Math<int>::InvertMatrix(int*, unsigned);
template void Math<int>::SphericalToCartesian(int, int, int, Vec3<int>&, Trig<int>::PComputeMode);
template void Math<int>::CartesianToSpherical(const Vec3<int>&, int&, int&, int&);
template void Math<int>::MovingAverage(const int*, unsigned, pz::vector<int>&, unsigned);
template void Math<int>::ExponentialAverage(const int*, unsigned, pz::vector<int>&, double);

} // namespace pz

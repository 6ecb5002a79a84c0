#pragma once
// pz::Math<T>: the static numeric functions of the foundation, instantiated for int, float and
// double: fast square roots, WGS84 distances and bearings, powers of two, random numbers, matrix
// inversion, spherical coordinates and averaging filters.
#include <Platform/Math/Trig.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/stl_vector.h>

#include <type_traits>

namespace pz {

template <class T> class Math {
public:
    Math() = delete;

    // A pseudo-random value from low to high: low + (high - low) * rand() / 2147483647.0, the
    // difference in T, the product and quotient in double, the result converted to T (the int
    // instance truncates toward zero, so it reaches high only when rand() gives its maximum).
    static T RangeRandom(T low, T high);

    // Approximate 1/sqrt(x): the bit-pattern first guess of x as a single-precision float, then two
    // Newton steps (in float for the float instance, in double for the double instance); relative
    // error below 1e-5. No test for zero: FastInvSqrt(0) is a large finite value, so x * it is 0.
    // The int instance goes through float, truncates and saturates (no caller relies on it).
    static T FastInvSqrt(T x);
    // x * FastInvSqrt(x) in T (the int instance: the float product truncated, 0 for x <= 0).
    static T FastSqrt(T x);
    // s * FastInvSqrt(s) with s = x * x + y * y in T; float and double only.
    static T FastLength(T x, T y);

    // WGS84 distances (metres) and initial bearings (degrees clockwise from north, in (-180, 180]).
    // Positions are (latitude, longitude); the Vec2 forms take x = longitude, y = latitude. float
    // and double take degrees, int hundred-thousandths of a degree. Identical points give 0 and 0.
    // A repeated query is answered from a one-entry cache of its function; the caches (and the
    // latitude cosine cache) are kept per thread, so concurrent callers never mix entries.
    // Distinct points closer than 0.02 in both coordinates take the flat approximation, the others
    // the ellipsoidal solution.
    static void GetDistWGS84(T L1, T O1, T L2, T O2, double& dist);
    static void GetDistWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& dist);
    // The distance converted to T (int: truncated toward zero, saturating).
    static T GetDistWGS84(T L1, T O1, T L2, T O2);
    static T GetDistWGS84(const Vec2<T>& p1, const Vec2<T>& p2);
    static void GetAngleWGS84(T L1, T O1, T L2, T O2, double& angle);
    static void GetAngleWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& angle);
    static void GetDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& dist, double& angle);
    // Note the order: the angle first in this overload.
    static void GetDistAndAngleWGS84(const Vec2<T>& p1, const Vec2<T>& p2, double& angle, double& dist);

    // The flat approximation on a sphere of radius 6371010 m with the cached latitude cosine.
    static void GetLinearDistWGS84(T L1, T O1, T L2, T O2, double& dist);
    static void GetLinearAngleWGS84(T L1, T O1, T L2, T O2, double& angle);
    // Both, angle first; due south may come out as -180 here.
    static void GetLinearDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& angle, double& dist);
    // Vincenty's inverse solution on the ellipsoid, angle first. It settles when lambda moves by at
    // most 1e-12 rad; points so nearly antipodal that it has not settled after 200 passes give 0
    // and 0, never an unsettled distance.
    static void GetGeodesicDistAndAngleWGS84(T L1, T O1, T L2, T O2, double& angle, double& dist);
    // |O2 - O1| < 0.02 and |L2 - L1| < 0.02.
    static bool GetIsShortDistance(T L1, T O1, T L2, T O2);
    // cos(latitude in radians) through this thread's cache: the cosine may belong to a latitude up
    // to 0.00175 rad away (for int: the same whole radian).
    static double GetCosLatitude(T latitude);
    // Degrees (int: 1e-5 degrees) to radians, in double.
    static double _getrad(T value);

    // The smallest power of two >= trunc(x) in 32 bits: 0 for 0, negative x and x above 2^31;
    // in the int instance also 0 where that power (2^31) does not fit an int.
    static T GetNextGreaterOrEqualPowerOf2(T x);
    // The index of the highest set bit: 0 for 0 and 1, 31 for negative x. int instance only.
    template <class U = T, typename std::enable_if<std::is_same<U, int>::value, int>::type = 0>
    static int Log2(const int& x)
    {
        // Shifts are arithmetic, so a negative x keeps every tested bit set.
        int v = x, r = 0;
        if (v & int(0xFFFF0000u)) {
            r = 16;
            v >>= 16;
        }
        if (v & 0xFF00) {
            r |= 8;
            v >>= 8;
        }
        if (v & 0xF0) {
            r |= 4;
            v >>= 4;
        }
        if (v & 0xC) {
            r |= 2;
            v >>= 2;
        }
        if (v & 0x2)
            r |= 1;
        return r;
    }

    // Uniform in [-1, 1]: 2 rand() / 2147483647.0 - 1 in double, converted to T.
    static T SymmetricRandom();

    // Inverts the n x n row-major matrix m in place by Gauss-Jordan elimination without pivoting;
    // false at the first zero pivot (m is then partly transformed), or for a null m with n > 0.
    static bool InvertMatrix(T* m, unsigned n);

    // out = radius (cos e cos a, sin e, -cos e sin a) with the trigonometry of mode (y is up).
    static void SphericalToCartesian(T azimuth, T elevation, T radius, Vec3<T>& out,
                                     typename Trig<T>::PComputeMode mode);
    // The inverse: azimuth = atan2(-z, x), elevation = atan2(y, sqrt(x^2 + z^2)). The int
    // instance forms the squares in 64 bits, so its radius does not wrap.
    static void CartesianToSpherical(const Vec3<T>& v, T& azimuth, T& elevation, T& radius);

    // Appends the average of values[i - window/2 .. i + window/2 - 1] (clipped to the series; the
    // last value never enters) for every i. Where that range is empty (window below 2, or a
    // single value) the value itself is appended. int rounds half away from zero.
    static void MovingAverage(const T* values, unsigned count, pz::vector<T>& out, unsigned window);
    // Appends values[0], then values[i] * alpha + last * (1 - alpha) with last the element at the
    // end of out. An element the vector cannot store is dropped (its flag tells) and the loop goes on.
    static void ExponentialAverage(const T* values, unsigned count, pz::vector<T>& out, double alpha);
};

extern template class Math<int>;
extern template class Math<float>;
extern template class Math<double>;

} // namespace pz

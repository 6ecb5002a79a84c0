#pragma once
// The component loops behind pz::Vec3<T> and pz::Vec4<T> (and the scalar rules pz::Mat3<T> shares):
// one definition for both vector sizes, walking the vector's array view. Failed checks are reported
// at the caller's position, named after the calling member.
#include <Platform/IO/Log.h>
#include <Platform/Math/Math.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Utils/System.h>

#include "../MathKinds.h"

#include <cmath>
#include <type_traits>

// The calling member's position, for a report made further down.
#define PZ_VEC_HERE (::pz::vecn::Where{__PRETTY_FUNCTION__, __FUNCTION__, __FILE__, __LINE__})

namespace pz {
namespace vecn {

struct Where {
    const char* pretty;
    const char* function;
    const char* file;
    int line;
};

// The assertion "false" at the caller's position.
inline void ReportFalse(const Where& at)
{
    System::Assert(false, "false", ConvertFuncName(at.pretty, at.function), at.file, at.line);
}

// A double or float result stored into T: int truncates (saturating), float rounds, double widens.
template <class T> T FromDouble(double d)
{
    if constexpr (std::is_integral<T>::value)
        return math_detail::TruncSaturated<int>(d);
    else
        return T(d);
}

// a / b for a non-zero b: int truncates toward zero, and the most negative value divided by -1
// wraps to itself instead of trapping; IEEE division otherwise.
template <class T> T Quotient(T a, T b)
{
    if constexpr (std::is_integral<T>::value) {
        if (b == T(-1))
            return vec_detail::Ops<T>::Neg(a);
    }
    return T(a / b);
}

// The square root of a sum of squares in T: float in single precision, double in double, int in
// double truncated (a wrapped negative sum has no root and gives 0).
template <class T> T Root(T sum)
{
    if constexpr (std::is_integral<T>::value)
        return math_detail::TruncSaturated<int>(std::sqrt(double(sum)));
    else
        return std::sqrt(sum);
}

template <class T> T Absolute(T c)
{
    if constexpr (std::is_integral<T>::value)
        return c < T(0) ? vec_detail::Ops<T>::Neg(c) : c;
    else
        return std::fabs(c);
}

// The lower bound is tested first: c < low gives low, otherwise the smaller of c and high.
template <class T> T ClampTo(T c, T low, T high)
{
    if (c < low)
        return low;
    return c < high ? c : high;
}

template <class V> struct Shape;
template <template <class> class V, class T> struct Shape<V<T>> {
    using Type = T;
    static constexpr int N = int(sizeof(V<T>) / sizeof(T));
};

template <class V> using Elem = typename Shape<V>::Type;

// True when a divisor vector has a zero component (a NaN is non-zero), or a divisor scalar is zero.
template <class D> bool ZeroDivisor(const D& divisor)
{
    if constexpr (std::is_arithmetic<D>::value) {
        return divisor == D(0);
    } else {
        for (int i = 0; i < Shape<D>::N; ++i)
            if (divisor[i] == Elem<D>(0))
                return true;
        return false;
    }
}

// The divisor's component i, or the scalar divisor itself.
template <class D> auto DivisorAt(const D& divisor, int i)
{
    if constexpr (std::is_arithmetic<D>::value) {
        (void)i;
        return divisor;
    } else {
        return divisor[i];
    }
}

// a divided by a vector (component-wise) or by a scalar; a zero divisor is reported and gives the
// zero vector.
template <class V, class D> V Divided(const V& a, const D& divisor, const Where& at)
{
    V r;
    if (ZeroDivisor(divisor)) {
        ReportFalse(at);
        return r;
    }
    for (int i = 0; i < Shape<V>::N; ++i)
        r[i] = Quotient(a[i], DivisorAt(divisor, i));
    return r;
}

// In place: a zero divisor is reported and leaves v as it was.
template <class V, class D> V& DivideInPlace(V& v, const D& divisor, const Where& at)
{
    if (ZeroDivisor(divisor)) {
        ReportFalse(at);
        return v;
    }
    return v = Divided(v, divisor, at);
}

template <class V> Elem<V> SquaredSum(const V& v)
{
    using O = vec_detail::Ops<Elem<V>>;
    Elem<V> s = Elem<V>(0);
    for (int i = 0; i < Shape<V>::N; ++i)
        s = O::Add(s, O::Mul(v[i], v[i]));
    return s;
}

// a[0] * b[0] + a[aStep] * b[bStep] + a[2 aStep] * b[2 bStep] in T, summed left to right: a row
// or column of a matrix (step 1 or 3) against another or against a vector (step 1).
template <class T> T Dot3(const T* a, int aStep, const T* b, int bStep)
{
    using O = vec_detail::Ops<T>;
    return O::Add(O::Add(O::Mul(a[0], b[0]), O::Mul(a[aStep], b[bStep])), O::Mul(a[2 * aStep], b[2 * bStep]));
}

template <class V> void AbsAll(V& v)
{
    for (int i = 0; i < Shape<V>::N; ++i)
        v[i] = Absolute(v[i]);
}

// Each component into [-bound[i], bound[i]].
template <class V> void ClampSymmetric(V& v, const V& bound)
{
    for (int i = 0; i < Shape<V>::N; ++i)
        v[i] = ClampTo(v[i], vec_detail::Ops<Elem<V>>::Neg(bound[i]), bound[i]);
}

template <class V> void ClampAll(V& v, Elem<V> low, Elem<V> high)
{
    for (int i = 0; i < Shape<V>::N; ++i)
        v[i] = ClampTo(v[i], low, high);
}

template <class V> void MaxAll(V& v, const V& other)
{
    for (int i = 0; i < Shape<V>::N; ++i)
        if (other[i] > v[i])
            v[i] = other[i];
}

template <class V> void MinAll(V& v, const V& other)
{
    for (int i = 0; i < Shape<V>::N; ++i)
        if (other[i] < v[i])
            v[i] = other[i];
}

// Multiplies every component by len / length, the factor formed in T (a whole number for int).
template <class V> void ScaleToLength(V& v, Elem<V> len, Elem<V> length)
{
    v.Scale(Quotient(len, length));
}

// The length changes: a zero length leaves the vector alone.
template <class V> void SetLength(V& v, Elem<V> len)
{
    const Elem<V> length = v.Length();
    if (length != Elem<V>(0))
        ScaleToLength(v, len, length);
}

template <class V> void MinLength(V& v, Elem<V> len)
{
    const Elem<V> length = v.Length();
    if (len > length && length != Elem<V>(0))
        ScaleToLength(v, len, length);
}

template <class V> void MaxLength(V& v, Elem<V> len)
{
    const Elem<V> length = v.Length();
    if (len < length && length != Elem<V>(0))
        ScaleToLength(v, len, length);
}

template <class V> void Normalize(V& v)
{
    const Elem<V> length = v.Length();
    if (length != Elem<V>(0)) // a NaN length divides too
        v /= length;
}

} // namespace vecn
} // namespace pz

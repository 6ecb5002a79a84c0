// Members of pz::Vec2<T> that measure, divide, normalise and clamp, and its seven instances.
#include <Platform/Math/Math.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Utils/System.h>

#include "../MathKinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace pz {

namespace {

using namespace math_detail;

// A double result stored into T: the integer types truncate toward zero (short and unsigned short
// through int, then cut to 16 bits), float rounds to nearest, Fixed rounds half away from zero.
template <class T> T FromDouble(double d)
{
    if constexpr (std::is_same<T, long>::value)
        return TruncSaturated<long>(d);
    else if constexpr (kIsInteger<T>)
        return T(TruncSaturated<int>(d));
    else if constexpr (kIsFixed<T>)
        return Fix(d);
    else
        return T(d);
}

template <class T> double ToDouble(T v)
{
    if constexpr (kIsFixed<T>)
        return v.ToDouble();
    else
        return double(v);
}

// Fixed goes through double, every other type converts directly (long rounded twice could land on
// a different float).
template <class T> float ToFloat(T v)
{
    if constexpr (kIsFixed<T>)
        return float(v.ToDouble());
    else
        return float(v);
}

template <class T> T FromFloat(float f)
{
    if constexpr (std::is_same<T, double>::value)
        return double(f);
    else
        return FromDouble<T>(double(f));
}

// a / b in T for a non-zero b: truncating integer division, wrapping on the most negative value
// divided by -1; IEEE or fixed-point division for the others.
template <class T> T Quotient(T a, T b)
{
    if constexpr (kIsInteger<T> && std::is_signed<T>::value) {
        if (b == T(-1))
            return vec_detail::Ops<T>::Neg(a);
        return T(a / b);
    } else {
        return T(a / b);
    }
}

// A coordinate difference for the exact distance: short and unsigned short in int, others in T.
template <class T> double DifferenceAsDouble(T a, T b)
{
    if constexpr (sizeof(T) < sizeof(int) && kIsInteger<T>)
        return double(int(a) - int(b));
    else
        return ToDouble(vec_detail::Ops<T>::Sub(a, b));
}

template <class T> T ExactLength(double dx, double dy)
{
    return FromDouble<T>(std::sqrt(dx * dx + dy * dy));
}

template <class T> T FastLengthOf(T dx, T dy)
{
    const float fx = ToFloat(dx);
    const float fy = ToFloat(dy);
    const float s = fx * fx + fy * fy;
    return FromFloat<T>(s * Math<float>::FastInvSqrt(s));
}

template <class T> T Absolute(T c)
{
    if constexpr (kIsFloat<T>)
        return std::fabs(c);
    else if constexpr (kIsFixed<T>)
        return c.Abs();
    else if constexpr (std::is_unsigned<T>::value)
        return c;
    else
        return c < T(0) ? vec_detail::Ops<T>::Neg(c) : c;
}

// Below min gives min, otherwise min(c, max) (a NaN component stays NaN).
template <class T> T ClampRange(T c, T min, T max)
{
    if (c < min)
        return min;
    return std::min(c, max);
}

template <class T> T ClampSymmetric(T c, T bound)
{
    // Unsigned: -bound would wrap to a huge lower bound tested first; the range starts at 0 anyway.
    if constexpr (std::is_unsigned<T>::value)
        return std::min(c, bound);
    else
        return ClampRange(c, vec_detail::Ops<T>::Neg(bound), bound);
}

} // namespace

template <class T> Vec2<T> Vec2<T>::operator/(const Vec2& vec) const
{
    const bool ok = vec.x != T(0) && vec.y != T(0);
    if (!ok) {
        System::Assert(false, "vec.x != 0 && vec.y != 0", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                       __FILE__, __LINE__);
        if constexpr (!kIsFloat<T>)
            return Vec2();
    }
    return Vec2(Quotient(x, vec.x), Quotient(y, vec.y));
}

template <class T> Vec2<T>& Vec2<T>::operator/=(const Vec2& vec)
{
    const bool ok = vec.x != T(0) && vec.y != T(0);
    if (!ok) {
        System::Assert(false, "vec.x != 0 && vec.y != 0", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                       __FILE__, __LINE__);
        if constexpr (!kIsFloat<T>)
            return *this;
    }
    x = Quotient(x, vec.x);
    y = Quotient(y, vec.y);
    return *this;
}

template <class T> Vec2<T> Vec2<T>::operator/(T Scalar) const
{
    if (Scalar == T(0)) {
        System::Assert(false, "Scalar", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        if constexpr (!kIsFloat<T>)
            return Vec2();
    }
    if constexpr (kIsFixed<T>) {
        return Vec2(x / Scalar, y / Scalar);
    } else if constexpr (std::is_same<T, double>::value) {
        const double r = 1 / Scalar;
        return Vec2(x * r, y * r);
    } else {
        // One reciprocal and two products instead of two divisions; an exact multiple may come
        // out one smaller in magnitude for the integer types.
        const double r = 1.0 / double(Scalar);
        return Vec2(FromDouble<T>(double(x) * r), FromDouble<T>(double(y) * r));
    }
}

template <class T> Vec2<T>& Vec2<T>::operator/=(T Scalar)
{
    if (Scalar == T(0)) {
        System::Assert(false, "Scalar", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        if constexpr (!kIsFloat<T>)
            return *this;
    }
    if constexpr (kIsFixed<T>) {
        x = x / Scalar;
        y = y / Scalar;
    } else if constexpr (std::is_same<T, double>::value) {
        const double r = 1 / Scalar;
        x *= r;
        y *= r;
    } else {
        const double r = 1.0 / double(Scalar);
        x = FromDouble<T>(double(x) * r);
        y = FromDouble<T>(double(y) * r);
    }
    return *this;
}

template <class T> T Vec2<T>::Length() const
{
    return ExactLength<T>(ToDouble(x), ToDouble(y));
}

template <class T> T Vec2<T>::FastLength() const
{
    return FastLengthOf(x, y);
}

template <class T> T Vec2<T>::SquaredLength() const
{
    return O::Add(O::Mul(x, x), O::Mul(y, y));
}

template <class T> T Vec2<T>::Distance(const Vec2& vec) const
{
    return ExactLength<T>(DifferenceAsDouble(x, vec.x), DifferenceAsDouble(y, vec.y));
}

template <class T> T Vec2<T>::FastDistance(const Vec2& vec) const
{
    return FastLengthOf(O::Sub(x, vec.x), O::Sub(y, vec.y));
}

template <class T> T Vec2<T>::SquaredDistance(const Vec2& vec) const
{
    const T dx = O::Sub(x, vec.x);
    const T dy = O::Sub(y, vec.y);
    return O::Add(O::Mul(dx, dx), O::Mul(dy, dy));
}

template <class T> void Vec2<T>::Abs()
{
    x = Absolute(x);
    y = Absolute(y);
}

template <class T> void Vec2<T>::Clamp(T Scalar)
{
    x = ClampSymmetric(x, Scalar);
    y = ClampSymmetric(y, Scalar);
}

template <class T> void Vec2<T>::Clamp(T min, T max)
{
    x = ClampRange(x, min, max);
    y = ClampRange(y, min, max);
}

template <class T> void Vec2<T>::Clamp(const Vec2& vec)
{
    x = ClampSymmetric(x, vec.x);
    y = ClampSymmetric(y, vec.y);
}

template <class T> void Vec2<T>::Max(const Vec2& vec)
{
    if (vec.x > x)
        x = vec.x;
    if (vec.y > y)
        y = vec.y;
}

template <class T> void Vec2<T>::Min(const Vec2& vec)
{
    if (vec.x < x)
        x = vec.x;
    if (vec.y < y)
        y = vec.y;
}

// Multiplies both components by len / length, formed in T (a whole number for the integer types).
template <class T> static void ScaleToLength(Vec2<T>& v, T len, T length)
{
    using O = vec_detail::Ops<T>;
    const T factor = Quotient(len, length);
    v.x = O::Mul(v.x, factor);
    v.y = O::Mul(v.y, factor);
}

template <class T> void Vec2<T>::SetLength(T len)
{
    const T length = Length();
    if (length != T(0))
        ScaleToLength(*this, len, length);
}

template <class T> void Vec2<T>::MinLength(T len)
{
    const T length = Length();
    if (len > length && length != T(0))
        ScaleToLength(*this, len, length);
}

template <class T> void Vec2<T>::MaxLength(T len)
{
    const T length = Length();
    if (len < length && length != T(0))
        ScaleToLength(*this, len, length);
}

template <class T> void Vec2<T>::Normalize()
{
    const T length = Length();
    if (length != T(0)) // a NaN length divides too
        *this /= length;
}

template <class T> void Vec2<T>::FastNormalize()
{
    const float fx = ToFloat(x);
    const float fy = ToFloat(y);
    const T f = FromFloat<T>(Math<float>::FastInvSqrt(fx * fx + fy * fy));
    x = O::Mul(x, f);
    y = O::Mul(y, f);
}

template class Vec2<int>;
template class Vec2<short>;
template class Vec2<unsigned short>;
template class Vec2<float>;
template class Vec2<double>;
template class Vec2<long>;
template class Vec2<Fixed<int, 16>>;

} // namespace pz

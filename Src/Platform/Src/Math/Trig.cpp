// pz::Trig<T> and pz::Trigi. The polynomial coefficients are those of the classic handbook
// approximations, written as double constants and converted to T, so the float instance rounds
// them and the int instance truncates them (most become 0 there).
#include <Platform/Math/Trig.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include "MathKinds.h"

#include <climits>
#include <initializer_list>
#include <cmath>

namespace pz {

// Named, not anonymous: the unity build puts several maths sources into one unit.
namespace trig_detail {

// Library results and double intermediates into T: the int instance truncates, saturates and
// maps NaN to 0, so no conversion is undefined.
template <class T> inline T FromDouble(double v) { return static_cast<T>(v); }
template <> inline int FromDouble<int>(double v) { return math_detail::TruncSaturated<int>(v); }

// 1 / v and -1 / v: IEEE in floating point (1/0 is an infinity); the int instance saturates a
// zero divisor to +-INT_MAX.
template <class T> inline T Recip(T v) { return T(1) / v; }
// Integer division leaves 1 for v = 1, -1 for v = -1 and 0 for larger magnitudes.
template <> inline int Recip<int>(int v) { return v == 0 ? INT_MAX : 1 / v; }
template <class T> inline T NegRecip(T v) { return T(-1) / v; }
template <> inline int NegRecip<int>(int v) { return v == 0 ? -INT_MAX : -1 / v; }

// y / x with x != 0; the int quotient INT_MIN / -1 saturates.
template <class T> inline T Quot(T y, T x) { return y / x; }
// INT_MIN / -1 is 2147483648, which fits int64 and is exact in double, so the conversion can clamp
// it to INT_MAX. A zero x would still divide by zero, so callers test it first.
template <> inline int Quot<int>(int y, int x) { return FromDouble<int>(double(int64(y) / int64(x))); }

// A plain cast with no saturation, so v must fit T. The int instance turns 0.999866 into 0.
template <class T> inline T C(double v) { return static_cast<T>(v); }

// ((c0 a + c1) a + c2) a + ... in T, each coefficient converted to T first.
template <class T> inline T Horner(T a, std::initializer_list<double> c)
{
    // Coefficients run from the highest power down: {2, 3} gives 2a + 3. The first one is read
    // before the loop tests for the end, so the list must not be empty.
    const double* p = c.begin();
    T b = C<T>(*p++);
    while (p != c.end())
        b = b * a + C<T>(*p++);
    return b;
}

// Qn is n * pi / 4. The int instance truncates these to 0, 1, 2, 3, 3, 4, 5, 6, so its folding
// intervals are uneven and Q4 equals Q5.
template <class T> struct Pi {
    static constexpr double k = 3.14159265358979323846;
    static T Q1() { return C<T>(k / 4); }
    static T Q2() { return C<T>(k / 2); }
    static T Q3() { return C<T>(3 * k / 4); }
    static T Q4() { return C<T>(k); }
    static T Q5() { return C<T>(5 * k / 4); }
    static T Q6() { return C<T>(3 * k / 2); }
    static T Q7() { return C<T>(7 * k / 4); }
    static T Q8() { return C<T>(2 * k); }
};

// The library's functions on the argument as double.
template <class T> inline T LibSin(T x) { return FromDouble<T>(std::sin(double(x))); }
template <class T> inline T LibCos(T x) { return FromDouble<T>(std::cos(double(x))); }
template <class T> inline T LibTan(T x) { return FromDouble<T>(std::tan(double(x))); }

template <class T> inline T Floor(T v) { return std::floor(v); }
template <> inline int Floor<int>(int v) { return v; }

// The lower bound is -INT_MAX, not INT_MIN, so a result narrowed to int can be negated without
// overflow.
inline int64 Sat32(int64 v) { return v > INT_MAX ? INT_MAX : (v < -INT_MAX ? -INT_MAX : v); }

} // namespace trig_detail

namespace td = trig_detail;


// ---------------------------------------------------------------------------------------------
// First-quadrant polynomials

template <class T> T Trig<T>::_fsin(T x)
{
    // Meant for 0 to pi/2, where the fold brings the angle. Working in a = x * x keeps the
    // polynomial odd in x. In the int instance all five coefficients become 0 and the result is x
    // itself.
    const T a = x * x;
    return x * (T(1) + a * td::Horner<T>(a, {-0.0000000239, 0.0000027526, -0.000198409, 0.0083333315, -0.1666666664}));
}

template <class T> T Trig<T>::_fcos(T x)
{
    // Even in x, so the sign of the argument has no effect. The int instance keeps just the
    // leading 1.
    const T a = x * x;
    return T(1) + a * td::Horner<T>(a, {-0.0000002605, 0.0000247609, -0.0013888397, 0.0416666418, -0.4999999963});
}

template <class T> T Trig<T>::_ftan(T x)
{
    // Meant for 0 to pi/4; the fold reaches steeper angles through reciprocals, because the
    // polynomial cannot follow the pole at pi/2.
    const T a = x * x;
    return x * (T(1) + a * td::Horner<T>(a, {0.0095168091, 0.002900525, 0.0245650893, 0.0533740603, 0.1333923995,
                                             0.3333314036}));
}

template <class T> T Trig<T>::_fatan(T x)
{
    const T a = x * x;
    return x * (T(1) + a * td::Horner<T>(a, {0.0028662257, -0.0161657367, 0.0429096138, -0.07528964, 0.1065626393,
                                             -0.1420889944, 0.1999355085, -0.3333314528}));
}

template <class T> T Trig<T>::_ffsin(T x)
{
    // Two coefficients instead of five, trading accuracy for speed. At pi/2, a is 2.4674, the
    // bracket is about 0.63662 and the product about 1.
    const T a = x * x;
    return x * (a * td::Horner<T>(a, {0.00761, -0.16605}) + T(1));
}

template <class T> T Trig<T>::_ffcos(T x)
{
    const T a = x * x;
    return a * td::Horner<T>(a, {0.03705, -0.4967}) + T(1);
}

template <class T> T Trig<T>::_fftan(T x)
{
    // At pi/4, a is 0.61685, the bracket about 1.27324 and the result about 1, so the two sides of
    // the fold at pi/4 nearly meet.
    const T a = x * x;
    return x * (a * td::Horner<T>(a, {0.2033, 0.31755}) + T(1));
}

template <class T> T Trig<T>::_ffatan(T x)
{
    // The linear factor is 0.999866 rather than 1, part of the fit over -1 to 1: x = 1 gives
    // 0.78541 against pi/4 = 0.78540. In the int instance that factor also becomes 0, so the
    // result there is 0.
    const T a = x * x;
    return x * (a * td::Horner<T>(a, {0.0208351, -0.085133, 0.180141, -0.3302995}) + td::C<T>(0.999866));
}

namespace trig_detail {
// The arc sine polynomial and sqrt(1 - x) for 0 <= x <= 1: the root in double, the rest in T.
template <class T> inline T AsinPoly(T x)
{
    return ((C<T>(-0.0187293) * x + C<T>(0.074261)) * x - C<T>(0.2121144)) * x + C<T>(1.5707288);
}
// For x above 1 the root is NaN, which floating-point results keep and the int instance turns into
// 0.
template <class T> inline T RootOneMinus(T x) { return FromDouble<T>(std::sqrt(1.0 - double(x))); }
} // namespace trig_detail

// Uses asin x = pi/2 - acos x, with acos x approximated as sqrt(1 - x) times the polynomial. The
// root carries the steep slope near x = 1. At x = 0 the result is about 0.00007, not exactly 0,
// because the polynomial starts at 1.5707288.
template <class T> T Trig<T>::_fasin(T x) { return td::Pi<T>::Q2() - td::RootOneMinus(x) * td::AsinPoly(x); }
template <class T> T Trig<T>::_facos(T x) { return td::RootOneMinus(x) * td::AsinPoly(x); }

// ---------------------------------------------------------------------------------------------
// Folding

namespace trig_detail {

// The polynomial is a template argument so that it is inlined into the fold.
template <class T, T (*f)(T)> T FoldSin(T angle)
{
    using P = Pi<T>;
    // Symmetry moves the angle into 0 to pi/2 and sets the sign. The tests run outward from 0, so
    // each relies on the earlier ones having failed. For example, 4.0 lies between pi and 3pi/2
    // and becomes -f(0.8584).
    if (angle >= T(0)) {
        if (angle <= P::Q2())
            return f(angle);
        if (angle <= P::Q4())
            return f(P::Q4() - angle);
        if (angle <= P::Q6())
            return -f(angle - P::Q4());
        if (angle <= P::Q8())
            return -f(P::Q8() - angle);
    } else {
        // Mirror of the positive side with the signs reversed: -4.0 becomes f(0.8584), a positive
        // sine.
        if (angle >= -P::Q2())
            return -f(-angle);
        if (angle >= -P::Q4())
            return -f(angle + P::Q4());
        if (angle >= -P::Q6())
            return f(-angle - P::Q4());
        if (angle >= -P::Q8())
            return f(angle + P::Q8());
    }
    // Reached beyond 2pi in either direction, and for NaN, which fails all the comparisons above.
    return LibSin(angle);
}

template <class T, T (*f)(T)> T FoldCos(T angle)
{
    using P = Pi<T>;
    // Beyond 2pi (and NaN) before |angle|, which the int INT_MIN could not form.
    if (!(angle <= P::Q8() && angle >= -P::Q8()))
        return LibCos(angle);
    // Cosine is even, so folding the magnitude covers both signs. An angle of 2.0 then gives
    // -f(1.1416).
    const T m = angle < T(0) ? -angle : angle;
    if (m <= P::Q2())
        return f(m);
    if (m <= P::Q4())
        return -f(P::Q4() - m);
    if (m <= P::Q6())
        return -f(m - P::Q4());
    return f(P::Q8() - m);
}

template <class T, T (*f)(T)> T FoldTan(T angle)
{
    using P = Pi<T>;
    // Folds by eighths of a turn, since f holds up to pi/4. Past that it uses tan(pi/2 - t) = 1 /
    // tan t and tan(pi/2 + t) = -1 / tan t: 1.2 becomes 1 / f(0.3708), about 2.57.
    if (angle >= T(0)) {
        if (angle <= P::Q1())
            return f(angle);
        if (angle <= P::Q2())
            return Recip(f(P::Q2() - angle));
        if (angle <= P::Q3())
            return NegRecip(f(angle - P::Q2()));
        if (angle <= P::Q4())
            return -f(P::Q4() - angle);
        if (angle <= P::Q5())
            return f(angle - P::Q4());
        if (angle <= P::Q6())
            return Recip(f(P::Q6() - angle));
        if (angle <= P::Q7())
            return NegRecip(f(angle - P::Q6()));
        if (angle <= P::Q8())
            return -f(P::Q8() - angle);
    } else {
        // Tangent is odd, so these are the positive branches negated, with Recip and NegRecip
        // trading places.
        if (angle >= -P::Q1())
            return -f(-angle);
        if (angle >= -P::Q2())
            return NegRecip(f(angle + P::Q2()));
        if (angle >= -P::Q3())
            return Recip(f(-angle - P::Q2()));
        if (angle >= -P::Q4())
            return f(angle + P::Q4());
        if (angle >= -P::Q5())
            return -f(-angle - P::Q4());
        if (angle >= -P::Q6())
            return NegRecip(f(angle + P::Q6()));
        if (angle >= -P::Q7())
            return Recip(f(-angle - P::Q6()));
        if (angle >= -P::Q8())
            return f(angle + P::Q8());
    }
    return LibTan(angle);
}

template <class T, T (*f)(T)> T FoldAtan(T x)
{
    // Brings the argument into -1 to 1 through atan x = pi/2 - atan(1/x). For x = 4 that is pi/2 -
    // f(0.25), about 1.326, and for x = -4 it is f(0.25) - pi/2. NaN passes both tests and goes
    // through f unchanged in kind.
    if (x <= T(-1))
        return f(NegRecip(x)) - Pi<T>::Q2();
    if (x >= T(1))
        return Pi<T>::Q2() - f(Recip(x));
    return f(x);
}

} // namespace trig_detail

template <class T> T Trig<T>::sin(T angle, PComputeMode mode)
{
    // The mode is resolved here, outside the fold, so the chosen polynomial is fixed at compile
    // time. Any value other than the two fast modes takes the library path.
    switch (mode) {
    case eFast: return td::FoldSin<T, &_fsin>(angle);
    case eFastest: return td::FoldSin<T, &_ffsin>(angle);
    default: return td::LibSin(angle);
    }
}

template <class T> T Trig<T>::cos(T angle, PComputeMode mode)
{
    switch (mode) {
    case eFast: return td::FoldCos<T, &_fcos>(angle);
    case eFastest: return td::FoldCos<T, &_ffcos>(angle);
    default: return td::LibCos(angle);
    }
}

template <class T> T Trig<T>::tan(T angle, PComputeMode mode)
{
    switch (mode) {
    case eFast: return td::FoldTan<T, &_ftan>(angle);
    case eFastest: return td::FoldTan<T, &_fftan>(angle);
    default: return td::LibTan(angle);
    }
}

template <class T> T Trig<T>::asin(T x, PComputeMode mode)
{
    if (mode != eFast && mode != eFastest)
        return td::FromDouble<T>(std::asin(double(x)));
    // -x only on negative values: the int INT_MIN wraps to itself instead of overflowing.
    return x >= T(0) ? _fasin(x) : vec_detail::Ops<T>::Neg(_fasin(vec_detail::Ops<T>::Neg(x)));
}

template <class T> T Trig<T>::acos(T x, PComputeMode mode)
{
    if (mode != eFast && mode != eFastest)
        return td::FromDouble<T>(std::acos(double(x)));
    // Uses acos(-x) = pi - acos x: -0.5 gives pi - 1.0472 = 2.0944.
    return x >= T(0) ? _facos(x) : td::Pi<T>::Q4() - _facos(vec_detail::Ops<T>::Neg(x));
}

template <class T> T Trig<T>::atan(T x, PComputeMode mode)
{
    switch (mode) {
    case eFast: return td::FoldAtan<T, &_fatan>(x);
    case eFastest: return td::FoldAtan<T, &_ffatan>(x);
    default: return td::FromDouble<T>(std::atan(double(x)));
    }
}

// The abscissa comes first here, the reverse of std::atan2 and of Trigi::atan(y, x). Swapping the
// arguments still compiles and gives a different angle.
template <class T> T Trig<T>::atan(T x, T y, PComputeMode mode)
{
    if (mode != eFast && mode != eFastest)
        return td::FromDouble<T>(std::atan2(double(y), double(x)));
    // Handled before the quotient, which needs a nonzero x. The origin has no direction and yields
    // 0.
    if (x == T(0)) {
        if (y == T(0))
            return T(0);
        return y > T(0) ? td::Pi<T>::Q2() : -td::Pi<T>::Q2();
    }
    // Without this case a zero y with negative x would fall to the last return and give -pi
    // instead of pi.
    if (y == T(0) && x < T(0))
        return td::Pi<T>::Q4();
    // The quotient loses the quadrant, so the signs of x and y restore it. With x = -1, y = 1, a
    // is -pi/4 and the result pi - pi/4 = 3pi/4; with both -1 it is pi/4 - pi = -3pi/4.
    const T a = atan(td::Quot(y, x), mode);
    if (x > T(0))
        return a;
    if (y > T(0))
        return td::Pi<T>::Q4() + a;
    return a - td::Pi<T>::Q4();
}

// ---------------------------------------------------------------------------------------------
// Identities

template <class T> T Trig<T>::scos(T s)
{
    // The root is never negative, so the caller must supply the sign where the cosine is below 0.
    // Floating-point input beyond 1 in magnitude gives NaN.
    return td::FromDouble<T>(std::sqrt(1.0 - double(vec_detail::Ops<T>::Mul(s, s))));
}
template <class T> T Trig<T>::csin(T c) { return scos(c); }
template <class T> T Trig<T>::dcos(T c)
{
    using O = vec_detail::Ops<T>;
    return O::Sub(O::Mul(T(2), O::Mul(c, c)), T(1));
}
template <class T> T Trig<T>::dsin(T s, T c)
{
    using O = vec_detail::Ops<T>;
    return O::Mul(O::Mul(T(2), s), c);
}
template <class T> T Trig<T>::hcos(T c)
{
    // Half-angle formula sqrt((1 + c) / 2): c = -0.5, the cosine of 120 degrees, gives 0.5, that
    // of 60. The sign of the half angle's quadrant is again left to the caller.
    return td::FromDouble<T>(std::sqrt(double(vec_detail::Ops<T>::Add(T(1), c)) * 0.5));
}
template <class T> T Trig<T>::hsin(T c)
{
    return td::FromDouble<T>(std::sqrt(double(vec_detail::Ops<T>::Sub(T(1), c)) * 0.5));
}

template <class T> T Trig<T>::sin_sum(T sa, T ca, T sb, T cb)
{
    using O = vec_detail::Ops<T>;
    return O::Add(O::Mul(sa, cb), O::Mul(ca, sb));
}
template <class T> T Trig<T>::sin_diff(T sa, T ca, T sb, T cb)
{
    using O = vec_detail::Ops<T>;
    return O::Sub(O::Mul(sa, cb), O::Mul(ca, sb));
}
template <class T> T Trig<T>::cos_sum(T sa, T ca, T sb, T cb)
{
    using O = vec_detail::Ops<T>;
    return O::Sub(O::Mul(ca, cb), O::Mul(sa, sb));
}
template <class T> T Trig<T>::cos_diff(T sa, T ca, T sb, T cb)
{
    using O = vec_detail::Ops<T>;
    return O::Add(O::Mul(sa, sb), O::Mul(ca, cb));
}

// In the int instance the fraction is 0, so it yields (value, 0, 0).
template <class T> void Trig<T>::DegToDegMinSec(T value, T& degrees, T& minutes, T& seconds)
{
    // 12.515625 splits into 12, then floor(30.9375) = 30, then floor(3600 * 0.015625) = 56.
    // Flooring makes degrees alone carry the sign: -1.25 becomes -2 degrees and 45 minutes.
    degrees = td::Floor(value);
    const T f = value - degrees;
    minutes = td::Floor(T(60) * f);
    seconds = td::Floor(T(3600) * (f - minutes / T(60)));
}

template <class T> T Trig<T>::AngleDiff360(T a, T b)
{
    using O = vec_detail::Ops<T>;
    // Shorter way round the circle: 350 and 10 differ by 340, then |340 - 180| = 160 and 180 - 160
    // = 20. The inputs must lie within 360 of each other; a difference of 400 would give -40.
    auto mag = [](T v) { return v < T(0) ? O::Neg(v) : v; };
    return O::Sub(T(180), mag(O::Sub(mag(O::Sub(a, b)), T(180))));
}

// The member templates are defined in this source, so another T needs its own instantiation here
// to link.
template class Trig<int>;
template class Trig<float>;
template class Trig<double>;

// ---------------------------------------------------------------------------------------------
// Trigi: every product in 64 bits, scaled back by an arithmetic shift (toward minus infinity).

namespace trig_detail {
inline int64 Sh(int64 v) { return v >> 16; }
// 2^32 / t, saturated to the int range; a zero t counts as +0.
inline int64 FixRecip(int64 t) { return t == 0 ? INT_MAX : Sat32((int64(1) << 32) / t); }
} // namespace trig_detail

int Trigi::_fsin(int a)
{
    // Angles and results are scaled by 65536, so 65536 is one radian or 1.0. The square needs 64
    // bits: near pi/2 it is about 1.06e10. For a = 65536 the steps give 499 - 10882 = -10383, then
    // 55153, about 0.8416.
    const int64 b = td::Sh(int64(a) * a);
    return int(td::Sh(a * (td::Sh(b * (td::Sh(b * 499) - 10882)) + 65536)));
}

int Trigi::_fcos(int a)
{
    const int64 b = td::Sh(int64(a) * a);
    return int(td::Sh(b * (td::Sh(b * 2428) - 32551)) + 65536);
}

int Trigi::_ftan(int a)
{
    const int64 b = td::Sh(int64(a) * a);
    return int(td::Sh(a * (td::Sh(b * (td::Sh(b * 13323) + 20811)) + 65536)));
}

int Trigi::_fatan(int a)
{
    const int64 b = td::Sh(int64(a) * a);
    const int64 c = td::Sh(b * (td::Sh(b * 1365) - 5579)) + 11806;
    return int(td::Sh(a * (td::Sh(b * (td::Sh(b * c) - 21647)) + 65527)));
}

namespace trig_detail {
// For 0 <= a <= 65536: s = 65536 sqrt(1 - a/65536) in single precision and the arc sine
// polynomial times 65536.
inline int64 FixRoot(int a) { return int64(65536.0f * std::sqrt(1.0f - float(a) / 65536.0f)); }
inline int64 FixAsinPoly(int a)
{
    // With a at most 65536 the product stays above -80.5 million, well inside 32 bits. A larger a
    // could overflow, so callers clamp first.
    const int32 lead = a * -1227; // 32 bits, as the coefficients were scaled for
    return Sh(a * (Sh(a * (Sh(lead) + 4867)) - 13901)) + 102939;
}
} // namespace trig_detail

int Trigi::_fasin(int a) { return int(PI_2 - td::Sh(td::FixRoot(a) * td::FixAsinPoly(a))); }
int Trigi::_facos(int a) { return int(td::Sh(td::FixRoot(a) * td::FixAsinPoly(a))); }

int Trigi::sin(int a)
{
    // The remainder keeps the sign of a and is smaller than PI2 in magnitude, so the recursion
    // goes one level deep.
    if (a > PI2 || a < -PI2)
        return sin(a % PI2);
    if (a >= 0) {
        if (a <= PI_2)
            return _fsin(a);
        if (a <= PI)
            return _fsin(PI - a);
        if (a <= PI3_2)
            return -_fsin(a - PI);
        return -_fsin(PI2 - a);
    }
    if (a >= -PI_2)
        return -_fsin(-a);
    if (a >= -PI)
        return -_fsin(a + PI);
    if (a >= -PI3_2)
        return _fsin(-a - PI);
    return _fsin(a + PI2);
}

int Trigi::cos(int a)
{
    // Widened before negation because -INT_MIN does not fit an int.
    const int64 m = a < 0 ? -int64(a) : int64(a);
    if (m > PI2)
        return cos(int(m % PI2));
    if (m <= PI_2)
        return _fcos(int(m));
    if (m <= PI)
        return -_fcos(int(PI - m));
    if (m <= PI3_2)
        return -_fcos(int(m - PI));
    return _fcos(int(PI2 - m));
}

int Trigi::tan(int a)
{
    if (a > PI2 || a < -PI2)
        return tan(a % PI2);
    // Since 1.0 is 65536, a reciprocal is 2^32 / t: 32768 (0.5) gives 131072 (2.0). At the poles t
    // is 0 and the result saturates to INT_MAX, or to -INT_MAX through neg.
    auto rec = [](int t) { return int(td::FixRecip(t)); };
    auto neg = [](int t) { return int(-td::FixRecip(t)); };
    if (a >= 0) {
        if (a <= PI_4)
            return _ftan(a);
        if (a <= PI_2)
            return rec(_ftan(PI_2 - a));
        if (a <= PI3_4)
            return neg(_ftan(a - PI_2));
        if (a <= PI)
            return -_ftan(PI - a);
        if (a <= PI5_4)
            return _ftan(a - PI);
        if (a <= PI3_2)
            return rec(_ftan(PI3_2 - a));
        if (a <= PI7_4)
            return neg(_ftan(a - PI3_2));
        return -_ftan(PI2 - a);
    }
    if (a >= -PI_4)
        return -_ftan(-a);
    if (a >= -PI_2)
        return neg(_ftan(a + PI_2));
    if (a >= -PI3_4)
        return rec(_ftan(-a - PI_2));
    if (a >= -PI)
        return _ftan(a + PI);
    if (a >= -PI5_4)
        return -_ftan(-a - PI);
    if (a >= -PI3_2)
        return neg(_ftan(a + PI3_2));
    if (a >= -PI7_4)
        return rec(_ftan(-a - PI3_2));
    return _ftan(a + PI2);
}

int Trigi::asin(int a)
{
    // Returning here also keeps INT_MIN away from the negation below. Input above ONE is clamped
    // instead, and there the root is 0, so the result is PI_2.
    if (a < -ONE)
        return -PI_2;
    if (a > ONE)
        a = ONE;
    return a >= 0 ? _fasin(a) : -_fasin(-a);
}

int Trigi::acos(int a)
{
    if (a < -ONE)
        return PI;
    if (a > ONE)
        a = ONE;
    return a >= 0 ? _facos(a) : PI - _facos(-a);
}

int Trigi::atan(int a)
{
    // Between -ONE and ONE the polynomial applies directly; outside, the reciprocal is at most
    // ONE: 131072 (2.0) becomes 32768 (0.5).
    if (a > -ONE && a < ONE)
        return _fatan(a);
    if (a >= ONE)
        return PI_2 - _fatan(int(td::FixRecip(a)));
    return -(PI_2 - _fatan(int(td::FixRecip(-int64(a)))));
}

int Trigi::atan(int y, int x)
{
    // Tested before x, so the origin gives 0 and the negative x axis gives PI.
    if (y == 0)
        return x < 0 ? PI : 0;
    if (x == 0)
        return y < 0 ? -PI_2 : PI_2;
    // |y| * 65536 / |x| in 64 bits; steep ratios saturate instead of wrapping.
    const int64 ay = y < 0 ? -int64(y) : int64(y);
    const int64 ax = x < 0 ? -int64(x) : int64(x);
    // The product is at most 2^47, so it cannot overflow. Because q comes from magnitudes it is
    // never negative, and the returns below place the first-quadrant angle by the signs: y = 1, x
    // = -1 gives PI - atan(65536), three quarters of PI.
    const int q = int(td::Sat32(ay * 65536 / ax));
    if (x > 0)
        return y > 0 ? atan(q) : -atan(q);
    return y > 0 ? PI - atan(q) : atan(q) - PI;
}

} // namespace pz

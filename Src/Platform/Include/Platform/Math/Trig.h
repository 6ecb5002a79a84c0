#pragma once
// Fast trigonometry without tables: pz::Trig<T> (int, float, double) gives each function either
// from the C library or from a polynomial after folding the argument into the first quadrant
// (octant for the tangent); pz::Trigi does the same on 16.16 fixed-point integers.
namespace pz {

template <class T> class Trig {
public:
    Trig() = delete;

    // Accuracy of a call. Any other value behaves as eStandard (the fixed underlying type makes
    // every int a value of the type, where a plain enum's range ends at 3).
    enum PComputeMode : int {
        eStandard = 0, // the C library on the argument as double
        eFast = 1,     // the high-order polynomial
        eFastest = 2,  // the low-order polynomial
    };

    // Angles in radians. Modes 1 and 2 fold arguments within [-2pi, 2pi] (bounds inclusive) and
    // answer beyond them exactly as the library does. The int instance works on whole radians
    // with every constant truncated (pi is 3); its reciprocal of a zero polynomial value (tan at
    // +-1 and +-4 radians) is +-2147483647, and a NaN root or library result becomes 0 (so the
    // arc sine of 5 is 1).
    static T sin(T angle, PComputeMode mode);
    static T cos(T angle, PComputeMode mode);
    // +-infinity at exactly +-pi/2 and +-3pi/2 in the floating-point instances (modes 1, 2).
    static T tan(T angle, PComputeMode mode);
    // Modes 1 and 2 share one approximation; NaN outside [-1, 1] (floating point).
    static T asin(T x, PComputeMode mode);
    static T acos(T x, PComputeMode mode);
    static T atan(T x, PComputeMode mode);
    // The direction of the vector (x, y), x first: mode 0 is atan2(y, x); (0, 0) gives 0.
    static T atan(T x, T y, PComputeMode mode);

    // Identities; the square, sum or difference in T, the rest and the root in double.
    static T scos(T s);       // sqrt(1 - s^2): the cosine from a sine
    static T csin(T c);       // sqrt(1 - c^2): the sine from a cosine
    static T dcos(T c);       // 2c^2 - 1: cos 2a
    static T dsin(T s, T c);  // 2sc: sin 2a
    static T hcos(T c);       // sqrt((1 + c) / 2): cos a/2
    static T hsin(T c);       // sqrt((1 - c) / 2): sin a/2
    static T sin_sum(T sa, T ca, T sb, T cb);
    static T sin_diff(T sa, T ca, T sb, T cb);
    static T cos_sum(T sa, T ca, T sb, T cb);
    static T cos_diff(T sa, T ca, T sb, T cb);

    // Splits degrees into whole degrees, minutes and seconds, each floored (-0.25 gives -1, 45, 0).
    // The int instance gives (value, 0, 0).
    static void DegToDegMinSec(T value, T& degrees, T& minutes, T& seconds);
    // 180 - ||a - b| - 180|: the smaller angle between two directions in degrees, a and b within
    // one turn of each other.
    static T AngleDiff360(T a, T b);

private:
    // First-quadrant forms: high order (_f*) and low order (_ff*); asin and acos have one.
    static T _fsin(T x);
    static T _fcos(T x);
    static T _ftan(T x);
    static T _fatan(T x);
    static T _ffsin(T x);
    static T _ffcos(T x);
    static T _fftan(T x);
    static T _ffatan(T x);
    static T _fasin(T x);
    static T _facos(T x);
};

extern template class Trig<int>;
extern template class Trig<float>;
extern template class Trig<double>;

// 16.16 fixed point: an angle a is a/65536 radians, a ratio v is v/65536. Integer arithmetic
// only (the arc sine's square root aside); no argument traps.
class Trigi {
public:
    Trigi() = delete;

    static constexpr int PI_4 = 51472;
    static constexpr int PI_2 = 102944;
    static constexpr int PI3_4 = 154416;
    static constexpr int PI = 205887;
    static constexpr int PI5_4 = 257359;
    static constexpr int PI3_2 = 308831;
    static constexpr int PI7_4 = 360303;
    static constexpr int PI2 = 411775;
    static constexpr int ONE = 65536;

    static int sin(int a);
    static int cos(int a);
    // Reciprocals saturate: near and at odd multiples of pi/2 the result is +-2147483647.
    static int tan(int a);
    // Arguments beyond +-65536 are clamped.
    static int asin(int a);
    static int acos(int a);
    static int atan(int a);
    // The direction of (x, y), y first. A ratio |y/x| beyond the int range saturates, so steep
    // directions come out within a few units of +-pi/2.
    static int atan(int y, int x);

private:
    static int _fsin(int a);
    static int _fcos(int a);
    static int _ftan(int a);
    static int _fasin(int a);
    static int _facos(int a);
    static int _fatan(int a);
};

} // namespace pz

#pragma once
// pz::Math<T>: the static numeric functions of the foundation, instantiated for int, float and
// double. The other members join this class as the numeric subsystem brings them.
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
};

extern template class Math<int>;
extern template class Math<float>;
extern template class Math<double>;

} // namespace pz

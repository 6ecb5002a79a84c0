#pragma once
// pz::Interval<T>: a one-dimensional range (low, high) over int, unsigned int, unsigned short, float
// and double, with the rectangle's vocabulary: intersect, contain, unite, inflate, compute from values.
// Nothing keeps it ordered: only the value constructors, the copy constructor, Normalize and the
// operators + and - order their result; (0, 0) is an ordinary interval, not an empty start.
// Bounds are closed for Intersect, Contain and SetIntersection and half-open for ValueInInterval.
// Sums and differences wrap modulo 2^32 for int and unsigned int and are cut to 16 bits for
// unsigned short, so an overflow gives a wrong value but never traps.
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

namespace interval_detail {
// The type the bounds of ValueInInterval and the difference of TooLittle are formed in: unsigned
// short widens to int so that low - tol may go below zero.
template <class T> struct Wide {
    using Type = T;
};
template <> struct Wide<unsigned short> {
    using Type = int;
};
} // namespace interval_detail

template <class T> class Interval {
    using O = vec_detail::Ops<T>;

public:
    T low;
    T high;

    // (0, 0).
    Interval() : low(), high() {}
    // (a, b), ordered.
    Interval(T a, T b) : low(a), high(b) { Normalize(); }
    // A copy, ordered: copying (5, 2) gives (2, 5).
    Interval(const Interval& o) : low(o.low), high(o.high) { Normalize(); }
    // (v - below, v + above), ordered.
    Interval(T v, T below, T above) : Interval(O::Sub(v, below), O::Add(v, above)) {}

    void SetEmpty() { low = high = T(); }
    // The Set forms, FromValue and operator= store what they are given, unordered.
    void Set(T a, T b)
    {
        low = a;
        high = b;
    }
    void Set(const Interval& o) { Set(o.low, o.high); }
    Interval& operator=(const Interval& o)
    {
        Set(o);
        return *this;
    }
    void Set(T v, T below, T above) { Set(O::Sub(v, below), O::Add(v, above)); }
    // (v - d, v + d).
    void FromValue(T v, T d) { Set(v, d, d); }
    // Swaps the bounds when high < low.
    void Normalize();

    bool operator==(const Interval& o) const { return low == o.low && high == o.high; }
    bool operator!=(const Interval& o) const { return !(*this == o); }
    // Bound by bound, ordered afterwards.
    Interval operator+(const Interval& o) const { return Interval(O::Add(low, o.low), O::Add(high, o.high)); }
    Interval operator-(const Interval& o) const { return Interval(O::Sub(low, o.low), O::Sub(high, o.high)); }
    // Bound by bound in place, not ordered.
    Interval& operator+=(const Interval& o)
    {
        Set(O::Add(low, o.low), O::Add(high, o.high));
        return *this;
    }
    Interval& operator-=(const Interval& o)
    {
        Set(O::Sub(low, o.low), O::Sub(high, o.high));
        return *this;
    }

    // high - low, negative for an unordered signed interval.
    T Range() const { return O::Sub(high, low); }
    // low - tol <= v < high + tol.
    bool ValueInInterval(T v, T tol) const;
    // The closed intervals share a point: touching counts.
    bool Intersect(const Interval& o) const { return high >= o.low && o.high >= low; }
    bool Contain(const Interval& o) const { return low <= o.low && o.high <= high; }
    // Apart or only touching.
    bool Outside(const Interval& o) const { return low >= o.high || high <= o.low; }
    // Narrows to the common part and returns true; apart, the interval stays and the result is false.
    bool SetIntersection(const Interval& o);
    // Widens to cover o; (0, 0) is widened like any interval, so it keeps 0.
    void SetUnion(const Interval& o);
    // low -= d, high += d.
    void Inflate(T d) { Set(O::Sub(low, d), O::Add(high, d)); }
    // low += d, high -= d.
    void Deflate(T d) { Set(O::Add(low, d), O::Sub(high, d)); }
    void Translate(T d) { Set(O::Add(low, d), O::Add(high, d)); }
    // The range of n values; n = 0 leaves the interval unchanged.
    void Compute(const T* values, unsigned int n);
    // Widens to include v.
    void Compute(T v);
    // high - low <= w.
    bool TooLittle(T w) const;
    // low == high, wherever it lies.
    bool IsEmpty() const { return low == high; }
};

extern template class Interval<int>;
extern template class Interval<unsigned int>;
extern template class Interval<unsigned short>;
extern template class Interval<float>;
extern template class Interval<double>;

} // namespace pz

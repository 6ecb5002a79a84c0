#pragma once
// The kinds of component type the maths templates tell apart and the conversions they share, for
// their sources (which are compiled together in unity batches, so each name must exist once).
#include <Platform/Math/Vectors/Fixed.h>

#include <limits>
#include <type_traits>

namespace pz {
namespace math_detail {

using Fix = Fixed<int, 16>;

template <class T> constexpr bool kIsFloat = std::is_floating_point<T>::value;
template <class T> constexpr bool kIsFixed = std::is_same<T, Fix>::value;
template <class T> constexpr bool kIsInteger = std::is_integral<T>::value;
template <class T> constexpr bool kIsShort = std::is_same<T, short>::value;

// Truncation toward zero that saturates at the limits of I instead of being undefined; NaN gives 0.
template <class I> I TruncSaturated(double d)
{
    constexpr double lo = double(std::numeric_limits<I>::min()); // -2^(bits-1), exact in double
    if (!(d == d))
        return 0;
    if (d >= -lo)
        return std::numeric_limits<I>::max();
    if (d <= lo)
        return std::numeric_limits<I>::min();
    return I(d);
}

// Where p stands in the bounding box of the segment a-b (N components, borders included): 0 outside,
// 2 equal to a, 3 equal to b, 1 elsewhere inside; the codes of both geometries' PointInSegmentEnv.
template <int N, class V> int PointInSegmentBox(const V& a, const V& b, const V& p)
{
    for (int i = 0; i < N; ++i) {
        const auto lo = a[i] < b[i] ? a[i] : b[i];
        const auto hi = a[i] < b[i] ? b[i] : a[i];
        if (p[i] < lo || p[i] > hi)
            return 0;
    }
    if (p == a)
        return 2;
    return p == b ? 3 : 1;
}

} // namespace math_detail
} // namespace pz

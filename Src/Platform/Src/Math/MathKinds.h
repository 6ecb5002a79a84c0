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

} // namespace math_detail
} // namespace pz

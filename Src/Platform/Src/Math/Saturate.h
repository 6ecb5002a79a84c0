#pragma once
// Double-to-integer conversion without undefined behaviour, shared by the maths sources.
#include <Platform/Types.h>

namespace pz {
namespace math_detail {

// Truncation toward zero that saturates at the type's bounds; NaN gives 0.
template <class I> I TruncSaturated(double d)
{
    constexpr double lo = -double(uint64(1) << (sizeof(I) * 8 - 1));
    if (!(d == d))
        return 0;
    if (d >= -lo)
        return I(~(uint64(1) << (sizeof(I) * 8 - 1)));
    if (d <= lo)
        return I(uint64(1) << (sizeof(I) * 8 - 1));
    return I(d);
}

} // namespace math_detail
} // namespace pz

#pragma once
// Doubles to integers, truncated toward zero; values beyond the integer's range saturate and NaN
// gives 0, where a plain cast is undefined.
#include <Platform/Types.h>
#include <cmath>
#include <limits>

namespace pz {

inline int64 SaturateToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<int64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64>::min();
    return static_cast<int64>(d);
}

inline int32 SaturateToInt32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return std::numeric_limits<int32>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(d);
}

// True when d truncated toward zero is an int32: finite and within its range (NaN is not).
inline bool TruncatesToInt32(double d) { return d > -2147483649.0 && d < 2147483648.0; }

// Below 2^63 a negative value keeps its two's-complement form, as an integer's would.
inline uint64 SaturateToUInt64(double d)
{
    if (d >= 18446744073709551615.0)
        return std::numeric_limits<uint64>::max();
    if (d >= 9223372036854775808.0)
        return static_cast<uint64>(d);
    return static_cast<uint64>(SaturateToInt64(d));
}

} // namespace pz

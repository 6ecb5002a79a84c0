#pragma once
// The public time-and-distance record of a route or a piece of it.
#include <cstdint>

namespace qor {

// The whole of each is the unrestricted part plus the restricted one; the ratio is the share of
// the restricted distance at the route's end, -1.0 when there is nothing to share out.
struct TimeDistance {
    uint32_t unrestrictedTime = 0;     // seconds
    uint32_t restrictedTime = 0;       // seconds
    uint32_t unrestrictedDistance = 0; // metres
    uint32_t restrictedDistance = 0;   // metres
    double restrictedBeginEndRatio = -1.0;
};

} // namespace qor

#pragma once

#include <ctime>

namespace qortest {

// The engine stamps times from CLOCK_REALTIME. std::time may read the kernel's coarse copy of it,
// up to a tick behind, so a bracket taken with std::time can end a second before a stamp written
// inside it; a bracket around an engine stamp reads this instead.
inline std::time_t WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

} // namespace qortest

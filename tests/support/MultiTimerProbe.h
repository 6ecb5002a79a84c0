#pragma once
// Reads what a multi-timer keeps to itself, under its lock.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>

#include <cstddef>
#include <vector>

namespace pz {
class MultiTimerProbe {
public:
    // The registered repeating timers (the pending single shots left out).
    static std::size_t RepeatingTimers(MultiTimer& m)
    {
        std::vector<shared_ptr<EmulTimer>> holds;
        std::size_t n = 0;
        {
            ThreadSyncLock lock(m.m_Sync);
            for (const Listener<EmulTimer>& l : m.m_Timers) {
                shared_ptr<EmulTimer> hold;
                const EmulTimer* t = l.Lock(hold);
                n += t && !t->IsSingleShot();
                holds.push_back(hold);
            }
        }
        // A hold may be the timer's last owner: it goes outside the lock.
        return n;
    }
};
} // namespace pz

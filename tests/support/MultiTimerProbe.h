#pragma once
// Reads what a multi-timer keeps to itself, under its lock.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace pz {
class MultiTimerProbe {
public:
    // The registered repeating timers (the pending single shots left out).
    static std::size_t RepeatingTimers(MultiTimer& m)
    {
        return Count(m, [](const EmulTimer& t) { return !t.IsSingleShot(); });
    }
    // The pending single shots posted from the source file of that name (a shot is named
    // "file:line").
    static std::size_t SingleShotsFrom(MultiTimer& m, const char* file)
    {
        const std::size_t length = std::strlen(file);
        return Count(m, [file, length](const EmulTimer& t) {
            return t.IsSingleShot() && std::strncmp(t.GetName(), file, length) == 0 && t.GetName()[length] == ':';
        });
    }

private:
    template <class Match> static std::size_t Count(MultiTimer& m, Match match)
    {
        std::vector<shared_ptr<EmulTimer>> holds;
        std::size_t n = 0;
        {
            ThreadSyncLock lock(m.m_Sync);
            for (const Listener<EmulTimer>& l : m.m_Timers) {
                shared_ptr<EmulTimer> hold;
                const EmulTimer* t = l.Lock(hold);
                n += t && match(*t);
                holds.push_back(hold);
            }
        }
        // A hold may be the timer's last owner: it goes outside the lock.
        return n;
    }
};
} // namespace pz

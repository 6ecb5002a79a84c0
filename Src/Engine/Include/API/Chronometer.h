#pragma once
// A stopwatch of the API with up to 128 numbered intervals; every time is in milliseconds.
#include <API/Shared.h>

namespace qor {

class IChronometer : public IShared {
public:
    // 0; -15 (nothing assigned) when other is not the engine's own stopwatch.
    virtual int Assign(const IChronometer& other) = 0;
    virtual void Reset() = 0;
    // Starts the next interval (restarts the running one); nothing once 128 are recorded.
    virtual void Start() = 0;
    // Finishes the running interval; nothing when not started.
    virtual void Stop() = 0;
    virtual bool IsStarted() const = 0;
    virtual int GetIntervalsCount() const = 0;
    // Time of the running interval so far; 0 when not started.
    virtual double GetCurrentTime() const = 0;
    // Finished interval n (0-based); a bad n logs an assertion and gives 0.
    virtual double GetTime(int n) const = 0;
    virtual double GetTotalTime() const = 0;
    // 0 without intervals.
    virtual double GetAverageTime() const = 0;
};

} // namespace qor

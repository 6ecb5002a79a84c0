#pragma once
// pz::Chronometer: a stopwatch of up to 128 numbered intervals, measured on the wall clock in
// microseconds. A fixed array, so starting and stopping never allocate.
//
//   m_Intervals: | len 0 | len 1 | ... | len n-1 | start of n (while started) | ...
//                 n = m_nCurrPos
#include <Platform/Types.h>

namespace pz {

class Chronometer {
public:
    enum PMeasureUnits : int32 { eMicroseconds = 0, eMilliseconds = 1, eSeconds = 2 };
    static constexpr uint32 kMaxIntervals = 128;

    Chronometer() { Reset(); }

    // Starts interval m_nCurrPos (restarts the one in progress); nothing once 128 are recorded.
    void Start();
    // Finishes the interval in progress; nothing when not started.
    void Stop();
    void Reset()
    {
        m_nCurrPos = 0;
        m_bStarted = false;
    }
    bool IsStarted() const { return m_bStarted; }
    uint32 GetNumIntervals() const { return m_nCurrPos; }

    // 0 when not started.
    double GetTimeInProgress(PMeasureUnits units) const;
    // Interval nInterval (below GetNumIntervals(); otherwise an assertion, and 0).
    double GetEllapsedTime(uint32 nInterval, PMeasureUnits units) const;
    // 0 without intervals.
    double GetTotalEllapsedTime(PMeasureUnits units) const;
    // Not a number without intervals (0 / 0).
    double GetAvgEllapsedTime(PMeasureUnits units) const;

    // Microseconds in the unit (any unit other than 0 and 1 is seconds).
    static double Convert(int64 microseconds, PMeasureUnits units);

protected:
    int64 m_Intervals[kMaxIntervals];
    uint32 m_nCurrPos;
    bool m_bStarted;
};

} // namespace pz

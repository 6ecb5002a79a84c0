/*
 * Passes the stopwatch calls straight to one owned chronometer, which holds all the state; this
 * layer adds only the fixed time unit, the integer casts, a type check when assigning and an
 * answer for the average of nothing.
 */
#pragma once
// The engine's stopwatch behind qor::IChronometer: one pz::Chronometer read in milliseconds.
#include <API/Chronometer.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Chronometer.h>

namespace qorImpl {

class CChronometer : public qor::IChronometer, public pzAlloc {
public:
    CChronometer() = default;
    CChronometer(const CChronometer& other) : qor::IChronometer(other), pzAlloc(), m_Chrono(other.m_Chrono) {}

    int Assign(const qor::IChronometer& other) override
    {
        // The intervals can only be taken from another object of this class. The pointer form of
        // the cast gives null for any other implementation, so that case answers -15 and leaves
        // this stopwatch as it was.
        const CChronometer* source = dynamic_cast<const CChronometer*>(&other);
        if (!source)
            return -15;
        m_Chrono = source->m_Chrono;
        return 0;
    }
    void Reset() override { m_Chrono.Reset(); }
    void Start() override { m_Chrono.Start(); }
    void Stop() override { m_Chrono.Stop(); }
    bool IsStarted() const override { return m_Chrono.IsStarted(); }
    int GetIntervalsCount() const override { return static_cast<int>(m_Chrono.GetNumIntervals()); }
    double GetCurrentTime() const override { return m_Chrono.GetTimeInProgress(kUnit); }
    double GetTime(int n) const override { return m_Chrono.GetEllapsedTime(static_cast<uint32>(n), kUnit); }
    double GetTotalTime() const override { return m_Chrono.GetTotalEllapsedTime(kUnit); }
    // The foundation's average of no intervals is 0 / 0.
    double GetAverageTime() const override
    {
        // Without the test a stopwatch with no intervals would answer NaN, which spreads through a
        // caller's sums and compares false with everything.
        return m_Chrono.GetNumIntervals() ? m_Chrono.GetAvgEllapsedTime(kUnit) : 0.0;
    }

private:
    // Shared by all four time readings, so that they stay comparable with each other.
    static constexpr pz::Chronometer::PMeasureUnits kUnit = pz::Chronometer::eMilliseconds;
    pz::Chronometer m_Chrono;
};

} // namespace qorImpl

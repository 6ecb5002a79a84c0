#pragma once
// A settable camera clock for the camera and globe tests: installs itself for its scope, so that
// animations advance by Advance() instead of by sleeping. The wall clock can be stepped apart from
// the monotonic one, as NTP or the user does. Other threads (timers, the render thread) may read it
// while the test thread advances it; install and remove it only while none does.
#include <Sphere/CameraClock.h>

#include <atomic>

namespace qortest {

class ScopedFakeCameraClock : public ICameraClockSource {
public:
    explicit ScopedFakeCameraClock(int64 utcMilliseconds = 1700000000000, int64 monotonicMilliseconds = 5000)
        : m_utc(utcMilliseconds), m_monotonic(monotonicMilliseconds)
    {
        m_previous = CameraClock::SetSource(this);
    }
    ~ScopedFakeCameraClock() override { CameraClock::SetSource(m_previous); }
    ScopedFakeCameraClock(const ScopedFakeCameraClock&) = delete;
    ScopedFakeCameraClock& operator=(const ScopedFakeCameraClock&) = delete;

    // Real time passing: both clocks move.
    void Advance(int64 ms)
    {
        m_utc.fetch_add(ms);
        m_monotonic.fetch_add(ms);
    }
    // The wall clock alone is set forward (positive) or back (negative).
    void StepWallClock(int64 ms) { m_utc.fetch_add(ms); }

    int64 UtcMilliseconds() override { return m_utc; }
    int64 MonotonicMilliseconds() override { return m_monotonic; }

private:
    std::atomic<int64> m_utc;
    std::atomic<int64> m_monotonic;
    ICameraClockSource* m_previous = nullptr;
};

} // namespace qortest

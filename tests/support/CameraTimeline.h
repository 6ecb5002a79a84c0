#pragma once
// Camera time and the main timer stepped together by the test: a fake camera clock, the
// multi-timers' clock read from it, and a host whose external timer this thread ticks. Advance
// moves time and ticks, so that single shots and engine timers due by then have run; nothing
// sleeps. Needs a running platform (PlatformTest) for its whole life.
#include "support/FakeCameraClock.h"
#include "support/HostHooks.h"

#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/CameraUtils.h>

namespace qortest {

class ScopedCameraTimeline {
public:
    explicit ScopedCameraTimeline(int64 utcMilliseconds = 1700000000000) : m_Clock(utcMilliseconds)
    {
        pz::MultiTimer::SetNowFunc(&CameraMicroseconds);
        m_pPreviousHooks = pz::Platform::GetExtFunct();
        pz::Platform::RegisterExtFunct(&m_Hooks);
        m_pTimer = pz::Platform::GetMainTimer(true);
    }
    ~ScopedCameraTimeline()
    {
        pz::Platform::StopMainTimer();
        pz::Platform::RegisterExtFunct(m_pPreviousHooks);
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    ScopedCameraTimeline(const ScopedCameraTimeline&) = delete;
    ScopedCameraTimeline& operator=(const ScopedCameraTimeline&) = delete;

    // Null when the platform could not start its main timer.
    pz::MultiTimer* Timer() const { return m_pTimer; }
    uint64 Now() const { return CameraUtils::GetTime(); }
    // Moves both clocks by ms, then ticks the main timer once.
    void Advance(int64 ms)
    {
        m_Clock.Advance(ms);
        Tick();
    }
    // Moves time 1 ms at a time up to ms, ticking at each: every timer fires at its due time.
    void AdvanceByMs(int64 ms)
    {
        for (int64 i = 0; i < ms; ++i)
            Advance(1);
    }
    void Tick()
    {
        if (m_pTimer)
            m_pTimer->TimerEvent();
    }

private:
    static int64 CameraMicroseconds() { return static_cast<int64>(CameraUtils::GetTime()) * 1000; }

    ScopedFakeCameraClock m_Clock;
    TimerHostHooks m_Hooks;
    pz::ExternalFunctions* m_pPreviousHooks = nullptr;
    pz::MultiTimer* m_pTimer = nullptr;
};

} // namespace qortest

#pragma once
// A timer with a thread of its own that ticks every period: observers run on the timer thread.
// The background timer and the event-source controller are multi-timers driven by one.
//
// Start, Restart and Stop may be called from any thread but the timer thread; Stop and the
// destructor wait for the timer thread to end. A class overriding TimerEvent stops the timer in
// its own destructor.
#include <Platform/DateTime/Timer.h>
#include <Platform/Threads/Semaphore.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class ThreadTimer : public Timer, public Thread {
public:
    ThreadTimer();
    ~ThreadTimer() override;

    // Record the period and the flag; create the timer thread when none runs (its result), else
    // wake it so that the count of the period starts again from now (true).
    bool Start(uint32 nPeriod, bool flag, bool bSingleShot) override;
    bool Restart(uint32 nPeriod, bool flag, bool bSingleShot) override;
    // Ends the timer thread and waits for it; the period becomes stopped.
    void Stop() override;
    // The timer thread's run flag.
    bool IsRunning() const override { return IsRunningFlag(); }
    // The timer thread: a tick each time a wait of one period runs out.
    void Execute() override;

private:
    Semaphore m_WakeUp{0};
    // Orders the starts against the thread's own single-shot end, so that a start that comes
    // while the last tick runs is not lost.
    ThreadSync m_StartSync;
    std::atomic<uint32> m_nArmed{0}; // starts so far, under m_StartSync
};

} // namespace pz

#include <Platform/DateTime/ThreadTimer.h>

namespace pz {

ThreadTimer::ThreadTimer() : Thread(false) {}

ThreadTimer::~ThreadTimer()
{
    // Before the bases go: the timer thread calls this object's TimerEvent.
    Stop();
}

bool ThreadTimer::Start(uint32 nPeriod, bool, bool bSingleShot)
{
    for (;;) {
        m_StartSync.StartSync();
        SetPeriod(nPeriod);
        SetSingleShot(bSingleShot);
        m_nArmed.fetch_add(1);
        if (IsFinished()) {
            bool created = CreateThread(false, 0);
            m_StartSync.StopSync();
            return created;
        }
        if (IsRunningFlag()) {
            m_WakeUp.Signal();
            m_StartSync.StopSync();
            return true;
        }
        m_StartSync.StopSync();
        // The thread is ending (stopped, or after its single shot): wait for it, then start anew.
        StopThread();
    }
}

bool ThreadTimer::Restart(uint32 nPeriod, bool flag, bool bSingleShot)
{
    return Start(nPeriod, flag, bSingleShot);
}

void ThreadTimer::Stop()
{
    StopExecution();
    m_WakeUp.Signal();
    StopThread();
    SetPeriod(kStopped);
}

void ThreadTimer::Execute()
{
    while (IsRunningFlag()) {
        uint32 armed = m_nArmed.load();
        if (!m_WakeUp.WaitTimeout(GetPeriod()))
            continue; // woken by a start or a stop: wait again with the current period
        TimerEvent();
        if (!IsSingleShot())
            continue;
        m_StartSync.StartSync();
        // A start during the tick armed the timer again.
        if (m_nArmed.load() == armed)
            StopExecution();
        m_StartSync.StopSync();
    }
}

} // namespace pz

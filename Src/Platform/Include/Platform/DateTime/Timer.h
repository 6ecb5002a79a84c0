#pragma once
// Base of every engine timer: a period in milliseconds, a single-shot flag and an ordered list of
// tick observers, which the default tick handler notifies in order.
//
// No lock: registration, removal and the notification pass of one timer happen on the thread
// that ticks it. An observer may register or unregister observers (itself included) during a
// pass, but must not start another pass of the same timer.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <atomic>

namespace pz {

class Timer : public pzAlloc {
public:
    class PTimerObserver {
    public:
        virtual ~PTimerObserver() = default;
        // Called at each tick of the observed timer.
        virtual void TimerEvent() = 0;
        virtual void CancelEvent() {}
    };

    // The period of a stopped timer.
    static constexpr uint32 kStopped = 0xFFFFFFFFu;

    Timer() = default;
    // Frees the list; the observers still in it are not told.
    virtual ~Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The second argument has no effect on any timer.
    virtual bool Start(uint32 nPeriod, bool, bool bSingleShot) = 0;
    virtual bool Restart(uint32 nPeriod, bool, bool bSingleShot) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // One pass calling every observer's TimerEvent, in list order.
    virtual void TimerEvent();
    // One pass calling every observer's CancelEvent, in list order.
    virtual void CancelEvent();

    // Appends the observer (one entry per observer). False for null or when the list cannot
    // grow. A pass in progress reaches it at its end.
    bool RegisterObserver(PTimerObserver* pObserver);
    // An absent observer is ignored. A pass in progress neither skips nor repeats anyone.
    void UnregisterObserver(PTimerObserver* pObserver);

    uint32 GetPeriod() const { return m_nPeriod.load(std::memory_order_acquire); }
    bool IsSingleShot() const { return m_bSingleShot.load(std::memory_order_acquire); }
    std::size_t GetObserversCount() const { return m_Observers.size(); }

protected:
    // Atomic: a thread timer's thread reads them at each wait while Start writes them.
    void SetPeriod(uint32 nPeriod) { m_nPeriod.store(nPeriod, std::memory_order_release); }
    void SetSingleShot(bool bSingleShot) { m_bSingleShot.store(bSingleShot, std::memory_order_release); }

private:
    using PObservers = deque<PTimerObserver*>;
    void NotifyPass(void (PTimerObserver::*call)());

    // Without map until the first observer: most timers never get one, and a single shot is
    // posted with no allocation but the timer's own.
    PObservers m_Observers{_deque_lazy};
    std::atomic<bool> m_bSingleShot{false};
    // The position of the pass in progress, null when none runs.
    PObservers::iterator* m_pNotifyCursor = nullptr;
    std::atomic<uint32> m_nPeriod{kStopped};
};

} // namespace pz

#pragma once
// Runs any number of emulated timers on one base tick. The tick comes from the host's timer
// (external mode), a driving thread timer, or a SysTimer whose owner calls TimerEvent. At each
// tick the registered timers are walked in registration order and each due one fires once.
#include <Platform/DateTime/Timer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Listener.h>

#include <atomic>

namespace pz {

class EmulTimer;

class MultiTimer : public Timer::PTimerObserver, public pzAlloc {
public:
    // Wall clock in microseconds since 1970; replaceable so that tests can step time.
    using PNowFunc = int64 (*)();
    // Firings after which one tick stops; the timers left run at the next tick.
    static constexpr uint32 kMaxFiringsPerTick = 100000;

    // pTimer (may be null) becomes the owned driving timer, observed but not started.
    explicit MultiTimer(Timer* pTimer);
    // Stop, then the driving timer is destroyed.
    ~MultiTimer() override;
    MultiTimer(const MultiTimer&) = delete;
    MultiTimer& operator=(const MultiTimer&) = delete;

    // Stop (dropping all registrations), then starts the base tick; false leaves it stopped.
    bool Start(uint32 nPeriod, bool bExternal);
    // Keeps the registrations unless external; false leaves it stopped.
    bool Restart(uint32 nPeriod);
    // Stops the base tick, destroys pending single shots unrun and drops every registration.
    void Stop();
    // The tick; returns at once when a tick is already in progress.
    void TimerEvent() override;
    bool IsIdle();
    uint32 GetPeriod() const { return m_nPeriod.load(std::memory_order_acquire); }
    bool IsExternal() const { return m_bExternal; }
    // True while a tick runs (its re-entry flag); read on the ticking thread.
    bool IsTicking() const { return m_bTicking; }

    // Appends the timer (no duplicate check), sets its period and last firing to now. False when
    // external and stopped or when the list cannot grow.
    bool RegisterTimer(EmulTimer* pTimer, uint32 nPeriod)
    {
        return RegisterListener(Listener<EmulTimer>(pTimer), pTimer, nPeriod, false);
    }
    bool RegisterTimer(shared_ptr<EmulTimer> pTimer, uint32 nPeriod)
    {
        return RegisterListener(Listener<EmulTimer>(pTimer), pTimer.get(), nPeriod, false);
    }
    // Updates a registered timer in place; false when it is not registered.
    bool SetRegisteredTimerPeriod(EmulTimer* pTimer, uint32 nPeriod);
    // Removes the first registration of pTimer; an absent one is ignored.
    void UnregisterTimer(EmulTimer* pTimer);
    // Destroys, unrun, every pending single shot whose cancel key is pKey; null does nothing.
    void UnregisterSingleShot(const void* pKey);

    // The clock of every multi-timer; null restores the wall clock.
    static void SetNowFunc(PNowFunc pNow);
    static int64 Now();

private:
    friend class EmulTimer;
    friend class MultiTimerProbe; // tests count the registered timers
    using PTimers = deque<Listener<EmulTimer>>;

    // Single shots taken off the list by one trip through the lock and run after it, in order.
    // A slot is emptied by whoever claims its shot: the tick to run it, Stop or
    // UnregisterSingleShot to destroy it unrun; the key is read only under m_Sync.
    struct PFiring {
        std::atomic<EmulTimer*> m_pShot{nullptr};
        const void* m_pKey = nullptr;
    };
    // Bounds the time the tick holds the lock against posting threads.
    static constexpr std::size_t kFiringBatch = 128;

    // bOnlyRunning: refused while stopped, decided under the lock so that no Start, Restart or
    // Stop lands between the test and the append.
    bool RegisterListener(const Listener<EmulTimer>& l, EmulTimer* pTimer, uint32 nPeriod, bool bOnlyRunning);
    // A single shot is taken only while the multi-timer runs: starting it would drop the shot
    // after its poster was answered true.
    bool RegisterSingleShot(EmulTimer* pShot, uint32 nDelay)
    {
        return RegisterListener(Listener<EmulTimer>(pShot), pShot, nDelay, true);
    }
    // Removes the element at index, keeping the tick cursor on the same successor.
    void RemoveAt(std::size_t index);
    std::size_t CursorIndex() { return static_cast<std::size_t>(m_TickCursor - m_Timers.begin()); }
    void SetCursor(std::size_t index);
    // Stops a due single-shot timer of an owner without waiting on its lock while holding ours
    // (the other lock order is timer, then multi-timer). False when its lock is busy: it is left
    // for a later tick.
    bool StopDueSingleShot(EmulTimer* pTimer);
    // Moves the run of due single shots that starts at the tick cursor (the caller found that one
    // due at now), at least one and at most nMax, into m_Firing, stopped and unlinked; the cursor
    // stays on their successor. Under m_Sync.
    std::size_t TakeDueShots(std::size_t nMax, int64 now);
    // Unlinks the first pending self-owned timer whose cancel key is pKey (null: any), from the
    // list or from the batch being fired; null when none is left. Under m_Sync.
    EmulTimer* TakeSelfOwned(const void* pKey);

    PTimers m_Timers;
    PTimers::iterator m_TickCursor;
    Timer* m_pTimer = nullptr;
    bool m_bExternal = false;
    // Atomic: read unlocked as a hint by posters and by the platform's start on first use.
    std::atomic<uint32> m_nPeriod{Timer::kStopped};
    bool m_bTicking = false;
    ThreadSync m_Sync;
    PFiring m_Firing[kFiringBatch];
    std::size_t m_nFiring = 0;
};

} // namespace pz

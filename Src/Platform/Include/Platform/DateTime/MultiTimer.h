#pragma once
// Runs any number of emulated timers on one base tick. The tick comes from the host's timer
// (external mode), a driving thread timer, or a SysTimer whose owner calls TimerEvent. At each
// tick the registered timers are walked in registration order and each due one fires once.
#include <Platform/DateTime/Timer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Listener.h>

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
    uint32 GetPeriod() const { return m_nPeriod; }
    bool IsExternal() const { return m_bExternal; }

    // Appends the timer (no duplicate check), sets its period and last firing to now. False when
    // external and stopped or when the list cannot grow.
    bool RegisterTimer(EmulTimer* pTimer, uint32 nPeriod) { return RegisterListener(Listener<EmulTimer>(pTimer), pTimer, nPeriod); }
    bool RegisterTimer(shared_ptr<EmulTimer> pTimer, uint32 nPeriod)
    {
        return RegisterListener(Listener<EmulTimer>(pTimer), pTimer.get(), nPeriod);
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
    using PTimers = deque<Listener<EmulTimer>>;

    bool RegisterListener(const Listener<EmulTimer>& l, EmulTimer* pTimer, uint32 nPeriod);
    // Removes the element at index, keeping the tick cursor on the same successor.
    void RemoveAt(std::size_t index);
    std::size_t CursorIndex() { return static_cast<std::size_t>(m_TickCursor - m_Timers.begin()); }
    void SetCursor(std::size_t index);
    // Stops a due single shot without waiting on its lock while holding ours (the other lock
    // order is timer, then multi-timer). False when its lock is busy: it is left for a later tick.
    bool StopDueSingleShot(EmulTimer* pTimer);
    // Unlinks the first self-owned timer from index on whose cancel key is pKey (null: any);
    // null when none is left. Under m_Sync.
    EmulTimer* TakeSelfOwned(std::size_t& index, const void* pKey);

    PTimers m_Timers;
    PTimers::iterator m_TickCursor;
    Timer* m_pTimer = nullptr;
    bool m_bExternal = false;
    uint32 m_nPeriod = Timer::kStopped;
    bool m_bTicking = false;
    ThreadSync m_Sync;
};

} // namespace pz

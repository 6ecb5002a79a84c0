#pragma once
// A condition that threads wait on while a ThreadSync guards the state they wait for: register
// and release the lock, block, retake it and test the state again; changers signal all waiters.
#include <Platform/Threads/Semaphore.h>
#include <Platform/Threads/ThreadSync.h>
#include <atomic>

namespace pz {

// Trap: posts are anonymous. A thread that registers after a SignalAll, before the woken waiters
// have run, can take a post meant for one of them; that waiter then sleeps until the next signal.
// Harmless while every waiter of one condition waits for the same state; waiters for different
// states (each its own turn, each its own value) need a condition each.
class WaitCondition {
public:
    WaitCondition() = default;
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Call with lock held, inside a loop that tests the state: registers, releases every level
    // the caller holds, blocks until signalled and retakes the lock to the same depth.
    void Wait(ThreadSync& lock);
    // As Wait, for at most ms milliseconds; true when the time ran out. A waiter that timed out
    // stays counted: the post a later Signal makes for it lets one later waiter pass once, and
    // that waiter tests its state again.
    bool WaitTimeout(ThreadSync& lock, uint32 ms);

    // Releases one registered waiter; nothing when none is registered. Callable without the lock.
    void Signal();
    // Releases every registered waiter, one post each.
    void SignalAll();

    // Threads registered and not yet released.
    int32 GetWaitersCount() const { return m_nWaiters.load(std::memory_order_acquire); }

private:
    // Counts one waiter off; false when none was registered.
    bool ReleaseOne();

    Semaphore m_Sem{0};
    // Atomic because Signal may come from code that does not hold the guarding lock (the worker
    // pool's cancellation) while waiters register under it.
    std::atomic<int32> m_nWaiters{0};
};

} // namespace pz

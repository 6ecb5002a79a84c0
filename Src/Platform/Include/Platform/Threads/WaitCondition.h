#pragma once
// A condition that threads wait on while a ThreadSync guards the state they wait for: register
// and release the lock, block, retake it and test the state again; changers signal all waiters.
#include <Platform/Threads/ThreadSync.h>
#include <atomic>
#include <pthread.h>

namespace pz {

// Each waiter queues in registration order and blocks on a semaphore of its own; a signal takes
// waiters off the queue and posts to them alone. So a thread that registers after a SignalAll
// cannot take the wake-up of a waiter registered before it, and waiters of one condition may
// wait for different states (each its own turn, each its own value).
class WaitCondition {
public:
    WaitCondition() = default;
    ~WaitCondition();
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Call with lock held, inside a loop that tests the state: registers, releases every level
    // the caller holds, blocks until signalled and retakes the lock to the same depth.
    void Wait(ThreadSync& lock);
    // As Wait, for at most ms milliseconds; true when the time ran out. A waiter that timed out
    // leaves the queue once it has the lock back; one that a signal reached before then answers
    // false, as woken.
    bool WaitTimeout(ThreadSync& lock, uint32 ms);

    // Releases the oldest registered waiter; nothing when none is registered. Callable without the lock.
    void Signal();
    // Releases every registered waiter, once each; threads registering later are not reached.
    void SignalAll();

    // Threads registered and not yet released by a signal or by their time running out.
    int32 GetWaitersCount() const { return m_nWaiters.load(std::memory_order_acquire); }

private:
    struct Waiter;

    // The queue's own: called with m_QueueSync held.
    void Enqueue(Waiter& waiter);
    void Unlink(Waiter& waiter);
    // The oldest waiter, off the queue; null when none.
    Waiter* TakeOldest();
    // Posts each waiter of a list taken off the queue; call without m_QueueSync.
    static void Post(Waiter* list);
    // Ends a wait, blocked or not; true when a signal released the waiter.
    bool Leave(Waiter& waiter, bool posted);

    // Guards the queue only, for a few instructions at a time; never held while blocking on
    // anything else. Statically initialised: a default mutex needs no call that could fail.
    pthread_mutex_t m_QueueSync = PTHREAD_MUTEX_INITIALIZER;
    Waiter* m_pHead = nullptr; // oldest
    Waiter* m_pTail = nullptr;
    // Changed under m_QueueSync, atomic because GetWaitersCount reads it without that lock.
    std::atomic<int32> m_nWaiters{0};
};

} // namespace pz

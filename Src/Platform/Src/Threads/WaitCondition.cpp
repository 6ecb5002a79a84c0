#include <Platform/Threads/WaitCondition.h>
#include <Platform/Threads/Semaphore.h>

namespace pz {

// Lives on the waiting thread's stack for the length of one wait.
struct WaitCondition::Waiter {
    Semaphore m_Sem{0};
    Waiter* m_pPrev = nullptr;
    Waiter* m_pNext = nullptr;
    bool m_bQueued = false; // cleared by the signal that takes it off the queue
};

namespace {

class QueueHold {
public:
    explicit QueueHold(pthread_mutex_t& mutex) : m_Mutex(mutex) { pthread_mutex_lock(&m_Mutex); }
    ~QueueHold() { pthread_mutex_unlock(&m_Mutex); }
    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;

private:
    pthread_mutex_t& m_Mutex;
};

} // namespace

WaitCondition::~WaitCondition()
{
    pthread_mutex_destroy(&m_QueueSync);
}

void WaitCondition::Enqueue(Waiter& waiter)
{
    waiter.m_pPrev = m_pTail;
    waiter.m_pNext = nullptr;
    (m_pTail ? m_pTail->m_pNext : m_pHead) = &waiter;
    m_pTail = &waiter;
    waiter.m_bQueued = true;
    m_nWaiters.fetch_add(1, std::memory_order_acq_rel);
}

void WaitCondition::Unlink(Waiter& waiter)
{
    (waiter.m_pPrev ? waiter.m_pPrev->m_pNext : m_pHead) = waiter.m_pNext;
    (waiter.m_pNext ? waiter.m_pNext->m_pPrev : m_pTail) = waiter.m_pPrev;
    waiter.m_bQueued = false;
    m_nWaiters.fetch_sub(1, std::memory_order_acq_rel);
}

bool WaitCondition::ReleaseOldest()
{
    Waiter* oldest = m_pHead;
    if (!oldest)
        return false;
    Unlink(*oldest);
    // Posted under m_QueueSync: the waiter leaves through that lock, so its semaphore outlives
    // this post.
    oldest->m_Sem.Signal();
    return true;
}

bool WaitCondition::Leave(Waiter& waiter, bool posted)
{
    QueueHold hold(m_QueueSync);
    if (waiter.m_bQueued) {
        Unlink(waiter);
        return false;
    }
    // A signal took this waiter off the queue, perhaps as its time ran out; that post was made
    // under this lock, so it is there to take. Such a wait counts as woken, not timed out: the
    // signal was spent on this waiter, and a caller that gave up on a timeout would drop it.
    if (!posted)
        waiter.m_Sem.Wait(true);
    return true;
}

// Registration comes before the lock is released: a change of state made under the lock, and
// the signal that follows it, always find this waiter queued, so no signal is lost.
void WaitCondition::Wait(ThreadSync& lock)
{
    Waiter self;
    {
        QueueHold hold(m_QueueSync);
        Enqueue(self);
    }
    // Every level goes: a waiter holding a recursive lock twice would otherwise keep it locked
    // while it blocks, and the signaller could never change the state.
    int levels = lock.ReleaseAll();
    // False only when the system refused the semaphore; the wait then ends at once, as a
    // spurious wake-up would, and the caller's loop tests the state again.
    bool posted = self.m_Sem.Wait(false);
    lock.Reacquire(levels);
    Leave(self, posted);
}

bool WaitCondition::WaitTimeout(ThreadSync& lock, uint32 ms)
{
    Waiter self;
    {
        QueueHold hold(m_QueueSync);
        Enqueue(self);
    }
    int levels = lock.ReleaseAll();
    bool posted = !self.m_Sem.WaitTimeout(ms);
    // The waiter stays queued until it has the lock back: a thread holding the lock sees no
    // waiter leave except through a signal.
    lock.Reacquire(levels);
    return !Leave(self, posted);
}

void WaitCondition::Signal()
{
    QueueHold hold(m_QueueSync);
    ReleaseOldest();
}

// One hold for the whole queue: a thread registering meanwhile waits for the lock and is not
// reached.
void WaitCondition::SignalAll()
{
    QueueHold hold(m_QueueSync);
    while (ReleaseOldest()) {
    }
}

} // namespace pz

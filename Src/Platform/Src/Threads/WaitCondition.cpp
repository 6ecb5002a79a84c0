#include <Platform/Threads/WaitCondition.h>
#include <Platform/Threads/Semaphore.h>

namespace pz {

// Lives on the waiting thread's stack for the length of one wait.
struct WaitCondition::Waiter {
    Semaphore m_Sem{0};
    Waiter* m_pPrev = nullptr;
    Waiter* m_pNext = nullptr;
    bool m_bQueued = false; // cleared by the signal that takes it off the queue
    Waiter* m_pPostNext = nullptr; // the signaller's list of waiters to post, once off the queue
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

WaitCondition::Waiter* WaitCondition::TakeOldest()
{
    Waiter* oldest = m_pHead;
    if (oldest)
        Unlink(*oldest);
    return oldest;
}

// Posted after m_QueueSync is released, so that a woken waiter does not block on it at once. A
// waiter taken off the queue leaves only with its post (Leave waits for it), so its semaphore
// outlives the post; the next one is read before, as the post may end its wait.
void WaitCondition::Post(Waiter* list)
{
    while (list) {
        Waiter* next = list->m_pPostNext;
        list->m_Sem.Signal();
        list = next;
    }
}

bool WaitCondition::Leave(Waiter& waiter, bool posted)
{
    {
        QueueHold hold(m_QueueSync);
        if (waiter.m_bQueued) {
            Unlink(waiter);
            return false;
        }
    }
    // A signal took this waiter off the queue, perhaps as its time ran out; its post is made
    // after the signaller lets go of this lock, so it is waited for: the semaphore must live
    // until then. Such a wait counts as woken, not timed out: the signal was spent on this
    // waiter, and a caller that gave up on a timeout would drop it.
    if (!posted)
        waiter.m_Sem.Wait(false);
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
    Waiter* oldest;
    {
        QueueHold hold(m_QueueSync);
        oldest = TakeOldest();
        if (oldest)
            oldest->m_pPostNext = nullptr;
    }
    Post(oldest);
}

// One hold for the whole queue: a thread registering meanwhile waits for the lock and is not
// reached.
void WaitCondition::SignalAll()
{
    Waiter* list = nullptr;
    Waiter** tail = &list;
    {
        QueueHold hold(m_QueueSync);
        while (Waiter* w = TakeOldest()) {
            w->m_pPostNext = nullptr;
            *tail = w;
            tail = &w->m_pPostNext;
        }
    }
    Post(list);
}

} // namespace pz

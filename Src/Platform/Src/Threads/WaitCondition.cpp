#include <Platform/Threads/WaitCondition.h>

namespace pz {

// Registration comes before the lock is released: a change of state made under the lock, and
// the signal that follows it, always find this waiter counted, so no signal is lost.
void WaitCondition::Wait(ThreadSync& lock)
{
    m_nWaiters.fetch_add(1, std::memory_order_acq_rel);
    // Every level goes: a waiter holding a recursive lock twice would otherwise keep it locked
    // while it blocks, and the signaller could never change the state.
    int levels = lock.ReleaseAll();
    m_Sem.Wait(false);
    lock.Reacquire(levels);
}

bool WaitCondition::WaitTimeout(ThreadSync& lock, uint32 ms)
{
    m_nWaiters.fetch_add(1, std::memory_order_acq_rel);
    int levels = lock.ReleaseAll();
    bool timedOut = m_Sem.WaitTimeout(ms);
    lock.Reacquire(levels);
    return timedOut;
}

bool WaitCondition::ReleaseOne()
{
    int32 n = m_nWaiters.load(std::memory_order_acquire);
    // A failed exchange reloads n; retry while someone is still registered.
    while (n > 0) {
        if (m_nWaiters.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            m_Sem.Signal();
            return true;
        }
    }
    return false;
}

void WaitCondition::Signal()
{
    ReleaseOne();
}

void WaitCondition::SignalAll()
{
    while (ReleaseOne()) {
    }
}

} // namespace pz

#include <Platform/Threads/SpinThreadSync.h>

namespace pz {

bool SpinThreadSync::StartSync(bool wait)
{
    int32 expected = 0;
    if (!wait)
        return m_nLock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    while (!m_nLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
#if defined(__x86_64__) || defined(__i386__)
        // Not a yield: tells the core it spins, which spares the sibling hyper-thread and the
        // pipeline flush when the word changes.
        __builtin_ia32_pause();
#endif
    }
    return true;
}

bool SpinThreadSync::StopSync()
{
    // A sequentially consistent store is the store followed by a full fence (xchg on x86): later
    // loads of this thread cannot move before the release. A separate fence would hide the
    // ordering from ThreadSanitizer.
    m_nLock.store(0, std::memory_order_seq_cst);
    return true;
}

bool SpinThreadSync::IsSyncStart() const
{
    return m_nLock.load(std::memory_order_acquire) > 0;
}

} // namespace pz

#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/System.h>
#include <cerrno>

namespace pz {

static const char* const kThreadSyncSrc = "Src/Platform/Src/Threads/ThreadSync";

ThreadSync::ThreadSync()
{
    int err = pthread_mutexattr_init(&m_MutexAttr);
    if (err)
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
    err = pthread_mutexattr_settype(&m_MutexAttr, PTHREAD_MUTEX_RECURSIVE);
    if (err)
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
    err = pthread_mutex_init(&m_Mutex, &m_MutexAttr);
    if (err)
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
}

ThreadSync::~ThreadSync()
{
    int err = pthread_mutex_destroy(&m_Mutex);
    if (err)
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
    err = pthread_mutexattr_destroy(&m_MutexAttr);
    if (err)
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
}

bool ThreadSync::StartSync(bool wait)
{
    if (wait) {
        int err = pthread_mutex_lock(&m_Mutex);
        if (err) {
            PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
            return false;
        }
    } else if (pthread_mutex_trylock(&m_Mutex) != 0) {
        return false;
    }
    if (m_nDepth++ == 0)
        m_Owner.store(pthread_self(), std::memory_order_relaxed);
    return true;
}

bool ThreadSync::StopSync()
{
    // Only the owner reads the depth; the owner test comes first.
    bool owner = pthread_equal(m_Owner.load(std::memory_order_relaxed), pthread_self()) && m_nDepth > 0;
    // The hold is bookkept before the unlock: after it another thread may own the counters.
    if (owner && --m_nDepth == 0)
        m_Owner.store(0, std::memory_order_relaxed);
    int err = pthread_mutex_unlock(&m_Mutex);
    if (err) {
        if (owner && m_nDepth++ == 0)
            m_Owner.store(pthread_self(), std::memory_order_relaxed);
        PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
        return false;
    }
    return true;
}

bool ThreadSync::IsSyncStart()
{
    if (pthread_mutex_trylock(&m_Mutex) != 0)
        return true;
    pthread_mutex_unlock(&m_Mutex);
    return false;
}

bool ThreadSync::IsHeldByCaller() const
{
    // Only the holder can find its own id here: others see 0 or another thread's.
    return pthread_equal(m_Owner.load(std::memory_order_relaxed), pthread_self()) != 0;
}

int ThreadSync::ReleaseAll()
{
    if (!pthread_equal(m_Owner.load(std::memory_order_relaxed), pthread_self()))
        return 0;
    int levels = m_nDepth;
    for (int i = 0; i < levels; ++i)
        StopSync();
    return levels;
}

void ThreadSync::Reacquire(int levels)
{
    for (int i = 0; i < levels; ++i)
        StartSync(true);
}

} // namespace pz

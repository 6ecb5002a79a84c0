#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/System.h>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

// The holder's questions read the owner's thread id and the depth where glibc's recursive mutex
// keeps them on x86-64; the product is built for nothing else.
#if !defined(__GLIBC__) || !defined(__x86_64__)
#error "ThreadSync reads the owner and depth of glibc's x86-64 recursive mutex"
#endif
static_assert(sizeof(pthread_mutex_t) == 40 && offsetof(pthread_mutex_t, __data.__count) == 4 &&
                  offsetof(pthread_mutex_t, __data.__owner) == 8,
              "glibc's x86-64 mutex layout");

namespace pz {

namespace {

// The calling thread's kernel id, the one the mutex records as its owner; asked of the kernel
// once per thread. A forked child's only thread has a new id: the cache is cleared there.
thread_local pid_t t_CallerTid = 0;

void ClearCallerTid() { t_CallerTid = 0; }

[[maybe_unused]] const int kClearCallerTidAtFork = pthread_atfork(nullptr, nullptr, ClearCallerTid);

pid_t CallerTid()
{
    if (t_CallerTid == 0)
        t_CallerTid = gettid();
    return t_CallerTid;
}

} // namespace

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

bool ThreadSync::Failed(int err)
{
    PZ_SET_LAST_ERROR(Exception::eThreadSync, err, kThreadSyncSrc, nullptr);
    return false;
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
    // Only the holder finds its own id there: the mutex writes it after taking the lock and
    // clears it before letting go, so others see 0 or another thread's.
    return __atomic_load_n(&m_Mutex.__data.__owner, __ATOMIC_RELAXED) == CallerTid();
}

int ThreadSync::ReleaseAll()
{
    if (!IsHeldByCaller())
        return 0;
    // The depth changes only under the caller's own hold.
    const int levels = static_cast<int>(m_Mutex.__data.__count);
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

#pragma once
// Recursive mutex: the lock of nearly every shared structure of the engine. Failures of the
// system calls are recorded as the calling thread's last error (type 17).
#include <Platform/Alloc/MemMgr.h>
#include <atomic>
#include <pthread.h>

namespace pz {

class ThreadSync {
public:
    ThreadSync();
    ~ThreadSync();
    ThreadSync(const ThreadSync&) = delete;
    ThreadSync& operator=(const ThreadSync&) = delete;

    // wait: block until held (false only when locking failed); otherwise one try, which also
    // succeeds, one level deeper, for the thread that already holds it.
    bool StartSync(bool wait = true);
    // Releases one level of the calling thread's hold.
    bool StopSync();
    // True when another thread holds the lock (the holder itself gets false).
    bool IsSyncStart();
    // True when the calling thread holds the lock.
    bool IsHeldByCaller() const;

    // For waiters: releases every level the calling thread holds and answers how many there were,
    // so that Reacquire can take the lock back to the same depth.
    int ReleaseAll();
    void Reacquire(int levels);

private:
    pthread_mutex_t m_Mutex;
    pthread_mutexattr_t m_MutexAttr;
    // Owner and depth of the hold, so that waiters can release every level; the depth is touched
    // only by the owner while it holds the mutex.
    std::atomic<pthread_t> m_Owner{0};
    int m_nDepth = 0;
};

// Holds a ThreadSync for its scope.
class ThreadSyncLock {
public:
    explicit ThreadSyncLock(ThreadSync& sync) : m_Sync(sync) { m_Sync.StartSync(); }
    ~ThreadSyncLock() { m_Sync.StopSync(); }
    ThreadSyncLock(const ThreadSyncLock&) = delete;
    ThreadSyncLock& operator=(const ThreadSyncLock&) = delete;

private:
    ThreadSync& m_Sync;
};

} // namespace pz

#pragma once
// Recursive mutex: the lock of nearly every shared structure of the engine. Failures of the
// system calls are recorded as the calling thread's last error (type 17).
#include <Platform/Alloc/MemMgr.h>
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
    bool StartSync(bool wait = true)
    {
        if (!wait)
            return pthread_mutex_trylock(&m_Mutex) == 0;
        int err = pthread_mutex_lock(&m_Mutex);
        return err == 0 || Failed(err);
    }
    // Releases one level of the calling thread's hold.
    bool StopSync()
    {
        int err = pthread_mutex_unlock(&m_Mutex);
        return err == 0 || Failed(err);
    }
    // True when another thread holds the lock (the holder itself gets false).
    bool IsSyncStart();
    // True when the calling thread holds the lock.
    bool IsHeldByCaller() const;

    // For waiters: releases every level the calling thread holds and answers how many there were,
    // so that Reacquire can take the lock back to the same depth.
    int ReleaseAll();
    void Reacquire(int levels);

private:
    // Records the failed call's error; answers false.
    static bool Failed(int err);

    // The recursive mutex keeps its owner and depth itself; the holder's questions read them
    // there, so that a hold costs no bookkeeping of its own.
    pthread_mutex_t m_Mutex;
    pthread_mutexattr_t m_MutexAttr;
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

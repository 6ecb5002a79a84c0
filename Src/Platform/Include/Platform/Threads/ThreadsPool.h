#pragma once
// A fixed set of worker threads running queued procedures oldest first. Each Execute wraps one
// procedure in a session that the caller may wait for, cancel or locate on a worker.
//
// Not from inside a session of this pool: Wait or Cancel of that same session (they would wait
// for ever) and Release. Everything else may be called from any thread, procedures included.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/Semaphore.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Threads/ThreadSafeSection.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <atomic>

namespace pz {

class ThreadsPool : public ThreadSafeSection<ThreadSync>, public pzAlloc {
public:
    // One queued procedure. Pending: in the queue; running: some worker's current session;
    // done: m_Proc empty (finished, cancelled or abandoned) or given up by RestartThread.
    class TSession {
    public:
        explicit TSession(const procedure<void>& proc) : m_Proc(proc) {}
        TSession(const TSession&) = delete;
        TSession& operator=(const TSession&) = delete;

        procedure<void> m_Proc;
        ThreadSync m_Sync; // guards m_Proc and m_bAbandoned
        WaitCondition m_Done;
        // Set by RestartThread: the procedure was cut short and nobody will finish it.
        bool m_bAbandoned = false;

        // Call with m_Sync held.
        bool IsDoneP() const { return !m_Proc || m_bAbandoned; }
    };

    class PThread : public Thread {
    public:
        PThread() : Thread(false) {}
        // Releases the current session, then the base waits for the thread's end.
        ~PThread() override;

        void Execute() override;
        // Starts the thread as Create does; false when it does not start.
        bool Start(ThreadsPool* pool, PPriorities priority);
        // Terminates a thread stuck in a session and starts it again; false for an idle worker
        // or when the new thread does not start.
        bool Restart(ThreadsPool* pool, PPriorities priority);
        // Call with the pool's lock held, after the thread has ended: forgets the session, starts anew.
        bool StartAgain(ThreadsPool* pool, PPriorities priority);
        // After a termination: StartAgain when the thread really ended; false (and the worker
        // marked outlived) when it still runs its procedure.
        bool StartAgainIfEnded(ThreadsPool* pool, PPriorities priority);
        // A thread that outlived its termination still uses this object until it finishes.
        void WaitOutlivedEnd();
        // Handle (0 until the thread runs) and milliseconds spent on the current session (0 idle).
        void GetInfo(unsigned long& threadHandle, uint32& busyMs) const;

        ThreadsPool* m_pPool = nullptr;
        shared_ptr<TSession> m_Current; // under the pool's m_Sync
        // Written by the worker outside the pool's lock: only information for GetThreadInfo.
        std::atomic<uint64> m_nStartMs{0};
        // Thread has no public handle: the worker records its own when it starts running.
        std::atomic<unsigned long> m_nHandle{0};
        std::atomic<bool> m_bInExecute{false};
        std::atomic<bool> m_bOutlived{false};
    };

    ThreadsPool() = default;
    ~ThreadsPool() override;
    ThreadsPool(const ThreadsPool&) = delete;
    ThreadsPool& operator=(const ThreadsPool&) = delete;

    // Starts count workers; 0 when the pool already has some. Returns the number of workers now.
    uint32 Create(uint32 count, Thread::PPriorities priority);
    // The platform pool; only while the platform is up.
    static ThreadsPool* Instance();
    bool IsValid() const;

    // Queues a copy of proc. Empty (treated as done) without workers, for an empty procedure,
    // or when the queue cannot grow.
    shared_ptr<TSession> Execute(procedure<void> proc);
    // True once the session is done (at once for an empty pointer). timeoutMs < 0: no limit;
    // otherwise false when the time runs out first.
    bool Wait(shared_ptr<TSession> session, int32 timeoutMs);
    // A pending session becomes done without running; a running one is waited for.
    void Cancel(shared_ptr<TSession> session);
    // As Cancel without waiting: false only when the session is running.
    bool CancelNotRunning(shared_ptr<TSession> session);

    // POSIX handle of worker index; 0 out of range.
    unsigned long GetThreadInfo(uint32 index) const;
    // Index of the worker running session, -1 when none does (pending or done).
    int32 GetThreadInfo(shared_ptr<TSession> session, unsigned long& threadHandle, uint32& busyMs) const;
    // Queued sessions, running ones not counted.
    uint32 GetPendingSessionsCount() const;
    // Workers the pool has now (0 after Release).
    uint32 GetThreadsCount() const;
    // Terminates worker index stuck in a session and starts it again. Waiters of that session
    // return true; the session stays abandoned. False when there is nothing to restart or the
    // new thread does not start.
    bool RestartThread(uint32 index, Thread::PPriorities priority);

    // Pending sessions become done without running, running ones finish, workers end.
    // The pool may be filled again with Create.
    void Release();

    ThreadSync* GetSync(int) const override { return &m_Sync; }

private:
    friend class PThread;
    // Oldest pending session, made worker's current; empty when the queue is empty.
    shared_ptr<TSession> GetPendingSession(PThread* worker);
    // Pops the session with this identity; false when it is not pending. Call with m_Sync held.
    bool RemovePendingP(const TSession* session);
    // Empties the session's procedure and wakes its waiters.
    static void MarkDone(TSession& session);

    deque<PThread> m_Threads; // in place: workers' addresses never change
    Semaphore* m_pWorkSem = nullptr;
    deque<shared_ptr<TSession>> m_Pending; // oldest first
    mutable ThreadSync m_Sync;
};

} // namespace pz

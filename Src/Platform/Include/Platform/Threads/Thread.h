#pragma once
// The engine's thread object: a virtual Execute run on a POSIX thread of its own, with the start
// and end protocol around it (per-thread record, suspension, cooperative stop, waiting for the
// end, cancellation, priority, optional self-release when the thread ends).
//
// A derived class whose Execute uses its own members must stop the thread (StopThread) in its own
// destructor: the base destructor waits too, but by then the derived part is gone.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>
#include <atomic>
#include <pthread.h>
#include <time.h>
#include <utility>

namespace pz {

class Thread : public pzAlloc {
public:
    enum PPriorities {
        ePriorityNone = 0, // what GetPriority answers for an unknown priority or a failed query
        ePriorityLowest = 1,
        ePriorityNormal = 2,
        ePriorityHigh = 3,    // real time (round robin): needs the privilege to raise priorities
        ePriorityHighest = 4, // real time as well
    };

    explicit Thread(bool autoRelease);
    // Asks the thread to stop and waits for its end (no time limit); returns at once when none runs.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs on the creating thread before the thread exists; false refuses the start.
    virtual bool InitThread();
    virtual void Execute() = 0;
    // Runs on the thread after Execute (also when a stop request skipped Execute).
    virtual void ExitThread() {}
    // Runs on the thread at its end when the object releases itself; the base deletes it.
    virtual void Release();

    // False when a thread of this object is alive, when InitThread refuses, or when the system
    // cannot create one (last error "Thread error"). The second argument is not used.
    bool CreateThread(bool suspended, int32 = 0);
    // Asks the thread to stop and waits for its end. A thread still held at its start (created
    // suspended, never resumed) is let go so that it ends without running Execute.
    void StopThread();
    // Asks the thread to stop and returns at once.
    void StopExecution();
    // Asks the thread to stop and detaches it: nobody joins it then.
    void CloseThread();
    // For the thread itself: blocks until another thread calls Resume; false when already suspended.
    bool Suspend();
    // Releases a thread held at its start or in Suspend; false when it is not suspended.
    bool Resume();
    // Cancels the thread and joins it for at most 10 s. The thread runs neither ExitThread nor
    // its end; the object may be started again, stopped or destroyed.
    void TerminateThread();

    // False when the system refuses (raising a thread to real time needs a privilege) or for a
    // value outside 1..4.
    bool SetPriority(PPriorities priority);
    PPriorities GetPriority();

    uint32 GetExitCode() const { return static_cast<uint32>(m_nExitCode.load(std::memory_order_acquire)); }
    void SetExitCode(uint32 code) { m_nExitCode.store(code, std::memory_order_release); }
    // The run flag that Execute loops poll.
    bool IsRunningFlag() const { return m_bRunning.load() != 0; }

    // Sleeps that long, resuming after interruptions.
    static void Sleep(uint32 milliseconds);
    static void NanoSleep(uint64 nanoseconds);
    // The requests that Sleep and NanoSleep hand to nanosleep.
    static timespec SleepRequest(uint32 milliseconds);
    static timespec NanoSleepRequest(uint64 nanoseconds);

    // Calls visitor(threadId) for every thread of the process until it answers false; false when
    // the process's thread list cannot be read. Visitor: bool(uint64).
    template <class TVisitor> static bool IterateProcessThreads(TVisitor&& visitor)
    {
        return IterateProcessThreadsP(
            [](uint64 id, void* ctx) -> bool { return (*static_cast<TVisitor*>(ctx))(id); }, &visitor);
    }

protected:
    // True when no thread of this object is alive.
    bool IsFinished();
    // For the thread itself: its end releases the object (Release), as for one made self-releasing.
    // For an object whose owner let go of it while its thread still had work to finish.
    void ReleaseAtEnd() { m_bAutoRelease = true; }

private:
    struct PStartRecord;
    static void* ThreadProc(void* arg);
    static bool IterateProcessThreadsP(bool (*visit)(uint64, void*), void* ctx);
    void SetRunning(int32 value) { m_bRunning.store(value); } // seq_cst: a store and a full fence
    void SetFinished();
    void WaitFinished();
    bool ResumeP();
    // Ends a thread whose start failed before Execute: nobody waits for ever on it.
    void AbandonStart();

    // Atomic because the new thread polls it while its creator stores it, and because the
    // thread's end, CloseThread and TerminateThread race to take it: the one that exchanges it
    // away detaches or joins, nobody twice.
    std::atomic<pthread_t> m_Thread{0};
    std::atomic<uint64> m_nExitCode{0xFFFFFFFFu};
    WaitCondition m_SuspendCond;
    bool m_bSuspended = false;
    ThreadSync m_SuspendSync;
    std::atomic<int32> m_bRunning{0};
    WaitCondition m_EndCond;
    bool m_bFinished = true;
    ThreadSync m_EndSync;
    // Under m_EndSync: TerminateThread cancelled the thread, which then never publishes its end.
    bool m_bTerminated = false;
    bool m_bAutoRelease;
    // Under m_SuspendSync: the thread is held before Execute (not yet inside Suspend).
    bool m_bHeldAtStart = false;
};

} // namespace pz

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Threads/Thread.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
namespace Thread_test {

namespace {

class ThreadLifecycle : public qortest::PlatformTest {};

// Waits for cond for at most about 10 s; the result says whether it came true.
template <class F> bool EventuallyThread(F cond)
{
    for (int i = 0; i < 10000; ++i) {
        if (cond())
            return true;
        pz::Thread::Sleep(1);
    }
    return cond();
}

// A thread that counts its phases and, while it runs, polls its run flag (or spins without
// polling, for the cancellation cases).
class ProbeThread : public pz::Thread {
public:
    explicit ProbeThread(bool autoRelease = false) : Thread(autoRelease) {}
    ~ProbeThread() override { StopThread(); }
    void Execute() override
    {
        m_nExecuted.fetch_add(1);
        m_bHadRecord = pz::Platform::GetThreadDataPtr(false) != nullptr;
        if (m_bSuspendSelf)
            m_bSuspendAnswer = Suspend();
        m_bPassedSuspend = true;
        while (m_bStayAlive && (m_bIgnoreStop || IsRunningFlag()))
            pz::Thread::Sleep(1);
    }
    void ExitThread() override { m_nExited.fetch_add(1); }

    std::atomic<int> m_nExecuted{0};
    std::atomic<int> m_nExited{0};
    std::atomic<bool> m_bHadRecord{false};
    std::atomic<bool> m_bStayAlive{true};
    std::atomic<bool> m_bIgnoreStop{false};
    std::atomic<bool> m_bSuspendSelf{false};
    std::atomic<bool> m_bSuspendAnswer{false};
    std::atomic<bool> m_bPassedSuspend{false};
};

class RefusingThread : public pz::Thread {
public:
    RefusingThread() : Thread(false) {}
    bool InitThread() override { return false; }
    void Execute() override { m_bExecuted = true; }
    std::atomic<bool> m_bExecuted{false};
};

TEST_F(ThreadLifecycle, RunsOnceAndRestartsAfterItsEnd)
{
    ProbeThread t;
    EXPECT_EQ(t.GetExitCode(), 0xFFFFFFFFu);
    ASSERT_TRUE(t.CreateThread(false, 0));
    EXPECT_EQ(t.GetExitCode(), 0u);
    ASSERT_TRUE(EventuallyThread([&] { return t.m_nExecuted.load() == 1; }));
    // Alive: a second start is refused and changes nothing.
    EXPECT_FALSE(t.CreateThread(false, 0));
    t.StopThread();
    EXPECT_EQ(t.m_nExecuted.load(), 1);
    EXPECT_EQ(t.m_nExited.load(), 1);
    EXPECT_TRUE(t.m_bHadRecord.load());
    EXPECT_FALSE(t.IsRunningFlag());

    t.SetExitCode(7);
    t.m_bStayAlive = false;
    ASSERT_TRUE(t.CreateThread(false, 0));
    ASSERT_TRUE(EventuallyThread([&] { return t.m_nExited.load() == 2; }));
    t.StopThread();
    EXPECT_EQ(t.m_nExecuted.load(), 2);
    EXPECT_EQ(t.m_nExited.load(), 2);
    EXPECT_EQ(t.GetExitCode(), 0u);
}

TEST_F(ThreadLifecycle, NeverStartedStopsAtOnce)
{
    ProbeThread t;
    t.StopThread();
    RefusingThread refused;
    EXPECT_FALSE(refused.CreateThread(false, 0));
    refused.StopThread(); // nothing was started: no wait
    EXPECT_FALSE(refused.m_bExecuted.load());
    EXPECT_EQ(refused.GetExitCode(), 0xFFFFFFFFu);
}

TEST_F(ThreadLifecycle, SuspendedThenStoppedSkipsExecute)
{
    // Stop request then Resume; and a stop without Resume, which must not wait for ever.
    for (bool resume : {true, false}) {
        ProbeThread t;
        ASSERT_TRUE(t.CreateThread(true, 0));
        EXPECT_FALSE(t.Suspend()) << "already held at its start";
        if (resume) {
            t.StopExecution();
            EXPECT_TRUE(t.Resume());
            EXPECT_FALSE(t.Resume());
        }
        t.StopThread();
        EXPECT_EQ(t.m_nExecuted.load(), 0) << resume;
        EXPECT_EQ(t.m_nExited.load(), 1) << resume;
    }
}

TEST_F(ThreadLifecycle, SuspendsItselfUntilResumed)
{
    ProbeThread t;
    t.m_bSuspendSelf = true;
    t.m_bStayAlive = false;
    EXPECT_FALSE(t.Resume()) << "no thread, not suspended";
    ASSERT_TRUE(t.CreateThread(false, 0));
    // Resume answers true only once the thread sits in Suspend.
    ASSERT_TRUE(EventuallyThread([&] { return t.Resume(); }));
    t.StopThread();
    EXPECT_TRUE(t.m_bSuspendAnswer.load());
    EXPECT_TRUE(t.m_bPassedSuspend.load());
}

std::atomic<pthread_t> g_ReleasedOn{0};
std::atomic<pthread_t> g_ExecutedOn{0};
std::atomic<bool> g_bReleased{false};

class SelfReleasingThread : public pz::Thread {
public:
    SelfReleasingThread() : Thread(true) {}
    ~SelfReleasingThread() override { g_ReleasedOn = pthread_self(); }
    void Execute() override { g_ExecutedOn = pthread_self(); }
    // Told once the deletion is complete, so that the platform outlives it.
    void Release() override
    {
        Thread::Release();
        g_bReleased = true;
    }
};

TEST_F(ThreadLifecycle, AutoReleaseDeletesOnItsOwnThread)
{
    g_bReleased = false;
    auto* t = new SelfReleasingThread;
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->CreateThread(false, 0));
    t = nullptr; // the thread owns it now
    ASSERT_TRUE(EventuallyThread([] { return g_bReleased.load(); }));
    EXPECT_TRUE(pthread_equal(g_ReleasedOn.load(), g_ExecutedOn.load()));
    EXPECT_FALSE(pthread_equal(g_ReleasedOn.load(), pthread_self()));
}

TEST_F(ThreadLifecycle, TerminatedCanBeStoppedDestroyedAndRestarted)
{
#if defined(__SANITIZE_THREAD__)
    // The probe is cancelled asynchronously while it spins on atomics, that is most often inside
    // ThreadSanitizer's own runtime, which is not async-cancel-safe: now and then the process
    // hangs on the runtime's lock or aborts in the unwind. The plain and address-sanitizer builds
    // run this test; the pool's restart test cancels a blocked worker under all three.
    GTEST_SKIP() << "asynchronous cancellation of a spinning thread is not supported under ThreadSanitizer";
#endif
    // A thread that ignores its run flag, and one held at its start.
    for (bool suspended : {false, true}) {
        ProbeThread t;
        t.m_bIgnoreStop = true;
        ASSERT_TRUE(t.CreateThread(suspended, 0));
        if (!suspended) {
            ASSERT_TRUE(EventuallyThread([&] { return t.m_nExecuted.load() == 1; }));
        }
        t.TerminateThread();
        t.TerminateThread(); // nothing left to cancel
        EXPECT_EQ(t.m_nExited.load(), 0) << suspended;
        t.StopThread(); // must return: the cancelled thread never publishes its end
        EXPECT_EQ(t.m_nExecuted.load(), suspended ? 0 : 1);

        t.m_bIgnoreStop = false;
        ASSERT_TRUE(t.CreateThread(false, 0));
        ASSERT_TRUE(EventuallyThread([&] { return t.m_nExecuted.load() == (suspended ? 1 : 2); }));
        t.StopThread();
        EXPECT_EQ(t.m_nExited.load(), 1) << suspended;
    }
    // Destroyed straight after termination: no hang, no second join.
    ProbeThread last;
    last.m_bIgnoreStop = true;
    ASSERT_TRUE(last.CreateThread(false, 0));
    ASSERT_TRUE(EventuallyThread([&] { return last.m_nExecuted.load() == 1; }));
    last.TerminateThread();
}

TEST_F(ThreadLifecycle, CloseDetachesAndTheThreadStillEnds)
{
    ProbeThread t;
    ASSERT_TRUE(t.CreateThread(false, 0));
    t.CloseThread(); // also asks it to stop
    t.StopThread();
    EXPECT_EQ(t.m_nExited.load(), 1);
    ASSERT_TRUE(t.CreateThread(false, 0));
    t.StopThread();
}

TEST(ThreadSleep, RequestsSplitIntoSecondsAndNanoseconds)
{
    struct Case {
        uint32 ms;
        time_t sec;
        long nsec;
    } const cases[] = {{1500, 1, 500000000}, {0, 0, 0}, {999, 0, 999000000}, {1000, 1, 0}, {4294967295u, 4294967, 295000000}};
    for (const Case& c : cases) {
        timespec ts = pz::Thread::SleepRequest(c.ms);
        EXPECT_EQ(ts.tv_sec, c.sec) << c.ms;
        EXPECT_EQ(ts.tv_nsec, c.nsec) << c.ms;
    }
    struct NanoCase {
        uint64 ns;
        time_t sec;
        long nsec;
    } const nanoCases[] = {{2500000000ull, 2, 500000000}, {999999999ull, 0, 999999999}, {1000000000ull, 1, 0}};
    for (const NanoCase& c : nanoCases) {
        timespec ts = pz::Thread::NanoSleepRequest(c.ns);
        EXPECT_EQ(ts.tv_sec, c.sec) << c.ns;
        EXPECT_EQ(ts.tv_nsec, c.nsec) << c.ns;
    }
}

TEST_F(ThreadLifecycle, PrioritiesFollowTheirTable)
{
    ProbeThread t;
    ASSERT_TRUE(t.CreateThread(false, 0));
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(t.SetPriority(static_cast<pz::Thread::PPriorities>(0)));
        EXPECT_FALSE(t.SetPriority(static_cast<pz::Thread::PPriorities>(5)));
        EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 2u);
    }
    struct Expect {
        pz::Thread::PPriorities value;
        int policy;
        int priority;
    } const table[] = {
        {pz::Thread::ePriorityLowest, SCHED_OTHER, sched_get_priority_min(SCHED_OTHER)},
        {pz::Thread::ePriorityNormal, SCHED_OTHER, sched_get_priority_max(SCHED_OTHER)},
        {pz::Thread::ePriorityHigh, SCHED_RR,
         sched_get_priority_min(SCHED_RR) + (sched_get_priority_max(SCHED_RR) - sched_get_priority_min(SCHED_RR)) / 4},
        {pz::Thread::ePriorityHighest, SCHED_RR, (sched_get_priority_max(SCHED_RR) + sched_get_priority_min(SCHED_RR)) / 2},
    };
    EXPECT_EQ(table[2].priority, 25);
    EXPECT_EQ(table[3].priority, 50);
    for (const Expect& e : table) {
        bool set = t.SetPriority(e.value);
        if (e.policy == SCHED_OTHER) {
            EXPECT_TRUE(set) << e.value;
        }
        // Real time needs a privilege; refused is acceptable, wrongly applied is not.
        if (set && e.policy == SCHED_RR) {
            EXPECT_EQ(t.GetPriority(), pz::Thread::ePriorityNone) << "25 and 50 are not in the reverse map";
        }
    }
    // The reverse map reads the number alone: 0 for normal threads.
    EXPECT_TRUE(t.SetPriority(pz::Thread::ePriorityNormal));
    EXPECT_EQ(t.GetPriority(), pz::Thread::ePriorityNone);
    t.StopThread();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(t.SetPriority(pz::Thread::ePriorityNormal)) << "no thread";
    EXPECT_EQ(t.GetPriority(), pz::Thread::ePriorityNone);
    EXPECT_EQ(log.Matching("m_Thread != 0").size(), 2u);
}

TEST_F(ThreadLifecycle, IterationVisitsTheProcessThreads)
{
    ProbeThread t;
    ASSERT_TRUE(t.CreateThread(false, 0));
    ASSERT_TRUE(EventuallyThread([&] { return t.m_nExecuted.load() == 1; }));
    std::set<uint64> ids;
    EXPECT_TRUE(pz::Thread::IterateProcessThreads([&](uint64 id) {
        ids.insert(id);
        return true;
    }));
    EXPECT_GE(ids.size(), 2u);
    EXPECT_EQ(ids.count(static_cast<uint64>(syscall(SYS_gettid))), 1u);
    int visited = 0;
    EXPECT_TRUE(pz::Thread::IterateProcessThreads([&](uint64) {
        ++visited;
        return false;
    }));
    EXPECT_EQ(visited, 1);
    t.StopThread();
}

} // namespace

} // namespace Thread_test
} // namespace

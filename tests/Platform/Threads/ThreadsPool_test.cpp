#include <optional>
#include "support/PlatformFixture.h"
#include <Platform/Threads/ThreadsPool.h>

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace ThreadsPool_test {

namespace {

using Session = pz::shared_ptr<pz::ThreadsPool::TSession>;

class ThreadsPoolTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Pool.emplace();
    }
    void TearDown() override
    {
        Open();
        m_Pool->Release();
        m_Pool.reset();
        qortest::PlatformTest::TearDown();
    }
    // A procedure that blocks until Open, so that a session stays running as long as a test needs.
    pz::procedure<void> Blocker()
    {
        return pz::procedure<void>([this] {
            m_nBlockersIn.fetch_add(1);
            while (!m_bOpen.load())
                pz::Thread::Sleep(1);
        });
    }
    void Open() { m_bOpen.store(true); }
    // Waits until n blockers have started, for at most about 10 s.
    bool BlockersIn(int n)
    {
        for (int i = 0; i < 10000 && m_nBlockersIn.load() < n; ++i)
            pz::Thread::Sleep(1);
        return m_nBlockersIn.load() >= n;
    }

    // Built after the platform starts and gone before it stops: its containers live on the
    // platform heap.
    std::optional<pz::ThreadsPool> m_Pool;
    std::atomic<bool> m_bOpen{false};
    std::atomic<int> m_nBlockersIn{0};
};

TEST_F(ThreadsPoolTest, NoWorkersGivesEmptySessionThatCountsAsDone)
{
    Session s = m_Pool->Execute(pz::procedure<void>([] {}));
    EXPECT_FALSE(s);
    EXPECT_TRUE(m_Pool->Wait(s, 0));
    EXPECT_TRUE(m_Pool->CancelNotRunning(s));
    EXPECT_EQ(m_Pool->Create(0, pz::Thread::ePriorityNormal), 0u);
    EXPECT_FALSE(m_Pool->IsValid());
    EXPECT_FALSE(m_Pool->Execute(pz::procedure<void>([] {})));
}

TEST_F(ThreadsPoolTest, CreateOnFilledPoolChangesNothing)
{
    ASSERT_EQ(m_Pool->Create(2, pz::Thread::ePriorityNormal), 2u);
    EXPECT_TRUE(m_Pool->IsValid());
    EXPECT_EQ(m_Pool->Create(3, pz::Thread::ePriorityNormal), 0u);
    EXPECT_NE(m_Pool->GetThreadInfo(1), 0ul);
    EXPECT_EQ(m_Pool->GetThreadInfo(2), 0ul);
}

TEST_F(ThreadsPoolTest, EmptyProcedureIsNotQueued)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session s = m_Pool->Execute(pz::procedure<void>());
    EXPECT_FALSE(s);
    EXPECT_EQ(m_Pool->GetPendingSessionsCount(), 0u);
}

TEST_F(ThreadsPoolTest, SessionsRunOldestFirst)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session gate = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    std::mutex orderSync;
    std::vector<int> order;
    std::vector<Session> sessions;
    for (int i = 0; i < 6; ++i)
        sessions.push_back(m_Pool->Execute(pz::procedure<void>([&orderSync, &order, i] {
            std::lock_guard<std::mutex> hold(orderSync);
            order.push_back(i);
        })));
    EXPECT_EQ(m_Pool->GetPendingSessionsCount(), 6u);
    Open();
    for (auto& s : sessions)
        EXPECT_TRUE(m_Pool->Wait(s, -1));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ThreadsPoolTest, WaitZeroIsFalseForPendingAndRunning)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session running = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    std::atomic<bool> ran{false};
    Session pending = m_Pool->Execute(pz::procedure<void>([&ran] {
        pz::Thread::Sleep(20);
        ran.store(true);
    }));
    EXPECT_FALSE(m_Pool->Wait(running, 0));
    EXPECT_FALSE(m_Pool->Wait(pending, 0));
    EXPECT_FALSE(m_Pool->Wait(pending, 20));
    Open();
    EXPECT_TRUE(m_Pool->Wait(pending, -1));
    // Done only once the procedure has returned.
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(m_Pool->Wait(running, 0));
}

// Other sessions ending, being cancelled or timing out must not make a running one look done.
TEST_F(ThreadsPoolTest, WaitIsNotFooledByOtherSessionsEnding)
{
    ASSERT_EQ(m_Pool->Create(2, pz::Thread::ePriorityNormal), 2u);
    Session stuck = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    for (int round = 0; round < 5; ++round) {
        Session quick = m_Pool->Execute(pz::procedure<void>([] {}));
        EXPECT_TRUE(m_Pool->Wait(quick, -1));
        EXPECT_FALSE(m_Pool->Wait(stuck, 5));
        m_Pool->Cancel(m_Pool->Execute(pz::procedure<void>([] {})));
        EXPECT_FALSE(m_Pool->Wait(stuck, 0));
    }
    Open();
    EXPECT_TRUE(m_Pool->Wait(stuck, -1));
}

TEST_F(ThreadsPoolTest, CancelledPendingSessionNeverRuns)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session gate = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    std::atomic<int> runs{0};
    Session victim = m_Pool->Execute(pz::procedure<void>([&runs] { runs.fetch_add(1); }));
    Session after = m_Pool->Execute(pz::procedure<void>([] {}));
    ASSERT_EQ(m_Pool->GetPendingSessionsCount(), 2u);
    m_Pool->Cancel(victim);
    EXPECT_EQ(m_Pool->GetPendingSessionsCount(), 1u);
    EXPECT_TRUE(m_Pool->Wait(victim, 0));
    Open();
    EXPECT_TRUE(m_Pool->Wait(after, -1));
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(ThreadsPoolTest, CopiesOfOneProcedureAreToldApartByCancel)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session gate = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    std::atomic<int> runs{0};
    pz::procedure<void> proc([&runs] { runs.fetch_add(1); });
    Session older = m_Pool->Execute(proc);
    Session younger = m_Pool->Execute(proc);
    EXPECT_TRUE(m_Pool->CancelNotRunning(younger));
    EXPECT_TRUE(m_Pool->Wait(younger, 0));
    EXPECT_FALSE(m_Pool->Wait(older, 0));
    EXPECT_EQ(m_Pool->GetPendingSessionsCount(), 1u);
    Open();
    EXPECT_TRUE(m_Pool->Wait(older, -1));
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadsPoolTest, CancelOfRunningSessionWaitsForIt)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    std::atomic<bool> finished{false};
    std::atomic<bool> started{false};
    Session s = m_Pool->Execute(pz::procedure<void>([&] {
        started.store(true);
        pz::Thread::Sleep(50);
        finished.store(true);
    }));
    while (!started.load())
        pz::Thread::Sleep(1);
    EXPECT_FALSE(m_Pool->CancelNotRunning(s));
    m_Pool->Cancel(s);
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(m_Pool->CancelNotRunning(s));
    EXPECT_TRUE(m_Pool->Wait(s, 0));
}

TEST_F(ThreadsPoolTest, ThreadInfoLocatesOnlyRunningSessions)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session running = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    Session pending = m_Pool->Execute(pz::procedure<void>([] {}));
    unsigned long handle = 0;
    uint32 busy = 77;
    EXPECT_EQ(m_Pool->GetThreadInfo(pending, handle, busy), -1);
    EXPECT_EQ(busy, 0u);
    pz::Thread::Sleep(20);
    EXPECT_EQ(m_Pool->GetThreadInfo(running, handle, busy), 0);
    EXPECT_EQ(handle, m_Pool->GetThreadInfo(0));
    EXPECT_NE(handle, 0ul);
    EXPECT_GE(busy, 10u);
    Open();
    EXPECT_TRUE(m_Pool->Wait(pending, -1));
    EXPECT_EQ(m_Pool->GetThreadInfo(running, handle, busy), -1);
}

TEST_F(ThreadsPoolTest, ReleaseFinishesRunningAndDropsPending)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    Session running = m_Pool->Execute(pz::procedure<void>([&] {
        started.store(true);
        pz::Thread::Sleep(50);
        finished.store(true);
    }));
    while (!started.load())
        pz::Thread::Sleep(1);
    std::atomic<int> runs{0};
    std::vector<Session> pending;
    for (int i = 0; i < 3; ++i)
        pending.push_back(m_Pool->Execute(pz::procedure<void>([&runs] { runs.fetch_add(1); })));
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        for (auto& s : pending)
            woken.fetch_add(m_Pool->Wait(s, -1) ? 1 : 0);
    });
    m_Pool->Release();
    waiter.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(woken.load(), 3);
    EXPECT_TRUE(m_Pool->Wait(running, 0));
    EXPECT_FALSE(m_Pool->IsValid());
    EXPECT_FALSE(m_Pool->Execute(pz::procedure<void>([] {})));
    // The pool can be filled again.
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    Session again = m_Pool->Execute(pz::procedure<void>([&runs] { runs.fetch_add(1); }));
    EXPECT_TRUE(m_Pool->Wait(again, -1));
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadsPoolTest, ProcedureMayQueueOnItsOwnPool)
{
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    std::atomic<bool> innerRan{false};
    Session inner;
    std::mutex innerSync;
    Session outer = m_Pool->Execute(pz::procedure<void>([&] {
        Session s = m_Pool->Execute(pz::procedure<void>([&innerRan] { innerRan.store(true); }));
        std::lock_guard<std::mutex> hold(innerSync);
        inner = s;
    }));
    EXPECT_TRUE(m_Pool->Wait(outer, -1));
    Session s;
    {
        std::lock_guard<std::mutex> hold(innerSync);
        s = inner;
    }
    ASSERT_TRUE(s);
    EXPECT_TRUE(m_Pool->Wait(s, -1));
    EXPECT_TRUE(innerRan.load());
}

TEST_F(ThreadsPoolTest, RestartThreadFreesStuckWorker)
{
#if defined(__SANITIZE_ADDRESS__)
    // The cancelled worker unwinds from inside the C library, which AddressSanitizer does not
    // see: its stack bookkeeping goes stale and it aborts. The plain and thread-sanitizer
    // builds run this test.
    GTEST_SKIP() << "thread cancellation is not supported under AddressSanitizer";
#endif
    ASSERT_EQ(m_Pool->Create(1, pz::Thread::ePriorityNormal), 1u);
    EXPECT_FALSE(m_Pool->RestartThread(0, pz::Thread::ePriorityNormal)); // idle
    EXPECT_FALSE(m_Pool->RestartThread(1, pz::Thread::ePriorityNormal)); // no such worker
    Session stuck = m_Pool->Execute(Blocker());
    ASSERT_TRUE(BlockersIn(1));
    std::atomic<bool> waited{false};
    std::thread waiter([&] { waited.store(m_Pool->Wait(stuck, -1)); });
    EXPECT_TRUE(m_Pool->RestartThread(0, pz::Thread::ePriorityNormal));
    waiter.join();
    EXPECT_TRUE(waited.load());
    unsigned long handle = 0;
    uint32 busy = 0;
    EXPECT_EQ(m_Pool->GetThreadInfo(stuck, handle, busy), -1);
    std::atomic<bool> ran{false};
    Session next = m_Pool->Execute(pz::procedure<void>([&ran] { ran.store(true); }));
    EXPECT_TRUE(m_Pool->Wait(next, -1));
    EXPECT_TRUE(ran.load());
}

} // namespace

} // namespace ThreadsPool_test
} // namespace

/*
 * Checks the recursive pz::ThreadSync: how deep a hold is, who owns it, and what a release without
 * a hold records. The holder and other threads get different answers, so most checks ask from both
 * sides. HeldElsewhere reads the state on a new thread, while TakenElsewhere tells whether another
 * thread could take the lock.
 */
#include <Platform/Threads/ThreadSync.h>
#include "support/Eventually.h"
#include <Platform/Utils/Exception.h>
#include "support/PlatformFixture.h"

#include <atomic>
#include <cerrno>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace ThreadSync_test {

namespace {

using qortest::TakenElsewhere;

// Asks from another thread, since the holder's own answers differ.
bool HeldElsewhere(pz::ThreadSync& sync)
{
    bool held = false;
    std::thread([&] { held = sync.IsSyncStart(); }).join();
    return held;
}

TEST(ThreadSyncRecursion, HolderTryDeepensHold)
{
    pz::ThreadSync sync;
    ASSERT_TRUE(sync.StartSync(true));
    // The depth is now 2, so the lock comes free only with the second StopSync below.
    EXPECT_TRUE(sync.StartSync(false)) << "the holder's try deepens its hold";
    EXPECT_FALSE(sync.IsSyncStart()) << "the holder itself is told the lock is free";
    EXPECT_TRUE(HeldElsewhere(sync));
    EXPECT_FALSE(TakenElsewhere(sync));

    EXPECT_TRUE(sync.StopSync());
    EXPECT_TRUE(HeldElsewhere(sync)) << "one level is still held";
    EXPECT_FALSE(TakenElsewhere(sync));

    EXPECT_TRUE(sync.StopSync());
    EXPECT_FALSE(HeldElsewhere(sync));
    EXPECT_TRUE(TakenElsewhere(sync));
}

TEST(ThreadSyncRecursion, ReleaseAllThenReacquireRestoresDepth)
{
    pz::ThreadSync sync;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sync.StartSync(true));

    // Starts at -1, so a 0 can only have come from ReleaseAll.
    int othersRelease = -1;
    std::thread([&] { othersRelease = sync.ReleaseAll(); }).join();
    EXPECT_EQ(othersRelease, 0) << "a thread that does not hold the lock releases nothing";
    EXPECT_TRUE(HeldElsewhere(sync));

    EXPECT_EQ(sync.ReleaseAll(), 3);
    EXPECT_TRUE(TakenElsewhere(sync));

    // Takes back the three levels in one call; the loop then finds the lock still refused after 0,
    // 1 and 2 releases and free after the third.
    sync.Reacquire(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TakenElsewhere(sync)) << "after " << i << " releases";
        EXPECT_TRUE(sync.StopSync());
    }
    EXPECT_TRUE(TakenElsewhere(sync));
    EXPECT_EQ(sync.ReleaseAll(), 0);
}

// The lock's own record of its holder answers these, so another thread's hold, or none, must
// never read as the caller's.
TEST(ThreadSyncOwner, OnlyTheHolderIsToldItHolds)
{
    pz::ThreadSync sync;
    auto heldByOther = [&] {
        // Starts as true, so false has to be the other thread's answer.
        bool held = true;
        std::thread([&] { held = sync.IsHeldByCaller(); }).join();
        return held;
    };
    EXPECT_FALSE(sync.IsHeldByCaller()) << "a new lock";
    for (int depth : {1, 3}) {
        for (int i = 0; i < depth; ++i)
            ASSERT_TRUE(sync.StartSync(true));
        EXPECT_TRUE(sync.IsHeldByCaller()) << "depth " << depth;
        EXPECT_FALSE(heldByOther()) << "depth " << depth;
        // Releases all levels but one: none for depth 1, two for depth 3.
        for (int i = depth; i > 1; --i)
            sync.StopSync();
        EXPECT_TRUE(sync.IsHeldByCaller()) << "one level left of " << depth;
        sync.StopSync();
        EXPECT_FALSE(sync.IsHeldByCaller()) << "released from depth " << depth;
    }

    // Orders the two threads: 1 says the other thread holds two levels, 2 says the main thread has
    // finished its checks and the levels may go.
    std::atomic<int> step{0};
    std::thread other([&] {
        sync.StartSync(true);
        sync.StartSync(true);
        step = 1;
        qortest::Eventually([&] { return step == 2; });
        sync.StopSync();
        sync.StopSync();
    });
    ASSERT_TRUE(qortest::Eventually([&] { return step == 1; }));
    EXPECT_FALSE(sync.IsHeldByCaller()) << "another thread holds it";
    // A call from a thread without the hold must answer 0 and leave both levels in place, which
    // the refused try confirms.
    EXPECT_EQ(sync.ReleaseAll(), 0);
    EXPECT_FALSE(sync.StartSync(false)) << "the other thread's hold survived";
    step = 2;
    other.join();
    EXPECT_TRUE(TakenElsewhere(sync));
}

// A forked child's thread has an id of its own: the holds it takes there are still its own.
TEST(ThreadSyncOwner, ForkedChildKnowsItsHolds)
{
    pz::ThreadSync parents;
    // Taken and released before the fork, so that whatever the lock code remembers about the
    // calling thread is already there for the child to inherit.
    parents.StartSync(true);
    ASSERT_TRUE(parents.IsHeldByCaller());
    parents.StopSync();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pz::ThreadSync sync;
        sync.StartSync(true);
        sync.StartSync(true);
        // Each failure has its own bit: 0 means both answers were right, 3 that both were wrong.
        const int code = (sync.IsHeldByCaller() ? 0 : 1) | (sync.ReleaseAll() == 2 ? 0 : 2);
        // Ends the child here, without exit handlers and without returning into the test runner,
        // which would otherwise go on in two processes.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the child's hold was not its own; 2: ReleaseAll missed levels";
}

class ThreadSyncErrors : public qortest::PlatformTest {};

TEST_F(ThreadSyncErrors, ReleaseWithoutHoldIsRecorded)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer reports the deliberate release of a lock nobody holds";
#endif
    // Cleared first, so that the error found below must come from the StopSync in between.
    pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, nullptr, nullptr);
    pz::ThreadSync sync;
    EXPECT_FALSE(sync.StopSync());
    const pz::Exception* e = pz::Platform::GetLastErrorData();
    EXPECT_EQ(e->m_Type, pz::Exception::eThreadSync);
    EXPECT_EQ(e->m_SysErr, EPERM);
    EXPECT_STREQ(e->m_File, "Src/Platform/Src/Threads/ThreadSync");
    // The failed release did not leave a phantom hold behind.
    EXPECT_TRUE(TakenElsewhere(sync));
}

} // namespace

} // namespace ThreadSync_test
} // namespace

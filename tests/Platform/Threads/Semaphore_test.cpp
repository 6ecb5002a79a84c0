/*
 * Drives pz::Semaphore through its try, blocking, spinning and timed waits, then through
 * interrupted waits, a refused initial count and a post past the maximum. Waits that may block run
 * on a second thread, which stores its result before setting an atomic flag; the main thread
 * watches the flag while the wait is pending and reads the result only after join. Several cases
 * end with a try that must fail, which shows that the count was taken exactly once. WaitTimeout
 * answers true when time ran out, whereas true from the other waits means a count was taken.
 */
#include <Platform/Threads/Semaphore.h>
#include "support/Eventually.h"
#include <Platform/Utils/Exception.h>
#include "support/PlatformFixture.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {
namespace Semaphore_test {

namespace {

using qortest::Eventually;

using namespace std::chrono_literals;

// Reads the clock on which the timed wait's deadline is set, so a step of the wall clock shifts
// the deadline and the measurement alike. A reading of 2 s and 5 ns gives 2000000005.
int64_t RealtimeNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// SIGUSR1 with a handler that returns (no SA_RESTART), so blocked calls fail with EINTR.
class ScopedInterrupts {
public:
    ScopedInterrupts()
    {
        struct sigaction sa;
        // Zeroing also clears sa_flags, and that is what leaves SA_RESTART out.
        std::memset(&sa, 0, sizeof sa);
        // Only a lambda without captures converts to a plain handler pointer, so the counter it
        // raises has to be static.
        sa.sa_handler = [](int) { s_nDelivered.fetch_add(1); };
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &m_Old);
        s_nDelivered = 0;
    }
    // Restores the action saved by the constructor. The interrupted thread must be joined before
    // this, because the default action of a late SIGUSR1 ends the process.
    ~ScopedInterrupts() { sigaction(SIGUSR1, &m_Old, nullptr); }
    // Interrupts the thread every 10 ms while running() holds, at most limitMs long.
    static void Pester(std::thread& t, const std::atomic<bool>& running, int limitMs = 5000)
    {
        // The default limit gives 500 rounds, a limit of 200 gives 20. Join the thread only after
        // this loop, as its native handle must stay valid for pthread_kill.
        for (int i = 0; i < limitMs / 10 && running; ++i) {
            pthread_kill(t.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(10ms);
        }
    }
    static std::atomic<int> s_nDelivered;

private:
    struct sigaction m_Old;
};
std::atomic<int> ScopedInterrupts::s_nDelivered{0};

TEST(SemaphoreWait, TryTakesOneCountAndNeverBlocks)
{
    // The count goes 2, 1, 0, the third try is refused, the post makes it 1 and the next try
    // brings it back to 0.
    pz::Semaphore sem(2);
    ASSERT_TRUE(sem.IsValid());
    EXPECT_TRUE(sem.Wait(true));
    EXPECT_TRUE(sem.Wait(true));
    // Count 0: answers at once instead of blocking this thread for ever.
    EXPECT_FALSE(sem.Wait(true));
    sem.Signal();
    EXPECT_TRUE(sem.Wait(true));
    EXPECT_FALSE(sem.Wait(true));
}

TEST(SemaphoreWait, BlockingWaitReturnsOnlyAfterSignal)
{
    pz::Semaphore sem(0);
    std::atomic<bool> done{false};
    bool result = false;
    std::thread waiter([&] {
        result = sem.Wait(false);
        done = true;
    });
    // Gives the waiter time to block. A slow start cannot fail the check below, since nothing has
    // been posted yet.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(done);
    sem.Signal();
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(sem.Wait(true)) << "the waiter took the only count";
}

// A post made while the waiter spins, and one made long after its spin, each wake it exactly once.
TEST(SemaphoreWaitAfterSpin, TakesACountPostedDuringOrAfterTheSpin)
{
    for (auto postAfter : {0ms, 200ms}) {
        pz::Semaphore sem(0);
        std::atomic<bool> done{false};
        bool result = false;
        std::thread waiter([&] {
            result = sem.WaitAfterSpin(50);
            done = true;
        });
        // With 0 ms the post may even come before the wait begins; the count must then be kept for
        // it.
        std::this_thread::sleep_for(postAfter);
        EXPECT_FALSE(done) << "returned without a count";
        sem.Signal();
        waiter.join();
        EXPECT_TRUE(result);
        EXPECT_FALSE(sem.Wait(true)) << "the waiter took the only count";
    }
    // Waiters at once (only one of them spins): each takes its own count.
    pz::Semaphore a(0), b(0);
    std::atomic<int> woken{0};
    // Each result adds 0 or 1, so the total reaches 2 only if both waits report a count.
    std::thread first([&] { woken += a.WaitAfterSpin(100000); });
    std::thread second([&] { woken += b.WaitAfterSpin(100000); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(woken.load(), 0);
    a.Signal();
    b.Signal();
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_FALSE(a.Wait(true) || b.Wait(true));
    pz::Semaphore ready(2);
    EXPECT_TRUE(ready.WaitAfterSpin(0));
    EXPECT_TRUE(ready.WaitAfterSpin(1000000)) << "a count at hand is taken at once";
    EXPECT_FALSE(ready.Wait(true));
}

// A start count and the answer expected from a zero timeout: true for 0, as time ran out, and
// false for 1, as the count was taken. Both rows must leave the count at 0.
struct ZeroTimeoutCase {
    uint32 count;
    bool timedOut;
};

class SemaphoreZeroTimeout : public ::testing::TestWithParam<ZeroTimeoutCase> {};

TEST_P(SemaphoreZeroTimeout, AnswersAtOnce)
{
    pz::Semaphore sem(GetParam().count);
    EXPECT_EQ(sem.WaitTimeout(0), GetParam().timedOut);
    EXPECT_FALSE(sem.Wait(true)) << "a count left behind";
}

INSTANTIATE_TEST_SUITE_P(Counts, SemaphoreZeroTimeout,
                         ::testing::Values(ZeroTimeoutCase{0, true}, ZeroTimeoutCase{1, false}),
                         [](const auto& info) { return "Count" + std::to_string(info.param.count); });

// The deadline is now + ms on the wall clock; 999 and 1250 ms need the carry into seconds, without
// which the nanosecond field goes out of range and the wait fails at once.
TEST(SemaphoreTimeout, RunsOutAtWallClockDeadline)
{
    // 999 ms adds 999000000 ns, so a start 1 ms or more into a second reaches 1000000000 and has
    // to carry.
    const uint32 waits[] = {1, 30, 999, 1250};
    struct Outcome {
        bool timedOut = false;
        int64_t elapsedNs = 0;
    };
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // nothing moves under them.
    std::vector<Outcome> outcomes(std::size(waits));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(waits); ++i) {
        // The index is copied because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            pz::Semaphore sem(0);
            int64_t start = RealtimeNs();
            outcomes[i].timedOut = sem.WaitTimeout(waits[i]);
            outcomes[i].elapsedNs = RealtimeNs() - start;
        });
    }
    for (auto& t : threads)
        t.join();
    // Only a lower bound is checked, since a busy machine may wake a thread late. The 999 ms wait
    // must have lasted at least 998000000 ns.
    for (size_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE(waits[i]);
        EXPECT_TRUE(outcomes[i].timedOut);
        // 1 ms of slack for the clock's granularity.
        EXPECT_GE(outcomes[i].elapsedNs, (static_cast<int64_t>(waits[i]) - 1) * 1000000LL);
    }
}

TEST(SemaphoreTimeout, CountPostedDuringWaitIsTaken)
{
    pz::Semaphore sem(0);
    std::atomic<bool> done{false};
    bool timedOut = true;
    std::thread waiter([&] {
        // The limit of 20 s lies far beyond the post at about 50 ms, so an answer of false has to
        // come from the count.
        timedOut = sem.WaitTimeout(20000);
        done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done);
    sem.Signal();
    EXPECT_TRUE(Eventually([&] { return done.load(); }));
    waiter.join();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(sem.Wait(true));
}

TEST(SemaphoreInterrupted, BlockingWaitResumes)
{
    // Declared before the thread, so the handler is in place before the first signal and is
    // removed only after the join.
    ScopedInterrupts interrupts;
    pz::Semaphore sem(0);
    std::atomic<bool> waiting{true};
    bool result = false;
    std::thread waiter([&] {
        result = sem.Wait(false);
        waiting = false;
    });
    std::this_thread::sleep_for(20ms);
    // Needs the short limit: with no count posted the flag stays true and would not end the loop.
    ScopedInterrupts::Pester(waiter, waiting, 200);
    EXPECT_TRUE(waiting) << "an interruption ended the wait";
    // Without a delivered signal the test would pass without having interrupted anything.
    EXPECT_GT(ScopedInterrupts::s_nDelivered.load(), 0);
    sem.Signal();
    waiter.join();
    EXPECT_TRUE(result);
}

TEST(SemaphoreInterrupted, TimedWaitKeepsItsDeadline)
{
    ScopedInterrupts interrupts;
    pz::Semaphore sem(0);
    std::atomic<bool> waiting{true};
    bool timedOut = false;
    int64_t elapsedNs = 0;
    std::thread waiter([&] {
        int64_t start = RealtimeNs();
        timedOut = sem.WaitTimeout(300);
        elapsedNs = RealtimeNs() - start;
        waiting = false;
    });
    ScopedInterrupts::Pester(waiter, waiting);
    waiter.join();
    EXPECT_GT(ScopedInterrupts::s_nDelivered.load(), 0);
    EXPECT_TRUE(timedOut) << "an interruption was taken for a count";
    EXPECT_GE(elapsedNs, 299 * 1000000LL);
}

// Before the platform starts there is no record to write to; the results are the same.
TEST(SemaphoreInvalid, AnswersWithoutPlatform)
{
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
    // The cast comes before the addition because SEM_VALUE_MAX + 1 could overflow an int; in
    // uint32, 2147483647 becomes 2147483648.
    pz::Semaphore sem(static_cast<uint32>(SEM_VALUE_MAX) + 1u);
    EXPECT_FALSE(sem.IsValid());
    EXPECT_FALSE(sem.Wait(true));
    EXPECT_FALSE(sem.Wait(false));
}

class SemaphoreErrors : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Clears the record so that an error left from earlier cannot pass for the one under test.
        pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, nullptr, nullptr);
    }
    void ExpectRecorded(int sysErr)
    {
        const pz::Exception* e = pz::Platform::GetLastErrorData();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Type, pz::Exception::eKernelObject);
        EXPECT_EQ(e->m_SysErr, sysErr);
        EXPECT_STREQ(e->m_File, "Src/Platform/Src/Threads/SemaphoreP");
        EXPECT_GT(e->m_Line, 0u);
    }
};

TEST_F(SemaphoreErrors, RefusedCountLeavesInvalidSemaphore)
{
    pz::Semaphore sem(static_cast<uint32>(SEM_VALUE_MAX) + 1u);
    EXPECT_FALSE(sem.IsValid());
    ExpectRecorded(EINVAL);
    // Nothing waits on a semaphore that was never made, and nothing blocks.
    EXPECT_FALSE(sem.Wait(true));
    EXPECT_FALSE(sem.Wait(false));
    // False means only that time did not run out. On an invalid semaphore it does not mean that a
    // count was taken.
    EXPECT_FALSE(sem.WaitTimeout(10));
    EXPECT_FALSE(sem.WaitAfterSpin(10));
}

TEST_F(SemaphoreErrors, PostBeyondMaximumIsRecorded)
{
    pz::Semaphore sem(SEM_VALUE_MAX);
    ASSERT_TRUE(sem.IsValid());
    // The refused post leaves the count at its maximum, so the try below still finds one.
    sem.Signal();
    ExpectRecorded(EOVERFLOW);
    EXPECT_TRUE(sem.Wait(true));
}

} // namespace

} // namespace Semaphore_test
} // namespace

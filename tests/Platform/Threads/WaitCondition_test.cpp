#include <Platform/Threads/WaitCondition.h>
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace WaitCondition_test {

namespace {

using qortest::Eventually;
using qortest::TakenElsewhere;

using namespace std::chrono_literals;

// A lock, a condition and the state they guard.
struct Guarded {
    pz::ThreadSync lock;
    pz::WaitCondition cond;
    std::atomic<bool> ready{false}; // atomic only so that a failing run can still end the waiter
    // True when a timed wait with nothing posted runs out, i.e. no stray post is pending.
    bool NoPostPending()
    {
        lock.StartSync(true);
        bool timedOut = cond.WaitTimeout(lock, 50);
        lock.StopSync();
        return timedOut;
    }
};

TEST(WaitConditionSignal, WithoutWaitersPostsNothing)
{
    Guarded g;
    g.cond.Signal();
    g.cond.SignalAll();
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);
    EXPECT_TRUE(g.NoPostPending());
}

// Waiters here wait once, without a predicate, so every post shows as one return.
TEST(WaitConditionSignal, SignalReleasesOneAndSignalAllTheRest)
{
    Guarded g;
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            g.lock.StartSync(true);
            g.cond.Wait(g.lock);
            g.lock.StopSync();
            ++returned;
        });
    }
    ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == 3; }));

    g.cond.Signal();
    EXPECT_TRUE(Eventually([&] { return returned == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(g.cond.GetWaitersCount(), 2);

    g.cond.SignalAll();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(returned, 3);
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);
    EXPECT_TRUE(g.NoPostPending()) << "SignalAll posted more than once per waiter";
}

// Signal releases the waiters in the order they registered, so none is passed over for ever.
TEST(WaitConditionSignal, ReleasesTheOldestWaiterFirst)
{
    Guarded g;
    const int kWaiters = 3;
    std::vector<int> order;
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            g.lock.StartSync(true);
            g.cond.Wait(g.lock);
            order.push_back(i);
            g.lock.StopSync();
            ++returned;
        });
        ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == i + 1; }));
    }
    for (int i = 1; i <= kWaiters; ++i) {
        g.cond.Signal();
        ASSERT_TRUE(Eventually([&] { return returned == i; }));
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// Wake-ups belong to the waiters registered before the signal. A thread that registers right
// after a SignalAll, before the released waiters have run, must not take one of their wake-ups:
// it times out, and every earlier waiter returns.
TEST(WaitConditionSignal, LaterWaiterCannotTakeAnEarlierOnesWake)
{
    Guarded g;
    // Many wake-ups in flight: a newcomer able to take one nearly always would.
    const int kEarlier = 32;
    std::atomic<int> woken{0}, timedOut{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kEarlier; ++i)
        waiters.emplace_back([&] {
            g.lock.StartSync(true);
            ++(g.cond.WaitTimeout(g.lock, 3000) ? timedOut : woken);
            g.lock.StopSync();
        });
    ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == kEarlier; }));
    std::this_thread::sleep_for(50ms); // asleep in their waits, they are slow to take a post
    // The lock is held from the SignalAll on, so no released waiter can run before this thread
    // has registered.
    g.lock.StartSync(true);
    g.cond.SignalAll();
    EXPECT_TRUE(g.cond.WaitTimeout(g.lock, 50)) << "took the wake-up of an earlier waiter";
    g.lock.StopSync();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, kEarlier);
    EXPECT_EQ(timedOut, 0) << "an earlier waiter lost its wake-up";
}

// A waiter that holds the recursive lock twice must release both levels while it waits, or the
// signaller cannot take the lock to change the state, and take both back afterwards.
enum class WaitForm { Untimed, Timed };

class WaitConditionRecursive : public ::testing::TestWithParam<WaitForm> {};

TEST_P(WaitConditionRecursive, NestedHolderReleasesAllLevelsWhileWaiting)
{
    Guarded g;
    std::atomic<int> phase{0};
    std::atomic<bool> releaseOne{false};
    bool timedOut = true;
    std::thread waiter([&] {
        g.lock.StartSync(true);
        g.lock.StartSync(true);
        while (!g.ready) {
            if (GetParam() == WaitForm::Untimed)
                g.cond.Wait(g.lock);
            else
                timedOut = g.cond.WaitTimeout(g.lock, 20000);
        }
        g.lock.StopSync();
        phase = 1;
        Eventually([&] { return releaseOne.load(); });
        g.lock.StopSync();
        phase = 2;
    });
    ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == 1; }));

    bool took = Eventually([&] { return g.lock.StartSync(false); }, 2000);
    EXPECT_TRUE(took) << "the waiter kept a level of the lock while it waited";
    g.ready = true;
    g.cond.SignalAll();
    if (took)
        g.lock.StopSync();

    ASSERT_TRUE(Eventually([&] { return phase == 1; }));
    EXPECT_FALSE(TakenElsewhere(g.lock)) << "the waiter came back with fewer levels";
    releaseOne = true;
    ASSERT_TRUE(Eventually([&] { return phase == 2; }));
    EXPECT_TRUE(TakenElsewhere(g.lock)) << "the waiter came back with more levels";
    waiter.join();
    if (GetParam() == WaitForm::Timed) {
        EXPECT_FALSE(timedOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WaitConditionRecursive, ::testing::Values(WaitForm::Untimed, WaitForm::Timed),
                         [](const auto& info) { return info.param == WaitForm::Untimed ? "Untimed" : "Timed"; });

TEST(WaitConditionTimeout, RunsOutWithLockBackAtDepthAndWaiterCountedOff)
{
    Guarded g;
    g.lock.StartSync(true);
    g.lock.StartSync(true);
    bool seenFree = false;
    std::thread probe([&] {
        // Taken while the owner waits: the timed wait released both levels too.
        seenFree = Eventually([&] {
            if (!g.lock.StartSync(false))
                return false;
            g.lock.StopSync();
            return true;
        }, 2000);
    });
    EXPECT_TRUE(g.cond.WaitTimeout(g.lock, 300));
    probe.join();
    EXPECT_TRUE(seenFree);
    // Counted off as it returns: it waits no more, and while counted it would draw a Signal
    // meant for a thread still waiting, or make ReadWriteSync think a writer waited.
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);
    g.lock.StopSync();
    EXPECT_FALSE(TakenElsewhere(g.lock));
    g.lock.StopSync();
    EXPECT_TRUE(TakenElsewhere(g.lock));

    // A timed-out waiter used to stay counted, and the post a Signal made for it let the next
    // waiter pass once. Now nobody is registered, so the Signal does nothing.
    g.cond.Signal();
    EXPECT_TRUE(g.NoPostPending()) << "a Signal reached a waiter that had already given up";
}

// A waiter whose time ran out while it waited to retake the lock is still registered; a Signal
// made then is spent on it, so it must report a wake and test its state again. Were it to report
// a timeout, a caller that gives up on one would drop the only Signal.
TEST(WaitConditionTimeout, SignalReachingAWaiterAsItRunsOutCountsAsAWake)
{
    Guarded g;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        g.lock.StartSync(true);
        result = g.cond.WaitTimeout(g.lock, 50) ? 1 : 0;
        g.lock.StopSync();
    });
    ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == 1; }));
    g.lock.StartSync(true);
    std::this_thread::sleep_for(300ms); // the waiter's time runs out; the lock keeps it here
    EXPECT_EQ(g.cond.GetWaitersCount(), 1) << "counted off before it had the lock back";
    g.cond.Signal();
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);
    g.lock.StopSync();
    waiter.join();
    EXPECT_EQ(result, 0) << "a waiter that a Signal released reported a timeout";
    EXPECT_TRUE(g.NoPostPending());
}

// Three waiters queue one after another; the one with a short limit leaves from the head, the
// middle or the tail. The others must still be released one per Signal, and the queue must stay
// whole for a waiter that comes afterwards.
class WaitConditionLeaving : public ::testing::TestWithParam<int> {};

TEST_P(WaitConditionLeaving, TimedOutWaiterLeavesTheQueueFromAnyPlace)
{
    const int kWaiters = 3, leaver = GetParam();
    Guarded g;
    std::atomic<int> returned{0};
    std::atomic<bool> leaverTimedOut{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            g.lock.StartSync(true);
            if (i == leaver)
                leaverTimedOut = g.cond.WaitTimeout(g.lock, 100);
            else
                g.cond.Wait(g.lock);
            g.lock.StopSync();
            ++returned;
        });
        ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == i + 1; }));
    }
    ASSERT_TRUE(Eventually([&] { return returned == 1; }));
    EXPECT_TRUE(leaverTimedOut);
    EXPECT_EQ(g.cond.GetWaitersCount(), kWaiters - 1);

    for (int woken = 1; woken < kWaiters; ++woken) {
        g.cond.Signal();
        EXPECT_TRUE(Eventually([&] { return returned == woken + 1; })) << "a Signal reached nobody";
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);

    std::thread late([&] {
        g.lock.StartSync(true);
        g.cond.Wait(g.lock);
        g.lock.StopSync();
        ++returned;
    });
    ASSERT_TRUE(Eventually([&] { return g.cond.GetWaitersCount() == 1; }));
    g.cond.Signal();
    EXPECT_TRUE(Eventually([&] { return returned == kWaiters + 1; })) << "the queue lost a later waiter";
    if (returned != kWaiters + 1)
        g.cond.SignalAll();
    late.join();
}

std::string PlaceName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const kNames[] = {"Head", "Middle", "Tail"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Places, WaitConditionLeaving, ::testing::Values(0, 1, 2), PlaceName);

// Consumers wait for a token and producers hand them out; all share one predicate, so whichever
// waiter a post wakes may take the token. Every token must be consumed and nobody left waiting.
TEST(WaitConditionHandOff, EveryTokenReachesAConsumer)
{
    pz::ThreadSync lock;
    pz::WaitCondition cond;
    int tokens = 0, consumed = 0;
    const int kConsumers = 4, kProducers = 2, kPerProducer = 2000;
    std::vector<std::thread> threads;
    for (int i = 0; i < kConsumers; ++i)
        threads.emplace_back([&] {
            for (;;) {
                lock.StartSync(true);
                while (tokens == 0 && consumed < kProducers * kPerProducer)
                    cond.Wait(lock);
                bool last = consumed == kProducers * kPerProducer;
                if (!last) {
                    --tokens;
                    if (++consumed == kProducers * kPerProducer)
                        cond.SignalAll(); // the others wait for the end
                }
                lock.StopSync();
                if (last)
                    return;
            }
        });
    for (int i = 0; i < kProducers; ++i)
        threads.emplace_back([&] {
            for (int r = 0; r < kPerProducer; ++r) {
                lock.StartSync(true);
                ++tokens;
                cond.SignalAll();
                lock.StopSync();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(consumed, kProducers * kPerProducer);
    EXPECT_EQ(tokens, 0);
}

// Waiters of one condition that wait for different states: threads take turns, each waiting for
// its own. A thread that registers after a SignalAll, before the waiters it released have run,
// must not take the wake-up of one of them, or that waiter stays blocked although its turn has
// come. A turn that does not come within 2 s (rounds take microseconds) is a lost wake-up.
TEST(WaitConditionHandOff, NoWaiterMissesItsTurn)
{
    pz::ThreadSync lock;
    pz::WaitCondition cond;
    int turn = 0;
    bool stalled = false;
    const int kThreads = 4, kRounds = 500;
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            for (int r = 0; r < kRounds; ++r) {
                lock.StartSync(true);
                while (turn != id && !stalled) {
                    if (cond.WaitTimeout(lock, 2000) && turn != id)
                        stalled = true;
                }
                if (stalled) {
                    cond.SignalAll();
                    lock.StopSync();
                    return;
                }
                turn = (turn + 1) % kThreads;
                cond.SignalAll();
                lock.StopSync();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(stalled) << "a waiter stayed blocked while its turn had come";
}

} // namespace

} // namespace WaitCondition_test
} // namespace

#include <Platform/Threads/WaitCondition.h>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

template <class Pred>
bool Eventually(Pred pred, int limitMs = 5000)
{
    // pred is called once per poll: it may take a lock when it succeeds.
    for (int i = 0;; ++i) {
        if (pred())
            return true;
        if (i >= limitMs)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

bool TakenElsewhere(pz::ThreadSync& sync)
{
    bool taken = false;
    std::thread([&] {
        taken = sync.StartSync(false);
        if (taken)
            sync.StopSync();
    }).join();
    return taken;
}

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

TEST(WaitConditionTimeout, RunsOutWithLockBackAtDepthAndWaiterStillCounted)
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
    g.lock.StopSync();
    EXPECT_FALSE(TakenElsewhere(g.lock));
    g.lock.StopSync();
    EXPECT_TRUE(TakenElsewhere(g.lock));

    // The timed-out waiter was not counted off; the post a Signal makes for it lets the next
    // waiter pass once.
    EXPECT_EQ(g.cond.GetWaitersCount(), 1);
    g.cond.Signal();
    EXPECT_EQ(g.cond.GetWaitersCount(), 0);
    g.lock.StartSync(true);
    EXPECT_FALSE(g.cond.WaitTimeout(g.lock, 5000));
    g.lock.StopSync();
}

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

// Known fault, kept to show it: a thread that registers after a SignalAll may take the post meant
// for a waiter registered before it. When their predicates differ, the earlier waiter stays
// blocked although its state holds. Threads here take turns, each waiting for its own turn; a
// turn that does not come within 2 s (rounds take microseconds) is a lost wake-up.
TEST(WaitConditionHandOff, DISABLED_NoWaiterMissesItsTurn)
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

/*
 * Checks that pz::SyncVar stores assigned values and wakes the threads that wait on it with a
 * predicate. A waiter tests the current value first, sleeps while the predicate fails and tests
 * again after an assignment. WaitUntilTimeout answers true when time ran out and false when the
 * predicate held.
 */
#include <Platform/Threads/SyncVar.h>
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace SyncVar_test {

namespace {

using qortest::Eventually;

using namespace std::chrono_literals;

TEST(SyncVarValue, GetAnswersLastAssignment)
{
    pz::SyncVar<int> zero;
    EXPECT_EQ(zero.Get(), 0);
    pz::SyncVar<int> v(7);
    EXPECT_EQ(v.Get(), 7);
    v = -3;
    EXPECT_EQ(v.Get(), -3);
}

// Every assignment wakes the waiter; it goes back to waiting until its predicate holds.
TEST(SyncVarWake, WaiterRetestsOnEveryAssignment)
{
    pz::SyncVar<int> v(0);
    std::atomic<int> tests{0};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        v.WaitUntil([&](int x) {
            ++tests;
            return x == 2;
        });
        done = true;
    });
    // The first test must have seen 0 before the assignment. Otherwise it could see 1 straight
    // away and the count would stay at 1.
    ASSERT_TRUE(Eventually([&] { return tests == 1; }));
    v = 1;
    EXPECT_TRUE(Eventually([&] { return tests == 2; })) << "the assignment did not wake the waiter";
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done);
    v = 2;
    EXPECT_TRUE(Eventually([&] { return done.load(); }));
    waiter.join();
    EXPECT_EQ(v.Get(), 2);
}

TEST(SyncVarWake, AssignmentWakesEveryWaiter)
{
    pz::SyncVar<bool> flag(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            flag.WaitUntil([](bool b) { return b; });
            ++woken;
        });
    // Lets the waiters settle into their wait; one that comes late finds the flag already true and
    // still returns.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(woken, 0);
    flag = true;
    EXPECT_TRUE(Eventually([&] { return woken == 3; }));
    for (auto& t : waiters)
        t.join();
}

TEST(SyncVarTimedWait, RunsOutOnlyWhileThePredicateFails)
{
    pz::SyncVar<int> v(0);
    // Even a limit of 0 tests the predicate before giving up.
    EXPECT_FALSE(v.WaitUntilTimeout([](int x) { return x == 0; }, 0)) << "already true";
    EXPECT_TRUE(v.WaitUntilTimeout([](int x) { return x == 1; }, 50));

    // Wakes for other values do not stretch the limit past its end. The noise lasts 3 s at most,
    // so a limit that restarted with every wake ends late instead of never.
    std::atomic<bool> stop{false};
    // Assigns -1, -2 and so on down to -600 at most, so the predicate for 1 never holds.
    std::thread noise([&] {
        for (int i = 1; !stop && i <= 600; ++i) {
            v = -i;
            std::this_thread::sleep_for(5ms);
        }
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(v.WaitUntilTimeout([](int x) { return x == 1; }, 200));
    auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    noise.join();
    EXPECT_GE(took, 199ms);
    // This bound lies below the 3 s of noise: a limit of 200 ms that restarted with each wake
    // would end after about 3.2 s.
    EXPECT_LT(took, 2500ms) << "the limit restarted with every wake";

    // The noise thread is joined by now, so nothing can overwrite the 1, and the value left behind
    // is negative, so the wait begins with a failing predicate.
    std::thread setter([&] {
        std::this_thread::sleep_for(50ms);
        v = 1;
    });
    EXPECT_FALSE(v.WaitUntilTimeout([](int x) { return x == 1; }, 20000));
    setter.join();
}

} // namespace

} // namespace SyncVar_test
} // namespace

/*
 * Checks pz::SpinThreadSync first step by step, with a second thread asking about the hold, and
 * then with four threads competing for it. StartSync(false) tries once, StartSync(true) waits for
 * the lock, and StopSync must follow each successful start before another can succeed.
 */
#include <Platform/Threads/SpinThreadSync.h>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace SpinThreadSync_test {

namespace {

TEST(SpinThreadSyncHold, TryIsNotRecursiveAndStateIsVisibleToAll)
{
    pz::SpinThreadSync spin;
    EXPECT_FALSE(spin.IsSyncStart());
    EXPECT_TRUE(spin.StartSync(false));
    // Unlike ThreadSync the holder is refused and sees the lock as taken.
    EXPECT_FALSE(spin.StartSync(false));
    EXPECT_TRUE(spin.IsSyncStart());
    // Starts as true, so the check passes only if the other thread stored a refusal.
    bool otherTook = true;
    std::thread([&] { otherTook = spin.StartSync(false); }).join();
    EXPECT_FALSE(otherTook);

    EXPECT_TRUE(spin.StopSync());
    EXPECT_FALSE(spin.IsSyncStart());
    std::thread([&] { otherTook = spin.StartSync(true); }).join();
    EXPECT_TRUE(otherTook);
    EXPECT_TRUE(spin.IsSyncStart()) << "held by a thread that has ended";
    spin.StopSync();
}

TEST(SpinThreadSyncHold, ExcludesConcurrentHolders)
{
    pz::SpinThreadSync spin;
    long counter = 0; // plain on purpose: only the lock orders the increments
    std::atomic<int> inside{0}, overlaps{0};
    // The final counter must be 4 * 20000 = 80000; an increment lost to an overlap would leave it
    // lower.
    const int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                spin.StartSync(true);
                // The atomic count reads 1 here only if no other thread is between the two calls.
                if (++inside != 1)
                    ++overlaps;
                ++counter;
                --inside;
                spin.StopSync();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    EXPECT_FALSE(spin.IsSyncStart());
}

} // namespace

} // namespace SpinThreadSync_test
} // namespace

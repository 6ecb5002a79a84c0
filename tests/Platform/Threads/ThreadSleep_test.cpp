/*
 * Checks that pz::Thread::Sleep lasts its full time although signals keep interrupting it.
 */
#include <Platform/Threads/Thread.h>

#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {
namespace ThreadSleep_test {

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_nDelivered{0};

TEST(ThreadSleep, InterruptedSleepResumesForTheRest)
{
    struct sigaction sa, old;
    // Leaves sa_flags at 0, without SA_RESTART.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = [](int) { g_nDelivered.fetch_add(1); };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, &old);

    std::atomic<bool> sleeping{true};
    std::chrono::steady_clock::duration took{};
    std::thread sleeper([&] {
        auto start = std::chrono::steady_clock::now();
        pz::Thread::Sleep(300);
        took = std::chrono::steady_clock::now() - start;
        sleeping = false;
    });
    // One signal every 10 ms interrupts a sleep of 300 ms about 30 times; the 500 rounds bound the
    // loop at about 5 s.
    for (int i = 0; i < 500 && sleeping; ++i) {
        pthread_kill(sleeper.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(10ms);
    }
    sleeper.join();
    // Restored only after the join, as the default action of SIGUSR1 would end the process.
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GT(g_nDelivered.load(), 0);
    EXPECT_GE(took, 299ms);
}

} // namespace

} // namespace ThreadSleep_test
} // namespace

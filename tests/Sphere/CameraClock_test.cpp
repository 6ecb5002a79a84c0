// The camera clock: UTC milliseconds that keep counting elapsed time across steps of the wall clock.
#include <Sphere/CameraUtils.h>
#include <support/FakeCameraClock.h>
#include <gtest/gtest.h>

#include <Platform/DateTime/Time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
namespace CameraClock_test {

TEST(CameraClock, StartsAtTheWallClockAndAdvancesWithoutSleeping)
{
    qortest::ScopedFakeCameraClock clock(1700000000000, 42);
    EXPECT_EQ(CameraUtils::GetTime(), 1700000000000u);
    clock.Advance(250);
    EXPECT_EQ(CameraUtils::GetTime(), 1700000000250u);
}

TEST(CameraClock, WallClockStepsDoNotChangeElapsedTime)
{
    struct Case {
        const char* name;
        int64 step;
    };
    const Case cases[] = {{"backward", -10000}, {"forward", 3600000}};
    for (const Case& c : cases) {
        qortest::ScopedFakeCameraClock clock;
        const uint64 start = CameraUtils::GetTime();
        clock.Advance(100);
        clock.StepWallClock(c.step);
        clock.Advance(40);
        EXPECT_EQ(CameraUtils::GetTime() - start, 140u) << c.name;
    }
}

// Timers and the render thread read camera time while the test thread advances the fake clock.
TEST(CameraClock, FakeClockAdvancesWhileAnotherThreadReads)
{
    qortest::ScopedFakeCameraClock clock(1700000000000, 0);
    const uint64 start = CameraUtils::GetTime();
    const uint64 end = start + 1000;
    std::atomic<bool> backwards{false};
    std::thread reader([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        uint64 last = start;
        while (last < end && std::chrono::steady_clock::now() < deadline) {
            const uint64 now = CameraUtils::GetTime();
            if (now < last)
                backwards = true;
            last = now;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        clock.Advance(1);
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_FALSE(backwards);
    EXPECT_EQ(CameraUtils::GetTime(), end);
}

TEST(CameraClock, SystemClocksGiveUtcMilliseconds)
{
    pz::Time before;
    before.SetUniversalTime();
    const uint64 now = CameraUtils::GetTime();
    pz::Time after;
    after.SetUniversalTime();
    // Restoring the system clocks re-anchors them at the next reading; the bound only absorbs a
    // step of the wall clock while this test runs.
    EXPECT_GE(static_cast<int64>(now), before.GetLongTimeStamp() - 60000);
    EXPECT_LE(static_cast<int64>(now), after.GetLongTimeStamp() + 60000);
    EXPECT_LE(now, CameraUtils::GetTime());
}

} // namespace CameraClock_test
} // namespace

#include <Platform/Threads/ThreadSync.h>
#include "support/Eventually.h"
#include <Platform/Utils/Exception.h>
#include "support/PlatformFixture.h"

#include <cerrno>
#include <thread>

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

    int othersRelease = -1;
    std::thread([&] { othersRelease = sync.ReleaseAll(); }).join();
    EXPECT_EQ(othersRelease, 0) << "a thread that does not hold the lock releases nothing";
    EXPECT_TRUE(HeldElsewhere(sync));

    EXPECT_EQ(sync.ReleaseAll(), 3);
    EXPECT_TRUE(TakenElsewhere(sync));

    sync.Reacquire(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TakenElsewhere(sync)) << "after " << i << " releases";
        EXPECT_TRUE(sync.StopSync());
    }
    EXPECT_TRUE(TakenElsewhere(sync));
    EXPECT_EQ(sync.ReleaseAll(), 0);
}

class ThreadSyncErrors : public qortest::PlatformTest {};

TEST_F(ThreadSyncErrors, ReleaseWithoutHoldIsRecorded)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer reports the deliberate release of a lock nobody holds";
#endif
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

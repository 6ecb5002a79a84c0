/*
 * Checks the scoped guard PSync, which asks a section for the lock at an index, takes it by
 * waiting or by a single try, and gives it up at the end of its scope only if it got it.
 */
#include <Platform/Threads/ThreadSafeSection.h>

#include <gtest/gtest.h>
#include <thread>

namespace {
namespace ThreadSafeSection_test {

namespace {

// Two sections with a lock each; index 2 has none.
class TwoSections : public pz::ThreadSafeSection<pz::ThreadSync> {
public:
    pz::ThreadSync* GetSync(int index) const override
    {
        return index >= 0 && index < 2 ? &m_Syncs[index] : nullptr;
    }
    // Mutable because the const GetSync hands out a pointer through which the lock is changed.
    mutable pz::ThreadSync m_Syncs[2];
};

// Asks on another thread, since a ThreadSync tells its own holder that it is free.
bool HeldElsewhere(pz::ThreadSync& sync)
{
    bool held = false;
    std::thread([&] { held = sync.IsSyncStart(); }).join();
    return held;
}

TEST(ThreadSafeSectionGuard, HoldsOnlyItsSectionForItsScope)
{
    TwoSections s;
    {
        TwoSections::PSync guard(&s, 1, true);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_TRUE(HeldElsewhere(s.m_Syncs[1]));
        EXPECT_FALSE(HeldElsewhere(s.m_Syncs[0]));
    }
    EXPECT_FALSE(HeldElsewhere(s.m_Syncs[1]));
}

TEST(ThreadSafeSectionGuard, FailedTryReleasesNothing)
{
    TwoSections s;
    bool guardLocked = true;
    ASSERT_TRUE(s.m_Syncs[0].StartSync(true));
    // The try needs a thread of its own: on the holder's thread it would succeed and deepen the
    // hold.
    std::thread([&] {
        TwoSections::PSync guard(&s, 0, false);
        guardLocked = guard.IsLocked();
    }).join();
    EXPECT_FALSE(guardLocked);
    // The guard's end must not have released the hold it never had: this thread still has it.
    EXPECT_TRUE(HeldElsewhere(s.m_Syncs[0]));
    EXPECT_TRUE(s.m_Syncs[0].StopSync());
}

TEST(ThreadSafeSectionGuard, SectionWithoutLockHoldsNothing)
{
    TwoSections s;
    TwoSections::PSync noLock(&s, 2, true);
    TwoSections::PSync noSection(nullptr, 0, true);
    EXPECT_FALSE(noLock.IsLocked());
    EXPECT_FALSE(noSection.IsLocked());
}

} // namespace

} // namespace ThreadSafeSection_test
} // namespace

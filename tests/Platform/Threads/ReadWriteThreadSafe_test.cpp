#include <Platform/Threads/ReadWriteThreadSafe.h>

#include <gtest/gtest.h>

namespace {
namespace ReadWriteThreadSafe_test {

using PRWSync = pz::ReadWriteThreadSafe::PRWSync;

// What the lock allows another holder now: 0 free, 1 readers only, 2 nothing.
int Taken(pz::ReadWriteSync& rw)
{
    if (rw.TryLockForWrite()) {
        rw.Unlock();
        return 0;
    }
    if (rw.TryLockForRead()) {
        rw.Unlock();
        return 1;
    }
    return 2;
}

// The hold follows its kind through upgrade and downgrade, and goes with its record.
TEST(ReadWriteThreadSafe, HoldFollowsItsKind)
{
    pz::ReadWriteSync rw;
    {
        PRWSync hold;
        EXPECT_FALSE(hold.IsHeld());
        hold.ToWrite(); // nothing held: nothing to do
        EXPECT_EQ(Taken(rw), 0);
        hold.LockForRead(rw);
        EXPECT_EQ(Taken(rw), 1);
        hold.ToWrite();
        EXPECT_TRUE(hold.IsWrite());
        EXPECT_EQ(Taken(rw), 2);
        hold.ToRead();
        EXPECT_FALSE(hold.IsWrite());
        EXPECT_EQ(Taken(rw), 1);
    }
    EXPECT_EQ(Taken(rw), 0) << "released by the record's end";
}

// Taking a new hold gives up the one held before, also on another lock.
TEST(ReadWriteThreadSafe, NewHoldReleasesTheOld)
{
    pz::ReadWriteSync first, second;
    PRWSync hold;
    hold.LockForWrite(first);
    hold.LockForRead(second);
    EXPECT_EQ(Taken(first), 0);
    EXPECT_EQ(Taken(second), 1);
    hold.Release();
    EXPECT_FALSE(hold.IsHeld());
    EXPECT_EQ(Taken(second), 0);
}

} // namespace ReadWriteThreadSafe_test
} // namespace

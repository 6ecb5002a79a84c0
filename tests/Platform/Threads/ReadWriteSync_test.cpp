#include <Platform/Threads/ReadWriteSync.h>
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ReadWriteSync_test {

namespace {

using qortest::Eventually;

using namespace std::chrono_literals;

// Long enough for a started thread to have reached its wait; a blocked thread stays blocked.
void LetThreadsBlock()
{
    std::this_thread::sleep_for(100ms);
}

// A thread that takes a hold, notes when it has it, and releases it when told to.
class Holder {
public:
    enum Kind { Read, Write };
    Holder(pz::ReadWriteSync& rw, Kind kind, std::atomic<int>& order) : m_Thread([this, &rw, kind, &order] {
        if (kind == Read)
            rw.LockForRead();
        else
            rw.LockForWrite();
        m_nOrder = ++order;
        m_bHolds = true;
        Eventually([this] { return m_bRelease.load(); }, 20000);
        rw.Unlock();
    })
    {
    }
    ~Holder() { Finish(); }
    bool Holds() const { return m_bHolds; }
    // The rank in which the holders got the lock, 1 first; 0 while waiting.
    int Order() const { return m_nOrder; }
    void Finish()
    {
        m_bRelease = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    std::atomic<bool> m_bHolds{false};
    std::atomic<bool> m_bRelease{false};
    std::atomic<int> m_nOrder{0};
    std::thread m_Thread; // last: starts once the flags exist
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "ReadersMayPass" : "WritersFirst";
}

struct PreferenceCase {
    const char* name;
    bool readersMayPass;
    bool newReaderBlocks;
};

class ReadWritePreference : public ::testing::TestWithParam<PreferenceCase> {};

TEST_P(ReadWritePreference, NewReaderAgainstWaitingWriter)
{
    pz::ReadWriteSync rw(GetParam().readersMayPass);
    std::atomic<int> order{0};
    rw.LockForRead();
    Holder writer(rw, Holder::Write, order);
    LetThreadsBlock();
    ASSERT_FALSE(writer.Holds());

    EXPECT_FALSE(rw.TryLockForRead()) << "a try never passes a waiting writer";
    Holder reader(rw, Holder::Read, order);
    if (GetParam().newReaderBlocks) {
        LetThreadsBlock();
        EXPECT_FALSE(reader.Holds());
    } else {
        EXPECT_TRUE(Eventually([&] { return reader.Holds(); }));
        reader.Finish();
    }
    EXPECT_FALSE(writer.Holds());

    rw.Unlock();
    EXPECT_TRUE(Eventually([&] { return writer.Holds(); }));
    writer.Finish();
    reader.Finish();
    EXPECT_EQ(writer.Order() < reader.Order(), GetParam().newReaderBlocks);
    EXPECT_TRUE(rw.TryLockForWrite()) << "every hold was released";
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadWritePreference,
                         ::testing::Values(PreferenceCase{"WritersFirst", false, true},
                                           PreferenceCase{"ReadersMayPass", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ReadWriteRelease : public ::testing::TestWithParam<bool> {};

// One waiting writer goes before all waiting readers, in both modes; the readers then wait for it.
TEST_P(ReadWriteRelease, WriterBeforeWaitingReaders)
{
    pz::ReadWriteSync rw(GetParam());
    std::atomic<int> order{0};
    rw.LockForWrite();
    Holder reader1(rw, Holder::Read, order);
    Holder reader2(rw, Holder::Read, order);
    Holder writer(rw, Holder::Write, order);
    LetThreadsBlock();
    ASSERT_FALSE(reader1.Holds() || reader2.Holds() || writer.Holds());

    rw.Unlock();
    EXPECT_TRUE(Eventually([&] { return writer.Holds(); }));
    LetThreadsBlock();
    EXPECT_FALSE(reader1.Holds());
    EXPECT_FALSE(reader2.Holds());

    writer.Finish();
    // Both readers are woken together and hold at the same time.
    EXPECT_TRUE(Eventually([&] { return reader1.Holds() && reader2.Holds(); }));
    EXPECT_FALSE(rw.TryLockForWrite());
    reader1.Finish();
    reader2.Finish();
    EXPECT_EQ(writer.Order(), 1);
    EXPECT_TRUE(rw.TryLockForWrite());
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadWriteRelease, ::testing::Bool(), ModeName);

TEST(ReadWriteUnlock, FreeLockChangesNothing)
{
    pz::ReadWriteSync rw;
    rw.Unlock();
    EXPECT_TRUE(rw.TryLockForWrite()) << "an Unlock of a free lock left it taken";
    rw.Unlock();
    rw.Unlock();
    // Read holds are counted: two taken, two released.
    EXPECT_TRUE(rw.TryLockForRead());
    EXPECT_TRUE(rw.TryLockForRead());
    EXPECT_FALSE(rw.TryLockForWrite());
    rw.Unlock();
    EXPECT_FALSE(rw.TryLockForWrite());
    rw.Unlock();
    EXPECT_TRUE(rw.TryLockForWrite());
    EXPECT_FALSE(rw.TryLockForRead());
    EXPECT_FALSE(rw.TryLockForWrite());
    rw.Unlock();
}

TEST(ReadWriteConvert, DowngradeKeepsReadHoldWhileWriterWaitsAgain)
{
    pz::ReadWriteSync rw;
    std::atomic<int> order{0};
    rw.LockForWrite();
    Holder writer(rw, Holder::Write, order);
    LetThreadsBlock();

    rw.UnlockForWriteLockForRead();
    EXPECT_FALSE(rw.TryLockForWrite()) << "the downgrader holds nothing";
    // The woken writer finds the read hold and registers again: then a try for read fails.
    EXPECT_TRUE(Eventually([&] {
        if (!rw.TryLockForRead())
            return true;
        rw.Unlock();
        return false;
    }));
    LetThreadsBlock();
    EXPECT_FALSE(writer.Holds());

    rw.Unlock();
    EXPECT_TRUE(Eventually([&] { return writer.Holds(); }));
}

TEST(ReadWriteConvert, UpgradeWaitsForOtherReaders)
{
    pz::ReadWriteSync rw;
    std::atomic<bool> upgraded{false};
    std::atomic<bool> release{false};
    rw.LockForRead();
    std::thread upgrader([&] {
        rw.LockForRead();
        rw.UnlockForReadLockForWrite();
        upgraded = true;
        Eventually([&] { return release.load(); }, 20000);
        rw.Unlock();
    });
    LetThreadsBlock();
    EXPECT_FALSE(upgraded);

    rw.Unlock();
    EXPECT_TRUE(Eventually([&] { return upgraded.load(); }));
    EXPECT_FALSE(rw.TryLockForRead());
    EXPECT_FALSE(rw.TryLockForWrite());
    release = true;
    upgrader.join();
    EXPECT_TRUE(rw.TryLockForWrite());
}

// Readers, writers and downgraders at once: a writer is always alone, readers only share with
// readers, and nobody is left waiting at the end.
class ReadWriteMixed : public ::testing::TestWithParam<bool> {};

TEST_P(ReadWriteMixed, ExclusionHolds)
{
    pz::ReadWriteSync rw(GetParam());
    std::atomic<int> readers{0}, writers{0}, faults{0};
    long shared = 0; // written only under a write hold
    const int kRounds = 20000;
    auto read = [&] {
        ++readers;
        if (writers != 0)
            ++faults;
        volatile long seen = shared;
        (void)seen;
        --readers;
    };
    auto write = [&] {
        if (++writers != 1 || readers != 0)
            ++faults;
        ++shared;
        --writers;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                rw.LockForRead();
                read();
                rw.Unlock();
            }
        });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                rw.LockForWrite();
                write();
                rw.UnlockForWriteLockForRead();
                read();
                rw.Unlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(shared, 2L * kRounds);
    EXPECT_TRUE(rw.TryLockForWrite());
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadWriteMixed, ::testing::Bool(), ModeName);

} // namespace

} // namespace ReadWriteSync_test
} // namespace

#include <Engine/SDK/OnlineDataStorage.h>

#include "support/CaptureLog.h"
#include "support/OnlineDataStorageFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <string>
#include <thread>
#include <vector>

namespace {
namespace OnlineDataStorageThreads_test {

class OnlineDataStorageThreadsTest : public qortest::OnlineDataStorageFixture {
};

// The SDK's callers ask for clean-ups and checks from their threads while the watch ticks: the
// state and the prepare job are read and replaced under the storage's lock, so one clean-up
// starts and the state seen is always a whole value.
TEST_F(OnlineDataStorageThreadsTest, ConcurrentCallersStartOneCleanUp)
{
    Start();
    // A limit below the stored 60 MB: a check that slipped past the state would clean up too.
    ASSERT_EQ(m_pRegistry->m_pSettings->SetTilesMaxSpace(1024), 0);
    Settle();
    Tick();
    const std::string path = CacheFile("a.toc", 60 * qortest::kStorageMB, 100);
    Script(path, {{1, 1, 0}});
    qortest::ScopedCaptureLog log;
    constexpr int kCallers = 4;
    qortest::StartGate gate(kCallers + 1);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            gate.Arrive();
            if (i % 2)
                m_pStorage->CheckCacheSize(true);
            m_pStorage->CleanUp();
            m_pStorage->CheckCacheSize(i % 2 == 0);
            const COnlineDataStorage::EState state = m_pStorage->GetState();
            EXPECT_TRUE(state == COnlineDataStorage::ReadWrite || state == COnlineDataStorage::ReadOnly) << state;
        });
    gate.Arrive();
    // The watch, on this thread: in state 1 a tick starts a size check.
    for (int i = 0; i < 50; ++i)
        m_pStorage->TimerEvent();
    for (std::thread& t : callers)
        t.join();
    // A chain's one step runs; the clock stays short of a retried check's 100 ms.
    Settle();
    Tick();
    Settle();
    Tick();
    EXPECT_EQ(log.Matching("Online storage clean-up requested ( switch to read-only )").size(), 1u);
    EXPECT_EQ(log.Matching("Begin storage clean-up").size(), 1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
}

// The services' restriction listeners (the settings, which reach other services) run without the
// storage's lock: another thread reads the state while a listener runs.
TEST_F(OnlineDataStorageThreadsTest, TheRestrictionListenersRunOutsideTheLock)
{
    Start();
    CacheFile("a.toc", 60 * qortest::kStorageMB, 100);
    // Service 2 otherwise free, so that the disk-space bit alone switches it.
    m_pOnline->SetServiceRestriction(static_cast<pz::TServicesIDs>(2), COnlineServicesController::kNoConnection, false);
    int blocked = 0;
    // Kept until the end: a reader held back by the lock is joined only after its release.
    std::vector<std::future<COnlineDataStorage::EState>> readers;
    qortest::FakeOnlineServices::RestrictionListenerHook() = [&](pz::TServicesIDs, bool) {
        readers.push_back(std::async(std::launch::async, [this] { return m_pStorage->GetState(); }));
        // The deadline only bounds the wait for a reader held back by the lock.
        if (readers.back().wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            ++blocked;
    };
    m_pStorage->CleanUp();
    Settle();
    Tick();
    qortest::FakeOnlineServices::RestrictionListenerHook() = nullptr;
    EXPECT_FALSE(readers.empty());
    EXPECT_EQ(blocked, 0);
    readers.clear();
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
    EXPECT_FALSE(Restricted());
}

} // namespace OnlineDataStorageThreads_test
} // namespace

#include <Engine/SDK/OnlineDataStorage.h>

#include "support/CaptureLog.h"
#include "support/OnlineDataStorageFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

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

} // namespace OnlineDataStorageThreads_test
} // namespace

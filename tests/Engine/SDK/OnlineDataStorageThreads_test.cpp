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
    // The watch, on this thread: with a limit of 0 a tick in state 1 only reads the state.
    for (int i = 0; i < 50; ++i)
        m_pStorage->TimerEvent();
    for (std::thread& t : callers)
        t.join();
    Settle();
    Tick();
    EXPECT_EQ(log.Matching("Online storage clean-up requested ( switch to read-only )").size(), 1u);
    EXPECT_EQ(log.Matching("Begin storage clean-up").size(), 1u);
    EXPECT_EQ(m_pStorage->GetState(), COnlineDataStorage::ReadWrite);
}

} // namespace OnlineDataStorageThreads_test
} // namespace

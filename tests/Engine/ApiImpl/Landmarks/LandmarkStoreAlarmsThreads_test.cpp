// A store's landmark alarms while a map worker loading the same tile needs the SDK lock that the
// API thread holds during the alarm search: the search builds the tile itself instead of waiting.
#include "LandmarkStoreAlarmsSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace qorImpl;

namespace qortest {
namespace {

using Clock = std::chrono::steady_clock;

// Tile loads that take the SDK lock first, as a worker reaching into the SDK does. The wait is
// bounded so that a search waiting for the load cannot hang the test.
class SdkLockingProvider : public CLandmarkStore::CLmkSymbolsDataProvider {
public:
    SdkLockingProvider(CLandmarkStore* store, std::recursive_mutex* sdk)
        : CLmkSymbolsDataProvider(store), m_pSdk(sdk)
    {
    }
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override
    {
        // Polled, not a timed lock: the thread sanitizer follows try_lock.
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
        bool locked = m_pSdk->try_lock();
        while (!locked && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            locked = m_pSdk->try_lock();
        }
        CLmkSymbolsDataProvider::Process(tile, data);
        if (locked) {
            m_pSdk->unlock();
        } else {
            m_TimedOut = true;
        }
        ++m_Processed;
    }
    std::recursive_mutex* m_pSdk;
    mutable std::atomic<int> m_Processed{0};
    mutable std::atomic<bool> m_TimedOut{false};
};

using LandmarkStoreAlarmsThreads = LandmarkStoreAlarmsTest;

TEST_F(LandmarkStoreAlarmsThreads, AWorkerWaitingForTheSdkLockHoldsUpNoAlarmSearch)
{
    CLandmarkStore* store = Seeded();
    ASSERT_NE(store, nullptr);
    std::recursive_mutex sdk;
    const pz::shared_ptr<SdkLockingProvider> provider = pz::make_shared<SdkLockingProvider>(store, &sdk);
    ASSERT_NE(provider, nullptr);
    provider->Init(8, 5);
    CLandmarkStoreProbe::Attach(*store, provider);
    m_Core.m_AlarmDistance = 100.0;

    bool searched = false;
    Clock::duration took{};
    {
        const std::lock_guard<std::recursive_mutex> lock(sdk);
        const Clock::time_point start = Clock::now();
        searched = store->SearchAlarms(m_Core);
        took = Clock::now() - start;
    }
    EXPECT_TRUE(searched);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000)
        << "ms: the search waited for the worker";
    // The same alarms as from a loaded tile.
    ASSERT_EQ(m_Core.GetLandmarkAlarmsDomain().size(), 1u);
    EXPECT_EQ(m_Core.m_Offers, (std::vector<std::pair<int, int>>{{40, store->GetLandmarkStoreId()},
                                                                  {40, store->GetLandmarkStoreId()}}));
    ASSERT_EQ(m_Core.m_Landmarks.size(), 2u);
    EXPECT_EQ(m_Core.m_Landmarks[0].GetLandmarkId(), m_Ids[0]);
    EXPECT_EQ(m_Core.m_Landmarks[1].GetLandmarkId(), m_Ids[1]);

    // Once the lock is free the worker loads the tile the search asked for.
    const dp::TTilePtr asked = m_Core.GetLandmarkAlarmsDomain().front();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!provider->GetLoadedTile(asked->m_id) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    asked->WaitForLoad();
    EXPECT_EQ(provider->m_Processed.load(), 1);
    EXPECT_FALSE(provider->m_TimedOut.load());
    const auto* tile = dynamic_cast<const CLandmarkStore::CLmkSymbolsDataProvider::TTile*>(asked.get());
    ASSERT_NE(tile, nullptr);
    std::vector<int> symbols;
    for (const auto& symbol : tile->m_Symbols)
        symbols.push_back(int(symbol->m_nLandmarkId));
    EXPECT_EQ(symbols, (std::vector<int>{m_Ids[0], m_Ids[1]}));
}

} // namespace
} // namespace qortest

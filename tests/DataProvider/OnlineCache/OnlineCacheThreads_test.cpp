#include "../../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "support/Eventually.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/OnlineDownloaderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace OnlineCacheThreads_test {

using qortest::MemoryOnlineCache;

constexpr uint32 kStamp = 1700000000;
std::atomic<int64> s_nNow{0};
int64 Now() { return s_nNow.load(); }

class OnlineCacheThreadsTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        pz::MultiTimer::SetNowFunc(&Now);
        s_nNow = 1000000;
    }
    void TearDown() override
    {
        EndRequests();
        pz::EmulTimer::CancelSingleShot(dp::online::CTilesDownloader::RetryKey());
        pz::MultiTimer::SetNowFunc(nullptr);
        OnlineDownloaderTest::TearDown();
    }
    void Tick()
    {
        s_nNow += 50000;
        m_pTimer->TimerEvent();
    }
    void Online(uint32 source)
    {
        Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(source)));
        Locator().m_Urls[int(dp::CDataLocation::ServiceIdOf(source))] = m_Server.Url("/svc");
    }
    // A cache with its stored info, valid for an hour unless told otherwise.
    static pz::shared_ptr<MemoryOnlineCache> Make(uint32 source, int64 validUs = 3600ll * 1000000)
    {
        pz::shared_ptr<MemoryOnlineCache> cache = pz::make_shared<MemoryOnlineCache>(source);
        pz::Time now;
        now.SetUniversalTime();
        cache->SetStoredInfo(kStamp, validUs ? now.GetTime() + validUs : 0, false);
        cache->Init();
        return cache;
    }
    pz::MultiTimer* m_pTimer = nullptr;
};

// The last owner of a cache can be the downloader of its batch in flight, which the pool lets go
// on a transfer thread while the API thread ticks: the tick never reaches the cache being
// destroyed, and the other caches tick on.
TEST_F(OnlineCacheThreadsTest, CacheDestroyedOnATransferThreadWhileTicking)
{
    Online(6);
    m_Server.Silent("/svc/overlays/data");
    pz::shared_ptr<MemoryOnlineCache> other = Make(3);
    pz::shared_ptr<MemoryOnlineCache> cache = Make(6);
    uint32 size = 0;
    cache->IsTileLoadable(0x81, false, true, size);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1u; }));
    const pz::weak_ptr<MemoryOnlineCache> weak(cache);
    cache.reset();
    ASSERT_FALSE(weak.expired()) << "held by the downloader of its batch";
    std::thread ender([&] { EndRequests(); });
    const bool gone = qortest::Eventually([&] {
        Tick();
        return weak.expired();
    });
    ender.join();
    ASSERT_TRUE(gone);
    const int ticks = other->m_nTicks.load();
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(other->m_nTicks.load(), ticks + 3);
}

// Look-ups on 8 threads queue overlapping tiles while the API thread ticks and the transfer
// threads store the answers (every tile left out of the reply: stored empty, current). Each tile
// ends up stored, nothing stays in flight, and a second round finds everything current.
TEST_F(OnlineCacheThreadsTest, LookupsTicksAndResultsTogether)
{
    Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(6)));
    Locator().m_Urls[int(dp::CDataLocation::ServiceIdOf(6))] = m_Server.Url("/svc");
    payloadwriter::TilesStatusFields status;
    status.datasetTimeMs = uint64_t(kStamp) * 1000;
    m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status)));

    pz::shared_ptr<qortest::RecordingCacheListener> listener = pz::make_shared<qortest::RecordingCacheListener>();
    pz::shared_ptr<MemoryOnlineCache> cache = pz::make_shared<MemoryOnlineCache>(6);
    pz::Time expiry;
    expiry.SetUniversalTime();
    cache->SetStoredInfo(kStamp, expiry.GetTime() + 3600ll * 1000000, false);
    cache->Init();
    cache->AddListener(listener, 0);

    constexpr int kThreads = 8;
    constexpr uint32 kColumns = 16; // level-4 tiles 0..15 x 0..7, each thread a shifted window
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (uint32 c = 0; c < kColumns; ++c) {
                    uint32 size = 0;
                    const uint64 id = qttools::TTileIdOps64::BuildID64((c + uint32(t)) % kColumns, uint32(t), 4);
                    cache->GetBestLoadableTileId(id, 0, size, 0);
                    (void)cache->IsDataExpected();
                }
            --running;
        });
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return running.load() == 0;
    }, 20000));
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return !cache->IsDataExpected();
    }, 20000));

    for (int t = 0; t < kThreads; ++t)
        for (uint32 c = 0; c < kColumns; ++c) {
            MemoryOnlineCache::TStoredTile stored;
            const uint64 id = qttools::TTileIdOps64::BuildID64(c, uint32(t), 4);
            ASSERT_TRUE(cache->Stored(id, stored)) << std::hex << id;
            EXPECT_EQ(stored.stamp, kStamp);
            EXPECT_TRUE(stored.bytes.empty());
        }
    const size_t requests = m_Server.RequestCount();
    for (uint32 c = 0; c < kColumns; ++c) {
        uint32 size = 0;
        cache->GetBestLoadableTileId(qttools::TTileIdOps64::BuildID64(c, 0, 4), 0, size, 0);
    }
    EXPECT_FALSE(cache->IsDataExpected()) << "current empty tiles are not asked again";
    Tick();
    EXPECT_EQ(m_Server.RequestCount(), requests);
    cache.reset();
}

// An expired dataset looked up on 8 threads while the API thread ticks: one info request goes
// out, and none more while it is under way.
TEST_F(OnlineCacheThreadsTest, OneInfoRequestWhileLookupsRunOnOtherThreads)
{
    Online(6);
    m_Server.Silent("/svc/overlays/info");
    std::atomic<int> made{0}; // downloaders, all info ones: no tile is queued meanwhile
    Locator().m_OnTransferStats = [&] { ++made; };
    pz::shared_ptr<MemoryOnlineCache> cache = Make(6, 0);
    cache->PutTile(0x81, kStamp - 1, "OLD");
    constexpr int kThreads = 8;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                uint32 size = 0;
                if (t % 2)
                    cache->CheckTileDataValidity(0x81);
                else
                    cache->GetBestLoadableTileId(0x82, 0, size, 0);
            }
        });
    const bool sent = qortest::Eventually([&] {
        Tick();
        return m_Server.RequestCount() == 1u;
    });
    for (int i = 0; i < 20; ++i)
        Tick();
    stop = true;
    for (std::thread& t : threads)
        t.join();
    Locator().m_OnTransferStats = nullptr;
    ASSERT_TRUE(sent);
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(cache->GetExpiry().GetTime(), dp::cache::COnlineCache::kExpiryPending);
    EXPECT_FALSE(cache->IsDataExpected());
}

} // namespace OnlineCacheThreads_test
} // namespace

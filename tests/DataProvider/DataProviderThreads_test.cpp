#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <PayloadWriter/StampRecordWriter.h>
#include <Platform/Threads/ThreadsPool.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"
#include "support/Eventually.h"
#include "support/FakeDataProviderSdk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace DataProviderThreads_test {

using qortest::RecordingProvider;
using qortest::RecordingTile;

constexpr dp::TTileId kTile = 0x80;

// What a load callback heard, from whichever thread.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool ok = false;
    int processedAtCall = -1;
    std::thread::id thread;

    dp::CDataProvider::LoadFinishCallback Callback()
    {
        return dp::CDataProvider::LoadFinishCallback([this](dp::TTilePtr tile, bool loaded) {
            std::lock_guard<std::mutex> lock(mutex);
            ++calls;
            ok = loaded;
            processedAtCall = static_cast<RecordingTile&>(*tile).m_nProcessed;
            thread = std::this_thread::get_id();
            changed.notify_all();
        });
    }
    bool WaitCalls(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= n; });
    }
};

class DataProviderThreadsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
        m_MapCache.State().tiles[kTile] = "bytes";
    }
    void TearDown() override
    {
        m_MapCache.State().OpenGate();
        m_pController.reset();
        ApiThreadTest::TearDown();
    }
    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

TEST_F(DataProviderThreadsTest, ANewTileIsLoadedOnAWorker)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    Heard heard;
    int got = 0;
    const pz::pair<dp::TTilePtr, bool> loading = provider->LoadTile(
        kTile, heard.Callback(), pz::function<void, dp::TTilePtr>([&](dp::TTilePtr tile) {
            ++got;
            EXPECT_EQ(tile->m_id, kTile);
        }));
    ASSERT_TRUE(loading.first);
    EXPECT_TRUE(loading.second);
    EXPECT_EQ(got, 1) << "at once";
    ASSERT_TRUE(heard.WaitCalls(1));
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_TRUE(heard.ok);
    EXPECT_EQ(heard.processedAtCall, 1) << "after Process";
    EXPECT_NE(heard.thread, std::this_thread::get_id());
    EXPECT_EQ(static_cast<RecordingTile&>(*loading.first).m_Data, "bytes") << "the payload after the cache's own byte";
}

// The second load of a tile whose load still runs answers at once; WaitForLoad waits for it.
TEST_F(DataProviderThreadsTest, ACurrentTileAnswersAtOnceWhileItsLoadRuns)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    m_MapCache.State().gateOpen = false;
    Heard first, second;
    dp::TTilePtr tile = provider->LoadTile(kTile, first.Callback(), nullptr).first;
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(m_MapCache.State().mutex);
        return m_MapCache.State().gets == 1;
    })) << "the load waits in the cache";
    const pz::pair<dp::TTilePtr, bool> again = provider->LoadTile(kTile, second.Callback(), nullptr);
    EXPECT_EQ(again.first.get(), tile.get());
    EXPECT_FALSE(again.second);
    {
        std::lock_guard<std::mutex> lock(second.mutex);
        EXPECT_EQ(second.calls, 1);
        EXPECT_TRUE(second.ok);
        EXPECT_EQ(second.processedAtCall, 0) << "before the data came";
    }
    std::thread opener([&] { m_MapCache.State().OpenGate(); });
    tile->WaitForLoad();
    EXPECT_EQ(static_cast<RecordingTile&>(*tile).m_nProcessed, 1);
    opener.join();
    EXPECT_TRUE(first.WaitCalls(1));
}

TEST_F(DataProviderThreadsTest, ACacheMissIsNotProcessed)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    Heard heard;
    dp::TTilePtr tile = provider->LoadTile(0x81, heard.Callback(), nullptr).first;
    ASSERT_TRUE(heard.WaitCalls(1));
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_FALSE(heard.ok);
    EXPECT_EQ(provider->m_nProcessCalls, 0);
    EXPECT_EQ(provider->GetCachedTile(0x81).get(), tile.get()) << "kept as current";
}

// Loads queued behind busy workers run after their provider has gone: they report the tile as
// not loaded and touch nothing of the provider.
TEST_F(DataProviderThreadsTest, AProviderGoneBeforeItsLoadRunsReportsNotLoaded)
{
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    ASSERT_NE(pool, nullptr);
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int busy = 0;
    const uint32 workers = pool->GetThreadsCount();
    std::vector<pz::shared_ptr<pz::ThreadsPool::TSession>> blockers;
    for (uint32 i = 0; i < workers; ++i)
        blockers.push_back(pool->Execute(pz::procedure<void>([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++busy;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
        })));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return busy == int(workers); }));
    }
    Heard heard;
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    dp::TTilePtr tile = provider->LoadTile(kTile, heard.Callback(), nullptr).first;
    provider.reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    for (auto& session : blockers)
        pool->Wait(session, -1);
    tile->WaitForLoad();
    ASSERT_TRUE(heard.WaitCalls(1));
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_FALSE(heard.ok);
    EXPECT_EQ(static_cast<RecordingTile&>(*tile).m_nProcessed, 0);
    EXPECT_EQ(m_MapCache.State().gets, 0) << "the cache was not asked";
}

// Counts the Process calls that run at once.
class OverlapProvider : public RecordingProvider {
public:
    OverlapProvider() : RecordingProvider(false) {}
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override
    {
        const int now = ++m_nActive;
        int seen = m_nMaxActive;
        while (now > seen && !m_nMaxActive.compare_exchange_weak(seen, now)) {
        }
        RecordingProvider::Process(tile, data);
        --m_nActive;
    }
    mutable std::atomic<int> m_nActive{0};
    mutable std::atomic<int> m_nMaxActive{0};
};

// A reload of a kept tile whose load still runs (a slow cache) waits for that load: the cache is
// not asked again, and the tile is not processed twice at once, until the first load is done.
TEST_F(DataProviderThreadsTest, AReloadWaitsForTheLoadItReplaces)
{
    pz::shared_ptr<OverlapProvider> provider = pz::make_shared<OverlapProvider>();
    provider->Init(1, 3);
    qortest::FakeCacheState& cache = m_MapCache.State();
    cache.gateOpen = false;
    cache.tiles[kTile] = "one";
    Heard first, second;
    dp::TTilePtr tile = provider->LoadTile(kTile, first.Callback(), nullptr).first;
    ASSERT_TRUE(tile);
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(cache.mutex);
        return cache.gets == 1;
    })) << "the first load waits in the cache";
    const pz::shared_ptr<pz::ThreadsPool::TSession> firstLoad = tile->m_loadSession;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        cache.tiles[kTile] = "two";
    }
    cache.Report(kTile);
    Tick();
    ASSERT_TRUE(tile->IsUpdateNeeded());
    const pz::pair<dp::TTilePtr, bool> again = provider->LoadTile(kTile, second.Callback(), nullptr);
    EXPECT_EQ(again.first.get(), tile.get());
    EXPECT_TRUE(again.second);
    // The reload is either waiting for the first load or (wrongly) in the cache beside it.
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(cache.mutex);
        return firstLoad->m_Done.GetWaitersCount() > 0 || cache.gets == 2;
    }));
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        EXPECT_EQ(cache.gets, 1) << "the reload asked the cache while the first load ran";
    }
    cache.OpenGate();
    tile->WaitForLoad();
    EXPECT_TRUE(first.WaitCalls(1));
    EXPECT_TRUE(second.WaitCalls(1));
    EXPECT_EQ(provider->m_nMaxActive, 1);
    EXPECT_EQ(static_cast<RecordingTile&>(*tile).m_nProcessed, 2);
    EXPECT_EQ(static_cast<RecordingTile&>(*tile).m_Data, "two");
}

// Whether the main timer had nothing else pending each time it heard of a tile.
class IdleProbe : public qortest::JournalListener {
public:
    IdleProbe(pz::MultiTimer* timer, std::vector<std::string>* journal)
        : JournalListener("idle", journal), m_pTimer(timer)
    {
    }
    void OnNewTileData(dp::TTileId, bool, bool) override { m_Idle.push_back(m_pTimer->IsIdle()); }
    pz::MultiTimer* m_pTimer;
    std::vector<bool> m_Idle;
};

// Reports from a download thread are carried to the API thread's next tick as one batch, by one
// shot: while it dispatches, no other shot is pending.
TEST_F(DataProviderThreadsTest, UpdatesFromAForeignThreadArriveAtTheNextTick)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    std::vector<std::string> journal;
    qortest::JournalListener a("a", &journal), b("b", &journal);
    IdleProbe probe(m_pTimer, &journal);
    provider->AddListener(&a);
    provider->AddListener(&b);
    provider->AddListener(&probe);
    ASSERT_TRUE(m_pTimer->IsIdle());
    std::thread download([&] {
        for (dp::TTileId id : {0x81u, 0x82u, 0x81u})
            m_MapCache.State().Report(id);
    });
    download.join();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(m_pTimer->IsIdle()) << "a shot is pending";
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"a: tile 129 1 0", "a: tile 130 1 0", "a: tile 129 1 0",
                                                 "b: tile 129 1 0", "b: tile 130 1 0", "b: tile 129 1 0"}));
    EXPECT_EQ(probe.m_Idle, (std::vector<bool>{true, true, true})) << "one shot for the batch";
    EXPECT_TRUE(m_pTimer->IsIdle());
}

// From another thread the storage report is carried to the API thread.
TEST_F(DataProviderThreadsTest, OutOfStorageElsewhereIsReportedOnTheApiThread)
{
    qortest::ScopedFakeLocator scope;
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    std::thread cache([&] { provider->OutOfStorageSpace(); });
    cache.join();
    EXPECT_EQ(scope.Locator().OutOfStorageReports(), 0);
    Tick();
    EXPECT_EQ(scope.Locator().OutOfStorageReports(), 1);
}

// Loads on workers make stamped cache ids while dataset reports choose the stamp anew on another
// thread (the cache's): the stamp is one word, read and written whole.
TEST_F(DataProviderThreadsTest, StampChangesBesideWorkerLoads)
{
    const std::string record("\x03\x0A\x05\x64\xC8\x01\xAC\x02\x04", 9);
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    Heard heard;
    constexpr int kLoads = 64;
    std::atomic<bool> done{false};
    std::thread cache([&] {
        for (bool publish = true; !done.load(); publish = !publish) {
            {
                std::lock_guard<std::mutex> lock(m_MapCache.State().mutex);
                m_MapCache.State().hasCustomInfo = publish;
                m_MapCache.State().customInfo = record;
            }
            provider->FetchStamps();
        }
    });
    for (int i = 0; i < kLoads; ++i)
        provider->LoadTile(qttools::TTileIdOps::BuildID(uint32(i), 0, 6), heard.Callback(), nullptr);
    EXPECT_TRUE(heard.WaitCalls(kLoads));
    done = true;
    cache.join();
    const uint32 stamp = provider->GetCurrentStamp();
    EXPECT_TRUE(stamp == 0 || stamp == 300u) << stamp;
}

// A dataset report on the cache's thread replaces the stamp list while the caller's thread
// chooses from it again: the list is swapped in whole, never read while it is rewritten.
TEST_F(DataProviderThreadsTest, StampListReplacedBesideAChoice)
{
    std::vector<uint32_t> many;
    for (uint32_t s = 100; s <= 4000; s += 100)
        many.push_back(s);
    const std::string records[] = {payloadwriter::WriteStampRecord({100, 200, 300}),
                                   payloadwriter::WriteStampRecord(many)};
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    std::atomic<bool> done{false};
    std::thread cache([&] {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> lock(m_MapCache.State().mutex);
                m_MapCache.State().hasCustomInfo = true;
                m_MapCache.State().customInfo = records[i % 2];
            }
            provider->FetchStamps();
        }
        done = true;
    });
    do
        provider->SetCurrentStamp();
    while (!done.load());
    cache.join();
    // Now is long after every stamp: the last of the last list.
    provider->SetCurrentStamp();
    EXPECT_EQ(provider->GetCurrentStamp(), 4000u);
}

} // namespace DataProviderThreads_test
} // namespace

#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/Threads/ThreadsPool.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/Eventually.h"
#include "support/FakeDataProviderSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace DataProvider_test {

using qortest::RecordingProvider;
using qortest::RecordingTile;

// Level-0 tiles side by side: column 0 and column 1 of row 0.
constexpr dp::TTileId kWest = 0x80;
constexpr dp::TTileId kEast = 0x81;

class DataProviderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
    }
    void TearDown() override
    {
        m_pController.reset();
        ApiThreadTest::TearDown();
    }
    // A tile of the provider's table, loaded and finished.
    dp::TTilePtr Loaded(RecordingProvider& provider, dp::TTileId id)
    {
        dp::TTilePtr tile = provider.LoadTile(id, nullptr, nullptr).first;
        if (tile)
            tile->WaitForLoad();
        return tile;
    }

    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    std::vector<std::string> m_Journal;
};

TEST_F(DataProviderTest, InitAsksForTheCacheWithTheProvidersOwnParameters)
{
    std::vector<dp::cache::TOnlineCacheRequest> asked;
    dp::cache::CPersistentOnlineCache::SetCreateCallback([&](const dp::cache::TOnlineCacheRequest& r) {
        asked.push_back(r);
        return pz::shared_ptr<dp::cache::ICache>();
    });
    pz::shared_ptr<RecordingProvider> raster = RecordingProvider::Make(0x103, 4);
    pz::shared_ptr<RecordingProvider> overlay = RecordingProvider::Make(6, 1);
    dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(raster->GetSourceId(), 3u) << "the source is kept masked";
    EXPECT_EQ(asked[0].pageSize, 10240u);
    EXPECT_EQ(asked[0].version, 2u);
    EXPECT_EQ(asked[0].minLevel, 17u);
    EXPECT_EQ(asked[1].pageSize, 1024u);
    EXPECT_FALSE(raster->HasTileStamps()) << "no online cache yet";
    EXPECT_EQ(m_pController->GetDataProvider(3, 4).get(), raster.get());
    pz::shared_ptr<RecordingProvider> map = RecordingProvider::Make(1, 3);
    EXPECT_TRUE(map->HasTileStamps());
    EXPECT_TRUE(m_MapCache.State().listener.lock()) << "the provider listens to its cache";
}

TEST_F(DataProviderTest, ListenersAreKeptOnceInOrder)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    qortest::JournalListener a("a", &m_Journal), b("b", &m_Journal), c("c", &m_Journal);
    provider->AddListener(&a);
    provider->AddListener(&b);
    provider->AddListener(&a);
    provider->AddListener(&c);
    provider->RemoveListener(&b);
    qortest::JournalListener unknown("x", &m_Journal);
    provider->RemoveListener(&unknown);
    provider->FlushData();
    provider->OnDatasetReady(true);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a: clean", "c: clean", "a: ready 1", "c: ready 1"}));
}

// A cache update of a discarding provider drops the tile (the next load makes a new one); a
// keeping provider marks it, and the next load reloads the same tile.
TEST_F(DataProviderTest, CacheUpdatesDiscardOrMark)
{
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard);
        m_MapCache.State().tiles[kWest] = "one";
        pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3, discard);
        dp::TTilePtr first = Loaded(*provider, kWest);
        ASSERT_TRUE(first);
        m_MapCache.State().tiles[kWest] = "two";
        m_MapCache.State().Report(kWest);
        Tick();
        if (discard) {
            EXPECT_FALSE(provider->GetCachedTile(kWest));
        } else {
            EXPECT_EQ(provider->GetCachedTile(kWest).get(), first.get());
            EXPECT_TRUE(first->IsUpdateNeeded());
        }
        const pz::pair<dp::TTilePtr, bool> again = provider->LoadTile(kWest, nullptr, nullptr);
        EXPECT_TRUE(again.second);
        EXPECT_EQ(again.first.get() == first.get(), !discard);
        EXPECT_FALSE(again.first->IsUpdateNeeded());
        again.first->WaitForLoad();
        EXPECT_EQ(static_cast<RecordingTile&>(*again.first).m_Data, "two");
    }
}

// Updates reported before the tick reach each listener as one batch, in report order, tiles
// outside the table too; one shot carries them.
TEST_F(DataProviderTest, UpdatesReachEveryListenerAsOneBatch)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    qortest::JournalListener a("a", &m_Journal), b("b", &m_Journal);
    provider->AddListener(&a);
    provider->AddListener(&b);
    dp::TTilePtr held = Loaded(*provider, kWest);
    provider->OnTileUpdated(kEast);
    provider->OnTileUpdated(kWest);
    provider->OnTileUpdated(kEast);
    EXPECT_TRUE(m_Journal.empty()) << "carried to the next tick";
    Tick();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a: tile 129 1 0", "a: tile 128 1 0", "a: tile 129 1 0",
                                                   "b: tile 129 1 0", "b: tile 128 1 0", "b: tile 129 1 0"}));
    EXPECT_FALSE(provider->GetCachedTile(kWest));
    m_Journal.clear();
    Tick();
    EXPECT_TRUE(m_Journal.empty()) << "one dispatch for the batch";
}

// What the provider's table shows while a listener hears of a tile: whether it still holds a
// tile for the id, and whether the tile held before is marked.
class TableProbe : public qortest::JournalListener {
public:
    TableProbe(const dp::CDataProvider& provider, dp::TTilePtr held, std::vector<std::string>* journal)
        : JournalListener("a", journal), m_Provider(provider), m_Held(std::move(held))
    {
    }
    void OnNewTileData(dp::TTileId id, bool discarded, bool flag) override
    {
        JournalListener::OnNewTileData(id, discarded, flag);
        m_Seen.push_back(std::string(m_Provider.GetCachedTile(id) ? "kept" : "gone") +
                         (m_Held->IsUpdateNeeded() ? " marked" : " current"));
    }
    const dp::CDataProvider& m_Provider;
    dp::TTilePtr m_Held;
    std::vector<std::string> m_Seen;
};

// The dispatch drops or marks the tile before any listener hears of it, so that a listener that
// loads again gets the new data; the flag tells which of the two the provider did.
TEST_F(DataProviderTest, TheDispatchDropsOrMarksBeforeTheListenersHear)
{
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard);
        m_Journal.clear();
        pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3, discard);
        TableProbe probe(*provider, Loaded(*provider, kWest), &m_Journal);
        provider->AddListener(&probe);
        provider->OnTileUpdated(kWest);
        Tick();
        EXPECT_EQ(m_Journal, std::vector<std::string>{"a: tile 128 " + std::to_string(discard) + " 0"});
        EXPECT_EQ(probe.m_Seen, std::vector<std::string>{discard ? "gone current" : "kept marked"});
    }
}

// Leaves its provider, and may take another listener with it, when it hears of a tile.
class LeavingListener : public qortest::JournalListener {
public:
    LeavingListener(std::string name, std::vector<std::string>* journal, dp::CDataProvider& provider)
        : JournalListener(std::move(name), journal), m_Provider(provider)
    {
    }
    void OnNewTileData(dp::TTileId id, bool discarded, bool flag) override
    {
        JournalListener::OnNewTileData(id, discarded, flag);
        m_Provider.RemoveListener(this);
        if (m_pAlso)
            m_Provider.RemoveListener(m_pAlso);
        if (m_pJoining)
            m_Provider.AddListener(m_pJoining);
    }
    dp::CDataProvider& m_Provider;
    dp::CDataProvider::IListener* m_pAlso = nullptr;
    dp::CDataProvider::IListener* m_pJoining = nullptr;
};

// Listeners that leave, or take others along, from their callback: the walk goes on with the
// listeners still registered, each hearing the whole batch; one that joins hears the next batch.
TEST_F(DataProviderTest, ListenersMayLeaveOrJoinFromTheirCallbacks)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    LeavingListener a("a", &m_Journal, *provider);
    qortest::JournalListener b("b", &m_Journal), joining("j", &m_Journal);
    auto c = std::make_unique<qortest::JournalListener>("c", &m_Journal);
    LeavingListener d("d", &m_Journal, *provider);
    a.m_pJoining = &joining;
    d.m_pAlso = c.get();
    using IListener = dp::CDataProvider::IListener;
    for (IListener* l : std::vector<IListener*>{&a, &d, c.get(), &b})
        provider->AddListener(l);
    provider->OnTileUpdated(kWest);
    provider->OnTileUpdated(kEast);
    Tick();
    // d took c along before c's turn.
    c.reset();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a: tile 128 1 0", "d: tile 128 1 0", "b: tile 128 1 0",
                                                   "b: tile 129 1 0"}));
    m_Journal.clear();
    provider->RefreshTile(kWest, true);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"b: tile 128 1 1", "j: tile 128 1 1"}));
}

TEST_F(DataProviderTest, AGoneProvidersDispatchDoesNothing)
{
    qortest::JournalListener a("a", &m_Journal);
    {
        pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
        provider->AddListener(&a);
        provider->OnTileUpdated(kWest);
    }
    Tick();
    EXPECT_TRUE(m_Journal.empty());
}

TEST_F(DataProviderTest, RefreshTileTellsThenDropsOrMarks)
{
    for (const bool discard : {true, false}) {
        m_Journal.clear();
        pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3, discard);
        qortest::JournalListener a("a", &m_Journal);
        provider->AddListener(&a);
        dp::TTilePtr tile = Loaded(*provider, kWest);
        provider->RefreshTile(kWest, true);
        EXPECT_EQ(m_Journal, std::vector<std::string>{"a: tile 128 " + std::to_string(discard) + " 1"});
        EXPECT_EQ(provider->GetCachedTile(kWest) != nullptr, !discard);
        EXPECT_EQ(tile->IsUpdateNeeded(), !discard);
    }
}

TEST_F(DataProviderTest, RefreshEnvelopeCountsTouchingEdges)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    qortest::JournalListener a("a", &m_Journal);
    provider->AddListener(&a);
    const pz::Envelope<int> west = Loaded(*provider, kWest)->GetTileEnvelope();
    const pz::Envelope<int> east = Loaded(*provider, kEast)->GetTileEnvelope();
    ASSERT_EQ(west.right, east.left);
    // A line just inside the east tile spares the west one.
    provider->RefreshEnvelope(pz::Envelope<int>(east.left + 1, east.top, east.left + 1, east.top, true), false);
    EXPECT_TRUE(provider->GetCachedTile(kWest));
    EXPECT_FALSE(provider->GetCachedTile(kEast));
    Loaded(*provider, kEast);
    // The shared edge meets both.
    provider->RefreshEnvelope(pz::Envelope<int>(west.right, west.bottom, west.right, west.bottom, true), false);
    EXPECT_FALSE(provider->GetCachedTile(kWest));
    EXPECT_FALSE(provider->GetCachedTile(kEast));
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a: zone 1 0", "a: zone 1 0"}));
}

TEST_F(DataProviderTest, ExpiryAndCleanup)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    EXPECT_TRUE(provider->IsTileExpired(kWest)) << "unknown";
    dp::TTilePtr held = Loaded(*provider, kWest);
    Loaded(*provider, kEast);
    EXPECT_FALSE(provider->IsTileExpired(kWest)) << "a consumer holds it";
    // The finished load's job lets its copy of the tile go just after the load's waiters woke.
    EXPECT_TRUE(qortest::Eventually([&] { return provider->IsTileExpired(kEast); })) << "only the table holds it";
    provider->CleanupExpiredData();
    EXPECT_TRUE(provider->GetCachedTile(kWest));
    EXPECT_FALSE(provider->GetCachedTile(kEast));
}

// The flushed table lets its tiles go (a consumer's stays alive) and takes new ones at once. A
// tile is published to the queries once its data was processed: one without data never is.
TEST_F(DataProviderTest, AFlushedTableTakesNewTiles)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    const dp::TTilePtr missing = Loaded(*provider, kEast);
    ASSERT_TRUE(missing);
    EXPECT_EQ(provider->GetCachedTile(kEast), missing);
    EXPECT_FALSE(provider->GetLoadedTile(kEast)) << "no data stored for it";
    m_MapCache.State().tiles[kWest] = "one";
    const dp::TTilePtr held = Loaded(*provider, kWest);
    ASSERT_TRUE(held);
    EXPECT_EQ(provider->GetLoadedTile(kWest), held);
    provider->FlushData();
    EXPECT_FALSE(provider->GetCachedTile(kWest));
    EXPECT_FALSE(provider->GetLoadedTile(kWest));
    const dp::TTilePtr again = Loaded(*provider, kWest);
    ASSERT_TRUE(again);
    EXPECT_NE(again, held);
    EXPECT_EQ(provider->GetCachedTile(kWest), again);
    EXPECT_EQ(provider->GetLoadedTile(kWest), again);
}

TEST_F(DataProviderTest, NearestDistancesCountUpToTheWidth)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    EXPECT_EQ(provider->GetDistanceToNearestObject(pz::Envelope<int>(0, 0, 10, 10, true)), 1.7976931348623157e308);
    auto& west = static_cast<RecordingTile&>(*Loaded(*provider, kWest));
    auto& east = static_cast<RecordingTile&>(*Loaded(*provider, kEast));
    west.m_Distance = 7;
    east.m_Distance = 4;
    const struct {
        int width;
        double nearest;
    } cases[] = {{10, 4}, {4, 4}, {3, 1.7976931348623157e308}, {0, 1.7976931348623157e308}};
    for (const auto& c : cases)
        EXPECT_EQ(provider->GetDistanceToNearestObject(pz::Envelope<int>(5, 0, 5 + c.width, 1, true)), c.nearest)
            << c.width;
    east.m_Distance = 0;
    EXPECT_EQ(provider->GetDistanceToNearestObject(pz::Envelope<int>(5, 0, 5, 1, true)), 0);
}

TEST_F(DataProviderTest, LayerSelectionAsksTheTilesThatMeetTheEnvelope)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    auto& west = static_cast<RecordingTile&>(*Loaded(*provider, kWest));
    const pz::Envelope<int> inside = west.GetTileEnvelope();
    EXPECT_FALSE(provider->IsLayerSelected(inside, 1));
    west.m_bSelected = true;
    EXPECT_TRUE(provider->IsLayerSelected(inside, 1));
    const pz::Envelope<int> away(inside.right + 10, inside.top, inside.right + 20, inside.top + 5, true);
    EXPECT_FALSE(provider->IsLayerSelected(away, 1));
}

TEST_F(DataProviderTest, CacheForwardsWithAndWithoutACache)
{
    pz::shared_ptr<RecordingProvider> none = RecordingProvider::Make(8, 1); // source 8 has no cache
    pz::shared_ptr<RecordingProvider> map = RecordingProvider::Make(1, 3);
    m_MapCache.State().fileType = "MAP";
    m_MapCache.State().dataExpected = true;
    m_MapCache.State().fileSizes[u"/f"] = 12;
    EXPECT_FALSE(none->IsDataExpected());
    EXPECT_TRUE(map->IsDataExpected());
    EXPECT_TRUE(none->GetOnlineCacheRegisterType().IsEmpty());
    EXPECT_EQ(std::string(pz::StringA(map->GetOnlineCacheRegisterType()).GetPtr()), "MAP");
    EXPECT_EQ(none->GetOnlineCacheFileSize(u"/f"), -1);
    EXPECT_EQ(map->GetOnlineCacheFileSize(u"/f"), 12);
    uint32 value = 99;
    EXPECT_FALSE(none->IsTileInLocalCache(kWest, value));
    EXPECT_EQ(value, 99u);
    none->CancelAllRequests();
    map->CancelAllRequests();
    EXPECT_EQ(m_MapCache.State().cancels, 1);
    EXPECT_EQ(map->GetReduceLevel(), 12);
}

// Tiles deeper than the reduce level (12 for the map) are asked of the cache at that level, and
// never count as cached themselves; the best tile still names what the cache can deliver.
TEST_F(DataProviderTest, CachedAndExpectedTilesAtTheReduceLevel)
{
    using qttools::TTileIdOps64;
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    const dp::TTileId level12 = TTileIdOps64::BuildID64(40, 20, 12);
    const dp::TTileId level14 = TTileIdOps64::BuildID64(161, 82, 14);
    const dp::TTileId level10 = TTileIdOps64::BuildID64(10, 5, 10);
    m_MapCache.State().tiles[level12] = "x";
    m_MapCache.State().tiles[level10] = "y";
    m_MapCache.State().expected = {level12};
    const struct {
        dp::TTileId id;
        bool cached;
        dp::TTileId best;
        bool expected;
    } cases[] = {
        {level12, true, level12, true},
        {level14, false, level12, true},
        {TTileIdOps64::BuildID64(41, 20, 12), false, level10, false},
        {TTileIdOps64::BuildID64(41, 20, 10), false, 0, false},
    };
    for (const auto& c : cases) {
        dp::TTileId best = 99;
        EXPECT_EQ(provider->IsTileCached(c.id, best), c.cached) << std::hex << c.id;
        EXPECT_EQ(best, c.best) << std::hex << c.id;
        EXPECT_EQ(provider->IsTileExpected(c.id), c.expected) << std::hex << c.id;
    }
    pz::shared_ptr<RecordingProvider> none = RecordingProvider::Make(8, 1); // source 8 has no cache
    dp::TTileId best = 99;
    EXPECT_FALSE(none->IsTileCached(level12, best));
    EXPECT_EQ(best, 0u);
    EXPECT_FALSE(none->IsTileExpected(level12));
}

// Destruction cancels the cache's requests, leaves the cache and the registry.
TEST_F(DataProviderTest, DestructionLeavesCacheAndRegistry)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    EXPECT_EQ(m_pController->GetDataProvider(1, 3).get(), provider.get());
    provider.reset();
    EXPECT_EQ(m_MapCache.State().cancels, 1);
    EXPECT_EQ(m_MapCache.State().removedListeners, std::vector<uint32>{3});
    EXPECT_FALSE(dynamic_cast<RecordingProvider*>(m_pController->GetDataProvider(1, 3).get()))
        << "a fresh node provider, not the dead one";
}

// A tile that cannot be made is not kept: the next load asks again.
TEST_F(DataProviderTest, ATileThatCannotBeMadeIsNotKept)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    provider->m_bRefuseTiles = true;
    int got = 0;
    const pz::pair<dp::TTilePtr, bool> refused =
        provider->LoadTile(kWest, nullptr, pz::function<void, dp::TTilePtr>([&](dp::TTilePtr) { ++got; }));
    EXPECT_FALSE(refused.first);
    EXPECT_FALSE(refused.second);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(provider->IsTileExpired(kWest));
    provider->m_bRefuseTiles = false;
    EXPECT_TRUE(provider->LoadTile(kWest, nullptr, nullptr).second);
    EXPECT_EQ(provider->m_nCreated, 2);
}

// A pool without workers takes no load: the load is reported failed at once, for a new tile and
// for a marked one, and the tile stays marked so that the next load tries again.
TEST_F(DataProviderTest, ALoadThePoolRefusesFailsAndIsTriedAgain)
{
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    ASSERT_NE(pool, nullptr);
    pool->Release();
    m_MapCache.State().tiles[kWest] = "one";
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3, false);
    std::vector<bool> heard;
    const dp::CDataProvider::LoadFinishCallback loaded([&](dp::TTilePtr, bool ok) { heard.push_back(ok); });
    const pz::pair<dp::TTilePtr, bool> first = provider->LoadTile(kWest, loaded, nullptr);
    ASSERT_TRUE(first.first);
    EXPECT_FALSE(first.second);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_TRUE(first.first->IsUpdateNeeded());
    EXPECT_EQ(provider->GetCachedTile(kWest).get(), first.first.get());
    first.first->WaitForLoad();
    const pz::pair<dp::TTilePtr, bool> second = provider->LoadTile(kWest, loaded, nullptr);
    EXPECT_EQ(second.first.get(), first.first.get());
    EXPECT_FALSE(second.second);
    EXPECT_EQ(heard, (std::vector<bool>{false, false})) << "a marked tile is not handed back as current";
    EXPECT_TRUE(second.first->IsUpdateNeeded());
    EXPECT_EQ(provider->m_nProcessCalls, 0);
    ASSERT_EQ(pool->Create(2, pz::Thread::ePriorityNormal), 2u);
    const pz::pair<dp::TTilePtr, bool> third = provider->LoadTile(kWest, loaded, nullptr);
    EXPECT_TRUE(third.second) << "tried again once workers are back";
    third.first->WaitForLoad();
    EXPECT_EQ(static_cast<RecordingTile&>(*third.first).m_Data, "one");
}

// Without a controller the forwards answer null, nothing and 12.
TEST_F(DataProviderTest, WithoutAControllerTheForwardsAnswerDefaults)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    m_pController.reset();
    EXPECT_EQ(provider->AllocPointsArray(), nullptr);
    provider->FreePointsArray(nullptr);
    EXPECT_EQ(provider->GetReduceLevel(), 12);
}

// The cache's storage report reaches the host at once on the API thread (the test's, which
// started the platform).
TEST_F(DataProviderTest, OutOfStorageOnTheApiThreadIsReportedAtOnce)
{
    qortest::ScopedFakeLocator scope;
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(1, 3);
    provider->OutOfStorageSpace();
    EXPECT_EQ(scope.Locator().OutOfStorageReports(), 1);
}

} // namespace DataProvider_test
} // namespace

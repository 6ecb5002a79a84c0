#include <Engine/MapRes/WorldMapDB.h>

#include <DataProvider/Cache/ICache.h>
#include <DataProvider/DataProviderController.h>

#include "support/ApiThreadFixture.h"
#include "support/FakeSdk.h"
#include "support/WorldMapDBTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace WorldMapDBGrab_test {

using qortest::WorldJournal;

// Journals what the application hears; every progress change passes.
class GrabListener : public qor::IProgressListener {
public:
    explicit GrabListener(WorldJournal& journal) : m_Journal(journal) {}
    void notifyStart(bool hasProgress) override { m_Journal.push_back(hasProgress ? "start+" : "start"); }
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { m_Journal.push_back("p" + std::to_string(progress)); }
    void notifyComplete(int result, qor::String) override { m_Journal.push_back("done" + std::to_string(result)); }
    WorldJournal& m_Journal;
};

// A provider whose grab of each region starts and ends at once with the result of its turn, or
// refuses it.
class GrabProvider : public dp::CDataProvider {
public:
    bool GrabOfflineData(const pz::Envelope<int>& envelope, TProgress callback, TTransfer) override
    {
        m_Grabs.push_back(std::to_string(envelope.left) + "," + std::to_string(envelope.top));
        if (m_bRefuse)
            return false;
        if (m_bDeferred) {
            m_Pending = callback;
            return true;
        }
        const int result = m_Grabs.size() <= m_Results.size() ? m_Results[m_Grabs.size() - 1] : 0;
        callback(dp::eAsyncOpStarted, 0);
        callback(dp::eAsyncOpFinished, result);
        return true;
    }
    void CancelAllRequests() override
    {
        ++m_nCancels;
        if (m_OnCancel)
            m_OnCancel();
    }
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
    std::vector<std::string> m_Grabs;
    std::vector<int> m_Results;
    bool m_bRefuse = false;
    // The region's grab ends when the test says (as a worker's would), through m_Pending.
    bool m_bDeferred = false;
    dp::TAsyncOpCallback m_Pending;
    int m_nCancels = 0;
    std::function<void()> m_OnCancel;
};

using qortest::DownloadingMapCache;

class GrabTest : public qortest::ApiThreadTest {
public:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return new DownloadingMapCache(); });
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->m_Online.insert(11);
        m_pOnlineStorage = std::make_unique<qortest::ZoneFolderStorage>(m_Root.ZoneFolder());
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pOnlineStorage.get());
        // The scripted providers run without their online cache, whose shared tick would keep the
        // main timer busy.
        dp::cache::TOnlineCacheMaker<dp::cache::TVolatileCacheRequest>::SetCreateCallback(
            [](const dp::cache::TVolatileCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(); });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        // Registered in this order: the grab goes to the first provider of its pair only.
        for (auto* p : {&m_pOther, &m_pGrabber, &m_pSecond}) {
            *p = pz::make_shared<GrabProvider>();
            ASSERT_TRUE(*p);
        }
        m_pOther->Init(5, 7);
        m_pGrabber->Init(5, 6);
        m_pSecond->Init(5, 6);
        m_pDb = pz::make_shared<CWorldMapDB>();
        ASSERT_TRUE(m_pDb);
    }
    void TearDown() override
    {
        // What the open posted goes first, then what the database's end posts.
        Tick();
        m_pDb.reset();
        Tick();
        m_pOther.reset();
        m_pGrabber.reset();
        m_pSecond.reset();
        m_pController.reset();
        // A test that stops early would leave its script, and a hook over its own locals, behind.
        DownloadingMapCache::Reset();
        dp::cache::TOnlineCacheMaker<dp::cache::TVolatileCacheRequest>::RemoveCreateCallback();
        dp::cache::CMapCache::RemoveCreateCallback();
        m_pRegistry.reset();
        m_pOnlineStorage.reset();
        m_pSdk.reset();
        ApiThreadTest::TearDown();
    }
    // The world map and regions 1..count, their files named so that the list keeps that order.
    void OpenMaps(int count)
    {
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(m_Root.WriteFile(m_Root.MapPath(std::string(1, char('a' + i - 1)) + ".cmap"),
                                         qortest::RegionMapBytes(uint32(i))));
        m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
        ASSERT_EQ(m_pDb->InitMap(false), 0);
        Tick();
    }
    int Grab(unsigned source = 5, unsigned param = 6)
    {
        return m_pDb->GrabOfflineData(source, param, qorImpl::SafeProgressListener(qor::Listener<qor::IProgressListener>(&m_App)));
    }

    WorldJournal m_Heard;
    GrabListener m_App{m_Heard};
    qortest::WorldMapRoot m_Root;
    qortest::ScopedMapListStorage m_Storage;
    pz::shared_ptr<GrabProvider> m_pOther, m_pGrabber, m_pSecond;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<COnlineDataStorage> m_pOnlineStorage;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<CWorldMapDB> m_pDb;
};

// One region per tick, each after its progress (the notifier passes on no 0 it already holds),
// then 100 and the completion; the operation then lets go of everything.
TEST_F(GrabTest, RegionAfterRegionWithProgressThenCompletion)
{
    OpenMaps(4);
    m_pGrabber->m_bDeferred = true;
    ASSERT_EQ(Grab(), 0);
    EXPECT_TRUE(m_pGrabber->m_Grabs.empty()) << "the first region starts at the next tick";
    for (size_t region = 1; region <= 4; ++region) {
        Tick();
        ASSERT_EQ(m_pGrabber->m_Grabs.size(), region);
        const dp::TAsyncOpCallback pending = m_pGrabber->m_Pending;
        m_pGrabber->m_Pending.reset();
        pending(dp::eAsyncOpStarted, 0);
        pending(dp::eAsyncOpFinished, 0);
        EXPECT_EQ(m_pGrabber->m_Grabs.size(), region) << "the next region waits for the API thread";
    }
    EXPECT_EQ(m_Heard, (WorldJournal{"start+", "p25", "p50", "p75"}));
    Tick();
    EXPECT_EQ(m_Heard, (WorldJournal{"start+", "p25", "p50", "p75", "p100", "done0"}));
    EXPECT_EQ(m_pGrabber->m_Grabs, (std::vector<std::string>(4, "100,200")));
    EXPECT_TRUE(m_pOther->m_Grabs.empty() && m_pSecond->m_Grabs.empty());
    Tick();
    EXPECT_TRUE(m_pTimer->IsIdle());
}

// A notifier that has reported already lets a 0 through: the grab's report before its first region
// shows (and the provider's start is then no longer the run's first).
TEST_F(GrabTest, ProgressZeroBeforeTheFirstRegion)
{
    OpenMaps(2);
    qorImpl::SafeProgressListener listener{qor::Listener<qor::IProgressListener>(&m_App)};
    listener.NotifyProgress(7, false);
    ASSERT_EQ(m_Heard, (WorldJournal{"p7"}));
    m_Heard.clear();
    ASSERT_EQ(m_pDb->GrabOfflineData(5, 6, listener), 0);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(m_Heard, (WorldJournal{"p0", "p50", "p100", "done0"}));
}

TEST_F(GrabTest, EndsEarlyWithoutRegionsOnFailureOrWhenOffline)
{
    {
        SCOPED_TRACE("no region");
        OpenMaps(0);
        ASSERT_EQ(Grab(), 0);
        Tick();
        EXPECT_EQ(m_Heard, (WorldJournal{"p100", "done0"}));
    }
    m_Heard.clear();
    {
        SCOPED_TRACE("offline: nobody hears anything");
        m_pOnline->m_Online.clear();
        EXPECT_EQ(Grab(), -24);
        Tick();
        EXPECT_TRUE(m_Heard.empty());
        EXPECT_TRUE(m_pGrabber->m_Grabs.empty());
    }
}

// Without the database or its installed-maps list nothing was grabbed: not a success.
TEST_F(GrabTest, NoDatabaseOrMapListCompletesWithNotFound)
{
    {
        SCOPED_TRACE("never opened: no storage");
        ASSERT_EQ(Grab(), 0);
        Tick();
        EXPECT_EQ(m_Heard, (WorldJournal{"done-11"}));
    }
    m_Heard.clear();
    {
        SCOPED_TRACE("the database gone before the first region");
        OpenMaps(2);
        ASSERT_EQ(Grab(), 0);
        m_pDb.reset();
        Tick();
        EXPECT_EQ(m_Heard, (WorldJournal{"done-11"}));
        EXPECT_TRUE(m_pGrabber->m_Grabs.empty());
    }
}

TEST_F(GrabTest, AFailingRegionEndsTheGrabWithItsResult)
{
    OpenMaps(3);
    m_pGrabber->m_Results = {0, -7};
    ASSERT_EQ(Grab(), 0);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(m_pGrabber->m_Grabs.size(), 2u);
    EXPECT_EQ(m_Heard, (WorldJournal{"start+", "p33", "done-7"}));
}

// A region the provider refuses (or no provider at all) would never report again: the grab
// completes with "not found".
TEST_F(GrabTest, ARefusedRegionCompletesWithNotFound)
{
    OpenMaps(2);
    m_pGrabber->m_bRefuse = true;
    ASSERT_EQ(Grab(), 0);
    Tick();
    EXPECT_EQ(m_Heard, (WorldJournal{"done-11"}));
    m_Heard.clear();
    ASSERT_EQ(Grab(9, 9), 0);
    Tick();
    Tick();
    EXPECT_EQ(m_Heard, (WorldJournal{"done-11"}));
    EXPECT_EQ(m_pGrabber->m_Grabs.size(), 1u);
}

TEST_F(GrabTest, CancelReachesTheFirstProviderOfSourceAndParameterOnly)
{
    m_pDb->CancelGrabOfflineData(5, 6);
    m_pDb->CancelGrabOfflineData(9, 9);
    EXPECT_EQ(m_pGrabber->m_nCancels, 1);
    EXPECT_EQ(m_pSecond->m_nCancels, 0);
    EXPECT_EQ(m_pOther->m_nCancels, 0);
}

// The controller's last other owner lets it go inside a cancel or a download: the call holds the
// controller and its map cache, which end when it returns.
TEST_F(GrabTest, AControllerLetGoDuringACallEndsWhenTheCallReturns)
{
    bool heldInCancel = false;
    m_pGrabber->m_OnCancel = [this, &heldInCancel]() {
        m_pController.reset();
        heldInCancel = dp::CDataProviderController::GetInstance() != nullptr;
    };
    m_pDb->CancelGrabOfflineData(5, 6);
    EXPECT_EQ(m_pGrabber->m_nCancels, 1);
    EXPECT_TRUE(heldInCancel);
    EXPECT_EQ(dp::CDataProviderController::GetInstance(), nullptr);

    m_pController = dp::CDataProviderController::Produce();
    ASSERT_TRUE(m_pController);
    ASSERT_EQ(DownloadingMapCache::Living(), 1);
    bool heldInDownload = false;
    DownloadingMapCache::During() = [this, &heldInDownload]() {
        m_pController.reset();
        heldInDownload = dp::CDataProviderController::GetInstance() != nullptr && DownloadingMapCache::Living() == 1;
    };
    CSDKHttpEngine::TOperationObserver observer;
    observer.m_pResult = pz::make_shared<int32>(99);
    DownloadingMapCache::Result() = 0;
    CWorldMapDB::DownloadMissingTiles(pz::vector<uint64>{7}, observer);
    DownloadingMapCache::During() = nullptr;
    EXPECT_TRUE(heldInDownload);
    EXPECT_EQ(*observer.m_pResult, 0);
    EXPECT_EQ(dp::CDataProviderController::GetInstance(), nullptr);
    EXPECT_EQ(DownloadingMapCache::Living(), 0);
}

// The cache's result is in the shared value at once; exactly one procedure runs, at the next tick.
TEST_F(GrabTest, MissingTilesResultInTheSharedValueAndOneProcedureNextTick)
{
    for (int result : {0, -5}) {
        SCOPED_TRACE(result);
        DownloadingMapCache::Asked().clear();
        DownloadingMapCache::Result() = result;
        std::vector<std::string> ran;
        CSDKHttpEngine::TOperationObserver observer;
        observer.m_OnSuccess = pz::procedure<void>([&ran]() { ran.push_back("success"); });
        observer.m_OnFailure = pz::procedure<void>([&ran]() { ran.push_back("failure"); });
        observer.m_pResult = pz::make_shared<int32>(99);
        CWorldMapDB::DownloadMissingTiles(pz::vector<uint64>{7, 0x100000008ull}, observer);
        EXPECT_EQ(DownloadingMapCache::Asked(), (std::vector<uint64>{7, 0x100000008ull}));
        EXPECT_EQ(*observer.m_pResult, result);
        EXPECT_TRUE(ran.empty());
        Tick();
        EXPECT_EQ(ran, (std::vector<std::string>{result == 0 ? "success" : "failure"}));
    }
    // Without procedures or a shared value nothing runs.
    CWorldMapDB::DownloadMissingTiles(pz::vector<uint64>{1}, CSDKHttpEngine::TOperationObserver());
    Tick();
    EXPECT_TRUE(m_pTimer->IsIdle());
}

// Without a map cache (none can be made, so there is no data provider controller either) the
// observer still hears the end: no connection.
class MissingTilesWithoutMapCache : public qortest::ApiThreadTest {
protected:
    // A maker that hands out no cache: as when none can be made.
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return nullptr; });
    }
    void TearDown() override
    {
        dp::cache::CMapCache::RemoveCreateCallback();
        ApiThreadTest::TearDown();
    }
};

TEST_F(MissingTilesWithoutMapCache, TheObserverHearsNoConnection)
{
    ASSERT_FALSE(dp::cache::CMapCache::Produce());
    ASSERT_EQ(dp::CDataProviderController::GetInstance(), nullptr);
    std::vector<std::string> ran;
    CSDKHttpEngine::TOperationObserver observer;
    observer.m_OnSuccess = pz::procedure<void>([&ran]() { ran.push_back("success"); });
    observer.m_OnFailure = pz::procedure<void>([&ran]() { ran.push_back("failure"); });
    observer.m_pResult = pz::make_shared<int32>(99);
    CWorldMapDB::DownloadMissingTiles(pz::vector<uint64>{7}, observer);
    EXPECT_EQ(*observer.m_pResult, -24);
    Tick();
    EXPECT_EQ(ran, (std::vector<std::string>{"failure"}));
}

TEST_F(GrabTest, ContoursAnswerMinusTenWhenNothingWasSent)
{
    pz::vector<uint32> parts;
    pz::vector<pz::Vec2<int>> points;
    const pz::vector<uint32> ids1{1, 2}, ids2{3, 4};
    const pz::vector<uint8> kinds{5, 6};
    EXPECT_EQ(CWorldMapDB::DownloadMissingContours(9, ids1, ids2, kinds, parts, points, 42,
                                                   CSDKHttpEngine::TOperationObserver()),
              -10);
    std::string asked;
    CSDKHttpEngine::SetContourSender([&asked](const uint32& value, const pz::vector<uint32>& a, const pz::vector<uint32>& b,
                                              const pz::vector<uint8>& k, pz::vector<uint32>&, pz::vector<pz::Vec2<int>>&,
                                              uint64 tag, qorImpl::TOffboardDataTransferStatistics*,
                                              CSDKHttpEngine::TOperationObserver) {
        asked = std::to_string(value) + " " + std::to_string(a.size()) + std::to_string(b[1]) + std::to_string(k[0]) +
                " " + std::to_string(tag);
        return true;
    });
    EXPECT_EQ(CWorldMapDB::DownloadMissingContours(9, ids1, ids2, kinds, parts, points, 42,
                                                   CSDKHttpEngine::TOperationObserver()),
              0);
    EXPECT_EQ(asked, "9 245 42");
    CSDKHttpEngine::RemoveSenders();
}

} // namespace WorldMapDBGrab_test
} // namespace

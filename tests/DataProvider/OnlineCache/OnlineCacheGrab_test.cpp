#include "../../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <PayloadWriter/ProviderInfoWriter.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "support/CaptureLog.h"
#include "support/AsyncOpRecorder.h"
#include "support/Eventually.h"
#include "support/HttpTestServer.h"
#include "support/MultiTimerProbe.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/OnlineDownloaderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace OnlineCacheGrab_test {

using dp::cache::COnlineCache;
using qortest::MemoryOnlineCache;
using Recorder = qortest::AsyncOpRecorder;
using Report = Recorder::Report;
using Reports = Recorder::Reports;

constexpr int64 kHour = 3600ll * 1000000;
constexpr uint32 kStamp = 1700000000;

int64 WallUs()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetTime();
}

// A status record alone: every asked tile comes back downloaded (empty).
std::string StatusOnly()
{
    payloadwriter::TilesStatusFields f;
    f.datasetTimeMs = uint64_t(kStamp) * 1000;
    return qortest::MirtaChunk(payloadwriter::WriteTilesStatus(f));
}

pz::vector<dp::TTileId> Ids(uint64 first, size_t count)
{
    pz::vector<dp::TTileId> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

class OnlineCacheGrabTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        m_pListener = pz::make_shared<qortest::RecordingCacheListener>();
    }
    void TearDown() override
    {
        m_Gate.Open();
        EndRequests();
        if (m_bPoolLimited)
            pz::HTTPConnectionPool::Instance()->SetMaxConnections(m_nEngines, m_nActive, m_nWaiting);
        pz::EmulTimer::CancelSingleShot(dp::online::CTilesDownloader::RetryKey());
        m_pCache.reset();
        // The grab gives its cache back through a shot of the main timer.
        m_pTimer->TimerEvent();
        m_pListener.reset();
        OnlineDownloaderTest::TearDown();
    }
    // An overlay cache (source 6) with a valid dataset (or one expired an hour ago), online and
    // served by the loopback server.
    void MakeServed(bool validDataset = true)
    {
        Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(6)));
        Locator().m_Urls[int(dp::CDataLocation::ServiceIdOf(6))] = m_Server.Url("/svc");
        m_pCache = pz::make_shared<MemoryOnlineCache>(6);
        m_pCache->SetStoredInfo(kStamp, WallUs() + (validDataset ? kHour : -kHour), false);
        m_pCache->Init();
        m_pCache->AddListener(m_pListener, 0);
    }
    bool Grab(const pz::vector<dp::TTileId>& ids)
    {
        return m_pCache->GrabTiles(ids, Recorder::Callback(m_Recorder), pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>());
    }

    // Waits for the end, ticking the main timer: a batch the pool refused retries on it.
    bool Finished()
    {
        return qortest::Eventually(
            [&] {
                m_pTimer->TimerEvent();
                return m_Recorder->Finished();
            },
            20000);
    }

    // One transfer at a time and none parked: any request while one runs is refused.
    void LimitPoolToOneTransfer()
    {
        pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
        pool->GetMaxConnections(m_nEngines, m_nActive, m_nWaiting);
        m_bPoolLimited = true;
        pool->SetMaxConnections(1, 1, 0);
    }

    qortest::Gate m_Gate;
    bool m_bPoolLimited = false;
    uint32 m_nEngines = 0;
    uint32 m_nActive = 0;
    uint32 m_nWaiting = 0;
    pz::MultiTimer* m_pTimer = nullptr;
    pz::shared_ptr<qortest::RecordingCacheListener> m_pListener;
    pz::shared_ptr<MemoryOnlineCache> m_pCache;
    std::shared_ptr<Recorder> m_Recorder = std::make_shared<Recorder>();
};

// About 25 requests for a long list, 50 tiles a request otherwise; the last batch goes at the
// last id however small, and every tile is stored.
TEST_F(OnlineCacheGrabTest, BatchesOfFiftyOrAboutTwentyFiveRequests)
{
    const struct {
        size_t count;
        uint32 batch;
        size_t requests;
    } cases[] = {{1, 50, 1}, {120, 50, 3}, {1274, 50, 26}, {1275, 51, 25}, {2500, 100, 25}};
    MakeServed();
    m_Server.Mirta("/svc/overlays/data", StatusOnly());
    uint64 first = 0x1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(COnlineCache::GrabBatchSize(c.count), c.batch);
        const size_t before = m_Server.RequestCount();
        m_Recorder = std::make_shared<Recorder>();
        ASSERT_TRUE(Grab(Ids(first, c.count)));
        ASSERT_TRUE(Finished());
        EXPECT_EQ(m_Server.RequestCount() - before, c.requests);
        EXPECT_EQ(m_Recorder->Get().back(), Report(2, 0));
        MemoryOnlineCache::TStoredTile stored;
        EXPECT_TRUE(m_pCache->Stored(first, stored));
        EXPECT_TRUE(m_pCache->Stored(first + c.count - 1, stored));
        EXPECT_FALSE(m_pCache->IsDataExpected());
        first += 0x10000;
    }
}

// Batches the pool refuses while the first is held go to the retry, which sends each once the
// pool takes it: the grab still ends, every tile stored.
TEST_F(OnlineCacheGrabTest, RefusedBatchesAreSentByTheRetry)
{
    LimitPoolToOneTransfer();
    MakeServed();
    const std::string reply = StatusOnly();
    m_Server.Handle("/svc/overlays/data", [this, reply](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_header("X-Q47-ENCODING", "Chunked");
        res.set_content(reply, "application/octet-stream");
    });
    ASSERT_TRUE(Grab(Ids(0x2000, 120)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 1; }));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}})) << "two batches refused, none failed";
    // Refused, not parked in the pool: both downloaders wait for their retry on the main timer.
    EXPECT_EQ(pz::MultiTimerProbe::SingleShotsFrom(*m_pTimer, "TilesDownloader.cpp"), 2u)
        << "the pool took the later batches";
    m_Gate.Open();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Server.RequestCount(), 3u);
    EXPECT_EQ(m_Recorder->Get().back(), Report(2, 0));
    MemoryOnlineCache::TStoredTile stored;
    EXPECT_TRUE(m_pCache->Stored(0x2000, stored));
    EXPECT_TRUE(m_pCache->Stored(0x2000 + 119, stored));
    EXPECT_FALSE(m_pCache->IsDataExpected());
}

// Without a valid dataset the batches wait for the dataset info: nothing is asked for before it
// came, then every batch is sent by its retry and every tile stored.
TEST_F(OnlineCacheGrabTest, BatchesWaitForTheDatasetInfo)
{
    MakeServed(false);
    payloadwriter::InfoRecordFields f;
    f.hasTime = true;
    f.datasetTimeMs = uint64_t(kStamp) * 1000;
    f.hasValidity = true;
    f.validitySec = 3600;
    const std::string info = payloadwriter::WriteInfoRecord(f);
    m_Server.Handle("/svc/overlays/info", [this, info](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content(info, "application/octet-stream");
    });
    m_Server.Mirta("/svc/overlays/data", StatusOnly());
    const auto dataRequests = [this] {
        const std::vector<qortest::SeenRequest> seen = m_Server.Requests();
        return std::count_if(seen.begin(), seen.end(),
                             [](const qortest::SeenRequest& r) { return r.path == "/svc/overlays/data"; });
    };
    ASSERT_TRUE(Grab(Ids(0x4000, 60))); // two batches
    ASSERT_TRUE(qortest::Eventually([&] {
        m_pTimer->TimerEvent();
        return m_Gate.Arrived() == 1;
    }));
    EXPECT_EQ(dataRequests(), 0) << "a batch went before the dataset info";
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}}));
    m_Gate.Open();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(dataRequests(), 2);
    const Reports heard = m_Recorder->Get();
    EXPECT_EQ(heard.front(), Report(0, 1));
    EXPECT_EQ(heard.back(), Report(2, 0));
    MemoryOnlineCache::TStoredTile stored;
    EXPECT_TRUE(m_pCache->Stored(0x4000, stored));
    EXPECT_TRUE(m_pCache->Stored(0x4000 + 59, stored));
    EXPECT_FALSE(m_pCache->IsDataExpected());
}

// Start once before the first batch, then each whole percentage once, then the end.
TEST_F(OnlineCacheGrabTest, StartOnceThenEachWholePercentageOnce)
{
    MakeServed();
    m_Server.Mirta("/svc/overlays/data", StatusOnly());
    ASSERT_TRUE(Grab(Ids(0x500, 3)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}, {1, 33}, {1, 66}, {2, 0}}));

    // 200 tiles in four requests: each percentage is reached twice but reported once, in order.
    m_Recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(Grab(Ids(0x10000, 200)));
    ASSERT_TRUE(Finished());
    const Reports heard = m_Recorder->Get();
    ASSERT_EQ(heard.size(), 101u);
    EXPECT_EQ(heard.front(), Report(0, 1));
    for (int p = 1; p <= 99; ++p)
        EXPECT_EQ(heard[size_t(p)], Report(1, p));
    EXPECT_EQ(heard.back(), Report(2, 0));
}

// Offline, or nothing to fetch: a start without progress and the reason; nothing is sent. A
// cached tile counts as current only when its stamp is not below the clock in seconds.
TEST_F(OnlineCacheGrabTest, OfflineOrNothingToFetchSendsNothing)
{
    MakeServed();
    m_Server.Mirta("/svc/overlays/data", StatusOnly());
    const uint32 future = uint32(WallUs() / 1000000) + 3600;
    m_pCache->PutTile(0x81, future, "A");
    m_pCache->PutTile(0x82, future, "B");
    ASSERT_TRUE(Grab(Ids(0x81, 2)));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -35}}));
    m_Recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(Grab(pz::vector<dp::TTileId>()));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -35}}));

    // The dataset stamp is no clock: a tile of the current dataset is fetched again.
    m_pCache->PutTile(0x83, kStamp, "C");
    m_Recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(Grab(Ids(0x82, 2)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}, {2, 0}}));
    EXPECT_EQ(m_Server.RequestCount(), 1u);

    Locator().m_Available.clear();
    m_Recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(Grab(Ids(0x90, 5)));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -25}}));
    EXPECT_EQ(m_Server.RequestCount(), 1u);
}

// One failed tile among successes: the grab goes on and ends with that tile's code.
TEST_F(OnlineCacheGrabTest, OneFailedTileEndsWithItsCode)
{
    MakeServed();
    payloadwriter::TilesStatusFields f;
    f.datasetTimeMs = uint64_t(kStamp) * 1000;
    f.unchanged = {0x81};
    const std::string cut = payloadwriter::WriteTileRecord(0x83, std::string(32, '\x11'), "CCC");
    m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(payloadwriter::WriteTilesStatus(f)) +
                                             qortest::MirtaChunk(payloadwriter::WriteTileRecord(0x82, "", "BBB")) +
                                             qortest::MirtaChunk(cut.substr(0, cut.size() - 1)));
    m_pCache->PutTile(0x81, kStamp - 1, "OLD");
    ASSERT_TRUE(Grab(Ids(0x81, 3)));
    ASSERT_TRUE(Finished());
    const Reports heard = m_Recorder->Get();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), Report(2, -15));
    MemoryOnlineCache::TStoredTile stored;
    ASSERT_TRUE(m_pCache->Stored(0x81, stored));
    EXPECT_EQ(stored.stamp, kStamp) << "unchanged: restamped";
    EXPECT_TRUE(m_pCache->Stored(0x82, stored));
    EXPECT_FALSE(m_pCache->Stored(0x83, stored));
}

// The failed tile's code stays the end's when successes follow it: a later batch that stores
// its tiles does not clear it.
TEST_F(OnlineCacheGrabTest, FailedTileBeforeSuccessesEndsWithItsCode)
{
    LimitPoolToOneTransfer(); // the second batch goes once the first has ended
    MakeServed();
    payloadwriter::TilesStatusFields f;
    f.datasetTimeMs = uint64_t(kStamp) * 1000;
    const std::string cut = payloadwriter::WriteTileRecord(0x6000, std::string(32, '\x11'), "AAA");
    const std::string failing =
        qortest::MirtaChunk(payloadwriter::WriteTilesStatus(f)) + qortest::MirtaChunk(cut.substr(0, cut.size() - 1));
    const std::string stored = StatusOnly();
    // The pool may send either batch first, and the server may handle both at once: which batch
    // got the failing answer is noted with the answer, under one lock. The larger body is the
    // batch of 50.
    struct TServed {
        std::mutex lock;
        int count = 0;
        size_t failedBody = 0;
        size_t otherBody = 0;
    };
    const auto served = std::make_shared<TServed>();
    m_Server.Handle("/svc/overlays/data",
                    [failing, stored, served](const httplib::Request& req, httplib::Response& res) {
                        bool first = false;
                        {
                            std::lock_guard<std::mutex> hold(served->lock);
                            first = ++served->count == 1;
                            (first ? served->failedBody : served->otherBody) = req.body.size();
                        }
                        res.set_header("X-Q47-ENCODING", "Chunked");
                        res.set_content(first ? failing : stored, "application/octet-stream");
                    });
    ASSERT_TRUE(Grab(Ids(0x6000, 51))); // batches of 50 and 1
    ASSERT_TRUE(Finished());
    std::lock_guard<std::mutex> hold(served->lock);
    ASSERT_EQ(served->count, 2);
    EXPECT_EQ(m_Recorder->Get().back(), Report(2, -15));
    const bool fiftyFailed = served->failedBody > served->otherBody;
    MemoryOnlineCache::TStoredTile tile;
    EXPECT_EQ(m_pCache->Stored(0x6000, tile), !fiftyFailed);
    EXPECT_EQ(m_pCache->Stored(0x6000 + 50, tile), fiftyFailed) << "the batch answered in full was stored";
}

// The grab's hold on its cache ends on the API thread, even when the last downloader lets go of
// it on a transfer thread.
TEST_F(OnlineCacheGrabTest, CacheIsGivenBackOnTheApiThread)
{
    MakeServed();
    m_Server.Mirta("/svc/overlays/data", StatusOnly());
    ASSERT_TRUE(Grab(Ids(0x700, 2)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Recorder->Finished(); }));
    const pz::weak_ptr<MemoryOnlineCache> weak(m_pCache);
    m_pCache.reset();
    // The downloader goes with the pool's request, on a transfer thread.
    EndRequests();
    EXPECT_FALSE(weak.expired()) << "held by the posted release";
    m_pTimer->TimerEvent();
    EXPECT_TRUE(weak.expired());
}

// Whichever allocation fails, the grab lets go of what it held once it is cancelled: a
// downloader whose holder could not be made is deleted, not leaked with the transfer hook.
TEST_F(OnlineCacheGrabTest, FailedAllocationLeaksNoDownloaderAndLosesNoTile)
{
    MakeServed();
    // No address: the batch waits for its retry, and no other thread allocates.
    Locator().m_Urls.clear();
    for (uint32 k = 1;; ++k) {
        SCOPED_TRACE(k);
        pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer = pz::make_shared<qortest::NullTransfer>();
        ASSERT_TRUE(transfer);
        const pz::weak_ptr<pz::HTTPConnectionPool::ITransfer> held(transfer);
        const pz::vector<dp::TTileId> ids = Ids(0x3000 + uint64(k) * 2, 2);
        const std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
        const dp::TAsyncOpCallback callback = Recorder::Callback(recorder);
        uint64 refused = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(k));
            EXPECT_TRUE(m_pCache->GrabTiles(ids, callback, transfer));
            refused = faults.Refused();
        }
        pz::EmulTimer::CancelSingleShot(dp::online::CTilesDownloader::RetryKey());
        transfer.reset();
        EXPECT_TRUE(held.expired());
        // Every tile is reported, so the grab ends, whichever allocation was refused.
        EXPECT_TRUE(recorder->Finished());
        if (refused == 0)
            break;
    }
}

} // namespace OnlineCacheGrab_test
} // namespace

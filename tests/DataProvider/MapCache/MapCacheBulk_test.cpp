#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <MapWriter/TileRecordWriter.h>
#include <PayloadWriter/MapTileWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AsyncOpRecorder.h"
#include "support/Eventually.h"
#include "support/HttpTestServer.h"
#include "support/MapCacheTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapCacheBulk_test {

using dp::cache::CMapCache;
using qttools::TTileIdOps;
using Recorder = qortest::AsyncOpRecorder;
using Report = Recorder::Report;
using Reports = Recorder::Reports;

// The fixture's storage takes no tile data: every part ends with -1, storing failed, and so does
// the bulk download, which ends with the result of the last part reported.
constexpr int kStoreFailed = -1;

const uint32 kTile10 = TTileIdOps::BuildID(308, 586, 10);
const uint32 kZone = TTileIdOps::BuildParentId(kTile10, 8);

// Level-10 tiles of one row: each a single part, none a zone tile.
std::vector<uint32> Row(uint32 count, uint32 x0 = 0)
{
    std::vector<uint32> tiles;
    for (uint32 i = 0; i < count; ++i)
        tiles.push_back(TTileIdOps::BuildID(x0 + i, 586, 10));
    return tiles;
}
pz::vector<uint64> Ids(const std::vector<uint32>& tiles)
{
    pz::vector<uint64> ids;
    for (uint32 t : tiles)
        ids.push_back(t);
    return ids;
}

class MapCacheBulkTest : public qortest::MapCacheFixture {
protected:
    // The cache hears the storage's cancellations, as over the online storage: a cancelled part
    // is no longer pending.
    void SetUp() override
    {
        qortest::MapCacheFixture::SetUp();
        if (!HasFatalFailure())
            Storage().m_pListener = m_pCache.get();
    }
    void TearDown() override
    {
        if (m_pReader && m_pReader->IsValid())
            Storage().m_pListener = nullptr;
        qortest::MapCacheFixture::TearDown();
    }
    bool Grab(const std::vector<uint32>& tiles)
    {
        m_Recorder = std::make_shared<Recorder>();
        return m_pCache->GrabTiles(Ids(tiles), Recorder::Callback(m_Recorder),
                                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>());
    }
    // The main timer runs on the test's clock: a batch the pool refused retries as it advances.
    bool Finished()
    {
        return qortest::Eventually(
            [&] {
                Elapse(100);
                return m_Recorder->Finished();
            },
            20000);
    }
    std::shared_ptr<Recorder> m_Recorder = std::make_shared<Recorder>();
};

// 20 tiles a request, about 25 requests for a long list; the last batch goes at the last id
// however small. The zone tile is never asked for.
TEST_F(MapCacheBulkTest, BatchesOfTwentyOrAboutTwentyFiveRequests)
{
    const struct {
        uint32 count;
        uint32 batch;
        size_t requests;
    } cases[] = {{1, 20, 1}, {45, 20, 3}, {524, 20, 27}, {525, 21, 25}, {5000, 200, 25}};
    ASSERT_TRUE(Serve());
    uint32 x0 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CMapCache::BulkBatchSize(c.count), c.batch);
        const size_t before = m_Server.RequestCount();
        const std::vector<uint32> tiles = Row(c.count, x0);
        ASSERT_TRUE(Grab(tiles));
        ASSERT_TRUE(Finished());
        EXPECT_EQ(m_Recorder->Get().back(), Report(2, kStoreFailed));
        ASSERT_EQ(m_Server.RequestCount() - before, c.requests);
        const std::vector<uint32> last(tiles.begin() + long((c.requests - 1) * c.batch), tiles.end());
        const std::vector<qortest::SeenRequest> seen = m_Server.Requests();
        EXPECT_TRUE(std::any_of(seen.begin() + long(before), seen.end(),
                                [&](const qortest::SeenRequest& r) { return r.body == Posted(last); }));
        x0 += c.count;
    }
    for (const auto& seen : m_Server.Requests())
        EXPECT_EQ(seen.body.find(Posted({kZone})), std::string::npos);
}

// Start once before the first batch, then a percentage of finished parts only when it changes,
// then the end. The total grows while batches go out, so a percentage may come again later,
// but never twice in a row.
TEST_F(MapCacheBulkTest, StartOnceThenProgressOnlyWhenThePercentageChanges)
{
    ASSERT_TRUE(Serve());
    uint32 x0 = 0;
    for (uint32 count : {3u, 200u}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(Grab(Row(count, x0)));
        ASSERT_TRUE(Finished());
        x0 += count;
        const Reports heard = m_Recorder->Get();
        ASSERT_GE(heard.size(), 3u);
        EXPECT_EQ(heard.front(), Report(0, 1));
        EXPECT_EQ(heard.back(), Report(2, kStoreFailed));
        int last = 0;
        for (size_t i = 1; i + 1 < heard.size(); ++i) {
            EXPECT_EQ(heard[i].first, 1);
            EXPECT_NE(heard[i].second, last);
            EXPECT_LT(heard[i].second, 100);
            last = heard[i].second;
        }
    }
}

// Nothing sent: offline -25, all stored -35, some pending already -10; a stored tile is
// skipped, a pending one is not asked for again.
TEST_F(MapCacheBulkTest, NothingToSendSaysWhy)
{
    ASSERT_TRUE(Serve());
    const std::vector<uint32> tiles = Row(3);
    for (uint32 t : tiles)
        Put(t, qortest::MapCacheRecord(t, false));
    ASSERT_TRUE(Grab(tiles));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -35}}));
    ASSERT_TRUE(Grab({}));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -35}}));

    const uint32 pending = TTileIdOps::BuildID(9, 9, 10);
    ASSERT_TRUE(m_pCache->RequestTiles(pz::vector<uint32>{pending}, DBReader::eDBAccessShared));
    ASSERT_TRUE(Grab({tiles[0], pending}));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -10}}));
    EXPECT_EQ(m_Server.RequestCount(), 0u);

    Locator().m_Available.clear();
    ASSERT_TRUE(Grab(Row(2, 50)));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 0}, {2, -25}}));
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// Sorted, each id once; a tile's resource tiles come with it, the zone tile never.
TEST_F(MapCacheBulkTest, DownloadMissingTilesAsksForEachTileOnce)
{
    UseLevelFiveResources();
    if (HasFatalFailure())
        return;
    const uint32 resource = TTileIdOps::BuildParentId(kTile10, 5);
    ASSERT_TRUE(Serve());
    const std::vector<uint32> row = Row(2, 308);
    pz::vector<uint64> ids;
    for (uint64 id : {uint64(row[1]), uint64(row[0]), uint64(row[1]), uint64(row[0])})
        ids.push_back(id);
    ASSERT_TRUE(m_pCache->DownloadMissingTiles(ids, Recorder::Callback(m_Recorder),
                                               pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>()));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Recorder->Get().back(), Report(2, kStoreFailed));
    ASSERT_EQ(m_Server.RequestCount(), 1u);
    std::vector<uint32> expected = {row[0], row[1], resource};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m_Server.Last().body, Posted(expected));
}

// A refused batch is asked for again every 500 ms; offline it is given up, its parts failed.
TEST_F(MapCacheBulkTest, RefusedBatchRetriesEveryHalfSecond)
{
    ASSERT_TRUE(Grab(Row(2))); // no map service address: refused
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}}));
    ASSERT_TRUE(Serve());
    Elapse(499);
    EXPECT_EQ(m_Server.RequestCount(), 0u) << "not before 500 ms";
    Elapse(1);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    EXPECT_EQ(m_Server.Last().body, Posted(Row(2)));
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}, {1, 50}, {2, kStoreFailed}}));

    Locator().m_Urls.clear();
    ASSERT_TRUE(Grab(Row(2, 10)));
    Locator().m_Available.clear();
    Elapse(500);
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}, {1, 50}, {2, -3}}));
    EXPECT_TRUE(m_pTimer->IsIdle()) << "no retry left";
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    // Given up, the tiles are no longer pending: asked for again, they are fetched.
    EXPECT_FALSE(m_pCache->IsDataExpected());
    Locator().m_Available.insert(1);
    Locator().m_Urls[1] = m_Server.Url("");
    ASSERT_TRUE(Grab(Row(2, 10)));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Recorder->Get().back(), Report(2, kStoreFailed));
    EXPECT_EQ(m_Server.RequestCount(), 2u);
}

// A batch waiting for its retry is still the download's: cancelled, its parts fail and end the
// download, and they are no longer pending.
TEST_F(MapCacheBulkTest, CancelledRetryEndsTheDownload)
{
    ASSERT_TRUE(Grab(Row(2))); // no map service address: refused
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}}));
    m_pCache->CancelAllRequests();
    EXPECT_EQ(m_Recorder->Get(), (Reports{{0, 1}, {1, 50}, {2, -3}}));
    EXPECT_TRUE(m_pTimer->IsIdle()) << "no retry left";
    EXPECT_FALSE(m_pCache->IsDataExpected());
}

// The end comes only after the last batch was asked for: a batch waiting for its retry holds it
// back while the batches before it finish.
TEST_F(MapCacheBulkTest, EndsOnlyAfterTheLastBatchWasRequested)
{
    ASSERT_TRUE(Serve());
    const auto lookups = std::make_shared<std::atomic<int>>(0);
    Locator().m_Withhold = [lookups](int id) { return id == 1 && ++*lookups == 2; };
    ASSERT_TRUE(Grab(Row(21))); // batches of 20 and 1: the second finds no address once
    // The first reply's end publishes once its 20 parts were reported.
    ASSERT_TRUE(qortest::Eventually([&] { return Storage().m_nPublished.load() > 0; }));
    EXPECT_FALSE(m_Recorder->Finished()) << "ended before the last batch was requested";
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Server.RequestCount(), 2u);
    EXPECT_EQ(m_Server.Last().body, Posted(std::vector<uint32>{Row(21).back()}));
    const Reports heard = m_Recorder->Get();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const Report& r) { return r.first == 2; }), 1);
    EXPECT_EQ(heard.back(), Report(2, kStoreFailed));
}

// The end carries the result of the last part reported, whatever came before: a failed batch
// followed by a stored one ends with 0, the reverse with the failure.
TEST_F(MapCacheBulkTest, EndsWithTheLastPartsResult)
{
    constexpr int kNotFound = -24;
    const struct {
        int firstStatus, lastStatus, result;
    } cases[] = {{404, 200, 0}, {200, 404, kNotFound}};
    ASSERT_TRUE(Serve());
    Storage().m_bTakeParts = true;
    uint32 x0 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstStatus);
        const size_t before = m_Server.RequestCount();
        m_Server.Handle("/tilemap_maps7", [this, c, before](const httplib::Request&, httplib::Response& res) {
            // Counted with this request: the first of the case is the first batch's.
            res.status = m_Server.RequestCount() == before + 1 ? c.firstStatus : c.lastStatus;
            res.set_header("X-Q47-ENCODING", "Chunked");
        });
        Storage().m_nPublished = 0;
        const auto lookups = std::make_shared<std::atomic<int>>(0);
        Locator().m_Withhold = [lookups](int id) { return id == 1 && ++*lookups == 2; };
        m_Recorder = std::make_shared<Recorder>();
        ASSERT_TRUE(Grab(Row(21, x0))); // the second batch waits for its retry
        ASSERT_TRUE(qortest::Eventually([&] { return Storage().m_nPublished.load() > 0; }));
        ASSERT_TRUE(Finished());
        EXPECT_EQ(m_Recorder->Get().back(), Report(2, c.result));
        EXPECT_EQ(m_Server.RequestCount() - before, 2u);
        x0 += 21;
    }
    Locator().m_Withhold = nullptr;
}

// Whichever allocation fails, the download lets go of what it held once it is cancelled: a
// downloader whose holder could not be made is deleted, not leaked with the transfer hook.
TEST_F(MapCacheBulkTest, FailedAllocationLeaksNoDownloader)
{
    // No map service address: the batch waits for its retry, and no other thread allocates.
    for (uint32 k = 1;; ++k) {
        SCOPED_TRACE(k);
        pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer = pz::make_shared<qortest::NullTransfer>();
        ASSERT_TRUE(transfer);
        const pz::weak_ptr<pz::HTTPConnectionPool::ITransfer> held(transfer);
        const pz::vector<uint64> ids = Ids(Row(1, k));
        const dp::TAsyncOpCallback callback = Recorder::Callback(m_Recorder);
        uint64 refused = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(k));
            EXPECT_TRUE(m_pCache->GrabTiles(ids, callback, transfer));
            refused = faults.Refused();
        }
        m_pCache->CancelAllRequests();
        transfer.reset();
        EXPECT_TRUE(held.expired());
        if (refused == 0)
            break;
    }
}

} // namespace MapCacheBulk_test
} // namespace

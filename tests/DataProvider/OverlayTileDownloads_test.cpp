#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>

#include "support/Eventually.h"
#include "support/OverlayDownloadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OverlayTileDownloads_test {


constexpr uint32 kParam = 3;

using FakeDownloader = qortest::FakeOverlayTilesDownloader;
using Heard = qortest::HeardCodes;

class OverlayTileDownloadsTest : public qortest::OverlayDownloadTest {
protected:
    // Real downloaders whose requests reach the server and stay there; the returned transfer
    // hook sees them.
    pz::shared_ptr<qortest::CountingTransfer> UseSilentServer()
    {
        m_Server.Silent("/svc/overlays/data");
        Locator().m_Urls[11] = m_Server.Url("/svc");
        auto transfer = pz::make_shared<qortest::CountingTransfer>();
        Locator().m_Stats[15] = transfer; // the overlays count with service 15
        Register(dp::online::CDownloader::GetRequestType(6, kParam, 1));
        m_pProvider->real = true;
        return transfer;
    }
    static dp::COverlayTilesDownloader* DownloaderOf(const pz::shared_ptr<void>& handle)
    {
        return static_cast<dp::COverlayDataProvider::TDldState*>(handle.get())->Get().downloader;
    }
    static bool Never() { return false; }
};

TEST_F(OverlayTileDownloadsTest, NothingToStartGivesAnEmptyHandleAndNoCallback)
{
    struct Case {
        const char* name;
        bool online;
        FakeDownloader::EMode mode;
        std::vector<uint32> tiles;
    };
    m_pCache->cached = {0x81, 0x82};
    const Case cases[] = {
        {"offline", false, FakeDownloader::eLater, {0x83}},
        {"every tile cached", true, FakeDownloader::eLater, {0x81, 0x82, 0x81}},
        {"no tiles", true, FakeDownloader::eLater, {}},
        {"the request refused", true, FakeDownloader::eRefuse, {0x83}},
    };
    for (const Case& c : cases) {
        if (!c.online)
            Locator().m_Available.clear();
        else
            Locator().m_Available.insert(11);
        m_pProvider->mode = c.mode;
        Heard heard;
        pz::vector<uint32> tiles;
        for (uint32 t : c.tiles)
            tiles.push_back(t);
        const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(tiles, heard.Callback());
        EXPECT_FALSE(handle) << c.name;
        EXPECT_EQ(m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()), 0) << c.name;
        m_pProvider->CancelDownloadTiles(handle);
        EXPECT_TRUE(heard.Codes().empty()) << c.name;
    }
    EXPECT_EQ(m_pProvider->made, 1) << "only the refused request was issued";
}

// Each missing tile once, greatest id first, as plain tile requests.
TEST_F(OverlayTileDownloadsTest, MissingTilesAreRequestedOnceInDescendingOrder)
{
    m_pCache->cached = {0x87};
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x85, 0x89, 0x87, 0x85}, heard.Callback());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(m_pProvider->last);
    std::vector<uint64> ids;
    for (const dp::online::TReqTile& t : m_pProvider->last->batch) {
        ids.push_back(t.m_tileId);
        EXPECT_EQ(t.m_levelHint, 0xFFFFFFFFu);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.m_hash), 32), std::string(32, '\0'));
    }
    EXPECT_EQ(ids, (std::vector<uint64>{0x89, 0x85}));
    EXPECT_EQ(std::string(m_pProvider->last->GetRequestDetails().GetPtr()), "overlays_3_dld_tiles");
    EXPECT_TRUE(InProgress(handle));
    // Cancelling changes no state: only the completion ends the download.
    m_pProvider->CancelDownloadTiles(handle);
    EXPECT_TRUE(InProgress(handle));
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    pooled->HttpRequestCompleted(-7);
    EXPECT_EQ(m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()), -7);
    EXPECT_EQ(heard.Codes(), std::vector<int>{-7});
}

// keepWaiting runs without the state's lock: another thread takes it meanwhile, and the
// completion that keepWaiting brings about ends the wait.
TEST_F(OverlayTileDownloadsTest, KeepWaitingRunsWithoutTheStatesLock)
{
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    bool lockFree = false;
    const int code = m_pProvider->WaitDownloadTiles(handle, [&]() {
        // The deadline bounds a hang only; a thread that stays blocked is left behind.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> other = answer->get_future();
        std::thread reader([answer, handle] { answer->set_value(InProgress(handle)); });
        lockFree = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (lockFree)
            reader.join();
        else
            reader.detach();
        pooled->HttpRequestCompleted(-5);
        return true;
    });
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(code, -5);
    EXPECT_EQ(heard.Codes(), std::vector<int>{-5});
}

// A completion that comes inside Request itself is not overwritten by the request's start: the
// wait ends with its code and the callback ran once.
TEST_F(OverlayTileDownloadsTest, ACompletionInsideTheRequestEndsTheDownload)
{
    m_pProvider->mode = FakeDownloader::eInside;
    m_pProvider->code = -12;
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    ASSERT_FALSE(InProgress(handle)) << "the wait would never end";
    EXPECT_EQ(m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()), -12);
    EXPECT_EQ(heard.Codes(), std::vector<int>{-12});
}

// A failed transfer still ends the download: both waiters wake with its code, and the callback
// hears it once the state's lock is free (a read of the state from another thread would hang).
TEST_F(OverlayTileDownloadsTest, AFailedTransferWakesEveryWaiterAndCallsBackOutsideTheLock)
{
    for (int code : {-1, -3, -23}) {
        SCOPED_TRACE(code);
        m_pProvider->mode = FakeDownloader::eLater;
        const dp::COverlayDataProvider::TDldState* state = nullptr;
        std::vector<int> heard;
        bool readElsewhere = false;
        const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, [&](int result) {
            heard.push_back(result);
            auto read = std::async(std::launch::async, [&] { return state->Get().inProgress; });
            readElsewhere = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready && !read.get();
        });
        ASSERT_TRUE(handle);
        state = static_cast<const dp::COverlayDataProvider::TDldState*>(handle.get());
        std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
        auto first = std::async(std::launch::async, [&] { return m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()); });
        auto second = std::async(std::launch::async, [&] { return m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()); });
        ASSERT_TRUE(qortest::Eventually([&] { return state->GetWaitersCount() == 2; }));
        pooled->HttpRequestCompleted(code);
        EXPECT_EQ(first.get(), code);
        EXPECT_EQ(second.get(), code);
        EXPECT_EQ(heard, std::vector<int>{code});
        EXPECT_TRUE(readElsewhere);
    }
}

TEST_F(OverlayTileDownloadsTest, RequestDetailsNameTheOverlay)
{
    const dp::COverlayTilesDownloader downloader(6, 3076010, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(),
                                                 pz::shared_ptr<dp::online::CTilesDownloader::IListener>(),
                                                 pz::shared_ptr<dp::COverlayDataProvider::TDldState>());
    EXPECT_EQ(std::string(downloader.GetRequestDetails().GetString()), "overlays_3076010_dld_tiles");
}

// A completion of 0 that brought no valid status stored no tile: the download ends as failed,
// with the code the tiles downloader failed its tiles with.
TEST_F(OverlayTileDownloadsTest, ASuccessThatBroughtNoStatusEndsAsFailed)
{
    m_pProvider->mode = FakeDownloader::eInside;
    m_pProvider->code = 0;
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    EXPECT_EQ(m_pProvider->WaitDownloadTiles(handle, pz::function<bool>()), pz::eHttpReadWriteError);
    EXPECT_EQ(heard.Codes(), std::vector<int>{pz::eHttpReadWriteError});
}

// With keepWaiting false the wait cancels the pool's request at its first time-out and returns
// what the cancelled request reports.
TEST_F(OverlayTileDownloadsTest, AWaitThatStopsWaitingCancelsAndReturnsTheCancelledCode)
{
    const auto transfer = UseSilentServer();
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    int asked = 0;
    const int code = m_pProvider->WaitDownloadTiles(handle, [&]() {
        ++asked;
        return false;
    });
    EXPECT_EQ(code, pz::eHttpCancelled);
    EXPECT_GE(asked, 1);
    EXPECT_EQ(heard.Codes(), std::vector<int>{pz::eHttpCancelled});
    EXPECT_EQ(transfer->Details(), std::vector<std::string>{"overlays_3_dld_tiles"});
}

// A download whose completion is in no longer owns its downloader's address: a later batch may
// carry it, and a late cancel (a search cancelled after its download ended) must leave that alone.
TEST_F(OverlayTileDownloadsTest, ACancelAfterTheCompletionLeavesALaterBatchAlone)
{
    UseSilentServer();
    Heard heard;
    const pz::shared_ptr<void> later = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(later);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    auto ended = pz::make_shared<dp::COverlayDataProvider::TDldState>();
    ended->Update([&](dp::TDldProcessState& s) {
        s.downloader = DownloaderOf(later);
        s.result = 0;
        s.inProgress = false;
    });
    m_pProvider->CancelDownloadTiles(pz::shared_ptr<void>(ended, ended.get()));
    EXPECT_TRUE(InProgress(later));
    EXPECT_TRUE(heard.Codes().empty());
    EXPECT_EQ(m_pProvider->WaitDownloadTiles(later, Never), pz::eHttpCancelled);
    EXPECT_EQ(heard.Codes(), std::vector<int>{pz::eHttpCancelled});
}

// Two batches out at once, two downloaders: a cancel ends its own batch's request only, of
// whatever request type, and the other batch goes on until it is cancelled in turn.
TEST_F(OverlayTileDownloadsTest, ACancelEndsOnlyItsOwnBatch)
{
    UseSilentServer();
    Heard first, second;
    const pz::shared_ptr<void> a = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, first.Callback());
    const pz::shared_ptr<void> b = m_pProvider->DownloadTiles(pz::vector<uint32>{0x82}, second.Callback());
    ASSERT_TRUE(a && b);
    ASSERT_NE(DownloaderOf(a), DownloaderOf(b));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2; }));
    int asked = 0;
    const int code = m_pProvider->WaitDownloadTiles(a, [&]() {
        // A cancel that misses its batch would leave the wait for ever: after 5 s end them all.
        if (++asked > 50)
            pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        return false;
    });
    EXPECT_EQ(code, pz::eHttpCancelled);
    EXPECT_LE(asked, 50) << "the cancel missed its own batch";
    EXPECT_TRUE(InProgress(b)) << "the cancel ended another batch";
    EXPECT_TRUE(second.Codes().empty());
    EXPECT_EQ(first.Codes(), std::vector<int>{pz::eHttpCancelled});
    m_pProvider->CancelDownloadTiles(b);
    EXPECT_EQ(m_pProvider->WaitDownloadTiles(b, pz::function<bool>()), pz::eHttpCancelled);
    EXPECT_EQ(second.Codes(), std::vector<int>{pz::eHttpCancelled});
}

// keepWaiting is first asked at the first 100 ms time-out; answering false cancels, and the wait
// goes on, asking again at the next time-out, until the cancelled request reports (here from
// inside that second ask).
TEST_F(OverlayTileDownloadsTest, AWaitGoesOnAfterItsCancelUntilTheCompletion)
{
    Heard heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> asks;
    const Clock::time_point start = Clock::now();
    const int code = m_pProvider->WaitDownloadTiles(handle, [&]() {
        asks.push_back(Clock::now() - start);
        if (asks.size() == 2)
            pooled->HttpRequestCompleted(pz::eHttpCancelled);
        return false;
    });
    EXPECT_EQ(code, pz::eHttpCancelled);
    ASSERT_EQ(asks.size(), 2u) << "the wait ended at its cancel, or asked after the completion";
    EXPECT_GE(asks[0], std::chrono::milliseconds(90));
    EXPECT_GE(asks[1] - asks[0], std::chrono::milliseconds(90));
    EXPECT_EQ(heard.Codes(), std::vector<int>{pz::eHttpCancelled});
}

TEST_F(OverlayTileDownloadsTest, CheckAndDownloadTileAnswersWhatTheCacheCanDeliver)
{
    const dp::TTileId tile = 0x1234, ancestor = 0x91;
    m_pCache->best = 0;
    EXPECT_EQ(m_pProvider->CheckAndDownloadTile(tile), 0u);
    m_pCache->best = m_pProvider->MakeCacheTileId(ancestor);
    EXPECT_EQ(m_pProvider->CheckAndDownloadTile(tile), ancestor);
}

// A caller that read the reduce level once for many ids hands it over: a deeper id is reduced to
// that level, one at it or above is asked as it is.
TEST_F(OverlayTileDownloadsTest, CheckAndDownloadTileReducesToTheGivenLevel)
{
    const dp::TTileId cell = 0x843; // level 2, column 3, row 1
    m_pCache->best = m_pProvider->MakeCacheTileId(0x91);
    const struct {
        dp::TTileLevel level;
        dp::TTileId asked;
    } cases[] = {{1, qttools::TTileIdOps64::BuildParentId64(cell, 1)}, {2, cell}, {7, cell}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.level));
        EXPECT_EQ(m_pProvider->CheckAndDownloadTile(cell, c.level), dp::TTileId(0x91));
        EXPECT_EQ(m_pCache->askedBest, m_pProvider->MakeCacheTileId(c.asked));
    }
}

TEST_F(OverlayTileDownloadsTest, TilesLoadedFromTheCacheAreNewAndOutsideTheTable)
{
    std::vector<std::string> order;
    std::vector<dp::TTilePtr> got;
    const auto load = [&] {
        return m_pProvider->LoadTileFromCache(
            0x81,
            [&](pz::shared_ptr<dp::ITile> tile, bool processed) {
                order.push_back(std::string("loaded ") + (processed ? "1" : "0"));
                EXPECT_EQ(tile, got.back());
            },
            [&](pz::shared_ptr<dp::ITile> tile) {
                order.push_back("got");
                got.push_back(tile);
            });
    };
    const dp::TTilePtr first = load(), second = load();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(dynamic_cast<dp::COverlayTile*>(first.get()));
    EXPECT_FALSE(m_pProvider->GetCachedTile(0x81));
    EXPECT_EQ(order, (std::vector<std::string>{"got", "loaded 0", "got", "loaded 0"}));
}

} // namespace OverlayTileDownloads_test
} // namespace

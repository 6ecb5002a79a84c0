/*
 * Runs six tile downloaders through RetryRequest at the same time and checks on which thread their
 * listeners are called. The test's own thread moves a fake clock and fires the main timer, and so
 * asks the retry question; once the pool has taken a request, transfer threads bring the reports.
 * Each downloader has its own listener, whose records are guarded by a mutex because both kinds of
 * thread touch it.
 */
#include "../../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"

#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "support/Eventually.h"
#include "support/OnlineDownloaderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace TilesDownloaderThreads_test {

using dp::online::CDownloader;
using dp::online::CTilesDownloader;
using dp::online::TReqTile;
using dp::online::TReqTiles;

// Notes the thread of every call and the tiles heard of.
class ThreadListener : public CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp, const pz::BinMem&) override { Note(id); }
    void OnTileUnchanged(dp::TTileId id, dp::TDatasetTimestamp) override { Note(id); }
    void OnTileDownloadFailed(dp::TTileId id, int) override { Note(id); }
    bool CanRetryTileDownload() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_AskedOn.insert(std::this_thread::get_id());
        return true;
    }
    // Copies under the lock, so the test can look while transfer threads still add.
    std::vector<dp::TTileId> Heard() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }
    std::set<std::thread::id> ReportThreads() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ReportedOn;
    }
    std::set<std::thread::id> AskThreads() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_AskedOn;
    }

private:
    void Note(dp::TTileId id)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.push_back(id);
        m_ReportedOn.insert(std::this_thread::get_id());
    }
    mutable std::mutex m_Mutex;
    // A vector, so a tile reported twice shows up twice in the comparison.
    std::vector<dp::TTileId> m_Heard;
    mutable std::set<std::thread::id> m_AskedOn;
    std::set<std::thread::id> m_ReportedOn;
};

class TilesDownloaderThreadsTest : public qortest::OnlineDownloaderTest {
protected:
    void TearDown() override
    {
        // Waiting retry steps go first, since they hold downloaders that could still be sent; the
        // real clock comes back after the requests have ended.
        pz::EmulTimer::CancelSingleShot(CTilesDownloader::RetryKey());
        EndRequests();
        pz::MultiTimer::SetNowFunc(nullptr);
        OnlineDownloaderTest::TearDown();
    }
    // The clock counts in microseconds: 101000 makes 101 ms, just over the retry's 100 ms.
    static int64 Now() { return s_nNow.load(); }
    static inline std::atomic<int64> s_nNow{0};
};

// Several downloaders retried at once: the retry question on the API thread (the test's), every
// report on a transfer thread, each tile of each batch heard of exactly once.
TEST_F(TilesDownloaderThreadsTest, ReportsOnTransferThreadsRetryOnTheApiThread)
{
    constexpr int kDownloaders = 6;
    payloadwriter::TilesStatusFields status;
    status.datasetTimeMs = 1700000000000ull;
    // One batch meets four cases: 81 is unchanged, 82 comes as a plain chunk, 83 as an LZMA chunk,
    // and 84 is missing from the reply, so it is reported at completion.
    status.unchanged = {0x81};
    m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status)) +
                                             qortest::MirtaChunk(payloadwriter::WriteTileRecord(0x82, "", "x")) +
                                             qortest::MirtaLzmaChunk(payloadwriter::WriteTileRecord(0x83, "", "y")));
    Locator().m_Urls[11] = m_Server.Url("/svc");
    Register(CDownloader::GetRequestType(6, 3, 1));
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);
    pz::MultiTimer::SetNowFunc(&Now);
    s_nNow = 1000000;

    std::vector<pz::shared_ptr<ThreadListener>> listeners;
    // The retry steps share the holder, so the test sees its inner pointer become empty when the
    // pool takes the downloader.
    std::vector<pz::shared_ptr<pz::unique_ptr<CTilesDownloader>>> holders;
    for (int i = 0; i < kDownloaders; ++i) {
        listeners.push_back(pz::make_shared<ThreadListener>());
        holders.push_back(pz::make_shared<pz::unique_ptr<CTilesDownloader>>(
            new CTilesDownloader(6, 3, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listeners.back())));
        TReqTiles tiles;
        for (dp::TTileId id : {0x81, 0x82, 0x83, 0x84})
            tiles.insert(TReqTile(id));
        CTilesDownloader::RetryRequest(holders.back(), tiles);
    }
    // The pool runs two requests of a type at a time; the others wait in its list or retry.
    ASSERT_TRUE(qortest::Eventually([&] {
        s_nNow += 101000;
        // The timer runs its due steps inside this call, on the test's thread.
        timer->TimerEvent();
        for (const auto& h : holders)
            if (*h)
                return false;
        return true;
    }));
    // An empty holder means accepted, not finished, so the reports are waited for separately.
    for (const auto& l : listeners)
        ASSERT_TRUE(qortest::Eventually([&] { return l->Heard().size() >= 4; }));
    const std::thread::id api = std::this_thread::get_id();
    for (const auto& l : listeners) {
        std::vector<dp::TTileId> heard = l->Heard();
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, (std::vector<dp::TTileId>{0x81, 0x82, 0x83, 0x84}));
        // Equality also fails if the question was never asked.
        EXPECT_EQ(l->AskThreads(), std::set<std::thread::id>{api});
        EXPECT_EQ(l->ReportThreads().count(api), 0u);
    }
}

} // namespace TilesDownloaderThreads_test
} // namespace

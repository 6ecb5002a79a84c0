// The online cache's bulk fetch for offline use: its batches go straight to downloaders of their
// own, whose results a listener of the operation stores through the cache and counts.
#include "OnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/SyncReleasePtr.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace dp {
namespace cache {

bool COnlineCache::GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> done,
                             pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
{
    // The progress count of one grab, shared by the call and every downloader it makes; its
    // reports come on the transfer threads.
    class TListener : public online::CTilesDownloader::IListener {
    public:
        TListener(pz::function<void, TAsyncOpStatus, int> done, pz::shared_ptr<COnlineCache> cache)
            : m_Done(std::move(done)), m_Cache(std::move(cache))
        {
        }
        ~TListener() override
        {
            pz::function<void, TAsyncOpStatus, int> done;
            {
                std::lock_guard<std::mutex> lock(m_ReportSync);
                std::swap(done, m_Done);
            }
            if (done && m_DoneCount.load() > 0)
                done(eAsyncOpFinished, m_Result.load());
            // Released last by a transfer thread, the cache must still end on the API thread.
            pz::SyncReleasePtr(std::move(m_Cache));
        }
        void OnTileDownloaded(TTileId id, TDatasetTimestamp stamp, const pz::BinMem& data) override
        {
            m_Cache->OnTileDownloaded(id, stamp, data);
            Report();
        }
        void OnTileUnchanged(TTileId id, TDatasetTimestamp stamp) override
        {
            // The cache's own handling: restamp (logging a failure), then out of flight.
            m_Cache->OnTileUnchanged(id, stamp);
            Report();
        }
        void OnTileDownloadFailed(TTileId, int error) override
        {
            m_Result = error;
            Report();
        }
        bool CanRetryTileDownload() const override { return m_Cache->CanRetryTileDownload(); }

        void Expect(uint32 count) { m_Total += count; }
        void Skip() { --m_Total; }

    private:
        void Report()
        {
            const uint32 reported = ++m_DoneCount;
            pz::function<void, TAsyncOpStatus, int> done;
            std::lock_guard<std::mutex> lock(m_ReportSync);
            const uint32 total = m_Total.load();
            if (!m_Done)
                return;
            if (reported == total) {
                std::swap(done, m_Done);
                done(eAsyncOpFinished, m_Result.load());
                return;
            }
            // Read again under the lock: reports of two transfers may take it out of order.
            const uint32 now = m_DoneCount.load();
            if (now >= total)
                return;
            const uint32 percent = uint32(uint64(now) * 100 / total);
            if (percent != m_LastPercent) {
                m_LastPercent = percent;
                m_Done(eAsyncOpProgress, int(percent));
            }
        }

        // Guards the callback and the last percentage: reports of several transfers meet here.
        std::mutex m_ReportSync;
        pz::function<void, TAsyncOpStatus, int> m_Done;
        pz::shared_ptr<COnlineCache> m_Cache;
        std::atomic<uint32> m_Total{0};
        std::atomic<uint32> m_DoneCount{0};
        uint32 m_LastPercent = 0;
        std::atomic<int> m_Result{0};
    };

    const uint32 batchSize = GrabBatchSize(ids.size());
    if (!IsOnline()) {
        done(eAsyncOpStarted, 0);
        done(eAsyncOpFinished, -25);
        return true;
    }
    pz::shared_ptr<TListener> listener = pz::make_shared<TListener>(done, shared_from_this());
    if (!listener) {
        done(eAsyncOpStarted, 0);
        done(eAsyncOpFinished, -14);
        return true;
    }
    pz::Time now;
    now.SetUniversalTime();
    const bool direct = IsDatasetValid(now);
    if (!direct)
        RequestInfo();
    const uint64 nowSeconds = uint64(now.GetTime() / 1000000);
    listener->Expect(uint32(ids.size()));
    if (!transfer) {
        CDataProviderController* controller = CDataProviderController::GetInstance();
        if (CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr)
            transfer = location->GetTransferStats(m_ProviderId);
    }
    const pz::shared_ptr<online::CTilesDownloader::IListener> downloaderListener(listener);
    bool sent = false;
    online::TReqTiles batch;
    for (size_t i = 0; i < ids.size(); ++i) {
        const TTileId id = ids[i];
        uint32 stamp = 0;
        if (IsTileCached(id, stamp, nullptr) && uint64(stamp) >= nowSeconds)
            listener->Skip();
        else
            batch.insert(online::TReqTile(id));
        if (batch.size() < batchSize && !(id == ids.back() && !batch.empty()))
            continue;
        // The generic downloader whatever the source: a grab asks for its tiles in batches. Owned
        // before the holder is made: a holder that cannot be had leaves it here, deleted, not leaked
        // with its hold on the listener.
        pz::unique_ptr<online::CTilesDownloader> downloader(
            new online::CTilesDownloader(m_ProviderId, m_ParamId, transfer, downloaderListener));
        pz::shared_ptr<pz::unique_ptr<online::CTilesDownloader>> holder =
            downloader ? pz::make_shared<pz::unique_ptr<online::CTilesDownloader>>()
                       : pz::shared_ptr<pz::unique_ptr<online::CTilesDownloader>>();
        if (holder)
            *holder = std::move(downloader);
        if (!sent)
            done(eAsyncOpStarted, 1);
        sent = true;
        if (!holder || !*holder) {
            // No downloader to report them: the batch fails here.
            for (const online::TReqTile& tile : batch)
                listener->OnTileDownloadFailed(tile.m_tileId, -14);
        } else if (!direct) {
            online::CTilesDownloader::RetryRequest(holder, std::move(batch));
        } else if ((*holder)->Request(std::move(batch))) {
            // Moved, not copied: a copy refused its memory would come out empty and the batch
            // would be lost without a report.
            (void)holder->release();
        } else {
            // The refused batch is pending in the downloader already: handed over again, the
            // retry would swap it with itself every step and never send it.
            online::CTilesDownloader::RetryRequest(holder, online::TReqTiles());
        }
        batch = online::TReqTiles();
    }
    listener.reset();
    if (!sent) {
        done(eAsyncOpStarted, 0);
        done(eAsyncOpFinished, -35);
    }
    return true;
}

} // namespace cache
} // namespace dp

// The map cache's bulk download for offline use: the tiles of a list that are not stored yet go
// straight from the pending set into batches of their own, past the request queue, and one
// counter of finished parts reports start, progress and the outcome through one callback.
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>

#include "MapDownloader.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace dp {
namespace cache {

namespace mapcachebulk_detail {

// As in the on-demand requests: a resource walk longer than the levels 0..12 met a cycle.
constexpr uint32 kMaxResourceSteps = 13;
// The downloader's code for parts it never got to.
constexpr int kPartAbandoned = -3;

CDataProviderController::IDataLocation* Location()
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    return controller ? controller->GetDataLocation() : nullptr;
}

} // namespace mapcachebulk_detail

bool CMapCache::DownloadMissingTiles(pz::vector<uint64> tileIds, TAsyncOpCallback callback,
                                     pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
{
    // Overlapping areas bring the same tiles: each is asked for once.
    std::sort(tileIds.begin(), tileIds.end());
    tileIds.erase(std::unique(tileIds.begin(), tileIds.end()), tileIds.end());
    return GrabTiles(tileIds, std::move(callback), std::move(transfer));
}

void CMapCache::AddBulkTile(uint32 tileId, pz::set<uint32>& batch, int& result)
{
    bool added;
    {
        pz::ThreadSyncLock lock(m_requestSync);
        added = m_pendingTiles.insert(tileId).second;
    }
    if (added)
        batch.insert(tileId);
    else
        result = -10;
}

bool CMapCache::GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> progress,
                          pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
{
    using namespace mapcachebulk_detail;

    // The progress counter of one bulk download, shared by the call and its downloaders; its
    // reports come on the transfer threads. While batches are still being sent the part total
    // holds one unit more, so that a fast first batch cannot report the end early.
    class TListener : public CMapDownloader::IListener {
    public:
        explicit TListener(pz::function<void, TAsyncOpStatus, int> callback)
            : m_totalParts(1), m_callback(std::move(callback))
        {
        }
        ~TListener() override
        {
            pz::function<void, TAsyncOpStatus, int> callback = TakeCallback();
            if (callback && m_doneParts.load() > 0)
                callback(eAsyncOpFinished, m_lastResult.load());
        }
        void OnTileDownloaded(uint32, int result) override
        {
            m_lastResult = result;
            const int32 done = ++m_doneParts;
            if (done == m_totalParts.Get()) {
                Complete();
                return;
            }
            std::lock_guard<std::mutex> lock(m_sync);
            if (!m_callback)
                return;
            // Of the parts counted so far: the total grows while batches are being sent. Read again
            // under the lock: reports of two transfers may take it out of order.
            const int32 total = m_totalParts.Get();
            const int32 now = m_doneParts.load();
            if (now >= total)
                return;
            const int32 percent = int32(int64(now) * 100 / total);
            if (percent != m_lastPercent) {
                m_lastPercent = percent;
                m_callback(eAsyncOpProgress, percent);
            }
        }
        // Every batch has been requested: the held unit goes, and when every counted part has
        // finished already, the end is reported here.
        void SendingDone()
        {
            const int32 total = m_totalParts.Add(-1) - 1;
            if (total > 0 && m_doneParts.load() == total)
                Complete();
        }
        pz::AtomicIntOps<pz::AtomicInt32>* Counter() { return &m_totalParts; }

        // The parts of a batch no downloader could be made for count as failed, as a dropped
        // downloader's do, and the storage is told so that they do not stay pending.
        void Abandon(const pz::set<uint32>& batch)
        {
            const pz::set<uint32> buildings = CMapDownloader::BuildingTiles(batch);
            m_totalParts.Add(int32(batch.size() + buildings.size()));
            const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
            CMapDownloader::CancelParts(reader.get(), batch, buildings, this, kPartAbandoned);
            if (reader)
                reader->AddTileDataFinished();
        }
    private:
        pz::function<void, TAsyncOpStatus, int> TakeCallback()
        {
            pz::function<void, TAsyncOpStatus, int> callback;
            std::lock_guard<std::mutex> lock(m_sync);
            std::swap(callback, m_callback);
            return callback;
        }
        // Exactly once: whoever takes the callback reports the end.
        void Complete()
        {
            if (pz::function<void, TAsyncOpStatus, int> callback = TakeCallback())
                callback(eAsyncOpFinished, m_lastResult.load());
        }

        pz::AtomicIntOps<pz::AtomicInt32> m_totalParts;
        std::atomic<int32> m_doneParts{0};
        std::atomic<int32> m_lastResult{0};
        // Guards the callback and the last percentage: reports of several transfers meet here.
        std::mutex m_sync;
        int32 m_lastPercent = 0;
        pz::function<void, TAsyncOpStatus, int> m_callback;
    };

    const auto report = [&progress](TAsyncOpStatus status, int value) {
        if (progress)
            progress(status, value);
    };
    const uint32 batchSize = BulkBatchSize(ids.size());
    if (!IsMapServiceOnline()) {
        report(eAsyncOpStarted, 0);
        report(eAsyncOpFinished, -25);
        return true;
    }
    pz::shared_ptr<TListener> listener = pz::make_shared<TListener>(progress);
    if (!listener) {
        report(eAsyncOpStarted, 0);
        report(eAsyncOpFinished, -14);
        return true;
    }
    if (!transfer)
        if (CDataProviderController::IDataLocation* location = Location())
            transfer = location->GetTransferStats(1);
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    int result = -35;
    bool sent = false;
    pz::set<uint32> batch;
    for (size_t i = 0; i < ids.size(); ++i) {
        const uint32 tileId = uint32(ids[i]);
        if (!IsHeaderValid(tileId, DBReader::eDBAccessShared)) {
            const size_t before = batch.size();
            AddBulkTile(tileId, batch, result);
            // A tile pending already brought its resource tiles along when it was asked for.
            // Unlike the on-demand requests, the storage zone tile is not fetched.
            uint32 resource = reader && batch.size() != before
                                  ? reader->GetResourceTileId(tileId, DBReader::eMapDataWholeTile)
                                  : tileId;
            for (uint32 step = 0; resource != tileId && step < kMaxResourceSteps; ++step) {
                if (!IsHeaderValid(resource, DBReader::eDBAccessShared))
                    AddBulkTile(resource, batch, result);
                const uint32 next = reader->GetResourceTileId(resource, DBReader::eMapDataWholeTile);
                if (next == resource)
                    break;
                resource = next;
            }
        }
        if (batch.size() < batchSize && !(ids[i] == ids.back() && !batch.empty()))
            continue;
        pz::unique_ptr<CMapDownloader> downloader(new CMapDownloader(transfer, listener));
        if (!sent)
            report(eAsyncOpStarted, 1);
        sent = true;
        pz::set<uint32> request;
        std::swap(request, batch);
        if (!downloader) {
            listener->Abandon(request);
            continue;
        }
        // The downloader holds and counts the batch before it is asked for: whatever refuses it,
        // the retry asks for these tiles, deleting it reports them, and the download cannot end
        // while a batch waits. A holder that cannot be made leaves the downloader here, deleted.
        downloader->Hold(std::move(request), listener->Counter());
        pz::shared_ptr<pz::unique_ptr<CMapDownloader>> holder = pz::make_shared<pz::unique_ptr<CMapDownloader>>();
        if (!holder)
            continue;
        *holder = std::move(downloader);
        // The first ask is the retry's: offline the downloader goes, refused it asks every 500 ms.
        CMapDownloader::RetryTilesRequest(holder);
    }
    listener->SendingDone();
    listener.reset();
    if (!sent) {
        report(eAsyncOpStarted, 0);
        report(eAsyncOpFinished, result);
    }
    return true;
}

} // namespace cache
} // namespace dp

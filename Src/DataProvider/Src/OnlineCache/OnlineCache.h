#pragma once
// The base of the online tile caches: the download half of the tile cache. It keeps the dataset
// state that the provider info record gives (stamp, expiry, hash validation), asks the info
// service again when it expires, queues missing and stale tiles, sends them in batches through
// the source's tiles downloader, hands results to the subclass for storage and tells the
// listener. Storage is the subclass's: SaveInfo, GetInfo, SaveTile, UpdateTileStamp and the
// storage side of ICache.
//
// Dataset state:  no dataset (stamp 0) -> request under way (expiry kExpiryPending)
//                 -> valid (expiry ahead) -> expired (tick marks the info due) -> under way ...
// All online caches tick together on one 50 ms timer of the main (API) thread.
#include "../InfoDownloader.h"
#include "../TilesDownloader/TilesDownloader.h"

#include <DataProvider/Cache/ICache.h>
#include <DataProvider/Cache/ProviderInfo.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Threads/ThreadSync.h>

#include <Platform/STL/unique_ptr.h>

#include <atomic>
#include <mutex>

namespace dp {
namespace cache {

class COnlineCache : public pz::enable_shared_from_this<COnlineCache>,
                     public ICache,
                     public online::CInfoDownloader::IListener,
                     public online::CTilesDownloader::IListener,
                     public pz::Timer::PTimerObserver {
public:
    // The provider's side: the cache's listener, not the downloaders'.
    using IListener = ICache::IListener;

    // The expiry while an info request is under way.
    static constexpr int64 kExpiryPending = 0x7FFFFFFFFFFFFFFFll;
    // The period of the shared tick, in ms.
    static constexpr uint32 kTickPeriod = 50;
    // Sources without an info service hold this stamp for kNoInfoValidity seconds at a time.
    static constexpr TDatasetTimestamp kNoInfoStamp = 0x7FFFFFFF;
    static constexpr int64 kNoInfoValidity = 2592000;
    // The level hint of a tile with no cached ancestor.
    static constexpr uint32 kNoHint = 0xFFFFFFFFu;

    // Registers the info and tile request types of the pair with the HTTP pool (for good).
    COnlineCache(uint32 providerId, uint32 paramId, uint32 (*getLevel)(uint64), uint64 (*getParent)(uint64, uint32));
    ~COnlineCache() override;

    // Reads the stored info and joins the shared tick timer. Always true.
    bool Init();

    // ---- ICache ----
    // One listener; a new one replaces the old, the param id is not used.
    void AddListener(pz::weak_ptr<IListener> listener, uint32 paramId) override;
    void RemoveListener(uint32 paramId) override;
    TTileId GetBestLoadableTileId(TTileId id, uint32 paramId, uint32& size, int flags) override;
    bool IsTileLoadable(TTileId id, bool noDownload, bool request, uint32& size) override;
    bool CheckTileDataValidity(TTileId id) override;
    void CancelAllRequests() override;
    bool IsDataExpected() const override;
    // Fetches the listed tiles for offline use in batches of their own, past the request queue;
    // start, progress and the outcome go to done. Always true.
    bool GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> done,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) override;
    // The grab's batch size for a list of count ids: about 25 requests for long lists.
    static uint32 GrabBatchSize(size_t count) { return count > 1274 ? uint32(count / 25) : 50u; }

    // ---- info downloader listener (transfer thread) ----
    // Posts the handling to the API thread; a cache gone by then is skipped.
    void OnInfoDownloaded(TDatasetTimestamp timestamp, uint32 validitySeconds, const pz::BinMem& record,
                          bool hashValidation) override;
    void OnInfoDownloadFailed(int error) override;
    // ---- tiles downloader listener (transfer thread) ----
    void OnTileDownloaded(TTileId id, TDatasetTimestamp stamp, const pz::BinMem& data) override;
    void OnTileDownloadFailed(TTileId id, int error) override;
    void OnTileUnchanged(TTileId id, TDatasetTimestamp stamp) override;
    // The dataset is valid and the source online.
    bool CanRetryTileDownload() const override;

    // ---- the subclass's storage ----
    virtual bool SaveInfo(const pz::BinMem& record) = 0;
    virtual void GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const = 0;
    virtual bool SaveTile(TTileId id, uint32 stamp, const pz::BinMem& data) = 0;
    virtual bool UpdateTileStamp(TTileId id, uint32 stamp) = 0;

    // The shared tick.
    void TimerEvent() override;

    // The storage unit times (the record's medium tile size / unit + 1); 0 keeps the cache's
    // page size (no custom block, no storage settings, or a size out of range).
    uint32 GetRecommendedPageSize(const pz::BinMem& info) const { return dp::GetRecommendedPageSize(info); }

    uint32 GetProviderId() const { return m_ProviderId; }
    uint32 GetParamId() const { return m_ParamId; }
    // The dataset state: its stamp (0: none) and expiry (kExpiryPending while a request is out).
    TDatasetTimestamp GetDatasetTimestamp() const { return m_DatasetTimestamp.load(); }
    pz::Time GetExpiry() const { return pz::Time(m_Expiry.load()); }

protected:
    // Tells the listener that the disk is full; the storage's out-of-space callback.
    void OutOfSpace();
    pz::shared_ptr<IListener> GetListener() const;

private:
    bool IsDatasetValid(const pz::Time& now) const;
    bool IsOnline() const;
    void RequestInfo();
    void CheckAndInitOnlineMode();
    // Step 1 of the tick: an expired dataset makes the info due.
    void CheckExpiry();
    void HandleInfo(TDatasetTimestamp timestamp, uint32 validitySeconds, const pz::BinMem& record,
                    bool hashValidation);
    bool AddTileToRequest(TTileId id, bool sendHash, bool noDownload, uint32 levelHint);
    void Enqueue(TTileId id, bool sendHash, uint32 levelHint);
    void RequestPendingTiles();
    void RemoveTileFromRequest(TTileId id);
    // Whether the tile is missing or stamped below the dataset.
    bool NeedsFetch(TTileId id) const;
    // The nearest cached ancestor with data (bit 63 kept), 0 when none; level, size and stamp
    // get its own.
    TTileId FindAncestorWithData(TTileId id, uint32& level, uint32& size, uint32& stamp) const;
    pz::unique_ptr<online::CTilesDownloader> MakeTilesDownloader();

    // The shared timer's observer in the cache's place; it ticks the cache through a weak
    // reference and leaves the timer on the API thread.
    class CTickProxy;

    const uint32 m_ProviderId;
    const uint32 m_ParamId;
    // The dataset state is the API thread's but read by lookups on other threads. Only the API
    // thread sends the info request and starts online mode.
    std::atomic<TDatasetTimestamp> m_DatasetTimestamp{0};
    std::atomic<int64> m_Expiry{0};
    std::atomic<bool> m_HashValidation{false};
    uint32 (*const m_GetLevel)(uint64);
    uint64 (*const m_GetParent)(uint64, uint32);
    pz::weak_ptr<IListener> m_Listener;
    mutable std::mutex m_ListenerSync;
    std::atomic<bool> m_OnlineModeStarted{false};
    std::atomic<bool> m_InfoRequestDue{false};
    pz::set<uint64> m_InFlight;
    online::TReqTiles m_RequestQueue;
    mutable pz::ThreadSync m_Sync;
    pz::shared_ptr<pz::EmulTimer> m_Timer;
    pz::shared_ptr<CTickProxy> m_TickProxy;

    static pz::weak_ptr<pz::EmulTimer> m_SharedTimer;
    static std::mutex m_SharedTimerSync;
};

} // namespace cache
} // namespace dp

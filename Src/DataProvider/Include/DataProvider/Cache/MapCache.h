#pragma once
// The map cache: the online cache of map database tiles. It keeps the tile headers of the map
// reader's clients (one header cache per access slot), requests missing tiles from the online map
// service in 5 ms batches, and tells the source-1 providers when the reader's storage has stored
// new tile data. Tile bytes are always read through the map reader; only headers stay in memory.
//
//   slot 0 -> header cache 1  (its one client thread, no lock)
//   slot 1 -> header cache 2  (its one client thread, no lock)
//   others -> header cache 0  (m_headerSync)
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <DataProvider/Cache/ICache.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>
#include <functional>

namespace dp {
namespace cache {

class CMapCache : public ICache,
                  public DBReader::ITileAccess,
                  public DBReader::IDBStorageListener,
                  public pz::EmulTimer::CancellableSingleShot<CMapCache> {
public:
    // A tile record's header as cached: valid (bit 0 of m_HeaderFlags) when the record could be
    // read and parsed; an invalid one stands for a tile without a record yet.
    struct TTileHeader : DBReader::TTileData {
        uint8 m_HeaderFlags;
        bool IsValid() const { return (m_HeaderFlags & 1u) != 0; }
    };

    // The HTTP pool's request type of every map tile request.
    static constexpr uint32 kRequestType = 0x1000002;
    // Missing tiles are gathered this long before one request carries them, in ms.
    static constexpr uint32 kBatchDelay = 5;
    static constexpr uint32 kLargeHeaderCache = 5000;
    static constexpr uint32 kSmallHeaderCache = 20;
    // A header is parsed from the first bytes of a record.
    static constexpr uint32 kHeaderReadSize = 128;

    // Empty: no header cache has room, no reader is made and no request type registered (Produce
    // does that).
    CMapCache();
    // Cancels the cache's map tile requests (when it registered their type) and its pending shots,
    // and lets its own reader go.
    ~CMapCache() override;
    CMapCache(const CMapCache&) = delete;
    CMapCache& operator=(const CMapCache&) = delete;

    // The process's map cache: its own reader when none exists, the shared header cache sized
    // large, the request type registered. With a maker set, the maker's cache instead (null from
    // the maker: empty).
    static pz::shared_ptr<CMapCache> Produce();
    // The maker hands over a new cache, or null.
    using TCreateCallback = std::function<CMapCache*()>;
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Sorts the list, drops duplicate ids and fetches the tiles not stored yet (GrabTiles); the
    // callback hears start, progress and the outcome. Always true.
    virtual bool DownloadMissingTiles(pz::vector<uint64> tileIds, TAsyncOpCallback callback,
                                      pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer);
    // The bulk download's batch size for a list of count tiles: about 25 requests for long lists.
    static uint32 BulkBatchSize(size_t count) { return count > 524 ? uint32(count / 25) : 20u; }

    // Makes the map cache's own reader over the newest world map and the online tile storage,
    // and registers it as the process-wide reader; empty (the failure logged) when it cannot.
    pz::shared_ptr<DBReader::CDBReader> InitDBReader();
    // The process-wide map reader; empty when none is registered.
    static pz::shared_ptr<DBReader::CDBReader> GetDBReader();
    // The tile's valid header (shared slot), else null. The record is the calling thread's own
    // copy, kept while that thread looks up at most 7 other tiles of this cache (a lookup of the
    // same tile refreshes it in place).
    virtual const DBReader::TTileData* GetDBTileHeader(uint64 tileId) const;

    // Drops every pending request mark and every cached header after a map database update.
    // The slot-0 and slot-1 caches are emptied by their own threads at their next lookup.
    virtual void FlushCaches();

    // The section of the param id's data: offset 0xFFFFFFFF and size 0 when it is absent (and,
    // after an assertion, for a param id that names no map data).
    static void GetOffsetAndSize(const DBReader::TTileData& header, uint32 paramId, uint32& offset, uint32& size);
    // Level 0..12 of a tile grid id.
    static uint32 GetLevel(uint32 tileId);
    // Moves queued ids into batch in ascending order until the queue is empty or more than
    // maximum were moved (so at most maximum + 1).
    static void TakeBatch(pz::set<uint32>& queue, int maximum, pz::set<uint32>& batch);

    // ---- ICache ----
    void AddListener(pz::weak_ptr<IListener> listener, uint32 paramId) override;
    void RemoveListener(uint32 paramId) override;
    // Flags 2: a known tile without the data gives 0; flags 4: nothing is requested.
    TTileId GetBestLoadableTileId(TTileId cacheId, uint32 paramId, uint32& size, int flags) override;
    // The nearest ancestor with data for the param id, its level and section size; 0 and level
    // 0xFFFFFFFF when none has.
    uint32 GetBestParentId(uint32 tileId, uint32 paramId, uint32& level, uint32& size) const;
    // Never: tile bytes are read through the map reader.
    bool IsTileLoadable(TTileId id, bool flag, bool requestWhenMissing, uint32& info) override;
    bool IsTileExpected(TTileId id) const override;
    // stamp gets 0; size is never written.
    bool IsTileCached(TTileId id, uint32& stamp, uint32* size) const override;
    bool IsTileZoneCached(TTileId id, TTileId& zone, uint32& zoneStamp) const override;
    bool CheckTileDataValidity(TTileId id) override;
    // Both the cache's GetTile and the map reader's.
    using DBReader::ITileAccess::GetTile;
    // The param id's section, out at its start; false when it is empty or could not be read whole.
    bool GetTile(TTileId cacheId, uint32 paramId, pz::BinMem& out, bool block) const override;
    // (1, 0xFFFFFFFF) the reader cleaned the file up, (1, 0) it owns the file but failed, (0, 0)
    // not the reader's file.
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double ratio, uint32 count) override;
    pz::StringW GetCacheFileType() const override;
    // 0 for a file of the reader's storage, -1 for any other.
    int64 GetCacheFileSize(const char16_t* path) const override;
    // The bulk download of the tiles not stored yet, in list order, past the request queue; an
    // empty transfer means the map service's. Always true: the outcome goes to progress.
    bool GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> progress,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) override;
    // Cancels the map tile requests in the pool and the downloaders' pending retries; the
    // pending tiles stay pending until the storage reports them.
    void CancelAllRequests() override;
    bool IsDataExpected() const override;

    // ---- DBReader::ITileAccess ----
    bool InitTileAccess(bool large, DBReader::TDBAccessSlot slot) override;
    // For the shared slots a copy of the calling thread's own, kept while that thread looks up at
    // most 7 other tiles of this cache (a lookup of the same tile refreshes it in place).
    const DBReader::TTileData* GetTile(uint32 tileId, bool& valid, DBReader::TDBAccessSlot slot) override;
    // False offline; otherwise every tile without a valid header is requested.
    bool RequestTiles(const pz::vector<uint32>& tiles, DBReader::TDBAccessSlot slot) override;

    // ---- DBReader::IDBStorageListener ----
    void NewTileFinished(uint32 tileId, bool buildingsPart, uint32 size) override;
    void NewTileCancelled(uint32 tileId, bool buildingsPart) override;
    void OutOfSpace() override;
    bool CanDeleteZone(uint32 zoneId) override;
    void ZoneDeleted(uint32 zoneId) override;
    void TileDiscarded(uint32 tileId) override;

protected:
    // Requests the tile's zone tile, its resource tiles and itself as far as their headers (in
    // the slot's cache) are missing; param id 4 also asks for a buildings part not fetched yet.
    // True when some request step ran.
    bool AddTileToRequest(const TTileHeader& header, DBReader::TDBAccessSlot slot, TParamId paramId);
    // Sends the queued tiles (the 5 ms shot, on the API thread).
    void SendRequest();
    // The bulk download's step for one tile without a valid header: made pending and added to
    // the batch, or, pending already, result gets -10.
    void AddBulkTile(uint32 tileId, pz::set<uint32>& batch, int& result);

private:
    using THeaderLru = pz::data_cache<TTileHeader, 1, uint32>;
    struct THeaderCache {
        THeaderCache() : lru(0, true, 0.5f) {}
        mutable THeaderLru lru;
        // The last header returned and the one before it.
        THeaderLru::iterator last = nullptr;
        THeaderLru::iterator previous = nullptr;
        // Set by a flush from another thread; the owning thread empties the cache at its next
        // lookup (caches 1 and 2 have no lock).
        std::atomic<bool> flushPending{false};
    };

    // The slot's cache: 1 for slot 0, 2 for slot 1, else 0.
    THeaderCache& CacheOf(DBReader::TDBAccessSlot slot) const;
    // The cached header (shortcut, then LRU) without reading or inserting; null when absent. The
    // caller holds m_headerSync for cache 0.
    const TTileHeader* FindTileHeader(THeaderCache& cache, uint32 tileId) const;
    // The header from the cache (the caller holds m_headerSync for cache 0); null when the cache
    // has no room.
    const TTileHeader* GetTileHeader(THeaderCache& cache, uint32 tileId) const;
    // A copy of the tile's header from the slot's cache, taking m_headerSync for cache 0 (and the
    // storage lock before it on a miss only); false (header zeroed with the id) when there is none.
    bool CopyTileHeader(uint32 tileId, DBReader::TDBAccessSlot slot, TTileHeader& header) const;
    bool IsHeaderValid(uint32 tileId, DBReader::TDBAccessSlot slot) const;
    // Reads and parses the record's first bytes into a zeroed header.
    void ReadTileHeader(uint32 tileId, TTileHeader& header) const;
    // Drops the header from cache 0 and its shortcut, under m_headerSync.
    void DropTileHeader(uint32 tileId);
    static void ClearCache(THeaderCache& cache);
    // Inserts into the pending set; a tile that was not pending is queued and a send armed.
    void RequestTile(uint32 tileId);
    void ScheduleTilesRequest();
    // The discarded tile's header goes and the discard is logged (API thread).
    void DiscardTileHeader(uint32 tileId);
    bool IsMapServiceOnline() const;
    // Whether the header has the param id's data by the section table; size gets its size.
    static bool HasData(const DBReader::TTileData& header, uint32 paramId, uint32& size);

    pz::map<uint32, pz::vector<pz::weak_ptr<IListener>>> m_listeners;
    mutable THeaderCache m_headerCaches[3];
    mutable pz::ThreadSync m_headerSync;
    std::atomic<bool> m_requestScheduled{false};
    pz::set<uint32> m_pendingTiles;
    pz::set<uint32> m_queuedTiles;
    mutable pz::ThreadSync m_requestSync;
    pz::shared_ptr<DBReader::CDBReader> m_reader;
    // Produce registered the request type: this cache's requests are cancelled with it.
    bool m_ownsRequests = false;
};

} // namespace cache
} // namespace dp

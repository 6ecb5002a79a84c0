#pragma once
// The base of every tile data provider: the table of the tiles it loaded, loads on the platform
// worker pool from the provider's cache, the listeners that hear of changed tiles, and the cache
// reports carried in batches to the API thread. One provider serves one (source, parameter) pair
// and registers itself with the controller in Init; it is always owned through a shared_ptr.
//
// The listeners are used in the engine's serial context only (the API thread's tick or a frame,
// both under the global engine lock); the cache's reports may come from any thread. The table has
// a lock of its own: the render thread loads tiles while the workers' height queries look them
// up. Loads run on workers and touch the tile and the cache; the table only to publish the tile.
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/DataProviderTypes.h>
#include <DataProvider/Tile.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadMostlySync.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace icon {
class CProtofileIcon;
}

namespace dp {

class CDataProvider : public pz::enable_shared_from_this<CDataProvider>,
                      public cache::ICache::IListener,
                      public pz::EmulTimer::CancellableSingleShot<CDataProvider> {
public:
    // The tile and whether its data was processed.
    using LoadFinishCallback = pz::function<void, TTilePtr, bool>;
    using TProgress = pz::function<void, TAsyncOpStatus, int>;
    using TTransfer = pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>;

    // How a consumer (a layer stash) hears of tile data; not owned by the provider.
    class IListener {
    public:
        virtual ~IListener() = default;
        // discarded: the provider dropped the tile (else only marked it for reload); flag: the
        // caller's of RefreshTile, false for cache updates.
        virtual void OnNewTileData(TTileId tileId, bool discarded, bool flag) = 0;
        virtual void OnNewZoneData(const pz::Envelope<int>& envelope, bool discarded, bool flag) = 0;
        virtual void OnDatasetReady(bool ready) = 0;
        virtual void CheckDataValidity() = 0;
        // The provider dropped every tile.
        virtual void CleanAllDataset() = 0;
        virtual pz::StringW GetItemStringExpresion(uint32 level)
        {
            (void)level;
            return pz::StringW();
        }
        virtual pz::shared_ptr<icon::CProtofileIcon> GetItemStyleIcon(uint32 level)
        {
            (void)level;
            return pz::shared_ptr<icon::CProtofileIcon>();
        }
    };

    CDataProvider() = default;
    // Cancels the cache's requests, leaves the cache and the controller, cancels pending shots.
    ~CDataProvider() override;
    CDataProvider(const CDataProvider&) = delete;
    CDataProvider& operator=(const CDataProvider&) = delete;

    // Cache listener side.
    void OnDatasetReady(bool ready) override;
    // Any thread: queued, and carried to the API thread with the others of its batch.
    void OnTileUpdated(TTileId cacheId) override;
    // Any thread: reported to the host on the API thread.
    void OutOfStorageSpace() override;

    // Binds the pair, registers with the controller and takes the cache. Overrides call it.
    virtual void Init(TSourceId source, TParamId param);
    virtual bool IsTileCached(TTileId id, TTileId& best);
    // The cache's answer for the id as given (no stamp); false without a cache, value untouched.
    virtual bool IsTileInLocalCache(TTileId id, uint32& value);
    virtual bool IsTileExpected(TTileId id);
    virtual void CheckTileDataValidity(ITile& tile);
    virtual bool IsTileDataExpired(ITile& tile) const;
    // The deepest level at which the cache holds data of its own.
    virtual TTileLevel GetReduceLevel();
    virtual bool HasTileStamps() const { return static_cast<bool>(m_cache); }
    // False: no exception, the layer computes as usual.
    virtual bool ApplyDataProcessExceptions(const ITileObject& item, uint32 kind, void* out);
    virtual bool IsDataExpected() const;
    // Drops the tiles nobody but the table holds.
    virtual void CleanupExpiredData();
    // Fills the tile from the bytes on a worker thread.
    virtual void Process(TTilePtr tile, const pz::BinMem& data) const = 0;
    // Stamp S and tile grid id G give S << 32 | G; with no stamp in force the id itself.
    virtual TTileId MakeCacheTileId(TTileId id) const;
    virtual TTileId UnMakeCacheTileId(TTileId id);
    // Reads the stamp record of the cache's custom information and chooses the stamp in force;
    // without custom information no stamp is in force and the old list is kept. Any thread: the
    // cache reports a dataset ready on a thread of its own.
    void FetchStamps();
    // Chooses the stamp in force again from the stamps known, without asking the cache; any
    // thread, beside a FetchStamps on another.
    void SetCurrentStamp();
    // The stamp in force, 0 for none.
    uint32 GetCurrentStamp() const { return m_currentStamp.load(std::memory_order_relaxed); }
    virtual bool DiscardDataOnTileUpdate() const { return true; }
    // An empty tile of the provider's kind; empty when it cannot be made.
    virtual TTilePtr CreateTile(TTileId id) = 0;
    // Loads and processes one tile on the calling thread.
    virtual void SyncLoadTile(TTilePtr tile, LoadFinishCallback loaded);
    virtual uint32 GetCacheStoragePageSize() const { return m_sourceId == 3 ? 10240 : 1024; }
    virtual uint32 GetCacheVersion() const { return 2; }
    virtual uint32 GetFullDataCoverageMinLevel() const { return 17; }
    virtual void CancelAllRequests();
    // False when nothing is started (the progress callback is then never called).
    virtual bool GrabOfflineData(const pz::Envelope<int>& envelope, TProgress progress, TTransfer transfer);
    // The ids sorted and without duplicates, as given otherwise (no stamp, no location filter).
    bool GrabOfflineData(pz::vector<TTileId> tiles, TProgress progress, TTransfer transfer);

    TSourceId GetSourceId() const { return m_sourceId; }
    TParamId GetParamId() const { return m_paramId; }

    // Kept once; the order of addition is the order of the calls.
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    // The tile for the id at once, and whether a load was started (for a new or marked tile).
    // gotTile hears of the tile before any load starts; loaded hears the load's outcome, at once
    // for a current tile. (empty, false) when no tile can be made or kept; (tile, false) with loaded
    // (false) when the load cannot be posted, the tile then staying marked for the next try.
    pz::pair<TTilePtr, bool> LoadTile(TTileId id, LoadFinishCallback loaded, pz::function<void, TTilePtr> gotTile);
    // Never loads; empty when the table has no tile for the id.
    TTilePtr GetCachedTile(TTileId id) const;
    // As GetCachedTile, but only a tile whose load has run (and is not running again): what a
    // query on another thread may read. Empty otherwise.
    TTilePtr GetLoadedTile(TTileId id) const;
    // The table's tiles in ascending id order, held: a caller may load or drop tiles while it
    // walks them. Shorter when memory is short.
    pz::vector<TTilePtr> GetTiles() const;
    // True for an unknown id and for a tile only the table holds.
    bool IsTileExpired(TTileId id) const;
    void RefreshTile(TTileId id, bool flag);
    // Every tile that meets the envelope, touching edges included.
    void RefreshEnvelope(const pz::Envelope<int>& envelope, bool flag);
    void FlushData();
    bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value);
    // Only distances up to the envelope's width count; the largest finite double when none does.
    double GetDistanceToNearestObject(pz::Envelope<int> envelope);

    pz::pair<uint64, uint64> TrimOnlineCache(const char16_t* path, double ratio, uint32 count) const;
    // Empty without a cache.
    pz::StringW GetOnlineCacheRegisterType() const;
    // -1 without a cache.
    int64 GetOnlineCacheFileSize(const char16_t* path) const;

    // A scratch point array from the controller's pool; null without a controller or when the
    // pool is exhausted. Give it back with FreePointsArray.
    pz::vector<pz::Vec2<int>>* AllocPointsArray() const;
    void FreePointsArray(pz::vector<pz::Vec2<int>>* array) const;

    void SetOfflineDataGrabberPreferences(uint32 level, uint32 maxTiles);
    bool IsOfflineDataGrabberEnabled() const { return m_grabberMaxLevel != 0; }

    // Sets or clears bits of the flags the cache lookups are asked with, atomically: other bits
    // and readers on other threads see either the old or the new word.
    void SetBestTileFlagBits(int32 bits, bool set)
    {
        if (set)
            m_bestTileFlags.fetch_or(bits, std::memory_order_relaxed);
        else
            m_bestTileFlags.fetch_and(~bits, std::memory_order_relaxed);
    }
    // The flags GetBestLoadableTileId is asked with.
    int32 GetBestTileFlags() const { return m_bestTileFlags.load(std::memory_order_relaxed); }

protected:
    // One read hold of the tile table for a walk over several ids: Find answers the tile
    // GetLoadedTile would, without taking the lock again or copying the pointer; the answer stays
    // valid, and its tile published and unchanged, while the hold lasts. Nothing that takes the
    // table lock may run while one is held.
    class CTableReader {
    public:
        explicit CTableReader(const CDataProvider& provider);
        ~CTableReader();
        CTableReader(const CTableReader&) = delete;
        CTableReader& operator=(const CTableReader&) = delete;
        // Null when the table has no published tile for the id.
        const TTilePtr* Find(TTileId id) const;
        // False when the table holds no tile of the level: a walk over a tile's ancestors skips
        // the look-ups of the levels none was loaded at.
        bool MayHoldLevel(uint32 level) const { return level < 32 && (m_provider.m_tileLevels >> level & 1u) != 0; }

    private:
        const CDataProvider& m_provider;
    };

    // Now for the stamp choice: UTC seconds since 1970, as the stamps count them.
    virtual int32 GetStampNow() const;
    // Ancestor of a tile deeper than the reduce level; false (id unchanged) otherwise.
    bool Reduce(TTileId& id) { return Reduce(id, GetReduceLevel()); }
    static bool Reduce(TTileId& id, TTileLevel reduceLevel);
    // IsTileCached at a reduce level the caller read once for many ids: the level's read locks.
    bool IsTileCachedAt(TTileId id, TTileLevel reduceLevel, TTileId& best);
    const pz::shared_ptr<cache::ICache>& GetCache() const { return m_cache; }
    const pz::vector<IListener*>& GetListeners() const { return m_listeners; }

private:
    // The cache reports gathered since the last dispatch, on the API thread.
    void DispatchUpdates();
    // Posts the tile's load; when it cannot be posted, marks the tile, tells loaded (false) and
    // answers (tile, false).
    pz::pair<TTilePtr, bool> StartLoad(const TTilePtr& tile, const LoadFinishCallback& loaded);
    // False when the pool takes no work (none, no workers, or its queue cannot grow).
    bool PostLoad(const TTilePtr& tile, const LoadFinishCallback& loaded);
    // Erases the tile's entry (discard) or marks its tile for reload; nothing for an unknown id.
    void DropOrMark(TTileId id, bool discard);
    // Marks the tiles for reload, outside the table lock: a tile's own flag may ask its provider.
    static void MarkAll(const pz::vector<TTilePtr>& tiles);
    static bool Meets(const pz::Envelope<int>& a, const pz::Envelope<int>& b);
    // Calls call(listener) for each listener registered when the walk starts and still registered
    // when its turn comes: a listener may add or remove listeners from its call.
    template <class F> void ForEachListener(F call);
    bool IsListening(const IListener* listener) const;

    TSourceId m_sourceId = 255;
    TParamId m_paramId = 0;
    // Written by the render thread (the layer factory) while provider and cache threads read it.
    std::atomic<int32> m_bestTileFlags{1};
    pz::vector<IListener*> m_listeners;
    // Guards m_tiles and the tiles' m_published; shared by the look-ups of the render thread and
    // the workers' queries. Held only over the map itself: tiles are made, marked, asked and
    // released outside it (but when memory is short), so that tile code does not run under it;
    // it is not recursive. Height queries on many threads read it at once: its readers write no
    // shared line.
    mutable pz::ReadMostlySync m_tilesSync;
    pz::map<TTileId, TTilePtr> m_tiles;
    // A bit for each level a tile was put in the table at since it was last emptied (every bit
    // for an id without a level): a superset of the levels it holds. Under m_tilesSync.
    uint32 m_tileLevels = 0;
    pz::ThreadSync m_updateSync;
    pz::vector<TTileId> m_pendingUpdates;
    pz::shared_ptr<cache::ICache> m_cache;
    // The stamps are decoded aside and swapped in under m_stampsSync, which SetCurrentStamp reads
    // them under: a dataset report on the cache's thread may replace them while the caller's
    // thread chooses again.
    pz::ThreadSync m_stampsSync;
    pz::vector<uint32> m_stamps;
    // Loads on workers read it while a dataset report rewrites it: one word, always whole.
    std::atomic<uint32> m_currentStamp{0};
    uint32 m_grabberMaxLevel = 0;
    uint32 m_grabberMaxTiles = 0xFFFFFFFFu;
};

} // namespace dp

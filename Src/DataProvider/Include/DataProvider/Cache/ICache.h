#pragma once
// The tile cache of a data provider, the listener through which the cache reports changed tiles,
// and the create-callback base of the two online caches (CPersistentOnlineCache,
// CVolatileOnlineCache): while a callback is set it makes the cache in their place.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <QTreeTools/QTreeDef.h>

#include <functional>
#include <mutex>

namespace dp {
namespace cache {

class ICache : public pzAlloc {
public:
    // The provider's side of its cache: what the cache reports and what it asks of the provider.
    // OnDatasetReady arrives on the API thread, OnTileUpdated on a transfer or the API thread.
    class IListener : public pzAlloc {
    public:
        virtual ~IListener() = default;
        // True: a new dataset replaced the old one (every tile stamped earlier is stale); false:
        // the current one was confirmed for a further period.
        virtual void OnDatasetReady(bool newDataset) = 0;
        // The tile was stored, or its download failed: the provider stops waiting and reloads it.
        virtual void OnTileUpdated(TTileId id) = 0;
        virtual void OutOfStorageSpace() = 0;
        // Appends the tiles every fresh dataset must hold: the level-0 grid row by row.
        virtual void GetDefaultData(pz::vector<TTileId>& ids) const
        {
            for (uint32 row = 0; row < qttools::CQTDef::Qtree_TilesY; ++row)
                for (uint32 column = 0; column < qttools::CQTDef::Qtree_TilesX; ++column)
                    ids.push_back(TTileId(0x80u | row << 4 | column));
        }
        // The bytes to store for a downloaded tile; a false flag stores nothing. By default a
        // stream over the caller's own bytes, which the caller keeps alive while it uses it.
        virtual pz::pair<pz::BinMem, bool> RepackTileData(const pz::BinMem& data) const
        {
            return pz::pair<pz::BinMem, bool>(
                pz::BinMem(const_cast<unsigned char*>(data.GetBuffer()), static_cast<unsigned long>(data.GetSize()),
                           false),
                true);
        }
    };

    virtual ~ICache() = default;
    // Registers the provider's listener for its param id; a listener that has gone is not called.
    virtual void AddListener(pz::weak_ptr<IListener> listener, uint32 paramId) = 0;
    virtual void RemoveListener(uint32 paramId) = 0;
    // The id, or its nearest cached ancestor, that has data to show now; 0 when none. size gets
    // its stored size. Queues downloads; flags 2 makes an empty cached tile final, 4 forbids
    // downloads.
    virtual TTileId GetBestLoadableTileId(TTileId id, uint32 paramId, uint32& size, int flags) = 0;
    // Whether the tile is cached (size 0 when not); with request, a missing or stale tile is
    // queued unless noDownload.
    virtual bool IsTileLoadable(TTileId id, bool noDownload, bool request, uint32& size) = 0;
    // Not cached yet, but can still arrive.
    virtual bool IsTileExpected(TTileId id) const = 0;
    // Whether the tile is cached, with its stamp and (when size is given) its byte count; *size is
    // left alone when it is not cached.
    virtual bool IsTileCached(TTileId id, uint32& stamp, uint32* size) const = 0;
    // The zone that holds the tile, whether it is cached, and its stamp.
    virtual bool IsTileZoneCached(TTileId id, uint64& zoneId, uint32& zoneStamp) const = 0;
    // Whether the cached copy belongs to the current dataset; if not, a fresh copy is queued.
    virtual bool CheckTileDataValidity(TTileId id) = 0;
    // The custom block of the provider info record, out positioned on its first byte and ending
    // after its last; false (out untouched) by default.
    virtual bool GetCustomInfo(pz::BinMem& out) const
    {
        (void)out;
        return false;
    }
    // The stored record positioned on the payload's first byte and ending after its last, or with
    // hashOnly the 32-byte hash of the stored copy (nothing when none was stored); false when the
    // tile is missing, empty or undecodable.
    virtual bool GetTile(TTileId id, uint32 paramId, pz::BinMem& out, bool hashOnly) const = 0;
    // (code, bytes freed): code 0 the file is not this cache's, 1 trimmed, 2 the budget ran out
    // (offer it again); 0xFFFFFFFF bytes stands for the whole file.
    virtual pz::pair<uint64, uint64> TrimCache(const char16_t* path, double fraction, uint32 budgetMs) = 0;
    // The extension of the cache's main file.
    virtual pz::StringW GetCacheFileType() const = 0;
    // The disk size of the cache's file when path names it, else -1.
    virtual int64 GetCacheFileSize(const char16_t* path) const = 0;
    // Downloads the tiles for offline use, reporting through done; an empty transfer takes the
    // source's transfer-statistics hook.
    virtual bool GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> done,
                           pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) = 0;
    // Cancels every request the cache has in the HTTP pool.
    virtual void CancelAllRequests() = 0;
    // Some tile of this cache is queued or being downloaded.
    virtual bool IsDataExpected() const = 0;
};

// The tile-id operations an online cache climbs and decomposes its ids with.
using TGetLevelFn = uint32 (*)(uint64 id);
// The level of a stamped id (a tile grid id in the low word).
using TGetStampedLevelFn = TTileLevel (*)(uint64 id);
using TGetParentFn = uint64 (*)(uint64 id, uint32 level);
using TBuildIdFn = uint64 (*)(uint32 column, uint32 row, uint32 level);
using TUnbuildIdFn = bool (*)(uint64 id, uint32& column, uint32& row, uint32& level);

// What a stored online cache is made for: the pair, its storage parameters and its id operations.
struct TOnlineCacheRequest {
    uint32 source;
    uint32 param;
    uint32 pageSize;
    uint32 version;
    TGetLevelFn level;
    TGetParentFn parent;
    TBuildIdFn build;
    TUnbuildIdFn unbuild;
    uint32 minLevel;
};

// The same for an in-memory cache of stamped ids.
struct TVolatileCacheRequest {
    uint32 source;
    uint32 param;
    uint32 pageSize;
    uint32 version;
    TGetStampedLevelFn level;
    TGetParentFn parent;
};

// The create callback of one kind of online cache (as the map cache's create callback).
template <class TRequest> class TOnlineCacheMaker {
public:
    using TCreateCallback = std::function<pz::shared_ptr<ICache>(const TRequest&)>;
    static void SetCreateCallback(const TCreateCallback& callback)
    {
        std::lock_guard<std::mutex> lock(Sync());
        Callback() = callback;
    }
    static void RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

protected:
    static bool HasCreateCallback()
    {
        std::lock_guard<std::mutex> lock(Sync());
        return bool(Callback());
    }
    static pz::shared_ptr<ICache> Make(const TRequest& request)
    {
        TCreateCallback callback;
        {
            std::lock_guard<std::mutex> lock(Sync());
            callback = Callback();
        }
        return callback ? callback(request) : pz::shared_ptr<ICache>();
    }

private:
    static std::mutex& Sync()
    {
        static std::mutex sync;
        return sync;
    }
    static TCreateCallback& Callback()
    {
        static TCreateCallback callback;
        return callback;
    }
};

} // namespace cache
} // namespace dp

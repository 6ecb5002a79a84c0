#pragma once
// The tile cache of a data provider, the listener through which the cache reports changed tiles,
// and the makers of the two online caches. The online caches come with the tile caches: until
// then both makers answer empty, so providers of online sources run without a cache.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <functional>
#include <mutex>

namespace dp {
namespace cache {

class ICache : public pzAlloc {
public:
    // What a cache tells its providers; the first three may come from any thread.
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void OnDatasetReady(bool ready) = 0;
        // The data stored for the tile changed (the id as the cache sees it).
        virtual void OnTileUpdated(TTileId cacheId) = 0;
        virtual void OutOfStorageSpace() = 0;
        // The tiles a cache keeps without being asked: the 18 tiles of level 0.
        virtual void GetDefaultData(pz::vector<TTileId>& ids) const
        {
            for (uint32 row = 0; row < 3; ++row)
                for (uint32 column = 0; column < 6; ++column)
                    ids.push_back(TTileId(0x80000000u >> 24) | column | (row << 4));
        }
        // The bytes to store for a downloaded tile: unchanged by default.
        virtual pz::pair<pz::BinMem, bool> RepackTileData(const pz::BinMem& data) const
        {
            return pz::pair<pz::BinMem, bool>(pz::BinMem(data), true);
        }
    };

    virtual ~ICache() = default;
    // The listener is called while it lives; one listener per parameter id.
    virtual void AddListener(pz::weak_ptr<IListener> listener, uint32 paramId) = 0;
    virtual void RemoveListener(uint32 paramId) = 0;
    // The id, or the nearest ancestor, that the cache can deliver; 0 when none.
    virtual TTileId GetBestLoadableTileId(TTileId cacheId, uint32 paramId, uint32& info, int flags) = 0;
    virtual bool IsTileLoadable(TTileId id, bool flag, bool requestWhenMissing, uint32& info) = 0;
    virtual bool IsTileExpected(TTileId id) const = 0;
    virtual bool IsTileCached(TTileId id, uint32& info, uint32* extra) const = 0;
    virtual bool IsTileZoneCached(TTileId id, TTileId& zone, uint32& info) const = 0;
    // True while the stored data is still valid.
    virtual bool CheckTileDataValidity(TTileId id) = 0;
    virtual bool GetCustomInfo(pz::BinMem& out) const
    {
        (void)out;
        return false;
    }
    // Fills out with the tile's bytes, positioned at their start; false when it has none.
    virtual bool GetTile(TTileId cacheId, uint32 paramId, pz::BinMem& out, bool block) const = 0;
    // (status, value); status 0: the file is not this cache's.
    virtual pz::pair<uint64, uint64> TrimCache(const char16_t* path, double ratio, uint32 count) = 0;
    virtual pz::StringW GetCacheFileType() const = 0;
    // -1 when the file is not this cache's.
    virtual int64 GetCacheFileSize(const char16_t* path) const = 0;
    virtual bool GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> progress,
                           pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) = 0;
    virtual void CancelAllRequests() = 0;
    // Requests are still outstanding.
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

// The maker of one kind of online cache: empty until the online caches exist, unless a maker is
// set (as the map cache's create callback).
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

class CPersistentOnlineCache : public TOnlineCacheMaker<TOnlineCacheRequest> {
public:
    // The stored online cache of the pair, or empty.
    static pz::shared_ptr<ICache> Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                          TGetLevelFn level, TGetParentFn parent, TBuildIdFn build,
                                          TUnbuildIdFn unbuild, uint32 minLevel)
    {
        return Make({source, param, pageSize, version, level, parent, build, unbuild, minLevel});
    }
};

class CVolatileOnlineCache : public TOnlineCacheMaker<TVolatileCacheRequest> {
public:
    // The in-memory online cache of the pair, or empty.
    static pz::shared_ptr<ICache> Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                          TGetStampedLevelFn level, TGetParentFn parent)
    {
        return Make({source, param, pageSize, version, level, parent});
    }
};

} // namespace cache
} // namespace dp

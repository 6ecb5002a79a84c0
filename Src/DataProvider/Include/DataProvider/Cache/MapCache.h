#pragma once
// The map cache of the tile caches: the cache of map database tiles that the source-1 providers
// share, and the tile access object and storage listener of the engine's map reader, which
// downloads missing map tiles. Until the tile caches land here none is made: Produce answers
// empty unless a maker is set (as the storage's create callback), and a made one answers as an
// empty cache. Its owner completes this file.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/ICache.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <functional>

namespace dp {
namespace cache {

class CMapCache : public ICache, public DBReader::ITileAccess, public DBReader::IDBStorageListener {
public:
    ~CMapCache() override = default;

    // The new map cache; empty when none can be made.
    static pz::shared_ptr<CMapCache> Produce();
    // The maker hands over a new cache, or null.
    using TCreateCallback = std::function<CMapCache*()>;
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Downloads the map tiles of the list that are not cached; callback hears status 2 with the
    // result. Without a downloader (until the tile caches land) it answers at once with -24, no
    // connection.
    virtual void DownloadMissingTiles(pz::vector<uint64> tileIds, TAsyncOpCallback callback,
                                      pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
    {
        (void)tileIds, (void)transfer;
        if (callback)
            callback(eAsyncOpFinished, -24);
    }

    // Makes the map cache's own reader over the newest world map and the online tile storage,
    // and registers it as the process-wide reader; empty (the failure logged) when it cannot.
    pz::shared_ptr<DBReader::CDBReader> InitDBReader();

    // Drops the cached tile data after a map database update.
    virtual void FlushCaches() {}

    // The map database reader the tiles are served from: the process-wide one.
    static pz::shared_ptr<DBReader::CDBReader> GetDBReader() { return DBReader::GetDBReaderSingleton(); }
    // The decoded header of the tile's record when the cache holds a valid one; null otherwise
    // (until the tile caches land here, always).
    virtual const DBReader::TTileData* GetDBTileHeader(uint64 tileId) const
    {
        (void)tileId;
        return nullptr;
    }

    void AddListener(pz::weak_ptr<IListener> listener, uint32 paramId) override;
    void RemoveListener(uint32 paramId) override;
    TTileId GetBestLoadableTileId(TTileId cacheId, uint32 paramId, uint32& info, int flags) override;
    bool IsTileLoadable(TTileId id, bool flag, bool requestWhenMissing, uint32& info) override;
    bool IsTileExpected(TTileId id) const override;
    bool IsTileCached(TTileId id, uint32& info, uint32* extra) const override;
    bool IsTileZoneCached(TTileId id, TTileId& zone, uint32& info) const override;
    bool CheckTileDataValidity(TTileId id) override;
    // Both the cache's GetTile and the map reader's.
    using DBReader::ITileAccess::GetTile;
    bool GetTile(TTileId cacheId, uint32 paramId, pz::BinMem& out, bool block) const override;
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double ratio, uint32 count) override;
    pz::StringW GetCacheFileType() const override;
    int64 GetCacheFileSize(const char16_t* path) const override;
    bool GrabTiles(const pz::vector<TTileId>& ids, pz::function<void, TAsyncOpStatus, int> progress,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) override;
    void CancelAllRequests() override;
    bool IsDataExpected() const override;
};

} // namespace cache
} // namespace dp

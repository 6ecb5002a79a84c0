#pragma once
// The map cache of the tile caches: the tile access object and storage listener of the engine's
// map reader, which downloads missing map tiles. Until the tile caches land here none is made:
// Produce answers null unless a maker is set (as the storage's create callback). Its owner
// completes this file.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DBStorage.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <functional>

namespace dp {
namespace cache {

class CMapCache : public DBReader::ITileAccess, public DBReader::IDBStorageListener, public pzAlloc {
public:
    ~CMapCache() override = default;

    // A new map cache (the caller's); null when none can be made.
    static CMapCache* Produce();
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
};

} // namespace cache
} // namespace dp

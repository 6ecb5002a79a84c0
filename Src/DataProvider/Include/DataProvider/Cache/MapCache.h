#pragma once
// The map cache of the tile caches: the tile access object and storage listener of the engine's
// map reader, which downloads missing map tiles. Until the tile caches land here none is made:
// Produce answers null unless a maker is set (as the storage's create callback). Its owner
// completes this file.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DBStorage.h>
#include <Platform/Alloc/MemMgr.h>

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
};

} // namespace cache
} // namespace dp

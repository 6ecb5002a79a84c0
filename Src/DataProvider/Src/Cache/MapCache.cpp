#include <DataProvider/Cache/MapCache.h>
#include <Platform/Threads/ThreadSync.h>

namespace dp {
namespace cache {

namespace mapcache_detail {

pz::ThreadSync& CallbackSync()
{
    static pz::ThreadSync sync;
    return sync;
}

CMapCache::TCreateCallback& Callback()
{
    static CMapCache::TCreateCallback callback;
    return callback;
}

} // namespace mapcache_detail

pz::shared_ptr<CMapCache> CMapCache::Produce()
{
    TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(mapcache_detail::CallbackSync());
        callback = mapcache_detail::Callback();
    }
    CMapCache* made = callback ? callback() : nullptr;
    if (!made)
        return pz::shared_ptr<CMapCache>();
    return pz::shared_ptr<CMapCache>(made, [](CMapCache* cache) { delete cache; });
}

void CMapCache::SetCreateCallback(const TCreateCallback& callback)
{
    pz::ThreadSyncLock lock(mapcache_detail::CallbackSync());
    mapcache_detail::Callback() = callback;
}

void CMapCache::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

// An empty cache: it holds no tile, expects none and owns no file.
void CMapCache::AddListener(pz::weak_ptr<IListener>, uint32) {}
void CMapCache::RemoveListener(uint32) {}
TTileId CMapCache::GetBestLoadableTileId(TTileId, uint32, uint32&, int) { return 0; }
bool CMapCache::IsTileLoadable(TTileId, bool, bool, uint32&) { return false; }
bool CMapCache::IsTileExpected(TTileId) const { return false; }
bool CMapCache::IsTileCached(TTileId, uint32&, uint32*) const { return false; }
bool CMapCache::IsTileZoneCached(TTileId, TTileId&, uint32&) const { return false; }
bool CMapCache::CheckTileDataValidity(TTileId) { return true; }
bool CMapCache::GetTile(TTileId, uint32, pz::BinMem&, bool) const { return false; }
pz::pair<uint64, uint64> CMapCache::TrimCache(const char16_t*, double, uint32) { return pz::pair<uint64, uint64>(0, 0); }
pz::StringW CMapCache::GetCacheFileType() const { return pz::StringW(); }
int64 CMapCache::GetCacheFileSize(const char16_t*) const { return -1; }
bool CMapCache::GrabTiles(const pz::vector<TTileId>&, pz::function<void, TAsyncOpStatus, int>,
                          pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>)
{
    return false;
}
void CMapCache::CancelAllRequests() {}
bool CMapCache::IsDataExpected() const { return false; }

} // namespace cache
} // namespace dp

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

CMapCache* CMapCache::Produce()
{
    TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(mapcache_detail::CallbackSync());
        callback = mapcache_detail::Callback();
    }
    return callback ? callback() : nullptr;
}

void CMapCache::SetCreateCallback(const TCreateCallback& callback)
{
    pz::ThreadSyncLock lock(mapcache_detail::CallbackSync());
    mapcache_detail::Callback() = callback;
}

void CMapCache::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

} // namespace cache
} // namespace dp

#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <QTreeTools/QTreeIdOps.h>

namespace dp {
namespace cache {

namespace {

uint32 GetLevel64(uint64 tileId) { return qttools::TTileIdOps64::GetLevel64(tileId); }

void UnbuildID64(uint64 tileId, uint32& x, uint32& y, uint32& level) { qttools::TTileIdOps64::UnbuildID64(tileId, x, y, level); }

} // namespace

TCacheParams CGenericTilesCache::DefaultParams()
{
    return TCacheParams(0, 4096, &GetLevel64, &qttools::TTileIdOps64::BuildID64, &UnbuildID64, 256, pz::function<void>(),
                        17);
}

pz::shared_ptr<CGenericTilesCacheImpl> CGenericTilesCache::GetImpl() const
{
    pz::ThreadSyncLock lock(m_implSync);
    return m_impl;
}

bool CGenericTilesCache::OpenCache(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params)
{
    pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    if (!impl)
        impl = pz::make_shared<CGenericTilesCacheImpl>(folder, name, DefaultParams());
    const bool ok = impl && impl->OpenCache(folder, name, params);
    pz::shared_ptr<CGenericTilesCacheImpl> old;
    {
        pz::ThreadSyncLock lock(m_implSync);
        old = m_impl;
        m_impl = ok ? impl : pz::shared_ptr<CGenericTilesCacheImpl>();
    }
    // Released outside the lock: the last reference closes the files.
    old.reset();
    return ok;
}

void CGenericTilesCache::CloseCache()
{
    pz::shared_ptr<CGenericTilesCacheImpl> old;
    {
        pz::ThreadSyncLock lock(m_implSync);
        old.swap(m_impl);
    }
    // Closed here, not only by the destruction: a timer tick or a running operation may hold the
    // object a moment longer, and its late close must not write into files that a new open uses.
    if (old)
        old->CloseCache(true);
}

bool CGenericTilesCache::IsOpen() const
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->IsOpen();
}
bool CGenericTilesCache::IsEmpty() const
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->GetStorageEnd() == CGenericTilesCacheImpl::kHeaderSize;
}
uint64 CGenericTilesCache::GetStorageDiskSize() const
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl ? impl->GetStorageEnd() : 0;
}
// References into the open object: valid while the caller keeps the cache open.
const TCacheParams& CGenericTilesCache::GetParameters() const { return GetImpl()->GetParameters(); }
const pz::StringW& CGenericTilesCache::GetPath() const { return GetImpl()->GetPath(); }
const pz::StringW& CGenericTilesCache::GetName() const { return GetImpl()->GetName(); }

pz::StringW CGenericTilesCache::GetStorageFilePath() const
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl ? CGenericTilesCacheImpl::GetStoragePath(impl->GetPath(), impl->GetName(), u".bin") : pz::StringW();
}

bool CGenericTilesCache::AddCachedTile(uint64 tileId, const pz::BinMem& data, uint32 size, uint32 stamp)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->AddCachedTile(tileId, data, size, stamp);
}
bool CGenericTilesCache::GetCachedTile(uint64 tileId, pz::BinMem& data, uint32& stamp)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->GetCachedTile(tileId, data, stamp);
}
bool CGenericTilesCache::IsTileCached(uint64 tileId, uint32& size, uint32& stamp)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->IsTileCached(tileId, size, stamp);
}
bool CGenericTilesCache::IsTileZoneCached(uint64 tileId, uint64& zoneTileId, uint32& stamp)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->IsTileZoneCached(tileId, zoneTileId, stamp);
}
bool CGenericTilesCache::UpdateCachedTileStamp(uint64 tileId, uint32 stamp)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->UpdateCachedTileStamp(tileId, stamp);
}
bool CGenericTilesCache::DelCachedTile(uint64 tileId)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl && impl->DelCachedTile(tileId);
}

} // namespace cache
} // namespace dp

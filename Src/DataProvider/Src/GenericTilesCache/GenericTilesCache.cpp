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

bool CGenericTilesCache::OpenCache(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params)
{
    if (!m_impl)
        m_impl = pz::make_shared<CGenericTilesCacheImpl>(folder, name, DefaultParams());
    if (m_impl && m_impl->OpenCache(folder, name, params))
        return true;
    m_impl.reset();
    return false;
}

void CGenericTilesCache::CloseCache()
{
    // Closed here, not only by the destruction: a timer tick may hold the object a moment longer,
    // and its late close must not write into files that a new open already uses.
    if (m_impl)
        m_impl->CloseCache(true);
    m_impl.reset();
}

bool CGenericTilesCache::IsOpen() const { return m_impl && m_impl->IsOpen(); }
bool CGenericTilesCache::IsEmpty() const { return m_impl->GetStorageEnd() == CGenericTilesCacheImpl::kHeaderSize; }
uint64 CGenericTilesCache::GetStorageDiskSize() const { return m_impl->GetStorageEnd(); }
const TCacheParams& CGenericTilesCache::GetParameters() const { return m_impl->GetParameters(); }
const pz::StringW& CGenericTilesCache::GetPath() const { return m_impl->GetPath(); }
const pz::StringW& CGenericTilesCache::GetName() const { return m_impl->GetName(); }

pz::StringW CGenericTilesCache::GetStorageFilePath() const
{
    return CGenericTilesCacheImpl::GetStoragePath(m_impl->GetPath(), m_impl->GetName(), u".bin");
}

bool CGenericTilesCache::AddCachedTile(uint64 tileId, const pz::BinMem& data, uint32 size, uint32 stamp)
{
    return m_impl->AddCachedTile(tileId, data, size, stamp);
}
bool CGenericTilesCache::GetCachedTile(uint64 tileId, pz::BinMem& data, uint32& stamp)
{
    return m_impl->GetCachedTile(tileId, data, stamp);
}
bool CGenericTilesCache::IsTileCached(uint64 tileId, uint32& size, uint32& stamp)
{
    return m_impl->IsTileCached(tileId, size, stamp);
}
bool CGenericTilesCache::IsTileZoneCached(uint64 tileId, uint64& zoneTileId, uint32& stamp)
{
    return m_impl->IsTileZoneCached(tileId, zoneTileId, stamp);
}
bool CGenericTilesCache::UpdateCachedTileStamp(uint64 tileId, uint32 stamp)
{
    return m_impl->UpdateCachedTileStamp(tileId, stamp);
}
bool CGenericTilesCache::DelCachedTile(uint64 tileId) { return m_impl->DelCachedTile(tileId); }

} // namespace cache
} // namespace dp

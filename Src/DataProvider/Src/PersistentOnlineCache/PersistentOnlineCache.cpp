#include "PersistentOnlineCache.h"

#include "../OnlineCache/StoredRecords.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>

namespace dp {
namespace cache {

namespace persistentcache {

CDataProviderController::IDataLocation* Location()
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    return controller ? controller->GetDataLocation() : nullptr;
}

// The generic cache decomposes ids through a function without result; the online caches are
// handed the 64-bit operations, whose own unbuild also reports success.
void UnbuildID64(uint64 id, uint32& column, uint32& row, uint32& level)
{
    qttools::TTileIdOps64::UnbuildID64(id, column, row, level);
}

} // namespace persistentcache

pz::shared_ptr<ICache> CPersistentOnlineCache::Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                                       TGetLevelFn level, TGetParentFn parent, TBuildIdFn build,
                                                       TUnbuildIdFn unbuild, uint32 minLevel)
{
    if (HasCreateCallback())
        return Make({source, param, pageSize, version, level, parent, build, unbuild, minLevel});
    pz::shared_ptr<CPersistentOnlineCache> cache = pz::make_shared<CPersistentOnlineCache>(source, param, level, parent);
    if (!cache || !cache->Init(build, unbuild, pageSize, version, minLevel))
        return pz::shared_ptr<ICache>();
    return cache;
}

CPersistentOnlineCache::CPersistentOnlineCache(uint32 providerId, uint32 paramId, TGetLevelFn level,
                                               TGetParentFn parent)
    : COnlineCache(providerId, paramId, level, parent), m_GetLevel(level),
      m_Params(CGenericTilesCache::DefaultParams())
{
}

bool CPersistentOnlineCache::Init(TBuildIdFn build, TUnbuildIdFn unbuild, uint32 pageSize, uint32 version,
                                  uint32 minFullLevel)
{
    // The generic cache is always given the 64-bit unbuild in its own form: another function
    // here would be ignored, so it is reported.
    PZ_ASSERT(unbuild == &qttools::TTileIdOps64::UnbuildID64);
    CDataProviderController::IDataLocation* location = persistentcache::Location();
    m_Folder = location ? location->GetOnlineCacheStoragePath() : pz::StringW();
    pz::Files::CreateAllFolders(m_Folder.GetString());
    m_Name = pz::StringW(pz::StringA::FormatString("prv%u_prm%u", GetProviderId(), GetParamId()));
    // The callback runs inside a tile write on this cache, so the cache is alive there.
    m_Params = TCacheParams(version, pageSize, m_GetLevel, build, &persistentcache::UnbuildID64, 0,
                            pz::function<void>([this]() { OutOfSpace(); }), minFullLevel);
    if (!m_Cache.OpenCache(m_Folder, m_Name, m_Params)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> Init cache failed for provider id %u, param id %u.", "DataProvider", PZ_FUNC_NAME,
                  GetProviderId(), GetParamId());
        return false;
    }
    return COnlineCache::Init();
}

bool CPersistentOnlineCache::IsTileCached(TTileId id, uint32& stamp, uint32* size) const
{
    uint32 bytes = 0;
    if (!m_Cache.IsTileCached(id, bytes, stamp))
        return false;
    if (size)
        *size = bytes;
    return true;
}

bool CPersistentOnlineCache::IsTileZoneCached(TTileId id, uint64& zoneId, uint32& zoneStamp) const
{
    return m_Cache.IsTileZoneCached(id, zoneId, zoneStamp);
}

bool CPersistentOnlineCache::IsTileExpected(TTileId id) const
{
    uint32 stamp = 0;
    if (IsTileCached(id, stamp, nullptr))
        return false;
    CDataProviderController::IDataLocation* location = persistentcache::Location();
    return location && location->IsOnline(GetProviderId());
}

bool CPersistentOnlineCache::SaveTile(TTileId id, uint32 stamp, const pz::BinMem& data)
{
    return m_Cache.AddCachedTile(id, data, static_cast<uint32>(data.GetSize()), stamp);
}

bool CPersistentOnlineCache::UpdateTileStamp(TTileId id, uint32 stamp) { return m_Cache.UpdateCachedTileStamp(id, stamp); }

bool CPersistentOnlineCache::GetTile(TTileId id, uint32 paramId, pz::BinMem& out, bool hashOnly) const
{
    (void)paramId;
    uint32 stamp = 0;
    // The generic cache leaves the stream as it is for a tile stored empty.
    out.SetSize(0);
    if (!m_Cache.GetCachedTile(id, out, stamp) || out.GetSize() == 0)
        return false;
    out.SeekStart();
    if (!stored::ReadTileRecord(out, hashOnly)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> could not decode tile %d stream.", "DataProvider", PZ_FUNC_NAME,
                  static_cast<int>(static_cast<uint32>(id)));
        return false;
    }
    return true;
}

bool CPersistentOnlineCache::SaveInfo(const pz::BinMem& record)
{
    // A storage that an earlier rebuild could not reopen gets its retry here: that failed save
    // made the cache ask for the info again.
    const bool closed = !m_Cache.IsOpen();
    if (closed || m_Cache.IsEmpty() || GetDatasetTimestamp() == 0) {
        const uint32 pageSize = GetRecommendedPageSize(record);
        if (pageSize != 0 || closed) {
            if (pageSize != 0)
                m_Params.m_pageSize = pageSize;
            // Both go through the generic cache's gate: a tile operation of another thread either
            // ends before the files go or finds the cache closed, never a zone freed under it.
            if (!closed)
                m_Cache.DeleteStoredCache();
            if (!m_Cache.OpenCache(m_Folder, m_Name, m_Params))
                return false;
        }
    }
    const pz::Time expiry = GetExpiry();
    return m_Cache.AddCachedTile(stored::kInfoId, record, static_cast<uint32>(record.GetSize()),
                                 static_cast<uint32>(expiry.GetTimestamp()));
}

void CPersistentOnlineCache::GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const
{
    pz::BinMem record;
    uint32 stamp = 0;
    if (!m_Cache.GetCachedTile(stored::kInfoId, record, stamp) || record.GetSize() == 0) {
        timestamp = 0;
        return;
    }
    expiry = pz::Time(int64(stamp) * 1000000);
    stored::ReadInfoRecord(record, timestamp, hashValidation);
}

bool CPersistentOnlineCache::GetCustomInfo(pz::BinMem& out) const
{
    uint32 stamp = 0;
    out.SetSize(0);
    if (!m_Cache.GetCachedTile(stored::kInfoId, out, stamp) || out.GetSize() == 0)
        return false;
    return ReadCustomInfo(out);
}

pz::pair<uint64, uint64> CPersistentOnlineCache::TrimCache(const char16_t* path, double fraction, uint32 budgetMs)
{
    if (!IsOwnFile(path))
        return pz::pair<uint64, uint64>(0, 0);
    const pz::pair<bool, unsigned long> trimmed = m_Cache.TrimStorage(fraction, budgetMs, true, true);
    return pz::pair<uint64, uint64>(trimmed.first ? 1 : 2, trimmed.second);
}

bool CPersistentOnlineCache::IsOwnFile(const char16_t* path) const
{
    const pz::StringW own = m_Cache.GetStorageFilePath();
    return path && !own.IsEmpty() && own.Compare(path) == 0;
}

pz::StringW CPersistentOnlineCache::GetCacheFileType() const
{
    return pz::StringW(CGenericTilesCache::GetStorageFileType());
}

int64 CPersistentOnlineCache::GetCacheFileSize(const char16_t* path) const
{
    if (!IsOwnFile(path))
        return -1;
    return static_cast<int64>(m_Cache.GetStorageDiskSize());
}

} // namespace cache
} // namespace dp

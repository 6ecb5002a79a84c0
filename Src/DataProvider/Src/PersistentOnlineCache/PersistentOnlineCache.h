#pragma once
// The online cache that keeps its tiles, and the provider info record as tile 1, in a generic
// tiles cache "prv<provider>_prm<param>" of the online cache folder: paged, trimmed when the
// storage grows too large, and kept across restarts.
#include "../OnlineCache/OnlineCache.h"

#include <DataProvider/GenericTilesCache/GenericTilesCache.h>

namespace dp {
namespace cache {

class CPersistentOnlineCache : public COnlineCache, public TOnlineCacheMaker<TOnlineCacheRequest> {
public:
    // The cache of the pair, made by the create callback when one is set; empty when the generic
    // cache cannot be opened.
    static pz::shared_ptr<ICache> Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                          TGetLevelFn level, TGetParentFn parent, TBuildIdFn build,
                                          TUnbuildIdFn unbuild, uint32 minLevel);

    CPersistentOnlineCache(uint32 providerId, uint32 paramId, TGetLevelFn level, TGetParentFn parent);

    // Opens the generic cache with the provider's parameters, then the base part. False (logged)
    // when the cache cannot be opened. unbuild must be the 64-bit one (asserted).
    bool Init(TBuildIdFn build, TUnbuildIdFn unbuild, uint32 pageSize, uint32 version, uint32 minFullLevel);

    // ---- storage ----
    bool IsTileCached(TTileId id, uint32& stamp, uint32* size) const override;
    bool IsTileZoneCached(TTileId id, uint64& zoneId, uint32& zoneStamp) const override;
    bool IsTileExpected(TTileId id) const override;
    bool SaveTile(TTileId id, uint32 stamp, const pz::BinMem& data) override;
    bool UpdateTileStamp(TTileId id, uint32 stamp) override;
    bool GetTile(TTileId id, uint32 paramId, pz::BinMem& out, bool hashOnly) const override;
    // An empty cache, or the first dataset, takes the record's page size: the storage is deleted
    // and made anew with it. False when that reopen fails, so that the info is asked for again;
    // that next save opens the storage again first.
    bool SaveInfo(const pz::BinMem& record) override;
    void GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const override;
    bool GetCustomInfo(pz::BinMem& out) const override;
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double fraction, uint32 budgetMs) override;
    pz::StringW GetCacheFileType() const override;
    int64 GetCacheFileSize(const char16_t* path) const override;

    // The storage, for maintenance and tests.
    CGenericTilesCache& GetStorage() const { return m_Cache; }

private:
    // Whether path names the page file of the storage.
    bool IsOwnFile(const char16_t* path) const;

    const TGetLevelFn m_GetLevel;
    // Where and how the storage is opened, kept for the rebuild: a failed reopen leaves the
    // generic cache without them, and the next save opens it from these. Only the saves (one
    // thread at a time) change them.
    pz::StringW m_Folder;
    pz::StringW m_Name;
    TCacheParams m_Params;
    // The generic cache's lookups are not const: they load zones into its zones cache.
    mutable CGenericTilesCache m_Cache;
};

} // namespace cache
} // namespace dp

#pragma once
// A disk tile cache: tile payloads in a page file, listed by zone in an SQLite table of contents.
// No implementation object means closed; every operation but open, close and IsOpen needs an
// open cache (the caller checks IsOpen) and reports failure as false.
#include <DataProvider/GenericTilesCache/CacheParams.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace dp {
namespace cache {

class CGenericTilesCacheImpl;

class CGenericTilesCache {
public:
    CGenericTilesCache() = default;
    ~CGenericTilesCache() { CloseCache(); }
    CGenericTilesCache(const CGenericTilesCache&) = delete;
    CGenericTilesCache& operator=(const CGenericTilesCache&) = delete;

    // Version 0, page size 4096, 256 zones, the 64-bit tile id functions, full coverage to level 17.
    static TCacheParams DefaultParams();

    // Opens or creates; a failed open leaves the object closed.
    bool OpenCache(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params);
    // Commits and closes once no operation runs any more.
    void CloseCache();
    bool IsOpen() const;
    // No page was ever allocated.
    bool IsEmpty() const;
    uint64 GetStorageDiskSize() const;
    const TCacheParams& GetParameters() const;
    const pz::StringW& GetPath() const;
    const pz::StringW& GetName() const;
    // The page file's path and its extension without the dot.
    pz::StringW GetStorageFilePath() const;
    static const char* GetStorageFileType() { return "bin"; }

    // Stores the first size bytes of data, replacing an older version; a failed replacement leaves
    // the tile absent.
    bool AddCachedTile(uint64 tileId, const pz::BinMem& data, uint32 size, uint32 stamp);
    bool GetCachedTile(uint64 tileId, pz::BinMem& data, uint32& stamp);
    bool IsTileCached(uint64 tileId, uint32& size, uint32& stamp);
    bool IsTileZoneCached(uint64 tileId, uint64& zoneTileId, uint32& stamp);
    bool UpdateCachedTileStamp(uint64 tileId, uint32 stamp);
    bool DelCachedTile(uint64 tileId);

    // Maintenance, as the implementation's operations of the same names. Of a closed cache, a
    // trim finishes freeing nothing.
    pz::pair<bool, unsigned long> TrimStorage(double fraction, uint32 budgetMs, bool drop, bool limit);
    bool IntegrityCheck();
    // Closes without commit and deletes both files; nothing for a closed cache.
    void DeleteStoredCache();
    void SuddenDeath();
    unsigned long GetMemAlloc() const;
    void RandomOutOfSpace(uint32 ratio);

    // The working object, for the maintenance operations and tests; null while closed.
    pz::shared_ptr<CGenericTilesCacheImpl> GetImpl() const;

private:
    // Operations run on their own reference, so a close or reopen on another thread can neither
    // free the object under them nor leave them a null pointer.
    mutable pz::ThreadSync m_implSync;
    pz::shared_ptr<CGenericTilesCacheImpl> m_impl; // under m_implSync
};

} // namespace cache
} // namespace dp

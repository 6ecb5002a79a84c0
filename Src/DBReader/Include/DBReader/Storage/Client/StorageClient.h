#pragma once
// The map storage under the reader: where the bytes of a tile record lie (an installed region
// map, the world map file's zone section or a zone file of the tile disk cache) and the reads of
// them through two chunk caches (main: tile records; auxiliary: zone indexes). It also takes the
// downloaded tiles of the online map cache and tells its listener when they become readable.
#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Client/MultiFileCache.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

#include <atomic>

namespace DBReader {

class CDBStorage_Client : public IDBStorage, public IDBStorageUpdate, public pzAlloc {
public:
    static constexpr uint32 kChunkSize = 8192;

    // listener is not owned and may be null (no online map cache).
    explicit CDBStorage_Client(IDBStorageListener* listener);
    ~CDBStorage_Client() override;
    CDBStorage_Client(const CDBStorage_Client&) = delete;
    CDBStorage_Client& operator=(const CDBStorage_Client&) = delete;

    void LockStorage() override { m_Sync.StartSync(true); }
    void UnlockStorage() override { m_Sync.StopSync(); }
    bool RegisterWMHeaderSection(CQTMapHeader& header) override;
    // Reloads the installed maps and re-opens the disk cache (a null folder keeps the last one);
    // both read caches are emptied.
    bool Open(const char16_t* folder, CMapBaseValues* values) override;
    // At least 3 chunks each; 0 frees the main cache's memory, or leaves the auxiliary one empty.
    bool ResizeFileCaches(uint32 mainChunks, uint32 auxChunks) override;
    uint32 ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, bool mainCache) override;
    uint32 ReadDataKeeping(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size,
                           TStorageReadWindow& window) override;
    // Not locked: the caller holds the storage lock.
    pz::BinFile* GetStream(uint32 zone, uint32 tileIndex, uint32& offset) override;
    bool IsTileCached(uint32 tile) override;
    // Appends the id of every installed region whose zone directory lists the tile's zone.
    void GetTileRegions(uint32 tile, pz::vector<uint32>& regions) override;
    TDataLocation GetLastReadLocation() const override;
    TDataLocation GetTileLocation(uint32 tile) override;
    uint32 GetExtendedZoneId() const override { return 1u << (32 - CQTreeZones::kZoneBits); }
    const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const override { return &m_DiskCache.m_QTZone; }
    CInstalledMapsList* GetMapList() override { return &m_MapList; }
    void GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const override;
    const char16_t* GetOnlineStorageFileType() const override { return m_DiskCache.GetFileType(); }
    IDBStorageUpdate* GetStorageUpd() override { return this; }
    // The region maps' sizes; the disk cache and the world map are not counted.
    int64 GetStorageTotalSize() const override;
    uint32 GetMapIdForPath(const char16_t* fileName) const override { return m_MapList.GetRegionId(fileName); }
    bool IsEmptyOnlineCache() const override { return m_DiskCache.IsEmpty(); }
    void ReportCorruptTileData(uint32 tile) override
    {
        m_DiskCache.DiscardTile(tile);
        NoteChange();
    }
    // This storage never suspends its input and output.
    bool MarkDBSectionCritical(uint64, uint64, bool) override { return false; }
    void WaitDBCriticalSectionsReady() const override {}
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() const override { return false; }
    void Release() override;
    bool GetChangeStamp(uint64& stamp) const override
    {
        stamp = m_ChangeStamp.load(std::memory_order_acquire);
        return true;
    }
    // A new change stamp, taken after the change is made (and under the storage lock where the
    // change holds it), so that nothing read before it is taken for the new state.
    void NoteChange();

    int32 NewTileStart(uint32 tile, uint32 size, bool update) override { return m_DiskCache.NewTileStart(tile, size, update); }
    bool NewTileData(uint32 tile, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart) override
    {
        return m_DiskCache.NewTileData(tile, offset, data, size, update, tileStart);
    }
    void NewTileCancel(uint32 tile, bool update) override { m_DiskCache.NewTileCancel(tile, update); }
    void PublishChanges() override { m_DiskCache.NewTileFinished(); }
    bool DeleteStorageDataMap(uint32 mapId) override;
    bool DeleteStorageData() override;
    bool ClearZoneFiles() override;
    bool CleanUpOnlineStorage(const char16_t* path, bool& isCacheFile) override;
    pz::ThreadSync* GetWriteSync() override { return m_DiskCache.GetSync(TTilesDiskCache::eWriteLock); }

    // Patches the section-0x10 location of the stored record header at the stream's position; false,
    // changing nothing, when the header cannot be read or would not keep its length, or when it has
    // no such section and size is not 0 (an empty update of it succeeds and changes nothing).
    static bool UpdateLmkInfo(pz::Stream& stream, uint32 tile, uint32 relOffset, uint32 size);
    // Both read caches forget the chunks of the zone's file that meet [offset, offset + size).
    void UpdateFileCaches(uint32 zone, uint32 offset, uint32 size);

    CInstalledMapsList m_MapList;
    TTilesDiskCache m_DiskCache;
    TMultiFileCache m_MainCache;
    TMultiFileCache m_AuxCache;
    IDBStorageListener* m_pListener;
    pz::ThreadSync m_Sync;

private:
    static TDataLocation CategoryOf(uint32 location);

    std::atomic<uint64> m_ChangeStamp;
};

} // namespace DBReader

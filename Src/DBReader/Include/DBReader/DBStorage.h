#pragma once
// The storage under the map database reader: it knows where the bytes of a tile record lie (region
// maps, the world map file, the online tile disk cache) and reads them. IDBStorage is what the
// reader reads through, IDBStorageUpdate receives downloaded tiles, IDBStorageListener is told when
// written tiles become visible, zones go and tiles are discarded.
//
// Produce makes the storage client (CDBStorage_Client), or what the maker set with
// SetCreateCallback makes while one is set.
#include <DBReader/DBReaderTypes.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/MultiFileReadCache.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace pz {
class BinFile;
class StringW;
class ThreadSync;
} // namespace pz

namespace qttools {
template <class T> class CQTreeZonesDef;
}

namespace DBReader {

class CQTMapHeader;
class CMapBaseValues;
class CInstalledMapsList;
class IDBStorageUpdate;
class IDBStorageListener;

// The chunk that a read of (zone, tile) copied its bytes from, for a caller holding the storage
// lock across several reads (a record's read scope): Reread answers a read inside it as the
// storage would, without the tile lookup, the chunk table or the lock. It stays right while the
// lock is held: a change of the storage (a new stamp), a closed file or a chunk evicted by the
// caller's own reads sends the read back to the storage. Empty (m_pCache null) when the storage
// keeps no chunks.
struct TStorageReadWindow {
    uint32 m_nZone = 0;
    uint32 m_nTileIndex = 0;
    pz::MultiFileReadCache<unsigned int>* m_pCache = nullptr;
    pz::MultiFileReadCacheWindow m_Chunk;
    const std::atomic<uint64>* m_pStamp = nullptr;
    uint64 m_nStamp = 0;
    // The storage's last read location as the read left it, set again by each answer; null when
    // the read does not set it.
    uint32* m_pLastLocation = nullptr;
    uint32 m_nLastLocation = 0;
    // Checked open on each answer as the storage checks it; null when the storage does not.
    const pz::BinFile* m_pOpenFile = nullptr;

    // size bytes at offset of (zone, tile) copied to buffer; false, changing nothing, when the
    // window cannot answer them.
    bool Reread(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size)
    {
        if (!m_pCache || zone != m_nZone || tileIndex != m_nTileIndex || size == 0 || !m_Chunk.Covers(offset, size) ||
            m_pStamp->load(std::memory_order_acquire) != m_nStamp || (m_pOpenFile && !m_pOpenFile->IsOpen()))
            return false;
        const unsigned char* bytes = m_pCache->Revisit(m_Chunk, offset);
        if (!bytes)
            return false;
        std::memcpy(buffer, bytes, size);
        if (m_pLastLocation)
            *m_pLastLocation = m_nLastLocation;
        return true;
    }
};

class IDBStorage {
public:
    virtual ~IDBStorage() = default;
    // The storage lock (recursive): every read of tile data holds it.
    virtual void LockStorage() = 0;
    virtual void UnlockStorage() = 0;
    // Registers the file handler of the world map's tile data section.
    virtual bool RegisterWMHeaderSection(CQTMapHeader& header) = 0;
    virtual bool Open(const char16_t* folder, CMapBaseValues* values) = 0;
    virtual bool ResizeFileCaches(uint32 mainChunks, uint32 auxChunks) = 0;
    // Bytes copied.
    virtual uint32 ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, bool mainCache) = 0;
    // ReadData through the main cache, describing in window the chunk it read from (empty when
    // this storage keeps none or the read was short).
    virtual uint32 ReadDataKeeping(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size,
                                   TStorageReadWindow& window)
    {
        window.m_pCache = nullptr;
        return ReadData(zone, tileIndex, offset, buffer, size, true);
    }
    virtual pz::BinFile* GetStream(uint32 zone, uint32 tileIndex, uint32& offset) = 0;
    virtual pz::BinMem GetDirectData(uint32) { return pz::BinMem(); }
    virtual bool IsTileCached(uint32 tile) = 0;
    virtual void GetTileRegions(uint32 tile, pz::vector<uint32>& regions) = 0;
    virtual TDataLocation GetLastReadLocation() const = 0;
    virtual TDataLocation GetTileLocation(uint32 tile) = 0;
    virtual uint32 GetExtendedZoneId() const = 0;
    virtual const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const = 0;
    virtual CInstalledMapsList* GetMapList() = 0;
    virtual void GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const = 0;
    virtual const char16_t* GetOnlineStorageFileType() const = 0;
    virtual IDBStorageUpdate* GetStorageUpd() = 0;
    virtual int64 GetStorageTotalSize() const = 0;
    virtual uint32 GetMapIdForPath(const char16_t*) const { return 0; }
    virtual bool IsEmptyOnlineCache() const = 0;
    virtual void ReportCorruptTileData(uint32 tile) = 0;
    virtual bool MarkDBSectionCritical(uint64, uint64, bool) = 0;
    virtual void WaitDBCriticalSectionsReady() const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool IsSuspended() const = 0;
    // Destroys the object.
    virtual void Release() = 0;
    // A stamp that changes after every change of what reads may return (tiles written, discarded
    // or deleted, maps added or removed, the storage re-opened) and that no other storage ever
    // shows; false when the storage cannot tell: readers then keep nothing read between calls.
    virtual bool GetChangeStamp(uint64&) const { return false; }

    // A new storage telling the listener of its tile events; null when none can be made.
    static IDBStorage* Produce(IDBStorageListener* listener);
    // A maker that Produce uses instead of the storage client while it is set.
    using TCreateCallback = std::function<IDBStorage*(IDBStorageListener*)>;
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();
};

// Receives downloaded tiles (no destructor slot: never deleted through this interface).
class IDBStorageUpdate {
public:
    virtual int32 NewTileStart(uint32 tile, uint32 size, bool update) = 0;
    virtual bool NewTileData(uint32 tile, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart) = 0;
    virtual void NewTileCancel(uint32 tile, bool update) = 0;
    virtual void PublishChanges() = 0;
    virtual bool DeleteStorageDataMap(uint32 mapId) = 0;
    virtual bool DeleteStorageData() = 0;
    // Only the downloaded zone files go, with every read and write on them; the installed regions
    // stay. False when this storage has no zone files of its own to clear (none open).
    virtual bool ClearZoneFiles() { return false; }
    virtual bool CleanUpOnlineStorage(const char16_t* path, bool& isCacheFile) = 0;
    // The lock (recursive) that writes of downloaded tiles hold and that a commit takes before the
    // storage lock; null when this storage has none. Whoever re-opens the storage under the
    // storage lock takes it first.
    virtual pz::ThreadSync* GetWriteSync() { return nullptr; }

protected:
    ~IDBStorageUpdate() = default;
};

// Implemented by whoever downloads tiles (the online map cache).
class IDBStorageListener {
public:
    virtual ~IDBStorageListener() = default;
    // A written tile is now readable.
    virtual void NewTileFinished(uint32 tile, bool update, uint32 size) = 0;
    // A started tile was given up.
    virtual void NewTileCancelled(uint32 tile, bool update) = 0;
    // A write failed since the last notification pass.
    virtual void OutOfSpace() = 0;
    // Asked before a clean-up deletes a zone file.
    virtual bool CanDeleteZone(uint32 zone) = 0;
    virtual void ZoneDeleted(uint32 zone) = 0;
    // A tile reported corrupt was dropped from the disk cache.
    virtual void TileDiscarded(uint32 tile) = 0;
};

} // namespace DBReader

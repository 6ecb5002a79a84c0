#pragma once
// The online tile disk cache of the storage client: one file per zone in the storage folder for
// the tiles the online map cache downloads, and for every tile of every known zone the file that
// holds it (the zone's own file, the world map file or an installed region map). A zone's location
// table is built on first use from the zone indexes of its sources and the zone file's table.
//
// Zone file ("<folder>WM_<map version>_<zone>.dat1"), U the storage unit:
//
//   0 | u32 per tile index 0..N-1: record position, 0 absent | zeros up to a multiple of U |
//     | records and section updates, each begun where the file ended, reserved in multiples of U
//
// Locks, always taken in this order: the write lock (writer entries, files being written), the
// storage client's lock (tables, read slots, read caches), the notification lock (the queue).
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Client/QTreeZones.h>
#include <DBReader/Storage/Client/ZoneCache.h>
#include <DBReader/Storage/Client/ZoneInfo.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSafeSection.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

namespace DBReader {

class CDBStorage_Client;

using TZoneCacheDB = TZoneCache<unsigned int, unsigned int, TZoneInfoPtr>;

class TTilesDiskCache : public TZoneCacheDB,
                        public TZoneCacheDB::TZoneCacheObserver,
                        public pz::ThreadSafeSection<pz::ThreadSync>,
                        public pzAlloc {
public:
    // Location codes of the files that are not region maps.
    static constexpr uint32 kZoneFileLocation = 1023;
    static constexpr uint32 kWorldMapLocation = 2047;
    static constexpr uint32 kReadSlots = 15;
    enum { eWriteLock = 0, eNotifyLock = 1 };

    // The read slots: at most this many zone files open for reading, reused least recently used
    // first.
    class TZoneList_Read {
    public:
        // Grows to count slots (never shrinks); false when memory is short.
        bool Resize(uint32 count);
        uint32 Count() const { return uint32(m_Slots.size()); }
        TZoneData& Slot(uint32 i) { return m_Slots[i]; }
        // The least recently used slot, its file closed.
        TZoneData* TakeLRU();
        void SetMRU(TZoneData* slot) { slot->m_uiLastUse = ++m_uiClock; }
        void SetLRU(TZoneData* slot) { slot->m_uiLastUse = 0; }
        void CloseFiles();

    private:
        pz::deque<TZoneData> m_Slots;
        uint64 m_uiClock = 0;
    };

    // client outlives the cache; its lists, caches, lock and listener are reached through it.
    explicit TTilesDiskCache(CDBStorage_Client& client);
    ~TTilesDiskCache() override;
    TTilesDiskCache(const TTilesDiskCache&) = delete;
    TTilesDiskCache& operator=(const TTilesDiskCache&) = delete;

    // ---- Zone cache observer ----
    bool LoadExternalZones() override;
    bool ZoneCached(const uint32& zone, TZoneInfoPtr& ref) override;
    void ZoneLoaded(const uint32& zone, TZoneInfoPtr& ref) override;
    void CloseCache() override;
    void FreeZoneData(TZoneInfoPtr& ref) override;
    const char16_t* GetFileType() const override { return u"*.dat1"; }
    void GetFileName(const uint32& zone, pz::StringWBase& name) const override;
    // The zone of "<...>/WM_<version>_<zone>.dat1" at the open map's version.
    bool GetZoneId(const char16_t* path, uint32& zone) const override;
    // The same rule for a given map version: the version runs from the fourth character after the
    // last "/" to the next "_", the zone from there to the next "."; both decimal.
    static bool ParseZoneFileName(const char16_t* path, uint32 mapVersion, uint32& zone);
    void RemoveZone(const uint32& zone) override;
    // Never: a zone of the disk cache leaves only through a clean-up.
    bool CanDismissZone(const uint32&, const TZoneInfoPtr&) const override { return false; }
    bool ExistZone(const uint32&) const override { return false; }
    // 0 the write lock, 1 the notification lock.
    pz::ThreadSync* GetSync(int index) const override;

    // ---- The storage client's operations ----
    // Configures the zones, (re)opens the zone cache over folder (the first folder stays on a
    // re-open) and readies the read slots. False for an empty folder, a detailed level below 6, a
    // zone section that cannot be read, a full zone table or no memory.
    bool Init(const char16_t* folder, uint32 capacity, uint32 detailedLevel, uint32 zoneLevel, uint32 mapVersion);
    // The listener of the world map's zone section: the file stands at the section's payload.
    bool InitWM(pz::shared_ptr<pz::BinFile> file);

    // The write protocol of a downloaded tile: start (file position or -1), data pieces and the
    // commit (tileStart = the start's answer), cancel, and the notification pass on the main timer.
    int32 NewTileStart(uint32 tile, uint32 size, bool update);
    bool NewTileData(uint32 tile, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart);
    void NewTileCancel(uint32 tile, bool update);
    void NewTileFinished();
    void NotifyUpdatedZones();

    // Drops a corrupt tile of a zone file (never one of a region map or the world map).
    void DiscardTile(uint32 tile);
    // Deletes a zone file of this map version; false with isCacheFile false for any other path.
    bool CleanUpStorage(const char16_t* path, bool& isCacheFile);
    bool CanCleanUpZone(const uint32& zone, const TZoneInfoPtr& ref) const;
    // Deletes every "WM_*.dat*" of the folder; the records stay until the next open. The tiles in
    // writing are dropped and reported cancelled.
    bool ClearMapData();
    // No zone has a file of its own.
    bool IsEmpty() const;
    uint32 GetUsedMemSize();

    // The tile's file position, -1 when no file holds it; location gets its location code.
    int32 GetDataOffset(uint32 zone, uint32 tileIndex, uint32* location);
    int32 GetDataOffset(uint32 tileIndex, const TZoneInfoPtr& ref) const;
    // The file of a tile with its start added to offset; null when no file holds it.
    pz::BinFile* GetTileDataInfo(uint32 zone, uint32 tileIndex, uint32& offset, uint32& location, uint32& fileSize);
    // Builds the zone's location table when it has none; the file of the tile, or null.
    pz::BinFile* GetZoneStream(const uint32& zone, TZoneInfoPtr& ref, const uint32& tileIndex);
    // The file of a location code and its size; null (logged, asserted) for an unknown code.
    pz::BinFile* GetDBFileInfo(uint32 location, uint32& fileSize);
    // Both read caches forget the ranges and the zone's table is rebuilt at its next read.
    void RefreshZoneData(uint32 zone, uint32 offset1, uint32 size1, uint32 offset2, uint32 size2);

    // Applies one zone index of got bytes read at indexOffset of the file of location to the
    // table's first tileCount entries: a present tile's entry becomes (its record's position,
    // location); complete tells whether every entry now has a position. False, with error (5, 4),
    // when the presence bits or a size lie past the bytes read.
    static bool ParseZoneIndex(const uint8* data, uint32 got, uint32 tileCount, uint32 indexOffset, uint32 location,
                               TZoneData::TLocation* table, bool& complete);

    uint32 GetLastReadLocation() const { return m_uiLastReadLocation; }
    // For a reader that answers a read again without the lookup that sets it.
    uint32* LastReadLocationSlot() { return &m_uiLastReadLocation; }
    uint32 GetMapVersion() const { return m_uiMapVersion; }
    uint32 GetUnitSize() const { return m_uiUnitSize; }
    // A write failed since the last notification pass.
    bool IsOutOfSpace() const;
    uint32 GetWriterCount(uint32 zone) const;
    // The storage unit the next Init takes instead of the system's (0: the system's again), so
    // that the unit rules can be seen at other sizes than the machine's.
    static void SetStorageUnitSize(uint32 unit);

    CQTreeZones m_QTZone;

private:
    // A zone's record in the zone cache, or null.
    TZoneInfoPtr* FindZone(uint32 zone, bool touch);
    bool AddSource(uint32 zone, uint32 offset, uint32 location, pz::deque<TZoneDataLocation_>& sources);
    // Whether the zone now has every tile; error pairs go to the last error.
    bool ApplySource(const TZoneDataLocation_& source, TZoneData& slot, uint32 tileCount, bool& complete);
    bool ApplyZoneFile(const uint32& zone, TZoneData& slot, uint32 tileCount);
    void ReleaseSlot(TZoneInfo* record);
    void ForgetMemo(uint32 zone);
    void Queue(const TUpdZone& update);
    void SetOutOfSpace();
    // Closes and removes a failed write's zone entry; a file left shorter than its table goes.
    void DropWriter(uint32 zone);
    uint32 TableArea(uint32 zone) const;
    // One part of the entry ended (committed or cancelled); the last closes the file. A part the
    // entry does not hold in writing changes nothing.
    void EndWriter(TWriters::iterator it, uint32 tile, bool update);

    struct TMemo {
        uint32 m_uiZone = 0xFFFFFFFFu;
        TZoneInfoPtr* m_pRef = nullptr;
    };

    pz::deque<TZoneInfo> m_Zones;
    TZoneDataLocation_* m_pExternalLocations = nullptr;
    uint64 m_nExternalLocations = 0;
    TZoneList_Read m_ReadSlots;
    CDBStorage_Client& m_Client;
    pz::shared_ptr<pz::BinFile> m_pWorldMap;
    uint32 m_uiZoneSectionPos = 0;
    uint32 m_uiWorldMapSize = 0;
    uint32 m_uiMapVersion = 0;
    TMemo m_LastZones[2];
    uint32 m_uiLastReadLocation = 0xFFFFFFFFu;
    mutable pz::ThreadSync m_Sync[2];
    pz::BinMem m_IndexBuffer;
    uint32 m_uiUnitSize = 512;
};

} // namespace DBReader

#pragma once
// The working object of a generic tiles cache: its two files and their low-level operations.
// A ".toc" SQLite database lists every zone's tiles; a ".bin" page file holds the payloads:
//
//   0    512-byte header: u32 page size, u64 storage end, u32 free-list count, 496 zero bytes
//   512  pages of pageSize bytes: payload (pageSize - 20), u32 CRC, u64 owner tile id, i64 next
//   end  (after a clean close only) count u64 offsets of free pages, ascending
//
// While the cache is open the header's count is 0 and the file ends at the storage end, so a
// crash only forgets the free list.
#include <DataProvider/GenericTilesCache/CacheParams.h>
#include <DataProvider/GenericTilesCache/TileAccess.h>
#include <DataProvider/GenericTilesCache/ZonesCache.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLTable.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace dp {
namespace cache {

// Opened, it commits its changed zones every 500 ms on the background timer, on which it may also
// be destroyed (a tick holds it alive).
class CGenericTilesCacheImpl : public pz::EmulTimer, public pz::enable_shared_from_this<CGenericTilesCacheImpl> {
public:
    static constexpr uint32 kHeaderSize = 512;
    static constexpr uint32 kCommitPeriodMs = 500;

    CGenericTilesCacheImpl(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params);
    // Closes with a commit.
    ~CGenericTilesCacheImpl() override;
    CGenericTilesCacheImpl(const CGenericTilesCacheImpl&) = delete;
    CGenericTilesCacheImpl& operator=(const CGenericTilesCacheImpl&) = delete;

    static uint32 GetPageMetadataSize() { return 20; }
    static uint32 GetTilePageSize(uint32 pageSize) { return pageSize - GetPageMetadataSize(); }
    // 0 for an empty tile.
    static uint32 GetTilePagesCount(uint32 size, uint32 pageSize)
    {
        return size ? (size - 1) / GetTilePageSize(pageSize) + 1 : 0;
    }
    static pz::StringW GetStoragePath(const pz::StringW& folder, const pz::StringW& name, const char16_t* extension);

    // exists: the ".toc" was there before. False (logged) when it cannot be used.
    bool OpenTocDb(bool exists);
    bool OpenZonesTable();
    // exists: the ".toc" was there before; then a missing ".bin" fails silently. An unreadable
    // header fails with drop reason 2 in the last error.
    bool OpenStorageDb(bool exists);
    // False on a short header, a file shorter than the header or a page size outside 512 to
    // 1 MiB in steps of 512. Free-list offsets that name no page below the storage end are dropped.
    bool ReadStorageToc();
    bool WriteStorageToc(bool withFreeList);

    // Writes the first size bytes of data into new pages and sets the entry's first page and
    // size; the entry's tile id and CRC are the caller's. A failure rolls the file back.
    bool WriteTileToStorage(TTileAccess& entry, const pz::BinMem& data, uint32 size);
    // Reads the entry's chain into out, cut to the entry's size; false for an entry whose pages
    // cannot lie below the storage end. The CRC is the caller's to check. pages, when given,
    // receives the offsets of the pages read.
    bool ReadTileFromStorage(const TTileAccess& entry, pz::BinMem& out, pz::vector<int64>* pages = nullptr);
    // Puts the tile's pages into the free list; *watch becomes 0 when it names a freed page.
    bool FreeTilePages(int64 firstPage, uint32 pageCount, int64* watch);

    // Appends the entries of a zone tiles record; false for an empty or broken record.
    bool DecodeTilesBlob(pz::BinMem& record, TZoneTilesAccess& entries);
    bool FlushZoneEntry(TTileId zoneId, TTZoneTilesInfo& zone);

    // Opens or creates the cache's files; an existing cache that cannot be used is deleted and
    // made anew. False leaves it closed, with the last error's code 1 (".toc") or 2 (".bin").
    bool OpenCache(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params);
    // Waits for running operations; commit: flush every changed zone, then store the free list.
    void CloseCache(bool commit);
    bool IsOpen() const;
    // False when a zone could not be written or the transaction not committed (the zones stay
    // changed for a later commit).
    bool CommitCacheToStorage(bool onlyDirty);
    void TimerEvent() override;
    pz::shared_ptr<pz::EmulTimer> GetSafeRef() const override;
    // Closes without commit and deletes both files: the AND of both deletions.
    bool DeleteCacheDb();

    // False when the tile is absent, stale or damaged, or the cache is closed or full.
    bool AddCachedTile(uint64 tileId, const pz::BinMem& data, uint32 size, uint32 stamp);
    // An empty tile leaves data as it is.
    bool GetCachedTile(uint64 tileId, pz::BinMem& data, uint32& stamp);
    bool IsTileCached(uint64 tileId, uint32& size, uint32& stamp);
    // Tests the root tile of the tile's zone, whose id goes to zoneTileId.
    bool IsTileZoneCached(uint64 tileId, uint64& zoneTileId, uint32& stamp);
    bool UpdateCachedTileStamp(uint64 tileId, uint32 stamp);
    bool DelCachedTile(uint64 tileId);
    // Rewrites the tile into the lowest free pages; the pages read (0: nothing done). The old
    // pages are held, unchanged, until a commit has written the moved entry, and only then freed;
    // watch becomes 0 when it names one of them. zoneFull (if given) is set when the tile's zone
    // could not be had: then nothing is known of the tile.
    uint32 RelCachedTile(uint64 tileId, int64& watch, bool* zoneFull = nullptr);
    // Whether old pages of moved tiles wait for a commit.
    bool HasHeldPages();

    // What a tile operation works on once its zone is found and locked.
    struct TStepContext {
        uint64 m_tileId;
        uint32 m_now;
        CZonesCache::LockedIterator& m_it;
        TTZoneTilesInfo& m_zone;
        std::size_t m_index; // of the tile's entry in m_zone.m_entries
    };
    class ITileStep {
    public:
        virtual bool Run(TStepContext& context) = 0;

    protected:
        ~ITileStep() = default;
    };
    // The lookup of every tile operation but add. change: the step changes the zone, which is
    // then locked for writing; add: the zone is kept for writing and the step runs also when the
    // tile is absent (m_index = its insertion point). zoneFull (if given) is set when every slot
    // of the zones cache is in use, so that the zone could not be looked at.
    bool GetTileAccessData(uint64 tileId, ITileStep& step, bool change, bool add, bool* zoneFull = nullptr);

    // Maintenance. TrimStorage frees fraction of the page file in calls of at most budgetMs (0: no
    // limit): (false, 0) when the time ran out (call again), else (true, bytes cut off the file).
    // drop: a request of 10,000 pages or more drops the cache; limit: such a request is capped.
    pz::pair<bool, unsigned long> TrimStorage(double fraction, uint32 budgetMs, bool drop, bool limit);
    // Deletes and reopens the cache, keeping the info tile and the level-0 tiles.
    bool DropCache();
    // False, with the failed stage (1..7) as the last error's system code, on any inconsistency.
    bool IntegrityCheck();
    // Closes without commit: what was not committed is lost.
    void SuddenDeath();
    // Bytes held by the zones cache and the free page list.
    unsigned long GetMemAlloc();
    // About one page-file write in ratio is cut short from now on; 0 restores plain writes.
    void RandomOutOfSpace(uint32 ratio);

    // A trim that spans several calls.
    struct TTrimData {
        explicit TTrimData(CGenericTilesCacheImpl& owner) : m_owner(&owner) {}
        // Ends the phase: logs its time and the calls it took, and starts the count again.
        void StopChron(const pz::StringW& name);
        // Ends this call's share of the phase.
        void PauseChron();

        pz::deque<uint64> m_tilesToDelete;
        int64 m_trimSize = 0; // bytes; 0 when idle
        uint32 m_phase = 0;   // 0 plan, 1 select, 2 delete, 3 relocate
        pz::Chronometer m_chron;
        double m_phaseMs = 0;
        int32 m_phaseSteps = 0;
        uint32 m_orphanPages = 0;
        uint32 m_orphanTiles = 0;
        // Of the last trim, kept past its end for measurement: the pages its relocation moved
        // and the milliseconds of each phase (index = phase).
        uint32 m_relocatedPages = 0;
        double m_phaseTotalMs[4] = {};
        CGenericTilesCacheImpl* m_owner;
    };
    const TTrimData& GetTrimData() const { return m_trim; }

    const TCacheParams& GetParameters() const { return m_params; }
    const pz::StringW& GetPath() const { return m_folder; }
    const pz::StringW& GetName() const { return m_name; }
    uint64 GetStorageEnd() const { return m_storageEnd.load(); }
    uint32 GetLastTrim() const { return m_lastTrim.load(); }

private:
    friend class CGenericTilesCacheImplTestAccess;

    // Runs "PRAGMA auto_vacuum = INCREMENTAL"; a failure is logged as function's.
    bool SetIncrementalVacuum(const char* function);
    // Whether offset names the start of a page below the storage end.
    bool IsPageOffset(int64 offset, uint64 storageEnd) const;
    // n bytes at offset of the page file, under the storage lock; false when short.
    bool ReadStorageAt(uint64 offset, void* dst, unsigned long n);
    // n bytes at offset for a tile read: side by side with other reads through the read
    // descriptor when the page file is the cache's own stream and was not suspended since it
    // opened, else under the storage lock; false when short.
    bool ReadTileBytes(uint64 offset, void* dst, unsigned long n);
    // Whether tile reads go through the stream under the storage lock rather than the descriptor.
    bool ReadsUnderStorageLock() const;
    void OpenReadDescriptor(const pz::StringW& path);
    void CloseReadDescriptor();
    // A new page file stream that notes its suspension by the platform.
    pz::BinFile* NewPageFile();
    // The next page to write: the lowest free one, else a new one at the storage end.
    int64 AllocatePage(bool& isNew);
    // The pages a tile write took, so that a failed write can give them back.
    struct TTakenPages {
        struct TPage {
            int64 m_offset;
            bool m_isNew;
        };
        void Add(int64 offset, bool isNew)
        {
            m_pages.push_back(TPage{offset, isNew});
            if (isNew && (!m_newCount++ || offset < m_lowestNew))
                m_lowestNew = offset;
        }
        pz::vector<TPage> m_pages;
        int64 m_lowestNew = 0;
        uint64 m_newCount = 0;
    };
    // After a failed write: lowers the storage end past its new pages when they are still the
    // last ones, and lists every other page it took as free.
    void ReturnPages(const TTakenPages& taken);
    // Sets the last error and logs the write's (or free's) fail point as function's line; false.
    bool WriteFailed(const char* function, uint32 failPoint);
    bool FreeFailed(const char* function, uint32 failPoint);
    friend class CZonesCache;

    bool OpenLocked(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params, bool retry);
    void CloseLocked(bool commit);
    bool DeleteCacheDbLocked();
    bool CommitLocked(bool onlyDirty);
    bool BeginZonesTransaction();
    bool EndZonesTransaction();
    // Reads the zone's row into zone; a row that cannot be used is deleted and the zone emptied.
    // Its messages carry the name of the lookup that loads (pretty and plain function names).
    bool LoadZone(unsigned long zoneId, TTZoneTilesInfo& zone, uint32 now, uint32 accessTimeWithoutRow,
                  const char* pretty, const char* plain);
    bool DeleteZoneRow(unsigned long zoneId, const char* function);
    bool IsEntryValid(const TTileAccess& entry);
    static bool FindTile(const TTZoneTilesInfo& zone, uint64 tileId, std::size_t& index);
    // Finds seen again after the zone lock was upgraded; false when it is gone or another writer
    // replaced it in between (same tile id, other pages, size or CRC).
    static bool FindSameEntry(const TTZoneTilesInfo& zone, const TTileAccess& seen, std::size_t& index);
    void ZoneChanged(TTZoneTilesInfo& zone);
    // GetTileAccessData and IsTileCached with the gate already held (it is writers-first, so a
    // second shared hold could wait behind a close for ever).
    struct TGateHeld {};
    bool GetTileAccessData(uint64 tileId, ITileStep& step, bool change, bool add, TGateHeld,
                           bool* zoneFull = nullptr);
    bool IsTileCachedOpen(uint64 tileId, uint32& size, uint32& stamp);
    static uint32 Now();
    // The run of free pages at the end of the file, in bytes, and the page just below it; under
    // the free-pages lock.
    uint64 TrailingFreeRun(uint64 storageEnd, int64 pageSize, int64& candidate) const;
    bool ReadPage(int64 offset, uint32 pageSize, unsigned char* page);
    // The old chain of a moved tile: the committed row may still name it, so its pages keep their
    // contents (and their first page its CRC) until a commit has written the new row.
    struct THeldChain {
        int64 m_firstPage;
        uint32 m_pageCount;
        pz::vector<int64> m_pages; // as read
    };
    // Whether offset is a page of a held chain; under the free-pages lock.
    bool IsHeldPageLocked(int64 offset) const;
    // Frees the first count held chains (those held when a commit that succeeded began).
    void FreeHeldChains(std::size_t count);
    // The cache name for messages.
    const pz::StringW& Name() const { return m_name; }

    TCacheParams m_params;
    pz::StringW m_folder;
    pz::StringW m_name;
    pz::unique_ptr<pz::BinFile> m_storage;
    // A read-only descriptor of the page file for the tile reads, -1 while closed. A positional
    // read needs neither the stream's position nor its lock, so readers do not queue on the
    // storage lock; what they read (the pages of an entry they found) was flushed before the
    // entry was listed, and is changed only under the zone's write lock. Once the platform has
    // suspended the stream (a move of the file, a card taken out) the descriptor may name another
    // file than the stream, which reopens on the new path: the reads then go through the stream
    // until the next open.
    int m_readFd = -1;
    std::atomic<bool> m_pageFileSuspended{false};
    pz::shared_ptr<pz::SQLDatabase> m_db;
    pz::shared_ptr<pz::SQLTable> m_zonesTable;
    pz::shared_ptr<pz::SQLTransaction> m_transaction;
    pz::shared_ptr<pz::SQLStatement> m_upsert;
    std::atomic<uint64> m_storageEnd{kHeaderSize};
    pz::deque<int64> m_freePages; // ascending, no duplicates
    std::atomic<uint32> m_lastTrim{0};
    pz::ThreadSync m_storageSync;   // all I/O on the page file
    pz::ThreadSync m_freePagesSync; // the free list and page allocation; never held while taking the storage lock
    CQTreeZones m_zonesDef;
    pz::unique_ptr<CZonesCache> m_zonesCache; // present while open
    pz::ThreadSync m_zonesSync;               // the zones cache's index, LRU order and eviction; commits
    std::atomic<uint32> m_pending{0};         // zone changes since the last commit
    // Held shared by every tile operation and the timer's commit, before the zones lock, and
    // exclusively by open and close: the zones cache is never destroyed under a running operation.
    mutable pz::ReadWriteSync m_gate;
    // Tile writes between their first page allocation and their end: a page they took may still
    // hold an old owner's trailer, which the trim must not mistake for an orphan.
    std::atomic<uint32> m_writesInFlight{0};
    uint64 m_allocations = 0; // pages allocated so far; under m_freePagesSync
    pz::vector<THeldChain> m_held; // in the order held; under m_freePagesSync
    TTrimData m_trim{*this};
};

} // namespace cache
} // namespace dp

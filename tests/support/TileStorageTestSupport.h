#pragma once
// Tile records served from memory to the map database reader: a storage that finds a record by
// the zone and index the reader asks for (through a small zone quadtree of its own), remembers
// each read and whether the storage lock was held for it, and a reader over it.
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <QTreeTools/QTreeIdOps.h>
#include <QTreeTools/QTreeZonesDef.h>

#include "support/DBReaderTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace qortest {

// Zones of 32-bit tile grid ids in four bands: levels 8..12 under level-8 roots, 5..7, 2..4 and
// 0..1.
class TestTileZones : public qttools::CQTreeZonesDef<unsigned int> {
public:
    TestTileZones()
    {
        SetBand(0, 8, 12);
        SetBand(1, 5, 7);
        SetBand(2, 2, 4);
        SetBand(3, 0, 1);
    }
    unsigned int BuildID(uint32 column, uint32 row, uint32 level) const override
    {
        return qttools::TTileIdOps::BuildID(column, row, level);
    }
    void UnbuildID(unsigned int id, uint32& column, uint32& row, uint32& level) const override
    {
        qttools::TTileIdOps::UnbuildID(id, column, row, level);
    }
    uint32 GetLevel(unsigned int id) const override { return qttools::TTileIdOps::GetLevel(id); }
};

// Records by tile id, each with the location its reads report.
class FakeTileStorage : public FakeDBStorage {
public:
    struct TRead {
        uint32 zone, index, offset, size;
        bool locked; // the reading thread held the storage lock
    };
    explicit FakeTileStorage(std::shared_ptr<TCounts> counts,
                             std::shared_ptr<TControls> controls = std::make_shared<TControls>())
        : FakeDBStorage(std::move(counts), false, false, std::move(controls))
    {
    }

    void Put(uint32 tileId, std::vector<uint8_t> bytes, DBReader::TDataLocation location = DBReader::eLocationRegionMap)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Tiles[tileId] = {std::move(bytes), location};
    }
    std::vector<TRead> Reads() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return m_Reads;
    }
    void ClearReads()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Reads.clear();
    }
    // Runs inside every read, with the lock held.
    std::function<void()> m_OnRead;
    // Off for long runs (benchmarks, fuzz targets), whose reads and reports would pile up.
    bool m_bKeepReads = true;
    bool m_bKeepReports = true;
    // When set, serves every read in place of the records put here (a benchmark's file cache):
    // given the tile id, the offset in its record, the destination and the size; returns the count.
    std::function<uint32(uint32, uint32, uint8*, uint32)> m_ReadThrough;
    // Whether the calling thread holds the storage lock.
    static bool IsLockedHere() { return t_nDepth > 0; }

    // The storage lock: recursive, apart from the records' own mutex. A locking that finds it held
    // elsewhere is counted; one that waits past kLockDeadline is counted too and goes on without
    // it, so that a lock-order fault fails a test instead of hanging it.
    void LockStorage() override
    {
        if (!m_StorageLock.Lock(m_nLockWaits, kLockDeadline)) {
            ++m_nLockTimeouts;
            ++t_nGivenUp;
        }
        ++t_nDepth;
    }
    void UnlockStorage() override
    {
        --t_nDepth;
        if (t_nGivenUp > 0)
            --t_nGivenUp;
        else
            m_StorageLock.Unlock();
    }
    std::atomic<int> m_nLockWaits{0}, m_nLockTimeouts{0};
    uint32 ReadData(uint32 zone, uint32 index, uint32 offset, uint8* buffer, uint32 size, bool) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_bKeepReads)
            m_Reads.push_back({zone, index, offset, size, t_nDepth > 0});
        if (m_OnRead)
            m_OnRead();
        m_Last = DBReader::eLocationNone;
        if (m_ReadThrough) {
            const uint32 n = m_ReadThrough(m_Zones.GetTileId(zone, index), offset, buffer, size);
            if (n != 0)
                m_Last = DBReader::eLocationRegionMap;
            return n;
        }
        const auto tile = m_Tiles.find(m_Zones.GetTileId(zone, index));
        if (tile == m_Tiles.end() || offset >= tile->second.bytes.size())
            return 0;
        const uint32 n = std::min<uint32>(size, uint32(tile->second.bytes.size() - offset));
        std::memcpy(buffer, tile->second.bytes.data() + offset, n);
        m_Last = tile->second.location;
        return n;
    }
    DBReader::TDataLocation GetLastReadLocation() const override { return m_Last; }
    void ReportCorruptTileData(uint32 tileId) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_bKeepReports)
            return;
        m_Reported.push_back(tileId);
        FakeDBStorage::ReportCorruptTileData(tileId);
    }
    // The tiles reported corrupt, in order.
    std::vector<uint32> Reported() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return m_Reported;
    }
    const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const override { return &m_Zones; }
    // When set, every part is taken (its bytes dropped): a downloader's parts end stored.
    std::atomic<bool> m_bTakeParts{false};
    int32 NewTileStart(uint32, uint32, bool) override { return m_bTakeParts ? 0 : -1; }
    bool NewTileData(uint32, uint32, uint8*, uint32&, bool, int32) override { return m_bTakeParts; }
    // When set, hears the parts cancelled since the last publication at the next one, as the
    // storage's listener does.
    std::atomic<DBReader::IDBStorageListener*> m_pListener{nullptr};
    void NewTileCancel(uint32 tileId, bool update) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_pListener)
            m_Cancelled.emplace_back(tileId, update);
    }
    // The publications so far (a reply's end publishes once, after its parts were reported).
    std::atomic<int> m_nPublished{0};
    void PublishChanges() override
    {
        ++m_nPublished;
        std::vector<std::pair<uint32, bool>> cancelled;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            cancelled.swap(m_Cancelled);
        }
        if (DBReader::IDBStorageListener* listener = m_pListener)
            for (const auto& part : cancelled)
                listener->NewTileCancelled(part.first, part.second);
    }
    // The online storage's clean-up of one file, when set; else no file is the storage's.
    std::function<bool(const char16_t*, bool&)> m_CleanUp;
    bool CleanUpOnlineStorage(const char16_t* path, bool& isCacheFile) override
    {
        return m_CleanUp ? m_CleanUp(path, isCacheFile) : FakeDBStorage::CleanUpOnlineStorage(path, isCacheFile);
    }

private:
    struct TTile {
        std::vector<uint8_t> bytes;
        DBReader::TDataLocation location;
    };
    static inline thread_local int t_nDepth = 0;
    static inline thread_local int t_nGivenUp = 0;
    TimedRecursiveLock m_StorageLock;
    mutable std::recursive_mutex m_Mutex;
    TestTileZones m_Zones;
    std::map<uint32, TTile> m_Tiles;
    std::vector<TRead> m_Reads;
    std::vector<uint32> m_Reported;
    std::vector<std::pair<uint32, bool>> m_Cancelled;
    DBReader::TDataLocation m_Last = DBReader::eLocationNone;
};

// A reader over a FakeTileStorage, created from a world map file with the given base values and
// any further header sections (id, payload).
class TileReader {
public:
    explicit TileReader(const mapwriter::TBaseValuesDesc& values = PlainBaseValues()) : TileReader(values, {}, nullptr) {}
    // With further header sections (id, payload) after the base values, and the reader's
    // language utilities (not owned).
    TileReader(const mapwriter::TBaseValuesDesc& values,
               const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& sections, DBReader::ILanguageUtils* utils = nullptr)
    {
        std::shared_ptr<FakeDBStorage::TCounts> counts = m_pCounts;
        FakeTileStorage** made = &m_pStorage;
        DBReader::IDBStorage::SetCreateCallback([counts, made](DBReader::IDBStorageListener*) {
            *made = new FakeTileStorage(counts);
            return static_cast<DBReader::IDBStorage*>(*made);
        });
        m_pReader = pz::make_shared<DBReader::CDBReader>(utils);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(values));
        for (const auto& section : sections)
            map.Section(section.first, section.second);
        const std::u16string path = m_Folder.Write("WM_1.map", map.Bytes());
        m_bCreated = m_pReader && m_pReader->Create(path.c_str(), nullptr);
        DBReader::IDBStorage::RemoveCreateCallback();
    }
    ~TileReader() { m_pReader.reset(); }
    bool IsValid() const { return m_bCreated && m_pStorage; }
    DBReader::CDBReader& Reader() { return *m_pReader; }
    FakeTileStorage& Storage() { return *m_pStorage; }
    const FakeDBStorage::TCounts& Counts() const { return *m_pCounts; }

private:
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
    WorldMapFolder m_Folder;
    FakeTileStorage* m_pStorage = nullptr;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    bool m_bCreated = false;
};

// Base values whose unified routing level is 10 (two levels above the detailed level 12).
inline mapwriter::TBaseValuesDesc UnifiedAtTenBaseValues()
{
    mapwriter::TBaseValuesDesc d = PlainBaseValues();
    mapwriter::TDataTypeRecord unified;
    unified.type = 2;
    unified.params = {{0, 2u << 2}};
    d.dataTypes = {unified};
    return d;
}

} // namespace qortest

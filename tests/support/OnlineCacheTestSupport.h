/*
 * Tiles and zone stamps live in maps keyed by 64-bit id, filled either by the test or through the
 * storage overrides that the base class declares, and read back by both under one mutex. Each
 * failure switch is looked at before anything changes, so a refused write leaves the stored data
 * as it was. The info record has two separate sides: what SaveInfo receives is kept for the test
 * to inspect, while GetInfo answers what the test set. The listener turns callbacks into lines of
 * text in order of arrival and lets the test steer the default tiles and the repacking.
 */
#pragma once
// An online cache with its storage in memory, for the tests of the online cache's download side:
// tiles (stamp, bytes, hash) and zone stamps set by the test, the info record as stored, switches
// that make each storage write fail, and a record of what was written. Also a recording listener.
#include "../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <QTreeTools/QTreeIdOps.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class MemoryOnlineCache : public dp::cache::COnlineCache {
public:
    struct TStoredTile {
        uint32 stamp = 0;
        std::string bytes;
        std::string hash; // 32 bytes, or empty for none
    };

    explicit MemoryOnlineCache(uint32 source, uint32 param = 0)
        : COnlineCache(source, param, &qttools::TTileIdOps64::GetLevel64, &qttools::TTileIdOps64::BuildParentId64)
    {
    }

    // ---- what the test sets ----
    void PutTile(uint64 id, uint32 stamp, const std::string& bytes, const std::string& hash = std::string())
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The whole entry is replaced, so putting a tile again without a hash drops the hash it
        // had.
        m_Tiles[id] = TStoredTile{stamp, bytes, hash};
    }
    // The key is the zone id that m_ZoneOf yields, not a tile id: with the default function, tile
    // 5 is looked up under zone 0x4000000000000005.
    void PutZone(uint64 zone, uint32 stamp)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Zones[zone] = stamp;
    }
    // The stored info as Init reads it.
    void SetStoredInfo(uint32 timestamp, int64 expiryUs, bool hashValidation)
    {
        // These three fields are outside the mutex, so set them before another thread can call
        // GetInfo.
        m_InfoStamp = timestamp;
        m_InfoExpiry = expiryUs;
        m_InfoHash = hashValidation;
    }
    // The zone of a tile: by default its own id with bit 62 set; every zone is current unless set.
    std::function<uint64(uint64)> m_ZoneOf = [](uint64 id) { return id | (1ull << 62); };
    bool m_ZonesCurrentByDefault = true;

    // A switch stays in force until the test clears it; being atomic, it can be flipped while
    // another thread is writing.
    std::atomic<bool> m_FailSaveInfo{false};
    std::atomic<bool> m_FailSaveTile{false};
    std::atomic<bool> m_FailStamp{false};
    std::atomic<int> m_nSaveInfo{0};
    std::atomic<int> m_nTicks{0};
    mutable std::atomic<int> m_nHashReads{0};

    // ---- what the test reads ----
    bool Stored(uint64 id, TStoredTile& out) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Tiles.find(id);
        if (found == m_Tiles.end())
            return false;
        out = found->second;
        return true;
    }
    std::string SavedInfo() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_SavedInfo;
    }

    // ---- storage ----
    bool IsTileExpected(dp::TTileId id) const override
    {
        // The stamp is thrown away: a stored tile of any age counts as not expected.
        uint32 stamp = 0;
        return !IsTileCached(id, stamp, nullptr);
    }
    bool IsTileCached(dp::TTileId id, uint32& stamp, uint32* size) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Tiles.find(id);
        if (found == m_Tiles.end())
            return false;
        stamp = found->second.stamp;
        if (size)
            *size = uint32(found->second.bytes.size());
        return true;
    }
    bool IsTileZoneCached(dp::TTileId id, uint64& zoneId, uint32& zoneStamp) const override
    {
        // The zone id is handed out before the lookup, so the caller gets it even when the answer
        // is false. m_ZoneOf runs before the lock is taken, so a test's function may itself call
        // methods that lock.
        zoneId = m_ZoneOf(id);
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Zones.find(zoneId);
        if (found != m_Zones.end()) {
            zoneStamp = found->second;
            return true;
        }
        // The largest 32-bit value, so no other stamp compares as newer than that of a zone the
        // test left unset.
        zoneStamp = 0xFFFFFFFFu;
        return m_ZonesCurrentByDefault;
    }
    bool GetTile(dp::TTileId id, uint32, pz::BinMem& out, bool hashOnly) const override
    {
        // Counted before the lookup, so a hash read of a tile that is not stored counts too.
        if (hashOnly)
            ++m_nHashReads;
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Tiles.find(id);
        if (found == m_Tiles.end())
            return false;
        // A tile stored without a hash still answers true to a hash read, with zero bytes written:
        // the result tells that the tile exists, not that it has a hash.
        const std::string& bytes = hashOnly ? found->second.hash : found->second.bytes;
        out.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        // Writing leaves the position at the end; the caller is to read from the first byte.
        out.SeekStart();
        return true;
    }
    pz::pair<uint64, uint64> TrimCache(const char16_t*, double, uint32) override { return {0, 0}; }
    pz::StringW GetCacheFileType() const override { return pz::StringW(); }
    int64 GetCacheFileSize(const char16_t*) const override { return -1; }
    bool SaveInfo(const pz::BinMem& record) override
    {
        // Counts attempts, including those that m_FailSaveInfo refuses.
        ++m_nSaveInfo;
        if (m_FailSaveInfo)
            return false;
        pz::BinMem& r = const_cast<pz::BinMem&>(record);
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Takes the bytes from the current position to the end: a 100-byte record positioned at 4
        // is saved as 96 bytes. The position itself is not moved.
        m_SavedInfo.assign(reinterpret_cast<const char*>(r.GetBuffer()) + r.Tell(), size_t(r.GetSize() - r.Tell()));
        return true;
    }
    void GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const override
    {
        timestamp = m_InfoStamp;
        expiry = pz::Time(m_InfoExpiry);
        hashValidation = m_InfoHash;
    }
    bool SaveTile(dp::TTileId id, uint32 stamp, const pz::BinMem& data) override
    {
        if (m_FailSaveTile)
            return false;
        pz::BinMem& d = const_cast<pz::BinMem&>(data);
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The new entry has no hash, even if the replaced one did, so a later hash read of this
        // tile yields zero bytes. As in SaveInfo, bytes before the current position are left out.
        m_Tiles[id] = TStoredTile{
            stamp, std::string(reinterpret_cast<const char*>(d.GetBuffer()) + d.Tell(), size_t(d.GetSize() - d.Tell())),
            std::string()};
        return true;
    }
    bool UpdateTileStamp(dp::TTileId id, uint32 stamp) override
    {
        if (m_FailStamp)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Bytes and hash stay as they are; an unknown tile gives false and no entry is made for
        // it.
        auto found = m_Tiles.find(id);
        if (found == m_Tiles.end())
            return false;
        found->second.stamp = stamp;
        return true;
    }
    void TimerEvent() override
    {
        ++m_nTicks;
        COnlineCache::TimerEvent();
    }

private:
    // Guards the two maps and m_SavedInfo; mutable so that const readers can lock it. It is not
    // recursive, so a method must not call another locking one while holding it, which is why
    // IsTileExpected takes no lock of its own.
    mutable std::mutex m_Mutex;
    std::map<uint64, TStoredTile> m_Tiles;
    std::map<uint64, uint32> m_Zones;
    std::string m_SavedInfo;
    uint32 m_InfoStamp = 0;
    int64 m_InfoExpiry = 0;
    bool m_InfoHash = false;
};

// Records "ready 1"/"ready 0", "updated <hex id>" and "full"; the default data, the repack flag
// and a prefix the repack adds are the test's.
class RecordingCacheListener : public dp::cache::ICache::IListener {
public:
    void OnDatasetReady(bool newDataset) override { Add(newDataset ? "ready 1" : "ready 0"); }
    void OnTileUpdated(dp::TTileId id) override
    {
        // The longest text is 8 characters of "updated ", 16 hex digits and the terminator, 25
        // bytes in all.
        char text[32];
        snprintf(text, sizeof text, "updated %llx", static_cast<unsigned long long>(id));
        Add(text);
    }
    void OutOfStorageSpace() override { Add("full"); }
    void GetDefaultData(pz::vector<dp::TTileId>& ids) const override
    {
        // Ids are appended to whatever the caller's list holds; with own defaults on and
        // m_Defaults empty, nothing is added.
        if (m_bOwnDefaults) {
            for (uint64 id : m_Defaults)
                ids.push_back(id);
            return;
        }
        IListener::GetDefaultData(ids);
    }
    pz::pair<pz::BinMem, bool> RepackTileData(const pz::BinMem& data) const override
    {
        if (m_RepackPrefix.empty()) {
            pz::pair<pz::BinMem, bool> out = IListener::RepackTileData(data);
            // The base class supplies the data, but its flag is overridden so that m_bStore
            // decides in both branches.
            out.second = m_bStore;
            return out;
        }
        pz::pair<pz::BinMem, bool> out;
        out.first.Write(m_RepackPrefix.data(), static_cast<unsigned long>(m_RepackPrefix.size()));
        // The whole buffer is copied whatever the position of data: a 2-byte prefix and 3 bytes of
        // data give 5 bytes.
        out.first.Write(data.GetBuffer(), static_cast<unsigned long>(data.GetSize()));
        out.first.SeekStart();
        out.second = m_bStore;
        return out;
    }
    // Returns a copy, so the test can go through it while other threads keep adding.
    std::vector<std::string> Heard() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.clear();
    }

    // This flag and m_Defaults are read without a lock, so set them before callbacks can arrive;
    // m_bStore is atomic and may change at any time.
    bool m_bOwnDefaults = true;
    std::vector<uint64> m_Defaults;
    std::atomic<bool> m_bStore{true};
    // Put before the bytes by the repack when set (before other threads use the listener).
    std::string m_RepackPrefix;

private:
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.push_back(s);
    }
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Heard;
};

} // namespace qortest

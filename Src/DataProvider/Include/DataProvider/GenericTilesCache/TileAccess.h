#pragma once
// Where a cached tile lies: one entry of a zone's tiles record, and the zone as the cache holds
// it in memory.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Types.h>

#include <atomic>

namespace dp {
namespace cache {

struct TTileAccess {
    TTileAccess() = default;
    TTileAccess(const TTileAccess& o)
        : m_tileId(o.m_tileId), m_firstPage(o.m_firstPage), m_crc(o.m_crc), m_size(o.m_size), m_stamp(o.m_stamp),
          m_accessTime(o.m_accessTime.load())
    {
    }
    TTileAccess& operator=(const TTileAccess& o)
    {
        m_tileId = o.m_tileId;
        m_firstPage = o.m_firstPage;
        m_crc = o.m_crc;
        m_size = o.m_size;
        m_stamp = o.m_stamp;
        m_accessTime.store(o.m_accessTime.load());
        return *this;
    }

    uint64 m_tileId = 0;
    int64 m_firstPage = -1; // -1: no pages (size 0)
    uint32 m_crc = 0;       // CRC-32 of the payload
    uint32 m_size = 0;      // 0: known to be empty
    uint32 m_stamp = 0;     // the user's value
    std::atomic<int32> m_accessTime{0}; // seconds since 1970, UTC
};

// A zone's entries, sorted by tile id.
using TZoneTilesAccess = pz::vector<TTileAccess>;

// One zone in memory: what its flush writes and what tells whether it must.
struct TTZoneTilesInfo {
    TTZoneTilesInfo() = default;
    // Copies the zone's data; the lock and the pins belong to the slot and stay.
    TTZoneTilesInfo& operator=(const TTZoneTilesInfo& o)
    {
        m_entries = o.m_entries;
        m_accessTime.store(o.m_accessTime.load());
        m_flushTime = o.m_flushTime;
        m_dirty = o.m_dirty;
        return *this;
    }

    TZoneTilesAccess m_entries;
    pz::ReadWriteSync m_lock;            // held by the operation that uses the zone
    std::atomic<int32> m_pins{0};        // running operations on the zone: never evicted while above 0
    std::atomic<uint32> m_accessTime{0}; // seconds since 1970, UTC
    uint32 m_flushTime = 0;              // of the last successful flush; 0 after a load
    bool m_dirty = false;
};

} // namespace cache
} // namespace dp

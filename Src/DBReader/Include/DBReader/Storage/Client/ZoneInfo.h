#pragma once
// The tile disk cache's bookkeeping of one zone: the record the zone cache points at (its
// external sources, whether the zone has a file of its own, the read slot holding its location
// table) and the read slot itself.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Types.h>

namespace DBReader {

struct TZoneData;

// One source of a zone's tiles: a zone index in a region map or the world map file.
struct TZoneDataLocation_ {
    uint32 m_uiOffset = 0;   // absolute position of the zone index in the file
    uint32 m_uiLocation = 0; // region index or 2047
    // While the sources are collected: the source of the same zone added before this one.
    TZoneDataLocation_* m_pNext = nullptr;
};

struct TZoneInfo {
    TZoneData* m_pData = nullptr;                // the read slot holding the zone's table, or null
    TZoneDataLocation_* m_pLocations = nullptr;  // the zone's sources in reading order, or null
    uint32 m_uiLocationCount = 0;
    bool m_bOnDisk = false;                      // the zone has its own file in the folder
};

struct TZoneInfoPtr {
    TZoneInfo* m_pPtr = nullptr;
};

// A read slot: the zone file open for reading and the location table of the zone that owns it.
struct TZoneData {
    struct TLocation {
        uint32 m_uiOffset;   // file position of the tile's first byte; 0 = not available
        uint32 m_uiLocation; // 1023 zone file, 2047 world map, else region index
    };

    TZoneData() = default;
    // Moves take the file and the table (the deque of slots asks for them, never uses them).
    TZoneData(TZoneData&& other) noexcept { *this = static_cast<TZoneData&&>(other); }
    TZoneData& operator=(TZoneData&& other) noexcept
    {
        if (this == &other)
            return *this;
        m_File = static_cast<pz::BinFile&&>(other.m_File);
        pzDeleteArray(m_pTable);
        m_uiFileSize = other.m_uiFileSize;
        m_pTable = other.m_pTable;
        m_uiTableSize = other.m_uiTableSize;
        m_pEntry = other.m_pEntry;
        m_uiLastUse = other.m_uiLastUse;
        other.m_pTable = nullptr;
        other.m_uiTableSize = 0;
        other.m_pEntry = nullptr;
        return *this;
    }
    ~TZoneData() { pzDeleteArray(m_pTable); }
    // Closes the file and forgets the owner; the table stays.
    void Reset()
    {
        m_File.Close();
        m_uiFileSize = 0;
        m_pEntry = nullptr;
    }

    pz::BinFile m_File;
    uint32 m_uiFileSize = 0;
    TLocation* m_pTable = nullptr;
    uint32 m_uiTableSize = 0; // entries of m_pTable
    TZoneInfo* m_pEntry = nullptr;
    // Use stamp of the least-recently-used choice: 0 is the next to be reused.
    uint64 m_uiLastUse = 0;
};

} // namespace DBReader

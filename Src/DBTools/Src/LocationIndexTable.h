#pragma once
// What the location-index searches share: where one table lies in a map's location data, the
// bounded varint of a read window, and the error line.
#include <DBReader/DBStorage.h>
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/ByteUtils.h>

namespace dbtools_loc {

// Table t of a map: the base table (kind 7) and entry data (kind 8) offsets within their kinds,
// and the map index that reads address.
struct TLocTable {
    uint32 mapIndex = 0;
    uint32 baseOffset = 0;
    uint32 baseSize = 0;
    uint32 entryOffset = 0;
    uint64 entrySize = 0;
};

// False without a reader, for a map without a location head or a table past the head's parts.
inline bool FindLocTable(const DBReader::CDBReader* reader, unsigned int map, unsigned int table, TLocTable& out)
{
    const DBReader::TLocationHead* head = reader ? reader->LocHeader(map) : nullptr;
    if (!head || table >= DBReader::kLocMaxParts)
        return false;
    out.mapIndex = head->m_Index;
    out.baseOffset = head->m_Block6.m_PartOffsets[table];
    out.baseSize = head->m_Block6.m_PartSizes[table];
    out.entryOffset = head->m_Block7.m_PartOffsets[table];
    out.entrySize = head->m_Block7.m_PartSizes[table];
    return true;
}

// Whether the table's base table and entry data lie within its region file. The head's sizes come
// from the file: a size the file cannot hold would otherwise bound nothing that is read or sized.
inline bool TableInRegionFile(const DBReader::CDBReader& reader, const TLocTable& t)
{
    const DBReader::TLocationHead* head = reader.LocHeader(t.mapIndex);
    DBReader::CStorageSync sync(&reader);
    DBReader::IDBStorage* storage = reader.GetStorage();
    DBReader::CInstalledMapsList* maps = storage ? storage->GetMapList() : nullptr;
    const DBReader::CInstalledMapsList::TRegion* region = maps ? maps->GetRegion(t.mapIndex) : nullptr;
    if (!head || !region)
        return false;
    const uint64 loc = region->m_LocOffset;
    const uint64 baseEnd = loc + head->m_Block6.m_Start + t.baseOffset + t.baseSize;
    const uint64 entryEnd = loc + head->m_Block7.m_Start + t.entryOffset + t.entrySize;
    // The entry size is 64-bit: bounded before the sum can wrap.
    return t.entrySize <= region->m_FileSize && baseEnd <= region->m_FileSize && entryEnd <= region->m_FileSize;
}

// Reader offsets are 32-bit: a position past them is in no file.
inline bool ToReaderOffset(uint64 base, uint64 relative, DBReader::TOffset& out)
{
    const uint64 at = base + relative;
    if (relative > 0xFFFFFFFFull || at > 0xFFFFFFFFull)
        return false;
    out = DBReader::TOffset(at);
    return true;
}

// A varint that ends within the len bytes at data: its byte count, else 0.
template <class T> inline uint32 ReadVarint(const uint8* data, uint32 len, T& value)
{
    return uint32(pz::ReadMemByteArr(data, len, value));
}

inline void LogError(const char* function, const char* format)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA("<%s><%s> %s", "DBTools", function, format);
}

} // namespace dbtools_loc

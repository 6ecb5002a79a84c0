#pragma once
// What the location-index searches share: where one table lies in a map's location data, the
// bounded varint of a read window, and the error line.
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>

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

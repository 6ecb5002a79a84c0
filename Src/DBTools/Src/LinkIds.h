#pragma once
// The words of 64-bit link ids, and the id a connection entry names.
#include <DBReader/LinkRoutingData.h>

#include <Platform/Types.h>

namespace dbtools {

// The routing record of a link as the toolbox reads it.
constexpr uint16 kRouteReadFlags = 0x380;
// Written as the id of a record whose tile is not available.
constexpr uint64 kNotAvailable = 0xFFFFFFFF7FFFFFFFull;

inline uint32 HighWord(uint64 id)
{
    return uint32(id >> 32);
}

inline uint32 LowWord(uint64 id)
{
    return uint32(id);
}

// A tile word of all ones adds nothing to the id.
inline uint64 ConnectionId(const DBReader::TLinkConnectedLinks& c)
{
    return (c.unTileId == 0xFFFFFFFFu ? 0 : uint64(c.unTileId) << 32) | c.unOffset;
}

// Whether id is among the entries [from, to) of the record's connections.
inline bool Connects(const DBReader::TLinkRoutingData& record, uint32 from, uint32 to, uint64 id)
{
    for (uint32 i = from; i < to && i < DBReader::kLinkMaxConnections; ++i)
        if (ConnectionId(record.arrConnections[i]) == id)
            return true;
    return false;
}

} // namespace dbtools

#pragma once
// Which level stores a level's nodes.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/Types.h>

namespace dbtools {

// True when another level stores the nodes of level: a collection there finds nothing of its own.
inline bool NodesStoredElsewhere(const DBReader::CMapBaseValues& values, uint32 level)
{
    if (const pz::map<uint32, uint32>* levels = values.GetLevelMap(DBReader::eMapDataNodes)) {
        const auto found = levels->find(level);
        return found != levels->end() && found->second != level;
    }
    return false;
}

} // namespace dbtools

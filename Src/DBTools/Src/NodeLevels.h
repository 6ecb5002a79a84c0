#pragma once
// Which level stores a level's nodes, and which levels the city search visits.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <algorithm>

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

// A level whose tiles are this many times smaller than the city search's radius would need too
// many tiles.
constexpr uint32 kMaxTilesPerRadius = 20;

// The levels the city search visits in order: the preferred level (at most the detailed one),
// then every level from the detailed one down to 0 but that one and those whose tile side radius
// spans kMaxTilesPerRadius times or more.
inline pz::vector<uint32> CityLevels(uint32 level, uint32 detailed, uint32 radius)
{
    pz::vector<uint32> levels;
    levels.push_back(std::min(level, detailed));
    for (int i = int(detailed); i >= 0; --i) {
        const uint32 side = qttools::CQTOps::m_QTDefs.GetTileSide(uint32(i));
        if (uint32(i) != levels.front() && side != 0 && radius / side < kMaxTilesPerRadius)
            levels.push_back(uint32(i));
    }
    return levels;
}

} // namespace dbtools

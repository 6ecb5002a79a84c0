#pragma once
// Directed link pairs of geometry matching (offset with bit 31 set when travelled forward, tile
// grid id) by the names the routing map writer gave the links of a test map.
#include "support/RoutingMapTestSupport.h"

#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>

#include <string>
#include <utility>
#include <vector>

namespace qortest {

typedef std::vector<std::pair<std::string, bool>> TNamedLinkPath;

// The name of the link at (offset, tile); "?" for none.
inline std::string LinkNameOf(const RoutingMapTree& map, uint32 offset, uint32 tile)
{
    for (const auto& link : map.Tree().linkIds)
        if (link.second == (uint64(tile) << 32 | offset))
            return link.first;
    return "?";
}

// (name, forward) for each pair.
inline TNamedLinkPath NamedLinkPath(const RoutingMapTree& map, const pz::deque<pz::pair<unsigned int, unsigned int>>& links)
{
    TNamedLinkPath out;
    for (size_t i = 0; i < links.size(); ++i)
        out.emplace_back(LinkNameOf(map, links[i].first & 0x7FFFFFFFu, links[i].second), (links[i].first & 0x80000000u) != 0);
    return out;
}

// The description of a map of one region, b.cmap, whose "tiles" array holds tiles (JSON objects
// separated by commas), for RoutingMapTree::OpenJson.
inline std::string OneRegionRoutingJson(const std::string& tiles)
{
    return R"({ "worldMap": "WM_7.map",
 "sections": [
  { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 0, "provider": 2, "linkMaxPoints": 500,
    "linkMaxShapePoints": 100, "addrMatchA": 65545, "addrMatchB": 65555, "ufMaxComposedSize": 8,
    "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [ { "type": 2, "params": [[0, 10]] } ] } },
  { "id": 10, "hex": "00" } ],
 "routing": { "levelShift": 2, "zoneLevel": 6, "regions": [ { "file": "Data/Maps/b.cmap", "id": 1, "version": 7,
  "tiles": [ )" + tiles + " ] } ] } }";
}

inline pz::pair<unsigned int, unsigned int> DirectedLinkPair(const RoutingMapTree& map, const std::string& name, bool forward)
{
    const uint64 id = map.Id(name);
    return pz::pair<unsigned int, unsigned int>(uint32(id) | (forward ? 0x80000000u : 0u), uint32(id >> 32));
}

} // namespace qortest

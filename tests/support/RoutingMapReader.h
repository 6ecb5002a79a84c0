#pragma once
// A routing map tree opened with the engine's map reader: its customization lets toolboxes bound
// to an access slot (as the route object's are) find the map's tiles, which a plain reader
// does not.
#include <DBTools/MapReader.h>

#include "support/RoutingMapTestSupport.h"

#include <string>

namespace qortest {

inline bool OpenWithMapReader(RoutingMapTree& map, const std::string& json)
{
    const pz::shared_ptr<DBReader::CMapReader> reader = pz::make_shared<DBReader::CMapReader>();
    map.Adopt(reader);
    return reader && map.WriteJson(json) && reader->Init(map.WorldMapPath().c_str(), map.ZoneFolder().c_str(), nullptr);
}

} // namespace qortest

#pragma once
// A map tree from a JSON description: the world map file at its place under a root folder, its
// sections in the order listed.
//
//   { "worldMap": "Data/Res/WM_1.map",
//     "sections": [
//       { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12, ... } },
//       { "id": 5, "lanes": ["ab", "c"], "figures": [[2, 0]], "connections": [] },
//       { "id": 6, "signSchemes": [[255, 0, 0, 255, 255, 255, 0, 0, 0]] },
//       { "id": 14, "extended": [[11, 16]] },
//       { "id": 4, "linksDecoder": [1, 2, 3, 4, 5] },
//       { "id": 7, "areasDecoder": [2, 3] },
//       { "id": 9, "hex": "00ff" },
//       { "id": 10, "tiles": [ { "level": 2, "column": 11, "row": 6, "areas": { ... } } ] } ] }
//
// Section 10 with "tiles" holds the world map's own tiles in their storage zones; a tile takes the
// "areas" block of RoutingMapWriter.h (no links). When an area of the description is named, the
// languages (1) and dictionary (3) sections its names are read with are appended.
//
// Base value keys are the fields of TBaseValuesDesc; optional blocks are objects: "extIdentity",
// "elevation", "typeTables", "searchDevelopments"; "dataTypes" lists records.
#include <MapWriter/WorldMapWriter.h>

#include <string>

namespace mapwriter {

// The section stream the description gives; false with a reason when it cannot be understood.
bool BuildWorldMap(const std::string& json, CWorldMapWriter& out, std::string& worldMapPath, std::string& error);
// Writes the world map of the description under root (folders made as needed).
bool WriteMapTree(const std::string& json, const std::string& root, std::string& error);

} // namespace mapwriter

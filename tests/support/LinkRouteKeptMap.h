#pragma once
// A small routing map for the reads that keep tiles between calls.
#include <string>

namespace qortest {

// Two tiles of one region (id 1): "a" and "b" in the first, "c" in the second; "a" is `length`
// long.
inline std::string KeptTilesJson(unsigned length)
{
    return R"({
  "worldMap": "WM_7.map",
  "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12,
        "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 },
        "wideAddrMatch": true, "addrMatchA": 65545, "addrMatchB": 65555,
        "elevation": { "scale": 10, "step": 100 }, "typeTables": {}, "searchDevelopments": {},
        "linkMaxPoints": 500, "linkMaxShapePoints": 100, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [ { "type": 2, "params": [[0, 10]] }, { "type": 1, "params": [[4, 2]] } ] } },
    { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] },
    { "id": 10, "hex": "00" }
  ],
  "routing": {
    "levelShift": 2,
    "zoneLevel": 6,
    "speedGroups": 1,
    "regions": [
      { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 386, "locationHead": 3,
        "tiles": [
          { "column": 4000, "row": 2000, "links": [
            { "name": "a", "level": 0, "length": )" +
           std::to_string(length) + R"(, "start": [], "end": ["b"], "speeds": [80, 60] },
            { "name": "b", "level": 0, "length": 80, "start": ["a"], "end": ["c"], "speeds": [50, 30] } ] },
          { "column": 4001, "row": 2000, "links": [
            { "name": "c", "level": 0, "length": 90, "start": ["b"], "end": [], "speeds": [50, 30] } ] }
        ] }
    ]
  }
})";
}

} // namespace qortest

#pragma once
// A small routing map with shortcuts, for the tests of their expansion.

namespace qortest {

// A chain p - a - b - c - n whose middle is the shortcut U (components a, b, c from U's first
// node to its second). b is digitised against the chain: a joins it at its second node, c at its
// first. c lies in the next tile. Beside it:
//   S  the single component n;
//   G  a and n, which do not join;
//   E  no components;
//   M  the component z, in a tile left out of the map (its records cannot be had).
inline const char* const kChainMap = R"({
  "worldMap": "WM_7.map",
  "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 0, "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 100,
        "addrMatchA": 65545, "addrMatchB": 65555, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [ { "type": 2, "params": [[0, 10]] } ] } },
    { "id": 10, "hex": "00" }
  ],
  "routing": {
    "levelShift": 2,
    "zoneLevel": 6,
    "regions": [
      { "file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [
          { "column": 4000, "row": 2000, "links": [
            { "name": "p", "length": 50, "start": [], "end": ["a"] },
            { "name": "a", "length": 120, "start": ["p"], "end": ["b"], "shortcut": "U" },
            { "name": "b", "length": 80, "start": ["c"], "end": ["a"], "shortcut": "U" } ] },
          { "column": 4001, "row": 2000, "links": [
            { "name": "c", "length": 95, "start": ["b"], "end": ["n"], "shortcut": "U" },
            { "name": "n", "length": 40, "start": ["c"], "end": [], "shortcut": "S" } ] },
          { "column": 4001, "row": 2001, "absent": true, "links": [
            { "name": "z", "length": 10, "start": [], "end": [], "shortcut": "M" } ] }
        ],
        "unified": [
          { "selector": 1, "column": 1000, "row": 500, "links": [
            { "name": "U", "length": 295, "components": ["a", "b", "c"] },
            { "name": "S", "length": 40, "components": ["n"] },
            { "name": "G", "length": 160, "components": ["a", "n"] },
            { "name": "E", "length": 10, "components": [] },
            { "name": "M", "length": 10, "components": ["z"] } ] }
        ] }
    ]
  }
})";

} // namespace qortest

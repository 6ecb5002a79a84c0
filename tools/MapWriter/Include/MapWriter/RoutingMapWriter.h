#pragma once
// A routing map tree from a JSON description: the world map (as MapDescription writes it) and
// region map files whose level-12 tiles hold the byte-coded records of named links, and whose
// unified routing level (section 3 and the bytes after the sections) holds unified links made of
// them. Names are resolved here, so that a description reads as the road network it is:
//
//   { "worldMap": "WM_7.map", "sections": [ ... ],
//     "routing": { "levelShift": 2, "zoneLevel": 6, "regions": [
//       { "file": "Data/Maps/b.cmap", "id": 1, "version": 7,
//         "tiles": [ { "column": 4, "row": 4, "links": [
//           { "name": "a", "level": 0, "length": 100, "start": [], "end": ["c"], "shortcut": "U",
//             "points": [[0, 0], [40, 90]] } ] } ],
//         "unified": [ { "selector": 1, "column": 1, "row": 1, "links": [
//           { "name": "U", "verify": true, "components": ["a", "c"], "flags": 2 } ] } ] } ] } }
//
// Tiles go into the storage zones of zoneLevel (the zone band of the detailed level), numbered
// level by level from the deepest, row by row; a tile marked "empty" is a record without
// sections (flags 0), one marked "absent" is laid out (its links have ids) but not written. A tile's links are drawable master records (the routing block, then the
// shape points from the tile's left and bottom edges, (0, 0) to (100, 100) when not given,
// unnamed and without administrative part unless given below), back to back after one z-level
// group; their offsets count from the first record. Every connection group is written in the cross-tile form (steps of -1, 0 or
// +1 tiles), each entry with the level of the link it names. "oneWay" is the link's permitted
// direction (1 first to last shape point only, 2 the other way). "attributes" sets bits 2-10 and
// 13 of the same attribute word (the travellers' exclusion bits 0x8, 0x20, 0x80, 0x200; 0x2000 a
// link beside which no addresses lie). "masterValue"
// is the record's master value (its low six bits are the drawing attributes); "nameOffset" the
// link's name offset (no names text is written) and "adminPart" its administrative-part
// reference, odd as the reader gives it back (both absent: none). A detailed link's "shortcut" is
// stored as its index alone: the map's unified selector (base values) gives the selector.
//
// A world map section with "linksDecoder" makes the detailed records bit coded in its
// parameters. "speedGroups": G (routing) writes the records of a map with the speed groups (its
// base values say so: provider, version, G as the links' speed count): every record carries a
// speed block of G groups, a link's "speeds" (one per group, the first standing in for missing
// ones), the detailed routing block ends with an empty terrain profile and repeats the speeds
// after the country field, and unified records carry the routing flags word. A region's
// "versionHigh" is its version's high half; "locationHead": 2 or 3 adds an empty location index
// head of that layout (section 4), which maps of the later versions need.
//
// Unified records stand in slots of kRecordSlot bytes: the k-th unified link of a part is at
// index k x kRecordSlot. A unified tile listed in several regions has one part in each, in list
// order; its links carry the same index in every part, and a part's link continues (kind bit 0)
// while a later part lists it again (or says "continues"). "flags" is the low four bits of a
// unified reference (the direction byte). Component lists ("components", also an empty one) are
// written in the first part's region, after its records. The reader takes a tile's parts in the
// order of its region list, which holds the files by descending name: a description lists its
// regions that way.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

constexpr uint32_t kRecordSlot = 64;

struct TRoutingTree {
    // (path under the root, bytes); the world map first.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Detailed links: tile << 32 | offset; unified links: tile << 32 | index << 2 | selector.
    std::map<std::string, uint64_t> linkIds;
};

// The files and link ids of the description; false with a reason when it cannot be understood
// or a record does not fit its slot.
bool BuildRoutingTree(const std::string& json, TRoutingTree& out, std::string& error);
// Writes the files under root (folders made as needed).
bool WriteRoutingTree(const std::string& json, const std::string& root, TRoutingTree& out, std::string& error);

// The tile grid id of a column and row of a level.
uint32_t RoutingTileId(uint32_t column, uint32_t row, uint32_t level);

} // namespace mapwriter

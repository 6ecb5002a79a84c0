#pragma once
// A routing map tree from a JSON description: the world map (as MapDescription writes it) and
// region map files whose level-12 tiles hold byte-coded routing records of named links, and
// whose unified routing level (section 3 and the bytes after the sections) holds unified links
// made of them. Names are resolved here, so that a description reads as the road network it is:
//
//   { "worldMap": "data/WM_7.map", "sections": [ ... ],
//     "routing": { "levelShift": 2, "zoneLevel": 6, "regions": [
//       { "file": "data/Data/Maps/a.cmap", "id": 1, "version": 7,
//         "tiles": [ { "column": 4, "row": 4, "links": [
//           { "name": "a", "level": 0, "length": 100, "start": ["b"], "end": [], "shortcut": "U" } ] } ],
//         "unified": [ { "selector": 1, "column": 1, "row": 1, "links": [
//           { "name": "U", "kind": 2, "components": ["a", "c"], "direction": 0 } ] } ] } ] } }
//
// A tile marked "empty" is a record without sections (flags 0). Tiles go into the storage zones of zoneLevel (the zone band of the detailed level): the
// zone's tiles numbered level by level from the deepest, row by row. Records stand in slots of kRecordSlot bytes (detailed records after a leading block of
// kLeadBytes), so that offsets and indexes are known before any record is written: the record
// of the k-th link of a tile is at offset k x kRecordSlot, the k-th unified link of a part at
// index k x kRecordSlot. Every connection group is written in the cross-tile form (steps of -1, 0
// or +1 tiles), each entry with the level of the link it names. A unified tile listed in several
// regions has one part in each, in list order; its links carry the same index in every part,
// and a part's link continues (kind bit 0) while a later part lists it again (or says
// "continues"). Component lists ("components", also an empty one) are written in the first
// part's region, after its records. The reader takes a tile's parts in the order of its region
// list, which holds the files by descending name: a description lists its regions that way. A detailed link's "shortcut" is
// stored as its index alone: the map's unified selector (base values) gives the selector.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

constexpr uint32_t kRecordSlot = 64;
constexpr uint8_t kLeadBytes = 2;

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

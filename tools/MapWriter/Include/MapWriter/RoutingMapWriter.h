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
// direction (1 first to last shape point only, 2 the other way). "speed" (default 50 km/h) and
// "reverseSpeed" (given: the other way's own, attribute word bit 15) are the link's speeds in maps
// without speed groups; "startTurns" and "endTurns" the stored 4-bit turn costs (the reader gives
// twice the value, in seconds) of its start and end connections, one per entry, given only where
// turn costs are stored: two entries or more at an end the link may be left by. "attributes" sets bits 2-10,
// 12 and 13 of the same attribute word (the travellers' exclusion bits 0x8, 0x20, 0x80, 0x200; 0x1000
// a toll road; 0x2000 a link beside which no addresses lie). "masterValue"
// is the record's master value (its low six bits are the drawing attributes); "nameOffset" the
// link's name offset (no names text is written), or "label" its name, written into the tile's
// names section as the areas' names are (below); "adminPart" its administrative-part
// reference, odd as the reader gives it back, or "admin" the name of one of the tile's
// administrative records, which a tile's "admin" list describes (both absent: none; the records
// and the world map's country table, a section 2 of "countries", are described in
// Src/AdminSections.h). "signs" lists a detailed link's
// signs, each seen "from" a link of the same tile, with its colour "scheme" (0 or absent: none),
// its "text" and optionally its "spoken" form, written into the tile's names section as labels
// are. A detailed link's "shortcut" is
// stored as its index alone: the map's unified selector (base values) gives the selector.
// "cdm" lists a detailed link's conditional manoeuvres, each its record's "flags" word, the link
// it leads "to" and, for a complex one (flag 0x40), the earlier link, "parent", in the same tile;
// "value2" the limit of a limit record. A manoeuvre's "periods" are the times it holds in (flag
// 0x100 is set with them, at most 30): each an object of the fields it gives, the others absent:
// "timeStart" and "timeEnd" (minutes after midnight; an end before the start spans midnight),
// "rangeStart", "rangeEnd", "yearStart", "yearEnd" (the date ranges), "days" (weekday mask, bit 0
// Sunday) and "kind" (bits 0-3 the date range's kind, 0x10 the manoeuvre holds outside the
// period, 0x20 the week-based kinds counted from the end). The kind is always written, 0 when
// not given: a stored period without its kind reads as kind 0xFF, a negated one.
//
// In maps with speed groups a detailed link's terrain profile may carry its "surface" class and
// its "elevation" samples in metres (at most 1000): one every sample distance of the map (the
// base values' "elevation" "step") from the first shape point, the last at the link's end. They
// are stored in 1/"scale" metre, which the base values must then give.
//
// A world map section with "linksDecoder" makes the detailed records bit coded in its
// parameters [p, c, len0, len1, draw type length]: each coordinate of a link's first point takes
// the len0-bit field when it fits and the len1-bit one otherwise; a link whose first point fits
// neither, or one of whose points strays from its prediction by more than the class codes hold,
// is refused with the reason. "speedGroups": G (routing) writes the records of a map with the speed groups (its
// base values say so: provider, version, G as the links' speed count): every record carries a
// speed block of G groups, a link's "speeds" (one per group, the first standing in for missing
// ones), the detailed routing block ends with an empty terrain profile and repeats the speeds
// after the country field, and unified records carry the routing flags word. A region's
// "versionHigh" is its version's high half; "locationHead": 2 or 3 adds an empty location index
// head of that layout (section 4), which maps of the later versions need.
//
// The road hierarchy. "hierarchy": true in "routing" makes the writer rank the roads and build the
// shortcut level itself. A detailed link's "class" ("motorway", "trunk", "ramp", "primary",
// "secondary"; any other text or none: a local road) gives its level, replacing "level":
// motorway 0, trunk and ramp 1, primary 2, secondary 3, local 4. The links of levels 0..2 make
// the shortcut network, ferries (draw type 25) apart: the search's penalty for boarding one is a
// preference of the route, which no shortcut's time can hold, so a ferry ends the chains at both
// its ends and stays a detailed link alone. The network has one shortcut (selector 0, level 255)
// per maximal chain of its links, a chain running on through a node where exactly two such links meet, naming each other there, in one
// unified tile and with a way through both; every other node of the network ends its chains, and
// so does a tile edge of the unified level, a link whose ways differ from the chain's (a one-way
// link on a two-way road, so that the road's other way keeps its shortcuts), a missing
// link (the node becomes a dead end or a bend of degree 1), a link of other routing attributes
// (the bits the reader composes from the attribute words and the draw type: a toll road, a ban on
// cars, a motorway, an unpaved road ...) and a manoeuvre record naming the turn between the two
// links. A shortcut carries its components' attributes; a link with attributes that its record
// cannot hold (those of the second attribute word but a carpool lane; in maps without speed
// groups, attribute bits 8 and 10) or with a manoeuvre record about itself (destination only, a
// limit, a travel direction, no access) stays a detailed link alone, as a ferry does. A plain turn
// ban between the components that meet at a shortcut's end holds between their shortcuts: the
// forward record on the shortcut left, the backward one on the shortcut entered. A chain of one-way links is a one-way
// shortcut (its direction code), a chain whose two ways differ in speed gets a reverse speed; a
// turn cost between two components is folded into the shortcut's time in that direction. A
// shortcut's length is its components' sum, its speed the whole km/h that gives their time most
// nearly (the report says by how much it misses); its start and end connections are the
// shortcuts that meet at its first and last node, with the turn costs the components store
// there; its points are its end nodes; its first and last component name it as their shortcut
// (the middle ones none: the search enters a shortcut only by an end). The base values
// get the unified selector 1 and the level shift in data type 2's parameter 0 (the description
// must list data type 2) and "ufMaxComposedSize" the longest chain, unless the description gives
// a limit there, which a longer chain then breaks. Refused, naming a link: a chain over that
// limit, a shortcut record over its slot (too many shortcuts meeting at an end), unified parts or
// a "shortcut" of the description's own (a second shortcut network, which the map's unified
// selector cannot name beside the hierarchy's).
//
// Unified records stand in slots of kRecordSlot bytes: the k-th unified link of a part is at
// index k x kRecordSlot. A unified tile listed in several regions has one part in each, in list
// order; its links carry the same index in every part, and a part's link continues (kind bit 0)
// while a later part lists it again (or says "continues"). "flags" is the low four bits of a
// unified reference (the direction byte). In maps without speed groups a unified link's "speed"
// is its speed both ways (default 90 km/h). Component lists ("components", also an empty one) are
// written in the first part's region, after its records. The reader takes a tile's parts in the
// order of its region list, which holds the files by descending name: a description lists its
// regions that way.
//
// Areas. A tile of a region (or of the world map's section 10, see MapDescription.h) may carry an
// "areas" block, and a tile's "level" (default 12; links stand in level-12 tiles only) places it
// at any level 0..12 of the grid (6 x 3 tiles at level 0, side 192,020,480 >> level map units):
//
//   { "level": 3, "column": 23, "row": 13, "areas": {
//       "polygons":  [ { "type": 2, "name": "France", "points": [[0, 0], [9000, 0], [9000, 7000]] },
//                      { "type": 1 } ],
//       "polylines": [ { "type": 5, "points": [[0, 100], [24002560, 100]] } ] } }
//
// Points are [x, y] in map units from the tile's left and bottom edges, as the links' points are
// (a map point X, Y is [X - left, bottom - Y], left = -576,000,000 + column x side, bottom =
// -288,000,000 + (row + 1) x side; map units are 1/3,200,000 degree, Y the latitude and rows
// counted northwards), both 0..side; they are stored in units of
// 2^(s + 2) map units (s = 0 at the map's areas level, the deepest level of data type 4's level
// mask, else detailed level - level), to the nearest unit. A polygon without points is the whole
// tile; otherwise it has 3..65,534 points (a ring may repeat its first point at the end, which is
// not stored), a polyline 2..65,537 (the reader keeps the first 4,000). A concave polygon is
// stored with a triangulation (ear clipping; a ring that crosses itself fills unevenly), a convex
// one without (the layer fans it from its first point). An area without "type"
// takes the type of the area before it of its kind (the first: 255); types are 0..65,535. Names
// are the tile's names section (from offset 0, where a link's "nameOffset" points too), read in the
// map's one language, English, with the languages and dictionary sections that the writer adds
// to the world map (sections 1 and 3, which the description must not give then).
//
// Areas are written in the second format: the base values (section 0) must have the
// searchDevelopments block, data type records 0..4 at least (the map derives a type's levels only
// for the record positions it holds) and data type 4's level mask must hold the tile's level. A
// named area needs its strings at its own level (data type 5's mask holds the level, or is 0).
// Such maps (provider 12 from version 7.334 on) open their regions only with the world map's
// version ("versionHigh") and a location index head ("locationHead": 2 at 7.334, 3 from 7.386 on,
// where search offsets are 64 bits). Links, labels and areas read together in a map of 7.386 set
// up as tests/DBTools/maps/speed_town.json is (bit-coded records, speed groups), with records
// 0..4 of the data types.
//
// The area layer shows, for every tile of the view (both views: the globe's quadtree tiles, 2D
// and 3D alike, to level 17, read at level 12 beyond it), the areas of the tile's own record
// when it has an areas section, else those of its nearest ancestor that has one, drawn through a
// window of the ancestor's tile. A view at zoom z shows tiles of about level z (a tilted one also
// coarser levels, down to z - 6, towards the horizon). Areas at a coarse level therefore show at
// every deeper zoom until a deeper tile has areas of its own, which then replace them within that
// tile; nothing shows at levels above the coarsest one written. Only the areas level keeps units
// of 4 (s = 0): with level 12 in data type 4's mask every level stores about 11,720 units a side.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

constexpr uint32_t kRecordSlot = 64;

// What the road hierarchy's builder made. A shortcut's speed (whole km/h) gives its components'
// time (their link times and the turn costs between them) as nearly as a whole speed can: the
// excess is the shortcut's time minus theirs, in 1/16 s, in each direction it may be travelled.
struct THierarchyReport {
    uint32_t shortcuts = 0, components = 0, longestChain = 0;
    // The sums over the shortcut directions of their components' time and of the excess.
    uint64_t componentTime = 0;
    int64_t excessTime = 0;
    // The largest excess relative to its components' time (either sign) and the shortcut's first
    // component.
    double worstExcessRatio = 0;
    std::string worstExcessLink;
};

struct TRoutingTree {
    // (path under the root, bytes); the world map first.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Detailed links: tile << 32 | offset; unified links: tile << 32 | index << 2 | selector.
    // The hierarchy's shortcuts are named "~" and the name of their first component.
    std::map<std::string, uint64_t> linkIds;
    THierarchyReport hierarchy;
};

// The files and link ids of the description; false with a reason (and nothing in out) when it
// cannot be understood, a record does not fit its slot, or the hierarchy cannot be built.
bool BuildRoutingTree(const std::string& json, TRoutingTree& out, std::string& error);
// Writes the files under root (folders made as needed); on failure none of them is left written.
bool WriteRoutingTree(const std::string& json, const std::string& root, TRoutingTree& out, std::string& error);

// The tile grid id of a column and row of a level.
uint32_t RoutingTileId(uint32_t column, uint32_t row, uint32_t level);

} // namespace mapwriter

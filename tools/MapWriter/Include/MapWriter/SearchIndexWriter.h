#pragma once
// The searchable part of a split location index, made from the places of a map: the keyword
// tables (one split table per index type, each key's entry one block of the places filed under
// it), the hash table of the places' location records and the kind boundaries.
//
// The search reads such an index only from a map whose base values state the split index, and
// so the head of version 3; with 64-bit search offsets stated, its hash entries are 8 bytes.
// Places are numbered (1-based hash indexes) in the order of the kinds' ranges: 1, 2, 3, 4, 7, 5,
// 6, 8, 9, then 10. A boundary is the count of places up to and including its kind, the first
// 0-based slot past it, as the candidates read from the keyword tables are classified.
//
// Index types: kinds 1 to 9 own six consecutive types from 0, 6, 12, 18, 24, 24, 24, 30 and 36
// (kinds 5, 6 and 7 share 24), kind 10 those from 42; a place's words are filed in the first
// type of its kind's group unless it names others.
#include <MapWriter/NodeWriter.h>
#include <MapWriter/StreetRecordWriter.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// The parts of a version-3 head: types 0 to 59.
constexpr uint32_t kSearchIndexTypes = 60;

// The first index type of a kind's group; 42 for kind 10 and any other value.
uint32_t SearchIndexType(uint8_t kind);

// A key filed as given in a type of its own: the place keys of the address search (".a" and the
// country number in three digits for the places of a country, in type 57; ".c" and a town's area
// id in eight digits for the streets of a town, in type 59) or a postal code.
struct TSearchKey {
    uint32_t type = 0;
    std::u16string key;
};

struct TSearchPlace {
    uint64_t record = 0; // its location record's offset in block 8
    uint8_t kind = 9;    // 1 to 10
    std::u16string name; // filed under its search keys (SearchKeyWriter.h)
    std::vector<uint32_t> types;           // of its name's keys; empty: SearchIndexType(kind)
    std::vector<TSearchKey> keys;          // further keys
    uint32_t tileKey = 0;                  // the group of the place's entries in its blocks
};

struct TSearchIndex {
    std::vector<std::vector<uint8_t>> sections;   // entry data, one per index type
    std::vector<std::vector<uint8_t>> baseTables; // base tables, one per index type
    std::vector<uint64_t> hash;                   // record offsets by hash index
    uint32_t kindBounds[9] = {};
    std::vector<uint32_t> hashIndex; // of each place as given, 1-based
};

// False (out untouched) when a name cannot be keyed, a kind or type is out of range, a key is
// empty or a block cannot be written. Compressed blocks need the head's main-data flag.
bool BuildSearchIndex(const std::vector<TSearchPlace>& places, bool compressed, TSearchIndex& out);

// The place keys of the address search: the places of a country (".a" and its number in three
// digits, type 57) and the streets of a town (".c" and its area id in eight digits, type 59).
// False for a number the key's digits cannot hold.
bool CountryPlacesKey(uint32_t country, TSearchKey& out);
bool TownStreetsKey(uint32_t area, TSearchKey& out);

// A house of an address street: its number, or a text of its point's string data (a lettered or
// hyphened number), at (x, y) of its node tile.
constexpr uint32_t kNoHouseText = 0xFFFFFFFFu;
struct TSearchHouse {
    uint32_t number = 0;
    uint32_t text = kNoHouseText; // string offset
    uint32_t x = 0, y = 0;
};

// Makes node the house's address point: a node of type 3 at the house, its first name field the
// house number (number << 1, or the text's offset << 1 | 1, the search reads bit 0 as the kind);
// the node's other fields (its area, the map form's fields) stay as given: a point's area is its
// admin value, the offset of the area's administrative record (the reader makes the record's
// reference of it). False (node untouched) for a number or text offset of 2^30 or more, which
// the field cannot hold.
bool AddressPointNode(const TSearchHouse& house, TNodeRecordDesc& node);

// A street of the address search, written as a form 2 street record: drawn by its link records,
// whose names name it and whose connections lead the search to its crossing streets, or, without
// links, named by a location string and placed by its address points. Its address points (node
// offset and tile, AddressPointNode's) give its house numbers.
struct TSearchStreet {
    uint32_t name = kNoHouseText; // location string of a street without links
    std::vector<std::pair<uint32_t, uint32_t>> links;  // link records: (offset, tile)
    std::vector<std::pair<uint32_t, uint32_t>> points; // address points: (node offset, tile)
    int32_t x = 0, y = 0;
    bool hasArea = false; // maps of their own areas
    uint32_t area = 0, areaTile = 0;
};

// False (out untouched) when the record could not be read as described: a street without links
// and without a name or a point to name it by, a location-string name beside links (the record
// names such a street by its links alone), or a link offset of 2^31 or more.
bool EncodeSearchStreet(const TSearchStreet& street, std::vector<uint8_t>& out);

} // namespace mapwriter

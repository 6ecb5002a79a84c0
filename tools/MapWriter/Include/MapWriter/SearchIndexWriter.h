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
#include <cstdint>
#include <string>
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

} // namespace mapwriter

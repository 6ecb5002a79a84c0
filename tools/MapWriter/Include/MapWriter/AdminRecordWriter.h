#pragma once
// Writes the records of a tile's administrative data (base-128 numbers, low group first):
//
//   country id | level byte (k | level 1..4 in bits 4..7) | k name offsets
//
// The offsets go in the rotated order: the highest present level's first, then the remaining
// present levels from the lowest upwards.
#include <cstdint>
#include <vector>

namespace mapwriter {

struct TAdminRecordDesc {
    uint16_t countryId = 0;
    // Levels 1..4 at index 0..3: whether the level is present and its name's offset.
    bool present[4] = {};
    uint32_t offsets[4] = {};
    // The level byte is written when a level is present or this is set.
    bool levelByte = false;
    // Written as k in place of the number of present levels, when not negative.
    int32_t countOverride = -1;
};
std::vector<uint8_t> EncodeAdminRecord(const TAdminRecordDesc& record);

// The reference of a record at offset within the administrative data; of a country id.
inline uint32_t AdminRecordRef(uint32_t offset) { return offset << 1 | 1u; }
inline uint32_t AdminCountryRef(uint32_t countryId) { return countryId << 1; }

} // namespace mapwriter

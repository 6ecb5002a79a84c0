#pragma once
// Writes the zone files of the tile disk cache, the zone indexes that region maps and the world
// map carry, and the world map's zone section (header section 10).
//
// Zone file, every position a multiple of the storage unit U but the table's own entries:
//
//   0 | u32 per tile index 0..N-1: record position, 0 absent | zeros up to a multiple of U |
//     | record, zeros up to a multiple of U | record ... (cache-form records, tile order here)
//
// Zone index: ((N - 1) >> 3) + 1 bytes of presence bits (bit i of the zone's tile i, least
// significant bit of each byte first), one varint size per present tile, the records back to back.
//
// Like the other writers it decides nothing: a description can claim sizes, set bit 31 of a size,
// or cut the bytes, so that a test writes damaged files as easily as good ones.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

struct TZoneTile {
    uint32_t index = 0;
    std::vector<uint8_t> record;
    // Zone index: the size varint written when not negative, else the record's size; highBits
    // are or-ed into it (bit 31 is not part of a size).
    int64_t claimedSize = -1;
    uint32_t highBits = 0;
};

// Presence bits, sizes, records; tiles in ascending index order.
std::vector<uint8_t> EncodeZoneIndex(uint32_t tileCount, const std::vector<TZoneTile>& tiles);

struct TZoneFile {
    std::vector<uint8_t> bytes;
    // The record position of each tile given, in the order given.
    std::vector<uint32_t> positions;
};
// The table area (4 x N rounded up to unit), then each record at the next multiple of unit; a
// table entry of a tile given twice takes the later record.
TZoneFile EncodeZoneFile(uint32_t tileCount, uint32_t unit, const std::vector<TZoneTile>& tiles);

// Section 10 of the world map: varint C, C (varint zone id, varint block size), the blocks.
std::vector<uint8_t> EncodeWorldMapZones(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& zones);

// "WM_<version>_<zone>.dat1".
std::string ZoneFileName(uint32_t mapVersion, uint32_t zone);

} // namespace mapwriter

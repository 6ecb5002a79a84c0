#pragma once
// The batch tiles exchange, written straight from its layout.
//
// Request (tiles in the order given; the service expects greatest id first):
//   03 | 08 generic provider id | 10 parameter | 1A len tile... | [20 01] | 04
//   tile: 08 id | [12 20 hash(32)] | [18 level hint] | [20 hash's first 8 bytes, little-endian]
// Satellite (3), parameter 1, one tile 0x80 without hash or hint: 03 08 03 10 01 1A 03 08 80 01 20 01 04.
//
// Reply, one record per chunk: the status first, then the tile records.
//   status: 03 | 08 dataset time (ms) | [10 field 2] | 18 unchanged id ... | 04
//   tile:   03 | 08 id | [12 20 hash(32)] | [1A len payload] | 04
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct TilesRequestTile {
    uint64_t id = 0;
    uint32_t levelHint = 0xFFFFFFFFu; // none
    std::string hash;                 // 32 bytes, or empty for none
};

// One tile's sub-record, without its key and length.
std::string WriteTilesRequestTile(const TilesRequestTile& tile);

// Field 4 is written when withSatelliteFlag is set; the hash fields when the hash's first eight
// bytes are not all zero, the hint when it is not 0xFFFFFFFF.
std::string WriteTilesRequest(uint8_t genericProviderId, uint32_t providerParam,
                              const std::vector<TilesRequestTile>& tiles, bool withSatelliteFlag);

struct TilesStatusFields {
    bool hasTime = true;
    uint64_t datasetTimeMs = 0;
    bool hasField2 = false;
    uint32_t field2 = 0;
    std::vector<uint64_t> unchanged;
};
std::string WriteTilesStatus(const TilesStatusFields& fields);

// A hash of 32 bytes is written as field 2, an empty one left out; an empty payload is left out
// (such a record is refused by its readers).
std::string WriteTileRecord(uint64_t id, const std::string& hash, const std::string& payload);

} // namespace payloadwriter

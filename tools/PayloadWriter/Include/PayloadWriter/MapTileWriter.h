#pragma once
// The records of the map tile protocol, written straight from their layout.
//
// Request (the posted body):
//   03 | 08 version | 12 len tile... | 1A len level-12 tile... | 04
//   field 1 the map version; field 2 every tile, ascending, left out for no tile; field 3 the
//   tiles with the top bit set (level 12), ascending, left out when there is none.
//   Version 7 and {0x81, 0x80010002} give
//   03 08 07 12 07 81 01 82 80 84 80 08 1A 05 82 80 84 80 08 04.
//
// Buildings part (one chunk of the reply): a tile record header in the cache form whose only
// section is the buildings (flag 0x10: u32 offset, u32 size), then the buildings bytes:
//   u32 tile | 10 | u32 offset | u32 size | size bytes
// A main part is a whole tile record in the cache form (the map writer's EncodeTileRecord).
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

std::string WriteMapTileRequest(uint32_t mapVersion, std::vector<uint32_t> tiles);
std::string WriteMapTileBuildingsPart(uint32_t tile, const std::string& buildings, uint32_t offset = 0);

} // namespace payloadwriter

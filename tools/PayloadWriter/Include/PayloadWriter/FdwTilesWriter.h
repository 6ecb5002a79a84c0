#pragma once
// The foreign-database tiles exchange with the database connector, written straight from its
// layout.
//
// Request (tiles in the order given; the connector expects greatest id first):
//   03 | 0A len tile... | [12 len text 1] | [1A len text 2] | [22 len text 3] | [2A len text 4] | 04
//   tile: as the batch tiles request's (TilesBatchWriter.h); empty texts are left out.
// Tile 0x80 without hash or hint, texts "a", "", "c", "": 03 0A 03 08 80 01 12 01 61 22 01 63 04.
//
// Reply: one record per returned tile, back to back:
//   03 | 08 id | [12 len hash] | [1A len payload] | 04
#include <PayloadWriter/TilesBatchWriter.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

std::string WriteFdwTilesRequest(const std::vector<TilesRequestTile>& tiles, const std::array<std::string, 4>& texts);

struct FdwReplyTile {
    uint64_t id = 0;
    std::string hash;    // written when not empty (the connector sends 32 bytes)
    std::string payload; // written when not empty
};
std::string WriteFdwReply(const std::vector<FdwReplyTile>& tiles);

} // namespace payloadwriter

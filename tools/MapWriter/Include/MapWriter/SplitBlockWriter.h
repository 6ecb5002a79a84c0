#pragma once
// Writes the entry blocks of a split location index: the unit a key range of a split map points
// at. A block groups its locations by tile:
//
//   LEB128 body size | body
//   body: groups | per group: tile key delta | entry count | per entry: location delta [| position]
//
// The tile key runs from 0 in each block, the location (a 1-based hash index) from 0 in each
// group. A plain body holds LEB128 numbers and raw position bytes; a compressed one is one
// PFor(16, 8) stream of var-byte numbers with each position as a block value. Place blocks
// (section 56) have the same layout without positions.
#include <cstdint>
#include <vector>

namespace mapwriter {

struct TSplitBlockEntry {
    uint32_t hashIndex = 0; // 1-based, ascending within a group
    uint8_t position = 0;   // written only when the block has positions
};
struct TSplitBlockGroup {
    uint32_t tileKey = 0; // ascending within a block
    std::vector<TSplitBlockEntry> entries;
};

// One block with its size prefix; empty when a compressed number does not fit the stream's
// values (a group or entry out of order gives a wrapped delta, as a broken map would hold).
std::vector<uint8_t> EncodeSplitBlock(const std::vector<TSplitBlockGroup>& groups, bool positions, bool compressed);

// Blocks appended back to back to a section: where the first one starts and where the last one
// starts, the start and end offsets of the key range that covers them.
struct TSplitBlockRun {
    uint64_t start = 0, end = 0;
};
TSplitBlockRun AppendSplitBlocks(std::vector<uint8_t>& section, const std::vector<std::vector<uint8_t>>& blocks);

} // namespace mapwriter

#pragma once
// Writes the head of a region file's location index (the start of its section 4) in the layouts
// of versions 1, 2 and 3. Only the head: the blocks it describes follow it in the file.
#include <cstdint>
#include <vector>

namespace mapwriter {

// Version 1, 52 bytes: u32 A, u64 B, u32 C (the sizes of blocks 6, 7 and 8), u32 tail value,
// 8 x u32 tail values.
struct TLocHeadV1Desc {
    uint32_t block6Size = 0;
    uint64_t block7Size = 0;
    uint32_t block8Size = 0;
    uint32_t tailValue = 0;
    uint32_t tailValues[8] = {};
};
std::vector<uint8_t> EncodeLocHeadV1(const TLocHeadV1Desc& desc);

// Versions 2 and 3: the part count n is block1's size; every other list is written as given (n
// entries each in a sound head). Blocks 3 and 4 and the two tail bytes are written by version 3
// only; the block 8 size is a u64 with 64-bit offsets, else a u32.
struct TLocHeadDesc {
    std::vector<uint32_t> block1, block2, block3, block4, values, block6;
    std::vector<uint64_t> block7;
    uint32_t block5Size = 0, block5Value = 0;
    uint64_t block8Size = 0;
    uint32_t tailValue = 0;
    uint32_t tailValues[9] = {};
    uint8_t tailByte1 = 0, tailByte2 = 0;
};
std::vector<uint8_t> EncodeLocHeadV2(const TLocHeadDesc& desc, bool offsets64);
std::vector<uint8_t> EncodeLocHeadV3(const TLocHeadDesc& desc, bool offsets64);

} // namespace mapwriter

namespace mapwriter {

// The hash table of a location index: one location record offset per hash index, 8 bytes each
// when wide, else 4 (offsets cut to 32 bits).
std::vector<uint8_t> EncodeLocHashTable(const std::vector<uint64_t>& offsets, bool wide);

// A location index by what its parts mean, laid out as the head of a version places them: the
// main-index sections are block 7's parts, the hash table block 5, the place count block 5's
// value, the nine kind boundaries (ends of kinds 1, 2, 3, 4, 7, 5, 6, 8, start of kind 10) the
// tail values (version 1 keeps the first eight), the compression flags the tail bytes (version 3
// only), the location records block 8 and the location strings the data after it. The other
// blocks come from `blocks` as given (their part lists sized to the sections by the caller);
// block 1 gives the part count only when there are no sections.
struct TLocIndexDesc {
    uint32_t version = 3; // 1 to 3
    bool offsets64 = false;
    std::vector<std::vector<uint8_t>> sections;
    std::vector<uint64_t> hash;
    bool wideHash = false;
    uint32_t placeCount = 0;
    uint32_t kindBounds[9] = {};
    uint8_t mainCompressed = 0, fuzzyCompressed = 0;
    std::vector<uint8_t> records, strings;
    TLocHeadDesc blocks; // blocks 1 to 4 and 6 and the part values, sizes only
    // The keyword tables' base tables, block 6's parts in section order (versions 2 and 3), in
    // place of zeros of the sizes in `blocks`; a split table's entry data is its section.
    std::vector<std::vector<uint8_t>> baseTables;
};
// The head of the description's version.
std::vector<uint8_t> EncodeLocIndexHead(const TLocIndexDesc& desc);
// The head and the data it addresses, as section 4 of a region file holds them; the bytes of
// blocks 1 to 4 and 6 are zeros of their stated sizes. Empty for what the version cannot hold
// (version 1: more than one section or a hash table; an unknown version).
std::vector<uint8_t> EncodeLocIndex(const TLocIndexDesc& desc);

} // namespace mapwriter

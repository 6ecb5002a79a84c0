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

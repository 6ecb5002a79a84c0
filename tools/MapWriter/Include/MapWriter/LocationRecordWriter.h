#pragma once
// Writes the location records of a location index (its block 8): node records of the compact
// forms and the named areas known by their location string, and the prefix of a street record.
//
//   node:   header (kind << 1 | 1) | A | B | kind 15: S
//           | compact: dx | dy | extra id [| area ref R] [| place id]
//   street: header (flags, bit 0 clear) | N | skipped | zigzag x | zigzag y [| R | T] | links
//           first link: offset << 1 | house numbers, tile; then offset delta (byte with flag
//           0x04) and tile delta (signed byte with flag 0x08, else zigzag)
//
// Which optional fields appear is stated by the description, so that a test states the bytes.
#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

struct TNodeLocationDesc {
    uint8_t kind = 0;
    uint32_t nodeOffset = 0, tile = 0;
    uint32_t string = 0; // kind 15 only
    bool compact = false; // dx, dy and the extra id
    uint32_t dx = 0, dy = 0;
    uint64_t extraId = 0;
    bool hasArea = false;
    uint32_t area = 0;
    bool hasPlaceId = false;
    uint32_t placeId = 0;
};
std::vector<uint8_t> EncodeNodeLocation(const TNodeLocationDesc& record);

struct TStreetLocationDesc {
    uint8_t flags = 0; // header bits: 0x02 count byte, 0x04 byte offsets, 0x08 byte tiles
    bool countByte = false; // a count byte in place of the count varint (form 1 maps)
    uint32_t count = 0;     // the stated link count; the links' number when countFromLinks
    bool countFromLinks = true;
    uint32_t skipped = 0;
    int32_t x = 0, y = 0;
    bool hasArea = false;
    uint32_t area = 0, areaTile = 0;
    bool houseNumbers = false;
    std::vector<std::pair<uint32_t, uint32_t>> links; // (record offset, tile), absolute
};
std::vector<uint8_t> EncodeStreetLocation(const TStreetLocationDesc& record);

} // namespace mapwriter

#pragma once
// Writes a tile's upper-links section: the link count (a varint in both forms), then one short
// record per link, in bit form (class codes, the points as a point sequence, padded to a byte)
// or byte form (bytes and varints, later points as zigzag deltas of the point before).
//
//   record: F [T] P [C] points [N]
//   F: 0 name, 1 tollway, 2 bridge, 3 under construction, 4 T follows, 5 tunnel, 6 one-way
//      from-to, 7 one-way to-from;  T: draw type << 1 | bit 0 C follows;  P: points - 2
#include <MapWriter/BitWriter.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

struct TUpperLinkDesc {
    uint8_t flags = 0;    // F as stored: which of T and N are written follows it
    uint8_t typeByte = 0; // T, when F bit 4; C is written when its bit 0 is set
    uint32_t country = 0;
    // Raw stored coordinates, in units of the tile level; P is their count - 2.
    std::vector<std::pair<int32_t, int32_t>> points;
    // Bit form: the wide field for the first point's x or y; a coordinate that needs it takes it anyway.
    bool selectorX = false, selectorY = false;
    uint32_t nameField = 0;                    // N, when F bit 0: offset << 1 | road-code bit
};

// One record; bit form padded to a whole byte, and empty when a value does not fit its code.
std::vector<uint8_t> EncodeUpperLink(const TUpperLinkDesc& link, const TLinkCodeParams* params);
// The section: the varint count, then the records; empty when a record is refused.
std::vector<uint8_t> EncodeUpperLinksSection(const std::vector<std::vector<uint8_t>>& records);
std::vector<uint8_t> EncodeUpperLinksSection(const std::vector<TUpperLinkDesc>& links, const TLinkCodeParams* params);

} // namespace mapwriter

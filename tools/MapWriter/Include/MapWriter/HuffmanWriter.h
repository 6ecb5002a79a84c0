#pragma once
// Prefix-code tables of the world map (location, buildings points and indexes): u16 inner
// nodes, u16 leaves, then the table values (two relative links per inner node, then the
// symbols), all little-endian.
#include <cstdint>
#include <vector>

namespace mapwriter {

std::vector<uint8_t> EncodeHuffman(uint16_t inner, uint16_t leaves, const std::vector<uint16_t>& values);

} // namespace mapwriter

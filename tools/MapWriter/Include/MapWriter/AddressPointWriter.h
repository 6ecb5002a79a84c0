#pragma once
// Writes a link's address-point block (bit-coded maps only), every field a class code:
//
//   n | n x (dx dy H) | m | m x (start dx dy, end dx dy, side-1 first last, side-2 first last)
//
// Point deltas and range starts are relative to the link's first shape point, a range's end to
// its start; deltas take the sign in bit 0.
#include <MapWriter/BitWriter.h>

#include <cstdint>
#include <vector>

namespace mapwriter {

struct TAddressPointDesc {
    int32_t dx = 0, dy = 0;
    uint32_t numberField = 0; // H: number << 1, or string offset << 1 | 1 for a text
};
struct TAddressRangeDesc {
    int32_t startDx = 0, startDy = 0, endDx = 0, endDy = 0;
    uint32_t side1First = 0, side1Last = 0, side2First = 0, side2Last = 0;
};
struct TAddressPointsDesc {
    std::vector<TAddressPointDesc> points;
    std::vector<TAddressRangeDesc> ranges;
};

void WriteAddressPoints(CBitWriter& out, const TAddressPointsDesc& block, const TLinkCodeParams& params);
// The block alone, after leadBits zero bits, padded to a whole byte.
std::vector<uint8_t> EncodeAddressPoints(const TAddressPointsDesc& block, const TLinkCodeParams& params,
                                         uint32_t leadBits = 0);

} // namespace mapwriter

/*
 * Writes a block of address points and address ranges as class codes: each list goes out behind
 * its own count, so an empty list is the single code 0, and signed offsets pass through SignInBit0
 * first.
 */
#include <MapWriter/AddressPointWriter.h>

namespace mapwriter {

void WriteAddressPoints(CBitWriter& out, const TAddressPointsDesc& block, const TLinkCodeParams& params)
{
    out.ClassCode(uint32_t(block.points.size()), params);
    for (const TAddressPointDesc& p : block.points) {
        out.ClassCode(SignInBit0(p.dx), params);
        out.ClassCode(SignInBit0(p.dy), params);
        out.ClassCode(p.numberField, params);
    }
    out.ClassCode(uint32_t(block.ranges.size()), params);
    for (const TAddressRangeDesc& r : block.ranges) {
        for (const int32_t d : {r.startDx, r.startDy, r.endDx, r.endDy})
            out.ClassCode(SignInBit0(d), params);
        for (const uint32_t v : {r.side1First, r.side1Last, r.side2First, r.side2Last})
            out.ClassCode(v, params);
    }
}

std::vector<uint8_t> EncodeAddressPoints(const TAddressPointsDesc& block, const TLinkCodeParams& params, uint32_t leadBits)
{
    CBitWriter out;
    // Zero bits go out 32 at a time: leadBits 70 gives two full words and 6 bits, so the block
    // starts at bit 70.
    for (; leadBits >= 32; leadBits -= 32)
        out.Bits(0, 32);
    out.Bits(0, leadBits);
    WriteAddressPoints(out, block, params);
    out.Align();
    return out.Bytes();
}

} // namespace mapwriter

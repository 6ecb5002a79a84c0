/*
 * Packs a profile as bits: flags first, then the optional bytes they select, and last, under flag
 * 8, the count, first value and deltas.
 */
#include <MapWriter/TerrainProfileWriter.h>

namespace mapwriter {

void WriteTerrainProfile(CBitWriter& out, const TTerrainProfileDesc& d, const TLinkCodeParams& params)
{
    out.ByteGroups(d.flags);
    if (d.flags & 2)
        out.Bits(d.surface, 8);
    if (d.flags & 4)
        out.Bits(d.value4, 8);
    if (d.flags & 1)
        out.Bits(d.value1, 8);
    if (!(d.flags & 8))
        return;
    out.ByteGroups(d.count);
    out.ByteGroups(SignInBit0(d.first));
    // A count of 2 leaves one delta, so no repeat bit is written. Longer profiles put a bit before
    // each delta: 1 with a code, 0 alone for a repeat.
    if (d.count == 2) {
        if (!d.deltas.empty())
            out.ClassCode(SignInBit0(d.deltas[0].delta), params);
        return;
    }
    if (d.count < 2)
        return;
    for (const TElvDeltaDesc& e : d.deltas) {
        out.Bit(!e.repeat);
        if (!e.repeat)
            out.ClassCode(SignInBit0(e.delta), params);
    }
}

std::vector<uint8_t> EncodeTerrainProfile(const TTerrainProfileDesc& desc, const TLinkCodeParams& params)
{
    CBitWriter out;
    WriteTerrainProfile(out, desc, params);
    out.Align();
    return out.Bytes();
}

} // namespace mapwriter

/*
 * Writes location records of two kinds, told apart by bit 0 of the first byte: set for a node,
 * clear for a street.
 */
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/MapBytes.h>

namespace mapwriter {

namespace {

uint32_t Zigzag(int32_t v)
{
    return (uint32_t(v) << 1) ^ uint32_t(v >> 31);
}

} // namespace

std::vector<uint8_t> EncodeNodeLocation(const TNodeLocationDesc& r)
{
    CMapBytes out;
    out.U8(uint32_t(r.kind) << 1 | 1u).VarUInt(r.nodeOffset).VarUInt(r.tile);
    // Kind 15 has a string instead of the optional fields, and the record ends with it.
    if (r.kind == 15)
        return out.VarUInt(r.string).Bytes();
    if (r.compact)
        out.VarUInt(r.dx).VarUInt(r.dy).VarUInt(r.extraId);
    if (r.hasArea)
        out.VarUInt(r.area);
    if (r.hasPlaceId)
        out.VarUInt(r.placeId);
    return out.Bytes();
}

std::vector<uint8_t> EncodeStreetLocation(const TStreetLocationDesc& r)
{
    CMapBytes out;
    out.U8(r.flags & 0xFEu);
    const uint32_t count = r.countFromLinks ? uint32_t(r.links.size()) : r.count;
    if (r.countByte)
        out.U8(count);
    else
        out.VarUInt(count);
    out.VarUInt(r.skipped).VarUInt(Zigzag(r.x)).VarUInt(Zigzag(r.y));
    if (r.hasArea)
        out.VarUInt(r.area).VarUInt(r.areaTile);
    for (size_t i = 0; i < r.links.size(); ++i) {
        if (i == 0) {
            // Only the first link is stored whole, with the house number flag in its lowest bit;
            // the later ones are differences.
            out.VarUInt(uint64_t(r.links[0].first) << 1 | (r.houseNumbers ? 1u : 0u)).VarUInt(r.links[0].second);
            continue;
        }
        const uint32_t dOffset = r.links[i].first - r.links[i - 1].first;
        const int32_t dTile = int32_t(r.links[i].second - r.links[i - 1].second);
        // Flags 0x04 and 0x08 are for differences that fit one byte, as only the low eight bits
        // are kept.
        if (r.flags & 0x04)
            out.U8(dOffset & 0xFF);
        else
            out.VarUInt(dOffset);
        if (r.flags & 0x08)
            out.U8(uint32_t(dTile) & 0xFF);
        else
            out.VarUInt(Zigzag(dTile));
    }
    return out.Bytes();
}

} // namespace mapwriter

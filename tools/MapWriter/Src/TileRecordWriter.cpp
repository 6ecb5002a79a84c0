/*
 * Builds a tile record as a header of id, flags and section sizes, followed by the section bytes
 * in ascending order. In the cache form section 4 moves to the end and its header entry becomes a
 * u32 offset and a u32 size. EncodeTileRecord then encodes the header twice, first to measure it
 * and again with the offset filled in.
 */
#include <MapWriter/MapBytes.h>
#include <MapWriter/TileRecordWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeTileHeader(const TTileHeaderDesc& header, bool cacheForm)
{
    CMapBytes out;
    out.U32(header.id).VarUInt(header.flags);
    for (int s = 0; s < 7; ++s) {
        if (!(header.flags & (1u << s)))
            continue;
        if (s == 4 && cacheForm)
            out.U32(header.buildingsOffset).U32(header.sizes[s]);
        else if (s == 6)
            out.U8(header.recordsOffset).VarUInt(header.sizes[s]);
        else
            out.VarUInt(header.sizes[s]);
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeTileRecord(const TTileRecordDesc& record, bool cacheForm)
{
    TTileHeaderDesc header;
    header.id = record.id;
    // Bits from extraFlags reach the header only; the bodies below are chosen by sectionFlags.
    header.flags = (record.sectionFlags & 0x7Fu) | record.extraFlags;
    header.recordsOffset = record.recordsOffset;
    for (int s = 0; s < 7; ++s)
        header.sizes[s] = uint32_t(record.sections[s].size());
    const bool buildings = (record.sectionFlags & 0x10u) != 0;
    if (cacheForm && buildings) {
        // The header's length does not depend on the offset's value (a fixed-width field).
        size_t at = EncodeTileHeader(header, true).size();
        // With section 0 of 10 bytes and section 4, the header takes 4 + 1 + 1 + 8 = 14 bytes and
        // the offset is 24.
        for (int s = 0; s < 7; ++s)
            if (s != 4 && (record.sectionFlags & (1u << s)))
                at += record.sections[s].size();
        header.buildingsOffset = uint32_t(at);
    }
    CMapBytes out(EncodeTileHeader(header, cacheForm));
    for (int s = 0; s < 7; ++s)
        if ((record.sectionFlags & (1u << s)) && !(cacheForm && s == 4))
            out.Raw(record.sections[s]);
    if (cacheForm && buildings)
        out.Raw(record.sections[4]);
    return out.Bytes();
}

} // namespace mapwriter

// The unified headers of a region file and the unified composed records.
#include <MapWriter/UnifiedWriter.h>

#include <MapWriter/MapBytes.h>

namespace mapwriter {

// A negative count or size in the description means "derive it from the content"; any other value
// is written as given, even where it disagrees with the records. All group headers come before the
// first group's records.
std::vector<uint8_t> EncodeUnifiedHeaders(const TUFSectionDesc& section)
{
    CMapBytes out;
    out.U8(uint32_t(section.groupCount < 0 ? int64_t(section.groups.size()) : section.groupCount));
    for (const TUFGroupDesc& g : section.groups) {
        // The bytes the second loop writes for this group: a u32 count and four u32 words per
        // record, so two records give 36.
        const uint64_t own = 4 + 16 * uint64_t(g.records.size());
        out.U32(uint32_t(g.a < 0 ? int64_t(own) : g.a)).U32(uint32_t(g.b < 0 ? 0 : g.b)).U32(uint32_t(g.c < 0 ? 0 : g.c));
    }
    for (const TUFGroupDesc& g : section.groups) {
        out.U32(uint32_t(g.count < 0 ? int64_t(g.records.size()) : g.count));
        for (const TUFHeaderDesc& r : g.records)
            out.U32(r.tileId).U32(r.recordOffset).U32(r.baseNumber).U32(r.word3);
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeUnifiedComposed(const std::vector<TUFComposedEntry>& entries, int64_t count)
{
    CMapBytes out;
    out.VarUInt(uint64_t(count < 0 ? int64_t(entries.size()) : count));
    for (const TUFComposedEntry& e : entries)
        out.U8(e.dx).U8(e.dy).VarUInt(e.offset);
    return out.Bytes();
}

std::vector<uint8_t> EncodeUnifiedRoute(const TUFRouteDesc& desc)
{
    const TLinkRouteDesc& d = desc.route;
    CMapBytes out;
    out.VarUInt(desc.leading);
    const uint32_t m = d.selector & 3u, kind = d.kind & 3u;
    if (d.longHeader) {
        // Each count has four bits in the header word, and 15 means that a byte with the excess
        // follows: a count of 20 is stored as 15 and then 5. The excess of A goes before that of
        // B, although B has the lower bits.
        const uint32_t a = d.countA < 15 ? d.countA : 15, b = d.countB < 15 ? d.countB : 15;
        // Bit 0 set marks the long header; the one-byte form below leaves it clear.
        const uint32_t w = 1 | b << 1 | a << 6 | m << 12 | kind << 14;
        out.U8(w & 0xFF).U8(w >> 8);
        if (a == 15)
            out.U8(d.countA - 15);
        if (b == 15)
            out.U8(d.countB - 15);
    } else {
        out.U8(uint32_t(d.connectionCode & 7) << 1 | m << 4 | kind << 6);
    }
    if (m == 0)
        out.U16(d.w1);
    if (desc.hasSurfaceFlags)
        out.VarUInt(desc.surfaceFlags);
    if (d.hasUfRef)
        out.VarUInt(d.ufRef);
    // The low two bits hold the cross flags, so length 100 with flags 1 gives 401. Widening first
    // keeps the top bits of a large length.
    out.VarUInt(uint64_t(d.length) << 2 | (d.crossFlags & 3u));
    if (d.hasCdm) {
        out.U8(uint32_t(d.cdm.size()));
        for (const TCdmDesc& cdm : d.cdm) {
            out.U16(cdm.flags);
            if (!(cdm.flags & 0x100))
                continue;
            out.U8(uint32_t(cdm.dateTimes.size()));
            for (const TCdmDateTimeDesc& dt : cdm.dateTimes) {
                out.U8(dt.presence);
                // Fields 0 to 5 answer to presence bits 0x80 down to 0x04, which leaves 2 and 1
                // for the two bytes below.
                for (uint32_t f = 0; f < 6; ++f)
                    if (dt.presence & (0x80u >> f))
                        out.U16(dt.fields[f]);
                if (dt.presence & 2)
                    out.U8(dt.dayMask);
                if (dt.presence & 1)
                    out.U8(dt.kind);
            }
        }
    }
    for (uint32_t v : d.connections)
        out.VarUInt(v);
    // The values of the cdm entries come after the connections, so this needs a second pass in the
    // same order as the first.
    for (const TCdmDesc& cdm : d.cdm) {
        out.VarUInt(cdm.value1);
        if (cdm.flags & 0x240)
            out.VarUInt(cdm.value2);
    }
    out.Raw(EncodeUnifiedLinkCost(d.cost));
    return out.Bytes();
}

} // namespace mapwriter

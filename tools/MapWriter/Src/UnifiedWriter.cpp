// The unified headers of a region file and the unified composed records.
#include <MapWriter/UnifiedWriter.h>

#include <MapWriter/MapBytes.h>

namespace mapwriter {

std::vector<uint8_t> EncodeUnifiedHeaders(const TUFSectionDesc& section)
{
    CMapBytes out;
    out.U8(uint32_t(section.groupCount < 0 ? int64_t(section.groups.size()) : section.groupCount));
    for (const TUFGroupDesc& g : section.groups) {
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

} // namespace mapwriter

/*
 * Turns node descriptions into the bytes of a nodes section: a header of counts, then the records
 * of group 0, group 1 and so on with nothing between them. NodeRecordOffsets finds where each
 * record starts by encoding the same header and records and adding up their sizes. It therefore
 * has to walk the groups in the same order and number as EncodeNodesSection, which both take from
 * WrittenGroups.
 */
#include <MapWriter/MapBytes.h>
#include <MapWriter/NodeWriter.h>

namespace mapwriter {

namespace {

// Folds the sign into the low bit so that small negative numbers stay short as VarUInt: 0, -1, 1,
// -2 become 0, 1, 2, 3.
uint32_t Zig(int32_t v)
{
    return (uint32_t(v) << 1) ^ uint32_t(v >> 31);
}

std::vector<uint8_t> CountsHeader(const TNodesSectionDesc& s)
{
    CMapBytes out;
    const uint64_t n0 = s.groups[0].size();
    if (s.nodeLevel) {
        // Bits 0 to 2 say which of groups 1 to 3 have a count after this number. With five records
        // in group 0, two in group 2 and announceEmpty off, h is 40 | 2 = 42 and a single count,
        // 2, follows.
        uint64_t h = n0 << 3;
        for (int g = 1; g < 4; ++g)
            if (s.announceEmpty || !s.groups[g].empty())
                h |= 1u << (g - 1);
        out.VarUInt(h);
        for (int g = 1; g < 4; ++g)
            if (s.announceEmpty || !s.groups[g].empty())
                out.VarUInt(s.groups[g].size());
        // No bit of h announces this value.
        if (s.hasFifth)
            out.VarUInt(s.fifth);
    } else {
        const bool one = s.announceEmpty || !s.groups[1].empty();
        out.VarUInt((n0 << 1) | (one ? 1 : 0));
        if (one)
            out.VarUInt(s.groups[1].size());
    }
    return out.Bytes();
}

// An upper tile's counts header has room for groups 0 and 1 only: records of the others would
// contradict it, so they are left out.
size_t WrittenGroups(const TNodesSectionDesc& s)
{
    return s.nodeLevel ? 4 : 2;
}

} // namespace

// The low bit of the first two fields says that another follows; the third is stored unshifted,
// and offsets after it are dropped. {10, 20, 30} gives 21, 41, 30, and {10} alone gives 20.
std::vector<uint32_t> NameFields(const std::vector<uint32_t>& offsets)
{
    std::vector<uint32_t> fields;
    for (size_t i = 0; i < offsets.size() && i < 3; ++i) {
        const bool more = i + 1 < offsets.size() && i < 2;
        fields.push_back(i == 2 ? offsets[i] : (offsets[i] << 1) | (more ? 1 : 0));
    }
    return fields;
}

std::vector<uint8_t> EncodeContourGeometry(const TNodeContourDesc& c)
{
    CMapBytes out;
    for (uint32_t part : c.partCounts)
        out.VarUInt(part);
    for (const auto& d : c.deltas)
        out.VarUInt(Zig(d.first)).VarUInt(Zig(d.second));
    return out.Bytes();
}

std::vector<uint8_t> EncodeNodeRecord(const TNodeRecordDesc& r)
{
    CMapBytes out;
    // The three flags leave five bits for the type, so it ranges from 0 to 31. The flagged values
    // follow from the lowest bit up: modifier, attribute, poiValue.
    out.U8(uint32_t(r.type) << 3 | (r.hasPoiValue ? 4 : 0) | (r.hasAttribute ? 2 : 0) | (r.hasModifier ? 1 : 0));
    out.VarUInt(r.x).VarUInt(r.y);
    if (r.hasModifier)
        out.VarUInt(r.modifier);
    if (r.hasAttribute)
        out.VarUInt(r.attribute);
    if (r.hasPoiValue)
        out.VarUInt(r.poiValue);
    for (uint32_t name : r.names)
        out.VarUInt(name);
    out.VarUInt(r.admin);
    if (r.hasSecond)
        out.VarUInt(r.dx).VarUInt(r.dy);
    if (r.hasWiki)
        out.VarUInt(r.wiki);
    if (r.hasExtra) {
        out.VarUInt(r.extra.size());
        for (const auto& pair : r.extra)
            out.VarUInt(pair.first).VarUInt(pair.second);
    }
    if (r.hasImportance)
        out.VarUInt(r.importance);
    if (r.hasContour) {
        out.VarUInt(r.contour.partCounts.size());
        if (!r.contour.partCounts.empty()) {
            // A negative pointCount stands for the number of deltas; any other is written as
            // given, even where it differs from that number.
            out.VarUInt(r.contour.pointCount < 0 ? uint64_t(r.contour.deltas.size()) : uint64_t(r.contour.pointCount));
            out.VarUInt(r.contour.surface1).VarUInt(r.contour.surface2);
            out.Raw(EncodeContourGeometry(r.contour));
        }
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeNodesSection(const TNodesSectionDesc& s)
{
    CMapBytes out(CountsHeader(s));
    for (size_t g = 0; g < WrittenGroups(s); ++g)
        for (const auto& record : s.groups[g])
            out.Raw(EncodeNodeRecord(record));
    return out.Bytes();
}

std::vector<uint32_t> NodeRecordOffsets(const TNodesSectionDesc& s)
{
    std::vector<uint32_t> offsets;
    // Offsets count from the start of the section, header included: after a 1-byte header, records
    // of 6 and 9 bytes start at 1 and 7.
    uint32_t at = uint32_t(CountsHeader(s).size());
    for (size_t g = 0; g < WrittenGroups(s); ++g)
        for (const auto& record : s.groups[g]) {
            offsets.push_back(at);
            at += uint32_t(EncodeNodeRecord(record).size());
        }
    return offsets;
}

} // namespace mapwriter

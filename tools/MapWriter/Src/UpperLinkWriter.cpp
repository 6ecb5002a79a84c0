/*
 * Encodes links in one of two forms with the same field order: class codes in a bit stream when
 * code parameters are given, whole bytes and varints when they are null. A section is the record
 * count followed by the records back to back. The bit form can fail, which shows as an empty
 * record and makes the whole section empty.
 */
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/MapBytes.h>
#include <MapWriter/UpperLinkWriter.h>

namespace mapwriter {

namespace {

std::vector<uint8_t> BitRecord(const TUpperLinkDesc& d, const TLinkCodeParams& params)
{
    CBitWriter out;
    out.ClassCode(d.flags, params);
    if (d.flags & 0x10)
        out.ClassCode(d.typeByte, params);
    // The count is stored less two, so five points give 3. Fewer than two points also give 0, so a
    // link needs at least two to be read back.
    out.ClassCode(d.points.size() >= 2 ? uint32_t(d.points.size() - 2) : 0, params);
    if ((d.flags & 0x10) && (d.typeByte & 1))
        out.ClassCode(d.country, params);
    WritePoints(out, d.points, d.selectorX, d.selectorY, params);
    if (d.flags & 0x01)
        out.ClassCode(d.nameField, params);
    // Checked before the bytes are taken, so that a failed stream yields no partial record.
    if (!out.Ok())
        return {};
    out.Align();
    return out.Bytes();
}

std::vector<uint8_t> ByteRecord(const TUpperLinkDesc& d)
{
    CMapBytes out;
    out.U8(d.flags);
    if (d.flags & 0x10)
        out.U8(d.typeByte);
    out.VarUInt(d.points.size() >= 2 ? d.points.size() - 2 : 0);
    if ((d.flags & 0x10) && (d.typeByte & 1))
        out.VarUInt(d.country);
    for (size_t i = 0; i < d.points.size(); ++i) {
        if (i == 0) {
            out.VarUInt(uint32_t(d.points[0].first)).VarUInt(uint32_t(d.points[0].second));
            continue;
        }
        // Later points are changes from the point before: (100, 50) then (97, 52) gives -3 and 2,
        // zig-zag coded as 5 and 4.
        out.VarUInt(ZigZag(d.points[i].first - d.points[i - 1].first));
        out.VarUInt(ZigZag(d.points[i].second - d.points[i - 1].second));
    }
    if (d.flags & 0x01)
        out.VarUInt(d.nameField);
    return out.Bytes();
}

} // namespace

std::vector<uint8_t> EncodeUpperLink(const TUpperLinkDesc& link, const TLinkCodeParams* params)
{
    return params ? BitRecord(link, *params) : ByteRecord(link);
}

std::vector<uint8_t> EncodeUpperLinksSection(const std::vector<std::vector<uint8_t>>& records)
{
    CMapBytes out;
    out.VarUInt(records.size());
    for (const std::vector<uint8_t>& r : records)
        out.Raw(r);
    return out.Bytes();
}

std::vector<uint8_t> EncodeUpperLinksSection(const std::vector<TUpperLinkDesc>& links, const TLinkCodeParams* params)
{
    std::vector<std::vector<uint8_t>> records;
    for (const TUpperLinkDesc& d : links) {
        records.push_back(EncodeUpperLink(d, params));
        // No valid record is empty, since the flags are written first; emptiness can therefore
        // stand for failure.
        if (records.back().empty())
            return {};
    }
    return EncodeUpperLinksSection(records);
}

} // namespace mapwriter

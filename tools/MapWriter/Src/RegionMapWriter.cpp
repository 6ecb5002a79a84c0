/*
 * Assembles a region map: a 64-byte content header, a directory of sections, four coordinates, the
 * section bodies and a free tail.
 */
#include <MapWriter/RegionMapWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeContentHeader(const TContentHeaderDesc& header)
{
    CMapBytes out;
    std::string signature = header.signature.substr(0, 3);
    signature.resize(3, '\0');
    out.Raw(signature)
        .U32(header.contentType)
        .U32(header.contentId)
        .I32(header.flags)
        .U16(header.versionHigh)
        .U16(header.versionLow)
        .U64(uint64_t(header.contentSize))
        .U32(header.reserved32)
        .U16(uint16_t(header.reserved16a))
        .U16(uint16_t(header.reserved16b));
    std::vector<uint8_t> bytes = out.Bytes();
    // EncodeRegionMap counts on these 64 bytes when it works out the content size.
    bytes.resize(64, 0);
    return bytes;
}

std::vector<uint8_t> EncodeRegionMap(const TRegionMapDesc& map)
{
    CMapBytes body;
    // The number is where the first section body starts: 1 + 4 + 16 fixed bytes and 5 per
    // directory entry.
    body.U8(map.marker).U32(uint32_t(21 + 5 * map.sections.size()));
    for (const TRegionSection& section : map.sections)
        body.U8(section.id).U32(uint32_t(section.body.size()));
    body.I32(map.x1).I32(map.y2).I32(map.x2).I32(map.y1);
    for (const TRegionSection& section : map.sections)
        body.Raw(section.body);

    TContentHeaderDesc header = map.header;
    // A negative size asks for the computed one, which leaves out the tail; a caller whose size
    // must include the tail sets it itself.
    if (header.contentSize < 0)
        header.contentSize = int64_t(64 + body.Size());
    CMapBytes out(EncodeContentHeader(header));
    out.Raw(body.Bytes()).Raw(map.tail);
    return out.Bytes();
}

std::vector<uint8_t> EncodeZoneDirectory(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& zones)
{
    CMapBytes out;
    out.VarUInt(zones.size());
    // All ids and sizes precede the bodies, so a zone's place is the sum of the sizes before it.
    for (const auto& zone : zones)
        out.VarUInt(zone.first).VarUInt(zone.second.size());
    for (const auto& zone : zones)
        out.Raw(zone.second);
    return out.Bytes();
}

} // namespace mapwriter

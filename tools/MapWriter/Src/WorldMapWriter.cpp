/*
 * Collects a file in memory as sections, each an id byte, a u32 length and the payload, and writes
 * it out in one go. The Encode functions are independent of the class: each turns a description
 * into bytes that can be handed to Section as a payload. The order of the calls to the writer is
 * the order in the file, and nothing reaches the disk before WriteFile.
 */
#include <MapWriter/WorldMapWriter.h>

#include <cstdio>

namespace mapwriter {

CWorldMapWriter& CWorldMapWriter::Section(uint8_t id, const std::vector<uint8_t>& payload)
{
    return SectionClaiming(id, uint32_t(payload.size()), payload);
}

// The length is written as given while the payload is appended whole, so the two may differ.
// Section passes the true size.
CWorldMapWriter& CWorldMapWriter::SectionClaiming(uint8_t id, uint32_t claimedLength, const std::vector<uint8_t>& payload)
{
    m_Bytes.U8(id).U32(claimedLength).Raw(payload);
    return *this;
}

CWorldMapWriter& CWorldMapWriter::Raw(const std::vector<uint8_t>& bytes)
{
    m_Bytes.Raw(bytes);
    return *this;
}

bool CWorldMapWriter::WriteFile(const std::string& path) const
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::vector<uint8_t>& bytes = m_Bytes.Bytes();
    const bool whole = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; it also reports data that
    // could not be flushed. A failure leaves the partial file in place.
    return std::fclose(f) == 0 && whole;
}

std::vector<uint8_t> EncodeDataTypeRecord(const TDataTypeRecord& record)
{
    CMapBytes out;
    out.U8(record.type).U64(record.paramA).U64(record.paramB).U16(record.levelMask);
    uint32_t mask = 0;
    // Bit n announces parameter n, so indexes must be below 8 and given once: a repeat sets one
    // bit but writes two values.
    for (const auto& param : record.params)
        mask |= 1u << param.first;
    out.U8(mask);
    // Values go out by ascending index whatever the list's order: parameters 3 and 0 give mask
    // 0x09, then the value of 0, then that of 3.
    for (uint8_t index = 0; index < 8; ++index)
        for (const auto& param : record.params)
            if (param.first == index)
                out.U32(param.second);
    return out.Bytes();
}

std::vector<uint8_t> EncodeTypeTable(const std::vector<uint32_t>& entries)
{
    CMapBytes body;
    for (uint32_t entry : entries)
        body.VarUInt(entry);
    CMapBytes out;
    // The prefix is the length of the body in bytes, not the number of entries, so the body has to
    // be built first.
    out.VarUInt(body.Size()).Raw(body.Bytes());
    return out.Bytes();
}

// The order of the writes is the layout. An optional block that is left out leaves no marker
// behind, so everything after it moves up, and a reader must know from elsewhere which blocks to
// expect.
std::vector<uint8_t> EncodeBaseValues(const TBaseValuesDesc& d)
{
    CMapBytes out;
    out.U16(d.versionLow).U16(d.versionHigh).U16(d.provider).U16(d.idWord).U8(d.idByte);
    if (d.hasExtIdentity)
        out.U16(d.extVersionLow).U16(d.extVersionHigh).U16(d.extProvider).U16(d.extIdWord).U8(d.extIdByte);
    out.U8(uint32_t(d.dataTypes.size()));
    for (const TDataTypeRecord& record : d.dataTypes)
        out.Raw(EncodeDataTypeRecord(record));
    out.U8(d.headerByte1).U8(d.headerByte2);
    for (uint16_t v : d.headerTriples)
        out.U16(v);
    out.U32(d.ufMaxComposedSize);
    for (uint32_t v : d.searchValuesA)
        out.U32(v);
    for (uint32_t v : d.searchValuesB)
        out.U32(v);
    out.U16(d.linkMaxPoints).U16(d.mapWordA);
    out.U32(d.searchValueC).U16(d.searchWord).U32(d.linkMaxShapePoints).U32(d.mapDwordA);
    for (int32_t side : d.envelope)
        out.I32(side);
    out.U16(0).U8(d.detailedLevel).U16(d.rootColumns).U16(d.gridWord2).U16(d.gridWord3).U8(d.zoneLevel);
    for (uint32_t count : d.levelZoneCounts)
        out.U32(count);
    if (d.wideAddrMatch)
        out.U32(d.addrMatchA).U32(d.addrMatchB);
    else
        out.U16(d.addrMatchA - 65535).U16(d.addrMatchB - 65535);
    if (d.hasElevation)
        out.U8(d.elevationScale).U16(d.elevationStep).U16(d.elevationWord);
    if (d.hasTypeTables) {
        out.U8(0).Raw(EncodeTypeTable(d.roadTypes));
        out.U8(0).Raw(EncodeTypeTable(d.areaTypes));
        out.U8(0).Raw(EncodeTypeTable(d.poiEntries));
    }
    if (d.hasSearchDevelopments)
        out.U32(d.searchDevA).U32(d.searchDevB).U64(d.searchDevOffset);
    return out.Bytes();
}

std::vector<uint8_t> EncodeSignPatterns(const std::vector<std::vector<uint8_t>>& schemes)
{
    CMapBytes out;
    out.U16(uint32_t(schemes.size()));
    // Every scheme takes exactly 9 bytes: a shorter one is filled with zeros and a longer one is
    // cut.
    for (const std::vector<uint8_t>& scheme : schemes)
        for (size_t i = 0; i < 9; ++i)
            out.U8(i < scheme.size() ? scheme[i] : 0);
    return out.Bytes();
}

std::vector<uint8_t> EncodeExtendedValues(const std::vector<std::pair<uint64_t, uint64_t>>& values)
{
    CMapBytes out;
    out.VarUInt(values.size());
    for (const auto& kv : values)
        out.VarUInt(kv.first).VarUInt(kv.second);
    return out.Bytes();
}

std::vector<uint8_t> EncodeLanePatterns(const std::vector<std::string>& lanes,
                                        const std::vector<std::vector<uint16_t>>& figures,
                                        const std::vector<std::vector<uint16_t>>& connections)
{
    CMapBytes out;
    out.U32(uint32_t(lanes.size()));
    for (const std::string& lane : lanes)
        out.Raw(lane).U8(0);
    out.U32(uint32_t(figures.size()));
    for (const std::vector<uint16_t>& figure : figures) {
        // Raised by one to keep 0 free as the end mark: {0, 4} becomes 1, 5, 0. The value 65535
        // has no room for this.
        for (uint16_t v : figure)
            out.U16(uint32_t(v) + 1);
        out.U16(0);
    }
    out.U32(uint32_t(connections.size()));
    for (const std::vector<uint16_t>& connection : connections) {
        // Written unchanged, so a 0 among the values would read as the end of the list.
        for (uint16_t v : connection)
            out.U16(v);
        out.U16(0);
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeLinksDecoderParams(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e)
{
    CMapBytes out;
    out.U16(a).U16(b).U8(c).U8(d).U8(e);
    return out.Bytes();
}

std::vector<uint8_t> EncodeAreasDecoderParams(uint16_t a, uint16_t b)
{
    CMapBytes out;
    out.U16(a).U16(b);
    return out.Bytes();
}

std::vector<uint8_t> EncodeBuildings(const std::vector<uint8_t>& pointsTable, const std::vector<uint8_t>& indexesTable)
{
    CMapBytes out;
    // The offset of the indexes table counts its own four bytes: a points table of 10 bytes gives
    // 14.
    out.U32(uint32_t(4 + pointsTable.size())).Raw(pointsTable).Raw(indexesTable);
    return out.Bytes();
}

} // namespace mapwriter

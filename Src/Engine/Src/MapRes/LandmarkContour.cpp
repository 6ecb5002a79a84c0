#include <Engine/MapRes/LandmarkContour.h>

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/TileData.h>
#include <Platform/Strings/Base64.h>

#include <algorithm>
#include <cstdio>

namespace mapres {

namespace {

constexpr double kUnitsPerDegree = 3200000.0;

pz::StringW Entry(const char* text) { return pz::StringW(text); }

} // namespace

bool ReadNodeContour(DBReader::CDBReader& reader, uint32 tileId, uint32 offset,
                     const DBReader::TReaderCustomization& custom, uint8& type, pz::vector<pz::Vec2<int>>& points,
                     pz::vector<uint32>& partEnds)
{
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    if (!values)
        return false;
    DBReader::TTileData tile = DBReader::TTileData();
    bool found = false;
    if (!reader.GetTile(tileId, tile, found, custom) || !found || !tile.HasSection(DBReader::eTileSectionNodes))
        return false;
    const uint32 sectionBytes = tile.m_SectionSize[DBReader::eTileSectionNodes];
    if (offset >= sectionBytes)
        return false;

    // Reads stop at the section's end: the tile's next section is no part of the record.
    const uint32 recordRoom =
        std::min(uint32(values->MAP_MAX_EXTRA_INFO_BUFF) + DBReader::kNODE_DATA_RECORD_MAX_LEN, sectionBytes - offset);
    DBReader::TBufferPtr record(&reader);
    if (!record.Allocate(recordRoom))
        return false;
    const int32 recordRead =
        reader.ReadMapData(tileId, offset, record.Get(), recordRoom, DBReader::eMapDataNodes, custom, nullptr);
    if (recordRead <= 0)
        return false;
    DBReader::TNode node;
    const uint8* cursor = record.Get();
    if (!reader.ReadNode(cursor, tile.m_Envelope, false, node, record.Get() + recordRead))
        return false;
    const uint64 parts = node.m_uiContourParts, count = node.m_uiContourPoints;
    if (parts == 0 || count == 0)
        return false;

    // The counts come with the downloaded data: before they size anything they must fit the bytes
    // the section holds after the record, a varint taking one byte at least.
    const uint64 geometryAt = uint64(offset) + uint64(cursor - record.Get());
    if (geometryAt > sectionBytes || parts + 2 * count > sectionBytes - geometryAt)
        return false;
    // The points are decoded into the buffer's head, the bytes read behind them.
    const uint64 pointBytes = 8 * count, geometryBytes = 5 * parts + 10 * count;
    DBReader::TBufferPtr geometry(&reader);
    if (pointBytes + geometryBytes > 0xFFFFFFFFu || !geometry.Allocate(size_t(pointBytes + geometryBytes)))
        return false;
    uint8* coded = geometry.Get() + pointBytes;
    const uint32 geometryRoom = uint32(std::min(geometryBytes, uint64(sectionBytes) - geometryAt));
    const int32 geometryRead =
        reader.ReadMapData(tileId, uint32(geometryAt), coded, geometryRoom, DBReader::eMapDataNodes, custom, nullptr);
    if (geometryRead <= 0)
        return false;
    pz::Vec2<int>* decoded = reinterpret_cast<pz::Vec2<int>*>(geometry.Get());
    pz::vector<uint32> ends;
    ends.resize(size_t(parts));
    if (ends.size() != parts)
        return false;
    const uint8* at = coded;
    if (!reader.ReadNode_Contour(node.m_Pos, uint32(parts), uint32(count), ends.data(), decoded, at,
                                 coded + geometryRead))
        return false;
    type = uint8(node.m_uiType);
    points.assign(decoded, decoded + count);
    partEnds.swap(ends);
    return points.size() == count;
}

bool AppendContourExtras(DBReader::CDBReader& reader, uint32 tileId, uint32 offset,
                         const DBReader::TReaderCustomization& custom, pz::vector<pz::StringW>& extras)
{
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    uint8 type = 0;
    pz::vector<pz::Vec2<int>> decoded;
    pz::vector<uint32> ends;
    if (!values || !ReadNodeContour(reader, tileId, offset, custom, type, decoded, ends))
        return false;
    const size_t points = decoded.size();

    int minX = decoded[0].x, maxX = decoded[0].x, minY = decoded[0].y, maxY = decoded[0].y;
    for (size_t i = 1; i < points; ++i) {
        minX = std::min(minX, decoded[i].x);
        maxX = std::max(maxX, decoded[i].x);
        minY = std::min(minY, decoded[i].y);
        maxY = std::max(maxY, decoded[i].y);
    }
    const uint8 ids[8] = {uint8(tileId),       uint8(tileId >> 8), uint8(tileId >> 16), uint8(tileId >> 24),
                          uint8(offset),       uint8(offset >> 8), uint8(offset >> 16), uint8(offset >> 24)};
    char base64[16] = {};
    if (pz::base64_encode(base64, sizeof(base64) - 1, ids, sizeof(ids)) < 0)
        return false;

    char text[160];
    extras.push_back(Entry("xq_n_contours = 1"));
    std::snprintf(text, sizeof(text), "xq_map_version = %u", unsigned(values->MAP_VERSION));
    extras.push_back(Entry(text));
    std::snprintf(text, sizeof(text), "xq_obj_type = %u", unsigned(type));
    extras.push_back(Entry(text));
    std::snprintf(text, sizeof(text), "xq_display_box = %.5f %.5f %.5f %.5f", minX / kUnitsPerDegree,
                  minY / kUnitsPerDegree, maxX / kUnitsPerDegree, maxY / kUnitsPerDegree);
    extras.push_back(Entry(text));
    std::snprintf(text, sizeof(text), "xq_contour_IDs = %s", base64);
    extras.push_back(Entry(text));
    return true;
}

} // namespace mapres

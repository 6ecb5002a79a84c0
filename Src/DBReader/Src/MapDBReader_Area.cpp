// The areas section of a tile record: polygon count, polyline count, then the polygon records and
// the polyline records. Two codings, chosen by the map:
//
//   format 1 (the reader's CAreasDecoder): the counts as base-128 numbers, then byte-aligned
//     records of class codes: head [second [extension]] [type] [name] | points | [triangles]
//   format 2 (search developments): one PFor stream of 8 values of 16 bits from the first byte:
//     V polygons, V polylines, records: P3 fields | V n | [V type] [VB name] | points |
//     [V triangles, per triangle a 3-bit sharing mode (not for the first) and the indices]
//
// A point is an offset within the tile in units of 2^(s + 2), y counted from the top, clamped into
// the tile's envelope. Counts are outside input: checked against the bits left before they size
// any allocation.
#include <DBReader/AreasDecoder.h>
#include <DBReader/AreasDecoderPFor.h>
#include <DBReader/AreasProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "NodeVarInts.h"
#include "ReaderLog.h"

#include <Platform/IO/Log.h>

#include <cstring>

namespace DBReader {

namespace {

constexpr uint32 kMaxPolylinePoints = 4000;
// Format 2: the block and value sizes, and the exception slots they need.
constexpr uint8 kPForMaxBits = 16;
constexpr uint32 kPForBlockSize = 8;
constexpr uint32 kPForSlotBytes = kPForBlockSize * 8;
// Format 2: the fewest bits of a record (its field bits and a value) and of a triangle.
constexpr uint32 kMinRecordBits2 = 4;
constexpr uint32 kMinTriangleBits2 = 3;

void LogAreasError(const char* function, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Error parsing area for tile : %d", "DBReader", function, tileId);
}

uint32 AreaShift(const CMapBaseValues* values, uint32 level)
{
    if (!values || level == values->DATA_TYPES[eMapDataAreas].TOP_LEVEL)
        return 0;
    return values->MAP_DETAILED_LEVEL > level ? values->MAP_DETAILED_LEVEL - level : 0;
}

// A stream's length in bits, as far as 32-bit bit positions reach.
uint32 BitLimit(uint64 bytes)
{
    return bytes >= (uint64(1) << 29) ? 0xFFFFFFF8u : uint32(bytes * 8);
}

// origin + offset * 2^(shift + 2), clamped to lo..hi (at most hi, then at least lo).
int ScaleAxis(int32 offset, uint32 shift, int origin, int lo, int hi)
{
    const uint64 s = uint64(shift) + 2;
    int64 v = origin;
    if (offset != 0)
        v = s < 32 ? int64(origin) + int64(offset) * (int64(1) << s) : (offset > 0 ? int64(hi) : int64(lo));
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return int(v);
}

// Scales and clamps count offsets in place, extending the envelope.
void PlacePoints(pz::Vec2<int>* points, uint32 count, const pz::Envelope<int>& env, uint32 shift, TDrawArea& area)
{
    for (uint32 i = 0; i < count; ++i) {
        points[i].x = ScaleAxis(points[i].x, shift, env.left, env.left, env.right);
        points[i].y = ScaleAxis(points[i].y, shift, env.top, env.top, env.bottom);
        area.m_Envelope.Compute(points[i]);
    }
}

template <class T> T* AllocCleared(const TReaderCustomization& custom, uint64 count, const char* function)
{
    const uint64 bytes = count * sizeof(T);
    void* p = custom.allocator && bytes <= 0xFFFFFFFFu ? custom.allocator->Alloc(uint32(bytes)) : nullptr;
    if (!p) {
        LogReaderError(function, "Memory allocation error!");
        return nullptr;
    }
    std::memset(p, 0, size_t(bytes));
    return static_cast<T*>(p);
}

// The polygon of a point field 0: the whole tile, closed.
bool WholeTile(TDrawArea& area, const pz::Envelope<int>& env, const TReaderCustomization& custom, const char* function)
{
    pz::Vec2<int>* points = AllocCleared<pz::Vec2<int>>(custom, 5, function);
    if (!points)
        return false;
    points[0] = pz::Vec2<int>(env.left, env.bottom);
    points[1] = pz::Vec2<int>(env.left, env.top);
    points[2] = pz::Vec2<int>(env.right, env.top);
    points[3] = pz::Vec2<int>(env.right, env.bottom);
    points[4] = points[0];
    for (uint32 i = 0; i < 5; ++i)
        area.m_Envelope.Compute(points[i]);
    area.m_pPoints = points;
    area.m_uiNumPoints = 5;
    return true;
}

// A triangle index against the point count (the closing point included): at most count - 1 for
// polygons of up to 255 points, whose indices are 8 bits wide, below count - 1 for larger ones.
bool IndexInRange(uint64 index, uint32 count)
{
    return count <= 255 ? index <= uint64(count) - 1 : index < uint64(count) - 1;
}

// The point array of a record with point field n; null (logged when memory is short) when a
// polygon's count does not fit its 16-bit count and indices, or the bits left cannot hold the
// points. A polyline of any point field is read whole.
pz::Vec2<int>* PointsFor(uint64 n, bool polygon, uint64 minPointBits, uint64 bitsLeft, const TReaderCustomization& custom,
                         const char* function, uint32& count)
{
    const uint64 total = n + 2 + (polygon ? 1 : 0);
    if ((polygon && total > 0xFFFF) || (n + 2) * minPointBits > bitsLeft)
        return nullptr;
    count = uint32(total);
    return AllocCleared<pz::Vec2<int>>(custom, total, function);
}

// The area's 16-bit point count. Only a polyline goes beyond it, and a polyline keeps no more
// than its first kMaxPolylinePoints points.
uint16 StoredPointCount(uint32 count)
{
    return count > 0xFFFF ? uint16(kMaxPolylinePoints) : uint16(count);
}

// ---- Format 1 ----

class CRecord1 {
public:
    CRecord1(const CAreasDecoder& decoder, const uint8* data, const uint8* end)
        : m_Decoder(decoder), m_pData(data), m_uiLimit(BitLimit(uint64(end - data)))
    {
    }
    template <class T> bool Code(T& out) { return m_Decoder.DecodeValue(out, m_pData, m_uiPos, m_uiLimit); }
    bool Signed(int32& out) { return m_Decoder.DecodeValue(out, m_pData, m_uiPos, m_uiLimit, true); }
    bool FirstPoint(pz::Vec2<int>& out, uint32& accX, uint32& accY)
    {
        return m_Decoder.DecodeFirstPoint(out, m_pData, m_uiPos, m_uiLimit, accX, accY);
    }
    uint64 BitsLeft() const { return m_uiLimit - m_uiPos; }
    uint32 MinCodeBits() const { return m_Decoder.MinCodeBits(); }
    uint32 Bytes() const { return uint32((uint64(m_uiPos) + 7) >> 3); }

private:
    const CAreasDecoder& m_Decoder;
    const uint8* m_pData;
    uint32 m_uiPos = 0;
    uint32 m_uiLimit;
};

bool ReadRecord1(const CAreasDecoder* decoder, const uint8*& cursor, const uint8* end, const pz::Envelope<int>& env,
                 uint32 shift, TDrawArea* area, const TReaderCustomization& custom, uint32& accX, uint32& accY,
                 bool polygon, const char* function)
{
    if (!decoder || !area || !custom.allocator || !cursor || end < cursor)
        return false;
    CRecord1 r(*decoder, cursor, end);
    uint8 head = 0;
    if (!r.Code(head))
        return false;
    uint32 n = 0;
    bool triangulated = false, named = false, typed = false;
    if ((head & 1) == 0) {
        named = true;
        triangulated = (head & 2) != 0;
        typed = (head & 4) != 0;
        n = head >> 3;
    } else {
        uint8 second = 0;
        if (!r.Code(second))
            return false;
        const uint32 h = uint32(head) + 256u * second;
        triangulated = (h & 2) != 0;
        named = (h & 8) != 0;
        typed = (h & 4) != 0;
        n = h >> 5;
        if (h & 0x10) {
            uint16 extension = 0;
            if (!r.Code(extension))
                return false;
            n = uint16(n + 2048u * extension);
        }
    }
    if (typed) {
        uint8 type = 0;
        if (!r.Code(type))
            return false;
        area->m_uiType = type;
    }
    if (named && !r.Code(area->m_uiNameID))
        return false;
    area->m_uiFlags = uint16((named ? kAreaFlagHasName : 0) | (triangulated ? 0 : kAreaFlagNoTriangulation));

    if (polygon && n == 0) {
        if (!WholeTile(*area, env, custom, function))
            return false;
        cursor += r.Bytes();
        return true;
    }
    uint32 count = 0;
    pz::Vec2<int>* points = PointsFor(n, polygon, 2 * uint64(r.MinCodeBits()), r.BitsLeft(), custom, function, count);
    if (!points)
        return false;
    area->m_pPoints = points;
    if (!r.FirstPoint(points[0], accX, accY))
        return false;
    for (uint32 i = 1; i < n + 2; ++i) {
        int32 dx = 0, dy = 0;
        if (!r.Signed(dx) || !r.Signed(dy))
            return false;
        points[i].x = int(int32(uint32(points[i - 1].x) + uint32(dx)));
        points[i].y = int(int32(uint32(points[i - 1].y) + uint32(dy)));
    }
    PlacePoints(points, n + 2, env, shift, *area);
    if (polygon)
        points[n + 2] = points[0];
    area->m_uiNumPoints = StoredPointCount(count);

    if (polygon && triangulated) {
        uint32 triangles = 0;
        if (!r.Code(triangles))
            return false;
        if (triangles > 0) {
            const uint64 indexCount = uint64(triangles) * 3;
            if (indexCount * r.MinCodeBits() > r.BitsLeft())
                return false;
            uint16* indices = AllocCleared<uint16>(custom, indexCount, function);
            if (!indices)
                return false;
            area->m_pIndices = indices;
            area->m_uiNumIndices = uint32(indexCount);
            for (uint64 i = 0; i < indexCount; ++i) {
                uint32 index = 0;
                if (count <= 255) {
                    uint8 narrow = 0;
                    if (!r.Code(narrow))
                        return false;
                    index = narrow;
                } else if (!r.Code(index)) {
                    return false;
                }
                if (!IndexInRange(index, count))
                    return false;
                indices[i] = uint16(index);
            }
        }
    }
    cursor += r.Bytes();
    return true;
}

// The polygons, then the polylines into the provider, each kind starting with type 255 and
// carrying each area's type to the next; read(area, polygon, index in its kind) decodes a record.
// A record that fails reports the tile.
template <class TRead>
bool LoadAreaKinds(CDBReader& reader, const TTileData& tile, uint64 polygons, uint64 polylines,
                   IAreasProvider& provider, TRead read)
{
    const uint32 stringTile = reader.GetStringTileId(tile);
    for (bool polygon : {true, false}) {
        const uint64 count = polygon ? polygons : polylines;
        uint16 type = 255;
        for (uint64 i = 0; i < count; ++i) {
            TDrawArea* area = provider.GetNextArea(!polygon);
            if (!area)
                return false;
            area->m_uiType = type;
            area->m_uiTileID = stringTile;
            if (!read(area, polygon, i)) {
                reader.ReportCorruptedTileData(tile.m_uiID);
                return false;
            }
            type = area->m_uiType;
            if (!polygon && area->m_uiNumPoints > kMaxPolylinePoints)
                area->m_uiNumPoints = kMaxPolylinePoints;
            provider.Finished(area);
        }
    }
    return true;
}

} // namespace

bool CDBReader::ReadPolygonArea_1(const uint8*& cursor, const pz::Envelope<int>& env, uint32 shift, TDrawArea* area,
                                  const TReaderCustomization& custom, uint32& accX, uint32& accY, const uint8* end)
{
    return ReadRecord1(m_pAreasDecoder, cursor, end, env, shift, area, custom, accX, accY, true, "ReadPolygonArea_1");
}

bool CDBReader::ReadPolylineArea_1(const uint8*& cursor, const pz::Envelope<int>& env, uint32 shift, TDrawArea* area,
                                   const TReaderCustomization& custom, uint32& accX, uint32& accY, const uint8* end)
{
    return ReadRecord1(m_pAreasDecoder, cursor, end, env, shift, area, custom, accX, accY, false, "ReadPolylineArea_1");
}

bool CDBReader::ReadArea(CAreasDecoder_PFor* decoder, bool polygon, const pz::Envelope<int>& env, uint32 shift,
                         TDrawArea* area, const TReaderCustomization& custom)
{
    static const char* const kFunction = "ReadArea";
    if (!decoder || !area || !custom.allocator)
        return false;
    uint32 fields = 0;
    uint64 n = 0;
    if (!decoder->GetNumber(3, fields) || !decoder->DecodeNumber(n))
        return false;
    if (fields & 1) {
        uint64 type = 0;
        if (!decoder->DecodeNumber(type))
            return false;
        area->m_uiType = uint16(type);
    }
    uint16 flags = (fields & 2) ? 0 : kAreaFlagNoTriangulation;
    if (fields & 4) {
        uint64 name = 0;
        // A name offset beyond 32 bits is a broken record, not one to cut to a wrong name.
        if (!decoder->DecodeVarByteNumber(name) || name > 0xFFFFFFFFu)
            return false;
        area->m_uiNameID = uint32(name);
        flags |= kAreaFlagHasName;
    }
    area->m_uiFlags = flags;
    if (polygon && n == 0)
        return WholeTile(*area, env, custom, kFunction);

    const uint64 bitsLeft = uint64(decoder->GetBitLimit()) - decoder->GetBitPos();
    uint32 count = 0;
    // Every value takes a bit at least, and a point two values.
    pz::Vec2<int>* points = n > 0xFFFF ? nullptr : PointsFor(n, polygon, 2, bitsLeft, custom, kFunction, count);
    if (!points)
        return false;
    area->m_pPoints = points;
    uint64 x = 0, y = 0;
    if (!decoder->DecodeNumber(x) || !decoder->DecodeNumber(y))
        return false;
    points[0] = pz::Vec2<int>(int(int32(uint32(x))), int(int32(uint32(y))));
    const uint32 own = uint32(n) + 2;
    for (uint32 i = 1; i < own; ++i)
        if (!decoder->DecodeDeltaPoint(points[i], points[i - 1]))
            return false;
    PlacePoints(points, own, env, shift, *area);
    if (polygon)
        points[own] = points[0];
    area->m_uiNumPoints = StoredPointCount(count);

    if (!polygon || (flags & kAreaFlagNoTriangulation))
        return true;
    uint64 triangles = 0;
    if (!decoder->DecodeNumber(triangles))
        return false;
    if (triangles == 0)
        return true;
    if (triangles * kMinTriangleBits2 > uint64(decoder->GetBitLimit()) - decoder->GetBitPos())
        return false;
    uint16* indices = AllocCleared<uint16>(custom, triangles * 3, kFunction);
    if (!indices)
        return false;
    area->m_pIndices = indices;
    area->m_uiNumIndices = uint32(triangles * 3);
    uint64 p[3] = {0, 0, 0};
    for (uint64 t = 0; t < triangles; ++t) {
        uint32 mode = 0;
        if (t > 0 && !decoder->GetNumber(3, mode))
            return false;
        uint64 a = 0, b = 0, c = 0;
        switch (mode) {
        case 0:
            if (!decoder->DecodeNumber(a) || !decoder->DecodeNumber(b))
                return false;
            break;
        case 1: a = p[0], b = p[1]; break;
        case 2: a = p[1], b = p[2]; break;
        case 3: a = p[0], b = p[2]; break;
        case 4: a = p[1], b = p[0]; break;
        case 5: a = p[2], b = p[1]; break;
        case 6: a = p[2], b = p[0]; break;
        default: break; // 7: neither is shared, both stay 0
        }
        if (!decoder->DecodeNumber(c))
            return false;
        // Unchecked indices would send a consumer past the points it was given.
        if (!IndexInRange(a, count) || !IndexInRange(b, count) || !IndexInRange(c, count))
            return false;
        p[0] = a, p[1] = b, p[2] = c;
        indices[t * 3] = uint16(a);
        indices[t * 3 + 1] = uint16(b);
        indices[t * 3 + 2] = uint16(c);
    }
    return true;
}

bool CDBReader::LoadTileAreas(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                              IAreasProvider& provider)
{
    if (!custom.allocator)
        return false;
    if (m_pMapBaseValues && m_pMapBaseValues->CheckExtendedMapCapability(EMC_SearchDevelopments))
        return LoadTileAreas_2(tile, areas, custom, provider);
    return LoadTileAreas_1(tile, areas, custom, provider);
}

bool CDBReader::LoadTileAreas_1(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                                IAreasProvider& provider)
{
    static const char* const kFunction = "LoadTileAreas_1";
    if (!areas)
        return false;
    const uint32 shift = AreaShift(m_pMapBaseValues, tile.m_Level);
    const uint8* end = areas + tile.m_SectionSize[eTileSectionAreas];
    const uint8* cursor = areas;
    uint32 polygons = 0, polylines = 0;
    // A record takes a byte at least.
    if (!nodevar::Read(cursor, end, polygons) || !nodevar::Read(cursor, end, polylines) ||
        uint64(polygons) + polylines > uint64(end - cursor)) {
        LogAreasError(kFunction, tile.m_uiID);
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    // Records without the map's decoder are the header's fault, not the tile's: reporting the
    // tile would only fetch it again to fail the same way.
    if (polygons + polylines > 0 && !m_pAreasDecoder)
        return false;
    if (!provider.Resize(polygons + polylines))
        return false;
    uint32 accX = 0, accY = 0;
    const bool read = LoadAreaKinds(*this, tile, polygons, polylines, provider,
                                    [&](TDrawArea* area, bool polygon, uint64 index) {
                                        // The polylines start accumulators of their own.
                                        if (index == 0)
                                            accX = accY = 0;
                                        return polygon ? ReadPolygonArea_1(cursor, tile.m_Envelope, shift, area, custom,
                                                                           accX, accY, end)
                                                       : ReadPolylineArea_1(cursor, tile.m_Envelope, shift, area, custom,
                                                                            accX, accY, end);
                                    });
    if (!read)
        return false;
    if (cursor != end) {
        LogAreasError(kFunction, tile.m_uiID);
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    return true;
}

bool CDBReader::LoadTileAreas_2(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                                IAreasProvider& provider)
{
    static const char* const kFunction = "LoadTileAreas_2";
    if (!areas)
        return false;
    const uint32 size = tile.m_SectionSize[eTileSectionAreas];
    const uint32 shift = AreaShift(m_pMapBaseValues, tile.m_Level);
    CAreasDecoder_PFor decoder;
    TBufferPtr exceptionSlots(this);
    if (!decoder.Init(kPForMaxBits, kPForBlockSize) || !exceptionSlots.Allocate(kPForSlotBytes))
        return false;
    uint64 polygons = 0, polylines = 0;
    if (!decoder.SetBufferToDecode(areas, exceptionSlots.Get(), kPForSlotBytes, size) || !decoder.DecodeNumber(polygons) ||
        !decoder.DecodeNumber(polylines) ||
        (polygons + polylines) * kMinRecordBits2 > uint64(decoder.GetBitLimit()) - decoder.GetBitPos()) {
        LogAreasError(kFunction, tile.m_uiID);
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    if (!provider.Resize(uint32(polygons + polylines)))
        return false;
    const bool read = LoadAreaKinds(*this, tile, polygons, polylines, provider,
                                    [&](TDrawArea* area, bool polygon, uint64) {
                                        return ReadArea(&decoder, polygon, tile.m_Envelope, shift, area, custom);
                                    });
    if (!read)
        return false;
    if (decoder.GetParsedBytes() != size) {
        LogAreasError(kFunction, tile.m_uiID);
        ReportCorruptedTileData(tile.m_uiID);
        return false;
    }
    return true;
}

} // namespace DBReader

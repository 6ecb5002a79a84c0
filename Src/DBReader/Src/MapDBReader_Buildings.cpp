// The buildings section of a detailed tile: a bit stream of Huffman-coded numbers (the points and
// the indexes tables of the world map) holding the building count, then the buildings.
//
//   other maps:          varint count | per building: type bit (0), outline, indices, align
//   high-precision maps: count as index-symbol groups | per building: 2-bit type, outline,
//                        [triangles], edge bit [edge list] | align at the end
//   outline: [vertex count] origin (x, y) then per inner vertex signed (dx, dy), or a rectangle's
//            first side (dx, dy) and the other side's length in centimetres
#include <DBReader/BuildingsProvider.h>
#include <DBReader/Huffman.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "ClassCodes.h"
#include "ReaderLog.h"

#include <Platform/IO/BitStream.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Math.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace DBReader {

namespace {

// The read buffer of the section's bit stream.
constexpr uint32 kBuildingsReadBuffer = 32768;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Round half away from zero into an int; false for a value no int holds.
bool Rounded(double v, int& out)
{
    const double r = std::round(v);
    if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
        return false;
    out = int(r);
    return true;
}

bool FitsInt(int64 v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// The symbol reads of one section: both tables over one stream.
struct TBuildingCodes {
    const CHuffman& points;
    const CHuffman& indexes;
    pz::BitStream& stream;

    bool Point(uint16& v) { return points.Decode(stream, v); }
    bool Index(uint16& v) { return indexes.Decode(stream, v); }
    bool SignedPoint(int64& v)
    {
        uint16 s = 0;
        if (!Point(s))
            return false;
        v = classcode::SignInBit0(s);
        return true;
    }
    bool Bits(uint32 n, uint32& v)
    {
        unsigned char b = 0;
        if (!stream.Read(&b, n))
            return false;
        v = b;
        return true;
    }
};

// Indices are stored as 2i + 1 in 16 bits: a larger vertex index would wrap to another vertex.
constexpr uint32 kMaxStoredIndex = 0x7FFF;

bool IsVertexIndex(uint32 i, const TOutlineDrawBuilding& b)
{
    return i < b.m_unVerticesCount && i <= kMaxStoredIndex;
}

template <class T> T* AllocArray(const TReaderCustomization& customization, uint32 count)
{
    return static_cast<T*>(customization.allocator->Alloc(uint32(sizeof(T)) * count));
}

// A rectangle from its first side (vertex 1) and the other side's length w in centimetres: the
// side turned a quarter to the right in metres, x scaled by the latitude's cosine.
bool ReadRectangle(TBuildingCodes& codes, pz::Vec2<int>* v, int64 x0, int64 y0, int64 step, double cosLatitude)
{
    int64 dx = 0, dy = 0;
    uint16 w = 0;
    if (!codes.SignedPoint(dx) || !codes.SignedPoint(dy) || !codes.Index(w))
        return false;
    dx *= step;
    dy *= step;
    double length = 0;
    pz::Math<double>::GetDistWGS84(y0 / kUnitsPerDegree, x0 / kUnitsPerDegree, (y0 + dy) / kUnitsPerDegree,
                                   (x0 + dx) / kUnitsPerDegree, length);
    // A first side of no length, or a tile at the pole, gives the other side no direction.
    if (!(length > 0) || cosLatitude == 0)
        return false;
    const double k = (w / 100.0) / length;
    int a = 0, c = 0;
    if (!Rounded(k * double(dy), a) || !Rounded(k * cosLatitude * double(dx), c))
        return false;
    v[1] = pz::Vec2<int>(int(dx), int(dy));
    return Rounded(double(dx) + a / cosLatitude, v[2].x) && Rounded(double(dy) - c, v[2].y) &&
           Rounded(a / cosLatitude, v[3].x) && Rounded(-double(c), v[3].y);
}

// The arrays below are handed to the building only once they are whole and checked: a building
// that fails stays with the provider, and the renderer indexes the vertices with what it holds.

// Triangle vertex indices; each later triangle starts with a mode saying which two indices of the
// one before it shares.
bool ReadTriangles(TBuildingCodes& codes, TOutlineDrawBuilding& b, const TReaderCustomization& customization)
{
    uint16 t = 0;
    if (!codes.Index(t))
        return false;
    if (t == 0)
        return true;
    const uint32 count = uint32(t) * 3;
    if (count > 0xFFFF)
        return false;
    uint16* out = AllocArray<uint16>(customization, count);
    if (!out)
        return false;
    for (uint32 i = 0; i < t; ++i) {
        uint16 p0 = 0, p1 = 0, p2 = 0, first = 0, second = 0, third = 0;
        if (i > 0) {
            p0 = out[3 * i - 3];
            p1 = out[3 * i - 2];
            p2 = out[3 * i - 1];
        }
        uint16 mode = 0;
        if (i > 0 && !codes.Index(mode))
            return false;
        switch (mode & 0xFF) {
        case 0:
            if (!codes.Index(first) || !codes.Index(second))
                return false;
            break;
        case 1: first = p0, second = p1; break;
        case 2: first = p1, second = p2; break;
        case 3: first = p0, second = p2; break;
        case 4: first = p1, second = p0; break;
        case 5: first = p2, second = p1; break;
        case 6: first = p2, second = p0; break;
        default:
            // No triangle of this code: its indices would be made up.
            return false;
        }
        if (!codes.Index(third))
            return false;
        out[3 * i] = first;
        out[3 * i + 1] = second;
        out[3 * i + 2] = third;
    }
    for (uint32 i = 0; i < count; ++i) {
        if (!IsVertexIndex(out[i], b))
            return false;
        out[i] = uint16(2 * out[i] + 1);
    }
    b.m_pIndices = out;
    b.m_unIndicesCount = uint16(count);
    return true;
}

bool ReadIndexList(TBuildingCodes& codes, TOutlineDrawBuilding& b, const TReaderCustomization& customization)
{
    uint16 k = 0;
    if (!codes.Index(k))
        return false;
    if (k == 0)
        return true;
    uint16* out = AllocArray<uint16>(customization, k);
    if (!out)
        return false;
    for (uint32 i = 0; i < k; ++i) {
        uint16 s = 0;
        if (!codes.Index(s) || !IsVertexIndex(s, b))
            return false;
        out[i] = uint16(2 * s + 1);
    }
    b.m_pIndices = out;
    b.m_unIndicesCount = k;
    return true;
}

bool ReadEdgeList(TBuildingCodes& codes, TOutlineDrawBuilding& b, const TReaderCustomization& customization)
{
    uint32 present = 0;
    if (!codes.Bits(1, present))
        return false;
    if (!present)
        return true;
    uint16 e = 0;
    if (!codes.Index(e) || e == 0)
        return false;
    uint16* out = AllocArray<uint16>(customization, e);
    if (!out)
        return false;
    for (uint32 i = 0; i < e; ++i)
        if (!codes.Index(out[i]) || out[i] >= b.m_unVerticesCount)
            return false;
    b.m_pEdgeSkips = out;
    b.m_unEdgeSkipsCount = e;
    return true;
}

// Edges (i, i + 1) that a later edge (j, j + 1) runs back over: the pairs i, j; out null counts.
uint32 FindEdgeSkips(const pz::Vec2<int>* v, uint32 n, uint16* out)
{
    uint32 found = 0;
    if (n < 4)
        return 0;
    for (uint32 i = 0; i + 2 <= n - 2; ++i)
        for (uint32 j = i + 2; j <= n - 2; ++j)
            if (v[j + 1] == v[i] && v[j] == v[i + 1]) {
                if (out) {
                    out[2 * found] = uint16(i);
                    out[2 * found + 1] = uint16(j);
                }
                ++found;
                break;
            }
    return found;
}

bool ComputeEdgeSkips(TOutlineDrawBuilding& b, const pz::Envelope<int>& tileEnvelope, const TReaderCustomization& customization)
{
    const uint32 n = b.m_unVerticesCount;
    const uint32 matches = FindEdgeSkips(b.m_pVertices, n, nullptr);
    if (matches == 0)
        return true;
    if (2 * matches > 0xFFFF)
        return false;
    uint16* out = AllocArray<uint16>(customization, 2 * matches);
    if (!out)
        return false;
    if (FindEdgeSkips(b.m_pVertices, n, out) != matches) {
        const double x = (double(tileEnvelope.left) + tileEnvelope.right) / 2 / kUnitsPerDegree;
        const double y = (double(tileEnvelope.top) + tileEnvelope.bottom) / 2 / kUnitsPerDegree;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Invalid population of edge skips! Tile center: %lf, %lf", "DBReader",
                  "DBReader::CDBReader::ReadOutlineBuilding", x, y);
        return false;
    }
    b.m_pEdgeSkips = out;
    b.m_unEdgeSkipsCount = uint16(2 * matches);
    return true;
}

} // namespace

bool CDBReader::ReadOutlineBuilding(pz::BitStream& stream, const pz::Envelope<int>& tileEnvelope, const double& cosLatitude,
                                    const TReaderCustomization& customization, IBuildingsProvider& provider,
                                    bool highPrecision)
{
    if (!HasBuildingsDecoders() || !m_pMapBaseValues || !customization.allocator)
        return false;
    TBuildingCodes codes{*m_pBuildingsPointsDecoder, *m_pBuildingsIndexesDecoder, stream};
    TOutlineDrawBuilding* b = provider.NewOutlineBuilding();
    if (!b)
        return false;
    b->m_pVertices = nullptr;
    b->m_unVerticesCount = 0;
    b->m_pIndices = nullptr;
    b->m_unIndicesCount = 0;
    b->m_uiAltitude = kBuildingNoAltitude;
    b->m_pEdgeSkips = nullptr;
    b->m_unEdgeSkipsCount = 0;
    uint32 type = 1;
    if (highPrecision && !codes.Bits(2, type))
        return false;
    uint32 n = 5;
    if (type != 2) {
        uint16 symbol = 0;
        if (!codes.Index(symbol) || symbol == 0xFFFF)
            return false;
        n = uint32(symbol) + 1;
    }
    pz::Vec2<int>* v = AllocArray<pz::Vec2<int>>(customization, n);
    if (!v)
        return false;
    std::memset(static_cast<void*>(v), 0, sizeof(pz::Vec2<int>) * n);

    const int64 step = m_pMapBaseValues->BUILDING_COORD_STEP;
    uint16 ox = 0, oy = 0;
    if (!codes.Point(ox) || !codes.Point(oy))
        return false;
    const int64 x0 = int64(ox) * step + tileEnvelope.left, y0 = int64(oy) * step + tileEnvelope.top;
    if (type == 2) {
        if (!ReadRectangle(codes, v, x0, y0, step, cosLatitude))
            return false;
    } else {
        int64 x = 0, y = 0;
        for (uint32 i = 1; i + 1 < n; ++i) {
            int64 dx = 0, dy = 0;
            if (!codes.SignedPoint(dx) || !codes.SignedPoint(dy))
                return false;
            x += dx * step;
            y += dy * step;
            if (!FitsInt(x) || !FitsInt(y) || !FitsInt(x0 + x) || !FitsInt(y0 + y))
                return false;
            v[i] = pz::Vec2<int>(int(x), int(y));
        }
    }
    int64 left = x0 + v[0].x, top = y0 + v[0].y, right = left, bottom = top;
    for (uint32 i = 1; i < n; ++i) {
        const int64 x = x0 + v[i].x, y = y0 + v[i].y;
        left = x < left ? x : left;
        right = x > right ? x : right;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
    }
    // The outline is stored relative to the box: its width and height must fit an int as well.
    if (!FitsInt(left) || !FitsInt(top) || !FitsInt(right) || !FitsInt(bottom) || !FitsInt(right - left) ||
        !FitsInt(bottom - top))
        return false;
    // Stored relative to the box's corner, so that a renderer works in small local coordinates.
    for (uint32 i = 0; i < n; ++i) {
        v[i].x = int(x0 + v[i].x - left);
        v[i].y = int(y0 + v[i].y - top);
    }
    b->m_rcBoundingBox = pz::Envelope<int>(int(left), int(top), int(right), int(bottom), false);
    b->m_pVertices = v;
    b->m_unVerticesCount = uint16(n);

    if (type == 1) {
        const bool indexed = highPrecision ? ReadTriangles(codes, *b, customization) : ReadIndexList(codes, *b, customization);
        if (!indexed)
            return false;
    }
    if (highPrecision)
        return ReadEdgeList(codes, *b, customization);
    if (!ComputeEdgeSkips(*b, tileEnvelope, customization))
        return false;
    stream.AlignUpBits();
    return true;
}

bool CDBReader::LoadTileBuildings(const TTileData& tile, const uint8* section, TReaderCustomization& customization,
                                  IBuildingsProvider& provider)
{
    if (!m_pMapBaseValues || !HasBuildingsDecoders())
        return false;
    const uint32 size = tile.m_SectionSize[eTileSectionBuildings];
    if (!section || size == 0)
        return false;
    const bool highPrecision = m_pMapBaseValues->CheckExtendedMapCapability(EMC_HighPrecisionBuildings);
    TBufferPtr buffer(this);
    if (!buffer.Allocate(kBuildingsReadBuffer))
        return false;
    pz::BinMem memory(const_cast<uint8*>(section), size, false);
    pz::BitStream stream(&memory, buffer.Get(), kBuildingsReadBuffer);
    stream.StartRead();
    TBuildingCodes codes{*m_pBuildingsPointsDecoder, *m_pBuildingsIndexesDecoder, stream};

    uint32 count = 0;
    double cosLatitude = 0;
    if (highPrecision) {
        for (uint32 shift = 0;; shift += 7) {
            uint16 group = 0;
            if (shift > 28 || !codes.Index(group))
                return false;
            count |= uint32(group & 0x7F) << shift;
            if (!(group & 0x80))
                break;
        }
        cosLatitude = std::cos(tile.m_Envelope.bottom / kUnitsPerDegree * kRadiansPerDegree);
    } else if (!stream.ReadVar32Ex(count)) {
        return false;
    }
    // A building takes at least its type bits (and a whole byte on other maps): a larger count is
    // no count of this section.
    if (count > (highPrecision ? uint64(size) * 4 : uint64(size)))
        return false;

    provider.SetTileClipFlag(highPrecision);
    if (!customization.allocator || !provider.Resize(count))
        return false;
    provider.SetTileClipFlag(highPrecision);

    for (uint32 i = 0; i < count; ++i) {
        if (!highPrecision) {
            uint32 type = 0;
            if (!codes.Bits(1, type))
                return false;
            if (type != 0) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                    .LogA("<%s><%s> LoadTileBuildings: Invalid building type: %d", "DBReader", PZ_FUNC_NAME, int(type));
                return false;
            }
        }
        if (!ReadOutlineBuilding(stream, tile.m_Envelope, cosLatitude, customization, provider, highPrecision))
            return false;
    }
    if (highPrecision)
        stream.AlignUpBits();
    return stream.Tell() == long(size);
}

} // namespace DBReader

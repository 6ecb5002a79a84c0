#pragma once
// An overlay's vector tile: its sections by info version and its feature records.
//
//   below 2.0:  | feature records ...                                             |
//   from 2.0:   | N (u64) | info section, N bytes | M (u64) | feature records, M bytes |
//
// Each feature is one top-level struct-codec record (03 ... 04):
//   1 id (varint)   2 geometry type (zig-zag int8)   3 box {1 left 2 top 3 right 4 bottom, zig-zag}
//   4 point {3 x 4 y zig-zag, 5 tag} repeated   5 triangle indices (packed u16)
//   6 key offsets (packed u32)   7 value offsets (packed u32)   8 centre {1 x 2 y, zig-zag}
// Points are stored as differences: the first from the tile's left and top, the others from the
// point before; the decoder keeps them as read. Header-only until the tile decoding of the tile
// builder lands in full; the callers do not change then.
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Types.h>

namespace tb {

struct TSerialPoint {
    uint8 m_tag = 0; // bit 0: on the tile border; bit 1: made by cutting at the border
    double m_x = 0;
    double m_y = 0;
};

// A feature's box in engine units; empty: (2147483647, -2147483648, -2147483648, 2147483647).
struct CBox {
    int64 m_left = 2147483647;
    int64 m_top = -2147483648LL;
    int64 m_right = -2147483648LL;
    int64 m_bottom = 2147483647;
};

struct TSerialFeat {
    uint64 m_id = 0;
    uint8 m_geomType = 0; // 0 point, 2 line, 4 polygon; others kept as read
    pz::vector<TSerialPoint> m_points;
    pz::vector<uint16> m_triangleIdxs;
    CBox m_bbox;
    pz::Vec2<double> m_centre{0, 0};
    pz::vector<uint32> m_keyIdxs;
    pz::vector<uint32> m_valueIdxs;
};

// The features of one tile and the field table that decodes them: one feature per record.
class TGeoTileDec : public pz::vector<TSerialFeat> {
public:
    void Cleanup() { clear(); }

    bool begin(bool& skip)
    {
        (void)skip;
        return true;
    }
    bool end() { return true; }
    bool map(pz::StructDecoder& decoder)
    {
        emplace_back();
        if (is_alloc_failed())
            return false;
        TSerialFeat& f = back();
        return decoder.add<uint64>(1, f.m_id) && decoder.add(2, pz::StructDecoder::PCastVal<int32, uint8>(f.m_geomType)) &&
               decoder.add_struct<CBox>(3, f.m_bbox, &MapBox) &&
               decoder.add_struct_array<pz::vector<TSerialPoint>>(4, f.m_points, &MapPoint) &&
               decoder.add_array(5, pz::StructDecoder::PCastVal<uint32, pz::vector<uint16>>(f.m_triangleIdxs)) &&
               decoder.add_array(6, f.m_keyIdxs) && decoder.add_array(7, f.m_valueIdxs) &&
               decoder.add_struct<pz::Vec2<double>>(8, f.m_centre, &MapCentre);
    }

private:
    static bool MapBox(pz::StructDecoder& d, CBox& box)
    {
        using C = pz::StructDecoder::PCastVal<int32, int64>;
        return d.add(1, C(box.m_left)) && d.add(2, C(box.m_top)) && d.add(3, C(box.m_right)) &&
               d.add(4, C(box.m_bottom));
    }
    static bool MapPoint(pz::StructDecoder& d, pz::vector<TSerialPoint>::iterator p)
    {
        using C = pz::StructDecoder::PCastVal<int32, double>;
        return d.add(3, C(p->m_x)) && d.add(4, C(p->m_y)) && d.add<uint8>(5, p->m_tag);
    }
    static bool MapCentre(pz::StructDecoder& d, pz::Vec2<double>& c)
    {
        using C = pz::StructDecoder::PCastVal<int32, double>;
        return d.add(1, C(c.x)) && d.add(2, C(c.y));
    }
};

// Seeks to the start. Below 2.0 the whole stream is features: (0, 0, 0, size), the stream left at
// its start. From 2.0 it reads N, passes over the info section, reads M and leaves the stream at
// the features: (0, N, 16 + N, M). Always true; the sizes are as read and unchecked, so callers
// bound them by the stream.
inline bool GetTileSections(pz::Stream& tile, float version, uint64& infoOffset, uint64& infoSize,
                            uint64& featuresOffset, uint64& featuresSize)
{
    tile.SeekStart();
    infoOffset = 0;
    infoSize = 0;
    featuresOffset = 0;
    if (double(version) < 2.0) {
        featuresSize = uint64(tile.GetSize());
        return true;
    }
    unsigned long value = 0;
    if (tile.Read(value))
        infoSize = value;
    const long left = tile.GetSize() - tile.Tell();
    if (left < 0 || infoSize > uint64(left))
        tile.SeekEnd();
    else
        tile.Skip(long(infoSize));
    value = 0;
    featuresSize = tile.Read(value) ? value : 0;
    featuresOffset = uint64(tile.Tell());
    return true;
}

} // namespace tb

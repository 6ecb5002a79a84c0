#pragma once
// An overlay's vector tile: its sections by info version, its feature records, and the tile
// written as GeoJSON.
//
//   below 2.0:  | feature records ...                                             |
//   from 2.0:   | N (u64) | info section, N bytes | M (u64) | feature records, M bytes |
//
// Each feature is one top-level struct-codec record (03 ... 04):
//   1 id (varint)   2 geometry type (zig-zag int8)   3 box {1 left 2 top 3 right 4 bottom, zig-zag}
//   4 point {3 x 4 y zig-zag, 5 tag} repeated   5 triangle indices (packed u16)
//   6 key offsets (packed u32)   7 value offsets (packed u32)   8 centre {1 x 2 y, zig-zag}
// Points are stored as differences: the first from the tile's left and top, the others from the
// point before; the decoder keeps them as read.
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <utility>

namespace pz {
class BinMem;
}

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
    // begin and end are the codec's record hooks: they hide the list's iteration, so the list
    // is walked by index.
    void Cleanup() { clear(); }

    bool begin(bool& skip);
    bool end();
    bool map(pz::StructDecoder& decoder);

    // Call when the tile's decode has ended, however it ended: a triangle list that is not whole
    // triangles, or names a point the feature lacks, is emptied, since consumers index the
    // points with it.
    void EndTile();

    static bool mapBBox(pz::StructDecoder& decoder, CBox& box);
    static bool mapGeom(pz::StructDecoder& decoder, pz::vector<TSerialPoint>::iterator point);
    static bool mapCentre(pz::StructDecoder& decoder, pz::Vec2<double>& centre);
};

// Seeks to the start. Below 2.0 the whole stream is features: (0, 0, 0, size), the stream left at
// its start. From 2.0 it reads N, passes over the info section, reads M and leaves the stream at
// the features: (0, N, 16 + N, M). False when a size field is missing or N or M runs past the
// stream: the tile is damaged and must not be decoded.
bool GetTileSections(pz::Stream& tile, float version, uint64& infoOffset, uint64& infoSize, uint64& featuresOffset,
                     uint64& featuresSize);

// One feature as GeoJSON writes it: absolute points in degrees and its attribute texts.
struct TGeojsonFeat {
    uint64 m_id = 0;
    pz::vector<TSerialPoint> m_points;
    pz::vector<std::pair<pz::StringA, pz::StringA>> m_properties;
};

// The record that holds a GeoJSON tile's features after its 5 leading bytes: field 3 is the
// features section, whose place is recorded and whose bytes are passed over (so a place running
// past the stream fails the record).
struct TData {
    uint64 m_field1 = 0;
    pz::TextA<33> m_field2; // read only to be bounded: a value over 32 bytes fails the record
    uint64 m_field4 = 0;
    pz::StructInfoDecoder m_featuresInfo;

    bool begin(bool& skip);
    // A head without a features section of some size has no tile to decode: it fails.
    bool end() { return m_featuresInfo.m_size != 0; }
    bool map(pz::StructDecoder& decoder);
};

class COverlayInfoDecode;

// out: the feature's points made absolute from origin (engine units) and turned into degrees, and
// its attribute texts when it has as many keys as values. False, out emptied, when the feature has
// no point.
bool MakeGeojsonFeat(const TSerialFeat& feature, const pz::Vec2<double>& origin, const COverlayInfoDecode& info,
                     TGeojsonFeat& out);

// Writes the tile's features as a GeoJSON feature collection at geojson's position, each feature
// a point at its first vertex with its attributes, resolved through overlayInfo, as properties.
// False, with geojson's size and position as at entry (bytes after that position may have been
// overwritten), on empty input, an undecodable info stream or head record, a tile without
// features, or text the JSON writer refuses.
bool DecodeTileToGeojson(pz::BinMem& geojson, pz::BinMem& overlayInfo, uint64 tileId, pz::BinMem& tile);

} // namespace tb

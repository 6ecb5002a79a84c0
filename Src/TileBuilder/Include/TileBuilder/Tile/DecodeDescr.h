#pragma once
// The "dres" body: the overlay's descriptors, one grouped record.
//
//   03 | 0A n [box: 08 zz left | 10 zz top | 18 zz right | 20 zz bottom] | 12 n [point: 08 zz x | 10 zz y]
//      | 1A n [geometry: 08 kind | 10 count] ... | 22 n [key: 0A text | 10 count | 18 type
//      | 22 n [value: 0A text | 10 count] ...] ... | 28 source id | 32 source type | 38 group id | 04
//
// zz: the zig-zag varint of a signed 32-bit value. Each body replaces what the last one decoded,
// except the centre, which only a body with a point changes.
#include <TileBuilder/Tile/VectorTile.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

// The box is CBox, shared with the tile features.
struct TOptionsDecodeDescr {
    bool m_decodeValues = true; // false: the value records of every key are skipped
    uint32 m_maxValues = 100;   // value records kept per key; the rest are only counted
};

struct TGeomStat {
    uint8 m_geomType = 0; // index into tileGeometry; 4 and above have no name
    uint64 m_count = 0;
};

// The names of the geometry kinds 0 to 3.
extern const char* const tileGeometry[4];

struct TValStats {
    uint64 m_count = 0;
    pz::StringA m_value;
};

struct TKeyStats {
    uint8 m_valuesType = 0;
    uint64 m_count = 0;
    uint64 m_allValuesCount = 0; // value records of the key, the dropped ones included
    pz::StringA m_key;
    pz::vector<TValStats> m_values;
};

class TDecodeDescr {
public:
    void SetOptions(const TOptionsDecodeDescr& options) { m_options = options; }
    // Clears all but the options and the centre.
    void Reset();

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    static bool mapBBox(pz::StructDecoder& decoder, CBox& box);
    static bool mapPoint(pz::StructDecoder& decoder, pz::Vec2<double>& point);
    static bool mapGeomStats(pz::StructDecoder& decoder, TGeomStat* stat);
    bool mapKeyStats(pz::StructDecoder& decoder, TKeyStats* stat);
    static bool mapValStats(pz::StructDecoder& decoder, TValStats* stat);
    bool beginKeyStats(TKeyStats* stat, bool& skip);
    bool endKeyStats(TKeyStats* stat);
    bool beginValStats(TValStats* stat, bool& skip);
    bool endValStats(TValStats* stat);

    TOptionsDecodeDescr m_options;
    uint32 m_sourceDataId = 0;
    uint32 m_groupId = 0;
    uint32 m_valuesInKey = 0; // value records met in the key being decoded
    pz::StringA m_sourceType;
    pz::Vec2<double> m_centre{0, 0};
    CBox m_bbox;
    pz::vector<TGeomStat> m_geomStats;
    pz::vector<TKeyStats> m_keyStats;
};

} // namespace tb

#pragma once
// An overlay's vector tile, in both layouts:
//
//   below 2.0:  feature records ...
//   from 2.0:   N (u64) | info block, N bytes | M (u64) | feature records, M bytes
//
//   info block: S (u64) | string block, S bytes | A (u32) | A x u64 | B (u32) | B x u64
//   string:     n (u32) | n UTF-8 bytes          (addressed by the offset of its count)
//
//   feature:    03 | 08 id | 10 zz(type) | 1A n box{08 zz 10 zz 18 zz 20 zz}
//               | (22 n point{18 zz(x) 20 zz(y) [28 tag]})* | 2A n u16* | 32 n keys | 3A n values
//               | 42 n centre{08 zz 10 zz} | 04                       (zz: zig-zag varint)
//
// A point (10, 20) with key 0 and value 4 gives 03 08 01 22 04 18 14 20 28 32 01 00 3A 01 04 04.
// Integers are little-endian. Sizes and counts may be given apart from the content, so that
// tests can write tiles the reader must bound.
#include <cstdint>
#include <string>
#include <vector>

class QJsonObject;

namespace payloadwriter {

struct OverlayPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool hasTag = false;
    uint8_t tag = 0;
};

struct OverlayFeature {
    uint64_t id = 0;
    bool hasGeometryType = false;
    int32_t geometryType = 0;
    bool hasBox = false;
    int32_t box[4] = {0, 0, 0, 0}; // left, top, right, bottom
    std::vector<OverlayPoint> points;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> values;
    bool hasCentre = false;
    int32_t centre[2] = {0, 0};
};

std::string WriteOverlayFeature(const OverlayFeature& feature);
std::string WriteOverlayFeatures(const std::vector<OverlayFeature>& features);

// The counted strings back to back; offsets (when given) receive each string's offset.
std::string WriteOverlayStringBlock(const std::vector<std::string>& strings, std::vector<uint64_t>* offsets);

struct OverlayTileInfo {
    std::string strings; // the string block
    std::vector<uint64_t> labelKeys;
    std::vector<uint64_t> iconKeys;
    // Written in place of the true size / counts when set.
    bool hasDeclaredSize = false;
    uint64_t declaredSize = 0;
    bool hasDeclaredCounts = false;
    uint32_t declaredLabelCount = 0;
    uint32_t declaredIconCount = 0;
};

std::string WriteOverlayTileInfo(const OverlayTileInfo& info);

// From 2.0: both sections with their sizes; declaredInfoSize (when not null) stands for N.
std::string WriteOverlayTile(const std::string& info, const std::string& features, const uint64_t* declaredInfoSize = nullptr);

// A tile as its GeoJSON conversion reads it: 5 leading bytes, then one record
//   03 | 08 field1 | 12 n field2 | 1A n features | 20 field4 | 04
// with the feature records as field 3. An empty field2 is left out; without hasFeatures so is
// field 3, and declaredFeaturesSize (when set) is written as field 3's byte count in place of the
// true one, so that tests can point the section past the tile.
struct OverlayDataTile {
    std::string head = std::string(5, '\0');
    uint64_t field1 = 0;
    std::string field2;
    bool hasFeatures = true;
    std::string features;
    bool hasDeclaredFeaturesSize = false;
    uint64_t declaredFeaturesSize = 0;
    uint64_t field4 = 0;
};
std::string WriteOverlayDataTile(const OverlayDataTile& tile);

// WritePayload's description of a tile:
//   {"record": "overlaytile", "version": 2.0, "strings": ["name", "A"], "labelKeys": [0],
//    "iconKeys": [], "features": [{"id": 1, "type": 0, "points": [[10, 20]], "keys": [0], "values": [1]}]}
// From version 2.0 keys, values, label and icon keys name strings by index; below it they are
// offsets as given and the tile is the feature records alone.
bool WriteOverlayTileDescription(const QJsonObject& description, std::string& bytes, std::string& error);

} // namespace payloadwriter

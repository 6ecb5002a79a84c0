#pragma once
// Writes the areas section of a tile record in both formats (polygon count, polyline count, the
// polygon records, then the polyline records).
//
// Format 1, byte-aligned records of the map's area class codes (EG: an exponential-Golomb code of
// order k with classCount classes, least significant bit first; signed EG in sign-magnitude):
//   counts as base-128 numbers | per record, from a byte boundary:
//   short form (named, n <= 31): head (n << 3 | type 4 | triangulated 2) [type] name
//   long form: head, second (H = head + 256 second: n << 5 | extension 0x10 | named 8 | type 4 |
//     triangulated 2 | 1) [extension, n >> 11] [type] [name]
//   points: first point as signed deltas from the section's accumulators (one pair for polygons,
//   a fresh one for polylines), then signed deltas point to point | [triangle count, indices]
//
// Format 2, one stream of 8-value 16-bit PFor blocks (V value, VB var-byte, P3 three plain bits):
//   V polygons | V polylines | per record: P3 (type 1 | triangulated 2 | named 4) | V n | [V type]
//   [VB name] | V x, V y, then signed VB deltas | [V triangles, per triangle after the first a P3
//   sharing mode, the first two indices by the mode (0: V V), V third]
//
// A polygon without points is the whole tile (point field 0); otherwise a record of m points has
// point field m - 2. Points are offsets before the level shift; a polygon's closing point is not
// written.
#include <cstdint>
#include <utility>
#include <vector>

namespace mapwriter {

struct TAreaRecordDesc {
    bool hasName = false;
    uint32_t nameId = 0;
    bool hasType = false;
    uint32_t type = 0;
    // The stored flag; indices are written for polygons with it (and with points).
    bool triangulated = false;
    std::vector<std::pair<int32_t, int32_t>> points;
    // Three per triangle.
    std::vector<uint32_t> indices;
    // Format 1: the long form where the short one would do.
    bool longForm = false;
    // Format 2: the sharing mode of each triangle after the first (0..7); chosen when empty.
    std::vector<uint8_t> modes;
};

struct TAreasSectionDesc {
    std::vector<TAreaRecordDesc> polygons, polylines;
};

struct TAreaCodeParams {
    uint16_t k = 2;
    uint16_t classCount = 3;
};

// ok (when given) is cleared by a record the format cannot hold.
std::vector<uint8_t> EncodeAreasSection1(const TAreasSectionDesc& section, const TAreaCodeParams& params,
                                         bool* ok = nullptr);
std::vector<uint8_t> EncodeAreasSection2(const TAreasSectionDesc& section, bool* ok = nullptr);

} // namespace mapwriter

#pragma once
// A foreign-database tile payload:
//
//   tile:     03 | (0A n feature)* | 12 n pool | 04
//   feature:  08 id | 10 zz(type) | (1A n coord{08 zz(dx) 10 zz(dy)})* | 22 n keys | 2A n values
//             | 30 zz(count) | 3A n triangles | 42 n clip indices            (zz: zig-zag varint)
//   pool:     n (u32 LE) | n UTF-8 bytes, back to back; a text is addressed by the offset of n
//
// A feature id 5 with one vertex (1, -1) gives 08 05 1A 04 08 02 10 01. Fields left out are not
// written at all, so tests can make the reader fall back on its defaults; a cut payload is a
// prefix of the bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct ForeignCoordinate {
    int32_t dx = 0;
    int32_t dy = 0;
    bool hasX = true;
    bool hasY = true;
};

struct ForeignFeature {
    bool hasId = true;
    uint64_t id = 0;
    bool hasGeometryType = false;
    int32_t geometryType = 0;
    bool hasCount = false;
    int32_t count = 0;
    std::vector<ForeignCoordinate> coordinates; // delta coded as given
    std::vector<uint64_t> keyOffsets;
    std::vector<uint64_t> valueOffsets;
    std::vector<uint64_t> triangles;
    std::vector<uint64_t> clipIndices;
};

std::string WriteForeignFeature(const ForeignFeature& feature);

// The counted strings back to back; offsets (when given) receive each string's offset.
std::string WriteForeignStringPool(const std::vector<std::string>& strings, std::vector<uint64_t>* offsets);

// The whole record: every feature as field 1, then the pool as field 2 unless it is null.
std::string WriteForeignTile(const std::vector<ForeignFeature>& features, const std::string* pool);

} // namespace payloadwriter

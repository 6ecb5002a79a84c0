#pragma once
// Writes a detailed tile's buildings section and the prefix-code tables its numbers are coded
// with (the world map's buildings points and indexes tables).
//
//   other maps:          LEB128 count | per building: type bit, outline, index list, pad to a byte
//   high-precision maps: count as index-symbol groups (bit 7: more) | per building: 2-bit type,
//                        outline, [triangles: type 1], edge bit [edge list] | pad to a byte
//   outline: [vertex count - 1: not type 2] origin x, y (points symbols), then per inner vertex
//            signed points symbols dx, dy (type 2: the first side, then its other side in cm)
//
// Written as described, counts included, so that a test can state a section that breaks the
// format; a symbol that a table does not hold clears Ok().
#include <MapWriter/BitWriter.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace mapwriter {

// A prefix-code table over the given symbols, as a complete binary tree in heap order (node k has
// children 2k + 1 and 2k + 2, the leaves in symbol order after the inner nodes).
class CSymbolTable {
public:
    explicit CSymbolTable(const std::vector<uint16_t>& symbols);
    // The stored form (see HuffmanWriter.h).
    std::vector<uint8_t> Table() const;
    // The symbol's code, the bit for the root's child first; false when the table lacks it.
    bool Write(CBitWriter& out, uint16_t symbol) const;

private:
    std::vector<uint16_t> m_Symbols;
    std::map<uint16_t, std::vector<bool>> m_Codes;
};

struct TTriangleDesc {
    uint16_t mode = 0;                // written for every triangle but the first
    uint16_t first = 0, second = 0;   // written when the low byte of the mode is 0
    uint16_t third = 0;
};

struct TBuildingDesc {
    uint8_t type = 1;          // high-precision maps: 2 bits; other maps write typeBit
    uint8_t typeBit = 0;
    uint16_t vertexSymbol = 0; // the vertex count - 1 (not written for type 2)
    uint16_t x = 0, y = 0;     // the origin in steps from the tile's left and top
    std::vector<std::pair<int32_t, int32_t>> deltas; // per inner vertex in steps (type 2: the first side)
    uint16_t sideCm = 0;       // type 2
    // Type 1: high-precision maps the triangles (their count first), other maps the index list.
    std::vector<TTriangleDesc> triangles;
    std::vector<uint16_t> indices;
    // High-precision maps: the edge bit and, with it, the count and values.
    bool hasEdgeList = false;
    std::vector<uint16_t> edgeList;
};

struct TBuildingsSectionDesc {
    bool highPrecision = false;
    uint32_t count = 0;
    std::vector<TBuildingDesc> buildings;
};

std::vector<uint8_t> EncodeBuildingsSection(const TBuildingsSectionDesc& desc, const CSymbolTable& points,
                                            const CSymbolTable& indexes, bool* ok = nullptr);
// One building from its type on (other maps: without the type bit), padded to a whole byte.
std::vector<uint8_t> EncodeBuilding(const TBuildingDesc& building, bool highPrecision, const CSymbolTable& points,
                                    const CSymbolTable& indexes, bool* ok = nullptr);

} // namespace mapwriter

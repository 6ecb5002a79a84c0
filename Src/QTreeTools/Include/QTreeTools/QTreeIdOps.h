#pragma once
// Arithmetic on the two tile-id forms that every map file, cache and provider stores.
//
// Tile grid id (32 bits, levels 0..12), for level L:
//
//   31 ... 2L+8 | 2L+7   | 2L+6 | 2L+5 ... L+4 | L+3 ... 0
//   zero        | marker | 0    | row          | column
//
// 64-bit tile id: the low word is the tile grid id of the tile (L <= 12) or of its level-12
// ancestor; the high word is zero up to level 12, else
//
//   63..60 n = L - 12 | 59..46 low n bits of the column | 45..32 low n bits of the row
//
// Everything here is integer arithmetic on values: no allocation, no floating point, no tables.
#include <Platform/Types.h>
#include <Platform/Utils/System.h>

namespace qttools {

class TTileIdOps {
public:
    // What the level reads give for a value without a marker bit (0 among them): no tile.
    static constexpr uint32 InvalidLevel = 0xFFFFFFFFu;
    static constexpr uint32 MaxLevel = 12;

    static constexpr uint32 Marker(uint32 level) { return 0x80000000u >> (24 - 2 * level); }

    // The level of the highest marker bit among bits 31, 29, ... 7, else InvalidLevel.
    static uint32 GetLevel(uint32 id)
    {
        const uint32 markers = id & 0xAAAAAA80u;
        if (markers == 0)
            return InvalidLevel;
        const uint32 bit = 31u - uint32(__builtin_clz(markers));
        return (bit - 7u) >> 1;
    }

    // marker | column | row << (L + 4); 0 for a level beyond 12. Column and row are not checked.
    static uint32 BuildID(uint32 column, uint32 row, uint32 level)
    {
        if (level > MaxLevel)
            return 0;
        return Marker(level) | column | (row << (level + 4));
    }

    // Column, row and level of a tile grid id; false, with column and row 0 and the level
    // InvalidLevel, when the value has no marker.
    static bool UnbuildID(uint32 id, uint32& column, uint32& row, uint32& level)
    {
        level = GetLevel(id);
        if (level == InvalidLevel) {
            column = row = 0;
            return false;
        }
        column = id & (0xFFFFFFFFu >> (28 - level));
        row = (id & (Marker(level) - 1u)) >> (level + 4);
        return true;
    }

    // The ancestor at a coarser level. A deeper level is a caller error: logged, and the id comes
    // back unchanged; so does a value without a marker.
    static uint32 BuildParentId(uint32 id, uint32 nLevel)
    {
        uint32 column, row, nL;
        if (!UnbuildID(id, column, row, nL))
            return id;
        if (nLevel > nL) {
            PZ_ASSERT(nL >= nLevel);
            return id;
        }
        return BuildID(column >> (nL - nLevel), row >> (nL - nLevel), nLevel);
    }
};

class TTileIdOps64 {
public:
    static constexpr uint32 InvalidLevel = TTileIdOps::InvalidLevel;
    // Four bits of depth below level 12, and 14 bits for each of the low column and row parts.
    static constexpr uint32 MaxLevel = 26;

    // The 64-bit id of a tile; 0 for a level beyond 26.
    static uint64 BuildID64(uint32 column, uint32 row, uint32 level)
    {
        if (level <= TTileIdOps::MaxLevel)
            return TTileIdOps::BuildID(column, row, level);
        if (level > MaxLevel)
            return 0;
        const uint32 n = level - TTileIdOps::MaxLevel;
        const uint32 low = 0x80000000u | (column >> n) | ((row >> n) << 16);
        const uint32 mask = (1u << n) - 1u;
        const uint32 high = (n << 28) | (row & mask) | ((column & mask) << 14);
        return (uint64(high) << 32) | low;
    }

    // Column, row and level; false, with the level InvalidLevel, when the low word has no marker.
    static bool UnbuildID64(uint64 id, uint32& column, uint32& row, uint32& level)
    {
        if (!TTileIdOps::UnbuildID(uint32(id), column, row, level))
            return false;
        const uint32 high = uint32(id >> 32);
        if (high != 0) {
            const uint32 n = high >> 28;
            column = (column << n) + ((high >> 14) & 0x3FFFu);
            row = (row << n) + (high & 0x3FFFu);
            level += n;
        }
        return true;
    }

    static uint32 GetLevel64(uint64 id)
    {
        const uint32 level = TTileIdOps::GetLevel(uint32(id));
        return level == InvalidLevel ? level : level + uint32(id >> 60);
    }

    // The ancestor at a coarser level, in the 32-bit form from level 12 up. A deeper level is a
    // caller error: logged, and the id comes back unchanged; so does a value without a marker.
    static uint64 BuildParentId64(uint64 id, uint32 nLevel)
    {
        uint32 column, row, nL;
        if (!UnbuildID64(id, column, row, nL))
            return id;
        if (nLevel > nL) {
            PZ_ASSERT(nL >= nLevel);
            return id;
        }
        return BuildID64(column >> (nL - nLevel), row >> (nL - nLevel), nLevel);
    }
};

} // namespace qttools

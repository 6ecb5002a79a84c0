#pragma once
// The grid tiles of a rectangle at a store's tile level: the half-open column and row ranges of
// the quadtree grid, and the tile grid ids the LMK table's `tile` column holds for them.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>
#include <QTreeTools/QTreeDef.h>

namespace qorImpl {

struct TLmkGridRange {
    // The tile ids carry their level in one marker bit, which only levels 0 to 12 have room for.
    static constexpr int kMaxLevel = 12;

    // The ranges of rect at level; empty (all 0) when nothing of rect is inside the domain or the
    // level is not 0 to 12 (a store file can hold any value).
    TLmkGridRange(const pz::Envelope<int>& rect, int level) : m_nLevel(level)
    {
        if (level >= 0 && level <= kMaxLevel)
            qttools::CQTOps::m_QTDefs.GetGridEnvelope(rect, static_cast<uint32>(level), m_Grid);
    }

    bool IsEmpty() const { return m_Grid.right <= m_Grid.left || m_Grid.bottom <= m_Grid.top; }
    // Rows times columns; 0 when empty.
    uint64 TileCount() const
    {
        return IsEmpty() ? 0 : uint64(m_Grid.right - m_Grid.left) * uint64(m_Grid.bottom - m_Grid.top);
    }

    // The id of column x and row y at level 0 to 12:
    //   marker 0x80000000 >> 2 x (12 - level) | y << (level + 4) | x
    // Columns fit in level + 3 bits, rows below the marker, so one level's ids ascend by
    // (row, column).
    static uint32 TileId(uint32 level, uint32 x, uint32 y)
    {
        return (0x80000000u >> (2 * (kMaxLevel - level))) | (y << (level + 4)) | x;
    }
    // Whether the columns are every column of the grid at the level.
    bool SpansEveryColumn() const
    {
        return m_Grid.left == 0 && uint32(m_Grid.right) == qttools::CQTDef::Qtree_TilesX << uint32(m_nLevel);
    }
    // The mask of the column bits.
    uint32 ColumnMask() const { return (1u << (uint32(m_nLevel) + 4)) - 1; }

    int m_nLevel;
    // Columns [left, right), rows [top, bottom).
    pz::Envelope<int> m_Grid;
};

} // namespace qorImpl

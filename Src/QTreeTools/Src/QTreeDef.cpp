/*
 * Converts between points, packed tile ids, tile borders and cell ranges of an integer quadtree
 * grid. Columns and rows are counted from Qtree_Left and Qtree_Top in steps of the side that
 * m_Sides holds for the level. The envelope lookups by 32-bit and 64-bit id unpack the id and
 * share the column and row form of GetTileEnvelope. A bad level or id gives 0 or a default
 * envelope, so callers get no separate error signal.
 */
#include <QTreeTools/QTreeDef.h>

namespace qttools {

const pz::Envelope<int> CQTDef::Qtree_Domain(CQTDef::Qtree_Left, CQTDef::Qtree_Top, CQTDef::Qtree_Right,
                                             CQTDef::Qtree_Bottom, false);

uint32 CQTDef::GetTileId(const pz::Vec2<int>& point, int level) const
{
    // A level of -1 asks for the deepest one; other levels out of range give 0.
    if (level == -1)
        level = int(TTileIdOps::MaxLevel);
    if (level < 0 || level > int(TTileIdOps::MaxLevel))
        return 0;
    const uint32 side = m_Sides[level];
    return TTileIdOps::BuildID(Cell(point.x, Qtree_Left, side), Cell(point.y, Qtree_Top, side), uint32(level));
}

void CQTDef::GetTileEnvelope(uint32 id, pz::Envelope<int>& out) const
{
    uint32 column, row, level;
    if (!TTileIdOps::UnbuildID(id, column, row, level)) {
        out = pz::Envelope<int>();
        return;
    }
    GetTileEnvelope(column, row, level, out);
}

void CQTDef::GetTileEnvelope(uint32 column, uint32 row, uint32 level, pz::Envelope<int>& out) const
{
    if (level >= Qtree_Levels) {
        out = pz::Envelope<int>();
        return;
    }
    // 32-bit unsigned: the right edge of a tile is the left edge of its eastern neighbour.
    const uint32 side = m_Sides[level];
    const uint32 left = uint32(Qtree_Left) + column * side;
    const uint32 top = uint32(Qtree_Top) + row * side;
    out = pz::Envelope<int>(int(left), int(top), int(left + side), int(top + side), false);
}

void CQTDef::GetGridEnvelope(const pz::Envelope<int>& area, uint32 level, pz::Envelope<int>& out) const
{
    // The output is cleared before the area is read, so the two must not be the same object.
    out = pz::Envelope<int>();
    if (level >= Qtree_Levels)
        return;
    pz::Envelope<int> clipped = area;
    if (!clipped.SetIntersection(GetMapRect()))
        return;
    // Inside the domain every difference is below 2^31, and a rounding up adds less than a side.
    const uint32 side = m_Sides[level];
    const uint32 cl = uint32(clipped.left) - uint32(Qtree_Left);
    const uint32 ct = uint32(clipped.top) - uint32(Qtree_Top);
    const uint32 cr = uint32(clipped.right) - uint32(Qtree_Left);
    const uint32 cb = uint32(clipped.bottom) - uint32(Qtree_Top);
    // Left and top round down, right and bottom round up, so the range ends one past the last cell
    // touched. With a side of 100, offsets 150 to 300 give 1 to 3, that is cells 1 and 2; an end
    // at 301 would give 4.
    out = pz::Envelope<int>(int(cl / side), int(ct / side), int((cr + side - 1) / side), int((cb + side - 1) / side),
                            false);
}

void CQTDef::GetWgsEnvelope(const pz::Envelope<int>& grid, uint32 level, pz::Envelope<int>& out) const
{
    if (level >= Qtree_Levels) {
        out = pz::Envelope<int>();
        return;
    }
    const uint32 side = m_Sides[level];
    // Turns a cell range back into coordinates on tile borders. With a side of 100, cells 1 to 3
    // give offsets 100 to 300, so an area passed through GetGridEnvelope first comes back widened
    // to whole tiles.
    out = pz::Envelope<int>(int(uint32(Qtree_Left) + uint32(grid.left) * side),
                            int(uint32(Qtree_Top) + uint32(grid.top) * side),
                            int(uint32(Qtree_Left) + uint32(grid.right) * side),
                            int(uint32(Qtree_Top) + uint32(grid.bottom) * side), false);
}

uint64 CQTDef::GetTileId64_Shifted(const pz::Vec2<int>& point, int level) const
{
    // Unlike in GetTileId, -1 has no special meaning here and gives 0.
    if (level < 0 || level >= int(Qtree_Levels))
        return 0;
    const uint32 side = m_Sides[level];
    return TTileIdOps64::BuildID64(Cell(point.x, Qtree_Left, side), Cell(point.y, Qtree_Top, side), uint32(level));
}

void CQTDef::GetTileEnvelope64_Shifted(uint64 id, pz::Envelope<int>& out) const
{
    uint32 column, row, level;
    if (!TTileIdOps64::UnbuildID64(id, column, row, level)) {
        out = pz::Envelope<int>();
        return;
    }
    GetTileEnvelope(column, row, level, out);
}

uint32 CQTDef::GetParentTileId(uint32 id, uint32 level)
{
    const uint32 own = TTileIdOps::GetLevel(id);
    // A tile has no ancestor deeper than itself: an id of level 5 asked for level 7 comes back
    // unchanged, as does an id without a valid level.
    if (own == TTileIdOps::InvalidLevel || level > own)
        return id;
    return TTileIdOps::BuildParentId(id, level);
}

} // namespace qttools

/*
 * Cuts a closed ring into the tiles of a target level, going down level by level. Each level clips
 * only the boundary pieces of the level above, while tiles wholly inside leave the descent at once
 * and are stored as ids of the target level. The result's rows therefore list boundary tiles only,
 * and the interior lives in m_fullyClippedTiles. Once the target level is reached,
 * MarkEntryExitTiles combines the two, so that a row lookup can tell an inner gap from an outer
 * one.
 */
#include <QTreeTools/QTPolygonTiler.h>

#include "QTPolygonWalk.h"

#include <Platform/IO/Log.h>

#include <algorithm>
#include <utility>

namespace qttools {

namespace qtpolygontiler {

// Appends a tile to its row keeping the columns sorted; a column met again goes after the tiles
// already there, as a line merge places it.
bool InsertTile(CQTPolygonTilerResult& result, int y, int x, const pz::Vec2<int>* points, int count)
{
    CQTPolygonTileLine* line = result._GetInsertLine(y);
    if (!line)
        return false;
    pz::vector<CQTClientTile>& tiles = line->m_tiles;
    // The usual case, tiles coming west to east, is a plain append; only a column west of the last
    // one needs the search below.
    if (tiles.empty() || tiles.back().m_x <= x)
        return line->AddTile(x, points, count);
    // The tile gets its points before it is inserted, so that a failed copy leaves the row's tiles
    // as they were.
    CQTClientTile tile(x);
    if (!tile.SetPolygon(points, count))
        return false;
    // Finds the first tile with a greater column: in a row 3, 5, 5, 8 a new 5 goes in front of the
    // 8.
    CQTClientTile* at = std::upper_bound(tiles.begin(), tiles.end(), x,
                                         [](int column, const CQTClientTile& t) { return column < t.m_x; });
    const size_t before = tiles.size();
    tiles.insert(at, std::move(tile));
    return tiles.size() != before;
}

} // namespace qtpolygontiler

CQTPolygonTiler::CQTPolygonTiler() : m_qtDef(CQTOps::m_QTDefs) {}

// Levels outside the supported range are clamped, so the descent in TilePolygon can always reach
// its target. Set it before tiling, as the interior ids are built for the level set at that time.
void CQTPolygonTiler::SetTargetTileLevel(uint32 level)
{
    m_targetTileLevel = std::min(std::max(level, kFirstTileLevel), kLastTileLevel);
}

// Null means an open ring or a lack of memory, and the interior ids are empty then. An empty ring
// gives a result without rows.
pz::shared_ptr<CQTPolygonTilerResult> CQTPolygonTiler::TilePolygon(const pz::vector<pz::Vec2<int>>& polygon)
{
    // The ids belong to one polygon; those of an earlier call would pass for interior tiles of
    // this one.
    m_fullyClippedTiles.clear();
    if (!qtwalk::IsClosedRing(polygon)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA_("<%s> Polygon is not a closed ring", PZ_FUNC_NAME);
        return pz::shared_ptr<CQTPolygonTilerResult>();
    }
    pz::shared_ptr<CQTPolygonTilerResult> result = _TilePolygon(polygon, kFirstTileLevel);
    // Each pass replaces the result by the next finer one: a target three levels below the first
    // takes three passes.
    for (uint32 level = kFirstTileLevel; result && result->m_level != m_targetTileLevel && level < kLastTileLevel;)
        result = _TileFurther(result, ++level);
    if (!result) {
        m_fullyClippedTiles.clear();
        return result;
    }
    // Has to come last, because the marks depend on the complete set of interior ids and on the
    // rows of the final level.
    MarkEntryExitTiles(result);
    return result;
}

pz::shared_ptr<CQTPolygonTilerResult> CQTPolygonTiler::_TilePolygon(const pz::vector<pz::Vec2<int>>& polygon,
                                                                   uint32 level)
{
    pz::shared_ptr<CQTPolygonTilerResult> result = pz::make_shared<CQTPolygonTilerResult>();
    if (!result)
        return result;
    result->m_level = level;
    if (!_TileInto(polygon, level, *result))
        return pz::shared_ptr<CQTPolygonTilerResult>();
    return result;
}

bool CQTPolygonTiler::_TileInto(const pz::vector<pz::Vec2<int>>& polygon, uint32 level, CQTPolygonTilerResult& result)
{
    if (level > kLastTileLevel)
        return true;
    // The points lie in the clipper's buffers, which the next tile overwrites, so InsertTile
    // copies them.
    return qtwalk::ClipToTiles(m_clipper, m_qtDef, polygon, level,
                               [&](int x, int y, const pz::Envelope<int>& tile, const pz::Vec2<int>* points, int count,
                                   bool whole) {
                                   if (whole)
                                       return _CollectFullyClippedTiles(tile);
                                   return qtpolygontiler::InsertTile(result, y, x, points, count);
                               });
}

// Interior tiles need no work here, since their ids were already stored for the target level. A
// failed piece gives up the whole level, so no partial result gets out.
pz::shared_ptr<CQTPolygonTilerResult> CQTPolygonTiler::_TileFurther(pz::shared_ptr<CQTPolygonTilerResult> previous,
                                                                   uint32 level)
{
    pz::shared_ptr<CQTPolygonTilerResult> result = pz::make_shared<CQTPolygonTilerResult>();
    if (!result || !previous)
        return pz::shared_ptr<CQTPolygonTilerResult>();
    result->m_level = level;
    // Each boundary tile's piece is tiled straight into the new level: the pieces of one parent row
    // come west to east, so their tiles append to the rows as a merge of per-piece results would.
    for (auto line = previous->m_lines.begin(); line != previous->m_lines.end(); ++line) {
        for (const CQTClientTile& tile : line->second.m_tiles) {
            if (tile.m_polygon.empty()) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                    .LogA_("<%s> Scanline tile has no poly points!", PZ_FUNC_NAME);
                continue;
            }
            if (!_TileInto(tile.m_polygon, level, *result))
                return pz::shared_ptr<CQTPolygonTilerResult>();
        }
    }
    return result;
}

// The envelope is that of a tile at the level being clipped, but the ids are made for the target
// level: a full tile two levels above it covers 4 by 4 cells there, which gives 16 ids.
bool CQTPolygonTiler::_CollectFullyClippedTiles(const pz::Envelope<int>& envelope)
{
    const uint32 level = m_targetTileLevel;
    pz::Envelope<int> grid;
    m_qtDef.GetGridEnvelope(envelope, level, grid);
    const uint32 marker = TTileIdOps::Marker(level);
    // Ids come in ascending order within one envelope: the insertion point of the next one is the
    // successor of the last.
    auto hint = m_fullyClippedTiles.end();
    for (uint32 row = uint32(grid.top); row < uint32(grid.bottom); ++row) {
        // The column takes the low level + 4 bits and the row the bits above: at level 2, row 3
        // and column 5 give the marker with 3 * 64 + 5 = 197. This must match TTileIdOps::BuildID,
        // with which the ids are looked up.
        const uint32 rowPart = marker | (row << (level + 4));
        for (uint32 column = uint32(grid.left); column < uint32(grid.right); ++column) {
            auto at = m_fullyClippedTiles.insert(hint, rowPart | column);
            // A null node is how the container reports that it got no memory.
            if (!at._M_node)
                return false;
            hint = ++at;
        }
    }
    return true;
}

// A tile left without a mark tells FindTile that the gap east of it is inside. With boundary tiles
// 3 and 7 and interior tiles 4 to 6, tile 3 stays unmarked and tile 7 becomes an exit, as 8 is not
// interior.
void CQTPolygonTiler::MarkEntryExitTiles(pz::shared_ptr<CQTPolygonTilerResult> result) const
{
    if (!result)
        return;
    const uint32 level = result->m_level;
    for (auto line = result->m_lines.begin(); line != result->m_lines.end(); ++line) {
        const int y = line->first;
        pz::vector<CQTClientTile>& tiles = line->second.m_tiles;
        for (size_t i = 0; i < tiles.size(); ++i) {
            CQTClientTile& tile = tiles[i];
            // Only the last tile of a run of neighbours borders a gap, so the others need no mark.
            if (i + 1 < tiles.size() && tiles[i + 1].IsNeighbourOf(tile))
                continue;
            // The sum is made in 64 bits so that the column cannot overflow; one past the grid's
            // edge counts as not interior.
            if (!IsIdFullyClipped(int64(tile.m_x) + 1, y, level))
                tile.m_type = eTileExit;
            else if (tile.m_type != eTileExit)
                continue;
            // An exit tile that also has nothing inside to its west stands alone in the row and
            // takes the combined mark.
            if (i == 0)
                tile.m_type = eTileEntryExit;
            else if (!tiles[i - 1].IsNeighbourOf(tile) && !IsIdFullyClipped(int64(tile.m_x) - 1, y, level))
                tile.m_type = eTileEntryExit;
        }
    }
}

// Answers for the last polygon tiled. Ids are stored for the target level only, so that is the
// level to ask with.
bool CQTPolygonTiler::IsTileFullyClipped(int x, int y, uint32 level) const
{
    return IsIdFullyClipped(x, y, level);
}

bool CQTPolygonTiler::IsIdFullyClipped(int64 x, int64 y, uint32 level) const
{
    // Columns and rows outside the level's grid have no id (the column east of the last one
    // included).
    if (level > kLastTileLevel || x < 0 || y < 0 || x >= (int64(CQTDef::Qtree_TilesX) << level) ||
        y >= (int64(CQTDef::Qtree_TilesY) << level))
        return false;
    const uint32 id = TTileIdOps::BuildID(uint32(x), uint32(y), level);
    return m_fullyClippedTiles.find(id) != m_fullyClippedTiles.end();
}

} // namespace qttools

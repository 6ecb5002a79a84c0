/*
 * Sorts polygons into quadtree tiles by cutting them step by step into finer tiles. AddPolygon
 * cuts a ring at the start level and stores the pieces, with the polygon's id, in m_pendingTiles.
 * Run then empties that map round by round: a tile that meets the stop condition goes to
 * m_resultTiles, and the pieces of the others are cut one level deeper into the next pending map.
 * A piece without points stands for a polygon that covers its whole tile.
 */
#include <QTreeTools/QTServerPolygonTiler.h>

#include "QTPolygonWalk.h"

#include <Platform/IO/Log.h>

#include <algorithm>
#include <utility>

namespace qttools {

namespace qtserver {

// A copy of the pieces, each checked: a piece copied empty would read as a whole cover.
bool CopyPieces(const pz::vector<PolygonWrapper>& from, pz::vector<PolygonWrapper>& to)
{
    pz::vector<PolygonWrapper> copy;
    copy.reserve(from.size());
    // Once the capacity is known to suffice, push_back need not grow the list, and only the copy
    // of a piece's own points can still fall short.
    if (copy.capacity() < from.size())
        return false;
    for (const PolygonWrapper& piece : from) {
        copy.push_back(piece);
        if (copy.back().m_points.size() != piece.m_points.size())
            return false;
    }
    // The swap comes last, so the target keeps its old pieces when a copy fails.
    to.swap(copy);
    return true;
}

// The tile of the id, made when missing; null when no node can be had.
CQTServerTile* FindOrMake(pz::map<uint32, CQTServerTile>& tiles, uint32 id)
{
    // The position found serves both as the test for an existing tile and as the insertion hint.
    auto at = tiles.lower_bound(id);
    if (at == tiles.end() || at->first != id) {
        at = tiles.insert_unique(at, pz::pair<const uint32, CQTServerTile>(id, CQTServerTile()));
        if (!at._M_node)
            return nullptr;
    }
    at->second.SetId(id);
    return &at->second;
}

} // namespace qtserver

bool CQTServerTile::AddPolygon(const pz::Vec2<int>* points, int count, uint32 id)
{
    PolygonWrapper piece;
    piece.m_id = id;
    // A count of zero or less leaves the piece without points, which IsAmbiguous reads as a whole
    // cover.
    if (count > 0) {
        piece.m_points.assign(points, points + count);
        if (piece.m_points.size() != size_t(count))
            return false;
    }
    const size_t before = m_polygons.size();
    m_polygons.push_back(std::move(piece));
    return m_polygons.size() != before;
}

bool CQTServerTile::AddEmptyPolygon(uint32 id)
{
    return AddPolygon(nullptr, 0, id);
}

bool CQTServerTile::SetPolygons(const pz::vector<PolygonWrapper>& polygons)
{
    // The tile's own list is already in place, so it counts as success without a copy.
    return &polygons == &m_polygons || qtserver::CopyPieces(polygons, m_polygons);
}

bool CQTServerTile::IsAmbiguous() const
{
    // One whole cover is enough, whatever other pieces the tile holds.
    for (const PolygonWrapper& piece : m_polygons)
        if (piece.m_points.empty())
            return true;
    return false;
}

void CQTServerTile::SortPolygonsByIdDescending()
{
    // std::sort is not stable: pieces with equal ids may end in any order among themselves.
    std::sort(m_polygons.begin(), m_polygons.end(),
              [](const PolygonWrapper& a, const PolygonWrapper& b) { return a.m_id > b.m_id; });
}

CQTServerPolygonTiler::CQTServerPolygonTiler() : m_qtDef(CQTOps::m_QTDefs) {}

uint32 CQTServerPolygonTiler::StopLevel() const
{
    return std::min(m_stopTileLevel, TTileIdOps::MaxLevel);
}

uint32 CQTServerPolygonTiler::StartLevel() const
{
    // The start never lies deeper than the stop: a start of 9 with a stop of 5 gives 5.
    return std::min(m_startTileLevel, StopLevel());
}

bool CQTServerPolygonTiler::AddPolygon(pz::vector<pz::Vec2<int>> polygon, uint32 id)
{
    if (!qtwalk::IsClosedRing(polygon)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA_("<%s> Polygon is not a closed ring", PZ_FUNC_NAME);
        return false;
    }
    return ProcessPolygon(polygon, id, StartLevel());
}

bool CQTServerPolygonTiler::ProcessPolygon(const pz::vector<pz::Vec2<int>>& polygon, uint32 id, uint32 level)
{
    if (level > TTileIdOps::MaxLevel)
        return true;
    // A piece that cannot be stored is lost; the other tiles are cut all the same.
    bool stored = true;
    const bool clipped = qtwalk::ClipToTiles(m_clipper, m_qtDef, polygon, level,
                                             [&](int x, int y, const pz::Envelope<int>&, const pz::Vec2<int>* points,
                                                 int count, bool whole) {
                                                 CQTServerTile* pending = qtserver::FindOrMake(
                                                     m_pendingTiles, TTileIdOps::BuildID(uint32(x), uint32(y), level));
                                                 if (!pending)
                                                     stored = false;
                                                 else if (whole)
                                                     stored &= pending->AddEmptyPolygon(id);
                                                 else
                                                     stored &= pending->AddPolygon(points, count, id);
                                                 return true;
                                             });
    return clipped && stored;
}

bool CQTServerPolygonTiler::StopConditionMet(const CQTServerTile& tile) const
{
    // A whole cover has to stop here, because its piece holds no points and would give
    // ProcessPolygon no ring to cut at the next level.
    if (tile.HasOnlyOnePolygon() || tile.IsAmbiguous())
        return true;
    // Beyond the stop level too, should the levels have been changed between AddPolygon and Run.
    const uint32 level = TTileIdOps::GetLevel(tile.m_id);
    return level == TTileIdOps::InvalidLevel || level >= StopLevel();
}

bool CQTServerPolygonTiler::RetainResultTile(const CQTServerTile& tile)
{
    // A result tile already kept under this id has its pieces replaced, not extended.
    CQTServerTile* kept = qtserver::FindOrMake(m_resultTiles, tile.m_id);
    return kept && kept->SetPolygons(tile.m_polygons);
}

bool CQTServerPolygonTiler::Run()
{
    bool ok = true;
    // Every round goes one level deeper, and the stop level bounds the rounds: with start 3 and
    // stop 5, tiles of levels 3 and 4 may be cut again, while those of level 5 are kept.
    for (;;) {
        // The pending map moves out whole; a fresh one, made first, takes its place.
        pz::map<uint32, CQTServerTile> fresh;
        // Tested before the move, so the pending tiles stay where they are when this fails.
        if (!fresh.has_header())
            return false;
        pz::map<uint32, CQTServerTile> working(std::move(m_pendingTiles));
        m_pendingTiles = std::move(fresh);
        if (working.empty())
            break;
        // ProcessPolygon inserts into m_pendingTiles during this loop; walking the separate
        // working map leaves those new tiles for the next round.
        for (auto it = working.begin(); it != working.end(); ++it) {
            const CQTServerTile& tile = it->second;
            if (StopConditionMet(tile)) {
                ok &= RetainResultTile(tile);
                continue;
            }
            const uint32 level = TTileIdOps::GetLevel(tile.m_id);
            for (const PolygonWrapper& piece : tile.m_polygons)
                ok &= ProcessPolygon(piece.m_points, piece.m_id, level + 1);
        }
    }
    return ok;
}

} // namespace qttools

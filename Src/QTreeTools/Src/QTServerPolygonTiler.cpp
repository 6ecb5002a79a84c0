#include <QTreeTools/QTServerPolygonTiler.h>

#include "QTPolygonRing.h"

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
    if (copy.capacity() < from.size())
        return false;
    for (const PolygonWrapper& piece : from) {
        copy.push_back(piece);
        if (copy.back().m_points.size() != piece.m_points.size())
            return false;
    }
    to.swap(copy);
    return true;
}

// The tile of the id, made when missing; null when no node can be had.
CQTServerTile* FindOrMake(pz::map<uint32, CQTServerTile>& tiles, uint32 id)
{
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
    return &polygons == &m_polygons || qtserver::CopyPieces(polygons, m_polygons);
}

bool CQTServerTile::IsAmbiguous() const
{
    for (const PolygonWrapper& piece : m_polygons)
        if (piece.m_points.empty())
            return true;
    return false;
}

void CQTServerTile::SortPolygonsByIdDescending()
{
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
    return std::min(m_startTileLevel, StopLevel());
}

bool CQTServerPolygonTiler::AddPolygon(pz::vector<pz::Vec2<int>> polygon, uint32 id)
{
    if (!qtring::IsClosedRing(polygon)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA_("<%s> Polygon is not a closed ring", PZ_FUNC_NAME);
        return false;
    }
    return ProcessPolygon(polygon, id, StartLevel());
}

bool CQTServerPolygonTiler::ProcessPolygon(const pz::vector<pz::Vec2<int>>& polygon, uint32 id, uint32 level)
{
    if (polygon.empty() || level > TTileIdOps::MaxLevel)
        return true;
    const pz::Envelope<int> envelope = CQTPolygonUtils::GetPolygonEnvelope(polygon);
    pz::Envelope<int> grid;
    m_qtDef.GetGridEnvelope(envelope, level, grid);
    bool ok = true;
    for (int y = grid.top; y < grid.bottom; ++y) {
        for (int x = grid.left; x < grid.right; ++x) {
            pz::Envelope<int> tile;
            m_qtDef.GetTileEnvelope(uint32(x), uint32(y), level, tile);
            const pz::pair<const pz::Vec2<int>*, int> clip = m_clipper.ClipPolygon(polygon, envelope, tile);
            if (clip.second < 0)
                return false;
            if (clip.second == 0)
                continue;
            const uint32 tileId = TTileIdOps::BuildID(uint32(x), uint32(y), level);
            CQTServerTile* pending = qtserver::FindOrMake(m_pendingTiles, tileId);
            if (!pending)
                ok = false;
            else if (clip.second == 5 && CQTPolygonUtils::PolygonIsRecti(clip.first, 5, tile))
                ok &= pending->AddEmptyPolygon(id);
            else
                ok &= pending->AddPolygon(clip.first, clip.second, id);
        }
    }
    return ok;
}

bool CQTServerPolygonTiler::StopConditionMet(const CQTServerTile& tile) const
{
    if (tile.HasOnlyOnePolygon() || tile.IsAmbiguous())
        return true;
    // Beyond the stop level too, should the levels have been changed between AddPolygon and Run.
    const uint32 level = TTileIdOps::GetLevel(tile.m_id);
    return level == TTileIdOps::InvalidLevel || level >= StopLevel();
}

bool CQTServerPolygonTiler::RetainResultTile(const CQTServerTile& tile)
{
    CQTServerTile* kept = qtserver::FindOrMake(m_resultTiles, tile.m_id);
    return kept && kept->SetPolygons(tile.m_polygons);
}

bool CQTServerPolygonTiler::Run()
{
    bool ok = true;
    for (;;) {
        // The pending map moves out whole; a fresh one, made first, takes its place.
        pz::map<uint32, CQTServerTile> fresh;
        if (!fresh.has_header())
            return false;
        pz::map<uint32, CQTServerTile> working(std::move(m_pendingTiles));
        m_pendingTiles = std::move(fresh);
        if (working.empty())
            break;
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

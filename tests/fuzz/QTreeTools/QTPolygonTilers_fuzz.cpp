// Rings from outside bytes (QTreeFuzzInput.h: closed or not, repeated and collinear points, up to
// 400 points, targets 7..9) into the polygon tiler, the merge of its results and the server
// tiler. Every call must end; a result must keep its invariants: rows of sorted, distinct columns
// at the target level, no tile both whole and a boundary tile, owners in ascending columns, and
// server tiles that stop below the stop level only when simple.
#include "QTreeTools/QTreeFuzzInput.h"
#include <QTreeTools/QTPolygonTiler.h>
#include <QTreeTools/QTServerPolygonTiler.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace qttools;

namespace {

// Bounds one input's work: the tiles of the deepest level under a ring's envelope.
constexpr int64_t kMaxTiles = 1 << 12;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int64_t TilesUnder(const pz::vector<pz::Vec2<int>>& ring, uint32 level)
{
    if (ring.empty())
        return 0;
    pz::Envelope<int> grid;
    CQTOps::m_QTDefs.GetGridEnvelope(CQTPolygonUtils::GetPolygonEnvelope(ring), level, grid);
    return (int64_t(grid.right) - grid.left) * (int64_t(grid.bottom) - grid.top);
}

void CheckResult(const CQTPolygonTiler& tiler, const CQTPolygonTilerResult& result, uint32 target)
{
    Check(result.m_level == target);
    for (uint32 id : tiler.GetFullyClippedTiles())
        Check(TTileIdOps::GetLevel(id) == target);
    for (auto line = result.GetLines().begin(); line != result.GetLines().end(); ++line) {
        const pz::vector<CQTClientTile>& tiles = line->second.GetTiles();
        Check(!tiles.empty() && line->second.m_y == line->first);
        for (size_t i = 0; i < tiles.size(); ++i) {
            Check(!tiles[i].IsFullyClipped());
            Check(i == 0 || tiles[i - 1].GetX() < tiles[i].GetX());
            Check(!tiler.IsTileFullyClipped(tiles[i].GetX(), line->first, target));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::QTPolygonInput in;
    if (!in.Decode(data, size))
        return 0;
    const uint32 stop = std::min<uint32>(in.stop, 12);
    pz::vector<pz::vector<pz::Vec2<int>>> rings;
    for (const auto& points : in.rings) {
        pz::vector<pz::Vec2<int>> ring;
        ring.assign(points.begin(), points.end());
        if ((in.flags & in.kClose) && !ring.empty() && ring.front() != ring.back())
            ring.push_back(ring.front());
        if (TilesUnder(ring, std::max(in.target, stop)) > kMaxTiles)
            return 0;
        rings.push_back(ring);
    }

    CQTPolygonTiler tiler;
    tiler.SetTargetTileLevel(in.target);
    pz::vector<pz::shared_ptr<CQTPolygonTilerResult>> results;
    for (size_t i = 0; i < rings.size(); ++i) {
        const pz::vector<pz::Vec2<int>>& ring = rings[i];
        pz::shared_ptr<CQTPolygonTilerResult> result = tiler.TilePolygon(ring);
        const bool closed = ring.empty() || ring.front() == ring.back();
        Check(bool(result) == closed);
        if (!result)
            continue;
        CheckResult(tiler, *result, in.target);
        result->m_id = uint32(i);
        results.push_back(result);
    }
    const pz::map<int, CQTMergedScanLine> merged = tiler.MergeResults(results);
    for (auto line = merged.begin(); line != merged.end(); ++line) {
        const auto& owners = line->second.m_tileOwners;
        for (size_t k = 0; k < owners.size(); ++k) {
            Check(owners[k].first < rings.size());
            Check(k == 0 || owners[k - 1].second < owners[k].second);
        }
    }

    CQTServerPolygonTiler server;
    server.SetStartTileLevel(in.start);
    server.SetStopTileLevel(in.stop);
    for (size_t i = 0; i < rings.size(); ++i)
        server.AddPolygon(rings[i], uint32(i));
    Check(server.Run());
    const uint32 start = std::min(in.start, stop);
    for (auto it = server.GetResult().begin(); it != server.GetResult().end(); ++it) {
        const CQTServerTile& tile = it->second;
        const uint32 level = TTileIdOps::GetLevel(tile.m_id);
        Check(tile.m_id == it->first && level >= start && level <= stop && !tile.m_polygons.empty());
        Check(tile.HasOnlyOnePolygon() || tile.IsAmbiguous() || level == stop);
        for (const PolygonWrapper& piece : tile.m_polygons)
            Check(piece.m_id < rings.size());
    }
    return 0;
}

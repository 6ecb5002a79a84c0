/*
 * Decides which of several tiling results owns each tile and returns the owners row by row.
 * MergeResults first gathers, for each row, the results with tiles in it and the span of their
 * columns; then it walks that span, asks each result for its tile through FindTile and lets the
 * group parser pick one. The results must share one level, and their entry and exit marks must be
 * set, since FindTile reads them. Any refusal drops the whole merge.
 */
#include <QTreeTools/QTPolygonMerge.h>
#include <QTreeTools/QTPolygonTiler.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <limits>

namespace qttools {

namespace qtmerge {

using TMerged = pz::map<int, CQTMergedScanLine>;

// The empty map is also the answer for fewer than two results, so only the log line tells a
// refusal from having nothing to merge.
TMerged Refuse(const char* function, const char* why)
{
    // The caller's name is passed in because the file and line logged here are the same for every
    // refusal.
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA_("<%s> %s", function, why);
    return TMerged();
}

} // namespace qtmerge

// The answer points into the group, so it is valid only until the group's tiles change. It is null
// only for an empty group.
const TQTSpecificTile* CQTSpecificTileGroupParser::Parse(const TQTSpecificTileGroup& group, double tileArea) const
{
    const pz::vector<TQTSpecificTile>& tiles = group.m_tiles;
    if (tiles.empty())
        return nullptr;
    if (tiles.size() == 1)
        return &tiles[0];
    // Only a positive normal area counts, so that a piece without area is never the best.
    double bestArea = std::numeric_limits<double>::min();
    const TQTSpecificTile* best = nullptr;
    pz::vector<const TQTSpecificTile*> full;
    for (const TQTSpecificTile& tile : tiles) {
        // A full cover has no piece to measure, so it is set aside and weighed against the best
        // piece after the loop.
        if (tile.IsFullyClipped()) {
            full.push_back(&tile);
            continue;
        }
        const double area = tile.m_tile.Area();
        if (area > bestArea) {
            bestArea = area;
            best = &tile;
        }
    }
    // A full cover wins only while the best piece takes less than half of the tile: with a tile
    // area of 10,000, a piece of 4,000 loses to it, but one of exactly 5,000 keeps the tile.
    // Without a piece that counts, the ratio is practically 0 and the full cover wins too.
    if (!full.empty() && bestArea / tileArea < 0.5)
        return ChooseTheProperFullTile(full);
    // The first tile is the fallback when there is no full cover and no piece has an area that
    // counts.
    return best ? best : &tiles[0];
}

// The highest result id wins, which makes the choice independent of the order of the list; of
// equal ids the first stays. The list must not be empty, or the answer is null.
const TQTSpecificTile* CQTSpecificTileGroupParser::ChooseTheProperFullTile(
    const pz::vector<const TQTSpecificTile*>& tiles) const
{
    const TQTSpecificTile* chosen = nullptr;
    for (const TQTSpecificTile* tile : tiles)
        if (!chosen || tile->m_id > chosen->m_id)
            chosen = tile;
    return chosen;
}

pz::map<int, CQTMergedScanLine>
CQTPolygonTiler::MergeResults(const pz::vector<pz::shared_ptr<CQTPolygonTilerResult>>& results) const
{
    using qtmerge::Refuse;
    qtmerge::TMerged merged;
    if (results.size() < 2)
        return merged;
    // Checked ahead of the loop because the level that all results are compared with is read from
    // this one.
    if (!results[0])
        return Refuse(PZ_FUNC_NAME, "Null result");
    const uint32 level = results[0]->m_level;
    if (level > CQTPolygonTiler::kLastTileLevel)
        return Refuse(PZ_FUNC_NAME, "Results without a level");
    // Side squared exceeds 32 bits from level 0 to 12 (46,880^2 at 12).
    const double side = double(m_qtDef.GetTileSide(level));
    const double tileArea = side * side;
    const int64 columns = int64(CQTDef::Qtree_TilesX) << level;
    for (const pz::shared_ptr<CQTPolygonTilerResult>& result : results) {
        if (!result)
            return Refuse(PZ_FUNC_NAME, "Null result");
        if (result->m_level != level)
            return Refuse(PZ_FUNC_NAME, "Results of different levels");
        for (auto line = result->m_lines.begin(); line != result->m_lines.end(); ++line) {
            const pz::vector<CQTClientTile>& tiles = line->second.m_tiles;
            if (tiles.empty())
                continue;
            // Columns beyond the grid would make the column walk below run for billions of steps.
            if (tiles.front().m_x < 0 || tiles.back().m_x >= columns)
                return Refuse(PZ_FUNC_NAME, "Tile column outside the grid");
            CQTMergedScanLine& row = merged[line->first];
            // A push_back that got no memory shows only as an unchanged size; the same test is
            // used for the owners and the group below.
            const size_t before = row.m_results.size();
            row.m_results.push_back(result);
            if (merged.is_alloc_failed() || row.m_results.size() == before)
                return Refuse(PZ_FUNC_NAME, "Out of memory");
            // With columns 3 and 7 from one result and 5 from another, the row spans 3 to 7, and
            // the walk below visits all five columns.
            row.m_minX = std::min(row.m_minX, tiles.front().m_x);
            row.m_maxX = std::max(row.m_maxX, tiles.back().m_x);
        }
    }
    CQTSpecificTileGroupParser parser;
    TQTSpecificTileGroup group;
    for (auto line = merged.begin(); line != merged.end(); ++line) {
        const int y = line->first;
        CQTMergedScanLine& row = line->second;
        pz::deque<pz::pair<uint32, int>>& owners = row.m_tileOwners;
        bool grown = true;
        // With a single result there is nothing to decide: its listed tiles become the owners as
        // they are, without visiting the columns between them.
        if (row.m_results.size() == 1) {
            const CQTPolygonTilerResult& only = *row.m_results[0];
            // The find needs no check, as the row entered the merge from this result's own lines.
            for (const CQTClientTile& tile : only.m_lines.find(y)->second.m_tiles) {
                const size_t before = owners.size();
                owners.push_back(pz::pair<uint32, int>(only.m_id, tile.m_x));
                grown &= owners.size() != before;
            }
        } else {
            for (int x = row.m_minX; x <= row.m_maxX; ++x) {
                group.m_tiles.clear();
                for (const pz::shared_ptr<CQTPolygonTilerResult>& result : row.m_results) {
                    // Also answers for columns between listed tiles, so a result that wholly
                    // covers a tile takes part without having a piece there.
                    TQTFoundTile found = result->FindTile(y, x);
                    if (!found.first)
                        continue;
                    // A piece that could not be copied would read as a whole cover.
                    if (found.second.m_polygon.is_alloc_failed())
                        return Refuse(PZ_FUNC_NAME, "Out of memory");
                    TQTSpecificTile candidate;
                    candidate.m_id = result->m_id;
                    candidate.m_tile = std::move(found.second);
                    const size_t before = group.m_tiles.size();
                    group.m_tiles.push_back(std::move(candidate));
                    grown &= group.m_tiles.size() != before;
                }
                // Keeps a column that no result reaches from getting an owner, and Parse from
                // returning the null that is dereferenced below.
                if (group.m_tiles.empty())
                    continue;
                const TQTSpecificTile* owner = parser.Parse(group, tileArea);
                const size_t before = owners.size();
                owners.push_back(pz::pair<uint32, int>(owner->m_id, owner->m_tile.m_x));
                grown &= owners.size() != before;
            }
        }
        if (!grown)
            return Refuse(PZ_FUNC_NAME, "Out of memory");
    }
    return merged;
}

} // namespace qttools

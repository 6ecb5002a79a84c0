/*
 * Converts shape records to closed integer rings and cuts those rings into the tiles of one
 * quadtree level. Each ring can contribute twice: as land through the polygon tiler, if its
 * winding marks it as an outer ring, and as a border through the polyline tiler, whatever its
 * winding. An optional clip box first discards distant rings, then trims the land rings, and
 * finally filters the tiles. Results gather in a map ordered by row and column, which keeps the
 * output order fixed.
 */
#include "WorldAreas.h"

#include <QTreeTools/QTPolygonTiler.h>
#include <QTreeTools/QTPolylineTiler.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace mapdemodata {

namespace {

using qttools::TTileIdOps;

pz::vector<pz::Vec2<int>> ToVec(const std::vector<TPoint>& ring)
{
    pz::vector<pz::Vec2<int>> out;
    for (const TPoint& p : ring)
        out.push_back(pz::Vec2<int>(p.first, p.second));
    return out;
}

std::vector<TPoint> FromVec(const pz::vector<pz::Vec2<int>>& points)
{
    std::vector<TPoint> out;
    for (const pz::Vec2<int>& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// Shoelace sum: shapefiles keep outer rings clockwise (negative), holes counter-clockwise.
double SignedArea(const std::vector<TPoint>& ring)
{
    // The ring must be closed, as no edge is added from the last point to the first. The clockwise
    // square (0,0), (0,2), (2,2), (2,0), (0,0) sums to -8 and gives -4. Doubles are used because
    // products of two coordinates overflow 32 bits.
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += double(ring[i].first) * ring[i + 1].second - double(ring[i + 1].first) * ring[i].second;
    return sum / 2;
}

// Without a clip every tile passes. The comparisons are strict, so a tile that merely shares an
// edge with the box is left out: one from 0 to 10 does not touch a box whose west is 10.
bool Touches(const std::vector<int32_t>* clip, uint32_t column, uint32_t row, uint32_t level)
{
    if (!clip)
        return true;
    const TPoint o = TileOrigin(column, row, level);
    const int64_t side = TileSide(level);
    return o.first < (*clip)[2] && o.first + side > (*clip)[0] && o.second < (*clip)[3] && o.second + side > (*clip)[1];
}

// The ring's bounding box touches the clip (west, south, east, north).
bool BoxTouches(const std::vector<TPoint>& ring, const std::vector<int32_t>& clip)
{
    // The ring must not be empty; ToCountries keeps none with fewer than four points.
    int32_t west = ring.front().first, east = west, south = ring.front().second, north = south;
    for (const TPoint& p : ring) {
        west = std::min(west, p.first);
        east = std::max(east, p.first);
        south = std::min(south, p.second);
        north = std::max(north, p.second);
    }
    return west < clip[2] && east > clip[0] && south < clip[3] && north > clip[1];
}

// The ring cut to the clip's box (Sutherland-Hodgman, one box side at a time), closed again: the
// tiler then refines only the part that is wanted, not a whole country at street level.
std::vector<TPoint> ClipRing(const std::vector<TPoint>& ring, const std::vector<int32_t>& clip)
{
    // The closing point is dropped because the loop below wraps from the last point to the first;
    // kept, it would add a zero-length edge.
    std::vector<TPoint> in(ring.begin(), ring.end() - 1), out;
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        // Sides 0 to 3 are west, east, south and north. A point exactly on a side counts as
        // inside.
        const auto inside = [&](const TPoint& p) {
            return side == 0 ? p.first >= clip[0] : side == 1 ? p.first <= clip[2] : side == 2 ? p.second >= clip[1]
                                                                                                  : p.second <= clip[3];
        };
        // Called just for edges with one end inside and one outside, so the divisor is never zero.
        // For a west side at 10, the edge from (0,0) to (20,40) gives t = 0.5 and the point
        // (10,20). The side's own coordinate is taken exactly and the other is rounded, so the cut
        // lies on the box.
        const auto cross = [&](const TPoint& a, const TPoint& b) {
            const bool vertical = side < 2;
            const double at = side == 0 ? clip[0] : side == 1 ? clip[2] : side == 2 ? clip[1] : clip[3];
            const double t = vertical ? (at - a.first) / double(b.first - a.first) : (at - a.second) / double(b.second - a.second);
            return vertical ? TPoint(int32_t(at), int32_t(std::lround(a.second + t * (b.second - a.second))))
                            : TPoint(int32_t(std::lround(a.first + t * (b.first - a.first))), int32_t(at));
        };
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const TPoint& a = in[i];
            const TPoint& b = in[(i + 1) % in.size()];
            // For each edge, its start is kept if inside, and a crossing is added where the edge
            // changes sides. A ring that leaves the box and returns stays one ring, joined along
            // the box's side.
            if (inside(a)) {
                out.push_back(a);
                if (!inside(b))
                    out.push_back(cross(a, b));
            } else if (inside(b)) {
                out.push_back(cross(a, b));
            }
        }
        // The result of one side is the input of the next; a ring wholly beyond a side becomes
        // empty and ends the loop.
        in.swap(out);
    }
    // Rounding can make neighbouring points equal. Fewer than three points enclose nothing, and
    // the caller skips the empty ring returned then.
    in.erase(std::unique(in.begin(), in.end()), in.end());
    if (in.size() < 3)
        return {};
    in.push_back(in.front());
    return in;
}

} // namespace

uint32_t TileSide(uint32_t level) { return qttools::CQTOps::m_QTDefs.GetTileSide(level); }

TPoint TileOrigin(uint32_t column, uint32_t row, uint32_t level)
{
    // 64 bits keep column * side from wrapping before the offset is added. Qtree_Top is the y of
    // row 0's southern edge, as y grows with the row.
    const int64_t side = TileSide(level);
    return TPoint(int32_t(qttools::CQTDef::Qtree_Left + int64_t(column) * side),
                  int32_t(qttools::CQTDef::Qtree_Top + int64_t(row) * side));
}

std::vector<TCountryShape> ToCountries(const std::vector<shapereader::TShapeRecord>& records)
{
    std::vector<TCountryShape> out;
    for (const shapereader::TShapeRecord& r : records) {
        TCountryShape c;
        // Missing attribute values become empty strings.
        c.name = r.values.size() > 0 ? r.values[0] : std::string();
        c.iso3 = r.values.size() > 1 ? r.values[1] : std::string();
        for (const shapereader::TShapeRing& ring : r.rings) {
            std::vector<TPoint> points;
            for (const shapereader::TShapePoint& p : ring) {
                // 1.5 degrees become 4800000 units; 180 degrees are 576000000, which fits 32 bits.
                const TPoint q(int32_t(std::lround(p.first * kUnitsPerDegree)),
                               int32_t(std::lround(p.second * kUnitsPerDegree)));
                // Points that round together add nothing but zero-length edges.
                if (points.empty() || points.back() != q)
                    points.push_back(q);
            }
            // The smallest closed ring is a triangle with its first point repeated, so four
            // points. Islands that rounding shrinks below that, and rings left open, are dropped.
            if (points.size() >= 4 && points.front() == points.back())
                c.rings.push_back(std::move(points));
        }
        // A country that lost all its rings is still added, so the result matches the records one
        // to one.
        out.push_back(std::move(c));
    }
    return out;
}

// Pieces are added to whatever out already holds, and a failure leaves those cut so far in it.
bool CutAreas(const std::vector<TCountryShape>& countries, uint32_t level, TLevelAreas& out, std::string& error,
              const std::vector<int32_t>* clip)
{
    if (level > TTileIdOps::MaxLevel) {
        error = "no tiles at level " + std::to_string(level);
        return false;
    }
    for (const TCountryShape& country : countries) {
        for (const std::vector<TPoint>& whole : country.rings) {
            // A cheap test before the tilers run. It may let through a ring that misses the box
            // itself; the later steps filter its pieces.
            if (clip && !BoxTouches(whole, *clip))
                continue;
            // Holes are left out of the land: in these outlines each is another country's
            // enclave, which is land of its own.
            const std::vector<TPoint> ring = clip && SignedArea(whole) <= 0 ? ClipRing(whole, *clip) : whole;
            // The winding is read from the uncut ring, since clipping may leave nothing to
            // measure. The size test skips rings that ClipRing emptied.
            if (SignedArea(whole) <= 0 && ring.size() >= 4) {
                // Each ring gets its own tiler, because the wholly inside tiles are read back from
                // the tiler after the cut.
                qttools::CQTPolygonTiler tiler;
                // The tiler refines from level 7; coarser levels take its first cut, and its wholly
                // inside tiles (kept at level 7 at the least) as their ancestors.
                tiler.SetTargetTileLevel(level);
                const pz::shared_ptr<qttools::CQTPolygonTilerResult> result =
                    level >= qttools::CQTPolygonTiler::kFirstTileLevel ? tiler.TilePolygon(ToVec(ring))
                                                                        : tiler._TilePolygon(ToVec(ring), level);
                if (!result) {
                    error = "the tiler refused a ring of " + country.name;
                    return false;
                }
                // The result is grouped by row: line.first is the row and m_x the column.
                for (const auto& line : result->GetLines())
                    for (const qttools::CQTClientTile& tile : line.second.GetTiles())
                        if (!tile.m_polygon.empty() && Touches(clip, uint32_t(tile.m_x), uint32_t(line.first), level))
                            out[TTileKey(uint32_t(line.first), uint32_t(tile.m_x))].land.push_back(
                                {country.name, FromVec(tile.m_polygon)});
                // Within this block the name hides the ring of the same name. Many deeper tiles
                // can share one ancestor at the wanted level, and the set keeps that ancestor
                // once, in a fixed order.
                std::set<uint32_t> whole;
                for (uint32_t id : tiler.GetFullyClippedTiles())
                    whole.insert(TTileIdOps::GetLevel(id) > level ? TTileIdOps::BuildParentId(id, level) : id);
                for (uint32_t id : whole) {
                    uint32_t column, row, l;
                    TTileIdOps::UnbuildID(id, column, row, l);
                    // A coarse tile of which only some level-7 tiles lie inside is a boundary tile
                    // too: its piece is there already, and covers those.
                    TTileAreas& tile = out[TTileKey(row, column)];
                    // Pieces from the country's earlier rings count too, but an entry without
                    // points, meaning the whole tile, does not.
                    bool hasPiece = false;
                    for (const TAreaPiece& p : tile.land)
                        hasPiece = hasPiece || (p.name == country.name && !p.points.empty());
                    if (!hasPiece && Touches(clip, column, row, level))
                        tile.land.push_back({country.name, {}});
                }
            }
            // Borders are cut from the uncut ring: a clipped one would draw the box's sides as
            // borders. Holes come through here as well.
            qttools::TTilePolylines pieces;
            if (!qttools::CQTPolylineTiler::ClipPolylineToTiles(ToVec(whole), pieces, nullptr, level,
                                                                pz::function<bool>())) {
                error = "the polyline tiler refused a ring of " + country.name;
                return false;
            }
            for (const qttools::TTilePolyline& piece : pieces) {
                uint32_t column, row, l;
                // A piece needs two points to make a line; tiles outside the clip are dropped here
                // because the tiler was given the full ring.
                if (!TTileIdOps::UnbuildID(piece.m_TileId, column, row, l) || piece.m_Points.size() < 2 ||
                    !Touches(clip, column, row, level))
                    continue;
                out[TTileKey(row, column)].borders.push_back({country.name, FromVec(piece.m_Points)});
            }
        }
    }
    // Empty entries come from wholly inside tiles the clip left out.
    for (auto it = out.begin(); it != out.end();)
        it = it->second.land.empty() && it->second.borders.empty() ? out.erase(it) : std::next(it);
    return true;
}

} // namespace mapdemodata

#include <QTreeTools/QTPolylineTiler.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Utils/System.h>

#include <utility>

namespace qttools {

namespace qtpolyline {

using Pt = pz::Vec2<int>;
using Pd = pz::Vec2<double>;

// The crossing of the line a-c with the vertical line x (vertical) or the horizontal line y,
// truncated towards zero; the border coordinate is kept exact. When a and c coincide the line has
// no direction, and the border point level with a is taken.
Pt Crossing(const Pt& a, const Pt& c, int border, bool vertical)
{
    const Pd da(a.x, a.y), dc(c.x, c.y);
    const Pd p = vertical ? Pd(border, 0) : Pd(0, border);
    const Pd q = vertical ? Pd(border, 100) : Pd(100, border);
    Pd out;
    if (!pz::Geometry2D<double>::LinesIntersection(da, dc, p, q, out))
        out = da;
    return vertical ? Pt(border, pz::SaturateToInt32(out.y)) : Pt(pz::SaturateToInt32(out.x), border);
}

// The piece goes to the end of out: two points as they are; fewer (only after a refused
// allocation) is logged and dropped; from three on, a repeated first or last point is dropped,
// and a piece left with one point goes. lost is set when out cannot take the piece.
void Emit(TTilePolyline& piece, TTilePolylines& out, bool& lost)
{
    const size_t nSize = piece.m_Points.size();
    if (nSize < 2) {
        PZ_ASSERT(nSize >= 3);
        piece = TTilePolyline();
        return;
    }
    if (nSize >= 3) {
        const bool hasValues = !piece.m_Values.empty();
        pz::vector<Pt>& pts = piece.m_Points;
        if (pts[0] == pts[1]) {
            pts.erase(pts.begin());
            if (hasValues)
                piece.m_Values.erase(piece.m_Values.begin());
        }
        if (pts.size() >= 2 && pts[pts.size() - 1] == pts[pts.size() - 2]) {
            pts.pop_back();
            if (hasValues)
                piece.m_Values.pop_back();
        }
        if (pts.size() < 2) {
            piece = TTilePolyline();
            return;
        }
    }
    const size_t before = out.size();
    out.push_back(std::move(piece));
    lost |= out.size() == before;
    piece = TTilePolyline();
}

// lost is set when a list cannot grow: the point (or its value) is not added.
void Append(TTilePolyline& piece, const Pt& p, const pz::vector<float>* values, float value, bool& lost)
{
    const size_t before = piece.m_Points.size();
    piece.m_Points.push_back(p);
    lost |= piece.m_Points.size() == before;
    if (values) {
        const size_t valuesBefore = piece.m_Values.size();
        piece.m_Values.push_back(value);
        lost |= piece.m_Values.size() == valuesBefore;
    }
}

} // namespace qtpolyline

bool CQTPolylineTiler::ClipPolylineToTiles(const TPointsPolyline& points, TTilePolylines& out,
                                           const pz::vector<float>* values, uint32 level, pz::function<bool> cancel)
{
    using namespace qtpolyline;
    out.clear();
    const size_t n = points.size();
    if (n < 2 || level > TTileIdOps::MaxLevel || (values && values->size() != n))
        return false;
    // Outside the domain a point has no tile, and the walk between tiles would lose its meaning.
    const pz::Envelope<int> domain = CQTOps::m_QTDefs.GetMapRect();
    for (const Pt& p : points)
        if (!domain.PointInEnvelope(p))
            return false;

    const int64 s = CQTOps::m_QTDefs.GetTileSide(level);
    const auto column = [s](const Pt& p) { return uint32((int64(p.x) - CQTDef::Qtree_Left) / s); };
    const auto row = [s](const Pt& p) { return uint32((int64(p.y) - CQTDef::Qtree_Top) / s); };

    // A refused allocation loses a point or a piece: the cut then reports failure.
    bool lost = false;
    TTilePolyline piece;
    Pt a = points[0];
    float va = values ? (*values)[0] : 0.0f;
    Append(piece, a, values, va, lost);
    uint32 tc = column(a), tr = row(a);

    for (size_t i = 1; i < n; ++i) {
        const Pt& c = points[i];
        const float vc = values ? (*values)[i] : 0.0f;
        const uint32 cc = column(c), cr = row(c);
        // Each step moves the current tile one column and/or one row towards c's tile and never
        // past it, so the walk ends after at most the column plus the row difference.
        for (bool first = true; tc != cc || tr != cr; first = false) {
            if (!first && cancel && cancel())
                return false;
            const bool east = cc > tc, north = cr > tr;
            const int bx = int((east ? tc + 1 : tc) * s + CQTDef::Qtree_Left);
            const int by = int((north ? tr + 1 : tr) * s + CQTDef::Qtree_Top);
            bool stepColumn = tc != cc, stepRow = tr != cr;
            Pt x;
            if (stepColumn && stepRow) {
                // The horizontal crossing comes first when its x lies before the vertical border
                // in the direction of travel; on the border itself the line meets the corner.
                const Pt h = Crossing(a, c, by, false);
                if (h.x == bx) {
                    x = Pt(bx, by);
                } else if ((h.x < bx) == east) {
                    x = h;
                    stepColumn = false;
                } else {
                    x = Crossing(a, c, bx, true);
                    stepRow = false;
                }
            } else {
                x = stepColumn ? Crossing(a, c, bx, true) : Crossing(a, c, by, false);
            }
            float vx = 0.0f;
            if (values) {
                const double t = pz::Geometry2D<int>::SegmentPointRatio(a, c, x);
                vx = float((1.0 - t) * va + t * vc);
            }
            Append(piece, x, values, vx, lost);
            piece.m_TileId = TTileIdOps::BuildID(tc, tr, level);
            Emit(piece, out, lost);
            Append(piece, x, values, vx, lost);
            a = x;
            va = vx;
            if (stepColumn)
                tc = east ? tc + 1 : tc - 1;
            if (stepRow)
                tr = north ? tr + 1 : tr - 1;
        }
        Append(piece, c, values, vc, lost);
        a = c;
        va = vc;
    }
    piece.m_TileId = TTileIdOps::BuildID(tc, tr, level);
    Emit(piece, out, lost);
    return !lost;
}

} // namespace qttools

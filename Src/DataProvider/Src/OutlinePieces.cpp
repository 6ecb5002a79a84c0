/*
 * Works on index ranges, so no vertex is copied or moved. Cut flags set by MarkCutVertices are
 * only read by FindOutlinePieces, so marking has to come first.
 */
#include "OutlinePieces.h"

namespace dp {

namespace outlinepieces_detail {

// In 64 bits: a vertex far outside the tile must not overflow the difference.
bool NearEither(int v, int a, int b, int tolerance)
{
    const int64 da = int64(v) - a;
    const int64 db = int64(v) - b;
    // Strictly below: with a tolerance of 64 a distance of 63 counts and 64 does not, and a
    // tolerance of 0 matches nothing.
    return (da < 0 ? -da : da) < tolerance || (db < 0 ? -db : db) < tolerance;
}

} // namespace outlinepieces_detail

void MarkCutVertices(const uint32* indices, uint32 count, pz::vector<TOutlinePoint>& points)
{
    if (!indices)
        return;
    for (uint32 i = 0; i < count; ++i)
        if (indices[i] < points.size())
            points[indices[i]].flags |= TOutlinePoint::eCut;
}

void FindOutlinePieces(const TOutlinePoint* points, uint32 n, const pz::Envelope<int>& tile, const TOutlineRules& rules,
                       pz::vector<TOutlinePiece>& pieces)
{
    using outlinepieces_detail::NearEither;
    pieces.clear();
    if (!points)
        return;
    const int t = rules.tolerance;
    auto nearX = [&](int x) { return NearEither(x, tile.left, tile.right, t); };
    auto nearY = [&](int y) { return NearEither(y, tile.top, tile.bottom, t); };
    auto tested = [&](const TOutlinePoint& p) {
        return !rules.onBorderFlagOnly || (p.flags & TOutlinePoint::eOnBorder) != 0;
    };

    uint32 pos = 0;
    while (pos < n) {
        TOutlinePiece piece;
        piece.first = pos;
        uint32 next = n;
        for (uint32 i = pos; i < n; ++i) {
            const TOutlinePoint& p = points[i];
            // A corner vertex ends the piece without itself.
            if (tested(p) && nearX(p.pos.x) && nearY(p.pos.y)) {
                // The next piece starts behind the corner, so the corner belongs to no piece.
                next = i + 1;
                break;
            }
            ++piece.count;
            if (i + 1 < n) {
                const TOutlinePoint& q = points[i + 1];
                const bool alongBorder = tested(q) && ((p.pos.x == q.pos.x && nearX(p.pos.x)) ||
                                                       (p.pos.y == q.pos.y && nearY(p.pos.y)));
                const bool betweenCuts = (p.flags & TOutlinePoint::eCut) && (q.flags & TOutlinePoint::eCut);
                if (alongBorder || betweenCuts) {
                    // Only the edge is dropped, not its ends: p closes this piece and q opens the
                    // next. With five vertices and only the edge from 2 to 3 along the border, the
                    // pieces are {0, 3} and {3, 2}.
                    next = i + 1;
                    break;
                }
            }
        }
        // A lone vertex has no edge to draw.
        if (piece.count > 1)
            pieces.push_back(piece);
        pos = next;
    }
}

} // namespace dp

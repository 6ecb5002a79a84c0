// Polygon fill of the software draw context: an edge list sorted by upper end, an active edge
// table stepped by integer remainders, and span callbacks per row. A pixel (x, y) is filled when
// the point (x, y) lies inside: on a row, xl <= x < xr between an edge pair, an edge covering the
// rows from its upper end (included) to its lower end (excluded).
#include "SoftDrawPrivate.h"
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/System.h>

#include <optional>

namespace pz {

namespace softdraw_polygon {

// Fills one ring, or several rings in one pass, row by row. A public fill locks the pixels, lets
// brush style, render quality and pen style pick the callbacks, and passes them to a fill routine.
// That routine clips the bounding box, collects the non-horizontal sides that reach it in m_Edges
// and sorts them, then draws the spans between neighbours in m_ActiveEdges on each row before
// stepping them to the next. These steps share m_Edges, m_ActiveEdges and m_pNextEdge as members,
// so a context can run only one fill at a time.
typedef __int128 Wide;

// Exact x of an active edge compared as nX + nErr / nDy, without division.
inline int CompareX(const SoftDrawContext::PActiveEdge& a, const SoftDrawContext::PActiveEdge& b)
{
    // Multiplying both sides by the two nDy keeps the order because nDy is positive: horizontal
    // sides never become edges. Three 32-bit factors overflow 64 bits, hence Wide. For a at 2 +
    // 1/3 and b at 2 + 1/2, l = 7 * 2 = 14 and r = 5 * 3 = 15, so a is left.
    const Wide l = (Wide(a.nX) * a.nDy + a.nErr) * b.nDy;
    const Wide r = (Wide(b.nX) * b.nDy + b.nErr) * a.nDy;
    return l < r ? -1 : (l > r ? 1 : 0);
}

} // namespace softdraw_polygon

bool SoftDrawContext::SortActiveEdges(const PActiveEdge& a, const PActiveEdge& b)
{
    // Edges that meet a row in the same column are ordered by where they really cross it; the
    // column alone would let a later edge pass as the left one and drop the pixels between.
    const int byX = softdraw_polygon::CompareX(a, b);
    if (byX != 0)
        return byX < 0;
    // Edges at the same exact point, such as two leaving one vertex, are ordered by slope nDx /
    // nDy, the one heading further left first. Equal slopes give false both ways, as a sort
    // predicate must.
    return softdraw_polygon::Wide(a.nDx) * b.nDy < softdraw_polygon::Wide(b.nDx) * a.nDy;
}

// ---------------------------------------------------------------------------------------------
// Span dispatchers

void SoftDrawContext::DrawScanline(int x1, int x2, int y, const Envelope<int>& clip, PBrushParam param)
{
    x1 = std::max(x1, clip.left);
    x2 = std::min(x2, clip.right);
    const int n = x2 - x1 + 1;
    if (n <= 0)
        return;
    if (m_pMask)
        HorzLineMasked(x1, y, n, param.nColor);
    else
        HorzLine(x1, y, n, param.nColor);
}

void SoftDrawContext::DrawScanline(const PActiveEdge& left, const PActiveEdge& right, int y,
                                   const Envelope<int>& clip, PBrushParam param)
{
    // Both ends round up to the first column at or right of the edge, and the right one is then
    // excluded. Edges at 2 + 1/3 and 7 + 0 give columns 3 to 6. A remainder equal to nDy, which
    // the stepping allows, also comes out right.
    const int xl = left.nErr > 0 ? left.nX + 1 : left.nX;
    const int xr = right.nErr > 0 ? right.nX : right.nX - 1;
    DrawScanline(xl, xr, y, clip, param);
}

void SoftDrawContext::DrawPatternScanline(int x1, int x2, int y, const Envelope<int>& clip, PBrushParam param)
{
    x1 = std::max(x1, clip.left);
    x2 = std::min(x2, clip.right);
    if (x2 >= x1)
        PatternHorzLine(x1, y, x2 - x1 + 1, param.pBrush);
}

void SoftDrawContext::DrawPatternScanline(const PActiveEdge& left, const PActiveEdge& right, int y,
                                          const Envelope<int>& clip, PBrushParam param)
{
    const int xl = std::max(left.nX, clip.left), xr = std::min(right.nX, clip.right);
    if (xr >= xl)
        PatternHorzLine(xl, y, xr - xl + 1, param.pBrush);
}

// ---------------------------------------------------------------------------------------------
// Public fills

SoftDrawContext::PTextureBrush* SoftDrawContext::PreparePattern()
{
    PTextureBrush* brush = Current().pBrush;
    if (!brush)
        return nullptr; // a pattern style without its brush fills nothing
    // A failed Init is undone here; after a successful one the caller owes the Uninit, which
    // FillWithBrush makes once the fill is done.
    if (!brush->Init(nullptr)) {
        brush->Uninit();
        return nullptr;
    }
    return brush;
}

void SoftDrawContext::ChooseCallbacks(PScanFn& scanFn, PEdgeFn& edgeFn, PBrushParam& param, bool withMaskAndDraft)
{
    const PState& s = Current();
    scanFn = static_cast<PScanFn>(&SoftDrawContext::DrawScanline);
    edgeFn = static_cast<PEdgeFn>(&SoftDrawContext::DrawScanline);
    if (s.BrushStyle == bsPattern) {
        scanFn = static_cast<PScanFn>(&SoftDrawContext::DrawPatternScanline);
        edgeFn = static_cast<PEdgeFn>(&SoftDrawContext::DrawPatternScanline);
        param.pBrush = s.pBrush;
        return;
    }
    param.nColor = s.BrushColor;
    PrepareColor(param.nColor);
    // Only the edge callback changes here: horizontal sides keep the plain scanFn. The antialiased
    // routines are taken only when no pen will be drawn over the border.
    if (m_RenderQuality == qEnhanced && s.PenStyle == psNull)
        edgeFn = withMaskAndDraft && m_pMask ? &SoftDrawContext::DrawScanlineMaskedEx : &SoftDrawContext::DrawScanlineEx;
    else if (withMaskAndDraft && m_RenderQuality == qDraft)
        edgeFn = &SoftDrawContext::Draft_DrawScanlineEx;
}

template <class F> void SoftDrawContext::FillWithBrush(bool withMaskAndDraft, F&& fill)
{
    PScanFn scanFn;
    PEdgeFn edgeFn;
    PBrushParam param;
    ChooseCallbacks(scanFn, edgeFn, param, withMaskAndDraft);
    const PBrushStyles style = Current().BrushStyle;
    if (style == bsPattern) {
        // A null brush skips the fill only; Polygon and PolyPolygon still draw their outline and
        // return true.
        if ((param.pBrush = PreparePattern())) {
            fill(scanFn, edgeFn, param);
            param.pBrush->Uninit();
        }
    } else if (style != bsNull) {
        fill(scanFn, edgeFn, param);
    }
}

bool SoftDrawContext::Polygon(const Vec2<int>* pVecs, uint32 nVecs)
{
    if (!pVecs || nVecs == 0)
        return true;
    // The first point must be repeated at the end, because sides are taken only between points i
    // and i + 1; the closing side would otherwise be missing.
    PZ_ASSERT(pVecs[0] == pVecs[nVecs - 1]);
    PLock lock(*this);
    std::optional<PLock> maskLock;
    if (m_pMask)
        maskLock.emplace(*m_pMask);
    const PState& s = Current();
    int32 pen = s.PenColor;
    PrepareColor(pen);
    FillWithBrush(true, [&](PScanFn scanFn, PEdgeFn edgeFn, PBrushParam param) {
        FillPolygon(pVecs, nVecs, scanFn, edgeFn, param, nullptr, nullptr);
    });
    if (s.PenStyle != psNull)
        Polyline(pVecs, nVecs, s.nPenSize, pen, nullptr);
    return true;
}

bool SoftDrawContext::PolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys)
{
    if (!pVecs || !counts || nPolys == 0)
        return true;
    PLock lock(*this);
    // All rings go through one edge table, so the fill mode counts crossings across rings: under
    // fmAlternate a ring inside another leaves a hole.
    FillWithBrush(false, [&](PScanFn scanFn, PEdgeFn edgeFn, PBrushParam param) {
        FillPolyPolygon(pVecs, counts, nPolys, scanFn, edgeFn, param);
    });
    if (Current().PenStyle != psNull)
        PolyPolyline(pVecs, counts, nPolys);
    return true;
}

bool SoftDrawContext::PrepareFillPolygon(const Vec2<int>* pVecs, uint32 nVecs, uint16* pDepths, Vec2<int>* extra)
{
    if (!pVecs || nVecs == 0)
        return true;
    PZ_ASSERT(pVecs[0] == pVecs[nVecs - 1]);
    PLock lock(*this);
    FillWithBrush(false, [&](PScanFn scanFn, PEdgeFn edgeFn, PBrushParam param) {
        FillPolygon(pVecs, nVecs, scanFn, edgeFn, param, pDepths, extra);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scan loops

bool SoftDrawContext::StartFill(Envelope<int>& box, int32& top, uint32 edges)
{
    // Saved before SetIntersection moves box.top: ScanRows needs the unclipped top to know whether
    // edges may begin above the first row.
    top = box.top;
    // Without pixels the clip is (0, 0, 0, 0), which a box at the origin still meets.
    if (!IsValid() || GetWidth() <= 0 || GetHeight() <= 0 || !box.SetIntersection(m_ClipRect))
        return false;
    m_Edges.clear();
    m_ActiveEdges.clear();
    if (m_Edges.capacity() < edges)
        m_Edges.reserve(edges);
    if (m_ActiveEdges.capacity() < edges / 2)
        m_ActiveEdges.reserve(edges / 2);
    return true;
}

void SoftDrawContext::AddSide(const Vec2<int>* pVecs, uint32 i, const Envelope<int>& box, PScanFn scanFn,
                              PBrushParam param)
{
    const Vec2<int>& a = pVecs[i];
    const Vec2<int>& b = pVecs[i + 1];
    // Horizontal sides stay out of the table, where their zero nDy would be a divisor.
    if (a.y != b.y) {
        if (std::min(a.y, b.y) <= box.bottom && std::max(a.y, b.y) >= box.top) {
            PEdge e;
            e.nYMin = std::min(a.y, b.y);
            e.nIdx = i;
            m_Edges.push_back(e);
        }
    } else if (m_RenderQuality == qNormal && box.top <= a.y && a.y < box.bottom) {
        (this->*scanFn)(std::min(a.x, b.x), std::max(a.x, b.x), a.y, box, param);
    }
}

void SoftDrawContext::ScanRows(const Vec2<int>* pVecs, Envelope<int>& box, int32 top, PEdgeFn edgeFn,
                               PBrushParam param, uint16* pDepths, Vec2<int>* extra)
{
    pz::hsort(m_Edges.begin(), m_Edges.end(), &SoftDrawContext::SortEdges);
    m_pNextEdge = m_Edges.begin();
    int32 y = box.top;
    // UpdateActiveEdgesList activates only edges whose upper end is exactly on the given row. That
    // is enough when the shape begins inside the clip; when it begins above, the edges already
    // under way must be entered at their crossing with row y.
    if (top < m_ClipRect.top)
        SetInitialActiveEdgesList(pVecs, y, pDepths, extra);
    else
        UpdateActiveEdgesList(pVecs, y, pDepths, extra);
    const bool alternate = Current().FillMode == fmAlternate;
    for (; y <= box.bottom; ++y) {
        const std::size_t n = m_ActiveEdges.size();
        // Fetched again for each row, since activating edges can move the array's storage.
        const PActiveEdge* edges = m_ActiveEdges.data();
        if (alternate) {
            for (std::size_t j = 0; j + 1 < n; j += 2)
                (this->*edgeFn)(edges[j], edges[j + 1], y, box, param);
        } else if (n > 1) {
            // Directions are counted relative to the first edge, which opens with 1. Directions
            // down, down, up, up give 1, 2, 1, 0, so all three spans are drawn, where alternate
            // mode would skip the middle one.
            int winding = 1;
            for (std::size_t j = 0; j + 1 < n; ++j) {
                if (winding != 0)
                    (this->*edgeFn)(edges[j], edges[j + 1], y, box, param);
                winding += edges[j + 1].bDown == edges[0].bDown ? 1 : -1;
            }
        }
        UpdateActiveEdgesList(pVecs, y + 1, pDepths, extra);
    }
}

void SoftDrawContext::FillPolygon(const Vec2<int>* pVecs, uint32 nVecs, PScanFn scanFn, PEdgeFn edgeFn,
                                  PBrushParam param, uint16* pDepths, Vec2<int>* extra)
{
    if (!pVecs || nVecs == 0)
        return;
    Envelope<int> box;
    box.Compute(pVecs, nVecs);
    int32 top;
    if (!StartFill(box, top, nVecs))
        return;
    for (uint32 i = 0; i + 1 < nVecs; ++i)
        AddSide(pVecs, i, box, scanFn, param);
    ScanRows(pVecs, box, top, edgeFn, param, pDepths, extra);
}

void SoftDrawContext::FillPolyPolygon(const Vec2<int>* pVecs, const uint32* counts, uint32 nPolys, PScanFn scanFn,
                                      PEdgeFn edgeFn, PBrushParam param)
{
    if (!pVecs || !counts || nPolys == 0)
        return;
    Envelope<int> box;
    uint32 total = 0;
    for (uint32 k = 0; k < nPolys; ++k) {
        box.Extend(pVecs + total, counts[k]);
        total += counts[k];
    }
    if (total == 0)
        return;
    int32 top;
    if (!StartFill(box, top, total))
        return;
    uint32 first = 0;
    for (uint32 k = 0; k < nPolys; ++k) {
        // The bound keeps a ring's last point from being joined to the next ring's first: counts 4
        // and 5 give sides 0 to 2 and 4 to 7. A count of zero adds none.
        for (uint32 i = first; i + 1 < first + counts[k]; ++i)
            AddSide(pVecs, i, box, scanFn, param);
        first += counts[k];
    }
    ScanRows(pVecs, box, top, edgeFn, param, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The active edge table

void SoftDrawContext::Activate(const Vec2<int>* pVecs, const PEdge& edge, uint16* pDepths)
{
    const uint32 i = edge.nIdx;
    const bool down = pVecs[i].y < pVecs[i + 1].y;
    const Vec2<int>& u = down ? pVecs[i] : pVecs[i + 1];
    const Vec2<int>& l = down ? pVecs[i + 1] : pVecs[i];
    PActiveEdge a;
    a.nYMax = l.y;
    a.nX = u.x;
    a.nDx = l.x - u.x;
    a.nDy = l.y - u.y;
    a.nErr = 0;
    a.bDown = down ? 1 : 0;
    a.nX1024 = u.x * 1024;
    a.nDx1024 = int32((int64(a.nDx) * 1024) / a.nDy);
    a.currentZ = a.c1 = a.c2 = 0;
    a.dz = 0;
    if (pDepths) {
        const SoftDrawContext::PEdge* eit = &edge;
        const uint32 du = pDepths[down ? i : i + 1], dl = pDepths[down ? i + 1 : i];
        PZ_ASSERT(pDepths[ eit->nIdx ] > 0);
        PZ_ASSERT(pDepths[ eit->nIdx + 1 ] > 0);
        PActiveEdge& ActiveEdge = a;
        // The depth on row y is c2 / ((nYMax - y) * dz + c1), which makes its reciprocal linear in
        // y. With nDy 4, du 100 and dl 300, c1 is 400, c2 120000 and dz 200; two rows down that is
        // 120000 / 800 = 150, not the 200 of a linear blend.
        ActiveEdge.c1 = uint32(a.nDy) * du;
        PZ_ASSERT(ActiveEdge.c1 < (1 << 27));
        if (down)
            PZ_ASSERT((int64)ActiveEdge.c1 * pDepths[ eit->nIdx + 1 ] < (int64)(uint32)0xffffffff);
        else
            PZ_ASSERT((int64)ActiveEdge.c1 * pDepths[ eit->nIdx ] < (int64)(uint32)0xffffffff);
        a.c2 = a.c1 * dl;
        a.dz = int32(dl) - int32(du);
        a.currentZ = du;
    }
    m_ActiveEdges.push_back(a);
}

void SoftDrawContext::UpdateActiveEdgesList(const Vec2<int>* pVecs, int32 y, uint16* pDepths, Vec2<int>*)
{
    bool unordered = false;
    std::size_t kept = 0;
    PActiveEdge* edges = m_ActiveEdges.data();
    const std::size_t n = m_ActiveEdges.size();
    for (std::size_t j = 0; j < n; ++j) {
        // Stepped in place: copying the record out and back costs more than the step.
        PActiveEdge& e = edges[j];
        // The lower end is excluded, so where one edge ends and the next begins on the same row,
        // only the new one counts.
        if (e.nYMax <= y)
            continue;
        if (e.nDx != 0) {
            e.nErr += e.nDx;
            // Steep edges move a pixel or two a row: a few subtractions beat a division.
            if (e.nDx > 0) {
                // Subtracting one before the division leaves a remainder from 1 to nDy, just as
                // the loop below does: nErr 15 with nDy 3 takes 4 steps and leaves 3.
                if (e.nErr > 4 * int64(e.nDy)) {
                    const int32 steps = (e.nErr - 1) / e.nDy;
                    e.nErr -= steps * e.nDy;
                    e.nX += steps;
                }
                for (; e.nErr > e.nDy; ++e.nX)
                    e.nErr -= e.nDy;
            } else {
                // Here the steps round up, leaving 0 to nDy - 1: nErr -14 with nDy 3 takes 5 steps
                // and leaves 1.
                if (e.nErr < -4 * int64(e.nDy)) {
                    const int32 steps = (-e.nErr + e.nDy - 1) / e.nDy;
                    e.nErr += steps * e.nDy;
                    e.nX -= steps;
                }
                for (; e.nErr < 0; --e.nX)
                    e.nErr += e.nDy;
            }
            // nDx1024 is truncated, so its sum drifts from the exact position. The clamp holds it
            // inside column nX, which the antialiased walk relies on when it takes the fraction as
            // nX1024 - 1024 * nX.
            e.nX1024 = std::min(std::max(e.nX1024 + e.nDx1024, e.nX * 1024), e.nX * 1024 + 1023);
        }
        if (pDepths) {
            // A negative dz wraps in unsigned arithmetic, and adding c1 wraps it back to the true
            // positive sum.
            const uint32 d = uint32((e.nYMax - y) * e.dz) + e.c1;
            if (d != 0)
                e.currentZ = e.c2 / d;
        }
        // Comparing each survivor with the one before it is enough to detect crossed edges, so
        // rows without crossings or new edges need no sort.
        if (kept > 0 && SortActiveEdges(e, edges[kept - 1]))
            unordered = true;
        if (kept != j)
            edges[kept] = e;
        ++kept;
    }
    m_ActiveEdges.truncate(kept);
    bool activated = false;
    // New edges join after the stepping loop because they already stand at their upper end on this
    // row; stepping them too would put them one row ahead.
    if (m_pNextEdge && m_pNextEdge != m_Edges.end()) {
        PEdge* end = m_Edges.end();
        PEdge* from = m_pNextEdge;
        // The edges of this row: the equal range of nYMin == y, found by bisection.
        PEdge* lo = from;
        for (std::ptrdiff_t count = end - from; count > 0;) {
            const std::ptrdiff_t half = count / 2;
            if (lo[half].nYMin < y) {
                lo += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        PEdge* hi = lo;
        while (hi != end && hi->nYMin == y)
            ++hi;
        for (PEdge* it = lo; it != hi; ++it)
            Activate(pVecs, *it, pDepths);
        activated = hi != lo;
        m_pNextEdge = hi;
    }
    if (activated || unordered)
        pz::hsort(m_ActiveEdges.begin(), m_ActiveEdges.end(), &SoftDrawContext::SortActiveEdges);
}

void SoftDrawContext::SetInitialActiveEdgesList(const Vec2<int>* pVecs, int32 y, uint16* pDepths, Vec2<int>*)
{
    PEdge* it = m_Edges.begin();
    for (; it != m_Edges.end() && it->nYMin <= y; ++it) {
        const uint32 i = it->nIdx;
        const bool down = pVecs[i].y < pVecs[i + 1].y;
        const Vec2<int>& u = down ? pVecs[i] : pVecs[i + 1];
        const Vec2<int>& l = down ? pVecs[i + 1] : pVecs[i];
        if (!(u.y <= y && y < l.y))
            continue;
        // Interpolates the crossing with row y. From (0, -10) to (20, 10) at y = 0, num is 200 and
        // the height 20, giving column 10.
        const float num = float(u.x) * float(l.y - y) - float(l.x) * float(u.y - y);
        const int32 xy = int32(num / (float(l.y) - float(u.y)));
        PActiveEdge a;
        a.nYMax = l.y;
        // The edge is restarted from (xy, y) with the rest of its run and height, so it still
        // heads for its true lower end.
        a.nX = xy;
        a.nDx = l.x - xy;
        a.nDy = l.y - y;
        a.nErr = 0;
        a.bDown = down ? 1 : 0;
        a.nX1024 = xy * 1024;
        a.nDx1024 = int32((int64(a.nDx) * 1024) / a.nDy);
        a.currentZ = a.c1 = a.c2 = 0;
        a.dz = 0;
        if (pDepths) {
            const uint32 du = pDepths[down ? i : i + 1], dl = pDepths[down ? i + 1 : i];
            PActiveEdge& ActiveEdge = a;
            ActiveEdge.currentZ = du;
            PZ_ASSERT(ActiveEdge.currentZ > 0);
            // Depth uses the full height, unlike nDy above, because du belongs to the real upper
            // end and not to row y.
            ActiveEdge.c1 = uint32(l.y - u.y) * du;
            PZ_ASSERT(ActiveEdge.c1 < (1 << 27));
            a.c2 = a.c1 * dl;
            a.dz = int32(dl) - int32(du);
            const uint32 d = uint32((l.y - y) * a.dz) + a.c1;
            a.currentZ = d != 0 ? a.c2 / d : du;
        }
        m_ActiveEdges.push_back(a);
    }
    while (it != m_Edges.end() && it->nYMin <= y)
        ++it;
    m_pNextEdge = it;
    if (m_ActiveEdges.size() >= 2)
        pz::hsort(m_ActiveEdges.begin(), m_ActiveEdges.end(), &SoftDrawContext::SortActiveEdges);
}

} // namespace pz

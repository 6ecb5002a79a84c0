// The hit test of a marker collection core: three searches over the markers, the last added
// first, so that of equally near coordinates the newest marker wins. While no marker changes, a
// tap visits only the markers that the collection's index finds under it, in that same order.
#include <Engine/ApiImpl/MarkerCollectionCore.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qorImpl {

namespace {

using TPoint = pz::Vec2<int>;
using TPointD = pz::Vec2<double>;
using TEnvelope = pz::Envelope<int>;

constexpr uint64_t kFar = std::numeric_limits<uint64_t>::max();

int MetresBetween(const TPoint& a, const TPoint& b)
{
    return static_cast<int>(CWGS84Utils::GetGlobalDistMWGS84(a, b));
}

// Halves away from zero; a square beyond 64 bits is as far as can be.
uint64_t RoundedSquare(double square)
{
    const double r = std::round(square);
    return r >= 18446744073709551615.0 ? kFar : static_cast<uint64_t>(r);
}

// The line of a long part is measured only when one of its segments (a ring's closing one too)
// comes near the area at all.
bool SegmentMeets(const CMarkerCore::TPart& part, unsigned n, bool ring, const TEnvelope& area)
{
    const pz::vector<TPoint>& p = part.coordinates;
    for (unsigned k = 0; k + 1 < n; ++k)
        if (TEnvelope(p[k], p[k + 1]).Intersect(area))
            return true;
    return ring && TEnvelope(p[n - 1], p[0]).Intersect(area);
}

struct TLineCandidate {
    uint64_t square = kFar;
    unsigned marker = 0;
    int part = 0;
    unsigned segment = 0;
    TPointD point;
};

} // namespace

// walk(visit) calls visit(i) for the markers from the last to the first, all of them or those whose
// area meets the area (the others are passed over below anyway).
template <class Walk>
void CMarkerCollectionCore::Search(const TEnvelope& area, const TMatchCallback& callback, const CMarkerCore* excluded,
                                   Walk walk) const
{
    // Summed in 64 bits: the sum of two far corners does not fit an int.
    const TPoint centre(static_cast<int>((static_cast<int64_t>(area.left) + area.right) / 2),
                        static_cast<int>((static_cast<int64_t>(area.top) + area.bottom) / 2));

    // The nearest coordinate inside the half-open area.
    uint64_t bestSquare = kFar;
    const CMarkerCore* coordinateCore = nullptr;
    TMatchDetails coordinate{};
    walk([&](unsigned i) {
        const CMarkerCore* core = m_markers[i].GetCore();
        if (!core || core == excluded || !core->m_area.Intersect(area))
            return;
        for (size_t k = 0; k < core->m_parts.size(); ++k) {
            const CMarkerCore::TPart& part = core->m_parts[k];
            if (!part.envelope.Intersect(area))
                continue;
            for (unsigned j = 0, n = part.Size(); j < n; ++j) {
                const TPoint& p = part.coordinates[j];
                if (!area.PointInEnvelope(p))
                    continue;
                const uint64_t d = pz::Geometry2D<int>::SquareDistance(centre, p);
                if (d < bestSquare) {
                    bestSquare = d;
                    coordinateCore = core;
                    coordinate = TMatchDetails{MatchCoordinate, static_cast<int>(i), static_cast<int>(k),
                                               static_cast<int>(j), 0, p};
                }
            }
        }
    });
    if (coordinateCore) {
        coordinate.distance = MetresBetween(centre, coordinate.position);
        callback(m_markers[static_cast<unsigned>(coordinate.markerIndex)], coordinate);
    }
    if (m_markerType <= qor::MT_Point)
        return;

    const bool polygons = m_markerType == qor::MT_Polygon;
    const int64_t tolerance = std::max(std::llabs(static_cast<int64_t>(area.right) - area.left),
                                       std::llabs(static_cast<int64_t>(area.bottom) - area.top));
    const uint64_t lineLimit = static_cast<uint64_t>((tolerance >> 1) * (tolerance >> 1));
    const TPointD c(centre.x, centre.y);
    TLineCandidate line;
    pz::vector<TPointD> points;
    walk([&](unsigned i) {
        const CMarkerCore* core = m_markers[i].GetCore();
        if (!core || core == excluded || core == coordinateCore || !core->m_area.Intersect(area))
            return;
        for (size_t k = 0; k < core->m_parts.size(); ++k) {
            const CMarkerCore::TPart& part = core->m_parts[k];
            const unsigned n = part.Size();
            // An empty part has the all-zero envelope: it would meet any area around the origin.
            if (n == 0 || !part.envelope.Intersect(area))
                continue;
            const bool measure = n < 3 || SegmentMeets(part, n, polygons, area);
            const bool inside = polygons && n >= 3;
            if (!measure && !inside)
                continue;
            points.resize(n);
            for (unsigned j = 0; j < n; ++j)
                points[j] = TPointD(part.coordinates[j].x, part.coordinates[j].y);
            if (measure) {
                unsigned segment = 0;
                // A lone point is its own nearest point (the polyline search has no segment for it).
                const TPointD q = n == 1 ? points[0]
                                         : pz::Geometry2D<double>::PolylinePoint(points.data(), n, c, &segment, false);
                const uint64_t d = RoundedSquare(pz::Geometry2D<double>::SquareDistance(c, q));
                if (d <= lineLimit && d < line.square)
                    line = TLineCandidate{d, i, static_cast<int>(k), segment, q};
            }
            if (inside && pz::Geometry2D<double>::PointInPolygon(points.data(), n, c))
                callback(m_markers[i], TMatchDetails{MatchInside, static_cast<int>(i), static_cast<int>(k), 0, 0, centre});
        }
    });
    if (line.square == kFar)
        return;
    const TPoint nearest(static_cast<int>(line.point.x), static_cast<int>(line.point.y));
    callback(m_markers[line.marker], TMatchDetails{MatchSegment, static_cast<int>(line.marker), line.part,
                                                   static_cast<int>(line.segment), MetresBetween(centre, nearest),
                                                   nearest});
}

pz::shared_ptr<const CMarkerHitIndex> CMarkerCollectionCore::CurrentHitIndex() const
{
    const uint64_t edits = MarkerEditCount();
    pz::ThreadSyncLock lock(m_hitSync);
    if (m_hitIndex && m_hitIndexEdits == edits)
        return m_hitIndex;
    m_hitIndex.reset();
    if (m_hitSeenEdits != edits) {
        m_hitSeenEdits = edits;
        m_hitScans = 0;
    }
    if (m_hitScans < kHitScansBeforeIndex) {
        ++m_hitScans;
        return m_hitIndex;
    }
    pz::shared_ptr<CMarkerHitIndex> made = pz::make_shared<CMarkerHitIndex>();
    // Without memory the taps walk every marker, as before an index existed.
    if (!made || !made->Build(m_markers))
        return m_hitIndex;
    m_hitIndex = made;
    m_hitIndexEdits = edits;
    return m_hitIndex;
}

void CMarkerCollectionCore::HitTest(const TEnvelope& area, const TMatchCallback& callback,
                                    const CMarkerCore* excluded) const
{
    const pz::shared_ptr<const CMarkerHitIndex> index = CurrentHitIndex();
    pz::vector<unsigned> found;
    if (!index || !index->Select(area, found)) {
        HitTestByScan(area, callback, excluded);
        return;
    }
    // The callback may not edit the collection, so the candidates stay those of the list.
    Search(area, callback, excluded, [&found](auto visit) {
        for (unsigned i : found)
            visit(i);
    });
}

void CMarkerCollectionCore::HitTestByScan(const TEnvelope& area, const TMatchCallback& callback,
                                          const CMarkerCore* excluded) const
{
    const unsigned count = static_cast<unsigned>(m_markers.size());
    Search(area, callback, excluded, [count](auto visit) {
        for (unsigned i = count; i-- > 0;)
            visit(i);
    });
}

} // namespace qorImpl

// Placing a point on a route link: the projection of a position and the point at a share of the
// link's length. They stand alone in their object so that a test program's doubles can take
// their place at link time.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Platform/Math/Math.h>

#include <algorithm>
#include <new>

namespace {

// One record per thread: the routing worker (erase, merge) and the API thread's queries match
// at the same time, and each reads back only its own match.
CRDMatchInformation& ThreadMatch()
{
    static thread_local CRDMatchInformation record;
    return record;
}

// Every match starts from nothing matched, with its own flags.
CRDMatchInformation& StartMatch(uint32 flags)
{
    CRDMatchInformation& m = ThreadMatch();
    m.Reset();
    m.m_nFlags = flags;
    return m;
}

enum : uint32 {
    kCoordinate = 0x1,
    kProjectedDistance = 0x2,
    kPartial = 0x4,
    kForwardAngle = 0x8,
    kReverseAngle = 0x10,
    kRatioOnly = 0x20,
    kSegment = 0x40,
};

double Distance(const ICoordinate& a, const ICoordinate& b)
{
    double d = 0.0;
    pz::Math<double>::GetDistWGS84(a.Vec2d(), b.Vec2d(), d);
    return d;
}

double Bearing(const ICoordinate& from, const ICoordinate& to)
{
    double angle = 0.0;
    pz::Math<double>::GetAngleWGS84(from.Vec2d(), to.Vec2d(), angle);
    return angle < 0.0 ? angle + 360.0 : angle;
}

// What both forms store once they know the point, its segment and its distance from the start.
void Store(const CRDRouteLink& link, CRDMatchInformation& m, uint32 flags, const CCoordinate& point, uint32 segment,
           const ICoordinate& a, const ICoordinate& b, double partial, double projected)
{
    if (flags & (kPartial | kRatioOnly)) {
        const uint32 total = link.m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll);
        // A stored distance shorter than the geometry still gives at most the whole link.
        m.m_dRatio = total ? std::min(partial / double(total), 1.0) : (partial > 0.0 ? 1.0 : 0.0);
    }
    if (flags & kPartial) {
        m.m_dPartialDistanceM = partial;
        // A link without speed would give an infinite time, which later queries make integers.
        const double speed = link.m_attributes.GetSpeedMS();
        m.m_dPartialTimeS = speed > 0.0 ? partial / speed : 0.0;
        m.m_bValid = true;
    }
    if (flags & kCoordinate) {
        m.m_projectedCoordinate = point;
        m.m_bValid = true;
    }
    if (flags & kSegment) {
        m.m_nSegment = segment;
        m.m_bValid = true;
    }
    if (flags & kForwardAngle) {
        m.m_dForwardAngle = Bearing(a, b);
        m.m_bValid = true;
    }
    if (flags & kReverseAngle) {
        m.m_dReverseAngle = Bearing(b, a);
        m.m_bValid = true;
    }
    if (flags & kProjectedDistance) {
        m.m_dProjectedDistanceM = projected;
        m.m_bValid = true;
    }
}

} // namespace

const CRDMatchInformation& CRDRouteLink::GetMatchInformation() const { return ThreadMatch(); }

bool CRDRouteLink::Match(const ICoordinate& coordinate, const CDBTools*, uint32 flags) const
{
    CRDMatchInformation& m = StartMatch(flags);
    const size_t n = m_geometryRaw.size();
    if (n < 2)
        return false;
    double best = 2147483647.0, running = 0.0, bestPartial = 0.0;
    uint32 segment = 0, bestSegment = 0;
    size_t bestK = n;
    // The nearest point is stored once: a coordinate's assignments only add flags, so an
    // earlier candidate's altitude flag would outlive it.
    CCoordinate bestPoint;
    for (size_t k = 0; k + 1 < n; ++k) {
        const ICoordinate& a = *m_geometryRaw[k];
        const ICoordinate& b = *m_geometryRaw[k + 1];
        const double length = Distance(a, b);
        if (length == 0.0)
            continue;
        CCoordinate point;
        point.AssignOnSegment(a, b, coordinate);
        const double d = Distance(coordinate, point);
        // Strictly nearer: a tie stays with the earlier segment.
        if (d < best) {
            best = d;
            bestK = k;
            bestSegment = segment;
            bestPartial = running + Distance(a, point);
            bestPoint.~CCoordinate();
            ::new (static_cast<void*>(&bestPoint)) CCoordinate(point);
        }
        ++segment;
        running += length;
    }
    if (bestK < n)
        Store(*this, m, flags, bestPoint, bestSegment, *m_geometryRaw[bestK], *m_geometryRaw[bestK + 1], bestPartial,
              best);
    return true;
}

bool CRDRouteLink::Match(double ratio, uint32 flags) const
{
    CRDMatchInformation& m = StartMatch(flags);
    const size_t n = m_geometryRaw.size();
    if (n < 2)
        return false;
    pz::vector<double> lengths;
    lengths.reserve(n - 1);
    double total = 0.0;
    for (size_t k = 0; k + 1 < n; ++k) {
        lengths.push_back(Distance(*m_geometryRaw[k], *m_geometryRaw[k + 1]));
        total += lengths.back();
    }
    if (lengths.size() != n - 1)
        return false;
    const double t = ratio * total;
    double start = 0.0;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double length = lengths[k];
        if (start <= t && t <= start + length) {
            const ICoordinate& a = *m_geometryRaw[k];
            const ICoordinate& b = *m_geometryRaw[k + 1];
            CCoordinate point;
            point.AssignOnSegment(a, b, t - start, length);
            Store(*this, m, flags, point, uint32(k), a, b, t, 0.0);
            return true;
        }
        start += length;
    }
    return false;
}

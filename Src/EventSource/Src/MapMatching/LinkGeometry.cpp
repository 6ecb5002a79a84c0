// The geometric side of a matching link: whole links and stretches as path elements, points at a
// share of the length, distance to a position, and how connected links relate at a node.
#include <EventSource/MapMatching/Link.h>

#include <Platform/Math/Math.h>
#include <Platform/STL/stl_algo.h>

#include "ConnectionOrder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace esm {
namespace mm {

namespace {

// Above this a percentage is the last point (99.99999 in single precision).
constexpr float kLinkLastPercent = 99.99999f;
constexpr double kLinkDegToRad = 0.017453292519943295;
// (latitude, longitude) worked as one; the single-precision pair of the distance's squares.
typedef double TLinkLane2 __attribute__((vector_size(16)));
typedef float TLinkLane2F __attribute__((vector_size(8)));
// A link end this near to a node is the end at that node.
constexpr float kLinkNodeM = 0.05f;

// Percentage (single precision) of x between a and b, applied to the points in double.
TLatLon InterpolateStretch(const TLatLon& p, const TLatLon& q, float x, float a, float b)
{
    const double t = static_cast<double>(x - a) / static_cast<double>(b - a);
    return TLatLon(p.m_lat + (q.m_lat - p.m_lat) * t, p.m_lon + (q.m_lon - p.m_lon) * t);
}

// The segment of a radian polyline holding pct, found as the position on a link finds it: the
// index of its first point and its share, or -1 when none brackets pct.
int FindLinkSegment(const pz::vector<TLatLon>& rad, float total, float pct, float& share)
{
    float e = 0.0f;
    for (size_t i = 0; i + 1 < rad.size(); ++i) {
        const float l = e + rad[i].DistanceTo(rad[i + 1]) * 100.0f / total;
        // A segment of no length is passed over.
        if (l - e < kEpsilon)
            continue;
        if ((pct - l) * (pct - e) < kEpsilon) {
            share = (pct - e) / (l - e);
            return static_cast<int>(i);
        }
        e = l;
    }
    return -1;
}

pz::vector<TLatLon> LinkShapeToRad(const pz::vector<TLatLon>& degrees)
{
    pz::vector<TLatLon> rad;
    rad.reserve(degrees.size());
    for (const TLatLon& p : degrees)
        rad.push_back(p.toRad());
    return rad;
}

float PolylineLength(const pz::vector<TLatLon>& rad)
{
    float total = 0.0f;
    for (size_t i = 0; i + 1 < rad.size(); ++i)
        total += rad[i].DistanceTo(rad[i + 1]);
    return total;
}

TLatLon PointAlong(const TLatLon& p, const TLatLon& q, float share)
{
    return TLatLon(p.m_lat + (q.m_lat - p.m_lat) * share, p.m_lon + (q.m_lon - p.m_lon) * share);
}

// A shape (degrees) as path elements of the link: appended in order, or inserted reversed ahead
// of what `out` held; the elements of the first and last shape point marked as asked.
void AppendLinkElements(const pz::vector<TLatLon>& shape, uint64 linkId, bool forward, bool markFirst, bool markLast,
                        pz::vector<TPathElement>& out)
{
    const size_t n = shape.size();
    if (n == 0)
        return;
    pz::vector<TPathElement> elements;
    elements.resize(n);
    if (elements.size() != n)
        return;
    for (size_t i = 0; i < n; ++i)
        elements[forward ? i : n - 1 - i].m_pathPos = TLatLonEx(shape[i].toRad(), linkId, forward);
    elements[forward ? 0 : n - 1].m_isPathEnd = markFirst;
    elements[forward ? n - 1 : 0].m_isPathEnd |= markLast;
    if (forward)
        out.insert(out.end(), elements.begin(), elements.end());
    else
        out.insert(out.begin(), elements.begin(), elements.end());
}

bool RoadTypeCounterparts(uint8 a, uint8 b)
{
    return std::max(a, b) - std::min(a, b) == 8 && std::min(a, b) <= 4;
}

} // namespace

void TLink::ComputeGeometry(bool forward, pz::vector<TPathElement>& out) const
{
    AppendLinkElements(m_points, m_linkId, forward, m_startLinks.empty(), m_endLinks.empty(), out);
}

void TLink::ComputeGeometry(float from, float to, pz::vector<TPathElement>& out) const
{
    if (from <= kEpsilon && to >= kLinkLastPercent) {
        ComputeGeometry(true, out);
        return;
    }
    if (to <= kEpsilon && from >= kLinkLastPercent) {
        ComputeGeometry(false, out);
        return;
    }

    const bool forward = to > from;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    const size_t n = m_points.size();

    pz::vector<float> cumulative;
    cumulative.reserve(n);
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            total += m_points[i - 1].toRad().DistanceTo(m_points[i].toRad());
        cumulative.push_back(total);
    }
    if (total < kEpsilon) {
        ComputeGeometry(forward, out);
        return;
    }
    for (float& c : cumulative)
        c = std::min(100.0f, std::max(0.0f, c * 100.0f / total));

    pz::vector<TLatLon> stretch;
    for (size_t i = 0; i + 1 < n; ++i) {
        const float a = cumulative[i];
        const float b = cumulative[i + 1];
        const TLatLon& p = m_points[i];
        const TLatLon& q = m_points[i + 1];
        if (lo > b || a > hi)
            continue;
        if (a >= lo && b <= hi) {
            stretch.push_back(p);
        } else if (a <= lo && b >= hi) {
            stretch.push_back(InterpolateStretch(p, q, lo, a, b));
            stretch.push_back(InterpolateStretch(p, q, hi, a, b));
            break;
        } else if (a < lo) {
            if (lo > kEpsilon)
                stretch.push_back(InterpolateStretch(p, q, lo, a, b));
        } else {
            stretch.push_back(p);
            // The last point itself follows the walk.
            if (hi < kLinkLastPercent)
                stretch.push_back(InterpolateStretch(p, q, hi, a, b));
        }
    }
    if (hi > kLinkLastPercent)
        stretch.push_back(m_points[n - 1]);
    if (stretch.empty())
        return;

    // A cut end counts as an end without connections, so that the element there is held; which
    // end is cut is told by from and to, not by the stretch's lower and upper ends.
    AppendLinkElements(stretch, m_linkId, forward, from > kEpsilon || m_startLinks.empty(),
                   to < kLinkLastPercent || m_endLinks.empty(), out);
}

bool TLink::GetPositionOnLink(float pct, bool forward, TLatLonEx& pos, float& course) const
{
    pos = TLatLonEx();
    course = 0.0f;
    const size_t n = m_points.size();
    if (n < 2)
        return false;
    pos = TLatLonEx((pct < 50.0f ? m_points[0] : m_points[n - 1]).toRad(), m_linkId, true);

    auto courseOf = [forward](const TLatLon& p, const TLatLon& q) { return forward ? p.CourseTo(q) : q.CourseTo(p); };
    if (pct < kEpsilon) {
        course = courseOf(m_points[0].toRad(), m_points[1].toRad());
        return true;
    }
    if (pct > kLinkLastPercent) {
        course = courseOf(m_points[n - 2].toRad(), m_points[n - 1].toRad());
        return true;
    }

    const pz::vector<TLatLon> rad = LinkShapeToRad(m_points);
    const float total = PolylineLength(rad);
    if (total < kEpsilon)
        return false;
    float share = 0.0f;
    const int i = FindLinkSegment(rad, total, pct, share);
    if (i >= 0) {
        static_cast<TLatLon&>(pos) = PointAlong(rad[i], rad[i + 1], share);
        course = courseOf(rad[i], rad[i + 1]);
    }
    return true;
}

bool TLink::GetPositionOnLink(float pct, TLatLon& pos) const
{
    if (m_points.empty())
        return false;
    return GetPointOnGeometry(LinkShapeToRad(m_points), pct, pos);
}

bool TLink::GetPointOnGeometry(const pz::vector<TLatLon>& points, float pct, TLatLon& out)
{
    if (points.empty())
        return false;
    if (pct < kEpsilon) {
        out = points.front();
        return true;
    }
    if (pct > kLinkLastPercent) {
        out = points.back();
        return true;
    }
    if (points.size() < 2)
        return false;
    const float total = PolylineLength(points);
    if (total < kEpsilon)
        return false;
    float share = 0.0f;
    const int i = FindLinkSegment(points, total, pct, share);
    if (i >= 0)
        out = PointAlong(points[i], points[i + 1], share);
    return true;
}

float TLink::DistToPoint(const TLatLon& pos) const
{
    const size_t n = m_points.size();
    // From the null point every segment measures FLT_MAX.
    if (n < 2 || pos.IsNull())
        return FLT_MAX;
    // The least DistanceToSegment over the segments, with the work shared between neighbours and
    // each (latitude, longitude) pair worked in one two-lane vector, operation for operation as
    // the scalar steps are (so the results are the same). Each foot point there takes the cached
    // cosine of the segment's first point, and its distance that of pos; while the link and pos
    // lie within the cache's tolerance (5 km, far beyond what matching measures) both are the
    // cosine the first point leaves cached, so one cosine serves the whole link.
    const double c = TLatLon::CosLatitude(m_points[0].m_lat * kLinkDegToRad);
    constexpr double R = TLatLon::kEarthRadius;
    constexpr double kSame = 8e-9;
    const float kNone = std::numeric_limits<float>::quiet_NaN();
    // Metres north and east per radian (multiplying by 1 changes nothing).
    const TLinkLane2 scale = {R, R};
    const TLinkLane2 east = {1.0, c};
    const TLinkLane2 at = {pos.m_lat, pos.m_lon};
    const TLinkLane2 toRad = {kLinkDegToRad, kLinkDegToRad};

    // A shape point in radians with the offsets from it to pos (north, east), which serve both
    // the foot point parameter of the segment it starts and, negated, the distance when the foot
    // point is the shape point itself; a null point measures nothing (FLT_MAX).
    struct TVertex {
        TLinkLane2 v, w;
        float square;
    };
    auto squareOf = [](TLinkLane2 offset) {
        const TLinkLane2F f = __builtin_convertvector(offset, TLinkLane2F);
        const TLinkLane2F s = f * f;
        return s[0] + s[1];
    };
    auto vertex = [&](const TLatLon& degrees) {
        TVertex x;
        x.v = TLinkLane2{degrees.m_lat, degrees.m_lon} * toRad;
        x.w = (at - x.v) * scale * east;
        x.square = std::fabs(x.v[0]) <= kEpsilon && std::fabs(x.v[1]) <= kEpsilon ? kNone : squareOf(x.w);
        return x;
    };

    // The root is approximate but within 1e-5: a segment whose squared distance lies this much
    // above the least cannot come out nearer, so the squares of a run of segments are kept and
    // only those near the least take the root.
    constexpr float kRootMargin = 1.0002f;
    constexpr size_t kRun = 64;
    float squares[kRun];
    float least = FLT_MAX;
    float best = FLT_MAX;
    TVertex p = vertex(m_points[0]);
    for (size_t from = 1; from < n; from += kRun) {
        const size_t to = std::min(n, from + kRun);
        for (size_t i = from; i < to; ++i) {
            const TVertex q = vertex(m_points[i]);
            const TLinkLane2 d = q.v - p.v;
            float square = p.square;
            if (std::fabs(d[0]) > kSame || std::fabs(d[1]) > kSame) {
                const TLinkLane2 ge = d * scale * east;
                const TLinkLane2 pg = p.w * ge;
                const TLinkLane2 gg = ge * ge;
                const double num = pg[0] + pg[1];
                const double den = gg[0] + gg[1];
                // Most segments lie wholly before or after the foot point: their parameter needs
                // no division. At or below 0 it gives p (a zero parameter adds nothing); well
                // above 1 it is q. Only near 1 does the single-precision rounding decide.
                if (num >= den * 1.000001) {
                    square = q.square;
                } else if (num > 0.0) {
                    const float t = static_cast<float>(num / den);
                    if (t > 1.0f) {
                        square = q.square;
                    } else {
                        const TLinkLane2 foot = p.v + static_cast<double>(t) * d;
                        square = kNone;
                        if (std::fabs(foot[0]) > kEpsilon || std::fabs(foot[1]) > kEpsilon)
                            square = squareOf((foot - at) * scale * east);
                    }
                }
            }
            p = q;
            least = std::min(least, square);
            squares[i - from] = square;
        }
        const float margin = least * kRootMargin;
        for (size_t k = 0; k < to - from; ++k)
            if (squares[k] <= margin)
                best = std::min(best, squares[k] * pz::Math<float>::FastInvSqrt(squares[k]));
    }
    return best;
}

namespace {

// The ends of each connected link from its shape as getGeometry gives it, asked afresh each time.
struct TFetchedEnds {
    TLink::TGeometryGetter& getGeometry;
    pz::vector<TLatLon> shape;
    TConnectionEnds ends;

    TConnectionEnds& operator()(uint64 id)
    {
        shape.clear();
        getGeometry(id, shape);
        ends = TConnectionEnds(shape);
        return ends;
    }
};

} // namespace

bool TLink::ArrangeDBConnectedLinks(TGeometryGetter getGeometry)
{
    return OrderLinkConnections(*this, TFetchedEnds{getGeometry, {}, {}});
}

bool TLink::ArrangeDBConnectedLinks_Array(TLatLon node, float outCourse, TGeometryGetter getGeometry,
                                          pz::vector<uint64>& links)
{
    OrderConnections(node, outCourse, TFetchedEnds{getGeometry, {}, {}}, links);
    return true;
}

bool TLink::CanProgress(pz::shared_ptr<TLink> next, bool atEnd) const
{
    if (next->m_points.empty())
        return false;
    const TLatLon p = (atEnd ? m_points.back() : m_points.front()).toRad();
    const bool along = p.DistanceTo(next->m_points.front().toRad()) < p.DistanceTo(next->m_points.back().toRad());
    return !(along ? next->m_oneWay == 2 : next->m_oneWay == 1);
}

bool TLink::CanContinueWith(pz::shared_ptr<TLink> next) const
{
    if (next->m_points.size() < 2)
        return false;
    const uint8 a = m_roadType;
    const uint8 b = next->m_roadType;
    if (std::max(a, b) - std::min(a, b) > 1 && !RoadTypeCounterparts(a, b))
        return false;
    if (m_oneWay == 0 || next->m_oneWay == 0)
        return true;
    // Entry and exit as each one-way link is travelled.
    auto entry = [](const TLink& l) { return (l.m_oneWay == 1 ? l.m_points.front() : l.m_points.back()).toRad(); };
    auto exit = [](const TLink& l) { return (l.m_oneWay == 1 ? l.m_points.back() : l.m_points.front()).toRad(); };
    return !(entry(*this) == entry(*next) || exit(*this) == exit(*next));
}

float TLink::IsExitOnRight(const TLink& other, const TLatLon& node) const
{
    // The course from the node along each link's first segment away from it.
    auto away = [&node](const TLink& l) {
        const size_t n = l.m_points.size();
        const TLatLon& p = l.m_points[0].toRad().DistanceTo(node) < kLinkNodeM ? l.m_points[1] : l.m_points[n - 2];
        return node.CourseTo(p.toRad());
    };
    return WrapCourseDiff(away(other) - away(*this)) > 0.0f ? 1.0f : 0.0f;
}

bool TLink::OneLinkOneRamp(pz::shared_ptr<TLink> other) const
{
    return RoadTypeCounterparts(m_roadType, other->m_roadType);
}

} // namespace mm
} // namespace esm

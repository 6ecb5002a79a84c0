// Point and polyline helpers on map coordinates.
#include <DBTools/HelperFunctions.h>

#include <Platform/Math/Geometry2D.h>

#include <cmath>

namespace {

typedef pz::Geometry2D<int> G;

constexpr double kDegreesPerRadian = 57.29577951308232;

// The segment before the last point; 0 for a polyline of fewer than two points.
int LastSegment(size_t count)
{
    return count >= 2 ? int(count - 2) : 0;
}

uint32 Length(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return uint32(G::Distance(a, b));
}

// from + (to - from) x t per coordinate, rounded half away from zero.
pz::Vec2<int> Along(const pz::Vec2<int>& from, const pz::Vec2<int>& to, double t)
{
    return pz::Vec2<int>(int(std::round(double(from.x) + (double(to.x) - double(from.x)) * t)),
                         int(std::round(double(from.y) + (double(to.y) - double(from.y)) * t)));
}

// from + (to - from) x t per coordinate with only the step rounded half away from zero: the
// result does not depend on which side of zero from lies.
pz::Vec2<int> Step(const pz::Vec2<int>& from, const pz::Vec2<int>& to, double t)
{
    return pz::Vec2<int>(from.x + int(std::round((double(to.x) - double(from.x)) * t)),
                         from.y + int(std::round((double(to.y) - double(from.y)) * t)));
}

} // namespace

int CHelperFunctions::_DistPointToLine(pz::Vec2<int> point, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int>& foot,
                                       int& footToA, int& footToB, int& length)
{
    foot = G::SegmentPoint(a, b, point);
    footToA = int(G::Distance(foot, a));
    footToB = int(G::Distance(foot, b));
    length = int(G::Distance(a, b));
    return int(G::Distance(foot, point));
}

double CHelperFunctions::_CalcArc(pz::Vec2<int> a, pz::Vec2<int> b, bool positive)
{
    // 32-bit differences, as the coordinates have them.
    const int32 dx = int32(uint32(b.x) - uint32(a.x)), dy = int32(uint32(b.y) - uint32(a.y));
    if (dx == 0)
        return dy < 0 ? 180.0 : 0.0;
    if (dy == 0)
        return dx > 0 ? 90.0 : positive ? 270.0 : -90.0;
    const double angle = std::atan2(double(dx), double(dy)) * kDegreesPerRadian;
    return positive && angle < 0 ? angle + 360.0 : angle;
}

double CHelperFunctions::_CalcLineRatio(pz::Vec2<int>* points, uint32 count, pz::Vec2<int> point, uint32 segment,
                                        float& segmentRatio)
{
    segmentRatio = 0;
    if (!points || segment >= count)
        return 0;
    uint32 before = 0;
    for (uint32 k = 0; k < segment; ++k)
        before += Length(points[k + 1], points[k]);
    const uint32 e = Length(point, points[segment]);
    const uint32 g = segment + 1 < count ? Length(points[segment + 1], points[segment]) : 0;
    if (g != 0)
        segmentRatio = float(e) / float(g);
    uint32 total = before;
    for (uint32 k = segment; k + 1 < count; ++k)
        total += Length(points[k + 1], points[k]);
    return total ? (double(before) + double(e)) / double(total) : 0;
}

template <class TPoints>
pz::Vec2<int> CHelperFunctions::_GetPointFromPercent(CWGS84Utils* utils, TPoints const& points, double percent, int& segment)
{
    const size_t count = points.size();
    segment = 0;
    if (count == 0)
        return pz::Vec2<int>(0, 0);
    if (percent >= 100) {
        segment = LastSegment(count);
        return points[count - 1];
    }
    if (percent == 0 || count == 1)
        return points[0];
    // Lengths on the plane, each point transformed once.
    pz::vector<double> lengths;
    lengths.reserve(count - 1);
    double total = 0;
    pz::Vec2<int> previous = utils->TransformWGS84ToPixel(points[0]);
    for (size_t k = 1; k < count; ++k) {
        const pz::Vec2<int> next = utils->TransformWGS84ToPixel(points[k]);
        const double dx = double(next.x) - previous.x, dy = double(next.y) - previous.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        lengths.push_back(length);
        total += length;
        previous = next;
    }
    if (total == 0 || lengths.size() != count - 1)
        return points[0];
    const double target = total * percent / 100;
    double start = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const double end = start + lengths[i];
        if (target < end) {
            // Only a negative percentage before a first segment of no length gets here with 0.
            if (lengths[i] == 0)
                break;
            segment = int(i);
            return Along(points[i], points[i + 1], (target - start) / lengths[i]);
        }
        start = end;
    }
    segment = LastSegment(count);
    return points[count - 1];
}

template pz::Vec2<int> CHelperFunctions::_GetPointFromPercent<pz::vector<pz::Vec2<int>>>(CWGS84Utils*,
                                                                                         pz::vector<pz::Vec2<int>> const&,
                                                                                         double, int&);
template pz::Vec2<int> CHelperFunctions::_GetPointFromPercent<pz::deque<pz::Vec2<int>>>(CWGS84Utils*,
                                                                                        pz::deque<pz::Vec2<int>> const&,
                                                                                        double, int&);

pz::Vec2<int> CHelperFunctions::_GetPointFromPercent(CWGS84Utils* utils, pz::Vec2<int> const* points, int count,
                                                     double percent, int& segment)
{
    pz::vector<pz::Vec2<int>> copy;
    if (points && count > 0)
        copy.assign(points, points + count);
    return _GetPointFromPercent(utils, copy, percent, segment);
}

pz::Vec2<int> CHelperFunctions::_GetPointFromDistanceMeters(CWGS84Utils*, pz::Vec2<int> const* points, int count, int meters,
                                                            int& segment, bool fromEnd)
{
    segment = 0;
    if (!points || count <= 0)
        return pz::Vec2<int>(0, 0);
    const size_t n = size_t(count);
    if (meters == 0) {
        if (!fromEnd)
            return points[0];
        segment = LastSegment(n);
        return points[n - 1];
    }
    double passed = 0;
    if (!fromEnd) {
        for (size_t k = 0; k + 1 < n; ++k) {
            const double length = CWGS84Utils::GetDistMFromWGS84(points[k], points[k + 1]);
            if (double(meters) < passed + length) {
                segment = int(k);
                return Step(points[k], points[k + 1], length > 0 ? (double(meters) - passed) / length : 0.0);
            }
            passed += length;
        }
        segment = LastSegment(n);
        return points[n - 1];
    }
    for (size_t k = n - 1; k-- > 0;) {
        const double length = CWGS84Utils::GetDistMFromWGS84(points[k], points[k + 1]);
        if (double(meters) < passed + length) {
            segment = int(k);
            return Step(points[k], points[k + 1], length > 0 ? (length - (double(meters) - passed)) / length : 0.0);
        }
        passed += length;
    }
    return points[0];
}

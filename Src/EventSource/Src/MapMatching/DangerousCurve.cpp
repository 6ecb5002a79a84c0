#include <EventSource/MapMatching/DangerousCurve.h>

#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

// pi - 0.026: a vertex angle beyond this in magnitude is a straight vertex.
constexpr double kStraight = 3.1155926530533513;
// A previous angle below this in magnitude (0 before the first turn) never reverses the turn.
constexpr double kReversalMin = 0.026;
constexpr float kReversalProduct = -1e-5f;
// Straight road after the first curve that ends the scan, metres.
constexpr float kStraightRunLimit = 10.5f;
// pi - 0.052: a curve whose mean vertex angle exceeds this is too gentle to advise on.
constexpr double kGentle = 3.0895926525169095;
constexpr float kNoAdvice = 999.0f;
constexpr float kReportBelow = 998.0f;

// One curve: the polyline points first..last, which are consecutive in the scan (a curve opens at
// a point and takes every following vertex up to the one that closes it), and its length.
struct TCurve {
    int first;
    int last;
    float length;
};

// Appends a recorded curve; false when the heap refused it (a curve left out could be the slowest
// one or the first, so the scan then has no answer).
inline bool Record(pz::vector<TCurve>& curves, const TCurve& curve)
{
    const size_t count = curves.size();
    curves.push_back(curve);
    return curves.size() > count;
}

inline TLatLon PointAt(const esm::datatypes::IGeoPolyline& polyline, int index)
{
    const esm::datatypes::IGeoCoordinate& c = polyline.GetCoords(index);
    return TLatLon(c.GetLatitude(), c.GetLongitude()).toRad();
}

// The advisory speed of one curve, m/s: the radius from the mean angle at its interior points and
// the mean spacing of all its points, for a polygon on a circle chord / (2 sin(turn / 2)).
// meanAngle gets the signed mean vertex angle.
float CurveSpeed(const esm::datatypes::IGeoPolyline& polyline, const TCurve& curve, double& meanAngle)
{
    const int m = curve.last - curve.first + 1;
    double angSum = 0;
    float lenSum = 0;
    TLatLon p0 = PointAt(polyline, curve.first);
    TLatLon p1 = PointAt(polyline, curve.first + 1);
    for (int k = 0; k <= m - 3; ++k) {
        const TLatLon p2 = PointAt(polyline, curve.first + k + 2);
        angSum += TLatLon::AngleBetween(p0, p1, p2);
        lenSum += p0.DistanceTo(p1);
        p0 = p1;
        p1 = p2;
    }
    // p1 is the last point, p0 the one before.
    const int c = m - 2;
    meanAngle = angSum / c;
    const float meanLen = (lenSum + p1.DistanceTo(p0)) / float(c + 1);
    const float half = static_cast<float>(meanAngle / 2);
    const float r = static_cast<float>(0.5 * meanLen / pz::Trig<float>::cos(half, pz::Trig<float>::eStandard));
    const float x = r * (r / 10000.0f + 4.3f);
    return 0.8f * (x * pz::Math<float>::FastInvSqrt(x)) - 0.01f * r;
}

} // namespace

bool GetUpcomingDangerousCurve(const esm::datatypes::IGeoPolyline& polyline, double lookAhead,
                               esm::mmutil::TDangerousCurve& curve)
{
    const int n = polyline.GetNumberOfCoordinates();
    if (n <= 2)
        return false;

    pz::vector<TCurve> curves;
    float total = 0, covered = 0, curveLen = 0, after = 0, prevAngle = 0;
    int open = -1; // first point of the open curve, -1 when none is open
    TLatLon a = PointAt(polyline, 0);
    TLatLon b = PointAt(polyline, 1);
    for (int i = 1; i <= n - 2; ++i) {
        const TLatLon c = PointAt(polyline, i + 1);
        // The angle before the distance: both read this thread's cosine cache, which keeps the
        // latitude of the call that refreshed it.
        const float angle = TLatLon::AngleBetween(a, b, c);
        const float seg = a.DistanceTo(b);
        a = b;
        b = c;
        total += seg;
        if (std::fabs(angle) > kStraight) {
            if (open >= 0) {
                covered += seg;
                curveLen += seg;
                if (!Record(curves, {open, i, curveLen}))
                    return false;
                curveLen = 0;
            }
            if (total > lookAhead)
                break;
            open = -1;
            if (!curves.empty()) {
                after += seg;
                covered += seg;
                if (after > kStraightRunLimit) {
                    covered -= after;
                    break;
                }
                prevAngle = angle;
            }
            continue;
        }
        // A turn that reaches the end of the polyline: what lies beyond is unknown, so nothing
        // found before counts either.
        if (i >= n - 2) {
            curves.clear();
            break;
        }
        if (open < 0)
            open = i - 1;
        curveLen += seg;
        covered += seg;
        if (std::fabs(prevAngle) >= kReversalMin && prevAngle * angle < kReversalProduct) {
            // The turn changed sides: the inflection point ends this curve and starts the next,
            // and its segment counts for both.
            if (!Record(curves, {open, i, curveLen}))
                return false;
            open = i;
            curveLen = seg;
            covered += seg;
        }
        prevAngle = angle;
    }

    float best = kNoAdvice;
    for (const TCurve& k : curves) {
        if (k.last - k.first + 1 < 3 || k.length < 1e-5f)
            continue;
        double meanAngle = 0;
        const float v = CurveSpeed(polyline, k, meanAngle);
        // A curve shorter than the straight run or too gentle leaves the advice as it was, so a
        // dangerous curve found earlier is never lost.
        if (!(after > k.length) && !(meanAngle > kGentle))
            best = std::min(v, best);
    }
    if (!(best < kReportBelow))
        return false;

    const TLatLon start = PointAt(polyline, curves.front().first).toDeg();
    const TLatLon end = PointAt(polyline, curves.back().last).toDeg();
    curve.m_startLat = start.m_lat;
    curve.m_startLon = start.m_lon;
    curve.m_endLat = end.m_lat;
    curve.m_endLon = end.m_lon;
    curve.m_curveLength = covered;
    curve.m_scannedDistance = total;
    curve.m_advisorySpeed = best;
    return true;
}

} // namespace mm
} // namespace esm

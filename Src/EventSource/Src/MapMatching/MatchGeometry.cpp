/*
 * Measures positions against road shapes: the cost of matching a position to one segment, its foot
 * point and progress on a whole link, the point at a given distance along a shape, and the shape's
 * length. Shapes arrive in degrees and are converted with toRad before measuring, whereas
 * positions, segment ends for the cost and all results are in radians. The functions keep no
 * state, so their order of calls is free.
 */
#include <EventSource/MapMatching/MatchGeometry.h>

#include <Platform/Math/Math.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kLastPercent = 99.99999000000025;

} // namespace

// Latitude and longitude both near zero count as no position, while 0 and 12 are valid. NaN fails
// the range tests and is rejected.
bool CoordinatesValid(double lat, double lon)
{
    return (std::fabs(lat) > kEpsilon || std::fabs(lon) > kEpsilon) && std::fabs(lat) < 90.1 && std::fabs(lon) < 180.1;
}

// Returns the square root of the squared heading and distance costs, so a lower value is a better
// fit. With the heading aligned, 10 m off at an accuracy of 5 m costs about 2. The foot point
// takes over link id and direction from a.
double ProbCalc(const TLatLon& pos, const TLatLonEx& a, const TLatLonEx& b, TLatLonEx& foot, float horizontalAccuracy,
                float course, float courseAccuracy)
{
    foot = TLatLonEx(pos.GetFootPoint(a, b), a.m_linkId, a.m_forward);
    const float d = pos.DistanceTo(foot);

    double h = 0.0;
    // A course at or below kEpsilon means it is unknown; h then stays 0 and distance alone
    // decides.
    if (course > kEpsilon)
        h = std::fabs(WrapCourseDiff(a.CourseTo(b) - course));
    // The floor keeps a very sharp or zero course accuracy from blowing up the quotient.
    const float sigma = std::max(courseAccuracy, 0.09f);
    // Small heading differences count as they are, larger ones grow quadratically.
    if (h > 0.7)
        h = h * (h + 0.30000001192092896);

    float heading;
    // The grown h passes 2.6 at a difference of about 1.47 rad (84 degrees). Beyond that the
    // heading cost no longer depends on the angle.
    if (h <= 2.6) {
        const float q = static_cast<float>(h / sigma);
        heading = (0.9025f * q) * (0.9025f * q);
    } else if (sigma > 0.35f) {
        const float q = static_cast<float>(12.5600004196167 / sigma);
        heading = (0.9025f * q) * (0.9025f * q);
    } else {
        // The value above at 0.35: an opposite course costs the same for every sharper accuracy.
        heading = 1048.9084f;
    }
    const float q = d / std::max(horizontalAccuracy, 5.0f);
    const float x = heading + q * q;
    return x * pz::Math<float>::FastInvSqrt(x);
}

// Projects pos onto the nearest segment and reports the share of the shape before the foot point,
// counted from the first shape point for both directions. With fewer than two points the foot is
// pos itself and percent is left as the caller had it.
void ComputeMatchOnLink(const TLatLonEx& pos, float course, const pz::vector<TLatLon>& shape, float maxEndDist,
                        float& percent, TLatLon& foot, float& footCourse, int& segmentIndex, bool& beyondEnd)
{
    foot = pos;
    footCourse = course;
    segmentIndex = 0;
    beyondEnd = false;
    const size_t n = shape.size();
    if (n < 2)
        return;

    const TLatLon first = shape[0].toRad();
    const TLatLon last = shape[n - 1].toRad();
    TLatLon f;
    float c = 0.0f;
    float before = 0.0f;
    float total = 0.0f;
    int index = 0;
    if (n == 2) {
        // One segment: the share comes from the raw position's distances to the two ends.
        f = pos.GetFootPoint(first, last);
        c = first.CourseTo(last);
        before = first.DistanceTo(pos);
        total = pos.DistanceTo(last) + before;
    } else {
        size_t winner = 0;
        float best = FLT_MAX;
        bool found = false;
        for (size_t k = 0; k + 1 < n; ++k) {
            const TLatLon fk = pos.GetFootPoint(shape[k].toRad(), shape[k + 1].toRad());
            const float dk = fk.DistanceTo(pos);
            // The strict comparison lets the earlier segment win a tie, as at a shared corner.
            if (dk < best) {
                best = dk;
                winner = k;
                f = fk;
                found = true;
            }
        }
        // A null position measures FLT_MAX to every segment: it stays on the first.
        if (!found)
            f = pos.GetFootPoint(first, shape[1].toRad());
        float after = 0.0f;
        for (size_t k = 0; k + 1 < n; ++k) {
            const TLatLon pk = shape[k].toRad();
            const TLatLon pk1 = shape[k + 1].toRad();
            // Segments of 100, 100 and 200 m with the foot 50 m into the second give before = 150
            // and after = 250, so percent is 37.5 and the index 1.
            if (k < winner) {
                before += pk.DistanceTo(pk1);
                ++index;
            } else if (k == winner) {
                before += pk.DistanceTo(f);
                after += f.DistanceTo(pk1);
                c = pk.CourseTo(pk1);
            } else {
                after += pk.DistanceTo(pk1);
            }
        }
        total = before + after;
    }
    // The segment course follows the shape's order, so travel against it is turned by half a
    // circle.
    if (!pos.m_forward)
        c = NormalizeCourse(c + kPiF);

    percent = total < kEpsilon ? 0.0f : before * 100.0f / total;
    // Pins the ends exactly. For a single 100 m segment and a position 30 m ahead of its start,
    // the share above would be 30 of 160, or 18.75 percent, and the end test below would miss it.
    if (f == first)
        percent = 0.0f;
    else if (f == last)
        percent = 100.0f;

    foot = f;
    footCourse = c;
    segmentIndex = index;
    if ((percent < kEpsilon && pos.DistanceTo(first) > maxEndDist) ||
        (percent > kLastPercent && pos.DistanceTo(last) > maxEndDist))
        beyondEnd = true;
}

// The shape is passed by value because it may be reversed here. Too short a shape gives 0, 0,
// which CoordinatesValid rejects.
TLatLon GetPointAtDistFromStart(pz::vector<TLatLon> shape, bool fromEnd, float dist)
{
    const size_t n = shape.size();
    if (n < 2)
        return TLatLon(0.0, 0.0);
    if (fromEnd)
        std::reverse(shape.begin(), shape.end());
    if (dist < kEpsilon)
        return shape[0].toRad();

    float acc = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        const TLatLon& p = shape[i];
        const TLatLon& q = shape[i + 1];
        const float len = p.toRad().DistanceTo(q.toRad());
        if (std::fabs(len) < kEpsilon)
            continue;
        // On segments of 100 and 50 m, a distance of 120 m lies 0.4 into the second. Interpolation
        // is done in degrees and the result converted.
        if (acc + len > dist) {
            const float t = (dist - acc) / len;
            return TLatLon(p.m_lat + t * (q.m_lat - p.m_lat), p.m_lon + t * (q.m_lon - p.m_lon)).toRad();
        }
        acc += len;
    }
    // The walk ran out: a distance at or beyond the length is the end.
    return shape[n - 1].toRad();
}

float GetSplineLength(const pz::vector<TLatLon>& shape)
{
    float length = 0.0f;
    // Written as i + 1 < size because size - 1 would wrap around on an empty shape.
    for (size_t i = 0; i + 1 < shape.size(); ++i)
        length += shape[i].toRad().DistanceTo(shape[i + 1].toRad());
    return length;
}

} // namespace mm
} // namespace esm

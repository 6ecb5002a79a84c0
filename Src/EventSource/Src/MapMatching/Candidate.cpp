/*
 * Holds one possible path of the vehicle as raw link points plus a smoothed spline, and answers
 * geometric questions about it. Smooth derives the spline, Prune and ComputeRouteFootpoint cut
 * away its passed front, and SetSmoothFootCourse then blends the course around the next bend. The
 * curvature, collision and straightness checks look ahead from the front of the spline, so they
 * depend on this trimming having been done. Comparisons use the route match score, where lower is
 * better.
 */
#include <EventSource/MapMatching/Candidate.h>

#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/Spline.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kCandidateEqualScores = 1.9999999494757503e-5;
constexpr double kCandidateScoreGap = 9.999999747378752e-6;
constexpr float kCandidatePi = 3.1415927f;
// A foot course this far from the given course is taken as reversed.
constexpr double kCandidateAlignLimit = 2.356194490192345;
constexpr float kCandidateBlendLength = 10.0f;

} // namespace

Candidate::Candidate(pz::shared_ptr<TLink> link, bool direction)
{
    link->ComputeGeometry(direction, m_rawPoints);
}

Candidate::Candidate(pz::shared_ptr<TLink> link, float from, float to)
{
    link->ComputeGeometry(from, to, m_rawPoints);
}

void Candidate::clear()
{
    m_rawPoints.clear();
    m_spline.clear();
    m_footpoint = TLatLonEx(0.0, 0.0);
    m_footCourse = 0.0f;
    m_smoothed = false;
    // The largest float marks a probability not computed yet; CandidatesList then takes the next
    // value as it is instead of filtering it.
    m_probability = 3.4028234663852886e38;
    m_routeFactor = 1.0;
    m_geoFactor = 1.0;
    m_routePenalty = 0.0;
    m_roadTypePenalty = 0.0;
    m_partOfRoute = false;
    m_selected = false;
}

bool Candidate::Smooth(bool force)
{
    if (!force && (m_smoothed || m_rawPoints.empty()))
        return false;
    m_spline = BSpline::Smooth(m_rawPoints);
    m_smoothed = true;
    return true;
}

bool Candidate::operator==(const Candidate& o) const
{
    return std::fabs(GetRouteMatchScore() - o.GetRouteMatchScore()) < kCandidateEqualScores;
}

bool Candidate::operator<(const Candidate& o) const
{
    // Scores must differ by more than about 1e-5 to be ordered, so 1.0 and 1.000005 are neither
    // less nor greater than each other.
    return GetRouteMatchScore() < o.GetRouteMatchScore() - kCandidateScoreGap;
}

bool Candidate::operator>(const Candidate& o) const
{
    return GetRouteMatchScore() > o.GetRouteMatchScore() + kCandidateScoreGap;
}

// Takes over the foot point and the score terms only. Geometry, m_smoothed, m_partOfRoute and
// m_selected stay as they are.
void Candidate::CopyAttr(const Candidate& other)
{
    m_footpoint = other.m_footpoint;
    m_footCourse = other.m_footCourse;
    m_probability = other.m_probability;
    m_routeFactor = other.m_routeFactor;
    m_geoFactor = other.m_geoFactor;
    m_routePenalty = other.m_routePenalty;
    m_roadTypePenalty = other.m_roadTypePenalty;
}

// Drops the spline's front before the given link or, if that link does not occur, before the
// segment that fits the reference best. Without a valid pos the reference is the stored foot
// point, failing that the spline's start. A spline that already begins on the link is left alone.
void Candidate::Prune(unsigned long linkId, TLatLon pos, float course)
{
    const size_t n = m_spline.size();
    if (n < 2)
        return;
    TLatLon ref = pos;
    float refCourse = course;
    if (!pos.CoordinatesValid()) {
        if (m_footpoint.CoordinatesValid()) {
            ref = m_footpoint;
            refCourse = m_footCourse;
        } else {
            ref = m_spline[0];
            refCourse = m_spline[0].CourseTo(m_spline[1]);
        }
    }
    if (m_spline[0].m_linkId == linkId)
        return;
    size_t cut = 0;
    double best = FLT_MAX;
    TLatLonEx foot;
    for (size_t j = 0; j < n; ++j) {
        if (j > 0 && m_spline[j].m_linkId == linkId) {
            cut = j;
            break;
        }
        if (j + 1 == n)
            break;
        const double cost = ProbCalc(ref, m_spline[j], m_spline[j + 1], foot, 5.0f, refCourse, 0.5f);
        if (cost < best) {
            best = cost;
            cut = j;
        }
    }
    // One point before the cut is kept as lead-in: a cut at 4 erases three points and makes the
    // old point 3 the first.
    if (cut >= 2)
        m_spline.erase(m_spline.begin(), m_spline.begin() + (cut - 1));
}

// Searches the foot point only on segments that start on the link of pos. On success the spline is
// cut so that the chosen segment comes first, which SetSmoothFootCourse and the look-ahead checks
// build on. On failure pos and course themselves become the foot point and the spline stays whole.
bool Candidate::ComputeRouteFootpoint(const TLatLonEx& pos, float course, bool alignCourse, float maxSearchDist)
{
    const size_t n = m_spline.size();
    if (n < 2)
        return false;
    bool found = false;
    if (m_rawPoints.size() >= 2) {
        float maxSeen = m_spline[0].DistanceTo(pos);
        double bestCost = FLT_MAX;
        size_t start = 0;
        TLatLonEx foot;
        for (size_t j = 0; j + 1 < n; ++j) {
            const TLatLonEx& a = m_spline[j];
            const float d = a.DistanceTo(pos);
            // The farthest segment start so far. If it was 40 m and the current one is 25 m away,
            // 0.75 * 40 exceeds 25 and, once a foot is found, the search ends.
            maxSeen = std::max(maxSeen, d);
            if (a.m_linkId == pos.m_linkId) {
                const double cost = ProbCalc(pos, a, m_spline[j + 1], foot, 5.0f, course, 0.2f);
                if (bestCost > cost) {
                    m_footpoint = foot;
                    m_footCourse = a.CourseTo(m_spline[j + 1]);
                    bestCost = cost;
                    found = true;
                    start = j;
                }
            } else if (found) {
                // Past the link the path turns back towards the position, or has left it far behind.
                if (0.75f * maxSeen > d || maxSeen > 50.0f)
                    break;
            } else if (maxSeen > maxSearchDist) {
                // The link has not turned up within the search distance, so the fallback below
                // applies.
                break;
            }
        }
        if (found) {
            m_spline.erase(m_spline.begin(), m_spline.begin() + start);
            if (alignCourse && std::fabs(WrapCourseDiff(m_footCourse - course)) > kCandidateAlignLimit)
                m_footCourse = course;
            return true;
        }
    }
    m_footpoint = pos;
    m_footCourse = course;
    return false;
}

void Candidate::UpdateFootpointInfo(const TLatLonEx& pos, float course, bool alignCourse, float maxSearchDist)
{
    ComputeRouteFootpoint(pos, course, alignCourse, maxSearchDist);
    SetSmoothFootCourse();
}

// Blends the course of the first segment into that of the second over at most the last 10 m before
// the bend, so that the course does not jump there. With a 30 m segment and the foot 4 m before
// its end, w is 0.6 and the next course counts 60 percent.
void Candidate::SetSmoothFootCourse()
{
    if (m_spline.size() < 3 || !m_footpoint.CoordinatesValid())
        return;
    const float a = m_spline[0].DistanceTo(m_spline[1]);
    if (a < kEpsilon)
        return;
    const float b = m_footpoint.DistanceTo(m_spline[1]);
    // Farther from the second point than the segment is long, plus tolerance, the foot does not
    // lie on the first segment.
    if (b > a + 1.5f)
        return;
    const float g = m_spline[0].CourseTo(m_spline[1]);
    float h = m_spline[1].CourseTo(m_spline[2]);
    // Brings both courses within half a turn of each other before mixing: 6.2 and 0.1 become 6.2
    // and 6.38, so the blend passes through north instead of sweeping the long way round.
    if (g - h > kCandidatePi)
        h += kTwoPiF;
    if (h - g > kCandidatePi)
        h -= kTwoPiF;
    const float span = std::min(a, kCandidateBlendLength);
    const float w = (span - b) / span;
    float result;
    if (w < 0.0f)
        result = g;
    else if (w > 1.0f)
        result = h;
    else
        result = h * w + g * (1.0f - w);
    m_footCourse = NormalizeCourse(result);
}

// Treats the road ahead as a circular arc that leaves along the foot course, with the path length
// standing in for the chord. An angle of 0.1 over 20 m gives about 0.01, a radius of 100 m. An
// empty or zero-length spline yields FLT_MAX in both outputs and still returns true, so callers
// have to look at the values.
bool Candidate::ComputeCurvature(float dist, double& curvature, double& halfCurvature) const
{
    const size_t n = m_spline.size();
    if (n == 0) {
        curvature = halfCurvature = FLT_MAX;
        return true;
    }
    size_t target = n - 1;
    float sum = 0.0f;
    for (size_t j = 0; j + 1 < n; ++j) {
        sum += m_spline[j].DistanceTo(m_spline[j + 1]);
        if (sum > dist) {
            target = j + 1;
            break;
        }
    }
    const float theta = WrapCourseDiff(m_spline[0].CourseTo(m_spline[target]) - m_footCourse);
    if (sum < kEpsilon) {
        curvature = halfCurvature = FLT_MAX;
        return true;
    }
    curvature = 2.0 * pz::Trig<float>::sin(theta, pz::Trig<float>::eFast) / sum;
    halfCurvature = std::fabs(curvature) / 2.0;
    return true;
}

// Compares the foot course with the direction to the path point dist away in a straight line, or
// to the path's end if none is found. The tolerance grows with dist: 100 m allows 45 degrees.
bool Candidate::CheckCollisionPath(float dist) const
{
    const size_t n = m_spline.size();
    if (n == 0)
        return false;
    TLatLon target = m_spline[n - 1];
    for (size_t i = 1; i + 1 < n; ++i) {
        const float d1 = m_footpoint.DistanceTo(m_spline[i]);
        const float d2 = m_footpoint.DistanceTo(m_spline[i + 1]);
        if (d1 <= dist && dist <= d2) {
            // d1 == d2 leaves dist on the first point.
            const double t = d2 > d1 ? static_cast<double>((dist - d1) / (d2 - d1)) : 0.0;
            const TLatLon& p = m_spline[i];
            const TLatLon& q = m_spline[i + 1];
            target = TLatLon(p.m_lat + (q.m_lat - p.m_lat) * t, p.m_lon + (q.m_lon - p.m_lon) * t);
            break;
        }
    }
    const float off = std::fabs(WrapCourseDiff(m_footpoint.CourseTo(target) - m_footCourse));
    return dist * 3.141592653589793 / 400.0 > off;
}

bool Candidate::RoadIsStraight_ThisRoad(const TLatLonEx& pos, float lookAhead, float maxTurn) const
{
    if (lookAhead < kEpsilon)
        return true;
    if (maxTurn < kEpsilon)
        return false;
    const size_t n = m_spline.size();
    if (maxTurn > kCandidatePi || n < 3)
        return true;
    float acc = pos.DistanceTo(m_spline[1]);
    float turn = 0.0f;
    // Absolute turns are added, so the two halves of an S-bend do not cancel out. A bend counts
    // only if the segment after it ends within lookAhead.
    for (size_t i = 1; i + 1 < n; ++i) {
        acc += m_spline[i].DistanceTo(m_spline[i + 1]);
        if (acc > lookAhead)
            break;
        turn += std::fabs(WrapCourseDiff(TLatLon::AngleBetween(m_spline[i - 1], m_spline[i], m_spline[i + 1]) - kCandidatePi));
    }
    return std::fabs(maxTurn) > turn;
}

// A spline of fewer than two points has no segment and gives FLT_MAX, which reads as out of reach.
float Candidate::DistToPoint(const TLatLon& pos) const
{
    float best = FLT_MAX;
    for (size_t j = 0; j + 1 < m_spline.size(); ++j)
        best = std::min(best, pos.DistanceToSegment(m_spline[j], m_spline[j + 1]));
    return best;
}

// Returns 0 if the raw path contains neither link.
unsigned long Candidate::WhichLinkIsFirst(unsigned long linkA, unsigned long linkB) const
{
    for (const TPathElement& p : m_rawPoints) {
        if (p.m_pathPos.m_linkId == linkA)
            return linkA;
        if (p.m_pathPos.m_linkId == linkB)
            return linkB;
    }
    return 0;
}

} // namespace mm
} // namespace esm

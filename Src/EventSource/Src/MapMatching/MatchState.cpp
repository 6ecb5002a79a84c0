/*
 * Keeps the latest raw fix with its timing and trust, and the match state derived from it.
 * RawState takes in a fix, decides through UpdateTimestamp whether an output is due, and detects
 * jumps and turns. MatchState holds the matched point and, through UpdateMatchInfo, the foot point
 * and progress on its link. The matched point and course must be set before UpdateMatchInfo runs,
 * as it reads both.
 */
#include <EventSource/MapMatching/MatchState.h>

#include <EventSource/MapMatching/Link.h>
#include <EventSource/MapMatching/MatchGeometry.h>

#include <cmath>

namespace esm {
namespace mm {

namespace {

// Beyond this a fix is not trusted at all; beyond the second only once it moves.
constexpr float kRawUntrustedAccuracyM = 99.0f;
constexpr float kRawStillAccuracyM = 50.5f;
// A gap this long restarts the timing.
constexpr double kRawTimingGapS = 10.0;
// Weights of the running average; they add up to 1. An average of 1.0 s and a new step of 0.5 s
// give 0.95 s.
constexpr float kRawAverageNew = 0.1f, kRawAverageOld = 0.9f;
constexpr float kRawJumpM = 100.0f;
constexpr double kRawJumpS = 5.0;
constexpr float kRawTurnSpeedMps = 3.0f;
constexpr double kRawHalfPi = 1.5707963267948966;
constexpr int32 kNoRouteSegment = -4, kResetRouteSegment = -5;
// Route codes the reported index keeps until they are reported.
constexpr int32 kKeptReportedA = -1, kKeptReportedB = -3;

} // namespace

void RawState::From(const TLatLon& position, float horizontalAccuracy, float altitude, float speed,
                    float speedAccuracy, float course, float courseAccuracy, datatypes::EFixQuality quality,
                    datatypes::ELocationProvider provider)
{
    m_pos = position;
    m_horizontalAccuracy = horizontalAccuracy;
    m_altitude = altitude;
    m_speed = speed;
    m_speedAccuracy = speedAccuracy;
    m_course = course;
    m_courseAccuracy = courseAccuracy;
    m_fixQuality = quality;
    m_provider = provider;
    AssessMatchTrust();
}

// Trust climbs from 0 to 1 for a usable position and on to 2 once a course is known, both possibly
// in one call. It is never lowered here, so a later poor fix keeps the level. An accuracy of 60 m
// passes when moving but not at standstill.
void RawState::AssessMatchTrust()
{
    if (m_trustLevel == 0) {
        if (m_horizontalAccuracy > kRawUntrustedAccuracyM)
            return;
        // A poor fix that stands still may be anywhere around; once it moves it shows the road.
        if (m_horizontalAccuracy > kRawStillAccuracyM && m_speed < kEpsilon)
            return;
        m_trustLevel = 1;
    }
    if (m_trustLevel == 1 && m_course >= kEpsilon)
        m_trustLevel = 2;
}

// Returns true when an output is due. Two clocks are kept: m_time for raw fixes and m_updateTime
// for outputs of either kind.
bool RawState::UpdateTimestamp(double time, double minPeriod, bool newRaw)
{
    const float dt = static_cast<float>(time - m_updateTime);
    m_updateDt = dt;
    if (newRaw) {
        m_dt = static_cast<float>(time - m_time);
        // The first fix or a long gap sets both clocks and yields no output, so the gap never
        // enters the average step.
        if (m_time < double(kEpsilon) || std::fabs(m_dt) > kRawTimingGapS) {
            m_time = m_updateTime = time;
            return false;
        }
        // A fix that comes too early leaves m_time alone, so waiting time adds up: with fixes
        // every 0.1 s and a period of 0.25 s, the third one passes.
        if (m_dt < minPeriod) {
            m_dt = m_updateDt = 0.0f;
            return false;
        }
        // An output between fixes may have happened just before; the fix is still accepted, with
        // the interval between raw fixes as its step.
        if (dt < minPeriod)
            m_updateDt = m_dt;
    } else {
        if (m_updateTime < double(kEpsilon) || std::fabs(dt) > kRawTimingGapS) {
            m_updateTime = time;
            return false;
        }
        if (dt < minPeriod) {
            m_updateDt = 0.0f;
            return false;
        }
    }
    m_avgUpdateDt =
        m_avgUpdateDt < kEpsilon ? m_updateDt : kRawAverageNew * m_updateDt + kRawAverageOld * m_avgUpdateDt;
    m_updateTime = time;
    if (newRaw)
        m_time = time;
    return true;
}

bool RawState::IsJump(double time, const TLatLon& position) const
{
    return m_pos.DistanceTo(position) > kRawJumpM || std::fabs(time - m_updateTime) > kRawJumpS;
}

// Reports a turn when the course changed by more than 90 degrees and the match still points the
// old way. Previous 0.5 and current 3.0 count as a turn, unless the matched course is already near
// 3.0. Without a matched course the raw change is enough.
bool RawState::VehicleTurnedAround(float previousSpeed, float previousCourse, float matchedCourse) const
{
    // Fast before and after rules out a turn on the spot.
    if (m_speed > kRawTurnSpeedMps && previousSpeed > kRawTurnSpeedMps)
        return false;
    if (m_course <= kEpsilon || previousCourse <= kEpsilon)
        return false;
    if (std::fabs(double(WrapCourseDiff(previousCourse - m_course))) <= kRawHalfPi)
        return false;
    if (matchedCourse <= kEpsilon)
        return true;
    return std::fabs(double(WrapCourseDiff(matchedCourse - m_course))) > kRawHalfPi;
}

// Restarts from a known position without a link, whereas ResetState also drops the position.
void MatchState::Clear(const TLatLon& position, float course)
{
    m_refPos = position;
    m_matchedPoint = TLatLonEx(position, ~uint64(0), true);
    m_linkId = ~uint64(0);
    m_routeSegment = kNoRouteSegment;
    m_refCourse = m_matchedCourse = course;
}

void MatchState::ResetState()
{
    m_refPos = TLatLon();
    m_matchedPoint = TLatLonEx();
    m_linkProgress = -1.0f;
    m_routeSegment = kResetRouteSegment;
}

void MatchState::SetState(unsigned long linkId, bool direction)
{
    m_refPos = TLatLon();
    m_matchedPoint = TLatLonEx();
    m_linkId = uint64(linkId);
    m_footForward = direction;
    m_routeProgress = 0.0f;
    m_routeSegment = 0;
}

// The internal segment always follows the index; the reported one holds its special codes.
void MatchState::SetSegmentIndexPUp(int index)
{
    m_routeSegment = index;
    if (m_reportedRouteLink != kKeptReportedA && m_reportedRouteLink != kKeptReportedB)
        m_reportedRouteLink = index;
}

// The link must not be null. If it has fewer than two points, m_linkProgress keeps its previous
// value while the foot point becomes the matched point.
void MatchState::UpdateMatchInfo(pz::shared_ptr<TLink> link, float noReplanDist)
{
    m_linkId = m_matchedPoint.m_linkId;
    m_footForward = m_matchedPoint.m_forward;
    bool beyondEnd = false;
    ComputeMatchOnLink(m_matchedPoint, m_matchedCourse, link->m_points, noReplanDist, m_linkProgress, m_footPoint,
                       m_footAzimuth, m_polylineSegment, beyondEnd);
}

} // namespace mm
} // namespace esm

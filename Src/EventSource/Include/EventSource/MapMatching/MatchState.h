#pragma once
// The small records the matching driver and its candidates hand each other: one raw fix as it
// comes in, the raw state (the last accepted fix, its timing and how far it is trusted), the state
// of the current match and one sample of the position smoother. Positions in radians, distances
// in metres, speeds in m/s, courses in radians clockwise from north (0: no course), times in
// seconds.
#include <EventSource/DataTypes/Position.h>
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace mm {

class TLink;

// One raw fix.
struct MMInput {
    double m_time = 0.0;
    TLatLon m_pos;
    float m_horizontalAccuracy = 0.0f;
    float m_altitude = 0.0f;
    float m_speed = 0.0f;
    float m_speedAccuracy = 0.0f;
    float m_course = 0.0f;
    float m_courseAccuracy = 0.0f;
    // 5: the route simulator.
    datatypes::ELocationProvider m_provider = datatypes::LP_Unknown;
    // 0: no fix.
    datatypes::EFixQuality m_fixQuality = datatypes::FQ_Unknown;
};

// One sample in and out of the position smoother.
struct SmoothingData {
    TLatLon m_pos;
    float m_speed = 0.0f;
    float m_course = 0.0f;
};

struct RawState {
    RawState() = default;

    // Stores the fix and raises the trust level; the times stay.
    void From(const TLatLon& position, float horizontalAccuracy, float altitude, float speed, float speedAccuracy,
              float course, float courseAccuracy, datatypes::EFixQuality quality,
              datatypes::ELocationProvider provider);
    // Whether an output step may run at `time`: false while the timing (re)starts, for a fix
    // closer than minPeriod to the last one and, without newRaw, for a step closer than minPeriod
    // to the last step.
    bool UpdateTimestamp(double time, double minPeriod, bool newRaw);
    // More than 100 m from the raw position or more than 5 s from the last step.
    bool IsJump(double time, const TLatLon& position) const;
    // Slow (not both speeds above 3 m/s) and the course swung by more than a right angle; against
    // a known matched course it must also point away from it.
    bool VehicleTurnedAround(float previousSpeed, float previousCourse, float matchedCourse) const;
    // Raises the trust level from the stored fix; it never falls.
    void AssessMatchTrust();

    // 0 nothing trusted, 1 the position, 2 position and direction.
    int GetPositionDirectionTrusted() const { return m_trustLevel; }
    bool IsPositionTrusted() const { return m_trustLevel == 1 || m_trustLevel == 2; }
    bool IsInCarMount() const { return m_inCarMount; }
    void SetMountInfo(bool inCar) { m_inCarMount = inCar; }
    float DistanceTo(const TLatLon& p) const { return m_pos.DistanceTo(p); }
    bool CoordinatesValid() const { return m_pos.CoordinatesValid(); }

    // Fix time: of the last fix that passed the timing test or restarted the timing; -0.05 until
    // then.
    double m_time = -0.05;
    // Of the last output step, or of the call that restarted the timing.
    double m_updateTime = -0.05;
    // Fix interval, as last measured.
    float m_dt = 0.0f;
    // The interval the average takes in, and its exponential average.
    float m_updateDt = 0.0f;
    float m_avgUpdateDt = 0.0f;
    TLatLon m_pos;
    float m_horizontalAccuracy = 5.0f;
    float m_altitude = 0.0f;
    float m_speed = 0.0f;
    float m_speedAccuracy = 2.0f;
    // Below 1e-5 unknown.
    float m_course = 0.0f;
    float m_courseAccuracy = kTwoPiF;
    bool m_inCarMount = false;
    int32 m_trustLevel = 0;
    datatypes::EFixQuality m_fixQuality = datatypes::FQ_Unknown;
    datatypes::ELocationProvider m_provider = datatypes::LP_Unknown;
};

struct MatchState {
    MatchState() = default;

    // Starts over at position: track and matched position there, no foot link, route index -4.
    void Clear(const TLatLon& position, float course);
    // No track, no match, link progress -1, route index -5.
    void ResetState();
    // No track, no match; the foot on linkId with the direction, at the start of route link 0.
    void SetState(unsigned long linkId, bool direction);
    // The reported index follows unless it holds -1 or -3, which stay until reported.
    void SetSegmentIndexPUp(int index);
    // The foot on the matched link: progress, foot point, azimuth and segment from its shape.
    void UpdateMatchInfo(pz::shared_ptr<TLink> link, float noReplanDist);

    TLatLon m_lastRawPos;
    // Track position: the spline point of the best track candidate; the null point without one.
    TLatLon m_refPos;
    float m_refCourse = 0.0f;
    // The spline point, link id and direction of the best candidate.
    TLatLonEx m_matchedPoint;
    float m_matchedCourse = 0.0f;
    // Percent along the matched link and along the current route link.
    float m_linkProgress = -1.0f;
    float m_routeProgress = -1.0f;
    // Index of the route link, or a code of the driver.
    int32 m_routeSegment = -4;
    // Segment of the link's shape holding the foot point.
    int32 m_polylineSegment = -1;
    TLatLon m_footPoint;
    float m_footAzimuth = 0.0f;
    // Foot link id: the link the foot point was computed on; all bits set: no match.
    uint64 m_linkId = ~uint64(0);
    bool m_footForward = true;
    int32 m_reportedRouteLink = -4;
};

} // namespace mm
} // namespace esm

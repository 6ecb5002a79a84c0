#pragma once
// The raw matching state of the latest position and the state of the current match, as the
// handlers of the matching driver read them.
#include <EventSource/DataTypes/Position.h>
#include <EventSource/MapMatching/LatLon.h>

namespace esm {
namespace mm {

struct RawState {
    // Seconds; -0.05 until the first raw position.
    double m_time = -0.05;
    double m_updateTime = -0.05;
    float m_dt = 0.0f;
    // Radians.
    TLatLon m_pos;
    float m_horizontalAccuracy = 5.0f;
    float m_altitude = 0.0f;
    float m_speed = 0.0f;
    // Radians; below 1e-5 unknown.
    float m_course = 0.0f;
    float m_courseAccuracy = kTwoPiF;
    datatypes::ELocationProvider m_provider = datatypes::LP_Unknown;

    float DistanceTo(const TLatLon& p) const { return m_pos.DistanceTo(p); }
};

struct MatchState {
    // All bits set: no match.
    uint64 m_linkId = ~uint64(0);
    int m_routeSegment = -1;
    // The null point when there is no match.
    TLatLon m_refPos;
    TLatLonEx m_matchedPoint;
};

} // namespace mm
} // namespace esm

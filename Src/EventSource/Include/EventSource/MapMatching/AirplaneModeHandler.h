#pragma once
// Whether the device flies: at once from an implausible altitude or speed, and every five minutes
// from the altitude over the ground elevation of the nearest road.
#include <EventSource/MapMatching/MatchState.h>

namespace esm {
namespace mm {

class MapDataHandler;

class AirplaneModeHandler {
public:
    AirplaneModeHandler() = default;

    void SetMapDataHandler(MapDataHandler* h) { m_mapDataHandler = h; }
    bool GetIsAirplane() const { return m_isAirplane; }
    void Update(const RawState& raw);
    // The map check; true with a verdict in isAirplane, false (isAirplane untouched) when
    // inconclusive.
    bool DoDetection(const RawState& raw, bool& isAirplane);

    bool m_isAirplane = false;
    double m_lastCheckTime = -0.5;
    float m_altitude = 0.0f;
    float m_speed = 0.0f;
    MapDataHandler* m_mapDataHandler = nullptr;
};

} // namespace mm
} // namespace esm

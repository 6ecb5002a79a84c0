#pragma once
// Judges a traffic sign reported by a sign-recognition client against the map around it: whether
// a speed limit applies to the matched road or to a nearby motorway ramp. The last speed-limit
// sign stays pending until a newer limit, an end of limit, a roundabout or a junction towards the
// sign makes it void; then the client's callback is called once.
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/STL/stl_bind.h>

namespace esm {
namespace mm {

class Candidate;
class MapDataHandler;

// 20, 25 .. 140: a speed limit of that many km/h; 300 and 303: end of a speed limit; other values
// are signs the validator does not judge.
enum ETSRid : int32 {
    ETSRid_None = 0,
    ETSRid_SpeedLimitMin = 20,
    ETSRid_SpeedLimitMax = 140,
    ETSRid_EndOfSpeedLimit = 300,
    ETSRid_EndOfSpeedLimit2 = 303,
};

class TrafficSignValidator {
public:
    TrafficSignValidator() = default;
    // Drops the pending sign's callback without calling it.
    ~TrafficSignValidator() = default;
    TrafficSignValidator(const TrafficSignValidator&) = delete;
    TrafficSignValidator& operator=(const TrafficSignValidator&) = delete;

    // Not owned.
    void SetMapDataHandler(MapDataHandler* handler) { m_mapDataHandler = handler; }
    // A new sign at pos (radians); a speed limit replaces the pending one (whose callback is
    // called) and becomes pending whatever the verdict; path is the candidate describing the road
    // ahead, or null.
    bool CheckIfValid(ETSRid sign, const TLatLon& pos, bool rightSide, bool inMph, float course, const Candidate* path,
                      bool& applies, bool& confirmed, bool& onRamp, pz::function<void> onInvalidated);
    // After the matched link changed: false when a link cannot be read (the sign stays) or when
    // the sign was made void by a roundabout or a junction towards it.
    bool CheckIfStillValid(unsigned long previousLinkId, unsigned long currentLinkId);
    // Calls the pending sign's callback and forgets the sign; nothing when none is pending.
    void Invalidate();
    // The limit in m/s (x 2.237 with inMph); 0 and false for a sign that is no speed limit.
    bool IsSpeedLimit(ETSRid sign, bool inMph, float& limit);
    bool IsEndOfSpeedLimit(ETSRid sign);
    // Whether the limit fits the motorway or ramp it stands by; false without any link within
    // 250 m.
    bool VerifySpeedLimit(const TLatLon& pos, float course, const Candidate* path, bool rightSide, float limit,
                          bool& applies, bool& confirmed, bool& onRamp);

    TLatLon m_signPos;
    ETSRid m_pendingSign = ETSRid_None;
    pz::function<void> m_onInvalidated;
    MapDataHandler* m_mapDataHandler = nullptr;
};

} // namespace mm
} // namespace esm

#pragma once
// The map-matching driver of one matching instance. It takes raw fixes, activity and mounting
// records and planned routes; it keeps the raw and match states, the road candidates, the best
// path and the planned route with the handlers that judge the mode, airplane travel, tunnels,
// stops and traffic signs, and from these the output step produces the matched position.
// Positions inside are radians (latitude first), link geometry and records degrees, times seconds.
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/DataTypes/MapLink.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/AirplaneModeHandler.h>
#include <EventSource/MapMatching/BestPathCandidate.h>
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/IMapMatchListener.h>
#include <EventSource/MapMatching/LaneFlow.h>
#include <EventSource/MapMatching/MatchConstants.h>
#include <EventSource/MapMatching/MatchState.h>
#include <EventSource/MapMatching/PositionSmoother.h>
#include <EventSource/MapMatching/RouteCandidate.h>
#include <EventSource/MapMatching/StoppedState.h>
#include <EventSource/MapMatching/TrafficSignValidator.h>
#include <EventSource/MapMatching/TunnelHandler.h>
#include <EventSource/MapMatching/VehicleModeHandler.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace pz {
class Stream;
}

namespace esm {
namespace mm {

class MapDataHandler;

// A link position with its direction code: 0 no link, 1 along the link geometry, 2 against it.
struct TLinkPosition {
    TLatLonEx m_pos{0.0, 0.0};
    unsigned char m_direction = 0;
};

class MapMatching {
public:
    static constexpr int32 kDefaultMinPeriodUs = 33000;
    static constexpr int32 kMinPeriodFloorUs = 5;

    MapMatching();
    MapMatching(const MapMatching&) = delete;
    MapMatching& operator=(const MapMatching&) = delete;

    // A new set on every call: bike for 2, pedestrian for 1, cars for every other mode.
    static pz::shared_ptr<IMatchConstants> BuildProfileConstants(datatypes::ETransportMode mode);

    void SetMapHandler(pz::shared_ptr<MapDataHandler> handler);

    void SetConfig(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute,
                   float minLength, float minLength2);
    // Returns the new minimum period, microseconds.
    int SetConfigMaxFreq(int maxFreq);
    int GetConfigMaxFreq() const;
    int GetConfigMinPeriod() const { return m_minPeriodUs.load(); }
    void SetSnapDist(int vehicle, int bike) { m_vehicleMode.SetSnapDist(vehicle, bike); }
    void GetSnapDist(int& vehicle, int& bike) const { m_vehicleMode.GetSnapDist(vehicle, bike); }
    void SetAlwaysPutOnRoute(bool on) { m_alwaysOnRoute = on; }
    bool GetAlwaysPutOnRoute() const { return m_alwaysOnRoute; }
    void SetDefTransportMode(datatypes::ETransportMode mode);
    datatypes::ETransportMode GetDefTransportMode() const { return m_vehicleMode.m_defaultTransportMode; }

    void PostData(const MMInput& input);
    void PostActivity(datatypes::EActivityType type, datatypes::EActivityConfidence confidence);
    void PostMountInfo(bool inCar) { m_raw.SetMountInfo(inCar); }

    bool LoadRouteObject(pz::shared_ptr<datatypes::IRouteObject> route);
    void UnloadRoute();
    void ResetRoutePendingState();
    bool HasPlannedRoute() const;

    bool HasRawPos() const { return m_raw.CoordinatesValid(); }
    bool HasMatchPos() const { return m_match.m_matchedPoint.m_linkId != ~uint64(0); }
    bool HasSmoothPos() const { return m_raw.CoordinatesValid() && m_smoother.HasSmoothPos(); }
    bool IsInCarMount() const;
    bool IsInTunnel() const;
    bool IsVehicle() const;
    bool IsMotorVehicle() const;
    datatypes::ETransportMode GetTransportMode() const { return m_vehicleMode.GetAssessedTransportMode(); }

    SmoothingData GetSmoothingData() const;
    const Candidate* GetMostLikelyPath() const;

    // `inMph`: the sign's value is in miles per hour. `ahead` and `side` in metres, side positive
    // to the right of the course.
    bool CheckTrafficSign(ETSRid sign, bool inMph, TLatLon positionDeg, float ahead, float side, bool& applies,
                          bool& confirmed, bool& onRamp, pz::function<void> onChange);

    bool AddListener(pz::shared_ptr<IMapMatchListener> listener);
    bool RemoveListener(IMapMatchListener* listener);
    void NotifyListeners(pz::shared_ptr<datatypes::IPosition> position);

    // The in-car link position, 25 bytes; nothing before one is known.
    void SaveMMData(pz::Stream* stream) const;
    // Into the restored link position, as read.
    void LoadMMData(pz::Stream* stream);
    void HandleMissingTiles();

    // The output step at `time` (seconds): after each usable fix (`newRaw`) and on request; `noFix`
    // when the last position record carried no usable fix.
    void UpdatePosition(double time, bool newRaw, bool noFix);
    // A new reference to the last position; the empty record before the first output.
    pz::shared_ptr<datatypes::IPosition> GetCurrentMatchInfo() const { return m_lastPosition; }

    bool AcceptNewRawPos(const MMInput& input);
    void HandleNewRawPos();
    void UpdateTransportMode();
    void UpdateMatchInfo();
    void UpdateTunnelInfo();

    pz::shared_ptr<datatypes::IPosition> m_lastPosition;
    RawState m_raw;
    MatchState m_match;
    CandidatesList m_candidates;
    BestPathCandidate m_bestPath;
    RouteCandidate m_plannedRoute;
    LaneFlow m_laneFlow;
    TunnelHandler m_tunnel;
    TrafficSignValidator m_signValidator;
    PositionSmoother m_smoother;
    VehicleModeHandler m_vehicleMode;
    AirplaneModeHandler m_airplaneMode;
    StoppedState m_stopped;
    TLinkPosition m_inCarPosition;
    TLinkPosition m_restoredPosition;
    double m_lastRebuildCheckTime = -0.05;
    double m_lastAdjustTime = -0.05;
    std::atomic<int32> m_minPeriodUs{kDefaultMinPeriodUs};
    pz::shared_ptr<TLink> m_currentLink;
    pz::shared_ptr<TLink> m_footLink;
    pz::vector<pz::Vec2<double>> m_routeWaypoints;
    pz::shared_ptr<IMatchConstants> m_constants;
    bool m_computePath = false;
    bool m_alwaysOnRoute = false;
    pz::vector<pz::weak_ptr<IMapMatchListener>> m_listeners;
    pz::ThreadSync m_listenerLock;
    pz::shared_ptr<MapDataHandler> m_mapHandler;

private:
    static int32 MinPeriodFromFreq(int maxFreq);
    static unsigned char DirectionCode(bool forward) { return forward ? 1 : 2; }
    bool IsCarOrTruck() const;
    bool MatchedLinkIsTunnel() const;
    void RebuildCandidates(bool extrapolated);
    pz::shared_ptr<TLink> RouteOrMapLink(uint64 linkId, bool addToCache) const;
    void FillMatchedLink(datatypes::MapLink& out, const TLink& link, bool forward) const;
    pz::shared_ptr<datatypes::LinkPath> BuildMostProbablePath(const Candidate* spline) const;
};

} // namespace mm
} // namespace esm

#pragma once
// How the device travels: the assessed transport mode from, in order, the route's mode, the
// application's mode, the aeroplane detector, a trusted activity, recent fast travel and the
// last route's mode; a train detector on the smoothed match score; and whether the published
// position snaps onto the matched link (with hysteresis).
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/MatchState.h>

namespace esm {
namespace mm {

class VehicleModeHandler {
public:
    // Internal indices; 4 is reserved and, like train and aeroplane, unmatchable.
    enum : int32 { kUnknown = -1, kPedestrian = 0, kBicycle = 1, kCar = 2, kTruck = 3, kTrain = 5, kAirplane = 6 };

    VehicleModeHandler() = default;

    // A non-zero mode sets the route's and the remembered mode; 0 (unload) moves the route's mode
    // into the remembered one, so unloading twice forgets it.
    void SetRouteTransportMode(datatypes::ETransportMode m);
    void SetDefaultTransportMode(datatypes::ETransportMode m) { m_defaultTransportMode = m; }
    void SetAirplaneMode(bool on) { m_airplaneMode = on; }
    void SetActivity(datatypes::EActivityType type, datatypes::EActivityConfidence confidence);
    // Each value but INT_MAX is clamped into [0, 1000]; INT_MAX keeps that distance.
    void SetSnapDist(int vehicle, int bike);
    void GetSnapDist(int& vehicle, int& bike) const;

    datatypes::ETransportMode GetAssessedTransportMode() const;
    bool IsUnmatchable() const { return m_internalMode >= 4 && m_internalMode <= 6; }
    bool IsLandVehicle() const { return m_internalMode >= 1 && m_internalMode <= 3; }
    bool ActivityTrackerTrusted() const;
    int Convert(datatypes::ETransportMode m) const;

    void DecideInternalTransportMode();
    // True when the assessed index changed.
    bool UpdateInternalTransportMode();

    void HighSpeedDetector(double t, float speed);
    void TrainDetector(float speed);
    void UpdateMatchScore(double score);
    void DeteriorateMatchScore();
    void DecideIfShouldMatchToLink(const RawState& raw, const MatchState& match, bool inTunnel, bool nearRouteStart);
    void UpdateDynamics(const RawState& raw, const MatchState& match, bool inTunnel, bool nearRouteStart);

    datatypes::ETransportMode m_routeTransportMode = datatypes::ETransportMode_Unknown;
    datatypes::ETransportMode m_lastRouteTransportMode = datatypes::ETransportMode_Unknown;
    datatypes::ETransportMode m_defaultTransportMode = datatypes::ETransportMode_Unknown;
    int32 m_internalMode = kUnknown;
    bool m_airplaneMode = false;
    bool m_trainDetected = false;
    bool m_matchToLink = false;
    float m_matchScore = 5.0f;
    bool m_recentlyFast = false;
    double m_lastFastTime = -0.05;
    bool m_hasMoved = false;
    int32 m_snapDistVehicle = 50;
    int32 m_snapDistBike = 10;
    datatypes::EActivityType m_activityType = datatypes::AT_Unknown;
    datatypes::EActivityConfidence m_activityConfidence = datatypes::AC_ConfidenceUnknown;

private:
    int32 Assess() const;
};

} // namespace mm
} // namespace esm

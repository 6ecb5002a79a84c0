#include <EventSource/MapMatching/VehicleModeHandler.h>

#include <algorithm>
#include <climits>

namespace esm {
namespace mm {

using datatypes::ETransportMode;

void VehicleModeHandler::SetRouteTransportMode(ETransportMode m)
{
    if (m != datatypes::ETransportMode_Unknown) {
        m_routeTransportMode = m;
        m_lastRouteTransportMode = m;
    } else {
        m_lastRouteTransportMode = m_routeTransportMode;
        m_routeTransportMode = datatypes::ETransportMode_Unknown;
    }
}

void VehicleModeHandler::SetActivity(datatypes::EActivityType type, datatypes::EActivityConfidence confidence)
{
    m_activityType = type;
    m_activityConfidence = confidence;
}

void VehicleModeHandler::SetSnapDist(int vehicle, int bike)
{
    if (vehicle != INT_MAX)
        m_snapDistVehicle = std::min(std::max(vehicle, 0), 1000);
    if (bike != INT_MAX)
        m_snapDistBike = std::min(std::max(bike, 0), 1000);
}

void VehicleModeHandler::GetSnapDist(int& vehicle, int& bike) const
{
    vehicle = m_snapDistVehicle;
    bike = m_snapDistBike;
}

ETransportMode VehicleModeHandler::GetAssessedTransportMode() const
{
    static const ETransportMode kModes[] = {datatypes::ETransportMode_Pedestrian, datatypes::ETransportMode_Bike,
                                            datatypes::ETransportMode_Car, datatypes::ETransportMode_Truck};
    return m_internalMode >= 0 && m_internalMode <= 3 ? kModes[m_internalMode] : datatypes::ETransportMode_Unknown;
}

bool VehicleModeHandler::ActivityTrackerTrusted() const
{
    // Compared unsigned: a negative code reads as a high confidence.
    return uint32(m_activityConfidence) >= 2 && m_activityType != datatypes::AT_Unknown &&
           m_activityType != datatypes::AT_Tilting;
}

int VehicleModeHandler::Convert(ETransportMode m) const
{
    static const int kIndex[] = {0, 1, -1, 2, -1, -1, -1, 3};
    return int(m) >= 1 && int(m) <= 8 ? kIndex[int(m) - 1] : -1;
}

int32 VehicleModeHandler::Assess() const
{
    if (m_routeTransportMode != datatypes::ETransportMode_Unknown)
        return Convert(m_routeTransportMode);
    if (m_defaultTransportMode != datatypes::ETransportMode_Unknown)
        return Convert(m_defaultTransportMode);
    if (m_airplaneMode)
        return kAirplane;
    if (ActivityTrackerTrusted()) {
        switch (int(m_activityType)) {
        case 1:
            return m_trainDetected ? kTrain : kCar;
        case 2:
            return kBicycle;
        case 3:
        case 6:
        case 7:
            return kPedestrian;
        default:
            return m_internalMode;
        }
    }
    if (m_recentlyFast)
        return m_trainDetected ? kTrain : kCar;
    if (m_lastRouteTransportMode != datatypes::ETransportMode_Unknown)
        return Convert(m_lastRouteTransportMode);
    return kUnknown;
}

void VehicleModeHandler::DecideInternalTransportMode()
{
    m_internalMode = Assess();
}

bool VehicleModeHandler::UpdateInternalTransportMode()
{
    const int32 old = m_internalMode;
    m_internalMode = Assess();
    return m_internalMode != old;
}

void VehicleModeHandler::HighSpeedDetector(double t, float speed)
{
    if (speed > 5.0f)
        m_lastFastTime = t;
    m_recentlyFast = t - m_lastFastTime < 60.0;
}

void VehicleModeHandler::TrainDetector(float speed)
{
    const float s = m_matchScore;
    if (m_trainDetected) {
        if ((double(s) < 1.65 && speed < 1.5f) || (s < 1.0f && speed < 40.0f))
            m_trainDetected = false;
    } else if (s > 10.0f && speed > 15.0f) {
        m_trainDetected = true;
    }
}

void VehicleModeHandler::UpdateMatchScore(double score)
{
    const float term = score < 15.0 ? float(score * 0.02) : 0.3f;
    m_matchScore = 0.98f * m_matchScore + term;
}

void VehicleModeHandler::DeteriorateMatchScore()
{
    m_matchScore = float(double(m_matchScore) * 0.99 + 0.15);
}

void VehicleModeHandler::DecideIfShouldMatchToLink(const RawState& raw, const MatchState& match, bool inTunnel,
                                                   bool nearRouteStart)
{
    if (match.m_refPos.IsNull() || raw.m_provider == datatypes::LP_Provider5) {
        m_matchToLink = false;
        return;
    }
    if (inTunnel) {
        m_matchToLink = true;
        return;
    }
    if (!IsLandVehicle()) {
        m_matchToLink = false;
        return;
    }
    const float d = raw.DistanceTo(match.m_matchedPoint);
    const int32 snap = m_routeTransportMode == datatypes::ETransportMode_Bike ? m_snapDistBike : m_snapDistVehicle;
    const double h = std::min(0.1 * double(snap), 10.0);
    if (!m_matchToLink) {
        if (d < float(double(snap) - h))
            m_matchToLink = true;
    } else if (double(d) > double(snap) + h && !nearRouteStart) {
        m_matchToLink = false;
    }
}

void VehicleModeHandler::UpdateDynamics(const RawState& raw, const MatchState& match, bool inTunnel,
                                        bool nearRouteStart)
{
    TrainDetector(raw.m_speed);
    HighSpeedDetector(raw.m_time, raw.m_speed);
    DecideIfShouldMatchToLink(raw, match, inTunnel, nearRouteStart);
    if (raw.m_speed > 0.5f || IsLandVehicle())
        m_hasMoved = true;
}

} // namespace mm
} // namespace esm

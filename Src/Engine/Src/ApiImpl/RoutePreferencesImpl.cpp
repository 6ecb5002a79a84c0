/*
 * Holds the options of a route request and resolves those left unset when they are read.
 * Turn-around avoidance, departure time and terrain variation each have a stored value that means
 * "not set", which their getters replace with a default that depends on the transport mode, the
 * clock or the routing parameters. Copying must therefore treat raw and resolved values
 * differently. Some setters clamp or refuse their input, and ValidatePreferences checks whether
 * route type and transport mode go together.
 */
#include <Engine/ApiImpl/RoutePreferencesImpl.h>

#include <Routing/RoutingParams.h>

#include <algorithm>

namespace qorImpl {

namespace {

// The time value of preferences whose time was never set: a fresh request departs now.
constexpr int64 kUnsetTime = -1;

} // namespace

CRoutePreferences::CRoutePreferences() : m_timestamp(pz::Time(kUnsetTime))
{
    // A non-zero type lets a fresh object pass the economic bike case in ValidatePreferences,
    // which refuses type 0.
    m_eBikeProfile.type = 1;
}

// Accepts any implementation of the interface and always returns 0. Values are read through the
// public getters, except where a getter would turn "not set" into a fixed answer.
int CRoutePreferences::Assign(const qor::IRoutePreferences& other)
{
    if (&other == this)
        return 0;
    // Null for another implementation. For this class it gives access to the raw turn-around
    // state: 0 follows the default, 1 avoids, 2 does not. Copied through the getter, a 0 would
    // become 1 or 2 and stop following the transport mode.
    const CRoutePreferences* same = dynamic_cast<const CRoutePreferences*>(&other);
    m_avoidMotorways = other.GetAvoidMotorways();
    m_avoidTollRoads = other.GetAvoidTollRoads();
    m_avoidFerries = other.GetAvoidFerries();
    // Another implementation has no raw state: its answer becomes a set one.
    m_avoidTurnAroundState = same ? same->m_avoidTurnAroundState : (other.GetAvoidTurnAroundInstruction() ? 1u : 2u);
    m_avoidUnpavedRoads = other.GetAvoidUnpavedRoads();
    m_avoidCarpoolLanes = other.GetAvoidCarpoolLanes();
    m_routeType = qor::ERouteType(other.GetRouteType());
    m_transportMode = other.GetTransportMode();
    m_algorithmType = other.GetAlgorithmType();
    m_sortingStrategy = other.GetSortingStrategy();
    // The raw time is copied because GetTimestamp replaces an unset time with the current one. The
    // copy would then be fixed to the moment of copying instead of departing when it is used.
    if (same)
        m_timestamp.Assign(same->m_timestamp.GetTime());
    else
        other.GetTimestamp(m_timestamp);
    m_trafficAvoidance = qor::ETrafficAvoidance(other.GetAvoidTraffic());
    m_balancedSorting = other.GetAlternativeRoutesBalancedSorting();
    m_useWheelchair = other.GetUseWheelchair();
    m_useBikes = other.GetUseBikes();
    m_minimumTransferTime = other.GetMinimumTransferTimeInMinutes();
    m_maximumTransferTime = other.GetMaximumTransferTimeInMinutes();
    m_maximumWalkDistance = other.GetMaximumWalkDistance();
    m_routeGroupIds.Assign(other.GetRouteGroupIdsEarlierLater());
    m_routeTypePreferences = other.GetRouteTypePreferences();
    m_buildTerrainProfile = other.GetBuildTerrainProfile();
    // Resolved now, so that the copy keeps the source mode's threshold whatever its mode becomes.
    m_terrainMinVariation = other.GetBuildTerrainProfileMinVariation();
    m_bikeProfile = qor::EBikeProfile(other.GetBikeProfile());
    m_hillFactor = other.GetAvoidBikingHillFactor();
    m_pedestrianProfile = qor::EPedestrianProfile(other.GetPedestrianProfile());
    // The source's order: its ranges are sorted already, or were given so on purpose.
    m_routeRanges.Assign(other.GetRouteRanges());
    // Copied as it is, like the ranges above, without the sorting and clamping that SetRouteRanges
    // applies.
    m_routeRangesQuality = int(other.GetRouteRangesQuality());
    m_resultDetails = qor::ERouteResultDetails(other.GetResultDetails());
    m_alternativesSchema = other.GetAlternativesSchema();
    m_maximumDistanceConstraint = other.GetMaximumDistanceConstraint();
    m_pathAlgorithm = qor::ERoutePathAlgorithm(other.GetPathAlgorithm());
    m_accurateTrackMatch = other.GetAccurateTrackMatch();
    m_ignoreRestrictionsOverTrack = other.GetIgnoreRestrictionsOverTrack();
    m_strictTrackFollow = other.GetStrictTrackFollow();
    m_emergencyVehicleMode = other.GetEmergencyVehicleMode();
    m_emergencyExtraFreedomLevels = other.GetEmergencyVehicleExtraFreedomLevels();
    m_carProfile = other.GetCarProfile();
    m_truckProfile = other.GetTruckProfile();
    m_evProfile = other.GetEVProfile();
    m_eBikeProfile = other.GetEBikeProfile();
    SetChServerURL(other.GetChServerURL());
    const std::pair<double, double> heading = other.GetDepartureHeading();
    m_departureHeading = heading.first;
    m_headingAccuracy = heading.second;
    return 0;
}

// The default changes with the mode: a car or truck avoids turning around unless emergency mode is
// on, public transport always does, and pedestrians and bikes do not.
bool CRoutePreferences::GetDefAvoidTurnAroundInstruction() const
{
    switch (m_transportMode) {
    case qor::ERouteTransportMode_Car:
    case qor::ERouteTransportMode_Truck:
        return !m_emergencyVehicleMode;
    case qor::ERouteTransportMode_PublicTransport:
        return true;
    default:
        return false;
    }
}

// An explicit choice wins over the default, so setting it once makes the answer independent of
// later changes of transport mode or emergency mode.
bool CRoutePreferences::GetAvoidTurnAroundInstruction() const
{
    if (m_avoidTurnAroundState == 0)
        return GetDefAvoidTurnAroundInstruction();
    return m_avoidTurnAroundState == 1;
}

// An unset time is resolved on each call, so two calls on the same preferences can give different
// times.
void CRoutePreferences::GetTimestamp(qor::ITime& out) const
{
    if (m_timestamp.GetTime().GetTime() == kUnsetTime)
        out.LocalTime();
    else
        out.Assign(m_timestamp);
}

// Gives the departure time in whole seconds. An unset time (-1) becomes the current local time and
// a raw 0 stays 0. Otherwise the value is divided by 1000 with the remainder dropped, so
// 1700000000500 gives 1700000000.
int CRoutePreferences::GetEpochTimestamp() const
{
    const int64 raw = m_timestamp.GetTime().GetTime();
    if (raw == kUnsetTime) {
        pz::Time now;
        now.SetLocalTime();
        return int(now.GetTimestamp());
    }
    if (raw == 0)
        return 0;
    return int(m_timestamp.AsInt() / 1000);
}

void CRoutePreferences::SetRouteGroupIdsEarlierLater(const qor::IList<int>& ids) { m_routeGroupIds.Assign(ids); }

// A stored value of 0 or more is an explicit choice, and 0 counts as one. A negative value stands
// for the mode's own threshold from the routing parameters, and is itself returned when there are
// no parameters.
float CRoutePreferences::GetBuildTerrainProfileMinVariation() const
{
    if (m_terrainMinVariation >= 0.0f)
        return m_terrainMinVariation;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    if (!params)
        return m_terrainMinVariation;
    switch (m_transportMode) {
    case qor::ERouteTransportMode_Pedestrian:
        return params->GetPedestrianParams().m_climb.m_minVariation;
    case qor::ERouteTransportMode_Bike:
        return params->GetBikeParams().m_climb.m_minVariation;
    // Car, truck and public transport share the car threshold.
    default:
        return params->GetCarParams().m_climb.m_minVariation;
    }
}

// Builds a profile from the routing parameters, keeping only the type of the current one. The
// bike's mass depends on the chosen bike profile, so the result changes with it. Without
// parameters the other fields keep the initial values of ElectricBikeProfile.
qor::ElectricBikeProfile CRoutePreferences::GetDefaultEBikeProfile() const
{
    qor::ElectricBikeProfile profile;
    profile.type = m_eBikeProfile.type;
    if (const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance()) {
        profile.bikeMass = params->GetBikeProfileParams(unsigned(m_bikeProfile)).m_bikeMassKg;
        profile.bikerMass = params->GetBikeParams().m_defaultRiderMassKg;
        profile.auxConsumptionDay = params->GetEBikeParams().m_auxPowerDayW;
        profile.auxConsumptionNight = params->GetEBikeParams().m_auxPowerNightW;
    }
    return profile;
}

// Limits the factor to 0..1: 1.7 is stored as 1, -0.2 as 0, and 0.4 is kept.
void CRoutePreferences::SetAvoidBikingHillFactor(float factor)
{
    // Written so that NaN, which fails every comparison, lands on 0: it would otherwise reach
    // the cost of every bike link.
    m_hillFactor = factor >= 0.0f ? std::min(factor, 1.0f) : 0.0f;
}

// Stores the ranges in ascending order, with duplicates kept, and limits the quality to 0..100.
// Ranges {1800, 600, 1200} with quality 150 are stored as {600, 1200, 1800} with quality 100. The
// caller's list is not changed.
void CRoutePreferences::SetRouteRanges(const qor::IList<int>& ranges, int quality)
{
    m_routeRanges.Assign(ranges);
    std::vector<int>& values = m_routeRanges.ToStd();
    std::sort(values.begin(), values.end());
    m_routeRangesQuality = std::max(0, std::min(quality, 100));
}

// Both values are checked before either is stored, so a refused call changes nothing: heading 90
// with accuracy 95 returns -15 and keeps the earlier pair. A heading of -1 is the one value
// accepted outside 0..360. NaN fails the comparisons and is refused.
int CRoutePreferences::SetDepartureHeading(double heading, double accuracy)
{
    const bool headingValid = heading == -1.0 || (heading >= 0.0 && heading <= 360.0);
    const bool accuracyValid = accuracy >= 0.0 && accuracy <= 90.0;
    if (!headingValid || !accuracyValid)
        return -15;
    m_departureHeading = heading;
    m_headingAccuracy = accuracy;
    return 0;
}

bool CRoutePreferences::IsDrivingTransportMode() const
{
    return m_transportMode == qor::ERouteTransportMode_Car || m_transportMode == qor::ERouteTransportMode_Truck;
}

const char* CRoutePreferences::GetTransportName() const
{
    // The order must follow the values of the transport mode enum, because the mode is used as the
    // index.
    static const char* const kNames[] = {"car", "truck", "pedestrian", "bike", "public"};
    // As unsigned, a negative mode becomes a large number, so the single upper bound check covers
    // both ends.
    const unsigned mode = unsigned(m_transportMode);
    return mode < sizeof(kNames) / sizeof(kNames[0]) ? kNames[mode] : "";
}

const char* CRoutePreferences::GetResultDetailsName() const
{
    // Indexed by the enum value in the same way; a value of 3 or more gives an empty string.
    static const char* const kNames[] = {"full", "draft", "path"};
    const unsigned details = unsigned(m_resultDetails);
    return details < sizeof(kNames) / sizeof(kNames[0]) ? kNames[details] : "";
}

// Returns 0 when route type and transport mode can be combined and -4 when they cannot.
int CRoutePreferences::ValidatePreferences(bool overTrack) const
{
    constexpr int kValid = 0;
    constexpr int kNotSupported = -4;
    // A route over a track has its own rule, decided before the route type is looked at: only the
    // fastest type is accepted, in any mode but public transport.
    if (overTrack)
        return m_routeType == qor::ERouteType_Fastest && m_transportMode != qor::ERouteTransportMode_PublicTransport
                   ? kValid
                   : kNotSupported;
    switch (m_routeType) {
    case qor::ERouteType_Shortest:
        switch (m_transportMode) {
        case qor::ERouteTransportMode_Car:
        case qor::ERouteTransportMode_Truck:
            return kValid;
        case qor::ERouteTransportMode_Pedestrian:
        case qor::ERouteTransportMode_Bike:
            // Shortest on foot or by bike only for route ranges.
            return GetRouteResultType() == 1 ? kValid : kNotSupported;
        case qor::ERouteTransportMode_PublicTransport:
            return kNotSupported;
        default:
            return kValid;
        }
    case qor::ERouteType_Economic:
        // Economic routes exist only for bikes with a non-zero e-bike type, so a car or a type of
        // 0 gives -4.
        return m_transportMode == qor::ERouteTransportMode_Bike && m_eBikeProfile.type != 0 ? kValid : kNotSupported;
    default:
        return kValid;
    }
}

} // namespace qorImpl

/*
 * Holds the routing options as plain fields: setters write them, and getters read them back either
 * directly or through a small derivation. Some answers have no field of their own and follow from
 * others, such as the result type from the range list, traffic use from the avoidance level and
 * the turn-around rule from the transport mode. Two values have an unset state besides their real
 * ones, the turn-around choice and the timestamp, and the engine-side methods expose that raw
 * state next to the resolved answer. The simple setters accept values in any order without
 * checking them against each other; ValidatePreferences is asked about the combination once they
 * are in place.
 */
#pragma once
// CRoutePreferences: the engine's route preferences, a plain value object with a few derived
// answers (the transport mode's turn-around rule, the terrain threshold and e-bike values of the
// routing parameters, the epoch time, the validation). Routes keep a copy made with Assign.
#include <API/RoutePreferences.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/String.h>

#include <utility>

namespace qorImpl {

// Nothing here locks, so one object must not be changed on one thread while another reads it.
// Several getters return references to members, which show later changes; a caller that needs a
// fixed value has to copy it.
class CRoutePreferences : public qor::IRoutePreferences, public pzAlloc {
public:
    CRoutePreferences();
    // Copies member by member without passing through the getters, so a new field is carried over
    // here by itself. Assign reads the source's getters instead and has to be extended whenever a
    // field is added.
    CRoutePreferences(const CRoutePreferences&) = default;
    // Copies go through Assign, which says what a copy keeps.
    CRoutePreferences& operator=(const CRoutePreferences&) = delete;
    ~CRoutePreferences() override = default;

    // Every value through other's getters; from this class also the raw turn-around state and
    // time, so that unset stays unset. Lists keep the source's order. 0.
    int Assign(const qor::IRoutePreferences& other) override;

    bool GetAvoidMotorways() const override { return m_avoidMotorways; }
    void SetAvoidMotorways(bool avoid) override { m_avoidMotorways = avoid; }
    bool GetAvoidTollRoads() const override { return m_avoidTollRoads; }
    void SetAvoidTollRoads(bool avoid) override { m_avoidTollRoads = avoid; }
    bool GetAvoidFerries() const override { return m_avoidFerries; }
    void SetAvoidFerries(bool avoid) override { m_avoidFerries = avoid; }
    // Gives the resolved answer, not the stored state. With state 0, car mode and emergency mode
    // off it is true; switching the mode to a pedestrian one makes it false, although no
    // turn-around setter was called.
    bool GetAvoidTurnAroundInstruction() const override;
    // Either argument makes the choice explicit: true stores 1 and false stores 2. Passing false
    // is therefore not a reset; going back to the transport mode's rule takes
    // SetAvoidTurnAroundInstructionState(0).
    void SetAvoidTurnAroundInstruction(bool avoid) override { m_avoidTurnAroundState = avoid ? 1u : 2u; }
    bool GetAvoidUnpavedRoads() const override { return m_avoidUnpavedRoads; }
    void SetAvoidUnpavedRoads(bool avoid) override { m_avoidUnpavedRoads = avoid; }
    bool GetAvoidCarpoolLanes() const override { return m_avoidCarpoolLanes; }
    void SetAvoidCarpoolLanes(bool avoid) override { m_avoidCarpoolLanes = avoid; }
    // Derived on each call, so it cannot disagree with the list: ranges {600, 1200} give a count
    // of 2 and the result 1, an empty list gives 0. There is no separate switch to keep in step.
    int GetRouteResultType() const override { return m_routeRanges.GetCount() > 0 ? 1 : 0; }
    int GetRouteType() const override { return m_routeType; }
    void SetRouteType(qor::ERouteType type) override { m_routeType = type; }
    qor::ERouteTransportMode GetTransportMode() const override { return m_transportMode; }
    // Changes the mode alone. The vehicle profiles stay stored, so going from car to truck and
    // back finds the car profile as it was, while answers derived from the mode change at once.
    void SetTransportMode(qor::ERouteTransportMode mode) override { m_transportMode = mode; }
    qor::EPTAlgorithmType GetAlgorithmType() const override { return m_algorithmType; }
    void SetAlgorithmType(qor::EPTAlgorithmType type) override { m_algorithmType = type; }
    qor::EPTSortingStrategy GetSortingStrategy() const override { return m_sortingStrategy; }
    void SetSortingStrategy(qor::EPTSortingStrategy strategy) override { m_sortingStrategy = strategy; }
    void GetTimestamp(qor::ITime& out) const override;
    void SetTimestamp(const qor::ITime& time) override { m_timestamp.Assign(time); }
    // The automatic time is a stored state of its own and differs from a time never set:
    // GetRawTimestamp tells them apart as 0 and -1, and GetEpochTimestamp answers 0 for the first
    // and the present local time for the second.
    void SetAutomaticTimestamp() override { m_timestamp.Assign(pz::Time()); }
    bool GetUseWheelchair() const override { return m_useWheelchair; }
    void SetUseWheelchair(bool use) override { m_useWheelchair = use; }
    bool GetUseBikes() const override { return m_useBikes; }
    void SetUseBikes(bool use) override { m_useBikes = use; }
    unsigned int GetMinimumTransferTimeInMinutes() const override { return m_minimumTransferTime; }
    void SetMinimumTransferTimeInMinutes(unsigned int minutes) override { m_minimumTransferTime = minutes; }
    unsigned int GetMaximumTransferTimeInMinutes() const override { return m_maximumTransferTime; }
    void SetMaximumTransferTimeInMinutes(unsigned int minutes) override { m_maximumTransferTime = minutes; }
    unsigned int GetMaximumWalkDistance() const override { return m_maximumWalkDistance; }
    void SetMaximumWalkDistance(unsigned int distance) override { m_maximumWalkDistance = distance; }
    // True for every avoidance level other than none, so it does not tell which level is set;
    // GetAvoidTraffic does.
    bool GetUseTraffic() const override { return m_trafficAvoidance != qor::ETrafficAvoidance_None; }
    int GetAvoidTraffic() const override { return m_trafficAvoidance; }
    void SetUseTraffic(bool use) override
    {
        // Overwrites a finer choice: after SetAvoidTraffic with some other level,
        // SetUseTraffic(true) leaves All, and a false followed by a true does not bring the
        // earlier level back. Code that copies preferences should carry GetAvoidTraffic rather
        // than this flag.
        m_trafficAvoidance = use ? qor::ETrafficAvoidance_All : qor::ETrafficAvoidance_None;
    }
    void SetAvoidTraffic(qor::ETrafficAvoidance avoidance) override { m_trafficAvoidance = avoidance; }
    bool GetAlternativeRoutesBalancedSorting() const override { return m_balancedSorting; }
    void SetAlternativeRoutesBalancedSorting(bool balanced) override { m_balancedSorting = balanced; }
    int GetRouteTypePreferences() const override { return m_routeTypePreferences; }
    void SetRouteTypePreferences(int kinds) override { m_routeTypePreferences = kinds; }
    const qor::IList<int>& GetRouteGroupIdsEarlierLater() const override { return m_routeGroupIds; }
    void SetRouteGroupIdsEarlierLater(const qor::IList<int>& ids) override;
    void SetBuildTerrainProfile(bool build, float minVariation) override
    {
        m_buildTerrainProfile = build;
        // Stored as given, also when build is false. Readers should use
        // GetBuildTerrainProfileMinVariation, which derives the threshold, and not this raw
        // number.
        m_terrainMinVariation = minVariation;
    }
    bool GetBuildTerrainProfile() const override { return m_buildTerrainProfile; }
    float GetBuildTerrainProfileMinVariation() const override;
    unsigned int GetBikeProfile() const override { return unsigned(m_bikeProfile); }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return m_eBikeProfile; }
    qor::ElectricBikeProfile GetDefaultEBikeProfile() const override;
    void SetBikeProfile(qor::EBikeProfile profile, const qor::ElectricBikeProfile& eBike) override
    {
        m_bikeProfile = profile;
        // The e-bike values are replaced on every call, whichever bike profile is chosen, so a
        // caller changing only the profile must pass the current GetEBikeProfile() again to keep
        // them.
        m_eBikeProfile = eBike;
    }
    float GetAvoidBikingHillFactor() const override { return m_hillFactor; }
    void SetAvoidBikingHillFactor(float factor) override;
    int GetPedestrianProfile() const override { return m_pedestrianProfile; }
    void SetPedestrianProfile(qor::EPedestrianProfile profile) override { m_pedestrianProfile = profile; }
    const qor::CarProfile& GetCarProfile() const override { return m_carProfile; }
    void SetCarProfile(const qor::CarProfile& profile) override { m_carProfile = profile; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truckProfile; }
    void SetTruckProfile(const qor::TruckProfile& profile) override { m_truckProfile = profile; }
    const qor::EVProfile& GetEVProfile() const override { return m_evProfile; }
    void SetEVProfile(const qor::EVProfile& profile) override { m_evProfile = profile; }
    void SetRouteRanges(const qor::IList<int>& ranges, int quality) override;
    const qor::IList<int>& GetRouteRanges() const override { return m_routeRanges; }
    unsigned int GetRouteRangesQuality() const override { return unsigned(m_routeRangesQuality); }
    int GetResultDetails() const override { return m_resultDetails; }
    void SetResultDetails(qor::ERouteResultDetails details) override { m_resultDetails = details; }
    void SetAlternativesSchema(qor::ERouteAlternativesSchema schema) override { m_alternativesSchema = schema; }
    qor::ERouteAlternativesSchema GetAlternativesSchema() const override { return m_alternativesSchema; }
    bool GetMaximumDistanceConstraint() const override { return m_maximumDistanceConstraint; }
    void SetMaximumDistanceConstraint(bool constrain) override { m_maximumDistanceConstraint = constrain; }
    bool GetIgnoreRestrictionsOverTrack() const override { return m_ignoreRestrictionsOverTrack; }
    void SetIgnoreRestrictionsOverTrack(bool ignore) override { m_ignoreRestrictionsOverTrack = ignore; }
    bool GetStrictTrackFollow() const override { return m_strictTrackFollow; }
    void SetStrictTrackFollow(bool strict) override { m_strictTrackFollow = strict; }
    bool GetAccurateTrackMatch() const override { return m_accurateTrackMatch; }
    void SetAccurateTrackMatch(bool accurate) override { m_accurateTrackMatch = accurate; }
    bool GetEmergencyVehicleMode() const override { return m_emergencyVehicleMode; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return m_emergencyExtraFreedomLevels; }
    void SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels) override
    {
        m_emergencyVehicleMode = on;
        // The levels are kept even when the mode is switched off, so they mean something only
        // together with GetEmergencyVehicleMode.
        m_emergencyExtraFreedomLevels = extraFreedomLevels;
    }
    int GetPathAlgorithm() const override { return m_pathAlgorithm; }
    void SetPathAlgorithm(qor::ERoutePathAlgorithm algorithm) override { m_pathAlgorithm = algorithm; }
    // The pointer comes from the member string; do not hold it across a SetChServerURL call or
    // beyond the life of this object.
    const char* GetChServerURL() const override { return m_chServerURL.GetPtr(); }
    // Null is turned into the empty text before the string is built, so null and "" store the same
    // thing and cannot be told apart afterwards.
    void SetChServerURL(const char* url) override { m_chServerURL = pz::StringA(url ? url : ""); }
    // Heading first, accuracy second, the same order as the setter's arguments.
    std::pair<double, double> GetDepartureHeading() const override { return {m_departureHeading, m_headingAccuracy}; }
    int SetDepartureHeading(double heading, double accuracy) override;

    // Engine side.

    // 0 not set (the transport mode decides), 1 avoid, 2 allow.
    unsigned int GetAvoidTurnAroundInstructionState() const { return m_avoidTurnAroundState; }
    // A state above 2 is ignored.
    void SetAvoidTurnAroundInstructionState(unsigned int state)
    {
        // The parameter is unsigned, so a negative number passed by a caller arrives as a very
        // large one and is ignored as well. With 1 stored, passing 3 leaves 1.
        if (state <= 2)
            m_avoidTurnAroundState = state;
    }
    // The transport mode's rule: cars and trucks avoid turn-arounds unless they are emergency
    // vehicles, public transport always, everything else never.
    bool GetDefAvoidTurnAroundInstruction() const;
    // Tells whether the choice is still open, not what the answer is: it can be true while
    // GetAvoidTurnAroundInstruction gives either result.
    bool IsDefAvoidTurnAroundInstruction() const { return m_avoidTurnAroundState == 0; }
    // Seconds since 1970: local now while never set, 0 for the zero time.
    int GetEpochTimestamp() const;
    // The stored time as it is: the value -1 while never set, 0 for the automatic time.
    const CTime& GetRawTimestamp() const { return m_timestamp; }
    // 0 a route, 1 route ranges: GetRouteResultType under the name the map presentation reads.
    int GetResultType() const { return GetRouteResultType(); }
    // Car and truck.
    bool IsDrivingTransportMode() const;
    // Looks at the transport mode only. Whether traffic is wanted is a separate question for
    // GetUseTraffic, so a caller needing both must ask both.
    bool CanUseRealtimeTraffic() const { return IsDrivingTransportMode(); }
    // "car" ... "public", or the empty text for any other mode.
    const char* GetTransportName() const;
    // "full", "draft", "path", or the empty text.
    const char* GetResultDetailsName() const;
    // 0 when the calculation supports these preferences (over a track when overTrack), else -4.
    int ValidatePreferences(bool overTrack) const;

private:
    bool m_avoidMotorways = false;
    bool m_avoidTollRoads = false;
    bool m_avoidFerries = false;
    // An unsigned with three states rather than a bool, so that "not set" survives a copy and
    // keeps following the transport mode. Both setters keep it within 0 to 2.
    unsigned int m_avoidTurnAroundState = 0;
    bool m_avoidUnpavedRoads = false;
    bool m_avoidCarpoolLanes = false;
    qor::ERouteType m_routeType = qor::ERouteType_Fastest;
    qor::ERouteTransportMode m_transportMode = qor::ERouteTransportMode_Car;
    qor::EPTAlgorithmType m_algorithmType = qor::EPTAlgorithmType_Departure;
    qor::EPTSortingStrategy m_sortingStrategy = qor::EPTSortingStrategy_BestTime;
    // While this is never set, GetEpochTimestamp reads the clock, so two calls can give different
    // seconds; a calculation needing one fixed time should read it once.
    CTime m_timestamp;
    bool m_useWheelchair = false;
    bool m_useBikes = false;
    qor::ETrafficAvoidance m_trafficAvoidance = qor::ETrafficAvoidance_None;
    bool m_balancedSorting = true;
    unsigned int m_minimumTransferTime = 1;
    unsigned int m_maximumTransferTime = 300;
    unsigned int m_maximumWalkDistance = 5000;
    int m_routeTypePreferences = 0;
    CListImpl<int, int> m_routeGroupIds;
    bool m_buildTerrainProfile = false;
    float m_terrainMinVariation = -1.0f;
    qor::EBikeProfile m_bikeProfile = qor::EBikeProfile_City;
    float m_hillFactor = 0.5f;
    qor::EPedestrianProfile m_pedestrianProfile = qor::EPedestrianProfile_Walk;
    // Being non-empty is what turns the request from a route into a range, so filling or clearing
    // this list also changes GetRouteResultType and GetResultType.
    CListImpl<int, int> m_routeRanges;
    int m_routeRangesQuality = 100;
    qor::ERouteResultDetails m_resultDetails = qor::ERouteResultDetails_Full;
    qor::ERouteAlternativesSchema m_alternativesSchema = qor::ERouteAlternativesSchema_Default;
    qor::ERoutePathAlgorithm m_pathAlgorithm = qor::ERoutePathAlgorithm_Regular;
    bool m_maximumDistanceConstraint = true;
    bool m_ignoreRestrictionsOverTrack = false;
    bool m_strictTrackFollow = true;
    bool m_accurateTrackMatch = true;
    bool m_emergencyVehicleMode = false;
    unsigned int m_emergencyExtraFreedomLevels = 0;
    // The initial -1 lies outside the compass circle of 0 to 360 degrees, so it cannot be mistaken
    // for north, which is 0.
    double m_departureHeading = -1.0;
    double m_headingAccuracy = 0.0;
    // The profiles are held side by side and independently of m_transportMode; no inline setter
    // clears one when another is set.
    qor::CarProfile m_carProfile;
    qor::TruckProfile m_truckProfile;
    qor::EVProfile m_evProfile;
    qor::ElectricBikeProfile m_eBikeProfile;
    pz::StringA m_chServerURL;
};

} // namespace qorImpl

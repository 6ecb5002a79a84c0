#pragma once
// Stand-in for the preferences of a route until route preferences land here: the values the
// route object and its map presentation read, copied from any preferences object. Its owner
// replaces this file's bodies.
#include <API/RoutePreferences.h>
#include <Platform/DateTime/Time.h>

#include <utility>
#include <vector>

namespace qorImpl {

class CRoutePreferences : public qor::IRoutePreferences {
public:
    CRoutePreferences() = default;
    CRoutePreferences(const CRoutePreferences&) = default;
    CRoutePreferences& operator=(const CRoutePreferences&) = default;

    // Copies every value the interface reads; the alternatives schema, the time stamp and the
    // turn-around default come along only from another object of this class.
    void Assign(const qor::IRoutePreferences& other)
    {
        if (const CRoutePreferences* same = dynamic_cast<const CRoutePreferences*>(&other)) {
            if (same != this)
                *this = *same;
            return;
        }
        m_routeType = other.GetRouteType();
        m_transportMode = other.GetTransportMode();
        m_avoidMotorways = other.GetAvoidMotorways();
        m_avoidTollRoads = other.GetAvoidTollRoads();
        m_avoidFerries = other.GetAvoidFerries();
        m_emergency = other.GetEmergencyVehicleMode();
        m_emergencyLevels = other.GetEmergencyVehicleExtraFreedomLevels();
        m_avoidTraffic = other.GetAvoidTraffic();
        m_useTraffic = other.GetUseTraffic();
        m_avoidUnpaved = other.GetAvoidUnpavedRoads();
        m_avoidCarpool = other.GetAvoidCarpoolLanes();
        SetAvoidTurnAroundInstruction(other.GetAvoidTurnAroundInstruction());
        m_turnAroundForWaypoints = other.GetApplyAvoidTurnAroundInstructionForWaypoints();
        m_terrain = other.GetBuildTerrainProfile();
        m_terrainVariation = other.GetBuildTerrainProfileMinVariation();
        m_bikeProfile = other.GetBikeProfile();
        m_ebike = other.GetEBikeProfile();
        m_hillFactor = other.GetAvoidBikingHillFactor();
        m_pedestrianProfile = other.GetPedestrianProfile();
        m_truck = other.GetTruckProfile();
        m_car = other.GetCarProfile();
        m_ev = other.GetEVProfile();
        m_resultDetails = other.GetResultDetails();
        m_pathAlgorithm = other.GetPathAlgorithm();
        m_resultType = other.GetRouteResultType();
        m_ranges = other.GetRouteRanges();
        m_rangesQuality = other.GetRouteRangesQuality();
        m_accurateTrackMatch = other.GetAccurateTrackMatch();
        m_ignoreRestrictionsOverTrack = other.GetIgnoreRestrictionsOverTrack();
        m_heading = other.GetDepartureHeading();
    }

    // 0 fastest, 1 shortest, 2 economic.
    int GetRouteType() const override { return m_routeType; }
    // 0 car, 1 truck, 2 pedestrian, 3 bike, 4 public transport.
    qor::ERouteTransportMode GetTransportMode() const override { return qor::ERouteTransportMode(m_transportMode); }
    bool GetAvoidMotorways() const override { return m_avoidMotorways; }
    bool GetAvoidTollRoads() const override { return m_avoidTollRoads; }
    bool GetAvoidFerries() const override { return m_avoidFerries; }
    bool GetEmergencyVehicleMode() const override { return m_emergency; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return m_emergencyLevels; }
    int GetAvoidTraffic() const override { return m_avoidTraffic; }
    bool GetUseTraffic() const override { return m_useTraffic; }
    bool GetAvoidUnpavedRoads() const override { return m_avoidUnpaved; }
    bool GetAvoidCarpoolLanes() const override { return m_avoidCarpool; }
    bool GetAvoidTurnAroundInstruction() const override { return m_avoidTurnAround; }
    bool GetApplyAvoidTurnAroundInstructionForWaypoints() const override { return m_turnAroundForWaypoints; }
    bool GetBuildTerrainProfile() const override { return m_terrain; }
    float GetBuildTerrainProfileMinVariation() const override { return m_terrainVariation; }
    unsigned int GetBikeProfile() const override { return m_bikeProfile; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return m_ebike; }
    float GetAvoidBikingHillFactor() const override { return m_hillFactor; }
    int GetPedestrianProfile() const override { return m_pedestrianProfile; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truck; }
    const qor::CarProfile& GetCarProfile() const override { return m_car; }
    const qor::EVProfile& GetEVProfile() const override { return m_ev; }
    // 0 full, 1 draft, 2 path.
    int GetResultDetails() const override { return m_resultDetails; }
    int GetPathAlgorithm() const override { return m_pathAlgorithm; }
    // 1 when route ranges are set, else 0.
    int GetRouteResultType() const override { return m_resultType; }
    const std::vector<int>& GetRouteRanges() const override { return m_ranges; }
    unsigned int GetRouteRangesQuality() const override { return m_rangesQuality; }
    bool GetAccurateTrackMatch() const override { return m_accurateTrackMatch; }
    bool GetIgnoreRestrictionsOverTrack() const override { return m_ignoreRestrictionsOverTrack; }
    std::pair<double, double> GetDepartureHeading() const override { return m_heading; }

    // 0 a route, 1 a range: the result type under the name the map presentation reads.
    int GetResultType() const { return m_resultType; }
    // 0 default, 2 always.
    int GetAlternativesSchema() const { return m_alternativesSchema; }
    // The departure time of the request; 0 (the epoch) when none was set.
    void GetTimestamp(pz::Time& out) const { out = m_timestamp; }
    int64 GetEpochTimestamp() const { return m_timestamp.GetTimestamp(); }
    // Whether turn-around avoidance still has the value it starts with (never set).
    bool IsDefAvoidTurnAroundInstruction() const { return m_avoidTurnAroundDefault; }

    void SetRouteType(qor::ERouteType type) override { m_routeType = type; }
    void SetTransportMode(qor::ERouteTransportMode mode) override { m_transportMode = mode; }
    void SetTransportMode(int mode) { m_transportMode = mode; }
    void SetAvoidTurnAroundInstruction(bool avoid) override
    {
        m_avoidTurnAround = avoid;
        m_avoidTurnAroundDefault = false;
    }
    void SetResultDetails(int details) { m_resultDetails = details; }
    // Setting ranges makes the preferences a range request.
    void SetRouteRanges(const std::vector<int>& ranges)
    {
        m_ranges = ranges;
        m_resultType = ranges.empty() ? 0 : 1;
    }
    void SetResultType(int type) { m_resultType = type; }
    void SetAlternativesSchema(int schema) { m_alternativesSchema = schema; }
    void SetTimestamp(const pz::Time& time) { m_timestamp = time; }

private:
    int m_routeType = 0;
    int m_transportMode = 0;
    bool m_avoidMotorways = false;
    bool m_avoidTollRoads = false;
    bool m_avoidFerries = false;
    bool m_emergency = false;
    unsigned int m_emergencyLevels = 0;
    int m_avoidTraffic = 0;
    bool m_useTraffic = true;
    bool m_avoidUnpaved = false;
    bool m_avoidCarpool = false;
    bool m_avoidTurnAround = false;
    bool m_avoidTurnAroundDefault = true;
    bool m_turnAroundForWaypoints = true;
    bool m_terrain = false;
    float m_terrainVariation = 0.0f;
    unsigned int m_bikeProfile = 0;
    qor::ElectricBikeProfile m_ebike;
    float m_hillFactor = 0.0f;
    int m_pedestrianProfile = 0;
    qor::TruckProfile m_truck;
    qor::CarProfile m_car;
    qor::EVProfile m_ev;
    int m_resultDetails = 0;
    int m_pathAlgorithm = 0;
    int m_resultType = 0;
    std::vector<int> m_ranges;
    unsigned int m_rangesQuality = 0;
    bool m_accurateTrackMatch = false;
    bool m_ignoreRestrictionsOverTrack = false;
    std::pair<double, double> m_heading{-1.0, 0.0};
    int m_alternativesSchema = 0;
    pz::Time m_timestamp;
};

} // namespace qorImpl

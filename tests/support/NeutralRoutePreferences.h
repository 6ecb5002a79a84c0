#pragma once
// Public route preferences with plain defaults, for the routing tests, fuzz targets and benchmarks.
#include <API/RoutePreferences.h>

#include <utility>
#include <vector>

namespace qortest {

// Public preferences that ask for nothing: a car's fastest route, no traffic, no heading. A test
// sets the few fields its case turns on.
class NeutralRoutePreferences : public qor::IRoutePreferences {
public:
    int GetRouteType() const override { return 0; }
    qor::ERouteTransportMode GetTransportMode() const override { return transportMode; }
    bool GetAvoidMotorways() const override { return false; }
    bool GetAvoidTollRoads() const override { return false; }
    bool GetAvoidFerries() const override { return false; }
    bool GetEmergencyVehicleMode() const override { return false; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    int GetAvoidTraffic() const override { return 0; }
    bool GetUseTraffic() const override { return useTraffic; }
    bool GetAvoidUnpavedRoads() const override { return false; }
    bool GetAvoidCarpoolLanes() const override { return false; }
    bool GetAvoidTurnAroundInstruction() const override { return false; }
    bool GetBuildTerrainProfile() const override { return false; }
    float GetBuildTerrainProfileMinVariation() const override { return 0.0f; }
    unsigned int GetBikeProfile() const override { return 0; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return m_eBike; }
    float GetAvoidBikingHillFactor() const override { return 0.0f; }
    int GetPedestrianProfile() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truck; }
    const qor::CarProfile& GetCarProfile() const override { return m_car; }
    const qor::EVProfile& GetEVProfile() const override { return m_ev; }
    int GetResultDetails() const override { return 0; }
    int GetPathAlgorithm() const override { return 0; }
    int GetRouteResultType() const override { return 0; }
    const std::vector<int>& GetRouteRanges() const override { return m_ranges; }
    unsigned int GetRouteRangesQuality() const override { return 0; }
    bool GetAccurateTrackMatch() const override { return false; }
    bool GetIgnoreRestrictionsOverTrack() const override { return false; }
    std::pair<double, double> GetDepartureHeading() const override { return {heading, 0.0}; }

    qor::ERouteTransportMode transportMode = qor::ERouteTransportMode_Car;
    bool useTraffic = false;
    // Degrees; -1 none.
    double heading = -1.0;

private:
    qor::ElectricBikeProfile m_eBike;
    qor::TruckProfile m_truck;
    qor::CarProfile m_car;
    qor::EVProfile m_ev;
    std::vector<int> m_ranges;
};

} // namespace qortest

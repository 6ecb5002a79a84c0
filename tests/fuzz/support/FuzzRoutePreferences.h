#pragma once
// Route preferences for the routing targets and their seeds.
#include <API/RoutePreferences.h>

#include <utility>
#include <vector>

namespace qorfuzz {

// Route preferences that answer plain defaults and keep what the route type and mode setters give.
class FuzzRoutePreferences : public qor::IRoutePreferences {
public:
    int GetRouteType() const override { return type; }
    qor::ERouteTransportMode GetTransportMode() const override { return mode; }
    bool GetAvoidMotorways() const override { return false; }
    bool GetAvoidTollRoads() const override { return false; }
    bool GetAvoidFerries() const override { return false; }
    bool GetEmergencyVehicleMode() const override { return false; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    int GetAvoidTraffic() const override { return 0; }
    bool GetUseTraffic() const override { return false; }
    bool GetAvoidUnpavedRoads() const override { return false; }
    bool GetAvoidCarpoolLanes() const override { return false; }
    bool GetAvoidTurnAroundInstruction() const override { return false; }
    bool GetBuildTerrainProfile() const override { return false; }
    float GetBuildTerrainProfileMinVariation() const override { return 0.0f; }
    unsigned int GetBikeProfile() const override { return 0; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return eBike; }
    float GetAvoidBikingHillFactor() const override { return 0.0f; }
    int GetPedestrianProfile() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    const qor::CarProfile& GetCarProfile() const override { return car; }
    const qor::EVProfile& GetEVProfile() const override { return ev; }
    int GetResultDetails() const override { return 0; }
    int GetPathAlgorithm() const override { return 0; }
    int GetRouteResultType() const override { return 0; }
    const std::vector<int>& GetRouteRanges() const override { return ranges; }
    unsigned int GetRouteRangesQuality() const override { return 0; }
    bool GetAccurateTrackMatch() const override { return false; }
    bool GetIgnoreRestrictionsOverTrack() const override { return false; }
    std::pair<double, double> GetDepartureHeading() const override { return {-1.0, 0.0}; }
    void SetRouteType(qor::ERouteType v) override { type = v; }
    void SetTransportMode(qor::ERouteTransportMode v) override { mode = v; }

    int type = 0;
    qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car;
    qor::ElectricBikeProfile eBike;
    qor::TruckProfile truck;
    qor::CarProfile car;
    qor::EVProfile ev;
    std::vector<int> ranges;
};


} // namespace qorfuzz

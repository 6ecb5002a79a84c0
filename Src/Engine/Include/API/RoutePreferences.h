#pragma once
// The options of a route request: the vehicle profiles and the preferences object that the
// routing engine copies into its pipeline. For now only the getters the engine reads; the route
// API completes the object.
#include <API/RouteTransportMode.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace qor {

// A truck's identity and dimensions; the first three fields are those of a car profile.
struct TruckProfile {
    int32_t vehicleCode = 1;
    int32_t mass = 0;        // kg
    double maxSpeed = 0.0;   // m/s; 0 or less: none
    int32_t height = 0;      // cm
    int32_t length = 0;      // cm
    int32_t width = 0;       // cm
    int32_t axleLoad = 0;    // kg
};

// A car's identity; code 3 is an electric car.
struct CarProfile {
    int32_t vehicleCode = 0;
    int32_t mass = 0;      // kg
    double maxSpeed = 0.0; // m/s; 0 or less: none
};

// An electric bicycle; type 0 is none.
struct ElectricBikeProfile {
    int32_t type = 0;
    float bikeMass = 0.0f;        // kg
    float bikerMass = 0.0f;       // kg
    float auxConsumptionDay = 0.0f;   // W; 0 the parameters' default
    float auxConsumptionNight = 0.0f; // W; 0 the parameters' default
};

// An electric vehicle: thirteen 32-bit words that the electric-vehicle routing reads and this
// record only carries. The connector word is a bit set of charging connectors; the three shares
// are fractions of the battery (the calculation takes them as percentages).
struct EVProfile {
    int32_t type = 0;
    uint32_t connectors = 0xE00;
    int32_t value3 = 0;
    int32_t value4 = 0;
    float share5 = 0.85f;
    float share6 = 0.2f;
    float share7 = 0.1f;
    float factor8 = 1.0f;
    int32_t count9 = 5;
    float factor10 = 1.0f;
    int32_t value11 = 77000;
    int32_t value12 = 50000;
    int32_t value13 = 600000;
};

// 0 fastest, 1 shortest, 2 economic.
enum ERouteType : int { ERouteType_Fastest = 0, ERouteType_Shortest = 1, ERouteType_Economic = 2 };

// 0 walk, 1 hike.
enum EPedestrianProfile : int { EPedestrianProfile_Walk = 0, EPedestrianProfile_Hike = 1 };

// How much of a route the calculation builds: everything, time and distance only, or the path.
enum ERouteResultDetails : int { ERouteResultDetails_Full = 0, ERouteResultDetails_Draft = 1, ERouteResultDetails_Path = 2 };

// 0 the regular graph search, 1 its simplified search, 2 the outside routing service.
enum ERoutePathAlgorithm : int { ERoutePathAlgorithm_Regular = 0, ERoutePathAlgorithm_Simplified = 1,
                                 ERoutePathAlgorithm_External = 2 };

class IRoutePreferences {
public:
    virtual ~IRoutePreferences() = default;
    // 0 fastest; any other value is a shortest route.
    virtual int GetRouteType() const = 0;
    virtual ERouteTransportMode GetTransportMode() const = 0;
    virtual bool GetAvoidMotorways() const = 0;
    virtual bool GetAvoidTollRoads() const = 0;
    virtual bool GetAvoidFerries() const = 0;
    virtual bool GetEmergencyVehicleMode() const = 0;
    virtual unsigned int GetEmergencyVehicleExtraFreedomLevels() const = 0;
    // 0 none, 1 all traffic, 2 roadblocks only.
    virtual int GetAvoidTraffic() const = 0;
    virtual bool GetUseTraffic() const = 0;
    virtual bool GetAvoidUnpavedRoads() const = 0;
    virtual bool GetAvoidCarpoolLanes() const = 0;
    virtual bool GetAvoidTurnAroundInstruction() const = 0;
    virtual bool GetApplyAvoidTurnAroundInstructionForWaypoints() const { return true; }
    virtual bool GetBuildTerrainProfile() const = 0;
    virtual float GetBuildTerrainProfileMinVariation() const = 0;
    virtual unsigned int GetBikeProfile() const = 0;
    virtual const ElectricBikeProfile& GetEBikeProfile() const = 0;
    virtual float GetAvoidBikingHillFactor() const = 0;
    virtual int GetPedestrianProfile() const = 0;
    virtual const TruckProfile& GetTruckProfile() const = 0;
    virtual const CarProfile& GetCarProfile() const = 0;
    virtual const EVProfile& GetEVProfile() const = 0;
    // 0 full, 1 draft, 2 path.
    virtual int GetResultDetails() const = 0;
    virtual int GetPathAlgorithm() const = 0;
    // 1 when route ranges are set, else 0.
    virtual int GetRouteResultType() const = 0;
    virtual const std::vector<int>& GetRouteRanges() const = 0;
    virtual unsigned int GetRouteRangesQuality() const = 0;
    virtual bool GetAccurateTrackMatch() const = 0;
    virtual bool GetIgnoreRestrictionsOverTrack() const = 0;
    // Heading and its accuracy in degrees; heading -1 when none.
    virtual std::pair<double, double> GetDepartureHeading() const = 0;

    // Plain setters, each storing its value unchanged (the trip file's loader writes them). The
    // route API's object overrides them; these ignore the value.
    virtual void SetAvoidMotorways(bool) {}
    virtual void SetAvoidTollRoads(bool) {}
    virtual void SetAvoidFerries(bool) {}
    virtual void SetRouteType(ERouteType) {}
    virtual void SetTransportMode(ERouteTransportMode) {}
    virtual void SetUseTraffic(bool) {}
    virtual void SetAvoidTurnAroundInstruction(bool) {}
    virtual void SetAvoidUnpavedRoads(bool) {}
    virtual void SetAvoidCarpoolLanes(bool) {}
};

} // namespace qor

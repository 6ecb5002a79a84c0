#pragma once
// The options of a route request: the vehicle and walker profiles, the route enums and the
// preferences object (with its handle RoutePreferences) that a route request carries and the
// routing engine copies into its pipeline.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/RouteTransportMode.h>

#include <cstdint>
#include <utility>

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
// A float of 0 means the routing parameters' value (see GetDefaultEBikeProfile).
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

// The bicycle kind, each with its own routing parameters record.
enum EBikeProfile : int { EBikeProfile_Road = 0, EBikeProfile_Cross = 1, EBikeProfile_City = 2, EBikeProfile_Mountain = 3 };

// How much of a route the calculation builds: everything, time and distance only, or the path.
enum ERouteResultDetails : int { ERouteResultDetails_Full = 0, ERouteResultDetails_Draft = 1, ERouteResultDetails_Path = 2 };

// 0 the regular graph search, 1 its simplified search, 2 the outside routing service.
enum ERoutePathAlgorithm : int { ERoutePathAlgorithm_Regular = 0, ERoutePathAlgorithm_Simplified = 1,
                                 ERoutePathAlgorithm_External = 2 };

// Whether alternatives are computed: by the request's kind, never or always.
enum ERouteAlternativesSchema : int { ERouteAlternativesSchema_Default = 0, ERouteAlternativesSchema_Never = 1,
                                      ERouteAlternativesSchema_Always = 2 };

// 0: traffic is not used; any other value uses it (1 all traffic, 2 roadblocks only).
enum ETrafficAvoidance : int { ETrafficAvoidance_None = 0, ETrafficAvoidance_All = 1, ETrafficAvoidance_Roadblocks = 2 };

// Public transport: the request's time is a departure or an arrival time.
enum EPTAlgorithmType : int { EPTAlgorithmType_Departure = 0, EPTAlgorithmType_Arrival = 1 };

// Public transport: what orders the results.
enum EPTSortingStrategy : int { EPTSortingStrategy_BestTime = 0, EPTSortingStrategy_LeastWalk = 1,
                                EPTSortingStrategy_LeastTransfers = 2 };

class ITime;

// Every option of one route request. The operations keep the order of the interface's table:
// implementations and callers across the plug-in boundary rely on it.
class IRoutePreferences : public IShared {
public:
    // Takes every value of other as its getters give it; 0.
    virtual int Assign(const IRoutePreferences& other) = 0;
    virtual bool GetAvoidMotorways() const = 0;
    virtual void SetAvoidMotorways(bool avoid) = 0;
    virtual bool GetAvoidTollRoads() const = 0;
    virtual void SetAvoidTollRoads(bool avoid) = 0;
    virtual bool GetAvoidFerries() const = 0;
    virtual void SetAvoidFerries(bool avoid) = 0;
    // Unless set, the transport mode decides (cars and trucks avoid turn-arounds).
    virtual bool GetAvoidTurnAroundInstruction() const = 0;
    virtual void SetAvoidTurnAroundInstruction(bool avoid) = 0;
    // Waypoints always apply the rule: the setter changes nothing.
    virtual void SetApplyAvoidTurnAroundInstructionForWaypoints(bool) {}
    virtual bool GetApplyAvoidTurnAroundInstructionForWaypoints() const { return true; }
    virtual bool GetAvoidUnpavedRoads() const = 0;
    virtual void SetAvoidUnpavedRoads(bool avoid) = 0;
    virtual bool GetAvoidCarpoolLanes() const = 0;
    virtual void SetAvoidCarpoolLanes(bool avoid) = 0;
    // 1 when route ranges are set (the request computes ranges), else 0.
    virtual int GetRouteResultType() const = 0;
    // 0 fastest, 1 shortest, 2 economic (ERouteType).
    virtual int GetRouteType() const = 0;
    virtual void SetRouteType(ERouteType type) = 0;
    virtual ERouteTransportMode GetTransportMode() const = 0;
    virtual void SetTransportMode(ERouteTransportMode mode) = 0;
    virtual EPTAlgorithmType GetAlgorithmType() const = 0;
    virtual void SetAlgorithmType(EPTAlgorithmType type) = 0;
    virtual EPTSortingStrategy GetSortingStrategy() const = 0;
    virtual void SetSortingStrategy(EPTSortingStrategy strategy) = 0;
    // The request's time; the local time now while none was ever set.
    virtual void GetTimestamp(ITime& out) const = 0;
    virtual void SetTimestamp(const ITime& time) = 0;
    // The zero time: the calculation takes the time it starts at.
    virtual void SetAutomaticTimestamp() = 0;
    virtual bool GetUseWheelchair() const = 0;
    virtual void SetUseWheelchair(bool use) = 0;
    virtual bool GetUseBikes() const = 0;
    virtual void SetUseBikes(bool use) = 0;
    virtual unsigned int GetMinimumTransferTimeInMinutes() const = 0;
    virtual void SetMinimumTransferTimeInMinutes(unsigned int minutes) = 0;
    virtual unsigned int GetMaximumTransferTimeInMinutes() const = 0;
    virtual void SetMaximumTransferTimeInMinutes(unsigned int minutes) = 0;
    // In the public-transport service's unit.
    virtual unsigned int GetMaximumWalkDistance() const = 0;
    virtual void SetMaximumWalkDistance(unsigned int distance) = 0;
    // Whether the traffic avoidance is anything but none.
    virtual bool GetUseTraffic() const = 0;
    // An ETrafficAvoidance value.
    virtual int GetAvoidTraffic() const = 0;
    // true stores avoidance 1, false none.
    virtual void SetUseTraffic(bool use) = 0;
    virtual void SetAvoidTraffic(ETrafficAvoidance avoidance) = 0;
    virtual bool GetAlternativeRoutesBalancedSorting() const = 0;
    virtual void SetAlternativeRoutesBalancedSorting(bool balanced) = 0;
    // Public transport: a bit set of transit kinds (1 bus, 2 underground, 4 railway, 8 tram,
    // 16 water, 32 miscellaneous, 64 shared bike, 128 shared car, 256 shared scooter).
    virtual int GetRouteTypePreferences() const = 0;
    virtual void SetRouteTypePreferences(int kinds) = 0;
    virtual const IList<int>& GetRouteGroupIdsEarlierLater() const = 0;
    // Kept in the given order, duplicates too.
    virtual void SetRouteGroupIdsEarlierLater(const IList<int>& ids) = 0;
    // A minimum variation below 0 leaves it to the routing parameters of the transport mode.
    virtual void SetBuildTerrainProfile(bool build, float minVariation) = 0;
    virtual bool GetBuildTerrainProfile() const = 0;
    // The set value when it is 0 or more, else the routing parameters' one for the mode.
    virtual float GetBuildTerrainProfileMinVariation() const = 0;
    // An EBikeProfile value.
    virtual unsigned int GetBikeProfile() const = 0;
    virtual const ElectricBikeProfile& GetEBikeProfile() const = 0;
    // The stored e-bike type with the routing parameters' masses and energy values.
    virtual ElectricBikeProfile GetDefaultEBikeProfile() const = 0;
    virtual void SetBikeProfile(EBikeProfile profile, const ElectricBikeProfile& eBike) = 0;
    // Within 0..1.
    virtual float GetAvoidBikingHillFactor() const = 0;
    // Clamped into 0..1; a value that is not a number stores 0.
    virtual void SetAvoidBikingHillFactor(float factor) = 0;
    // An EPedestrianProfile value.
    virtual int GetPedestrianProfile() const = 0;
    virtual void SetPedestrianProfile(EPedestrianProfile profile) = 0;
    virtual const CarProfile& GetCarProfile() const = 0;
    virtual void SetCarProfile(const CarProfile& profile) = 0;
    virtual const TruckProfile& GetTruckProfile() const = 0;
    virtual void SetTruckProfile(const TruckProfile& profile) = 0;
    virtual const EVProfile& GetEVProfile() const = 0;
    virtual void SetEVProfile(const EVProfile& profile) = 0;
    // Stores the limits in ascending order and the quality clamped into 0..100.
    virtual void SetRouteRanges(const IList<int>& ranges, int quality) = 0;
    virtual const IList<int>& GetRouteRanges() const = 0;
    virtual unsigned int GetRouteRangesQuality() const = 0;
    // An ERouteResultDetails value.
    virtual int GetResultDetails() const = 0;
    virtual void SetResultDetails(ERouteResultDetails details) = 0;
    virtual void SetAlternativesSchema(ERouteAlternativesSchema schema) = 0;
    virtual ERouteAlternativesSchema GetAlternativesSchema() const = 0;
    virtual bool GetMaximumDistanceConstraint() const = 0;
    virtual void SetMaximumDistanceConstraint(bool constrain) = 0;
    // The three options of a route over a track.
    virtual bool GetIgnoreRestrictionsOverTrack() const = 0;
    virtual void SetIgnoreRestrictionsOverTrack(bool ignore) = 0;
    virtual bool GetStrictTrackFollow() const = 0;
    virtual void SetStrictTrackFollow(bool strict) = 0;
    virtual bool GetAccurateTrackMatch() const = 0;
    virtual void SetAccurateTrackMatch(bool accurate) = 0;
    virtual bool GetEmergencyVehicleMode() const = 0;
    virtual unsigned int GetEmergencyVehicleExtraFreedomLevels() const = 0;
    virtual void SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels) = 0;
    // An ERoutePathAlgorithm value.
    virtual int GetPathAlgorithm() const = 0;
    virtual void SetPathAlgorithm(ERoutePathAlgorithm algorithm) = 0;
    // UTF-8 base address of the outside routing service; empty (never null) for none.
    virtual const char* GetChServerURL() const = 0;
    virtual void SetChServerURL(const char* url) = 0;
    // Heading and its accuracy in degrees; heading -1 when none.
    virtual std::pair<double, double> GetDepartureHeading() const = 0;
    // A heading of exactly -1 or within 0..360 and an accuracy within 0..90: 0; otherwise -15
    // and nothing stored.
    virtual int SetDepartureHeading(double heading, double accuracy) = 0;
};

class RoutePreferences : public ApiObject<IRoutePreferences, true> {
public:
    RoutePreferences() = default;
    using ApiObject<IRoutePreferences, true>::ApiObject;
};

} // namespace qor

#pragma once
// The preferences of one route request as the route pipeline reads them. For now only the getters
// the restriction and link evaluators ask; the rest, and the record that implements them, land
// with the route calculation modules.
#include <API/RoutePreferences.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

#include <Platform/Strings/String.h>

class IRoutingParameters;
class IRouteTrack;
namespace pz {
class BinMem;
}

class IRoutePreferencesData : public pzAlloc {
public:
    virtual ~IRoutePreferencesData() = default;
    // 0 fastest, 1 shortest, 2 economic.
    virtual int GetRouteType() const = 0;
    // 0 car, 1 truck, 2 pedestrian, 3 bicycle, 4 public transport.
    virtual int GetTransportMode() const = 0;
    // Departure in seconds since 1970; 0 means now.
    virtual uint32 GetTimeStampOffset() const = 0;
    virtual const qor::TruckProfile& GetTruckProfile() const = 0;
    virtual bool GetEmergencyVehicleMode() const = 0;
    // Bit 0 exempts an emergency vehicle from most restrictions.
    virtual uint32 GetEmergencyVehicleExtraFreedomLevels() const = 0;

    // The getters below answer "nothing asked" until the preferences record lands, so that the
    // pipeline's partial stand-ins need not spell each of them out.
    // The request's parameters, not owned; null when none are set (no evaluator binds then).
    virtual const IRoutingParameters* GetRoutingParameters() const { return nullptr; }
    virtual bool GetAvoidMotorways() const { return false; }
    virtual bool GetAvoidTollRoads() const { return false; }
    virtual bool GetAvoidFerries() const { return false; }
    virtual bool GetAvoidUnpavedRoads() const { return false; }
    virtual bool GetAvoidCarpoolLanes() const { return false; }
    // 0 none; 1, 2, 3 traffic in force (2 on motorways too); 4 traffic closures only.
    virtual uint32 GetTrafficAvoidance() const { return 0; }
    // 0 regular, 1 many-to-many, 2 progressive, 3 over-track, 4 ranges, 5 electric-vehicle pass.
    virtual int GetCalculationType() const { return 0; }
    // 1 takes the simplified (flat-distance) A* estimate.
    virtual int GetPathAlgorithm() const { return 0; }
    // Stop a search that meets links without routing data instead of routing round them.
    virtual bool GetOptimalRoute() const { return false; }
    virtual bool IsRoutingCostWithElevation() const { return false; }
    // 0 either direction, 1 only in the link's direction-flag-set direction, 2 only against it.
    virtual int GetDepartureDirection() const { return 0; }
    virtual int GetDestinationDirection() const { return 0; }
    // Non-zero: a better route is wanted only when it saves this many seconds.
    virtual uint32 GetRouteTravelTimeFilter() const { return 0; }
    // How much an alternative may cost beyond the optimal route; 0 none asked.
    virtual uint32 GetMaxCostDiffFromOptimal() const { return 0; }
    virtual bool IsRoutingTimeWithElevation() const { return false; }
    // km/h of the request's transport mode.
    virtual unsigned GetTransportDefaultSpeed() const { return 0; }
    // An electric car or truck, routed with charging stops.
    virtual bool IsEVRouting() const { return false; }
    // 0 full, 1 draft, 2 path.
    virtual int GetResultDetails() const { return 0; }
    // The unit system of the route's texts: 0 metric, 1 and 2 the imperial ones.
    virtual int GetUnitSystem() const { return 0; }
    // The link the route must start on (both 0 when none) and the direction it leaves in (0
    // either, 1 with the link's direction flag, 2 against it).
    virtual uint32 GetStartLinkIdFilter() const { return 0; }
    virtual uint32 GetStartTileIdFilter() const { return 0; }
    virtual int GetStartDirFilter() const { return 0; }
    // A reroute that starts afresh instead of rejoining the old route.
    virtual bool GetFullRecalculation() const { return false; }
    // The encoded links of the route a server-side reroute started from; null when none came.
    virtual pz::BinMem* GetOrigRouteLinks() const { return nullptr; }
    // The track the route follows; null when none.
    virtual const IRouteTrack* GetTrack() const { return nullptr; }
    // A constant walking speed: asked for, or the pedestrian profile 1.
    virtual bool GetUseConstantSpeedForPedestrian() const { return false; }
    // 0 Road, 1 Cross, 2 City, 3 Mountain.
    virtual unsigned GetBikeProfileId() const { return 0; }
    // Type 0: no electric bicycle.
    virtual const qor::ElectricBikeProfile& GetEBikeProfile() const
    {
        static const qor::ElectricBikeProfile none;
        return none;
    }
    // Weight of the bicycle hill penalties.
    virtual float GetAvoidBikingHillFactor() const { return 0.0f; }
    // Over a track: follow it whatever access, one-way and conditional rules say.
    virtual bool GetIgnoreRestrictionsOverTrack() const { return false; }
    // Base address (UTF-8) of the outside routing service; empty when none is set.
    virtual pz::StringA GetChServerURL() const { return pz::StringA(); }
};

// Least form of the preferences record a new pipeline state starts with, until the preferences
// data lands: it keeps the request's parameters and answers the defaults of the getters.
class CRoutePreferencesData : public IRoutePreferencesData {
public:
    // parameters may be null; not owned.
    explicit CRoutePreferencesData(const IRoutingParameters* parameters) : m_pParameters(parameters) {}
    int GetRouteType() const override { return 0; }
    int GetTransportMode() const override { return 0; }
    uint32 GetTimeStampOffset() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truckProfile; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    const IRoutingParameters* GetRoutingParameters() const override { return m_pParameters; }

private:
    const IRoutingParameters* m_pParameters;
    qor::TruckProfile m_truckProfile;
};

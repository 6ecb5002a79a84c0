#pragma once
// The pipeline's preferences module: takes the request's preferences one setter at a time into
// its preferences data and hands them to the state. The route calculation modules implement it;
// the routing engine fills it.
#include <API/RoutePreferences.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRoutePreferencesData;
class IRoutingParameters;
class TRouteStateVector;

class IRoutePreferencesModule : public pzAlloc {
public:
    // 0 either direction, 1 only in the link's direction-flag-set direction, 2 only against it.
    enum EAccessDirection { eAccessBoth = 0, eAccessWithFlag = 1, eAccessAgainstFlag = 2 };
    // 0 none; 1, 2, 3 traffic in force (2 on motorways too, 3 with a detour over highway
    // traffic); 4 traffic closures only.
    enum ETrafficAvoidance { eTrafficNone = 0, eTrafficAll = 1, eTrafficMotorways = 2, eTrafficDetour = 3,
                             eTrafficClosures = 4 };

    // A new module over the parameters; empty on failure.
    static pz::shared_ptr<IRoutePreferencesModule> Produce(const IRoutingParameters* parameters);

    virtual ~IRoutePreferencesModule() = default;
    virtual IRoutePreferencesData* data() = 0;
    // Hands the preferences to the state; false on failure with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) = 0;

    // 0 regular, 4 ranges, 5 electric-vehicle pass.
    virtual void SetCalculationType(int type) = 0;
    virtual void SetRouteType(int type) = 0;
    virtual void SetTransportMode(qor::ERouteTransportMode mode) = 0;
    virtual void SetAvoidMotorways(bool avoid) = 0;
    virtual void SetAvoidTollRoads(bool avoid) = 0;
    virtual void SetAvoidFerries(bool avoid) = 0;
    virtual void SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels) = 0;
    virtual void SetTrafficAvoidance(ETrafficAvoidance avoidance) = 0;
    virtual void SetAvoidUnpavedRoads(bool avoid) = 0;
    virtual void SetAvoidCarpoolLanes(bool avoid) = 0;
    virtual void SetAvoidTurnAround(bool avoid) = 0;
    virtual void SetApplyAvoidTurnAroundForWaypoints(bool apply) = 0;
    virtual void SetBuildTerrainProfile(bool build, float minVariation) = 0;
    virtual void SetBikeProfileId(unsigned int profile, const qor::ElectricBikeProfile& eBike, float hillFactor) = 0;
    virtual void SetPedestrianProfile(int profile) = 0;
    virtual void SetTruckProfile(const qor::TruckProfile& profile) = 0;
    virtual void SetCarProfile(const qor::CarProfile& profile) = 0;
    virtual void SetEVProfile(const qor::EVProfile& profile) = 0;
    virtual void SetResultDetails(int details) = 0;
    virtual void SetPathAlgorithm(int algorithm) = 0;
    virtual void SetRouteRanges(const pz::shared_ptr<pz::vector<unsigned int>>& ranges, unsigned int quality) = 0;
    virtual void SetUnitSystem(int unitSystem) = 0;
    // Departure in seconds since 1970; 0 means now.
    virtual void SetTimeStampOffset(unsigned int seconds) = 0;
    virtual void SetAccurateTrackMatch(bool accurate) = 0;
    virtual void SetIgnoreRestrictionsOverTrack(bool ignore) = 0;
    virtual void SetHeadingAccuracy(double degrees) = 0;
    virtual void SetDepartureDirection(EAccessDirection direction) = 0;
    virtual void SetDestinationDirection(EAccessDirection direction) = 0;
    virtual void SetNumberOfRequestedAlternativeRoutes(unsigned char count) = 0;
    virtual void SetRequestedLinkForAlternativeRoute(unsigned long link, bool inverse, unsigned int maxCostDiff) = 0;
    virtual void SetFullRecalculation(bool full) = 0;
};

#pragma once
// The preferences of one route request as the route pipeline reads them: what to calculate, for
// whom, what to avoid, alternatives, the track, ranges and filters, and the routing parameters.
// CRoutePreferencesData is the record behind them; the preferences module keeps one and copies it
// into the pipeline state's own.
#include <API/RoutePreferences.h>
#include <API/SdkSettings.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Routing/Module/RouteFavLink.h>

class IRoutingParameters;

// Shapes of the vectors and streams the preferences share with the pipeline state.
typedef pz::vector<pz::Vec2<int>> TRouteTrackPoints;
typedef pz::vector<uint32> TRouteIndexList;
typedef pz::vector<float> TRouteElevations;
typedef pz::vector<pz::vector<TRouteFavLink>> TRouteFavLinkParts;
typedef pz::vector<bool> TRouteFlagList;
typedef pz::vector<pz::pair<uint64, uint32>> TRouteHeaderLinks;

// The getters with a body answer what a request that asks nothing would (the record's defaults,
// but for the optimal-route stop, which stays off), so that the partial doubles of the search's
// and the engine's tests need not spell each of them out; the record answers all.
class IRoutePreferencesData : public pzAlloc {
public:
    virtual ~IRoutePreferencesData() = default;
    // 0 regular, 1 many-to-many, 2 progressive, 3 over-track, 4 ranges, 5 electric-vehicle pass.
    virtual int GetCalculationType() const { return 0; }
    // Weight bound of a many-to-many calculation.
    virtual uint32 GetManyToManyMaxWeight() const { return 0xFFFFFFFF; }
    // 0 fastest, 1 shortest, 2 economic.
    virtual int GetRouteType() const = 0;
    // 0 car, 1 truck, 2 pedestrian, 3 bicycle, 4 public transport.
    virtual int GetTransportMode() const = 0;
    virtual bool GetAvoidMotorways() const { return false; }
    virtual bool GetAvoidFerries() const { return false; }
    virtual bool GetAvoidTollRoads() const { return false; }
    // Stop a search that meets links without routing data instead of routing round them.
    virtual bool GetOptimalRoute() const { return false; }
    // 0 none; 1, 2, 3 traffic in force (2 on motorways too); 4 traffic closures only.
    virtual uint32 GetTrafficAvoidance() const { return 0; }
    virtual bool GetAvoidUnpavedRoads() const { return false; }
    virtual bool GetAvoidCarpoolLanes() const { return false; }
    virtual bool GetAvoidTurnAround() const { return false; }
    virtual bool GetApplyAvoidTurnAroundForWaypoints() const { return false; }
    // 0 either direction, 1 only in the link's direction-flag-set direction, 2 only against it.
    virtual int GetDepartureDirection() const { return 0; }
    // Degrees; read when waypoints are matched with a heading.
    virtual double GetHeadingAccuracy() const { return 0.0; }
    virtual int GetDestinationDirection() const { return 0; }
    virtual uint8 GetNumberOfRequestedAlternativeRoutes() const { return 0; }
    // The link an alternative must use (0 none), and whether against its digitised direction.
    virtual uint64 GetRequestedLinkUUIDForAlternativeRoute() const { return 0; }
    virtual bool GetRequestedLinkInverseForAlternativeRoute() const { return false; }
    // How much an alternative may cost beyond the optimal route; 0 none asked.
    virtual uint32 GetMaxCostDiffFromOptimal() const { return 0; }
    // Departure in seconds since 1970; 0 means now.
    virtual uint32 GetTimeStampOffset() const = 0;
    // km/h of a transport mode by the routing parameters; 0 without parameters or for no mode.
    virtual unsigned GetTransportDefaultSpeed(qor::ERouteTransportMode) const { return 0; }
    // km/h of the request's own transport mode.
    virtual unsigned GetTransportDefaultSpeed() const { return 0; }
    // A constant walking speed: asked for, or the pedestrian profile 1.
    virtual bool GetUseConstantSpeedForPedestrian() const { return false; }
    // Map objects matched per waypoint of a many-to-many request, at most 8.
    virtual uint32 GetMultimatchObjectCount() const { return 4; }
    // The track the route follows in engine units and its parts; null when none. Shared with the
    // preferences module, which trims them in place.
    virtual TRouteTrackPoints* GetTrack() const { return nullptr; }
    virtual TRouteIndexList* GetTrackCtrlPts() const { return nullptr; }
    virtual TRouteElevations* GetTrackElevs() const { return nullptr; }
    // The current position has been matched onto the track.
    virtual bool IsTrackReached() const { return false; }
    virtual bool GetBuildTerrainProfile() const { return false; }
    virtual float GetBuildTerrainProfileMinVariation() const { return 0.0f; }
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
    virtual qor::EPedestrianProfile GetPedestrianProfileId() const { return qor::EPedestrianProfile_Walk; }
    virtual const qor::TruckProfile& GetTruckProfile() const = 0;
    virtual const qor::CarProfile& GetCarProfile() const
    {
        static const qor::CarProfile none;
        return none;
    }
    virtual const qor::EVProfile& GetEVProfile() const
    {
        static const qor::EVProfile none;
        return none;
    }
    // An electric car or truck, routed with charging stops.
    virtual bool IsEVRouting() const { return false; }
    virtual bool IsRoutingCostWithElevation() const { return false; }
    virtual bool IsRoutingTimeWithElevation() const { return false; }
    // Limits of a range calculation; null when none.
    virtual TRouteIndexList* GetRanges() const { return nullptr; }
    virtual uint32 GetRouteRangePolygonQuality() const { return 50; }
    virtual bool GetRouteRangesRawPolygonReturn() const { return false; }
    // The request's parameters, not owned; null when none are set (no evaluator binds then).
    virtual const IRoutingParameters* GetRoutingParameters() const { return nullptr; }
    // Non-zero: a better route is wanted only when it saves this many seconds.
    virtual uint32 GetRouteTravelTimeFilter() const { return 0; }
    virtual uint32 GetRouteDelayFilter() const { return 0; }
    virtual uint32 GetLinkCountFilter() const { return 0; }
    virtual uint32 GetDistanceFilter() const { return 0; }
    virtual uint32 GetCRCFilter() const { return 0; }
    // The route header (link id, value) and its raw stream; null when none.
    virtual TRouteHeaderLinks* GetHeaderLinks() const { return nullptr; }
    virtual pz::BinMem* GetHeaderLinksStream() const { return nullptr; }
    // 0 full, 1 draft, 2 path.
    virtual int GetResultDetails() const { return 0; }
    // 0 regular search, 1 the simplified (flat-distance) A* estimate, 2 the outside service.
    virtual int GetPathAlgorithm() const { return 0; }
    // Base address (UTF-8) of the outside routing service; empty when none is set.
    virtual pz::StringA GetChServerURL() const { return pz::StringA(); }
    // The unit system of the route's texts: 0 metric, 1 and 2 the imperial ones.
    virtual int GetUnitSystem() const { return 0; }
    // The link the route must start on (both 0 when none) and the direction it leaves in (0
    // either, 1 with the link's direction flag, 2 against it).
    virtual uint32 GetStartLinkIdFilter() const { return 0; }
    virtual uint32 GetStartTileIdFilter() const { return 0; }
    virtual int GetStartDirFilter() const { return 0; }
    // The encoded links of the route a reroute started from; null when none came.
    virtual pz::BinMem* GetOrigRouteLinks() const { return nullptr; }
    virtual bool GetAccurateTrackMatch() const { return true; }
    // Over a track: follow it whatever access, one-way and conditional rules say.
    virtual bool GetIgnoreRestrictionsOverTrack() const { return false; }
    virtual bool GetEmergencyVehicleMode() const = 0;
    // Bit 0 exempts an emergency vehicle from most restrictions.
    virtual uint32 GetEmergencyVehicleExtraFreedomLevels() const = 0;
    // A reroute that starts afresh instead of rejoining the old route.
    virtual bool GetFullRecalculation() const { return false; }
};

// The record behind the preferences. Copyable: a copy shares the vectors and streams and owns its
// own URL. The fields are public for the preferences module, which fills and copies them, and
// for the over-track steps, which reach the favourite links and flags that have no getter.
class CRoutePreferencesData : public IRoutePreferencesData {
public:
    // Every field at its default; parameters may be null.
    explicit CRoutePreferencesData(const IRoutingParameters* parameters);
    ~CRoutePreferencesData() override;
    CRoutePreferencesData(const CRoutePreferencesData&) = default;
    CRoutePreferencesData& operator=(const CRoutePreferencesData&) = default;

    int GetCalculationType() const override { return m_calculationType; }
    uint32 GetManyToManyMaxWeight() const override { return m_manyToManyMaxWeight; }
    int GetRouteType() const override { return m_routeType; }
    int GetTransportMode() const override { return m_transportMode; }
    bool GetAvoidMotorways() const override { return m_avoidMotorways; }
    bool GetAvoidFerries() const override { return m_avoidFerries; }
    bool GetAvoidTollRoads() const override { return m_avoidTollRoads; }
    bool GetOptimalRoute() const override { return m_optimalRoute; }
    uint32 GetTrafficAvoidance() const override { return m_trafficAvoidance; }
    bool GetAvoidUnpavedRoads() const override { return m_avoidUnpavedRoads; }
    bool GetAvoidCarpoolLanes() const override { return m_avoidCarpoolLanes; }
    bool GetAvoidTurnAround() const override { return m_avoidTurnAround; }
    bool GetApplyAvoidTurnAroundForWaypoints() const override { return m_applyAvoidTurnAroundForWaypoints; }
    int GetDepartureDirection() const override { return m_departureDirection; }
    double GetHeadingAccuracy() const override { return m_headingAccuracy; }
    int GetDestinationDirection() const override { return m_destinationDirection; }
    uint8 GetNumberOfRequestedAlternativeRoutes() const override { return m_numberOfRequestedAlternativeRoutes; }
    uint64 GetRequestedLinkUUIDForAlternativeRoute() const override { return m_requestedLinkUUID; }
    bool GetRequestedLinkInverseForAlternativeRoute() const override { return m_requestedLinkInverse; }
    uint32 GetMaxCostDiffFromOptimal() const override { return m_maxCostDiffFromOptimal; }
    uint32 GetTimeStampOffset() const override { return m_timeStampOffset; }
    unsigned GetTransportDefaultSpeed(qor::ERouteTransportMode mode) const override;
    unsigned GetTransportDefaultSpeed() const override;
    bool GetUseConstantSpeedForPedestrian() const override;
    uint32 GetMultimatchObjectCount() const override { return m_multimatchObjectCount; }
    TRouteTrackPoints* GetTrack() const override { return m_track.get(); }
    TRouteIndexList* GetTrackCtrlPts() const override { return m_trackCtrlPts.get(); }
    TRouteElevations* GetTrackElevs() const override { return m_trackElevs.get(); }
    bool IsTrackReached() const override { return m_trackReached; }
    bool GetBuildTerrainProfile() const override { return m_buildTerrainProfile; }
    float GetBuildTerrainProfileMinVariation() const override { return m_buildTerrainProfileMinVariation; }
    unsigned GetBikeProfileId() const override { return m_bikeProfileId; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return m_eBikeProfile; }
    float GetAvoidBikingHillFactor() const override { return m_avoidBikingHillFactor; }
    qor::EPedestrianProfile GetPedestrianProfileId() const override { return m_pedestrianProfileId; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truckProfile; }
    const qor::CarProfile& GetCarProfile() const override { return m_carProfile; }
    const qor::EVProfile& GetEVProfile() const override { return m_evProfile; }
    bool IsEVRouting() const override;
    bool IsRoutingCostWithElevation() const override;
    bool IsRoutingTimeWithElevation() const override;
    TRouteIndexList* GetRanges() const override { return m_ranges.get(); }
    uint32 GetRouteRangePolygonQuality() const override { return m_routeRangePolygonQuality; }
    bool GetRouteRangesRawPolygonReturn() const override { return m_routeRangesRawPolygonReturn; }
    const IRoutingParameters* GetRoutingParameters() const override { return m_routingParameters; }
    uint32 GetRouteTravelTimeFilter() const override { return m_routeTravelTimeFilter; }
    uint32 GetRouteDelayFilter() const override { return m_routeDelayFilter; }
    uint32 GetLinkCountFilter() const override { return m_linkCountFilter; }
    uint32 GetDistanceFilter() const override { return m_distanceFilter; }
    uint32 GetCRCFilter() const override { return m_crcFilter; }
    TRouteHeaderLinks* GetHeaderLinks() const override { return m_headerLinks.get(); }
    pz::BinMem* GetHeaderLinksStream() const override { return m_headerLinksStream.get(); }
    int GetResultDetails() const override { return m_resultDetails; }
    int GetPathAlgorithm() const override { return m_pathAlgorithm; }
    pz::StringA GetChServerURL() const override { return m_chServerURL; }
    int GetUnitSystem() const override { return m_unitSystem; }
    uint32 GetStartLinkIdFilter() const override { return m_startLinkIdFilter; }
    uint32 GetStartTileIdFilter() const override { return m_startTileIdFilter; }
    int GetStartDirFilter() const override { return int(m_startDirFilter); }
    pz::BinMem* GetOrigRouteLinks() const override { return m_origRouteLinks.get(); }
    bool GetAccurateTrackMatch() const override { return m_accurateTrackMatch; }
    bool GetIgnoreRestrictionsOverTrack() const override { return m_ignoreRestrictionsOverTrack; }
    bool GetEmergencyVehicleMode() const override { return m_emergencyVehicleMode; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return m_emergencyVehicleExtraFreedomLevels; }
    bool GetFullRecalculation() const override { return m_fullRecalculation; }

    // The built-in electric-vehicle profile of a request that brings none.
    static qor::EVProfile DefaultEVProfile();

    // In this order; the enums of the preferences module are held as their 32-bit values.
    uint32 m_calculationType;
    uint32 m_manyToManyMaxWeight;
    qor::ERouteTransportMode m_transportMode;
    qor::ERouteType m_routeType;
    bool m_avoidMotorways;
    bool m_avoidFerries;
    bool m_avoidTollRoads;
    bool m_optimalRoute;
    uint32 m_trafficAvoidance;
    bool m_avoidUnpavedRoads;
    bool m_avoidCarpoolLanes;
    bool m_avoidTurnAround;
    bool m_applyAvoidTurnAroundForWaypoints;
    uint32 m_departureDirection;
    double m_headingAccuracy;
    uint32 m_destinationDirection;
    uint8 m_numberOfRequestedAlternativeRoutes;
    uint64 m_requestedLinkUUID;
    bool m_requestedLinkInverse;
    uint32 m_maxCostDiffFromOptimal;
    uint32 m_timeStampOffset;
    // The stored flag; GetUseConstantSpeedForPedestrian also answers the hiking profile.
    bool m_useConstantSpeedForPedestrian;
    uint32 m_multimatchObjectCount;
    bool m_buildTerrainProfile;
    float m_buildTerrainProfileMinVariation;
    uint32 m_bikeProfileId;
    qor::ElectricBikeProfile m_eBikeProfile;
    float m_avoidBikingHillFactor;
    qor::EPedestrianProfile m_pedestrianProfileId;
    pz::shared_ptr<TRouteTrackPoints> m_track;
    // Ascending indices into the track, the first 0.
    pz::shared_ptr<TRouteIndexList> m_trackCtrlPts;
    pz::shared_ptr<TRouteElevations> m_trackElevs;
    // Per track part, the map links matched along it.
    pz::shared_ptr<TRouteFavLinkParts> m_trackFavLinks;
    // One per control point.
    pz::shared_ptr<TRouteFlagList> m_trackCtrlPtFlags;
    bool m_trackReached;
    pz::shared_ptr<TRouteIndexList> m_ranges;
    uint32 m_routeRangePolygonQuality;
    bool m_routeRangesRawPolygonReturn;
    // Keeps the built-in parameters alive while m_routingParameters points at them.
    pz::shared_ptr<IRoutingParameters> m_routingParametersOwner;
    const IRoutingParameters* m_routingParameters;
    uint32 m_routeTravelTimeFilter;
    uint32 m_routeDelayFilter;
    uint32 m_linkCountFilter;
    uint32 m_distanceFilter;
    uint32 m_crcFilter;
    pz::shared_ptr<TRouteHeaderLinks> m_headerLinks;
    pz::shared_ptr<pz::BinMem> m_headerLinksStream;
    qor::ERouteResultDetails m_resultDetails;
    qor::ERoutePathAlgorithm m_pathAlgorithm;
    // Engine type code 3 of the truck or car profile is electric.
    qor::TruckProfile m_truckProfile;
    qor::CarProfile m_carProfile;
    qor::EVProfile m_evProfile;
    pz::StringA m_chServerURL;
    qor::EUnitSystem m_unitSystem;
    uint32 m_startLinkIdFilter;
    uint32 m_startTileIdFilter;
    uint32 m_startDirFilter;
    pz::shared_ptr<pz::BinMem> m_origRouteLinks;
    bool m_accurateTrackMatch;
    bool m_ignoreRestrictionsOverTrack;
    bool m_emergencyVehicleMode;
    uint32 m_emergencyVehicleExtraFreedomLevels;
    bool m_fullRecalculation;
};

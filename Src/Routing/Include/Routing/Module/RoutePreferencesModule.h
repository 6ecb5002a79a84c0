#pragma once
// The pipeline's preferences module: takes the request's preferences one setter at a time into
// its own preferences record and publishes them into the pipeline state. The routing engine makes
// one per request and fills it; CRoutePreferencesModule is the module.
#include <API/RoutePreferences.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Module/RoutePreferencesData.h>

class IRoutingParameters;
struct TRouteStateVector;

class IRoutePreferencesModule : public pzAlloc {
public:
    // Which calculation module runs.
    enum ECalculationType { eCalcRegular = 0, eCalcManyToMany = 1, eCalcProgressive = 2, eCalcOverTrack = 3,
                            eCalcRanges = 4, eCalcRegularEV = 5 };
    // 0 either direction, 1 only in the link's direction-flag-set direction, 2 only against it.
    enum EAccessDirection { eAccessBoth = 0, eAccessWithFlag = 1, eAccessAgainstFlag = 2 };
    // 0 none; 1, 2, 3 traffic in force (2 on motorways too, 3 with a detour over highway
    // traffic); 4 traffic closures only.
    enum ETrafficAvoidance { eTrafficNone = 0, eTrafficAll = 1, eTrafficMotorways = 2, eTrafficDetour = 3,
                             eTrafficClosures = 4 };

    // A new module with default preferences over the parameters (null allowed); empty when
    // memory is short.
    static pz::shared_ptr<IRoutePreferencesModule> Produce(const IRoutingParameters* parameters);
    // A copy of source's preferences that shares its vectors and streams and owns its own URL.
    static pz::shared_ptr<IRoutePreferencesModule> Produce(const IRoutePreferencesModule& source);

    virtual ~IRoutePreferencesModule() = default;
    // 0 regular, 1 many-to-many, 2 progressive, 3 over track, 4 ranges, 5 electric-vehicle pass.
    virtual void SetCalculationType(int type) = 0;
    virtual void SetManyToManyMaxWeight(uint32 weight) = 0;
    // 0 fastest, 1 shortest, 2 economic.
    virtual void SetRouteType(int type) = 0;
    virtual void SetTransportMode(qor::ERouteTransportMode mode) = 0;
    virtual void SetAvoidMotorways(bool avoid) = 0;
    virtual void SetAvoidFerries(bool avoid) = 0;
    virtual void SetAvoidTollRoads(bool avoid) = 0;
    virtual void SetAvoidTurnAround(bool avoid) = 0;
    virtual void SetApplyAvoidTurnAroundForWaypoints(bool apply) = 0;
    virtual void SetOptimalRoute(bool optimal) = 0;
    virtual void SetTrafficAvoidance(ETrafficAvoidance avoidance) = 0;
    virtual void SetAvoidUnpavedRoads(bool avoid) = 0;
    virtual void SetAvoidCarpoolLanes(bool avoid) = 0;
    virtual void SetDepartureDirection(EAccessDirection direction) = 0;
    virtual void SetHeadingAccuracy(double degrees) = 0;
    virtual void SetDestinationDirection(EAccessDirection direction) = 0;
    virtual void SetNumberOfRequestedAlternativeRoutes(unsigned char count) = 0;
    // The link an alternative must use, whether against its direction, and the alternative's
    // cost bound beyond the optimal route.
    virtual void SetRequestedLinkForAlternativeRoute(unsigned long link, bool inverse, unsigned int maxCostDiff) = 0;
    // Departure in seconds since 1970; 0 means now.
    virtual void SetTimeStampOffset(unsigned int seconds) = 0;
    virtual void SetUseConstantSpeedForPedestrian(bool constant) = 0;
    // Stores at most 8.
    virtual void SetMultimatchObjectCount(uint32 count) = 0;
    virtual void SetBuildTerrainProfile(bool build, float minVariation) = 0;
    // Takes the contents of each vector given (leaving it empty); a null one clears the field.
    virtual void SetTrackData(TRouteTrackPoints* track, TRouteIndexList* ctrlPts, TRouteElevations* elevs,
                              bool trackReached) = 0;
    // Cuts the travelled part of the track in place; true when something was cut.
    virtual bool TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed) = 0;
    // Brings the control point flags and favourite links in line with a trimmed track.
    virtual void UpdateTrackMatchInfo() = 0;
    virtual void SetBikeProfileId(unsigned int profile, const qor::ElectricBikeProfile& eBike, float hillFactor) = 0;
    // 0 walk, 1 hike.
    virtual void SetPedestrianProfile(int profile) = 0;
    virtual void SetTruckProfile(const qor::TruckProfile& profile) = 0;
    virtual void SetCarProfile(const qor::CarProfile& profile) = 0;
    virtual void SetEVProfile(const qor::EVProfile& profile) = 0;
    // Takes the ranges' contents into a vector of the preferences' own.
    virtual void SetRouteRanges(pz::vector<unsigned int> ranges, unsigned int quality) = 0;
    virtual void SetRouteRangesRawPolygonReturn(bool raw) = 0;
    virtual void SetRouteFilter(uint32 travelTime, uint32 delay, uint32 linkCount, uint32 distance, uint32 crc) = 0;
    // Empty links clear both the links and the stream.
    virtual void SetHeaderLinks(pz::BinMem stream, TRouteHeaderLinks links) = 0;
    // 0 full, 1 draft, 2 path.
    virtual void SetResultDetails(int details) = 0;
    virtual void SetPathAlgorithm(int algorithm) = 0;
    // Copies the zero-terminated UTF-8 text; null clears it.
    virtual void SetChServerURL(const char* url) = 0;
    virtual void SetUnitSystem(int unitSystem) = 0;
    virtual void SetStartLinkFilters(uint32 linkId, uint32 tileId, uint32 direction) = 0;
    // Takes the stream's buffer; an empty stream clears the field.
    virtual void SetOrigRouteLinks(pz::BinMem& stream) = 0;
    virtual void SetAccurateTrackMatch(bool accurate) = 0;
    virtual void SetIgnoreRestrictionsOverTrack(bool ignore) = 0;
    virtual void SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels) = 0;
    virtual void SetFullRecalculation(bool full) = 0;
    // The module's own preferences, as the engine reads them between runs.
    virtual const IRoutePreferencesData& data() const = 0;
    // Publishes the preferences into the state's preferences record; the module is unchanged.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const = 0;
};

class CRoutePreferencesModule : public IRoutePreferencesModule {
public:
    explicit CRoutePreferencesModule(const IRoutingParameters* parameters);
    CRoutePreferencesModule(const CRoutePreferencesModule& source) = default;
    CRoutePreferencesModule& operator=(const CRoutePreferencesModule&) = delete;
    ~CRoutePreferencesModule() override;

    void SetCalculationType(int type) override;
    void SetManyToManyMaxWeight(uint32 weight) override;
    void SetRouteType(int type) override;
    void SetTransportMode(qor::ERouteTransportMode mode) override;
    void SetAvoidMotorways(bool avoid) override;
    void SetAvoidFerries(bool avoid) override;
    void SetAvoidTollRoads(bool avoid) override;
    void SetAvoidTurnAround(bool avoid) override;
    void SetApplyAvoidTurnAroundForWaypoints(bool apply) override;
    void SetOptimalRoute(bool optimal) override;
    void SetTrafficAvoidance(ETrafficAvoidance avoidance) override;
    void SetAvoidUnpavedRoads(bool avoid) override;
    void SetAvoidCarpoolLanes(bool avoid) override;
    void SetDepartureDirection(EAccessDirection direction) override;
    void SetHeadingAccuracy(double degrees) override;
    void SetDestinationDirection(EAccessDirection direction) override;
    void SetNumberOfRequestedAlternativeRoutes(unsigned char count) override;
    void SetRequestedLinkForAlternativeRoute(unsigned long link, bool inverse, unsigned int maxCostDiff) override;
    void SetTimeStampOffset(unsigned int seconds) override;
    void SetUseConstantSpeedForPedestrian(bool constant) override;
    void SetMultimatchObjectCount(uint32 count) override;
    void SetBuildTerrainProfile(bool build, float minVariation) override;
    void SetTrackData(TRouteTrackPoints* track, TRouteIndexList* ctrlPts, TRouteElevations* elevs,
                      bool trackReached) override;
    bool TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed) override;
    void UpdateTrackMatchInfo() override;
    void SetBikeProfileId(unsigned int profile, const qor::ElectricBikeProfile& eBike, float hillFactor) override;
    void SetPedestrianProfile(int profile) override;
    void SetTruckProfile(const qor::TruckProfile& profile) override;
    void SetCarProfile(const qor::CarProfile& profile) override;
    void SetEVProfile(const qor::EVProfile& profile) override;
    void SetRouteRanges(pz::vector<unsigned int> ranges, unsigned int quality) override;
    void SetRouteRangesRawPolygonReturn(bool raw) override;
    void SetRouteFilter(uint32 travelTime, uint32 delay, uint32 linkCount, uint32 distance, uint32 crc) override;
    void SetHeaderLinks(pz::BinMem stream, TRouteHeaderLinks links) override;
    void SetResultDetails(int details) override;
    void SetPathAlgorithm(int algorithm) override;
    void SetChServerURL(const char* url) override;
    void SetUnitSystem(int unitSystem) override;
    void SetStartLinkFilters(uint32 linkId, uint32 tileId, uint32 direction) override;
    void SetOrigRouteLinks(pz::BinMem& stream) override;
    void SetAccurateTrackMatch(bool accurate) override;
    void SetIgnoreRestrictionsOverTrack(bool ignore) override;
    void SetEmergencyVehicleMode(bool on, unsigned int extraFreedomLevels) override;
    void SetFullRecalculation(bool full) override;
    const IRoutePreferencesData& data() const override { return m_data; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const override;

protected:
    CRoutePreferencesData m_data;
};

#pragma once
// Recording fakes of the route module pipeline as the routing engine drives it. A test program
// that builds support/RoutePipelineFakes.cpp gets them from the pipeline's makers (that file
// defines every maker and legacy conversion, so the linker takes them in place of the routing
// library's neutral ones). A ScopedRoutePipeline installed for the test's scope says what each
// maker hands out and keeps one journal of every call, in order: "pref.SetRouteType(1)",
// "wpt.AddWaypoint", "legacy.CreateLegacyContainers" ... Without one installed every maker
// answers none, as the library's do. Single-threaded.
#include <Engine/Navigation/TrafficHelper.h>
#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteSerializer.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

#include "support/NeutralRoutePreferences.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

class ScopedRoutePipeline;

// The journal's number form: integers as they are, floats in their shortest form (1, 0.5).
inline std::string JournalNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// What the preferences module was given, as the pipeline reads it back.
class FakePreferencesData : public IRoutePreferencesData {
public:
    int GetRouteType() const override { return m_routeType; }
    int GetTransportMode() const override { return m_transportMode; }
    uint32 GetTimeStampOffset() const override { return m_timeStamp; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truck; }
    bool GetEmergencyVehicleMode() const override { return m_emergency; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return m_freedom; }
    int GetCalculationType() const override { return m_calculationType; }

    int m_routeType = 0;
    int m_transportMode = 0;
    uint32 m_timeStamp = 0;
    qor::TruckProfile m_truck;
    bool m_emergency = false;
    uint32 m_freedom = 0;
    int m_calculationType = 0;
};

// Writes each setter with its arguments to the journal ("pref." first) and keeps the values the
// data answers.
class FakePreferencesModule : public IRoutePreferencesModule {
public:
    explicit FakePreferencesModule(ScopedRoutePipeline* pipeline) : m_pipeline(pipeline) {}
    const IRoutePreferencesData& data() const override { return *m_data; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const override;

    void SetCalculationType(int type) override { m_data->m_calculationType = type, Note("SetCalculationType", type); }
    void SetRouteType(int type) override { m_data->m_routeType = type, Note("SetRouteType", type); }
    void SetTransportMode(qor::ERouteTransportMode mode) override
    {
        m_data->m_transportMode = mode;
        Note("SetTransportMode", double(mode));
    }
    void SetAvoidMotorways(bool avoid) override { Note("SetAvoidMotorways", avoid); }
    void SetAvoidTollRoads(bool avoid) override { Note("SetAvoidTollRoads", avoid); }
    void SetAvoidFerries(bool avoid) override { Note("SetAvoidFerries", avoid); }
    void SetEmergencyVehicleMode(bool on, unsigned int levels) override
    {
        m_data->m_emergency = on;
        m_data->m_freedom = levels;
        Note("SetEmergencyVehicleMode", on, double(levels));
    }
    void SetTrafficAvoidance(ETrafficAvoidance avoidance) override { Note("SetTrafficAvoidance", double(avoidance)); }
    void SetAvoidUnpavedRoads(bool avoid) override { Note("SetAvoidUnpavedRoads", avoid); }
    void SetAvoidCarpoolLanes(bool avoid) override { Note("SetAvoidCarpoolLanes", avoid); }
    void SetAvoidTurnAround(bool avoid) override { Note("SetAvoidTurnAround", avoid); }
    void SetApplyAvoidTurnAroundForWaypoints(bool apply) override { Note("SetApplyAvoidTurnAroundForWaypoints", apply); }
    void SetBuildTerrainProfile(bool build, float variation) override
    {
        Note("SetBuildTerrainProfile", build, variation);
    }
    // The electric bike as its type and two masses.
    void SetBikeProfileId(unsigned int profile, const qor::ElectricBikeProfile& eBike, float hill) override
    {
        Note("SetBikeProfileId", double(profile), double(eBike.type), eBike.bikeMass, eBike.bikerMass, hill);
    }
    void SetPedestrianProfile(int profile) override { Note("SetPedestrianProfile", double(profile)); }
    // The truck as its code and mass.
    void SetTruckProfile(const qor::TruckProfile& profile) override
    {
        m_data->m_truck = profile;
        Note("SetTruckProfile", double(profile.vehicleCode), double(profile.mass));
    }
    void SetCarProfile(const qor::CarProfile& profile) override
    {
        Note("SetCarProfile", double(profile.vehicleCode), double(profile.mass));
    }
    // The EV profile as its connectors and its eleventh word.
    void SetEVProfile(const qor::EVProfile& profile) override
    {
        Note("SetEVProfile", double(profile.connectors), double(profile.value11));
    }
    void SetResultDetails(int details) override { Note("SetResultDetails", double(details)); }
    void SetPathAlgorithm(int algorithm) override { Note("SetPathAlgorithm", double(algorithm)); }
    // The ranges in order, then the quality.
    void SetRouteRanges(pz::vector<unsigned int> ranges, unsigned int quality) override
    {
        std::vector<double> values;
        for (unsigned int range : ranges)
            values.push_back(range);
        values.push_back(quality);
        NoteValues("SetRouteRanges", values);
    }
    void SetUnitSystem(int unitSystem) override { Note("SetUnitSystem", double(unitSystem)); }
    void SetTimeStampOffset(unsigned int seconds) override
    {
        m_data->m_timeStamp = seconds;
        Note("SetTimeStampOffset", double(seconds));
    }
    void SetAccurateTrackMatch(bool accurate) override { Note("SetAccurateTrackMatch", accurate); }
    void SetIgnoreRestrictionsOverTrack(bool ignore) override { Note("SetIgnoreRestrictionsOverTrack", ignore); }
    void SetHeadingAccuracy(double degrees) override { Note("SetHeadingAccuracy", degrees); }
    void SetDepartureDirection(EAccessDirection direction) override { Note("SetDepartureDirection", double(direction)); }
    void SetDestinationDirection(EAccessDirection direction) override
    {
        Note("SetDestinationDirection", double(direction));
    }
    void SetNumberOfRequestedAlternativeRoutes(unsigned char count) override
    {
        Note("SetNumberOfRequestedAlternativeRoutes", double(count));
    }
    void SetRequestedLinkForAlternativeRoute(unsigned long link, bool inverse, unsigned int maxCostDiff) override
    {
        Note("SetRequestedLinkForAlternativeRoute", double(link), inverse, double(maxCostDiff));
    }
    void SetFullRecalculation(bool full) override { Note("SetFullRecalculation", full); }
    void SetManyToManyMaxWeight(uint32 weight) override { Note("SetManyToManyMaxWeight", double(weight)); }
    void SetOptimalRoute(bool optimal) override { Note("SetOptimalRoute", optimal); }
    void SetUseConstantSpeedForPedestrian(bool constant) override { Note("SetUseConstantSpeedForPedestrian", constant); }
    void SetMultimatchObjectCount(uint32 count) override { Note("SetMultimatchObjectCount", double(count)); }
    // The sizes of the three vectors (-1 for none), then the reached flag.
    void SetTrackData(TRouteTrackPoints* track, TRouteIndexList* ctrlPts, TRouteElevations* elevs,
                      bool reached) override
    {
        Note("SetTrackData", track ? double(track->size()) : -1.0, ctrlPts ? double(ctrlPts->size()) : -1.0,
             elevs ? double(elevs->size()) : -1.0, reached);
    }
    bool TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed) override
    {
        Note("TrimTraveledTrackData", double(position.x), double(position.y), heading, speed);
        return false;
    }
    void UpdateTrackMatchInfo() override { Note("UpdateTrackMatchInfo"); }
    void SetRouteRangesRawPolygonReturn(bool raw) override { Note("SetRouteRangesRawPolygonReturn", raw); }
    void SetRouteFilter(uint32 travelTime, uint32 delay, uint32 linkCount, uint32 distance, uint32 crc) override
    {
        Note("SetRouteFilter", double(travelTime), double(delay), double(linkCount), double(distance), double(crc));
    }
    // The stream's size, then the number of links.
    void SetHeaderLinks(pz::BinMem stream, TRouteHeaderLinks links) override
    {
        Note("SetHeaderLinks", double(stream.GetSize()), double(links.size()));
    }
    void SetChServerURL(const char* url) override { NoteText("SetChServerURL", url ? url : ""); }
    void SetStartLinkFilters(uint32 linkId, uint32 tileId, uint32 direction) override
    {
        Note("SetStartLinkFilters", double(linkId), double(tileId), double(direction));
    }
    void SetOrigRouteLinks(pz::BinMem& stream) override { Note("SetOrigRouteLinks", double(stream.GetSize())); }

    const pz::shared_ptr<FakePreferencesData> m_data = pz::make_shared<FakePreferencesData>();

private:
    template <class... A> void Note(const char* name, A... values) const { NoteValues(name, {double(values)...}); }
    void NoteValues(const char* name, const std::vector<double>& values) const;
    void NoteText(const char* name, const std::string& text) const;

    ScopedRoutePipeline* m_pipeline;
};

// Keeps the waypoints added; its transition hands them to the state as its waypoint data.
class FakeWaypointModule : public IRouteWaypointModule {
public:
    explicit FakeWaypointModule(ScopedRoutePipeline* pipeline) : m_pipeline(pipeline) {}
    bool AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint) override;
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool first, bool reroute) override;

    std::vector<pz::shared_ptr<IRouteWaypoint>> m_waypoints;

private:
    ScopedRoutePipeline* m_pipeline;
};

class FakeCalculationModule : public IRouteCalculationModule {
public:
    explicit FakeCalculationModule(ScopedRoutePipeline* pipeline) : m_pipeline(pipeline) {}
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original) override;
    void SetVerbose(unsigned char) override {}
    bool Init(pz::shared_ptr<TRouteStateVector> state) override { return bool(state); }

private:
    ScopedRoutePipeline* m_pipeline;
};

class FakeDescriptionModule : public IRouteDescriptionModule {
public:
    explicit FakeDescriptionModule(ScopedRoutePipeline* pipeline) : m_pipeline(pipeline) {}
    int32 GetState() const override { return 0; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) override;

private:
    ScopedRoutePipeline* m_pipeline;
};

// Writes nothing; answers serializeResult.
class FakeRouteSerializer : public IRouteSerializer {
public:
    explicit FakeRouteSerializer(ScopedRoutePipeline* pipeline) : m_pipeline(pipeline) {}
    bool Serialize(const pz::shared_ptr<TRouteStateVector>& state, pz::Stream& stream) override;
    // The engine never decodes through it.
    bool BeginDeserialize(pz::shared_ptr<TRouteStateVector>&) override { return false; }
    bool Deserialize(const uint8*, uint32) override { return false; }
    bool EndDeserialize() override { return true; }

private:
    ScopedRoutePipeline* m_pipeline;
};

// ---- The alternatives', queries' and electric-vehicle road's doubles ----

// Public preferences of a transport mode and route type, everything else at its plain value.
class ModeRoutePreferences : public NeutralRoutePreferences {
public:
    ModeRoutePreferences(qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car, int type = 0) : routeType(type)
    {
        transportMode = mode;
    }
    int GetRouteType() const override { return routeType; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return eBike; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    const qor::CarProfile& GetCarProfile() const override { return car; }
    const qor::EVProfile& GetEVProfile() const override { return ev; }
    const qor::IList<int>& GetRouteRanges() const override { return ranges; }
    std::pair<double, double> GetDepartureHeading() const override { return departureHeading; }

    int routeType;
    std::pair<double, double> departureHeading{-1.0, 0.0};
    qorImpl::CListImpl<int, int> ranges;
    qor::ElectricBikeProfile eBike;
    qor::TruckProfile truck;
    qor::CarProfile car;
    qor::EVProfile ev;
};

// The maker the test installs; see the file's comment.
class ScopedRoutePipeline {
public:
    ScopedRoutePipeline();
    ~ScopedRoutePipeline();
    ScopedRoutePipeline(const ScopedRoutePipeline&) = delete;
    ScopedRoutePipeline& operator=(const ScopedRoutePipeline&) = delete;

    // The one installed, or null.
    static ScopedRoutePipeline* Current();
    void Note(const std::string& line) { journal.push_back(line); }
    // The journal's lines that begin with prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : journal)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> journal;

    // A maker answers none while its fail flag is set; every module made is kept. A module's
    // transition answers its result; a failing one sets the state's error to its error first.
    bool failPreferences = false;
    bool preferencesTransition = true;
    std::vector<pz::shared_ptr<FakePreferencesModule>> preferencesModules;
    const IRoutingParameters* preferencesParameters = nullptr;

    bool failWaypointModule = false;
    bool waypointTransition = true;
    TAlgErrors waypointError = 1;
    std::vector<pz::shared_ptr<FakeWaypointModule>> waypointModules;

    bool failCalculationModule = false;
    // Without a calculation of the test's own, the transition puts routesToMake new routes into
    // the state's route collection and answers true.
    std::function<bool(const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*)> calculation;
    int routesToMake = 1;

    bool failDescriptionModule = false;
    bool descriptionTransition = true;
    TAlgErrors descriptionError = 1;
    bool mergeTransition = true;

    bool failSerializer = false;
    bool serializeResult = false;

    // The legacy arrays' conversions put this many records into each array and answer
    // legacyResult.
    int legacyRecords = 1;
    bool legacyResult = true;
};

} // namespace qortest

// ---- The calculation's doubles (Execute, the roads and the publication) ----

namespace qortest {

// Preferences data with what the calculation reads beyond the setters' values.
class ExecutePreferencesData : public FakePreferencesData {
public:
    bool GetOptimalRoute() const override { return m_optimal; }
    uint32 GetRouteTravelTimeFilter() const override { return m_travelTimeFilter; }
    bool IsEVRouting() const override { return m_electric; }
    int GetResultDetails() const override { return m_resultDetails; }
    uint32 GetStartLinkIdFilter() const override { return m_startLink; }
    uint32 GetStartTileIdFilter() const override { return m_startTile; }
    int GetStartDirFilter() const override { return m_startDir; }
    bool GetFullRecalculation() const override { return m_fullRecalculation; }
    pz::BinMem* GetOrigRouteLinks() const override { return nullptr; }
    TRouteTrackPoints* GetTrack() const override { return m_track; }

    bool m_optimal = false;
    uint32 m_travelTimeFilter = 0;
    bool m_electric = false;
    int m_resultDetails = 0;
    uint32 m_startLink = 0, m_startTile = 0;
    int m_startDir = 0;
    bool m_fullRecalculation = false;
    TRouteTrackPoints* m_track = nullptr;
};

// The recording preferences module answering ExecutePreferencesData, which its transition hands
// to the state; the setters still journal as the base's do.
class ExecutePreferencesModule : public FakePreferencesModule {
public:
    explicit ExecutePreferencesModule(ScopedRoutePipeline* pipeline) : FakePreferencesModule(pipeline) {}
    const IRoutePreferencesData& data() const override { return *m_execute; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const override
    {
        const bool result = FakePreferencesModule::DoTransition(state);
        if (result && state)
            state->m_pPreferences = m_execute;
        return result;
    }
    void SetCalculationType(int type) override
    {
        m_execute->m_calculationType = type;
        FakePreferencesModule::SetCalculationType(type);
    }
    void SetTransportMode(qor::ERouteTransportMode mode) override
    {
        m_execute->m_transportMode = mode;
        FakePreferencesModule::SetTransportMode(mode);
    }

    const pz::shared_ptr<ExecutePreferencesData> m_execute = pz::make_shared<ExecutePreferencesData>();
};

// A traffic session whose download answers are scripted (0 once the script runs out); every wait
// goes to the pipeline's journal as "traffic.WaitResponse(ms)" and logs a line of its own, named
// as the log names functions, as a live session may.
class WaitingTrafficHelper : public ITrafficHelper {
public:
    unsigned GetAffectedSpeed(unsigned, unsigned, bool, unsigned, unsigned*, const pz::Vec2<int>&) override
    {
        return kNoTraffic;
    }
    unsigned GetEnterTrafficPenalty(unsigned, unsigned, unsigned) override { return 0; }
    int WaitResponse(int ms) override
    {
        if (ScopedRoutePipeline* pipeline = ScopedRoutePipeline::Current())
            pipeline->Note("traffic.WaitResponse(" + std::to_string(ms) + ")");
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Traffic").LogA_("<%s><%s> waiting", "Traffic", PZ_FUNC_NAME);
        if (m_next >= answers.size())
            return 0;
        return answers[m_next++];
    }
    bool AvoidAreaChanged() const override { return avoidAreaChanged; }

    std::vector<int> answers;
    bool avoidAreaChanged = false;

private:
    size_t m_next = 0;
};

// The least calculation module of the end-to-end runs, until the route calculation modules land:
// one graph search from the first to the last of the given module-layer waypoints (the legacy
// layer that copies the engine's waypoints into the pipeline is not there yet either), retried
// with the search's fallback methods, its optimal route the collection's only route. prefs are
// the search's (the preferences module's data has no parameters to price with). A failure leaves
// the search's error in the state.
inline std::function<bool(const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*)>
SearchCalculation(const IRoutePreferencesData* prefs, std::vector<CRouteWaypoint*> waypoints)
{
    return [prefs, waypoints](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*) {
        pz::shared_ptr<CRouteCollectionData> collection = pz::make_shared<CRouteCollectionData>();
        CRoutingDjkProgress::Info info;
        info.m_segmentIndex = 0;
        info.m_progress = state->GetProgress();
        uint32 methods = 0;
        for (;;) {
            CRoutingDijkstra search;
            if (!search.SetInfo(waypoints.front(), waypoints.back(), prefs, collection.get(), state->GetDBReader().get(),
                                info, state->m_pTrafficHelper, state->m_pUserRoadblocks, 1, false,
                                IRoutePreferencesModule::eAccessBoth, methods, false)) {
                state->SetError(collection->GetError() ? collection->GetError() : 1);
                return false;
            }
            if (search.ComputeRoute(methods)) {
                pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
                if (search.GetRoute(true, *route) != 0) {
                    state->SetError(1);
                    return false;
                }
                collection->GetRoutes().push_back(route);
                state->m_pRouteCollection = collection;
                return true;
            }
            methods = search.GetNextFallbackMethods(methods);
            if (methods == 0) {
                state->SetError(collection->GetError());
                return false;
            }
        }
    };
}

} // namespace qortest

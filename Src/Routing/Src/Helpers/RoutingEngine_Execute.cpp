// The routing engine's calculation: the roads through the module pipeline, the waits for traffic
// and the file caches around them, and the publication of their results.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>
#include <Routing/RouteDescription.h>

#include "RoutingEngineRoads.h"

namespace {

const char kComponent[] = "Routing";
// The traffic download of a request is waited for at most this long per wait.
const int kTrafficWaitMs = 5000;

// The engine's own errors; all others are the pipeline's.
enum : int {
    kErrNoReason = 1,
    kErrTravelTimeFilter = 4,
    kErrRoutingCache = 7,
    kErrOrigRouteLinks = 8,
    kErrNoReasonOptimal = 15,
    // Left by a failed description that the pipeline's error must not replace.
    kErrKeptOverDescription = 23,
};

// Detail codes of a failed run's last error, by where it failed.
enum : int {
    kDetailRoutingCache = 0,
    kDetailTrafficFilter = 1,
    kDetailReroute = 2,
    kDetailPublicTransport = 4,
    kDetailElectricVehicle = 5,
    kDetailRegular = 6,
};

const int kTransportCar = 0;
const int kTransportTruck = 1;
const int kTransportPublic = 4;
const int kCalculationRanges = 4;
const int kResultDraft = 1;
const int kUpdateFullRecalculation = 3;
// A reroute leaves out the waypoints carrying this custom flag.
const IRouteWaypoint::EFlag kCustomFlagSkipOnReroute = IRouteWaypoint::EFTrackIntermediate;

void RecordFailure(int detail)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, detail, __FILE__, nullptr);
}

// A failure that neither the pipeline nor the engine gave a reason for: missing map data when the
// optimal route was asked for on the device, else no path.
int ErrorWithoutReason(bool clientSide, const IRoutePreferencesData* prefs)
{
    return clientSide && prefs && prefs->GetOptimalRoute() ? kErrNoReasonOptimal : kErrNoReason;
}

// The reader's file caches: large for the span of a calculation, back to the default after it.
bool ResizeRoutingCaches(const pz::shared_ptr<CDBTools>& tools, bool large)
{
    if (!tools || !tools->GetReaderPtr())
        return false;
    return large ? tools->GetReaderPtr()->ResizeFileCaches(1500, 10, true, tools->GetCustomization())
                 : tools->GetReaderPtr()->ResizeFileCaches(50, 10, false, tools->GetCustomization());
}

// Waits for the request's traffic download: its answer, with the milliseconds it took in ms.
int WaitForTraffic(ITrafficHelper* traffic, double& ms)
{
    pz::Chronometer watch;
    watch.Start();
    const int answer = traffic->WaitResponse(kTrafficWaitMs);
    watch.Stop();
    ms = watch.GetEllapsedTime(0, pz::Chronometer::eMicroseconds) / 1000.0;
    return answer;
}

// A wait's outcome, for what it waited; function is named after the wait, whose session may log
// and reuse the thread's function name buffer.
void LogTrafficWait(int answer, double ms, const void* engine, const char* what, const char* function)
{
    if (answer != 0)
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> [%p] Download traffic for %s failed with error %d", kComponent, function, engine, what,
                   answer);
    else
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> [%p] Download traffic for %s delay: %.2f ms", kComponent, function, engine, what, ms);
}

// The state's route collection when it holds a main route, else null.
CRouteCollectionData* RoutesOf(const pz::shared_ptr<TRouteStateVector>& state)
{
    CRouteCollectionData* collection = state ? state->GetRouteCollection() : nullptr;
    return collection && !collection->GetRoutes().empty() && collection->GetRoutes()[0] ? collection : nullptr;
}

// The alternatives that get a route: one per route after the first, no more than were prepared.
size_t KeepAlternatives(size_t routes, pz::vector<pz::shared_ptr<CRoutingEngine>>& alternatives, const char* function)
{
    size_t nValidAltRoutes = routes - 1;
    if (nValidAltRoutes > alternatives.size()) {
        pz::System::Assert(false, "nValidAltRoutes <= m_AltRoutes.size()", function, __FILE__, __LINE__);
        nValidAltRoutes = alternatives.size();
    }
    alternatives.resize(nValidAltRoutes);
    return nValidAltRoutes;
}

// Where a reroute's new route, ending on last, rejoins the old route: with a track the first
// such link after the links to skip (all of them when the count is unset), else or when there is
// none the old route's last such link, else its very last link. Links are counted over the whole
// route; the position is given in the description's own numbers (segment, route element, route
// link), which is what cutting the old route there needs.
IRTIndex MergeIndex(const IRouteDescription& old, const IRDRouteLink& last, bool track, int32 skipCount)
{
    const uint32 firstForward = skipCount < 0 ? ~uint32(0) : uint32(skipCount);
    IRTIndex forward, backward, at;
    uint32 i = 0;
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = old.GetSegments();
    for (uint32 s = 0; s < segments.size(); ++s) {
        const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segments[s]->GetRouteElements();
        for (uint32 e = 0; e < elements.size(); ++e) {
            const pz::deque<pz::shared_ptr<IRDRouteLink>>& links = elements[e]->GetRouteLinks();
            for (uint32 l = 0; l < links.size(); ++l, ++i) {
                at.Reset();
                at.SetSegment(s);
                at.SetRouteElement(e);
                at.SetRouteLink(l);
                const IRDRouteLink* link = links[l].get();
                if (!link || link->GetUUID() != last.GetUUID() || link->GetInverse() != last.GetInverse())
                    continue;
                backward = at;
                if (track && i >= firstForward && !forward.IsValid())
                    forward = at;
            }
        }
    }
    // at is now the very last link, where no link matched.
    return forward.IsValid() ? forward : backward.IsValid() ? backward : at;
}

} // namespace

namespace engine_roads {

bool TakePipelineError(CRoutingEngine& engine, const TRouteStateVector& state)
{
    engine.SetRouteCalculationError(state.GetError());
    return false;
}

void PrepareDeparture(IRouteWaypoint& waypoint, const IRoutePreferencesData& prefs,
                      const qor::IRoutePreferences* preferences)
{
    const uint64 link = prefs.GetStartLinkIdFilter();
    const uint64 tile = prefs.GetStartTileIdFilter();
    if (link != 0 && tile != 0) {
        waypoint.SetCustomID(tile << 32 | link);
        waypoint.SetPositionOnLink(prefs.GetStartDirFilter() == 1 ? 0.0 : 1.0);
    } else if (preferences && preferences->GetDepartureHeading().first != -1.0) {
        waypoint.SetHeadingOnLink(preferences->GetDepartureHeading().first);
    }
}

bool Describe(CRoutingEngine& engine, const pz::shared_ptr<TRouteStateVector>& state)
{
    pz::shared_ptr<IRouteDescriptionModule> description = IRouteDescriptionModule::Produce();
    if (description && description->DoTransition(state)) {
        engine.SetRouteCalculationError(0);
        return true;
    }
    if (engine.GetError() != kErrKeptOverDescription)
        engine.SetRouteCalculationError(state->GetError());
    return false;
}

bool HandRequestWaypoints(const CWaypointsList& list, const IRoutePreferencesData& prefs,
                          const qor::IRoutePreferences* preferences, const pz::shared_ptr<TRouteStateVector>& state)
{
    pz::shared_ptr<IRouteWaypointModule> waypoints = IRouteWaypointModule::Produce();
    if (!waypoints)
        return false;
    for (int i = 0; i < list.GetCount(); ++i) {
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        if (!waypoint)
            return false;
        CLegacyLayer::AssignFromLegacy(waypoint.get(), list.GetWaypoint(i), nullptr, true);
        if (i == 0)
            PrepareDeparture(*waypoint, prefs, preferences);
        waypoints->AddWaypoint(waypoint);
    }
    return waypoints->DoTransition(state, false, false);
}

} // namespace engine_roads

using namespace engine_roads;

void CRoutingEngine::Execute()
{
    if (m_stateVector && m_stateVector->m_pProgress && m_stateVector->m_pProgress->IsAbortOperation())
        return;
    pz::Chronometer watch;
    watch.Start();
    const bool clientSide = DBReader::CDBReader::IsClientSide();
    const IRoutePreferencesData* prefs = m_prefModule ? &m_prefModule->data() : nullptr;

    // A failed SetPreferences leaves no module, and nothing can run without one.
    bool run = m_stateVector && prefs;
    if (!run) {
        SetRouteCalculationError(kErrNoReason);
    } else if (clientSide && !ResizeRoutingCaches(m_dbTools, true)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> Failed to set routing cache!", kComponent, PZ_FUNC_NAME);
        SetRouteCalculationError(kErrRoutingCache);
        RecordFailure(kDetailRoutingCache);
        run = false;
    }

    bool waited = false;
    if (run) {
        SetRouteCalculationError(0);
        if (m_pTrafficHelper && m_pPreferences && m_pPreferences->GetUseTraffic()) {
            double ms = 0;
            const int answer = WaitForTraffic(m_pTrafficHelper, ms);
            LogTrafficWait(answer, ms, this, "routing", PZ_FUNC_NAME);
            // A route that must beat the current one by some time is pointless without fresh
            // traffic or with the same avoided area.
            if (prefs->GetRouteTravelTimeFilter() != 0 && (answer != 0 || !m_pTrafficHelper->AvoidAreaChanged())) {
                SetRouteCalculationError(kErrTravelTimeFilter);
                RecordFailure(kDetailTrafficFilter);
                run = false;
            }
            waited = true;
        }
    }

    if (run) {
        bool ok = false;
        if (m_routingInfo.m_updateMode != 0) {
            ok = Execute_DoUpdatePath();
            if (!ok) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
                    .LogA_("<%s><%s> Execute_DoUpdatePath failed!", kComponent, PZ_FUNC_NAME);
                RecordFailure(kDetailReroute);
            }
        } else {
            ResetPath(false);
            if (prefs->GetTransportMode() == kTransportPublic) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
                    .LogA_("<%s><%s> PT not initialized !", kComponent, PZ_FUNC_NAME);
                SetRouteCalculationError(kErrNoReason);
                RecordFailure(kDetailPublicTransport);
            } else if (prefs->IsEVRouting()) {
                ok = Execute_EVSearchPath();
                if (!ok) {
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
                        .LogA_("<%s><%s> Execute_EVSearchPath failed!", kComponent, PZ_FUNC_NAME);
                    RecordFailure(kDetailElectricVehicle);
                }
            } else {
                ok = Execute_DoMultiSearchPath();
                if (!ok) {
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
                        .LogA_("<%s><%s> Execute_DoMultiSearchPath failed!", kComponent, PZ_FUNC_NAME);
                    RecordFailure(kDetailRegular);
                }
            }
        }
        if (ok) {
            // Arrival times want the traffic as well, when the routing did not wait for it.
            if (clientSide && m_pTrafficHelper && !waited) {
                const int mode = prefs->GetTransportMode();
                if (mode == kTransportCar || mode == kTransportTruck) {
                    double ms = 0;
                    const int answer = WaitForTraffic(m_pTrafficHelper, ms);
                    LogTrafficWait(answer, ms, this, "ETA", PZ_FUNC_NAME);
                } else {
                    m_pTrafficHelper->WaitResponse(kTrafficWaitMs);
                }
            }
        } else if (GetError() == 0) {
            SetRouteCalculationError(ErrorWithoutReason(clientSide, prefs));
        }
    }

    watch.Stop();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
        .LogA_("<%s><%s> Route computing finished. Time %u ms, error %d", kComponent, PZ_FUNC_NAME,
               unsigned(watch.GetEllapsedTime(0, pz::Chronometer::eMilliseconds)), GetError());
    if (clientSide) {
        ResizeRoutingCaches(m_dbTools, false);
        pz::System::CompactMemory();
    }
}

bool CRoutingEngine::Execute_DoMultiSearchPath()
{
    const pz::shared_ptr<TRouteStateVector> state = m_stateVector;
    state->m_pTrafficHelper = m_pTrafficHelper;
    state->m_pUserRoadblocks = m_pUserRoadblocks;
    state->m_pEVHelper = m_pEVHelper;
    const IRoutePreferencesData& prefs = m_prefModule->data();
    m_routingInfo.m_departureDirection = uint8(prefs.GetStartDirFilter());
    CLegacyLayer::AssignFromLegacy(m_prefModule.get(), &m_routingInfo);
    m_prefModule->SetNumberOfRequestedAlternativeRoutes((unsigned char)m_AltRoutes.size());
    if (!m_prefModule->DoTransition(state))
        return TakePipelineError(*this, *state);

    if (!HandRequestWaypoints(m_waypoints, prefs, m_pPreferences, state))
        return TakePipelineError(*this, *state);

    pz::shared_ptr<IRouteCalculationModule> calculation = IRouteCalculationModule::Produce(state);
    if (!calculation || !calculation->DoTransition(state))
        return TakePipelineError(*this, *state);
    return Describe(*this, state);
}

bool CRoutingEngine::Execute_DoUpdatePath()
{
    const pz::shared_ptr<TRouteStateVector> state = m_stateVector;
    const bool clientSide = DBReader::CDBReader::IsClientSide();
    state->m_pTrafficHelper = m_pTrafficHelper;
    state->m_pUserRoadblocks = m_pUserRoadblocks;
    CLegacyLayer::AssignFromLegacy(m_prefModule.get(), &m_routingInfo);
    if (clientSide) {
        // The new route keeps to the alternative the driver chose, known by a link of its own.
        const CBaseRoute* current = static_cast<const CBaseRoute*>(m_baseRoute.get());
        if (current && current->GetLinkUniqueUUID() != 0)
            m_prefModule->SetRequestedLinkForAlternativeRoute(current->GetLinkUniqueUUID(),
                                                              current->GetLinkUniqueUUIDIsInverse(),
                                                              current->GetMaxCostDiffFromOptimal());
        else
            m_prefModule->SetRequestedLinkForAlternativeRoute(0, false, 0);
    }
    m_prefModule->SetNumberOfRequestedAlternativeRoutes(0);
    if (m_routingInfo.m_updateMode == kUpdateFullRecalculation)
        m_prefModule->SetFullRecalculation(true);
    if (!m_prefModule->DoTransition(state))
        return TakePipelineError(*this, *state);

    pz::shared_ptr<IRouteWaypointModule> waypoints = IRouteWaypointModule::Produce();
    pz::shared_ptr<IRouteWaypoint> position = IRouteWaypoint::Produce(0);
    if (!waypoints || !position)
        return TakePipelineError(*this, *state);
    CLegacyLayer::AssignFromLegacy(position.get(), &m_gpsWaypoint, &m_routingInfo, true);
    position->SetNavigationMode(true);
    waypoints->AddWaypoint(position);
    // The next waypoint still to reach is put on its road, unless everything is recalculated.
    bool first = !(state->m_pPreferences && state->m_pPreferences->GetFullRecalculation());
    for (int i = 0; i < m_waypoints.GetCount(); ++i) {
        const TWayPoint* from = m_waypoints.GetWaypoint(i);
        if (from->GetRouteWpt() && from->GetRouteWpt()->GetCustomFlagSet(kCustomFlagSkipOnReroute))
            continue;
        pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
        if (!waypoint)
            return TakePipelineError(*this, *state);
        if (first) {
            CLegacyLayer::AssignFromLegacy(waypoint.get(), from, &m_routingInfo, false);
            waypoint->SetCoordinate(waypoint->GetCoordinateOnLink());
            waypoint->SetNavigationMode(true);
        } else {
            CLegacyLayer::AssignFromLegacy(waypoint.get(), from, nullptr, true);
        }
        waypoints->AddWaypoint(waypoint);
        first = false;
    }
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, kComponent)
        .LogA_("<%s><%s> Reroute from GPS %d,%d", kComponent, PZ_FUNC_NAME, m_gpsWaypoint.GetCoordinate().x,
               m_gpsWaypoint.GetCoordinate().y);
    if (!waypoints->DoTransition(state, false, true))
        return TakePipelineError(*this, *state);

    pz::shared_ptr<IRouteCalculationModule> calculation = IRouteCalculationModule::Produce(state);
    TOrigRouteData original;
    if (clientSide) {
        original.m_pRoute = m_baseRoute.get();
    } else if (!(state->m_pPreferences && state->m_pPreferences->GetFullRecalculation())) {
        pz::BinMem* links = state->m_pPreferences ? state->m_pPreferences->GetOrigRouteLinks() : nullptr;
        if (!links || links->GetSize() == 0 || !CPreferencesSerializer::DecodeRouteLinks(original, *links)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
                .LogA_("<%s><%s> Failed to decode original route links!", kComponent, PZ_FUNC_NAME);
            SetRouteCalculationError(kErrOrigRouteLinks);
            return false;
        }
    }
    if (!calculation || !calculation->DoTransition(state, &original))
        return TakePipelineError(*this, *state);
    if (!Describe(*this, state)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, kComponent)
            .LogA_("<%s><%s> Failed in ProcessLegacyContainers!", kComponent, PZ_FUNC_NAME);
        return false;
    }
    return true;
}


bool CRoutingEngine::PublishCalculationResults()
{
    const bool clientSide = DBReader::CDBReader::IsClientSide();
    if (!clientSide)
        pz::System::Assert(false, "m_pDBReader->IsClientSide()", PZ_FUNC_NAME, __FILE__, __LINE__);
    const pz::shared_ptr<TRouteStateVector> state = m_stateVector;
    CRouteCollectionData* collection = RoutesOf(state);
    if (!collection) {
        // A pipeline that answered true without a route still failed: say so as a failed run does.
        if (GetError() == 0)
            SetRouteCalculationError(
                ErrorWithoutReason(clientSide, state ? state->m_pPreferences.get() : nullptr));
        return false;
    }
    const pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();
    const IRoutePreferencesData* prefs = state->m_pPreferences.get();

    if (m_routingInfo.m_updateMode != 0) {
        // The new route replaces the old one up to where it rejoins it.
        IRouteDescription* fresh = routes[0]->GetDescription();
        IRouteDescription* old = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
        const IRDRouteLink* last =
            fresh && fresh->GetRouteLinksCount() ? fresh->GetRouteLink(fresh->GetRouteLinksCount() - 1) : nullptr;
        const IRTIndex at = old && last ? MergeIndex(*old, *last, prefs && prefs->GetTrack(),
                                                      m_routingInfo.m_startLinkSkipCount)
                                        : IRTIndex();
        pz::shared_ptr<IRouteDescriptionModule> description = IRouteDescriptionModule::Produce();
        if (!description || !description->DoMergeTransition(state, routes[0].get(), old, at))
            return TakePipelineError(*this, *state);
    }

    const size_t nValidAltRoutes = KeepAlternatives(routes.size(), m_AltRoutes, PZ_FUNC_NAME);
    m_baseRoute = routes[0];

    const int details = prefs ? prefs->GetResultDetails() : 0;
    const bool ranges = prefs && prefs->GetCalculationType() == kCalculationRanges;
    const bool track = prefs && prefs->GetTrack();
    const bool electric = prefs && prefs->IsEVRouting();
    const bool reroute = m_routingInfo.m_updateMode != 0;
    // Each engine's arrays and waypoints from its route; only this engine's routing info is refilled.
    const auto hand = [&](CRoutingEngine& engine, bool main) {
        if (details != kResultDraft) {
            if (ranges) {
                CLegacyLayer::CreateRangeLegacyContainers(engine.m_baseRoute.get(), engine.m_pathSegments,
                                                          engine.m_pathLinks);
            } else {
                CLegacyLayer::CreateLegacyContainers(engine.m_baseRoute.get(), engine.m_pathSegments,
                                                     engine.m_pathLinks, state->GetDBReader().get());
                if (main && engine.m_baseRoute)
                    CLegacyLayer::AssignFromRouting(state, *engine.m_baseRoute, &m_routingInfo);
            }
        }
        if (!track) {
            if (electric)
                CLegacyLayer::CopyEVResultWaypointData(state, &engine.m_waypoints, reroute);
            else
                CLegacyLayer::CopyResultWaypointData(state, &engine.m_waypoints);
        } else if (!reroute) {
            CLegacyLayer::CopyTrackResultWaypointData(state, &engine.m_waypoints);
        }
    };
    hand(*this, true);
    for (size_t i = 0; i < nValidAltRoutes; ++i) {
        CRoutingEngine* alternative = m_AltRoutes[i].get();
        if (!alternative)
            continue;
        alternative->SetStateVector(state);
        alternative->m_baseRoute = routes[i + 1];
        hand(*alternative, false);
    }
    state->m_pRouteCollection.reset();
    return true;
}

void CRoutingEngine::Calculate()
{
    SetStateVector(TRouteStateVector::Produce(m_dbTools, nullptr));
    if (!m_stateVector) {
        m_state = Failed;
        return;
    }
    const IRoutePreferencesData* prefs = m_prefModule ? &m_prefModule->data() : nullptr;
    if (m_dbTools)
        m_dbTools->SetRequestedTransportType(DBReader::TTransportType(prefs ? prefs->GetTransportMode() : 0));
    if (IsRoutingPossible()) {
        ComputeArcCosMedian();
        for (const pz::shared_ptr<CRoutingEngine>& alternative : m_AltRoutes)
            if (alternative)
                alternative->ComputeArcCosMedian();
        m_state = Calculating;
        Execute();
    } else {
        SetRouteCalculationError(kErrNoReason);
        if (m_pTrafficHelper && m_pPreferences && m_pPreferences->GetUseTraffic())
            m_pTrafficHelper->WaitResponse(kTrafficWaitMs);
    }

    CRouteCollectionData* collection = RoutesOf(m_stateVector);
    if (GetError() == 0 && collection) {
        const pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();
        const size_t nValidAltRoutes = KeepAlternatives(routes.size(), m_AltRoutes, PZ_FUNC_NAME);
        m_baseRoute = routes[0];
        for (size_t i = 0; i < nValidAltRoutes; ++i)
            if (m_AltRoutes[i]) {
                m_AltRoutes[i]->SetStateVector(m_stateVector);
                m_AltRoutes[i]->m_baseRoute = routes[i + 1];
            }
        m_state = Ready;
    } else {
        // A run that answered success without a route failed all the same.
        if (GetError() == 0)
            SetRouteCalculationError(ErrorWithoutReason(DBReader::CDBReader::IsClientSide(), prefs));
        m_state = Failed;
    }
}

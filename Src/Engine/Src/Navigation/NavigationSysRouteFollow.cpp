// Route following: taking a route over and releasing it, loading its data for the per-position
// pipeline, the off-route decision, recalculation and retry from the current position with the
// U-turn rules, and the waypoint bookkeeping (reached, skipped, passed).
#include <Engine/Navigation/NavigationSys.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/SpeakTurns.h>
#include <Platform/IO/Log.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingParams.h>

#include <algorithm>

namespace {

// Start directions of the departure record: travelled from the link's reference node, or
// towards it; 0 leaves the new route free to start either way.
constexpr uint8 kStartFromReferenceNode = 1;
constexpr uint8 kStartTowardsReferenceNode = 2;
// Above this speed (km/h) a recalculation keeps the travel direction: turning is no option.
constexpr double kUturnMaxSpeedKmh = 5.0;
// Simulated positions (provider type 2) follow the route's own geometry.
constexpr int kSimulationProvider = 2;

bool AvoidTurnAround(const CRouteSys& route)
{
    return route.GetPreferences().GetAvoidTurnAroundInstruction();
}

bool DefaultAvoidTurnAround(const CRouteSys& route)
{
    return route.GetPreferences().GetDefAvoidTurnAroundInstruction();
}

} // namespace

// Takes a route over when one is passed, and releases the current one when null is passed. With
// neither, both branches are skipped and only the guidance state below is reset.
void CNavigationSys::SetRoutingObj(pz::shared_ptr<CRouteSys> route)
{
    bool ended = false;
    if (route) {
        if (m_traveled)
            m_traveled->enabled = true;
        if (m_waypointDrop)
            *m_waypointDrop = TWaypointDrop();
        // A route taken over leaves the navigation's events with its predecessor.
        if (m_RoutePtr && m_RoutePtr != route)
            m_RoutePtr->UnregisterFromNavigationEvents();
        route->RegisterToNavigationEvents();
        // m_RoutePtr is replaced only further down, so it still holds the predecessor while this
        // event goes out. The same holds for the cleared event in the release branch.
        NotifyNavigationEvent(eNavEventRouteSet, std::shared_ptr<qor::sense::IPosition>(), 0);
        // Tells LoadRouteData that this route's data has not been loaded yet.
        m_navInfo.bWaitingRoute = true;
    } else if (m_RoutePtr) {
        m_RoutePtr->Abort();
        m_RoutePtr->UnregisterFromNavigationEvents();
        if (m_traveled) {
            m_traveled->distanceM = 0.0f;
            m_traveled->timeMs = 0;
        }
        if (m_navInstruction) {
            m_navInstruction->Reset();
            if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService())
                qorImpl::CNavigationService::TNavigationListener(service->GetListener())
                    .NavigationInstructionUpdated(qor::ApiRef<qor::NavigationInstruction>(m_navInstruction), 3);
        }
        NotifyNavigationEvent(eNavEventRouteCleared, m_lastPosition, 0);
        // UpdateNavigationRoute hands the provider an empty route only while this flag is false.
        // Left true, the flag would skip that step and the provider would keep the released route.
        m_navInfo.bWaitingRoute = false;
        UpdateNavigationRoute(false);
        ended = m_positionService && m_positionService->EndNavigation();
    }
    // The parameter is empty after the move, so everything below has to test m_RoutePtr.
    m_RoutePtr = std::move(route);

    CGPSInfo& g = m_gpsInfo;
    // The matched link and the next-turn hints are forgotten only for a new route or when the
    // position service reports navigation ended. Otherwise they keep their last values.
    if (m_RoutePtr || ended) {
        g.nLinkUUID = ~uint64(0);
        g.nNextRamp = g.nNextMultiLane = 0;
        g.bNextTurnFlag = g.bNextNextTurnFlag = 0;
        g.nNextDrawType = 0xFF;
    }
    g.nNavState = eNavIdle;
    g.nRouteAnnounceState = eAnnounceNone;
    g.uturn = CGPSInfo::TUturnState();
    g.nRestrictedNoticePending = 1;
    g.nNextExitNumber = -1;

    g.nTurnAnnouncedReset = 1;
    g.nTurnResetTimeMs = PlatformMs();
    g.nRestrictedWarnPending = 0;
    g.nNearStageDone = g.nMidStageDone = g.nFarStageDone = g.nLaneHintDone = 0;
    g.nMajorJunction = 0;
    g.nPhraserDistance = kNavNone;
    g.nNotifiedTurnSegID = kNavNone;
    // Any value other than kSimulationProvider selects the non-simulated waypoint handling, so
    // that handling applies until the provider type is set again.
    g.nProviderType = 3;
    g.nNextTurnSegID = kNavNone;
    g.nHoldTurn = 0;
    g.nLastAnnounceTimeMs = 0;
    g.nNoNextNextTurn = 0;
    g.nIntermediate = g.nIntermediateBear = g.nNextIntermediate = g.nNextIntermediateFlag = 0;
    g.nDistFromTunnel = 0;
    g.nDistToNextTurn = 0;
    g.nFollowRoadSaid = g.nFollowRoadSaidForTurn = 0;
    g.nNewInstruction = 0;
    g.dSpeedKmh = 0.0;
    // Off the route until the first position matches the new one.
    g.nNearestPathLinkID = kNavNone;
    m_navInfo.ResetAll();
    // Loaded again from the new route with its data.
    m_waypointQueue.clear();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
        .LogA_("<%s><%s> Route %p", kLogTag, __FUNCTION__, static_cast<void*>(m_RoutePtr.get()));
}

// Returns false only when there is no position provider. The other early exits return true because
// there is nothing to load yet. Each of them leaves bWaitingRoute as it was, so a later call can
// still do the work.
bool CNavigationSys::LoadRouteData()
{
    if (!m_navInfo.bWaitingRoute || !RouteReady())
        return true;
    const CRouteDescription* description = m_RoutePtr->GetDescription();
    const TWayPoint* here = m_RoutePtr->Waypoints()->GetGPSWaypoint();
    const pz::shared_ptr<IRouteWaypoint> hereWpt = here ? here->GetRouteWpt() : pz::shared_ptr<IRouteWaypoint>();
    if (!description || !hereWpt || !hereWpt->GetNavigationMode())
        return true;
    const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider();
    if (!provider)
        return false;

    // The queue is rebuilt from scratch, so a repeated load cannot add the same legs twice.
    m_waypointQueue.clear();
    const pz::shared_ptr<IRouteWaypointData> data = m_RoutePtr->GetBaseWaypointData();
    static const pz::vector<pz::shared_ptr<IRouteWaypoint>> kNone;
    const pz::vector<pz::shared_ptr<IRouteWaypoint>>& waypoints = data ? data->GetWaypoints() : kNone;
    // c counts the description's items across the whole route, and each leg is recorded under the
    // index of its last item. Two legs of 3 and 2 items give entries with 2 and 4.
    int c = 0;
    const IRDIterRL end = description->endRL(IRDIteratorBase::EIBRoute);
    for (IRDIterRL it = description->beginRL(IRDIteratorBase::EIBRoute); it != end; ++it, ++c) {
        if (!it.AtBack(IRDIteratorBase::EIBSegment))
            continue;
        // The waypoint ending this leg; one past the list (a short or empty list) has no side
        // to tell rather than one read outside it.
        const int64 w = std::min<int64>(int64(waypoints.size()) - 1, int64(m_waypointQueue.size()) + 1);
        // The index is capped at the last waypoint. With 3 waypoints the first leg takes index 1,
        // the second index 2, and a further leg would take 2 again. An empty list gives -1, and
        // then, as for a null entry, the side stays 0.
        pz::Geometry2D<int>::PPointPosToLine side = pz::Geometry2D<int>::PPointPosToLine(0);
        if (w >= 0 && waypoints[size_t(w)])
            side = pz::Geometry2D<int>::PPointPosToLine(waypoints[size_t(w)]->GetOrientationOnLink());
        m_waypointQueue.push_back(TWaypointEntry(c, side));
    }
    provider->AttachPlannedRoute(m_RoutePtr->GetEventSourceRoute());
    // Cleared only after the provider has the route, which ends the loading until the route is
    // detached or replaced.
    m_navInfo.bWaitingRoute = false;
    m_navInfo.nLastPolylineSegment = 0;
    m_gpsInfo.nRouteLinkIdx = 0;
    // Path links are indexed from the destination, so the departure has the highest index: 120
    // links give 119 here, and the value falls towards 0 along the way.
    m_navInfo.nLastPathLinkID = int32(m_RoutePtr->GetPathLinkObj()->size()) - 1;
    return true;
}

// Detaches the loaded route from the provider and tries to load again. With resetToStart it also
// places the position on the first link for a moment, to produce the first instruction before any
// real position has matched.
void CNavigationSys::UpdateNavigationRoute(bool resetToStart)
{
    // A flag already set means no route is attached, so there is nothing to detach.
    if (!m_navInfo.bWaitingRoute) {
        if (const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider())
            provider->AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>());
        m_navInfo.bWaitingRoute = true;
    }
    // The result can be ignored: if the route or provider is not ready, the flag stays set and a
    // later LoadRouteData call picks it up.
    LoadRouteData();
    if (resetToStart && m_RoutePtr && !m_RoutePtr->GetPathLinkObj()->empty()) {
        const pz::deque<TLinkPathData>& links = *m_RoutePtr->GetPathLinkObj();
        // The departure link is the last element, since the list runs from the destination back to
        // the start.
        const int32 departure = int32(links.size()) - 1;
        const TLinkPathData& first = links[size_t(departure)];
        m_gpsInfo.ndProgressOnPolyline = 0.0;
        m_gpsInfo.nNearestPathLinkID = departure;
        if (first.m_routeLink && !first.m_routeLink->GetGeometryRaw().empty())
            m_gpsInfo.ptOnLink = first.m_routeLink->GetGeometryRaw().front()->Vec2iN();
        ProcessMatchingLink(first.m_routeLink);
        m_navInfo.ResetAll();
        FillNavInfo();
        if (m_lastPosition)
            FillNavigationInstruction(m_lastPosition, nullptr);
    }
    // The departure index served only to build the first instruction. Clearing it leaves the link
    // to be found from the next real position.
    m_gpsInfo.nNearestPathLinkID = kNavNone;
    m_navInfo.ResetAll();
}

// Reloads the data, then lowers the drop reference to the current distance if that is smaller. The
// event goes last, so its receivers see the reloaded state.
void CNavigationSys::NavigationRouteUpdated()
{
    UpdateNavigationRoute(true);
    if (m_waypointDrop)
        m_waypointDrop->referenceDistanceM =
            std::min(m_waypointDrop->referenceDistanceM, m_waypointDrop->currentDistanceM);
    NotifyNavigationEvent(eNavEventRouteUpdated, m_lastPosition, 0);
}

// Moves the state between on-route and off-route; index is the matched path link, or kNavNone for
// no match. Returns true in every case, so the outcome is read from nNavState.
bool CNavigationSys::CheckNavigationRouteStatus(int index)
{
    CGPSInfo& g = m_gpsInfo;
    // Once a recalculated route is ready its waiting state ends here. The test below can still set
    // the state off-route again in the same call if the position does not match the new route.
    if (RouteReady() && (g.nNavState == eNavOffRoute || g.nNavState == eNavOffRouteKeepDirection ||
                         g.nNavState == eNavRoadblocksRecalc || g.nNavState == eNavWaypointSkippedRecalc))
        g.nNavState = eNavOnRoute;
    if (g.IsTrusted() && !g.uturn.bSpeakPending) {
        if ((g.nNavState == eNavOnRoute || g.nNavState == eNavGuiding) && index == kNavNone) {
            const bool avoid = m_RoutePtr && (DefaultAvoidTurnAround(*m_RoutePtr) || AvoidTurnAround(*m_RoutePtr));
            g.nNavState = avoid ? eNavOffRouteKeepDirection : eNavOffRoute;
        }
    } else {
        CheckAndUpdateUTurnSpeak();
    }
    return true;
}

// Limits how many U-turn recalculations may follow each other. With the fallback limits of 20
// seconds and 2, counts 0 and 1 allow another and 2 refuses, until more than 20 seconds have
// passed since the last activation and the count restarts at 0.
bool CNavigationSys::CheckAndUpdateUTurnRecalculationAllowed()
{
    CGPSInfo::TUturnState& uturn = m_gpsInfo.uturn;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    // The time difference is in microseconds, hence the division to get seconds.
    const int64 seconds = (NowUtc().GetTime() - uturn.tLastActivation.GetTime()) / 1000000;
    if (seconds > int64(params ? params->GetMinUturnEnableTimeSec() : 20))
        uturn.nCount = 0;
    // Compared as unsigned, so a negative count becomes a huge number and refuses.
    uturn.bCanActivate = uint32(uturn.nCount) < uint32(params ? params->GetMaxUturnRecalc() : 2);
    return uturn.bCanActivate;
}

// Replaces the start of the route with the current on-link point. The callers check m_RoutePtr
// first, and must call this before FillDeparture, whose new record it would otherwise wipe.
void CNavigationSys::ResetDeparture()
{
    m_RoutePtr->ResetDepartureRecord();
    TWayPoint here;
    here.SetCoordinate(m_gpsInfo.ptOnLink);
    m_RoutePtr->Waypoints()->InsertGPSWaypoint(here);
}

void CNavigationSys::FillDeparture(bool fixDirection)
{
    // Direction 0 lets the new route begin with a turn; the other two values hold it to the
    // current travel direction along the link.
    const uint8 direction = !fixDirection                                    ? 0
                            : (m_gpsInfo.nFlags & CGPSInfo::eFromReferenceNode) ? kStartFromReferenceNode
                                                                              : kStartTowardsReferenceNode;
    // The matcher's own progress and azimuth serve as the fallback. They are replaced by the
    // database projection when the point can be placed on the link.
    float position = m_gpsInfo.fProgressRatio;
    float heading = m_gpsInfo.fAzimuth;
    const pz::shared_ptr<CDBTools> tools = m_RoutePtr->GetDBReader();
    // The holder brings the point array the link's shape is read into: a bare record reads no
    // shape, and the projection would put every position at the link's start, heading 0.
    DBReader::TLinkAllDataEx record(tools ? tools->GetReaderPtr() : nullptr);
    unsigned int distance = 0, segment = 0;
    const unsigned long link = m_gpsInfo.nLinkUUID;
    if (tools && tools->GetPositionToLink(m_gpsInfo.ptOnLink, link, &record, distance, segment)) {
        position = float(record.m_dPosOnLink);
        heading = float(record.m_dHeadingOnLink);
    }
    m_RoutePtr->SetDepartureRecord(m_gpsInfo.nLinkUUID, int32(m_gpsInfo.nRouteLinkIdx), position, heading, direction);
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "D")
        .LogA_("GPS link UUID: %lu, position: %.6f, heading: %.6f, start direction: %d\n",
               static_cast<unsigned long>(m_gpsInfo.nLinkUUID), double(position), double(heading), int(direction));
}

void CNavigationSys::TrimTravelledTrack()
{
    // The listener is told only if the track was really shortened.
    if (!m_RoutePtr->TrimTraveledTrackData(m_gpsInfo.ptOnLink, m_gpsInfo.fAzimuth, m_gpsInfo.dSpeedKmh, true))
        return;
    std::shared_ptr<qor::IRouteListener> hold;
    if (qor::IRouteListener* listener = m_RoutePtr->GetRouteListener().getLockedPointer(hold))
        listener->onRouteTrackTrimmed();
}

// Starts a new calculation from the current position and returns true only if the service accepted
// it. States other than off-route, changed roadblocks or a skipped waypoint are left alone.
bool CNavigationSys::HandleRouteRecalculation()
{
    CGPSInfo& g = m_gpsInfo;
    const int32 state = g.nNavState;
    if (!m_RoutePtr || (state != eNavOffRoute && state != eNavOffRouteKeepDirection && state != eNavRoadblocksChanged &&
                        state != eNavWaypointSkipped))
        return false;
    // A navigated route has dropped its departure: with one destination left only a reroute
    // from the current position is possible, and that is what follows.
    m_RoutePtr->MarkRerouteFromPosition();
    if (!m_RoutePtr->IsRoutingPossible())
        return false;
    g.nNearestPathLinkID = kNavNone;
    g.ShortGuidanceReset();
    ResetDeparture();
    // The two change states become their Recalc counterparts, which the check at the top does not
    // accept, so one change does not start a second calculation. CheckNavigationRouteStatus
    // returns them to on-route once the route is ready.
    if (g.nNavState == eNavRoadblocksChanged)
        g.nNavState = eNavRoadblocksRecalc;
    else if (g.nNavState == eNavWaypointSkipped)
        g.nNavState = eNavWaypointSkippedRecalc;
    if (g.nProviderType == kSimulationProvider) {
        // In simulation, reached waypoints stay in the route's list, so the surplus over the queue
        // is what has been passed. A count of 5 with 3 queued entries deletes up to waypoint 2.
        const int k = m_RoutePtr->Waypoints()->GetCount() - int(m_waypointQueue.size());
        if (k != 0)
            m_RoutePtr->DeleteRouteUntilWaypoint(unsigned(k));
    }
    TrimTravelledTrack();

    // A skipped waypoint or the keep-direction state fixes the direction, and so do changed
    // roadblocks if turning is to be avoided. Otherwise a turn needs a free U-turn allowance and
    // low speed: 3 km/h with the allowance free leaves the direction open, 30 km/h fixes it.
    bool fix;
    if (g.nNavState == eNavOffRouteKeepDirection || g.nNavState == eNavWaypointSkippedRecalc)
        fix = true;
    else if (g.nNavState == eNavRoadblocksRecalc && AvoidTurnAround(*m_RoutePtr))
        fix = true;
    else
        fix = !CheckAndUpdateUTurnRecalculationAllowed() || g.dSpeedKmh > kUturnMaxSpeedKmh;
    FillDeparture(fix);

    if (g.nRouteAnnounceState != eAnnounceNone)
        g.nRouteAnnounceState = eAnnounceRecalcRequested;
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    if (!service || service->StartRouteComputing(m_RoutePtr) != 0)
        return false;
    // Takes the old route away from the provider. The new one is attached by LoadRouteData once it
    // is ready.
    UpdateNavigationRoute(false);
    return true;
}

// Repeats an off-route calculation from the current position, if the route permits a retry on this
// link. It returns true whether or not a retry was started.
bool CNavigationSys::RetryRouteRecalculation()
{
    CGPSInfo& g = m_gpsInfo;
    if (!m_RoutePtr || (g.nNavState != eNavOffRoute && g.nNavState != eNavOffRouteKeepDirection) ||
        !m_RoutePtr->CanRetryCalculation(g.nLinkUUID))
        return true;
    ResetDeparture();
    TrimTravelledTrack();
    const bool fix = g.nNavState == eNavOffRouteKeepDirection || !CheckAndUpdateUTurnRecalculationAllowed() ||
                     g.dSpeedKmh > kUturnMaxSpeedKmh;
    FillDeparture(fix);
    m_RoutePtr->RetryCalculation();
    return true;
}

// Only records the change; HandleRouteRecalculation acts on this state.
void CNavigationSys::UserRoadblocksOnRouteUpdated() { m_gpsInfo.nNavState = eNavRoadblocksChanged; }

// In simulation the next waypoint is found by counting back from the end: 4 waypoints with 3
// queued entries give index 1. Otherwise reached waypoints are deleted from the route, so the next
// is always at index 0.
const TWayPoint* CNavigationSys::GetNextWaypoint() const
{
    if (!m_RoutePtr)
        return nullptr;
    const CWaypointsList& waypoints = *m_RoutePtr->Waypoints();
    if (m_gpsInfo.nProviderType == kSimulationProvider)
        return waypoints.GetWaypoint(waypoints.GetCount() - int(m_waypointQueue.size()));
    return waypoints.GetWaypoint(0);
}

bool CNavigationSys::SkipNextWaypoint()
{
    // At least two waypoints are needed, so that a destination remains after the skip.
    if (!m_RoutePtr || m_RoutePtr->Waypoints()->GetCount() < 2)
        return false;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
        .LogA_("<%s><%s> Skip next navigation waypoint", kLogTag, __FUNCTION__);
    // The queue and the route's waypoint list have to shrink together, because the simulated
    // indexes are computed from the difference of their sizes.
    if (!m_waypointQueue.empty())
        m_waypointQueue.erase(m_waypointQueue.begin());
    m_RoutePtr->DeleteRouteUntilWaypoint(1);
    m_gpsInfo.nNearestPathLinkID = kNavNone;
    if (m_navInfo.tdToIntermediate)
        m_navInfo.tdToIntermediate->Reset();
    m_gpsInfo.nNextTurnSegID = kNavNone;
    m_navInfo.ResetAll();
    if (m_waypointDrop)
        *m_waypointDrop = TWaypointDrop();
    // Makes HandleRouteRecalculation compute a route to the remaining waypoints, keeping the
    // travel direction.
    m_gpsInfo.nNavState = eNavWaypointSkipped;
    return true;
}

// Notices that the driver came near the next waypoint and is now moving away from it. It only
// informs the listener; the skip itself is left to SkipNextWaypoint.
void CNavigationSys::SkipNextWaypointProcess()
{
    if (!m_waypointDrop || !m_RoutePtr || m_gpsInfo.nNearestPathLinkID == kNavNone ||
        m_gpsInfo.nProviderType == kSimulationProvider || m_RoutePtr->Waypoints()->GetCount() <= 1)
        return;
    TWaypointDrop& drop = *m_waypointDrop;
    const uint32 d = m_navInfo.tdToIntermediate ? m_navInfo.tdToIntermediate->GetDistanceM(IRDTimeDistance::ETDTAll) : 0;
    // All bits set means no reference yet, so the first distance seen becomes the reference. Later
    // calls here leave it alone; NavigationRouteUpdated may lower it.
    if (drop.referenceDistanceM == 0xFFFFFFFFu)
        drop.referenceDistanceM = d;
    // Stored before the armed check, so the distance stays current for NavigationRouteUpdated even
    // when detection is off.
    drop.currentDistanceM = d;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    if (!params || !drop.armed)
        return;
    const uint32 radius = uint32(params->GetWaypointDropRadius());
    const float factor = float(params->GetWaypointDropDistanceThreshold());
    const uint32 minimum = uint32(params->GetWaypointDropMinDistance());
    // With a radius of 500, a factor of 2 and a minimum of 300, for example, a reference of 200
    // triggers at 450 m but not at 390 m, which is below 200 times 2.
    if (drop.referenceDistanceM < radius && float(d) > float(drop.referenceDistanceM) * factor && d > minimum) {
        // Disarmed before the listener is called, so the following positions do not report the
        // same waypoint again.
        drop.armed = false;
        if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService()) {
            std::shared_ptr<qor::INavigationListener> hold;
            if (qor::INavigationListener* listener = service->GetListener().getLockedPointer(hold))
                listener->onSkipNextIntermediateDestinationDetected();
        }
    }
}

bool CNavigationSys::HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine side)
{
    // An empty queue means the destination, so the entry of the reached waypoint must already be
    // removed when this is called.
    const bool final = m_waypointQueue.empty();
    if (m_speakTurns)
        m_speakTurns->WaypointReached(!final, side);
    if (m_waypointDrop)
        *m_waypointDrop = TWaypointDrop();
    TWayPoint w;
    CWaypointsList* waypoints = m_RoutePtr ? m_RoutePtr->Waypoints() : nullptr;
    const int count = waypoints ? waypoints->GetCount() : 0;
    if (final) {
        if (const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider())
            provider->AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>());
        // Set by hand because the provider was detached here directly, without
        // UpdateNavigationRoute.
        m_navInfo.bWaitingRoute = true;
        m_gpsInfo.nNearestPathLinkID = kNavNone;
        if (count > 0)
            w = *waypoints->GetWaypoint(count - 1);
    } else if (m_gpsInfo.nProviderType == kSimulationProvider) {
        // Path indexes fall towards the destination, so this steps one link past the waypoint.
        if (m_gpsInfo.nNearestPathLinkID != kNavNone)
            --m_gpsInfo.nNearestPathLinkID;
        // The reached entry has left the queue, hence the extra 1: 4 waypoints with 2 still queued
        // give index 1. The unsigned comparison below also rejects a negative index.
        const int index = count - int(m_waypointQueue.size()) - 1;
        if (unsigned(index) < unsigned(count))
            w = *waypoints->GetWaypoint(index);
    } else {
        // Copied before the deletion below removes the waypoint from the route, since the service
        // still needs it at the end.
        if (count > 0)
            w = *waypoints->GetWaypoint(0);
        if (m_RoutePtr)
            m_RoutePtr->DeleteRouteUntilWaypoint(1);
        m_gpsInfo.nNearestPathLinkID = kNavNone;
        if (m_navInfo.tdToIntermediate)
            m_navInfo.tdToIntermediate->Reset();
        m_gpsInfo.nNextTurnSegID = kNavNone;
        NotifyNavigationEvent(eNavEventRouteUpdated, m_lastPosition, 0);
    }
    m_navInfo.ResetAll();
    // If no waypoint was found, w is still a default one. The final flag tells the service whether
    // the whole trip or just a stage is complete.
    if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService())
        service->TripNavigationStageCompleted(w, final);
    return final;
}

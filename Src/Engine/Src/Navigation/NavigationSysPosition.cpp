// The navigation system's per-position pipeline: the gate, the waypoint check, the match on the
// route or the free-drive link, and the navigation state.
#include <Engine/Navigation/NavigationSys.h>
#include "NavigationSysAlarmServices.h"

#include <API/NavigationListener.h>
#include <DBTools/DBTools.h>
#include <DataAcquisition/DataAcquisition.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Engine/SDK/Prompt.h>
#include <EventSource/MapMatchPosition.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>

#include <cmath>

namespace {

// Takes each incoming position through to the guidance. onNewPosition feeds the tunnel state and
// the probe, then ProcessPosition applies the gate, takes passed waypoints off the queue, matches
// the position and refreshes the status; alarms, travelled distance and the API instruction follow
// for accepted positions. UpdateMatch places the vehicle on a path link or, off the route, on a
// scratch link, and both ways end in ProcessMatchingLink. UpdateNavigation then moves the
// navigation state on and starts the spoken turns. m_gpsInfo and m_navInfo are shared by all these
// steps, so their order is part of the logic.
constexpr double kUnitsPerDegree = 3200000.0;
// A first announcement within this time of a U-turn counts as spoken.
constexpr int64 kUturnAnnounceUs = 4000000;

// Rounded to the nearest unit: 52.5 degrees become 168000000. The largest longitude, 180 degrees,
// gives 576000000 and fits an int.
int ToUnits(double degrees) { return int(std::round(degrees * kUnitsPerDegree)); }

// The 64-bit id of a path link: the low half sign-extended, the high half above it unless it is
// all ones.
uint64 PathLinkId(const TLinkPathData& link)
{
    // A low half of -5 with a high half of all ones gives 0xFFFFFFFFFFFFFFFB, and a low half of 7
    // gives plain 7. With a high half of 1 the low half is masked first, or its sign bits would
    // cover the high half: -5 then gives 0x00000001FFFFFFFB.
    const uint64 low = uint64(int64(link.m_linkIdLow));
    if (uint32(link.m_linkIdHigh) == 0xFFFFFFFFu)
        return low;
    return (uint64(uint32(link.m_linkIdHigh)) << 32) | (low & 0xFFFFFFFFull);
}

uint16 RoadModifiers(const IRDRouteLinkAttributes& a, bool noUturn, bool leftDrive)
{
    using namespace esm::datatypes;
    uint16 bits = 0;
    bits |= a.GetTunnel() ? RM_Tunnel : 0;
    bits |= a.GetBridge() ? RM_Bridge : 0;
    bits |= a.GetRamp() ? RM_Ramp : 0;
    bits |= a.GetTollway() ? RM_Tollway : 0;
    bits |= a.GetCircular() ? RM_Roundabout : 0;
    bits |= a.GetOneWay() ? RM_OneWay : 0;
    bits |= noUturn ? RM_NoUTurn : 0;
    bits |= leftDrive ? RM_LeftDriveSide : 0;
    // Class 0 and class 1 exclude each other, so at most one of these two bits is set.
    bits |= uint32(a.GetClass()) == 0 ? RM_Motorway : 0;
    bits |= uint32(a.GetClass()) == 1 ? RM_MotorwayLink : 0;
    return bits;
}

// What the navigation reads of the matched link. A result without one reads as a link of id all
// ones at its start: the matched link may only be asked for once HasMatchedLink said so.
struct TMatchedLinkValues {
    uint64 linkId = ~uint64(0);
    bool direction = false;
    double progress = 0.0;
    double azimuth = 0.0;
    unsigned segment = 0;
    double longitude = 0.0, latitude = 0.0;
};
TMatchedLinkValues ReadMatchedLink(const esm::datatypes::IMapMatchPosition& match)
{
    TMatchedLinkValues v;
    if (!match.HasMatchedLink())
        return v;
    const esm::datatypes::IMapMatchedLink& link = match.GetMatchedLink();
    v.linkId = link.GetLinkId();
    v.direction = link.GetLinkDirectionRNR();
    v.progress = link.GetProgressOnLink();
    v.azimuth = link.GetPolylineAzimuth();
    v.segment = unsigned(link.GetPolylineSegmentIndex());
    v.longitude = link.GetPolylinePosition().GetLongitude();
    v.latitude = link.GetPolylinePosition().GetLatitude();
    return v;
}

} // namespace

// Tells whether road information may be written into the last position: it must be an improved
// position, and its source must still exist and be registered. ProcessMatchingLink asks before
// each write.
bool CNavigationSys::LastSourceIsLive() const
{
    if (!m_lastPosition || m_lastPosition->getType() != qor::sense::ImprovedPosition || !m_positionService)
        return false;
    // The source is held weakly, so one that has gone away simply counts as not live. The lock
    // keeps it in place during the lookup.
    const std::shared_ptr<qor::sense::IDataSource> source = m_lastDataSource.lock();
    return source && m_positionService->IsRegisteredDataSource(source.get());
}

void CNavigationSys::UpdateTunnelState(const esm::datatypes::IMapMatchPosition* match)
{
    if (!m_tunnelState)
        return;
    // No match is a state of its own, since nothing is then known about a tunnel.
    const int32 next = !match ? eTunnelUnknown : match->GetIsInTunnel() ? eTunnelInside : eTunnelOutside;
    const int32 previous = *m_tunnelState;
    if (next == previous)
        return;
    *m_tunnelState = next;
    // Only a step into or out of the inside state is reported. Inside to unknown counts as leaving
    // and unknown to inside as entering, while unknown to outside changes the stored state
    // silently.
    if ((previous == eTunnelInside) == (next == eTunnelInside))
        return;
    const bool entered = next == eTunnelInside;
    ForEachAlarmService([entered](qorImpl::CAlarmService& service) {
        if (entered)
            service.TunnelEntered();
        else
            service.TunnelLeft();
    });
}

void CNavigationSys::StoreLastMatched(const esm::datatypes::IMapMatchPosition& match)
{
    if (!m_lastMatchedInfo)
        return;
    // A match without a link is stored too, with an id of all ones and zero coordinates, so the
    // record does not keep an older link.
    const TMatchedLinkValues link = ReadMatchedLink(match);
    m_lastMatchedInfo->linkId = link.linkId;
    m_lastMatchedInfo->fromReferenceNode = link.direction;
    m_lastMatchedInfo->longitude = link.longitude;
    m_lastMatchedInfo->latitude = link.latitude;
}

void CNavigationSys::SendProbe(const qor::sense::IPosition& position)
{
    const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider();
    const pz::shared_ptr<esm::datatypes::IData> mountData =
        provider ? provider->GetMountInformation() : pz::shared_ptr<esm::datatypes::IData>();
    const pz::shared_ptr<esm::datatypes::IMountInformation> mount =
        mountData ? mountData->CastPtr<esm::datatypes::IMountInformation>() : pz::shared_ptr<esm::datatypes::IMountInformation>();
    // A missing provider or missing mount information does not stop the probe; the type is then 3
    // and the camera flag 0.
    acq::TProbeData probe;
    probe.latitude = position.getLatitude();
    probe.longitude = position.getLongitude();
    probe.altitude = position.getAltitude();
    probe.course = float(position.getCourse());
    probe.speed = float(position.getSpeed());
    probe.mountedForCamera = mount && mount->GetIsMountedForCameraUse() ? 1 : 0;
    probe.providerType = provider ? provider->GetType() : 3;
    probe.timestamp = position.getAcquisitionTimestamp() / 1000;
    acq::NewGPSProbeData(probe);
}

void CNavigationSys::StepTravelled(const qor::sense::IPosition& position)
{
    if (!m_traveled || !m_traveled->enabled || position.getFixQuality() == 0)
        return;
    const pz::Time now = NowLocal();
    // The first sample just sets the clock, because there is no earlier time to measure from.
    if (m_traveled->firstSample) {
        m_traveled->lastSample = now;
        m_traveled->firstSample = false;
        return;
    }
    // lastSample does not move on positions without a fix, so the next fix covers the whole gap at
    // its own speed: 30 s at 20 m/s add 600 m.
    const int64 ms = (now.GetTime() - m_traveled->lastSample.GetTime()) / 1000;
    if (ms != 0) {
        m_traveled->timeMs += int32(ms);
        // Milliseconds times metres per second over 1000 give metres: 1000 ms at 25 m/s are 25 m.
        m_traveled->distanceM += float(ms) * float(position.getSpeed()) / 1000.0f;
        if (RouteReady() && m_traveled->timeMs != 0)
            m_traveled->averageSpeed = m_traveled->distanceM / float(m_traveled->timeMs);
    }
    m_traveled->lastSample = now;
}

void CNavigationSys::onNewPosition(std::weak_ptr<qor::sense::IDataSource> source,
                                   std::shared_ptr<qor::sense::IPosition> position)
{
    if (!position) {
        // No position at all: the pipeline is skipped, but the listeners below still hear of it
        // with a null position.
        m_navInfo.bWaitingGPS = true;
    } else {
        const pz::shared_ptr<esm::datatypes::IPosition> engine = qor2esm::toEsm(position);
        // held keeps the match alive for the raw pointer, which is used until the instruction has
        // been filled.
        const pz::shared_ptr<esm::datatypes::IMapMatchPosition> held =
            engine ? engine->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>();
        const esm::datatypes::IMapMatchPosition* match = held.get();
        // This part runs ahead of the gate, so positions that come too soon for the guidance still
        // update the tunnel state and send a probe.
        if (position->getFixQuality() != 0) {
            UpdateTunnelState(match);
            const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider();
            const int providerType = provider ? provider->GetType() : 3;
            if (m_RoutePtr && m_RoutePtr->GetPreferences().IsDrivingTransportMode() && providerType == 0 && match)
                StoreLastMatched(*match);
            if (position->hasCoordinates() && position->hasCourse())
                SendProbe(*position);
        }
        // False for a refused position, and also when handling a reached waypoint has ended the
        // processing. The steps inside depend on m_gpsInfo having been brought up to date by this
        // call.
        if (ProcessPosition(source, position)) {
            SpeedAlarmProcess();
            SpeedLimitProcess();
            SkipNextWaypointProcess();
            StepTravelled(*position);
            if (RouteReady())
                m_RoutePtr->DownloadAheadRouteTiles(unsigned(m_gpsInfo.nNearestPathLinkID));
            // Filled before the listeners are told below, so an instruction they read belongs to
            // this position.
            FillNavigationInstruction(position, match);
            if (RouteReady() && position->getFixQuality() != 0)
                CheckBetterRouteValidity();
        }
    }
    UpdateNavigationTrackers(position);
    // Covers the null and refused positions too: FillNavigationInstruction did not run for them,
    // yet bWaitingGPS may have changed.
    if (m_RoutePtr && m_navInstruction)
        m_navInstruction->SetNavigationStatus(m_navInfo);
}

// Returns whether the position passed the gate. A refused position with a fix is still matched and
// becomes the last position, but it neither refreshes the status nor moves the guidance on.
bool CNavigationSys::ProcessPosition(std::weak_ptr<qor::sense::IDataSource> source,
                                     std::shared_ptr<qor::sense::IPosition> position)
{
    if (!position)
        return false;
    const pz::Time now = NowUtc();
    const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider();
    const int providerType = provider ? provider->GetType() : 3;
    const bool hasFix = position->getFixQuality() != 0;

    // Gate. A clock set back gives a negative span: accepted, or every position would be refused
    // until the clock caught up with the last accepted one.
    const int64 elapsedMs = (now.GetTime() - m_gpsInfo.tLastAccepted.GetTime()) / 1000;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const int64 fixMs = params ? int64(params->GetNewPositionFixMsec()) : 1000;
    bool accepted = true;
    // Inside the minimum interval a position passes as the first with a fix or when the provider
    // type has changed. m_lastPosition and m_gpsInfo.nProviderType still describe the previous
    // position here, which is why both are updated further down.
    if (elapsedMs >= 0 && elapsedMs < fixMs) {
        const bool firstFix = (!m_lastPosition || m_lastPosition->getFixQuality() == 0) && hasFix;
        accepted = firstFix || providerType != m_gpsInfo.nProviderType;
    }

    m_lastPosition = position;
    m_lastDataSource = source;
    const pz::shared_ptr<esm::datatypes::IPosition> engine = qor2esm::toEsm(position);
    const pz::shared_ptr<esm::datatypes::IMapMatchPosition> held =
        engine ? engine->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>();
    const esm::datatypes::IMapMatchPosition* match = held.get();

    // Waypoints can be judged only against a loaded route. The front of the queue is reached once
    // the route link index is greater than its counter: with 12 in front, index 12 is still before
    // it and 13 past it. One entry at most is taken here per position.
    if (!m_navInfo.bWaitingRoute && match) {
        const int r = match->GetRouteProgress().GetRouteLinkIndex();
        const bool hasFront = !m_waypointQueue.empty();
        const int frontCounter = hasFront ? m_waypointQueue.front().first : 0;
        bool reached = false;
        if (r == esm::datatypes::MatchedRoutePosition::kSpecial) {
            reached = hasFront && frontCounter < r;
            // This index passes the gate even when no waypoint has been reached.
            accepted = true;
        } else if (r == esm::datatypes::MatchedRoutePosition::kPassedEnd || (hasFront && frontCounter < r)) {
            reached = true;
        }
        if (reached) {
            // The end of the route can be passed with an empty queue; the side then stays
            // PosOnLine.
            pz::Geometry2D<int>::PPointPosToLine side = pz::Geometry2D<int>::PosOnLine;
            if (hasFront) {
                // The side is copied out before the entry is erased.
                side = m_waypointQueue.front().second;
                m_waypointQueue.erase(m_waypointQueue.begin());
            }
            // When the handler returns true the position goes no further: the gate time is not
            // advanced and the match is not read.
            if (HandleWaypointReached(side))
                return false;
            accepted = true;
        }
    }
    // Refused positions do not move the time, or a fast source would never get through. With an
    // interval of 1000 ms and positions every 400 ms, the ones at 400 and 800 are refused and the
    // one at 1200 passes.
    if (accepted)
        m_gpsInfo.tLastAccepted = now;

    if (hasFix) {
        // Loaded before the match because UpdateMatch looks the link up in the route's path links.
        LoadRouteData();
        UpdateMatch(engine);
    }

    // Metres per second to km/h: 25 becomes 90.
    m_gpsInfo.dSpeedKmh = position->getSpeed() * 3.6;
    m_gpsInfo.nProviderType = providerType;

    if (!hasFix) {
        m_gpsInfo.nLinkUUID = ~uint64(0);
        m_gpsInfo.nNextDrawType = 0xFF;
        m_gpsInfo.nNextRamp = m_gpsInfo.nNextMultiLane = 0;
        // Without a fix the vehicle has no place on the route. In any state but idle the status is
        // not refilled, so the last instruction remains in it.
        m_gpsInfo.nNearestPathLinkID = kNavNone;
        m_navInfo.bWaitingGPS = true;
        if (m_gpsInfo.nNavState == eNavIdle)
            FillNavInfo();
    } else {
        m_navInfo.bWaitingGPS = false;
        if (accepted) {
            // The database tools and the route both get the new latitude before FillNavInfo works
            // with the route.
            const int latitude = ToUnits(position->getLatitude());
            if (m_dbTools)
                m_dbTools->SetWGS84Latitude(latitude);
            if (m_RoutePtr)
                m_RoutePtr->RefreshWGSTools(latitude);
            FillNavInfo();
            // An untrusted match refreshes the status but must not move the navigation state or
            // start an announcement.
            if (m_gpsInfo.IsTrusted())
                UpdateNavigation();
        }
    }

    // Runs after UpdateNavigation, so a pending announcement was open to it for this one position.
    // It then counts as spoken shortly after a U-turn prompt or goes on as still pending, and one
    // spoken just now becomes done.
    const int64 sinceUturn = now.GetTime() - m_gpsInfo.uturn.tLastActivation.GetTime();
    if (m_gpsInfo.nRouteAnnounceState == eAnnouncePending)
        m_gpsInfo.nRouteAnnounceState = sinceUturn < kUturnAnnounceUs ? eAnnounceDone : eAnnounceStillPending;
    else if (m_gpsInfo.nRouteAnnounceState == eAnnounceSpokenNow)
        m_gpsInfo.nRouteAnnounceState = eAnnounceDone;
    return accepted;
}

// Stores the matched link in m_gpsInfo and finds its index on the route. False means there was no
// match, in which case nothing is changed, or that the link off the route could not be read.
bool CNavigationSys::UpdateMatch(const pz::shared_ptr<esm::datatypes::IPosition>& position, bool unused)
{
    (void)unused;
    const pz::shared_ptr<esm::datatypes::IMapMatchPosition> held =
        position ? position->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>();
    const esm::datatypes::IMapMatchPosition* match = held.get();
    if (!match)
        return false;
    const int trust = match->GetPositionTrust();
    const bool hasLink = match->HasMatchedLink();
    const esm::datatypes::IRouteProgress& routeProgress = match->GetRouteProgress();
    const TMatchedLinkValues link = ReadMatchedLink(*match);
    const uint64 linkId = link.linkId;
    const bool direction = link.direction;
    double progress = link.progress;
    const double azimuth = link.azimuth;
    unsigned segment = link.segment;
    const int r = routeProgress.GetRouteLinkIndex();
    const bool loaded = !m_navInfo.bWaitingRoute;

    bool notTrusted;
    // With a route loaded, a match that carries no route progress is untrusted however good its
    // link is. Otherwise it takes a link, a trust of 2 and an index other than kNotOnRoute.
    if (loaded && !match->HasRouteProgress())
        notTrusted = true;
    else
        notTrusted = r == esm::datatypes::MatchedRoutePosition::kNotOnRoute || !hasLink || trust != 2;
    // Two bits are replaced here; the U-turn bits in the same byte belong to ProcessMatchingLink.
    m_gpsInfo.nFlags = uint8((m_gpsInfo.nFlags & ~(CGPSInfo::eNotTrusted | CGPSInfo::eFromReferenceNode)) |
                             (notTrusted ? CGPSInfo::eNotTrusted : 0) | (direction ? CGPSInfo::eFromReferenceNode : 0));

    m_gpsInfo.nLinkUUID = linkId;
    // These are the plain values of the matched link. If the link is found on the route below,
    // progress and segment are replaced by those for the route.
    m_gpsInfo.ndProgressOnPolyline = progress;
    m_gpsInfo.fProgressRatio = float(progress / 100.0);
    m_gpsInfo.ptOnLink = pz::Vec2<int>(ToUnits(link.longitude), ToUnits(link.latitude));
    m_gpsInfo.nPolylineSegment = segment;
    // Brought from 0..360 to -180..180: 270 becomes -90 and 180 stays.
    m_gpsInfo.fAzimuth = float(azimuth > 180.0 ? azimuth - 360.0 : azimuth);
    const double ndProgressOnPolyline = progress;
    // Written as a negated range so that a NaN, for which every comparison is false, is caught as
    // well.
    if (!(ndProgressOnPolyline >= 0 && ndProgressOnPolyline <= 100))
        pz::System::Assert(false, "ndProgressOnPolyline >= 0 && ndProgressOnPolyline <= 100",
                           pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);

    bool lookUp = false;
    if (r == esm::datatypes::MatchedRoutePosition::kAgainstRoute) {
        // Driving against the route makes no progress on the link, so it is held at its start. The
        // link is still looked up, which keeps the guidance on the route while the U-turn prompt
        // is due.
        progress = 0.0;
        segment = 0;
        // A prompt already waiting is not activated again, so its activation time stays that of
        // the first request.
        if (m_gpsInfo.uturn.bCanActivate && !m_gpsInfo.uturn.bSpeakPending)
            m_gpsInfo.uturn.ActivateSpeak(NowUtc());
        lookUp = true;
    } else if (loaded && match->HasRouteProgress()) {
        progress = routeProgress.GetAdjustedProgressOnLink();
        // Logged on leaving the route only: MatchOffRoute sets the index to kNavNone, so the next
        // positions stay quiet.
        if (r < 0) {
            if (m_gpsInfo.nNearestPathLinkID != kNavNone)
                pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
                    .LogA_("<%s><%s> Out of route: %d", kLogTag, __FUNCTION__, r);
        } else {
            // Back in the direction of the route, so a U-turn prompt still waiting no longer
            // applies.
            m_gpsInfo.uturn.DeactivateSpeak();
            lookUp = true;
        }
    }

    if (lookUp && RouteReady()) {
        const pz::deque<TLinkPathData>& links = *m_RoutePtr->GetPathLinkObj();
        const int n = int(links.size());
        // Three tries, from the most exact to the loosest. The reverse index is used if it really
        // names the matched link and direction; next comes the route link index, then the link id
        // with its direction. The loops start at the departure end, so of two equal links the one
        // driven first is taken.
        const int v = routeProgress.GetRevRouteLinkIndex();
        int found = -1;
        if (v >= 0 && v < n && PathLinkId(links[size_t(v)]) == linkId && links[size_t(v)].m_inverse != direction)
            found = v;
        for (int i = n - 1; found < 0 && i >= 0; --i)
            if (links[size_t(i)].m_routeLinkIndex == r)
                found = i;
        for (int i = n - 1; found < 0 && i >= 0; --i)
            if (PathLinkId(links[size_t(i)]) == linkId && links[size_t(i)].m_inverse != direction)
                found = i;
        if (found >= 0) {
            m_gpsInfo.ndProgressOnPolyline = progress;
            m_gpsInfo.fProgressRatio = float(progress / 100.0);
            m_gpsInfo.nPolylineSegment = segment;
            // The special negative values must not end up in the unsigned index.
            if (r >= 0)
                m_gpsInfo.nRouteLinkIdx = uint32(r);
            m_gpsInfo.nNearestPathLinkID = found;
            // The route's own link is passed on, so road values come from the route and not from
            // the scratch link.
            ProcessMatchingLink(links[size_t(found)].m_routeLink);
            if (m_RoutePtr->TrimTraveledTrackData(m_gpsInfo.ptOnLink, m_gpsInfo.fAzimuth, m_gpsInfo.dSpeedKmh, false)) {
                std::shared_ptr<qor::IRouteListener> hold;
                if (qor::IRouteListener* listener = m_RoutePtr->GetRouteListener().getLockedPointer(hold))
                    listener->onRouteTrackTrimmed();
            }
            return true;
        }
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Matched link cannot be found in route links !", kLogTag, __FUNCTION__);
    }
    // Reached off the route, without a ready route, or when the lookup has failed: a U-turn prompt
    // makes no sense in these cases.
    m_gpsInfo.uturn.DeactivateSpeak();
    return MatchOffRoute(*match, hasLink, linkId, direction);
}

bool CNavigationSys::MatchOffRoute(const esm::datatypes::IMapMatchPosition& match, bool hasLink, uint64 linkId,
                                   bool direction)
{
    (void)match;
    // This is what FillRouteNavInfo reads as being off the route.
    m_gpsInfo.nNearestPathLinkID = kNavNone;
    if (!hasLink) {
        // No link is a valid result and not a failure: the road information is reset and true
        // returned.
        ProcessMatchingLink(pz::shared_ptr<IRDRouteLink>());
        return true;
    }
    // One link object is refilled for each match off the route, so a pointer kept from an earlier
    // call shows the new link. The range runs from 0 to 100 when driving from the reference node
    // and from 100 to 0 otherwise. If the link cannot be read, the road values of the previous
    // match stay.
    if (!m_scratchRouteLink ||
        !IRDRouteLink::Assign(*m_scratchRouteLink, m_dbTools.get(), nullptr, linkId, direction ? 0.0 : 100.0,
                              direction ? 100.0 : 0.0, nullptr, nullptr))
        return false;
    ProcessMatchingLink(m_scratchRouteLink);
    return true;
}

void CNavigationSys::ProcessMatchingLink(pz::shared_ptr<IRDRouteLink> link)
{
    // Only an improved position carries road information.
    qorImpl::IImprovedPositionAdapter* improved = dynamic_cast<qorImpl::IImprovedPositionAdapter*>(m_lastPosition.get());
    if (!link) {
        // Without a link the position's road information is cleared, while the road values in
        // m_gpsInfo stay those of the last link.
        if (improved && LastSourceIsLive())
            improved->ResetRoadInfo();
        return;
    }
    const IRDRouteLinkAttributes& a = link->GetAttributes();
    m_navInfo.strCurrentRegion.SetString(a.GetRegion());
    m_gpsInfo.strRegion.SetString(a.GetRegion());
    const bool inverse = link->GetInverse();
    const bool noUturn = a.GetNoUturn();
    // Both direction bits are cleared first; otherwise the bit of an earlier link driven the other
    // way would remain next to the new one.
    m_gpsInfo.nFlags = uint8(m_gpsInfo.nFlags & ~(CGPSInfo::eNoUturnForward | CGPSInfo::eNoUturnInverse));
    if (noUturn)
        m_gpsInfo.nFlags = uint8(m_gpsInfo.nFlags | (inverse ? CGPSInfo::eNoUturnInverse : CGPSInfo::eNoUturnForward));
    m_gpsInfo.bLeftDriveSide = a.GetDriveSide() == IRDRouteLinkAttributes::eDriveLeft;
    m_gpsInfo.vLinkNames = a.GetNames();
    m_gpsInfo.nDrawType = a.GetMapDrawTypeFromClass();
    m_gpsInfo.nTunnel = a.GetTunnel();
    m_gpsInfo.nRamp = a.GetRamp();
    m_gpsInfo.nMultiLane = a.GetMultiLane();
    m_gpsInfo.nCircular = a.GetCircular();
    // The limit is asked for with the local date and time, since it may depend on them.
    pz::Time::PDateTime local;
    NowLocal().GetDateTime(local);
    m_gpsInfo.dSpeedLimitMS = a.GetSpeedLimitMS(local);
    // Done last, because it passes on the values just stored. The temporary narrow string lives
    // until the call returns, so the pointer must not be kept beyond it.
    if (improved && LastSourceIsLive())
        improved->UpdateRoadInfo(m_gpsInfo.vLinkNames, pz::StringA(m_gpsInfo.strRegion).GetPtr(),
                                 m_gpsInfo.dSpeedLimitMS, RoadModifiers(a, noUturn, m_gpsInfo.bLeftDriveSide));
}

// Moves the navigation state on for a trusted position. One call can go from the first position
// through the route start to guiding, because the tests below follow each other in the order of
// the states.
void CNavigationSys::UpdateNavigation()
{
    if (m_voicePrompt)
        m_voicePrompt->Clear();
    CGPSInfo& g = m_gpsInfo;
    // The start waits for a position with both speed and course. The comparison with
    // eNavFirstPosition lets this happen only from the earlier states.
    if (!m_navInfo.bWaitingGPS && m_lastPosition && m_lastPosition->hasSpeed() && m_lastPosition->hasCourse() &&
        g.nNavState < eNavFirstPosition && RouteReady()) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
            .LogA_("<%s><%s> First valid position for navigation", kLogTag, __FUNCTION__);
        g.nNavState = eNavFirstPosition;
    }
    if (m_RoutePtr) {
        // A route that is not ready is calculated again, and no state is changed on its behalf.
        if (!m_RoutePtr->IsReady()) {
            RetryRouteRecalculation();
        } else {
            if ((g.nNavState == eNavOnRoute || g.nNavState == eNavGuiding) && g.nRouteAnnounceState == eAnnounceNone)
                g.nRouteAnnounceState = eAnnouncePending;
            if (g.nNavState == eNavFirstPosition) {
                // A trip that starts inside a restricted area needs no warning about entering one.
                g.nRestrictedWarnPending = DepartureInRestrictedArea(*m_RoutePtr) ? 0 : 1;
                if (g.nRestrictedNoticePending) {
                    if (DestinationInRestrictedArea(*m_RoutePtr) && m_voicePrompt)
                        m_voicePrompt->Add(kPromptRestrictedDestination);
                    g.nRestrictedNoticePending = 0;
                }
                g.nNavState = eNavRouteStarted;
            }
            if (g.nNavState == eNavRouteStarted) {
                // A route already announced gets the short reset and is not announced again;
                // otherwise everything starts over and the announcement becomes pending.
                if (g.nRouteAnnounceState == eAnnounceDone) {
                    g.ShortGuidanceReset();
                } else {
                    g.LongGuidanceReset(PlatformMs());
                    g.nRouteAnnounceState = eAnnouncePending;
                }
                g.nNavState = eNavGuiding;
                // Filled a second time because the status was computed before the reset and before
                // the state became eNavGuiding, on which the hold logic depends.
                FillNavInfo();
            }
            // Serves routes that reached guiding without passing the first-position step. There
            // the flag was already cleared, so the notice is not given twice.
            if (g.nNavState == eNavGuiding && g.nRestrictedNoticePending) {
                if (DestinationInRestrictedArea(*m_RoutePtr) && m_voicePrompt)
                    m_voicePrompt->Add(kPromptRestrictedDestination);
                g.nRestrictedNoticePending = 0;
            }
            // Sent before the recalculation is handled and cleared after it, so the notice goes
            // out by itself and SpeakTurns starts with an empty prompt.
            if (m_voicePrompt && m_voicePrompt->GetItemsCount())
                m_voicePrompt->NotifyObserver();
            HandleRouteRecalculation();
            if (m_voicePrompt)
                m_voicePrompt->Clear();
        }
    }
    // Tested after the steps above, which may have changed both states in this same call.
    if (g.nNavState == eNavGuiding ||
        g.nRouteAnnounceState == eAnnouncePending || g.nRouteAnnounceState == eAnnounceStillPending)
        SpeakTurns();
}

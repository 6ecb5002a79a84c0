// The navigated route: conversion between the computed (static) route and the navigated one,
// dropping reached legs, trimming the travelled track, the stop link of an online recalculation
// and a recalculation from any position. The recalculation parameters live in the engine's
// routing info: the route-link index in the skip count, the start link in the start fields, the
// stop link in the end fields and the navigation kind in the update mode.
#include <Engine/Navigation/RouteSys.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteIterator.h>
#include <Routing/RoutingParams.h>

#include <climits>
#include <cmath>

namespace {

// The largest int16 marks a path link without a waypoint. The conversions below shift waypoint
// indices by one and must leave it alone: 32767 + 1 does not fit an int16.
constexpr int16 kNoWaypoint = 0x7FFF;
// The waypoint flags of a track route: an intermediate control point and the track's end.
constexpr IRouteWaypoint::EFlag kTrackWaypointFlags =
    IRouteWaypoint::EFlag(IRouteWaypoint::EFTrackIntermediate | IRouteWaypoint::EFTrackEnd);
// Navigation kind after a recalculation from an arbitrary position.
constexpr int32 kReroutedKind = 2;
// Match of the stop link: every field of the match record.
constexpr uint32 kStopMatchFlags = 127;
// Shape points and the composed attribute word of the nearest map link.
constexpr unsigned short kRerouteLinkMask = 0x402;
// Bits of the composed attribute word that FindRerouteLink copies into the link's flags;
// TestRerouting derives the departure direction from them.
constexpr uint32 kOneWayForward = 0x800;
constexpr uint32 kOneWayBackward = 0x1000;
// The speed the track is trimmed with after a recalculation: fast enough to leave its first part.
constexpr double kRerouteTrimSpeed = 100.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

// A missing waypoint and one without route data both give an empty pointer, so callers have one
// case to test.
pz::shared_ptr<IRouteWaypoint> RouteWaypointOf(const TWayPoint* waypoint)
{
    return waypoint ? waypoint->GetRouteWpt() : pz::shared_ptr<IRouteWaypoint>();
}

// Heading of segment a to b, x longitude and y latitude, degrees clockwise from north.
double SegmentHeading(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    // One operand is widened to double before subtracting, as the difference of two int
    // coordinates can overflow.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx != 0 && dy != 0) {
        // With dx as the first argument the angle counts clockwise from north. dx = 1, dy = -1
        // gives 135; dx = -1, dy = 1 gives -45, which becomes 315.
        const double h = std::atan2(dx, dy) * kDegreesPerRadian;
        return h < 0 ? h + 360.0 : h;
    }
    if (dx == 0 && dy != 0)
        return dy > 0 ? 0.0 : 180.0;
    if (dy == 0 && dx != 0)
        return dx > 0 ? 90.0 : 270.0;
    // Both points coincide and there is no direction; north is returned.
    return 0.0;
}

// The access filter for the nearest-link search in FindRerouteLink. A mode without an entry passes
// 0.
unsigned AccessPattern(int transportMode)
{
    switch (transportMode) {
    case qor::ERouteTransportMode_Car: return 512;
    case qor::ERouteTransportMode_Truck: return 128;
    case qor::ERouteTransportMode_Pedestrian: return 24;
    case qor::ERouteTransportMode_Bike: return 96;
    default: return 0;
    }
}

// The leading control points passed by position: k is the first control point (from 1) whose
// distance ahead along the track reaches lookAhead metres, the last one when none does.
// Returns false when the pixel buffer cannot be had.
bool FirstControlPointAhead(const TRouteTrackPoints& track, const TRouteIndexList& ctrl, const pz::Vec2<int>& position,
                            const CWGS84Utils& utils, double lookAhead, size_t& k)
{
    // The list must not be empty, or the unsigned subtraction below wraps around; the caller asks
    // for at least three control points.
    const size_t n = track.size();
    k = ctrl.size() - 1;
    if (n == 0)
        return true;
    // Both buffers are raw memory, so each way out after this point has to give them back.
    pz::Vec2<int>* pixels = static_cast<pz::Vec2<int>*>(pz::MemMgr::Instance()->Malloc(sizeof(pz::Vec2<int>) * n));
    // Metres along the track from point 0, filled with the pixels as far as the walk needs them.
    double* along = static_cast<double*>(pz::MemMgr::Instance()->Malloc(sizeof(double) * n));
    if (!pixels || !along) {
        pz::MemMgr::Instance()->Free(pixels);
        pz::MemMgr::Instance()->Free(along);
        return false;
    }
    const pz::Vec2<int> at = utils.TransformWGS84ToPixel(position);
    // The polylines 0..L grow with k: the closest segment of each is that of the one before or
    // one of the segments added, so that every segment is looked at once. Equally near ones keep
    // the earlier segment.
    size_t done = 0, scanned = 0;
    // The start of the closest segment so far; it and projected carry over from one control point
    // to the next.
    unsigned segment = 0;
    pz::Vec2<int> projected = at;
    int64 best = INT64_MAX;
    // The last control point is not tested, because k already names it as the answer when none of
    // the others is far enough.
    for (size_t c = 1; c + 1 < ctrl.size(); ++c) {
        // A control point index past the track is cut to its last point, which keeps the reads and
        // writes inside the buffers.
        const size_t last = std::min<size_t>(ctrl[c], n - 1);
        // The counter survives the outer loop, so each point is converted once, and points beyond
        // the chosen control point are never converted.
        for (; done <= last; ++done) {
            pixels[done] = utils.TransformWGS84ToPixel(track[done]);
            along[done] = done == 0 ? 0.0 : along[done - 1] + CWGS84Utils::GetDistMFromPixel(pixels[done - 1], pixels[done]);
        }
        if (last < scanned) {
            // Control points out of order: the shorter polyline scanned afresh.
            scanned = 0;
            best = INT64_MAX;
        }
        // Only the new stretch is searched, starting at the last point already seen because a
        // segment needs both ends. With scanned = 4 and last = 7, four points are passed, and a
        // local segment 1 is segment 5 of the track.
        if (last > scanned) {
            unsigned s = 0;
            const pz::Vec2<int> q =
                pz::Geometry2D<int>::PolylinePoint(pixels + scanned, unsigned(last - scanned + 1), at, &s);
            const int64 dx = int64(q.x) - at.x, dy = int64(q.y) - at.y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                projected = q;
                segment = unsigned(scanned) + s;
            }
            scanned = last;
        }
        // Before any segment is searched, as with a control point at track point 0, the straight
        // distance is used. Otherwise it is the rest of the closest segment plus the track from
        // its end: 30 m to point 5 at 200 m, with the control point at 500 m, gives 330 m.
        const double ahead = best == INT64_MAX ? double(CWGS84Utils::GetDistMFromPixel(at, pixels[last]))
                                               : CWGS84Utils::GetDistMFromPixel(projected, pixels[segment + 1]) +
                                                     (along[last] - along[segment + 1]);
        if (ahead >= lookAhead) {
            k = c;
            break;
        }
    }
    pz::MemMgr::Instance()->Free(pixels);
    pz::MemMgr::Instance()->Free(along);
    return true;
}

} // namespace

// The departure is copied to m_gpsWaypoint before the list is converted, as the converted list no
// longer holds it. ConvertToStaticRoute is the way back.
void CRouteSys::ConvertToNavigationRoute()
{
    if (const TWayPoint* departure = m_waypoints.GetWaypoint(0))
        m_gpsWaypoint = *departure;
    if (const pz::shared_ptr<IRouteWaypoint> saved = m_gpsWaypoint.GetRouteWpt()) {
        saved->SetNavigationMode(true);
        // The mask has all bits set, so the saved departure loses every custom flag, those of a
        // track route included.
        saved->UnsetCustomFlag(IRouteWaypoint::EFlag(0xFFFFFFFFu));
    }
    // On failure the path links keep their indices, which still fit the unconverted list.
    if (!m_waypoints.ConvertNavigationWaypoints(true))
        return;
    for (TLinkPathData& link : m_pathLinks) {
        if (link.m_waypointIndex == kNoWaypoint)
            continue;
        // The indices follow the list, which lost its first waypoint: 2 becomes 1, and a link that
        // pointed to the departure now has none.
        link.m_waypointIndex = link.m_waypointIndex == 0 ? kNoWaypoint : int16(link.m_waypointIndex - 1);
    }
}

// Undoes ConvertToNavigationRoute. Without path links there is nothing to shift and the result is
// true, with the waypoints left as they are.
bool CRouteSys::ConvertToStaticRoute()
{
    if (m_pathLinks.empty())
        return true;
    if (const pz::shared_ptr<IRouteWaypoint> saved = m_gpsWaypoint.GetRouteWpt())
        saved->SetNavigationMode(false);
    const bool ok = m_waypoints.ConvertNavigationWaypoints(false);
    if (!ok)
        return ok;
    // The departure is back at the front of the list, so each index moves up by one; links without
    // a waypoint are left out.
    for (TLinkPathData& link : m_pathLinks)
        if (link.m_waypointIndex != kNoWaypoint)
            link.m_waypointIndex = int16(link.m_waypointIndex + 1);
    // Path links are stored from the destination to the departure, so the last one is where the
    // route begins. It gets back the index 0 that the other conversion had erased.
    m_pathLinks.back().m_waypointIndex = 0;
    UpdateWaypointsAddress();
    return ok;
}

// Takes legs off the front one at a time: first from the description, then their path links, then
// as many waypoints. If an erase is refused midway, the legs already gone stay gone, the rest is
// rebuilt to match, and the result is false.
bool CRouteSys::DeleteRouteUntilWaypoint(unsigned legs)
{
    IRouteDescription* description = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
    if (!description || !description->IsValid())
        return false;
    // Checked before anything goes: dropping every leg would leave no description, and a leg
    // without its departure waypoint would leave the list out of step with the legs.
    if (legs >= description->GetSegments().size() || legs > unsigned(m_waypoints.GetCount()))
        return false;

    const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
    unsigned dropped = 0;
    for (; dropped < legs; ++dropped) {
        // Walks to the last link of what is now the first leg. The count starts at 1 because that
        // link belongs to the leg too: three links take two steps and give 3.
        IRDIterRL it = description->beginRL(IRDIteratorBase::EIBRoute);
        size_t links = 1;
        while (!it.AtBack(IRDIteratorBase::EIBSegment)) {
            ++it;
            ++links;
        }
        // The erase refuses without change; the path links of the leg go only once it is gone.
        if (!description->Erase(it.ToIndex(), tools.get()))
            break;
        // The leg being dropped is the first one driven, and its links sit at the end of the
        // array.
        for (; links > 0 && !m_pathLinks.empty(); --links)
            m_pathLinks.pop_back();
    }
    // Index 0 is deleted each time, since the remaining waypoints move up. The count is that of
    // the legs really dropped, not of those asked for.
    for (unsigned i = 0; i < dropped; ++i)
        m_waypoints.DeleteWaypoint(0);
    // Asking for zero legs is not a failure: it goes on and rebuilds the entries.
    if (dropped == 0 && legs > 0)
        return false;

    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description->GetSegments();
    // The departure of the first remaining leg is now the start of a navigated route and has to be
    // marked as such.
    if (!segments.empty() && segments.front() && segments.front()->GetDeparture())
        segments.front()->GetDeparture()->SetNavigationMode(true);
    // The entries and the progress index built on the old legs are discarded before the rebuild.
    m_pathSegments.clear();
    {
        // The lock covers the reset alone and is released before the entries are rebuilt and
        // RouteUpdated is called.
        pz::ThreadSyncLock hold(m_progressIndexSync);
        m_progressIndex.reset();
    }
    const bool rebuilt = RebuildPathSegments();
    if (rebuilt)
        RouteUpdated();
    return rebuilt && dropped == legs;
}

// Trims twice: the preferences module cuts the track points, then the control points already
// passed are removed here, along with legs that lost theirs. The result reports only the first
// trim, so it can be false although control points went.
bool CRouteSys::TrimTraveledTrackData(const pz::Vec2<int>& position, double heading, double speed,
                                      bool trimControlPoints)
{
    if (!m_prefModule)
        return false;
    const IRoutePreferencesData& data = m_prefModule->data();
    TRouteTrackPoints* track = data.GetTrack();
    const TWayPoint* first = m_waypoints.GetWaypoint(0);
    const pz::shared_ptr<IRouteWaypoint> firstWpt = RouteWaypointOf(first);
    // The first waypoint must carry a track flag; a route that merely has a track in its
    // preferences is left alone.
    if (!track || !firstWpt || !firstWpt->GetCustomFlagSet(kTrackWaypointFlags))
        return false;

    // With strict track following the speed is passed as 0, whatever the caller measured.
    const bool r = m_prefModule->TrimTraveledTrackData(position, heading, m_preferences.GetStrictTrackFollow() ? 0.0 : speed);

    bool removed = false;
    TRouteIndexList* ctrl = data.GetTrackCtrlPts();
    // The first and last control points are always kept, so with fewer than three there is none to
    // remove.
    if (data.IsTrackReached() && trimControlPoints && ctrl && ctrl->size() >= 3) {
        const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
        CWGS84Utils utils;
        if (tools)
            utils = tools->GetWGS84Utils();
        // The route's own parameters win over the shared ones, and without either the default
        // track parameters supply the distance.
        const pz::shared_ptr<CRoutingParams> parameters =
            m_routingParams ? m_routingParams : CRoutingParams::Instance();
        const double lookAhead = parameters ? double(parameters->GetTrackParams().m_aroundPathLimit)
                                            : double(IRoutingParameters::TTrackParams().m_aroundPathLimit);
        size_t k = 0;
        if (!FirstControlPointAhead(*track, *ctrl, position, utils, lookAhead, k))
            return r;
        if (k > 1) {
            // Control point k moves up to index 1, which SetRerouteStopLinkInfo aims at. With k =
            // 3 out of five, numbers 1 and 2 go; k = 1 removes nothing. If none was far enough,
            // only the first and last remain.
            ctrl->erase(ctrl->begin() + 1, ctrl->begin() + k);
            removed = true;
        }
    }
    if (!r && !removed)
        return false;

    // Drops leading legs whose intermediate waypoint has an id at or above the number of control
    // points left. If five shrink to three, a first waypoint with id 3 goes and one with id 2 ends
    // the loop.
    for (;;) {
        const pz::shared_ptr<IRouteWaypoint> w = RouteWaypointOf(m_waypoints.GetWaypoint(0));
        const size_t count = ctrl ? ctrl->size() : 0;
        if (!w || !w->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate) || w->GetCustomID() < count)
            break;
        // A refused drop changes nothing: stop rather than ask again.
        if (!DeleteRouteUntilWaypoint(1))
            break;
    }
    // Runs after the control points and legs have settled, so that the match information reflects
    // the final state.
    m_prefModule->UpdateTrackMatchInfo();
    return r;
}

// The stop is the point of the first leg nearest to control point 1 if the route follows a track.
// If no link matches, the link stored with the first waypoint is used.
void CRouteSys::SetRerouteStopLinkInfo()
{
    const IRouteDescription* description = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
    const pz::shared_ptr<IRouteWaypoint> first = RouteWaypointOf(m_waypoints.GetWaypoint(0));
    const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
    const TRouteTrackPoints* track = data ? data->GetTrack() : nullptr;
    const TRouteIndexList* ctrl = data ? data->GetTrackCtrlPts() : nullptr;

    bool matched = false;
    // The order of the tests counts: the pointers come before the lists they lead to, the size
    // before index 1 is read, and that index is compared with the track before the track is read.
    if (description && description->IsValid() && track && ctrl && first && first->GetCustomID() < ctrl->size() &&
        ctrl->size() >= 3 && first->GetCustomFlagSet(kTrackWaypointFlags) && (*ctrl)[1] < track->size()) {
        const pz::Vec2<int> p = (*track)[(*ctrl)[1]];
        CCoordinate target;
        target.AssignN(p);
        const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
        int64 best = INT64_MAX;
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(0); it != end; ++it) {
            if (!it->Match(target, tools.get(), kStopMatchFlags))
                continue;
            const IRDMatchInformation& match = it->GetMatchInformation();
            const pz::Vec2<int> q = match.GetProjectedCoordinate().Vec2iN();
            const int64 dx = int64(q.x) - p.x, dy = int64(q.y) - p.y;
            const int64 d = dx * dx + dy * dy;
            // A tie keeps the earlier link. Each closer one overwrites all the stop fields, so
            // they always describe a single link.
            if (d >= best)
                continue;
            best = d;
            const bool inverse = it->GetInverse();
            m_routingInfo.m_endLink = int64(it->GetUUID());
            m_routingInfo.m_endHeading = float(match.GetForwardAngle());
            // The ratio runs in driving direction, the stored position in the link's own: on a
            // link driven in reverse, 0.3 becomes 0.7.
            m_routingInfo.m_endPosition = float(inverse ? 1.0 - match.GetRatio() : match.GetRatio());
            m_routingInfo.m_destinationDirection = inverse ? 2 : 1;
            matched = true;
        }
    }
    if (matched)
        return;

    if (first) {
        m_routingInfo.m_endLink = int64(first->GetLinkUUID());
        m_routingInfo.m_endHeading = float(first->GetHeadingOnLink());
        m_routingInfo.m_endPosition = float(first->GetPositionOnLink());
    }
    // No direction is demanded unless the block below finds a reason to.
    m_routingInfo.m_destinationDirection = 0;
    if (m_preferences.GetAvoidTurnAroundInstruction() && description && description->GetSegments().size() > 1) {
        // One step back from the start of the second leg is the last link of the first. Its
        // direction is kept so that the recalculated route arrives at the waypoint the same way;
        // the size test above makes sure the second leg exists.
        IRDIterRLEx last = description->beginRLEx(1, 1, 0);
        --last;
        m_routingInfo.m_destinationDirection = last->GetInverse() ? 2 : 1;
    }
}

// Finds the closest link of the route for the skip count, then the closest link of the map as the
// new start, fills in the departure and calculates. A direction of 1 to 3 is forced by the caller;
// 0 lets the link decide.
void CRouteSys::TestRerouting(const pz::Vec2<int>& position, unsigned direction)
{
    const IRouteDescription* description = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
    const char* failure = nullptr;

    // Stays at -1 when no route link had any geometry, which is the first failure below.
    int32 bestCount = -1;
    pz::Vec2<int> bestPoint;
    double bestHeading = 0.0;
    if (description && description->IsValid()) {
        unsigned bestDistance = UINT_MAX;
        pz::vector<pz::Vec2<int>> shape;
        int32 count = 0;
        // The count advances in the loop header, so links skipped for lack of points are counted
        // too and it remains a true route-link index.
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it, ++count) {
            const pz::vector<ICoordinate*>& raw = it->GetGeometryRaw();
            shape.clear();
            for (const ICoordinate* c : raw)
                if (c)
                    shape.push_back(c->Vec2iN());
            if (shape.empty())
                continue;
            unsigned segment = 0;
            // A link with one point has no segment, so the point itself is taken and the heading
            // below is 0.
            const pz::Vec2<int> closest = shape.size() < 2 ? shape[0]
                                                           : pz::Geometry2D<int>::PolylinePoint(
                                                                 shape.data(), unsigned(shape.size()), position, &segment);
            const unsigned distance = CWGS84Utils::GetDistMFromWGS84(closest, position);
            // At equal distance the link driven earlier is kept, as where a route passes the same
            // place twice.
            if (distance >= bestDistance)
                continue;
            bestDistance = distance;
            bestCount = count;
            bestPoint = closest;
            bestHeading = shape.size() < 2 ? 0.0 : SegmentHeading(shape[segment], shape[segment + 1]);
        }
    }

    TRerouteLink link;
    if (bestCount < 0)
        failure = "No closing route link";
    else if (!FindRerouteLink(position, link))
        failure = "No closing recalculation link";
    // Up to here only local values were set, so a failed search leaves the routing info and the
    // waypoints as they were.
    if (failure) {
        PZ_SET_LAST_ERROR(pz::Exception::eResultCode, 0, __FILE__, failure);
        const pz::Exception* error = pz::Platform::GetLastErrorData();
        const pz::StringA text = error ? error->ToString() : pz::StringA(failure);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Fail: %s", "SDK", PZ_FUNC_NAME, text.GetString());
        return;
    }

    // Values 1 to 3 are stored one lower, as 0 to 2. A value above 3 leaves the direction already
    // in the record.
    switch (direction) {
    case 1: m_routingInfo.m_departureDirection = 0; break;
    case 2: m_routingInfo.m_departureDirection = 1; break;
    case 3: m_routingInfo.m_departureDirection = 2; break;
    case 0:
        // A one-way link fixes the direction. Otherwise the end nearer to the route decides: 1 if
        // that is the link's first point, 2 if it is the last or both are equally far.
        if (link.m_flags & kOneWayBackward)
            m_routingInfo.m_departureDirection = 2;
        else if (link.m_flags & kOneWayForward)
            m_routingInfo.m_departureDirection = 1;
        else
            m_routingInfo.m_departureDirection = CWGS84Utils::GetDistMFromWGS84(bestPoint, link.m_first) <
                                                         CWGS84Utils::GetDistMFromWGS84(bestPoint, link.m_last)
                                                     ? 1
                                                     : 2;
        break;
    default: break;
    }

    m_routingInfo.m_startLinkSkipCount = bestCount;
    m_routingInfo.m_startLink = int64(link.m_id);
    m_routingInfo.m_updateMode = kReroutedKind;
    m_routingInfo.nfMatchHeadingOnLinkStart = float(link.m_heading);
    m_routingInfo.nfMatchPositionOnLinkStart = float(link.m_position);

    // A set m_gpsWaypoint means the departure has already been taken out; converting again could
    // shift the links' waypoint indices a second time.
    if (!m_gpsWaypoint.IsSet())
        ConvertToNavigationRoute();
    // Must follow the conversion, which overwrites m_gpsWaypoint with the old departure.
    m_gpsWaypoint.SetCoordinate(link.m_match);
    m_gpsWaypoint.SetCoordinateOnLink(link.m_match);

    if (m_prefModule && m_prefModule->data().GetTrack()) {
        // The track is trimmed at the closest point on the route and with the route's heading
        // there, not at the position passed in.
        if (TrimTraveledTrackData(bestPoint, bestHeading, kRerouteTrimSpeed, true)) {
            NotifyRouteTrackTrimmed();
        } else {
            pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> No match on track !", "SDK", PZ_FUNC_NAME);
            // Without a match on the track the index found above is withdrawn again, before the
            // calculation starts.
            m_routingInfo.m_startLinkSkipCount = -1;
        }
    }
    // Comes last because the calculation works from the record and the departure filled in above.
    Calculate();
}

// The locked pointer in hold keeps the listener alive until its callback returns; without a
// listener nothing happens.
void CRouteSys::NotifyRouteTrackTrimmed()
{
    std::shared_ptr<qor::IRouteListener> hold;
    if (qor::IRouteListener* listener = m_routeListener.getLockedPointer(hold))
        listener->onRouteTrackTrimmed();
}

// Writes to out only when a link with at least one point was found; on false the caller's record
// is unchanged.
bool CRouteSys::FindRerouteLink(const pz::Vec2<int>& position, TRerouteLink& out) const
{
    const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
    if (!tools)
        return false;
    DBReader::TLinkAllDataEx link(tools->GetReaderPtr());
    // INT_MAX also serves as the sign that no link was found, and is tested after the search even
    // if that reports success.
    int distance = INT_MAX, segment = INT_MAX;
    const unsigned pattern = AccessPattern(int(m_preferences.GetTransportMode()));
    if (!tools->FindNearestMapObjects(position, &link, distance, segment, kRerouteLinkMask, pattern, 0,
                                      CDBTools::TExternalFilter()) ||
        distance == INT_MAX || link.m_nNumPoints <= 0 || !link.m_pPoints)
        return false;
    // Tile in the upper half, offset in the lower: tile 2 and offset 5 give 0x200000005. The tile
    // is widened first, since a 32-bit value cannot be shifted by 32.
    out.m_id = uint64(link.m_uiTileID) << 32 | link.m_uiOffset;
    out.m_flags = link.m_uiComposedAttr;
    out.m_first = link.m_pPoints[0];
    out.m_last = link.m_pPoints[link.m_nNumPoints - 1];
    out.m_match = link.m_ptMatch;
    out.m_position = link.m_dPosOnLink;
    out.m_heading = link.m_dHeadingOnLink;
    return true;
}

// Clears an earlier start together with the error and both restrictions, so that nothing of them
// reaches the next calculation.
void CRouteSys::ResetDepartureRecord()
{
    ResetRerouteStart();
    m_routingInfo.m_error = 0;
    m_routingInfo.m_destinationRestriction = 0;
    m_routingInfo.m_departureRestriction = 0;
}

// Lets a caller set the departure directly, without the searches of TestRerouting. The values are
// stored unchecked; routeLinkIndex has the same meaning as the route-link index counted there.
void CRouteSys::SetDepartureRecord(uint64 linkId, int32 routeLinkIndex, float position, float heading, uint8 direction)
{
    m_routingInfo.m_startLink = int64(linkId);
    m_routingInfo.m_startLinkSkipCount = routeLinkIndex;
    m_routingInfo.nfMatchPositionOnLinkStart = position;
    m_routingInfo.nfMatchHeadingOnLinkStart = heading;
    m_routingInfo.m_departureDirection = direction;
    // Without the reroute mode the calculation would start from the first waypoint again and
    // drop the departure written here.
    MarkRerouteFromPosition();
}

// Changes the mode only when it is 0, so a navigation kind that is already set survives.
void CRouteSys::MarkRerouteFromPosition()
{
    if (m_routingInfo.m_updateMode == 0)
        m_routingInfo.m_updateMode = kReroutedKind;
}

/*
 * Follows a planned route: a window of its entries is smoothed into a spline, and each matched
 * position becomes the index of the entry it lies on, or a negative code when there is none.
 * LoadPlannedRoute takes the route and begins the near-start phase, and UpdateSpline moves the
 * window on as the position advances. UpdateMatchInfo chooses the outcome and leaves the search to
 * ScanAndWrite and ComputeRouteMatchData, which write into the caller's MatchState. Entry geometry
 * runs in travel direction, so an inverse entry runs against its link, and link directions are
 * derived from that flag.
 */
#include <EventSource/MapMatching/RouteCandidate.h>

#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/Spline.h>

#include <Platform/IO/Log.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr float kRoutePiF = 3.1415927f;
// Hysteresis of the heading against the first entry, radians.
constexpr float kHeadingOppositeSet = 2.79f;
constexpr float kHeadingOppositeClear = 2.09f;
// A spline shorter than this many points ends near the route's end.
constexpr float kEndNearPoints = 33.333332f;
// Entries scanned beyond the current one.
constexpr int kRouteScanAhead = 10;
// Entries searched for a link beyond the given one.
constexpr int64 kRouteLinkWindow = 50;

// Route points hold longitude first and latitude second, in degrees. TLatLon takes latitude first,
// and the distances to matched positions are taken in radians.
TLatLon RoutePointRad(const datatypes::TRoutePoint& p)
{
    return TLatLon(p.second, p.first).toRad();
}

} // namespace

// Puts latitude first but, unlike RoutePointRad, leaves the values in the unit the route stores.
pz::vector<TLatLon> RouteCandidate::EntryPoints(datatypes::IRouteLink* entry)
{
    const datatypes::TRouteGeometry& g = entry->GetLinkGeometry();
    pz::vector<TLatLon> points;
    points.reserve(g.size());
    for (const datatypes::TRoutePoint& p : g)
        points.push_back(TLatLon(p.second, p.first));
    return points;
}

// Checks the whole route before it touches a member, so a refused route leaves the previous one
// loaded. Each entry needs two points because later code reads front() and back() and walks the
// geometry in pairs. A route with no entries is accepted, with zeroed end points.
bool RouteCandidate::LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route, double time,
                                      const MatchState& match, float minSplineLength)
{
    if (!route)
        return false;
    const unsigned long count = route->GetNumberOfLinks();
    for (unsigned long i = 0; i < count; ++i) {
        if (route->GetLink(i)->GetLinkGeometry().size() < 2)
            return false;
    }
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "D")
        .LogA_("<%s><%s> Route loaded! %d links, first link ID %llu", "EventSource", PZ_FUNC_NAME, int(count),
               count ? (unsigned long long)route->GetLink(0)->GetLinkUUID() : 0ull);
    m_route = route;
    m_splineStartIdx = m_splineEndIdx = 0;
    if (count) {
        const datatypes::TRoutePoint& s = route->GetLink(0)->GetLinkGeometry().front();
        const datatypes::TRoutePoint& e = route->GetLink(count - 1)->GetLinkGeometry().back();
        m_startPoint = pz::Vec2<double>(s.first, s.second);
        m_endPoint = pz::Vec2<double>(e.first, e.second);
        m_startRad = RoutePointRad(s);
        m_endRad = RoutePointRad(e);
    } else {
        m_startPoint = m_endPoint = pz::Vec2<double>();
        m_startRad = m_endRad = TLatLon();
    }
    UpdateSpline(match, minSplineLength);
    // IsNearStart only ever clears this flag, so a load has to raise it. The load time feeds the
    // time limit there.
    m_nearStart = true;
    m_loadTime = time;
    return true;
}

// clear() keeps the route, the flag and the load time, so a full unload has to reset them as well.
void RouteCandidate::UnloadPlannedRoute()
{
    m_route.reset();
    clear();
    m_nearStart = false;
    m_loadTime = 0.0;
}

void RouteCandidate::clear()
{
    Candidate::clear();
    m_startPoint = m_endPoint = pz::Vec2<double>();
    m_startRad = m_endRad = TLatLon();
    m_lastSplinePos = TLatLon(kNoSplinePosLat, 0.0);
}

uint64 RouteCandidate::GetNrOfLinks() const
{
    return m_route ? uint64(m_route->GetNumberOfLinks()) : 0;
}

// Returns true only when a new spline was built; false also covers the case where the old one is
// still good enough and stays in use.
bool RouteCandidate::UpdateSpline(const MatchState& constMatch, float minSplineLength)
{
    const uint64 count = GetNrOfLinks();
    if (count == 0)
        return false;
    // A window that reaches the last entry cannot move further. A one-entry route is let through,
    // since its end index 0 equals count - 1 from the outset.
    if (count > 1 && m_splineEndIdx >= count - 1)
        return false;
    // The driver hands its own state and relies on the seeding below.
    MatchState& match = const_cast<MatchState&>(constMatch);
    if (!match.m_matchedPoint.CoordinatesValid()) {
        datatypes::IRouteLink* first = Entry(0);
        match.m_matchedPoint =
            TLatLonEx(RoutePointRad(first->GetLinkGeometry().front()), first->GetLinkUUID(), !first->GetIsGeometryInverse());
    }
    const TLatLon pos = match.m_matchedPoint;
    const double length = minSplineLength;
    // Rebuilds only after a move of more than 0.3 of the length: with a length of 500 m, a
    // position 150 m or less from the last build keeps the old spline.
    if (0.3 * length >= double(pos.DistanceTo(m_lastSplinePos)))
        return false;

    m_smoothed = false;
    m_rawPoints.clear();

    // The first entry from the current start that passes within half the length.
    uint64 start = 0;
    // The search begins at the old window start, so the window does not slide back while some
    // later entry is near. When no entry is near, start stays 0.
    for (uint64 i = m_splineStartIdx; i < count; ++i) {
        const datatypes::TRouteGeometry& g = Entry(i)->GetLinkGeometry();
        bool near = false;
        for (size_t j = 0; j + 1 < g.size() && !near; ++j)
            near = double(pos.DistanceToSegment(RoutePointRad(g[j]), RoutePointRad(g[j + 1]))) < 0.5 * length;
        if (near) {
            start = i;
            break;
        }
    }
    // The entry after the first one that leaves the length.
    uint64 end = count - 1;
    const int current = match.m_routeSegment;
    // A negative segment code counts as 0 here. The scan never begins before start, which keeps
    // the window in order.
    for (uint64 k = std::max<uint64>(uint64(std::max(current, 0)), start); k < count; ++k) {
        const datatypes::TRouteGeometry& g = Entry(k)->GetLinkGeometry();
        bool far = false;
        for (size_t j = 0; j + 1 < g.size() && !far; ++j)
            far = double(pos.DistanceToSegment(RoutePointRad(g[j]), RoutePointRad(g[j + 1]))) > length;
        if (far) {
            end = k + 1;
            break;
        }
    }
    if (start > end)
        start = end = 0;
    // The loop below includes end, so k + 1 has to be capped when the far entry is the last: with
    // 8 entries and k = 7, end drops from 8 to 7.
    end = std::min(end, count - 1);
    m_splineStartIdx = start;
    m_splineEndIdx = end;

    for (uint64 i = start; i <= end; ++i) {
        datatypes::IRouteLink* e = Entry(i);
        const bool forward = !e->GetIsGeometryInverse();
        for (const datatypes::TRoutePoint& p : e->GetLinkGeometry()) {
            TPathElement element;
            element.m_pathPos = TLatLonEx(RoutePointRad(p), e->GetLinkUUID(), forward);
            m_rawPoints.push_back(element);
        }
    }
    if (m_rawPoints.size() < 2)
        return false;
    // The smoother gives path ends a much smaller tolerance, so the curve stays tied to the
    // window's two outer points.
    m_rawPoints.front().m_isPathEnd = true;
    m_rawPoints.back().m_isPathEnd = true;
    m_spline = SmoothSpline::Smooth(m_rawPoints);
    m_smoothed = HasSpline();

    Prune(match.m_matchedPoint.m_linkId, pos, match.m_matchedCourse);
    // Recorded only after a build, so the distance test above measures from the last real rebuild
    // and small moves add up.
    m_lastSplinePos = pos;
    UpdateFootpointInfo(match.m_matchedPoint, match.m_matchedCourse, !m_nearStart, minSplineLength);
    return HasSpline();
}

// Works as a latch: once false, it stays false until the next load. It holds while the load is
// less than timeS away or the position is close to the start. With distM = 20 and an accuracy of
// 8, the accuracy adds only 3 and the limit is 23 m.
bool RouteCandidate::IsNearStart(double time, const TLatLon& pos, float accuracy, float distM, float timeS)
{
    if (!HasSpline()) {
        m_nearStart = false;
        return false;
    }
    if (!m_nearStart)
        return false;
    const float d = pos.DistanceTo(m_startRad);
    m_nearStart = timeS > std::fabs(time - m_loadTime) || std::min(accuracy, 3.0f) + distM > d;
    return m_nearStart;
}

// Spline samples lie at most 1.5 m apart, so the point count stands in for a length: 33 points are
// about 50 m.
bool RouteCandidate::EndIsNear() const
{
    return HasSpline() && float(m_spline.size()) < kEndNearPoints;
}

// Two tests, both only near the route's end. The first allows for accuracy, held between 5 and 35,
// plus the speed: accuracy 10 and speed 12 give 22 m.
bool RouteCandidate::DestinationReached(const MatchState& match, float accuracy, float speed, bool onRoute,
                                        float noReplanDist) const
{
    if (!EndIsNear())
        return false;
    const float d = match.m_matchedPoint.DistanceTo(m_endRad);
    if (d < std::min(std::max(accuracy, 5.0f), 35.0f) + speed)
        return true;
    // The wider radius applies only when standing still or off the route. With noReplanDist = 30
    // and accuracy 10 it is 35 m; a car still moving along the route has to come closer.
    return d < std::min(accuracy, 5.0f) + noReplanDist && (speed < 0.1f || !onRoute);
}

// Runs the scan and turns its flags into the index or code to write. The flags are tested before
// the index, because the scan also sets an index when it raises one of them.
void RouteCandidate::ScanAndWrite(MatchState& match, const RawState& raw, bool allowStart, float noReplanDist)
{
    const int current = match.m_routeSegment;
    const uint64 matchedId = match.m_matchedPoint.m_linkId;
    int segment = -3;
    uint64 linkId = TLink::kNoLink;
    bool forward = true, beforeStart = false, endReached = false;
    ComputeRouteMatchData(match, raw.m_speed > 1.5f, allowStart, noReplanDist, segment, linkId, forward, beforeStart,
                          endReached);
    if (endReached) {
        match.SetSegmentIndexPUp(-1);
        return;
    }
    // On a route whose start and end lie close together, a point before the start may really be at
    // the destination. So -3 is written only beyond 20 m from the end; nearer, -1 is written if
    // the spline is short, and otherwise the found index stands.
    if (beforeStart) {
        if (match.m_matchedPoint.DistanceTo(m_endRad) > 20.0f) {
            match.SetSegmentIndexPUp(-3);
            return;
        }
        if (EndIsNear()) {
            match.SetSegmentIndexPUp(-1);
            return;
        }
    }
    // Going back along the route is refused while the link also lies just ahead.
    if (segment >= 0 && segment < current && current >= 0 && LinkIsOnRoute(matchedId, 0, current + 3)) {
        // Passing current + 3 makes the check cover entries from two ahead: with current = 5,
        // entries 7 to 18, as far as the route goes. The index then stays put, with progress at
        // its full value.
        segment = current;
        match.m_routeProgress = 100.0f;
        match.m_linkId = linkId;
        match.m_footForward = forward;
    }
    match.SetSegmentIndexPUp(segment);
}

// Codes written here: -1 destination reached, -2 on a route link but heading the wrong way, -3 not
// on the route or no spline, -4 no matched link, -5 no route entries. The order matters, since
// arrival is tested before direction and so wins over -2 and -3.
void RouteCandidate::UpdateMatchInfo(const RawState& raw, MatchState& match, float noReplanDist)
{
    const uint64 matchedId = match.m_matchedPoint.m_linkId;
    if (matchedId == TLink::kNoLink) {
        match.SetSegmentIndexPUp(-4);
        return;
    }
    if (GetNrOfLinks() == 0) {
        match.SetSegmentIndexPUp(-5);
        return;
    }
    if (!HasSpline()) {
        match.SetSegmentIndexPUp(-3);
        return;
    }
    const int current = match.m_routeSegment;
    const bool onDir = LinkIsOnRoute(matchedId, match.m_matchedPoint.m_forward ? 1 : 2, current);
    if (DestinationReached(match, raw.m_horizontalAccuracy, raw.m_speed, onDir, noReplanDist)) {
        match.SetSegmentIndexPUp(-1);
        return;
    }
    // On the route itself: a start off the route is tolerated while near it.
    const auto onRoute = [&]() {
        const bool allowStart = m_nearStart || raw.DistanceTo(match.m_matchedPoint) < noReplanDist + 5.0f;
        ScanAndWrite(match, raw, allowStart, noReplanDist);
    };
    // Near the start the code is held back and the scan decides, so a driver still joining the
    // route is not reported as off it at once.
    const auto nearStartOr = [&](int code) {
        if (m_nearStart)
            ScanAndWrite(match, raw, true, noReplanDist);
        else
            match.SetSegmentIndexPUp(code);
    };
    if (current == 0) {
        // Between the two limits the earlier verdict stands: a difference of 2.9 sets the flag,
        // 2.5 then keeps it and 2.0 clears it. Without a usable course the flag is left alone.
        if (raw.m_course > kEpsilon) {
            const float diff = std::fabs(WrapCourseDiff(raw.m_course - match.m_matchedCourse));
            if (diff > kHeadingOppositeSet)
                m_headingOpposite = true;
            else if (diff < kHeadingOppositeClear)
                m_headingOpposite = false;
        }
        const bool any = LinkIsOnRoute(matchedId, 0, 0);
        if (m_headingOpposite)
            nearStartOr(-2);
        else if (onDir)
            onRoute();
        else if (any)
            nearStartOr(-2);
        else
            nearStartOr(-3);
        return;
    }
    if (!onDir)
        nearStartOr(-3);
    else
        onRoute();
}

// Finds the entry that carries the matched link and fills the footpoint fields of match on the
// way. The caller presets segment, linkId and forward, which keep those values when nothing fits.
void RouteCandidate::ComputeRouteMatchData(MatchState& match, bool checkDirection, bool allowStart,
                                           float noReplanDist, int& segment, uint64& linkId, bool& forward,
                                           bool& beforeStart, bool& endReached)
{
    beforeStart = false;
    endReached = false;
    const int64 count = int64(GetNrOfLinks());
    const int64 s = match.m_routeSegment;
    const uint64 matchedId = match.m_matchedPoint.m_linkId;
    // Starts one entry back, so a match that slips behind the current entry is still found. With s
    // = 5 the scan covers entries 4 to 15.
    for (int64 i = std::max<int64>(s - 1, 0); i < count; ++i) {
        if (s >= 0 && i > s + kRouteScanAhead)
            break;
        datatypes::IRouteLink* e = Entry(uint64(i));
        // A link may be split over several consecutive entries; then running past this piece does
        // not mean leaving the link.
        const bool continued = i < count - 1 && Entry(uint64(i + 1))->GetLinkUUID() == e->GetLinkUUID();
        if (continued && i > s + kRouteScanAhead)
            break;
        const bool inverse = e->GetIsGeometryInverse();
        if (uint64(e->GetLinkUUID()) != matchedId)
            continue;
        if (checkDirection && match.m_matchedPoint.m_forward == inverse)
            continue;
        bool beyond = false;
        ComputeMatchOnLink(match.m_matchedPoint, -1.0f, EntryPoints(e), noReplanDist, match.m_routeProgress,
                           match.m_footPoint, match.m_footAzimuth, match.m_polylineSegment, beyond);
        // The azimuth was measured along the travel direction; half a turn gives it in the link's
        // own direction.
        if (inverse)
            match.m_footAzimuth = NormalizeCourse(match.m_footAzimuth + kRoutePiF);
        // Past the end of a split piece the next entry of the same link is tried, and its results
        // overwrite the ones just written to match.
        if (beyond) {
            if (continued)
                continue;
            if (i == 0 && !allowStart)
                beforeStart = true;
            if (i == count - 1)
                endReached = true;
        }
        linkId = e->GetLinkUUID();
        forward = !inverse;
        segment = int(i);
        break;
    }
    // Near the start the current index is kept rather than lost or moved back.
    if (m_nearStart && (segment == -3 || segment < s))
        segment = int(s);
}

// Direction 1 accepts only forward entries, 2 only inverse ones, and other values accept both.
// Segment 5 searches entries 4 to 15, segment 0 searches 0 to 10, and a negative segment searches
// the whole route.
bool RouteCandidate::LinkIsOnRoute(uint64 linkId, unsigned char direction, int segment) const
{
    const int64 count = int64(GetNrOfLinks());
    if (count == 0)
        return false;
    const int64 last = count - 1;
    int64 from = 0, to = last;
    if (segment >= 0) {
        from = std::min<int64>(segment, last);
        if (segment != 0)
            from = std::max<int64>(from - 1, 0);
        to = std::min<int64>(int64(segment) + kRouteScanAhead, last);
    }
    for (int64 i = from; i <= to; ++i) {
        datatypes::IRouteLink* e = Entry(uint64(i));
        if (uint64(e->GetLinkUUID()) != linkId)
            continue;
        const bool inverse = e->GetIsGeometryInverse();
        if ((direction == 1 && !inverse) || (direction == 2 && inverse) || (direction != 1 && direction != 2))
            return true;
    }
    return false;
}

// Builds the link from the first entry that carries it, then joins the neighbouring pieces. The
// result is never null: an unknown link gives a default TLink.
pz::shared_ptr<TLink> RouteCandidate::GetRouteLink(uint64 linkId, int segment) const
{
    const int64 count = int64(GetNrOfLinks());
    if (count == 0)
        return pz::make_shared<TLink>();
    // The window reaches the route's last entry: a link only there (a one-entry route, the link
    // at the destination) is found.
    const int64 last = count - 1;
    const int64 from = segment >= 0 ? std::min<int64>(segment, last) : 0;
    const int64 to = segment >= 0 ? std::min<int64>(int64(segment) + kRouteLinkWindow, count) : count;
    int64 k = -1;
    for (int64 i = from; i < to; ++i) {
        if (uint64(Entry(uint64(i))->GetLinkUUID()) == linkId) {
            k = i;
            break;
        }
    }
    if (k < 0)
        return pz::make_shared<TLink>();
    datatypes::IRouteLink* found = Entry(uint64(k));
    pz::shared_ptr<TLink> link = pz::make_shared<TLink>(found);
    const bool forward = !found->GetIsGeometryInverse();
    // Walks from k by step over the entries of the same link, adding their shapes (in the link's
    // order) at the end walked towards, and records the first other link at that end.
    const auto merge = [&](int64 step) {
        const bool atFront = step < 0;
        // Where the entry runs against the link, what comes earlier on the route touches the
        // link's end, so the two connection lists swap roles.
        pz::vector<uint64>& connections = (atFront == forward) ? link->m_startLinks : link->m_endLinks;
        for (int64 i = k + step; i >= 0 && i < count; i += step) {
            datatypes::IRouteLink* e = Entry(uint64(i));
            if (uint64(e->GetLinkUUID()) != linkId) {
                connections.push_back(e->GetLinkUUID());
                return;
            }
            pz::vector<TLatLon> points = EntryPoints(e);
            if (e->GetIsGeometryInverse())
                std::reverse(points.begin(), points.end());
            link->m_points.insert(atFront ? link->m_points.begin() : link->m_points.end(), points.begin(), points.end());
        }
    };
    merge(-1);
    merge(1);
    return link;
}

// Negative segment codes are refused like indices past the end, and both outputs still get defined
// values.
bool RouteCandidate::GetLinkIDFromSegmentNumber(int segment, uint64& linkId, bool& forward)
{
    linkId = TLink::kNoLink;
    forward = true;
    if (segment < 0 || uint64(segment) >= GetNrOfLinks())
        return false;
    datatypes::IRouteLink* e = Entry(uint64(segment));
    linkId = e->GetLinkUUID();
    forward = !e->GetIsGeometryInverse();
    return true;
}

// Uses this one entry only, without joining split pieces as GetRouteLink does. On failure link
// becomes null and forward keeps the caller's value.
bool RouteCandidate::GetRouteLinkFromSegmentNumber(int segment, pz::shared_ptr<TLink>& link, bool& forward)
{
    if (segment < 0 || uint64(segment) >= GetNrOfLinks()) {
        link.reset();
        return false;
    }
    datatypes::IRouteLink* e = Entry(uint64(segment));
    link = pz::make_shared<TLink>(e);
    forward = !e->GetIsGeometryInverse();
    return true;
}

// Gives the start, the waypoints and the end in route order, with longitude first as stored in the
// route.
void RouteCandidate::GetPlannedRouteWaypoints(pz::vector<pz::Vec2<double>>& out) const
{
    out.clear();
    const uint64 count = GetNrOfLinks();
    if (count == 0)
        return;
    out.push_back(m_startPoint);
    for (uint64 i = 0; i + 1 < count; ++i) {
        datatypes::IRouteLink* e = Entry(i);
        // Two consecutive entries with the same link mean that the link was split at a waypoint.
        // Entries A, B, B, C give three points: the start, the end of the first B, and the route's
        // end.
        if (e->GetLinkUUID() == Entry(i + 1)->GetLinkUUID()) {
            const datatypes::TRoutePoint& p = e->GetLinkGeometry().back();
            out.push_back(pz::Vec2<double>(p.first, p.second));
        }
    }
    out.push_back(m_endPoint);
}

} // namespace mm
} // namespace esm

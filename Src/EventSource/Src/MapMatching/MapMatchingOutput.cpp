// The output step of the matching driver: timing, smoothing, the course to report, the speed
// limits of slow roads and tunnels, and the position record with its map-match result.
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MapUtils.h>

#include <cmath>

namespace esm {
namespace mm {

namespace {

// Factor from radians to degrees, 180 / pi: the match state is kept in radians and the reported
// record in degrees.
constexpr double kRadToDeg = 57.29577951308232;
// The id with all bits set means that there is no link. A fresh match point starts with it, and so
// does the reported link of a mode that cannot be matched.
constexpr uint64 kNoLinkId = ~uint64(0);

datatypes::GeoCoordinate ToGeoDeg(const TLatLon& radians)
{
    return datatypes::GeoCoordinate(radians.m_lat * kRadToDeg, radians.m_lon * kRadToDeg);
}

} // namespace

// With a planned route the link comes from the route alone; a miss there does not fall back to the
// map. A failed lookup returns an empty link instead of null, so callers dereference the result
// without a test.
pz::shared_ptr<TLink> MapMatching::RouteOrMapLink(uint64 linkId, bool addToCache) const
{
    pz::shared_ptr<TLink> link;
    if (HasPlannedRoute())
        link = m_plannedRoute.GetRouteLink(linkId, m_match.m_routeSegment);
    else if (m_mapHandler)
        link = m_mapHandler->GetLink(linkId, addToCache);
    return link ? link : pz::make_shared<TLink>();
}

void MapMatching::FillMatchedLink(datatypes::MapLink& out, const TLink& link, bool forward) const
{
    out.m_linkId = link.m_linkId;
    out.m_direction = forward;
    out.m_speedLimit = link.GetSpeedLimit(forward);
    out.m_oneWay = link.m_oneWay != 0;
    out.m_tunnel = link.m_isTunnel;
    out.m_roadImportance = MapUtils::AssessRoadImportanceFromType(link.m_roadType);
    out.m_numberOfLanes = forward ? link.m_laneCountFwd : link.m_laneCountBwd;
    out.m_leftHandTraffic = link.m_driveOnLeft;
    out.m_trafficSignLocation = static_cast<datatypes::ETrafficSignLocation>(link.GetSignLocation());
    out.m_countryCode = link.m_countryId;
}

// Turns the raw points of the likeliest candidate into a list of links plus the spline geometry.
// If path computation is off or there is no candidate, the result is an empty path, not null.
pz::shared_ptr<datatypes::LinkPath> MapMatching::BuildMostProbablePath(const Candidate* spline) const
{
    pz::shared_ptr<datatypes::LinkPath> path = pz::make_shared<datatypes::LinkPath>();
    if (!m_computePath || !spline)
        return path;
    uint64 runLink = kNoLinkId;
    // The first point needs its own flag because its id may be kNoLinkId, the start value of
    // runLink, and would otherwise be skipped as a repeat.
    bool first = true;
    for (const TPathElement& e : spline->GetRawPoints()) {
        const uint64 id = e.m_pathPos.m_linkId;
        // Merges neighbouring points on one link, but not later returns to it: ids 7, 7, 9, 7 give
        // the links 7, 9, 7.
        if (!first && id == runLink)
            continue;
        first = false;
        runLink = id;
        const pz::shared_ptr<TLink> link = RouteOrMapLink(id, true);
        pz::shared_ptr<datatypes::MapLink> out = pz::make_shared<datatypes::MapLink>();
        FillMatchedLink(*out, *link, true);
        // Restores the requested id, since the lookup may have returned an empty link with an id
        // of its own.
        out->m_linkId = id;
        // Link shapes are stored in degrees and are copied as they are, while the spline points
        // below are in radians and need converting.
        for (const TLatLon& p : link->m_points)
            out->m_geometry.m_points.push_back(datatypes::GeoCoordinate(p.m_lat, p.m_lon));
        path->m_links.push_back(out);
    }
    for (const TLatLonEx& p : spline->m_spline)
        path->m_splineGeometry.m_points.push_back(ToGeoDeg(p));
    return path;
}

// Runs one output step for a raw fix (newRaw) or for a call between fixes. The order matters: the
// time gate first, then the fallbacks the smoother relies on, then smoothing, and the record last.
void MapMatching::UpdatePosition(double time, bool newRaw, bool noFix)
{
    const double minPeriodS = double(m_minPeriodUs.load()) / 1000000.0;
    if (!m_raw.UpdateTimestamp(time, minPeriodS, newRaw))
        return;

    if (!m_match.m_refPos.CoordinatesValid()) {
        m_match.m_refPos = m_raw.m_pos;
        m_match.m_refCourse = m_raw.m_course;
    }
    // Until a first match exists the raw fix stands in for it, without a link.
    if (!m_match.m_matchedPoint.CoordinatesValid()) {
        m_match.m_matchedPoint = TLatLonEx(m_raw.m_pos, kNoLinkId, true);
        m_match.m_matchedCourse = m_raw.m_course;
    }

    SmoothingData out;
    // Positions of this provider bypass the smoother and go out as they came.
    if (m_raw.m_provider == datatypes::LP_Provider5) {
        out.m_pos = m_raw.m_pos;
        out.m_speed = m_raw.m_speed;
        out.m_course = m_raw.m_course;
    } else {
        out = m_smoother.UpdatePos(GetSmoothingData(), m_raw.m_avgUpdateDt, minPeriodS, HasPlannedRoute());
    }

    float course = m_raw.m_course;
    if (m_vehicleMode.m_hasMoved) {
        if (!m_alwaysOnRoute) {
            course = out.m_course;
        } else {
            // In always-on-route mode the smoothed course wins unless it is 135 degrees (2.356
            // rad) or more away from the raw one at a speed of at least 2.5. Raw 3.0 and smoothed
            // 0.2 differ by 2.8, so at speed 10 the raw course is reported.
            float d = std::fabs(m_raw.m_course - out.m_course);
            if (d <= 50.0f)
                d = std::fabs(WrapCourseDiff(d));
            if (d < 2.356194490192345 || m_raw.m_speed < 2.5f)
                course = out.m_course;
        }
    }

    // Both limits act on the smoother, that is on the next output.
    const uint64 matchedId = m_match.m_matchedPoint.m_linkId;
    const bool matchedForward = m_match.m_matchedPoint.m_forward;
    // Asks the map, not the route, and skips the lookup while the match stays on the same link.
    pz::shared_ptr<TLink> current = (m_currentLink && m_currentLink->m_linkId == matchedId)
                                        ? m_currentLink
                                        : (m_mapHandler ? m_mapHandler->GetLink(matchedId, true)
                                                        : pz::make_shared<TLink>());
    if (current && current->m_linkId != kNoLinkId && current->m_points.size() >= 2 && IsCarOrTruck()) {
        if (current->GetRoadLevel() < 4)
            m_smoother.LimitIfSmallSpeedTo(current->GetSpeedLimit(matchedForward));
        // In a tunnel, a best route candidate that starts near a dead end of the link stops the
        // smoother, so the position does not run on past it.
        if (MatchedLinkIsTunnel() && !m_candidates.m_candidates.empty()) {
            const TLatLon* start = m_candidates.GetBestRouteCandidateStart();
            if (start && current->IsNearDeadEnd(*start))
                m_smoother.m_speed = 0.0f;
        }
        m_currentLink = current;
    }

    // The link that describes the match is cached separately from m_currentLink, because it
    // follows m_linkId and may come from the route.
    const uint64 footId = m_vehicleMode.IsUnmatchable() ? kNoLinkId : m_match.m_linkId;
    if (!m_footLink || m_footLink->m_linkId != footId)
        m_footLink = RouteOrMapLink(footId, false);

    const Candidate* spline = GetMostLikelyPath();
    const TLatLon footPoint = spline ? TLatLon(spline->m_footpoint) : TLatLon(0.0, 0.0);

    // The waypoints are fetched once and kept; an empty list is what triggers the fetch.
    if (HasPlannedRoute() && m_routeWaypoints.empty())
        m_plannedRoute.GetPlannedRouteWaypoints(m_routeWaypoints);

    pz::shared_ptr<datatypes::MapMatchPosition> mm = pz::make_shared<datatypes::MapMatchPosition>();
    mm->m_mapAccessor = m_mapHandler;
    mm->m_inTunnel = MatchedLinkIsTunnel();
    const datatypes::GeoCoordinate footDeg = ToGeoDeg(footPoint);
    const datatypes::GeoCoordinate polyDeg = ToGeoDeg(m_match.m_footPoint);
    pz::shared_ptr<datatypes::MapMatchedLink> matched = pz::make_shared<datatypes::MapMatchedLink>(
        footDeg.m_latitude, footDeg.m_longitude, polyDeg.m_latitude, polyDeg.m_longitude);
    const float progress = m_match.m_linkProgress;
    // Progress is -1 after a reset; clamping keeps the reported value within 0 to 100.
    matched->m_progressOnLink = progress < 0.0f ? 0.0 : (progress > 100.0f ? 100.0 : double(progress));
    matched->m_polylineAzimuth = m_match.m_footAzimuth * kRadToDeg;
    matched->m_polylineSegmentIndex = m_match.m_polylineSegment;
    FillMatchedLink(*matched, *m_footLink, m_match.m_footForward);
    // FillMatchedLink wrote the id of the cached link, which is an empty one for an unmatchable
    // mode; the match's own id replaces it.
    matched->m_linkId = m_match.m_linkId;
    mm->m_matchedLink = matched;

    datatypes::MatchedRoutePosition& route = mm->m_routeProgress;
    route.m_adjustedProgressOnLink = m_match.m_routeProgress;
    route.m_routeLinkIndex = m_match.m_reportedRouteLink;
    // Counts the links left after the current one: with 10 links, index 3 gives 6 and the last
    // link gives 0. Negative indexes are codes and give -1.
    route.m_revRouteLinkIndex =
        route.m_routeLinkIndex < 0 ? -1 : int32(m_plannedRoute.GetNrOfLinks()) - route.m_routeLinkIndex - 1;
    // The waypoint vectors hold longitude in x and latitude in y.
    for (const pz::Vec2<double>& w : m_routeWaypoints)
        route.m_waypoints.push_back(datatypes::GeoCoordinate(w.y, w.x));
    mm->m_lanes = m_laneFlow.GetLaneInfo();
    mm->m_mostProbablePath = BuildMostProbablePath(spline);
    mm->m_positionTrust = m_raw.GetPositionDirectionTrusted();

    const long stamp = long(m_raw.m_updateTime * 1000.0);
    pz::shared_ptr<datatypes::Position> position = pz::make_shared<datatypes::Position>(
        stamp, stamp, datatypes::LP_Provider4, out.m_pos.m_lat * kRadToDeg, out.m_pos.m_lon * kRadToDeg,
        double(m_raw.m_altitude), double(course) * kRadToDeg, double(out.m_speed), double(m_raw.m_horizontalAccuracy),
        double(m_raw.m_horizontalAccuracy), 5.0, 30.0, noFix ? datatypes::FQ_Unknown : m_raw.m_fixQuality);
    position->SetMapMatchPosition(mm);

    // Read before m_lastPosition is replaced. Listeners are told when the new time is more than a
    // millisecond later; the stored position changes in either case.
    const long previousStamp = m_lastPosition ? m_lastPosition->GetAcquisitionTimestamp() : 0;
    m_lastPosition = position;
    if (m_raw.m_updateTime - double(previousStamp) / 1000.0 > 0.001)
        NotifyListeners(position);
}

} // namespace mm
} // namespace esm

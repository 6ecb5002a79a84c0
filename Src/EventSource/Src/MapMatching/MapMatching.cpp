/*
 * Turns raw fixes into a matched road position, reference position and route progress. A fix first
 * goes through AcceptNewRawPos, which screens it, may replace it with a tunnel estimate and
 * refreshes the candidates; if accepted, HandleNewRawPos picks the best candidate and writes the
 * match state. The slower route, tunnel and lane updates follow at most about twice per second of
 * fix time. Loading or unloading a route changes the profile constants and reruns those same
 * updates. The listener list has its own lock and the minimum period is atomic; the rest of the
 * state relies on callers to serialise their calls.
 */
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>

#include <Platform/IO/StreamBase.h>

#include <cfloat>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kSignEarthRadiusM = 6371010.0;
constexpr double kSignDegToRad = 0.017453292519943295;

bool DriverIsCarOrTruck(datatypes::ETransportMode m)
{
    return m == datatypes::ETransportMode_Car || m == datatypes::ETransportMode_Truck;
}

// Wider than DriverIsCarOrTruck by the bike: a bike gets best path footpoints, but no in-car
// position is recorded for it.
bool DriverIsVehicle(datatypes::ETransportMode m)
{
    return DriverIsCarOrTruck(m) || m == datatypes::ETransportMode_Bike;
}

} // namespace

// The candidates and the lane logic are given the address of a member, so this object must stay
// where it was built. The constants start with the car profile because they are dereferenced
// without a null test.
MapMatching::MapMatching()
    : m_lastPosition(pz::make_shared<datatypes::Position>()),
      m_constants(BuildProfileConstants(datatypes::ETransportMode_Car))
{
    m_candidates.SetPlannedRoute(&m_plannedRoute);
    m_laneFlow.SetPlannedRoute(&m_plannedRoute);
}

void MapMatching::SetMapHandler(pz::shared_ptr<MapDataHandler> handler)
{
    m_mapHandler = handler;
    // m_mapHandler keeps the ownership and the parts get a plain pointer, so a new handler has to
    // be handed to each of them again.
    MapDataHandler* plain = m_mapHandler.get();
    m_candidates.SetMapDataHandler(plain);
    m_bestPath.SetMapDataHandler(plain);
    m_airplaneMode.SetMapDataHandler(plain);
    m_laneFlow.SetMapDataHandler(plain);
    m_tunnel.SetMapDataHandler(plain);
    m_signValidator.SetMapDataHandler(plain);
}

// Turns a rate per second into a period in microseconds: 10 gives 1000000 / 10 = 100000 before the
// floor is applied. Zero and negative rates select the default period.
int32 MapMatching::MinPeriodFromFreq(int maxFreq)
{
    if (maxFreq <= 0)
        return kDefaultMinPeriodUs;
    // std::lround rounds halves away from zero.
    const long period = std::lround(1000000.0 / double(maxFreq));
    // GetConfigMaxFreq divides by the stored period, so the floor must stay above zero; a rate
    // above two million would otherwise round to a period of 0.
    return period < kMinPeriodFloorUs ? kMinPeriodFloorUs : int32(period);
}

// Returns the resulting period, not the frequency.
int MapMatching::SetConfigMaxFreq(int maxFreq)
{
    const int32 period = MinPeriodFromFreq(maxFreq);
    m_minPeriodUs.store(period, std::memory_order_seq_cst);
    return period;
}

// Gives the rate in effect, which can differ from the one requested after the default or the floor
// was applied. A period of 333333 gives 3.000003, rounded to 3.
int MapMatching::GetConfigMaxFreq() const
{
    return int(std::lround(1000000.0 / double(m_minPeriodUs.load())));
}

void MapMatching::SetConfig(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute,
                            float minLength, float minLength2)
{
    SetConfigMaxFreq(maxFreq);
    m_computePath = computePath;
    m_alwaysOnRoute = alwaysOnRoute;
    m_bestPath.SetMinLength(minLength, minLength2);
    m_vehicleMode.SetDefaultTransportMode(defMode);
    if (m_mapHandler)
        m_mapHandler->SetDBTransportMode(defMode);
    UpdateTransportMode();
}

void MapMatching::RebuildCandidates(bool extrapolated)
{
    m_candidates.RebuildCandidates(m_raw, m_match, GetTransportMode(), m_constants, extrapolated);
}

// Candidates and best path were built for the old mode, so a change of mode rebuilds the first and
// clears the second. Without a change both are kept.
void MapMatching::UpdateTransportMode()
{
    if (!m_vehicleMode.UpdateInternalTransportMode())
        return;
    RebuildCandidates(false);
    m_bestPath.clear();
}

void MapMatching::PostActivity(datatypes::EActivityType type, datatypes::EActivityConfidence confidence)
{
    m_vehicleMode.SetActivity(type, confidence);
    UpdateTransportMode();
}

// The constants are replaced first because both possible rebuilds below read them.
void MapMatching::SetDefTransportMode(datatypes::ETransportMode mode)
{
    m_constants = BuildProfileConstants(mode);
    m_vehicleMode.SetDefaultTransportMode(mode);
    if (m_mapHandler && m_mapHandler->SetDBTransportMode(mode))
        RebuildCandidates(false);
    UpdateTransportMode();
}

// A fix that is turned down leaves the match state as it was.
void MapMatching::PostData(const MMInput& input)
{
    if (AcceptNewRawPos(input))
        HandleNewRawPos();
}

// A route object without links counts as no route.
bool MapMatching::HasPlannedRoute() const
{
    return m_plannedRoute.m_route && m_plannedRoute.m_route->GetNumberOfLinks() != 0;
}

bool MapMatching::IsCarOrTruck() const { return DriverIsCarOrTruck(GetTransportMode()); }

bool MapMatching::IsInCarMount() const { return m_raw.IsInCarMount() && IsCarOrTruck(); }

bool MapMatching::IsVehicle() const { return DriverIsVehicle(GetTransportMode()); }

bool MapMatching::IsMotorVehicle() const { return IsCarOrTruck(); }

bool MapMatching::MatchedLinkIsTunnel() const
{
    return m_mapHandler && m_mapHandler->LinkIsTunnel(m_match.m_matchedPoint.m_linkId);
}

bool MapMatching::IsInTunnel() const { return MatchedLinkIsTunnel(); }

// Picks what the smoother should follow, from weakest to strongest: the raw fix, the reference
// point of the match, or the footpoint on the planned route. The speed comes from the raw fix in
// all three cases.
SmoothingData MapMatching::GetSmoothingData() const
{
    SmoothingData s;
    s.m_pos = m_raw.m_pos;
    s.m_speed = m_raw.m_speed;
    s.m_course = m_raw.m_course;
    // With this provider, or with matching to links switched off, the raw position and course are
    // kept.
    if (m_raw.m_provider == datatypes::LP_Provider5 || !m_vehicleMode.m_matchToLink)
        return s;
    s.m_pos = m_match.m_refPos;
    s.m_course = m_match.m_refCourse;
    // The footpoint is used only once the route has a spline and a valid foot; until then the
    // match reference stays in force.
    if (m_alwaysOnRoute && m_plannedRoute.HasSpline() && m_plannedRoute.m_footpoint.CoordinatesValid()) {
        s.m_pos = m_plannedRoute.m_footpoint;
        s.m_course = m_plannedRoute.m_footCourse;
    }
    return s;
}

// Prefers the planned route, then the best path, then the first candidate, each only if it has a
// spline; null when none has. The pointer refers to a member or into the candidate list, so it
// must not be kept across a rebuild.
const Candidate* MapMatching::GetMostLikelyPath() const
{
    const Candidate* special = m_plannedRoute.HasSpline() ? static_cast<const Candidate*>(&m_plannedRoute)
                                                          : static_cast<const Candidate*>(&m_bestPath);
    if (special->HasSpline())
        return special;
    if (!m_candidates.m_candidates.empty() && m_candidates.m_candidates.front().HasSpline())
        return &m_candidates.m_candidates.front();
    return nullptr;
}

// Decides whether a fix is worth matching and prepares the state HandleNewRawPos reads. It returns
// false for an invalid position or a repeated one; in the latter case m_raw already holds the new
// values.
bool MapMatching::AcceptNewRawPos(const MMInput& input)
{
    if (!input.m_pos.CoordinatesValid())
        return false;
    // Speed, course and the jump test need the previous fix, so all three are taken before m_raw
    // is overwritten.
    const float previousSpeed = m_raw.m_speed;
    const float previousCourse = m_raw.m_course;
    bool jump = m_raw.IsJump(input.m_time, input.m_pos);

    bool extrapolated = false;
    // The provider tested here is that of the previous fix. The new fix is taken as it is unless
    // the tunnel logic is extrapolating or still waiting for a valid fix afterwards.
    if (m_raw.m_provider == datatypes::LP_Provider5 ||
        !(m_tunnel.IsExtrapolationActive(m_raw.m_updateTime) || m_tunnel.IsWaitingValidGpsAfterExtrapolation())) {
        m_raw.From(input.m_pos, input.m_horizontalAccuracy, input.m_altitude, input.m_speed, input.m_speedAccuracy,
                   input.m_course, input.m_courseAccuracy, input.m_fixQuality, input.m_provider);
    } else {
        extrapolated = true;
        // A fix of this quality enters the tunnel estimate with 250 in place of its own accuracy.
        const float accuracy = input.m_fixQuality == datatypes::FQ_Quality1 ? 250.0f : input.m_horizontalAccuracy;
        const TTunnelPosition t =
            m_tunnel.GetCurrentPosition(m_raw.m_updateTime, input.m_pos, accuracy, input.m_speed, input.m_course);
        // Without a valid estimate m_raw keeps its old values. If that position was already
        // handled, the distance below is 0 and the fix is normally dropped as a repeat.
        if (t.m_valid)
            m_raw.From(TLatLon(t.m_lat, t.m_lon), 5.0f, input.m_altitude, t.m_speed, 30.0f, float(t.m_course),
                       FLT_MAX, datatypes::FQ_Quality2, input.m_provider);
    }
    if (!m_raw.CoordinatesValid())
        return false;

    // A fix closer to the last handled one than its accuracy allows repeats it.
    const float d = m_raw.DistanceTo(m_match.m_lastRawPos);
    // The threshold is clamped to 0.02 either way. An accuracy of 10 gives 0.02 and one of 0.03
    // gives 0.01; an accuracy of 0 gives -0.02, which no distance can fall below, so that fix
    // passes.
    float threshold = m_raw.m_horizontalAccuracy - 0.02f;
    threshold = threshold < -0.02f ? -0.02f : (threshold > 0.02f ? 0.02f : threshold);
    if (d < threshold)
        return false;

    // The jump was measured on the raw fix, not on the tunnel estimate, so it does not restart the
    // smoother during extrapolation.
    if ((!extrapolated && jump) || !m_smoother.HasSmoothPos())
        m_smoother.ResetPos(GetSmoothingData());
    // Modes other than car, truck and bike get the worst possible course accuracy, set before the
    // turn test and the candidate update read m_raw.
    if (!IsVehicle())
        m_raw.m_courseAccuracy = FLT_MAX;
    const bool turned = m_raw.VehicleTurnedAround(previousSpeed, previousCourse, m_match.m_matchedCourse);
    // A jump that lands near a known candidate needs no rebuild. This comes after the smoother
    // test, which has to see the jump as measured.
    if (jump)
        jump = !m_candidates.HasNearPosCand(m_raw.m_pos);
    const bool modeChanged = m_vehicleMode.UpdateInternalTransportMode();
    bool lost = false;
    // A missing link is looked for at most once per second of fix time; otherwise every fix
    // without a match would rebuild the candidates. The absolute difference also lets the check
    // run when time steps backwards.
    if (std::fabs(m_raw.m_time - m_lastRebuildCheckTime) >= 1.0) {
        lost = m_match.m_matchedPoint.m_linkId == ~uint64(0);
        m_lastRebuildCheckTime = m_raw.m_time;
    }
    if (!extrapolated && (jump || modeChanged || lost || turned)) {
        RebuildCandidates(false);
        m_bestPath.clear();
    }
    const float minSpline = m_constants->GetMinSplineLengthM();
    // Both splines are extended from the matched point, so there is nothing to update before the
    // first match.
    if (m_match.m_matchedPoint.CoordinatesValid()) {
        m_bestPath.UpdateBestPath(m_raw, m_match, !m_plannedRoute.HasSpline() && IsCarOrTruck(), minSpline);
        m_plannedRoute.UpdateSpline(m_match, minSpline);
    }
    const bool nearStart =
        m_plannedRoute.IsNearStart(m_raw.m_updateTime, m_match.m_lastRawPos, m_raw.m_horizontalAccuracy,
                                   m_constants->GetNoReplanAfterStartDistM(), m_constants->GetNoReplanAfterStartTimeS());
    m_vehicleMode.UpdateDynamics(m_raw, m_match, extrapolated, nearStart);
    // After a move of more than 25 the old footpoints are far off, so they are recomputed before
    // UpdateCandidates uses them.
    if (d > 25.0f)
        m_candidates.UpdateAllFootpointInfo(m_raw);
    m_candidates.UpdateCandidates(m_raw, m_match, GetTransportMode(), m_constants, extrapolated, false);
    m_airplaneMode.Update(m_raw);
    m_vehicleMode.SetAirplaneMode(m_airplaneMode.GetIsAirplane());
    return true;
}

// Matches the accepted fix: chooses the candidates, writes m_match, refreshes the footpoints and
// runs the periodic updates when they are due.
void MapMatching::HandleNewRawPos()
{
    // Recorded before the early returns, so the repeat test in AcceptNewRawPos measures from this
    // fix even if it finds no match.
    m_match.m_lastRawPos = m_raw.m_pos;
    const bool inCar = IsCarOrTruck() && m_raw.IsInCarMount();
    if (m_candidates.m_candidates.empty()) {
        m_match.Clear(m_raw.m_pos, m_raw.m_course);
        const bool routeLoaded = HasPlannedRoute();
        if (routeLoaded)
            m_match.SetSegmentIndexPUp(-3);
        m_vehicleMode.DeteriorateMatchScore();
        const SmoothingData sample = GetSmoothingData();
        if (m_smoother.IsJump(sample, routeLoaded))
            m_smoother.ResetPos(sample);
        if (inCar) {
            // Without a candidate the in-car position carries the "no link" id of all ones and
            // direction 0, and m_restoredPosition is left alone.
            m_inCarPosition.m_pos = TLatLonEx(m_raw.m_pos, ~uint64(0), true);
            m_inCarPosition.m_direction = 0;
        }
        return;
    }
    m_candidates.UpdateAllFootpointInfo(m_raw);
    if (!m_candidates.SortMatchCandidates())
        return;
    // Copied before the matched point is overwritten; the sign check below needs the old link and
    // direction.
    const uint64 previousLink = m_match.m_matchedPoint.m_linkId;
    const bool previousForward = m_match.m_matchedPoint.m_forward;

    // Two candidates can be in play: the best track candidate supplies the reference point for
    // smoothing, the first sorted one the matched link. The reference into the list holds only
    // while the list is unchanged.
    const Candidate* track = m_candidates.GetBestTrackCandidate(m_raw.m_pos);
    const Candidate& best = m_candidates.m_candidates.front();
    if (track) {
        m_match.m_refPos = track->m_footpoint;
        m_match.m_refCourse = track->m_footCourse;
    } else {
        m_match.m_refPos = m_raw.m_pos;
        m_match.m_refCourse = m_raw.m_course;
    }
    m_match.m_matchedPoint = best.m_footpoint;
    m_match.m_matchedCourse = best.m_footCourse;
    m_vehicleMode.UpdateMatchScore(best.GetTrackMatchScore());

    TLatLonEx query(m_match.m_lastRawPos, m_match.m_matchedPoint.m_linkId, m_match.m_matchedPoint.m_forward);
    // A best footpoint without a link would leave the query with nothing to search by, so the link
    // and direction held in m_match are used instead.
    if (query.m_linkId == ~uint64(0)) {
        query.m_linkId = m_match.m_linkId;
        query.m_forward = m_match.m_footForward;
    }
    const float minSpline = m_constants->GetMinSplineLengthM();
    // The best path is followed only while no planned route has a spline, whereas the planned
    // route is refreshed for every matched fix.
    if (!m_plannedRoute.HasSpline() && IsVehicle())
        m_bestPath.UpdateFootpointInfo(query, m_raw.m_course, false, minSpline);
    m_plannedRoute.UpdateFootpointInfo(query, m_raw.m_course, false, minSpline);

    const uint64 matchedLink = m_match.m_matchedPoint.m_linkId;
    // Turning round on the same link counts as a change too, so the direction is compared as well
    // as the id.
    if (matchedLink != previousLink || m_match.m_matchedPoint.m_forward != previousForward)
        m_signValidator.CheckIfStillValid(previousLink, matchedLink);
    if (inCar) {
        const unsigned char code = DirectionCode(m_match.m_matchedPoint.m_forward);
        m_inCarPosition.m_pos = TLatLonEx(m_raw.m_pos, matchedLink, true);
        m_inCarPosition.m_direction = code;
        // Both positions are kept equal here, so a live match replaces what LoadMMData restored.
        m_restoredPosition.m_pos = m_inCarPosition.m_pos;
        m_restoredPosition.m_direction = code;
    }
    m_stopped.UpdateStoppedFlag(m_match.m_refPos, m_match.m_refCourse, m_raw.m_updateTime);
    // Limits the block to one run per half second of update time: after a run at 10.0, a fix at
    // 10.3 skips it and one at 10.5 runs it.
    if (std::fabs(m_raw.m_updateTime - m_lastAdjustTime) >= 0.5) {
        m_lastAdjustTime = m_raw.m_updateTime;
        // The order matters: the route flags are set before the probabilities are adjusted, and
        // UpdateMatchInfo writes the reported route link that the lane update reads.
        m_candidates.SetPartOfRouteFlag();
        m_candidates.ProbAdjust(m_raw, GetTransportMode(), m_constants);
        UpdateTunnelInfo();
        UpdateMatchInfo();
        m_laneFlow.UpdateLaneInfo(m_match.m_reportedRouteLink, m_match.m_linkProgress, m_match.m_matchedPoint);
    }
}

// Resolves the matched link, refreshes match and route progress from it, and unloads the route
// when the segment is -1 or -3. Without a matched link it changes nothing.
void MapMatching::UpdateMatchInfo()
{
    const uint64 linkId = m_match.m_matchedPoint.m_linkId;
    if (linkId == ~uint64(0))
        return;
    const bool routeLoaded = HasPlannedRoute();
    // With a route loaded the link is looked up on every call, together with its segment; without
    // one the cached link is reused until the id changes.
    if (routeLoaded)
        m_currentLink = m_plannedRoute.GetRouteLink(linkId, m_match.m_routeSegment);
    else if (!m_currentLink || m_currentLink->m_linkId != linkId)
        m_currentLink = m_mapHandler ? m_mapHandler->GetLink(linkId, true) : pz::make_shared<TLink>();
    // An empty link stands in when the lookup finds none, so the calls below get an object and not
    // null.
    if (!m_currentLink)
        m_currentLink = pz::make_shared<TLink>();
    const float noReplan = m_constants->GetNoReplanDistM();
    m_match.UpdateMatchInfo(m_currentLink, noReplan);
    m_plannedRoute.UpdateMatchInfo(m_raw, m_match, noReplan);
    const int32 segment = m_match.m_routeSegment;
    if (segment == -1 || segment == -3) {
        // The code is reported before UnloadRoute resets the match, and -5 is written afterwards
        // so that it is the value that stays. UnloadRoute calls this method again; that inner call
        // must not find -1 or -3, or the two would keep calling each other.
        m_match.m_reportedRouteLink = segment;
        UnloadRoute();
        m_match.m_routeSegment = -5;
    }
}

// Needs a trusted fix, a matched link and a path to follow, and is skipped for one provider.
void MapMatching::UpdateTunnelInfo()
{
    const uint64 linkId = m_match.m_matchedPoint.m_linkId;
    if (m_raw.m_provider == datatypes::LP_Provider5 || linkId == ~uint64(0) || !m_raw.IsPositionTrusted() ||
        !GetMostLikelyPath())
        return;
    // Being matched to a tunnel link is enough to force the entry, but only for cars, trucks and
    // bikes.
    if (MatchedLinkIsTunnel() && IsVehicle())
        m_tunnel.ForceTunnelEntry(m_raw.m_updateTime, linkId, m_match.m_matchedPoint.m_forward, m_raw.m_speed,
                                  &m_plannedRoute);
    if (m_tunnel.HasJustEnteredTunnel(m_raw.m_updateTime))
        m_candidates.KeepMax1Candidate();
}

// Reports the current segment, with the two end codes turned into -5: segment 12 is reported as
// 12, segment -1 as -5.
void MapMatching::ResetRoutePendingState()
{
    const int32 segment = m_match.m_routeSegment;
    m_match.m_reportedRouteLink = (segment == -1 || segment == -3) ? -5 : segment;
}

// Replaces the planned route and brings mode, constants, candidates and match state in line with
// it. False means that the route was equal to the current one or could not be loaded.
bool MapMatching::LoadRouteObject(pz::shared_ptr<datatypes::IRouteObject> route)
{
    // Tested before anything is changed, so posting the same route again does not lose the
    // progress made on it.
    if (m_plannedRoute.m_route && m_plannedRoute.m_route->Equal(route))
        return false;
    // The old route has to go first: UnloadRoute sets the car profile and an unknown route mode,
    // which would wipe out the new route's settings if it ran later.
    if (HasPlannedRoute())
        UnloadRoute();
    m_routeWaypoints.clear();
    ResetRoutePendingState();
    // A failed load is followed by a full unload, so no partly loaded route stays behind; the
    // previous route is gone as well.
    if (!m_plannedRoute.LoadPlannedRoute(route, m_raw.m_updateTime, m_match, m_constants->GetMinSplineLengthM())) {
        UnloadRoute();
        return false;
    }
    const datatypes::ETransportMode mode = route->GetTransportMode();
    if (m_mapHandler)
        m_mapHandler->SetDBTransportMode(mode);
    // A route without links has no first link to stand on.
    if (route->GetNumberOfLinks() != 0) {
        datatypes::IRouteLink* first = route->GetLink(0);
        // The match starts on the first link, in the forward direction unless the link's geometry
        // is inverse.
        m_match.SetState(first->GetLinkUUID(), !first->GetIsGeometryInverse());
    }
    m_constants = BuildProfileConstants(mode);
    m_vehicleMode.SetRouteTransportMode(mode);
    // Without a valid position there is nothing to search around, and on a tunnel link the present
    // candidates are kept; both cases only adjust the probabilities.
    if (!m_raw.CoordinatesValid() || MatchedLinkIsTunnel()) {
        m_candidates.SetPartOfRouteFlag();
        m_candidates.ProbAdjust(m_raw, GetTransportMode(), m_constants);
    } else {
        RebuildCandidates(m_tunnel.IsExtrapolationActive(m_raw.m_updateTime));
    }
    // Moves the last run back to about zero, so the periodic block in HandleNewRawPos is due again
    // with the next fix.
    m_lastAdjustTime = -0.05;
    UpdateTunnelInfo();
    UpdateMatchInfo();
    m_vehicleMode.SetAirplaneMode(false);
    m_laneFlow.ResetLaneInfo();
    m_laneFlow.UpdateLaneInfo(m_match.m_reportedRouteLink, m_match.m_linkProgress, m_match.m_matchedPoint);
    return true;
}

// Also called when no route is loaded, after a failed load or for an empty route record, so each
// step must cope with that.
void MapMatching::UnloadRoute()
{
    m_plannedRoute.UnloadPlannedRoute();
    m_routeWaypoints.clear();
    // Has to come before UpdateMatchInfo, which would otherwise act on the old segment.
    m_match.ResetState();
    m_lastAdjustTime = -0.05;
    m_candidates.SetPartOfRouteFlag();
    m_candidates.ProbAdjust(m_raw, GetTransportMode(), m_constants);
    UpdateTunnelInfo();
    UpdateMatchInfo();
    m_laneFlow.UpdateLaneInfo(m_match.m_reportedRouteLink, m_match.m_linkProgress, m_match.m_matchedPoint);
    m_constants = BuildProfileConstants(datatypes::ETransportMode_Car);
    m_vehicleMode.SetRouteTransportMode(datatypes::ETransportMode_Unknown);
}

// Computes where a sign seen from the vehicle stands and passes that to the validator along with
// the most likely path. The position is in degrees, ahead and side are in metres, and a positive
// side lies to the right.
bool MapMatching::CheckTrafficSign(ETSRid sign, bool inMph, TLatLon positionDeg, float ahead, float side,
                                   bool& applies, bool& confirmed, bool& onRamp, pz::function<void> onChange)
{
    // Cleared before the first return, so a rejected sign does not leave old values in the
    // caller's flags.
    applies = confirmed = onRamp = false;
    // Every comparison with a value that is not a number is false: such a value would pass the
    // range tests below and place the sign nowhere.
    if (!std::isfinite(positionDeg.m_lat) || !std::isfinite(positionDeg.m_lon) || !std::isfinite(ahead) ||
        !std::isfinite(side))
        return false;
    // The small negative tolerance accepts a distance of zero that rounding has pushed just below
    // it.
    if (!positionDeg.DegCoordinatesValid() || ahead < -0.00001f || ahead > 50.0f || std::fabs(side) > 50.0f)
        return false;
    // Ahead along the course h, side to its right (h + 90 degrees); east offsets shrink with the
    // latitude's cosine.
    const double h = m_raw.m_course;
    const double lat = positionDeg.m_lat * kSignDegToRad;
    const double lon = positionDeg.m_lon * kSignDegToRad;
    // With a course due east (h = pi / 2), 20 ahead and 5 to the right give north = -5 and east =
    // 20: the right side of an eastbound road is south.
    const double north = double(ahead) * std::cos(h) - double(side) * std::sin(h);
    const double east = double(ahead) * std::sin(h) + double(side) * std::cos(h);
    // Metres divided by the radius give radians. At 60 degrees latitude the cosine is 0.5, so 20 m
    // east is about 0.00000628 radians of longitude, twice the value at the equator.
    const TLatLon signPos(lat + north / kSignEarthRadiusM, lon + east / (kSignEarthRadiusM * std::cos(lat)));
    const bool leftDrive = m_mapHandler && m_mapHandler->LinkCountryLeftSideDrive(m_match.m_matchedPoint.m_linkId);
    const bool rightSide = (ahead > -0.00001f) != leftDrive;
    return m_signValidator.CheckIfValid(sign, signPos, rightSide, inMph, m_raw.m_course, GetMostLikelyPath(), applies,
                                        confirmed, onRamp, onChange);
}

// The list holds weak pointers and does not keep a listener alive. Duplicates are found by
// address, and expired entries match nothing.
bool MapMatching::AddListener(pz::shared_ptr<IMapMatchListener> listener)
{
    pz::ThreadSyncLock lock(m_listenerLock);
    for (const pz::weak_ptr<IMapMatchListener>& w : m_listeners) {
        pz::shared_ptr<IMapMatchListener> live = w.lock();
        if (live && live.get() == listener.get())
            return false;
    }
    // A failed growth leaves the list as it was, with its allocation-failure flag set.
    m_listeners.push_back(pz::weak_ptr<IMapMatchListener>(listener));
    return true;
}

bool MapMatching::RemoveListener(IMapMatchListener* listener)
{
    pz::ThreadSyncLock lock(m_listenerLock);
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        pz::shared_ptr<IMapMatchListener> live = m_listeners[i].lock();
        if (live && live.get() == listener) {
            // AddListener lets in no live duplicate, so the first hit is the only one; returning
            // at once also avoids using the index after the erase.
            m_listeners.erase(m_listeners.begin() + i);
            return true;
        }
    }
    return false;
}

// The lock stays held while the listeners run, so a slow OnNewData delays AddListener and
// RemoveListener on other threads.
void MapMatching::NotifyListeners(pz::shared_ptr<datatypes::IPosition> position)
{
    pz::ThreadSyncLock lock(m_listenerLock);
    pz::shared_ptr<datatypes::IData> data = position;
    for (const pz::weak_ptr<IMapMatchListener>& w : m_listeners) {
        // The temporary shared pointer keeps the listener alive for the length of the call;
        // expired entries are passed over.
        if (pz::shared_ptr<IMapMatchListener> live = w.lock())
            live->OnNewData(data);
    }
}

// Writes nothing at all when no valid in-car position is known. The order of latitude, longitude,
// link and direction must match the reads in LoadMMData.
void MapMatching::SaveMMData(pz::Stream* stream) const
{
    const TLatLonEx& p = m_inCarPosition.m_pos;
    if (!p.CoordinatesValid())
        return;
    stream->Write(p.m_lat);
    stream->Write(p.m_lon);
    stream->Write(static_cast<unsigned long>(p.m_linkId));
    stream->Write(m_inCarPosition.m_direction);
}

// Fills m_restoredPosition only; m_inCarPosition, which SaveMMData writes, stays as it is until a
// fix in the car mount sets it.
void MapMatching::LoadMMData(pz::Stream* stream)
{
    // Starts from the present id, so a read that leaves its argument alone also leaves the stored
    // link unchanged.
    unsigned long linkId = static_cast<unsigned long>(m_restoredPosition.m_pos.m_linkId);
    stream->Read(m_restoredPosition.m_pos.m_lat);
    stream->Read(m_restoredPosition.m_pos.m_lon);
    stream->Read(linkId);
    m_restoredPosition.m_pos.m_linkId = linkId;
    stream->Read(m_restoredPosition.m_direction);
}

void MapMatching::HandleMissingTiles()
{
    if (m_mapHandler)
        m_mapHandler->HandleMissingTiles();
}

} // namespace mm
} // namespace esm

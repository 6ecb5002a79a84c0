/*
 * Manages the set of paths the vehicle may be on, from finding and extending them to scoring and
 * discarding. UpdateCandidates runs the full sequence: drop useless candidates, shorten and extend
 * the rest, mark those on the planned route, add the route itself, then smooth, adjust the scores
 * and set the foot points. Between full updates UpdateAllFootpointInfo refreshes only foot points,
 * probabilities and courses. Several methods treat index 0 as the best candidate, so they rely on
 * an earlier sort.
 */
#include <EventSource/MapMatching/CandidatesList.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MatchConstants.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <Platform/STL/InsertionSort.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace esm {
namespace mm {

namespace {

using datatypes::ETransportMode;

// Movement since the last full update: beyond this a full update, within kStillDist none.
constexpr float kFullUpdateDist = 20.0f;
constexpr float kStillDist = 1.0f;
// A candidate whose raw path ends within this of the position is about to run out of road.
constexpr float kEndReachDist = 20.0f;
// Raw path kept behind the foot point and planned route kept around the position.
constexpr float kKeepDist = 80.0f;
constexpr float kUselessFootDist = 50.0f;
constexpr double kUselessProbability = 2.5;
constexpr double kUselessTrackScore = 10.0;
constexpr double kMinorRoadTrackScore = 2.5;
constexpr uint8 kMinorRoadType = 12;
constexpr size_t kMaxCandidates = 20;
constexpr double kTrackScoreGap = 9.999999747378752e-6;
constexpr double kMinProbability = 0.1;
// Half of FLT_MAX: a cost below it was computed.
constexpr double kComputedCost = 1.7014117331926443e38;
constexpr double kFilterLowest = 0.09999000000025263;
constexpr double kFilterWeight = 0.20000000298023224;
constexpr double kFilterKeep = 0.7999999970197678;
constexpr float kFilterFullSpeed = 10.0f;
constexpr float kNoStepBackDist = 7.5f;
constexpr double kNoStepBackAngle = 2.356194490192345;
// A better choice must beat the previous one by more than 10 %.
constexpr double kSwitchRatio = 0.9;
constexpr float kNearCandidateDist = 12.5f;
constexpr double kTrustableTrackScore = 2.5;
constexpr uint64 kNoFootLink = ~uint64(0);

} // namespace

// A route object may exist without links; only one with links counts as loaded.
bool CandidatesList::RouteLoaded() const
{
    return m_plannedRoute && m_plannedRoute->GetNrOfLinks() != 0;
}

// With the list empty, the next UpdateCandidates runs in full however little the position has
// moved.
void CandidatesList::Clear()
{
    m_candidates.clear();
    m_lastUpdatePos = TLatLon(kClearedUpdateLat, 0.0);
}

// Without map data every link is allowed, so that missing data does not empty the list. The tunnel
// test answers no in that case.
bool CandidatesList::LinkAllows(uint64 linkId, ETransportMode mode) const
{
    return !m_mapDataHandler || m_mapDataHandler->LinkAllowsTransportMode(linkId, mode);
}

bool CandidatesList::LinkIsTunnel(uint64 linkId) const
{
    return m_mapDataHandler && m_mapDataHandler->LinkIsTunnel(linkId);
}

// One candidate with enough road left is sufficient. An empty list gives false.
bool CandidatesList::AnyEndBeyond(const TLatLon& pos, float dist) const
{
    for (const Candidate& c : m_candidates)
        if (!c.m_rawPoints.empty() && c.m_rawPoints.back().m_pathPos.DistanceTo(pos) > dist)
            return true;
    return false;
}

// Removes the candidates from index from onwards for which drop returns true, keeping the order of
// the others. Passing 1 shields the best candidate. The predicate is called once per candidate and
// may change it, which Deflate makes use of.
template <class Drop> void CandidatesList::RemoveFrom(size_t from, Drop drop)
{
    size_t kept = from;
    for (size_t i = from; i < m_candidates.size(); ++i) {
        if (drop(m_candidates[i]))
            continue;
        // The test avoids moving a candidate onto itself, which could empty its vectors.
        if (kept != i)
            m_candidates[kept] = std::move(m_candidates[i]);
        ++kept;
    }
    TruncateTo(kept);
}

void CandidatesList::TruncateTo(size_t count)
{
    if (count < m_candidates.size())
        m_candidates.erase(m_candidates.begin() + count, m_candidates.end());
}

// Best score first. operator< treats scores within about 1e-5 as ties, and such ties do not chain:
// a may tie with b and b with c while a is still less than c. std::sort demands ties that chain,
// so it is no drop-in replacement here.
void CandidatesList::SortByRouteScore(pz::vector<Candidate>& candidates)
{
    pz::InsertionSort(candidates.begin(), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a < b; });
}

// Does nothing, extends or rebuilds depending on the distance since the last full update. After
// 0.5 m a filled list stays as it is; after 12 m it also stays if some candidate still reaches
// more than 20 m ahead; after 25 m the whole sequence runs. An empty list or force leads to the
// full sequence at any distance.
void CandidatesList::UpdateCandidates(const RawState& raw, const MatchState& match, ETransportMode mode,
                                      pz::shared_ptr<IMatchConstants> constants, bool extrapolated, bool force)
{
    if (!constants)
        constants = MapMatching::BuildProfileConstants(mode);
    const TLatLon& pos = raw.m_pos;
    const bool simulated = raw.m_provider == datatypes::LP_Provider5;
    if (!force) {
        const float d = pos.DistanceTo(m_lastUpdatePos);
        if (d <= kStillDist) {
            if (!m_candidates.empty())
                return;
        } else if (d <= kFullUpdateDist && !m_candidates.empty()) {
            if (AnyEndBeyond(pos, kEndReachDist) || simulated)
                return;
            // Every candidate is about to run out of road: extended once, else rebuilt.
            Inflate(pos, mode, match.m_routeSegment);
            if (AnyEndBeyond(pos, kEndReachDist))
                return;
            m_candidates.clear();
        }
    }
    // Set only here and not on the early returns, so that small steps add up until they pass the
    // limit.
    m_lastUpdatePos = pos;
    DiscardUseless(pos, mode, extrapolated);
    // Simulated positions skip the map search and the shortening and extending; here they can gain
    // only the planned route as a new candidate.
    if (!simulated) {
        if (m_candidates.empty() || m_candidates[0].m_spline.size() < 2 || match.m_linkId == kNoFootLink)
            FirstMatch(pos, mode, raw.m_course, raw.m_courseAccuracy);
        else
            Deflate(pos);
        Inflate(pos, mode, match.m_routeSegment);
        DiscardExcessive();
        // Has to precede AddRouteToMatchCandidateList, which looks at the flags to see whether a
        // candidate already covers the route.
        SetPartOfRouteFlag();
    }
    AddRouteToMatchCandidateList(pos, raw.m_horizontalAccuracy, raw.m_course, raw.m_courseAccuracy,
                                 constants->GetOnRouteMultiplier());
    // The splines must exist before the next two steps, which both measure along them. ProbAdjust
    // still sees the foot points as they were before SetFootpointsAndProbabilities moves them, and
    // the courses come last because they depend on the new foot points.
    Smooth();
    ProbAdjust(raw, mode, constants);
    SetFootpointsAndProbabilities(raw);
    SetFootCourses();
}

void CandidatesList::RebuildCandidates(const RawState& raw, const MatchState& match, ETransportMode mode,
                                       pz::shared_ptr<IMatchConstants> constants, bool extrapolated)
{
    Clear();
    UpdateCandidates(raw, match, mode, constants, extrapolated, true);
}

// Finds for each candidate the cheapest spline segment for the position, filters its cost into
// m_probability, moves the foot point there and cuts the spline to that segment. A lower
// probability value is a better match.
void CandidatesList::SetFootpointsAndProbabilities(const RawState& raw)
{
    const TLatLon& pos = raw.m_pos;
    for (Candidate& c : m_candidates) {
        const size_t n = c.m_spline.size();
        if (n < 2)
            continue;
        // The starting value is the raw position without a link; it stays if no segment is within
        // range.
        TLatLonEx bestFoot(pos, kNoFootLink, true);
        float bestCourse = raw.m_course;
        size_t cut = 0;
        double bestCost = FLT_MAX;
        float minDist = FLT_MAX;
        for (size_t i = 0; i + 1 < n; ++i) {
            const TLatLonEx& a = c.m_spline[i];
            const TLatLonEx& b = c.m_spline[i + 1];
            if (!TLatLon::IsPointWithinRange(pos, a) && !TLatLon::IsPointWithinRange(pos, b)) {
                // Segments before the first one in range are skipped. Once a cost has been
                // computed, the first segment out of range ends the search, so a path that returns
                // later cannot pull the foot point forward.
                if (bestCost <= kComputedCost)
                    break;
                continue;
            }
            TLatLonEx foot;
            const double cost = ProbCalc(pos, a, b, foot, raw.m_horizontalAccuracy, raw.m_course, raw.m_courseAccuracy);
            const float dist = pos.DistanceTo(foot);
            if (cost < bestCost) {
                bestFoot = foot;
                bestCost = cost;
                bestCourse = a.CourseTo(b);
                cut = i;
            }
            minDist = std::min(minDist, dist);
            // Stops after a good match when the cost soars, or when the foot is over five times
            // farther than the nearest: with 3 m as nearest, at more than 15 m.
            if ((cost > 20.0 && bestCost < 5.0) || dist > 5.0f * minDist)
                break;
        }
        const double newProbability = std::max(kMinProbability, bestCost);
        const float d = c.m_footpoint.DistanceTo(bestFoot);
        const float stepCourse = c.m_footpoint.CourseTo(bestFoot);

        const double old = c.m_probability;
        // The lower bound lies just under kMinProbability, so an earlier value clamped to 0.1
        // still counts as history. A value never computed lies above the upper bound and is
        // replaced outright.
        if (old > kFilterLowest && old < kComputedCost) {
            float v = raw.m_speed;
            bool keep = false;
            if (raw.m_dt > kEpsilon)
                v = std::max(raw.m_speed, d / raw.m_dt);
            else if (raw.m_speed <= 0.0f)
                keep = true;
            if (!keep) {
                // The new cost gains weight with speed, up to 20 percent at 10 and above. At a
                // speed of 5 the weight is 0.1, so 2.0 before and 1.0 now give 1.9. At standstill
                // the weight is 0, which keeps noise from shifting the ranking.
                const float u = v / kFilterFullSpeed;
                if (u > 1.0f) {
                    c.m_probability = old * kFilterKeep + kFilterWeight * newProbability;
                } else {
                    const double w = double(u) * kFilterWeight;
                    c.m_probability = old * (1.0 - w) + w * newProbability;
                }
            }
        } else {
            c.m_probability = newProbability;
        }

        // A small step back against the road is noise: the foot point stays.
        if (d > kEpsilon && d < kNoStepBackDist &&
            std::fabs(WrapCourseDiff(bestCourse - stepCourse)) > kNoStepBackAngle) {
            bestFoot = c.m_footpoint;
            bestCourse = c.m_footCourse;
        }
        c.m_footpoint = bestFoot;
        c.m_footCourse = bestCourse;
        // Makes the chosen segment the first, as SetSmoothFootCourse expects.
        if (cut > 0)
            c.m_spline.erase(c.m_spline.begin(), c.m_spline.begin() + cut);
    }
}

// The light refresh: the candidates themselves and their route and road-type terms stay unchanged.
// The foot points come first because the courses are blended from them.
void CandidatesList::UpdateAllFootpointInfo(const RawState& raw)
{
    SetFootpointsAndProbabilities(raw);
    SetFootCourses();
}

void CandidatesList::SetFootCourses()
{
    for (Candidate& c : m_candidates)
        c.SetSmoothFootCourse();
}

void CandidatesList::ProbAdjust(const RawState& raw, ETransportMode mode, pz::shared_ptr<IMatchConstants> constants)
{
    if (!constants)
        constants = MapMatching::BuildProfileConstants(mode);
    for (Candidate& c : m_candidates)
        c.ProbAdjust(m_mapDataHandler, m_plannedRoute, raw.m_pos, raw.m_horizontalAccuracy, mode, raw.m_speed,
                     raw.m_course, constants);
}

// Only a newly built spline is pruned, since it starts again at the raw path's beginning. With
// ~0ul as link the cut is meant to follow the best fitting segment instead of a link.
void CandidatesList::Smooth()
{
    for (Candidate& c : m_candidates)
        if (c.Smooth(false))
            c.Prune(~0ul, TLatLon(0.0, 0.0), 0.0f);
}

// Not a full sort: it only swaps the best candidate to the front, and the order of the others is
// not defined afterwards. The result is false only for an empty list.
bool CandidatesList::SortMatchCandidates()
{
    if (m_candidates.empty())
        return false;
    size_t best = 0;
    double lowest = m_candidates[0].GetRouteMatchScore();
    for (size_t i = 1; i < m_candidates.size(); ++i) {
        const double score = m_candidates[i].GetRouteMatchScore();
        if (score < lowest) {
            lowest = score;
            best = i;
        }
    }
    // With 2.0 in front the challenger must score below 1.8, so 1.85 changes nothing and 1.7
    // swaps. This keeps the match from flipping between two similar roads.
    if (best != 0 && kSwitchRatio * m_candidates[0].GetRouteMatchScore() > lowest)
        std::swap(m_candidates[0], m_candidates[best]);
    return true;
}

// Picks by track score, without the route's influence, and remembers the choice in m_selected so
// that the next call favours it. The returned pointer refers into m_candidates and becomes invalid
// once the list is changed.
Candidate* CandidatesList::GetBestTrackCandidate(const TLatLon&)
{
    if (m_candidates.empty())
        return nullptr;
    Candidate* previous = nullptr;
    for (Candidate& c : m_candidates)
        if (c.m_selected)
            previous = &c;
    // Without a remembered choice the candidate with the lowest score becomes the reference, and
    // no other can then beat it.
    if (!previous) {
        previous = &m_candidates[0];
        for (Candidate& c : m_candidates)
            if (c.GetTrackMatchScore() < previous->GetTrackMatchScore())
                previous = &c;
    }
    const double reference = previous->GetTrackMatchScore();
    for (Candidate& c : m_candidates)
        c.m_selected = false;
    Candidate* choice = previous;
    // A challenger must beat both the best found so far and 90 percent of the remembered score; of
    // several that do, the lowest wins.
    for (Candidate& c : m_candidates)
        if (c.GetTrackMatchScore() < choice->GetTrackMatchScore() && c.GetTrackMatchScore() < kSwitchRatio * reference)
            choice = &c;
    choice->m_selected = true;
    return choice;
}

// Removes candidates in stages of growing strictness. The first stage and the cut after sorting
// can empty the list; the later ones start at index 1 and leave the best candidate in place.
void CandidatesList::DiscardUseless(const TLatLon& pos, ETransportMode mode, bool extrapolated)
{
    RemoveFrom(0, [&](const Candidate& c) {
        if (c.m_rawPoints.empty())
            return true;
        if (!m_plannedRoute)
            return false;
        // Both ends of the path must lie on links that are on the planned route or open to this
        // transport mode. Without a route object this test is skipped altogether.
        auto admitted = [&](uint64 link) { return m_plannedRoute->LinkIsOnRoute(link, 0, -1) || LinkAllows(link, mode); };
        return !admitted(c.m_rawPoints.front().m_pathPos.m_linkId) || !admitted(c.m_rawPoints.back().m_pathPos.m_linkId);
    });
    if (m_candidates.empty())
        return;
    SortByRouteScore(m_candidates);

    for (size_t i = 0; i < m_candidates.size(); ++i) {
        const Candidate& c = m_candidates[i];
        const bool useless = (c.m_footpoint.DistanceTo(pos) > kUselessFootDist && c.m_probability > kUselessProbability) ||
                             c.GetTrackMatchScore() > kUselessTrackScore;
        if (!useless)
            continue;
        // Dead reckoning through a tunnel drifts: its candidates stay however far.
        if (extrapolated && LinkIsTunnel(c.m_footpoint.m_linkId))
            continue;
        // The list is sorted by route score, so the cut also removes the worse ranked candidates
        // behind this one without testing them.
        TruncateTo(i);
        break;
    }
    // With real positions coming in, being in a tunnel is unlikely, so tunnel candidates off the
    // route go unless they rank first.
    if (m_candidates.size() >= 2 && !extrapolated)
        RemoveFrom(1, [&](const Candidate& c) { return !c.m_partOfRoute && LinkIsTunnel(c.m_footpoint.m_linkId); });
    if (m_candidates.size() >= 2 && (mode == datatypes::ETransportMode_Car || mode == datatypes::ETransportMode_Truck) && m_mapDataHandler)
        RemoveFrom(1, [&](const Candidate& c) {
            return !c.m_partOfRoute && c.GetTrackMatchScore() > kMinorRoadTrackScore &&
                   m_mapDataHandler->LinkRoadType(c.m_footpoint.m_linkId) > kMinorRoadType;
        });
    if (m_candidates.size() >= 2) {
        const double first = m_candidates[0].GetTrackMatchScore();
        // Both limits must be exceeded. With 0.5 in front they are 2.5 and 3.5, so the fixed gap
        // decides; with 2.0 they are 10 and 5, and the ratio does.
        RemoveFrom(1, [&](const Candidate& c) {
            const double t = c.GetTrackMatchScore();
            return !c.m_partOfRoute && t > 5.0 * first && t > 3.0 + first;
        });
    }
}

// Cuts a list of more than 20 at the first candidate whose track score is worse than that of the
// first, but keeps at least 20. Of 30 candidates, 20 remain if that one is at index 5, and 24 if
// it is at index 24. If none is worse, the list stays as long as it is.
void CandidatesList::DiscardExcessive()
{
    if (m_candidates.size() <= kMaxCandidates)
        return;
    SortByRouteScore(m_candidates);
    const double first = m_candidates[0].GetTrackMatchScore();
    for (size_t i = 1; i < m_candidates.size(); ++i) {
        if (m_candidates[i].GetTrackMatchScore() > first + kTrackScoreGap) {
            TruncateTo(std::max(kMaxCandidates, i));
            return;
        }
    }
}

void CandidatesList::KeepMax1Candidate()
{
    if (m_candidates.size() <= 1)
        return;
    SortByRouteScore(m_candidates);
    TruncateTo(1);
}

// Shortens the raw paths behind the foot point, so that they do not grow with every Inflate. A
// candidate with fewer than two points, or with its path 80 m or more from its foot point, is
// removed.
void CandidatesList::Deflate(const TLatLon& pos)
{
    RemoveFrom(0, [&](Candidate& c) {
        pz::vector<TPathElement>& raw = c.m_rawPoints;
        const size_t n = raw.size();
        if (n < 2)
            return true;
        const TLatLonEx& foot = c.m_footpoint;
        float nearestDist = kKeepDist;
        // n stands for no segment found within kKeepDist.
        size_t nearest = n;
        TLatLon projection;
        bool onFootLink = false;
        for (size_t j = 0; j + 1 < n; ++j) {
            const TLatLon p = foot.GetFootPoint(raw[j].m_pathPos, raw[j + 1].m_pathPos);
            const float d = foot.DistanceTo(p);
            if (d < nearestDist) {
                nearestDist = d;
                nearest = j;
                projection = p;
            }
            // Past the foot point's link the path only leads away from it.
            if (raw[j + 1].m_pathPos.m_linkId == foot.m_linkId)
                onFootLink = true;
            else if (onFootLink)
                break;
        }
        if (nearest == n)
            return true;
        // Walks back from the nearest segment to index 0 in search of a link change whose later
        // point is more than 80 m from both the projection and the position. Cutting only there
        // keeps the remaining links whole.
        for (size_t p = nearest + 1; p-- > 0;) {
            const TLatLonEx& next = raw[p + 1].m_pathPos;
            if (raw[p].m_pathPos.m_linkId == next.m_linkId || next.DistanceTo(projection) <= kKeepDist ||
                next.DistanceTo(pos) <= kKeepDist)
                continue;
            // The point before the boundary point stays as the path's start.
            if (p >= 2)
                raw.erase(raw.begin(), raw.begin() + (p - 1));
            // Resetting the flag makes Smooth rebuild and prune the spline later in
            // UpdateCandidates.
            if (p != 1)
                c.m_smoothed = false;
            break;
        }
        return false;
    });
}

// A candidate is part of the route if, from the foot point's link to the path's end, every raw
// point lies on a route link in the matching direction. Points before that link do not matter. If
// the link is not found on the path, the flag stays false.
void CandidatesList::SetPartOfRouteFlag()
{
    const bool loaded = RouteLoaded();
    for (Candidate& c : m_candidates) {
        c.m_partOfRoute = false;
        if (!loaded)
            continue;
        bool started = false, onRoute = true;
        for (const TPathElement& e : c.m_rawPoints) {
            started = started || e.m_pathPos.m_linkId == c.m_footpoint.m_linkId;
            if (started &&
                !m_plannedRoute->LinkIsOnRoute(e.m_pathPos.m_linkId, e.m_pathPos.m_forward ? 1 : 2, -1)) {
                onRoute = false;
                break;
            }
        }
        c.m_partOfRoute = started && onRoute;
    }
}

// Adds the stretch of the planned route around the position as a candidate of its own, so that the
// route can be matched even if the map search did not yield it. Each early return leaves the list
// unchanged.
void CandidatesList::AddRouteToMatchCandidateList(const TLatLon& pos, float horizontalAccuracy, float course,
                                                  float courseAccuracy, float onRouteMultiplier)
{
    if (!m_plannedRoute)
        return;
    bool covered = false;
    const float toRouteEnd = pos.DistanceTo(m_plannedRoute->GetRouteEndCoordsLatLon());
    for (const Candidate& c : m_candidates) {
        if (!c.m_partOfRoute || c.m_spline.empty())
            continue;
        const float d = c.m_spline.back().DistanceTo(pos);
        covered = d > kKeepDist || std::fabs(d - toRouteEnd) < kEpsilon;
    }
    if (covered)
        return;

    // Copies only the Candidate part of the route, so the trimming below does not touch the
    // planned route. These vectors report a failed allocation through a flag, which has to be
    // asked before the copy is used.
    Candidate route(static_cast<const Candidate&>(*m_plannedRoute));
    if (route.m_rawPoints.is_alloc_failed() || route.m_spline.is_alloc_failed())
        return;
    route.m_partOfRoute = true;
    route.m_routePenalty = 0.0;
    route.m_routeFactor = onRouteMultiplier;

    pz::vector<TPathElement>& raw = route.m_rawPoints;
    size_t first = 0;
    // If no point of the route is within 80 m, nothing remains and the size check below ends the
    // method.
    while (first < raw.size() && raw[first].m_pathPos.DistanceTo(pos) > kKeepDist)
        ++first;
    raw.erase(raw.begin(), raw.begin() + first);
    if (raw.size() < 2)
        return;
    // Works back from the end and cuts only where the link changes, so the last link stays whole
    // even if it reaches beyond 80 m. Erasing from j leaves j - 1 as the last element, where the
    // loop goes on.
    for (size_t j = raw.size() - 1; j > 0 && raw[j].m_pathPos.DistanceTo(pos) > kKeepDist; --j)
        if (raw[j - 1].m_pathPos.m_linkId != raw[j].m_pathPos.m_linkId)
            raw.erase(raw.begin() + j, raw.end());
    if (raw.size() < 2)
        return;

    // Forced, because the copy brings along the spline and the smoothed flag of the whole route.
    route.Smooth(true);
    route.Prune(~0ul, TLatLon(0.0, 0.0), 0.0f);
    if (route.m_spline.size() < 2)
        return;
    // The foot point is needed right away: ProbAdjust reads it before
    // SetFootpointsAndProbabilities comes to this candidate.
    double best = FLT_MAX;
    for (size_t i = 0; i + 1 < route.m_spline.size(); ++i) {
        TLatLonEx foot;
        const TLatLonEx& a = route.m_spline[i];
        const TLatLonEx& b = route.m_spline[i + 1];
        const double cost = ProbCalc(pos, a, b, foot, horizontalAccuracy, course, courseAccuracy);
        if (cost < best) {
            best = cost;
            route.m_footpoint = foot;
            route.m_footCourse = a.CourseTo(b);
        }
    }
    route.m_probability = std::max(kMinProbability, best);
    m_candidates.push_back(std::move(route));
}

// The pointer refers into the first candidate's spline and holds only until the list or that
// spline changes. Null means there is no candidate or no spline.
const TLatLon* CandidatesList::GetBestRouteCandidateStart() const
{
    if (m_candidates.empty() || m_candidates[0].m_spline.empty())
        return nullptr;
    return &m_candidates[0].m_spline[0];
}

// Measures to the splines, so a candidate not yet smoothed does not count as near.
bool CandidatesList::HasNearPosCand(const TLatLon& pos) const
{
    for (const Candidate& c : m_candidates)
        if (c.DistToPoint(pos) <= kNearCandidateDist)
            return true;
    return false;
}

// An empty list gives true, as no road is left then either; a candidate without raw points gives
// false.
bool CandidatesList::CloseToAllCandEnds(const TLatLon& pos) const
{
    for (const Candidate& c : m_candidates)
        if (c.m_rawPoints.empty() || c.m_rawPoints.back().m_pathPos.DistanceTo(pos) > kEndReachDist)
            return false;
    return true;
}

// Judges only the first candidate, so the best one has to have been brought to the front before.
bool CandidatesList::IsMatchTrustable() const
{
    return !m_candidates.empty() && m_candidates[0].GetTrackMatchScore() < kTrustableTrackScore;
}

} // namespace mm
} // namespace esm

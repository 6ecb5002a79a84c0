// The waypoint step of a many-to-many request: each multi-match waypoint becomes one waypoint per
// candidate link (the origin's first in the list, the destination's last) and the fixed waypoints
// are attached with one batched search. Alone in its object, so that a test program's double of
// the step can take its place at link time.
#include <Routing/Module/RouteWaypointModule.h>

#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>

#include <algorithm>

namespace {
namespace many_to_many_step {

constexpr uint32 kMultiMatch = 0xFFFFFFFF;
// The candidates one multi-match waypoint can expand into.
constexpr unsigned int kMaxCandidates = 8;
constexpr uint32 kNoDistance = 0xFFFFFFFF;

bool IsMultiMatch(const IRouteWaypoint& wp) { return uint32(wp.GetCustomID()) == kMultiMatch; }
bool IsSecondGroup(const IRouteWaypoint& wp) { return (wp.GetCustomID() >> 32) != 0; }

bool SameCoordinate(const ICoordinate& a, const ICoordinate& b)
{
    return a.GetLatitude() == b.GetLatitude() && a.GetLongitude() == b.GetLongitude() &&
           a.GetAltitude() == b.GetAltitude();
}

// The candidate's link, the place, heading and side on it, and its nearest point as the
// coordinate on link (altitude kept).
void Attach(CRouteWaypoint& waypoint, const CDBTools::TMapObject& candidate)
{
    waypoint.SetLinkUUID(uint64(candidate.uiTileId) << 32 | candidate.uiLinkOffset);
    waypoint.SetPositionOnLink(candidate.dPositionOnLink);
    waypoint.SetHeadingOnLink(candidate.dHeading);
    waypoint.m_orientationOnLink = int32(candidate.uiSide);
    CCoordinate onLink;
    onLink.Assign(waypoint.GetCoordinateOnLink());
    onLink.AssignN(candidate.vPosition);
    waypoint.SetCoordinateOnLink(onLink);
}

} // namespace many_to_many_step
} // namespace

using namespace many_to_many_step;

bool CRouteWaypointModule::DoTransition_ManyToMany(const pz::shared_ptr<TRouteStateVector>& state)
{
    if (!state || !state->m_pWaypoints || !state->m_pPreferences)
        return false;
    IRoutePreferencesData* preferences = state->m_pPreferences.get();
    const size_t n = m_ctWaypoints.size();
    if (n < 2)
        return false;
    const bool roundTrip = SameCoordinate(m_ctWaypoints.front()->GetCoordinate(), m_ctWaypoints.back()->GetCoordinate());
    // An online answer's preferences reach the state without the module setter's clamp: the
    // local candidate array bounds the count.
    const unsigned int multimatch = std::min<unsigned int>(preferences->GetMultimatchObjectCount(), kMaxCandidates);

    pz::vector<pz::Vec2<int>> positions;
    positions.reserve(n - 2);
    pz::vector<pz::shared_ptr<IRouteWaypoint>> deferred;
    deferred.reserve(kMaxCandidates);
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& out = state->m_pWaypoints->GetWaypoints();
    out.clear();
    out.reserve(n + 2 * size_t(multimatch));
    if (positions.is_alloc_failed() || deferred.is_alloc_failed() || out.is_alloc_failed())
        return false;
    CDBTools::TMapObject local[kMaxCandidates];
    auto append = [&out](const pz::shared_ptr<IRouteWaypoint>& wp) {
        static_cast<CRouteWaypoint&>(*wp).m_enumeration = int32(out.size());
        out.push_back(wp);
        return !out.is_alloc_failed();
    };

    pz::vector<size_t> fixed;
    fixed.reserve(n);
    if (fixed.is_alloc_failed())
        return false;
    for (size_t k = 0; k < n; ++k) {
        const pz::shared_ptr<IRouteWaypoint>& added = m_ctWaypoints[k];
        CRouteWaypoint* waypoint = static_cast<CRouteWaypoint*>(added.get());
        if (!IsMultiMatch(*waypoint)) {
            positions.push_back(waypoint->GetCoordinate().Vec2iN());
            fixed.push_back(k);
            if (positions.is_alloc_failed() || fixed.is_alloc_failed())
                return false;
            continue;
        }
        unsigned int count = multimatch;
        if (count < 2) {
            // One link: the waypoint itself, its marker not taken as a link id.
            count = 1;
            if (!ProcessWaypoint(waypoint, nullptr, count, preferences, true, false) || count == 0)
                return false;
        } else if (!ProcessWaypoint(waypoint, local, count, preferences, false, roundTrip)) {
            return false;
        }
        for (unsigned int i = 0; i < count; ++i) {
            pz::shared_ptr<IRouteWaypoint> target = added;
            if (i > 0) {
                target = pz::make_shared<CRouteWaypoint>(*waypoint);
                if (!target)
                    return false;
            }
            if (multimatch >= 2)
                Attach(static_cast<CRouteWaypoint&>(*target), local[i]);
            if (!IsSecondGroup(*waypoint)) {
                if (!append(target))
                    return false;
            } else {
                deferred.push_back(target);
                if (deferred.is_alloc_failed())
                    return false;
            }
        }
    }

    if (!positions.empty()) {
        // One fresh candidate per position.
        pz::vector<CDBTools::TMapObject> candidates;
        candidates.resize(positions.size());
        if (candidates.size() != positions.size() || !ProcessWaypoints(positions, candidates, preferences))
            return false;
        // Candidate j answers the j-th fixed waypoint; one without a link is left out.
        for (size_t j = 0; j < fixed.size(); ++j) {
            if (candidates[j].uiDistance == kNoDistance)
                continue;
            const pz::shared_ptr<IRouteWaypoint>& added = m_ctWaypoints[fixed[j]];
            Attach(static_cast<CRouteWaypoint&>(*added), candidates[j]);
            if (!append(added))
                return false;
        }
    }
    for (const pz::shared_ptr<IRouteWaypoint>& wp : deferred)
        if (!append(wp))
            return false;
    return true;
}

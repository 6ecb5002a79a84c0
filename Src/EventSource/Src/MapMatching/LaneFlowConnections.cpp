// The connections at a route node that matter for the lanes, the angle between two links at
// their node and the tests for links running against the way of approach.
#include <EventSource/MapMatching/LaneFlow.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "LaneFlowRouteLinks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace esm {
namespace mm {

namespace {

// The node where the link ends in the direction, radians; the null point without points.
TLatLon EndNode(const TLink& link, bool forward)
{
    if (link.m_points.empty())
        return TLatLon();
    return (forward ? link.m_points.back() : link.m_points.front()).toRad();
}

// The heading with which the link arrives at its end node in the direction; needs two points.
float ArrivalHeading(const TLink& link, bool forward)
{
    const pz::vector<TLatLon>& p = link.m_points;
    return forward ? p[p.size() - 2].toRad().CourseTo(p.back().toRad()) : p[1].toRad().CourseTo(p[0].toRad());
}

// How far the candidate's way out of the nearer end turns from heading h: one way by the end it
// may leave, two way by the nearer of both. Needs two points.
float DeviationFrom(const TLink& candidate, float h)
{
    const pz::vector<TLatLon>& p = candidate.m_points;
    const float ds = std::fabs(WrapCourseDiff(p[0].toRad().CourseTo(p[1].toRad()) - h));
    const float de = std::fabs(WrapCourseDiff(p.back().toRad().CourseTo(p[p.size() - 2].toRad()) - h));
    if (candidate.m_oneWay == 1)
        return ds;
    if (candidate.m_oneWay == 2)
        return de;
    return std::min(ds, de);
}

bool Holds(const pz::vector<uint64>& ids, uint64 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

} // namespace

pz::vector<uint64> LaneFlow::GetRelevantConnections(pz::shared_ptr<TLink> link, bool forward,
                                                    pz::shared_ptr<TLink> prevLink, bool prevForward)
{
    return RelevantConnections(std::move(link), forward, std::move(prevLink), prevForward, nullptr);
}

pz::vector<uint64> LaneFlow::RelevantConnections(pz::shared_ptr<TLink> link, bool forward, pz::shared_ptr<TLink> prevLink,
                                                 bool prevForward, TRouteLinkIndex* routeLinks)
{
    if (!link)
        return {};
    pz::vector<uint64> ids = forward ? link->m_endLinks : link->m_startLinks;
    if (ids.size() <= 1)
        return ids;
    if (!HasRouteAndMap())
        return {};
    const TLatLon node = EndNode(*link, forward);
    const auto onRoute = [this, routeLinks](uint64 id, uint8 mode) {
        return routeLinks ? routeLinks->OnRoute(id, mode) : OnRoute(id, mode);
    };

    // Each connection is read from the map once per call, however many tests ask for it.
    pz::vector<std::pair<uint64, pz::shared_ptr<TLink>>> read;
    read.reserve(ids.size());
    const auto connection = [this, &read](uint64 id) {
        for (const auto& r : read) {
            if (r.first == id)
                return r.second;
        }
        read.emplace_back(id, m_mapDataHandler->GetLink(id, false));
        return read.back().second;
    };

    // The route's continuation; on a loop the later of its links decides.
    pz::shared_ptr<TLink> route;
    bool routeForward = true;
    for (uint64 id : ids) {
        if (!onRoute(id, 0))
            continue;
        route = connection(id);
        if (route->m_linkId == TLink::kNoLink)
            return {};
        routeForward = node.DistanceTo(route->m_points.back().toRad()) > node.DistanceTo(route->m_points.front().toRad());
    }
    if (!route)
        return {};
    const double turn = std::fabs(double(GetAngleBetweenLinks(link, route, forward, routeForward)));

    auto kept = std::remove_if(ids.begin(), ids.end(), [&](uint64 id) {
        const pz::shared_ptr<TLink> c = connection(id);
        if (c->m_linkId == TLink::kNoLink)
            return true;
        if (onRoute(c->m_linkId, c->m_oneWay))
            return false;
        // Going straight on, only the turns one may really take count.
        if (turn >= kStraightOnAngle &&
            !(m_mapDataHandler->IsCdmProgressAllowed(link->m_linkId, id) && link->CanProgress(c, forward)))
            return true;
        if (c->m_isRoundabout)
            return false;
        return c->GetRoadLevel() == 5 || c->m_roadType == 7;
    });
    ids.erase(kept, ids.end());

    const uint16 cap = std::max(uint16(prevLink ? prevLink->GetNrLaneDirections(prevForward) : 0),
                                uint16(link->GetNrLaneDirections(forward)));
    const int level = link->GetRoadLevel();
    for (int margin = 2; margin >= 1 && ids.size() > cap; --margin) {
        kept = std::remove_if(ids.begin(), ids.end(), [&](uint64 id) {
            const pz::shared_ptr<TLink> c = connection(id);
            return !onRoute(id, c->m_oneWay) && !c->m_isRoundabout && c->GetRoadLevel() > level + margin;
        });
        ids.erase(kept, ids.end());
    }
    return ids;
}

float LaneFlow::GetAngleBetweenLinks(pz::shared_ptr<TLink> a, pz::shared_ptr<TLink> b, bool aForward, bool bForward)
{
    const TLatLon node = EndNode(*a, aForward);
    const TLatLon pA = GetPointAtDistFromStart(a->m_points, aForward, kAngleProbeM);
    const TLatLon pB = GetPointAtDistFromStart(b->m_points, !bForward, kAngleProbeM);
    return TLatLon::AngleBetween(pA, node, pB);
}

bool LaneFlow::GetRelevantConnections_IsOppositeDir(pz::vector<uint64>& ids, pz::shared_ptr<TLink> link, bool forward,
                                                    pz::shared_ptr<TLink> candidate) const
{
    if (ids.empty() || !link || !candidate || link->m_points.size() < 2 || candidate->m_points.size() < 2 ||
        Holds(ids, candidate->m_linkId))
        return false;
    return DeviationFrom(*candidate, ArrivalHeading(*link, forward)) > kOppositeAngle;
}

bool LaneFlow::IsGoingOppositeWay(pz::shared_ptr<TLink> candidate)
{
    if (!candidate || !m_xingLink || OnRoute(candidate->m_linkId, 0) ||
        Holds(m_xingLinkForward ? m_xingLink->m_endLinks : m_xingLink->m_startLinks, candidate->m_linkId) ||
        m_xingLink->m_points.size() < 2 || candidate->m_points.size() < 2)
        return false;
    // A difference that is not a number counts as opposite.
    return !(DeviationFrom(*candidate, ArrivalHeading(*m_xingLink, m_xingLinkForward)) < kOppositeAngle);
}

} // namespace mm
} // namespace esm

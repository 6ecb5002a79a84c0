// The lane flow tracker's life cycle, its update and the search for the next crossing.
#include <EventSource/MapMatching/LaneFlow.h>

#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "LaneFlowRouteLinks.h"

#include <cmath>

namespace esm {
namespace mm {

// Follows the planned route from the vehicle to the next node where lanes matter, and publishes a
// lane record. UpdateLaneInfo drives it: the distance search walks the route link by link and
// stores the crossing it finds, the crossing data is refreshed, and a new record replaces the
// published one if it differs. These steps share their results through members, so their order
// matters. Without a route, or in a mode other than car or truck, everything goes back to the
// reset state.
LaneFlow::LaneFlow() { ResetLaneInfo(); }

LaneFlow::~LaneFlow() = default;

bool LaneFlow::ResetLaneInfo()
{
    m_lastSegment = -1;
    m_distUpdatePos = TLatLon();
    m_nextXingDist = FLT_MAX;
    m_nextXingSegment = -1;
    m_nextXingPos = TLatLon();
    m_xingLink = pz::make_shared<TLink>();
    m_xingLinkForward = true;
    m_laneLink = pz::make_shared<TLink>();
    m_laneLinkForward = true;
    m_nextXingLanes = datatypes::LanesData();
    m_xingDataLinkId = TLink::kNoLink;
    m_xingOutLinks.clear();
    m_laneInfo.reset();
    // True even if nothing was tracked before, so UpdateLaneInfo reports a change on each reset.
    return true;
}

bool LaneFlow::IsVehicleNavigation()
{
    if (!m_plannedRoute || !m_plannedRoute->m_route)
        return false;
    const datatypes::ETransportMode mode = m_plannedRoute->m_route->GetTransportMode();
    return mode == datatypes::ETransportMode_Car || mode == datatypes::ETransportMode_Truck;
}

uint64 LaneFlow::RouteLinkCount() const
{
    return m_plannedRoute && m_plannedRoute->m_route ? uint64(m_plannedRoute->m_route->GetNumberOfLinks()) : 0;
}

uint64 LaneFlow::RouteLinkId(uint64 index) const
{
    // Also covers a missing route, whose count is 0, so the route is not dereferenced below.
    if (index >= RouteLinkCount())
        return TLink::kNoLink;
    datatypes::IRouteLink* entry = m_plannedRoute->m_route->GetLink(index);
    return entry ? uint64(entry->GetLinkUUID()) : TLink::kNoLink;
}

bool LaneFlow::OnRoute(uint64 linkId, uint8 mode) const
{
    return m_plannedRoute && m_plannedRoute->LinkIsOnRoute(linkId, mode, -1);
}

bool LaneFlow::UpdateLaneInfo(int segment, float linkPercent, TLatLon position)
{
    // Without the route or the handler the tracker cannot follow anything: as without a route.
    if (segment < 0 || linkPercent < -kEpsilon || !HasRouteAndMap() || RouteLinkCount() == 0 ||
        !IsVehicleNavigation())
        return ResetLaneInfo();
    uint64 id = TLink::kNoLink;
    bool forward = true;
    m_plannedRoute->GetLinkIDFromSegmentNumber(segment, id, forward);
    if (id == TLink::kNoLink)
        return ResetLaneInfo();
    pz::shared_ptr<TLink> link = m_mapDataHandler->GetLink(id, true);
    // Unlike the failures above, a link the map cannot deliver leaves the published record in
    // place.
    if (link->m_linkId == TLink::kNoLink)
        return false;
    const pz::shared_ptr<datatypes::LanesData> built = pz::make_shared<datatypes::LanesData>();
    if (!built)
        return false;

    // Both results go into locals first, so that a change found by the search cannot short-circuit
    // the data update.
    const bool distChanged = UpdateNextXingDist(position, segment, linkPercent, link, forward);
    const bool dataChanged = UpdateNextXingData();
    if (segment == m_lastSegment && !distChanged && !dataChanged)
        return false;

    m_laneLink.reset();
    BuildLaneInfo(*built);
    m_lastSegment = segment;
    // An equal record keeps the published object, so that holders can compare pointers.
    if (m_laneInfo && *built == *m_laneInfo)
        return false;
    m_laneInfo = built;
    return true;
}

// Returns true only if a crossing was known before, so repeated losses report one change. The
// crossing's link and position keep their old values.
bool LaneFlow::LoseNextXing()
{
    const bool wasKnown = m_nextXingDist < kKnownXingM;
    m_nextXingDist = FLT_MAX;
    m_nextXingSegment = -1;
    return wasKnown;
}

bool LaneFlow::UpdateNextXingDist(const TLatLon& position, int segment, float linkPercent,
                                  pz::shared_ptr<TLink>& link, bool forward)
{
    // Measured from the last search, not the last call, so small steps add up until they trigger
    // one.
    if (position.DistanceTo(m_distUpdatePos) < kMinSearchMoveM)
        return false;
    m_distUpdatePos = position;
    if (!HasRouteAndMap() || !link)
        return LoseNextXing();

    // The starting link's road type sets the limit for the whole walk. It is tested only before
    // following a single connection, so a crossing at the end of the link that exceeds it still
    // counts.
    const float limit = link->m_roadType == 0 ? kSearchLimitMotorwayM : kSearchLimitM;
    const uint64 routeLinks = RouteLinkCount();
    // Every node of the walk asks whether its connections are on the route.
    TRouteLinkIndex onRoute(*m_plannedRoute);
    float acc = 0.0f;
    int s = segment;
    pz::shared_ptr<TLink> current = link;
    bool dir = forward;
    for (;;) {
        if (s != segment) {
            uint64 id = TLink::kNoLink;
            dir = true;
            m_plannedRoute->GetLinkIDFromSegmentNumber(s, id, dir);
            if (id == TLink::kNoLink)
                return LoseNextXing();
            current = m_mapDataHandler->GetLink(id, true);
        }
        const TLink& l = *current;
        if (l.m_points.size() < 2)
            return LoseNextXing();
        float len = 0.0f;
        for (size_t i = 1; i < l.m_points.size(); ++i)
            len += l.m_points[i - 1].toRad().DistanceTo(l.m_points[i].toRad());
        if (len < kEpsilon) {
            ++s;
            if (uint64(s) > m_plannedRoute->GetNrOfLinks())
                return LoseNextXing();
            continue;
        }
        // The percentage runs from the link's first point: at 25 on a 200 m link, 150 m remain
        // forward but 50 m backward.
        if (s == segment)
            acc += dir ? (100.0f - linkPercent) * len / 100.0f : len * linkPercent / 100.0f;
        else
            acc += len;

        const pz::vector<uint16>& arrows = dir ? l.m_laneArrowsFwd : l.m_laneArrowsBwd;
        if (!arrows.empty() && arrows.front() != 0) {
            // Later links overwrite this, so the walk leaves the last link whose first arrow word
            // is set.
            m_laneLink = current;
            m_laneLinkForward = dir;
        }

        const pz::vector<uint64> relevant = RelevantConnections(current, dir, pz::make_shared<TLink>(), true, &onRoute);
        // Empty when the node has no connections, or has several and none is on the route.
        if (relevant.empty())
            return LoseNextXing();
        if (relevant.size() == 1) {
            // A bend or a plain joint: follow the route while it stays within the limit.
            if (acc > limit || uint64(s) + 1 >= routeLinks || relevant.front() != RouteLinkId(uint64(s) + 1))
                return LoseNextXing();
            ++s;
            continue;
        }
        uint64 nextId = TLink::kNoLink;
        bool nextDir = true;
        m_plannedRoute->GetLinkIDFromSegmentNumber(s + 1, nextId, nextDir);
        const pz::shared_ptr<TLink> next = m_mapDataHandler->GetLink(nextId, true);
        // Lanes flow through if each pair shares an arrow bit: words 1, 4 against 1, 6 do, against
        // 1, 2 they do not.
        const pz::vector<uint16>& nextArrows = nextDir ? next->m_laneArrowsFwd : next->m_laneArrowsBwd;
        // Straight on with the lanes flowing through is no decision point, however far it goes.
        if (next->m_roadType == l.m_roadType && CanFlowThrough(arrows, nextArrows) &&
            std::fabs(double(GetAngleBetweenLinks(current, next, dir, nextDir))) > kStraightOnAngle) {
            ++s;
            continue;
        }
        // The crossing lies at the far end of segment s. Its members are written only here, after
        // every test has passed, so a failed walk leaves no half-set crossing.
        m_nextXingSegment = s;
        m_nextXingDist = acc;
        m_xingLink = current;
        m_xingLinkForward = dir;
        m_nextXingPos = (dir ? l.m_points.back() : l.m_points.front()).toRad();
        return true;
    }
}

} // namespace mm
} // namespace esm

// The out links of the next crossing: a walk from the approach link through the short links that
// make up the junction to the links that leave it, their turn angles against the direction of
// approach, the route's continuation, and each one's share of the approach lanes from the left.
#include <EventSource/MapMatching/LaneFlow.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

static_assert(sizeof(TXingOutLinkInfo) == 32, "an out link is a 32-byte record");

namespace {

// Crossings farther than this (metres) get no data: on motorways, elsewhere.
constexpr float kXingDataMotorwayM = 1000.0f;
constexpr float kXingDataM = 250.0f;
// Longest inner link of a junction (metres): single-lane road types, others.
constexpr float kInnerSingleLaneM = 25.0f;
constexpr float kInnerM = 100.0f;
// Kept clear of the route's end (metres).
constexpr float kRouteEndMarginM = 0.05f;
// Distances along an out link (metres) at which its direction is measured.
constexpr float kNearProbeM = 12.5f;
constexpr float kFarProbeM = 50.0f;
// The far direction counts when it turns this much more (radians).
constexpr double kBendRad = 0.1;
// Share weights: a turn back (beyond 140 degrees) and a real turn (beyond 45 degrees).
constexpr double kTurnBackRad = 2.443460952792061;
constexpr double kTurnRad = 0.7853981633974483;
// Metres back along the route at which the direction of approach starts.
constexpr float kApproachM = 50.0f;

// The lane-type list of the direction.
const pz::vector<uint8>& LaneTypes(const TLink& link, bool forward)
{
    return forward ? link.m_laneTypesFwd : link.m_laneTypesBwd;
}

} // namespace

bool LaneFlow::UpdateNextXingData()
{
    const uint64 approachId = m_xingLink ? m_xingLink->m_linkId : TLink::kNoLink;
    if (approachId == m_xingDataLinkId && approachId != TLink::kNoLink)
        return false;
    m_xingOutLinks.clear();
    if (approachId == TLink::kNoLink || !HasRouteAndMap())
        return false;
    const TLink& approach = *m_xingLink;
    if (m_nextXingDist > (approach.m_roadType == 0 ? kXingDataMotorwayM : kXingDataM) || approach.m_points.size() < 2)
        return false;

    const pz::vector<uint64> relevant =
        GetRelevantConnections(m_xingLink, m_xingLinkForward, pz::make_shared<TLink>(), true);
    // Nothing to choose at the node: tried again at the next update.
    if (relevant.size() < 2)
        return false;

    const TLatLon node = m_nextXingPos;
    const float approachCourse = GetXingDirection();
    const float toRouteEnd = m_plannedRoute->GetRouteEndCoordsLatLon().DistanceTo(node) - kRouteEndMarginM;
    const int approachLevel = approach.GetRoadLevel();

    pz::vector<uint64> work = relevant;
    pz::vector<uint64> visited = {approachId};
    // Junctions hold a handful of links: a list is the cheapest set.
    const auto seen = [&visited](uint64 id) { return std::find(visited.begin(), visited.end(), id) != visited.end(); };
    for (size_t i = 0; i < work.size(); ++i) {
        const uint64 id = work[i];
        if (seen(id))
            continue;
        visited.push_back(id);
        const pz::shared_ptr<TLink> link = m_mapDataHandler->GetLink(id, false);
        const TLink& l = *link;
        if (l.m_linkId == TLink::kNoLink || l.m_points.empty())
            continue;

        const float dStart = node.DistanceTo(l.m_points.front().toRad());
        const float dEnd = node.DistanceTo(l.m_points.back().toRad());
        // The way the link leaves the junction; a one-way link entered at its far end is no way
        // out of it.
        bool forward = dEnd > dStart;
        bool wrongEnd = false;
        if (l.m_oneWay == 1) {
            forward = true;
            wrongEnd = dStart > dEnd;
        } else if (l.m_oneWay == 2) {
            forward = false;
            wrongEnd = dEnd > dStart;
        }

        const float maxLen = IsSingleLaneRoad(l.m_roadType) ? kInnerSingleLaneM : kInnerM;
        const float limit = std::min(maxLen, toRouteEnd);
        bool far = dStart > limit || dEnd > limit;
        // A long multi-lane link of an important road is a way out, not part of the junction.
        if (l.GetNrLaneDirections(forward) > 1 && (l.GetRoadLevel() <= 1 || approachLevel <= 1))
            far = far || l.GetLength() > maxLen * 0.5f;
        const bool complex = l.HasComplexGeometry() || wrongEnd;

        const pz::vector<uint64> next = GetRelevantConnections(link, forward, m_xingLink, m_xingLinkForward);
        if (!next.empty() && !far && !complex) {
            for (uint64 n : next) {
                if (!seen(n))
                    work.push_back(n);
            }
            continue;
        }

        const float a12 =
            WrapCourseDiff(node.CourseTo(GetPointAtDistFromStart(l.m_points, !forward, kNearProbeM)) - approachCourse);
        const float a50 =
            WrapCourseDiff(node.CourseTo(GetPointAtDistFromStart(l.m_points, !forward, kFarProbeM)) - approachCourse);
        // A link that bends away further on counts with its far direction.
        const bool bends = std::fabs(a50) > std::fabs(a12) && std::fabs(double(a12) - double(a50)) > kBendRad;

        TXingOutLinkInfo out;
        out.m_linkId = id;
        out.m_angle = bends && !complex ? a50 : a12;
        out.m_laneCount = uint8(std::min<size_t>(
            255, std::max<size_t>(l.m_roadType < 2 ? 2 : 1, LaneTypes(l, forward).size())));
        // What the handler's roundabout question answers, without taking the link into its cache.
        out.m_isRoundabout = l.m_isRoundabout;
        out.m_isOnRoute = m_plannedRoute->LinkIsOnRoute(id, forward ? 1 : 0, m_nextXingSegment);
        m_xingOutLinks.push_back(out);
    }

    // The route may take an out link beyond the scanned window or against its way out.
    if (std::none_of(m_xingOutLinks.begin(), m_xingOutLinks.end(),
                     [](const TXingOutLinkInfo& o) { return o.m_isOnRoute; })) {
        for (TXingOutLinkInfo& o : m_xingOutLinks)
            o.m_isOnRoute = m_plannedRoute->LinkIsOnRoute(o.m_linkId, 0, -1);
    }

    // Fewer approach lanes than out links: the later ones in discovery order lie beyond what
    // the lanes lead to, unless the route needs them.
    if (m_laneLink) {
        const size_t lanes = LaneTypes(*m_laneLink, m_laneLinkForward).size();
        if (lanes >= 1 && lanes < m_xingOutLinks.size()) {
            bool routeSeen = false;
            for (size_t c = 0; c < m_xingOutLinks.size(); ++c) {
                routeSeen = routeSeen || m_xingOutLinks[c].m_isOnRoute;
                if (c + 1 >= lanes && routeSeen) {
                    m_xingOutLinks.resize(c + 1);
                    break;
                }
            }
        }
    }

    std::stable_sort(m_xingOutLinks.begin(), m_xingOutLinks.end());

    int total = 0;
    for (TXingOutLinkInfo& o : m_xingOutLinks) {
        const double turn = std::fabs(double(o.m_angle));
        int weight = 2 * o.m_laneCount;
        if (turn > kTurnBackRad)
            weight = 1;
        else if (turn > kTurnRad && o.m_laneCount >= 2)
            weight = 4;
        o.m_rangeStart = float(total);
        total += weight;
        o.m_rangeEnd = float(total);
    }
    for (TXingOutLinkInfo& o : m_xingOutLinks) {
        o.m_rangeStart = o.m_rangeStart * 100.0f / float(total);
        o.m_rangeEnd = o.m_rangeEnd * 100.0f / float(total);
    }

    UpdateNextXingData_LaneCount();
    UpdateNextXingData_LaneDir();
    UpdateNextXingData_LaneHighlight();
    m_xingDataLinkId = approachId;
    return true;
}

float LaneFlow::GetXingDirection()
{
    pz::shared_ptr<TLink> link = m_xingLink;
    bool forward = m_xingLinkForward;
    int segment = m_nextXingSegment;
    if (!link)
        return 0.0f;
    // A roundabout is entered from the last link before it.
    while (link->m_isRoundabout && segment > 0 && m_plannedRoute) {
        --segment;
        pz::shared_ptr<TLink> earlier;
        bool earlierForward = true;
        if (!m_plannedRoute->GetRouteLinkFromSegmentNumber(segment, earlier, earlierForward) || !earlier)
            break;
        link = earlier;
        forward = earlierForward;
    }
    if (link->m_points.empty())
        return 0.0f;
    const TLatLon entry = (forward ? link->m_points.back() : link->m_points.front()).toRad();

    TLatLon from = GetPointAtDistFromStart(link->m_points, forward, kApproachM);
    float remaining = kApproachM;
    for (;;) {
        const float length = link->GetLength();
        if (length > remaining) {
            from = GetPointAtDistFromStart(link->m_points, forward, remaining);
            break;
        }
        remaining -= length;
        --segment;
        pz::shared_ptr<TLink> earlier;
        bool earlierForward = true;
        if (!m_plannedRoute || !m_plannedRoute->GetRouteLinkFromSegmentNumber(segment, earlier, earlierForward) ||
            !earlier)
            break;
        link = earlier;
        forward = earlierForward;
    }
    return from.CourseTo(entry);
}

} // namespace mm
} // namespace esm

#pragma once
// The lane flow tracker: follows the planned route ahead of the matched position to the next
// crossing (a node where the route leaves the road or the lanes stop flowing straight through),
// and publishes the lanes that lead on there. Only car and truck routes get lane guidance; in
// every other situation the tracker keeps its reset state and publishes nothing.
//
// Runs on the matching thread only and takes no lock. A published record is never changed: each
// rebuild makes a new one, and the published pointer is replaced only by a record that differs.
#include <EventSource/LanesData.h>
#include <EventSource/MapMatching/LatLon.h>
#include <EventSource/MapMatching/Link.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <cfloat>

namespace esm {
namespace mm {

class MapDataHandler;
class RouteCandidate;
class TRouteLinkIndex;

// One out link of the next crossing; ordered by the turn angle, from the sharpest left.
struct TXingOutLinkInfo {
    uint64 m_linkId = TLink::kNoLink;
    // Radians from the direction of approach, (-pi, pi], negative to the left.
    float m_angle = 0.0f;
    // Lanes the out link offers in its travel direction.
    uint8 m_laneCount = 0;
    // Its share of the approach lanes, percent from the left edge.
    float m_rangeStart = 0.0f;
    float m_rangeEnd = 0.0f;
    bool m_isRoundabout = false;
    bool m_isOnRoute = false;

    bool operator<(const TXingOutLinkInfo& o) const { return m_angle < o.m_angle; }
};

class LaneFlow {
public:
    // The search for the next crossing reruns only after this much movement (metres).
    static constexpr float kMinSearchMoveM = 10.0f;
    // Single-connection nodes end the search beyond these distances (metres).
    static constexpr float kSearchLimitMotorwayM = 1200.0f;
    static constexpr float kSearchLimitM = 375.0f;
    // A crossing nearer than this (metres) counts as known when a search loses it.
    static constexpr float kKnownXingM = 10000.0f;
    // 3 pi / 4: an angle between links beyond it goes straight on.
    static constexpr double kStraightOnAngle = 2.356194490192345;
    // Heading differences beyond this (radians) run against the reference link.
    static constexpr float kOppositeAngle = 2.35f;
    // Metres from the shared node at which the angle between two links is measured.
    static constexpr float kAngleProbeM = 50.0f;

    LaneFlow();
    ~LaneFlow();
    LaneFlow(const LaneFlow&) = delete;
    LaneFlow& operator=(const LaneFlow&) = delete;

    // Not owned; both outlive the tracker.
    void SetPlannedRoute(RouteCandidate* route) { m_plannedRoute = route; }
    void SetMapDataHandler(MapDataHandler* handler) { m_mapDataHandler = handler; }

    // Every field back to its reset value, the route and handler pointers aside; true.
    bool ResetLaneInfo();
    // One update with the match: the route segment (negative off the route), the place on that
    // segment's link in percent from its first shape point, the position in radians. True when
    // the tracker was reset or published a new record; false when the map lacks the segment's
    // link (nothing changes) or nothing new was published.
    bool UpdateLaneInfo(int segment, float linkPercent, TLatLon position);
    // A planned route of car or truck mode is loaded.
    bool IsVehicleNavigation();
    // The search for the next crossing from the current segment's link; true when a crossing was
    // found, or when a crossing known below 10 km was lost.
    bool UpdateNextXingDist(const TLatLon& position, int segment, float linkPercent, pz::shared_ptr<TLink>& link,
                            bool forward);
    // The out links of the crossing, ordered from left to right with their shares of the
    // approach lanes, and the lanes before it; true when they were recomputed. Computed once per
    // approach link; a failed computation is retried at the next update.
    bool UpdateNextXingData();
    // Course (radians, clockwise from north) of the last 50 m of the route before the junction,
    // measured before any roundabout links of the approach.
    float GetXingDirection();
    // Rebuilds the lanes before the crossing as placeholders, one per lane of the lane link in
    // its travel direction; true when there is at least one.
    bool UpdateNextXingData_LaneCount();
    // Gives the placeholder lanes their types, arrows and separators from the lane link; true
    // when every arrow word found a lane.
    bool UpdateNextXingData_LaneDir();
    // Selects the arrows of the lanes that lead on along the route, merging out links whose
    // angles nearly coincide; false when it gave up before selecting (no flag changed then).
    bool UpdateNextXingData_LaneHighlight();
    // Fills the gaps between selected straight-only lanes, and selects a default when nothing is
    // selected; false only when nothing is selected and no lane offers an arrow.
    bool PostprocessHighlights(datatypes::LanesData& lanes);

    // The published record (shared, not copied); empty while nothing is published.
    pz::shared_ptr<datatypes::LanesData> GetLaneInfo();
    // Nothing is published, or the published record differs from data.
    bool LaneInfoChanged(const datatypes::LanesData& data);
    // Fills data from the lanes before the crossing; true.
    bool BuildLaneInfo(datatypes::LanesData& data);

    // The connections at the node where link ends in the direction that matter for the lanes:
    // the route's continuation, the turns one could take, roads of comparable importance. Empty
    // when the route does not continue there.
    pz::vector<uint64> GetRelevantConnections(pz::shared_ptr<TLink> link, bool forward, pz::shared_ptr<TLink> prevLink,
                                              bool prevForward);
    // The signed angle at the node where a ends between the way back along a and the way out
    // along b: +-pi straight on, 0 a full reversal.
    float GetAngleBetweenLinks(pz::shared_ptr<TLink> a, pz::shared_ptr<TLink> b, bool aForward, bool bForward);
    // candidate runs against the heading with which link arrives at its end node (and is not
    // in ids).
    bool GetRelevantConnections_IsOppositeDir(pz::vector<uint64>& ids, pz::shared_ptr<TLink> link, bool forward,
                                              pz::shared_ptr<TLink> candidate) const;
    // The same against the approach link of the crossing; a link on the route or at the crossing
    // node is never opposite.
    bool IsGoingOppositeWay(pz::shared_ptr<TLink> candidate);

    // The lanes of a continue into those of b: at least two lanes, as many in b, and each pair
    // shares an arrow bit (bits 0..13).
    bool CanFlowThrough(const pz::vector<uint16>& a, const pz::vector<uint16>& b);

    // Decoding of the map's lane codes; none of these reads the tracker's state.
    // The lane types of a lane's flag nibble: [0] without flags, [-1] for unknown flags only.
    pz::vector<datatypes::ELaneType> GetLaneTypes(uint8 flags);
    // The arrows of a figure word, none selected, in bit order; [-127] when it has none.
    pz::vector<datatypes::LaneDirection> GetLaneDirections(uint16 figure);
    // The separator of a marking code; -1 above 13.
    datatypes::ELaneSeparator GetLaneSeparator(uint16 code);
    // Three times how far the turn angle (radians) lies outside the direction's window, at most
    // pi; 0 inside it.
    float GetTurnAngleDiff(datatypes::ELaneDirection direction, float angle);
    // Road types whose carriageway has a single lane.
    bool IsSingleLaneRoad(uint8 roadType);
    // The flags name no bus or other non-car lane (bits 2 and 3).
    bool IsCarLane(uint8 flags);
    // One of the types is a car lane type (0, 1 or 2).
    bool IsCarLane(const pz::vector<datatypes::ELaneType>& types);

    int32 m_lastSegment = -1;
    TLatLon m_distUpdatePos;
    float m_nextXingDist = FLT_MAX;
    int32 m_nextXingSegment = -1;
    TLatLon m_nextXingPos;
    pz::shared_ptr<TLink> m_xingLink;
    bool m_xingLinkForward = true;
    pz::shared_ptr<TLink> m_laneLink;
    bool m_laneLinkForward = true;
    datatypes::LanesData m_nextXingLanes;
    uint64 m_xingDataLinkId = TLink::kNoLink;
    pz::vector<TXingOutLinkInfo> m_xingOutLinks;
    pz::shared_ptr<datatypes::LanesData> m_laneInfo;
    RouteCandidate* m_plannedRoute = nullptr;
    MapDataHandler* m_mapDataHandler = nullptr;

private:
    // The route and the handler are both set: the precondition of every walk.
    bool HasRouteAndMap() const { return m_plannedRoute && m_mapDataHandler; }
    // No crossing: the distance and the segment cleared; whether one was known below 10 km.
    bool LoseNextXing();
    // The route object's link count; 0 without a route object.
    uint64 RouteLinkCount() const;
    // The map id of route link index; all bits set past the end or without a route object.
    uint64 RouteLinkId(uint64 index) const;
    // The route uses the link (mode 0 either way, 1 along its geometry, 2 against it); false
    // without a route.
    bool OnRoute(uint64 linkId, uint8 mode) const;
    // GetRelevantConnections, asking routeLinks (when given) whether a link is on the route.
    pz::vector<uint64> RelevantConnections(pz::shared_ptr<TLink> link, bool forward, pz::shared_ptr<TLink> prevLink,
                                           bool prevForward, TRouteLinkIndex* routeLinks);
};

} // namespace mm
} // namespace esm

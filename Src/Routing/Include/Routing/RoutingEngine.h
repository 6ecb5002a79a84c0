#pragma once
// Stand-in for the routing engine of a route until it lands here: whether its calculation has
// finished and the legacy containers of the computed route (path links and path segments) with
// the route's waypoints. Its owner replaces the bodies in this file and fills the records' other
// fields.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

class CWaypointsList;
class IRDRouteElement;
class IRDRouteLink;

// One route link of the legacy path links.
struct TLinkPathData {
    int32 m_length = 0;  // metres
    int32 m_length2 = 0; // metres; the containers fill it with the same distance
    const IRDRouteLink* m_routeLink = nullptr;
    int16 m_waypointIndex = 0x7FFF; // the waypoint the link carries; 0x7FFF none
    uint8 m_mapDrawType = 0;        // from the link's class
    // Filled by the path conversion of the graph search, which uses the record as its scratch.
    pz::Vec2<int> m_firstPoint{0x7FFFFFFF, 0x7FFFFFFF};
    int32 m_linkIdLow = -1;           // the link id's low word
    int32 m_linkIdHigh = 0x7FFFFFFF;  // the link id's high word, the tile
    int32 m_time = 0;                 // seconds
    int32 m_turnCost = 0;             // seconds into the next link
    int32 m_elementIndex = -1;
    int32 m_speed = 127;              // km/h x 16 in the path conversion
    bool m_inverse = false;           // travelled against the digitised direction
};

// One instruction of the legacy path segments.
struct TPathSegmentData {
    pz::Vec2<int> m_position;
    int32 m_linkIndex = 0; // the path link after the turn
    uint32 m_kind = 0;     // 0xC6D9E12E, 0x066A21B6: arrival at a waypoint, at the destination
    const IRDRouteElement* m_routeElement = nullptr;
};

class CRoutingEngine {
public:
    virtual ~CRoutingEngine() = default;
    // True when the calculation has finished successfully.
    virtual bool IsReady() const { return false; }
    // The path links from the destination backwards (index 0 is the route's last link); null
    // without a computed route.
    virtual const pz::deque<TLinkPathData>* GetPathLinkObj() const { return nullptr; }
    // One record per instruction; null without a computed route.
    virtual const pz::deque<TPathSegmentData>* GetPathSegmentObj() const { return nullptr; }
    // Null without waypoints.
    virtual const CWaypointsList* Waypoints() const { return nullptr; }
};

#pragma once
// Waypoints on the links of a road network written as a map (tools/RoadNet): a point along a
// link's chord, and a waypoint placed there with the map's id of the link.
#include <RoadNet/Network.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/RoutingMapTestSupport.h"

namespace qortest {

// The point at position (a fraction from the first node) along a network link's chord.
inline roadnet::TPoint NetworkLinkPoint(const roadnet::TNetwork& net, uint32_t link, double position)
{
    const roadnet::TLink& l = net.links[link];
    const roadnet::TPoint& a = net.nodes[l.from];
    const roadnet::TPoint& b = net.nodes[l.to];
    return {int64_t(double(a.first) + double(b.first - a.first) * position),
            int64_t(double(a.second) + double(b.second - a.second) * position)};
}

// The waypoint at position on the link of the map written from net, its coordinates on the chord.
inline void PlaceOnNetworkLink(IRouteWaypoint& wp, const RoutingMapTree& map, const roadnet::TNetwork& net,
                               uint32_t link, double position)
{
    wp.SetLinkUUID(map.Id(net.links[link].name));
    wp.SetPositionOnLink(position);
    const roadnet::TPoint p = NetworkLinkPoint(net, link, position);
    CCoordinate c;
    c.AssignN(pz::Vec2<int>(int(p.first), int(p.second)));
    wp.SetCoordinate(c);
    wp.SetCoordinateOnLink(c);
}

} // namespace qortest

#pragma once
// Stand-in for a route's map presentation until it lands here: the providers that draw a route's
// line, labels, turn arrows and waypoints. The map view only asks for the waypoints' provider to
// keep their icons inside the view. Its owner replaces the bodies in this file.

namespace dp {
class CDataProvider;
}

class CRouteDataProvider {
public:
    virtual ~CRouteDataProvider() = default;
    // The tiled provider that draws the route's waypoints; null while there is none.
    virtual const dp::CDataProvider* GetWaypointsDataProvider() const { return nullptr; }
};

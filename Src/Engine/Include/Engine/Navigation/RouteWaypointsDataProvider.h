#pragma once
// The route's waypoints on the map. Until the waypoint tiles land, its tiles hold nothing.
#include <Engine/Navigation/RouteTileProvider.h>

class CRouteWaypointsDataProvider : public CRouteTileProvider, public ILayerCustomization {
public:
    explicit CRouteWaypointsDataProvider(const pz::shared_ptr<CRouteSys>& route) : CRouteTileProvider(route) {}

    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return weak_from_this().lock(); }
    pz::StringA GetType() const override { return pz::StringA("route_waypoints"); }
    // Polylines while the tiles hold none of the waypoints' symbols.
    int GetDataType() const override { return 2; }
};

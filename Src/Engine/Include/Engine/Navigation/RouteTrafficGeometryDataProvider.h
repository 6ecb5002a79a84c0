#pragma once
// The route's traffic drawn over its line, and the keys of the route's links that have traffic
// (tile id << 32 | link low word, sorted ascending) that the map view's traffic overlay asks
// about. Until the traffic tiles land, its tiles hold nothing and no link has traffic.
#include <Engine/Navigation/RouteTileProvider.h>

#include <Platform/STL/stl_vector.h>

class CRouteTrafficGeometryDataProvider : public CRouteTileProvider, public ILayerCustomization {
public:
    explicit CRouteTrafficGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route) : CRouteTileProvider(route) {}

    const pz::vector<uint64>& GetTrafficLinkKeys() const { return m_linkKeys; }
    // A traffic layer of some view came or went: the tiles are made again for the views left.
    void LayerVisibilityChanged() { FlushData(); }
    // Hears the navigation system's events.
    void NavigationEventsListener(int event, int value) { (void)event, (void)value; }

    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return weak_from_this().lock(); }
    pz::StringA GetType() const override { return pz::StringA("route_traffic"); }
    int GetDataType() const override { return 2; }

private:
    pz::vector<uint64> m_linkKeys;
};

#pragma once
// The map presentation of one live route as the layers below the route presentation see it: the
// map view shows and hides turn arrows, asks about the route's traffic and sizes the waypoint
// icons through it, and so names no type of the route presentation that implements it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <DataProvider/Tile.h>
#include <Platform/STL/shared_ptr.h>

class CRouteDataProvider;
class CRouteSys;
namespace dp {
class CDataProvider;
}
namespace qorImpl {
class CMapView;
}

class IRouteDataProvider : public pzAlloc {
public:
    virtual ~IRouteDataProvider() = default;

    // Makes the arrow of instruction index visible in view and gives its position and heading;
    // nothing while the route has no arrows.
    virtual void ShowTurnArrow(unsigned index, qorImpl::CMapView* view, pz::Vec2<int>& position, double& heading) = 0;
    virtual void HideTurnArrow(unsigned index, qorImpl::CMapView* view) = 0;
    // The route's drawing and arrows leave view. Inline and empty here, so that a provider without
    // per-view state need not write one.
    virtual void RemoveFromMapView(qorImpl::CMapView* view) { (void)view; }
    // Draws the route as if navigation had reached its middle: 0, or the provider's failure.
    // Inline too; a provider that cannot draw it answers -45.
    virtual int SetNavigationPresentation() { return -45; }
    // The tiled provider that draws the route's waypoints; null while there is none.
    virtual const dp::CDataProvider* GetWaypointsDataProvider() const = 0;
    // Brings the route's layers on view up to date after a change of the view's route collection:
    // flags 0 its membership or order, 2 the labels, 3 the render settings.
    virtual void AddToMapView(qorImpl::CMapView* view, unsigned flags) = 0;
    // Whether the route has traffic on the link (tile << 32 | link), or on some link of the tile;
    // false without route data.
    virtual bool IsTrafficRouteLink(unsigned tile, unsigned link) const = 0;
    virtual bool IsTrafficRouteTile(unsigned tile) const = 0;

    // The route of a route label's tile object; null for another object or a route gone.
    static CRouteSys* GetRouteFromSymbol(const dp::ITileObject* object);
    // A new data provider for route, owned by the caller; null when none can be made. Only the
    // route objects' library calls it.
    static CRouteDataProvider* Produce(const CRouteSys* route);
};

// What a route label's tile object answers besides its symbol: the route it stands for.
class IRouteSymbol {
public:
    virtual ~IRouteSymbol() = default;
    // Empty once the route is gone.
    virtual pz::shared_ptr<CRouteSys> GetSymbolRoute() const = 0;
};

inline CRouteSys* IRouteDataProvider::GetRouteFromSymbol(const dp::ITileObject* object)
{
    // A route with a label is held by the routes collection that shows it, beyond this lock.
    const IRouteSymbol* symbol = dynamic_cast<const IRouteSymbol*>(object);
    return symbol ? symbol->GetSymbolRoute().get() : nullptr;
}

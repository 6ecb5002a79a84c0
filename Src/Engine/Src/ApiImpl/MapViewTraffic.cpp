// What the traffic overlay asks the current map view about the routes it shows.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>

namespace qorImpl {

namespace map_view_traffic {

// True at the first shown route whose presentation answers true; routes without one are skipped.
template <class F> bool AnyShownRoute(F ask)
{
    CMapView* view = SDK::GetCurrentMapView();
    CRoutesCollection* routes = view ? view->RoutesCollection() : nullptr;
    if (!routes)
        return false;
    for (const CRoutesCollection::TRoute& entry : routes->GetRoutes()) {
        const pz::shared_ptr<CRouteSys> route =
            entry.m_route ? entry.m_route->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
        const IRouteDataProvider* presentation = route ? route->GetDataProvider() : nullptr;
        if (presentation && ask(*presentation))
            return true;
    }
    return false;
}

} // namespace map_view_traffic

bool CMapView::IsTrafficRouteLink(unsigned int tile, unsigned int link)
{
    return map_view_traffic::AnyShownRoute(
        [&](const IRouteDataProvider& presentation) { return presentation.IsTrafficRouteLink(tile, link); });
}

bool CMapView::IsTrafficRouteTile(unsigned int tile)
{
    return map_view_traffic::AnyShownRoute(
        [&](const IRouteDataProvider& presentation) { return presentation.IsTrafficRouteTile(tile); });
}

} // namespace qorImpl

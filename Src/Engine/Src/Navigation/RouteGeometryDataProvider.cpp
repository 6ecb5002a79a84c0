#include <Engine/Navigation/RouteGeometryDataProvider.h>

#include <Routing/RoutingEngine.h>

CRouteGeometryDataProvider::CRouteGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route)
    : CRouteTileProvider(route),
      m_customizations{{*this, "route_geometry"},
                       {*this, "route_geometry_traveled"},
                       {*this, "route_geometry_pt"},
                       {*this, "route_geometry_pt_traveled"},
                       {*this, "route_geometry_restricted"},
                       {*this, "route_geometry_restricted_traveled"}}
{
}

bool CRouteGeometryDataProvider::Init()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!route)
        return false;
    CDataProvider::Init(8, 1);
    const int mode = int(route->GetPreferences().GetTransportMode());
    if (mode == qor::ERouteTransportMode_PublicTransport)
        m_drawingMode = 1;
    else
        m_drawingMode = mode == 0 && route->GetTimeDistance(false).restrictedDistance != 0 ? 2 : 0;
    BuildQtree();
    return true;
}

const ILayerCustomization& CRouteGeometryDataProvider::ChooseCustomization(bool highlights, bool travelled) const
{
    int pair = 0;
    if (highlights)
        pair = m_drawingMode == 1 ? ePublicTransportAhead : m_drawingMode == 2 ? eRestrictedAhead : eAhead;
    return m_customizations[pair + (travelled ? 1 : 0)];
}

void CRouteGeometryDataProvider::NavigationEventsListener(int event, int value)
{
    (void)event;
    m_navigationLink = value;
}

int CRouteGeometryDataProvider::SetNavigationPresentation()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const pz::deque<TLinkPathData>* links =
        route && route->GetRoutingEngine() ? route->GetRoutingEngine()->GetPathLinkObj() : nullptr;
    // Path links count from the destination: the middle one is the middle of the drive.
    m_navigationLink = links && !links->empty() ? int(links->size() / 2) : -1;
    return 0;
}

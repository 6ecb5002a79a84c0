#include <Engine/Navigation/RouteDataProviderSys.h>

void CRouteDataProvider::Init()
{
    if (m_turnArrows) {
        m_turnArrows->ResetArrows();
        return;
    }
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!route)
        return;
    m_turnArrows = pz::make_shared<CTurnArrowsDataProvider>(route);
    m_turnArrows->Init(8, 7);
}

void CRouteDataProvider::ShowTurnArrow(unsigned index, qorImpl::CMapView* view, pz::Vec2<int>& position,
                                       double& heading)
{
    if (m_turnArrows)
        m_turnArrows->ShowArrow(index, view, position, heading);
}

void CRouteDataProvider::HideTurnArrow(unsigned index, qorImpl::CMapView* view)
{
    if (m_turnArrows)
        m_turnArrows->HideArrow(index, view);
}

#include <Engine/Navigation/RouteDataProviderSys.h>

bool CRouteDataProvider::Init()
{
    if (m_turnArrows) {
        m_turnArrows->ResetArrows();
        return true;
    }
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!route)
        return false;
    m_turnArrows = pz::make_shared<CTurnArrowsDataProvider>(route);
    if (!m_turnArrows)
        return false;
    m_turnArrows->Init(8, 7);
    return true;
}

CRouteDataProvider* IRouteDataProvider::Produce(const CRouteSys* route)
{
    if (!route)
        return nullptr;
    const CRouteDataProvider::TProducer& produce = CRouteDataProvider::ProducerSeam();
    if (produce)
        return produce(route);
    // The provider holds the route weakly; the route is always held by a shared pointer.
    return new CRouteDataProvider(const_cast<CRouteSys*>(route)->shared_from_this());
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

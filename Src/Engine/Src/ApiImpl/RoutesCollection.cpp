#include <Engine/ApiImpl/RoutesCollection.h>

namespace qorImpl {

namespace {

const CRouteSys* RouteOf(const CRoutesCollection::TRoute& entry)
{
    return entry.m_route ? entry.m_route->GetRoutePtr().get() : nullptr;
}

} // namespace

void CRoutesCollection::Add(const TRoute& entry)
{
    pz::ThreadSyncLock lock(m_sync);
    const CRouteSys* route = RouteOf(entry);
    for (TRoute& present : m_routes)
        if (route && RouteOf(present) == route) {
            present = entry;
            return;
        }
    m_routes.push_back(entry);
}

void CRoutesCollection::Remove(const CRouteSys* route)
{
    pz::ThreadSyncLock lock(m_sync);
    for (size_t i = 0; i < m_routes.size(); ++i)
        if (RouteOf(m_routes[i]) == route) {
            m_routes.erase(m_routes.begin() + i);
            return;
        }
}

void CRoutesCollection::RemoveAll()
{
    pz::ThreadSyncLock lock(m_sync);
    m_routes.clear();
    m_mainRoute.reset();
}

void CRoutesCollection::SetMainRoute(const pz::shared_ptr<CRouteSys>& route)
{
    pz::ThreadSyncLock lock(m_sync);
    m_mainRoute = route;
}

pz::vector<CRoutesCollection::TRoute> CRoutesCollection::GetRoutes() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_routes;
}

const CRoutesCollection::TRoute* CRoutesCollection::Find(const CRouteSys* route) const
{
    if (!route)
        return nullptr;
    for (const TRoute& entry : m_routes)
        if (RouteOf(entry) == route)
            return &entry;
    return nullptr;
}

pz::StringW CRoutesCollection::GetLabelText(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Find(route);
    return entry ? entry->m_labelText : pz::StringW();
}

pz::shared_ptr<const CRoutesCollection::TIcons> CRoutesCollection::GetLabelIcons(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Find(route);
    return entry ? entry->m_labelIcons : pz::shared_ptr<const TIcons>();
}

bool CRoutesCollection::IsMainRoute(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const pz::shared_ptr<CRouteSys> main = m_mainRoute.lock();
    return route && main.get() == route;
}

pz::shared_ptr<const CRoutesCollection::TRenderSettings> CRoutesCollection::GetRenderSettings(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Find(route);
    return entry ? entry->m_renderSettings : pz::shared_ptr<const TRenderSettings>();
}

bool CRoutesCollection::HasLabel(const TRoute& entry)
{
    return !entry.m_labelText.IsEmpty() || (entry.m_labelIcons && !entry.m_labelIcons->empty());
}

bool CRoutesCollection::HasLabel(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Find(route);
    return entry && HasLabel(*entry);
}

} // namespace qorImpl

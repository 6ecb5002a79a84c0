#include <Engine/ApiImpl/MapViewPreferenceObjects.h>

#include <Engine/ApiImpl/MapViewImpl.h>

namespace qorImpl {

qor::ILandmarkStoresCollection* CMapViewPreferenceObjects::LandmarkStores()
{
    return m_view.LandmarkStores();
}

qor::IMapViewRouteCollection* CMapViewPreferenceObjects::RoutesCollection()
{
    return m_view.RoutesCollection();
}

qor::IMapViewPathCollection* CMapViewPreferenceObjects::PathCollection()
{
    return m_view.PathCollection();
}

qor::IMapViewMarkerCollections* CMapViewPreferenceObjects::MarkerCollections()
{
    return &m_view.MarkerCollections();
}

} // namespace qorImpl

#pragma once
// The map view's preferences and extensions as the API reaches them: the objects the view keeps
// for its whole life, handed out by the view that owns this object and them.
#include <API/MapViewExtensions.h>
#include <API/MapViewPreferences.h>

namespace qorImpl {

class CMapView;

class CMapViewPreferenceObjects : public qor::IMapViewPreferences,
                                  public qor::IFollowPositionPreferences,
                                  public qor::IMapViewExtensions {
public:
    explicit CMapViewPreferenceObjects(CMapView& view) : m_view(view) {}
    CMapViewPreferenceObjects(const CMapViewPreferenceObjects&) = delete;
    CMapViewPreferenceObjects& operator=(const CMapViewPreferenceObjects&) = delete;

    qor::ILandmarkStoresCollection* LandmarkStores() override;
    qor::IMapViewRouteCollection* RoutesCollection() override;
    qor::IMapViewPathCollection* PathCollection() override;
    qor::IMapViewMarkerCollections* MarkerCollections() override;
    qor::IFollowPositionPreferences* GetFollowPositionPreferences() override { return this; }

private:
    CMapView& m_view;
};

} // namespace qorImpl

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
    double GetViewAngle() const override;
    double GetMinViewAngle() const override;
    double GetMaxViewAngle() const override;
    void SetViewAngle(double angle, bool animated) override;
    double GetRotationAngle() const override;
    void SetRotationAngle(double angle) override;
    int EnableTouchGestures(int gestures, bool enable) override;
    int GetTouchGesturesStates() const override;
    int SetTouchGesturesStates(int states) override;

    int SetCameraFocus(const qor::XyType<float>& focus) override;
    qor::XyType<float> GetCameraFocus() const override;
    void SetFollowPositionZoomLevel(int zoomLevel, int durationMs) override;

private:
    CMapView& m_view;
};

} // namespace qorImpl

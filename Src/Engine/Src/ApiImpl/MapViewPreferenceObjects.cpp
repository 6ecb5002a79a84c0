/*
 * Passes each preference call unchanged to the map view behind m_view. No state is kept and no
 * argument is checked here, so ranges, postponing and result codes are those of the view's own
 * methods.
 */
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
    // The view yields an object here rather than a pointer as in the getters above, so its address
    // is taken and the caller gets no null.
    return &m_view.MarkerCollections();
}

double CMapViewPreferenceObjects::GetViewAngle() const
{
    return m_view.GetViewAngle();
}

double CMapViewPreferenceObjects::GetMinViewAngle() const
{
    return m_view.GetMinViewAngle();
}

double CMapViewPreferenceObjects::GetMaxViewAngle() const
{
    return m_view.GetMaxViewAngle();
}

void CMapViewPreferenceObjects::SetViewAngle(double angle, bool animated)
{
    m_view.SetViewAngle(angle, animated);
}

double CMapViewPreferenceObjects::GetRotationAngle() const
{
    return m_view.GetRotationAngle();
}

void CMapViewPreferenceObjects::SetRotationAngle(double angle)
{
    m_view.SetRotationAngle(angle);
}

int CMapViewPreferenceObjects::EnableTouchGestures(int gestures, bool enable)
{
    return m_view.EnableTouchGestures(gestures, enable);
}

int CMapViewPreferenceObjects::GetTouchGesturesStates() const
{
    return m_view.GetTouchGesturesStates();
}

// Replaces the whole mask, while EnableTouchGestures changes the given bits alone. The view
// answers 0 both when the mask is applied and when it is queued for later.
int CMapViewPreferenceObjects::SetTouchGesturesStates(int states)
{
    return m_view.SetTouchGesturesStates(states);
}

// The view answers -15 and stores nothing when either coordinate lies outside 0 up to, but not
// including, 1.
int CMapViewPreferenceObjects::SetCameraFocus(const qor::XyType<float>& focus)
{
    return m_view.SetCameraFocus(focus);
}

qor::XyType<float> CMapViewPreferenceObjects::GetCameraFocus() const
{
    return m_view.GetCameraFocus();
}

void CMapViewPreferenceObjects::SetFollowPositionZoomLevel(int zoomLevel, int durationMs)
{
    m_view.SetFollowPositionZoomLevel(zoomLevel, durationMs);
}

} // namespace qorImpl

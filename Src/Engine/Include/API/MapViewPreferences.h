#pragma once
// The preferences of one map view as its host reaches them: the objects the view keeps for its
// whole life (what it shows and how it follows the position), and the camera values it keeps.
#include <API/Geometry.h>
#include <API/LandmarkStoresCollection.h>
#include <API/MapViewMarkerCollections.h>
#include <API/MapViewPathCollection.h>
#include <API/RouteCollection.h>

namespace qor {

// How the view behaves while it follows the position.
class IFollowPositionPreferences {
public:
    virtual ~IFollowPositionPreferences() = default;
    // The point the followed position is shown at, in fractions of the view; an API result.
    virtual int SetCameraFocus(const XyType<float>& focus) { return (void)focus, -45; }
    virtual XyType<float> GetCameraFocus() const { return {0.f, 0.f}; }
    // The zoom level while following, reached over durationMs.
    virtual void SetFollowPositionZoomLevel(int zoomLevel, int durationMs) { (void)zoomLevel, (void)durationMs; }
};

// Each object is owned by the map view and lives as long as it.
class IMapViewPreferences {
public:
    virtual ~IMapViewPreferences() = default;
    // The view (tilt) angle and its limits, and the map rotation, in degrees.
    virtual double GetViewAngle() const { return 0.0; }
    virtual double GetMinViewAngle() const { return 0.0; }
    virtual double GetMaxViewAngle() const { return 0.0; }
    virtual void SetViewAngle(double angle, bool animated) { (void)angle, (void)animated; }
    virtual double GetRotationAngle() const { return 0.0; }
    virtual void SetRotationAngle(double angle) { (void)angle; }
    // The touch gestures the view performs, as the scene view's gesture bits (pan 0x2000, pinch
    // 0x20000, rotate 0x40000, tilt 0x80000, ...); the setters answer an API result.
    virtual int EnableTouchGestures(int gestures, bool enable) { return (void)gestures, (void)enable, -45; }
    virtual int GetTouchGesturesStates() const { return 0; }
    virtual int SetTouchGesturesStates(int states) { return (void)states, -45; }
    virtual ILandmarkStoresCollection* LandmarkStores() = 0;
    virtual IMapViewRouteCollection* RoutesCollection() = 0;
    virtual IMapViewPathCollection* PathCollection() = 0;
    virtual IMapViewMarkerCollections* MarkerCollections() = 0;
    virtual IFollowPositionPreferences* GetFollowPositionPreferences() = 0;
};

} // namespace qor

#pragma once
// A drawing surface of a screen and its listener; a map view is the canvas that shows the map.
// The operations answer neutral values here (-45: not available) so that an object of another kind
// may stand for a canvas; the engine's canvas implements them.
#include <API/ApiObject.h>
#include <API/ApiObjectRef.h>
#include <API/Geometry.h>
#include <API/Keys.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Route.h>

#include <functional>
#include <tuple>

namespace qor {

class IDataBuffer;
class IIcon;
class IOpenGLContext;
class ICamera;
class ICoordinates;
class IScreen;
class IString;
class IMapSceneObject;
class IMapView;
class IMapViewPreferences;
class IGeographicArea;
class IRouteInstruction;
class Canvas;

enum EAnimation : int;
enum ETrackingPositionMode : int;
enum EMapViewPerspective : int;
// 0 the whole routes, 1 where they differ.
enum ERouteDisplayMode : int;

// Touch and render notices of a canvas; every one may be left out.
class ICanvasListener {
public:
    virtual ~ICanvasListener() = default;
    virtual void onReady() {}
    virtual void onRender(const IOpenGLContext& context) { (void)context; }
    virtual void onViewportResized(const RectType<int>& viewport) { (void)viewport; }
    virtual void onPointerDown(long id, const XyType<int>& pos) { (void)id, (void)pos; }
    virtual void onPointerMove(long id, const XyType<int>& pos) { (void)id, (void)pos; }
    virtual void onPointerUp(long id, const XyType<int>& pos) { (void)id, (void)pos; }
    virtual void onAllTouchesUp() {}
    virtual void onTouch(const XyType<int>& pos) { (void)pos; }
    virtual void onLongDown(const XyType<int>& pos) { (void)pos; }
    virtual void onDoubleTouch(const XyType<int>& pos) { (void)pos; }
    virtual void onTwoTouches(const XyType<int>& pos) { (void)pos; }
    virtual void onTwoDoubleTouches(const XyType<int>& pos) { (void)pos; }
    virtual void onMove(const XyType<int>& from, const XyType<int>& to) { (void)from, (void)to; }
    virtual void onTouchMove(const XyType<int>& from, const XyType<int>& to) { (void)from, (void)to; }
    virtual void onSwipe(int dx, int dy, double speed) { (void)dx, (void)dy, (void)speed; }
    virtual void stopSwipe() {}
    virtual void onPinchSwipe(const XyType<int>& center, double zoomSpeed, double rotateSpeed)
    {
        (void)center, (void)zoomSpeed, (void)rotateSpeed;
    }
    virtual void onPinch(const XyType<int>& start1, const XyType<int>& start2, const XyType<int>& end1,
                         const XyType<int>& end2, const XyType<int>& center)
    {
        (void)start1, (void)start2, (void)end1, (void)end2, (void)center;
    }
    virtual void onShove(double angle, const XyType<int>& start, const XyType<int>& end, const XyType<int>& center)
    {
        (void)angle, (void)start, (void)end, (void)center;
    }
    virtual void onTouchPinch(const XyType<int>& start1, const XyType<int>& start2, const XyType<int>& end1,
                              const XyType<int>& end2)
    {
        (void)start1, (void)start2, (void)end1, (void)end2;
    }
};

class ICanvas : public ApiObjectRef<Canvas> {
public:
    virtual ~ICanvas() = default;
    // Places the canvas on screen; area is x, y, width, height as fractions of the screen, y from
    // the top. 0 (perhaps completed at the screen's next frame), -15 out of range, -35 unchanged.
    virtual int AttachRenderingArea(const IScreen& screen, RectType<float> area) { return (void)screen, (void)area, -45; }
    virtual void DetachRenderingArea() {}
    // Whether the canvas's view took the key.
    virtual bool HandleKeyboardEvent(EKey key, EKeyAction action) { return (void)key, (void)action, false; }
    // New edges in fractions of the screen: 0, -2 detached, -15 out of range, -35 unchanged.
    virtual int Resize(float left, float top, float right, float bottom)
    {
        return (void)left, (void)top, (void)right, (void)bottom, -45;
    }
    virtual IScreen* GetScreen() const { return nullptr; }
    // In screen pixels with the origin at the bottom left.
    virtual RectType<int> GetViewport() const { return {}; }
    // In fractions of the screen, y from the top.
    virtual RectType<float> GetViewportF() const { return {}; }
    virtual int CaptureAsImage(const IString& path, const RectType<int>& area) { return (void)path, (void)area, -45; }
    virtual int CaptureAsImage(IDataBuffer& out, const RectType<int>& area) { return (void)out, (void)area, -45; }
    virtual int CaptureAsImage(IIcon*& out, const RectType<int>& area) { return (void)out, (void)area, -45; }
    // A plain canvas is no map view.
    virtual const IMapView* GetMapView() const { return nullptr; }
    virtual IMapView* GetMapView() { return nullptr; }
    virtual int GetMapViewVer() const { return 0; }
    virtual void Release() = 0;
};

// The position adjustment a tracking view applies to each position it follows.
using PositionAdjustFn = void (*)(double& lat, double& lon);

class IMapView : public virtual ICanvas {
public:
    const IMapView* GetMapView() const override { return this; }
    IMapView* GetMapView() override { return this; }
    int GetMapViewVer() const override { return 1; }

    using ICanvas::AttachRenderingArea;
    // Places the view on screen, drawn through camera; area as ICanvas's. 0, -15 out of range,
    // -35 unchanged.
    virtual int AttachRenderingArea(const IScreen& screen, const ICamera& camera, RectType<float> area)
    {
        return (void)screen, (void)camera, (void)area, -45;
    }

    // The running camera animation: skipped (to its end with true), and whether one runs.
    virtual void SkipAnimation(bool jumpToDestination) { (void)jumpToDestination; }
    virtual bool IsAnimationInProgress() const { return false; }
    // The largest levels on the API's (0..98) and the slippy-map (0..24) scales.
    virtual int MaxZoomLevel() const { return 0; }
    virtual double MaxSlippyZoomLevel() const { return 0.0; }
    // Zooms about the screen point on the slippy-map scale; an API result.
    virtual int SetSlippyZoomLevel(const XyType<int>& point, double zoomLevel, int durationMs)
    {
        return (void)point, (void)zoomLevel, (void)durationMs, -45;
    }
    virtual double GetSlippyZoomLevel() const { return 0.0; }
    // Follows object (null: the default position tracker) at zoomLevel (-1: the view's) and, when
    // given, *viewAngle; position moves each followed position. An API result.
    virtual int StartFollowingPosition(EAnimation animation, Listener<IProgressListener> listener, int zoomLevel,
                                       double* viewAngle, int durationMs, IMapSceneObject* object,
                                       std::function<void(double&, std::tuple<double, double, double>&)> position)
    {
        return (void)animation, (void)listener, (void)zoomLevel, (void)viewAngle, (void)durationMs, (void)object,
               (void)position, -45;
    }
    // With restoreView the camera's heading and pitch from before following come back.
    virtual void StopFollowingPosition(bool restoreView) { (void)restoreView; }
    virtual int RestoreFollowingPosition(EAnimation animation, Listener<IProgressListener> listener, int durationMs)
    {
        return (void)animation, (void)listener, (void)durationMs, -45;
    }
    // With includeManuallyAdjusted also while a gesture moved the following camera.
    virtual bool IsFollowingPosition(bool includeManuallyAdjusted) const
    {
        return (void)includeManuallyAdjusted, false;
    }
    // Centrings on an area's bounding box, a route instruction's turn, a route and a list of routes
    // (an empty rectangle: the view's focus viewport); each an API result.
    virtual int CenterOnArea(const IGeographicArea& area, int zoomLevel, const XyType<int>& point,
                             EAnimation animation, Listener<IProgressListener> listener, int durationMs)
    {
        return (void)area, (void)zoomLevel, (void)point, (void)animation, (void)listener, (void)durationMs, -45;
    }
    virtual int CenterOnRouteInstruction(const IRouteInstruction& instruction, const double* viewAngle, int zoomLevel,
                                         const XyType<int>& point, EAnimation animation,
                                         Listener<IProgressListener> listener, int durationMs)
    {
        return (void)instruction, (void)viewAngle, (void)zoomLevel, (void)point, (void)animation, (void)listener,
               (void)durationMs, -45;
    }
    virtual int CenterOnRoute(const IRoute& route, const RectType<int>& area, EAnimation animation,
                              Listener<IProgressListener> listener, int durationMs)
    {
        return (void)route, (void)area, (void)animation, (void)listener, (void)durationMs, -45;
    }
    virtual int CenterOnRoutes(const IList<IRoute>& routes, const RectType<int>& area, EAnimation animation,
                               Listener<IProgressListener> listener, ERouteDisplayMode mode, int durationMs)
    {
        return (void)routes, (void)area, (void)animation, (void)listener, (void)mode, (void)durationMs, -45;
    }
    // The WGS84 position under the cursor; an API result.
    virtual int CursorWgsPosition(ICoordinates& out) const { return (void)out, -45; }
    // The cursor (selection) point in logical pixels; setting it selects what lies under it.
    virtual int GetCursorScreenPosition(XyType<int>& out) const { return (void)out, -45; }
    virtual int SetCursorScreenPosition(const XyType<int>& point) { return (void)point, -45; }
    // Between logical screen pixels (origin top left) and WGS84; API results.
    virtual int TransformScreenToWgs(ICoordinates& out, const XyType<int>& point) const
    {
        return (void)out, (void)point, -45;
    }
    virtual int TransformWgsToScreen(XyType<int>& out, const ICoordinates& coordinates) const
    {
        return (void)out, (void)coordinates, -45;
    }
    // Moves the camera so that the coordinates appear at point ((0, 0): the cursor); an angle
    // applies only when given; following stops first. An API result.
    virtual int CenterOnCoordinates(const ICoordinates& coordinates, const double* mapAngle, const double* viewAngle,
                                    int zoomLevel, const XyType<int>& point, EAnimation animation,
                                    Listener<IProgressListener> listener, int durationMs)
    {
        return (void)coordinates, (void)mapAngle, (void)viewAngle, (void)zoomLevel, (void)point, (void)animation,
               (void)listener, (void)durationMs, -45;
    }
    virtual int Rotate(const XyType<int>& center, double angle, EAnimation animation,
                       Listener<IProgressListener> listener, int duration)
    {
        return (void)center, (void)angle, (void)animation, (void)listener, (void)duration, 0;
    }
    // Zooms about the screen point center ((0, 0): the view's centre) to a level of 0..98; 0 or a
    // negative result.
    virtual int SetZoomLevel(const XyType<int>& center, int zoomLevel, int duration) = 0;
    // The current level of 0..98.
    virtual int GetZoomLevel() const = 0;
    virtual int StartTrackingPosition(EAnimation animation, Listener<IProgressListener> listener,
                                      ETrackingPositionMode mode, int zoomLevel, IMapSceneObject* tracker,
                                      PositionAdjustFn adjust)
    {
        return (void)animation, (void)listener, (void)mode, (void)zoomLevel, (void)tracker, (void)adjust, 0;
    }
    virtual void StopTrackingPosition() {}
    virtual bool IsTrackingPosition() { return false; }
    virtual int GetMapZoomLevel() { return 0; }
    virtual int GetMapSlippyZoomLevel() { return 0; }
    virtual void SetMapZoomLevel(int level, XyType<int> center, int duration) { (void)level, (void)center, (void)duration; }
    virtual void SetMapSlippyZoomLevel(int level, XyType<int> center, int duration)
    {
        (void)level, (void)center, (void)duration;
    }
    virtual double GetMapTiltAngle() { return 0.0; }
    virtual double GetMapHeadingAngle() { return 0.0; }
    virtual void SetMapTiltAngle(double angle, int duration) { (void)angle, (void)duration; }
    virtual void SetMapHeadingAngle(double angle, int duration) { (void)angle, (void)duration; }
    virtual EMapViewPerspective GetMapPerspective() { return static_cast<EMapViewPerspective>(0); }
    virtual void SetMapPerspective(EMapViewPerspective perspective, int duration) { (void)perspective, (void)duration; }
    // The routes under the cursor after the last selection (owned by the view); null when none.
    virtual const IList<IRoute>* RoutesCursorSelection() const { return nullptr; }
    // The view's preferences, owned by the view; null for a view that keeps none.
    virtual IMapViewPreferences* Preferences() { return nullptr; }
    // An optional feature's interface, owned by the view, by its number (API/MapViewExtensions.h):
    // kMapViewExtensionsFeature gives an IMapViewExtensions*, kMapViewControlsFeature an
    // IMapControls*; null for a feature the view lacks.
    virtual void* GetMapFeature(int id) { return (void)id, nullptr; }
};

class Canvas : public ApiObject<ICanvas, false>, public std::enable_shared_from_this<Canvas> {
public:
    Canvas(ICanvas* adopted, AdoptTag tag) : ApiObject<ICanvas, false>(adopted, tag) {}
};

class MapView : public Canvas {
public:
    using Canvas::Canvas;
    // Zooms the view; the level in force before the call, or the view's negative result (-11
    // when the handle holds no map view).
    int setZoomLevel(int zoomLevel, int duration, XyType<int> center);
};

} // namespace qor

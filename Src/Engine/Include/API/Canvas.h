#pragma once
// A drawing surface of a screen and its listener; a map view is the canvas that shows the map.
// Only the operations with defaults are here so far; the screen layer adds the rest.
#include <API/Geometry.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>

namespace qor {

class IOpenGLContext;
class IMapSceneObject;
class IMapView;

enum EAnimation : int;
enum ETrackingPositionMode : int;
enum EMapViewPerspective : int;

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

class ICanvas {
public:
    virtual ~ICanvas() = default;
    // A plain canvas is no map view.
    virtual IMapView* GetMapView() { return nullptr; }
    virtual const IMapView* GetMapView() const { return nullptr; }
    virtual int GetMapViewVer() const { return 0; }
};

// The position adjustment a tracking view applies to each position it follows.
using PositionAdjustFn = void (*)(double& lat, double& lon);

class IMapView : public virtual ICanvas {
public:
    IMapView* GetMapView() override { return this; }
    const IMapView* GetMapView() const override { return this; }
    int GetMapViewVer() const override { return 1; }

    virtual int Rotate(const XyType<int>& center, double angle, EAnimation animation,
                       Listener<IProgressListener> listener, int duration)
    {
        return (void)center, (void)angle, (void)animation, (void)listener, (void)duration, 0;
    }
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
};

} // namespace qor

#pragma once
// The interface through which the screen, the main controller, the map view of the API and the
// camera code drive one rectangular view: style, zoom and camera control, coordinate transforms,
// picking, labels, gestures, debugging switches and the frame's hooks. Operations with a body here
// are the defaults a view may keep; the virtual operations keep this slot order.
#include <API/Keys.h>
#include <Sphere/ICameraView.h>
#include <Sphere/IGraphicObject.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

class C3DCameraView;
class ICamera;
class ICameraMovementEventCompletedCallback;
class ICameraTrackingObserver;
class ILabelItem;
class ILayerCustomization;
class ISceneNode;
class ITouchControllerObserver;
class IViewListener;
class NCScreenRenderer;
struct TMapLinkCurrentWidths;
struct TSymbolProperties;
namespace dp {
class CDataProvider;
class ITileObject;
} // namespace dp
namespace pz {
class Offscreen;
} // namespace pz
namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer

class IView : public pzAlloc {
public:
    // The bits of a camera view's touch-gesture mask; each gesture tests its own before it acts.
    // 0 and 1 stand for the empty and the full set where the mask is set.
    enum touchGestures : unsigned int {
        eGesturesNone = 0x0,
        eGesturesAll = 0x1,
        ePointerMove = 0x20,
        ePointerUp = 0x40,
        eTouchStopsDemo = 0x100,
        eLongDown = 0x200,
        eDoubleTouchZoomIn = 0x400,
        eTwoPointersTouchZoomOut = 0x800,
        eTwoPointersDoubleTouch = 0x1000,
        ePan = 0x2000,
        eTouchMoveZoom = 0x4000,
        ePanEnableVelocity = 0x8000,
        ePinchEnableVelocity = 0x10000,
        ePinch = 0x20000,
        eRotate = 0x40000,
        eTilt = 0x80000,
        eTouchPinch = 0x100000,
        eTiltOnTouchShove = 0x400000,
        eRotateEnableVelocity = 0x800000,
        // Master switch: while clear the scene view ignores every touch callback.
        eTouchGestures = 0x80000000u,
    };

    // Detail levels of a scene view's culler and vertical field of view.
    enum eViewDetail : int {
        eViewDetailLow = 0,
        eViewDetailMedium = 1,
        eViewDetailHigh = 2,
    };

    virtual ~IView() = default;

    virtual int SetStyleFromProtoFile(char16_t const* path, bool reload, unsigned long* error) = 0;
    virtual int SetStyleFromProtoBuffer(unsigned char const* data, int size, unsigned long* error) = 0;
    // The next frame is drawn again although the scene did not change.
    virtual void SetForceRedrawFlag() = 0;
    virtual float GetAltitudeForZoomLevel(float level, bool directional) const = 0;
    virtual float GetZoomLevelForAltitude(float altitude, bool directional) const = 0;
    virtual float GetCurrentDirectionalZoomLevel() const = 0;
    virtual float GetTrackingZoomAspect() const = 0;
    virtual void SetCurrentDirectionalZoomLevel(float level, int duration, pz::Vec2<double>* anchor,
                                                ICameraMovementEventCompletedCallback* callback) = 0;
    virtual float GetCurrentZoomLevel(bool directional) const = 0;
    virtual void SetCurrentZoomLevel(float level, int duration, ICameraMovementEventCompletedCallback* callback,
                                     pz::Vec2<double>* anchor) = 0;
    virtual int AttachCamera(pz::shared_ptr<ICamera> camera) = 0;
    virtual int DetachCamera() = 0;
    virtual pz::shared_ptr<ICamera> GetCamera() const = 0;
    virtual pz::shared_ptr<C3DCameraView> GetCameraView() const = 0;
    virtual double GetSmallerFov() const = 0;
    virtual pz::Vec2<int> GetViewSizes() const = 0;
    virtual double GetViewAspect() const = 0;
    virtual int GetCameraID() const = 0;
    virtual int GetCameraViewID() const = 0;
    virtual pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& screen) = 0;
    virtual bool RemoveElementFromObject(unsigned long, unsigned int) { return false; }
    virtual bool MoveElementInsideObject(unsigned long, unsigned long, unsigned int) { return false; }
    virtual long CreateCustomElementInObject(ILayerCustomization const&, long, unsigned int) { return -1; }
    virtual pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& position) = 0;
    virtual bool GetWorldToScreenAndScreenToWorldFactorsForObject(float&, float&, unsigned int) const
    {
        return false;
    }
    // The next frame is drawn even when nothing else changed.
    virtual void SetForceUpdateFlag() = 0;
    virtual void SetForceReloadFlag() = 0;
    virtual void SetForceCollectFlag() = 0;
    // The tile culling runs again at the next frame.
    virtual void SetCullerUpdate() = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual void CloneView(pz::shared_ptr<IView> source) = 0;
    virtual void RegisterRenderUpdateListener(pz::function<void> listener) = 0;
    virtual bool ProjectLongLatToObjectSurface(pz::Vec2<double> const&, pz::Vec3<double>&, unsigned int)
    {
        return false;
    }
    virtual void GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                                  pz::function<void, ILabelItem*, unsigned int, unsigned int> found) = 0;
    virtual pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int> screen) = 0;
    virtual void ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int> visit) = 0;
    virtual void HighlightLabel(ILabelItem* label, bool highlight) = 0;
    virtual void GetVisibleObjectRectangleInScreen(pz::Envelope<int>&) {}
    virtual void CleanLabels() = 0;
    virtual int GetSelectedLayer(pz::Vec2<float> screen) = 0;
    virtual void Set2DBuildings(bool enabled) = 0;
    virtual void GetSelectedMapLayersID(pz::Vec2<int> from, pz::Vec2<int> to,
                                        pz::vector<pz::pair<unsigned int, pz::StringW>>& layers) = 0;
    virtual IGraphicObject::TCustomElementsMap* GetCustomElementsInObjectMap(unsigned int object) const = 0;
    virtual bool HideElementFromObject(bool, unsigned long, unsigned int) { return false; }
    virtual bool IsElementFromObjectHidden(unsigned long, unsigned int) { return false; }
    virtual bool GetLayersByTypeFromObject(char16_t const*, pz::vector<unsigned long>&, unsigned int)
    {
        return false;
    }
    virtual NCScreenRenderer* GetScreenRenderer() = 0;
    virtual void Pan(pz::Vec2<int> from, pz::Vec2<int> to) = 0;
    virtual void Pan(pz::Vec2<float> offset) = 0;
    virtual void LinearSwipe(int dx, int dy, double duration, ICameraMovementEventCompletedCallback* callback) = 0;
    virtual void LinearSwipe(float vx, float vy, ICameraMovementEventCompletedCallback* callback) = 0;
    virtual void RotatingZoomingPinchSwipe(pz::Vec2<int> centre, double rotation, double scale,
                                           ICameraMovementEventCompletedCallback* callback) = 0;
    // Whether a tilt (or its fallback) started.
    virtual bool AutoTilt(pz::Vec2<float> tilt, bool animated, double duration, int steps,
                          ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback) = 0;
    virtual bool IsPointLongLatDegVisibileOnScreen(pz::Vec2<double> const&, unsigned int) { return false; }
    virtual bool IsMoving() const = 0;
    virtual void SetCustomData(void* data, IViewListener* listener) = 0;
    virtual void* GetCustomData() const = 0;
    // The view's listener, or null (not owned).
    virtual IViewListener* GetListener() const { return nullptr; }
    virtual bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) = 0;
    virtual void RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>) {}
    virtual pz::shared_ptr<pz::Offscreen> GetTROLOffscreen() const { return {}; }
    // Whether the view draws the globe's diagnostic outlines and tile labels.
    virtual bool IsWireFrameMode() const { return false; }
    virtual void SetWireFrameMode(bool) {}
    virtual bool IsFreeze() const { return false; }
    virtual void SetFreeze(bool) {}
    virtual void SetScissorTestOffsets(float, float, float, float) {}
    virtual void GetScissorTestOffsets(float&, float&, float&, float&) const {}
    virtual bool IsNorthFixed() const = 0;
    virtual void SetNorthFixed() = 0;
    virtual void ClearNorthFixed() = 0;
    virtual int getOptimalTextureQuadSize() { return -1; }
    virtual void GetAdjustedLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>&) {}
    virtual bool GetLayerSymbolProperties(dp::CDataProvider const*, TSymbolProperties&, unsigned int) const
    {
        return false;
    }
    virtual void RegisterPreRenderCallback(pz::function<void>) {}
    virtual void RegisterTouchEventListener(ITouchControllerObserver*) {}
    virtual void UnregisterTouchEventListener(ITouchControllerObserver*) {}
    virtual void RegisterTouchTrackingListener(ICameraTrackingObserver*) {}
    virtual bool IsTouchGestureEnabled(IView::touchGestures gesture) const = 0;
    virtual int GetTouchGesturesStates() const = 0;
    virtual void SetTouchGesturesStates(int states) = 0;
    virtual void SetTouchGestureEnabledState(int gestures, bool enabled) = 0;
    virtual pz::vector<unsigned long> GetVisibleTilesList() const { return {}; }
    virtual pz::Envelope<int> GetVisibleTilesEnvelope() const { return pz::Envelope<int>(); }
    virtual void SetDrawFPS(bool, pz::Vec2<int> const&) {}
    virtual bool GetDrawFPS() const { return false; }
    virtual void ResetFPSStats() {}
    virtual void SetCullerDetail(eViewDetail) {}
    virtual void SetVerticalFOVDetail(eViewDetail) {}
    // How much the culler keeps of coarse detail: 0 lets the tiles skip building data far from the
    // view's zoom level.
    virtual eViewDetail GetCullerDetail() { return eViewDetailLow; }
    virtual void HideObjectFromView(ISceneNode*, bool) {}
    virtual bool IsObjectFromViewHidden(ISceneNode*) const { return false; }
    virtual bool GetCurrentPixeltoMetersConversion(float&, float) const { return false; }
    virtual int GetDPI() const { return 96; }
    virtual bool HasOverlayLayer(unsigned int) const { return false; }
    virtual void SetFocusViewport(pz::Envelope<int>) {}
    virtual void EnableTouchRotation(bool) {}
};

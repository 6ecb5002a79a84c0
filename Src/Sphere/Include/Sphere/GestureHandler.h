#pragma once
// GestureHandler: turns the touch controller's gestures and the scene view's drag, wheel and pick
// commands into motions of one view's camera. Each gesture checks its bit of the camera view's
// touch-gesture mask, asks whether it may take the camera from a flight or a tracking mode,
// picks the globe point under the finger and starts one camera operation. No lock: only its
// scene view calls it, under the engine's global lock.
#include <API/Keys.h>
#include <Sphere/ICameraView.h>

#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>

class C3DCameraView;
class CTouchController;
class Camera;
class ICameraMovementEventCompletedCallback;
class IGraphicObject;
class ISceneCore;
class ISceneNode;
class NCLabeller;
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class GestureHandler {
public:
    // The gesture that last drove the camera.
    enum TouchInputFunction : int {
        eNoInputFunction = 0,
        eOnTouch = 1,
        eOnLongDown = 2,
        eOnDoubleTouch = 3,
        eOnTwoPointersTouch = 4,
        eOnTwoPointersDoubleTouch = 5,
        eOnMove = 6,
        eOnTouchMove = 7,
        eOnSwipe = 8,
        eOnPinchSwipe = 9,
        eOnPinch = 10,
        eOnRotate = 11,
        eOnShove = 12,
        eOnTouchPinch = 13,
        eOnTouchRotate = 14,
        eOnTouchShove = 15,
        eLastInputFunction = 16,
    };
    // The names of TouchInputFunction by value.
    static const wchar_t* const eTouchInputFunction[eLastInputFunction + 1];

    using TCallback = ICameraMovementEventCompletedCallback;
    using easingType = ICameraView::easingType;

    GestureHandler() = default;
    // The gesture entry points are virtual so that a scene view's dispatch can be watched.
    virtual ~GestureHandler() = default;
    GestureHandler(const GestureHandler&) = delete;
    GestureHandler& operator=(const GestureHandler&) = delete;

    // Takes the view's references (none owned but the shared ones) and resets the grab state; may
    // run again on a resize or a camera change, keeping the key states and the histories.
    void Init(float width, float height, renderer::IRenderer* renderer, Camera* camera,
              pz::shared_ptr<C3DCameraView>& cameraView, ISceneCore* sceneCore,
              pz::shared_ptr<CTouchController>& touchController, renderer::IFontRenderer* fontRenderer,
              pz::shared_ptr<NCLabeller>& labeller);

    // The name of the current input function; out gets its value, or -1 when it is out of range.
    const wchar_t* GetTouchInputFunction(TouchInputFunction& out) const;
    const wchar_t* GetTouchInputFunction() const;
    double GetZoomFraction() const { return 0.1; }
    // 15 % of the angle, seen from the globe centre, of half the visible ground width.
    double GetAngleDegToRotateBasedOnAltitudeToSphere() const;
    // False when a tracking observer refuses to let the camera go; otherwise cancels a running
    // flight and returns true.
    bool OKToCancelFly() const;
    // Whether tilting by tiltDeg about point keeps the view above straight-down and the point
    // above its horizon.
    bool OKToTilt(double tiltDeg, pz::Vec3<double> point) const;

    // Casts the ray through the physical screen point; the hit object (or none) becomes the
    // camera's focus.
    virtual void PickSelect(float x, float y);
    pz::Vec3<double> GetSelectedPoint() const { return m_selectedPoint; }
    pz::Vec3<double> GetSelectedPoint2() const { return m_selectedPoint2; }

    virtual void OnPointerDown(long, pz::Vec2<int>) {}
    // Whether the pointer-move (pointer-up) bit is set.
    virtual bool OnPointerMove(long id, pz::Vec2<int> position);
    virtual bool OnPointerUp(long id, pz::Vec2<int> position);
    virtual void OnAllPointersUp() {}
    virtual void OnLongDown(pz::Vec2<int> position);
    virtual void OnePointerOnDoubleTouchZoomIn(pz::Vec2<int> pos, double factor, double durationMs,
                                               easingType easing);
    virtual void OnTwoPointersTouchZoomOut(pz::Vec2<int> pos, double factor, double durationMs, easingType easing);
    virtual void OnTwoPointersDoubleTouchAutoCenterEarth(pz::Vec2<int> pos);
    virtual void OneTouchPanOnMove(pz::Vec2<int> start, pz::Vec2<int> prev, pz::Vec2<int> cur);
    // Keeps the globe point first touched under the finger.
    void Pan(pz::Vec2<int> start, pz::Vec2<int> prev, pz::Vec2<int> cur);
    // (start x, start y, end x, end y); anything but 4 values does nothing.
    virtual void Pan(float* values, int count);
    // Inertia of a swipe of (dx, dy) pixels over the last 200 ms at speed mm/s.
    virtual void OnSwipe(int dx, int dy, double speedMmPerSec, TCallback* callback);
    // zoom -1, 0 or +1; twistSpeed signed, mm/s.
    virtual void OnPinchSwipe(pz::Vec2<int> centre, double zoom, double twistSpeed, TCallback* callback);
    void RotatingSwipeAboutRadiusThrough2DSurfaceIntersection(pz::Vec2<int> pos, double angleRad, double durationMs,
                                                              easingType easing, TCallback* callback) const;
    // False when nothing is under screenPos.
    virtual bool AutoTilt(pz::Vec2<float> screenPos, bool level, bool stepwise, double angleRad, int durationMs,
                  easingType easing, TCallback* callback);
    // False only for an angle that is not a number: otherwise it tilts or, failing that, centres.
    virtual bool AutoTiltCenterScrPos(bool level, double angleRad, int durationMs, easingType easing,
                                      TCallback* callback);
    virtual void OneTouchMoveZoomInOut(pz::Vec2<int> prev, pz::Vec2<int> cur);
    // values: wheel delta, unused, cursor x, cursor y from the bottom; fewer than 4 do nothing.
    virtual void RotatingPowerZoomForwardInCursorDirection(int count, float* values, bool flag);
    virtual void PowerZoomForwardInCursorDirection(int count, float* values);

    // --- two fingers ---
    // p1, p2 touch-down points; p3, p4 before this event; p5, p6 now; p7 the twist pivot
    // ((-1, -1) none, (0, 0) the midpoint of p3 and p4).
    virtual void TranslateRotateScale(pz::Vec2<int> p1, pz::Vec2<int> p2, pz::Vec2<int> p3, pz::Vec2<int> p4,
                              pz::Vec2<int> p5, pz::Vec2<int> p6, bool noPivot, pz::Vec2<int> p7);
    // a the touch-down midpoint, b the midpoint about 100 ms ago, c now.
    virtual void TwoTouchPointOnShove(double, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c);
    void OnTiltOnTouchShove(double, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c);
    virtual void OneTouchPinch(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>);

    // --- keyboard ---
    // Records the key's action and runs the command of the key; the result carries no meaning.
    // Every event that reaches the arrow, orbit-drive and held-key commands makes one step, the
    // release included; only Home and End look at the action.
    virtual bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action);
    // The last recorded action of the key is not a release; a key never seen is not held.
    bool IsKeyPressed(qor::EKey key) const;
    // Replaces the view's queue by the scripted tour of the globe and starts it.
    void CameraFlyDemo() const;

    // --- diagnostic text overlay ---
    // Pushes the three matrix stacks; pixelMode maps x to [0, width] and y to [0, height] from
    // the top-left corner of the viewport.
    void Set2DDrawMode(bool pixelMode) const;
    void Clear2DDrawMode() const;
    // Five lines of camera diagnostics near the top-left corner.
    void DrawDebugInfo() const;
    // Kept for its callers' sake; writes nothing.
    void WriteAppendToFile(const char*) const {}

    float m_viewWidth = 0, m_viewHeight = 0;
    renderer::IRenderer* m_renderer = nullptr;
    Camera* m_camera = nullptr;
    pz::shared_ptr<C3DCameraView> m_cameraView;
    ISceneCore* m_sceneCore = nullptr;
    pz::shared_ptr<CTouchController> m_touchController;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    pz::shared_ptr<NCLabeller> m_labeller;
    pz::map<qor::EKey, qor::EKeyAction> m_keyStates;
    pz::deque<pz::pair<unsigned long, double>> m_moveHistory;
    pz::Vec3<double> m_shoveAxis, m_shovePivot;
    double m_lastTwistAngle = 0;
    bool m_twistLocked = false;
    double m_trackingDistance = 0;
    TouchInputFunction m_inputFunction = eNoInputFunction;
    bool m_regrab = true;
    uint64 m_lastPanRotateTime = 0;
    uint64 m_lastKeyCommandTime = 0;
    uint64 m_lastZoomTime = 0;
    bool m_fingerMissing = false;
    pz::Vec2<int> m_gestureStart{-1, -1}, m_gestureStart2{-1, -1};
    uint64 m_touchMoveCount = 0;
    pz::Vec2<int> m_lastTouchMovePos;
    pz::Vec2<float> m_grabScreenPos, m_grabScreenPos2;
    ISceneNode* m_focusObject = nullptr;
    pz::Quat<double> m_startOrientation{0.0, 0.0, 0.0, 1.0};
    pz::Vec3<double> m_startPosition;
    pz::Vec3<double> m_selectedPoint;
    pz::Vec3<double> m_selectedPoint2;
    pz::Vec3<double> m_midPoint, m_pivotPoint;
    pz::Vec3<double> m_startRight;
    double m_grabRadius = 1.0;
    double m_grabDistance = 0;
    int m_missingFinger = 0;
    bool m_zoomInBlocked = false;
    int m_lastCommand = 0;
    bool m_lastPickHit = false;

private:
    void ArrowKey(qor::EKey key);
    void TrackingArrowKey(qor::EKey key);
    void OrbitDriveKey(qor::EKey key);
    void HeldKeyCommand();
    void HomeEndKey(qor::EKey key, qor::EKeyAction action);
    // A 400 ms eased rotation of the camera by angleDeg about the line through point along axis.
    void Rotate(const pz::Vec3<double>& axis, const pz::Vec3<double>& point, double angleDeg) const;
    bool Enabled(unsigned int bit) const;
    bool Tracking() const;
    // Asks the first tracking observer; limits start as (0, 0). True without an observer.
    bool AskTracking(int request, pz::pair<double, double>& limits) const;
    // The ray through a screen point into the scene: the hit and its object (null when none).
    bool Pick(pz::Vec2<float> pixel, pz::Vec3<double>& hit, IGraphicObject*& object) const;
    // The point at distance along the ray through pixel.
    pz::Vec3<double> RayPoint(pz::Vec2<float> pixel, double distance) const;
    // Appends (now, value) to the step history: n gets the signed length of the newest run of
    // same-sign steps and rate that length per second of its age.
    void AddStep(uint64 now, double value, int& n, double& rate);
    // The tap zooms' common part: towards the picked point, or the view centre over the sky.
    void TapZoom(pz::Vec2<int> pos, double factor, int durationMs, easingType easing);
    // Milliseconds since the last zoom, 0 when the clock went back.
    uint64 SinceLastZoom(uint64 now) const { return now >= m_lastZoomTime ? now - m_lastZoomTime : 0; }
    // The pinch's scale-and-translate part; false when the step was dropped and the camera restored.
    bool PinchScale(const pz::Vec2<int>& p5, const pz::Vec2<int>& p6, double prevDist, double curDist, double s,
                    const pz::Vec3<double>& centre, const pz::Vec3<double>& position,
                    const pz::Quat<double>& orientation);
};

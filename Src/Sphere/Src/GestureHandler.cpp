/*
 * Turns touch, swipe, pinch and wheel input into moves of the camera around the focused globe. A
 * gesture typically passes Enabled and then OKToCancelFly, which also stops a running flight,
 * before it records its kind in m_inputFunction and moves the camera. Pan sets the camera directly
 * or through m_cameraView, while swipes, tilts and zooms are handed to m_cameraView with a
 * duration and an easing. Picks and pans share the grab state (m_selectedPoint, m_grabRadius,
 * m_focusObject), and both continuous zooms share m_moveHistory and m_lastZoomTime. Init has to
 * run first, since the handlers use the pointers and times it stores.
 */
#include <Sphere/GestureHandler.h>

#include "GestureHandlerMath.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/IView.h>
#include <Sphere/TouchHandler.h>

#include <Platform/Math/Geometry3D.h>
#include <Platform/Math/SaturatingCast.h>

#include <algorithm>
#include <cmath>

using namespace gesture;

// Indexed directly by the value of m_inputFunction, so the order of the names must follow the
// enum. The extra entry makes eLastInputFunction itself a valid index.
const wchar_t* const GestureHandler::eTouchInputFunction[eLastInputFunction + 1] = {
    L"eNoInputFunction",   L"eOnTouch",        L"eOnLongDown",    L"eOnDoubleTouch",
    L"eOnTwoPointersTouch", L"eOnTwoPointersDoubleTouch", L"eOnMove", L"eOnTouchMove",
    L"eOnSwipe",           L"eOnPinchSwipe",   L"eOnPinch",       L"eOnRotate",
    L"eOnShove",           L"eOnTouchPinch",   L"eOnTouchRotate", L"eOnTouchShove",
    L"eLastInputFunction",
};

namespace {

// Below this altitude a pan keeps its grab when the finger slips off the globe: close to the
// ground the grabbed point is worth keeping, high up a fresh grab is the better guess.
constexpr double kKeepGrabBelowMeters = 8848.0;

// The damping shared by the swipe and the pinch-swipe: fast flicks grow only logarithmically.
double Damped(double v)
{
    double g = std::log10(v + 10) * std::pow(std::log(v + 2.719), 2);
    // At v = 0 the curve gives about 1, so below 1 it is lowered by 1 to let slow speeds fade to
    // nothing: 0.5 gives about 0.4.
    if (v < 1 && g > 1)
        g -= 1;
    // The curve lies above v for moderate speeds, so the smaller of the two is taken and damping
    // never speeds a flick up. An input of 100 comes out as about 44.
    return std::min(v, g);
}

} // namespace

// Stores the collaborators and puts the gesture state at rest. m_regrab starts as true, so the
// first pan takes a fresh grab instead of using an unset start position or orientation.
void GestureHandler::Init(float width, float height, renderer::IRenderer* renderer, Camera* camera,
                          pz::shared_ptr<C3DCameraView>& cameraView, ISceneCore* sceneCore,
                          pz::shared_ptr<CTouchController>& touchController, renderer::IFontRenderer* fontRenderer,
                          pz::shared_ptr<NCLabeller>& labeller)
{
    m_viewWidth = width;
    m_viewHeight = height;
    m_renderer = renderer;
    m_camera = camera;
    m_cameraView = cameraView;
    m_sceneCore = sceneCore;
    m_touchController = touchController;
    m_fontRenderer = fontRenderer;
    m_labeller = labeller;
    m_focusObject = nullptr;
    m_grabRadius = 1.0;
    m_zoomInBlocked = false;
    m_lastTwistAngle = 0;
    m_inputFunction = eNoInputFunction;
    m_regrab = true;
    m_lastPanRotateTime = 0;
    m_lastKeyCommandTime = 0;
    m_lastZoomTime = 0;
    m_gestureStart = pz::Vec2<int>(-1, -1);
    m_gestureStart2 = pz::Vec2<int>(-1, -1);
    m_lastPickHit = false;
}

const wchar_t* GestureHandler::GetTouchInputFunction(TouchInputFunction& out) const
{
    // Guards the table index below. An out-of-range value yields -1 and a fixed text, so callers
    // get a printable string in either case.
    if (m_inputFunction < eNoInputFunction || m_inputFunction > eLastInputFunction) {
        out = TouchInputFunction(-1);
        return L"inputFunctionOutOfRange";
    }
    out = m_inputFunction;
    return eTouchInputFunction[m_inputFunction];
}

const wchar_t* GestureHandler::GetTouchInputFunction() const
{
    TouchInputFunction unused;
    return GetTouchInputFunction(unused);
}

// Also serves as the null check for m_cameraView: a handler that got true here may use the view
// without testing it again. It says nothing about m_camera, which OKToCancelFly tests.
bool GestureHandler::Enabled(unsigned int bit) const
{
    return m_cameraView && m_cameraView->IsTouchGestureEnabled(int(bit));
}

bool GestureHandler::Tracking() const { return m_camera->IsTrackingMode(true); }

// Only the first observer is asked. With none registered, or a null first entry, the request
// counts as granted and the limits stay at zero.
bool GestureHandler::AskTracking(int request, pz::pair<double, double>& limits) const
{
    limits = pz::pair<double, double>(0.0, 0.0);
    pz::vector<ICameraTrackingObserver*>& observers = m_camera->GetTrackTouchControllers();
    if (observers.empty() || !observers[0])
        return true;
    return observers[0]->OnTrackingModeRequest(ICameraTrackingObserver::ERequest(request), limits);
}

// More than a query: when it returns true it has already cancelled the current flight. Call it
// only when the gesture is really about to act, and after the cheaper Enabled test. While the
// camera tracks something, the observer may refuse, and then the flight goes on untouched.
bool GestureHandler::OKToCancelFly() const
{
    if (!m_camera || !m_cameraView)
        return false;
    if (Tracking() && !m_camera->GetTrackTouchControllers().empty()) {
        pz::pair<double, double> limits;
        if (!AskTracking(ICameraTrackingObserver::eLeaveFollowedPosition, limits))
            return false;
    }
    m_cameraView->FlyToCancel();
    return true;
}

// Tells whether a tilt by tiltDeg about the given surface point keeps the view within bounds. A
// tilt of 0 gives false, as there is nothing to do.
bool GestureHandler::OKToTilt(double tiltDeg, pz::Vec3<double> point) const
{
    const pz::Vec3<double> P = m_camera->GetPosition(), f = m_camera->GetForwardVector(),
                           u = m_camera->GetUpVector();
    double radius = 1;
    const pz::Vec3<double> C = m_camera->GetFocusedObj(radius);
    const pz::Vec3<double> n = Unit(point - C);
    const double a1 = Angle(C - P, u), a2 = Angle(n, -f), a3 = Angle(n, u);
    const double t = Rad(tiltDeg);
    // Looking straight down, the up vector is at 90 degrees to the direction of the globe's
    // centre, and the angle grows as the view rises to the horizon. With a1 at 120 degrees, a tilt
    // of -30 lands on 90 and is refused, while -20 passes on to the next test.
    if (a1 + t <= M_PI / 2)
        return false;
    if (tiltDeg < 0)
        return a3 - t <= M_PI / 2;
    if (tiltDeg > 0)
        return a2 + t <= M_PI / 2;
    return false;
}

// Returns 0.15 of the angle whose tangent is half the visible ground width in sphere radii, so a
// step turns the globe less the closer the camera is. The 25 metre floor keeps the step from
// shrinking to zero at the surface.
double GestureHandler::GetAngleDegToRotateBasedOnAltitudeToSphere() const
{
    double pixels = 0;
    const double fov = m_cameraView->GetSmallerFov(pixels);
    const double h = std::max(25.0, m_camera->GetAltitudeMetersToFocusedSphereSurface());
    return 0.15 * Deg(std::atan(CameraUtils::metersToSphereRadii(std::tan(Rad(fov) * 0.5) * h)));
}

// Casts the ray through the pixel into the scene. The object is cleared first, so it is null on an
// early return. Callers test the object as well as the result where they need its centre.
bool GestureHandler::Pick(pz::Vec2<float> pixel, pz::Vec3<double>& hit, IGraphicObject*& object) const
{
    object = nullptr;
    if (!m_sceneCore || !m_cameraView)
        return false;
    pz::Vec3<double> nearPoint, farPoint;
    m_cameraView->GetRay(pixel, nearPoint, farPoint);
    return m_sceneCore->CalcIntersection(nearPoint, farPoint, hit, object, m_cameraView.get());
}

pz::Vec3<double> GestureHandler::RayPoint(pz::Vec2<float> pixel, double distance) const
{
    pz::Vec3<double> nearPoint, farPoint, point = m_camera->GetPosition();
    m_cameraView->GetRay(pixel, nearPoint, farPoint, distance, point);
    return point;
}

// Unlike Pan, which keeps its old focus when a pick finds no object, this passes a null object on,
// so a tap on the sky clears the focus. m_grabRadius then keeps its last value.
void GestureHandler::PickSelect(float x, float y)
{
    IGraphicObject* object = nullptr;
    m_lastPickHit = Pick(pz::Vec2<float>(x, y), m_selectedPoint, object);
    if (object)
        m_grabRadius = (m_selectedPoint - object->GetCenter()).Length();
    m_camera->SetFocusObject(object);
    m_focusObject = object;
    m_camera->ForceRefresh();
}

bool GestureHandler::OnPointerMove(long, pz::Vec2<int>) { return Enabled(IView::ePointerMove); }

bool GestureHandler::OnPointerUp(long, pz::Vec2<int>) { return Enabled(IView::ePointerUp); }

void GestureHandler::OnLongDown(pz::Vec2<int>)
{
    if (Enabled(IView::eLongDown) && OKToCancelFly())
        m_inputFunction = eOnLongDown;
}

void GestureHandler::OnePointerOnDoubleTouchZoomIn(pz::Vec2<int> pos, double factor, double durationMs,
                                                   easingType easing)
{
    if (!Enabled(IView::eDoubleTouchZoomIn))
        return;
    // The factor is an enlargement above 1, and 1 is added to it below. Anything else falls back
    // to 0.25, which gives a zoom by 1.25; OnPinchSwipe passes 0 to get this default.
    if (factor <= 1)
        factor = 0.25;
    const int duration = std::max(0, pz::SaturateToInt32(durationMs));
    if (!OKToCancelFly())
        return;
    m_inputFunction = eOnDoubleTouch;
    TapZoom(pos, factor + 1, duration, easing);
}

void GestureHandler::OnTwoPointersTouchZoomOut(pz::Vec2<int> pos, double factor, double durationMs, easingType easing)
{
    if (!Enabled(IView::eTwoPointersTouchZoomOut))
        return;
    // Written as a negated range test so that NaN also falls back to 0.25. Zooming out needs a
    // factor strictly between 0 and 1.
    if (!(factor > 0 && factor < 1))
        factor = 0.25;
    const int duration = std::max(0, pz::SaturateToInt32(durationMs));
    if (!OKToCancelFly())
        return;
    m_inputFunction = eOnTwoPointersTouch;
    TapZoom(pos, factor, duration, easing);
}

void GestureHandler::TapZoom(pz::Vec2<int> pos, double factor, int durationMs, easingType easing)
{
    IGraphicObject* object = nullptr;
    m_lastPickHit = Pick(ToFloat(pos), m_selectedPoint, object);
    // A miss leaves no surface point under the finger, so the zoom aims at the middle of the view
    // instead.
    const pz::Vec2<int> zoomPoint = m_lastPickHit ? pos : Truncated(m_cameraView->GetViewCenter());
    // High up the zoom turns the globe towards the tap; close to it, it flies to the point.
    // Over the sky no point was picked (the selected point is an old one): low down the zoom
    // then heads along the view centre's ray.
    if (m_camera->GetAltitudeToFocusedObj() > 0.1)
        m_cameraView->ZoomRotating(factor, zoomPoint, durationMs, easing, nullptr);
    else if (m_lastPickHit)
        m_cameraView->ZoomDirectionVec(factor, m_selectedPoint, durationMs, easing, nullptr);
    else
        m_cameraView->ZoomDirection(factor, zoomPoint, durationMs, easing, nullptr);
}

void GestureHandler::OnTwoPointersDoubleTouchAutoCenterEarth(pz::Vec2<int>)
{
    if (!Enabled(IView::eTwoPointersDoubleTouch) || !OKToCancelFly())
        return;
    m_inputFunction = eOnTwoPointersDoubleTouch;
    m_cameraView->AutoCenterEarth(3000, ICameraView::EasingLinear, nullptr);
}

void GestureHandler::OneTouchPanOnMove(pz::Vec2<int> start, pz::Vec2<int> prev, pz::Vec2<int> cur)
{
    if (!Enabled(IView::ePan))
        return;
    // In orbit drive the drag steers heading and pitch by 0.1 degree per pixel, so 50 pixels to
    // the right lower the heading by 5 degrees. No grab is taken and the input function is left
    // alone.
    if (m_cameraView->IsOrbitDrive()) {
        double heading = 0, pitch = 0;
        m_cameraView->OrbitDriveGetHeadingAngleDeg(heading);
        m_cameraView->OrbitDriveSetHeadingAngleDeg(heading - (cur.x - prev.x) * 0.1);
        m_cameraView->OrbitDriveGetPitchAngleDeg(pitch);
        m_cameraView->OrbitDriveSetPitchAngleDeg(pitch - (cur.y - prev.y) * 0.1);
        return;
    }
    Pan(start, prev, cur);
}

// Keeps the grabbed surface point under the finger. On a grab it stores the camera pose and the
// point picked at prev, then compares that point with the one under cur and turns the camera the
// opposite way. In rotate-drag mode the camera instead turns about the grabbed point.
void GestureHandler::Pan(pz::Vec2<int> start, pz::Vec2<int> prev, pz::Vec2<int> cur)
{
    if (!Enabled(IView::ePan) || !OKToCancelFly())
        return;
    const pz::Vec2<int> size = m_cameraView->GetViewSizes();
    const double w = size.x, h = size.y;
    // The pose on entry is kept because the paths that find no usable move end by writing it back.
    const pz::Quat<double> Q = m_camera->GetOrientation();
    const pz::Vec3<double> P = m_camera->GetPosition();
    const pz::Vec3<double> f = m_camera->GetForwardVector(), u = m_camera->GetUpVector();

    // A new grab is needed when the last step used the old one up, when another gesture came in
    // between, or when the finger started elsewhere. Otherwise the stored pose would belong to a
    // different drag.
    if (m_regrab || m_inputFunction != eOnMove || start != m_gestureStart) {
        m_gestureStart = start;
        m_startPosition = P;
        m_startOrientation = Q;
        m_startRight = m_camera->GetRightVector();
        m_grabScreenPos = PixelCentre(prev);
        IGraphicObject* object = nullptr;
        // If the pick finds no object, the focus object and radius of an earlier grab stay in
        // force.
        if (Pick(m_grabScreenPos, m_selectedPoint, object) && object) {
            m_grabRadius = (m_selectedPoint - object->GetCenter()).Length();
            m_camera->SetFocusObject(object);
            m_focusObject = object;
        }
        m_inputFunction = eOnMove;
    }
    // Nothing has ever been focused, so there is no centre to turn about. Resetting the input
    // function makes the next move try to grab again.
    if (!m_focusObject) {
        m_inputFunction = eNoInputFunction;
        return;
    }
    const pz::Vec2<float> c = PixelCentre(cur);

    if (m_cameraView->m_rotateDrag) {
        // Forces a grab at prev on each step, so the angles below cover just the last move. The
        // time stored next lets OnSwipe drop the inertia right after a rotate drag.
        m_regrab = true;
        m_lastPanRotateTime = CameraUtils::GetTime();
        // A drag over the full height tilts by 90 degrees, and one over the full width turns by
        // 180. In a view 1000 pixels high, 100 pixels upwards give 9 degrees.
        const double dy = (m_grabScreenPos.y - c.y) / h * 180 * 0.5;
        double radius = 1;
        const pz::Vec3<double> C = m_camera->GetFocusedObj(radius);
        const pz::Vec3<double> n = Unit(m_selectedPoint - C);
        const double a1 = Angle(n, -f), a2 = Angle(n, u);
        if (Deg(a1) + dy > 0 && (a2 < M_PI / 2 || dy > 0)) {
            const double pitch = m_cameraView->GetViewedPitchDeg() + dy;
            // Outside 0 to 70 degrees only the tilt is skipped; the turn about the grabbed point
            // still takes place.
            if (pitch >= 0 && pitch <= 70)
                m_camera->RotateAboutSpecifiedAxis(m_startRight, Rad(dy), m_selectedPoint, true);
            m_camera->RotateAboutSpecifiedAxis(m_selectedPoint, Rad((m_grabScreenPos.x - c.x) / w * 180),
                                               m_selectedPoint, true);
            return;
        }
    } else {
        pz::Vec3<double> nearPoint, farPoint, H;
        m_cameraView->GetRay(c, nearPoint, farPoint);
        IGraphicObject* object = nullptr;
        if (m_sceneCore)
            m_sceneCore->CalcIntersection(nearPoint, farPoint, H, object, m_cameraView.get());
        if (object) {
            int count = 0;
            pz::Vec3<double> hits[2];
            // The ray is cut with a sphere through the grabbed point, not with the terrain under
            // the finger. Both points then lie at the same height, and a drag from a peak to a
            // valley doesn't jump.
            pz::Geometry3D<double>::RaySphereIntersection(nearPoint, farPoint - nearPoint, object->GetCenter(),
                                                          m_grabRadius, count, hits);
            if (count == 2)
                H = hits[0];
            else if (H.Length() != 0)
                H.SetLength(m_grabRadius);
        }
        const double d1 = (m_selectedPoint - P).Length(), d2 = (H - P).Length();
        // The two distances may differ by a factor of 8 at most. A grab at 0.1 and a new hit at
        // 1.0 is refused, because near the horizon a few pixels would swing the globe a long way.
        if (object && static_cast<ISceneNode*>(object) == m_focusObject && d1 <= 8 * d2 && d2 <= 8 * d1) {
            const pz::Vec3<double> C = CentreOf(m_focusObject);
            const pz::Vec3<double> e1 = Unit(m_selectedPoint - C), e2 = Unit(H - C), s = Unit(m_startPosition - C);
            if (!m_cameraView->m_northFixed) {
                const double alpha = Angle(e1, e2);
                // After a real turn the next move grabs afresh at its own prev. With an angle of 0
                // the cross product gives no axis, so the camera is left alone and the grab is
                // kept.
                m_regrab = alpha != 0;
                if (alpha != 0) {
                    pz::Quat<double> R;
                    R.FromAxisAngle(-alpha, Unit(e1.CrossProduct(e2)));
                    const pz::Quat<double> orientation = UnitQuat(R * m_startOrientation);
                    pz::Vec3<double> position = Unit(R * s);
                    // Restores the length the position had at the grab, so rounding in repeated
                    // turns can't let the camera drift up or down.
                    position.SetLength(m_startPosition.Length());
                    m_camera->SetOrientation(orientation);
                    m_camera->SetPosition(position, true);
                }
                return;
            }
            const pz::Vec2<double> ll1 = CameraUtils::XYZUnitVecToLonLatDeg(e1, false);
            const pz::Vec2<double> ll2 = CameraUtils::XYZUnitVecToLonLatDeg(e2, false);
            // Going from 179 to -179 degrees is a raw difference of -358 although the points are 2
            // degrees apart, hence the wrap for longitude. Latitude has no such seam.
            const double dLon = WrapDeg(ll2.x - ll1.x), dLat = ll2.y - ll1.y;
            const pz::Vec3<double> pole = PoleAxis(C);
            // With north fixed, the drag is split into a turn about the pole axis and one about
            // the camera's right vector. A single free turn, as above, could roll the view away
            // from north.
            m_cameraView->TargetRelativeRotation(pole, C, pz::Vec2<double>(-dLon, 0), 0, ICameraView::EasingQuinticIn,
                                                 nullptr, true);
            m_cameraView->TargetRelativeRotation(m_camera->GetRightVector(), C, pz::Vec2<double>(dLat, 0), 0,
                                                 ICameraView::EasingQuinticIn, nullptr, true);
            return;
        }
        // High up, dropping the input function makes the next move take a new grab; lower down the
        // old one waits for the finger to return to the globe.
        if (m_camera->GetAltitudeMetersToFocusedSphereSurface() > kKeepGrabBelowMeters)
            m_inputFunction = eNoInputFunction;
    }
    m_camera->SetPosition(P);
    m_camera->SetOrientation(Q);
}

// Takes exactly four values: start x, start y, end x, end y. The start also serves as the previous
// position, so a new grab happens there and the whole way is panned in one step.
void GestureHandler::Pan(float* values, int count)
{
    if (!values || count != 4)
        return;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(values[i]))
            return;
    const pz::Vec2<int> start{pz::SaturateToInt32(values[0]), pz::SaturateToInt32(values[1])},
        end{pz::SaturateToInt32(values[2]), pz::SaturateToInt32(values[3])};
    Pan(start, start, end);
}

void GestureHandler::OnSwipe(int dx, int dy, double speedMmPerSec, TCallback* callback)
{
    if (!Enabled(IView::ePanEnableVelocity) || !Enabled(IView::ePan) || !OKToCancelFly())
        return;
    const uint64 now = CameraUtils::GetTime();
    // A swipe within 99 ms of a rotate drag or key command is dropped, as its inertia would fight
    // that move. The flight has been cancelled by then in any case.
    if (!(now - m_lastPanRotateTime > 99 && now - m_lastKeyCommandTime > 99))
        return;
    m_inputFunction = eOnSwipe;
    const pz::Vec3<double> forward = m_camera->GetForwardVector();
    pz::Quat<double> turn;
    // The up vector, turned about the view direction by the swipe's angle, is the axis of the
    // spin: a purely horizontal swipe to the right has angle 0 and spins about up itself.
    turn.FromAxisAngle(std::atan2(double(dy), double(dx)), forward);
    const pz::Vec3<double> axis = Unit(UnitQuat(turn) * m_camera->GetUpVector());
    double radius = 1;
    const pz::Vec3<double> C = m_camera->GetFocusedObj(radius);
    const double mm = m_touchController ? m_touchController->Pix2mm(1000) : 0.0;
    // Without a millimetre scale the speed means nothing: no inertia rather than a NaN turn.
    if (!(mm > 0))
        return;
    double S = 0;
    const double fov = m_cameraView->GetSmallerFov(S);
    const double A = CameraUtils::metersToSphereRadii(m_cameraView->GetElevatedAltitude());
    const double t = std::tan(Rad(fov) * 0.5);
    // The angle one millimetre on the screen covers: the view's tangent width per pixel, divided
    // by millimetres per pixel. An argument above 1, as from a tiny view size, makes asin return
    // NaN, which the check on rot catches.
    const double omega = std::asin(2 * 1.1 * t / S / (mm * 0.001));
    const double v = Damped(speedMmPerSec * omega * 0.001 * 1000 * 180 / M_PI);
    const double beta = std::atan(A * t);
    // Scales the damped speed by the visible part of the globe, so the same flick turns less near
    // the ground. With v = 45 and beta = 10 degrees the result is -20 degrees.
    const double rot = -(v / 45 * 2 * beta * 180 / M_PI);
    // A speed or view size that gives no finite turn leaves the camera as it is.
    if (!std::isfinite(rot))
        return;
    if (!m_cameraView->m_northFixed) {
        m_cameraView->TargetRelativeRotation(axis, C, pz::Vec2<double>(rot, 0), 1000, ICameraView::EasingExponentialIn,
                                             callback, true);
        return;
    }
    const pz::Vec3<double> P = m_camera->GetPosition();
    pz::Quat<double> R;
    // Applies the free spin to the camera position on paper only, to read off how far it would
    // move in longitude and latitude. The animation then gets these two angles, which keeps north
    // in place.
    R.FromAxisAngle(Rad(rot), axis);
    const pz::Vec2<double> ll1 = CameraUtils::XYZUnitVecToLonLatDeg(Unit(P), false);
    const pz::Vec2<double> ll2 = CameraUtils::XYZUnitVecToLonLatDeg(Unit(R * P), false);
    m_cameraView->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
        PoleAxis(C), C, pz::Vec3<double>(WrapDeg(ll2.x - ll1.x), -(ll2.y - ll1.y), 0), 1000,
        ICameraView::EasingExponentialIn, callback, true);
}

void GestureHandler::OnPinchSwipe(pz::Vec2<int> centre, double zoom, double twistSpeed, TCallback* callback)
{
    if (!Enabled(IView::ePinchEnableVelocity) || !Enabled(IView::ePinch) || !OKToCancelFly())
        return;
    m_inputFunction = eOnPinchSwipe;
    // Zoom takes priority over twist. Its size doesn't matter, only its sign: the factor 0 passed
    // on is invalid for both calls and selects their defaults.
    if (zoom < 0) {
        OnTwoPointersTouchZoomOut(centre, 0, 500, ICameraView::EasingLinear);
        return;
    }
    if (zoom > 0) {
        OnePointerOnDoubleTouchZoomIn(centre, 0, 500, ICameraView::EasingLinear);
        return;
    }
    const double mm = m_touchController ? m_touchController->Pix2mm(1000) : 0.0;
    if (!(mm > 0))
        return;
    double S = 0;
    m_cameraView->GetSmallerFov(S);
    // Treats the twist speed as an arc on a circle whose diameter is S pixels. With S = 1000 and
    // 100 mm per 1000 pixels, the circumference is about 314 mm, so a speed of 50 gives about 57
    // degrees before damping.
    const double v =
        Damped(std::fabs(twistSpeed) * 0.001 / (M_PI * S * mm * 0.001) * 2 * M_PI * 1000 * 180 / M_PI);
    const double angle = twistSpeed >= 0 ? -Rad(v) : Rad(v);
    if (!std::isfinite(angle))
        return;
    RotatingSwipeAboutRadiusThrough2DSurfaceIntersection(centre, angle, 1000, ICameraView::EasingExponentialIn,
                                                         callback);
}

void GestureHandler::RotatingSwipeAboutRadiusThrough2DSurfaceIntersection(pz::Vec2<int> pos, double angleRad,
                                                                          double durationMs, easingType easing,
                                                                          TCallback* callback) const
{
    if (!Enabled(IView::eRotateEnableVelocity))
        return;
    pz::Vec3<double> X;
    IGraphicObject* object = nullptr;
    // The hit point is both pivot and axis direction, so the globe spins about the radius through
    // the finger. Over the sky there is no such axis and nothing happens.
    if (Pick(ToFloat(pos), X, object) && object)
        m_cameraView->TargetRelativeRotationAboutSpecifiedAxisAngleDeg(
            X, X, -Deg(angleRad), pz::SaturateToInt32(durationMs), easing, callback, true);
}

// Tilts about the surface point under screenPos. With level set the view turns towards straight
// down, otherwise towards the horizon or to a given angle; stepwise limits the change to angleRad.
// False means an unusable angle or no hit, so the caller may try another position.
bool GestureHandler::AutoTilt(pz::Vec2<float> screenPos, bool level, bool stepwise, double angleRad, int durationMs,
                              easingType easing, TCallback* callback)
{
    // No tilt for an angle that is not a number or infinite.
    if (!std::isfinite(angleRad))
        return false;
    if (std::fabs(angleRad) > M_PI / 2) {
        // Held within float's range: the count goes through a float, and a plain conversion of a
        // larger value would be undefined.
        const double quarters =
            std::trunc(double(float(std::min(std::fabs(angleRad) / (M_PI / 2), 1e38))));
        // Keeps the remainder after whole quarter turns, with the sign of the input: 100 degrees
        // become 10, and -200 become -20.
        const double reduced = std::fabs(angleRad) - quarters * (M_PI / 2);
        angleRad = angleRad < 0 ? -reduced : reduced;
    }
    const pz::Vec3<double> P = m_camera->GetPosition(), u = m_camera->GetUpVector();
    pz::Vec3<double> X;
    IGraphicObject* object = nullptr;
    if (!Pick(screenPos, X, object))
        return false;
    double radius = 1;
    const pz::Vec3<double> c = object ? pz::Vec3<double>(object->GetCenter()) : m_camera->GetFocusedObj(radius);
    const pz::Vec3<double> d = X - c, e = X - P;
    // The tilt at the picked point: 0 when the ray goes straight towards the centre, 90 degrees
    // when it grazes the surface.
    const double A = Angle(e, -d);
    const double B = Angle(Unit(d), u);
    double delta = 0;
    if (level && !stepwise) {
        delta = A;
    } else if (level && stepwise) {
        delta = std::min(std::fabs(angleRad), A);
    } else if (stepwise) {
        // Already beyond the horizon, so there is nothing left to tilt. True marks the request as
        // handled and stops AutoTiltCenterScrPos from trying further rows.
        if (A > M_PI / 2)
            return true;
        // The step ends at the horizon: at a tilt of 80 degrees a step of 20 is cut to 10.
        delta = -std::min(M_PI / 2 - A, std::fabs(angleRad));
    } else {
        // Here angleRad is the tilt to reach, not a step: from 30 degrees with a target of 50,
        // delta is -20.
        delta = A - angleRad;
    }
    if (B > M_PI / 2 && delta > 0)
        delta = -delta;
    m_cameraView->TargetRelativeRotationAboutSpecifiedAxisAngleDeg(m_camera->GetRightVector(), X, -Deg(delta),
                                                                   durationMs, easing, callback, true);
    return true;
}

bool GestureHandler::AutoTiltCenterScrPos(bool level, double angleRad, int durationMs, easingType easing,
                                          TCallback* callback)
{
    // The centre twice: the first try may only have stopped a flight that moved the view.
    static const float kRows[] = {0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    // Tested before the loop, because AutoTilt would refuse such an angle for each row and the
    // view would end up being centred instead.
    if (!std::isfinite(angleRad))
        return false;
    // Moves from the centre to the edge of the view until a row hits the globe. If none does, the
    // globe is centred, so a finite angle always gives true.
    for (float row : kRows)
        if (AutoTilt(pz::Vec2<float>(0.5f * m_viewWidth, row * m_viewHeight), level, false, angleRad, durationMs,
                     easing, callback))
            return true;
    m_cameraView->AutoCenterEarth(durationMs, easing, callback);
    return true;
}

// Records a step and measures how briskly recent steps follow each other in one direction. n
// returns the length of the latest run, negative for negative values, and rate the signed steps
// per second. Only the sign of a value counts, not its size.
void GestureHandler::AddStep(uint64 now, double value, int& n, double& rate)
{
    m_moveHistory.push_back(pz::pair<unsigned long, double>((unsigned long)now, value));
    // Forgets samples older than 500 ms. The newest one has age 0 and survives, so the history
    // isn't empty afterwards.
    if (m_moveHistory.size() > 1 && m_moveHistory.back().first - m_moveHistory.front().first > 500)
        for (auto it = m_moveHistory.begin(); it != m_moveHistory.end();)
            it = now - it->first > 500 ? m_moveHistory.erase(it) : it + 1;
    n = 0;
    int age = 0;
    // Walks back from the newest sample until the sign changes, skipping zeros. Values +, -, -
    // give n = -2.
    for (std::size_t i = m_moveHistory.size(); i-- > 0;) {
        const pz::pair<unsigned long, double>& sample = m_moveHistory[i];
        if (sample.second > 0) {
            if (n < 0)
                break;
            ++n;
        } else if (sample.second < 0) {
            if (n > 0)
                break;
            --n;
        } else {
            continue;
        }
        age = int(now - sample.first);
    }
    // Three positive steps, the first 100 ms old, give 30 per second. A lone step has age 0, and
    // returning n avoids the division by zero.
    rate = age > 0 ? n / (age * 0.001) : double(n);
}

void GestureHandler::OneTouchMoveZoomInOut(pz::Vec2<int>, pz::Vec2<int> cur)
{
    if (!Enabled(IView::eTouchMoveZoom) || !OKToCancelFly())
        return;
    m_inputFunction = eOnTouchMove;
    const pz::Vec2<int> previous = m_lastTouchMovePos;
    m_lastTouchMovePos = cur;
    // The first move has no earlier position to compare with, so it only leaves its own for the
    // next call.
    if (++m_touchMoveCount == 1)
        return;
    const double dy = cur.y - previous.y;
    const uint64 now = CameraUtils::GetTime();
    const uint64 elapsed = SinceLastZoom(now);
    int n = 0;
    double rate = 0;
    // Recorded before the time check, so moves that come too fast to zoom still count towards the
    // rate.
    AddStep(now, dy, n, rate);
    if (elapsed <= 9)
        return;
    // The zoom below runs for 30 ms, so the previous one may still be under way; the view is
    // updated before a new one starts.
    if (elapsed <= 30)
        m_cameraView->Update();
    // The rate supplies the sign, the other factors are absolute. With n = 3, dy = 10 and a rate
    // of 30 the speed is 60.
    m_cameraView->RotatingPowerSpeedZoom(std::abs(n) * std::fabs(dy) / 15 * rate,
                                         pz::Vec2<int>(int(0.5f * m_viewWidth), int(0.5f * m_viewHeight)), 30, true,
                                         ICameraView::EasingExponentialOut, nullptr);
    m_lastZoomTime = now;
}

// Handles a wheel event: values[0] is the delta, values[2] and values[3] are the cursor position.
// The input function is cleared, so a pan that follows takes a new grab in the changed view.
void GestureHandler::RotatingPowerZoomForwardInCursorDirection(int count, float* values, bool flag)
{
    if (!values || count < 4)
        return;
    // A wheel event with a coordinate or delta that is not a number is dropped.
    if (!std::isfinite(values[0]) || !std::isfinite(values[2]) || !std::isfinite(values[3]))
        return;
    m_inputFunction = eNoInputFunction;
    const uint64 now = CameraUtils::GetTime();
    const uint64 elapsed = SinceLastZoom(now);
    int n = 0;
    double rate = 0;
    AddStep(now, values[0] * 0.001, n, rate);
    const double s = std::fabs(rate);
    const double g = std::log10(s + 10) * std::pow(std::log(s + 2.719), 2);
    // The curve is about 1 even at a standstill, so a rate of 0 is set to 0 explicitly. A first
    // lone notch has rate 1 and gives a speed of about 1.8.
    const double speed = rate > 0 ? g : (rate < 0 ? -g : 0.0);
    // Notched wheels step by 120 and repeat fast; smooth ones send multiples of 1000.
    const bool smooth = pz::SaturateToInt32(values[0]) % 1000 == 0;
    // Notched events 50 ms apart are counted by AddStep but zoom only once 100 ms have passed
    // since the last zoom carried out, so a fast wheel raises the speed rather than the number of
    // zooms.
    if (elapsed <= (smooth ? 9u : 99u))
        return;
    if (elapsed <= 500)
        m_cameraView->Update();
    // The vertical coordinate is flipped: in a view 800 high, 100 becomes 700.
    const pz::Vec2<int> cursor(pz::SaturateToInt32(values[2]), pz::SaturateToInt32(m_viewHeight - values[3]));
    m_cameraView->RotatingPowerSpeedZoom(speed, cursor, 500, flag, ICameraView::EasingExponentialOut, nullptr);
    m_lastZoomTime = now;
}

void GestureHandler::PowerZoomForwardInCursorDirection(int count, float* values)
{
    RotatingPowerZoomForwardInCursorDirection(count, values, true);
}

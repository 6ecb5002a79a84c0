// The scene view's input and camera control: raw events into the touch controller, its gestures
// gated on the camera view's mask and handed to the gesture handler, the programmatic motions,
// the zoom levels and the camera placement.
#include <Sphere/SceneView.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/TouchHandler.h>

#include <Platform/Math/SaturatingCast.h>

#include <cmath>

namespace {
namespace svi {

constexpr double kPi = 3.14159265358979323846;
// SetLatLongAltitudeForCamera divides a height in metres by this, because camera positions are
// counted in globe radii from the centre: 6371000 m up gives a vector of length 2.0.
constexpr double kEarthRadiusMeters = 6371000.0;
constexpr int kAutoCenterMs = 1000;
// Used by SetCurrentDirectionalZoomLevel when the caller gives no position. Positions of this kind
// are fractions of the view, not pixels.
const pz::Vec2<double> kScreenCentre(0.5, 0.5);

// The camera's globe, or null.
CSphere* GlobeOf(const pz::shared_ptr<Camera>& camera) { return camera ? camera->GetSphere() : nullptr; }

// v scaled to the length, along the line from the globe centre; a zero vector stays.
pz::Vec3<double> Along(pz::Vec3<double> v, double length)
{
    // A zero vector has no direction, so there is no line to stretch it along.
    if (v.Length() != 0.0)
        v.SetLength(length);
    return v;
}

} // namespace svi
} // namespace

// --- raw input and listeners ---

void SceneView::ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y)
{
    // Views may share a camera: the one touched answers its elevation queries.
    if (m_Camera)
        m_Camera->SetCollisionCheck(this);
    // The controller gets y flipped against the view height: with a height of 800, an event at y =
    // 100 arrives as 700. The collision check is set first, so that whatever the event triggers
    // already queries this view.
    if (m_TouchController)
        m_TouchController->OnNewInputEvent(event, pointerId, x, int(m_fHeight) - y);
}

void SceneView::RegisterTouchEventListener(ITouchControllerObserver* observer)
{
    // Without a controller the observer is stored nowhere, so a registration made that early has
    // to be repeated later.
    if (m_TouchController)
        m_TouchController->RegisterTouchEventListener(observer);
}

void SceneView::UnregisterTouchEventListener(ITouchControllerObserver* observer)
{
    if (m_TouchController)
        m_TouchController->UnregisterTouchEventListener(observer);
}

// --- touch-controller callbacks ---
// Each needs the master bit first; the gesture handler then tests the gesture's own bit.

bool SceneView::TouchAccepted() const { return m_GestureHandler && MasterGestureBit(); }

// False without a camera view. Double touch, one-finger zoom, shove and linear swipe are refused
// in this mode; pan, pinch and the two-pointer touches do not test it here.
bool SceneView::InOrbitDrive() const { return m_CameraView && m_CameraView->IsOrbitDrive(); }

void SceneView::OnPointerDown(long id, pz::Vec2<int> position)
{
    // The mask is read afresh at each callback and nothing is remembered from the press, so a
    // master bit cleared during a gesture also holds back its later moves and its release.
    if (TouchAccepted())
        m_GestureHandler->OnPointerDown(id, position);
}

void SceneView::OnPointerMove(long id, pz::Vec2<int> position)
{
    if (TouchAccepted())
        m_GestureHandler->OnPointerMove(id, position);
}

void SceneView::OnPointerUp(long id, pz::Vec2<int> position)
{
    if (TouchAccepted())
        m_GestureHandler->OnPointerUp(id, position);
}

void SceneView::OnAllPointersUp()
{
    if (TouchAccepted())
        m_GestureHandler->OnAllPointersUp();
}

void SceneView::OnTouch(pz::Vec2<int>)
{
    // Both bits are tested here because the gesture handler takes no part in this one.
    if (!MasterGestureBit() || !IsTouchGestureEnabled(IView::eTouchStopsDemo))
        return;
    // Other flights go on through a touch; a running swipe is ended by StopSwipe instead.
    if (m_CameraView->isFlightDemo())
        m_CameraView->FlyToCancel();
}

void SceneView::OnLongDown(pz::Vec2<int> position)
{
    if (TouchAccepted())
        m_GestureHandler->OnLongDown(position);
}

void SceneView::OnDoubleTouch(pz::Vec2<int> position)
{
    if (!TouchAccepted() || InOrbitDrive())
        return;
    // The controller reports this point in logical pixels; the camera view works in device ones.
    const pz::Vec2<int> device(int(double(position.x) * m_dPixelRatio), int(double(position.y) * m_dPixelRatio));
    // The casts above drop the fraction: with a ratio of 1.5, the logical point (101, 50) arrives
    // here as (151, 75).
    m_GestureHandler->OnePointerOnDoubleTouchZoomIn(device, 0.0, 500.0, ICameraView::EasingLinear);
}

void SceneView::OnTwoPointersTouch(pz::Vec2<int> midpoint)
{
    // Unlike the double touch, the midpoint goes on unscaled.
    if (TouchAccepted())
        m_GestureHandler->OnTwoPointersTouchZoomOut(midpoint, 0.0, 500.0, ICameraView::EasingLinear);
}

void SceneView::OnTwoPointersDoubleTouch(pz::Vec2<int> midpoint)
{
    if (TouchAccepted())
        m_GestureHandler->OnTwoPointersDoubleTouchAutoCenterEarth(midpoint);
}

void SceneView::OnMove(pz::Vec2<int> down, pz::Vec2<int> previous, pz::Vec2<int> current)
{
    if (TouchAccepted())
        m_GestureHandler->OneTouchPanOnMove(down, previous, current);
}

void SceneView::OnTouchMove(pz::Vec2<int> previous, pz::Vec2<int> current)
{
    if (TouchAccepted() && !InOrbitDrive())
        m_GestureHandler->OneTouchMoveZoomInOut(previous, current);
}

void SceneView::OnSwipe(int dx, int dy, double speedMMPerSec)
{
    // LinearSwipe is also a programmatic entry and does not look at the master bit, so a user's
    // swipe has to be gated here. The handler and orbit tests are left to LinearSwipe.
    if (!MasterGestureBit())
        return;
    LinearSwipe(dx, dy, speedMMPerSec, nullptr);
    // Set even when the guard started nothing: the next press stops whatever runs.
    if (m_Camera)
        m_Camera->SetSwipeFlight(true);
}

void SceneView::StopSwipe()
{
    if (!MasterGestureBit() || !m_Camera)
        return;
    // The flag comes from OnSwipe or OnPinchSwipe. A camera in tracking mode keeps its motion even
    // when the flag is set, and the flag is not cleared here.
    if (!m_Camera->IsTrackingMode(true) && m_Camera->IsSwipeFlight())
        m_CameraView->FlyToStop(false, false, false);
}

void SceneView::OnPinchSwipe(pz::Vec2<int> centre, double zoomDirection, double rotationSpeed)
{
    if (!MasterGestureBit())
        return;
    // Gated as in OnSwipe, since the programmatic method does not test the master bit.
    RotatingZoomingPinchSwipe(centre, zoomDirection, rotationSpeed, nullptr);
    // Marked so that StopSwipe treats this motion like a linear swipe.
    if (m_Camera)
        m_Camera->SetSwipeFlight(true);
}

void SceneView::OnPinch(pz::Vec2<int> downL, pz::Vec2<int> downH, pz::Vec2<int> previousL, pz::Vec2<int> previousH,
                        pz::Vec2<int> currentL, pz::Vec2<int> currentH, pz::Vec2<int> pivot)
{
    // A pivot of (-1, -1) means none was given and raises the flag passed just before it. Both
    // coordinates must be -1: (-1, 40) counts as a real pivot.
    if (TouchAccepted())
        m_GestureHandler->TranslateRotateScale(downL, downH, previousL, previousH, currentL, currentH,
                                               pivot.x == -1 && pivot.y == -1, pivot);
}

void SceneView::OnShove(double value, pz::Vec2<int> downMidpoint, pz::Vec2<int> previousMidpoint,
                        pz::Vec2<int> currentMidpoint)
{
    if (TouchAccepted() && !InOrbitDrive())
        m_GestureHandler->TwoTouchPointOnShove(value, downMidpoint, previousMidpoint, currentMidpoint);
}

void SceneView::OnTouchPinch(pz::Vec2<int> previousL, pz::Vec2<int> previousH, pz::Vec2<int> currentL,
                             pz::Vec2<int> currentH)
{
    if (TouchAccepted())
        m_GestureHandler->OneTouchPinch(previousL, previousH, currentL, currentH);
}

// --- programmatic motions ---

void SceneView::Pan(pz::Vec2<int> from, pz::Vec2<int> to) { OnMove(from, from, to); }

// Goes straight to the gesture handler, so the master bit is not tested, unlike the two-point Pan,
// which runs through OnMove.
void SceneView::Pan(pz::Vec2<float> offset)
{
    if (!m_CameraView || !m_GestureHandler)
        return;
    const pz::Vec2<int> size = m_CameraView->GetViewSizes();
    if (size.x < 1 || size.y < 1)
        return;
    const pz::Vec2<float> c = m_CameraView->GetViewCenter();
    // The sum is range-checked as well as the centre, because two floats that each fit an int can
    // add up to one that does not.
    const float endX = c.x + offset.x, endY = c.y + offset.y;
    // An offset that is no number, or one beyond the screen's int coordinates, is no pan.
    if (!pz::TruncatesToInt32(c.x) || !pz::TruncatesToInt32(c.y) || !pz::TruncatesToInt32(endX) ||
        !pz::TruncatesToInt32(endY))
        return;
    const pz::Vec2<int> centre(int(c.x), int(c.y));
    // The sum is truncated, not the offset: from a centre of 540.5, an offset of 0.5 pans from 540
    // to 541.
    const pz::Vec2<int> end(static_cast<int>(endX), static_cast<int>(endY));
    // The centre serves as both press and previous point, so the whole offset is made in one step.
    m_GestureHandler->OneTouchPanOnMove(centre, centre, end);
}

void SceneView::LinearSwipe(int dx, int dy, double speed, ICameraMovementEventCompletedCallback* callback)
{
    // A refused swipe is dropped silently: the callback is not called from here.
    if (m_GestureHandler && !InOrbitDrive())
        m_GestureHandler->OnSwipe(dx, dy, speed, callback);
}

void SceneView::LinearSwipe(float vx, float vy, ICameraMovementEventCompletedCallback* callback)
{
    if (!m_GestureHandler || InOrbitDrive())
        return;
    // The handler takes a direction and a speed, so the speed is the length of the velocity: (300,
    // 400) gives 500 pixels, which pix2mm then turns into millimetres.
    const double length = std::sqrt(double(vx) * double(vx) + double(vy * vy));
    // A speed that is no number, or one beyond int pixels, is no swipe.
    if (!pz::TruncatesToInt32(vx) || !pz::TruncatesToInt32(vy) || !pz::TruncatesToInt32(float(length)))
        return;
    // Narrowed to float just as in the test above, so the value cast is the value tested; a double
    // just under the int limit can round up to it as a float.
    const int pixels = int(float(length));
    m_GestureHandler->OnSwipe(int(vx), int(vy), pix2mm(pixels), callback);
}

void SceneView::RotatingZoomingPinchSwipe(pz::Vec2<int> centre, double zoom, double rotation,
                                          ICameraMovementEventCompletedCallback* callback)
{
    // Unlike the linear swipe, this one is refused during continuous motion, and orbit drive is
    // not tested.
    if (!m_GestureHandler || (m_CameraView && m_CameraView->IsContinuousMotion()))
        return;
    m_GestureHandler->OnPinchSwipe(centre, zoom, rotation, callback);
}

bool SceneView::AutoTilt(pz::Vec2<float> position, bool level, double angleRad, int durationMs,
                         ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback)
{
    if (!m_GestureHandler)
        return false;
    // The first attempt tilts at the given position. If the handler refuses, the same tilt is
    // tried through the variant that takes no position, and its answer becomes the result.
    if (m_GestureHandler->AutoTilt(position, level, false, angleRad, durationMs, easing, callback))
        return true;
    return m_GestureHandler->AutoTiltCenterScrPos(level, angleRad, durationMs, easing, callback);
}

bool SceneView::HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action)
{
    if (m_GestureHandler)
        m_GestureHandler->HandleKeyboardEvent(key, action);
    // False whatever the handler did, so a caller cannot learn from the result whether the key was
    // used.
    return false;
}

// --- zoom levels ---

float SceneView::GetAltitudeForZoomLevel(float level, bool extended) const
{
    CSphere* globe = svi::GlobeOf(m_Camera);
    // -1 stands for an unknown value in all three queries, here when there is no camera or no
    // globe.
    return globe ? float(globe->GetAltitudeForZoomLevel(level, extended)) : -1.0f;
}

float SceneView::GetZoomLevelForAltitude(float altitude, bool extended) const
{
    CSphere* globe = svi::GlobeOf(m_Camera);
    return globe ? globe->GetZoomLevelForAltitude(double(altitude), extended) : -1.0f;
}

float SceneView::GetCurrentZoomLevel(bool extended) const
{
    CSphere* globe = svi::GlobeOf(m_Camera);
    if (!globe || !m_CameraView)
        return -1.0f;
    return globe->GetZoomLevelForAltitude(m_CameraView->GetAltitudeMetersToSphereSurface(), extended);
}

void SceneView::SetCurrentZoomLevel(float level, int durationMs, ICameraMovementEventCompletedCallback* callback,
                                    pz::Vec2<double>* screenPosition)
{
    // Done before the globe and range tests, so the new screen position stays even when the level
    // is then refused.
    if (screenPosition && m_CameraView)
        m_CameraView->Set2DScreenPos(*screenPosition, false);
    CSphere* globe = svi::GlobeOf(m_Camera);
    if (!globe)
        return;
    float lowest = 0.0f, highest = 0.0f;
    globe->GetZoomLevelBoundaries(lowest, highest, true);
    // Written so that a level that is not a number fails too.
    if (!(level >= lowest && level <= highest))
        return;
    // The extended flag matches the one used for the boundaries, so the level is converted on the
    // scale it was checked against.
    const double radii = CameraUtils::metersToSphereRadii(globe->GetAltitudeForZoomLevel(level, true));
    // Only the distance changes, so the camera stays over the same point of the globe. An altitude
    // of half a radius gives a target of length 1.5.
    const pz::Vec3<double> target = svi::Along(m_Camera->GetPosition(), 1.0 + radii);
    m_Camera->LinearFly(target, double(durationMs), callback, ICameraView::EasingLinear);
}

void SceneView::SetCurrentDirectionalZoomLevel(float level, int durationMs, pz::Vec2<double>* screenPosition,
                                               ICameraMovementEventCompletedCallback* callback)
{
    const pz::Vec2<double> s = screenPosition ? *screenPosition : svi::kScreenCentre;
    CSphere* globe = svi::GlobeOf(m_Camera);
    if (!globe || !m_CameraView)
        return;
    float lowest = 0.0f, highest = 0.0f;
    globe->GetZoomLevelBoundaries(lowest, highest, true);
    // Refuses negative levels and those that are not numbers; the rest are clamped, where
    // SetCurrentZoomLevel would refuse them. With bounds 1 to 20, 0.5 becomes 1 and 25 becomes 20,
    // but -0.5 does nothing.
    if (!(level >= 0.0f))
        return;
    const float clamped = level < lowest ? lowest : (level > highest ? highest : level);
    pz::Vec3<double> hit;
    double meters = 0.0;
    // The hit and the distance are not used further. The call only makes sure that the position
    // looks at the globe, since otherwise there is nothing to zoom towards.
    if (!m_CameraView->GetMetersToIntersect(pz::Vec2<float>(float(s.x), float(s.y)), hit, meters))
        return;
    m_CameraView->PowerZoomLevel(clamped, s, durationMs, ICameraView::EasingQuinticOut, callback);
}

// Refreshes two fields: the zoom level for the distance at the screen centre, and the ratio of the
// distance at the view's focus to it. Either is -1 when unknown.
void SceneView::ComputeDirectionalZoomLevel()
{
    CSphere* globe = svi::GlobeOf(m_Camera);
    pz::Vec2<double> focus(0.5, 0.5);
    pz::Vec2<int> pixels(0, 0);
    if (!globe || !m_CameraView) {
        m_fDirectionalZoomLevel = -1.0f;
        if (m_CameraView)
            m_CameraView->Get2DScreenPos(focus, pixels);
        m_fTrackingZoomAspect = -1.0f;
        return;
    }
    pz::Vec3<double> hit;
    double d0 = -1.0;
    if (m_CameraView->GetMetersToIntersect(pz::Vec2<float>(0.5f, 0.5f), hit, d0) && d0 >= 0.0 && float(d0) != -1.0f) {
        m_fDirectionalZoomLevel = globe->GetZoomLevelForAltitude(d0, true);
    } else {
        m_fDirectionalZoomLevel = -1.0f;
        // Put back to -1 because a rejected distance may still be in d0, and the ratio below tests
        // d0 to learn whether the centre hit.
        d0 = -1.0;
    }
    m_CameraView->Get2DScreenPos(focus, pixels);
    double d1 = -1.0;
    const bool second = m_CameraView->GetMetersToIntersect(pz::Vec2<float>(float(focus.x), float(focus.y)), hit, d1);
    // Both distances must be known: 1000 m at the centre and 1500 m at the focus give 1.5.
    if (second && float(d1) >= 0.0f && float(d1) != -1.0f && float(d0) != -1.0f)
        m_fTrackingZoomAspect = float(d1) / float(d0);
    else
        m_fTrackingZoomAspect = -1.0f;
}

// --- camera placement and state ---

bool SceneView::PlaceCamera(const pz::Vec3<double>& position)
{
    // True is returned even without a camera, so the result does not prove that anything moved.
    if (!m_Camera)
        return true;
    m_Camera->SetPosition(position);
    if (m_CameraView) {
        // The position must be set before this, so that the centring starts from the new place.
        m_CameraView->AutoCenterEarth(svi::kAutoCenterMs, ICameraView::EasingQuinticIn, nullptr);
        m_CameraView->Update();
    }
    return true;
}

bool SceneView::SetLatLongAltitudeForCamera(pz::Vec2<double> const& lonLatDeg, double altitude)
{
    if (!m_Camera)
        return true;
    return PlaceCamera(
        svi::Along(CameraUtils::LonLatDegToXYZUnitVec(lonLatDeg), 1.0 + altitude / svi::kEarthRadiusMeters));
}

bool SceneView::SetLatitude(double const& latitudeDeg) { return MoveAtSameDistance(nullptr, &latitudeDeg); }

bool SceneView::SetLongitude(double const& longitudeDeg) { return MoveAtSameDistance(&longitudeDeg, nullptr); }

// A null pointer keeps that coordinate as it is; SetLatitude and SetLongitude each pass one value
// and one null.
bool SceneView::MoveAtSameDistance(const double* longitudeDeg, const double* latitudeDeg)
{
    if (!m_Camera)
        return true;
    pz::Vec2<double> lonLat = m_Camera->GetLonLatDeg(true);
    if (longitudeDeg)
        lonLat.x = *longitudeDeg;
    if (latitudeDeg)
        lonLat.y = *latitudeDeg;
    // Scaling to the present distance from the centre keeps the altitude: a camera at length 1.5
    // stays at 1.5.
    return PlaceCamera(svi::Along(CameraUtils::LonLatDegToXYZUnitVec(lonLat), m_Camera->GetPosition().Length()));
}

void SceneView::SetCameraHeadingDegrees(double degrees)
{
    // Degrees become radians with the sign turned, so 90 is passed as about -1.571. The current
    // heading is not read here.
    if (m_CameraView)
        m_CameraView->RollLeft(-degrees * svi::kPi / 180.0);
}

void SceneView::SetCameraPitchAngle(double degrees)
{
    if (m_CameraView)
        m_CameraView->PitchUp(-degrees * svi::kPi / 180.0);
}

// The flag lives in the camera view, so without one this reads false and the two setters below do
// nothing.
bool SceneView::IsNorthFixed() const { return m_CameraView && m_CameraView->m_northFixed; }

void SceneView::SetNorthFixed()
{
    if (m_CameraView)
        m_CameraView->m_northFixed = true;
}

void SceneView::ClearNorthFixed()
{
    if (m_CameraView)
        m_CameraView->m_northFixed = false;
}

bool SceneView::IsMoving() const { return m_CameraView && m_CameraView->IsMotionActive(150); }

double SceneView::GetSmallerFov() const { return m_CameraView ? m_CameraView->GetSmallerFov() : 0.0; }

// The fallback of 1.0 describes a square view and can be used as a divisor, unlike the 0.0 of
// GetSmallerFov.
double SceneView::GetViewAspect() const { return m_CameraView ? m_CameraView->GetViewAspect() : 1.0; }

// --- units ---

int SceneView::mm2pix(double millimetres) const { return MillimetresToPixels(millimetres); }

double SceneView::pix2mm(int pixels) const { return PixelsToMillimetres(pixels); }

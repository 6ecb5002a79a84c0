// The two-finger gestures of the gesture handler: the pinch (twist, scale and translate in one
// step) and the shove tilt; in tracking mode they change the tracking offsets instead.
#include <Sphere/GestureHandler.h>

#include "GestureHandlerMath.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/IView.h>

#include <algorithm>
#include <cmath>

using namespace gesture;

namespace {

// Twists smaller than this in a step, and the previous step's, form the dead zone where a change
// of sense locks the twist for one step: fingers that only pinch wobble a few degrees.
constexpr double kTwistDeadZoneDeg = 5.0;
// Farther than this from the globe centre (radii) a pinch zooms no more.
constexpr double kMaxPinchDistance = 8.0;
// Nearer than this above the terrain a spreading pinch is refused.
constexpr double kMinPinchAltitudeMeters = 25.0;
// Degrees of shove tilt per view height of finger travel.
constexpr double kShoveDegPerViewHeight = 8.0;

// Both ends are allowed. A NaN fails both comparisons and is refused, so it is not written into
// the tracking offsets.
bool Within(double v, const pz::pair<double, double>& limits) { return v >= limits.first && v <= limits.second; }

} // namespace

// p1 and p2 are where the gesture began, p3 and p4 the fingers at the previous step, p5 and p6 the
// fingers now. p7 is an optional pivot, and noPivot switches the twist off. A step picks what lay
// under the previous positions, then twists, then lets PinchScale zoom and re-centre, and finally
// refreshes the camera.
void GestureHandler::TranslateRotateScale(pz::Vec2<int> p1, pz::Vec2<int> p2, pz::Vec2<int> p3, pz::Vec2<int> p4,
                                          pz::Vec2<int> p5, pz::Vec2<int> p6, bool noPivot, pz::Vec2<int> p7)
{
    if (!m_camera || !m_cameraView)
        return;
    const bool tracking = Tracking();
    if (!tracking)
        m_cameraView->FlyToCancel();
    const pz::Vec2<int> size = m_cameraView->GetViewSizes();

    m_zoomInBlocked = false;
    m_fingerMissing = false;
    m_missingFinger = 0;
    // Taken anew on every step and before the twist, because PinchScale measures the two grab rays
    // from here and the points were picked from this position.
    m_startPosition = m_camera->GetPosition();
    m_startOrientation = m_camera->GetOrientation();
    // A different first start point marks a new gesture. It begins with the twist locked and with
    // no tracking distance, which makes PinchScale take the distance from the camera's offsets. A
    // change of p2 alone does not count as new.
    if (p1 != m_gestureStart) {
        m_twistLocked = true;
        m_lastTwistAngle = 0;
        m_trackingDistance = 0;
    }
    m_gestureStart = p1;
    m_gestureStart2 = p2;
    m_grabScreenPos = ToFloat(p3);
    m_grabScreenPos2 = ToFloat(p4);

    IGraphicObject* o1 = nullptr;
    IGraphicObject* o2 = nullptr;
    Pick(m_grabScreenPos, m_selectedPoint, o1);
    Pick(m_grabScreenPos2, m_selectedPoint2, o2);
    pz::Vec3<double> nearPoint, farPoint;
    m_cameraView->GetRay(m_grabScreenPos2, nearPoint, farPoint);
    // With both fingers off every object the step is dropped; focus object and input function
    // stay, so the pinch can resume on a later step.
    if (!o1 && !o2)
        return;

    // Fingers on two different objects, or no object under the midpoint, only carry on a pinch
    // that already has its object.
    auto continueEstablished = [&]() {
        if (m_focusObject && m_inputFunction == eOnPinch)
            return true;
        if (!m_focusObject) {
            m_inputFunction = eNoInputFunction;
            if (!tracking)
                m_camera->ClearFocusObject();
        }
        return false;
    };
    bool picked = true;
    if (o1 && o2 && o1 != o2) {
        if (!continueEstablished())
            return;
        // The focus object, pivot and midpoint of the earlier step stay in use, while the two
        // freshly picked points still feed PinchScale.
        picked = false;
    }
    if (picked) {
        IGraphicObject* object = o1 ? o1 : o2;
        if (!tracking)
            m_camera->SetFocusObject(object);
        if (!o1) {
            m_fingerMissing = true;
            m_missingFinger = 1;
        }
        if (!o2) {
            m_fingerMissing = true;
            m_missingFinger = 2;
        }
        const pz::Vec3<double> P = m_camera->GetPosition();
        const double d1 = ((o1 ? m_selectedPoint : farPoint) - P).Length();
        const double d2 = ((o2 ? m_selectedPoint2 : farPoint) - P).Length();
        m_grabDistance = std::min(d1, d2);
        // A finger that missed gets a point on its own ray, as far away as the other finger's hit.
        // PinchScale then has two usable grab points.
        if (!o1)
            m_selectedPoint = RayPoint(m_grabScreenPos, d2);
        if (!o2)
            m_selectedPoint2 = RayPoint(m_grabScreenPos2, d1);
        const pz::Vec2<float> mid((p3.x + p4.x) * 0.5f, (p3.y + p4.y) * 0.5f);
        // (0, 0) means no pivot was given, and the twist then turns about the midpoint of the
        // previous finger positions.
        const pz::Vec2<float> pivot = (p7.x == 0 && p7.y == 0) ? mid : ToFloat(p7);
        if (!m_fingerMissing) {
            IGraphicObject* unused = nullptr;
            Pick(pivot, m_pivotPoint, unused);
            if (!Pick(mid, m_midPoint, unused) && !continueEstablished())
                return;
        } else {
            m_pivotPoint = RayPoint(pivot, m_grabDistance);
            m_midPoint = RayPoint(mid, m_grabDistance);
        }
        m_focusObject = object;
        m_inputFunction = eOnPinch;
    }
    if (m_inputFunction != eOnPinch)
        return;

    // Kept from before the twist, so that a zoom refused in PinchScale can put the camera back and
    // undo the whole step.
    const pz::Vec3<double> P = m_camera->GetPosition();
    const pz::Quat<double> Q = m_camera->GetOrientation();
    const double prevDist = ToFloat(p3).Distance(ToFloat(p4)), curDist = ToFloat(p5).Distance(ToFloat(p6));
    // At least one pixel, because PinchScale divides by it: two fingers on the same pixel give 0
    // and would make the new angle infinite or NaN.
    const double s = std::isnan(prevDist) ? 1.0 : std::max(1.0, prevDist);
    const pz::Vec3<double> C = CentreOf(m_focusObject);
    const double twist = CameraUtils::getRotationAngle2Vectors2D(m_grabScreenPos, m_grabScreenPos2, ToFloat(p5),
                                                                 ToFloat(p6), ToFloat(size));

    if (Enabled(IView::eRotate) && !noPivot && !m_fingerMissing) {
        if (!tracking) {
            const double d = Deg(twist), q = Deg(m_lastTwistAngle);
            // A previous twist of 0 means there is no sense of rotation to compare with yet, so
            // such a step only records its twist.
            bool rotate = m_lastTwistAngle != 0;
            // Applies when this twist and the last are both under 5 degrees. After +2, a twist of
            // -1 changes sense: it locks and does not turn. A following -2 only unlocks, and the
            // next -2 turns. If either twist reaches 5 degrees the lock is not consulted.
            if (std::fabs(d) < kTwistDeadZoneDeg && std::fabs(q) < kTwistDeadZoneDeg) {
                if ((m_lastTwistAngle < 0 && twist > 0) || (m_lastTwistAngle > 0 && twist < 0)) {
                    m_twistLocked = true;
                    rotate = false;
                } else if (m_twistLocked) {
                    m_twistLocked = false;
                    rotate = false;
                }
            }
            if (rotate)
                m_cameraView->TargetRelativeRotation(m_pivotPoint, m_pivotPoint, pz::Vec2<double>(d, 0), 0,
                                                     ICameraView::EasingQuinticIn, nullptr, true);
        } else {
            pz::pair<double, double> limits;
            if (AskTracking(ICameraTrackingObserver::eHeadingLimits, limits)) {
                pz::Vec3<double> offsets;
                pz::Vec2<double> angles;
                ICamera::trackingAutoZoomStates state = ICamera::eTrackingAutoZoomAutomatic;
                m_camera->GetTrackingModeOffsets(offsets, angles, state);
                const double heading = Deg(twist - m_lastTwistAngle) + angles.x;
                // A heading outside the observer's limits is dropped, not clamped, so the old one
                // stays.
                if (Within(heading, limits))
                    m_camera->SetTrackingModeHeading(heading, ICamera::eTrackingValueUserAdjusted);
            }
        }
        // Recorded even when nothing was turned, since the next step needs it to notice a change
        // of sense.
        m_lastTwistAngle = twist;
    }

    // False means the zoom was refused and the camera already restored, so the refresh is skipped.
    if (Enabled(IView::ePinch) && !PinchScale(p5, p6, prevDist, curDist, s, C, P, Q))
        return;
    m_camera->ForceRefresh();
}

bool GestureHandler::PinchScale(const pz::Vec2<int>& p5, const pz::Vec2<int>& p6, double prevDist, double curDist,
                                double s, const pz::Vec3<double>& centre, const pz::Vec3<double>& position,
                                const pz::Quat<double>& orientation)
{
    // The two grab rays at the same length, so that the pair shows the angle between the fingers.
    pz::Vec3<double> g1 = m_selectedPoint - m_startPosition, g2 = m_selectedPoint2 - m_startPosition;
    const double l1 = g1.Length(), l2 = g2.Length();
    // The longer ray is cut to the shorter. In this branch l2 is zero only if both are, and in the
    // other l1 is greater than zero, so neither division is by zero.
    if (l1 <= l2) {
        if (l2 != 0)
            g2 = g2 * (l1 / l2);
    } else {
        g1 = g1 * (l2 / l1);
    }
    const double half = 0.5 * (g2 - g1).Length();
    const double a = Angle(g1, g2);
    const double D1 = half / std::tan(0.5 * a);
    double S = 0;
    const double fov = m_cameraView->GetSmallerFov(S);
    // The field of view and S cancel out, leaving a * curDist / s: fingers that spread from 100 to
    // 200 pixels double the angle. Spreading makes D2 smaller than D1, so dz is positive and moves
    // the camera forwards.
    const double a2 = (Deg(a) / ((s / S) * fov)) * Rad(fov) * (curDist / S);
    const double D2 = half / std::tan(0.5 * a2);
    double dz = D1 - D2;
    // Both grab points on one ray give no angle to keep: no zoom rather than a NaN camera.
    if (!std::isfinite(dz))
        dz = 0;

    if (!Tracking()) {
        // Read again because the twist may have moved the camera since position was taken.
        const pz::Vec3<double> P2 = m_camera->GetPosition();
        const pz::Vec2<float> Z(0.5f * m_viewWidth, (m_gestureStart.y + m_gestureStart2.y) * 0.5f);
        pz::Vec3<double> nearPoint, farPoint;
        m_cameraView->GetRay(Z, nearPoint, farPoint);
        const pz::Vec3<double> moved = P2 + Unit(farPoint) * dz;
        const double dist = (moved - centre).Length();
        bool has3d = false;
        const double topo = m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(has3d, true, false);
        // The globe has radius 1, so the length less 1 is the height above its surface in radii.
        const double alt = CameraUtils::sphereRadiiToMeters(moved.Length() - 1);
        // Only spreading fingers are stopped, so a camera already this low can still back away: at
        // 24 metres above the terrain, 100 to 110 pixels is refused and 100 to 90 goes through.
        if (alt - topo < kMinPinchAltitudeMeters && curDist > prevDist)
            m_zoomInBlocked = true;
        if (dist >= kMaxPinchDistance || m_zoomInBlocked) {
            m_camera->SetPosition(position);
            m_camera->SetOrientation(orientation);
            return false;
        }
        m_camera->SetPosition(moved);
        // Zooming shifts what lies under the fingers. This picks the point now under their
        // midpoint and turns the camera back by the angle between it and the point that was there
        // before. It is skipped if a finger missed, as the midpoint was then not picked from the
        // surface.
        if (m_missingFinger == 0) {
            pz::Vec3<double> X;
            IGraphicObject* object = nullptr;
            const pz::Vec2<float> mid((p5.x + p6.x) * 0.5f, (p5.y + p6.y) * 0.5f);
            if (Pick(mid, X, object)) {
                const pz::Vec3<double> e1 = Unit(m_midPoint), e2 = Unit(X);
                const double b = Angle(e1, e2);
                // Two equal directions have a zero cross product and thus no axis to turn about.
                if (b > 0)
                    m_cameraView->TargetRelativeRotation(Unit(e1.CrossProduct(e2)), pz::Vec3<double>(),
                                                         pz::Vec2<double>(-Deg(b), 0), 0, ICameraView::EasingQuinticIn,
                                                         nullptr, true);
            }
        }
        return true;
    }
    pz::pair<double, double> limits;
    if (!AskTracking(ICameraTrackingObserver::eDistanceLimits, limits))
        return true;
    pz::Vec3<double> offsets;
    pz::Vec2<double> angles;
    ICamera::trackingAutoZoomStates state = ICamera::eTrackingAutoZoomAutomatic;
    m_camera->GetTrackingModeOffsets(offsets, angles, state);
    // The first step of a gesture only takes over the current distance; later steps subtract the
    // travel, so 5000 metres and a forward move worth 200 give 4800. The running value changes
    // even when the test below refuses it, and once it is no longer positive the next step starts
    // again from the offsets.
    if (m_trackingDistance > 0)
        m_trackingDistance -= CameraUtils::sphereRadiiToMeters(dz);
    else
        m_trackingDistance = offsets.x;
    const double d = m_trackingDistance;
    // A distance below the lower limit still passes if it is greater than the current one, so a
    // camera that is too close can back out: with a limit of 1000 and a current 600, 700 is
    // accepted and 500 is not.
    if (d > 0 && CameraUtils::metersToSphereRadii(d) < kMaxPinchDistance && (d >= limits.first || d > offsets.x))
        m_camera->SetTrackingModeDistance(d, ICamera::eTrackingValueUserAdjusted);
    m_cameraView->SetTransitionToIdle();
    return true;
}

// Two settings must both allow the tilt: eTilt here and eTiltOnTouchShove in the method called.
void GestureHandler::TwoTouchPointOnShove(double x, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c)
{
    if (Enabled(IView::eTilt))
        OnTiltOnTouchShove(x, a, b, c);
}

// The first point identifies the gesture, the second is the finger's previous position and the
// third its present one. The first step picks the object and fixes axis and pivot; later steps
// reuse them, so the tilt does not drift as the camera moves.
void GestureHandler::OnTiltOnTouchShove(double, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c)
{
    if (!Enabled(IView::eTiltOnTouchShove))
        return;
    const bool tracking = Tracking();
    if (!tracking)
        m_cameraView->FlyToCancel();
    const pz::Quat<double> Q = m_camera->GetOrientation();
    const pz::Vec3<double> P = m_camera->GetPosition();
    const pz::Vec3<double> f = m_camera->GetForwardVector(), u = m_camera->GetUpVector(),
                           r = m_camera->GetRightVector();
    const double h = m_cameraView->GetViewSizes().y;

    // m_grabScreenPos2 serves here as the gesture's mark, not as a finger position: while the
    // first point is the same and the shove is still the active function, the step carries on.
    if (m_inputFunction == eOnTouchShove && ToFloat(a) == m_grabScreenPos2) {
        if (!m_focusObject) {
            m_inputFunction = eNoInputFunction;
            return;
        }
    } else {
        m_grabScreenPos2 = ToFloat(a);
        m_startPosition = P;
        m_startOrientation = Q;
        m_startRight = r;
        m_grabScreenPos = ToFloat(b);
        IGraphicObject* object = nullptr;
        m_lastPickHit = Pick(m_grabScreenPos, m_selectedPoint, object);
        if (!tracking && object)
            m_camera->SetFocusObject(object);
        m_focusObject = object;
        if (!object) {
            m_inputFunction = eNoInputFunction;
            return;
        }
        const pz::Vec3<double> toPoint = m_selectedPoint - m_startPosition;
        // The depth of the picked point along the viewing direction. The pivot is then set at this
        // distance on the ray through the horizontal middle of the view at the finger's height, so
        // a shove near the edge does not tilt about an off-centre point.
        const double k = toPoint.Length() * std::cos(Angle(f, toPoint));
        m_midPoint = RayPoint(pz::Vec2<float>(0.5f * m_viewWidth, m_grabScreenPos.y), k);
        m_shoveAxis = m_startRight;
        m_shovePivot = m_midPoint;
        m_inputFunction = eOnTouchShove;
    }

    double radius = 1;
    const pz::Vec3<double> C = m_camera->GetFocusedObj(radius);
    const pz::Vec3<double> n = Unit(m_selectedPoint - C);
    const double a1 = Angle(C - P, u), a2 = Angle(n, -f), a3 = Angle(n, u);
    // Upward travel is positive: from y 500 to 400 in a view 800 high is 100 / 800 * 8, or 1
    // degree. The minimum of 1 avoids dividing by a zero height.
    const double tiltDeg = (b.y - c.y) / std::max(1.0, h) * kShoveDegPerViewHeight;
    const double t = Rad(tiltDeg);
    // Each sense of tilt has its own bound of 90 degrees, tested with the step included: with a2
    // at 89.5 degrees, a tilt of +1 is refused. A tilt of exactly 0 matches neither case and ends
    // the step.
    const bool allowed = (a1 > M_PI / 2 || tiltDeg >= 0) &&
                         ((tiltDeg < 0 && a3 - t <= M_PI / 2) || (tiltDeg > 0 && a2 + t <= M_PI / 2));
    if (!allowed)
        return;
    if (!tracking) {
        const double pitch = m_cameraView->GetViewedPitchDeg() + tiltDeg;
        // A step that would leave 0 to 70 degrees is dropped whole: at 69.5 a tilt of +1 does
        // nothing, while +0.5 still goes through.
        if (pitch >= 0 && pitch <= 70)
            m_camera->RotateAboutSpecifiedAxis(m_shoveAxis, t, m_shovePivot, true);
        return;
    }
    pz::pair<double, double> limits;
    if (!AskTracking(ICameraTrackingObserver::ePitchLimits, limits))
        return;
    pz::Vec3<double> offsets;
    pz::Vec2<double> angles;
    ICamera::trackingAutoZoomStates state = ICamera::eTrackingAutoZoomAutomatic;
    m_camera->GetTrackingModeOffsets(offsets, angles, state);
    const double pitch = tiltDeg + angles.y;
    if (Within(pitch, limits))
        m_camera->SetTrackingModePitch(pitch, ICamera::eTrackingValueUserAdjusted);
}

// Only marks the pinch as the active function, provided it is enabled and OKToCancelFly agrees;
// the points are not used.
void GestureHandler::OneTouchPinch(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>)
{
    if (Enabled(IView::eTouchPinch) && OKToCancelFly())
        m_inputFunction = eOnTouchPinch;
}

// The camera view's auto-centring: the camera turns on the spot to look along a direction (the
// globe's centre, by default) or to a heading and tilt, stepped by the globe's state of the view.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include "CameraTurns.h"

#include <algorithm>
#include <cstdlib>

void C3DCameraView::AutoCenterEarth(int durationMs, easingType easing, TCallback* callback)
{
    if (!m_camera)
        return;
    double radius = 1;
    AutoCenterAnyPos(m_camera->GetFocusedObj(radius) - m_camera->GetPosition(), durationMs, easing, callback);
}

void C3DCameraView::AutoCenterAnyPos(const pz::Vec3<double>& direction, int durationMs, easingType easing,
                                     TCallback* callback)
{
    // The orientation above the point of -direction looks along direction.
    StartAutoCenter(
        CameraUtils::GetSpherePointingQuatForLonLatRad(CameraUtils::XYZUnitVecToLonLatRad(camturn::Unit(direction * -1.0))),
        durationMs, easing, callback);
}

void C3DCameraView::AutoCenterAnyOrientation(const pz::Vec2<double>& headingTilt, int durationMs, easingType easing,
                                             TCallback* callback)
{
    if (!m_camera)
        return;
    StartAutoCenter(CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(m_camera->GetLonLatDeg(false),
                                                                           headingTilt.x, headingTilt.y),
                    durationMs, easing, callback);
}

void C3DCameraView::StartAutoCenter(const pz::Quat<double>& targetOrientation, int durationMs, easingType easing,
                                    TCallback* callback)
{
    if (!m_camera)
        return;
    Camera& c = *m_camera;
    RecordAnimationStart(std::max(0, durationMs));
    c.m_animTargetPosition = c.GetPosition();
    c.m_animTargetOrientation = targetOrientation;
    // Like every animation: a flag left over from an earlier one with a negative easing would
    // play this one backwards, from the target back to where it began.
    c.m_animReverse = easing < 0;
    c.m_animEasing = easingType(std::abs(int(easing)));
    if (c.IsTrackingMode(false))
        c.NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnExitTracking);
    // A running camera flight is not cancelled: this status takes over the steps, and the
    // replaced animation's callback gives way even when this one brings none.
    m_replacingAnimation = c.GetFlightStatus() != eIdle;
    CommitAnimation(eAutoCenter, callback);
}

void C3DCameraView::AutoCenterFocus()
{
    if (m_is2DScreenPosSet)
        AnimateFocusChangeStart(pz::Vec2<double>(0.5, 0.5));
}

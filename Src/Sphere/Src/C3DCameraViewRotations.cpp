// The camera view's rotations about a target point (azimuth, altitude and distance, animated or at
// once, and to a heading, pitch and distance), its single heading, pitch and roll steps and the
// tracking camera's distance adjustment. The animated rotations are stepped by the globe's state
// of the view (CameraSphereRotationSteps.cpp).
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include "CameraTurns.h"

#include <cmath>

// Computes the pose at fraction f of a rotation from its start pose, not from the previous frame,
// so rounding does not add up and f = 1 gives the end pose. amounts holds the azimuth in degrees
// about axis, the altitude in degrees about rightAxis and the final distance in metres.
bool C3DCameraView::TargetRelativeInstantaneousRotation(double f, pz::Vec3<double> startPosition,
                                                        pz::Quat<double> startOrientation, pz::Vec3<double> target,
                                                        pz::Vec3<double> axis, pz::Vec3<double> rightAxis,
                                                        pz::Vec3<double> amounts, bool notify)
{
    if (!m_camera || CameraUtils::isNaN(f) || CameraUtils::isNaN(startPosition) ||
        CameraUtils::isNaN(startOrientation) || CameraUtils::isNaN(target) || CameraUtils::isNaN(axis) ||
        CameraUtils::isNaN(rightAxis) || CameraUtils::isNaN(amounts))
        return false;
    pz::Vec3<double> v = startPosition - target;
    const double d0 = v.Length();
    v.Normalize();
    const pz::Quat<double> azimuth = camturn::AboutAxisDeg(amounts.x * f, axis);
    pz::Quat<double> q = startOrientation;
    // The altitude turn goes first, about the right vector the rotation started with.
    if (amounts.y != 0) {
        // rightAxis matches the camera only before the azimuth turn; with the order swapped it
        // would no longer be the camera's right vector and the tilt would come out skewed.
        const pz::Quat<double> altitude = camturn::AboutAxisDeg(amounts.y * f, rightAxis);
        v = camturn::Unit(altitude * v);
        q = camturn::Unit(altitude * q);
    }
    v = camturn::Unit(azimuth * v);
    // Direction and orientation get the same turns, so the target stays at the same place in the
    // view.
    q = camturn::Unit(azimuth * q);
    double d = d0;
    // A distance of 0 or less keeps the present one. Otherwise it changes linearly, in sphere
    // radii: from 0.5 to 0.2, f = 0.5 gives 0.35.
    if (amounts.z > 0)
        d = d0 + (CameraUtils::metersToSphereRadii(amounts.z) - d0) * f;
    m_camera->SetPosition(target + v * d, false);
    m_camera->SetOrientation(q, false);
    ComputeCamera();
    if (notify)
        m_camera->NotifyMoved();
    return true;
}

// Stores the start pose, axes and amounts in the camera, which is all
// TargetRelativeInstantaneousRotation needs to give the pose at a later fraction. BeginAnimation
// is not called, so a rotation without a callback does not mark the running animation as replaced,
// and an entry of a sequence can pass nullptr and leave the held callback in place.
bool C3DCameraView::TargetRelativeRotationAboutAnyAxisAzimuthAltDist(const pz::Vec3<double>& axis,
                                                                     const pz::Vec3<double>& target,
                                                                     const pz::Vec3<double>& azimuthAltDist,
                                                                     int durationMs, easingType easing,
                                                                     TCallback* callback, bool notify)
{
    if (!m_camera || CameraUtils::isNaN(axis) || CameraUtils::isNaN(target) || CameraUtils::isNaN(azimuthAltDist))
        return false;
    Camera& c = *m_camera;
    // Without a duration the end pose is set at once; flight status, callback and easing play no
    // part.
    if (durationMs < 1) {
        TargetRelativeInstantaneousRotation(1.0, c.GetPosition(), c.GetOrientation(), target, axis,
                                            c.GetRightVector(), azimuthAltDist, notify);
        return true;
    }
    // A rotation still under way takes its end pose first, so that the new one starts from there.
    if (c.GetFlightStatus() == eTargetRelativeRotation)
        TargetRelativeInstantaneousRotation(1.0, c.m_animStartPosition, c.m_animStartOrientation, c.m_rotationTarget,
                                            c.m_rotationAxis, c.m_rotationRightAxis, c.m_rotationAmounts, false);
    // The sign of easing carries the direction and its size the curve, so -3 means curve 3 in
    // reverse.
    c.m_animReverse = easing < 0;
    c.m_animEasing = easingType(std::abs(int(easing)));
    c.m_rotationAxis = axis;
    c.m_rotationTarget = target;
    // Read after the old rotation was finished above, as that changes the orientation and with it
    // the right vector.
    c.m_rotationRightAxis = c.GetRightVector();
    RecordAnimationStart(durationMs);
    c.m_rotationAmounts = azimuthAltDist;
    // The camera's own flight is not cancelled: this status takes over its steps.
    CommitAnimation(eTargetRelativeRotation, callback, notify);
    return true;
}

bool C3DCameraView::TargetRelativeRotationAboutSpecifiedAxisAngleDeg(const pz::Vec3<double>& axis,
                                                                     const pz::Vec3<double>& target, double angleDeg,
                                                                     int durationMs, easingType easing,
                                                                     TCallback* callback, bool notify)
{
    return TargetRelativeRotationAboutAnyAxisAzimuthAltDist(axis, target, pz::Vec3<double>(angleDeg, 0.0, 0.0),
                                                            durationMs, easing, callback, notify);
}

bool C3DCameraView::TargetRelativeRotation(const pz::Vec3<double>& axis, const pz::Vec3<double>& target,
                                           const pz::Vec2<double>& azimuthDist, int durationMs, easingType easing,
                                           TCallback* callback, bool notify)
{
    // The second component is a distance in metres and goes to z; in y it would be taken as an
    // altitude angle.
    return TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
        axis, target, pz::Vec3<double>(azimuthDist.x, 0.0, azimuthDist.y), durationMs, easing, callback, notify);
}

bool C3DCameraView::HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(double angleDeg, int durationMs,
                                                                                 easingType easing,
                                                                                 TCallback* callback, bool notify)
{
    if (!m_camera)
        return false;
    double radius = 1;
    const pz::Vec3<double> position = m_camera->GetPosition();
    // The target is the camera itself, so the distance is 0 and only the orientation turns, about
    // the line from the focused object's centre through the camera.
    return TargetRelativeRotationAboutAnyAxisAzimuthAltDist(position - m_camera->GetFocusedObj(radius), position,
                                                            pz::Vec3<double>(angleDeg, 0.0, 0.0), durationMs, easing,
                                                            callback, notify);
}

// Works out the end pose once, here, and stores it beside the start pose, together with the axes,
// turn direction and extra turns that describe the way between them.
bool C3DCameraView::TargetRelativeRotationAnyAxisHeadingPitchDist3(const pz::Vec3<double>& target,
                                                                   const pz::Vec3<double>& headingAxis,
                                                                   const pz::Vec3<double>& headingPitchDist,
                                                                   const pz::Vec2<int>& directionTurns,
                                                                   int durationMs, easingType easing,
                                                                   TCallback* callback)
{
    if (!m_camera || CameraUtils::isNaN(target) || CameraUtils::isNaN(headingAxis) ||
        CameraUtils::isNaN(headingPitchDist))
        return false;
    // Checked before BeginAnimation, so such a call leaves a running animation alone; nothing
    // moves and the callback is not kept.
    if (durationMs <= 0)
        return true;
    // Unlike the azimuth rotation this one takes no camera flight over: it cancels what runs.
    BeginAnimation(false);
    Camera& c = *m_camera;
    c.m_animReverse = easing < 0;
    c.m_animEasing = easingType(std::abs(int(easing)));
    // Comes after BeginAnimation has stopped what ran, and before the pitch axis below, which
    // reads m_animStartPosition.
    RecordAnimationStart(durationMs);
    c.m_rotation3Target = target;
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(target, false);
    c.m_rotation3SurfaceOrientation = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(lonLat, 0.0, 90.0);
    c.m_rotation3HeadingAxis = headingAxis;
    // Recoded from the sign: 0 stays 0, a positive value becomes 2, a negative one 1.
    c.m_rotation3TurnDirection = directionTurns.x == 0 ? 0 : (directionTurns.x > 0 ? 2 : 1);
    c.m_rotation3ExtraTurns = directionTurns.y;
    c.m_rotation3PitchAxis = camturn::PitchAxis(c.m_animStartPosition, target);
    c.m_rotation3HeadingPitchDist = headingPitchDist;
    c.ComputeDestinationPositionAndOrientation(target, c.m_rotation3SurfaceOrientation, headingPitchDist,
                                               c.m_animTargetPosition, c.m_animTargetOrientation, false);
    CommitAnimation(eTargetRelativeRotation3, callback);
    return true;
}

// --- single steps ---

namespace {
namespace cvr {

// An orientation turned by -angleRad about one of the camera's own axes (a turn in its own frame).
pz::Quat<double> TurnedInCameraFrame(const pz::Quat<double>& q, double angleRad, const pz::Vec3<double>& axis)
{
    // The turn stands on the right of the product, so axis is read in the camera's own frame; on
    // the left it would be a world axis, as in IncrementCurrentHeadingAlongHorizon.
    return camturn::Unit(q * camturn::AboutAxisRad(-angleRad, axis));
}

// The angle a single step turns by: the default step for exactly 0, with the step's own sign.
double StepAngle(double a, double defaultStep, bool positive)
{
    // The caller's sign is dropped: -0.2 and 0.2 give the same step, and the method called decides
    // the direction.
    const double m = a == 0 ? defaultStep : std::fabs(a);
    return positive ? m : -m;
}

} // namespace cvr
} // namespace

// Turns about the camera's own up vector. When the camera looks down at a slant this also tilts
// the horizon, which IncrementCurrentHeadingAlongHorizon avoids.
void C3DCameraView::IncrementCurrentHeading(double angleRad)
{
    if (!m_camera)
        return;
    m_camera->SetOrientation(cvr::TurnedInCameraFrame(m_camera->GetOrientation(), angleRad, Camera::GetDefaultUpVector()),
                             false);
    m_camera->NotifyMoved();
}

void C3DCameraView::IncrementCurrentPitch(double angleRad)
{
    if (!m_camera)
        return;
    m_camera->SetOrientation(
        cvr::TurnedInCameraFrame(m_camera->GetOrientation(), angleRad, Camera::GetDefaultRightVector()), false);
    m_camera->NotifyMoved();
}

void C3DCameraView::IncrementCurrentRoll(double angleRad)
{
    if (!m_camera)
        return;
    m_camera->SetOrientation(
        cvr::TurnedInCameraFrame(m_camera->GetOrientation(), angleRad, Camera::GetDefaultForwardVector()), false);
    m_camera->NotifyMoved();
}

void C3DCameraView::IncrementCurrentHeadingAlongHorizon(double angleRad)
{
    if (!m_camera)
        return;
    // About the world's vertical through the camera, so that the pitch stays.
    m_camera->SetOrientation(
        camturn::Unit(camturn::AboutAxisRad(-angleRad, m_camera->GetPosition()) * m_camera->GetOrientation()), false);
    m_camera->NotifyMoved();
}

void C3DCameraView::HeadingLeftAlongHorizon(double a)
{
    IncrementCurrentHeadingAlongHorizon(cvr::StepAngle(a, m_rotationAngleDelta, false));
}
void C3DCameraView::HeadingRightAlongHorizon(double a)
{
    IncrementCurrentHeadingAlongHorizon(cvr::StepAngle(a, m_rotationAngleDelta, true));
}
void C3DCameraView::HeadingLeft(double a) { IncrementCurrentHeading(cvr::StepAngle(a, m_rotationAngleDelta, false)); }
void C3DCameraView::HeadingRight(double a) { IncrementCurrentHeading(cvr::StepAngle(a, m_rotationAngleDelta, true)); }
// Keeps the sign of a, unlike the left and right steps, so this one method turns both ways;
// exactly 0 still means the default step.
void C3DCameraView::IncrementCurrentYaw(double a) { IncrementCurrentHeading(a == 0 ? m_rotationAngleDelta : a); }
void C3DCameraView::PitchUp(double a) { IncrementCurrentPitch(cvr::StepAngle(a, m_rotationAngleDelta, false)); }
void C3DCameraView::PitchDown(double a) { IncrementCurrentPitch(cvr::StepAngle(a, m_rotationAngleDelta, true)); }
// Roll has the opposite sense to heading: left is the positive step.
void C3DCameraView::RollLeft(double a) { IncrementCurrentRoll(cvr::StepAngle(a, m_rotationAngleDelta, true)); }
void C3DCameraView::RollRight(double a) { IncrementCurrentRoll(cvr::StepAngle(a, m_rotationAngleDelta, false)); }

void C3DCameraView::AdjustDistanceToTrackingObject(double& distance, double pitchDeg, bool inverse)
{
    // Single precision, as the tracking camera has always computed it: a flat look brings the
    // camera in closer, down to 6 % (landscape) or 10 % (portrait) of the distance.
    const float s = std::sin(float((90.0 - pitchDeg) * camturn::kDegToRad));
    const float b = m_viewSizes.x > m_viewSizes.y ? 0.06f : 0.1f;
    // g grows from b at s = 0.26 to 1 at s = 1 (0.74 is 1 - 0.26), so the two branches meet
    // without a jump. At pitch 30 in landscape s is about 0.866 and g about 0.83, which turns 1000
    // into 830. Pitch 0 leaves the distance unchanged, and from a pitch of about 75 up to 90 the
    // factor is b.
    const float g = s > 0.26f ? b + (s - 0.26f) * (1.0f - b) / 0.74f : b;
    // g does not fall below b, so the division is defined. With the same pitch and view the
    // inverse gives the unadjusted distance back, up to rounding.
    distance = inverse ? distance / g : distance * g;
}

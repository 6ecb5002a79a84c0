// The globe's steps of a view's rotations about a target and of its auto-centring. Each runs the
// reversed easing form from the wall-clock time since its start and moves the camera itself.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include "CameraTurns.h"

namespace {
namespace csr {

// Arrival radius of the heading-pitch-distance rotation, and the time over which its orientation
// is blended in from the start one, so that a long turn does not snap at its first frame.
const double kArrivalMeters = 1.0;
const int64 kBlendInMs = 500;

} // namespace csr
} // namespace

bool CSphereDataCameraSpecific::TargetRelativeRotationStep()
{
    double t = 0, f = 0;
    if (!AnimationFraction(true, t, f))
        return true;
    Camera& c = *m_pCamera;
    m_pView->TargetRelativeInstantaneousRotation(f, c.m_animStartPosition, c.m_animStartOrientation, c.m_rotationTarget,
                                                 c.m_rotationAxis, c.m_rotationRightAxis, c.m_rotationAmounts, true);
    c.m_animProgress = f;
    if (t < 1)
        return true;
    c.SetFlightStatus(ICameraView::eIdle);
    return false;
}

bool CSphereDataCameraSpecific::TargetRelativeRotationStep3()
{
    double t = 0, f = 0;
    if (!AnimationFraction(true, t, f))
        return true;
    Camera& c = *m_pCamera;
    const pz::Vec3<double>& target = c.m_rotation3Target;
    const pz::Vec3<double> a = c.m_animStartPosition - target;
    const pz::Vec3<double> b = c.m_animTargetPosition - target;
    const double alpha0 = CameraUtils::getAngleRadBetweenVectors(target, a);
    const double alpha1 = CameraUtils::getAngleRadBetweenVectors(target, b);
    const double pitchChange = (alpha1 - alpha0) * camturn::kRadToDeg;
    const double distanceChange = CameraUtils::sphereRadiiToMeters(b.Length() - a.Length());

    const pz::Vec2<double> targetLonLat = CameraUtils::XYZUnitVecToLonLatDeg(target, false);
    // Straight above the target the start has no bearing: 0, to match the pitch axis taken then.
    const double h0 = camturn::OnRadialAxis(a, target)
                          ? 0.0
                          : c.GetHeadingToLonLatDeg(CameraUtils::XYZUnitVecToLonLatDeg(c.m_animStartPosition, false),
                                                    targetLonLat);
    double e = camturn::Wrap180(h0 - c.m_rotation3HeadingPitchDist.x);
    if (e < 0 && c.m_rotation3TurnDirection == 2)
        e += 360;
    else if (e > 0 && c.m_rotation3TurnDirection == 1)
        e -= 360;
    if (c.m_rotation3ExtraTurns > 0) {
        if (e < 0)
            e -= 360.0 * c.m_rotation3ExtraTurns;
        else if (e > 0)
            e += 360.0 * c.m_rotation3ExtraTurns;
    }

    pz::Vec3<double> w = camturn::Unit(a);
    if (pitchChange != 0)
        w = camturn::AboutAxisDeg(-pitchChange * f, c.m_rotation3PitchAxis) * w;
    w = camturn::AboutAxisDeg(e * f, c.m_rotation3HeadingAxis) * w;
    double distance = a.Length();
    if (distanceChange != 0)
        distance += CameraUtils::metersToSphereRadii(distanceChange) * f;
    const pz::Vec3<double> position = target + w * distance;

    pz::Quat<double> orientation = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(
        targetLonLat, h0 - e * f, alpha0 * camturn::kRadToDeg + pitchChange * f);
    const int64 elapsed = int64(CameraUtils::GetTime() - c.m_animStartTimeMs);
    if (c.m_animDurationMs > csr::kBlendInMs && elapsed < csr::kBlendInMs)
        orientation = pz::Quat<double>::Slerp(c.m_animStartOrientation, orientation,
                                              float(double(elapsed) / double(csr::kBlendInMs)));
    c.m_animProgress = f;
    c.SetPosition(position, false);
    c.SetOrientation(orientation, true);
    // The last pose is applied before the end, so that the camera stands at the destination and
    // not one frame short of it.
    if (t >= 1 &&
        (position - c.m_animTargetPosition).Length() < CameraUtils::metersToSphereRadii(csr::kArrivalMeters)) {
        c.SetFlightStatus(ICameraView::eIdle);
        return false;
    }
    return true;
}

bool CSphereDataCameraSpecific::AutoCenterStep()
{
    double t = 0, f = 0;
    if (!AnimationFraction(true, t, f))
        return true;
    Camera& c = *m_pCamera;
    c.SetOrientation(pz::Quat<double>::Slerp(c.m_animStartOrientation, c.m_animTargetOrientation, float(f)), true);
    c.m_animProgress = f;
    if (t < 1)
        return true;
    c.SetFlightStatus(ICameraView::eIdle);
    return false;
}

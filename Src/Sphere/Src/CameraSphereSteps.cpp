// The per-frame steps of a camera view's animations, bound by the camera's status. Each one
// advances the camera from the wall-clock time since the animation began, never by frames.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>

#include <algorithm>
#include <cmath>

namespace {
namespace css {

// The curve taken for an easing outside the table.
double FallbackCurve(double t) { return t * t * t * t; }

// An easing value outside the enum's range is caught before the cast and runs on the quartic
// curve, where 0.5 gives 0.0625.
double Curve(int easing, double t)
{
    if (easing < ICameraView::EasingLinear || easing > ICameraView::EasingBounceInOut)
        return FallbackCurve(t);
    return EasingFunctions::tweenEasingFunction(t, ICameraView::easingType(easing));
}

} // namespace css
} // namespace

void CSphereDataCameraSpecific::SetCurrentFlyFunction()
{
    // Cleared first, so that a missing camera or a status without a step here, such as tracking,
    // leaves nothing to call.
    m_currentStepFunction = pz::function<bool>();
    if (!m_pCamera)
        return;
    using Step = bool (CSphereDataCameraSpecific::*)();
    Step step = nullptr;
    switch (m_pCamera->GetFlightStatus()) {
    case ICameraView::eZoom: step = &CSphereDataCameraSpecific::ZoomStep; break;
    case ICameraView::ePilotedFly: step = &CSphereDataCameraSpecific::FlyPilotedStep; break;
    case ICameraView::eOrbitDrive: step = &CSphereDataCameraSpecific::OrbitStep; break;
    case ICameraView::eAutoCenter: step = &CSphereDataCameraSpecific::AutoCenterStep; break;
    case ICameraView::eTargetRelativeRotation: step = &CSphereDataCameraSpecific::TargetRelativeRotationStep; break;
    case ICameraView::eTargetRelativeRotation3: step = &CSphereDataCameraSpecific::TargetRelativeRotationStep3; break;
    case ICameraView::eFlyToDestination: step = &CSphereDataCameraSpecific::FlyNewStep; break;
    default: return;
    }
    m_currentStepFunction = pz::make_binder(*this, step);
}

bool CSphereDataCameraSpecific::GetNextFramePositionAndOrientation(C3DCameraView*, pz::Vec3<double>&,
                                                                   pz::Quat<double>&)
{
    // Bound anew each frame, because a step may change the status it was chosen by. The pose
    // parameters stay untouched: the steps move the camera themselves.
    SetCurrentFlyFunction();
    return m_currentStepFunction ? m_currentStepFunction() : false;
}

// Gives the plain time fraction t and the eased fraction f. False means the clock has not passed
// the start yet; the steps then wait a frame and leave the camera where it is.
bool CSphereDataCameraSpecific::AnimationFraction(bool reversed, double& t, double& f) const
{
    const Camera& c = *m_pCamera;
    const uint64 now = CameraUtils::GetTime();
    if (now <= c.m_animStartTimeMs && c.m_animDurationMs > 0)
        return false;
    t = double(int64(now - c.m_animStartTimeMs)) / double(c.m_animDurationMs);
    // A zero duration makes the division infinite or NaN; both end here as a finished animation.
    if (c.m_animDurationMs <= 0 || !(t >= 0) || t >= 1)
        t = 1;
    // The reversed form mirrors the curve: with the quartic at t = 0.25 it gives 1 - 0.75^4, about
    // 0.68, instead of 0.004.
    if (reversed) {
        const double u = std::min(1.0, std::max(0.0, 1 - t));
        f = 1 - css::Curve(c.m_animEasing, u);
    } else {
        f = css::Curve(c.m_animEasing, std::min(1.0, t));
    }
    // Now f runs from 1 down to 0 while t still rises, so the end of an animation has to be judged
    // by t.
    if (c.m_animReverse)
        f = 1 - f;
    return true;
}

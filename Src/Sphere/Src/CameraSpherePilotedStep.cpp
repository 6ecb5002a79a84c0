// The globe's step of a view's piloted flight: the camera flies along its view direction by the
// distance its speed covers since the last step or speed change.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include "CameraTurns.h"

#include <algorithm>
#include <cmath>

namespace {
namespace csp {

// Globe units: farther out than this the camera does not go.
const double kMaximumDistanceFromOrigin = 8.0;

} // namespace csp
} // namespace

bool CSphereDataCameraSpecific::FlyPilotedStep()
{
    Camera& c = *m_pCamera;
    C3DCameraView& view = *m_pView;
    const double speed = view.FlyPilotedSpeedGet();
    if (speed != 0 && c.GetFlightStatus() == ICameraView::eIdle)
        c.SetFlightStatus(ICameraView::ePilotedFly);
    if (c.GetFlightStatus() != ICameraView::ePilotedFly)
        return false;
    const uint64 now = CameraUtils::GetTime();
    const uint64 last = std::max(c.m_animLastStepMs, view.LastUpdateTimeForPilotedSpeed());
    if (now == 0 || last == 0 || now <= last) {
        // Camera time set back (a new clock source): no time has passed, rather than a wrapped
        // difference that would fly the camera into the surface ahead.
        if (now != 0 && now < last)
            c.m_animLastStepMs = now;
        return false;
    }
    c.m_animLastStepMs = now;
    double meters = camturn::MetersCovered(std::fabs(speed), now - last);
    double hit = 0;
    // Flying forwards the camera stops at what it looks at.
    if (speed > 0 && view.GetMetersToIntersectedSurface(view.GetScreenCenterPosPix(), hit) && hit < meters)
        meters = hit;
    pz::Vec3<double> step = c.GetForwardVector();
    step.SetLength(CameraUtils::metersToSphereRadii(speed > 0 ? meters : -meters));
    const pz::Vec3<double> next = c.GetPosition() + step;
    if (next.Length() < csp::kMaximumDistanceFromOrigin)
        c.SetPosition(next, true);
    return true;
}

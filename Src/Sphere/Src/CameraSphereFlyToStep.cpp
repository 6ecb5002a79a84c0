// The per-frame step of a camera view's fly-to flight: the fly function's pose at the time
// fraction, or, for the view's own segments, their progress laid on the great circle from the
// start to the destination with a climb to the flight's ceiling over the first half.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/FlyEasingData.h>

#include <cmath>

bool CSphereDataCameraSpecific::FlyNewStep()
{
    Camera& c = *m_pCamera;
    if (c.GetFlightStatus() != ICameraView::eFlyToDestination)
        return false;
    if (!c.m_flyFunction || !*c.m_flyFunction) {
        // Nothing to fly by: the flight ends at once.
        c.m_animProgress = 1.0;
        c.SetFlightStatus(ICameraView::eIdle);
        return false;
    }
    const int64 elapsed = int64(CameraUtils::GetTime() - c.m_animStartTimeMs);
    const double t = c.m_animDurationMs <= 0 ? 1.0 : double(elapsed) / double(c.m_animDurationMs);
    pz::Vec3<double> position(0.0, 0.0, 0.0);
    pz::Quat<double> orientation(0.0, 0.0, 0.0, 1.0);
    double p = 0;
    if (c.m_customFlyFunction) {
        // A copy: the function may start another flight and so replace the one held.
        const pz::shared_ptr<ICameraView::TFlyFunction> fly = c.m_flyFunction;
        p = (*fly)(t, position, orientation);
    } else {
        // The segments' progress alone: the pose is the great circle's, not the segments' lerp.
        p = c.m_flyEasing.Progress(t);
        // The unit start turned by the arc's share about the unit axis; ends on one line give
        // no plane, and the way stays over the start.
        pz::Vec3<double> direction = c.m_flightArcStart;
        if (c.m_flightArcHasAxis) {
            const double a = c.m_flightArcRad * p;
            direction = c.m_flightArcStart * std::cos(a) + c.m_flightArcAxis.CrossProduct(c.m_flightArcStart) * std::sin(a);
        }
        const double ceiling = CameraUtils::metersToSphereRadii(c.m_flightCeilingMeters);
        const double r0 = c.m_animStartPosition.Length(), r1 = c.m_animTargetPosition.Length();
        const double radius =
            p < 0.5 ? r0 + (ceiling - (r0 - 1)) * 2 * p : 1 + ceiling + (p - 0.5) * (r1 - 1 - ceiling) * 2;
        position = direction * radius;
        orientation = pz::Quat<double>::Slerp(c.m_animStartOrientation, c.m_animTargetOrientation, float(p));
    }
    c.SetPosition(position);
    c.SetOrientation(orientation, false);
    if (p >= 1) {
        c.SetFlightStatus(ICameraView::eIdle);
        return false;
    }
    c.NotifyMoved();
    return true;
}

// The per-frame step of a camera view's fly-to flight: the fly function's pose at the time
// fraction, or, for the view's own segments, their progress laid on the great circle from the
// start to the destination with a climb to the flight's ceiling over the first half.
#include <Sphere/CSphereDataCameraSpecific.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

bool CSphereDataCameraSpecific::FlyNewStep()
{
    Camera& c = *m_pCamera;
    if (c.GetFlightStatus() != ICameraView::eFlyToDestination)
        return false;
    if (!c.m_flyFunction || !*c.m_flyFunction)
        return EndUnbuiltStep();
    const int64 elapsed = int64(CameraUtils::GetTime() - c.m_animStartTimeMs);
    const double t = c.m_animDurationMs <= 0 ? 1.0 : double(elapsed) / double(c.m_animDurationMs);
    pz::Vec3<double> position(0.0, 0.0, 0.0);
    pz::Quat<double> orientation(0.0, 0.0, 0.0, 1.0);
    // A copy: the function may start another flight and so replace the one held.
    const pz::shared_ptr<ICameraView::TFlyFunction> fly = c.m_flyFunction;
    const double p = (*fly)(t, position, orientation);
    if (!c.m_customFlyFunction) {
        const pz::Vec3<double>& start = c.m_animStartPosition;
        const pz::Vec3<double>& destination = c.m_animTargetPosition;
        pz::Vec3<double> s = start, d = destination;
        s.Normalize();
        d.Normalize();
        pz::Vec3<double> axis = s.CrossProduct(d);
        pz::Vec3<double> direction = s;
        // Ends on one line give no plane: the way stays over the start.
        if (axis.Length() > 0) {
            axis.Normalize();
            pz::Quat<double> turn;
            turn.FromAxisAngle(CameraUtils::getAngleRadBetweenVectors(s, d) * p, axis);
            turn.Rotate(s, direction, false);
        }
        const double ceiling = CameraUtils::metersToSphereRadii(c.m_flightCeilingMeters);
        const double r0 = start.Length(), r1 = destination.Length();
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

// The camera view's orbit drive: the camera drives over the globe at a speed, heading, pitch and
// height above the terrain that change smoothly while it runs, or circles a moving target. Its
// start and setters are here; the globe's state of the view steps it (CameraSphereOrbitSteps.cpp).
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include "CameraTurns.h"

#include <algorithm>
#include <cmath>

namespace {
namespace cvo {

// Lowest height above the terrain, pitch range (15 keeps the ground ahead in view), top speed
// (orbital speed, km/h) and the durations of the eased changes.
const double kMinimumMetersAboveTopo = 25.0;
const double kMinimumPitchDeg = 15.0;
const double kMaximumPitchDeg = 90.0;
const double kMaximumSpeed = 27000.0;
const int kAltitudeEaseMs = 1500;
const int kHeadingEaseMs = 400;
const int kPitchEaseMs = 400;
const int kSpeedEaseMs = 1500;
const double kMaximumTargetTiltDeg = 89.0;

double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// One turn in from either side, then whole degrees modulo 360 for what is still out of range.
double NormaliseHeading(double v)
{
    // One turn keeps the fraction: -30 becomes 330 and 370 becomes 10. What that cannot bring back
    // is cut to whole degrees: 800.5 goes to 440.5, then 440, then 80. An exact 360 ends as 0, and
    // a far negative value keeps its sign (-800 gives -80), so the result lies between -360 and
    // 360, both excluded.
    if (v < 0)
        v += 360;
    else if (v > 360)
        v -= 360;
    if (v <= -360 || v >= 360)
        v = std::fmod(std::trunc(v), 360.0);
    return v;
}

// The eased change of one quantity towards v: the target moves by what separates v from the
// current value; a change under way is stretched to end durationMs from now.
void EaseTowards(double v, double current, bool angle, int durationMs, double& target, double& start, uint64& startMs,
                 int& easeMs)
{
    // Angles are compared through Wrap180 so that crossing north takes the short way: from 350 to
    // 10 the difference is 20, not -340. Speeds take the plain difference, which wrapping would
    // distort.
    const double delta = angle ? camturn::Wrap180(v - current) : v - current;
    target += delta;
    const uint64 now = CameraUtils::GetTime();
    const int64 elapsed = int64(now - startMs);
    if (elapsed < easeMs) {
        // start and startMs stay, so only the end moves: 100 ms into a 400 ms change, easeMs
        // becomes 500 and the change ends 400 ms from now.
        easeMs = int(elapsed + durationMs);
    } else {
        // With no change running, the ease restarts from the current value. A zero easeMs, as
        // ResetOrbitDrive leaves it, also leads here, since no elapsed time from 0 up is below it.
        start = current;
        startMs = now;
        easeMs = durationMs;
    }
}

} // namespace cvo
} // namespace

void Camera::ResetOrbitDrive()
{
    m_orbitMetersAboveTopo = 0;
    m_orbitSpeed = m_orbitSpeedStart = m_orbitSpeedTarget = 0;
    m_orbitHeading = m_orbitHeadingStart = m_orbitHeadingTarget = 0;
    m_orbitPitch = m_orbitPitchStart = m_orbitPitchTarget = 0;
    m_orbitAltitudeEaseStartMs = m_orbitHeadingEaseStartMs = m_orbitPitchEaseStartMs = m_orbitSpeedEaseStartMs = 0;
    // Zero lengths mark the eases as over, so the next setter begins a fresh one instead of
    // stretching an old one.
    m_orbitAltitudeEaseMs = m_orbitHeadingEaseMs = m_orbitPitchEaseMs = m_orbitSpeedEaseMs = 0;
    m_orbitAltitude = m_orbitAltitudeTarget = 0;
    m_orbitTargetDistanceMeters = 0;
    m_orbitTargetRotationHorizontal = m_orbitTargetRotationVertical = 0;
    m_orbitMovingTarget = false;
}

// Starts the drive above the point that position lies over. A negative height, heading or pitch
// means the camera's present one, while a negative speed becomes 0. The values are settled and
// limited first, then the flight state is set, then the first pose.
bool C3DCameraView::OrbitDrive(const pz::Vec3<double>& position, double metersAboveTopo, double headingDeg,
                               double speed, double pitchDeg)
{
    if (!m_camera)
        return false;
    Camera& c = *m_camera;
    if (CameraUtils::isNaN(position) || CameraUtils::isNaN(metersAboveTopo) || CameraUtils::isNaN(headingDeg) ||
        CameraUtils::isNaN(speed) || CameraUtils::isNaN(pitchDeg)) {
        // A NaN argument is not just refused: the camera also goes idle and the view is flagged
        // for the transition to standing.
        c.SetFlightStatus(eIdle);
        m_transitionToIdle = true;
        return false;
    }
    FlyToCancel();
    const uint64 now = CameraUtils::GetTime();
    bool valid = false;
    // Taken before the camera is moved, because the fallback below subtracts it from the altitude
    // the camera still has.
    const int ground = c.GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(valid, true, false);
    c.m_orbitAltitudeEaseStartMs = now;
    // The height above the terrain was just zeroed: the drive starts at terrain level and rises.
    c.m_orbitAltitude = c.m_orbitAltitudeTarget = ground;
    // Keeps the present height in whole metres: an altitude of 1200.7 m over ground at 200 m gives
    // 1000. A result below 25 is raised further down like a given one.
    if (metersAboveTopo < 0)
        metersAboveTopo = std::trunc(CameraUtils::sphereRadiiToMeters(c.GetAltitudeToFocusedObj()) - ground);
    if (headingDeg < 0)
        headingDeg = GetHeadingDeg(true);
    if (pitchDeg < 0)
        pitchDeg = GetPitchDeg();
    c.m_orbitMetersAboveTopo = std::max(metersAboveTopo, cvo::kMinimumMetersAboveTopo);
    // Current, start and target are set alike, which leaves no difference to ease at the start;
    // pitch and speed below do the same.
    c.m_orbitHeading = c.m_orbitHeadingStart = c.m_orbitHeadingTarget =
        camturn::Wrap180(cvo::NormaliseHeading(headingDeg));
    c.m_orbitPitch = c.m_orbitPitchStart = c.m_orbitPitchTarget =
        cvo::Clamp(pitchDeg, cvo::kMinimumPitchDeg, cvo::kMaximumPitchDeg);
    c.m_orbitSpeed = c.m_orbitSpeedStart = c.m_orbitSpeedTarget = cvo::Clamp(speed, 0, cvo::kMaximumSpeed);
    const double targetRadius = c.GetTargetRadiusMeters();
    c.m_orbitTargetDistanceMeters = targetRadius >= 0 ? targetRadius : 0;

    c.SetFlightStatus(eOrbitDrive);
    c.m_animStartPosition = position;
    c.m_animStartTimeMs = c.m_animLastStepMs = now;
    c.m_animDurationMs = 0;
    c.m_orbitAltitudeEaseMs = cvo::kAltitudeEaseMs;
    c.m_orbitHeadingEaseMs = cvo::kHeadingEaseMs;
    c.m_orbitPitchEaseMs = cvo::kPitchEaseMs;
    c.m_orbitSpeedEaseMs = cvo::kSpeedEaseMs;
    // The drive takes no callback, and one still held is forgotten so that a later stop does not
    // report to it.
    m_movementCallback = nullptr;

    double radius = 1;
    const pz::Vec3<double> centre = c.GetFocusedObj(radius);
    pz::Vec3<double> up = position - centre;
    // Only the direction of position survives: its length is replaced by 1 plus the altitude in
    // sphere radii. The unit vector of the longitude/latitude form and the camera's own position
    // therefore both serve as a start.
    up.SetLength(1 + CameraUtils::metersToSphereRadii(c.m_orbitAltitude));
    c.SetPosition(centre + up, false);
    c.SetOrientation(Camera::GenerateOrientationOnSurfaceFromCamPosVec(up,
                                                                        c.m_orbitHeading * camturn::kDegToRad,
                                                                        c.m_orbitPitch * camturn::kDegToRad),
                     false);
    c.NotifyMoved();
    return true;
}

bool C3DCameraView::OrbitDrive(const pz::Vec2<double>& lonLat, double metersAboveTopo, double headingDeg,
                               double speed, double pitchDeg)
{
    if (CameraUtils::isNaN(lonLat))
        return false;
    return OrbitDrive(CameraUtils::LonLatDegToXYZUnitVec(lonLat), metersAboveTopo, headingDeg, speed, pitchDeg);
}

bool C3DCameraView::OrbitDrive(double metersAboveTopo, double speed, double pitchDeg)
{
    if (!m_camera)
        return false;
    return OrbitDrive(m_camera->GetPosition(), metersAboveTopo, GetHeadingDeg(true), speed, pitchDeg);
}

bool C3DCameraView::OrbitDriveGetMetersAboveTopo(double& meters) const
{
    if (!m_camera)
        return false;
    // The height asked for, not the one reached: the altitude itself is m_orbitAltitude, which
    // starts at terrain level.
    meters = m_camera->m_orbitMetersAboveTopo;
    return true;
}

bool C3DCameraView::OrbitDriveGetHeadingAngleDeg(double& heading) const
{
    if (!m_camera)
        return false;
    // The eased value of the moment. Right after OrbitDriveSetHeadingAngleDeg it is still the old
    // heading, since the setter does not write it.
    heading = m_camera->m_orbitHeading;
    return true;
}

bool C3DCameraView::OrbitDriveGetPitchAngleDeg(double& pitch) const
{
    if (!m_camera)
        return false;
    pitch = m_camera->m_orbitPitch;
    return true;
}

bool C3DCameraView::OrbitDriveGetSpeed(double& speed) const
{
    if (!m_camera)
        return false;
    speed = m_camera->m_orbitSpeed;
    return true;
}

bool C3DCameraView::OrbitDriveSetMetersAboveTopo(double meters)
{
    if (!m_camera || CameraUtils::isNaN(meters))
        return false;
    // Stored at once with no ease started here, raised to 25 m if lower and without an upper
    // limit.
    m_camera->m_orbitMetersAboveTopo = std::max(meters, cvo::kMinimumMetersAboveTopo);
    return true;
}

bool C3DCameraView::OrbitDriveSetHeadingAngleDeg(double heading)
{
    if (!m_camera || CameraUtils::isNaN(heading))
        return false;
    Camera& c = *m_camera;
    cvo::EaseTowards(cvo::NormaliseHeading(heading), c.m_orbitHeading, true, cvo::kHeadingEaseMs,
                     c.m_orbitHeadingTarget, c.m_orbitHeadingStart, c.m_orbitHeadingEaseStartMs, c.m_orbitHeadingEaseMs);
    return true;
}

bool C3DCameraView::OrbitDriveSetPitchAngleDeg(double pitch)
{
    if (!m_camera || CameraUtils::isNaN(pitch))
        return false;
    Camera& c = *m_camera;
    cvo::EaseTowards(cvo::Clamp(pitch, cvo::kMinimumPitchDeg, cvo::kMaximumPitchDeg), c.m_orbitPitch, true,
                     cvo::kPitchEaseMs, c.m_orbitPitchTarget, c.m_orbitPitchStart, c.m_orbitPitchEaseStartMs,
                     c.m_orbitPitchEaseMs);
    return true;
}

bool C3DCameraView::OrbitDriveSetSpeed(double speed)
{
    if (!m_camera || CameraUtils::isNaN(speed))
        return false;
    Camera& c = *m_camera;
    // Speed is no angle, so the plain difference is used. A negative request becomes 0: the drive
    // can be stopped but not reversed.
    cvo::EaseTowards(cvo::Clamp(speed, 0, cvo::kMaximumSpeed), c.m_orbitSpeed, false, cvo::kSpeedEaseMs,
                     c.m_orbitSpeedTarget, c.m_orbitSpeedStart, c.m_orbitSpeedEaseStartMs, c.m_orbitSpeedEaseMs);
    return true;
}

bool C3DCameraView::OrbitDriveGetTargetDistanceMeters(double& meters) const
{
    if (!m_camera)
        return false;
    meters = m_camera->m_orbitTargetDistanceMeters;
    return true;
}

bool C3DCameraView::OrbitDriveGetRotationAboutTargetVerticalAngleDeg(double& angle) const
{
    if (!m_camera)
        return false;
    angle = m_camera->m_orbitTargetRotationVertical;
    return true;
}

bool C3DCameraView::OrbitDriveGetRotationAboutTargetHorizontalAngleDeg(double& angle) const
{
    if (!m_camera)
        return false;
    angle = m_camera->m_orbitTargetRotationHorizontal;
    return true;
}

bool C3DCameraView::OrbitDriveSetTargetDistanceMeters(double meters)
{
    if (!m_camera || CameraUtils::isNaN(meters))
        return false;
    m_camera->m_orbitTargetDistanceMeters = std::max(meters, m_camera->GetTargetRadiusMeters());
    return true;
}

bool C3DCameraView::OrbitDriveSetRotationAboutTargetVerticalAngleDeg(double angle)
{
    if (!m_camera || CameraUtils::isNaN(angle))
        return false;
    // The range ends one degree short of straight up or down, where a horizontal rotation would no
    // longer change the viewpoint.
    m_camera->m_orbitTargetRotationVertical = cvo::Clamp(angle, -cvo::kMaximumTargetTiltDeg, cvo::kMaximumTargetTiltDeg);
    return true;
}

bool C3DCameraView::OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(double angle)
{
    if (!m_camera || CameraUtils::isNaN(angle))
        return false;
    if (angle < 0)
        angle += 360;
    else if (angle > 360)
        angle -= 360;
    // After the single turn above, -30 has become 330 and 400 has become 40. What is still outside
    // is cut to the nearer end, so 800 gives 440 and then 360; 360 itself stays 360.
    m_camera->m_orbitTargetRotationHorizontal = cvo::Clamp(angle, 0, 360);
    return true;
}

void C3DCameraView::OrbitDriveActivateCameraMovingTarget()
{
    // Only a flag: starting a drive leaves it as it is, and ResetOrbitDrive clears it.
    if (m_camera)
        m_camera->m_orbitMovingTarget = true;
}

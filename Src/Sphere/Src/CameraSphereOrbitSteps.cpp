// The globe's step of a view's orbit drive: the camera moves by the distance its speed covers
// since the last step, along its heading and never through what the view sees ahead, while its
// height, heading and pitch follow their eased targets.
#include <Sphere/SphereViewState.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>

#include "CameraTurns.h"

#include <cmath>

namespace {
namespace cso {

// Above this height the requested height is absolute, not above the terrain (Everest's 8848 m).
const int kTerrainRelativeCeilingMeters = 8847;
const int kFloorMeters = 25;
// The terrain base and the altitudes the drive accepts, metres.
const int kHighestTerrainMeters = 17695;
const int kLowestAltitudeMeters = -10994;
const int kHighestAltitudeMeters = 17696;

// Whole metres, held within the int range (a height asked may be any double).
int WholeMeters(double m)
{
    if (!(m > -1e9))
        return -1000000000;
    return m < 1e9 ? int(m) : 1000000000;
}

double Curve(ICameraView::easingType e, double u) { return EasingFunctions::tweenEasingFunction(u, e); }

// The eased value of one orbit quantity at now; angles take the shorter way round.
double Eased(double start, double target, uint64 startMs, int easeMs, uint64 now, bool angle)
{
    const double u = camturn::Clamp01(double(int64(now - startMs)) / double(easeMs));
    const double delta = angle ? camturn::Wrap180(target - start) : target - start;
    return start + delta * Curve(ICameraView::EasingSinusoidalOut, u);
}

} // namespace cso
} // namespace

bool CSphereDataCameraSpecific::OrbitStep()
{
    Camera& c = *m_pCamera;
    C3DCameraView& view = *m_pView;
    const uint64 now = CameraUtils::GetTime();
    if (c.GetFlightStatus() != ICameraView::eOrbitDrive || now == 0)
        return false;
    if (c.m_animLastStepMs == 0)
        return false;
    // Camera time behind the last step (its clock anchored again to a wall clock set back) is a
    // step of no time: the difference would wrap and throw the camera out; the next step counts
    // from now.
    const uint64 last = c.m_animLastStepMs;
    c.m_animLastStepMs = now;
    if (now <= last)
        return false;
    const uint64 dt = now - last;
    if (c.m_animDurationMs > 0 && int64(now - c.m_animStartTimeMs) >= c.m_animDurationMs)
        return true;
    if (c.IsTrackingMode(false))
        return false;

    if (c.m_orbitMovingTarget) {
        const pz::Vec3<double> p = c.GetTargetPosition();
        const pz::Quat<double> q = c.GetTargetOrientation();
        c.SetPosition(p - CameraUtils::GetForwardVector(q) *
                              CameraUtils::metersToSphereRadii(c.m_orbitTargetDistanceMeters),
                      false);
        c.SetOrientation(q, false);
        view.TargetRelativeRotationAboutSpecifiedAxisAngleDeg(c.GetUpVector(), p, -c.m_orbitTargetRotationHorizontal, 0,
                                                              ICameraView::EasingQuinticIn, nullptr, true);
        view.TargetRelativeRotationAboutSpecifiedAxisAngleDeg(c.GetRightVector(), p, -c.m_orbitTargetRotationVertical, 0,
                                                              ICameraView::EasingQuinticIn, nullptr, true);
        c.NotifyMoved();
        return true;
    }

    if (c.m_orbitSpeed != c.m_orbitSpeedTarget)
        c.m_orbitSpeed = cso::Eased(c.m_orbitSpeedStart, c.m_orbitSpeedTarget, c.m_orbitSpeedEaseStartMs,
                                    c.m_orbitSpeedEaseMs, now, false);
    if (!(c.m_orbitSpeed > 0)) {
        c.m_orbitSpeed = 0;
        return true;
    }
    double s = camturn::MetersCovered(c.m_orbitSpeed, dt);

    // Level the view, so that the step runs along the ground rather than into it: turn about the
    // right vector until the forward vector is square to the radial one.
    double radius = 1;
    const pz::Vec3<double> centre = c.GetFocusedObj(radius);
    const pz::Quat<double> orientation = c.GetOrientation();
    const pz::Vec3<double> radial = c.GetPosition() - centre;
    const double alpha = CameraUtils::getAngleRadBetweenVectors(radial, c.GetForwardVector()) * camturn::kRadToDeg;
    const bool upright = CameraUtils::getAngleRadBetweenVectors(radial, c.GetUpVector()) * camturn::kRadToDeg <= 90.0;
    // Upright, the forward vector turns up by its angle below the horizon; upside down it turns
    // the other way and over, which leaves the camera upright looking back.
    const double tau = upright ? 90.0 - alpha : -90.0 - (180.0 - alpha);
    view.TargetRelativeRotationAboutSpecifiedAxisAngleDeg(c.GetRightVector(), c.GetPosition(), -tau, 0,
                                                          ICameraView::EasingQuinticIn, nullptr, true);
    view.ComputeCamera();
    pz::Vec3<double> step = c.GetForwardVector();

    // Never through a surface ahead: the centre ray, then a grid of rays.
    double meters = 0;
    if (view.GetMetersToIntersectedSurface(view.GetScreenCenterPosPix(), meters) && meters < s)
        s = meters;
    const pz::Vec2<int> size = view.GetViewSizes();
    const bool portrait = size.x < size.y;
    if (view.GetMetersToIntersectedSurface(portrait ? 3 : 4, portrait ? 4 : 3, meters) && meters < s)
        s = meters;
    step.SetLength(CameraUtils::metersToSphereRadii(s));

    c.SetOrientation(orientation, false);
    c.SetPosition(c.GetPosition() + step, false);
    view.ComputeCamera();
    bool terrainKnown = false, adjusted = false;
    double aboveTerrain = 0;
    int base = 0;
    pz::Vec2<double> lonLat;
    view.getElevationOnPointMetersAndSetCameraAltitudeAboveTopo(terrainKnown, aboveTerrain, base, lonLat, adjusted,
                                                                false);

    int wanted = cso::WholeMeters(c.m_orbitMetersAboveTopo);
    if (wanted <= cso::kTerrainRelativeCeilingMeters)
        wanted += base;
    const int floor = base + cso::kFloorMeters;
    const int current = cso::WholeMeters(c.GetAltitudeMetersToFocusedSphereSurface());
    const double u = camturn::Clamp01(double(int64(now - c.m_orbitAltitudeEaseStartMs)) / double(c.m_orbitAltitudeEaseMs));
    double next = current;
    if (current != wanted) {
        const bool descending = current > wanted;
        // A new target on the other side, or an easing run out, starts the clock again for the
        // next steps; this one still takes the fraction it had.
        if ((descending ? c.m_orbitAltitudeTarget > current : c.m_orbitAltitudeTarget < current) || u >= 1)
            c.m_orbitAltitudeEaseStartMs = now;
        c.m_orbitAltitudeTarget = wanted;
        next = current - (double(current) - wanted) *
                             cso::Curve(descending ? ICameraView::EasingQuinticIn : ICameraView::EasingQuinticOut, u);
    }
    if (next < floor)
        next = floor;
    const bool baseUsable = terrainKnown ? base >= 0 && base <= cso::kHighestTerrainMeters : base == 0;
    if (baseUsable && next > cso::kLowestAltitudeMeters && next < cso::kHighestAltitudeMeters) {
        pz::Vec3<double> up = c.GetPosition() - centre;
        up.SetLength(radius + CameraUtils::metersToSphereRadii(next));
        c.SetPosition(centre + up, false);
        c.m_orbitAltitude = int(next);
    }

    if (c.m_orbitHeading != c.m_orbitHeadingTarget)
        c.m_orbitHeading = cso::Eased(c.m_orbitHeadingStart, c.m_orbitHeadingTarget, c.m_orbitHeadingEaseStartMs,
                                      c.m_orbitHeadingEaseMs, now, true);
    if (c.m_orbitPitch != c.m_orbitPitchTarget)
        c.m_orbitPitch = cso::Eased(c.m_orbitPitchStart, c.m_orbitPitchTarget, c.m_orbitPitchEaseStartMs,
                                    c.m_orbitPitchEaseMs, now, true);
    c.SetOrientation(Camera::GenerateOrientationOnSurfaceFromCamPosVec(c.GetPosition() - centre,
                                                                        c.m_orbitHeading * camturn::kDegToRad,
                                                                        c.m_orbitPitch * camturn::kDegToRad),
                     false);
    c.NotifyMoved();
    return true;
}

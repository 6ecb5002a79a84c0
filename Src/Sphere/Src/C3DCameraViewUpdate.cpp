// The camera view's frame update, its queue of scripted animations, the pause between two of
// them, the motion queries the scene view polls and the altitude floor.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICollisionCheck.h>

#include <cmath>

namespace {
namespace cvu {

// The floor above the surface or the terrain, and the height above which it is not tested.
const double kFloorMeters = 25.0;
const double kFloorCheckCeilingMeters = 8848.0;
// Update calls of a new view that leave the camera where it was put.
const uint64 kFloorGraceUpdates = 3;
const double kPi = 3.14159265358979323846;

bool IsCameraStatus(int s)
{
    return s == ICameraView::eTracking || s == ICameraView::eLinearFly || (s & ~0x8) == ICameraView::eGlobeFly;
}

// Hands the view's callback over to the next animation's and returns the one that must hear
// onCanceled, if any. A replaced running animation gives way to any callback; when nothing ran
// only a callback of its own displaces the held one, so that the entries of a sequence (which
// carry none) leave it for the sequence's closing onComplete.
ICameraMovementEventCompletedCallback* HandOverCallback(ICameraMovementEventCompletedCallback*& held,
                                                        bool& replacing, ICameraMovementEventCompletedCallback* next)
{
    const bool displace = replacing || next;
    replacing = false;
    if (!displace)
        return nullptr;
    ICameraMovementEventCompletedCallback* previous = held;
    held = next;
    return previous != next ? previous : nullptr;
}

} // namespace cvu
} // namespace

void C3DCameraView::BeginAnimation(bool transitionToIdle)
{
    m_replacingAnimation = m_camera->GetFlightStatus() != eIdle;
    if (m_replacingAnimation)
        m_camera->FlyToCancel();
    m_camera->SetFlightStatus(eIdle);
    m_transitionToIdle = transitionToIdle;
}

void C3DCameraView::RecordAnimationStart(int durationMs)
{
    m_camera->m_animStartTimeMs = CameraUtils::GetTime();
    m_camera->m_animDurationMs = durationMs;
    m_camera->m_animStartPosition = m_camera->GetPosition();
    m_camera->m_animStartOrientation = m_camera->GetOrientation();
}

C3DCameraView::TCallback* C3DCameraView::TakeReplacedCallback(TCallback* next)
{
    return cvu::HandOverCallback(m_movementCallback, m_replacingAnimation, next);
}

void C3DCameraView::CommitAnimation(flightType status, TCallback* callback, bool notify)
{
    m_camera->SetFlightStatus(status);
    TCallback* replaced = cvu::HandOverCallback(m_movementCallback, m_replacingAnimation, callback);
    if (notify)
        m_camera->NotifyMoved();
    // Told last, so that an animation it starts from the call replaces this one in turn.
    if (replaced)
        replaced->onCanceled();
}

void C3DCameraView::Update()
{
    ++m_cameraUpdateCycle;
    if (m_camera) {
        m_camera->CameraHistoryDropFront();
        const int s = m_camera->GetFlightStatus();
        if (s != eIdle) {
            const bool flyToMovingTarget = m_camera->m_flyToMovingTarget;
            CSphere* sphere = m_camera->GetSphere();
            pz::Vec3<double> position(0.0, 0.0, 0.0);
            pz::Quat<double> orientation(0.0, 0.0, 0.0, 1.0);
            if (cvu::IsCameraStatus(s)) {
                const bool r = m_camera->GetNextFramePositionAndOrientation(this, position, orientation);
                const int after = m_camera->GetFlightStatus();
                if (after == eTracking || after == eFlyToMovingTarget) {
                    // A flight to a moving object has just handed over to tracking.
                    if (after == eTracking && flyToMovingTarget)
                        m_transitionToIdle = true;
                } else if (!r && s == eLinearFly && after == eLinearFly) {
                    // The straight-line step never ends its flight: still on after a false
                    // answer, it has not begun yet (no time passed, or the clock went back).
                } else {
                    // A running flight's pose stands unless its step is still under way; an
                    // ended one's only when it just finished.
                    const bool justFinished = m_camera->m_flightJustFinished;
                    if (r ? !m_camera->m_flightStepActive || justFinished : justFinished) {
                        m_camera->SetPosition(position);
                        m_camera->SetOrientation(orientation, true);
                    }
                    if (!r && s != eFlyToMovingTarget) {
                        m_transitionToIdle = true;
                        NextFlight();
                    }
                }
            } else {
                const bool r = sphere && sphere->GetNextFramePositionAndOrientation(this, position, orientation);
                const int after = m_camera->GetFlightStatus();
                if (after == ePause) {
                    PauseBetweenAnimationsStep();
                } else {
                    if (after == eIdle) {
                        m_animateFocusChange = false;
                        NextFlight();
                    }
                    if (!r)
                        m_transitionToIdle = true;
                }
            }
            if (s != eFlyToMovingTarget && m_animateFocusChange) {
                m_is2DScreenPosSet = true;
                AnimateFocusChangeIntermediate(m_camera->m_animProgress);
            }
        }
    }
    AutoMovePosOutOfSphereIfInAlongVecToCenter(false);
}

bool C3DCameraView::NextFlight()
{
    if (m_flights.empty()) {
        FlyToComplete();
        return true;
    }
    const _FlightParameters f = m_flights.front();
    m_flights.erase(m_flights.begin());
    switch (f.type) {
    case eZoomDirection:
        ZoomDirection(f.zoomFactor, f.screenPoint, f.durationMs, easingType(f.zoomEasing), nullptr);
        break;
    case eZoomPoint:
        Zoom(f.zoomFactor, f.point, f.durationMs, false, false, false, easingType(f.zoomEasing), nullptr);
        break;
    case eGlobeFlyToCoordinate:
        if (m_camera)
            m_camera->GlobeFlyToCoordinate(f.lonLat, pz::Vec3<double>(f.heading, f.pitch, f.distanceMeters),
                                           double(f.durationMs), nullptr, EasingQuinticIn);
        break;
    case eGlobeFlyToCoordinateAirplane:
        if (m_camera)
            m_camera->GlobeFlyToCoordinateAirplaneStyle(f.lonLat,
                                                        pz::Vec3<double>(f.heading, f.pitch, f.distanceMeters),
                                                        double(f.durationMs), nullptr, EasingQuinticIn);
        break;
    case eGlobeFlyToBBox:
        GlobeFlyToBBox(f.bboxCorner1, f.bboxCorner2, double(f.distanceMeters), f.durationMs, nullptr,
                       EasingQuinticInOut);
        break;
    case ePause:
        PauseBetweenAnimations(f.durationMs, nullptr);
        break;
    case eAutoCenter:
        AutoCenterEarth(f.durationMs, easingType(f.autoCenterEasing), nullptr);
        break;
    case eTargetRelativeRotation:
        TargetRelativeRotationAboutAnyAxisAzimuthAltDist(f.point, f.rotationTarget, f.azimuthAltDist, f.durationMs,
                                                         easingType(f.rotationEasing), nullptr, true);
        break;
    case eTargetRelativeRotationRight:
        if (m_camera)
            TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
                m_camera->GetRightVector(), f.rotationTarget,
                pz::Vec3<double>(f.azimuthAltDist.x, 0.0, f.azimuthAltDist.z), f.durationMs,
                easingType(f.rotationEasing), nullptr, true);
        break;
    default:
        // An unknown entry ends the sequence silently.
        return true;
    }
    // The last entry is stopped at once: a sequence ends with a pause, which acts on its start.
    if (m_flights.empty())
        FlyToComplete();
    return true;
}

void C3DCameraView::ClearFlights()
{
    m_flights.clear();
    // Untold, but forgotten: it must not hear a later stop's onComplete.
    m_movementCallback = nullptr;
    if (m_camera)
        m_camera->SetFlightStatus(eIdle);
}

bool C3DCameraView::PauseBetweenAnimations(int ms, TCallback* callback)
{
    if (!m_camera)
        return false;
    BeginAnimation(true);
    if (ms < 1) {
        // Refused after stopping a running animation: its callback hears of it now.
        if (TCallback* stopped = cvu::HandOverCallback(m_movementCallback, m_replacingAnimation, nullptr))
            stopped->onCanceled();
        return false;
    }
    RecordAnimationStart(ms);
    CommitAnimation(ePause, callback);
    return true;
}

bool C3DCameraView::PauseBetweenAnimationsStep()
{
    if (!m_camera || m_camera->GetFlightStatus() != ePause)
        return false;
    const int elapsed = int(CameraUtils::GetTime() - m_camera->m_animStartTimeMs);
    const int64 duration = m_camera->m_animDurationMs;
    if (elapsed <= 0 && duration > 0)
        return true;
    m_camera->NotifyMoved();
    const double t = duration > 0 ? double(elapsed) / double(duration) : NAN;
    if (t >= 0 && t < 1)
        return true;
    m_camera->SetFlightStatus(eIdle);
    m_transitionToIdle = true;
    NextFlight();
    return true;
}

bool C3DCameraView::IsMotionToStationaryTransition(bool clear, int ms)
{
    const bool r = m_transitionToIdle;
    if (IsMotionActive(ms))
        return false;
    if (clear && m_transitionToIdle)
        m_transitionToIdle = false;
    return r;
}

bool C3DCameraView::isFlightDemo() const
{
    return !m_flights.empty() && m_camera && m_camera->GetFlightStatus() != eIdle;
}

void C3DCameraView::ClearFlightStateFlags(bool idle)
{
    if (m_camera) {
        if (m_camera->GetFlightStatus() != eIdle)
            m_camera->FlyToCancel();
        m_camera->SetFlightStatus(eIdle);
    }
    m_movementCallback = nullptr;
    m_transitionToIdle = idle;
}

bool C3DCameraView::AutoMovePosOutOfSphereIfInAlongVecToCenter(bool notify)
{
    if (++m_updateCount <= cvu::kFloorGraceUpdates || !m_camera)
        return true;
    ICollisionCheck* check = m_camera->GetCollisionCheck();
    const bool terrain = check && check->Has3dElevation();
    const pz::Vec3<double> p = m_camera->GetPosition();
    const pz::Quat<double> orientation = m_camera->GetOrientation();
    double r = 1;
    const pz::Vec3<double> c = m_camera->GetFocusedObj(r);
    if (!(r > 0))
        r = 1;
    const double d = (p - c).Length();
    if (d > r + CameraUtils::metersToSphereRadii(cvu::kFloorCheckCeilingMeters))
        return false;
    if (terrain) {
        bool valid = false;
        int h = m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(valid, true, false);
        if (h >= 0 && d >= r + CameraUtils::metersToSphereRadii(h + cvu::kFloorMeters))
            return false;
        valid = false;
        h = m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(valid, true, false);
        m_camera->SetOrientation(orientation, false);
        if (!(h > 0 && valid))
            return false;
        pz::Vec3<double> raised = p;
        raised.SetLength(r + CameraUtils::metersToSphereRadii(h + cvu::kFloorMeters));
        m_camera->SetPosition(raised, false);
    } else {
        const double floor = r + CameraUtils::metersToSphereRadii(cvu::kFloorMeters);
        if (!(d < floor))
            return false;
        // Only now: the viewed pitch casts a ray, which most frames do not need.
        const double pitch = GetViewedPitchDeg();
        const pz::Vec3<double> forward = m_camera->GetForwardVector();
        const double back = (floor - d) / std::sin((90.0 - pitch) * cvu::kPi / 180.0);
        m_camera->SetPosition(p - forward * back, false);
    }
    if (notify)
        m_camera->NotifyMoved();
    return true;
}

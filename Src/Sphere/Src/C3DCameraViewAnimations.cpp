// The camera view's animated operations. Stopping is real, so that a new view and every caller
// can bring the camera to rest.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>

namespace cva {
// Bits 0, 3, 6 and 9: during a scripted sequence the motion query alternates with the clock.
const unsigned kSequenceMotionMask = 585;
} // namespace cva

bool C3DCameraView::FlyToStop(bool complete, bool reset, bool finish)
{
    if (reset) {
        m_movementCallback = nullptr;
        Clear2DScreenRectangle();
    }
    if (complete)
        Clear2DScreenRectangle();
    // Taken out now and told last, once everything is at rest: it may delete itself in the call,
    // or start an animation that then stands with its own callback.
    ICameraMovementEventCompletedCallback* callback = m_movementCallback;
    m_movementCallback = nullptr;
    if (m_camera) {
        m_camera->m_animDurationMs = 0;
        m_camera->ResetOrbitDrive();
        m_camera->m_zoomIn = false;
        m_camera->m_zoomRotating = false;
        m_camera->m_animProgress = 1.0;
    }
    m_transitionToIdle = true;
    m_animateFocusChange = false;
    m_flights.clear();
    if (m_camera) {
        m_camera->m_autoZoomRestarted = false;
        m_camera->SetSwipeFlight(false);
        m_camera->FlyToStop(complete, reset, finish);
    }
    if (callback) {
        if (complete)
            callback->onComplete();
        else
            callback->onCanceled();
    }
    return true;
}

bool C3DCameraView::FlyToCancel() { return FlyToStop(false, false, false); }
bool C3DCameraView::FlyToComplete() { return FlyToStop(true, false, false); }
bool C3DCameraView::OrbitDriveStop() { return FlyToStop(false, false, false); }

void C3DCameraView::FlyToCancelJumpToDestination(bool jump)
{
    // Without a duration the running animation takes its final pose at its next step.
    if (jump) {
        if (m_camera)
            m_camera->m_animDurationMs = 0;
    } else {
        FlyToCancel();
    }
}

bool C3DCameraView::FlyToIsactive() const
{
    return m_camera && (m_camera->GetFlightStatus() & eGlobeFly) != 0;
}

bool C3DCameraView::FlyToIsactive(bool&, pz::Vec4<double>& target) const
{
    if (m_camera) {
        double radius = 1;
        const pz::Vec3<double> d = m_camera->m_animTargetPosition - m_camera->GetFocusedObj(radius);
        target = pz::Vec4<double>(d.x, d.y, d.z, double(float(m_camera->m_animDurationMs)));
    }
    return FlyToIsactive();
}

bool C3DCameraView::FlyToIsactive(bool& unused, pz::Vec4<double>& target, uint64& lastStepMs) const
{
    if (m_camera)
        lastStepMs = m_camera->m_animLastStepMs;
    return FlyToIsactive(unused, target);
}

bool C3DCameraView::IsOrbitDrive() const
{
    return m_camera && m_camera->GetFlightStatus() == eOrbitDrive;
}

bool C3DCameraView::IsMotionActive(int ms) const
{
    if (!m_camera)
        return false;
    if (ms < 0)
        return m_camera->GetFlightStatus() != eIdle;
    const uint64 now = CameraUtils::GetTime();
    if (isFlightDemo())
        return (cva::kSequenceMotionMask >> (now % 10)) & 1;
    // Unsigned: a stamp ahead of the clock counts as long ago.
    return now - m_camera->GetLastTranslationTmsec() < uint64(ms) || now - m_camera->GetLastRotationTmsec() < uint64(ms);
}

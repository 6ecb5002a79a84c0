// The camera view's piloted flight: the camera flies along its view direction at a speed the
// user raises and lowers in steps; the globe's state of the view moves it each frame.
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

namespace {
namespace cvp {

// The default step starts from 100 km/h and then changes the speed by a tenth; a speed within
// 0.1 km/h of 0 counts as standing.
const double kStartSpeed = 100.0;
const double kStandingSpeed = 0.1;
const double kFaster = 1.1;
const double kSlower = 0.9;

// The default step of s towards +100 (up) or -100 (down).
double DefaultStep(double s, bool up)
{
    const double start = up ? kStartSpeed : -kStartSpeed;
    if (s > 0)
        return s < kStandingSpeed ? start : s * (up ? kFaster : kSlower);
    if (s < 0)
        return s > -kStandingSpeed ? start : s * (up ? kSlower : kFaster);
    return start;
}

} // namespace cvp
} // namespace

double C3DCameraView::FlyPilotedSpeedUp(double step)
{
    FlyToCancel();
    m_pilotedSpeedUpdateTime = CameraUtils::GetTime();
    m_pilotedSpeed = step > 0 ? m_pilotedSpeed + step : cvp::DefaultStep(m_pilotedSpeed, true);
    ApplyPilotedSpeed();
    return m_pilotedSpeed;
}

double C3DCameraView::FlyPilotedSpeedDown(double step)
{
    FlyToCancel();
    m_pilotedSpeedUpdateTime = CameraUtils::GetTime();
    m_pilotedSpeed = step > 0 ? m_pilotedSpeed - step : cvp::DefaultStep(m_pilotedSpeed, false);
    ApplyPilotedSpeed();
    return m_pilotedSpeed;
}

void C3DCameraView::ApplyPilotedSpeed()
{
    if (!m_camera)
        return;
    m_camera->SetFlightStatus(m_pilotedSpeed != 0 ? ePilotedFly : eIdle);
    m_transitionToIdle = m_pilotedSpeed == 0;
    m_camera->NotifyMoved();
}

void C3DCameraView::FlyPilotedSpeedZero()
{
    m_pilotedSpeed = 0;
    if (m_camera)
        m_camera->SetFlightStatus(eIdle);
    m_transitionToIdle = true;
}

bool C3DCameraView::IsPilotedFlyActive() const
{
    return m_camera && m_camera->GetFlightStatus() == ePilotedFly && m_pilotedSpeed != 0;
}

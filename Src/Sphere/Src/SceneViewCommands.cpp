// The scene view's numbered commands: a host, a test driver or the screen controller (wheel and
// multi-point touch) moves the view's camera by number with a few float arguments.
#include <Sphere/SceneView.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/GestureHandler.h>

#include <climits>
#include <cmath>

namespace {
namespace svc {

// Toward zero, as a cast does, but defined for every float: NaN gives 0 and values beyond int
// are held at +-INT_MAX (so that a magnitude never overflows).
int Truncated(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= float(INT_MAX))
        return INT_MAX;
    if (value <= -float(INT_MAX))
        return -INT_MAX;
    return int(value);
}

// The camera file of commands 24 and 25: a fixed name with one backslash, given to the file
// functions as it stands (a relative name where the backslash is not a separator).
const char16_t kCameraFile[] = u"d:\\camera.txt";

constexpr ICameraView::easingType kFlyEasing = ICameraView::easingType(10);

} // namespace svc
} // namespace

void SceneView::ExecuteCommandN(int command, float* arguments, int count, bool)
{
    if (!m_GestureHandler)
        return;
    m_GestureHandler->m_lastCommand = command;
    // The arguments a command reads must have been given: a shorter array is not read beyond,
    // and no array counts as none.
    if (!arguments || count < 0)
        count = 0;
    const auto has = [&](int n) { return count >= n; };
    C3DCameraView* cameraView = m_CameraView.get();
    // The camera view's own steps.
    if (command >= 8 && command <= 19 && !cameraView)
        return;
    switch (command) {
    case 0:
        if (has(2)) {
            m_GestureHandler->PickSelect(arguments[0], arguments[1]);
            m_bRedraw = true;
        }
        break;
    case 1:
        m_GestureHandler->Pan(arguments, count);
        break;
    case 4:
        m_GestureHandler->PowerZoomForwardInCursorDirection(count, arguments);
        break;
    case 5:
    case 6:
        ZoomStep(command, arguments, count);
        break;
    case 8:
        cameraView->FlyToCancel();
        break;
    case 9:
        cameraView->RollLeft(0);
        break;
    case 10:
        cameraView->RollRight(0);
        break;
    case 11:
        cameraView->PitchUp(0);
        break;
    case 12:
        cameraView->PitchDown(0);
        break;
    case 13:
        cameraView->HeadingLeft(0);
        break;
    case 14:
        cameraView->HeadingRight(0);
        break;
    case 15:
        cameraView->HeadingLeftAlongHorizon(0);
        break;
    case 16:
        cameraView->HeadingRightAlongHorizon(0);
        break;
    case 17:
        cameraView->FlyPilotedSpeedZero();
        break;
    case 18:
        cameraView->FlyPilotedSpeedDown(0);
        break;
    case 19:
        cameraView->FlyPilotedSpeedUp(0);
        break;
    case 20:
        if (m_Camera && has(4)) {
            // The altitude is multiplied in single precision; a duration below 1 ms jumps at once.
            const pz::Vec3<double> offsets(0.0, 0.0, double(arguments[2] * 1000.0f));
            m_Camera->GlobeFlyToCoordinate(pz::Vec2<double>(arguments[0], arguments[1]), offsets,
                                           double(svc::Truncated(arguments[3])), nullptr, svc::kFlyEasing);
        }
        break;
    case 21:
        if (cameraView && has(2))
            cameraView->AutoCenterEarth(svc::Truncated(arguments[0]),
                                        ICameraView::easingType(svc::Truncated(arguments[1])), nullptr);
        break;
    case 24:
        if (m_Camera)
            m_Camera->SaveCamera(pz::StringW(svc::kCameraFile));
        break;
    case 25:
        if (m_Camera)
            m_Camera->RestoreCamera(pz::StringW(svc::kCameraFile));
        break;
    default:
        // 2, 3, 7, 22, 23 and every number outside 0 to 25: only the stored number.
        break;
    }
}

void SceneView::ZoomStep(int command, float* arguments, int count)
{
    const bool forward = command == 5;
    const bool tracking = m_Camera && m_Camera->IsTrackingMode(true);
    if (tracking || (m_CameraView && m_CameraView->IsOrbitDrive())) {
        if (!m_CameraView || count < 1)
            return;
        // Each unit of a0 moves the orbit by 1 cm.
        const int n = std::abs(svc::Truncated(arguments[0]));
        if (tracking) {
            m_CameraView->TrackZoomForwardEasing(forward, n);
            return;
        }
        double meters = 0.0;
        m_CameraView->OrbitDriveGetMetersAboveTopo(meters);
        meters = meters + double(n) * (forward ? -10.0 : 10.0) * 0.001;
        m_CameraView->OrbitDriveSetMetersAboveTopo(meters);
        return;
    }
    m_GestureHandler->RotatingPowerZoomForwardInCursorDirection(count, arguments, false);
}

// The keyboard side of the gesture handler: arrow, orbit-drive and held-key commands, Home and
// End, and the scripted fly demo that Insert starts.
#include <Sphere/GestureHandler.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraTrackingObserver.h>

#include <cmath>

namespace {

constexpr int kKeyRotationMs = 400;
constexpr double kOneDegreeRad = 0.017453292519943295;

bool IsArrow(qor::EKey key)
{
    return key == qor::eKeyUp || key == qor::eKeyDown || key == qor::eKeyLeft || key == qor::eKeyRight;
}

} // namespace

// Any recorded action other than released counts as held, and a key that has had no event yet
// counts as not held. The table is filled by HandleKeyboardEvent, so the answer is as of the last
// event for that key.
bool GestureHandler::IsKeyPressed(qor::EKey key) const
{
    const auto it = m_keyStates.find(key);
    return it != m_keyStates.end() && it->second != qor::eKeyReleased;
}

// Common path of the keyboard turns about a fixed axis: the angle is in degrees and the turn is
// eased over 400 ms. It uses m_cameraView unchecked and relies on HandleKeyboardEvent having
// tested it.
void GestureHandler::Rotate(const pz::Vec3<double>& axis, const pz::Vec3<double>& point, double angleDeg) const
{
    m_cameraView->TargetRelativeRotationAboutSpecifiedAxisAngleDeg(axis, point, angleDeg, kKeyRotationMs,
                                                                   ICameraView::EasingSinusoidalIn, nullptr, true);
}

bool GestureHandler::HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action)
{
    // Recorded before the null check so that a release arriving while there is no camera is not
    // lost, which would leave the key looking held. It must also come before the modifier tests
    // below, so that a Shift event already counts for m_rotateDrag.
    m_keyStates[key] = action;
    // This is the one case reported as not handled; with a camera and a view the result is true
    // even for keys that have no command.
    if (!m_camera || !m_cameraView)
        return false;
    m_cameraView->m_rotateDrag = IsKeyPressed(qor::eKeyLeftShift) || IsKeyPressed(qor::eKeyRightShift);
    if (IsArrow(key)) {
        ArrowKey(key);
        return true;
    }
    switch (key) {
    // A is consumed without effect. Like the arrows and the orbit-drive keys it returns before
    // HeldKeyCommand, so pressing W while the equals key is held does not also speed up the
    // flight.
    case qor::eKeyA:
        return true;
    case qor::eKeyS:
    case qor::eKeyW:
    case qor::eKeyPageUp:
    case qor::eKeyPageDown:
        OrbitDriveKey(key);
        return true;
    default:
        break;
    }
    // This looks at the table and not at the key of the event, so any event that gets this far
    // repeats the command of a key still held: letting go of Shift while equals is down speeds up
    // once more.
    HeldKeyCommand();
    HomeEndKey(key, action);
    return true;
}

// Moves the tracking heading or pitch by one degree from its current offset, within limits
// supplied by the tracking observer. If no limits are given, nothing changes. A step outside them
// is dropped, not clamped: with pitch limits of 0 to 80, Up at 79.5 would give 80.5 and leaves the
// pitch at 79.5.
void GestureHandler::TrackingArrowKey(qor::EKey key)
{
    const bool pitch = key == qor::eKeyUp || key == qor::eKeyDown;
    pz::pair<double, double> limits;
    if (!AskTracking(pitch ? ICameraTrackingObserver::ePitchLimits : ICameraTrackingObserver::eHeadingLimits,
                     limits))
        return;
    pz::Vec3<double> offsets;
    pz::Vec2<double> angles; // (heading, pitch)
    ICamera::trackingAutoZoomStates state = ICamera::trackingAutoZoomStates(0);
    m_camera->GetTrackingModeOffsets(offsets, angles, state);
    double v = 0;
    switch (key) {
    case qor::eKeyUp: v = angles.y + 1; break;
    case qor::eKeyDown: v = angles.y - 1; break;
    case qor::eKeyRight: v = angles.x + 1; break;
    default: v = angles.x - 1; break;
    }
    // Written so that a NaN fails.
    if (!(limits.first <= v && v <= limits.second))
        return;
    if (pitch)
        m_camera->SetTrackingModePitch(v, ICamera::eTrackingValueUserAdjusted);
    else
        m_camera->SetTrackingModeHeading(v, ICamera::eTrackingValueUserAdjusted);
    // Tests the state read before the setter ran, so listeners are told of the manual adjustment
    // only if auto zoom was still automatic when the key arrived. A step refused by the limits has
    // already returned and is not announced.
    if (state == ICamera::eTrackingAutoZoomAutomatic)
        m_camera->NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnEnterManuallyAdjustedTracking);
}

// Tracking mode takes the arrows over entirely. Otherwise the first matching modifier test wins,
// so the order of the branches is the precedence of the key combinations, and it differs between
// the vertical and the horizontal arrows.
void GestureHandler::ArrowKey(qor::EKey key)
{
    if (m_camera->IsTrackingMode(true)) {
        TrackingArrowKey(key);
        return;
    }
    const bool shift = IsKeyPressed(qor::eKeyLeftShift) || IsKeyPressed(qor::eKeyRightShift);
    const bool leftCtrl = IsKeyPressed(qor::eKeyLeftCtrl);
    const pz::Vec3<double> origin(0.0, 0.0, 0.0);
    const pz::Vec3<double> camera = m_camera->GetPosition();
    if (key == qor::eKeyUp || key == qor::eKeyDown) {
        // Up gives -1, hence a tilt of -9 degrees with Shift, a turn of -3 with left Ctrl and a
        // pitch change of -1 in orbit drive. The plain globe turn negates the sign again, so there
        // Up turns by a positive angle.
        const double sign = key == qor::eKeyUp ? -1.0 : 1.0;
        if (shift) {
            pz::Vec3<double> p;
            // Without an intersection there is no point to tilt about. Returning before
            // FlyToCancel lets a flight in progress carry on.
            if (!m_cameraView->GetCenterHorizonIntersection(p))
                return;
            m_cameraView->FlyToCancel();
            const double t = 9.0 * sign;
            // The flight is cancelled by now even if the tilt is refused; the command time is
            // noted only for a tilt that is carried out.
            if (OKToTilt(t, p)) {
                m_lastKeyCommandTime = CameraUtils::GetTime();
                Rotate(m_camera->GetRightVector(), p, t);
            }
        } else if (leftCtrl) {
            Rotate(m_camera->GetRightVector(), camera, 3.0 * sign);
        } else if (IsKeyPressed(qor::eKeyLeftAlt) || IsKeyPressed(qor::eKeyRightCtrl)) {
            return;
        } else if (m_cameraView->IsOrbitDrive()) {
            double pitch = 0;
            // The setter runs only if the getter delivered a pitch, otherwise the 0 above would be
            // taken for the current value. A pitch of 30 becomes 29 on Up and 31 on Down.
            if (m_cameraView->OrbitDriveGetPitchAngleDeg(pitch))
                m_cameraView->OrbitDriveSetPitchAngleDeg(pitch + sign);
        } else {
            Rotate(m_camera->GetRightVector(), origin, -sign * GetAngleDegToRotateBasedOnAltitudeToSphere());
        }
        return;
    }
    const bool left = key == qor::eKeyLeft;
    // Rolling needs the left Shift key; left Ctrl with the right Shift falls through to the
    // heading turn below. It is tested first because the later branches would also match this
    // combination.
    if (leftCtrl && IsKeyPressed(qor::eKeyLeftShift)) {
        if (left)
            m_cameraView->RollLeft(kOneDegreeRad);
        else
            m_cameraView->RollRight(kOneDegreeRad);
    } else if (leftCtrl) {
        m_cameraView->HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(
            left ? 3.0 : -3.0, kKeyRotationMs, ICameraView::EasingSinusoidalIn, nullptr, true);
    } else if (shift) {
        pz::Vec3<double> p;
        if (!m_cameraView->GetCenterHorizonIntersection(p))
            return;
        m_lastKeyCommandTime = CameraUtils::GetTime();
        // The point is both axis and pivot, so the axis is the line from the globe centre through
        // that point. The camera circles the point about its local vertical and keeps its height
        // and tilt.
        Rotate(p, p, left ? -3.0 : 3.0);
    } else if (m_cameraView->IsOrbitDrive()) {
        double heading = 0;
        if (m_cameraView->OrbitDriveGetHeadingAngleDeg(heading))
            m_cameraView->OrbitDriveSetHeadingAngleDeg(heading + (left ? -3.0 : 3.0));
    } else if (IsKeyPressed(qor::eKeyLeftAlt)) {
        // The pivot is the camera's own position, so the view swings round without the camera
        // travelling. While orbit drive is on, the branch above takes the key first.
        Rotate(m_camera->GetUpVector(), camera, left ? -3.0 : 3.0);
    } else {
        const double s = GetAngleDegToRotateBasedOnAltitudeToSphere();
        // The pivot is the globe centre, which is the origin of the coordinates, so the camera
        // travels over the surface. Left is the positive angle here.
        Rotate(m_camera->GetUpVector(), origin, left ? s : -s);
    }
}

// Outside orbit drive this does nothing, though the caller still reports the key as handled. W and
// S change the speed by 10, Page Up and Page Down the height above the terrain by 15 metres: from
// 250, Page Up asks for 265.
void GestureHandler::OrbitDriveKey(qor::EKey key)
{
    if (!m_cameraView->IsOrbitDrive())
        return;
    double v = 0;
    if (key == qor::eKeyS || key == qor::eKeyW) {
        if (m_cameraView->OrbitDriveGetSpeed(v))
            m_cameraView->OrbitDriveSetSpeed(v + (key == qor::eKeyW ? 10.0 : -10.0));
    } else if (m_cameraView->OrbitDriveGetMetersAboveTopo(v)) {
        m_cameraView->OrbitDriveSetMetersAboveTopo(v + (key == qor::eKeyPageUp ? 15.0 : -15.0));
    }
}

// At most one command runs per call, in the order equals, minus, 0, Insert. Holding equals
// therefore keeps Insert from starting the demo.
void GestureHandler::HeldKeyCommand()
{
    if (IsKeyPressed(qor::eKeyEquals)) {
        m_cameraView->FlyPilotedSpeedUp(0);
        return;
    }
    if (IsKeyPressed(qor::eKeyMinus)) {
        m_cameraView->FlyPilotedSpeedDown(0);
        return;
    }
    if (IsKeyPressed(qor::eKeyDigit0)) {
        m_cameraView->FlyPilotedSpeedZero();
        return;
    }
    if (!IsKeyPressed(qor::eKeyInsert))
        return;
    // One for the process: Insert events within 3 s of the first one handled are ignored, every
    // later one acts.
    static const uint64 t0 = CameraUtils::GetTime();
    const uint64 now = CameraUtils::GetTime();
    // Equal times let the first event through when both reads fall on the same tick. An event 2999
    // ms after t0 is still dropped, one at 3000 ms acts.
    if (now != t0 && now - t0 <= 2999)
        return;
    if (!m_camera->IsTrackingMode(true)) {
        CameraFlyDemo();
        return;
    }
    bool a = false, b = false, c = false;
    m_camera->IsTrackingDemoMode(a, b, c);
    // One flag on is enough to count as demo mode, so the next Insert switches all three off.
    // Leaving the demo also sets the heading back to 0, while entering it tells the listeners that
    // manual adjustment has ended.
    if (!a && !b && !c) {
        m_camera->SetTrackingDemoMode(true, true, true);
        m_camera->NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnExitManuallyAdjustedTracking);
    } else {
        m_camera->SetTrackingDemoMode(false, false, false);
        m_camera->SetTrackingModeHeading(0, ICamera::eTrackingValueManualTarget);
    }
}

void GestureHandler::HomeEndKey(qor::EKey key, qor::EKeyAction action)
{
    // Unlike the held-key commands, these start once per press; any other action of the key is
    // dropped here. Both keys also need a modifier, so Home or End alone has no effect.
    if (action != qor::eKeyPressed)
        return;
    if (key == qor::eKeyHome) {
        if (IsKeyPressed(qor::eKeyRightCtrl))
            m_cameraView->AutoCenterEarth(1500, ICameraView::EasingQuinticOut, nullptr);
    } else if (key == qor::eKeyEnd) {
        if (IsKeyPressed(qor::eKeyRightCtrl)) {
            // A drive already running is left as it is. A new one begins from the camera's present
            // place, heading and pitch.
            if (!m_cameraView->IsOrbitDrive())
                m_cameraView->OrbitDrive(m_camera->GetLonLatDeg(true), 1500, m_cameraView->GetHeadingDeg(true), 900,
                                         m_cameraView->GetPitchDeg());
        } else if (IsKeyPressed(qor::eKeyLeftShift)) {
            m_cameraView->FlyToCancel();
        }
    }
}

namespace {

using Flight = C3DCameraView::_FlightParameters;

// The tour's steps; only the fields the step's type reads are filled.
struct DemoStep {
    int type;
    int durationMs;
    pz::Vec2<double> lonLat;       // flights; the place rotated about
    pz::Vec3<double> values;       // (heading, pitch, metres) or (azimuth, altitude, metres)
    int easing;                    // rotations and auto-centring
};

// These constants are both the type column of the table and the case labels in CameraFlyDemo, so
// they have to stay compile-time constants with distinct values.
constexpr int kFly = ICameraView::eGlobeFlyToCoordinate;
constexpr int kAir = ICameraView::eGlobeFlyToCoordinateAirplane;
constexpr int kPause = ICameraView::ePause;
constexpr int kAround = ICameraView::eTargetRelativeRotation;
constexpr int kRight = ICameraView::eTargetRelativeRotationRight;
constexpr int kCenter = ICameraView::eAutoCenter;
constexpr int kBox = ICameraView::eGlobeFlyToBBox;
constexpr int kCubicIn = ICameraView::EasingCubicIn;

// Played from top to bottom, longitude before latitude. The first row is a flight of 9 s to
// longitude 29.312, latitude 38.232 with heading -120, pitch 66 and 4000 metres. Pauses use just
// the duration, and the kBox row takes its corners from CameraFlyDemo, not from here.
const DemoStep kDemo[] = {
    {kFly, 9000, {29.312, 38.232}, {-120, 66, 4000}, 0},
    {kPause, 1000, {}, {}, 0},
    {kAround, 16000, {29.312, 38.232}, {-360, 0, 72000}, kCubicIn},
    {kFly, 16000, {-111.961, 36.048}, {-60.2, 63, 4000}, 0},
    {kPause, 1000, {}, {}, 0},
    {kAir, 24000, {-112.479, 36.291}, {-60.2, 63, 4000}, 0},
    {kAround, 32000, {-112.479, 36.291}, {360, 0, 72000}, kCubicIn},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {-122.349, 47.62}, {0, 0, 260}, 0},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {10.944, 64.441}, {30.3, 63, 3200}, 0},
    {kPause, 1000, {}, {}, 0},
    {kAir, 32000, {14.023, 66.545}, {31.3, 63, 3200}, 0},
    {kAround, 32000, {14.023, 66.545}, {360, 0, 72000}, kCubicIn},
    {kFly, 3000, {29.7, 45.16}, {0, 0, 350000}, 0},
    {kCenter, 3000, {}, {}, ICameraView::EasingQuinticIn},
    {kRight, 6000, {29.7, 45.16}, {60, 0, 240000}, ICameraView::EasingCubicOut},
    {kPause, 1000, {}, {}, 0},
    {kAround, 6000, {29.7, 45.16}, {-180, -80, 30000}, kCubicIn},
    {kAround, 9000, {29.7, 45.16}, {720, 80, 360000}, kCubicIn},
    {kAround, 9000, {29.7, 45.16}, {-180, 0, 30000}, kCubicIn},
    {kAround, 8000, {29.7, 45.16}, {90, 0, 720000}, kCubicIn},
    {kPause, 3000, {}, {}, 0},
    {kAir, 36000, {114.16, -8.111}, {0, 0, 350000}, 0},
    {kPause, 1000, {}, {}, 0},
    {kRight, 12000, {114.16, -8.111}, {60, 0, 30000}, ICameraView::EasingExponentialIn},
    {kPause, 3000, {}, {}, 0},
    {kCenter, 3000, {}, {}, ICameraView::EasingQuinticIn},
    {kBox, 16000, {}, {0, 0, 1300}, 0},
    {kPause, 2000, {}, {}, 0},
    {kAround, 16000, {138.75, 35.35}, {-360, 72, 22000}, kCubicIn},
    {kFly, 16000, {-122.184, 46.212}, {26, 63, 5360}, 0},
    {kPause, 2000, {}, {}, 0},
    {kAround, 16000, {-122.184, 46.212}, {-360, 10, 22000}, kCubicIn},
    {kFly, 16000, {-121.77, 46.85}, {26, 63, 5360}, 0},
    {kPause, 2000, {}, {}, 0},
    {kAround, 16000, {-121.77, 46.85}, {-360, 10, 22000}, kCubicIn},
    {kFly, 16000, {86.919, 27.993}, {120, 60, 15000}, 0},
    {kPause, 2000, {}, {}, 0},
    {kAround, 16000, {86.919, 27.993}, {-360, 10, 32000}, kCubicIn},
    {kFly, 16000, {39.7, 43.6}, {270, 60, 35000}, 0},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {31.75, 41.45}, {180, 60, 35000}, 0},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {23.1, 36.23}, {90, 60, 35000}, 0},
    {kPause, 3000, {}, {}, 0},
    {kAir, 16000, {49.2, -12.2}, {180, 60, 350000}, 0},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {-75.3, -14.7}, {215, 60, 15000}, 0},
    {kPause, 3000, {}, {}, 0},
    {kFly, 16000, {29.7, 45.16}, {90, 60, 35000}, 0},
    {kPause, 3000, {}, {}, 0},
};

} // namespace

// Replaces whatever was queued with the whole tour and starts it. The old flights must be cleared
// before the first append, and NextFlight comes last so that the queue is complete when the first
// step begins.
void GestureHandler::CameraFlyDemo() const
{
    if (!m_cameraView)
        return;
    m_cameraView->ClearFlights();
    // One record changed between appends, as the queue copies it.
    Flight f;
    for (const DemoStep& step : kDemo) {
        // Fields a step does not set keep the values of earlier steps, so the pause after the
        // first flight still carries that flight's coordinates. Each case must therefore fill
        // every field its type reads.
        f.type = step.type;
        f.durationMs = step.durationMs;
        switch (step.type) {
        case kFly:
        case kAir:
            f.lonLat = step.lonLat;
            f.heading = step.values.x;
            f.pitch = step.values.y;
            f.distanceMeters = int(step.values.z);
            break;
        case kBox:
            // Two opposite corners, given as longitude and latitude. Their middle is (138.75,
            // 35.35), the very place the rotation after the next pause turns about, so a change
            // here needs the same change in the table.
            f.bboxCorner1 = pz::Vec2<double>(138.6, 35.5);
            f.bboxCorner2 = pz::Vec2<double>(138.9, 35.2);
            f.distanceMeters = int(step.values.z);
            break;
        case kAround:
            f.point = f.rotationTarget = CameraUtils::LonLatDegToXYZUnitVec(step.lonLat);
            f.azimuthAltDist = step.values;
            f.rotationEasing = step.easing;
            break;
        case kRight:
            f.rotationTarget = CameraUtils::LonLatDegToXYZUnitVec(step.lonLat);
            f.azimuthAltDist = step.values;
            f.rotationEasing = step.easing;
            break;
        case kCenter:
            f.autoCenterEasing = step.easing;
            break;
        default:
            break;
        }
        m_cameraView->AddFlight(f);
    }
    m_cameraView->NextFlight();
}

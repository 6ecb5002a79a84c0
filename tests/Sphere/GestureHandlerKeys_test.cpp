/*
 * Sends synthetic key events to the gesture handler and checks their effect on the camera, the
 * view or a tracked object. A test places the camera, holds modifiers by pressing them without a
 * release, then sends the key under test and reads animation fields, getters, the flight queue or
 * the requests recorded by the fake tracked object. Where a key should do nothing, a long
 * auto-centring started beforehand acts as a probe, since the handler must return before it
 * cancels the flight. Tests advance the clock themselves, which makes the demo's length and the
 * Insert key's quiet time checkable.
 */
#include <support/GestureHandlerFixture.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <map>
#include <vector>

namespace {
namespace GestureHandlerKeys_test {

using qortest::GestureHandlerTest;
using Flight = C3DCameraView::_FlightParameters;

constexpr qor::EKeyAction kPress = qor::eKeyPressed;
constexpr qor::EKeyAction kRepeat = qor::EKeyAction(2);
constexpr qor::EKeyAction kRelease = qor::eKeyReleased;

class KeysTest : public GestureHandlerTest {
protected:
    void Key(qor::EKey key, qor::EKeyAction action) { m_handler->HandleKeyboardEvent(key, action); }
    // No release follows, so the key counts as held for later events. The press also runs the
    // key's own command: holding Equals raises the piloted speed as well.
    void Hold(qor::EKey key) { Key(key, kPress); }
    // The rotation the last key started: axis, point and angle.
    struct Turn {
        pz::Vec3<double> axis, point;
        double angle;
    };
    // Reads the camera's animation fields, which do not tell whether the turn is still running.
    // Check the status as well, or clear the amounts first, so that an old turn is not taken for a
    // new one.
    Turn LastTurn() const { return Turn{m_camera->m_rotationAxis, m_camera->m_rotationTarget, m_camera->m_rotationAmounts.x}; }
    static void ExpectTurn(const Turn& want, const Turn& got, const char* what)
    {
        EXPECT_LT((want.axis - got.axis).Length(), 1e-9) << what;
        EXPECT_LT((want.point - got.point).Length(), 1e-9) << what;
        EXPECT_NEAR(want.angle, got.angle, 1e-9) << what;
    }
    void ExpectKeyRotation(const char* what)
    {
        // The status alone would not tell a key's turn from another rotation; the 400 ms and the
        // easing pin it down.
        EXPECT_EQ(ICameraView::eTargetRelativeRotation, Status()) << what;
        EXPECT_EQ(400, m_camera->m_animDurationMs) << what;
        EXPECT_EQ(ICameraView::EasingSinusoidalIn, m_camera->m_animEasing) << what;
    }
    // A 5 s auto-centring that a cancel would stop.
    void StartLongAnimation() { m_view->AutoCenterEarth(5000, ICameraView::EasingLinear, nullptr); }
    // The duration counts too, because Right Ctrl + Home also starts an auto-centring, one of 1500
    // ms, which must not pass for this one.
    bool LongAnimationRuns() const
    {
        return Status() == ICameraView::eAutoCenter && m_camera->m_animDurationMs == 5000;
    }
};

// Either Shift key keeps rotate-drag on: with both held, letting go of the left one changes
// nothing until the right one is released too.
TEST_F(KeysTest, KeyStatesRecordTheLastActionAndShiftMeansRotateDrag)
{
    EXPECT_FALSE(m_handler->IsKeyPressed(qor::eKeyLeftShift));
    // Looked up with count, since operator[] would itself add the entry whose absence is checked.
    EXPECT_EQ(0u, m_handler->m_keyStates.count(qor::eKeyLeftShift)) << "asking adds no entry";
    Place(10, 20, 500000, 0, 0);
    Key(qor::eKeyLeftShift, kRepeat);
    EXPECT_TRUE(m_handler->IsKeyPressed(qor::eKeyLeftShift)) << "a repeat holds the key";
    EXPECT_TRUE(m_view->m_rotateDrag);
    Key(qor::eKeyRightShift, kPress);
    Key(qor::eKeyLeftShift, kRelease);
    EXPECT_TRUE(m_view->m_rotateDrag) << "the right shift still holds";
    Key(qor::eKeyRightShift, kRelease);
    EXPECT_FALSE(m_view->m_rotateDrag);
    EXPECT_FALSE(m_handler->IsKeyPressed(qor::eKeyRightShift));
    // Init keeps what it has seen.
    Bind();
    m_handler->m_keyStates[qor::eKeyA] = kPress;
    pz::shared_ptr<NCLabeller> none;
    m_handler->Init(600, 800, nullptr, m_camera.get(), m_sharedView, &m_scene, m_touch, nullptr, none);
    EXPECT_TRUE(m_handler->IsKeyPressed(qor::eKeyA));
}

// Plain arrows turn about the globe's centre by a step s that depends on the altitude. With the
// modifiers listed here the step is a fixed 3 or 9 degrees, and the pivot moves to the camera or
// to the ground point at the view's centre.
TEST_F(KeysTest, ArrowsOutsideTrackingPickTheirMotionByModifier)
{
    struct Case {
        const char* what;
        qor::EKey key;
        std::vector<qor::EKey> held;
        // axis, point and angle from the pose, the centre hit and the altitude step s
        std::function<Turn(const pz::Vec3<double>& right, const pz::Vec3<double>& up, const pz::Vec3<double>& cam,
                           const pz::Vec3<double>& hit, double s)>
            want;
    };
    const pz::Vec3<double> o(0, 0, 0);
    const std::vector<Case> cases = {
        {"up", qor::eKeyUp, {}, [&](auto r, auto, auto, auto, double s) { return Turn{r, o, s}; }},
        {"down", qor::eKeyDown, {}, [&](auto r, auto, auto, auto, double s) { return Turn{r, o, -s}; }},
        {"left", qor::eKeyLeft, {}, [&](auto, auto u, auto, auto, double s) { return Turn{u, o, s}; }},
        {"right", qor::eKeyRight, {}, [&](auto, auto u, auto, auto, double s) { return Turn{u, o, -s}; }},
        {"ctrl up pitches in place", qor::eKeyUp, {qor::eKeyLeftCtrl},
         [&](auto r, auto, auto c, auto, double) { return Turn{r, c, -3}; }},
        {"shift up tilts about the centre hit", qor::eKeyUp, {qor::eKeyLeftShift},
         [&](auto r, auto, auto, auto h, double) { return Turn{r, h, -9}; }},
        {"shift left turns about the centre radius", qor::eKeyLeft, {qor::eKeyRightShift},
         [&](auto, auto, auto, auto h, double) { return Turn{h, h, -3}; }},
        {"alt right turns in place", qor::eKeyRight, {qor::eKeyLeftAlt},
         [&](auto, auto u, auto c, auto, double) { return Turn{u, c, 3}; }},
    };
    // Modifiers are not released at the end of a round, so each round depends on Bind to start
    // with no key held.
    for (const Case& k : cases) {
        Place(10, 20, 50000, 0, 30);
        Bind();
        for (qor::EKey h : k.held)
            Hold(h);
        pz::Vec3<double> hit;
        ASSERT_TRUE(m_view->GetCenterHorizonIntersection(hit)) << k.what;
        // Evaluated before the arrow is sent, so it uses the pose the handler starts from.
        const Turn want = k.want(m_camera->GetRightVector(), m_camera->GetUpVector(), m_camera->GetPosition(), hit,
                                 m_handler->GetAngleDegToRotateBasedOnAltitudeToSphere());
        Key(k.key, kPress);
        ExpectKeyRotation(k.what);
        ExpectTurn(want, LastTurn(), k.what);
    }
}

TEST_F(KeysTest, ReleasingUpOutsideTrackingStepsOnceMoreLikeThePress)
{
    Place(10, 20, 50000, 0, 30);
    Key(qor::eKeyUp, kPress);
    const Turn pressed = LastTurn();
    Place(10, 20, 50000, 0, 30);
    Bind();
    // The stored amounts and the running turn are both wiped, so the match below can come from the
    // release event alone.
    m_camera->m_rotationAmounts = pz::Vec3<double>(0, 0, 0);
    m_view->FlyToCancel();
    Key(qor::eKeyUp, kRelease);
    ExpectKeyRotation("the release");
    ExpectTurn(pressed, LastTurn(), "the release");
}

TEST_F(KeysTest, ModifiersThatBlockOrRerouteArrows)
{
    // Right Ctrl and Left Alt block Up.
    for (qor::EKey blocker : {qor::eKeyRightCtrl, qor::eKeyLeftAlt}) {
        Place(10, 20, 50000, 0, 30);
        Bind();
        StartLongAnimation();
        Hold(blocker);
        Key(qor::eKeyUp, kPress);
        EXPECT_TRUE(LongAnimationRuns()) << blocker;
    }
    // Left Ctrl + Right Shift turns the heading; the roll needs Left Shift.
    Place(10, 20, 50000, 0, 30);
    Bind();
    Hold(qor::eKeyLeftCtrl);
    Hold(qor::eKeyRightShift);
    // This pair turns about the camera's own position by +3 degrees, whereas Shift + Left alone
    // pivots on the centre hit by -3.
    const pz::Vec3<double> cam = m_camera->GetPosition();
    Key(qor::eKeyLeft, kPress);
    ExpectKeyRotation("heading turn");
    EXPECT_NEAR(3.0, LastTurn().angle, 1e-12);
    EXPECT_LT((cam - LastTurn().point).Length(), 1e-12);

    Place(10, 20, 50000, 0, 30);
    m_view->FlyToCancel();
    // The reference pose comes from the view itself: the argument is pi/180, one degree in
    // radians. The handler must reach the same pose from the same start.
    m_view->RollLeft(0.017453292519943295);
    const Pose rolled = Now();
    Place(10, 20, 50000, 0, 30);
    Bind();
    Hold(qor::eKeyLeftCtrl);
    Hold(qor::eKeyLeftShift);
    Key(qor::eKeyLeft, kPress);
    EXPECT_NE(ICameraView::eTargetRelativeRotation, Status());
    EXPECT_LT(Gap(rolled, Now()), 1e-12) << "the roll of one degree, at once";
}

// Shift + arrow pivots on the ground at the view's centre. Without such a point the handler must
// return before it cancels the running flight and before it stamps the command time.
TEST_F(KeysTest, ShiftDownWithoutGroundInTheCentreColumnDoesNothingNotEvenTheCancel)
{
    Place(10, 20, 500000, 0, 179); // looking up into the sky
    Bind();
    pz::Vec3<double> hit;
    ASSERT_FALSE(m_view->GetCenterHorizonIntersection(hit));
    StartLongAnimation();
    Hold(qor::eKeyLeftShift);
    Key(qor::eKeyDown, kPress);
    Key(qor::eKeyLeft, kPress);
    EXPECT_TRUE(LongAnimationRuns());
    EXPECT_EQ(0u, m_handler->m_lastKeyCommandTime);
}

// Here the centre hit exists, so the flight is cancelled first and the pitch limit is applied
// afterwards. The command time is stamped when a turn really starts: it stays 0 after the refused
// Up and takes the clock's value after Down.
TEST_F(KeysTest, ShiftUpCancelsTheFlightEvenWhenTheTiltIsRefused)
{
    Place(10, 20, 50000, 0, 0); // straight down: no tilt further up
    Bind();
    StartLongAnimation();
    Hold(qor::eKeyLeftShift);
    Key(qor::eKeyUp, kPress);
    EXPECT_FALSE(LongAnimationRuns());
    EXPECT_NE(ICameraView::eTargetRelativeRotation, Status());
    EXPECT_EQ(0u, m_handler->m_lastKeyCommandTime);
    Key(qor::eKeyDown, kPress);
    ExpectKeyRotation("the tilt down is allowed");
    EXPECT_EQ(CameraUtils::GetTime(), m_handler->m_lastKeyCommandTime);
}

// An arrow proposes the current value changed by one and applies it if it lies within the limits.
// These are 0 and 0 unless an observer widens them: pitch 45 becomes 46 with an observer and is
// refused without one, while -1 + 1 = 0 passes even then.
TEST_F(KeysTest, TrackingArrowsApplyOnlyWithinTheObserversLimits)
{
    struct Case {
        const char* what;
        bool observer;
        double pitch;
        qor::EKey key;
        // 1 stands for a pitch request and 2 for a heading request, matching the codes the fake
        // tracked object records.
        int wantCode; // 0: nothing set
        double want;
    };
    const std::vector<Case> cases = {
        {"no observer, pitch 45", false, 45, qor::eKeyUp, 0, 0},
        {"no observer, pitch -1 becomes 0", false, -1, qor::eKeyUp, 1, 0},
        {"observer allows 0..90", true, 45, qor::eKeyUp, 1, 46},
        {"observer caps at 90", true, 90, qor::eKeyUp, 0, 0},
        {"observer heading", true, 45, qor::eKeyLeft, 2, 29},
    };
    for (const Case& k : cases) {
        Place(10, 20, 5000, 0, 30);
        Bind();
        Track();
        m_tracked.pitch = k.pitch;
        m_tracked.heading = 30;
        // The observer list belongs to the camera, which outlives a round, so an observer added
        // for the previous row has to go.
        m_camera->GetTrackTouchControllers().clear();
        m_observer.writeLimits = true;
        m_observer.told.clear();
        if (k.observer)
            m_camera->GetTrackTouchControllers().push_back(&m_observer);
        m_tracked.requests.clear();
        Key(k.key, kPress);
        const std::vector<int> codes = m_tracked.Codes();
        const bool set1 = std::count(codes.begin(), codes.end(), 1) > 0;
        const bool set2 = std::count(codes.begin(), codes.end(), 2) > 0;
        EXPECT_EQ(k.wantCode == 1, set1) << k.what;
        EXPECT_EQ(k.wantCode == 2, set2) << k.what;
        if (k.wantCode == 1) {
            EXPECT_EQ(k.want, m_tracked.pitch) << k.what;
        }
        if (k.wantCode == 2) {
            EXPECT_EQ(k.want, m_tracked.heading) << k.what;
        }
        // The fake object answers automatic auto zoom: an accepted step tells the observers.
        const bool told = std::count(m_observer.told.begin(), m_observer.told.end(), "enterManual") > 0;
        EXPECT_EQ(k.observer && k.wantCode != 0, told) << k.what;
    }
    // A refusing observer ends the command.
    m_observer.allow[2] = false;
    m_camera->GetTrackTouchControllers().push_back(&m_observer);
    // 45 lies well inside 0 to 90, so a missing pitch request is due to the refusal and not to a
    // limit.
    m_tracked.pitch = 45;
    m_tracked.requests.clear();
    Key(qor::eKeyDown, kPress);
    const std::vector<int> codes = m_tracked.Codes();
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), 1));
}

// What counts is that Equals is held, not the action of the event: even a release of Home speeds
// up. Events of the arrow and orbit-drive keys leave the speed at zero.
TEST_F(KeysTest, WithEqualsHeldOnlyTheKeysOutsideTheArrowAndOrbitGroupsSpeedUp)
{
    struct Case {
        qor::EKey key;
        bool speedsUp;
    };
    const std::vector<Case> cases = {
        {qor::eKeyA, false},      {qor::eKeyS, false},      {qor::eKeyW, false},
        {qor::eKeyPageUp, false}, {qor::eKeyPageDown, false}, {qor::eKeyUp, false},
        {qor::eKeyHome, true},    {qor::EKey(70), true},    {qor::eKeyLeftShift, true},
    };
    for (const Case& k : cases) {
        Place(10, 20, 5000, 0, 60);
        Bind();
        m_view->FlyPilotedSpeedZero();
        // Set in the table directly, because sending the key would already raise the speed.
        m_handler->m_keyStates[qor::eKeyEquals] = kPress;
        Key(k.key, kRelease); // the action does not matter
        EXPECT_EQ(k.speedsUp, m_view->FlyPilotedSpeedGet() > 0) << k.key;
    }
    // Minus and digit 0 come after equals.
    Place(10, 20, 5000, 0, 60);
    Bind();
    Hold(qor::eKeyEquals);
    Hold(qor::eKeyEquals);
    const double two = m_view->FlyPilotedSpeedGet();
    Hold(qor::eKeyMinus);
    EXPECT_GT(m_view->FlyPilotedSpeedGet(), two) << "equals still held: minus speeds up too";
    // Equals takes priority over Minus, so it must be up before Minus can slow the flight.
    Key(qor::eKeyEquals, kRelease);
    Key(qor::eKeyMinus, kRepeat);
    EXPECT_LT(m_view->FlyPilotedSpeedGet(), two);
    Key(qor::eKeyMinus, kRelease);
    Hold(qor::eKeyDigit0);
    EXPECT_EQ(0.0, m_view->FlyPilotedSpeedGet());
}

// The keys adjust an orbit drive that is already running and must not start one.
TEST_F(KeysTest, OrbitDriveKeysStepSpeedHeightPitchAndHeading)
{
    Place(10, 20, 5000, 0, 60);
    Hold(qor::eKeyW);
    Hold(qor::eKeyPageUp);
    EXPECT_FALSE(m_view->IsOrbitDrive()) << "outside orbit drive nothing happens";
    ASSERT_TRUE(m_view->OrbitDrive(pz::Vec2<double>(10, 20), 1000, 40, 300, 60));
    struct Case {
        qor::EKey key;
        std::vector<qor::EKey> held;
        int which; // 0 speed, 1 height, 2 pitch, 3 heading
        double delta;
    };
    const std::vector<Case> cases = {
        {qor::eKeyW, {}, 0, 10},      {qor::eKeyS, {}, 0, -10},   {qor::eKeyPageUp, {}, 1, 15},
        {qor::eKeyPageDown, {}, 1, -15}, {qor::eKeyUp, {}, 2, -1}, {qor::eKeyDown, {}, 2, 1},
        {qor::eKeyLeft, {}, 3, -3},   {qor::eKeyRight, {qor::eKeyLeftAlt}, 3, 3},
    };
    auto read = [&](int which) {
        double v = 0;
        switch (which) {
        case 0: m_view->OrbitDriveGetSpeed(v); break;
        case 1: m_view->OrbitDriveGetMetersAboveTopo(v); break;
        case 2: m_view->OrbitDriveGetPitchAngleDeg(v); break;
        default: m_view->OrbitDriveGetHeadingAngleDeg(v); break;
        }
        return v;
    };
    for (const Case& k : cases) {
        // Restarting the drive keeps a row from inheriting the easing of the one before.
        ASSERT_TRUE(m_view->OrbitDrive(pz::Vec2<double>(10, 20), 1000, 40, 300, 60));
        for (qor::EKey h : k.held)
            Hold(h);
        const double before = read(k.which);
        Key(k.key, kPress);
        // Speed, pitch and heading ease toward their new value: the step shows in the target.
        const double target[] = {m_camera->m_orbitSpeedTarget, read(1), m_camera->m_orbitPitchTarget,
                                 m_camera->m_orbitHeadingTarget};
        EXPECT_NEAR(before + k.delta, target[k.which], 1e-9) << k.key;
        // The handler is not rebound between rows, so a held Alt would otherwise carry over.
        for (qor::EKey h : k.held)
            Key(h, kRelease);
    }
}

// Home needs Right Ctrl; End starts a drive with Right Ctrl and cancels with Left Shift. Repeats
// are sent before the press, so that an effect they had would show before the press causes it.
TEST_F(KeysTest, HomeAndEndActOnThePressOnly)
{
    Place(10, 20, 500000, 30, 40);
    Hold(qor::eKeyRightCtrl);
    Key(qor::eKeyHome, kRepeat);
    Key(qor::eKeyHome, kRelease);
    EXPECT_NE(ICameraView::eAutoCenter, Status()) << "repeats and releases of Home do nothing";
    Key(qor::eKeyHome, kPress);
    EXPECT_EQ(ICameraView::eAutoCenter, Status());
    EXPECT_EQ(1500, m_camera->m_animDurationMs);
    EXPECT_EQ(ICameraView::EasingQuinticOut, m_camera->m_animEasing);

    // End + Right Ctrl: an orbit drive from the camera's own place, 1500 m up at 900 km/h.
    Place(10, 20, 5000, 30, 40);
    Bind();
    Hold(qor::eKeyRightCtrl);
    // Read before End is pressed, because the drive takes over the camera and must start out with
    // these two angles.
    const double heading = m_view->GetHeadingDeg(true), pitch = m_view->GetPitchDeg();
    Key(qor::eKeyEnd, kRepeat);
    EXPECT_FALSE(m_view->IsOrbitDrive());
    Key(qor::eKeyEnd, kPress);
    ASSERT_TRUE(m_view->IsOrbitDrive());
    // One variable serves all the getters, so their return values are checked too: a failed one
    // could leave the previous reading in v.
    double v = 0;
    EXPECT_TRUE(m_view->OrbitDriveGetMetersAboveTopo(v));
    EXPECT_EQ(1500, v);
    EXPECT_TRUE(m_view->OrbitDriveGetSpeed(v));
    EXPECT_EQ(900, v);
    EXPECT_TRUE(m_view->OrbitDriveGetHeadingAngleDeg(v));
    EXPECT_NEAR(heading, v, 1e-6);
    EXPECT_TRUE(m_view->OrbitDriveGetPitchAngleDeg(v));
    EXPECT_NEAR(pitch, v, 1e-6);
    // Again while it runs: nothing.
    m_view->OrbitDriveSetMetersAboveTopo(700);
    Key(qor::eKeyEnd, kPress);
    EXPECT_TRUE(m_view->OrbitDriveGetMetersAboveTopo(v));
    EXPECT_EQ(700, v);

    // End + Left Shift cancels; Home without Right Ctrl does nothing.
    Place(10, 20, 500000, 30, 40);
    Bind();
    StartLongAnimation();
    Key(qor::eKeyHome, kPress);
    EXPECT_TRUE(LongAnimationRuns());
    Hold(qor::eKeyLeftShift);
    Key(qor::eKeyEnd, kRepeat);
    EXPECT_TRUE(LongAnimationRuns());
    Key(qor::eKeyEnd, kPress);
    EXPECT_FALSE(LongAnimationRuns());
}

// The demo's queue, in the order it plays: the entry the demo started and those waiting.
std::vector<Flight> Played(const C3DCameraView& view, const qortest::MotionRecordCamera& camera)
{
    std::vector<Flight> all;
    // The first entry has already left the queue, so its type and duration are rebuilt from the
    // camera. Its other fields are not filled in, and checks on those must use later entries. A
    // status other than a globe flight becomes -1 and drops out of the counts by type.
    Flight first;
    // The started globe flight runs under the family's status.
    first.type = camera.GetFlightStatus() == ICameraView::eGlobeFly ? int(ICameraView::eGlobeFlyToCoordinate) : -1;
    first.durationMs = int(camera.m_animDurationMs);
    all.push_back(first);
    for (const Flight& f : view.GetFlights())
        all.push_back(f);
    return all;
}

TEST_F(KeysTest, TheFlyDemoQueuesFiftyTwoEntriesOf555Seconds)
{
    Place(10, 20, 500000, 0, 0);
    m_handler->CameraFlyDemo();
    const std::vector<Flight> all = Played(*m_view, *m_camera);
    ASSERT_EQ(52u, all.size());
    std::map<int, int> count;
    long total = 0;
    for (const Flight& f : all) {
        ++count[f.type];
        total += f.durationMs;
    }
    EXPECT_EQ(555000, total);
    // The counts add up to the whole list: 13 + 4 + 1 + 11 + 2 + 2 + 19 = 52. No entry of another
    // type, nor a -1 from Played, can hide in it.
    EXPECT_EQ(13, count[ICameraView::eGlobeFlyToCoordinate]);
    EXPECT_EQ(4, count[ICameraView::eGlobeFlyToCoordinateAirplane]);
    EXPECT_EQ(1, count[ICameraView::eGlobeFlyToBBox]);
    EXPECT_EQ(11, count[ICameraView::eTargetRelativeRotation]);
    EXPECT_EQ(2, count[ICameraView::eTargetRelativeRotationRight]);
    EXPECT_EQ(2, count[ICameraView::eAutoCenter]);
    EXPECT_EQ(19, count[ICameraView::ePause]);
    EXPECT_EQ(9000, all[0].durationMs);
    EXPECT_EQ(ICameraView::ePause, all.back().type);

    // Spot checks of fields the entries' types read.
    const Flight& rotate = all[2];
    EXPECT_LT((rotate.point - CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(29.312, 38.232))).Length(), 1e-12);
    EXPECT_EQ(rotate.point, rotate.rotationTarget);
    EXPECT_EQ(pz::Vec3<double>(-360, 0, 72000), rotate.azimuthAltDist);
    EXPECT_EQ(ICameraView::EasingCubicIn, rotate.rotationEasing);
    const Flight& fly = all[3];
    EXPECT_EQ(pz::Vec2<double>(-111.961, 36.048), fly.lonLat);
    EXPECT_EQ(-60.2, fly.heading);
    EXPECT_EQ(63, fly.pitch);
    EXPECT_EQ(4000, fly.distanceMeters);
    EXPECT_EQ(ICameraView::EasingQuinticIn, all[15].autoCenterEasing);
    EXPECT_EQ(ICameraView::EasingExponentialIn, all[25].rotationEasing);
    EXPECT_EQ(pz::Vec3<double>(60, 0, 30000), all[25].azimuthAltDist);
    EXPECT_EQ(pz::Vec2<double>(138.6, 35.5), all[28].bboxCorner1);
    EXPECT_EQ(pz::Vec2<double>(138.9, 35.2), all[28].bboxCorner2);
    EXPECT_EQ(1300, all[28].distanceMeters);
    EXPECT_EQ(pz::Vec3<double>(720, 80, 360000), all[19].azimuthAltDist);
}

TEST_F(KeysTest, TheFlyDemoPlaysFor555SecondsOnTheCameraClock)
{
    Place(10, 20, 500000, 0, 0);
    m_handler->CameraFlyDemo();
    int elapsed = 0;
    // The time limit ends the loop if the demo does not become idle, after 12000 frames of 50 ms
    // at the latest.
    while (Status() != ICameraView::eIdle && elapsed < 600000) {
        m_clock->Advance(50);
        m_view->Update();
        elapsed += 50;
    }
    EXPECT_TRUE(m_view->GetFlights().empty());
    // Each entry starts on the frame its predecessor ends in; the closing 3 s pause ends the
    // sequence as soon as it is taken from the queue.
    EXPECT_NEAR(555000 - 3000, elapsed, 52 * 50);
}

// The first Insert of the process fixes t0 for good; every test here presses its first Insert at
// the fake clock's start time, so t0 is that time whichever test runs first.
TEST_F(KeysTest, InsertIsIgnoredForThreeSecondsAfterTheFirstOneAndActsEveryTimeAfterThat)
{
    Place(10, 20, 500000, 0, 0);
    // The first of the 52 entries starts at once, which leaves 51 waiting. The queue is cleared
    // between presses so that this size can only come from a fresh start.
    auto demoStarted = [&]() { return m_view->GetFlights().size() == 51u; };
    Key(qor::eKeyInsert, kPress);
    EXPECT_TRUE(demoStarted()) << "t";
    m_view->ClearFlights();
    Key(qor::eKeyInsert, kRelease);
    m_clock->Advance(2000);
    Key(qor::eKeyInsert, kPress);
    EXPECT_FALSE(demoStarted()) << "t + 2 s";
    Key(qor::eKeyInsert, kRelease);
    // The quiet time counts from the first Insert. This press comes 4 s after it and acts,
    // although the ignored press was just 2 s ago.
    m_clock->Advance(2000);
    Key(qor::eKeyInsert, kPress);
    EXPECT_TRUE(demoStarted()) << "t + 4 s";
    for (qor::EKeyAction a : {kRepeat, kPress}) {
        m_view->ClearFlights();
        m_clock->Advance(10);
        Key(qor::eKeyInsert, a);
        EXPECT_TRUE(demoStarted()) << "every later press and repeat restarts it";
    }
    // The release leaves the demo alone.
    m_view->ClearFlights();
    Key(qor::eKeyInsert, kRelease);
    EXPECT_FALSE(demoStarted());
}

// One Insert turns all three demo flags on and tells the observer to leave manual mode; the next
// one turns them off and sets the heading to 0.
TEST_F(KeysTest, InsertInTrackingTogglesTheTrackingDemo)
{
    Place(10, 20, 5000, 0, 30);
    Track();
    m_camera->GetTrackTouchControllers().push_back(&m_observer);
    m_clock->Advance(10000); // past t0's quiet time
    Key(qor::eKeyInsert, kPress);
    EXPECT_TRUE(m_tracked.demo[0] && m_tracked.demo[1] && m_tracked.demo[2]);
    EXPECT_EQ(std::vector<std::string>{"exitManual"}, m_observer.told);
    EXPECT_TRUE(m_view->GetFlights().empty()) << "no fly demo while tracking";
    m_tracked.heading = 50;
    Key(qor::eKeyInsert, kRepeat);
    EXPECT_FALSE(m_tracked.demo[0] || m_tracked.demo[1] || m_tracked.demo[2]);
    const std::vector<int> codes = m_tracked.Codes();
    const auto heading = std::find(codes.begin(), codes.end(), 2);
    // The iterator becomes an index into requests below, as the two lists run in parallel. Without
    // a hit that index would lie past the end.
    ASSERT_NE(codes.end(), heading) << "the manual heading target goes to 0";
    EXPECT_EQ(0, m_tracked.requests[size_t(heading - codes.begin())].headingPitch.x);
    EXPECT_EQ(0, m_tracked.heading);
}

} // namespace GestureHandlerKeys_test
} // namespace

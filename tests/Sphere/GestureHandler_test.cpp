/*
 * Feeds touch, tap, wheel, swipe and tilt input to a GestureHandler and checks the camera pose,
 * the view status and the state the handler records about itself. Tests that move the camera first
 * Place it, and the table loops do so again for every row, because handler, view, camera and clock
 * are shared within a test. Expected poses come from one of two routes. Either the start pose is
 * restored and the matching view call is made directly, or a ground point is picked before the
 * gesture and projected again afterwards. Time moves only when a test advances it, so limits of a
 * few milliseconds can be checked exactly.
 */
#include <support/CameraCallbackRecorder.h>
#include <support/CameraTimeline.h>
#include <support/GestureHandlerFixture.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace GestureHandler_test {

using qortest::GestureHandlerTest;
using GH = GestureHandler;

// AutoTilt takes radians while the view's own rotation call takes degrees, so the tilt test needs
// this both for its quarter-turn limit and for the conversion by 180 / kPi.
constexpr double kPi = 3.14159265358979323846;

// A running animation that any accepted gesture cancels before it acts.
void StartFlight(C3DCameraView& view) { view.AutoCenterEarth(5000, ICameraView::EasingLinear, nullptr); }

// Bits are cleared one at a time, so a row with two of them, such as swipe with 0x8000 and 0x2000,
// shows that either one missing is enough for a refusal. A refused gesture must leave no trace: no
// input function recorded, and the running flight untouched.
TEST_F(GestureHandlerTest, EachGestureIsRefusedWhileABitItNeedsIsClear)
{
    // The set field is the input function the handler must record once it accepts the call.
    struct Case {
        const char* what;
        std::vector<unsigned int> bits;
        GH::TouchInputFunction set;
        std::function<void(GH&)> call;
    };
    // The lambdas below capture this point by reference, so it has to be declared before the table
    // and outlive it.
    const pz::Vec2<int> c(300, 400);
    const std::vector<Case> cases = {
        {"long press", {0x200}, GH::eOnLongDown, [&](GH& h) { h.OnLongDown(c); }},
        {"double tap", {0x400}, GH::eOnDoubleTouch,
         [&](GH& h) { h.OnePointerOnDoubleTouchZoomIn(c, 0, 500, ICameraView::EasingLinear); }},
        {"two-finger tap", {0x800}, GH::eOnTwoPointersTouch,
         [&](GH& h) { h.OnTwoPointersTouchZoomOut(c, 0, 500, ICameraView::EasingLinear); }},
        {"two-finger double tap", {0x1000}, GH::eOnTwoPointersDoubleTouch,
         [&](GH& h) { h.OnTwoPointersDoubleTouchAutoCenterEarth(c); }},
        {"pan", {0x2000}, GH::eOnMove, [&](GH& h) { h.OneTouchPanOnMove(c, c, c + pz::Vec2<int>(5, 5)); }},
        {"vertical zoom", {0x4000}, GH::eOnTouchMove, [&](GH& h) { h.OneTouchMoveZoomInOut(c, c); }},
        {"swipe", {0x8000, 0x2000}, GH::eOnSwipe, [&](GH& h) { h.OnSwipe(50, 0, 100, nullptr); }},
        {"pinch swipe", {0x10000, 0x20000}, GH::eOnPinchSwipe, [&](GH& h) { h.OnPinchSwipe(c, 0, 50, nullptr); }},
        {"touch pinch", {0x100000}, GH::eOnTouchPinch, [&](GH& h) { h.OneTouchPinch(c, c, c, c); }},
        {"shove", {0x80000, 0x400000}, GH::eOnTouchShove,
         [&](GH& h) { h.TwoTouchPointOnShove(0, c, c, c + pz::Vec2<int>(0, 10)); }},
    };
    for (const Case& k : cases) {
        for (unsigned int bit : k.bits) {
            Place(10, 20, 500000, 0, 30);
            Bind();
            StartFlight(*m_view);
            ClearGestures(bit);
            k.call(*m_handler);
            EXPECT_EQ(GH::eNoInputFunction, m_handler->m_inputFunction) << k.what << " without " << std::hex << bit;
            EXPECT_EQ(ICameraView::eAutoCenter, Status()) << k.what << ": the flight must run on";
            EXPECT_EQ(5000, m_camera->m_animDurationMs) << k.what;
        }
        // Only the scene view looks at the master bit.
        Place(10, 20, 500000, 0, 30);
        // The setup is repeated because the loop above left a needed bit cleared; the gesture can
        // only be accepted here if that bit is back.
        Bind();
        StartFlight(*m_view);
        ClearGestures(0x80000000u);
        k.call(*m_handler);
        EXPECT_EQ(k.set, m_handler->m_inputFunction) << k.what;
        // Status alone cannot prove the cancel, since the two-finger double tap starts an Earth
        // centring of its own and may show eAutoCenter again. The old flight is recognised by
        // status and its 5000 ms duration together.
        EXPECT_FALSE(Status() == ICameraView::eAutoCenter && m_camera->m_animDurationMs == 5000)
            << k.what << ": the flight is cancelled";
    }
}

// A refusal from the observer has to stop a gesture before it records itself or touches the pose,
// so the comparison below asks for a gap of exactly 0.
TEST_F(GestureHandlerTest, ATrackingObserverThatRefusesRequestZeroKeepsTheCamera)
{
    Place(10, 20, 5000, 0, 30);
    Track();
    m_camera->GetTrackTouchControllers().push_back(&m_observer);
    m_observer.allow[0] = false;
    EXPECT_FALSE(m_handler->OKToCancelFly());
    const Pose before = Now();
    m_handler->OnLongDown(pz::Vec2<int>(300, 400));
    m_handler->Pan(pz::Vec2<int>(300, 400), pz::Vec2<int>(300, 400), pz::Vec2<int>(320, 420));
    EXPECT_EQ(GH::eNoInputFunction, m_handler->m_inputFunction);
    // One request comes from OKToCancelFly, one from OnLongDown and one from Pan. Asking twice
    // within a gesture, or not asking at all, would change the length of this list.
    EXPECT_EQ(std::vector<int>({0, 0, 0}), m_observer.requests);
    EXPECT_EQ(ICameraView::eTracking, Status());
    EXPECT_EQ(0, Gap(before, Now()));

    m_observer.allow[0] = true;
    EXPECT_TRUE(m_handler->OKToCancelFly());
}

// The zoom the handler issues against the same zoom called on the view from the same pose, both
// at duration 0 so that they land at once.
TEST_F(GestureHandlerTest, TapZoomsUseTheFixedFactorsAboveAndBelowATenthOfARadius)
{
    // The factor field is what the caller passes and applied is what must reach the view. For
    // zooming in, 0 and 1 both become 1.25 and 2 becomes 3; for zooming out, 0 and 1 become 0.25
    // while 0.5 stays as it is.
    struct Case {
        const char* what;
        bool in;
        double altitudeM, factor, applied;
        pz::Vec2<int> tap;
        bool rotating;
    };
    // These heights lie on either side of a tenth of the radius: rows at 0.2 expect ZoomRotating,
    // rows at 0.05 expect one of the directional zooms.
    const double high = 0.2 * kEarthM, low = 0.05 * kEarthM;
    const std::vector<Case> cases = {
        {"in, default factor, high", true, high, 0, 1.25, {200, 300}, true},
        {"in, factor 1, high", true, high, 1, 1.25, {200, 300}, true},
        {"in, factor 2, high", true, high, 2, 3, {200, 300}, true},
        {"in, default factor, low", true, low, 0, 1.25, {200, 300}, false},
        {"out, factor 0, high", false, high, 0, 0.25, {200, 300}, true},
        {"out, factor 1, high", false, high, 1, 0.25, {200, 300}, true},
        {"out, factor 0.5, high", false, high, 0.5, 0.5, {200, 300}, true},
        {"out, factor 0, low", false, low, 0, 0.25, {200, 300}, false},
        {"in over the sky", true, high, 0, 1.25, {300, 5}, true},
        {"in over the sky, low", true, low, 0, 1.25, {300, 5}, false},
        {"out over the sky, low", false, low, 0, 0.25, {300, 5}, false},
    };
    for (const Case& c : cases) {
        // Rows that tap at y = 5 are pitched by 60 so that the top of the screen shows sky; the
        // others look straight down and hit the ground. The ASSERT on sky below confirms that the
        // setup gave what the row needs.
        Place(10, 20, c.altitudeM, 0, c.tap.y < 10 ? 60 : 0);
        const Pose start = Now();
        pz::Vec3<double> picked;
        const bool sky = !Ground(pz::Vec2<float>(float(c.tap.x), float(c.tap.y)), picked);
        ASSERT_EQ(c.tap.y < 10, sky) << c.what;
        // The duration of -20 must behave like the 0 used for the comparison call: the pose is
        // read straight after the call, with no time advanced, and has to have moved already.
        if (c.in)
            m_handler->OnePointerOnDoubleTouchZoomIn(c.tap, c.factor, -20, ICameraView::EasingLinear);
        else
            m_handler->OnTwoPointersTouchZoomOut(c.tap, c.factor, -20, ICameraView::EasingLinear);
        const Pose handled = Now();
        // Without this check, a handler and a view call that both did nothing would agree and
        // pass.
        EXPECT_GT(Gap(start, handled), 1e-9) << c.what;
        EXPECT_EQ(!sky, m_handler->m_lastPickHit) << c.what;
        Restore(start);
        const pz::Vec2<float> centre = m_view->GetViewCenter();
        // A tap that hits no ground has no point to zoom towards, so the expected aim is the view
        // centre, cut to whole pixels.
        const pz::Vec2<int> aim = sky ? pz::Vec2<int>(int(centre.x), int(centre.y)) : c.tap;
        // The low zoom has two forms: with a picked ground point the view is given that 3D point,
        // and over the sky it is given a screen position instead.
        if (c.rotating)
            m_view->ZoomRotating(c.applied, aim, 0, ICameraView::EasingLinear, nullptr);
        else if (sky)
            m_view->ZoomDirection(c.applied, aim, 0, ICameraView::EasingLinear, nullptr);
        else
            m_view->ZoomDirectionVec(c.applied, picked, 0, ICameraView::EasingLinear, nullptr);
        EXPECT_LT(Gap(Now(), handled), 1e-12) << c.what;
    }
}

TEST_F(GestureHandlerTest, TapZoomKeepsTheDurationAndEasingOfTheSceneView)
{
    Place(10, 20, 2000000, 0, 0);
    // The duration is cut, not rounded: 500.7 has to arrive as 500.
    m_handler->OnePointerOnDoubleTouchZoomIn(pz::Vec2<int>(300, 400), 0, 500.7, ICameraView::EasingLinear);
    EXPECT_EQ(500, m_camera->m_animDurationMs);
    EXPECT_EQ(ICameraView::EasingLinear, m_camera->m_animEasing);
    EXPECT_NE(ICameraView::eIdle, Status());
}

// Numbers that are not numbers or that no int holds, as a command or a controller may hand them:
// nothing moves (or the duration is held at the largest int), and no step is recorded.
TEST_F(GestureHandlerTest, InputsThatAreNotNumbersLeaveTheCamera)
{
    const double inf = std::numeric_limits<double>::infinity();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(GH&)> act;
        // The swipes still record themselves as the gesture last seen.
        int function = GH::eNoInputFunction;
    };
    // The expected function defaults to none. Only the two swipe rows override it, because they
    // store their gesture before the bad speed or twist stops the motion.
    const std::vector<Case> cases = {
        {"pan command with a NaN", [&](GH& h) { float v[4] = {300, 400, nanf, 420}; h.Pan(v, 4); }},
        {"wheel with a NaN delta",
         [&](GH& h) {
             float v[4] = {nanf, 0, 300, 400};
             h.PowerZoomForwardInCursorDirection(4, v);
         }},
        {"wheel with a NaN cursor",
         [&](GH& h) {
             float v[4] = {1000, 0, 300, nanf};
             h.PowerZoomForwardInCursorDirection(4, v);
         }},
        {"swipe at infinite speed", [&](GH& h) { h.OnSwipe(120, -40, inf, nullptr); }, GH::eOnSwipe},
        {"pinch swipe at infinite twist",
         [&](GH& h) { h.OnPinchSwipe(pz::Vec2<int>(300, 400), 0, -inf, nullptr); }, GH::eOnPinchSwipe},
        {"auto tilt by an infinite angle",
         [&](GH& h) {
             EXPECT_FALSE(
                 h.AutoTilt(pz::Vec2<float>(300, 400), false, false, inf, 0, ICameraView::EasingLinear, nullptr));
         }},
        {"centred auto tilt by NaN",
         [&](GH& h) {
             EXPECT_FALSE(h.AutoTiltCenterScrPos(false, std::nan(""), 0, ICameraView::EasingLinear, nullptr));
         }},
    };
    for (const Case& c : cases) {
        Place(10, 20, 100000, 0, 20);
        Bind();
        // One second passes first, so the zoom and swipe waits of at most 100 ms tested further
        // down cannot be the reason the camera stays still.
        m_clock->Advance(1000);
        const Pose start = Now();
        c.act(*m_handler);
        // Running on catches an animation that was started with the bad value and would only show
        // in later frames.
        Run(1500, 50);
        EXPECT_LT(Gap(start, Now()), 1e-12) << c.what;
        EXPECT_EQ(c.function, int(m_handler->m_inputFunction)) << c.what;
        EXPECT_TRUE(m_handler->m_moveHistory.empty()) << c.what;
    }

    Place(10, 20, 2000000, 0, 0);
    // 1e12 is far beyond the largest 32-bit int, 2147483647, and converting such a double to int
    // directly is undefined in C++, so the duration must be limited before the cast.
    m_handler->OnePointerOnDoubleTouchZoomIn(pz::Vec2<int>(300, 400), 0, 1e12, ICameraView::EasingLinear);
    EXPECT_EQ(std::numeric_limits<int>::max(), m_camera->m_animDurationMs);
}

// Screen distance between where the grabbed world point shows now and the finger's pixel centre.
double FingerGap(const pz::Vec2<double>& shown, const pz::Vec2<int>& finger)
{
    // A finger at pixel (250, 500) is measured at (250.5, 500.5), the same spot the pan tests pass
    // to Ground when they pick the grabbed point. Leaving out the half pixel would build a
    // constant offset into the result.
    return std::hypot(shown.x - (finger.x + 0.5), shown.y - (finger.y + 0.5));
}

TEST_F(GestureHandlerTest, PanKeepsTheGrabbedPointUnderTheFinger)
{
    for (double altitude : {1000.0, 100000.0, 3000000.0}) {
        for (double pitch : {0.0, 40.0}) {
            Place(10, 20, altitude, 30, pitch);
            Bind();
            const pz::Vec2<int> start(250, 500);
            pz::Vec3<double> grabbed;
            ASSERT_TRUE(Ground(pz::Vec2<float>(250.5f, 500.5f), grabbed));
            pz::Vec2<int> prev = start;
            // The point picked before the first step is checked after each of the eight, ending
            // with the finger at (322, 404). Small errors that add up from step to step would
            // therefore exceed the one-pixel limit.
            for (int step = 1; step <= 8; ++step) {
                const pz::Vec2<int> cur(250 + 9 * step, 500 - 12 * step);
                m_handler->OneTouchPanOnMove(start, prev, cur);
                m_view->ComputeCamera();
                EXPECT_LT(FingerGap(Screen(grabbed), cur), 1.0)
                    << altitude << " m, pitch " << pitch << ", step " << step;
                prev = cur;
            }
            EXPECT_EQ(GH::eOnMove, m_handler->m_inputFunction);
        }
    }
}

// What the scene view does with the controller's one-finger moves.
class PanForwarder : public ITouchControllerObserver {
public:
    // Only a reference is kept, so the handler has to outlive the forwarder.
    explicit PanForwarder(GestureHandler& handler) : m_handler(handler) {}
    void OnMove(pz::Vec2<int> start, pz::Vec2<int> prev, pz::Vec2<int> cur) override
    {
        m_handler.OneTouchPanOnMove(start, prev, cur);
        ++moves;
    }
    // The drag test sends 12 move events and requires more than 5 to arrive here, so it cannot
    // pass on a controller that forwards hardly anything.
    int moves = 0;

private:
    GestureHandler& m_handler;
};

TEST_F(GestureHandlerTest, AFingerDraggedThroughTheTouchControllerCarriesItsPoint)
{
    Place(10, 20, 20000, 0, 30);
    qortest::ScopedCameraTimeline timeline;
    ASSERT_NE(nullptr, timeline.Timer());
    PanForwarder forward(*m_handler);
    CTouchController controller(&m_dpi, &forward);
    pz::Vec2<int> at(250, 500);
    pz::Vec3<double> grabbed;
    ASSERT_TRUE(Ground(pz::Vec2<float>(250.5f, 500.5f), grabbed));
    controller.OnNewInputEvent(eTchDown, 1, at.x, at.y);
    // Moves are spaced 16 ms apart on the timeline and take the finger from (250, 500) to (322,
    // 404). Even if the controller forwards fewer than 12 moves, the grabbed point must end under
    // the last position.
    for (int i = 0; i < 12; ++i) {
        timeline.AdvanceByMs(16);
        at += pz::Vec2<int>(6, -8);
        controller.OnNewInputEvent(eTchMove, 1, at.x, at.y);
    }
    m_view->ComputeCamera();
    EXPECT_GT(forward.moves, 5);
    EXPECT_LT(FingerGap(Screen(grabbed), at), 1.0);
    controller.OnNewInputEvent(eTchUp, 1, at.x, at.y);
}

TEST_F(GestureHandlerTest, PanOntoTheSkyLeavesTheCamera)
{
    Place(10, 20, 3000, 0, 70);
    const pz::Vec2<int> start(300, 600);
    // This step without movement takes the grab. The reference pose is read after it, so the gap
    // of exactly 0 below judges the step onto the sky alone.
    m_handler->OneTouchPanOnMove(start, start, start);
    const Pose before = Now();
    pz::Vec3<double> sky;
    ASSERT_FALSE(Ground(pz::Vec2<float>(300.5f, 10.5f), sky));
    m_handler->OneTouchPanOnMove(start, start, pz::Vec2<int>(300, 10));
    EXPECT_EQ(0, Gap(before, Now()));
}

// A still step (no turn) keeps the grab; a step onto the sky then drops it only high up, so the
// step after it moves either the first grabbed point or a new one under the finger.
TEST_F(GestureHandlerTest, PanDropsItsGrabOnTheSkyOnlyAboveTheHighestPeak)
{
    // The two altitudes lie either side of 8848. At 8000 the grab survives the sky step and the
    // first point follows the finger; at 9000 it is dropped and the third call grabs afresh at its
    // previous position, (310, 650).
    for (double altitude : {8000.0, 9000.0}) {
        Place(10, 20, altitude, 0, 75);
        Bind();
        const pz::Vec2<int> start(300, 700), sky(300, 5), next(310, 650), to(330, 640);
        pz::Vec3<double> first, second;
        ASSERT_TRUE(Ground(pz::Vec2<float>(300.5f, 700.5f), first));
        m_handler->OneTouchPanOnMove(start, start, start);
        ASSERT_FALSE(m_handler->m_regrab);
        m_handler->OneTouchPanOnMove(start, start, sky);
        // Picked after the sky step, so this is the ground under the finger in the very pose from
        // which the third call starts.
        ASSERT_TRUE(Ground(pz::Vec2<float>(310.5f, 650.5f), second));
        m_handler->OneTouchPanOnMove(start, next, to);
        m_view->ComputeCamera();
        const pz::Vec3<double>& kept = altitude < 8848 ? first : second;
        EXPECT_LT(FingerGap(Screen(kept), to), 1.0) << altitude;
        // The point that was not kept must be clearly away from the finger; otherwise both
        // outcomes would look alike and the check above would prove nothing.
        EXPECT_GT(FingerGap(Screen(altitude < 8848 ? second : first), to), 5.0) << altitude;
    }
}

double HeadingDeg(const C3DCameraView& view)
{
    // Headings just west of north come back as values near 360. Mapping 359.9 to -0.1 lets the
    // caller compare against 0 with a small tolerance.
    double h = view.GetHeadingDeg(false);
    return h > 180 ? h - 360 : h;
}

TEST_F(GestureHandlerTest, NorthFixedPanTurnsAboutThePoleAndKeepsNorthUp)
{
    struct Case {
        const char* what;
        double lon;
        pz::Vec2<int> from, to;
    };
    const std::vector<Case> cases = {
        {"diagonal", 10, {250, 450}, {330, 380}},
        {"across the date line", 179.99, {200, 400}, {420, 400}},
    };
    for (const Case& c : cases) {
        Place(c.lon, 20, 200000, 0, 0);
        Bind();
        m_view->m_northFixed = true;
        pz::Vec3<double> grabbed, target;
        ASSERT_TRUE(Ground(pz::Vec2<float>(c.from.x + 0.5f, c.from.y + 0.5f), grabbed));
        ASSERT_TRUE(Ground(pz::Vec2<float>(c.to.x + 0.5f, c.to.y + 0.5f), target));
        const pz::Vec2<double> g = CameraUtils::XYZUnitVecToLonLatDeg(grabbed, false);
        const pz::Vec2<double> t = CameraUtils::XYZUnitVecToLonLatDeg(target, false);
        double dLon = t.x - g.x;
        // Takes the short way round across the date line: going from 179.5 to -179.5 gives -359,
        // which becomes 1. The camera's own movement is wrapped in the same way below.
        dLon += dLon < -180 ? 360 : (dLon > 180 ? -360 : 0);
        const pz::Vec2<double> before = CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false);
        m_handler->OneTouchPanOnMove(c.from, c.from, c.to);
        const pz::Vec2<double> after = CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false);
        double moved = after.x - before.x;
        moved += moved < -180 ? 360 : (moved > 180 ? -360 : 0);
        // The ground follows the finger, so the camera turns about the pole by the same longitude
        // in the opposite direction.
        EXPECT_NEAR(-dLon, moved, 1e-6) << c.what;
        EXPECT_LT(std::fabs(moved), 5) << c.what;
        EXPECT_NEAR(0, HeadingDeg(*m_view), 1e-6) << c.what;
        // Latitude has to change in both rows, even in the date line row, where the drag is level
        // on the screen.
        EXPECT_NE(before.y, after.y) << c.what;
    }
}

TEST_F(GestureHandlerTest, SwipeWaitsAHundredMillisecondsAfterARotateDragOrAKey)
{
    // The stamp field is a pointer to member, which lets one table cover both the rotate-drag time
    // and the key time. The limit itself is pinned by the rows at 99 ms, still blocked, and 100
    // ms, allowed.
    struct Case {
        const char* what;
        uint64 GH::*stamp;
        int ago;
        bool inertia;
    };
    const std::vector<Case> cases = {
        {"rotate drag 50 ms ago", &GH::m_lastPanRotateTime, 50, false},
        {"rotate drag 99 ms ago", &GH::m_lastPanRotateTime, 99, false},
        {"rotate drag 100 ms ago", &GH::m_lastPanRotateTime, 100, true},
        {"key 10 ms ago", &GH::m_lastKeyCommandTime, 10, false},
        {"key 100 ms ago", &GH::m_lastKeyCommandTime, 100, true},
    };
    for (const Case& c : cases) {
        Place(10, 20, 1000000, 0, 0);
        Bind();
        (*m_handler).*c.stamp = CameraUtils::GetTime() - c.ago;
        m_handler->OnSwipe(120, -40, 80, nullptr);
        EXPECT_EQ(c.inertia, Status() != ICameraView::eIdle) << c.what;
        // A swipe blocked by the wait must not record itself either, unlike one stopped by an
        // infinite speed, which does.
        EXPECT_EQ(c.inertia ? GH::eOnSwipe : GH::eNoInputFunction, m_handler->m_inputFunction) << c.what;
    }
}

TEST_F(GestureHandlerTest, RotateDragStepBlocksTheSwipeThatFollowsIt)
{
    Place(10, 20, 100000, 0, 20);
    // Here the time stamp is set by a real pan step in rotate mode instead of by hand. The swipe
    // comes 60 ms later, inside the 100 ms wait, and must start no motion.
    m_view->m_rotateDrag = true;
    m_handler->OneTouchPanOnMove(pz::Vec2<int>(300, 500), pz::Vec2<int>(300, 500), pz::Vec2<int>(340, 480));
    EXPECT_EQ(CameraUtils::GetTime(), m_handler->m_lastPanRotateTime);
    m_clock->Advance(60);
    m_handler->OnSwipe(120, 0, 80, nullptr);
    EXPECT_EQ(ICameraView::eIdle, Status());
}

// The reduced angle is checked through the pose: the tilt of the line of sight at the picked
// point ends as the angle asked.
TEST_F(GestureHandlerTest, AutoTiltReducesAnglesBeyondAQuarterTurn)
{
    struct Case {
        double angle, used;
    };
    // An angle of 3.0 is reduced by a quarter turn to about 1.43, and -3.0 mirrors it to -1.43.
    // Exactly a quarter turn is still used unchanged, which fixes the limit as inclusive.
    const std::vector<Case> cases = {
        {3.0, 3.0 - kPi / 2},
        {-3.0, -(3.0 - kPi / 2)},
        {kPi / 2, kPi / 2},
        {0.3, 0.3},
    };
    for (const Case& c : cases) {
        Place(10, 20, 50000, 0, 20);
        const pz::Vec2<float> at(300, 400);
        pz::Vec3<double> X;
        ASSERT_TRUE(Ground(at, X));
        const Pose start = Now();
        // Angle between the line of sight to the point and the direction from the point to the
        // Earth's centre; it is 0 when looking straight down. It must be measured before AutoTilt
        // moves the camera, because the comparison starts from the restored pose.
        const double A = CameraUtils::getAngleRadBetweenVectors(X - m_camera->GetPosition(), -X);
        ASSERT_TRUE(m_handler->AutoTilt(at, false, false, c.angle, 0, ICameraView::EasingLinear, nullptr));
        const Pose handled = Now();
        Restore(start);
        // Turning about the right vector by the difference brings the angle from its present value
        // to the one asked. With 0.4 now and 0.3 wanted, the turn is -0.1 radians, or about -5.73
        // degrees.
        m_view->TargetRelativeRotationAboutSpecifiedAxisAngleDeg(m_camera->GetRightVector(), X,
                                                                 -(A - c.used) * 180 / kPi, 0,
                                                                 ICameraView::EasingLinear, nullptr, true);
        EXPECT_LT(Gap(Now(), handled), 1e-12) << c.angle;
    }
}

TEST_F(GestureHandlerTest, AutoTiltLevelLooksStraightDownAtThePoint)
{
    Place(10, 20, 50000, 0, 35);
    const pz::Vec2<float> at(300, 450);
    pz::Vec3<double> X;
    ASSERT_TRUE(Ground(at, X));
    // With the level flag set, the 0.4 has no say in the result: the angle at the point must end
    // at 0.
    ASSERT_TRUE(m_handler->AutoTilt(at, true, false, 0.4, 0, ICameraView::EasingLinear, nullptr));
    EXPECT_NEAR(0, CameraUtils::getAngleRadBetweenVectors(X - m_camera->GetPosition(), -X), 1e-9);
    // From here every ray misses the scene. AutoTilt at a given point then reports failure,
    // whereas AutoTiltCenterScrPos falls back to centring the Earth, as the next test shows.
    m_scene.miss = [](const pz::Vec3<double>&, const pz::Vec3<double>&) { return true; };
    EXPECT_FALSE(m_handler->AutoTilt(at, true, false, 0.4, 0, ICameraView::EasingLinear, nullptr));
}

TEST_F(GestureHandlerTest, AutoTiltOverTheSkyEverywhereCentresTheEarth)
{
    Place(10, 20, 50000, 0, 20);
    m_scene.miss = [](const pz::Vec3<double>&, const pz::Vec3<double>&) { return true; };
    qortest::RecordingMovementCallback done;
    // The centring is the tilt's stand-in, so the view reports a motion started.
    EXPECT_TRUE(m_handler->AutoTiltCenterScrPos(false, 0.3, 1234, ICameraView::EasingQuinticIn, &done));
    EXPECT_EQ(ICameraView::eAutoCenter, Status());
    EXPECT_EQ(1234, m_camera->m_animDurationMs);
    EXPECT_EQ(ICameraView::EasingQuinticIn, m_camera->m_animEasing);
    // Runs just past the 1234 ms flight, so the callback given to the tilt must have been told of
    // completion once, with no other event before it.
    Run(1300, 50);
    EXPECT_EQ(std::vector<std::string>({"complete"}), done.told);
}

// At the point under the view centre: a tilt may not pass the straight-down view nor lower the
// line of sight below the point's horizon; no tilt at all is not a tilt.
TEST_F(GestureHandlerTest, TiltIsAllowedBetweenStraightDownAndThePointsHorizon)
{
    struct Case {
        double pitch, tilt;
        bool ok;
    };
    // Pitch and tilt roughly add up, and the sum has to stay between 0 and 90. 30 with -5 gives 25
    // and passes, 30 with -40 goes past straight down, 60 with 20 gives 80 and passes, and 60 with
    // 40 goes beyond the horizon.
    const std::vector<Case> cases = {
        {0, -5, false}, {0, 5, true}, {0, 0, false}, {30, -5, true}, {30, -40, false}, {60, 20, true}, {60, 40, false},
    };
    for (const Case& c : cases) {
        Place(10, 20, 10000, 0, c.pitch);
        pz::Vec3<double> X;
        ASSERT_TRUE(Ground(m_view->GetViewCenter(), X));
        EXPECT_EQ(c.ok, m_handler->OKToTilt(c.tilt, X)) << "pitch " << c.pitch << ", tilt " << c.tilt;
    }
}

TEST_F(GestureHandlerTest, VerticalZoomRecordsFirstAndWaitsTenMillisecondsBetweenZooms)
{
    Place(10, 20, 100000, 0, 0);
    // The first move only stores the finger position: there is no earlier one to compare with, so
    // neither a zoom nor a history entry results.
    m_handler->OneTouchMoveZoomInOut(pz::Vec2<int>(0, 0), pz::Vec2<int>(300, 400));
    EXPECT_EQ(pz::Vec2<int>(300, 400), m_handler->m_lastTouchMovePos);
    EXPECT_TRUE(m_handler->m_moveHistory.empty());
    EXPECT_EQ(ICameraView::eIdle, Status());

    m_clock->Advance(20);
    m_handler->OneTouchMoveZoomInOut(pz::Vec2<int>(0, 0), pz::Vec2<int>(300, 380));
    const uint64 zoomed = m_handler->m_lastZoomTime;
    EXPECT_EQ(CameraUtils::GetTime(), zoomed);
    EXPECT_NE(ICameraView::eIdle, Status());

    m_clock->Advance(9);
    m_handler->OneTouchMoveZoomInOut(pz::Vec2<int>(0, 0), pz::Vec2<int>(300, 360));
    EXPECT_EQ(zoomed, m_handler->m_lastZoomTime);
    // The move that came after 9 ms did not zoom but was still added to the history, next to the
    // one that did. One millisecond later the wait of 10 is over and the next move zooms.
    EXPECT_EQ(2u, m_handler->m_moveHistory.size());
    m_clock->Advance(1);
    m_handler->OneTouchMoveZoomInOut(pz::Vec2<int>(0, 0), pz::Vec2<int>(300, 340));
    EXPECT_EQ(CameraUtils::GetTime(), m_handler->m_lastZoomTime);
}

TEST_F(GestureHandlerTest, WheelDeltaDecidesTheWaitBetweenZooms)
{
    struct Case {
        float delta;
        int waitMs;
        bool zooms;
    };
    // Deltas of 120 and -120 have to wait 100 ms, while 0, 1000 and -2000 need only 10.
    const std::vector<Case> cases = {
        {1000, 9, false}, {1000, 10, true}, {0, 10, true}, {-2000, 10, true},
        {120, 99, false}, {120, 100, true}, {-120, 50, false},
    };
    for (const Case& c : cases) {
        Place(10, 20, 100000, 0, 0);
        Bind();
        // Setting the last zoom to the present starts the wait at a known moment. As the clock
        // then moves by at least 9 ms, the stamp can equal the current time again only if a zoom
        // took place.
        m_handler->m_lastZoomTime = CameraUtils::GetTime();
        m_clock->Advance(c.waitMs);
        float values[4] = {c.delta, 0, 300, 400};
        m_handler->RotatingPowerZoomForwardInCursorDirection(4, values, false);
        EXPECT_EQ(c.zooms, m_handler->m_lastZoomTime == CameraUtils::GetTime()) << c.delta << " after " << c.waitMs;
        // The wheel step is recorded whether or not it zooms; clearing the history afterwards
        // keeps the expected count at 1 for the next row.
        EXPECT_EQ(1u, m_handler->m_moveHistory.size());
        m_handler->m_moveHistory.clear();
    }
    // Too few values do nothing at all.
    const uint64 last = m_handler->m_lastZoomTime;
    // A full second rules out the wait as the reason nothing happens, leaving only the missing
    // fourth value.
    m_clock->Advance(1000);
    float three[3] = {1000, 0, 300};
    m_handler->RotatingPowerZoomForwardInCursorDirection(3, three, false);
    EXPECT_EQ(last, m_handler->m_lastZoomTime);
    EXPECT_TRUE(m_handler->m_moveHistory.empty());
}

TEST_F(GestureHandlerTest, WheelDeltaSignChoosesInOrOut)
{
    for (float delta : {1000.0f, -1000.0f}) {
        Place(10, 20, 1000000, 0, 0);
        Bind();
        float values[4] = {delta, 0, 300, 400};
        m_handler->PowerZoomForwardInCursorDirection(4, values);
        Run(600, 20);
        EXPECT_EQ(delta < 0, AltitudeM() > 1000000) << delta;
        // For a positive delta, a camera that had not moved would pass the check above, so a
        // change of more than 1000 m is required as well.
        EXPECT_GT(std::fabs(AltitudeM() - 1000000), 1000) << delta;
    }
}

TEST_F(GestureHandlerTest, InputFunctionNamesAndTheOutOfRangeValue)
{
    // Starts as a valid gesture so that the -1 below must have been written by the call.
    GH::TouchInputFunction out = GH::eOnMove;
    m_handler->m_inputFunction = GH::TouchInputFunction(17);
    EXPECT_EQ(std::wstring(L"inputFunctionOutOfRange"), m_handler->GetTouchInputFunction(out));
    EXPECT_EQ(-1, int(out));
    m_handler->m_inputFunction = GH::eOnTouchShove;
    EXPECT_EQ(std::wstring(L"eOnTouchShove"), m_handler->GetTouchInputFunction(out));
    EXPECT_EQ(GH::eOnTouchShove, out);
    m_handler->m_inputFunction = GH::eLastInputFunction;
    EXPECT_EQ(std::wstring(L"eLastInputFunction"), m_handler->GetTouchInputFunction());
}

TEST_F(GestureHandlerTest, PickSelectFocusesWhatItHits)
{
    Place(10, 20, 100000, 0, 0);
    m_handler->PickSelect(300, 400);
    EXPECT_TRUE(m_handler->m_lastPickHit);
    EXPECT_EQ(static_cast<ISceneNode*>(m_globe.get()), m_handler->m_focusObject);
    EXPECT_NEAR(1.0, m_handler->m_grabRadius, 1e-12);
    // The hit above left a flag and a focus object behind, so this miss proves that both are reset
    // and not merely unset from the start.
    m_scene.miss = [](const pz::Vec3<double>&, const pz::Vec3<double>&) { return true; };
    m_handler->PickSelect(300, 400);
    EXPECT_FALSE(m_handler->m_lastPickHit);
    EXPECT_EQ(nullptr, m_handler->m_focusObject);
}

} // namespace GestureHandler_test
} // namespace

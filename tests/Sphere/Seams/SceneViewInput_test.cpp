// The scene view's input and camera control over a real camera and camera view, with a recording
// gesture handler in place of the view's own: each touch callback's gate (master bit, orbit drive,
// the flight demo) and the call it makes with its arguments at pixel ratio 2, the swipe-flight
// flag, raw events and listeners, the gesture mask, the programmatic motions, zoom levels with and
// without a globe, the directional zoom level of a frame, units at 160 dpi and camera placement.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/SceneView.h>
#include <Sphere/TouchHandler.h>
#include <support/CameraCallbackRecorder.h>
#include <support/CameraMotionFixture.h>
#include <support/FakeLabeller.h>
#include <support/FakeRenderer.h>
#include <support/RecordingGestureHandler.h>
#include <support/SceneViewInputProbe.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace SceneViewInput_test {

using Calls = std::vector<std::string>;
using P = pz::Vec2<int>;
// Bits 0 to 30 set and bit 31, the master bit, clear: with this mask each gesture's own bit is on,
// so a refused callback can be put down to the master bit alone.
constexpr int kAllButMaster = 0x7FFFFFFF;

// The points a touch controller reports, seen by an extra observer; a press first stops any swipe,
// which is when the camera's collision checker is read.
struct MoveListener : ITouchControllerObserver {
    // The listener keeps a reference to the camera, so it must not outlive it.
    explicit MoveListener(const Camera& c) : camera(c) {}
    const Camera& camera;
    std::vector<P> downs;
    // One entry per StopSwipe call, so its size also counts how often this listener was told to
    // stop.
    std::vector<ICollisionCheck*> checkerOnPress;
    // Keeps the press point and drops the other two, because the tests check the y conversion on
    // that point and count the calls.
    void OnMove(P down, P, P) override { downs.push_back(down); }
    void StopSwipe() override { checkerOnPress.push_back(camera.GetCollisionCheck()); }
};

// Each test gets a fresh view over a recording camera, with a recording gesture handler installed.
// Tests call the view's callbacks or its public motions, then read the handler's call strings and
// the camera's status. No globe is present until a test calls WithGlobe.
class SceneViewInput : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        clock.reset(new qortest::ScopedFakeCameraClock());
        camera = pz::make_shared<qortest::MotionRecordCamera>();
        // The globe has radius 1 in these units, so 1.5 on the x axis lies half a radius outside
        // its surface.
        camera->SetPosition(pz::Vec3<double>(1.5, 0, 0), false);
        view.reset(new SceneView(1, 0, 0, 1280, 720, &core, &renderer, nullptr, 160, 2.0, nullptr, false));
        view->Init(&renderer, nullptr, pz::shared_ptr<Camera>(camera), 160);
        // Tests read this raw pointer after handing it to the view and never delete it. A test
        // that installs another handler must repoint the member as well, or it would go on reading
        // the old recorder.
        handler = new qortest::RecordingGestureHandler();
        SceneViewInputProbe::SetHandler(*view, handler);
    }
    void TearDown() override
    {
        // These are dropped here, and not left to the fixture's destructor, because GoogleTest
        // destroys the fixture after TearDown, which would be after the base class has torn the
        // platform down. The view goes first because it works on the globe, camera and clock that
        // follow.
        view.reset();
        globe.reset();
        camera = pz::shared_ptr<qortest::MotionRecordCamera>();
        clock.reset();
        qortest::PlatformTest::TearDown();
    }
    C3DCameraView& CameraView() { return *view->GetCameraView(); }
    // Turning orbit drive off forces the idle status, so it also ends any other status a test has
    // set.
    void Orbit(bool on) { camera->SetFlightStatus(on ? ICameraView::eOrbitDrive : ICameraView::eIdle); }
    // The view's camera looks at a globe; over (lon, lat) at metres, looking straight down.
    void WithGlobe(double metres = 1000000.0)
    {
        // The camera is given a plain pointer to the globe, so the globe has to stay alive while
        // the camera is in use. A failed ASSERT in this helper leaves the helper but not the
        // calling test.
        globe.reset(new CSphere(0));
        ASSERT_TRUE(globe->Init());
        camera->SetFocusObject(globe.get());
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
        // Metres become globe radii here: the default 1000000 m gives a length of about 1.157, and
        // 15 m gives about 1.00000235.
        p.SetLength(1 + metres / 6371000.0);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        // The fake core answers the ray hits from here on, which is how a test can make rays miss
        // through core.miss. ComputeCamera follows so that the camera view works from the pose
        // just set.
        CameraView().InitIntersection(&core);
        ASSERT_TRUE(CameraView().ComputeCamera());
    }
    // Lets a test call a touch callback directly, with no need to play raw events through a touch
    // controller until it recognises the gesture.
    ITouchControllerObserver& Observer() { return *view; }

    // The view receives plain pointers to the renderer and core. Members are destroyed in reverse
    // order, so these fakes, declared ahead of the view, outlive it even if TearDown is cut short.
    qortest::ScopedFakeLabeller labeller;
    qortest::RecordingGL gl;
    qortest::FakeRenderer renderer;
    qortest::FakeSceneCore core;
    std::unique_ptr<qortest::ScopedFakeCameraClock> clock;
    pz::shared_ptr<qortest::MotionRecordCamera> camera;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<SceneView> view;
    // Null once a test has taken the handler away; it must not be read after that.
    qortest::RecordingGestureHandler* handler = nullptr;
};

// One row per callback, in the observer's slot order: the call made with every bit set, and
// whether orbit drive (for the pinch swipe: continuous motion, which orbit drive is) stops it.
struct CallbackRow {
    const char* name;
    std::function<void(ITouchControllerObserver&)> call;
    // The expected call string; an empty one means that the callback must not reach the handler at
    // all.
    const char* made;
    bool orbitStops;
};

// The table is built once, on the first call. The lambdas capture the points by value because the
// locals are gone by the time a row is run.
const std::vector<CallbackRow>& CallbackRows()
{
    const P a(1, 2), b(3, 4), c(5, 6), d(7, 8);
    static const std::vector<CallbackRow> rows = {
        {"OnPointerDown", [=](ITouchControllerObserver& o) { o.OnPointerDown(5, a); }, "OnPointerDown 5 (1,2)", false},
        {"OnPointerMove", [=](ITouchControllerObserver& o) { o.OnPointerMove(6, b); }, "OnPointerMove 6 (3,4)", false},
        {"OnPointerUp", [=](ITouchControllerObserver& o) { o.OnPointerUp(7, c); }, "OnPointerUp 7 (5,6)", false},
        {"OnAllPointersUp", [](ITouchControllerObserver& o) { o.OnAllPointersUp(); }, "OnAllPointersUp", false},
        // Reaches the camera view only (its own test).
        {"OnTouch", [=](ITouchControllerObserver& o) { o.OnTouch(a); }, "", false},
        {"OnLongDown", [](ITouchControllerObserver& o) { o.OnLongDown(P(9, 8)); }, "OnLongDown (9,8)", false},
        // Scaled by the pixel ratio 2; its two-pointer sibling is not.
        {"OnDoubleTouch", [](ITouchControllerObserver& o) { o.OnDoubleTouch(P(100, 50)); },
         "OnePointerOnDoubleTouchZoomIn (200,100) 0 500 0", true},
        {"OnTwoPointersTouch", [](ITouchControllerObserver& o) { o.OnTwoPointersTouch(P(100, 50)); },
         "OnTwoPointersTouchZoomOut (100,50) 0 500 0", false},
        {"OnTwoPointersDoubleTouch", [](ITouchControllerObserver& o) { o.OnTwoPointersDoubleTouch(P(3, 3)); },
         "OnTwoPointersDoubleTouchAutoCenterEarth (3,3)", false},
        {"OnMove", [=](ITouchControllerObserver& o) { o.OnMove(a, b, c); }, "OneTouchPanOnMove (1,2) (3,4) (5,6)",
         false},
        {"OnTouchMove", [=](ITouchControllerObserver& o) { o.OnTouchMove(a, b); },
         "OneTouchMoveZoomInOut (1,2) (3,4)", true},
        {"OnSwipe", [](ITouchControllerObserver& o) { o.OnSwipe(10, -20, 3.5); }, "OnSwipe 10 -20 3.5 null", true},
        {"StopSwipe", [](ITouchControllerObserver& o) { o.StopSwipe(); }, "", false},
        {"OnPinchSwipe", [](ITouchControllerObserver& o) { o.OnPinchSwipe(P(7, 8), -1.0, 2.5); },
         "OnPinchSwipe (7,8) -1 2.5 null", true},
        {"OnPinch", [=](ITouchControllerObserver& o) { o.OnPinch(a, b, c, d, a, b, P(-1, -1)); },
         "TranslateRotateScale (1,2) (3,4) (5,6) (7,8) (1,2) (3,4) 1 (-1,-1)", false},
        {"OnShove", [=](ITouchControllerObserver& o) { o.OnShove(0.5, a, b, c); },
         "TwoTouchPointOnShove 0.5 (1,2) (3,4) (5,6)", true},
        {"OnTouchPinch", [=](ITouchControllerObserver& o) { o.OnTouchPinch(a, b, c, d); },
         "OneTouchPinch (1,2) (3,4) (5,6) (7,8)", false},
    };
    return rows;
}

TEST_F(SceneViewInput, EachCallbackNeedsTheMasterBitAndItsGuardThenMakesItsCall)
{
    // Fails when a row is added or dropped without this count being changed, so a callback can't
    // silently leave the table.
    ASSERT_EQ(CallbackRows().size(), 17u);
    for (const CallbackRow& row : CallbackRows()) {
        SCOPED_TRACE(row.name);
        // An empty string has to become an empty list; a list holding one empty string would never
        // equal the handler's record.
        const Calls made = *row.made ? Calls{row.made} : Calls{};

        // Gesture 1 stands for the whole mask, so this sets each bit again, including the master
        // bit that the previous row's last pass cleared.
        view->SetTouchGestureEnabledState(1, true);
        Orbit(false);
        handler->calls.clear();
        row.call(Observer());
        EXPECT_EQ(handler->calls, made);

        Orbit(true);
        handler->calls.clear();
        row.call(Observer());
        EXPECT_EQ(handler->calls, row.orbitStops ? Calls{} : made) << "in orbit drive";

        // Orbit drive goes off first, so that the master bit is the one gate left closed in this
        // pass.
        Orbit(false);
        view->SetTouchGesturesStates(kAllButMaster);
        handler->calls.clear();
        // The swipe callbacks set this flag even when orbit drive stops them, so the pass above
        // may have left it on. It is cleared here to show that a callback shut out by the master
        // bit doesn't set it.
        camera->SetSwipeFlight(false);
        row.call(Observer());
        EXPECT_EQ(handler->calls, Calls{}) << "master bit clear";
        EXPECT_FALSE(camera->IsSwipeFlight()) << "master bit clear";
    }
}

TEST_F(SceneViewInput, DoubleTouchTruncatesTheScaledPoint)
{
    // At ratio 1.5 the point (3, -3) scales to (4.5, -4.5) and must arrive as (4, -4). Rounding
    // down would give -5 for y, and rounding away from zero would give (5, -5).
    view->Resize(0, 0, 1280, 720, 1.5f);
    SceneViewInputProbe::SetHandler(*view, handler = new qortest::RecordingGestureHandler());
    Observer().OnDoubleTouch(P(3, -3));
    EXPECT_EQ(handler->calls, Calls{"OnePointerOnDoubleTouchZoomIn (4,-4) 0 500 0"});
}

TEST_F(SceneViewInput, TouchCancelsTheFlightDemoOnlyWithItsBitAndTheMasterBit)
{
    struct Row {
        // The first mask has each bit set. The second lacks only bit 0x100, which lets a touch
        // cancel the demo, and the third has that bit but lacks the master bit.
        int mask;
        bool cancels;
    } rows[] = {{-1, true}, {~0x100, false}, {kAllButMaster, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        CameraView().AddFlight(C3DCameraView::_FlightParameters());
        camera->SetFlightStatus(ICameraView::ePilotedFly);
        ASSERT_TRUE(CameraView().isFlightDemo());
        view->SetTouchGesturesStates(row.mask);
        Observer().OnTouch(P(1, 1));
        EXPECT_EQ(CameraView().isFlightDemo(), !row.cancels);
        // Two of the rows leave the demo running, so it is stopped here to let the next row start
        // its own from rest.
        CameraView().FlyToStop(false, false, false);
    }
    EXPECT_EQ(handler->calls, Calls{});
}

TEST_F(SceneViewInput, SwipeInOrbitDriveStartsNothingButAStopSwipeStopsOutsideTracking)
{
    Orbit(true);
    // No swipe starts, yet the flag is set, and the StopSwipe calls below depend on that: the
    // first leaves it alone while tracking, the second clears it once idle.
    Observer().OnSwipe(10, 0, 5.0);
    EXPECT_EQ(handler->calls, Calls{});
    EXPECT_TRUE(camera->IsSwipeFlight());

    // Tracking: the swipe's flight is the tracker's, which stays.
    camera->SetFlightStatus(ICameraView::eTracking);
    Observer().StopSwipe();
    EXPECT_TRUE(camera->IsSwipeFlight());

    Orbit(false);
    Observer().StopSwipe();
    EXPECT_FALSE(camera->IsSwipeFlight());
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eIdle);

    // Without the flag a running flight stays; with it, the flight is cancelled, not completed.
    WithGlobe();
    qortest::RecordingMovementCallback done;
    // This flight comes from the program and not from a swipe, so the flag is still clear and the
    // first StopSwipe has to leave the flight and its callback alone.
    CameraView().AutoCenterEarth(1000, ICameraView::EasingLinear, &done);
    ASSERT_EQ(camera->GetFlightStatus(), ICameraView::eAutoCenter);
    Observer().StopSwipe();
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eAutoCenter);
    EXPECT_EQ(done.told, Calls{});
    // Set by hand to make the running flight count as a swipe's, so that the same StopSwipe now
    // ends it.
    camera->SetSwipeFlight(true);
    Observer().StopSwipe();
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eIdle);
    EXPECT_EQ(done.told, Calls{"canceled"});

    // A pinch swipe skipped in continuous motion sets the flag too.
    Orbit(true);
    Observer().OnPinchSwipe(P(1, 1), 1.0, 0.0);
    EXPECT_EQ(handler->calls, Calls{});
    EXPECT_TRUE(camera->IsSwipeFlight());
}

TEST_F(SceneViewInput, PinchFlagIsTrueOnlyForTheNoPivotPoint)
{
    // The flag is 1 only when both coordinates are -1. A single -1, as in (-1, 0), is still an
    // ordinary pivot, and so is (0, 0).
    const struct {
        P pivot;
        const char* flag;
    } rows[] = {{P(-1, -1), " 1 (-1,-1)"}, {P(-1, 0), " 0 (-1,0)"}, {P(0, -1), " 0 (0,-1)"}, {P(0, 0), " 0 (0,0)"}};
    for (const auto& row : rows) {
        handler->calls.clear();
        Observer().OnPinch(P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0), row.pivot);
        EXPECT_EQ(handler->calls, Calls{std::string("TranslateRotateScale (0,0) (0,0) (0,0) (0,0) (0,0) (0,0)") +
                                        row.flag});
    }
}

TEST_F(SceneViewInput, RawEventsTakeTheCameraAndCountYFromTheBottom)
{
    // Cleared first, so that finding the view as the checker afterwards proves that the raw event
    // put it there.
    camera->SetCollisionCheck(nullptr);
    MoveListener twice(*camera), once(*camera);
    // Registered twice, heard twice: no duplicate check.
    view->RegisterTouchEventListener(&twice);
    view->RegisterTouchEventListener(&twice);
    view->RegisterTouchEventListener(&once);
    // The press is at y 20 from the top of a view 720 high, so listeners must see 720 - 20 = 700.
    view->ProcessNewTouchEvent(TTchEvt(0), 1, 100, 20);
    EXPECT_EQ(camera->GetCollisionCheck(), static_cast<ICollisionCheck*>(view.get()));
    // The view took the camera before the controller told anyone of the press.
    ASSERT_EQ(once.checkerOnPress.size(), 1u);
    EXPECT_EQ(once.checkerOnPress[0], static_cast<ICollisionCheck*>(view.get()));
    // Eight moves, 20 ms apart on the fake clock, carry the pointer from x 120 to 400. That is
    // enough travel and time for the controller to report a move.
    for (int x = 120; x <= 400; x += 40) {
        clock->Advance(20);
        view->ProcessNewTouchEvent(TTchEvt(1), 1, x, 20);
    }
    view->ProcessNewTouchEvent(TTchEvt(2), 1, 400, 20);
    ASSERT_FALSE(once.downs.empty());
    // A listener registered twice hears each move twice, and the single press gives it two
    // StopSwipe calls.
    EXPECT_EQ(twice.downs.size(), 2 * once.downs.size());
    EXPECT_EQ(twice.checkerOnPress.size(), 2u);
    for (const P& down : once.downs)
        EXPECT_EQ(down.y, 700);
    // One removal for each registration. The listeners are locals that die with this test body,
    // while the view lives on until TearDown, so no registration may remain.
    view->UnregisterTouchEventListener(&twice);
    view->UnregisterTouchEventListener(&twice);
    view->UnregisterTouchEventListener(&once);
}

TEST_F(SceneViewInput, GestureMaskGoesThroughTheCameraView)
{
    struct Row {
        // Gesture 1 means the whole mask: enabling it gives -1 and disabling it 0. Gesture 0 works
        // the other way round. Other values set or clear just their own bits, so 0x40 with 0x20
        // enabled becomes 0x60, and -1 with 0x2000 disabled becomes ~0x2000.
        int start, gesture;
        bool enable;
        int after;
    } rows[] = {
        {0, 1, true, -1},          {-1, 0, true, 0},           {-1, 1, false, 0},
        {0, 0, false, -1},         {0, 0x2000, true, 0x2000},  {-1, 0x2000, false, ~0x2000},
        {0x40, 0x20, true, 0x60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gesture);
        view->SetTouchGesturesStates(row.start);
        view->SetTouchGestureEnabledState(row.gesture, row.enable);
        EXPECT_EQ(view->GetTouchGesturesStates(), row.after);
    }
    view->SetTouchGesturesStates(-1);
    // The int mask is widened with its sign, so -1 fills all 64 bits of the camera view's mask and
    // not just the lower 32.
    EXPECT_EQ(CameraView().GetTouchGesturesStates(), ~uint64(0));
    // The master bit is clear here, yet pan is reported as enabled: the query looks at the
    // gesture's own bit and not at the master bit.
    view->SetTouchGesturesStates(0x2000);
    EXPECT_TRUE(view->IsTouchGestureEnabled(IView::ePan));
    EXPECT_FALSE(view->IsTouchGestureEnabled(IView::ePinch));

    // This view is never initialised and has no camera, so the mask setters have nowhere to store
    // a value and the getters answer false and 0.
    SceneView bare(2, 0, 0, 100, 100, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false);
    bare.SetTouchGesturesStates(-1);
    bare.SetTouchGestureEnabledState(1, true);
    EXPECT_FALSE(bare.IsTouchGestureEnabled(IView::eGesturesAll));
    EXPECT_EQ(bare.GetTouchGesturesStates(), 0);
}

TEST_F(SceneViewInput, ProgrammaticMotionsIgnoreTheMasterBit)
{
    view->SetTouchGesturesStates(kAllButMaster);
    const pz::Vec2<float> centre = CameraView().GetViewCenter();
    const P c(int(centre.x), int(centre.y));
    // The pan presses and starts at the view's centre and ends at the centre plus the offset. The
    // sum is truncated, not the offset: from a centre y of 360, -5.2 gives 354.8 and so 354, where
    // a truncated offset would give 355.
    view->Pan(pz::Vec2<float>(10.7f, -5.2f));
    view->LinearSwipe(3.9f, -4.0f, nullptr);
    view->LinearSwipe(-2, 7, 1.5, nullptr);
    view->RotatingZoomingPinchSwipe(P(4, 5), 0.0, -2.0, nullptr);
    // The point pan goes through the gated OnMove.
    view->Pan(P(1, 1), P(2, 2));
    const std::string end =
        "(" + std::to_string(int(centre.x + 10.7f)) + "," + std::to_string(int(centre.y - 5.2f)) + ")";
    // The swipe without a speed derives one from its length in millimetres: 5 pixels at 160 dpi
    // are 5 * 25.4 / 160, about 0.794. The sum is done in float and then widened, and printed with
    // 17 digits, because the recorded string must match digit for digit.
    std::ostringstream speed;
    speed.precision(17);
    // |(3.9, -4)| = 5.586..., truncated to 5 pixels.
    speed << double(float(5) * 25.4f / 160.0f);
    // Four calls are expected from five motions, since the closed master bit stops the last pan.
    EXPECT_EQ(handler->calls,
              (Calls{"OneTouchPanOnMove (" + std::to_string(c.x) + "," + std::to_string(c.y) + ") (" +
                         std::to_string(c.x) + "," + std::to_string(c.y) + ") " + end,
                     "OnSwipe 3 -4 " + speed.str() + " null", "OnSwipe -2 7 1.5 null",
                     "OnPinchSwipe (4,5) 0 -2 null"}));

    handler->calls.clear();
    // The master bit doesn't matter to these motions, but the camera's status does: orbit drive
    // stops all three swipes, and tracking stops the pinch swipe too.
    Orbit(true);
    view->LinearSwipe(3.9f, -4.0f, nullptr);
    view->LinearSwipe(-2, 7, 1.5, nullptr);
    view->RotatingZoomingPinchSwipe(P(4, 5), 0.0, -2.0, nullptr);
    camera->SetFlightStatus(ICameraView::eTracking);
    view->RotatingZoomingPinchSwipe(P(4, 5), 0.0, -2.0, nullptr);
    EXPECT_EQ(handler->calls, Calls{});
}

// Offsets or speeds that are no number, or whose pixels lie beyond int, are refused: no gesture
// starts and the camera stays.
TEST_F(SceneViewInput, MotionsBeyondIntPixelsAreRefused)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    // In the last row each offset fits an int, but the length is about 2.83e9, above the int limit
    // of 2147483647, so the swipe is refused.
    const struct {
        const char* name;
        float x, y;
        bool pan; // also a refused pan (a pan by two within-int offsets is a pan)
    } cases[] = {
        {"NaN x", kNaN, 0, true}, {"NaN y", 0, kNaN, true}, {"+Inf x", kInf, 1, true}, {"-Inf y", 1, -kInf, true},
        {"x beyond int", 3e9f, 0, true}, {"y below int", 0, -3e9f, true},
        // Each within int, the swipe's length not.
        {"length beyond int", 2e9f, 2e9f, false},
    };
    view->SetTouchGesturesStates(kAllButMaster);
    // Position and orientation are copied before the loop, so each row is compared with the
    // starting pose and not with a live reference to the camera's.
    const pz::Vec3<double> position = camera->GetPosition();
    const pz::Quat<double> orientation = camera->GetOrientation();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler->calls.clear();
        // The length row skips the pan because 2e9 added to the centre still fits an int, which
        // makes it a valid pan that would reach the handler.
        if (c.pan)
            view->Pan(pz::Vec2<float>(c.x, c.y));
        view->LinearSwipe(c.x, c.y, nullptr);
        EXPECT_EQ(handler->calls, Calls{});
        EXPECT_EQ(camera->GetPosition(), position);
        const pz::Quat<double>& q = camera->GetOrientation();
        EXPECT_TRUE(q.x == orientation.x && q.y == orientation.y && q.z == orientation.z && q.w == orientation.w);
    }
}

TEST_F(SceneViewInput, PanOnAViewBelowOnePixelDoesNothing)
{
    // Only the width is below one; the height stays 720, so one side that is too small is enough
    // to stop the pan.
    view->Resize(0, 0, 0.5f, 720, 2.0f);
    SceneViewInputProbe::SetHandler(*view, handler = new qortest::RecordingGestureHandler());
    view->Pan(pz::Vec2<float>(10, 10));
    EXPECT_EQ(handler->calls, Calls{});
}

TEST_F(SceneViewInput, AutoTiltFallsBackToTheCentreAndKeysAnswerFalse)
{
    // The tilt at the centre is tried only after the tilt at the point has answered false, so the
    // first row expects one call and the others two. The result is true if either attempt
    // succeeds.
    struct Row {
        bool tilt, centre, result;
        size_t calls;
    } rows[] = {{true, false, true, 1}, {false, true, true, 2}, {false, false, false, 2}};
    for (const Row& row : rows) {
        handler->calls.clear();
        handler->autoTiltAnswer = row.tilt;
        handler->autoTiltCentreAnswer = row.centre;
        qortest::RecordingMovementCallback done;
        EXPECT_EQ(view->AutoTilt(pz::Vec2<float>(1.5f, 2.5f), true, 0.25, 700, ICameraView::EasingCubicIn, &done),
                  row.result);
        ASSERT_EQ(handler->calls.size(), row.calls);
        EXPECT_EQ(handler->calls[0], "AutoTilt 1.5 2.5 1 0 0.25 700 4 cb");
        // The second attempt repeats the angle, duration, easing and callback but leaves out the
        // point.
        if (row.calls == 2) {
            EXPECT_EQ(handler->calls[1], "AutoTiltCenterScrPos 1 0.25 700 4 cb");
        }
    }
    handler->calls.clear();
    EXPECT_FALSE(view->HandleKeyboardEvent(qor::eKeyA, qor::eKeyPressed));
    EXPECT_EQ(handler->calls, Calls{"HandleKeyboardEvent 65 1"});

    // With no handler the tilt and key calls must answer false and the pan must simply return. The
    // member is cleared too, so that nothing reads the old recorder.
    SceneViewInputProbe::SetHandler(*view, nullptr);
    handler = nullptr;
    EXPECT_FALSE(view->AutoTilt(pz::Vec2<float>(1, 1), false, 0.1, 10, ICameraView::EasingLinear, nullptr));
    EXPECT_FALSE(view->HandleKeyboardEvent(qor::eKeyA, qor::eKeyPressed));
    view->Pan(pz::Vec2<float>(1, 1));
}

TEST_F(SceneViewInput, HeadingAndPitchAreRelativeStepsOfTheCameraView)
{
    WithGlobe();
    // A second camera in the same pose, turned directly through its own camera view, supplies the
    // expected orientation without the scene view taking part.
    auto twin = pz::make_shared<Camera>();
    twin->SetPosition(camera->GetPosition(), false);
    twin->SetOrientation(camera->GetOrientation(), false);
    C3DCameraView twinView(twin);
    ASSERT_TRUE(twinView.Init(1280, 720));
    // The signs are opposite: a heading of +30 degrees equals RollLeft by -30, and a pitch of -10
    // equals PitchUp by +10. The order of the two steps must be the same for both cameras, since
    // rotations don't commute.
    view->SetCameraHeadingDegrees(30);
    twinView.RollLeft(-30 * M_PI / 180);
    view->SetCameraPitchAngle(-10);
    twinView.PitchUp(10 * M_PI / 180);
    const pz::Quat<double> a = camera->GetOrientation(), b = twin->GetOrientation();
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
    EXPECT_NEAR(a.w, b.w, 1e-12);
    // Two cameras that had both stayed unturned would also agree, so the result must lie clearly
    // off the identity quaternion.
    EXPECT_GT(std::fabs(a.w - 1.0) + std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z), 1e-3);
}

TEST_F(SceneViewInput, ZoomWithoutAGlobeAnswersMinusOneAndMovesNothing)
{
    // Without a globe there are no zoom tables to read, and -1 stands for no answer in each of
    // these getters.
    EXPECT_EQ(view->GetAltitudeForZoomLevel(5, true), -1.0f);
    EXPECT_EQ(view->GetZoomLevelForAltitude(1000, false), -1.0f);
    EXPECT_EQ(view->GetCurrentZoomLevel(true), -1.0f);
    pz::Vec2<double> at(0.25, 0.75);
    view->SetCurrentZoomLevel(5, 100, nullptr, &at);
    view->SetCurrentDirectionalZoomLevel(5, 100, &at, nullptr);
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eIdle);
    view->ComputeDirectionalZoomLevel();
    EXPECT_EQ(view->GetCurrentDirectionalZoomLevel(), -1.0f);
    EXPECT_EQ(view->GetTrackingZoomAspect(), -1.0f);
}

TEST_F(SceneViewInput, ZoomLevelsComeFromTheGlobesTables)
{
    WithGlobe();
    // The globe's altitude is narrowed to float before the exact comparison, because the view
    // answers in float.
    EXPECT_EQ(view->GetAltitudeForZoomLevel(7.5f, true), float(globe->GetAltitudeForZoomLevel(7.5f, true)));
    EXPECT_EQ(view->GetAltitudeForZoomLevel(19.0f, false), float(globe->GetAltitudeForZoomLevel(19.0f, false)));
    EXPECT_EQ(view->GetZoomLevelForAltitude(12345.0f, true), globe->GetZoomLevelForAltitude(12345.0, true));
    EXPECT_EQ(view->GetCurrentZoomLevel(false),
              globe->GetZoomLevelForAltitude(CameraView().GetAltitudeMetersToSphereSurface(), false));
}

TEST_F(SceneViewInput, ZoomLevelOutsideTheTableLeavesTheCameraButSetsThePosition)
{
    WithGlobe();
    // One value above level 20, one below 0, and NaN, which compares false with everything and so
    // would slip through a check that merely asks whether the level is too low or too high.
    for (float level : {20.5f, -0.5f, float(NAN)}) {
        pz::Vec2<double> at(0.25, 0.75);
        view->SetCurrentZoomLevel(level, 100, nullptr, &at);
        pz::Vec2<double> read(0, 0);
        P pixels(0, 0);
        CameraView().Get2DScreenPos(read, pixels);
        EXPECT_EQ(read, at);
        EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eIdle) << level;
    }
}

TEST_F(SceneViewInput, ZoomLevelFliesAlongTheCentreLine)
{
    WithGlobe();
    qortest::RecordingMovementCallback done;
    const pz::Vec3<double> from = camera->GetPosition();
    view->SetCurrentZoomLevel(10.0f, 800, &done, nullptr);
    ASSERT_EQ(camera->GetFlightStatus(), ICameraView::eLinearFly);
    const pz::Vec3<double> to = camera->m_animTargetPosition;
    // The altitude in metres becomes globe radii above a surface at 1. Together with the next
    // check, this shows that only the distance changes while the direction from the globe's centre
    // stays.
    EXPECT_NEAR(to.Length(), 1.0 + globe->GetAltitudeForZoomLevel(10.0f, true) / 6371000.0, 1e-15);
    EXPECT_NEAR(to.x / to.Length(), from.x / from.Length(), 1e-15);
    EXPECT_NEAR(to.y, 0.0, 1e-15);
    EXPECT_EQ(camera->m_animDurationMs, 800);
    EXPECT_EQ(int(camera->m_animEasing), 0);
    // The camera's last view would tell the flight's callback as it goes, after this one.
    camera->FlyToCancelReset();
}

TEST_F(SceneViewInput, DirectionalZoomClampsAboveAndIgnoresBelowOrOffTheSurface)
{
    // Low enough that the camera view accepts a zoom to level 20.
    WithGlobe(15.0);
    // A position that no zoom would aim at: if the target still reads (9, 9, 9), no zoom was
    // started.
    const pz::Vec3<double> none(9, 9, 9);
    camera->m_animTargetPosition = none;
    view->SetCurrentDirectionalZoomLevel(-0.5f, 100, nullptr, nullptr);
    EXPECT_EQ(camera->m_animTargetPosition, none);
    // Makes every ray miss the globe, as when the camera looks past it.
    core.miss = [](const pz::Vec3<double>&, const pz::Vec3<double>&) { return true; };
    view->SetCurrentDirectionalZoomLevel(5.0f, 100, nullptr, nullptr);
    EXPECT_EQ(camera->m_animTargetPosition, none);
    core.miss = nullptr;

    // 25 zooms as 20 does: the same zoom to the same target.
    view->SetCurrentDirectionalZoomLevel(25.0f, 100, nullptr, nullptr);
    const pz::Vec3<double> at25 = camera->m_animTargetPosition;
    ASSERT_NE(at25, none);
    EXPECT_EQ(int(camera->m_animEasing), 11);
    // The first zoom is stopped and its target overwritten, so that the equality below can't come
    // from a value left over from level 25.
    CameraView().FlyToStop(false, true, false);
    camera->m_animTargetPosition = none;
    view->SetCurrentDirectionalZoomLevel(20.0f, 100, nullptr, nullptr);
    EXPECT_EQ(camera->m_animTargetPosition, at25);
}

TEST_F(SceneViewInput, DirectionalZoomLevelOfAFrame)
{
    WithGlobe();
    // Moves the focus point off the centre, so that the centre ray and the focus ray have
    // different lengths. With equal lengths the aspect would be 1 whichever way round the division
    // was done.
    CameraView().Set2DScreenPos(pz::Vec2<double>(0.5, 0.8), false);
    ASSERT_TRUE(CameraView().ComputeCamera());
    pz::Vec3<double> hit;
    double d0 = 0, d1 = 0;
    ASSERT_TRUE(CameraView().GetMetersToIntersect(pz::Vec2<float>(0.5f, 0.5f), hit, d0));
    ASSERT_TRUE(CameraView().GetMetersToIntersect(pz::Vec2<float>(0.5f, 0.8f), hit, d1));
    ASSERT_NE(float(d1), float(d0));

    view->ComputeDirectionalZoomLevel();
    // The level is looked up from the distance along the centre ray, and the aspect is the focus
    // distance divided by the centre distance.
    EXPECT_EQ(view->GetCurrentDirectionalZoomLevel(), globe->GetZoomLevelForAltitude(d0, true));
    EXPECT_FLOAT_EQ(view->GetTrackingZoomAspect(), float(d1) / float(d0));

    // Every ray misses: no level and no aspect.
    core.miss = [](const pz::Vec3<double>&, const pz::Vec3<double>&) { return true; };
    view->ComputeDirectionalZoomLevel();
    EXPECT_EQ(view->GetCurrentDirectionalZoomLevel(), -1.0f);
    EXPECT_EQ(view->GetTrackingZoomAspect(), -1.0f);

    // Only the centre ray misses: the focus ray's hit alone gives no aspect.
    int calls = 0;
    // Reports a miss for the first ray only, so this case relies on the centre ray being cast
    // before the focus ray.
    core.miss = [&calls, d0](const pz::Vec3<double>&, const pz::Vec3<double>&) { return ++calls == 1; };
    view->ComputeDirectionalZoomLevel();
    EXPECT_EQ(view->GetCurrentDirectionalZoomLevel(), -1.0f);
    EXPECT_EQ(view->GetTrackingZoomAspect(), -1.0f);
    // Shows that the focus ray was really cast after the centre ray had missed, and that its hit
    // was not used.
    EXPECT_GE(calls, 2);
}

TEST_F(SceneViewInput, UnitsAt160Dpi)
{
    // 25.4 mm are one inch, so 160 pixels at 160 dpi. -1 mm is about -6.3 pixels and is truncated
    // toward zero to -6.
    EXPECT_EQ(view->mm2pix(25.4), 160);
    EXPECT_EQ(view->mm2pix(-1.0), -6);
    EXPECT_EQ(view->mm2pix(0.0), 0);
    // No number gives no pixels; beyond int the pixels saturate.
    EXPECT_EQ(view->mm2pix(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(view->mm2pix(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
    EXPECT_EQ(view->mm2pix(-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
    EXPECT_EQ(view->mm2pix(1e300), std::numeric_limits<int>::max());
    // The conversion back works in float, so the result is 25.4f widened to double, which differs
    // slightly from the double 25.4.
    EXPECT_EQ(view->pix2mm(160), double(25.4f));
    // Through the touch controller's interface, the same.
    const IViewTouchController& units = *view;
    EXPECT_EQ(units.mm2pix(25.4), 160);
}

TEST_F(SceneViewInput, CameraPlacementKeepsOrSetsTheDistanceAndAutoCentres)
{
    WithGlobe();
    // An altitude of 6371000 m is one globe radius, so the camera must end up at distance 2 from
    // the centre.
    EXPECT_TRUE(view->SetLatLongAltitudeForCamera(pz::Vec2<double>(0, 0), 6371000.0));
    const pz::Vec3<double> p = camera->GetPosition();
    EXPECT_NEAR(p.Length(), 2.0, 1e-12);
    const pz::Vec2<double> lonLat = camera->GetLonLatDeg(false);
    EXPECT_NEAR(lonLat.x, 0.0, 1e-9);
    EXPECT_NEAR(lonLat.y, 0.0, 1e-9);
    // Then the auto-centre: over 1000 ms with easing 10, the camera staying where it was put.
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eAutoCenter);
    EXPECT_EQ(camera->m_animDurationMs, 1000);
    EXPECT_EQ(int(camera->m_animEasing), 10);
    EXPECT_EQ(camera->m_animTargetPosition, p);

    // Neither setter takes an altitude, so both must keep this distance. Each one also keeps the
    // other coordinate: latitude 30 leaves longitude 0, and longitude -45 then leaves latitude 30.
    const double r = camera->GetPosition().Length();
    EXPECT_TRUE(view->SetLatitude(30.0));
    EXPECT_NEAR(camera->GetPosition().Length(), r, 1e-12);
    EXPECT_NEAR(camera->GetLonLatDeg(false).y, 30.0, 1e-9);
    EXPECT_NEAR(camera->GetLonLatDeg(false).x, 0.0, 1e-9);
    EXPECT_EQ(camera->GetFlightStatus(), ICameraView::eAutoCenter);
    EXPECT_TRUE(view->SetLongitude(-45.0));
    EXPECT_NEAR(camera->GetPosition().Length(), r, 1e-12);
    EXPECT_NEAR(camera->GetLonLatDeg(false).x, -45.0, 1e-9);
    EXPECT_NEAR(camera->GetLonLatDeg(false).y, 30.0, 1e-9);
}

} // namespace SceneViewInput_test
} // namespace

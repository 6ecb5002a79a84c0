#include <Sphere/TouchHandler.h>

#include "support/LeavingObserverCases.h"
#include "support/MultiTimerProbe.h"
#include "support/TouchControllerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace TouchHandler_test {

using Lines = std::vector<std::string>;
using qortest::TouchGestureLog;

class TouchController : public qortest::TouchControllerTest {
protected:
    // The gestures logged so far, without the StopSwipe of each press.
    Lines Gestures()
    {
        Lines out;
        for (const std::string& l : m_Log.Take())
            if (l != "StopSwipe")
                out.push_back(l);
        return out;
    }
    std::size_t DelayedDeletions() const
    {
        return pz::MultiTimerProbe::SingleShotsFrom(*m_pTimeline->Timer(), "TouchHandler");
    }
    // A press at (x, y) released there holdMs later.
    void Tap(long id, int x, int y, int64 holdMs)
    {
        Down(id, x, y);
        Wait(holdMs);
        Up(id, x, y);
    }
    // A pan from (x, y): the start at +20 px after 10 ms, then dx px every 10 ms, steps times.
    pz::Vec2<int> Pan(long id, int x, int y, int dx, int steps)
    {
        pz::Vec2<int> at(x, y);
        Down(id, x, y);
        Wait(10);
        at.x += 20;
        Move(id, at.x, at.y);
        Stroke(id, at, dx, 0, steps, 10);
        return at;
    }
};

// A tap is confirmed 400 ms after its release, at the press point divided by the pixel factor;
// the mouse (pointer -231) taps like a finger.
TEST_F(TouchController, TapIsConfirmedFourHundredMsAfterRelease)
{
    const struct {
        long id;
        double pixelFactor;
        const char* touch;
    } cases[] = {{1, 1.0, "Touch 101,51"}, {-231, 1.0, "Touch 101,51"}, {3, 2.0, "Touch 50,25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_pController->SetPixelFactor(c.pixelFactor);
        Down(c.id, 101, 51);
        EXPECT_EQ(m_Log.Take(), Lines{"StopSwipe"});
        Wait(200);
        Up(c.id, 101, 51);
        Wait(399);
        EXPECT_EQ(m_Log.Take(), Lines{}) << "nothing until the second tap may no longer come";
        Wait(1);
        EXPECT_EQ(m_Log.Take(), Lines{c.touch});
        Wait(599);
        EXPECT_EQ(m_pController->GetPointerTable().size(), 1u) << "kept for 600 ms";
        Wait(1);
        EXPECT_TRUE(m_pController->GetPointerTable().empty());
        EXPECT_EQ(DelayedDeletions(), 0u);
    }
}

// A view that reports no density yet (0, NaN) must not turn tap positions into divisions by zero.
TEST_F(TouchController, PixelFactorKeepsTheLastUsableOne)
{
    m_pController->SetPixelFactor(2.0);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        m_pController->SetPixelFactor(bad);
        EXPECT_EQ(m_pController->GetPixelFactor(), 2.0) << bad;
    }
    Down(1, 101, 51);
    Up(1, 101, 51);
    Wait(400);
    EXPECT_EQ(Gestures(), Lines{"Touch 50,25"});
}

// A second press within 400 ms of the first and less than 10 mm from it makes a double tap
// reported at the first press; later or farther it starts a new tap on the same record.
TEST_F(TouchController, SecondPressMakesADoubleTapOrANewTap)
{
    const struct {
        const char* name;
        int64 delayMs;
        int dx;
        CTouchController::e1PtrMode second;
        Lines gestures;
    } cases[] = {
        {"300 ms, 5 mm", 300, 50, CTouchController::e1SecondDown, {"DoubleTouch 100,100"}},
        {"450 ms, 2 mm", 450, 20, CTouchController::e1Down, {"Touch 120,100"}},
        {"300 ms, 10 mm", 300, 100, CTouchController::e1Down, {"Touch 200,100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tap(1, 100, 100, 100);
        Wait(c.delayMs - 100);
        // Another pointer id: the released record near the press is taken over.
        Down(2, 100 + c.dx, 100);
        EXPECT_EQ(m_pController->GetPointerTable().size(), 1u);
        ASSERT_TRUE(Live(2));
        EXPECT_EQ(Live(2)->m_mode, c.second);
        Wait(50);
        Up(2, 100 + c.dx, 100);
        Wait(2000);
        EXPECT_EQ(m_Log.Named("StopSwipe").size(), 2u) << "each press stops a running swipe";
        EXPECT_EQ(Gestures(), c.gestures);
        EXPECT_TRUE(m_pController->GetPointerTable().empty());
    }
}

// A press near a confirmed tap within 600 ms of its release takes the finished record over: it
// reports nothing, and the tap's pending deletion removes it under its new key, after which the
// pointer's events are ignored until its next press.
TEST_F(TouchController, PressOnAFinishedTapIsSwallowedUntilItsDeletion)
{
    Down(1, 100, 100);
    Up(1, 100, 100);
    Wait(400);
    EXPECT_EQ(Gestures(), Lines{"Touch 100,100"});
    Wait(100);
    Down(2, 110, 100);
    ASSERT_TRUE(Live(2));
    EXPECT_EQ(Live(2)->m_mode, CTouchController::e1Touch);
    Wait(499);
    ASSERT_TRUE(Live(2));
    Wait(1);
    EXPECT_FALSE(Live(2)) << "the tap's deletion, under the new key";
    Move(2, 300, 100);
    Up(2, 300, 100);
    EXPECT_EQ(m_Log.Take(), Lines{});
    Down(2, 300, 100);
    Up(2, 300, 100);
    Wait(400);
    EXPECT_EQ(Gestures(), Lines{"Touch 300,100"});
}

TEST_F(TouchController, LongPressReportsOnceAndItsReleaseNothing)
{
    Down(1, 100, 100);
    Wait(499);
    EXPECT_EQ(Gestures(), Lines{});
    Wait(1);
    EXPECT_EQ(Gestures(), Lines{"LongDown 100,100"});
    Move(1, 114, 100);
    Wait(100);
    Up(1, 114, 100);
    Wait(2000);
    EXPECT_EQ(Gestures(), Lines{});
    EXPECT_TRUE(m_pController->GetPointerTable().empty());
}

TEST_F(TouchController, PanStartsAtOneAndAHalfMillimetres)
{
    const struct {
        int dx;
        Lines moves;
    } cases[] = {{14, {}}, {15, {"Move 100,100 100,100 115,100"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        Down(1, 100, 100);
        Wait(16);
        Move(1, 100 + c.dx, 100);
        EXPECT_EQ(Gestures(), c.moves);
        EXPECT_EQ(Live(1)->m_mode, c.moves.empty() ? CTouchController::e1Down : CTouchController::e1Moving);
        Cancel(1);
    }
}

// The distance test at ten pixels a millimetre; points so far apart that the 32-bit square wraps
// negative give no distance (NaN), which is not bigger than any threshold.
TEST_F(TouchController, DistanceThresholdOfTruncatedPixels)
{
    const struct {
        const char* name;
        pz::Vec2<int> a, b;
        float millimetres;
        bool bigger;
    } cases[] = {
        {"below", {100, 100}, {114, 100}, 1.5f, false},
        {"reaching", {100, 100}, {115, 100}, 1.5f, true},
        {"truncated down", {0, 0}, {10, 11}, 1.5f, false}, // 14.87 pixels
        {"square wraps negative", {0, 0}, {40000, 40000}, 1.5f, false},
        {"square wraps negative, no threshold", {0, 0}, {40000, 40000}, -1e30f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_pController->DistBiggerThanThreshold(c.a, c.b, c.millimetres), c.bigger);
    }
}

// While samples come within 33 ms every one is recorded and reported, even in place; after a
// longer pause a sample must be 1 mm from the last recorded one.
TEST_F(TouchController, PanRecordsEverySampleUntilAPause)
{
    Down(1, 0, 0);
    Wait(16);
    Move(1, 20, 0);
    pz::Vec2<int> at(20, 0);
    Stroke(1, at, 1, 0, 5, 16);
    Wait(33);
    Move(1, at.x, at.y);
    auto record = Live(1);
    EXPECT_EQ(record->m_movHistory.size(), 8u);
    EXPECT_EQ(m_Log.Named("Move").size(), 7u);
    m_Log.Take();

    Wait(50);
    Move(1, at.x + 9, 0);
    EXPECT_EQ(record->m_movHistory.size(), 8u) << "0.9 mm after a pause";
    Move(1, at.x + 10, 0);
    EXPECT_EQ(record->m_movHistory.size(), 9u);
    EXPECT_EQ(Gestures(), Lines{"Move 0,0 25,0 35,0"});
}

// A pan lifted while still moving fast swipes with the displacement of its last 200 ms: the
// last sample at most 33 ms old, more than 50 mm/s over 100 ms, a box of 5 mm or more.
TEST_F(TouchController, SwipeAtTheEndOfAFastPan)
{
    const struct {
        const char* name;
        int dx;
        int64 pauseMs;
        Lines swipe;
        double speed;
    } cases[] = {
        {"200 mm/s", 20, 0, {"Swipe 400,0"}, 200.0},
        {"lifted 33 ms after the last sample", 20, 33, {"Swipe 400,0"}, 200.0},
        {"lifted 34 ms after", 20, 34, {}, 0.0},
        {"lifted after 40 ms still", 20, 40, {}, 0.0},
        {"60 mm/s over 5.4 mm", 6, 0, {"Swipe 120,0"}, 60.0},
        {"50 mm/s over 4.5 mm", 5, 0, {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pz::Vec2<int> end = Pan(1, 0, 0, c.dx, 29);
        Wait(c.pauseMs);
        m_Log.Take();
        m_Log.m_SwipeSpeeds.clear();
        Up(1, end.x, end.y);
        EXPECT_EQ(Gestures(), c.swipe);
        if (!c.swipe.empty()) {
            ASSERT_EQ(m_Log.m_SwipeSpeeds.size(), 1u);
            EXPECT_NEAR(m_Log.m_SwipeSpeeds[0], c.speed, 1e-9);
        }
        EXPECT_TRUE(m_pController->GetPointerTable().empty()) << "a finished pan leaves at once";
    }
}

// After a finger left a two-finger gesture the other finger's pan steps go unreported for 100 ms
// and it cannot swipe for 300 ms.
TEST_F(TouchController, AfterTwoFingersThePanWaits)
{
    const struct {
        int steps;
        bool swipe;
    } cases[] = {{30, false}, {31, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        pz::Vec2<int> a(300, 500), b(600, 500);
        Down(1, a.x, a.y);
        Down(2, b.x, b.y);
        for (int i = 0; i < 5; ++i) {
            Wait(10);
            a.x -= 30;
            Move(1, a.x, a.y);
            Wait(10);
            b.x += 30;
            Move(2, b.x, b.y);
        }
        ASSERT_NE(m_pController->Get2PtrMode(), CTouchController::e2None);
        Up(2, b.x, b.y);
        const uint64 released = Now();
        m_Log.Take();
        std::vector<uint64> moves;
        for (int i = 0; i < c.steps; ++i) {
            Wait(10);
            a.x -= 20;
            Move(1, a.x, a.y);
            if (!m_Log.Take().empty())
                moves.push_back(Now() - released);
        }
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.front(), 110u);
        Up(1, a.x, a.y);
        EXPECT_EQ(m_Log.Named("Swipe").size(), c.swipe ? 1u : 0u);
        m_Log.Take();
        EXPECT_TRUE(m_pController->GetPointerTable().empty());
    }
}

// After a second press, a drag of 3 mm from the first press is a zoom drag reporting each step of
// 0.2 mm (the single-precision 0.2: two pixels, exactly 0.2 mm in double, fall short).
TEST_F(TouchController, ZoomDragAfterTheSecondPress)
{
    Tap(1, 100, 100, 50);
    Wait(100);
    Down(1, 110, 100);
    Wait(10);
    Move(1, 129, 100);
    EXPECT_EQ(Gestures(), Lines{}) << "2.9 mm from the first press";
    Move(1, 130, 100);
    EXPECT_EQ(Gestures(), Lines{"TouchMove 100,100 130,100"}) << "3 mm from the first, 2 mm from the second";
    Wait(10);
    Move(1, 132, 100);
    EXPECT_EQ(Gestures(), Lines{});
    Move(1, 133, 100);
    EXPECT_EQ(Gestures(), Lines{"TouchMove 130,100 133,100"});
    Wait(10);
    Up(1, 133, 100);
    Wait(2000);
    EXPECT_EQ(Gestures(), Lines{}) << "neither a double tap nor a tap";
    EXPECT_TRUE(m_pController->GetPointerTable().empty());
}

TEST_F(TouchController, CancelRemovesTheRecordAndReportsNothing)
{
    for (int panSteps : {0, 5}) {
        SCOPED_TRACE(panSteps);
        Down(1, 100, 100);
        if (panSteps) {
            pz::Vec2<int> at(100, 100);
            Stroke(1, at, 20, 0, panSteps, 10);
        }
        m_Log.Take();
        Cancel(1);
        EXPECT_TRUE(m_pController->GetPointerTable().empty());
        Move(1, 300, 100);
        Up(1, 300, 100);
        Wait(1000);
        EXPECT_EQ(m_Log.Take(), Lines{});
    }
}

// The tap's released record is still in the table during the pan (the total exceeds one and no
// second live pointer exists), so the pan's final swipe is not reported; a pan after the record
// has gone swipes. A pan already under way when the tap is confirmed takes the tap's report with
// it: the confirmation goes to the two-pointer step, which finds no second tap.
TEST_F(TouchController, TapThenPanWithinASecondLosesThePansSwipe)
{
    const struct {
        int64 gapMs;
        std::size_t touches;
        std::size_t swipes;
    } cases[] = {{100, 0, 0}, {500, 1, 0}, {1100, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapMs);
        Tap(1, 100, 100, 50);
        Wait(c.gapMs);
        const pz::Vec2<int> end = Pan(2, 500, 500, 20, 29);
        Up(2, end.x, end.y);
        EXPECT_FALSE(m_Log.Named("Move").empty());
        EXPECT_EQ(m_Log.Named("Swipe").size(), c.swipes);
        Wait(2000);
        EXPECT_EQ(m_Log.Named("Touch").size(), c.touches);
        m_Log.Take();
    }
}

// Two single taps far apart, the second pressed before the first is confirmed: the second's
// confirmation finds the first's finished record still waiting for its deletion, and the pair is
// reported as one two-finger tap at the midpoint, with no single tap.
TEST_F(TouchController, QuickTapsFarApartMakeATwoFingerTap)
{
    Tap(1, 100, 100, 50);
    Wait(250);
    Tap(1, 500, 300, 50);
    Wait(2000);
    EXPECT_EQ(Gestures(), Lines{"TwoTouch 300,200"});
    EXPECT_TRUE(m_pController->GetPointerTable().empty());
}

TEST_F(TouchController, ObserversHearInRegistrationOrder)
{
    Lines shared;
    TouchGestureLog x(&shared, "x:"), y(&shared, "y:");
    CTouchController c(&m_View, &x);
    c.RegisterTouchEventListener(&y);
    c.RegisterTouchEventListener(&x);
    c.RegisterTouchEventListener(nullptr);
    c.OnNewInputEvent(eTchDown, 1, 10, 10);
    EXPECT_EQ(shared, (Lines{"x:StopSwipe", "y:StopSwipe", "x:StopSwipe"}));
    shared.clear();
    c.UnregisterTouchEventListener(&x);
    c.OnNewInputEvent(eTchCancel, 1, 10, 10);
    c.OnNewInputEvent(eTchDown, 1, 10, 10);
    EXPECT_EQ(shared, Lines{"y:StopSwipe"});
}

// An observer that takes itself or another off the list while it hears a notice: the walk keeps
// its place, so every observer still registered hears that notice once and the next one too.
struct UnregisteringObserver : ITouchControllerObserver {
    std::string name;
    Lines* heard = nullptr;
    CTouchController* controller = nullptr;
    ITouchControllerObserver* target = nullptr;
    void StopSwipe() override
    {
        heard->push_back(name);
        if (target)
            controller->UnregisterTouchEventListener(target);
        target = nullptr;
    }
};

TEST_F(TouchController, ObserverLeavingDuringANoticeSkipsNoOther)
{
    for (const qortest::LeavingObserverCase& c : qortest::LeavingObserverCases()) {
        SCOPED_TRACE(testing::Message() << c.remover << " removes " << c.removed);
        Lines heard;
        CTouchController controller(&m_View, nullptr);
        UnregisteringObserver observers[3];
        for (int i = 0; i < 3; ++i) {
            observers[i].name = std::string(1, char('a' + i));
            observers[i].heard = &heard;
            observers[i].controller = &controller;
            controller.RegisterTouchEventListener(&observers[i]);
        }
        observers[c.remover].target = &observers[c.removed];
        controller.OnNewInputEvent(eTchDown, 1, 10, 10);
        EXPECT_EQ(heard, c.first);
        heard.clear();
        controller.OnNewInputEvent(eTchCancel, 1, 10, 10);
        controller.OnNewInputEvent(eTchDown, 1, 10, 10);
        EXPECT_EQ(heard, c.second);
        controller.OnNewInputEvent(eTchCancel, 1, 10, 10);
    }
}

// The deletion 600 ms after a finished gesture is a single shot on the main timer; a record gone
// before it is due (its controller destroyed) cancels it, and the shot holds no strong reference.
// The weak reference here is dropped before the shot would be due so that the record's block is
// freed: a shot that reached the record by a raw pointer would then read freed memory (ASan).
TEST_F(TouchController, DelayedDeletionEndsWithTheRecord)
{
    Down(1, 100, 100);
    Up(1, 100, 100);
    Wait(400);
    ASSERT_EQ(Gestures(), Lines{"Touch 100,100"});
    EXPECT_EQ(DelayedDeletions(), 1u);
    pz::weak_ptr<CTouchController::CPtr> record = m_pController->GetPointerTable().begin()->second;
    m_pController.reset();
    EXPECT_TRUE(record.expired());
    record.reset();
    EXPECT_EQ(DelayedDeletions(), 0u);
    Wait(1000);
    m_pController.reset(new CTouchController(&m_View, &m_Log));
}

// A resize builds a new controller that takes the pointers and observers over: the pan goes on
// and swipes, the previous controller is left empty.
TEST_F(TouchController, TakeOverKeepsAPanInProgress)
{
    Down(1, 0, 0);
    Up(1, 0, 0);
    Wait(1100);
    m_Log.Take();
    ASSERT_TRUE(m_pController->GetPointerTable().empty());
    const long nextKey = m_pController->GetNextReleaseKey();
    EXPECT_EQ(nextKey, 5) << "released once as a tap and once as a confirmed tap";

    pz::Vec2<int> at = Pan(1, 0, 0, 20, 10);
    m_pController->SetPixelFactor(2.0);
    std::unique_ptr<CTouchController> next(new CTouchController(&m_View, *m_pController));
    EXPECT_TRUE(m_pController->GetPointerTable().empty());
    EXPECT_TRUE(m_pController->GetObservers().empty());
    EXPECT_EQ(next->GetPointerTable().size(), 1u);
    EXPECT_EQ(next->GetNextReleaseKey(), nextKey);
    EXPECT_EQ(next->GetPixelFactor(), 1.0);
    EXPECT_EQ(Live(1), pz::shared_ptr<CTouchController::CPtr>()) << "the previous controller's table";
    m_pController.swap(next);
    next.reset();
    ASSERT_TRUE(Live(1));
    EXPECT_EQ(Live(1)->m_pController, m_pController.get());

    m_Log.Take();
    Stroke(1, at, 20, 0, 10, 10);
    EXPECT_EQ(m_Log.Named("Move").size(), 10u);
    Up(1, at.x, at.y);
    EXPECT_EQ(m_Log.Named("Swipe"), Lines{"Swipe 400,0"});
}

} // namespace TouchHandler_test
} // namespace

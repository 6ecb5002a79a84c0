#include <Sphere/TouchHandler.h>

#include "support/TouchControllerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace TouchHandlerTwoPointers_test {

using Lines = std::vector<std::string>;
using TC = CTouchController;

class TwoPointers : public qortest::TouchControllerTest {
protected:
    // Pointers 1 and 2 pressed at a and b; every step moves 1 then 2 (when their steps are not
    // zero), 10 ms apart.
    void Press(pz::Vec2<int> a, pz::Vec2<int> b)
    {
        m_a = a;
        m_b = b;
        Down(1, a.x, a.y);
        Down(2, b.x, b.y);
    }
    void Steps(int n, pz::Vec2<int> stepA, pz::Vec2<int> stepB)
    {
        for (int i = 0; i < n; ++i) {
            if (stepA != pz::Vec2<int>(0, 0)) {
                Wait(10);
                m_a += stepA;
                Move(1, m_a.x, m_a.y);
            }
            if (stepB != pz::Vec2<int>(0, 0)) {
                Wait(10);
                m_b += stepB;
                Move(2, m_b.x, m_b.y);
            }
        }
    }
    // Pointer 1 moved to its place at angle deg around centre, radius r.
    void CircleTo(pz::Vec2<int> centre, double r, double deg)
    {
        const double rad = deg * 0.017453292519943295;
        m_a = pz::Vec2<int>(static_cast<int>(std::lround(centre.x - r * std::cos(rad))),
                            static_cast<int>(std::lround(centre.y - r * std::sin(rad))));
        Wait(10);
        Move(1, m_a.x, m_a.y);
    }

    pz::Vec2<int> m_a, m_b;
};

// Two fingers tapped together: after the 400 ms wait of each, one two-finger tap at the midpoint
// of the presses and no single tap; tapped twice, a two-finger double tap.
TEST_F(TwoPointers, TappedTogether)
{
    Press({100, 100}, {301, 121});
    Wait(50);
    Up(1, 100, 100);
    Up(2, 301, 121);
    Wait(2000);
    EXPECT_EQ(m_Log.Take(), (Lines{"StopSwipe", "TwoTouch 200,110"}));
    EXPECT_TRUE(m_pController->GetPointerTable().empty());

    Press({100, 100}, {300, 100});
    Wait(50);
    Up(1, 100, 100);
    Up(2, 300, 100);
    Wait(100);
    Press({104, 100}, {296, 100});
    Wait(50);
    Up(1, 104, 100);
    Up(2, 296, 100);
    Wait(2000);
    EXPECT_EQ(m_Log.Named("TwoDoubleTouch"), Lines{"TwoDoubleTouch 200,100"});
    EXPECT_TRUE(m_Log.Named("Touch").empty());
    EXPECT_TRUE(m_Log.Named("DoubleTouch").empty());
    EXPECT_TRUE(m_Log.Named("TwoTouch").empty());
}

// Two fingers side by side moving toward smaller y: a shove when they are 4 to 40 mm apart,
// reported from the step after the decision on.
TEST_F(TwoPointers, ShoveOfFingersSideBySide)
{
    const struct {
        int apart;
        bool shove;
    } cases[] = {{200, true}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apart);
        Press({100, 500}, {100 + c.apart, 500});
        Steps(1, {0, -16}, {0, -16});
        EXPECT_EQ(m_pController->Get2PtrMode() == TC::e2Shove, c.shove);
        EXPECT_TRUE(m_Log.Named("Shove").empty()) << "the deciding step reports nothing";
        Steps(2, {0, -17}, {0, -17});
        if (c.shove) {
            // Both steps of both fingers; the midpoints are of the presses, 100 ms ago and now.
            ASSERT_EQ(m_Log.Named("Shove").size(), 4u);
            EXPECT_EQ(m_Log.Named("Shove").back(), "Shove 200,500 200,500 200,450 0");
        } else {
            EXPECT_TRUE(m_Log.Named("Shove").empty());
        }
        Up(1, m_a.x, m_a.y);
        Up(2, m_b.x, m_b.y);
        Wait(1000);
        m_Log.Take();
    }
}

// One finger still, the other moving straight away: a pinch decided with the flag set, reported
// from the next step with the moved finger's previous position; when the still finger moves too
// the pair is classified again.
TEST_F(TwoPointers, PinchWithOneFingerStill)
{
    Press({300, 500}, {500, 500});
    Steps(5, {-20, 0}, {0, 0});
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2OneMoving) << "10 mm further is not yet a pinch";
    Steps(1, {-20, 0}, {0, 0});
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2Pinch);
    EXPECT_TRUE(m_pController->GetOneFingerDecision());
    EXPECT_TRUE(m_Log.Named("Pinch").empty());
    Steps(1, {-30, 0}, {0, 0});
    EXPECT_EQ(m_Log.Named("Pinch"), Lines{"Pinch 300,500 500,500 180,500 500,500 150,500 500,500 -1,-1"});

    Steps(1, {0, 0}, {20, 0});
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2Pinch);
    EXPECT_FALSE(m_pController->GetOneFingerDecision()) << "decided again with both moving";
}

// One finger circling the still one at 20 mm by more than 5 degrees: a rotate, whose steps carry
// the still finger as the pivot.
TEST_F(TwoPointers, RotateAroundTheStillFinger)
{
    const pz::Vec2<int> centre(500, 500);
    Press({300, 500}, centre);
    CircleTo(centre, 200, 6);
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2Rotate);
    EXPECT_TRUE(m_pController->GetOneFingerDecision());
    const pz::Vec2<int> before = m_a;
    CircleTo(centre, 200, 12);
    const std::string expected = "Pinch 300,500 500,500 " + std::to_string(before.x) + "," + std::to_string(before.y) +
                                 " 500,500 " + std::to_string(m_a.x) + "," + std::to_string(m_a.y) + " 500,500 500,500";
    EXPECT_EQ(m_Log.Named("Pinch"), Lines{expected});
}

// Too small a turn, or a turn closer than 10 mm to the still finger, stays undecided.
TEST_F(TwoPointers, SmallOrCloseTurnAroundTheStillFingerIsNoRotate)
{
    const struct {
        double radius, deg;
    } cases[] = {{200, 4.5}, {90, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        const pz::Vec2<int> centre(500, 500);
        Press({static_cast<int>(500 - c.radius), 500}, centre);
        CircleTo(centre, c.radius, c.deg);
        EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2OneMoving);
        Cancel(1);
        Cancel(2);
    }
}

// Lifting a finger while the pair still moves quickly flings it: a pinch closing gives zoom
// direction -1 and no rotation; a shove flings nothing.
TEST_F(TwoPointers, PinchSwipeOnAQuickRelease)
{
    const struct {
        const char* name;
        pz::Vec2<int> a, b, stepA, stepB;
        TC::e2PtrMode decided;
        Lines swipe;
    } cases[] = {
        {"closing pinch", {200, 500}, {800, 500}, {30, 0}, {-30, 0}, TC::e2Pinch, {"PinchSwipe 500,500 -1 0"}},
        {"opening pinch", {400, 500}, {600, 500}, {-30, 0}, {30, 0}, TC::e2Pinch, {"PinchSwipe 500,500 1 0"}},
        {"shove", {400, 500}, {600, 500}, {0, -30}, {0, -30}, TC::e2Shove, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Press(c.a, c.b);
        Steps(4, c.stepA, c.stepB);
        EXPECT_EQ(m_pController->Get2PtrMode(), c.decided);
        m_Log.Take();
        Up(1, m_a.x, m_a.y);
        EXPECT_EQ(m_Log.Named("PinchSwipe"), c.swipe);
        EXPECT_EQ(m_pController->GetEnded2PtrMode(), c.decided);
        EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2None);
        Up(2, m_b.x, m_b.y);
        Wait(1000);
        m_Log.Take();
    }
}

// Both fingers turning around their midpoint (a twist) and lifted while turning: a rotate fling,
// no zoom, its rotation speed signed by the direction of the turn.
TEST_F(TwoPointers, TwistFlingCarriesTheTurnsSign)
{
    const pz::Vec2<int> centre(500, 500);
    const struct {
        const char* name;
        double degPerStep;
        const char* sign;
    } cases[] = {{"toward larger angles", 4.0, "+"}, {"toward smaller angles", -4.0, "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Press({300, 500}, {700, 500});
        for (int i = 1; i <= 8; ++i) {
            const double rad = i * c.degPerStep * 0.017453292519943295;
            const pz::Vec2<int> offset(static_cast<int>(std::lround(200 * std::cos(rad))),
                                       static_cast<int>(std::lround(200 * std::sin(rad))));
            Wait(10);
            m_a = centre - offset;
            Move(1, m_a.x, m_a.y);
            Wait(10);
            m_b = centre + offset;
            Move(2, m_b.x, m_b.y);
        }
        ASSERT_EQ(m_pController->Get2PtrMode(), TC::e2Rotate);
        m_Log.Take();
        Up(1, m_a.x, m_a.y);
        EXPECT_EQ(m_Log.Named("PinchSwipe"), Lines{"PinchSwipe 500,500 0 " + std::string(c.sign)});
        Up(2, m_b.x, m_b.y);
        Wait(1000);
        m_Log.Take();
    }
}

TEST_F(TwoPointers, PinchReleasedAfterAPauseDoesNotFling)
{
    Press({200, 500}, {800, 500});
    Steps(4, {30, 0}, {-30, 0});
    Wait(150);
    Up(1, m_a.x, m_a.y);
    EXPECT_TRUE(m_Log.Named("PinchSwipe").empty());
}

// A third finger changes nothing while it is not one of the two earliest-pressed live pointers;
// once the first lifts, it pairs with the second.
TEST_F(TwoPointers, ThirdFingerJoinsOnlyAmongTheTwoEarliest)
{
    Press({300, 500}, {600, 500});
    Steps(3, {-30, 0}, {30, 0});
    ASSERT_EQ(m_pController->Get2PtrMode(), TC::e2Pinch);
    Wait(10);
    Down(3, 450, 800);
    pz::Vec2<int> c(450, 800);
    m_Log.Take();
    Stroke(3, c, 0, 30, 4, 10);
    EXPECT_EQ(m_Log.Take(), Lines{}) << "no pan, no pinch step from the third finger";
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2Pinch);
    Steps(1, {-30, 0}, {0, 0});
    EXPECT_EQ(m_Log.Named("Pinch").size(), 1u) << "the pair goes on";

    Up(1, m_a.x, m_a.y);
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2None);
    Wait(10);
    m_b.x += 30;
    Move(2, m_b.x, m_b.y);
    Stroke(3, c, 0, 30, 1, 10);
    EXPECT_NE(m_pController->Get2PtrMode(), TC::e2None) << "pointers 2 and 3 now pair";
}

// A finger pressed while the other is already panning anchors the mover afresh where it stands.
TEST_F(TwoPointers, PressBesideAPanAnchorsThePan)
{
    Down(1, 100, 100);
    pz::Vec2<int> a(100, 100);
    Stroke(1, a, 30, 0, 3, 10);
    Wait(10);
    Down(2, 600, 100);
    const auto first = Live(1);
    EXPECT_EQ(first->m_mode, TC::e1Down);
    EXPECT_EQ(first->m_downPosition, a);
    EXPECT_TRUE(first->m_movHistory.empty());
    EXPECT_EQ(m_pController->Get2PtrMode(), TC::e2BothDown);
}

} // namespace TouchHandlerTwoPointers_test
} // namespace

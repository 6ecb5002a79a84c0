#include <Sphere/TouchHandler.h>

#include "support/TouchControllerFixture.h"

#include <gtest/gtest.h>

namespace {
namespace TouchHandlerHistory_test {

using CPtr = CTouchController::CPtr;

// A record of the controller (ten pixels a millimetre) pressed at (5, 7), with samples appended
// at camera times relative to now.
class TouchHistory : public qortest::TouchControllerTest {
protected:
    void SetUp() override
    {
        TouchControllerTest::SetUp();
        m_pPtr = pz::make_shared<CPtr>(m_pController.get(), 2);
        ASSERT_TRUE(m_pPtr);
        m_pPtr->m_downPosition = pz::Vec2<int>(5, 7);
        m_t0 = Now();
    }
    void TearDown() override
    {
        m_pPtr.reset();
        TouchControllerTest::TearDown();
    }
    // A sample at t0 + ms.
    void At(int ms, int x, int y = 0) { m_pPtr->UpdateMovHistory(m_t0 + ms, pz::Vec2<int>(x, y)); }
    // Camera time moved to t0 + ms.
    void NowAt(int ms) { m_pTimeline->Advance(static_cast<int64>(m_t0 + ms) - static_cast<int64>(Now())); }
    double Speed(int windowMs, int& span, pz::Vec2<int>& displacement) const
    {
        return m_pPtr->GetSpeedMMPerSec(windowMs, span, displacement);
    }

    pz::shared_ptr<CPtr> m_pPtr;
    unsigned long m_t0 = 0;
};

TEST_F(TouchHistory, EmptyHistoryAnswersTheDownPositionAndNoSpeed)
{
    int span = -1;
    pz::Vec2<int> displacement(9, 9);
    EXPECT_EQ(m_pPtr->GetCurrentPosition(), pz::Vec2<int>(5, 7));
    EXPECT_EQ(m_pPtr->GetPrevPosition(0), pz::Vec2<int>(5, 7));
    EXPECT_EQ(m_pPtr->GetPrevPosition(100), pz::Vec2<int>(5, 7));
    EXPECT_EQ(m_pPtr->GetAveragePosition(100, span), pz::Vec2<int>(5, 7));
    EXPECT_EQ(span, 0);
    span = -1;
    EXPECT_EQ(Speed(100, span, displacement), 0.0);
    EXPECT_EQ(span, 0);
    EXPECT_EQ(displacement, pz::Vec2<int>(0, 0));
    EXPECT_FALSE(m_pPtr->OKToSwipe(Now() + 1000));
}

TEST_F(TouchHistory, OneEntryIsBothNewestAndPreviousAndHasNoSpeed)
{
    At(0, 40, 2);
    int span = -1;
    pz::Vec2<int> displacement(9, 9);
    EXPECT_EQ(m_pPtr->GetCurrentPosition(), pz::Vec2<int>(40, 2));
    EXPECT_EQ(m_pPtr->GetPrevPosition(0), pz::Vec2<int>(40, 2));
    EXPECT_EQ(m_pPtr->GetPrevPosition(100), pz::Vec2<int>(40, 2));
    EXPECT_EQ(Speed(100, span, displacement), 0.0);
    EXPECT_EQ(displacement, pz::Vec2<int>(0, 0));
}

// Entries more than 2000 ms older than the newest are dropped on append; the newest always stays.
TEST_F(TouchHistory, PruningKeepsTwoSecondsBehindTheNewest)
{
    At(0, 1);
    At(3000, 2);
    ASSERT_EQ(m_pPtr->m_movHistory.size(), 1u) << "samples 3 s apart";
    EXPECT_EQ(m_pPtr->GetCurrentPosition(), pz::Vec2<int>(2, 0));
    EXPECT_EQ(m_pPtr->GetPrevPosition(0), pz::Vec2<int>(2, 0));

    m_pPtr->m_movHistory.clear();
    At(0, 1);
    At(1000, 2);
    At(2000, 3);
    EXPECT_EQ(m_pPtr->m_movHistory.size(), 3u) << "exactly 2000 ms stays";
    At(2001, 4);
    ASSERT_EQ(m_pPtr->m_movHistory.size(), 3u);
    EXPECT_EQ(m_pPtr->m_movHistory.front().second, pz::Vec2<int>(2, 0));
}

// A steady 100 mm/s stroke: one sample every 10 ms, 10 px (1 mm) apart, for 200 ms.
TEST_F(TouchHistory, SteadyStrokeSpeedWindowAndDisplacement)
{
    for (int t = 0; t <= 200; t += 10)
        At(t, t);
    NowAt(200);
    int span = 0;
    pz::Vec2<int> displacement;
    // The window takes the samples less than 100 ms old: 110 to 190, 90 ms and 9 mm.
    EXPECT_DOUBLE_EQ(Speed(100, span, displacement), 100.0);
    EXPECT_EQ(span, 90);
    EXPECT_EQ(displacement, pz::Vec2<int>(200, 0)) << "the last 200 ms";
    EXPECT_EQ(m_pPtr->GetPrevPosition(100), pz::Vec2<int>(110, 0));
    EXPECT_EQ(m_pPtr->GetPrevPosition(0), pz::Vec2<int>(190, 0));
    EXPECT_EQ(m_pPtr->GetAveragePosition(30, span), pz::Vec2<int>(190, 0));
    EXPECT_EQ(span, 20);
    EXPECT_EQ(m_pPtr->GetAveragePosition(0, span), pz::Vec2<int>(200, 0));
    EXPECT_EQ(Speed(0, span, displacement), 0.0) << "no window";
}

TEST_F(TouchHistory, StaleSamplesHaveNoSpeedButADisplacement)
{
    for (int t = 0; t <= 300; t += 10)
        At(t, 2 * t);
    NowAt(450);
    int span = -1;
    pz::Vec2<int> displacement;
    EXPECT_EQ(Speed(100, span, displacement), 0.0) << "newest 150 ms old";
    EXPECT_EQ(span, 0);
    EXPECT_EQ(displacement, pz::Vec2<int>(400, 0)) << "from the sample at 100 ms";
}

// A fast flick counts only when its recent samples span 5 mm: the bounding box, not the path,
// decides (a back-and-forth path of 12 mm inside 4 mm stays slow).
TEST_F(TouchHistory, FastFlickNeedsAFiveMillimetreBox)
{
    const struct {
        const char* name;
        std::vector<int> xs;
        bool fast;
    } cases[] = {
        {"4 mm flick", {0, 10, 20, 30, 40}, false},
        {"5 mm flick", {0, 10, 20, 30, 50}, true},
        {"12 mm of path inside 4 mm", {0, 40, 0, 40, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pPtr->m_movHistory.clear();
        m_t0 = Now();
        for (std::size_t i = 0; i < c.xs.size(); ++i)
            At(static_cast<int>(10 * i), c.xs[i]);
        NowAt(40);
        int span = 0;
        pz::Vec2<int> displacement;
        const double speed = Speed(100, span, displacement);
        EXPECT_EQ(speed > 100.0, c.fast) << speed;
        EXPECT_EQ(span, 40);
    }
}

// Without a view no distance is known and nothing is fast.
TEST_F(TouchHistory, WithoutAViewThereIsNoSpeed)
{
    CTouchController blind(nullptr, nullptr);
    pz::shared_ptr<CPtr> r = pz::make_shared<CPtr>(&blind, 2);
    for (int t = 0; t <= 100; t += 10)
        r->UpdateMovHistory(m_t0 + t, pz::Vec2<int>(10 * t, 0));
    NowAt(100);
    int span = 0;
    pz::Vec2<int> displacement;
    EXPECT_EQ(r->GetSpeedMMPerSec(100, span, displacement), 0.0);
    EXPECT_EQ(displacement, pz::Vec2<int>(1000, 0));
    EXPECT_EQ(blind.Pix2mm(100), 0.0);
}

TEST_F(TouchHistory, MoveThresholdRisesAfterAPauseOfMoreThan33ms)
{
    At(0, 0);
    EXPECT_EQ(m_pPtr->MoveThreshold(m_t0 + 33), 0u);
    EXPECT_EQ(m_pPtr->MoveThreshold(m_t0 + 34), 1u);
}

// The swipe guard: more than 300 ms after a finger left a two-finger gesture, and the newest
// sample at most 33 ms old.
TEST_F(TouchHistory, SwipeGuard)
{
    Down(1, 0, 0);
    Down(2, 400, 0);
    Up(2, 400, 0);
    const unsigned long released = m_pController->Get2PtrReleaseTime();
    ASSERT_EQ(released, Now());
    m_pPtr->UpdateMovHistory(released + 300, pz::Vec2<int>(1, 1));
    EXPECT_FALSE(m_pPtr->OKToSwipe(released + 300)) << "exactly 300 ms after the release";
    m_pPtr->UpdateMovHistory(released + 301, pz::Vec2<int>(2, 1));
    EXPECT_TRUE(m_pPtr->OKToSwipe(released + 301));
    EXPECT_TRUE(m_pPtr->OKToSwipe(released + 334)) << "newest 33 ms old";
    EXPECT_FALSE(m_pPtr->OKToSwipe(released + 335)) << "newest 34 ms old";
    EXPECT_FALSE(m_pPtr->OKToSwipe(released - 1)) << "before the release";
}

} // namespace TouchHandlerHistory_test
} // namespace

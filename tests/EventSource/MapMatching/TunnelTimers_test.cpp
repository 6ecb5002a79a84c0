// The timers of tunnel handling: the window right after a forced entry, the end of the
// extrapolation (which clears both times), their reset and the wait for a valid fix.
#include <EventSource/MapMatching/TunnelHandler.h>

#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

namespace {
namespace TunnelTimers_test {

using esm::mm::TunnelHandler;

class TunnelTimersTest : public qortest::PlatformTest {
protected:
    // As a forced entry at 100 s into a tunnel of 30 s leaves them.
    void Enter(TunnelHandler& th)
    {
        th.m_entryTime = 100.0;
        th.m_extrapolateUntil = 130.0;
        th.m_waitingValidGps = true;
    }
};

TEST_F(TunnelTimersTest, JustEnteredForFiveSeconds)
{
    TunnelHandler th;
    struct TCase {
        double now;
        bool just;
    };
    const TCase cases[] = {{100.0, true}, {104.999, true}, {105.0, false}, {110.0, false}, {99.0, true}};
    Enter(th);
    for (const TCase& c : cases) {
        EXPECT_EQ(th.HasJustEnteredTunnel(c.now), c.just) << c.now;
    }
    for (double unset : {-0.05, 0.0, 0.000009}) {
        th.m_entryTime = unset;
        EXPECT_FALSE(th.HasJustEnteredTunnel(unset + 1.0)) << unset;
    }
}

TEST_F(TunnelTimersTest, ExtrapolationEndsOnceAskedAfterItsEnd)
{
    TunnelHandler th;
    EXPECT_FALSE(th.IsExtrapolationActive(10.0)) << "never entered";
    Enter(th);
    EXPECT_TRUE(th.IsExtrapolationActive(101.0));
    EXPECT_TRUE(th.IsExtrapolationActive(130.0));
    EXPECT_TRUE(th.HasJustEnteredTunnel(101.0));
    // Asked 1 s after the end: over, and both times are cleared.
    EXPECT_FALSE(th.IsExtrapolationActive(131.0));
    EXPECT_EQ(th.m_entryTime, -0.05);
    EXPECT_EQ(th.m_extrapolateUntil, -0.05);
    EXPECT_FALSE(th.HasJustEnteredTunnel(101.0));
    EXPECT_FALSE(th.IsExtrapolationActive(101.0));
    // The wait for a valid fix outlives the timers.
    EXPECT_TRUE(th.IsWaitingValidGpsAfterExtrapolation());
}

TEST_F(TunnelTimersTest, ResetClearsOnlyTheTimes)
{
    TunnelHandler th;
    Enter(th);
    th.ResetTimer();
    EXPECT_EQ(th.m_entryTime, -0.05);
    EXPECT_EQ(th.m_extrapolateUntil, -0.05);
    EXPECT_FALSE(th.HasJustEnteredTunnel(101.0));
    EXPECT_FALSE(th.IsExtrapolationActive(101.0));
    EXPECT_TRUE(th.IsWaitingValidGpsAfterExtrapolation());
    th.m_waitingValidGps = false;
    EXPECT_FALSE(th.IsWaitingValidGpsAfterExtrapolation());
}

} // namespace TunnelTimers_test
} // namespace

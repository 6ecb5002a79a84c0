// The matched position's smoother: when a sample is a jump, the fixed blend of position and
// course (the short way round north), the speed that follows by small steps and the cap of slow
// speeds.
#include <EventSource/MapMatching/PositionSmoother.h>

#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace MatchPositionSmoother_test {

using namespace esm::mm;
using linktest::Pos;

// Metres along a bearing from the base place.
TLatLon Along(double metres, double bearing) { return Pos(metres * std::cos(bearing), metres * std::sin(bearing)); }

// Fills in only the three values the smoother blends; the other members keep their defaults.
SmoothingData Sample(const TLatLon& pos, float speed, float course)
{
    SmoothingData s;
    s.m_pos = pos;
    s.m_speed = speed;
    s.m_course = course;
    return s;
}

// ResetPos places the smoother directly, without blending, so the next UpdatePos starts from
// exactly these values.
PositionSmoother At(const TLatLon& pos, float speed, float course)
{
    PositionSmoother p;
    p.ResetPos(Sample(pos, speed, course));
    return p;
}

TEST(MatchPositionSmoother, JumpDependsOnDistanceAndWhetherTheSampleLiesAhead)
{
    // The smoother's own course is 0.3, so the rows tell the two courses apart: a bearing of
    // course + 1.4 is 2.1 away from 0.3 and would count as behind if the smoother's course were
    // used.
    const float course = 1.0f;
    struct TCase {
        double metres;
        double bearing;
        bool far, jump;
    };
    const double pi = 3.141592653589793;
    // The limit for a jump lies between 140 and 200 m behind and between 449 and 460 m ahead. With
    // the far flag it lies between 1400 and 1600 m behind and between 4400 and 4600 m ahead. A
    // sample counts as ahead up to about a quarter turn from its course: 1.4 radians is ahead, 1.7
    // is behind.
    const TCase cases[] = {
        {140, course + pi, false, false}, {200, course, false, false},      {200, course + pi, false, true},
        {200, course + 1.4, false, false}, {200, course + 1.7, false, true}, {449, course, false, false},
        {460, course, false, true},       {460, course + pi, false, true},  {460, course + pi, true, false},
        {1400, course + pi, true, false}, {1600, course + pi, true, true},  {1600, course, true, false},
        {4400, course, true, false},      {4600, course, true, true},
    };
    const PositionSmoother p = At(Pos(0), 20.0f, 0.3f);
    for (const TCase& c : cases) {
        EXPECT_EQ(p.IsJump(Sample(Along(c.metres, c.bearing), 20.0f, course), c.far), c.jump)
            << c.metres << " m at " << c.bearing << (c.far ? " far" : "");
    }
    // The sample's course decides, not the smoother's: behind along 0.3 + pi is ahead along 0.3 + pi.
    EXPECT_FALSE(p.IsJump(Sample(Along(200, 0.3 + pi), 20.0f, 0.3f + 3.1415927f), false));
    // Across north: the bearing 6.2 is ahead of the course 0.1.
    EXPECT_FALSE(p.IsJump(Sample(Along(200, 6.2), 20.0f, 0.1f), false));
    // Even a sample on the base place with no speed is a jump while there is no position to blend
    // from.
    EXPECT_TRUE(PositionSmoother().IsJump(Sample(Pos(0), 0, 0), false)) << "nothing smoothed yet";
}

TEST(MatchPositionSmoother, BlendsWithFixedFactorsWhateverTheIntervals)
{
    // The two places are 20 m apart, well under the jump limits, so each update blends. The result
    // lies 6.6 m along the way.
    const TLatLon from = Pos(0), to = Pos(12, 16);
    for (double interval : {0.04, 0.2, 1.0}) {
        // UpdatePos changes the smoother, so each interval needs a new one to start from the same
        // state.
        PositionSmoother p = At(from, 10.0f, 1.0f);
        const SmoothingData out = p.UpdatePos(Sample(to, 10.0f, 1.2f), interval, 0.033, false);
        // The factor is 0.33 in single precision widened to double, and the other is one minus it.
        // With a plain double 0.33 the exact comparison would fail.
        EXPECT_DOUBLE_EQ(out.m_pos.m_lat, 0.33000001311302185 * to.m_lat + 0.6699999868869781 * from.m_lat);
        EXPECT_DOUBLE_EQ(out.m_pos.m_lon, 0.33000001311302185 * to.m_lon + 0.6699999868869781 * from.m_lon);
        EXPECT_FLOAT_EQ(out.m_course, 0.7789f * 1.0f + 0.2211f * 1.2f);
        EXPECT_EQ(out.m_speed, 10.0f);
        // The returned data is also the state the next blend starts from.
        EXPECT_EQ(p.m_pos, out.m_pos);
        EXPECT_EQ(p.m_course, out.m_course);
    }
}

TEST(MatchPositionSmoother, StartsOverOnTheFirstSampleAndOnAJump)
{
    PositionSmoother fresh;
    EXPECT_FALSE(fresh.HasSmoothPos());
    SmoothingData out = fresh.UpdatePos(Sample(Pos(5, 5), -2.0f, 2.0f), 0.1, 0.033, false);
    EXPECT_EQ(out.m_pos, Pos(5, 5));
    EXPECT_FLOAT_EQ(out.m_course, 2.0f);
    EXPECT_EQ(out.m_speed, 0.0f) << "a negative speed starts at 0";
    EXPECT_TRUE(fresh.HasSmoothPos());

    PositionSmoother p = At(Pos(0), 30.0f, 1.0f);
    // The sample lies 300 m south while its course is 1.0, which makes it behind and a jump. Its
    // speed of 5 is taken at once instead of being approached from 30.
    out = p.UpdatePos(Sample(Pos(-300, 0), 5.0f, 1.0f), 0.1, 0.033, false);
    EXPECT_EQ(out.m_pos, Pos(-300, 0));
    EXPECT_EQ(out.m_speed, 5.0f);
    // With a route loaded the same sample is no jump.
    PositionSmoother far = At(Pos(0), 30.0f, 1.0f);
    // Now the sample is blended: 0.33 x -300 m gives -99 m, and the speed moves one step of 0.55
    // from 30 towards 25.
    out = far.UpdatePos(Sample(Pos(-300, 0), 25.0f, 1.0f), 0.1, 0.033, true);
    EXPECT_NEAR(out.m_pos.DistanceTo(Pos(-99, 0)), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(out.m_speed, 29.45f);
}

TEST(MatchPositionSmoother, CourseBlendsTheShortWayAndStaysInRange)
{
    struct TCase {
        float smoothed, sample, expected;
    };
    const float twoPi = 6.2831855f;
    // From 6.2 to 0.1 the sample is first raised to 6.383, and the blend is 4.829 + 1.411 = 6.240.
    // Blending the raw values would give 4.85, a course pointing far from both.
    const TCase cases[] = {
        {6.2f, 0.1f, 0.7789f * 6.2f + 0.2211f * (0.1f + twoPi)},
        {0.1f, 6.2f, 0.7789f * 0.1f + 0.2211f * (6.2f - twoPi)},
        // Below 1e-5 after the blend: 2 pi added.
        {0.01f, 6.1f, 0.7789f * 0.01f + 0.2211f * (6.1f - twoPi) + twoPi},
        // Above 2 pi + 1e-5: 2 pi taken off.
        {6.28f, 0.3f, 0.7789f * 6.28f + 0.2211f * (0.3f + twoPi) - twoPi},
        {1.0f, 3.0f, 0.7789f * 1.0f + 0.2211f * 3.0f},
        // No smoothed course: the sample's.
        {0.0f, 4.0f, 4.0f},
    };
    for (const TCase& c : cases) {
        PositionSmoother p = At(Pos(0), 10.0f, c.smoothed);
        const SmoothingData out = p.UpdatePos(Sample(Pos(1, 1), 10.0f, c.sample), 0.1, 0.033, false);
        EXPECT_NEAR(out.m_course, c.expected, 2e-6f) << c.smoothed << " " << c.sample;
        // A smoothed course of 0 means there is none, so a blended course is kept off 0; otherwise
        // the next sample would replace it instead of being blended.
        EXPECT_GE(out.m_course, 0.00001f) << c.smoothed << " " << c.sample;
        EXPECT_LE(out.m_course, twoPi + 0.00001f) << c.smoothed << " " << c.sample;
    }
}

TEST(MatchPositionSmoother, SpeedFollowsBySmallStepsOrJumps)
{
    struct TCase {
        float smoothed, sample, throughUpdatePos, throughUpdateSpeed;
    };
    // A difference of up to 0.55 is taken whole, a larger one moves the speed by 0.55, and one
    // above 10 is taken as a jump: from 10, a sample of 20 gives 10.55 but 20.5 gives 20.5. From 8
    // a sample of -5 counts as 0 in UpdatePos and steps to 7.45, while UpdateSpeed sees a
    // difference of 13 and takes -5.
    const TCase cases[] = {
        {10, 30, 30, 30},
        {10, 12, 10.55f, 10.55f},
        {10, 9.8f, 9.8f, 9.8f},
        {10, 20, 10.55f, 10.55f},
        {10, 20.5f, 20.5f, 20.5f},
        // A negative sample counts 0 in a step, as it is for UpdateSpeed.
        {8, -5, 7.45f, -5},
        {0.3f, -1, 0, -0.25f},
        // Below -0.5 the smoothed speed is no speed: the value is taken.
        {-1, 3, 3, 3},
    };
    for (const TCase& c : cases) {
        PositionSmoother p = At(Pos(0), 0, 1.0f);
        // Written straight into the field so that the row with -1 starts from that very value.
        p.m_speed = c.smoothed;
        EXPECT_FLOAT_EQ(p.UpdatePos(Sample(Pos(1, 1), c.sample, 1.0f), 0.1, 0.033, false).m_speed,
                        c.throughUpdatePos)
            << c.smoothed << " " << c.sample;
        // UpdatePos has already moved the speed, so it is put back before the second way is tried.
        p.m_speed = c.smoothed;
        p.UpdateSpeed(c.sample);
        EXPECT_FLOAT_EQ(p.m_speed, c.throughUpdateSpeed) << c.smoothed << " " << c.sample;
    }
}

TEST(MatchPositionSmoother, SmallSpeedsCappedBySmallLimits)
{
    struct TCase {
        float speed, limit, expected;
    };
    // The cap needs a speed below 5 and a small limit above 0: 2.49 caps 4.9, but a limit of 3
    // leaves 4 alone. Limits of 0 and below cap nothing, and a speed already under the limit is
    // not raised.
    const TCase cases[] = {
        {4, 2.0f, 2.0f}, {6, 2.0f, 6},     {4, 3.0f, 4},         {1, 2.0f, 1},
        {4, 0, 4},       {4, -1.0f, 4},    {4.9f, 2.49f, 2.49f}, {5, 2.0f, 5},
    };
    for (const TCase& c : cases) {
        PositionSmoother p;
        p.m_speed = c.speed;
        p.LimitIfSmallSpeedTo(c.limit);
        EXPECT_EQ(p.m_speed, c.expected) << c.speed << " " << c.limit;
    }
}

} // namespace MatchPositionSmoother_test
} // namespace

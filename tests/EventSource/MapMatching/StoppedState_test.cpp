// Stop detection from the recent track: samples too close in time, too few samples, the 0.67 s
// window, standing within 0.1 m, moving forward and rolling backwards.
#include <EventSource/MapMatching/StoppedState.h>

#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace StoppedState_test {

using namespace esm::mm;
using linktest::Pos;

constexpr float kEast = 1.5707964f;

struct TSample {
    // Seconds after 100 s; metres east and north of the base place.
    double t, east, north;
    bool stopped;
};

class StoppedStateTest : public linktest::LinkTest {};

TEST_F(StoppedStateTest, StandingStillAgainstMovingForward)
{
    struct TCase {
        const char* name;
        float course;
        std::vector<TSample> samples;
        size_t history;
    };
    const TCase cases[] = {
        {"a sample 30 ms after the last is ignored", kEast, {{0, 0, 0, false}, {0.03, 0, 0, false}}, 1},
        {"three samples at one place", kEast, {{0, 0, 0, false}, {0.1, 0, 0, false}, {0.2, 0, 0, true}}, 3},
        {"jitter within 0.1 m", kEast,
         {{0, 0.05, 0, false}, {0.1, -0.04, 0.03, false}, {0.2, 0, -0.05, true}, {0.3, 0.03, 0, true}}, 4},
        {"0.2 m forward", kEast, {{0, 0, 0, false}, {0.1, 0.1, 0, false}, {0.2, 0.2, 0, false}}, 3},
        {"0.2 m backwards", kEast, {{0, 0, 0, false}, {0.1, -0.1, 0, false}, {0.2, -0.2, 0, true}}, 3},
        {"0.2 m forward along a course across north", 6.2f,
         {{0, 0, 0, false}, {0.1, 0, 0.1, false}, {0.2, 0, 0.2, false}}, 3},
        {"0.2 m ahead of the course 0.1, seen across north", 0.1f,
         {{0, 0.02, -0.2, false}, {0.1, 0.01, -0.1, false}, {0.2, 0, 0, false}}, 3},
        // Once the move lies before the last 0.67 s its samples go and the vehicle stands.
        {"moved, then stood for longer than the window", kEast,
         {{0, 0, 0, false},
          {0.1, 0.5, 0, false},
          {0.2, 0.5, 0, false},
          {0.5, 0.5, 0, false},
          {0.7, 0.5, 0, true},
          {0.8, 0.5, 0, true}},
         4},
        // Never fewer than two samples, however old.
        {"two samples kept across a long pause", kEast, {{0, 0, 0, false}, {2, 0, 0, false}, {4, 0, 0, true}}, 2},
    };
    for (const TCase& c : cases) {
        StoppedState s;
        for (size_t i = 0; i < c.samples.size(); ++i) {
            const TSample& p = c.samples[i];
            s.UpdateStoppedFlag(Pos(p.north, p.east), c.course, 100.0 + p.t);
            EXPECT_EQ(s.m_stopped, p.stopped) << c.name << " sample " << i;
        }
        EXPECT_EQ(s.m_history.size(), c.history) << c.name;
    }
}

TEST_F(StoppedStateTest, SamplesWithoutTimeOrPositionAreIgnoredAndClearTheFlag)
{
    StoppedState s;
    for (double t : {100.0, 100.1, 100.2}) {
        s.UpdateStoppedFlag(Pos(0), kEast, t);
    }
    ASSERT_TRUE(s.m_stopped);
    struct TCase {
        TLatLon pos;
        double time;
    };
    const TCase cases[] = {{Pos(0), 0.0}, {Pos(0), 0.000009}, {Pos(0), -5.0}, {TLatLon(), 100.3}};
    for (const TCase& c : cases) {
        s.UpdateStoppedFlag(c.pos, kEast, c.time);
        EXPECT_FALSE(s.m_stopped) << c.time;
        EXPECT_EQ(s.m_history.size(), 3u) << c.time;
        // The next sample is judged on the history as it was.
        s.UpdateStoppedFlag(Pos(0), kEast, s.m_history.back().m_time + 0.1);
        EXPECT_TRUE(s.m_stopped) << c.time;
        s.m_history.erase(s.m_history.begin() + 3, s.m_history.end());
    }
}

} // namespace StoppedState_test
} // namespace

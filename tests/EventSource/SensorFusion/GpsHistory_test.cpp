#include <EventSource/SensorFusion/GpsHistory.h>
#include <EventSource/SensorFusion/PositionSensorData.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <Platform/Alloc/MemMgr.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {
namespace GpsHistory_test {

using esm::sf::GpsHistory;
using esm::sf::PositionSensorData;

class FixHistory : public qortest::PlatformTest {};

struct Fix {
    double t;
    double speed, azimuth;
};

struct Motion {
    bool valid;
    float acc, lat, turn;
};

Motion Assess(const GpsHistory& h, double now)
{
    Motion m{};
    m.valid = h.AssessMotion(now, m.acc, m.lat, m.turn);
    return m;
}

// Fixes on a meridian, 10 m apart per second.
void PushAll(GpsHistory& h, const std::vector<Fix>& fixes)
{
    for (const Fix& f : fixes)
        h.PushNewData(f.t, 0.5 + f.t * 10 / 6371010.0, 0.2, f.speed, f.azimuth);
}

TEST_F(FixHistory, MotionFromTheLastFixes)
{
    const float twoPi = 6.2831855f;
    struct Case {
        const char* what;
        std::vector<Fix> fixes;
        Motion expected;
    } cases[] = {
        {"accelerating straight", {{0, 10, 1.0}, {1, 12, 1.0}}, {true, 2, 0, 0}},
        {"unknown azimuths", {{0, 10, -1}, {1, 12, -1}}, {false, 2, 0, 0}},
        {"newest speed unknown", {{0, 10, 1.0}, {1, -1, 1.0}}, {false, 0, 0, 0}},
        {"beyond gravity", {{0, 0, 1.0}, {1, 20, 1.0}}, {true, 0, 0, 0}},
        {"turn across north", {{0, 10, 0.1}, {1, 12, 6.2}}, {true, 2, (6.2f - 0.1f - twoPi) * 10, 6.2f - 0.1f - twoPi}},
        // Three fixes: (e0, e1) 0.3 rad/s beats (e0, e2) 0.25; the larger acceleration of
        // (7 - 8) / 2 and (7 - 6) / 1; the lateral acceleration from min(6, 8).
        {"three fixes", {{0, 8, 1.0}, {1, 6, 1.2}, {2, 7, 1.5}}, {true, 1, 0.3f * 6, 0.3f}},
        // Four fixes pair the newest with the two oldest: e1's azimuth would give -1.5 rad/s.
        {"four fixes", {{0, 10, 1.0}, {1, 10, 1.0}, {2, 10, 3.0}, {3, 10, 1.5}}, {true, 0, 2.5f, 0.25f}},
        {"five fixes keep four", {{0, 30, 2.0}, {1, 10, 1.0}, {2, 10, 1.0}, {3, 10, 3.0}, {4, 10, 1.5}},
         {true, 0, 2.5f, 0.25f}},
        // Half a turn between slow fixes folds back by pi; fast ones keep it.
        {"slow flip folds", {{0, 2, 0.5}, {1, 3, 3.5}}, {true, 1, (3.0f - 3.1415927f) * 2, 3.0f - 3.1415927f}},
        {"fast turn stays", {{0, 10, 0.5}, {1, 12, 3.5}}, {true, 2, 30.0f, 3.0f}},
        {"older speed unknown", {{0, -1, 1.0}, {1, 12, 1.2}}, {false, 0, 0, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpsHistory h;
        PushAll(h, c.fixes);
        const Motion m = Assess(h, c.fixes.back().t);
        EXPECT_EQ(m.valid, c.expected.valid);
        EXPECT_NEAR(m.acc, c.expected.acc, 1e-5);
        EXPECT_NEAR(m.turn, c.expected.turn, 1e-5);
        EXPECT_NEAR(m.lat, c.expected.lat, 1e-4);
        EXPECT_NEAR(h.GetLatestDisplacementSpeed(), 10.0f, 1e-3);
    }
}

TEST_F(FixHistory, WhichFixesAreKept)
{
    GpsHistory h;
    EXPECT_EQ(h.GetLatestGPSSpeed(), -1.0f);
    EXPECT_EQ(h.GetLatestGPSAzimuth(), 0.0f);
    PushAll(h, {{10, 8, 1.0}, {11, 10, 1.2}});
    const Motion turning = Assess(h, 11);
    ASSERT_TRUE(turning.valid);
    EXPECT_EQ(h.GetLatestGPSAzimuth(), 1.0f); // the second-newest
    EXPECT_EQ(h.GetLatestGPSSpeed(), 10.0f);

    h.PushNewData(10.5, 0.5, 0.2, 5, 1.0); // older than the newest: ignored
    EXPECT_EQ(h.GetSize(), 2u);
    h.PushNewData(11.5, 1.6, 0.2, 5, 1.0); // out of bounds: not stored
    EXPECT_EQ(h.GetSize(), 2u);
    EXPECT_FALSE(Assess(h, 11).valid);

    // An equal time is stored but gives no interval: no motion, the lateral acceleration kept.
    h.PushNewData(11, 0.5, 0.2, 11, -1);
    EXPECT_EQ(h.GetSize(), 3u);
    const Motion same = Assess(h, 11);
    EXPECT_FALSE(same.valid);
    EXPECT_EQ(same.acc, 0.0f);
    EXPECT_EQ(same.turn, 0.0f);
    EXPECT_FLOAT_EQ(same.lat, turning.lat);
    EXPECT_EQ(h.GetLatestGPSAzimuth(), 1.2f);
    h.PushNewData(12, 0.5, 0.2, 11, 0.005);
    EXPECT_EQ(h.GetLatestGPSAzimuth(), 0.005f); // second-newest unknown: the newest

    // Too old: 7 s after the oldest kept fix (10 s) is beyond 6.66 s.
    const Motion stale = Assess(h, 17);
    EXPECT_FALSE(stale.valid);
    EXPECT_EQ(stale.lat, 0.0f);
    EXPECT_TRUE(Assess(h, 16.5).lat != 0.0f || Assess(h, 16.5).acc != 0.0f);

    h.ResetData();
    EXPECT_EQ(h.GetSize(), 0u);
    EXPECT_FALSE(Assess(h, 0).valid); // oldest time -0.5, nothing kept
}

// Azimuths far outside the wrapping range between slow fixes microseconds apart give a huge
// rate; folding it by steps of pi must still end, inside [-2, 2].
TEST_F(FixHistory, HugeSlowTurnRateFoldsAtOnce)
{
    GpsHistory h;
    h.PushNewData(1.0, 0.5, 0.2, 1, 0.1);
    const auto start = std::chrono::steady_clock::now();
    h.PushNewData(1.00002, 0.5, 0.2, 1, 3000.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    Motion m = Assess(h, 1.0);
    EXPECT_GE(m.turn, -2.0f);
    EXPECT_LE(m.turn, 2.0f);
}

TEST_F(FixHistory, PositionVariances)
{
    struct Case {
        float accuracy, speed, trust;
        float pos, speedVar, azimuthVar;
    } cases[] = {
        {2, 5, 0, 6.25f, 16, 0.6f},
        {10, 5, 1, 100, 0.04f, 0.6f},
        {3, 5, 0.5f, 9, 2.02f, 0.6f},
        {0, -1, 1, 25, 400, 40},     // no accuracy: kept; no speed
        {2.5f, 0, 0.001f, 6.25f, 4 - 3.96f * 0.001f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accuracy << " " << c.speed << " " << c.trust);
        PositionSensorData d;
        EXPECT_TRUE(d.PutSensorData(3.0, 0.5, 0.2, c.accuracy, c.speed, c.trust, 1.0f));
        EXPECT_EQ(d.GetSensorTimestamp(), 3.0);
        EXPECT_FLOAT_EQ(d.GetPosVar(), c.pos);
        EXPECT_FLOAT_EQ(d.GetAltVar(), c.accuracy > 0 ? c.pos : 100);
        EXPECT_FLOAT_EQ(d.GetSpeedVar(), c.speedVar);
        EXPECT_FLOAT_EQ(d.GetAzimuthVar(), c.azimuthVar);
    }
    PositionSensorData d;
    d.PutSensorData(1.0, 0.5, 0.2, 4, 10, 1, 1.0f);
    d.PutSensorData(2.0, 0.5 + 12 / 6371010.0, 0.2, 4, 12, 1, 1.1f);
    EXPECT_EQ(d.GetGpsSpeed(), 12.0f);
    EXPECT_NEAR(d.GetDispSpeed(), 12.0f, 1e-3);
    EXPECT_EQ(d.GetAzimuth(), 1.0f);
    float acc, lat, turn;
    EXPECT_TRUE(d.GetEstimatedAccRot(2.0, acc, lat, turn));
    EXPECT_FLOAT_EQ(acc, 2);
    d.ResetCurrentValues();
    EXPECT_EQ(d.GetSensorTimestamp(), -0.05);
    EXPECT_FLOAT_EQ(d.GetPosVar(), 25);
    EXPECT_FLOAT_EQ(d.GetAltVar(), 100);
    EXPECT_FLOAT_EQ(d.GetSpeedVar(), 25);
    EXPECT_FLOAT_EQ(d.GetAzimuthVar(), 2.47f);
    EXPECT_EQ(d.GetGpsSpeed(), -1.0f);
}

// From a reset on, the four fixes' window fills and slides without heap requests.
TEST_F(FixHistory, WindowFillsFromResetWithoutHeapRequests)
{
    GpsHistory h;
    h.ResetData();
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    const auto before = pz::MemMgr::GetRequestCount();
    for (int i = 0; i < 200; ++i)
        h.PushNewData(i, 0.5 + i * 10 / 6371010.0, 0.2, 10, 1.0);
    const auto requests = pz::MemMgr::GetRequestCount() - before;
    pz::MemMgr::SetFaultPlan(nullptr);
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(h.GetSize(), 4u);
}

} // namespace GpsHistory_test
} // namespace

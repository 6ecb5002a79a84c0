#include <EventSource/SensorFusion/SensorHistory.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

namespace {
namespace SensorHistory_test {

using esm::sf::SensorHistory;
using V = pz::Vec3<float>;

class SensorWindow : public qortest::PlatformTest {};

// Samples every 0.5 s with x = 1, 2, 3, ...: the recent mean takes ages 0 to 1 s, the older mean
// ages above 1.25 s up to 2.25 s, and the 2.5 s window drops a sample only once it is exceeded.
TEST_F(SensorWindow, RecentAndOlderMeansOverTheWindow)
{
    SensorHistory h;
    struct Step {
        double t;
        float recent, older;
        std::size_t size;
    } steps[] = {
        {0.0, 1, 1, 1},     {0.5, 1.5f, 1, 2},    {1.0, 2, 1, 3},       {1.5, 3, 1, 4},
        {2.0, 4, 1.5f, 5}, {2.5, 5, 2.5f, 6}, {3.0, 6, 3.5f, 6},
    };
    float x = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        h.PushData(s.t, 1.0f, V(x, 2 * x, 0));
        x += 1;
        EXPECT_FLOAT_EQ(h.GetRecentMean().x, s.recent);
        EXPECT_FLOAT_EQ(h.GetRecentMean().y, 2 * s.recent);
        EXPECT_FLOAT_EQ(h.GetOlderMean().x, s.older);
        EXPECT_EQ(h.GetSize(), s.size);
    }
    // Back in time: the window starts again with that sample.
    h.PushData(1.0, 1.0f, V(9, 0, 0));
    EXPECT_EQ(h.GetSize(), 1u);
    EXPECT_FLOAT_EQ(h.GetRecentMean().x, 9);
    EXPECT_FLOAT_EQ(h.GetOlderMean().x, 9);
}

TEST_F(SensorWindow, WeightedVarianceAndZeroWeightFallbacks)
{
    SensorHistory h;
    h.PushData(10.0, 1.0f, V(0, 1, 5));
    h.PushData(10.1, 3.0f, V(4, 1, 1));
    // Means 3, 1, 2; variances (1*9 + 3*1) / 4 = 3, 0, (1*9 + 3*1) / 4 = 3.
    EXPECT_FLOAT_EQ(h.GetRecentMean().x, 3);
    EXPECT_FLOAT_EQ(h.GetRecentMean().z, 2);
    EXPECT_FLOAT_EQ(h.GetVariance().x, 3);
    EXPECT_FLOAT_EQ(h.GetVariance().y, 0);
    EXPECT_FLOAT_EQ(h.GetVariance().z, 3);

    SensorHistory zero;
    zero.PushData(1.0, 0.0f, V(1, 1, 1));
    zero.PushData(1.3, 0.0f, V(2, 2, 2));
    zero.PushData(2.8, 0.0f, V(3, 3, 3));
    EXPECT_FLOAT_EQ(zero.GetRecentMean().x, 3); // the newest value
    EXPECT_FLOAT_EQ(zero.GetVariance().x, 0);
    EXPECT_FLOAT_EQ(zero.GetOlderMean().x, 1); // no older weight: the oldest value

    // Emptied, the statistics stay until the next push.
    h.ResetData();
    EXPECT_EQ(h.GetSize(), 0u);
    EXPECT_FLOAT_EQ(h.GetVariance().x, 3);
    h.PushData(20.0, 1.0f, V(7, 7, 7));
    EXPECT_FLOAT_EQ(h.GetRecentMean().x, 7);
    EXPECT_FLOAT_EQ(h.GetVariance().x, 0);
}

// Once full, the 2.5 s window slides by reusing the node it drops: no heap requests per sample.
TEST_F(SensorWindow, FullWindowSlidesWithoutHeapRequests)
{
    SensorHistory h;
    int k = 0;
    for (; k < 1000; ++k)
        h.PushData(k * 0.01, 0.01f, V(float(k % 7), 1, 2));
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    for (; k < 3000; ++k)
        h.PushData(k * 0.01, 0.01f, V(float(k % 7), 1, 2));
    const auto requests = pz::MemMgr::GetRequestCount();
    pz::MemMgr::SetFaultPlan(nullptr);
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(h.GetSize(), 251u);

    // A copy takes no spare node of its own; both go their ways.
    SensorHistory copy = h;
    copy.PushData(k * 0.01, 0.01f, V(1, 1, 1));
    h.ResetData();
    EXPECT_EQ(copy.GetSize(), 251u);
}

} // namespace SensorHistory_test
} // namespace

/*
 * Checks how a history of weighted angles yields a mean, a noise and a validity flag.
 * PushAngleData adds a sample, and its last argument picks the short window (true) or the long one
 * (false). GetAngleData derives its results from running sums, so these must shrink together with
 * the elements whenever a window is trimmed. The tests cover weight limits, both window sizes, the
 * noise formula, reset, and heap use counted through the platform's memory manager.
 */
#include <EventSource/SensorFusion/OrientationHistory.h>

#include <Platform/Alloc/MemMgr.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <utility>
#include <vector>

namespace {
namespace OrientationHistory_test {

class AngleHistory : public qortest::PlatformTest {};

using esm::sf::OrientationHistory;

TEST_F(AngleHistory, WeightsAreCappedAndTinyOnesIgnored)
{
    struct Case {
        float weight;
        double counted;
    };
    // The cap is 2.5 and the lower limit is exclusive: 1.1e-5 counts in full while 1e-5 itself is
    // dropped. A dropped sample still makes PushAngleData return true.
    const Case cases[] = {{3.0f, 2.5}, {2.5f, 2.5}, {2.0f, 2.0}, {1.1e-5f, 1.1e-5}, {1e-5f, 0.0}, {0.0f, 0.0}, {-1.0f, 0.0}};
    for (const Case& c : cases) {
        OrientationHistory h;
        EXPECT_TRUE(h.PushAngleData(10.0f, c.weight, true));
        EXPECT_NEAR(h.GetWeightSum(), c.counted, 1e-9) << c.weight;
        EXPECT_EQ(h.GetSize(), c.counted > 0 ? 1u : 0u) << c.weight;
        // Starting at -1 shows that both outputs are written even when the call returns false.
        float angle = -1, noise = -1;
        EXPECT_FALSE(h.GetAngleData(angle, noise));
        if (c.counted == 0) {
            EXPECT_EQ(angle, 0.0f);
            EXPECT_EQ(noise, 2000.0f);
        } else {
            EXPECT_FLOAT_EQ(angle, 10.0f);
        }
    }
}

// The short window trims only past 35 elements, back to 30; the sums follow the elements kept.
TEST_F(AngleHistory, ShortWindowMeanCoversExactlyTheKeptSamples)
{
    OrientationHistory h;
    // Angles run from -11 to 11 with period 23 and weights from 0.2 to 1.4 with period 5, so no
    // weight is capped or dropped and a window off by one sample shows in the sums.
    const auto angleOf = [](int i) { return float(i * 7 % 23) - 11.0f; };
    const auto weightOf = [](int i) { return 0.2f + float(i % 5) * 0.3f; };
    const auto expectWindow = [&](int last, std::size_t size) {
        // A failed ASSERT leaves only this lambda, which keeps GetElement(0) from being reached
        // with the wrong size; the push loop goes on.
        ASSERT_EQ(h.GetSize(), size);
        double ws = 0, w = 0;
        for (int i = last - int(size) + 1; i <= last; ++i) {
            ws += double(weightOf(i)) * angleOf(i);
            w += weightOf(i);
        }
        EXPECT_EQ(h.GetElement(0).angle, angleOf(last - int(size) + 1));
        EXPECT_NEAR(h.GetWeightSum(), w, 1e-9);
        float mean, noise;
        h.GetAngleData(mean, noise);
        EXPECT_NEAR(mean, ws / w, 1e-4) << last;
    };
    for (int i = 1; i <= 40; ++i) {
        h.PushAngleData(angleOf(i), weightOf(i), true);
        if (i == 35)
            expectWindow(35, 35);
        // The 36th push drops the six oldest, leaving samples 7 to 36; four more pushes without a
        // trim give 7 to 40, which is 34.
        if (i == 36)
            expectWindow(36, 30);
        if (i == 40)
            expectWindow(40, 34);
    }
}

// The short window's 30 to 35 elements straddle one deque node: it slides without heap requests
// all the same.
TEST_F(AngleHistory, FullShortWindowSlidesWithoutHeapRequests)
{
    OrientationHistory h;
    int k = 0;
    // Warm-up pushes fill the window before counting starts, so only the steady sliding is
    // measured.
    for (; k < 1000; ++k)
        h.PushAngleData(float(k % 11), 1.0f, true);
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    for (; k < 11000; ++k)
        h.PushAngleData(float(k % 11), 1.0f, true);
    const auto requests = pz::MemMgr::GetRequestCount();
    pz::MemMgr::SetFaultPlan(nullptr);
    EXPECT_EQ(requests, 0u);
    // The 10964 pushes after the 36th make 1827 trims of six and leave 2 over, hence 30 + 2.
    EXPECT_EQ(h.GetSize(), 32u); // 30 after the 36th push, then 6 more per trim
}

// From a reset on, the short window fills and slides without heap requests: it fills late in a
// run, once the frame knows its down axis or the vehicle turns.
TEST_F(AngleHistory, ShortWindowFillsFromResetWithoutHeapRequests)
{
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "after a reset" : "new");
        OrientationHistory h;
        if (again) {
            for (int i = 0; i < 100; ++i)
                h.PushAngleData(1.0f, 1.0f, true);
            h.ResetAngleData();
        }
        pz::MemMgr::PFaultPlan countOnly;
        countOnly.skip = ~0ull;
        pz::MemMgr::SetFaultPlan(&countOnly);
        // Taken after the history is built and reset, so requests from that setup are subtracted
        // out.
        const auto before = pz::MemMgr::GetRequestCount();
        for (int k = 0; k < 2000; ++k)
            h.PushAngleData(float(k % 11), 1.0f, true);
        const auto requests = pz::MemMgr::GetRequestCount() - before;
        pz::MemMgr::SetFaultPlan(nullptr);
        EXPECT_EQ(requests, 0u);
    }
}

TEST_F(AngleHistory, LongWindowLimits)
{
    OrientationHistory h;
    for (int i = 0; i < 32772; ++i)
        h.PushAngleData(1.0f, 1.0f, false);
    EXPECT_EQ(h.GetSize(), 32772u);
    // One element past 32772 trims the window to 32767, six fewer than the 32773 pushed.
    h.PushAngleData(1.0f, 1.0f, false);
    EXPECT_EQ(h.GetSize(), 32767u);
    EXPECT_NEAR(h.GetWeightSum(), 32767.0, 1e-6);
}

// noise = sum (w a)^2 - mean * sum w a, turned positive when below 1e-9; valid past a weight of 5.
TEST_F(AngleHistory, NoiseAndValidity)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> samples; // angle, weight
        float mean, noise;
        bool valid;
    };
    // In the second case the products w a are 5 and 10: 125 - 15 * 15 = -100, reported as 100.
    const Case cases[] = {
        {"spread", {{10, 1}, {20, 1}}, 15, 50, false},
        {"below zero flips", {{10, 0.5f}, {20, 0.5f}}, 15, 100, false},
        {"weight 5 is not enough", {{4, 2.5f}, {4, 2.5f}}, 4, 2 * 100 - 4 * 20, false},
        {"above 5", {{4, 2.5f}, {4, 2.5f}, {4, 0.01f}}, 4, 119.8416f, true},
    };
    for (const Case& c : cases) {
        OrientationHistory h;
        for (const auto& s : c.samples)
            h.PushAngleData(s.first, s.second, true);
        float mean, noise;
        EXPECT_EQ(h.GetAngleData(mean, noise), c.valid) << c.name;
        EXPECT_NEAR(mean, c.mean, 1e-5) << c.name;
        EXPECT_NEAR(noise, c.noise, 1e-3) << c.name;
    }
    OrientationHistory h;
    h.PushAngleData(30, 2, true);
    // Reset must clear the sums as well as the elements: the results below equal those of a
    // history that never counted a sample.
    h.ResetAngleData();
    float mean, noise;
    EXPECT_FALSE(h.GetAngleData(mean, noise));
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(noise, 2000.0f);
    EXPECT_EQ(h.GetSize(), 0u);
}

} // namespace OrientationHistory_test
} // namespace

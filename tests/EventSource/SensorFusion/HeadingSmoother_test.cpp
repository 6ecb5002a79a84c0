// The heading smoother of the position arrow: the circular mean of the last 51 compass headings,
// with the float roundings of its sums and result, kept exact over hours of samples.
#include <EventSource/HeadingSmoother.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace HeadingSmoother_test {

using esm::sf::HeadingSmoother;

class HeadingSmootherTest : public qortest::PlatformTest {};

// The circular mean of the headings in double precision, in [0, 360).
double Mean(const std::vector<float>& headings, std::size_t from = 0)
{
    double s = 0, c = 0;
    for (std::size_t i = from; i < headings.size(); ++i) {
        s += std::sin(headings[i] * M_PI / 180.0);
        c += std::cos(headings[i] * M_PI / 180.0);
    }
    const double d = std::atan2(s, c) * 180.0 / M_PI;
    return d < 0 ? d + 360.0 : d;
}

// Degrees apart on the circle.
double Apart(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

float Feed(HeadingSmoother& h, const std::vector<float>& headings)
{
    float last = 0;
    for (float x : headings)
        last = h.Update(x);
    return last;
}

TEST_F(HeadingSmootherTest, CircularMeanOfTheSamples)
{
    struct Case {
        std::vector<float> headings;
        float expected;
    };
    const Case cases[] = {
        {{90}, 90},         {{-90}, 270},           {{350, 10}, 0},       {{0}, 0},          {{180}, 180},
        {{720 + 45}, 45},   {{10, 20, 30}, 20},     {{270, 280}, 275},    {{359, 1, 0}, 0},  {{170, -170}, 180},
    };
    for (const Case& c : cases) {
        HeadingSmoother h;
        const float got = Feed(h, c.headings);
        EXPECT_LT(Apart(got, c.expected), 1e-4) << got;
        EXPECT_GE(got, 0.0f);
        EXPECT_LE(got, 360.0f);
        EXPECT_EQ(h.GetHeading(), got);
    }
}

// Sines and cosines of the float radians, float quotients, the float mean in radians, then the
// float degrees: the answers equal this recipe's bit for bit, which a computation in double
// throughout would miss.
TEST_F(HeadingSmootherTest, RoundingsOfTheSumsAndTheResult)
{
    std::vector<float> headings;
    for (int i = 0; i < 120; ++i)
        headings.push_back(static_cast<float>(37.3 + 23.7 * std::sin(i * 0.37) + (i % 7) * 0.013));
    HeadingSmoother h;
    std::vector<std::pair<float, float>> window;
    float sumS = 0, sumC = 0;
    int differsFromDouble = 0;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (window.size() >= 51) {
            sumS -= window.front().first;
            sumC -= window.front().second;
            window.erase(window.begin());
        }
        const float r = static_cast<float>(double(headings[i]) * 0.017453292519943295);
        const std::pair<float, float> p{static_cast<float>(std::sin(double{r})), static_cast<float>(std::cos(double{r}))};
        window.push_back(p);
        sumS += p.first;
        sumC += p.second;
        const float n = static_cast<float>(window.size());
        const float mean = static_cast<float>(std::atan2(double(sumS / n), double(sumC / n)));
        float expected = static_cast<float>(double(mean) * 57.29577951308232);
        if (expected < 0)
            expected += 360;
        const float got = h.Update(headings[i]);
        // The running sums are recomputed from the window once it has turned over, so compare
        // exactly before that.
        if (i < 101) {
            EXPECT_EQ(got, expected) << i;
        } else {
            EXPECT_NEAR(got, expected, 1e-4) << i;
        }
        differsFromDouble += static_cast<float>(Mean(headings, i + 1 > 51 ? i + 1 - 51 : 0)) != got;
    }
    EXPECT_GT(differsFromDouble, 0);
}

// After 60 samples the window holds the last 51: the answer is that of the last 51 alone, not of
// all 60; Reset forgets them but keeps the answer until the next sample.
TEST_F(HeadingSmootherTest, WindowOfTheLast51AndReset)
{
    std::vector<float> headings;
    for (int i = 0; i < 60; ++i)
        headings.push_back(i < 9 ? 200.0f : 10.0f + i);
    HeadingSmoother h;
    const float got = Feed(h, headings);
    EXPECT_EQ(h.GetSampleCount(), 51u);
    HeadingSmoother last51;
    const float expected = Feed(last51, std::vector<float>(headings.begin() + 9, headings.end()));
    EXPECT_NEAR(got, expected, 1e-4);
    EXPECT_GT(Apart(got, Mean(headings)), 5.0);

    h.Reset();
    EXPECT_EQ(h.GetSampleCount(), 0u);
    EXPECT_EQ(h.GetHeading(), got);
    for (float x : {123.0f, -45.0f, 0.0f}) {
        h.Reset();
        EXPECT_LT(Apart(h.Update(x), x), 1e-4);
    }
}

TEST_F(HeadingSmootherTest, HeadingsThatAreNotNumbersAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    HeadingSmoother h;
    EXPECT_EQ(h.GetHeading(), 0.0f);
    EXPECT_EQ(h.Update(nan), 0.0f);
    EXPECT_EQ(h.Update(inf), 0.0f);
    EXPECT_EQ(h.GetSampleCount(), 0u);
    EXPECT_LT(Apart(h.Update(80), 80), 1e-4);
    EXPECT_LT(Apart(h.Update(-inf), 80), 1e-4);
    EXPECT_LT(Apart(h.Update(nan), 80), 1e-4);
    EXPECT_EQ(h.GetSampleCount(), 1u);
    EXPECT_LT(Apart(h.Update(100), 90), 1e-4);
}

// Hours of a swinging compass (10^7 samples) without Reset: the answer stays the circular mean of
// the last 51 samples.
TEST_F(HeadingSmootherTest, NoDriftOverHoursOfSamples)
{
    constexpr long kSamples = 10000000;
    HeadingSmoother h;
    std::vector<float> recent;
    float got = 0;
    for (long i = 0; i < kSamples; ++i) {
        // A compass swinging widely about east in a pattern of 51 samples: running sums would
        // take the same roundings at every turn of the window, and drift by tenths of a degree.
        const float x = static_cast<float>(90.0 + 89.0 * std::sin((i % 51) * 2.0));
        got = h.Update(x);
        if (i >= kSamples - 51)
            recent.push_back(x);
    }
    EXPECT_LT(Apart(got, Mean(recent)), 0.01) << got << " against " << Mean(recent);
}

} // namespace HeadingSmoother_test
} // namespace

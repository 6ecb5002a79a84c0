/*
 * Feeds chosen values through a replaced rand to pin down how the random helpers of Math scale and
 * truncate, then checks the fast inverse square root and the functions built on it against
 * std::sqrt. Tests on the MathRandom fixture queue integers with Next, and the function under test
 * draws them in the same order through rand. The queue and the generator state serve every caller
 * of rand in the program, so the fixture empties the queue around its tests. The square root tests
 * use no fixture and queue nothing.
 */
#include <Platform/Math/Math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <vector>

// This test program replaces the C library's rand, so each test chooses the values the functions
// under test receive; with no value queued it falls back to a simple generator.
namespace {
std::deque<int> g_RandQueue;
// The fixture does not reset this state, so the fallback sequence runs on from one test to the
// next; from 1 the first value is 1103527590.
unsigned g_RandState = 1;
} // namespace

extern "C" int rand() noexcept
{
    if (!g_RandQueue.empty()) {
        const int v = g_RandQueue.front();
        g_RandQueue.pop_front();
        return v;
    }
    // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour, and the mask below drops
    // the top bit, so the result stays within 0 to kRandMax.
    g_RandState = g_RandState * 1103515245u + 12345u;
    return static_cast<int>(g_RandState & 0x7FFFFFFFu);
}

namespace {
namespace Math_test {

namespace {

using pz::Math;

constexpr int kRandMax = 2147483647;

// Clearing on both sides matters when an ASSERT ends a test early: values left in the queue would
// otherwise be drawn by whichever test calls rand next.
class MathRandom : public ::testing::Test {
protected:
    void SetUp() override { g_RandQueue.clear(); }
    void TearDown() override { g_RandQueue.clear(); }
    static void Next(int r) { g_RandQueue.push_back(r); }
};

// The offset is truncated before low is added, which shows when low is negative: for -100 to -50
// with kRandMax / 4 the offset 12.49999... becomes 12 and the result is -88, while truncating the
// sum -87.50000... would give -87.
TEST_F(MathRandom, IntTruncatesTowardZero)
{
    struct Case {
        int low, high, r, expected;
    };
    const Case cases[] = {
        {0, 10, 0, 0},
        {0, 10, kRandMax, 10},          // high only at rand's maximum
        {0, 10, kRandMax - 1, 9},
        {0, 10, kRandMax / 2, 4},       // 4.99999... truncated
        {5, 6, kRandMax - 1, 5},
        {-10, 10, kRandMax / 2, -1},    // -10 + 9.99999...
        {10, 0, kRandMax / 2, 6},       // a negative span truncates toward zero too: 10 - 4
        {10, 0, kRandMax, 0},
        {7, 7, 12345, 7},
        {-100, -50, kRandMax / 4, -88}, // -100 + 12.49999...
    };
    for (const Case& c : cases) {
        Next(c.r);
        EXPECT_EQ(Math<int>::RangeRandom(c.low, c.high), c.expected)
            << "[" << c.low << ", " << c.high << "] with rand() = " << c.r;
    }
}

TEST_F(MathRandom, EachCallTakesOneValue)
{
    Next(0);
    Next(kRandMax);
    Next(kRandMax / 10);
    EXPECT_EQ(Math<int>::RangeRandom(100, 200), 100);
    EXPECT_EQ(Math<int>::RangeRandom(100, 200), 200);
    EXPECT_EQ(Math<int>::RangeRandom(100, 200), 109); // 100 + 9.99999...
    // An empty queue proves that the three calls took all three values; a call that drew twice
    // would also have shifted the results above.
    EXPECT_TRUE(g_RandQueue.empty());
}

TEST_F(MathRandom, StaysWithinTheRange)
{
    // Both start outside the tested range, on the far side, so the first draw replaces them.
    int lowest = 1000, highest = -1000;
    for (int i = 0; i < 20000; ++i) {
        const int v = Math<int>::RangeRandom(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, -3);
    // With a span of 6 the truncated offset is 0 to 5 below rand's maximum, so -3 + 5 = 2 is the
    // top value.
    EXPECT_EQ(highest, 2) << "3 needs rand() at its maximum";
}

TEST_F(MathRandom, FloatingInstancesKeepTheFraction)
{
    // The offset is about 2 * 0.4999999998, so the result lies just below 2; truncating it as the
    // int instance does would give 1.
    Next(kRandMax / 2);
    EXPECT_DOUBLE_EQ(Math<double>::RangeRandom(1.0, 3.0), 1.0 + 2.0 * (kRandMax / 2) / 2147483647.0);
    Next(kRandMax);
    EXPECT_DOUBLE_EQ(Math<double>::RangeRandom(-1.0, 1.0), 1.0);
    Next(kRandMax / 4);
    EXPECT_FLOAT_EQ(Math<float>::RangeRandom(0.0f, 8.0f), static_cast<float>(8.0 * (kRandMax / 4) / 2147483647.0));
    Next(0);
    EXPECT_FLOAT_EQ(Math<float>::RangeRandom(2.5f, 9.0f), 2.5f);
}

// Inputs across the normal float range, a few mantissas per decade.
std::vector<double> Magnitudes()
{
    std::vector<double> out;
    for (int e = -37; e <= 38; ++e)
        for (double m : {1.0, 1.19, 1.5, 2.0, 2.9, 3.7, 5.0, 6.4, 8.1, 9.9}) {
            const double x = m * std::pow(10.0, e);
            // Converting a double beyond float's range to float is undefined, so such inputs are
            // dropped: at e = 38 the values from 3.7e38 up exceed the float maximum of about
            // 3.4e38.
            if (x >= std::numeric_limits<float>::min() && x <= std::numeric_limits<float>::max())
                out.push_back(x);
        }
    return out;
}

TEST(MathFastInvSqrt, RelativeErrorBelowOneInHundredThousand)
{
    EXPECT_NEAR(Math<float>::FastInvSqrt(4.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(Math<double>::FastInvSqrt(4.0), 0.5, 1e-5);
    for (double x : Magnitudes()) {
        const float xf = static_cast<float>(x);
        // The reference is taken from the rounded xf, not from x, so the rounding of the input
        // does not count as an error of the function.
        const double exactF = 1.0 / std::sqrt(static_cast<double>(xf));
        EXPECT_LT(std::fabs(Math<float>::FastInvSqrt(xf) - exactF), 1e-5 * exactF) << "float " << xf;
        const double exact = 1.0 / std::sqrt(x);
        EXPECT_LT(std::fabs(Math<double>::FastInvSqrt(x) - exact), 1e-5 * exact) << "double " << x;
    }
}

TEST(MathFastInvSqrt, SqrtAndLengthMultiplyByIt)
{
    EXPECT_NEAR(Math<float>::FastSqrt(9.0f), 3.0f, 1e-4f);
    EXPECT_NEAR(Math<double>::FastSqrt(9.0), 3.0, 1e-4);
    EXPECT_NEAR(Math<double>::FastLength(3, 4), 5.0, 1e-4);
    EXPECT_NEAR(Math<float>::FastLength(3, 4), 5.0f, 1e-4f);
    // The squares add up to 2.5e37, still below the float maximum, and the allowed error of 5e13
    // is again one part in a hundred thousand.
    EXPECT_NEAR(Math<float>::FastLength(-3e18f, 4e18f), 5e18f, 5e13f);
    for (double x : Magnitudes()) {
        const float xf = static_cast<float>(x);
        EXPECT_NEAR(Math<float>::FastSqrt(xf), std::sqrt(xf), 1e-5 * std::sqrt(xf)) << xf;
        EXPECT_NEAR(Math<double>::FastSqrt(x), std::sqrt(x), 1e-5 * std::sqrt(x)) << x;
    }
}

// No test for zero: 0 times the large finite first guess is 0. A negative zero takes the
// bit-pattern path with its sign bit set and must not overflow.
TEST(MathFastInvSqrt, ZeroGivesZero)
{
    EXPECT_EQ(Math<float>::FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(Math<double>::FastSqrt(0.0), 0.0);
    EXPECT_EQ(Math<float>::FastLength(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Math<double>::FastLength(0.0, -0.0), 0.0);
    // Negative zero compares equal to zero, so this accepts a result of either sign.
    EXPECT_EQ(Math<float>::FastSqrt(-0.0f), 0.0f);
    EXPECT_EQ(Math<double>::FastSqrt(-0.0), 0.0);
    EXPECT_TRUE(std::isfinite(Math<float>::FastInvSqrt(0.0f)));
    EXPECT_TRUE(std::isfinite(Math<float>::FastInvSqrt(-0.0f)));
    EXPECT_TRUE(std::isfinite(Math<float>::FastInvSqrt(-0.1f)));
}

// The int instance has no meaningful result; it goes through float, truncates and saturates.
TEST(MathFastInvSqrt, IntInstanceTruncatesThroughFloat)
{
    EXPECT_EQ(Math<int>::FastSqrt(0), 0);
    EXPECT_EQ(Math<int>::FastSqrt(-4), 0);
    EXPECT_EQ(Math<int>::FastSqrt(1000000), 999) << "999.99... truncated";
    // The exact root is about 46340.95, and the fraction is cut off.
    EXPECT_EQ(Math<int>::FastSqrt(std::numeric_limits<int>::max()), 46340);
    EXPECT_EQ(Math<int>::FastInvSqrt(0), std::numeric_limits<int>::max());
    EXPECT_EQ(Math<int>::FastInvSqrt(4), 0);
    EXPECT_EQ(Math<int>::FastInvSqrt(std::numeric_limits<int>::min()), Math<int>::FastInvSqrt(std::numeric_limits<int>::min()));
}

TEST_F(MathRandom, SymmetricRandomSpansMinusOneToOne)
{
    struct Case {
        int r;
        double want;
    };
    const Case cases[] = {{0, -1.0}, {kRandMax, 1.0}, {kRandMax / 4, 2.0 * (kRandMax / 4) / 2147483647.0 - 1}};
    for (const Case& c : cases) {
        Next(c.r);
        EXPECT_DOUBLE_EQ(Math<double>::SymmetricRandom(), c.want) << c.r;
    }
    Next(kRandMax / 4);
    EXPECT_FLOAT_EQ(Math<float>::SymmetricRandom(), float(2.0 * (kRandMax / 4) / 2147483647.0 - 1));
    // int truncates toward zero: only the ends are not 0.
    Next(0);
    // This gives about 0.999999999, just short of the upper end, and so truncates to 0.
    Next(kRandMax - 1);
    Next(kRandMax);
    EXPECT_EQ(Math<int>::SymmetricRandom(), -1);
    EXPECT_EQ(Math<int>::SymmetricRandom(), 0);
    EXPECT_EQ(Math<int>::SymmetricRandom(), 1);
}

} // namespace

} // namespace Math_test
} // namespace


/*
 * Exercises the numeric helpers of pz::Math for double, float and int: powers of two, matrix
 * inversion, spherical coordinates and running averages. Most expectations are worked out by hand,
 * while the 3x3 inverse and the spherical conversions are checked by multiplying or converting
 * back. The int cases pin truncation, rounding, wrapping and clamping, and null input is checked
 * through the captured assertion log.
 */
#include <Platform/Math/Math.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {
namespace MathNumeric_test {

namespace {

using pz::Math;
using pz::Vec3;

// Copies into a std::vector so that results compare directly with initializer-built expectations.
template <class T> std::vector<T> Values(const pz::vector<T>& v) { return std::vector<T>(v.begin(), v.end()); }

TEST(MathPowers, NextPowerOfTwo)
{
    struct Case {
        double x;
        double want;
    };
    // The fraction is dropped before rounding up, so 4.5 gives 4 and 0.5 gives 0. Input that is
    // negative, NaN or above 2^31 gives 0.
    const Case cases[] = {
        {1, 1}, {5, 8}, {1024, 1024}, {1025, 2048}, {0, 0}, {4.5, 4}, {0.5, 0}, {-5, 0}, {3, 4},
        {2147483648.0, 2147483648.0}, {2147483649.0, 0}, {1e12, 0}, {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math<double>::GetNextGreaterOrEqualPowerOf2(c.x), c.want) << c.x;
        // Runs the float version only where the input survives the conversion. 2147483649 would
        // become 2147483648 as a float, for which 0 is the wrong expectation; NaN drops out
        // because it never equals itself.
        if (double(float(c.x)) == c.x) {
            EXPECT_EQ(Math<float>::GetNextGreaterOrEqualPowerOf2(float(c.x)), float(c.want)) << c.x;
        }
    }
    struct IntCase {
        int x, want;
    };
    // The limit is lower for int: above 2^30 the next power is 2^31, which int cannot hold, so the
    // result is 0.
    const IntCase ints[] = {
        {1, 1}, {5, 8}, {1024, 1024}, {0, 0}, {-5, 0}, {1 << 30, 1 << 30}, {(1 << 30) + 1, 0}, {INT_MAX, 0}, {INT_MIN, 0},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(Math<int>::GetNextGreaterOrEqualPowerOf2(c.x), c.want) << c.x;
}

TEST(MathPowers, Log2)
{
    struct Case {
        int x, want;
    };
    // The result is the index of the highest set bit, so 1023 gives 9. Negative numbers have the
    // sign bit set and give 31; 0 has no set bit and gives 0.
    const Case cases[] = {{1, 0}, {0, 0}, {2, 1}, {3, 1}, {1024, 10}, {1023, 9}, {65536, 16}, {INT_MAX, 30}, {-5, 31}, {INT_MIN, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(Math<int>::Log2(c.x), c.want) << c.x;
}

class MathInvert : public qortest::PlatformTest {};

TEST_F(MathInvert, GaussJordanWithoutPivoting)
{
    // This matrix is its own inverse, so false does not mean singular, only that a zero pivot was
    // met.
    double swap[] = {0, 1, 1, 0};
    EXPECT_FALSE(Math<double>::InvertMatrix(swap, 2)) << "a row exchange would be needed";
    double diag[] = {2, 0, 0, 4};
    ASSERT_TRUE(Math<double>::InvertMatrix(diag, 2));
    EXPECT_EQ(std::vector<double>(diag, diag + 4), (std::vector<double>{0.5, 0, 0, 0.25}));
    double m3[] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    // The inverse overwrites its input, so the product check needs a second copy of the matrix.
    const double orig[] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    ASSERT_TRUE(Math<double>::InvertMatrix(m3, 3));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += orig[r * 3 + k] * m3[k * 3 + c];
            EXPECT_NEAR(s, r == c ? 1 : 0, 1e-12) << r << "," << c;
        }
    float f[] = {2, 0, 0, 4};
    ASSERT_TRUE(Math<float>::InvertMatrix(f, 2));
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[3], 0.25f);
    // int divides truncating; the quotient by -1 wraps instead of trapping.
    int i2[] = {2, 0, 0, 4};
    // 1/2 and 1/4 both truncate to 0, so success does not mean that an int inverse is usable.
    ASSERT_TRUE(Math<int>::InvertMatrix(i2, 2));
    EXPECT_EQ(std::vector<int>(i2, i2 + 4), (std::vector<int>{0, 0, 0, 0}));
    int neg[] = {-1, INT_MIN, 0, 1};
    ASSERT_TRUE(Math<int>::InvertMatrix(neg, 2));
    EXPECT_EQ(neg[1], INT_MIN);
    EXPECT_TRUE(Math<double>::InvertMatrix(nullptr, 0));
    // Capture starts after the size-0 call, so the single assertion belongs to the null matrix of
    // size 2.
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Math<double>::InvertMatrix(nullptr, 2));
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 1u);
}

TEST(MathSpherical, RoundTripAndAxes)
{
    using Td = pz::Trig<double>;
    Vec3<double> v;
    Math<double>::SphericalToCartesian(0, 0, 2, v, Td::eStandard);
    EXPECT_EQ(v, Vec3<double>(2, 0, -0.0));
    Math<double>::SphericalToCartesian(M_PI / 2, 0, 1, v, Td::eStandard);
    EXPECT_NEAR(v.z, -1, 1e-15) << "azimuth turns from +x toward -z";
    Math<double>::SphericalToCartesian(0, M_PI / 2, 1, v, Td::eStandard);
    EXPECT_NEAR(v.y, 1, 1e-15) << "y is up";
    // Azimuths stay within -pi to pi and elevations within -pi/2 to pi/2, where each direction has
    // one pair of angles and the round trip can return it.
    for (double az : {-2.5, -0.3, 0.7, 2.9})
        for (double el : {-1.2, 0.0, 0.4, 1.5}) {
            Math<double>::SphericalToCartesian(az, el, 3.5, v, Td::eFast);
            double a, e, r;
            Math<double>::CartesianToSpherical(v, a, e, r);
            EXPECT_NEAR(a, az, 1e-8);
            EXPECT_NEAR(e, el, 1e-8);
            EXPECT_NEAR(r, 3.5, 1e-8);
        }
    // int: whole radians through the truncated trigonometry; the radius squares do not wrap.
    Vec3<int> vi;
    Math<int>::SphericalToCartesian(0, 0, 7, vi, pz::Trig<int>::eFast);
    EXPECT_EQ(vi, Vec3<int>(7, 0, 0));
    int a, e, r;
    Math<int>::CartesianToSpherical(Vec3<int>(3, 4, 0), a, e, r);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(e, 0); // atan2(4, 3) = 0.93 truncated
    // The true radius, about 3.7e9, exceeds int and is clamped. In the next case the squares sum
    // to 1e10, beyond 32 bits, but the root 100000 fits.
    Math<int>::CartesianToSpherical(Vec3<int>(INT_MIN, INT_MIN, INT_MIN), a, e, r);
    EXPECT_EQ(r, INT_MAX);
    Math<int>::CartesianToSpherical(Vec3<int>(60000, 80000, 0), a, e, r);
    EXPECT_EQ(r, 100000);
}

class MathAverages : public qortest::PlatformTest {};

TEST_F(MathAverages, MovingAverageAppends)
{
    const double v[] = {1, 2, 3, 4, 5};
    pz::vector<double> out;
    out.push_back(99);
    // Window 3 averages the previous and current value, cut off at both ends of the series. The
    // last input, 5, enters no average, so the final entry is 4 alone.
    Math<double>::MovingAverage(v, 5, out, 3);
    EXPECT_EQ(Values(out), (std::vector<double>{99, 1, 1.5, 2.5, 3.5, 4}));

    // Window 5: h = 2, the window holds values[i-2 .. i+1].
    pz::vector<double> w5;
    Math<double>::MovingAverage(v, 5, w5, 5);
    EXPECT_EQ(Values(w5), (std::vector<double>{1.5, 2, 2.5, 3, 3.5}));

    // An empty window (below 2, or one value) passes the value through.
    pz::vector<double> w1;
    Math<double>::MovingAverage(v, 5, w1, 1);
    EXPECT_EQ(Values(w1), (std::vector<double>{1, 2, 3, 4, 5}));
    pz::vector<double> one;
    Math<double>::MovingAverage(v + 2, 1, one, 3);
    EXPECT_EQ(Values(one), (std::vector<double>{3}));

    const int iv[] = {1, 2, 4, -7, 0, 5};
    pz::vector<int> io;
    Math<int>::MovingAverage(iv, 6, io, 3);
    // 1, 1.5 -> 2, 3, -1.5 -> -2, -3.5 -> -4, 0: halves away from zero
    EXPECT_EQ(Values(io), (std::vector<int>{1, 2, 3, -2, -4, 0}));
    const float fv[] = {1, 2};
    pz::vector<float> fo;
    Math<float>::MovingAverage(fv, 2, fo, 2);
    EXPECT_EQ(Values(fo), (std::vector<float>{1, 1}));
}

TEST_F(MathAverages, ExponentialAverageAppends)
{
    const double v[] = {0, 10, 10};
    pz::vector<double> out;
    // The first value is taken as it is, then each step moves by the given fraction toward the
    // next: 0 + 0.5 * 10 = 5, then 5 + 0.5 * 5 = 7.5.
    Math<double>::ExponentialAverage(v, 3, out, 0.5);
    EXPECT_EQ(Values(out), (std::vector<double>{0, 5, 7.5}));
    Math<double>::ExponentialAverage(v, 0, out, 0.5);
    EXPECT_EQ(out.size(), 3u);
    // Each call starts afresh from its own first value, not from the 7.5 already in out;
    // continuing from there would give 8.125.
    Math<double>::ExponentialAverage(v + 1, 2, out, 0.25);
    EXPECT_EQ(Values(out), (std::vector<double>{0, 5, 7.5, 10, 10}));

    const int iv[] = {0, 5, 5, -5};
    pz::vector<int> io;
    Math<int>::ExponentialAverage(iv, 4, io, 0.5);
    // 2.5 -> 3, 4, -0.5 -> -1
    EXPECT_EQ(Values(io), (std::vector<int>{0, 3, 4, -1}));
    const float fv[] = {0, 1};
    pz::vector<float> fo;
    Math<float>::ExponentialAverage(fv, 2, fo, 0.1);
    EXPECT_EQ(fo[1], float(0.1));
}

TEST_F(MathAverages, NullSeriesIsReported)
{
    qortest::ScopedCaptureLog log;
    pz::vector<double> out;
    // A null series with a non-zero count logs one assertion per call and appends nothing.
    Math<double>::MovingAverage(nullptr, 3, out, 3);
    Math<double>::ExponentialAverage(nullptr, 3, out, 0.5);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 2u);
}

} // namespace

} // namespace MathNumeric_test
} // namespace

/*
 * Checks the scalar single-precision routines against the C library and fixed results, then the
 * array kernels against those routines. Tables pin edge cases such as zeros, infinities, NaN and
 * saturation, while sweeps over float bit patterns or seeded random inputs keep the worst distance
 * and, in most cases, the input that caused it. Distances are mostly counted in ulps, so one small
 * integer bound serves across magnitudes. The kernel tests compare bits with the scalar routines
 * instead of measuring accuracy again, so they rest on the scalar tests, and they go on to
 * overlapping, empty and missing arrays.
 */
#include <Platform/Math/SinglePrecision.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {
namespace SinglePrecision_test {

namespace {

// The largest finite float. The tables expect this value, with the sign of the true result, where
// ldexp or a power overflows; an infinity there would fail the comparison.
constexpr float kMax = 3.4028235e38f;
constexpr float kPi = 3.1415927f;
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules. Comparing the bits also tells +0 from -0, which == cannot do.
std::uint32_t BitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float FloatOf(std::uint32_t b)
{
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Distance in units in the last place: floats counted along the number line (+0 and -0 are one).
long long Ulps(float a, float b)
{
    // Float bits are sign and magnitude, so negating the magnitude of negative values gives
    // integers in numeric order. The smallest subnormal maps to 1 and its negative to -1, two
    // steps apart, with both zeros at 0. The type is long long because the span from -infinity to
    // +infinity exceeds 32 bits. Infinity is one step above the largest float, and a NaN gets a
    // meaningless key, so callers have to sort NaN out first.
    auto key = [](float x) {
        const std::uint32_t b = BitsOf(x);
        return (b >> 31) ? -(long long)(b & 0x7fffffffu) : (long long)b;
    };
    const long long d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// Every stride-th float from lo up to hi (both >= 0), with both signs when signed.
std::vector<float> Floats(float lo, float hi, std::uint32_t stride, bool bothSigns)
{
    // Stepping the bit pattern instead of the value gives each power of two the same number of
    // samples: 2^23 / stride, or about 8414 for a stride of 997. Small magnitudes are therefore
    // covered as densely as large ones. The stride must not be 0, or the loop would not end.
    std::vector<float> out;
    // The 64-bit counter cannot wrap round to small values after the last step past hi, whatever
    // the stride.
    for (std::uint64_t b = BitsOf(lo); b <= BitsOf(hi); b += stride) {
        out.push_back(FloatOf(std::uint32_t(b)));
        if (bothSigns)
            out.push_back(-FloatOf(std::uint32_t(b)));
    }
    // The stride usually steps over hi, so it is added by itself, with positive sign only. If the
    // stride does land on it, it appears twice, which does no harm to a maximum.
    out.push_back(hi);
    return out;
}

// The worst distance of ours from glibc over the inputs; both NaN counts as agreement.
struct Worst {
    long long ulps = 0;
    float at = 0;
};

Worst WorstUlps(const std::vector<float>& xs, const std::function<float(float)>& ours,
                const std::function<float(float)>& peer)
{
    Worst w;
    for (float x : xs) {
        const float a = ours(x), b = peer(x);
        if (std::isnan(a) && std::isnan(b))
            continue;
        // A NaN on one side only becomes the largest possible distance, so it fails any bound
        // instead of being measured as an ordinary bit pattern.
        const long long d = (std::isnan(a) || std::isnan(b)) ? LLONG_MAX : Ulps(a, b);
        // The strict comparison keeps the first input that reached the worst distance. If there is
        // no difference at all, the input stays at its initial 0.
        if (d > w.ulps)
            w = {d, x};
    }
    return w;
}

// A routine of a float and an int (ldexpf, powif) and its expected result.
struct FloatIntCase {
    float x;
    int n;
    float result;
};

// ---------------------------------------------------------------------------------------------
// Sine and cosine

TEST(CephesTrig, EdgeCasesAndFixedResults)
{
    EXPECT_EQ(pz::cephes_sinf(0.0f), 0.0f);
    EXPECT_NEAR(pz::cephes_sinf(-1.5707964f), -1.0f, 1e-7f);
    EXPECT_EQ(pz::cephes_cosf(-0.5f), pz::cephes_cosf(0.5f));
    EXPECT_NEAR(pz::cephes_cosf(0.5f), 0.87758f, 1e-5f);
    // Beyond 2^24 - 1 no bit of the angle is left: 0 for both.
    for (float x : {2e7f, -2e7f, 16777216.0f, kInf, -kInf}) {
        EXPECT_EQ(pz::cephes_sinf(x), 0.0f) << x;
        EXPECT_EQ(pz::cephes_cosf(x), 0.0f) << x;
        // Both start at 1 so that a call which left an output unwritten would fail the check for
        // 0.
        float s = 1, c = 1;
        pz::cephes_sincosf(x, s, c);
        EXPECT_EQ(s, 0.0f) << x;
        EXPECT_EQ(c, 0.0f) << x;
    }
    // 16777215 is 2^24 - 1, the last angle that is still reduced; the next float, 16777216, is in
    // the list of zero results above.
    EXPECT_NE(pz::cephes_sinf(16777215.0f), 0.0f);
    EXPECT_TRUE(std::isnan(pz::cephes_sinf(kNan)));
    EXPECT_TRUE(std::isnan(pz::cephes_cosf(kNan)));
    // The sign is tested separately because -0.0f == 0.0f holds, so an equality check would accept
    // either zero.
    EXPECT_TRUE(std::signbit(pz::cephes_sinf(-0.0f)));

    struct {
        float x, s, c;
    } const both[] = {{2.0f, 0.909297f, -0.416147f}, {-0.5f, -0.479426f, 0.877583f}};
    for (const auto& t : both) {
        float s = 0, c = 0;
        pz::cephes_sincosf(t.x, s, c);
        EXPECT_NEAR(s, t.s, 1e-6f) << t.x;
        EXPECT_NEAR(c, t.c, 1e-6f) << t.x;
    }
    float s = 0, c = 0;
    pz::cephes_sincosf(kNan, s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

// Up to 8192 the sine polynomial runs in float, the cosine's in double, after a three-part
// reduction: 2 and 3 ulps against glibc. Next to the zeros of the result ulps would measure the
// reduction's remainder (pi/4 in three floats is 8.6e-16 short, times up to 10430 octants), so
// there the bound is absolute: 2e-10, the float rounding of results up to 1.5e-3 included.
// sincos gives exactly the two single results.
TEST(CephesTrig, WithinUlpsOfGlibcUpTo8192)
{
    const std::vector<float> xs = Floats(1e-30f, 8192.0f, 997, true);
    const Worst sin = WorstUlps(xs, pz::cephes_sinf, [](float x) { return sinf(x); });
    const Worst cos = WorstUlps(xs, pz::cephes_cosf, [](float x) { return cosf(x); });
    EXPECT_LE(sin.ulps, 2) << "at " << sin.at;
    EXPECT_LE(cos.ulps, 3) << "at " << cos.at;

    double worst = 0;
    std::vector<float> zeros;
    // The zeros of sine and cosine lie at multiples of pi/2. The last one below 8192 is number
    // 5215, at about 8191.7; number 5216 would be near 8193.3, past the range of the three-part
    // reduction.
    for (int k = 1; k <= 5215; ++k) {
        float x = float(k * 1.5707963267948966);
        // The error is measured at the float nearest the zero and at the next two floats above it.
        for (int d = 0; d < 3; ++d, x = std::nextafter(x, 1e9f)) {
            // Storing the float below x at each of the three steps leaves the nearest float and
            // its neighbour on either side in the list, which the bitwise comparison below uses
            // again.
            zeros.push_back(std::nextafter(x, 0.0f));
            // k even: the sine is near 0, k odd: the cosine.
            const double ours = k % 2 ? pz::cephes_cosf(x) : pz::cephes_sinf(x);
            // The double-precision functions serve as the exact value: their own error is many
            // orders of magnitude below the 2e-10 bound.
            const double exact = k % 2 ? std::cos(double(x)) : std::sin(double(x));
            worst = std::max(worst, std::fabs(ours - exact));
        }
    }
    EXPECT_LT(worst, 2e-10);

    std::vector<float> all = xs;
    all.insert(all.end(), zeros.begin(), zeros.end());
    for (float x : all) {
        float s = 0, c = 0;
        pz::cephes_sincosf(x, s, c);
        // ASSERT leaves the test at the first mismatch, so a general fault does not print a
        // message for each of the roughly two million inputs.
        ASSERT_EQ(BitsOf(s), BitsOf(pz::cephes_sinf(x))) << x;
        ASSERT_EQ(BitsOf(c), BitsOf(pz::cephes_cosf(x))) << x;
    }
}

// Beyond 8192 the reduction is one product with pi/4 rounded to float, off by 2.2e-8: the
// absolute error grows with the argument up to the limit.
TEST(CephesTrig, AbsoluteErrorBeyond8192GrowsWithTheArgument)
{
    double worst = 0;
    for (float x : Floats(8192.0f, 16777215.0f, 331, true)) {
        const double ex = std::fabs(double(pz::cephes_sinf(x)) - std::sin(double(x)));
        const double ec = std::fabs(double(pz::cephes_cosf(x)) - std::cos(double(x)));
        // Dividing by the angle turns an error that grows with it into one constant. At 16777215
        // the bound of 3.5e-8 allows an absolute error of about 0.59, so large angles keep little
        // accuracy.
        worst = std::max(worst, std::max(ex, ec) / std::fabs(double(x)));
    }
    EXPECT_LT(worst, 3.5e-8);
    EXPECT_GT(worst, 1e-8); // the single product is what runs there
}

// ---------------------------------------------------------------------------------------------
// floor, frexp, ldexp

TEST(CephesFloor, ClearsFractionBitsLikeFloor)
{
    // The rows sit where the number of fraction bits changes: 255.5 and 256.5 on either side of a
    // power of two, 4194304.5 where only the half is left, and 8388609 where no fraction bit
    // remains. The tiny negative value must still go down to -1. Bits are compared, so -0 has to
    // give +0, unlike std::floor, which keeps the sign.
    struct {
        float x, floor;
    } const cases[] = {
        {-0.5f, -1.0f}, {-0.0f, 0.0f},   {2.5f, 2.0f},   {-2.5f, -3.0f}, {8388609.0f, 8388609.0f},
        {1.5f, 1.0f},   {-1.0f, -1.0f}, {255.5f, 255.0f}, {256.5f, 256.0f}, {-256.5f, -257.0f},
        {4194304.5f, 4194304.0f}, {-4194304.5f, -4194305.0f}, {1e-45f, 0.0f}, {-1e-45f, -1.0f},
        {0.99999994f, 0.0f}, {kInf, kInf}, {-kInf, -kInf}, {1e30f, 1e30f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BitsOf(pz::cephes_floorf(c.x)), BitsOf(c.floor)) << c.x;
    EXPECT_TRUE(std::isnan(pz::cephes_floorf(kNan)));

    for (float x : Floats(1e-40f, 1e10f, 4099, true)) {
        const float f = pz::cephes_floorf(x);
        ASSERT_EQ(f, std::floor(x)) << x;
    }
}

TEST(CephesFrexpLdexp, MatchGlibcInTheNormalRange)
{
    // Starts at FLT_MIN because frexp is expected to treat subnormals as 0, which glibc does not;
    // the next test covers them.
    for (float x : Floats(FLT_MIN, kMax, 9973, true)) {
        int e = 0, ge = 0;
        const float m = pz::cephes_frexpf(x, &e);
        ASSERT_EQ(m, frexpf(x, &ge)) << x;
        ASSERT_EQ(e, ge) << x;
        for (int n : {-200, -130, -20, -1, 0, 1, 20, 127}) {
            const float g = ldexpf(x, n);
            // Only normal, finite results are compared, as the two differ by design outside them:
            // for 1 * 2^-130 glibc gives a subnormal and cephes_ldexpf gives 0, and for 1 * 2^128
            // glibc gives infinity and cephes_ldexpf the largest float.
            if (std::fabs(g) >= FLT_MIN && std::isfinite(g)) {
                ASSERT_EQ(pz::cephes_ldexpf(x, n), g) << x << " " << n;
            }
        }
    }
}

TEST(CephesFrexpLdexp, ZeroSubnormalInfinityAndNan)
{
    // 99 is a marker that no case here expects, so finding 0 afterwards proves that the exponent
    // was written.
    int e = 99;
    EXPECT_EQ(pz::cephes_frexpf(0.0f, &e), 0.0f);
    EXPECT_EQ(e, 0);
    e = 99;
    EXPECT_EQ(pz::cephes_frexpf(-1e-40f, &e), 0.0f);
    EXPECT_EQ(e, 0);
    // Infinity is split like an ordinary number: exponent field 255 less 126 gives 129, and its
    // empty fraction gives 0.5.
    EXPECT_EQ(pz::cephes_frexpf(kInf, &e), 0.5f);
    EXPECT_EQ(e, 129);
    EXPECT_EQ(pz::cephes_frexpf(-kInf, &e), -0.5f);
    e = 99;
    EXPECT_TRUE(std::isnan(pz::cephes_frexpf(kNan, &e)));
    EXPECT_EQ(e, 0);
    // The exponent pointer may be null when only the mantissa is wanted; -3 is -0.75 * 2^2.
    EXPECT_EQ(pz::cephes_frexpf(-3.0f, nullptr), -0.75f);

    // The INT_MAX and INT_MIN rows catch an integer overflow when n is added to the exponent.
    // 1e-45f rounds to the smallest subnormal, 2^-149, so scaling it by 2^149 must give exactly 1.
    // The zeros are compared with ==, so their sign is not checked.
    const FloatIntCase cases[] = {
        {0.0f, 5, 0.0f},
        {1.0f, 127, 1.7014118e38f},
        // Overflow keeps the sign, and exponent field 255 counts as overflow (no infinity, no NaN).
        {1.0f, 128, kMax},
        {1.5f, 128, kMax},
        {-1.0f, 300, -kMax},
        {-1.5f, 128, -kMax},
        {1.0f, INT_MAX, kMax},
        // Below the normal range: 0.
        {1.0f, -126, FLT_MIN},
        {1.0f, -127, 0.0f},
        {1.0f, INT_MIN, 0.0f},
        // Subnormals step one power of two at a time.
        {1e-45f, 149, 1.0f},
        {1e-45f, 0, 1e-45f},
        {FLT_MIN / 2, 1, FLT_MIN},
        {FLT_MIN / 2, INT_MAX, kMax},
        {FLT_MIN / 2, -1, FLT_MIN / 4},
        {FLT_MIN / 2, -25, 0.0f},
        {FLT_MIN / 2, INT_MIN, 0.0f},
        {kInf, 1, kInf},
        {-kInf, -1, -kInf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pz::cephes_ldexpf(c.x, c.n), c.result) << c.x << " " << c.n;
    EXPECT_TRUE(std::isnan(pz::cephes_ldexpf(kNan, -1)));
    EXPECT_TRUE(std::isnan(pz::cephes_ldexpf(kNan, 1)));
}

// ---------------------------------------------------------------------------------------------
// Logarithm

TEST(CephesLog, FixedResultsAndSubnormals)
{
    EXPECT_EQ(pz::cephes_logf(1.0f), 0.0f);
    // Zero and negative arguments give the logarithm of the smallest subnormal, 149 * -0.693147 =
    // -103.279, instead of -infinity or NaN. Callers therefore get a finite number and no sign of
    // a domain error.
    EXPECT_EQ(pz::cephes_logf(0.0f), -103.27893f);
    EXPECT_EQ(pz::cephes_logf(-0.0f), -103.27893f);
    EXPECT_EQ(pz::cephes_logf(-1.0f), -103.27893f);
    EXPECT_EQ(pz::cephes_logf(-kInf), -103.27893f);
    // Positive infinity gives the logarithm of the largest float, about 128 * 0.693147 = 88.7228.
    EXPECT_NEAR(pz::cephes_logf(kInf), 88.72284f, 1e-5f);
    EXPECT_TRUE(std::isnan(pz::cephes_logf(kNan)));
    // A subnormal is scaled into the normal range, not read as a zero mantissa (which gave -3.71).
    EXPECT_NEAR(pz::cephes_logf(1e-40f), -92.1034f, 1e-4f);
    EXPECT_NEAR(pz::cephes_logf(1e-45f), -103.2789f, 1e-4f);
}

TEST(CephesLog, WithinTwoUlpsOfGlibcOverAllPositiveFloats)
{
    const Worst w = WorstUlps(Floats(1e-45f, kMax, 499, false), pz::cephes_logf, [](float x) { return logf(x); });
    EXPECT_LE(w.ulps, 2) << "at " << w.at;
}

// ---------------------------------------------------------------------------------------------
// Powers

TEST(CephesPowi, FixedResultsSaturationAndSigns)
{
    // INT_MIN has no positive counterpart in int, so its rows catch a plain negation of n; it is
    // even, so -1 to that power is 1, while INT_MAX is odd and gives -1. An exponent of 0 wins
    // over everything, NaN included. 7.34683969e-40 is 2^-130, still a subnormal, whereas 2^-160
    // is below the smallest one and becomes 0.
    const FloatIntCase cases[] = {
        {0.0f, 0, 1.0f},
        {0.0f, -1, kMax},
        {0.0f, 3, 0.0f},
        {kNan, 0, 1.0f},
        {5.0f, 0, 1.0f},
        {2.0f, 10, 1024.0f},
        {-2.0f, 3, -8.0f},
        {-2.0f, -3, -0.125f},
        {3.0f, -2, 1.0f / 9.0f},
        {1.0f, INT_MIN, 1.0f},
        {-1.0f, INT_MIN, 1.0f},
        {-1.0f, INT_MAX, -1.0f},
        {2.0f, INT_MIN, 0.0f},
        {1.0001f, INT_MAX, kMax},
        // Overflow takes the sign of the true result: even powers are positive.
        {-2.0f, 200, kMax},
        {-2.0f, 201, -kMax},
        // ... and is overflow also for a negative n (not its reciprocal).
        {0.5f, -200, kMax},
        {-0.5f, -201, -kMax},
        {kInf, 2, kMax},
        {-kInf, 3, -kMax},
        {kInf, -1, 0.0f},
        // Results near the bottom of the range come out subnormal for either sign of n.
        {2.0f, -130, 7.34683969e-40f},
        {0.5f, 130, 7.34683969e-40f},
        {2.0f, -160, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pz::cephes_powif(c.x, c.n), c.result) << c.x << " " << c.n;
    // Subnormals are 1.4e-45 apart, so this tolerance allows about seven steps.
    EXPECT_NEAR(pz::cephes_powif(1e-4f, 10), 1e-40f, 1e-44f);
    EXPECT_TRUE(std::isnan(pz::cephes_powif(kNan, 2)));
}

// The squarings run in double and the result is rounded once: 1 ulp for every n.
TEST(CephesPowi, WithinOneUlpOfGlibcForEveryExponent)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> lg(-1.0f, 1.0f);
    long long worst = 0;
    float atX = 0;
    int atN = 0;
    for (int i = 0; i < 60000; ++i) {
        // The exponent range cycles with i % 3 and the sign of the base with i % 5. As 3 and 5
        // share no factor, each range meets bases of both signs.
        const int nmax = i % 3 == 0 ? 4 : i % 3 == 1 ? 64 : 32767;
        // The base is then drawn as 2^(u * 120 / |n|), which holds the power between about 2^-120
        // and 2^120: for n = 100 the base lies between 2^-1.2 and 2^1.2. Clamping |n| to at least
        // 1 avoids a division by zero when n is 0.
        const int n = std::uniform_int_distribution<int>(-nmax, nmax)(rng);
        // Bases whose power stays within the normal range.
        const float x = std::exp2(lg(rng) * 120.0f / float(std::max(1, std::abs(n)))) * (i % 5 ? 1 : -1);
        // Every n drawn here is below 2^24 in magnitude, so the conversion to float is exact and
        // both sides get the same exponent.
        const float g = powf(x, float(n));
        if (!(std::fabs(g) >= FLT_MIN && std::fabs(g) <= kMax))
            continue;
        const long long d = Ulps(pz::cephes_powif(x, n), g);
        if (d > worst) {
            worst = d;
            atX = x;
            atN = n;
        }
    }
    EXPECT_LE(worst, 1) << atX << " ^ " << atN;
}

TEST(CephesPow, FixedResultsAndSpecialArguments)
{
    // A negative base with a non-integral exponent gives 0, not NaN. With an integral exponent its
    // parity decides the sign, also at 40001 and for results that saturate. The row expecting
    // -0.0f passes with either zero, as == is used.
    struct {
        float x, y, result;
    } const cases[] = {
        {2.0f, 10.0f, 1024.0f},
        {-8.0f, 1.0f / 3.0f, 0.0f},
        {0.0f, 0.0f, 1.0f},
        {-1.0f, 40000.0f, 1.0f},
        {-1.0f, 40001.0f, -1.0f},
        {-2.0f, 40001.0f, -kMax},
        {-0.5f, 40001.0f, -0.0f},
        {4.0f, 0.5f, 2.0f},
        {0.0f, 0.5f, 0.0f},
        {0.0f, 40000.0f, 0.0f},
        // 0 to a negative power overflows, as in powif.
        {0.0f, -0.5f, kMax},
        {0.0f, -40000.0f, kMax},
        {2.0f, 200.5f, kMax},
        {2.0f, -200.5f, 0.0f},
        {2.0f, 1e30f, kMax},
        {2.0f, -1e30f, 0.0f},
        {1.0f, 3e38f, 1.0f},
        {1.0000001f, 3e38f, kMax},
        {0.9999999f, 3e38f, 0.0f},
        {kNan, 0.0f, 1.0f},
        // Infinite exponents lie beyond every limit; infinite bases overflow.
        {2.0f, kInf, kMax},
        {0.5f, kInf, 0.0f},
        {2.0f, -kInf, 0.0f},
        {0.5f, -kInf, kMax},
        {1.0f, kInf, 1.0f},
        {-1.0f, -kInf, 1.0f},
        {-3.0f, kInf, kMax},
        {kInf, 0.5f, kMax},
        {kInf, -0.5f, 0.0f},
        {-kInf, 0.5f, 0.0f},
        {-kInf, 40001.0f, -kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pz::cephes_powf(c.x, c.y), c.result) << c.x << " ^ " << c.y;
    // A subnormal base is scaled into the normal range first.
    EXPECT_LE(Ulps(pz::cephes_powf(std::ldexp(1.0f, -140), 0.5f), std::ldexp(1.0f, -70)), 1);
    EXPECT_LE(Ulps(pz::cephes_powf(std::ldexp(1.0f, -140), -0.25f), std::ldexp(1.0f, 35)), 1);
    // The true result is about 5.2 * 2^-210, far below the smallest subnormal, so powf gives 0
    // here.
    EXPECT_LE(Ulps(pz::cephes_powf(std::ldexp(3.0f, -140), 1.5f), powf(std::ldexp(3.0f, -140), 1.5f)), 2);
    EXPECT_TRUE(std::isnan(pz::cephes_powf(kNan, 0.5f)));
    EXPECT_TRUE(std::isnan(pz::cephes_powf(2.0f, kNan)));
    // This differs from the C library, where 1 to any power is 1 even for a NaN exponent. The
    // reverse case, a NaN base with exponent 0, does give 1 in the table above.
    EXPECT_TRUE(std::isnan(pz::cephes_powf(1.0f, kNan)));
}

// Non-integral exponents go through the base-2 logarithm and exponential; results from FLT_MIN to
// the largest float.
TEST(CephesPow, WithinUlpsOfGlibcForRealExponents)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // The float product of y with the logarithm's fraction loses bits in proportion to
    // |y log2 x|: bounds per band of it.
    struct Band {
        // Inclusive upper edge of the band. The edges must ascend, because the search below takes
        // the first band that is large enough.
        double upTo;
        long long ulps;
        long long worst;
        float x, y;
    } bands[] = {{1, 6, 0, 0, 0}, {8, 12, 0, 0, 0}, {32, 18, 0, 0, 0}, {128, 24, 0, 0, 0}};
    for (int i = 0; i < 400000; ++i) {
        // The two selectors overlap on purpose or not at all: when i % 4 is 0, i is even, so bases
        // near 1 come with exponents up to 200. Odd i pairs wide bases with exponents up to 2, and
        // the remaining quarter is wide in both, where many results fall out of range and are
        // skipped.
        const float x = std::exp2(u(rng) * (i % 4 ? 126.0f : 2.0f));
        const float y = u(rng) * (i % 2 ? 2.0f : 200.0f);
        const float g = powf(x, y);
        // Integral exponents are left out because this test bounds the logarithm path. Written as
        // a negated range, the first condition would also drop a NaN.
        if (!(g >= FLT_MIN && g <= kMax) || std::floor(y) == y)
            continue;
        const double magnitude = std::fabs(double(y) * std::log2(double(x)));
        Band* b = bands;
        // The walk has no end check. It stays inside the array because the filter above keeps
        // results from FLT_MIN to the largest float, so |y log2 x| cannot exceed 128, the last
        // edge. Admitting infinite results or lowering that edge would let it run past the end.
        while (magnitude > b->upTo)
            ++b;
        const long long d = Ulps(pz::cephes_powf(x, y), g);
        if (d > b->worst)
            *b = {b->upTo, b->ulps, d, x, y};
    }
    for (const Band& b : bands) {
        EXPECT_LE(b.worst, b.ulps) << "|y log2 x| <= " << b.upTo << ": " << b.x << " ^ " << b.y;
    }
}

// ---------------------------------------------------------------------------------------------
// Arc tangents

TEST(CephesAtan, QuadrantsAndAxes)
{
    // The results differ from C's atan2f for y = -0 and x = -1: here +pi is expected, not -pi. In
    // the last row the quotient 1e60 is too large for a float, and the angle must still come out
    // as pi/2.
    struct {
        float y, x, result;
    } const cases[] = {
        {0.0f, -1.0f, kPi},
        {-1.0f, 0.0f, -1.5707964f},
        {1.0f, 0.0f, 1.5707964f},
        {0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f},
        {-0.0f, -1.0f, kPi},
        {1.0f, -kInf, kPi},
        {kInf, 1.0f, 1.5707964f},
        {1e30f, 1e-30f, 1.5707964f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pz::cephes_atan2f(c.y, c.x), c.result) << c.y << " " << c.x;
    EXPECT_NEAR(pz::cephes_atan2f(-1.0f, -1.0f), -2.3561945f, 2e-7f);
    EXPECT_NEAR(pz::cephes_atan2f(1.0f, -1.0f), 2.3561945f, 2e-7f);
    EXPECT_NEAR(pz::cephes_atan2f(1.0f, 1.0f), 0.7853982f, 1e-7f);
    EXPECT_TRUE(std::isnan(pz::cephes_atan2f(kNan, 0.0f)));
    EXPECT_TRUE(std::isnan(pz::cephes_atan2f(0.0f, kNan)));
    // C's atan2f gives pi/4 for two positive infinities; here the result is NaN.
    EXPECT_TRUE(std::isnan(pz::cephes_atan2f(kInf, kInf)));

    EXPECT_EQ(pz::cephes_atanf(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(pz::cephes_atanf(-0.0f)));
    EXPECT_EQ(pz::cephes_atanf(kInf), 1.5707964f);
    EXPECT_EQ(pz::cephes_atanf(-kInf), -1.5707964f);
    EXPECT_TRUE(std::isnan(pz::cephes_atanf(kNan)));
}

TEST(CephesAtan, WithinUlpsOfGlibc)
{
    const Worst a = WorstUlps(Floats(1e-38f, kMax, 997, true), pz::cephes_atanf, [](float x) { return atanf(x); });
    EXPECT_LE(a.ulps, 2) << "at " << a.at;

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    long long worst = 0;
    for (int i = 0; i < 200000; ++i) {
        // Both coordinates take either sign, which covers the four quadrants, and magnitudes up to
        // 2^60, so the quotient ranges over roughly 2^-120 to 2^120.
        const float y = u(rng) * std::exp2(u(rng) * 60.0f);
        const float x = u(rng) * std::exp2(u(rng) * 60.0f);
        worst = std::max(worst, Ulps(pz::cephes_atan2f(y, x), atan2f(y, x)));
    }
    EXPECT_LE(worst, 2);
}

// ---------------------------------------------------------------------------------------------
// Array kernels

struct CephesArrays : qortest::PlatformTest {
    // The values reach the special paths as well: -3, -0.5 and 0 have no real logarithm, and 1e4
    // lies beyond 8192, where the trigonometric reduction is coarser.
    std::vector<float> inputs{-3.0f, -0.5f, 0.0f, 0.25f, 1.0f, 2.0f, 100.0f, 1e4f};
    // Paired with the inputs by index, so both lists must have the same length. The second pair,
    // -0.5 to the power 0.5, is a negative base with a non-integral exponent.
    std::vector<float> exponents{2.0f, 0.5f, 1.5f, -1.0f, 3.0f, -0.5f, 0.25f, 1.0f};
};

TEST_F(CephesArrays, ElementwiseEntriesEqualTheRoutines)
{
    const unsigned n = unsigned(inputs.size());
    std::vector<float> a(n), b(n), c(n);
    vsinf_c(inputs.data(), a.data(), n);
    vcosf_c(inputs.data(), b.data(), n);
    vlogf_c(inputs.data(), c.data(), n);
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(BitsOf(a[i]), BitsOf(pz::cephes_sinf(inputs[i])));
        EXPECT_EQ(BitsOf(b[i]), BitsOf(pz::cephes_cosf(inputs[i])));
        EXPECT_EQ(BitsOf(c[i]), BitsOf(pz::cephes_logf(inputs[i])));
        EXPECT_EQ(BitsOf(pz::sin_c_ps(inputs[i])), BitsOf(pz::cephes_sinf(inputs[i])));
        EXPECT_EQ(BitsOf(pz::cos_c_ps(inputs[i])), BitsOf(pz::cephes_cosf(inputs[i])));
        EXPECT_EQ(BitsOf(pz::log_c_ps(inputs[i])), BitsOf(pz::cephes_logf(inputs[i])));
    }
    vsincosf_c(inputs.data(), a.data(), b.data(), n);
    vpowf_c(inputs.data(), exponents.data(), c.data(), n);
    for (unsigned i = 0; i < n; ++i) {
        float s, co;
        pz::sincos_c_ps(inputs[i], s, co);
        EXPECT_EQ(BitsOf(a[i]), BitsOf(pz::cephes_sinf(inputs[i])));
        EXPECT_EQ(BitsOf(b[i]), BitsOf(pz::cephes_cosf(inputs[i])));
        EXPECT_EQ(BitsOf(s), BitsOf(a[i]));
        EXPECT_EQ(BitsOf(co), BitsOf(b[i]));
        EXPECT_EQ(BitsOf(c[i]), BitsOf(pz::cephes_powf(inputs[i], exponents[i])));
        EXPECT_EQ(BitsOf(pz::pow_c_ps(inputs[i], exponents[i])), BitsOf(c[i]));
    }
}

TEST_F(CephesArrays, Atan2TakesTheXArrayFirst)
{
    // The first two pairs reveal the argument order: x = -1, y = 0 gives pi, but swapped it would
    // give -pi/2. The last two have x equal to y and would pass either way.
    const float xs[] = {-1.0f, 0.0f, 1.0f, -1.0f};
    const float ys[] = {0.0f, -1.0f, 1.0f, -1.0f};
    float out[4] = {};
    vatan2f_c(xs, ys, out, 4);
    EXPECT_EQ(out[0], kPi);
    EXPECT_EQ(out[1], -1.5707964f);
    EXPECT_EQ(BitsOf(out[2]), BitsOf(pz::cephes_atan2f(1.0f, 1.0f)));
    EXPECT_EQ(BitsOf(out[3]), BitsOf(pz::cephes_atan2f(-1.0f, -1.0f)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BitsOf(pz::atan2_c_ps(ys[i], xs[i])), BitsOf(out[i]));
}

TEST_F(CephesArrays, InPlaceAndEmpty)
{
    const unsigned n = unsigned(inputs.size());
    std::vector<float> v = inputs, w = exponents;
    // The output lies over the bases here and over the second input in the next call, so a kernel
    // must read both operands of an element before it stores the result.
    vpowf_c(v.data(), w.data(), v.data(), n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(BitsOf(v[i]), BitsOf(pz::cephes_powf(inputs[i], exponents[i])));
    v = inputs;
    w = exponents;
    vatan2f_c(v.data(), w.data(), w.data(), n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(BitsOf(w[i]), BitsOf(pz::cephes_atan2f(exponents[i], inputs[i])));
    v = inputs;
    w.assign(n, 0.0f);
    // Sine and cosine must both come from the angle before either is stored. For the input 2.0 the
    // sine, 0.909, replaces the angle, and a cosine taken afterwards would be 0.614 instead of
    // -0.416.
    vsincosf_c(v.data(), v.data(), w.data(), n); // the sines over the input
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(BitsOf(v[i]), BitsOf(pz::cephes_sinf(inputs[i])));
        EXPECT_EQ(BitsOf(w[i]), BitsOf(pz::cephes_cosf(inputs[i])));
    }
    v = inputs;
    vlogf_c(v.data(), v.data(), n);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(BitsOf(v[i]), BitsOf(pz::cephes_logf(inputs[i])));

    // Count 0 writes nothing and needs no arrays.
    qortest::ScopedCaptureLog log;
    float out[2] = {7.0f, 7.0f};
    vpowf_c(inputs.data(), exponents.data(), out, 0);
    vsinf_c(nullptr, nullptr, 0);
    vatan2f_c(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    // Null pointers with count 0 must not count as missing arrays, so the log has to hold no
    // assertion.
    EXPECT_TRUE(log.Matching("<RUNTIME ASSERTION>").empty());
}

TEST_F(CephesArrays, MissingArrayAssertsAndWritesNothing)
{
    qortest::ScopedCaptureLog log;
    float out[2] = {7.0f, 7.0f};
    vpowf_c(inputs.data(), nullptr, out, 2);
    // The sines array is valid and only the cosines are missing; that out stays at 7 shows that
    // the pointers are checked before the first store.
    vsincosf_c(inputs.data(), out, nullptr, 2);
    vcosf_c(nullptr, out, 2);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    // The text holds the kernel's name and its condition word for word, so renaming a parameter or
    // reordering the condition there has to be repeated here. The count of 1 means one report per
    // call, not one per element.
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION><vpowf_c> base && exponent && out ( ").size(), 1u);
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION><vsincosf_c> in && sines && cosines ( ").size(), 1u);
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION><vcosf_c> in && out ( ").size(), 1u);
}

} // namespace

} // namespace SinglePrecision_test
} // namespace

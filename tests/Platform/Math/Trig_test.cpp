#include <Platform/Math/Trig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {
namespace Trig_test {

namespace {

using pz::Trig;
using pz::Trigi;

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Modes 1 and 2 against the library, per function and quadrant. The bounds are the largest
// errors of the polynomials over their first-quadrant ranges (with the coefficients as rounded
// here they reach a little beyond the handbook's figures: cosine 1.19e-3 against 9e-4, arc sine
// 6.8e-5 at 0 against 5e-5), plus a rounding slack per type. A wrong fold or coefficient shows
// as an error far beyond them.

// Largest polynomial errors: [mode - 1].
constexpr double kSinErr[] = {2.4e-9, 1.65e-4};
constexpr double kCosErr[] = {2.4e-9, 1.19e-3};
constexpr double kTanRelErr[] = {2e-8, 9.6e-4};
constexpr double kAtanErr[] = {1.4e-8, 1.16e-5};
constexpr double kAsinErr = 6.8e-5;

struct Bound {
    const char* name;
    std::function<double(double)> lib;
    std::function<double(double, int)> ours; // (argument, mode)
    int mode;
    double lo, hi;   // the swept interval, both ends included
    double err;      // absolute, or relative when rel
    bool rel;
};

template <class T> struct Slack;
template <> struct Slack<double> {
    static constexpr double abs = 1e-13, rel = 1e-12, arg = 0;
};
// float also folds with pi rounded to float: an argument error up to about 2.4e-7, which the
// tangent turns into (1 + tan^2) times as much.
template <> struct Slack<float> {
    static constexpr double abs = 4e-7, rel = 1e-6, arg = 2.4e-7;
};

template <class T> std::vector<Bound> Bounds()
{
    using Tr = Trig<T>;
    auto m = [](int mode) { return typename Tr::PComputeMode(mode); };
    auto sin = [m](double x, int mode) { return double(Tr::sin(T(x), m(mode))); };
    auto cos = [m](double x, int mode) { return double(Tr::cos(T(x), m(mode))); };
    auto tan = [m](double x, int mode) { return double(Tr::tan(T(x), m(mode))); };
    auto atan = [m](double x, int mode) { return double(Tr::atan(T(x), m(mode))); };
    auto asin = [m](double x, int mode) { return double(Tr::asin(T(x), m(mode))); };
    auto acos = [m](double x, int mode) { return double(Tr::acos(T(x), m(mode))); };
    auto ls = [](double x) { return std::sin(double(T(x))); };
    auto lc = [](double x) { return std::cos(double(T(x))); };
    auto lt = [](double x) { return std::tan(double(T(x))); };
    auto la = [](double x) { return std::atan(double(T(x))); };
    auto las = [](double x) { return std::asin(double(T(x))); };
    auto lac = [](double x) { return std::acos(double(T(x))); };
    std::vector<Bound> b;
    for (int q = -4; q < 4; ++q) {
        const double lo = q * kPi / 2, hi = (q + 1) * kPi / 2;
        for (int mode : {1, 2}) {
            b.push_back({"sin", ls, sin, mode, lo, hi, kSinErr[mode - 1], false});
            b.push_back({"cos", lc, cos, mode, lo, hi, kCosErr[mode - 1], false});
        }
        // Octant by octant; the poles themselves are checked on their own.
        for (int o = 0; o < 2; ++o) {
            const double olo = lo + o * kPi / 4 + 1e-3, ohi = lo + (o + 1) * kPi / 4 - 1e-3;
            for (int mode : {1, 2})
                b.push_back({"tan", lt, tan, mode, olo, ohi, kTanRelErr[mode - 1], true});
        }
    }
    for (int mode : {1, 2}) {
        const double e = kAtanErr[mode - 1];
        b.push_back({"atan", la, atan, mode, -60, -1, e, false});
        b.push_back({"atan", la, atan, mode, -1, 1, e, false});
        b.push_back({"atan", la, atan, mode, 1, 60, e, false});
        b.push_back({"asin", las, asin, mode, -1, 0, kAsinErr, false});
        b.push_back({"asin", las, asin, mode, 0, 1, kAsinErr, false});
        b.push_back({"acos", lac, acos, mode, -1, 0, kAsinErr, false});
        b.push_back({"acos", lac, acos, mode, 0, 1, kAsinErr, false});
    }
    return b;
}

template <class T> void SweepAgainstLibrary()
{
    for (const Bound& b : Bounds<T>()) {
        const int n = 4000;
        double worst = 0, at = 0;
        for (int i = 0; i <= n; ++i) {
            const double x = b.lo + (b.hi - b.lo) * i / n;
            const double want = b.lib(x), got = b.ours(x, b.mode);
            double e = std::fabs(got - want);
            if (b.rel)
                e = std::max(0.0, e - (1 + want * want) * Slack<T>::arg) / std::fabs(want);
            if (!(e <= worst)) {
                worst = e;
                at = x;
            }
        }
        const double limit = b.err + (b.rel ? Slack<T>::rel : Slack<T>::abs);
        EXPECT_LE(worst, limit) << b.name << " mode " << b.mode << " on [" << b.lo << ", " << b.hi << "] worst at "
                                << at;
    }
}

TEST(TrigModes, DoubleWithinPolynomialError) { SweepAgainstLibrary<double>(); }
TEST(TrigModes, FloatWithinPolynomialError) { SweepAgainstLibrary<float>(); }

TEST(TrigModes, TwoArgumentArcTangentAroundTheCircle)
{
    for (int mode : {1, 2}) {
        const double err = kAtanErr[mode - 1] + 1e-13;
        for (int i = 0; i < 3600; ++i) {
            const double a = -kPi + (i + 0.5) * kPi / 1800;
            const double x = 3 * std::cos(a), y = 3 * std::sin(a);
            EXPECT_NEAR(Trig<double>::atan(x, y, Trig<double>::PComputeMode(mode)), std::atan2(y, x), err)
                << "direction " << a << " mode " << mode;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The folding's bounds are inclusive and tried in order; the sign of a zero shows which branch ran.

template <class T> void ExpectBranchesAtTheBounds()
{
    using Tr = Trig<T>;
    const T pi = T(kPi), half = T(kPi / 2), twoPi = T(2 * kPi);
    for (auto mode : {Tr::eFast, Tr::eFastest}) {
        EXPECT_EQ(Tr::sin(pi, mode), T(0));
        EXPECT_FALSE(std::signbit(Tr::sin(pi, mode))) << "pi belongs to the second quadrant";
        EXPECT_TRUE(std::signbit(Tr::sin(-pi, mode))) << "-pi belongs to the second negative quadrant";
        EXPECT_TRUE(std::signbit(Tr::sin(twoPi, mode))) << "2pi is folded, not handed to the library";
        EXPECT_EQ(Tr::tan(half, mode), std::numeric_limits<T>::infinity());
        EXPECT_EQ(Tr::tan(-half, mode), -std::numeric_limits<T>::infinity());
        EXPECT_EQ(Tr::tan(T(3 * kPi / 2), mode), std::numeric_limits<T>::infinity());
        EXPECT_EQ(Tr::tan(T(-3 * kPi / 2), mode), -std::numeric_limits<T>::infinity());
        EXPECT_EQ(Tr::atan(T(0), T(0), mode), T(0));
        EXPECT_EQ(Tr::atan(T(-1), T(0), mode), pi);
        EXPECT_EQ(Tr::atan(T(0), T(-1), mode), -half);
        EXPECT_EQ(Tr::acos(T(-1), mode), pi);
        EXPECT_TRUE(std::isnan(Tr::asin(T(2), mode)));
    }
    // cos(pi/2) in the low-order mode is the polynomial at pi/2 itself, a small positive value.
    const T a = half * half;
    EXPECT_EQ(Tr::cos(half, Tr::eFastest), a * (T(0.03705) * a - T(0.4967)) + T(1));
    EXPECT_EQ(Tr::atan(T(0), T(0), Tr::eStandard), T(0));
    EXPECT_EQ(Tr::atan(T(1), T(1), Tr::eStandard), T(kPi / 4));
    EXPECT_EQ(Tr::atan(T(-1), T(0), Tr::eStandard), pi);
}

TEST(TrigModes, FoldingBoundsDouble) { ExpectBranchesAtTheBounds<double>(); }
TEST(TrigModes, FoldingBoundsFloat) { ExpectBranchesAtTheBounds<float>(); }

TEST(TrigModes, BeyondTwoPiIsTheLibrary)
{
    for (auto mode : {Trig<double>::eFast, Trig<double>::eFastest}) {
        for (double x : {7.0, -7.0, 100.0, -6.2832}) {
            EXPECT_EQ(Trig<double>::sin(x, mode), std::sin(x)) << x;
            EXPECT_EQ(Trig<double>::cos(x, mode), std::cos(x)) << x;
            EXPECT_EQ(Trig<double>::tan(x, mode), std::tan(x)) << x;
            EXPECT_EQ(Trig<float>::sin(float(x), Trig<float>::PComputeMode(mode)), float(std::sin(double(float(x)))));
            EXPECT_EQ(Trig<float>::tan(float(x), Trig<float>::PComputeMode(mode)), float(std::tan(double(float(x)))));
        }
    }
    // Unknown modes are the library.
    EXPECT_EQ(Trig<double>::sin(1.0, Trig<double>::PComputeMode(7)), std::sin(1.0));
    EXPECT_TRUE(std::isnan(Trig<double>::sin(std::nan(""), Trig<double>::eFast)));
    EXPECT_TRUE(std::isnan(Trig<double>::cos(std::nan(""), Trig<double>::eFast)));
}

// ---------------------------------------------------------------------------------------------
// The int instance: whole radians, pi truncated to 3 and every coefficient below 1 to 0.

TEST(TrigInt, WholeRadians)
{
    using Ti = Trig<int>;
    struct Case {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"acos(-1) = pi", Ti::acos(-1, Ti::eFast), 3},
        {"atan(-1, 0) = pi", Ti::atan(-1, 0, Ti::eFast), 3},
        {"atan(0, 5) = pi/2", Ti::atan(0, 5, Ti::eFastest), 1},
        {"sin(1): f(1)", Ti::sin(1, Ti::eFast), 1},
        {"sin(2): f(3 - 2)", Ti::sin(2, Ti::eFast), 1},
        {"sin(3): f(0)", Ti::sin(3, Ti::eFast), 0},
        {"sin(4): -f(1)", Ti::sin(4, Ti::eFast), -1},
        {"sin(-2)", Ti::sin(-2, Ti::eFastest), -1},
        {"cos(0)", Ti::cos(0, Ti::eFast), 1},
        {"cos(3): -f(0)", Ti::cos(3, Ti::eFast), -1},
        {"cos(6): f(0)", Ti::cos(6, Ti::eFastest), 1},
        {"sin(7) library, truncated", Ti::sin(7, Ti::eFast), 0},
        {"cos(INT_MIN) library", Ti::cos(INT_MIN, Ti::eFast), int(std::cos(double(INT_MIN)))},
        {"tan(1): 1/f(0)", Ti::tan(1, Ti::eFast), INT_MAX},
        {"tan(-1)", Ti::tan(-1, Ti::eFast), -INT_MAX},
        {"tan(4)", Ti::tan(4, Ti::eFastest), INT_MAX},
        {"tan(-4)", Ti::tan(-4, Ti::eFastest), -INT_MAX},
        {"atan(5) mode 1", Ti::atan(5, Ti::eFast), 1},
        {"atan(5) mode 2: the low form is 0", Ti::atan(5, Ti::eFastest), 1},
        {"atan(-1) mode 2", Ti::atan(-1, Ti::eFastest), -1},
        {"asin(0): 1 - trunc(sqrt 1)", Ti::asin(0, Ti::eFast), 0},
        {"asin(1)", Ti::asin(1, Ti::eFast), 1},
        {"asin(-1)", Ti::asin(-1, Ti::eFast), -1},
        {"asin(5): NaN root is 0", Ti::asin(5, Ti::eFast), 1},
        {"atan(-1, INT_MIN): quotient saturates", Ti::atan(-1, INT_MIN, Ti::eFast), 1 - 3},
        {"atan2 library truncates", Ti::atan(1, 1, Ti::eStandard), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // No trap anywhere at the extremes.
    for (int v : {INT_MIN, INT_MIN + 1, -7, 7, INT_MAX}) {
        for (auto mode : {Ti::eStandard, Ti::eFast, Ti::eFastest}) {
            (void)Ti::sin(v, mode);
            (void)Ti::cos(v, mode);
            (void)Ti::tan(v, mode);
            (void)Ti::asin(v, mode);
            (void)Ti::acos(v, mode);
            (void)Ti::atan(v, mode);
            (void)Ti::atan(v, -1, mode);
            (void)Ti::atan(-1, v, mode);
        }
        (void)Ti::scos(v);
        (void)Ti::hcos(v);
        (void)Ti::dcos(v);
        (void)Ti::AngleDiff360(v, INT_MIN);
    }
}

// ---------------------------------------------------------------------------------------------
// Identities and degree helpers

TEST(TrigIdentities, DoubleAndInt)
{
    using Td = Trig<double>;
    EXPECT_DOUBLE_EQ(Td::scos(0.6), 0.8);
    EXPECT_DOUBLE_EQ(Td::csin(0.8), 0.6);
    EXPECT_DOUBLE_EQ(Td::dcos(0.5), -0.5);
    EXPECT_DOUBLE_EQ(Td::dsin(0.6, 0.8), 0.96);
    EXPECT_DOUBLE_EQ(Td::hcos(0.0), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(Td::hsin(-1.0), 1.0);
    const double sa = std::sin(0.3), ca = std::cos(0.3), sb = std::sin(1.1), cb = std::cos(1.1);
    EXPECT_NEAR(Td::sin_sum(sa, ca, sb, cb), std::sin(1.4), 1e-15);
    EXPECT_NEAR(Td::sin_diff(sa, ca, sb, cb), std::sin(-0.8), 1e-15);
    EXPECT_NEAR(Td::cos_sum(sa, ca, sb, cb), std::cos(1.4), 1e-15);
    EXPECT_NEAR(Td::cos_diff(sa, ca, sb, cb), std::cos(-0.8), 1e-15);
    // int: the root truncated, an impossible root 0.
    using Ti = Trig<int>;
    EXPECT_EQ(Ti::scos(0), 1);
    EXPECT_EQ(Ti::hcos(0), 0);
    EXPECT_EQ(Ti::hcos(1), 1);
    EXPECT_EQ(Ti::hsin(-1), 1);
    EXPECT_EQ(Ti::scos(2), 0);
    EXPECT_EQ(Ti::dcos(3), 17);
}

TEST(TrigDegrees, DegMinSecAndAngleDiff)
{
    struct Case {
        double value, d, m, s;
    };
    const Case cases[] = {
        {12.5, 12, 30, 0}, {-0.25, -1, 45, 0}, {-1.5, -2, 30, 0}, {0.0, 0, 0, 0}, {10.75, 10, 45, 0},
    };
    for (const Case& c : cases) {
        double d, m, s;
        Trig<double>::DegToDegMinSec(c.value, d, m, s);
        EXPECT_EQ(d, c.d) << c.value;
        EXPECT_EQ(m, c.m) << c.value;
        EXPECT_EQ(s, c.s) << c.value;
        float df, mf, sf;
        Trig<float>::DegToDegMinSec(float(c.value), df, mf, sf);
        EXPECT_EQ(df, float(c.d));
        EXPECT_EQ(mf, float(c.m));
        EXPECT_EQ(sf, float(c.s));
    }
    int d = 9, m = 9, s = 9;
    Trig<int>::DegToDegMinSec(-7, d, m, s);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);

    EXPECT_EQ(Trig<double>::AngleDiff360(350, 10), 20);
    EXPECT_EQ(Trig<double>::AngleDiff360(10, 350), 20);
    EXPECT_EQ(Trig<double>::AngleDiff360(10, 10), 0);
    EXPECT_EQ(Trig<double>::AngleDiff360(0, 180), 180);
    EXPECT_EQ(Trig<int>::AngleDiff360(350, 10), 20);
    EXPECT_EQ(Trig<float>::AngleDiff360(90.5f, 0.25f), 90.25f);
}

// ---------------------------------------------------------------------------------------------
// Trigi: 16.16 fixed point.

TEST(Trigi, WorkedValues)
{
    struct Case {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"sin(pi/2)", Trigi::sin(102944), 65538},
        {"cos(pi/2)", Trigi::cos(102944), -1},
        {"cos(0)", Trigi::cos(0), 65536},
        {"atan(1), reciprocal branch", Trigi::atan(65536), 51472},
        {"asin(0)", Trigi::asin(0), 5},
        {"acos(1)", Trigi::acos(65536), 0},
        {"asin(1)", Trigi::asin(65536), 102944},
        {"asin beyond 1 is clamped", Trigi::asin(70000), 102944},
        {"asin below -1", Trigi::asin(-70000), -102944},
        {"acos below -1", Trigi::acos(-70000), 205887},
        {"atan(0, -5): y first", Trigi::atan(0, -5), 205887},
        {"atan(-5, 0)", Trigi::atan(-5, 0), -102944},
        {"atan(5, 0)", Trigi::atan(5, 0), 102944},
        {"atan(0, 5)", Trigi::atan(0, 5), 0},
        {"atan(1, 1)", Trigi::atan(1, 1), 51472},
        {"atan(-1, -1)", Trigi::atan(-1, -1), 51472 - 205887},
        {"atan(1, -1)", Trigi::atan(1, -1), 205887 - 51472},
        {"atan(-1, 1)", Trigi::atan(-1, 1), -51472},
        {"sin(pi)", Trigi::sin(205887), 0},
        {"sin(-pi/2)", Trigi::sin(-102944), -65538},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Trigi, AgainstDouble)
{
    // The low-order forms' errors in 1/65536 units, plus the fixed point's own rounding.
    for (int a = -411775; a <= 411775; a += 97) {
        const double x = a / 65536.0;
        EXPECT_NEAR(Trigi::sin(a), 65536 * std::sin(x), 65536 * kSinErr[1] + 4) << a;
        EXPECT_NEAR(Trigi::cos(a), 65536 * std::cos(x), 65536 * kCosErr[1] + 4) << a;
        const double t = std::tan(x);
        if (std::fabs(std::cos(x)) > 0.05) {
            // The folded angle is off by up to a unit, which the slope 1 + t^2 magnifies.
            EXPECT_NEAR(Trigi::tan(a), 65536 * t, 65536 * kTanRelErr[1] * std::fabs(t) + 2 * (1 + t * t) + 8) << a;
        }
    }
    for (int v = -65536; v <= 65536; v += 17) {
        const double x = v / 65536.0;
        EXPECT_NEAR(Trigi::asin(v), 65536 * std::asin(x), 65536 * kAsinErr + 4) << v;
        EXPECT_NEAR(Trigi::acos(v), 65536 * std::acos(x), 65536 * kAsinErr + 4) << v;
    }
    for (int v = -4000000; v <= 4000000; v += 331)
        EXPECT_NEAR(Trigi::atan(v), 65536 * std::atan(v / 65536.0), 65536 * kAtanErr[1] + 4) << v;
    for (int i = 0; i < 3600; ++i) {
        const double a = -kPi + (i + 0.5) * kPi / 1800;
        const int x = int(std::lround(1e6 * std::cos(a))), y = int(std::lround(1e6 * std::sin(a)));
        EXPECT_NEAR(Trigi::atan(y, x), 65536 * std::atan2(double(y), double(x)), 8) << a;
    }
    // Beyond 2pi the remainder is folded.
    EXPECT_EQ(Trigi::sin(411775 + 1000), Trigi::sin(1000));
    EXPECT_EQ(Trigi::sin(-411775 - 1000), Trigi::sin(-1000));
    EXPECT_EQ(Trigi::cos(-411775 - 1000), Trigi::cos(1000));
}

TEST(Trigi, NoTrapAtTheExtremes)
{
    // The tangent at the poles is a saturated reciprocal, with the sign of the branch.
    EXPECT_EQ(Trigi::tan(102944), INT_MAX);
    EXPECT_EQ(Trigi::tan(-102944), -INT_MAX);
    EXPECT_EQ(Trigi::tan(308831), INT_MAX);
    EXPECT_EQ(Trigi::tan(-308831), -INT_MAX);
    EXPECT_GT(Trigi::tan(102944 - 1), 1 << 28) << "a near-pole reciprocal saturates, it does not wrap";
    // Steep directions saturate their ratio and stay near +-pi/2.
    EXPECT_NEAR(Trigi::atan(INT_MAX, 1), 102944, 4);
    EXPECT_NEAR(Trigi::atan(INT_MIN, 1), -102944, 4);
    EXPECT_NEAR(Trigi::atan(INT_MIN, -1), -102944, 4);
    EXPECT_NEAR(Trigi::atan(1, INT_MIN), 205887, 4);
    EXPECT_NEAR(Trigi::atan(INT_MAX), 102944, 4);
    EXPECT_NEAR(Trigi::atan(INT_MIN), -102944, 4);
    for (int v : {INT_MIN, INT_MIN + 1, INT_MAX, -411776, 411776}) {
        (void)Trigi::sin(v);
        (void)Trigi::cos(v);
        (void)Trigi::tan(v);
        (void)Trigi::asin(v);
        (void)Trigi::acos(v);
        (void)Trigi::atan(v, v);
    }
}

} // namespace

} // namespace Trig_test
} // namespace

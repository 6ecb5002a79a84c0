/*
 * Maps a progress value to an eased one and turns that into a weight that falls from 1 to 0.
 * easingFunction limits the progress to 0..1, checks the curve number and calls
 * tweenEasingFunction, which picks the curve from a table of function pointers. Every curve starts
 * at 0 and ends at 1, up to rounding, and the in-out forms pass through 0.5 at t = 0.5. The curves
 * do not check their own range, and no state is kept between calls.
 */
#include <Sphere/EasingFunctions.h>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Elastic curves: period 0.4, amplitude 1, so the phase shift is a quarter period.
constexpr double kElasticPeriod = 0.4;
constexpr double kElasticShift = 0.1;
// Back curves: the overshoot s and, for the in-out form, s * 1.525 (each written as s + 1 and s).
constexpr double kBack = 1.70158;
constexpr double kBackInOut = 2.5949095;
// Must equal the number of entries in kCurve; both range checks below rely on it.
constexpr unsigned kCurves = 31;

// Four parabolic arcs of factor 7.5625 whose knees lie at 1, 2, 2.5 and 2.625 over 2.75.
double Bounce(double x)
{
    if (x < 0.36363636363636365)
        return 7.5625 * x * x;
    // The arcs meet at height 1: at x = 1 / 2.75 the first gives 7.5625 * 0.1322 = 1 and this one
    // 7.5625 * 0.0331 + 0.75 = 1. The constant added is the lowest point of each arc.
    if (x < 0.7272727272727273) {
        const double y = x - 0.5454545454545454;
        return 7.5625 * y * y + 0.75;
    }
    if (x < 0.9090909090909091) {
        const double y = x - 0.8181818181818182;
        return 7.5625 * y * y + 0.9375;
    }
    const double y = x - 0.9545454545454546;
    return 7.5625 * y * y + 0.984375;
}

} // namespace

double EasingFunctions::Tween_LinearEasing(double t) { return t; }
double EasingFunctions::Tween_QuadraticInEasing(double t) { return t * t; }
double EasingFunctions::Tween_QuadraticOutEasing(double t) { return t * (2.0 - t); }
// The second half is the first one turned about the point (0.5, 0.5): t = 0.25 gives 0.125 and t =
// 0.75 gives 0.875.
double EasingFunctions::Tween_QuadraticInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * k * k;
    const double j = k - 1.0;
    return -0.5 * (j * (j - 2.0) - 1.0);
}
double EasingFunctions::Tween_CubicInEasing(double t) { return t * t * t; }
double EasingFunctions::Tween_CubicOutEasing(double t)
{
    const double u = t - 1.0;
    return u * u * u + 1.0;
}
double EasingFunctions::Tween_CubicInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * k * k * k;
    // Shifting by 2 makes j run from -1 to 0, so the odd power is negative and rises to 0: t =
    // 0.75 gives j = -0.5 and 0.5 * (-0.125 + 2) = 0.9375.
    const double j = k - 2.0;
    return 0.5 * (j * j * j + 2.0);
}
double EasingFunctions::Tween_QuarticInEasing(double t) { return t * t * t * t; }
double EasingFunctions::Tween_QuarticOutEasing(double t)
{
    const double u = t - 1.0;
    // An even power loses the sign of u, so it is subtracted from 1 here, where the cubic and
    // quintic forms add theirs.
    return 1.0 - u * u * u * u;
}
double EasingFunctions::Tween_QuarticInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * k * k * k * k;
    const double j = k - 2.0;
    return -0.5 * (j * j * j * j - 2.0);
}
double EasingFunctions::Tween_QuinticInEasing(double t) { return t * t * t * t * t; }
double EasingFunctions::Tween_QuinticOutEasing(double t)
{
    const double u = t - 1.0;
    return u * u * u * u * u + 1.0;
}
double EasingFunctions::Tween_QuinticInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * k * k * k * k * k;
    const double j = k - 2.0;
    return 0.5 * (j * j * j * j * j + 2.0);
}
double EasingFunctions::Tween_SinusoidalInEasing(double t) { return 1.0 - std::cos(t * kPi * 0.5); }
double EasingFunctions::Tween_SinusoidalOutEasing(double t) { return std::sin(t * kPi * 0.5); }
double EasingFunctions::Tween_SinusoidalInOutEasing(double t) { return 0.5 * (1.0 - std::cos(kPi * t)); }
// The power alone would give 1/1024 at t = 0, not 0, so the start is returned exactly.
double EasingFunctions::Tween_ExponentialInEasing(double t) { return t == 0.0 ? 0.0 : std::pow(1024.0, t - 1.0); }
// Without the test the curve would stop at 1 - 1/1024 = 0.999.
double EasingFunctions::Tween_ExponentialOutEasing(double t) { return t == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t); }
double EasingFunctions::Tween_ExponentialInOutEasing(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * std::pow(1024.0, k - 1.0);
    return 0.5 * (2.0 - std::pow(2.0, -10.0 * (k - 1.0)));
}
// Needs t within -1..1: beyond that the root of a negative number gives NaN. easingFunction
// ensures this by its clamp.
double EasingFunctions::Tween_CircularInEasing(double t) { return 1.0 - std::sqrt(1.0 - t * t); }
double EasingFunctions::Tween_CircularOutEasing(double t)
{
    const double u = t - 1.0;
    return std::sqrt(1.0 - u * u);
}
double EasingFunctions::Tween_CircularInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return -0.5 * (std::sqrt(1.0 - k * k) - 1.0);
    const double j = k - 2.0;
    return 0.5 * (std::sqrt(1.0 - j * j) + 1.0);
}
double EasingFunctions::Tween_ElasticInEasing(double t)
{
    // At t = 0 the formula would give -1/1024, as the sine is 1 there; the test makes the start
    // exact.
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    const double u = t - 1.0;
    return -std::pow(2.0, 10.0 * u) * std::sin(2.0 * kPi * (u - kElasticShift) / kElasticPeriod);
}
double EasingFunctions::Tween_ElasticOutEasing(double t)
{
    if (t == 0.0)
        return 0.0;
    // Here it is the end that the formula misses, by 1/1024 above 1.
    if (t == 1.0)
        return 1.0;
    return std::pow(2.0, -10.0 * t) * std::sin(2.0 * kPi * (t - kElasticShift) / kElasticPeriod) + 1.0;
}
double EasingFunctions::Tween_ElasticInOutEasing(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    // Both halves share a and the sine. At t = 0.5, a is 0 and s is -1, so either branch gives 0.5
    // and the halves join.
    const double a = 2.0 * t - 1.0;
    const double s = std::sin(2.0 * kPi * (a - kElasticShift) / kElasticPeriod);
    if (2.0 * t < 1.0)
        return -0.5 * std::pow(2.0, 10.0 * a) * s;
    return 0.5 * std::pow(2.0, -10.0 * a) * s + 1.0;
}
// Dips below 0 until t = kBack / (kBack + 1), about 0.63: t = 0.5 gives about -0.088. Callers must
// accept values outside 0..1.
double EasingFunctions::Tween_BackInEasing(double t) { return t * t * ((kBack + 1.0) * t - kBack); }
double EasingFunctions::Tween_BackOutEasing(double t)
{
    const double u = t - 1.0;
    return u * u * ((kBack + 1.0) * u + kBack) + 1.0;
}
double EasingFunctions::Tween_BackInOutEasing(double t)
{
    const double k = 2.0 * t;
    if (k < 1.0)
        return 0.5 * k * k * ((kBackInOut + 1.0) * k - kBackInOut);
    const double j = k - 2.0;
    return 0.5 * (j * j * ((kBackInOut + 1.0) * j + kBackInOut) + 2.0);
}
// The out curve read backwards and upside down, so the small bounces come first.
double EasingFunctions::Tween_BounceInEasing(double t) { return 1.0 - Bounce(1.0 - t); }
double EasingFunctions::Tween_BounceOutEasing(double t) { return Bounce(t); }
double EasingFunctions::Tween_BounceInOutEasing(double t)
{
    if (t < 0.5)
        return 0.5 * (1.0 - Bounce(1.0 - 2.0 * t));
    return 0.5 * Bounce(2.0 * t - 1.0) + 0.5;
}

// Calls the curve with t as given, without clamping.
double EasingFunctions::tweenEasingFunction(double t, ICameraView::easingType type)
{
    // In the order of ICameraView::easingType.
    static double (*const kCurve[kCurves])(double) = {
        Tween_LinearEasing,          Tween_QuadraticInEasing,    Tween_QuadraticOutEasing,
        Tween_QuadraticInOutEasing,  Tween_CubicInEasing,        Tween_CubicOutEasing,
        Tween_CubicInOutEasing,      Tween_QuarticInEasing,      Tween_QuarticOutEasing,
        Tween_QuarticInOutEasing,    Tween_QuinticInEasing,      Tween_QuinticOutEasing,
        Tween_QuinticInOutEasing,    Tween_SinusoidalInEasing,   Tween_SinusoidalOutEasing,
        Tween_SinusoidalInOutEasing, Tween_ExponentialInEasing,  Tween_ExponentialOutEasing,
        Tween_ExponentialInOutEasing, Tween_CircularInEasing,    Tween_CircularOutEasing,
        Tween_CircularInOutEasing,   Tween_ElasticInEasing,      Tween_ElasticOutEasing,
        Tween_ElasticInOutEasing,    Tween_BackInEasing,         Tween_BackOutEasing,
        Tween_BackInOutEasing,       Tween_BounceInEasing,       Tween_BounceOutEasing,
        Tween_BounceInOutEasing,
    };
    // A negative value turns into a huge unsigned one, so a single comparison rejects both ends;
    // an unknown type then falls back to the linear curve.
    const unsigned index = static_cast<unsigned>(type);
    return index < kCurves ? kCurve[index](t) : t;
}

double EasingFunctions::easingFunction(double x, int type)
{
    if (x < 0.0)
        x = 0.0;
    // Written so that NaN, which fails both comparisons, ends up as 1 and not in a curve.
    x = x < 1.0 ? x : 1.0;
    // An unknown number gets its own falloff, not the linear fallback of tweenEasingFunction: x =
    // 0.5 gives 1 - 0.0625 = 0.9375.
    if (static_cast<unsigned>(type) >= kCurves)
        return 1.0 - x * x * x * x;
    return 1.0 - tweenEasingFunction(x, static_cast<ICameraView::easingType>(type));
}

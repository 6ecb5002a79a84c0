// The easing curves: the reference points of the curve table, the ends of every curve and the
// selector's and the complementary form's handling of types outside the table.
#include <Sphere/EasingFunctions.h>
#include <gtest/gtest.h>
#include <cmath>

namespace {
namespace EasingFunctions_test {

// Takes the type as a plain int so that a test can ask for numbers that have no enumerator, such
// as 31 or -1, and puts it before t, the reverse of the selector's own order.
double Curve(int type, double t) { return EasingFunctions::tweenEasingFunction(t, static_cast<ICameraView::easingType>(type)); }

// Each row names its curve by enumerator, so this test ties the names to formulas, while
// QuartersOfEveryCurve ties the raw numbers to them.
TEST(EasingCurves, ReferencePoints)
{
    struct Case {
        int type;
        double t;
        double expected;
    };
    // The bounce-out rows at 0.1, 0.5, 0.8 and 0.95 fall into the four different arcs of that
    // curve, which change at 1/2.75, 2/2.75 and 2.5/2.75. At 0.5 the second arc gives 7.5625 *
    // (0.5 - 1.5/2.75)^2 + 0.75 = 0.765625. Bounce-in mirrors it, 1 - 0.765625 = 0.234375, and
    // bounce-in-out at 0.25 is half of that, 0.1171875.
    const Case cases[] = {
        {ICameraView::EasingLinear, 0.3, 0.3},
        {ICameraView::EasingQuadraticIn, 0.5, 0.25},
        {ICameraView::EasingQuadraticOut, 0.5, 0.75},
        {ICameraView::EasingQuadraticInOut, 0.75, 0.875},
        {ICameraView::EasingCubicInOut, 0.25, 0.0625},
        {ICameraView::EasingQuarticInOut, 0.75, 0.96875},
        {ICameraView::EasingQuinticOut, 0.5, 0.96875},
        {ICameraView::EasingSinusoidalInOut, 0.5, 0.5},
        {ICameraView::EasingExponentialIn, 0.5, 0.03125},
        {ICameraView::EasingExponentialOut, 0.5, 0.96875},
        {ICameraView::EasingExponentialInOut, 0.25, 0.015625},
        {ICameraView::EasingCircularOut, 1.0, 1.0},
        {ICameraView::EasingElasticInOut, 0.5, 0.5},
        {ICameraView::EasingBackIn, 0.5, -0.0876975},
        {ICameraView::EasingBounceOut, 0.5, 0.765625},
        {ICameraView::EasingBounceIn, 0.5, 0.234375},
        {ICameraView::EasingBounceInOut, 0.25, 0.1171875},
        {ICameraView::EasingBounceOut, 0.1, 0.075625},
        {ICameraView::EasingBounceOut, 0.8, 0.94},
        {ICameraView::EasingBounceOut, 0.95, 0.98453125},
        // One point inside each curve that the ends alone do not pin.
        {ICameraView::EasingCubicIn, 0.3, 0.027},
        {ICameraView::EasingCubicOut, 0.3, 0.657},
        {ICameraView::EasingCubicInOut, 0.7, 0.892},
        {ICameraView::EasingQuarticIn, 0.3, 0.0081},
        {ICameraView::EasingQuarticOut, 0.3, 0.7599},
        {ICameraView::EasingQuinticIn, 0.3, 0.00243},
        {ICameraView::EasingQuinticInOut, 0.3, 0.03888},
        {ICameraView::EasingQuinticInOut, 0.7, 0.96112},
        {ICameraView::EasingSinusoidalIn, 0.3, 0.10899347581163},
        {ICameraView::EasingSinusoidalOut, 0.3, 0.45399049973955},
        {ICameraView::EasingCircularIn, 0.3, 0.04606079858305},
        {ICameraView::EasingCircularOut, 0.3, 0.71414284285429},
        {ICameraView::EasingCircularInOut, 0.3, 0.1},
        {ICameraView::EasingCircularInOut, 0.7, 0.9},
        {ICameraView::EasingElasticIn, 0.35, -0.0078125},
        {ICameraView::EasingElasticOut, 0.35, 0.9375},
        {ICameraView::EasingBackOut, 0.3, 0.90713226},
        {ICameraView::EasingBackInOut, 0.3, -0.078833484},
        {ICameraView::EasingBackInOut, 0.7, 1.078833484},
    };
    // Some expected values are typed rounded to 14 decimals, so they are compared within 1e-9; the
    // message names the row, since the rows share this one check.
    for (const Case& c : cases)
        EXPECT_NEAR(Curve(c.type, c.t), c.expected, 1e-9) << "type " << c.type << " at " << c.t;
}

TEST(EasingCurves, EveryCurveRunsFromZeroToOne)
{
    // An exponential curve needs its ends handled apart: 2^(10 * (t - 1)) at t = 0 is
    // 0.0009765625, far outside the 1e-12 allowed here. The tolerance only covers rounding, such
    // as a cosine of half pi that is not exactly 0.
    for (int type = 0; type <= 30; ++type) {
        EXPECT_NEAR(Curve(type, 0.0), 0.0, 1e-12) << type;
        EXPECT_NEAR(Curve(type, 1.0), 1.0, 1e-12) << type;
    }
}

TEST(EasingCurves, OvershootAndNoClamping)
{
    // The back curves leave 0..1 on their way; nothing clamps t in the selector.
    EXPECT_LT(Curve(ICameraView::EasingBackIn, 0.5), 0.0);
    // Back-out mirrors back-in: 1 - BackIn(0.3) = 1 + 0.0802, so the curve passes its target
    // before it settles at 1.
    EXPECT_GT(Curve(ICameraView::EasingBackOut, 0.7), 1.0);
    // The circular curve takes the root of 1 - t * t, here 1 - 2.25, which is negative and gives
    // NaN. A t clamped to 1 would give 1 instead.
    EXPECT_TRUE(std::isnan(Curve(ICameraView::EasingCircularIn, 1.5)));
}

TEST(EasingCurves, TypesOutsideTheTable)
{
    // One past the last type and one before the first both act as linear, so t comes back exactly.
    EXPECT_EQ(Curve(31, 0.3), 0.3);
    EXPECT_EQ(Curve(-1, 0.3), 0.3);
    // The complementary form returns 1 minus the curve and, unlike the selector, clamps t first:
    // 2.0 counts as 1 and gives 0, where the unclamped square would give 1 - 4 = -3.
    EXPECT_EQ(EasingFunctions::easingFunction(2.0, ICameraView::EasingQuadraticIn), 0.0);
    EXPECT_EQ(EasingFunctions::easingFunction(-1.0, ICameraView::EasingQuadraticInOut), 1.0);
    // An unknown type does not fall back to linear here, which would give 0.5. The answer is 1 -
    // 0.5^4 = 0.9375, the complement of the quartic-in curve, so the two entry points must keep
    // different defaults.
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, 40), 0.9375);
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, -2), 0.9375);
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, ICameraView::EasingQuadraticIn), 0.75);
}

// Every curve at a quarter, a half and three quarters, computed apart from this code (a short
// Python script over the curve formulas) and typed in here.
TEST(EasingCurves, QuartersOfEveryCurve)
{
    struct Case {
        int type;
        double at[3];
    };
    // Entries such as 1.1481063742006436e-17 or 0.49999999999999994 are the rounding left by
    // double arithmetic and stand for 0 and 0.5; the 1e-12 tolerance below makes the difference
    // harmless.
    const Case cases[] = {
        { 0, {0.25, 0.5, 0.75}},
        { 1, {0.0625, 0.25, 0.5625}},
        { 2, {0.4375, 0.75, 0.9375}},
        { 3, {0.125, 0.5, 0.875}},
        { 4, {0.015625, 0.125, 0.421875}},
        { 5, {0.578125, 0.875, 0.984375}},
        { 6, {0.0625, 0.5, 0.9375}},
        { 7, {0.00390625, 0.0625, 0.31640625}},
        { 8, {0.68359375, 0.9375, 0.99609375}},
        { 9, {0.03125, 0.5, 0.96875}},
        {10, {0.0009765625, 0.03125, 0.2373046875}},
        {11, {0.7626953125, 0.96875, 0.9990234375}},
        {12, {0.015625, 0.5, 0.984375}},
        {13, {0.07612046748871326, 0.2928932188134524, 0.6173165676349102}},
        {14, {0.3826834323650898, 0.7071067811865475, 0.9238795325112867}},
        {15, {0.1464466094067262, 0.49999999999999994, 0.8535533905932737}},
        {16, {0.005524271728019903, 0.03125, 0.1767766952966369}},
        {17, {0.8232233047033631, 0.96875, 0.99447572827198}},
        {18, {0.015625, 0.5, 0.984375}},
        {19, {0.031754163448145745, 0.1339745962155614, 0.3385621722338523}},
        {20, {0.6614378277661477, 0.8660254037844386, 0.9682458365518543}},
        {21, {0.0669872981077807, 0.5, 0.9330127018922193}},
        {22, {0.0039062499999999952, 1.1481063742006436e-17, -0.12500000000000003}},
        {23, {1.125, 1.0, 0.99609375}},
        {24, {5.740531871003218e-18, 0.5, 1.0}},
        {25, {-0.06413656250000001, -0.08769750000000004, 0.1825903124999999}},
        {26, {0.8174096875000001, 1.0876975, 1.0641365625}},
        {27, {-0.09968184375, 0.5, 1.09968184375}},
        {28, {0.02734375, 0.234375, 0.52734375}},
        {29, {0.47265625, 0.765625, 0.97265625}},
        {30, {0.1171875, 0.5, 0.8828125}},
    };
    const double ts[3] = {0.25, 0.5, 0.75};
    // Stops the test when a row is dropped or added, so the table cannot lose a curve unnoticed.
    // The count matches the types 0 to 30 that EveryCurveRunsFromZeroToOne walks.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), 31u);
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Curve(c.type, ts[i]), c.at[i], 1e-12) << "type " << c.type << " at " << ts[i];
}

} // namespace EasingFunctions_test
} // namespace

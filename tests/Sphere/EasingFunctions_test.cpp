// The easing curves: the reference points of the curve table, the ends of every curve and the
// selector's and the complementary form's handling of types outside the table.
#include <Sphere/EasingFunctions.h>
#include <gtest/gtest.h>
#include <cmath>

namespace {
namespace EasingFunctions_test {

double Curve(int type, double t) { return EasingFunctions::tweenEasingFunction(t, static_cast<ICameraView::easingType>(type)); }

TEST(EasingCurves, ReferencePoints)
{
    struct Case {
        int type;
        double t;
        double expected;
    };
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
    for (const Case& c : cases)
        EXPECT_NEAR(Curve(c.type, c.t), c.expected, 1e-9) << "type " << c.type << " at " << c.t;
}

TEST(EasingCurves, EveryCurveRunsFromZeroToOne)
{
    for (int type = 0; type <= 30; ++type) {
        EXPECT_NEAR(Curve(type, 0.0), 0.0, 1e-12) << type;
        EXPECT_NEAR(Curve(type, 1.0), 1.0, 1e-12) << type;
    }
}

TEST(EasingCurves, OvershootAndNoClamping)
{
    // The back curves leave 0..1 on their way; nothing clamps t in the selector.
    EXPECT_LT(Curve(ICameraView::EasingBackIn, 0.5), 0.0);
    EXPECT_GT(Curve(ICameraView::EasingBackOut, 0.7), 1.0);
    EXPECT_TRUE(std::isnan(Curve(ICameraView::EasingCircularIn, 1.5)));
}

TEST(EasingCurves, TypesOutsideTheTable)
{
    EXPECT_EQ(Curve(31, 0.3), 0.3);
    EXPECT_EQ(Curve(-1, 0.3), 0.3);
    EXPECT_EQ(EasingFunctions::easingFunction(2.0, ICameraView::EasingQuadraticIn), 0.0);
    EXPECT_EQ(EasingFunctions::easingFunction(-1.0, ICameraView::EasingQuadraticInOut), 1.0);
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, 40), 0.9375);
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, -2), 0.9375);
    EXPECT_EQ(EasingFunctions::easingFunction(0.5, ICameraView::EasingQuadraticIn), 0.75);
}

} // namespace EasingFunctions_test
} // namespace

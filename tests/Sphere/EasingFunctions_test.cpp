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

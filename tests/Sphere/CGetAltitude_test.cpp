// The altitude profile of an arc flight: its maximum, the pan and static curves with their end
// limits, and the states before set-up, after termination and after a refused set-up.
#include <Sphere/CGetAltitude.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace CGetAltitude_test {

const double kPi = 3.14159265358979323846;

TEST(CGetAltitude, QuarterArcClimbsBelowItsCappedMaximum)
{
    CGetAltitude profile;
    ASSERT_TRUE(profile.FlyInit(kPi / 2, 0.0, 0.0, 2000000.0));
    // The arc alone would allow about 3,523,783 m.
    EXPECT_DOUBLE_EQ(2000000.0, profile.m_maxAltitude);
    struct {
        double t;
        double altitude;
    } const cases[] = {{0.0, 0.0}, {0.25, 1703323.0}, {0.5, 1917083.0}, {0.75, 1703323.0}, {1.0, 0.0}};
    for (const auto& c : cases) {
        double altitude = -1.0;
        EXPECT_TRUE(profile.GetAltitude(c.t, altitude));
        EXPECT_NEAR(c.altitude, altitude, 1.0) << "t " << c.t;
    }
}

TEST(CGetAltitude, EndsAreHeldAtTheirAltitudesAndTheMaximumNeverPassed)
{
    CGetAltitude profile;
    // An end above what the arc allows raises the maximum to it.
    ASSERT_TRUE(profile.FlyInit(0.01, 1000.0, 90000.0, 50000.0));
    EXPECT_DOUBLE_EQ(90000.0, profile.m_maxAltitude);
    double altitude = 0.0;
    ASSERT_TRUE(profile.GetAltitude(0.0, altitude));
    EXPECT_GE(altitude, 1000.0);
    ASSERT_TRUE(profile.GetAltitude(1.0, altitude));
    EXPECT_DOUBLE_EQ(90000.0, altitude);
    for (double t = 0.0; t <= 1.0; t += 0.05) {
        ASSERT_TRUE(profile.GetAltitude(t, altitude));
        EXPECT_LE(altitude, profile.m_maxAltitude) << "t " << t;
    }

    // About 5 km of arc: a half cosine between the ends.
    ASSERT_TRUE(profile.FlyInit(0.0008, 1000.0, 3000.0, 2000000.0));
    ASSERT_TRUE(profile.GetAltitude(0.5, altitude));
    EXPECT_NEAR(2000.0, altitude, 1e-6);
    double raw = 0.0;
    profile.GetAltitude_StaticPos(0.25, raw);
    EXPECT_NEAR(1000.0 + (1.0 - std::cos(kPi / 4)) / 2 * 2000.0, raw, 1e-6);
}

TEST(CGetAltitude, NoProfileGivesZeroAndFalse)
{
    CGetAltitude profile;
    double altitude = -1.0;
    EXPECT_FALSE(profile.GetAltitude(0.5, altitude));
    EXPECT_EQ(0.0, altitude);
    EXPECT_FALSE(profile.FlyTerminate());

    ASSERT_TRUE(profile.FlyInit(kPi, 10.0, 20.0, 2000000.0));
    EXPECT_TRUE(profile.FlyTerminate());
    altitude = -1.0;
    EXPECT_FALSE(profile.GetAltitude(0.5, altitude));
    EXPECT_EQ(0.0, altitude);

    // A refused set-up leaves the profile reset, not the one before.
    ASSERT_TRUE(profile.FlyInit(1.0, 10.0, 20.0, 30.0));
    EXPECT_FALSE(profile.FlyInit(kPi + 2e-9, 10.0, 20.0, 30.0));
    EXPECT_EQ(-1.0, profile.m_arcAngleRad);
    EXPECT_EQ(2000000.0, profile.m_maxAltitude);
    EXPECT_FALSE(profile.GetAltitude(0.5, altitude));
    // Within the slack the angle is clamped.
    EXPECT_TRUE(profile.FlyInit(kPi + 5e-10, 0.0, 0.0, 1.0));
    EXPECT_EQ(kPi, profile.m_arcAngleRad);
    EXPECT_TRUE(profile.FlyInit(-5e-10, 0.0, 0.0, 1.0));
    EXPECT_EQ(0.0, profile.m_arcAngleRad);
}

TEST(CGetAltitude, FactorOutsideItsRangeRefusesEverySetUp)
{
    CGetAltitude profile;
    profile.m_distanceFactor = 3.5;
    EXPECT_FALSE(profile.FlyInit(1.0, 0.0, 0.0, 1000.0));
    profile.ResetValues();
    EXPECT_EQ(3.5, profile.m_distanceFactor);
    EXPECT_EQ(0.04145829158, profile.m_panOffset);
}

} // namespace CGetAltitude_test
} // namespace

#include <EventSource/SensorFusion/Geodesy.h>
#include <EventSource/SensorFusion/PositionSmoother.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace PositionSmoother_test {

using esm::sf::kEarthRadius;
using esm::sf::PositionSmoother;

// Corrections small enough to fade in: 6 m of position, 1 m/s, 0.5 rad.
const double kSmall[5] = {1e-6, -2e-7, 3.0, 1.0, 0.5};

void Set(PositionSmoother& s, double t, const double* c) { s.SetCorr(t, c[0], c[1], c[2], c[3], c[4]); }

TEST(PositionSmoother, FadesInOverTheSpread)
{
    struct Case {
        double after, pending; // seconds after SetCorr, share of -c still pending
    } cases[] = {{-1.0, 1.0}, {0.0, 1.0}, {0.2325, 0.75}, {0.465, 0.5}, {0.93, 0.0}, {5.0, 0.0}};
    PositionSmoother s;
    s.Init();
    Set(s, 100.0, kSmall);
    ASSERT_FALSE(s.IsPositionSettled() || s.IsSpeedSettled() || s.IsCourseSettled());
    for (const Case& c : cases)
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_NEAR(s.GetCorr(100.0 + c.after, i), -c.pending * kSmall[i], 1e-12 * std::fabs(kSmall[i]) + 1e-18)
                << "channel " << i << " after " << c.after;
    EXPECT_EQ(s.GetCorr(100.0, 5), 0.0);
}

// A new correction takes over what the old one had not yet applied.
TEST(PositionSmoother, CarriesThePendingPart)
{
    PositionSmoother s;
    s.Init();
    Set(s, 100.0, kSmall);
    const double next[5] = {-3e-7, 1e-7, -1.0, 0.25, -0.1};
    Set(s, 100.465, next);
    EXPECT_EQ(s.GetCorrectionTime(), 100.465);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_NEAR(s.GetCorrection(i), next[i] + 0.5 * kSmall[i], 1e-9 * std::fabs(kSmall[i])) << i;
    // The carried part of altitude, speed and course passes through single precision.
    for (unsigned i = 2; i < 5; ++i) {
        EXPECT_EQ(s.GetCorrection(i), next[i] - double(float((100.465 - 100.0) * kSmall[i] / 0.93 - kSmall[i]))) << i;
        EXPECT_NEAR(s.GetCorrection(i), next[i] + 0.5 * kSmall[i], 1e-6) << i;
    }
    EXPECT_EQ(s.GetCorr(100.465, 0), -s.GetCorrection(0));
    // Once the spread has passed nothing is carried.
    Set(s, 102.0, next);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR(s.GetCorrection(i), next[i], 1e-7 * std::fabs(next[i])) << i;
}

// 100 m of latitude settles every flag: position, speed and course jump while altitude fades.
TEST(PositionSmoother, LargePositionCorrectionSettlesAtOnce)
{
    PositionSmoother s;
    s.Init();
    s.SetCorr(10.0, 100.0 / kEarthRadius, 0, 2.0, 0.5, 0.2);
    EXPECT_TRUE(s.IsPositionSettled());
    EXPECT_TRUE(s.IsSpeedSettled());
    EXPECT_TRUE(s.IsCourseSettled());
    for (unsigned i : {0u, 1u, 3u, 4u})
        EXPECT_EQ(s.GetCorr(10.0, i), 0.0) << i;
    EXPECT_DOUBLE_EQ(s.GetCorr(10.0, 2), -2.0);
    EXPECT_DOUBLE_EQ(s.GetCorr(10.465, 2), -1.0);
    // A settled channel carries nothing into the next correction; the next small one clears the
    // flags again.
    s.SetCorr(10.1, 1e-6, 0, 0, 0.5, 0.2);
    EXPECT_NEAR(s.GetCorrection(0), 1e-6, 1e-18);
    EXPECT_DOUBLE_EQ(s.GetCorrection(3), 0.5);
    EXPECT_NEAR(s.GetCorrection(2), 2.0 - 0.1 / 0.93 * 2.0, 1e-6);
    EXPECT_FALSE(s.IsPositionSettled() || s.IsSpeedSettled() || s.IsCourseSettled());
}

TEST(PositionSmoother, SettlingThresholds)
{
    struct Case {
        double north, east, speed, course; // metres, metres, m/s, rad
        bool position, speedSettled, courseSettled;
    } cases[] = {
        {74.0, 0, 0, 0, false, false, false},
        {76.0, 0, 0, 0, true, true, true},
        {60.0, 50.0, 0, 0, true, true, true},
        {50.0, 50.0, 0, 0, false, false, false},
        {0, 0, 3.2, 0, false, true, false},
        {0, 0, -3.1, 0, false, false, false},
        {0, 0, 0, -1.05, false, false, true},
        {0, 0, 0, 1.04, false, false, false},
    };
    for (const Case& c : cases) {
        PositionSmoother s;
        s.Init();
        const double lat = 0.0;
        s.SetCorr(1.0, c.north / kEarthRadius, c.east / (kEarthRadius * std::cos(lat)), 0, c.speed, c.course);
        EXPECT_EQ(s.IsPositionSettled(), c.position) << c.north << " " << c.east;
        EXPECT_EQ(s.IsSpeedSettled(), c.speedSettled) << c.speed;
        EXPECT_EQ(s.IsCourseSettled(), c.courseSettled) << c.course;
        if (c.speedSettled)
            EXPECT_EQ(s.GetCorr(1.0, 3), 0.0);
        else
            EXPECT_DOUBLE_EQ(s.GetCorr(1.0, 3), -c.speed);
    }
}

TEST(PositionSmoother, InitClearsEverything)
{
    PositionSmoother s;
    s.SetCorr(10.0, 100.0 / kEarthRadius, 1e-6, 2.0, 5.0, 2.0);
    s.Init();
    EXPECT_EQ(s.GetCorrectionTime(), 0.0);
    EXPECT_FALSE(s.IsPositionSettled() || s.IsSpeedSettled() || s.IsCourseSettled());
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(s.GetCorrection(i), 0.0);
        EXPECT_EQ(s.GetCorr(0.0, i), 0.0);
    }
}

} // namespace PositionSmoother_test
} // namespace

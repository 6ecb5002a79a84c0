/*
 * Checks a generated 60 s drive against its own ground truth: inertial samples are rotated back to
 * vehicle axes and summed, true positions are differentiated, and fixes, seeds and time disorders
 * are counted or compared. Each test builds its own trajectories from a configuration, so nothing
 * carries over between tests. Tests with tight tolerances start from Clean(), which removes the
 * random and constant sensor errors.
 */
#include <support/FusionTrajectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
namespace FusionTrajectory_test {

using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;

// Only biases and noise are zeroed. The mounting angles keep their defaults, so samples still have
// to be rotated out of the device frame.
FusionTrajectoryConfig Clean()
{
    FusionTrajectoryConfig c;
    c.forceBias = {{0, 0, 0}};
    c.rateBias = {{0, 0, 0}};
    c.forceNoise = c.rateNoise = c.fixNoise = c.speedNoise = 0;
    return c;
}

// Turned back into the vehicle frame, the forward specific force sums to the true speed.
TEST(FusionTrajectory, SpecificForceIntegratesToSpeed)
{
    const FusionTrajectory trajectory(Clean());
    const auto vehicleFromDevice = FusionTrajectory::Transposed(trajectory.DeviceFromVehicle());
    double speed = 0, worst = 0, worstLateral = 0;
    for (const auto& s : trajectory.Imu()) {
        const auto truth = trajectory.Truth(s.time);
        // Compared before this sample is added: the sum then covers the time up to s.time. Adding
        // first would put it one step ahead of the truth.
        worst = std::max(worst, std::fabs(speed - truth.speed));
        const auto f = FusionTrajectory::Apply(vehicleFromDevice, {{s.force[0], s.force[1], s.force[2]}});
        const auto w = FusionTrajectory::Apply(vehicleFromDevice, {{s.rate[0], s.rate[1], s.rate[2]}});
        // In a turn the sideways force is speed times yaw rate, and on a straight both are zero,
        // so one check covers the whole drive.
        worstLateral = std::max(worstLateral, std::fabs(f[1] - truth.speed * w[2]));
        EXPECT_NEAR(f[2], FusionTrajectory::kG, 1e-5);
        speed += f[0] * FusionTrajectory::kImuStep;
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_LT(worstLateral, 1e-4);
    EXPECT_NEAR(trajectory.Truth(60).speed, 0.0, 1e-12);
    EXPECT_NEAR(trajectory.Truth(20).speed, 20.0, 1e-12);
}

TEST(FusionTrajectory, IdentityDeviceFrameGivesVehicleSignals)
{
    FusionTrajectoryConfig c = Clean();
    c.deviceYaw = c.devicePitch = c.deviceRoll = 0;
    const FusionTrajectory trajectory(c);
    for (const auto& s : trajectory.Imu()) {
        const auto v = trajectory.VehicleSignals(s.time);
        for (int i = 0; i < 3; ++i) {
            // Equality is exact: with all three angles zero the mounting rotation must not alter
            // the signals, and the cast to float is the only rounding allowed.
            ASSERT_EQ(s.force[i], static_cast<float>(v.first[i])) << s.time;
            ASSERT_EQ(s.rate[i], static_cast<float>(v.second[i])) << s.time;
        }
    }
}

// The true positions move at the true speed along the true course, through the turn too.
TEST(FusionTrajectory, TruthPositionsFollowSpeedAndCourse)
{
    const FusionTrajectory trajectory(Clean());
    const double cosLat = std::cos(trajectory.Config().startLatitude);
    const double dt = 1e-3;
    for (double t = 0.5; t < 59.5; t += 0.37) {
        const auto a = trajectory.Truth(t - dt / 2), b = trajectory.Truth(t + dt / 2), m = trajectory.Truth(t);
        const double north = (b.latitude - a.latitude) * FusionTrajectory::kEarthRadius;
        // One cosine, that of the start latitude, converts longitude for the whole drive.
        const double east = (b.longitude - a.longitude) * FusionTrajectory::kEarthRadius * cosLat;
        SCOPED_TRACE(t);
        EXPECT_NEAR(std::hypot(north, east) / dt, m.speed, 1e-3);
        // The direction of a displacement loses its meaning as the speed nears zero, so the course
        // is compared only above 1 m/s.
        if (m.speed > 1) {
            double d = std::atan2(east, north) - m.course;
            d = std::remainder(d, 2 * M_PI);
            EXPECT_NEAR(d, 0.0, 1e-4);
        }
    }
    // A quarter circle to the left.
    EXPECT_NEAR(std::remainder(trajectory.Truth(45).course - trajectory.Truth(25).course + M_PI / 2, 2 * M_PI), 0, 1e-12);
}

TEST(FusionTrajectory, FixesGapsSeedsAndDisorders)
{
    const FusionTrajectory drive;
    // One fix per second from 0 to 60 inclusive makes 61; the gaps drop seconds 25 to 29 and 40 to
    // 49, leaving 46.
    EXPECT_EQ(drive.Fixes().size(), 61u - 5u - 10u);
    for (const auto& f : drive.Fixes())
        EXPECT_FALSE((f.time >= 25 && f.time < 30) || (f.time >= 40 && f.time < 50)) << f.time;
    EXPECT_EQ(drive.Fixes().front().course, -1.0f); // at rest: no course

    FusionTrajectoryConfig same;
    const FusionTrajectory again(same);
    same.seed = 2;
    const FusionTrajectory other(same);
    EXPECT_EQ(drive.Imu()[777].force, again.Imu()[777].force);
    EXPECT_NE(drive.Imu()[777].force, other.Imu()[777].force);
    EXPECT_EQ(drive.Fixes()[20].latitude, again.Fixes()[20].latitude);

    FusionTrajectoryConfig disorder;
    disorder.outOfOrder = disorder.equalTimes = true;
    const FusionTrajectory disordered(disorder);
    int backwards = 0, equal = 0;
    for (std::size_t k = 1; k < disordered.Imu().size(); ++k) {
        backwards += disordered.Imu()[k].time < disordered.Imu()[k - 1].time;
        equal += disordered.Imu()[k].time == disordered.Imu()[k - 1].time;
    }
    EXPECT_GT(backwards, 50);
    EXPECT_GT(equal, 50);

    FusionTrajectoryConfig shake = Clean();
    shake.shaking = true;
    // Noise is off in both drives, so samples with the same index differ by the shaking alone.
    const FusionTrajectory shaken(shake), calm(Clean());
    double diff = 0;
    for (std::size_t k = 1200; k < 1600; ++k)
        diff = std::max(diff, double(std::fabs(shaken.Imu()[k].force[2] - calm.Imu()[k].force[2])));
    EXPECT_GT(diff, 2.0);
}

} // namespace FusionTrajectory_test
} // namespace

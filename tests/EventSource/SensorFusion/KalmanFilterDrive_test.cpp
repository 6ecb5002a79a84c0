// The filter over the fusion simulator's drives: prediction every 10 ms, update at every 1 s fix.
#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/KalmanFilter.h>

#include <support/FusionTrajectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
namespace KalmanFilterDrive_test {

using namespace esm::sf;
using qortest::FusionFix;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;
using qortest::FusionTruth;

// Fills the plain and the second set of fields alike, because the filter's update takes its
// satellite residuals from the second set. The altitude keeps the default of a new state.
NavigationState Satellite(const FusionFix& fix)
{
    NavigationState s;
    s.SetPosition(TLatLon(fix.latitude, fix.longitude));
    s.SetPosition2(s.GetPosition());
    s.SetSpeed(fix.speed);
    s.SetSpeed2(fix.speed);
    s.SetCourse(fix.course);
    s.SetCourse2(fix.course);
    return s;
}

// Symmetric within 1e-6 of the larger diagonal element, with a positive diagonal.
::testing::AssertionResult SoundCovariance(const double* P)
{
    for (int i = 0; i < 9; ++i) {
        // Written as a negated comparison so that a NaN on the diagonal fails too; the symmetry
        // test below does the same.
        if (!(P[i * 9 + i] > 0))
            return ::testing::AssertionFailure() << "P(" << i << "," << i << ") = " << P[i * 9 + i];
        for (int j = 0; j < i; ++j) {
            const double scale = std::max(P[i * 9 + i], P[j * 9 + j]);
            if (!(std::fabs(P[i * 9 + j] - P[j * 9 + i]) <= 1e-6 * scale))
                return ::testing::AssertionFailure()
                       << "P(" << i << "," << j << ") " << P[i * 9 + j] << " against " << P[j * 9 + i];
        }
    }
    return ::testing::AssertionSuccess();
}

// 10^5 steps: seventeen one-minute drives back to back, the inertial state on the true track.
TEST(KalmanFilterDrive, CovarianceStaysSymmetricAndPositive)
{
    Device device;
    device.ResetDevice(true, true);
    KalmanFilter filter(device);
    filter.Init(3.0f);
    FusionTrajectoryConfig config;
    // The loop tests the step count between drives, so a drive that has begun runs to its end: at
    // 10 ms a minute gives 6000 steps, sixteen drives stay below 100000 and the seventeenth passes
    // it.
    long steps = 0;
    int updates = 0;
    double previous = -1.0;
    for (int drive = 0; steps < 100000; ++drive) {
        config.seed = 1 + drive;
        const FusionTrajectory trajectory(config);
        const double offset = drive * FusionTrajectory::kDuration;
        std::size_t fix = 0;
        for (const auto& sample : trajectory.Imu()) {
            // Time 0 of a later drive is the instant at which the one before it ended, and would
            // give a step of no length. A fix at time 0 is not lost, since the index has not moved
            // and the next sample takes it.
            if (drive > 0 && sample.time == 0)
                continue;
            const double t = offset + sample.time;
            const FusionTruth truth = trajectory.Truth(sample.time);
            NavigationState inertial;
            inertial.SetPosition(TLatLon(truth.latitude, truth.longitude));
            inertial.SetSpeed(float(truth.speed));
            inertial.SetCourse(float(truth.course));
            inertial.UpdateTimestep(previous, t);
            previous = t;
            // Prediction comes before any fix of the same sample, so the update works on a
            // covariance already carried to the present time.
            filter.PerformKalmanPredict(inertial);
            ++steps;
            for (; fix < trajectory.Fixes().size() && trajectory.Fixes()[fix].time <= sample.time; ++fix) {
                const FusionFix& f = trajectory.Fixes()[fix];
                // The device must get the fix first: the filter reads the measurement variances
                // from the device's position data, and would otherwise weigh this fix with those
                // of an earlier one.
                device.ProcessGPSData(offset + f.time, f.latitude, f.longitude, f.accuracy, f.speed, 0.8f, f.course);
                filter.PerformKalmanUpdate(inertial, Satellite(f));
                ++updates;
                ASSERT_TRUE(SoundCovariance(filter.GetP())) << "after the update at " << t;
                for (int i = 0; i < 9; ++i)
                    ASSERT_TRUE(std::isfinite(filter.GetX()[i]));
            }
            ASSERT_TRUE(SoundCovariance(filter.GetP())) << "after the prediction at " << t;
        }
        // The next drive starts at the place and course where this one ended, so the track has no
        // jump in position at the seam.
        config.startLatitude = trajectory.Truth(FusionTrajectory::kDuration).latitude;
        config.startLongitude = trajectory.Truth(FusionTrajectory::kDuration).longitude;
        config.startCourse = trajectory.Truth(FusionTrajectory::kDuration).course;
    }
    // Seventeen drives of 46 fixes each.
    EXPECT_GT(updates, 750);
    // The fixes keep the position uncertainty near their own 3 m.
    EXPECT_LT(filter.GetPosAccuracy(), 10.0f);
}

// An inertial state 20 m north of exact fixes, dead-reckoned on the true acceleration and turn
// rate and corrected by the filter's estimate after every update, closes in within ten fixes.
TEST(KalmanFilterDrive, FeedbackClosesAnOffset)
{
    FusionTrajectoryConfig config;
    config.fixNoise = config.speedNoise = 0;
    config.gnssGaps = false;
    const FusionTrajectory trajectory(config);
    Device device;
    device.ResetDevice(true, true);
    KalmanFilter filter(device);
    filter.Init(20.0f);

    const double start = 20.0;
    const FusionTruth t0 = trajectory.Truth(start);
    NavigationState inertial;
    // Positions are in radians, so metres north divided by the earth's radius give the latitude
    // offset.
    inertial.SetPosition(TLatLon(t0.latitude + 20.0 / kEarthRadius, t0.longitude));
    inertial.SetSpeed(float(t0.speed));
    inertial.SetCourse(float(t0.course));
    double previous = start;
    int updates = 0;
    double error = 0;
    for (const auto& sample : trajectory.Imu()) {
        if (sample.time <= start + 1e-9)
            continue;
        const FusionTruth truth = trajectory.Truth(sample.time);
        inertial.UpdateTimestep(previous, sample.time);
        previous = sample.time;
        // The inertial state takes the turn rate with the opposite sign to the truth's yaw rate.
        const float turn = float(-truth.yawRate);
        inertial.UpdateSpeedAndAzimuth(false, float(truth.longitudinalAcc), turn);
        inertial.UpdatePosition(true, false, float(truth.longitudinalAcc), turn);
        filter.PerformKalmanPredict(inertial);
        // Fixes fall on whole seconds while samples come every 10 ms, so 99 of 100 samples end
        // here after the prediction. Rounding also gives the exact value that the fix times are
        // compared with below.
        const double second = std::round(sample.time);
        if (std::fabs(sample.time - second) > 1e-6)
            continue;
        const FusionFix* fix = nullptr;
        for (const auto& f : trajectory.Fixes())
            if (f.time == second)
                fix = &f;
        ASSERT_NE(fix, nullptr);
        device.ProcessGPSData(fix->time, fix->latitude, fix->longitude, 2.5f, fix->speed, 1.0f, fix->course);
        filter.PerformKalmanUpdate(inertial, Satellite(*fix));
        const double* x = filter.GetX();
        // Feeds back position, altitude, speed and the next two states; the last three elements of
        // x are not applied. The next update clears x before it forms a new estimate, so a
        // correction is not counted twice.
        inertial.ApplyCorrections(x[0], x[1], x[2], x[3], x[4], x[5]);
        const TLatLon p = inertial.GetPosition();
        // Overwritten at each fix, so the final check sees the distance after the tenth. The
        // longitude difference is shortened by the cosine of the latitude to give metres.
        error = std::hypot((p.latitude - truth.latitude) * kEarthRadius,
                           (p.longitude - truth.longitude) * kEarthRadius * std::cos(truth.latitude));
        if (++updates == 10)
            break;
    }
    // Without this check a loop that met no fix would leave the error at 0 and pass.
    ASSERT_EQ(updates, 10);
    EXPECT_LT(error, 1.0);
}

} // namespace KalmanFilterDrive_test
} // namespace

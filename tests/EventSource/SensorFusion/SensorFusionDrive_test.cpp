// The fusion engine over the simulator's drives: 100 Hz samples, fixes through the measurement
// step as they arrive, output steps every 10 ms, then the satellite falls silent.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <gtest/gtest.h>

#include <support/FusionTrajectory.h>
#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <string>

namespace {
namespace SensorFusionDrive_test {

using namespace esm::sf;
using Probe = SensorFusionProbe;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;

class SensorFusionDrive : public qortest::PlatformTest {};

bool Finite(const TSFPositionData& p)
{
    return std::isfinite(p.time) && std::isfinite(p.latitude) && std::isfinite(p.longitude) &&
           std::isfinite(p.accuracy) && std::isfinite(p.altitude) && std::isfinite(p.speed) &&
           std::isfinite(p.speedAccuracy) && std::isfinite(p.course) && std::isfinite(p.courseAccuracy);
}

bool Finite(const TSFAccelerationData& a)
{
    return std::isfinite(a.forward) && std::isfinite(a.lateral) && std::isfinite(a.transversal);
}

bool Finite(const TSFRotationRateData& r)
{
    return std::isfinite(r.roll) && std::isfinite(r.pitch) && std::isfinite(r.turnRate);
}

struct Disorder {
    const char* name;
    bool shaking, tumbling, outOfOrder, equalTimes;
};

// Fixes up to 20 s (the drive is at cruise speed), then 10 s without: valid throughout, status
// 602 once the data is older than 3.33 s, and the position still once it is older than 7.5 s.
TEST_F(SensorFusionDrive, SatelliteSilenceOverEveryDisorder)
{
    const Disorder disorders[] = {
        {"plain", false, false, false, false},     {"shaking", true, false, false, false},
        {"tumbling", false, true, false, false},   {"out of order", false, false, true, false},
        {"equal times", false, false, false, true}, {"all", true, true, true, true},
    };
    constexpr double kLastFix = 20.0, kEnd = 30.0;
    for (const Disorder& d : disorders) {
        for (const bool navigable : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (navigable ? ", precise and strapped" : ""));
            FusionTrajectoryConfig config;
            config.gnssGaps = false;
            config.shaking = d.shaking;
            config.tumbling = d.tumbling;
            config.outOfOrder = d.outOfOrder;
            config.equalTimes = d.equalTimes;
            const FusionTrajectory drive(config);

            SensorFusion f;
            f.SetPreciseMode(navigable);
            f.SetStrappedMode(navigable);
            size_t next = 0, fix = 0;
            const auto& imu = drive.Imu();
            const auto& fixes = drive.Fixes();
            TLatLon still;
            int steps = 0, nonFinite = 0, wrongStatus = 0, moved = 0;
            for (double end = 0.0095; end < kEnd; end += 0.01) {
                while (next < imu.size() && imu[next].time < end) {
                    const auto& s = imu[next++];
                    f.ProcessGyroscopeData(TRotationRateData{true, s.time, s.rate[0], s.rate[1], s.rate[2]});
                    f.ProcessAccelerometerData(TAccelerationData{true, s.time, s.force[0], s.force[1], s.force[2]});
                }
                while (fix < fixes.size() && fixes[fix].time < end && fixes[fix].time <= kLastFix) {
                    const auto& x = fixes[fix++];
                    f.ProcessGPSData(Probe::Fix(x.time, TLatLon(x.latitude, x.longitude), x.accuracy, x.speed, x.course));
                }
                f.UpdatePosition(end);
                ++steps;
                const TSFPositionData& p = f.GetPositionData();
                nonFinite += !Finite(p) || !Finite(f.GetVehicleAcceleration()) || !Finite(f.GetVehicleRotationRate());
                const double age = end - kLastFix;
                if (end < 1.0)
                    continue;
                wrongStatus += !p.valid;
                if (age > 3.34)
                    wrongStatus += p.status != 602;
                else if (age > 0.0 && age < 3.32)
                    wrongStatus += p.status == 602;
                if (age > 7.51 && age < 7.52)
                    still = f.GetInertialState().GetPosition();
                if (age > 7.52)
                    moved += f.GetInertialState().GetPosition().latitude != still.latitude ||
                             f.GetInertialState().GetPosition().longitude != still.longitude;
            }
            EXPECT_EQ(nonFinite, 0) << "of " << steps;
            EXPECT_EQ(wrongStatus, 0);
            EXPECT_EQ(moved, 0);
            EXPECT_TRUE(f.GetInertialState().CoordinatesValid());
            // Dead reckoning carried the position along the drive before it stopped.
            const auto truth = drive.Truth(kLastFix + 7.5);
            const TLatLon expected(truth.latitude, truth.longitude);
            EXPECT_LT(f.GetInertialState().GetPosition().DistanceBetween(expected), 30.0f);
            EXPECT_GT(f.GetInertialState().GetPosition().DistanceBetween(
                          TLatLon(fixes[20].latitude, fixes[20].longitude)), 20.0f);
        }
    }
}

// The drive with its gaps (no fixes in [25 s, 30 s) and [40 s, 50 s)) in fixed mount mode: the
// fused position follows the fixes, dead-reckons through the short gap, stands after 7.5 s of the
// long one and follows again within three fixes after it. A repeated and an older fix are ignored.
// With precise mode the inertial sensors take part once the frame knows its down axis.
TEST_F(SensorFusionDrive, FixesThroughTheMeasurementStepWithGaps)
{
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "satellite only");
        const FusionTrajectory drive{FusionTrajectoryConfig()};
        SensorFusion f;
        f.SetStrappedMode(true);
        f.SetPreciseMode(precise);
        const auto& imu = drive.Imu();
        const auto& fixes = drive.Fixes();
        size_t next = 0, fix = 0;
        double lastFix = -1.0;
        int fixesAfterGap = 0, nonFinite = 0, wrongStatus = 0, moved = 0, notInertial = 0;
        // Root mean square errors (m) while following, in the short gap, and from the third fix
        // after the long gap.
        double following = 0.0, shortGap = 0.0, afterGap = 0.0;
        int nFollowing = 0, nShortGap = 0, nAfterGap = 0;
        bool repeated = false;
        TLatLon still;
        for (double end = 0.0095; end < 56.0; end += 0.01) {
            while (next < imu.size() && imu[next].time < end) {
                const auto& s = imu[next++];
                f.ProcessGyroscopeData(TRotationRateData{true, s.time, s.rate[0], s.rate[1], s.rate[2]});
                f.ProcessAccelerometerData(TAccelerationData{true, s.time, s.force[0], s.force[1], s.force[2]});
            }
            while (fix < fixes.size() && fixes[fix].time < end) {
                const auto& x = fixes[fix++];
                const TPositionData p = Probe::Fix(x.time, TLatLon(x.latitude, x.longitude), x.accuracy, x.speed, x.course);
                EXPECT_EQ(f.ProcessGPSData(p), SensorFusion::eProcessed) << x.time;
                if (!repeated && x.time > 20.0) {
                    repeated = true;
                    EXPECT_EQ(f.ProcessGPSData(p), SensorFusion::eIgnored);
                    TPositionData older = p;
                    older.time -= 0.5;
                    EXPECT_EQ(f.ProcessGPSData(older), SensorFusion::eIgnored);
                }
                fixesAfterGap += x.time > 50.0;
                lastFix = x.time;
            }
            f.UpdatePosition(end);
            const TSFPositionData& out = f.GetPositionData();
            nonFinite += !Finite(out) || !Finite(f.GetVehicleAcceleration()) || !Finite(f.GetVehicleRotationRate());
            // The engine takes each fix as measured 0.33 s before its time; the simulator's are not.
            const auto truth = drive.Truth(end + 0.33);
            const float error = TLatLon(out.latitude / 57.29577951308232, out.longitude / 57.29577951308232)
                                    .DistanceBetween(TLatLon(truth.latitude, truth.longitude));
            const double age = end - lastFix;
            const double e2 = double(error) * error;
            if (end > 10.0 && end < 25.0)
                following += e2, ++nFollowing;
            if (end > 25.0 && end < 30.0)
                shortGap += e2, ++nShortGap;
            if (fixesAfterGap >= 3)
                afterGap += e2, ++nAfterGap;
            if (end > 40.0 && end < 50.0) {
                if (age > 3.34)
                    wrongStatus += out.status != eFusedSatelliteStale;
                else if (age < 3.32)
                    wrongStatus += out.status == eFusedSatelliteStale;
                if (age > 7.51 && age < 7.52)
                    still = f.GetInertialState().GetPosition();
                if (age > 7.52)
                    moved += f.GetInertialState().GetPosition().latitude != still.latitude ||
                             f.GetInertialState().GetPosition().longitude != still.longitude;
            }
            if (precise && f.GetDevice().GetFrame().OriDnInit() && f.GetDevice().IsAccAvailableForNav())
                notInertial += !out.inertialNavigation;
        }
        const float accuracy = FusionTrajectoryConfig().fixNoise;
        EXPECT_EQ(nonFinite, 0);
        EXPECT_LT(std::sqrt(following / nFollowing), 2 * accuracy);
        EXPECT_LT(std::sqrt(shortGap / nShortGap), 2 * accuracy);
        EXPECT_LT(std::sqrt(afterGap / nAfterGap), 2 * accuracy);
        EXPECT_EQ(wrongStatus, 0);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(notInertial, 0);
        if (precise) {
            EXPECT_TRUE(f.GetDevice().GetFrame().OriDnInit());
        }
    }
}

} // namespace SensorFusionDrive_test
} // namespace

#include <EventSource/SensorFusion/Device.h>

#include <gtest/gtest.h>

#include <support/FusionTrajectory.h>
#include <support/PlatformFixture.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
namespace DeviceAttitudeDrive_test {

using esm::sf::Device;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;
using Vec = pz::Vec3<float>;

class DeviceAttitudeDrive : public qortest::PlatformTest {};

constexpr double kDeg = 180.0 / M_PI;

// Two simulated drives back to back (the second starts where the first stopped), 120 s of
// accelerating, cruising, turning and braking with the device rotated against the vehicle.
std::vector<FusionTrajectory> TwoDrives()
{
    FusionTrajectoryConfig first;
    first.deviceYaw = 0.7;
    // Tilted back: the vehicle's forward axis has a positive device z, the sign the frame's
    // turn candidates are given.
    first.devicePitch = 0.5;
    first.deviceRoll = 0.2;
    std::vector<FusionTrajectory> drives{FusionTrajectory(first)};
    const auto end = drives[0].Truth(FusionTrajectory::kDuration);
    FusionTrajectoryConfig second = first;
    second.seed = 2;
    second.startLatitude = end.latitude;
    second.startLongitude = end.longitude;
    second.startCourse = end.course;
    drives.emplace_back(second);
    return drives;
}

// The vehicle's axes in device coordinates: the columns of the simulator's device-from-vehicle
// rotation (x forward, y left, z up, so D points against gravity as the specific force does).
Vec Column(const std::array<double, 9>& m, int c) { return Vec(float(m[c]), float(m[3 + c]), float(m[6 + c])); }

double AngleBetween(const Vec& a, const Vec& b)
{
    const double c = a.DotProduct(b) / std::sqrt(double(a.DotProduct(a)) * b.DotProduct(b));
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kDeg;
}

struct DriveResult {
    double settled = -1; // first time all three axes came within 5 degrees and stayed there
    bool everDownInit = false;
    int resets = 0;
};

DriveResult Drive(Device& device, bool mounted, const Vec& F, const Vec& L, const Vec& D)
{
    device.ResetDevice(false, true);
    device.ResetDeviceAngles();
    DriveResult result;
    double offset = 0;
    for (const FusionTrajectory& drive : TwoDrives()) {
        std::size_t fix = 0;
        const auto& fixes = drive.Fixes();
        for (const auto& s : drive.Imu()) {
            const double t = offset + s.time;
            for (; fix < fixes.size() && offset + fixes[fix].time <= t; ++fix) {
                const auto& f = fixes[fix];
                device.ProcessGPSData(offset + f.time, f.latitude, f.longitude, f.accuracy, f.speed, 1.0f, f.course);
            }
            device.SetPresentTimestamp(t);
            // The mount assessment's verdict, every sample.
            device.SetMFCUMode(mounted);
            device.ProcessRotData(t, s.rate[0], s.rate[1], s.rate[2], true);
            if (!device.ProcessAccData(t, s.force[0], s.force[1], s.force[2], true))
                continue;
            device.UpdateOrientation();
            device.UpdateAngles(float(drive.Truth(s.time).speed), 0.0f);
            if (mounted && !device.GetMFCUMode())
                ++result.resets;
            const auto& frame = device.GetFrame();
            result.everDownInit |= frame.OriDnInit();
            const double worst = std::max({AngleBetween(frame.GetFwdVector(), F), AngleBetween(frame.GetLatVector(), L),
                                           AngleBetween(frame.GetDownVector(), D)});
            if (worst < 5.0) {
                if (result.settled < 0)
                    result.settled = t;
            } else {
                result.settled = -1;
            }
        }
        offset += FusionTrajectory::kDuration;
    }
    return result;
}

TEST_F(DeviceAttitudeDrive, MountedFrameConvergesToTheMount)
{
    const auto m = TwoDrives()[0].DeviceFromVehicle();
    const Vec F = Column(m, 0), L = Column(m, 1), D = Column(m, 2);
    Device device;
    const DriveResult r = Drive(device, true, F, L, D);
    EXPECT_EQ(r.resets, 0);
    ASSERT_GE(r.settled, 0.0) << "the frame did not stay within 5 degrees of the mount";
    EXPECT_LT(r.settled, 120.0);
    const auto& frame = device.GetFrame();
    EXPECT_TRUE(frame.OriDnInit());
    EXPECT_TRUE(frame.OriFwdGood());

    // The histories report the mount through the frame's angle arithmetic.
    double yaw = std::atan2(L.z, F.z) * kDeg;
    yaw += yaw > 90 ? -180 : (yaw < -90 ? 180 : 0);
    double roll = std::atan2(D.x, D.y) * kDeg;
    while (roll > 45)
        roll -= 90;
    while (roll < -45)
        roll += 90;
    double pitch = std::asin(std::sqrt(D.x * D.x + D.y * D.y)) * kDeg;
    if (D.z < 0)
        pitch = 180 - pitch;
    pitch -= 90;
    const auto& a = device.GetDeviceAttitude();
    EXPECT_TRUE(a.valid);
    EXPECT_NEAR(a.yaw, yaw, 5.0);
    EXPECT_NEAR(a.roll, roll, 5.0);
    EXPECT_NEAR(a.pitch, pitch, 5.0);
}

TEST_F(DeviceAttitudeDrive, UnmountedFrameNeverCountsAsInitialised)
{
    const auto m = TwoDrives()[0].DeviceFromVehicle();
    Device device;
    const DriveResult r = Drive(device, false, Column(m, 0), Column(m, 1), Column(m, 2));
    EXPECT_FALSE(r.everDownInit);
    EXPECT_FALSE(device.GetDeviceAttitude().valid);
    EXPECT_TRUE(device.GetFrame().GetDownInit());
}

} // namespace DeviceAttitudeDrive_test
} // namespace

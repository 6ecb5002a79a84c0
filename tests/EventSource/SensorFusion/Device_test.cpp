#include <EventSource/SensorFusion/Device.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <cmath>
#include <vector>

namespace {
namespace Device_test {

using esm::sf::Device;
using esm::sf::EulerVectorsExt;
using esm::sf::TSFDeviceAttitude;
using Vec = pz::Vec3<float>;

class DeviceModel : public qortest::PlatformTest {};

constexpr float kG = 9.8067f;

TEST_F(DeviceModel, ConstructedMembers)
{
    const Device d;
    EXPECT_FALSE(d.GetLatestHeading().valid);
    EXPECT_EQ(d.GetLatestHeading().time, -0.05);
    EXPECT_EQ(d.GetLatestHeading().heading, -0.05);
    EXPECT_EQ(d.GetLatestHeading().accuracy, 2 * M_PI);
    EXPECT_FALSE(d.GetDeviceOrientation().valid);
    EXPECT_EQ(d.GetDeviceOrientation().time, -0.5);
    EXPECT_EQ(d.GetDeviceOrientation().orientation, 0);
    EXPECT_EQ(d.GetDeviceOrientation().face, 0);
    const TSFDeviceAttitude& a = d.GetDeviceAttitude();
    EXPECT_FALSE(a.valid);
    EXPECT_EQ(a.time, -0.5);
    for (float angle : {a.roll, a.pitch, a.yaw})
        EXPECT_EQ(angle, 0.0f);
    for (float noise : {a.rollNoise, a.pitchNoise, a.yawNoise})
        EXPECT_EQ(noise, 360.0f);
    EXPECT_TRUE(d.GetSmartphoneMode());
    EXPECT_EQ(d.GetPresentTimestamp(), -0.05);
    EXPECT_EQ(d.GetLatestSensorTimestamp(), -0.05);
    EXPECT_EQ(d.GetAccPeakTimestamp(), -0.05);
    EXPECT_FALSE(d.GetSensorsPermitted());
    EXPECT_FALSE(d.GetMFCUMode());
    EXPECT_EQ(d.GetBrakeMinimum(), 0.0f);
    EXPECT_EQ(d.GetBrakeMinimumTime(), -0.5);
    EXPECT_EQ(d.GetBrakeReboundTime(), -0.5);
    EXPECT_EQ(d.GetLastFwdAcc(), 0.0f);
    const EulerVectorsExt& f = d.GetFrame();
    EXPECT_FALSE(f.OriFwdInit());
    EXPECT_FALSE(f.GetDownInit());
    EXPECT_EQ(f.GetFwdVectorNum(), 25.0f);
    EXPECT_EQ(f.GetDnVectorNum(), 3.0f);
    EXPECT_FALSE(d.IsAccOperational());
}

// A device whose frame is the given rotation (rows F, L, D), adopted as a saved attitude, and whose
// accelerometer (and gyroscope) have held their signals for three seconds.
struct Rig {
    Device device;

    Rig(bool smartphone, const float* rows)
    {
        device.ResetDevice(smartphone, true);
        device.ResetDeviceAngles();
        device.SetMFCUMode(true);
        EulerVectorsExt& f = device.GetFrame();
        f.LoadFromDCM(rows);
        TSFDeviceAttitude scratch;
        for (int i = 0; i < 11; ++i)
            f.UpdateEulerVectors(0.0, smartphone, true, Vec(), 0.0f, Vec(rows[6], rows[7], rows[8]), 1.0f, scratch);
        // Adopted at nD 120, above the cap of 100: down to 50, where growth shows.
        f.LimitDnVectorNum(false, 0.0f);
        f.LimitDnVectorNum(true, 47.0f);
    }
    // Constant signals from t0 to t0 + 3 s at 100 Hz; then a tail of extra force on z that moves
    // the smoothed signal (the high-pass) but not the delayed one.
    void Feed(const Vec& acc, bool gyro, const Vec& rot, float tailZ = 0.0f)
    {
        for (int k = 0; k <= 300; ++k) {
            const double t = 1.0 + k * 0.01;
            device.ProcessAccData(t, acc.x, acc.y, acc.z, true);
            if (gyro)
                device.ProcessRotData(t, rot.x, rot.y, rot.z, true);
        }
        for (int k = 1; k <= 20 && tailZ != 0.0f; ++k) {
            const double t = 4.0 + k * 0.01;
            device.ProcessAccData(t, acc.x, acc.y, acc.z + tailZ * k / 20.0f, true);
            if (gyro)
                device.ProcessRotData(t, rot.x, rot.y, rot.z, true);
        }
    }
    // Three fixes a second apart ending now, with their speeds and azimuths.
    void Fixes(const float (&speed)[3], const float (&azimuth)[3])
    {
        const double now = device.GetLatestSensorTimestamp();
        for (int i = 0; i < 3; ++i)
            device.ProcessGPSData(now - 2 + i, 0.8 + i * 1e-6, 0.2, 3.0f, speed[i], 1.0f, azimuth[i]);
    }
};

const float kLevel[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};       // device axes along the vehicle's (z up)
const float kOnSide[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};     // gravity along device y
const float kHandHeld[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};   // the smartphone default

// Each branch of the attitude step: resets, the early returns, and the forward and down weights
// it hands to the frame, seen as the growth of the mounted frame's confidences (nF by 2.5 wF,
// nD by wD).
TEST_F(DeviceModel, AttitudeStepBranches)
{
    struct Case {
        const char* name;
        bool smartphone;
        const float* rows;
        bool fwdGood; // false: nF brought down to 25 (thresholds of an unsure forward axis)
        Vec acc;
        bool gyro;
        Vec rot;
        float tailZ;
        bool fixes;
        float speeds[3], azimuths[3];
        float speed;
        bool reset;
        float wF, wD;
        bool reached = true; // the frame's update ran (it stamps the fresh attitude record)
    };
    const Case cases[] = {
        // Resets.
        {"shaken at walking pace", false, kLevel, true, {0, 0, 15}, true, {}, 0, false, {}, {}, 1.0f, true, 0, 0},
        {"turned by hand at 1.5 m/s", false, kLevel, true, {0, 0, kG}, true, {0, 0, 1}, 0, false, {}, {}, 1.5f, true, 0, 0},
        {"the same turn at 3 m/s", false, kLevel, true, {0, 0, kG}, true, {0, 0, 1}, 0, false, {}, {}, 3.0f, false, 0, 0},
        {"dominant axis swapped", false, kOnSide, true, {kG, 0, 0}, true, {}, 0, false, {}, {}, 10.0f, true, 0, 0},
        {"tumbling", false, kLevel, true, {0, 0, kG}, true, {1, 0, 0}, 0, false, {}, {}, 10.0f, true, 0, 0},
        // Swapped but tilted towards z: no reset, and too far off D: the step returns early.
        {"tilted too far", false, kOnSide, true, {0.6f * kG, 0, 0.8f * kG}, true, {}, 0, false, {}, {}, 10.0f, false, 0, 0, false},
        // Without satellite motion.
        {"quiet and level", false, kLevel, true, {0, 0, kG}, true, {}, 0, false, {}, {}, 10.0f, false, 0, 1},
        {"forward force 0.2", false, kLevel, true, {0.2f, 0, kG}, true, {}, 0, false, {}, {}, 10.0f, false, 0, 0.35f},
        {"forward force 1, steady", false, kLevel, true, {1, 0, kG}, true, {}, 0, false, {}, {}, 10.0f, false, 0, 0},
        {"forward force 1, jerk", false, kLevel, true, {1, 0, kG}, true, {}, 10, false, {}, {}, 10.0f, false, 0.75f, 0},
        {"jerk, smartphone, forward off z", true, kLevel, true, {1, 0, kG}, true, {}, 10, false, {}, {}, 10.0f, false, 0, 0},
        {"jerk, smartphone, forward along z", true, kHandHeld, true, {-kG, 0, 1}, true, {}, 10, false, {}, {}, 10.0f, false, 0.75f, 0},
        {"slow turn, sure forward", false, kLevel, true, {0, 0, kG}, true, {0, 0, 0.05f}, 0, false, {}, {}, 10.0f, false, 0, 0},
        {"slow turn, unsure forward", false, kLevel, false, {0, 0, kG}, true, {0, 0, 0.05f}, 0, false, {}, {}, 10.0f, false, 0, 1},
        {"turn about gravity", false, kLevel, true, {0, 2, kG}, true, {0, 0, 0.2f}, 0, false, {}, {}, 10.0f, false, 0.056f, 0.056f},
        {"smartphone turn, candidate off y", true, kHandHeld, true, {-kG, 2, 0}, true, {-0.2f, 0, 0}, 0, false, {}, {}, 10.0f, false, 0, 0.056f},
        {"smartphone turn, candidate along y", true, kHandHeld, true, {-kG, 3, 0}, true, {-0.2f, 0, 0}, 0, false, {}, {}, 10.0f, false, 0.056f, 0.056f},
        {"turn off the gravity axis", false, kLevel, true, {0, 2, kG}, true, {0.1f, 0, 0.2f}, 0, false, {}, {}, 10.0f, false, 0, 0},
        {"turn, too slow a drive", false, kLevel, true, {0, 2, kG}, true, {0, 0, 0.2f}, 0, false, {}, {}, 4.0f, false, 0, 0},
        {"no gyroscope", false, kLevel, true, {0, 0, kG}, false, {}, 0, false, {}, {}, 10.0f, false, 0, 0},
        // With satellite motion.
        {"accelerating 2", false, kLevel, true, {2, 0, kG}, true, {}, 0, true, {10, 12, 14}, {1, 1, 1}, 14.0f, false, 0.5f, 0},
        {"braking 3", false, kLevel, true, {-3, 0, kG}, true, {}, 0, true, {16, 13, 10}, {1, 1, 1}, 10.0f, false, 1, 0},
        {"nearly steady", false, kLevel, true, {0.3f, 0, kG}, true, {}, 0, true, {10, 10.3f, 10.6f}, {1, 1, 1}, 10.6f, false, 0, 0.501f},
        {"satellite turn", false, kLevel, true, {0, 1, kG}, true, {0, 0, 0.1f}, 0, true, {10, 10, 10}, {1, 1.1f, 1.2f}, 10.0f, false, 0.028f, 0.028f},
        {"satellite turn below 0.061", false, kLevel, true, {0, 0.5f, kG}, true, {0, 0, 0.05f}, 0, true, {10, 10, 10}, {1, 1.05f, 1.1f}, 10.0f, false, 0, 0},
        {"rotating, sure forward", false, kLevel, true, {0.3f, 0, kG}, true, {0, 0, 0.2f}, 0, true, {10, 10.3f, 10.6f}, {1, 1, 1}, 10.6f, false, 0, 0},
        {"rotating, unsure forward", false, kLevel, false, {0.3f, 0, kG}, true, {0, 0, 0.2f}, 0, true, {10, 10.3f, 10.6f}, {1, 1, 1}, 10.6f, false, 0, 0.501f},
    };
    for (const Case& c : cases) {
        Rig rig(c.smartphone, c.rows);
        EulerVectorsExt& f = rig.device.GetFrame();
        ASSERT_TRUE(f.OriDnGood()) << c.name;
        if (!c.fwdGood)
            f.LimitFwdVectorNum(false, 0.0f);
        rig.Feed(c.acc, c.gyro, c.rot, c.tailZ);
        if (c.tailZ != 0.0f) {
            ASSERT_GT(std::fabs(rig.device.GetAccelerometer().GetSignalHiPass().z), 0.5f) << c.name;
        }
        if (c.fixes)
            rig.Fixes(c.speeds, c.azimuths);
        const float nF = f.GetFwdVectorNum(), nD = f.GetDnVectorNum();
        const Vec D = f.GetDownVector();
        rig.device.UpdateAngles(c.speed, 0.0f);
        if (c.reset) {
            EXPECT_FALSE(f.GetDownInit()) << c.name;
            EXPECT_EQ(f.GetDnVectorNum(), 3.0f) << c.name;
            EXPECT_FALSE(rig.device.GetMFCUMode()) << c.name;
            EXPECT_EQ(rig.device.GetDeviceAttitude().rollNoise, 2000.0f) << c.name;
            continue;
        }
        EXPECT_TRUE(f.OriDnInit()) << c.name;
        EXPECT_TRUE(rig.device.GetMFCUMode()) << c.name;
        EXPECT_NEAR(f.GetFwdVectorNum() - nF, 2.5f * c.wF, 2e-3f) << c.name;
        EXPECT_NEAR(f.GetDnVectorNum() - nD, c.wD, 1e-3f) << c.name;
        if (c.wD == 0.0f) {
            EXPECT_EQ(f.GetDownVector(), D) << c.name;
        }
        EXPECT_EQ(rig.device.GetDeviceAttitude().time != 0.0, c.reached) << c.name;
    }
}

// Braking turns the forward candidate round: the accumulator keeps pointing forward.
TEST_F(DeviceModel, BrakingCountsAsForward)
{
    Rig rig(false, kLevel);
    rig.Feed(Vec(-3, 0, kG), true, Vec());
    rig.Fixes({16, 13, 10}, {1, 1, 1});
    rig.device.UpdateAngles(10.0f, 0.0f);
    EXPECT_NEAR(rig.device.GetFrame().GetFwdAccumulator().x, 1.0f, 1e-4f);
    EXPECT_NEAR(rig.device.GetFrame().GetFwdVector().x, 1.0f, 1e-4f);
}

TEST_F(DeviceModel, NothingToDoWithoutSpecificForce)
{
    Rig rig(false, kLevel);
    rig.Feed(Vec(0, 0, 0), true, Vec());
    const float nD = rig.device.GetFrame().GetDnVectorNum();
    EXPECT_FALSE(rig.device.UpdateAngles(1.0f, 0.0f));
    EXPECT_EQ(rig.device.GetFrame().GetDnVectorNum(), nD);
    EXPECT_TRUE(rig.device.GetMFCUMode());
    // An unusable accelerometer: nothing either.
    Device fresh;
    EXPECT_FALSE(fresh.UpdateAngles(1.0f, 0.0f));
    EXPECT_EQ(fresh.GetDeviceAttitude().time, -0.5);
}

TEST_F(DeviceModel, ResetsOfTheAttitude)
{
    Rig rig(true, kLevel);
    Device& d = rig.device;
    ASSERT_TRUE(d.GetFrame().OriDnInit());
    // The matrix persistence keeps the vectors and restarts the confidences.
    d.ResetDeviceMatrixPersistence();
    EXPECT_NEAR(d.GetFrame().GetDownVector().z, 1.0f, 1e-4f);
    EXPECT_FALSE(d.GetFrame().GetDownInit());
    EXPECT_EQ(d.GetFrame().GetFwdVectorNum(), 25.0f);
    EXPECT_TRUE(d.GetMFCUMode());
    // The angles: the smartphone default, the attitude record cleared, the mount mode off.
    d.ResetDeviceAngles();
    EXPECT_EQ(d.GetFrame().GetDownVector(), Vec(-1, 0, 0));
    EXPECT_FALSE(d.GetMFCUMode());
    const TSFDeviceAttitude& a = d.GetDeviceAttitude();
    EXPECT_FALSE(a.valid);
    EXPECT_EQ(a.time, 0.0);
    for (float noise : {a.rollNoise, a.pitchNoise, a.yawNoise})
        EXPECT_EQ(noise, 2000.0f);
}

// Orientation codes from the low-pass accelerometer signal, step by step from the codes left by the
// previous sample.
TEST_F(DeviceModel, OrientationCodes)
{
    struct Case {
        const char* name;
        std::vector<Vec> sequence; // low-pass values, one UpdateOrientation each
        int orientation, face;
        bool valid;
    };
    const Case cases[] = {
        {"along y", {{0, 9.8f, 0.1f}}, 2, 0, true},
        {"then flat keeps it and sets the face", {{0, 9.8f, 0.1f}, {0.2f, 0.2f, 9.8f}}, 2, 2, true},
        {"along -x", {{-9.8f, 0.5f, 0.1f}}, 4, 0, true},
        {"flat at the start: face only", {{0.1f, 0.2f, -9.8f}}, 0, 1, false},
        {"flat below 0.577", {{5.6f, 0, 9.8f}}, 0, 2, false},
        {"not flat at 0.58", {{5.7f, 0, 9.8f}}, 3, 0, true},
        // Orientation 2 kept while |x| / |y| <= 1.732, else chosen anew.
        {"y then tilted within 1.732", {{0, 9.8f, 0.1f}, {8.4f, 4.9f, 0.1f}}, 2, 0, true},
        {"y then tilted beyond 1.732", {{0, 9.8f, 0.1f}, {8.6f, 4.9f, 0.1f}}, 3, 0, true},
        // Orientation 3: flat needs below 0.466.
        {"x then flat at 0.46", {{9.8f, 0, 0.1f}, {4.5f, 0, 9.8f}}, 3, 2, true},
        {"x then 0.47 is not flat", {{9.8f, 0, 0.1f}, {4.6f, 0, 9.8f}}, 3, 0, true},
        {"x then y beyond 1.732", {{9.8f, 0, 0.1f}, {4.9f, -8.6f, 0.1f}}, 1, 0, true},
        // Face known: kept while |y| / |z| <= 0.649 (y dominant) or |x| / |z| <= 0.839.
        {"face known, y at 0.64", {{0, 9.8f, 0.1f}, {0, 0.2f, 9.8f}, {0, 6.27f, 9.8f}}, 2, 2, true},
        {"face known, y at 0.66", {{0, 9.8f, 0.1f}, {0, 0.2f, 9.8f}, {0, -6.47f, 9.8f}}, 1, 2, true},
        {"face known, x at 0.83", {{0, 9.8f, 0.1f}, {0, 0.2f, 9.8f}, {8.13f, 0, 9.8f}}, 2, 2, true},
        {"face known, x at 0.85", {{0, 9.8f, 0.1f}, {0, 0.2f, 9.8f}, {-8.33f, 0, 9.8f}}, 4, 2, true},
    };
    for (const Case& c : cases) {
        Device d;
        d.ResetDevice(true, true);
        double t = 1.0;
        for (const Vec& v : c.sequence) {
            // The low-pass starts at the first smoothed value: an outage puts it back to zero.
            d.ProcessGPSData(t + 2.0, 0.8, 0.2, 3, 0, 1, 0);
            t += 3.0;
            for (int k = 0; k < 2; ++k)
                d.ProcessAccData(t + k * 0.01, v.x, v.y, v.z, true);
            d.SetPresentTimestamp(t);
            ASSERT_NEAR(d.GetAccelerometer().GetSignalLoPass().x, v.x, 1e-4f) << c.name;
            d.UpdateOrientation();
        }
        EXPECT_EQ(d.GetDeviceOrientation().orientation, c.orientation) << c.name;
        EXPECT_EQ(d.GetDeviceOrientation().face, c.face) << c.name;
        EXPECT_EQ(d.GetDeviceOrientation().valid, c.valid) << c.name;
        EXPECT_EQ(d.GetDeviceOrientation().time, t) << c.name;
    }
}

} // namespace Device_test
} // namespace

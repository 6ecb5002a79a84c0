/*
 * The tests set a Device to a known state through probes, call one method or a short sequence, and
 * compare the results with numbers worked out by hand. Ready opens both the navigation and the
 * rotation gate, and each test then closes or disturbs one thing, so a changed result can be
 * traced to it. Time never runs by itself: the present time, the latest sensor time and each
 * sensor's last sample time are separate values that a test must move. Many tables put a value
 * just on either side of a limit, so moving a limit in Device fails a named row.
 */
#include <EventSource/SensorFusion/Device.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
namespace DeviceSignals_test {

using esm::sf::Device;
using esm::sf::DeviceProbe;
using esm::sf::InertialSensor;
using esm::sf::InertialSensorProbe;
using esm::sf::THeadingData;
using esm::sf::TSFAccelerationData;
using esm::sf::TSFRotationRateData;
using Vec = pz::Vec3<float>;

class DeviceSignals : public qortest::PlatformTest {};

// Also the clamp expected of forward and lateral acceleration. The transversal clamp used further
// down, 14.71005, is 1.5 times this value.
constexpr float kG = 9.8067f;
// A tilted frame: F (0.6, 0, 0.8), L (0, 1, 0), D (-0.8, 0, 0.6).
const float kRows[9] = {0.6f, 0.0f, 0.8f, 0.0f, 1.0f, 0.0f, -0.8f, 0.0f, 0.6f};
// The rows of kRows as vectors. They are unit length and mutually perpendicular, so a signal built
// as kD * a + kF * b must read back as a along D and b along F, with no cross terms to work out.
const Vec kF(0.6f, 0.0f, 0.8f), kL(0.0f, 1.0f, 0.0f), kD(-0.8f, 0.0f, 0.6f);
// The frame's axes are normalised by a fast approximation.
constexpr float kTol = 1e-4f;

// Both gates open: permitted, mounted, the frame initialised, the accelerometer at rest
// (gravity along D) and the gyroscope still, both sampled at t = 1.
void Ready(Device& d, float nD = 20.0f)
{
    // The reset has to come first: it sets the sensor clocks back to -0.05 and zeroes the smoothed
    // signals, which would undo the steady samples placed below.
    d.ResetDevice(true, true);
    DeviceProbe::SetFrame(d, kRows, nD);
    d.SetMFCUMode(true);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), kD * kG);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(d), Vec());
    DeviceProbe::SetLatestSensorTimestamp(d, 1.0);
}

void ExpectVec(const Vec& v, const Vec& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

TEST_F(DeviceSignals, ResetDeviceRestartsSensorsClocksAndBraking)
{
    Device d;
    Ready(d);
    // Each value is moved away from its start first, otherwise the checks after the reset would
    // pass on an untouched device. The heading must be accepted for the same reason, hence the
    // assertion.
    d.ProcessGPSData(3.0, 0.8, 0.2, 4.0f, 10.0f, 1.0f, 1.0f);
    d.SetPresentTimestamp(3.0);
    DeviceProbe::SetAccPeakTimestamp(d, 2.0);
    DeviceProbe::SetBrakeMinimum(d, -5.0f);
    THeadingData h;
    h.time = 2.0;
    h.heading = 1.0;
    ASSERT_TRUE(d.ProcessHdgData(h));

    d.ResetDevice(false, false);
    EXPECT_FALSE(d.GetSmartphoneMode());
    EXPECT_FALSE(d.GetSensorsPermitted());
    // The clocks and the heading angle share the start value -0.05. The comparison is exact and in
    // double, so a value passed through float on the way would already fail.
    for (double t : {d.GetPresentTimestamp(), d.GetLatestSensorTimestamp(), d.GetAccPeakTimestamp(),
                     d.GetLatestHeading().time, d.GetLatestHeading().heading,
                     d.GetPositionSensorData().GetSensorTimestamp(), d.GetAccelerometer().GetSensorTimestamp(),
                     d.GetGyroscope().GetSensorTimestamp()})
        EXPECT_EQ(t, -0.05);
    EXPECT_EQ(d.GetPositionSensorData().GetPosVar(), 25.0f);
    ExpectVec(d.GetAccelerometer().GetSignalSmoothed(), Vec(), 0.0f);
    EXPECT_EQ(d.GetBrakeMinimum(), 0.0f);
    // The braking times start at -0.5 and not at -0.05 like the other clocks.
    EXPECT_EQ(d.GetBrakeMinimumTime(), -0.5);
    EXPECT_EQ(d.GetBrakeReboundTime(), -0.5);

    d.ResetDevice(true, true);
    EXPECT_TRUE(d.GetSmartphoneMode());
    EXPECT_TRUE(d.GetSensorsPermitted());
}

TEST_F(DeviceSignals, IntakePutsSilentSensorsIntoOutage)
{
    enum Kind { Fix, Acc, Rot };
    struct Case {
        const char* name;
        Kind kind;
        double accLast, rotLast;
        InertialSensor::EState accState, rotState;
        bool accOutage, rotOutage;
    };
    const auto U = InertialSensor::eUsable, L = InertialSensor::eLoose, B = InertialSensor::eBusted;
    // Samples arrive at t = 10, so a last time of 8.9 means 1.1 s of silence and 9.1 means 0.9 s;
    // the limit lies between them. An inertial sample exposes silence of the other sensor, a fix
    // exposes it in both. A loose sensor can go into outage, but a busted one keeps its state.
    const std::vector<Case> cases = {
        {"acc sample, gyroscope silent 1.1 s", Acc, 9.99, 8.9, U, U, false, true},
        {"acc sample, gyroscope silent 0.9 s", Acc, 9.99, 9.1, U, U, false, false},
        {"acc sample, loose gyroscope silent", Acc, 9.99, 8.0, U, L, false, true},
        {"acc sample, busted gyroscope stays busted", Acc, 9.99, 8.0, U, B, false, false},
        {"rotation sample, accelerometer silent", Rot, 8.9, 9.99, U, U, true, false},
        {"rotation sample, accelerometer recent", Rot, 9.5, 9.99, U, U, false, false},
        {"fix, both silent", Fix, 8.9, 8.5, U, U, true, true},
        {"fix, only the gyroscope silent", Fix, 9.5, 8.5, U, U, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        d.ResetDevice(true, true);
        InertialSensor& acc = DeviceProbe::Acc(d);
        InertialSensor& rot = DeviceProbe::Gyro(d);
        InertialSensorProbe::Steady(acc, kD * kG, c.accLast);
        InertialSensorProbe::Steady(rot, Vec(0.01f, 0.0f, 0.0f), c.rotLast);
        InertialSensorProbe::SetState(acc, c.accState);
        InertialSensorProbe::SetState(rot, c.rotState);
        if (c.kind == Fix)
            d.ProcessGPSData(10.0, 0.8, 0.2, 4.0f, 10.0f, 1.0f, 1.0f);
        else if (c.kind == Acc)
            d.ProcessAccData(10.0, 1.0f, 2.0f, 3.0f, true);
        else
            d.ProcessRotData(10.0, 0.1f, 0.2f, 0.3f, true);
        EXPECT_EQ(d.GetLatestSensorTimestamp(), 10.0);
        // Only outage or not is compared, so a row does not fix which other state the sensor ends
        // in.
        EXPECT_EQ(acc.GetState() == InertialSensor::eOutage, c.accOutage);
        EXPECT_EQ(rot.GetState() == InertialSensor::eOutage, c.rotOutage);
    }
}

TEST_F(DeviceSignals, AccelerometerIntakeReturnsTheSensorsResult)
{
    Device d;
    d.ResetDevice(true, true);
    // The first sample after an outage only restarts the clock; an equal time is refused.
    EXPECT_FALSE(d.ProcessAccData(0.01, 0.0f, 0.0f, kG, true));
    EXPECT_TRUE(d.ProcessAccData(0.02, 0.0f, 0.0f, kG, true));
    EXPECT_FALSE(d.ProcessAccData(0.02, 0.0f, 0.0f, kG, true));
    EXPECT_EQ(d.GetAccelerometer().GetSignalRaw().z, kG);
}

TEST_F(DeviceSignals, HeadingIntakeKeepsOnlyValuesInRange)
{
    struct Case {
        double time, heading;
        bool stored;
    };
    // Both ends of the range have a small slack: 0.5e-5 beyond 2 pi, or a time 0.5e-5 below zero,
    // is still stored, while -0.001 is refused for the time as well as for the heading.
    const Case cases[] = {
        {1.0, 0.0, true},           {1.0, 2 * M_PI, true},     {1.0, 2 * M_PI + 0.5e-5, true},
        {1.0, 7.0, false},          {1.0, -0.001, false},      {-0.001, 1.0, false},
        {-0.5e-5, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.heading);
        Device d;
        THeadingData h;
        h.valid = true;
        h.time = c.time;
        h.heading = c.heading;
        h.accuracy = M_PI / 4;
        EXPECT_EQ(d.ProcessHdgData(h), c.stored);
        // A refused heading must leave the stored record untouched, so the start values -0.05 and
        // 2 pi are expected and not the refused ones.
        EXPECT_EQ(d.GetLatestHeading().heading, c.stored ? c.heading : -0.05);
        EXPECT_EQ(d.GetLatestHeading().accuracy, c.stored ? M_PI / 4 : 2 * M_PI);
    }
}

TEST_F(DeviceSignals, PermissionRestartsTheFramesAssessment)
{
    Device d;
    Ready(d);
    // Withdrawing permission keeps the frame; granting it again is what discards the assessment.
    // The down confidence then falls from the 20 set by Ready to its start value 3, too low to
    // count as initialised.
    d.ProcessSensorPermission(false);
    EXPECT_FALSE(d.GetSensorsPermitted());
    EXPECT_TRUE(d.GetFrame().OriDnInit());
    d.ProcessSensorPermission(true);
    EXPECT_TRUE(d.GetSensorsPermitted());
    EXPECT_FALSE(d.GetFrame().OriDnInit());
    EXPECT_FALSE(d.GetFrame().OriFwdInit());
    EXPECT_EQ(d.GetFrame().GetDnVectorNum(), 3.0f);
}

TEST_F(DeviceSignals, SatelliteClocks)
{
    Device d;
    d.ResetDevice(true, true);
    d.SetPresentTimestamp(5.0);
    // Without a fix the age is the largest float, so a caller comparing it with a limit sees an
    // old fix and needs no special case.
    EXPECT_EQ(d.GetTimeSinceLastGPSUpdate(), std::numeric_limits<float>::max());
    EXPECT_TRUE(d.IsGPSAccuracyLow());

    d.ProcessGPSData(10.0, 0.8, 0.2, 35.0f, 10.0f, 1.0f, 1.0f);
    d.SetPresentTimestamp(12.0);
    EXPECT_FLOAT_EQ(d.GetTimeSinceLastGPSUpdate(), 2.0f);
    EXPECT_FALSE(d.IsGPSAccuracyLow()); // 35 m: 1225 m2, not above
    // The fix is from t = 10, so its age here is exactly 7.5 s and still accepted; 0.1 s later it
    // is too old, although its accuracy has not changed.
    d.SetPresentTimestamp(17.5);
    EXPECT_FALSE(d.IsGPSAccuracyLow());
    d.SetPresentTimestamp(17.6);
    EXPECT_TRUE(d.IsGPSAccuracyLow());
    // This fix is not old, so only its variance can make the accuracy low: 35.5 m gives 1260.25
    // m2, above the 1225 m2 that passed before.
    d.ProcessGPSData(18.0, 0.8, 0.2, 35.5f, 10.0f, 1.0f, 1.0f);
    EXPECT_TRUE(d.IsGPSAccuracyLow());
}

TEST_F(DeviceSignals, GatesAndVehicleFrameCodes)
{
    struct Case {
        const char* name;
        bool permitted, mounted, frame;
        InertialSensor::EState acc, rot;
        bool nav, rotGate;
        uint32_t accCode, rotCode;
    };
    const auto U = InertialSensor::eUsable, L = InertialSensor::eLoose, O = InertialSensor::eOutage;
    // The navigation gate needs permission, the mount, an initialised frame and a usable
    // accelerometer; a loose one is not enough. The rotation gate ignores mount and frame but
    // needs both sensors out of outage, because the turn is measured about the accelerometer's
    // gravity. The codes ignore permission and mount. In the last row the rotation code is 604 and
    // not 601, so a sensor outage takes precedence over an uninitialised frame.
    const std::vector<Case> cases = {
        {"all open", true, true, true, U, U, true, true, 0, 0},
        {"not permitted", false, true, true, U, U, false, false, 0, 0},
        {"not mounted", true, false, true, U, U, false, true, 0, 0},
        {"frame not initialised", true, true, false, U, U, false, true, 601, 601},
        {"loose accelerometer: orientation only", true, true, true, L, U, false, true, 0, 0},
        {"accelerometer in outage", true, true, true, O, U, false, false, 603, 604},
        {"gyroscope in outage", true, true, true, U, O, true, false, 0, 604},
        {"gyroscope in outage, frame not initialised", true, true, false, U, O, false, false, 601, 604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        // A down confidence of 12 is just too low to initialise the frame; 13 is enough in the
        // bias feedback test below.
        Ready(d, c.frame ? 20.0f : 12.0f);
        if (!c.permitted)
            d.ProcessSensorPermission(false);
        if (!c.frame) {
            // Guards the row itself: if 12 began to count as initialised, the expected 601 codes
            // would no longer test what the row says.
            ASSERT_FALSE(d.GetFrame().OriDnInit());
        }
        d.SetMFCUMode(c.mounted);
        InertialSensorProbe::SetState(DeviceProbe::Acc(d), c.acc);
        InertialSensorProbe::SetState(DeviceProbe::Gyro(d), c.rot);
        EXPECT_EQ(d.IsAccAvailableForNav(), c.nav);
        EXPECT_EQ(d.IsGyroAvailableForNav(), c.rotGate);
        EXPECT_EQ(d.IsVehicleAccAvailable(), c.accCode);
        EXPECT_EQ(d.IsVehicleRotAvailable(), c.rotCode);
    }
}

TEST_F(DeviceSignals, VehicleFrameNoiseAndRotation)
{
    Device d;
    Ready(d);
    InertialSensorProbe::SetNoise(DeviceProbe::Acc(d), Vec(0.1f, 0.2f, 0.3f));
    TSFAccelerationData acc;
    d.FillVFAccNoiseData(acc);
    // Absolute terms: D.n would be -0.08 + 0.18 = 0.10 with signs.
    EXPECT_NEAR(acc.forwardNoise, 0.30f, kTol);
    // D.n with absolute terms is 0.8 * 0.1 + 0.6 * 0.3 = 0.26. Noise must not cancel between axes,
    // so the signs of the frame's rows are dropped. Filling in the noise alone does not mark the
    // record valid.
    EXPECT_NEAR(acc.lateralNoise, 0.20f, kTol);
    EXPECT_NEAR(acc.transversalNoise, 0.26f, kTol);
    EXPECT_FALSE(acc.valid);

    InertialSensor& gyro = DeviceProbe::Gyro(d);
    InertialSensorProbe::SetSmoothed(gyro, Vec(0.1f, -0.2f, 0.3f));
    InertialSensorProbe::SetNoise(gyro, Vec(0.01f, 0.02f, 0.03f));
    TSFRotationRateData rot;
    rot.time = 7.0;
    d.TransformRotFromDFToVF(rot);
    EXPECT_TRUE(rot.valid);
    EXPECT_EQ(rot.status, 0u);
    EXPECT_EQ(rot.time, 7.0);
    // The signal keeps its signs where the noise does not: F.w = 0.06 + 0.24 = 0.30 but D.w =
    // -0.08 + 0.18 = 0.10, while the noise about D is 0.008 + 0.018 = 0.026.
    EXPECT_NEAR(rot.roll, 0.30f, kTol);
    EXPECT_NEAR(rot.pitch, -0.2f, kTol);
    EXPECT_NEAR(rot.turnRate, 0.10f, kTol);
    EXPECT_NEAR(rot.rollNoise, 0.030f, kTol);
    EXPECT_NEAR(rot.pitchNoise, 0.02f, kTol);
    EXPECT_NEAR(rot.turnRateNoise, 0.026f, kTol);

    InertialSensorProbe::SetState(gyro, InertialSensor::eOutage);
    d.TransformRotFromDFToVF(rot);
    // An outage shows only in the status; the valid flag stays true. Code that reads the record
    // has to check both.
    EXPECT_TRUE(rot.valid);
    EXPECT_EQ(rot.status, 604u);
}

TEST_F(DeviceSignals, LooseDevice)
{
    struct Case {
        InertialSensor::EState acc, rot;
        bool loose;
    };
    const auto U = InertialSensor::eUsable, L = InertialSensor::eLoose, O = InertialSensor::eOutage;
    // Either sensor being loose is enough, as long as the accelerometer is not in outage.
    const Case cases[] = {
        {O, L, false}, // the accelerometer unusable: never loose
        {U, U, false}, {U, L, true}, {L, U, true}, {L, O, true},
        {U, O, false}, // the gyroscope unusable: only the accelerometer counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.acc << " " << c.rot);
        Device d;
        Ready(d);
        InertialSensorProbe::SetState(DeviceProbe::Acc(d), c.acc);
        InertialSensorProbe::SetState(DeviceProbe::Gyro(d), c.rot);
        EXPECT_EQ(d.GetIsDeviceLoose(), c.loose);
    }
}

// Two fixes a second apart at 10 m/s, their courses a0 and a1 (rad), then a compass heading.
void Course(Device& d, float a0, float a1, double headingTime, double heading)
{
    d.ProcessGPSData(9.0, 0.8, 0.2, 4.0f, 10.0f, 1.0f, a0);
    // Latitude is in radians, so 10 / 6371010 moves the second fix 10 m north, which agrees with
    // 10 m/s over one second. The turn rate seen by the satellites is then simply a1 - a0.
    d.ProcessGPSData(10.0, 0.8 + 10.0 / 6371010.0, 0.2, 4.0f, 10.0f, 1.0f, a1);
    THeadingData h;
    h.time = headingTime;
    h.heading = heading;
    h.accuracy = M_PI / 8;
    ASSERT_TRUE(d.ProcessHdgData(h));
}

TEST_F(DeviceSignals, MagneticAzimuthIsRecentOnly)
{
    Device d;
    Ready(d);
    Course(d, 1.0f, 1.0f, 5.0, 2.5);
    float heading = 0, accuracy = 0;
    EXPECT_TRUE(d.GetMagneticAzimuth(heading, accuracy)); // 5 s old at t = 10
    EXPECT_FLOAT_EQ(heading, 2.5f);
    EXPECT_FLOAT_EQ(accuracy, float(M_PI / 8));
    // The age is measured against the latest sensor time, not the present time, which this test
    // never sets. A heading exactly 5 s old still counts; at 5.1 s it does not.
    DeviceProbe::SetLatestSensorTimestamp(d, 10.1);
    EXPECT_FALSE(d.GetMagneticAzimuth(heading, accuracy));
}

TEST_F(DeviceSignals, CompassAgainstSatelliteCourse)
{
    struct Case {
        const char* name;
        float a0, a1;
        double heading;
        Vec gyro; // delayed gyroscope signal
        bool compared;
        float difference;
    };
    // The difference is course minus heading, with one turn added unless it is positive: 1.0 - 1.5
    // = -0.5 becomes 5.78, and equal angles give 2 pi and not 0. Callers must therefore treat
    // values near 2 pi as small differences. Either kind of turning blocks the comparison, as
    // compass and course then belong to different moments: 0.05 rad/s between the fixes or 0.11
    // rad/s of the device is too much, 0.03 and 0.09 are not.
    const std::vector<Case> cases = {
        {"course ahead of the heading", 1.0f, 1.0f, 0.5, Vec(), true, 0.5f},
        {"course behind: one turn added", 1.0f, 1.0f, 1.5, Vec(), true, float(2 * M_PI - 0.5)},
        {"equal: a full turn", 1.0f, 1.0f, 1.0, Vec(), true, float(2 * M_PI)},
        {"course near 2 pi, heading near 0", 6.2f, 6.2f, 0.1, Vec(), true, 6.1f},
        {"satellite turn 0.05 rad/s", 1.0f, 1.05f, 0.5, Vec(), false, 0.0f},
        {"satellite turn 0.03 rad/s: the older course counts", 1.0f, 1.03f, 0.5, Vec(), true, 0.5f},
        // (a - b).(w - b) / g: a = 9.8067 D, so the rate about D.
        {"device turns at 0.11 rad/s", 1.0f, 1.0f, 0.5, kD * 0.11f, false, 0.0f},
        {"device turns at 0.09 rad/s", 1.0f, 1.0f, 0.5, kD * 0.09f, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        Ready(d);
        Course(d, c.a0, c.a1, 9.5, c.heading);
        // The fixes at 9 and 10 s find both sensors last sampled at 1 s, silent long enough for an
        // outage. They are therefore set up again at t = 10 after Course and not before it.
        InertialSensorProbe::Steady(DeviceProbe::Acc(d), kD * kG, 10.0);
        InertialSensorProbe::Steady(DeviceProbe::Gyro(d), c.gyro, 10.0);
        float difference = -1;
        EXPECT_EQ(d.CompareMagneticAndGPSAzimuth(difference), c.compared);
        // The difference starts at -1, so the rows that are not compared also prove that the
        // method writes 0 when it refuses.
        EXPECT_NEAR(difference, c.difference, 1e-5f);
    }
    // Without a recent heading or without a course there is nothing to compare.
    Device d;
    Ready(d);
    Course(d, 1.0f, 1.0f, 4.0, 0.5);
    float difference = -1;
    EXPECT_FALSE(d.CompareMagneticAndGPSAzimuth(difference));
    EXPECT_EQ(difference, 0.0f);
    Device noFix;
    Ready(noFix);
    EXPECT_FALSE(noFix.CompareMagneticAndGPSAzimuth(difference));
}

TEST_F(DeviceSignals, KalmanBiasFeedback)
{
    // The starting biases are nonzero and differ on each axis, so a bias that was cleared, kept or
    // corrected can be told apart.
    const Vec accBias(0.01f, 0.02f, 0.03f), gyroBias(0.001f, 0.002f, 0.003f);
    struct Case {
        const char* name;
        bool permitted;
        float nD;
        Vec acc, gyro; // expected biases
    };
    // The correction is subtracted along one vehicle axis, F for the accelerometer and D for the
    // gyroscope. With both gates open the accelerometer's x bias becomes 0.01 - 0.6 * 0.25 =
    // -0.14, and the gyroscope's becomes 0.001 + 0.8 * 0.1 = 0.081. A closed gate clears its
    // sensor's bias and does not merely skip the correction; in the last row the gyroscope's gate
    // is open, so its bias survives unchanged.
    const std::vector<Case> cases = {
        // Both corrections clamped (0.5 to 0.25, 0.3 to 0.1).
        {"both gates open", true, 13.0f, accBias - kF * 0.25f, gyroBias - kD * 0.1f},
        // nD 10: the navigation gate needs an initialised down axis, so only the rotation gate
        // is open.
        {"navigation gate closed", true, 10.0f, Vec(), gyroBias - kD * 0.1f},
        {"not permitted: both zeroed", false, 13.0f, Vec(), Vec()},
        {"down confidence 5 applies nothing", true, 5.0f, Vec(), gyroBias},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        Ready(d, c.nD);
        d.ProcessSensorPermission(c.permitted);
        // Granting permission can restart the frame's assessment at confidence 3, so the frame has
        // to be placed after that call for the row's nD to hold.
        DeviceProbe::SetFrame(d, kRows, c.nD);
        d.SetMFCUMode(true);
        DeviceProbe::Acc(d).SetSignalBias(accBias);
        DeviceProbe::Gyro(d).SetSignalBias(gyroBias);
        d.ProcessKalmanBias(0.0f, 0.5f, 0.0f, 0.3f);
        ExpectVec(d.GetAccelerometer().GetSignalBias(), c.acc);
        ExpectVec(d.GetGyroscope().GetSignalBias(), c.gyro);
    }
    // Negative corrections clamp at the other end.
    Device d;
    Ready(d);
    // The biases of this device start at zero, so the result is the clamped step alone: -2.0
    // becomes -0.25, and subtracting it gives +0.25 along F.
    d.ProcessKalmanBias(0.0f, -2.0f, 0.0f, -2.0f);
    ExpectVec(d.GetAccelerometer().GetSignalBias(), kF * 0.25f);
    ExpectVec(d.GetGyroscope().GetSignalBias(), kD * 0.1f);
}

TEST_F(DeviceSignals, ZeroVelocityBias)
{
    struct Case {
        const char* name;
        float speed;
        Vec loPass;             // accelerometer
        Vec gyroLoPass, noise;  // gyroscope; its smoothed signal is 0.02 on every axis
        bool updated;
    };
    const Vec s(0.02f, 0.02f, 0.02f);
    // Only the axis that carries gravity is judged, and it must be x or y: 6.6 m/s2 on x is enough
    // even with 7.0 on z, while 6.5 on both is not. On that axis the signal may leave its low-pass
    // value by 0.0015 (0.02 - 0.0185) but not by 0.0025, and a noise of 0.0005 passes where 0.001
    // does not. Other axes may be noisy or moving. The speed must lie between zero and a limit
    // that admits 2 but not 3.
    const std::vector<Case> cases = {
        {"still, gravity along y", 1.0f, Vec(0, 9.8f, 0), s, Vec(0.0005f, 0.0005f, 0.0005f), true},
        {"still, gravity along x", 0.0f, Vec(-6.6f, 0, 7.0f), s, Vec(0.0005f, 0.5f, 0.5f), true},
        {"speed 2", 2.0f, Vec(0, 9.8f, 0), s, Vec(), true},
        {"speed 3", 3.0f, Vec(0, 9.8f, 0), s, Vec(), false},
        {"speed below zero", -0.001f, Vec(0, 9.8f, 0), s, Vec(), false},
        {"gravity along z", 1.0f, Vec(6.5f, 6.5f, 3.0f), s, Vec(), false},
        {"turning about y", 1.0f, Vec(0, 9.8f, 0), Vec(0.02f, 0.0175f, 0.02f), Vec(), false},
        {"high-pass on another axis only", 1.0f, Vec(0, 9.8f, 0), Vec(0.0f, 0.0185f, 0.0f), Vec(), true},
        {"noisy about y", 1.0f, Vec(0, 9.8f, 0), s, Vec(0, 0.001f, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        Ready(d);
        InertialSensorProbe::SetLoPass(DeviceProbe::Acc(d), c.loPass);
        InertialSensor& gyro = DeviceProbe::Gyro(d);
        InertialSensorProbe::Steady(gyro, s);
        InertialSensorProbe::SetLoPass(gyro, c.gyroLoPass);
        InertialSensorProbe::SetNoise(gyro, c.noise);
        gyro.SetSignalBias(Vec(0.01f, 0.01f, 0.01f));
        d.ProcessZUPTBias(c.speed);
        // An accepted standstill moves the bias only a small step from 0.01 towards the signal's
        // 0.02, and on all three axes, although only one was judged. One wrong standstill thus
        // does little harm to the bias.
        const float b = c.updated ? 0.0102f : 0.01f;
        ExpectVec(d.GetGyroscope().GetSignalBias(), Vec(b, b, b));
    }
}

TEST_F(DeviceSignals, NoiseLevelsForTheFilter)
{
    struct Case {
        const char* name;
        bool permitted, mounted;
        double magnitude;
        double peakTime; // present time 10
        double acc, gyro;
    };
    // A closed gate and a magnitude of zero both give the ceiling, so missing information reads as
    // a very noisy sensor and not as a perfect one. A recent acceleration peak lowers the
    // accelerometer's value, here from 39.0625 to 4.6875, and leaves the gyroscope's alone.
    const std::vector<Case> cases = {
        {"magnitude 1, no recent peak", true, true, 1.0, 5.0, 39.0625, 1.73},
        {"magnitude 1, peak 3.9 s ago", true, true, 1.0, 6.1, 4.6875, 1.73},
        {"ceilings", true, true, 10.0, 5.0, 96.23, 9.87},
        {"floors", true, true, 1e-5, 5.0, 0.003, 0.00003},
        {"no noise yet", true, true, 0.0, 5.0, 96.23, 9.87},
        {"not mounted: the accelerometer gate closed", true, false, 1.0, 5.0, 96.23, 1.73},
        {"not permitted", false, true, 1.0, 5.0, 96.23, 9.87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        Ready(d);
        d.ProcessSensorPermission(c.permitted);
        // Placed again because the permission call above can restart the frame, which would close
        // the accelerometer's gate in rows that expect it open.
        DeviceProbe::SetFrame(d, kRows, 20.0f);
        d.SetMFCUMode(c.mounted);
        d.SetPresentTimestamp(10.0);
        DeviceProbe::SetAccPeakTimestamp(d, c.peakTime);
        InertialSensorProbe::SetNoiseMagnitude(DeviceProbe::Acc(d), c.magnitude);
        InertialSensorProbe::SetNoiseMagnitude(DeviceProbe::Gyro(d), c.magnitude);
        EXPECT_NEAR(d.GetAccNoiseMagnitude(), c.acc, 1e-9);
        EXPECT_NEAR(d.GetGyroNoiseMagnitude(), c.gyro, 1e-9);
    }

    Device d;
    Ready(d);
    InertialSensorProbe::SetNoise(DeviceProbe::Acc(d), Vec(0.1f, 0.2f, 0.3f));
    InertialSensorProbe::SetNoise(DeviceProbe::Gyro(d), Vec(0.02f, 0.01f, 0.03f));
    EXPECT_NEAR(d.GetAccNoiseBias(), 0.3f * 0.0001, 1e-12);
    EXPECT_NEAR(d.GetGyroNoiseBias(), 0.01f * 0.0001, 1e-12);
    // The gyroscope's bias noise needs only the rotation gate.
    d.SetMFCUMode(false);
    // A closed gate gives a bias noise of zero, the opposite of the noise magnitudes above, which
    // go to their ceilings.
    EXPECT_EQ(d.GetAccNoiseBias(), 0.0);
    EXPECT_NEAR(d.GetGyroNoiseBias(), 0.01f * 0.0001, 1e-12);
    InertialSensorProbe::SetState(DeviceProbe::Gyro(d), InertialSensor::eOutage);
    EXPECT_EQ(d.GetGyroNoiseBias(), 0.0);
}

TEST_F(DeviceSignals, AccelerationPeak)
{
    for (float f : {1.9f, 2.1f, -2.1f}) {
        SCOPED_TRACE(f);
        Device d;
        Ready(d);
        d.SetPresentTimestamp(3.0);
        // Gravity lies along D, perpendicular to F, so only f counts towards the peak. Its size
        // matters and not its sign: 2.1 and -2.1 both pass the limit of 2, while 1.9 leaves the
        // peak time at its start value.
        InertialSensorProbe::SetSmoothed(DeviceProbe::Acc(d), kD * kG + kF * f);
        d.UpdateAccPeakTimestamp();
        const bool peak = std::fabs(f) > 2.0f;
        EXPECT_EQ(d.GetAccPeakTimestamp(), peak ? 3.0 : -0.05);
        d.SetPresentTimestamp(6.9);
        EXPECT_EQ(d.IsAccPeakRecent(), peak);
        // The peak was at t = 3, so it is exactly 4 s old here, and that no longer counts as
        // recent.
        d.SetPresentTimestamp(7.0);
        EXPECT_FALSE(d.IsAccPeakRecent());
    }
}

TEST_F(DeviceSignals, ForwardAccelerationAndBrakingRebound)
{
    struct Step {
        double t;
        float forward; // m/s2 along F on top of gravity
    };
    // Sequences start at 10 s: the rebound time starts at -0.5 s.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        float last, minimum;
        bool rebound;
    };
    // A push counts as a rebound if the minimum was deep enough, -5 but not -2.9, and the rebound
    // time is at most about 2 s back. Continued braking moves that time: with -0.5 at 11.5 the
    // push at 13 comes 1.5 s later and counts, though the minimum dates from 10. Samples clamped
    // at the floor do not move it, so after -20 at 10 and 11 the push at 12.5 is 2.5 s late. A
    // detected rebound clears the minimum to 0.
    const std::vector<Case> cases = {
        {"push within 2 s of braking", {{10, -5}, {11, 1}}, 1, 0, true},
        {"push 2.5 s after braking", {{10, -5}, {12.5, 1}}, 1, -5, false},
        {"mild braking", {{10, -2.9f}, {11, 1}}, 1, -2.9f, false},
        {"minimum forgotten after 4 s", {{10, -5}, {14.5, -1}}, -1, 0, false},
        {"braking goes on: the rebound time moves", {{10, -5}, {11.5, -0.5f}, {13, 1}}, 1, 0, true},
        {"clamped forward counts as braking's end", {{10, -5}, {12.5, 20}}, kG, 0, true},
        {"forward below the clamp does not", {{10, -5}, {12.5, 5}}, 5, -5, false},
        {"clamped braking at the floor keeps the rebound time", {{10, -20}, {11, -20}, {12.5, 1}}, 1, -kG, false},
        {"braking back from the floor moves it", {{10, -20}, {11, -5}, {12.5, 1}}, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        Ready(d);
        bool rebound = false;
        float h = 0;
        for (const Step& s : c.steps) {
            // The method takes its time from the latest sensor clock and its acceleration from the
            // raw signal, so each step sets these two and nothing else. The braking state carries
            // over from step to step, which is why one device serves the whole sequence.
            DeviceProbe::SetLatestSensorTimestamp(d, s.t);
            InertialSensorProbe::SetRaw(DeviceProbe::Acc(d), kD * kG + kF * s.forward);
            h = d.AssessINSForwardAcc(0.0f, rebound);
        }
        EXPECT_NEAR(h, c.last, kTol);
        EXPECT_NEAR(d.GetLastFwdAcc(), c.last, kTol);
        EXPECT_NEAR(d.GetBrakeMinimum(), c.minimum, kTol);
        EXPECT_EQ(rebound, c.rebound);
    }
}

TEST_F(DeviceSignals, ForwardAccelerationNeedsTheGateAndAReadyFrame)
{
    // The flag goes in as true, so the check proves that the method clears it even when it returns
    // early. The accelerometer is placed anew on each call, because the ResetDevice further down
    // wipes its signal and clock.
    const auto assess = [](Device& d) {
        DeviceProbe::SetLatestSensorTimestamp(d, 10.0);
        InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(-kG, 0, 0.5f));
        bool rebound = true;
        const float h = d.AssessINSForwardAcc(0.0f, rebound);
        EXPECT_FALSE(rebound);
        return h;
    };
    Device d;
    Ready(d);
    d.SetMFCUMode(false);
    EXPECT_EQ(assess(d), 0.0f);
    // Only the down axis initialised (default frame, F = z): ready in smartphone mode only.
    DeviceProbe::SetDownOnlyFrame(d, 20.0f);
    d.SetMFCUMode(true);
    EXPECT_NEAR(assess(d), 0.5f, kTol);
    d.ResetDevice(false, true);
    EXPECT_EQ(assess(d), 0.0f);
    EXPECT_EQ(d.GetLastFwdAcc(), 0.0f);
}

TEST_F(DeviceSignals, LateralTransversalAndTurnRate)
{
    Device d;
    Ready(d);
    InertialSensor& acc = DeviceProbe::Acc(d);
    acc.SetSignalBias(Vec(0.0f, 0.5f, 0.0f));
    InertialSensorProbe::SetRaw(acc, kD * kG + kL * 3.5f);
    // The bias is taken off before projecting: 3.5 - 0.5 = 3.0 m/s2 along L. Without a gyroscope
    // the turn rate is this value divided by the speed, 3.0 / 2 = 1.5 rad/s; at 0.5 m/s the result
    // is 0, since dividing by a small speed would magnify noise.
    EXPECT_NEAR(d.AssessINSLateralAcc(), 3.0f, kTol);
    EXPECT_NEAR(d.AssessINSTurnRateNoGyro(2.0f), 1.5f, kTol);
    EXPECT_EQ(d.AssessINSTurnRateNoGyro(0.5f), 0.0f);
    EXPECT_NEAR(d.AssessINSTransvAcc(), kG, kTol);
    EXPECT_EQ(d.AssessINSPitchRate(), 0.0f);
    InertialSensorProbe::SetRaw(acc, kD * 20.0f + kL * 20.5f);
    // The clamp works on the value after the bias: 20.5 - 0.5 = 20 is cut to kG sideways, while
    // the 20 along D is cut at the wider transversal limit.
    EXPECT_NEAR(d.AssessINSLateralAcc(), kG, kTol);
    EXPECT_NEAR(d.AssessINSTransvAcc(), 14.71005f, kTol);
    InertialSensorProbe::SetRaw(acc, kD * -20.0f + kL * -20.0f);
    EXPECT_NEAR(d.AssessINSLateralAcc(), -kG, kTol);
    EXPECT_NEAR(d.AssessINSTransvAcc(), -14.71005f, kTol);

    // The turn rate: the gyroscope's raw signal about the smoothed gravity.
    acc.SetSignalBias(Vec());
    InertialSensor& gyro = DeviceProbe::Gyro(d);
    // Without its bias the signal is 0.3 about D and 0.2 about F, and only the part about gravity
    // is a turn. The raw acceleration still points against D from the step before, so a positive
    // 0.3 also proves that the smoothed signal supplies the direction. The accelerometer bias was
    // cleared because it would tilt that direction.
    InertialSensorProbe::SetRaw(gyro, kD * 0.3f + kF * 0.2f + Vec(0.01f, 0.0f, 0.0f));
    gyro.SetSignalBias(Vec(0.01f, 0.0f, 0.0f));
    EXPECT_NEAR(d.AssessINSTurnRate(), 0.3f, kTol);

    // Gates closed: the neutral values.
    d.SetMFCUMode(false);
    EXPECT_EQ(d.AssessINSLateralAcc(), 0.0f);
    // The neutral transversal value is gravity and not zero, as a vehicle at rest would show. The
    // turn rate below stays available because it does not depend on the mount.
    EXPECT_EQ(d.AssessINSTransvAcc(), kG);
    EXPECT_EQ(d.AssessINSTurnRateNoGyro(2.0f), 0.0f);
    EXPECT_NEAR(d.AssessINSTurnRate(), 0.3f, kTol);
    InertialSensorProbe::SetState(gyro, InertialSensor::eOutage);
    EXPECT_EQ(d.AssessINSTurnRate(), 0.0f);
    // Lateral needs the forward axis.
    Device fresh;
    Ready(fresh);
    DeviceProbe::SetDownOnlyFrame(fresh, 20.0f);
    fresh.SetMFCUMode(true);
    // With only the down axis known, the 3 m/s2 on y cannot be called lateral and reads as 0,
    // while the transversal value still works because it needs D alone.
    InertialSensorProbe::SetRaw(DeviceProbe::Acc(fresh), Vec(-kG, 3.0f, 0.0f));
    EXPECT_EQ(fresh.AssessINSLateralAcc(), 0.0f);
    EXPECT_NEAR(fresh.AssessINSTransvAcc(), kG, kTol);
}

} // namespace DeviceSignals_test
} // namespace

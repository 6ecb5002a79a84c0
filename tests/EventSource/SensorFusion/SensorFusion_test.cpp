// The fusion engine step by step: its reset, modes and intake, the output step with its
// integration, stationarity and status, and the history answers. Fixes enter through the
// measurement step.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
namespace SensorFusion_test {

using namespace esm::sf;
using Probe = SensorFusionProbe;
using Vec = pz::Vec3<float>;

// The fixture adds nothing to PlatformTest. A test that needs an engine builds it as a local, and
// the table-driven tests build a new one for each case, so no engine state leaks from one case
// into the next.
class SensorFusionEngine : public qortest::PlatformTest {};

// Compared with EXPECT_EQ against the engine's own resting value for the transversal acceleration,
// so it has to be the very same float; rounding it to 9.81f would fail those checks.
constexpr float kG = 9.8067f;
// The engine reports this value where it has no noise figure yet and, through the device, as the
// time since the last fix when there has been none.
constexpr float kMaxFloat = std::numeric_limits<float>::max();
// A level frame: device axes along the vehicle's.
const float kLevel[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// In radians. The published position is in degrees, so FusedAccuracies expects this latitude to
// come out near 0.8 * 57.29578 = 45.84.
const TLatLon kHere(0.8, 0.2);

// The leading true is the validity flag. A default-constructed sample lacks it, which is how the
// intake tests produce an invalid one.
TAccelerationData Acc(double t, float x, float y, float z) { return {true, t, x, y, z}; }
TRotationRateData Rot(double t, float x, float y, float z) { return {true, t, x, y, z}; }

// The accelerometer may drive the navigation: precise mode, mounted, a level frame with its down
// axis initialised, both sensors usable and steady at rest, sampled at t.
void Navigable(SensorFusion& f, double t = 1.0)
{
    // Goes first because a change of this mode restarts the dynamics, which could undo what is
    // planted afterwards. The setter ignores an unchanged value, so a repeated call on the same
    // engine does not restart anything.
    f.SetPreciseMode(true);
    Device& d = Probe::DeviceOf(f);
    // With the identity frame a device reading is already a vehicle reading: x is forward and a z
    // of kG is gravity at rest. Tests can therefore write a push of 1 m/s2 forward as Vec(1, 0,
    // kG).
    DeviceProbe::SetFrame(d, kLevel, 20.0f);
    d.SetMFCUMode(true);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(0, 0, kG), t);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(d), Vec(), t);
    // The device keeps its own latest sensor time beside the times held by the two sensors. A test
    // that moves a sensor to a later moment has to move this one too, as ReboundAtLowSpeedStops
    // does.
    DeviceProbe::SetLatestSensorTimestamp(d, t);
}

// Two samples of an accelerometer at rest: the first restarts the sensor after its outage.
void Warm(SensorFusion& f, double t)
{
    f.ProcessAccelerometerData(Acc(t, 0, 0, kG));
    // This is the accepted sample, so Warm(f, 1.0) leaves the latest sensor time at 1.01.
    // GyroscopeIntake relies on that figure.
    f.ProcessAccelerometerData(Acc(t + 0.01, 0, 0, kG));
}

// Two different "not yet" times are in use and must not be mixed up: -0.5 in the published
// position and mount records, -0.05 in the engine's clocks and its last position. Speeds and
// course use -1, because 0 is a genuine standing speed.
TEST_F(SensorFusionEngine, ConstructionLeavesTheResetState)
{
    SensorFusion f;
    EXPECT_TRUE(f.GetSmartphoneMode());
    EXPECT_FALSE(f.GetPreciseMode());
    EXPECT_FALSE(f.GetStrappedMode());
    const TSFPositionData& p = f.GetPositionData();
    EXPECT_FALSE(p.valid);
    // A negative status goes with an invalid position. It stays -601 until an output step runs
    // without a fix, which turns it into -600, as OutputStepBeforeAnyFix shows.
    EXPECT_EQ(p.status, -601);
    EXPECT_EQ(p.speed, -1.0f);
    EXPECT_EQ(p.course, -1.0f);
    EXPECT_EQ(p.time, -0.5);
    EXPECT_EQ(p.accuracy, 100.0f);
    EXPECT_EQ(p.courseAccuracy, 180.0f);
    EXPECT_EQ(f.GetLastIntegrationTime(), -0.05);
    EXPECT_EQ(f.GetLatestSensorTime(), -0.05);
    EXPECT_EQ(f.GetPreviousSensorTime(), -0.05);
    EXPECT_EQ(f.GetLastPosition().time, -0.05);
    EXPECT_EQ(f.GetLastPosition().satelliteTime, -0.05);
    EXPECT_EQ(f.GetLastPosition().accuracy, 10000.0f);
    EXPECT_FALSE(f.GetMountInfo().valid);
    EXPECT_EQ(f.GetMountInfo().time, -0.5);
    EXPECT_TRUE(f.GetMountInfo().portrait);
    EXPECT_EQ(f.GetVehicleAcceleration().status, 603u);
    EXPECT_EQ(f.GetVehicleAcceleration().forwardNoise, kMaxFloat);
    EXPECT_EQ(f.GetVehicleRotationRate().status, 604u);
    EXPECT_EQ(f.GetVehicleRotationRate().turnRateNoise, kMaxFloat);
    EXPECT_EQ(f.GetSpeedEstimate(), -1.0f);
    EXPECT_EQ(f.GetPreviousSpeedEstimate(), -1.0f);
    EXPECT_EQ(f.GetAccuracy(), 100.0f);
    EXPECT_EQ(f.GetPreviousAccuracy(), 100.0f);
    EXPECT_EQ(f.GetSmoothedTransversalAcc(), kG);
    EXPECT_EQ(f.GetAccelerationHistory().GetSize(), 0u);
    EXPECT_FALSE(f.IsStationary());
    EXPECT_TRUE(f.GetDevice().GetSmartphoneMode());
    EXPECT_FALSE(f.GetDevice().GetSensorsPermitted());
}

// Only a full reset forgets the attitude, the mount assessment and the saved and loaded state;
// either resets the dynamics, both states, the clocks, the records and the histories, and leaves
// the fused position's other fields.
TEST_F(SensorFusionEngine, PartialAndFullReset)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        SensorFusion f;
        // Set before anything else is planted, because switching it on restarts the mount
        // assessment and would wipe an activity stored earlier.
        f.SetStrappedMode(true);
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        Navigable(f, 10.0);
        // These steps fill the state that the reset is expected to clear. They are ASSERTs because
        // an empty history or a default status after the reset proves nothing if it was never
        // filled.
        ASSERT_TRUE(f.UpdatePosition(10.01));
        // Accepted at once only because Navigable has planted two working sensors. On a fresh
        // engine the same sample would return 5 for the missing accelerometer.
        ASSERT_EQ(f.ProcessGyroscopeData(Rot(10.02, 0, 0, 0.1f)), 0);
        ASSERT_EQ(f.GetRotationRateHistory().GetSize(), 1u);
        Probe::Mount(f).SetActivity(eActivityStill);
        Probe::SetSaved(f, kHere, 1.0f);
        Probe::SetLoaded(f, kHere, 2.0f);
        const double fusedLatitude = f.GetPositionData().latitude;

        f.Reset(full);
        EXPECT_EQ(f.GetDevice().GetFrame().OriDnInit(), !full);
        EXPECT_EQ(f.GetMountAssessment().GetActivity(), full ? eActivityUnknown : eActivityStill);
        EXPECT_EQ(f.GetSavedPosition().latitude, full ? 0.0 : kHere.latitude);
        EXPECT_EQ(f.GetLoadedHeading(), full ? 0.0f : 2.0f);
        // The strapped mode survives and the mount assessment keeps its fixed verdict.
        EXPECT_TRUE(f.GetMountAssessment().GetAlwaysFixed());
        // The mode is a setting and not part of the dynamics, so even the full reset leaves it on.
        EXPECT_TRUE(f.GetPreciseMode());

        EXPECT_FALSE(f.GetInertialState().CoordinatesValid());
        EXPECT_FALSE(f.GetSatelliteState().CoordinatesValid());
        EXPECT_EQ(f.GetSatelliteState().GetSpeed(), 0.0f);
        EXPECT_EQ(f.GetPositionData().status, -601);
        EXPECT_EQ(f.GetPositionData().speed, -1.0f);
        EXPECT_EQ(f.GetPositionData().latitude, fusedLatitude);
        EXPECT_EQ(f.GetDevice().GetPresentTimestamp(), -0.05);
        EXPECT_EQ(f.GetLatestSensorTime(), -0.05);
        EXPECT_EQ(f.GetLastIntegrationTime(), -0.05);
        EXPECT_EQ(f.GetSpeedEstimate(), -1.0f);
        EXPECT_EQ(f.GetAccuracy(), 100.0f);
        EXPECT_EQ(f.GetFilter().GetX()[0], 0.0);
        EXPECT_EQ(f.GetAccelerationHistory().GetSize(), 0u);
        EXPECT_EQ(f.GetRotationRateHistory().GetSize(), 0u);
        EXPECT_FALSE(f.GetVehicleAcceleration().valid);
        EXPECT_FALSE(f.GetVehicleRotationRate().valid);
        EXPECT_EQ(f.GetVehicleRotationRate().status, 604u);
        EXPECT_FALSE(f.GetMountInfo().valid);
        // The device lost its sensors' samples and its fix.
        EXPECT_EQ(f.GetDevice().GetTimeSinceLastGPSUpdate(), kMaxFloat);
        EXPECT_EQ(f.GetDevice().GetAccelerometer().GetSignalRaw().z, 0.0f);
    }
}

// Each setter is tested with a planted marker: a pending correction, a raw accelerometer signal or
// a mount activity. The marker survives a call that repeats the current value and disappears on a
// real change, which shows that the restart ran.
TEST_F(SensorFusionEngine, ModeSettersActOnlyOnAChange)
{
    SensorFusion f;
    // Precise mode: the permission, then the dynamics restart.
    Probe::Smoother(f).SetCorr(1.0, 1e-6, 1e-6, 1.0, 1.0, 0.1);
    // Precise mode is off after construction, so this call changes nothing and the planted
    // correction has to remain.
    f.SetPreciseMode(false);
    EXPECT_NE(f.GetSmoother().GetCorrection(PositionSmoother::eAltitude), 0.0);
    f.SetPreciseMode(true);
    EXPECT_TRUE(f.GetPreciseMode());
    EXPECT_TRUE(f.GetDevice().GetSensorsPermitted());
    EXPECT_EQ(f.GetSmoother().GetCorrection(PositionSmoother::eAltitude), 0.0);

    // Smartphone mode: the device restarts with both flags and forgets its attitude.
    Navigable(f);
    // Smartphone mode is on after construction, so this call must keep both the frame and the kG
    // signal planted by Navigable.
    f.SetSmartphoneMode(true);
    EXPECT_TRUE(f.GetDevice().GetFrame().OriDnInit());
    EXPECT_EQ(f.GetDevice().GetAccelerometer().GetSignalRaw().z, kG);
    f.SetSmartphoneMode(false);
    EXPECT_FALSE(f.GetDevice().GetSmartphoneMode());
    // The permission was granted by precise mode and has to outlive the device restart. Losing it
    // here would leave the engine in precise mode with its sensors barred.
    EXPECT_TRUE(f.GetDevice().GetSensorsPermitted());
    EXPECT_FALSE(f.GetDevice().GetFrame().OriDnInit());
    EXPECT_EQ(f.GetDevice().GetAccelerometer().GetSignalRaw().z, 0.0f);

    // Strapped mode: the mount assessment restarts fixed.
    Probe::Mount(f).SetActivity(eActivityStill);
    f.SetStrappedMode(false);
    EXPECT_EQ(f.GetMountAssessment().GetActivity(), eActivityStill);
    f.SetStrappedMode(true);
    EXPECT_TRUE(f.GetStrappedMode());
    EXPECT_TRUE(f.GetMountAssessment().GetAlwaysFixed());
    EXPECT_EQ(f.GetMountAssessment().GetActivity(), eActivityUnknown);
}

// The return values tell the outcomes apart: 4 for an invalid or implausible sample, 1 for the
// first sample after an outage, 0 for an accepted one. They differ in side effects too, since an
// invalid sample leaves the clock alone while the other refusals still reach the device.
TEST_F(SensorFusionEngine, AccelerometerIntake)
{
    SensorFusion f;
    EXPECT_EQ(f.ProcessAccelerometerData(TAccelerationData()), 4);
    EXPECT_EQ(f.GetLatestSensorTime(), -0.05);
    // The first sample restarts the sensor after its outage: refused, but the clock moved.
    EXPECT_EQ(f.ProcessAccelerometerData(Acc(1.0, 0, 0, 9.8f)), 1);
    EXPECT_EQ(f.GetLatestSensorTime(), 1.0);
    EXPECT_EQ(f.ProcessAccelerometerData(Acc(1.01, 0, 0, 9.8f)), 0);
    // When the latest time moves to 1.01, the old latest time of 1.0 becomes the previous one. The
    // refused first sample therefore still serves as the start of the first interval.
    EXPECT_EQ(f.GetPreviousSensorTime(), 1.0);
    // Only the sample at 1.01 was counted; the one refused at 1.0 never reached the mount
    // assessment.
    EXPECT_EQ(f.GetMountAssessment().GetCounters().mountSamples, 1u);
    // Implausible: handed to the device, which counts it, and not integrated further.
    const int32_t quality = f.GetDevice().GetAccelerometer().GetQualityCounter();
    // The check works on the squared magnitude: 3.0 squared is 9, below the lower end of 19. The
    // device still takes the timestamp and changes its quality counter, but the mount count stays
    // at 1.
    EXPECT_EQ(f.ProcessAccelerometerData(Acc(1.02, 0, 0, 3.0f)), 4);
    EXPECT_EQ(f.GetDevice().GetAccelerometer().GetSensorTimestamp(), 1.02);
    EXPECT_NE(f.GetDevice().GetAccelerometer().GetQualityCounter(), quality);
    EXPECT_EQ(f.GetMountAssessment().GetCounters().mountSamples, 1u);
    // The plausible band's ends: 19 and 288 m2/s4.
    struct Case {
        float z;
        int32_t result;
    } cases[] = {{std::sqrt(19.0f) + 1e-4f, 0}, {std::sqrt(19.0f) - 1e-3f, 4},
                 {std::sqrt(288.0f) - 1e-3f, 0}, {std::sqrt(288.0f) + 1e-3f, 4}};
    double t = 1.03;
    // The probes sit just beside the edges. sqrt(19) + 1e-4 squares to about 19.0009 and passes,
    // while sqrt(288) + 1e-3 squares to about 288.03 and is refused. A plausible 9.8, about 96
    // when squared, precedes each probe so that it is not judged straight after a refused one.
    for (const Case& c : cases) {
        f.ProcessAccelerometerData(Acc(t, 0, 0, 9.8f));
        EXPECT_EQ(f.ProcessAccelerometerData(Acc(t + 0.01, 0, 0, c.z)), c.result) << c.z;
        t += 0.02;
    }
    // An older sample leaves the sensor times.
    const double latest = f.GetLatestSensorTime(), previous = f.GetPreviousSensorTime();
    f.ProcessAccelerometerData(Acc(0.5, 0, 0, 9.8f));
    EXPECT_EQ(f.GetLatestSensorTime(), latest);
    EXPECT_EQ(f.GetPreviousSensorTime(), previous);
}

TEST_F(SensorFusionEngine, AcceleratorSampleSetsTheMountedModeFromAValidVerdict)
{
    SensorFusion f;
    // Strapped mode fixes the mount verdict, so it is valid without a learning phase and the two
    // samples from Warm are enough to publish it.
    f.SetStrappedMode(true);
    Warm(f, 1.0);
    EXPECT_TRUE(f.GetMountInfo().valid);
    EXPECT_TRUE(f.GetMountInfo().mountedForCameraUse);
    EXPECT_TRUE(f.GetDevice().GetMFCUMode());
    // The verdict carries the time of the second sample of Warm, the one that was accepted.
    EXPECT_EQ(f.GetMountInfo().time, 1.01);
}

// The gyroscope depends on the accelerometer: without an operational one its samples return 5.
// Otherwise the codes match those of the accelerometer, with 4 for invalid or implausible, 1 for
// the restart and 0 for accepted.
TEST_F(SensorFusionEngine, GyroscopeIntake)
{
    SensorFusion f;
    EXPECT_EQ(f.ProcessGyroscopeData(TRotationRateData()), 4);
    // Without an operational accelerometer: rejected, the rotation still transformed.
    EXPECT_EQ(f.ProcessGyroscopeData(Rot(1.0, 0, 0, 0.1f)), 5);
    // The rejected sample still updates the published rotation rate and its time, so a valid
    // record here does not mean that the sample was accepted or that the sensor clock moved.
    EXPECT_TRUE(f.GetVehicleRotationRate().valid);
    EXPECT_EQ(f.GetVehicleRotationRate().time, 1.0);
    EXPECT_EQ(f.GetVehicleRotationRate().status, 604u);
    EXPECT_EQ(f.GetLatestSensorTime(), -0.05);

    Warm(f, 1.0);
    // The gyroscope's first sample restarts it.
    EXPECT_EQ(f.ProcessGyroscopeData(Rot(1.02, 0, 0, 0.1f)), 1);
    // Unlike the accelerometer's first sample, the gyroscope's refused one at 1.02 does not
    // advance the clock, which still shows the end of Warm.
    EXPECT_EQ(f.GetLatestSensorTime(), 1.01);
    EXPECT_EQ(f.ProcessGyroscopeData(Rot(1.03, 0, 0, 0.1f)), 0);
    EXPECT_EQ(f.GetLatestSensorTime(), 1.03);
    EXPECT_EQ(f.GetVehicleRotationRate().time, 1.03);
    // The history takes accepted samples only: the one at 1.03 is in it, while those at 1.0 and
    // 1.02 are not, even though the first of them was transformed.
    EXPECT_EQ(f.GetRotationRateHistory().GetSize(), 1u);
    double t = 1.04;
    // A rate of pi rad/s in either direction is refused, tried here on the x and z axes. The 3.14
    // on y below passes, which places the limit between 3.14 and pi. The history therefore ends
    // with two entries, from 1.03 and from this last sample.
    for (const float pi : {float(M_PI), -float(M_PI)}) {
        EXPECT_EQ(f.ProcessGyroscopeData(Rot(t, pi, 0, 0)), 4);
        EXPECT_EQ(f.ProcessGyroscopeData(Rot(t + 0.01, 0, 0, pi)), 4);
        t += 0.02;
    }
    EXPECT_EQ(f.ProcessGyroscopeData(Rot(t, 0, 3.14f, 0)), 0);
    EXPECT_EQ(f.GetRotationRateHistory().GetSize(), 2u);
}

TEST_F(SensorFusionEngine, FastSmoothedRotationPausesBothIntegrations)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (const float rate : {0.9f, -1.2f, 1.2f}) {
            SensorFusion f;
            Navigable(f);
            Vec w;
            (axis == 0 ? w.x : axis == 1 ? w.y : w.z) = rate;
            // The decision rests on the smoothed rate, so the gyroscope is first made steady at
            // the tested rate and then given one matching sample. A lone fast sample on a resting
            // sensor would not stand for a sustained turn.
            InertialSensorProbe::Steady(DeviceProbe::Gyro(Probe::DeviceOf(f)), w);
            ASSERT_EQ(f.ProcessGyroscopeData(Rot(1.01, w.x, w.y, w.z)), 0);
            // The magnitude counts and not the sign, so -1.2 pauses as 1.2 does. Both sensors
            // become loose together, although only the gyroscope has turned fast.
            const bool paused = std::fabs(rate) > 1.0f;
            EXPECT_EQ(f.GetDevice().GetAccelerometer().GetIsLoose(), paused) << axis << " " << rate;
            EXPECT_EQ(f.GetDevice().GetGyroscope().GetIsLoose(), paused) << axis << " " << rate;
        }
    }
}

// The gyroscope's bias follows its signal only while the speed estimate says the vehicle stands.
TEST_F(SensorFusionEngine, GyroscopeBiasFollowsAtStandstillOnly)
{
    for (const float estimate : {0.0f, 10.0f}) {
        SensorFusion f;
        Navigable(f);
        Device& d = Probe::DeviceOf(f);
        // Gravity along device x, where a still gyroscope can be told.
        InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(kG, 0, 0));
        InertialSensorProbe::Steady(DeviceProbe::Gyro(d), Vec(0.01f, 0, 0));
        // The estimate is the only input that differs between the two passes. At 0 the constant
        // 0.01 on x is taken as bias; at 10 the same signal may be a real rotation and the bias
        // stays at 0.
        Probe::SetSpeedEstimate(f, estimate, -1.0f);
        ASSERT_EQ(f.ProcessGyroscopeData(Rot(1.01, 0.01f, 0, 0)), 0);
        EXPECT_EQ(f.GetDevice().GetGyroscope().GetSignalBias().x != 0.0f, estimate == 0.0f) << estimate;
    }
}

TEST_F(SensorFusionEngine, CompassAndActivityIntake)
{
    SensorFusion f;
    THeadingData h;
    h.time = 2.0;
    h.heading = 1.0;
    f.ProcessCompassData(h);
    // The heading record starts out invalid, so this first call must not store its value. The
    // second call repeats it with only the flag changed.
    EXPECT_NE(f.GetDevice().GetLatestHeading().heading, 1.0);
    h.valid = true;
    f.ProcessCompassData(h);
    EXPECT_EQ(f.GetDevice().GetLatestHeading().heading, 1.0);

    // The last field is the confidence. Validity and confidence are both needed: the valid sample
    // with confidence 0 is refused, so is the invalid one with confidence 2, and neither touches
    // the stored activity.
    TActivityTrackerData a{true, 2.0, eActivityWalking, 0};
    EXPECT_FALSE(f.ProcessActivityData(a));
    EXPECT_EQ(f.GetMountAssessment().GetActivity(), eActivityUnknown);
    a.confidence = 2;
    a.valid = false;
    EXPECT_FALSE(f.ProcessActivityData(a));
    a.valid = true;
    EXPECT_TRUE(f.ProcessActivityData(a));
    EXPECT_EQ(f.GetMountAssessment().GetActivity(), eActivityWalking);
}

// Only satellite positions qualify. Up to an accuracy of 35 that is enough, beyond it a speed or a
// course must back the fix. A speed of exactly 0 counts as measured, but a course of exactly 0
// does not, so the two comparisons cannot share one rule.
TEST_F(SensorFusionEngine, PositionTrust)
{
    struct Case {
        bool satellite;
        float accuracy, speed, course;
        bool trusted;
    } cases[] = {
        {false, 3.0f, 10.0f, 1.0f, false}, {true, 35.0f, -1.0f, -1.0f, true},   {true, 35.0001f, -1.0f, -1.0f, false},
        {true, 50.0f, 0.0f, -1.0f, true},  {true, 50.0f, -2e-5f, -1.0f, false}, {true, 50.0f, -1.0f, 2e-5f, true},
        {true, 50.0f, -1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        TPositionData p;
        p.isGPSPosition = c.satellite;
        p.accuracy = c.accuracy;
        p.speed = c.speed;
        p.course = c.course;
        EXPECT_EQ(p.CanBeTrusted(), c.trusted) << c.satellite << " " << c.accuracy << " " << c.speed << " " << c.course;
    }
}

TEST_F(SensorFusionEngine, VehicleFrameAccelerationsAlone)
{
    SensorFusion f;
    Probe::SetSatelliteMotion(f, 1.5f, -0.5f, 0.1f);
    Probe::SetSmoothedAccelerations(f, 0.3f, 0.2f, 9.0f);
    f.CreateVehicleFrameAccelerations(3.0);
    // The time passed in goes into the acceleration record only; the device's present time moves
    // with the output step and not with this call.
    EXPECT_EQ(f.GetDevice().GetPresentTimestamp(), -0.05);
    // A reference to the engine's own record, so the checks after the second call read the new
    // values without fetching it again.
    const TSFAccelerationData& a = f.GetVehicleAcceleration();
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.time, 3.0);
    EXPECT_EQ(a.forward, 1.5f);
    EXPECT_EQ(a.lateral, -0.5f);
    EXPECT_EQ(a.transversal, kG);
    EXPECT_EQ(f.GetAccelerationHistory().GetSize(), 1u);

    // From here the accelerometer is navigable, so the source changes from the satellite motion to
    // the smoothed inertial values. Those planted above survive the switch to precise mode, and
    // the transversal value is now 9.0 instead of plain gravity.
    Navigable(f);
    f.CreateVehicleFrameAccelerations(3.01);
    EXPECT_EQ(a.forward, 0.3f);
    EXPECT_EQ(a.lateral, 0.2f);
    EXPECT_EQ(a.transversal, 9.0f);
    // Steady sensors have no noise.
    EXPECT_EQ(a.forwardNoise, 0.0f);
    EXPECT_EQ(f.GetAccelerationHistory().GetSize(), 2u);
}

TEST_F(SensorFusionEngine, DynamicsResetAndLimitsIgnoringTheArgument)
{
    SensorFusion f;
    Probe::Smoother(f).SetCorr(1.0, 1e-6, 1e-6, 1.0, 1.0, 0.1);
    // Here the argument matters, since the accuracy sets how wide the filter's position variance
    // starts. It is in LimitSpeedAndAngles below that the argument has no effect.
    f.ResetDynamics(300.0f);
    EXPECT_EQ(f.GetSmoother().GetCorrection(PositionSmoother::eLatitude), 0.0);
    SensorFusion g;
    g.ResetDynamics(0.0f);
    // A poor accuracy widens the position variance.
    EXPECT_GT(f.GetFilter().GetP()[0], g.GetFilter().GetP()[0]);

    for (SensorFusion* e : {&f, &g}) {
        Probe::Inertial(*e).SetSpeed(-3.0f);
        Probe::Inertial(*e).SetCourse(-1.0f);
    }
    // Called with 0 and with 100 on identical inputs, and both engines must agree. The speed of -3
    // is raised to 0, and the course of -1 wraps to 2 pi - 1, about 5.283.
    f.LimitSpeedAndAngles(0.0f);
    g.LimitSpeedAndAngles(100.0f);
    EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f);
    EXPECT_EQ(f.GetInertialState().GetSpeed(), g.GetInertialState().GetSpeed());
    EXPECT_EQ(f.GetInertialState().GetCourse(), g.GetInertialState().GetCourse());
    EXPECT_NEAR(f.GetInertialState().GetCourse(), 2 * M_PI - 1.0, 1e-5);
}

TEST_F(SensorFusionEngine, OutputStepBeforeAnyFix)
{
    SensorFusion f;
    EXPECT_TRUE(f.UpdatePosition(5.0));
    EXPECT_FALSE(f.UpdatePosition(5.0));
    // A step has to be later than the last one by more than a tiny margin: 5 microseconds is
    // refused like an equal or an earlier time, while 10 ms is taken.
    EXPECT_FALSE(f.UpdatePosition(5.0 + 5e-6));
    EXPECT_FALSE(f.UpdatePosition(4.0));
    EXPECT_EQ(f.GetDevice().GetPresentTimestamp(), 5.0);
    const TSFPositionData& p = f.GetPositionData();
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(p.status, -600);
    EXPECT_EQ(p.time, 5.0);
    EXPECT_EQ(p.speed, -1.0f);
    EXPECT_EQ(p.accuracy, 100.0f);
    EXPECT_EQ(p.courseAccuracy, 180.0f);
    // Four calls were made but only the first was accepted, so the history holds one record. A
    // refused step must not add to it.
    EXPECT_EQ(f.GetAccelerationHistory().GetSize(), 1u);
    EXPECT_EQ(f.GetVehicleAcceleration().time, 5.0);
    EXPECT_TRUE(f.UpdatePosition(5.01));
}

// A fix at 10 s, then output steps: the satellite motion zeroed after 2 s, the speed pinned and the
// status 602 after 3.33 s, and after 7.5 s the position stands with the speeds zeroed.
TEST_F(SensorFusionEngine, SatelliteAgeThresholds)
{
    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    // Planted after the fix so that the fix cannot overwrite it. The estimate of 50 is set above
    // the 44.4 cap on purpose, so that the pinned speed shows the cap at work.
    Probe::SetSatelliteMotion(f, 0.5f, 0.4f, 0.05f);
    Probe::SetSpeedEstimate(f, 50.0f, 10.0f);
    double t = 10.0;
    auto stepTo = [&](double end) {
        // The 1e-9 slack absorbs the rounding that builds up from adding 0.01 many times; without
        // it a sum just short of the end would cause one step too many. t is captured by
        // reference, so each call continues where the last one stopped.
        for (; t < end - 1e-9;) {
            t += 0.01;
            f.UpdatePosition(t);
        }
    };
    stepTo(11.99);
    EXPECT_EQ(Probe::SatelliteLongitudinalAcc(f), 0.5f);
    EXPECT_EQ(f.GetPositionData().status, 603);
    EXPECT_TRUE(f.GetPositionData().valid);
    // The stops lie a little to either side of each threshold, such as 11.99 and 12.02 around an
    // age of 2 s, so that rounding in t cannot decide the result.
    stepTo(12.02);
    EXPECT_EQ(Probe::SatelliteLongitudinalAcc(f), 0.0f);
    EXPECT_EQ(Probe::SatelliteLateralAcc(f), 0.0f);
    EXPECT_EQ(Probe::SatelliteTurnRate(f), 0.0f);
    stepTo(13.32);
    EXPECT_EQ(f.GetPositionData().status, 603);
    stepTo(13.35);
    EXPECT_EQ(f.GetPositionData().status, 602);
    EXPECT_TRUE(f.GetPositionData().valid);
    // Pinned to the estimate, at most 44.4 m/s.
    EXPECT_FLOAT_EQ(f.GetInertialState().GetSpeed(), 44.4f);
    stepTo(17.48);
    const TLatLon before = f.GetInertialState().GetPosition();
    // Up to an age of 7.5 s the position is still carried forward at the pinned speed, so it must
    // have left the fix by now. This gives meaning to the check further down that it stands still.
    EXPECT_NE(before.latitude, kHere.latitude);
    stepTo(17.52);
    // The estimate becomes -1, meaning unknown, while the previous one becomes 0. The two are not
    // reset to the same value.
    EXPECT_EQ(f.GetSpeedEstimate(), -1.0f);
    EXPECT_EQ(f.GetPreviousSpeedEstimate(), 0.0f);
    EXPECT_EQ(f.GetSatelliteState().GetSpeed(), 0.0f);
    EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f);
    EXPECT_EQ(f.GetPositionData().speed, 0.0f);
    const TLatLon still = f.GetInertialState().GetPosition();
    stepTo(20.0);
    EXPECT_EQ(f.GetInertialState().GetPosition().latitude, still.latitude);
    EXPECT_EQ(f.GetInertialState().GetPosition().longitude, still.longitude);
    EXPECT_EQ(f.GetPositionData().status, 602);
}

// With a navigable accelerometer stale satellite data still stops the position, but the speeds
// and the estimate stay.
TEST_F(SensorFusionEngine, StaleSatelliteDataWithANavigableAccelerometerKeepsTheSpeeds)
{
    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    Navigable(f, 10.0);
    ASSERT_TRUE(f.GetDevice().IsAccAvailableForNav());
    f.UpdatePosition(17.6);
    // Taken after the first step beyond 7.5 s, so that the comparison covers only the second one,
    // at an age of 7.61 s, where no movement is allowed.
    const TLatLon still = f.GetInertialState().GetPosition();
    f.UpdatePosition(17.61);
    EXPECT_EQ(f.GetSpeedEstimate(), 10.0f);
    EXPECT_EQ(f.GetSatelliteState().GetSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(f.GetInertialState().GetSpeed(), 10.0f);
    EXPECT_EQ(f.GetInertialState().GetPosition().latitude, still.latitude);
    EXPECT_EQ(f.GetInertialState().GetPosition().longitude, still.longitude);
    EXPECT_GT(f.GetPositionData().speed, 9.0f);
    EXPECT_TRUE(f.GetPositionData().inertialNavigation);
}

// Filter prediction runs only while the satellite data is at most 7.5 s old.
TEST_F(SensorFusionEngine, FilterPredictedUntilTheSatelliteDataIsStale)
{
    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    f.UpdatePosition(10.01);
    f.UpdatePosition(10.02);
    const double p0 = f.GetFilter().GetP()[0];
    // The two earlier steps bring the engine to an ordinary 10 ms interval before the variance is
    // read. At an age of 0.03 s the prediction has to widen it; at 17.61 the age is 7.61 s and it
    // must not change by a single bit.
    f.UpdatePosition(10.03);
    EXPECT_GT(f.GetFilter().GetP()[0], p0);
    f.UpdatePosition(17.6);
    const double p1 = f.GetFilter().GetP()[0];
    f.UpdatePosition(17.61);
    EXPECT_EQ(f.GetFilter().GetP()[0], p1);
}

TEST_F(SensorFusionEngine, FusedSpeedStandsWhenStationaryOrStandingWithPoorAccuracy)
{
    struct Case {
        bool stationary;
        float satelliteSpeed2, accuracy;
        bool zero;
    } cases[] = {{true, 0.0f, 5.0f, true},
                 {false, 0.0f, 36.0f, true},
                 {false, 0.0f, 35.0f, false},
                 {false, 1.0f, 36.0f, false}};
    for (const Case& c : cases) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        // The published speed is 0 when the stationary flag is set, or when this improved
        // satellite speed is 0 and the accuracy is worse than 35. The rows with 35 and with a
        // speed of 1 each miss the second rule by one input.
        Probe::Satellite(f).SetSpeed2(c.satelliteSpeed2);
        Probe::SetAccuracy(f, c.accuracy, c.accuracy);
        Probe::SetStationary(f, c.stationary);
        // Outside a vehicle the flag follows the measured satellite speed: keep it.
        Probe::Satellite(f).SetSpeed(c.stationary ? 0.0f : 10.0f);
        f.UpdatePosition(10.01);
        EXPECT_EQ(f.GetPositionData().speed == 0.0f, c.zero) << c.stationary << " " << c.satelliteSpeed2;
        if (!c.zero) {
            EXPECT_NEAR(f.GetPositionData().speed, 10.0f, 0.01f);
        }
    }
}

TEST_F(SensorFusionEngine, FusedAccuracies)
{
    struct Case {
        bool firstStep; // its time step is neutral (0), taken as 1 ms
        float accuracy, previous, fused, expected;
    } cases[] = {
        {false, 10.0f, 20.0f, 20.0f, 19.9f}, // m = -0.1 + 20
        {true, 10.0f, 20.0f, 20.0f, 19.99f},
        {false, 10.0f, 20.0f, 5.0f, 10.0f}, // within [min, max]
        {false, 300.0f, 300.0f, 300.0f, 300.0f},
        {false, 1.0f, 2.0f, 2.0f, 2.0f}, // m = 2.49 -> 2.5 -> 2
        {false, 40.0f, 20.0f, 20.0f, 20.2f},
    };
    // The fused value moves by the change in accuracy times the time step and is then held between
    // the two accuracies. For the last row 20 + (40 - 20) * 0.01 = 20.2; for the third 5 - 0.1 =
    // 4.9 is raised to 10.
    for (const Case& c : cases) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        // Without this step the update at 10.02 is the first one and counts as 1 ms, which moves
        // the value by 0.01 instead of 0.1. With it the interval is the usual 10 ms.
        if (!c.firstStep)
            f.UpdatePosition(10.01);
        // Planted after the optional first step, since that step works out its own fused accuracy
        // and would disturb the inputs.
        Probe::SetAccuracy(f, c.accuracy, c.previous);
        Probe::Fused(f).accuracy = c.fused;
        f.UpdatePosition(10.02);
        EXPECT_FLOAT_EQ(f.GetPositionData().accuracy, c.expected) << c.accuracy << " " << c.previous << " " << c.fused;
        EXPECT_EQ(f.GetPositionData().speedAccuracy, 2.0f);
        // Four times the accuracy, held between 10 and 45 degrees: an accuracy of 1 gives 4 and is
        // raised to 10, 10 gives 40, and 300 ends at 45.
        EXPECT_EQ(f.GetPositionData().courseAccuracy, std::min(std::max(4 * c.accuracy, 10.0f), 45.0f));
    }

    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    Probe::SetSavedHeadingUsed(f, true);
    f.UpdatePosition(10.01);
    // The fixed 9 for a saved heading appears for one step only. The next step returns to the
    // usual rule, 4 * 5 = 20.
    EXPECT_EQ(f.GetPositionData().courseAccuracy, 9.0f);
    f.UpdatePosition(10.02);
    EXPECT_EQ(f.GetPositionData().courseAccuracy, 20.0f);
    EXPECT_FALSE(f.GetPositionData().inertialNavigation);
    Navigable(f, 10.02);
    f.UpdatePosition(10.03);
    EXPECT_TRUE(f.GetPositionData().inertialNavigation);
    EXPECT_NEAR(f.GetPositionData().course, 57.29578f, 1e-3f);
    EXPECT_NEAR(f.GetPositionData().latitude, kHere.latitude * 57.29577951308232, 1e-3);

    // A course the limits leave below 0 (beyond their reach of 50 rad) publishes no accuracy.
    SensorFusion g;
    g.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    Probe::Inertial(g).SetCourse(-60.0f);
    g.UpdatePosition(10.01);
    // An ASSERT, because the 3600 below is expected only for a course that stayed negative.
    ASSERT_LT(g.GetPositionData().course, 0.0f);
    EXPECT_EQ(g.GetPositionData().courseAccuracy, 3600.0f);
}

TEST_F(SensorFusionEngine, StatusAndValidity)
{
    struct Case {
        const char* name;
        bool navigable;
        float satelliteSpeed, inertialSpeed2;
        float satelliteCourse;
        float accuracy;
        double age;
        int32_t status;
    } cases[] = {
        {"stale", false, 10.0f, 10.0f, 1.0f, 5.0f, 3.34, 602},
        {"fresh", false, 10.0f, 10.0f, 1.0f, 5.0f, 3.32, 603},
        {"standing blind", false, 0.0f, 0.0f, 0.0f, 35.0001f, 0.5, 601},
        {"standing blind, accurate", false, 0.0f, 0.0f, 0.0f, 35.0f, 0.5, 603},
        {"creeping", true, 1.0f, 1.0f, 1.0f, 5.0f, 0.5, 601},
        {"creeping, no accelerometer", false, 1.0f, 1.0f, 1.0f, 5.0f, 0.5, 603},
        {"creeping, inertial fast", true, 1.0f, 2.5f, 1.0f, 5.0f, 0.5, 0},
        {"slow, poor", false, 1.9f, 5.0f, 1.0f, 70.0f, 0.5, 601},
        {"slow, fair", false, 1.9f, 5.0f, 1.0f, 69.9f, 0.5, 603},
        {"good", true, 10.0f, 10.0f, 1.0f, 5.0f, 0.5, 0},
    };
    // Neighbouring rows mostly differ in one input, which isolates the rule: ages of 3.34 and 3.32
    // around the 602 limit, accuracies of 70 and 69.9 for a slow vehicle, or the same creeping
    // speeds with and without a navigable accelerometer.
    for (const Case& c : cases) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        if (c.navigable)
            Navigable(f, 10.0);
        // Set after the fix and after Navigable, because both touch the state that the row is
        // meant to define.
        Probe::Satellite(f).SetSpeed(c.satelliteSpeed);
        Probe::Satellite(f).SetCourse(c.satelliteCourse);
        Probe::Inertial(f).SetSpeed2(c.inertialSpeed2);
        Probe::SetAccuracy(f, c.accuracy, c.accuracy);
        // The present time is set directly instead of through an output step, so the status is
        // judged on exactly the planted speeds and age, with no integration in between.
        Probe::DeviceOf(f).SetPresentTimestamp(10.0 + c.age);
        EXPECT_EQ(f.GetLatLonAvailable(), c.status) << c.name;
    }
    SensorFusion f;
    EXPECT_EQ(f.GetLatLonAvailable(), -601);

    // Valid exactly when the status is not negative.
    SensorFusion g;
    // An accuracy of 80 at 1 m/s falls under the slow and poor rule and gives 601. Being positive,
    // that status still leaves the position valid, as does the 602 once the fix is 4 s old.
    g.ProcessGPSData(Probe::Fix(10.0, kHere, 80.0f, 1.0f, 1.0f));
    EXPECT_TRUE(g.UpdatePosition(10.01));
    EXPECT_EQ(g.GetPositionData().status, 601);
    EXPECT_TRUE(g.GetPositionData().valid);
    EXPECT_TRUE(g.UpdatePosition(14.0));
    EXPECT_EQ(g.GetPositionData().status, 602);
}

TEST_F(SensorFusionEngine, InertialRatesGatedAtLowSpeed)
{
    struct Case {
        bool gyroscope;
        float speed, estimate;
        bool rates;
    } cases[] = {{true, 10.0f, 10.0f, true},
                 {false, 10.0f, 10.0f, false},
                 {true, 0.54f, 10.0f, false},
                 {true, -0.54f, 10.0f, false},
                 {true, 10.0f, 0.54f, false},
                 {true, 0.56f, 0.56f, true}};
    for (const Case& c : cases) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        Navigable(f, 10.0);
        if (!c.gyroscope)
            InertialSensorProbe::SetState(DeviceProbe::Gyro(Probe::DeviceOf(f)), InertialSensor::eOutage);
        // A turn about the down axis.
        InertialSensorProbe::Steady(DeviceProbe::Gyro(Probe::DeviceOf(f)), Vec(0, 0, -0.1f), 10.0);
        // The outage has to follow Steady, by which Navigable makes a sensor usable; set only
        // before it, it might not last until the integration.
        if (!c.gyroscope)
            InertialSensorProbe::SetState(DeviceProbe::Gyro(Probe::DeviceOf(f)), InertialSensor::eOutage);
        // The inertial speed and the estimate must both be above a limit between 0.54 and 0.56 for
        // the rates to be used. The row with -0.54 shows that a small negative speed is gated too.
        Probe::Inertial(f).SetSpeed(c.speed);
        Probe::SetSpeedEstimate(f, c.estimate, c.estimate);
        // No output step has run to set an interval, so the integration is given its 10 ms by
        // hand.
        Probe::Inertial(f).SetTimestep(0.01f);
        f.DoInertialIntegration(false);
        EXPECT_EQ(f.GetTurnRate() != 0.0f, c.rates) << c.gyroscope << " " << c.speed << " " << c.estimate;
        // The planted turn is about the down axis alone, so no pitch rate may appear, even in the
        // rows where the turn rate is let through.
        EXPECT_EQ(f.GetSmoothedPitchRate(), 0.0f);
    }
}

TEST_F(SensorFusionEngine, InertialAccelerationsSmoothed)
{
    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    Navigable(f, 10.0);
    // 1 m/s2 forward on top of gravity.
    InertialSensorProbe::Steady(DeviceProbe::Acc(Probe::DeviceOf(f)), Vec(1.0f, 0, kG), 10.0);
    Probe::SetSmoothedAccelerations(f, 0.5f, 0.5f, 9.0f);
    Probe::Inertial(f).SetTimestep(0.01f);
    f.DoInertialIntegration(false);
    EXPECT_NEAR(f.GetForwardAcc(), 1.0f, 1e-3f);
    // One fifth of the new value and four fifths of the old one: 0.2 * 1.0 + 0.8 * 0.5 = 0.6. The
    // lateral and transversal values below follow the same weights.
    EXPECT_NEAR(f.GetSmoothedForwardAcc(), 0.2f * 1.0f + 0.8f * 0.5f, 1e-3f);
    EXPECT_NEAR(f.GetSmoothedLateralAcc(), 0.8f * 0.5f + 0.2f * f.GetDevice().AssessINSLateralAcc(), 1e-5f);
    EXPECT_NEAR(f.GetSmoothedTransversalAcc(), 0.8f * 9.0f + 0.2f * f.GetDevice().AssessINSTransvAcc(), 1e-4f);
    EXPECT_GT(f.GetInertialState().GetSpeed(), 10.0f);

    // Without a navigable accelerometer: forward decays, lateral 0, transversal gravity.
    SensorFusion g;
    g.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
    Probe::SetSmoothedAccelerations(g, 0.5f, 0.5f, 9.0f);
    Probe::SetForwardAcc(g, 2.0f);
    g.DoInertialIntegration(false);
    EXPECT_EQ(g.GetForwardAcc(), 0.0f);
    // The same weights with a new value of 0: 0.8 * 0.5 = 0.4. The planted raw acceleration of 2.0
    // must not enter, or the result would be 0.8.
    EXPECT_FLOAT_EQ(g.GetSmoothedForwardAcc(), 0.4f);
    EXPECT_EQ(g.GetSmoothedLateralAcc(), 0.0f);
    EXPECT_EQ(g.GetSmoothedTransversalAcc(), kG);
}

// A push forward within 2 s of hard braking at low speed stops the vehicle instead of speeding it.
TEST_F(SensorFusionEngine, ReboundAtLowSpeedStops)
{
    SensorFusion f;
    f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 2.0f, 1.0f));
    Navigable(f, 10.0);
    Device& d = Probe::DeviceOf(f);
    DeviceProbe::SetBrakeMinimum(d, -3.5f);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(-5.0f, 0, kG), 10.0);
    Probe::Inertial(f).SetTimestep(0.01f);
    // This pass records the hard braking: -5 lies beyond the planted minimum of -3.5. It also
    // leaves the smoothed value at 0.2 * -5 = -1, the starting point for the next pass.
    f.DoInertialIntegration(false);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(2.0f, 0, kG), 10.5);
    // Half a second later, well inside the 2 s window. The sensor's time and the device's time
    // have to move together.
    DeviceProbe::SetLatestSensorTimestamp(d, 10.5);
    f.DoInertialIntegration(false);
    // The smoothed value takes the push; the integrated one does not.
    EXPECT_EQ(f.GetForwardAcc(), 0.0f);
    // 0.2 * 2 + 0.8 * -1 = -0.4. The push is smoothed in as usual even though the integration
    // drops it and sets the speed to 0.
    EXPECT_NEAR(f.GetSmoothedForwardAcc(), 0.2f * 2.0f + 0.8f * 0.2f * -5.0f, 1e-4f);
    EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f);
}

TEST_F(SensorFusionEngine, OrientationChangeResetsTheAttitudeInPreciseModeOnly)
{
    for (const bool precise : {false, true}) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 30.0f, 1.0f));
        Navigable(f, 10.0);
        if (!precise) {
            // Navigable has turned precise mode on, and turning it off restarts the dynamics. The
            // frame is planted again afterwards so that there is an attitude which the limits
            // could wrongly reset.
            f.SetPreciseMode(false);
            DeviceProbe::SetFrame(Probe::DeviceOf(f), kLevel, 20.0f);
        }
        // Inertial speed 30 against an estimate of 10, the satellite acceleration quiet.
        Probe::SetSpeedEstimate(f, 10.0f, 10.0f);
        f.LimitSpeedAndAngles(0.0f);
        EXPECT_EQ(f.GetDevice().GetFrame().OriDnInit(), !precise) << precise;
        // In precise mode the jump from 30 to an estimate of 10 counts as a change of orientation,
        // so the speed drops to the estimate. Otherwise the inertial speed stays.
        EXPECT_EQ(f.GetInertialState().GetSpeed(), precise ? 10.0f : 30.0f);
    }
}

TEST_F(SensorFusionEngine, TrackSmoothPublishesTheStateLessThePendingCorrection)
{
    for (const bool navigable : {false, true}) {
        SensorFusion f;
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        if (navigable)
            Navigable(f, 10.0);
        Probe::Smoother(f).SetCorr(10.0, 1e-6, -2e-6, 3.0, 1.0, 0.05);
        // The smoothing takes its time from here, so every expected correction below is asked for
        // at 10.2, which is 0.2 s after the correction was set.
        DeviceProbe::SetLatestSensorTimestamp(Probe::DeviceOf(f), 10.2);
        f.PerformTrackSmooth();
        const PositionSmoother& s = f.GetSmoother();
        const NavigationState& i = f.GetInertialState();
        EXPECT_DOUBLE_EQ(i.GetPosition2().latitude, i.GetPosition().latitude - s.GetCorr(10.2, 0));
        EXPECT_DOUBLE_EQ(i.GetPosition2().longitude, i.GetPosition().longitude - s.GetCorr(10.2, 1));
        // Guards against an empty pass: with a correction of zero at 10.2 the equalities above
        // would hold without any smoothing.
        EXPECT_NE(i.GetPosition2().latitude, i.GetPosition().latitude);
        EXPECT_FLOAT_EQ(i.GetAltitude2(), float(0.0 - s.GetCorr(10.2, 2)));
        EXPECT_FLOAT_EQ(i.GetCourse2(), float(1.0 - s.GetCorr(10.2, 4)));
        // The speed is corrected only while the accelerometer can drive the navigation; position,
        // altitude and course are corrected either way.
        EXPECT_FLOAT_EQ(i.GetSpeed2(), navigable ? float(10.0 - s.GetCorr(10.2, 3)) : 10.0f);
    }
}

// Inputs of one stationarity check: the satellite's improved speed g2, the inertial speed v, the
// previous estimate pe, the satellite's and the inertial forward acceleration la and fa.
struct StationarityCase {
    const char* rule;
    bool stationary, navigable;
    // A negative acceleration is braking. A g2 below 0 means that there is no satellite speed, and
    // then even strong braking does not set the flag.
    float g2, v, pe, la, fa;
    bool after;
};

TEST_F(SensorFusionEngine, StationaritySetAndClearRules)
{
    // Some rules compare the braking with the speed itself. At 4.9 m/s an inertial -5.0 sets the
    // flag because it would stop the vehicle within a second, while -4.8 would not and does not.
    // Each miss stays close to its hit, so moving a limit slightly shows up here.
    const StationarityCase cases[] = {
        // Setting, every rule just on and just off.
        {"stop, braking", false, false, 0.0f, 10.0f, 5.0f, -1.1f, 0.0f, true},
        {"stop, slow", false, false, 0.0f, 4.9f, 5.0f, 0.0f, 0.0f, true},
        {"stop, fast, soft", false, false, 0.0f, 5.1f, 5.0f, -0.9f, 0.0f, false},
        {"stop, no estimate", false, false, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, false},
        {"creep, hard braking", false, false, 0.5f, 10.0f, 0.0f, -2.1f, 0.0f, true},
        {"creep, braking", false, false, 0.5f, 10.0f, 0.0f, -1.9f, 0.0f, false},
        {"creep, slow", false, true, 0.5f, 1.4f, 0.6f, 0.0f, 0.0f, true},
        {"creep, slow, no accelerometer", false, false, 0.5f, 1.4f, 0.6f, 0.0f, 0.0f, false},
        {"crawl, braking", false, true, 1.9f, 0.5f, 0.0f, -1.1f, 0.0f, true},
        {"braking beyond speed", false, true, 3.0f, 1.9f, 0.0f, -1.95f, 0.0f, true},
        {"braking beyond speed, faster", false, true, 3.0f, 2.1f, 0.0f, -2.15f, 0.0f, false},
        {"inertial braking", false, true, 3.0f, 4.9f, 0.0f, -0.1f, -5.0f, true},
        {"inertial braking, no accelerometer", false, false, 3.0f, 4.9f, 0.0f, -0.1f, -5.0f, false},
        {"inertial braking, not enough", false, true, 3.0f, 4.9f, 0.0f, -0.1f, -4.8f, false},
        {"no satellite speed", false, true, -1.0f, 0.0f, 5.0f, -5.0f, -5.0f, false},
        // Clearing.
        {"away", true, false, 4.1f, 0.0f, 5.0f, 0.0f, 0.0f, false},
        {"away, braking", true, false, 4.1f, 0.0f, 1.0f, -0.1f, 0.0f, true},
        {"moving on", true, false, 2.1f, 0.0f, 2.1f, 0.1f, 0.0f, false},
        {"moving on, estimate low", true, false, 2.1f, 0.0f, 1.9f, 0.1f, 0.0f, true},
        {"start without estimate", true, false, 2.1f, 0.0f, 0.0f, -1.9f, 0.0f, false},
        {"start without estimate, braking", true, false, 2.1f, 0.0f, 0.0f, -2.1f, 0.0f, true},
        {"creep without estimate", true, false, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"creep with estimate", true, false, 0.6f, 0.0f, 0.1f, 0.0f, 0.0f, true},
        {"inertial and satellite moving", true, true, 2.1f, 2.1f, 1.0f, 0.1f, 0.0f, false},
        {"inertial and satellite moving, no accelerometer", true, false, 2.1f, 2.1f, 1.0f, 0.1f, 0.0f, true},
        {"accelerating", true, true, 1.1f, 2.1f, 3.0f, 1.1f, 0.0f, false},
        {"inertial push", true, true, 0.6f, 2.1f, 3.0f, -0.1f, 1.6f, false},
        {"inertial push, slow satellite", true, true, 0.4f, 2.1f, 3.0f, -0.1f, 1.6f, true},
        {"pull away", true, true, 0.0f, 0.6f, 1.9f, 0.6f, 1.6f, false},
        {"pull away, estimate high", true, true, 0.0f, 0.6f, 2.1f, 0.6f, 1.6f, true},
        {"strong pull", true, true, 0.0f, 0.6f, 1.9f, 0.0f, 3.1f, false},
        {"strong pull, no accelerometer", true, false, 0.0f, 0.6f, 1.9f, 0.0f, 3.1f, true},
    };
    for (const StationarityCase& c : cases) {
        SensorFusion f;
        // Needed for these rules to apply at all: without a vehicle mount the flag follows the
        // measured satellite speed, as the next test checks.
        f.SetStrappedMode(true);
        f.ProcessGPSData(Probe::Fix(10.0, kHere, 5.0f, 10.0f, 1.0f));
        if (c.navigable)
            Navigable(f, 10.0);
        Probe::SetStationary(f, c.stationary);
        Probe::Satellite(f).SetSpeed2(c.g2);
        Probe::Inertial(f).SetSpeed(c.v);
        // The current estimate is 10 in every row; the rules under test look at the previous one,
        // which comes from the table.
        Probe::SetSpeedEstimate(f, 10.0f, c.pe);
        Probe::SetSatelliteMotion(f, c.la, 0.0f, 0.0f);
        Probe::SetForwardAcc(f, c.fa);
        // Besides the flag this call can also change the previous estimate. In the "away" row the
        // flag clears and the estimate goes from 5.0 to the satellite speed of 4.1; in rows where
        // the flag is set or kept it has to stay.
        f.CheckStationarity();
        EXPECT_EQ(f.IsStationary(), c.after) << c.rule;
        // The previous estimate takes the satellite speed when the flag clears.
        EXPECT_EQ(f.GetPreviousSpeedEstimate(), c.stationary && !c.after ? c.g2 : c.pe) << c.rule;
    }
}

TEST_F(SensorFusionEngine, StationarityOutsideAVehicleFollowsTheMeasuredSpeed)
{
    struct Case {
        float speed, speed2;
        bool stationary;
    } cases[] = {{0.0f, 10.0f, true}, {-5e-6f, 10.0f, true}, {2e-5f, 0.0f, false}};
    for (const Case& c : cases) {
        SensorFusion f;
        Probe::Satellite(f).SetSpeed(c.speed);
        // The improved speed contradicts the measured one, 10 against 0 and 0 against 2e-5, so a
        // check that used the wrong one would fail.
        Probe::Satellite(f).SetSpeed2(c.speed2);
        // Starts from the opposite flag, so a call that does nothing cannot pass.
        Probe::SetStationary(f, !c.stationary);
        f.CheckStationarity();
        EXPECT_EQ(f.IsStationary(), c.stationary) << c.speed;
    }
}

TEST_F(SensorFusionEngine, OldAccelerationsAndRotationRatesFromTheHistories)
{
    SensorFusion f;
    Probe::SetSatelliteMotion(f, 1.0f, 2.0f, 0.0f);
    // One hundred records, 10 ms apart, from 10.01 to 11.00. The accelerometer is not navigable
    // yet, so they all hold the satellite's 1 and 2 and plain gravity.
    for (int i = 1; i <= 100; ++i)
        f.CreateVehicleFrameAccelerations(10.0 + 0.01 * i);
    Navigable(f, 10.0);
    InertialSensorProbe::SetNoise(DeviceProbe::Acc(Probe::DeviceOf(f)), Vec(0.1f, 0.2f, 0.3f));
    // Makes the newest record, at 11.01, clearly different from the stored ones. The answer for
    // 10.5 must be 1 and 2; a 5 would mean that the current values were returned.
    Probe::SetSmoothedAccelerations(f, 5.0f, 5.0f, 5.0f);
    f.CreateVehicleFrameAccelerations(11.01);

    const TSFAccelerationData a = f.GetOldAcceleration(10.5);
    EXPECT_FLOAT_EQ(a.forward, 1.0f);
    EXPECT_FLOAT_EQ(a.lateral, 2.0f);
    EXPECT_FLOAT_EQ(a.transversal, kG);
    // The noise is not looked up in the history but taken from the current record, which is why
    // the 0.3 planted after 10.5 shows up in the answer.
    EXPECT_FLOAT_EQ(a.forwardNoise, f.GetVehicleAcceleration().forwardNoise);
    EXPECT_FLOAT_EQ(a.transversalNoise, f.GetVehicleAcceleration().transversalNoise);
    EXPECT_NEAR(a.transversalNoise, 0.3f, 1e-5f);
    // Only the values and the noise are filled in. The flag, time and status stay at those of an
    // empty record, so a caller cannot use valid to tell whether the history had an answer.
    EXPECT_FALSE(a.valid);
    EXPECT_EQ(a.time, -0.5);
    EXPECT_EQ(a.status, 606u);

    Warm(f, 10.0);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(Probe::DeviceOf(f)), Vec(0, 0, 0.2f), 10.0);
    InertialSensorProbe::SetNoise(DeviceProbe::Gyro(Probe::DeviceOf(f)), Vec(0.01f, 0.02f, 0.03f));
    ASSERT_EQ(f.ProcessGyroscopeData(Rot(10.3, 0, 0, 0.2f)), 0);
    const TSFRotationRateData r = f.GetOldRotationRate(10.3);
    EXPECT_FLOAT_EQ(r.turnRate, f.GetVehicleRotationRate().turnRate);
    // Without this the comparison above would also hold if both rates were 0.
    EXPECT_NE(r.turnRate, 0.0f);
    EXPECT_FLOAT_EQ(r.turnRateNoise, f.GetVehicleRotationRate().turnRateNoise);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.time, -0.5);
    EXPECT_EQ(r.status, 606u);
}

} // namespace SensorFusion_test
} // namespace

/*
 * Feeds timed samples into an inertial sensor and checks the signals, noise and state that come
 * out. The first sample after a start or an outage just sets the clock; a later one with a
 * positive interval updates the smoothed, low-pass and high-pass signals and the noise. A quality
 * counter fed by the plausibility flag moves the sensor between usable and loose, while outage and
 * busted are set from outside. The tests depend on the order of calls, since the sensor carries
 * its counter, window and noise from one sample to the next.
 */
#include <EventSource/SensorFusion/InertialSensor.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

namespace {
namespace InertialSensor_test {

using esm::sf::InertialSensor;
using V = pz::Vec3<float>;

class InertialSignals : public qortest::PlatformTest {};

void ExpectVec(const V& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// A usable sensor: its first sample restarts the clock.
InertialSensor Started(double t = 1.0)
{
    InertialSensor s;
    s.PutSensorData(t, V(), true);
    return s;
}

TEST_F(InertialSignals, FirstSampleStartsSecondComputes)
{
    // An implausible first sample also starts the clock, but leaves the sensor loose instead of
    // usable.
    for (bool plausible : {true, false}) {
        SCOPED_TRACE(plausible);
        InertialSensor s;
        EXPECT_EQ(s.GetState(), InertialSensor::eOutage);
        EXPECT_FALSE(s.PutSensorData(1.00, V(5, 5, 5), plausible));
        EXPECT_EQ(s.GetState(), plausible ? InertialSensor::eUsable : InertialSensor::eLoose);
        ExpectVec(s.GetSignalRaw(), 0, 0, 0);

        // The values (5, 5, 5) of the first sample leave no trace: the smoothed and low-pass
        // signals start at this sample, so the high-pass signal is 0.
        EXPECT_TRUE(s.PutSensorData(1.01, V(1, 2, 3), true));
        EXPECT_FLOAT_EQ(s.GetSensorInterval(), 0.01f);
        ExpectVec(s.GetSignalRaw(), 1, 2, 3);
        ExpectVec(s.GetSignalSmoothed(), 1, 2, 3);
        ExpectVec(s.GetSignalLoPass(), 1, 2, 3);
        ExpectVec(s.GetSignalHiPass(), 0, 0, 0);

        // Weighted by the intervals 0.01 and 0.02.
        EXPECT_TRUE(s.PutSensorData(1.03, V(4, 2, 0), true));
        // For x this is (0.01 * 1 + 0.02 * 4) / 0.03 = 3, and for z (0.01 * 3 + 0.02 * 0) / 0.03 =
        // 1.
        ExpectVec(s.GetSignalSmoothed(), 3, 2, 1);
        // The low-pass signal moves a fifteenth of the way to the new sample: 1 + 3 / 15 = 1.2 and
        // 3 - 3 / 15 = 2.8.
        ExpectVec(s.GetSignalLoPass(), 1.2f, 2, 2.8f);
        // High-pass is smoothed minus low-pass, not raw minus low-pass: 3 - 1.2 = 1.8, where the
        // raw 4 would give 2.8.
        ExpectVec(s.GetSignalHiPass(), 1.8f, 0, -1.8f);

        EXPECT_FALSE(s.PutSensorData(1.03, V(9, 9, 9), true)); // no interval
        EXPECT_FALSE(s.PutSensorData(1.02, V(9, 9, 9), true)); // back in time
    }
}

TEST_F(InertialSignals, QualityCounterAndStates)
{
    InertialSensor s = Started();
    double t = 1.0;
    auto put = [&](bool plausible) { return s.PutSensorData(t += 0.01, V(1, 1, 1), plausible); };
    put(false);
    // An implausible sample adds 20 and a plausible one takes off 1. A loose sensor becomes usable
    // again when the counter is down to 10, so at 11 it is still loose.
    EXPECT_EQ(s.GetQualityCounter(), 20);
    EXPECT_TRUE(s.GetIsLoose());
    EXPECT_FALSE(s.GetCanBeUsedForNavigation());
    EXPECT_TRUE(s.GetCanBeUsedForOrientation());
    for (int i = 0; i < 9; ++i)
        put(true);
    EXPECT_EQ(s.GetQualityCounter(), 11);
    EXPECT_TRUE(s.GetIsLoose());
    put(true);
    EXPECT_EQ(s.GetQualityCounter(), 10);
    EXPECT_TRUE(s.GetCanBeUsedForNavigation());
    for (int i = 0; i < 3; ++i)
        put(false);
    // The counter is capped: 10 + 3 * 20 would be 70, but it stops at 40.
    EXPECT_EQ(s.GetQualityCounter(), 40);
    for (int i = 0; i < 45; ++i)
        put(true);
    // 45 plausible samples are more than the 40 needed, which shows that the counter stops at 0
    // and does not go negative.
    EXPECT_EQ(s.GetQualityCounter(), 0);
    EXPECT_EQ(s.GetState(), InertialSensor::eUsable);

    // Too high values mark only a usable sensor.
    s.SetTooHighValues();
    EXPECT_EQ(s.GetQualityCounter(), 40);
    EXPECT_TRUE(s.GetIsLoose());
    for (int i = 0; i < 20; ++i)
        put(true);
    // At 20 the sensor is still loose, so the next call must leave the counter alone rather than
    // lift it back to 40.
    EXPECT_EQ(s.GetQualityCounter(), 20);
    s.SetTooHighValues();
    EXPECT_EQ(s.GetQualityCounter(), 20);
}

TEST_F(InertialSignals, OutageBustedAndReset)
{
    InertialSensor s = Started();
    s.PutSensorData(1.01, V(1, 2, 3), false);
    s.PutSensorData(1.02, V(3, 2, 1), true);
    s.SetSignalBias(V(0.5f, 0.5f, 0.5f));
    const V noise = s.GetSignalNoise();
    const double magnitude = s.GetSignalNoiseSmoothMagnitude();
    ASSERT_GT(magnitude, 0);

    // Clears the signals and the clock but keeps what was learned over time: bias, noise, the
    // counter (20 after the implausible sample, 19 after the plausible one) and the loose state.
    s.ResetCurrentValues();
    EXPECT_EQ(s.GetSensorTimestamp(), -0.05);
    EXPECT_EQ(s.GetSensorInterval(), 0.0f);
    ExpectVec(s.GetSignalRaw(), 0, 0, 0);
    ExpectVec(s.GetSignalSmoothed(), 0, 0, 0);
    ExpectVec(s.GetSignalLoPass(), 0, 0, 0);
    ExpectVec(s.GetSignalBias(), 0.5f, 0.5f, 0.5f);
    ExpectVec(s.GetSignalNoise(), noise.x, noise.y, noise.z);
    EXPECT_EQ(s.GetSignalNoiseSmoothMagnitude(), magnitude);
    EXPECT_EQ(s.GetQualityCounter(), 19);
    EXPECT_TRUE(s.GetIsLoose());

    s.PutSensorData(2.0, V(1, 1, 1), true);
    s.SetOutage();
    EXPECT_EQ(s.GetState(), InertialSensor::eOutage);
    EXPECT_EQ(s.GetSensorTimestamp(), -0.05);
    s.SetOutage(); // nothing the second time
    EXPECT_EQ(s.GetState(), InertialSensor::eOutage);
    // After an outage the clock starts anew, so this sample computes nothing and the next one
    // does.
    EXPECT_FALSE(s.PutSensorData(3.0, V(1, 1, 1), true));
    EXPECT_TRUE(s.PutSensorData(3.01, V(1, 1, 1), true));

    s.SetBusted();
    EXPECT_EQ(s.GetState(), InertialSensor::eBusted);
    ExpectVec(s.GetSignalBias(), 0, 0, 0);
    ExpectVec(s.GetSignalNoise(), 0, 0, 0);
    EXPECT_EQ(s.GetSignalNoiseSmoothMagnitude(), 0.0);
    EXPECT_EQ(s.GetQualityCounter(), 0);
    EXPECT_EQ(s.GetSensorTimestamp(), -0.05);
    // Busted is final here: neither call changes the state, and the samples below are refused
    // although they are plausible and in order.
    s.SetOutage();
    s.SetTooHighValues();
    EXPECT_EQ(s.GetState(), InertialSensor::eBusted);
    for (double t = 4.0; t < 4.05; t += 0.01)
        EXPECT_FALSE(s.PutSensorData(t, V(1, 1, 1), true));
}

// Equal intervals, so the window's variances are hand-made: x, y, z deviate by 2, 4 and 1 units
// in the first computed pair, giving noise (1, 4, 0.25).
TEST_F(InertialSignals, NoiseMagnitudeSmoothing)
{
    InertialSensor s = Started(1.0);
    struct Step {
        V sample;
        V noise;
        double magnitude;
    } steps[] = {
        {V(0, 0, 0), V(0, 0, 0), 0.0},
        {V(2, 4, 1), V(1, 4, 0.25f), 1.0},                       // m = max(min(1, 4), 0.25): the first value
        {V(0, 0, 0), V(8.f / 9, 32.f / 9, 2.f / 9), 0.15 * (8.0 / 9) + 0.85f * 1.0}, // falling
        {V(10, 20, 0), V(17, 68, 0.1875f), 0.0},                 // rising, filled in below
        {V(100, 100, 0), V(0, 0, 0), 0.0},                        // m >= 50: unchanged
    };
    // A rising value takes a quarter of the new noise: m = 17 and the last magnitude is about
    // 0.9833, so 4.25 + 0.7375 = 4.9875.
    steps[3].magnitude = 0.25 * 17 + 0.75 * steps[2].magnitude;
    steps[4].magnitude = steps[3].magnitude;
    double t = 1.0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.PutSensorData(t += 0.01, steps[i].sample, true));
        if (i < 4) {
            EXPECT_NEAR(s.GetSignalNoise().x, steps[i].noise.x, 1e-4);
            EXPECT_NEAR(s.GetSignalNoise().y, steps[i].noise.y, 1e-4);
            EXPECT_NEAR(s.GetSignalNoise().z, steps[i].noise.z, 1e-5);
        } else {
            // Makes sure the last step really crosses the limit of 50; the variances are about
            // 1519 for x and 1468 for y.
            ASSERT_GE(std::min(s.GetSignalNoise().x, s.GetSignalNoise().y), 50);
        }
        EXPECT_NEAR(s.GetSignalNoiseSmoothMagnitude(), steps[i].magnitude, 2e-5);
    }
}

} // namespace InertialSensor_test
} // namespace

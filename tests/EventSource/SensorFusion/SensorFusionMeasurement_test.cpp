// The fusion engine's measurement step: the speed trust score, the result codes of a position
// record, the latency projection and the seeding of the inertial state, the loaded heading, the
// improved measurement rule by rule, and the feedback of the filter's error estimate.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <string>

namespace {
namespace SensorFusionMeasurement_test {

using namespace esm::sf;
using Probe = SensorFusionProbe;
using Vec = pz::Vec3<float>;

class SensorFusionMeasurement : public qortest::PlatformTest {};

// Steady feeds this to the accelerometer as the z reading, so with the level frame of kLevel the
// device looks at rest.
constexpr float kG = 9.8067f;
// Sphere radius in metres behind Along and the expected positions. It has to match the engine's
// own radius closely: the projected 3.3 m is checked to 1e-12 rad, which leaves room for a
// difference of only about 12 m here.
constexpr double kR = 6371010.0;
const float kLevel[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Latitude and longitude in radians. Neither may be zero, because a record at (0, 0) counts as
// having no position and gets code 4.
const TLatLon kHere(0.8, 0.2);

// d metres from p along the course c (rad, clockwise from north).
TLatLon Along(const TLatLon& p, double d, double c)
{
    // Flat step on the sphere: d cos c metres north and d sin c metres east, the east part widened
    // by the cosine of the latitude. For example 100 m due north adds 1.57e-5 rad of latitude. A
    // negative d steps backwards, which the course adoption test relies on.
    return TLatLon(p.latitude + d / kR * std::cos(c), p.longitude + d / (kR * std::cos(p.latitude)) * std::sin(c));
}

TPositionData Fix(double t, const TLatLon& p, float accuracy, float speed, float course)
{
    return Probe::Fix(t, p, accuracy, speed, course);
}

// A position from something other than a satellite receiver. Speed and course are -1, the mark for
// unknown.
TPositionData Other(double t, const TLatLon& p, float accuracy)
{
    TPositionData x = Fix(t, p, accuracy, -1.0f, -1.0f);
    x.isGPSPosition = false;
    return x;
}

// Both inertial sensors usable and steady at t; once set up by Navigable, the accelerometer and
// gyroscope may drive the navigation.
void Steady(SensorFusion& f, double t)
{
    // The gyroscope gets a zero vector and the accelerometer plain gravity, so inertial navigation
    // over such samples adds no motion of its own.
    Device& d = Probe::DeviceOf(f);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(0, 0, kG), t);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(d), Vec(), t);
}

// Brings an engine to the point where both sensors may drive the navigation. Tests call it again
// at the time of each fix, so that the readings are current when the fix arrives. The ASSERTs need
// a void function, and a failure leaves only this helper, not the calling test.
void Navigable(SensorFusion& f, double t)
{
    f.SetPreciseMode(true);
    Device& d = Probe::DeviceOf(f);
    DeviceProbe::SetFrame(d, kLevel, 20.0f);
    d.SetMFCUMode(true);
    Steady(f, t);
    ASSERT_TRUE(d.IsAccAvailableForNav());
    ASSERT_TRUE(d.IsGyroAvailableForNav());
}

// The filter's covariance after an update that found nothing to correct, from a start at the
// given accuracy.
void ExpectFilterStartedAt(SensorFusion& f, float accuracy)
{
    // Built on the same device as the engine's filter and updated with the engine's present
    // states, so the start accuracy is the only thing that can differ. Call this straight after
    // the fix that started the filter: a further update would change the covariance and the
    // comparison would no longer hold.
    KalmanFilter reference(Probe::DeviceOf(f));
    reference.Init(accuracy);
    reference.PerformKalmanUpdate(f.GetInertialState(), f.GetSatelliteState());
    // 81 elements are the full 9 x 9 covariance. The ASSERT stops at the first difference.
    for (int i = 0; i < 81; ++i) {
        ASSERT_DOUBLE_EQ(f.GetFilter().GetP()[i], reference.GetP()[i]) << "element " << i;
    }
}

struct TrustCase {
    bool nonSatellite;
    float speed, reference, accuracy, score;
};

TEST_F(SensorFusionMeasurement, SpeedTrustScore)
{
    // The rows fit weight x agreement x accuracy factor, cut off at 1. The factor falls in a line
    // from 1 at 10 m to 0 at 70 m: (70 - 40) / 60 = 0.5 and (70 - 64) / 60 = 0.1. The rows at 64 m
    // use the small factor to keep the product below 1, for example 2 x 2 x 0.1 = 0.4 at 30 m/s.
    const TrustCase cases[] = {
        {true, 10, 10, 5, 0},        // not a satellite fix
        {false, -1, 10, 5, 0},       // unknown speed
        {false, 1, 1, 40, 0.5f},     // weight 0.5, both slow, accuracy factor 0.5
        {false, 3, 3, 5, 1},         // weight 0.5, agreement 2
        {false, 10, 10, 64, 0.2f},   // weight 0.1 v, accuracy factor 0.1
        {false, 30, 30, 64, 0.4f},   // weight 2
        {false, 10, 20, 5, 0.65f},   // r = 2: 0.55 r^2 - 3.4 r + 5.25
        {false, 20, 10, 5, 1},       // r inverted: 2 x 0.65 = 1.3, at most 1
        {false, 3, 1, 5, 0},         // r = 3 exactly: the polynomial's 0
        {false, 10, 35, 5, 0},       // r above 3
        {false, 20, 21.9f, 64, 0.4f}, // within 2 m/s
        {false, 25, 27.6f, 64, 0.4f}, // 2.6 m/s apart but r below 1.1
        {false, 10, 10, 70, 0},      // accuracy factor 0 from 70 m
        {false, 10, 10, 9.99f, 1},   // below 10 m: factor 1
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s against " << c.reference << ", " << c.accuracy << " m");
        TPositionData p = Fix(1, kHere, c.accuracy, c.speed, 1);
        EXPECT_NEAR(p.GetGPSSpeedTrustScore(c.nonSatellite, c.reference), c.score, 1e-5f);
    }
    // Between 1.1 and 3 with more than 2 m/s apart the polynomial decides: r = 1.5 gives 1.3875.
    EXPECT_NEAR(Fix(1, kHere, 5, 10, 1).GetGPSSpeedTrustScore(false, 15), 1.0f, 1e-5f);
    // At 5 m the same speeds give 1.3875 cut to 1, which hides the polynomial. The factor 0.1 at
    // 64 m brings the product down to 0.13875 and makes its value visible.
    EXPECT_NEAR(Fix(1, kHere, 64, 10, 1).GetGPSSpeedTrustScore(false, 15), 0.1f * 1.3875f, 1e-5f);
}

// Codes met here: 0 for a record that is taken, 1 for one ignored or reset on account of its time,
// 3 for invalid or out of bounds, 4 for no position, 5 for too inaccurate. Code 1 and code 3 say
// nothing about whether the state survived, so the blocks check that separately.
TEST_F(SensorFusionMeasurement, ResultCodesOfTimeAndPlausibility)
{
    {
        SCOPED_TRACE("equal time");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        const TLatLon before = f.GetSatelliteState().GetPosition();
        // Place and speed differ from the first fix on purpose: if the record got through despite
        // its equal time, the checks below would see it.
        EXPECT_EQ(f.ProcessGPSData(Fix(10, Along(kHere, 30, 1), 5, 12, 1)), 1);
        EXPECT_EQ(f.GetSatelliteState().GetPosition().latitude, before.latitude);
        EXPECT_EQ(f.GetSatelliteState().GetSpeed(), 10.0f);
        EXPECT_EQ(f.GetLastPosition().time, 10.0);
    }
    {
        SCOPED_TRACE("2 s older resets");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        ASSERT_EQ(f.ProcessGPSData(Fix(9.5, kHere, 5, 10, 1)), 1);
        EXPECT_TRUE(f.GetInertialState().CoordinatesValid()) << "0.5 s older is only ignored";
        // The ignored record at 9.5 did not move the last time, so this one is 2 s older than 10.
        // The code is the same 1, but now the state is cleared and the last time becomes negative.
        EXPECT_EQ(f.ProcessGPSData(Fix(8, kHere, 5, 10, 1)), 1);
        EXPECT_FALSE(f.GetInertialState().CoordinatesValid());
        EXPECT_LT(f.GetLastPosition().time, 0.0);
    }
    {
        SCOPED_TRACE("no position, out of bounds, not valid");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        // A record without a position is dropped and leaves the inertial state alone, unlike the
        // out of bounds record further down.
        EXPECT_EQ(f.ProcessGPSData(Fix(11, TLatLon(0, 0), 5, 10, 1)), 4);
        EXPECT_TRUE(f.GetInertialState().CoordinatesValid());
        TPositionData invalid = Fix(11, kHere, 5, 10, 1);
        invalid.valid = false;
        EXPECT_EQ(f.ProcessGPSData(invalid), 3);
        // Takes a valid fix in again first, so that the cleared states below are the work of the
        // out of bounds record.
        ASSERT_EQ(f.ProcessGPSData(Fix(12, kHere, 5, 10, 1)), 0);
        // Latitude 2.0 rad lies beyond the pole at 1.5708. The record clears both navigation
        // states, speed included.
        EXPECT_EQ(f.ProcessGPSData(Fix(13, TLatLon(2.0, 0.2), 5, 10, 1)), 3);
        EXPECT_FALSE(f.GetInertialState().CoordinatesValid());
        EXPECT_FALSE(f.GetSatelliteState().CoordinatesValid());
        EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f);
    }
    {
        SCOPED_TRACE("within 0.1 s at the same place");
        SensorFusion f;
        // Speed 0 keeps the latency projection from moving the fix, so the next record really is
        // at the same place.
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 0, 1)), 0);
        EXPECT_EQ(f.ProcessGPSData(Fix(10.05, kHere, 5, 0, 1)), 1);
        // One metre is enough to count as a new place. The time equals that of the ignored record,
        // so being accepted also shows that an ignored record does not advance the last time.
        EXPECT_EQ(f.ProcessGPSData(Fix(10.05, Along(kHere, 1, 1), 5, 0, 1)), 0);
    }
    {
        SCOPED_TRACE("inaccurate satellite fix");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 20, 10, 1)), 0);
        // 100 m away is too little for a fix of 80 m accuracy. The refusal must leave the stored
        // accuracy at 20 m, otherwise the previous accuracy checked below would be wrong.
        EXPECT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, 100, 1), 80, 10, 1)), 5);
        EXPECT_EQ(f.GetAccuracy(), 20.0f);
        // Far enough, it counts.
        EXPECT_EQ(f.ProcessGPSData(Fix(12, Along(kHere, 400, 1), 80, 10, 1)), 0);
        EXPECT_EQ(f.GetAccuracy(), 80.0f);
        EXPECT_EQ(f.GetPreviousAccuracy(), 20.0f);
    }
}

// A satellite fix far from the sensors' time restarts the fusion and is taken as its first fix:
// with the fix's accuracy, not the reset's 100 m.
TEST_F(SensorFusionMeasurement, SatelliteFixFarFromTheSensorTimeRestarts)
{
    SensorFusion f;
    // An accelerometer record sets the sensor clock to 10 s. The fix at 10.5 s is close to it and
    // is taken normally; the one at 22.5 s comes 12 s after that fix and triggers the restart.
    f.ProcessAccelerometerData(TAccelerationData{true, 10.0, 0, 0, kG});
    ASSERT_EQ(f.GetLatestSensorTime(), 10.0);
    ASSERT_EQ(f.ProcessGPSData(Fix(10.5, kHere, 5, 10, 1)), 0);
    ASSERT_EQ(f.ProcessGPSData(Fix(22.5, Along(kHere, 120, 1), 8, 10, 1)), 0);
    EXPECT_EQ(f.GetLatestSensorTime(), 22.5);
    EXPECT_EQ(f.GetAccuracy(), 8.0f);
    EXPECT_EQ(f.GetLastPosition().time, 22.5);
    EXPECT_TRUE(f.GetInertialState().CoordinatesValid());
    // The inertial state is seeded from the improved position, GetPosition2, and not from the
    // state before the restart, which was about 120 m away.
    EXPECT_DOUBLE_EQ(f.GetInertialState().GetPosition().latitude, f.GetSatelliteState().GetPosition2().latitude);
    ExpectFilterStartedAt(f, 8.0f);
}

TEST_F(SensorFusionMeasurement, OtherFixesWhileSatelliteFixesExist)
{
    SensorFusion f;
    ASSERT_EQ(f.ProcessGPSData(Other(10, kHere, 50)), 0) << "no coordinates yet";
    EXPECT_TRUE(f.GetNonSatelliteMode());
    // An accuracy of 50 m does not show up for a non-satellite fix: the value stands at 100 m. The
    // 150 m of a later one is taken as it is.
    EXPECT_EQ(f.GetAccuracy(), 100.0f);
    EXPECT_EQ(f.ProcessGPSData(Other(11, Along(kHere, 30, 1), 150)), 5) << "within 35 m";
    // Same time as the refused record just above. It is accepted because a refusal leaves the last
    // time at 10.
    EXPECT_EQ(f.ProcessGPSData(Other(11, Along(kHere, 300, 1), 150)), 0) << "never a satellite fix";

    SensorFusion g;
    ASSERT_EQ(g.ProcessGPSData(Fix(10, kHere, 1, 10, 1)), 0);
    // A reported accuracy of 1 m is raised to 3 m.
    EXPECT_EQ(g.GetAccuracy(), 3.0f);
    EXPECT_EQ(g.ProcessGPSData(Other(11, Along(kHere, 300, 1), 150)), 5) << "satellite data is fresh";
    // Moves the device clock 31 s past the last satellite fix. That makes the satellite data old
    // enough for other fixes to be considered, but the 35 m rule still holds for the first of
    // them.
    Probe::DeviceOf(g).SetPresentTimestamp(41.0);
    EXPECT_EQ(g.ProcessGPSData(Other(42, Along(kHere, 30, 1), 150)), 5) << "within 35 m";
    ASSERT_EQ(g.ProcessGPSData(Other(42, Along(kHere, 300, 1), 150)), 0);
    EXPECT_EQ(g.GetAccuracy(), 150.0f);
    EXPECT_TRUE(g.GetNonSatelliteMode());
    EXPECT_EQ(g.GetLastPosition().time, 42.0);

    // Back to satellite fixes: a fresh inertial state, seeded from the new fix.
    const TLatLon next = Along(kHere, 900, 1);
    // Speed 0 again switches off the projection. The 900 m jump lies far from anything the
    // inertial state held, so equal coordinates can only come from new seeding.
    ASSERT_EQ(g.ProcessGPSData(Fix(43, next, 5, 0, 1)), 0);
    EXPECT_FALSE(g.GetNonSatelliteMode());
    EXPECT_DOUBLE_EQ(g.GetInertialState().GetPosition().latitude, g.GetSatelliteState().GetPosition2().latitude);
    EXPECT_DOUBLE_EQ(g.GetInertialState().GetPosition().longitude, g.GetSatelliteState().GetPosition2().longitude);
}

// The fix is carried forward by 0.33 s of latency: 10 m/s gives 3.3 m along the course. The engine
// works in radians, while the position data handed out has the course in degrees, 1 rad = 57.2958.
TEST_F(SensorFusionMeasurement, FirstSatelliteFixSeedsTheInertialState)
{
    SensorFusion f;
    ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1.0f)), 0);
    const NavigationState& s = f.GetSatelliteState();
    const NavigationState& i = f.GetInertialState();
    EXPECT_NEAR(s.GetPosition().latitude, kHere.latitude + 3.3 / kR * std::cos(1.0), 1e-12);
    EXPECT_NEAR(s.GetPosition().longitude, kHere.longitude + 3.3 / (kR * std::cos(0.8)) * std::sin(1.0), 1e-12);
    EXPECT_NEAR(kHere.DistanceBetween(s.GetPosition()), 3.3f, 1e-3f);
    EXPECT_DOUBLE_EQ(i.GetPosition().latitude, s.GetPosition2().latitude);
    EXPECT_DOUBLE_EQ(i.GetPosition().longitude, s.GetPosition2().longitude);
    EXPECT_FLOAT_EQ(i.GetSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(i.GetSpeed2(), 10.0f);
    EXPECT_FLOAT_EQ(i.GetCourse(), 1.0f);
    EXPECT_FLOAT_EQ(i.GetCourse2(), 1.0f);
    EXPECT_NEAR(f.GetPositionData().course, 57.2958f, 1e-4f);
    EXPECT_FLOAT_EQ(f.GetPositionData().speed, 10.0f);
    EXPECT_EQ(f.GetSpeedEstimate(), 10.0f);
    EXPECT_EQ(f.GetLastPosition().time, 10.0);
    ExpectFilterStartedAt(f, 5.0f);
}

// tried means the loaded heading was considered, which uses up its one chance; used means it also
// replaced the course of the fix.
struct SavedHeadingCase {
    const char* name;
    double distance;
    float speed, accuracy;
    bool tried, used;
};

TEST_F(SensorFusionMeasurement, LoadedHeadingTriedOnceAfterAFullReset)
{
    // The loaded position must lie near the fix, with a limit that widens to twice the accuracy:
    // 200 m fails at 30 m but passes at 120 m, being under 240 m. A fix that is too fast or too
    // inaccurate does not use up the try, whereas one too far away does.
    const SavedHeadingCase cases[] = {
        {"near", 100, 2, 30, true, true},         {"far", 200, 2, 30, true, false},
        {"within twice the accuracy", 200, 2, 120, true, true},
        {"too fast", 100, 4, 30, false, false}, {"too inaccurate", 100, 2, 140, false, false},
    };
    for (const SavedHeadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        SensorFusion f;
        Probe::SetLoaded(f, Along(kHere, c.distance, 0.3), 2.0f);
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, c.accuracy, c.speed, 1.0f)), 0);
        EXPECT_EQ(f.GetSavedHeadingTried(), c.tried);
        // The loaded heading is 2.0 and the fix reports 1.0, so the course shows which of them
        // won. It must win in both states and both course values alike.
        const float course = c.used ? 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(f.GetSatelliteState().GetCourse(), course);
        EXPECT_FLOAT_EQ(f.GetSatelliteState().GetCourse2(), course);
        EXPECT_FLOAT_EQ(f.GetInertialState().GetCourse(), course);
        EXPECT_FLOAT_EQ(f.GetInertialState().GetCourse2(), course);
        // With the loaded heading in use the filter starts at 5 m, whatever accuracy the fix had.
        ExpectFilterStartedAt(f, c.used ? 5.0f : c.accuracy);
        f.UpdatePosition(10.01);
        // The course accuracy of 9 marks the loaded heading and is handed out by the first update
        // only; the second must show another value.
        EXPECT_EQ(f.GetPositionData().courseAccuracy == 9.0f, c.used);
        f.UpdatePosition(10.02);
        EXPECT_NE(f.GetPositionData().courseAccuracy, 9.0f);
    }
}

struct FilterAccuracyCase {
    float speed, accuracy, filterAccuracy;
};

// A trusted speed narrows the accuracy the filter and the device take for the fix.
TEST_F(SensorFusionMeasurement, TrustedSpeedNarrowsTheFilterAccuracy)
{
    // By the rule of SpeedTrustScore with equal speeds, the first two rows reach the full score of
    // 1 and are narrowed. 25 m/s at 60 m gives 2 x 2 x 10 / 60 = 0.67 and 3 m/s at 20 m gives
    // 0.83, and both keep their accuracy. The last row scores 1, but its 4 m is already finer than
    // the narrowed values.
    const FilterAccuracyCase cases[] = {
        {25, 20, 5}, {25, 50, 10}, {25, 60, 60}, {3, 20, 20}, {10, 4, 4},
    };
    for (const FilterAccuracyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, " << c.accuracy << " m");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, c.accuracy, c.speed, 1.0f)), 0);
        // The displacement speed agrees with the reported one.
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, c.speed, 1.0), c.accuracy, c.speed, 1.0f)), 0);
        ASSERT_NEAR(f.GetDisplacementSpeed(), c.speed, 1e-3f);
        // The device holds a variance, hence the square: 20 m narrowed to 5 m gives 25.
        EXPECT_FLOAT_EQ(f.GetDevice().GetPositionSensorData().GetPosVar(), c.filterAccuracy * c.filterAccuracy);
    }
}

// Two fixes 1 s apart: the first at kHere, the second d metres along the course c from it.
struct ImproveCase {
    // longitudinal is the forward acceleration put into the satellite state between the two fixes,
    // negative for braking. A speed or course of -1 is unknown.
    const char* name;
    float speed1, speed2, course2;
    double distance, direction;
    float accuracy, longitudinal;
    // Expected: the improved speed, the speed estimate, the second fix rejected.
    float improvedSpeed, estimate;
    bool rejected;
};

TEST_F(SensorFusionMeasurement, ImprovedSpeedRuleByRule)
{
    const double back = 1.0 + M_PI;
    // The fixes are 1 s apart, so the distance in metres is also the displacement speed in m/s. It
    // replaces a missing speed (8 m gives 8) or an implausible zero after 20 m/s (18). In both
    // slow braking rows the lower of reported and displacement speed wins. The backward jump
    // counts as standing still only when slow, braking and short; each of the three rows after it
    // breaks one of these conditions.
    const ImproveCase cases[] = {
        {"plain", 10, 12, 1, 11, 1, 5, 0, 12, 12, false},
        {"backward jump", 3, 3, 1, 10, back, 5, -0.5f, 0, 3, true},
        {"backward jump too long", 3, 3, 1, 30, back, 5, -0.5f, 3, 3, false},
        {"backward jump without braking", 3, 3, 1, 10, back, 5, 0, 3, 3, false},
        {"backward hop at speed", 6, 6, 1, 10, back, 5, -0.5f, 6, 6, false},
        {"missing speed", 10, -1, 1, 8, 1, 5, 0, 8, 10, false},
        {"missing speed, no estimate", -1, -1, -1, 8, 1, 5, 0, 8, -1, false},
        {"missing speed, no estimate, not 5 m", -1, -1, -1, 8, 1, 6, 0, -1, -1, false},
        {"zero at speed", 20, 0, 1, 18, 1, 5, 0, 18, 20, false},
        {"zero after slow", 12, 0, 1, 18, 1, 5, 0, 0, 0, false},
        {"slow braking", 3, 1.5f, 1, 1, 1, 5, -0.5f, 1, 3, false},
        {"slow braking, moving on", 3, 1, 1, 1.5, 1, 5, -0.5f, 1, 1, false},
    };
    for (const ImproveCase& c : cases) {
        // The improved speed must come out the same whether or not the inertial sensors may drive
        // the navigation.
        for (const bool navigable : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (navigable ? ", navigable" : ""));
            SensorFusion f;
            if (navigable)
                Navigable(f, 10);
            TPositionData first = Fix(10, kHere, c.accuracy, c.speed1, 1);
            TPositionData second = Fix(11, Along(kHere, c.distance, c.direction), c.accuracy, c.speed2, c.course2);
            if (c.speed1 < 0)
                first.course = -1;
            ASSERT_EQ(f.ProcessGPSData(first), 0);
            const TLatLon improved = f.GetSatelliteState().GetPosition2();
            // Has to stand between the two fixes: the rules for the second one read the
            // acceleration left in the satellite state.
            Probe::SetSatelliteMotion(f, c.longitudinal, 0, 0);
            if (navigable)
                Navigable(f, 11);
            // Code 0 even for the rejected jump. The rejection concerns the improved position, not
            // the record.
            ASSERT_EQ(f.ProcessGPSData(second), 0);
            EXPECT_NEAR(f.GetSatelliteState().GetSpeed2(), c.improvedSpeed, 2e-3f);
            if (!navigable || c.estimate < 0) {
                EXPECT_FLOAT_EQ(f.GetSpeedEstimate(), c.estimate);
            }
            if (c.rejected) {
                // A rejected fix leaves the improved position where the first fix put it, while
                // the plain position moves on.
                EXPECT_EQ(f.GetSatelliteState().GetPosition2().latitude, improved.latitude);
            } else {
                EXPECT_EQ(f.GetSatelliteState().GetPosition2().latitude, f.GetSatelliteState().GetPosition().latitude);
            }
        }
    }
}

TEST_F(SensorFusionMeasurement, FarFromTheInertialPositionRestarts)
{
    // One distance on each side of the 160 m limit worked out below. Speed 0 keeps the projection
    // from shifting either of them.
    for (const double distance : {150.0, 170.0}) {
        SCOPED_TRACE(distance);
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 0, 1)), 0);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, distance, 1), 5, 0, 1)), 0);
        // 4 x (max(0, 5) + max(5, 35)) = 160 m.
        const bool reset = distance > 160;
        // A restart drops the course anchor and the displacement course and seeds the inertial
        // position anew. Without it the second fix yields a displacement course and the inertial
        // position stays apart from the fix.
        EXPECT_EQ(f.GetCourseAnchor().ValidCoordinates(), !reset);
        EXPECT_EQ(f.GetDisplacementCourse() == 0.0f, reset);
        EXPECT_EQ(f.GetInertialState().GetPosition().latitude == f.GetSatelliteState().GetPosition2().latitude, reset);
    }
}

TEST_F(SensorFusionMeasurement, DisplacementCourseAnchoredByTheAccuracy)
{
    struct Case {
        // Each accuracy has a pair of distances that brackets the one needed for a course: between
        // 8 and 12 m at 5 m accuracy, 22 and 26 m at 12 m, 45 and 55 m at 40 m. It grows with the
        // accuracy, but not in proportion throughout: 22 m at 12 m would mean over 73 m at 40 m.
        float accuracy;
        double distance;
        bool course;
    } const cases[] = {{5, 8, false}, {5, 12, true}, {12, 22, false}, {12, 26, true}, {40, 45, false}, {40, 55, true}};
    for (const Case& c : cases) {
        for (const bool strapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.accuracy << " m, " << c.distance << " m" << (strapped ? ", in a car" : ""));
            SensorFusion f;
            f.SetStrappedMode(strapped);
            ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, c.accuracy, 3, 1)), 0);
            // The single try of the loaded heading must be spent by the first fix, even though
            // none was loaded here.
            ASSERT_TRUE(f.GetSavedHeadingTried());
            ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, c.distance, 1), c.accuracy, 3, 1)), 0);
            if (c.course) {
                EXPECT_NEAR(f.GetDisplacementCourse(), 1.0f, 1e-3f);
            } else {
                EXPECT_EQ(f.GetDisplacementCourse(), 0.0f);
            }
            const bool saved = strapped && c.course;
            // Saved only in strapped mode and once there is a displacement course. The position
            // equals the first fix as it was reported, without the 0.33 x 3 = 1 m that the latency
            // projection adds.
            EXPECT_EQ(f.GetSavedPosition().latitude, saved ? kHere.latitude : 0.0);
            EXPECT_EQ(f.GetSavedHeading(), saved ? f.GetDisplacementCourse() : 0.0f);
        }
    }
}

struct AdoptCase {
    // Angle between the reported course and the displacement course, in radians.
    double delta;
    float speed;
    double spacing;
    bool adopt;
    // After a course not adopted: the displacement course handed over to course2 (near the
    // course reference), or kept.
    bool handedOver;
    // Whether the displacement speed turns negative, meaning the device moves against its reported
    // course. It does so from 2.0 rad on and not at 1.2, in keeping with a quarter turn of 1.57 in
    // between.
    bool negated;
};

// Fixes 2 s apart along course 1.0; the third reports the course 1.0 + delta at the given speed.
TEST_F(SensorFusionMeasurement, CourseAdoptionAgainstTheDisplacementCourse)
{
    // The faster the fix, the larger the difference it may have: 1.2 rad is refused at 0.5 m/s and
    // adopted at 1.5, 2.0 is refused at 1.5 and adopted at 3. Near a half turn this is reversed,
    // and 2.8 rad is adopted at 4 m/s but not at 6. The last row differs from the sixth only in
    // spacing, which decides between handing over and keeping.
    const AdoptCase cases[] = {
        {0.6, 0.5, 40, true, false, false},  {1.2, 0.5, 40, false, true, false}, {1.2, 1.5, 40, true, false, false},
        {2.0, 1.5, 40, false, true, true},   {2.0, 3.0, 40, true, false, true},  {2.8, 6.0, 40, false, true, true},
        {2.8, 4.0, 40, true, false, true},   {2.8, 6.0, 60, false, false, true},
    };
    for (const AdoptCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta << ", " << c.speed << " m/s, " << c.spacing << " m");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        // The device clock is moved along by hand, to just before each fix, so that the satellite
        // data does not look out of date.
        Probe::DeviceOf(f).SetPresentTimestamp(11.9);
        ASSERT_EQ(f.ProcessGPSData(Fix(12, Along(kHere, c.spacing, 1), 5, 10, 1)), 0);
        ASSERT_NEAR(f.GetDisplacementCourse(), 1.0f, 2e-3f);
        Probe::DeviceOf(f).SetPresentTimestamp(13.9);
        const float course = static_cast<float>(1.0 + c.delta);
        TPositionData third = Fix(14, Along(kHere, 2 * c.spacing, 1), 5, c.speed, course);
        // The latency projection along the reported course moves the fix; start it back there.
        third.position = Along(third.position, -0.33 * c.speed, course);
        // After both shifts and the engine's projection the fix lies on the line of course 1.0
        // again. At 6 m/s the projection is 1.98 m, enough to bend the displacement course if it
        // were left in.
        third.position = Along(third.position, 0.33 * c.speed, 1.0);
        ASSERT_EQ(f.ProcessGPSData(third), 0);
        const float course2 = f.GetSatelliteState().GetCourse2();
        if (c.adopt) {
            EXPECT_FLOAT_EQ(course2, course);
            EXPECT_NEAR(f.GetDisplacementCourse(), 1.0f, 2e-3f);
        } else if (c.handedOver) {
            EXPECT_NEAR(course2, 1.0f, 2e-3f);
            // Once handed over to course2, the displacement course is cleared to 0.
            EXPECT_EQ(f.GetDisplacementCourse(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(course2, 1.0f) << "kept from the second fix";
            EXPECT_NEAR(f.GetDisplacementCourse(), 1.0f, 2e-3f);
        }
        EXPECT_EQ(f.GetDisplacementSpeed() < 0.0f, c.negated);
    }
}

TEST_F(SensorFusionMeasurement, ReportedCourseTurningOverWithinAFix)
{
    // The age is the device time since the first fix. The 5 m in 0.5 s agree with 10 m/s, so the
    // course, jumping from 1.0 to 3.0, is the only thing at odds.
    for (const double age : {1.0, 2.0}) {
        SCOPED_TRACE(age);
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        Probe::DeviceOf(f).SetPresentTimestamp(10 + age);
        ASSERT_EQ(f.ProcessGPSData(Fix(10.5, Along(kHere, 5, 1), 5, 10, 3.0f)), 0);
        if (age < 1.5) {
            // Shortly after the previous fix the turned course is dropped and the anchor moves to
            // the new position, so a displacement course has to build up afresh from there. After
            // 2 s the same course is believed.
            EXPECT_EQ(f.GetSatelliteState().GetCourse2(), 0.0f);
            EXPECT_EQ(f.GetCourseAnchor().latitude, f.GetSatelliteState().GetPosition2().latitude);
        } else {
            EXPECT_FLOAT_EQ(f.GetSatelliteState().GetCourse2(), 3.0f);
        }
    }
}

// The fixes run against the inertial course at low speed: pitch cleared and both seeds taken
// afresh from the fix.
TEST_F(SensorFusionMeasurement, ReversalAgainstTheInertialCourse)
{
    // The filter's position variance after the second fix, by speed and mount.
    double variance[2][2] = {};
    for (const bool mounted : {false, true}) {
        for (const float speed : {3.0f, 11.0f}) {
            SCOPED_TRACE(testing::Message() << speed << " m/s" << (mounted ? ", mounted for camera use" : ""));
            SensorFusion f;
            f.SetStrappedMode(mounted);
            // Strapped mode alone is enough to make the mount count as one for camera use, which
            // the filter check at the end depends on.
            ASSERT_EQ(f.GetMountAssessment().GetDeviceIsMountedForCameraUse(), mounted);
            Navigable(f, 10);
            ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, speed, 1)), 0);
            // A pitch other than zero, set after the first fix, so that clearing it can be seen.
            Probe::Inertial(f).SetPitch(0.1f);
            Navigable(f, 11);
            // 1.6 s after the first fix, which is past the age at which
            // ReportedCourseTurningOverWithinAFix expects a turned course to be dropped.
            Probe::DeviceOf(f).SetPresentTimestamp(11.6);
            const float reversed = static_cast<float>(1.0 + 2.8);
            ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, speed, 1), 5, speed, reversed)), 0);
            const bool reversal = speed < 10;
            EXPECT_EQ(f.GetInertialState().GetPitch() == 0.0f, reversal);
            if (reversal) {
                EXPECT_FLOAT_EQ(f.GetInertialState().GetCourse(), reversed);
            } else {
                // At 11 m/s the inertial course is only corrected a little by the filter and stays
                // near 1.0 rather than jumping to 3.8.
                EXPECT_LT(std::fabs(f.GetInertialState().GetCourse() - 1.0f), 0.3f);
            }
            // Second index 0 is the 3 m/s run with the reversal, 1 the 11 m/s run without it.
            variance[mounted][speed > 10] = f.GetFilter().GetP()[0];
        }
    }
    // Mounted for camera use, the reversal restarts the filter: its covariance no longer carries
    // the first fix.
    EXPECT_NE(variance[1][0], variance[0][0]);
    // Without a reversal the mount makes no difference to the covariance, so the difference at 3
    // m/s comes from the reversal.
    EXPECT_DOUBLE_EQ(variance[1][1], variance[0][1]);
}

TEST_F(SensorFusionMeasurement, SeedingOfSpeedAndCourse)
{
    {
        SCOPED_TRACE("course from the jump when the fix has none");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, -1, -1)), 0);
        // The state starts at the default coordinates, so the first fix looks like a jump from
        // there and the direction of that jump becomes the course.
        EXPECT_FLOAT_EQ(f.GetInertialState().GetCourse(), TLatLon().CourseBetween(kHere));
        EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f) << "an unknown speed seeds nothing";
    }
    {
        SCOPED_TRACE("speed follows the fixes while the frame has no down axis");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, 15, 1), 5, 15, 1)), 0);
        // Navigable is not called here, so the speed is overwritten by each fix instead of being
        // corrected.
        EXPECT_FLOAT_EQ(f.GetInertialState().GetSpeed(), 15.0f);
    }
    {
        SCOPED_TRACE("speed seeded once when navigable");
        SensorFusion f;
        Navigable(f, 10);
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        Navigable(f, 11);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, 15, 1), 5, 15, 1)), 0);
        EXPECT_GE(f.GetInertialState().GetSpeed(), 10.0f);
        // With navigable sensors the second fix acts only through the filter, whose speed
        // correction is at most 2 m/s: 10 + 2 = 12, not the reported 15.
        EXPECT_LE(f.GetInertialState().GetSpeed(), 12.0f);
    }
    for (const float speed : {3.0f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "course2 at " << speed << " m/s without navigable sensors");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, speed, 1)), 0);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, speed, 1.5), 5, speed, 1.5f)), 0);
        if (speed > 2) {
            EXPECT_FLOAT_EQ(f.GetInertialState().GetCourse(), 1.5f);
        } else {
            // At 1.5 m/s the reported 1.5 rad is not copied. What remains is a filter correction
            // of at most 0.25 rad, with a small margin.
            EXPECT_LT(std::fabs(f.GetInertialState().GetCourse() - 1.0f), 0.26f);
        }
    }
}

TEST_F(SensorFusionMeasurement, FeedbackClampsTheCorrections)
{
    struct Case {
        const char* name;
        float inertialSpeed, fixSpeed;
        float courseOffset;
    } const cases[] = {
        {"inertial too slow", 12, 25, 0}, {"inertial too fast", 24, 10, 0}, {"course off", 10, 10, 1.0f},
        {"course off, nearly still", 0.3f, 0.3f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorFusion f;
        Navigable(f, 10);
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, c.fixSpeed, 1)), 0);
        // A reference into the engine, so reading it after the next fix gives the corrected
        // values.
        NavigationState& i = Probe::Inertial(f);
        i.SetSpeed(c.inertialSpeed);
        i.SetCourse(1.0f + c.courseOffset);
        Navigable(f, 11);
        const TLatLon next = Along(kHere, c.fixSpeed, 1);
        // Places the inertial position where the projected fix will land. Position then agrees,
        // and the speed or course set above is the error that the filter sees.
        i.SetPosition(Along(next, 0.33 * c.fixSpeed, 1));
        ASSERT_EQ(f.ProcessGPSData(Fix(11, next, 5, c.fixSpeed, 1)), 0);
        const double* x = f.GetFilter().GetX();
        const float dSpeed = c.inertialSpeed - i.GetSpeed();
        EXPECT_LE(std::fabs(dSpeed), 2.0f + 1e-5f);
        // The correction may not take away more than there is, so the speed cannot fall below
        // zero. This matters for the row at 0.3 m/s.
        EXPECT_LE(dSpeed, c.inertialSpeed + 1e-5f);
        if (c.courseOffset == 0.0f) {
            // The filter wants more than 2 m/s, which proves that the exact 2 below is the limit
            // at work: 12 becomes 14 and 24 becomes 22.
            ASSERT_GT(std::fabs(x[3]), 2.0);
            EXPECT_FLOAT_EQ(std::fabs(dSpeed), 2.0f);
        }
        // Wrapped, so that a course crossing the full turn does not look like a large correction.
        const float dCourse = WrapAngleDifference(1.0f + c.courseOffset - i.GetCourse());
        if (c.fixSpeed < 0.55f) {
            // When nearly still the course is left alone, even though it is a whole radian off.
            EXPECT_EQ(dCourse, 0.0f);
        } else {
            EXPECT_LE(std::fabs(dCourse), 0.25f + 1e-5f);
        }
        EXPECT_EQ(f.GetSmoother().GetCorrectionTime(), f.GetDevice().GetLatestSensorTimestamp());
    }
}

TEST_F(SensorFusionMeasurement, FeedbackRestartsADivergedFilter)
{
    {
        SCOPED_TRACE("satellite data too old");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        // 6 s after the last satellite fix. The next record still returns 0, but the feedback
        // restarts the fusion and leaves the inertial state empty instead of seeding it.
        Probe::DeviceOf(f).SetPresentTimestamp(16.0);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, Along(kHere, 10, 1), 5, 10, 1)), 0);
        EXPECT_FALSE(f.GetInertialState().CoordinatesValid());
        EXPECT_EQ(f.GetInertialState().GetSpeed(), 0.0f);
    }
    {
        SCOPED_TRACE("not in satellite-less mode");
        SensorFusion f;
        ASSERT_EQ(f.ProcessGPSData(Other(10, kHere, 150)), 0);
        // The same 6 s without satellite fixes do no harm here, since the age rule does not apply
        // to non-satellite fixes.
        Probe::DeviceOf(f).SetPresentTimestamp(16.0);
        ASSERT_EQ(f.ProcessGPSData(Other(11, Along(kHere, 50, 1), 150)), 0);
        EXPECT_TRUE(f.GetInertialState().CoordinatesValid());
    }
    // The restart needs both errors at once: 120 m alone is tolerated, and together with a course
    // 3 rad off it is not. The 120 m stays below the 160 m of FarFromTheInertialPositionRestarts,
    // so that rule cannot be the cause.
    for (const float offset : {0.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "course " << offset << " and position 120 m apart");
        SensorFusion f;
        Navigable(f, 10);
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, 10, 1)), 0);
        Navigable(f, 11);
        NavigationState& i = Probe::Inertial(f);
        const TLatLon next = Along(kHere, 10, 1);
        i.SetPosition(Along(next, 120, 0.0));
        i.SetCourse(1.0f + offset);
        ASSERT_EQ(f.ProcessGPSData(Fix(11, next, 5, 10, 1)), 0);
        if (offset == 0.0f) {
            EXPECT_TRUE(f.GetInertialState().CoordinatesValid());
            continue;
        }
        // The restart cleared the filter's estimate too.
        EXPECT_FALSE(f.GetInertialState().CoordinatesValid());
        EXPECT_EQ(f.GetFilter().GetX()[5], 0.0);
    }
}

struct BiasCase {
    const char* name;
    // Seconds between the two fixes. The acceleration and turn rate follow from the differences of
    // speed and course over this time.
    double step;
    float speed1, speed2, course2;
    bool acc, gyro;
};

// The filter's bias estimates reach the device only while the fixes come often and the motion
// they show is gentle: not after 2.33 s, not at more than 0.8 m/s2, and for the gyroscope not
// turning above 0.04 rad/s.
TEST_F(SensorFusionMeasurement, BiasCorrectionsUnderTheirConditions)
{
    // The accelerations are 0.5, 0.17, -1 and 0.5 m/s2, so the late row fails by its 3 s alone.
    // Braking holds back only the accelerometer, and turning at 0.1 rad/s only the gyroscope.
    const BiasCase cases[] = {
        {"gentle", 1.0, 10, 10.5f, 1.0f, true, true},     {"late", 3.0, 10, 10.5f, 1.0f, false, false},
        {"braking", 1.0, 10, 9.0f, 1.0f, false, true},    {"turning", 1.0, 10, 10.5f, 1.1f, true, false},
    };
    for (const BiasCase& c : cases) {
        SCOPED_TRACE(c.name);
        SensorFusion f;
        Navigable(f, 10);
        ASSERT_EQ(f.ProcessGPSData(Fix(10, kHere, 5, c.speed1, 1)), 0);
        // Steady samples every 10 ms let the inertial navigation run through to the second fix.
        // The 5 ms margin ends the loop before the fix time despite rounding; Navigable then
        // supplies the sample for that time.
        for (double t = 10.01; t < 10 + c.step - 0.005; t += 0.01) {
            Steady(f, t);
            f.UpdatePosition(t);
        }
        Navigable(f, 10 + c.step);
        // Read after the last Navigable call, so that processing the fix is the only thing left
        // that could change the biases.
        const Vec acc = f.GetDevice().GetAccelerometer().GetSignalBias();
        const Vec gyro = f.GetDevice().GetGyroscope().GetSignalBias();
        // Mean speed times the time, for example 0.5 x 20.5 x 1 = 10.25 m, so that the
        // displacement agrees with both reported speeds.
        const TLatLon next = Along(kHere, 0.5 * (c.speed1 + c.speed2) * c.step, 1);
        ASSERT_EQ(f.ProcessGPSData(Fix(10 + c.step, next, 5, c.speed2, c.course2)), 0);
        ASSERT_TRUE(f.GetInertialState().CoordinatesValid());
        const double* x = f.GetFilter().GetX();
        // The filter must hold estimates other than zero. Otherwise an unchanged bias would only
        // mean that there was nothing to pass on, and not that a condition held it back.
        ASSERT_NE(x[6], 0.0);
        ASSERT_NE(x[8], 0.0);
        const Vec acc2 = f.GetDevice().GetAccelerometer().GetSignalBias();
        const Vec gyro2 = f.GetDevice().GetGyroscope().GetSignalBias();
        EXPECT_EQ(acc2.x != acc.x || acc2.y != acc.y || acc2.z != acc.z, c.acc);
        EXPECT_EQ(gyro2.x != gyro.x || gyro2.y != gyro.y || gyro2.z != gyro.z, c.gyro);
    }
}

} // namespace SensorFusionMeasurement_test
} // namespace

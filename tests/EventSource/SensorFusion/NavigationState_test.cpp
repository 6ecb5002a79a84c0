/*
 * Exercises NavigationState as a dead-reckoning integrator: rates become speed, course and pitch,
 * and these in turn become latitude, longitude and altitude. Most quantities exist twice, and the
 * tests pin down which of the two a method reads and which it changes. The timestep has to be set
 * before the update calls, because it scales their increments. Each integrated quantity carries a
 * history of its last four increments, so many tests first take four steps to fill it, or use a
 * new state to see a single increment. Later tests cover the limits, the blend of two states and
 * the corrections.
 */
#include <EventSource/SensorFusion/NavigationState.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace NavigationState_test {

using esm::sf::kEarthRadius;
using esm::sf::NavigationState;
using esm::sf::TLatLon;

// An accepted step is the difference of the two times, from somewhere above a microsecond up to 15
// s inclusive. A difference that is zero, negative, too small or too long gives 0, not a clamped
// value: 1.0 to 17.0 is 16 s and yields 0.
TEST(NavigationStateTimestep, KeepsOnlyStepsWithinRange)
{
    struct Case {
        double previous, now;
        float step;
    } cases[] = {
        {-0.05, 1.0, 0.0f},
        {1.0, 1.01, 0.01f},
        {1.0, 17.0, 0.0f},
        {1.0, 1.0, 0.0f},
        {1.0, 1.000001, 0.0f},
        {0.0, 15.0, 15.0f},
        {0.0, 15.01, 0.0f},
        {2.0, 1.0, 0.0f},
        // The start value -0.05 is the only previous time refused; just above -1e-5 passes.
        {-0.000009, 0.99, static_cast<float>(0.99 + 0.000009)},
    };
    for (const Case& c : cases) {
        NavigationState s;
        // A non-zero start value, so that a refused step shows as an active reset to 0 and not as
        // a value left alone.
        s.SetTimestep(0.5f);
        s.UpdateTimestep(c.previous, c.now);
        EXPECT_FLOAT_EQ(s.GetTimestep(), c.step) << c.previous << " " << c.now;
    }
}

// Each predicate reads one field. Stationary looks at speed2 alone: the row with speed -0.54 but
// speed2 9e-6 is stationary, while 0.54 with 2e-5 is not. Quasi-stationary takes the magnitude of
// speed, so -0.6 fails like 0.56 does. Low speed ends just below 2.5, with 2.5 itself excluded.
TEST(NavigationStatePredicates, Thresholds)
{
    struct Case {
        float speed, speed2, course;
        bool stationary, quasiStationary, lowSpeed, azimuthUnknown;
    } cases[] = {
        {0, 0, 0, true, true, true, true},
        {0.54f, 2e-5f, 1e-4f, false, true, true, false},
        {-0.54f, 9e-6f, 7e-6f, true, true, true, true},
        {0.56f, 1, 1, false, false, true, false},
        {-0.6f, 1, 1, false, false, true, false},
        {2.49f, 1, 1, false, false, true, false},
        {2.5f, 1, 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        NavigationState s;
        s.SetSpeed(c.speed);
        s.SetSpeed2(c.speed2);
        s.SetCourse(c.course);
        EXPECT_EQ(s.IsStationary(), c.stationary) << c.speed2;
        EXPECT_EQ(s.IsQuasiStationary(), c.quasiStationary) << c.speed;
        EXPECT_EQ(s.IsLowSpeed(), c.lowSpeed) << c.speed;
        EXPECT_EQ(s.IsAzimuthUnknown(), c.azimuthUnknown) << c.course;
        // Comes after the predicates because it clears both speeds they depend on.
        s.ResetSpeed();
        EXPECT_EQ(s.GetSpeed(), 0.0f);
        EXPECT_EQ(s.GetSpeed2(), 0.0f);
    }
}

// Coordinates are in radians, so 1.6 lies beyond a latitude of pi/2 and 3.2 beyond a longitude of
// pi. Two pairs inside the range are refused as well: (0, 0) and the small negative pair in the
// last row.
TEST(NavigationStatePredicates, CoordinatesValid)
{
    struct Case {
        double lat, lon;
        bool valid;
    } cases[] = {
        {0, 0, false},
        {0.8, 0.2, true},
        {1.6, 0.2, false},
        {0.8, 3.2, false},
        {-0.017453292519943295, -0.017453292519943295, false},
    };
    for (const Case& c : cases) {
        NavigationState s;
        s.SetPosition(TLatLon(c.lat, c.lon));
        // The second position plays no part.
        s.SetPosition2(TLatLon(0.8, 0.2));
        EXPECT_EQ(s.CoordinatesValid(), c.valid) << c.lat << " " << c.lon;
    }
}

// Increments 1, 2, 3, 4, 5: each advance weighs the last four oldest first, so a history that
// shifted the other way or dropped the oldest would give other advances.
TEST(NavigationStateIntegrator, SimpsonWeightsTheLastFourIncrementsOldestFirst)
{
    // The weights are 1, 2, 2, 1 over 6, with empty slots counting as zero. Third step: (3 + 2*2 +
    // 2*1) / 6 = 9/6. Fifth step, with increment 1 already dropped: (5 + 2*4 + 2*3 + 2) / 6 =
    // 21/6.
    const double expected[] = {1.0 / 6, 4.0 / 6, 9.0 / 6, 15.0 / 6, 21.0 / 6, 27.0 / 6};
    NavigationState s;
    s.SetTimestep(0.01f);
    float speed = 0, course = 0, pitch = 0;
    for (int step = 0; step < 6; ++step) {
        // Times the 0.01 s timestep this gives increments of 1, 2, 3 and so on.
        const float rate = 100.0f * (step + 1);
        s.UpdateSpeedAndAzimuth(false, rate, rate);
        s.UpdatePitch(rate);
        EXPECT_NEAR(s.GetSpeed() - speed, expected[step], 1e-4) << step;
        // The course passes a full turn during the six steps and the differences still match, so
        // this update does not wrap it; that is left to LimitSpeedAndAngles.
        EXPECT_NEAR(s.GetCourse() - course, expected[step], 1e-4) << step;
        EXPECT_NEAR(s.GetPitch() - pitch, expected[step], 1e-4) << step;
        // Both members of each pair start equal and take the same advance, hence the exact
        // comparison.
        EXPECT_EQ(s.GetSpeed2(), s.GetSpeed());
        EXPECT_EQ(s.GetCourse2(), s.GetCourse());
        EXPECT_EQ(s.GetPitch2(), s.GetPitch());
        speed = s.GetSpeed();
        course = s.GetCourse();
        pitch = s.GetPitch();
    }
}

// The position and altitude histories weigh their increments the same way: steps of 1, 2, 3 ...
// metres north (course 0) or east (course pi/2), with the climb at a fixed pitch2.
TEST(NavigationStateIntegrator, PositionHistoriesWeighOldestFirst)
{
    const double expected[] = {1.0 / 6, 4.0 / 6, 9.0 / 6, 15.0 / 6, 21.0 / 6, 27.0 / 6};
    for (const float course : {0.0f, static_cast<float>(M_PI / 2)}) {
        NavigationState s;
        s.SetTimestep(0.01f);
        s.SetCourse(course);
        s.SetPosition(TLatLon(0.5, 0.2));
        s.SetPitch2(0.5f);
        for (int step = 0; step < 6; ++step) {
            // 100 m/s over 0.01 s is one metre, so the steps grow by a metre each time.
            s.SetSpeed(100.0f * (step + 1));
            const NavigationState b = s;
            s.UpdatePosition(true, false, 0.0f, 0.0f);
            // An angle times the earth radius is a distance; a longitude difference also shrinks
            // with the cosine of the latitude. Heading due east leaves the latitude at 0.5, so a
            // fixed cosine will do.
            const double along = course == 0.0f ? (s.GetPosition().latitude - b.GetPosition().latitude) * kEarthRadius
                                                : (s.GetPosition().longitude - b.GetPosition().longitude) *
                                                      kEarthRadius * std::cos(0.5);
            EXPECT_NEAR(along, expected[step], 1e-4) << course << " " << step;
            EXPECT_NEAR(s.GetAltitude() - b.GetAltitude(), std::sin(0.5) * expected[step], 1e-4) << step;
        }
    }
}

TEST(NavigationStateIntegrator, FromRestRisesBySixthsThenByTheIncrement)
{
    // Equal increments of 1 fill the slots one by one: 1/6, then (1 + 2)/6, then (1 + 2 + 2)/6,
    // and from the fourth step the full 6/6.
    const double rise[] = {1.0 / 6, 3.0 / 6, 5.0 / 6, 1, 1, 1};
    NavigationState s;
    s.SetTimestep(0.01f);
    float before = 0;
    for (double r : rise) {
        s.UpdateSpeedAndAzimuth(false, 100.0f, 0.0f);
        EXPECT_NEAR(s.GetSpeed() - before, r, 1e-5);
        before = s.GetSpeed();
    }
}

// IntegratorInit restarts the histories and leaves the values.
TEST(NavigationStateIntegrator, InitClearsOnlyTheHistories)
{
    NavigationState s;
    s.SetTimestep(0.01f);
    s.SetPosition(TLatLon(0.8, 0.2));
    s.SetPosition2(TLatLon(0.8, 0.2));
    s.SetCourse(0.3f);
    // Five rounds overfill the four slots, so any history that survived the restart would show in
    // the steps below.
    for (int i = 0; i < 5; ++i) {
        s.UpdateSpeedAndAzimuth(false, 1000.0f, 1.0f);
        s.UpdatePitch(1.0f);
        s.SetPitch2(0.1f);
        s.UpdatePosition(true, true, 0.0f, 0.0f);
    }
    const NavigationState before = s;
    s.IntegratorInit();
    EXPECT_EQ(s.GetSpeed(), before.GetSpeed());
    EXPECT_EQ(s.GetCourse(), before.GetCourse());
    EXPECT_EQ(s.GetPitch(), before.GetPitch());
    EXPECT_EQ(s.GetAltitude(), before.GetAltitude());
    EXPECT_EQ(s.GetPosition().latitude, before.GetPosition().latitude);
    EXPECT_EQ(s.GetTimestep(), before.GetTimestep());
    // From empty histories the next step advances by a sixth of its increment.
    s.UpdateSpeedAndAzimuth(false, 600.0f, 60.0f);
    // 600 * 0.01 / 6 = 1 for the speed and 60 * 0.01 / 6 = 0.1 for the course. Leftover increments
    // of 10 in the speed history would make the advance far larger.
    EXPECT_NEAR(s.GetSpeed() - before.GetSpeed(), 1.0, 1e-4);
    EXPECT_NEAR(s.GetCourse() - before.GetCourse(), 0.1, 1e-5);
    const double lat = s.GetPosition().latitude;
    s.SetPitch2(0.0f);
    s.UpdatePosition(true, false, 0.0f, 0.0f);
    // The full distance of this step in metres. The position history was emptied too, so only a
    // sixth of its northward part is covered.
    const double d = s.GetSpeed() * 0.01f;
    EXPECT_NEAR((s.GetPosition().latitude - lat) * kEarthRadius,
                d * std::cos(s.GetCourse()) / 6, 1e-4 * d);
}

// A rebound while slow stops the vehicle without entering the speed history; the course still
// integrates.
TEST(NavigationStateIntegrator, ReboundBelowLowSpeedStopsWithoutShifting)
{
    // Both states get the same two steps; the reference never sees the rebound and shows what the
    // history should yield afterwards.
    NavigationState s, reference;
    for (NavigationState* n : {&s, &reference}) {
        n->SetTimestep(0.01f);
        n->UpdateSpeedAndAzimuth(false, 100.0f, 10.0f);
        n->UpdateSpeedAndAzimuth(false, 100.0f, 10.0f);
    }
    s.SetSpeed2(2.0f);
    const float course = s.GetCourse();
    s.UpdateSpeedAndAzimuth(true, 600.0f, 10.0f);
    EXPECT_EQ(s.GetSpeed(), 0.0f);
    // The second speed is reduced from 2.0 and not zeroed like the first.
    EXPECT_FLOAT_EQ(s.GetSpeed2(), 1.6f);
    // The third equal increment of 0.1 rad, so the weights add up to 5/6: the course history did
    // shift during the rebound.
    EXPECT_NEAR(s.GetCourse() - course, 5.0 / 6 * 0.1, 1e-6);
    // The next speed step continues the history as if the rebound step had not been.
    const float before = reference.GetSpeed();
    reference.UpdateSpeedAndAzimuth(false, 100.0f, 0.0f);
    s.UpdateSpeedAndAzimuth(false, 100.0f, 0.0f);
    // The rebound left s at zero, so its speed is now the bare advance of this step, 5/6. Had the
    // rebound increment of 6 entered the history, the advance would be (1 + 2*6 + 2*1 + 1)/6 =
    // 16/6.
    EXPECT_NEAR(s.GetSpeed(), reference.GetSpeed() - before, 1e-6);

    // At 2.5 m/s and above the rebound integrates as usual.
    NavigationState fast;
    fast.SetTimestep(0.01f);
    fast.SetSpeed(2.5f);
    fast.SetSpeed2(2.5f);
    // An increment of 6 into an empty history adds 1 to both speeds.
    fast.UpdateSpeedAndAzimuth(true, 600.0f, 0.0f);
    EXPECT_FLOAT_EQ(fast.GetSpeed(), 3.5f);
    EXPECT_FLOAT_EQ(fast.GetSpeed2(), 3.5f);
}

// Builds a state with a 0.01 s timestep, empty histories and second position and altitude offset
// from the first, so that a test can tell which set a method touched. The second speed, course and
// pitch keep their start values.
NavigationState Moving(float speed, float course, double lat = 0.8)
{
    NavigationState s;
    s.SetTimestep(0.01f);
    s.SetSpeed(speed);
    s.SetCourse(course);
    s.SetPosition(TLatLon(lat, 0.2));
    s.SetPosition2(TLatLon(lat + 1e-4, 0.2 + 1e-4));
    s.SetAltitude(100.0f);
    s.SetAltitude2(110.0f);
    return s;
}

// Constant motion with a full history advances by exactly one increment, 10 m/s * 0.01 s = 0.1 m,
// split into north by the cosine and east by the sine of the course.
TEST(NavigationStatePosition, StraightStepOnceTheHistoryIsFull)
{
    struct Case {
        float course;
        double north, east; // metres per step
    } cases[] = {
        {0.0f, 0.1, 0.0},
        {static_cast<float>(M_PI / 2), 0.0, 0.1},
        {static_cast<float>(M_PI), -0.1, 0.0},
        {1.0f, 0.1 * std::cos(1.0), 0.1 * std::sin(1.0)},
    };
    for (const Case& c : cases) {
        NavigationState s = Moving(10.0f, c.course, 1.0);
        // Fills the four slots; before that the advance would be only a fraction of 0.1 m.
        for (int i = 0; i < 4; ++i)
            s.UpdatePosition(true, false, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            const NavigationState b = s;
            s.UpdatePosition(true, false, 0.0f, 0.0f);
            const double dLat = s.GetPosition().latitude - b.GetPosition().latitude;
            const double dLon = s.GetPosition().longitude - b.GetPosition().longitude;
            EXPECT_NEAR(dLat * kEarthRadius, c.north, 1e-6) << c.course;
            // East steps divided by the cosine of the latitude.
            EXPECT_NEAR(dLon * kEarthRadius * std::cos(b.GetPosition().latitude), c.east, 1e-6) << c.course;
            // The second position receives the very same angular step. Its latitude differs by
            // 1e-4, so an east step computed with its own cosine would miss by far more than this
            // tolerance.
            EXPECT_NEAR(s.GetPosition2().latitude - b.GetPosition2().latitude, dLat, 1e-15);
            EXPECT_NEAR(s.GetPosition2().longitude - b.GetPosition2().longitude, dLon, 1e-15);
            EXPECT_EQ(s.GetAltitude(), 100.0f);
        }
    }
}

// Movement needs both the flag and a positive speed that is not tiny: 0.0005 and -5 both count as
// standing, so a negative speed does not drive the position backwards. Both positions and
// altitudes must then stay bit for bit the same.
TEST(NavigationStatePosition, NothingMovesWithoutMoveOrSpeed)
{
    struct Case {
        bool move;
        float speed;
    } cases[] = {{false, 10.0f}, {true, 0.0f}, {true, 0.0005f}, {true, -5.0f}};
    for (const Case& c : cases) {
        NavigationState s = Moving(c.speed, 0.5f);
        s.SetPitch2(0.2f);
        const NavigationState b = s;
        // Pitch, acceleration and turn rate are all non-zero, so each could move the state if the
        // step were taken; repeating it rules out a delayed effect through the histories.
        for (int i = 0; i < 5; ++i)
            s.UpdatePosition(c.move, true, 2.0f, 0.3f);
        EXPECT_EQ(s.GetPosition().latitude, b.GetPosition().latitude) << c.move << " " << c.speed;
        EXPECT_EQ(s.GetPosition().longitude, b.GetPosition().longitude);
        EXPECT_EQ(s.GetPosition2().latitude, b.GetPosition2().latitude);
        EXPECT_EQ(s.GetAltitude(), b.GetAltitude());
        EXPECT_EQ(s.GetAltitude2(), b.GetAltitude2());
    }
}

// The climb follows pitch2 whether or not the horizontal step does.
TEST(NavigationStatePosition, AltitudeFollowsPitch2WhateverUsePitchSays)
{
    // With pitch2 at 0.3 the climb is 0.1 * sin(0.3), about 0.0296 m, either way. Only the
    // horizontal step changes, from 0.1 m to 0.1 * cos(0.3), about 0.0955 m.
    for (bool usePitch : {false, true}) {
        NavigationState s = Moving(10.0f, 0.0f);
        s.SetPitch2(0.3f);
        for (int i = 0; i < 4; ++i)
            s.UpdatePosition(true, usePitch, 0.0f, 0.0f);
        const NavigationState b = s;
        s.UpdatePosition(true, usePitch, 0.0f, 0.0f);
        EXPECT_NEAR(s.GetAltitude() - b.GetAltitude(), 0.1 * std::sin(0.3), 2e-5) << usePitch;
        EXPECT_NEAR(s.GetAltitude2() - b.GetAltitude2(), 0.1 * std::sin(0.3), 2e-5) << usePitch;
        const double north = (s.GetPosition().latitude - b.GetPosition().latitude) * kEarthRadius;
        EXPECT_NEAR(north, usePitch ? 0.1 * std::cos(0.3) : 0.1, 1e-6) << usePitch;
    }
}

// North and east of one step along a constant-rate turn with constant acceleration, integrated
// numerically in double precision.
void ArcStep(double v, double a, double psi, double w, double dt, double& north, double& east)
{
    // Composite Simpson rule; the number of intervals must stay even for the 1, 4, 2, ..., 4, 1
    // weights to fit.
    const int n = 2000;
    const double h = dt / n;
    // Callers pass uninitialised variables, so the sums have to be started here.
    north = east = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        const double weight = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        north += weight * (v + a * t) * std::cos(psi + w * t);
        east += weight * (v + a * t) * std::sin(psi + w * t);
    }
    north *= h / 3;
    east *= h / 3;
}

// The raw increment of one step: from empty histories the position advances by a sixth of it.
void FirstStep(float v, float psi, float a, float w, double& north, double& east)
{
    // A new state for each call: the factor 6 below undoes the weight of the newest increment and
    // holds only while the other three slots are empty.
    NavigationState s = Moving(v, psi);
    const TLatLon p = s.GetPosition();
    s.UpdatePosition(true, false, a, w);
    north = 6 * (s.GetPosition().latitude - p.latitude) * kEarthRadius;
    east = 6 * (s.GetPosition().longitude - p.longitude) * kEarthRadius * std::cos(p.latitude);
}

// Compares the closed step with the numeric arc over turns both ways, braking and accelerating,
// and courses around the circle. The turn rates all lie above the threshold at which the step is
// treated as straight.
TEST(NavigationStatePosition, TurningStepMatchesTheIntegratedArc)
{
    const float dt = 0.01f;
    double worst = 0;
    for (float w : {0.05f, 0.1f, 0.2f, 0.35f, 0.5f, -0.05f, -0.5f})
        for (float a : {-3.0f, -1.0f, 0.0f, 1.5f, 3.0f})
            for (float v : {5.0f, 20.0f, 40.0f})
                for (float psi : {0.0f, 0.7f, 2.0f, 3.5f, 5.9f}) {
                    double north, east, n, e;
                    FirstStep(v, psi, a, w, north, east);
                    ArcStep(v, a, psi, w, dt, n, e);
                    // Relative to the distance travelled: at 5 m/s a step is 0.05 m, so the 0.01
                    // limit allows half a millimetre.
                    const double error = std::hypot(north - n, east - e) / (v * dt);
                    worst = std::max(worst, error);
                    EXPECT_LT(error, 0.01) << "w " << w << " a " << a << " v " << v << " psi " << psi;
                }
    // Puts the largest error into the test report for information; it does not decide the result.
    RecordProperty("worst_relative_error", std::to_string(worst));
}

// The switch lies between turn rates 0.0174 and 0.0175. Below it the rate is ignored altogether,
// which is why the results equal those for a zero rate exactly and not just nearly.
TEST(NavigationStatePosition, StraightStepJustBelowTheTurnThreshold)
{
    double n0, e0, n1, e1, n2, e2;
    // An acceleration of 1 would add 1 * 0.01 * 0.01 / 2 = 5e-5 m to the 0.2 m step, well above
    // the 1e-6 tolerance of the last check.
    FirstStep(20.0f, 0.7f, 1.0f, 0.0f, n0, e0);
    FirstStep(20.0f, 0.7f, 1.0f, 0.0174f, n1, e1);
    FirstStep(20.0f, 0.7f, 1.0f, 0.0175f, n2, e2);
    EXPECT_EQ(n1, n0);
    EXPECT_EQ(e1, e0);
    EXPECT_NE(n2, n0);
    // The straight step takes the speed alone: the acceleration term is left out.
    EXPECT_NEAR(std::hypot(n0, e0), 0.2, 1e-6);
}

// Negative speeds become 0, and a zero reference stops both speeds when either one is excessive,
// as in the 70 and 90 row. Pitches are clamped to 0.43 either way, or zeroed when stale is set.
// The precise reference replaces both speeds only with a small acceleration and a large gap: 40
// against 20 becomes 20, while 34 stays.
TEST(NavigationStateLimits, SpeedPitchAndCourse)
{
    struct Case {
        bool precise;
        float speed, speed2, ref, acc;
        bool stale;
        float pitch, pitch2;
        float outSpeed, outSpeed2, outPitch, outPitch2;
    } cases[] = {
        {false, 80, 80, 20, 0.1f, false, 0, 0, 74, 80, 0, 0},
        {true, 80, 80, 20, 0.1f, false, 0, 0, 20, 20, 0, 0},
        // Precise, but accelerating: the reference does not replace the speed.
        {true, 80, 80, 20, 0.3f, false, 0, 0, 74, 80, 0, 0},
        {false, 80, 80, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {false, 70, 90, 0, 0, false, 0, 0, 0, 0, 0, 0},
        // A reference above the speed lifts both before the limit.
        {false, 76, 40, 100, 0, false, 0, 0, 100, 100, 0, 0},
        {false, -3, -1, 20, 0, false, 0, 0, 0, 0, 0, 0},
        {false, 30, 30, 20, 0, false, 0.5f, -0.5f, 30, 30, 0.43f, -0.43f},
        {false, 30, 30, 20, 0, true, 0.5f, 0.2f, 30, 30, 0, 0},
        {false, 30, 30, 20, 0, false, 0.2f, -0.1f, 30, 30, 0.2f, -0.1f},
        {true, 40, 38, 20, 0.0f, false, 0, 0, 20, 20, 0, 0},
        {true, 34, 34, 20, 0.0f, false, 0, 0, 34, 34, 0, 0},
    };
    for (const Case& c : cases) {
        NavigationState s;
        s.SetSpeed(c.speed);
        s.SetSpeed2(c.speed2);
        s.SetPitch(c.pitch);
        s.SetPitch2(c.pitch2);
        s.SetCourse(1.0f);
        s.SetCourse2(1.0f);
        s.LimitSpeedAndAngles(c.precise, c.ref, c.acc, c.stale);
        EXPECT_FLOAT_EQ(s.GetSpeed(), c.outSpeed) << c.speed << " ref " << c.ref << " precise " << c.precise;
        EXPECT_FLOAT_EQ(s.GetSpeed2(), c.outSpeed2) << c.speed2 << " ref " << c.ref;
        EXPECT_FLOAT_EQ(s.GetPitch(), c.outPitch);
        EXPECT_FLOAT_EQ(s.GetPitch2(), c.outPitch2);
    }
}

TEST(NavigationStateLimits, CoursesNormalisedWithTheFloatTwoPi)
{
    // Zero maps to a full turn, not to itself. A few turns are taken off or added, as 20 - 3 turns
    // = 1.15 and -20 + 4 turns = 5.13, but 60 and -51, each nine turns away from the range, come
    // back unchanged. Callers therefore have to keep the course from drifting that far.
    const float twoPi = 6.2831855f;
    struct Case {
        float in, out;
    } cases[] = {
        {0.0f, twoPi},
        {-1.0f, -1.0f + twoPi},
        {7.0f, 7.0f - twoPi},
        {3.0f, 3.0f},
        {20.0f, 20.0f - 3 * twoPi},
        {-20.0f, -20.0f + 4 * twoPi},
        {60.0f, 60.0f},
        {-51.0f, -51.0f},
    };
    for (const Case& c : cases) {
        NavigationState s;
        s.SetCourse(c.in);
        s.SetCourse2(c.in);
        s.LimitSpeedAndAngles(false, 0, 0, false);
        EXPECT_NEAR(s.GetCourse(), c.out, 1e-5) << c.in;
        EXPECT_NEAR(s.GetCourse2(), c.out, 1e-5) << c.in;
    }
}

// The first state's speed picks the mix of the two speed2 values: up to 15 only the first state's,
// from 35 only the second's, linear in between. For 20 the share is (20 - 15) / 20 = 0.25, so 10 +
// 0.25 * (30 - 10) = 15.
TEST(NavigationStateBlend, BestSpeedAcrossTheBlend)
{
    struct Case {
        float aSpeed, aSpeed2, bSpeed2, best;
    } cases[] = {
        {25, 24, 26, 25},
        {14.9f, 9, 30, 9},
        {15, 9, 30, 9},
        {35, 9, 30, 30},
        {35.1f, 9, 30, 30},
        {20, 10, 30, 15},
    };
    for (const Case& c : cases) {
        NavigationState a, b;
        a.SetSpeed(c.aSpeed);
        a.SetSpeed2(c.aSpeed2);
        // Far from every expected result, so it would show if the second state's first speed
        // played a part.
        b.SetSpeed(100);
        b.SetSpeed2(c.bSpeed2);
        EXPECT_FLOAT_EQ(NavigationState::GetBestSpeed(a, b), c.best) << c.aSpeed;
    }
}

TEST(NavigationStateBlend, CorrectionsCopiesAndOrientationChange)
{
    NavigationState s = Moving(20.0f, 1.0f);
    s.SetPitch(0.1f);
    s.SetPitch2(0.2f);
    s.SetSpeed2(21.0f);
    s.SetCourse2(1.1f);
    // Corrections are errors to subtract, so a negative one raises the value: course 1.0 - (-0.2)
    // = 1.2. Only the first set moves; the second was given different values above to prove it
    // stays.
    s.ApplyCorrections(1e-6, -2e-6, 3.0, 0.5, 0.05, -0.2);
    EXPECT_DOUBLE_EQ(s.GetPosition().latitude, 0.8 - 1e-6);
    EXPECT_DOUBLE_EQ(s.GetPosition().longitude, 0.2 + 2e-6);
    EXPECT_FLOAT_EQ(s.GetAltitude(), 97.0f);
    EXPECT_FLOAT_EQ(s.GetSpeed(), 19.5f);
    EXPECT_FLOAT_EQ(s.GetPitch(), 0.05f);
    EXPECT_FLOAT_EQ(s.GetCourse(), 1.2f);
    EXPECT_EQ(s.GetPosition2().latitude, 0.8 + 1e-4);
    EXPECT_EQ(s.GetAltitude2(), 110.0f);
    EXPECT_EQ(s.GetSpeed2(), 21.0f);
    EXPECT_EQ(s.GetPitch2(), 0.2f);
    EXPECT_EQ(s.GetCourse2(), 1.1f);

    NavigationState copy = Moving(3.0f, 2.0f, 0.1);
    // Takes the source's second position and altitude and writes them to both sets of the target.
    // The speed is left alone.
    copy.CopyLatLonAltFrom(s);
    EXPECT_EQ(copy.GetPosition().latitude, s.GetPosition2().latitude);
    EXPECT_EQ(copy.GetPosition().longitude, s.GetPosition2().longitude);
    EXPECT_EQ(copy.GetPosition2().latitude, s.GetPosition2().latitude);
    EXPECT_EQ(copy.GetAltitude(), 110.0f);
    EXPECT_EQ(copy.GetAltitude2(), 110.0f);
    EXPECT_EQ(copy.GetSpeed(), 3.0f);

    // A change is reported when the speed is far from the reference in either direction and the
    // acceleration is below 0.2 in magnitude. The row 0 against 20 at -0.19 counts; 34 against 20
    // is too close, and 0.2 or -0.3 is too much acceleration.
    struct Case {
        float speed, ref, acc;
        bool changed;
    } cases[] = {
        {40, 20, 0.1f, true}, {0, 20, -0.19f, true}, {34, 20, 0.1f, false}, {40, 20, 0.2f, false}, {40, 20, -0.3f, false},
    };
    for (const Case& c : cases) {
        NavigationState n;
        n.SetSpeed(c.speed);
        EXPECT_EQ(n.PhoneOrientationChanged(c.ref, c.acc), c.changed) << c.speed << " " << c.acc;
    }
}

} // namespace NavigationState_test
} // namespace

// The camera's flights: the ceiling, the globe, airplane and straight-line steps, zero-length
// flights, completion also when eased backwards, the callbacks of replaced and stopped flights,
// the flight to a moving object with its hand-over to tracking, and the camera above a ground
// track.
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraCallbackRecorder.h>
#include <support/FakeCameraClock.h>
#include <support/FakeTrackedObject.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <functional>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace CameraFlights_test {

// Positions are in units of the sphere's radius, so this factor converts between lengths and
// metres. The geodesic test builds its reference sphere from it too; changing it also shifts the
// literal ceilings expected below.
const double kEarthM = 6371000.0;

// The unit-sphere point at (lon, lat) degrees, altitudeM above the sphere.
pz::Vec3<double> At(double lonDeg, double latDeg, double altitudeM)
{
    // The direction comes from longitude and latitude, the height from the vector's length alone:
    // 100000 m gives 1 + 100000 / 6371000, about 1.0157.
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lonDeg, latDeg));
    p.SetLength(1.0 + altitudeM / kEarthM);
    return p;
}

// Reaches the flight state that the steps and the stop leave behind.
class FlightProbe : public Camera {
public:
    using Camera::GlobeFlyStep3;
    using Camera::LinearFlyStep3;
    // These accessors only read protected members, so a test can look at what a step or a stop
    // left without altering it.
    ICameraMovementEventCompletedCallback* Callback() const { return m_flightCallback; }
    bool JustFinished() const { return m_flightJustFinished; }
    const pz::Vec3<double>& TargetPosition() const { return m_animTargetPosition; }
    const pz::Quat<double>& TargetOrientation() const { return m_animTargetOrientation; }
    const pz::Vec3<double>& DestinationPoint() const { return m_flightDestinationPoint; }
    double Ceiling() const { return m_flightCeilingMeters; }
};

// Records what it was told; a one-shot hook may start the next flight from within.
using RecordingCallback = qortest::RecordingMovementCallback;

// Counts notifications whatever their type or arguments; the fixture sets the count back to zero
// once the camera has been placed.
class CountingListener : public UpdateListener {
public:
    void StateChanged(Type, unsigned long, long) override { ++count; }
    int count = 0;
};

using FlatTerrain = qortest::FlatElevationCheck;

// The inverse of the scaling in At. It depends on the length alone, so it holds at any longitude
// and latitude.
double AltitudeM(const pz::Vec3<double>& p) { return (p.Length() - 1.0) * kEarthM; }

// Zero means the same rotation. The absolute value is needed because q and -q describe one
// rotation, and the minimum keeps a dot product rounded above 1 from giving a negative distance.
// The result grows with the square of the angle, about angle * angle / 8, so a tolerance of 1e-6
// still admits some 0.16 degrees and 1e-12 some 0.00016 degrees.
double QuatDistance(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    const double dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 1.0 - std::min(dot, 1.0);
}

// Gives each test a fresh camera under a clock that moves only when the test advances it. The
// tests call the step methods directly: a fraction such as 0.5 asks for that point of the flight,
// while -1.0 takes the fraction from the elapsed time.
class CameraFlightsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The fake clock is installed before the camera is created and removed after it is
        // destroyed, so the camera's whole life runs on one time source.
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new FlightProbe());
        m_camera->RegisterUpdateListener(&m_listener, UpdateListener::eUpdateScene);
        // Over (0, 0) at 100 km, looking down.
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        Cartographic start;
        start.longitude = 0.0;
        start.latitude = 0.0;
        start.altitude = 100000.0;
        m_camera->GeneratePositionAndOrientation(start, pos, q);
        m_camera->SetPosition(pos, false);
        m_camera->SetOrientation(q, false);
        // Whatever placing the camera reported is dropped here, so a count above zero in a test
        // comes from that test's own flight.
        m_listener.count = 0;
    }
    FlightProbe& Cam() { return *m_camera; }
    void TearDown() override
    {
        // The reverse of SetUp. The camera has to go first: it was given the address of m_listener
        // and has been reading the fake clock, and both must outlast it.
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<FlightProbe> m_camera;
    CountingListener m_listener;
};

TEST_F(CameraFlightsTest, CeilingIsAThirdOfTheArcCappedAndNeverBelowAnEnd)
{
    // The third is a factor of 0.333. Twenty degrees are about 2223898 m of arc, and 0.333 of that
    // is 740558 m. With one end at 30 km the factor applies twice, giving 246606 m, while an end
    // at 20 km does not trigger this. Ninety degrees would give over 3300 km and are cut to 1500
    // km. An end higher than the result replaces it, even above the cap.
    struct {
        const char* what;
        pz::Vec3<double> from, to;
        double ceiling, tolerance;
    } const cases[] = {
        {"20 degrees on the ground", At(0, 0, 0), At(20, 0, 0), 740558.0, 1.0},
        {"90 degrees, capped", At(0, 0, 0), At(90, 0, 0), 1500000.0, 1e-6},
        {"20 degrees from 30 km", At(0, 0, 30000), At(20, 0, 0), 246606.0, 1.0},
        {"20 degrees to 30 km", At(0, 0, 0), At(20, 0, 30000), 246606.0, 1.0},
        {"just 20 km high: one third only", At(0, 0, 20000), At(20, 0, 0), 740558.0, 1.0},
        {"start above the arc's ceiling", At(0, 0, 0), At(1, 0, 2000000), 2000000.0, 1e-3},
        {"end above the cap", At(0, 0, 1800000), At(90, 0, 0), 1800000.0, 1e-3},
        {"same point", At(10, 10, 0), At(10, 10, 0), 0.0, 1e-6},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a call that left its output unwritten fails
        // even for the same-point case, where the ceiling is 0.
        double ceiling = -1.0;
        EXPECT_TRUE(m_camera->ComputeFlightCeiling(c.from, c.to, ceiling));
        EXPECT_NEAR(c.ceiling, ceiling, c.tolerance) << c.what;
    }
}

TEST_F(CameraFlightsTest, EachCameraOwnsAnUnsetAltitudeProfile)
{
    // The -1.0 shows that a failed lookup still writes its output: an unset profile returns false
    // and sets the altitude to 0.
    double altitude = -1.0;
    EXPECT_FALSE(m_camera->GetAltitudeProfile().GetAltitude(0.5, altitude));
    EXPECT_EQ(0.0, altitude);
}

TEST_F(CameraFlightsTest, ZeroDurationPlacesTheCameraAtOnceAndCompletes)
{
    RecordingCallback done;
    const pz::Vec3<double> destination = At(20, 10, 0);
    const pz::Vec3<double> offsets(30.0, 45.0, 2000.0);
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(destination, offsets, 0.0, &done, ICameraView::EasingLinear));
    // All of this holds as soon as the call returns, with no step taken: the flight is already
    // idle, its callback told and released, and the listener notified.
    EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus());
    EXPECT_EQ(std::vector<std::string>{"complete"}, done.told);
    EXPECT_EQ(nullptr, Cam().Callback());
    EXPECT_GT(m_listener.count, 0);
    // The destination pose: 2 km above the point, seen under a pitch of 45 degrees.
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // The surface frame at the destination with heading 0 and tilt 90. The pose computed from it
    // must match the one the flight chose, so both have to start from the same frame.
    const pz::Quat<double> frame =
        CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(CameraUtils::XYZUnitVecToLonLatDeg(destination, false), 0.0, 90.0);
    // With true as the last argument the third offset acts as a height above the point, not as the
    // distance to it: 2000 m under 45 degrees puts the camera 2000 / sin 45, about 2828 m, away.
    Cam().ComputeDestinationPositionAndOrientation(destination, frame, offsets, pos, q, true);
    EXPECT_NEAR(0.0, (Cam().GetPosition() - pos).Length(), 1e-12);
    EXPECT_NEAR(0.0, QuatDistance(q, Cam().GetOrientation()), 1e-6);
    EXPECT_NEAR(2000.0 / std::sin(45.0 * 3.14159265358979323846 / 180.0), (pos - destination).Length() * kEarthM, 1e-3);
}

TEST_F(CameraFlightsTest, ADurationBeyondTheIntegerRangeIsClampedAndNaNFliesAtOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double durationMs;
        // NaN and negative durations, however large, act like zero. Durations too long for a
        // signed 64-bit count must stay long: 9.3e18 lies just above that type's maximum of about
        // 9.22e18, so a conversion without a clamp would already go wrong there.
        bool atOnce;
    } const cases[] = {{std::nan(""), true}, {-inf, true}, {-1e300, true}, {inf, false}, {1e300, false}, {9.3e18, false}};
    for (const auto& c : cases) {
        RecordingCallback done;
        ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), c.durationMs, &done,
                                               ICameraView::EasingLinear));
        if (c.atOnce) {
            EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus()) << c.durationMs;
            EXPECT_EQ(std::vector<std::string>{"complete"}, done.told) << c.durationMs;
        } else {
            // Long after, still on its way.
            pz::Vec3<double> pos;
            pz::Quat<double> q;
            // Some 17 minutes pass. A duration that had wrapped to a negative or small number
            // would be over by now.
            m_clock->Advance(1000000);
            EXPECT_TRUE(Cam().GlobeFlyStep3(-1.0, pos, q)) << c.durationMs;
            EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus()) << c.durationMs;
            // The recorder lives only for this pass of the loop, so the running flight is dropped
            // without a callback before its pointer dangles.
            Cam().FlyToCancelReset();
        }
    }
}

TEST_F(CameraFlightsTest, GlobeFlightPassesTheCeilingAtHalfWayAndAirplaneStaysLevel)
{
    const pz::Vec3<double> start = Cam().GetPosition();
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(20, 0, 0), pz::Vec3<double>(0, 0, 1000.0), 10000.0, nullptr, ICameraView::EasingLinear));
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());
    const double ceiling = Cam().Ceiling();
    // The start at 100 km is above the 30 km case of the ceiling test, so the lower ceiling of
    // roughly 246.6 km applies to these 20 degrees.
    EXPECT_GT(ceiling, 200000.0);
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // Steps with a given fraction may come in any order and leave the flight running, even at 1.0.
    // They write pos and q but do not move the camera, which is why its own pose still serves as
    // the start of the flight further down.
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.5, pos, q));
    EXPECT_NEAR(ceiling, AltitudeM(pos), 1e-6);
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.0, pos, q));
    EXPECT_NEAR(0.0, (pos - start).Length(), 1e-12);
    ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q));
    EXPECT_NEAR(0.0, (pos - Cam().TargetPosition()).Length(), 1e-12);
    // On the great circle: the equator.
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.3, pos, q));
    EXPECT_NEAR(0.0, pos.z, 1e-12);
    // Linear easing covers 0.3 of the 20 degrees, hence longitude 6.
    EXPECT_NEAR(6.0, CameraUtils::XYZUnitVecToLonLatDeg(pos, false).x, 1e-3);

    ASSERT_TRUE(Cam().GlobeFlyToCoordinateAirplaneStyle(At(20, 0, 0), pz::Vec3<double>(0, 0, 1000.0), 10000.0, nullptr,
                                                        ICameraView::EasingLinear));
    const double startAltitude = AltitudeM(start);
    const double endAltitude = AltitudeM(Cam().TargetPosition());
    // The attitude held in the middle of an airplane flight: heading from the camera towards the
    // destination, pitch 60, no roll. It can be computed here because the camera still stands at
    // the start.
    const pz::Quat<double> level = Cam().GenerateHeadingPitchRollOrientation(
        Cam().GetHeadingToLonLatDeg(CameraUtils::XYZUnitVecToLonLatDeg(Cam().TargetPosition(), false)), 60.0, 0.0);
    // Adding 0.05 again and again gathers rounding error, so the loop may or may not reach 1.0;
    // the exact end is stepped separately below.
    for (double t = 0.0; t <= 1.0; t += 0.05) {
        ASSERT_TRUE(Cam().GlobeFlyStep3(t, pos, q));
        EXPECT_NEAR(startAltitude + t * (endAltitude - startAltitude), AltitudeM(pos), 1e-3) << "t " << t;
        // The margin of 1e-9 leaves out samples that land a rounding error to either side of 0.1
        // or 0.9, where the blending begins or ends.
        if (t > 0.1 + 1e-9 && t < 0.9 - 1e-9) {
            EXPECT_NEAR(0.0, QuatDistance(level, q), 1e-12) << "t " << t;
        }
    }
    // Blending in the first and the last tenth.
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.0, pos, q));
    EXPECT_NEAR(0.0, QuatDistance(Cam().GetOrientation(), q), 1e-6);
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.05, pos, q));
    // Half-way through a blend the orientation must differ from both of its ends. Without these
    // checks a jump from one to the other would pass the tests at 0 and 1.
    EXPECT_GT(QuatDistance(level, q), 1e-6);
    EXPECT_GT(QuatDistance(Cam().GetOrientation(), q), 1e-6);
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.95, pos, q));
    EXPECT_GT(QuatDistance(level, q), 1e-6);
    EXPECT_GT(QuatDistance(Cam().TargetOrientation(), q), 1e-6);
    ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q));
    EXPECT_NEAR(0.0, QuatDistance(Cam().TargetOrientation(), q), 1e-6);
}

TEST_F(CameraFlightsTest, LookingAtTheDestinationTurnsThereInTheFirstHalfSecond)
{
    const pz::Quat<double> start = Cam().GetOrientation();
    // The flight lasts 1000 ms so that fractions read as time: 0.25 is 250 ms, half of the half
    // second spent turning, and 0.6 lies beyond it.
    ASSERT_TRUE(Cam().Fly3TestDriver(Cam().GetPosition(), start, At(20, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0,
                                     ICamera::_FlightAttributes{ICameraView::eGlobeFly, 1, 0, 60.0}, ICameraView::EasingLinear,
                                     nullptr));
    const pz::Vec3<double> destination = Cam().DestinationPoint();
    const pz::Vec2<double> destLonLat = CameraUtils::XYZUnitVecToLonLatDeg(destination, false);
    // The orientation at pos that looks at the destination point.
    auto lookAt = [&](const pz::Vec3<double>& pos) {
        const double heading = Cam().GetHeadingToLonLatDeg(CameraUtils::XYZUnitVecToLonLatDeg(pos, false), destLonLat);
        // The destination vector doubles as the zenith direction there, so the tilt is the angle
        // at the destination between straight up and the line to the camera: 0 when the camera is
        // directly overhead, growing as it moves to the side.
        const double tilt = CameraUtils::getAngleRadBetweenVectors(destination, pos - destination) * 180.0 / 3.14159265358979323846;
        return CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(destLonLat, heading, tilt);
    };
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // A quarter of a second in: half-way from the start orientation.
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.25, pos, q));
    const pz::Quat<double> quarter = q;
    // The target of the turn is the look-at orientation for the position at this very step, not
    // for the end of the flight, so lookAt has to be given the pos just written.
    EXPECT_NEAR(0.0, QuatDistance(pz::Quat<double>::Slerp(start, lookAt(pos), 0.5f), q), 1e-12);
    EXPECT_GT(QuatDistance(lookAt(pos), q), 1e-6);
    // Past the first half second: looking at the destination.
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.6, pos, q));
    const pz::Quat<double> look = lookAt(pos);
    // Exact equality is meant: once the turn is over no interpolation with the start orientation
    // may remain, not even one with a weight of nearly 1.
    EXPECT_TRUE(look.x == q.x && look.y == q.y && look.z == q.z && look.w == q.w);
    // Frame-driven, by the elapsed time.
    m_clock->Advance(250);
    ASSERT_TRUE(Cam().GlobeFlyStep3(-1.0, pos, q));
    EXPECT_NEAR(0.0, QuatDistance(quarter, q), 1e-12);
}

TEST_F(CameraFlightsTest, GlobeFlightGroundTrackFollowsTheGeodesic)
{
    // Generated end points, beside GeographicLib's geodesic on a sphere of the same radius: at
    // each fraction of the flight the camera stands over the geodesic's point at that fraction of
    // the distance.
    const GeographicLib::Geodesic sphere(kEarthM, 0.0);
    // The fixed seed repeats the same flights on each run. Another standard library may draw other
    // pairs, as the distribution's algorithm is not prescribed, so the checks must not rest on
    // particular values.
    std::mt19937 gen(151);
    std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-80.0, 80.0);
    int flights = 0;
    while (flights < 200) {
        const pz::Vec2<double> from(lon(gen), lat(gen)), to(lon(gen), lat(gen));
        // Radians: 1e-3 is about 6.4 km on the ground and 3.0 about 172 degrees. Rejected pairs
        // are not counted, so the loop goes on until 200 usable flights have been checked.
        const double arc = CameraUtils::getAngleRadBetweenVectors(At(from.x, from.y, 0), At(to.x, to.y, 0));
        // Nearly antipodal ends have no single geodesic.
        if (arc < 1e-3 || arc > 3.0)
            continue;
        ++flights;
        Cartographic start;
        start.longitude = from.x;
        start.latitude = from.y;
        start.altitude = 50000.0;
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        Cam().GeneratePositionAndOrientation(start, pos, q);
        // The flight starts from the camera's current pose, so the camera has to be placed before
        // the flight is asked for. The previous flight is still running at this point and is
        // simply replaced; it had no callback.
        ASSERT_TRUE(Cam().SetPosition(pos, false));
        ASSERT_TRUE(Cam().SetOrientation(q, false));
        ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(to.x, to.y, 0), pz::Vec3<double>(0, 0, 1000.0), 10000.0, nullptr,
                                               ICameraView::EasingLinear));
        // GeographicLib takes latitude before longitude, the other way round from At and the pairs
        // here, so the y component goes first.
        const GeographicLib::GeodesicLine line = sphere.InverseLine(from.y, from.x, to.y, to.x);
        for (double f : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0}) {
            ASSERT_TRUE(Cam().GlobeFlyStep3(f, pos, q));
            double gLat = 0.0, gLon = 0.0;
            line.Position(line.Distance() * f, gLat, gLon);
            // The chord: an angle from its cosine cannot resolve less than about 0.1 m.
            pz::Vec3<double> ground = pos;
            // Drops the altitude, which varies along the flight, so that only the ground point is
            // compared with the geodesic. The chord times the radius is then in metres, and the
            // limit is one millimetre.
            ground.Normalize();
            const double off = (ground - At(gLon, gLat, 0)).Length() * kEarthM;
            EXPECT_LT(off, 1e-3) << from.x << "," << from.y << " -> " << to.x << "," << to.y << " at " << f;
        }
    }
}

TEST_F(CameraFlightsTest, FrameDrivenGlobeFlightEndsWhenItsTimeIsUpAlsoEasedBackwards)
{
    struct {
        // A negative easing runs the same curve from the target back to the start, so the two ends
        // trade places while the flight's time still runs forward.
        int easing;
        bool endsAtStart;
    } const cases[] = {{ICameraView::EasingQuadraticIn, false}, {-ICameraView::EasingQuadraticIn, true}};
    for (const auto& c : cases) {
        const pz::Vec3<double> start = Cam().GetPosition();
        ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, nullptr,
                                               ICameraView::easingType(c.easing)));
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        // One of 1000 ms gives a quadratic progress of 0.001 * 0.001, or one millionth, so the
        // camera should still be practically at the end it sets out from.
        m_clock->Advance(1);
        ASSERT_TRUE(Cam().GlobeFlyStep3(-1.0, pos, q)) << c.easing;
        const pz::Vec3<double> first = c.endsAtStart ? Cam().TargetPosition() : start;
        EXPECT_LT((pos - first).Length(), 1e-3) << c.easing;
        m_clock->Advance(999);
        // 1 + 999 ms is exactly the duration. The step that ends the flight returns false yet
        // still writes the final position, so a caller must not take false to mean that pos is
        // unchanged.
        EXPECT_FALSE(Cam().GlobeFlyStep3(-1.0, pos, q)) << c.easing;
        EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus()) << c.easing;
        EXPECT_TRUE(Cam().JustFinished()) << c.easing;
        const pz::Vec3<double> last = c.endsAtStart ? start : Cam().TargetPosition();
        EXPECT_NEAR(0.0, (pos - last).Length(), 1e-12) << c.easing;
    }
}

TEST_F(CameraFlightsTest, EveryEasingEndsWhenItsTimeIsUpForwardsAndBackwards)
{
    // Some curves end a rounding error short of 1 (back-out gives 1 - 2.2e-16).
    for (int e = 0; e <= 30; ++e) {
        // Zero has no sign, so that easing is flown twice. The end has to follow from the elapsed
        // time: a backwards curve finishes at progress 0, and one that stops just short of 1 would
        // never end if the eased value decided.
        for (int easing : {e, -e}) {
            ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, nullptr,
                                                   ICameraView::easingType(easing)));
            pz::Vec3<double> pos;
            pz::Quat<double> q;
            m_clock->Advance(1000);
            EXPECT_FALSE(Cam().GlobeFlyStep3(-1.0, pos, q)) << easing;
            EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus()) << easing;
            EXPECT_TRUE(Cam().JustFinished()) << easing;
        }
    }
}

TEST_F(CameraFlightsTest, StraightLineFlightHoldsItsDestinationUntilStopped)
{
    const pz::Vec3<double> destination(0.0, 0.0, 1.5);
    ASSERT_TRUE(Cam().LinearFly(destination, 1000.0, nullptr, ICameraView::EasingLinear));
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // No time elapsed: nothing to show yet.
    EXPECT_FALSE(Cam().LinearFlyStep3(-1.0, pos, q));
    EXPECT_TRUE(Cam().LinearFlyStep3(0.5, pos, q));
    // The path is a straight chord, not an arc over the globe. From (1.0157, 0, 0) to (0, 0, 1.5)
    // the middle has a length of about 0.906, which is inside the sphere.
    EXPECT_NEAR(0.0, (pos - (Cam().GetPosition() + destination) * 0.5).Length(), 1e-12);
    // Five times the duration. The position must stay at the destination instead of running on
    // along the line, and the status stays eLinearFly, in contrast to a globe flight.
    m_clock->Advance(5000);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Cam().LinearFlyStep3(-1.0, pos, q));
        EXPECT_NEAR(0.0, (pos - destination).Length(), 1e-12);
        EXPECT_EQ(ICameraView::eLinearFly, Cam().GetFlightStatus());
        m_clock->Advance(1000);
    }
    // The globe step declines while a straight-line flight is running, so the two steps do not act
    // on each other's flights.
    EXPECT_FALSE(Cam().GlobeFlyStep3(-1.0, pos, q));
    Cam().FlyToCancel();
    EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus());
    EXPECT_FALSE(Cam().LinearFlyStep3(-1.0, pos, q));
}

TEST_F(CameraFlightsTest, AReplacedFlightsCallbackHearsItWasCanceled)
{
    RecordingCallback first, second;
    const pz::Vec3<double> offsets(0, 0, 1000.0);
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), offsets, 1000.0, &first, ICameraView::EasingLinear));
    // The same callback handed again is kept, untold.
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(11, 5, 0), offsets, 1000.0, &first, ICameraView::EasingLinear));
    EXPECT_TRUE(first.told.empty());
    ASSERT_TRUE(Cam().LinearFly(At(12, 5, 0), 1000.0, &second, ICameraView::EasingLinear));
    EXPECT_EQ(std::vector<std::string>{"canceled"}, first.told);
    // The old callback has been told and the new one stored by the time the call returns, so the
    // completion that follows reaches the second recorder alone.
    EXPECT_EQ(&second, Cam().Callback());
    Cam().FlyToComplete();
    EXPECT_EQ(std::vector<std::string>{"complete"}, second.told);
    EXPECT_EQ(std::vector<std::string>{"canceled"}, first.told);
}

TEST_F(CameraFlightsTest, AFlightStartedFromTheCallbackStandsWithItsOwnCallback)
{
    RecordingCallback first, next;
    const pz::Vec3<double> offsets(0, 0, 1000.0);
    // The hook runs while the camera is still inside FlyToComplete. The finished flight must be
    // fully cleared before its callback is told; clearing afterwards would wipe out the flight
    // started here.
    first.hook = [&] {
        Cam().GlobeFlyToCoordinate(At(30, 5, 0), offsets, 2000.0, &next, ICameraView::EasingLinear);
    };
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), offsets, 1000.0, &first, ICameraView::EasingLinear));
    Cam().FlyToComplete();
    EXPECT_EQ(std::vector<std::string>{"complete"}, first.told);
    EXPECT_TRUE(next.told.empty());
    EXPECT_EQ(&next, Cam().Callback());
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());

    // Told from a replacement, the hook's flight is replaced in turn and told too.
    RecordingCallback third, last;
    // Starting the last flight cancels next, whose hook starts a flight with third. That flight is
    // then canceled as well, because the outer request came to replace whatever is running when it
    // takes effect.
    next.hook = [&] {
        Cam().LinearFly(At(40, 5, 0), 1000.0, &third, ICameraView::EasingLinear);
    };
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(50, 5, 0), offsets, 1000.0, &last, ICameraView::EasingLinear));
    EXPECT_EQ(std::vector<std::string>{"canceled"}, next.told);
    EXPECT_EQ(std::vector<std::string>{"canceled"}, third.told);
    EXPECT_EQ(&last, Cam().Callback());
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());

    // Without a callback told, nothing is.
    Cam().FlyToCancelReset();
    EXPECT_TRUE(last.told.empty());
    EXPECT_EQ(nullptr, Cam().Callback());
    EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus());
}

TEST_F(CameraFlightsTest, AFlightThatReachedItsEndIsToldCompleteWhenReplaced)
{
    RecordingCallback first, other;
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, &first, ICameraView::EasingLinear));
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    m_clock->Advance(1500);
    // Reaching the end by a step makes the flight idle but leaves its callback in place. The
    // camera has to remember that the flight finished, so that the later replacement reports
    // complete and not canceled.
    ASSERT_FALSE(Cam().GlobeFlyStep3(-1.0, pos, q));
    ASSERT_EQ(ICameraView::eIdle, Cam().GetFlightStatus());
    ASSERT_TRUE(Cam().LinearFly(At(30, 5, 0), 1000.0, &other, ICameraView::EasingLinear));
    EXPECT_EQ(std::vector<std::string>{"complete"}, first.told);
    EXPECT_TRUE(other.told.empty());
    // The next replacement cancels: the straight-line flight never ends by itself.
    ASSERT_TRUE(Cam().LinearFly(At(40, 5, 0), 1000.0, nullptr, ICameraView::EasingLinear));
    EXPECT_EQ(std::vector<std::string>{"canceled"}, other.told);
}

TEST_F(CameraFlightsTest, ACallbackThatRestartsItsFlightWhenReplacedIsToldOnce)
{
    // Restarts its own flight from every onCanceled; bounded so that a fault fails, not hangs.
    class Restarter : public ICameraMovementEventCompletedCallback {
    public:
        explicit Restarter(FlightProbe& camera) : m_camera(camera) {}
        void onComplete() override { told.push_back("complete"); }
        void onCanceled() override
        {
            told.push_back("canceled");
            // A camera that told the callback again for its own restarted flight would loop here
            // without end; the limit turns that into a failed comparison of told.
            if (told.size() < 100)
                m_camera.GlobeFlyToCoordinate(At(20, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, this, ICameraView::EasingLinear);
        }
        std::vector<std::string> told;

    private:
        FlightProbe& m_camera;
    };
    Restarter self(Cam());
    RecordingCallback other;
    const pz::Vec3<double> offsets(0, 0, 1000.0);
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), offsets, 1000.0, &self, ICameraView::EasingLinear));
    ASSERT_TRUE(Cam().LinearFly(At(30, 5, 0), 1000.0, &other, ICameraView::EasingLinear));
    // LinearFly tells self, which starts a new flight with itself as callback, and LinearFly then
    // replaces that one too. The second replacement stays untold, otherwise self would restart for
    // ever.
    EXPECT_EQ(std::vector<std::string>{"canceled"}, self.told);
    EXPECT_EQ(&other, Cam().Callback());
    EXPECT_EQ(ICameraView::eLinearFly, Cam().GetFlightStatus());
    EXPECT_TRUE(other.told.empty());
    // The camera would tell the flight's callback as it goes, after this one.
    Cam().FlyToCancelReset();
}

TEST_F(CameraFlightsTest, FlightToLonLatFollowsTheTerrain)
{
    FlatTerrain terrain;
    terrain.meters = 3000;
    Cam().SetCollisionCheck(&terrain);
    // This overload gets longitude and latitude only; the ground height comes from the collision
    // check, here 3000 m. The 1000 m offset is added on top of it, giving 4000 m.
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(pz::Vec2<double>(10, 5), pz::Vec3<double>(0, 0, 1000.0), 1000.0, nullptr,
                                           ICameraView::EasingLinear));
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q));
    EXPECT_NEAR(3000.0, AltitudeM(Cam().DestinationPoint()), 1e-3);
    // Looking straight down from 1 km above the terrain.
    EXPECT_NEAR(4000.0, AltitudeM(pos), 1e-3);
    // The terrain is a local object, so the camera has to let go of its pointer before the test
    // returns.
    Cam().SetCollisionCheck(nullptr);
}

TEST_F(CameraFlightsTest, GroundTrackCameraKeepsAtLeast25Metres)
{
    FlatTerrain terrain;
    terrain.meters = 100;
    Cam().SetCollisionCheck(&terrain);
    struct {
        double height, expected;
    } const cases[] = {{10.0, 25.0}, {25.0, 25.0}, {400.0, 400.0}};
    const pz::Vec3<double> pole(0.0, 0.0, 1.0);
    // At the pole the zenith is the z axis, and the identity orientation's up vector points the
    // same way, so the camera leans by 0 degrees and its distance equals the height.
    const pz::Quat<double> upright(0.0, 0.0, 0.0, 1.0);
    for (const auto& c : cases) {
        pz::Vec3<double> ground, camera, pitched;
        ASSERT_TRUE(Cam().GetCameraPositionViewingGroundTrack(pole, upright, c.height, ground, camera));
        EXPECT_NEAR(100.0, AltitudeM(ground), 1e-6) << c.height;
        EXPECT_NEAR(c.expected, (camera - ground).Length() * kEarthM, 1e-6) << c.height;
        ASSERT_TRUE(Cam().GetPitchedDestPos(pole, upright, c.height, pitched));
        // Both methods must give the same camera position to the last bit, so a change to the
        // computation of one has to reach the other.
        EXPECT_EQ(camera, pitched);
    }
    Cam().SetCollisionCheck(nullptr);
}

TEST_F(CameraFlightsTest, GroundTrackCameraLeaningAwayStandsFartherOff)
{
    // The camera's up leaning a degrees from the point's zenith stands h / sin(90 - a) away,
    // at most h / sin 10; above 90 degrees the lean counts from the horizon.
    const double kPi = 3.14159265358979323846;
    // The height is first raised to 25 m, then divided by the sine. At 30 degrees 10 m becomes 25
    // / sin 60, about 28.9 m. At 85 degrees only 5 would remain, so sin 10 is used and the
    // distance stops at about 144 m. At 120 degrees the lean counts as 120 - 90 = 30 and gives the
    // first result again.
    struct {
        double leanDeg, height, expected;
    } const cases[] = {
        {30.0, 10.0, 25.0 / std::sin(60.0 * kPi / 180.0)},
        {45.0, 400.0, 400.0 / std::sin(45.0 * kPi / 180.0)},
        {85.0, 10.0, 25.0 / 0.17364817766693033},
        {120.0, 10.0, 25.0 / std::sin(60.0 * kPi / 180.0)},
    };
    const pz::Vec3<double> pole(0.0, 0.0, 1.0);
    for (const auto& c : cases) {
        pz::Quat<double> lean;
        // The point stays at the pole while the orientation turns about the x axis, so the angle
        // of the rotation is the lean from the zenith.
        lean.FromAxisAngle(c.leanDeg * kPi / 180.0, pz::Vec3<double>(1.0, 0.0, 0.0));
        pz::Vec3<double> ground, camera, pitched;
        ASSERT_TRUE(Cam().GetCameraPositionViewingGroundTrack(pole, lean, c.height, ground, camera));
        EXPECT_NEAR(c.expected, (camera - ground).Length() * kEarthM, 1e-6) << c.leanDeg;
        // Along the leaning up vector.
        pz::Vec3<double> up;
        lean.Rotate(pole, up, false);
        pz::Vec3<double> way = camera - ground;
        way.Normalize();
        EXPECT_NEAR(0.0, (way - up).Length(), 1e-9) << c.leanDeg;
        ASSERT_TRUE(Cam().GetPitchedDestPos(pole, lean, c.height, pitched));
        EXPECT_EQ(camera, pitched);
    }
}

// A moving object at (lon, 0) on the ground, with the camera's observer listening.
class MovingTargetFlightTest : public CameraFlightsTest {
protected:
    void SetUp() override
    {
        CameraFlightsTest::SetUp();
        m_object = pz::make_shared<qortest::FakeTrackedObject>();
        MoveObject(5.0);
        // The camera is handed the address of a fixture member. That holds because TearDown
        // destroys the camera before the fixture's members go.
        Cam().GetTrackTouchControllers().push_back(&m_observer);
    }
    void TearDown() override
    {
        m_object = pz::shared_ptr<qortest::FakeTrackedObject>();
        CameraFlightsTest::TearDown();
    }
    void MoveObject(double lonDeg)
    {
        // Position and orientation change together because the view of the object is computed from
        // both; moving only the position would leave the surface frame of the old longitude.
        m_object->SetPosition(At(lonDeg, 0, 0));
        m_object->SetOrientation(CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(lonDeg, 0.0), 0.0, 90.0));
    }
    bool Fly(double durationMs, ICameraMovementEventCompletedCallback* callback)
    {
        // The offsets are zero because the view comes from the object's own heading, pitch and
        // distance. The easing function changes nothing but is not empty, which lets a test tell
        // requests made with easing from those made without.
        return Cam().GlobeFlyToMovingTarget(pz::Vec3<double>(0, 0, 0), durationMs, m_object, m_object->TrackMethod(),
                                            [](double&, std::tuple<double, double, double>&) {}, callback,
                                            ICameraView::EasingLinear);
    }
    // The pose from which the camera sees the object as it asks.
    pz::Vec3<double> ObjectViewPosition()
    {
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        Cam().ComputeDestinationPositionAndOrientation(m_object->GetPosition(), m_object->GetOrientation(),
                                                       pz::Vec3<double>(m_object->heading, m_object->pitch, m_object->distance), pos,
                                                       q, false);
        return pos;
    }
    int Sent(int code) const
    {
        // The list is kept in a local so that begin and end belong to the same vector.
        const std::vector<int> codes = m_object->Codes();
        return int(std::count(codes.begin(), codes.end(), code));
    }
    pz::shared_ptr<qortest::FakeTrackedObject> m_object;
    qortest::RecordingTrackingObserver m_observer;
};

TEST_F(MovingTargetFlightTest, WaitsForAValidPositionAndCountsItsTimeFromThere)
{
    RecordingCallback done;
    // Without a position the flight stays in eFlyToMovingTarget, its waiting state, though the
    // focus object is set and tracking has already been announced to the observers.
    m_object->hasPosition = false;
    ASSERT_TRUE(Fly(1000.0, &done));
    EXPECT_EQ(ICameraView::eFlyToMovingTarget, Cam().GetFlightStatus());
    EXPECT_EQ(m_object.get(), Cam().GetFocusObject());
    EXPECT_TRUE(Cam().IsTrackingMode(true));
    EXPECT_EQ(std::vector<std::string>{"enterTracking"}, m_observer.told);
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    for (int frame = 0; frame < 3; ++frame) {
        // Three times 2000 ms is six times the flight's duration, yet none of it may count, since
        // the time runs from the first valid position.
        m_clock->Advance(2000);
        EXPECT_FALSE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q));
        EXPECT_EQ(ICameraView::eFlyToMovingTarget, Cam().GetFlightStatus());
    }
    m_object->hasPosition = true;
    // This frame finds the position and starts the real flight with no time elapsed, so the two
    // advances of 500 ms that follow make up exactly its 1000 ms.
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());
    EXPECT_TRUE(Cam().IsFlyToTrackedMovingObject());
    // Half of the flight's time from the first valid position: still flying.
    m_clock->Advance(500);
    EXPECT_TRUE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q));
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());
    EXPECT_TRUE(done.told.empty());
    for (const auto& r : m_object->requests)
        EXPECT_TRUE(r.easingSet) << r.code;

    // Arrived: the camera follows the object, and the flight's callback hears it was replaced.
    m_object->requests.clear();
    m_clock->Advance(500);
    // On arrival the return value is false, but pos holds the object's view and the camera itself
    // has been moved there. The status goes straight on to eTracking without becoming idle, and
    // since tracking takes over from the flight, its callback hears canceled and not complete.
    EXPECT_FALSE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q));
    EXPECT_TRUE(Cam().JustFinished());
    EXPECT_EQ(ICameraView::eTracking, Cam().GetFlightStatus());
    EXPECT_EQ(std::vector<std::string>{"canceled"}, done.told);
    EXPECT_EQ(1, m_object->active);
    EXPECT_NEAR(0.0, (pos - ObjectViewPosition()).Length(), 1e-12);
    EXPECT_NEAR(0.0, (Cam().GetPosition() - ObjectViewPosition()).Length(), 1e-12);
    // Once tracking follows the object, its requests no longer carry the flight's easing function.
    EXPECT_FALSE(m_object->requests.back().easingSet);
}

TEST_F(MovingTargetFlightTest, EachStepReaimsAndALostPositionWaitsAgain)
{
    ASSERT_TRUE(Fly(1000.0, nullptr));
    EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus());
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q));
    EXPECT_NEAR(0.0, (pos - ObjectViewPosition()).Length(), 1e-12);
    MoveObject(8.0);
    m_object->pitch = 30.0;
    // The same fraction now gives another position: the target is taken from the object at each
    // step, not fixed when the flight starts, and the stored target position moves with it.
    ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q));
    EXPECT_NEAR(0.0, (pos - ObjectViewPosition()).Length(), 1e-12);
    EXPECT_NEAR(0.0, (Cam().TargetPosition() - ObjectViewPosition()).Length(), 1e-12);

    m_object->hasPosition = false;
    // A marker value shows that a step without a valid position leaves pos as it was. That step
    // still returns true, so the caller must not read true as a sign that a new position was
    // written.
    const pz::Vec3<double> untouched(7, 7, 7);
    pos = untouched;
    EXPECT_TRUE(Cam().GlobeFlyStep3(0.5, pos, q));
    EXPECT_EQ(untouched, pos);
    EXPECT_EQ(ICameraView::eFlyToMovingTarget, Cam().GetFlightStatus());
}

TEST_F(MovingTargetFlightTest, AZoomedTrackerRestartsItsManualZoomOnce)
{
    m_object->autoZoom = ICamera::eTrackingAutoZoomManuallyAdjusted;
    ASSERT_TRUE(Fly(1000.0, nullptr));
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(Cam().GlobeFlyStep3(0.2 * step, pos, q));
    // Three steps were taken, the first at fraction 0, yet the restart is requested once for the
    // flight and not once per step.
    ASSERT_EQ(1, Sent(16));
    for (const auto& r : m_object->requests) {
        if (r.code == 16) {
            EXPECT_EQ(2, r.value);
            EXPECT_EQ(8000.0, r.distance);
        }
    }
    EXPECT_EQ(std::vector<std::string>({"enterTracking", "enterManual"}), m_observer.told);
    // Not while the tracker zooms by itself.
    m_object->autoZoom = ICamera::eTrackingAutoZoomAutomatic;
    // Clears the request of the first flight, which would otherwise be counted for the second.
    m_object->requests.clear();
    ASSERT_TRUE(Fly(1000.0, nullptr));
    ASSERT_TRUE(Cam().GlobeFlyStep3(0.5, pos, q));
    EXPECT_EQ(0, Sent(16));
}

TEST_F(MovingTargetFlightTest, NothingToFlyToEndsTheFlightToldBeforeTrackingBegins)
{
    pz::weak_ptr<ISceneNode> dead;
    {
        const pz::shared_ptr<qortest::FakeTrackedObject> gone = pz::make_shared<qortest::FakeTrackedObject>();
        // The only strong reference ends with this block, leaving a weak pointer to an object that
        // existed and is gone.
        dead = gone;
    }
    struct {
        const char* what;
        bool trackMethod, objectAlive;
    } const cases[] = {{"no track method", false, true}, {"object gone", true, false}};
    for (const auto& c : cases) {
        RecordingCallback done;
        m_observer.told.clear();
        // The call returns true even though there is nothing to fly to. The outcome shows in the
        // status and the callback: idle, canceled, and the observers not told of any tracking.
        ASSERT_TRUE(Cam().GlobeFlyToMovingTarget(pz::Vec3<double>(0, 0, 0), 1000.0,
                                                 c.objectAlive ? pz::weak_ptr<ISceneNode>(m_object) : dead,
                                                 c.trackMethod ? m_object->TrackMethod() : ICamera::TTrackedTargetFunction(),
                                                 ICamera::TTrackingEasing(), &done, ICameraView::EasingLinear))
            << c.what;
        EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus()) << c.what;
        EXPECT_FALSE(Cam().IsTrackingMode(true)) << c.what;
        EXPECT_EQ(std::vector<std::string>{"canceled"}, done.told) << c.what;
        EXPECT_EQ(nullptr, Cam().Callback()) << c.what;
        EXPECT_TRUE(m_observer.told.empty()) << c.what;
        EXPECT_TRUE(m_object->requests.empty()) << c.what;
    }
}

TEST_F(MovingTargetFlightTest, AnObjectThatLeavesOrDiesEndsTheFlightOrTrackingTold)
{
    enum Phase { eWaiting, eFlying, eTracking };
    struct {
        const char* what;
        Phase phase;
        bool destroyed;
    } const cases[] = {
        {"focus cleared while waiting", eWaiting, false}, {"object died while waiting", eWaiting, true},
        {"focus cleared while flying", eFlying, false},   {"object died while flying", eFlying, true},
        {"focus cleared while tracking", eTracking, false}, {"object died while tracking", eTracking, true},
    };
    for (const auto& c : cases) {
        // The cases with a destroyed object release it, so the next case needs a new one, placed
        // again at its starting longitude.
        if (!m_object) {
            m_object = pz::make_shared<qortest::FakeTrackedObject>();
            MoveObject(5.0);
        }
        m_observer.told.clear();
        RecordingCallback done;
        // Set before the flight is started, as this decides whether the camera begins by waiting
        // or flies off at once.
        m_object->hasPosition = c.phase != eWaiting;
        ASSERT_TRUE(Fly(1000.0, &done)) << c.what;
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        if (c.phase == eTracking) {
            m_clock->Advance(1000);
            Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
            ASSERT_EQ(ICameraView::eTracking, Cam().GetFlightStatus()) << c.what;
        }
        if (c.destroyed)
            m_object = pz::shared_ptr<qortest::FakeTrackedObject>();
        else
            Cam().ClearFocusObject();
        m_clock->Advance(100);
        EXPECT_FALSE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q)) << c.what;
        EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus()) << c.what;
        // Told once in all phases, though at different times: waiting and flying cases hear it
        // when the object is lost, tracking cases already heard it on arrival. The loss must not
        // tell it again.
        EXPECT_EQ(std::vector<std::string>{"canceled"}, done.told) << c.what;
        EXPECT_EQ(nullptr, Cam().Callback()) << c.what;
        EXPECT_EQ(std::vector<std::string>({"enterTracking", "exitTracking"}), m_observer.told) << c.what;
        if (c.destroyed) {
            EXPECT_EQ(nullptr, Cam().GetFocusObject()) << c.what;
        }
        // Nothing is left to tell.
        EXPECT_TRUE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q)) << c.what;
    }
}

TEST_F(MovingTargetFlightTest, AFlightStartedFromTheCallbackToldByTrackingStands)
{
    struct {
        const char* what;
        bool arrival;
    } const cases[] = {{"tracking started over a flight", false}, {"arrival at the moving object", true}};
    for (const auto& c : cases) {
        RecordingCallback first, next;
        first.hook = [&] {
            Cam().LinearFly(At(30, 5, 0), 1000.0, &next, ICameraView::EasingLinear);
        };
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        if (c.arrival) {
            ASSERT_TRUE(Fly(1000.0, &first)) << c.what;
            m_clock->Advance(1000);
            Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
            // The flag of the arrived flight must not outlive the flight started by the hook;
            // otherwise that new flight could later be taken for one that had reached its end.
            EXPECT_FALSE(Cam().JustFinished()) << c.what;
        } else {
            ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, &first,
                                                   ICameraView::EasingLinear));
            // Tracking cancels the flight, and the callback starts another from within that call.
            // The newer flight must win, so tracking may not set its own state after telling the
            // callback without checking for this.
            Cam().SetTrackingMode(m_object.get());
        }
        EXPECT_EQ(std::vector<std::string>{"canceled"}, first.told) << c.what;
        EXPECT_EQ(ICameraView::eLinearFly, Cam().GetFlightStatus()) << c.what;
        EXPECT_EQ(&next, Cam().Callback()) << c.what;
        EXPECT_TRUE(next.told.empty()) << c.what;
        Cam().FlyToCancelReset();
    }
}

TEST_F(MovingTargetFlightTest, ACoordinateFlightReplacingItKeepsItsDestinationAndEndsTracking)
{
    struct {
        const char* what;
        bool fromStopCallback;
    } const cases[] = {{"started over it", false}, {"started from the stop's callback", true}};
    const pz::Vec3<double> destination = At(30, 5, 0);
    const pz::Vec3<double> offsets(0, 0, 1000.0);
    for (const auto& c : cases) {
        m_observer.told.clear();
        RecordingCallback first;
        ASSERT_TRUE(Fly(1000.0, &first)) << c.what;
        ASSERT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus()) << c.what;
        // Set by hand so that the 0 expected below proves that the object itself was told to stop,
        // and not just the observers.
        m_object->active = 1;
        auto flyAway = [&] { Cam().GlobeFlyToCoordinate(destination, offsets, 1000.0, nullptr, ICameraView::EasingLinear); };
        if (c.fromStopCallback) {
            // Here the new flight starts while FlyToCancel is still stopping the old one. Tracking
            // must have ended by then or end without touching the new flight, and exitTracking may
            // be told only once.
            first.hook = flyAway;
            Cam().FlyToCancel();
        } else {
            flyAway();
        }
        EXPECT_EQ(std::vector<std::string>{"canceled"}, first.told) << c.what;
        EXPECT_EQ(std::vector<std::string>({"enterTracking", "exitTracking"}), m_observer.told) << c.what;
        EXPECT_EQ(0, m_object->active) << c.what;
        EXPECT_FALSE(Cam().IsTrackingMode(true)) << c.what;
        pz::Vec3<double> pos, expected;
        pz::Quat<double> q, expectedQ;
        // The object is still alive with a valid position. A flight that kept its link to it would
        // re-aim at this step and end at the object's view instead of the coordinate.
        ASSERT_TRUE(Cam().GlobeFlyStep3(1.0, pos, q)) << c.what;
        const pz::Quat<double> frame =
            CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(CameraUtils::XYZUnitVecToLonLatDeg(destination, false), 0.0, 90.0);
        Cam().ComputeDestinationPositionAndOrientation(destination, frame, offsets, expected, expectedQ, true);
        EXPECT_NEAR(0.0, (pos - expected).Length(), 1e-12) << c.what;
        EXPECT_EQ(ICameraView::eGlobeFly, Cam().GetFlightStatus()) << c.what;
        Cam().FlyToCancelReset();
    }
}

TEST_F(MovingTargetFlightTest, ARunningFlightsCallbackHearsItWasReplaced)
{
    RecordingCallback first, second;
    ASSERT_TRUE(Cam().GlobeFlyToCoordinate(At(10, 5, 0), pz::Vec3<double>(0, 0, 1000.0), 1000.0, &first, ICameraView::EasingLinear));
    ASSERT_TRUE(Fly(1000.0, &second));
    EXPECT_EQ(std::vector<std::string>{"canceled"}, first.told);
    EXPECT_EQ(&second, Cam().Callback());
    // Stopping a moving-object flight tells the observers and the object that tracking ends.
    m_observer.told.clear();
    m_object->active = 1;
    // Ending the flight by hand tells its callback complete, whereas arriving at the object tells
    // it canceled. Both the observers and the object have to hear that tracking is over.
    Cam().FlyToComplete();
    EXPECT_EQ(std::vector<std::string>{"complete"}, second.told);
    EXPECT_EQ(std::vector<std::string>{"exitTracking"}, m_observer.told);
    EXPECT_EQ(0, m_object->active);
}

} // namespace CameraFlights_test
} // namespace

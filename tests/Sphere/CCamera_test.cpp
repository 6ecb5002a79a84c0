// The camera scene node: its default pose and constants, the pose setters with their timestamps,
// history and notifications, the Euler rule and the orientation builders, placements on the
// globe, the focus chain, terrain heights, the two scene-node faces and the per-frame dispatch.
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <support/AssertionLines.h>
#include <support/FakeCameraClock.h>
#include <support/MathPrinters.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {
namespace CCamera_test {

const double kPi = 3.14159265358979323846;
// Radians per degree. Multiplying by it converts degrees, dividing by it converts radians back.
const double kDeg = kPi / 180.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const pz::Vec3<double> kX(1, 0, 0);
const pz::Vec3<double> kZ(0, 0, 1);

// The single building block for expected orientations. Products of these turns apply from right to
// left to a vector, so the last factor acts in the camera's own frame.
pz::Quat<double> Rot(double angle, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(angle, axis);
    return q;
}

// Read while the test program's statics are built, which may come before the camera's own.
const pz::Quat<double> kIdentityAtLoad(0, 0, 0, 1);
// A namespace-scope constant on purpose: the helpers run during static initialisation here, and a
// helper that relied on a static object of another source file could still find it unbuilt.
const pz::Vec3<double> kAxesAtLoad[3] = {CameraUtils::GetForwardVector(kIdentityAtLoad), CameraUtils::GetUpVector(kIdentityAtLoad),
                                         CameraUtils::GetRightVector(kIdentityAtLoad)};

// Rz(lon + pi/2) Rx(pi/2 - lat) Rz(ez - a0) Rx(a1) Rz(a2), all radians, built by hand.
pz::Quat<double> HandBuilt(double lon, double lat, double ez, double a0, double a1, double a2)
{
    // The first two turns form the surface frame. At longitude 0 and latitude 0 they carry forward
    // (0, 0, -1) to (-1, 0, 0), up to (0, 0, 1) and right to (0, 1, 0): looking straight down with
    // north up and east to the right. Heading a0 is subtracted because it grows clockwise from
    // north, and pitch a1 lifts the view from straight down, so 90 degrees is level.
    return Rot(lon + kPi / 2, kZ) * Rot(kPi / 2 - lat, kX) * Rot(ez - a0, kZ) * Rot(a1, kX) * Rot(a2, kZ);
}

void ExpectQuatNear(const pz::Quat<double>& got, const pz::Quat<double>& want, const std::string& what)
{
    // Components are compared one by one, so q and -q count as different although they are the
    // same rotation. Expected values therefore need the same sign as the result, which matters
    // when an angle differs by a full turn.
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
    EXPECT_NEAR(got.w, want.w, 1e-12) << what;
}

void ExpectVecNear(const pz::Vec3<double>& got, double x, double y, double z, double tol, const std::string& what)
{
    EXPECT_NEAR(got.x, x, tol) << what;
    EXPECT_NEAR(got.y, y, tol) << what;
    EXPECT_NEAR(got.z, z, tol) << what;
}

// One call to the listener, kept whole, so that a test can check the number of notices and the raw
// values they carried.
struct Notice {
    UpdateListener::Type type;
    unsigned long value;
    long detail;
};

class RecordingListener : public UpdateListener {
public:
    void StateChanged(Type type, unsigned long value, long detail) override { notices.push_back({type, value, detail}); }
    std::vector<Notice> notices;
};

// An elevation source answering a terrain function of (longitude, latitude), in 1/32 m.
class TerrainFake : public ICollisionCheck {
public:
    // When this is false the camera must answer 0 without trusting an elevation, whatever the
    // terrain function would return.
    bool Has3dElevation() override { return has3d; }
    int GetElevationOnPoint(const pz::Vec2<double>& lonLatDeg, eElevationOnPointMode mode, bool flag) override
    {
        // The arguments are stored before the terrain function runs, so a test can see the
        // longitude after the camera has reduced it.
        asked = lonLatDeg;
        askedMode = mode;
        askedFlag = flag;
        return terrain(lonLatDeg);
    }
    bool has3d = true;
    // Flat terrain at height 0 until a test replaces the function.
    std::function<int(const pz::Vec2<double>&)> terrain = [](const pz::Vec2<double>&) { return 0; };
    // NaN compares unequal to every number, so a check on this field fails if the source was never
    // asked.
    pz::Vec2<double> asked{kNaN, kNaN};
    int askedMode = -1;
    bool askedFlag = false;
};

// Reaches the motion state and the history that the flights and tracking own.
class CameraProbe : public Camera {
public:
    // Takes a plain int so that a test can also set a value outside the enumeration, as the
    // per-frame test does.
    void SetFlightStatus(int status) { m_flightStatus = ICameraView::flightType(status); }
    void SetFlyToMovingTarget(bool moving) { m_flyToMovingTarget = moving; }
    std::size_t HistorySize() const { return m_cameraHistory.size(); }
    // The history must hold at least one sample, since back() on an empty container is undefined.
    // The caller sets a pose first.
    uint64 LastSampleTime() const { return m_cameraHistory.back().timeMsec; }
};

class CameraTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The clock has to be in place before the camera is built, because the constructor stamps
        // the default pose. The stamps then read 1700000000000 until a test moves the camera.
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new CameraProbe());
        // Registered after construction, so the recorded notices belong to the test and not to the
        // default pose.
        m_camera->RegisterUpdateListener(&m_listener, UpdateListener::eUpdateScene);
    }
    void TearDown() override
    {
        // The camera goes first, while the clock it reads and the listener it points to still
        // exist.
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    CameraProbe& Cam() { return *m_camera; }
    // The camera at (lon, lat) degrees, radius 2, without notice.
    void PlaceAt(double lonDeg, double latDeg)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lonDeg, latDeg));
        // Length 2 puts the camera one radius above the unit globe. The helper changes the
        // position only, and the orientation stays as it was.
        p.SetLength(2.0);
        ASSERT_TRUE(Cam().SetPosition(p, false));
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<CameraProbe> m_camera;
    RecordingListener m_listener;
};

TEST(CameraDefaults, DirectionHelpersAnswerWhileOtherStaticsAreBuilt)
{
    // The identity orientation looks along -Z with Y up and X to the right. The other direction
    // checks in this file build on that convention.
    EXPECT_EQ(kAxesAtLoad[0], pz::Vec3<double>(0, 0, -1));
    EXPECT_EQ(kAxesAtLoad[1], pz::Vec3<double>(0, 1, 0));
    EXPECT_EQ(kAxesAtLoad[2], pz::Vec3<double>(1, 0, 0));
}

TEST_F(CameraTest, NewCameraSitsInItsDefaultPoseWithTheClassConstants)
{
    const unsigned int before = Camera::m_uniqueCameraCounter;
    // Building a camera raises the shared counter by one. The second camera lives to the end of
    // the test and is the one examined below.
    CameraProbe second;
    EXPECT_EQ(Camera::m_uniqueCameraCounter, before + 1);

    EXPECT_EQ(second.GetPosition(), pz::Vec3<double>(3.5, 0, 0));
    // The default place is on the X axis, and the camera looks back at the origin with north up.
    ExpectVecNear(second.GetForwardVector(), -1, 0, 0, 1e-15, "forward");
    ExpectVecNear(second.GetUpVector(), 0, 0, 1, 1e-15, "up");
    ExpectVecNear(second.GetRightVector(), 0, 1, 0, 1e-15, "right");
    ExpectQuatNear(second.GetTargetOrientation(), second.GetOrientation(), "target orientation");
    EXPECT_EQ(second.GetLastTranslationTmsec(), 1700000000000u);
    EXPECT_EQ(second.GetLastRotationTmsec(), 1700000000000u);
    EXPECT_EQ(second.GetFlightStatus(), ICameraView::eIdle);
    EXPECT_EQ(second.GetTargetRadiusMeters(), 0.0);

    pz::Vec3<double> origin(0, 0, 0);
    CSphere globe(0, nullptr, origin, 1.0);
    second.SetFocusObject(&globe);
    // Altitude is the distance to the centre less the globe's radius, in metres: (3.5 - 1) *
    // 6371000 = 15927500.
    EXPECT_NEAR(second.GetAltitudeMetersToFocusedSphereSurface(), 15927500.0, 1e-6);

    // The constants are compared exactly, since scene units and metres are converted with both the
    // radius and its stored inverse; a changed digit would shift heights.
    EXPECT_EQ(Camera::m_sphereEarthRadius, 1.0);
    EXPECT_EQ(Camera::m_volumetricMeanRadiusEarthM, 6371000.0);
    EXPECT_EQ(Camera::m_volumetricMeanRadiusEarthMInverse, 1.5696123057604772e-07);
    EXPECT_EQ(Camera::m_volumetricMeanRadiusEarthKm, 6371.0);
    EXPECT_EQ(Camera::m_volumetricMeanRadiusEarthKmInverse, 0.0001569612305760477);
    EXPECT_EQ(Camera::m_maximumDistanceFromOriginAllowed, 8.0);
    EXPECT_EQ(Camera::m_zoomInMaxFactor, 2200000.0);
    EXPECT_EQ(Camera::m_zoomOutMaxFactor, 4e-07);
}

TEST_F(CameraTest, SettingTheCurrentPoseAgainKeepsTimeAndSilenceButRecordsHistory)
{
    // Moving the clock first makes the new stamp differ from the one made at construction.
    m_clock->Advance(250);
    const pz::Vec3<double> p(0, 2, 0);
    ASSERT_TRUE(Cam().SetPosition(p, true));
    EXPECT_EQ(Cam().GetLastTranslationTmsec(), 1700000000250u);
    ASSERT_EQ(m_listener.notices.size(), 1u);
    EXPECT_EQ(m_listener.notices[0].type, UpdateListener::eUpdateScene);
    EXPECT_EQ(m_listener.notices[0].value, 0u);
    // No detail: the 32-bit -1 widened without sign, never the 64-bit -1.
    EXPECT_EQ(m_listener.notices[0].detail, 4294967295L);
    EXPECT_NE(m_listener.notices[0].detail, -1L);

    m_clock->Advance(250);
    std::size_t history = Cam().HistorySize();
    // The same position again: the time of the last move and the number of notices must not
    // change, so listeners and motion queries see no false movement. The history still gets its
    // sample, which is a record of calls in time and not of changes.
    ASSERT_TRUE(Cam().SetPosition(p, true));
    EXPECT_EQ(Cam().GetLastTranslationTmsec(), 1700000000250u);
    EXPECT_EQ(m_listener.notices.size(), 1u);
    EXPECT_EQ(Cam().HistorySize(), history + 1);

    const pz::Quat<double> q = Cam().GetOrientation();
    history = Cam().HistorySize();
    ASSERT_TRUE(Cam().SetOrientation(q, true));
    // The stamp for turns is separate and still holds the time of construction, although the
    // position was set 250 ms later.
    EXPECT_EQ(Cam().GetLastRotationTmsec(), 1700000000000u);
    EXPECT_EQ(m_listener.notices.size(), 1u);
    EXPECT_EQ(Cam().HistorySize(), history + 1);

    // A real turn: stamped, notified, and the direction axes follow.
    const pz::Quat<double> turned = q * Rot(0.5, kX);
    ASSERT_TRUE(Cam().SetOrientation(turned, true));
    EXPECT_EQ(Cam().GetLastRotationTmsec(), 1700000000500u);
    EXPECT_EQ(m_listener.notices.size(), 2u);
    // The third axis points backwards, out of the camera, so it is the negated forward vector.
    const pz::Vec3<double> back = Cam().GetDirectionAxesd()[2];
    ExpectVecNear(back, -Cam().GetForwardVector().x, -Cam().GetForwardVector().y, -Cam().GetForwardVector().z, 1e-12, "backward axis");
    // The float version lists the three axes one after another, three numbers each, so index 6 is
    // the x of the third axis.
    EXPECT_FLOAT_EQ(Cam().GetDirectionAxes()[6], float(back.x));
}

TEST_F(CameraTest, HistoryKeepsTheLastThreeSeconds)
{
    const std::size_t start = Cam().HistorySize();
    // At an age of 2999 ms the samples from the start are all still kept, and the new one is added
    // to them.
    m_clock->Advance(2999);
    Cam().SetPosition(pz::Vec3<double>(0, 2, 0), false);
    EXPECT_EQ(Cam().HistorySize(), start + 1);
    m_clock->Advance(1);
    Cam().SetPosition(pz::Vec3<double>(0, 3, 0), false);
    // One millisecond later the samples from the start are exactly 3000 ms old and are dropped.
    // What remains is the sample made at 2999 and the new one, so the limit itself is already too
    // old.
    EXPECT_EQ(Cam().HistorySize(), 2u);
}

// Moves on by 1 ms at every reading, so that a second reading within one call shows.
class TickingClock : public ICameraClockSource {
public:
    int64 UtcMilliseconds() override { return 1700000000000; }
    // Returns the count and then raises it, so two readings can never be equal. A setter that read
    // the clock once for the stamp and again for the history would leave the two a millisecond
    // apart.
    int64 MonotonicMilliseconds() override { return m_ticks++; }

private:
    int64 m_ticks = 0;
};

TEST_F(CameraTest, ASetterStampsThePoseAndItsHistorySampleWithOneReading)
{
    TickingClock ticking;
    // SetSource returns the source that was active, which is the fixture's fake clock. It is put
    // back at the end because the ticking clock is a local object.
    ICameraClockSource* previous = CameraClock::SetSource(&ticking);
    ASSERT_TRUE(Cam().SetPosition(pz::Vec3<double>(0, 2, 0), false));
    EXPECT_EQ(Cam().LastSampleTime(), Cam().GetLastTranslationTmsec());
    ASSERT_TRUE(Cam().SetYawPitchRoll(10, 20, 0, false));
    EXPECT_EQ(Cam().LastSampleTime(), Cam().GetLastRotationTmsec());
    CameraClock::SetSource(previous);
}

TEST_F(CameraTest, NaNAndNonPositiveInputsChangeNothing)
{
    // The clock moves on so that a setter which refuses the value but still writes a stamp would
    // be caught by the time.
    m_clock->Advance(100);
    const pz::Vec3<double> position = Cam().GetPosition();
    const pz::Quat<double> orientation = Cam().GetOrientation();
    const std::size_t history = Cam().HistorySize();
    // Valid targets are stored first. A refusing setter must leave 5.0 and (1, 1, 1) in place and
    // not reset them.
    ASSERT_TRUE(Cam().SetTargetRadiusMeters(5.0));
    ASSERT_TRUE(Cam().SetTargetPosition(pz::Vec3<double>(1, 1, 1)));

    // Each row pairs a name with a call on the camera, so that a failure tells which setter let
    // the value through.
    struct Case {
        const char* what;
        std::function<bool(Camera&)> call;
    };
    const Case cases[] = {
        {"SetPosition NaN y", [](Camera& c) { return c.SetPosition(pz::Vec3<double>(1, kNaN, 0), true); }},
        {"SetPosition(float) NaN", [](Camera& c) { return c.SetPosition(pz::Vec3<float>(1, 0, std::nanf(""))); }},
        {"SetOrientation NaN w", [](Camera& c) { return c.SetOrientation(pz::Quat<double>(0, 0, 0, kNaN), true); }},
        {"SetOrientation NaN x", [](Camera& c) { return c.SetOrientation(pz::Quat<double>(kNaN, 0, 0, 1)); }},
        {"SetTargetRadiusMeters NaN", [](Camera& c) { return c.SetTargetRadiusMeters(kNaN); }},
        {"SetTargetRadiusMeters 0", [](Camera& c) { return c.SetTargetRadiusMeters(0.0); }},
        {"SetTargetRadiusMeters -1", [](Camera& c) { return c.SetTargetRadiusMeters(-1.0); }},
        {"SetTargetPosition NaN", [](Camera& c) { return c.SetTargetPosition(pz::Vec3<double>(0, 0, kNaN)); }},
        {"SetTargetOrientation NaN", [](Camera& c) { return c.SetTargetOrientation(pz::Quat<double>(0, kNaN, 0, 1)); }},
    };
    // All rows share one camera, and after each the whole state is checked, not just the field
    // that the setter would write. A NaN let in once would spread through every later product of
    // orientations.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call(Cam())) << c.what;
        EXPECT_EQ(Cam().GetPosition(), position) << c.what;
        ExpectQuatNear(Cam().GetOrientation(), orientation, c.what);
        EXPECT_EQ(Cam().GetLastTranslationTmsec(), 1700000000000u) << c.what;
        EXPECT_EQ(Cam().GetLastRotationTmsec(), 1700000000000u) << c.what;
        EXPECT_EQ(Cam().HistorySize(), history) << c.what;
        EXPECT_EQ(Cam().GetTargetRadiusMeters(), 5.0) << c.what;
        EXPECT_EQ(Cam().GetTargetPosition(), pz::Vec3<double>(1, 1, 1)) << c.what;
    }
    EXPECT_TRUE(m_listener.notices.empty());
}

TEST_F(CameraTest, NotificationsOnlyWhenAskedAndMoved)
{
    // A second listener for another type of update. It must stay silent for pose changes, which go
    // out as scene updates.
    RecordingListener redraw;
    Cam().RegisterUpdateListener(&redraw, UpdateListener::eRedrawScene);
    Cam().SetPosition(pz::Vec3<double>(0, 2, 0), false);
    Cam().SetYawPitchRoll(10, 20, 0, false);
    EXPECT_TRUE(m_listener.notices.empty());
    // Heading and then pitch change for real here, and both calls ask for notice, so two notices
    // arrive. The silent calls before them left none.
    Cam().SetYawPitchRoll(30, 20, 0, true);
    Cam().SetHeadingPitch(30, 40, true);
    EXPECT_EQ(m_listener.notices.size(), 2u);
    EXPECT_TRUE(redraw.notices.empty());

    // RotateAboutSpecifiedAxis: angle 0 is a no-op; otherwise one notice, distance to pivot kept.
    m_listener.notices.clear();
    // The camera stands at (0, 2, 0), so its offset from the pivot is (-0.5, 1.5, 0). A quarter
    // turn about z makes that (-1.5, -0.5, 0), which puts the camera at (-1, 0, 0).
    const pz::Vec3<double> pivot(0.5, 0.5, 0);
    const pz::Vec3<double> before = Cam().GetPosition();
    const std::size_t history = Cam().HistorySize();
    // Angle 0 returns before the setters are reached, so unlike setting the same position again it
    // does not even add a history sample.
    Cam().RotateAboutSpecifiedAxis(pz::Vec3<double>(0, 0, 3), 0.0, pivot, true);
    EXPECT_EQ(Cam().GetPosition(), before);
    EXPECT_EQ(Cam().HistorySize(), history);
    EXPECT_TRUE(m_listener.notices.empty());

    const pz::Vec3<double> forward = Cam().GetForwardVector();
    // The axis has length 3 on purpose: only its direction may count, and the distance to the
    // pivot must not be scaled. Position and orientation both change, yet a single notice goes
    // out.
    Cam().RotateAboutSpecifiedAxis(pz::Vec3<double>(0, 0, 3), kPi / 2, pivot, true);
    EXPECT_EQ(m_listener.notices.size(), 1u);
    EXPECT_NEAR((Cam().GetPosition() - pivot).Length(), (before - pivot).Length(), 1e-15);
    ExpectVecNear(Cam().GetPosition(), 0.5 - 1.5, 0.5 - 0.5, 0, 1e-15, "quarter turn about z");
    // The view direction turns with the body.
    ExpectVecNear(Cam().GetForwardVector(), -forward.y, forward.x, forward.z, 1e-12, "forward turned");
}

TEST_F(CameraTest, LongitudeLatitudeAndTheFocusChain)
{
    Cam().SetPosition(pz::Vec3<double>(0, -2, 0), false);
    // The flag chooses the range of the longitude, -90 or 270 for the same place.
    EXPECT_NEAR(Cam().GetLonLatDeg(false).x, -90.0, 1e-12);
    EXPECT_NEAR(Cam().GetLonLatDeg(true).x, 270.0, 1e-12);
    // Without a focus object there is no globe, and longitude and latitude are taken about the
    // origin.
    EXPECT_EQ(Cam().GetSphere(), nullptr);

    // Chain camera -> node -> globe: the globe answers, and positions are measured from it.
    pz::Vec3<double> centre(0, -1, 0);
    CSphere globe(0, nullptr, centre, 0.5);
    SceneNode middle;
    middle.SetFocusObject(&globe);
    // The camera keeps the node it was given as its focus object. The globe at the end of the
    // chain is looked up when it is needed.
    Cam().SetFocusObject(&middle);
    EXPECT_EQ(Cam().GetFocusObject(), &middle);
    EXPECT_EQ(Cam().GetSphere(), &globe);
    EXPECT_NEAR(Cam().GetLonLatDeg(true).x, 270.0, 1e-12);
    // The distance to the centre (0, -1, 0) is 1, and less the radius of 0.5 that leaves 0.5.
    // Measured from the origin it would be 1.5.
    EXPECT_NEAR(Cam().GetAltitudeToFocusedObj(), 0.5, 1e-15);
    ExpectVecNear(Cam().GetLocalZenithVector(), 0, -1, 0, 1e-15, "zenith from the globe's centre");

    struct Radius {
        double given;
        double used;
    };
    // A radius that is NaN or negative is replaced by 1, so the altitude and zoom computations
    // have a usable value. A valid radius passes unchanged, even below 1.
    for (const Radius& r : {Radius{kNaN, 1.0}, Radius{-2.0, 1.0}, Radius{0.25, 0.25}}) {
        CSphere odd(1, nullptr, centre, r.given);
        Cam().SetFocusObject(&odd);
        double radius = 0;
        Cam().GetFocusedObj(radius);
        EXPECT_EQ(radius, r.used) << r.given;
    }
    pz::Vec3<double> lost(kNaN, 0, 0);
    // A centre with a NaN voids the whole answer. The valid radius of 3 is dropped as well, and
    // the pair falls back to the origin and radius 1.
    CSphere nowhere(2, nullptr, lost, 3.0);
    Cam().SetFocusObject(&nowhere);
    double radius = 0;
    EXPECT_EQ(Cam().GetFocusedObj(radius), pz::Vec3<double>(0, 0, 0));
    EXPECT_EQ(radius, 1.0);

    Cam().ClearFocusObject();
    EXPECT_EQ(Cam().GetSphere(), nullptr);
    EXPECT_EQ(Cam().ZoomLevelToMeters(5.0f), 0.0);

    // A chain that ends at a plain node has no globe: the origin, radius 1, no zoom metres.
    SceneNode plain;
    // A position away from the origin shows that the plain node is not mistaken for the centre of
    // a globe.
    plain.SetPosition(pz::Vec3<double>(5, 5, 5));
    Cam().SetFocusObject(&plain);
    EXPECT_EQ(Cam().GetSphere(), nullptr);
    radius = 0;
    EXPECT_EQ(Cam().GetFocusedObj(radius), pz::Vec3<double>(0, 0, 0));
    EXPECT_EQ(radius, 1.0);
    EXPECT_EQ(Cam().ZoomLevelToMeters(5.0f), 0.0);
}

TEST_F(CameraTest, OrientationToATargetFacesItsBearingTiltedTowardsIt)
{
    PlaceAt(0, 0);
    const pz::Vec3<double> target = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 0));
    // The angle at the camera between the way down and the way to the target.
    const double tilt = std::atan2(std::sin(10 * kDeg), 2 - std::cos(10 * kDeg)) / kDeg;
    ExpectQuatNear(Cam().GetOrientationQuatToTarget(target),
                   CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(0, 0), 90, tilt), "to the target");
}

TEST_F(CameraTest, BearingsAndCardinalHeading)
{
    struct Case {
        pz::Vec2<double> from, to;
        double bearing;
    };
    // Places are longitude first, then latitude. North is 0 and east 90; west comes out as -90 and
    // not 270, while due south is +180.
    const Case cases[] = {
        {{0, 0}, {0, 10}, 0.0}, {{0, 0}, {10, 0}, 90.0}, {{0, 0}, {0, -10}, 180.0}, {{0, 0}, {-10, 0}, -90.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Cam().GetHeadingToLonLatDeg(c.from, c.to), c.bearing, 1e-12) << c.to.x << "," << c.to.y;
    // The overload with one place starts from the camera's own longitude and latitude.
    PlaceAt(0, 0);
    EXPECT_NEAR(Cam().GetHeadingToLonLatDeg(pz::Vec2<double>(10, 0)), 90.0, 1e-9);

    // Heading 90 at (0, 0) points up to the east; the cardinal heading reads it back, and 270 too.
    ASSERT_TRUE(Cam().SetHeadingPitch(90, 0, false));
    // Looking straight down, the heading shows in the up vector: at (0, 0) east is +Y.
    ExpectVecNear(Cam().GetUpVector(), 0, 1, 0, 1e-12, "up east");
    pz::Vec3<double> zenith, pole, east, up, right;
    // The call returns the heading and fills the vectors, so one call checks that the angle and
    // the frame it is measured in agree.
    EXPECT_NEAR(Cam().GetCardinalVectors(zenith, pole, east, up, right), 90.0, 1e-9);
    ExpectVecNear(east, 0, 1, 0, 1e-12, "east");
    // A heading beyond 180 separates the two ranges: 270 with the flag set, -90 without.
    Cam().SetHeadingPitch(270, 0, false);
    pz::Vec3<double> position = Cam().GetPosition();
    pz::Quat<double> orientation = Cam().GetOrientation();
    EXPECT_NEAR(Cam().GetHeadingDegForTargetObj(position, orientation, true), 270.0, 1e-9);
    EXPECT_NEAR(Cam().GetHeadingDegForTargetObj(position, orientation, false), -90.0, 1e-9);

    // Pitch 90 looks along the tangent plane.
    Cam().SetHeadingPitch(90, 90, false);
    EXPECT_NEAR(Cam().GetForwardVector().DotProduct(Cam().GetLocalZenithVector()), 0.0, 1e-12);
    ExpectVecNear(Cam().GetForwardVector(), 0, 1, 0, 1e-12, "looking east");
}

TEST(CameraEuler, FactorsLeftOutForZeroOrNaNAndThirdAngleDecreasedInPlace)
{
    // A base turned about Y does not commute with the turns about X and Z, so a base applied on
    // the wrong side would show.
    const pz::Quat<double> base = Rot(0.3, pz::Vec3<double>(0, 1, 0));
    struct Case {
        double a1, a2;
        pz::Quat<double> tail;
    };
    // An angle of 0 or NaN drops its factor. For 0 the result is the same either way, but a NaN
    // factor would turn the entire quaternion into NaN. A default quaternion serves as the
    // identity in the last row.
    const Case cases[] = {
        {0.4, 0.5, Rot(0.4, kX) * Rot(0.5, kZ)},
        {0.0, 0.5, Rot(0.5, kZ)},
        {kNaN, 0.5, Rot(0.5, kZ)},
        {0.4, 0.0, Rot(0.4, kX)},
        {0.4, kNaN, Rot(0.4, kX)},
        {kNaN, kNaN, pz::Quat<double>()},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the call changes the vector: its third angle goes from
        // 0.7 to 0.7 - 0.25. Reusing it would subtract 0.25 again each time.
        pz::Vec3<double> e(0.1, 0.2, 0.7);
        const pz::Quat<double> got = Camera::GenerateOrientationFromAnglesRad(base, e, 0.25, c.a1, c.a2);
        // The third angle is used after a0 has been taken off, and the optional turns a1 and a2
        // follow on the right.
        const pz::Quat<double> want = base * Rot(0.1, kZ) * Rot(0.2, kX) * Rot(0.7 - 0.25, kZ) * c.tail;
        ExpectQuatNear(got, want, "a1=" + std::to_string(c.a1) + " a2=" + std::to_string(c.a2));
        EXPECT_EQ(e.z, 0.7 - 0.25);
    }
    pz::Vec3<double> e(0.1, 0.2, 0.7);
    ExpectQuatNear(Camera::GenerateOrientationFromAnglesRad(e, 0.25, 0, 0), Rot(0.1, kZ) * Rot(0.2, kX) * Rot(0.45, kZ),
                   "identity base");
}

TEST_F(CameraTest, OrientationBuildersFollowTheirTable)
{
    // The camera stands at (30 E, 20 N); the argument place is (-50, 40).
    PlaceAt(30, 20);
    const double lonC = 30 * kDeg, latC = 20 * kDeg, lonA = -50 * kDeg, latA = 40 * kDeg;
    // Three different angles, so that heading, pitch and roll cannot change places unnoticed.
    const double h = 35, p = 25, r = 15;
    Cartographic place;
    place.longitude = -50;
    place.latitude = 40;
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    struct Row {
        const char* what;
        std::function<pz::Quat<double>(Camera&)> build;
        pz::Quat<double> want;
    };
    // Turns a setter into a builder: it calls the setter and returns the orientation the camera
    // then holds. Both kinds can share one table that way.
    auto set = [](std::function<void(Camera&)> f) {
        return [f](Camera& c) {
            f(c);
            return c.GetOrientation();
        };
    };
    // Roll enters in two different places. SetYawPitchRoll adds it before the pitch, as Rz(roll -
    // heading), while SetCameraOrientation turns by it last, about the view axis. With pitch 0 the
    // two agree; the pitch of 25 keeps them apart.
    const Row rows[] = {
        {"GenerateHeadingPitchRollOrientation", [&](Camera& c) { return c.GenerateHeadingPitchRollOrientation(h, p, r); },
         HandBuilt(lonC, latC, r * kDeg, h * kDeg, p * kDeg, 0)},
        {"SetYawPitchRoll", set([&](Camera& c) { c.SetYawPitchRoll(h, p, r, false); }),
         HandBuilt(lonC, latC, r * kDeg, h * kDeg, p * kDeg, 0)},
        {"SetHeadingPitch", set([&](Camera& c) { c.SetHeadingPitch(h, p, false); }), HandBuilt(lonC, latC, 0, h * kDeg, p * kDeg, 0)},
        {"SetCameraOrientation", set([&](Camera& c) { c.SetCameraOrientation(pz::Vec3<double>(h, p, r)); }),
         HandBuilt(lonC, latC, 0, h * kDeg, p * kDeg, r * kDeg)},
        {"GenerateOrientationOnSurfaceFromLonLatDeg",
         [&](Camera& c) { return c.GenerateOrientationOnSurfaceFromLonLatDeg(pz::Vec2<double>(-50, 40), h, p); },
         HandBuilt(lonA, latA, 0, h * kDeg, p * kDeg, 0)},
        {"GenerateOrientationOnSurfaceFromLonLatRad",
         [&](Camera&) { return Camera::GenerateOrientationOnSurfaceFromLonLatRad(pz::Vec2<double>(lonA, latA), 0.6, 0.4); },
         HandBuilt(lonA, latA, 0, 0.6, 0.4, 0)},
        {"GenerateOrientationOnSurfaceFromLonLatRad with roll",
         [&](Camera&) { return Camera::GenerateOrientationOnSurfaceFromLonLatRad(pz::Vec2<double>(lonA, latA), 0.6, 0.4, 0.2); },
         HandBuilt(lonA, latA, 0, 0.6, 0.4, 0.2)},
        {"SetOrientationFromLonLatRad", set([&](Camera& c) { c.SetOrientationFromLonLatRad(pz::Vec2<double>(lonA, latA), 0.6, 0.4); }),
         HandBuilt(lonA, latA, 0, 0.6, 0.4, 0)},
        {"GenerateOrientationOnSurfaceFromCamPosVec",
         [&](Camera&) {
             // This builder gets a vector and reads its longitude over the full circle, as 310
             // degrees and not -50. Half the angle then differs by pi, which negates the
             // quaternion, so the expected value needs the added 2 pi. The length 7 must not
             // matter.
             pz::Vec3<double> v = CameraUtils::LonLatRadToXYZUnitVec(pz::Vec2<double>(lonA, latA));
             v.SetLength(7.0);
             return Camera::GenerateOrientationOnSurfaceFromCamPosVec(v, 0.6, 0.4);
         },
         HandBuilt(lonA + 2 * kPi, latA, 0, 0.6, 0.4, 0)},
        {"GeneratePositionAndOrientation with angles",
         [&](Camera& c) {
             // The pose comes back through the two output arguments, and the row looks at the
             // orientation alone.
             c.GeneratePositionAndOrientation(place, pz::Vec3<double>(h, p, r), pos, q);
             return q;
         },
         HandBuilt(lonA, latA, 0, h * kDeg, p * kDeg, r * kDeg)},
        {"GeneratePositionAndOrientation",
         [&](Camera& c) {
             // Without angles the result is the bare surface frame: straight down with north up.
             c.GeneratePositionAndOrientation(place, pos, q);
             return q;
         },
         HandBuilt(lonA, latA, 0, 0, 0, 0)},
    };
    // The rows run in order on one camera. The setters among them change its orientation but not
    // its place, so the later rows that use the camera's longitude and latitude still hold.
    for (const Row& row : rows)
        ExpectQuatNear(row.build(Cam()), row.want, row.what);
}

TEST_F(CameraTest, PlacementsOnTheGlobe)
{
    // The position is measured from the origin, whatever sphere the camera focuses on.
    pz::Vec3<double> centre(0.5, 0, 0);
    CSphere globe(0, nullptr, centre, 1.0);
    Cam().SetFocusObject(&globe);
    Cartographic at;
    at.longitude = 90;
    at.latitude = 0;
    // In metres, a tenth of the radius, so the distance from the origin is 1.1. Longitude 90 puts
    // the camera on the Y axis.
    at.altitude = 637100;
    ASSERT_TRUE(Cam().SetCameraPosition(at));
    ExpectVecNear(Cam().GetPosition(), 0, 1.1, 0, 1e-12, "from the origin");
    ExpectVecNear(Cam().GetForwardVector(), 0, -1, 0, 1e-12, "looking down");

    // Target-centred: d metres back along the view, looking at the target point.
    at.altitude = 0;
    // The offset is not a place on the globe: its longitude acts as the heading, its latitude as
    // the tilt and its radius as the distance in metres, here 0.2 radii.
    Spherical offset;
    offset.longitude = 20;
    offset.latitude = 45;
    offset.radius = 6371000.0 * 0.2;
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    Cam().GeneratePositionAndOrientationTargetCentered(at, offset, pos, q);
    const pz::Vec3<double> target(0, 1, 0);
    // The distance runs from the target point to the camera, not from the globe's centre.
    EXPECT_NEAR((pos - target).Length(), 0.2, 1e-12);
    pz::Vec3<double> toTarget = target - pos;
    toTarget.Normalize();
    ExpectVecNear(CameraUtils::GetForwardVector(q), toTarget.x, toTarget.y, toTarget.z, 1e-12, "looks at the target");
    // At the target, the way back to the camera stands 45 degrees from the local zenith, which at
    // (0, 1, 0) is the target vector itself.
    EXPECT_NEAR(CameraUtils::getAngleRadBetweenVectors(-toTarget, target), 45 * kDeg, 1e-12);
}

TEST_F(CameraTest, DestinationTreatsTheOffsetAsAHeightOnlyForPitchesBelowNinety)
{
    // The target floats 0.01 radii above the pole, so distances have to be taken from the point
    // itself and not from the surface.
    const pz::Vec3<double> target(0, 0, 1.01);
    const pz::Quat<double> q0 = Camera::GenerateOrientationOnSurfaceFromLonLatRad(pz::Vec2<double>(0, kPi / 2), 0.3, 0);
    struct Case {
        double pitch, height, slant;
    };
    // A height is turned into a distance along the view by dividing by the cosine of the pitch:
    // 1000 / cos 60 = 2000, and at 89 degrees about 57299. At 90 the cosine would be 0, so the
    // offset is used as a distance unchanged. The same goes for -10, where dividing would have
    // given about 1015.
    const Case cases[] = {
        {0, 1000, 1000}, {60, 1000, 2000}, {89, 1000, 1000 / std::sin(1 * kDeg)}, {90, 1000, 1000}, {-10, 1000, 1000},
    };
    for (const Case& c : cases) {
        pz::Vec3<double> byHeight, bySlant;
        pz::Quat<double> qh, qs;
        // The last argument says that the offset is a height. The second call gets the expected
        // distance directly with the flag off, and both must reach the same pose.
        EXPECT_TRUE(Cam().ComputeDestinationPositionAndOrientation(target, q0, pz::Vec3<double>(10, c.pitch, c.height), byHeight, qh, true));
        Cam().ComputeDestinationPositionAndOrientation(target, q0, pz::Vec3<double>(10, c.pitch, c.slant), bySlant, qs, false);
        EXPECT_NEAR((byHeight - bySlant).Length(), 0.0, 1e-13) << c.pitch;
        // Positions are in globe radii, so the length is multiplied by the radius in metres before
        // it is compared.
        EXPECT_NEAR((bySlant - target).Length() * 6371000.0, c.slant, 1e-6) << c.pitch;
        ExpectQuatNear(qh, qs, "pitch " + std::to_string(c.pitch));
    }
    // SetPitchedPosition places through the same operation and notifies once.
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // Computes the pose without moving the camera, which gives the expected values for the setter
    // on the next step.
    Cam().ComputeDestinationPositionAndOrientation(target, q0, pz::Vec3<double>(10, 30, 500), pos, q, false);
    EXPECT_TRUE(Cam().SetPitchedPosition(target, q0, 10, 30, 500, true));
    EXPECT_EQ(Cam().GetPosition(), pos);
    ExpectQuatNear(Cam().GetOrientation(), q, "pitched");
    // Position and orientation both change, but listeners hear of it one time, when the pose is
    // complete.
    EXPECT_EQ(m_listener.notices.size(), 1u);
}

TEST_F(CameraTest, TerrainHeightFromTheElevationSource)
{
    // Starts as true so that the call has to write false. With no elevation source the height is
    // 0.
    bool has3d = true;
    EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double>(1, 2), has3d, false, false), 0);
    EXPECT_FALSE(has3d);

    TerrainFake terrain;
    Cam().SetCollisionCheck(&terrain);
    // A source without 3D elevation gives the same answer as no source at all.
    terrain.has3d = false;
    has3d = true;
    EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double>(1, 2), has3d, false, false), 0);
    EXPECT_FALSE(has3d);

    terrain.has3d = true;
    struct Case {
        int raw, metres;
    };
    // Raw heights are divided by 32 and rounded to the nearest metre with halves going up: 16
    // gives 1, -16 gives 0 and -17 gives -1. Results below -413 count as no height and become 0,
    // and -413 * 32 - 17 rounds to -414, just past that limit. The largest int rounds to 67108864,
    // which a 32-bit sum with the rounding term would overflow.
    const Case cases[] = {
        {100 * 32, 100}, {15, 0}, {16, 1}, {-16, 0}, {-17, -1}, {-413 * 32, -413}, {-413 * 32 - 17, 0}, {-414 * 32, 0}, {-5000 * 32, 0},
        {std::numeric_limits<int>::max(), 67108864}, {std::numeric_limits<int>::min(), 0},
    };
    for (const Case& c : cases) {
        // The function keeps a reference to the row, which is alive during the call. It is
        // replaced for the next row and again after the loop.
        terrain.terrain = [&c](const pz::Vec2<double>&) { return c.raw; };
        EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double>(1, 2), has3d, false, false),
                  c.metres)
            << c.raw;
        EXPECT_TRUE(has3d);
    }

    // The modes' values are those the globe and the layers read; 2 only the layers ask for.
    static_assert(eElevationOnPointBilinear == 0 && eElevationOnPointPlanarTriangle == 1 && eElevationOnPointNearestVertexRaised == 2,
                  "elevation modes");
    static_assert(std::is_same<std::underlying_type<eElevationOnPointMode>::type, int>::value, "elevation modes are ints");

    // Longitudes above 180 reach the source reduced by 360; the mode is "not a", the flag is b.
    terrain.terrain = [](const pz::Vec2<double>& ll) { return int(ll.x * 32); };
    EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double>(200, 5), has3d, false, true), -160);
    EXPECT_EQ(terrain.asked.x, -160.0);
    EXPECT_EQ(terrain.askedMode, eElevationOnPointPlanarTriangle);
    EXPECT_TRUE(terrain.askedFlag);
    Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double>(180, 5), has3d, true, false);
    // Exactly 180 is left alone, as the reduction starts above it.
    EXPECT_EQ(terrain.asked.x, 180.0);
    EXPECT_EQ(terrain.askedMode, eElevationOnPointBilinear);

    // The camera's own place, read over the full circle and reduced on the way.
    PlaceAt(-100, 10);
    EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(has3d, false, false), -100);
    EXPECT_NEAR(terrain.asked.x, -100.0, 1e-9);
    EXPECT_NEAR(terrain.asked.y, 10.0, 1e-9);
    // The overload for a vector takes its direction only: (0, -3, 0) lies at 270 degrees, which
    // reaches the source as -90.
    EXPECT_EQ(Cam().GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec3<double>(0, -3, 0), has3d, false, false), -90);
}

TEST_F(CameraTest, TheTwoSceneNodeFacesDifferWhereTheCameraKeepsTheBases)
{
    // The camera does not take a scale. The call is accepted, but the value read back stays 1.
    Cam().SetScale(5.0);
    EXPECT_EQ(Cam().GetScale(), 1.0);

    // The camera is reached through two base types. Calls that it does not override go to
    // whichever base the reference names, so the same call can act differently depending on the
    // static type.
    SceneNode& node = Cam();
    ICamera& camera = Cam();
    const pz::Vec4<double> red(1, 0, 0, 1);
    node.SetColor(red);
    camera.SetColor(pz::Vec4<double>(0, 1, 0, 1));
    // The node stores its colour, while the colour set through the camera interface is not kept
    // and reads as zeros.
    EXPECT_EQ(node.GetColor(), red);
    EXPECT_EQ(camera.GetColor(), pz::Vec4<double>(0, 0, 0, 0));

    ISceneNode::TAutoScaleFunction scale = [](const ICamera*, const IView*, const pz::Vec3<double>&) { return 2.0; };
    // The same split applies to functions: one face refuses the registration and the other stores
    // it and can call it. Resetting then leaves the stored function empty.
    EXPECT_FALSE(camera.RegisterAutoScaleFunction(scale));
    EXPECT_TRUE(node.RegisterAutoScaleFunction(scale));
    EXPECT_EQ(node.GetAutoScaleFunction()(nullptr, nullptr, pz::Vec3<double>()), 2.0);
    EXPECT_FALSE(camera.ResetRegisteredFunctions());
    EXPECT_TRUE(node.ResetRegisteredFunctions());
    EXPECT_EQ(node.GetAutoScaleFunction().obj_ref(), nullptr);

    // The overridden operations are one implementation on both faces.
    int data = 0;
    // From here on the calls are overridden by the camera, so what is written through one face
    // must be read through the other.
    camera.SetCustomData(&data);
    EXPECT_EQ(node.GetCustomData(), &data);
    EXPECT_TRUE(node.SetPosition(pz::Vec3<double>(0, 0, 2)));
    EXPECT_EQ(camera.GetPosition(), pz::Vec3<double>(0, 0, 2));
    // Setting the position through the node face goes through the camera's setter, and so it
    // notifies too.
    EXPECT_EQ(m_listener.notices.size(), 1u);
    pz::Vec3<double> origin(0, 0, 0);
    CSphere globe(0, nullptr, origin, 1.0);
    camera.SetFocusObject(&globe);
    EXPECT_EQ(node.GetFocusObject(), &globe);
    EXPECT_EQ(camera.GetFocusObjectDepth(), &globe);
    EXPECT_EQ(camera.GetSphere(), &globe);
    // The overload with a number does not return the stored pose: the default orientation has w =
    // 0.5, and here w is 1.
    EXPECT_EQ(camera.GetOrientation(1.0).w, 1.0);
    EXPECT_FALSE(camera.SetPositionAsLongLat(pz::Vec2<double>(1, 2), 0, 0));
}

TEST_F(CameraTest, PerFrameStepDispatchesOnTheFlightStatus)
{
    // The flight steps answer for their status: a globe flight with no time left ends, a
    // straight-line one holds its destination until stopped.
    struct Case {
        int status;
        bool result;
    };
    const Case cases[] = {
        {ICameraView::eIdle, true},      {ICameraView::eGlobeFly, false},          {ICameraView::eLinearFly, true},
        {ICameraView::eTracking, false}, {ICameraView::eFlyToMovingTarget, false},
    };
    // A recognisable value, so that it can be seen whether a step wrote the position.
    pz::Vec3<double> pos(7, 7, 7);
    pz::Quat<double> q(0, 0, 0, 1);
    qortest::ScopedCaptureLog log;
    for (const Case& c : cases) {
        Cam().SetFlightStatus(c.status);
        // The result says whether the motion goes on. False for a globe flight without time left
        // means that it has ended.
        EXPECT_EQ(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q), c.result) << c.status;
    }
    // No known status may raise an assertion; the log has to be empty before the unknown one is
    // tried.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    // The steps above may have written a position, so the marker is set again for the last check.
    pos = pz::Vec3<double>(7, 7, 7);

    // A value outside the enumeration falls through to the idle case: one assertion is logged, the
    // call still returns true, and the position is left untouched.
    Cam().SetFlightStatus(0x1234);
    EXPECT_TRUE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q));
    EXPECT_EQ(qortest::AssertionLines(log, true),
              std::vector<std::string>(
                  {"Camera::GetNextFramePositionAndOrientation|efltStat == ICameraView::flightType::eIdle|CCamera:3388"}));
    EXPECT_EQ(pos, pz::Vec3<double>(7, 7, 7));
}

TEST_F(CameraTest, TrackingModeCountsAFlightToAMovingObjectOnlyWhenAsked)
{
    struct Case {
        int status;
        bool movingTarget, tracking, trackingOrFollowing;
    };
    // The moving-target mark alone is not enough: idle and straight-line flight stay false even
    // when it is set. It counts together with a globe flight, and then only if the caller asks for
    // followed objects too.
    const Case cases[] = {
        {ICameraView::eIdle, true, false, false},
        {ICameraView::eTracking, false, true, true},
        {ICameraView::eGlobeFly, true, false, true},           // following a moving object
        {ICameraView::eFlyToMovingTarget, true, false, true},  // still waiting for its position
        {ICameraView::eGlobeFly, false, false, false},
        {ICameraView::eLinearFly, true, false, false},
    };
    for (const Case& c : cases) {
        Cam().SetFlightStatus(c.status);
        Cam().SetFlyToMovingTarget(c.movingTarget);
        EXPECT_EQ(Cam().IsTrackingMode(false), c.tracking) << c.status << " " << c.movingTarget;
        EXPECT_EQ(Cam().IsTrackingMode(true), c.trackingOrFollowing) << c.status << " " << c.movingTarget;
    }
}

TEST_F(CameraTest, SinglePrecisionAndAngleSettersGoThroughTheCheckedSetters)
{
    // The scene's creation order: position, float orientation, focus object, identity.
    ASSERT_TRUE(Cam().SetPosition(pz::Vec3<double>(0, 0, 1.5)));
    // Again a unit quaternion, 0.36 + 0.64 = 1. The value 0.6 has no exact float form, so the
    // stored double is that of 0.6f and not 0.6, and the check below compares with the widened
    // float.
    const pz::Quat<float> qf(0.0f, 0.6f, 0.0f, 0.8f);
    ASSERT_TRUE(Cam().SetOrientationQuat(qf));
    EXPECT_EQ(m_listener.notices.size(), 2u);
    EXPECT_EQ(Cam().GetOrientation().y, double(0.6f));
    EXPECT_EQ(Cam().GetOrientationQuatf().w, 0.8f);
    // The NaN test of the double setter also covers the float path, and the previous orientation
    // survives.
    EXPECT_FALSE(Cam().SetOrientationQuat(pz::Quat<float>(std::nanf(""), 0, 0, 1)));
    EXPECT_EQ(Cam().GetOrientation().y, double(0.6f));

    // These coordinates are exact in binary, so they pass from float to double and back without
    // rounding and can be compared for equality.
    ASSERT_TRUE(Cam().SetPosition(pz::Vec3<float>(0.5f, 0.25f, 2.0f)));
    EXPECT_EQ(Cam().GetPosition(), pz::Vec3<double>(0.5, 0.25, 2.0));
    EXPECT_EQ(Cam().GetPositionVec3().y, 0.25f);
    EXPECT_EQ(m_listener.notices.size(), 3u);

    // The Euler setter takes the caller's vector and leaves it decreased by a0.
    pz::Vec3<double> e(0.1, 0.2, 0.3);
    ASSERT_TRUE(Cam().SetOrientationFromRotationAnglesRad(e, 0.05, 0.4, false));
    // As in the static builder, the subtraction happens in the caller's own vector. A caller that
    // passes the same vector again would subtract a second time.
    EXPECT_EQ(e.z, 0.3 - 0.05);
    ExpectQuatNear(Cam().GetOrientation(), Rot(0.1, kZ) * Rot(0.2, kX) * Rot(0.25, kZ) * Rot(0.4, kX), "Euler setter");
    // Still three notices: the last argument was false, and the refused NaN above sent none.
    EXPECT_EQ(m_listener.notices.size(), 3u);
}

TEST_F(CameraTest, InitKeepsTheIdentity)
{
    // Init accepts null for its first two arguments and keeps the name and the id that it is
    // given.
    EXPECT_TRUE(Cam().Init(nullptr, nullptr, pz::StringW(u"main"), 7));
    EXPECT_EQ(Cam().GetCameraID(), 7u);
    EXPECT_EQ(Cam().GetCameraName().Compare(u"main"), 0);
    Cam().SetFixedSphereCenter();
    EXPECT_TRUE(Cam().IsFixedSphereCenter());
    Cam().ClearFixedSphereCenter();
    EXPECT_FALSE(Cam().IsFixedSphereCenter());
}

TEST_F(CameraTest, PlacementsRelativeToATargetWithItsOwnOrientation)
{
    Cartographic target;
    target.longitude = 40;
    target.latitude = -30;
    // In metres: 63710 is 0.01 radii, which gives the length 1.01 used for the target point below.
    target.altitude = 63710;
    const pz::Vec3<double> targetHpr(20, 10, 5), cameraHpr(7, 3, 2);
    Spherical offset;
    offset.longitude = 60;
    offset.latitude = 50;
    // Also in metres, 0.002 radii back from the target.
    offset.radius = 12742;

    // By hand: the target's surface frame, a quarter turn down about X, (360 - h) about Z, the
    // pitch about X; then d metres back along the view from the target point.
    const pz::Quat<double> targetFrame = HandBuilt(40 * kDeg, -30 * kDeg, 0, 20 * kDeg, 10 * kDeg, 5 * kDeg);
    // The camera frame is built on the target's full orientation, so it turns with the target's
    // own heading, pitch and roll. The offset's longitude of 60 enters as 360 - 60 = 300, against
    // the sense of rotation, and its latitude of 50 as the pitch.
    const pz::Quat<double> want = targetFrame * Rot(-kPi / 2, kX) * Rot(300 * kDeg, kZ) * Rot(50 * kDeg, kX);
    pz::Vec3<double> point = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(40, -30));
    point.SetLength(1.01);
    // The camera is moved backwards along its view, so the target point stays in the middle of the
    // view.
    const pz::Vec3<double> wantPos = point - CameraUtils::GetForwardVector(want) * 0.002;

    pz::Vec3<double> pos;
    pz::Quat<double> q;
    Cam().GeneratePositionAndOrientationRelativeToCenteredTarget(target, targetHpr, offset, pos, q);
    ExpectQuatNear(q, want, "centred on the target");
    ExpectVecNear(pos, wantPos.x, wantPos.y, wantPos.z, 1e-12, "centred on the target");

    // The camera's own angles turn the result last; the position stays.
    Cam().GeneratePositionAndOrientationRelativeToTarget(target, targetHpr, offset, cameraHpr, pos, q);
    // Unlike the heading in the surface frame, this one is added and not subtracted: plus 7
    // degrees about Z, then 3 about X and 2 about Z. The target therefore leaves the middle of the
    // view.
    ExpectQuatNear(q, want * Rot(7 * kDeg, kZ) * Rot(3 * kDeg, kX) * Rot(2 * kDeg, kZ), "camera angles");
    ExpectVecNear(pos, wantPos.x, wantPos.y, wantPos.z, 1e-12, "camera angles");

    // The setter stores the same pose and notifies for the move and for the turn.
    ASSERT_TRUE(Cam().SetCameraRelativeToTarget(target, targetHpr, offset, cameraHpr));
    EXPECT_EQ(Cam().GetPosition(), pos);
    ExpectQuatNear(Cam().GetOrientation(), q, "set");
    // This setter goes through the position and the orientation one after the other, so listeners
    // hear of it twice. SetPitchedPosition, in contrast, sends one notice.
    EXPECT_EQ(m_listener.notices.size(), 2u);
}

TEST_F(CameraTest, LocalFramesAtThePlaceOfThePoint)
{
    pz::Vec3<double> north, east;
    // The frame belongs to the point passed in, not to the camera, which still stands on the X
    // axis. The length of 3 drops out: all three vectors have length 1.
    const pz::Vec3<double> zenith = Cam().GetLocalZenithNorthEastVector(pz::Vec3<double>(0, 3, 0), north, east);
    ExpectVecNear(zenith, 0, 1, 0, 1e-15, "zenith at 90 E");
    ExpectVecNear(east, -1, 0, 0, 1e-15, "east at 90 E");
    ExpectVecNear(north, 0, 0, 1, 1e-15, "north at 90 E");

    // From the default place the camera looks down with north up: heading 0.
    pz::Vec3<double> z, pole, e, up, right;
    EXPECT_NEAR(Cam().GetCardinalVectors(z, pole, e, up, right), 0.0, 1e-9);
    // The pole vector is not a unit vector. It is the north direction scaled to the camera's
    // distance from the centre, 3.5, so it must be normalised before it is used as a direction.
    ExpectVecNear(pole, 0, 0, 3.5, 1e-15, "pole at the camera's distance");
    ExpectVecNear(up, 0, 0, 1, 1e-15, "up");
    ExpectVecNear(right, 0, 1, 0, 1e-15, "right");
}

} // namespace CCamera_test
} // namespace

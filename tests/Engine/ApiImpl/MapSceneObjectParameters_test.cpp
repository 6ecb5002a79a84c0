// The position tracker's follow-camera parameters: a new entry's values and speed bands by the
// navigated route's transport mode, the placement setters' geometry and user adjustment, auto
// zoom, demo mode, and the track command protocol with its 24 / 25 / 21 answers.
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <Sphere/CameraUtils.h>

#include "support/FakeCameraClock.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapSceneObjectParameters_test {

using Tracker = qorImpl::CPositionTrackerSceneObject;
using T = ICamera;

// The entry SetUp makes has this id. Tests use kId + 1 as an id without an entry, so the fixture
// must not create entry 5 as well.
constexpr int kId = 4;
// NaN fails every ordered comparison, so a range check that only looks for values below or above a
// limit would let it through. The setters are given it next to ordinary bad values for that
// reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A navigation service whose navigated route (or, without one, default preferences) has mode.
class ModeNavigation : public qorImpl::CNavigationService {
public:
    ModeNavigation(bool route, int mode) : m_route(route), m_mode(mode) {}
    // Writes mode only when there is a route; without one the caller's variable stays untouched
    // and the false answer has to send it to the default preferences.
    bool GetNavigationRouteTransportMode(int& mode) const override
    {
        if (m_route)
            mode = m_mode;
        return m_route;
    }
    // With a route this answers 0, not the mode. A tracker that asked for the preferences although
    // a route exists would get the car bands for the bike route (mode 3) and fail that case.
    int GetDefaultRouteTransportMode() const override { return m_route ? 0 : m_mode; }

private:
    bool m_route;
    int m_mode;
};

// Gives each test a fresh tracker with one entry on a fake camera clock. Tests write the record
// directly to set up a state, then call the tracker and read the record again.
class TrackerParametersTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000 + 2000));
        m_tracker.reset(new Tracker());
        ASSERT_TRUE(m_tracker->CreateParameters(kId, true));
        // The pointer goes into the tracker's own storage. A later test adds entry 8 and still
        // writes through m_r, so records must keep their address when others are added.
        m_r = m_tracker->GetRecord(kId);
    }
    void TearDown() override
    {
        // The tracker goes before the clock it was made under, and both go before the platform
        // fixture: the reverse of SetUp.
        m_tracker.reset();
        m_clock.reset();
        PlatformTest::TearDown();
    }
    // Puts every channel into a running easing by writing the record directly. Without this, a
    // later check that nothing is easing would pass even if the call under test stopped nothing.
    void EaseAll()
    {
        for (int i = 0; i < Tracker::eValueCount; ++i) {
            m_r->m_easingStartTime[i] = CameraUtils::GetTime();
            m_r->m_easingDuration[i] = 1000;
        }
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Tracker> m_tracker;
    // Not owned; it dangles as soon as m_tracker is reset.
    Tracker::TRecord* m_r = nullptr;
};

// The wanted values are in channel order: heading, pitch, distance, ground distance, height. The
// vector is indexed without a bounds check, so it must hold a value for each channel.
void ExpectValues(const Tracker::TValues& v, std::vector<double> want, const char* what)
{
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_DOUBLE_EQ(want[std::size_t(i)], v[i]) << what << " channel " << i;
}

// Pitch is measured from straight down, so the current values (pitch 0, ground distance 0,
// distance and height both 110) fit together. The targets with pitch 56 or 35 keep the same 110 /
// 0 / 110 and are stored without being fitted to that pitch.
TEST_F(TrackerParametersTest, ANewEntryHoldsTheStartingValuesAndIsMadeOnce)
{
    const Tracker::TRecord& r = *m_r;
    EXPECT_EQ(kId, r.m_cameraId);
    EXPECT_FALSE(r.m_trackingActive);
    EXPECT_FALSE(r.m_autoZoomFixedAngle);
    EXPECT_TRUE(r.m_autoZoomActive);
    EXPECT_FALSE(r.m_autoRotationActive);
    EXPECT_TRUE(r.m_fixedHeight);
    EXPECT_FALSE(r.m_demoHeading || r.m_demoPitch || r.m_demoDistance);
    EXPECT_EQ(100.0, r.m_autoZoomDistanceToTurn);
    EXPECT_EQ(8000.0, r.m_autoZoomTimeToTurn);
    ExpectValues(r.m_current, {0, 0, 110, 0, 110}, "current");
    ExpectValues(r.m_followTarget, {0, 56, 110, 0, 110}, "follow");
    ExpectValues(r.m_turnTarget, {0, 35, 110, 0, 110}, "turn");
    ExpectValues(r.m_manualTarget, {0, 56, 110, 0, 110}, "manual");
    ExpectValues(r.m_easingStart, {0, 56, 110, 0, 110}, "easing start");
    ExpectValues(r.m_savedFollowTarget, {0, 56, 110, 0, 110}, "saved follow");
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_EQ(0u, r.m_easingStartTime[i]);
    EXPECT_EQ(11, r.m_autoZoomEasing);
    EXPECT_EQ(1, r.m_followState);
    EXPECT_FALSE(r.m_followStateFlag);

    // The answer tells whether an entry was made, not whether one exists, so false here is no
    // error.
    EXPECT_FALSE(m_tracker->CreateParameters(kId, false)) << "an entry exists";
    EXPECT_TRUE(m_tracker->CreateParameters(-2, true));
    EXPECT_TRUE(m_tracker->CreateParameters(1, true));
    const pz::vector<int> ids = m_tracker->GetTrackingMethodIDs();
    // The entries were made in the order 4, -2, 1 and come back ascending. Negative ids are
    // ordinary keys.
    EXPECT_EQ((std::vector<int>{-2, 1, kId}), std::vector<int>(ids.begin(), ids.end()));
    EXPECT_EQ(3, m_tracker->GetNTrackingMethods());
}

TEST_F(TrackerParametersTest, SpeedBandsFollowTheTransportModeAndPickTheHeights)
{
    struct Case {
        const char* what;
        bool service, route;
        int mode;
        pz::Vec4<double> bands;
    };
    const std::vector<Case> cases = {
        {"no navigation service", false, false, 0, {0, 30, 70, 120}},
        {"navigated car route", true, true, 0, {0, 30, 70, 120}},
        {"navigated bike route", true, true, 3, {0, 10, 20, 30}},
        {"navigated pedestrian route", true, true, 2, {0, 30, 70, 120}},
        {"bike default preferences", true, false, 3, {0, 10, 20, 30}},
    };
    for (const Case& k : cases) {
        // A registry for each case keeps one case's service out of the next. It is declared before
        // the tracker, so the tracker is destroyed first.
        qortest::ScopedRegistry registry;
        if (k.service)
            registry.m_pNavigationService.reset(new ModeNavigation(k.route, k.mode));
        Tracker tracker;
        // The service has to be registered before this call: the bands are read from the new
        // record straight afterwards, with no update in between.
        ASSERT_TRUE(tracker.CreateParameters(9, true)) << k.what;
        const Tracker::TRecord& r = *tracker.GetRecord(9);
        EXPECT_EQ(k.bands.x, r.m_speedThresholds.x) << k.what;
        EXPECT_EQ(k.bands.y, r.m_speedThresholds.y) << k.what;
        EXPECT_EQ(k.bands.z, r.m_speedThresholds.z) << k.what;
        EXPECT_EQ(k.bands.w, r.m_speedThresholds.w) << k.what;
    }

    // The car bands with the starting heights.
    struct Speed {
        double mps;
        double height;
    };
    // Speeds are in m/s and the bands in km/h: 20 m/s is 72 km/h, past the 70 limit and below 120,
    // which gives the third height, 290. 130 / 3.6 m/s is 130 km/h and gives the last, 380. Zero,
    // negative and NaN speeds fall to the first height, 110.
    for (const Speed& k : std::vector<Speed>{{20.0, 290}, {-3, 110}, {kNaN, 110}, {130 / 3.6, 380}, {0, 110}}) {
        double h = 0, unused = 0;
        m_tracker->GetSpeedBasedHeight(k.mps, m_r->m_speedThresholds, m_r->m_speedHeights, h, unused);
        EXPECT_EQ(k.height, h) << k.mps;
    }
    for (const double previous : {289.95, 290.1, 290.11, 280.0}) {
        // The height argument works both ways: it enters as the previous height and is overwritten
        // with the new one, so it is set again for each call.
        double h = previous, unused = 0;
        // True means the new height is within 0.1 of the previous one. The expectation repeats the
        // subtraction in double because 290.1 - 290 comes out slightly above 0.1, so 290.1 counts
        // as a change while 289.95 does not.
        EXPECT_EQ(std::fabs(previous - 290) <= 0.1,
                  m_tracker->GetSpeedBasedHeight(20.0, m_r->m_speedThresholds, m_r->m_speedHeights, h, unused))
            << previous;
    }
}

TEST_F(TrackerParametersTest, PitchIsCappedAtSixtyAndKeepsTheHeightOrTheDistance)
{
    // Two limits apply: 75 is accepted but stored as 60, while 91 below is refused outright.
    EXPECT_TRUE(m_tracker->SetTrackingPitchAngle(kId, 75, T::eTrackingValueCurrent));
    EXPECT_EQ(60, m_r->m_current[Tracker::ePitch]);

    for (const double refused : {91.0, -1.0, kNaN}) {
        // A refused call must leave the whole value set alone, not just the pitch, because an
        // accepted pitch also recomputes the distances.
        const Tracker::TRecord before = *m_r;
        EXPECT_FALSE(m_tracker->SetTrackingPitchAngle(kId, refused, T::eTrackingValueCurrent)) << refused;
        EXPECT_EQ(0, std::memcmp(&before.m_current, &m_r->m_current, sizeof before.m_current)) << refused;
    }
    EXPECT_FALSE(m_tracker->SetTrackingPitchAngle(kId, 30, T::trackingValueType(5)));
    // The pitch setter does not make a missing entry; it answers false.
    EXPECT_FALSE(m_tracker->SetTrackingPitchAngle(kId + 1, 30, T::eTrackingValueCurrent)) << "no entry";

    // Fixed height 110: the distance grows.
    *m_r = Tracker::TRecord();
    EXPECT_TRUE(m_tracker->SetTrackingPitchAngle(kId, 60, T::eTrackingValueCurrent));
    // Distance is height / cos(pitch): 110 / cos 60 = 220. Ground distance is distance *
    // sin(pitch): 220 * sin 60 = 190.53.
    EXPECT_NEAR(220.0, m_r->m_current[Tracker::eDistance], 1e-9);
    EXPECT_NEAR(190.53, m_r->m_current[Tracker::eGroundDistance], 0.01);
    EXPECT_NEAR(110.0, m_r->m_current[Tracker::eHeight], 1e-9);

    // Without it the distance stays and the height follows.
    *m_r = Tracker::TRecord();
    m_r->m_fixedHeight = false;
    EXPECT_TRUE(m_tracker->SetTrackingPitchAngle(kId, 60, T::eTrackingValueCurrent));
    EXPECT_NEAR(110.0, m_r->m_current[Tracker::eDistance], 1e-9);
    // Now the distance is the fixed side: 110 * cos 60 = 55 for the height and 110 * sin 60 =
    // 95.26 for the ground distance.
    EXPECT_NEAR(55.0, m_r->m_current[Tracker::eHeight], 1e-9);
    EXPECT_NEAR(95.26, m_r->m_current[Tracker::eGroundDistance], 0.01);

    // A target type writes the channel of its set only.
    *m_r = Tracker::TRecord();
    // The cap holds for targets too, 80 becoming 60, but the distance, ground distance and height
    // of the set are not refitted as they are for the current values.
    EXPECT_TRUE(m_tracker->SetTrackingPitchAngle(kId, 80, T::eTrackingValueTurnTarget));
    ExpectValues(m_r->m_turnTarget, {0, 60, 110, 0, 110}, "turn target");
    ExpectValues(m_r->m_current, {0, 0, 110, 0, 110}, "current");
}

TEST_F(TrackerParametersTest, GroundDistanceAndHeightSetTheirGeometry)
{
    // Fixed height 110, ground distance 110: 45 degrees.
    EXPECT_TRUE(m_tracker->SetTrackingHorizontalGroundDistance(kId, 110, T::eTrackingValueCurrent));
    // Height and ground distance are the two short sides of a right triangle, so the pitch is
    // atan(110 / 110) = 45 degrees and the distance is sqrt(110 * 110 + 110 * 110), about 155.56.
    EXPECT_NEAR(45.0, m_r->m_current[Tracker::ePitch], 1e-9);
    EXPECT_NEAR(110 * std::sqrt(2.0), m_r->m_current[Tracker::eDistance], 1e-9);
    EXPECT_EQ(110, m_r->m_current[Tracker::eGroundDistance]);
    // Zero is a valid ground distance: the camera is straight above, and the distance shrinks back
    // to the height.
    EXPECT_TRUE(m_tracker->SetTrackingHorizontalGroundDistance(kId, 0, T::eTrackingValueCurrent));
    EXPECT_EQ(0, m_r->m_current[Tracker::ePitch]);
    EXPECT_EQ(110, m_r->m_current[Tracker::eDistance]);

    // Without fixed height the ground distance is held to the distance.
    m_r->m_fixedHeight = false;
    // The ground distance cannot exceed the distance, so 500 is cut to 110. The sine is then 1,
    // which gives pitch 90 and height 0. The cap of 60 belongs to the pitch setter and does not
    // apply on this path.
    EXPECT_TRUE(m_tracker->SetTrackingHorizontalGroundDistance(kId, 500, T::eTrackingValueCurrent));
    EXPECT_NEAR(90.0, m_r->m_current[Tracker::ePitch], 1e-9);
    EXPECT_EQ(110, m_r->m_current[Tracker::eGroundDistance]);
    EXPECT_NEAR(0.0, m_r->m_current[Tracker::eHeight], 1e-9);

    *m_r = Tracker::TRecord();
    m_r->m_current[Tracker::ePitch] = 45;
    // At 45 degrees the ground distance is 100 * tan 45 = 100 and the distance 100 / cos 45, about
    // 141.42. A user adjustment changes the current values and also copies the result to the
    // manual targets.
    EXPECT_TRUE(m_tracker->SetTrackingVerticalHeight(kId, 100, T::eTrackingValueUserAdjusted));
    EXPECT_NEAR(100.0, m_r->m_current[Tracker::eGroundDistance], 1e-9);
    EXPECT_NEAR(100 * std::sqrt(2.0), m_r->m_current[Tracker::eDistance], 1e-9);
    ExpectValues(m_r->m_manualTarget, {0, 45, m_r->m_current[Tracker::eDistance], m_r->m_current[Tracker::eGroundDistance], 100},
                 "manual after user height");
    // A new record starts with auto zoom on, so this shows the user adjustment ended it.
    EXPECT_FALSE(m_r->m_autoZoomActive);
}

TEST_F(TrackerParametersTest, UserDistanceStopsEasingWritesManualTargetsAndEndsAutoZoom)
{
    // Written past the setter, so the other current values still fit pitch 0 until the distance
    // call refits them: at 60 degrees, 200 gives height 100 and ground distance 173.21.
    m_r->m_current[Tracker::ePitch] = 60;
    m_r->m_autoZoomFixedAngle = true;
    EaseAll();
    // A copy to compare with later: a user adjustment must not leak into the follow targets.
    const Tracker::TValues follow = m_r->m_followTarget;
    EXPECT_TRUE(m_tracker->SetTrackingDistance(kId, 200, T::eTrackingValueUserAdjusted));
    EXPECT_FALSE(m_tracker->IsEasing(kId, T::TrackingEasingAny));
    EXPECT_FALSE(m_r->m_autoZoomActive);
    EXPECT_FALSE(m_r->m_autoZoomFixedAngle) << "the distance clears the fixed angle";
    EXPECT_EQ(200, m_r->m_manualTarget[Tracker::eDistance]);
    EXPECT_NEAR(100.0, m_r->m_manualTarget[Tracker::eHeight], 1e-9);
    EXPECT_NEAR(173.21, m_r->m_manualTarget[Tracker::eGroundDistance], 0.01);
    EXPECT_EQ(56, m_r->m_manualTarget[Tracker::ePitch]) << "the pitch target stays";
    EXPECT_EQ(0, std::memcmp(&follow, &m_r->m_followTarget, sizeof follow));

    // The heading's user adjustment keeps the fixed angle.
    m_r->m_autoZoomFixedAngle = true;
    // The flag is set again first because the distance call above cleared it; only then does its
    // staying true say something about the heading.
    EXPECT_TRUE(m_tracker->SetTrackingHeadingAngle(kId, 30, T::eTrackingValueUserAdjusted));
    EXPECT_TRUE(m_r->m_autoZoomFixedAngle);
    EXPECT_EQ(30, m_r->m_manualTarget[Tracker::eHeading]);
}

TEST_F(TrackerParametersTest, AutoZoomCurveTimeAndSwitches)
{
    ICameraView::easingType curve{};
    // Curves 0 to 30 form the accepted range; 31 and -1 lie just outside it and 30 is its last
    // value.
    EXPECT_FALSE(m_tracker->SetAutoZoomEasingFunction(kId, ICameraView::easingType(31)));
    EXPECT_FALSE(m_tracker->SetAutoZoomEasingFunction(kId, ICameraView::easingType(-1)));
    EXPECT_TRUE(m_tracker->SetAutoZoomEasingFunction(kId, ICameraView::easingType(30)));
    EXPECT_TRUE(m_tracker->GetAutoZoomEasingFunction(kId, curve));
    EXPECT_EQ(30, int(curve));
    // The setter would refuse 40, so it is written into the record directly. That reaches the
    // getter's own check, which answers false instead of handing out the value.
    m_r->m_autoZoomEasing = 40;
    EXPECT_FALSE(m_tracker->GetAutoZoomEasingFunction(kId, curve)) << "an invalid stored curve";

    // The time has to be above zero; a refused one leaves the stored time alone.
    for (const double refused : {0.0, -1.0, kNaN})
        EXPECT_FALSE(m_tracker->SetAutoZoomTimeToTurnMSec(kId, refused));
    EXPECT_TRUE(m_tracker->SetAutoZoomTimeToTurnMSec(kId, 5000));
    EXPECT_EQ(5000, m_r->m_autoZoomTimeToTurn);

    // On: the fixed angle goes, heading and height ease; in the turn state the turn is passed.
    m_r->m_autoZoomFixedAngle = true;
    m_r->m_followState = 2;
    EXPECT_TRUE(m_tracker->SetAutoTrackZoomActive(kId, true, false));
    EXPECT_FALSE(m_r->m_autoZoomFixedAngle);
    EXPECT_TRUE(m_tracker->IsEasing(kId, T::TrackingEasingHeading));
    EXPECT_TRUE(m_tracker->IsEasing(kId, T::TrackingEasingHeight));
    EXPECT_TRUE(m_r->m_followStateFlag);
    // Switching off also stops the heading and height easings that switching on had begun.
    EXPECT_TRUE(m_tracker->SetAutoTrackZoomActive(kId, false, false));
    EXPECT_FALSE(m_tracker->IsEasing(kId, T::TrackingEasingAny));

    EXPECT_TRUE(m_tracker->SetTrackingAutoZoomFixedAngle(kId, true));
    EXPECT_TRUE(m_tracker->IsTrackingAutoZoomFixedAngle(kId));
    // The flag was raised by switching auto zoom on in the turn state; setting the fixed angle
    // takes it back and eases the height again.
    EXPECT_FALSE(m_r->m_followStateFlag);
    EXPECT_TRUE(m_tracker->IsEasing(kId, T::TrackingEasingHeight));
    EXPECT_FALSE(m_tracker->IsTrackingAutoZoomFixedAngle(kId + 1));
    EXPECT_TRUE(m_tracker->StopEasing(kId, T::TrackingEasingAny)) << "a type naming no channel";
}

TEST_F(TrackerParametersTest, DemoModeKeepsAndRestoresTheFollowTargets)
{
    // Pitch and distance are moved off their starting 56 and 110, so values restored from this
    // copy cannot be mistaken for the defaults of a new record.
    m_r->m_followTarget[Tracker::ePitch] = 40;
    m_r->m_followTarget[Tracker::eDistance] = 300;
    const Tracker::TValues before = m_r->m_followTarget;
    EXPECT_TRUE(m_tracker->SetTrackingModeDemo(kId, false, true, true));
    EXPECT_TRUE(m_tracker->IsTrackingModeDemo(kId));
    // Changes made while the demo runs are meant to be lost. State 2 and the running easings are
    // set for the same reason: leaving the demo has to undo them.
    m_r->m_followTarget[Tracker::ePitch] = 12;
    m_r->m_followTarget[Tracker::eDistance] = 900;
    m_r->m_followState = 2;
    EaseAll();
    // All three flags false means leaving the demo. That brings back the saved follow targets,
    // sets the follow state to 1 and stops the easings.
    EXPECT_TRUE(m_tracker->SetTrackingModeDemo(kId, false, false, false));
    EXPECT_EQ(0, std::memcmp(&before, &m_r->m_followTarget, sizeof before));
    EXPECT_EQ(1, m_r->m_followState);
    EXPECT_FALSE(m_tracker->IsEasing(kId, T::TrackingEasingAny));
    // These start as true, so the call has to write all three for the check below to pass.
    bool h = true, p = true, d = true;
    EXPECT_TRUE(m_tracker->IsTrackingModeDemo(kId, h, p, d));
    EXPECT_FALSE(h || p || d);
    EXPECT_FALSE(m_tracker->SetTrackingModeDemo(kId + 1, true, true, true));
}

// ---- track commands ----

struct TrackIo {
    pz::Vec2<double> angles{0, 0};
    double distance = 0;
    pz::Vec2<double> groundHeight{0, 0};
    pz::Vec3<int> command{0, kId, 0};
};

class TrackCommandTest : public TrackerParametersTest {
protected:
    void SetUp() override
    {
        TrackerParametersTest::SetUp();
        // The qualified name calls the base class's version directly, without virtual dispatch.
        // Coordinates are needed because an unplaced tracker answers 21 to every command tried
        // below.
        m_tracker->qorImpl::CMapSceneObject::SetCoordinates(qorImpl::CCoordinates(48.1, 11.5, 0.0));
        m_r->m_trackingActive = true;
    }
    // Takes io by value and returns the changed copy, so one prepared input can serve many
    // commands. The command field is overwritten from the other arguments, whatever io held.
    TrackIo Run(int op, int value, bool cameraExists = true, int id = kId, TrackIo io = TrackIo())
    {
        io.command = pz::Vec3<int>(op, id, value);
        m_tracker->DispatchTrackCommand(cameraExists, io.angles, io.distance, io.groundHeight, io.command, nullptr);
        return io;
    }
};

TEST_F(TrackCommandTest, EveryOperationAnswersByItsTable)
{
    TrackIo in;
    in.angles = pz::Vec2<double>(33, 45);
    in.distance = 250;
    in.groundHeight = pz::Vec2<double>(70, 90);
    struct Case {
        // The value means something different for each operation. For 1 to 5 it picks the set
        // written: 0 current, 2 manual, 3 turn, 4 follow; 5 picks none. In 16 and 17, 2 stands for
        // off, since 0 is not used for it.
        int op, value;
        int wantOp, wantValue;
        std::function<bool(const Tracker::TRecord&, const TrackIo&)> check;
    };
    using R = const Tracker::TRecord&;
    using IO = const TrackIo&;
    // A refused setting still echoes its operation and value: 12 with 0 keeps the time at 8000 and
    // 14 with 31 keeps curve 11. Only the record shows the refusal, so those rows check it. An
    // unknown operation such as 99 clears the values and sets the distance to -1.
    const std::vector<Case> cases = {
        {0, 0, 0, 1, [](R, IO o) { return o.distance == 110 && o.groundHeight.y == 110 && o.angles.y == 0; }},
        {1, 0, 1, 0, [](R r, IO) { return r.m_current[Tracker::ePitch] == 45; }},
        {1, 5, 1, 5, [](R r, IO) { return r.m_current[Tracker::ePitch] == 0; }},
        {2, 2, 2, 2, [](R r, IO) { return r.m_manualTarget[Tracker::eHeading] == 33 && r.m_current[Tracker::eHeading] == 0; }},
        {3, 4, 3, 4, [](R r, IO) { return r.m_followTarget[Tracker::eDistance] == 250; }},
        {4, 3, 4, 3, [](R r, IO) { return r.m_turnTarget[Tracker::eHeight] == 90; }},
        {5, 0, 5, 0, [](R r, IO) { return r.m_current[Tracker::eGroundDistance] == 70; }},
        {6, 0, 6, 0, [](R, IO o) { return o.distance == 110; }},
        {7, 0, 7, 1, nullptr},
        {8, 0, 8, 0, [](R r, IO) { return !r.m_fixedHeight; }},
        {8, -1, 8, -1, [](R r, IO) { return r.m_fixedHeight; }},
        {9, 0, 9, 100, nullptr},
        {10, 250, 10, 250, [](R r, IO) { return r.m_autoZoomDistanceToTurn == 250; }},
        {11, 0, 11, 8000, nullptr},
        {12, 0, 12, 0, [](R r, IO) { return r.m_autoZoomTimeToTurn == 8000; }},
        {13, 0, 13, 11, nullptr},
        {14, 31, 14, 31, [](R r, IO) { return r.m_autoZoomEasing == 11; }},
        {14, 3, 14, 3, [](R r, IO) { return r.m_autoZoomEasing == 3; }},
        {15, 0, 15, 1, nullptr},
        {16, 2, 16, 2, [](R r, IO) { return !r.m_autoZoomActive; }},
        {16, 7, 16, 7, [](R r, IO) { return r.m_autoZoomActive; }},
        {17, 0, 17, 2, nullptr},
        {18, 1, 18, 1, [](R r, IO) { return r.m_autoRotationActive; }},
        {19, 0, 24, 1, [](R, IO o) { return o.angles.x == 0 && o.distance == 0; }},
        {20, 0, 24, 1, [](R r, IO) { return r.m_demoHeading && r.m_demoPitch && r.m_demoDistance; }},
        {21, 0, 21, 0, [](R, IO o) { return o.distance == -1.0 && o.angles.x == 0 && o.groundHeight.y == 0; }},
        {22, 0, 24, 1, nullptr},
        {23, 0, 24, 0, [](R r, IO) { return !r.m_trackingActive; }},
        {23, -1, 25, -1, [](R r, IO) { return r.m_trackingActive; }},
        {99, 0, 99, 0, [](R, IO o) { return o.distance == -1.0 && o.angles.y == 0 && o.groundHeight.x == 0; }},
    };
    for (const Case& k : cases) {
        *m_r = Tracker::TRecord();
        // Assigning a new record also wiped the id and the tracking flag, so both are put back
        // before the command runs.
        m_r->m_cameraId = kId;
        m_r->m_trackingActive = true;
        const TrackIo out = Run(k.op, k.value, true, kId, in);
        const std::string what = "operation " + std::to_string(k.op) + " value " + std::to_string(k.value);
        EXPECT_EQ(k.wantOp, out.command.x) << what;
        EXPECT_EQ(k.wantValue, out.command.z) << what;
        if (k.check) {
            EXPECT_TRUE(k.check(*m_r, out)) << what;
        }
    }
}

TEST_F(TrackCommandTest, MissingEntriesCamerasAndPositionChangeTheAnswers)
{
    // A camera the scene has gets its entry on its first command.
    EXPECT_EQ(24, Run(22, 0, true, 8).command.x);
    EXPECT_NE(nullptr, m_tracker->GetRecord(8));

    // A camera the scene lacks: no entry made, nothing read or written, but op 6 runs.
    struct Case {
        int op, wantValue;
    };
    for (const Case& k : std::vector<Case>{{0, 5}, {7, 5}, {15, 5}, {19, 5}, {22, 5}}) {
        // The value 5 goes in as a marker. Getting the same operation and value back shows the
        // command was left unanswered.
        const TrackIo out = Run(k.op, 5, false, 12);
        EXPECT_EQ(k.op, out.command.x) << k.op;
        EXPECT_EQ(k.wantValue, out.command.z) << k.op;
    }
    EXPECT_EQ(nullptr, m_tracker->GetRecord(12));
    // Gives the follow update something to do: the current heading is 0, so a target of 90 has to
    // start a heading easing.
    m_r->m_followTarget[Tracker::eHeading] = 90;
    m_clock->Advance(100);
    const TrackIo follow = Run(6, 0, false, kId);
    EXPECT_EQ(110, follow.distance) << "the follow update read the values back";
    EXPECT_TRUE(m_tracker->IsEasing(kId, T::TrackingEasingHeading)) << "the follow update ran";
    EXPECT_EQ(-1.0, Run(21, 0, false, kId).distance);

    // Without an entry (possible only for a camera the scene lacks, answered as such).
    Tracker bare;
    // The tracker is placed so that a missing position cannot be the reason for the answer; 9
    // coming back unchanged is then due to the missing entry.
    bare.qorImpl::CMapSceneObject::SetCoordinates(qorImpl::CCoordinates(1.0, 2.0, 0.0));
    TrackIo io;
    io.command = pz::Vec3<int>(0, 3, 9);
    bare.DispatchTrackCommand(false, io.angles, io.distance, io.groundHeight, io.command, nullptr);
    EXPECT_EQ(9, io.command.z);

    // Without coordinates every answer is 21.
    Tracker unplaced;
    ASSERT_TRUE(unplaced.CreateParameters(kId, true));
    // With a position, 19, 22 and 23 answer 24 and 0 answers itself. The position is therefore
    // checked before the operation is looked at, even though the entry exists.
    for (const int op : {0, 19, 22, 23}) {
        io.command = pz::Vec3<int>(op, kId, 1);
        unplaced.DispatchTrackCommand(true, io.angles, io.distance, io.groundHeight, io.command, nullptr);
        EXPECT_EQ(21, io.command.x) << op;
    }
}

// Navigation along a route with its next turn 50 m ahead at 10 m/s: 5 s, inside the 8 s before a
// turn.
class TurnAhead : public CNavigationSys {
public:
    bool IsNavigationWithRoute() const override { return true; }
    bool GetNextTurnDistanceAndSpeed(double& metres, double& speedMps) const override
    {
        // 50 is also below the 100 that m_autoZoomDistanceToTurn starts with, so both the time and
        // the distance limit are met.
        metres = 50;
        speedMps = 10;
        return true;
    }
};
class RouteNavigation : public qorImpl::CNavigationService {
public:
    // The pointer is to a member, so it is valid only as long as the registry keeps this service.
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    TurnAhead m_sys;
};

TEST_F(TrackCommandTest, TheFollowUpdateOfANavigatedRouteTakesItsNextTurn)
{
    qortest::ScopedRegistry registry;
    registry.m_pNavigationService.reset(new RouteNavigation());
    // A camera the scene lacks: the update does not run, the values stay as given.
    TrackIo in;
    // 321 is a marker: it survives when the update is skipped and is replaced by the record's
    // distance when the update runs.
    in.distance = 321;
    TrackIo out = Run(6, 0, false, kId, in);
    EXPECT_EQ(1, m_r->m_followState);
    EXPECT_EQ(321, out.distance);
    EXPECT_FALSE(m_tracker->IsEasing(kId, T::TrackingEasingAny));
    // With the camera the turn ahead zooms in: the height eases up to the second speed height.
    out = Run(6, 0, true, kId, in);
    EXPECT_EQ(2, m_r->m_followState) << "zoomed in for the turn";
    // 200 lies above the starting height of 110, so an easing is needed to get there.
    EXPECT_EQ(200, m_r->m_followTarget[Tracker::eHeight]);
    EXPECT_TRUE(m_tracker->IsEasing(kId, T::TrackingEasingHeight));
    EXPECT_EQ(m_r->m_current[Tracker::eDistance], out.distance) << "read back";
}

TEST_F(TrackCommandTest, WithoutAViewTheTrackMethodAnswersTheZeroPosition)
{
    TrackIo io;
    io.command = pz::Vec3<int>(23, kId, 0);
    ICamera::TTrackedTargetFunction track = m_tracker->GetTrackMethod();
    const auto result = track(io.angles, io.distance, io.groundHeight, io.command, nullptr);
    // A zero position and a quaternion with w = 1, which is no rotation, are the neutral answer.
    EXPECT_EQ(0.0, result.first.x);
    EXPECT_EQ(0.0, result.first.z);
    EXPECT_EQ(1.0, result.second.w);
    // Dispatched normally, operation 23 with value 0 would answer 24 and end tracking. The
    // unchanged command and flag show it never got that far.
    EXPECT_EQ(23, io.command.x) << "nothing else happens";
    EXPECT_TRUE(m_r->m_trackingActive);
}

} // namespace MapSceneObjectParameters_test
} // namespace

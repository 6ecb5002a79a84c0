// The position tracker's camera placement: its five easings, the turn zoom of the follow update
// and the placement setters, on the fake camera clock.
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>

#include "support/FakeCameraClock.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {
namespace MapSceneObjectImpl_test {

using qorImpl::CPositionTrackerSceneObject;
using Tracker = CPositionTrackerSceneObject;
using E = ICamera::trackingEasingType;

// Exercises one tracker, mostly through the record of camera 3, whose fields the tests both read
// and set directly. An easing is a start time and a duration per value, judged against the fake
// clock, so nothing moves until a test advances the clock and then calls the follow update. The
// update takes the distance to the turn and the speed, picks a follow state and its targets, and
// starts or carries on easings toward them. The setters write the same value sets, and some of
// them stop easings too.
constexpr int kId = 3;
// NaN fails every ordered comparison, so a check that only asks whether a value is below a limit
// lets it through. The cases using it cover that gap.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared setup for all tests here: platform, clock, tracker and one actively tracked record. Each
// test gets a fresh fixture, so changes to the record do not carry over from test to test.
class PositionTrackerTest : public qortest::PlatformTest {
protected:
    // The clock is faked before the tracker exists. It starts at second 1700000002, which leaves 1
    // when divided by 3, so advancing 2000 ms reaches 1700000004, a multiple of 3.
    void SetUp() override
    {
        PlatformTest::SetUp();
        // A calendar second that is not a multiple of 3: the demo picks targets only where a test
        // moves the clock on.
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000 + 2000));
        m_trackerObject.reset(new Tracker()); // its map needs the platform heap
        m_record = m_trackerObject->StartTrackingCamera(kId);
        // A fatal failure here leaves SetUp before the pointer is used, and the test body is then
        // skipped.
        ASSERT_NE(nullptr, m_record);
        // Set by hand because the follow update leaves the values of an inactive record alone.
        m_record->m_trackingActive = true;
    }
    // Undoes SetUp in reverse, so the tracker is destroyed while the clock and the platform heap
    // still exist. m_record must not be used after the first reset.
    void TearDown() override
    {
        m_trackerObject.reset();
        m_clock.reset();
        PlatformTest::TearDown();
    }
    // d is the distance to the next turn in metres and s the speed in metres per second; 0, 0
    // stands for no route.
    void Update(double d, double s) { m_trackerObject->UpdateFollowDistanceAngles(kId, d, s); }
    // Updates every 100 ms for ms.
    void Frames(int ms, double d, double s)
    {
        // The clock moves before each update, so the last update falls on the final time. A span
        // that is not a multiple of 100 is rounded up: 250 gives three updates.
        for (int t = 0; t < ms; t += 100) {
            m_clock->Advance(100);
            Update(d, s);
        }
    }
    bool Easing(E type) const { return m_trackerObject->IsEasing(kId, type); }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Tracker> m_trackerObject;
    // Not owned by the fixture. Tests that reset the record assign over it in place, which keeps
    // this pointer valid.
    Tracker::TRecord* m_record = nullptr;
};

TEST_F(PositionTrackerTest, ANewRecordHoldsTheStartingPlacement)
{
    const Tracker::TRecord& r = *m_record;
    EXPECT_TRUE(r.m_autoZoomActive && r.m_fixedHeight && !r.m_autoRotationActive && !r.m_autoZoomFixedAngle);
    // In metres, next to a time threshold in milliseconds. While the time threshold is above 0 it
    // decides the turn range, and this distance counts when it is 0.
    EXPECT_EQ(100, r.m_autoZoomDistanceToTurn);
    EXPECT_EQ(8000, r.m_autoZoomTimeToTurn);
    EXPECT_EQ(110, r.m_current[Tracker::eDistance]);
    EXPECT_EQ(56, r.m_followTarget[Tracker::ePitch]);
    EXPECT_EQ(35, r.m_turnTarget[Tracker::ePitch]);
    EXPECT_EQ(ICameraView::EasingQuinticOut, r.m_autoZoomEasing);
    // Asking again returns the same record rather than a fresh one, so pointers handed out earlier
    // stay usable.
    EXPECT_EQ(m_record, m_trackerObject->StartTrackingCamera(kId)) << "a camera keeps its record";
}

TEST_F(PositionTrackerTest, EasingDurationsRunningTestAndFraction)
{
    // A negative duration selects the default of 1500 ms instead of being refused.
    EXPECT_TRUE(m_trackerObject->StartEasing(kId, -5, ICamera::TrackingEasingHeading));
    EXPECT_EQ(1500, m_record->m_easingDuration[Tracker::eHeading]);
    // The end is exclusive: an easing of 1500 ms still runs at 1499 and is over at 1500.
    m_clock->Advance(1499);
    EXPECT_TRUE(Easing(ICamera::TrackingEasingHeading));
    EXPECT_TRUE(Easing(ICamera::TrackingEasingAny));
    EXPECT_FALSE(Easing(ICamera::TrackingEasingAll));
    m_clock->Advance(1);
    EXPECT_FALSE(Easing(ICamera::TrackingEasingHeading));

    // A duration of 0 never runs and stands at its end.
    EXPECT_TRUE(m_trackerObject->StartEasing(kId, 0, ICamera::TrackingEasingPitch));
    // With no time elapsed, 0 is already not less than the duration of 0, so it counts as finished
    // at once.
    EXPECT_FALSE(Easing(ICamera::TrackingEasingPitch));
    EXPECT_EQ(1.0, m_trackerObject->GetCurrentEasedFraction(kId, ICamera::TrackingEasingPitch));

    // Half way through, the record's curve.
    m_trackerObject->StartEasing(kId, 1000, ICamera::TrackingEasingDistance);
    // 500 of 1000 ms gives a raw fraction of 0.5, which the curve then maps to the eased one.
    m_clock->Advance(500);
    EXPECT_DOUBLE_EQ(EasingFunctions::tweenEasingFunction(0.5, ICameraView::EasingQuinticOut),
                     m_trackerObject->GetCurrentEasedFraction(kId, ICamera::TrackingEasingDistance));
    m_record->m_autoZoomEasing = 31; // out of range: linear
    EXPECT_DOUBLE_EQ(0.5, m_trackerObject->GetCurrentEasedFraction(kId, ICamera::TrackingEasingDistance));

    // Unknown ids and types.
    EXPECT_EQ(1.0, m_trackerObject->GetCurrentEasedFraction(99, ICamera::TrackingEasingDistance));
    // For an unknown camera the fraction reads as finished, while starting and stopping report
    // false.
    EXPECT_FALSE(m_trackerObject->StartEasing(99, 100, ICamera::TrackingEasingDistance));
    // Any is a query over several easings, so there is no single value it could start.
    EXPECT_FALSE(m_trackerObject->StartEasing(kId, 100, ICamera::TrackingEasingAny));
    EXPECT_FALSE(m_trackerObject->IsEasing(kId, E(7)));
    EXPECT_FALSE(m_trackerObject->StopEasing(99, ICamera::TrackingEasingAll));

    // These calls set the durations, but they cannot leave all five running, because starting one
    // stops others. The start times are therefore written directly afterwards.
    for (int t = ICamera::TrackingEasingHeading; t <= ICamera::TrackingEasingHeight; ++t)
        m_trackerObject->StartEasing(kId, 5000, E(t));
    m_record->m_fixedHeight = false;
    // Subtracting 2 turns an easing type into its index in the value arrays, with heading at 0.
    for (int t = ICamera::TrackingEasingHeading; t <= ICamera::TrackingEasingHeight; ++t)
        m_record->m_easingStartTime[t - 2] = CameraUtils::GetTime();
    EXPECT_TRUE(Easing(ICamera::TrackingEasingAll));
    EXPECT_TRUE(m_trackerObject->StopEasing(kId, ICamera::TrackingEasingAll));
    EXPECT_FALSE(Easing(ICamera::TrackingEasingAny)) << "all five stopped";
}

// Distance, pitch, height and ground distance describe one triangle, so two of them fix the rest.
// Easings that pull on the same triangle would overwrite each other, and a newly started one wins.
// Heading is independent of the triangle and stops none of the listed easings.
TEST_F(PositionTrackerTest, StartingAnEasingStopsThoseItWouldFight)
{
    // An easing found in neither list is not checked for that case. With fixedHeight set, a pitch
    // change must move the distance to hold the height, so starting pitch stops the distance
    // easing as well.
    struct Case {
        const char* what;
        bool fixedHeight;
        bool groundRuns;
        E started;
        std::vector<E> stopped;
        std::vector<E> kept;
    };
    using T = ICamera;
    const std::vector<Case> cases = {
        {"pitch", false, false, T::TrackingEasingPitch, {T::TrackingEasingGroundDistance, T::TrackingEasingHeight},
         {T::TrackingEasingDistance, T::TrackingEasingHeading}},
        {"pitch, fixed height", true, false, T::TrackingEasingPitch,
         {T::TrackingEasingGroundDistance, T::TrackingEasingHeight, T::TrackingEasingDistance}, {T::TrackingEasingHeading}},
        {"distance", false, false, T::TrackingEasingDistance, {T::TrackingEasingGroundDistance, T::TrackingEasingHeight},
         {T::TrackingEasingPitch}},
        {"distance, fixed height", true, false, T::TrackingEasingDistance, {T::TrackingEasingPitch}, {}},
        {"ground", false, false, T::TrackingEasingGroundDistance, {T::TrackingEasingPitch, T::TrackingEasingDistance},
         {T::TrackingEasingHeight}},
        {"height", false, false, T::TrackingEasingHeight, {T::TrackingEasingDistance, T::TrackingEasingPitch}, {}},
        {"height, fixed, ground runs", true, true, T::TrackingEasingHeight, {T::TrackingEasingDistance},
         {T::TrackingEasingPitch, T::TrackingEasingGroundDistance}},
        {"heading", true, false, T::TrackingEasingHeading, {},
         {T::TrackingEasingPitch, T::TrackingEasingDistance, T::TrackingEasingHeight}},
    };
    for (const Case& k : cases) {
        m_record->m_fixedHeight = k.fixedHeight;
        // The clock stands still through the loop and each easing gets 5000 ms, so one that no
        // longer runs was stopped and did not simply expire.
        const uint64 now = CameraUtils::GetTime();
        for (int i = 0; i < Tracker::eValueCount; ++i) {
            m_record->m_easingStartTime[i] = now;
            m_record->m_easingDuration[i] = 5000;
        }
        // A start time of 0 marks an easing as not running. In the one case where the ground
        // distance easing stays on, starting height leaves pitch running too.
        if (!k.groundRuns)
            m_record->m_easingStartTime[Tracker::eGroundDistance] = 0;
        m_trackerObject->StartEasing(kId, 1000, k.started);
        EXPECT_TRUE(Easing(k.started)) << k.what;
        for (E e : k.stopped)
            EXPECT_FALSE(Easing(e)) << k.what << " stops " << e;
        for (E e : k.kept)
            EXPECT_TRUE(Easing(e)) << k.what << " keeps " << e;
    }
}

// The time to the turn is distance over speed: 150 m at 20 m/s is 7500 ms, within 8000, although
// 150 m is beyond the distance threshold of 100. A time threshold of 0 hands the decision to the
// distance.
TEST_F(PositionTrackerTest, TurnRangeByTimeDistanceAndHysteresis)
{
    // wantMs is expected even when the answer is no, so callers can read the time to the turn
    // either way. Standing still or having no turn ahead gives 0, which avoids dividing by a speed
    // of 0.
    struct Case {
        const char* what;
        unsigned long passed; // ms before now, 0: never
        double d, s, timeToTurn, distanceToTurn;
        bool hysteresis;
        bool want;
        double wantMs;
    };
    // Hysteresis can widen the range, but needs a passed turn: 200 m is 10000 ms away and out of
    // range, yet counts as within it when a turn was passed 7 s ago, though not at 6 s.
    const std::vector<Case> cases = {
        {"150 m at 20 m/s", 0, 150, 20, 8000, 100, false, true, 7500},
        {"200 m at 20 m/s", 0, 200, 20, 8000, 100, false, false, 10000},
        {"200 m, hysteresis, no turn passed", 0, 200, 20, 8000, 100, true, false, 10000},
        {"200 m, hysteresis, passed 7 s ago", 7000, 200, 20, 8000, 100, true, true, 10000},
        {"200 m, hysteresis, passed 6 s ago", 6000, 200, 20, 8000, 100, true, false, 10000},
        {"no time threshold: by distance", 0, 90, 20, 0, 100, false, true, 4500},
        {"no time threshold: too far", 0, 110, 20, 0, 100, false, false, 5500},
        {"standing", 0, 50, 0, 8000, 100, false, false, 0},
        {"no turn ahead", 0, -1, 20, 8000, 100, false, false, 0},
    };
    const uint64 now = CameraUtils::GetTime();
    for (const Case& k : cases) {
        // Starts at a value no case expects, which shows that the call writes its output each
        // time.
        double ms = -1;
        // The function takes the clock time of the passed turn, not its age. 0 has to stay 0
        // because it means no turn was passed.
        const unsigned long passed = k.passed ? (unsigned long)(now - k.passed) : 0;
        EXPECT_EQ(k.want, m_trackerObject->isWithinTurnRange(passed, k.d, k.s, k.timeToTurn, k.distanceToTurn, ms, k.hysteresis))
            << k.what;
        EXPECT_DOUBLE_EQ(k.wantMs, ms) << k.what;
    }
}

TEST_F(PositionTrackerTest, PlacementSettersRefuseOutOfRangeValuesAndWriteTheSetOfTheirType)
{
    using T = ICamera;
    struct Case {
        const char* what;
        std::function<bool(Tracker&)> call;
        bool result;
    };
    // Headings below 0 are refused rather than wrapped, and pitch has to lie from 0 to 90. An
    // unknown camera or value type is refused in the same way.
    const std::vector<Case> cases = {
        {"negative heading", [](Tracker& t) { return t.SetTrackingHeadingAngle(kId, -0.5, T::eTrackingValueCurrent); }, false},
        {"NaN heading", [](Tracker& t) { return t.SetTrackingHeadingAngle(kId, kNaN, T::eTrackingValueCurrent); }, false},
        {"pitch below 0", [](Tracker& t) { return t.SetTrackingPitchAngle(kId, -1, T::eTrackingValueCurrent); }, false},
        {"pitch above 90", [](Tracker& t) { return t.SetTrackingPitchAngle(kId, 90.5, T::eTrackingValueCurrent); }, false},
        {"negative distance", [](Tracker& t) { return t.SetTrackingDistance(kId, -1, T::eTrackingValueCurrent); }, false},
        {"negative height", [](Tracker& t) { return t.SetTrackingVerticalHeight(kId, -1, T::eTrackingValueCurrent); }, false},
        {"unknown camera", [](Tracker& t) { return t.SetTrackingDistance(99, 10, T::eTrackingValueCurrent); }, false},
        {"unknown type", [](Tracker& t) { return t.SetTrackingDistance(kId, 10, T::trackingValueType(5)); }, false},
    };
    for (const Case& k : cases) {
        const Tracker::TRecord before = *m_record;
        EXPECT_EQ(k.result, k.call(*m_trackerObject)) << k.what;
        // One setter can also change values derived from the one it sets, so the whole set is
        // compared: a refusal must leave no partial write.
        EXPECT_EQ(0, std::memcmp(&before.m_current, &m_record->m_current, sizeof before.m_current)) << k.what;
    }

    // Each type writes its set.
    struct Set {
        T::trackingValueType type;
        // Pointers to members let a case name its sets, which the loop then looks up in the live
        // record.
        std::vector<Tracker::TValues Tracker::TRecord::*> written;
    };
    // A user adjustment writes the manual target along with the current value. Manual targets rule
    // once auto zoom is off, so writing the current value alone would let the next updates ease
    // the view away from where the user put it.
    const std::vector<Set> sets = {
        {T::eTrackingValueCurrent, {&Tracker::TRecord::m_current}},
        {T::eTrackingValueUserAdjusted, {&Tracker::TRecord::m_current, &Tracker::TRecord::m_manualTarget}},
        {T::eTrackingValueManualTarget, {&Tracker::TRecord::m_manualTarget}},
        {T::eTrackingValueTurnTarget, {&Tracker::TRecord::m_turnTarget}},
        {T::eTrackingValueFollowTarget, {&Tracker::TRecord::m_followTarget}},
    };
    for (const Set& k : sets) {
        *m_record = Tracker::TRecord();
        // The assignment above put the defaults back, including the tracking flag that SetUp had
        // switched on.
        m_record->m_trackingActive = true;
        EXPECT_TRUE(m_trackerObject->SetTrackingHeadingAngle(kId, 123, k.type));
        int written = 0;
        for (auto m : {&Tracker::TRecord::m_current, &Tracker::TRecord::m_manualTarget, &Tracker::TRecord::m_turnTarget,
                       &Tracker::TRecord::m_followTarget})
            written += (m_record->*m)[Tracker::eHeading] == 123 ? 1 : 0;
        // Counting over all four sets catches a write to a set the type should leave alone; the
        // loop below then checks that the right ones were hit.
        EXPECT_EQ(int(k.written.size()), written) << k.type;
        for (auto m : k.written)
            EXPECT_EQ(123, (m_record->*m)[Tracker::eHeading]) << k.type;
    }
}

TEST_F(PositionTrackerTest, UserAdjustedHeadingStopsEveryEasingAndAutoZoom)
{
    // Written directly, since starting them one after another would stop some of the earlier ones.
    for (int t = ICamera::TrackingEasingHeading; t <= ICamera::TrackingEasingHeight; ++t) {
        m_record->m_easingStartTime[t - 2] = CameraUtils::GetTime();
        m_record->m_easingDuration[t - 2] = 1000;
    }
    EXPECT_TRUE(m_trackerObject->SetTrackingHeadingAngle(kId, 40, ICamera::eTrackingValueCurrent));
    EXPECT_TRUE(Easing(ICamera::TrackingEasingAll)) << "type 0 leaves them";
    EXPECT_TRUE(m_record->m_autoZoomActive);
    // The heading is the same 40 as before, so it is the value type and not a changed value that
    // ends the easings and the auto zoom.
    EXPECT_TRUE(m_trackerObject->SetTrackingHeadingAngle(kId, 40, ICamera::eTrackingValueUserAdjusted));
    EXPECT_FALSE(Easing(ICamera::TrackingEasingAny));
    EXPECT_FALSE(m_record->m_autoZoomActive);
}

// Pitch is measured from straight down: height is distance times its cosine, ground distance is
// distance times its sine. At 200 m and 60 degrees that gives 100 and about 173.2. The fixed
// height flag decides whether distance or height is held when the pitch changes.
TEST_F(PositionTrackerTest, PitchDistanceAndHeightKeepTheirGeometry)
{
    using T = ICamera;
    Tracker::TRecord& r = *m_record;
    r.m_fixedHeight = false;
    ASSERT_TRUE(m_trackerObject->SetTrackingDistance(kId, 200, T::eTrackingValueCurrent));
    ASSERT_TRUE(m_trackerObject->SetTrackingPitchAngle(kId, 60, T::eTrackingValueCurrent));
    EXPECT_NEAR(200, r.m_current[Tracker::eDistance], 1e-9) << "without fixed height the distance stays";
    EXPECT_NEAR(100, r.m_current[Tracker::eHeight], 1e-9);
    EXPECT_NEAR(200 * std::sin(60 * M_PI / 180), r.m_current[Tracker::eGroundDistance], 1e-9);
    r.m_fixedHeight = true;
    // Height 100 is now held, so at pitch 0 the distance becomes 100 / cos 0 = 100.
    ASSERT_TRUE(m_trackerObject->SetTrackingPitchAngle(kId, 0, T::eTrackingValueCurrent));
    EXPECT_NEAR(100, r.m_current[Tracker::eHeight], 1e-9) << "with fixed height the height stays";
    EXPECT_NEAR(100, r.m_current[Tracker::eDistance], 1e-9);
    // Near 90 degrees the cosine approaches 0 and height over cosine grows without bound, so the
    // result is checked for being finite, not for a particular value.
    ASSERT_TRUE(m_trackerObject->SetTrackingPitchAngle(kId, 90, T::eTrackingValueCurrent));
    EXPECT_TRUE(std::isfinite(r.m_current[Tracker::eDistance])) << "looking level keeps a finite distance";
    ASSERT_TRUE(m_trackerObject->SetTrackingPitchAngle(kId, 60, T::eTrackingValueCurrent));
    ASSERT_TRUE(m_trackerObject->SetTrackingVerticalHeight(kId, 50, T::eTrackingValueCurrent));
    // The pitch of 60 is kept and the distance follows the new height: 50 / 0.5 = 100.
    EXPECT_NEAR(100, r.m_current[Tracker::eDistance], 1e-9);
}

TEST_F(PositionTrackerTest, SpeedBasedHeightPicksTheBandOfTheSpeedInKmPerHour)
{
    const pz::Vec4<double> bands(0, 30, 60, 90), heights(100, 200, 300, 400);
    struct Case {
        double mps;
        double want;
    };
    const std::vector<Case> cases = {
        {0, 100}, {8.3, 100}, {8.34, 200}, {16.6, 200}, {16.7, 300}, {25, 400}, {100, 400}, {-5, 100}, {kNaN, 100},
    };
    for (const Case& k : cases) {
        // 0 is none of the heights, so the first call has to change it and returns false. The
        // second call finds the height already in place and returns true.
        double h = 0, untouched = 7;
        EXPECT_FALSE(m_trackerObject->GetSpeedBasedHeight(k.mps, bands, heights, h, untouched)) << k.mps;
        EXPECT_EQ(k.want, h) << k.mps;
        EXPECT_EQ(7, untouched);
        EXPECT_TRUE(m_trackerObject->GetSpeedBasedHeight(k.mps, bands, heights, h, untouched)) << "unchanged height";
    }
}

TEST_F(PositionTrackerTest, AutoZoomThresholdsAndDemoFlags)
{
    double v = 0;
    EXPECT_TRUE(m_trackerObject->GetAutoZoomDistanceMetersToTurn(kId, v));
    EXPECT_EQ(100, v);
    // A threshold must be above 0; the refused values return false.
    EXPECT_FALSE(m_trackerObject->SetAutoZoomDistanceMetersToTurn(kId, 0));
    EXPECT_FALSE(m_trackerObject->SetAutoZoomDistanceMetersToTurn(kId, kNaN));
    EXPECT_TRUE(m_trackerObject->SetAutoZoomDistanceMetersToTurn(kId, 250));
    EXPECT_TRUE(m_trackerObject->GetAutoZoomDistanceMetersToTurn(kId, v));
    EXPECT_EQ(250, v);
    EXPECT_TRUE(m_trackerObject->GetAutoZoomTimeToTurnMSec(kId, v));
    EXPECT_EQ(8000, v);
    m_record->m_autoZoomTimeToTurn = 0;
    // A time threshold of 0 means there is none, so the getter reports false, as it does for an
    // unknown camera.
    EXPECT_FALSE(m_trackerObject->GetAutoZoomTimeToTurnMSec(kId, v));
    EXPECT_FALSE(m_trackerObject->GetAutoZoomTimeToTurnMSec(99, v));

    EXPECT_FALSE(m_trackerObject->IsTrackingModeDemo(kId));
    EXPECT_FALSE(m_trackerObject->IsTrackingModeDemo(99));
    m_record->m_demoDistance = true;
    EXPECT_TRUE(m_trackerObject->IsTrackingModeDemo(kId));
}

TEST_F(PositionTrackerTest, WithoutARouteValuesEaseTowardTheirTargets)
{
    Tracker::TRecord& r = *m_record;
    // All four bands hold the starting height, so no speed creates a height gap and the pitch
    // easing can be watched without a height easing stopping it.
    r.m_speedHeights = pz::Vec4<double>(110, 110, 110, 110); // the height stays
    Update(0, 0);
    EXPECT_EQ(1, r.m_followState) << "no turn zoom: still the starting follow state";
    ASSERT_TRUE(Easing(ICamera::TrackingEasingPitch)) << "pitch 0 eases toward the follow pitch 56";
    // Half of the default 1500 ms, so the pitch has covered the curve's value at 0.5 of the way
    // from 0 to 56.
    m_clock->Advance(750);
    Update(0, 0);
    const double f = EasingFunctions::tweenEasingFunction(0.5, ICameraView::EasingQuinticOut);
    EXPECT_NEAR(56 * f, r.m_current[Tracker::ePitch], 1e-9);
    // An easing that ends between two updates leaves a rest that the next easing takes up.
    Frames(3000, 0, 0);
    EXPECT_NEAR(56, r.m_current[Tracker::ePitch], 0.1);
    // Fixed height is on by default, so the pitch change was absorbed by the distance.
    EXPECT_NEAR(110, r.m_current[Tracker::eHeight], 1e-9);

    // Manual targets rule once auto zoom is off.
    r.m_autoZoomActive = false;
    // Closes the pitch gap first. A pitch easing and a distance easing stop each other under fixed
    // height, which would blur the distance checks below.
    r.m_current[Tracker::ePitch] = r.m_manualTarget[Tracker::ePitch];
    m_trackerObject->StopEasing(kId, ICamera::TrackingEasingAll);
    r.m_manualTarget[Tracker::eDistance] = r.m_current[Tracker::eDistance] + 1.0;
    Update(0, 0);
    EXPECT_FALSE(Easing(ICamera::TrackingEasingDistance)) << "1.0 m off: no easing";
    // The gap has to exceed a tolerance before an easing starts: 1.0 m is not enough, 1.2 m is.
    r.m_manualTarget[Tracker::eDistance] = r.m_current[Tracker::eDistance] + 1.2;
    Update(0, 0);
    EXPECT_TRUE(Easing(ICamera::TrackingEasingDistance)) << "1.2 m off";

    // Nothing without tracking or a record.
    r.m_trackingActive = false;
    const double pitch = r.m_current[Tracker::ePitch];
    // Leaves a clear gap to ease over, so an unchanged pitch shows that the update did nothing.
    r.m_manualTarget[Tracker::ePitch] = 10;
    m_clock->Advance(5000);
    Update(0, 0);
    EXPECT_EQ(pitch, r.m_current[Tracker::ePitch]);
    m_trackerObject->UpdateFollowDistanceAngles(99, 0, 0);
}

TEST_F(PositionTrackerTest, EasedHeadingsAcrossNorthStayWithinAFullCircle)
{
    // From 10 to 350 the short way is 20 degrees down through north, not 340 up. The raw easing
    // runs into negative values, which must be wrapped before they are stored.
    Tracker::TRecord& r = *m_record;
    r.m_speedHeights = pz::Vec4<double>(110, 110, 110, 110);
    r.m_current[Tracker::eHeading] = 10;
    r.m_followTarget[Tracker::eHeading] = 350;
    r.m_autoZoomEasing = ICameraView::EasingLinear;
    std::vector<double> seen;
    for (int i = 0; i < 45; ++i) {
        // The update comes before the clock step here, unlike in Frames, so entry i of seen
        // belongs to i * 100 ms after the easing began.
        Update(0, 0);
        seen.push_back(r.m_current[Tracker::eHeading]);
        m_clock->Advance(100);
    }
    for (double h : seen)
        EXPECT_TRUE(h >= 0 && h < 360) << h;
    // 1.2 s into the 1.5 s easing from 10 down to -10.
    EXPECT_NEAR(10 - 20 * 0.8 + 360, seen[12], 1e-9) << "the easing went on past north";
    EXPECT_NEAR(350, r.m_current[Tracker::eHeading], 0.1);
}

// A heading just short of 360 is within 0.1 of a target of 0: the easing settles like one that
// approaches from above, instead of restarting toward a gap too small to matter (and asking for a
// redraw on every update) until rounding reaches 360.
TEST_F(PositionTrackerTest, HeadingEasingTowardNorthSettles)
{
    Tracker::TRecord& r = *m_record;
    r.m_speedHeights = pz::Vec4<double>(110, 110, 110, 110);
    // With pitch already on target and the height bands at 110, heading is the one value left to
    // ease, so the final check for any easing speaks for it.
    r.m_current[Tracker::ePitch] = r.m_followTarget[Tracker::ePitch];
    r.m_autoZoomEasing = ICameraView::EasingLinear;
    r.m_current[Tracker::eHeading] = 350;
    r.m_followTarget[Tracker::eHeading] = 0;
    // Four times the default easing length, enough for a leftover gap to be taken up by further
    // easings.
    Frames(6000, 0, 0);
    // Measured along the shorter arc: 359.95 is 0.05 away from 0, while a plain difference would
    // be nearly 360.
    EXPECT_LT(std::fabs(CameraUtils::GetShortestTurnRotationAngle180(r.m_current[Tracker::eHeading], 0)), 0.1);
    EXPECT_FALSE(Easing(ICamera::TrackingEasingAny)) << r.m_current[Tracker::eHeading];
}

TEST_F(PositionTrackerTest, DemoHeadingTargetsAreAlwaysApplied)
{
    Tracker::TRecord& r = *m_record;
    r.m_demoHeading = true;
    m_clock->Advance(2000); // a calendar second that is a multiple of 3
    // The demo picks targets in such seconds, and the clock then stands still, so each pass of the
    // loop gets a pick.
    ASSERT_EQ(0u, CameraUtils::GetTime() / 1000 % 3);
    int applied = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Seeding twice with the same value predicts the update's pick. This holds as long as the
        // heading pick is the first random number the update draws.
        std::srand(seed);
        const int expected = std::rand() % 360 - 180;
        std::srand(seed);
        // No valid target is negative, so a leftover -1 reveals a pick that was not applied.
        r.m_followTarget[Tracker::eHeading] = -1;
        r.m_easingStartTime[Tracker::eHeading] = 0;
        Update(0, 0);
        EXPECT_FALSE(r.m_autoZoomActive || r.m_autoRotationActive);
        // Picks run from -180 to 179 and are stored wrapped: -30 becomes 330. Unwrapped, the
        // negative half would fail the setters' range check.
        EXPECT_NEAR(expected < 0 ? expected + 360 : expected, r.m_followTarget[Tracker::eHeading], 1e-9) << seed;
        applied += r.m_followTarget[Tracker::eHeading] >= 0 ? 1 : 0;
    }
    EXPECT_EQ(20, applied);
}

TEST_F(PositionTrackerTest, AutoRotationTurnsThirtyDegreesPerSecond)
{
    Tracker::TRecord& r = *m_record;
    // Heading and target start equal, so the 30 degrees after one second come from the rotation
    // alone and not from an easing.
    r.m_current[Tracker::eHeading] = 100;
    r.m_followTarget[Tracker::eHeading] = 100;
    EXPECT_TRUE(m_trackerObject->SetAutoTrackRotationActive(kId, true, 0));
    m_clock->Advance(1000);
    Update(0, 0);
    EXPECT_NEAR(130, r.m_current[Tracker::eHeading], 1e-9);
    // Switching off with a duration eases back to the target.
    EXPECT_TRUE(m_trackerObject->SetAutoTrackRotationActive(kId, false, 600));
    EXPECT_EQ(600, r.m_easingDuration[Tracker::eHeading]);
    // Halfway through the 600 ms, so the heading must lie strictly between the rotated 130 and the
    // target 100.
    Frames(300, 0, 0);
    const double half = r.m_current[Tracker::eHeading];
    EXPECT_TRUE(half > 100 && half < 130) << half;
    Frames(3000, 0, 0);
    EXPECT_NEAR(100, r.m_current[Tracker::eHeading], 0.1);
    EXPECT_FALSE(m_trackerObject->SetAutoTrackRotationActive(99, true, 0));
}

// The heading easing that the follow update restarts toward its target must not cost the
// rotation the time since the update before, however far apart the updates come.
TEST_F(PositionTrackerTest, AutoRotationKeepsItsRateAcrossHeadingEasingRestarts)
{
    // The step sizes run from a usual frame time to a full second. Six seconds span several
    // default heading easings, so restarts fall within each run.
    for (const int stepMs : {16, 100, 1000}) {
        Tracker::TRecord& r = *m_record;
        r.m_current[Tracker::eHeading] = 100;
        r.m_followTarget[Tracker::eHeading] = 100;
        // Stops any heading easing left from the previous step size, so each run begins from the
        // same state.
        r.m_easingStartTime[Tracker::eHeading] = 0;
        ASSERT_TRUE(m_trackerObject->SetAutoTrackRotationActive(kId, true, 0));
        for (int t = 0; t < 6000; t += stepMs) {
            m_clock->Advance(stepMs);
            Update(0, 0);
        }
        // The integer division gives the number of updates, and 30 degrees per second is 0.03 per
        // millisecond. All three steps divide 6000 evenly, so each run turns 180 degrees, from 100
        // to 280.
        const double turned = (6000 / stepMs) * stepMs * 0.03; // 180 degrees in 6 s
        EXPECT_NEAR(std::fmod(100 + turned, 360.0), r.m_current[Tracker::eHeading], 1e-6) << stepMs;
        ASSERT_TRUE(m_trackerObject->SetAutoTrackRotationActive(kId, false, 0));
    }
}

// A time to turn beyond the range of a millisecond count: the turn's pitch easing lasts as long
// as it can instead of a duration wrapped to some other value.
TEST_F(PositionTrackerTest, HugeTimeToTheTurnKeepsTheLongestPitchEasing)
{
    Tracker::TRecord& r = *m_record;
    // The threshold must exceed the 1e12 ms to the turn, or the turn would be out of range and no
    // turn easing would start.
    r.m_autoZoomTimeToTurn = 1e15;
    Update(1e9, 1); // 1e12 ms away, within the threshold
    EXPECT_EQ(2, r.m_followState);
    // 1e12 ms does not fit an int, so the duration is capped at the largest int, which a double
    // holds exactly.
    EXPECT_EQ(double(std::numeric_limits<int>::max()), r.m_easingDuration[Tracker::ePitch]);
}

// Follow states seen here: 1 at the start, 2 zoomed in for a turn, 3 zooming out, and 0 for
// following afterwards. m_followStateFlag is set in state 2 once the turn has been passed and
// cleared on leaving it.
TEST_F(PositionTrackerTest, TurnStatesGoFromZoomedInToZoomingOutAndBack)
{
    Tracker::TRecord& r = *m_record;
    r.m_speedHeights = pz::Vec4<double>(110, 150, 110, 110);
    // 20 m/s is 72 km/h, far below 1000, so speed alone picks the first height of 110. A height
    // target of 150 can then come only from the turn zoom.
    r.m_speedThresholds = pz::Vec4<double>(0, 1000, 2000, 3000);
    // 300 m at 20 m/s is 15 s away: outside the range.
    Update(300, 20);
    EXPECT_EQ(1, r.m_followState) << "the starting follow state";
    m_clock->Advance(2000);
    Update(150, 20); // 7.5 s away
    EXPECT_EQ(2, r.m_followState);
    EXPECT_EQ(150, r.m_followTarget[Tracker::eHeight]) << "the second speed height when larger";
    EXPECT_FALSE(r.m_followStateFlag);
    m_clock->Advance(1000);
    Update(100, 20);
    EXPECT_FALSE(r.m_followStateFlag);
    m_clock->Advance(1000);
    // The distance had been falling from 150 to 100, so a jump to 900 means the next turn is now
    // being measured. The zoom is held for a while instead of ending at once.
    Update(900, 20); // the distance grew: the turn was passed
    EXPECT_TRUE(r.m_followStateFlag);
    EXPECT_EQ(2, r.m_followState);
    m_clock->Advance(1000);
    Update(900, 20); // only 1 s after passing
    EXPECT_EQ(2, r.m_followState);
    m_clock->Advance(1500);
    // The next turn is out of range in both updates after the pass; what differs is the time since
    // passing, with 1 s too short and 2.5 s enough.
    Update(900, 20); // 45 s away, 2.5 s after passing
    EXPECT_EQ(3, r.m_followState);
    EXPECT_FALSE(r.m_followStateFlag);
    EXPECT_TRUE(Easing(ICamera::TrackingEasingPitch));
    m_clock->Advance(1600);
    Update(900, 20);
    EXPECT_EQ(0, r.m_followState);

    // A fixed map orientation zooms for no turn.
    m_trackerObject->SetMapOrientation(qor::EFollowPositionMapRotationFixed, 0.0, false);
    m_clock->Advance(5000);
    // 100 m at 20 m/s is 5 s away and would normally bring state 2, so the fixed orientation is
    // what keeps the state at 0.
    Update(100, 20);
    EXPECT_EQ(0, r.m_followState);
}

TEST_F(PositionTrackerTest, EasingsNotifyTheCameraOncePerEasingCameraId)
{
    std::vector<int> told;
    m_trackerObject->m_notifyCamera = [&](int id) { told.push_back(id); };
    // The pitch gap from 0 to 56 starts an easing on camera 3, which accounts for the single
    // notification.
    Update(0, 0);
    EXPECT_EQ(std::vector<int>{kId}, told);
    told.clear();
    ASSERT_NE(nullptr, m_trackerObject->StartTrackingCamera(6));
    m_trackerObject->StartEasing(6, 1000, ICamera::TrackingEasingHeading);
    ASSERT_NE(nullptr, m_trackerObject->StartTrackingCamera(7));
    m_trackerObject->StartEasing(7, 1000, ICamera::TrackingEasingHeading);
    // Cameras 3, 6 and 7 now have easings running. 3 and 6 each cause a call, both with the id
    // passed to the update, while 7 lies outside the scanned ids.
    Update(0, 0);
    EXPECT_EQ((std::vector<int>{kId, kId}), told) << "ids 0 to 6 only, each telling the given camera";
}

} // namespace MapSceneObjectImpl_test
} // namespace

// The matcher's state records: their layout and initial values, the trust level, the timing of
// output steps, jumps and turning around, the match state's transitions, the tuning constants of
// the three modes and the road importance classes.
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MapUtils.h>
#include <EventSource/MapMatching/MatchState.h>

#include "LinkFixture.h"
#include "support/VtableSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {
namespace MatchState_test {

using namespace esm::mm;
namespace dt = esm::datatypes;
using linktest::Pos;

// All bits set stands for no link. It is the initial link id and the one Clear puts back.
constexpr uint64 kNoLink = ~uint64(0);

// Measures the byte offset on a live object, which also works for types where offsetof is not
// guaranteed. The member must belong to s itself, otherwise the difference means nothing.
template <class S, class M> std::ptrdiff_t Offset(const S& s, const M& member)
{
    return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&s);
}

// The offsets must be listed in the intended order. Strict growth catches two swapped fields, but
// not a changed size or a new field between them. The number in the message is the position in the
// list, counted from 0.
void ExpectIncreasing(const std::vector<std::ptrdiff_t>& offsets, const char* what)
{
    for (size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_LT(offsets[i - 1], offsets[i]) << what << " field " << i;
    }
}

TEST(MatchRecords, FieldsInTheirOrder)
{
    const MMInput in;
    ExpectIncreasing({Offset(in, in.m_time), Offset(in, in.m_pos), Offset(in, in.m_horizontalAccuracy),
                      Offset(in, in.m_altitude), Offset(in, in.m_speed), Offset(in, in.m_speedAccuracy),
                      Offset(in, in.m_course), Offset(in, in.m_courseAccuracy), Offset(in, in.m_provider),
                      Offset(in, in.m_fixQuality)},
                     "MMInput");
    const RawState r;
    ExpectIncreasing({Offset(r, r.m_time), Offset(r, r.m_updateTime), Offset(r, r.m_dt), Offset(r, r.m_updateDt),
                      Offset(r, r.m_avgUpdateDt), Offset(r, r.m_pos), Offset(r, r.m_horizontalAccuracy),
                      Offset(r, r.m_altitude), Offset(r, r.m_speed), Offset(r, r.m_speedAccuracy),
                      Offset(r, r.m_course), Offset(r, r.m_courseAccuracy), Offset(r, r.m_inCarMount),
                      Offset(r, r.m_trustLevel), Offset(r, r.m_fixQuality), Offset(r, r.m_provider)},
                     "RawState");
    const MatchState m;
    ExpectIncreasing({Offset(m, m.m_lastRawPos), Offset(m, m.m_refPos), Offset(m, m.m_refCourse),
                      Offset(m, m.m_matchedPoint), Offset(m, m.m_matchedCourse), Offset(m, m.m_linkProgress),
                      Offset(m, m.m_routeProgress), Offset(m, m.m_routeSegment), Offset(m, m.m_polylineSegment),
                      Offset(m, m.m_footPoint), Offset(m, m.m_footAzimuth), Offset(m, m.m_linkId),
                      Offset(m, m.m_footForward), Offset(m, m.m_reportedRouteLink)},
                     "MatchState");
    const SmoothingData s;
    ExpectIncreasing({Offset(s, s.m_pos), Offset(s, s.m_speed), Offset(s, s.m_course)}, "SmoothingData");
}

TEST(MatchRecords, InitialValues)
{
    const RawState r;
    // Both clocks start at -0.05, so a first step at 100.0 sees a gap of 100.05 s. That is long
    // enough to count as a restart, and the first step of a drive gives no output.
    EXPECT_EQ(r.m_time, -0.05);
    EXPECT_EQ(r.m_updateTime, -0.05);
    EXPECT_EQ(r.m_dt, 0.0f);
    EXPECT_EQ(r.m_updateDt, 0.0f);
    EXPECT_EQ(r.m_avgUpdateDt, 0.0f);
    // The position is not valid until a fix is stored, and IsJump relies on this.
    EXPECT_FALSE(r.CoordinatesValid());
    EXPECT_EQ(r.m_horizontalAccuracy, 5.0f);
    EXPECT_EQ(r.m_altitude, 0.0f);
    EXPECT_EQ(r.m_speed, 0.0f);
    EXPECT_EQ(r.m_speedAccuracy, 2.0f);
    EXPECT_EQ(r.m_course, 0.0f);
    // A course accuracy of a full turn: the course says nothing yet.
    EXPECT_EQ(r.m_courseAccuracy, 6.2831855f);
    EXPECT_FALSE(r.IsInCarMount());
    EXPECT_EQ(r.GetPositionDirectionTrusted(), 0);
    EXPECT_EQ(r.m_fixQuality, dt::FQ_Unknown);
    EXPECT_EQ(r.m_provider, dt::LP_Unknown);

    const MatchState m;
    EXPECT_FALSE(m.m_lastRawPos.CoordinatesValid());
    EXPECT_FALSE(m.m_refPos.CoordinatesValid());
    EXPECT_EQ(m.m_refCourse, 0.0f);
    EXPECT_FALSE(m.m_matchedPoint.CoordinatesValid());
    // The matched point carries a link id of its own beside m_linkId, and both start without a
    // link.
    EXPECT_EQ(m.m_matchedPoint.m_linkId, kNoLink);
    EXPECT_TRUE(m.m_matchedPoint.m_forward);
    EXPECT_EQ(m.m_matchedCourse, 0.0f);
    // -1 is outside the range of 0 to 100 percent, so it cannot be mistaken for the start of a
    // link.
    EXPECT_EQ(m.m_linkProgress, -1.0f);
    EXPECT_EQ(m.m_routeProgress, -1.0f);
    // The route segment starts at -4. ResetState sets -5 and SetState sets 0, so these states stay
    // distinguishable.
    EXPECT_EQ(m.m_routeSegment, -4);
    EXPECT_EQ(m.m_polylineSegment, -1);
    EXPECT_FALSE(m.m_footPoint.CoordinatesValid());
    EXPECT_EQ(m.m_footAzimuth, 0.0f);
    EXPECT_EQ(m.m_linkId, kNoLink);
    EXPECT_TRUE(m.m_footForward);
    EXPECT_EQ(m.m_reportedRouteLink, -4);
}

// ---- Trust ----

TEST(RawStateTrust, RisesWithAccuracySpeedAndCourseAndNeverFalls)
{
    // Level 1 needs an accuracy of about 50 m, or up to 99 m while moving: 60 m is refused
    // standing but accepted at speed 1. Level 2 needs a course on top, and once level 1 is reached
    // the accuracy no longer matters for it: 500 m with course 0.7 still lifts 1 to 2. A course of
    // 0.000001 counts as none.
    struct TFix {
        float accuracy, speed, course;
        int level;
    };
    struct TCase {
        const char* name;
        std::vector<TFix> fixes;
    };
    const TCase cases[] = {
        {"poor fix standing, then moving, then with a course, then poorer",
         {{60, 0, 0, 0}, {60, 1, 0, 1}, {60, 1, 0.5f, 2}, {120, 0, 0, 2}}},
        {"above 99 m nothing, whatever it shows", {{99.5f, 5, 1, 0}, {150, 30, 2, 0}}},
        {"99 m standing still, then 50.5 m standing", {{99, 0, 0, 0}, {50.5f, 0, 0, 1}}},
        {"a good fix with a course: both at once", {{10, 0, 0.3f, 2}}},
        {"a good fix without a course, then a poor one with a course", {{10, 0, 0, 1}, {500, 0, 0.7f, 2}}},
        {"level 1 stays through poor fixes", {{20, 0, 0, 1}, {200, 0, 0, 1}, {99.9f, 0, 0.000001f, 1}}},
    };
    for (const TCase& c : cases) {
        // One state lives through all fixes of a case, so a poor fix after a good one shows
        // whether the level is kept.
        RawState r;
        // Times unlike the initial ones, so that any write to them by From is noticed.
        r.m_time = 12.0;
        r.m_updateTime = 13.0;
        for (size_t i = 0; i < c.fixes.size(); ++i) {
            const TFix& f = c.fixes[i];
            // The order is accuracy, altitude, speed, speed accuracy, course, course accuracy. The
            // neighbouring floats are given different values, so a swap fails the checks below.
            r.From(Pos(i * 10.0), f.accuracy, 500.0f, f.speed, 0.5f, f.course, 0.2f, dt::FQ_Quality2,
                   dt::LP_Provider1);
            EXPECT_EQ(r.GetPositionDirectionTrusted(), f.level) << c.name << " fix " << i;
            EXPECT_EQ(r.IsPositionTrusted(), f.level != 0) << c.name << " fix " << i;
        }
        // The fix is stored, the times are not touched.
        const TFix& last = c.fixes.back();
        EXPECT_EQ(r.m_pos, Pos((c.fixes.size() - 1) * 10.0)) << c.name;
        EXPECT_EQ(r.m_horizontalAccuracy, last.accuracy) << c.name;
        EXPECT_EQ(r.m_altitude, 500.0f) << c.name;
        EXPECT_EQ(r.m_speed, last.speed) << c.name;
        EXPECT_EQ(r.m_speedAccuracy, 0.5f) << c.name;
        EXPECT_EQ(r.m_course, last.course) << c.name;
        EXPECT_EQ(r.m_courseAccuracy, 0.2f) << c.name;
        EXPECT_EQ(r.m_fixQuality, dt::FQ_Quality2) << c.name;
        EXPECT_EQ(r.m_provider, dt::LP_Provider1) << c.name;
        EXPECT_EQ(r.m_time, 12.0) << c.name;
        EXPECT_EQ(r.m_updateTime, 13.0) << c.name;
    }
}

TEST(RawStateTrust, AssessedFromTheStoredFields)
{
    RawState r;
    r.m_horizontalAccuracy = 70.0f;
    // 70 m while standing still is not enough for any level.
    r.AssessMatchTrust();
    EXPECT_EQ(r.GetPositionDirectionTrusted(), 0);
    r.m_speed = 2.0f;
    r.m_course = 1.0f;
    // Speed and course together lift the level from 0 straight to 2, with no stop at 1 in between.
    r.AssessMatchTrust();
    EXPECT_EQ(r.GetPositionDirectionTrusted(), 2);
    r.SetMountInfo(true);
    EXPECT_TRUE(r.IsInCarMount());
}

// ---- Timing ----

struct TStep {
    // One call and the state expected after it. The fix time and interval follow new fixes only;
    // the update time and interval follow each accepted step of either kind.
    double time;
    bool newRaw;
    bool result;
    double fixTime, updateTime;
    float fixInterval, updateInterval, average;
};

void RunSteps(const char* name, const std::vector<TStep>& steps)
{
    // The state is carried from step to step, so each row depends on those before it and their
    // order matters.
    RawState r;
    for (size_t i = 0; i < steps.size(); ++i) {
        const TStep& s = steps[i];
        // 0.033 s is the minimum period. The result is true when the step counts for output.
        EXPECT_EQ(r.UpdateTimestamp(s.time, 0.033, s.newRaw), s.result) << name << " step " << i;
        EXPECT_DOUBLE_EQ(r.m_time, s.fixTime) << name << " step " << i;
        EXPECT_DOUBLE_EQ(r.m_updateTime, s.updateTime) << name << " step " << i;
        EXPECT_NEAR(r.m_dt, s.fixInterval, 1e-5) << name << " step " << i;
        EXPECT_NEAR(r.m_updateDt, s.updateInterval, 1e-5) << name << " step " << i;
        // The average takes the first interval as it is, then a tenth of the new one and nine
        // tenths of the old. Steps that return false leave it alone.
        EXPECT_NEAR(r.m_avgUpdateDt, s.average, 1e-5) << name << " step " << i;
    }
}

// Because the rejected fix at 100.05 leaves the clocks at 100.04, the next one at 100.14 measures
// 0.1 s and not 0.09. The average goes from 0.04 to 0.046, is kept over the long gap and ends at
// 0.0514.
TEST(RawStateTiming, NewFixes)
{
    RunSteps("new fixes", {
                              // The first fix only starts the timing.
                              {100.0, true, false, 100.0, 100.0, 100.05f, 100.05f, 0},
                              {100.04, true, true, 100.04, 100.04, 0.04f, 0.04f, 0.04f},
                              // 0.01 s after the last: both intervals cleared, the fix time kept.
                              {100.05, true, false, 100.04, 100.04, 0, 0, 0.04f},
                              {100.14, true, true, 100.14, 100.14, 0.1f, 0.1f, 0.1f * 0.1f + 0.9f * 0.04f},
                              // A gap of 10.5 s restarts the timing, the next fix counts again.
                              {110.64, true, false, 110.64, 110.64, 10.5f, 10.5f, 0.046f},
                              {110.74, true, true, 110.74, 110.74, 0.1f, 0.1f, 0.1f * 0.1f + 0.9f * 0.046f},
                          });
}

// Without a fix the fix time stays at -0.05 and its interval at 0, while the update clock runs on
// its own. The average goes 0.1, then 0.02 + 0.09 = 0.11, and survives the restart after 10.7 s.
TEST(RawStateTiming, StepsWithoutNewFixes)
{
    RunSteps("steps", {
                          {50.0, false, false, -0.05, 50.0, 0, 50.05f, 0},
                          // Closer than the minimum period to the last step.
                          {50.02, false, false, -0.05, 50.0, 0, 0, 0},
                          {50.1, false, true, -0.05, 50.1, 0, 0.1f, 0.1f},
                          {50.3, false, true, -0.05, 50.3, 0, 0.2f, 0.1f * 0.2f + 0.9f * 0.1f},
                          {61.0, false, false, -0.05, 61.0, 0, 10.7f, 0.11f},
                      });
}

// A new fix is measured against the last fix, not against the step in between. At 100.17 the step
// is only 0.02 s old, below the minimum period, yet the fix is accepted, and 0.07 s becomes the
// update interval too. The average goes from 0.095 to 0.0925.
TEST(RawStateTiming, AFixSoonAfterAStepTakesTheFixInterval)
{
    RunSteps("mixed", {
                          {100.0, true, false, 100.0, 100.0, 100.05f, 100.05f, 0},
                          {100.1, true, true, 100.1, 100.1, 0.1f, 0.1f, 0.1f},
                          {100.15, false, true, 100.1, 100.15, 0.1f, 0.05f, 0.1f * 0.05f + 0.9f * 0.1f},
                          // 0.02 s after the step but 0.07 s after the last fix.
                          {100.17, true, true, 100.17, 100.17, 0.07f, 0.07f, 0.1f * 0.07f + 0.9f * 0.095f},
                      });
}

// ---- Jumps and turning around ----

TEST(RawStateMotion, JumpByDistanceOrTime)
{
    RawState r;
    r.m_pos = Pos(0);
    r.m_updateTime = 100.0;
    // Either limit alone makes a jump: about 100 m, or more than 5 s in either direction. Exactly
    // 5 s is still no jump, and 95.0 with 50 m stays within both.
    struct TCase {
        double time, north;
        bool jump;
    };
    const TCase cases[] = {
        {100.0, 0, false}, {100.0, 99, false}, {100.0, 101, true}, {105.0, 0, false},
        {105.1, 0, true},  {94.9, 0, true},    {95.0, 50, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(r.IsJump(c.time, Pos(c.north)), c.jump) << c.time << " " << c.north;
    }
    RawState none;
    // The time equals the initial update time, so the missing position alone makes this a jump.
    EXPECT_TRUE(none.IsJump(-0.05, Pos(0))) << "no raw position yet";
}

TEST(RawStateMotion, TurnedAround)
{
    // A turn needs a slow speed on at least one side, a course on both sides and a swing of more
    // than 1.5708 between them. 1.7 - 0.2 = 1.5 is too little, 1.8 - 0.2 = 1.6 is enough. A
    // matched course other than 0 must differ by more than a right angle as well, with the same
    // wrapping: 1.9 against 6.2 is 1.98 apart and counts.
    struct TCase {
        float speed, course, previousSpeed, previousCourse, matchedCourse;
        bool turned;
    };
    const TCase cases[] = {
        // Both fast: never.
        {4, 0.2f, 3.5f, 3.0f, 0, false},
        {4, 0.2f, 3.5f, 3.0f, 3.1f, false},
        {1, 0.2f, 1, 3.0f, 0, true},
        // One slow is enough.
        {3.5f, 0.2f, 1, 3.0f, 0, true},
        {1, 0.2f, 3.5f, 3.0f, 0, true},
        // No course on either side.
        {1, 0, 1, 3.0f, 0, false},
        {1, 0.2f, 1, 0.00001f, 0, false},
        // The swing must exceed a right angle.
        {1, 0.2f, 1, 1.7f, 0, false},
        {1, 0.2f, 1, 1.8f, 0, true},
        // Across north: 6.0 - 0.2 wraps to -0.48, 1.4 - 6.1 wraps to 1.58.
        {1, 0.2f, 1, 6.0f, 0, false},
        {1, 6.1f, 1, 1.4f, 0, true},
        // Against the matched course as well.
        {1, 0.2f, 1, 3.0f, 0.3f, false},
        {1, 0.2f, 1, 3.0f, 3.2f, true},
        {1, 0.2f, 1, 3.0f, 6.2f, false},
        {1, 6.2f, 1, 3.0f, 1.9f, true},
    };
    for (const TCase& c : cases) {
        RawState r;
        r.m_speed = c.speed;
        r.m_course = c.course;
        EXPECT_EQ(r.VehicleTurnedAround(c.previousSpeed, c.previousCourse, c.matchedCourse), c.turned)
            << c.speed << " " << c.course << " " << c.previousSpeed << " " << c.previousCourse << " "
            << c.matchedCourse;
    }
}

// ---- The match state ----

// Every field away from its initial value, to see which ones an operation touches.
MatchState Marked()
{
    // Similar fields get different values, such as link 33 in the matched point and 44 in
    // m_linkId, so a value written to the wrong field is noticed too.
    MatchState m;
    m.m_lastRawPos = Pos(1);
    m.m_refPos = Pos(2);
    m.m_refCourse = 0.5f;
    m.m_matchedPoint = TLatLonEx(Pos(3), 33, false);
    m.m_matchedCourse = 0.6f;
    m.m_linkProgress = 40.0f;
    m.m_routeProgress = 60.0f;
    m.m_routeSegment = 7;
    m.m_polylineSegment = 2;
    m.m_footPoint = Pos(4);
    m.m_footAzimuth = 0.7f;
    m.m_linkId = 44;
    m.m_footForward = false;
    m.m_reportedRouteLink = 6;
    return m;
}

void ExpectMatchState(const MatchState& m, const MatchState& e, const char* what)
{
    EXPECT_EQ(m.m_lastRawPos, e.m_lastRawPos) << what;
    EXPECT_EQ(m.m_refPos, e.m_refPos) << what;
    EXPECT_EQ(m.m_refCourse, e.m_refCourse) << what;
    EXPECT_EQ(m.m_matchedPoint, e.m_matchedPoint) << what;
    // Link id and direction are compared on their own, so the result does not depend on whether
    // point equality includes them.
    EXPECT_EQ(m.m_matchedPoint.m_linkId, e.m_matchedPoint.m_linkId) << what;
    EXPECT_EQ(m.m_matchedPoint.m_forward, e.m_matchedPoint.m_forward) << what;
    EXPECT_EQ(m.m_matchedCourse, e.m_matchedCourse) << what;
    EXPECT_EQ(m.m_linkProgress, e.m_linkProgress) << what;
    EXPECT_EQ(m.m_routeProgress, e.m_routeProgress) << what;
    EXPECT_EQ(m.m_routeSegment, e.m_routeSegment) << what;
    EXPECT_EQ(m.m_polylineSegment, e.m_polylineSegment) << what;
    EXPECT_EQ(m.m_footPoint, e.m_footPoint) << what;
    EXPECT_EQ(m.m_footAzimuth, e.m_footAzimuth) << what;
    EXPECT_EQ(m.m_linkId, e.m_linkId) << what;
    EXPECT_EQ(m.m_footForward, e.m_footForward) << what;
    EXPECT_EQ(m.m_reportedRouteLink, e.m_reportedRouteLink) << what;
}

TEST(MatchStateTransitions, ClearResetAndSetTouchOnlyTheirFields)
{
    MatchState cleared = Marked();
    // Clear makes the given position both reference and matched point, without a link, and sets
    // both courses. The progress values, the foot point and the reported route link keep their old
    // contents, so they may still describe the earlier match.
    cleared.Clear(Pos(9), 2.5f);
    // The expected state starts from the same marked values, so each field not changed below must
    // come through untouched.
    MatchState e = Marked();
    e.m_refPos = Pos(9);
    e.m_matchedPoint = TLatLonEx(Pos(9), kNoLink, true);
    e.m_linkId = kNoLink;
    e.m_routeSegment = -4;
    e.m_refCourse = e.m_matchedCourse = 2.5f;
    ExpectMatchState(cleared, e, "Clear");

    MatchState reset = Marked();
    // ResetState empties the two positions and the link progress but keeps m_linkId, the courses
    // and the route progress. The kept link id is what sets it apart from Clear.
    reset.ResetState();
    e = Marked();
    e.m_refPos = TLatLon();
    e.m_matchedPoint = TLatLonEx();
    e.m_linkProgress = -1.0f;
    e.m_routeSegment = -5;
    ExpectMatchState(reset, e, "ResetState");

    MatchState set = Marked();
    // SetState puts the link only into m_linkId and m_footForward; the matched point is emptied
    // and has no link. Route progress starts again at 0, while the link progress stays at its old
    // 40.
    set.SetState(77, true);
    e = Marked();
    e.m_refPos = TLatLon();
    e.m_matchedPoint = TLatLonEx();
    e.m_linkId = 77;
    e.m_footForward = true;
    e.m_routeProgress = 0.0f;
    e.m_routeSegment = 0;
    ExpectMatchState(set, e, "SetState");
}

// The route segment always takes the new index. The reported one takes it too, unless it already
// holds -1 or -3, which then stay: from -1, index 5 leaves -1, while from -2 it becomes 5. A -1
// arriving over 0 is stored and stays from then on. Clear does not release it, as it leaves this
// field alone.
TEST(MatchStateTransitions, ReportedIndexKeepsMinusOneAndMinusThree)
{
    struct TCase {
        int reported, index, expected;
    };
    const TCase cases[] = {
        {-4, 3, 3}, {6, -5, -5}, {-1, 5, -1}, {-3, 5, -3}, {-2, 5, 5}, {0, -1, -1}, {-5, -3, -3},
    };
    for (const TCase& c : cases) {
        MatchState m;
        m.m_reportedRouteLink = c.reported;
        m.SetSegmentIndexPUp(c.index);
        EXPECT_EQ(m.m_routeSegment, c.index) << c.reported << " " << c.index;
        EXPECT_EQ(m.m_reportedRouteLink, c.expected) << c.reported << " " << c.index;
    }
}

class MatchInfoTest : public linktest::LinkTest {};

TEST_F(MatchInfoTest, FootOnTheMatchedLinkFromItsShape)
{
    // Eastwards in two segments of 100 m; the vehicle 30 m into the second, 4 m north of it,
    // driving against the geometry.
    const pz::shared_ptr<TLink> link = linktest::Shared(linktest::Link({{0, 0}, {0, 100}, {0, 200}}, 3, 0, {}, {}, 5));
    MatchState m;
    // Link id and direction are set here and must appear in m_linkId and m_footForward after the
    // update.
    m.m_matchedPoint = TLatLonEx(Pos(4, 130), 5, false);
    m.m_matchedCourse = 4.712389f;
    m.UpdateMatchInfo(link, 15.0f);
    EXPECT_EQ(m.m_linkId, 5u);
    EXPECT_FALSE(m.m_footForward);
    // 100 m of the first segment and 30 m of the second make 130 of 200 m, or 65 percent. The
    // tolerance matters: the vehicle's own distances to the segment ends, 4 m off the line, would
    // give about 65.08, so the share must come from the foot point. It is counted along the
    // geometry even though the vehicle drives against it.
    EXPECT_NEAR(m.m_linkProgress, 65.0f, 0.01f);
    // Segments count from 0, so this is the second one.
    EXPECT_EQ(m.m_polylineSegment, 1);
    EXPECT_LT(m.m_footPoint.DistanceTo(Pos(0, 130)), 0.01f);
    // The geometry runs east; against it the foot faces west.
    EXPECT_NEAR(m.m_footAzimuth, 4.712389f, 1e-3f);
}

// ---- Tuning constants and road importance ----

class MatchConstantsTest : public qortest::PlatformTest {};

TEST_F(MatchConstantsTest, OneSetPerModeWithItsExactValues)
{
    struct TCase {
        int mode;
        const char* set;
        float minSpline, onRoute, offRoute, noReplan, noReplanStartDist, noReplanStartTime, snap;
    };
    // Mode 1 gets the pedestrian set and mode 2 the bike set. The other modes tried, -1 among
    // them, fall back to the car set, so an unexpected mode still yields usable constants.
    const TCase cases[] = {
        {4, "car", 1200.0f, 0.6f, 0.75f, 15.0f, 15.0f, 5.0f, 50.0f},
        {8, "car", 1200.0f, 0.6f, 0.75f, 15.0f, 15.0f, 5.0f, 50.0f},
        {0, "car", 1200.0f, 0.6f, 0.75f, 15.0f, 15.0f, 5.0f, 50.0f},
        {3, "car", 1200.0f, 0.6f, 0.75f, 15.0f, 15.0f, 5.0f, 50.0f},
        {-1, "car", 1200.0f, 0.6f, 0.75f, 15.0f, 15.0f, 5.0f, 50.0f},
        {2, "bike", 200.0f, 0.75f, 0.5f, 7.5f, 15.0f, 5.0f, 10.0f},
        {1, "pedestrian", 200.0f, 0.75f, 0.25f, 25.0f, 15.0f, 5.0f, 0.0f},
    };
    for (const TCase& c : cases) {
        const auto mode = static_cast<esm::datatypes::ETransportMode>(c.mode);
        // k stays alive until the end of the round, so the object built later cannot reuse its
        // address and the comparison of pointers is meaningful.
        const pz::shared_ptr<IMatchConstants> k = MapMatching::BuildProfileConstants(mode);
        // A null result ends the test here, before the calls below go through the pointer.
        ASSERT_TRUE(k) << c.mode;
        // As a std::string, == compares the characters; on two plain char pointers it would
        // compare addresses.
        const std::string set = c.set;
        // The three casts are checked for failure as well as success, so the object must belong to
        // exactly the named set and to neither of the others.
        EXPECT_EQ(dynamic_cast<const CarMatchConstants*>(k.get()) != nullptr, set == "car") << c.mode;
        EXPECT_EQ(dynamic_cast<const BikeMatchConstants*>(k.get()) != nullptr, set == "bike") << c.mode;
        EXPECT_EQ(dynamic_cast<const PedestrianMatchConstants*>(k.get()) != nullptr, set == "pedestrian") << c.mode;
        // The floats are compared exactly, which works because the getters must return these
        // constants and not computed values.
        EXPECT_EQ(k->GetMinSplineLengthM(), c.minSpline) << c.mode;
        EXPECT_EQ(k->GetOnRouteMultiplier(), c.onRoute) << c.mode;
        EXPECT_EQ(k->GetOffRoutePenalty(), c.offRoute) << c.mode;
        EXPECT_EQ(k->GetNoReplanDistM(), c.noReplan) << c.mode;
        EXPECT_EQ(k->GetNoReplanAfterStartDistM(), c.noReplanStartDist) << c.mode;
        EXPECT_EQ(k->GetNoReplanAfterStartTimeS(), c.noReplanStartTime) << c.mode;
        EXPECT_EQ(k->GetDefaultSnapDistM(), c.snap) << c.mode;
        // A new object on every call.
        EXPECT_NE(MapMatching::BuildProfileConstants(mode).get(), k.get()) << c.mode;
    }
}

// Callers built against the interface reach each getter by its slot number. A virtual method added
// or moved before the last one shifts the slots behind it, and such callers would then call the
// wrong getter.
TEST(MatchConstantsLayout, SevenVirtualSlotsInOrder)
{
    using qortest::SlotOf;
    // Slots 0 and 1 are the destructor's.
    EXPECT_EQ(SlotOf(&IMatchConstants::GetMinSplineLengthM), 2u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetOnRouteMultiplier), 3u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetOffRoutePenalty), 4u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetNoReplanDistM), 5u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetNoReplanAfterStartDistM), 6u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetNoReplanAfterStartTimeS), 7u);
    EXPECT_EQ(SlotOf(&IMatchConstants::GetDefaultSnapDistM), 8u);
}

TEST(RoadImportance, EveryRoadType)
{
    // The index is the road type. The 19 entries cover types 0 to 18, and each type above that
    // must give 3.
    const unsigned char expected[] = {0, 0, 0, 1, 1, 2, 2, 3, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3, 2};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int type = 0; type < 256; ++type) {
        // sizeof equals the number of entries only because each entry is one byte; with a wider
        // element type the lookup would run past the table.
        const unsigned char want = type < int(sizeof(expected)) ? expected[type] : 3;
        EXPECT_EQ(MapUtils::AssessRoadImportanceFromType(static_cast<unsigned char>(type)), want) << type;
    }
}

} // namespace MatchState_test
} // namespace

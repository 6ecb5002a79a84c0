// The matched position output: timing, the unsmoothed simulator, the course to report, slow-road
// limits, the foot link, the position and map-match records and the listener notification.
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/MapMatching/MapUtils.h>

#include "CandidateScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qortest {
namespace mmoutput {

using esm::mm::MapMatching;
using esm::mm::TLatLon;
namespace dt = esm::datatypes;

// The id with all bits set means no link; the checks below also use it in place of a null current
// link.
constexpr uint64 kNoLink = ~uint64(0);
// 180 / pi. The scene and the driver hold angles in radians, while the position records hand them
// out in degrees.
constexpr double kRadToDeg = 57.29577951308232;

// Counts the notifications and ignores their data, as the tests only ask how often the driver
// calls.
class Counter : public esm::mm::IMapMatchListener {
public:
    void OnNewData(pz::shared_ptr<dt::IData>) override { ++m_count; }
    int m_count = 0;
};

class MapMatchingOutput : public CandidateSceneTest {
protected:
    void SetUp() override
    {
        CandidateSceneTest::SetUp();
        Fresh();
    }
    // Replaces the driver, so that the loop tests start a case with new timing, smoother, match
    // and mode state. The map handler is kept, and with it the links added by earlier cases.
    void Fresh()
    {
        m_mm.reset(new MapMatching);
        m_mm->SetMapHandler(m_handler);
        m_mm->SetDefTransportMode(dt::ETransportMode_Car);
        Raw(10.0f, 0.5f);
    }
    // The driver is released before the base fixture takes down the scene whose map handler it was
    // given.
    void TearDown() override
    {
        m_mm.reset();
        CandidateSceneTest::TearDown();
    }
    // Writes the raw state directly, past the intake and its tests. The place is fixed at 100 m
    // east and 50 m north; the further values are 7.5 m accuracy, 123 m altitude, speed accuracy 1
    // and course accuracy 0.2 rad.
    void Raw(float speed, float course, dt::ELocationProvider provider = dt::LP_Provider1)
    {
        m_mm->m_raw.From(At(100.0, 50.0), 7.5f, 123.0f, speed, 1.0f, course, 0.2f, dt::FQ_Quality3, provider);
    }
    // Restarts the timing at t0 so that the step at t0 + 0.1 produces an output.
    pz::shared_ptr<dt::IPosition> Output(double t0 = 1.0, bool noFix = false)
    {
        // The earlier outputs of a test do not matter as long as t0 is a time at which the timing
        // takes no output; with a new driver the first call is such a one.
        m_mm->UpdatePosition(t0, true, false);
        m_mm->UpdatePosition(t0 + 0.1, true, noFix);
        return Last();
    }
    pz::shared_ptr<dt::IPosition> Last() { return m_mm->GetCurrentMatchInfo(); }
    // Held by the last position until the next output.
    const dt::IMapMatchPosition& Match() { return *Last()->GetMapMatchPosition(); }

    std::unique_ptr<MapMatching> m_mm;
};

// The same pointer means no output was made, a new one means the position was replaced. The driver
// runs on its default period of 33 ms.
TEST_F(MapMatchingOutput, OutputsOnlyWhenTheTimingAcceptsTheStep)
{
    pz::shared_ptr<dt::IPosition> initial = m_mm->GetCurrentMatchInfo();
    m_mm->UpdatePosition(1.0, true, false);
    EXPECT_EQ(m_mm->GetCurrentMatchInfo(), initial) << "the first call only records the time";
    m_mm->UpdatePosition(1.1, true, false);
    pz::shared_ptr<dt::IPosition> first = m_mm->GetCurrentMatchInfo();
    ASSERT_NE(first, initial);
    EXPECT_EQ(first->GetAcquisitionTimestamp(), 1100);
    m_mm->UpdatePosition(1.12, true, false);
    EXPECT_EQ(m_mm->GetCurrentMatchInfo(), first) << "20 ms is below the 33 ms period";

    // 13.2 s lies about 12 s after the last step, a gap that is treated like a first call. The
    // step at 13.3 s then has a 0.1 s interval again and gives the stamp 13300.
    m_mm->UpdatePosition(13.2, false, false);
    EXPECT_EQ(m_mm->GetCurrentMatchInfo(), first) << "after 12 s only the time is recorded";
    m_mm->UpdatePosition(13.3, false, false);
    EXPECT_EQ(m_mm->GetCurrentMatchInfo()->GetAcquisitionTimestamp(), 13300);
}

// Follows one raw state into the record. 1.2349 s becomes 1234 ms, so the time is cut off and not
// rounded to 1235.
TEST_F(MapMatchingOutput, FillsThePositionRecord)
{
    m_mm->UpdatePosition(1.0, true, false);
    m_mm->UpdatePosition(1.2349, true, false);
    pz::shared_ptr<dt::IPosition> p = Last();
    EXPECT_EQ(p->GetAcquisitionTimestamp(), 1234);
    EXPECT_EQ(p->GetSatelliteTime(), 1234);
    EXPECT_EQ(p->GetProvider(), dt::LP_Provider4);
    const TLatLon raw = At(100.0, 50.0);
    // With the smoother still new, the first output lies on the raw fix; 1e-9 degrees is about 0.1
    // mm.
    EXPECT_NEAR(p->GetLatitude(), raw.m_lat * kRadToDeg, 1e-9);
    EXPECT_NEAR(p->GetLongitude(), raw.m_lon * kRadToDeg, 1e-9);
    EXPECT_DOUBLE_EQ(p->GetAltitude(), 123.0);
    EXPECT_DOUBLE_EQ(p->GetHorizontalAccuracy(), 7.5);
    // The raw state has a single 7.5 m accuracy, which serves for both directions.
    EXPECT_DOUBLE_EQ(p->GetVerticalAccuracy(), 7.5);
    // The raw state holds a speed accuracy of 1 and a course accuracy of 0.2 rad (about 11.5
    // degrees), so neither is what the record reports.
    EXPECT_DOUBLE_EQ(p->GetSpeedAccuracy(), 5.0);
    EXPECT_DOUBLE_EQ(p->GetCourseAccuracy(), 30.0);
    EXPECT_EQ(p->GetFixQuality(), dt::FQ_Quality3);
    ASSERT_TRUE(p->GetMapMatchPosition());
    EXPECT_EQ(Match().GetMapAccessor().get(), m_handler.get());

    // The raw state still has quality 3; the last argument alone turns the reported quality to
    // unknown.
    m_mm->UpdatePosition(1.4, true, true);
    EXPECT_EQ(Last()->GetFixQuality(), dt::FQ_Unknown) << "asked without a usable fix";
}

// Provider 5 marks the simulator. Its fix has to come out as it went in, although the smoother
// stands about 112 m away with another speed and course.
TEST_F(MapMatchingOutput, SimulatedPositionsComeOutUnsmoothed)
{
    // A smoothed state far from the input would pull any smoothed output away from it.
    m_mm->m_smoother.m_pos = At(0.0, 0.0);
    m_mm->m_smoother.m_speed = 1.0f;
    m_mm->m_smoother.m_course = 2.0f;
    Raw(12.0f, 1.25f, dt::LP_Provider5);
    pz::shared_ptr<dt::IPosition> p = Output();
    const TLatLon raw = At(100.0, 50.0);
    EXPECT_NEAR(p->GetLatitude(), raw.m_lat * kRadToDeg, 1e-12);
    EXPECT_NEAR(p->GetLongitude(), raw.m_lon * kRadToDeg, 1e-12);
    EXPECT_FLOAT_EQ(float(p->GetSpeed()), 12.0f);
    EXPECT_NEAR(p->GetCourse(), 1.25 * kRadToDeg, 1e-4);

    // The counter-check with the same fix from provider 1: the result must be off by more than
    // 1e-7 degrees, about 1 cm, which shows that the smoother state set above does pull.
    Raw(12.0f, 1.25f);
    m_mm->UpdatePosition(1.2, true, false);
    EXPECT_GT(std::fabs(Last()->GetLatitude() - raw.m_lat * kRadToDeg), 1e-7) << "other providers are smoothed";
}

// The raw and the smoothed course lie 170 degrees apart, so a wrong choice or a blend of the two
// cannot pass the tolerance of 0.001 degrees.
TEST_F(MapMatchingOutput, ChoosesTheCourseToReport)
{
    const float raw = 0.5f;
    const float smoothed = raw + float(170.0 / kRadToDeg);
    // The smoothed course needs a vehicle that has moved. With the always-on-route setting it is
    // further held back at 10 m/s and comes through at 2 m/s, so the speed border lies between
    // these two.
    struct Case {
        bool moved;
        bool alwaysOnRoute;
        float speed;
        float expected;
    } cases[] = {
        {false, false, 10.0f, raw}, {false, true, 10.0f, raw},     {true, false, 10.0f, smoothed},
        {true, true, 10.0f, raw},   {true, true, 2.0f, smoothed},
    };
    for (const Case& c : cases) {
        Fresh();
        // Has to follow Fresh, which writes a raw state of its own with 10 m/s.
        Raw(c.speed, raw);
        m_mm->m_vehicleMode.m_hasMoved = c.moved;
        m_mm->SetAlwaysPutOnRoute(c.alwaysOnRoute);
        // The snapped sample's course is the smoothed one, so the blend keeps it.
        m_mm->m_vehicleMode.m_matchToLink = true;
        m_mm->m_match.m_refPos = At(100.0, 50.0);
        m_mm->m_match.m_refCourse = smoothed;
        m_mm->m_smoother.m_pos = At(100.0, 50.0);
        m_mm->m_smoother.m_speed = c.speed;
        m_mm->m_smoother.m_course = smoothed;
        EXPECT_NEAR(Output()->GetCourse(), c.expected * kRadToDeg, 1e-3)
            << "moved " << c.moved << " always on route " << c.alwaysOnRoute << " speed " << c.speed;
    }
}

// The limit changes the smoother after the position was written. The first output therefore still
// shows 4 m/s and the one after it the lowered speed.
TEST_F(MapMatchingOutput, SlowRoadLimitActsOnTheNextOutput)
{
    // Both links have the limit 1.388. Road type 5 holds the speed to 1.388 + 0.55 = 1.938 m/s;
    // type 6 is not slowed and stays at 4 m/s.
    struct Case {
        uint8 roadType;
        float expectedNext;
    } cases[] = {{5, 1.388f + 0.55f}, {6, 4.0f}};
    uint64 id = 7;
    for (const Case& c : cases) {
        Fresh();
        // A new id per case, since the link of the case before is still in the handler.
        AddLink(++id, c.roadType);
        m_handler->GetLink(id, true)->m_speedLimitFwd = 1.388f;
        m_mm->m_match.m_matchedPoint = esm::mm::TLatLonEx(At(100.0, 50.0), id, true);
        m_mm->m_smoother.m_pos = At(100.0, 50.0);
        m_mm->m_smoother.m_speed = 4.0f;
        Raw(4.0f, 0.5f);
        EXPECT_FLOAT_EQ(float(Output()->GetSpeed()), 4.0f) << "road type " << int(c.roadType);
        m_mm->UpdatePosition(1.2, true, false);
        EXPECT_NEAR(Last()->GetSpeed(), c.expectedNext, 1e-5) << "road type " << int(c.roadType);
        // The current link may be null; the no-link id then makes the comparison fail instead of
        // the test crashing.
        EXPECT_EQ(m_mm->m_currentLink ? m_mm->m_currentLink->m_linkId : kNoLink, id);
    }
}

// The two cases differ in where the candidate's spline starts: at 2 m east the smoother's speed
// drops to 0, at 50 m it stays. The output itself shows 4 m/s in both, since the stop acts on the
// smoother state left for the next step.
TEST_F(MapMatchingOutput, TunnelNearADeadEndStopsTheSmoother)
{
    struct Case {
        double candidateStartEast;
        float expectedSmootherSpeed;
    } cases[] = {{2.0, 0.0f}, {50.0, 4.0f}};
    uint64 id = 20;
    for (const Case& c : cases) {
        Fresh();
        AddLink(++id, 6, 0, 0, true);
        pz::shared_ptr<esm::mm::TLink> link = m_handler->GetLink(id, true);
        // Link points are kept in degrees, unlike the matched point below, which At gives in
        // radians.
        link->m_points.back() = RouteObjectBuilder::Deg(100, 0);
        m_mm->m_match.m_matchedPoint = esm::mm::TLatLonEx(At(100.0, 50.0), id, true);
        esm::mm::Candidate cand;
        SetSpline(cand, EastLine(c.candidateStartEast, c.candidateStartEast + 30.0, 10.0, id));
        m_mm->m_candidates.m_candidates.push_back(cand);
        m_mm->m_smoother.m_pos = At(100.0, 50.0);
        m_mm->m_smoother.m_speed = 4.0f;
        Raw(4.0f, 0.5f);
        EXPECT_FLOAT_EQ(float(Output()->GetSpeed()), 4.0f) << c.candidateStartEast;
        EXPECT_FLOAT_EQ(m_mm->m_smoother.m_speed, c.expectedSmootherSpeed) << c.candidateStartEast;
        EXPECT_TRUE(Match().GetIsInTunnel());
    }
}

// The foot link is matched backward on purpose: its limits (20 and 13) and lane counts (3 and 1)
// differ by direction, so values from the wrong side would show.
TEST_F(MapMatchingOutput, FillsTheMatchedLinkFromTheFootLink)
{
    AddLink(9, 3);
    pz::shared_ptr<esm::mm::TLink> link = m_handler->GetLink(9, true);
    link->m_speedLimitFwd = 20.0f;
    link->m_speedLimitBwd = 13.0f;
    link->m_laneCountFwd = 3;
    link->m_laneCountBwd = 1;
    link->m_countryId = 276;
    link->m_oneWay = 1;
    m_mm->m_match.m_linkId = 9;
    m_mm->m_match.m_footForward = false;
    m_mm->m_match.m_footAzimuth = 1.0f;
    m_mm->m_match.m_polylineSegment = 4;
    m_mm->m_match.m_footPoint = At(30.0, 0.0);

    // Progress on the link is a percentage held within 0 to 100: -1 is reported as 0, 130 as 100,
    // and 42.5 passes unchanged.
    struct Case {
        float progress;
        double reported;
    } cases[] = {{-1.0f, 0.0}, {130.0f, 100.0}, {42.5f, 42.5}};
    double t = 1.0;
    // Records the time, so that the steps of 0.1 s in the loop each give an output.
    m_mm->UpdatePosition(t, true, false);
    for (const Case& c : cases) {
        m_mm->m_match.m_linkProgress = c.progress;
        t += 0.1;
        m_mm->UpdatePosition(t, true, false);
        EXPECT_DOUBLE_EQ(Match().GetMatchedLink().GetProgressOnLink(), c.reported) << c.progress;
    }
    // This reference lives inside the last position and must not be used after the next output,
    // which replaces it. The check at the end therefore calls Match() again.
    const dt::IMapMatchedLink& m = Match().GetMatchedLink();
    EXPECT_EQ(m.GetLinkId(), uint64(9));
    EXPECT_FALSE(m.GetLinkDirectionRNR());
    EXPECT_DOUBLE_EQ(m.GetSpeedLimit(), 13.0) << "the backward limit for a backward foot";
    EXPECT_EQ(m.GetNumberOfLanes(), 1);
    EXPECT_TRUE(m.IsOneWay());
    EXPECT_EQ(m.GetCountryCode(), 276u);
    EXPECT_EQ(m.GetRoadImportance(), esm::mm::MapUtils::AssessRoadImportanceFromType(3));
    EXPECT_EQ(int(m.GetTrafficSignLocation()), link->GetSignLocation());
    EXPECT_NEAR(m.GetPolylineAzimuth(), kRadToDeg, 1e-4);
    EXPECT_EQ(m.GetPolylineSegmentIndex(), 4);
    EXPECT_NEAR(m.GetPolylinePosition().GetLongitude(), At(30.0, 0.0).m_lon * kRadToDeg, 1e-12);
    EXPECT_DOUBLE_EQ(m.GetFootPoint().GetLatitude(), 0.0) << "no spline candidate";
    EXPECT_EQ(Match().GetRouteProgress().GetRevRouteLinkIndex(), -1) << "index -5 without a route";

    // The match still names link 9, but in this mode it is not looked up: the limit turns to -1
    // for unknown.
    m_mm->m_vehicleMode.m_internalMode = 4;
    m_mm->UpdatePosition(t + 0.1, true, false);
    EXPECT_EQ(m_mm->m_footLink->m_linkId, kNoLink) << "an unmatchable mode has no foot link";
    EXPECT_DOUBLE_EQ(Match().GetMatchedLink().GetSpeedLimit(), -1.0);
}

// The reverse index counts the links left after the current one: ten entries and index 7 give 10 -
// 1 - 7 = 2.
TEST_F(MapMatchingOutput, ReportsTheReverseRouteIndexAndWaypoints)
{
    RouteObjectBuilder b;
    // Entry n runs from n * 100 m to n * 100 + 100 m, so that the entries join end to end.
    for (unsigned long id = 1; id <= 10; ++id)
        b.Entry(id, {{double(id) * 100.0, 0.0}, {double(id) * 100.0 + 100.0, 0.0}});
    // Set directly and not through LoadRouteObject, which would also set the match state.
    m_mm->m_plannedRoute.m_route = b.Route();
    m_mm->m_match.m_reportedRouteLink = 7;
    Output();
    EXPECT_EQ(Match().GetRouteProgress().GetRevRouteLinkIndex(), 2);
    const dt::IRouteProgress& r = Match().GetRouteProgress();
    ASSERT_EQ(size_t(r.GetNumberOfWaypoints()), m_mm->m_routeWaypoints.size());
    for (int i = 0; i < r.GetNumberOfWaypoints(); ++i) {
        // Waypoints keep the latitude in y and the longitude in x; swapping them would go
        // unnoticed without both checks.
        EXPECT_DOUBLE_EQ(r.GetWaypointAt(i).GetLatitude(), m_mm->m_routeWaypoints[size_t(i)].y);
        EXPECT_DOUBLE_EQ(r.GetWaypointAt(i).GetLongitude(), m_mm->m_routeWaypoints[size_t(i)].x);
    }
}

// Link 1 is left and met again, so it has to appear twice: links are joined by runs and not by id.
TEST_F(MapMatchingOutput, MostProbablePathHasOneLinkPerRunOfRawPoints)
{
    AddLink(1, 3);
    AddLink(2, 5);
    m_handler->GetLink(1, true)->m_speedLimitFwd = 22.0f;
    // Six points from 0 to 50 m, all on link 1 until the two in the middle are moved to link 2.
    std::vector<TScenePoint> pts = EastLine(0.0, 50.0, 10.0, 1);
    pts[2].link = pts[3].link = 2; // 1 1 2 2 1 1
    SetSpline(m_mm->m_bestPath, pts);
    SetRaw(m_mm->m_bestPath, pts);

    Output();
    // The path object exists even without the flag; it is just empty, so a reader needs no null
    // check here.
    ASSERT_TRUE(Match().GetMostProbablePath());
    EXPECT_EQ(Match().GetMostProbablePath()->GetNumberOfLinks(), 0) << "without the compute-path flag";

    m_mm->m_computePath = true;
    m_mm->UpdatePosition(1.2, true, false);
    pz::shared_ptr<dt::ILinkPath> path = Match().GetMostProbablePath();
    ASSERT_EQ(path->GetNumberOfLinks(), 3);
    const uint64 ids[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(path->GetLinkAt(i)->GetLinkId(), ids[i]);
        EXPECT_TRUE(path->GetLinkAt(i)->GetLinkDirectionRNR());
        // Each run has two raw points, and the geometry of its link consists of just these.
        EXPECT_EQ(path->GetLinkAt(i)->GetGeometry().GetNumberOfCoordinates(), 2);
    }
    EXPECT_DOUBLE_EQ(path->GetLinkAt(0)->GetSpeedLimit(), 22.0);
    const pz::vector<esm::mm::TLatLonEx>& spline = m_mm->m_bestPath.m_spline;
    ASSERT_EQ(size_t(path->GetSplineGeometry().GetNumberOfCoordinates()), spline.size());
    EXPECT_NEAR(path->GetSplineGeometry().GetCoords(1).GetLongitude(), spline[1].m_lon * kRadToDeg, 1e-12);
}

// The timing and the notification have separate limits: one works on the period in microseconds,
// the other on the millisecond stamps of the positions.
TEST_F(MapMatchingOutput, NotifiesOnlyPastAMillisecondAfterThePreviousPosition)
{
    pz::shared_ptr<Counter> counter = pz::make_shared<Counter>();
    m_mm->AddListener(counter);
    // With the default 33 ms the step 0.5 ms later would be refused by the timing and would not
    // reach the notification check.
    m_mm->SetConfigMaxFreq(100000); // a 10 us period
    EXPECT_EQ(m_mm->GetCurrentMatchInfo()->GetAcquisitionTimestamp(), 0);
    Output();
    EXPECT_EQ(counter->m_count, 1) << "the first output is always sent";
    // 1.1005 s is cut to 1100 ms, the stamp of the position before, so the listener is not called.
    // 1.2 s gives 1200 ms and is sent.
    m_mm->UpdatePosition(1.1005, true, false);
    EXPECT_EQ(counter->m_count, 1);
    EXPECT_EQ(m_mm->GetCurrentMatchInfo()->GetAcquisitionTimestamp(), 1100) << "replaced though not sent";
    m_mm->UpdatePosition(1.2, true, false);
    EXPECT_EQ(counter->m_count, 2);
    m_mm.reset();
}

} // namespace mmoutput
} // namespace qortest

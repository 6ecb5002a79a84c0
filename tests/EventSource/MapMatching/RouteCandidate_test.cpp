/*
 * Checks how a candidate loads a planned route, smooths the stretch around the match into a spline
 * and turns a matched link into an index on the route. Routes are built in metres east and north
 * of an origin, so expected distances can be read off the numbers. Loading comes first because it
 * stores the route, builds the spline and arms the near-start latch; UpdateMatchInfo then uses all
 * three to write an index or a negative code into the match state. Many tests set the candidate's
 * fields directly to reach one condition without driving there.
 */
#include <EventSource/MapMatching/RouteCandidate.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RouteObjectBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using esm::mm::MatchState;
using esm::mm::RawState;
using esm::mm::RouteCandidate;
using esm::mm::TLatLon;
using esm::mm::TLatLonEx;
using esm::mm::TLink;
using qortest::RouteObjectBuilder;

namespace {

// Spline lengths in metres. They also decide how far the match must move before a rebuild: 0.3 of
// the length, so 60 m for the shorter one.
constexpr float kCarSpline = 1200.0f, kBikeSpline = 200.0f;
// Metres added to the capped accuracy when the distance to the start or to the destination is
// judged.
constexpr float kNoReplan = 15.0f;
// Courses are in radians clockwise from north, so a quarter turn is east, the direction in which
// most routes here run.
constexpr float kEast = 1.5707964f;
// The id with all bits set, which stands for no link.
constexpr uint64 kNone = ~uint64(0);

// The segment is the index the candidate had before the call under test, and UpdateMatchInfo
// searches around it. It need not agree with the position or the id, which lets a row describe a
// match that has moved on.
MatchState At(double eastM, double northM, uint64 id, bool forward = true, int segment = 0, float course = kEast)
{
    MatchState m;
    m.m_matchedPoint = TLatLonEx(RouteObjectBuilder::Rad(eastM, northM), id, forward);
    m.m_matchedCourse = course;
    m.m_routeSegment = segment;
    return m;
}

// Ids 10 .. 23 eastwards, 100 m each; entries 3 and 4 are one link (13) split by a waypoint and
// entry 6 (16) is driven against its geometry.
RouteObjectBuilder Fourteen()
{
    // Entry i covers 100 x i to 100 x (i + 1) metres. Its id is 10 + i except for entry 4, which
    // repeats 13, so no entry has the id 14.
    RouteObjectBuilder b;
    b.East({10, 11, 12, 13, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23}, 100.0, 0.0,
           {false, false, false, false, false, false, true});
    return b;
}

// Ids 100, 101, ...
std::vector<unsigned long> Ids(unsigned long n)
{
    // Entry i gets the id 100 + i. With entries of 100 m a match at 1520 m is therefore on entry
    // 15, id 115.
    std::vector<unsigned long> ids;
    for (unsigned long i = 0; i < n; ++i)
        ids.push_back(100 + i);
    return ids;
}

// Link shapes and waypoints are in degrees while match positions are in radians, hence Deg here
// and Rad in At.
std::vector<TLatLon> Points(const std::vector<std::pair<double, double>>& metres)
{
    std::vector<TLatLon> out;
    for (const auto& p : metres)
        out.push_back(RouteObjectBuilder::Deg(p.first, p.second));
    return out;
}

void ExpectPoints(const std::vector<TLatLon>& expected, const pz::vector<TLatLon>& actual)
{
    // The sizes must agree before the loop indexes both lists. The tolerance of 1e-9 degrees is
    // about a tenth of a millimetre.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].m_lat, actual[i].m_lat, 1e-9) << i;
        EXPECT_NEAR(expected[i].m_lon, actual[i].m_lon, 1e-9) << i;
    }
}

} // namespace

class RouteCandidateTest : public qortest::PlatformTest {
protected:
    // The candidate is created only after the platform is up, because its route and vectors use
    // the platform's heap.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_rc.reset(new RouteCandidate);
    }
    // The candidate's route and storage go while the platform's heap is up.
    void TearDown() override
    {
        m_rc.reset();
        qortest::PlatformTest::TearDown();
    }
    // The match is taken by value, so whatever loading seeds into it stays in the copy. A test
    // that needs the seeded state has to call the candidate itself.
    void Load(const RouteObjectBuilder& b, MatchState match = MatchState(), float length = kCarSpline, double time = 50.0)
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(m_rc->LoadPlannedRoute(b.Route(), time, match, length));
    }
    std::unique_ptr<RouteCandidate> m_rc;
};

// ---- Loading ----

TEST_F(RouteCandidateTest, RefusedRoutesLeaveThePreviousOneLoaded)
{
    RouteObjectBuilder first;
    first.East({1, 2});
    Load(first, MatchState(), kCarSpline, 7.0);
    const TLatLon end = m_rc->GetRouteEndCoordsLatLon();
    const size_t spline = m_rc->m_spline.size();

    // The entry in the middle has a single point and so no segment. That one entry makes the whole
    // route refused although its neighbours are sound.
    RouteObjectBuilder onePoint;
    onePoint.East({5, 6}).Entry(7, {{300, 0}}).East({8}, 100.0, 300.0);
    // Starts without valid coordinates, so a refused load that seeded it from the route would show
    // at the end.
    MatchState match;
    EXPECT_FALSE(m_rc->LoadPlannedRoute(nullptr, 9.0, match, kCarSpline));
    EXPECT_FALSE(m_rc->LoadPlannedRoute(onePoint.Route(), 9.0, match, kCarSpline));
    EXPECT_EQ(first.Route(), m_rc->m_route);
    EXPECT_EQ(2u, m_rc->GetNrOfLinks());
    EXPECT_EQ(end, m_rc->GetRouteEndCoordsLatLon());
    EXPECT_EQ(spline, m_rc->m_spline.size());
    EXPECT_DOUBLE_EQ(7.0, m_rc->m_loadTime);
    // Nothing seeded the match state either.
    EXPECT_FALSE(match.m_matchedPoint.CoordinatesValid());
}

TEST_F(RouteCandidateTest, LoadingLogsTheRouteAndArmsTheLatch)
{
    RouteObjectBuilder b;
    // The start has to come from the first point of the first entry and the end from the last
    // point of the last entry; the bends between them make a mix-up visible.
    b.Entry(77, {{0, 0}, {100, 0}, {100, 100}}).Entry(78, {{100, 100}, {200, 100}}).Entry(79, {{200, 100}, {200, 300}});
    qortest::ScopedCaptureLog log;
    MatchState match;
    ASSERT_TRUE(m_rc->LoadPlannedRoute(b.Route(), 12.5, match, kCarSpline));
    const auto lines = log.Matching("Route loaded!");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].text.find("<EventSource><"));
    EXPECT_NE(std::string::npos, lines[0].text.find("> Route loaded! 3 links, first link ID 77"));

    const TLatLon start = RouteObjectBuilder::Deg(0, 0), end = RouteObjectBuilder::Deg(200, 300);
    // The points hold longitude in x and latitude in y, in degrees. The start and end kept as
    // TLatLon are in radians.
    EXPECT_DOUBLE_EQ(start.m_lon, m_rc->m_startPoint.x);
    EXPECT_DOUBLE_EQ(start.m_lat, m_rc->m_startPoint.y);
    EXPECT_DOUBLE_EQ(end.m_lon, m_rc->m_endPoint.x);
    EXPECT_DOUBLE_EQ(end.m_lat, m_rc->m_endPoint.y);
    EXPECT_DOUBLE_EQ(start.toRad().m_lat, m_rc->m_startRad.m_lat);
    EXPECT_DOUBLE_EQ(end.toRad().m_lon, m_rc->GetRouteEndCoordsLatLon().m_lon);
    EXPECT_TRUE(m_rc->m_nearStart);
    EXPECT_DOUBLE_EQ(12.5, m_rc->m_loadTime);
    EXPECT_TRUE(m_rc->HasSpline());
}

TEST_F(RouteCandidateTest, LoadingSucceedsWhenTheSplineCannotBeBuilt)
{
    // Two equal points make no smoothing spline.
    RouteObjectBuilder b;
    b.Entry(5, {{0, 0}, {0, 0}});
    MatchState match;
    // The result tells whether the route was accepted, not whether there is a spline; callers have
    // to ask HasSpline as well.
    EXPECT_TRUE(m_rc->LoadPlannedRoute(b.Route(), 1.0, match, kCarSpline));
    EXPECT_FALSE(m_rc->HasSpline());
    EXPECT_TRUE(m_rc->m_nearStart);
    EXPECT_EQ(1u, m_rc->GetNrOfLinks());
}

// ---- The near-start latch ----

TEST_F(RouteCandidateTest, NearStartWithinTheTimeOrTheDistance)
{
    // Loaded at time 100, so with the 5 s passed below the rows at 104.9 and 95.1 are near by time
    // alone, and those at 106 need the distance.
    Load(Fourteen(), MatchState(), kCarSpline, 100.0);
    struct Row {
        double time, eastM;
        float accuracy;
        bool near;
    } rows[] = {
        {104.9, 300, 10, true},  // within 5 s, however far
        {95.1, 300, 10, true},   // the time difference counts both ways
        {106.0, 17.9, 10, true}, // min(10, 3) + 15 = 18
        {106.0, 18.1, 10, false},
        {106.0, 16.5, 1, false}, // 1 + 15 = 16
        {106.0, 15.5, 1, true},
    };
    for (const Row& r : rows) {
        // Once false the latch stays false, so it is armed again for each row; otherwise the rows
        // after the first miss would all fail.
        m_rc->m_nearStart = true;
        EXPECT_EQ(r.near, m_rc->IsNearStart(r.time, RouteObjectBuilder::Rad(r.eastM, 0), r.accuracy, 15.0f, 5.0f))
            << r.time << " " << r.eastM;
        EXPECT_EQ(r.near, m_rc->m_nearStart);
    }
}

TEST_F(RouteCandidateTest, NearStartLatchNeverReArmsAndDropsWithoutASpline)
{
    Load(Fourteen(), MatchState(), kCarSpline, 100.0);
    // 100 s after loading and 500 m away, neither condition holds, and the call drops the latch
    // for good.
    EXPECT_FALSE(m_rc->IsNearStart(200.0, RouteObjectBuilder::Rad(500, 0), 3.0f, 15.0f, 5.0f));
    // Back at the start at the time of loading: still false.
    EXPECT_FALSE(m_rc->IsNearStart(100.0, RouteObjectBuilder::Rad(0, 0), 3.0f, 15.0f, 5.0f));
    EXPECT_FALSE(m_rc->m_nearStart);

    Load(Fourteen(), MatchState(), kCarSpline, 100.0);
    EXPECT_TRUE(m_rc->m_nearStart);
    // One point is not a spline. The next call would pass by both time and distance, so only the
    // missing spline can make it false.
    m_rc->m_spline.resize(1);
    EXPECT_FALSE(m_rc->IsNearStart(100.0, RouteObjectBuilder::Rad(0, 0), 3.0f, 15.0f, 5.0f));
    EXPECT_FALSE(m_rc->m_nearStart);
}

// ---- Spline end and destination ----

TEST_F(RouteCandidateTest, DestinationNeedsTheSplineEndAndOneOfTwoDistances)
{
    // The end and the spline are set by hand without a route: the destination check needs just
    // these two. Only the number of spline points matters to EndIsNear, so they can all be the
    // same place.
    m_rc->m_endRad = RouteObjectBuilder::Rad(0, 0);
    m_rc->m_spline.assign(33, TLatLonEx(0.1, 0.1));
    EXPECT_TRUE(m_rc->EndIsNear());
    struct Row {
        double distM;
        float accuracy, speed;
        bool onRoute, reached;
    } rows[] = {
        {39, 40, 5, true, true},   // clamp(40, 5, 35) + 5 = 40
        {41, 40, 5, true, false},  // and min(40, 5) + 15 = 20
        {4.5, 1, 0, true, true},   // clamp(1, 5, 35) = 5
        {6, 1, 0.05f, true, true}, // 1 + 15 = 16 while almost standing
        {12, 1, 2, true, false},   // moving on the route
        {12, 1, 2, false, true},   // moving off it
        {16.5, 1, 0, false, false},
    };
    for (const Row& r : rows) {
        const MatchState m = At(r.distM, 0, 1);
        // The first distance adds the speed to the clamped accuracy: 35 + 5 = 40 m at speed 5, but
        // 5 m when standing. The second, min(accuracy, 5) + 15, counts only when nearly standing
        // or off the route, so 12 m with accuracy 1 is reached off the route but not while moving
        // on it.
        EXPECT_EQ(r.reached, m_rc->DestinationReached(m, r.accuracy, r.speed, r.onRoute, kNoReplan))
            << r.distM << " " << r.accuracy << " " << r.speed;
    }
    m_rc->m_spline.assign(34, TLatLonEx(0.1, 0.1));
    EXPECT_FALSE(m_rc->EndIsNear());
    // The match lies exactly on the end and still does not reach it, because 34 points mean that
    // the spline's end is not near; 33 is the most that counts.
    EXPECT_FALSE(m_rc->DestinationReached(At(0, 0, 1), 5, 0, false, kNoReplan));
    m_rc->m_spline.assign(1, TLatLonEx(0.1, 0.1));
    EXPECT_FALSE(m_rc->EndIsNear());
    EXPECT_FALSE(m_rc->DestinationReached(At(0, 0, 1), 5, 0, false, kNoReplan));
}

// ---- The spline ----

TEST_F(RouteCandidateTest, SplineSeedsAnInvalidMatchFromTheFirstEntry)
{
    MatchState none;
    // Without a route there is nothing to seed from, so the call fails and leaves the match as it
    // was.
    EXPECT_FALSE(m_rc->UpdateSpline(none, kCarSpline));
    EXPECT_FALSE(none.m_matchedPoint.CoordinatesValid());

    RouteObjectBuilder b;
    // The first entry is driven against its geometry, so the seeded match must carry forward =
    // false together with the entry's first point in route order.
    b.Entry(5, {{0, 0}, {0, 50}, {0, 100}}, true).East(Ids(10), 100.0, 0.0);
    MatchState match;
    Load(b, match, kBikeSpline);
    // Loading seeded a copy; the driver's own state is seeded by the spline step.
    m_rc->clear();
    // clear() keeps the route but forgets where the spline was built, so this call rebuilds it and
    // seeds the match on the way.
    EXPECT_TRUE(m_rc->UpdateSpline(match, kBikeSpline));
    EXPECT_EQ(RouteObjectBuilder::Rad(0, 0), match.m_matchedPoint);
    EXPECT_EQ(5u, match.m_matchedPoint.m_linkId);
    EXPECT_FALSE(match.m_matchedPoint.m_forward);
}

TEST_F(RouteCandidateTest, SplineIsRebuiltOnlyAfterMovingAThirdOfItsLength)
{
    RouteObjectBuilder b;
    b.East(Ids(30), 100.0);
    // The match is put in the middle of a 3000 m route so that the spline reaches neither end; one
    // that reaches the last entry would not be rebuilt at all.
    Load(b, At(1520, 0, 115, true, 15), kBikeSpline);
    const TLatLon first = m_rc->m_lastSplinePos;
    EXPECT_EQ(RouteObjectBuilder::Rad(1520, 0), first);
    // 0.3 x 200 = 60 m.
    EXPECT_FALSE(m_rc->UpdateSpline(At(1579, 0, 115, true, 15), kBikeSpline));
    EXPECT_EQ(first, m_rc->m_lastSplinePos);
    EXPECT_TRUE(m_rc->UpdateSpline(At(1581, 0, 115, true, 15), kBikeSpline));
    EXPECT_EQ(RouteObjectBuilder::Rad(1581, 0), m_rc->m_lastSplinePos);
    // After clear() the next call rebuilds in place.
    m_rc->clear();
    // The match has not moved since the last build. It works because clear() sets the last
    // position to a latitude of pi, which is far from any match.
    EXPECT_TRUE(m_rc->UpdateSpline(At(1581, 0, 115, true, 15), kBikeSpline));
}

TEST_F(RouteCandidateTest, SplineCoversTheEntriesAroundTheMatch)
{
    RouteObjectBuilder b;
    b.East(Ids(30), 100.0);
    Load(b, At(1520, 0, 115, true, 15), kBikeSpline);
    // From the first entry within 100 m (14: entry 13 is 120 m away) to the one after the first
    // entry with a segment farther than 200 m (17, whose second half is 230 m away).
    EXPECT_EQ(14u, m_rc->m_splineStartIdx);
    EXPECT_EQ(18u, m_rc->m_splineEndIdx);
    // Three points per entry, the shared ones twice; anchors on both ends only.
    ASSERT_EQ(15u, m_rc->m_rawPoints.size());
    EXPECT_EQ(m_rc->m_rawPoints[2].m_pathPos, m_rc->m_rawPoints[3].m_pathPos);
    EXPECT_EQ(114u, m_rc->m_rawPoints[2].m_pathPos.m_linkId);
    EXPECT_EQ(115u, m_rc->m_rawPoints[3].m_pathPos.m_linkId);
    // Only the first and the last raw point are path ends. The joins between entries are not
    // marked, so smoothing is free to round them.
    for (size_t i = 0; i < m_rc->m_rawPoints.size(); ++i)
        EXPECT_EQ(i == 0 || i + 1 == m_rc->m_rawPoints.size(), m_rc->m_rawPoints[i].m_isPathEnd) << i;
    EXPECT_TRUE(m_rc->m_smoothed);
    // Pruned to the position, and the foot point on it.
    EXPECT_LT(m_rc->m_spline.front().DistanceTo(RouteObjectBuilder::Rad(1520, 0)), 5.0f);
    EXPECT_LT(m_rc->m_footpoint.DistanceTo(RouteObjectBuilder::Rad(1520, 0)), 1.0f);
    EXPECT_EQ(115u, m_rc->m_footpoint.m_linkId);

    // Forward: the start follows.
    EXPECT_TRUE(m_rc->UpdateSpline(At(2520, 0, 124, true, 24), kBikeSpline));
    // Moving 1000 m on shifts both indices by ten: entry 23 ends 120 m behind, and the second half
    // of entry 27 begins 230 m ahead.
    EXPECT_EQ(24u, m_rc->m_splineStartIdx);
    EXPECT_EQ(28u, m_rc->m_splineEndIdx);
    // The search starts at the current start: back behind it nothing qualifies and the start falls
    // to the route's first entry.
    EXPECT_TRUE(m_rc->UpdateSpline(At(1520, 0, 115, true, 15), kBikeSpline));
    EXPECT_EQ(0u, m_rc->m_splineStartIdx);
}

TEST_F(RouteCandidateTest, SplineReachingTheLastEntryIsNeverRebuilt)
{
    // The car spline's length from the start reaches the last entry.
    Load(Fourteen(), At(0, 0, 10), kCarSpline);
    // The second half of entry 12 begins at 1250 m, beyond the 1200 m of the spline, and the entry
    // after it is the last one.
    EXPECT_EQ(13u, m_rc->m_splineEndIdx);
    // The match moved 900 m, well over the 0.3 x 1200 = 360 m that would normally trigger a
    // rebuild. With the last entry already covered there is no more route to add.
    EXPECT_FALSE(m_rc->UpdateSpline(At(900, 0, 19, true, 9), kCarSpline));
    EXPECT_EQ(RouteObjectBuilder::Rad(0, 0), m_rc->m_lastSplinePos);

    // A route of one entry is rebuilt whenever the match moved.
    RouteObjectBuilder one;
    // Here the only entry is also the last one, so the rule above would freeze the spline at once.
    // Each call moves 100 m, more than the 60 m needed.
    one.Entry(9, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}});
    Load(one, At(0, 0, 9), kBikeSpline);
    EXPECT_TRUE(m_rc->UpdateSpline(At(100, 0, 9), kBikeSpline));
    EXPECT_TRUE(m_rc->UpdateSpline(At(200, 0, 9), kBikeSpline));
}

TEST_F(RouteCandidateTest, SplineWithoutPathPointsKeepsTheOldOneUnsmoothed)
{
    RouteObjectBuilder b;
    b.East(Ids(30), 100.0);
    Load(b, At(0, 0, 100), kBikeSpline);
    const size_t spline = m_rc->m_spline.size();
    ASSERT_GT(spline, 2u);
    // The producer emptied every shape after handing the route in.
    for (unsigned long i = 0; i < 30; ++i)
        static_cast<esm::datatypes::RouteLinkImpl*>(b.Route()->GetLink(i))->Reset();
    // The move of 100 m calls for a rebuild, and the candidate holds the very route object that
    // was emptied. Finding no points, it clears the raw points and the smoothed flag but leaves
    // the old spline in place.
    EXPECT_FALSE(m_rc->UpdateSpline(At(100, 0, 101, true, 1), kBikeSpline));
    EXPECT_EQ(spline, m_rc->m_spline.size());
    EXPECT_FALSE(m_rc->m_smoothed);
    EXPECT_TRUE(m_rc->m_rawPoints.empty());
}

// ---- The route segment index ----

namespace {

// One call of UpdateMatchInfo: the state before it, the match, the raw fix and what must come out.
// The expected value is an entry index, or a negative code: -1 destination reached, -2 heading
// against the route, -3 off the route, -4 no matched link.
struct MatchRow {
    const char* name;
    // headingBefore is loaded into the candidate's heading flag. The flag lives on between calls,
    // which is what gives the heading check its hysteresis.
    bool nearStart, headingBefore;
    int segment;
    double eastM;
    uint64 id;
    bool forward;
    // A raw course of 0 means there is none, and the heading flag then keeps its value.
    float rawCourse, rawSpeed;
    double rawOffsetM; // north of the matched position
    int expected;
    bool headingAfter;
    // Whether a foot point was found, which some rows do although the index ends up as a code.
    bool footWritten;
};

} // namespace

TEST_F(RouteCandidateTest, MatchInfoCodesAndScan)
{
    // The heading rows bracket two limits: a difference of 2.9 radians from the matched course
    // sets the flag, 2.0 clears it and 2.5 leaves it as it was. Near the start a set flag does not
    // stop the scan, so the index is still found.
    const MatchRow rows[] = {
        {"no link", false, false, 3, 350, kNone, true, 0, 5, 0, -4, false, false},
        // The heading hysteresis on entry 0 (matched course east).
        {"opposite sets", false, false, 0, 50, 10, true, kEast + 2.9f, 5, 0, -2, true, false},
        {"opposite near start", true, false, 0, 50, 10, true, kEast + 2.9f, 5, 0, 0, true, true},
        {"2.5 keeps set", false, true, 0, 50, 10, true, kEast + 2.5f, 5, 0, -2, true, false},
        {"2.5 keeps clear", false, false, 0, 50, 10, true, kEast + 2.5f, 5, 0, 0, false, true},
        {"2.0 clears", false, true, 0, 50, 10, true, kEast + 2.0f, 5, 0, 0, false, true},
        {"no course keeps", false, true, 0, 50, 10, true, 0, 5, 0, -2, true, false},
        {"against entry 0", false, false, 0, 50, 10, false, 0, 5, 0, -2, false, false},
        // Near the start the scan runs; above 1.5 m/s it checks the direction and misses.
        {"against entry 0 near start, slow", true, false, 0, 50, 10, false, 0, 1, 0, 0, false, true},
        {"against entry 0 near start, fast", true, false, 0, 50, 10, false, 0, 5, 0, 0, false, false},
        {"off entry 0", false, false, 0, 50, 99, true, 0, 5, 0, -3, false, false},
        {"off entry 0 near start", true, false, 0, 50, 99, true, 0, 5, 0, 0, false, false},
        {"off the route", false, false, 5, 550, 99, true, 0, 5, 0, -3, false, false},
        {"next entry", false, false, 2, 320, 13, true, 0, 5, 0, 3, false, true},
        // 50 m past entry 3's end goes on into entry 4 of the same link.
        {"continued", false, false, 3, 450, 13, true, 0, 5, 0, 4, false, true},
        {"inverse entry", false, false, 6, 650, 16, false, 0, 5, 0, 6, false, true},
        {"inverse entry, wrong way", false, false, 6, 650, 16, true, 0, 5, 0, -3, false, false},
        // Behind the match: a lower index near the start keeps the current one, elsewhere it is
        // taken.
        {"lower near start", true, false, 4, 350, 13, true, 0, 5, 0, 4, false, true},
        {"lower", false, false, 4, 350, 13, true, 0, 5, 0, 3, false, true},
        {"miss near start", true, false, 3, 150, 11, true, 0, 5, 0, 3, false, false},
        // The scan ends past s + 10.
        {"s + 10 near start", true, false, 1, 1150, 21, true, 0, 5, 0, 11, false, true},
        {"beyond s + 10 near start", true, false, 1, 1250, 22, true, 0, 5, 0, 1, false, false},
        // 50 m past the route's end.
        {"end reached", false, false, 12, 1450, 23, true, 0, 5, 0, -1, false, true},
        // 40 m before the start, the raw fix 30 m off: before the start, far from the end.
        {"before start", false, false, 0, -40, 10, true, 0, 5, 30, -3, false, true},
        // The raw fix near the match allows the start.
        {"before start allowed", false, false, 0, -40, 10, true, 0, 5, 10, 0, false, true},
    };
    RouteObjectBuilder b = Fourteen();
    Load(b, At(0, 0, 10), kCarSpline);
    ASSERT_TRUE(m_rc->HasSpline());
    // With the end near, a row could be answered with the destination code; the rows below are
    // about the entry search instead.
    ASSERT_FALSE(m_rc->EndIsNear());
    for (const MatchRow& r : rows) {
        // An earlier row may have changed the latch and the heading flag, so both are set before
        // each call.
        m_rc->m_nearStart = r.nearStart;
        m_rc->m_headingOpposite = r.headingBefore;
        MatchState m = At(r.eastM, 0, r.id, r.forward, r.segment);
        m.m_reportedRouteLink = r.segment;
        RawState raw;
        // The raw fix shares the east value of the match and differs only to the north. The offset
        // is therefore the distance between the two, which decides whether a match before the
        // start is allowed.
        raw.m_pos = RouteObjectBuilder::Rad(r.eastM, r.rawOffsetM);
        raw.m_course = r.rawCourse;
        raw.m_speed = r.rawSpeed;
        raw.m_horizontalAccuracy = 5.0f;
        m_rc->UpdateMatchInfo(raw, m, kNoReplan);
        EXPECT_EQ(r.expected, m.m_routeSegment) << r.name;
        EXPECT_EQ(r.headingAfter, m_rc->m_headingOpposite) << r.name;
        // A new match state starts with a negative progress, so a value of 0 or more shows that
        // this call wrote the foot point.
        EXPECT_EQ(r.footWritten, m.m_routeProgress >= 0.0f) << r.name;
    }
}

TEST_F(RouteCandidateTest, MatchInfoFootPointOnAnInverseEntryRunsWithTheRoute)
{
    Load(Fourteen(), At(0, 0, 10), kCarSpline);
    // Entry 6 covers 600 to 700 m, so the match is 25 m into it. The matched course points west,
    // against the route.
    MatchState m = At(625, 0, 16, false, 6, kEast + 3.1415927f);
    RawState raw;
    raw.m_pos = m.m_matchedPoint;
    raw.m_speed = 5.0f;
    m_rc->UpdateMatchInfo(raw, m, kNoReplan);
    ASSERT_EQ(6, m.m_routeSegment);
    EXPECT_NEAR(25.0f, m.m_routeProgress, 0.5f);
    // The azimuth comes from the route's direction of travel, not from the link's geometry or the
    // matched course.
    EXPECT_NEAR(kEast, m.m_footAzimuth, 1e-3f);
    // Entries have a point every 50 m, so 25 m falls on the first segment.
    EXPECT_EQ(0, m.m_polylineSegment);
    EXPECT_LT(m.m_footPoint.DistanceTo(RouteObjectBuilder::Rad(625, 0)), 0.1f);
}

TEST_F(RouteCandidateTest, MatchInfoWithoutRouteOrSplineOrAtTheDestination)
{
    RawState raw;
    MatchState m = At(0, 0, 10);
    // Without a route the index is -5. This differs from the -3 below, where a route is loaded but
    // has no spline.
    m_rc->UpdateMatchInfo(raw, m, kNoReplan);
    EXPECT_EQ(-5, m.m_routeSegment);

    RouteObjectBuilder two;
    // Two equal points load as a route but give no spline.
    two.Entry(10, {{0, 0}, {0, 0}});
    Load(two, At(0, 0, 10));
    ASSERT_FALSE(m_rc->HasSpline());
    m = At(0, 0, 10);
    m_rc->UpdateMatchInfo(raw, m, kNoReplan);
    EXPECT_EQ(-3, m.m_routeSegment);

    Load(Fourteen(), At(1300, 0, 23, true, 13), kBikeSpline);
    ASSERT_TRUE(m_rc->HasSpline());
    // Cut to 20 points so that EndIsNear holds. The match is then 4 m from the end and standing,
    // inside the smallest distance of 5 m.
    m_rc->m_spline.resize(20);
    m = At(1396, 0, 23, true, 13);
    raw.m_pos = m.m_matchedPoint;
    raw.m_speed = 0.0f;
    m_rc->UpdateMatchInfo(raw, m, kNoReplan);
    EXPECT_EQ(-1, m.m_routeSegment);
    // The reported index keeps the destination.
    EXPECT_EQ(-1, m.m_reportedRouteLink);
    // Once the destination has been reported, a later index must not replace it, or the arrival
    // would be lost again.
    m.SetSegmentIndexPUp(4);
    EXPECT_EQ(-1, m.m_reportedRouteLink);
}

TEST_F(RouteCandidateTest, MatchInfoBeforeTheStartNearTheEnd)
{
    // A short loop: the end lies 8.5 m from a position 18 m before the start.
    RouteObjectBuilder b;
    // The route ends at (-10, 3). From the match at (-18, 0) that is 8 m east and 3 m north, 8.5 m
    // in all.
    b.Entry(1, {{0, 0}, {15, 0}, {30, 0}}).Entry(2, {{30, 0}, {30, 3}, {-10, 3}});
    for (bool endNear : {false, true}) {
        Load(b, At(0, 0, 1), kBikeSpline);
        ASSERT_TRUE(m_rc->HasSpline());
        if (endNear) {
            // Shortening the spline is the only difference between the two passes, so it alone
            // turns the result from 0 into -1.
            m_rc->m_spline.resize(20);
        } else {
            ASSERT_FALSE(m_rc->EndIsNear());
        }
        // Loading has just armed the latch, and near the start the checks are more lenient, so it
        // is switched off.
        m_rc->m_nearStart = false;
        MatchState m = At(-18, 0, 1);
        RawState raw;
        raw.m_pos = RouteObjectBuilder::Rad(-18, 30);
        raw.m_speed = 1.0f;
        m_rc->UpdateMatchInfo(raw, m, kNoReplan);
        EXPECT_EQ(endNear ? -1 : 0, m.m_routeSegment) << endNear;
    }
}

TEST_F(RouteCandidateTest, GoingBackIsRefusedWhileTheLinkLiesAhead)
{
    // Link 2 at entry 1 and again at entry 4 (within current + 3's window), or only at entry 1.
    for (bool again : {true, false}) {
        RouteObjectBuilder b;
        // Entry 4 is link 2 a second time in the first pass and link 5 in the second.
        b.East({1, 2, 3, 4, again ? 2ul : 5ul, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        Load(b, At(0, 0, 1), kCarSpline);
        m_rc->m_nearStart = false;
        // The current index is 2 but the match lies at 150 m, on entry 1. Going back would be a
        // single step, and only the second occurrence of the link ahead forbids it.
        MatchState m = At(150, 0, 2, true, 2);
        RawState raw;
        raw.m_pos = m.m_matchedPoint;
        raw.m_speed = 5.0f;
        m_rc->UpdateMatchInfo(raw, m, kNoReplan);
        EXPECT_EQ(again ? 2 : 1, m.m_routeSegment) << again;
        EXPECT_NEAR(again ? 100.0f : 50.0f, m.m_routeProgress, 0.5f) << again;
        // After a refusal m_linkId holds the link that was held back; once the index has gone back
        // to 1 it stays at no link.
        EXPECT_EQ(again ? 2u : kNone, m.m_linkId) << again;
    }
}

// ---- Links of the route ----

TEST_F(RouteCandidateTest, LinkOnRouteWindowAndDirections)
{
    EXPECT_FALSE(m_rc->LinkIsOnRoute(10, 0, -1));
    Load(Fourteen());
    // For segment s the search covers entries s - 1 to s + 10, cut off at the ends of the route.
    // Entry 10 is id 20, so from segment 0 id 20 is found and 21 is not. A negative segment
    // searches the whole route. Direction 1 wants an entry driven along its geometry and 2 one
    // against it; other values accept both.
    struct Row {
        uint64 id;
        unsigned char direction;
        int segment;
        bool on;
    } rows[] = {
        {15, 0, 6, true},  {15, 0, 7, false}, // from segment - 1
        {10, 0, 0, true},  {20, 0, 0, true},   {21, 0, 0, false}, // 0 .. 10
        {10, 0, 1, true},  {21, 0, 1, true},   {22, 0, 1, false},
        {22, 0, 20, true}, {21, 0, 20, false}, // beyond the end: the last two
        {23, 0, -1, true}, {10, 0, -4, true},  // every entry
        {16, 1, 6, false}, {16, 2, 6, true},   {16, 0, 6, true}, {16, 7, 6, true},
        {15, 2, 6, false}, {15, 1, 6, true},   {99, 0, -1, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.on, m_rc->LinkIsOnRoute(r.id, r.direction, r.segment))
            << r.id << " " << int(r.direction) << " " << r.segment;
}

TEST_F(RouteCandidateTest, SegmentNumberLookups)
{
    uint64 id = 5;
    bool forward = false;
    // The outputs start with values the calls must not leave behind: a failed lookup has to
    // replace them rather than let the caller go on with old ones.
    pz::shared_ptr<TLink> link = pz::make_shared<TLink>();
    EXPECT_FALSE(m_rc->GetLinkIDFromSegmentNumber(0, id, forward));
    EXPECT_EQ(kNone, id);
    EXPECT_TRUE(forward);
    EXPECT_FALSE(m_rc->GetRouteLinkFromSegmentNumber(0, link, forward));
    EXPECT_FALSE(link);
    EXPECT_EQ(0u, m_rc->GetNrOfLinks());

    Load(Fourteen());
    EXPECT_EQ(14u, m_rc->GetNrOfLinks());
    // The nearest indices outside the 14 entries, one on each side.
    for (int s : {-1, 14}) {
        id = 5;
        forward = false;
        EXPECT_FALSE(m_rc->GetLinkIDFromSegmentNumber(s, id, forward)) << s;
        EXPECT_EQ(kNone, id);
        EXPECT_TRUE(forward);
        link = pz::make_shared<TLink>();
        forward = false;
        EXPECT_FALSE(m_rc->GetRouteLinkFromSegmentNumber(s, link, forward)) << s;
        EXPECT_FALSE(link);
        // The two lookups differ on failure: the one for the id resets the direction to true, the
        // one for the link leaves it untouched.
        EXPECT_FALSE(forward);
    }
    EXPECT_TRUE(m_rc->GetLinkIDFromSegmentNumber(6, id, forward));
    EXPECT_EQ(16u, id);
    EXPECT_FALSE(forward);
    EXPECT_TRUE(m_rc->GetLinkIDFromSegmentNumber(13, id, forward));
    EXPECT_EQ(23u, id);
    EXPECT_TRUE(forward);
    // One entry, not merged with its neighbour of the same link.
    ASSERT_TRUE(m_rc->GetRouteLinkFromSegmentNumber(4, link, forward));
    EXPECT_EQ(13u, link->m_linkId);
    EXPECT_TRUE(forward);
    ExpectPoints(Points({{400, 0}, {450, 0}, {500, 0}}), link->m_points);
    ASSERT_TRUE(m_rc->GetRouteLinkFromSegmentNumber(6, link, forward));
    EXPECT_FALSE(forward);
    // The built link is open only in the direction the route drives it: 2 is against the geometry,
    // 1 is along it.
    EXPECT_EQ(2, link->m_oneWay);
    EXPECT_EQ(RouteObjectBuilder::Rad(1400, 0), m_rc->GetRouteEndCoordsLatLon());
}

TEST_F(RouteCandidateTest, RouteLinkMergesTheEntriesOfOneLink)
{
    // A miss gives an empty link with the id for no link, not a null pointer, so the result can be
    // read without a check.
    EXPECT_EQ(kNone, m_rc->GetRouteLink(13, 0)->m_linkId);
    Load(Fourteen());
    const pz::shared_ptr<TLink> split = m_rc->GetRouteLink(13, 0);
    ASSERT_EQ(13u, split->m_linkId);
    EXPECT_EQ(1, split->m_oneWay);
    // The point shared by the two entries appears twice, because merging appends the shapes as
    // they are.
    ExpectPoints(Points({{300, 0}, {350, 0}, {400, 0}, {400, 0}, {450, 0}, {500, 0}}), split->m_points);
    // The neighbours are those of the merged link, 12 before it and 15 after it. The other half of
    // link 13 must not be listed as its own neighbour.
    EXPECT_EQ(std::vector<uint64>{12}, std::vector<uint64>(split->m_startLinks.begin(), split->m_startLinks.end()));
    EXPECT_EQ(std::vector<uint64>{15}, std::vector<uint64>(split->m_endLinks.begin(), split->m_endLinks.end()));
    // Found from its second entry, merged backwards.
    EXPECT_EQ(6u, m_rc->GetRouteLink(13, 4)->m_points.size());
    // The window starts at the segment.
    EXPECT_EQ(kNone, m_rc->GetRouteLink(10, 1)->m_linkId);
    EXPECT_EQ(10u, m_rc->GetRouteLink(10, -1)->m_linkId);

    pz::vector<pz::Vec2<double>> waypoints;
    m_rc->GetPlannedRouteWaypoints(waypoints);
    // The waypoints are the start, the split of link 13 between entries 3 and 4 at 400 m, and the
    // end.
    const std::vector<TLatLon> expected = Points({{0, 0}, {400, 0}, {1400, 0}});
    ASSERT_EQ(3u, waypoints.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(expected[i].m_lon, waypoints[i].x) << i;
        EXPECT_DOUBLE_EQ(expected[i].m_lat, waypoints[i].y) << i;
    }
}

TEST_F(RouteCandidateTest, RouteLinkOfInverseEntriesRecordsConnectionsAtTheOtherEnds)
{
    RouteObjectBuilder b;
    b.Entry(1, {{0, 0}, {100, 0}})
        .Entry(5, {{100, 0}, {150, 0}}, true)
        .Entry(5, {{150, 0}, {200, 0}}, true)
        .Entry(2, {{200, 0}, {300, 0}});
    Load(b);
    const pz::shared_ptr<TLink> l = m_rc->GetRouteLink(5, 0);
    ASSERT_EQ(5u, l->m_linkId);
    EXPECT_EQ(2, l->m_oneWay);
    // Each entry is turned to the link's geometry by itself while the entries stay in route order,
    // so the points run 150, 100 and then 200, 150.
    ExpectPoints(Points({{150, 0}, {100, 0}, {200, 0}, {150, 0}}), l->m_points);
    // Driven backwards, the link is entered at its own end and left at its own start. Link 2,
    // which follows on the route, is therefore recorded at the start, and link 1 at the end.
    EXPECT_EQ(std::vector<uint64>{2}, std::vector<uint64>(l->m_startLinks.begin(), l->m_startLinks.end()));
    EXPECT_EQ(std::vector<uint64>{1}, std::vector<uint64>(l->m_endLinks.begin(), l->m_endLinks.end()));
}

TEST_F(RouteCandidateTest, RouteLinkReachesTheLastEntry)
{
    // The link at the destination, and the only link of a one-entry route, are found: the matched
    // link near the destination is a real link, not the empty one.
    Load(Fourteen());
    // The search begins one entry before the last, so it has to include the last one to find this
    // link.
    const pz::shared_ptr<TLink> last = m_rc->GetRouteLink(23, 12);
    EXPECT_EQ(23u, last->m_linkId);
    EXPECT_EQ(3u, last->m_points.size());
    EXPECT_EQ(23u, m_rc->GetRouteLink(23, -1)->m_linkId);
    EXPECT_EQ(std::vector<uint64>{22}, std::vector<uint64>(last->m_startLinks.begin(), last->m_startLinks.end()));

    // A link split over the last two entries merges with the last one.
    RouteObjectBuilder split;
    split.East({1, 2, 3, 3});
    Load(split);
    EXPECT_EQ(6u, m_rc->GetRouteLink(3, 0)->m_points.size());
    EXPECT_EQ(6u, m_rc->GetRouteLink(3, 2)->m_points.size());

    RouteObjectBuilder one;
    one.Entry(9, {{0, 0}, {50, 0}, {100, 0}});
    Load(one);
    EXPECT_EQ(9u, m_rc->GetRouteLink(9, 0)->m_linkId);
    EXPECT_EQ(9u, m_rc->GetRouteLink(9, -1)->m_linkId);
    // Segment 3 lies beyond the single entry, and the search falls back to the end of the route
    // instead of finding nothing.
    EXPECT_EQ(9u, m_rc->GetRouteLink(9, 3)->m_linkId);
}

TEST_F(RouteCandidateTest, RouteLinkWindowEndsFiftyEntriesOn)
{
    RouteObjectBuilder b;
    b.East(Ids(60), 20.0);
    Load(b);
    // Id 150 is entry 50. From segment 0 the search covers entries 0 to 49 and just misses it;
    // from segment 1 it reaches entry 50.
    EXPECT_EQ(kNone, m_rc->GetRouteLink(150, 0)->m_linkId);
    EXPECT_EQ(150u, m_rc->GetRouteLink(150, 1)->m_linkId);
    EXPECT_EQ(159u, m_rc->GetRouteLink(159, 10)->m_linkId);
}

// ---- Clearing ----

TEST_F(RouteCandidateTest, ClearAndUnloadResetTheirFields)
{
    RouteObjectBuilder b;
    b.East(Ids(30), 100.0);
    Load(b, At(1520, 0, 115, true, 15), kBikeSpline, 33.0);
    // Set by hand so that the checks below can show that neither clear() nor unloading resets it.
    m_rc->m_headingOpposite = true;
    ASSERT_TRUE(m_rc->HasSpline());

    // Drops the spline and the start and end positions but keeps the route, its load time, the
    // latch and the entry indices, so the spline can be rebuilt without loading again.
    m_rc->clear();
    EXPECT_TRUE(m_rc->m_rawPoints.empty());
    EXPECT_TRUE(m_rc->m_spline.empty());
    EXPECT_FALSE(m_rc->m_smoothed);
    EXPECT_EQ(kNone, m_rc->m_footpoint.m_linkId);
    EXPECT_TRUE(m_rc->m_startRad.IsNull());
    EXPECT_TRUE(m_rc->GetRouteEndCoordsLatLon().IsNull());
    EXPECT_EQ(0.0, m_rc->m_startPoint.x);
    EXPECT_EQ(0.0, m_rc->m_endPoint.y);
    // A latitude of pi lies outside the range of real latitudes, so the next position is always
    // far enough away to trigger a rebuild.
    EXPECT_DOUBLE_EQ(3.141592653589793, m_rc->m_lastSplinePos.m_lat);
    EXPECT_EQ(0.0, m_rc->m_lastSplinePos.m_lon);
    EXPECT_EQ(b.Route(), m_rc->m_route);
    EXPECT_EQ(14u, m_rc->m_splineStartIdx);
    EXPECT_EQ(18u, m_rc->m_splineEndIdx);
    EXPECT_TRUE(m_rc->m_nearStart);
    EXPECT_TRUE(m_rc->m_headingOpposite);
    EXPECT_DOUBLE_EQ(33.0, m_rc->m_loadTime);

    // Loaded again because clear() removed the spline and the end points, and unloading has to be
    // seen to remove them itself.
    Load(b, At(1520, 0, 115, true, 15), kBikeSpline, 33.0);
    m_rc->UnloadPlannedRoute();
    EXPECT_FALSE(m_rc->m_route);
    EXPECT_EQ(0u, m_rc->GetNrOfLinks());
    EXPECT_TRUE(m_rc->m_spline.empty());
    EXPECT_FALSE(m_rc->m_nearStart);
    EXPECT_EQ(0.0, m_rc->m_loadTime);
    // The indices stay even without a route, so they mean something only while one is loaded.
    EXPECT_EQ(14u, m_rc->m_splineStartIdx);
    EXPECT_EQ(18u, m_rc->m_splineEndIdx);
    EXPECT_TRUE(m_rc->m_headingOpposite);
    pz::vector<pz::Vec2<double>> waypoints;
    // Holds an entry beforehand to show that the call empties the list even when there is no route
    // to read from.
    waypoints.push_back(pz::Vec2<double>(1.0, 2.0));
    m_rc->GetPlannedRouteWaypoints(waypoints);
    EXPECT_TRUE(waypoints.empty());
}

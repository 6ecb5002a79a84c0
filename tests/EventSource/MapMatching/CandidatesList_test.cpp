// The candidate list's update cycle: the movement gates, the order of its steps, the foot points
// with the probability filter, the one-swap ranking, the best track candidate with its
// hysteresis, the discards, the deflation behind the vehicle, the part-of-route flags and the
// planned route as a candidate; the list under clustered scores and under heap faults.
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/MapMatching.h>

#include "CandidateScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace CandidatesList_test {

using namespace esm::mm;
using esm::datatypes::ETransportMode;
using qortest::At;
using qortest::AtEx;
using qortest::EastLine;
using qortest::RouteObjectBuilder;
using qortest::SetRaw;
using qortest::SetSpline;
using qortest::TScenePoint;

constexpr ETransportMode kWalk = esm::datatypes::ETransportMode_Pedestrian;
constexpr ETransportMode kCar = esm::datatypes::ETransportMode_Car;
constexpr float kEast = 1.5707964f;

// On link `link` from east 0 to `length` m: raw points every 20 m, spline points every 10 m, the
// foot point at (footEast, 0), and a probability giving track and route score `score`.
Candidate Cand(double score, double footEast = 50, uint64 link = 1, double length = 100)
{
    Candidate c;
    SetRaw(c, EastLine(0, length, 20, link));
    SetSpline(c, EastLine(0, length, 10, link));
    c.m_smoothed = true;
    c.m_footpoint = AtEx(footEast, 0, link);
    c.m_footCourse = kEast;
    c.m_probability = score;
    return c;
}

RawState Raw(double east, double north = 0, float speed = 10, float dt = 1,
             esm::datatypes::ELocationProvider provider = esm::datatypes::LP_Provider1)
{
    RawState r;
    r.m_pos = At(east, north);
    r.m_horizontalAccuracy = 5;
    r.m_speed = speed;
    r.m_course = kEast;
    r.m_courseAccuracy = 0.5f;
    r.m_dt = dt;
    r.m_provider = provider;
    return r;
}

MatchState Matched(uint64 link = 1)
{
    MatchState m;
    m.m_linkId = link;
    m.m_routeSegment = 0;
    return m;
}

class CandidatesListTest : public qortest::CandidateSceneTest {
protected:
    void SetUp() override
    {
        qortest::CandidateSceneTest::SetUp();
        m_list.reset(new CandidatesList);
        m_list->SetMapDataHandler(m_handler.get());
    }
    void TearDown() override
    {
        m_list.reset();
        qortest::CandidateSceneTest::TearDown();
    }
    // A route along links 1 (0 to 100 m east), 2 and 3, with the route candidate's raw path on it.
    void LoadEastRoute(int links = 3)
    {
        std::vector<unsigned long> ids;
        for (int i = 1; i <= links; ++i)
            ids.push_back(i);
        RouteObjectBuilder b;
        b.East(ids);
        SetRoute(b);
        std::vector<TScenePoint> raw;
        for (int i = 0; i < links; ++i)
            for (double e = 100.0 * i; e < 100.0 * (i + 1) - 1e-9; e += 20)
                raw.push_back({e, 0, uint64(i + 1)});
        raw.push_back({100.0 * links, 0, uint64(links)});
        SetRaw(*m_route, raw);
        m_route->m_endRad = At(100.0 * links, 0);
        m_list->SetPlannedRoute(m_route.get());
    }
    void Update(const RawState& raw, bool force = false, ETransportMode mode = kCar, MatchState match = Matched())
    {
        m_list->UpdateCandidates(raw, match, mode, MapMatching::BuildProfileConstants(mode), false, force);
    }
    pz::vector<Candidate>& List() { return m_list->m_candidates; }
    std::unique_ptr<CandidatesList> m_list;
};

// ---- Movement gates and the cycle ----

TEST_F(CandidatesListTest, LastUpdatePositionAtConstructionAndAfterClear)
{
    EXPECT_EQ(m_list->m_lastUpdatePos.m_lat, 0.0);
    EXPECT_EQ(m_list->m_lastUpdatePos.m_lon, 0.0);
    List().push_back(Cand(1));
    m_list->Clear();
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(m_list->m_lastUpdatePos.m_lat, 3.141592653589793);
    EXPECT_EQ(m_list->m_lastUpdatePos.m_lon, 0.0);
}

TEST_F(CandidatesListTest, MovementGates)
{
    struct Case {
        const char* name;
        double move;      // metres east of the last update position (50, 0)
        double rawLength; // of the one candidate's raw path; 0: no candidate
        esm::datatypes::ELocationProvider provider;
        bool force;
        bool updated;     // a full update ran
        size_t candidates;
    };
    const auto kRaw = esm::datatypes::LP_Provider1, kSim = esm::datatypes::LP_Provider5;
    const Case cases[] = {
        {"still within 1 m", 0.8, 100, kRaw, false, false, 1},
        {"an empty list always updates", 0.8, 0, kRaw, false, true, 0},
        {"a raw end beyond 20 m", 5, 100, kRaw, false, false, 1},
        {"simulated between 1 and 20 m", 5, 60, kSim, false, false, 1},
        // Nothing to inflate by: the list is rebuilt from nothing.
        {"all ends near: rebuilt", 5, 60, kRaw, false, true, 0},
        {"beyond 20 m", 25, 100, kRaw, false, true, 1},
        {"forced", 0.5, 100, kRaw, true, true, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_list->Clear();
        if (k.rawLength > 0)
            List().push_back(Cand(1, 50, 1, k.rawLength));
        m_list->m_lastUpdatePos = At(50, 0);
        Update(Raw(50 + k.move, 0, 10, 1, k.provider), k.force);
        const TLatLon expected = k.updated ? At(50 + k.move, 0) : At(50, 0);
        EXPECT_NEAR(m_list->m_lastUpdatePos.m_lon, expected.m_lon, 1e-12);
        EXPECT_EQ(List().size(), k.candidates);
    }
}

TEST_F(CandidatesListTest, FullUpdateDeflatesScoresAndFootsTheCandidates)
{
    AddLink(1, 3);
    List().push_back(Cand(1.0, 40));
    // A candidate whose foot point lies far off its path goes in the deflation.
    Candidate lost = Cand(1.0, 40);
    lost.m_footpoint = AtEx(40, 200, 1);
    List().push_back(lost);
    Update(Raw(45));
    ASSERT_EQ(List().size(), 1u);
    const Candidate& c = List()[0];
    EXPECT_NEAR(c.m_footpoint.DistanceTo(At(45, 0)), 0.0, 0.05);
    EXPECT_EQ(c.m_footpoint.m_linkId, 1u);
    EXPECT_NEAR(c.m_roadTypePenalty, 0.15, 1e-6); // the adjustments ran
    EXPECT_EQ(c.m_geoFactor, 0.5);
    EXPECT_LT(c.m_probability, 1.0);               // the filter took in the new cost
}

TEST_F(CandidatesListTest, SimulatedPositionsOnlyScoreAndAddTheRoute)
{
    LoadEastRoute();
    List().push_back(Cand(1.0, 40, 7));
    List()[0].m_footpoint = AtEx(40, 200, 7); // the deflation would drop it
    List()[0].m_partOfRoute = true;           // and the flags would clear this
    Update(Raw(45, 0, 10, 1, esm::datatypes::LP_Provider5));
    ASSERT_EQ(List().size(), 2u);
    EXPECT_TRUE(List()[0].m_partOfRoute);
    EXPECT_EQ(List()[0].m_footpoint.m_linkId, 7u); // footed anew
    EXPECT_TRUE(List()[1].m_partOfRoute);          // the planned route
    EXPECT_EQ(List()[1].m_footpoint.m_linkId, 1u);
}

TEST_F(CandidatesListTest, RebuildStartsFromAnEmptyList)
{
    LoadEastRoute();
    List().push_back(Cand(1.0, 40, 7));
    m_list->m_lastUpdatePos = At(45, 0);
    m_list->RebuildCandidates(Raw(45), Matched(), kCar, MapMatching::BuildProfileConstants(kCar), false);
    // Seeded afresh (from the route's first link, as no map is near) and the route added.
    ASSERT_FALSE(List().empty());
    for (const Candidate& c : List()) {
        EXPECT_EQ(c.m_footpoint.m_linkId, 1u);
    }
    EXPECT_TRUE(List().back().m_partOfRoute);
}

// ---- Foot points and the probability filter ----

TEST_F(CandidatesListTest, ProbabilityFilterWeighsTheNewCostBySpeed)
{
    struct Case {
        const char* name;
        double old;
        float speed, dt;
        double newWeight; // -1: the old value stays; 1: the new one replaces it
    };
    const Case cases[] = {
        {"10 m/s and above: 0.2", 2.0, 12, 0, 0.20000000298023224},
        {"5 m/s: 0.1", 2.0, 5, 0, 0.5 * 0.20000000298023224},
        {"standing without a time step: kept", 2.0, 0, 0, -1},
        {"old below the window: replaced", 0.05, 5, 0, 1},
        {"old not computed: replaced", FLT_MAX, 5, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_list->m_candidates.clear();
        List().push_back(Cand(k.old, 45));
        RawState raw = Raw(45, 0, k.speed, k.dt);
        m_list->SetFootpointsAndProbabilities(raw);
        // On the road with the course along it the cost is below 0.1: raised to 0.1.
        const double fresh = 0.1;
        const double expected = k.newWeight < 0 ? k.old : k.newWeight == 1 ? fresh : k.old * (1 - k.newWeight) + k.newWeight * fresh;
        EXPECT_NEAR(List()[0].m_probability, expected, 1e-7);
    }
    // With a time step the speed is at least the foot point's step per second: 20 m in 1 s.
    m_list->m_candidates.clear();
    List().push_back(Cand(2.0, 25));
    m_list->SetFootpointsAndProbabilities(Raw(45, 0, 0, 1));
    EXPECT_NEAR(List()[0].m_probability, 2.0 * 0.7999999970197678 + 0.20000000298023224 * 0.1, 1e-7);
}

TEST_F(CandidatesListTest, FootPointCutsTheSplineAndRefusesSmallStepsBack)
{
    List().push_back(Cand(1.0, 45));
    m_list->SetFootpointsAndProbabilities(Raw(65));
    const Candidate& c = List()[0];
    EXPECT_NEAR(c.m_footpoint.DistanceTo(At(65, 0)), 0.0, 0.05);
    // The spline now starts at the winning segment (60 to 70 m).
    EXPECT_NEAR(c.m_spline[0].DistanceTo(At(60, 0)), 0.0, 0.05);
    EXPECT_NEAR(c.m_footCourse, kEast, 1e-3);

    // 5 m back against the road: the foot point stays where it was.
    m_list->SetFootpointsAndProbabilities(Raw(60, 0, 1, 1));
    EXPECT_NEAR(List()[0].m_footpoint.DistanceTo(At(65, 0)), 0.0, 0.05);
    // 10 m back is taken.
    m_list->m_candidates.clear();
    List().push_back(Cand(1.0, 65));
    m_list->SetFootpointsAndProbabilities(Raw(55, 0, 1, 1));
    EXPECT_NEAR(List()[0].m_footpoint.DistanceTo(At(55, 0)), 0.0, 0.05);
}

TEST_F(CandidatesListTest, OnlySegmentsWithinRangeAreFooted)
{
    // A spline 2 km away: no segment in range, the foot is the position itself without a link.
    Candidate far = Cand(1.0, 45);
    SetSpline(far, EastLine(2000, 2100, 10, 1));
    List().push_back(far);
    m_list->SetFootpointsAndProbabilities(Raw(45));
    EXPECT_EQ(List()[0].m_footpoint.m_linkId, ~uint64(0));
    EXPECT_NEAR(List()[0].m_footpoint.DistanceTo(At(45, 0)), 0.0, 1e-3);
    EXPECT_EQ(List()[0].m_spline.size(), 11u);

    // Out of range before the first match the walk goes on; after it, it stops: the spline's
    // return through the position (link 3) is never reached.
    struct Case {
        std::vector<TScenePoint> spline;
        uint64 footLink;
    };
    const Case cases[] = {
        {{{-2000, 0, 1}, {-1900, 0, 1}, {30, 0, 2}, {60, 0, 2}}, 2},
        {{{30, 30, 2}, {60, 30, 2}, {2000, 30, 2}, {2100, 0, 3}, {30, 0, 3}, {60, 0, 3}}, 2},
    };
    for (const Case& k : cases) {
        m_list->m_candidates.clear();
        Candidate c = Cand(1.0, 45);
        SetSpline(c, k.spline);
        List().push_back(c);
        m_list->SetFootpointsAndProbabilities(Raw(45));
        EXPECT_EQ(List()[0].m_footpoint.m_linkId, k.footLink);
    }
}

// ---- Ranking ----

TEST_F(CandidatesListTest, SortSwapsOnceForAScoreMoreThanTenPercentBetter)
{
    EXPECT_FALSE(m_list->SortMatchCandidates());
    struct Case {
        std::vector<double> scores;
        std::vector<double> after;
    };
    const Case cases[] = {
        {{1.0}, {1.0}},
        {{1.0, 0.95}, {1.0, 0.95}},
        {{1.0, 0.85}, {0.85, 1.0}},
        // Only the lowest comes first; the others keep their places, earliest lowest wins.
        {{1.0, 0.9, 0.5, 0.7, 0.5}, {0.5, 0.9, 1.0, 0.7, 0.5}},
    };
    for (const Case& k : cases) {
        m_list->m_candidates.clear();
        for (size_t i = 0; i < k.scores.size(); ++i) {
            List().push_back(Cand(k.scores[i]));
            List().back().m_footCourse = float(i); // tells the candidates apart
        }
        EXPECT_TRUE(m_list->SortMatchCandidates());
        for (size_t i = 0; i < k.after.size(); ++i)
            EXPECT_EQ(List()[i].GetRouteMatchScore(), k.after[i]) << k.scores.size() << " " << i;
    }
    EXPECT_EQ(List()[0].m_footCourse, 2.0f);
    EXPECT_EQ(List()[4].m_footCourse, 4.0f);
}

TEST_F(CandidatesListTest, BestTrackCandidateChangesOnlyForTenPercent)
{
    EXPECT_EQ(m_list->GetBestTrackCandidate(At(0, 0)), nullptr);
    struct Case {
        double other;
        bool changes;
    };
    for (const Case& k : {Case{1.85, false}, Case{1.75, true}}) {
        m_list->m_candidates.clear();
        List().push_back(Cand(2.0));
        List().push_back(Cand(2.5));
        // Nothing selected yet: the lowest track score.
        EXPECT_EQ(m_list->GetBestTrackCandidate(At(0, 0)), &List()[0]);
        List()[1].m_probability = k.other;
        Candidate* chosen = m_list->GetBestTrackCandidate(At(0, 0));
        EXPECT_EQ(chosen, k.changes ? &List()[1] : &List()[0]) << k.other;
        EXPECT_TRUE(chosen->m_selected);
        EXPECT_NE(List()[0].m_selected, List()[1].m_selected);
    }
}

// ---- Discards ----

TEST_F(CandidatesListTest, DiscardUselessRules)
{
    AddLink(1, 3);
    AddLink(2, 3, 0, 0, true);   // tunnel
    AddLink(13, 13);             // minor road
    AddLink(20, 3, 1);           // pedestrians only
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        bool extrapolated;
        std::vector<double> kept; // route scores, in order
    };
    Candidate farAway = Cand(3.0, 45);
    farAway.m_footpoint = AtEx(45, 60, 1);
    Candidate farTunnel = Cand(3.0, 45, 2);
    farTunnel.m_footpoint = AtEx(45, 60, 2);
    Candidate noRaw = Cand(0.5);
    noRaw.m_rawPoints.clear();
    Candidate minorFirst = Cand(3.0, 45, 13);
    Candidate routedTunnel = Cand(2.0, 45, 2);
    routedTunnel.m_partOfRoute = true;
    const Case cases[] = {
        {"no raw points", {Cand(1.0), noRaw}, false, {1.0}},
        {"useless cuts the tail", {Cand(1.0), farAway, Cand(3.5)}, false, {1.0}},
        {"track score above 10 cuts the tail", {Cand(1.0), Cand(10.5), Cand(12)}, false, {1.0}},
        {"extrapolated tunnel stays", {Cand(1.0), farTunnel, Cand(3.5)}, true, {1.0, 3.0, 3.5}},
        {"tunnel off the route goes", {Cand(1.0), Cand(2.0, 45, 2), routedTunnel}, false, {1.0, 2.0}},
        {"minor road for cars goes", {Cand(1.0), Cand(3.0, 45, 13), Cand(2.4, 45, 13)}, false, {1.0, 2.4}},
        {"minor road first stays", {minorFirst, Cand(3.5)}, false, {3.0, 3.5}},
        {"above 5x and 3+ the first", {Cand(1.0), Cand(5.5), Cand(4.5)}, false, {1.0, 4.5}},
        {"above 5x but not 3+ the first", {Cand(0.5), Cand(3.0), Cand(3.6)}, false, {0.5, 3.0}},
        {"sorted by route score first", {Cand(2.0), Cand(1.0)}, false, {1.0, 2.0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_list->m_candidates.clear();
        for (const Candidate& c : k.candidates)
            List().push_back(c);
        m_list->DiscardUseless(At(45, 0), kCar, k.extrapolated);
        ASSERT_EQ(List().size(), k.kept.size());
        for (size_t i = 0; i < k.kept.size(); ++i)
            EXPECT_EQ(List()[i].GetRouteMatchScore(), k.kept[i]) << i;
    }

    // With a planned route, a candidate ending on a link closed to the mode goes unless the
    // route holds the link.
    LoadEastRoute(1);
    m_list->m_candidates.clear();
    List().push_back(Cand(1.0));
    List().push_back(Cand(1.5, 45, 20));
    m_list->DiscardUseless(At(45, 0), kCar, false);
    EXPECT_EQ(List().size(), 1u);
    m_list->m_candidates.clear();
    List().push_back(Cand(1.5, 45, 20));
    m_list->DiscardUseless(At(45, 0), kWalk, false);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(CandidatesListTest, DiscardExcessiveAndKeepOne)
{
    struct Case {
        size_t count, equalLead, kept;
    };
    for (const Case& k : {Case{25, 1, 20}, Case{25, 23, 23}, Case{20, 1, 20}}) {
        m_list->m_candidates.clear();
        for (size_t i = 0; i < k.count; ++i)
            List().push_back(Cand(i < k.equalLead ? 1.0 : 1.0 + 0.1 * double(i)));
        m_list->DiscardExcessive();
        EXPECT_EQ(List().size(), k.kept) << k.count << " " << k.equalLead;
    }
    m_list->KeepMax1Candidate();
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].GetRouteMatchScore(), 1.0);
}

// ---- Deflation, route flags, the route as a candidate ----

TEST_F(CandidatesListTest, DeflateCutsFarBehindAtALinkBoundary)
{
    // Links 1 (0 to 100 m), 2 (100 to 200 m), 3 (200 to 400 m); the foot point at 350 m.
    Candidate c;
    std::vector<TScenePoint> raw = EastLine(0, 80, 20, 1);
    for (const TScenePoint& p : EastLine(100, 180, 20, 2))
        raw.push_back(p);
    for (const TScenePoint& p : EastLine(200, 400, 20, 3))
        raw.push_back(p);
    SetRaw(c, raw);
    c.m_smoothed = true;
    c.m_footpoint = AtEx(350, 0, 3);
    List().push_back(c);
    Candidate few;
    SetRaw(few, {{0, 0, 1}});
    List().push_back(few);
    Candidate lost = c;
    lost.m_footpoint = AtEx(350, 100, 3);
    List().push_back(lost);
    m_list->Deflate(At(350, 0));
    ASSERT_EQ(List().size(), 1u);
    // The boundary at 180 | 200 m lies more than 80 m behind: the path starts at 160 m.
    EXPECT_NEAR(List()[0].m_rawPoints[0].m_pathPos.DistanceTo(At(160, 0)), 0.0, 0.05);
    EXPECT_FALSE(List()[0].m_smoothed);

    // Within 80 m of every boundary nothing changes.
    m_list->m_candidates.clear();
    c.m_footpoint = AtEx(120, 0, 2);
    List().push_back(c);
    m_list->Deflate(At(120, 0));
    EXPECT_EQ(List()[0].m_rawPoints.size(), raw.size());
    EXPECT_TRUE(List()[0].m_smoothed);
}

TEST_F(CandidatesListTest, PartOfRouteFlagFollowsDirectionFromTheFootLink)
{
    RouteObjectBuilder b;
    b.East({1, 2}, 100.0, 0.0, {false, true});
    SetRoute(b);
    m_list->SetPlannedRoute(m_route.get());
    struct Case {
        const char* name;
        std::vector<TScenePoint> raw;
        uint64 footLink;
        bool flag;
    };
    const Case cases[] = {
        {"along both as the route", {{50, 0, 1}, {150, 0, 2, false}}, 1, true},
        {"before the foot link may leave the route", {{0, 0, 7}, {50, 0, 1}, {150, 0, 2, false}}, 1, true},
        {"wrong direction on link 2", {{50, 0, 1}, {150, 0, 2, true}}, 1, false},
        {"off the route after the foot", {{50, 0, 1}, {150, 0, 9}}, 1, false},
        {"foot link never met", {{50, 0, 1}}, 2, false},
    };
    for (const Case& k : cases) {
        m_list->m_candidates.clear();
        Candidate c;
        SetRaw(c, k.raw);
        c.m_footpoint = AtEx(50, 0, k.footLink);
        List().push_back(c);
        m_list->SetPartOfRouteFlag();
        EXPECT_EQ(List()[0].m_partOfRoute, k.flag) << k.name;
    }
    m_route->m_route.reset();
    m_list->SetPartOfRouteFlag();
    EXPECT_FALSE(List()[0].m_partOfRoute);
}

TEST_F(CandidatesListTest, RouteAddedAsACandidateAroundThePosition)
{
    LoadEastRoute(5); // 500 m eastwards on links 1 .. 5
    m_list->AddRouteToMatchCandidateList(At(250, 3), 5, kEast, 0.5f, 0.6f);
    ASSERT_EQ(List().size(), 1u);
    const Candidate& r = List()[0];
    EXPECT_TRUE(r.m_partOfRoute);
    EXPECT_EQ(r.m_routeFactor, 0.6f);
    EXPECT_EQ(r.m_routePenalty, 0.0);
    // Trimmed around the position: from 180 m (the first point within reach); behind, link 5
    // goes from its boundary on, while link 4 reaches within 80 m (320 m) and stays whole.
    EXPECT_NEAR(r.m_rawPoints[0].m_pathPos.DistanceTo(At(180, 0)), 0.0, 0.05);
    EXPECT_EQ(r.m_rawPoints.back().m_pathPos.m_linkId, 4u);
    EXPECT_NEAR(r.m_rawPoints.back().m_pathPos.DistanceTo(At(380, 0)), 0.0, 0.05);
    EXPECT_EQ(r.m_footpoint.m_linkId, 3u);
    EXPECT_NEAR(r.m_footpoint.DistanceTo(At(250, 0)), 0.0, 0.5);
    EXPECT_GE(r.m_probability, 0.1);
    EXPECT_GE(r.m_spline.size(), 2u);

    // Covered: a part-of-route candidate whose spline reaches more than 80 m ahead.
    Candidate ahead = Cand(1.0, 250, 3, 400);
    ahead.m_partOfRoute = true;
    m_list->m_candidates.clear();
    List().push_back(ahead);
    m_list->AddRouteToMatchCandidateList(At(250, 3), 5, kEast, 0.5f, 0.6f);
    EXPECT_EQ(List().size(), 1u);
    // Or one that ends where the route ends.
    Candidate toEnd = Cand(1.0, 450, 5, 500);
    toEnd.m_partOfRoute = true;
    m_list->m_candidates.clear();
    List().push_back(toEnd);
    m_list->AddRouteToMatchCandidateList(At(450, 3), 5, kEast, 0.5f, 0.6f);
    EXPECT_EQ(List().size(), 1u);
    // Nothing of the route within 80 m.
    m_list->m_candidates.clear();
    m_list->AddRouteToMatchCandidateList(At(250, 300), 5, kEast, 0.5f, 0.6f);
    EXPECT_TRUE(List().empty());
}

TEST_F(CandidatesListTest, NearnessAndTrust)
{
    EXPECT_TRUE(m_list->CloseToAllCandEnds(At(0, 0)));
    EXPECT_FALSE(m_list->IsMatchTrustable());
    EXPECT_EQ(m_list->GetBestRouteCandidateStart(), nullptr);
    List().push_back(Cand(2.4, 50, 1, 100));
    List().push_back(Cand(3.0, 50, 1, 120));
    EXPECT_TRUE(m_list->HasNearPosCand(At(50, 12.4)));
    EXPECT_FALSE(m_list->HasNearPosCand(At(50, 12.6)));
    EXPECT_TRUE(m_list->CloseToAllCandEnds(At(105, 0)));
    EXPECT_FALSE(m_list->CloseToAllCandEnds(At(99, 0)));
    EXPECT_TRUE(m_list->IsMatchTrustable());
    List()[0].m_probability = 2.5;
    EXPECT_FALSE(m_list->IsMatchTrustable());
    ASSERT_NE(m_list->GetBestRouteCandidateStart(), nullptr);
    EXPECT_NEAR(m_list->GetBestRouteCandidateStart()->DistanceTo(At(0, 0)), 0.0, 1e-3);
}

// ---- Clustered scores and heap faults ----

// Route scores within 2e-5 of each other are neither less nor greater than one another, yet the
// ends of the cluster are: an order without transitivity of its equality. Sorting such a list
// must stay inside it (AddressSanitizer watches) and keep every candidate.
TEST_F(CandidatesListTest, ClusteredScoresStayInsideTheList)
{
    // Five levels from 0.075e-5 to 1.933e-5 in an order that an insertion pass without a guard
    // walks with the lowest score before the list's start.
    const double lv[] = {0.075e-5, 0.883e-5, 1.468e-5, 1.635e-5, 1.933e-5};
    const int order[] = {3, 2, 3, 3, 2, 4, 4, 1, 2, 1, 3, 1, 4, 2, 4, 3, 3, 2, 1, 2,
                         3, 4, 2, 2, 3, 2, 2, 3, 2, 4, 2, 2, 3, 3, 3, 3, 3, 3, 0, 1};
    std::vector<double> offsets;
    for (int level : order)
        offsets.push_back(lv[level]);
    auto fill = [&] {
        m_list->m_candidates.clear();
        for (double o : offsets)
            List().push_back(Cand(1.0 + o, 45));
    };
    // Neighbours never stand inverted by more than the tolerance.
    auto expectOrdered = [&](const char* step) {
        for (size_t i = 1; i < List().size(); ++i)
            EXPECT_FALSE(List()[i] < List()[i - 1]) << step << " " << i;
    };
    fill();
    m_list->DiscardUseless(At(45, 0), kCar, false);
    EXPECT_EQ(List().size(), offsets.size());
    expectOrdered("useless");
    fill();
    m_list->DiscardExcessive();
    EXPECT_GE(List().size(), 20u);
    expectOrdered("excessive");
    fill();
    m_list->KeepMax1Candidate();
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(CandidatesListTest, HeapFaultsDuringACycleLeaveAConsistentList)
{
    LoadEastRoute(5);
    AddLink(1, 3);
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        // Room for exactly twenty: the route's candidate makes the list grow.
        m_list->m_candidates = pz::vector<Candidate>();
        m_list->m_candidates.reserve(20);
        for (int i = 0; i < 20; ++i)
            List().push_back(Cand(1.0 + 0.01 * i, 250, 1, 300));
        {
            auto refusing = sweep.Refusing();
            Update(Raw(250, 3), true);
        }
        // The twenty stay; the planned route is added whole or not at all.
        ASSERT_GE(List().size(), 20u) << sweep.Step();
        ASSERT_LE(List().size(), 21u) << sweep.Step();
        for (const Candidate& c : List()) {
            EXPECT_GE(c.m_rawPoints.size(), 2u) << sweep.Step();
            EXPECT_GE(c.m_spline.size(), 2u) << sweep.Step();
            EXPECT_LT(c.m_probability, 2.0) << sweep.Step();
        }
    }
    EXPECT_GT(sweep.RefusedSteps(), 0u);
    // The last run was refused nothing: the route came in.
    EXPECT_EQ(List().size(), 21u);
}

} // namespace CandidatesList_test
} // namespace

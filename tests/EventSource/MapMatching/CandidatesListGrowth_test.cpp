// The candidate list's growth from the map: seeding from the links near the position (directions
// by one-way rule and mode, the near segments, the cost bound, the cut to the cheapest five, the
// planned route's first link) and inflation along the connected links (the reach and spline
// gates, the look-ahead limit, one candidate per admissible successor in the list's place, loop
// refusal, unknown end links, the planned route's filter). Layouts in metres, written by the
// routing map writer.
#include <EventSource/MapMatching/CandidatesList.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "RoadLayoutFixture.h"
#include "support/RouteObjectBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace CandidatesListGrowth_test {

using namespace esm::mm;
using esm::datatypes::ETransportMode;
using qortest::road::L;

constexpr ETransportMode kWalk = esm::datatypes::ETransportMode_Pedestrian;
constexpr ETransportMode kCar = esm::datatypes::ETransportMode_Car;
constexpr ETransportMode kTruck = esm::datatypes::ETransportMode_Truck;
constexpr float kEast = 1.5707964f;
// Closed to cars, trucks and bicycles.
const std::string kFootOnly = R"(, "attributes": 672)";

class GrowthTest : public qortest::road::RoadTest {
protected:
    void TearDown() override
    {
        pz::vector<Candidate>().swap(m_list.m_candidates);
        m_planned.reset();
        RoadTest::TearDown();
    }
    // Writes the layout with a reference link far from it, through which metres become points.
    void Write(std::vector<L> links)
    {
        links.push_back({"ref", 3, {{-380, -800}, {-280, -800}, {-280, -700}}, {}, {}});
        RoadTest::Write(links);
        const pz::shared_ptr<TLink> ref = Link("ref");
        ASSERT_EQ(ref->m_points.size(), 3u);
        m_origin = ref->m_points[0];
        m_perEast = TLatLon((ref->m_points[1].m_lat - m_origin.m_lat) / 100, (ref->m_points[1].m_lon - m_origin.m_lon) / 100);
        m_perNorth = TLatLon((ref->m_points[2].m_lat - ref->m_points[1].m_lat) / 100,
                             (ref->m_points[2].m_lon - ref->m_points[1].m_lon) / 100);
        for (const L& l : links)
            m_names[Id(l.name.c_str())] = l.name;
        m_list.SetMapDataHandler(m_handler.get());
    }
    // Radians.
    TLatLon At(double east, double north) const
    {
        east += 380;
        north += 800;
        return TLatLon(m_origin.m_lat + east * m_perEast.m_lat + north * m_perNorth.m_lat,
                       m_origin.m_lon + east * m_perEast.m_lon + north * m_perNorth.m_lon)
            .toRad();
    }
    // The links of the raw path, "a+ b-" (+ along the link's geometry).
    std::string PathOf(const Candidate& c) const
    {
        std::string s;
        const TPathElement* prev = nullptr;
        for (const TPathElement& e : c.m_rawPoints) {
            if (prev && *prev == e)
                continue;
            const auto n = m_names.find(e.m_pathPos.m_linkId);
            s += (s.empty() ? "" : " ") + (n == m_names.end() ? std::string("?") : n->second) +
                 (e.m_pathPos.m_forward ? "+" : "-");
            prev = &e;
        }
        return s;
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> out;
        for (const Candidate& c : m_list.m_candidates)
            out.push_back(PathOf(c));
        return out;
    }
    // The whole named link as a candidate, its foot point at (east, north).
    Candidate On(const char* name, bool forward, double east, double north = 0)
    {
        Candidate c(m_handler->GetLink(Id(name), false), forward);
        c.m_footpoint = TLatLonEx(At(east, north), Id(name), forward);
        c.m_probability = 1.5;
        return c;
    }
    // Appends the named link to the candidate's raw path.
    void Append(Candidate& c, const char* name, bool forward)
    {
        Candidate more(m_handler->GetLink(Id(name), false), forward);
        c.m_rawPoints.insert(c.m_rawPoints.end(), more.m_rawPoints.begin(), more.m_rawPoints.end());
    }

    CandidatesList m_list;
    std::unique_ptr<RouteCandidate> m_planned;
    TLatLon m_origin, m_perEast, m_perNorth;
    std::map<uint64, std::string> m_names;
};

// ---- First match ----

TEST_F(GrowthTest, SeedsTheDirectionsTheOneWayRuleAndTheModeAdmit)
{
    struct TCase {
        int oneWay;
        int drawType;
        std::string extra;
        ETransportMode mode;
        std::vector<std::string> paths;
    };
    const TCase cases[] = {
        {0, 3, "", kCar, {"s+", "s-"}},
        {1, 3, "", kCar, {"s+"}},
        {1, 3, "", kTruck, {"s+"}},
        {2, 3, "", kCar, {"s-"}},
        {1, 3, "", kWalk, {"s+", "s-"}},
        {2, 3, "", kWalk, {"s+", "s-"}},
        {0, 27, "", kWalk, {}},
        {0, 3, kFootOnly, kCar, {}},
        {0, 3, kFootOnly, kWalk, {"s+", "s-"}},
    };
    for (const TCase& t : cases) {
        L s{"s", t.drawType, {{-200, 0}, {0, 0}, {200, 0}}, {}, {}, t.oneWay, false, t.extra};
        Write({s});
        m_list.m_candidates.push_back(Candidate());
        // No course: both directions cost the same.
        const bool found = m_list.FirstMatch(At(10, 20), t.mode, 0.0f, 0.5f);
        const std::string what = "one-way " + std::to_string(t.oneWay) + " type " + std::to_string(t.drawType) +
                                 t.extra + " mode " + std::to_string(int(t.mode));
        EXPECT_EQ(found, !t.paths.empty()) << what;
        std::vector<std::string> got = Paths();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, t.paths) << what;
    }
}

TEST_F(GrowthTest, SeedCarriesTheRawCostAndTheFootOfTheBestSegment)
{
    // The position lies beside the second segment; the other two are farther than 50 m. Without
    // a course both directions cost the distance over 25 m.
    Write({{"s", 3, {{-300, 60}, {-100, 0}, {100, 0}, {150, 40}}, {}, {}}});
    const TLatLon pos = At(0, 0.5);
    ASSERT_TRUE(m_list.FirstMatch(pos, kCar, 0.0f, 0.5f));
    ASSERT_EQ(m_list.m_candidates.size(), 2u);
    const pz::shared_ptr<TLink> s = m_handler->GetLink(Id("s"), false);
    const TLatLon p = s->m_points[1].toRad(), q = s->m_points[2].toRad();
    for (const Candidate& c : m_list.m_candidates) {
        const bool fwd = c.m_rawPoints.front().m_pathPos.m_forward;
        TLatLonEx foot;
        const double cost = fwd ? ProbCalc(pos, TLatLonEx(p, Id("s"), true), TLatLonEx(q, Id("s"), true), foot, 25, 0.0f, 0.5f)
                                : ProbCalc(pos, TLatLonEx(q, Id("s"), false), TLatLonEx(p, Id("s"), false), foot, 25, 0.0f, 0.5f);
        EXPECT_DOUBLE_EQ(c.m_probability, cost) << fwd;
        EXPECT_EQ(c.m_footpoint.m_linkId, Id("s"));
        EXPECT_EQ(c.m_footpoint.m_forward, fwd);
        EXPECT_TRUE(c.m_footpoint == foot) << fwd;
        EXPECT_FLOAT_EQ(c.m_footCourse, fwd ? p.CourseTo(q) : NormalizeCourse(p.CourseTo(q) + 3.1415927f)) << fwd;
        EXPECT_TRUE(c.m_spline.empty());
        EXPECT_FALSE(c.m_smoothed);
        // Half a metre off: a cost below the floor the update cycle's filter applies.
        EXPECT_LT(c.m_probability, 0.1);
    }
}

TEST_F(GrowthTest, OnlySegmentsNearerThanFiftyMetresSeed)
{
    // Unknown course: the cost is distance / 25, well below the bound at 50 m.
    struct TCase {
        double north;
        size_t seeds;
    };
    for (const TCase t : {TCase{49.0, 2}, TCase{51.0, 0}, TCase{90.0, 0}}) {
        Write({{"s", 3, {{-200, 0}, {200, 0}}, {}, {}}});
        const TLatLon pos = At(0, t.north);
        EXPECT_EQ(m_list.FirstMatch(pos, kCar, 0.0f, 0.5f), t.seeds > 0) << t.north;
        EXPECT_EQ(m_list.m_candidates.size(), t.seeds) << t.north;
    }
}

TEST_F(GrowthTest, SeedNeedsACostStrictlyBelowTen)
{
    Write({{"s", 3, {{-200, 0}, {200, 0}}, {}, {}}});
    const pz::shared_ptr<TLink> s = m_handler->GetLink(Id("s"), false);
    const TLatLon pos = At(0, 0);
    const TLatLon p = s->m_points[0].toRad(), q = s->m_points[1].toRad();
    // A course across the road; the course accuracy sets the forward cost around 10.
    const float course = 0.6f;
    const auto cost = [&](float accuracy) {
        TLatLonEx foot;
        return ProbCalc(pos, TLatLonEx(p, 1, true), TLatLonEx(q, 1, true), foot, 25, course, accuracy);
    };
    float lo = 0.09f, hi = 3.0f; // cost(lo) >= 10 > cost(hi)
    ASSERT_GE(cost(lo), 10.0);
    ASSERT_LT(cost(hi), 10.0);
    while (std::nextafter(lo, hi) < hi) {
        const float mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi)
            break;
        (cost(mid) >= 10.0 ? lo : hi) = mid;
    }
    for (const float accuracy : {lo, hi}) {
        m_list.FirstMatch(pos, kCar, course, accuracy);
        size_t forward = 0;
        for (const Candidate& c : m_list.m_candidates)
            forward += c.m_rawPoints[0].m_pathPos.m_forward ? 1 : 0;
        EXPECT_EQ(forward, cost(accuracy) < 10.0 ? 1u : 0u) << accuracy << " cost " << cost(accuracy);
    }
}

TEST_F(GrowthTest, KeepsTheFiveCheapestOfEightLinks)
{
    // Eight parallel roads 0 to 42 m north of the position, ids ascending southwards so that
    // the cheapest come last.
    std::vector<L> links;
    const char* names[] = {"r7", "r6", "r5", "r4", "r3", "r2", "r1", "r0"};
    for (int i = 0; i < 8; ++i)
        links.push_back({names[i], 3, {{-200, 42.0 - 6 * i}, {200, 42.0 - 6 * i}}, {}, {}});
    Write(links);
    const TLatLon pos = At(0, 0);
    // A loose course accuracy: against the course costs a little more than along it, so that
    // the cheapest five hold both directions.
    const float accuracy = 20.0f;
    ASSERT_TRUE(m_list.FirstMatch(pos, kCar, kEast, accuracy));
    std::vector<std::pair<double, std::string>> all;
    for (const L& l : links) {
        const pz::shared_ptr<TLink> k = m_handler->GetLink(Id(l.name.c_str()), false);
        const TLatLon p = k->m_points[0].toRad(), q = k->m_points[1].toRad();
        TLatLonEx foot;
        all.push_back({ProbCalc(pos, TLatLonEx(p, 1, true), TLatLonEx(q, 1, true), foot, 25, kEast, accuracy), l.name + "+"});
        all.push_back({ProbCalc(pos, TLatLonEx(q, 1, false), TLatLonEx(p, 1, false), foot, 25, kEast, accuracy), l.name + "-"});
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> want;
    for (size_t i = 0; i < 5; ++i)
        want.push_back(all[i].second);
    EXPECT_EQ(Paths(), want);
}

TEST_F(GrowthTest, WithoutNearbyLinksSeedsThePlannedRoutesFirstLink)
{
    Write({{"s", 3, {{-200, 0}, {200, 0}}, {}, {}}});
    m_list.m_candidates.push_back(Candidate());
    // Nothing within 100 m and no route: false and empty.
    EXPECT_FALSE(m_list.FirstMatch(At(0, 300), kCar, kEast, 0.5f));
    EXPECT_TRUE(m_list.m_candidates.empty());

    // A route whose first link is not in the map, laid under the position.
    const TLatLon pos = At(0, 300);
    const TLatLon a = pos.toDeg(), b = At(200, 300).toDeg();
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(kCar, 1);
    esm::datatypes::AbstractRouteLink* l = route->AddEmptyRouteLink();
    l->SetLinkUUID(777);
    l->AddPointToGeometry(a.m_lat, a.m_lon);
    l->AddPointToGeometry(b.m_lat, b.m_lon);
    m_planned.reset(new RouteCandidate);
    m_planned->m_route = route;
    m_list.SetPlannedRoute(m_planned.get());
    ASSERT_TRUE(m_list.FirstMatch(pos, kCar, kEast, 0.5f));
    ASSERT_EQ(m_list.m_candidates.size(), 1u);
    EXPECT_EQ(m_list.m_candidates[0].m_footpoint.m_linkId, 777u);
    EXPECT_TRUE(m_list.m_candidates[0].m_rawPoints[0].m_pathPos.m_forward);

    // A route link without id seeds nothing.
    l->SetLinkUUID(~0ul);
    EXPECT_FALSE(m_list.FirstMatch(pos, kCar, kEast, 0.5f));
    EXPECT_TRUE(m_list.m_candidates.empty());
}

// ---- Inflation ----

TEST_F(GrowthTest, AJunctionReplacesTheCandidateByOnePerSuccessorInReverseOrder)
{
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"b", "c", "d"}},
           {"b", 3, {{100, 0}, {100, 200}}, {"a", "c", "d"}, {}},
           {"c", 3, {{100, 0}, {300, 0}}, {"a", "b", "d"}, {}},
           {"d", 3, {{100, 0}, {100, -200}}, {"a", "b", "c"}, {}},
           {"z", 3, {{0, 50}, {50, 50}}, {}, {}}});
    m_list.m_candidates.push_back(On("z", true, 25, 50));
    m_list.m_candidates.push_back(On("a", true, 60));
    m_list.m_candidates[1].m_routePenalty = 0.25;
    const pz::vector<uint64> ends = m_handler->GetLink(Id("a"), false)->m_endLinks;
    ASSERT_EQ(ends.size(), 3u);
    m_list.Inflate(At(60, 0), kCar, 0);
    // z ends beside the position but has no successors and stays first.
    std::vector<std::string> want = {"z+"};
    for (size_t i = ends.size(); i-- > 0;)
        want.push_back("a+ " + m_names[ends[i]] + "+");
    EXPECT_EQ(Paths(), want);
    for (size_t i = 1; i < m_list.m_candidates.size(); ++i) {
        const Candidate& c = m_list.m_candidates[i];
        EXPECT_EQ(c.m_footpoint.m_linkId, Id("a"));
        EXPECT_DOUBLE_EQ(c.m_probability, 1.5);
        EXPECT_DOUBLE_EQ(c.m_routePenalty, 0.25);
        EXPECT_TRUE(c.m_spline.empty());
    }
}

TEST_F(GrowthTest, ExtendsAgainInTheSameWalkUntilTheEndIsOutOfReach)
{
    // Short links ahead: each new end still lies within 80 m of the position.
    Write({{"a", 3, {{0, 0}, {50, 0}}, {}, {"b"}},
           {"b", 3, {{50, 0}, {80, 0}}, {"a"}, {"c"}},
           {"c", 3, {{80, 0}, {105, 0}}, {"b"}, {"e"}},
           {"e", 3, {{105, 0}, {400, 0}}, {"c"}, {}}});
    m_list.m_candidates.push_back(On("a", true, 30));
    m_list.Inflate(At(30, 0), kCar, 0);
    EXPECT_EQ(Paths(), std::vector<std::string>({"a+ b+ c+ e+"}));
}

TEST_F(GrowthTest, ConnectsByTheSuccessorsEndsAndItsOneWayRule)
{
    // A successor s meeting a's end with its first or its last point, one-way or of the unused
    // road type.
    struct TCase {
        L succ;
        ETransportMode mode;
        std::vector<std::string> paths;
    };
    const TCase cases[] = {
        {{"s", 3, {{100, 0}, {300, 0}}, {"a"}, {}}, kCar, {"a+ s+"}},
        {{"s", 3, {{300, 0}, {100, 0}}, {}, {"a"}}, kCar, {"a+ s-"}},
        {{"s", 3, {{100, 0}, {300, 0}}, {"a"}, {}, 2}, kCar, {"a+"}},
        {{"s", 3, {{100, 0}, {300, 0}}, {"a"}, {}, 2}, kWalk, {"a+ s+"}},
        {{"s", 3, {{300, 0}, {100, 0}}, {}, {"a"}, 1}, kCar, {"a+"}},
        {{"s", 3, {{300, 0}, {100, 0}}, {}, {"a"}, 1}, kTruck, {"a+"}},
        {{"s", 3, {{300, 0}, {100, 0}}, {}, {"a"}, 1}, kWalk, {"a+ s-"}},
        {{"s", 27, {{100, 0}, {300, 0}}, {"a"}, {}}, kWalk, {"a+"}},
        // Back to a's start: joined both ways, the backward one placed first. Neither goes on
        // onto a, which is already on the path forward (not even a- from s+'s end).
        {{"s", 3, {{100, 0}, {50, 30}, {0, 0}}, {"a"}, {"a"}}, kCar, {"a+ s-", "a+ s+"}},
    };
    for (const TCase& t : cases) {
        Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"s"}}, t.succ});
        m_list.m_candidates.clear();
        m_list.m_candidates.push_back(On("a", true, 60));
        m_list.Inflate(At(60, 0), t.mode, 0);
        EXPECT_EQ(Paths(), t.paths) << t.succ.oneWay << " type " << t.succ.drawType << " mode " << int(t.mode)
                                    << " last point " << t.succ.points.back().first;
    }
}

TEST_F(GrowthTest, ExtendsOnlyNearTheEndOfRoadAndSpline)
{
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"b"}}, {"b", 3, {{100, 0}, {300, 0}}, {"a"}, {}}});
    struct TCase {
        double posEast;
        double splineEnd; // metres short of a's end; < 0: a spline of two points only
        bool extended;
    };
    const TCase cases[] = {
        {25, -1, true},   // 75 m from the end
        {15, -1, false},  // 85 m
        {60, 10, true},   // spline ends 10 m short
        {60, 20, false},  // 20 m short
    };
    for (const TCase& t : cases) {
        m_list.m_candidates.clear();
        Candidate c = On("a", true, t.posEast);
        const size_t points = t.splineEnd < 0 ? 2 : 3;
        for (size_t i = 0; i < points; ++i) {
            const double east = t.splineEnd < 0 ? 100.0 * double(i) + 500 : (100 - t.splineEnd) * double(i) / 2;
            c.m_spline.push_back(TLatLonEx(At(east, 0), Id("a"), true));
        }
        m_list.m_candidates.push_back(c);
        m_list.Inflate(At(t.posEast, 0), kCar, 0);
        EXPECT_EQ(Paths(), std::vector<std::string>({t.extended ? "a+ b+" : "a+"})) << t.posEast << " " << t.splineEnd;
    }
}

TEST_F(GrowthTest, LooksAheadThreeLinksOrTwentyForALoneRouteCandidate)
{
    // A chain of 2.5 m links l0 .. l29 eastwards.
    std::vector<L> links;
    const int n = 30;
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> start, end;
        if (i > 0)
            start.push_back("l" + std::to_string(i - 1));
        if (i + 1 < n)
            end.push_back("l" + std::to_string(i + 1));
        links.push_back({"l" + std::to_string(i), 3, {{2.5 * i, 0}, {2.5 * (i + 1), 0}}, start, end});
    }
    Write(links);
    const auto chain = [](int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += (i > from ? " l" : "l") + std::to_string(i) + "+";
        return s;
    };
    struct TCase {
        int ahead;      // links already beyond the foot point's link
        bool partOfRoute;
        bool alone;
        int lastLink;   // the path's last link afterwards
    };
    // An extension's flags are clear: past the lone route candidate itself the limit is 3 again.
    const TCase cases[] = {
        {0, false, true, 4},  {3, false, true, 4},  {4, false, true, 4},   {10, false, true, 10},
        {10, true, false, 10}, {0, true, true, 4},  {10, true, true, 11},  {20, true, true, 21},
        {21, true, true, 21},
    };
    for (const TCase& t : cases) {
        m_list.m_candidates.clear();
        Candidate c = On("l0", true, 1);
        for (int i = 1; i <= t.ahead; ++i)
            Append(c, ("l" + std::to_string(i)).c_str(), true);
        c.m_partOfRoute = t.partOfRoute;
        m_list.m_candidates.push_back(c);
        if (!t.alone)
            m_list.m_candidates.push_back(On("ref", true, -330, -800));
        m_list.Inflate(At(1, 0), kCar, 0);
        EXPECT_EQ(PathOf(m_list.m_candidates[0]), chain(0, t.lastLink))
            << t.ahead << " route " << t.partOfRoute << " alone " << t.alone;
    }
}

TEST_F(GrowthTest, RefusesALoopBackOntoItsOwnPath)
{
    // A ring a -> b -> c -> a of short links and a spur d leaving c's end.
    Write({{"a", 3, {{0, 0}, {20, 0}}, {"c", "d"}, {"b"}},
           {"b", 3, {{20, 0}, {10, 20}}, {"a"}, {"c"}},
           {"c", 3, {{10, 20}, {0, 0}}, {"b"}, {"a", "d"}},
           {"d", 3, {{0, 0}, {-200, 0}}, {"a", "c"}, {}}});
    m_list.m_candidates.push_back(On("a", true, 10));
    m_list.Inflate(At(10, 0), kCar, 0);
    EXPECT_EQ(Paths(), std::vector<std::string>({"a+ b+ c+ d+"}));
}

TEST_F(GrowthTest, AnUnknownEndLinkStopsOnlyItsCandidate)
{
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"b"}}, {"b", 3, {{100, 0}, {300, 0}}, {"a"}, {}}});
    Candidate unknown = On("a", true, 60);
    for (TPathElement& e : unknown.m_rawPoints)
        e.m_pathPos.m_linkId = 4242;
    m_list.m_candidates.push_back(unknown);
    m_list.m_candidates.push_back(On("a", true, 60));
    m_list.Inflate(At(60, 0), kCar, 0);
    EXPECT_EQ(Paths(), std::vector<std::string>({"?+", "a+ b+"}));

    // Without any source of links nothing is extended.
    CandidatesList bare;
    bare.m_candidates.push_back(On("a", true, 60));
    bare.Inflate(At(60, 0), kCar, 0);
    EXPECT_EQ(PathOf(bare.m_candidates[0]), "a+");
    pz::vector<Candidate>().swap(bare.m_candidates);
}

TEST_F(GrowthTest, WithAPlannedRouteDropsSuccessorsNeitherOnItNorOpenToTheMode)
{
    // f and g are closed to cars; g lies on the route.
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"f", "g", "h"}},
           {"f", 3, {{100, 0}, {100, 200}}, {"a", "g", "h"}, {}, 0, false, kFootOnly},
           {"g", 3, {{100, 0}, {300, 0}}, {"a", "f", "h"}, {}, 0, false, kFootOnly},
           {"h", 3, {{100, 0}, {100, -200}}, {"a", "f", "g"}, {}}});
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(kCar, 1);
    esm::datatypes::AbstractRouteLink* l = route->AddEmptyRouteLink();
    l->SetLinkUUID(Id("g"));
    const TLatLon a = At(100, 0).toDeg(), b = At(300, 0).toDeg();
    l->AddPointToGeometry(a.m_lat, a.m_lon);
    l->AddPointToGeometry(b.m_lat, b.m_lon);
    m_planned.reset(new RouteCandidate);
    m_planned->m_route = route;

    std::vector<std::string> got[2];
    for (int withRoute = 0; withRoute < 2; ++withRoute) {
        m_list.SetPlannedRoute(withRoute ? m_planned.get() : nullptr);
        m_list.m_candidates.clear();
        m_list.m_candidates.push_back(On("a", true, 60));
        m_list.Inflate(At(60, 0), kCar, 0);
        got[withRoute] = Paths();
        std::sort(got[withRoute].begin(), got[withRoute].end());
    }
    EXPECT_EQ(got[0], std::vector<std::string>({"a+ f+", "a+ g+", "a+ h+"}));
    EXPECT_EQ(got[1], std::vector<std::string>({"a+ g+", "a+ h+"}));
}

TEST_F(GrowthTest, ASuccessorTheMapCannotReadComesFromThePlannedRoute)
{
    // a's end leads onto x, whose tile is missing from the map.
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"x"}}});
    ASSERT_EQ(m_handler->GetLink(Id("x"), false)->m_linkId, TLink::kNoLink);
    m_names[Id("x")] = "x";
    const TLatLon end = m_handler->GetLink(Id("a"), false)->m_points.back();
    const TLatLon far = At(300, 0).toDeg();
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(kCar, 1);
    esm::datatypes::AbstractRouteLink* l = route->AddEmptyRouteLink();
    l->SetLinkUUID(Id("x"));
    l->AddPointToGeometry(end.m_lat, end.m_lon);
    l->AddPointToGeometry(far.m_lat, far.m_lon);
    m_planned.reset(new RouteCandidate);
    m_planned->m_route = route;

    for (const bool withRoute : {false, true}) {
        m_list.SetPlannedRoute(withRoute ? m_planned.get() : nullptr);
        m_list.m_candidates.clear();
        m_list.m_candidates.push_back(On("a", true, 60));
        m_list.Inflate(At(60, 0), kCar, 0);
        EXPECT_EQ(Paths(), std::vector<std::string>({withRoute ? "a+ x+" : "a+"})) << withRoute;
    }
}

TEST_F(GrowthTest, HeapFaultsWhileExtendingLeaveWholeCandidates)
{
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"b", "c", "d"}},
           {"b", 3, {{100, 0}, {100, 200}}, {"a", "c", "d"}, {}},
           {"c", 3, {{100, 0}, {300, 0}}, {"a", "b", "d"}, {}},
           {"d", 3, {{100, 0}, {100, -200}}, {"a", "b", "c"}, {}}});
    // Read into the cache first: the sweep refuses the list's own requests only.
    for (const char* n : {"a", "b", "c", "d"})
        m_handler->GetLink(Id(n), true);
    const Candidate a = On("a", true, 60);
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        m_list.m_candidates = pz::vector<Candidate>();
        m_list.m_candidates.push_back(a);
        {
            auto refusing = sweep.Refusing();
            m_list.Inflate(At(60, 0), kCar, 0);
        }
        // Either nothing was made and a stays, or a gave way to whole extensions.
        const std::vector<std::string> paths = Paths();
        ASSERT_FALSE(paths.empty()) << sweep.Step();
        if (paths == std::vector<std::string>({"a+"}))
            continue;
        for (const Candidate& c : m_list.m_candidates) {
            EXPECT_EQ(c.m_rawPoints.size(), a.m_rawPoints.size() + 2) << sweep.Step() << " " << PathOf(c);
            EXPECT_NE(PathOf(c), "a+") << sweep.Step();
        }
    }
    EXPECT_GT(sweep.RefusedSteps(), 0u);
    EXPECT_EQ(m_list.m_candidates.size(), 3u);
}

} // namespace CandidatesListGrowth_test
} // namespace

#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include <Platform/Utils/Platform.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>

#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {
namespace {

constexpr uint32 kMarks = kSetlOptimalPath | kSetlAltPath;

class AlternativeGenTest : public PlatformTest {
protected:
    // What the platform's heap holds, let go before the platform stops.
    struct Parts {
        SettledEdges edges;
        CRoutingDjkBidiMeetTraker tracker;
        CRoutingDjkAlternativeGen gen;
        pz::shared_ptr<CDefRoutingParams> params;
    };
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Parts.reset(new Parts());
        m_Parts->params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_Parts->params);
        m_Prefs.params = m_Parts->params.get();
        ASSERT_TRUE(Edges().Open());
        ASSERT_TRUE(Gen().SetInfo(3, &m_Prefs, &Edges().m_Table, &Tracker()));
    }
    void TearDown() override
    {
        m_Parts.reset();
        PlatformTest::TearDown();
    }
    SettledEdges& Edges() { return m_Parts->edges; }
    CRoutingDjkBidiMeetTraker& Tracker() { return m_Parts->tracker; }
    CRoutingDjkAlternativeGen& Gen() { return m_Parts->gen; }
    SSetlEdge* Edge(uint32 n) { return Edges().m_Table.Find(SettledEdges::Id(n)); }

    // A meeting point of link n as the tracker records it.
    void Offer(uint32 n, bool best = false)
    {
        SSetlEdge* e = Edge(n);
        ASSERT_NE(e, nullptr);
        Tracker().m_meetList.push_back({e->m_id, CRoutingDjkBidiMeetTraker::MeetCost(e)});
        if (best)
            Tracker().m_bestMeetEdgeId = e->m_id;
    }

    // The optimal path of cost 100000: waypoint S(1) -> A(2) -> meet M(3) <- D(4) <- waypoint T(5);
    // the detours (X(10) 110000, Y1(20) = Y2(21) 120000, Z(12) 130000) leave at A and join at D.
    void OptimalPath()
    {
        SSetlEdge* s = Edges().Reach(SettledEdges::Id(1), true, 10000);
        SSetlEdge* a = Edges().Reach(SettledEdges::Id(2), true, 50000, s);
        SSetlEdge* t = Edges().Reach(SettledEdges::Id(5), false, 10000);
        SSetlEdge* d = Edges().Reach(SettledEdges::Id(4), false, 40000, t);
        Edges().Meet(SettledEdges::Id(3), 60000, a, 50000, d, 10000);
    }
    // A stretch from A to D whose own cost is stretch; the meet cost is 100000 + 2 stretch - 30000.
    SSetlEdge* Detour(uint32 n, uint32 stretch)
    {
        return Edges().Meet(SettledEdges::Id(n), 50000 + stretch, Edge(2), 40000 + stretch, Edge(4), stretch);
    }
    std::unique_ptr<Parts> m_Parts;
    LinkEvalPrefs m_Prefs;
};

// The thresholds from the optimal cost by transport mode: the cost caps in search costs (x 16),
// the length cap in metres; modes without limits of their own get none.
TEST_F(AlternativeGenTest, ThresholdsAndUniqueLengthsByTransportMode)
{
    struct Case {
        int mode;
        uint32 optimal;
        uint32 accept, keep, maximum, uniqueOf, unique, uniqueSecond;
    };
    const Case cases[] = {
        {0, 100000, 25000, 17500, 125000, 40000, 12000, 8400},
        {0, 1000000, 172800, 120960, 1086400, 2000000, 300000, 210000},
        {1, 1000000, 172800, 120960, 1086400, 2000000, 300000, 210000},
        {2, 1000000, 28800, 20160, 1019200, 2000000, 15000, 10500},
        {3, 1000000, 57600, 40320, 1043200, 2000000, 50000, 35000},
        {4, 1000000, 0, 0, 1000000, 2000000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", optimal cost " + std::to_string(c.optimal));
        m_Prefs.mode = c.mode;
        m_Parts.reset(new Parts());
        m_Parts->params = CDefRoutingParams::Shared();
        m_Prefs.params = m_Parts->params.get();
        ASSERT_TRUE(Edges().Open());
        ASSERT_TRUE(Gen().SetInfo(2, &m_Prefs, &Edges().m_Table, &Tracker()));
        Edges().Meet(SettledEdges::Id(1), c.optimal, nullptr, 0, nullptr, 0);
        Offer(1, true);
        ASSERT_TRUE(Gen().GenerateRoutes());
        EXPECT_EQ(c.accept, Gen().m_plateauAcceptCost);
        EXPECT_EQ(c.keep, Gen().m_plateauKeepCost);
        EXPECT_EQ(c.maximum, Gen().m_maxAltCost);
        EXPECT_EQ(c.unique, Gen().GetMinUniqueLength(c.uniqueOf));
        Gen().m_bSecondPhase = true;
        EXPECT_EQ(c.uniqueSecond, Gen().GetMinUniqueLength(c.uniqueOf));
    }
}

// The meet list is heap-sorted in place: ascending costs, equal ones in the order the sort leaves
// them (not the order found); the cheapest becomes the optimal route and leaves the list.
TEST_F(AlternativeGenTest, TheMeetListIsHeapSortedWithItsOwnOrderOfEqualCosts)
{
    const uint32 costs[] = {5, 3, 5, 1, 3, 5, 3};
    for (uint32 i = 0; i < 7; ++i) {
        Edges().Meet(SettledEdges::Id(i + 1), costs[i] * 1000, nullptr, 0, nullptr, 0);
        Offer(i + 1);
    }
    Tracker().m_bestMeetEdgeId = SettledEdges::Id(4);
    ASSERT_TRUE(Gen().GenerateRoutes());
    EXPECT_EQ(Edge(4), Gen().m_pOptimalEdge);
    EXPECT_EQ(1000u, Gen().GetOptimalCost());
    const uint32 expected[] = {7, 2, 5, 6, 3, 1};
    ASSERT_EQ(6u, Tracker().m_meetList.size());
    for (uint32 i = 0; i < 6; ++i)
        EXPECT_EQ(SettledEdges::Id(expected[i]), Tracker().m_meetList[i].m_edgeId) << "position " << i;

    // Without a meeting point nothing is made.
    Tracker().m_meetList.clear();
    EXPECT_FALSE(Gen().GenerateRoutes());
    // A cheapest meeting edge that left the store gives no optimal route.
    Tracker().m_meetList.push_back({SettledEdges::Id(99), 10});
    EXPECT_FALSE(Gen().GenerateRoutes());
    EXPECT_EQ(nullptr, Gen().GetOptimalRoute());
}

// The order routes come out in: the optimal one; a missing edge skipped; a stretch of 20000 (kept,
// above 17500, but under 25000) held back; one of 30000 handed out at once and, accepted, not again;
// its twin meeting edge on the same path skipped; one above the maximum cost never looked at; then
// the kept candidate with the relaxed unique length.
TEST_F(AlternativeGenTest, RoutesComeOutOptimalThenAcceptedThenKept)
{
    OptimalPath();
    SSetlEdge* x = Detour(10, 20000);
    SSetlEdge* z = Detour(12, 40000);
    // Y1 -> Y2 forward, the backward side the same way: either edge meets on one path.
    SSetlEdge* y1f = Edges().Reach(SettledEdges::Id(20), true, 65000, Edge(2));
    SSetlEdge* y2 = Edges().Meet(SettledEdges::Id(21), 80000, y1f, 55000, Edge(4), 15000);
    SSetlEdge* y1 = Edges().Reach(SettledEdges::Id(20), false, 70000, y2);
    y1->m_ext->m_linkCost = 15000;
    ASSERT_EQ(120000u, CRoutingDjkBidiMeetTraker::MeetCost(y1));
    ASSERT_EQ(120000u, CRoutingDjkBidiMeetTraker::MeetCost(y2));
    for (uint32 n : {12u, 21u, 10u, 3u, 20u})
        Offer(n, n == 3);
    Tracker().m_meetList.push_back({SettledEdges::Id(99), 105000});

    ASSERT_TRUE(Gen().GenerateRoutes());
    EXPECT_EQ(125000u, Gen().m_maxAltCost);
    EXPECT_EQ(Edge(1), Gen().GetOptimalStartEdge(true));
    EXPECT_EQ(Edge(5), Gen().GetOptimalStartEdge(false));
    EXPECT_EQ(Edge(3), Gen().GetOptimalRoute());
    for (uint32 n : {1u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(kSetlOptimalPath, Edge(n)->m_flags & kMarks) << "link " << n;

    SSetlEdge* first = Gen().GetNextAltRoute();
    ASSERT_TRUE(first == y1 || first == y2);
    EXPECT_FALSE(Gen().m_bSecondPhase);
    // The held-back stretch was examined on the way and marked.
    EXPECT_EQ(kSetlAltPath, x->m_flags & kMarks);
    EXPECT_EQ(2u, Gen().m_candidates.size());
    Gen().AcceptLastAlternative();

    SSetlEdge* second = Gen().GetNextAltRoute();
    EXPECT_EQ(x, second);
    EXPECT_TRUE(Gen().m_bSecondPhase);
    EXPECT_EQ(8400u, Gen().GetMinUniqueLength(40000));
    EXPECT_EQ(nullptr, Gen().GetNextAltRoute());
    EXPECT_EQ(0u, z->m_flags & kMarks) << "a meeting point above the maximum cost was examined";
    // The path marks kept the optimal path's.
    EXPECT_EQ(kSetlOptimalPath, Edge(2)->m_flags & kMarks);
    EXPECT_EQ(kSetlOptimalPath, Edge(4)->m_flags & kMarks);

    Gen().AcceptLastAlternative();
    Gen().AcceptLastAlternative();
    EXPECT_TRUE(Gen().m_candidates.empty());
}

// Above the maximum cost nothing is examined even with no candidates to fall back on.
TEST_F(AlternativeGenTest, MeetsAboveTheMaximumAreNeverExamined)
{
    OptimalPath();
    SSetlEdge* z = Detour(12, 40000);
    Offer(3, true);
    Offer(12);
    ASSERT_TRUE(Gen().GenerateRoutes());
    Gen().GetOptimalRoute();
    EXPECT_EQ(nullptr, Gen().GetNextAltRoute());
    EXPECT_EQ(0u, z->m_flags & kMarks);
    ASSERT_EQ(1u, Tracker().m_meetList.size());
}

// The plateau cost of the stretch no marked path covers, by case.
TEST_F(AlternativeGenTest, PlateauCosts)
{
    OptimalPath();
    ASSERT_TRUE((Offer(3, true), Gen().GenerateRoutes()));
    Gen().GetOptimalRoute();
    SSetlEdge* x = Detour(10, 20000);
    EXPECT_EQ(20000u, Gen().GetPathPlateauCost(x));
    // A marked edge has none.
    EXPECT_EQ(0u, Gen().GetPathPlateauCost(Edge(3)));

    // From another first link G(30) to D: without the optimal start known the whole forward side
    // counts; once known the path is no alternative.
    SSetlEdge* g = Edges().Reach(SettledEdges::Id(30), true, 30000);
    SSetlEdge* gm = Edges().Meet(SettledEdges::Id(31), 50000, g, 60000, Edge(4), 20000);
    EXPECT_EQ(50000u + 20000u - 20000u, Gen().GetPathPlateauCost(gm));
    Gen().GetOptimalStartEdge(true);
    EXPECT_EQ(0u, Gen().GetPathPlateauCost(gm));

    // Between two alternatives: marked as such, a path joining both on its two sides is none;
    // joining one alternative and the optimal path it is one.
    Gen().m_pCurrentEdge = x;
    Gen().MarkLastPath(false);
    SSetlEdge* alt2 = Detour(11, 30000);
    Gen().m_pCurrentEdge = alt2;
    Gen().MarkLastPath(false);
    SSetlEdge* between = Edges().Meet(SettledEdges::Id(40), 75000, x, 75000, alt2, 5000);
    EXPECT_EQ(0u, Gen().GetPathPlateauCost(between));
    SSetlEdge* half = Edges().Meet(SettledEdges::Id(41), 75000, x, 45000, Edge(4), 5000);
    EXPECT_EQ(5000u + 5000u - 5000u, Gen().GetPathPlateauCost(half));
}

// Marking runs from the meeting edge both ways and stops at the first marked edge; a chain that
// breaks is logged at debug level and ends that side.
TEST_F(AlternativeGenTest, MarksStopAtMarkedEdgesAndBrokenChainsAreLogged)
{
    OptimalPath();
    ASSERT_TRUE((Offer(3, true), Gen().GenerateRoutes()));
    Gen().GetOptimalRoute();
    SSetlEdge* x = Detour(10, 20000);
    Gen().m_pCurrentEdge = x;
    Gen().MarkLastPath(false);
    EXPECT_EQ(kSetlAltPath, x->m_flags & kMarks);
    EXPECT_EQ(kSetlOptimalPath, Edge(2)->m_flags & kMarks);

    std::vector<LogLine> lines;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new CaptureHook(&lines));
    SSetlEdge* broken = Edges().Meet(SettledEdges::Id(50), 70000, SettledEdges::Invalid(), 70000,
                                     SettledEdges::Invalid(), 1000);
    Gen().m_pCurrentEdge = broken;
    Gen().MarkLastPath(false);
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    EXPECT_EQ(kSetlAltPath, broken->m_flags & kMarks);
    std::vector<std::string> messages;
    for (const LogLine& l : lines)
        if (l.level == pz::Log::eDebug)
            messages.push_back(LoggedMessage(l));
    const std::vector<std::string> expected = {
        "<Routing><CRoutingDjkAlternativeGen::MarkLastPath> Found edge which meets but has no forward parent",
        "<Routing><CRoutingDjkAlternativeGen::MarkLastPath> Found edge which meets but has no back parent"};
    EXPECT_EQ(expected, messages);
}

// A demoted optimal route comes back next, without a plateau test, and as a candidate.
TEST_F(AlternativeGenTest, ADemotedOptimalRouteComesBackNext)
{
    OptimalPath();
    Detour(10, 30000);
    Offer(3, true);
    Offer(10);
    Gen().AcceptLastAlternative();
    ASSERT_TRUE(Gen().GenerateRoutes());
    ASSERT_EQ(Edge(3), Gen().GetOptimalRoute());
    Gen().DemoteOptimalToAlternative();
    EXPECT_EQ(nullptr, Gen().m_pCurrentEdge);
    EXPECT_EQ(Edge(3), Gen().GetNextAltRoute());
    ASSERT_EQ(1u, Gen().m_candidates.size());
    EXPECT_EQ(Edge(10), Gen().GetNextAltRoute());
    EXPECT_EQ(Edge(3), Gen().GetNextAltRoute());
    EXPECT_EQ(Edge(10), Gen().GetNextAltRoute());
    EXPECT_EQ(nullptr, Gen().GetNextAltRoute());
}

// Two searches on one driver: the second starts without the first one's candidates, which point
// into settled edges that are gone.
class AlternativeGenSearchTest : public DijkstraTest {
protected:
    // The ladder with c at 220 m: the way over it is within the maximum cost.
    std::vector<TownLink> Town() const override
    {
        std::vector<TownLink> town = LadderTown();
        town[2].length = 220;
        return town;
    }
};

TEST_F(AlternativeGenSearchTest, ASecondSearchStartsWithoutTheFirstOnesCandidates)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Compute(0, 3));
    CRoutingDjkAlternativeGen& gen = m_search->GetAlternativeGen();
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    // The way over c (220 m against 200 m) is an alternative, kept as a candidate.
    SSetlEdge* alt = gen.GetNextAltRoute();
    ASSERT_NE(alt, nullptr);
    ASSERT_FALSE(gen.m_candidates.empty());

    ASSERT_TRUE(Compute(0, 3));
    EXPECT_TRUE(gen.m_candidates.empty());
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    std::set<SSetlEdge*> handed;
    while (SSetlEdge* e = gen.GetNextAltRoute()) {
        EXPECT_EQ(e, m_search->GetHashTable().Find(e->m_id)) << "an edge of no settled-edge table";
        EXPECT_TRUE(handed.insert(e).second) << "offered twice";
        gen.AcceptLastAlternative();
    }
    EXPECT_FALSE(handed.empty());
}

} // namespace
} // namespace qortest

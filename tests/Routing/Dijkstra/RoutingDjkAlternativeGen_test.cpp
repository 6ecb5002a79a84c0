#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

namespace qortest {
namespace {

class AlternativeGenTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(m_Edges.Open());
        ASSERT_TRUE(m_Gen.SetInfo(0, &m_Prefs, &m_Edges.m_Table, &m_Tracker));
    }
    SettledEdges m_Edges;
    LinkEvalPrefs m_Prefs;
    CRoutingDjkBidiMeetTraker m_Tracker;
    CRoutingDjkAlternativeGen m_Gen;
};

// The optimal route is the tracker's best meeting edge; there are no alternatives.
TEST_F(AlternativeGenTest, TheOptimalRouteIsTheBestMeet)
{
    EXPECT_EQ(1u, m_Gen.GetRouteCount());
    EXPECT_FALSE(m_Gen.GenerateRoutes());
    EXPECT_EQ(nullptr, m_Gen.GetOptimalRoute());
    EXPECT_EQ(nullptr, m_Gen.GetOptimalStartEdge(true));

    SSetlEdge* fwd = m_Edges.Chain(1, 3, true, 10);
    SSetlEdge* bwd = m_Edges.Chain(11, 2, false, 7);
    SSetlEdge* worse = m_Edges.Meet(SettledEdges::Id(30), 90, fwd, 80, bwd, 5);
    SSetlEdge* best = m_Edges.Meet(SettledEdges::Id(20), 40, fwd, 24, bwd, 10);
    m_Tracker.m_meetList.push_back({SettledEdges::Id(30), CRoutingDjkBidiMeetTraker::MeetCost(worse)});
    m_Tracker.m_meetList.push_back({SettledEdges::Id(20), CRoutingDjkBidiMeetTraker::MeetCost(best)});
    m_Tracker.m_bestMeetEdgeId = SettledEdges::Id(20);

    ASSERT_TRUE(m_Gen.GenerateRoutes());
    EXPECT_EQ(best, m_Gen.GetOptimalRoute());
    EXPECT_EQ(54u, m_Gen.GetOptimalCost());
    EXPECT_EQ(nullptr, m_Gen.GetNextAltRoute());
    m_Gen.AcceptLastAlternative();
    m_Gen.DemoteOptimalToAlternative();
    EXPECT_EQ(best, m_Gen.GetOptimalRoute());

    // The first edges of both sides, where each side's chain begins.
    EXPECT_EQ(m_Edges.m_Table.Find(SettledEdges::Id(1)), m_Gen.GetOptimalStartEdge(true));
    EXPECT_EQ(m_Edges.m_Table.Find(SettledEdges::Id(11)), m_Gen.GetOptimalStartEdge(false));
    EXPECT_EQ(m_Gen.GetOptimalStartEdge(true), m_Gen.m_pOptimalStartFwd);
}

// A best meet no longer in the store, or a chain that breaks, gives nothing.
TEST_F(AlternativeGenTest, NothingFromAMissingEdgeOrABrokenChain)
{
    m_Tracker.m_meetList.push_back({SettledEdges::Id(99), 10});
    m_Tracker.m_bestMeetEdgeId = SettledEdges::Id(99);
    EXPECT_FALSE(m_Gen.GenerateRoutes());
    EXPECT_EQ(nullptr, m_Gen.GetOptimalRoute());

    SSetlEdge* broken = m_Edges.Reach(SettledEdges::Id(1), true, 10, SettledEdges::Invalid());
    SSetlEdge* meet = m_Edges.Meet(SettledEdges::Id(2), 20, broken, 5, nullptr, 5);
    m_Tracker.m_bestMeetEdgeId = SettledEdges::Id(2);
    ASSERT_TRUE(m_Gen.GenerateRoutes());
    EXPECT_EQ(meet, m_Gen.GetOptimalRoute());
    EXPECT_EQ(nullptr, m_Gen.GetOptimalStartEdge(true));
    EXPECT_EQ(meet, m_Gen.GetOptimalStartEdge(false));
}

} // namespace
} // namespace qortest

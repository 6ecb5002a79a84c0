#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>

#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

#include <memory>

namespace qortest {
namespace {

class AlternativeGenTest : public PlatformTest {
protected:
    // What the platform's heap holds, let go before the platform stops.
    struct Parts {
        SettledEdges edges;
        CRoutingDjkBidiMeetTraker tracker;
        CRoutingDjkAlternativeGen gen;
    };
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Parts.reset(new Parts());
        ASSERT_TRUE(Edges().Open());
        ASSERT_TRUE(Gen().SetInfo(0, &m_Prefs, &Edges().m_Table, &Tracker()));
    }
    void TearDown() override
    {
        m_Parts.reset();
        PlatformTest::TearDown();
    }
    SettledEdges& Edges() { return m_Parts->edges; }
    CRoutingDjkBidiMeetTraker& Tracker() { return m_Parts->tracker; }
    CRoutingDjkAlternativeGen& Gen() { return m_Parts->gen; }
    std::unique_ptr<Parts> m_Parts;
    LinkEvalPrefs m_Prefs;
};

// The optimal route is the tracker's best meeting edge; there are no alternatives.
TEST_F(AlternativeGenTest, TheOptimalRouteIsTheBestMeet)
{
    EXPECT_EQ(1u, Gen().GetRouteCount());
    EXPECT_FALSE(Gen().GenerateRoutes());
    EXPECT_EQ(nullptr, Gen().GetOptimalRoute());
    EXPECT_EQ(nullptr, Gen().GetOptimalStartEdge(true));

    SSetlEdge* fwd = Edges().Chain(1, 3, true, 10);
    SSetlEdge* bwd = Edges().Chain(11, 2, false, 7);
    SSetlEdge* worse = Edges().Meet(SettledEdges::Id(30), 90, fwd, 80, bwd, 5);
    SSetlEdge* best = Edges().Meet(SettledEdges::Id(20), 40, fwd, 24, bwd, 10);
    Tracker().m_meetList.push_back({SettledEdges::Id(30), CRoutingDjkBidiMeetTraker::MeetCost(worse)});
    Tracker().m_meetList.push_back({SettledEdges::Id(20), CRoutingDjkBidiMeetTraker::MeetCost(best)});
    Tracker().m_bestMeetEdgeId = SettledEdges::Id(20);

    ASSERT_TRUE(Gen().GenerateRoutes());
    EXPECT_EQ(best, Gen().GetOptimalRoute());
    EXPECT_EQ(54u, Gen().GetOptimalCost());
    EXPECT_EQ(nullptr, Gen().GetNextAltRoute());
    Gen().AcceptLastAlternative();
    Gen().DemoteOptimalToAlternative();
    EXPECT_EQ(best, Gen().GetOptimalRoute());

    // The first edges of both sides, where each side's chain begins.
    EXPECT_EQ(Edges().m_Table.Find(SettledEdges::Id(1)), Gen().GetOptimalStartEdge(true));
    EXPECT_EQ(Edges().m_Table.Find(SettledEdges::Id(11)), Gen().GetOptimalStartEdge(false));
    EXPECT_EQ(Gen().GetOptimalStartEdge(true), Gen().m_pOptimalStartFwd);
}

// A best meet no longer in the store, or a chain that breaks, gives nothing.
TEST_F(AlternativeGenTest, NothingFromAMissingEdgeOrABrokenChain)
{
    Tracker().m_meetList.push_back({SettledEdges::Id(99), 10});
    Tracker().m_bestMeetEdgeId = SettledEdges::Id(99);
    EXPECT_FALSE(Gen().GenerateRoutes());
    EXPECT_EQ(nullptr, Gen().GetOptimalRoute());

    SSetlEdge* broken = Edges().Reach(SettledEdges::Id(1), true, 10, SettledEdges::Invalid());
    SSetlEdge* meet = Edges().Meet(SettledEdges::Id(2), 20, broken, 5, nullptr, 5);
    Tracker().m_bestMeetEdgeId = SettledEdges::Id(2);
    ASSERT_TRUE(Gen().GenerateRoutes());
    EXPECT_EQ(meet, Gen().GetOptimalRoute());
    EXPECT_EQ(nullptr, Gen().GetOptimalStartEdge(true));
    EXPECT_EQ(meet, Gen().GetOptimalStartEdge(false));
}

} // namespace
} // namespace qortest

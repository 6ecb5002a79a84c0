#include <Routing/Dijkstra/RoutingDjkLinkPathComposer.h>

#include "support/PlatformFixture.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace RoutingDjkLinkPathComposer_test {

using qortest::SettledEdges;

class LinkPathComposerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pEdges = std::make_unique<SettledEdges>();
        ASSERT_TRUE(m_pEdges->Open());
        m_pComposer = std::make_unique<CRoutingDjkLinkPathComposer>();
    }
    void TearDown() override
    {
        m_pComposer.reset();
        m_pEdges.reset();
        PlatformTest::TearDown();
    }
    static SEdgeDirID Id(uint32 n, bool forward = true) { return SettledEdges::Id(n, forward); }
    static std::vector<SEdgeDirID> List(const pz::deque<SEdgeDirID>* list)
    {
        std::vector<SEdgeDirID> out;
        if (list)
            for (const SEdgeDirID& id : *list)
                out.push_back(id);
        return out;
    }

    std::unique_ptr<SettledEdges> m_pEdges;
    std::unique_ptr<CRoutingDjkLinkPathComposer> m_pComposer;
};

TEST_F(LinkPathComposerTest, MeetOnTheFirstEdgeOfBothSidesHoldsItTwice)
{
    SSetlEdge* e = m_pEdges->Meet(Id(7), 30, nullptr, 70, nullptr, 100);
    const pz::deque<SEdgeDirID>* list = m_pComposer->ComposeLinkIDList(e);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(List(list), (std::vector<SEdgeDirID>{Id(7), Id(7)}));
}

TEST_F(LinkPathComposerTest, MeetRouteRunsFromTheForwardStartToTheBackwardStart)
{
    // Forward 1 -> 2 -> meet 5; backward 9 -> 8 -> meet 5 (9 is the destination's link).
    SSetlEdge* f = m_pEdges->Chain(1, 2, true, 10);
    SSetlEdge* b9 = m_pEdges->Reach(Id(9), false, 10);
    SSetlEdge* b8 = m_pEdges->Reach(Id(8), false, 20, b9);
    SSetlEdge* meet = m_pEdges->Meet(Id(5), 30, f, 30, b8, 10);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(meet)), (std::vector<SEdgeDirID>{Id(1), Id(2), Id(5), Id(8), Id(9)}));

    // The forward parent is the first forward edge itself.
    SSetlEdge* meet2 = m_pEdges->Meet(Id(6), 20, m_pEdges->m_Table.Find(Id(1)), 30, b8, 10);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(meet2)), (std::vector<SEdgeDirID>{Id(1), Id(6), Id(8), Id(9)}));
}

TEST_F(LinkPathComposerTest, OneSidedPathsRunFromTheSidesFirstEdge)
{
    // Backward a (first) -> b -> c: the list runs a, b, c.
    SSetlEdge* c = m_pEdges->Chain(20, 3, false, 5);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(c, false)), (std::vector<SEdgeDirID>{Id(20), Id(21), Id(22)}));
    SSetlEdge* f = m_pEdges->Chain(30, 3, true, 5);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(f, true)), (std::vector<SEdgeDirID>{Id(30), Id(31), Id(32)}));
    // A target that is the side's first edge: one link, twice.
    SSetlEdge* only = m_pEdges->Reach(Id(40), true, 5);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(only, true)), (std::vector<SEdgeDirID>{Id(40), Id(40)}));
    SSetlEdge* onlyBack = m_pEdges->Reach(Id(41), false, 5);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(onlyBack, false)), (std::vector<SEdgeDirID>{Id(41), Id(41)}));
}

TEST_F(LinkPathComposerTest, EachComposeStartsAnEmptyList)
{
    SSetlEdge* c = m_pEdges->Chain(20, 4, false, 5);
    ASSERT_EQ(List(m_pComposer->ComposeLinkIDList(c, false)).size(), 4u);
    SSetlEdge* only = m_pEdges->Reach(Id(50), true, 5);
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(only, true)), (std::vector<SEdgeDirID>{Id(50), Id(50)}));
}

// A broken chain gives null wherever it breaks: an all-ones parent, or an edge that holds
// nothing of the side being followed.
TEST_F(LinkPathComposerTest, BrokenChainsGiveNull)
{
    SSetlEdge* f1 = m_pEdges->Reach(Id(1), true, 10, SettledEdges::Invalid());
    SSetlEdge* f2 = m_pEdges->Reach(Id(2), true, 20, f1);
    SSetlEdge* b1 = m_pEdges->Reach(Id(3), false, 10);
    SSetlEdge* b2 = m_pEdges->Reach(Id(4), false, 20, b1);
    SSetlEdge* bInvalid = m_pEdges->Reach(Id(5), false, 20, SettledEdges::Invalid());
    SSetlEdge* goodF = m_pEdges->Reach(Id(6), true, 10);

    // The invalid parent deep in the forward chain.
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(m_pEdges->Meet(Id(10), 30, f2, 30, b2, 10)), nullptr);
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(f2, true), nullptr);
    // In the backward chain, right at the meet.
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(m_pEdges->Meet(Id(11), 20, goodF, 30, bInvalid, 10)), nullptr);
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(bInvalid, false), nullptr);
    // The meet's own parent marked invalid.
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(m_pEdges->Meet(Id(12), 20, SettledEdges::Invalid(), 30, b2, 10)), nullptr);
    // An edge only one side reached is no meet: the other side's walk has nothing to follow.
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(goodF), nullptr);
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(b2, true), nullptr);
    // A predecessor in the chain that holds nothing of the side.
    SSetlEdge* strayB = m_pEdges->Reach(Id(13), false, 10);
    SSetlEdge* f3 = m_pEdges->Reach(Id(14), true, 20, strayB);
    EXPECT_EQ(m_pComposer->ComposeLinkIDList(f3, true), nullptr);
    // The composer is still good for the next route.
    EXPECT_EQ(List(m_pComposer->ComposeLinkIDList(b2, false)), (std::vector<SEdgeDirID>{Id(3), Id(4)}));
}

} // namespace RoutingDjkLinkPathComposer_test
} // namespace

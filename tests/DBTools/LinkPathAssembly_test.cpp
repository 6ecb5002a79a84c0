#include "support/CoordPathTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LinkPathAssembly_test {

using V = pz::Vec2<int>;
using Names = std::vector<std::string>;

// Route points every 1000 units along y = 0, 10 m apart, over a road a -> b that forks at
// (2000, 0) into x and y; only y goes on to z.
class LinkPathAssembly : public qortest::CoordPathTest {
protected:
    void Route(int points)
    {
        std::vector<V> p;
        for (int k = 0; k < points; ++k)
            p.push_back(V(k * 1000, 0));
        T().Points(p, 10.0);
    }
    void Fork(int exitY = 0)
    {
        T().Link("a", V(0, 0), V(1000, 0), 100, {}, {"b"});
        T().Link("b", V(1000, 0), V(2000, 0), 100, {"a"}, {"x", "y"});
        T().Link("x", V(2000, 0), V(3000, exitY), 5, {"b"}, {});
        T().Link("y", V(2000, 0), V(3000, exitY), 5, {"b"}, {"z"});
        T().Link("z", V(3000, 0), V(4000, 0), 100, {"y"}, {});
    }
    // a mid-road at the start, b at its first point, x and y where b forks.
    void ForkCandidates()
    {
        T().Candidate(0, "a", 3);
        T().Candidate(1, "b", 1);
        T().Candidate(2, "x", 1);
        T().Candidate(2, "y", 1);
    }
    Names Assemble(unsigned int budget = 1000)
    {
        dbtools::TLinkChain path;
        m_Spent = false;
        dbtools::AssembleLinkPath(T().m_Match, path, budget, m_Spent);
        return T().Names(path);
    }
    bool m_Spent = false;
};

TEST_F(LinkPathAssembly, TwoValidChainsTheSecondTakenWhenALaterPointIsUnexplained)
{
    Route(6);
    Fork();
    ForkCandidates();
    T().Candidate(3, "z", 1);
    EXPECT_EQ(Assemble(), Names({"a", "b", "y", "z"}));
    EXPECT_FALSE(m_Spent);
    // Without z nothing needs explaining: the first chain in pruning order stays.
    T().m_Match.m_candidates.erase(3);
    EXPECT_EQ(Assemble(), Names({"a", "b", "x"}));
}

// A point that also holds a mid-road candidate, or the link before the current one, is explained
// enough: the route does not return to the fork for z.
TEST_F(LinkPathAssembly, MidRoadOrPreviousLinkCandidateKeepsTheDecision)
{
    Route(6);
    Fork();
    ForkCandidates();
    const std::pair<const char*, int32> others[] = {{"q", 3}, {"b", 1}};
    for (const auto& other : others) {
        T().m_Match.m_candidates.erase(3);
        T().Candidate(3, "z", 1);
        T().Candidate(3, other.first, other.second);
        EXPECT_EQ(Assemble(), Names({"a", "b", "x"})) << other.first;
    }
}

// Returns are bounded: with the budget spent an unexplained point is passed over.
TEST_F(LinkPathAssembly, BacktrackBudgetSpentSkipsThePoint)
{
    Route(6);
    Fork();
    ForkCandidates();
    T().Candidate(3, "z", 1);
    EXPECT_EQ(Assemble(0), Names({"a", "b", "x"}));
    EXPECT_TRUE(m_Spent);
    EXPECT_EQ(Assemble(1), Names({"a", "b", "y", "z"}));
    EXPECT_FALSE(m_Spent);
}

TEST_F(LinkPathAssembly, AllChainsInvalidSkipsThePoint)
{
    Route(6);
    // x and y leave the route 500 units off its line.
    Fork(500);
    ForkCandidates();
    EXPECT_EQ(Assemble(), Names({"a", "b"}));
}

TEST_F(LinkPathAssembly, StartsOnlyAtPointZeroOnMidRoadAndPassesOverEmptyPoints)
{
    Route(6);
    Fork();
    // Point 0 has nothing, so a mid-road a at point 1 cannot start the path; b at a link end can.
    T().Candidate(1, "a", 3);
    T().Candidate(3, "b", 1);
    EXPECT_EQ(Assemble(), Names({"b"}));
    T().m_Match.m_candidates.clear();
    T().Candidate(0, "a", 3);
    T().Candidate(1, "b", 3);
    EXPECT_EQ(Assemble(), Names({"a"}));
}

// The start link is driven towards the end where the first later connected candidate joins it.
TEST_F(LinkPathAssembly, StartDirectionFromTheFirstLaterConnectedCandidate)
{
    Route(6);
    // The route runs backwards along m, leaving it at its first point into w.
    T().Link("m", V(1000, 0), V(3000, 0), 100, {"w"}, {"e"});
    T().Link("w", V(0, 0), V(1000, 0), 100, {}, {"m"});
    T().Link("e", V(3000, 0), V(4000, 0), 100, {"m"}, {});
    T().Candidate(0, "m", 3);
    T().Candidate(1, "m", 3);
    T().Candidate(2, "w", 2);
    EXPECT_EQ(Assemble(), Names({"m", "w"}));
    // A candidate at the last point does not count; none decides: forward, and w is then at the
    // end where m was entered.
    T().m_Match.m_candidates.clear();
    T().Candidate(0, "m", 3);
    T().Candidate(5, "w", 2);
    EXPECT_EQ(Assemble(), Names({"m"}));
}

TEST_F(LinkPathAssembly, CandidateAtTheEnteredEndNeverSwitches)
{
    Route(6);
    // b is entered from a at its first point; the loop back joins b at both ends.
    T().Link("a", V(0, 0), V(1000, 0), 100, {}, {"b", "back"});
    T().Link("b", V(1000, 0), V(2000, 0), 100, {"a", "back"}, {"c", "back"});
    T().Link("back", V(2000, 0), V(1000, 0), 100, {"b", "c"}, {"a", "b"});
    T().Link("c", V(2000, 0), V(3000, 0), 100, {"b"}, {});
    T().Candidate(0, "a", 3);
    T().Candidate(1, "b", 1);
    T().Candidate(2, "back", 1);
    T().Candidate(3, "c", 1);
    EXPECT_EQ(Assemble(), Names({"a", "b", "c"}));
}

// b does not list a, the link the route came from: b is left at its last point.
TEST_F(LinkPathAssembly, UnexplainedJoinLeavesAtTheLastPoint)
{
    Route(6);
    T().Link("a", V(0, 0), V(1000, 0), 100, {}, {"b"});
    T().Link("b", V(1000, 0), V(2000, 0), 100, {}, {"c"});
    T().Link("c", V(2000, 0), V(3000, 0), 100, {"b"}, {});
    T().Candidate(0, "a", 3);
    T().Candidate(1, "b", 1);
    T().Candidate(2, "c", 1);
    EXPECT_EQ(Assemble(), Names({"a", "b", "c"}));
}

// A decision point 320,000 units or more from the latest replaces it: the earlier fork's other
// chain is lost.
TEST_F(LinkPathAssembly, FarDecisionPointReplacesTheLatest)
{
    const struct {
        int far;
        Names expected;
    } cases[] = {{319999, {"a", "b", "y", "z"}}, {320000, {"a", "b", "x", "f", "q"}}};
    for (const auto& c : cases) {
        m_pT.reset(new qortest::CoordPathTables());
        // Points 0 .. 3 at the first fork (decided at point 2), points 4 .. 7 at a second one
        // decided at point 5, c.far units from point 2.
        const int fx = 1000 + c.far;
        std::vector<V> p;
        for (int k = 0; k < 4; ++k)
            p.push_back(V(k * 1000, 0));
        for (int k = 0; k < 4; ++k)
            p.push_back(V(fx + k * 1000, 0));
        T().Points(p, 10.0);
        Fork();
        // x runs on to the second fork: f splits into p and q there.
        T().Link("x", V(2000, 0), V(3000, 0), 5, {"b"}, {"f"});
        T().Link("f", V(3000, 0), V(fx, 0), 5, {"x"}, {"p", "q"});
        T().Link("p", V(fx, 0), V(fx + 1000, 0), 5, {"f"}, {});
        T().Link("q", V(fx, 0), V(fx + 1000, 0), 5, {"f"}, {});
        ForkCandidates();
        T().Candidate(4, "f", 1);
        T().Candidate(5, "p", 1);
        T().Candidate(5, "q", 1);
        // z, reachable only through y, explains point 6.
        T().Candidate(6, "z", 1);
        EXPECT_EQ(Assemble(), c.expected) << c.far;
    }
}

} // namespace LinkPathAssembly_test
} // namespace

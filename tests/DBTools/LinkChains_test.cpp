#include "support/CoordPathTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace {
namespace LinkChains_test {

using V = pz::Vec2<int>;
using Names = std::vector<std::string>;

// `from` runs west to east and is left at its last point J.
const V kWest(0, 0);
const V kJunction(1000, 0);

class LinkChainSearch : public qortest::CoordPathTest {
protected:
    // A link of the given length beyond the junction, entered at its start from prev.
    void Beyond(const std::string& name, int32 length, const Names& start, const Names& end)
    {
        T().Link(name, kJunction, V(2000, 0), length, start, end);
    }
    Names Search(const std::string& to, V junction = kJunction)
    {
        return T().Names(dbtools::SearchLinkChain(T().m_Match, T().Id("from"), T().Id(to), junction));
    }
};

TEST_F(LinkChainSearch, DirectConnectionAtTheJunctionOnly)
{
    T().Link("from", kWest, kJunction, 10, {"back"}, {"to"});
    Beyond("to", 10, {"from"}, {});
    T().Link("back", V(-1000, 0), kWest, 10, {}, {"from"});
    EXPECT_EQ(Search("to"), Names({"to"}));
    // Left at its first point, `to` is not reachable; a junction that is no end gives nothing.
    EXPECT_EQ(Search("to", kWest), Names());
    EXPECT_EQ(Search("back", kWest), Names({"back"}));
    EXPECT_EQ(Search("to", V(500, 0)), Names());
    // The chain's link comes from the connection list: direction 0.
    T().Candidate(0, "to", 1);
    EXPECT_EQ(dbtools::SearchLinkChain(T().m_Match, T().Id("from"), T().Id("to", 1), kJunction)[0].m_direction, 0);
}

TEST_F(LinkChainSearch, JunctionLinkNotKnowingFromEmptiesTheSearch)
{
    // good leads to `to`, but stranger (listed after it) does not list `from`.
    T().Link("from", kWest, kJunction, 10, {}, {"good", "stranger"});
    Beyond("good", 10, {"from"}, {"to"});
    Beyond("stranger", 10, {}, {"to"});
    T().Link("to", V(2000, 0), V(3000, 0), 10, {"good"}, {});
    EXPECT_EQ(Search("to"), Names());
    // Once stranger knows `from`, the chain through good is found.
    T().m_Match.Properties(T().Id("stranger")).m_startConnections.push_back(T().Id("from"));
    EXPECT_EQ(Search("to"), Names({"good", "to"}));
}

TEST_F(LinkChainSearch, ShortestCompleteChainWinsFirstOfEquals)
{
    const struct {
        int32 first, second;
        const char* winner;
    } cases[] = {{50, 30, "c2"}, {30, 50, "c1"}, {40, 40, "c1"}};
    for (const auto& c : cases) {
        qortest::CoordPathTables t;
        t.Link("from", kWest, kJunction, 10, {}, {"c1", "c2"});
        t.Link("c1", kJunction, V(2000, 0), c.first, {"from"}, {"to"});
        t.Link("c2", kJunction, V(2000, 0), c.second, {"from"}, {"to"});
        // The candidate's own length does not count.
        t.Link("to", V(2000, 0), V(3000, 0), 1000, {"c1", "c2"}, {});
        EXPECT_EQ(t.Names(dbtools::SearchLinkChain(t.m_Match, t.Id("from"), t.Id("to"), kJunction)),
                  Names({c.winner, "to"}))
            << c.first << " " << c.second;
    }
}

TEST_F(LinkChainSearch, DeeperLevelsAndRunsOfSingleConnections)
{
    // from -> c -> n -> m -> to: the third level only where it leads straight to `to`.
    T().Link("from", kWest, kJunction, 10, {}, {"c"});
    Beyond("c", 10, {"from"}, {"n"});
    T().Link("n", V(2000, 0), V(3000, 0), 10, {"c"}, {"m", "side"});
    T().Link("side", V(3000, 0), V(3000, 1000), 10, {"n"}, {"x", "y"});
    T().Link("m", V(3000, 0), V(4000, 0), 10, {"n"}, {"to"});
    T().Link("to", V(4000, 0), V(5000, 0), 10, {"m"}, {});
    EXPECT_EQ(Search("to"), Names({"c", "n", "m", "to"}));

    // A run of single connections r1 .. r3 is followed to its end.
    qortest::CoordPathTables t;
    t.Link("from", kWest, kJunction, 10, {}, {"c"});
    t.Link("c", kJunction, V(2000, 0), 10, {"from"}, {"r1"});
    t.Link("r1", V(2000, 0), V(3000, 0), 10, {"c"}, {"r2"});
    t.Link("r2", V(3000, 0), V(4000, 0), 10, {"r1"}, {"r3"});
    t.Link("r3", V(4000, 0), V(5000, 0), 10, {"r2"}, {"to"});
    t.Link("to", V(5000, 0), V(6000, 0), 10, {"r3"}, {});
    EXPECT_EQ(t.Names(dbtools::SearchLinkChain(t.m_Match, t.Id("from"), t.Id("to"), kJunction)),
              Names({"c", "r1", "r2", "r3", "to"}));
}

// Once a chain via c is recorded, a later branch of c counts only where it is `to` or leads
// straight to it: the shorter detour over n2 and x is not followed.
TEST_F(LinkChainSearch, RecordedLinkTakesNoLaterDetour)
{
    T().Link("from", kWest, kJunction, 10, {}, {"c"});
    Beyond("c", 10, {"from"}, {"n1", "n2"});
    T().Link("n1", V(2000, 0), V(3000, 0), 100, {"c"}, {"m", "side"});
    T().Link("m", V(3000, 0), V(4000, 0), 10, {"n1"}, {"to"});
    T().Link("side", V(3000, 0), V(3000, 1000), 10, {"n1"}, {});
    T().Link("n2", V(2000, 0), V(2000, 1000), 1, {"c"}, {"x"});
    T().Link("x", V(2000, 1000), V(4000, 0), 1, {"n2"}, {"to"});
    T().Link("to", V(4000, 0), V(5000, 0), 10, {"m", "x"}, {});
    EXPECT_EQ(Search("to"), Names({"c", "n1", "m", "to"}));
}

// A ring of links each with one onward connection, connected both ways: the run ends when a link
// already on the path comes back, without a chain.
TEST_F(LinkChainSearch, RingOfSingleConnectionsEndsWithoutChain)
{
    T().Link("from", kWest, kJunction, 10, {}, {"c"});
    Beyond("c", 10, {"from"}, {"r1"});
    T().Link("r1", V(2000, 0), V(3000, 0), 10, {"c", "r3"}, {"r2"});
    T().Link("r2", V(3000, 0), V(3000, 1000), 10, {"r1"}, {"r3"});
    T().Link("r3", V(3000, 1000), V(2000, 0), 10, {"r2"}, {"r1"});
    EXPECT_EQ(Search("to"), Names());
}

// ---- Pruning ----

class LinkChainPruning : public LinkChainSearch {
protected:
    std::vector<Names> Prune(std::vector<Names> chains)
    {
        dbtools::TLinkChains list;
        for (const Names& c : chains)
            list.push_back(T().Chain(c));
        dbtools::PruneLinkChains(T().m_Match, list, T().Id("cur"));
        std::vector<Names> out;
        for (const dbtools::TLinkChain& c : list)
            out.push_back(T().Names(c));
        return out;
    }
};

TEST_F(LinkChainPruning, PrefixKeptUnlessShortConnectorBranches)
{
    const struct {
        const char* what;
        int32 length;
        Names entry, exit;
        Names kept;
    } cases[] = {
        {"long link", 10, {"cur"}, {"b", "x"}, {"a"}},
        {"short connector branching", 3, {"cur"}, {"b", "x"}, {"a", "b"}},
        {"short connector not branching", 3, {"cur"}, {"b"}, {"a"}},
        {"short connector entered from two", 3, {"cur", "w"}, {"b", "x"}, {"a"}},
        {"four metres is not short", 4, {"cur"}, {"b", "x"}, {"a"}},
    };
    for (const auto& c : cases) {
        m_pT.reset(new qortest::CoordPathTables());
        T().Id("cur");
        T().Id("a");
        T().Id("b");
        T().Link("a", kJunction, V(2000, 0), c.length, c.entry, c.exit);
        EXPECT_EQ(Prune({{"a", "b"}, {"a"}}), std::vector<Names>({c.kept})) << c.what;
    }
}

TEST_F(LinkChainPruning, SortedByLinkDuplicatesDroppedUnconnectedPrefixStays)
{
    T().Id("cur");
    T().Id("a");
    T().Id("b");
    T().Id("c");
    // a does not know cur: the prefix rule cannot judge [a], so both stay.
    T().Link("a", kJunction, V(2000, 0), 10, {}, {"b"});
    EXPECT_EQ(Prune({{"c"}, {"a", "b"}, {"c"}, {"b"}, {"a"}}),
              std::vector<Names>({{"a"}, {"a", "b"}, {"b"}, {"c"}}));
    EXPECT_EQ(Prune({}), std::vector<Names>());
}

// ---- Validation ----

// Route points every 1000 units along y = 0, 10 m apart; the chain [x] is found at point 2.
class LinkChainValidation : public LinkChainSearch {
protected:
    void SetUp() override
    {
        LinkChainSearch::SetUp();
        std::vector<V> points;
        for (int k = 0; k < 6; ++k)
            points.push_back(V(k * 1000, 0));
        T().Points(points, 10.0);
        T().Link("cur", V(1000, 0), V(2000, 0), 10, {}, {"x"});
    }
    bool Validate(unsigned int i = 2) { return dbtools::ValidateLinkChain(T().m_Match, T().Chain({"x"}), i, T().Id("cur")); }
};

TEST_F(LinkChainValidation, ExitNearTheSegmentWhereMatchingStops)
{
    const struct {
        int exitY;
        bool kept;
    } cases[] = {{0, true}, {100, true}, {-100, true}, {101, false}, {-101, false}};
    for (const auto& c : cases) {
        T().Link("x", V(2000, 0), V(3000, c.exitY), 5, {"cur"}, {});
        T().m_Match.m_candidates.clear();
        T().Candidate(2, "x", 1);
        EXPECT_EQ(Validate(), c.kept) << c.exitY;
    }
}

TEST_F(LinkChainValidation, CandidateUpToTheEndOrNotAtTheChainsPointStays)
{
    // x's exit lies far off the route, but x is a candidate up to the route's end.
    T().Link("x", V(2000, 0), V(3000, 5000), 1000, {"cur"}, {});
    for (unsigned int k = 1; k < 5; ++k)
        T().Candidate(k, "x", 1);
    EXPECT_TRUE(Validate());
    // Shorter than the distance covered: the exit is tested at the segment where matching stops.
    T().Properties("x").m_length = 25;
    EXPECT_FALSE(Validate());
    // Not a candidate of the chain's point: the chain stays.
    T().m_Match.m_candidates.clear();
    T().Candidate(3, "x", 1);
    EXPECT_TRUE(Validate(2));
}

// Without a connection to the link before it the exit is taken at the last shape point.
TEST_F(LinkChainValidation, UnconnectedLastLinkExitsAtItsLastPoint)
{
    T().Link("x", V(2000, 5000), V(3000, 0), 5, {}, {});
    T().Candidate(2, "x", 1);
    EXPECT_TRUE(Validate());
    T().Link("x", V(2000, 0), V(3000, 5000), 5, {}, {});
    EXPECT_FALSE(Validate());
}

} // namespace LinkChains_test
} // namespace

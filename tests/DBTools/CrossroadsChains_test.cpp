#include <DBTools/DBTools.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/RoutingMapTestSupport.h"
#include "support/RoutingToolboxFixture.h"
#include "support/TownTilePoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace CrossroadsChains_test {

using V = pz::Vec2<int>;
typedef pz::Geometry2D<int> G2;

// Points of tests/DBTools/maps/chain_town.json.
constexpr auto P = qortest::TownTilePoint;

class ChainTown : public qortest::RoutingToolboxTest {
protected:
    const char* MapName() const override { return "chain_town"; }

    // Chain entries as "name" (first to last shape point) or "name~" (the other way).
    std::vector<std::string> Named(const pz::deque<unsigned long>& chain) const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < chain.size(); ++i) {
            std::string name = "?";
            for (const auto& link : m_Map.Tree().linkIds)
                if (m_Map.Directed(link.first, true) == (chain[i] & ~1ul))
                    name = link.first;
            out.push_back(name + (chain[i] & 1 ? "~" : ""));
        }
        return out;
    }
    struct TChain {
        bool result;
        std::vector<std::string> links;
        unsigned int length;
    };
    TChain Chain(const char* start, unsigned int travel, unsigned int search)
    {
        pz::deque<unsigned long> chain;
        unsigned int length = 12345;
        const bool result = m_pTools->GetCrossroadsLinkChain((unsigned long)m_Map.Id(start), travel, search, chain, length);
        return TChain{result, Named(chain), length};
    }
};

TEST_F(ChainTown, ChainsBetweenCrossroads)
{
    using S = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* start;
        unsigned int travel, search;
        S links;
        unsigned int length;
    } cases[] = {
        // x1 ends in a dead end and a crossroads.
        {"between crossroads", "x1", 1, 3, S{"x1"}, 10},
        // c2 is digitised against the traffic of c1 and c3.
        {"downstream", "c1", 1, 1, S{"c1", "c2~", "c3"}, 600},
        {"upstream", "c3", 1, 2, S{"c1", "c2~", "c3"}, 600},
        {"both ways, start once", "c2", 1, 3, S{"c3~", "c2", "c1~"}, 600},
        {"against the digitising", "c2", 2, 3, S{"c1", "c2~", "c3"}, 600},
        // d2 permits only travel from its last point to its first.
        {"stops before an opposing one-way", "d1", 1, 1, S{"d1"}, 50},
        {"forbidden start walks nothing", "d2", 1, 3, S{}, 0},
        {"the allowed direction asked too", "d2", 3, 1, S{"d2~", "d1~"}, 110},
        {"no walk asked", "c1", 1, 0, S{}, 0},
    };
    for (const Case& c : cases) {
        const TChain got = Chain(c.start, c.travel, c.search);
        EXPECT_TRUE(got.result) << c.what;
        EXPECT_EQ(c.links, got.links) << c.what;
        EXPECT_EQ(c.length, got.length) << c.what;
    }
    // An unreadable start link: false and no visit.
    int visits = 0;
    EXPECT_FALSE(m_pTools->GetCrossroadsLinkChain(
        (unsigned long)(m_Map.Id("c1") + 0x7FFF0), 1, 3,
        [&](const DBReader::TLinkRoutingData&, bool, bool) { return ++visits > 0; }));
    EXPECT_EQ(0, visits);
}

TEST_F(ChainTown, RefusingVisitorEndsOnlyItsWalk)
{
    std::vector<std::pair<std::string, bool>> seen;
    ASSERT_TRUE(m_pTools->GetCrossroadsLinkChain(
        (unsigned long)m_Map.Id("c2"), 1, 3, [&](const DBReader::TLinkRoutingData& r, bool downstream, bool) {
            for (const auto& link : m_Map.Tree().linkIds)
                if (link.second == r.ullLinkId)
                    seen.emplace_back(link.first, downstream);
            return !downstream; // the downstream walk ends at its first link
        }));
    const std::vector<std::pair<std::string, bool>> expected = {{"c2", true}, {"c3", false}};
    EXPECT_EQ(expected, seen);
}

// s leads into a ring q0..q3 that a damaged connection list closes on q0 without passing s.
TEST_F(ChainTown, RingWithoutTheStartEnds)
{
    int visits = 0;
    ASSERT_TRUE(m_pTools->GetCrossroadsLinkChain((unsigned long)m_Map.Id("s"), 1, 1,
                                                 [&](const DBReader::TLinkRoutingData&, bool, bool) {
                                                     return ++visits < 100; // bounds the walk without the end
                                                 }));
    ASSERT_EQ(5, visits);
    EXPECT_EQ((std::vector<std::string>{"s", "q0", "q1", "q2", "q3"}), Chain("s", 1, 1).links);
}

class RingTown : public ChainTown {
    const char* MapName() const override { return "single_connection_ring"; }
};

TEST_F(RingTown, LoopStopsAtTheStartRecordedOnce)
{
    const std::vector<std::string> ring = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    EXPECT_EQ(ring, Chain("r0", 1, 1).links);
    const TChain both = Chain("r0", 1, 3);
    EXPECT_EQ(ring, both.links);
    EXPECT_EQ(8u * 250u, both.length);
}

// ---- Waypoint match info and link points ----

TEST_F(ChainTown, WaypointMatchInfo)
{
    float ratio = -1, heading = -1;
    V foot(7, 7);
    G2::PPointPosToLine side = G2::PosOnLine;
    const uint64 c1 = m_Map.Id("c1");
    // Beyond the link's end: its last point, the whole length.
    ASSERT_TRUE(m_pTools->GetWaypointMatchInfo(P(2600, 1200), uint32(c1), uint32(c1 >> 32), ratio, heading, foot, side));
    EXPECT_EQ(P(2000, 1000), foot);
    EXPECT_FLOAT_EQ(1.0f, ratio);
    EXPECT_NEAR(90.0, heading, 0.5);
    // Equally near both segments of the vee: the first keeps the match.
    const uint64 vee = m_Map.Id("vee");
    ASSERT_TRUE(m_pTools->GetWaypointMatchInfo(P(6000, 12000), uint32(vee), uint32(vee >> 32), ratio, heading, foot,
                                               side));
    EXPECT_EQ(P(5500, 12500), foot);
    EXPECT_NEAR(0.25f, ratio, 0.001f);
    // A failed read: false with the record line.
    qortest::ScopedCaptureLog log(0);
    EXPECT_FALSE(m_pTools->GetWaypointMatchInfo(P(0, 0), 0x7FFF0, uint32(c1 >> 32), ratio, heading, foot, side));
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("Route record at offset 524272 and tile " + std::to_string(int(uint32(c1 >> 32))) + " could not be read!",
              errors[0]);
}

TEST_F(ChainTown, LinkPointsWithinTheMapLimit)
{
    const uint32 limit = m_Map.Reader()->MapBaseValues()->LINK_MAX_SHAPE_POINTS;
    ASSERT_EQ(8u, limit);
    std::vector<V> points(limit + 4, V(-1, -1));
    const uint64 vee = m_Map.Id("vee");
    ASSERT_EQ(3u, m_pTools->GetLinkPoints(uint32(vee), points.data(), uint32(vee >> 32)));
    EXPECT_EQ(P(5000, 12000), points[0]);
    EXPECT_EQ(P(7000, 12000), points[2]);
    // Nine points where the map allows eight: a failed read, nothing past the array's limit.
    const uint64 many = m_Map.Id("many");
    std::fill(points.begin(), points.end(), V(-1, -1));
    EXPECT_EQ(0u, m_pTools->GetLinkPoints(uint32(many), points.data(), uint32(many >> 32)));
    EXPECT_EQ(V(-1, -1), points[limit]);
    EXPECT_EQ(0u, m_pTools->GetLinkPoints(0x7FFF0, points.data(), uint32(vee >> 32)));
}

} // namespace CrossroadsChains_test
} // namespace

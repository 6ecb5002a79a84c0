// The search limits: the distance rows and their cap, the per-level counts, the level jumps that
// narrow a side to the coarse network, and the level check where settling and queuing ask it.
#include <Routing/Dijkstra/RoutingDijkstraLimits.h>

#include <DBTools/WGS84Utils.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/DijkstraTestSupport.h"
#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace qortest {
namespace {

using Limits = CRoutingDijkstraLimits;

// Counts by level: levels 0..4, then 255, 254, 253.
Limits::_SDirLimits SideWith(const uint32 (&counts)[8], int16 maxLevel, int16 depth, int16 marker = 7)
{
    Limits::_SDirLimits side;
    std::memset(&side, 0, sizeof side);
    std::memcpy(side.m_linkCount, counts, sizeof counts);
    side.m_maxLevel = maxLevel;
    side.m_depth = depth;
    side.m_ufMarker = marker;
    return side;
}

class DijkstraLimitsTest : public PlatformTest {
protected:
    // Start at 0/0 and the destination due north at metres (as the limits measure it), found by
    // bisection on the latitude.
    void Apart(uint32 metres)
    {
        int lo = 0, hi = 3200000 * 80;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (uint32(CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, mid))) < metres)
                lo = mid + 1;
            else
                hi = mid;
        }
        CCoordinate a, b;
        a.AssignN(pz::Vec2<int>(0, 0));
        b.AssignN(pz::Vec2<int>(0, lo));
        m_start.SetCoordinateOnLink(a);
        m_dest.SetCoordinateOnLink(b);
    }
    // A car search 2 km long: row 0, no toolbox (no level below 0 is read).
    void Ready()
    {
        Apart(2000);
        ASSERT_TRUE(m_limits.SetInfo(&m_start, &m_dest, &m_prefs, nullptr, Limits::eAdjustNone));
    }
    void SetSide(bool forward, const Limits::_SDirLimits& side) { m_limits.GetSide(forward) = side; }

    CRouteWaypoint m_start{0}, m_dest{0};
    LinkEvalPrefs m_prefs;
    Limits m_limits;
};

// The cap on links read comes from the distance row of the waypoints' distance, rounded to
// kilometres; fallbacks double the distance (at least 50 km) or take the 1500 km row, and
// pedestrians and cyclists read four times the row's cap with no limits in force.
TEST_F(DijkstraLimitsTest, TheCapComesFromTheDistanceRow)
{
    struct Case {
        uint32 metres;
        int mode;
        Limits::THTAdjust adjust;
        uint32 threshold, maxLinks;
    } cases[] = {
        {2000, 0, Limits::eAdjustNone, 3, 12000},
        {2000, 2, Limits::eAdjustNone, 3, 48000},
        {2000, 3, Limits::eAdjustNone, 3, 48000},
        {2499, 0, Limits::eAdjustNone, 3, 12000},
        {3500, 0, Limits::eAdjustNone, 50, 1000000},
        {49400, 0, Limits::eAdjustNone, 50, 1000000},
        {49600, 0, Limits::eAdjustNone, 150, 1500000},
        {10000, 0, Limits::eAdjustDoubleDistance, 150, 1500000},
        // Twice 24 km is 48, below 49: 50 km.
        {24000, 0, Limits::eAdjustDoubleDistance, 150, 1500000},
        {400000, 1, Limits::eAdjustDoubleDistance, 1500, 2500000},
        {2000, 0, Limits::eAdjustRow1500, 2000, 3000000},
        {3000000, 0, Limits::eAdjustNone, 0xFFFFFFFFu, 10000000},
    };
    for (const Case& c : cases) {
        Apart(c.metres);
        m_prefs.mode = c.mode;
        EXPECT_TRUE(m_limits.SetInfo(&m_start, &m_dest, &m_prefs, nullptr, c.adjust));
        EXPECT_EQ(c.threshold, m_limits.GetDistanceThreshold()) << c.metres << " m, adjust " << c.adjust;
        EXPECT_EQ(c.maxLinks, m_limits.GetMaxTotalLinksToCheck()) << c.metres << " m, adjust " << c.adjust;
        EXPECT_EQ(c.mode >= 2, m_limits.IsSwitchedOff());
        EXPECT_EQ(c.mode < 2, m_limits.CanCheckUFLinks());
        // Pedestrians and cyclists keep every level.
        if (c.mode >= 2) {
            for (int level : {0, 4, 255, 253})
                EXPECT_TRUE(m_limits.IsLevelAllowed(true, uint8(level)));
        }
    }
}

// Links are counted per side and level slot (levels below 0 after the five above; a level of
// neither kind only in the totals), and the cap stops reading only while the limits are in force.
TEST_F(DijkstraLimitsTest, CountsLinksPerSideAndLevelSlot)
{
    Ready();
    const uint8 levels[] = {0, 4, 4, 255, 254, 253, 253, 7};
    for (uint8 level : levels)
        m_limits.OnReadLink(level != 4, level);
    const uint32 fwdCounts[8] = {1, 0, 0, 0, 0, 1, 1, 2};
    const uint32 bwdCounts[8] = {0, 0, 0, 0, 2, 0, 0, 0};
    for (uint32 slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(fwdCounts[slot], m_limits.GetSide(true).m_linkCount[slot]) << slot;
        EXPECT_EQ(bwdCounts[slot], m_limits.GetSide(false).m_linkCount[slot]) << slot;
    }
    EXPECT_EQ(6u, m_limits.GetSide(true).m_total);
    EXPECT_EQ(2u, m_limits.GetSide(false).m_total);
    EXPECT_EQ(8u, m_limits.GetLinksRead());

    EXPECT_FALSE(m_limits.IsLinksReadLimitReached());
    while (m_limits.GetLinksRead() < m_limits.GetMaxTotalLinksToCheck())
        m_limits.OnReadLink(true, 0);
    EXPECT_TRUE(m_limits.IsLinksReadLimitReached());
    m_limits.SwitchOff();
    EXPECT_FALSE(m_limits.IsLinksReadLimitReached());
    EXPECT_FALSE(m_limits.CanCheckUFLinks());
    EXPECT_TRUE(m_limits.IsLevelAllowed(true, 4));

    // A new search starts from nothing.
    Ready();
    EXPECT_EQ(0u, m_limits.GetLinksRead());
    EXPECT_EQ(0u, m_limits.GetSide(true).m_total);
    EXPECT_EQ(0u, m_limits.GetSide(true).m_linkCount[7]);
    EXPECT_FALSE(m_limits.IsSwitchedOff());
}

// Cumulative counts: up to a level 0..5 the levels below 0 still read (by depth) and levels
// 0 .. level; for a level below 0 the levels from 255 down to it.
TEST_F(DijkstraLimitsTest, LinksVisitedUpToALevel)
{
    Ready();
    const uint32 counts[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    struct Case {
        int16 depth;
        uint32 level;
        bool cumulative;
        uint32 expected;
    } cases[] = {
        {2, 3, false, 8},      {2, 254, false, 64},     {2, 246, false, 0},
        {-1, 0, true, 1},      {0, 0, true, 1 + 32},    {1, 2, true, 7 + 32 + 64},
        {2, 4, true, 31 + 224}, {9, 5, true, 31 + 224}, {2, 255, true, 32},
        {2, 254, true, 96},    {0, 253, true, 224},     {2, 246, true, 224},
    };
    for (const Case& c : cases) {
        const Limits::_SDirLimits side = SideWith(counts, 4, c.depth);
        EXPECT_EQ(c.expected, m_limits.GetLinksVisited(side, c.level, c.cumulative))
            << "depth " << c.depth << ", level " << c.level << (c.cumulative ? ", cumulative" : "");
    }
}

// Settling and queuing ask the same check: levels 0..4 up to the side's highest level, levels
// below 0 down to its depth.
TEST_F(DijkstraLimitsTest, TheLevelCheckFollowsTheSidesLevelsAndDepth)
{
    Ready();
    const uint32 none[8] = {};
    SetSide(true, SideWith(none, 2, 1));
    SetSide(false, SideWith(none, -1, 0));
    const std::pair<int, bool> fwd[] = {{0, true},   {2, true},    {3, false}, {4, false},
                                        {255, true}, {254, true}, {253, false}, {100, true}};
    for (const auto& c : fwd)
        EXPECT_EQ(c.second, m_limits.IsLevelAllowed(true, uint8(c.first))) << "forward, level " << c.first;
    for (int level : {0, 4, 254, 253})
        EXPECT_FALSE(m_limits.IsLevelAllowed(false, uint8(level))) << "backward, level " << level;
    EXPECT_TRUE(m_limits.IsLevelAllowed(false, 255));
    // Without limits (pedestrians, cyclists, over a track) a side's jumps withdraw nothing.
    m_limits.SwitchOff();
    for (int level : {0, 4, 254, 253})
        EXPECT_TRUE(m_limits.IsLevelAllowed(false, uint8(level))) << "switched off, level " << level;
}

// One check per call, the backward side first and then alternating; the example of a side that
// has read 4000 links at level 4, 1000 up to level 3 (levels below 0 still read included) and
// 50 at level 3 stops reading level 4, one link fewer at level 3 keeps it.
TEST_F(DijkstraLimitsTest, TheJumpChecksAlternateBetweenTheSides)
{
    Ready();
    const uint32 enough[8] = {500, 200, 200, 50, 4000, 50, 0, 0};
    const uint32 short3[8] = {500, 200, 201, 49, 4000, 50, 0, 0};
    SetSide(true, SideWith(enough, 4, 0));
    SetSide(false, SideWith(enough, 4, 0));
    m_limits.OnReadLink_CheckLevelJump();
    EXPECT_EQ(3, m_limits.GetSide(false).m_maxLevel);
    EXPECT_EQ(0, m_limits.GetSide(false).m_ufMarker);
    EXPECT_EQ(4, m_limits.GetSide(true).m_maxLevel);
    m_limits.OnReadLink_CheckLevelJump();
    EXPECT_EQ(3, m_limits.GetSide(true).m_maxLevel);

    SetSide(false, SideWith(short3, 4, 0));
    m_limits.OnReadLink_CheckLevelJump();
    EXPECT_EQ(4, m_limits.GetSide(false).m_maxLevel);
    EXPECT_EQ(7, m_limits.GetSide(false).m_ufMarker);
}

// Settling runs the check whenever the links read reach a multiple of 128, not before.
TEST_F(DijkstraLimitsTest, TheJumpCheckRunsEvery128Links)
{
    Ready();
    const uint32 enough[8] = {500, 200, 200, 50, 4000, 50, 0, 0};
    SetSide(false, SideWith(enough, 4, 0));
    for (int n = 0; n < 127; ++n)
        m_limits.OnReadLink(true, 0);
    EXPECT_EQ(4, m_limits.GetSide(false).m_maxLevel);
    m_limits.OnReadLink(true, 0);
    EXPECT_EQ(3, m_limits.GetSide(false).m_maxLevel);
}

// The targets of the levels 0..4: the level above for level 4, the side's deepest level below 0
// for levels 2 and 3, the one above it for levels 0 and 1; a jump below 0 reads no level 0..4
// any more, and levels below 0 narrow one at a time until only 255 is left, which never jumps.
TEST_F(DijkstraLimitsTest, JumpTargetsByLevel)
{
    Ready();
    struct Case {
        const char* what;
        uint32 counts[8];
        int16 maxLevel, depth;
        int16 maxLevelAfter, depthAfter, markerAfter;
    } cases[] = {
        {"level 3 to the deepest level 253", {0, 0, 0, 1500, 0, 1000, 500, 500}, 3, 2, -1, 2, 0},
        {"level 3, 49 at 253", {0, 0, 0, 1500, 0, 1000, 951, 49}, 3, 2, 3, 2, 7},
        {"level 1 to 254", {0, 2000, 0, 0, 0, 3950, 50, 0}, 1, 2, -1, 1, 0},
        {"level 0 by its third rule to 255", {4000, 0, 0, 0, 0, 50, 0, 0}, 0, 1, -1, 0, 0},
        // Deeper than 253 has no count of its own: only a rule asking none at the target holds.
        {"level 3 stays: nothing counted at 246", {0, 0, 0, 2500, 0, 5000, 5000, 5000}, 3, 9, 3, 9, 7},
        {"level 3 to 246, third rule", {0, 0, 0, 4000, 0, 50, 0, 0}, 3, 9, -1, 9, 0},
        {"253 to 254", {0, 0, 0, 0, 0, 0, 2500, 5000}, -1, 2, -1, 1, 0},
        {"254 stays: too few at 255", {0, 0, 0, 0, 0, 10, 10000, 0}, -1, 1, -1, 1, 7},
        {"254 to 255", {0, 0, 0, 0, 0, 1000, 10000, 0}, -1, 1, -1, 0, 0},
        {"255 stays", {0, 0, 0, 0, 0, 100000, 0, 0}, -1, 0, -1, 0, 7},
    };
    for (const Case& c : cases) {
        // Each case checks the backward side.
        Ready();
        SetSide(false, SideWith(c.counts, c.maxLevel, c.depth));
        m_limits.OnReadLink_CheckLevelJump();
        const Limits::_SDirLimits& side = m_limits.GetSide(false);
        EXPECT_EQ(c.maxLevelAfter, side.m_maxLevel) << c.what;
        EXPECT_EQ(c.depthAfter, side.m_depth) << c.what;
        EXPECT_EQ(c.markerAfter, side.m_ufMarker) << c.what;
    }
}

// A jump to a level 0..3 clears the shortcut marker, to 4 keeps it; below 0 it reads no level
// 0..4 and takes the depth from the level.
TEST_F(DijkstraLimitsTest, AJumpSetsLevelsDepthAndMarker)
{
    Ready();
    const uint32 none[8] = {};
    struct Case {
        int level;
        int16 maxLevel, depth, marker;
    } cases[] = {{4, 4, 9, 7}, {3, 3, 9, 0}, {0, 0, 9, 0}, {255, -1, 0, 0}, {253, -1, 2, 0}, {246, -1, 9, 0}};
    for (const Case& c : cases) {
        SetSide(true, SideWith(none, 4, 9));
        m_limits.SetMinLevelLinksToRead(true, c.level);
        const Limits::_SDirLimits& side = m_limits.GetSide(true);
        EXPECT_EQ(c.maxLevel, side.m_maxLevel) << c.level;
        EXPECT_EQ(c.depth, side.m_depth) << c.level;
        EXPECT_EQ(c.marker, side.m_ufMarker) << c.level;
    }
    // The shortcut marker gates the decomposition from levels up to 5.
    SetSide(true, SideWith(none, 4, 9, 250));
    EXPECT_TRUE(m_limits.CanDecomposeUFLink(true, 5));
    EXPECT_FALSE(m_limits.CanDecomposeUFLink(true, 6));
    SetSide(true, SideWith(none, 4, 9, 251));
    EXPECT_FALSE(m_limits.CanDecomposeUFLink(true, 5));
    EXPECT_TRUE(m_limits.CanDecomposeUFLink(true, 4));
}

// Over a map: both sides start with every level 0..4 and the map's number of shortcut networks
// minus 1 as depth and marker; settling refuses an entry of a withdrawn level, and queuing does not queue a
// connection of one.
class LimitsSearchTest : public DijkstraTest {
protected:
    // a (level 0) joins b (level 4) and c (level 3) at its second node; both join d.
    std::vector<TownLink> Town() const override
    {
        std::vector<TownLink> town = LadderTown();
        town[1].level = 4;
        town[2].level = 3;
        return town;
    }
    SQueuedEdge Entry(const char* name, uint8 level, SSetlEdge* prev = nullptr) const
    {
        SQueuedEdge e{};
        e.m_key = e.m_cost = 100;
        const uint64 id = Id(name);
        e.m_id = {uint32(id >> 32), uint32(id) | SEdgeDirID::kDirBit};
        e.m_prev = prev;
        e.m_level = level;
        return e;
    }
    std::set<uint64> Queued(bool forward)
    {
        std::set<uint64> out;
        SQueuedEdge top;
        while (m_search->GetPQ(forward)->Pop(top))
            out.insert(top.m_id.GetLinkId());
        return out;
    }
};

TEST_F(LimitsSearchTest, TheLevelCheckHoldsInSettlingAndQueuing)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(m_search->InitMembers());
    CRoutingDijkstraLimits& limits = m_search->GetLimits();
    const DBReader::CMapBaseValues* values = m_Map.Reader()->MapBaseValues();
    const int16 below = int16(int(values->UF_ID_SELECTOR) - 1);
    for (bool forward : {true, false}) {
        EXPECT_EQ(4, limits.GetSide(forward).m_maxLevel);
        EXPECT_EQ(below, limits.GetSide(forward).m_depth);
        EXPECT_EQ(below, limits.GetSide(forward).m_ufMarker);
    }

    // Forward reads up to level 3 only: a's connection b is not queued, c is.
    limits.SetMinLevelLinksToRead(true, 3);
    SSetlEdge* settled = nullptr;
    SQueuedEdge a = Entry("a", 0);
    ASSERT_TRUE(m_search->DoDijkstra_SettleLink(true, a, settled, 0));
    EXPECT_EQ((std::set<uint64>{Id("c")}), Queued(true));
    EXPECT_EQ(1u, limits.GetLinksRead());
    // Nor is an entry of level 4 settled there; the backward side still reads it.
    SQueuedEdge b = Entry("b", 4, settled);
    EXPECT_FALSE(m_search->DoDijkstra_SettleLink(true, b, settled, 0));
    EXPECT_EQ(1u, limits.GetLinksRead());
    SQueuedEdge bb = Entry("b", 4);
    EXPECT_TRUE(m_search->DoDijkstra_SettleLink(false, bb, settled, 0));
    EXPECT_EQ(1u, limits.GetSide(false).m_linkCount[4]);

    // Below 0 only: nothing of levels 0..4 is read on that side.
    limits.SetMinLevelLinksToRead(false, 254);
    SQueuedEdge d = Entry("d", 0);
    EXPECT_FALSE(m_search->DoDijkstra_SettleLink(false, d, settled, 0));
}

// The map's shortcut networks (its unified id selector, 0..3) give each side its first depth
// below 0: every network is read, and the level jumps land on levels with a count, so that every
// rule of a block can fire. The levels between the detailed and the shortcut tiles play no part.
// Each rule is made to hold alone: its level has read just the rule's links, its target just
// what the rule asks there, nothing else counted.
TEST_F(LimitsSearchTest, TheMapsShortcutNetworksGiveTheFirstDepthAndWhereEachRuleJumps)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    DBReader::CMapBaseValues* values = m_Map.Reader()->MapBaseValues();
    ASSERT_TRUE(values);
    const uint8 networks = values->UF_ID_SELECTOR;
    constexpr int kNone = -1;
    struct Case {
        uint8 networks;
        int16 firstDepth;
        // Where the rules of levels 2 and 3, and of levels 0 and 1, jump (kNone: they never do).
        int middleTarget, topTarget;
    } cases[] = {
        {0, -1, kNone, kNone},
        {1, 0, 255, kNone},
        {2, 1, 254, 255},
        {3, 2, 253, 254},
    };
    for (const Case& c : cases) {
        values->UF_ID_SELECTOR = c.networks;
        SCOPED_TRACE(std::to_string(c.networks) + " shortcut networks");
        Limits limits;
        ASSERT_TRUE(limits.SetInfo(&m_start, &m_dest, &m_prefs, m_pTools.get(), Limits::eAdjustNone));
        for (bool forward : {true, false}) {
            EXPECT_EQ(4, limits.GetSide(forward).m_maxLevel);
            EXPECT_EQ(c.firstDepth, limits.GetSide(forward).m_depth);
            EXPECT_EQ(c.firstDepth, limits.GetSide(forward).m_ufMarker);
        }
        // Every network is read from the start, and no level deeper than the map has.
        for (int level = 253; level <= 255; ++level)
            EXPECT_EQ(255 - level < c.networks, limits.IsLevelAllowed(true, uint8(level))) << level;

        const Limits::TJumpRule(*rules)[Limits::kRulesPerBlock] = Limits::m_arStaticJumpInfo[0].m_rules;
        for (int level = 0; level <= 4; ++level) {
            const int target = level == 4 ? 3 : level >= 2 ? c.middleTarget : c.topTarget;
            for (uint32 r = 0; r < Limits::kRulesPerBlock && rules[level][r].m_minLinksAtLevel != 0; ++r) {
                const Limits::TJumpRule& rule = rules[level][r];
                uint32 counts[8] = {};
                counts[level] = rule.m_minLinksAtLevel;
                if (target != kNone)
                    counts[Limits::LevelSlot(uint32(target))] =
                        std::max(rule.m_minLinksUpToTarget, rule.m_minLinksAtTarget);
                else if (c.networks > 0)
                    // Nowhere to go: not even plenty read below 0 moves the side.
                    counts[5] = 100000;
                // One check of each side, the backward one first.
                limits.GetSide(false) = limits.GetSide(true) = SideWith(counts, 4, c.firstDepth, c.firstDepth);
                limits.OnReadLink_CheckLevelJump();
                limits.OnReadLink_CheckLevelJump();
                const std::string what = "level " + std::to_string(level) + " rule " + std::to_string(r + 1);
                for (bool forward : {true, false}) {
                    const Limits::_SDirLimits& side = limits.GetSide(forward);
                    if (target == kNone) {
                        EXPECT_EQ(4, side.m_maxLevel) << what;
                        EXPECT_EQ(c.firstDepth, side.m_depth) << what;
                    } else if (target <= 4) {
                        EXPECT_EQ(target, side.m_maxLevel) << what;
                        EXPECT_EQ(c.firstDepth, side.m_depth) << what;
                    } else {
                        EXPECT_EQ(-1, side.m_maxLevel) << what;
                        EXPECT_EQ(255 - target, side.m_depth) << what;
                        EXPECT_EQ(0, side.m_ufMarker) << what;
                    }
                    // The side still reads something where it landed.
                    EXPECT_TRUE(limits.IsLevelAllowed(forward, uint8(target == kNone ? 0 : target))) << what;
                }
            }
        }
        // Below 0 a side narrows one level at a time: every rule of 253's block moves it to 254,
        // of 254's to 255.
        for (int level = 253; level <= 254; ++level) {
            if (255 - level >= c.networks)
                continue;
            for (uint32 r = 0; r < Limits::kRulesPerBlock && rules[5 + 255 - level][r].m_minLinksAtLevel != 0; ++r) {
                const Limits::TJumpRule& rule = rules[5 + 255 - level][r];
                uint32 counts[8] = {};
                counts[Limits::LevelSlot(uint32(level))] = rule.m_minLinksAtLevel;
                counts[Limits::LevelSlot(uint32(level + 1))] =
                    std::max(rule.m_minLinksUpToTarget, rule.m_minLinksAtTarget);
                limits.GetSide(false) = limits.GetSide(true) = SideWith(counts, -1, int16(255 - level), 0);
                limits.OnReadLink_CheckLevelJump();
                limits.OnReadLink_CheckLevelJump();
                const std::string what = "level " + std::to_string(level) + " rule " + std::to_string(r + 1);
                for (bool forward : {true, false}) {
                    EXPECT_EQ(-1, limits.GetSide(forward).m_maxLevel) << what;
                    EXPECT_EQ(int16(254 - level), limits.GetSide(forward).m_depth) << what;
                }
            }
        }
    }
    values->UF_ID_SELECTOR = networks;
}

} // namespace
} // namespace qortest

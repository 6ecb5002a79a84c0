// Link settling over a small town: the node a link is entered at, the restriction kinds and their
// fallbacks on both sides, what is not expanded again, the settled-edge store running out, the
// U-turn at a dead end, unreadable links, a queue that cannot grow, and shortcuts: entered in
// place of their end components, checked against the way back, verified.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"
#include "support/ShortcutChainMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {
namespace {

// Node 1 joins a's second node to the first nodes of b, c and the r links; node 2 joins their
// second nodes to d's first; e, after d, is a dead end; c is a ferry. Cars may not turn from b
// into d forward (nor from r1), nor from a through c into d. r1 is closed to cars (restricted), r2 is
// for cars at the start or end only (noRouting, and closed to through traffic), r3 unpaved
// (avoided: the preferences avoid unpaved roads), r4 all three.
std::vector<TownLink> SettleTown()
{
    const std::vector<std::string> mid = {"b", "c", "r1", "r2", "r3", "r4"};
    const auto others = [&mid](const std::string& self, std::vector<std::string> first) {
        for (const std::string& n : mid)
            if (n != self)
                first.push_back(n);
        return first;
    };
    std::vector<TownLink> town = {{"a", 100, {{0, 1000}, {1000, 1000}}, {}, mid}};
    for (const std::string& n : mid)
        town.push_back({n, n == "c" ? 300u : 200u, {{1000, 1000}, {2000, 2000}}, others(n, {"a"}), others(n, {"d"})});
    town.push_back({"d", 100, {{2000, 2000}, {3000, 3000}}, mid, {"e"}});
    town.push_back({"e", 100, {{3000, 3000}, {4000, 3000}}, {"d"}, {}});
    return town;
}

// The attributes of the restricted links, set into the description the fixture's town makes.
std::string WithKinds(std::string json)
{
    const std::pair<const char*, const char*> kinds[] = {
        {"r1", "\"attributes\": 512, \"cdm\": [{\"flags\": 20, \"to\": \"d\"}], "},
        {"r2", "\"attributes\": 1024, "},
        {"r3", "\"drawType\": 15, "},
        {"r4", "\"attributes\": 1536, \"drawType\": 15, "},
        {"b", "\"cdm\": [{\"flags\": 20, \"to\": \"d\"}], "},
        {"c", "\"drawType\": 25, \"cdm\": [{\"flags\": 84, \"to\": \"d\", \"parent\": \"a\"}, "
              "{\"flags\": 4180, \"to\": \"b\", \"parent\": \"a\"}], "},
    };
    for (const auto& k : kinds) {
        const std::string name = std::string("\"name\": \"") + k.first + "\", ";
        const size_t at = json.find(name);
        if (at != std::string::npos)
            json.insert(at + name.size(), k.second);
    }
    return json;
}

// The entry penalties of the built-in parameters (seconds) in the car evaluator's 1/16 s.
constexpr uint32 kRestrictedPenalty = 7200 * 16;
constexpr uint32 kNoRoutingPenalty = 1800 * 16;
constexpr uint32 kAvoidedPenalty = 2700 * 16;
// Entering a no-through-traffic area from outside: 50 s.
constexpr uint32 kNoThroughPenalty = 50 * 16;
// Boarding a ferry: 900 s.
constexpr uint32 kFerryPenalty = 900 * 16;
// The car's U-turn (300 s) and the 20 s its own connection entry carries, forward only.
constexpr uint32 kUTurnPenalty = 300 * 16;
constexpr uint32 kUTurnTurnCost = 20 * 16;

class SettleTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        DijkstraTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& link : m_Map.Tree().linkIds)
            m_names[link.second] = link.first;
        m_prefs.avoidUnpaved = true;
        PlaceWaypoints();
    }
    std::string MapJson() const override { return WithKinds(TownJson(SettleTown())); }
    virtual void PlaceWaypoints()
    {
        PlaceStart("a", 0.5);
        PlaceDest("e", 0.5);
    }

    // A search ready to settle: prepared and its store and queues opened.
    void Begin()
    {
        ASSERT_TRUE(Prepare());
        ASSERT_TRUE(m_search->InitMembers());
    }
    SEdgeDirID Dir(const char* name, bool dir) const
    {
        const uint64 id = Id(name);
        return {uint32(id >> 32), uint32(id) | (dir ? SEdgeDirID::kDirBit : 0u)};
    }
    SQueuedEdge Entry(const char* name, bool dir, uint32 cost, SSetlEdge* prev = nullptr, uint16 flags = 0) const
    {
        SQueuedEdge e{};
        e.m_key = e.m_cost = cost;
        e.m_id = Dir(name, dir);
        e.m_prev = prev;
        e.m_flags = flags;
        return e;
    }
    // A settled edge reached by the side at cost, to serve as a predecessor.
    SSetlEdge* Edge(const char* name, bool dir, bool forward, uint32 cost)
    {
        bool found = false;
        SSetlEdge* e = m_search->GetHashTable().FindCreate(Dir(name, dir), found);
        if (!m_store)
            m_store.reset(new SSetlEdge::TExtStore());
        EXPECT_TRUE(e && e->Update(forward, cost, nullptr, *m_store));
        return e;
    }
    // Settles the entry; the settled edge, or null when it was not settled.
    SSetlEdge* Settle(bool forward, SQueuedEdge entry, uint32 methods = 0)
    {
        SSetlEdge* settled = nullptr;
        const bool done = m_search->DoDijkstra_SettleLink(forward, entry, settled, methods);
        EXPECT_EQ(done, settled != nullptr);
        return done ? settled : nullptr;
    }
    // The side's queue, emptied in key order.
    std::vector<SQueuedEdge> Drain(bool forward)
    {
        std::vector<SQueuedEdge> out;
        SQueuedEdge top;
        while (m_search->GetPQ(forward)->Pop(top))
            out.push_back(top);
        return out;
    }
    std::set<std::string> Names(const std::vector<SQueuedEdge>& entries) const
    {
        std::set<std::string> out;
        for (const SQueuedEdge& e : entries) {
            const auto found = m_names.find(e.m_id.GetLinkId());
            out.insert(found == m_names.end() ? "?" : found->second);
        }
        return out;
    }
    // Takes the side's entry for the named link out of its queue (emptying it) and settles it.
    SSetlEdge* Next(bool forward, const char* name, uint32 methods, uint32* entered = nullptr)
    {
        for (const SQueuedEdge& e : Drain(forward))
            if (e.m_id.GetLinkId() == Id(name)) {
                if (entered)
                    *entered = e.m_cost;
                return Settle(forward, e, methods);
            }
        ADD_FAILURE() << name << " was not queued";
        return nullptr;
    }
    // The evaluator's cost of the whole link, without any penalty.
    uint32 LinkCost(const char* name, bool dir, bool forward)
    {
        return m_search->GetLinkEval()->GetLinkCost(*Route(name), dir, forward, ICostListener());
    }

    void TearDown() override
    {
        // The extended records live on the platform heap: let them go before the platform stops.
        m_store.reset();
        DijkstraTest::TearDown();
    }

    std::map<uint64, std::string> m_names;
    // Made on the platform heap while the platform runs.
    std::unique_ptr<SSetlEdge::TExtStore> m_store;
};

const std::set<std::string> kNode2FromD = {"b", "c", "r1", "r2", "r3", "r4"};

// ---- The entry node ----

struct EntryNodeCase {
    const char* what;
    bool forward;
    bool queuedDir;
    // The predecessor: none, or a link with its direction on the same side.
    const char* prev;
    bool prevDir;
    std::set<std::string> followed;
    bool settledDir;
};

class SettleEntryNodeTest : public SettleTest, public ::testing::WithParamInterface<EntryNodeCase> {};

TEST_P(SettleEntryNodeTest, LeavesTheLinkAtTheNodeOppositeItsEntry)
{
    const EntryNodeCase& c = GetParam();
    Begin();
    SSetlEdge* prev = c.prev ? Edge(c.prev, c.prevDir, c.forward, 1000) : nullptr;
    SSetlEdge* settled = Settle(c.forward, Entry("d", c.queuedDir, 1000, prev));
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(settled->m_id, Dir("d", c.settledDir));
    const std::vector<SQueuedEdge> queued = Drain(c.forward);
    EXPECT_EQ(Names(queued), c.followed);
    for (const SQueuedEdge& e : queued)
        EXPECT_EQ(e.m_prev, settled);
}

INSTANTIATE_TEST_SUITE_P(
    Settle, SettleEntryNodeTest,
    ::testing::Values(
        // A waypoint entry keeps its direction: forward it leads to the second node when set.
        EntryNodeCase{"waypoint forward, set", true, true, nullptr, false, {"e"}, true},
        EntryNodeCase{"waypoint forward, clear", true, false, nullptr, false, kNode2FromD, false},
        // Backward the search runs against travel: a set flag is left at the first node.
        EntryNodeCase{"waypoint backward, set", false, true, nullptr, false, kNode2FromD, true},
        EntryNodeCase{"waypoint backward, clear", false, false, nullptr, false, {"e"}, false},
        // Reached from b (found at d's first node) the queued flag does not count.
        EntryNodeCase{"from b forward", true, false, "b", true, {"e"}, true},
        EntryNodeCase{"from e backward", false, false, "e", false, kNode2FromD, true},
        // From its own other direction (a U-turn) the queued direction says where it was entered.
        EntryNodeCase{"U-turn forward, clear", true, false, "d", true, kNode2FromD, false},
        EntryNodeCase{"U-turn forward, set", true, true, "d", false, {"e"}, true},
        // Backward the same holds against travel: a set flag was entered at the second node.
        EntryNodeCase{"U-turn backward, set", false, true, "d", false, kNode2FromD, true},
        EntryNodeCase{"U-turn backward, clear", false, false, "d", true, {"e"}, false}),
    [](const ::testing::TestParamInfo<EntryNodeCase>& info) {
        std::string name = info.param.what;
        const auto other = [](char ch) { return !isalnum(static_cast<unsigned char>(ch)); };
        std::replace_if(name.begin(), name.end(), other, '_');
        return name;
    });

// ---- Restriction kinds ----

struct KindCase {
    const char* link;
    uint16 inside;
    uint16 laterNot;
    uint32 penalty;
    uint32 method;
};

class SettleKindTest : public SettleTest, public ::testing::WithParamInterface<KindCase> {
protected:
    // Settles the link forward from a, with the entry's restriction flags, in a fresh search;
    // the cost at its end, or 0 when refused.
    uint32 FromA(uint16 flags, uint32 methods, std::vector<SQueuedEdge>* queued = nullptr)
    {
        Begin();
        SSetlEdge* a = Edge("a", true, true, 500);
        SSetlEdge* s = Settle(true, Entry(GetParam().link, false, 500, a, flags), methods);
        if (queued)
            *queued = Drain(true);
        return s ? s->GetCost(true) : 0;
    }
};

TEST_P(SettleKindTest, EnteringTheKindNeedsItsMethodAndPaysItsPenalty)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(FromA(0, 0), 0u) << "refused without its fallback method";
    EXPECT_EQ(FromA(0, 0x7F & ~c.method), 0u) << "the other methods do not permit it";
    // Already inside a stretch of the kind the link is free and needs no method.
    const uint32 inside = FromA(c.inside, 0);
    ASSERT_NE(inside, 0u);
    std::vector<SQueuedEdge> queued;
    EXPECT_EQ(FromA(0, c.method, &queued), inside + c.penalty);
    ASSERT_FALSE(queued.empty());
    for (const SQueuedEdge& e : queued)
        EXPECT_EQ(e.m_flags & 0x77, c.inside) << "the path now runs inside the kind";
}

INSTANTIATE_TEST_SUITE_P(Settle, SettleKindTest,
                         ::testing::Values(KindCase{"r1", 0x1, 0x10, kRestrictedPenalty, 0x2},
                                           KindCase{"r2", 0x2, 0x20, kNoRoutingPenalty, 0x1},
                                           KindCase{"r3", 0x4, 0x40, kAvoidedPenalty, 0x40}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.link); });

TEST_F(SettleTest, ALinkOfAllThreeKindsPaysTheLargestPenaltyOnce)
{
    const auto fromA = [this](uint16 flags, uint32 methods) {
        Begin();
        SSetlEdge* s = Settle(true, Entry("r4", false, 500, Edge("a", true, true, 500), flags), methods);
        return s ? s->GetCost(true) : 0u;
    };
    const uint32 inside = fromA(0x7, 0);
    ASSERT_NE(inside, 0u);
    EXPECT_EQ(fromA(0, 0x43), inside + kRestrictedPenalty);
    // Each kind must be permitted on its own.
    EXPECT_EQ(fromA(0, 0x2), 0u);
    EXPECT_EQ(fromA(0, 0x41), 0u);
    EXPECT_EQ(fromA(0, 0x42), 0u);
}

// Backward from the destination: a stretch of the kind costs where the path enters it in driving
// direction (at the link before it), and only when the path leaves it again before the
// destination.
TEST_F(SettleTest, BackwardAZoneAroundTheDestinationIsFreePassingThroughPays)
{
    // a's cost on the backward side once the search has come from the destination through r1
    // when r1 is not the destination; 0 when a is refused.
    const auto aThroughR1 = [this](const char* dest, uint16 destFlags, uint32 methods) -> uint32 {
        Begin();
        if (!Settle(false, Entry(dest, true, 300, nullptr, destFlags), methods))
            return 0;
        if (std::string(dest) != "r1" && !Next(false, "r1", methods))
            return 0;
        uint32 entered = 0;
        SSetlEdge* a = Next(false, "a", methods, &entered);
        return a ? a->GetCost(false) - entered : 0u;
    };
    Begin();
    const uint32 plain = LinkCost("a", true, false);
    // The destination d is not restricted (its waypoint entry says so): r1 is passed through.
    EXPECT_EQ(aThroughR1("d", 0x70, 0), 0u) << "refused without the method";
    EXPECT_EQ(aThroughR1("d", 0x70, 0x2), plain + kRestrictedPenalty);
    // The destination is r1 itself: the zone reaches the destination, nothing to pay or permit.
    EXPECT_EQ(aThroughR1("r1", 0x61, 0), plain);
}

// ---- The cost at the end of the link ----

// No-through-traffic areas (r2 is one for cars): forward, entering one pays and staying inside is
// free; backward, the link before the area (in driving direction) pays.
struct NoThroughCase {
    const char* what;
    bool forward;
    const char* link;
    const char* prev;
    uint16 flags, otherFlags;
    uint32 difference;
};

class SettleNoThroughTest : public SettleTest, public ::testing::WithParamInterface<NoThroughCase> {
protected:
    uint32 Cost(uint16 flags)
    {
        const NoThroughCase& c = GetParam();
        Begin();
        // The predecessor lies at the link's first node forward and at its second node backward.
        SSetlEdge* prev = Edge(c.prev, c.forward, c.forward, 500);
        SSetlEdge* s = Settle(c.forward, Entry(c.link, false, 500, prev, flags));
        EXPECT_NE(s, nullptr);
        return s ? s->GetCost(c.forward) : 0;
    }
};

TEST_P(SettleNoThroughTest, PaysWhereThePathEntersTheArea)
{
    const NoThroughCase& c = GetParam();
    EXPECT_EQ(Cost(c.flags) - Cost(c.otherFlags), c.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Settle, SettleNoThroughTest,
    ::testing::Values(NoThroughCase{"forward_entering", true, "r2", "a", 0x2, 0x202, kNoThroughPenalty},
                      NoThroughCase{"forward_outside", true, "b", "a", 0x200, 0, 0},
                      NoThroughCase{"backward_before_the_area", false, "a", "b", 0x200, 0, kNoThroughPenalty},
                      NoThroughCase{"backward_inside", false, "r2", "d", 0x202, 0x2, 0}),
    [](const ::testing::TestParamInfo<NoThroughCase>& info) { return std::string(info.param.what); });

// Each entry carries the kinds and the cost of the link it leaves, not those of a link settled
// before it; its key adds the estimate of the node it is left at.
TEST_F(SettleTest, TheEntriesAfterALinkCarryWhatItWas)
{
    Begin();
    SSetlEdge* a = Edge("a", true, true, 500);
    const struct {
        const char* link;
        uint16 entryFlags;
        uint16 queuedFlags;
        const char* why;
    } cases[] = {
        {"r2", 0x2, 0x2 | 0x80 | 0x200, "noRouting, level 0, no through traffic"},
        {"c", 0, 0x8 | 0x80, "after a ferry"},
        {"b", 0, 0x80, "level 0 only"},
    };
    for (const auto& c : cases) {
        SSetlEdge* settled = Settle(true, Entry(c.link, false, 500, a, c.entryFlags));
        ASSERT_NE(settled, nullptr) << c.link;
        const std::unique_ptr<DBReader::TLinkRoutingData> record = Route(c.link);
        const uint32 estimate = m_search->GetAStar()->GetAstarCost(true, *record, false);
        const std::vector<SQueuedEdge> queued = Drain(true);
        EXPECT_FALSE(queued.empty()) << c.link;
        for (const SQueuedEdge& e : queued) {
            EXPECT_EQ(e.m_flags, c.queuedFlags) << c.link << ": " << c.why;
            EXPECT_EQ(e.m_prev, settled) << c.link;
            EXPECT_EQ(e.m_cost, settled->GetCost(true)) << c.link << ": no turn costs in the town";
            EXPECT_EQ(e.m_key, e.m_cost + estimate) << c.link;
        }
    }
}

TEST_F(SettleTest, BoardingAFerryPaysOnceLeavingItNothing)
{
    Begin();
    SSetlEdge* b = Edge("b", false, true, 500);
    SSetlEdge* c = Settle(true, Entry("c", false, 500, b));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCost(true), 500 + LinkCost("c", true, true) + kFerryPenalty);
    uint32 entered = 0;
    SSetlEdge* d = Next(true, "d", 0, &entered);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCost(true), entered + LinkCost("d", true, true));
}

// A user roadblock: the first link of one costs the entering penalty, the links after it inside
// the roadblock the smaller one, and the path carries the mark only while it stays inside.
TEST_F(SettleTest, AUserRoadblockPaysOnEntryAndMarksThePathWhileInside)
{
    RecordingRoadblocks roadblocks;
    for (const char* name : {"c", "d"})
        roadblocks.Block(uint32(Id(name)), uint32(Id(name) >> 32), true, 0);
    m_pRoadblocks = &roadblocks;
    Begin();
    // c, the ferry, from b (the way from a through c into d is banned).
    SSetlEdge* b = Edge("b", false, true, 500);
    SSetlEdge* c = Settle(true, Entry("c", false, 500, b));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCost(true), 500 + 600 * 16u + kFerryPenalty);
    uint32 entered = 0;
    SSetlEdge* d = Next(true, "d", 0, &entered);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCost(true), entered + 60 * 16u);
    const std::vector<SQueuedEdge> afterD = Drain(true);
    ASSERT_EQ(Names(afterD), std::set<std::string>{"e"});
    EXPECT_TRUE(afterD[0].m_flags & kQueueInRoadblock);
    // Out of the roadblock the mark is dropped: e's U-turn entry no longer carries it.
    ASSERT_NE(Settle(true, afterD[0]), nullptr);
    const std::vector<SQueuedEdge> afterE = Drain(true);
    ASSERT_EQ(afterE.size(), 1u);
    EXPECT_FALSE(afterE[0].m_flags & kQueueInRoadblock);
    m_pRoadblocks = nullptr;
}

// Passing into traffic: the evaluator is asked about the link left behind, with the node at which
// the link being settled is left in driving direction and whether the way came from a major road
// (forward the settled link's level, backward the entry's mark).
struct TrafficCase {
    const char* what;
    bool forward;
    const char* prev;
    uint16 flags;
    unsigned roadClass;
};

class SettleTrafficTest : public SettleTest, public ::testing::WithParamInterface<TrafficCase> {};

TEST_P(SettleTrafficTest, AsksAboutTheLinkLeftBehindAtTheExitNode)
{
    const TrafficCase& c = GetParam();
    RecordingTrafficHelper traffic;
    // d, travelled first to second, runs in slow traffic.
    traffic.SetSpeed(uint32(Id("d")), uint32(Id("d") >> 32), true, 10);
    m_pTraffic = &traffic;
    m_prefs.avoidance = 1;
    Begin();
    SSetlEdge* prev = Edge(c.prev, true, c.forward, 500);
    traffic.speedCalls.clear();
    // Forward d is entered at its first node from b, backward at its second from e: either way
    // it is travelled first to second and left at its second node.
    SSetlEdge* d = Settle(c.forward, Entry("d", false, 500, prev, c.flags));
    m_pTraffic = nullptr;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_id, Dir("d", true));
    const std::unique_ptr<DBReader::TLinkRoutingData> record = Route("d");
    std::vector<RecordingTrafficHelper::TSpeedCall> asked;
    for (const auto& call : traffic.speedCalls)
        if (call.linkWord == uint32(Id(c.prev)) && call.tileId == uint32(Id(c.prev) >> 32))
            asked.push_back(call);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].dir);
    EXPECT_EQ(asked[0].roadClass, c.roadClass);
    // A detailed record holds one point for both its nodes.
    EXPECT_EQ(asked[0].point.x, record->ptEnd.x);
    EXPECT_EQ(asked[0].point.y, record->ptEnd.y);
}

INSTANTIATE_TEST_SUITE_P(Settle, SettleTrafficTest,
                         ::testing::Values(TrafficCase{"forward_level_0", true, "b", 0, 0},
                                           TrafficCase{"backward_after_a_major_road", false, "e", 0x80, 0},
                                           TrafficCase{"backward_after_a_minor_road", false, "e", 0, 2}),
                         [](const ::testing::TestParamInfo<TrafficCase>& info) { return std::string(info.param.what); });

// ---- Conditional manoeuvres ----

TEST_F(SettleTest, AManoeuvreInForceBlocksItsConnectionOnItsSide)
{
    Begin();
    SSetlEdge* a = Edge("a", true, true, 500);
    ASSERT_NE(Settle(true, Entry("b", false, 500, a)), nullptr);
    EXPECT_EQ(Names(Drain(true)), (std::set<std::string>{"c", "r1", "r2", "r3", "r4"}));
    // The record binds the forward side only.
    SSetlEdge* aBack = Edge("a", false, false, 500);
    ASSERT_NE(Settle(false, Entry("b", false, 500, aBack)), nullptr);
    EXPECT_EQ(Names(Drain(false)), (std::set<std::string>{"c", "d", "r1", "r2", "r3", "r4"}));
    // A path inside a restricted link does not look at the link's manoeuvres.
    ASSERT_NE(Settle(true, Entry("r1", false, 500, a), 0x2), nullptr);
    EXPECT_EQ(Names(Drain(true)), (std::set<std::string>{"b", "c", "d", "r2", "r3", "r4"}));
}

TEST_F(SettleTest, AComplexManoeuvreBlocksOnlyAfterItsParentAndRaisesTheDepth)
{
    Begin();
    m_search->GetCDMEval()->SetMaxComplexDepth(0);
    SSetlEdge* a = Edge("a", true, true, 500);
    ASSERT_NE(Settle(true, Entry("c", false, 500, a)), nullptr);
    EXPECT_EQ(Names(Drain(true)), (std::set<std::string>{"b", "r1", "r2", "r3", "r4"}));
    EXPECT_EQ(m_search->GetCDMEval()->GetMaxComplexDepth(), 1u);
    // From b the way on into d is open.
    Begin();
    SSetlEdge* b = Edge("b", false, true, 500);
    ASSERT_NE(Settle(true, Entry("c", false, 500, b)), nullptr);
    EXPECT_EQ(Names(Drain(true)), (std::set<std::string>{"b", "d", "r1", "r2", "r3", "r4"}));
}

// A one-way link (o, from its first node to its second, between m and n) is entered only the way
// it runs: forward at its first node, backward, against travel, at its second.
class SettleOneWayTest : public SettleTest {
protected:
    std::string MapJson() const override
    {
        TownLink o{"o", 100, {{1000, 1000}, {2000, 1000}}, {"m"}, {"n"}};
        o.oneWay = 1;
        return TownJson(std::vector<TownLink>{{"m", 100, {{0, 1000}, {1000, 1000}}, {}, {"o"}}, o,
                                              {"n", 100, {{2000, 1000}, {3000, 1000}}, {"o"}, {}}});
    }
    void PlaceWaypoints() override
    {
        PlaceStart("m", 0.5);
        PlaceDest("n", 0.5);
    }
};

TEST_F(SettleOneWayTest, IsEnteredOnlyTheWayItRuns)
{
    const struct {
        bool forward;
        const char* from;
        bool settled;
    } cases[] = {{true, "m", true}, {true, "n", false}, {false, "n", true}, {false, "m", false}};
    for (const auto& c : cases) {
        Begin();
        SSetlEdge* from = Edge(c.from, true, c.forward, 500);
        SSetlEdge* o = Settle(c.forward, Entry("o", false, 500, from));
        EXPECT_EQ(o != nullptr, c.settled) << c.forward << " from " << c.from;
        const std::set<std::string> followed = Names(Drain(c.forward));
        if (c.settled) {
            EXPECT_EQ(o->m_id, Dir("o", true));
            EXPECT_EQ(followed, std::set<std::string>{c.forward ? "n" : "m"});
        } else {
            EXPECT_TRUE(followed.empty());
            // Nothing was stored for the way against it.
            EXPECT_EQ(m_search->GetHashTable().Find(Dir("o", false)), nullptr);
        }
    }
}

// ---- What is not expanded ----

TEST_F(SettleTest, AnEqualOrWorseCostIsNotExpandedAgainABetterOneIs)
{
    Begin();
    SSetlEdge* b = Edge("b", true, true, 1000);
    const SQueuedEdge d = Entry("d", false, 1000, b);
    SSetlEdge* first = Settle(true, d);
    ASSERT_NE(first, nullptr);
    const uint32 cost = first->GetCost(true);
    EXPECT_EQ(Drain(true).size(), 1u);

    EXPECT_EQ(Settle(true, d), nullptr) << "the same cost again";
    EXPECT_EQ(Settle(true, Entry("d", false, 1001, b)), nullptr);
    EXPECT_TRUE(Drain(true).empty());
    EXPECT_EQ(first->GetCost(true), cost);

    EXPECT_EQ(Settle(true, Entry("d", false, 999, b)), first);
    EXPECT_EQ(first->GetCost(true), cost - 1);
    EXPECT_EQ(Drain(true).size(), 1u);
}

// What the conditional evaluator keeps of the forward side (protected members, read through
// member pointers).
struct CDMStatePeek : CRoutingCDMEval {
    static uint32 Elapsed(const CRoutingCDMEval& e) { return e.*(&CDMStatePeek::m_elapsedFwd); }
    static uint64 SpeedCount(const CRoutingCDMEval& e) { return e.*(&CDMStatePeek::m_speedCountFwd); }
};

// An entry that cannot improve its edge, whether its start cost already reaches the edge's cost
// or only its price makes it worse: counted as a link read, the conditional evaluator told its
// start cost, nothing expanded. Where pricing feeds the average speed the conditional
// manoeuvres take (the shortest car), every such entry is still priced.
TEST_F(SettleTest, AnEntryThatCannotImproveIsCountedAndLeavesTheEvaluatorsAsIfPriced)
{
    const struct {
        int routeType;
        bool pricingCounted;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("route type " + std::to_string(c.routeType));
        m_prefs.routeType = c.routeType;
        Begin();
        SSetlEdge* b = Edge("b", true, true, 1000);
        SSetlEdge* d = Settle(true, Entry("d", false, 1000, b));
        ASSERT_NE(d, nullptr);
        Drain(true);
        const uint32 stored = d->GetCost(true);
        ASSERT_GT(stored, 1001u);
        const CRoutingCDMEval& cdm = *m_search->GetCDMEval();
        const uint64 priced = CDMStatePeek::SpeedCount(cdm);
        EXPECT_EQ(priced, c.pricingCounted ? 1u : 0u);
        const uint32 entryCosts[] = {stored, stored + 5, 1001};
        uint32 pops = 0;
        for (uint32 cost : entryCosts) {
            SCOPED_TRACE("entered at " + std::to_string(cost));
            const uint32 read = m_search->GetLimits().GetSide(true).m_total;
            EXPECT_EQ(Settle(true, Entry("d", false, cost, b)), nullptr);
            ++pops;
            EXPECT_EQ(m_search->GetLimits().GetSide(true).m_total, read + 1);
            EXPECT_EQ(CDMStatePeek::Elapsed(cdm), cost);
            EXPECT_EQ(CDMStatePeek::SpeedCount(cdm), priced + (c.pricingCounted ? pops : 0));
            EXPECT_TRUE(Drain(true).empty());
            EXPECT_EQ(d->GetCost(true), stored);
        }
    }
}

TEST_F(SettleTest, ACostAboveTheLargestExpandedIsSettledButNotExpanded)
{
    Begin();
    SSetlEdge* b = Edge("b", true, true, 1000);
    const uint32 link = LinkCost("d", true, true);
    // Just at the largest expanded cost, d is still left.
    SSetlEdge* at = Settle(true, Entry("d", false, kMaxSearchCost - link, b));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->GetCost(true), kMaxSearchCost);
    EXPECT_EQ(Names(Drain(true)), std::set<std::string>{"e"});

    Begin();
    b = Edge("b", true, true, 1000);
    SSetlEdge* above = Settle(true, Entry("d", false, kMaxSearchCost - link + 1, b));
    ASSERT_NE(above, nullptr);
    EXPECT_GT(above->GetCost(true), kMaxSearchCost);
    EXPECT_TRUE(Drain(true).empty());
}

// ---- The settled-edge store runs out ----

struct StoreCase {
    bool limitsOff;
    bool avoidMotorways;
    int32 error;
};

class SettleStoreTest : public SettleTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(SettleStoreTest, ANewEdgeThatFindsNoRoomEndsWithTheStoreError)
{
    const StoreCase& c = GetParam();
    m_prefs.avoidMotorways = c.avoidMotorways;
    Begin();
    if (c.limitsOff)
        m_search->GetLimits().SwitchOff();
    SSetlEdge* b = Edge("b", true, true, 1000);
    // No room left in the only table, and no further table may be opened.
    CRutHashTable& store = m_search->GetHashTable();
    store.m_cores[0].m_free = 0;
    store.m_canGrow = false;
    ScopedCaptureLog log;
    // Whatever the caller held is replaced.
    SSetlEdge before{};
    SSetlEdge* settled = &before;
    SQueuedEdge d = Entry("d", false, 1000, b);
    EXPECT_FALSE(m_search->DoDijkstra_SettleLink(true, d, settled, 0));
    EXPECT_EQ(settled, nullptr);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(ComponentErrors(log, "Routing"), std::vector<std::string>{"Failed to insert edge"});
    EXPECT_TRUE(Drain(true).empty());
}

INSTANTIATE_TEST_SUITE_P(Settle, SettleStoreTest,
                         ::testing::Values(StoreCase{true, true, 6}, StoreCase{false, true, 3},
                                           StoreCase{false, false, 2}));

// ---- The U-turn at a dead end ----

struct UTurnCase {
    const char* what;
    bool forward;
    uint32 queuedBefore;
    uint32 readBefore;
    bool readByTheOtherSide;
    bool withPrev;
    bool offered;
};

class SettleUTurnTest : public SettleTest, public ::testing::WithParamInterface<UTurnCase> {};

TEST_P(SettleUTurnTest, OnlyEarlyWithAPredecessorAndNoWayOn)
{
    const UTurnCase& c = GetParam();
    Begin();
    // The side's other queued entries keep above the U-turn's key.
    for (uint32 i = 0; i < c.queuedBefore; ++i)
        m_search->InsertQueueEntry(c.forward, 0x7FFFFFF0)->m_id = Dir("a", true);
    for (uint32 i = 0; i < c.readBefore; ++i)
        m_search->GetLimits().OnReadLink(c.forward != c.readByTheOtherSide, 0);
    // e is entered from d at its first node (travelling first to second) and leads nowhere.
    SSetlEdge* d = c.withPrev ? Edge("d", c.forward, c.forward, 1000) : nullptr;
    SSetlEdge* e = Settle(c.forward, Entry("e", c.forward, 1000, d));
    ASSERT_NE(e, nullptr);
    std::vector<SQueuedEdge> queued = Drain(c.forward);
    ASSERT_EQ(queued.size(), c.queuedBefore + (c.offered ? 1 : 0));
    if (!c.offered)
        return;
    const SQueuedEdge turn = queued.front();
    EXPECT_EQ(turn.m_id, e->m_id.Opposite());
    EXPECT_EQ(turn.m_prev, e);
    EXPECT_EQ(turn.m_cost, e->GetCost(c.forward) + kUTurnPenalty + (c.forward ? kUTurnTurnCost : 0));
    // The estimate from the node the link was left at, where the turn is made.
    EXPECT_EQ(turn.m_key, turn.m_cost + m_search->GetAStar()->GetAstarCost(c.forward, *Route("e"),
                                                                           !e->m_id.IsFirstToSecond()));

    // Settled, the turned link is entered where it was left and leads back to d.
    SSetlEdge* back = Settle(c.forward, turn);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_id, e->m_id.Opposite());
    EXPECT_EQ(Names(Drain(c.forward)), std::set<std::string>{"d"});
}

INSTANTIATE_TEST_SUITE_P(
    Settle, SettleUTurnTest,
    ::testing::Values(UTurnCase{"forward", true, 0, 0, false, true, true},
                      UTurnCase{"backward", false, 0, 0, false, true, true},
                      UTurnCase{"ten_queued", true, 10, 0, false, true, true},
                      UTurnCase{"eleven_queued", true, 11, 0, false, true, false},
                      UTurnCase{"ninety_nine_read", true, 0, 98, false, true, true},
                      UTurnCase{"a_hundred_read", false, 0, 99, false, true, false},
                      UTurnCase{"a_hundred_read_by_the_other_side", true, 0, 99, true, true, true},
                      UTurnCase{"waypoint", true, 0, 0, false, false, false}),
    [](const ::testing::TestParamInfo<UTurnCase>& info) { return std::string(info.param.what); });

TEST_F(SettleTest, ALinkWithAWayOnGetsNoUTurn)
{
    Begin();
    SSetlEdge* b = Edge("b", true, true, 1000);
    ASSERT_NE(Settle(true, Entry("d", false, 1000, b)), nullptr);
    const std::vector<SQueuedEdge> queued = Drain(true);
    EXPECT_EQ(Names(queued), std::set<std::string>{"e"});
    EXPECT_EQ(queued.size(), 1u);
}

// ---- Links that cannot be settled ----

TEST_F(SettleTest, AnUnreadableLinkIsLoggedAndAMissingOneCounted)
{
    Begin();
    // An offset past the tile's records cannot be read.
    const uint64 a = Id("a");
    SQueuedEdge bad = Entry("a", true, 100);
    bad.m_id.m_linkDir = 0x7000 | SEdgeDirID::kDirBit;
    const uint64 badId = (a >> 32) << 32 | 0x7000;
    {
        ScopedCaptureLog log;
        EXPECT_EQ(Settle(true, bad), nullptr);
        EXPECT_EQ(ComponentErrors(log, "Routing"),
                  std::vector<std::string>{"Fail to access link at " + std::to_string(badId)});
    }
    EXPECT_EQ(m_search->GetMissingDataCount(), 0);
    // A tile the map does not hold gives a record without data: skipped and counted.
    SQueuedEdge missing = Entry("a", true, 100);
    missing.m_id.m_tileId = mapwriter::RoutingTileId(4003, 2003, 12);
    {
        ScopedCaptureLog log;
        EXPECT_EQ(Settle(true, missing), nullptr);
        EXPECT_TRUE(ComponentErrors(log, "Routing").empty());
    }
    EXPECT_EQ(m_search->GetMissingDataCount(), 1);
    EXPECT_EQ(m_search->GetHashTable().Find(missing.m_id), nullptr);
}

// A queue that cannot grow must not lose the path silently: the search ends with error 7.
TEST_F(SettleTest, AQueueThatCannotGrowEndsTheSearchWithTheMemoryError)
{
    Begin();
    SSetlEdge* a = Edge("a", true, true, 100);
    CRutPriorityQueue* queue = m_search->GetPQ(true);
    while (queue->Size() < 1024)
        m_search->InsertQueueEntry(true, 0x7FFFFFF0)->m_id = Dir("e", true);
    ASSERT_EQ(queue->Size(), queue->Capacity());
    Route("b");
    ScopedCaptureLog log;
    SSetlEdge* b = nullptr;
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(1024 * sizeof(SQueuedEdge)));
        b = Settle(true, Entry("b", false, 100, a));
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_NE(b, nullptr) << "the link itself is settled";
    EXPECT_EQ(Error(), kRouteErrNoMemory);
    EXPECT_EQ(queue->Size(), 1024u);
    EXPECT_EQ(ComponentErrors(log, "Routing"),
              std::vector<std::string>{"Not enough memory for route, aborting operation"});
}

// ---- Meeting the other side ----

TEST_F(SettleTest, AnEdgeTheOtherSideReachedIsNotExpandedAndKeepsItsLinkCost)
{
    Begin();
    SSetlEdge* b = Edge("b", true, true, 1000);
    SSetlEdge* e = Edge("e", false, false, 700);
    // The backward side reached d from e first.
    SSetlEdge* dBack = Settle(false, Entry("d", true, 700, e));
    ASSERT_NE(dBack, nullptr);
    Drain(false);
    SSetlEdge* dFwd = Settle(true, Entry("d", false, 1000, b));
    ASSERT_EQ(dFwd, dBack);
    ASSERT_TRUE(dFwd->m_flags & kSetlExt);
    EXPECT_EQ(dFwd->m_ext->m_linkCost, LinkCost("d", true, true));
    EXPECT_EQ(dFwd->GetCost(true), 1000 + LinkCost("d", true, true));
    EXPECT_TRUE(Drain(true).empty()) << "the backward side goes on from here";
}

// The many-to-many search does not stop at the other side: each of its targets needs its own way.
TEST_F(SettleTest, ManyToManyGoesOnThroughAnEdgeTheOtherSideReached)
{
    m_prefs.calculationType = 1;
    Begin();
    SSetlEdge* b = Edge("b", true, true, 1000);
    SSetlEdge* e = Edge("e", false, false, 700);
    ASSERT_NE(Settle(false, Entry("d", true, 700, e)), nullptr);
    ASSERT_NE(Settle(true, Entry("d", false, 1000, b)), nullptr);
    EXPECT_EQ(Names(Drain(true)), std::set<std::string>{"e"});
}

// The complex-restriction handler queues a connection it cleared as any other, from the settled
// edge it names, with no penalty of its own.
TEST_F(SettleTest, AForcedConnectionIsQueuedFromItsSettledEdge)
{
    Begin();
    SSetlEdge* a = Edge("a", true, true, 500);
    SSetlEdge* b = Settle(true, Entry("b", false, 500, a));
    ASSERT_NE(b, nullptr);
    Drain(true);
    const std::unique_ptr<DBReader::TLinkRoutingData> record = Route("b");
    const uint32 firstCount = record->nbConnStartCount;
    const DBReader::TLinkConnectedLinks* toC = nullptr;
    for (uint32 i = firstCount; i < firstCount + record->nbConnEndCount; ++i)
        if (record->arrConnections[i].unOffset == uint32(Id("c")))
            toC = &record->arrConnections[i];
    ASSERT_NE(toC, nullptr);
    const SRutDjkConnInf info{b, record.get(), toC, {toC->unTileId, toC->unOffset}, 0};
    m_search->RequestForceConnect(true, info);
    const std::vector<SQueuedEdge> queued = Drain(true);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_id, info.m_toId);
    EXPECT_EQ(queued[0].m_prev, b);
    EXPECT_EQ(queued[0].m_cost, b->GetCost(true));
    EXPECT_EQ(queued[0].m_flags, kQueueAfterLowLevel);
}

// ---- A whole search ----

// m leads to p, p to the dead end s. A start on p that may only head for s reaches m through the
// U-turn at the end of s, whichever side finds it.
class SpurSearchTest : public DijkstraTest {
protected:
    std::string MapJson() const override
    {
        return TownJson(std::vector<TownLink>{
            {"m", 100, {{0, 0}, {0, 1000}}, {}, {"p"}},
            {"p", 100, {{0, 1000}, {1000, 1000}}, {"m"}, {"s"}},
            {"s", 100, {{1000, 1000}, {2000, 1000}}, {"p"}, {}},
        });
    }
    uint32 Cost(const char* name, bool dir, bool forward)
    {
        return m_search->GetLinkEval()->GetLinkCost(*Route(name), dir, forward, ICostListener());
    }
};

TEST_F(SpurSearchTest, AStartFacingADeadEndTurnsAtItsEnd)
{
    PlaceStart("p", 0.5);
    PlaceDest("m", 0.5);
    ASSERT_TRUE(Prepare(0, 1, IRoutePreferencesModule::eAccessWithFlag));
    ASSERT_TRUE(m_search->ComputeRoute(0)) << "error " << Error();
    // Half of p, s out and back with the turn, p back, half of m. Turned forward, the U-turn also
    // pays the 20 s of its own connection; turned backward it does not.
    const uint32 ways = (Cost("p", true, true) + 1) / 2 + 2 * Cost("s", true, true) + Cost("p", false, true) +
                        (Cost("m", false, true) + 1) / 2;
    EXPECT_GE(m_search->GetMeetTracker().m_bestMeetCost, ways + kUTurnPenalty);
    EXPECT_LE(m_search->GetMeetTracker().m_bestMeetCost, ways + kUTurnPenalty + kUTurnTurnCost);
}

// A waypoint entry with an approach (a candidate link some way off) records as the link's own cost
// only its part of the link, not the approach to it.
TEST_F(SettleTest, AWaypointEntryRecordsItsPartOfTheLinkWithoutTheApproach)
{
    Begin();
    uint32 flags = 0;
    ASSERT_TRUE(m_search->InsertStartDestEdges_GetQueueFlags(&m_start, flags));
    const uint32 part = m_search->InsertStartDestEdges_InsertSegment(true, true, flags, 0);
    const uint32 total = m_search->InsertStartDestEdges_InsertSegment(true, true, flags, 400);
    ASSERT_GT(total, part);
    std::vector<SQueuedEdge> queued = Drain(true);
    ASSERT_EQ(queued.size(), 2u);
    ASSERT_EQ(queued[1].m_cost, total);
    // The other side holds the link already: the edge keeps both sides and the link's cost.
    Edge("a", true, false, 700);
    SSetlEdge* a = Settle(true, queued[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->m_flags & kSetlExt);
    EXPECT_EQ(a->GetCost(true), total);
    EXPECT_EQ(a->m_ext->m_linkCost, part);
}


// ---- Shortcuts ----

// The chain p - a - b - c - n with its shortcut U over a, b, c and the one-component shortcut S
// over n (tests/support/ShortcutChainMap.h); a is a ferry, so that entering it from p costs the
// boarding penalty.
class SettleShortcutTest : public SettleTest {
protected:
    std::string MapJson() const override
    {
        std::string json = kChainMap;
        const std::string a = "\"name\": \"a\", ";
        json.insert(json.find(a) + a.size(), "\"drawType\": 25, ");
        return json;
    }
    void PlaceWaypoints() override
    {
        PlaceStart("p", 0.5);
        PlaceDest("n", 0.5);
    }
    // The queued entries of a directed link.
    static std::vector<SQueuedEdge> Of(const std::vector<SQueuedEdge>& queued, const SEdgeDirID& id)
    {
        std::vector<SQueuedEdge> out;
        for (const SQueuedEdge& e : queued)
            if (e.m_id.GetLinkId() == id.GetLinkId())
                out.push_back(e);
        return out;
    }
};

struct ShortcutEntryCase {
    const char* what;
    bool forward;
    const char* link;
    const char* prev;
    bool prevDir;
    uint16 flags;
    // The shortcut queued (null: none) and the end it is entered by (true: its first).
    const char* shortcut;
    bool enteredAtFirst;
    uint32 fromPenalty;
};

class SettleShortcutEntryTest : public SettleShortcutTest, public ::testing::WithParamInterface<ShortcutEntryCase> {};

// A first or last component left where the next component joins it queues the shortcut in its
// place: the entry's key, its cost plus the turn into it, its restriction bits with the later-
// kind bits of the settled link, and the shortcut's own level.
TEST_P(SettleShortcutEntryTest, QueuesTheShortcutInPlaceOfItsEndComponent)
{
    const ShortcutEntryCase& c = GetParam();
    Begin();
    SSetlEdge* prev = c.prev ? Edge(c.prev, c.prevDir, c.forward, 500) : nullptr;
    SQueuedEdge entry = Entry(c.link, false, 1000, prev, c.flags);
    entry.m_key = 1234;
    ASSERT_NE(Settle(c.forward, entry, kFallbackEnterAvoided), nullptr);
    const std::vector<SQueuedEdge> queued = Drain(c.forward);
    for (const char* shortcut : {"U", "S"}) {
        const std::vector<SQueuedEdge> got = Of(queued, Dir(shortcut, true));
        if (!c.shortcut || std::string(shortcut) != c.shortcut) {
            EXPECT_TRUE(got.empty()) << shortcut;
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        const SQueuedEdge& e = got[0];
        EXPECT_EQ(e.m_id, Dir(shortcut, c.enteredAtFirst));
        EXPECT_EQ(e.m_key, 1234u);
        EXPECT_EQ(e.m_cost, 1000u + c.fromPenalty);
        EXPECT_EQ(e.m_prev, prev);
        EXPECT_EQ(e.m_level, Route(shortcut)->nbRoadClass);
        // The later-kind bits are what the link's other followers carry too.
        uint16 later = 0;
        for (const SQueuedEdge& q : queued)
            if (q.m_id.GetLinkId() != e.m_id.GetLinkId())
                later = uint16(q.m_flags & 0x70);
        EXPECT_EQ(e.m_flags, uint16((c.flags & 0x7) | later));
        if (!c.forward) {
            EXPECT_NE(later, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettleShortcutEntryTest,
    ::testing::Values(
        ShortcutEntryCase{"forward into the first component", true, "a", "p", true, kQueueAfterLowLevel, "U", true,
                          kFerryPenalty},
        ShortcutEntryCase{"forward into the last component", true, "c", "n", false, 0, "U", false, 0},
        ShortcutEntryCase{"backward into the last component", false, "c", "n", true, 0, "U", false, 0},
        ShortcutEntryCase{"backward into the first component", false, "a", "p", false, 0, "U", true, 0},
        ShortcutEntryCase{"a single component", true, "n", "c", true, 0, "S", true, 0},
        ShortcutEntryCase{"leaving by the first component", true, "a", "b", false, 0, nullptr, false, 0},
        ShortcutEntryCase{"leaving by the last component", false, "c", "b", true, 0, nullptr, false, 0},
        ShortcutEntryCase{"a middle component", true, "b", "a", true, 0, nullptr, false, 0},
        ShortcutEntryCase{"inside an avoided stretch", true, "a", "p", true, kQueueInAvoided, nullptr, false, 0},
        ShortcutEntryCase{"a waypoint entry", true, "a", nullptr, false, 0, nullptr, false, 0}),
    [](const ::testing::TestParamInfo<ShortcutEntryCase>& info) {
        std::string n = info.param.what;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// A shortcut entry keeps the end its flag names on either side and is settled in the direction it
// is travelled; one already reached the other way round at most as cheaply on this side is not
// read at all.
TEST_F(SettleShortcutTest, ShortcutEntriesAndTheReverseCheck)
{
    Begin();
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        SSetlEdge* prev = Edge("p", true, forward, 100);
        SSetlEdge* settled = Settle(forward, Entry("U", true, 1000, prev));
        ASSERT_NE(settled, nullptr);
        EXPECT_EQ(settled->m_id, Dir("U", forward));
        // U joins no shortcut at its end, yet its last component goes on: no U-turn.
        EXPECT_TRUE(Drain(forward).empty());
    }

    const struct {
        const char* what;
        bool sameSide;
        uint32 reverseCost;
        bool settled;
    } cases[] = {
        {"cheaper the other way", true, 900, false},
        {"as cheap the other way", true, 1000, false},
        {"dearer the other way", true, 1001, true},
        {"the other way on the other side only", false, 500, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        m_search.reset(new CRoutingDijkstra());
        Begin();
        Edge("U", false, k.sameSide, k.reverseCost);
        const uint32 read = m_search->GetLimits().GetLinksRead();
        SSetlEdge* prev = Edge("p", true, true, 100);
        EXPECT_EQ(Settle(true, Entry("U", true, 1000, prev)) != nullptr, k.settled);
        EXPECT_EQ(m_search->GetLimits().GetLinksRead(), read + (k.settled ? 1 : 0));
    }
}

// U and M are to be verified and their unified tile has a part in a second region, so their
// components are checked: U's are loaded, M's tile is not there. W's tile has one part only,
// so it cannot be verified at all.
class SettleShortcutVerifyTest : public SettleShortcutTest {
protected:
    std::string MapJson() const override
    {
        std::string json = kChainMap;
        for (const char* name : {"U", "M"}) {
            const std::string at = std::string("\"name\": \"") + name + "\", ";
            json.insert(json.find(at) + at.size(), "\"verify\": true, ");
        }
        const std::string end = "\n        ] }\n    ]";
        json.replace(json.find(end), end.size(),
                     R"(,
          { "selector": 1, "column": 1001, "row": 500, "links": [
            { "name": "W", "length": 10, "verify": true, "components": [] } ] }
        ] },
      { "file": "Data/Maps/a.cmap", "id": 2, "version": 7,
        "unified": [ { "selector": 1, "column": 1000, "row": 500, "links": [] } ] }
    ])");
        return json;
    }
    bool PrepareVerifying(bool verify)
    {
        return m_search->SetInfo(&m_start, &m_dest, &m_prefs, &m_collection, m_pTools.get(), m_progressInfo,
                                 m_pTraffic, m_pRoadblocks, 1, verify, IRoutePreferencesModule::eAccessBoth, 0, false);
    }
};

TEST_F(SettleShortcutVerifyTest, ShortcutsThatCannotBeVerifiedCountAsMissingData)
{
    const struct {
        const char* shortcut;
        bool verify;
        bool settled;
    } cases[] = {
        {"U", true, true}, {"M", true, false}, {"W", true, false}, {"M", false, true}, {"W", false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.shortcut) + (k.verify ? " verified" : ""));
        m_search.reset(new CRoutingDijkstra());
        ASSERT_TRUE(PrepareVerifying(k.verify));
        ASSERT_TRUE(m_search->InitMembers());
        SSetlEdge* prev = Edge("p", true, true, 100);
        EXPECT_EQ(Settle(true, Entry(k.shortcut, true, 1000, prev)) != nullptr, k.settled);
        EXPECT_EQ(m_search->GetMissingDataCount(), k.settled ? 0 : 1);
    }
}

} // namespace
} // namespace qortest

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RoutingDjkAStar.h>
#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>
#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>

#include <DBTools/DBTools.h>

#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RoutingDjkBidiMeetTraker_test {

using qortest::SettledEdges;

// An A* object switched on, whose error percent the test sets and whose estimates are fixed per
// side; it notes what it was asked.
class TestAStar : public CVariableRoutingDjkAStar {
public:
    uint32 GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const override
    {
        m_asked.push_back(cost);
        m_record = record;
        return m_percent;
    }
    uint32 GetAstarCost(bool forward, const DBReader::TLinkRoutingData&, bool firstNode) const override
    {
        m_nodes.push_back({forward, firstNode});
        return forward ? m_estimateFwd : m_estimateBwd;
    }
    uint32 m_percent = 0;
    uint32 m_estimateFwd = 0, m_estimateBwd = 0;
    mutable std::vector<uint32> m_asked;
    mutable std::vector<std::pair<bool, bool>> m_nodes;
    mutable DBReader::TLinkRoutingData* m_record = nullptr;
};

class MeetTrakerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pEdges = std::make_unique<SettledEdges>();
        ASSERT_TRUE(m_pEdges->Open());
        m_pTraker = std::make_unique<CRoutingDjkBidiMeetTraker>();
        // Switched off: the plain Dijkstra rule sets the stop costs.
        m_pAStar = std::make_unique<CVariableRoutingDjkAStar>();
        m_pAStar->m_disabled = true;
        Start(m_pAStar.get());
    }
    void TearDown() override
    {
        m_pTraker.reset();
        m_pAStar.reset();
        m_pEdges.reset();
        PlatformTest::TearDown();
    }
    void Start(CRoutingDjkAStar* aStar, float factor = 1.0f)
    {
        ASSERT_TRUE(m_pTraker->SetInfo(nullptr, nullptr, nullptr, nullptr, aStar, nullptr, nullptr, factor));
    }
    static SEdgeDirID Id(uint32 n, bool forward = true) { return SettledEdges::Id(n, forward); }
    // An edge both sides reached, each from a first edge of its own (so it is no direct meet):
    // the forward parent ends at costFwd - shareFwd, the backward one at costBwd - shareBwd.
    SSetlEdge* MeetWithParents(uint32 n, uint32 costFwd, uint32 shareFwd, uint32 costBwd, uint32 shareBwd,
                               uint32 linkCost)
    {
        SSetlEdge* f = m_pEdges->Reach(Id(1000 + n), true, costFwd - shareFwd);
        SSetlEdge* b = m_pEdges->Reach(Id(2000 + n), false, costBwd - shareBwd);
        return m_pEdges->Meet(Id(n), costFwd, f, costBwd, b, linkCost);
    }

    std::unique_ptr<SettledEdges> m_pEdges;
    std::unique_ptr<CRoutingDjkBidiMeetTraker> m_pTraker;
    std::unique_ptr<CRoutingDjkAStar> m_pAStar;
};

TEST_F(MeetTrakerTest, StartsAndRestartsEmpty)
{
    CRoutingDjkBidiMeetTraker fresh;
    EXPECT_TRUE(fresh.m_bAllowDirectMeet);
    EXPECT_FALSE(fresh.m_bCollectAllMeets);
    EXPECT_EQ(fresh.m_bestMeetEdgeId.m_tileId, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.m_bestMeetEdgeId.m_linkDir, 0xFFFFFFFFu);
    EXPECT_TRUE(fresh.m_meetList.empty());

    m_pTraker->OnNewStartSegment(true, 40);
    m_pTraker->OnNewStartSegment(false, 50);
    ASSERT_TRUE(m_pTraker->OnBidiMeet(MeetWithParents(1, 100, 10, 100, 10, 10)));
    m_pTraker->m_bAllowDirectMeet = false;
    m_pTraker->SetDirectMeetEdge(Id(9));
    Start(m_pAStar.get(), 2.5f);
    EXPECT_TRUE(m_pTraker->m_meetList.empty());
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 0xFFFFFFFFu);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 0xFFFFFFFFu);
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 0xFFFFFFFFu);
    EXPECT_EQ(m_pTraker->m_startBoundFwd, 0u);
    EXPECT_EQ(m_pTraker->m_startBoundBwd, 0u);
    EXPECT_TRUE(m_pTraker->m_bAllowDirectMeet);
    EXPECT_TRUE(m_pTraker->m_directMeetEdgeId.IsEmpty());
    EXPECT_EQ(m_pTraker->m_cdmCheckedEdge, nullptr);
    EXPECT_FLOAT_EQ(m_pTraker->m_heuristicErrorFactor, 2.5f);
    // A parentless meet on any link is taken again.
    EXPECT_TRUE(m_pTraker->OnBidiMeet(m_pEdges->Meet(Id(3), 60, nullptr, 60, nullptr, 100)));
}

// A meet on the first edge of both sides: start and destination share the link.
TEST_F(MeetTrakerTest, DirectMeetRefusedWhenClearedOrOnTheOtherDirection)
{
    struct Case {
        const char* name;
        bool allow;
        bool directSet;     // SetDirectMeetEdge(Id(5, true))
        bool meetForward;   // the meet is on Id(5, meetForward)
        bool recorded;
    };
    const Case cases[] = {
        {"allowed, any link", true, false, true, true},
        {"cleared", false, false, true, false},
        {"the direction from start to destination", true, true, true, true},
        {"the other direction", true, true, false, false},
        {"cleared beats the direction", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(m_pAStar.get());
        m_pTraker->m_bAllowDirectMeet = c.allow;
        if (c.directSet)
            m_pTraker->SetDirectMeetEdge(Id(5, true));
        SSetlEdge* e = m_pEdges->Meet(Id(5, c.meetForward), 30, nullptr, 70, nullptr, 100);
        bool better = true;
        EXPECT_EQ(m_pTraker->OnBidiMeet_CheckCostAndDirectMeet(e, better), c.recorded);
        EXPECT_EQ(better, c.recorded);
        EXPECT_EQ(m_pTraker->OnBidiMeet(e), c.recorded);
        EXPECT_EQ(m_pTraker->m_meetList.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(m_pTraker->m_stopCostFwd, c.recorded ? 30u : 0xFFFFFFFFu);
        EXPECT_EQ(m_pTraker->m_bestMeetCost, c.recorded ? 0u : 0xFFFFFFFFu);
    }
    // With a parent on either side the edge is no direct meet, whatever the flag says.
    Start(m_pAStar.get());
    m_pTraker->m_bAllowDirectMeet = false;
    m_pTraker->SetDirectMeetEdge(Id(5, true));
    SSetlEdge* first = m_pEdges->Reach(Id(6), true, 10);
    EXPECT_TRUE(m_pTraker->OnBidiMeet(m_pEdges->Meet(Id(7, false), 40, first, 50, nullptr, 30)));
    // An edge only one side holds is no meet: its missing cost would wrap into a tiny one.
    m_pTraker->m_bCollectAllMeets = true;
    EXPECT_FALSE(m_pTraker->OnBidiMeet(m_pEdges->Reach(Id(8), true, 20, first)));
    EXPECT_EQ(m_pTraker->m_meetList.size(), 1u);
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 60u);
}

TEST_F(MeetTrakerTest, EqualCostCountsBetterAndTheLastIsNamed)
{
    // Meet cost 100 + 100 - 20 = 180 both times; the second has smaller stop costs.
    SSetlEdge* a = MeetWithParents(1, 100, 20, 100, 20, 20);
    SSetlEdge* b = MeetWithParents(2, 90, 10, 110, 5, 20);
    ASSERT_TRUE(m_pTraker->OnBidiMeet(a));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 100u + 20u + 1u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 100u + 20u + 1u);
    ASSERT_TRUE(m_pTraker->OnBidiMeet(b));
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 180u);
    EXPECT_EQ(m_pTraker->m_bestMeetEdgeId, Id(2));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 90u + 10u + 1u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 110u + 5u + 1u);
    ASSERT_EQ(m_pTraker->m_meetList.size(), 2u);
    EXPECT_EQ(m_pTraker->m_meetList[0].m_edgeId, Id(1));
    EXPECT_EQ(m_pTraker->m_meetList[1].m_meetCost, 180u);
}

TEST_F(MeetTrakerTest, WorseMeetKeptOnlyWithAlternatives)
{
    ASSERT_TRUE(m_pTraker->OnBidiMeet(MeetWithParents(1, 100, 20, 100, 20, 20)));   // 180
    SSetlEdge* worse = MeetWithParents(2, 150, 20, 100, 20, 20);                      // 230
    EXPECT_FALSE(m_pTraker->OnBidiMeet(worse));
    EXPECT_EQ(m_pTraker->m_meetList.size(), 1u);

    m_pTraker->m_bCollectAllMeets = true;
    const uint32 stopFwd = m_pTraker->m_stopCostFwd, stopBwd = m_pTraker->m_stopCostBwd;
    bool better = true;
    EXPECT_TRUE(m_pTraker->OnBidiMeet_CheckCostAndDirectMeet(worse, better));
    EXPECT_FALSE(better);
    EXPECT_TRUE(m_pTraker->OnBidiMeet(worse));
    ASSERT_EQ(m_pTraker->m_meetList.size(), 2u);
    EXPECT_EQ(m_pTraker->m_meetList.back().m_edgeId, Id(2));
    EXPECT_EQ(m_pTraker->m_meetList.back().m_meetCost, 230u);
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 180u);
    EXPECT_EQ(m_pTraker->m_bestMeetEdgeId, Id(1));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, stopFwd);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, stopBwd);
}

// Plain Dijkstra: c + max(0, c - p) + 1 with a parent, c without, never below the start bound;
// the meet's own value whatever stood before.
TEST_F(MeetTrakerTest, DijkstraStopCosts)
{
    struct Case {
        const char* name;
        uint32 cost, parentCost; // forward side; parentCost kNoSearchCost: no parent
        uint32 bound;            // the largest forward start segment plus one
        uint32 before;           // the stop cost before the meet
        uint32 expected;
    };
    const Case cases[] = {
        {"with a parent", 100, 60, 0, 0xFFFFFFFF, 141},
        {"parent above the edge", 100, 130, 0, 0xFFFFFFFF, 101},
        {"without a parent", 100, kNoSearchCost, 0, 0xFFFFFFFF, 100},
        {"start bound above", 100, 60, 500, 0xFFFFFFFF, 500},
        {"start bound below", 100, 60, 120, 0xFFFFFFFF, 141},
        {"lower before", 100, 60, 0, 120, 141},
        {"large unsigned costs", 0x7FFFFE, 0x10, 0, 0xFFFFFFFF, 0x7FFFFE + (0x7FFFFE - 0x10) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(m_pAStar.get());
        if (c.bound)
            m_pTraker->OnNewStartSegment(true, c.bound - 1);
        m_pTraker->m_stopCostFwd = c.before;
        SSetlEdge* parent = c.parentCost == kNoSearchCost ? nullptr : m_pEdges->Reach(Id(50), true, c.parentCost);
        // The backward side: no parent, cost 7 (the stop cost is 7, or the backward bound).
        SSetlEdge* e = m_pEdges->Meet(Id(51), c.cost, parent, 7, nullptr, 0);
        EXPECT_TRUE(m_pTraker->OnBidiMeet_UpdateStopCosts_PQDijkstra(e));
        EXPECT_EQ(m_pTraker->m_stopCostFwd, c.expected);
        EXPECT_EQ(m_pTraker->m_stopCostBwd, 7u);
    }
}

// A better meet sets both stop costs: a cheap forward half from one meet and a cheap backward half
// from another would end the search below any path the sides could still join into.
TEST_F(MeetTrakerTest, StopCostsComeFromTheBestMeetTogether)
{
    Start(m_pAStar.get());
    // Forward cheap, backward dear (the backward side came over a ferry): meet cost 1100.
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pEdges->Meet(Id(80), 100, nullptr, 1000, nullptr, 0)));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 100u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 1000u);
    // Better, the other way round: meet cost 1050.
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pEdges->Meet(Id(81), 1000, nullptr, 50, nullptr, 0)));
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 1050u);
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 1000u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 50u);
}

TEST_F(MeetTrakerTest, StartBoundsRiseOnly)
{
    m_pTraker->OnNewStartSegment(true, 40);
    m_pTraker->OnNewStartSegment(true, 20);
    m_pTraker->OnNewStartSegment(false, 5);
    EXPECT_EQ(m_pTraker->m_startBoundFwd, 41u);
    EXPECT_EQ(m_pTraker->m_startBoundBwd, 6u);
    // A meet below both bounds leaves the stop costs at them.
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pEdges->Meet(Id(1), 3, nullptr, 2, nullptr, 4)));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 41u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 6u);
}

// What the tracker reads of its search: the route count (alternatives wanted: every meet is
// kept).
TEST_F(MeetTrakerTest, CollectsEveryMeetWhenAlternativesAreWanted)
{
    auto search = std::make_unique<CRoutingDijkstra>();
    for (const uint32 routes : {0u, 1u, 2u, 3u}) {
        CRoutingDjkAlternativeGen altGen;
        altGen.SetInfo(routes, nullptr, nullptr, m_pTraker.get());
        m_pTraker->SetInfo(nullptr, search.get(), &altGen, nullptr, m_pAStar.get(), nullptr, nullptr, 1.0f);
        EXPECT_EQ(m_pTraker->m_bCollectAllMeets, routes > 1) << routes;
        m_pTraker->SetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1.0f);
    }
}

TEST_F(MeetTrakerTest, EdgeWindowTakesTenAncestorsASide)
{
    // Twelve forward ancestors, twelve backward ones; the window keeps ten each and null ends.
    SSetlEdge* f = m_pEdges->Chain(100, 12, true, 10);
    SSetlEdge* b = m_pEdges->Chain(200, 12, false, 10);
    SSetlEdge* meet = m_pEdges->Meet(Id(1), 200, f, 200, b, 10);
    SSetlEdge* win[CRoutingDjkBidiMeetTraker::kCdmWindowSlots];
    for (SSetlEdge*& s : win)
        s = SettledEdges::Invalid();
    ASSERT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs_BuildEdgeArrays(meet, 10, &win[11]));
    EXPECT_EQ(win[0], nullptr);
    EXPECT_EQ(win[22], nullptr);
    EXPECT_EQ(win[11], meet);
    for (uint32 i = 1; i <= 10; ++i) {
        ASSERT_NE(win[11 - i], nullptr);
        EXPECT_EQ(win[11 - i]->m_id, Id(112 - i)) << i;
        ASSERT_NE(win[11 + i], nullptr);
        EXPECT_EQ(win[11 + i]->m_id, Id(212 - i)) << i;
    }
    // A caller-given count, and sides that end early: a first edge, an invalid parent.
    SSetlEdge* shortF = m_pEdges->Chain(300, 2, true, 10);
    SSetlEdge* brokenB = m_pEdges->Reach(Id(400), false, 10, SettledEdges::Invalid());
    SSetlEdge* meet2 = m_pEdges->Meet(Id(2), 30, shortF, 30, brokenB, 10);
    ASSERT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs_BuildEdgeArrays(meet2, 10, &win[11]));
    EXPECT_EQ(win[10]->m_id, Id(301));
    EXPECT_EQ(win[9]->m_id, Id(300));
    EXPECT_EQ(win[8], nullptr);
    EXPECT_EQ(win[12]->m_id, Id(400));
    EXPECT_EQ(win[13], nullptr);
    ASSERT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs_BuildEdgeArrays(meet, 3, &win[11]));
    EXPECT_EQ(win[8]->m_id, Id(109));
    EXPECT_EQ(win[7], nullptr);
    EXPECT_EQ(win[14]->m_id, Id(209));
    EXPECT_EQ(win[15], nullptr);
    EXPECT_FALSE(m_pTraker->OnBidiMeet_CheckCDMs_BuildEdgeArrays(nullptr, 10, &win[11]));
}

// Over a routing map: a chain of links L0 .. L13 in one tile, each leading into the next, with
// conditional-manoeuvre records given per case. The meet is on L2: the forward side came from
// L0, the backward side from L13.
class MeetTrakerMapTest : public qortest::ApiThreadTest {
protected:
    struct Cdm {
        int link, to, parent; // parent -1: a plain record
        uint32 depth;
    };
    static constexpr int kLinks = 14;

    void TearDown() override
    {
        m_pTraker.reset();
        m_pEdges.reset();
        m_pEval.reset();
        m_pTools.reset();
        if (m_pMap)
            m_pMap->Close();
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }
    static std::string Name(int i) { return "L" + std::to_string(i); }
    static std::string Json(const std::vector<Cdm>& records)
    {
        std::string links;
        for (int i = 0; i < kLinks; ++i) {
            std::string cdm;
            for (const Cdm& r : records) {
                if (r.link != i)
                    continue;
                // Forward, cars; a complex record names its earlier link depth + 1 links back.
                const uint32 flags = 0x14 | (r.parent >= 0 ? 0x40 | r.depth << 12 : 0);
                cdm += std::string(cdm.empty() ? "" : ",") + "{\"flags\": " + std::to_string(flags) + ", \"to\": \"" +
                       Name(r.to) + "\"" + (r.parent >= 0 ? ", \"parent\": \"" + Name(r.parent) + "\"" : "") + "}";
            }
            const int x = i * 1000;
            links += std::string(i ? "," : "") + "{\"name\": \"" + Name(i) +
                     "\", \"level\": 0, \"drawType\": 6, \"length\": 100, \"points\": [[" + std::to_string(x) +
                     ", 1000], [" + std::to_string(x + 1000) + ", 1000]], \"start\": [" +
                     (i ? "\"" + Name(i - 1) + "\"" : "") + "], \"end\": [" +
                     (i + 1 < kLinks ? "\"" + Name(i + 1) + "\"" : "") + "], \"cdm\": [" + cdm + "]}";
        }
        return qortest::OneTileRoutingJson(links);
    }
    // Writes the map, the toolbox, the evaluator and the chain with its meet on L2.
    void Build(const std::vector<Cdm>& records, uint32 maxDepth, bool aStarOn = false)
    {
        m_pMap = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_pMap->OpenJson(Json(records))) << m_pMap->Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pMap->Reader());
        ASSERT_TRUE(m_pTools);
        m_pEval = std::make_unique<CFastestRoutingCDMEval>();
        m_pEval->SetMaxComplexDepth(maxDepth);
        m_pEdges = std::make_unique<SettledEdges>();
        ASSERT_TRUE(m_pEdges->Open());
        SSetlEdge* f = nullptr;
        for (int i = 0; i < 2; ++i)
            f = m_pEdges->Reach(Id(i), true, 100u * (i + 1), f);
        SSetlEdge* b = nullptr;
        for (int i = kLinks - 1; i > 2; --i)
            b = m_pEdges->Reach(Id(i), false, 100u * (kLinks - i), b);
        m_pMeet = m_pEdges->Meet(Id(2), 300, f, 100u * (kLinks - 2), b, 100);
        m_aStar.m_disabled = !aStarOn;
        m_aStar.m_pDBTools = m_pTools.get();
        m_pTraker = std::make_unique<CRoutingDjkBidiMeetTraker>();
        m_pTraker->SetInfo(m_pTools.get(), nullptr, nullptr, m_pEval.get(), &m_aStar, nullptr, nullptr, 1.0f);
    }
    SEdgeDirID Id(int i) const
    {
        const uint64 id = m_pMap->Id(Name(i));
        return {uint32(id >> 32), uint32(id) | SEdgeDirID::kDirBit};
    }

    std::unique_ptr<qortest::RoutingMapTree> m_pMap;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<CFastestRoutingCDMEval> m_pEval;
    std::unique_ptr<SettledEdges> m_pEdges;
    std::unique_ptr<CRoutingDjkBidiMeetTraker> m_pTraker;
    TestAStar m_aStar;
    SSetlEdge* m_pMeet = nullptr;
};

TEST_F(MeetTrakerMapTest, RestrictionsAcrossTheMeet)
{
    struct Case {
        const char* name;
        std::vector<Cdm> records;
        uint32 maxDepth;
        bool accepted;
    };
    const Case cases[] = {
        {"no record", {}, 0, true},
        {"the meet link into its backward parent", {{2, 3, -1, 0}}, 0, false},
        {"a record into another link", {{2, 4, -1, 0}}, 0, true},
        {"the link after the meet, depth 0: one pair only", {{3, 4, -1, 0}}, 0, true},
        {"the link after the meet, depth 1", {{3, 4, -1, 0}}, 1, false},
        {"into the meet from the forward side: settling's to check", {{1, 2, -1, 0}}, 9, true},
        {"complex from before the meet to after it", {{3, 4, 1, 1}}, 1, false},
        {"complex, a window larger than the restriction", {{3, 4, 1, 1}}, 5, false},
        {"complex, reaching back to the forward side's first edge", {{3, 4, 0, 2}}, 2, false},
        {"complex, another earlier link", {{3, 4, 0, 1}}, 1, true},
        {"complex deeper than the window", {{3, 4, 0, 2}}, 1, true},
        {"the tenth pair", {{11, 12, -1, 0}}, 15, false},
        {"farther than ten links", {{12, 13, -1, 0}}, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.records, c.maxDepth);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_pTraker->OnBidiMeet_CheckCDMs(m_pMeet), c.accepted);
        EXPECT_EQ(m_pTraker->OnBidiMeet(m_pMeet), c.accepted);
        EXPECT_EQ(m_pTraker->m_meetList.size(), c.accepted ? 1u : 0u);
        TearDown();
        ApiThreadTest::SetUp();
    }
}

TEST_F(MeetTrakerMapTest, CheckIsCachedForTheEdgeCheckedLast)
{
    Build({{3, 4, -1, 0}}, 0);
    ASSERT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs(m_pMeet));
    // A deeper window now would refuse; the edge checked last keeps its answer.
    m_pEval->SetMaxComplexDepth(1);
    EXPECT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs(m_pMeet));
    EXPECT_EQ(m_pTraker->m_cdmCheckedEdge, m_pMeet);
    // Another edge in between, and the meet is checked again.
    SSetlEdge* other = m_pEdges->m_Table.Find(Id(5));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs(other));
    EXPECT_FALSE(m_pTraker->OnBidiMeet_CheckCDMs(m_pMeet));
    EXPECT_FALSE(m_pTraker->OnBidiMeet(m_pMeet));
}

TEST_F(MeetTrakerMapTest, UnreadableLinks)
{
    Build({}, 0, true);
    // A meet whose link is in a tile the map does not hold: its pair cannot be checked.
    SSetlEdge* b = m_pEdges->m_Table.Find(Id(3));
    SEdgeDirID missing = Id(2);
    missing.m_tileId ^= 0x4;
    SSetlEdge* lost = m_pEdges->Meet(missing, 300, nullptr, 300, b, 100);
    EXPECT_FALSE(m_pTraker->OnBidiMeet_CheckCDMs(lost));
    EXPECT_FALSE(m_pTraker->OnBidiMeet_CheckCDMs_CheckEdge(lost, b, nullptr, 1));
    EXPECT_TRUE(m_pTraker->OnBidiMeet_CheckCDMs_CheckEdge(lost, nullptr, nullptr, 1));

    // With A* on, an edge whose keys cannot be had is still a meet; the stop costs stay.
    m_pEval->SetMaxComplexDepth(0);
    SSetlEdge* first = m_pEdges->m_Table.Find(Id(0));
    SSetlEdge* lostAfter = m_pEdges->Meet(missing.Opposite(), 900, first, 900, nullptr, 100);
    EXPECT_TRUE(m_pTraker->OnBidiMeet(lostAfter));
    EXPECT_EQ(m_pTraker->m_meetList.size(), 1u);
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 1700u);
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 0xFFFFFFFFu);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 0xFFFFFFFFu);
    // A readable one lowers them to its keys (the error percent is 0): each side's cost less half
    // the meeting link.
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pMeet));
    EXPECT_EQ(m_pTraker->m_bestMeetCost, 1400u);
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 250u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 1150u);
}

// The A* rule, over the keys the A* object gives for a readable meet (L2: forward 300, backward
// 1200, link 100; estimates 40 forward, 20 backward): keys 300 + 40 - 50 = 290 and
// 1200 + 20 - 50 = 1170, widened by pct x factor rounded half away from zero as
// k + (x k) / 100 in unsigned 32 bits, never below the start bound.
TEST_F(MeetTrakerMapTest, AStarStopCostsFromTheEdgesKeys)
{
    struct Case {
        const char* name;
        uint32 percent;
        float factor;
        uint32 boundFwd;
        uint32 expectedFwd, expectedBwd;
    };
    const Case cases[] = {
        {"ten percent", 10, 1.0f, 0, 319, 1287},
        {"percent 0: the keys", 0, 1.0f, 0, 290, 1170},
        {"factor 0: the keys", 35, 0.0f, 0, 290, 1170},
        {"1.5 rounds to 2", 3, 0.5f, 0, 290 + 580 / 100, 1170 + 2340 / 100},
        {"2.5 rounds to 3", 5, 0.5f, 0, 290 + 870 / 100, 1170 + 3510 / 100},
        {"fallback multiplier", 20, 1.5f, 0, 290 + 87, 1170 + 351},
        {"start bound above the key", 10, 1.0f, 500, 500, 1287},
        {"start bound below the key", 10, 1.0f, 200, 319, 1287},
        // 2e7 x 290 wraps in 32 bits before the division.
        {"unsigned product", 20000000, 1.0f, 0, 290u + uint32(20000000u * 290u) / 100u,
         1170u + uint32(20000000u * 1170u) / 100u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({}, 0, true);
        if (HasFatalFailure())
            return;
        CRoutingDijkstra search;
        m_aStar.m_percent = c.percent;
        m_aStar.m_estimateFwd = 40;
        m_aStar.m_estimateBwd = 20;
        m_aStar.m_asked.clear();
        m_aStar.m_nodes.clear();
        m_pTraker->SetInfo(m_pTools.get(), &search, nullptr, m_pEval.get(), &m_aStar, nullptr, nullptr, c.factor);
        if (c.boundFwd)
            m_pTraker->OnNewStartSegment(true, c.boundFwd - 1);
        ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pMeet));
        EXPECT_EQ(m_pTraker->m_stopCostFwd, c.expectedFwd);
        EXPECT_EQ(m_pTraker->m_stopCostBwd, c.expectedBwd);
        // Asked once per side with the best meet cost just set and the search's last link.
        EXPECT_EQ(m_aStar.m_asked, (std::vector<uint32>{1400, 1400}));
        EXPECT_EQ(m_aStar.m_record, search.GetLastSettledLinkAttrs());
        // L2 is travelled first to second: forward from its first node, backward from its second.
        EXPECT_EQ(m_aStar.m_nodes, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
        TearDown();
        ApiThreadTest::SetUp();
    }
}

// Keys at the ends of the range: a sum above 0x7FFFFFFE reads 0, so the stop cost falls to the
// start bound; switched off, the Dijkstra rule applies and the A* object is not asked.
TEST_F(MeetTrakerMapTest, AStarKeysOutOfRangeAndSwitchedOff)
{
    Build({}, 0, true);
    ASSERT_FALSE(HasFatalFailure());
    m_aStar.m_estimateFwd = 0x7FFFFFFF;
    m_pTraker->OnNewStartSegment(true, 99);
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pMeet));
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 100u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 1150u);

    Build({}, 0, false);
    ASSERT_FALSE(HasFatalFailure());
    m_aStar.m_percent = 50;
    m_aStar.m_asked.clear();
    ASSERT_TRUE(m_pTraker->OnBidiMeet(m_pMeet));
    EXPECT_TRUE(m_aStar.m_asked.empty());
    // 300 + (300 - 200) + 1 and 1200 + (1200 - 1100) + 1.
    EXPECT_EQ(m_pTraker->m_stopCostFwd, 401u);
    EXPECT_EQ(m_pTraker->m_stopCostBwd, 1301u);
}

} // namespace RoutingDjkBidiMeetTraker_test
} // namespace

#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <Routing/Dijkstra/RoutingUFUtil.h>
#include <Routing/Module/RouteFavLink.h>

#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qortest {
namespace {

// Messages of the "Routing" lines that contain needle.
std::vector<std::string> RoutingMessages(const ScopedCaptureLog& log, const std::string& needle)
{
    std::vector<std::string> out;
    for (const LogLine& line : log.Matching(needle))
        if (line.text.find("<Routing>") != std::string::npos)
            out.push_back(LoggedMessage(line));
    return out;
}

using SearchFixtureTest = DijkstraTest;

// The fixture's town is read as written: named links with their speeds, and a search prepared
// over it.
TEST_F(SearchFixtureTest, PreparesASearchOverTheTown)
{
    const std::unique_ptr<DBReader::TLinkRoutingData> b = Route("b");
    EXPECT_EQ(Id("b"), b->ullLinkId);
    EXPECT_EQ(200u, b->unLength);
    EXPECT_EQ(50u, b->nbSpeed);
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());
    EXPECT_NE(nullptr, m_search->GetLinkEval());
    EXPECT_NE(nullptr, m_search->GetCDMEval());
    EXPECT_NE(nullptr, m_search->GetAStar());
    // About 62 m between the middles of "a" and "d".
    EXPECT_NEAR(62.0, double(m_search->GetCrowDistance()), 3.0);
}

// Shortcut links lie at the detailed level less the map's level shift.
TEST_F(SearchFixtureTest, TheUnifiedLevelComesFromTheMap)
{
    CRoutingUFUtil uf;
    EXPECT_EQ(-1, uf.GetUnifiedLevel());
    ASSERT_TRUE(uf.SetInfo(m_pTools.get()));
    EXPECT_EQ(10, uf.GetUnifiedLevel());
    ASSERT_TRUE(uf.SetInfo(nullptr));
    EXPECT_EQ(-1, uf.GetUnifiedLevel());
}

// The main loop driven over queue entries made by hand: ids of links no map holds, so that
// whatever settling does with them, it queues nothing.
class SearchLoopTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        DijkstraTest::SetUp();
        PlaceStart("a", 0.5);
        PlaceDest("d", 0.5);
    }
    void Ready(uint32 methods = 0, IRoutePreferencesModule::EAccessDirection access = IRoutePreferencesModule::eAccessBoth)
    {
        ASSERT_TRUE(Prepare(methods, 1, access));
        ASSERT_TRUE(m_search->InitMembers());
    }
    // A link id of a tile outside the map.
    static SEdgeDirID Fake(uint32 i, bool forward = true)
    {
        return {0x00000123u, (forward ? SEdgeDirID::kDirBit : 0u) | (1000u + i)};
    }
    void Queue(bool forward, uint32 cost, const SEdgeDirID& id, uint32 key)
    {
        SQueuedEdge* e = m_search->GetPQ(forward)->InsertNewSegment(key);
        ASSERT_NE(nullptr, e);
        e->m_cost = cost;
        e->m_id = id;
        e->m_prev = nullptr;
        e->m_flags = 0;
        e->m_level = 0;
    }
    void Queue(bool forward, uint32 cost, const SEdgeDirID& id) { Queue(forward, cost, id, cost); }
    uint32 Size(bool forward) { return m_search->GetPQ(forward)->Size(); }
    // Whether the side's queue still holds an entry of id.
    bool Holds(bool forward, const SEdgeDirID& id)
    {
        CRutPriorityQueue& q = *m_search->GetPQ(forward);
        for (uint32 i = 0; i < q.Size(); ++i)
            if (q[i].m_id == id)
                return true;
        return false;
    }
    CRoutingDjkBidiMeetTraker& Tracker() { return m_search->GetMeetTracker(); }
};

// cf > 5 cb takes the backward side, cb > 5 cf the forward side, anything else alternates; the
// costs compare as unsigned values.
TEST_F(SearchLoopTest, SideSelectionByTopCosts)
{
    struct Case {
        uint32 cf, cb;
        bool previousForward;
        bool forward;
    } cases[] = {
        {100, 19, true, false},  {100, 19, false, false}, {19, 100, true, true},     {19, 100, false, true},
        {100, 20, true, false},  {100, 20, false, true},  {20, 100, true, false},    {20, 100, false, true},
        {0, 0, true, false},     {0, 1, true, true},      {1, 0, false, false},      {0x80000000u, 100, true, false},
        {100, 0x80000000u, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.forward, CRoutingDijkstra::DoDijkstra_SelectSide(c.cf, c.cb, c.previousForward))
            << c.cf << " / " << c.cb << " after " << (c.previousForward ? "forward" : "backward");
}

// Balanced tops alternate from the backward side on; a side five times cheaper keeps its turn.
TEST_F(SearchLoopTest, QueueProceedAlternatesBackwardFirstUnlessOneSideIsFarAhead)
{
    struct Case {
        uint32 cf, cb;
        std::string turns;
    } cases[] = {{100, 20, "BFBFB"}, {100, 19, "BBB"}, {19, 100, "FFF"}, {7, 7, "BFBFB"}};
    for (const Case& c : cases) {
        Ready();
        for (uint32 i = 0; i < 3; ++i) {
            Queue(true, c.cf, Fake(i));
            Queue(false, c.cb, Fake(10 + i, false));
        }
        std::string turns;
        bool forward = true;
        while (m_search->DoDijkstra_GetQueueProceed(forward)) {
            turns += forward ? 'F' : 'B';
            SQueuedEdge top;
            ASSERT_TRUE(m_search->GetPQ(forward)->Pop(top));
        }
        EXPECT_EQ(c.turns, turns) << c.cf << " / " << c.cb;
    }
}

// The loop reads the abort flag after each settled link: raised before the search, exactly one
// link is taken, the one the side selection picks, and the search ends with 11.
TEST_F(SearchLoopTest, AnAbortEndsTheSearchAfterTheCurrentLinkWith11)
{
    struct Case {
        uint32 cf, cb;
        bool forward;
    } cases[] = {{100, 100, false}, {100, 19, false}, {19, 100, true}, {100, 20, false}, {20, 100, false}};
    for (const Case& c : cases) {
        // The flag is never lowered: a fresh progress record for each case.
        CRouteProgressData progress;
        m_progressInfo.m_progress = &progress;
        Ready();
        const SEdgeDirID f = Fake(1), b = Fake(2, false);
        Queue(true, c.cf, f);
        Queue(true, c.cf + 1, Fake(3));
        Queue(false, c.cb, b);
        Queue(false, c.cb + 1, Fake(4, false));
        // Raised on another thread, seen by the search thread.
        std::thread([&progress] { progress.AbortOperation(); }).join();
        EXPECT_FALSE(m_search->DoDijkstra(0));
        EXPECT_EQ(kRouteErrCancelled, Error());
        EXPECT_EQ(!c.forward, Holds(true, f)) << c.cf << " / " << c.cb;
        EXPECT_EQ(c.forward, Holds(false, b)) << c.cf << " / " << c.cb;
        EXPECT_EQ(3u, Size(true) + Size(false));
        m_collection.SetError(0);
    }
    m_progressInfo.m_progress = &m_progress;
}

// Both tops are held against their own stop costs, as unsigned values: the search goes on while
// either is below its stop cost, and takes the side the selection picks even when that side's
// top is already at its stop.
TEST_F(SearchLoopTest, TheSearchStopsOnlyWhenBothTopsReachTheirStopCosts)
{
    struct Case {
        uint32 keyF, keyB, stopF, stopB;
        bool settles;
    } cases[] = {
        {100, 100, 100, 100, false},
        {100, 100, 101, 100, true},
        {100, 100, 100, 101, true},
        {0x80000000u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu, false},
        {0x7FFFFFFFu, 0x80000000u, 0x80000000u, 0x7FFFFFFFu, true},
    };
    for (const Case& c : cases) {
        Ready();
        const SEdgeDirID f = Fake(1), b = Fake(2, false);
        Queue(true, 100, f, c.keyF);
        Queue(false, 100, b, c.keyB);
        Tracker().m_stopCostFwd = c.stopF;
        Tracker().m_stopCostBwd = c.stopB;
        ScopedCaptureLog log;
        EXPECT_FALSE(m_search->DoDijkstra(0));
        if (c.settles) {
            // The first turn is the backward side's, whichever top is below its stop.
            EXPECT_TRUE(Holds(true, f));
            EXPECT_FALSE(Holds(false, b));
        } else {
            EXPECT_EQ(2u, Size(true) + Size(false));
            EXPECT_EQ(kRouteErrNoPath, Error());
            EXPECT_EQ(std::vector<std::string>{"<Routing><CRoutingDijkstra::DoDijkstra> No Path Found"},
                      RoutingMessages(log, "No Path Found"));
        }
        m_collection.SetError(0);
    }
}

// A queue that runs empty without a meeting point ends the search with 1, or 2 once the links
// read reached the cap; with a meeting point it succeeds.
TEST_F(SearchLoopTest, AnEmptyQueueEndsTheSearch)
{
    {
        Ready();
        ScopedCaptureLog log;
        EXPECT_FALSE(m_search->DoDijkstra(0));
        EXPECT_EQ(kRouteErrNoPath, Error());
        EXPECT_EQ(1u, RoutingMessages(log, "No Path Found").size());
    }
    {
        // The forward entry is never taken: a search needs both sides.
        Ready();
        const SEdgeDirID f = Fake(1);
        Queue(true, 10, f);
        EXPECT_FALSE(m_search->DoDijkstra(0));
        EXPECT_EQ(kRouteErrNoPath, Error());
        EXPECT_TRUE(Holds(true, f));
    }
    {
        Ready();
        CRoutingDijkstraLimits& limits = m_search->GetLimits();
        for (uint32 n = limits.GetMaxTotalLinksToCheck(); n; --n)
            limits.OnReadLink(n & 1, 0);
        Queue(false, 10, Fake(1, false));
        EXPECT_FALSE(m_search->DoDijkstra(0));
        EXPECT_EQ(kRouteErrLinkLimit, Error());
    }
    {
        Ready();
        Tracker().m_meetList.push_back({Fake(7), 50});
        EXPECT_TRUE(m_search->DoDijkstra(0));
        EXPECT_EQ(0, Error());
        EXPECT_TRUE(m_search->DoDijkstra_NoQueueToProceed());
        EXPECT_EQ(0, Error());
    }
}

// Any error code met inside the loop ends it: a queue that could not grow (7) among them.
TEST_F(SearchLoopTest, AQueueThatCannotGrowEndsTheSearchWith7)
{
    Ready();
    Queue(false, 10, Fake(0, false));
    // A full queue: the next entry needs it to grow.
    for (uint32 i = 1; Size(true) == 0 || Size(true) < m_search->GetPQ(true)->Capacity(); ++i)
        Queue(true, 10 + i, Fake(i));
    const uint32 queued = Size(true);
    {
        ScopedCaptureLog log;
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(nullptr, m_search->InsertQueueEntry(true, 5));
        EXPECT_EQ(kRouteErrNoMemory, Error());
        EXPECT_EQ(1u, RoutingMessages(log, "Not enough memory for route, aborting operation").size());
    }
    EXPECT_EQ(queued, Size(true));
    EXPECT_FALSE(m_search->DoDijkstra(0));
    EXPECT_EQ(kRouteErrNoMemory, Error());
    // One link was taken before the code was read.
    EXPECT_EQ(queued, Size(true) + Size(false));
}

// The settled-edge store that cannot be opened fails the search with 7 before anything is
// queued, and the next attempt with the heap back starts clean.
TEST_F(SearchLoopTest, NoMemoryForTheStoreIsError7)
{
    ASSERT_TRUE(Prepare());
    {
        ScopedCaptureLog log;
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(64 * 1024));
        EXPECT_FALSE(m_search->InitMembers());
        EXPECT_EQ(kRouteErrNoMemory, Error());
        EXPECT_EQ(std::vector<std::string>{"<Routing><CRoutingDijkstra::InitMembers> Not enough memory for route, "
                                           "aborting operation"},
                  RoutingMessages(log, "Not enough memory"));
        for (const LogLine& line : log.Matching("Not enough memory"))
            EXPECT_EQ(pz::Log::eError, line.level);
        EXPECT_FALSE(m_search->ComputeRoute(0));
        EXPECT_EQ(kRouteErrNoMemory, Error());
    }
    EXPECT_EQ(0u, m_search->GetNextFallbackMethods(0));
    EXPECT_TRUE(m_search->InitMembers());
    EXPECT_EQ(0, Error());
    EXPECT_EQ(1u, m_search->GetHashTable().m_tableCount);
    EXPECT_EQ(m_search->GetLimits().GetMaxTotalLinksToCheck(), m_search->GetHashTable().m_initSize);
}

// The relaxations after each failure, in their order, with the conditions on the queues, the
// access direction, the navigation mode and the segment index.
TEST_F(SearchLoopTest, FallbackMethodsByErrorCode)
{
    enum { kAny = 0, kFwdEmpty = 1, kBwdEmpty = 2, kNav = 4, kSecondSegment = 8, kStop = 16 };
    const auto A = IRoutePreferencesModule::eAccessWithFlag;
    const auto B = IRoutePreferencesModule::eAccessBoth;
    struct Case {
        int32 error;
        uint32 methods;
        IRoutePreferencesModule::EAccessDirection access;
        int conditions;
        uint32 next;
    } cases[] = {
        // No path: the rules in order, the first that applies.
        {1, 0x00, A, kFwdEmpty, 0x01},
        {1, 0x01, A, kFwdEmpty, 0x21},
        {1, 0x01, A, kAny, 0x03},
        {1, 0x01, B, kFwdEmpty, 0x03},
        {1, 0x21, A, kFwdEmpty, 0x23},
        {1, 0x03, A, kAny, 0x07},
        {1, 0x27, B, kFwdEmpty, 0x2F},
        {1, 0x07, B, kAny, 0x47},
        {1, 0x07, B, kFwdEmpty | kNav, 0x47},
        {1, 0x07, B, kFwdEmpty | kSecondSegment, 0x47},
        {1, 0x07, B, kFwdEmpty | kNav | kBwdEmpty, 0x17},
        {1, 0x2F, B, kBwdEmpty, 0x3F},
        {1, 0x2F, B, kAny, 0x6F},
        {1, 0x3F, B, kFwdEmpty | kBwdEmpty, 0x7F},
        {1, 0x7F, B, kFwdEmpty | kBwdEmpty, 0x00},
        {1, 0x4F, B, kBwdEmpty, 0x5F},
        // Link limit, then the store without limits.
        {2, 0x000, B, kAny, 0x100},
        {2, 0x005, B, kAny, 0x105},
        {2, 0x100, B, kAny, 0x000},
        {6, 0x000, B, kAny, 0x080},
        {6, 0x083, B, kAny, 0x000},
        // Missing data: nothing when the optimal route is asked for, else as no path.
        {15, 0x00, B, kStop, 0x00},
        {15, 0x00, B, kAny, 0x01},
        {15, 0x07, B, kFwdEmpty, 0x0F},
        // Anything else: nothing left.
        {0, 0x00, B, kAny, 0x00},
        {3, 0x00, B, kAny, 0x00},
        {7, 0x00, B, kAny, 0x00},
        {11, 0x00, B, kAny, 0x00},
    };
    for (const Case& c : cases) {
        m_prefs.optimalRoute = (c.conditions & kStop) != 0;
        m_start.SetNavigationMode((c.conditions & kNav) != 0);
        m_progressInfo.m_segmentIndex = (c.conditions & kSecondSegment) ? 1 : 0;
        Ready(c.methods, c.access);
        if (!(c.conditions & kFwdEmpty))
            Queue(true, 10, Fake(1));
        if (!(c.conditions & kBwdEmpty))
            Queue(false, 10, Fake(2, false));
        m_collection.SetError(c.error);
        EXPECT_EQ(c.next, m_search->GetNextFallbackMethods(c.methods))
            << "error " << c.error << ", methods 0x" << std::hex << c.methods << ", conditions " << c.conditions;
    }
}

// SetInfo takes the access direction unless 0x20 asks to ignore it, and refuses a request no
// evaluator fits or that misses what it needs.
TEST_F(SearchLoopTest, SetInfoTakesTheRequest)
{
    ASSERT_TRUE(Prepare(0, 1, IRoutePreferencesModule::eAccessAgainstFlag));
    EXPECT_EQ(IRoutePreferencesModule::eAccessAgainstFlag, m_search->GetAccessDir());
    ASSERT_TRUE(Prepare(kFallbackIgnoreAccessDir, 1, IRoutePreferencesModule::eAccessAgainstFlag));
    EXPECT_EQ(IRoutePreferencesModule::eAccessBoth, m_search->GetAccessDir());

    EXPECT_FALSE(m_search->SetInfo(&m_start, &m_dest, &m_prefs, nullptr, m_pTools.get(), m_progressInfo, nullptr,
                                   nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0, false));
    // Nothing of the preparation before is left to compute with.
    EXPECT_EQ(nullptr, m_search->GetLinkEval());
    EXPECT_FALSE(m_search->ComputeRoute(0));
    m_prefs.params = nullptr;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(nullptr, m_search->GetLinkEval());
    EXPECT_FALSE(m_search->ComputeRoute(0));
}

// GetRoute composes the path through the meeting edge and hands it on with its cost: the two
// sides' costs less the link counted twice.
TEST_F(SearchLoopTest, GetRouteHandsThePathAndItsCostOn)
{
    Ready();
    EXPECT_EQ(1u, m_search->GetRoute(true, m_route));
    EXPECT_EQ(1u, m_search->GetRoute(false, m_route));

    SSetlEdge::TExtStore store;
    bool found = false;
    SSetlEdge* start = m_search->GetHashTable().FindCreate(Fake(1), found);
    SSetlEdge* meet = m_search->GetHashTable().FindCreate(Fake(2), found);
    SSetlEdge* dest = m_search->GetHashTable().FindCreate(Fake(3), found);
    ASSERT_TRUE(start && meet && dest);
    start->m_flags = 0;
    meet->m_flags = 0;
    dest->m_flags = 0;
    ASSERT_TRUE(start->Update(true, 40, nullptr, store));
    ASSERT_TRUE(meet->Update(true, 100, start, store));
    ASSERT_TRUE(dest->Update(false, 30, nullptr, store));
    ASSERT_TRUE(meet->Update(false, 90, dest, store));
    ASSERT_TRUE(meet->m_flags & kSetlExt);
    meet->m_ext->m_linkCost = 60;
    m_search->GetAlternativeGen().m_pOptimalEdge = meet;

    // The links no map holds cannot be made into calculation links.
    EXPECT_EQ(2u, m_search->GetRoute(true, m_route));
    const CRoutingPathArrayGen& gen = m_search->GetPathArrayGen();
    EXPECT_EQ(130u, gen.GetLastCost());
    EXPECT_TRUE(gen.GetLastOptimal());
    ASSERT_EQ(3u, gen.GetLastLinks().size());
    EXPECT_EQ(Fake(1), gen.GetLastLinks()[0]);
    EXPECT_EQ(Fake(2), gen.GetLastLinks()[1]);
    EXPECT_EQ(Fake(3), gen.GetLastLinks()[2]);
    // No alternatives.
    EXPECT_EQ(1u, m_search->GetRoute(false, m_route));
    m_search->AcceptLastAlternativeRoute();
    EXPECT_EQ(1u, gen.GetCallCount());
}

} // namespace
} // namespace qortest

namespace qortest {
namespace {

// Whole searches over the fixture's ladder.
class SearchRouteTest : public DijkstraTest {
protected:
    SEdgeDirID Along(const char* name, bool firstToSecond = true) const
    {
        const uint64 id = m_Map.Id(name);
        return {uint32(id >> 32), uint32(id) | (firstToSecond ? SEdgeDirID::kDirBit : 0u)};
    }
};

// The cheaper rung is the route: a, b, d, first link first.
TEST_F(SearchRouteTest, FindsTheCheaperWayAndComposesIt)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Compute());
    EXPECT_EQ(0, Error());
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    const CRoutingPathArrayGen& gen = m_search->GetPathArrayGen();
    ASSERT_EQ(3u, gen.GetLastLinks().size());
    EXPECT_EQ(Along("a"), gen.GetLastLinks()[0]);
    EXPECT_EQ(Along("b"), gen.GetLastLinks()[1]);
    EXPECT_EQ(Along("d"), gen.GetLastLinks()[2]);
    EXPECT_EQ(m_search->GetMeetTracker().m_bestMeetCost, gen.GetLastCost());
    EXPECT_EQ(1u, m_search->GetRoute(false, m_route));
}

// With balanced waypoint entries the first link settled is the destination's, backward.
TEST_F(SearchRouteTest, TheFirstLinkSettledIsABackwardOne)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());
    m_progress.AbortOperation();
    EXPECT_FALSE(m_search->ComputeRoute(0));
    EXPECT_EQ(kRouteErrCancelled, Error());
    EXPECT_EQ(Id("d"), m_search->GetLastSettledLinkAttrs()->ullLinkId);
    EXPECT_EQ(1u, m_search->GetLimits().GetSide(false).m_total);
    EXPECT_EQ(0u, m_search->GetLimits().GetSide(true).m_total);
}

// A waypoint on a link that cannot be read fails the search before the loop, logged.
TEST_F(SearchRouteTest, AnUnreadableWaypointLinkFailsTheInsertion)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    m_start.SetLinkUUID((uint64(0x00000123u) << 32) | 77u);
    ScopedCaptureLog log;
    EXPECT_FALSE(Compute());
    EXPECT_EQ(std::vector<std::string>{"<Routing><CRoutingDijkstra::ComputeRoute> Inserting initial edges failed, "
                                       "aborting routing"},
              RoutingMessages(log, "Inserting initial edges failed"));
    for (const LogLine& line : log.Matching("Inserting initial edges failed"))
        EXPECT_EQ(pz::Log::eError, line.level);
    EXPECT_EQ(0u, m_search->GetLimits().GetLinksRead());
}

// Over a track part the search reads without limits and without the A* estimate (the table
// keeps the size of the capped search), and finds the same way.
TEST_F(SearchRouteTest, OverATrackTheSearchRunsWithoutLimits)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());
    const uint32 capped = m_search->GetLimits().GetMaxTotalLinksToCheck();
    const pz::vector<TRouteFavLink> favourites;
    ASSERT_TRUE(m_search->ComputeRouteOverTrack(favourites, 0));
    EXPECT_TRUE(m_search->GetLimits().IsSwitchedOff());
    EXPECT_FALSE(m_search->GetLimits().IsLinksReadLimitReached());
    EXPECT_EQ(capped, m_search->GetHashTable().m_initSize);
    EXPECT_TRUE(m_search->GetAStar()->m_disabled);
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    ASSERT_EQ(3u, m_search->GetPathArrayGen().GetLastLinks().size());
    EXPECT_EQ(Along("b"), m_search->GetPathArrayGen().GetLastLinks()[1]);
}

// The ladder with its last rung leading through a tile the map does not hold to a link "e".
class SearchMissingDataTest : public SearchRouteTest {
protected:
    std::string MapJson() const override
    {
        std::vector<TownLink> here = LadderTown();
        here[3].end = {"x"};
        here.push_back({"e", 100, {{4000, 4000}, {5000, 5000}}, {"x"}, {}});
        TownTile first, second;
        first.links = here;
        second.column = 4001;
        second.absent = true;
        second.links = {{"x", 100, {{0, 0}, {1000, 1000}}, {"d"}, {"e"}}};
        return TownJson(std::vector<TownTile>{first, second});
    }
};

// Links without data end a search that found no way with 15; the fallbacks go on unless the
// optimal route was asked for, which stops at the first such link.
TEST_F(SearchMissingDataTest, MissingDataEndsTheSearchWith15)
{
    PlaceStart("a", 0.5);
    PlaceDest("e", 0.5);
    EXPECT_FALSE(Compute());
    EXPECT_EQ(kRouteErrMissingData, Error());
    EXPECT_GT(m_search->GetMissingDataCount(), 0);
    EXPECT_EQ(kFallbackEnterNoRouting, m_search->GetNextFallbackMethods(0));

    m_prefs.optimalRoute = true;
    EXPECT_FALSE(Compute());
    EXPECT_EQ(kRouteErrMissingData, Error());
    EXPECT_EQ(0u, m_search->GetNextFallbackMethods(0));
}

} // namespace
} // namespace qortest

namespace qortest {
namespace {

// The ladder on a map whose base values name no speed groups (data type 1 has no record): the
// records' speed blocks end at their masks, so a read sets no speed of its own.
class SearchWithoutSpeedGroupsTest : public SearchRouteTest {
protected:
    std::string MapJson() const override
    {
        std::string json = TownJson(Town());
        const std::string groups = R"(, { "type": 1, "params": [[4, 2]] })";
        const size_t at = json.find(groups);
        if (at != std::string::npos)
            json.erase(at, groups.size());
        return json;
    }

    TownSearchAnswer Search(CRoutingDijkstra& search)
    {
        return SearchTown(search, m_start, m_dest, m_prefs, *m_pTools, m_progressInfo, m_collection, m_route);
    }
};

// What a search answers does not follow what the memory of its records held before: searches
// made over memory filled with different patterns (a speed of 0 closed every link), and each
// search run again on the same object, answer alike: a way from "a" to "d".
TEST_F(SearchWithoutSpeedGroupsTest, SearchesAnswerAlikeWhateverTheirMemoryHeld)
{
    ASSERT_EQ(0u, m_Map.Reader()->MapBaseValues()->LINK_SPEED_COUNT);
    EXPECT_EQ(200u, Route("b")->unLength);
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    std::vector<TownSearchAnswer> answers;
    for (const uint8 fill : {uint8(0x00), uint8(0xFF), uint8(0x05), uint8(0xA5)}) {
        const SearchInFilledMemory search(fill);
        answers.push_back(Search(*search));
        answers.push_back(Search(*search));
    }
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i] == answers[0]) << "search " << i << ": computed " << answers[i].computed << ", error "
                                              << answers[i].error << ", cost " << answers[i].cost;
    ASSERT_TRUE(answers[0].computed);
    EXPECT_EQ(0, answers[0].error);
    ASSERT_EQ(3u, answers[0].links.size());
    EXPECT_EQ(Along("a"), answers[0].links.front());
    EXPECT_EQ(Along("d"), answers[0].links.back());
}

// A settled-edge table kept from one search for the next holds nothing of the first: searches
// back to back, each on an object of its own as the calculations make them, answer the way a
// search on a fresh store does, whichever search left the table before.
TEST_F(SearchRouteTest, ASearchAfterAnotherAnswersAsOnAFreshStore)
{
    const auto search = [this](const char* from, double fromAt, const char* to, double toAt) {
        PlaceStart(from, fromAt);
        PlaceDest(to, toAt);
        CRoutingDijkstra fresh;
        return SearchTown(fresh, m_start, m_dest, m_prefs, *m_pTools, m_progressInfo, m_collection, m_route);
    };
    const TownSearchAnswer alone = search("a", 0.5, "d", 0.5);
    ASSERT_TRUE(alone.computed);
    ASSERT_EQ(0, alone.error);
    const CRutKeptTables keep;
    for (const auto& before : {std::make_pair("d", "a"), std::make_pair("b", "c"), std::make_pair("a", "d")}) {
        search(before.first, 0.2, before.second, 0.8);
        const TownSearchAnswer after = search("a", 0.5, "d", 0.5);
        EXPECT_TRUE(after == alone) << "after " << before.first << " to " << before.second << ": computed "
                                    << after.computed << ", error " << after.error << ", cost " << after.cost;
    }
}

} // namespace
} // namespace qortest

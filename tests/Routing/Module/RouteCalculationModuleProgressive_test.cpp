// The progressive module over a scripted leg search: legs joined by route id, public-transport
// legs only marked, the leg cache, the access direction of later legs and the failures.
#include <Routing/Module/RouteCalculationModule_Progressive.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoadNetSearchFixture.h"

#include <Routing/Module/RouteCalculationModule_ManyToMany.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qortest {
namespace RouteCalculationModuleProgressive_test {

// Per GetRoute: the result and, for 0, the link ids appended (inverse when negative).
struct Leg {
    // Nonzero goes back to the module as it stands, and ids is then ignored, so the route stays
    // untouched.
    uint32 result;
    std::vector<int64> ids;
};

// Both the plan and the record of one request. The fixture owns it, and the module and each search
// it produces hold a reference, so the cursors run on across legs however many search objects are
// made. Tests start afresh by assigning a new Script to the same object, which keeps those
// references valid.
struct Script {
    std::vector<bool> computes;    // per ComputeRoute; true once run out
    std::vector<uint32> fallbacks; // per GetNextFallbackMethods; 0 once run out
    std::vector<Leg> legs;         // per GetRoute; result 1 once run out
    // Takes effect only while progress is set; assigning a fresh Script clears both, so a test
    // that cancels has to set progress again.
    bool abortOnCompute = false;
    CRouteProgressData* progress = nullptr;
    // Cursors into the three plans above. The search moves them forward and nothing moves them
    // back short of replacing the Script.
    size_t nextCompute = 0, nextFallback = 0, nextLeg = 0;
    std::vector<int> directions; // per SetInfo
    std::vector<int32> segments; // per SetInfo
    std::vector<unsigned> routeCounts;
};

// Takes its answers from the Script and writes down what SetInfo was given. It keeps no state of
// its own, so results can still be checked after the module has dropped the search.
class ScriptedSearch : public CRouteCalculationModule_Progressive::ILegSearch {
public:
    explicit ScriptedSearch(Script& s) : m_s(s) {}
    bool SetInfo(CRouteWaypoint*, CRouteWaypoint*, const IRoutePreferencesData*, CRouteCollectionData*, CDBTools*,
                 const CRoutingDjkProgress::Info& progress, ITrafficHelper*, IUserRoadblocks*, unsigned char routeCount,
                 bool, IRoutePreferencesModule::EAccessDirection direction, uint32, bool) override
    {
        m_s.directions.push_back(int(direction));
        m_s.segments.push_back(progress.m_segmentIndex);
        m_s.routeCounts.push_back(routeCount);
        return true;
    }
    bool ComputeRoute(uint32) override
    {
        // Cancelling happens from inside the computation: the progress is flagged first and false
        // returned after, so the module sees a failed search whose progress is already aborted. No
        // entry of computes is used up.
        if (m_s.abortOnCompute && m_s.progress) {
            m_s.progress->AbortOperation();
            return false;
        }
        // The bounds test comes first, so a used-up plan answers true without moving the cursor.
        // With {false, true} the calls give false, true, then true for good.
        return m_s.nextCompute >= m_s.computes.size() || m_s.computes[m_s.nextCompute++];
    }
    uint32 GetNextFallbackMethods(uint32) override
    {
        // Zero tells the module that no fallback is left. With {4} the first call gives 4 and the
        // second 0, which ends the retries.
        return m_s.nextFallback < m_s.fallbacks.size() ? m_s.fallbacks[m_s.nextFallback++] : 0;
    }
    uint32 GetRoute(bool, CBaseRoute& route) override
    {
        // A search the test did not plan fails here instead of yielding an empty leg, so a missed
        // cache hit shows up as a failed request.
        if (m_s.nextLeg >= m_s.legs.size())
            return 1;
        const Leg& leg = m_s.legs[m_s.nextLeg++];
        if (leg.result != 0)
            return leg.result;
        // As the graph search: links that cannot be had are links not made.
        if (!route.GetRCData())
            return 2;
        for (int64 id : leg.ids) {
            // Links are appended one at a time, so giving up at the second id leaves the first
            // link in the route along with result 2.
            CRCLink* link = new CRCLink();
            if (!link)
                return 2;
            link->m_uuid = uint64(id < 0 ? -id : id);
            link->m_bInverse = id < 0;
            // The length follows from the id, so a copied link can be checked against its source:
            // id -3 becomes uuid 3, inverse, 30 m long.
            link->m_nLengthM = 10 * uint32(id < 0 ? -id : id);
            route.GetRCData()->m_links.push_back(link);
        }
        // An arbitrary nonzero mark. The module is expected to reset it, and the tests check for 0
        // on the finished route.
        route.m_linkUniqueUUID = 99;
        return 0;
    }

private:
    Script& m_s;
};

// Replaces just the creation of the leg search; joining, caching, fallbacks and error handling
// remain those of the real module.
class ScriptedProgressive : public CRouteCalculationModule_Progressive {
public:
    explicit ScriptedProgressive(Script& s) : m_s(s) {}

protected:
    std::unique_ptr<ILegSearch> ProduceSearch() const override
    {
        return std::unique_ptr<ILegSearch>(new ScriptedSearch(m_s));
    }

private:
    // Not owned: the Script must outlive the module and the searches it produces.
    Script& m_s;
};

// Flattens a route into signed ids, negative for inverse links, so whole routes compare in one
// expectation. A route without collection data gives an empty list. An invalid link, whose uuid
// has all bits set, reads as -1 although it is not inverse.
std::vector<int64> Ids(const CBaseRoute& route)
{
    std::vector<int64> out;
    if (route.HasRCData())
        for (const IRCLink* l : route.GetRCData()->m_links)
            out.push_back(l->GetInverse() ? -int64(l->GetUUID()) : int64(l->GetUUID()));
    return out;
}

// A state over the ladder town, the module scripted.
class ProgressiveModuleTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        // The base goes first because the state is built from its tools and parameters.
        DijkstraTest::SetUp();
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        m_script.progress = m_state->GetProgress();
        m_module.reset(new ScriptedProgressive(m_script));
        ASSERT_TRUE(m_module->Init(m_state));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the module was initialised with the state, and the state was
        // built from what the base fixture provides.
        m_module.reset();
        m_state.reset();
        DijkstraTest::TearDown();
    }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    // The index is not checked, so tests assert the number of routes before they call this.
    CBaseRoute& RouteAt(size_t i) { return static_cast<CBaseRoute&>(*Collection().GetRoutes()[i]); }
    // A waypoint of routeId on a town link at position.
    CRouteWaypoint& Add(uint32 routeId, const char* link, double position)
    {
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(routeId);
        Place(static_cast<CRouteWaypoint&>(*wp), link, position);
        m_state->m_pWaypoints->GetWaypoints().push_back(wp);
        // The reference survives further calls of Add, since growing the list moves the shared
        // pointers and not the waypoints. It ends when the list is cleared, unless another pointer
        // holds the waypoint.
        return static_cast<CRouteWaypoint&>(*wp);
    }
    // Legs of routeId between the middles of town links, in order.
    void AddLegs(uint32 routeId, std::initializer_list<std::pair<const char*, const char*>> legs)
    {
        // Two waypoints per leg and none shared between legs: leg k of a list that started empty
        // takes the indexes 2k and 2k + 1.
        for (const auto& leg : legs) {
            Add(routeId, leg.first, 0.5);
            Add(routeId, leg.second, 0.5);
        }
    }

    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<ScriptedProgressive> m_module;
};

TEST_F(ProgressiveModuleTest, LegsJoinByRouteIdAndASharedLegComesFromTheCache)
{
    // Route 1: a→b, b→d; route 2: a→b again (cached), then d→c.
    Add(1, "a", 0.5);
    Add(1, "b", 0.5);
    Add(1, "b", 0.5);
    Add(1, "d", 0.5);
    Add(2, "a", 0.5);
    Add(2, "b", 0.5);
    Add(2, "d", 0.5);
    Add(2, "c", 0.5);
    // The plan has no entry for the third leg. If the module searched it, that search would take
    // {4, 5}, and d→c would find the plan empty and fail.
    m_script.legs = {{0, {1, 2}}, {0, {-3}}, {0, {4, 5}}};
    ASSERT_TRUE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
    EXPECT_NE(Collection().m_timestamp.GetTime(), 0);
    // Three searches for four legs; each asks for one route and starts its own segment count.
    EXPECT_EQ(m_script.segments, (std::vector<int32>{0, 1, 1}));
    // The segment index restarts with route 2, yet its cached leg still counts: d→c is searched as
    // segment 1, not 0.
    EXPECT_EQ(m_script.routeCounts, (std::vector<unsigned>{1, 1, 1}));
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    EXPECT_EQ(Ids(RouteAt(0)), (std::vector<int64>{1, 2, -3}));
    EXPECT_EQ(Ids(RouteAt(1)), (std::vector<int64>{1, 2, 4, 5}));
    const pz::deque<IRCLink*>& first = RouteAt(0).GetRCData()->m_links;
    const pz::deque<IRCLink*>& copied = RouteAt(1).GetRCData()->m_links;
    for (size_t i = 0; i < 2; ++i) {
        // The copy must consist of new link objects. Sharing them would let a change to one
        // route's link show up in the other.
        EXPECT_NE(first[i], copied[i]);
        EXPECT_EQ(copied[i]->GetLengthM(), first[i]->GetLengthM());
    }
    // The scripted search left 99 in each route it extended; the joined routes must not keep it.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(RouteAt(i).GetLinkUniqueUUID(), 0u);
    const CRouteCalculationModule_Progressive::TRoutesCache* cache = m_module->GetRoutesCache();
    ASSERT_TRUE(cache);
    // One entry per searched leg. The leg served from the cache adds none.
    ASSERT_EQ(cache->m_routes.size(), 3u);
    // Entries hold a half-open range of links within their route: b→d added one link behind the
    // two of a→b, hence 2 to 3.
    EXPECT_EQ(cache->m_routes[1].m_nFirstLink, 2u);
    EXPECT_EQ(cache->m_routes[1].m_nEndLink, 3u);
    EXPECT_EQ(cache->m_routes[2].m_pRoute, &RouteAt(1));
}

TEST_F(ProgressiveModuleTest, CacheMatchesModeAndCoordinatesAndCopiesFromTheRouteItExtends)
{
    CRouteWaypoint& a = Add(1, "a", 0.5);
    CRouteWaypoint& b = Add(1, "b", 0.5);
    // On the same town link as b but at another position, so a cache that compared links alone
    // would wrongly match it.
    CRouteWaypoint elsewhere(1);
    Place(elsewhere, "b", 0.25);
    m_script.legs = {{0, {1, -2}}};
    Prefs().m_transportMode = qor::ERouteTransportMode_Pedestrian;
    ASSERT_TRUE(m_module->DoTransition(m_state));
    CRouteCalculationModule_Progressive::TRoutesCache* cache = m_module->GetRoutesCache();
    ASSERT_TRUE(cache);
    CBaseRoute& route = RouteAt(0);
    // Attach a junction model to the cached link: the copy starts without.
    static_cast<CRCLink*>(route.GetRCData()->m_links[0])->AddAbstractGeometry(new CRDAbstractGeometry());

    // Used for all three misses below, so that one check afterwards shows that none of them
    // appended a link.
    CBaseRoute other;
    EXPECT_FALSE(cache->GetRouteLinks(&a, &b, qor::ERouteTransportMode_Car, &other));
    EXPECT_FALSE(cache->GetRouteLinks(&b, &a, qor::ERouteTransportMode_Pedestrian, &other));
    EXPECT_FALSE(cache->GetRouteLinks(&a, &elsewhere, qor::ERouteTransportMode_Pedestrian, &other));
    EXPECT_TRUE(Ids(other).empty());

    // The cached leg lies in the very route that grows: both links copied once, in order.
    ASSERT_TRUE(cache->GetRouteLinks(&a, &b, qor::ERouteTransportMode_Pedestrian, &route));
    EXPECT_EQ(Ids(route), (std::vector<int64>{1, -2, 1, -2}));
    // Index 2 is the copy of index 0, the link that was given the junction model.
    const auto* copy = dynamic_cast<const CRCLink*>(route.GetRCData()->m_links[2]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetAbstractGeometries(), nullptr);
    EXPECT_NE(static_cast<const CRCLink*>(route.GetRCData()->m_links[0])->GetAbstractGeometries(), nullptr);
}

TEST_F(ProgressiveModuleTest, APublicTransportLegIsMarkedWithoutASearch)
{
    // Only the address matters: it gives a non-null solution part shared by both ends of a leg. No
    // real part lies behind it, so nothing may dereference it.
    const int token = 0;
    const IPTSolutionPart* part = reinterpret_cast<const IPTSolutionPart*>(&token);
    Add(1, "a", 0.5);
    Add(1, "b", 0.5);
    CRouteWaypoint& s = Add(1, "b", 0.5);
    CRouteWaypoint& d = Add(1, "d", 0.5);
    s.SetSolutionPart(part);
    d.SetSolutionPart(part);
    // A walk inside a solution is searched again.
    CRouteWaypoint& ws = Add(1, "d", 0.5);
    CRouteWaypoint& wd = Add(1, "c", 0.5);
    ws.SetSolutionPart(part);
    wd.SetSolutionPart(part);
    ws.SetCustomFlag(IRouteWaypoint::EFNormalWalk);
    wd.SetCustomFlag(IRouteWaypoint::EFNormalWalk);
    // Two entries for three legs: the marked leg in the middle must not use one up.
    m_script.legs = {{0, {1}}, {0, {7}}};
    ASSERT_TRUE(m_module->DoTransition(m_state));
    // The marked leg takes segment 1 without a search, so the walk after it is searched as segment
    // 2.
    EXPECT_EQ(m_script.segments, (std::vector<int32>{0, 2}));
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    const pz::deque<IRCLink*>& links = RouteAt(0).GetRCData()->m_links;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_FALSE(links[1]->IsValid());
    EXPECT_EQ(links[1]->GetLengthM(), 0u);
    // The index counts waypoints, not legs: the marked leg is the second one and starts at
    // waypoint 2 of the list.
    EXPECT_EQ(links[1]->GetWaypointIndex(), 2);

    // A public-transport leg that opens a route makes it.
    m_state->m_pWaypoints->GetWaypoints().clear();
    ASSERT_TRUE(m_module->Init(m_state));
    Add(3, "a", 0.5).SetSolutionPart(part);
    Add(3, "b", 0.5).SetSolutionPart(part);
    ASSERT_TRUE(m_module->DoTransition(m_state));
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    ASSERT_EQ(RouteAt(0).GetRCData()->m_links.size(), 1u);
    EXPECT_EQ(RouteAt(0).GetRCData()->m_links[0]->GetWaypointIndex(), 0);
}

TEST_F(ProgressiveModuleTest, AccessDirectionOfALaterLeg)
{
    // A first leg ending on link b, then a second leg starting there. The case sets how b was
    // travelled and where the second leg goes; direction is the value its search must be given.
    struct Case {
        const char* name;
        int mode;
        const char* destLink;
        double startPos, destPos;
        int64 lastLink; // of the first leg; negative: travelled inverse
        int direction;
    };
    // On the same link the value is 1 when the destination lies ahead in the direction of travel,
    // otherwise 2. From 0.25 to 0.75 is ahead when travelling forward but behind when travelling
    // inverse. Equal positions count as not ahead. With another destination link the value follows
    // the travel alone, 1 forward and 2 inverse. Pedestrians get 0 even after an inverse link.
    const Case cases[] = {
        {"same link, ahead, forward", qor::ERouteTransportMode_Car, "b", 0.25, 0.75, 2, 1},
        {"same link, behind, forward", qor::ERouteTransportMode_Car, "b", 0.75, 0.25, 2, 2},
        {"same link, equal, forward", qor::ERouteTransportMode_Car, "b", 0.5, 0.5, 2, 2},
        {"same link, ahead, inverse", qor::ERouteTransportMode_Car, "b", 0.25, 0.75, -2, 2},
        {"same link, behind, inverse", qor::ERouteTransportMode_Car, "b", 0.75, 0.25, -2, 1},
        {"other link, forward", qor::ERouteTransportMode_Car, "d", 0.5, 0.5, 2, 1},
        {"other link, inverse", qor::ERouteTransportMode_Car, "d", 0.5, 0.5, -2, 2},
        {"pedestrian", qor::ERouteTransportMode_Pedestrian, "d", 0.5, 0.5, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_state->m_pWaypoints->GetWaypoints().clear();
        ASSERT_TRUE(m_module->Init(m_state));
        // Clears the directions recorded by the previous case as well as the cursors.
        m_script = Script();
        Prefs().m_transportMode = qor::ERouteTransportMode(c.mode);
        // The first leg has no predecessor and passes this preference on, even for pedestrians;
        // this explains the leading 2 in each expected list.
        Prefs().m_departureDirection = 2;
        Add(1, "a", 0.5);
        Add(1, "b", 0.1);
        Add(1, "b", c.startPos);
        Add(1, c.destLink, c.destPos);
        // The last link of the first leg decides the outcome, so the varying id has to stand at
        // the end.
        m_script.legs = {{0, {1, c.lastLink}}, {0, {5}}};
        ASSERT_TRUE(m_module->DoTransition(m_state));
        EXPECT_EQ(m_script.directions, (std::vector<int>{2, c.direction}));
    }
}

TEST_F(ProgressiveModuleTest, AFailedLegEndsTheRequestWithItsError)
{
    // Empty plans mean that each computation succeeds, no fallback exists and any GetRoute returns
    // 1.
    struct Case {
        const char* name;
        std::vector<bool> computes;
        std::vector<uint32> fallbacks;
        std::vector<Leg> legs;
        bool abort;
        int error;
        const char* message;
        size_t fallbackLogs;
    };
    // In the second case the search fails, fallback 4 is logged and tried, the search fails again
    // and the next fallback is 0, which gives error 1 after one log line. The third case differs
    // in that the retry succeeds. A cancelled search must not try a fallback at all, and its error
    // is 11 instead of 1.
    const Case cases[] = {
        {"links not made", {}, {}, {{2, {}}}, false, 5, "Error getting optimal route", 0},
        {"fallbacks used up", {false, false}, {4}, {}, false, 1, "Path finding failed", 1},
        {"a fallback finds it", {false, true}, {4}, {{0, {1}}}, false, 0, nullptr, 1},
        {"cancelled", {}, {}, {}, true, 11, "Path finding failed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_state->m_pWaypoints->GetWaypoints().clear();
        ASSERT_TRUE(m_module->Init(m_state));
        // The flag belongs to the state, which all cases share, so a cancelled case would
        // otherwise also abort any case placed after it.
        m_state->GetProgress()->m_bAbortOperation = false;
        // The real search clears the error as it is set up.
        m_state->SetError(0);
        m_script = Script();
        // The fresh Script has no progress, and without it the cancelled case would run through as
        // a success.
        m_script.progress = m_state->GetProgress();
        m_script.computes = c.computes;
        m_script.fallbacks = c.fallbacks;
        m_script.legs = c.legs;
        m_script.abortOnCompute = c.abort;
        Add(1, "a", 0.5);
        Add(1, "b", 0.5);
        // Capturing starts after the set-up, so the counts below cover the transition alone.
        ScopedCaptureLog log;
        EXPECT_EQ(m_module->DoTransition(m_state), c.error == 0);
        EXPECT_EQ(m_state->GetError(), c.error);
        // Progress reaches its end on failure too, so anyone waiting for 100 is not left hanging.
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
        EXPECT_EQ(log.Matching("Fallback solution for isolated graphs 4").size(), c.fallbackLogs);
        if (c.message) {
            EXPECT_EQ(log.Matching(c.message).size(), 1u);
            // A failed request leaves no route behind.
            EXPECT_TRUE(Collection().GetRoutes().empty());
        }
    }
}

TEST_F(ProgressiveModuleTest, PairAssertionsLogAndGoOn)
{
    // Three waypoints make one pair, whose route ids 1 and 2 differ, plus an odd one out. Each
    // breaks one assertion, and the pair is still searched.
    Add(1, "a", 0.5);
    Add(2, "b", 0.5);
    Add(2, "d", 0.5);
    m_script.legs = {{0, {1}}};
    ScopedCaptureLog log;
    EXPECT_TRUE(m_module->DoTransition(m_state));
    const std::string scope = "CRouteCalculationModule_Progressive::DoTransition|";
    // The order matters: the count is checked before the pairs are walked.
    EXPECT_EQ(AssertionLines(log), (std::vector<std::string>{
                                       scope + "(routeState->m_pWaypoints->GetWaypoints().size()) % 2 == 0",
                                       scope + "pStartWaypoint->GetRouteID() == pDestWaypoint->GetRouteID()"}));
    // The odd last waypoint has no leg.
    EXPECT_EQ(Collection().GetRoutes().size(), 1u);
    EXPECT_EQ(m_script.segments.size(), 1u);
}

TEST_F(ProgressiveModuleTest, FewerThanTwoWaypointsComputeNothingAndInventNoRoute)
{
    // An empty list and a single waypoint are both successes without a result, not errors.
    for (size_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        m_state->m_pWaypoints->GetWaypoints().clear();
        ASSERT_TRUE(m_module->Init(m_state));
        m_script = Script();
        if (count == 1)
            Add(1, "a", 0.5);
        EXPECT_TRUE(m_module->DoTransition(m_state));
        EXPECT_EQ(m_state->GetError(), 0);
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
        EXPECT_TRUE(Collection().GetRoutes().empty());
        EXPECT_TRUE(m_script.segments.empty());
    }
}

TEST_F(ProgressiveModuleTest, ALongCachedLegOfTheRouteBeingExtendedIsCopiedWhole)
{
    // a→b, b→d, then a→b again in the same route: the third leg copies the first while the route
    // it lies in grows past its links' storage.
    AddLegs(1, {{"a", "b"}, {"b", "d"}, {"a", "b"}});
    Leg first{0, {}};
    // Every third id is inverse (1, 2, -3, 4, 5, -6, ...), so a lost direction, a gap or a swapped
    // link in the copy changes the list.
    for (int64 id = 1; id <= 700; ++id)
        first.ids.push_back(id % 3 ? id : -id);
    // Two entries for three legs. The id -9000 lies outside the first leg's range and marks where
    // the copy has to begin.
    m_script.legs = {first, {0, {-9000}}};
    ASSERT_TRUE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_script.segments.size(), 2u);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    // 700 links, then -9000, then the same 700 again: 1401 in all. A copy that read beyond the
    // cached range would pick up -9000 or links it had just appended.
    std::vector<int64> expected = first.ids;
    expected.push_back(-9000);
    expected.insert(expected.end(), first.ids.begin(), first.ids.end());
    EXPECT_EQ(Ids(RouteAt(0)), expected);
}

// Every heap request of a request with searched, cached and public-transport legs refused in
// turn: the request either ends as without faults or fails with an error, and no cache entry
// is left pointing at a route the collection does not hold.
TEST_F(ProgressiveModuleTest, RefusedAllocationsFailTheRequestCleanly)
{
    const int token = 0;
    const IPTSolutionPart* part = reinterpret_cast<const IPTSolutionPart*>(&token);
    // Brings state, collection and script back to the same start, so that the k-th heap request
    // means the same point of the work in each round.
    const auto setUp = [&]() {
        m_state->m_pWaypoints->GetWaypoints().clear();
        ASSERT_TRUE(m_module->Init(m_state));
        // No room left from an earlier run: appending a route asks the heap.
        pz::vector<pz::shared_ptr<IBaseRoute>>().swap(Collection().GetRoutes());
        m_state->SetError(0);
        m_script = Script();
        m_script.progress = m_state->GetProgress();
        // Three searches for five legs: a→b and b→d of route 1, and d→c of route 2. Route 2 takes
        // a→b from the cache and only marks b→d.
        m_script.legs = {{0, {1, 2}}, {0, {-3}}, {0, {4}}};
        AddLegs(1, {{"a", "b"}, {"b", "d"}});
        AddLegs(2, {{"a", "b"}});
        Add(2, "b", 0.5).SetSolutionPart(part);
        Add(2, "d", 0.5).SetSolutionPart(part);
        AddLegs(2, {{"d", "c"}});
    };
    // The result without faults, against which each round that succeeds in spite of a refusal is
    // compared.
    std::vector<std::vector<int64>> clean;
    setUp();
    ASSERT_TRUE(m_module->DoTransition(m_state));
    for (size_t i = 0; i < Collection().GetRoutes().size(); ++i)
        clean.push_back(Ids(RouteAt(i)));
    // The marked leg is the invalid link id, all bits set.
    ASSERT_EQ(clean, (std::vector<std::vector<int64>>{{1, 2, -3}, {1, 2, -1, 4}}));

    // A refused request is asked once more by the growing containers: both are refused.
    uint64 refusedSteps = 0;
    // Has no fixed end: k grows until it exceeds the number of heap requests made, when nothing is
    // refused and the loop breaks.
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE("refused request " + std::to_string(k));
        setUp();
        bool done;
        uint64 refused;
        {
            // The scope holds the transition alone, so neither the set-up nor the checks below
            // have allocations refused.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(k));
            done = m_module->DoTransition(m_state);
            refused = faults.Refused();
        }
        if (refused == 0)
            break;
        ++refusedSteps;
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
        // Success despite a refusal is allowed, but then the routes must be complete; a route with
        // links missing may not pass as a success.
        if (done) {
            EXPECT_EQ(m_state->GetError(), 0);
            std::vector<std::vector<int64>> got;
            for (size_t i = 0; i < Collection().GetRoutes().size(); ++i)
                got.push_back(Ids(RouteAt(i)));
            EXPECT_EQ(got, clean);
        } else {
            EXPECT_NE(m_state->GetError(), 0);
        }
        // Checked after success and failure alike, because a route dropped on failure must take
        // its cache entries with it.
        for (const auto& entry : m_module->GetRoutesCache()->m_routes) {
            const auto& routes = Collection().GetRoutes();
            EXPECT_TRUE(std::any_of(routes.begin(), routes.end(),
                                    [&](const pz::shared_ptr<IBaseRoute>& r) { return r.get() == entry.m_pRoute; }));
            // The range must also fit: an entry recorded for links that were never appended would
            // send a later copy past the end.
            ASSERT_LE(entry.m_nEndLink, uint64(Ids(*entry.m_pRoute).size()));
        }
    }
    // Guards against a loop that ended at once and so tested nothing.
    EXPECT_GT(refusedSteps, 3u);
}

TEST_F(ProgressiveModuleTest, TheGraphSearchComputesALegOnceForTwoRoutes)
{
    // The module itself, not the scripted one, so the legs are computed on the ladder town.
    CRouteCalculationModule_Progressive module;
    ASSERT_TRUE(module.Init(m_state));
    Add(1, "a", 0.5);
    Add(1, "d", 0.5);
    Add(2, "a", 0.5);
    Add(2, "d", 0.5);
    ASSERT_TRUE(module.DoTransition(m_state)) << "error " << m_state->GetError();
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    // Without this, two empty routes would satisfy the comparison that follows.
    EXPECT_FALSE(Ids(RouteAt(0)).empty());
    EXPECT_EQ(Ids(RouteAt(1)), Ids(RouteAt(0)));
    ASSERT_TRUE(module.GetRoutesCache());
    // A single entry for two equal legs shows that the second was copied and not searched.
    EXPECT_EQ(module.GetRoutesCache()->m_routes.size(), 1u);
}

// ---- A kept many-to-many result on a road network grid ----

class ProgressiveAfterManyToManyTest : public RoadNetSearchTest {
protected:
    void SetUp() override
    {
        RoadNetSearchTest::SetUp();
        Open(PlainGrid(12, 12, 5));
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        m_script.progress = m_state->GetProgress();
    }
    void TearDown() override
    {
        m_state.reset();
        RoadNetSearchTest::TearDown();
    }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& List() { return m_state->m_pWaypoints->GetWaypoints(); }
    CRouteWaypoint& Add(uint64 customId, uint32 link, double position)
    {
        pz::shared_ptr<CRouteWaypoint> wp = pz::make_shared<CRouteWaypoint>(0);
        PlaceOn(*wp, link, position);
        wp->SetCustomID(customId);
        // Taken before the waypoint is appended, so it equals the waypoint's index in the list.
        wp->m_enumeration = int32(List().size());
        List().push_back(wp);
        return *wp;
    }
    // A leg waypoint of route 1 at coordinate, not attached.
    pz::shared_ptr<IRouteWaypoint> At(const ICoordinate& coordinate)
    {
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(1);
        wp->SetCoordinate(coordinate);
        return wp;
    }

    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
};

TEST_F(ProgressiveAfterManyToManyTest, AKeptResultGivesTheLegBeforeAnySearch)
{
    const uint32_t n = uint32_t(Net().links.size());
    Add(0xFFFFFFFFull, 30, 0.5);
    for (uint32 k = 0; k < 4; ++k)
        Add(100 + k, (11 + k * 31) % n, 0.3 + 0.1 * k);
    // Has to be set before the many-to-many run, which otherwise has no request to leave its
    // result in the state.
    m_state->m_bKeepManyToManyResult = true;
    CRouteCalculationModule_ManyToMany manyToMany;
    ASSERT_TRUE(manyToMany.Init(m_state));
    ASSERT_TRUE(manyToMany.DoTransition(m_state, nullptr));
    TRouteStateVector::TManyToManyResult* kept = m_state->m_pManyToManyResult;
    ASSERT_NE(kept, nullptr);
    ASSERT_FALSE(kept->m_keys.empty());

    // The pair's route as the kept search rebuilds it.
    const pz::shared_ptr<IRouteWaypoint> candidate = List()[0];
    const pz::shared_ptr<IRouteWaypoint> fixed = List()[1];
    // Fresh waypoints with nothing but a coordinate, because the lookup attaches the ones it is
    // given.
    pz::shared_ptr<IRouteWaypoint> from = At(candidate->GetCoordinate()), to = At(fixed->GetCoordinate());
    CBaseRoute expected;
    ASSERT_TRUE(kept->GetRouteLinks(static_cast<CRouteWaypoint*>(from.get()), static_cast<CRouteWaypoint*>(to.get()),
                                    &expected));
    ASSERT_FALSE(Ids(expected).empty());

    // Leg 1 is a pair of the result, leg 2 (fixed waypoint to candidate) is not.
    List().clear();
    List().push_back(At(candidate->GetCoordinate()));
    List().push_back(At(fixed->GetCoordinate()));
    List().push_back(At(fixed->GetCoordinate()));
    List().push_back(At(candidate->GetCoordinate()));
    // At sets just the coordinate, so the position on the link is filled in with the same point
    // before the module runs.
    for (const auto& wp : List())
        static_cast<CRouteWaypoint&>(*wp).SetCoordinateOnLink(wp->GetCoordinate());
    // One entry for two legs: searching the first leg as well would take 77 and leave the second
    // without a plan.
    m_script.legs = {{0, {77}}};
    ScriptedProgressive module(m_script);
    ASSERT_TRUE(module.Init(m_state));
    ASSERT_TRUE(module.DoTransition(m_state)) << "error " << m_state->GetError();
    // The sole search is for segment 1, so leg 0 came from the kept result and was still counted.
    EXPECT_EQ(m_script.segments, (std::vector<int32>{1}));
    ASSERT_EQ(m_state->GetRouteCollection()->GetRoutes().size(), 1u);
    std::vector<int64> ids = Ids(expected);
    ids.push_back(77);
    const CBaseRoute& route = static_cast<const CBaseRoute&>(*m_state->GetRouteCollection()->GetRoutes()[0]);
    EXPECT_EQ(Ids(route), ids);
    EXPECT_EQ(route.GetLinkUniqueUUID(), 0u);
    // The lookup attached the leg's waypoints as the pair was attached.
    EXPECT_EQ(static_cast<const CRouteWaypoint&>(*List()[0]).GetLinkUUID(),
              static_cast<const CRouteWaypoint&>(*candidate).GetLinkUUID());
    // Both ends are checked, since each waypoint is attached separately.
    EXPECT_EQ(static_cast<const CRouteWaypoint&>(*List()[1]).GetLinkUUID(),
              static_cast<const CRouteWaypoint&>(*fixed).GetLinkUUID());
    // The leg taken from the result is cached like a searched one.
    ASSERT_EQ(module.GetRoutesCache()->m_routes.size(), 2u);
    // The first entry covers the links rebuilt from the kept result; the second belongs to the
    // searched leg behind them.
    EXPECT_EQ(module.GetRoutesCache()->m_routes[0].m_nEndLink, uint64(Ids(expected).size()));
}

} // namespace RouteCalculationModuleProgressive_test
} // namespace qortest

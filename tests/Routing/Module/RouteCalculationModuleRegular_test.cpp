// The regular module over a scripted graph search (segments, fallbacks, alternatives, filters),
// its route header on the ladder town, and whole routes on road network grids beside Boost.Graph.
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DijkstraTestSupport.h"
#include "support/ExternalRouteAnswers.h"
#include "support/HttpTestServer.h"
#include "support/RoadNetSearchFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace RouteCalculationModuleRegular_test {

// One calculation link of a scripted route: id, inverse, metres.
struct L {
    uint64 id;
    bool inverse;
    uint32 length;
};
// F makes a link travelled forward and R one travelled inverse. Both are 100 m long unless a
// length is given, so three plain links make a route of 300 m.
L F(uint64 id, uint32 length = 100) { return {id, false, length}; }
L R(uint64 id, uint32 length = 100) { return {id, true, length}; }

// What the scripted search hands out per GetRoute: a result and, for 0, links with the route's
// totals.
struct Candidate {
    // A result other than 0 goes back from GetRoute at once and leaves the route untouched, so
    // links and totals matter only with 0.
    uint32 result = 0;
    std::vector<L> links;
    int32 time = 0;
    int32 delay = 0;
};
// The result and the delay stay 0 here. A test that needs a delay sets it on the returned
// candidate, as BetterRouteFilters does.
Candidate Cand(std::vector<L> links, int32 time = 0)
{
    Candidate c;
    c.links = std::move(links);
    c.time = time;
    return c;
}
// A scripted failure of GetRoute. FailedSegmentsTable shows how the module reads the codes: 1 ends
// in error 5, while 2 leads to a second search, or to error 38 if the optimal route was asked for.
Candidate Result(uint32 result)
{
    Candidate c;
    c.result = result;
    return c;
}

// The scripted searches of one calculation and their journal.
struct Script {
    std::vector<bool> computes;        // per ComputeRoute; true once run out
    std::vector<uint32> fallbacks;     // per GetNextFallbackMethods; 0 once run out
    std::vector<Candidate> candidates; // per GetRoute; result 1 once run out
    // Written into the collection by a failing ComputeRoute, when not 0.
    int32 computeError = 0;
    // Looked at only when ComputeRoute fails. The abort is then raised on the progress object in
    // the middle of the calculation, after computeError was written.
    bool abortOnCompute = false;
    // The answer of GetMinUniqueLength, whatever length it is asked about. With 100, a candidate
    // that leaves the main route for 40 m is dropped and one that leaves it for 300 m is kept.
    uint32 minUnique = 50;
    // The positions live in the script and not in the search, because the module may produce
    // several searches in one calculation. A retry or a later segment thus goes on with the next
    // entry instead of starting over.
    size_t nextCompute = 0, nextFallback = 0, nextCandidate = 0;
    std::vector<std::string> journal;
    // Per SetInfo: segment, routes to generate, shortcut check, access direction, fallback and the
    // preferences' traffic avoidance at that moment.
    struct Info {
        int segment;
        unsigned routes;
        bool shortcut;
        int direction;
        uint32 fallback;
        uint32 avoidance;
    };
    // One entry per SetInfo, so the size tells how many searches were prepared, counting
    // fallbacks, retries and later segments.
    std::vector<Info> infos;
    // Both pointers are borrowed and stay null until the first SetInfo. ComputeRoute writes
    // through them, so a failing one with computeError or abortOnCompute needs SetInfo to have run
    // before.
    CRouteCollectionData* collection = nullptr;
    CRouteProgressData* progress = nullptr;
};

// Stands in for the graph search: it ignores the waypoints and the map, records what the module
// asks for and answers from the script. The module's own decisions about fallbacks, retries and
// alternatives are thereby tested without a real path search.
class ScriptedSearch : public CRouteCalculationModule_Regular::ISegmentSearch {
public:
    explicit ScriptedSearch(Script& s) : m_s(s) {}
    bool SetInfo(CRouteWaypoint*, CRouteWaypoint*, const IRoutePreferencesData* prefs, CRouteCollectionData* collection,
                 CDBTools*, const CRoutingDjkProgress::Info& progress, ITrafficHelper*, IUserRoadblocks*,
                 unsigned char routes, bool shortcut, IRoutePreferencesModule::EAccessDirection direction,
                 uint32 fallback, bool) override
    {
        // As the graph search: a prepared search starts without an error.
        collection->SetError(0);
        // ComputeRoute is given neither object, so they are kept here for writing the error and
        // raising the abort.
        m_s.collection = collection;
        m_s.progress = progress.m_progress;
        // The traffic avoidance is copied now, because the module changes it for later segments
        // and puts it back before it returns. Reading the preferences after the calculation would
        // not show the eased value.
        m_s.infos.push_back({progress.m_segmentIndex, routes, shortcut, int(direction), fallback,
                             prefs->GetTrafficAvoidance()});
        return true;
    }
    bool ComputeRoute(uint32) override
    {
        // An entry past the end counts as success, so a test lists results only up to its last
        // failure. The position moves on in either case.
        const bool ok = m_s.nextCompute < m_s.computes.size() ? m_s.computes[m_s.nextCompute] : true;
        ++m_s.nextCompute;
        // A successful search leaves the error at the 0 set by SetInfo, even if the script holds a
        // computeError.
        if (!ok && m_s.computeError)
            m_s.collection->SetError(m_s.computeError);
        if (!ok && m_s.abortOnCompute)
            m_s.progress->AbortOperation();
        return ok;
    }
    uint32 GetNextFallbackMethods(uint32) override
    {
        // The 0 after the last entry tells the module that no fallback is left. The position stays
        // at the end, so further calls get 0 as well.
        return m_s.nextFallback < m_s.fallbacks.size() ? m_s.fallbacks[m_s.nextFallback++] : 0;
    }
    uint32 GetRoute(bool optimal, CBaseRoute& route) override
    {
        // Written before the check for remaining candidates, so a request that finds nothing is in
        // the journal too. Three candidates can therefore leave four requests there.
        m_s.journal.push_back(optimal ? "optimal" : "next");
        if (m_s.nextCandidate >= m_s.candidates.size())
            return 1;
        // The candidate is used up even if its result is a failure, so the next request gets the
        // one after it.
        const Candidate& c = m_s.candidates[m_s.nextCandidate++];
        if (c.result != 0)
            return c.result;
        CBaseRoute::CRCData* data = route.GetRCData();
        for (const L& l : c.links) {
            // The route data takes the link as a raw pointer, so every candidate needs links newly
            // made for it, even when the script names the same id twice.
            CRCLink* link = new CRCLink;
            link->m_uuid = l.id;
            link->m_bInverse = l.inverse;
            link->m_nLengthM = l.length;
            data->m_links.push_back(link);
            data->m_nLength += int32(l.length);
        }
        // Totals are added and not assigned, so a route that already holds an earlier segment
        // keeps its sums. Segments of 40 s and 20 s give 60 s.
        data->m_nTravelTime += c.time;
        data->m_nTrafficDelay += c.delay;
        return 0;
    }
    // Journaled in the same list as the requests, so the tests can tell which candidate was
    // accepted from its place: "next", "accept" means that the candidate just handed out was
    // taken.
    void AcceptLastAlternativeRoute() override { m_s.journal.push_back("accept"); }
    uint32 GetMinUniqueLength(uint32) const override { return m_s.minUnique; }

private:
    // Held by reference: the script has to outlive the searches and the module that makes them.
    Script& m_s;
};

// The real module with nothing but its search replaced. The using declaration makes
// ContinuationDirection callable from the tests.
class ScriptedRegular : public CRouteCalculationModule_Regular {
public:
    explicit ScriptedRegular(Script& s) : m_s(s) {}
    using CRouteCalculationModule_Regular::ContinuationDirection;

protected:
    std::unique_ptr<ISegmentSearch> ProduceSearch() const override
    {
        // Each call gives the caller a new search of its own, while the answers and the journal
        // stay in the one shared script.
        return std::unique_ptr<ISegmentSearch>(new ScriptedSearch(m_s));
    }

private:
    Script& m_s;
};

// Follows the traffic session's rule: G the better-route gain, M the minimum gain.
class RuleTraffic : public ITrafficHelper {
public:
    unsigned GetAffectedSpeed(unsigned, unsigned, bool, unsigned, unsigned*, const pz::Vec2<int>&) override
    {
        // Leaves the links' own speeds in force, so this helper takes part only through
        // CompareRouteVsBetterRoute.
        return kNoTraffic;
    }
    unsigned GetEnterTrafficPenalty(unsigned, unsigned, unsigned) override { return 0; }
    // Decides whether a new route is worth replacing the current one, by the seconds saved with
    // delays included. The caller gets the gain in diff even when the answer is false, and the
    // module's log line prints it.
    bool CompareRouteVsBetterRoute(unsigned currentTime, unsigned currentDelay, unsigned newTime, unsigned newDelay,
                                   int& diff) override
    {
        // Counted before any return, so a test can tell a comparison that refused from one that
        // was not made.
        ++calls;
        // The largest value means an unknown delay. A new route with an unknown delay is refused
        // and diff keeps the caller's value.
        if (newDelay == 0xFFFFFFFFu)
            return false;
        // With the current delay unknown there is nothing to measure against, so the new route
        // wins outright. That is why a current time of 100 s still loses to a new one of 500 s.
        if (currentDelay == 0xFFFFFFFFu) {
            diff = INT_MAX;
            return true;
        }
        // The subtraction is done in int, so a slower new route gives a negative gain and not a
        // huge unsigned one. Example: 700 + 0 against 500 + 20 gives 180.
        const int gain = int(currentTime + currentDelay) - int(newTime + newDelay);
        diff = gain;
        if (gain < 1)
            return false;
        if (gain >= G)
            return true;
        // Below G the new route also has to be faster without its delay. A gain that comes from
        // the delay alone is not enough.
        if (newTime >= currentTime)
            return false;
        // A route free of delay needs just M, that is 30 s.
        if (gain >= M && newDelay == 0)
            return true;
        // With some delay left, half of G is asked for: 60 s with G at 120. A current route of 530
        // s against 500 + 20 gains 10, and 20 is below 120, so it is refused.
        return 2 * gain >= G;
    }
    int G = 120, M = 30;
    int calls = 0;
};

// Turns the links into pairs of id and inverse, so that a whole route is compared in one
// expectation and a link in the wrong direction shows up.
std::vector<std::pair<uint64, bool>> Ids(const pz::deque<IRCLink*>& links)
{
    std::vector<std::pair<uint64, bool>> out;
    for (const IRCLink* l : links)
        out.push_back({l->GetUUID(), l->GetInverse()});
    return out;
}

// Returns the whole text of the messages that contain part, in the order of the snapshot, so
// callers can count them or compare them word for word.
std::vector<std::string> Messages(const ScopedCaptureLog& log, const std::string& part)
{
    std::vector<std::string> out;
    for (const LogLine& l : log.Snapshot())
        if (LoggedMessage(l).find(part) != std::string::npos)
            out.push_back(LoggedMessage(l));
    return out;
}

// A state over the ladder town with n waypoints on its links, the module scripted.
class RegularModuleTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the tools and parameters used below are its own. The
        // script is emptied before the module that refers to it is made.
        DijkstraTest::SetUp();
        m_script = Script();
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        m_module.reset(new ScriptedRegular(m_script));
        ASSERT_TRUE(m_module->Init(m_state));
    }
    void TearDown() override
    {
        // The module goes before the state, and both before the base fixture takes the map and
        // tools down. The table tests also call this by hand, followed by SetUp, to give each row
        // a fresh script, state and module.
        m_module.reset();
        m_state.reset();
        DijkstraTest::TearDown();
    }
    // The cast reaches the public fields of the concrete class, which the tests set directly.
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    CRouteProgressData& Progress() { return *m_state->GetProgress(); }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& Waypoints() { return m_state->m_pWaypoints->GetWaypoints(); }
    CRouteWaypoint& Wpt(size_t i) { return static_cast<CRouteWaypoint&>(*Waypoints()[i]); }
    // count waypoints on the town's links a, b, d, ...
    void AddWaypoints(size_t count)
    {
        // The names repeat after the fourth waypoint, and 0.5 puts each waypoint in the middle of
        // its link. Three waypoints stand on a, b and d and make two segments.
        static const char* const names[] = {"a", "b", "d", "c"};
        for (size_t i = 0; i < count; ++i) {
            pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
            Place(static_cast<CRouteWaypoint&>(*wp), names[i % 4], 0.5);
            Waypoints().push_back(wp);
        }
    }
    CBaseRoute& RouteAt(size_t i) { return static_cast<CBaseRoute&>(*Collection().GetRoutes()[i]); }
    std::vector<std::pair<uint64, bool>> LinksOf(size_t i) { return Ids(RouteAt(i).GetRCData()->m_links); }

    // Declared before the module, so it is destroyed after it and the module's reference stays
    // good.
    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<ScriptedRegular> m_module;
};

TEST_F(RegularModuleTest, SegmentsExtendOneRouteWithTrafficAvoidanceEasedAfterTheFirst)
{
    AddWaypoints(3);
    Prefs().m_trafficAvoidance = 3;
    Prefs().m_departureDirection = 2;
    // One candidate per segment: the first search takes links 1 and 2, the second link 3, and both
    // end up in one route.
    m_script.candidates = {Cand({F(1), R(2)}, 40), Cand({F(3)}, 20)};
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(Progress().GetNumericProgress(), 100.0);
    EXPECT_NE(Collection().GetTimestamp().GetTime(), 0);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    EXPECT_EQ(LinksOf(0), (std::vector<std::pair<uint64, bool>>{{1, false}, {2, true}, {3, false}}));
    EXPECT_EQ(RouteAt(0).GetRCData()->m_nTravelTime, 60);
    ASSERT_EQ(m_script.infos.size(), 2u);
    // Segment 0: the departure direction; segment 1 continues against the digitised direction
    // after an inverse link (car).
    EXPECT_EQ(m_script.infos[0].segment, 0);
    EXPECT_EQ(m_script.infos[0].direction, 2);
    EXPECT_EQ(m_script.infos[0].avoidance, 3u);
    // The count includes the main route, so it is 1 when no alternative is requested.
    EXPECT_EQ(m_script.infos[0].routes, 1u);
    EXPECT_EQ(m_script.infos[1].segment, 1);
    EXPECT_EQ(m_script.infos[1].direction, 2);
    EXPECT_EQ(m_script.infos[1].avoidance, 1u);
    // The easing from 3 to 1 holds only during the later segment; the caller's preferences come
    // back unchanged.
    EXPECT_EQ(Prefs().GetTrafficAvoidance(), 3u);
}

TEST_F(RegularModuleTest, AccessDirectionOfALaterSegment)
{
    // Without apply, avoid is ignored and the mode decides: modes 0, 1 and 3 go on as the last
    // link ran, 1 after a forward link and 2 after an inverse one, while 2, 4 and 7 give 0. With
    // apply, avoid alone decides, so modes 2 and 4 get a direction too.
    const struct {
        bool apply, avoid;
        int mode;
        bool lastInverse;
        int expected;
    } cases[] = {
        {false, false, 0, false, 1}, {false, false, 0, true, 2}, {false, false, 1, true, 2},
        {false, false, 3, false, 1}, {false, true, 2, true, 0},  {false, false, 4, true, 0},
        {false, false, 7, true, 0},  {true, false, 0, true, 0},  {true, true, 2, true, 2},
        {true, true, 4, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.apply) + "/" + std::to_string(c.avoid) + " mode " + std::to_string(c.mode) +
                     (c.lastInverse ? " inverse" : " forward"));
        Prefs().m_applyAvoidTurnAroundForWaypoints = c.apply;
        Prefs().m_avoidTurnAround = c.avoid;
        Prefs().m_transportMode = qor::ERouteTransportMode(c.mode);
        // A route with a single link is enough, because the direction follows from the link the
        // route ends with.
        CBaseRoute route;
        CRCLink* link = new CRCLink;
        link->m_bInverse = c.lastInverse;
        route.GetRCData()->m_links.push_back(link);
        EXPECT_EQ(int(m_module->ContinuationDirection(route)), c.expected);
    }
}

TEST_F(RegularModuleTest, FailedSegmentsTable)
{
    // Each row scripts one way for a segment to go wrong. In the first row the search fails,
    // fallbacks 0x01 and 0x20 are tried and fail as well, and the following 0 ends the attempts:
    // three searches, with the error 15 of the last one kept. The log prints the fallbacks in
    // decimal, so 0x20 reads 32.
    const struct {
        const char* what;
        std::vector<bool> computes;
        std::vector<uint32> fallbacks;
        int32 computeError;
        bool abort;
        std::vector<Candidate> candidates;
        bool optimal;
        bool ok;
        int32 error;
        size_t searches; // SetInfo calls
        bool retried;
        std::vector<std::string> fallbackLines;
    } cases[] = {
        {"fallbacks run out, the search's error stays", {false, false, false}, {0x01, 0x20}, 15, false, {}, false,
         false, 15, 3, false,
         {"<Routing><CRouteCalculationModule_Regular::CalculateSegment> Fallback solution for isolated graphs 1",
          "<Routing><CRouteCalculationModule_Regular::CalculateSegment> Fallback solution for isolated graphs 32"}},
        {"a fallback finds it", {false, true}, {0x100}, 2, false, {Cand({F(1)})}, false, true, 0, 2, false,
         {"<Routing><CRouteCalculationModule_Regular::CalculateSegment> Fallback solution for isolated graphs 256"}},
        {"nothing set becomes 1", {false}, {}, 0, false, {}, false, false, 1, 1, false, {}},
        {"aborted", {false}, {}, 1, true, {}, false, false, 11, 1, false, {}},
        {"links failed: retried with the shortcut check", {}, {}, 0, false, {Result(2), Cand({F(1)})}, false, true, 0,
         2, true, {}},
        {"links failed with the optimal route: no retry", {}, {}, 0, false, {Result(2)}, true, false, 38, 1, false, {}},
        {"no route", {}, {}, 0, false, {Result(1)}, false, false, 5, 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state per row: routes, error and script positions left by the row before would
        // spoil the counts below.
        TearDown();
        SetUp();
        AddWaypoints(2);
        m_script.computes = c.computes;
        m_script.fallbacks = c.fallbacks;
        m_script.computeError = c.computeError;
        m_script.abortOnCompute = c.abort;
        m_script.candidates = c.candidates;
        Prefs().m_optimalRoute = c.optimal;
        ScopedCaptureLog log;
        EXPECT_EQ(m_module->DoTransition(m_state, nullptr), c.ok);
        EXPECT_EQ(m_state->GetError(), c.error);
        // The progress reaches 100 on failure and abort as well, so whoever waits for it is not
        // left hanging.
        EXPECT_EQ(Progress().GetNumericProgress(), 100.0);
        EXPECT_EQ(Collection().GetRoutes().size(), c.ok ? 1u : 0u);
        // An ASSERT, because back() below needs at least one entry.
        ASSERT_EQ(m_script.infos.size(), c.searches);
        // The last search is the one to look at: the first one runs without the shortcut check,
        // and the retry after result 2 switches it on.
        EXPECT_EQ(m_script.infos.back().shortcut, c.retried);
        EXPECT_EQ(Messages(log, "Retry with UF check").size(), c.retried ? 1u : 0u);
        EXPECT_EQ(Messages(log, "Fallback solution"), c.fallbackLines);
        // Rows without candidates fail in ComputeRoute, and those log the line. Rows whose
        // GetRoute fails have a candidate and end with an error but without this line.
        const bool searchFailed = !c.ok && c.candidates.empty();
        EXPECT_EQ(Messages(log, "Path finding failed").size(), searchFailed ? 1u : 0u);
    }
}

TEST_F(RegularModuleTest, AlternativesKeepOnlyUniqueCandidates)
{
    AddWaypoints(2);
    // Two alternatives and the main route make the 3 routes that the search is asked for.
    Prefs().m_numberOfRequestedAlternativeRoutes = 2;
    // The second candidate shares all but 40 m with the main route; the third leaves it for 300 m.
    m_script.minUnique = 100;
    m_script.candidates = {Cand({F(1), F(2), F(3), F(4)}), Cand({F(1), F(2), F(9, 40), F(4)}),
                           Cand({F(1), F(7, 150), F(8, 150), F(4)})};
    ScopedCaptureLog log(2);
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_script.infos[0].routes, 3u);
    // The fourth request finds the script empty, so the calculation ends with one alternative
    // instead of the two requested, and still succeeds.
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    EXPECT_EQ(LinksOf(1), (std::vector<std::pair<uint64, bool>>{{1, false}, {7, false}, {8, false}, {4, false}}));
    EXPECT_EQ(RouteAt(0).GetLinkUniqueUUID(), 0u);
    // Links 7 and 8 are both the alternative's own; 8 is the one expected to identify it. The main
    // route has no such link and keeps 0.
    EXPECT_EQ(RouteAt(1).GetLinkUniqueUUID(), 8u);
    EXPECT_EQ(m_script.journal, (std::vector<std::string>{"optimal", "next", "next", "accept", "next"}));
    const std::vector<std::string> lines = Messages(log, "Alt path gen");
    ASSERT_EQ(lines.size(), 1u);
    // Three tries are the three "next" requests in the journal, the last one without a route
    // included. The optimal request is not among them.
    EXPECT_NE(lines[0].find("UF hit ratio 0%, tries: 3"), std::string::npos) << lines[0];
}

// With a requested link the module goes through candidates until one carries that link in the
// wanted direction. If none does, it falls back to the ordinary calculation.
TEST_F(RegularModuleTest, ARequestedLinkFoundFromTheBack)
{
    const uint64 kWanted = 8;
    const struct {
        const char* what;
        std::vector<Candidate> candidates;
        std::vector<std::pair<uint64, bool>> expected;
        uint64 unique;
        std::vector<std::string> journal;
        int tries;
    } cases[] = {
        {"the third counted candidate carries it",
         {Cand({F(1), F(2), F(3)}, 100),
          // not unique: dropped, not counted
          Cand({F(1), F(2), F(3)}, 110),
          // unique, without the link
          Cand({F(1), F(6, 300), F(3)}, 120),
          // carries the link, but costs 61 s over the optimal route's 100: dropped, not counted
          Cand({F(1), F(7, 300), F(8, 300)}, 161),
          // carries it inverse first, then the wanted way nearer the end
          Cand({F(1), R(8, 300), F(5, 300), F(8, 300), F(3)}, 150)},
         {{1, false}, {8, true}, {5, false}, {8, false}, {3, false}},
         kWanted,
         {"optimal", "accept", "next", "next", "accept", "next", "next"},
         5},
        {"no candidate carries it: the main route and its alternatives",
         {Cand({F(1), F(2), F(3)}, 100), Cand({F(1), F(6, 300), F(3)}, 120), Cand({F(1), F(7, 300), F(3)}, 130),
          Cand({F(1), F(2), F(3)}, 100)},
         {{1, false}, {2, false}, {3, false}},
         0,
         {"optimal", "accept", "next", "accept", "next", "accept", "optimal"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AddWaypoints(2);
        Prefs().m_requestedLinkUUID = kWanted;
        Prefs().m_requestedLinkInverse = false;
        // Candidates may cost up to 60 s more than the optimal route. Against 100 s, the one with
        // 161 is dropped although it carries the link, and the one with 150 is taken.
        Prefs().m_maxCostDiffFromOptimal = 60;
        m_script.candidates = c.candidates;
        ScopedCaptureLog log(2);
        ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
        // The search is asked for 3 routes although the test requests no alternatives, which
        // matches the three counted candidates in the rows.
        EXPECT_EQ(m_script.infos[0].routes, 3u);
        ASSERT_EQ(Collection().GetRoutes().size(), 1u);
        EXPECT_EQ(LinksOf(0), c.expected);
        EXPECT_EQ(RouteAt(0).GetLinkUniqueUUID(), c.unique);
        // The limit is noted on the route only if the requested link was found; after the fallback
        // to the main route it stays 0.
        EXPECT_EQ(RouteAt(0).GetMaxCostDiffFromOptimal(), c.unique ? 60u : 0u);
        // In the first row, candidates 2 and 4 are followed by no "accept" because they were
        // dropped, and the winner ends the loop without one. In the second row, three accepted
        // candidates lack the link, and the last "optimal" starts the ordinary calculation anew.
        EXPECT_EQ(m_script.journal, c.journal);
        const std::vector<std::string> spec = Messages(log, "Spec path gen");
        // The line is logged only when the link was found, so 0 tries in the table means that no
        // line is expected.
        ASSERT_EQ(spec.size(), c.tries ? 1u : 0u);
        if (c.tries) {
            EXPECT_NE(spec[0].find("tries: " + std::to_string(c.tries)), std::string::npos) << spec[0];
        }
    }
}

TEST_F(RegularModuleTest, SimplifiedAlgorithmBeyondTheModesLimitKeepsOneAlternative)
{
    // Used just for building the table, before the loop tears the fixture down for the first time.
    // Taking the limits from the parameters keeps the rows right if the configured values change.
    const IRoutingParameters& params = *m_params;
    const struct {
        int mode;
        uint32 limitKm;
        int algorithm;
        uint32 metres;
        unsigned expected;
    } cases[] = {
        {0, params.GetCarParams().m_altLimits.m_maxRouteLengthKm, 1, 1000, 1},
        {1, params.GetCarParams().m_altLimits.m_maxRouteLengthKm, 1, 1000, 1},
        {2, params.GetPedestrianParams().m_altLimits.m_maxRouteLengthKm, 1, 1000, 1},
        {3, params.GetBikeParams().m_altLimits.m_maxRouteLengthKm, 1, 1000, 1},
        // Whole kilometres: just below the next one is still the limit.
        {0, params.GetCarParams().m_altLimits.m_maxRouteLengthKm, 1, 999, 3},
        {0, params.GetCarParams().m_altLimits.m_maxRouteLengthKm, 0, 1000, 3},
        {4, params.GetCarParams().m_altLimits.m_maxRouteLengthKm, 1, 1000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " algorithm " + std::to_string(c.algorithm));
        TearDown();
        SetUp();
        AddWaypoints(2);
        Prefs().m_transportMode = qor::ERouteTransportMode(c.mode);
        Prefs().m_pathAlgorithm = qor::ERoutePathAlgorithm(c.algorithm);
        Prefs().m_numberOfRequestedAlternativeRoutes = 3;
        // The main route's length decides: limit plus 1000 m is one whole kilometre beyond and
        // cuts the request to 1, while limit plus 999 m still counts as the limit and leaves 3.
        m_script.candidates = {Cand({F(1, c.limitKm * 1000 + c.metres)})};
        ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
        // The module writes the reduced number back into the preferences, so that is where the
        // test reads it. No second candidate is needed.
        EXPECT_EQ(Prefs().GetNumberOfRequestedAlternativeRoutes(), c.expected);
    }
}

TEST_F(RegularModuleTest, LaterSegmentsWithAlternativesRequestedAssertAndGoOn)
{
    AddWaypoints(3);
    Prefs().m_numberOfRequestedAlternativeRoutes = 1;
    // The first segment takes the main route and its alternative, so the third candidate is left
    // for the second segment.
    m_script.candidates = {Cand({F(1), F(2), F(3)}), Cand({F(1), F(7, 300), F(3)}), Cand({F(4)})};
    ScopedCaptureLog log;
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    // The assertion is logged and does not stop the calculation, which still returns success.
    EXPECT_EQ(AssertionLines(log), (std::vector<std::string>{"CRouteCalculationModule_Regular::CalculateSegment|"
                                                             "pPreferences->GetNumberOfRequestedAlternativeRoutes() == 0"}));
    // The later segment goes on the collection's last route, here the alternative.
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    EXPECT_EQ(LinksOf(0), (std::vector<std::pair<uint64, bool>>{{1, false}, {2, false}, {3, false}}));
    EXPECT_EQ(LinksOf(1), (std::vector<std::pair<uint64, bool>>{{1, false}, {7, false}, {3, false}, {4, false}}));
}

TEST_F(RegularModuleTest, BetterRouteFilters)
{
    // The new route: 3 links, 300 m, 500 s with 20 s of delay.
    const std::vector<L> links = {F(11), R(12), F(13)};
    // The same links as the scripted route, so the checksum comes from the module's own function
    // and no number has to be written into the table.
    CBaseRoute probe;
    for (const L& l : links) {
        CRCLink* link = new CRCLink;
        link->m_uuid = l.id;
        link->m_bInverse = l.inverse;
        probe.GetRCData()->m_links.push_back(link);
    }
    const uint32 crc = uint32(probe.GetCRCFilter());
    // The rows use 0 to leave the checksum filter off, so with a checksum of 0 the "identical"
    // rows would test nothing.
    ASSERT_NE(crc, 0u);
    // A time of 0 leaves out the traffic comparison. The identity check needs checksum, link count
    // and length to agree, the length within less than 10 m: 309 against 300 is identical, 310 is
    // not. Without a traffic helper neither filter applies, so that row passes despite matching
    // values.
    const struct {
        const char* what;
        bool traffic;
        uint32 time, delay;
        uint32 crc, count, distance;
        bool ok;
        int32 error;
        const char* line;
    } cases[] = {
        {"no filter", true, 0, 0, 0, 0, 0, true, 0, nullptr},
        {"no traffic service", false, 300, 0, crc, 3, 300, true, 0, nullptr},
        {"a gain beyond G", true, 700, 0, 0, 0, 0, true, 0, nullptr},
        {"no gain", true, 510, 10, 0, 0, 0, false, 1,
         "<Routing><CRouteCalculationModule_Regular::ApplyBetterRouteFilters> Better route rejected: time diff 0"},
        {"a small gain with delay", true, 530, 0, 0, 0, 0, false, 1,
         "<Routing><CRouteCalculationModule_Regular::ApplyBetterRouteFilters> Better route rejected: time diff 10"},
        {"unknown current delay", true, 100, 0xFFFFFFFF, 0, 0, 0, true, 0, nullptr},
        {"identical", true, 0, 0, crc, 3, 309, false, 9,
         "<Routing><CRouteCalculationModule_Regular::ApplyBetterRouteFilters> Better route rejected: identical with "
         "previous"},
        {"10 m longer is another route", true, 0, 0, crc, 3, 310, true, 0, nullptr},
        {"another link count", true, 0, 0, crc, 4, 300, true, 0, nullptr},
        {"another checksum", true, 0, 0, crc ^ 1, 3, 300, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AddWaypoints(2);
        // New for each row, so its call count starts at 0.
        RuleTraffic traffic;
        if (c.traffic)
            m_state->m_pTrafficHelper = &traffic;
        Prefs().m_routeTravelTimeFilter = c.time;
        Prefs().m_routeDelayFilter = c.delay;
        Prefs().m_crcFilter = c.crc;
        Prefs().m_linkCountFilter = c.count;
        Prefs().m_distanceFilter = c.distance;
        Candidate route = Cand(links, 500);
        route.delay = 20;
        m_script.candidates = {route};
        ScopedCaptureLog log;
        EXPECT_EQ(m_module->DoTransition(m_state, nullptr), c.ok);
        EXPECT_EQ(m_state->GetError(), c.error);
        EXPECT_EQ(Messages(log, "Better route rejected"),
                  c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        // One comparison at most, and only with both a traffic helper and a travel time to compare
        // with.
        EXPECT_EQ(traffic.calls, c.traffic && c.time ? 1 : 0);
    }
}

TEST_F(RegularModuleTest, TravelTimeFilterOverSeveralRoutesAsserts)
{
    AddWaypoints(2);
    RuleTraffic traffic;
    m_state->m_pTrafficHelper = &traffic;
    Prefs().m_routeTravelTimeFilter = 1000;
    Prefs().m_numberOfRequestedAlternativeRoutes = 1;
    m_script.candidates = {Cand({F(1)}, 100), Cand({F(7, 400)}, 200)};
    ScopedCaptureLog log;
    // The time filter is meant for a single route. With two routes collected, the module logs the
    // assertion and still returns success.
    EXPECT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(AssertionLines(log), (std::vector<std::string>{"CRouteCalculationModule_Regular::ApplyBetterRouteFilters|"
                                                             "pRouteCollection->GetRoutes().size() == 1"}));
}

TEST_F(RegularModuleTest, WithoutRoutesFiltersAndHeaderLeaveTheCollectionAlone)
{
    // One waypoint: nothing is computed, yet every filter and a header are asked for.
    AddWaypoints(1);
    RuleTraffic traffic;
    m_state->m_pTrafficHelper = &traffic;
    Prefs().m_routeTravelTimeFilter = 100;
    Prefs().m_crcFilter = 1;
    Prefs().m_headerLinks = pz::make_shared<TRouteHeaderLinks>();
    // The key of link a in its forward direction: the low word is shifted by one and the lowest
    // bit, left at 0, stands for the direction.
    Prefs().m_headerLinks->push_back({(Id("a") & 0xFFFFFFFF00000000ull) | (uint32(Id("a")) << 1), 0});
    EXPECT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_TRUE(Collection().GetRoutes().empty());
    // The helper is set and a time is given, so it is the empty collection that keeps the
    // comparison from being made.
    EXPECT_EQ(traffic.calls, 0);
    EXPECT_TRUE(m_script.infos.empty());
}

TEST_F(RegularModuleTest, ARerouteComputesOneSegmentAndMerges)
{
    AddWaypoints(3);
    // New route a, b, d; the old one joins at b, from where recalculation is allowed.
    m_script.candidates = {Cand({F(Id("a")), F(Id("b")), F(Id("d"))}), Cand({F(99)})};
    TOrigRouteData orig;
    // The old route carries on from b, and both of its links allow recalculation there.
    for (const char* name : {"b", "d"}) {
        TOrigRouteData::TRouteLink link;
        link.m_linkId = Id(name);
        link.m_flags = TOrigRouteData::TRouteLink::kFlagRecalculationAllowed;
        orig.m_links.push_back(link);
    }
    ASSERT_TRUE(m_module->DoTransition(m_state, &orig));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_script.infos.size(), 1u);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    // The new route is cut after b, where it meets the old one, so its own d is gone from the
    // result.
    EXPECT_EQ(LinksOf(0), (std::vector<std::pair<uint64, bool>>{{Id("a"), false}, {Id("b"), false}}));
    EXPECT_EQ(Wpt(1).GetLinkUUID(), Id("b"));
    EXPECT_EQ(Progress().GetNumericProgress(), 100.0);
}

// ---- The route header, on the ladder town's records and shapes ----

class RouteHeaderTest : public RegularModuleTest {
protected:
    // The header key of a link: the high word, the low word shifted left, the direction bit.
    uint64 Key(const char* name, bool inverse) const
    {
        // Example: tile 77 with link 5 has the low word 5, which becomes 10 forward and 11
        // inverse; the high word stays 77.
        const uint64 id = Id(name);
        return (id & 0xFFFFFFFF00000000ull) | (uint64(uint32(id)) << 1) | (inverse ? 1u : 0u);
    }
    void Header(const std::vector<std::pair<uint64, uint32>>& entries)
    {
        // A new list replaces any earlier one. The second number of an entry is expected as the
        // turn cost of the inserted link.
        Prefs().m_headerLinks = pz::make_shared<TRouteHeaderLinks>();
        for (const auto& e : entries)
            Prefs().m_headerLinks->push_back({e.first, e.second});
    }
    // The route: b from 40 % of its length (waypoint 0 there), then d.
    void Run()
    {
        AddWaypoints(2);
        // A heading no link here would give, so that a test can see whether the header replaced
        // it.
        Wpt(0).SetHeadingOnLink(12.0);
        // Link b is entered with 120 m, a part of its 200 m. Once header links stand before it, it
        // is travelled from its start and has to count in full.
        m_script.candidates = {Cand({F(Id("b"), 120), F(Id("d"))})};
        ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
        EXPECT_EQ(m_state->GetError(), 0);
    }
    CRCLink& Link(size_t i) { return static_cast<CRCLink&>(*RouteAt(0).GetRCData()->m_links[i]); }
};

TEST_F(RouteHeaderTest, HeaderLinksGoBeforeTheRouteAndTheDepartureMovesToTheirStart)
{
    // a runs east along one row: its first point is the start of travel, its last the start
    // against it.
    const struct {
        bool inverse;
        double position;
        double heading; // compass degrees in travel direction
    } cases[] = {
        {false, 0.0, 90.0},
        {true, 1.0, -90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inverse ? "inverse" : "forward");
        TearDown();
        SetUp();
        // a, then c beside b: the header runs to the route's first link.
        Header({{Key("a", c.inverse), 7}, {Key("c", false), 3}});
        ScopedCaptureLog log;
        Run();
        EXPECT_TRUE(Messages(log, "AppendHeaderToRoute").empty());
        // Two header links and the two of the route.
        ASSERT_EQ(RouteAt(0).GetRCData()->m_links.size(), 4u);
        EXPECT_EQ(Link(0).GetUUID(), Id("a"));
        EXPECT_EQ(Link(0).GetInverse(), c.inverse);
        EXPECT_EQ(Link(0).GetTurnCost(), 7);
        EXPECT_EQ(Link(0).GetLengthM(), 100u);
        // The speed is kept in metres per second, so 50 km/h is expected as 50 / 3.6, about 13.9.
        EXPECT_DOUBLE_EQ(Link(0).GetSpeedMS(), 50 / 3.6);
        EXPECT_EQ(Link(0).GetWaypointIndex(), 0);
        EXPECT_EQ(Link(1).GetUUID(), Id("c"));
        EXPECT_EQ(Link(1).GetTurnCost(), 3);
        EXPECT_EQ(Link(1).GetLengthM(), 300u);
        EXPECT_EQ(Link(1).GetWaypointIndex(), IRCLink::kNoWaypoint);
        // The old first link: no waypoint, its whole length.
        EXPECT_EQ(Link(2).GetUUID(), Id("b"));
        EXPECT_EQ(Link(2).GetWaypointIndex(), IRCLink::kNoWaypoint);
        EXPECT_EQ(Link(2).GetLengthM(), 200u);

        DBReader::TLinkAllDataEx shape(m_pTools->GetReaderPtr());
        // The link id is passed in two parts, the low word as the link and the high word as its
        // tile.
        ASSERT_TRUE(m_pTools->GetLinkDrawData(uint32(Id("a")), &shape, uint32(Id("a") >> 32), 0x402));
        ASSERT_EQ(shape.m_nNumPoints, 2);
        // Travelling a inverse begins at its last point, so the departure moves there, at position
        // 1 of the link.
        const pz::Vec2<int> point = shape.m_pPoints[c.inverse ? 1 : 0];
        const CRouteWaypoint& wp = Wpt(0);
        EXPECT_EQ(wp.GetLinkUUID(), Id("a"));
        EXPECT_EQ(wp.GetPositionOnLink(), c.position);
        for (const ICoordinate* co : {&wp.GetCoordinate(), &wp.GetCoordinateOnLink()}) {
            // Shape points are whole numbers with 3200000 units to the degree.
            EXPECT_DOUBLE_EQ(co->GetLongitude(), point.x / 3200000.0);
            EXPECT_DOUBLE_EQ(co->GetLatitude(), point.y / 3200000.0);
        }
        // The remainder makes equal headings match however they are written: 270 against -90
        // differs by 360, which leaves 0.
        EXPECT_NEAR(std::remainder(wp.GetHeadingOnLink() - c.heading, 360.0), 0.0, 0.5);
        EXPECT_TRUE(wp.m_headingAdjusted);
    }
}

TEST_F(RouteHeaderTest, AnUnreadableLinkLeavesRouteAndDepartureAsTheyWere)
{
    // The unreadable link in the header's middle, at its front, or the route's own first link.
    const uint64 bogus = (uint64(77) << 32) | (uint64(5) << 1);
    // Inserting the header is all or nothing: one link that cannot be read, wherever it stands,
    // leaves the route without any header link, even if the others are readable.
    const struct {
        const char* what;
        std::vector<std::pair<uint64, uint32>> header;
        bool oldFirstUnreadable;
    } cases[] = {
        {"a middle entry", {{Key("a", false), 0}, {bogus, 0}, {Key("c", false), 0}}, false},
        {"the first entry", {{bogus, 0}, {Key("c", false), 0}}, false},
        {"the route's first link", {{Key("a", false), 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Header(c.header);
        AddWaypoints(2);
        Wpt(0).SetHeadingOnLink(12.0);
        // This is a plain link id as a route holds it, not a header key, so the low word is not
        // shifted.
        const uint64 first = c.oldFirstUnreadable ? (uint64(77) << 32) | 9 : Id("b");
        m_script.candidates = {Cand({F(first, 120), F(Id("d"))})};
        // A copy taken before the calculation, since the module works on the waypoint itself.
        const CRouteWaypoint before = Wpt(0);
        ScopedCaptureLog log;
        // A header that cannot be added is logged but does not fail the calculation; the route
        // without it is still a valid result.
        ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
        EXPECT_EQ(m_state->GetError(), 0);
        EXPECT_EQ(Messages(log, "AppendHeaderToRoute fails !"),
                  (std::vector<std::string>{"<Routing><CRouteCalculationModule_Regular::DoTransition> "
                                            "AppendHeaderToRoute fails !"}));
        EXPECT_EQ(LinksOf(0), (std::vector<std::pair<uint64, bool>>{{first, false}, {Id("d"), false}}));
        // Still the partial length, as no header link was put before it.
        EXPECT_EQ(Link(0).GetLengthM(), 120u);
        EXPECT_EQ(Wpt(0).GetLinkUUID(), before.GetLinkUUID());
        EXPECT_EQ(Wpt(0).GetPositionOnLink(), before.GetPositionOnLink());
        EXPECT_EQ(Wpt(0).GetHeadingOnLink(), 12.0);
        EXPECT_EQ(Wpt(0).GetCoordinate().GetLatitude(), before.GetCoordinate().GetLatitude());
        EXPECT_FALSE(Wpt(0).m_headingAdjusted);
    }
}

// ---- The external service, answered by the loopback server on the answers' small map ----

class RegularExternalTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        DijkstraTest::SetUp();
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        // The server has to run before its address is read for the preferences below.
        ASSERT_TRUE(m_server.Start());
        m_script = Script();
        m_state = TRouteStateVector::Produce(m_Toolbox.m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        Prefs().m_pathAlgorithm = qor::ERoutePathAlgorithm_External;
        Prefs().m_chServerURL = pz::StringA(m_server.Url("").c_str());
        m_module.reset(new ScriptedRegular(m_script));
        ASSERT_TRUE(m_module->Init(m_state));
    }
    void TearDown() override
    {
        // Opened before the server stops, so that a handler still held in the gate can return and
        // does not hold up the shutdown.
        m_gate.Open();
        m_server.Stop();
        m_module.reset();
        m_state.reset();
        m_Toolbox.Close();
        DijkstraTest::TearDown();
    }
    std::string MapJson() const override { return ExternalRouteMapJson(); }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    // Waypoints at tile units along y = 10000, on no link.
    void AddWaypoints(const std::vector<int>& xs)
    {
        for (int x : xs) {
            pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
            CCoordinate c;
            c.AssignN(ExternalRoutePoint(x, 10000));
            wp->SetCoordinate(c);
            m_state->m_pWaypoints->GetWaypoints().push_back(wp);
        }
    }
    static std::string Along(int x0, int x1, int y = 10000)
    {
        return ExternalRoutePath(ExternalRouteAlong({x0, y}, {x1, y}));
    }
    std::vector<uint64> LinksOf(size_t i)
    {
        std::vector<uint64> out;
        for (const IRCLink* l : static_cast<CBaseRoute&>(*Collection().GetRoutes()[i]).GetRCData()->m_links)
            out.push_back(l->GetUUID());
        return out;
    }

    CustomizationToolbox m_Toolbox;
    HttpTestServer m_server;
    Gate m_gate;
    // Atomic, because it is counted in the handler, outside the test's own thread.
    std::atomic<int> m_legs{0};
    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<ScriptedRegular> m_module;
};

TEST_F(RegularExternalTest, TwoWaypointsTakeEveryRouteOfTheAnswer)
{
    Prefs().m_numberOfRequestedAlternativeRoutes = 1;
    m_server.Reply("/route/", 200, ExternalRouteAnswer({Along(500, 29500), Along(1000, 29000, 30000)}), {},
                   "application/json");
    AddWaypoints({500, 29500});
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_server.RequestCount(), 1u);
    // No search was prepared: a usable answer replaces the internal calculation completely.
    EXPECT_TRUE(m_script.infos.empty());
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    EXPECT_EQ(LinksOf(0), (std::vector<uint64>{Id("w1"), Id("w2"), Id("w3")}));
    EXPECT_EQ(LinksOf(1), (std::vector<uint64>{Id("n1"), Id("n1")}));
}

TEST_F(RegularExternalTest, LaterSegmentsExtendTheFirstRouteAndARerouteIsNotCut)
{
    // One answer per leg, in the order the legs are asked.
    m_server.Handle("/route/", [this](const httplib::Request&, httplib::Response& res) {
        // The counter is read before it is raised, so the first request sees 0 and gets the first
        // leg.
        const bool first = m_legs++ == 0;
        res.set_content(ExternalRouteAnswer({first ? Along(500, 14500) : Along(15500, 29500)}), "application/json");
    });
    AddWaypoints({500, 15000, 29500});
    // With the internal search, such an old route stops the calculation after one segment and cuts
    // the result at w2. Here both legs are still asked for and nothing is cut.
    TOrigRouteData orig;
    TOrigRouteData::TRouteLink link;
    link.m_linkId = Id("w2");
    link.m_flags = TOrigRouteData::TRouteLink::kFlagRecalculationAllowed;
    orig.m_links.push_back(link);
    ASSERT_TRUE(m_module->DoTransition(m_state, &orig));
    EXPECT_EQ(m_server.RequestCount(), 2u);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    // Link w2 appears twice, since the first leg ends on it and the second begins on it, and the
    // two pieces are not joined.
    EXPECT_EQ(LinksOf(0), (std::vector<uint64>{Id("w1"), Id("w2"), Id("w2"), Id("w3")}));
}

TEST_F(RegularExternalTest, AnUnusableAnswerComputesTheSegmentInternally)
{
    m_server.Reply("/route/", 404, "");
    AddWaypoints({500, 29500});
    m_script.candidates = {Cand({F(Id("w1")), F(Id("w2"))})};
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_server.RequestCount(), 1u);
    // One request and then one search: the 404 is not asked again, and the route comes from the
    // script.
    EXPECT_EQ(m_script.infos.size(), 1u);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u);
    EXPECT_EQ(LinksOf(0), (std::vector<uint64>{Id("w1"), Id("w2")}));
}

TEST_F(RegularExternalTest, AnAbortEndsTheWaitForAStalledService)
{
    m_server.Handle("/route/", [this](const httplib::Request&, httplib::Response& res) {
        // Holds the answer back until the gate opens in TearDown, so within the test the service
        // stays silent.
        m_gate.Pass();
        res.status = 503;
    });
    AddWaypoints({500, 29500});
    // The internal search then finds the abort.
    m_script.computes = {false};
    CRouteProgressData& progress = *m_state->GetProgress();
    std::thread raiser([&] {
        // Waits until the request has reached the server, at most 1000 times 5 ms, so that the
        // abort falls into the wait for the answer and not before it.
        for (int i = 0; i < 1000 && m_gate.Arrived() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        progress.AbortOperation();
    });
    const auto t0 = std::chrono::steady_clock::now();
    // An EXPECT and not an ASSERT: leaving the test here with the thread not joined would end the
    // whole program.
    EXPECT_FALSE(m_module->DoTransition(m_state, nullptr));
    raiser.join();
    // The limit lies above the 5 s the raiser may wait at most, so it fails only if the module
    // goes on waiting after the abort.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(m_gate.Arrived(), 1);
    EXPECT_EQ(m_state->GetError(), 11);
    EXPECT_EQ(progress.GetNumericProgress(), 100.0);
}

// ---- Whole routes on road network grids, beside Boost.Graph's Dijkstra ----

class RegularGridTest : public RoadNetSearchTest {
protected:
    void SetUp() override
    {
        RoadNetSearchTest::SetUp();
        Open(PlainGrid(12, 12, 21));
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        // The reference prices every link with the evaluator of the module's own preferences.
        CRoutingDijkstra probe;
        // The probe is prepared but computes nothing. It is needed for its link evaluator, so that
        // reference and module price links by the same rules.
        ASSERT_TRUE(probe.SetInfo(&m_start, &m_dest, m_state->m_pPreferences.get(), &m_collection, m_pTools.get(),
                                  m_progressInfo, nullptr, nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0,
                                  false));
        m_oracle.reset(new RoadNetOracle(Net(), m_graph, *probe.GetLinkEval()));
    }
    void TearDown() override
    {
        m_state.reset();
        RoadNetSearchTest::TearDown();
    }
    uint32_t V(const IRCLink& link) const
    {
        uint32_t v = 0;
        SEdgeDirID id;
        id.m_tileId = uint32(link.GetUUID() >> 32);
        // The direction bit is set for forward travel, the opposite sense of the link's inverse
        // flag. The two directions of a link are separate vertices.
        id.m_linkDir = uint32(link.GetUUID()) | (link.GetInverse() ? 0 : SEdgeDirID::kDirBit);
        // An unknown link fails the test here, and V then returns 0 so that the caller can go on.
        EXPECT_TRUE(Vertex(id, v));
        return v;
    }
    // Boost's cheapest cost from (link, position) to (link, position), the first leg from either
    // direction of its link, a later one on from the direction the leg before arrived in.
    uint64_t Expected(const std::vector<std::pair<uint32_t, double>>& stops)
    {
        uint64_t total = 0;
        // The first leg may leave in either direction, so both directions of the start link are
        // offered as sources.
        RoadNetOracle::TEnds sources = StartEnds(stops[0].first, stops[0].second);
        for (size_t i = 1; i < stops.size(); ++i) {
            RoadNetOracle::TEnds targets;
            for (bool forward : {true, false}) {
                const uint32_t v = roadnet::TEdgeGraph::Vertex(stops[i].first, forward);
                // Arriving in either direction is allowed, each priced up to the stop's position
                // on the link.
                targets.emplace_back(v, m_oracle->DestinationCost(v, stops[i].second));
            }
            std::vector<uint32_t> path;
            const uint64_t cost = m_oracle->Cheapest(sources, targets, &path);
            // The check for an empty path also protects path.back() below.
            if (cost == RoadNetOracle::kUnreachable || path.empty())
                return RoadNetOracle::kUnreachable;
            total += cost;
            // The next leg starts in the one direction the last leg arrived in. Legs are solved
            // one after the other, as the module does, so the sum need not be the cheapest over
            // all legs together.
            sources = {{path.back(), m_oracle->StartCost(path.back(), stops[i].second)}};
        }
        return total;
    }
    // The route's cost priced by the reference.
    uint64_t Priced(const CBaseRoute& route, const std::vector<std::pair<uint32_t, double>>& stops)
    {
        std::vector<uint32_t> path;
        for (const IRCLink* link : route.GetRCData()->m_links)
            path.push_back(V(*link));
        // The stops' positions go along because the links at the stops are travelled only in part.
        std::vector<double> positions;
        for (const auto& s : stops)
            positions.push_back(s.second);
        return m_oracle->PathCost(path, positions);
    }

    pz::shared_ptr<TRouteStateVector> m_state;
};

TEST_F(RegularGridTest, TwoAndThreeWaypointsCostWhatBoostsDijkstraFinds)
{
    const uint32_t n = uint32_t(Net().links.size());
    // Links are picked by fractions of their number, so the rows reach across the grid. Two rows
    // have one leg and two have a second leg that continues from an arrival direction.
    const std::vector<std::vector<std::pair<uint32_t, double>>> requests = {
        {{0, 0.3}, {n - 1, 0.6}},
        {{n / 3, 0.8}, {2 * n / 3, 0.2}},
        {{0, 0.5}, {n / 2, 0.5}, {n - 3, 0.4}},
        {{n - 5, 0.5}, {n / 4, 0.7}, {7, 0.5}},
    };
    for (const auto& stops : requests) {
        SCOPED_TRACE(std::to_string(stops.size()) + " waypoints from " + Net().links[stops[0].first].name);
        const uint64_t expected = Expected(stops);
        // Without a path in the reference there would be no cost to compare with.
        ASSERT_NE(expected, RoadNetOracle::kUnreachable);
        // The rows share one state, so the stops of the row before have to go first.
        m_state->m_pWaypoints->GetWaypoints().clear();
        for (const auto& s : stops) {
            pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
            PlaceOn(*wp, s.first, s.second);
            m_state->m_pWaypoints->GetWaypoints().push_back(wp);
        }
        // The module itself this time, with its own graph search instead of the script.
        CRouteCalculationModule_Regular module;
        ASSERT_TRUE(module.Init(m_state));
        ASSERT_TRUE(module.DoTransition(m_state, nullptr));
        EXPECT_EQ(m_state->GetError(), 0);
        ASSERT_EQ(m_state->GetRouteCollection()->GetRoutes().size(), 1u);
        const CBaseRoute& route = static_cast<const CBaseRoute&>(*m_state->GetRouteCollection()->GetRoutes()[0]);
        // Costs are compared and not links, since two different routes may be equally cheap and
        // both right.
        EXPECT_EQ(Priced(route, stops), expected);
    }
}

} // namespace RouteCalculationModuleRegular_test
} // namespace qortest

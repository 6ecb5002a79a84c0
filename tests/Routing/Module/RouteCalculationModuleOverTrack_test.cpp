// The over-track module over a scripted graph search: which segments follow their part's
// favourites, the access direction, custom geometry from the track, the seam clean-up in both
// variants and recalculations.
#include <Routing/Module/RouteCalculationModule_OverTrack.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteFavLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/CaptureLog.h"
#include "support/DescribedRouteFakes.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace RouteCalculationModuleOverTrack_test {

// Stands both for a link that reaches no waypoint and for a waypoint that has no track part.
constexpr int kNo = -1;

// One calculation link: id, inverse, metres, waypoint index, turn cost.
struct L {
    uint64 id;
    bool inverse;
    uint32 length;
    int waypoint;
    int32 turn;
};
// F drives a link forward and R inversely: F(1, 50, 1, 3) is link 1 forward, 50 m long, reaching
// waypoint 1, with turn cost 3.
L F(uint64 id, uint32 length = 100, int waypoint = kNo, int32 turn = 0) { return {id, false, length, waypoint, turn}; }
L R(uint64 id, uint32 length = 100, int waypoint = kNo, int32 turn = 0) { return {id, true, length, waypoint, turn}; }

CRCLink* MakeLink(const L& l)
{
    // The caller owns the returned link; the helpers here put it straight into a route's link
    // list.
    CRCLink* link = new CRCLink;
    link->m_uuid = l.id;
    link->m_bInverse = l.inverse;
    link->m_nLengthM = l.length;
    // The negative marker is translated by hand, since casting -1 would rest on whatever number
    // the cast happens to give.
    link->m_nWaypointIndex = l.waypoint < 0 ? IRCLink::kNoWaypoint : uint16(l.waypoint);
    link->m_nTurnCost = l.turn;
    return link;
}

// "id(F|R):length:waypoint:turn" per link.
std::vector<std::string> Describe(const pz::deque<IRCLink*>& links)
{
    // Link 1 forward with 120 m, no waypoint and turn cost 4 reads "1F:120:-1:4". The waypoint
    // index is read only when the link has one, and is shown as -1 otherwise.
    std::vector<std::string> out;
    for (const IRCLink* l : links)
        out.push_back(std::to_string(l->GetUUID()) + (l->GetInverse() ? "R:" : "F:") + std::to_string(l->GetLengthM()) +
                      ":" + std::to_string(l->HasWaypoint() ? int(l->GetWaypointIndex()) : kNo) + ":" +
                      std::to_string(l->GetTurnCost()));
    return out;
}

// What the scripted search does and what it was asked.
struct Script {
    std::vector<bool> computes;          // per Compute*; true once run out
    std::vector<uint32> fallbacks;       // per GetNextFallbackMethods; 0 once run out
    std::vector<std::vector<L>> routes;  // per GetRoute; result 1 once run out
    std::vector<uint32> results;         // per GetRoute, before the links; 0 once run out
    // Written to the collection only by a Compute that fails; 0 leaves the error unset, so that
    // the module has to supply one itself.
    int32 computeError = 0;
    bool abortOnCompute = false;
    // The positions live in the script and not in the search, because each search object the
    // module asks for shares this script and has to carry on where the last one stopped.
    size_t nextCompute = 0, nextFallback = 0, nextRoute = 0;
    struct Info {
        int segment;
        unsigned routes;
        int direction;
        uint32 fallback;
        bool overTrack;
        // Kept as an address so that a test can check which part's list was passed, even though
        // the lists are empty. It stays null for a search that was not run over the track.
        const pz::vector<TRouteFavLink>* favourites = nullptr;
    };
    std::vector<Info> infos;
    // Both pointers are taken from the latest SetInfo, so a failing Compute can set an error or
    // abort the operation through them.
    CRouteCollectionData* collection = nullptr;
    CRouteProgressData* progress = nullptr;
};

class ScriptedSearch : public CRouteCalculationModule_Regular::ISegmentSearch {
public:
    explicit ScriptedSearch(Script& s) : m_s(s) {}
    bool SetInfo(CRouteWaypoint*, CRouteWaypoint*, const IRoutePreferencesData*, CRouteCollectionData* collection,
                 CDBTools*, const CRoutingDjkProgress::Info& progress, ITrafficHelper*, IUserRoadblocks*,
                 unsigned char routes, bool, IRoutePreferencesModule::EAccessDirection direction, uint32 fallback,
                 bool overTrack) override
    {
        // With the error cleared here, the code seen after a failed Compute was either set by the
        // script or chosen by the module.
        collection->SetError(0);
        m_s.collection = collection;
        m_s.progress = progress.m_progress;
        m_s.infos.push_back({progress.m_segmentIndex, routes, int(direction), fallback, overTrack});
        return true;
    }
    bool ComputeRoute(uint32) override { return Compute(); }
    bool ComputeRouteOverTrack(const pz::vector<TRouteFavLink>& favourites, uint32) override
    {
        // Completes the entry that SetInfo has just added, so SetInfo must have been called
        // before; without it there is no last entry.
        m_s.infos.back().favourites = &favourites;
        return Compute();
    }
    uint32 GetNextFallbackMethods(uint32) override
    {
        // Once the list is used up the answer is 0, which ends the module's attempts.
        return m_s.nextFallback < m_s.fallbacks.size() ? m_s.fallbacks[m_s.nextFallback++] : 0;
    }
    uint32 GetRoute(bool optimal, CBaseRoute& route) override
    {
        // Only the optimal route is scripted. A request for any other gets result 1, the same
        // answer as when the routes have run out.
        if (!optimal)
            return 1;
        // The counter moves on before the result is looked up, so results[i] and routes[i] belong
        // to the same call and a failing result uses up its route too.
        const size_t i = m_s.nextRoute++;
        if (i < m_s.results.size() && m_s.results[i] != 0)
            return m_s.results[i];
        if (i >= m_s.routes.size())
            return 1;
        for (const L& l : m_s.routes[i]) {
            route.GetRCData()->m_links.push_back(MakeLink(l));
            // The route's total length is kept in step with the links added, since the links are
            // pushed directly into the list.
            route.GetRCData()->m_nLength += int32(l.length);
        }
        return 0;
    }
    void AcceptLastAlternativeRoute() override {}
    uint32 GetMinUniqueLength(uint32) const override { return 0; }

private:
    bool Compute()
    {
        const bool ok = m_s.nextCompute < m_s.computes.size() ? m_s.computes[m_s.nextCompute] : true;
        // Counts every call, also those past the end of the list, which succeed.
        ++m_s.nextCompute;
        // The error is set before the abort, so a script with both lets a test see which of the
        // two the module reports.
        if (!ok && m_s.computeError)
            m_s.collection->SetError(m_s.computeError);
        if (!ok && m_s.abortOnCompute)
            m_s.progress->AbortOperation();
        return ok;
    }
    Script& m_s;
};

class ScriptedOverTrack : public CRouteCalculationModule_OverTrack {
public:
    explicit ScriptedOverTrack(Script& s) : m_s(s) {}

protected:
    // This is the one step the test class replaces. The choice of segments, the fallbacks, the
    // errors and the merge all run in the module under test.
    std::unique_ptr<ISegmentSearch> ProduceSearch() const override
    {
        return std::unique_ptr<ISegmentSearch>(new ScriptedSearch(m_s));
    }

private:
    Script& m_s;
};

class OverTrackModuleTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_state = TRouteStateVector::Produce(UnboundTools(), nullptr);
        ASSERT_TRUE(m_state);
        // The module and its searches hold a reference to this member. Assigning a fresh script
        // rewinds the counters and empties the records in place, and the references stay good.
        m_script = Script();
        m_module.reset(new ScriptedOverTrack(m_script));
        ASSERT_TRUE(m_module->Init(m_state));
        Prefs().m_calculationType = 3;
        Prefs().m_trackFavLinks = pz::make_shared<TRouteFavLinkParts>();
        // Three parts with empty lists are enough, because the tests compare the address of the
        // list that is passed on and not its content.
        Prefs().m_trackFavLinks->resize(3);
        Prefs().m_track = pz::make_shared<TRouteTrackPoints>();
        // Point i is (i, 10 * i), six points in all, so a point's x is its index in the track and
        // identifies it on its own.
        for (int i = 0; i < 6; ++i)
            Prefs().m_track->push_back(pz::Vec2<int>(i, 10 * i));
    }
    void TearDown() override
    {
        // The module is released before the state it was initialised with, and both before the
        // base fixture.
        m_module.reset();
        m_state.reset();
        PlatformTest::TearDown();
    }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& W() { return m_state->m_pWaypoints->GetWaypoints(); }
    // Waypoints by flags (0 for a caller's), the track part of each, numbered in order.
    void SetWaypoints(const std::vector<std::pair<int, int32>>& list)
    {
        W().clear();
        for (const auto& f : list) {
            pz::shared_ptr<CRouteWaypoint> wp = pz::make_shared<CRouteWaypoint>(0u);
            if (f.first)
                wp->SetCustomFlag(IRouteWaypoint::EFlag(f.first));
            wp->m_trackPartIndex = f.second;
            // The number is the waypoint's index at the start and stays with it. When a merge
            // removes waypoints, the numbers left over show which ones went: {0, 2} means that the
            // middle one of three is gone.
            wp->m_enumeration = int32(W().size());
            W().push_back(wp);
        }
    }
    std::vector<int32> Enumerations()
    {
        std::vector<int32> out;
        for (const auto& wp : W())
            out.push_back(wp->GetEnumeration());
        return out;
    }
    CBaseRoute& Route() { return static_cast<CBaseRoute&>(*Collection().GetRoutes().front()); }
    // Replaces the collection's routes with one of these links, so that the merge can be tried
    // without a calculation. The route's total length is not filled in; the merge tests compare
    // links and waypoints.
    void PutRoute(const std::vector<L>& links)
    {
        pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
        for (const L& l : links)
            route->GetRCData()->m_links.push_back(MakeLink(l));
        Collection().GetRoutes().clear();
        Collection().GetRoutes().push_back(route);
    }

    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<ScriptedOverTrack> m_module;
};

constexpr int kStart = IRouteWaypoint::EFTrackStart;
constexpr int kInter = IRouteWaypoint::EFTrackIntermediate;
constexpr int kEnd = IRouteWaypoint::EFTrackEnd;
constexpr int kJoin = IRouteWaypoint::EFTrackJoin;

TEST_F(OverTrackModuleTest, TrackSegmentsFollowTheirPartsOthersAreRegular)
{
    // A caller's waypoint before the track, two track parts, the track end, one more after it.
    SetWaypoints({{0, kNo}, {kStart, 0}, {kInter, 1}, {kEnd, kNo}, {0, kNo}});
    Prefs().m_departureDirection = 2;
    // One route per segment, each reaching the next waypoint. The links all differ, so the closing
    // merge finds no split link and no U-turn, and the result shows plainly what each segment
    // added.
    m_script.routes = {{F(1, 100, 1)}, {F(2, 100, 2)}, {F(3, 100, 3)}, {F(4, 100, 4)}};
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
    EXPECT_NE(Collection().GetTimestamp().GetTime(), 0);
    ASSERT_EQ(Collection().GetRoutes().size(), 1u) << "the route is appended once";
    EXPECT_EQ(Describe(Route().GetRCData()->m_links),
              (std::vector<std::string>{"1F:100:1:0", "2F:100:2:0", "3F:100:3:0", "4F:100:4:0"}));

    ASSERT_EQ(m_script.infos.size(), 4u);
    const TRouteFavLinkParts& favs = *Prefs().m_trackFavLinks;
    // The waypoint a segment starts from decides. Segments 1 and 2 start on track parts 0 and 1
    // and get those parts' lists; segment 3 starts at the track's end and is searched like any
    // other.
    const bool overTrack[] = {false, true, true, false};
    const pz::vector<TRouteFavLink>* lists[] = {nullptr, &favs[0], &favs[1], nullptr};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_script.infos[i].segment, int(i));
        EXPECT_EQ(m_script.infos[i].overTrack, overTrack[i]);
        EXPECT_EQ(m_script.infos[i].favourites, lists[i]);
        if (overTrack[i]) {
            EXPECT_EQ(m_script.infos[i].routes, 0u);
        }
    }
    EXPECT_EQ(m_script.infos[0].direction, 2) << "the departure direction on an empty route";
}

TEST_F(OverTrackModuleTest, AccessDirectionOfATrackSegment)
{
    // The first segment always gets the departure direction, 1. For the track segment after it,
    // the direction is 0 unless turning around is to be avoided. It is then 1 after a forward link
    // and 2 after an inverse one, whether or not the link before was on the track.
    const struct {
        bool startOnTrack; // else the first segment is a caller's
        bool avoid;
        bool lastInverse;
        int expected;
    } cases[] = {
        {true, false, false, 0}, {true, false, true, 0}, {true, true, false, 1}, {true, true, true, 2},
        {false, true, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.avoid) + (c.lastInverse ? " inverse" : " forward"));
        // Each row needs a fresh state, module and script. Every TearDown is followed by a SetUp,
        // which leaves a live fixture for the framework's own final TearDown.
        TearDown();
        SetUp();
        SetWaypoints({{c.startOnTrack ? kStart : 0, 0}, {kJoin, 1}, {kEnd, kNo}});
        Prefs().m_departureDirection = 1;
        Prefs().m_avoidTurnAround = c.avoid;
        // The direction of this link, the last one before the second segment, is what the second
        // segment's access direction is derived from.
        m_script.routes = {{c.lastInverse ? R(1, 100, 1) : F(1, 100, 1)}, {F(2, 100, 2)}};
        ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
        ASSERT_EQ(m_script.infos.size(), 2u);
        EXPECT_EQ(m_script.infos[0].direction, 1);
        EXPECT_TRUE(m_script.infos[1].overTrack);
        EXPECT_EQ(m_script.infos[1].direction, c.expected);
    }
}

TEST_F(OverTrackModuleTest, FailedTrackSegments)
{
    const struct {
        const char* what;
        std::vector<bool> computes;
        std::vector<uint32> fallbacks;
        std::vector<uint32> results;
        int32 computeError;
        bool abort;
        bool ok;
        int32 error;
        std::vector<std::string> fallbackLines;
    } cases[] = {
        {"a fallback finds it", {false, true}, {0x20}, {}, 0, false, true, 0,
         {"<Routing><CRouteCalculationModule_OverTrack::CalculateRouteSegment_OverTrack> Fallback solution for "
          "isolated graphs 32"}},
        {"the fallbacks run out: the search's error stays", {false, false}, {0x100}, {}, 4, false, false, 4,
         {"<Routing><CRouteCalculationModule_OverTrack::CalculateRouteSegment_OverTrack> Fallback solution for "
          "isolated graphs 256"}},
        {"no error set becomes 1", {false}, {}, {}, 0, false, false, 1, {}},
        {"aborted", {false}, {}, {}, 3, true, false, 11, {}},
        {"the found path makes no route: the matching code", {}, {}, {2}, 0, false, false, 15, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        SetWaypoints({{kStart, 0}, {kEnd, kNo}});
        // In the second row the first Compute fails, fallback 0x100 is tried and fails too, and
        // the next request for a fallback yields 0. The module gives up there, and the search's
        // error 4 is what remains.
        m_script.computes = c.computes;
        m_script.fallbacks = c.fallbacks;
        m_script.results = c.results;
        m_script.computeError = c.computeError;
        m_script.abortOnCompute = c.abort;
        m_script.routes = {{F(1, 100, 1)}};
        ScopedCaptureLog log;
        EXPECT_EQ(m_module->DoTransition(m_state, nullptr), c.ok);
        // An abort wins over the search's own code: that row sets error 3 and still ends with 11.
        EXPECT_EQ(m_state->GetError(), c.error);
        // Progress ends at 100 on failure as well, while a route is kept only on success.
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
        EXPECT_EQ(Collection().GetRoutes().size(), c.ok ? 1u : 0u);
        std::vector<std::string> lines;
        for (const LogLine& l : log.lines())
            if (l.text.find("Fallback solution") != std::string::npos) {
                // The expected lines hold the message alone, with the fallback in decimal (0x20 is
                // logged as 32). The source position the log also carries is therefore checked
                // separately on the full text.
                lines.push_back(LoggedMessage(l));
                EXPECT_NE(l.text.find("RouteCalculationImpl_OverTrack:122"), std::string::npos) << l.text;
            }
        EXPECT_EQ(lines, c.fallbackLines);
    }
}

TEST_F(OverTrackModuleTest, CustomGeometryFromTheTrack)
{
    const struct {
        // The points run from lo up to but not including hi: 1 and 4 give 1, 2, 3. The elevations
        // start one sample before lo where there is one. For 1 and 4 they also include hi, giving
        // 0 to 4. A range with lo above hi, or hi beyond the six points, is refused with error 15.
        uint32 lo, hi;
        bool elevations;
        bool ok;
        std::vector<int> points; // track indices
        std::vector<float> elevs;
    } cases[] = {
        {1, 4, true, true, {1, 2, 3}, {0, 1, 2, 3, 4}},
        {0, 3, true, true, {0, 1, 2}, {0, 1, 2, 3}},
        {2, 5, true, true, {2, 3, 4}, {1, 2, 3, 4}},  // hi the last index
        {2, 6, true, true, {2, 3, 4, 5}, {1, 2, 3, 4, 5}}, // up to the track's end, nothing past it
        {1, 4, false, true, {1, 2, 3}, {}},
        {4, 2, true, false, {}, {}},
        {0, 7, true, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        TearDown();
        SetUp();
        if (c.elevations)
            Prefs().m_trackElevs = pz::make_shared<TRouteElevations>(TRouteElevations{0, 1, 2, 3, 4, 5});
        // Online answers bring waypoints on the track without a part: the caller's one before.
        SetWaypoints({{0, kNo}, {kInter, kNo}, {kEnd, kNo}});
        // The track range travels in the waypoint's custom ID, hi in the upper and lo in the lower
        // 32 bits. For 1 and 4 that is 0x400000001.
        W()[1]->SetCustomID(uint64(c.hi) << 32 | c.lo);
        m_script.routes = {{F(1, 100, 1)}};
        Prefs().m_accurateTrackMatch = true;
        EXPECT_EQ(m_module->DoTransition(m_state, nullptr), c.ok);
        if (!c.ok) {
            EXPECT_EQ(m_state->GetError(), 15);
            continue;
        }
        // The one search belongs to the segment from the caller's waypoint to the track; the next
        // segment is built from the track's points.
        EXPECT_EQ(m_script.infos.size(), 1u) << "the custom segment is not searched";
        const pz::deque<IRCLink*>& links = Route().GetRCData()->m_links;
        ASSERT_EQ(links.size(), 2u);
        const IRCLink* custom = links[1];
        // The custom link stands for no map link. It has no ID and length 0, and its shape comes
        // from the coordinates attached to it.
        EXPECT_FALSE(custom->IsValid());
        EXPECT_EQ(custom->GetLengthM(), 0u);
        EXPECT_EQ(custom->GetWaypointIndex(), 1);
        std::vector<int> points;
        if (custom->GetCustomCoords())
            for (const pz::Vec2<int>& p : *custom->GetCustomCoords())
                points.push_back(p.x);
        EXPECT_EQ(points, c.points);
        // A missing list counts as empty, which is what the row without track elevations expects.
        std::vector<float> elevs;
        if (custom->GetCustomElevs())
            elevs.assign(custom->GetCustomElevs()->begin(), custom->GetCustomElevs()->end());
        EXPECT_EQ(elevs, c.elevs);
    }
}

TEST_F(OverTrackModuleTest, AccurateMergeAtTrackWaypoints)
{
    const struct {
        const char* what;
        // In the first row the two pieces of link 1 become one of 50 + 70 = 120 m that keeps the
        // later piece's turn cost, 4. The joined link no longer reaches a waypoint, and link 2
        // goes from index 2 to 1 because waypoint 1 is removed.
        std::vector<L> links;
        // The limit for a U-turn counts both directions together: 12 + 12 = 24 m is cut out, 12 +
        // 13 = 25 m stays. Cutting it also resets the turn cost of the link before, from 9 to 0,
        // as the turn it stood for is gone.
        std::vector<std::string> expected;
        std::vector<int32> waypoints; // enumerations left
    } cases[] = {
        {"a link split at a track waypoint becomes one",
         {F(1, 50, 1, 3), F(1, 70, 1, 4), F(2, 100, 2)},
         {"1F:120:-1:4", "2F:100:1:0"},
         {0, 2}},
        {"the piece after the seam runs on into a third piece",
         {F(1, 50, 1), F(1, 70, 1), F(1, 30, 2)},
         {"1F:120:1:0"},
         {0, 2}},
        {"a third piece that reaches no waypoint leaves the joined link reaching none",
         {F(1, 50, 1), F(1, 70, 1), F(1, 30), F(2, 100, 2)},
         {"1F:120:-1:0", "2F:100:1:0"},
         {0, 2}},
        {"a piece before the seam goes, its waypoint index taken",
         {F(1, 20, kNo, 5), F(1, 50, 1), F(1, 70, 1, 6), F(2, 100, 2)},
         {"1F:120:-1:6", "2F:100:1:0"},
         {0, 2}},
        {"pieces on both sides", {F(1, 20), F(1, 50, 1), F(1, 70, 1), F(1, 30, 2)}, {"1F:120:-1:0", "1F:120:1:0"}, {0, 2}},
        {"a U-turn of 24 m goes with its waypoint",
         {F(3, 100, kNo, 9), F(1, 12, 1), R(1, 12, 1), F(4, 100, 2)},
         {"3F:100:-1:0", "4F:100:1:0"},
         {0, 2}},
        {"one of 25 m stays",
         {F(3, 100, kNo, 9), F(1, 12, 1), R(1, 13, 1), F(4, 100, 2)},
         {"3F:100:-1:9", "1F:12:1:0", "1R:13:1:0", "4F:100:2:0"},
         {0, 1, 2}},
        {"different links at the seam", {F(1, 50, 1), F(2, 70, 1), F(3, 100, 2)}, {"1F:50:1:0", "2F:70:1:0", "3F:100:2:0"},
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag chooses the merge variant: true cleans up only at the seams, false removes
        // spurs along the whole route.
        Prefs().m_accurateTrackMatch = true;
        SetWaypoints({{kStart, 0}, {kInter, 1}, {kEnd, kNo}});
        // Waypoints and route are both replaced for each row, so the fixture need not be rebuilt.
        // The merge changes both of them in place and keeps link indices and waypoint list in
        // step.
        PutRoute(c.links);
        EXPECT_TRUE(m_module->MergeTrackParts());
        EXPECT_EQ(Describe(Route().GetRCData()->m_links), c.expected);
        EXPECT_EQ(Enumerations(), c.waypoints);
    }

    // Two seams: the waypoint indices after them drop by every waypoint removed before.
    SetWaypoints({{kStart, 0}, {kInter, 1}, {kInter, 2}, {0, kNo}, {kEnd, kNo}});
    // At waypoint 1 the halves of link 1 join to 100 m. At waypoint 2 link 2 goes 10 m out and
    // back, 20 m in all, and is cut. Two waypoints are gone, so indices 3 and 4 become 1 and 2.
    PutRoute({F(1, 50, 1), F(1, 50, 1), F(2, 10, 2), R(2, 10, 2), F(3, 100, 3), F(4, 100, 4)});
    EXPECT_TRUE(m_module->MergeTrackParts());
    EXPECT_EQ(Describe(Route().GetRCData()->m_links), (std::vector<std::string>{"1F:100:-1:0", "3F:100:1:0", "4F:100:2:0"}));
    EXPECT_EQ(Enumerations(), (std::vector<int32>{0, 3, 4}));

    Collection().GetRoutes().clear();
    // With no route in the collection there is nothing to merge, and the call reports failure.
    EXPECT_FALSE(m_module->MergeTrackParts());
}

TEST_F(OverTrackModuleTest, CorridorMergeRemovesEverySpurAndTrackWaypoint)
{
    const struct {
        const char* what;
        // A nested spur is undone from the inside out: once 7 and its return are cut, 6 and its
        // return are neighbours and are cut as well. Here length sets no limit, so 900 m out and
        // 900 m back go too.
        std::vector<L> links;
        std::vector<std::string> expected;
    } cases[] = {
        {"split links joined, a spur and a nested spur cut",
         {F(1, 50), F(1, 30), F(2, 100, 1), F(5, 20), R(5, 20), F(3, 100, 2), F(6, 10), F(7, 10), R(7, 10), R(6, 10),
          F(8, 100, 3)},
         {"1F:80:0:0", "2F:100:1:0", "3F:100:2:0", "8F:100:1:0"}},
        {"a long back-and-forth too", {F(1), F(5, 900), R(5, 900), F(3, 100, 3)}, {"1F:100:0:0", "3F:100:1:0"}},
        {"back on a link that reaches a waypoint: the rest of that link goes",
         {F(1), F(2), F(5, 10), R(5, 10), R(2, 100, 1), F(2, 40), F(3, 100, 3)},
         {"1F:100:0:0", "2F:100:-1:0", "3F:100:1:0"}},
        {"a route that is all spur", {F(5, 10), R(5, 10)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs().m_accurateTrackMatch = false;
        SetWaypoints({{kStart, 0}, {kInter, 1}, {kInter, 2}, {kEnd, kNo}});
        PutRoute(c.links);
        // The merge succeeds even when nothing is left: a route that is all spur ends with an
        // empty link list and still returns true.
        EXPECT_TRUE(m_module->MergeTrackParts());
        EXPECT_EQ(Describe(Route().GetRCData()->m_links), c.expected);
        // The intermediate track waypoints go in every row, whether or not a link of the route
        // reaches them; only the start and the end remain.
        EXPECT_EQ(Enumerations(), (std::vector<int32>{0, 3}));
    }
}

TEST_F(OverTrackModuleTest, RunsEndToEnd)
{
    // One waypoint: nothing computed, success.
    SetWaypoints({{kStart, 0}});
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_TRUE(Collection().GetRoutes().empty());
    // A segment needs two waypoints, so with one the search is never set up, and the empty result
    // still counts as success.
    EXPECT_TRUE(m_script.infos.empty());

    // A whole request ends merged: the split link at the track waypoint is one again.
    SetWaypoints({{kStart, 0}, {kInter, 1}, {kEnd, kNo}});
    m_script = Script();
    // The first segment ends with 50 m of link 1 and the second begins with 70 m of it, split at
    // the track waypoint. The run must return one link of 120 m and drop that waypoint, leaving
    // two of three.
    m_script.routes = {{F(7, 10), F(1, 50, 1)}, {F(1, 70, 1), F(2, 100, 2)}};
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(Describe(Route().GetRCData()->m_links), (std::vector<std::string>{"7F:10:-1:0", "1F:120:-1:0", "2F:100:1:0"}));
    EXPECT_EQ(W().size(), 2u);
}

TEST_F(OverTrackModuleTest, ARecalculationComputesTheFirstSegmentOnlyAndNeverMerges)
{
    // The old route as an object: cut with the seek towards its end (without it, the walk from
    // the old route's end would find no merge here).
    {
        SetWaypoints({{0, kNo}, {kStart, 0}, {kInter, 1}, {kEnd, kNo}});
        m_script = Script();
        // The new path leaves on link 90 and meets the old route at link 2. Links 90 and 2 are
        // kept, and 3 and 4 are cut off as already part of the old route.
        m_script.routes = {{F(90), F(2), F(3), F(4, 100, 1)}};
        described::DescribedRoute old;
        for (uint64 id : {1, 2, 3, 4, 5, 6}) {
            described::Link& link = old.description.AddLink();
            link.id = id;
            link.shape.push_back(pz::Vec2<int>(1, 1));
            link.shape.push_back(pz::Vec2<int>(int(id) * 10, int(id) * 20 + 1));
        }
        TOrigRouteData original;
        original.m_pRoute = &old;
        ASSERT_TRUE(m_module->DoTransition(m_state, &original));
        // Three segments lie between the four waypoints, but a recalculation searches only the
        // first, from the current start back to the old route.
        EXPECT_EQ(m_script.infos.size(), 1u);
        EXPECT_EQ(Route().GetRCData()->m_links.size(), 2u) << "cut at link 2";
        EXPECT_EQ(W().size(), 4u) << "no merge";
    }
    // The old route as links: the first segment only, no merge either.
    {
        TearDown();
        SetUp();
        SetWaypoints({{kStart, 0}, {kInter, 1}, {kEnd, kNo}});
        // A seam inside the first segment that a merge would join.
        m_script.routes = {{F(1, 50, 1), F(1, 70, 1)}, {F(2)}};
        TOrigRouteData original;
        // One default link is enough to make this a recalculation; what it holds plays no part in
        // what is checked here.
        original.m_links.push_back(TOrigRouteData::TRouteLink());
        ASSERT_TRUE(m_module->DoTransition(m_state, &original));
        EXPECT_EQ(m_script.infos.size(), 1u);
        // A merge would have joined the two pieces into one link of 120 m and removed the track
        // waypoint, so two links and three waypoints show that none took place.
        EXPECT_EQ(Route().GetRCData()->m_links.size(), 2u);
        EXPECT_EQ(W().size(), 3u);
        EXPECT_EQ(m_state->GetError(), 0);
    }
    // Neither: a fresh calculation.
    {
        TearDown();
        SetUp();
        SetWaypoints({{kStart, 0}, {kInter, 1}, {kEnd, kNo}});
        m_script.routes = {{F(1, 50, 1)}, {F(1, 70, 1), F(2, 10, 2)}};
        TOrigRouteData original;
        // An original with neither a route object nor links does not count as one. Both segments
        // are searched, and the merge joins link 1 across the seam and leaves two waypoints.
        ASSERT_TRUE(m_module->DoTransition(m_state, &original));
        EXPECT_EQ(m_script.infos.size(), 2u);
        EXPECT_EQ(W().size(), 2u);
    }
}

} // namespace RouteCalculationModuleOverTrack_test
} // namespace qortest

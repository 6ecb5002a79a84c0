// The range module: its search radius, the target it places, the range search with its
// fallbacks (scripted), the polygon routes it makes and what DoTransition reports.
#include <Routing/Module/RouteCalculationModule_Ranges.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qortest {
namespace RouteCalculationModuleRanges_test {

using Outline = std::vector<std::pair<int, int>>;

// What the scripted range search answers, and what it was asked.
struct Script {
    // Answers are used up in order: nextCompute and nextFallback step through the two lists, and a
    // list that has run out goes on answering false or 0. A script that lists no answer therefore
    // ends in failure and cannot loop for ever.
    std::vector<bool> computes;    // per ComputeRangeRoute; false once run out
    std::vector<uint32> fallbacks; // per GetNextFallbackMethods; 0 once run out
    bool outlinesResult = true;
    std::vector<Outline> outlines;
    bool abortOnCompute = false;
    // Written into the collection by a failing ComputeRangeRoute, when not 0.
    int32 computeError = 0;
    CRouteProgressData* progress = nullptr;
    CRouteCollectionData* collection = nullptr;
    // When set, the heap refuses its step's request from the outlines on.
    RefusalSweep* sweep = nullptr;
    std::unique_ptr<RefusalSweep::TRefusing> refusing;
    size_t nextCompute = 0, nextFallback = 0;

    // One record per SetInfo call, so the size of infos is the number of attempts. The target's
    // coordinates are copied out rather than its pointer kept, so they can be read after
    // DoTransition has returned, whatever became of the waypoint. The start is kept as a pointer
    // because its identity is what gets compared.
    struct Info {
        CRouteWaypoint* start;
        pz::Vec2<int> target, targetOnLink;
        uint32 targetRouteId;
        unsigned char routeCount;
        bool verifyShortcuts;
        int direction;
        uint32 fallback;
        bool overTrack;
        const void* progress;
    };
    std::vector<Info> infos;
    std::vector<uint32> computedWith;
    std::vector<std::vector<uint32>> rangesSeen;
};

// Stands in for the graph search: it notes each call in the Script and answers from it. It holds
// no state of its own, so whichever instance the module asks, the script's counters simply go on.
class ScriptedSearch : public CRouteCalculationModule_Ranges::IRangeSearch {
public:
    explicit ScriptedSearch(Script& s) : m_s(s) {}
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* target, const IRoutePreferencesData*,
                 CRouteCollectionData* collection, CDBTools*, const CRoutingDjkProgress::Info& progress,
                 ITrafficHelper*, IUserRoadblocks*, unsigned char routeCount, bool verifyShortcuts,
                 IRoutePreferencesModule::EAccessDirection direction, uint32 fallback, bool overTrack) override
    {
        m_s.infos.push_back({start, target->GetCoordinate().Vec2iN(), target->GetCoordinateOnLink().Vec2iN(),
                             target->GetRouteID(), routeCount, verifyShortcuts, int(direction), fallback, overTrack,
                             progress.m_progress});
        // As the graph search does, a prepared search clears the collection's error.
        collection->SetError(0);
        // Kept for ComputeRangeRoute, which is not handed the collection but has to write
        // computeError into it. A set-up must therefore come before a failing computation that
        // carries an error.
        m_s.collection = collection;
        return true;
    }
    bool ComputeRangeRoute(const pz::vector<uint32>& ranges, uint32 fallback) override
    {
        m_s.computedWith.push_back(fallback);
        m_s.rangesSeen.emplace_back(ranges.begin(), ranges.end());
        if (m_s.abortOnCompute && m_s.progress)
            m_s.progress->AbortOperation();
        // The index moves on only when the size check has passed, so a script that has run out is
        // neither read past its end nor counted further. With computes {false, true} the calls
        // answer false, true, false, false.
        const bool ok = m_s.nextCompute < m_s.computes.size() && m_s.computes[m_s.nextCompute++];
        if (!ok && m_s.computeError != 0)
            m_s.collection->SetError(m_s.computeError);
        return ok;
    }
    uint32 GetNextFallbackMethods(uint32) override
    {
        return m_s.nextFallback < m_s.fallbacks.size() ? m_s.fallbacks[m_s.nextFallback++] : 0;
    }
    bool GetRangeRoutes(pz::vector<pz::vector<pz::Vec2<int>>>& outlines) override
    {
        for (const Outline& o : m_s.outlines) {
            outlines.emplace_back();
            for (const auto& p : o)
                outlines.back().push_back(pz::Vec2<int>(p.first, p.second));
        }
        // Refusal begins only after the outlines have been copied, so the copies above succeed and
        // the refused request falls in the module's own work on the routes. The guard lives in the
        // Script and not in this function, so it stays in force after the return until the test
        // resets it.
        if (m_s.sweep)
            m_s.refusing.reset(new RefusalSweep::TRefusing(*m_s.sweep));
        return m_s.outlinesResult;
    }

private:
    Script& m_s;
};

// Replaces just the production of the search. The radius, the target, the fallback loop and the
// making of routes are the real module's code.
class ScriptedRanges : public CRouteCalculationModule_Ranges {
public:
    explicit ScriptedRanges(Script& s) : m_s(s) {}

protected:
    std::unique_ptr<IRangeSearch> ProduceSearch() const override
    {
        return std::unique_ptr<IRangeSearch>(new ScriptedSearch(m_s));
    }

private:
    Script& m_s;
};

// A state over the ladder town with the start on link a, the module scripted.
class RangesModuleTest : public DijkstraTest {
protected:
    // The state needs the base fixture's tools and parameters, and the module needs the state,
    // hence the order. The defaults left for each test are a start halfway along link a, route
    // type 1 and the ranges 1000 and 2000, which give a radius of 1414.
    void SetUp() override
    {
        DijkstraTest::SetUp();
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        m_script.progress = m_state->GetProgress();
        m_module.reset(new ScriptedRanges(m_script));
        ASSERT_TRUE(m_module->Init(m_state));
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
        Place(static_cast<CRouteWaypoint&>(*wp), "a", 0.5);
        m_state->m_pWaypoints->GetWaypoints().push_back(wp);
        Prefs().m_routeType = qor::ERouteType(1);
        SetRanges({1000, 2000});
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the module before the state it was initialised
        // with, and the state before the base fixture's tools.
        m_module.reset();
        m_state.reset();
        DijkstraTest::TearDown();
    }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    CRouteWaypoint& Start() { return static_cast<CRouteWaypoint&>(*m_state->m_pWaypoints->GetWaypoints()[0]); }
    // Installs a new list instead of changing the old one. An empty vector gives an empty list,
    // which is not the same as no list; tests that want none reset m_ranges themselves.
    void SetRanges(std::vector<uint32> values)
    {
        Prefs().m_ranges = pz::make_shared<TRouteIndexList>();
        for (uint32 v : values)
            Prefs().m_ranges->push_back(v);
    }
    // The index must be below the number of routes, so callers look at the count first.
    CBaseRoute& RouteAt(size_t i) { return static_cast<CBaseRoute&>(*Collection().GetRoutes()[i]); }

    Script m_script;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<ScriptedRanges> m_module;
};

TEST_F(RangesModuleTest, SearchRadiusFollowsRouteTypeModeAndTheLastRange)
{
    struct Case {
        const char* name;
        int routeType;
        int mode;
        unsigned bikeProfile;
        std::vector<uint32> ranges;
        uint32 radius;
    };
    // The expected radius is the reach divided by the square root of two and rounded to the
    // nearest metre, so that going that far east and also north ends at the reach in a straight
    // line. 2000 gives 1414.2 and so 1414. The bike rows match reaches of 400, 200, 60 and 120 km,
    // where 282842.7 becomes 282843.
    const Case cases[] = {
        {"distance, last of two", 1, qor::ERouteTransportMode_Car, 0, {1000, 2000}, 1414},
        {"distance, last not largest", 1, qor::ERouteTransportMode_Car, 0, {2000, 1000}, 707},
        // 600 s at 70 km/h: 11666 m truncated, then 8249.
        {"time, car at 70 km/h", 0, qor::ERouteTransportMode_Car, 0, {600}, 8249},
        {"bike road profile", 2, qor::ERouteTransportMode_Bike, 0, {1}, 282843},
        {"bike cross profile", 2, qor::ERouteTransportMode_Bike, 1, {1}, 141421},
        {"bike city profile", 2, qor::ERouteTransportMode_Bike, 2, {1}, 42426},
        {"bike mountain profile", 2, qor::ERouteTransportMode_Bike, 3, {1}, 84853},
        {"type 2 on foot", 2, qor::ERouteTransportMode_Pedestrian, 0, {5000}, 0},
        {"type 3", 3, qor::ERouteTransportMode_Car, 0, {5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs().m_routeType = qor::ERouteType(c.routeType);
        Prefs().m_transportMode = qor::ERouteTransportMode(c.mode);
        Prefs().m_bikeProfileId = c.bikeProfile;
        SetRanges(c.ranges);
        EXPECT_EQ(CRouteCalculationModule_Ranges::SearchRadius(Prefs()), c.radius);
    }
    Prefs().m_ranges.reset();
    EXPECT_EQ(CRouteCalculationModule_Ranges::SearchRadius(Prefs()), 0u);
}

TEST_F(RangesModuleTest, TargetLiesTheRadiusEastAndNorthAndTheSearchIsSetUpOnce)
{
    m_script.computes = {true};
    m_script.outlines = {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {20, 0}, {20, 20}}};
    ASSERT_TRUE(m_module->DoTransition(m_state));
    ASSERT_EQ(m_script.infos.size(), 1u);
    const Script::Info& info = m_script.infos[0];
    EXPECT_EQ(info.start, &Start());
    EXPECT_EQ(info.targetRouteId, 0u);
    const pz::Vec2<int> start = Start().GetCoordinate().Vec2iN();
    // 1414 is the radius for the default list, whose last range is 2000. The translation starts
    // from the same integer coordinate as the module's, so the results can be compared exactly.
    const pz::Vec2<int> expected = m_pTools->GetWGS84Utils().Translate(start, 1414, 1414);
    EXPECT_EQ(info.target.x, expected.x);
    EXPECT_EQ(info.target.y, expected.y);
    // The target is a free point with no link to be matched to, so both of its coordinates have to
    // agree and its route id stays 0.
    EXPECT_EQ(info.targetOnLink.x, info.target.x);
    EXPECT_EQ(info.targetOnLink.y, info.target.y);
    EXPECT_GT(info.target.x, start.x);
    EXPECT_GT(info.target.y, start.y);
    EXPECT_EQ(info.routeCount, 1);
    EXPECT_FALSE(info.verifyShortcuts);
    EXPECT_EQ(info.direction, 0);
    EXPECT_EQ(info.fallback, 0u);
    EXPECT_FALSE(info.overTrack);
    EXPECT_EQ(info.progress, m_state->GetProgress());
    ASSERT_EQ(m_script.rangesSeen.size(), 1u);
    EXPECT_EQ(m_script.rangesSeen[0], (std::vector<uint32>{1000, 2000}));

    // Radius 0: the target is the start.
    m_script = Script();
    // The module refers to m_script itself, so assigning a fresh Script in place clears the
    // records and counters without making a new module. The progress pointer is cleared too, which
    // matters only to a script that aborts.
    m_script.computes = {true};
    m_script.outlines = {{{0, 0}, {1, 0}, {1, 1}}};
    Prefs().m_routeType = qor::ERouteType(3);
    SetRanges({500});
    ASSERT_TRUE(m_module->DoTransition(m_state));
    ASSERT_EQ(m_script.infos.size(), 1u);
    EXPECT_EQ(m_script.infos[0].target.x, start.x);
    EXPECT_EQ(m_script.infos[0].target.y, start.y);
}

TEST_F(RangesModuleTest, OneCustomGeometryRoutePerRangeInListOrder)
{
    m_script.computes = {true};
    m_script.outlines = {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}, {11, 12}, {13, 14}}};
    Prefs().m_timeStampOffset = 77;
    m_module->SetVerbose(1);
    ASSERT_TRUE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_NE(Collection().m_timestamp.GetTime(), 0);
    EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    // Each route's single link carries the range value itself as its length, not the length of the
    // outline. The outlines are tiny here, so the two cannot be confused.
    const uint32 lengths[] = {1000, 2000};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CBaseRoute& route = RouteAt(i);
        ASSERT_TRUE(route.HasRCData());
        const pz::deque<IRCLink*>& links = route.GetRCData()->m_links;
        ASSERT_EQ(links.size(), 1u);
        const auto* link = dynamic_cast<const CRCLink_CustomGeometry*>(links[0]);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->GetUUID(), ~uint64(0));
        EXPECT_EQ(link->GetLengthM(), lengths[i]);
        EXPECT_EQ(link->GetCustomElevs(), nullptr);
        ASSERT_TRUE(link->GetCustomCoords());
        std::vector<std::pair<int, int>> got;
        for (const pz::Vec2<int>& p : *link->GetCustomCoords())
            got.push_back({p.x, p.y});
        // The points must come through in the same order and number. The three-point outline stays
        // at three, so no closing point is added to the ring.
        EXPECT_EQ(got, m_script.outlines[i]);
    }
}

TEST_F(RangesModuleTest, FallbacksRetryTheSearchAndLogTheirNumber)
{
    struct Case {
        const char* name;
        std::vector<bool> computes;
        std::vector<uint32> fallbacks;
        bool ok;
        std::vector<uint32> tried;
    };
    // In the first row the search fails with 0, the next method offered is 4, and the second
    // search succeeds with it, so tried is {0, 4}. A 0 from GetNextFallbackMethods ends the
    // retries, whether it is scripted, as in the third row, or comes from an empty list, as in the
    // last.
    const Case cases[] = {
        {"second method succeeds", {false, true}, {4}, true, {0, 4}},
        {"two fallbacks then success", {false, false, true}, {4, 6}, true, {0, 4, 6}},
        {"fallbacks used up", {false, false}, {4, 0}, false, {0, 4}},
        {"none to fall back on", {false}, {}, false, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_module->Init(m_state));
        m_script = Script();
        m_script.computes = c.computes;
        m_script.fallbacks = c.fallbacks;
        m_script.outlines = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {2, 0}, {2, 2}}};
        ScopedCaptureLog log;
        EXPECT_EQ(m_module->DoTransition(m_state), c.ok);
        EXPECT_EQ(m_script.computedWith, c.tried);
        // Every attempt is set up anew; the set-up itself always starts without fallback bits.
        ASSERT_EQ(m_script.infos.size(), c.tried.size());
        // The first attempt, made with 0, is not a fallback and logs nothing, so the expected
        // lines start at index 1. For {0, 4, 6} there are two, ending in 4 and 6.
        std::vector<std::string> expected;
        for (size_t i = 1; i < c.tried.size(); ++i)
            expected.push_back("<Routing><CRouteCalculationModule_Ranges::CalculateRangeRoute> Fallback solution for "
                               "isolated graphs " +
                               std::to_string(c.tried[i]));
        std::vector<std::string> logged;
        for (const LogLine& l : log.Matching("Fallback solution"))
            logged.push_back(LoggedMessage(l));
        EXPECT_EQ(logged, expected);
        EXPECT_EQ(m_state->GetError(), c.ok ? 0 : 1);
        EXPECT_EQ(Collection().GetRoutes().size(), c.ok ? 2u : 0u);
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
    }
}

TEST_F(RangesModuleTest, FailuresReportTheirErrorAndKeepNoInventedRoutes)
{
    struct Case {
        const char* name;
        std::vector<uint32> ranges; // empty: no list at all
        bool outlinesResult;
        size_t outlineCount;
        bool abort;
        int presetError; // written by a failing search when not 0
        int error;
    };
    // The row with more polygons than ranges has two outlines for one range, and not even the
    // first becomes a route. In the cancelled row the computation answers true, yet the abort
    // decides the result, and error 11 is reported in place of the general 1.
    const Case cases[] = {
        {"no polygon, no further fallback", {1000, 2000}, true, 0, false, 0, 1},
        {"outline step refuses", {1000, 2000}, false, 2, false, 0, 1},
        {"more polygons than ranges", {1000}, true, 2, false, 0, 1},
        {"no range list", {}, true, 1, false, 0, 1},
        {"cancelled during the search", {1000, 2000}, false, 0, true, 0, 11},
        {"the search's own error stays", {1000, 2000}, false, 0, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_module->Init(m_state));
        // The abort flag sits in the state's progress object, which the cases share, so a
        // cancelled case must not leave it set for the next.
        m_state->GetProgress()->m_bAbortOperation = false;
        m_script = Script();
        m_script.progress = m_state->GetProgress();
        m_script.computes = {true};
        m_script.abortOnCompute = c.abort;
        m_script.outlinesResult = c.outlinesResult;
        for (size_t i = 0; i < c.outlineCount; ++i)
            m_script.outlines.push_back({{0, 0}, {int(i) + 1, 0}, {0, int(i) + 1}});
        if (c.ranges.empty())
            Prefs().m_ranges.reset();
        else
            SetRanges(c.ranges);
        // The scripted error is written only by a computation that fails, so the default answer of
        // true is replaced. SetInfo clears the error before that, so the final 3 shows that the
        // module does not overwrite it with its general 1.
        if (c.presetError != 0) {
            m_script.computes = {false};
            m_script.computeError = c.presetError;
        }
        const bool ok = m_module->DoTransition(m_state);
        EXPECT_FALSE(ok);
        EXPECT_EQ(m_state->GetError(), c.error);
        EXPECT_TRUE(Collection().GetRoutes().empty());
        EXPECT_EQ(m_state->GetProgress()->GetNumericProgress(), 100.0);
    }
}

TEST_F(RangesModuleTest, RoutesMadeBeforeARefusedAllocationStay)
{
    size_t partial = 0;
    // Every pass repeats the same two-range run with the refusal at another step of the sweep, so
    // the failure moves through the making of the routes.
    for (RefusalSweep sweep; sweep.Next();) {
        ASSERT_TRUE(m_module->Init(m_state));
        m_script = Script();
        m_script.computes = {true};
        m_script.outlines = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {2, 0}, {2, 2}}};
        m_script.sweep = &sweep;
        const bool ok = m_module->DoTransition(m_state);
        // Lifts the refusal before anything is checked, since the checks and the next pass need
        // the heap themselves.
        m_script.refusing.reset();
        const size_t count = Collection().GetRoutes().size();
        // Success must bring both routes. After a failure the number is left open here, and the
        // loop below checks whatever routes there are.
        EXPECT_EQ(count, ok ? 2u : count);
        EXPECT_EQ(m_state->GetError(), ok ? 0 : 1);
        if (!ok && count == 1)
            ++partial;
        // Whatever was appended is whole: one polygon link of its range's length.
        const uint32 lengths[] = {1000, 2000};
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(RouteAt(i).HasRCData());
            ASSERT_EQ(RouteAt(i).GetRCData()->m_links.size(), 1u);
            EXPECT_EQ(RouteAt(i).GetRCData()->m_links[0]->GetLengthM(), lengths[i]);
        }
    }
    // At least one refusal has to fall between the first route and the second, or the sweep would
    // never have met the case this test is about.
    EXPECT_GT(partial, 0u);
}

} // namespace RouteCalculationModuleRanges_test
} // namespace qortest

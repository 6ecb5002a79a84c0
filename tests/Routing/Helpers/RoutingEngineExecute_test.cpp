// The routing engine's calculation over the recording pipeline: what Execute asks of the modules,
// the traffic session and the reader's file caches, in order; the errors, last errors and log
// lines of every way it fails; the reroute road; Calculate's states; and what publication hands
// to the engine and its alternatives.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <MapWriter/WorldMapWriter.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/RouteDescription.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/DijkstraTestSupport.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/RoadNetOracle.h"
#include "support/RoadNetWaypoints.h"
#include "support/RoutePipelineFakes.h"
#include "support/RoutingTrafficDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingEngineExecute_test {

using qortest::ExecutePreferencesData;
using qortest::ExecutePreferencesModule;
using qortest::ScopedRoutePipeline;
using qortest::WaitingTrafficHelper;

using Preferences = qortest::NeutralRoutePreferences;

// The engine with its members in the open.
class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pEVHelper;
    using CRoutingEngine::m_pPreferences;
    using CRoutingEngine::m_pTrafficHelper;
    using CRoutingEngine::m_pUserRoadblocks;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_stateVector;
};

// A route that names a link of its own, as an alternative the driver chose does.
class ChosenRoute : public CBaseRoute {
public:
    uint64 GetLinkUniqueUUID() const override { return 77; }
    bool GetLinkUniqueUUIDIsInverse() const override { return true; }
    uint32 GetMaxCostDiffFromOptimal() const override { return 120; }
};

// A described route: its route links as (id, against the digitised direction), by leg and by
// route element after each leg's departure element.
class DescribedRoute : public CBaseRoute {
public:
    using TLinks = std::vector<std::pair<uint64, bool>>;
    explicit DescribedRoute(const TLinks& links) : DescribedRoute(std::vector<std::vector<TLinks>>{{links}}) {}
    explicit DescribedRoute(const std::vector<std::vector<TLinks>>& legs)
    {
        for (const std::vector<TLinks>& elements : legs) {
            const pz::shared_ptr<CRDSegment> leg = pz::make_shared<CRDSegment>();
            leg->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
            for (const TLinks& links : elements) {
                const pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
                for (const auto& link : links) {
                    const pz::shared_ptr<CRDRouteLink> described = pz::make_shared<CRDRouteLink>();
                    described->m_uuid = link.first;
                    described->m_inverse = link.second;
                    element->m_routeLinks.push_back(described);
                }
                leg->m_routeElements.push_back(element);
            }
            static_cast<CRouteDescription*>(GetDescription())->m_segments.push_back(leg);
        }
    }
};

// A line of the routing component: its text without the leading fields and the trailing place.
struct TLine {
    pz::Log::LogLevel level;
    std::string text;
    bool operator==(const TLine& other) const { return level == other.level && text == other.text; }
};
std::ostream& operator<<(std::ostream& out, const TLine& line)
{
    return out << (line.level == pz::Log::eError ? "error: " : "info: ") << line.text;
}

// An engine over a reader whose storage is the recording fake, with the recording preferences
// module, the waiting traffic session and two waypoints.
class ExecuteTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_log.reset(new qortest::ScopedCaptureLog());
        m_pEngine.reset(new Engine());
        m_reader = pz::make_shared<DBReader::CDBReader>(&m_language);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
        ASSERT_TRUE(m_reader->Create(m_folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr));
        ASSERT_TRUE(m_reader->Open(u"Zones"));
        m_pEngine->m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessRouting, m_reader);
        ASSERT_TRUE(m_pEngine->m_dbTools);
        m_pEngine->m_stateVector = TRouteStateVector::Produce(m_pEngine->m_dbTools, nullptr);
        ASSERT_TRUE(m_pEngine->m_stateVector);
        m_module = pz::make_shared<ExecutePreferencesModule>(&m_pipeline);
        m_pEngine->m_prefModule = m_module;
        m_pEngine->m_pPreferences = &m_preferences;
        m_pEngine->m_pTrafficHelper = &m_traffic;
        for (int i = 0; i < 2; ++i)
            m_pEngine->Waypoints()->Add(TWayPoint(pz::Vec2<int>(100 * i, 0)));
        m_pipeline.journal.clear();
        m_log->Clear();
        m_resizesBefore = m_storage.Counts().resizes;
        // The cache size the pipeline runs with, for every test to see.
        m_pipeline.calculation = [this](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original) {
            m_cacheDuringRun = m_storage.Counts().resizeMain;
            m_original = original ? original->m_pRoute : nullptr;
            if (!m_calculationResult) {
                state->SetError(m_calculationError);
                return false;
            }
            state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
            for (int i = 0; i < m_routes; ++i)
                state->GetRouteCollection()->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
            return true;
        };
    }
    void TearDown() override
    {
        m_pEngine.reset();
        m_module.reset();
        m_original = nullptr;
        m_pipeline.waypointModules.clear();
        m_pipeline.preferencesModules.clear();
        m_pipeline.calculation = nullptr;
        m_reader.reset();
        m_log.reset();
        qortest::PlatformTest::TearDown();
    }

    ExecutePreferencesData& Data() { return *m_module->m_execute; }
    // The routing component's lines since SetUp.
    std::vector<TLine> Lines() const
    {
        std::vector<TLine> out;
        for (const qortest::LogLine& line : m_log->lines()) {
            const size_t at = line.text.find("<Routing><");
            if (at == std::string::npos)
                continue;
            const size_t text = line.text.find("> ", at + 10);
            const size_t where = line.text.rfind(" [ ");
            const size_t from = text == std::string::npos ? at : text + 2;
            const size_t end = where == std::string::npos || where < from ? std::string::npos : where - from;
            out.push_back(TLine{pz::Log::LogLevel(line.level), line.text.substr(from, end)});
        }
        return out;
    }
    std::vector<TLine> Errors() const
    {
        std::vector<TLine> out;
        for (const TLine& line : Lines())
            if (line.level == pz::Log::eError)
                out.push_back(line);
        return out;
    }
    // The closing line, its time left out: "finished, error N".
    std::string Closing() const
    {
        std::string found;
        for (const TLine& line : Lines())
            if (line.text.compare(0, 29, "Route computing finished. Tim") == 0)
                found += (found.empty() ? "" : " | ") + std::string("finished, error ") +
                         line.text.substr(line.text.rfind(' ') + 1);
        return found;
    }
    pz::Exception LastError() const { return *pz::Platform::GetLastErrorData(); }
    void ClearLastError() { *pz::Platform::GetLastErrorData() = pz::Exception(); }

    qortest::ScopedFakeStorage m_storage;
    qortest::WorldMapFolder m_folder;
    qortest::FakeIsoLanguageUtils m_language;
    pz::shared_ptr<DBReader::CDBReader> m_reader;
    ScopedRoutePipeline m_pipeline;
    std::unique_ptr<qortest::ScopedCaptureLog> m_log;
    pz::shared_ptr<ExecutePreferencesModule> m_module;
    Preferences m_preferences;
    WaitingTrafficHelper m_traffic;
    std::unique_ptr<Engine> m_pEngine;
    int m_resizesBefore = 0;
    uint32 m_cacheDuringRun = 0;
    bool m_calculationResult = true;
    TAlgErrors m_calculationError = 0;
    int m_routes = 1;
    const IBaseRoute* m_original = nullptr;
};

TEST_F(ExecuteTest, AnAbortAlreadyRaisedDoesNothing)
{
    m_pEngine->SetRouteCalculationError(9);
    m_pEngine->m_stateVector->m_pProgress->AbortOperation();
    m_pEngine->Execute();
    EXPECT_TRUE(m_pipeline.journal.empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_storage.Counts().resizes, m_resizesBefore);
    EXPECT_EQ(m_pEngine->GetError(), 9);
}

// The regular road for a car without traffic: the modules in order, the caches large for the
// run and back after it, and one wait for the arrival times.
TEST_F(ExecuteTest, TheRegularRoadDrivesThePipelineInOrder)
{
    Data().m_startDir = 2;
    m_pEngine->m_AltRoutes.resize(2);
    m_pEngine->SetRouteCalculationError(9);
    m_pEngine->Execute();
    const std::vector<std::string> expected = {
        "legacy.AssignFromLegacy(module)",
        "pref.SetDepartureDirection(2)",
        "pref.SetDestinationDirection(0)",
        "pref.SetNumberOfRequestedAlternativeRoutes(2)",
        "pref.DoTransition",
        "make.Waypoints",
        "legacy.AssignFromLegacy(waypoint,none,1)",
        "wpt.AddWaypoint",
        "legacy.AssignFromLegacy(waypoint,none,1)",
        "wpt.AddWaypoint",
        "wpt.DoTransition(0,0)",
        "make.Calculation",
        "calc.DoTransition",
        "make.Description",
        "desc.DoTransition",
        "traffic.WaitResponse(5000)",
    };
    EXPECT_EQ(m_pipeline.journal, expected);
    EXPECT_EQ(m_pEngine->GetError(), 0);
    EXPECT_EQ(m_pEngine->m_stateVector->GetError(), 0);
    EXPECT_EQ(m_pEngine->m_routingInfo.m_departureDirection, 2);
    EXPECT_EQ(m_cacheDuringRun, 1500u);
    EXPECT_EQ(m_storage.Counts().resizes, m_resizesBefore + 2);
    EXPECT_EQ(m_storage.Counts().resizeMain, 50u);
    EXPECT_EQ(m_storage.Counts().resizeAux, 10u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Closing(), "finished, error 0");
    // The state carries the engine's sessions.
    EXPECT_EQ(m_pEngine->m_stateVector->m_pTrafficHelper, &m_traffic);
}

// The regular road hands the state every session of the engine, the reroute all but the
// charging-station source.
TEST_F(ExecuteTest, TheRoadsHandTheirSessionsToTheState)
{
    qortest::RecordingRoadblocks roadblocks;
    // Only its address is handed on; nothing calls it here.
    int stations = 0;
    m_pEngine->m_pUserRoadblocks = &roadblocks;
    m_pEngine->m_pEVHelper = reinterpret_cast<IEVHelper*>(&stations);
    for (int updateMode : {0, 1}) {
        SCOPED_TRACE(updateMode);
        m_pEngine->m_routingInfo.m_updateMode = updateMode;
        m_pEngine->m_stateVector = TRouteStateVector::Produce(m_pEngine->m_dbTools, nullptr);
        m_pEngine->Execute();
        ASSERT_EQ(m_pEngine->GetError(), 0);
        EXPECT_EQ(m_pEngine->m_stateVector->m_pTrafficHelper, &m_traffic);
        EXPECT_EQ(m_pEngine->m_stateVector->m_pUserRoadblocks, m_pEngine->m_pUserRoadblocks);
        EXPECT_EQ(m_pEngine->m_stateVector->m_pEVHelper, updateMode ? nullptr : m_pEngine->m_pEVHelper);
    }
}

// The first waypoint starts on the preferences' start link, from the end the start direction
// asks for, or else takes the departure heading.
TEST_F(ExecuteTest, TheFirstWaypointsDeparture)
{
    const struct {
        uint32 link, tile;
        int dir;
        double heading;
        uint64 customId;
        double position, headingOnLink;
    } cases[] = {
        {7, 9, 1, 45.0, uint64(9) << 32 | 7, 0.0, -1.0},
        {7, 9, 2, 45.0, uint64(9) << 32 | 7, 1.0, -1.0},
        {7, 0, 1, 45.0, IRouteWaypoint::GetDefaultCustomID(), 0.0, 45.0},
        {0, 0, 0, -1.0, IRouteWaypoint::GetDefaultCustomID(), 0.0, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.link) + "/" + std::to_string(c.tile) + " dir " + std::to_string(c.dir));
        Data().m_startLink = c.link;
        Data().m_startTile = c.tile;
        Data().m_startDir = c.dir;
        m_preferences.heading = c.heading;
        m_pipeline.waypointModules.clear();
        m_pEngine->Execute();
        ASSERT_EQ(m_pipeline.waypointModules.size(), 1u);
        const auto& waypoints = m_pipeline.waypointModules[0]->m_waypoints;
        ASSERT_EQ(waypoints.size(), 2u);
        EXPECT_EQ(waypoints[0]->GetCustomID(), c.customId);
        EXPECT_EQ(waypoints[0]->GetPositionOnLink(), c.position);
        EXPECT_EQ(waypoints[0]->GetHeadingOnLink(), c.headingOnLink);
        // Only the first.
        EXPECT_EQ(waypoints[1]->GetCustomID(), IRouteWaypoint::GetDefaultCustomID());
        EXPECT_EQ(waypoints[1]->GetHeadingOnLink(), -1.0);
    }
}

// Every way a run fails: its error, its error line, the last error's detail and the closing line;
// the caches are shrunk back each time they were enlarged.
TEST_F(ExecuteTest, FailuresLeaveTheirErrorLastErrorAndLines)
{
    enum TSetup { kCache, kFilterWaitFailed, kFilterAreaKept, kPublicTransport, kElectric, kCalcError, kCalcNoReason,
                  kCalcNoReasonOptimal, kNoWaypointModule };
    const struct {
        const char* name;
        TSetup setup;
        int error;
        const char* line; // the error line, null none
        int detail;
    } cases[] = {
        {"cache", kCache, 7, "Failed to set routing cache!", 0},
        {"filter, failed wait", kFilterWaitFailed, 4, nullptr, 1},
        {"filter, same area", kFilterAreaKept, 4, nullptr, 1},
        {"public transport", kPublicTransport, 1, "PT not initialized !", 4},
        {"electric", kElectric, 1, "Execute_EVSearchPath failed!", 5},
        {"search error", kCalcError, 2, "Execute_DoMultiSearchPath failed!", 6},
        {"no reason", kCalcNoReason, 1, "Execute_DoMultiSearchPath failed!", 6},
        {"no reason, optimal", kCalcNoReasonOptimal, 15, "Execute_DoMultiSearchPath failed!", 6},
        {"no waypoint module", kNoWaypointModule, 1, "Execute_DoMultiSearchPath failed!", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_storage.Controls().failResize = c.setup == kCache;
        Data().m_travelTimeFilter = c.setup == kFilterWaitFailed || c.setup == kFilterAreaKept ? 300 : 0;
        m_preferences.useTraffic = Data().m_travelTimeFilter != 0;
        m_traffic = WaitingTrafficHelper();
        if (c.setup == kFilterWaitFailed)
            m_traffic.answers = {-37};
        Data().m_transportMode = c.setup == kPublicTransport ? 4 : 0;
        Data().m_electric = c.setup == kElectric;
        Data().m_optimal = c.setup == kCalcNoReasonOptimal;
        // The electric road fails at its first search, which gives no reason.
        m_calculationResult = !(c.setup == kElectric || c.setup == kCalcError || c.setup == kCalcNoReason ||
                                c.setup == kCalcNoReasonOptimal);
        m_calculationError = c.setup == kCalcError ? 2 : 0;
        m_pipeline.failWaypointModule = c.setup == kNoWaypointModule;
        m_pEngine->m_stateVector->SetError(0);
        ClearLastError();
        m_pipeline.journal.clear();
        m_log->Clear();

        m_pEngine->Execute();
        EXPECT_EQ(m_pEngine->GetError(), c.error);
        std::vector<TLine> expected;
        if (c.line)
            expected.push_back({pz::Log::eError, c.line});
        EXPECT_EQ(Errors(), expected);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eResultCode);
        EXPECT_EQ(LastError().m_SysErr, c.detail);
        EXPECT_EQ(Closing(), "finished, error " + std::to_string(c.error));
        // Back to the default size, and no search after a refused start.
        EXPECT_EQ(m_storage.Counts().resizeMain, 50u);
        const bool searched = !m_pipeline.Lines("calc.").empty();
        EXPECT_EQ(searched, c.setup == kElectric || (c.setup >= kCalcError && c.setup != kNoWaypointModule));
    }
}

TEST_F(ExecuteTest, TheTrafficWaits)
{
    const struct {
        bool useTraffic;
        int mode;
        int answer;
        const char* line; // the info line of the wait, null none
    } cases[] = {
        {true, 0, 0, "Download traffic for routing delay: "},
        {true, 3, -37, "Download traffic for routing failed with error -37"},
        {false, 1, 0, "Download traffic for ETA delay: "},
        {false, 0, 5, "Download traffic for ETA failed with error 5"},
        {false, 2, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.useTraffic ? "routing" : "arrival") + " mode " + std::to_string(c.mode));
        m_preferences.useTraffic = c.useTraffic;
        Data().m_transportMode = c.mode;
        m_traffic = WaitingTrafficHelper();
        m_traffic.answers = {c.answer};
        // A travel-time filter lets the search run on fresh traffic once the avoided area moved.
        Data().m_travelTimeFilter = c.useTraffic && c.answer == 0 ? 300 : 0;
        m_traffic.avoidAreaChanged = true;
        m_pipeline.journal.clear();
        m_log->Clear();
        m_pEngine->Execute();
        // One wait per run: before the search when it uses traffic, after it otherwise.
        const std::vector<std::string>& journal = m_pipeline.journal;
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "traffic.WaitResponse(5000)"), 1);
        EXPECT_EQ(c.useTraffic ? journal.front() : journal.back(), "traffic.WaitResponse(5000)");
        std::vector<std::string> waits;
        for (const TLine& line : Lines())
            if (line.text.find("Download traffic") != std::string::npos) {
                EXPECT_EQ(line.level, pz::Log::eInfo);
                // "[engine] Download ...", the delay's figure left out.
                char engine[40];
                std::snprintf(engine, sizeof engine, "[%p] ", static_cast<void*>(m_pEngine.get()));
                const std::string prefix = engine;
                ASSERT_EQ(line.text.compare(0, prefix.size(), prefix), 0) << line.text;
                const std::string text = line.text.substr(prefix.size());
                waits.push_back(text.find("delay") != std::string::npos ? text.substr(0, text.find(':') + 2) : text);
            }
        EXPECT_EQ(waits, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>());
        // Named after the session's own line.
        EXPECT_EQ(m_log->Matching("<Routing><CRoutingEngine::Execute> [").size(), c.line ? 1u : 0u);
        EXPECT_EQ(m_pEngine->GetError(), 0);
    }
}

// A run whose module was lost with a failed SetPreferences fails, closing as every run does.
TEST_F(ExecuteTest, WithoutAModuleTheRunFailsWithError1)
{
    m_pEngine->m_prefModule.reset();
    m_pEngine->Execute();
    EXPECT_EQ(m_pEngine->GetError(), 1);
    EXPECT_EQ(Closing(), "finished, error 1");
    EXPECT_TRUE(m_pipeline.journal.empty());

    // The next successful SetPreferences gives it one again.
    ASSERT_TRUE(m_pEngine->SetPreferences(&m_preferences, nullptr, 0, pz::Time()));
    m_log->Clear();
    m_pEngine->Execute();
    EXPECT_EQ(m_pEngine->GetError(), 0);
    EXPECT_EQ(Closing(), "finished, error 0");
}

// A failing description keeps an error 23 the engine holds; any other gives way to the pipeline's.
TEST_F(ExecuteTest, ADescriptionFailureKeeps23)
{
    for (int held : {23, 0}) {
        SCOPED_TRACE(held);
        m_pipeline.calculation = [this, held](const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*) {
            m_pEngine->SetRouteCalculationError(held);
            return true;
        };
        m_pipeline.descriptionTransition = false;
        m_pipeline.descriptionError = 9;
        m_pEngine->Execute();
        EXPECT_EQ(m_pEngine->GetError(), held ? 23 : 9);
    }
}

// The reroute road: the chosen alternative's link, a full recalculation, the current position
// first in navigation mode, waypoints already passed left out.
TEST_F(ExecuteTest, TheRerouteRoad)
{
    m_pEngine->Waypoints()->GetWaypoint(0)->GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
    m_pEngine->Waypoints()->Add(TWayPoint(pz::Vec2<int>(300, 0)));
    m_pEngine->m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(-12, 34));
    m_pEngine->m_baseRoute = pz::make_shared<ChosenRoute>();
    const struct {
        int updateMode;
        bool full;
        std::vector<std::string> expected;
        std::vector<bool> navigation;
    } cases[] = {
        {3,
         true,
         {"legacy.AssignFromLegacy(module)", "pref.SetDepartureDirection(0)", "pref.SetDestinationDirection(0)",
          "pref.SetRequestedLinkForAlternativeRoute(77,1,120)", "pref.SetNumberOfRequestedAlternativeRoutes(0)",
          "pref.SetFullRecalculation(1)", "pref.DoTransition", "make.Waypoints",
          "legacy.AssignFromLegacy(waypoint,info,1)", "wpt.AddWaypoint", "legacy.AssignFromLegacy(waypoint,none,1)",
          "wpt.AddWaypoint", "legacy.AssignFromLegacy(waypoint,none,1)", "wpt.AddWaypoint", "wpt.DoTransition(0,1)",
          "make.Calculation", "calc.DoTransition(original)", "make.Description", "desc.DoTransition",
          "traffic.WaitResponse(5000)"},
         {true, false, false}},
        {1,
         false,
         {"legacy.AssignFromLegacy(module)", "pref.SetDepartureDirection(0)", "pref.SetDestinationDirection(0)",
          "pref.SetRequestedLinkForAlternativeRoute(77,1,120)", "pref.SetNumberOfRequestedAlternativeRoutes(0)",
          "pref.DoTransition", "make.Waypoints", "legacy.AssignFromLegacy(waypoint,info,1)", "wpt.AddWaypoint",
          "legacy.AssignFromLegacy(waypoint,info,0)", "wpt.AddWaypoint", "legacy.AssignFromLegacy(waypoint,none,1)",
          "wpt.AddWaypoint", "wpt.DoTransition(0,1)", "make.Calculation", "calc.DoTransition(original)",
          "make.Description", "desc.DoTransition", "traffic.WaitResponse(5000)"},
         {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.updateMode);
        m_pEngine->m_routingInfo.m_updateMode = c.updateMode;
        Data().m_fullRecalculation = c.full;
        m_pipeline.journal.clear();
        m_pipeline.waypointModules.clear();
        m_log->Clear();
        m_pEngine->Execute();
        EXPECT_EQ(m_pipeline.journal, c.expected);
        EXPECT_EQ(m_pEngine->GetError(), 0);
        EXPECT_EQ(m_original, m_pEngine->m_baseRoute.get());
        ASSERT_EQ(m_pipeline.waypointModules.size(), 1u);
        std::vector<bool> navigation;
        for (const auto& waypoint : m_pipeline.waypointModules[0]->m_waypoints)
            navigation.push_back(waypoint->GetNavigationMode());
        EXPECT_EQ(navigation, c.navigation);
        bool logged = false;
        for (const TLine& line : Lines())
            logged |= line.level == pz::Log::eInfo && line.text == "Reroute from GPS -12,34";
        EXPECT_TRUE(logged);
    }
}

TEST_F(ExecuteTest, ARerouteFailure)
{
    m_pEngine->m_routingInfo.m_updateMode = 1;
    m_pipeline.descriptionTransition = false;
    m_pipeline.descriptionError = 5;
    ClearLastError();
    m_pEngine->Execute();
    EXPECT_EQ(m_pEngine->GetError(), 5);
    const std::vector<TLine> expected = {{pz::Log::eError, "Failed in ProcessLegacyContainers!"},
                                         {pz::Log::eError, "Execute_DoUpdatePath failed!"}};
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(LastError().m_SysErr, 2);
    EXPECT_EQ(Closing(), "finished, error 5");
}

// Publication: the main route and the alternatives, each with its arrays and waypoint data, the
// collection released.
TEST_F(ExecuteTest, PublicationHandsEveryRouteOn)
{
    const struct {
        int routes;
        size_t prepared;
        size_t kept;
        bool assertion;
    } cases[] = {{3, 2, 2, false}, {3, 1, 1, true}, {1, 2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.routes) + " routes, " + std::to_string(c.prepared) + " prepared");
        m_pEngine->m_AltRoutes.clear();
        for (size_t i = 0; i < c.prepared; ++i)
            m_pEngine->m_AltRoutes.push_back(pz::make_shared<Engine>());
        m_routes = c.routes;
        // A run of its own: the alternatives just let go abort the state they shared.
        m_pEngine->m_stateVector = TRouteStateVector::Produce(m_pEngine->m_dbTools, nullptr);
        m_pEngine->Execute();
        ASSERT_EQ(m_pEngine->GetError(), 0);
        const pz::vector<pz::shared_ptr<IBaseRoute>> routes = m_pEngine->m_stateVector->m_pRouteCollection->GetRoutes();
        m_pipeline.journal.clear();
        m_log->Clear();
        ASSERT_TRUE(m_pEngine->PublishCalculationResults());
        EXPECT_FALSE(m_pEngine->m_stateVector->m_pRouteCollection);
        EXPECT_EQ(m_pEngine->GetBaseRoute(), routes[0]);
        ASSERT_EQ(m_pEngine->m_AltRoutes.size(), c.kept);
        for (size_t i = 0; i < c.kept; ++i) {
            EXPECT_EQ(m_pEngine->m_AltRoutes[i]->GetBaseRoute(), routes[i + 1]);
            EXPECT_EQ(static_cast<Engine*>(m_pEngine->m_AltRoutes[i].get())->m_stateVector, m_pEngine->m_stateVector);
            EXPECT_EQ(m_pEngine->m_AltRoutes[i]->GetPathLinkObj()->size(), 1u);
        }
        std::vector<std::string> expected = {"legacy.CreateLegacyContainers", "legacy.AssignFromRouting",
                                             "legacy.CopyResultWaypointData"};
        for (size_t i = 0; i < c.kept; ++i) {
            expected.push_back("legacy.CreateLegacyContainers");
            expected.push_back("legacy.CopyResultWaypointData");
        }
        EXPECT_EQ(m_pipeline.journal, expected);
        EXPECT_EQ(m_log->Matching("nValidAltRoutes <= m_AltRoutes.size()").size(), c.assertion ? 1u : 0u);
    }
}

// The legacy arrays by result details and calculation type, the waypoint data by the kind of
// request.
TEST_F(ExecuteTest, PublicationArraysAndWaypointData)
{
    static TRouteTrackPoints kTrack;
    const struct {
        int details, calculationType;
        bool electric, track;
        int updateMode;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, false, false, 0,
         {"legacy.CreateLegacyContainers", "legacy.AssignFromRouting", "legacy.CopyResultWaypointData"}},
        {2, 0, false, false, 0,
         {"legacy.CreateLegacyContainers", "legacy.AssignFromRouting", "legacy.CopyResultWaypointData"}},
        {1, 0, false, false, 0, {"legacy.CopyResultWaypointData"}},
        {0, 4, false, false, 0, {"legacy.CreateRangeLegacyContainers", "legacy.CopyResultWaypointData"}},
        {1, 0, true, false, 0, {"legacy.CopyEVResultWaypointData(0)"}},
        {1, 0, false, true, 0, {"legacy.CopyTrackResultWaypointData"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.details) + "/" + std::to_string(c.calculationType) + (c.electric ? " ev" : "") +
                     (c.track ? " track" : ""));
        Data().m_electric = false;
        m_pEngine->Execute();
        ASSERT_EQ(m_pEngine->GetError(), 0);
        Data().m_resultDetails = c.details;
        Data().m_calculationType = c.calculationType;
        Data().m_electric = c.electric;
        Data().m_track = c.track ? &kTrack : nullptr;
        m_pipeline.journal.clear();
        ASSERT_TRUE(m_pEngine->PublishCalculationResults());
        EXPECT_EQ(m_pipeline.journal, c.expected);
    }
}

// A reroute's new route joins the old one where it rejoins it: forward from the links to skip
// with a track, else backward, else at the old route's last link. The links count over the
// whole old route, and the merge names the place by leg, route element and link: an old route of
// two legs, the first with two route elements after its departure element. A failed merge keeps
// the old route.
TEST_F(ExecuteTest, ARerouteMergesWhereItRejoinsTheOldRoute)
{
    static TRouteTrackPoints kTrack;
    // Link ids in route order, each at its leg/route element/link:
    //   1 at 0/1/0, 2 at 0/1/1, 3 at 0/2/0 | 2 at 1/1/0, 4 at 1/1/1
    const pz::shared_ptr<IBaseRoute> old = pz::make_shared<DescribedRoute>(std::vector<std::vector<DescribedRoute::TLinks>>{
        {{{1, false}, {2, false}}, {{3, false}}}, {{{2, false}, {4, false}}}});
    const struct {
        uint64 last;
        bool inverse, track;
        int32 skip;
        const char* expected;
    } cases[] = {
        {2, false, true, 0, "desc.DoMergeTransition(0/1/1)"},
        {2, false, true, 2, "desc.DoMergeTransition(1/1/0)"},
        {2, false, true, -1, "desc.DoMergeTransition(1/1/0)"},
        {2, false, false, 0, "desc.DoMergeTransition(1/1/0)"},
        {3, false, false, 0, "desc.DoMergeTransition(0/2/0)"},
        {2, true, false, 0, "desc.DoMergeTransition(1/1/1)"},
        {9, false, true, 0, "desc.DoMergeTransition(1/1/1)"},
    };
    m_pEngine->m_routingInfo.m_updateMode = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + (c.inverse ? "-" : "+") + (c.track ? " track" : "") + " skip " +
                     std::to_string(c.skip));
        m_pEngine->m_baseRoute = old;
        m_pEngine->m_routingInfo.m_startLinkSkipCount = c.skip;
        Data().m_track = c.track ? &kTrack : nullptr;
        const pz::shared_ptr<IBaseRoute> fresh =
            pz::make_shared<DescribedRoute>(std::vector<std::pair<uint64, bool>>{{8, false}, {c.last, c.inverse}});
        m_pEngine->m_stateVector->m_pPreferences = m_module->m_execute;
        m_pEngine->m_stateVector->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
        m_pEngine->m_stateVector->GetRouteCollection()->GetRoutes().push_back(fresh);
        m_pipeline.journal.clear();
        ASSERT_TRUE(m_pEngine->PublishCalculationResults());
        ASSERT_FALSE(m_pipeline.Lines("desc.").empty());
        EXPECT_EQ(m_pipeline.Lines("desc.").front(), c.expected);
        EXPECT_EQ(m_pEngine->GetBaseRoute(), fresh);
    }

    m_pEngine->m_baseRoute = old;
    m_pEngine->m_stateVector->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
    m_pEngine->m_stateVector->GetRouteCollection()->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
    m_pipeline.mergeTransition = false;
    m_pipeline.descriptionError = 12;
    m_pipeline.journal.clear();
    EXPECT_FALSE(m_pEngine->PublishCalculationResults());
    EXPECT_EQ(m_pEngine->GetError(), 12);
    EXPECT_EQ(m_pEngine->GetBaseRoute(), old);
    EXPECT_EQ(m_pipeline.Lines("desc."), std::vector<std::string>{"desc.DoMergeTransition(none)"});
}

// A pipeline that answered true without a route: publication fails with the reason a failed run
// gives, not with error 0.
TEST_F(ExecuteTest, PublicationWithoutRoutesFailsWithAReason)
{
    const struct {
        bool optimal;
        int before, after;
    } cases[] = {{false, 0, 1}, {true, 0, 15}, {true, 8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.optimal ? " optimal" : ""));
        m_routes = 0;
        m_pEngine->Execute();
        Data().m_optimal = c.optimal;
        m_pEngine->SetRouteCalculationError(c.before);
        m_pipeline.journal.clear();
        EXPECT_FALSE(m_pEngine->PublishCalculationResults());
        EXPECT_EQ(m_pEngine->GetError(), c.after);
        EXPECT_TRUE(m_pipeline.journal.empty());
        EXPECT_FALSE(m_pEngine->GetBaseRoute());
    }
}

TEST_F(ExecuteTest, CalculateGoesThroughCalculatingToReadyOrFailed)
{
    TRouteStateVector* previous = m_pEngine->m_stateVector.get();
    CRoutingEngine::TStatus during = CRoutingEngine::Idle;
    m_pipeline.calculation = [&](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*) {
        during = m_pEngine->m_state;
        state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
        state->GetRouteCollection()->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
        return true;
    };
    m_pEngine->Calculate();
    EXPECT_NE(m_pEngine->m_stateVector.get(), previous);
    EXPECT_EQ(during, CRoutingEngine::Calculating);
    EXPECT_EQ(m_pEngine->m_state, CRoutingEngine::Ready);
    EXPECT_TRUE(m_pEngine->GetBaseRoute());
    // No legacy arrays here: those are publication's.
    EXPECT_TRUE(m_pipeline.Lines("legacy.Create").empty());

    m_pipeline.failCalculationModule = true;
    m_pEngine->Calculate();
    EXPECT_EQ(m_pEngine->m_state, CRoutingEngine::Failed);
    EXPECT_EQ(m_pEngine->GetError(), 1);

    // A success without a route is no success: no main route is read out of an empty collection.
    m_pipeline.failCalculationModule = false;
    m_pipeline.calculation = [](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*) {
        state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
        return true;
    };
    m_pEngine->m_baseRoute.reset();
    m_pEngine->Calculate();
    EXPECT_EQ(m_pEngine->m_state, CRoutingEngine::Failed);
    EXPECT_EQ(m_pEngine->GetError(), 1);
    EXPECT_FALSE(m_pEngine->GetBaseRoute());
}

// Too few waypoints: error 1 without a run, and the traffic waited for all the same.
TEST_F(ExecuteTest, CalculateRefusesOneWaypoint)
{
    m_pEngine->Waypoints()->DeleteAllWaypoints();
    m_pEngine->Waypoints()->Add(TWayPoint());
    m_preferences.useTraffic = true;
    m_pEngine->Calculate();
    EXPECT_EQ(m_pEngine->m_state, CRoutingEngine::Failed);
    EXPECT_EQ(m_pEngine->GetError(), 1);
    EXPECT_EQ(m_pipeline.journal, std::vector<std::string>{"traffic.WaitResponse(5000)"});
}

// A car request between two waypoints of a street grid through Execute and publication, the
// calculation module being the least one over the graph search: the main route runs over the
// links of Boost.Graph's cheapest path.
class ExecuteRouteTest : public qortest::DijkstraTest {
protected:
    void SetUp() override
    {
        qortest::DijkstraTest::SetUp();
        m_pTools.reset();
        m_Map.Close();
        roadnet::TGridOptions o;
        o.rows = o.columns = 14;
        o.seed = 5;
        o.minSpeed = 20;
        o.maxSpeed = 110;
        o.perDirection = true;
        o.maxTurn = 10;
        o.unified = false;
        m_grid.reset(new roadnet::Grid(o));
        m_graph = roadnet::BuildEdgeGraph(Net());
        std::string error;
        const std::string json = roadnet::RoutingDescription(Net(), error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessRouting, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        // Priced by the evaluator a search of these preferences makes.
        PlaceOn(m_start, 0, 0.5);
        PlaceOn(m_dest, 1, 0.5);
        ASSERT_TRUE(Prepare());
        ASSERT_TRUE(m_search->GetLinkEval());
        m_oracle.reset(new qortest::RoadNetOracle(Net(), m_graph, *m_search->GetLinkEval()));
    }
    void TearDown() override
    {
        m_pEngine.reset();
        m_pipeline.preferencesModules.clear();
        m_pipeline.waypointModules.clear();
        m_pipeline.calculation = nullptr;
        m_oracle.reset();
        qortest::DijkstraTest::TearDown();
    }
    const roadnet::TNetwork& Net() const { return m_grid->Network(); }
    void PlaceOn(CRouteWaypoint& wp, uint32_t link, double position)
    {
        qortest::PlaceOnNetworkLink(wp, m_Map, Net(), link, position);
    }
    // Boost's cheapest path as (link id, against the digitised direction), start to destination.
    std::vector<std::pair<uint64, bool>> Expected(uint32_t s, double ps, uint32_t d, double pd)
    {
        qortest::RoadNetOracle::TEnds sources, targets;
        for (bool forward : {true, false}) {
            const uint32_t sv = roadnet::TEdgeGraph::Vertex(s, forward), dv = roadnet::TEdgeGraph::Vertex(d, forward);
            sources.emplace_back(sv, m_oracle->StartCost(sv, ps));
            targets.emplace_back(dv, m_oracle->DestinationCost(dv, pd));
        }
        std::vector<uint32_t> path;
        std::vector<std::pair<uint64, bool>> out;
        if (m_oracle->Cheapest(sources, targets, &path) == qortest::RoadNetOracle::kUnreachable)
            return out;
        for (uint32_t v : path)
            out.emplace_back(m_Map.Id(Net().links[m_graph.vertices[v].link].name), !m_graph.vertices[v].forward);
        return out;
    }

    // The engine's i-th route waypoint, which the search writes through its own members.
    CRouteWaypoint& Wpt(int i) { return static_cast<CRouteWaypoint&>(*m_pEngine->Waypoints()->GetWaypoint(i)->GetRouteWpt()); }

    std::unique_ptr<roadnet::Grid> m_grid;
    roadnet::TEdgeGraph m_graph;
    std::unique_ptr<qortest::RoadNetOracle> m_oracle;
    ScopedRoutePipeline m_pipeline;
    std::unique_ptr<Engine> m_pEngine;
};

TEST_F(ExecuteRouteTest, TheMainRouteRunsOverTheCheapestPath)
{
    const uint32_t n = uint32_t(Net().links.size());
    const struct {
        uint32_t start, dest;
        double ps, pd;
    } pairs[] = {{0, n - 1, 0.3, 0.6}, {n / 3, 2 * n / 3, 0.8, 0.2}, {n - 5, 7, 0.5, 0.5}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(Net().links[p.start].name + " to " + Net().links[p.dest].name);
        const std::vector<std::pair<uint64, bool>> expected = Expected(p.start, p.ps, p.dest, p.pd);
        ASSERT_GE(expected.size(), 3u);

        m_pEngine.reset(new Engine());
        for (int i = 0; i < 2; ++i)
            m_pEngine->Waypoints()->Add(TWayPoint());
        PlaceOn(Wpt(0), p.start, p.ps);
        PlaceOn(Wpt(1), p.dest, p.pd);
        m_pEngine->m_dbTools = m_pTools;
        m_pEngine->m_stateVector = TRouteStateVector::Produce(m_pTools, nullptr);
        m_pEngine->m_prefModule = pz::make_shared<ExecutePreferencesModule>(&m_pipeline);
        m_pipeline.calculation = qortest::SearchCalculation(
            &m_prefs, {&Wpt(0), &Wpt(1)});

        m_pEngine->Execute();
        ASSERT_EQ(m_pEngine->GetError(), 0);
        ASSERT_TRUE(m_pEngine->PublishCalculationResults());
        const CBaseRoute* route = dynamic_cast<const CBaseRoute*>(m_pEngine->GetBaseRoute().get());
        ASSERT_TRUE(route);
        std::vector<std::pair<uint64, bool>> links;
        for (const IRCLink* link : route->GetRCData()->m_links)
            links.emplace_back(link->GetUUID(), link->GetInverse());
        EXPECT_EQ(links, expected);
    }
}

} // namespace RoutingEngineExecute_test
} // namespace

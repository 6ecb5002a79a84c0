/*
 * Drives CRoutingEngine through preferences, Init, path reset, error handling, cleanup and
 * encoding, and checks what it passes on and what it keeps. The modules it talks to come from a
 * ScopedRoutePipeline owned by the fixture. That pipeline writes the calls it receives into a
 * journal of strings such as "pref.SetRouteType(0)", and its switches make chosen steps fail. A
 * typical test fills a TestPreferences, hands it to a fresh Engine through Set, and compares
 * journal lines, opened-up engine members or Listener counts. The journal lasts for a whole test,
 * so loops over cases clear it before each engine.
 */
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

#include "support/CaptureLog.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include "support/RoutePipelineFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingEngine_test {

using qortest::ScopedRoutePipeline;

// Public preferences with a distinct value in every field, so that a getter read into the wrong
// setter shows.
class TestPreferences : public qortest::NeutralRoutePreferences {
public:
    // The profile structs are filled here and returned by reference. Their values come back in the
    // journal in decimal, so connectors 0x200 is expected as 512 in
    // "pref.SetEVProfile(512,45000)".
    TestPreferences()
    {
        eBike.type = 1;
        eBike.bikeMass = 20.0f;
        eBike.bikerMass = 75.0f;
        truck.mass = 7500;
        car.vehicleCode = 3;
        car.mass = 1400;
        ev.connectors = 0x200;
        ev.value11 = 45000;
    }
    // Getters that return a member can be steered by a test before it calls Set; those that return
    // a literal are the same in every test.
    int GetRouteType() const override { return routeType; }
    qor::ERouteTransportMode GetTransportMode() const override { return transportMode; }
    bool GetAvoidMotorways() const override { return true; }
    bool GetAvoidTollRoads() const override { return false; }
    bool GetAvoidFerries() const override { return true; }
    bool GetEmergencyVehicleMode() const override { return true; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return 5; }
    int GetAvoidTraffic() const override { return avoidTraffic; }
    // False here does not switch avoidance off: with avoidTraffic at 1 and routeType at 0 the
    // module is still expected to get SetTrafficAvoidance(3).
    bool GetUseTraffic() const override { return false; }
    bool GetAvoidUnpavedRoads() const override { return true; }
    bool GetAvoidCarpoolLanes() const override { return false; }
    bool GetAvoidTurnAroundInstruction() const override { return true; }
    // Asks for the profile in every test, so an expected "pref.SetBuildTerrainProfile(0,0)" must
    // come from the engine's own conditions and not from the preference.
    bool GetBuildTerrainProfile() const override { return true; }
    float GetBuildTerrainProfileMinVariation() const override { return 25.0f; }
    unsigned int GetBikeProfile() const override { return 2; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return eBike; }
    float GetAvoidBikingHillFactor() const override { return 0.5f; }
    int GetPedestrianProfile() const override { return 1; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    const qor::CarProfile& GetCarProfile() const override { return car; }
    const qor::EVProfile& GetEVProfile() const override { return ev; }
    int GetResultDetails() const override { return 2; }
    int GetPathAlgorithm() const override { return 1; }
    int GetRouteResultType() const override { return resultType; }
    const qor::IList<int>& GetRouteRanges() const override { return ranges; }
    unsigned int GetRouteRangesQuality() const override { return 3; }
    bool GetAccurateTrackMatch() const override { return true; }
    bool GetIgnoreRestrictionsOverTrack() const override { return false; }
    // Of this pair the expected rows carry the second value alone, as SetHeadingAccuracy(12.5);
    // the 90.0 appears in none of them.
    std::pair<double, double> GetDepartureHeading() const override { return {90.0, 12.5}; }

    // The defaults describe a car, route type 0 and no range request. Change them before Set,
    // because the engine reads the preferences during that call.
    int routeType = 0;
    qor::ERouteTransportMode transportMode = qor::ERouteTransportMode_Car;
    int avoidTraffic = 1;
    int resultType = 0;
    qorImpl::CListImpl<int, int> ranges;
    qor::ElectricBikeProfile eBike;
    qor::TruckProfile truck;
    qor::CarProfile car;
    qor::EVProfile ev;
};

class Listener : public CRoutingEngine::IListener {
public:
    // Counts calls and nothing else, so a test can tell one notification from two as well as from
    // none.
    void WaypointsUpdated() override { ++waypoints; }
    void RouteUpdated() override { ++routes; }
    int waypoints = 0;
    int routes = 0;
};

// The engine with the members the tests set or read in the open.
class Engine : public CRoutingEngine {
public:
    // A listener passed here has to outlive the engine, because destroying an engine that still
    // holds path links calls RouteUpdated once more.
    explicit Engine(IListener* listener = nullptr) : CRoutingEngine(listener) {}
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_pEVHelper;
    using CRoutingEngine::m_pTrafficHelper;
    using CRoutingEngine::m_pUserRoadblocks;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_stateVector;
};

// 2026-01-01 00:00:00.999999 UTC: the departure reaches the module in whole seconds.
const pz::Time kDeparture(int64(1767225600) * 1000000 + 999999);

class RoutingEngineTest : public qortest::PlatformTest {
protected:
    // The modules the pipeline keeps go before the platform does.
    void TearDown() override
    {
        // After this reset the m_pipeline reference dangles, so nothing later in the teardown may
        // use it.
        m_pPipeline.reset();
        qortest::PlatformTest::TearDown();
    }
    std::vector<std::string> Preferences() const { return m_pipeline.Lines("pref."); }
    // Passes the fixed departure time and a null second argument, and returns the engine's own
    // verdict. Callers assert on it because a failed call leaves no module to examine.
    bool Set(Engine& engine, const TestPreferences& preferences, int unitSystem = 1)
    {
        return engine.SetPreferences(&preferences, nullptr, unitSystem, kDeparture);
    }
    // Held by pointer so that TearDown can destroy it at a chosen moment; a plain member would
    // live until the fixture's destructor, after the platform's TearDown.
    std::unique_ptr<ScopedRoutePipeline> m_pPipeline{new ScopedRoutePipeline};
    // Must stay declared after m_pPipeline: members are initialised in declaration order, and this
    // one dereferences the pointer.
    ScopedRoutePipeline& m_pipeline = *m_pPipeline;
};

// Every row in order, with the car's fastest route avoiding all traffic and no range.
TEST_F(RoutingEngineTest, PreferencesReachTheModuleInOrder)
{
    Engine engine;
    TestPreferences preferences;
    ASSERT_TRUE(Set(engine, preferences));
    // Some rows are derived. The departure of 1767225600999999 microseconds becomes 1767225600
    // seconds, with the fraction cut and not rounded up. The terrain row is (0,0) because this
    // engine never had Init and so has no map. No range row follows SetPathAlgorithm since
    // resultType is 0.
    const std::vector<std::string> expected = {
        "pref.SetRouteType(0)",
        "pref.SetTransportMode(0)",
        "pref.SetAvoidMotorways(1)",
        "pref.SetAvoidTollRoads(0)",
        "pref.SetAvoidFerries(1)",
        "pref.SetEmergencyVehicleMode(1,5)",
        "pref.SetTrafficAvoidance(3)",
        "pref.SetAvoidUnpavedRoads(1)",
        "pref.SetAvoidCarpoolLanes(0)",
        "pref.SetAvoidTurnAround(1)",
        "pref.SetApplyAvoidTurnAroundForWaypoints(1)",
        "pref.SetBuildTerrainProfile(0,0)",
        "pref.SetBikeProfileId(2,1,20,75,0.5)",
        "pref.SetPedestrianProfile(1)",
        "pref.SetTruckProfile(1,7500)",
        "pref.SetCarProfile(3,1400)",
        "pref.SetEVProfile(512,45000)",
        "pref.SetResultDetails(2)",
        "pref.SetPathAlgorithm(1)",
        "pref.SetUnitSystem(1)",
        "pref.SetTimeStampOffset(1767225600)",
        "pref.SetAccurateTrackMatch(1)",
        "pref.SetIgnoreRestrictionsOverTrack(0)",
        "pref.SetHeadingAccuracy(12.5)",
    };
    EXPECT_EQ(Preferences(), expected);
    // One Set creates one module, and the engine holds that same object, so the rows above were
    // recorded by the module it will go on using.
    ASSERT_EQ(m_pipeline.preferencesModules.size(), 1u);
    EXPECT_EQ(engine.m_prefModule.get(), m_pipeline.preferencesModules[0].get());
}

TEST_F(RoutingEngineTest, TrafficAvoidanceByRouteType)
{
    // Level 0 gives 0 whatever the route type. Level 1 gives 3 for route type 0 and 4 for types 1
    // and 2. Level 2 gives 4 for both types tried. Levels 3 and -1 lie outside the mapping, and
    // then the setter is not called at all.
    const struct {
        int avoidTraffic, routeType;
        const char* expected; // null: the module keeps its default
    } cases[] = {
        {0, 0, "pref.SetTrafficAvoidance(0)"}, {0, 1, "pref.SetTrafficAvoidance(0)"},
        {1, 0, "pref.SetTrafficAvoidance(3)"}, {1, 1, "pref.SetTrafficAvoidance(4)"},
        {1, 2, "pref.SetTrafficAvoidance(4)"}, {2, 0, "pref.SetTrafficAvoidance(4)"},
        {2, 1, "pref.SetTrafficAvoidance(4)"}, {3, 0, nullptr},
        {-1, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Without this the lines of earlier cases would still be in the journal, and from the
        // second case on the comparison would see too many.
        m_pipeline.journal.clear();
        Engine engine;
        TestPreferences preferences;
        preferences.avoidTraffic = c.avoidTraffic;
        preferences.routeType = c.routeType;
        ASSERT_TRUE(Set(engine, preferences));
        const std::vector<std::string> lines = m_pipeline.Lines("pref.SetTrafficAvoidance");
        // An empty expected vector proves the call was left out, which differs from a call with 0.
        EXPECT_EQ(lines, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>())
            << c.avoidTraffic << " " << c.routeType;
    }
}

// Ranges only for a range request, copied in order, and the calculation type after them.
TEST_F(RoutingEngineTest, RangesOnlyForARangeRequest)
{
    for (int resultType : {0, 1}) {
        m_pipeline.journal.clear();
        Engine engine;
        TestPreferences preferences;
        preferences.resultType = resultType;
        // The ranges are filled for both result types, so their absence for type 0 is due to the
        // type and not to an empty list.
        preferences.ranges.ToStd() = {600, 1200, 1800};
        ASSERT_TRUE(Set(engine, preferences, 2));
        std::vector<std::string> lines = Preferences();
        const auto at = std::find(lines.begin(), lines.end(), "pref.SetPathAlgorithm(1)");
        ASSERT_NE(at, lines.end());
        // Takes the rows right after SetPathAlgorithm: three for a range request (at+1 up to
        // at+4), otherwise one (at+1 up to at+2). SetUnitSystem closes the slice either way, so an
        // extra row in between would push it out and fail the comparison. The last 3 in the
        // SetRouteRanges row is the quality from GetRouteRangesQuality.
        const std::vector<std::string> after(at + 1, at + (resultType ? 4 : 2));
        if (resultType)
            EXPECT_EQ(after, (std::vector<std::string>{"pref.SetRouteRanges(600,1200,1800,3)", "pref.SetCalculationType(4)",
                                                       "pref.SetUnitSystem(2)"}));
        else
            EXPECT_EQ(after, std::vector<std::string>{"pref.SetUnitSystem(2)"});
    }
}

// The terrain only on a map that carries elevations, and never for public transport.
TEST_F(RoutingEngineTest, TerrainProfileNeedsTheMapsElevationsAndNoPublicTransport)
{
    qortest::TRouteMapOptions elevated;
    // This option is what makes the second map differ from the plain one, and with it the terrain
    // request goes through for car and bike.
    elevated.speedsAndExtraInfo = true;
    qortest::LinkRouteMap plainMap, elevatedMap(elevated);
    ASSERT_TRUE(plainMap.IsValid() && elevatedMap.IsValid());
    const struct {
        qortest::LinkRouteMap* map;
        qor::ERouteTransportMode mode;
        const char* expected;
    } cases[] = {
        {&elevatedMap, qor::ERouteTransportMode_Car, "pref.SetBuildTerrainProfile(1,25)"},
        {&elevatedMap, qor::ERouteTransportMode_Bike, "pref.SetBuildTerrainProfile(1,25)"},
        {&elevatedMap, qor::ERouteTransportMode_PublicTransport, "pref.SetBuildTerrainProfile(0,0)"},
        {&plainMap, qor::ERouteTransportMode_Car, "pref.SetBuildTerrainProfile(0,0)"},
    };
    for (const auto& c : cases) {
        m_pipeline.journal.clear();
        Engine engine;
        // Init has to come before Set here: the terrain row is decided while the preferences are
        // applied, and by then the engine must know the map.
        ASSERT_TRUE(engine.Init(&c.map->Reader(), nullptr, nullptr, nullptr, nullptr));
        TestPreferences preferences;
        preferences.transportMode = c.mode;
        ASSERT_TRUE(Set(engine, preferences));
        EXPECT_EQ(m_pipeline.Lines("pref.SetBuildTerrainProfile"), std::vector<std::string>{c.expected})
            << (c.map == &elevatedMap) << " " << c.mode;
    }
}

// A failed call leaves the engine without a module (the next Init reads the car); the next
// successful one gives it a module again, whose transport mode Init hands to the tools.
TEST_F(RoutingEngineTest, FailedPreferencesLeaveNoModuleUntilTheNextSuccess)
{
    qortest::LinkRouteMap map;
    ASSERT_TRUE(map.IsValid());
    Engine engine;
    TestPreferences truck;
    truck.transportMode = qor::ERouteTransportMode_Truck;
    // Here the order is the other way round, Set before Init, because Init takes the transport
    // mode from the module that Set leaves behind.
    ASSERT_TRUE(Set(engine, truck));
    ASSERT_TRUE(engine.Init(&map.Reader(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader()->GetRequestedTransportType(), 1u);

    m_pipeline.failPreferences = true;
    // Drops the rows of the first, successful call, so that the empty journal checked below speaks
    // for the failed call alone.
    m_pipeline.journal.clear();
    EXPECT_FALSE(Set(engine, truck));
    EXPECT_FALSE(engine.m_prefModule);
    EXPECT_TRUE(Preferences().empty());
    // The reader is the same as before, yet the requested type falls from 1 (truck) to 0 (car).
    // Init therefore passes the mode on at every call, even when it has no new reader to bind.
    ASSERT_TRUE(engine.Init(&map.Reader(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader()->GetRequestedTransportType(), 0u);

    m_pipeline.failPreferences = false;
    ASSERT_TRUE(Set(engine, truck));
    ASSERT_TRUE(engine.m_prefModule);
    // The pipeline's list grows with each module made, so the newest is at the back; index 0 would
    // be the one from the first Set.
    EXPECT_EQ(engine.m_prefModule.get(), m_pipeline.preferencesModules.back().get());
    ASSERT_TRUE(engine.Init(&map.Reader(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader()->GetRequestedTransportType(), 1u);
}

TEST_F(RoutingEngineTest, InitBindsToolsOncePerReader)
{
    qortest::LinkRouteMap first, second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    Engine engine;
    int traffic = 0, roadblocks = 0, ev = 0;
    // These are addresses of plain ints, used for comparison only. Calling through one of them
    // would be undefined behaviour, so this test must not start anything that uses the helpers.
    auto* trafficHelper = reinterpret_cast<ITrafficHelper*>(&traffic);
    auto* userRoadblocks = reinterpret_cast<IUserRoadblocks*>(&roadblocks);
    auto* evHelper = reinterpret_cast<IEVHelper*>(&ev);

    // Without a reader and tools the interfaces are kept all the same.
    EXPECT_TRUE(engine.Init(nullptr, trafficHelper, userRoadblocks, nullptr, evHelper));
    EXPECT_FALSE(engine.GetRoutingDBreader());
    EXPECT_EQ(engine.m_pTrafficHelper, trafficHelper);
    EXPECT_EQ(engine.m_pUserRoadblocks, userRoadblocks);
    EXPECT_EQ(engine.m_pEVHelper, evHelper);

    ASSERT_TRUE(engine.Init(&first.Reader(), nullptr, nullptr, nullptr, nullptr));
    // Holding a shared pointer keeps the first tools alive, so their address cannot be reused by a
    // new object and the equality checks below do prove identity.
    const pz::shared_ptr<CDBTools> tools = engine.GetRoutingDBreader();
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->GetReader(), &first.Reader());
    EXPECT_EQ(tools->GetSlot(), DBReader::TDBAccessSlot(0));
    ASSERT_TRUE(engine.Init(&first.Reader(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader().get(), tools.get());
    // A null reader does not unbind: the tools from the first map stay in place.
    ASSERT_TRUE(engine.Init(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader().get(), tools.get());
    // A different reader is what makes the engine change its tools.
    ASSERT_TRUE(engine.Init(&second.Reader(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.GetRoutingDBreader()->GetReader(), &second.Reader());
}

TEST_F(RoutingEngineTest, InitWithoutToolsFailsWithItsLine)
{
    qortest::LinkRouteMap map;
    ASSERT_TRUE(map.IsValid());
    Engine engine;
    int traffic = 0;
    qortest::ScopedCaptureLog log;
    // Starts as true so that the false expected below must have been returned by Init.
    bool result = true;
    {
        // The fault covers Init alone. The engine, the map and the log are built before it, and
        // the expectations run after the block, so their own allocations are not hit.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        result = engine.Init(&map.Reader(), reinterpret_cast<ITrafficHelper*>(&traffic), nullptr, nullptr, nullptr);
    }
    EXPECT_FALSE(result);
    EXPECT_FALSE(engine.GetRoutingDBreader());
    // The helper was passed in but is not kept, so a failed Init leaves the interfaces as they
    // were, here null.
    EXPECT_EQ(engine.m_pTrafficHelper, nullptr);
    EXPECT_EQ(log.Matching("<Routing><CRoutingEngine::Init> Error initialization db reader!").size(), 1u);
}

TEST_F(RoutingEngineTest, ResetPathTellsTheListenerOnlyWhenARouteWent)
{
    // A notification needs both a link to drop and notify set. The row {0, true, 0} still has two
    // segments, which shows that segments alone do not count as a route.
    const struct {
        size_t links;
        bool notify;
        int heard;
    } cases[] = {{0, true, 0}, {3, true, 1}, {3, false, 0}, {1, true, 1}};
    for (const auto& c : cases) {
        // Declared before the engine so that it is destroyed after it; the engine may still notify
        // while it goes.
        Listener listener;
        Engine engine(&listener);
        engine.m_pathLinks.resize(c.links);
        engine.m_pathSegments.resize(2);
        engine.ResetPath(c.notify);
        EXPECT_TRUE(engine.m_pathLinks.empty());
        EXPECT_TRUE(engine.m_pathSegments.empty());
        EXPECT_EQ(listener.routes, c.heard) << c.links << " " << c.notify;
        // Nothing is left to drop.
        engine.ResetPath(true);
        // For {3, false} this also shows that a silent reset is not reported later: the links are
        // gone, so the second call stays quiet even with notify set.
        EXPECT_EQ(listener.routes, c.heard);
    }
}

TEST_F(RoutingEngineTest, RoutingPossibleByWaypointsAndRequest)
{
    // Two waypoints are enough by themselves. One is enough with a non-zero update mode or a range
    // request, and none never is, even with both. The rows with two waypoints then vary the state
    // alone: OnlineNeeded, Calculating and OnlineRequested block a new run, while Ready, Failed
    // and RetryPending allow it.
    const struct {
        int waypoints;
        int32 updateMode;
        int resultType;
        CRoutingEngine::TStatus state;
        bool expected;
    } cases[] = {
        {0, 0, 0, CRoutingEngine::Idle, false},
        {1, 0, 0, CRoutingEngine::Idle, false},
        {2, 0, 0, CRoutingEngine::Idle, true},
        {1, 0, 1, CRoutingEngine::Idle, true},
        {1, 1, 0, CRoutingEngine::Idle, true},
        {0, 1, 1, CRoutingEngine::Idle, false},
        {2, 0, 0, CRoutingEngine::Ready, true},
        {2, 0, 0, CRoutingEngine::Failed, true},
        {2, 0, 0, CRoutingEngine::RetryPending, true},
        {2, 0, 0, CRoutingEngine::OnlineNeeded, false},
        {2, 0, 0, CRoutingEngine::Calculating, false},
        {2, 0, 0, CRoutingEngine::OnlineRequested, false},
    };
    for (const auto& c : cases) {
        Engine engine;
        TestPreferences preferences;
        preferences.resultType = c.resultType;
        ASSERT_TRUE(Set(engine, preferences));
        for (int i = 0; i < c.waypoints; ++i)
            engine.Waypoints()->Add(TWayPoint());
        engine.m_routingInfo.m_updateMode = c.updateMode;
        // Written straight into the member, last before the question, so that neither Set nor
        // adding waypoints can alter the state under test.
        engine.m_state = c.state;
        EXPECT_EQ(engine.IsRoutingPossible(), c.expected)
            << c.waypoints << " " << c.updateMode << " " << c.resultType << " " << c.state;
    }
    // Without preferences a single waypoint is no request.
    Engine bare;
    // Compare the row {1, 0, 1}: the range request that makes one waypoint enough comes from the
    // preferences, and this engine has none.
    bare.Waypoints()->Add(TWayPoint());
    EXPECT_FALSE(bare.IsRoutingPossible());
}

TEST_F(RoutingEngineTest, ConstructionAndErrors)
{
    Engine engine;
    EXPECT_EQ(engine.GetError(), 0);
    EXPECT_EQ(engine.m_state, CRoutingEngine::Idle);
    EXPECT_FALSE(engine.IsReady());
    // A new engine marks its link numbers as unset with -1, since 0 could be taken for a real
    // link. The end heading starts at a tiny positive value and not at exact zero.
    EXPECT_EQ(engine.m_routingInfo.m_startLinkSkipCount, -1);
    EXPECT_EQ(engine.m_routingInfo.m_startLink, -1);
    EXPECT_EQ(engine.m_routingInfo.m_endLink, -1);
    EXPECT_FLOAT_EQ(engine.m_routingInfo.m_endHeading, 1e-5f);
    // Without a state vector the error is the engine's alone.
    engine.SetRouteCalculationError(8);
    EXPECT_EQ(engine.GetError(), 8);
    // Stands for a run without calculating anything; it already has its progress object, which the
    // abort check below reads.
    engine.m_stateVector = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(engine.m_stateVector);
    engine.SetRouteCalculationError(23);
    EXPECT_EQ(engine.GetError(), 23);
    // With a run present the same error goes to both places, so whoever reads either one sees 23.
    EXPECT_EQ(engine.m_stateVector->GetError(), 23);
    // Abort raises the flag of the run's progress; without a run it does nothing.
    engine.Abort();
    EXPECT_TRUE(engine.m_stateVector->m_pProgress->IsAbortOperation());
    Engine idle;
    // There is no expectation to check: the test passes if the call returns without touching a
    // missing state vector.
    idle.Abort();
}

// The listener hears of added waypoints (not of the list emptied) and, once more, of the route as
// the engine goes.
TEST_F(RoutingEngineTest, CleanUpAndDestructionReleaseTheResult)
{
    Listener listener;
    {
        Engine engine(&listener);
        engine.Waypoints()->Add(TWayPoint());
        EXPECT_EQ(listener.waypoints, 1);
        engine.m_pathLinks.resize(2);
        engine.m_stateVector = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        // The argument decides about the waypoints, not about the notification: with false the
        // route and the state vector go, the listener is told, and the waypoint stays.
        engine.CleanUp(false);
        EXPECT_EQ(listener.routes, 1);
        EXPECT_FALSE(engine.m_stateVector);
        EXPECT_EQ(engine.Waypoints()->GetCount(), 1);
        engine.CleanUp(true);
        EXPECT_EQ(engine.Waypoints()->GetCount(), 0);
        EXPECT_EQ(listener.waypoints, 1);
        // Still 1, because the first CleanUp had already dropped the links and there was no route
        // left to report.
        EXPECT_EQ(listener.routes, 1);
        engine.Waypoints()->Add(TWayPoint());
        // Gives the destructor a route to drop; with no links the count after the block would stay
        // at 1.
        engine.m_pathLinks.resize(1);
    }
    // The two waypoint calls come from the two Add calls. The two route calls come from
    // CleanUp(false) and from the destructor at the end of the block.
    EXPECT_EQ(listener.waypoints, 2);
    EXPECT_EQ(listener.routes, 2);
}

// The legacy arrays are rebuilt from the main route; the run's waypoint data is the state's.
TEST_F(RoutingEngineTest, LegacyArraysAndWaypointDataOfTheRun)
{
    Engine engine;
    // Without a state vector there is no run to ask, and the answer is a null pointer.
    EXPECT_FALSE(engine.GetBaseWaypointData());
    m_pipeline.legacyRecords = 2;
    // The pipeline is set to deliver two records, and they arrive as two entries in m_pathLinks.
    EXPECT_TRUE(engine.RebuildPathSegments());
    EXPECT_EQ(engine.m_pathLinks.size(), 2u);
    EXPECT_EQ(m_pipeline.Lines("legacy."), std::vector<std::string>{"legacy.CreateLegacyContainers"});
    m_pipeline.legacyResult = false;
    // The builder's failure is passed on to the caller as the return value.
    EXPECT_FALSE(engine.RebuildPathSegments());
    engine.m_stateVector = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(engine.m_stateVector);
    engine.m_stateVector->m_pWaypoints = pz::make_shared<CRouteWaypointData>();
    // Compares addresses, so the engine must hand out the run's own object and not a copy.
    EXPECT_EQ(engine.GetBaseWaypointData().get(), engine.m_stateVector->m_pWaypoints.get());
}

TEST_F(RoutingEngineTest, EncodeAnswersTheSerializer)
{
    Engine engine;
    pz::BinMem stream;
    // The serializer is reached, as the journal line shows, but serializeResult has not been
    // switched on yet, and Encode returns its answer unchanged.
    EXPECT_FALSE(engine.Encode(IRouteSerializer::eProtocolVersion1, stream));
    EXPECT_EQ(m_pipeline.Lines("ser."), std::vector<std::string>{"ser.Serialize"});
    m_pipeline.serializeResult = true;
    EXPECT_TRUE(engine.Encode(IRouteSerializer::eProtocolVersion1, stream));
    m_pipeline.failSerializer = true;
    // serializeResult is still true here, so the false can only come from failSerializer.
    EXPECT_FALSE(engine.Encode(IRouteSerializer::eProtocolVersion1, stream));
}

} // namespace RoutingEngine_test
} // namespace

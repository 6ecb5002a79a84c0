// The routing engine's electric-vehicle road on the recording pipeline: a calculation of the
// test's own stands for the plain and the electric-vehicle modules, the latter leaving chosen
// stations on the route's first link as the real module does.
#include <Routing/RoutingEngine.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/EVHelper.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include "support/RoutePipelineFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingEngineEV_test {

using qortest::ScopedRoutePipeline;

class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_pEVHelper;
    using CRoutingEngine::m_pPreferences;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_stateVector;
    using CRoutingEngine::m_waypoints;
};

// A station near the route: its position and whether the electric-vehicle pass stops there.
struct TStop {
    int x, y;
    bool chosen = true;
};

// Stations per leg of the route (the station's segment is its leg); a failing source answers
// its error and collects nothing.
class LegStations : public IEVHelper {
public:
    int32 GetChargingStations(const pz::deque<IRCLink*>& links, uint32 maximumDistance, uint32, TCollector collector,
                              const IRouteProgressData&) override
    {
        ++calls;
        linksSeen = links.size();
        distanceAsked = maximumDistance;
        if (result != 0)
            return result;
        for (size_t leg = 0; leg < legs.size(); ++leg)
            for (const TStop& stop : legs[leg]) {
                TStation station;
                station.coordinates = pz::Vec2<int>(stop.x, stop.y);
                station.segment = int32(leg);
                station.distance = stop.chosen ? 100 : 1900;
                collector(station);
            }
        return 0;
    }

    std::vector<std::vector<TStop>> legs;
    int32 result = 0;
    int calls = 0;
    size_t linksSeen = 0;
    uint32 distanceAsked = 0;
};

// What the passes saw and what the test's calculation makes them do.
struct TPasses {
    std::vector<int> types;
    // The waypoints each pass was given.
    std::vector<std::vector<pz::shared_ptr<IRouteWaypoint>>> waypoints;
    // The pass (0, 1, 2) that fails with this error; -1 none.
    int failing = -1;
    TAlgErrors error = 0;
    // Seen by the electric-vehicle pass.
    bool firstLinkCarries = false;
    uint64 firstUUID = 0;
    uint32 firstLength = 0;
    int32 firstTurnCost = 0;
    bool firstInverse = false;
    uint16 firstWaypoint = 0;
    size_t routesSeen = 0;
    IEVHelper* helperSeen = nullptr;
    // The route each pass made.
    std::vector<IBaseRoute*> routes;
};

pz::shared_ptr<CBaseRoute> PlainRoute()
{
    pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
    for (uint64 id : {11u, 12u}) {
        CRCLink* link = new CRCLink;
        link->m_uuid = id;
        link->m_nLengthM = uint32(id * 10);
        link->m_nTurnCost = int32(id);
        link->m_bInverse = id == 11;
        link->m_nWaypointIndex = uint16(id - 11);
        route->GetRCData()->m_links.push_back(link);
    }
    return route;
}

std::function<bool(const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*)> Calculation(TPasses& passes)
{
    return [&passes](const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData*) {
        const int pass = int(passes.types.size());
        passes.types.push_back(state->m_pPreferences ? state->m_pPreferences->GetCalculationType() : -1);
        passes.waypoints.push_back(state->m_pWaypoints ? std::vector<pz::shared_ptr<IRouteWaypoint>>(
                                                               state->m_pWaypoints->GetWaypoints().begin(),
                                                               state->m_pWaypoints->GetWaypoints().end())
                                                         : std::vector<pz::shared_ptr<IRouteWaypoint>>());
        if (pass == passes.failing) {
            state->SetError(passes.error);
            return false;
        }
        if (passes.types.back() != 5) {
            const pz::shared_ptr<CBaseRoute> route = PlainRoute();
            state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
            state->GetRouteCollection()->GetRoutes().push_back(route);
            passes.routes.push_back(route.get());
            return true;
        }
        passes.helperSeen = state->m_pEVHelper;
        passes.routesSeen = state->m_pRouteCollection ? state->m_pRouteCollection->GetRoutes().size() : 0;
        CBaseRoute* route = dynamic_cast<CBaseRoute*>(state->m_pRouteCollection->GetRoutes().front().get());
        auto* first = dynamic_cast<CRCLink_EVChargingStations*>(route->GetRCData()->m_links.front());
        passes.firstLinkCarries = first != nullptr && first->GetEVChargingStations() == nullptr;
        if (!first)
            return true;
        passes.firstUUID = first->GetUUID();
        passes.firstLength = first->GetLengthM();
        passes.firstTurnCost = first->GetTurnCost();
        passes.firstInverse = first->GetInverse();
        passes.firstWaypoint = first->GetWaypointIndex();
        // The plan stops at the stations close to the route, in the source's order.
        std::vector<IEVHelper::TStation> stations;
        const int32 asked = state->m_pEVHelper->GetChargingStations(
            route->GetRCData()->m_links, 2000, 0, [&stations](const IEVHelper::TStation& s) { stations.push_back(s); },
            *state->GetProgress());
        if (asked != 0) {
            state->SetError(38);
            return false;
        }
        for (const IEVHelper::TStation& station : stations)
            if (station.distance <= 500)
                first->m_stations.push_back(
                    new CEVChargingStation(station.coordinates, 0.2, 0.8, 600, station.segment));
        passes.routes.push_back(route);
        return true;
    };
}

class RoutingEngineEVTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Fresh();
    }
    // The modules and the engine go before the platform does.
    void TearDown() override
    {
        m_pEngine.reset();
        m_pPasses.reset();
        m_pPipeline.reset();
        qortest::PlatformTest::TearDown();
    }
    // A new engine with three request waypoints, a new pipeline and no passes yet.
    void Fresh()
    {
        m_pEngine.reset();
        m_pPipeline.reset();
        m_pPipeline.reset(new ScopedRoutePipeline);
        m_pPasses.reset(new TPasses);
        m_pEngine.reset(new Engine);
        ASSERT_TRUE(m_pEngine);
        Engine& engine = *m_pEngine;
        engine.m_stateVector = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        engine.m_prefModule = IRoutePreferencesModule::Produce(nullptr);
        ASSERT_TRUE(engine.m_stateVector && engine.m_prefModule);
        m_preferences.departureHeading = {90.0, 5.0};
        engine.m_pPreferences = &m_preferences;
        m_pSource.reset(new LegStations);
        engine.m_pEVHelper = m_pSource.get();
        // A list of its own snaps nothing.
        CWaypointsList list;
        for (int i = 0; i < 3; ++i)
            list.Add(TWayPoint());
        engine.m_waypoints = list;
        m_pPipeline->calculation = Calculation(*m_pPasses);
    }
    Engine& engine() { return *m_pEngine; }
    ScopedRoutePipeline& pipeline() { return *m_pPipeline; }
    LegStations& source() { return *m_pSource; }
    TPasses& passes() { return *m_pPasses; }
    // The request's module-layer waypoints, as the first waypoint module took them.
    std::vector<pz::shared_ptr<IRouteWaypoint>> Request() const
    {
        return m_pPipeline->waypointModules.empty() ? std::vector<pz::shared_ptr<IRouteWaypoint>>()
                                                    : m_pPipeline->waypointModules[0]->m_waypoints;
    }
    // The waypoints of the last pass as "W<k>" for request waypoint k and "S(lat,lon)" for a
    // charging stop, each with its enumeration.
    std::vector<std::string> LastPassWaypoints() const
    {
        std::vector<std::string> names;
        const std::vector<pz::shared_ptr<IRouteWaypoint>> request = Request();
        for (const auto& waypoint : m_pPasses->waypoints.back()) {
            std::string name;
            for (size_t k = 0; k < request.size(); ++k)
                if (request[k].get() == waypoint.get())
                    name = "W" + std::to_string(k);
            if (name.empty() && waypoint->GetCustomFlagSet(IRouteWaypoint::EFChargingStation) && waypoint->GetCoordinate().IsValid())
                name = "S(" + qortest::JournalNumber(waypoint->GetCoordinate().GetLatitude()) + "," +
                       qortest::JournalNumber(waypoint->GetCoordinate().GetLongitude()) + ")";
            names.push_back(name + "#" + std::to_string(waypoint->GetEnumeration()));
        }
        return names;
    }

    std::unique_ptr<ScopedRoutePipeline> m_pPipeline;
    std::unique_ptr<TPasses> m_pPasses;
    std::unique_ptr<Engine> m_pEngine;
    qortest::ModeRoutePreferences m_preferences;
    std::unique_ptr<LegStations> m_pSource;
};

// 1/3,200,000 degree per unit: (x, y) = (32e6, 16e6) is latitude 5, longitude 10.
TEST_F(RoutingEngineEVTest, ThreePassesWithTheStopsAmongTheRequestWaypoints)
{
    // Alternatives listed or not, none is asked for.
    engine().m_AltRoutes.push_back(pz::make_shared<Engine>());
    source().legs = {{{32000000, 16000000}, {0, 0, false}, {3200000, -6400000}}};
    ASSERT_TRUE(engine().Execute_EVSearchPath());
    EXPECT_EQ(engine().GetError(), 0);
    EXPECT_EQ(engine().m_stateVector->GetError(), 0);

    EXPECT_EQ(passes().types, (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(pipeline().Lines("pref.SetCalculationType"),
              (std::vector<std::string>{"pref.SetCalculationType(0)", "pref.SetCalculationType(5)",
                                        "pref.SetCalculationType(0)"}));
    EXPECT_EQ(pipeline().Lines("pref.SetNumberOfRequestedAlternativeRoutes"),
              (std::vector<std::string>(2, "pref.SetNumberOfRequestedAlternativeRoutes(0)")));
    EXPECT_EQ(pipeline().Lines("pref.DoTransition").size(), 3u);
    EXPECT_EQ(pipeline().Lines("wpt.DoTransition"), (std::vector<std::string>(2, "wpt.DoTransition(0,0)")));
    EXPECT_EQ(pipeline().Lines("desc.DoTransition").size(), 1u);

    // The plain pass got the request; its first link became a charging link copying it, and the
    // plan ran on that route alone.
    ASSERT_EQ(Request().size(), 3u);
    EXPECT_EQ(passes().waypoints[0], Request());
    EXPECT_DOUBLE_EQ(Request()[0]->GetHeadingOnLink(), 90.0);
    EXPECT_DOUBLE_EQ(Request()[1]->GetHeadingOnLink(), -1.0);
    EXPECT_TRUE(passes().firstLinkCarries);
    EXPECT_EQ(passes().firstUUID, 11u);
    EXPECT_EQ(passes().firstLength, 110u);
    EXPECT_EQ(passes().firstTurnCost, 11);
    EXPECT_TRUE(passes().firstInverse);
    EXPECT_EQ(passes().firstWaypoint, 0u);
    EXPECT_EQ(passes().routesSeen, 1u);
    EXPECT_EQ(passes().helperSeen, &source());
    EXPECT_EQ(source().calls, 1);
    EXPECT_EQ(source().linksSeen, 2u);

    EXPECT_EQ(LastPassWaypoints(),
              (std::vector<std::string>{"W0#0", "S(5,10)#1", "S(-2,1)#2", "W1#3", "W2#4"}));
    ASSERT_EQ(passes().routes.size(), 3u);
    EXPECT_EQ(engine().m_stateVector->m_pRouteCollection->GetRoutes().front().get(), passes().routes[2]);
}

TEST_F(RoutingEngineEVTest, StopsFollowTheWaypointTheirLegStartsAt)
{
    const TStop one{0, 3200000}, two{0, 6400000}, three{0, 9600000}, far{0, 12800000, false};
    const struct {
        std::vector<std::vector<TStop>> legs;
        std::vector<std::string> expected;
    } cases[] = {
        {{{one}, {two}}, {"W0#0", "S(1,0)#1", "W1#2", "S(2,0)#3", "W2#4"}},
        {{{}, {two, far, one}}, {"W0#0", "W1#1", "S(2,0)#2", "S(1,0)#3", "W2#4"}},
        // A stop on no leg of the request is dropped, the one "after" the destination too.
        {{{three}, {}, {two}, {one}}, {"W0#0", "S(3,0)#1", "W1#2", "W2#3"}},
        {{{}, {}, {}, {one, two}}, {"W0#0", "W1#1", "W2#2"}},
    };
    for (const auto& c : cases) {
        Fresh();
        source().legs = c.legs;
        ASSERT_TRUE(engine().Execute_EVSearchPath());
        EXPECT_EQ(passes().types, (std::vector<int>{0, 5, 0}));
        EXPECT_EQ(LastPassWaypoints(), c.expected) << c.legs.size();
    }
}

TEST_F(RoutingEngineEVTest, WithoutStopsThePlannedRouteIsTheResult)
{
    source().legs = {{{0, 0, false}}};
    ASSERT_TRUE(engine().Execute_EVSearchPath());
    EXPECT_EQ(passes().types, (std::vector<int>{0, 5}));
    EXPECT_EQ(pipeline().Lines("wpt.DoTransition").size(), 1u);
    EXPECT_EQ(pipeline().Lines("desc.DoTransition").size(), 1u);
    // The plain route, planned on, is the only route: no copy of it reads as an alternative.
    ASSERT_EQ(passes().routes.size(), 2u);
    const auto& routes = engine().m_stateVector->m_pRouteCollection->GetRoutes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.front().get(), passes().routes[0]);
    EXPECT_EQ(engine().GetError(), 0);
}

// Whichever pass fails, the run fails with the pipeline's error in the engine and the state.
TEST_F(RoutingEngineEVTest, AFailingPassEndsTheRunWithThePipelinesError)
{
    const struct {
        const char* what;
        int failingPass;
        bool failRequestWaypoints, failStopWaypoints, noCalculationModule, failSource;
        TAlgErrors error;
        size_t passesRun;
    } cases[] = {
        {"plain pass", 0, false, false, false, false, 2, 1},
        {"electric-vehicle pass", 1, false, false, false, false, 11, 2},
        {"station source", -1, false, false, false, true, 38, 2},
        {"final pass", 2, false, false, false, false, 1, 3},
        {"request waypoints", -1, true, false, false, false, 14, 0},
        {"stop waypoints", -1, false, true, false, false, 9, 2},
        {"no calculation module", -1, false, false, true, false, 6, 0},
    };
    for (const auto& c : cases) {
        Fresh();
        source().legs = {{{0, 3200000}}};
        source().result = c.failSource ? -6 : 0;
        passes().failing = c.failingPass;
        passes().error = c.error;
        pipeline().waypointError = c.error;
        pipeline().waypointTransition = !c.failRequestWaypoints;
        if (c.failStopWaypoints) {
            // The stops' waypoint module comes after the electric-vehicle pass.
            const auto calculation = pipeline().calculation;
            pipeline().calculation = [this, calculation](const pz::shared_ptr<TRouteStateVector>& state,
                                                         TOrigRouteData* original) {
                const bool result = calculation(state, original);
                if (passes().types.size() == 2)
                    pipeline().waypointTransition = false;
                return result;
            };
        }
        if (c.noCalculationModule) {
            pipeline().failCalculationModule = true;
            engine().m_stateVector->SetError(c.error);
        }
        EXPECT_FALSE(engine().Execute_EVSearchPath()) << c.what;
        EXPECT_EQ(engine().GetError(), c.error) << c.what;
        EXPECT_EQ(engine().m_stateVector->GetError(), c.error) << c.what;
        EXPECT_EQ(passes().types.size(), c.passesRun) << c.what;
        EXPECT_TRUE(pipeline().Lines("desc.").empty()) << c.what;
    }
}

TEST_F(RoutingEngineEVTest, TheDescriptionKeepsError23)
{
    for (int before : {0, 23}) {
        Fresh();
        engine().m_routingInfo.m_error = before;
        pipeline().descriptionTransition = false;
        pipeline().descriptionError = 5;
        EXPECT_FALSE(engine().Execute_EVSearchPath());
        EXPECT_EQ(engine().GetError(), before == 23 ? 23 : 5) << before;
    }
    // A described route clears what was there.
    Fresh();
    engine().m_routingInfo.m_error = 23;
    EXPECT_TRUE(engine().Execute_EVSearchPath());
    EXPECT_EQ(engine().GetError(), 0);
}

} // namespace RoutingEngineEV_test
} // namespace

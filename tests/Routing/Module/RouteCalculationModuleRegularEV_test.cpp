// The electric-vehicle pass gathers the stations along the state's last route from the state's
// charging-station service, fails as the service's answer says, and leaves the stops of its plan
// on the route's first link.
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <Platform/DateTime/Time.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <string>

namespace {
namespace RouteCalculationModuleRegularEV_test {

// Fixed answers for the module, apart from departure, optimal, ev and truck. These are public
// fields, so a test can change them between two runs on the same state without building a new one.
class Preferences : public IRoutePreferencesData {
public:
    int GetRouteType() const override { return 0; }
    int GetTransportMode() const override { return 0; }
    // An absolute time, not a distance from now: the tests store a clock timestamp here, and the
    // module subtracts the present before it asks the service.
    uint32 GetTimeStampOffset() const override { return departure; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    bool GetOptimalRoute() const override { return optimal; }
    const qor::EVProfile& GetEVProfile() const override { return ev; }
    qor::EVProfile ev;
    uint32 departure = 0;
    bool optimal = false;
    qor::TruckProfile truck;
};

// Answers result after handing over a station per leg 0, 1, 2.
class Source : public IEVHelper {
public:
    // Records the arguments and hands over the stations before it returns, also when result is an
    // error. That is how a run answered with -6 can still have stations to go on with.
    int32 GetChargingStations(const pz::deque<IRCLink*>& links, uint32 maximumDistance, uint32 departureOffset,
                              TCollector collector, const IRouteProgressData& progress) override
    {
        ++calls;
        linksSeen = links.size();
        firstLink = links.empty() ? nullptr : links.front();
        distance = maximumDistance;
        offset = departureOffset;
        progressSeen = &progress;
        for (int leg = 0; leg < 3; ++leg) {
            TStation station;
            station.coordinates = pz::Vec2<int>(leg, leg * 10);
            station.segment = leg;
            collector(station);
        }
        for (const TStation& station : extra)
            collector(station);
        return result;
    }
    // Handed over after the three built-in stations, so those keep positions 0 to 2.
    std::vector<TStation> extra;
    int32 result = 0;
    int calls = 0;
    size_t linksSeen = 0;
    const IRCLink* firstLink = nullptr;
    // The offset starts at 99 so that an expected 0 must have come from a call and cannot be the
    // initial value.
    uint32 distance = 0, offset = 99;
    const IRouteProgressData* progressSeen = nullptr;
};

class RegularEVTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        m_prefs = pz::make_shared<Preferences>();
        // A fatal failure here ends SetUp and skips the test body, which matters because the next
        // lines dereference both pointers.
        ASSERT_TRUE(m_state && m_prefs);
        m_state->m_pPreferences = m_prefs;
        // The state gets a plain pointer to a fixture member, which stays valid because TearDown
        // releases the state while the fixture still exists.
        m_state->m_pEVHelper = &m_source;
        m_state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
        // The plain route first, the one to plan on last.
        for (int route = 0; route < 2; ++route) {
            const pz::shared_ptr<CBaseRoute> made = pz::make_shared<CBaseRoute>();
            // Route 0 gets one link and route 1 gets two, so the link count alone shows which
            // route was passed to the service.
            for (int i = 0; i <= route; ++i)
                made->GetRCData()->m_links.push_back(new CRCLink_EVChargingStations);
            m_state->GetRouteCollection()->GetRoutes().push_back(made);
        }
        m_module.reset(new CRouteCalculationModule_RegularEV);
    }
    // Releases what the test built before the base class takes the platform down. The extra
    // stations are cleared by hand because m_source itself lives until the fixture is destroyed.
    void TearDown() override
    {
        m_module.reset();
        m_source.extra.clear();
        m_state.reset();
        m_prefs.reset();
        qortest::PlatformTest::TearDown();
    }
    // Looks the route up on each call, so after Plan it means the newly added one. The collection
    // must not be empty, and the cast relies on the tests adding nothing but CBaseRoute objects.
    CBaseRoute& LastRoute() { return static_cast<CBaseRoute&>(*m_state->m_pRouteCollection->GetRoutes().back()); }

    pz::shared_ptr<Preferences> m_prefs;
    Source m_source;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<CRouteCalculationModule_RegularEV> m_module;
};

TEST_F(RegularEVTest, TheStationsAlongTheLastRouteAreGathered)
{
    // Stations off the route's links are no places; an empty route is reached directly.
    EXPECT_TRUE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(m_source.calls, 1);
    EXPECT_EQ(m_source.linksSeen, 2u);
    EXPECT_EQ(m_source.firstLink, LastRoute().GetRCData()->m_links.front());
    EXPECT_EQ(m_source.distance, 2000u);
    // A departure in the past, or now, is no offset.
    EXPECT_EQ(m_source.offset, 0u);
    EXPECT_EQ(m_source.progressSeen, m_state->m_pProgress.get());
    // No extra stations are set, so exactly the three built-in ones arrive, in the order they were
    // handed over.
    ASSERT_EQ(m_module->GetStations().size(), 3u);
    for (int leg = 0; leg < 3; ++leg)
        EXPECT_EQ(m_module->GetStations()[size_t(leg)].segment, leg);
    EXPECT_EQ(LastRoute().GetRCData()->m_links.front()->GetEVChargingStations(), nullptr);

    // A later departure is the forecasts' offset; a second run gathers afresh.
    pz::Time now;
    now.SetLocalTime();
    m_prefs->departure = uint32(now.GetTimestamp() + 3600);
    EXPECT_TRUE(m_module->DoTransition(m_state));
    // The tolerance covers the seconds that may pass between reading the clock here and the module
    // reading it.
    EXPECT_NEAR(double(m_source.offset), 3600.0, 5.0);
    // Still 3, where adding to the first run's list would give 6.
    EXPECT_EQ(m_module->GetStations().size(), 3u);
}

TEST_F(RegularEVTest, TheServicesAnswer)
{
    // An answer of -3 ends the pass with error 11 whatever optimal says, and without the log line.
    // An answer of -6 is an error, 15, just when the optimal route is wanted.
    const struct {
        int32 result;
        bool optimal;
        int32 error;
        bool logged, planned;
    } cases[] = {
        {-3, false, 11, false, false},
        {-3, true, 11, false, false},
        {-6, true, 15, true, false},
        // Without the optimal route the pass goes on with what came.
        {-6, false, 0, false, true},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        m_source.result = c.result;
        m_prefs->optimal = c.optimal;
        // The rows share one state, and the error is kept both there and on the route collection.
        // Without clearing both, the 15 of the third row would still stand when the last row
        // expects 0.
        m_state->SetError(0);
        m_state->GetRouteCollection()->SetError(0);
        EXPECT_EQ(m_module->DoTransition(m_state), c.planned) << c.result;
        EXPECT_EQ(m_state->GetError(), c.error) << c.result << " " << c.optimal;
        EXPECT_EQ(m_state->GetRouteCollection()->GetError(), c.error) << c.result << " " << c.optimal;
        const std::string line = "<Routing><CRouteCalculationModule_RegularEV::DoTransition> Stations data grab failed: " +
                                 std::to_string(c.result);
        EXPECT_EQ(log.Matching(line).size(), c.logged ? 1u : 0u) << c.result << " " << c.optimal;
    }
}

TEST_F(RegularEVTest, WithoutARouteOrAServiceNothingIsAsked)
{
    m_state->m_pEVHelper = nullptr;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 1);
    EXPECT_EQ(m_source.calls, 0);

    // The service is put back so that the missing route is the sole reason left for it not being
    // called.
    m_state->m_pEVHelper = &m_source;
    m_state->GetRouteCollection()->GetRoutes().clear();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_source.calls, 0);
}

// A state planned after Init, on one route of the given links; the first link is a charging link
// unless plain.
class RegularEVPlanTest : public RegularEVTest {
protected:
    void Plan(const std::vector<uint32>& lengths, bool plain = false)
    {
        // Init has to come before the route is added, because it leaves the collection empty. A
        // second Plan in the same test therefore starts again with a single route.
        ASSERT_TRUE(m_module->Init(m_state));
        const pz::shared_ptr<CBaseRoute> made = pz::make_shared<CBaseRoute>();
        for (size_t i = 0; i < lengths.size(); ++i) {
            CRCLink* link = i == 0 && !plain ? new CRCLink_EVChargingStations : new CRCLink;
            link->m_uuid = 7000 + i;
            link->m_nLengthM = lengths[i];
            link->m_dSpeedMS = 25.0;
            made->GetRCData()->m_links.push_back(link);
        }
        m_state->GetRouteCollection()->GetRoutes().push_back(made);
    }
    // Null when no stops are attached, which includes a first link of the plain kind.
    const pz::vector<IEVChargingStation*>* Stops() { return LastRoute().GetRCData()->m_links.front()->GetEVChargingStations(); }
    // The first three values are shares of a full battery and range is in metres. The usable reach
    // is (start - destination) x range, so 0.8, 0.1 and 300000 give 210,000 m.
    void Car(float start, float destination, float stop, int32 range)
    {
        // The same value as on the 150.0f plug of the test stations; the 64 plug does not match
        // it.
        m_prefs->ev.connectors = 256;
        m_prefs->ev.share5 = start;
        m_prefs->ev.share6 = destination;
        m_prefs->ev.share7 = stop;
        m_prefs->ev.value13 = range;
    }
};

TEST_F(RegularEVPlanTest, AReachableDestinationNeedsNoSearch)
{
    // 70 % of 400 km is the route's 280 km.
    Car(0.8f, 0.1f, 0.1f, 400000);
    // Exactly 280,000 m, so this also fixes that a destination right at the limit counts as
    // reachable.
    Plan({140000, 140000});
    EXPECT_TRUE(m_module->DoTransition(m_state));
    EXPECT_EQ(Stops(), nullptr);
    EXPECT_TRUE(m_module->GetPlan().empty());
    // The origin has an edge although the plan is empty: the graph is built before the reach test
    // makes the search unnecessary.
    EXPECT_FALSE(m_module->GetNodes()[0].edges.empty());

    // One metre more: the search runs, the origin reaches 280,000 m, and no station is left.
    Plan({140000, 140001});
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 8);
    EXPECT_EQ(Stops(), nullptr);
    EXPECT_EQ(m_module->GetNodes().size(), 18u);
    for (const auto& node : m_module->GetNodes())
        EXPECT_TRUE(node.edges.empty());
    // Finding no plan is an ordinary failure reported through error 8, not a broken assertion.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(RegularEVPlanTest, TheStopsOfThePlanReplaceTheFirstLinksList)
{
    // The reach of 210,000 m is short of the 300,000 m route, so a stop is needed.
    Car(0.8f, 0.1f, 0.1f, 300000);
    IEVHelper::TStation station;
    station.coordinates = pz::Vec2<int>(123456, 654321);
    // Index 1 with distance 0 is the start of the second link, 150,000 m along the route.
    station.linkIndex = 1;
    station.distance = 0;
    station.temperature = 20.0;
    station.segment = 4;
    station.plugs = {{64, 1, 50.0f}, {256, 2, 150.0f}};
    m_source.extra = {station};
    Plan({150000, 150000});
    auto* first = static_cast<CRCLink_EVChargingStations*>(LastRoute().GetRCData()->m_links.front());
    // An old stop that has to disappear. If the new stops were appended, the list would hold two
    // entries instead of one.
    first->m_stations.push_back(new CEVChargingStation(pz::Vec2<int>(1, 1), 0.5, 0.6, 700, 0));

    {
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_module->DoTransition(m_state));
        // The build and search are timed together, the reach test and search alone.
        EXPECT_EQ(log.Matching("<PROFILER><EVRouting ").size(), 1u);
        EXPECT_EQ(log.Matching("<PROFILER><CRouteCalculationModule_RegularEV::CalculateRoute ").size(), 1u);
    }
    EXPECT_EQ(m_state->GetError(), 0);
    // Origin, the station, the destination.
    const auto& plan = m_module->GetPlan();
    ASSERT_EQ(plan.size(), 3u);
    ASSERT_NE(Stops(), nullptr);
    // Of the three plan entries just the middle one becomes a stop; origin and destination are
    // left out.
    ASSERT_EQ(Stops()->size(), 1u);
    const IEVChargingStation& stop = *Stops()->front();
    EXPECT_EQ(stop.GetCoordinates(), station.coordinates);
    EXPECT_EQ(stop.GetSegment(), 4);
    EXPECT_EQ(stop.GetArrivalSoC(), double(plan[1].arrivalSoC));
    EXPECT_EQ(stop.GetDepartureSoC(), double(plan[1].departureSoC));
    // 150 km with the flat route's gain: 80 - 150,000 x 100 / 301,765 = 30.29 %; 60 % then just
    // reaches the destination with 10 %.
    EXPECT_NEAR(stop.GetArrivalSoC(), 30.2925, 0.002);
    // The second leg costs about 49.71 % as well, so 60 % arrives with 10.29 %, whereas 50 % would
    // arrive with 0.29 %, below the required 10 %.
    EXPECT_EQ(stop.GetDepartureSoC(), 60.0);
    // Repeats the planner's own calculation, so the arguments must stay equal to those the module
    // uses. It checks that stop and plan agree, not that the charging time is right in itself.
    const int32 charge = m_module->CalculateRechargeTime(station.plugs, m_module->m_connectors, 50000, 77000, 10.0f,
                                                         plan[1].arrivalSoC, 60.0f, 600);
    EXPECT_GT(charge, 600);
    EXPECT_EQ(stop.GetChargingTime(), uint32(charge));
    // The cost of reaching the station is the drive plus the charging, so taking the charging away
    // leaves the time of the origin's edge.
    EXPECT_EQ(plan[1].edgeCost - charge, int32(m_module->GetNodes()[0].edges.front().time));
}

TEST_F(RegularEVPlanTest, WithoutAChargingLinkOrARouteNothingIsAttached)
{
    Car(0.8f, 0.1f, 0.1f, 300000);
    IEVHelper::TStation station;
    station.linkIndex = 1;
    station.temperature = 20.0;
    station.plugs = {{256, 2, 150.0f}};
    m_source.extra = {station};
    Plan({150000, 150000}, true);
    // Planning succeeds, as the three entries below show. The pass fails afterwards because a
    // plain first link cannot hold the stops.
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(Stops(), nullptr);
    EXPECT_EQ(m_module->GetPlan().size(), 3u);

    // An empty collection after Init: the assertion, false and the calculation left unfinished.
    ASSERT_TRUE(m_module->Init(m_state));
    qortest::ScopedCaptureLog log;
    // The first run already asked the service, so the check compares with this count instead of
    // zero.
    const int calls = m_source.calls;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_state->GetError(), 8);
    EXPECT_EQ(m_source.calls, calls);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // The text after the bar is the asserted condition itself, so rewording that condition in the
    // module changes this expectation too.
    EXPECT_EQ(lines[0], "CRouteCalculationModule_RegularEV::DoTransition|!m_routeState->m_pRouteCollection->GetRoutes().empty()");
}

} // namespace RouteCalculationModuleRegularEV_test
} // namespace

// The routing engine's alternatives and route queries, on engines whose routes, path links and
// waypoints the tests set in the open.
#include <Routing/RoutingEngine.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/TerrainProfile.h>

#include <utility>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoutePipelineFakes.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
namespace RoutingEngineQueries_test {

using qortest::ModeRoutePreferences;

// Serves its two public members as the route's totals and terrain profile, so a test changes what
// the engine reads by assigning to them. An empty profile pointer comes out as null, which is how
// a route without a profile is set up.
class Description : public CRouteDescription {
public:
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    const CTerrainProfile* GetTerrainProfile() const override { return profile.get(); }
    CRDTimeDistance totals;
    std::unique_ptr<CTerrainProfile> profile;
};

// A route of a time and a length, as its description tells them.
class DescribedRoute : public CBaseRoute {
public:
    // The totals go into the description at once, because the engine code under test asks the
    // route's description for time and length.
    DescribedRoute(uint32 time, uint32 length)
    {
        description.totals.Assign(time, length);
    }
    IRouteDescription* GetDescription() const override { return &description; }
    // Mutable because GetDescription is const yet hands out a non-const pointer to this member.
    // The pointer is valid as long as the route itself.
    mutable Description description;
};

// Opens the engine's protected state to the tests through using-declarations, so that routes,
// tools, path links and preferences can be set directly without running a route calculation. It
// also records the calls of the WGS update hook.
class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) {}
    // Replaces the base hook without calling it. The count shows how often the cosine was
    // recomputed, and the stored value shows that the utils already held the new cosine when the
    // hook ran.
    void WGSToolsUpdated(const CWGS84Utils& utils) override
    {
        ++updates;
        updatedCosine = utils.GetCosine();
    }
    // The returned reference stays valid while m_baseRoute holds this route. Another SetRoute on
    // the same engine replaces the route along with its description and profile, so an older
    // reference must not be used after it.
    DescribedRoute& SetRoute(uint32 time, uint32 length)
    {
        const pz::shared_ptr<DescribedRoute> route = pz::make_shared<DescribedRoute>(time, length);
        m_baseRoute = route;
        return *route;
    }
    void AddWaypointAt(double latitudeDegrees)
    {
        // A list of its own snaps nothing.
        CWaypointsList list;
        list = m_waypoints;
        TWayPoint waypoint;
        // Latitudes are stored as integers of 3200000 units per degree, so 20 degrees become y =
        // 64000000. Longitude stays 0, as the tests here look at latitude alone. Rounding keeps a
        // product that falls just below a whole number from losing a unit.
        waypoint.SetCoordinate(pz::Vec2<int>(0, int(std::lround(latitudeDegrees * 3200000.0))));
        list.Add(waypoint);
        m_waypoints = list;
    }
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pPreferences;
    using CRoutingEngine::m_routingInfo;

    int updates = 0;
    double updatedCosine = 0.0;
};

// The built-in parameters with alternative limits of the test's own.
class LimitParameters : public CDefRoutingParams {
public:
    const TCarParams& GetCarParams() const override { return car; }
    const TPedestrianParams& GetPedestrianParams() const override { return pedestrian; }
    const TBikeParams& GetBikeParams() const override { return bike; }
    // The qualified call goes past the override above and copies the built-in set. An unqualified
    // call would reach the override and copy the member from itself before it was initialised.
    // Tests then change just the limits they need.
    TCarParams car = CDefRoutingParams::GetCarParams();
    TPedestrianParams pedestrian = CDefRoutingParams::GetPedestrianParams();
    TBikeParams bike = CDefRoutingParams::GetBikeParams();
};

// The cast is unchecked. It holds because every alternative the tests add to a main engine is
// itself an Engine.
Engine& Alternative(Engine& main, size_t i) { return static_cast<Engine&>(*main.m_AltRoutes[i]); }

class RoutingEngineQueriesTest : public qortest::PlatformTest {
protected:
    // Members of a fixture are destroyed after TearDown has finished. The explicit reset is what
    // makes the pipeline go before the base fixture's TearDown runs.
    void TearDown() override
    {
        m_pPipeline.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedRoutePipeline> m_pPipeline{new qortest::ScopedRoutePipeline};
};

// Adding an alternative does two things besides listing it: it makes tools on the main engine's
// reader if the alternative has none, and it copies the main engine's waypoints as they stand at
// that moment.
TEST_F(RoutingEngineQueriesTest, AnAlternativeGetsToolsOnTheSameReaderAndTheWaypoints)
{
    // Declared before the engines so that it is destroyed after them, since their tools point to
    // its reader.
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    Engine main;
    main.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(2), &tiles.Reader());
    main.AddWaypointAt(10.0);
    main.AddWaypointAt(20.0);

    const pz::shared_ptr<Engine> bare = pz::make_shared<Engine>();
    ASSERT_TRUE(main.AddAlternativeRoute(bare));
    ASSERT_TRUE(bare->m_dbTools);
    EXPECT_NE(bare->m_dbTools.get(), main.m_dbTools.get());
    EXPECT_EQ(bare->m_dbTools->GetReader(), &tiles.Reader());
    // The main engine's tools sit in slot 2, so the 0 here shows that the alternative takes over
    // the reader but not the slot.
    EXPECT_EQ(bare->m_dbTools->GetSlot(), DBReader::TDBAccessSlot(0));
    ASSERT_EQ(bare->Waypoints()->GetCount(), 2);
    EXPECT_EQ(bare->Waypoints()->GetWaypoint(1)->GetCoordinate().y, 64000000);
    // The copy is the alternative's own.
    main.AddWaypointAt(30.0);
    EXPECT_EQ(bare->Waypoints()->GetCount(), 2);

    // An alternative with tools keeps them.
    const pz::shared_ptr<Engine> bound = pz::make_shared<Engine>();
    const pz::shared_ptr<CDBTools> own = CDBTools::CreateInstance(DBReader::TDBAccessSlot(3), &tiles.Reader());
    bound->m_dbTools = own;
    ASSERT_TRUE(main.AddAlternativeRoute(bound));
    EXPECT_EQ(bound->m_dbTools.get(), own.get());
    // Three, since the third waypoint was added to the main engine before this alternative. The
    // earlier one still has two.
    EXPECT_EQ(bound->Waypoints()->GetCount(), 3);

    // No alternative: nothing listed.
    EXPECT_FALSE(main.AddAlternativeRoute(pz::shared_ptr<CRoutingEngine>()));
    ASSERT_EQ(main.m_AltRoutes.size(), 2u);
    EXPECT_EQ(main.m_AltRoutes[0].get(), bare.get());

    // Without tools of its own the engine gives none.
    Engine unbound;
    const pz::shared_ptr<Engine> plain = pz::make_shared<Engine>();
    // Missing tools on the main engine do not count as a failure: the call succeeds and the
    // alternative simply stays without any.
    EXPECT_TRUE(unbound.AddAlternativeRoute(plain));
    EXPECT_FALSE(plain->m_dbTools);
}

// The engine is put in the list even though making its tools fails, so a false result does not
// mean that the list is unchanged. A caller has to expect a listed alternative with null tools.
TEST_F(RoutingEngineQueriesTest, AnAlternativeWhoseToolsCannotBeMadeStaysListedWithout)
{
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    Engine main;
    main.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &tiles.Reader());
    main.AddWaypointAt(10.0);
    const pz::shared_ptr<Engine> alternative = pz::make_shared<Engine>();
    qortest::ScopedCaptureLog log;
    // Starts as the opposite of the expected result, so the check below depends on the value the
    // call returns.
    bool added = true;
    {
        // Lets heap requests of at least the size of CDBTools fail, which stops the tools from
        // being made while smaller requests still succeed. The inner block ends the faults before
        // the checks, which may need the heap themselves.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(sizeof(CDBTools)));
        added = main.AddAlternativeRoute(alternative);
    }
    EXPECT_FALSE(added);
    EXPECT_EQ(log.Matching("<Routing><CRoutingEngine::AddAlternativeRoute> Error initialization db reader!").size(), 1u);
    ASSERT_EQ(main.m_AltRoutes.size(), 1u);
    EXPECT_EQ(main.m_AltRoutes[0].get(), alternative.get());
    EXPECT_FALSE(alternative->m_dbTools);
}

// The allowance is the alternative's excess over the main route plus the mode's limit, in seconds
// for route type 0 and in metres for type 1. A car alternative of 1100 s against 1000 s gets 100 +
// 300 = 400. One of 23000 m against 20000 m gets 3000 + 5000 = 8000. An alternative that is equal
// or better gets 0, not the bare limit.
TEST_F(RoutingEngineQueriesTest, AlternativesMayCostTheirOwnDifferenceAndTheLimit)
{
    LimitParameters parameters;
    parameters.car.m_altLimits.m_fastestCostDiffSec = 300;
    parameters.car.m_altLimits.m_shortestCostDiffM = 5000;
    parameters.pedestrian.m_altLimits.m_fastestCostDiffSec = 120;
    parameters.pedestrian.m_altLimits.m_shortestCostDiffM = 800;
    parameters.bike.m_altLimits.m_fastestCostDiffSec = 200;
    parameters.bike.m_altLimits.m_shortestCostDiffM = 1500;
    // Written to each alternative beforehand to tell "set to 0" from "not set". Trucks, public
    // transport and route type 2 leave it in place; an equal or better car route overwrites it
    // with 0.
    constexpr uint32 kUntouched = 777;
    using M = qor::ERouteTransportMode;
    const struct {
        M mode;
        int routeType;
        uint32 mainTime, mainLength, altTime, altLength;
        uint32 expected;
    } cases[] = {
        {qor::ERouteTransportMode_Car, 0, 1000, 20000, 1100, 19000, 400},
        {qor::ERouteTransportMode_Car, 0, 1000, 20000, 900, 25000, 0},
        {qor::ERouteTransportMode_Car, 0, 1000, 20000, 1000, 25000, 0},
        {qor::ERouteTransportMode_Car, 1, 1000, 20000, 900, 23000, 8000},
        {qor::ERouteTransportMode_Car, 1, 1000, 20000, 1900, 19000, 0},
        {qor::ERouteTransportMode_Pedestrian, 0, 1000, 3000, 1500, 2000, 620},
        {qor::ERouteTransportMode_Pedestrian, 1, 1000, 3000, 900, 3100, 900},
        {qor::ERouteTransportMode_Bike, 0, 1000, 5000, 1010, 5000, 210},
        {qor::ERouteTransportMode_Bike, 1, 1000, 5000, 1000, 5200, 1700},
        {qor::ERouteTransportMode_Truck, 0, 1000, 5000, 2000, 9000, kUntouched},
        {qor::ERouteTransportMode_PublicTransport, 0, 1000, 5000, 2000, 9000, kUntouched},
        {qor::ERouteTransportMode_Car, 2, 1000, 5000, 2000, 9000, kUntouched},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case, since alternatives add up in the list and the prepare call
        // goes through all of them.
        Engine main;
        const ModeRoutePreferences preferences(c.mode, c.routeType);
        main.m_pPreferences = &preferences;
        main.SetRoute(c.mainTime, c.mainLength);
        const pz::shared_ptr<Engine> alternative = pz::make_shared<Engine>();
        alternative->SetRoute(c.altTime, c.altLength).SetMaxCostDiffFromOptimal(kUntouched);
        ASSERT_TRUE(main.AddAlternativeRoute(alternative));
        main.PrepareAlternativeRoutes(parameters);
        EXPECT_EQ(alternative->m_baseRoute->GetMaxCostDiffFromOptimal(), c.expected)
            << int(c.mode) << " " << c.routeType << " " << c.altTime << " " << c.altLength;
    }

    // Every alternative against the main route, in order.
    Engine main;
    const ModeRoutePreferences car;
    main.m_pPreferences = &car;
    // All lengths are 1, so just the times can make a difference. With the car limit of 300 s,
    // 1200 s gives 200 + 300 = 500, 800 s gives 0 and 1001 s gives 1 + 300 = 301. The 0 in the
    // middle shows that a better alternative does not end the loop.
    main.SetRoute(1000, 1);
    for (uint32 time : {1200u, 800u, 1001u}) {
        const pz::shared_ptr<Engine> alternative = pz::make_shared<Engine>();
        alternative->SetRoute(time, 1);
        ASSERT_TRUE(main.AddAlternativeRoute(alternative));
    }
    main.PrepareAlternativeRoutes(parameters);
    EXPECT_EQ(Alternative(main, 0).m_baseRoute->GetMaxCostDiffFromOptimal(), 500u);
    EXPECT_EQ(Alternative(main, 1).m_baseRoute->GetMaxCostDiffFromOptimal(), 0u);
    EXPECT_EQ(Alternative(main, 2).m_baseRoute->GetMaxCostDiffFromOptimal(), 301u);
}

TEST_F(RoutingEngineQueriesTest, PublicTransportOffersNineAlternativesEveryOtherModeTwo)
{
    // The values on both sides of 4 and one far outside the small mode numbers all get the default
    // of two, so an unknown mode is answered rather than rejected.
    for (unsigned int mode : {0u, 1u, 2u, 3u, 5u, 0xFFFFFFFFu})
        EXPECT_EQ(CRoutingEngine::GetMaxAlternativesCount(mode), 2) << mode;
    EXPECT_EQ(CRoutingEngine::GetMaxAlternativesCount(4), 9);
}

// RoutesSort(a, b) tells whether a goes before b. Pedestrian, bike and public transport rows
// compare bare times, ignoring delays, threshold and route type. Car and truck rows of type 1
// compare lengths. For cars of type 0 a threshold of 0 compares time plus delay, and any other
// threshold weighs time against length.
TEST_F(RoutingEngineQueriesTest, RouteOrder)
{
    // In the balanced rows 3000 m count as 135 s, or 0.045 s per metre. A faster but longer route
    // wins if its gain exceeds the threshold or reaches the value of the extra metres: 100 s wins
    // over a threshold of 60 but loses at 120, as 100 < 135. A slower but shorter route must stay
    // within both bounds. In the last row the delay makes a loss of 220 s out of 100 s, more than
    // 135 s. In the wrap row, 32-bit arithmetic would turn 100 + 0xFFFFFFF0 into 84 and wrongly
    // put a first.
    const struct {
        qor::ERouteTransportMode mode;
        int routeType;
        uint32 ta, da, tb, db;
        uint32 delayA, delayB, threshold;
        bool expected;
        const char* what;
    } cases[] = {
        {qor::ERouteTransportMode_Pedestrian, 0, 100, 9000, 200, 1000, 500, 0, 0, true, "walks by time alone"},
        {qor::ERouteTransportMode_Pedestrian, 0, 200, 1000, 100, 9000, 0, 0, 60, false, "walks by time alone"},
        {qor::ERouteTransportMode_Bike, 1, 100, 9000, 200, 1000, 0, 0, 0, true, "rides by time, also shortest"},
        {qor::ERouteTransportMode_PublicTransport, 0, 150, 0, 150, 0, 0, 0, 0, false, "equal times"},
        {qor::ERouteTransportMode_Car, 1, 900, 1000, 100, 2000, 0, 0, 0, true, "shortest cars by length"},
        {qor::ERouteTransportMode_Truck, 1, 100, 2000, 900, 1000, 0, 0, 0, false, "shortest trucks by length"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1, 900, 1, 0, 200, 0, true, "plain: time plus delay"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1, 900, 1, 0, 99, 0, false, "plain: time plus delay"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1, 1000, 9000, 0, 0, 0, false, "plain: equal times"},
        {qor::ERouteTransportMode_Car, 0, 1000, 9000, 1000, 1, 0, 0, 0, false, "plain: equal times"},
        {qor::ERouteTransportMode_Car, 0, 100, 1, 200, 1, 0xFFFFFFF0u, 0, 0, false, "a delay does not wrap round"},
        {qor::ERouteTransportMode_Car, 0, 900, 1000, 1000, 4000, 0, 0, 120, true, "faster and shorter"},
        {qor::ERouteTransportMode_Car, 0, 900, 4000, 1000, 1000, 0, 0, 60, true, "100 s faster, threshold 60"},
        {qor::ERouteTransportMode_Car, 0, 900, 4000, 1000, 1000, 0, 0, 120, false, "100 s faster < 135 s"},
        {qor::ERouteTransportMode_Car, 0, 850, 4000, 1000, 1000, 0, 0, 200, true, "150 s faster >= 135 s"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1000, 900, 4000, 0, 0, 120, true, "100 s slower, 135 s shorter"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1000, 900, 4000, 0, 0, 60, false, "slower by more than 60"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1000, 850, 4000, 0, 0, 200, false, "150 s slower > 135 s"},
        {qor::ERouteTransportMode_Car, 0, 1000, 5000, 900, 4000, 0, 0, 200, false, "slower and longer"},
        {qor::ERouteTransportMode_Car, 0, 1000, 1000, 900, 4000, 120, 0, 400, false, "the delay counts"},
    };
    for (const auto& c : cases) {
        const ModeRoutePreferences preferences(c.mode, c.routeType);
        Engine a, b;
        a.m_pPreferences = b.m_pPreferences = &preferences;
        a.SetRoute(c.ta, c.da);
        b.SetRoute(c.tb, c.db);
        EXPECT_EQ(CRoutingEngine::RoutesSort(&a, &b, c.delayA, c.delayB, c.threshold), c.expected) << c.what;
    }
}

// The balanced order is no strict weak ordering: three routes each before the next. Whoever
// orders routes with it must not hand it to std::sort.
TEST_F(RoutingEngineQueriesTest, BalancedOrderHasACycleOfThree)
{
    // Traced with threshold 60 and 0.045 s per metre: a is 60 s slower than b but 1500 m shorter,
    // worth 67.5 s, so a wins. b is 40 s slower than c but 1000 m shorter, worth 45 s, so b wins.
    // c is 100 s faster than a, which is over the threshold and wins whatever the length. The
    // reversed pairs below are false, so each pair by itself is ordered consistently.
    const ModeRoutePreferences preferences;
    Engine a, b, c;
    a.m_pPreferences = b.m_pPreferences = c.m_pPreferences = &preferences;
    a.SetRoute(1000, 30000);
    b.SetRoute(940, 31500);
    c.SetRoute(900, 32500);
    const auto before = [](const Engine& x, const Engine& y) { return CRoutingEngine::RoutesSort(&x, &y, 0, 0, 60); };
    EXPECT_TRUE(before(a, b));
    EXPECT_TRUE(before(b, c));
    EXPECT_TRUE(before(c, a));
    EXPECT_FALSE(before(b, a));
    EXPECT_FALSE(before(c, b));
    EXPECT_FALSE(before(a, c));
}

// The cosine is taken at the middle between the lowest and the highest latitude. Waypoints at -10
// and 50 degrees give cos(20). Update mode 1 draws the GPS position into the bounds, so 0 and 60
// give cos(30), while mode 0 ignores it. The result has a floor of 0.34, which replaces cos(80),
// about 0.17.
TEST_F(RoutingEngineQueriesTest, LatitudeCosineOfTheRequestArea)
{
    // Repeats the fixed-point conversion expected of the utils, to check that the longitude factor
    // is renewed together with the cosine and does not keep an older value.
    const auto factor = [](double cosine) { return int(std::lround(cosine * CWGS84Utils::kFixedScale)); };
    const double deg = 0.017453292519943295;
    const struct {
        std::vector<double> latitudes;
        int updateMode;
        double gpsLatitude;
        double expected;
    } cases[] = {
        {{10.0, 30.0, 20.0}, 0, 60.0, std::cos(20.0 * deg)},
        {{-10.0, 50.0}, 0, 0.0, std::cos(20.0 * deg)},
        {{0.0, 0.0}, 1, 60.0, std::cos(30.0 * deg)},
        {{0.0, 0.0}, 0, 60.0, 1.0},
        // The sentinel bounds meet at the equator.
        {{}, 0, 60.0, 1.0},
        {{80.0}, 0, 0.0, 0.34},
        {{-85.0, -75.0}, 0, 0.0, 0.34},
    };
    for (const auto& c : cases) {
        Engine engine;
        // An empty reader is enough, because the computation needs the WGS utils inside the tools
        // and no map data.
        engine.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), pz::shared_ptr<DBReader::CDBReader>());
        ASSERT_TRUE(engine.m_dbTools);
        for (double latitude : c.latitudes)
            engine.AddWaypointAt(latitude);
        engine.m_routingInfo.m_updateMode = c.updateMode;
        engine.m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(0, int(c.gpsLatitude * 3200000.0)));
        engine.ComputeArcCosMedian();
        const CWGS84Utils& utils = engine.m_dbTools->GetWGS84Utils();
        EXPECT_NEAR(utils.GetCosine(), c.expected, 1e-9) << c.latitudes.size() << " " << c.updateMode;
        EXPECT_EQ(utils.GetLongitudeFactor(), factor(c.expected)) << c.expected;
        // One computation must notify exactly once, and with the value that the utils hold
        // afterwards.
        EXPECT_EQ(engine.updates, 1);
        EXPECT_DOUBLE_EQ(engine.updatedCosine, utils.GetCosine());
        EXPECT_FLOAT_EQ(engine.GetArcCosMedian(false), float(utils.GetCosine()));
    }

    // The middle is an integer of map units, truncated toward zero, before the cosine.
    for (const int sign : {1, -1}) {
        Engine engine;
        engine.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), pz::shared_ptr<DBReader::CDBReader>());
        CWaypointsList list;
        // Raw map units, as the test turns on a single unit. The sum 384000003 halves to
        // 192000001.5, which is cut to 192000001. For the negative pair, rounding down would give
        // -192000002 instead of -192000001; that is why both signs are run.
        for (const int y : {192000001, 192000002}) {
            TWayPoint waypoint;
            waypoint.SetCoordinate(pz::Vec2<int>(0, sign * y));
            list.Add(waypoint);
        }
        *engine.Waypoints() = list;
        engine.ComputeArcCosMedian();
        EXPECT_DOUBLE_EQ(engine.m_dbTools->GetWGS84Utils().GetCosine(), std::cos(sign * 192000001 / 3200000.0 * deg));
    }

    // GetArcCosMedian recomputes only when asked.
    Engine engine;
    engine.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), pz::shared_ptr<DBReader::CDBReader>());
    engine.AddWaypointAt(60.0);
    // Called before anything was computed, so it returns whatever the utils start with. The check
    // at the end that this is not 0.5 shows that the waypoint at 60 degrees had not been taken
    // into account yet.
    const float before = engine.GetArcCosMedian(false);
    EXPECT_EQ(engine.updates, 0);
    EXPECT_NEAR(engine.GetArcCosMedian(true), 0.5f, 1e-6f);
    EXPECT_EQ(engine.updates, 1);
    EXPECT_NE(before, 0.5f);

    // Without tools: 0.6 whatever the waypoints, and nothing to update.
    Engine unbound;
    // With tools this latitude would give the floor of 0.34, so the 0.6 below can come just from
    // the fallback.
    unbound.AddWaypointAt(80.0);
    EXPECT_FLOAT_EQ(unbound.GetArcCosMedian(true), 0.6f);
    EXPECT_EQ(unbound.updates, 0);
}

class PathLinksTest : public RoutingEngineQueriesTest {
protected:
    // Appends to the links already there. The second number goes into m_elementIndex, and the
    // remaining fields keep what a new record holds.
    void SetLinks(Engine& engine, const std::vector<std::pair<int, int>>& lengthAndIndex)
    {
        for (const auto& link : lengthAndIndex) {
            TLinkPathData record;
            record.m_length = link.first;
            record.m_elementIndex = link.second;
            engine.m_pathLinks.push_back(record);
        }
    }
};

// The walk goes back from the end link, adding lengths until the sum is greater than the distance.
// From link 3, 199 m stop at once since 200 > 199; 200 m need link 2, as 250 > 200; 250 m pass the
// empty link 1 and stop at link 0 with 350. If the links run out first, the start is 0 and the
// call still succeeds.
TEST_F(PathLinksTest, LinksCoveringADistanceBeforeAPoint)
{
    Engine engine;
    SetLinks(engine, {{100, 0}, {0, 1}, {50, 2}, {200, 3}});
    // An end of -1 stands for the last link and is written back as 3. Other indices outside the
    // list fail, leaving the end as it was and setting the start to -1. The distance 0xFFFFFFFF
    // has to reach link 0; compared as a signed -1 it would stop at link 3.
    const struct {
        int end;
        unsigned int distance;
        bool result;
        int endAfter, start;
    } cases[] = {
        {-1, 0, true, 3, 3},
        {3, 199, true, 3, 3},
        {3, 200, true, 3, 2},
        {3, 250, true, 3, 0},
        {3, 350, true, 3, 0},
        {3, 100000, true, 3, 0},
        {2, 49, true, 2, 2},
        // A link of 0 m covers nothing.
        {1, 0, true, 1, 0},
        {0, 0, true, 0, 0},
        {3, 0xFFFFFFFFu, true, 3, 0},
        {-1, 0xFFFFFFFFu, true, 3, 0},
        {4, 0, false, 4, -1},
        {4, 0xFFFFFFFFu, false, 4, -1},
        {-2, 0, false, -2, -1},
    };
    for (const auto& c : cases) {
        // Neither a valid index here nor the failure value, so a start that the call did not write
        // would show.
        int end = c.end, start = 77;
        EXPECT_EQ(engine.GetRouteLinks(end, c.distance, start), c.result) << c.end << " " << c.distance;
        EXPECT_EQ(end, c.endAfter) << c.end << " " << c.distance;
        EXPECT_EQ(start, c.start) << c.end << " " << c.distance;
    }

    Engine empty;
    // Without links even -1 has no last link to stand for, so it fails like any other index and is
    // not rewritten.
    for (int endIndex : {-1, 0}) {
        int end = endIndex, start = 77;
        EXPECT_FALSE(empty.GetRouteLinks(end, 0xFFFFFFFFu, start));
        EXPECT_EQ(end, endIndex);
        EXPECT_EQ(start, -1);
    }
}

// An index past the end is answered with the last record's value: 4 and 0xFFFFFFFF both give 12,
// as 3 does. Without records the answer is 0, which a caller cannot tell from a real index of 0.
TEST_F(PathLinksTest, PathLinkIndexToDescriptionIndex)
{
    Engine engine;
    SetLinks(engine, {{1, 7}, {1, 8}, {1, 9}, {1, 12}});
    // The route-link position, which the description's link walk counts, not the instruction.
    for (TLinkPathData& record : engine.m_pathLinks)
        std::swap(record.m_routeLinkIndex, record.m_elementIndex);
    const std::pair<unsigned int, unsigned int> cases[] = {{0, 7}, {2, 9}, {3, 12}, {4, 12}, {0xFFFFFFFFu, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(engine.TranslatePathLinkIndex(c.first), c.second) << c.first;
    // Nothing published: no record is read.
    Engine empty;
    EXPECT_EQ(empty.TranslatePathLinkIndex(0), 0u);
    EXPECT_EQ(empty.TranslatePathLinkIndex(5), 0u);
}

// A map with a sample step of 10 m and a route of 95 m whose profile holds e(k) = 100 + k^2 at
// 0, 10, ... 90 m and its final 300 at 95 m.
class ElevationTest : public RoutingEngineQueriesTest {
protected:
    // The base SetUp comes first, as the engine and the tile reader use the platform. The tools
    // are made after the reader they point to.
    void SetUp() override
    {
        RoutingEngineQueriesTest::SetUp();
        m_pEngine.reset(new Engine);
        ASSERT_TRUE(m_pEngine);
        m_pTiles.reset(new qortest::TileReader);
        ASSERT_TRUE(m_pTiles->IsValid());
        SetStep(10);
        m_pEngine->m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &m_pTiles->Reader());
        std::vector<float> samples;
        for (int k = 0; k < 10; ++k)
            samples.push_back(float(100 + k * k));
        // The eleventh sample belongs to the end of the route at 95 m, not to a full step at 100
        // m. Its value lies far off the curve, so an answer that uses it in the wrong span stands
        // out.
        samples.push_back(300.0f);
        SetProfile(95, 0, samples);
    }
    void TearDown() override
    {
        // The engine's route and tools go before the platform does.
        m_pEngine.reset();
        m_pTiles.reset();
        RoutingEngineQueriesTest::TearDown();
    }
    // Writes into the header of the loaded map, where the engine reads its sample step. A change
    // takes effect on the next query without making the tools again.
    void SetStep(uint16 step) { m_pTiles->Reader().MapBaseValues()->ELEVATION_STEP = step; }
    // Installs a new route each time, so neither samples nor residual carry over from an earlier
    // call. The number of samples need not fit the length, which the tests of short profiles rely
    // on.
    void SetProfile(uint32 length, uint32 residual, const std::vector<float>& samples)
    {
        DescribedRoute& route = m_pEngine->SetRoute(1, length);
        route.description.profile.reset(new CTerrainProfile(10, 0.0f));
        route.description.profile->m_residualStart = residual;
        for (float e : samples)
            route.description.profile->m_elevations.push_back(e);
    }
    // The answer and the elevation, -999 when untouched.
    std::pair<int, float> At(int distance)
    {
        // A value outside all the samples used here, so that a failed call which still writes an
        // elevation is noticed.
        float elevation = -999.0f;
        const int result = m_pEngine->GetElevation(distance, elevation);
        return {result, elevation};
    }

    std::unique_ptr<qortest::TileReader> m_pTiles;
    // Made once the platform runs, as its heap serves it.
    std::unique_ptr<Engine> m_pEngine;
};

// At 15 m the samples 101 and 104 weigh equally and give 102.5. The last span is 5 m long instead
// of 10, so 92 m lies 2/5 of the way from 181 to 300, which is 228.6. Both ends of the route are
// valid distances; outside them the result is -12 and the elevation is not written.
TEST_F(ElevationTest, InterpolatedBetweenTheSamplesAroundTheDistance)
{
    const struct {
        int distance;
        int result;
        float elevation;
    } cases[] = {
        {0, 0, 100.0f},
        {10, 0, 101.0f},
        {15, 0, 102.5f},
        {85, 0, 172.5f},
        // The last span runs from 90 m to the route's end at 95 m, towards the final sample.
        {92, 0, (3 * 181.0f + 2 * 300.0f) / 5},
        {95, 0, 300.0f},
        {96, -12, -999.0f},
        {-1, -12, -999.0f},
    };
    for (const auto& c : cases) {
        const std::pair<int, float> got = At(c.distance);
        EXPECT_EQ(got.first, c.result) << c.distance;
        EXPECT_FLOAT_EQ(got.second, c.elevation) << c.distance;
    }
}

TEST_F(ElevationTest, TheResidualShiftsTheSamplesAndTheLastSpan)
{
    SetProfile(95, 4, {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 300});
    // 0 m lies 4 m after the first sample.
    EXPECT_FLOAT_EQ(At(0).second, 104.0f);
    // 6 m plus the residual of 4 fall exactly on the second sample, so no part of a neighbour may
    // enter.
    EXPECT_FLOAT_EQ(At(6).second, 110.0f);
    // 91 m: c = 95 in the span from 90 to 99 (route length plus residual).
    EXPECT_FLOAT_EQ(At(91).second, (4 * 190.0f + 5 * 300.0f) / 9);
}

TEST_F(ElevationTest, NoProfileNoStepOrTooFewSamples)
{
    // Without a sample step nothing is divided by it.
    SetStep(0);
    // Fails with -1, which stands for missing elevation data, as opposed to -12 for a distance
    // outside the route. The output is untouched.
    EXPECT_EQ(At(15), std::make_pair(-1, -999.0f));
    SetStep(10);

    // A profile shorter than its route answers with its last sample past its end.
    SetProfile(95, 0, {100, 110, 120});
    // 60 m would need sample 6 and 95 m sample 9, but the profile ends at index 2. The index has
    // to be limited before reading, and the call still reports success.
    EXPECT_EQ(At(60), std::make_pair(0, 120.0f));
    EXPECT_EQ(At(95), std::make_pair(0, 120.0f));

    // A span of 0 (the route ends on a sample before the last) gives that sample.
    SetProfile(20, 0, {100, 110, 120, 130});
    // The span starts at 20 m and is cut off at the route's end, also 20 m, so interpolating would
    // divide by 0. The fourth sample, 130, must not show in the answer.
    EXPECT_EQ(At(20), std::make_pair(0, 120.0f));

    // A profile without samples, and a route without a profile.
    SetProfile(95, 0, {});
    EXPECT_EQ(At(10), std::make_pair(-1, -999.0f));
    m_pEngine->SetRoute(1, 95);
    EXPECT_EQ(At(10), std::make_pair(-1, -999.0f));
    // A distance outside the route comes first.
    EXPECT_EQ(At(100), std::make_pair(-12, -999.0f));
}

} // namespace RoutingEngineQueries_test
} // namespace

// The electric-vehicle charging graph, the recharge times and the search over the graph. The
// routes here have no map behind them, so every link is flat.
#include <Routing/Module/RouteCalculationModule_RegularEV.h>

#include <API/RoutePreferences.h>
#include <Routing/Module/BaseRoute.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>
#include <RoadNet/Terrain.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/EVGraphRules.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace RouteCalculationModuleRegularEVGraph_test {

typedef CRouteCalculationModule_RegularEV Module;
typedef IEVHelper::TStation TStation;
typedef IEVHelper::TStation::TPlug TPlug;

const int32 kImpossible = Module::kImpossibleCharge;

// The given distance is the station's offset from the route. The graph lengthens it by the square
// root of two to get the detour driven, so 10,000 counts as 14,142 m. Along the route a station
// counts as standing where its link starts.
TStation Station(int32 link, int32 distance, double temperature = 20.0, pz::vector<TPlug> plugs = {})
{
    TStation s;
    s.coordinates = pz::Vec2<int>(link * 100, distance);
    s.linkIndex = link;
    s.distance = distance;
    s.temperature = temperature;
    s.segment = link / 3;
    s.plugs = plugs;
    return s;
}

// The expected numbers in the tests rest on this car: it starts at 80 %, must keep 10 % at a stop
// and at the destination, and has a range of 1,000,000 m, so 10 km cost 1 %. The shortest leg
// stays at 90,000 m and the shortest charge at 600 s.
class EVGraphTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_module.reset(new Module);
        qor::EVProfile profile;
        profile.connectors = 4 | 256;
        profile.share5 = 0.8f;
        profile.share6 = 0.1f;
        profile.share7 = 0.1f;
        profile.value11 = 60000;
        profile.value12 = 100000;
        profile.value13 = 1000000;
        m_module->SetCarData(profile);
    }
    void TearDown() override
    {
        m_module.reset();
        m_route.reset();
        qortest::PlatformTest::TearDown();
    }
    // Links of the given lengths at speed m/s.
    void Route(const std::vector<uint32>& lengths, double speed = 20.0)
    {
        // Speeds go round in threes: at the default of 20 the links run at 20, 21, 22, 20 and so
        // on. Links of 100 km therefore take 5,000 s, 4,762 s and 4,545 s, figures that come back
        // in the expected times. The first link is of the charging-stations kind, the others are
        // plain.
        m_route = pz::make_shared<CBaseRoute>();
        for (size_t i = 0; i < lengths.size(); ++i) {
            CRCLink* link = i == 0 ? new CRCLink_EVChargingStations : new CRCLink;
            link->m_uuid = 1000 + i;
            link->m_nLengthM = lengths[i];
            link->m_dSpeedMS = speed + double(i % 3);
            m_route->GetRCData()->m_links.push_back(link);
        }
    }
    void Build(const std::vector<TStation>& list)
    {
        // The graph gets its own copy, so a test can hand the same untouched list to the
        // brute-force rules afterwards.
        pz::deque<TStation> stations;
        for (const TStation& s : list)
            stations.push_back(s);
        m_module->CreateEVGraph(m_route.get(), stations);
    }
    // No slope term counts.
    void NoSlopes() { m_module->m_fSlopeDivisor = 1e30f; }
    // The edges of node u as (target, arrival, time).
    std::vector<std::tuple<uint32, uint16, uint32>> Edges(size_t u) const
    {
        // The edges keep the order they have in the graph, so comparing the result with a list
        // also checks that order.
        std::vector<std::tuple<uint32, uint16, uint32>> out;
        for (const Module::EVREdge& e : m_module->GetNodes()[u].edges)
            out.emplace_back(e.target, e.arrival, e.time);
        return out;
    }

    std::unique_ptr<Module> m_module;
    pz::shared_ptr<CBaseRoute> m_route;
};

TEST_F(EVGraphTest, WithoutStationsTheOriginReachesTheDestinationOnlyOverTheMinimumLeg)
{
    const struct {
        uint32 length;
        bool edges;
    } cases[] = {{89999, false}, {90000, true}, {300000, true}, {700000, true}, {700001, false}};
    // The limits are inclusive on both sides. 90,000 m is just long enough, and 700,000 m uses 70
    // % and arrives with exactly the minimum of 10 %. One metre more arrives just below it, and
    // the edge is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        qortest::ScopedCaptureLog log;
        NoSlopes();
        // An odd length is split without losing a metre: 89,999 becomes 44,999 and 45,000.
        Route({c.length / 2, c.length - c.length / 2});
        Build({});
        const pz::vector<Module::EVRNode>& nodes = m_module->GetNodes();
        // Each place has nine nodes, one for each charge level from 20 to 100 %. The origin's
        // carry station -1 and the starting charge as their level; the destination's carry the
        // number of stations, which is 0 here. The capacity equals the size because the count is
        // known before the nodes are made.
        ASSERT_EQ(nodes.size(), 18u);
        EXPECT_EQ(nodes.capacity(), 18u);
        EXPECT_EQ(m_module->m_nNodeCount, 18);
        EXPECT_EQ(m_module->m_nRouteLength, int32(c.length));
        bool any = false;
        for (size_t u = 0; u < 18; ++u) {
            EXPECT_EQ(nodes[u].index, int32(u));
            EXPECT_EQ(nodes[u].station, u < 9 ? -1 : 0);
            EXPECT_FLOAT_EQ(nodes[u].level, u < 9 ? 80.0f : 20.0f + 10.0f * float(u - 9));
            for (const Module::EVREdge& e : nodes[u].edges) {
                EXPECT_LT(u, 9u);
                EXPECT_GE(e.target, 9u);
                any = true;
            }
        }
        // The reach: 70 % of 1,000 km from the origin's 80 % less the minimum of 10 %.
        EXPECT_EQ(any, c.edges);
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
}

TEST_F(EVGraphTest, ALegCountsTheDetourAtBothEndsAndItsTimeOnTopOfTheRoutesTime)
{
    NoSlopes();
    Route({100000, 100000});
    Build({Station(1, 10000)});
    // 9 origin nodes, 9 station nodes, 9 destination nodes.
    ASSERT_EQ(m_module->GetNodes().size(), 27u);
    // Origin to station: 100,000 m of route and 14,142 m of detour; 80 - 11.4142 % = 68.5858 %,
    // which reaches the levels 70 to 100. Time: 114,142 / 13.9 = 8,211.65 and the route's 5,000 s.
    const uint16 arrival = uint16(qortest::EVRound((80.0f - 114142.0f * 100.0f / 1000000.0f) * 600.0f));
    const uint32 time = 8212 + 5000;
    std::vector<std::tuple<uint32, uint16, uint32>> expected;
    // An edge leads to each level at or above the arrival, since charging can only raise it. Level
    // k stands for 20 + 10k percent, so the first one open at 68.6 % is k = 5. Node 9 + k is the
    // station at that level, and 18 + k the destination.
    for (uint32 k = 5; k < 9; ++k)
        expected.emplace_back(9 + k, arrival, time);
    // And on to the destination from the origin directly, 200 km: 60 % on arrival; the route's
    // time is 5,000 s and 4,762 s at 20 and 21 m/s.
    for (uint32 k = 4; k < 9; ++k)
        expected.emplace_back(18 + k, 36000, uint32(qortest::EVRound(200000.0f / 13.9f)) + 9762);
    EXPECT_EQ(Edges(0), expected);

    // Station to destination: the detour to the station counts again, and its time as well.
    // From level 100: 100 - 11.4142 = 88.5858 %, which reaches 90 and 100.
    const uint32 detour = uint32(qortest::EVRound(14142.0f / 13.9f));
    expected.clear();
    const uint16 back = uint16(qortest::EVRound((100.0f - 114142.0f * 100.0f / 1000000.0f) * 600.0f));
    for (uint32 k = 7; k < 9; ++k)
        expected.emplace_back(18 + k, back, uint32(qortest::EVRound(114142.0f / 13.9f)) + detour + 4762);
    EXPECT_EQ(Edges(9 + 8), expected);
}

TEST_F(EVGraphTest, PlacesOnOneLinkAreNeverConnected)
{
    NoSlopes();
    Route({100000, 100000, 100000});
    Build({Station(1, 0), Station(1, 500), Station(2, 0)});
    const pz::vector<Module::EVRNode>& nodes = m_module->GetNodes();
    ASSERT_EQ(nodes.size(), 45u);
    for (const Module::EVRNode& node : nodes)
        for (const Module::EVREdge& e : node.edges) {
            const int32 target = nodes[e.target].station;
            // Stations 0 and 1 share link 1, so their edges may lead only to station 2 or to the
            // destination, whose index is 3. The check after it holds for every node: an edge
            // always leads to a place with a higher index, so the graph has no cycles.
            if (node.station == 0 || node.station == 1) {
                EXPECT_TRUE(target == 2 || target == 3) << node.station << " -> " << target;
            }
            EXPECT_GT(target, node.station);
        }
    // Both places on link 1 do reach link 2.
    EXPECT_FALSE(nodes[9 + 8].edges.empty());
    EXPECT_FALSE(nodes[18 + 8].edges.empty());
}

TEST_F(EVGraphTest, ColdWeatherCutsTheRange)
{
    NoSlopes();
    Route({100000, 100000});
    const struct {
        double temperature;
        float share;
    } cases[] = {
        // tsum 14, t 7, r 9.75 to 10: 90 %.
        {-5.5, 0.9f},
        // tsum 40: no cut.
        {20.0, 1.0f},
        // tsum 39, t 19, r 0.75 to 1: 99 %.
        {19.0, 0.99f},
        // No forecast: the sum is past int32, and no cut.
        {DBL_MAX, 1.0f},
        {-DBL_MAX, 1.0f},
        {NAN, 1.0f},
    };
    // The temperature that counts is that of the station driven to. At -5.5 degrees the range
    // falls to 900,000 m, so 100 km cost 11.11 % and the packed arrival is 41,333. Without a cut
    // it is 42,000, which the rows without a usable forecast must also give.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        Build({Station(1, 0, c.temperature)});
        // The share is a float and its product can land just beside a whole metre, so half a metre
        // is added before the cut to an integer.
        const int64 range = int64(1000000.0f * c.share + 0.5f);
        const uint16 arrival = uint16(qortest::EVRound((80.0f - 100000.0f * 100.0f / float(range)) * 600.0f));
        ASSERT_FALSE(m_module->GetNodes()[0].edges.empty());
        EXPECT_EQ(m_module->GetNodes()[0].edges.front().arrival, arrival);
    }
}

TEST_F(EVGraphTest, TheArrivalLimitsTheLevels)
{
    NoSlopes();
    Route({100000, 100000});
    const struct {
        float start, minStop, minDestination;
        std::vector<uint32> stationLevels, destinationLevels;
    } cases[] = {
        // 70 % exactly at the station is that level; 60 % at the destination.
        {80.0f, 10.0f, 10.0f, {5, 6, 7, 8}, {4, 5, 6, 7, 8}},
        // The stop minimum holds for the station, the destination's for the destination.
        {80.0f, 71.0f, 10.0f, {}, {}},
        {80.0f, 10.0f, 61.0f, {5, 6, 7, 8}, {}},
        // Above 100 on arrival: no level.
        {115.0f, 10.0f, 10.0f, {}, {8}},
    };
    // The station lies 100 km out and the destination 200 km, so they are reached with 10 and 20 %
    // less than the start. In the second row both 70 and 60 % lie under 71, and the origin has no
    // edge at all. In the last row 105 % fits no level, while 95 % still fits 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        m_module->m_fStartSoC = c.start;
        m_module->m_fMinStopSoC = c.minStop;
        m_module->m_fMinDestinationSoC = c.minDestination;
        Build({Station(1, 0)});
        std::vector<uint32> station, destination;
        // Nodes 9 to 17 belong to the one station and 18 to 26 to the destination. The remainder
        // by 9 gives the index of the level in either group.
        for (const Module::EVREdge& e : m_module->GetNodes()[0].edges)
            (e.target < 18 ? station : destination).push_back(e.target % 9);
        EXPECT_EQ(station, c.stationLevels);
        EXPECT_EQ(destination, c.destinationLevels);
        if (!station.empty()) {
            EXPECT_EQ(m_module->GetNodes()[0].edges.front().arrival, uint16(qortest::EVRound((c.start - 10.0f) * 600.0f)));
        }
    }
}

TEST_F(EVGraphTest, SlopeFactorsAtTheirBoundaries)
{
    // These are 15 and 30 degrees in radians. An angle exactly on a limit belongs to the steeper
    // class, which the neighbouring floats from nextafter show from the other side. A level road
    // counts as a slight descent, and going down gives back a tenth of what the same climb costs.
    const float gentle = 0.2617994f, steep = 0.5235988f;
    const struct {
        float angle, factor;
    } cases[] = {
        {0.0f, -0.01f},           {1e-7f, 0.1f},
        {std::nextafter(gentle, 0.0f), 0.1f}, {gentle, 0.15f},
        {std::nextafter(steep, 0.0f), 0.15f}, {steep, 0.2f},
        {1.5f, 0.2f},             {-1e-7f, -0.01f},
        {-std::nextafter(gentle, 0.0f), -0.01f}, {-gentle, -0.015f},
        {-std::nextafter(steep, 0.0f), -0.015f}, {-steep, -0.02f},
        {-1.5f, -0.02f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Module::SlopeFactor(c.angle, gentle, steep), c.factor) << c.angle;
}

TEST_F(EVGraphTest, AFlatRouteGrowsTheRangeBy1Over85OfTheDistanceBetweenThePlaces)
{
    Route({60000, 40000, 100000});
    Build({Station(2, 0)});
    // Origin to station on link 2: 100 km of flat route, -1,000 over 0.85 is -1,176.47.
    const float range = 1000000.0f + 1176.0f;
    const uint16 arrival = uint16(qortest::EVRound((80.0f - 100000.0f * 100.0f / range) * 600.0f));
    ASSERT_FALSE(m_module->GetNodes()[0].edges.empty());
    EXPECT_EQ(m_module->GetNodes()[0].edges.front().arrival, arrival);
}

TEST_F(EVGraphTest, PlacesTheRouteCannotHoldAreLeftOut)
{
    qortest::ScopedCaptureLog log;
    NoSlopes();
    Route({100000, 100000});
    // The route has links 0 and 1 only. Index 2 is the first past the end, and -1 lies before the
    // start. The one usable station stands between the others, so leaving places out must not
    // disturb its neighbours, and the destination is numbered after those kept.
    Build({Station(2, 0), Station(-1, 0), Station(1, 0), Station(7, 0)});
    ASSERT_EQ(m_module->GetGraphStations().size(), 1u);
    EXPECT_EQ(m_module->GetGraphStations()[0].linkIndex, 1);
    ASSERT_EQ(m_module->GetNodes().size(), 27u);
    EXPECT_EQ(m_module->GetNodes().back().station, 1);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(EVGraphTest, PackedFieldsDoNotWrap)
{
    // 540 km at 15 m/s: 36,000 s of route and 38,849 s at the leg speed, past 16 bits.
    NoSlopes();
    Route({270000, 270000}, 15.0);
    // Route gives the second link 16 m/s, one more than asked, so it is set back for a time of
    // exactly 36,000 s. The sum of 74,849 s is beyond the 65,535 that 16 bits hold.
    static_cast<CRCLink*>(m_route->GetRCData()->m_links[1])->m_dSpeedMS = 15.0;
    Build({});
    ASSERT_FALSE(m_module->GetNodes()[0].edges.empty());
    EXPECT_EQ(m_module->GetNodes()[0].edges.front().time, 74849u);

    // Station indices past 65,533 would meet the origin's all-ones in 16 bits: those stations are
    // left out. A 50 km route has no leg long enough, so the graph stays small.
    qortest::ScopedCaptureLog log;
    Route({50000});
    // Of the 65,536 stations those with index 0 to 65,533 stay, and the destination takes 65,534,
    // one below the all-ones value. With the origin and the destination that makes 65,536 places
    // of nine nodes each.
    std::vector<TStation> many(65536, Station(0, 0));
    Build(many);
    EXPECT_EQ(m_module->GetGraphStations().size(), 65534u);
    EXPECT_EQ(m_module->GetNodes().size(), 9u * 65536u);
    EXPECT_EQ(m_module->GetNodes().back().station, 65534);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(EVGraphTest, ALinkWithoutSpeedAddsNoTime)
{
    NoSlopes();
    Route({100000, 100000});
    // A speed of 0 must not be divided by. The link still counts in the distance, so the 200 km at
    // the leg speed give 14,388 s, but the route's own time is the 5,000 s of the first link
    // alone.
    static_cast<CRCLink*>(m_route->GetRCData()->m_links[1])->m_dSpeedMS = 0.0;
    Build({});
    ASSERT_FALSE(m_module->GetNodes()[0].edges.empty());
    EXPECT_EQ(m_module->GetNodes()[0].edges.front().time, uint32(qortest::EVRound(200000.0f / 13.9f)) + 5000);
}

TEST_F(EVGraphTest, AnEdgeWhoseTargetIsNotFoundIsRemoved)
{
    qortest::ScopedCaptureLog log;
    NoSlopes();
    Route({100000, 100000});
    // Levels that are no whole numbers cannot be found from their packed value.
    for (float& level : m_module->m_chargingPercents)
        level += 0.5f;
    Build({});
    for (const Module::EVRNode& node : m_module->GetNodes())
        EXPECT_TRUE(node.edges.empty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "CRouteCalculationModule_RegularEV::CreateEVGraph|found");
}

// Elevations come from the map's routing records: the first sample where a link starts, the last
// where it is driven against its digitised direction.
TEST_F(EVGraphTest, SlopesFollowTheMapsElevationsInTravelDirection)
{
    roadnet::TGridOptions o;
    o.rows = 4;
    o.columns = 5;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    roadnet::TNetwork net = roadnet::Grid(o).Network();
    roadnet::TTerrainOptions terrain;
    terrain.seed = 3;
    terrain.stepM = 40;
    terrain.maxHeightM = 400;
    terrain.noiseM = 3;
    roadnet::AddTerrain(net, terrain);
    std::string error;
    const std::string json = roadnet::RoutingDescription(net, error);
    ASSERT_FALSE(json.empty()) << error;
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(json)) << map.Error();
    // Unlike the other tests here, this one gives the module a state with a map behind it, which
    // is where the elevations are read from.
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(tools, nullptr);
    ASSERT_TRUE(state);
    ASSERT_TRUE(m_module->Init(state));

    // Map links in any order (the graph reads no connections), some against their direction, with
    // lengths of the route's own that make gentle, steep and flat angles.
    const uint32 lengths[] = {300, 700, 1500, 400, 90000, 2500, 600, 5000};
    const bool inverse[] = {false, true, false, true, true, false, false, true};
    m_route = pz::make_shared<CBaseRoute>();
    std::vector<float> expectedStart;
    float last = 0.0f;
    for (size_t i = 0; i < 8; ++i) {
        const roadnet::TLink& source = net.links[i * 3];
        ASSERT_GE(source.elevations.size(), 2u);
        CRCLink* link = i == 0 ? new CRCLink_EVChargingStations : new CRCLink;
        link->m_uuid = map.Id(source.name);
        link->m_nLengthM = lengths[i];
        link->m_dSpeedMS = 20.0;
        link->m_bInverse = inverse[i];
        m_route->GetRCData()->m_links.push_back(link);
        // A link driven against its direction starts at its last sample. The rise of a link runs
        // from here to the start of the next one and not to its own end, and the links picked need
        // not join up, so the two can differ.
        expectedStart.push_back(inverse[i] ? source.elevations.back() : source.elevations.front());
        last = inverse[i] ? source.elevations.front() : source.elevations.back();
    }
    // The last link has no successor, so its rise ends at its own far sample.
    expectedStart.push_back(last);
    Build({});

    const auto factorOf = [](double rise, uint32 length) {
        return Module::SlopeFactor(float(std::atan2(rise, double(length))), 0.2617994f, 0.5235988f);
    };
    float slope = 0.0f, flat = 0.0f;
    std::set<float> factors;
    for (size_t l = 0; l < 8; ++l) {
        const float f = factorOf(double(expectedStart[l + 1]) - double(expectedStart[l]), lengths[l]);
        factors.insert(f);
        slope += float(lengths[l]) * f;
        flat += float(lengths[l]) * -0.01f;
    }
    // The route climbs and falls at more than one slope.
    EXPECT_GE(factors.size(), 3u);
    const int64 range = 1000000 - qortest::EVRound(slope / 0.85f);
    // If the elevations were never read, the graph would use the flat range of 1,001,188 m. The
    // two ranges have to differ, or the arrival check could not tell the cases apart.
    ASSERT_NE(range, 1000000 - qortest::EVRound(flat / 0.85f));
    ASSERT_FALSE(m_module->GetNodes()[0].edges.empty());
    const float arrival = 80.0f - 101000.0f * 100.0f / float(range);
    // The packed step is 1/600 of a percent and the sums are in float, so the arrival is compared
    // within a hundredth of a percent.
    EXPECT_NEAR(m_module->GetNodes()[0].edges.front().arrival / 600.0, arrival, 0.01);
    // The map is local to this test and goes away when it returns, before TearDown runs. The
    // fixture's route and module, and then the state and the tools, are therefore released here
    // while the map still exists.
    m_route.reset();
    m_module.reset();
    state.reset();
    tools.reset();
}

std::vector<qortest::TEVEdge> BruteForce(const Module& m, const CBaseRoute& route, const std::vector<TStation>& stations)
{
    // Applies the shared rules to every pair of places instead of building the graph. Both sides
    // are sorted before they are compared, so the order does not matter, but an edge that is
    // missing or comes twice still shows.
    std::vector<qortest::TEVEdge> out;
    qortest::EVGraphEdges(m, route, stations, false, [&out](const qortest::TEVEdge& e) { out.push_back(e); });
    std::sort(out.begin(), out.end());
    return out;
}

// Random stations along a route of about 600 km.
std::vector<TStation> RandomStations(std::mt19937& rng, int count, int links)
{
    // The car takes kinds 4 and 256, so the set with kind 1 alone can never charge it, and the set
    // with 64 and 256 only through the second plug. The temperatures cover mild, cold and hot days
    // and a missing forecast.
    const pz::vector<TPlug> plugSets[] = {
        {{4, 2, 22.0f}}, {{256, 4, 150.0f}}, {{64, 1, 50.0f}, {256, 2, 50.4f}}, {{1, 1, 7.4f}}, {{4, 1, 11.0f}, {256, 1, 300.0f}}};
    const double temperatures[] = {20.0, -5.5, 3.0, 35.0, -20.0, DBL_MAX};
    std::vector<TStation> out;
    for (int s = 0; s < count; ++s) {
        TStation st = Station(int32(rng() % uint32(links)), int32(rng() % 2001), temperatures[rng() % 6],
                              plugSets[rng() % 5]);
        // The running number as x gives every station coordinates of its own, even where two share
        // a link and a distance.
        st.coordinates = pz::Vec2<int>(s, int(rng() % 1000));
        out.push_back(st);
    }
    return out;
}

std::vector<uint32> RandomLinks(std::mt19937& rng, int links)
{
    std::vector<uint32> out;
    // Each link is between 10,000 and 39,999 m long, so no two of them reach the shortest leg of
    // 90,000 m and a leg has to cover several.
    for (int i = 0; i < links; ++i)
        out.push_back(10000 + rng() % 30000);
    return out;
}

TEST_F(EVGraphTest, TheEdgesOnRandomStationSetsAreTheRulesOverEveryPair)
{
    size_t edges = 0;
    // The seeds are fixed, so a failing set can be made again. The station count may be 0, and
    // slopes are left on, so the flat road's gain in range is part of the comparison.
    for (uint32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        qortest::ScopedCaptureLog log;
        std::mt19937 rng(seed);
        m_module->m_nRange = 250000 + int32(rng() % 300000);
        m_module->m_fStartSoC = 60.0f + float(rng() % 40);
        Route(RandomLinks(rng, 30));
        const std::vector<TStation> stations = RandomStations(rng, int(rng() % 40), 30);
        Build(stations);
        std::vector<qortest::TEVEdge> built;
        for (const Module::EVRNode& node : m_module->GetNodes())
            for (const Module::EVREdge& e : node.edges)
                built.push_back({uint32(node.index), e.target, e.arrival, e.time});
        std::sort(built.begin(), built.end());
        const std::vector<qortest::TEVEdge> expected = BruteForce(*m_module, *m_route, stations);
        edges += expected.size();
        EXPECT_TRUE(built == expected) << built.size() << " edges, expected " << expected.size();
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
    EXPECT_GT(edges, 1000u);
}

TEST_F(EVGraphTest, RechargeTimes)
{
    const pz::vector<TPlug> ac22 = {{4, 2, 22.0f}};
    const pz::vector<TPlug> dc150 = {{256, 2, 150.0f}};
    const pz::vector<TPlug> mixed = {{64, 1, 50.0f}, {256, 1, 50.4f}};
    const struct {
        const char* what;
        pz::vector<TPlug> plugs;
        pz::vector<uint32> connectors;
        int32 power, capacity;
        float minimum, arrival, target;
        int32 seconds;
    } cases[] = {
        {"AC: F 9,818, H 0.75", ac22, {4}, 50000, 60000, 10.0f, 20.0f, 80.0f, 2455},
        {"DC: F 2,700, H 3", dc150, {256}, 100000, 75000, 10.0f, 20.0f, 80.0f, 1620},
        {"across every AC segment", ac22, {4}, 50000, 60000, 0.0f, 0.0f, 100.0f, 9818},
        {"under 600 s", dc150, {256}, 100000, 75000, 10.0f, 20.0f, 30.0f, kImpossible},
        {"arrival at the target", ac22, {4}, 50000, 60000, 10.0f, 80.0f, 80.0f, kImpossible},
        {"arrival above the target", ac22, {4}, 50000, 60000, 10.0f, 90.0f, 80.0f, kImpossible},
        {"arrival below the minimum", ac22, {4}, 50000, 60000, 25.0f, 20.0f, 80.0f, kImpossible},
        {"no plug", {}, {4}, 50000, 60000, 10.0f, 20.0f, 80.0f, kImpossible},
        {"no matching plug", ac22, {1, 256}, 50000, 60000, 10.0f, 20.0f, 80.0f, kImpossible},
        {"no car connector", ac22, {}, 50000, 60000, 10.0f, 20.0f, 80.0f, kImpossible},
        {"a plug under 0.5 kW", {{4, 1, 0.4f}}, {4}, 50000, 60000, 10.0f, 20.0f, 80.0f, kImpossible},
        {"no charging power", ac22, {4}, 0, 60000, 10.0f, 20.0f, 80.0f, kImpossible},
        // 50.4 replaces 50.0, rounds to 50 kW, and kind 256 charges on the DC curve:
        // 60,000 x 3,600 / 50,000 = 4,320, H 3, 2,592 s.
        {"the later, stronger plug", mixed, {64, 256}, 100000, 60000, 10.0f, 20.0f, 80.0f, 2592},
        // Kind 16 is still AC, 32 is DC: 20 to 80 on 60,000 Wh at 22 kW.
        {"kind 16 on the AC curve", {{16, 1, 22.0f}}, {16}, 50000, 60000, 10.0f, 20.0f, 80.0f, 2455},
        {"kind 32 on the DC curve", {{32, 1, 22.0f}}, {32}, 50000, 60000, 10.0f, 20.0f, 80.0f, 5891},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_module->CalculateRechargeTime(c.plugs, c.connectors, c.power, c.capacity, c.minimum, c.arrival,
                                                  c.target, 600),
                  c.seconds)
            << c.what;
}

TEST_F(EVGraphTest, TheCarsDataComesFromTheProfile)
{
    const struct {
        uint32 mask;
        std::vector<uint32> connectors;
    } cases[] = {{0, {}}, {0x1FFF, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096}}, {0xE00 | 0x2000 | 5, {1, 4, 512, 1024, 2048}}};
    // The same module is set up three times, so the connector list has to be replaced and not
    // added to. Only the low 13 bits name connectors, and 0x2000 in the last mask yields none. The
    // shares are exact in binary, so the percentages can be compared for equality.
    for (const auto& c : cases) {
        qor::EVProfile profile;
        profile.connectors = c.mask;
        profile.share5 = 0.5f;
        profile.share6 = 0.25f;
        profile.share7 = 0.125f;
        m_module->SetCarData(profile);
        EXPECT_EQ(std::vector<uint32>(m_module->m_connectors.begin(), m_module->m_connectors.end()), c.connectors);
        EXPECT_EQ(m_module->m_fStartSoC, 50.0f);
        EXPECT_EQ(m_module->m_fMinDestinationSoC, 25.0f);
        EXPECT_EQ(m_module->m_fMinStopSoC, 12.5f);
        // The profile here leaves value11 to value13 alone, so these figures must replace the ones
        // the fixture set, such as its range of 1,000,000 m.
        EXPECT_EQ(m_module->m_nBatteryCapacity, 77000);
        EXPECT_EQ(m_module->m_nMaxChargingPower, 50000);
        EXPECT_EQ(m_module->m_nRange, 600000);
        EXPECT_EQ(m_module->m_nMinLegDistance, 90000);
        EXPECT_EQ(m_module->m_nMinChargingTime, 600);
        EXPECT_EQ(m_module->m_fSlopeDivisor, 0.85f);
        EXPECT_EQ(std::vector<float>(m_module->m_chargingPercents.begin(), m_module->m_chargingPercents.end()),
                  std::vector<float>({20, 30, 40, 50, 60, 70, 80, 90, 100}));
        EXPECT_EQ(m_module->m_nMaxChargingPercents, 9);
    }
}

// The graph's weights as Boost's shortest paths see them: the drive, and the charge at the
// target unless the target is the destination.
int64 BoostCost(const Module& m, int from, int to)
{
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                  boost::property<boost::edge_weight_t, int64>>
        TGraph;
    const pz::vector<Module::EVRNode>& nodes = m.GetNodes();
    TGraph g(nodes.size());
    for (const Module::EVRNode& node : nodes)
        for (const Module::EVREdge& e : node.edges) {
            int64 w = e.time;
            // The charge depends on the arrival, which belongs to the edge and not to the node, so
            // it is added to the weight of the edge that leads in. The battery is filled from that
            // arrival to the level of the target node. The destination needs no charge.
            if (int(e.target) != to) {
                const Module::EVRNode& v = nodes[e.target];
                const int32 charge = m.CalculateRechargeTime(v.plugs, m.m_connectors, m.m_nMaxChargingPower,
                                                             m.m_nBatteryCapacity, m.m_fMinStopSoC,
                                                             float(e.arrival) / 600.0f, v.level, m.m_nMinChargingTime);
                // A stop that cannot charge the car is no way through, so its edge is left out
                // altogether. Adding the marker as a number would make it a false cost.
                if (charge == kImpossible)
                    continue;
                w += charge;
            }
            boost::add_edge(size_t(node.index), e.target, w, g);
        }
    std::vector<int64> distance(nodes.size());
    boost::dijkstra_shortest_paths(
        g, size_t(from),
        boost::distance_map(distance.data()).distance_inf(std::numeric_limits<int64>::max()).distance_zero(int64(0)));
    return distance[size_t(to)];
}

TEST_F(EVGraphTest, TheSearchFindsBoostsShortestPathOnRandomStationSets)
{
    int reached = 0;
    for (uint32 seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        m_module->m_nRange = 200000 + int32(rng() % 200000);
        m_module->m_fStartSoC = 50.0f + float(rng() % 50);
        Route(RandomLinks(rng, 30));
        Build(RandomStations(rng, 5 + int(rng() % 60), 30));
        // The last node is the destination at 100 %. A leg gets an edge to each level from its
        // arrival upwards, so one that reaches the destination also reaches this node, and a
        // single search is enough.
        const int to = m_module->m_nNodeCount - 1;
        const int64 expected = BoostCost(*m_module, 0, to);
        const bool found = m_module->EVRDijkstra(0, to);
        const pz::vector<Module::RouteNode>& plan = m_module->GetPlan();
        EXPECT_EQ(found, expected != std::numeric_limits<int64>::max());
        if (!found) {
            EXPECT_TRUE(plan.empty());
            continue;
        }
        ++reached;
        ASSERT_GE(plan.size(), 2u);
        EXPECT_EQ(plan.front().node, 0);
        EXPECT_EQ(plan.back().node, to);
        // The costs are compared and not the nodes visited, because two routes of equal cost are
        // both right. The steps' own costs have to add up to that total.
        int64 cost = 0;
        for (size_t s = 0; s < plan.size(); ++s) {
            const Module::EVRNode& node = m_module->GetNodes()[size_t(plan[s].node)];
            EXPECT_EQ(plan[s].departureSoC, node.level);
            cost += plan[s].edgeCost;
            if (s == 0)
                continue;
            // Each step is reached over an edge of the step before, at that edge's arrival.
            const pz::vector<Module::EVREdge>& edges = m_module->GetNodes()[size_t(plan[s - 1].node)].edges;
            // The arrival in the plan is the packed value divided by 600 as here, so the floats
            // can be compared exactly. A step without such an edge would mean a plan that jumps
            // between places.
            EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [&](const Module::EVREdge& e) {
                return int(e.target) == plan[s].node && float(e.arrival) / 600.0f == plan[s].arrivalSoC;
            }));
        }
        EXPECT_EQ(cost, expected);
    }
    // The sets are no trivial cases.
    EXPECT_GT(reached, 4);
}

TEST_F(EVGraphTest, ASearchWithoutRangeIsDoneAndAnUnreachableTargetIsNot)
{
    NoSlopes();
    Route({500000, 500000});
    Build({});
    // The 1,000 km would use the whole range, and the car starts with 80 %.
    EXPECT_FALSE(m_module->EVRDijkstra(0, m_module->m_nNodeCount - 1));
    EXPECT_TRUE(m_module->GetPlan().empty());
    m_module->m_nRange = 0;
    // With a range of 0 the search reports success without a plan, on the same graph. A caller
    // must therefore not take true to mean that the plan holds any steps.
    EXPECT_TRUE(m_module->EVRDijkstra(0, m_module->m_nNodeCount - 1));
    EXPECT_TRUE(m_module->GetPlan().empty());
}

} // namespace RouteCalculationModuleRegularEVGraph_test
} // namespace

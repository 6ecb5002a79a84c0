#include <Routing/Dijkstra/RoutingHighwayDetour.h>

#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RoutingPathArrayGen.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>

#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qortest {
namespace RoutingHighwayDetour_test {

using namespace RoutingHighwayDetour;

// One calculation link: id (also its name in expectations), road type, times.
struct L {
    uint64 id;
    uint16 type = kRoadMotorway;
    int32 timeS = 10;
    int32 delayMS = 0;
    int32 turnS = 0;
    uint32 lengthM = 100;
    bool waypoint = false;
    bool inverse = false;
};

CRCLink* Make(const L& l)
{
    CRCLink* c = new CRCLink();
    c->m_uuid = l.id;
    c->m_nRoutingAttr = l.type;
    c->m_nTravelTimeS = l.timeS;
    c->m_nTrafficDelayMS = l.delayMS;
    c->m_nTurnCost = l.turnS;
    c->m_nLengthM = l.lengthM;
    c->m_bInverse = l.inverse;
    if (l.waypoint)
        c->m_nWaypointIndex = 1;
    return c;
}

// Links owned by the test; null slots (moved out) are skipped.
struct Links {
    explicit Links(const std::vector<L>& ls = {})
    {
        for (const L& l : ls)
            d.push_back(Make(l));
    }
    ~Links()
    {
        for (IRCLink* l : d)
            delete l;
    }
    pz::deque<IRCLink*> d;
};

std::vector<uint64> Ids(const pz::deque<IRCLink*>& links)
{
    std::vector<uint64> ids;
    for (const IRCLink* l : links)
        ids.push_back(l ? l->GetUUID() : 0);
    return ids;
}
const CRCLink& At(const pz::deque<IRCLink*>& links, size_t i)
{
    return *static_cast<const CRCLink*>(links[i]);
}

TThresholds Th(uint32 minGain, float factor, uint32 minLen = 0)
{
    TThresholds t;
    t.minGainS = minGain;
    t.maxTimeFactor = factor;
    t.minLenM = minLen;
    return t;
}

class DetourStepsTest : public PlatformTest {};

// The whole-route test: totals delay + time; the least gain passes, a gain of 0 never; the
// free-flow time bound rounds half away from zero; a closed detour (delay -1) and a threshold
// that would wrap round the unsigned sums never pass.
TEST_F(DetourStepsTest, WholeRouteTest)
{
    const struct {
        const char* what;
        int32 baseDelay, baseTime, detourDelay, detourTime;
        uint32 minGain;
        float factor;
        bool pass;
        uint32 gain;
    } rows[] = {
        {"gain equal to the least", 600, 100, 0, 300, 400, 1.0f, true, 400},
        {"gain one short", 600, 100, 0, 300, 401, 1.0f, false, 0},
        {"no gain", 100, 100, 0, 200, 0, 10.0f, false, 0},
        {"slower than base", 0, 100, 0, 200, 0, 10.0f, false, 0},
        // 0.625 x 4 = 2.5 rounds to 3: 4 < 2 + 3.
        {"free-flow bound rounded up", 6, 2, 0, 4, 4, 0.625f, true, 4},
        {"free-flow bound reached", 6, 2, 0, 4, 4, 0.5f, false, 0},
        {"closed link on the detour", 600, 100, -1, 50, 0, 10.0f, false, 0},
        {"least gain beyond any sum", 600, 100, 0, 100, 0xFFFFFFFFu, 10.0f, false, 0},
        {"free flow much slower", 3000, 100, 0, 1000, 60, 0.1f, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        uint32 gain = 0;
        EXPECT_EQ(r.pass, RouteGainPasses(r.baseDelay, r.baseTime, r.detourDelay, r.detourTime,
                                          Th(r.minGain, r.factor), &gain));
        EXPECT_EQ(r.gain, gain);
    }
}

// The searches' preferences: everything read through, no optimal-route stop, avoidance 2 for the
// detour, the re-entry's direction for a fix.
TEST_F(DetourStepsTest, NestedSearchPreferences)
{
    SearchPrefs p;
    p.avoidance = 3;
    p.optimalRoute = true;
    p.departureDirection = 2;
    p.destinationDirection = 1;
    p.mode = 1;
    p.avoidFerries = true;
    const CDetourPrefs detour(p);
    EXPECT_EQ(2u, detour.GetTrafficAvoidance());
    EXPECT_FALSE(detour.GetOptimalRoute());
    EXPECT_EQ(2, detour.GetDepartureDirection());
    EXPECT_EQ(1, detour.GetDestinationDirection());
    EXPECT_EQ(1, detour.GetTransportMode());
    EXPECT_TRUE(detour.GetAvoidFerries());
    for (int dir : {1, 2}) {
        const CFixPrefs fix(p, dir);
        EXPECT_EQ(dir, fix.GetDestinationDirection());
        EXPECT_EQ(3u, fix.GetTrafficAvoidance());
        EXPECT_FALSE(fix.GetOptimalRoute());
    }
}

// Pointless exits: off a motorway link onto an exit road, back at the next motorway link, less
// than the least length, no waypoint between, starting among the scanned links.
TEST_F(DetourStepsTest, FindsArtificialDeviations)
{
    const uint16 M = kRoadMotorway, X = kRoadMotorwayExit, R = 3;
    const struct {
        const char* what;
        std::vector<L> links;
        uint32 exitIndex, minLen;
        std::vector<std::pair<int, int>> found;
    } rows[] = {
        {"one exit", {{1, M}, {2, X}, {3, X}, {4, M}, {5, M}}, 5, 300, {{1, 3}}},
        {"exactly the least length", {{1, M}, {2, X}, {3, X}, {4, M}}, 4, 200, {}},
        {"any road between", {{1, M}, {2, X}, {3, R}, {4, X}, {5, M}}, 5, 301, {{1, 4}}},
        {"waypoint on the way", {{1, M}, {2, X}, {3, R, 10, 0, 0, 100, true}, {4, M}}, 4, 1000, {}},
        {"waypoint on the exit, next exit taken",
         {{1, M}, {2, X, 10, 0, 0, 100, true}, {3, M}, {4, X}, {5, M}},
         5,
         1000,
         {{3, 4}}},
        {"never back", {{1, M}, {2, X}, {3, R}}, 3, 1000, {}},
        {"not off a motorway", {{1, R}, {2, X}, {3, M}}, 3, 1000, {}},
        {"two exits", {{1, M}, {2, X}, {3, M}, {4, X}, {5, M}}, 5, 1000, {{1, 2}, {3, 4}}},
        {"exit beyond the scanned links", {{1, M}, {2, M}, {3, X}, {4, M}}, 2, 1000, {}},
        {"re-entry beyond the scanned links", {{1, M}, {2, M}, {3, X}, {4, M}}, 3, 1000, {{2, 3}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Links links(r.links);
        std::vector<std::pair<int, int>> got;
        for (const pz::Interval<int>& i : FindArtificialDeviations(links.d, r.exitIndex, r.minLen))
            got.push_back({i.low, i.high});
        EXPECT_EQ(r.found, got);
    }
}

// A fix is taken only when it keeps to the motorway.
TEST_F(DetourStepsTest, FixKeepsToMotorway)
{
    const struct {
        std::vector<L> links;
        bool motorway;
    } rows[] = {
        {{{1}, {2}, {3}}, true},
        {{{1}, {2, kRoadMotorwayExit}, {3}}, false},
        {{{1}, {2, 3}}, false},
        {{}, false},
    };
    for (const auto& r : rows) {
        Links links(r.links);
        EXPECT_EQ(r.motorway, AllMotorway(links.d)) << r.links.size();
    }
}

// A fix: the exit link turns as the fix's first link does, the fix's middle links are copied
// and timed, the deviation is dropped; a link that cannot be timed fails and changes nothing.
TEST_F(DetourStepsTest, AppliesFixes)
{
    for (bool timingFails : {false, true}) {
        SCOPED_TRACE(timingFails ? "timing fails" : "timed");
        Links route({{1, kRoadMotorway, 12, 1000, 2}, {2, kRoadMotorwayExit, 30, 0}, {3, 3, 40, 0},
                     {4, kRoadMotorway, 20, 500}, {5, kRoadMotorway, 10, 0}});
        const std::vector<IRCLink*> before(route.d.begin(), route.d.end());
        pz::shared_ptr<CBaseRoute> fixRoute = pz::make_shared<CBaseRoute>();
        for (const L& l : std::vector<L>{{1, kRoadMotorway, 0, 0, 5, 0}, {6}, {7}, {4, kRoadMotorway, 0, 0, 0, 0}})
            fixRoute->GetRCData()->m_links.push_back(Make(l));
        pz::deque<TFix> fixes;
        fixes.push_back(TFix(pz::Interval<int>(1, 3), fixRoute));
        std::vector<uint64> timed;
        const auto timeLink = [&](CRCLink& l) {
            timed.push_back(l.GetUUID());
            l.m_nTravelTimeS = 25;
            l.m_nTrafficDelayMS = 2000;
            return !(timingFails && l.GetUUID() == 7);
        };
        int64 timeS = -1, delayMS = -1;
        const bool ok = ApplyDeviationFixes(route.d, fixes, timeLink, timeS, delayMS);
        EXPECT_EQ((std::vector<uint64>{6, 7}), timed);
        if (timingFails) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(before, std::vector<IRCLink*>(route.d.begin(), route.d.end()));
            EXPECT_EQ(2, At(route.d, 0).m_nTurnCost);
            EXPECT_EQ(12, At(route.d, 0).m_nTravelTimeS);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ((std::vector<uint64>{1, 6, 7, 4, 5}), Ids(route.d));
        EXPECT_EQ(5, At(route.d, 0).m_nTurnCost);
        EXPECT_EQ(15, At(route.d, 0).m_nTravelTimeS);
        EXPECT_EQ(15 + 25 + 25 + 20 + 10, timeS);
        EXPECT_EQ(1000 + 2000 + 2000 + 500, delayMS);
        // The fix route still holds its own links: the route's are copies.
        EXPECT_NE(fixRoute->GetRCData()->m_links[1], route.d[1]);
    }
}

// The stretch merge: a divergence runs until the base link comes back in the detour; each
// stretch is taken only with enough gain within the free-flow bound and without closed links;
// a kept base stretch puts the base route's turn back on the link before it.
TEST_F(DetourStepsTest, MergesStretches)
{
    // Base A B C D, detour A X Y D: B and C jammed (300 s each), X and Y free (150 s each).
    const std::vector<L> base = {{1, 0, 13, 0, 7}, {2, 0, 100, 300000}, {3, 0, 100, 300000}, {4, 0, 10}};
    const std::vector<L> detour = {{1, 0, 13, 0, 3}, {20, 8, 150}, {30, 3, 150}, {4, 0, 10}};
    std::vector<L> closed = detour;
    closed[2].delayMS = -1;
    const struct {
        const char* what;
        std::vector<L> base, detour;
        uint32 minGain;
        float factor;
        std::vector<uint64> ids;
        uint32 gain;
        int64 timeS, delayMS;
        int32 firstTurn;
    } rows[] = {
        {"gain equal to the least", base, detour, 500, 1.0f, {1, 20, 30, 4}, 500, 13 + 300 + 10, 0, 3},
        {"gain one short: base kept, its turn", base, detour, 501, 1.0f, {1, 2, 3, 4}, 0, 17 + 200 + 10, 600000, 7},
        // 300 < round(0.5 x 500) + 200 = 450; with 0.2: 300 < 300 fails.
        {"free-flow bound kept", base, detour, 0, 0.5f, {1, 20, 30, 4}, 500, 13 + 300 + 10, 0, 3},
        {"free-flow bound exceeded", base, detour, 0, 0.2f, {1, 2, 3, 4}, 0, 17 + 200 + 10, 600000, 7},
        {"closed link in the detour stretch", base, closed, 0, 10.0f, {1, 2, 3, 4}, 0, 17 + 200 + 10, 600000, 7},
        {"never rejoin: tails compared",
         {{1, 0, 13, 0, 7}, {2, 0, 100, 300000}, {3, 0, 100, 300000}},
         {{1, 0, 13, 0, 3}, {20, 8, 150}, {30, 3, 150}},
         500,
         1.0f,
         {1, 20, 30},
         500,
         13 + 300,
         0,
         3},
        {"one stretch taken, one kept",
         {{1, 0, 13, 0, 7}, {2, 0, 100, 300000}, {4, 0, 10, 0, 4}, {5, 0, 50}, {6, 0, 10}},
         {{1, 0, 13, 0, 3}, {20, 8, 100}, {4, 0, 12, 0, 6}, {50, 3, 80}, {6, 0, 10}},
         100,
         2.0f,
         {1, 20, 4, 5, 6},
         300,
         13 + 100 + 10 + 50 + 10,
         0,
         3},
        {"inverse link is not the same",
         {{1, 0, 13, 0, 7}, {2, 0, 100, 300000}, {4, 0, 10}},
         {{1, 0, 13, 0, 3}, {2, 0, 100, 0, 0, 100, false, true}, {4, 0, 10}},
         100,
         1.0f,
         {1, 2, 4},
         300,
         13 + 100 + 10,
         0,
         3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Links b(r.base), d(r.detour);
        TMerge out;
        MergeStretches(b.d, d.d, Th(r.minGain, r.factor), out);
        EXPECT_EQ(r.ids, Ids(out.links));
        EXPECT_EQ(r.gain, out.gainS);
        EXPECT_EQ(r.gain != 0, out.accepted);
        EXPECT_EQ(r.timeS, out.timeS);
        EXPECT_EQ(r.delayMS, out.delayMS);
        ASSERT_FALSE(out.links.empty());
        EXPECT_EQ(r.firstTurn, At(out.links, 0).m_nTurnCost);
        // No link is both in the merge and left in the detour or the base.
        for (const IRCLink* l : out.links) {
            for (const IRCLink* o : b.d)
                EXPECT_NE(o, l);
            for (const IRCLink* o : d.d)
                EXPECT_NE(o, l);
        }
    }
    // Both stretches of the last-but-one row: the kept base stretch (5) follows link 4, whose
    // turn is the base route's again (4 s, time 10 + 4 - 6 from the detour's 12).
    Links b({{1, 0, 13, 0, 7}, {2, 0, 100, 300000}, {4, 0, 10, 0, 4}, {5, 0, 50}, {6, 0, 10}});
    Links d({{1, 0, 13, 0, 3}, {20, 8, 100}, {4, 0, 12, 0, 6}, {50, 3, 80}, {6, 0, 10}});
    TMerge out;
    MergeStretches(b.d, d.d, Th(100, 2.0f), out);
    ASSERT_EQ(5u, out.links.size());
    EXPECT_EQ(4, At(out.links, 2).m_nTurnCost);
    EXPECT_EQ(10, At(out.links, 2).m_nTravelTimeS);
}

// End to end on a motorway s - m1 - m2 - d with a parallel road x - p - y (exit roads x and y):
// a jam on m1 and m2 sends the route over the parallel road when it saves enough, the plain
// motorway route being the first alternative then.
//
//   x (1000,1000)-(1000,2000)   p (1000,2000)-(5000,2000)   y (5000,2000)-(5000,1000)
//   s (0,1000)-(1000,1000)  m1 ...-(3000,1000)  m2 ...-(5000,1000)  d ...-(6000,1000)
class DetourTest : public DijkstraTest {
protected:
    std::vector<TownLink> Town() const override
    {
        return {
            {"s", 1000, {{0, 1000}, {1000, 1000}}, {}, {"m1", "x"}, 100},
            {"m1", 2000, {{1000, 1000}, {3000, 1000}}, {"s", "x"}, {"m2"}, 100},
            {"m2", 2000, {{3000, 1000}, {5000, 1000}}, {"m1"}, {"d", "y"}, 100},
            {"d", 1000, {{5000, 1000}, {6000, 1000}}, {"m2", "y"}, {}, 100},
            {"x", 500, {{1000, 1000}, {1000, 2000}}, {"s", "m1"}, {"p"}, 50},
            {"p", 4000, {{1000, 2000}, {5000, 2000}}, {"x"}, {"y"}, 80},
            {"y", 500, {{5000, 2000}, {5000, 1000}}, {"p"}, {"m2", "d"}, 50},
        };
    }
    std::string MapJson() const override
    {
        std::string json = TownJson(Town());
        for (const auto& t : std::vector<std::pair<std::string, int>>{
                 {"s", 0}, {"m1", 0}, {"m2", 0}, {"d", 0}, {"x", 8}, {"y", 8}}) {
            const std::string key = "\"name\": \"" + t.first + "\", ";
            const size_t at = json.find(key);
            if (at != std::string::npos)
                json.insert(at + key.size(), "\"drawType\": " + std::to_string(t.second) + ", ");
        }
        return json;
    }
    void SetUp() override
    {
        DijkstraTest::SetUp();
        PlaceStart("s", 0.0);
        PlaceDest("d", 1.0);
        m_prefs.routeType = 0;
        m_prefs.avoidance = 3;
        m_pTraffic = &m_traffic;
        m_traffic.detourTimeFactor = 1.0f;
    }
    void Jam(unsigned kmh)
    {
        for (const char* n : {"m1", "m2"}) {
            const uint64 id = Id(n);
            m_traffic.SetSpeed(uint32(id), uint32(id >> 32), true, kmh);
        }
    }
    std::vector<std::string> Names(const CBaseRoute& route) const
    {
        std::vector<std::string> names;
        for (const IRCLink* l : route.GetRCData()->m_links)
            for (const TownLink& t : Town())
                if (Id(t.name.c_str()) == l->GetUUID())
                    names.push_back(t.name);
        return names;
    }
    // Time + delay of the named links of a route, seconds.
    int64 Cost(const CBaseRoute& route, const std::vector<std::string>& names) const
    {
        int64 ms = 0, s = 0;
        for (const IRCLink* l : route.GetRCData()->m_links)
            for (const std::string& n : names)
                if (Id(n.c_str()) == l->GetUUID()) {
                    s += static_cast<const CRCLink*>(l)->m_nTravelTimeS;
                    ms += static_cast<const CRCLink*>(l)->m_nTrafficDelayMS;
                }
        return ms / 1000 + s;
    }
    // The gain the detour saves: the jammed motorway stretch against the parallel road, each
    // timed by a search of its own (no detour, and avoiding the jam).
    int64 ExpectedGain()
    {
        m_traffic.detourMinGainS = 0xFFFFFFFFu;
        CBaseRoute plain, around;
        m_prefs.avoidance = 3;
        EXPECT_TRUE(Compute());
        EXPECT_EQ(0u, m_search->GetRoute(true, plain));
        m_search.reset(new CRoutingDijkstra());
        m_prefs.avoidance = 2;
        EXPECT_TRUE(Compute());
        EXPECT_EQ(0u, m_search->GetRoute(true, around));
        EXPECT_EQ((std::vector<std::string>{"s", "m1", "m2", "d"}), Names(plain));
        EXPECT_EQ((std::vector<std::string>{"s", "x", "p", "y", "d"}), Names(around));
        m_plainTime = plain.GetRCData()->m_nTravelTime;
        m_plainDelay = plain.GetRCData()->m_nTrafficDelay;
        m_search.reset(new CRoutingDijkstra());
        m_prefs.avoidance = 3;
        return Cost(plain, {"m1", "m2"}) - Cost(around, {"x", "p", "y"});
    }

    RecordingTrafficHelper m_traffic;
    // The totals of the plain motorway route.
    int32 m_plainTime = 0, m_plainDelay = 0;
};

TEST_F(DetourTest, MotorwayJamBesideParallelRoad)
{
    // 2000 m at 20 km/h: 360 s for 72 s free: near ten minutes of jam over both links.
    Jam(20);
    const int64 gain = ExpectedGain();
    ASSERT_GT(gain, 0);
    const struct {
        const char* what;
        uint32 minGain;
        std::vector<std::string> route;
        bool detour;
    } rows[] = {
        {"least gain met", uint32(gain), {"s", "x", "p", "y", "d"}, true},
        {"least gain above the gain", uint32(gain + 1), {"s", "m1", "m2", "d"}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_traffic.detourMinGainS = r.minGain;
        m_traffic.detourIndices.clear();
        m_search.reset(new CRoutingDijkstra());
        ScopedCaptureLog log;
        ASSERT_TRUE(Compute(0, 2));
        CBaseRoute route;
        ASSERT_EQ(0u, m_search->GetRoute(true, route));
        EXPECT_EQ(r.route, Names(route));
        std::vector<std::string> found;
        for (const LogLine& l : log.Matching("Detour found"))
            found.push_back(LoggedMessage(l));
        EXPECT_EQ(r.detour ? std::vector<std::string>{"<Routing><CRoutingPathArrayGen::"
                                                      "AccurateSearchForHighwayTrafficDetour> Detour found: "
                                                      "time gain " +
                                                      std::to_string(gain) + " sec"}
                           : std::vector<std::string>{},
                  found);
        for (unsigned index : m_traffic.detourIndices)
            EXPECT_EQ(0u, index);
        if (!r.detour) {
            // The base route as it was.
            EXPECT_EQ(m_plainTime, route.GetRCData()->m_nTravelTime);
            EXPECT_EQ(m_plainDelay, route.GetRCData()->m_nTrafficDelay);
            continue;
        }
        // The totals are those of the links now held.
        int64 time = 0, delayMS = 0;
        for (const IRCLink* l : route.GetRCData()->m_links) {
            time += static_cast<const CRCLink*>(l)->m_nTravelTimeS;
            delayMS += static_cast<const CRCLink*>(l)->m_nTrafficDelayMS;
        }
        EXPECT_EQ(time, route.GetRCData()->m_nTravelTime);
        EXPECT_EQ(delayMS / 1000, route.GetRCData()->m_nTrafficDelay);
        // The route found first is now an alternative: the plain motorway path.
        CBaseRoute alternative;
        ASSERT_EQ(0u, m_search->GetRoute(false, alternative));
        EXPECT_EQ((std::vector<std::string>{"s", "m1", "m2", "d"}), Names(alternative));
    }
}

// An exit over the parallel road shorter than the least length is pointless once it lies
// before the avoided area's exit: the motorway between s and d replaces it, which keeps the jam,
// and the base route stays as it was. Outside the area (no area: the exit index is 1) it is not
// examined.
TEST_F(DetourTest, PointlessExitReplacedByMotorway)
{
    Jam(20);
    const int64 gain = ExpectedGain();
    ASSERT_GT(gain, 0);
    m_traffic.detourMinGainS = uint32(gain);
    const std::vector<std::string> motorway = {"s", "m1", "m2", "d"}, parallel = {"s", "x", "p", "y", "d"};
    const struct {
        const char* what;
        bool area;
        unsigned minLen;
        bool pointless;
    } rows[] = {
        {"exactly the least length", true, 5000, false},
        {"shorter than the least", true, 5001, true},
        {"beyond the exit index", false, 5001, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_traffic = RecordingTrafficHelper();
        Jam(20);
        m_traffic.detourTimeFactor = 1.0f;
        m_traffic.detourMinGainS = uint32(gain);
        m_traffic.detourMinLenM = r.minLen;
        if (r.area)
            m_traffic.SetAvoidanceArea(pz::Vec2<int>(-0x7FFFFFFF, -0x7FFFFFFF),
                                       pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
        m_search.reset(new CRoutingDijkstra());
        ScopedCaptureLog log;
        ASSERT_TRUE(Compute(0, 2));
        CBaseRoute route;
        ASSERT_EQ(0u, m_search->GetRoute(true, route));
        EXPECT_EQ(r.pointless ? motorway : parallel, Names(route));
        if (r.pointless) {
            EXPECT_EQ(m_plainTime, route.GetRCData()->m_nTravelTime);
            EXPECT_EQ(m_plainDelay, route.GetRCData()->m_nTrafficDelay);
        }
        std::vector<std::string> fixes;
        for (const LogLine& l : log.Matching("CheckAndFixHighwayArtificialDeviations")) {
            fixes.push_back(LoggedMessage(l));
            EXPECT_EQ(pz::Log::eInfo, l.level);
        }
        EXPECT_EQ(r.pointless ? std::vector<std::string>{"<Routing><CRoutingPathArrayGen::"
                                                         "CheckAndFixHighwayArtificialDeviations> " +
                                                         std::to_string(Id("s"))}
                              : std::vector<std::string>{},
                  fixes);
    }
}

} // namespace RoutingHighwayDetour_test
} // namespace qortest

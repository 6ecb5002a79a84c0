#include <Routing/Dijkstra/RoutingPathArrayGen.h>

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Dijkstra/RoutingUFDecoder.h>
#include <Routing/Module/RCLink.h>
#include <Routing/RoutingEngine.h>

#include "support/CaptureLog.h"
#include "support/DijkstraTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingTrafficDoubles.h"
#include "support/ShortcutChainMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace qortest {
namespace RoutingPathArrayGen_test {

// The preferences the conversion reads besides the search's.
struct PathPrefs : SearchPrefs {
    uint32 travelTimeFilter = 0;
    uint32 maxCostDiff = 0;
    unsigned defaultSpeed = 0;

    uint32 GetRouteTravelTimeFilter() const override { return travelTimeFilter; }
    uint32 GetMaxCostDiffFromOptimal() const override { return maxCostDiff; }
    unsigned GetTransportDefaultSpeed() const override { return defaultSpeed; }
};

// The car evaluator with traffic, its speeds in km/h set per link where a test needs exact ones.
class SpeedEval : public CAutoFastestRoutingLinkEval_Traffic {
public:
    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override
    {
        asked.push_back(dir);
        const auto it = kmh.find(link.ullLinkId);
        return it != kmh.end() ? it->second : CAutoFastestRoutingLinkEval_Traffic::GetLinkSpeedKmH(link, dir);
    }
    std::map<uint64, float> kmh;
    mutable std::vector<bool> asked;
};

// Traffic with an avoidance area that the asked points leave at the firstOutside-th question
// (0: never), and a detour gain.
class AreaTraffic : public RecordingTrafficHelper {
public:
    bool PointInAvoidanceArea(const pz::Vec2<int>& p) const override
    {
        areaAsked.push_back(p);
        return firstOutside == 0 || areaAsked.size() < firstOutside;
    }
    unsigned GetMinDetourTimeGainS(unsigned index) const override
    {
        gainAsked.push_back(index);
        return minGain;
    }
    size_t firstOutside = 0;
    unsigned minGain = 0xFFFFFFFFu;
    mutable std::vector<pz::Vec2<int>> areaAsked;
    mutable std::vector<unsigned> gainAsked;
};

// A chain a - m - f - d, each link digitised along the chain: m a motorway, f a ferry.
//   a 100 m   m 1000 m   f 500 m   d 100 m
std::vector<TownLink> ChainTown()
{
    return {
        {"a", 100, {{0, 1000}, {1000, 1000}}, {}, {"m"}},
        {"m", 1000, {{1000, 1000}, {2000, 1000}}, {"a"}, {"f"}, 100},
        {"f", 500, {{2000, 1000}, {3000, 1000}}, {"m"}, {"d"}, 20},
        {"d", 100, {{3000, 1000}, {4000, 1000}}, {"f"}, {}, 30},
    };
}

// The description with a link's drawing class set (0 motorway, 25 ferry; the writer's default 3).
std::string WithDrawType(std::string json, const std::string& name, int type)
{
    const std::string key = "\"name\": \"" + name + "\", ";
    const size_t at = json.find(key);
    if (at != std::string::npos)
        json.insert(at + key.size(), "\"drawType\": " + std::to_string(type) + ", ");
    return json;
}

class PathArrayTest : public DijkstraTest {
protected:
    std::vector<TownLink> Town() const override { return ChainTown(); }
    std::string MapJson() const override
    {
        return WithDrawType(WithDrawType(TownJson(Town()), "m", 0), "f", 25);
    }
    void SetUp() override
    {
        DijkstraTest::SetUp();
        m_prefs.params = m_params.get();
        m_eval = pz::make_shared<SpeedEval>();
        m_cdm = CRoutingCDMEval::Produce(&m_prefs, 0, 0);
        ASSERT_TRUE(m_cdm);
        m_start.m_enumeration = 3;
        m_dest.m_enumeration = 4;
        PlaceStart("a", 0.2);
        PlaceDest("d", 0.5);
    }
    void TearDown() override
    {
        m_out.ReleaseRouteCalculationData();
        m_gen.reset();
        m_eval.reset();
        m_cdm.reset();
        DijkstraTest::TearDown();
    }
    // Binds the evaluator (with the traffic double when traffic) and a new generator.
    void Bind(bool traffic = false, bool cached = false)
    {
        ASSERT_TRUE(BindEval(*m_eval, m_prefs, m_cdm.get(), traffic ? &m_traffic : nullptr));
        m_gen.reset(new CRoutingPathArrayGen());
        ASSERT_TRUE(m_gen->SetInfo(&m_start, &m_dest, &m_prefs, m_pTools.get(), cached, m_eval, m_cdm, false));
    }
    SEdgeDirID Along(const std::string& name, bool firstToSecond = true) const
    {
        const uint64 id = m_Map.Id(name);
        return {uint32(id >> 32), uint32(id) | (firstToSecond ? SEdgeDirID::kDirBit : 0u)};
    }
    pz::deque<SEdgeDirID> Path(const std::vector<std::string>& names, bool firstToSecond = true) const
    {
        pz::deque<SEdgeDirID> p;
        for (const std::string& n : names)
            p.push_back(Along(n, firstToSecond));
        return p;
    }
    CRoutingPathArrayGen::TPathStatus Gen(const pz::deque<SEdgeDirID>& path, bool traffic = false)
    {
        return m_gen->GenPathLinkArray(path, m_out, 0, traffic);
    }
    const pz::deque<IRCLink*>& Links() { return m_out.GetRCData()->m_links; }
    const CRCLink& Link(size_t i) { return *static_cast<const CRCLink*>(Links()[i]); }
    CBaseRoute::CRCData& Data() { return *m_out.GetRCData(); }
    unsigned FerryPenaltyS() const { return m_params->GetPenaltyForEnteringFerryLinks(); }

    PathPrefs m_prefs;
    pz::shared_ptr<SpeedEval> m_eval;
    pz::shared_ptr<CRoutingCDMEval> m_cdm;
    AreaTraffic m_traffic;
    std::unique_ptr<CRoutingPathArrayGen> m_gen;
    CBaseRoute m_out;
};

// Each map link becomes a calculation link with its id, direction, road type byte, speed kept at
// 1/16 km/h, and the waypoints' numbers on the first and the last; the waypoints' links are cut
// to the stretch the route uses.
TEST_F(PathArrayTest, LinksCarryTheirRecords)
{
    // km/h to sixteenths: rounded half away from zero.
    m_eval->kmh = {{Id("a"), 33.3333f}, {Id("m"), 40.03125f}, {Id("f"), 20.0f}, {Id("d"), 29.99f}};
    Bind();
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"})));
    const struct {
        const char* name;
        uint32 length;
        int sixteenths;
        uint16 roadType;
        uint16 waypoint;
    } rows[] = {
        {"a", 80, 533, 3, 3},        // 100 m x (1 - 0.2)
        {"m", 1000, 641, 0, 0xFFFF}, // 640.5 rounds up
        {"f", 500, 320, 25, 0xFFFF},
        {"d", 50, 480, 3, 4},        // 100 m x 0.5
    };
    ASSERT_EQ(4u, Links().size());
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const CRCLink& l = Link(i);
        EXPECT_EQ(Id(rows[i].name), l.GetUUID());
        EXPECT_FALSE(l.GetInverse());
        EXPECT_EQ(rows[i].length, l.GetLengthM());
        EXPECT_DOUBLE_EQ(rows[i].sixteenths / 57.6, l.GetSpeedMS());
        EXPECT_EQ(rows[i].roadType, l.m_nRoutingAttr);
        EXPECT_EQ(rows[i].waypoint, l.GetWaypointIndex());
        // Untimed: no time, no delay.
        EXPECT_EQ(0, l.m_nTravelTimeS);
        EXPECT_EQ(0, l.m_nTrafficDelayMS);
    }
    // Speeds asked for the direction travelled.
    EXPECT_EQ(std::vector<bool>(4, true), m_eval->asked);
    // Boarding the ferry is paid on the link before it; leaving it costs nothing.
    EXPECT_EQ(int32(FerryPenaltyS()), Link(1).GetTurnCost());
    EXPECT_EQ(0, Link(0).GetTurnCost());
    EXPECT_EQ(0, Link(2).GetTurnCost());
    EXPECT_EQ(1630, Data().m_nLength);
    EXPECT_EQ(0, Data().m_nTravelTime);
    EXPECT_EQ(0, Data().m_nTrafficDelay);
    EXPECT_EQ(0, Data().m_nOptimizeRatio);
    ASSERT_GT(FerryPenaltyS(), 0u);
}

// Travelled against the digitisation, the waypoints' fractions are the other parts of their links
// and their headings turn by 180 degrees, once over any number of conversions.
TEST_F(PathArrayTest, InverseWaypointLinks)
{
    const struct {
        double start, dest;
        uint32 first, last;
    } rows[] = {
        {0.4, 0.3, 40, 70},
        {1.0, 0.0, 100, 100},
        {0.0, 1.0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.start);
        m_start = CRouteWaypoint(0);
        m_dest = CRouteWaypoint(0);
        Place(m_start, "d", r.start);
        Place(m_dest, "a", r.dest);
        m_start.SetHeadingOnLink(30.0);
        m_dest.SetHeadingOnLink(200.0);
        Bind();
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"d", "f", "m", "a"}, false)));
        ASSERT_EQ(4u, Links().size());
        EXPECT_TRUE(Link(0).GetInverse());
        EXPECT_EQ(r.first, Link(0).GetLengthM());
        EXPECT_EQ(r.last, Link(3).GetLengthM());
        EXPECT_DOUBLE_EQ(210.0, m_start.GetHeadingOnLink());
        EXPECT_DOUBLE_EQ(20.0, m_dest.GetHeadingOnLink());
        // Again for the same waypoints: the headings stay.
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"d", "f", "m", "a"}, false)));
        EXPECT_DOUBLE_EQ(210.0, m_start.GetHeadingOnLink());
        EXPECT_DOUBLE_EQ(20.0, m_dest.GetHeadingOnLink());
    }
    // Forward links leave the headings as they are, and mark them all the same.
    m_start = CRouteWaypoint(0);
    Place(m_start, "a", 0.5);
    m_start.SetHeadingOnLink(30.0);
    Bind();
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m"})));
    EXPECT_DOUBLE_EQ(30.0, m_start.GetHeadingOnLink());
    EXPECT_TRUE(m_start.m_headingAdjusted);
}

// A route within one link arrives as that link twice: both links get the stretch between the
// positions and the direction of their order, and the route counts the stretch once.
TEST_F(PathArrayTest, StartAndDestinationOnOneLink)
{
    m_eval->kmh = {{Id("m"), 36.0f}};
    m_prefs.maxCostDiff = 1;
    const struct {
        double start, dest;
        bool inverse;
    } rows[] = {
        {0.2, 0.7, false},
        {0.7, 0.2, true},
        {0.5, 0.5, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.start);
        m_start = CRouteWaypoint(0);
        m_dest = CRouteWaypoint(0);
        Place(m_start, "m", r.start);
        Place(m_dest, "m", r.dest);
        m_start.SetHeadingOnLink(90.0);
        Bind();
        m_out.ReleaseRouteCalculationData();
        const bool along = !r.inverse;
        pz::deque<SEdgeDirID> path;
        path.push_back(Along("m", along));
        path.push_back(Along("m", along));
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(path));
        const uint32 stretch = uint32(std::lround(1000 * std::fabs(r.dest - r.start)));
        ASSERT_EQ(2u, Links().size());
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(stretch, Link(i).GetLengthM());
            EXPECT_EQ(r.inverse, Link(i).GetInverse());
            // 10 m/s.
            EXPECT_EQ(int32(std::lround(stretch / 10.0)), Link(i).m_nTravelTimeS);
        }
        EXPECT_EQ(int32(stretch), Data().m_nLength);
        EXPECT_EQ(int32(std::lround(stretch / 10.0)), Data().m_nTravelTime);
        EXPECT_DOUBLE_EQ(r.inverse ? 270.0 : 90.0, m_start.GetHeadingOnLink());
    }
}

// The waypoints' numbers: the start's on the first entry (also of a path of one), the
// destination's on the last, none between.
TEST_F(PathArrayTest, WaypointEnumeration)
{
    Bind();
    const struct {
        size_t size;
        std::vector<int16> expected;
    } rows[] = {
        {1, {3}},
        {2, {3, 4}},
        {4, {3, 0x7FFF, 0x7FFF, 4}},
    };
    for (const auto& r : rows) {
        const pz::deque<SEdgeDirID> all = Path({"a", "m", "f", "d"});
        pz::deque<SEdgeDirID> path;
        for (size_t i = 0; i < r.size; ++i)
            path.push_back(all[i]);
        for (uint32 i = 0; i < r.size; ++i) {
            TLinkPathData rec;
            EXPECT_TRUE(m_gen->GenPathLinkArray_SetAttrs_WaypointNum(rec, path, i));
            EXPECT_EQ(r.expected[i], rec.m_waypointIndex) << r.size << " " << i;
        }
    }
}

// The turn cost into the next link is the byte of the last connection naming it; a connection
// whose tile is all ones names the link of tile 0. Pedestrians and bicycles pay no turn cost,
// but every mode pays for boarding a ferry on the link before.
TEST_F(PathArrayTest, TurnCostAndFerryBoarding)
{
    std::unique_ptr<DBReader::TLinkRoutingData> m = Route("m");
    const uint64 f = Id("f");
    const uint32 tile = uint32(f >> 32), word = uint32(f);
    const struct {
        const char* what;
        std::vector<DBReader::TLinkConnectedLinks> conns;
        SEdgeDirID next;
        int mode;
        int32 expected;
    } rows[] = {
        {"one match", {{word + 8, tile, 0, 2}, {word, tile, 0, 6}}, Along("f"), 0, 6},
        {"last match wins", {{word, tile, 0, 4}, {word, tile, 0, 8}, {word + 8, tile, 0, 2}}, Along("f"), 0, 8},
        {"no match", {{word + 8, tile, 0, 2}}, Along("f"), 0, 0},
        {"either direction", {{word, tile, 0, 6}}, Along("f", false), 0, 6},
        {"no tile is tile 0", {{word, 0xFFFFFFFFu, 0, 10}}, SEdgeDirID{0, word | SEdgeDirID::kDirBit}, 0, 10},
        {"no tile is not the link's tile", {{word, 0xFFFFFFFFu, 0, 10}}, Along("f"), 0, 0},
        {"pedestrian", {{word, tile, 0, 6}}, Along("f"), 2, 0},
        {"bicycle", {{word, tile, 0, 6}}, Along("f"), 3, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_prefs.mode = r.mode;
        m_gen.reset(new CRoutingPathArrayGen());
        ASSERT_TRUE(m_gen->SetInfo(&m_start, &m_dest, &m_prefs, m_pTools.get(), false, m_eval, m_cdm, false));
        ASSERT_TRUE(BindEval(*m_eval, m_prefs, m_cdm.get()));
        m->nbConnStartCount = uint8(r.conns.size());
        m->nbConnEndCount = 0;
        for (size_t i = 0; i < r.conns.size(); ++i)
            m->arrConnections[i] = r.conns[i];
        pz::deque<SEdgeDirID> path;
        path.push_back(Along("m"));
        path.push_back(r.next);
        TLinkPathData rec;
        rec.m_turnCost = 99;
        EXPECT_TRUE(m_gen->GenPathLinkArray_SetPenaltyConnectToNextPrev(path, 0, *m, &rec, nullptr));
        EXPECT_EQ(r.expected, rec.m_turnCost);
        // The last entry has no next link.
        EXPECT_TRUE(m_gen->GenPathLinkArray_SetPenaltyConnectToNextPrev(path, 1, *m, &rec, nullptr));
        EXPECT_EQ(0, rec.m_turnCost);
    }

    // Ferry boarding in pedestrian mode: land, ferry, ferry, land.
    std::unique_ptr<DBReader::TLinkRoutingData> ferry = Route("f");
    ASSERT_TRUE(ferry->unAttributes & 0x2000u);
    ASSERT_FALSE(m->unAttributes & 0x2000u);
    pz::deque<SEdgeDirID> path = Path({"m", "f", "f", "d"});
    CRCLink links[4];
    DBReader::TLinkRoutingData* records[4] = {m.get(), ferry.get(), ferry.get(), m.get()};
    TLinkPathData rec;
    for (uint32 i = 0; i < 4; ++i)
        m_gen->GenPathLinkArray_SetPenaltyConnectToNextPrev(path, i, *records[i], &rec, i ? &links[i - 1] : nullptr);
    EXPECT_EQ(int32(FerryPenaltyS()), links[0].GetTurnCost());
    EXPECT_EQ(0, links[1].GetTurnCost());
    EXPECT_EQ(0, links[2].GetTurnCost());
}

// Static times: only with a cost difference asked and the fastest route; turn cost plus length
// over speed, rounded. A link without a speed goes at the request's default speed.
TEST_F(PathArrayTest, StaticTimes)
{
    // a 100 m at 10 m/s, m 1000 m at 0 (the default 72 km/h: 20 m/s), f 500 m at 7.5 m/s, d 50 m.
    m_eval->kmh = {{Id("a"), 36.0f}, {Id("m"), 0.0f}, {Id("f"), 27.0f}, {Id("d"), 36.0f}};
    m_prefs.defaultSpeed = 72;
    const struct {
        uint32 maxCostDiff;
        int routeType;
        bool timed;
    } rows[] = {
        {1, 0, true},
        {0, 0, false},
        {1, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.routeType * 10 + r.maxCostDiff);
        m_prefs.maxCostDiff = r.maxCostDiff;
        m_prefs.routeType = r.routeType;
        Bind();
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"})));
        // a: 80 m / 10; m: 1000 / 20; f: 500 / 7.5 = 66.7; d: 50 / 10.
        std::vector<int32> times;
        for (size_t i = 0; i < 4; ++i)
            times.push_back(Link(i).m_nTravelTimeS);
        if (r.timed) {
            // The boarding penalty reaches link m after its time was taken.
            EXPECT_EQ((std::vector<int32>{8, 50, 67, 5}), times);
            EXPECT_EQ(130, Data().m_nTravelTime);
        } else {
            EXPECT_EQ(std::vector<int32>(4, 0), times);
            EXPECT_EQ(0, Data().m_nTravelTime);
        }
        // The link keeps its own speed of 0.
        EXPECT_EQ(0.0, Link(1).GetSpeedMS());
    }
}

// Totals go on from the route's earlier ones (a leg after another); an empty path sets the length
// to 0 and keeps the time and the delay.
TEST_F(PathArrayTest, TotalsFollowEarlierOnes)
{
    m_eval->kmh = {{Id("a"), 36.0f}, {Id("m"), 36.0f}};
    m_prefs.maxCostDiff = 1;
    Bind();
    Data().m_nTravelTime = 40;
    Data().m_nTrafficDelay = 2;
    Data().m_nLength = 999;
    m_start = CRouteWaypoint(0);
    Place(m_start, "a", 0.0);
    Place(m_dest, "m", 1.0);
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m"})));
    EXPECT_EQ(40 + 10 + 100, Data().m_nTravelTime);
    EXPECT_EQ(2, Data().m_nTrafficDelay);
    EXPECT_EQ(1100, Data().m_nLength);

    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(pz::deque<SEdgeDirID>()));
    EXPECT_EQ(2u, Links().size());
    EXPECT_EQ(0, Data().m_nLength);
    EXPECT_EQ(150, Data().m_nTravelTime);
    EXPECT_EQ(2, Data().m_nTrafficDelay);
}

// A link that cannot be read ends the conversion: the links before it stay, the totals are not
// written, the decoder's ratio is.
TEST_F(PathArrayTest, UnreadableLinkKeepsWhatCameBefore)
{
    Bind();
    Data().m_nLength = 77;
    Data().m_nOptimizeRatio = 55;
    pz::deque<SEdgeDirID> path = Path({"a", "m", "d"});
    // A link of a tile the map does not hold.
    path[1] = SEdgeDirID{0x00000123u, SEdgeDirID::kDirBit | 5u};
    EXPECT_EQ(CRoutingPathArrayGen::PathReadError, Gen(path));
    ASSERT_EQ(1u, Links().size());
    EXPECT_EQ(Id("a"), Links()[0]->GetUUID());
    EXPECT_EQ(77, Data().m_nLength);
    EXPECT_EQ(0, Data().m_nOptimizeRatio);

    // Unbound: nothing read, nothing made.
    CRoutingPathArrayGen unbound;
    CBaseRoute route;
    EXPECT_EQ(CRoutingPathArrayGen::PathReadError, unbound.GenPathLinkArray(Path({"a"}), route, 0, false));
    EXPECT_FALSE(route.HasRCData());
}

// Which timing the conversion uses: traffic timing needs the flag, a traffic helper and avoidance
// 2 or 3 or a travel-time filter; otherwise static timing when a cost difference is asked.
TEST_F(PathArrayTest, TimingMode)
{
    m_prefs.maxCostDiff = 1;
    const struct {
        bool flag, helper;
        uint32 avoidance, filter;
        bool traffic;
    } rows[] = {
        {true, true, 3, 0, true},   {true, true, 2, 0, true},   {true, true, 1, 7, true},
        {true, true, 1, 0, false},  {false, true, 3, 0, false}, {true, false, 3, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.avoidance) + (r.flag ? " flag" : "") + (r.helper ? " helper" : ""));
        m_prefs.avoidance = r.avoidance;
        m_prefs.travelTimeFilter = r.filter;
        m_eval = pz::make_shared<SpeedEval>();
        m_traffic.speedCalls.clear();
        Bind(r.helper);
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), r.flag));
        EXPECT_EQ(r.traffic ? 4u : 0u, m_traffic.speedCalls.size());
        // Either way the links are timed.
        EXPECT_GT(Link(1).m_nTravelTimeS, 0);
    }
}

// Traffic delays: 1000 x (length x 3.6 / traffic speed - free-flow time) ms where traffic is
// slower, nothing where it is faster or absent; a closed link makes the delays unknown and ends
// the timing. Each link is asked with its id, direction, class and the node it is entered at.
TEST_F(PathArrayTest, TrafficDelays)
{
    // Free flow on m: 1000 m at 100 km/h (1600 sixteenths): 36 s.
    m_eval->kmh = {{Id("a"), 36.0f}, {Id("m"), 100.0f}, {Id("f"), 36.0f}, {Id("d"), 36.0f}};
    m_prefs.avoidance = 3;
    const uint64 mid = Id("m");
    const struct {
        unsigned speed;
        int32 delay, delayTotal;
        bool laterTimed;
    } rows[] = {
        {50, 36000, 36, true},  // 72 s at 50 km/h
        {80, 9000, 9, true},    // 45 s
        {150, 0, 0, true},      // faster: no delay
        {ITrafficHelper::kNoTraffic, 0, 0, true},
        {0, -1, -1, false},     // closed
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.speed);
        m_traffic = AreaTraffic();
        m_traffic.SetSpeed(uint32(mid), uint32(mid >> 32), true, r.speed);
        Bind(true);
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), true));
        EXPECT_EQ(36, Link(1).m_nTravelTimeS);
        EXPECT_EQ(r.delay, Link(1).m_nTrafficDelayMS);
        EXPECT_EQ(r.delayTotal, Data().m_nTrafficDelay);
        EXPECT_EQ(r.laterTimed ? 4u : 2u, m_traffic.speedCalls.size());
        EXPECT_EQ(r.laterTimed ? 50 : 0, Link(2).m_nTravelTimeS);
        EXPECT_EQ(r.laterTimed ? 8 + 36 + 50 + 5 : 8, Data().m_nTravelTime);
    }
    ASSERT_EQ(2u, m_traffic.speedCalls.size());
    const RecordingTrafficHelper::TSpeedCall& call = m_traffic.speedCalls[1];
    std::unique_ptr<DBReader::TLinkRoutingData> m = Route("m");
    EXPECT_EQ(uint32(mid), call.linkWord);
    EXPECT_EQ(uint32(mid >> 32), call.tileId);
    EXPECT_TRUE(call.dir);
    EXPECT_EQ(m->nbRoadClass, call.roadClass);
    EXPECT_FALSE(call.withFreeSpeed);
    EXPECT_EQ(m->ptStart, call.point);

    // Inverse: entered at the last node, asked against the direction.
    m_traffic = AreaTraffic();
    m_start = CRouteWaypoint(0);
    Place(m_start, "d", 0.5);
    Place(m_dest, "a", 0.5);
    Bind(true);
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"d", "f", "m", "a"}, false), true));
    ASSERT_EQ(4u, m_traffic.speedCalls.size());
    EXPECT_FALSE(m_traffic.speedCalls[2].dir);
    EXPECT_EQ(m->ptEnd, m_traffic.speedCalls[2].point);
}

// Without a record the link's id and the start waypoint stand in. A link without a speed is
// timed at the request's default speed instead of dividing by zero.
TEST_F(PathArrayTest, TravelTimeWithoutRecord)
{
    m_prefs.defaultSpeed = 36;
    const struct {
        double speedMS;
        unsigned trafficKmh;
        int32 time, delay;
    } rows[] = {
        {10.0, 18, 13, 10000}, // 100 m: 20 s at 18 km/h against 10 s, plus 3 s turning
        {10.0, 36, 13, 0},
        {0.0, 18, 13, 10000},  // the default 36 km/h
        {0.0, 36, 13, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.speedMS + r.trafficKmh);
        m_traffic = AreaTraffic();
        Bind(true);
        CRCLink link;
        link.m_uuid = (uint64(0x80001234u) << 32) | 77u;
        link.m_bInverse = true;
        link.m_nLengthM = 100;
        link.m_dSpeedMS = r.speedMS;
        link.m_nTurnCost = 3;
        m_traffic.SetSpeed(77u, 0x80001234u, false, r.trafficKmh);
        EXPECT_TRUE(m_gen->SetTravelTimeAndDelay(link, nullptr));
        EXPECT_EQ(r.time, link.m_nTravelTimeS);
        EXPECT_EQ(r.delay, link.m_nTrafficDelayMS);
        ASSERT_EQ(1u, m_traffic.speedCalls.size());
        EXPECT_EQ(0u, m_traffic.speedCalls[0].roadClass);
        EXPECT_EQ(m_start.GetCoordinate().Vec2iN(), m_traffic.speedCalls[0].point);
    }
}

// Avoidance 3 searches a detour once the motorway delays reach the minimum gain (the chain has
// none to offer); other links' delays do not count.
TEST_F(PathArrayTest, HighwayDetourThreshold)
{
    m_eval->kmh = {{Id("a"), 36.0f}, {Id("m"), 100.0f}, {Id("f"), 36.0f}, {Id("d"), 36.0f}};
    m_prefs.avoidance = 3;
    const uint64 mid = Id("m"), fid = Id("f");
    const struct {
        unsigned gain;
        bool logged;
    } rows[] = {{35, true}, {36, true}, {37, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gain);
        m_traffic = AreaTraffic();
        m_traffic.minGain = r.gain;
        m_traffic.SetSpeed(uint32(mid), uint32(mid >> 32), true, 50);  // 36 s
        m_traffic.SetSpeed(uint32(fid), uint32(fid >> 32), true, 18);  // 50 s, not a motorway
        Bind(true);
        m_out.ReleaseRouteCalculationData();
        ScopedCaptureLog log;
        EXPECT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), true));
        std::vector<std::string> lines;
        for (const LogLine& l : log.Matching("Search for a detour")) {
            lines.push_back(LoggedMessage(l));
            EXPECT_EQ(pz::Log::eInfo, l.level);
        }
        EXPECT_EQ(r.logged ? std::vector<std::string>{"<Routing><CRoutingPathArrayGen::GenPathLinkArray> Search "
                                                      "for a detour over highways traffic of 36 sec"}
                           : std::vector<std::string>{},
                  lines);
        // Entry 0 of the detour table, asked again by the detour search itself.
        ASSERT_FALSE(m_traffic.gainAsked.empty());
        EXPECT_EQ(std::vector<unsigned>(m_traffic.gainAsked.size(), 0u), m_traffic.gainAsked);
        EXPECT_EQ(86, Data().m_nTrafficDelay);
    }
    // A closed link: no detour asked.
    m_traffic = AreaTraffic();
    m_traffic.minGain = 0;
    m_traffic.SetSpeed(uint32(fid), uint32(fid >> 32), true, 0);
    Bind(true);
    EXPECT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), true));
    EXPECT_TRUE(m_traffic.gainAsked.empty());
}

// Avoidance 2 tracks the avoided area: the exit index is the number of links up to the first
// entered outside it, the link count when all are inside; none after a closed link.
TEST_F(PathArrayTest, AvoidedAreaExitIndex)
{
    m_prefs.avoidance = 2;
    const struct {
        size_t firstOutside, earlier;
        uint32 expected;
        size_t asked;
    } rows[] = {
        {0, 0, 4, 4},
        {3, 0, 3, 3},
        {1, 0, 1, 1},
        // Links of an earlier leg count.
        {3, 5, 8, 3},
        {0, 5, 9, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        m_traffic = AreaTraffic();
        m_traffic.firstOutside = r.firstOutside;
        Bind(true);
        m_out.ReleaseRouteCalculationData();
        for (size_t i = 0; i < r.earlier; ++i)
            Data().m_links.push_back(new CRCLink());
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), true));
        EXPECT_EQ(r.expected, Data().m_nAvoidAreaExitIndex);
        EXPECT_EQ(r.asked, m_traffic.areaAsked.size());
    }
    // Asked at the node each link is entered at.
    std::unique_ptr<DBReader::TLinkRoutingData> m = Route("m");
    EXPECT_EQ(m->ptStart, m_traffic.areaAsked[1]);
    m_traffic = AreaTraffic();
    const uint64 mid = Id("m");
    m_traffic.SetSpeed(uint32(mid), uint32(mid >> 32), true, 0);
    Bind(true);
    m_out.ReleaseRouteCalculationData();
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"a", "m", "f", "d"}), true));
    EXPECT_EQ(0u, Data().m_nAvoidAreaExitIndex);
    EXPECT_EQ(-1, Data().m_nTrafficDelay);
}

// SetInfo binds once: a later call keeps the evaluator and decoder and replaces the waypoints,
// the preferences and the shortcut flag; missing evaluators are made, and none to be had fails.
TEST_F(PathArrayTest, BindsOnce)
{
    CRoutingPathArrayGen gen;
    ASSERT_TRUE(gen.SetInfo(&m_start, &m_dest, &m_prefs, m_pTools.get(), true, nullptr, nullptr, false));
    CRoutingLinkEval* made = gen.GetLinkEval();
    ASSERT_NE(nullptr, made);
    IRoutingUFDecoder* decoder = gen.GetUFDecoder();
    EXPECT_NE(nullptr, dynamic_cast<CRoutingUFCache*>(decoder));
    CRouteWaypoint other(0);
    Place(other, "m", 0.5);
    ASSERT_TRUE(gen.SetInfo(&other, &m_dest, &m_prefs, nullptr, false, m_eval, m_cdm, true));
    EXPECT_EQ(made, gen.GetLinkEval());
    EXPECT_EQ(decoder, gen.GetUFDecoder());
    EXPECT_TRUE(gen.GetVerifyShortcuts());
    CBaseRoute route;
    ASSERT_EQ(CRoutingPathArrayGen::PathOk, gen.GenPathLinkArray(Path({"m", "f"}), route, 0, false));
    EXPECT_EQ(500u, route.GetRCData()->m_links.front()->GetLengthM());
    route.ReleaseRouteCalculationData();

    PathPrefs none = m_prefs;
    none.params = nullptr;
    CRoutingPathArrayGen refused;
    EXPECT_FALSE(refused.SetInfo(&m_start, &m_dest, &none, m_pTools.get(), false, nullptr, nullptr, false));
    EXPECT_EQ(nullptr, refused.GetLinkEval());
}

// The search hands its path over: the route's links are those of the cheaper rung, trimmed.
class PathArraySearchTest : public DijkstraTest {
};

TEST_F(PathArraySearchTest, GetRouteBuildsTheLinks)
{
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Compute());
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    const pz::deque<IRCLink*>& links = m_route.GetRCData()->m_links;
    std::vector<std::pair<uint64, uint32>> got;
    for (const IRCLink* l : links)
        got.emplace_back(l->GetUUID(), l->GetLengthM());
    EXPECT_EQ((std::vector<std::pair<uint64, uint32>>{{Id("a"), 50}, {Id("b"), 200}, {Id("d"), 50}}), got);
    EXPECT_EQ(300, m_route.GetRCData()->m_nLength);
}

class PathArrayShortcutTest : public PathArrayTest {
protected:
    std::string MapJson() const override { return kChainMap; }
    void SetUp() override
    {
        DijkstraTest::SetUp();
        m_prefs.params = m_params.get();
        m_eval = pz::make_shared<SpeedEval>();
        m_cdm = CRoutingCDMEval::Produce(&m_prefs, 0, 0);
        ASSERT_TRUE(m_cdm);
        m_start.SetLinkUUID(Id("p"));
        m_dest.SetLinkUUID(Id("n"));
        m_start.SetPositionOnLink(0.0);
        m_dest.SetPositionOnLink(1.0);
    }
    std::vector<std::pair<uint64, bool>> Got()
    {
        std::vector<std::pair<uint64, bool>> out;
        for (const IRCLink* l : Links())
            out.emplace_back(l->GetUUID(), l->GetInverse());
        return out;
    }
};

// Over the chain p - a - b - c - n with its shortcut U (b digitised against the chain): a
// shortcut becomes its components in travel order, each in the direction travelled; the caching
// decoder answers a second conversion of the same path from memory.
TEST_F(PathArrayShortcutTest, ShortcutsExpand)
{
    const std::vector<std::pair<uint64, bool>> along = {
        {Id("p"), false}, {Id("a"), false}, {Id("b"), true}, {Id("c"), false}, {Id("n"), false}};
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        Bind(false, cached);
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"p", "U", "n"})));
        EXPECT_EQ(along, Got());
        EXPECT_EQ(50 + 120 + 80 + 95 + 40, Data().m_nLength);
        EXPECT_EQ(0, Data().m_nOptimizeRatio);
        m_out.ReleaseRouteCalculationData();
        ASSERT_EQ(CRoutingPathArrayGen::PathOk, Gen(Path({"p", "U", "n"})));
        EXPECT_EQ(along, Got());
        // One expansion and one hit.
        EXPECT_EQ(cached ? 50 : 0, Data().m_nOptimizeRatio);
    }
}

// A shortcut that cannot be expanded, or that starts the path, fails the conversion with its log
// line and leaves the route as it was.
TEST_F(PathArrayShortcutTest, UnexpandableShortcutsFail)
{
    Bind();
    const struct {
        std::vector<std::string> path;
        const char* message;
    } rows[] = {
        {{"p", "M"}, "UF with missing component detected"},
        {{"U", "n"}, "UF link without a previous link"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.message);
        ScopedCaptureLog log;
        EXPECT_EQ(CRoutingPathArrayGen::PathExpandError, Gen(Path(r.path)));
        EXPECT_EQ(std::vector<std::string>{std::string("<Routing><CRoutingPathArrayGen::GenPathLinkArray_ExpandUFLinks> ") +
                                           r.message},
                  ComponentErrors(log, "Routing", true));
        EXPECT_FALSE(m_out.HasRCData());
    }
}

// A caching decoder that cannot be sized gives way to a direct one, and the expansion goes on.
TEST_F(PathArrayShortcutTest, UnsizableCacheExpandsDirectly)
{
    Bind(false, true);
    ASSERT_NE(nullptr, dynamic_cast<CRoutingUFCache*>(m_gen->GetUFDecoder()));
    const pz::deque<SEdgeDirID> path = Path({"p", "U", "n"});
    pz::deque<SEdgeDirID> out;
    {
        ScopedCaptureLog log;
        // The cache's slots are the first request and had; its component store, the second, is not.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(2));
        EXPECT_TRUE(m_gen->GenPathLinkArray_ExpandUFLinks(path, out));
        EXPECT_EQ(std::vector<std::string>{"<Routing><IRoutingUFDecoder::InitOrDirect> Fail to allocate UF cache"},
                  ComponentErrors(log, "Routing", true));
    }
    EXPECT_NE(nullptr, dynamic_cast<CRoutingUFDirect*>(m_gen->GetUFDecoder()));
    std::vector<uint64> ids;
    for (const SEdgeDirID& e : out)
        ids.push_back(e.GetLinkId());
    EXPECT_EQ((std::vector<uint64>{Id("p"), Id("a"), Id("b"), Id("c"), Id("n")}), ids);
}

} // namespace RoutingPathArrayGen_test
} // namespace qortest

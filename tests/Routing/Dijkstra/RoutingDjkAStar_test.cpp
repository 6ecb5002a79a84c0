// The A* estimate: which variant a search gets, the waypoints' positions and distance, the
// estimate by node and side in both distance measures, the error percent tables and the keys of
// a settled edge, over the ladder town's routing records.
#include <Routing/Dijkstra/RoutingDjkAStar.h>

#include <DBTools/WGS84Utils.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RutPriorityQueue.h>

#include "support/DijkstraTestSupport.h"
#include "support/SettledEdgeChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
namespace RoutingDjkAStar_test {

// Metres of one map unit along a meridian on the sphere the spherical distance takes, and in the
// flat measure (111,229 m a degree of latitude): both by hand, not by the code under test.
constexpr double kSphereRadius = 6370693.485653059;
const double kSphereMetresPerUnit = kSphereRadius * 3.14159265358979323846 / 180.0 / 3200000.0;
constexpr double kFlatMetresPerUnit = 111229.0 / 3200000.0;

enum class EKind { Fixed, Variable, SimplifiedFixed, SimplifiedVariable };

EKind KindOf(CRoutingDjkAStar* a)
{
    if (dynamic_cast<CSimplifiedRoutingDjkAStar<CFixedRoutingDjkAStar>*>(a))
        return EKind::SimplifiedFixed;
    if (dynamic_cast<CSimplifiedRoutingDjkAStar<CVariableRoutingDjkAStar>*>(a))
        return EKind::SimplifiedVariable;
    if (dynamic_cast<CFixedRoutingDjkAStar*>(a))
        return EKind::Fixed;
    return EKind::Variable;
}

class AStarTest : public qortest::DijkstraTest {
protected:
    // The search's evaluator for the fixture's preferences (route type 1: costs in metres, an
    // estimate of d metres is d).
    const CRoutingLinkEval* Eval()
    {
        EXPECT_TRUE(Prepare());
        return m_search->GetLinkEval();
    }
    // A waypoint at map units p.
    static void At(CRouteWaypoint& wp, pz::Vec2<int> p)
    {
        CCoordinate c;
        c.AssignN(p);
        wp.SetCoordinateOnLink(c);
    }
    static std::unique_ptr<DBReader::TLinkRoutingData> Record(pz::Vec2<int> first, pz::Vec2<int> second,
                                                             uint32 attributes = 0)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::MakeLink(100, 50, attributes);
        r->ptStart = first;
        r->ptEnd = second;
        return r;
    }
};

// Fixed for a non-zero percent, variable for 0, simplified for path algorithm 1 only; the search
// hands 10 to a reduced search (a followed track, a route type other than fastest).
TEST_F(AStarTest, ProduceChoosesTheVariant)
{
    EXPECT_EQ(CRoutingDjkAStar::GetReducedSearchErrorPercent(), 10u);
    struct Case {
        uint32 percent;
        int pathAlgorithm;
        EKind kind;
    };
    const Case cases[] = {
        {0, 0, EKind::Variable},        {25, 0, EKind::Fixed},          {0, 1, EKind::SimplifiedVariable},
        {25, 1, EKind::SimplifiedFixed}, {0, 2, EKind::Variable},        {7, 2, EKind::Fixed},
    };
    const CRoutingLinkEval* eval = Eval();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " percent, path algorithm " + std::to_string(c.pathAlgorithm));
        m_prefs.pathAlgorithm = c.pathAlgorithm;
        pz::shared_ptr<CRoutingDjkAStar> a =
            CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &m_start, &m_dest, eval, c.percent);
        ASSERT_TRUE(a);
        EXPECT_EQ(KindOf(a.get()), c.kind);
        EXPECT_FALSE(a->m_disabled);
        EXPECT_EQ(a->m_pDBTools, m_pTools.get());
        EXPECT_EQ(a->m_pLinkEval, eval);
        if (c.percent) {
            EXPECT_EQ(a->GetHeuristicErrorPercent(3600u << 4, nullptr), c.percent);
        }
    }
    m_prefs.pathAlgorithm = 0;

    struct SearchCase {
        const char* name;
        int routeType;
        int32 trackPart;
        int pathAlgorithm;
        EKind kind;
    };
    const SearchCase searches[] = {
        {"fastest car", 0, -1, 0, EKind::Variable},
        {"shortest car", 1, -1, 0, EKind::Fixed},
        {"on a followed track", 0, 2, 0, EKind::Fixed},
        {"fastest car, simplified", 0, -1, 1, EKind::SimplifiedVariable},
    };
    for (const SearchCase& c : searches) {
        SCOPED_TRACE(c.name);
        m_prefs.routeType = c.routeType;
        m_prefs.pathAlgorithm = c.pathAlgorithm;
        m_start.m_trackPartIndex = c.trackPart;
        ASSERT_TRUE(Prepare());
        ASSERT_NE(m_search->GetAStar(), nullptr);
        EXPECT_EQ(KindOf(m_search->GetAStar()), c.kind);
        if (c.kind == EKind::Fixed) {
            EXPECT_EQ(static_cast<CFixedRoutingDjkAStar*>(m_search->GetAStar())->m_errorPercent, 10u);
        }
    }
}

// Positions are the coordinates on link in map units rounded half away from zero; the distance
// between them is rounded to whole km the same way.
TEST_F(AStarTest, PositionsAndDistance)
{
    const CRoutingLinkEval* eval = Eval();
    struct Case {
        double startLat, startLon; // map units
        int destUnitsNorth;
        pz::Vec2<int> startPos;
        uint32 km;
    };
    // 120.4 and 120.6 km along a meridian, and 1.4999 km.
    const int u1204 = int(std::lround(120400.0 / kSphereMetresPerUnit));
    const int u1206 = int(std::lround(120600.0 / kSphereMetresPerUnit));
    const int u1499 = int(std::lround(1499.9 / kSphereMetresPerUnit));
    const Case cases[] = {
        {2.6, -2.6, u1204, {-3, 3}, 120},
        {-2.4, 2.4, u1206, {2, -2}, 121},
        {0.4, -0.6, u1499, {-1, 0}, 1},
    };
    for (const Case& c : cases) {
        CRouteWaypoint start(0), dest(0);
        CCoordinate onLink;
        onLink.AssignN(pz::Vec2<double>(c.startLon, c.startLat));
        start.SetCoordinateOnLink(onLink);
        At(dest, pz::Vec2<int>(c.startPos.x, c.startPos.y + c.destUnitsNorth));
        pz::shared_ptr<CRoutingDjkAStar> a = CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &start, &dest, eval, 0);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->m_startPos.x, c.startPos.x);
        EXPECT_EQ(a->m_startPos.y, c.startPos.y);
        EXPECT_EQ(a->m_destPos.y, c.startPos.y + c.destUnitsNorth);
        EXPECT_EQ(a->m_distanceKm, c.km);
    }
}

// Forward estimates run to the destination, backward ones to the start, from the first or the
// second node; the spherical form rounds its metres, the simplified one takes the flat measure
// (about 35 m more over 100 km of latitude); switched off, every estimate is 0.
TEST_F(AStarTest, EstimateByNodeSideAndMeasure)
{
    m_prefs.routeType = 1;
    const CRoutingLinkEval* eval = Eval();
    ASSERT_NE(eval, nullptr);
    ASSERT_EQ(eval->GetAstarCost(12345), 12345u);
    const pz::Vec2<int> startPos(500000, 0), destPos(500000, 3000000);
    At(m_start, startPos);
    At(m_dest, destPos);
    // The first node 1,000,000 units north of the start, the second 200,000 south of the
    // destination.
    const auto rec = Record(pz::Vec2<int>(500000, 1000000), pz::Vec2<int>(500000, 2800000));
    struct Case {
        bool forward, firstNode;
        int units;
    };
    const Case cases[] = {{true, true, 2000000}, {true, false, 200000}, {false, true, 1000000}, {false, false, 2800000}};
    for (const int pathAlgorithm : {0, 1}) {
        m_prefs.pathAlgorithm = pathAlgorithm;
        pz::shared_ptr<CRoutingDjkAStar> a = CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &m_start, &m_dest, eval, 0);
        ASSERT_TRUE(a);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pathAlgorithm ? "flat" : "spherical") + (c.forward ? " forward" : " backward") +
                         (c.firstNode ? " from the first node" : " from the second node"));
            const double expected = c.units * (pathAlgorithm ? kFlatMetresPerUnit : kSphereMetresPerUnit);
            EXPECT_NEAR(double(a->GetAstarCost(c.forward, *rec, c.firstNode)), expected, 1.0);
        }
        a->m_disabled = true;
        EXPECT_EQ(a->GetAstarCost(true, *rec, true), 0u);
    }
    // The fastest evaluator prices the same distance at the A* speed (120 km/h: 30 s a km, x 16).
    m_prefs.routeType = 0;
    m_prefs.pathAlgorithm = 0;
    const CRoutingLinkEval* fastest = Eval();
    pz::shared_ptr<CRoutingDjkAStar> a = CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &m_start, &m_dest, fastest, 0);
    ASSERT_TRUE(a);
    const double metres = 200000 * kSphereMetresPerUnit;
    EXPECT_EQ(a->GetAstarCost(true, *rec, false), uint32(std::lround(metres / (120 / 3.6))) << 4);
}

// An estimate asked again, from the same node on the other side, or after SetInfo has moved the
// waypoints, is measured to that side's target as it now is, never an earlier answer.
TEST_F(AStarTest, EstimatesAskedAgainFollowTheSideAndTheTargets)
{
    m_prefs.routeType = 1;
    const CRoutingLinkEval* eval = Eval();
    ASSERT_NE(eval, nullptr);
    At(m_start, pz::Vec2<int>(500000, 0));
    At(m_dest, pz::Vec2<int>(500000, 3000000));
    const auto rec = Record(pz::Vec2<int>(500000, 1000000), pz::Vec2<int>(500000, 2800000));
    pz::shared_ptr<CRoutingDjkAStar> a = CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &m_start, &m_dest, eval, 0);
    ASSERT_TRUE(a);
    // Units from the first node to the destination and to the start, then with the two swapped.
    const struct {
        bool swapped, forward;
        int units;
    } asks[] = {{false, true, 2000000}, {false, false, 1000000}, {false, true, 2000000}, {false, false, 1000000},
                {true, true, 1000000},  {true, false, 2000000},  {true, true, 1000000}};
    for (const auto& ask : asks) {
        SCOPED_TRACE(std::string(ask.swapped ? "swapped" : "as given") + (ask.forward ? " forward" : " backward"));
        if (ask.swapped && a->m_startPos != m_dest.GetCoordinateOnLink().Vec2iN())
            ASSERT_TRUE(a->SetInfo(m_pTools.get(), &m_dest, &m_start, eval));
        EXPECT_NEAR(double(a->GetAstarCost(ask.forward, *rec, true)), ask.units * kSphereMetresPerUnit, 1.0);
    }
}

// The variable percent from v = km / (s / 3600) + 0.5 truncated: by speed up to 54 km/h, by
// distance above (and for a cost of 0 s); a ferry doubles it. The fixed one ignores all that.
TEST_F(AStarTest, HeuristicErrorPercent)
{
    const CRoutingLinkEval* fastest = Eval();
    ASSERT_NE(fastest, nullptr);
    struct Case {
        const char* name;
        uint32 km;
        uint32 seconds;
        uint32 percent;
    };
    const Case cases[] = {
        {"120 km in 3600 s: by distance", 120, 3600, 35},
        {"1 km at 60 km/h", 1, 60, 200},
        {"cost 0 s: by distance", 120, 0, 35},
        {"cost 0 s and no distance", 0, 0, 200},
        {"v 4.5 reads 4", 10, 9000, 200},
        {"v 5", 10, 7200, 80},
        {"v 34", 34, 3600, 80},
        {"v 35", 35, 3600, 60},
        {"v 44", 44, 3600, 60},
        {"v 45", 45, 3600, 50},
        {"v 54", 54, 3600, 50},
        {"v 54.9 reads 54", 110, 7280, 50},
        {"v 55.1 reads 55: by distance", 110, 7253, 35},
        {"2 km", 2, 1, 200},
        {"3 km", 3, 1, 80},
        {"9 km", 9, 1, 80},
        {"10 km", 10, 1, 60},
        {"49 km", 49, 1, 60},
        {"50 km", 50, 1, 50},
        {"99 km", 99, 1, 50},
        {"100 km", 100, 1, 35},
        {"149 km", 149, 1, 35},
        {"150 km", 150, 1, 20},
    };
    const auto ferry = qortest::MakeLink(100, 50, kLinkFerry);
    const auto road = qortest::MakeLink(100, 50, 0);
    CVariableRoutingDjkAStar variable;
    variable.m_pLinkEval = fastest;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        variable.m_distanceKm = c.km;
        // The fastest evaluator's costs are 1/16 s.
        const uint32 cost = c.seconds << 4;
        EXPECT_EQ(variable.GetHeuristicErrorPercent(cost, road.get()), c.percent);
        EXPECT_EQ(variable.GetHeuristicErrorPercent(cost, nullptr), c.percent);
        EXPECT_EQ(variable.GetHeuristicErrorPercent(cost, ferry.get()), 2 * c.percent);
    }
    CFixedRoutingDjkAStar fixed(15);
    fixed.m_pLinkEval = fastest;
    fixed.m_distanceKm = 1;
    EXPECT_EQ(fixed.GetHeuristicErrorPercent(60u << 4, ferry.get()), 15u);
    EXPECT_EQ(fixed.GetHeuristicErrorPercent(0, nullptr), 15u);
}

// The keys of a settled edge: each side's cost plus its estimate (forward from the node the
// direction flag names, backward from the other), less half the link's cost when both sides hold
// it; a key past 0x7FFFFFFE, or of a side without a cost, reads 0; an unreadable link gives false.
TEST_F(AStarTest, EdgeKeys)
{
    m_prefs.routeType = 1;
    const CRoutingLinkEval* eval = Eval();
    ASSERT_NE(eval, nullptr);
    PlaceStart("a", 0.2);
    PlaceDest("d", 0.8);
    pz::shared_ptr<CRoutingDjkAStar> a = CRoutingDjkAStar::Produce(&m_prefs, m_pTools.get(), &m_start, &m_dest, eval, 0);
    ASSERT_TRUE(a);
    const std::unique_ptr<DBReader::TLinkRoutingData> b = Route("b");
    const uint32 toDestFromFirst = a->GetAstarCost(true, *b, true);
    const uint32 toDestFromSecond = a->GetAstarCost(true, *b, false);
    const uint32 toStartFromFirst = a->GetAstarCost(false, *b, true);
    const uint32 toStartFromSecond = a->GetAstarCost(false, *b, false);
    // The estimates are the metres from the record's nodes.
    EXPECT_NEAR(double(toStartFromFirst),
                CWGS84Utils::EarthDistFromWGS(b->ptStart, m_start.GetCoordinateOnLink().Vec2iN()), 0.5);
    EXPECT_GT(toDestFromFirst + toStartFromSecond, 0u);

    qortest::SettledEdges edges;
    ASSERT_TRUE(edges.Open());
    const uint64 id = Id("b");
    const SEdgeDirID along{uint32(id >> 32), uint32(id) | SEdgeDirID::kDirBit};
    const SEdgeDirID against{uint32(id >> 32), uint32(id)};

    uint32 kf = 1, kb = 1;
    SSetlEdge* both = edges.Meet(along, 1000, nullptr, 3000, nullptr, 101);
    ASSERT_TRUE(a->GetEdgeInfo(both, kf, kb));
    EXPECT_EQ(kf, 1000 + toDestFromFirst - 50);
    EXPECT_EQ(kb, 3000 + toStartFromSecond - 50);

    SSetlEdge* both2 = edges.Meet(against, 2000, nullptr, 500, nullptr, 60);
    ASSERT_TRUE(a->GetEdgeInfo(both2, kf, kb));
    EXPECT_EQ(kf, 2000 + toDestFromSecond - 30);
    EXPECT_EQ(kb, 500 + toStartFromFirst - 30);

    // One side only: no half taken, the other side's key 0.
    qortest::SettledEdges single;
    ASSERT_TRUE(single.Open());
    SSetlEdge* fwd = single.Reach(along, true, 700);
    ASSERT_TRUE(a->GetEdgeInfo(fwd, kf, kb));
    EXPECT_EQ(kf, 700 + toDestFromFirst);
    EXPECT_EQ(kb, 0u);

    // Past the range.
    qortest::SettledEdges large;
    ASSERT_TRUE(large.Open());
    SSetlEdge* far = large.Meet(along, 0x7FFFFFF0u, nullptr, 0x7FFFFFF0u, nullptr, 0);
    far->m_ext->m_costFwd = 0x7FFFFFF0u;
    far->m_ext->m_costBwd = 0x7FFFFFFEu - toStartFromSecond;
    ASSERT_TRUE(a->GetEdgeInfo(far, kf, kb));
    EXPECT_EQ(kf, 0u);
    EXPECT_EQ(kb, 0x7FFFFFFEu);

    // Switched off: the keys are the costs less the half.
    a->m_disabled = true;
    ASSERT_TRUE(a->GetEdgeInfo(both, kf, kb));
    EXPECT_EQ(kf, 1000u - 50);
    EXPECT_EQ(kb, 3000u - 50);
    a->m_disabled = false;

    // A link in a tile the map does not hold, and no toolbox.
    SEdgeDirID missing = along;
    missing.m_tileId ^= 0x4;
    SSetlEdge* lost = edges.Meet(missing, 10, nullptr, 10, nullptr, 0);
    kf = kb = 77;
    EXPECT_FALSE(a->GetEdgeInfo(lost, kf, kb));
    EXPECT_EQ(kf, 77u);
    CVariableRoutingDjkAStar bare;
    EXPECT_FALSE(bare.GetEdgeInfo(both, kf, kb));
    EXPECT_FALSE(a->GetEdgeInfo(nullptr, kf, kb));
}

// Over a search: switched off, every entry left in a queue has its cost as key; on, the entries
// carry estimates toward their side's target.
TEST_F(AStarTest, QueueKeysCarryTheEstimateUnlessSwitchedOff)
{
    PlaceStart("a", 0.1);
    PlaceDest("d", 0.9);
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "switched off" : "on");
        ASSERT_TRUE(Prepare());
        m_search->GetAStar()->m_disabled = off;
        ASSERT_TRUE(m_search->ComputeRoute(0)) << Error();
        uint32 entries = 0, above = 0;
        for (const bool forward : {true, false}) {
            CRutPriorityQueue& q = *m_search->GetPQ(forward);
            for (uint32 i = 0; i < q.Size(); ++i, ++entries) {
                EXPECT_GE(q[i].m_key, q[i].m_cost);
                above += q[i].m_key != q[i].m_cost;
            }
        }
        ASSERT_GT(entries, 0u);
        if (off)
            EXPECT_EQ(above, 0u);
        else
            EXPECT_GT(above, 0u);
    }
}

} // namespace RoutingDjkAStar_test
} // namespace

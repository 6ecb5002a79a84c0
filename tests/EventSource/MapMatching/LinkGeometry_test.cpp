// The matching link's geometry: whole links and stretches as path elements with their end marks,
// points and courses at a percentage, distance to a position, the order of connected links around
// a node, and the progress, continuation and exit-side rules.
#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace LinkGeometry_test {

using namespace linktest;

constexpr float kNorth = 6.2831855f;
constexpr float kPi = 3.1415927f;

// A path as "metres north along the base meridian, '*' when marked, '<' when backward", rounded
// to centimetres; elements off the meridian or of another link read "?".
std::string Text(const pz::vector<TPathElement>& path)
{
    std::ostringstream s;
    for (const TPathElement& e : path) {
        if (e.m_pathPos.m_linkId != 7) {
            s << "x" << e.m_pathPos.m_linkId << " ";
            continue;
        }
        const double north = (e.m_pathPos.m_lat / kDeg - kBaseLat) * kDeg * kR;
        const double east = (e.m_pathPos.m_lon / kDeg - kBaseLon) * kDeg * kR * std::cos(kBaseLat * kDeg);
        if (std::fabs(east) > 0.01)
            s << "? ";
        else
            s << std::lround(north * 100) / 100.0 << (e.m_isPathEnd ? "*" : "") << (e.m_pathPos.m_forward ? "" : "<")
              << " ";
    }
    return s.str();
}

// What `out` held before: one element of another link.
pz::vector<TPathElement> Held()
{
    pz::vector<TPathElement> out;
    TPathElement e;
    e.m_pathPos = TLatLonEx(Pos(-50), 3, true);
    out.push_back(e);
    return out;
}

TEST_F(LinkTest, WholeLinkElementsAndEndMarks)
{
    struct Row {
        std::initializer_list<uint64> start, end;
        bool forward;
        const char* text;
    };
    const Row rows[] = {
        {{}, {}, true, "x3 0* 40 100* "},
        {{1}, {}, true, "x3 0 40 100* "},
        {{}, {2}, true, "x3 0* 40 100 "},
        // Backward: reversed, ahead of what was held; the marks stay with their shape points.
        {{}, {}, false, "100*< 40< 0*< x3 "},
        {{1}, {}, false, "100*< 40< 0< x3 "},
        {{}, {2}, false, "100< 40< 0*< x3 "},
        {{1}, {2}, false, "100< 40< 0< x3 "},
    };
    for (const Row& r : rows) {
        const TLink l = Link({{0, 0}, {40, 0}, {100, 0}}, 3, 0, r.start, r.end);
        pz::vector<TPathElement> out = Held();
        l.ComputeGeometry(r.forward, out);
        EXPECT_EQ(Text(out), r.text);
        EXPECT_FALSE(out[r.forward ? 0 : out.size() - 1].m_isPathEnd);
    }
    pz::vector<TPathElement> out = Held();
    TLink().ComputeGeometry(false, out);
    EXPECT_EQ(Text(out), "x3 ");
}

TEST_F(LinkTest, StretchElementsFollowFromAndTo)
{
    struct Row {
        const char* name;
        TLink link;
        float from, to;
        const char* text;
    };
    const TLink straight = Link({{0, 0}, {100, 0}}, 3, 0, {1}, {2});
    const TLink bent = Link({{0, 0}, {50, 0}, {100, 0}}, 3, 0, {1}, {2});
    const TLink single = Link({{0, 0}, {100, 0}});
    const Row rows[] = {
        {"middle", single, 25, 75, "25* 75* "},
        {"middle backward", single, 75, 25, "75*< 25*< "},
        {"from the start", straight, 0, 60, "0 60* "},
        // from and to decide the cut ends: 60 is cut, and so is the end towards 0.
        {"to the start", straight, 60, 0, "60*< 0*< "},
        {"to the end", straight, 50, 100, "50* 100 100 "},
        {"same percentage", straight, 50, 50, "50*< 50*< "},
        {"around a shape point", bent, 25, 75, "25* 50 75* "},
        {"around a shape point backward", bent, 75, 25, "75*< 50< 25*< "},
        {"on to the end", bent, 25, 100, "25* 50 100 "},
        // Coming from the end: the from test empties the start list, the to test the end list.
        {"from the end", straight, 100, 40, "100*< 100< 40*< "},
        {"whole link", straight, 0, 100, "0 100 "},
        {"whole link backward", straight, 100, 0, "100< 0< "},
        {"outside the link", straight, -20, -10, ""},
        {"beyond the link", straight, 120, 150, "100* "},
    };
    for (const Row& r : rows) {
        pz::vector<TPathElement> out;
        r.link.ComputeGeometry(r.from, r.to, out);
        EXPECT_EQ(Text(out), r.text) << r.name;
    }

    // The whole-link forms are exactly ComputeGeometry(direction).
    for (bool forward : {true, false}) {
        pz::vector<TPathElement> a = Held(), b = Held();
        bent.ComputeGeometry(forward ? 0.0f : 100.0f, forward ? 100.0f : 0.0f, a);
        bent.ComputeGeometry(forward, b);
        EXPECT_EQ(Text(a), Text(b));
    }
    // A stretch without a point leaves what was held.
    pz::vector<TPathElement> out = Held();
    straight.ComputeGeometry(-20, -10, out);
    EXPECT_EQ(Text(out), "x3 ");
    // A link of no length gives the whole link in the travel direction.
    const TLink point = Link({{30, 0}, {30, 0}, {30, 0}}, 3, 0, {1}, {});
    out.clear();
    point.ComputeGeometry(20, 60, out);
    EXPECT_EQ(Text(out), "30 30 30* ");
    out.clear();
    point.ComputeGeometry(60, 20, out);
    EXPECT_EQ(Text(out), "30*< 30< 30< ");
}

TEST_F(LinkTest, PositionAndCourseAtAPercentage)
{
    // North 0..50 m, then east 50 m.
    const TLink l = Link({{0, 0}, {50, 0}, {50, 50}});
    struct Row {
        float pct;
        bool forward;
        TMetres at;
        float course;
    };
    const float east = kPi / 2;
    const float west = 3 * kPi / 2;
    const Row rows[] = {
        {0.0f, true, {0, 0}, kNorth},
        {0.0f, false, {0, 0}, kPi},
        {9e-6f, true, {0, 0}, kNorth},
        {100.0f, true, {50, 50}, east},
        {100.0f, false, {50, 50}, west},
        {30.0f, true, {30, 0}, kNorth},
        {30.0f, false, {30, 0}, kPi},
        // The bracket holds at the shared point: the first segment takes it.
        {50.0f, true, {50, 0}, kNorth},
        {75.0f, false, {50, 25}, west},
        // Not above 99.99999 in single precision: found on the last segment.
        {99.99999f, true, {50, 50}, east},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pct << " " << r.forward);
        TLatLonEx pos;
        float course = -1;
        ASSERT_TRUE(l.GetPositionOnLink(r.pct, r.forward, pos, course));
        EXPECT_LT(pos.DistanceTo(Pos(r.at.north, r.at.east)), 0.01f);
        EXPECT_EQ(pos.m_linkId, 7u);
        EXPECT_TRUE(pos.m_forward);
        EXPECT_NEAR(course, r.course, 1e-5f);

        TLatLon plain;
        ASSERT_TRUE(l.GetPositionOnLink(r.pct, plain));
        EXPECT_LT(plain.DistanceTo(Pos(r.at.north, r.at.east)), 0.01f);
    }

    // The bracket's tolerance: just past the end of a 1 m first segment still lies on it.
    const TLink hook = Link({{0, 0}, {1, 0}, {1, 99}});
    const float first = Pos(0).DistanceTo(Pos(1));
    const float l0 = first * 100.0f / (first + Pos(1).DistanceTo(Pos(1, 99)));
    for (float past : {4e-6f, 4e-5f}) {
        TLatLonEx p;
        float c = 0;
        ASSERT_TRUE(hook.GetPositionOnLink(l0 + past, true, p, c));
        EXPECT_NEAR(c, past < 1e-5f ? kNorth : kPi / 2, 1e-5f) << past;
    }

    // A repeated shape point is passed over, not divided by.
    TLatLonEx near;
    float nearCourse = 0;
    ASSERT_TRUE(Link({{0, 0}, {0, 0}, {100, 0}}).GetPositionOnLink(0.001f, true, near, nearCourse));
    EXPECT_LT(near.DistanceTo(Pos(0.001)), 0.01f);
    EXPECT_NEAR(nearCourse, kNorth, 1e-5f);

    // One point: false with the default point.
    TLatLonEx pos(1, 1, 5, false);
    float course = 3;
    EXPECT_FALSE(Link({{10, 0}}).GetPositionOnLink(30, true, pos, course));
    EXPECT_EQ(pos.m_lat, 0.0);
    EXPECT_EQ(pos.m_lon, 0.0);
    EXPECT_EQ(pos.m_linkId, ~uint64(0));
    EXPECT_TRUE(pos.m_forward);
    EXPECT_EQ(course, 0.0f);
    // No length: false with the nearer end and course 0, except at the ends.
    const TLink still = Link({{10, 0}, {10, 0}});
    EXPECT_FALSE(still.GetPositionOnLink(30, true, pos, course));
    EXPECT_LT(pos.DistanceTo(Pos(10)), 0.01f);
    EXPECT_EQ(pos.m_linkId, 7u);
    EXPECT_EQ(course, 0.0f);
    EXPECT_TRUE(still.GetPositionOnLink(0, true, pos, course));
    // No segment holds a percentage that is not a number: the far end and course 0.
    EXPECT_TRUE(l.GetPositionOnLink(std::nanf(""), true, pos, course));
    EXPECT_LT(pos.DistanceTo(Pos(50, 50)), 0.01f);
    EXPECT_EQ(course, 0.0f);
}

TEST_F(LinkTest, PointOnARadianPolyline)
{
    pz::vector<TLatLon> shape;
    for (TMetres m : {TMetres{0, 0}, TMetres{50, 0}, TMetres{50, 50}})
        shape.push_back(Pos(m.north, m.east));
    struct Row {
        float pct;
        TMetres at;
    };
    for (const Row& r : {Row{0, {0, 0}}, Row{-3, {0, 0}}, Row{30, {30, 0}}, Row{50, {50, 0}}, Row{80, {50, 30}},
                         Row{100, {50, 50}}, Row{140, {50, 50}}}) {
        TLatLon out;
        ASSERT_TRUE(TLink::GetPointOnGeometry(shape, r.pct, out)) << r.pct;
        EXPECT_LT(out.DistanceTo(Pos(r.at.north, r.at.east)), 0.01f) << r.pct;
    }
    // Not a number: true, out left as it was.
    TLatLon out(0.5, 0.5);
    EXPECT_TRUE(TLink::GetPointOnGeometry(shape, std::nanf(""), out));
    EXPECT_EQ(out, TLatLon(0.5, 0.5));

    pz::vector<TLatLon> one;
    one.push_back(Pos(10));
    EXPECT_TRUE(TLink::GetPointOnGeometry(one, 0, out));
    EXPECT_EQ(out, Pos(10));
    EXPECT_FALSE(TLink::GetPointOnGeometry(one, 50, out));
    one.push_back(Pos(10));
    EXPECT_FALSE(TLink::GetPointOnGeometry(one, 50, out));
    EXPECT_FALSE(TLink().GetPositionOnLink(50, out));
}

TEST_F(LinkTest, DistanceToTheNearestSegment)
{
    const TLink l = Link({{0, 0}, {50, 0}, {50, 50}});
    struct Row {
        TMetres pos;
        float metres;
    };
    for (const Row& r : {Row{{25, 15}, 15}, Row{{25, -8}, 8}, Row{{40, 30}, 10}, Row{{-30, 0}, 30},
                         Row{{50, 90}, 40}, Row{{50, 20}, 0}}) {
        const TLatLon p = Pos(r.pos.north, r.pos.east);
        EXPECT_NEAR(l.DistToPoint(p), r.metres, 0.02f) << r.pos.north << " " << r.pos.east;
        EXPECT_EQ(l.DistToPoint(p), l.DistanceToPoint(p));
    }
    EXPECT_EQ(Link({{0, 0}}).DistToPoint(Pos(0)), FLT_MAX);
    EXPECT_EQ(l.DistToPoint(TLatLon(0, 0)), FLT_MAX);
    // A segment whose foot point is the null point measures nothing; its ends still do.
    TLink across;
    across.m_points.push_back(TLatLon(-2e-5, 0).toDeg());
    across.m_points.push_back(TLatLon(2e-5, 0).toDeg());
    EXPECT_EQ(across.DistToPoint(TLatLon(0, 2e-5)), FLT_MAX);
    across.m_points.push_back(TLatLon(2e-5, 4e-5).toDeg());
    EXPECT_EQ(across.DistToPoint(TLatLon(0, 2e-5)),
              TLatLon(0, 2e-5).DistanceToSegment(TLatLon(2e-5, 0), TLatLon(2e-5, 4e-5)));

    // Exactly the least DistanceToSegment, on random links anywhere, positions from on the shape
    // to 3 km off, and repeated points.
    std::mt19937 gen(447);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-179, 179), step(0, 60), turn(-1, 1), off(-1, 1);
    std::uniform_int_distribution<int> count(2, 30);
    for (int k = 0; k < 2000; ++k) {
        TLink r;
        double la = lat(gen), lo = lon(gen), heading = 3 * turn(gen);
        // Some around the null point, where shape points and foot points measure nothing.
        if (k % 20 == 0) {
            la = 0.0008 * turn(gen);
            lo = 0.0008 * turn(gen);
        }
        const double c = std::cos(la * kDeg);
        for (int i = count(gen); i > 0; --i) {
            r.m_points.push_back(TLatLon(la, lo));
            const double d = i % 7 == 3 ? 0.0 : step(gen);
            heading += turn(gen);
            la += d * std::cos(heading) / kR / kDeg;
            lo += d * std::sin(heading) / (kR * c) / kDeg;
        }
        const double reach = k % 3 == 0 ? 3000 : k % 3 == 1 ? 100 : 0;
        const TLatLon& at = r.m_points[k % r.m_points.size()];
        const TLatLon pos =
            TLatLon(at.m_lat + reach * off(gen) / kR / kDeg, at.m_lon + reach * off(gen) / (kR * c) / kDeg).toRad();
        const float d = r.DistToPoint(pos);
        float least = FLT_MAX;
        for (size_t i = 0; i + 1 < r.m_points.size(); ++i)
            least = std::min(least, pos.DistanceToSegment(r.m_points[i].toRad(), r.m_points[i + 1].toRad()));
        ASSERT_EQ(d, least) << k;
    }
    EXPECT_EQ(TLink().DistanceToPoint(Pos(0)), FLT_MAX);
}

// Connected links' shapes by id, with the number of times each was asked for.
struct Shapes {
    std::map<uint64, std::vector<TMetres>> shapes;
    std::map<uint64, int> calls;

    TLink::TGeometryGetter Getter()
    {
        return [this](unsigned long id, pz::vector<TLatLon>& points) {
            ++calls[id];
            for (const TMetres& m : shapes[id])
                points.push_back(At(m.north, m.east));
        };
    }
};

std::vector<uint64> Std(const pz::vector<uint64>& v) { return std::vector<uint64>(v.begin(), v.end()); }

TEST_F(LinkTest, ConnectedLinksLeftToRightAroundEachNode)
{
    // The link runs north from 0 to 100 m.
    Shapes s;
    // At the end node (100 m north): leaving west, north and east, some stored towards the node.
    s.shapes[30] = {{100, 0}, {105, -40}};
    s.shapes[10] = {{160, 2}, {100, 0}};
    s.shapes[20] = {{130, 40}, {100, 0}};
    s.shapes[40] = {{100, 0}, {140, 30}};
    // At the start node, leaving it southwards means east is to the left.
    s.shapes[7] = {{0, 0}, {-5, 30}};
    s.shapes[8] = {{-20, -30}, {0, 0}};
    s.shapes[9] = {{0, 0}, {-40, 1}};

    TLink l = Link({{0, 0}, {60, 0}, {100, 0}}, 3, 0, {8, 9, 7}, {20, 40, 10, 30});
    ASSERT_TRUE(l.ArrangeDBConnectedLinks(s.Getter()));
    EXPECT_EQ(Std(l.m_endLinks), (std::vector<uint64>{30, 10, 40, 20}));
    EXPECT_EQ(Std(l.m_startLinks), (std::vector<uint64>{7, 9, 8}));
    for (uint64 id : {7, 8, 9, 10, 20, 30, 40})
        EXPECT_EQ(s.calls[id], 1) << id;

    // A shape that cannot be fetched counts as straight on; a single id is not looked at.
    Shapes t;
    t.shapes[30] = s.shapes[30];
    t.shapes[20] = s.shapes[20];
    TLink m = Link({{0, 0}, {100, 0}}, 3, 0, {5}, {20, 99, 30});
    ASSERT_TRUE(m.ArrangeDBConnectedLinks(t.Getter()));
    EXPECT_EQ(Std(m.m_endLinks), (std::vector<uint64>{30, 99, 20}));
    EXPECT_EQ(Std(m.m_startLinks), (std::vector<uint64>{5}));
    EXPECT_EQ(t.calls.count(5), 0u);

    // Below two points nothing changes and nothing is fetched.
    Shapes u;
    u.shapes = s.shapes;
    TLink one = Link({{0, 0}}, 3, 0, {8, 7}, {20, 30});
    EXPECT_FALSE(one.ArrangeDBConnectedLinks(u.Getter()));
    EXPECT_EQ(Std(one.m_startLinks), (std::vector<uint64>{8, 7}));
    EXPECT_EQ(Std(one.m_endLinks), (std::vector<uint64>{20, 30}));
    EXPECT_TRUE(u.calls.empty());
}

TEST_F(LinkTest, ProgressIntoTheNextLink)
{
    // This link runs north from 0 to 100 m.
    const TLink here = Link({{0, 0}, {100, 0}});
    struct Row {
        const char* name;
        TMetres a, b;
        uint8 oneWay;
        bool atEnd, can;
    };
    const Row rows[] = {
        {"one-way entered at its first point", {100, 0}, {200, 0}, 1, true, true},
        {"one-way entered at its last point", {200, 0}, {100, 0}, 1, true, false},
        {"against-one-way entered at its first point", {100, 0}, {200, 0}, 2, true, false},
        {"against-one-way entered at its last point", {200, 0}, {100, 0}, 2, true, true},
        {"two-way either way", {200, 0}, {100, 0}, 0, true, true},
        {"two-way the other way", {100, 0}, {200, 0}, 0, true, true},
        {"from the first point", {0, 0}, {-100, 0}, 1, false, true},
        {"from the first point into its end", {-100, 0}, {0, 0}, 1, false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(here.CanProgress(Shared(Link({r.a, r.b}, 3, r.oneWay)), r.atEnd), r.can) << r.name;
    EXPECT_FALSE(here.CanProgress(Shared(TLink()), true));
}

TEST_F(LinkTest, ContinuationByRoadTypeAndOneWay)
{
    struct Row {
        const char* name;
        uint8 typeA, oneWayA;
        TMetres a0, a1;
        uint8 typeB, oneWayB;
        TMetres b0, b1;
        bool can;
    };
    const TMetres o{0, 0}, n{100, 0}, nn{200, 0};
    const Row rows[] = {
        {"motorway and its ramp", 1, 0, o, n, 9, 0, n, nn, true},
        {"ramp and its motorway", 9, 0, o, n, 1, 0, n, nn, true},
        {"types 8 apart above 4", 5, 0, o, n, 13, 0, n, nn, false},
        {"neighbouring types", 3, 0, o, n, 4, 0, n, nn, true},
        {"types 2 apart", 3, 0, o, n, 5, 0, n, nn, false},
        {"one-ways in line", 3, 1, o, n, 3, 1, n, nn, true},
        {"one-ways in line against the geometry", 3, 2, n, o, 3, 2, nn, n, true},
        {"one-ways head-on", 3, 1, o, n, 3, 1, nn, n, false},
        {"one-ways from one point", 3, 1, n, o, 3, 1, n, nn, false},
        {"head-on against the geometry", 3, 2, n, o, 3, 1, nn, n, false},
        {"a two-way and a one-way head-on", 3, 0, o, n, 3, 1, nn, n, true},
        {"a one-way and a two-way head-on", 3, 1, o, n, 3, 0, nn, n, true},
    };
    for (const Row& r : rows) {
        const TLink a = Link({r.a0, r.a1}, r.typeA, r.oneWayA);
        EXPECT_EQ(a.CanContinueWith(Shared(Link({r.b0, r.b1}, r.typeB, r.oneWayB))), r.can) << r.name;
    }
    EXPECT_FALSE(Link({o, n}).CanContinueWith(Shared(Link({n}))));
}

TEST_F(LinkTest, ExitSideAndRampCounterparts)
{
    // The node at 100 m north; this link continues north beyond it.
    const TLatLon node = Pos(100);
    struct Row {
        const char* name;
        TLink self, other;
        float right;
    };
    const Row rows[] = {
        {"east", Link({{100, 0}, {200, 0}}), Link({{100, 0}, {110, 40}}), 1.0f},
        {"west", Link({{100, 0}, {200, 0}}), Link({{100, 0}, {110, -40}}), 0.0f},
        // Links stored towards the node use the point before their last.
        {"east, both towards the node", Link({{200, 0}, {150, 0}, {100, 0}}), Link({{110, 40}, {100, 0}}), 1.0f},
        {"west, both towards the node", Link({{200, 0}, {150, 0}, {100, 0}}), Link({{110, -40}, {100, 0}}), 0.0f},
        // 4 cm from the node is at the node.
        {"east, 4 cm off", Link({{100.04, 0}, {200, 0}}), Link({{100, 0.03}, {110, 40}}), 1.0f},
        {"back west", Link({{100, 0}, {200, 0}}), Link({{100, 0}, {50, -1}}), 0.0f},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.self.IsExitOnRight(r.other, node), r.right) << r.name;

    struct Pair {
        uint8 a, b;
        bool counterpart;
    };
    for (const Pair& p : {Pair{1, 9, true}, Pair{9, 1, true}, Pair{4, 12, true}, Pair{0, 8, true},
                          Pair{5, 13, false}, Pair{3, 3, false}, Pair{0, 7, false}, Pair{2, 11, false}}) {
        TLink a;
        a.m_roadType = p.a;
        TLink b;
        b.m_roadType = p.b;
        EXPECT_EQ(a.OneLinkOneRamp(Shared(b)), p.counterpart) << int(p.a) << " " << int(p.b);
    }
}

} // namespace LinkGeometry_test
} // namespace

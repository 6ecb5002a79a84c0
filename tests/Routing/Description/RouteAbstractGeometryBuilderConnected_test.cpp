// The connected street of a manoeuvre over small junctions written by the routing map writer: the
// entry "in" runs north to (0, 0), the route goes on north by "out", and the other links there
// compete; the winner is followed through one-way connectors to the angle where it leaves.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGBuilderMapFixture.h"
#include "support/AGJunctionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderConnected_test {

using qortest::Joined;
using qortest::Legs;
using qortest::TAGMapLink;

constexpr double kNone = 2147483647.0;
const std::string kOneWay = "\"oneWay\": 1, ";
// A link attribute bit that the builder's mode mask below makes "no access".
constexpr uint16 kCarAccessBit = 0x20;
const std::string kNoCarAccess = "\"attributes\": 32, ";

class ConnectedTest : public qortest::TAGBuilderMapTest<> {
protected:
    struct TResult {
        bool ok;
        double angle;
        uint32 distance;
        TManoeuvreDescriptor descriptor;
    };
    // The manoeuvre at the end of "in" with "out" next.
    TResult Run()
    {
        AddLink("in");
        AddLink("out");
        TResult r{false, 0.0, 50, TManoeuvreDescriptor()};
        r.ok = m_builder->ProcessConnectedManoeuvre(r.angle, r.distance, m_route->GetRCData()->m_links.begin(),
                                                    Id("out"), r.descriptor);
        return r;
    }
    // A fresh map and builder for the next case of a table.
    void Reopen(const std::vector<TAGMapLink>& links)
    {
        m_builder.reset();
        m_linkDD.reset();
        m_route.reset();
        m_tools.reset();
        m_map.reset();
        Open(links);
    }
    // A fresh map whose named links lie in a tile absent from the store.
    void ReopenWithout(const std::vector<TAGMapLink>& links, const std::vector<std::string>& absentNames)
    {
        Close();
        std::vector<TAGMapLink> present, absent;
        for (const TAGMapLink& l : links)
            (std::find(absentNames.begin(), absentNames.end(), l.name) != absentNames.end() ? absent : present)
                .push_back(l);
        m_map = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(qortest::AGTwoTileJson(present, absent))) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
        m_route = pz::make_shared<CBaseRoute>(uint8(0), 0);
        m_waypoints = pz::make_shared<CRouteWaypointData>();
        m_builder = std::make_unique<CAGBuilder>(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(),
                                                 nullptr, m_linkDD.get());
    }
    std::vector<std::string> Names(const TAGBLinkInfo::list& links) const
    {
        std::vector<std::string> out;
        for (const TAGBLinkInfo& l : links)
            for (const char* name : {"a", "b", "c1", "c2", "c3", "c4", "nw", "e", "w", "p", "q"})
                if (Id(name) != 0 && Id(name) == l.m_attributes.m_uuid)
                    out.push_back(name);
        return out;
    }
};

// "in" and "out" meeting the given links at (0, 0).
std::vector<TAGMapLink> Junction(std::vector<TAGMapLink> others)
{
    std::vector<std::string> at = {"out"};
    for (const TAGMapLink& l : others)
        at.push_back(l.name);
    std::vector<TAGMapLink> links = {{"in", {{0, -100}, {0, 0}}, {}, at, ""}};
    at[0] = "in";
    links.push_back({"out", {{0, 0}, {0, 100}}, at, {}, ""});
    for (TAGMapLink& l : others) {
        std::vector<std::string>& ends = l.metres.front() == std::make_pair(0.0, 0.0) ? l.start : l.end;
        ends.insert(ends.begin(), {"in", "out"});
        for (const TAGMapLink& o : others)
            if (o.name != l.name)
                ends.push_back(o.name);
        links.push_back(l);
    }
    return links;
}

TEST_F(ConnectedTest, ResetWithoutNextLink)
{
    Open(Junction({{"e", {{0, 0}, {80, 0}}, {}, {}, ""}}));
    AddLink("in");
    TManoeuvreDescriptor d;
    d.outLink.m_attributes.m_uuid = 7;
    d.outLink.m_dRawAngle = d.outLink.m_dTurnAngle = 33.0;
    d.outLinkFollows = false;
    d.connectedLinks.resize(3);
    d.position = 9;
    double angle = 12.0;
    uint32 distance = 50;
    ASSERT_TRUE(m_builder->ProcessConnectedManoeuvre(angle, distance, m_route->GetRCData()->m_links.begin(),
                                                     ~uint64(0), d));
    EXPECT_EQ(angle, kNone);
    EXPECT_EQ(distance, 0u);
    EXPECT_EQ(d.outLink.m_attributes.m_uuid, ~uint64(0));
    EXPECT_EQ(d.outLink.m_dRawAngle, 0.0);
    EXPECT_EQ(d.outLink.m_dTurnAngle, 0.0);
    EXPECT_TRUE(d.outLinkFollows);
    EXPECT_TRUE(d.connectedLinks.empty());
    EXPECT_EQ(d.position, 0);
}

// Which alternative of the first junction is followed: only a single candidate is, and a no-entry
// link is left out only where exactly one alternative is enterable.
TEST_F(ConnectedTest, FirstJunctionCandidates)
{
    const TAGMapLink east{"e", {{0, 0}, {80, 0}}, {}, {}, ""};
    const TAGMapLink west{"w", {{0, 0}, {-80, 0}}, {}, {}, ""};
    const TAGMapLink westNoEntry{"w", {{-80, 0}, {0, 0}}, {}, {}, kOneWay};
    const TAGMapLink westNoAccess{"w", {{0, 0}, {-80, 0}}, {}, {}, kNoCarAccess};
    struct TCase {
        const char* what;
        std::vector<TAGMapLink> others;
        std::vector<std::string> connected;
    } cases[] = {
        {"a single side street is followed", {east}, {"e"}},
        {"two open side streets: nothing followed", {east, west}, {}},
        {"no-entry beside the only enterable one is excluded", {east, westNoEntry}, {"e"}},
        {"a no-entry link alone still competes", {westNoEntry}, {"w"}},
        {"a link without access does not compete", {east, westNoAccess}, {"e"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen(Junction(c.others));
        m_builder->m_nModeAccessMask = kCarAccessBit;
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Names(r.descriptor.connectedLinks), c.connected);
        EXPECT_EQ(r.distance, 0u);
        for (const TAGBLinkInfo& l : r.descriptor.connectedLinks)
            EXPECT_FALSE(l.m_attributes.m_bManoeuvre);
        EXPECT_EQ(r.angle == kNone, c.connected.empty());
    }
}

// A connector "c1" 14 degrees right of north, 21 m, then "c2" leaving at 70 degrees, and branches
// at the bend (5, 20) running to or from the given point.
std::vector<TAGMapLink> Bend(bool connectorOneWay, const std::vector<TAGMapLink>& branches)
{
    std::vector<std::string> atBend = {"c2"};
    for (const TAGMapLink& b : branches)
        atBend.push_back(b.name);
    std::vector<TAGMapLink> links = Junction({{"c1", {{0, 0}, {5, 20}}, {}, atBend, connectorOneWay ? kOneWay : ""}});
    atBend[0] = "c1";
    links.push_back({"c2", {{5, 20}, {61.4, 40.5}}, atBend, {}, kOneWay});
    for (TAGMapLink b : branches) {
        for (const std::string& n : atBend)
            if (n != b.name)
                (b.metres.front() == std::make_pair(5.0, 20.0) ? b.start : b.end).push_back(n);
        links.push_back(b);
    }
    return links;
}

// "nw", a no-entry link coming in from the north-west at the bend, is what tells the bend from a
// curve.
std::vector<TAGMapLink> Bend(bool connectorOneWay, bool branch)
{
    if (!branch)
        return Bend(connectorOneWay, std::vector<TAGMapLink>{});
    return Bend(connectorOneWay, {{"nw", {{-15, 54.6}, {5, 20}}, {}, {}, kOneWay}});
}

TEST_F(ConnectedTest, MeasuredAtTheBend)
{
    struct TCase {
        const char* what;
        bool connectorOneWay, branch;
        bool stored;
        double turnAngle;
        uint32 distance;
    } cases[] = {
        {"the bend's angle enters with the manoeuvre flag", true, true, true, 70.0, 21},
        {"no branch at the bend: the first link unchanged", true, false, false, 14.0, 21},
        {"a two-way first link is not followed further", false, true, false, 14.0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen(Bend(c.connectorOneWay, c.branch));
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        const TAGBLinkInfo& first = r.descriptor.connectedLinks[0];
        EXPECT_EQ(first.m_attributes.m_bManoeuvre, c.stored);
        EXPECT_NEAR(first.m_dTurnAngle, c.turnAngle, 1.0);
        EXPECT_EQ(r.distance, c.distance);
        EXPECT_NEAR(r.angle, c.connectorOneWay ? 70.0 : 14.0, 1.0);
    }
}

// A straight chain of one-way connectors of the given lengths: it is followed while the length
// walked stays within the 50 m budget.
TEST_F(ConnectedTest, FollowStopsAtTheBudget)
{
    struct TCase {
        std::vector<double> lengths;
        uint32 distance;
    } cases[] = {
        {{21, 30, 30}, 21},
        {{21, 20, 30, 30}, 41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.distance);
        const double dx = std::sin(14.0 * M_PI / 180.0), dy = std::cos(14.0 * M_PI / 180.0);
        std::vector<TAGMapLink> chain;
        double x = 0.0, y = 0.0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            const std::string name = "c" + std::to_string(i + 1);
            TAGMapLink l{name, {{x, y}, {x + c.lengths[i] * dx, y + c.lengths[i] * dy}}, {}, {}, kOneWay};
            if (i > 0)
                l.start = {"c" + std::to_string(i)};
            if (i + 1 < c.lengths.size())
                l.end = {"c" + std::to_string(i + 2)};
            x = l.metres.back().first;
            y = l.metres.back().second;
            chain.push_back(l);
        }
        std::vector<TAGMapLink> links = Junction({chain[0]});
        links.insert(links.end(), chain.begin() + 1, chain.end());
        Reopen(links);
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.distance);
        // Straight on: nothing to measure, the first connector enters unchanged.
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        EXPECT_FALSE(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre);
    }
}

// Branches at the bend of the connector, which is measured at 70 degrees in each case: a no-entry
// branch counts as open there and lets the bend's angle be stored; one of a tile not in the store
// is left out; one without access neither competes (it would take over, as a two-way branch 30
// degrees left does) nor counts as open, and the connector enters unchanged.
TEST_F(ConnectedTest, LaterJunctionBranches)
{
    const TAGMapLink noEntry{"nw", {{-15, 54.6}, {5, 20}}, {}, {}, kOneWay};
    const TAGMapLink noAccess{"nw", {{5, 20}, {-15, 54.6}}, {}, {}, kNoCarAccess};
    const TAGMapLink elsewhere{"far", {{5, 20}, {40, 20}}, {}, {}, ""};
    struct TCase {
        const char* what;
        std::vector<TAGMapLink> branches;
        std::vector<std::string> absent;
        bool stored;
    } const cases[] = {
        {"a no-entry branch tells the bend", {noEntry}, {}, true},
        {"a branch of a tile not in the store is skipped", {noEntry, elsewhere}, {"far"}, true},
        {"a branch without access", {noAccess}, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReopenWithout(Bend(true, c.branches), c.absent);
        m_builder->m_nModeAccessMask = kCarAccessBit;
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        EXPECT_EQ(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre, c.stored);
        EXPECT_NEAR(r.descriptor.connectedLinks[0].m_dTurnAngle, c.stored ? 70.0 : 14.0, 1.0);
        EXPECT_NEAR(r.angle, 70.0, 1.0);
    }
}

// A side street of a tile that is not in the store fails the first junction's survey.
TEST_F(ConnectedTest, AnUnreadableFirstJunctionFails)
{
    ReopenWithout(Junction({{"e", {{0, 0}, {80, 0}}, {}, {}, ""}, {"far", {{0, 0}, {-80, 0}}, {}, {}, ""}}), {"far"});
    EXPECT_FALSE(Run().ok);
}

// Behind a no-entry candidate w (one-way towards the junction, 20 m), the one-way links at its far
// end count the other way round: p, leaving there, is excluded and q, coming in, is the candidate.
TEST_F(ConnectedTest, NoEntryInvertsBehindANoEntryCandidate)
{
    std::vector<TAGMapLink> links = Junction({{"w", {{-20, 0}, {0, 0}}, {"p", "q"}, {}, kOneWay}});
    links.push_back({"p", {{-20, 0}, {-62.4, -42.4}}, {"w", "q"}, {}, kOneWay});
    links.push_back({"q", {{-62.4, 42.4}, {-20, 0}}, {}, {"w", "p"}, kOneWay});
    Reopen(links);
    const TResult r = Run();
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.angle, -90.0, 1.0);
    EXPECT_EQ(r.distance, 20u);
    ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"w"});
    EXPECT_FALSE(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre);
}

// Two branches a and b (in record order, 60 m) at the far end of the one-way connector c1 (14
// degrees right, 21 m; 14 left where both branches turn left): which is best there, and how the
// connected angle follows it. A best that turns the other way or runs straight leaves the angle
// at the connector's 14 degrees.
TEST_F(ConnectedTest, BestChoiceAndAngleUpdateAtTheBend)
{
    const std::string ramp = "\"masterValue\": 2, ", oneWayRamp = "\"oneWay\": 1, \"masterValue\": 2, ";
    const std::string joined = "\"masterValue\": 16, ";
    struct TBranch {
        double heading;
        std::string extra;
    };
    struct TCase {
        const char* what;
        std::string connector;
        TBranch a, b;
        double angle;
    } const cases[] = {
        {"both on the reference's side: the straighter one is best", kOneWay, {70, ""}, {40, ""}, 40},
        {"both on the reference's side: a wider one is not", kOneWay, {70, ""}, {80, ""}, 70},
        {"the best 30 degrees the other way: one on the reference's side takes over", kOneWay, {-30, ""}, {60, ""},
         60},
        {"the best within 22.5 degrees the other way: a wide one does not take over", kOneWay, {-10, ""}, {60, ""},
         14},
        {"the other way within 45 degrees of straight takes over from a wide best", kOneWay, {70, ""}, {-30, ""}, 14},
        {"the other way 60 degrees off does not", kOneWay, {70, ""}, {-60, ""}, 70},
        {"a straight candidate is best", kOneWay, {70, ""}, {0, ""}, 14},
        {"a straight best stays", kOneWay, {0, ""}, {70, ""}, 14},
        {"left of the reference: the left rule takes the straighter one", kOneWay, {-70, ""}, {-40, ""}, -40},
        {"a second joined candidate finishes before the angle moves", kOneWay, {70, joined}, {40, joined}, 14},
        {"one joined candidate does not", kOneWay, {70, joined}, {40, ""}, 40},
        {"ramp on ramp, the best below the side reference: finished", oneWayRamp, {12, ramp}, {8, ramp}, 14},
        {"ramps from a connector that is no ramp: the angle is the best's", kOneWay, {12, ramp}, {8, ramp}, 8},
        {"ramp on ramp above the side reference: the angle is the best's", oneWayRamp, {70, ramp}, {40, ramp}, 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool left = c.a.heading < 0 && c.b.heading < 0;
        const TAGMapLink c1 = Legs("c1", {0, 0}, {{left ? -14 : 14, 20.6}}, c.connector);
        Reopen(Joined({{"in", {{0, -100}, {0, 0}}, {}, {}, ""},
                       Legs("out", {0, 0}, {{0, 100}}),
                       c1,
                       Legs("a", c1.metres.back(), {{c.a.heading, 60}}, c.a.extra),
                       Legs("b", c1.metres.back(), {{c.b.heading, 60}}, c.b.extra)}));
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.angle, c.angle, 1.0);
        EXPECT_EQ(r.distance, 0u);
        // Two candidates at the bend: the connector enters unchanged.
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        EXPECT_FALSE(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre);
        EXPECT_NEAR(r.descriptor.connectedLinks[0].m_dTurnAngle, left ? -14.0 : 14.0, 1.0);
    }
}

// The bend mirrored to the left: the ramp check keeps the no-entry branch's pair on the left as
// well, and -70 degrees is stored.
TEST_F(ConnectedTest, MeasuredAtALeftBend)
{
    std::vector<TAGMapLink> links = Bend(true, true);
    for (TAGMapLink& l : links)
        for (auto& p : l.metres)
            p.first = -p.first;
    Reopen(links);
    const TResult r = Run();
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.angle, -70.0, 1.0);
    ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
    EXPECT_TRUE(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre);
    EXPECT_NEAR(r.descriptor.connectedLinks[0].m_dTurnAngle, -70.0, 1.0);
    EXPECT_EQ(r.distance, 21u);
}

// When the bend's angle is stored: the one-way connector c1 (21 m) turns to c2 at 70 degrees where
// the no-entry nw comes in, the route leaves by out. Not stored, the connector enters as it is.
TEST_F(ConnectedTest, WhenTheBendIsStored)
{
    struct TCase {
        const char* what;
        double out, connector;
        bool stored;
    } const cases[] = {
        {"straight on past a connector of 14 degrees", 0, 14, true},
        {"the route turns 80 degrees, wider than the bend", 80, 14, false},
        {"the route turns 60 degrees, less than the bend", 60, 14, true},
        {"a connector of 62 degrees: the bend adds less than 10", 0, 62, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TAGMapLink c1 = Legs("c1", {0, 0}, {{c.connector, 20.6}}, kOneWay);
        const qortest::TMetres bend = c1.metres.back();
        Reopen(Joined({{"in", {{0, -100}, {0, 0}}, {}, {}, ""},
                       Legs("out", {0, 0}, {{c.out, 100}}),
                       c1,
                       Legs("c2", bend, {{70, 60}}, kOneWay),
                       {"nw", {qortest::Toward(bend, -30, 40), bend}, {}, {}, kOneWay}}));
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        const TAGBLinkInfo& first = r.descriptor.connectedLinks[0];
        EXPECT_EQ(first.m_attributes.m_bManoeuvre, c.stored);
        EXPECT_NEAR(first.m_dTurnAngle, c.stored ? 70.0 : c.connector, 1.0);
    }
}

// The side flip, with the one-way connector c1 (21 m, starting 14 degrees right) and c2, the only
// link at its far end: a c2 turning the other way within 45 degrees of where c1 ends makes it the
// side, one turning off c1's own line only sets the straight flag and leaves the angle at c1's;
// one of more than 135 degrees takes the side's sign.
TEST_F(ConnectedTest, SideFlip)
{
    struct TCase {
        const char* what;
        std::vector<std::pair<double, double>> connector;
        double next;
        double angle;
    } const cases[] = {
        {"c1 curving to -40, c2 at -60: the side flips", {{14, 10}, {-40, 12}}, -60, -60},
        {"a straight c1, c2 at -60: straight", {{14, 21}}, -60, 14},
        {"a straight c1, c2 at -20: straight", {{14, 21}}, -20, 14},
        {"a straight c1, c2 at -150: taken to the right", {{14, 21}}, -150, 150},
        {"a straight c1, c2 at 60: the same side", {{14, 21}}, 60, 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TAGMapLink c1 = Legs("c1", {0, 0}, c.connector, kOneWay);
        Reopen(Joined({{"in", {{0, -100}, {0, 0}}, {}, {}, ""},
                       Legs("out", {0, 0}, {{0, 100}}),
                       c1,
                       Legs("c2", c1.metres.back(), {{c.next, 60}}, kOneWay)}));
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.angle, c.angle, 1.0);
        EXPECT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
    }
}

// A chain of one-way connectors 14 degrees right of the entry, whose end leads into e (one-way,
// at the given angle) where the no-entry nw may come in from the north-west: the chain is
// followed through, and the first connector stores e's angle when the branch's pair lies within
// 90 degrees of it.
TEST_F(ConnectedTest, AChainOfConnectors)
{
    struct TCase {
        const char* what;
        std::vector<double> lengths;
        double bend;
        bool branch;
        bool stored;
        uint32 distance;
    } const cases[] = {
        {"two connectors, then 70 degrees beside a no-entry branch: stored", {12, 12}, 70, true, true, 24},
        {"three connectors of 8 m", {8, 8, 8}, 70, true, true, 24},
        {"no branch at the end: unchanged", {12, 12}, 70, false, false, 24},
        {"30 degrees, the branch 120 degrees off it: unchanged", {12, 12}, 30, true, false, 24},
        {"20 and 20 m", {20, 20}, 70, true, true, 40},
        {"30 and 20 m: past 26 m with one open link the follow goes on to 50", {30, 20}, 70, true, true, 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TAGMapLink> links = {{"in", {{0, -100}, {0, 0}}, {}, {}, ""}, Legs("out", {0, 0}, {{0, 100}})};
        qortest::TMetres at{0, 0};
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            links.push_back(Legs("c" + std::to_string(i + 1), at, {{14, c.lengths[i]}}, kOneWay));
            at = links.back().metres.back();
        }
        links.push_back(Legs("e", at, {{c.bend, 60}}, kOneWay));
        if (c.branch)
            links.push_back({"nw", {qortest::Toward(at, -30, 40), at}, {}, {}, kOneWay});
        Reopen(Joined(links));
        const TResult r = Run();
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.angle, c.bend, 1.0);
        EXPECT_EQ(r.distance, c.distance);
        ASSERT_EQ(Names(r.descriptor.connectedLinks), std::vector<std::string>{"c1"});
        EXPECT_EQ(r.descriptor.connectedLinks[0].m_attributes.m_bManoeuvre, c.stored);
        EXPECT_NEAR(r.descriptor.connectedLinks[0].m_dTurnAngle, c.stored ? c.bend : 14.0, 1.0);
    }
}

} // namespace RouteAbstractGeometryBuilderConnected_test
} // namespace

// The forward walk of a manoeuvre over small junctions written by the routing map writer: the
// out link, the connected links, the returned position and the walked length.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGBuilderMapFixture.h"
#include "support/AGJunctionFixtures.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderForward_test {

using qortest::Joined;
using qortest::Legs;
using qortest::TAGMapLink;

constexpr int kOneWayBits = 0x1800; // the drawing attributes' one-way bits
const std::string kOneWay = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kOneWayBits) + ", ";

class ForwardTest : public qortest::TAGBuilderMapTest<> {
protected:
    struct TResult {
        bool ok = false;
        uint32 distance = 0;
        int64 position = -1;
        TManoeuvreDescriptor descriptor;
        double angle = 0.0;
    };
    // Walks from the route link at index entry.
    TResult Walk(size_t entry = 0, uint32 budget = 50)
    {
        TResult r;
        r.distance = budget;
        CAGBuilder::TLinkIter it = m_route->GetRCData()->m_links.begin() + int64(entry);
        r.ok = m_builder->ProcessForwardManoeuvre(r.angle, r.distance, it, r.descriptor);
        r.position = int64(it - m_route->GetRCData()->m_links.begin());
        return r;
    }
    std::vector<std::string> Connected(const TResult& r) const
    {
        std::vector<std::string> names;
        for (const TAGBLinkInfo& e : r.descriptor.connectedLinks)
            for (const char* n : {"a", "b", "c", "e", "w", "n", "s", "ramp", "other", "x", "m", "l", "r"})
                if (m_map->Id(n) == e.m_attributes.m_uuid)
                    names.push_back(n);
        return names;
    }
    // The route of the named links, in order.
    void Route(const std::vector<std::string>& names)
    {
        for (const std::string& n : names)
            AddLink(n);
    }
};

const std::string kRampFlag = "\"masterValue\": 2, ";
const std::string kOneWayMultiply = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kOneWayBits | 0x20) + ", ";

TEST_F(ForwardTest, ATurnAtAPlainJunctionLeavesByTheNextLinkAndListsTheOtherStreet)
{
    // a northwards, then b eastwards; c carries straight on.
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"b", "c"}, ""},
          {"b", {{0, 0}, {100, 0}}, {"a", "c"}, {}, ""},
          {"c", {{0, 0}, {0, 100}}, {"a", "b"}, {}, ""}});
    AddLink("a");
    AddLink("b");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("b"));
    EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, 90.0, 1.0);
    EXPECT_EQ(Connected(r), std::vector<std::string>{"c"});
    EXPECT_EQ(r.position, 0); // nothing absorbed: back at the entry link
    EXPECT_EQ(r.distance, 0u);
}

TEST_F(ForwardTest, ConnectedLinksOfAnotherAccessFlag23ThanTheOutLinkAreDropped)
{
    // A crossing: the route turns right into b; c (straight on) has access flag 23, w not.
    const std::string flag23 = "\"secondAttributes\": 128, ";
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"b", "c", "w"}, ""},
          {"b", {{0, 0}, {100, 0}}, {"a", "c", "w"}, {}, ""},
          {"c", {{0, 0}, {0, 100}}, {"a", "b", "w"}, {}, flag23},
          {"w", {{0, 0}, {-100, 0}}, {"a", "b", "c"}, {}, ""}});
    AddLink("a");
    AddLink("b");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("b"));
    EXPECT_EQ(Connected(r), std::vector<std::string>{"w"});
}

TEST_F(ForwardTest, TheLastRouteLinkHasNoOutLink)
{
    Open({{"a", {{0, -100}, {0, 0}}, {}, {}, ""}});
    AddLink("a");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.descriptor.outLink.m_attributes.IsValid());
    EXPECT_TRUE(r.descriptor.connectedLinks.empty());
    EXPECT_EQ(r.distance, 0u);
}

TEST_F(ForwardTest, AnInvalidEntryLinkFailsTheRead)
{
    Open({{"a", {{0, -100}, {0, 0}}, {}, {}, ""}});
    AddLink("");
    AddLink("a");
    EXPECT_FALSE(Walk().ok);
}

TEST_F(ForwardTest, FromAOneWayLinkAmongOneWayAlternativesTheTwoWayExitIsARamp)
{
    // The one-way a ends where the one-way "other" leaves north-west; the route takes the
    // two-way "ramp" north-east.
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"ramp", "other"}, kOneWay},
          {"ramp", {{0, 0}, {70, 70}}, {"a", "other"}, {}, ""},
          {"other", {{0, 0}, {-70, 70}}, {"a", "ramp"}, {}, kOneWay}});
    AddLink("a");
    AddLink("ramp");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("ramp"));
    EXPECT_TRUE(r.descriptor.outLink.m_attributes.m_bRamp);
    EXPECT_EQ(Connected(r), std::vector<std::string>{"other"});
}

// A short link s straight on after a junction with one side street e, then a junction with a
// side street w: the overlap rule absorbs s only when it is shorter than the overlap distance.
TEST_F(ForwardTest, AShortStepLinkIsAbsorbedWithinTheOverlapDistance)
{
    struct TCase {
        const char* what;
        int mode;
        double length;
        uint32 walked;
    } const cases[] = {
        {"car, 4 m", 0, 4, 4},
        {"car, 14 m", 0, 14, 0},
        {"pedestrian, 14 m", 2, 14, 14},
        {"pedestrian, 20 m", 2, 20, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double l = c.length;
        Open({{"a", {{0, -100}, {0, 0}}, {}, {"s", "e"}, ""},
              {"e", {{0, 0}, {100, 0}}, {"a", "s"}, {}, ""},
              {"s", {{0, 0}, {0, l}}, {"a", "e"}, {"n", "w"}, ""},
              {"w", {{0, l}, {-100, l}}, {"s", "n"}, {}, ""},
              {"n", {{0, l}, {0, l + 100}}, {"s", "w"}, {}, ""}});
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        AddLink("a");
        AddLink("s");
        AddLink("n");
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.walked);
        EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("s"));
        // The rejected walk keeps only the first junction's alternatives.
        EXPECT_EQ(Connected(r), std::vector<std::string>{"e"});
        EXPECT_EQ(r.position, 0);
        Close();
    }
}

// A 4 m link s at 30 degrees to the right is taken as the step link; the side street w leaves
// both of its junctions and is listed once, x at the second junction is listed too, and the walk
// leaves by n, the link after s.
TEST_F(ForwardTest, AnAlternativeMetAtTwoJunctionsIsListedOnce)
{
    const TAGMapLink s = Legs("s", {0, 0}, {{30, 4}});
    const qortest::TMetres j2 = s.metres.back();
    Open(Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                 {"e", {{0, 0}, {100, 0}}, {}, {}, ""},
                 s,
                 {"w", {{0, 0}, {-3, 2}, j2}, {}, {}, ""},
                 Legs("x", j2, {{90, 100}}),
                 Legs("n", j2, {{0, 100}})}));
    Route({"a", "s", "n"});
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    std::vector<std::string> connected = Connected(r);
    std::sort(connected.begin(), connected.end());
    EXPECT_EQ(connected, (std::vector<std::string>{"e", "w", "x"}));
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("n"));
    EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, 0.0, 2.0);
    EXPECT_EQ(r.position, 1);
    EXPECT_EQ(r.distance, 4u);
}

// A one-way ramp r1, r2, r3, r4 of 20 m links bending right away from a side street 60 degrees to
// the left; beyond the 50 m budget nothing is absorbed, and the walk steps back one link when the
// last link bends by less than 10 degrees.
TEST_F(ForwardTest, TheWalkStaysWithinTheBudget)
{
    struct TCase {
        const char* what;
        double lastHeading;
        const char* out;
        int64 position;
    } const cases[] = {
        {"a 5 degree bend: back one link", 55, "r2", 1},
        {"a 30 degree bend: the position stays", 80, "r3", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TAGMapLink r1 = Legs("r1", {0, 0}, {{20, 20}}, kOneWay);
        const TAGMapLink r2 = Legs("r2", r1.metres.back(), {{50, 20}}, kOneWay);
        const TAGMapLink r3 = Legs("r3", r2.metres.back(), {{c.lastHeading, 20}}, kOneWay);
        Open(Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                     Legs("e", {0, 0}, {{-60, 100}}),
                     r1,
                     r2,
                     r3,
                     Legs("t", r3.metres.back(), {{c.lastHeading, 100}})}));
        Route({"a", "r1", "r2", "r3", "t"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, 40u);
        EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id(c.out));
        EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, c.lastHeading, 3.0);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(Connected(r), std::vector<std::string>{"e"});
        Close();
    }
}

// The same ramp with a link m merging into it where the walked length is 49 or 50 m: only the
// first is listed.
TEST_F(ForwardTest, NoAlternativeIsListedAfter49Metres)
{
    for (const double third : {9.0, 10.0}) {
        SCOPED_TRACE(third);
        const TAGMapLink r1 = Legs("r1", {0, 0}, {{20, 20}}, kOneWay);
        const TAGMapLink r2 = Legs("r2", r1.metres.back(), {{50, 20}}, kOneWay);
        const TAGMapLink r3 = Legs("r3", r2.metres.back(), {{55, third}}, kOneWay);
        const TAGMapLink r4 = Legs("r4", r3.metres.back(), {{55, 20}}, kOneWay);
        const qortest::TMetres j4 = r4.metres.front();
        Open(Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                     Legs("e", {0, 0}, {{-60, 100}}),
                     r1,
                     r2,
                     r3,
                     r4,
                     {"m", {{j4.first + 50, j4.second + 50}, j4}, {}, {}, kOneWay}}));
        Route({"a", "r1", "r2", "r3", "r4"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, uint32(40 + third));
        EXPECT_EQ(Connected(r), third < 10 ? (std::vector<std::string>{"e", "m"}) : std::vector<std::string>{"e"});
        Close();
    }
}

// At a later junction of a ramp, side streets beyond 112.5 degrees are closed for a car and open
// for a pedestrian; two open ones end the walk there.
TEST_F(ForwardTest, LaterAlternativesOpenByMode)
{
    struct TCase {
        const char* what;
        int mode;
        std::vector<double> sides;
        uint32 distance;
    } const cases[] = {
        {"car, 120 and 150 degrees: both closed", 0, {120, 150}, 40},
        {"pedestrian, the same: both open", 2, {120, 150}, 20},
        {"car, 100 and 150 degrees: one open", 0, {100, 150}, 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        const TAGMapLink r1 = Legs("r1", {0, 0}, {{20, 20}}, kRampFlag);
        const TAGMapLink r2 = Legs("r2", r1.metres.back(), {{25, 20}}, kRampFlag);
        const TAGMapLink r3 = Legs("r3", r2.metres.back(), {{30, 20}}, kRampFlag);
        std::vector<TAGMapLink> links = {{"a", {{0, -100}, {0, 0}}, {}, {}, ""}, Legs("e", {0, 0}, {{-60, 100}}),
                                         r1, r2, r3};
        links.push_back(Legs("l", r2.metres.front(), {{c.sides[0], 80}}));
        links.push_back(Legs("x", r2.metres.front(), {{c.sides[1], 80}}));
        Open(Joined(links));
        Route({"a", "r1", "r2", "r3"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.distance);
        Close();
    }
}

// A one-way multiply link m1 of at most 14 m after a junction with one side street: the walk
// takes the link after it as the step link.
TEST_F(ForwardTest, AShortMultiplyExit)
{
    struct TCase {
        double length;
        const char* out;
        int64 position;
        uint32 distance;
    } const cases[] = {
        {10, "n", 1, 10},
        {14, "n", 1, 14},
        {15, "m1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.length);
        const TAGMapLink m1 = Legs("m1", {0, 0}, {{30, c.length}}, kOneWayMultiply);
        Open(Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                     Legs("e", {0, 0}, {{90, 100}}),
                     m1,
                     Legs("n", m1.metres.back(), {{0, 100}})}));
        Route({"a", "m1", "n"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id(c.out));
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.distance, c.distance);
        Close();
    }
}

// A merge hint (two open alternatives close to a one-way exit, the entry a multiply link) whose
// walk ends at 30 degrees is rejected: the out link is the first exit with its own angle, and the
// side street x met after it is dropped again.
TEST_F(ForwardTest, AMergeHintEndingNearStraightIsRejected)
{
    const TAGMapLink r1 = Legs("r1", {0, 0}, {{30, 20}}, kOneWay);
    Open(Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, "\"masterValue\": 32, "},
                 Legs("l", {0, 0}, {{-20, 100}}),
                 Legs("r", {0, 0}, {{80, 100}}),
                 r1,
                 Legs("x", r1.metres.back(), {{120, 100}}),
                 Legs("n", r1.metres.back(), {{30, 100}})}));
    Route({"a", "r1", "n"});
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("r1"));
    EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, 30.0, 3.0);
    std::vector<std::string> connected = Connected(r);
    std::sort(connected.begin(), connected.end());
    EXPECT_EQ(connected, (std::vector<std::string>{"l", "r"}));
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(r.distance, 20u);
}

// Map reads: a side street in a tile that is not in the store fails the walk without a line of
// its own; an invalid step link ends it normally.
TEST_F(ForwardTest, ReadsThatEndTheWalk)
{
    const std::vector<TAGMapLink> links = Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                                                   {"n", {{0, 0}, {0, 100}}, {}, {}, ""},
                                                   {"far", {{0, 0}, {100, 0}}, {}, {}, ""}});
    m_map = std::make_unique<qortest::RoutingMapTree>();
    ASSERT_TRUE(m_map->OpenJson(qortest::AGTwoTileJson({links[0], links[1]}, {links[2]}))) << m_map->Error();
    m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
    m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
    m_route = pz::make_shared<CBaseRoute>(uint8(0), 0);
    m_waypoints = pz::make_shared<CRouteWaypointData>();
    m_builder = std::make_unique<CAGBuilder>(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), nullptr,
                                             m_linkDD.get());
    Route({"a", "n"});
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Walk().ok);
        EXPECT_TRUE(log.Matching("ProcessConnectedAngle").empty());
    }
    Link(1)->m_uuid = ~uint64(0);
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.descriptor.outLink.m_attributes.IsValid());
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(r.distance, 0u);
}

// The entry a north to (0, 0) with a side street e there, then a one-way chain r1, r2, ... of
// (heading, length) legs and a two-way t going on from its end; m comes into the chain's first
// inner junction; others join where their ends meet.
std::vector<TAGMapLink> Chain(double side, const std::vector<std::pair<double, double>>& legs, bool merge,
                              const std::vector<TAGMapLink>& others = {})
{
    std::vector<TAGMapLink> links = {{"a", {{0, -100}, {0, 0}}, {}, {}, ""}, Legs("e", {0, 0}, {{side, 100}})};
    qortest::TMetres at{0, 0};
    for (size_t i = 0; i < legs.size(); ++i) {
        links.push_back(Legs("r" + std::to_string(i + 1), at, {legs[i]}, kOneWay));
        at = links.back().metres.back();
        if (i == 0 && merge)
            links.push_back({"m", {qortest::Toward(at, legs[0].first - 130, 50), at}, {}, {}, kOneWay});
    }
    links.push_back(Legs("t", at, {{legs.back().first, 100}}));
    links.insert(links.end(), others.begin(), others.end());
    return Joined(links);
}

// Rules of the out-link choice over left-bending chains. With a budget above 50 m the walk sets
// the 50-metre mark at r2 (-60 degrees); a final angle of -170 is turned into -90 there and the
// list is cut to its size at the mark (m, met at r2's junction, goes); at -120 the list is cut
// back and the angle is the mark's, unless the list holds an entry turning 45 to 135 degrees left,
// which makes it the first exit's skip angle. Within 50 m, a turn wider than the widest open
// alternative on its side is rejected.
TEST_F(ForwardTest, TheOutLinkChoice)
{
    struct TCase {
        const char* what;
        double side;
        std::vector<std::pair<double, double>> legs;
        uint32 budget;
        bool leftEntry;
        const char* out;
        double turn;
        int64 position;
        uint32 distance;
        std::vector<std::string> connected;
    } const cases[] = {
        {"50-metre rule: -170 becomes -90", 60, {{-20, 25}, {-60, 30}, {-100, 20}, {-140, 20}, {-170, 20}}, 120, false,
         "r2", -90, 1, 115, {"e"}},
        {"50-metre rule: -120 with a left entry takes the first exit's angle", 60,
         {{-20, 25}, {-60, 30}, {-100, 20}, {-120, 20}}, 120, true, "r2", -20, 1, 95, {"entry", "e", "m"}},
        {"50-metre rule: -120 is cut back to the mark", 60, {{-20, 25}, {-60, 30}, {-100, 20}, {-120, 20}}, 120, false,
         "r2", -60, 1, 95, {"e"}},
        {"-100 beyond the open left street's 60: rejected, the list back to the first junction's", -60,
         {{-20, 20}, {-60, 15}, {-100, 10}}, 50, false, "r1", -20, 0, 45, {"e"}},
        {"-100 without an open left street: accepted", 60, {{-20, 20}, {-60, 15}, {-100, 10}}, 50, false, "t", -100, 3,
         45, {"e", "m"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Chain(c.side, c.legs, true));
        std::vector<std::string> route = {"a"};
        for (size_t i = 0; i < c.legs.size(); ++i)
            route.push_back("r" + std::to_string(i + 1));
        route.push_back("t");
        Route(route);
        // What the connected walk may have left in the descriptor.
        constexpr uint64 kEntryId = 12345;
        TResult r;
        r.distance = c.budget;
        if (c.leftEntry) {
            TAGBLinkInfo e;
            e.m_attributes.m_uuid = kEntryId;
            e.m_dTurnAngle = -90.0;
            r.descriptor.connectedLinks.push_back(e);
        }
        CAGBuilder::TLinkIter it = m_route->GetRCData()->m_links.begin();
        r.ok = m_builder->ProcessForwardManoeuvre(r.angle, r.distance, it, r.descriptor);
        r.position = int64(it - m_route->GetRCData()->m_links.begin());
        ASSERT_TRUE(r.ok);
        const auto name = [this](uint64 id) {
            for (const auto& named : m_map->Tree().linkIds)
                if (named.second == id)
                    return named.first;
            return std::string(id == kEntryId ? "entry" : "?");
        };
        std::vector<std::string> connected;
        for (const TAGBLinkInfo& l : r.descriptor.connectedLinks)
            connected.push_back(name(l.m_attributes.m_uuid));
        EXPECT_EQ(name(r.descriptor.outLink.m_attributes.m_uuid), c.out);
        EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, c.turn, 1.0);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.distance, c.distance);
        EXPECT_EQ(connected, c.connected);
        Close();
    }
}

// The first-junction test, each row naming the rule: a is the entry (with the given extra
// members), x the first exit (20 m, given heading and extras), then the one-way g and the two-way
// t straight on; side streets leave (0, 0), or come in there when no-entry. A walk that the
// first junction ends has walked nothing; one it lets on absorbs x (and g).
TEST_F(ForwardTest, FirstJunctionTest)
{
    const std::string oneWayJoined = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kOneWayBits | 0x10) + ", ";
    struct TSide {
        double heading;
        bool noEntry;
    };
    struct TCase {
        const char* what;
        std::string entry;
        double heading;
        std::string exit;
        std::vector<TSide> sides;
        uint32 walked;
    } const cases[] = {
        {"one open street 60 degrees off a near-straight exit: straight hint", "", 20, kOneWay, {{-60, false}}, 40},
        {"one open street 90 degrees off: no manoeuvre", "", 20, kOneWay, {{-90, false}}, 0},
        {"an exit of 60 degrees from an entry without multiply flag: no manoeuvre", "", 60, kOneWay, {{-60, false}}, 0},
        {"the same from a multiply entry, a street within 45 degrees: merge hint", "\"masterValue\": 32, ", 60, kOneWay,
         {{20, false}}, 40},
        {"blocked by a single no-entry street 30 degrees off: straight single", "", 10, kOneWay, {{-30, true}}, 40},
        {"blocked by a single no-entry street 60 degrees off: no manoeuvre", "", 10, kOneWay, {{-60, true}}, 0},
        {"two open streets beside a one-way exit, neither joined nor multiply: no manoeuvre", "", 30, kOneWay,
         {{-20, false}, {80, false}}, 0},
        {"a joined one-way exit is taken as the step link", "", 20, oneWayJoined, {{-90, false}}, 20},
        {"streets at right angles both sides, the exit joined: perpendicular cross", "", 0, oneWayJoined,
         {{-90, false}, {90, true}}, 40},
        {"the same with an exit not joined: no manoeuvre", "", 0, kOneWay, {{-90, false}, {90, true}}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TAGMapLink> links = {{"a", {{0, -100}, {0, 0}}, {}, {}, c.entry}};
        const TAGMapLink x = Legs("x", {0, 0}, {{c.heading, 20}}, c.exit);
        links.push_back(x);
        links.push_back(Legs("g", x.metres.back(), {{c.heading, 20}}, kOneWay));
        links.push_back(Legs("t", links.back().metres.back(), {{c.heading, 100}}));
        for (size_t i = 0; i < c.sides.size(); ++i) {
            TAGMapLink side = Legs("s" + std::to_string(i), {0, 0}, {{c.sides[i].heading, 80}});
            if (c.sides[i].noEntry) {
                std::swap(side.metres.front(), side.metres.back());
                side.extra = kOneWay;
            }
            links.push_back(side);
        }
        Open(Joined(links));
        Route({"a", "x", "g", "t"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.walked);
        Close();
    }
}

// The later-junction tests, the angle tracking and the continuation test, each row naming the
// rule: after a one-way first exit x (20 degrees, 20 m) that a side street 60 degrees left lets
// on, the step link y (20 m) leads to t; side streets leave x's end. A walk ended at y's junction
// has walked 20 m, one carried on 40.
TEST_F(ForwardTest, LaterJunctionTests)
{
    enum ENames { eUnnamed, eSame, eDifferent };
    const std::string roundabout = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kOneWayBits | 1) + ", ";
    struct TCase {
        const char* what;
        double heading;
        std::string step;
        ENames names;
        std::vector<double> sides;
        uint32 walked;
    } const cases[] = {
        {"a one-way step 5 degrees on: carried on", 25, kOneWay, eUnnamed, {}, 40},
        {"entering a roundabout: stop", 25, roundabout, eUnnamed, {}, 20},
        {"a step bend of 60 degrees with nothing behind: stop", 80, kOneWay, eUnnamed, {}, 20},
        {"a step bend of 30 degrees: carried on", 50, kOneWay, eUnnamed, {}, 40},
        {"an open side street, names that do not continue: stop", 25, kOneWay, eDifferent, {100}, 20},
        {"an open side street, the same names: carried on", 25, kOneWay, eSame, {100}, 40},
        {"two open side streets at a one-way step: ended", 25, kOneWay, eSame, {100, -100}, 20},
        {"an open street straighter than the step: the angle is dropped", 40, kOneWay, eSame, {20}, 20},
        {"tracking: a step 30 degrees the other way: stop", -10, kOneWay, eUnnamed, {}, 20},
        {"tracking: a step 15 degrees back towards straight: carried on", 5, kOneWay, eUnnamed, {}, 40},
        {"continuation: a two-way step neither ramp nor joined ends before it", 25, "", eUnnamed, {}, 20},
        {"continuation: a two-way ramp step is absorbed", 25, kRampFlag, eUnnamed, {}, 40},
    };
    const auto label = [](ENames names, const char* own) {
        return names == eUnnamed ? std::string()
                                 : "\"label\": \"" + std::string(names == eSame ? "Main" : own) + " St\", ";
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TAGMapLink x = Legs("x", {0, 0}, {{20, 20}}, kOneWay + label(c.names, "Side"));
        const TAGMapLink y = Legs("y", x.metres.back(), {{c.heading, 20}}, c.step + label(c.names, "Other"));
        std::vector<TAGMapLink> links = {{"a", {{0, -100}, {0, 0}}, {}, {}, label(c.names, "Main")},
                                         Legs("e", {0, 0}, {{-60, 100}}), x, y,
                                         Legs("t", y.metres.back(), {{c.heading, 100}}, label(c.names, "Other"))};
        for (size_t i = 0; i < c.sides.size(); ++i)
            links.push_back(Legs("s" + std::to_string(i), x.metres.back(), {{c.sides[i], 80}}));
        Open(Joined(links));
        Route({"a", "x", "y", "t"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.walked);
        Close();
    }
}

// A chain turning back to -140 degrees within 50 m is accepted, unless a sharp street (-170
// degrees, closed for a car) was met on the way.
TEST_F(ForwardTest, AWideTurnPastASharpStreetIsRejected)
{
    const std::vector<std::pair<double, double>> legs = {{-20, 10}, {-60, 10}, {-100, 10}, {-140, 10}};
    for (const bool sharp : {false, true}) {
        SCOPED_TRACE(sharp);
        std::vector<TAGMapLink> others;
        if (sharp)
            others.push_back(Legs("x", qortest::Toward({0, 0}, -20, 10), {{-170, 80}}));
        Open(Chain(60, legs, false, others));
        Route({"a", "r1", "r2", "r3", "r4", "t"});
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, 40u);
        EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id(sharp ? "r1" : "t"));
        EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, sharp ? -20 : -140, 2.0);
        EXPECT_EQ(r.position, sharp ? 0 : 4);
        Close();
    }
}

} // namespace RouteAbstractGeometryBuilderForward_test
} // namespace

// The matching link's data: the empty link and copies, the link built from a planned route's
// link, the road-type predicates, lanes, complex shapes, dead ends, the speed check and the
// motorway or ramp test.
#include "LinkFixture.h"

#include <EventSource/DataTypes/IRouteObject.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
namespace Link_test {

using namespace linktest;

// Two parts: the values of a default-built link, then copies made both ways. Each list of the
// source link gets its own value, so a copy that skipped a list or mixed up forward and backward
// would fail on that line.
TEST_F(LinkTest, EmptyLinkAndCopies)
{
    const TLink e;
    // All 64 bits set is the id of a link that holds nothing. Zero would not do as the test for an
    // empty link, since the road type of 0 just below already reads as a real type.
    EXPECT_EQ(e.m_linkId, ~uint64(0));
    EXPECT_EQ(e.m_roadType, 0);
    // Road type 0 reads as a motorway: callers test the id first.
    EXPECT_TRUE(e.IsMotorway());
    EXPECT_EQ(e.m_oneWay, 0);
    EXPECT_EQ(e.m_allowedModes, 0);
    EXPECT_EQ(e.m_preferredModes, 0);
    EXPECT_EQ(e.m_countryId, 0u);
    EXPECT_FALSE(e.m_driveOnLeft || e.m_isRoundabout || e.m_isTunnel || e.m_refsEmpty);
    // A negative limit stands for no value here, so it cannot be confused with a limit of 0.
    EXPECT_EQ(e.m_speedLimitFwd, -1.0f);
    EXPECT_EQ(e.m_speedLimitBwd, -1.0f);
    EXPECT_EQ(e.m_laneCountFwd + e.m_laneCountBwd, 0);
    EXPECT_TRUE(e.m_points.empty() && e.m_startLinks.empty() && e.m_endLinks.empty());
    EXPECT_FALSE(e.HasLaneInfo());
    EXPECT_TRUE(e.m_laneArrowsFwd.empty() && e.m_laneArrowsBwd.empty() && e.m_laneMarksFwd.empty() &&
                e.m_laneMarksBwd.empty());

    TLink a = Link({{0, 0}, {10, 0}}, 3, 0, {1}, {2});
    a.m_laneTypesFwd.push_back(1);
    a.m_laneTypesBwd.push_back(2);
    a.m_laneArrowsFwd.push_back(0x4001);
    a.m_laneArrowsBwd.push_back(0x4002);
    a.m_laneMarksFwd.push_back(3);
    a.m_laneMarksBwd.push_back(4);
    TLink b(a);
    // Built empty first and assigned on the next line, so that copy assignment runs. Writing TLink
    // c = a would call the copy constructor again, which b already covers.
    TLink c;
    c = a;
    // Changing the original's vectors leaves both copies as they were.
    a.m_points[0] = TLatLon(1, 1);
    a.m_startLinks[0] = a.m_endLinks[0] = 99;
    a.m_laneTypesFwd[0] = a.m_laneTypesBwd[0] = 9;
    a.m_laneArrowsFwd[0] = a.m_laneArrowsBwd[0] = a.m_laneMarksFwd[0] = a.m_laneMarksBwd[0] = 9;
    for (const TLink* copy : {&b, &c}) {
        EXPECT_EQ(copy->m_points[0], At(0));
        EXPECT_EQ(copy->m_startLinks[0], 1u);
        EXPECT_EQ(copy->m_endLinks[0], 2u);
        EXPECT_EQ(copy->m_laneTypesFwd[0], 1);
        EXPECT_EQ(copy->m_laneTypesBwd[0], 2);
        EXPECT_EQ(copy->m_laneArrowsFwd[0], 0x4001);
        EXPECT_EQ(copy->m_laneArrowsBwd[0], 0x4002);
        EXPECT_EQ(copy->m_laneMarksFwd[0], 3);
        EXPECT_EQ(copy->m_laneMarksBwd[0], 4);
    }
}

// A planned route's link as the route delivers it: the shape in driving order.
class TestRouteLink : public esm::datatypes::IRouteLink {
public:
    unsigned long GetLinkUUID() const override { return 4242; }
    const esm::datatypes::TRouteGeometry& GetLinkGeometry() const override { return m_geometry; }
    // The one switch of this stub. It selects the expected one-way code and point order, and also
    // flips the roundabout and tunnel answers below.
    bool GetIsGeometryInverse() const override { return m_inverse; }
    double GetLinkLengthM() const override { return 120.0; }
    // Differs from the speed limit on purpose: if the link took its limit from the free speed, the
    // checks against 13.9 would fail.
    double GetLinkFreeSpeed() const override { return 30.0; }
    double GetLinkSpeedLimit() const override { return 13.9; }
    unsigned char GetRoadType() const override { return 5; }
    bool GetIsDriveOnLeft() const override { return true; }
    // Roundabout and tunnel give opposite answers in both runs, so a link that swapped the two
    // flags could not pass.
    bool GetIsRoundabout() const override { return m_inverse; }
    bool GetIsTunnel() const override { return !m_inverse; }

    // GetLinkGeometry returns a reference to this member, so the stub has to outlive whoever reads
    // the shape. In the test it lives until the end of the loop pass, longer than the link built
    // from it.
    esm::datatypes::TRouteGeometry m_geometry;
    bool m_inverse = false;
};

// Runs the same three-point route link twice, along and against the map geometry. The points must
// come out in map order both times, while the one-way code keeps the driving direction.
TEST_F(LinkTest, FromRouteLinkInMapGeometryOrder)
{
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse);
        TestRouteLink r;
        r.m_inverse = inverse;
        // (longitude, latitude) pairs.
        r.m_geometry.push_back(esm::datatypes::TRoutePoint(11.0, 48.0));
        r.m_geometry.push_back(esm::datatypes::TRoutePoint(11.5, 48.25));
        r.m_geometry.push_back(esm::datatypes::TRoutePoint(12.0, 48.5));
        const TLink l(&r);
        EXPECT_EQ(l.m_linkId, 4242u);
        EXPECT_EQ(l.m_roadType, 5);
        // A route link is driven in one direction, so the result is a one-way link: 1 when driving
        // follows the stored points, 2 when it runs against them. The reversed points and the 2
        // belong together; changing one alone would turn the driving direction round.
        EXPECT_EQ(l.m_oneWay, inverse ? 2 : 1);
        EXPECT_EQ(l.m_allowedModes, 0x0F);
        EXPECT_EQ(l.m_preferredModes, 0x0F);
        EXPECT_EQ(l.m_countryId, 0u);
        EXPECT_FALSE(l.m_refsEmpty);
        EXPECT_TRUE(l.m_driveOnLeft);
        EXPECT_EQ(l.m_isRoundabout, inverse);
        EXPECT_EQ(l.m_isTunnel, !inverse);
        // 13.9 has no exact binary form, so the expected value is narrowed to float as well.
        // Comparing the float with the double 13.9 would fail.
        EXPECT_EQ(l.m_speedLimitFwd, static_cast<float>(13.9));
        EXPECT_EQ(l.m_speedLimitBwd, static_cast<float>(13.9));
        ASSERT_EQ(l.m_points.size(), 3u);
        const double lats[] = {48.0, 48.25, 48.5};
        for (int i = 0; i < 3; ++i) {
            // Index of the route point expected at map position i. For the inverse link i = 0
            // gives k = 2, latitude 48.5 and longitude 11.0 + 0.5 * 2 = 12.0. These coordinates
            // are exact in binary, so plain equality holds.
            const int k = inverse ? 2 - i : i;
            EXPECT_EQ(l.m_points[i].m_lat, lats[k]);
            EXPECT_EQ(l.m_points[i].m_lon, 11.0 + 0.5 * k);
        }
        EXPECT_TRUE(l.m_startLinks.empty() && l.m_endLinks.empty());
        EXPECT_FALSE(l.HasLaneInfo());
        EXPECT_EQ(l.m_laneCountFwd + l.m_laneCountBwd, 0);
        EXPECT_TRUE(l.m_laneArrowsFwd.empty() && l.m_laneArrowsBwd.empty());
    }
}

TEST_F(LinkTest, RoadTypeTable)
{
    struct Row {
        int code;
        bool motorway, ramp, important, paved;
        int level, importance;
        // Two-way with one lane each way.
        bool turn;
    };
    // Codes 0 to 4 share level and importance with codes 8 to 12, but the pattern ends there: 5
    // has level 3 and 13 has level 4. Code 7 is a ramp without being important, unlike 8 and 9.
    // The high codes 27 and 255 must read like the unpaved types.
    const Row rows[] = {
        {0, true, false, true, true, 0, 0, false},     {1, true, false, true, true, 1, 0, false},
        {2, false, false, false, true, 1, 0, false},   {3, false, false, false, true, 2, 1, true},
        {4, false, false, false, true, 2, 1, true},    {5, false, false, false, true, 3, 2, true},
        {6, false, false, false, true, 4, 2, true},    {7, false, true, false, true, 4, 2, true},
        {8, false, true, true, true, 0, 0, false},     {9, false, true, true, true, 1, 0, false},
        {10, false, false, false, true, 1, 0, false},  {11, false, false, false, true, 2, 1, true},
        {12, false, false, false, true, 2, 1, true},   {13, false, false, false, true, 4, 2, true},
        {14, false, false, false, false, 5, 3, true},  {15, false, false, false, false, 5, 3, true},
        {16, false, false, false, false, 5, 3, true},  {17, false, false, false, false, 5, 3, true},
        {18, false, false, false, true, 3, 2, true},   {19, false, false, false, false, 5, 3, true},
        {27, false, false, false, false, 5, 3, true},  {255, false, false, false, false, 5, 3, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        TLink l;
        l.m_roadType = static_cast<uint8>(r.code);
        // One lane each way keeps the lane count from deciding, so the turn column shows the
        // effect of the road type. The link is still two-way here; the one-way codes are set only
        // after the table's columns are checked.
        l.m_laneCountFwd = l.m_laneCountBwd = 1;
        EXPECT_EQ(l.IsMotorway(), r.motorway);
        EXPECT_EQ(l.IsRamp(), r.ramp);
        EXPECT_EQ(l.IsMotorwayOrImportantHighway(), r.important);
        EXPECT_EQ(l.IsPavedCarLink(), r.paved);
        EXPECT_EQ(l.GetRoadLevel(), r.level);
        EXPECT_EQ(l.AssessRoadImportanceFromType(), r.importance);
        EXPECT_EQ(l.IsTurnAllowed(), r.turn);
        // No type allows a turn on a one-way link.
        for (uint8 oneWay : {1, 2}) {
            l.m_oneWay = oneWay;
            EXPECT_FALSE(l.IsTurnAllowed());
        }
    }
}

TEST_F(LinkTest, TurnsSignsAndLanes)
{
    struct Turn {
        uint8 type, oneWay;
        uint16 fwd, bwd;
        bool allowed;
    };
    // Lanes count together over both directions: 1+1 and 0+2 make two and allow the turn, 2+1
    // makes three and does not. No lane count at all is no obstacle for type 14, while type 2
    // refuses even then.
    for (const Turn& t : {Turn{3, 0, 1, 1, true}, Turn{3, 0, 2, 1, false}, Turn{3, 0, 0, 2, true},
                          Turn{14, 0, 0, 0, true}, Turn{3, 1, 0, 0, false}, Turn{2, 0, 0, 0, false}}) {
        TLink l;
        l.m_roadType = t.type;
        l.m_oneWay = t.oneWay;
        l.m_laneCountFwd = t.fwd;
        l.m_laneCountBwd = t.bwd;
        EXPECT_EQ(l.IsTurnAllowed(), t.allowed) << int(t.type) << " " << int(t.oneWay) << " " << t.fwd << "+" << t.bwd;
    }

    struct Sign {
        uint8 type, oneWay;
        bool left;
        int location;
    };
    // On a two-way road the location follows the driving side: 1 for driving on the right, 0 for
    // the left. One-way links give 2 on either side, and so do types 0 and 8. Type 1 does not join
    // them and still gives 0.
    for (const Sign& s : {Sign{3, 0, false, 1}, Sign{3, 0, true, 0}, Sign{8, 0, false, 2}, Sign{0, 0, true, 2},
                          Sign{3, 1, false, 2}, Sign{3, 2, true, 2}, Sign{1, 0, true, 0}}) {
        TLink l;
        l.m_roadType = s.type;
        l.m_oneWay = s.oneWay;
        l.m_driveOnLeft = s.left;
        EXPECT_EQ(l.GetSignLocation(), s.location) << int(s.type) << " " << int(s.oneWay) << " " << s.left;
    }

    struct Arrows {
        std::initializer_list<uint16> words;
        int count;
    };
    // Only the low 9 bits are direction flags (bit 9 upwards and 0x4000 are not counted).
    for (const Arrows& a : {Arrows{{0x4001, 0x4003}, 2}, Arrows{{0}, 0}, Arrows{{}, 0},
                            Arrows{{0x41FF, 0x0E00}, 9}, Arrows{{0x4000 | 0x200, 0x4000}, 0}}) {
        TLink l;
        for (uint16 w : a.words)
            l.m_laneArrowsBwd.push_back(w);
        // The count is of different directions over the whole list, not a sum per lane. 0x4001 and
        // 0x4003 both carry bit 0, and the second adds bit 1, so the result is 2 rather than 3.
        // The forward list is still empty, which shows that the argument picks the list.
        EXPECT_EQ(l.GetNrLaneDirections(false), a.count);
        EXPECT_EQ(l.GetNrLaneDirections(true), 0);
        l.m_laneArrowsFwd = l.m_laneArrowsBwd;
        EXPECT_EQ(l.GetNrLaneDirections(true), a.count);
    }

    TLink l;
    // The entry's value is 0 on purpose: having an entry is what counts as lane information,
    // whatever it says, and either direction is enough.
    l.m_laneTypesBwd.push_back(0);
    EXPECT_TRUE(l.HasLaneInfo());
    l.m_laneTypesBwd.clear();
    l.m_laneTypesFwd.push_back(0);
    EXPECT_TRUE(l.HasLaneInfo());
    l.m_speedLimitFwd = 10.0f;
    l.m_speedLimitBwd = 20.0f;
    EXPECT_EQ(l.GetSpeedLimit(true), 10.0f);
    EXPECT_EQ(l.GetSpeedLimit(false), 20.0f);
}

TEST_F(LinkTest, ComplexGeometryByLengthOverChord)
{
    // Height of an equilateral triangle with 5 m sides, about 4.33 m. A peak at (2.5, h) is
    // therefore 5 m from both (0, 0) and (5, 0), giving 10 m of road over a 5 m chord. Dividing by
    // 5 gives the same shape with 1 m legs.
    const double h = 5.0 * std::sqrt(3.0) / 2.0;
    const double z = h / 5.0;
    struct Row {
        const char* name;
        TLink link;
        bool complex;
    };
    // The closed loop is about 68 m long with both ends on one point. Its chord is zero, so there
    // is no usable ratio, and it must come out as not complex.
    const Row rows[] = {
        {"one point", Link({{0, 0}}), false},
        {"straight 100 m", Link({{0, 0}, {50, 0}, {100, 0}}), false},
        {"closed loop", Link({{0, 0}, {20, 0}, {20, 20}, {0, 0}}), false},
        // Four 1 m legs whose ends are 2 m apart: ratio 2, but too short to count.
        {"4 m zigzag", Link({{0, 0}, {0.5, z}, {1, 0}, {1.5, z}, {2, 0}}), false},
        // 10 m whose ends are 5 m apart: ratio 2.
        {"10 m over 5 m", Link({{0, 0}, {2.5, h}, {5, 0}}), true},
        // 10 m over 6.5 m: ratio 1.54.
        {"gentle bend", Link({{0, 0}, {3.25, 3.8}, {6.5, 0}}), false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.link.HasComplexGeometry(), r.complex) << r.name << " length " << r.link.GetLength();
}

TEST_F(LinkTest, NearDeadEndChecksTheStartListFirst)
{
    struct Row {
        std::initializer_list<uint64> start, end;
        double north;
        bool near;
    };
    // A link from 0 m to 100 m north.
    const Row rows[] = {
        {{}, {}, 9, true},       {{}, {}, 11, false},  {{1}, {}, 9, false}, {{1}, {}, 91, true},
        {{}, {2}, 91, false},    {{1}, {2}, 0, false}, {{}, {}, 95, true},  {{1}, {}, 89, false},
    };
    for (const Row& r : rows) {
        const TLink l = Link({{0, 0}, {100, 0}}, 3, 0, r.start, r.end);
        EXPECT_EQ(l.IsNearDeadEnd(Pos(r.north)), r.near)
            << r.north << " start " << r.start.size() << " end " << r.end.size();
    }
}

TEST_F(LinkTest, VerifyMatchingSpeed)
{
    struct Row {
        uint8 type;
        double east;
        float limitFwd, limitBwd, speed;
        bool result, near;
    };
    // The near flag reports distance, not the verdict: at 20.0 m/s, 6.1 above the limit, the
    // result is false but near is true. The unpaved type leaves near false at the same 15 m, so
    // the road type rules a link out before distance matters.
    const Row rows[] = {
        {14, 15, 13.9f, 13.9f, 10.0f, false, false}, // not a paved car link
        {3, 25, 13.9f, 13.9f, 10.0f, false, false},  // too far away
        {3, 15, 13.9f, 13.9f, 19.8f, true, true},    // 5.9 m/s above the limit
        {3, 15, 13.9f, 13.9f, 20.0f, false, true},
        {3, 15, 1.0f, 1.0f, 90.0f, true, true}, // no real limit
        // The forward limit whatever the direction.
        {3, 15, 13.9f, 40.0f, 25.0f, false, true},
        {3, 15, 40.0f, 13.9f, 25.0f, true, true},
    };
    for (const Row& r : rows) {
        TLink l = Link({{0, 0}, {50, 0}, {100, 0}}, r.type);
        l.m_speedLimitFwd = r.limitFwd;
        l.m_speedLimitBwd = r.limitBwd;
        bool near = false;
        // The position is 60 m north, beside the second segment, so its distance from the link is
        // simply the row's east value.
        EXPECT_EQ(l.VerifyMatchingSpeed(Pos(60, r.east), r.speed, near), r.result)
            << int(r.type) << " " << r.east << " " << r.speed;
        EXPECT_EQ(near, r.near);
        // Where the link is not near, a true flag stays true.
        near = true;
        l.VerifyMatchingSpeed(Pos(60, r.east), r.speed, near);
        EXPECT_TRUE(near);
    }
    bool near = false;
    // A single point forms no segment to measure to, so the link is not near even for a position
    // exactly on it, and the flag keeps its false.
    EXPECT_FALSE(Link({{0, 0}}).VerifyMatchingSpeed(Pos(0), 1.0f, near));
    EXPECT_FALSE(near);
}

TEST_F(LinkTest, MotorwayOrRampAheadOnTheAskedSide)
{
    // The vehicle at the base heading north.
    const float north = 6.2831855f;
    struct Row {
        const char* name;
        uint8 type;
        TMetres a, b;
        bool left, right;
    };
    // East is positive, so a negative value lies to the left of a vehicle heading north. A
    // motorway ignores the asked side and needs just one end ahead. A ramp must lie on the asked
    // side, and one with its ends on both sides fits neither question.
    const Row rows[] = {
        {"motorway ahead", 0, {20, 0}, {80, 0}, true, true},
        {"motorway behind", 1, {-20, 0}, {-80, 0}, false, false},
        {"motorway one end ahead", 0, {-20, 5}, {20, 5}, true, true},
        {"motorway ends both sides", 1, {20, -10}, {40, 10}, true, true},
        {"ramp on the left", 7, {20, -10}, {60, -15}, true, false},
        {"ramp on the right", 8, {20, 10}, {60, 15}, false, true},
        {"ramp on the right behind", 9, {-20, 10}, {-60, 15}, false, false},
        {"ramp ends both sides", 9, {20, -10}, {40, 10}, false, false},
        {"trunk road", 2, {20, 0}, {80, 0}, false, false},
        {"main road", 3, {20, 0}, {80, 0}, false, false},
        {"unknown type", 19, {20, 0}, {80, 0}, false, false},
    };
    for (const Row& r : rows) {
        const TLink l = Link({r.a, r.b}, r.type);
        EXPECT_EQ(l.IsAppliableMotorwayOrRamp(Pos(0), north, true), r.left) << r.name;
        EXPECT_EQ(l.IsAppliableMotorwayOrRamp(Pos(0), north, false), r.right) << r.name;
    }
}

} // namespace Link_test
} // namespace

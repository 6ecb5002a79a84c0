// The lane flow tracker at the next crossing: the map's lane codes decoded, the lanes before the
// crossing, the out links found through the junction with their angles and lane shares, and the
// direction of approach.
#include <EventSource/MapMatching/LaneFlow.h>

#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "LaneFlowFixture.h"
#include "support/RouteObjectBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named: the folder is compiled as one unit.
namespace laneflowxingtest {

using esm::datatypes::ELaneDirection;
using esm::datatypes::ELaneSeparator;
using esm::datatypes::ELaneType;
using esm::datatypes::LanesData;
using esm::datatypes::SingleLaneData;
using esm::mm::LaneFlow;
using esm::mm::RouteCandidate;
using esm::mm::TLatLon;
using esm::mm::TLink;
using esm::mm::TXingOutLinkInfo;
using qortest::road::L;

// Multiply degrees by this to get radians and divide radians by it to get degrees. The tracker's
// angles are in radians, the tables below mostly in degrees, and both directions of the conversion
// occur.
constexpr double kDeg = 3.141592653589793 / 180.0;

// The ints are built straight from the enum values, so this compiles only while ELaneType converts
// to int implicitly.
std::vector<int> Types(const pz::vector<ELaneType>& t) { return std::vector<int>(t.begin(), t.end()); }

// One code per lane, in lane order, so a whole row of separators can be compared at once and a
// shift by one lane shows up.
std::vector<int> Separators(const LanesData& lanes)
{
    std::vector<int> s;
    for (const SingleLaneData& l : lanes.m_lanes)
        s.push_back(int(l.GetLaneSeparator()));
    return s;
}

// Besides converting, this checks that no arrow is selected: decoding must deliver every arrow
// unselected, because choosing among them is a later step. The check is an EXPECT, so a selected
// arrow is reported and its direction is still returned for the caller's comparison.
std::vector<int> Dirs(const pz::vector<esm::datatypes::LaneDirection>& d)
{
    std::vector<int> out;
    for (const auto& x : d) {
        EXPECT_FALSE(x.IsSelected());
        out.push_back(int(x.GetDirection()));
    }
    return out;
}

// ---- The record of an out link ----

TEST(XingOutLinkInfo, FieldsInOrderIn32BytesOrderedByAngleOnly)
{
    // Size and member order are both pinned. Adding, widening or reordering a member of the record
    // fails here even when all code using it still compiles.
    EXPECT_EQ(sizeof(TXingOutLinkInfo), 32u);
    const size_t offsets[] = {offsetof(TXingOutLinkInfo, m_linkId),     offsetof(TXingOutLinkInfo, m_angle),
                              offsetof(TXingOutLinkInfo, m_laneCount),  offsetof(TXingOutLinkInfo, m_rangeStart),
                              offsetof(TXingOutLinkInfo, m_rangeEnd),   offsetof(TXingOutLinkInfo, m_isRoundabout),
                              offsetof(TXingOutLinkInfo, m_isOnRoute)};
    // Starts at 1 because each offset is compared with the one before it. Strictly rising offsets
    // prove the order of declaration without fixing the padding between the members.
    for (size_t i = 1; i < sizeof(offsets) / sizeof(offsets[0]); ++i) {
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;
    }
    TXingOutLinkInfo a, b;
    // a gets the smaller angle but the larger id and lane count, and it alone is on the route. A
    // comparison that looked at any of these before the angle, or in place of it, would put b
    // first.
    a.m_angle = -0.5f;
    a.m_linkId = 9;
    a.m_laneCount = 9;
    a.m_isOnRoute = true;
    b.m_angle = 0.25f;
    b.m_linkId = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // With equal angles neither record is less than the other, although the ids and lane counts
    // still differ: those fields are no tie-breaker. Sorting therefore gives no defined order
    // between out links of equal angle unless the sort is stable.
    b.m_angle = a.m_angle;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}

// ---- Lane code decoding ----

using LaneCodes = qortest::PlatformTest;

TEST_F(LaneCodes, TypesDirectionsAndSeparatorsByTable)
{
    LaneFlow f;
    // Each of the low four bits stands for one type, bit 0 for type 1 up to bit 3 for type 4, so
    // 0x0A (bits 1 and 3) gives 2 and 4. No bit at all gives type 0. Higher bits count only when
    // the low four are empty: 0x30 gives -1, but 0x34 just gives 3.
    const struct {
        uint8 flags;
        std::vector<int> types;
    } types[] = {{0, {0}}, {0x01, {1}}, {0x0F, {1, 2, 3, 4}}, {0x0A, {2, 4}}, {0x30, {-1}}, {0x34, {3}}};
    for (const auto& c : types) {
        EXPECT_EQ(Types(f.GetLaneTypes(c.flags)), c.types) << int(c.flags);
    }

    // Bits 0 to 11 each add one arrow, in bit order: 0x0021 has bits 0 and 5 and gives 0 and -1.
    // The four top bits add none, so 0x4000 alone yields the same single placeholder -127 as 0,
    // and 0xF800 yields only the 127 of bit 11. The result is never empty in these cases.
    const struct {
        uint16 figure;
        std::vector<int> dirs;
    } dirs[] = {{0, {-127}},
                {0x4000, {-127}},
                {0x3000, {-127}},
                {0x8000, {-127}},
                {0x0003, {0, 1}},
                {0x0021, {0, -1}},
                {0x4100, {-4}},
                {0x0FFF, {0, 1, 2, 3, 4, -1, -2, -3, -4, 10, -10, 127}},
                {0xF800, {127}}};
    for (const auto& c : dirs) {
        EXPECT_EQ(Dirs(f.GetLaneDirections(c.figure)), c.dirs) << c.figure;
    }

    // Indexed by the map's code. The mapping is a real table and not an offset: code 2 gives 5
    // while code 3 gives 4. Codes 14 and 15 have no separator and give -1.
    const int separators[] = {0, 2, 5, 4, 6, 7, 1, 8, 9, 10, 11, 3, 12, 13, -1, -1};
    for (uint16 code = 0; code < 16; ++code) {
        EXPECT_EQ(int(f.GetLaneSeparator(code)), separators[code]) << code;
    }
    // The largest 16-bit value must also end in -1, so a code beyond the table is not used as an
    // index into it.
    EXPECT_EQ(int(f.GetLaneSeparator(0xFFFF)), -1);
}

TEST_F(LaneCodes, TurnAngleDiffIsThreeTimesTheDistanceOutsideTheWindowCappedAtPi)
{
    LaneFlow f;
    // A float on purpose: the angles passed in and the angles inside the expected terms then carry
    // the same rounding. The window limits stay double and only the finished result is narrowed,
    // which keeps both sides within the few units in the last place that EXPECT_FLOAT_EQ allows.
    const float rad = float(kDeg);
    // Each direction has a window of angles that cost nothing; outside it the cost is three times
    // the distance to the nearer limit. Direction 1 at 30 degrees lies 5 degrees past its limit of
    // 25 and costs 15 degrees in radians. Negative directions mirror the window: -2 at -30 degrees
    // is 15 short of 45. From 60 degrees outside, three times the distance reaches pi and the cap
    // holds, as for -4 at 3.0, an angle on the other side.
    const struct {
        int direction;
        float angle;
        float expected;
    } cases[] = {
        {0, 0.1f, 0.0f},                                                       // inside -10..10
        {0, 0.0f, 0.0f},
        {2, 0.0f, float(3.0 * (45.0 * 0.017453292519943295 - 0.0))},           // below 45..100
        {2, 110.0f * rad, float(3.0 * (110.0f * rad - 100.0 * 0.017453292519943295))},
        {2, 70.0f * rad, 0.0f},
        {-2, -30.0f * rad, float(3.0 * (45.0 * 0.017453292519943295 - 30.0f * rad))},
        {1, 30.0f * rad, float(3.0 * (30.0f * rad - 25.0 * 0.017453292519943295))},
        {-4, 3.0f, 3.1415927f},                                                // capped
        {4, -3.0f, 3.1415927f},
        {3, 150.0f * rad, 0.0f},                                               // windows of 3 and 4 overlap
        {4, 150.0f * rad, 0.0f},
        {127, 0.1f, 0.0f},                                                     // default window
        {127, 0.5f, float(3.0 * (0.5 - 10.0 * 0.017453292519943295))},
        {10, -0.5f, float(3.0 * (0.5 - 10.0 * 0.017453292519943295))},
        {-127, 0.5f, float(3.0 * (0.5 - 10.0 * 0.017453292519943295))},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(f.GetTurnAngleDiff(ELaneDirection(c.direction), c.angle), c.expected)
            << c.direction << " at " << c.angle;
    }
    // The same case as in the table, as a plain number: 3 times 45 degrees is 135 degrees, or
    // 2.356 rad. It does not repeat the formula, so a slip made in both the table and the code
    // would still show.
    EXPECT_NEAR(f.GetTurnAngleDiff(ELaneDirection(2), 0.0f), 2.356f, 1e-3f);
}

TEST_F(LaneCodes, RoadAndLanePredicates)
{
    LaneFlow f;
    // All 256 values are tried, so a type added to or dropped from the list of five is noticed.
    // The counter is an int because a uint8 would wrap from 255 to 0 and the loop would not end.
    for (int t = 0; t < 256; ++t) {
        const bool single = t == 5 || t == 6 || t == 7 || t == 13 || t == 24;
        EXPECT_EQ(f.IsSingleLaneRoad(uint8(t)), single) << t;
    }
    // The casts pick the overload that takes the raw flag byte. The high bits are ignored (0xF3 is
    // judged like 0x03), and bit 2 rules a lane out even when bit 0 is set, as in 0x05.
    EXPECT_TRUE(f.IsCarLane(uint8(0x03)));
    EXPECT_TRUE(f.IsCarLane(uint8(0xF3)));
    EXPECT_FALSE(f.IsCarLane(uint8(0x05)));
    EXPECT_FALSE(f.IsCarLane(uint8(0x08)));
    // The overload for decoded types asks whether at least one entry is 0, 1 or 2; an empty list
    // is no car lane. It differs from the flag overload for mixed lanes: 0x05 decodes to types 1
    // and 3 and is refused there, while the list {1, 3} is accepted here. One overload can't
    // replace the other without changing results.
    const struct {
        std::vector<int> types;
        bool car;
    } lists[] = {{{1, 3}, true}, {{3, 4}, false}, {{}, false}, {{0}, true}, {{-1}, false}, {{-1, 2}, true}};
    for (const auto& c : lists) {
        pz::vector<ELaneType> t;
        for (int v : c.types)
            t.push_back(ELaneType(v));
        EXPECT_EQ(f.IsCarLane(t), c.car) << c.types.size();
    }
    // Lanes flow through when both sides have the same number of lanes, more than one, and the
    // words at each position share a bit: 0x0002 and 0x0006 share bit 1. Bit 14 does not count as
    // shared, so a pair of bare 0x4000 words blocks the flow, while bits 12 and 13 do count, as
    // the last row shows. The first row fails although its words share bit 0, because there is
    // only one lane.
    const struct {
        std::vector<uint16> a, b;
        bool flows;
    } flows[] = {{{0x4001}, {0x4001}, false},
                 {{0x0001, 0x0002}, {0x0001, 0x0006}, true},
                 {{0x4000, 0x0001}, {0x4000, 0x0001}, false},
                 {{0x0001, 0x0002}, {0x0001, 0x0002, 0x0004}, false},
                 {{0x2000, 0x1000}, {0x2000, 0x1000}, true}};
    for (const auto& c : flows) {
        pz::vector<uint16> a, b;
        a.assign(c.a.begin(), c.a.end());
        b.assign(c.b.begin(), c.b.end());
        EXPECT_EQ(f.CanFlowThrough(a, b), c.flows);
    }
}

// ---- The lanes before the crossing ----

class XingLanes : public qortest::PlatformTest {
protected:
    // The platform is set up before the tracker is created. The single default out link is there
    // because the direction step returns false and fills nothing while the list is empty; its
    // content does not matter to these tests.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_flow.reset(new LaneFlow());
        m_flow->m_xingOutLinks.resize(1);
    }
    void TearDown() override
    {
        // The tracker goes first, while the platform it was created under still stands; the
        // reverse order of SetUp.
        m_flow.reset();
        PlatformTest::TearDown();
    }
    // The lane link's lists in the direction of travel (forward, or backward when !forward).
    void LaneLink(std::vector<uint8> types, std::vector<uint16> arrows, std::vector<uint16> marks, bool left = false,
                  bool forward = true)
    {
        // A fresh link for each call, so the lists of the direction not asked for stay empty. The
        // tests use this: turning m_laneLinkForward round afterwards makes the tracker see a link
        // without lanes.
        pz::shared_ptr<TLink> l = pz::make_shared<TLink>();
        l->m_linkId = 5;
        l->m_driveOnLeft = left;
        (forward ? l->m_laneTypesFwd : l->m_laneTypesBwd).assign(types.begin(), types.end());
        (forward ? l->m_laneArrowsFwd : l->m_laneArrowsBwd).assign(arrows.begin(), arrows.end());
        (forward ? l->m_laneMarksFwd : l->m_laneMarksBwd).assign(marks.begin(), marks.end());
        m_flow->m_laneLink = l;
        m_flow->m_laneLinkForward = forward;
    }
    std::unique_ptr<LaneFlow> m_flow;
};

TEST_F(XingLanes, LaneCountStartsANewRecordOfPlaceholders)
{
    for (bool forward : {true, false}) {
        LaneLink({1, 4, 0}, {0x4001, 0x4002, 0x4004}, {1, 2, 3}, false, forward);
        // Five stale lanes and both flags turned away from their defaults: a count step that only
        // resized the list, or that kept a flag, would fail the checks below.
        m_flow->m_nextXingLanes.m_lanes.resize(5);
        m_flow->m_nextXingLanes.m_separatorOnLeft = false;
        m_flow->m_nextXingLanes.m_displayable = true;
        EXPECT_TRUE(m_flow->UpdateNextXingData_LaneCount());
        const LanesData& lanes = m_flow->m_nextXingLanes;
        ASSERT_EQ(lanes.GetLanesNumber(), 3);
        EXPECT_TRUE(lanes.IsSeparatorOnLeft());
        EXPECT_FALSE(lanes.IsDisplayable());
        for (const SingleLaneData& l : lanes.m_lanes) {
            // A placeholder has type 0, the single arrow -127 and separator 0. The link's own
            // types, arrows and marks must not show yet, since filling them in is the work of the
            // direction step.
            EXPECT_EQ(Types(l.m_laneTypes), std::vector<int>{0});
            EXPECT_EQ(Dirs(l.m_directions), std::vector<int>{-127});
            EXPECT_EQ(int(l.GetLaneSeparator()), 0);
        }
    }
    // The other direction's lanes do not count; without a link object nothing is left either.
    LaneLink({1, 4}, {0x4001, 0x4002}, {1, 2}, false, false);
    // The lists were filled for backward travel only, so looking forward finds no lane. The two
    // lanes left from before must be dropped as well, not just reported as missing.
    m_flow->m_laneLinkForward = true;
    m_flow->m_nextXingLanes.m_lanes.resize(2);
    EXPECT_FALSE(m_flow->UpdateNextXingData_LaneCount());
    EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
    // Now there is no link object at all. The step must test the pointer before reading any list,
    // and still reset lanes and the displayable flag.
    m_flow->m_laneLink.reset();
    m_flow->m_nextXingLanes.m_lanes.resize(2);
    m_flow->m_nextXingLanes.m_displayable = true;
    EXPECT_FALSE(m_flow->UpdateNextXingData_LaneCount());
    EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
    EXPECT_FALSE(m_flow->m_nextXingLanes.IsDisplayable());
}

TEST_F(XingLanes, LaneDirFillsTypesArrowsAndSeparatorsBySideOfTraffic)
{
    const struct {
        const char* what;
        std::vector<uint8> types;
        std::vector<uint16> arrows, marks;
        bool left;
        std::vector<std::vector<int>> laneTypes, laneDirs;
        // In right-hand traffic each lane takes its own mark: 1, 2, 3 become 2, 5, 4. In left-hand
        // traffic each lane takes the mark of the lane before it and the first gets 0, so the same
        // marks become 0, 2, 5 and the last one goes unused. A mark of 0 on the right-hand side
        // gives 0 for the first lane and 2 for the later ones.
        std::vector<int> separators;
    } cases[] = {
        {"right-hand, marked", {0, 0, 0}, {0x4001, 0x4001, 0x4001}, {1, 2, 3}, false,
         {{0}, {0}, {0}}, {{0}, {0}, {0}}, {2, 5, 4}},
        {"right-hand, unmarked", {0, 0, 0}, {0x4001, 0x4001, 0x4001}, {0, 0, 0}, false,
         {{0}, {0}, {0}}, {{0}, {0}, {0}}, {0, 2, 2}},
        {"left-hand, marked", {0, 0, 0}, {0x4001, 0x4001, 0x4001}, {1, 2, 3}, true,
         {{0}, {0}, {0}}, {{0}, {0}, {0}}, {0, 2, 5}},
        {"left-hand, unmarked", {0, 0, 0}, {0x4001, 0x4001, 0x4001}, {0, 0, 0}, true,
         {{0}, {0}, {0}}, {{0}, {0}, {0}}, {0, 0, 0}},
        {"left-hand, one lane", {0}, {0x4001}, {6}, true, {{0}}, {{0}}, {0}},
        {"right-hand, one lane", {0}, {0x4001}, {6}, false, {{0}}, {{0}}, {1}},
        {"types and words", {0, 4}, {0x4003, 0x4004}, {0, 14}, false, {{0}, {3}}, {{0, 1}, {2}}, {0, -1}},
        {"a word without figures", {1, 2}, {0, 0x4020}, {0, 0}, false, {{1}, {2}}, {{-127}, {-1}}, {0, 2}},
    };
    for (const auto& c : cases) {
        LaneLink(c.types, c.arrows, c.marks, c.left);
        // The count step must run first: it creates the lanes that the direction step then fills,
        // and it clears what the previous case left behind.
        ASSERT_TRUE(m_flow->UpdateNextXingData_LaneCount()) << c.what;
        EXPECT_TRUE(m_flow->UpdateNextXingData_LaneDir()) << c.what;
        const LanesData& lanes = m_flow->m_nextXingLanes;
        // An ASSERT, because the loop below indexes the lanes by the expected count and would read
        // past the end of a shorter list.
        ASSERT_EQ(size_t(lanes.GetLanesNumber()), c.laneTypes.size()) << c.what;
        for (size_t i = 0; i < c.laneTypes.size(); ++i) {
            EXPECT_EQ(Types(lanes.m_lanes[i].m_laneTypes), c.laneTypes[i]) << c.what << " lane " << i;
            EXPECT_EQ(Dirs(lanes.m_lanes[i].m_directions), c.laneDirs[i]) << c.what << " lane " << i;
        }
        EXPECT_EQ(Separators(lanes), c.separators) << c.what;
        EXPECT_TRUE(lanes.IsSeparatorOnLeft()) << c.what;
        EXPECT_FALSE(lanes.IsDisplayable()) << c.what;
    }
}

TEST_F(XingLanes, LaneDirWithoutLanesOutLinksOrMatchingListsAndItsTwoResults)
{
    // Nothing without lanes or without out links.
    LaneLink({0, 0}, {0x4001, 0x4002}, {1, 1});
    // The out link from SetUp is present here, so the missing lanes alone cause the false. The
    // next block turns this round: two lanes, but no out link.
    m_flow->m_nextXingLanes = LanesData();
    EXPECT_FALSE(m_flow->UpdateNextXingData_LaneDir());
    EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
    ASSERT_TRUE(m_flow->UpdateNextXingData_LaneCount());
    m_flow->m_xingOutLinks.clear();
    EXPECT_FALSE(m_flow->UpdateNextXingData_LaneDir());
    // Without out links the placeholders stay in the record: it keeps its two lanes, each still
    // with the arrow -127, and is not emptied.
    ASSERT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 2);
    EXPECT_EQ(Dirs(m_flow->m_nextXingLanes.m_lanes[1].m_directions), std::vector<int>{-127});
    // Out links are needed again, or the cases below would return early without ever reaching the
    // comparison of the lists.
    m_flow->m_xingOutLinks.resize(2);

    // Lists of unequal length drop every lane.
    const struct {
        // Each row breaks the match in another way: too few arrow words, too few marks, and too
        // few types. All three lists must have the same length, since one index runs through them
        // together.
        std::vector<uint8> types;
        std::vector<uint16> arrows, marks;
    } unequal[] = {{{0, 0}, {0x4001}, {1, 1}}, {{0, 0}, {0x4001, 0x4001}, {1}}, {{0}, {0x4001, 0x4001}, {1, 1}}};
    for (const auto& c : unequal) {
        LaneLink(c.types, c.arrows, c.marks);
        m_flow->m_nextXingLanes.m_lanes.resize(2);
        // Turned away from its default so that the check below proves a whole new record, and not
        // just a cleared list of lanes.
        m_flow->m_nextXingLanes.m_separatorOnLeft = false;
        EXPECT_FALSE(m_flow->UpdateNextXingData_LaneDir());
        EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
        EXPECT_TRUE(m_flow->m_nextXingLanes.IsSeparatorOnLeft());
    }

    // No lane types: the lanes stay as they are, true for more than one.
    LaneLink({}, {}, {});
    // Three empty lists are of equal length, so this is not the case above and the lanes survive.
    // Separator 7 marks the first lane, to show that it was left alone and not rebuilt as a
    // placeholder.
    for (size_t n : {1u, 2u}) {
        m_flow->m_nextXingLanes.m_lanes.assign(n, SingleLaneData());
        m_flow->m_nextXingLanes.m_lanes[0].m_separator = ELaneSeparator(7);
        EXPECT_EQ(m_flow->UpdateNextXingData_LaneDir(), n > 1) << n;
        EXPECT_EQ(size_t(m_flow->m_nextXingLanes.GetLanesNumber()), n);
        EXPECT_EQ(int(m_flow->m_nextXingLanes.m_lanes[0].GetLaneSeparator()), 7);
    }

    // More words than lanes: the lanes are filled, false; more lanes than words: true, the rest
    // stay placeholders.
    LaneLink({1, 2, 4}, {0x4002, 0x4004, 0x4008}, {0, 0, 0});
    // Three words for two lanes: the second lane does get its arrow 2 from 0x4004, although the
    // result is false. A false result therefore does not mean that the lanes were left untouched.
    m_flow->m_nextXingLanes.m_lanes.assign(2, SingleLaneData());
    EXPECT_FALSE(m_flow->UpdateNextXingData_LaneDir());
    EXPECT_EQ(Dirs(m_flow->m_nextXingLanes.m_lanes[1].m_directions), std::vector<int>{2});
    ASSERT_TRUE(m_flow->UpdateNextXingData_LaneCount());
    // Adds a fourth placeholder to the three counted lanes. The link has no word for it, so the
    // fill has to stop at the third, where 0x4008 gives arrow 3.
    m_flow->m_nextXingLanes.m_lanes.push_back(m_flow->m_nextXingLanes.m_lanes.back());
    EXPECT_TRUE(m_flow->UpdateNextXingData_LaneDir());
    EXPECT_EQ(Dirs(m_flow->m_nextXingLanes.m_lanes[2].m_directions), std::vector<int>{3});
    EXPECT_EQ(Dirs(m_flow->m_nextXingLanes.m_lanes[3].m_directions), std::vector<int>{-127});
    EXPECT_EQ(Types(m_flow->m_nextXingLanes.m_lanes[3].m_laneTypes), std::vector<int>{0});
}

// ---- The direction of approach ----

using qortest::RouteObjectBuilder;

TEST_F(LaneCodes, DirectionOfApproachIsTheLastFiftyMetresBeforeTheJunctionAndAnyRoundabout)
{
    // The coordinate of a point 100 m out on the diagonal, so the link from (0, 0) to (s45, s45)
    // is 100 m long and the place 50 m before its end is exactly its middle.
    const double s45 = 100.0 / std::sqrt(2.0);
    // The expected course runs from `from` to `to`. In the second case the last link is only 20 m
    // long, so the other 30 m are taken from the link before it: from (70, 0) to (100, 20). With
    // roundabout links in front of the crossing, the end point moves back to where the roundabout
    // begins. If there is nothing before the roundabout, its own link is used.
    const struct {
        const char* what;
        std::vector<RouteObjectBuilder::TPoints> entries;
        std::vector<bool> roundabout;
        std::vector<bool> inverse;
        int segment;
        std::pair<double, double> from, to; // metres east and north
    } cases[] = {
        {"one link", {{{0, 0}, {60, 80}}}, {false}, {false}, 0, {30, 40}, {60, 80}},
        {"a short link after a long one", {{{0, 0}, {100, 0}}, {{100, 0}, {100, 20}}}, {false, false}, {false, false}, 1,
         {70, 0}, {100, 20}},
        {"against the geometry", {{{0, 0}, {100, 0}}, {{100, 0}, {100, 20}}}, {false, false}, {true, true}, 1,
         {70, 0}, {100, 20}},
        // Its start is 45 m back: the course runs from the start of the approach's own link.
        {"the route starts within 50 m", {{{0, 5}, {0, 20}}, {{0, 20}, {30, 20}}}, {false, false}, {false, false}, 1,
         {0, 20}, {30, 20}},
        {"roundabout links", {{{0, 0}, {s45, s45}}, {{s45, s45}, {s45 + 20, s45}}, {{s45 + 20, s45}, {s45 + 30, s45 - 10}}},
         {false, true, true}, {false, false, false}, 2, {s45 / 2, s45 / 2}, {s45, s45}},
        {"a roundabout at the route's start", {{{0, 0}, {60, 80}}}, {true}, {false}, 0, {30, 40}, {60, 80}},
    };
    for (const auto& c : cases) {
        RouteObjectBuilder b;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            RouteObjectBuilder::TPoints pts = c.entries[i];
            b.Entry(100 + i, pts, c.inverse[i]);
            static_cast<esm::datatypes::AbstractRouteLink*>(b.Route()->GetLink(i))->SetIsRoundabout(c.roundabout[i]);
        }
        // Declared before the tracker, which is given its address: locals are destroyed in reverse
        // order, so the candidate outlives f.
        RouteCandidate route;
        route.m_route = b.Route();
        LaneFlow f;
        f.SetPlannedRoute(&route);
        bool forward = true;
        // The link and its direction of travel come from the route itself, so the inverse entries
        // reach the tracker as they would in a search. An ASSERT, because the calculation needs
        // that link.
        ASSERT_TRUE(route.GetRouteLinkFromSegmentNumber(c.segment, f.m_xingLink, forward)) << c.what;
        f.m_xingLinkForward = forward;
        f.m_nextXingSegment = c.segment;
        // The reference is a course between two points on the sphere, computed with the same
        // geometry type. The tolerance of 2e-3 rad is about 0.11 degrees.
        const float expected = RouteObjectBuilder::Rad(c.from.first, c.from.second)
                                   .CourseTo(RouteObjectBuilder::Rad(c.to.first, c.to.second));
        EXPECT_NEAR(f.GetXingDirection(), expected, 2e-3f) << c.what;
    }
}

// ---- The out links of the crossing ----

// Figure patterns of the maps below (ids from 1): 1 [0x4001, 0x4002]; 2 [0x4003, 0x0004 (held as
// 0), 0x4010]; 3 [0x4001]. Lane patterns: 1 two lanes (types [1, 0], marks [1, 0]), 2 three
// lanes (types [4, 1, 0], marks [2, 1, 0]).
const char* const kFigures = "[[16385, 16386], [16387, 4, 16400], [16385]]";

// Forward lanes of lane pattern p and figure pattern fig.
std::string Lanes(int p, int fig)
{
    // The first pair is for travel along the geometry, the second for travel against it. Pattern
    // ids count from 1, so [0, 0] says that there are no lanes in that direction.
    return R"(, "laneIds": [[)" + std::to_string(p) + ", " + std::to_string(fig) + "], [0, 0]]";
}

class XingData : public qortest::road::LaneFlowFixture {
protected:
    void SetUp() override
    {
        LaneFlowFixture::SetUp();
        m_laneFigures = kFigures;
    }
    // Each map starts the tracker afresh: link ids repeat from map to map.
    void Write(const std::vector<L>& links)
    {
        // Hides the fixture's function of the same name. The reset matters because an update does
        // nothing while m_xingDataLinkId already names the approach: with repeated ids, the data
        // of the previous map would pass as current.
        LaneFlowFixture::Write(links);
        m_flow->ResetLaneInfo();
    }
    // A car route over the named links, each along its geometry.
    void Along(const std::vector<const char*>& names)
    {
        std::vector<std::pair<const char*, bool>> entries;
        for (const char* n : names)
            entries.push_back({n, false});
        Route(entries);
    }
    // The crossing at the end of the named approach link, route segment `segment`, as the search
    // leaves it; the approach is also the lane link.
    void Approach(const char* name, int segment = 0, float dist = 50.0f)
    {
        // Looks the link up in the map, so Write has to come first. The position is the last shape
        // point because the approach is travelled along its geometry; a reversed approach would
        // need the first one.
        m_flow->m_xingLink = Link(name);
        m_flow->m_xingLinkForward = true;
        m_flow->m_nextXingSegment = segment;
        m_flow->m_nextXingDist = dist;
        m_flow->m_nextXingPos = m_flow->m_xingLink->m_points.back().toRad();
        m_flow->m_laneLink = m_flow->m_xingLink;
        m_flow->m_laneLinkForward = true;
    }
    // The out links' ids in their order.
    std::vector<uint64> OutIds() const
    {
        std::vector<uint64> ids;
        for (const TXingOutLinkInfo& o : m_flow->m_xingOutLinks)
            ids.push_back(o.m_linkId);
        return ids;
    }
    // The reference points into the tracker's list and is good only until the next update changes
    // that list.
    const TXingOutLinkInfo& Out(const char* name) const
    {
        for (const TXingOutLinkInfo& o : m_flow->m_xingOutLinks) {
            if (o.m_linkId == m_map->Id(name))
                return o;
        }
        // Records the failure and hands back an empty record, so that the caller's remaining
        // checks still run and report and no reference dangles.
        ADD_FAILURE() << name << " is no out link";
        static const TXingOutLinkInfo none;
        return none;
    }

};

// r0 northwards onto a node with w to the west, r1 north and e east, all of road type `type`;
// w and r1 have two lanes; r0 the lanes `approachLanes`; e is a roundabout link.
std::vector<L> FourWay(int type = 3, const std::string& approachLanes = Lanes(2, 2))
{
    // The two name lists are the connections at the start and at the end of a link. The end list
    // of r0 sets the order in which the out links are found: w, r1, e. No lanes are written for e,
    // which then counts as one lane. z touches nothing and only serves to lengthen routes.
    return {{"r0", type, {{0, -100}, {0, 0}}, {}, {"w", "r1", "e"}, 0, false, approachLanes},
            {"r1", type, {{0, 0}, {0, 100}}, {"r0", "w", "e"}, {}, 0, false, Lanes(1, 1)},
            {"w", type, {{0, 0}, {-100, 0}}, {"r0", "r1", "e"}, {}, 0, false, Lanes(1, 1)},
            {"e", type, {{0, 0}, {100, 0}}, {"r0", "r1", "w"}, {}, 0, true},
            {"z", type, {{500, 500}, {600, 500}}, {}, {}}};
}

TEST_F(XingData, FourWayCrossingOrdersOutLinksLeftToRightWithTheirLaneShares)
{
    Write(FourWay());
    Along({"r0", "e"});
    Approach("r0");
    EXPECT_TRUE(m_flow->UpdateNextXingData());
    EXPECT_EQ(OutIds(), Ids({"w", "r1", "e"}));
    // The lane counts 2, 2 and 1 divide the approach into 40, 40 and 20 percent. The shares follow
    // one another from left to right without a gap and end at 100.
    const struct {
        const char* name;
        float angle;
        int lanes;
        float from, to;
        bool roundabout, onRoute;
    } expected[] = {{"w", -90, 2, 0, 40, false, false}, {"r1", 0, 2, 40, 80, false, false}, {"e", 90, 1, 80, 100, true, true}};
    for (const auto& x : expected) {
        const TXingOutLinkInfo& o = Out(x.name);
        // The tolerance of 0.01 rad is a little over half a degree.
        EXPECT_NEAR(o.m_angle, x.angle * kDeg, 0.01) << x.name;
        EXPECT_EQ(o.m_laneCount, x.lanes) << x.name;
        EXPECT_FLOAT_EQ(o.m_rangeStart, x.from) << x.name;
        EXPECT_FLOAT_EQ(o.m_rangeEnd, x.to) << x.name;
        EXPECT_EQ(o.m_isRoundabout, x.roundabout) << x.name;
        EXPECT_EQ(o.m_isOnRoute, x.onRoute) << x.name;
    }
    EXPECT_EQ(m_flow->m_xingDataLinkId, Id("r0"));
    // The junction's links are read past the handler's cache.
    EXPECT_TRUE(m_handler->Cache().Links().empty());

    // The lane steps ran on the approach's lanes: pattern 2 with figure words 0x4003, 0 (the
    // map's 0x0004 lacks the presence bit) and 0x4010, right-hand traffic.
    const LanesData& lanes = m_flow->m_nextXingLanes;
    ASSERT_EQ(lanes.GetLanesNumber(), 3);
    EXPECT_EQ(Types(lanes.m_lanes[0].m_laneTypes), std::vector<int>{3});
    EXPECT_EQ(Dirs(lanes.m_lanes[0].m_directions), (std::vector<int>{0, 1}));
    EXPECT_EQ(Dirs(lanes.m_lanes[1].m_directions), std::vector<int>{-127});
    EXPECT_EQ(Dirs(lanes.m_lanes[2].m_directions), std::vector<int>{4});
    // The marks of lane pattern 2 are 2, 1, 0. In right-hand traffic these give 5 and 2, and the
    // unmarked last lane gets 2 because it is not the first.
    EXPECT_EQ(Separators(lanes), (std::vector<int>{5, 2, 2}));
    EXPECT_FALSE(lanes.IsDisplayable());

    // Current: nothing is recomputed, not even emptied.
    m_flow->m_xingOutLinks.pop_back();
    // Both lists are changed by hand between the calls. Finding two out links and no lanes
    // afterwards proves that the second call returned before touching anything, and did not merely
    // compute the same data again.
    m_flow->m_nextXingLanes = LanesData();
    EXPECT_FALSE(m_flow->UpdateNextXingData());
    EXPECT_EQ(m_flow->m_xingOutLinks.size(), 2u);
    EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
}

TEST_F(XingData, ApproachLanesOfUnequalCountsGiveNoLanes)
{
    // Lane pattern 1 describes two lanes but figure pattern 3 has one word. The direction step
    // drops all lanes over this, while the out links stay and the update still reports true.
    Write(FourWay(3, Lanes(1, 3)));
    Along({"r0", "e"});
    Approach("r0");
    EXPECT_TRUE(m_flow->UpdateNextXingData());
    EXPECT_EQ(m_flow->m_xingOutLinks.size(), 3u);
    EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 0);
}

TEST_F(XingData, NoDataForAFarCrossingAMissingApproachOrNoChoiceAtTheNode)
{
    // The distance limit is inclusive and depends on the road type of the approach: 250 m for type
    // 3 and 1000 m for type 0. The last three rows are near enough but lack something to work
    // with.
    const struct {
        const char* what;
        int type;
        float dist;
        int approach; // 0 r0, 1 no link, 2 one shape point, 3 e (no connections at its end)
        bool computed;
    } cases[] = {
        {"250 m on a street", 3, 250.0f, 0, true},
        {"251 m on a street", 3, 251.0f, 0, false},
        {"1000 m on a motorway", 0, 1000.0f, 0, true},
        {"1001 m on a motorway", 0, 1001.0f, 0, false},
        {"approach the map lacks", 3, 50.0f, 1, false},
        {"approach of one point", 3, 50.0f, 2, false},
        {"nothing to choose at the node", 3, 50.0f, 3, false},
    };
    for (const auto& c : cases) {
        Write(FourWay(c.type));
        Along({"r0", "e", "z"});
        // e is the second link of the route, hence segment 1. It has no connections at its end, so
        // there is nothing to turn into.
        Approach(c.approach == 3 ? "e" : "r0", c.approach == 3 ? 1 : 0, c.dist);
        if (c.approach == 1)
            m_flow->m_xingLink = pz::make_shared<TLink>();
        if (c.approach == 2) {
            // A copy, so that cutting the shape to one point does not change the link that the
            // lookup returned.
            pz::shared_ptr<TLink> one = pz::make_shared<TLink>(*Link("r0"));
            one->m_points.resize(1);
            m_flow->m_xingLink = one;
        }
        // Values that no update would produce: whatever still holds them afterwards was not
        // written. On failure only the out links may change.
        m_flow->m_xingDataLinkId = 777;
        m_flow->m_xingOutLinks.resize(2);
        m_flow->m_nextXingLanes.m_lanes.resize(4);
        EXPECT_EQ(m_flow->UpdateNextXingData(), c.computed) << c.what;
        if (c.computed) {
            EXPECT_EQ(m_flow->m_xingOutLinks.size(), 3u) << c.what;
            EXPECT_EQ(m_flow->m_xingDataLinkId, Id("r0")) << c.what;
            continue;
        }
        // Emptied, and nothing else changed: tried again at the next update.
        EXPECT_TRUE(m_flow->m_xingOutLinks.empty()) << c.what;
        EXPECT_EQ(m_flow->m_xingDataLinkId, 777u) << c.what;
        EXPECT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 4) << c.what;
        // Filled again before the second call: that the list is empty once more shows that the
        // failed approach was tried anew and not remembered as done.
        m_flow->m_xingOutLinks.resize(1);
        EXPECT_FALSE(m_flow->UpdateNextXingData()) << c.what;
        EXPECT_TRUE(m_flow->m_xingOutLinks.empty()) << c.what;
    }
    // An approach the map lacks is never current, even against an id of all bits.
    Write(FourWay());
    Along({"r0", "e"});
    // After the reset no approach has been computed yet. A default link must not be taken for a
    // match with that empty state, which would leave the one out link in place.
    m_flow->m_xingLink = pz::make_shared<TLink>();
    m_flow->m_xingOutLinks.resize(1);
    EXPECT_FALSE(m_flow->UpdateNextXingData());
    EXPECT_TRUE(m_flow->m_xingOutLinks.empty());
}

TEST_F(XingData, LaneSharesByTurnAndLanes)
{
    // x is metres east and y metres north, so s points 10 degrees west of north and g nearly
    // straight back.
    const double c10 = 100.0 * std::cos(10 * kDeg), s10 = 100.0 * std::sin(10 * kDeg);
    // s leaves at -10 degrees with three lanes, g at 170 degrees with one.
    Write({{"r0", 3, {{0, -100}, {0, 0}}, {}, {"s", "g"}},
           {"s", 3, {{0, 0}, {-s10, c10}}, {"r0", "g"}, {}, 0, false, Lanes(2, 2)},
           {"g", 3, {{0, 0}, {s10, -c10}}, {"r0", "s"}, {}}});
    Along({"r0", "s"});
    Approach("r0");
    ASSERT_TRUE(m_flow->UpdateNextXingData());
    ASSERT_EQ(OutIds(), Ids({"s", "g"}));
    EXPECT_NEAR(Out("s").m_angle, -10 * kDeg, 0.01);
    EXPECT_NEAR(Out("g").m_angle, 170 * kDeg, 0.01);
    EXPECT_EQ(Out("s").m_laneCount, 3);
    EXPECT_FLOAT_EQ(Out("s").m_rangeStart, 0.0f);
    // Each lane counts double unless the out link turns back. s weighs 3 times 2 and g weighs 1,
    // so the border lies at 6/7 of the approach, or 85.71 percent; by lanes alone it would lie at
    // 75.
    EXPECT_FLOAT_EQ(Out("s").m_rangeEnd, 85.71429f);
    EXPECT_FLOAT_EQ(Out("g").m_rangeStart, 85.71429f);
    EXPECT_FLOAT_EQ(Out("g").m_rangeEnd, 100.0f);
}

TEST_F(XingData, FewerApproachLanesThanOutLinksKeepTheRoutesOne)
{
    // Discovery follows the node's connection order: w, r1, e; the approach has two lanes.
    const struct {
        const char* via;
        std::vector<const char*> kept;
    } cases[] = {{"e", {"w", "r1", "e"}}, {"w", {"w", "r1"}}, {"r1", {"w", "r1"}}};
    // With two approach lanes the first two links found are kept, and a later one only if it is on
    // the route. So e, found third, survives as a third entry when the route takes it and is
    // dropped when the route takes w or r1.
    for (const auto& c : cases) {
        Write(FourWay(3, Lanes(1, 1)));
        Along({"r0", c.via});
        Approach("r0");
        ASSERT_TRUE(m_flow->UpdateNextXingData()) << c.via;
        std::vector<uint64> kept;
        for (const char* n : c.kept)
            kept.push_back(Id(n));
        EXPECT_EQ(OutIds(), kept) << c.via;
        // Two lanes, or shares of what is kept.
        EXPECT_FLOAT_EQ(m_flow->m_xingOutLinks.back().m_rangeEnd, 100.0f) << c.via;
    }
}

TEST_F(XingData, OnRouteInTheSegmentWindowElseAnywhereOnTheRoute)
{
    // The search first looks a limited number of segments past the crossing. In the second row e
    // is found there, so w, which the route uses much later, is not marked. In the third row the
    // window holds none of the out links, and only then does the rest of the route decide.
    const struct {
        const char* what;
        std::vector<const char*> route;
        std::vector<bool> onRoute; // w, r1, e
    } cases[] = {
        {"next segment", {"r0", "e"}, {false, false, true}},
        {"within the window only", {"r0", "e", "z", "z", "z", "z", "z", "z", "z", "z", "z", "z", "z", "w"},
         {false, false, true}},
        {"beyond the window", {"r0", "z", "z", "z", "z", "z", "z", "z", "z", "z", "z", "z", "w"},
         {true, false, false}},
    };
    for (const auto& c : cases) {
        // No lanes on the approach, so the limit on out links by approach lanes does not apply and
        // all three are there to be checked.
        Write(FourWay(3, ""));
        Along(c.route);
        Approach("r0");
        ASSERT_TRUE(m_flow->UpdateNextXingData()) << c.what;
        ASSERT_EQ(m_flow->m_xingOutLinks.size(), 3u) << c.what;
        EXPECT_EQ(Out("w").m_isOnRoute, c.onRoute[0]) << c.what;
        EXPECT_EQ(Out("r1").m_isOnRoute, c.onRoute[1]) << c.what;
        EXPECT_EQ(Out("e").m_isOnRoute, c.onRoute[2]) << c.what;
    }
    // Travelled against the way it leaves the node, the route's link is found by the search of
    // the whole route.
    Write(FourWay(3, ""));
    Route({{"r0", false}, {"e", true}});
    Approach("r0");
    ASSERT_TRUE(m_flow->UpdateNextXingData());
    EXPECT_TRUE(Out("e").m_isOnRoute);
    EXPECT_FALSE(Out("w").m_isOnRoute);
}

TEST_F(XingData, OutLinkAngleAtFiftyMetresWhenItBendsAwayAndIsNotComplex)
{
    // The link's angle is normally that of its start. The point 50 m along replaces it only when
    // it turns further from straight on: in the first row that point is (30, -20), and atan2 of
    // east over north gives about 124 degrees. In the second row it is (30, 20), about 56 degrees,
    // nearer to straight on, so 90 stays. The third row has one bend more and also keeps 90.
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> bend;
        double angle; // degrees
    } cases[] = {
        {"bends right after 30 m", {{0, 0}, {30, 0}, {30, -60}}, std::atan2(30.0, -20.0) / kDeg},
        {"bends back left", {{0, 0}, {30, 0}, {30, 60}}, 90.0},
        {"complex geometry", {{0, 0}, {30, 0}, {30, -60}, {10, -60}}, 90.0},
        {"straight", {{0, 0}, {100, 0}}, 90.0},
    };
    for (const auto& c : cases) {
        Write({{"r0", 3, {{0, -100}, {0, 0}}, {}, {"r1", "b"}},
               {"r1", 3, {{0, 0}, {0, 100}}, {"r0", "b"}, {}},
               {"b", 3, c.bend, {"r0", "r1"}, {}}});
        Along({"r0", "r1"});
        Approach("r0");
        ASSERT_TRUE(m_flow->UpdateNextXingData()) << c.what;
        ASSERT_EQ(OutIds(), Ids({"r1", "b"})) << c.what;
        EXPECT_NEAR(Out("b").m_angle, c.angle * kDeg, 0.01) << c.what;
        EXPECT_NEAR(Out("r1").m_angle, 0.0, 0.01) << c.what;
    }
}

// A dual carriageway crossing: the approach a (one way north) meets the cross road at (0, 0) with
// w west and a2 on north; the middle link m of the cross road, `len` m east, reaches the other
// carriageway at (len, 0): e on east, b2 (one way south) leaving, b1 (one way south) arriving.
std::vector<L> DualCarriageway(int mType, double len, const std::string& mLanes, bool mLeadsNowhere = false)
{
    // "x" is in no list of links, so the id it stands for can't be found in the map when the
    // search follows m to its far end.
    const std::vector<std::string> mEnd = mLeadsNowhere ? std::vector<std::string>{"x"} : std::vector<std::string>{"e", "b2", "b1"};
    return {{"a", 3, {{0, -150}, {0, 0}}, {}, {"w", "m", "a2"}, 1},
            {"a2", 3, {{0, 0}, {0, 150}}, {"a", "w", "m"}, {}, 1},
            {"w", 3, {{0, 0}, {-150, 0}}, {"a", "m", "a2"}, {}},
            {"m", mType, {{0, 0}, {len, 0}}, {"a", "w", "a2"}, mEnd, 0, false, mLanes},
            {"e", 3, {{len, 0}, {len + 150, 0}}, {"m", "b1", "b2"}, {}},
            {"b1", 3, {{len, 150}, {len, 0}}, {}, {"m", "e", "b2"}, 1},
            {"b2", 3, {{len, 0}, {len, -150}}, {"m", "e", "b1"}, {}, 1},
            {"z", 3, {{500, 500}, {600, 500}}, {}, {}}};
}

TEST_F(XingData, ShortMiddleLinksOfAJunctionAreWalkedThrough)
{
    // A middle link is replaced by the links behind it or kept as an out link itself, depending on
    // length, road type and lanes. Type 5 is walked through at 20 m but not at 30; type 2 with
    // these lanes at 40 m but not at 60, while type 3 still is at 60. If the route ends on m, m is
    // kept. b1 never appears, as it is one way towards the node.
    const struct {
        const char* what;
        int mType;
        double len;
        std::string mLanes;
        std::vector<const char*> route;
        bool mLeadsNowhere;
        std::vector<const char*> out; // left to right
    } cases[] = {
        {"20 m middle link", 3, 20, "", {"a", "m", "e"}, false, {"w", "a2", "e", "b2"}},
        {"30 m on a single-lane road", 5, 30, "", {"a", "m", "e"}, false, {"w", "a2", "m"}},
        {"20 m on a single-lane road", 5, 20, "", {"a", "m", "e"}, false, {"w", "a2", "e", "b2"}},
        {"60 m of two lane directions on a main road", 2, 60, Lanes(1, 1), {"a", "m", "e"}, false, {"w", "a2", "m"}},
        {"40 m of two lane directions on a main road", 2, 40, Lanes(1, 1), {"a", "m", "e"}, false,
         {"w", "a2", "e", "b2"}},
        {"60 m of two lane directions on a street", 3, 60, Lanes(1, 1), {"a", "m", "e"}, false,
         {"w", "a2", "e", "b2"}},
        {"the route ends at the other carriageway", 3, 20, "", {"a", "m"}, false, {"w", "a2", "m"}},
        {"the route ends beyond it", 3, 20, "", {"a", "m", "e", "z"}, false, {"w", "a2", "e", "b2"}},
        {"the middle link leads to a link the map lacks", 3, 20, "", {"a", "m", "z"}, true, {"w", "a2"}},
    };
    for (const auto& c : cases) {
        Write(DualCarriageway(c.mType, c.len, c.mLanes, c.mLeadsNowhere));
        Along(c.route);
        Approach("a");
        ASSERT_TRUE(m_flow->UpdateNextXingData()) << c.what;
        std::vector<uint64> out;
        for (const char* n : c.out)
            out.push_back(Id(n));
        EXPECT_EQ(OutIds(), out) << c.what;
        for (size_t i = 1; i < m_flow->m_xingOutLinks.size(); ++i) {
            // Not strictly less: two out links may share an angle, and their order is then open.
            EXPECT_LE(m_flow->m_xingOutLinks[i - 1].m_angle, m_flow->m_xingOutLinks[i].m_angle) << c.what;
        }
    }
    // Behind the middle link, angles are taken from the first node: e straight east, b2 at its
    // 50 m point.
    Write(DualCarriageway(3, 20, ""));
    Along({"a", "m", "e"});
    Approach("a");
    ASSERT_TRUE(m_flow->UpdateNextXingData());
    EXPECT_NEAR(Out("e").m_angle, 90 * kDeg, 0.01);
    // The 50 m point of b2 is (20, -50), which seen from (0, 0) lies at about 158 degrees.
    // Measured from its own start at (20, 0) it would be 180, where left and right can no longer
    // be told apart.
    EXPECT_NEAR(Out("b2").m_angle, std::atan2(20.0, -50.0), 0.01);
    EXPECT_TRUE(Out("e").m_isOnRoute);
    EXPECT_FALSE(Out("b2").m_isOnRoute);
    // One lane each: weights 2, 2, 2 and 1 for b2, which turns back.
    EXPECT_FLOAT_EQ(m_flow->m_xingOutLinks.back().m_rangeStart, 600.0f / 7.0f);
}

TEST_F(XingData, NoOutLinkFoundStillRunsTheLaneStepsAndKeepsTheApproach)
{
    // Both links at the node lead only to a link the map lacks.
    Write({{"a", 3, {{0, -150}, {0, 0}}, {}, {"m1", "m2"}, 0, false, Lanes(1, 1)},
           {"m1", 3, {{0, 0}, {5, 10}}, {"a", "m2"}, {"x"}},
           {"m2", 3, {{0, 0}, {-5, 10}}, {"a", "m1"}, {"x"}},
           {"z", 3, {{500, 500}, {600, 500}}, {}, {}}});
    // m1 and m2 are both about 11 m long, so they are walked through like the middle link above,
    // and behind them there is nothing to find.
    Along({"a", "m1", "z"});
    Approach("a");
    // Stale lanes: that two are left afterwards shows that the count step ran although no out link
    // was found.
    m_flow->m_nextXingLanes.m_lanes.resize(5);
    EXPECT_TRUE(m_flow->UpdateNextXingData());
    EXPECT_TRUE(m_flow->m_xingOutLinks.empty());
    EXPECT_EQ(m_flow->m_xingDataLinkId, Id("a"));
    // Placeholders of the approach's two lanes: the direction step needs out links.
    ASSERT_EQ(m_flow->m_nextXingLanes.GetLanesNumber(), 2);
    EXPECT_EQ(Dirs(m_flow->m_nextXingLanes.m_lanes[0].m_directions), std::vector<int>{-127});
    // False because the approach is already recorded, not because the list is empty. An approach
    // without out links is computed once and not again at each update, unlike the failures that
    // leave the id unchanged.
    EXPECT_FALSE(m_flow->UpdateNextXingData());
}

} // namespace laneflowxingtest

// A junction analysis starts, and resets, to "nothing recorded"; a reset keeps the street and
// route attributes, which mean something only where a recorded street says so. Then the analysis
// of small junction models, and the predicates over analyses with set fields, none of which may
// change a field.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {
namespace RouteDescriptionAGAnalyze_test {

// The arms and name lists live on the platform heap.
class JunctionAnalysisTest : public qortest::PlatformTest {};

// Checks each field of a fresh or reset analysis except the six link attributes. Those are left to
// the caller, because Reset keeps them while a fresh object has them at their defaults, so one
// shared check could not hold for both.
void ExpectNothingRecorded(const CAGAnalyzeData& d)
{
    // The route slots use -1 for "none", while the street slots and indices below use 255. The two
    // markers are not interchangeable: these fields are signed, and an arm in the model whose own
    // slot is unset carries 255 instead.
    EXPECT_EQ(d.m_nRouteBeginSlot, -1);
    EXPECT_EQ(d.m_nRouteEndSlot, -1);
    // An angle with nothing recorded reads 180, as far from straight ahead as a direction can be,
    // so an unrecorded street does not look like a close one. The maximum angles further down
    // start from the other end, at 0.
    for (double angle : {d.m_dRouteNearAngle, d.m_dRouteFarAngle, d.m_dRouteAngleSpread, d.m_dMinFreeStreetAngle,
                         d.m_dRightAngle, d.m_dLeftAngle, d.m_dMinStreetNearAngle, d.m_dMinStreetFarAngle})
        EXPECT_EQ(angle, 180.0);
    // 127 is the largest int8_t value. A side without a street therefore fails a test such as "one
    // slot away" without a separate check of the presence flag, and any real distance is smaller
    // than it.
    for (int8_t diff : {d.m_nRouteDiffToBasicDirection, d.m_nRouteDiffToStraight, d.m_nStreetDiffToBasicDirection,
                        d.m_nStreetDiffToStraight, d.m_nLeftSlotDiff, d.m_nRightSlotDiff, d.m_nLeft2SlotDiff,
                        d.m_nRight2SlotDiff, d.m_nLeftClassDiff, d.m_nRightClassDiff})
        EXPECT_EQ(diff, 127);
    // 255 has to mean "no arm" here because 0 is a valid index: when the route arm is the first
    // item of the model and counts as a street, m_nRightIndex is 0.
    for (uint8 index : {d.m_nLeftSlot, d.m_nRightSlot, d.m_nRouteIndex, d.m_nLeftIndex, d.m_nRightIndex,
                        d.m_nLeft2Index, d.m_nRight2Index})
        EXPECT_EQ(index, 255);
    EXPECT_EQ(d.m_eBasicDirection, CAGAnalyzeData::eAhead);
    // 30 is also the class of a default-constructed link attribute. It lies outside the level
    // table, so GetClassLevel answers 7 for it and logs an assertion; code that wants a level
    // should first know that a street was recorded.
    EXPECT_EQ(uint32(d.m_eStraightStreetClass), 30u);
    EXPECT_EQ(d.m_dRightMaxAngle, 0.0);
    EXPECT_EQ(d.m_dLeftMaxAngle, 0.0);
    EXPECT_EQ(d.m_dRouteDeviation, 0.0);
    EXPECT_FALSE(d.m_bHasLeft || d.m_bHasRight || d.m_bRestrictedAhead || d.m_bResolving || d.m_bOverlapIntersection);
    // No street on a side counts as every street there restricted.
    EXPECT_TRUE(d.m_bLeftRestricted && d.m_bRightRestricted);
    EXPECT_EQ(d.m_nFreeLeftStreets, 0);
    EXPECT_EQ(d.m_nFreeRightStreets, 0);
    // Drive side 1 stands for right-hand traffic and 0 for left-hand traffic in the exit and
    // U-turn tests below. Setups that leave the field alone are therefore right-hand ones.
    EXPECT_EQ(d.m_eDriveSide, 1u);
    EXPECT_EQ(d.m_eTransportMode, qor::ERouteTransportMode_Car);
    EXPECT_EQ(d.m_eRouteDomination, 0u);
}

// Dirties fields of several kinds, resets, and then checks both halves of the contract: the
// numbers and flags return to their starting values, and the six attributes still hold what was
// put into them.
TEST_F(JunctionAnalysisTest, ResetForgetsTheNumbersAndKeepsTheAttributes)
{
    CAGAnalyzeData data;
    ExpectNothingRecorded(data);
    // Both loops over this array give out classes by position, so the order of the pointers does
    // not matter, but the two loops must use the same one.
    TAGBBasicLinkAttribute* attributes[] = {&data.m_routeInAttr, &data.m_routeOutAttr, &data.m_left2Attr,
                                            &data.m_right2Attr,  &data.m_leftAttr,     &data.m_rightAttr};
    for (TAGBBasicLinkAttribute* a : attributes) {
        EXPECT_EQ(uint32(a->m_eClass), 30u);
        EXPECT_EQ(a->m_nSpeedLimit, 255);
    }

    // The counter gives the attributes the classes 0 to 5 in turn. With distinct values, a reset
    // that mixed up two attributes would show just as one that cleared them would.
    uint32 eClass = 0;
    for (TAGBBasicLinkAttribute* a : attributes) {
        a->m_eClass = IRDRouteLinkAttributes::EClass(eClass++);
        a->m_bRamp = true;
        DBReader::TLinkName name;
        // The name puts an allocated string into each attribute, so the test also covers members
        // that own memory, not only plain numbers and flags.
        name.m_strName = pz::StringW(u"Ring");
        a->m_names.push_back(name);
    }
    // Only a sample of the fields is changed here. Each new value differs from its starting value,
    // because a field set to its default would pass whether or not Reset touched it.
    data.m_nRouteEndSlot = 3;
    data.m_dRouteFarAngle = 90.0;
    data.m_nLeftSlotDiff = 2;
    data.m_nRightIndex = 1;
    data.m_bHasLeft = data.m_bRestrictedAhead = data.m_bOverlapIntersection = true;
    data.m_bLeftRestricted = false;
    data.m_eDriveSide = 0;
    data.m_eTransportMode = qor::ERouteTransportMode_Pedestrian;
    data.m_eRouteDomination = 3;
    data.m_nFreeRightStreets = 2;
    data.m_eBasicDirection = CAGAnalyzeData::eLeft;

    data.Reset();
    ExpectNothingRecorded(data);
    // The counter starts again so that the second pass expects the same classes in the same order
    // as the first pass assigned them.
    eClass = 0;
    for (const TAGBBasicLinkAttribute* a : attributes) {
        EXPECT_EQ(uint32(a->m_eClass), eClass++);
        EXPECT_TRUE(a->m_bRamp);
        ASSERT_EQ(a->m_names.size(), 1u);
        EXPECT_EQ(a->m_names[0].m_strName.Compare(u"Ring"), 0);
    }
}

typedef TAGBBasicLinkAttribute TAttr;
// A pointer to a bool member of the attribute. It lets table rows list flags as data, which A()
// then sets through a.*f, and lets ExpectSameAttr loop over the flags instead of naming each in
// its own check.
typedef bool TAttr::*TFlag;

// Builds a link attribute from a class, the flags to set and a speed limit. Flags not listed keep
// their default. The default limit of 255 is what a fresh attribute holds, and the exit and
// entrance rows treat it as a road without a limit.
TAttr A(uint32 eClass, std::initializer_list<TFlag> flags = {}, uint8 speed = 255)
{
    TAttr a;
    a.m_eClass = IRDRouteLinkAttributes::EClass(eClass);
    for (TFlag f : flags)
        a.*f = true;
    a.m_nSpeedLimit = speed;
    return a;
}

// Creates one arm of a junction on the heap. The caller owns it until it is pushed into a model's
// m_items; from then on the tests no longer delete it. An omitted exit attribute stays at the
// default class 30, and restriction 0 means a free street.
CRDAbstractGeometryItem* Arm(uint32 shape, uint8 begin, uint8 end, double nearAngle, double farAngle, const TAttr& link,
                             const TAttr& exit = TAttr(), uint32 restriction = 0)
{
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_shapeType = shape;
    arm->m_beginSlot = begin;
    arm->m_endSlot = end;
    arm->m_nearAngle = nearAngle;
    arm->m_farAngle = farAngle;
    arm->m_linkAttr = link;
    arm->m_exitAttr = exit;
    arm->m_restrictionType = restriction;
    return arm;
}

// The route leaves at end slot from the entry at 6.
CRDAbstractGeometryItem* Route(uint8 end, double nearAngle, double farAngle, const TAttr& in = A(5),
                               const TAttr& out = A(5))
{
    // Shape 0 marks the route arm. Slots are hours on a clock face: the driver comes in at 6, so
    // 12 is straight ahead, 3 is right and 9 is left. Angles run clockwise in degrees with 0
    // straight ahead, which puts slot 3 at 90.
    return Arm(0, 6, end, nearAngle, farAngle, in, out);
}

CRDAbstractGeometryItem* Street(uint8 begin, double nearAngle, const TAttr& link = A(5), uint32 restriction = 0)
{
    // Shape 1 marks a side street. It has no end slot, hence 255, and its near and far angles are
    // the same, so a row need only give one direction.
    return Arm(1, begin, 255, nearAngle, nearAngle, link, TAttr(), restriction);
}

// Puts the arms into a model in the order given, analyzes it and returns the result by value. An
// arm's position in the list is the index the analysis reports for it. Pass "into" to look at the
// model afterwards, for the fork type is stored there and not in the analysis; pass "answer" to
// see what AnalyzeAG returned.
CAGAnalyzeData Analyze(std::initializer_list<CRDAbstractGeometryItem*> arms,
                       qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car, bool* answer = nullptr,
                       CRDAbstractGeometry* into = nullptr)
{
    CRDAbstractGeometry local;
    // A model that is passed in is appended to, not replaced. If it already held arms, the
    // reported indices would count those too.
    CRDAbstractGeometry& model = into ? *into : local;
    for (CRDAbstractGeometryItem* arm : arms)
        model.m_items.push_back(arm);
    CAGAnalyzeData data;
    const bool ok = model.AnalyzeAG(data, mode);
    if (answer)
        *answer = ok;
    return data;
}

// Places the route at various slots and checks its offsets from the nearest of four basic
// directions, which sit at slots 12, 3, 6 and 9. A street is put in front of the route so that a
// route index of 1, and not a lucky 0, is expected.
TEST_F(JunctionAnalysisTest, RouteArmOffsetsFromItsEndSlot)
{
    const struct {
        uint8 end;
        // The angles decide two numbers. The deviation is the smaller distance from straight of
        // the two: 200 and 210 lie 160 and 150 away, so it is 150. The spread is measured around
        // the circle, so 10 and 350 are 20 apart and not 340.
        double nearAngle, farAngle;
        CAGAnalyzeData::EBasicDirection basic;
        // The offset from the basic direction is signed, clockwise positive: slot 8 lies one
        // before left (9), giving -1, and slot 4 one after right (3), giving 1. The offset from
        // straight has no sign: slots 5 and 7 are both 5 from 12.
        int diffToBasic, diffToStraight;
        double deviation, spread;
    } cases[] = {
        {12, 10, 350, CAGAnalyzeData::eAhead, 0, 0, 10, 20},  {11, 330, 340, CAGAnalyzeData::eAhead, -1, 1, 20, 10},
        {1, 30, 20, CAGAnalyzeData::eAhead, 1, 1, 20, 10},    {3, 90, 80, CAGAnalyzeData::eRight, 0, 3, 80, 10},
        {4, 120, 100, CAGAnalyzeData::eRight, 1, 4, 100, 20}, {8, 240, 250, CAGAnalyzeData::eLeft, -1, 4, 110, 10},
        {5, 150, 160, CAGAnalyzeData::eBack, -1, 5, 150, 10}, {7, 210, 200, CAGAnalyzeData::eBack, 1, 5, 150, 10},
    };
    for (const auto& c : cases) {
        bool answer = false;
        // The incoming link is a class 3 ramp and the outgoing one class 8, so the checks below
        // would notice if the arm's link attribute and exit attribute were swapped on the way into
        // the analysis.
        const CAGAnalyzeData d =
            Analyze({Street(9, 270), Route(c.end, c.nearAngle, c.farAngle, A(3, {&TAttr::m_bRamp}), A(8))},
                    qor::ERouteTransportMode_Car, &answer);
        const std::string at = "end slot " + std::to_string(c.end);
        EXPECT_TRUE(answer) << at;
        EXPECT_EQ(d.m_eBasicDirection, c.basic) << at;
        EXPECT_EQ(d.m_nRouteDiffToBasicDirection, c.diffToBasic) << at;
        EXPECT_EQ(d.m_nRouteDiffToStraight, c.diffToStraight) << at;
        EXPECT_DOUBLE_EQ(d.m_dRouteDeviation, c.deviation) << at;
        EXPECT_DOUBLE_EQ(d.m_dRouteAngleSpread, c.spread) << at;
        EXPECT_EQ(d.m_nRouteBeginSlot, 6) << at;
        EXPECT_EQ(d.m_nRouteEndSlot, c.end) << at;
        EXPECT_EQ(d.m_nRouteIndex, 1) << at;
        EXPECT_EQ(uint32(d.m_routeInAttr.m_eClass), 3u) << at;
        EXPECT_TRUE(d.m_routeInAttr.m_bRamp) << at;
        EXPECT_EQ(uint32(d.m_routeOutAttr.m_eClass), 8u) << at;
    }
}

// AnalyzeAG answers true only when the route arm has a begin slot and an end slot. A false answer
// does not mean an empty analysis: the last case has no route arm and still records its streets.
TEST_F(JunctionAnalysisTest, AnswerSaysWhetherBothRouteSlotsAreSet)
{
    bool answer = true;
    // Route() always enters at 6, so the missing begin slot has to be written into the arm
    // afterwards, before the model takes it.
    CRDAbstractGeometryItem* noBegin = Route(3, 90, 90);
    noBegin->m_beginSlot = 255;
    Analyze({noBegin}, qor::ERouteTransportMode_Car, &answer);
    EXPECT_FALSE(answer);
    Analyze({Route(255, 0, 0)}, qor::ERouteTransportMode_Car, &answer);
    EXPECT_FALSE(answer);
    // Without a route arm the streets are still counted.
    const CAGAnalyzeData d = Analyze({Street(3, 90), Street(9, 270, A(5), 1)}, qor::ERouteTransportMode_Car, &answer);
    EXPECT_FALSE(answer);
    EXPECT_EQ(d.m_nRouteEndSlot, -1);
    // The street at 9 is restricted, so one free street remains. With no route to lie left or
    // right of, the test checks only the sum of both sides and leaves open where the street was
    // counted.
    EXPECT_EQ(d.m_nFreeLeftStreets + d.m_nFreeRightStreets, 1);
    EXPECT_TRUE(d.m_bHasLeft || d.m_bHasRight);
}

TEST_F(JunctionAnalysisTest, StreetAheadOfATurnLiesOnItsInnerSideThreeSlotsAway)
{
    // Turning right or left, the street at 12 lies on the side of the entry's left (right) and is
    // three slots from the route, and three from the basic direction whichever way the route turns.
    const struct {
        // The street stays at 12 in both rows. Seen from a right turn at slot 3 it is three slots
        // anticlockwise, so -3; seen from a left turn at 9 it is three slots clockwise, so 3. The
        // distance from the route is 3 in both, without a sign.
        uint8 end;
        double nearAngle;
        bool left;
        int diffToBasic;
    } cases[] = {{3, 90, true, -3}, {9, 270, false, 3}};
    for (const auto& c : cases) {
        const CAGAnalyzeData d = Analyze({Route(c.end, c.nearAngle, c.nearAngle, A(5), A(5)), Street(12, 0, A(8))});
        const std::string at = "end slot " + std::to_string(c.end);
        EXPECT_EQ(d.m_bHasLeft, c.left) << at;
        EXPECT_EQ(d.m_bHasRight, !c.left) << at;
        EXPECT_EQ(c.left ? d.m_nLeftSlotDiff : d.m_nRightSlotDiff, 3) << at;
        EXPECT_EQ(c.left ? d.m_nLeftSlot : d.m_nRightSlot, 12) << at;
        EXPECT_EQ(c.left ? d.m_nLeftIndex : d.m_nRightIndex, 1) << at;
        // Level 3 against the outgoing link's 1.
        EXPECT_EQ(c.left ? d.m_nLeftClassDiff : d.m_nRightClassDiff, 2) << at;
        // The side angle is measured between street and route, here 90 degrees. The maximum angle
        // on the next line stays 0 for the same street, which lies straight ahead at angle 0.
        EXPECT_DOUBLE_EQ(c.left ? d.m_dLeftAngle : d.m_dRightAngle, 90.0) << at;
        EXPECT_DOUBLE_EQ(c.left ? d.m_dLeftMaxAngle : d.m_dRightMaxAngle, 0.0) << at;
        EXPECT_EQ(uint32((c.left ? d.m_leftAttr : d.m_rightAttr).m_eClass), 8u) << at;
        EXPECT_EQ(c.left ? d.m_nFreeLeftStreets : d.m_nFreeRightStreets, 1) << at;
        // One free street is enough to clear the restricted flag of its side. The other side has
        // no street and keeps the flag it started with.
        EXPECT_EQ(c.left ? d.m_bLeftRestricted : d.m_bRightRestricted, false) << at;
        EXPECT_EQ(c.left ? d.m_bRightRestricted : d.m_bLeftRestricted, true) << at;
        EXPECT_EQ(d.m_nStreetDiffToBasicDirection, c.diffToBasic) << at;
        EXPECT_EQ(d.m_nStreetDiffToStraight, 0) << at;
        EXPECT_EQ(uint32(d.m_eStraightStreetClass), 8u) << at;
        EXPECT_DOUBLE_EQ(d.m_dMinFreeStreetAngle, 0.0) << at;
    }
}

TEST_F(JunctionAnalysisTest, FreeStreetsCountBySlotSideClosestByAngle)
{
    // Slot 12 lies left of a right turn on the clock face, while its angle lies right of the route.
    const CAGAnalyzeData d = Analyze({Route(3, 90, 90), Street(12, 100)});
    // The slot and the angle of this street disagree on purpose, to tell two rules apart: the free
    // counts follow the slot, while the presence and restricted flags follow the angle. Code that
    // reads a count together with a flag of the same side must not assume that they agree.
    EXPECT_EQ(d.m_nFreeLeftStreets, 1);
    EXPECT_EQ(d.m_nFreeRightStreets, 0);
    EXPECT_TRUE(d.m_bHasRight);
    EXPECT_FALSE(d.m_bHasLeft);
    EXPECT_FALSE(d.m_bRightRestricted);
    EXPECT_TRUE(d.m_bLeftRestricted);
}

// Pairs a restricted street with one that is free in the first round and restricted in the second.
// Seen from the route at 9, slot 1 is 4 slots away and slot 3 is 6, so the recorded distance tells
// which of the two was taken.
TEST_F(JunctionAnalysisTest, RestrictedStreetAheadCountsOnlyWhereItsSideIsAllRestricted)
{
    // Turning left; a restricted street at slot 1 and a street at 3 both lie on the right.
    for (uint32 otherRestriction : {0u, 1u}) {
        const CAGAnalyzeData d = Analyze({Route(9, 270, 270), Street(1, 30, A(5), 1), Street(3, 90, A(5), otherRestriction)});
        const std::string at = "other restriction " + std::to_string(otherRestriction);
        EXPECT_TRUE(d.m_bHasRight) << at;
        if (otherRestriction == 0) {
            // With a free street on the side, the nearer restricted one is passed over as a
            // neighbour and leaves only this flag behind. It does not become the second closest
            // either, which is why the second index stays 255.
            EXPECT_TRUE(d.m_bRestrictedAhead) << at;
            EXPECT_EQ(d.m_nRightIndex, 2) << at;
            EXPECT_EQ(d.m_nRightSlotDiff, 6) << at;
            EXPECT_EQ(d.m_nRight2Index, 255) << at;
            EXPECT_EQ(d.m_nFreeRightStreets, 1) << at;
        } else {
            // When the whole side is restricted, its streets are recorded like ordinary
            // neighbours, nearest first, and the flag stays off. Only the free count of 0 and the
            // restricted flag then show that none of them can be used.
            EXPECT_FALSE(d.m_bRestrictedAhead) << at;
            EXPECT_EQ(d.m_nRightIndex, 1) << at;
            EXPECT_EQ(d.m_nRightSlotDiff, 4) << at;
            EXPECT_EQ(d.m_nRight2Index, 2) << at;
            EXPECT_EQ(d.m_nRight2SlotDiff, 6) << at;
            EXPECT_EQ(d.m_nFreeRightStreets, 0) << at;
            EXPECT_TRUE(d.m_bRightRestricted) << at;
        }
    }
}

// Grows the same junction from two to four streets and checks which arms hold first and second
// place on the left. This covers a tie, a farther street, and a nearer street that arrives last.
TEST_F(JunctionAnalysisTest, ClosestAndSecondClosestPerSide)
{
    // Going ahead; all streets on the left: slots 10, 10 (same distance 2), 8 (4), 11 (1).
    const struct {
        size_t streets;
        // With two streets, both are 2 slots away: the first keeps its place and the tied one is
        // not recorded as second, so 255 and 127 remain. The third, 4 slots away, becomes second.
        // The fourth, 1 slot away, takes first place and pushes the old closest, index 1 with
        // class 6, down to second.
        int closest, closestDiff, second, secondDiff;
        uint32 secondClass;
    } cases[] = {
        {2, 1, 2, 255, 127, 30},
        {3, 1, 2, 3, 4, 9},
        {4, 4, 1, 1, 2, 6},
    };
    for (const auto& c : cases) {
        // Four arms are created in every round, although a round may use fewer, so that a street's
        // class and slot depend only on its position in this array.
        CRDAbstractGeometryItem* streets[] = {Street(10, 300, A(6)), Street(10, 290, A(7)), Street(8, 240, A(9)),
                                              Street(11, 330, A(10))};
        CRDAbstractGeometry model;
        // The route goes in first and takes index 0, so streets[i] has index i + 1 in the expected
        // values.
        model.m_items.push_back(Route(12, 0, 0));
        // Arms pushed into the model are left to it. The ones this round does not use were never
        // handed over, so they are deleted here or they would leak.
        for (size_t i = 0; i < 4; ++i) {
            if (i < c.streets)
                model.m_items.push_back(streets[i]);
            else
                delete streets[i];
        }
        CAGAnalyzeData d;
        model.AnalyzeAG(d, qor::ERouteTransportMode_Car);
        const std::string at = std::to_string(c.streets) + " streets";
        EXPECT_TRUE(d.m_bHasLeft) << at;
        EXPECT_FALSE(d.m_bHasRight) << at;
        EXPECT_EQ(d.m_nLeftIndex, c.closest) << at;
        EXPECT_EQ(d.m_nLeftSlotDiff, c.closestDiff) << at;
        EXPECT_EQ(d.m_nLeft2Index, c.second) << at;
        EXPECT_EQ(d.m_nLeft2SlotDiff, c.secondDiff) << at;
        if (c.second != 255) {
            EXPECT_EQ(uint32(d.m_left2Attr.m_eClass), c.secondClass) << at;
        }
        // The free count includes each street, also the tied one that holds neither first nor
        // second place. The count can therefore be larger than the number of streets the analysis
        // describes.
        EXPECT_EQ(d.m_nFreeLeftStreets, c.streets) << at;
    }
}

// A street in the same slot as a turning route would have offset 0, like the route. The pair (0,
// 0) belongs to no branch pattern, so the fork would go unnoticed. The nudge turns the pair into
// (0, 1) for a left turn, which GetRouteVariationToBasicDirection reads as left, or (0, -1) for a
// right turn.
TEST_F(JunctionAnalysisTest, StreetOnTheBasicDirectionIsNudgedToItsInnerSide)
{
    const struct {
        uint8 end, streetSlot;
        double routeAngle, streetAngle;
        // In the last row the route already lies one slot from left, so the pair (-1, 0) is a left
        // pattern by itself and the street needs no nudge.
        int routeDiff, streetDiff;
    } cases[] = {
        {9, 9, 270, 275, 0, 1},   // left turn: counted as just right of it
        {3, 3, 90, 95, 0, -1},    // right turn: just left of it
        {12, 12, 0, 5, 0, 0},     // ahead: no nudge
        {8, 9, 240, 275, -1, 0},  // the route off its basic direction: no nudge
    };
    for (const auto& c : cases) {
        const CAGAnalyzeData d = Analyze({Route(c.end, c.routeAngle, c.routeAngle), Street(c.streetSlot, c.streetAngle)});
        const std::string at = "end slot " + std::to_string(c.end);
        EXPECT_EQ(d.m_nRouteDiffToBasicDirection, c.routeDiff) << at;
        EXPECT_EQ(d.m_nStreetDiffToBasicDirection, c.streetDiff) << at;
    }
}

// In modes other than pedestrian, the route arm itself may be counted as a street when its links
// suggest that the road splits there. The model holds no other arm, so each count or flag found
// can only come from the route.
TEST_F(JunctionAnalysisTest, RouteArmCountsAsAStreetForOtherModes)
{
    const TFlag man = &TAttr::m_bManoeuvre, lanes = &TAttr::m_bMultiLane, ramp = &TAttr::m_bRamp;
    const struct {
        const char* name;
        // The route must begin at the entry, slot 6, and end at least two slots from straight: 1
        // and 11 do not count, 10 does. The angles stay at 90 in all rows, so only the slots make
        // the difference.
        uint8 begin, end;
        // Three combinations count. A minor road onto a more important one, as class 10 (level 4)
        // onto class 2 (level 1), but not onto class 13, also level 4. A manoeuvre on the incoming
        // link alone between main roads. A multi-lane road going on as a single one that is no
        // ramp and no less important.
        TAttr in, out;
        bool counts;
    } cases[] = {
        {"minor road onto a main road", 6, 3, A(10), A(2), true},
        {"no lower than class 8", 6, 3, A(5), A(2), false},
        {"same level", 6, 3, A(10), A(13), false},
        {"begins off the entry", 5, 3, A(10), A(2), false},
        {"ends at 1", 6, 1, A(10), A(2), false},
        {"ends at 11", 6, 11, A(10), A(2), false},
        {"ends at 10", 6, 10, A(10), A(2), true},
        {"manoeuvre on main roads", 6, 3, A(2, {man}), A(3), true},
        {"manoeuvre from class 4", 6, 3, A(4, {man}), A(3), false},
        {"manoeuvre on both", 6, 3, A(2, {man}), A(3, {man}), false},
        {"manoeuvre on the exit only", 6, 3, A(10), A(2, {man}), false},
        {"carriageway left", 6, 3, A(8, {lanes}), A(8), true},
        {"carriageway left for a ramp", 6, 3, A(8, {lanes}), A(8, {ramp}), false},
        {"carriageway onto lanes", 6, 3, A(8, {lanes}), A(8, {lanes}), false},
        {"carriageway of class 9", 6, 3, A(9, {lanes}), A(9), false},
        {"carriageway to a higher level", 6, 3, A(2, {lanes}), A(8), false},
    };
    for (const auto& c : cases) {
        CRDAbstractGeometryItem* route = Route(c.end, 90, 90, c.in, c.out);
        route->m_beginSlot = c.begin;
        const CAGAnalyzeData d = Analyze({route});
        EXPECT_EQ(d.m_nFreeRightStreets + d.m_nFreeLeftStreets, c.counts ? 1 : 0) << c.name;
        EXPECT_EQ(d.m_bHasRight, c.counts) << c.name;
        if (c.counts) {
            // Index 0 is the route arm, so the arm is recorded as its own right-hand neighbour.
            // Code that follows m_nRightIndex back into the model may therefore land on the route.
            EXPECT_EQ(d.m_nRightIndex, 0) << c.name;
        }
    }
}

// For pedestrians the route arm counts only if streets on both sides were recorded before it was
// reached. The same arms in another order give another result, so the order of m_items is part of
// the input. A class 15 link at either end rules the arm out.
TEST_F(JunctionAnalysisTest, PedestrianRouteArmCountsOnceBothSidesHaveStreets)
{
    const struct {
        const char* name;
        bool streetsFirst;
        uint32 inClass, outClass;
        bool counts;
    } cases[] = {
        {"after streets on both sides", true, 5, 5, true},
        {"before the streets", false, 5, 5, false},
        {"onto class 15", true, 5, 15, false},
        {"from class 15", true, 15, 5, false},
    };
    for (const auto& c : cases) {
        CRDAbstractGeometry model;
        CRDAbstractGeometryItem* route = Route(12, 0, 0, A(c.inClass), A(c.outClass));
        // A route arm that begins off the entry: pedestrians have no begin-slot rule.
        route->m_beginSlot = 4;
        if (!c.streetsFirst)
            model.m_items.push_back(route);
        model.m_items.push_back(Street(9, 270));
        model.m_items.push_back(Street(3, 90));
        if (c.streetsFirst)
            model.m_items.push_back(route);
        CAGAnalyzeData d;
        model.AnalyzeAG(d, qor::ERouteTransportMode_Pedestrian);
        EXPECT_EQ(d.m_nFreeLeftStreets + d.m_nFreeRightStreets, c.counts ? 3 : 2) << c.name;
        // Both streets lie 90 degrees from straight, as 270 folds to 90. A route arm that counts
        // is treated like a street here too and brings the smallest near angle down to its own 0.
        EXPECT_DOUBLE_EQ(d.m_dMinStreetNearAngle, c.counts ? 0.0 : 90.0) << c.name;
    }
}

// The fork type on the model is set only when the street is a real rival of the route. The
// geometry is the same in each row, route at 10 degrees and street at 20, so only the link
// attributes and the mode decide between 3 and 0.
TEST_F(JunctionAnalysisTest, BasicForkAskedOnlyForStreetsThatMayCompete)
{
    const TFlag noEntry = &TAttr::m_bNoEntry, ignorable = &TAttr::m_bIgnorable;
    const struct {
        const char* name;
        // Class 18 is not minor for a bike, nor class 20 for a pedestrian, as MinorClassesPerMode
        // shows, yet both are refused here: this step goes by the car's list in every mode tested.
        // A minor or ignorable street competes again when the incoming road is of the same kind.
        TAttr in, street;
        qor::ERouteTransportMode mode;
        uint32 fork;
    } cases[] = {
        {"plain street", A(5), A(5), qor::ERouteTransportMode_Car, 3},
        {"no entry", A(5), A(5, {noEntry}), qor::ERouteTransportMode_Car, 0},
        {"car-minor street for a bike", A(5), A(18), qor::ERouteTransportMode_Bike, 0},
        {"car-minor street for a pedestrian", A(5), A(20), qor::ERouteTransportMode_Pedestrian, 0},
        {"minor street from a minor road", A(18), A(18), qor::ERouteTransportMode_Car, 3},
        {"ignorable street", A(5), A(5, {ignorable}), qor::ERouteTransportMode_Car, 0},
        {"ignorable from an ignorable road", A(5, {ignorable}), A(5, {ignorable}), qor::ERouteTransportMode_Car, 3},
    };
    for (const auto& c : cases) {
        CRDAbstractGeometry model;
        Analyze({Route(12, 10, 10, c.in, A(5)), Street(1, 20, c.street)}, c.mode, nullptr, &model);
        EXPECT_EQ(model.m_basicForkType, c.fork) << c.name;
    }
}

// Mixes streets that fail as "the straight street" for different reasons, to show that the
// straightest street and the smallest free angle are chosen by different rules from the same arms.
TEST_F(JunctionAnalysisTest, StraightestRelevantStreetAndSmallestFreeAngle)
{
    const TFlag noEntry = &TAttr::m_bNoEntry, ignorable = &TAttr::m_bIgnorable;
    for (bool withIgnorableAhead : {false, true}) {
        CRDAbstractGeometry model;
        model.m_items.push_back(Route(3, 90, 90));
        // This street is two slots off straight and becomes the straightest relevant one when
        // nothing better exists, giving offset 2 and class 6.
        model.m_items.push_back(Street(2, 60, A(6)));
        // No entry rules this street out as the straight street, although it lies nearly ahead. It
        // still supplies the smallest angles, since 355 is 5 degrees from straight.
        model.m_items.push_back(Street(12, 355, A(4, {noEntry})));
        // Class 18 is minor for a car and is passed over. The ignorable street on the next line is
        // passed over as well, because it lies one slot beside straight ahead and not at 12.
        model.m_items.push_back(Street(1, 25, A(18)));
        model.m_items.push_back(Street(11, 335, A(9, {ignorable})));
        // An ignorable street straight ahead still counts.
        if (withIgnorableAhead)
            model.m_items.push_back(Street(12, 350, A(10, {ignorable})));
        // A restricted street, alone on its side, is processed but has no free angle.
        model.m_items.push_back(Street(4, 91, A(6), 1));
        CAGAnalyzeData d;
        model.AnalyzeAG(d, qor::ERouteTransportMode_Car);
        const std::string at = withIgnorableAhead ? "with" : "without";
        EXPECT_EQ(d.m_nStreetDiffToStraight, withIgnorableAhead ? 0 : 2) << at;
        EXPECT_EQ(uint32(d.m_eStraightStreetClass), withIgnorableAhead ? 10u : 6u) << at;
        EXPECT_DOUBLE_EQ(d.m_dMinFreeStreetAngle, 5.0) << at;
        EXPECT_DOUBLE_EQ(d.m_dMinStreetNearAngle, 5.0) << at;
        // The restricted street at 91 degrees lies just right of the route at 90. It is alone
        // there, so the side counts as present and restricted at once.
        EXPECT_TRUE(d.m_bHasRight) << at;
        EXPECT_TRUE(d.m_bRightRestricted) << at;
        // The ignorable street at 12 has offset 0 and class 10, enough for HasStraightStreet.
        // Without it the best offset is 2, which is too far.
        EXPECT_EQ(d.HasStraightStreet(), withIgnorableAhead) << at;
    }
}

// Compares two link attributes field by field, with "at" naming the case in a failure. Names are
// compared by number only, not by text. A new flag must be added to the list by hand, or a change
// to it goes unnoticed.
void ExpectSameAttr(const TAttr& a, const TAttr& b, const std::string& at)
{
    EXPECT_EQ(uint32(a.m_eClass), uint32(b.m_eClass)) << at;
    const TFlag flags[] = {&TAttr::m_bLeftDriveSide, &TAttr::m_bMultiLane,  &TAttr::m_bMultiply,     &TAttr::m_bJoined,
                           &TAttr::m_bManoeuvre,     &TAttr::m_bLinkFlag3,  &TAttr::m_bRoundabout,   &TAttr::m_bRamp,
                           &TAttr::m_bLinkFlag16,    &TAttr::m_bAccessFlag23, &TAttr::m_bOneWay,     &TAttr::m_bNoEntry,
                           &TAttr::m_bRestrictedAccess, &TAttr::m_bDestinationOnly, &TAttr::m_bIgnorable,
                           &TAttr::m_bLinkFlag15,    &TAttr::m_bFreeAccess, &TAttr::m_bRoundaboutFlag3};
    for (TFlag f : flags)
        EXPECT_EQ(a.*f, b.*f) << at;
    EXPECT_EQ(a.m_nAccessFlags, b.m_nAccessFlags) << at;
    EXPECT_EQ(a.m_nSpeedLimit, b.m_nSpeedLimit) << at;
    EXPECT_EQ(a.m_names.size(), b.m_names.size()) << at;
}

// Runs the analysis on a model with varied arms and compares it with a copy made beforehand. Only
// m_basicForkType may differ; the copy covers the model's own settings and each arm.
TEST_F(JunctionAnalysisTest, AnalysisChangesTheModelOnlyThroughTheBasicFork)
{
    CRDAbstractGeometry model;
    model.m_driveSide = 0;
    // Intersection kind 2 is what makes the analysis report an overlap intersection, checked
    // below. The drive side set on the line before is copied into the analysis in the same way.
    model.m_intersectionKind = 2;
    model.m_items.push_back(Street(11, 320, A(6, {&TAttr::m_bRamp})));
    model.m_items.push_back(Route(12, 10, 5, A(2, {&TAttr::m_bMultiLane}), A(2)));
    model.m_items.push_back(Street(1, 20, A(5, {&TAttr::m_bRamp})));
    model.m_items.push_back(Street(3, 90, A(25), 1));
    // The copy must be taken before AnalyzeAG and needs arms of its own. If it shared them with
    // the model, the loop below would compare each arm with itself and could not fail.
    const CRDAbstractGeometry before(model);
    CAGAnalyzeData d;
    EXPECT_TRUE(model.AnalyzeAG(d, qor::ERouteTransportMode_Truck));
    EXPECT_TRUE(d.m_bOverlapIntersection);
    EXPECT_EQ(d.m_eDriveSide, 0u);
    EXPECT_EQ(d.m_eTransportMode, qor::ERouteTransportMode_Truck);
    // The ramp on the traffic side (the left, with left-hand traffic) makes the fork.
    EXPECT_EQ(model.m_basicForkType, 1u);
    EXPECT_EQ(model.m_driveSide, before.m_driveSide);
    EXPECT_EQ(model.m_intersectionKind, before.m_intersectionKind);
    EXPECT_EQ(model.m_mapForkType, before.m_mapForkType);
    EXPECT_EQ(uint32(model.m_forcedDirection), uint32(before.m_forcedDirection));
    EXPECT_EQ(model.m_distance, before.m_distance);
    ASSERT_EQ(model.m_items.size(), before.m_items.size());
    for (size_t i = 0; i < model.m_items.size(); ++i) {
        const auto& a = *static_cast<const CRDAbstractGeometryItem*>(model.m_items[i]);
        const auto& b = *static_cast<const CRDAbstractGeometryItem*>(before.m_items[i]);
        const std::string at = "item " + std::to_string(i);
        EXPECT_EQ(a.m_shapeType, b.m_shapeType) << at;
        EXPECT_EQ(a.m_beginSlot, b.m_beginSlot) << at;
        EXPECT_EQ(a.m_endSlot, b.m_endSlot) << at;
        EXPECT_EQ(a.m_restrictionType, b.m_restrictionType) << at;
        // The angles are compared for exact equality, without a tolerance. That is right here,
        // since the values should be untouched and not computed again.
        EXPECT_EQ(a.m_nearAngle, b.m_nearAngle) << at;
        EXPECT_EQ(a.m_farAngle, b.m_farAngle) << at;
        EXPECT_EQ(a.m_sortKey, b.m_sortKey) << at;
        ExpectSameAttr(a.m_linkAttr, b.m_linkAttr, at);
        ExpectSameAttr(a.m_exitAttr, b.m_exitAttr, at);
    }
}

// Class levels and minor classes.

TEST_F(JunctionAnalysisTest, ClassLevelsByTable)
{
    // The class is the index and the level the value; a lower level is a more important road.
    // Levels do not rise steadily with the class: class 12 has level 6, class 13 level 4 and class
    // 23 level 2. Importance must therefore be compared by level, not by class number.
    const int levels[28] = {0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6, 4, 4, 5, 5, 6, 5, 6, 6, 6, 6, 2, 2, 7, 7, 7};
    qortest::ScopedCaptureLog log;
    for (uint32 c = 0; c < 28; ++c)
        EXPECT_EQ(CAGAnalyzeData::GetClassLevel(IRDRouteLinkAttributes::EClass(c)), levels[c]) << "class " << c;
    // The log must be empty after the known classes, so that the three lines counted later can
    // only come from the three classes outside the table.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    // A class outside the table is not fatal. It gets 7, the least important level, and one
    // assertion line for each call.
    for (uint32 c : {28u, 30u, 255u})
        EXPECT_EQ(CAGAnalyzeData::GetClassLevel(IRDRouteLinkAttributes::EClass(c)), 7) << "class " << c;
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("GetClassLevel|false|RouteDescriptionAGAnalyze.cpp:"), std::string::npos) << line;
    // The difference is the level of the first class minus that of the second: 7 - 0 for classes
    // 25 and 0, and 3 - 4 for 8 and 13. A positive result means that the first road is the less
    // important one.
    EXPECT_EQ(CAGAnalyzeData::GetClassDiff(IRDRouteLinkAttributes::EClass(25), IRDRouteLinkAttributes::EClass(0)), 7);
    EXPECT_EQ(CAGAnalyzeData::GetClassDiff(IRDRouteLinkAttributes::EClass(8), IRDRouteLinkAttributes::EClass(13)), -1);
}

// Finds the minor classes of each mode through HasGuidanceRelevantStreets: one left street, beside
// an incoming road that is not minor, counts just when its class is not minor. Car and truck share
// a list, the bike's is shorter, and pedestrians have only 25 to 27.
TEST_F(JunctionAnalysisTest, MinorClassesPerMode)
{
    const struct {
        qor::ERouteTransportMode mode;
        std::vector<uint32> minor;
    } cases[] = {
        {qor::ERouteTransportMode_Pedestrian, {25, 26, 27}},
        {qor::ERouteTransportMode_Bike, {12, 17, 20, 21, 25, 26, 27}},
        {qor::ERouteTransportMode_Car, {12, 17, 18, 19, 20, 21, 22, 25, 26, 27}},
        {qor::ERouteTransportMode_Truck, {12, 17, 18, 19, 20, 21, 22, 25, 26, 27}},
    };
    qortest::ScopedCaptureLog log;
    for (const auto& c : cases) {
        // The loop goes past class 27, the last in the level table, to show that unknown classes
        // do not count as minor.
        for (uint32 eClass = 0; eClass <= 31; ++eClass) {
            CAGAnalyzeData d;
            d.m_eTransportMode = c.mode;
            // A deviation of 10 keeps the route nearly straight. At 80 the predicate judges a
            // street by other rules, as the StreetPredicates test shows, and the result would no
            // longer depend on the class list alone.
            d.m_dRouteDeviation = 10;
            d.m_routeInAttr = A(2);
            d.m_bHasLeft = true;
            d.m_leftAttr = A(eClass);
            bool minor = false;
            for (uint32 m : c.minor)
                minor = minor || m == eClass;
            // A minor street beside a route that is not minor does not count.
            EXPECT_EQ(d.HasGuidanceRelevantStreets(), !minor) << "mode " << c.mode << " class " << eClass;
            // Beside a minor route every street counts.
            d.m_routeInAttr = A(25);
            EXPECT_TRUE(d.HasGuidanceRelevantStreets()) << "mode " << c.mode << " class " << eClass;
        }
    }
}

// Tries all 49 pairs of route and street offsets from -3 to 3 against the two pattern lists. A
// pair in neither list must give no variation, so an added or lost pattern is noticed.
TEST_F(JunctionAnalysisTest, BranchPatternsAndVariation)
{
    // The pairs (o_r, o_s) of each pattern.
    const std::vector<std::pair<int, int>> right = {{1, -3}, {1, -2}, {1, -1}, {1, 0}, {1, 1}, {1, 3}, {-1, -2}, {0, -1}};
    // The left list is the right one with both signs turned: (1, -3) becomes (-1, 3), and (-1, -2)
    // becomes (1, 2). A change to one list needs the mirrored change in the other, or left and
    // right junctions will be described differently.
    const std::vector<std::pair<int, int>> left = {{-1, -3}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}, {1, 2}, {0, 1}};
    const auto in = [](const std::vector<std::pair<int, int>>& set, int r, int s) {
        for (const auto& p : set)
            if (p.first == r && p.second == s)
                return true;
        return false;
    };
    for (int r = -3; r <= 3; ++r) {
        for (int s = -3; s <= 3; ++s) {
            CAGAnalyzeData d;
            d.m_nRouteDiffToBasicDirection = int8_t(r);
            d.m_nStreetDiffToBasicDirection = int8_t(s);
            const std::string at = "(" + std::to_string(r) + ", " + std::to_string(s) + ")";
            const CAGAnalyzeData::EDirectionVariation loose =
                in(right, r, s) ? CAGAnalyzeData::eVariationRight
                                : in(left, r, s) ? CAGAnalyzeData::eVariationLeft : CAGAnalyzeData::eVariationNone;
            EXPECT_EQ(d.GetRouteVariationToBasicDirection(false), loose) << at;
            // The strict form accepts only a street on the basic direction with the route one slot
            // beside it. A pair such as (0, 1), a left variation in the loose form, gives none
            // here.
            const CAGAnalyzeData::EDirectionVariation strict =
                s == 0 && r == 1 ? CAGAnalyzeData::eVariationRight
                                 : s == 0 && r == -1 ? CAGAnalyzeData::eVariationLeft : CAGAnalyzeData::eVariationNone;
            EXPECT_EQ(d.GetRouteVariationToBasicDirection(true), strict) << at;
            // Going ahead the pattern gives the sense of the turn.
            const CAGAnalyzeData::EBasicDirection sense =
                loose == CAGAnalyzeData::eVariationRight
                    ? CAGAnalyzeData::eRight
                    : loose == CAGAnalyzeData::eVariationLeft ? CAGAnalyzeData::eLeft : CAGAnalyzeData::eAhead;
            // A fresh analysis has the basic direction "ahead", so the sense comes from the loose
            // pattern alone. For turns it does not, as the test of the direction sense shows.
            EXPECT_EQ(d.GetDirectionSense(), sense) << at;
        }
    }
}

// The predicates.

// Every field, so that a predicate that writes one shows.
void ExpectSameAnalysis(const CAGAnalyzeData& a, const CAGAnalyzeData& b, const std::string& at)
{
    EXPECT_EQ(a.m_nRouteBeginSlot, b.m_nRouteBeginSlot) << at;
    EXPECT_EQ(a.m_nRouteEndSlot, b.m_nRouteEndSlot) << at;
    // Members of one type share a loop through pointers to members, which is why there is one loop
    // for each type. A field added to the analysis has to be added to the loop of its type, or a
    // predicate could change it unseen.
    for (auto m : {&CAGAnalyzeData::m_dRouteNearAngle, &CAGAnalyzeData::m_dRouteFarAngle, &CAGAnalyzeData::m_dRouteAngleSpread,
                   &CAGAnalyzeData::m_dMinFreeStreetAngle, &CAGAnalyzeData::m_dRightAngle, &CAGAnalyzeData::m_dLeftAngle,
                   &CAGAnalyzeData::m_dRightMaxAngle, &CAGAnalyzeData::m_dLeftMaxAngle, &CAGAnalyzeData::m_dRouteDeviation,
                   &CAGAnalyzeData::m_dMinStreetNearAngle, &CAGAnalyzeData::m_dMinStreetFarAngle})
        EXPECT_EQ(a.*m, b.*m) << at;
    for (auto m : {&CAGAnalyzeData::m_nRouteDiffToBasicDirection, &CAGAnalyzeData::m_nRouteDiffToStraight,
                   &CAGAnalyzeData::m_nStreetDiffToBasicDirection, &CAGAnalyzeData::m_nStreetDiffToStraight,
                   &CAGAnalyzeData::m_nLeftSlotDiff, &CAGAnalyzeData::m_nRightSlotDiff, &CAGAnalyzeData::m_nLeft2SlotDiff,
                   &CAGAnalyzeData::m_nRight2SlotDiff, &CAGAnalyzeData::m_nLeftClassDiff, &CAGAnalyzeData::m_nRightClassDiff})
        EXPECT_EQ(a.*m, b.*m) << at;
    for (auto m : {&CAGAnalyzeData::m_nLeftSlot, &CAGAnalyzeData::m_nRightSlot, &CAGAnalyzeData::m_nRouteIndex,
                   &CAGAnalyzeData::m_nLeftIndex, &CAGAnalyzeData::m_nRightIndex, &CAGAnalyzeData::m_nLeft2Index,
                   &CAGAnalyzeData::m_nRight2Index, &CAGAnalyzeData::m_nFreeLeftStreets, &CAGAnalyzeData::m_nFreeRightStreets})
        EXPECT_EQ(a.*m, b.*m) << at;
    for (auto m : {&CAGAnalyzeData::m_bHasLeft, &CAGAnalyzeData::m_bHasRight, &CAGAnalyzeData::m_bRestrictedAhead,
                   &CAGAnalyzeData::m_bLeftRestricted, &CAGAnalyzeData::m_bRightRestricted, &CAGAnalyzeData::m_bResolving,
                   &CAGAnalyzeData::m_bOverlapIntersection})
        EXPECT_EQ(a.*m, b.*m) << at;
    EXPECT_EQ(a.m_eBasicDirection, b.m_eBasicDirection) << at;
    EXPECT_EQ(uint32(a.m_eStraightStreetClass), uint32(b.m_eStraightStreetClass)) << at;
    EXPECT_EQ(a.m_eDriveSide, b.m_eDriveSide) << at;
    EXPECT_EQ(a.m_eTransportMode, b.m_eTransportMode) << at;
    EXPECT_EQ(a.m_eRouteDomination, b.m_eRouteDomination) << at;
    for (auto m : {&CAGAnalyzeData::m_routeInAttr, &CAGAnalyzeData::m_routeOutAttr, &CAGAnalyzeData::m_left2Attr,
                   &CAGAnalyzeData::m_right2Attr, &CAGAnalyzeData::m_leftAttr, &CAGAnalyzeData::m_rightAttr})
        ExpectSameAttr(a.*m, b.*m, at);
}

typedef std::function<void(CAGAnalyzeData&)> TSetup;
// The question receives a reference it could write through, so the compiler does not rule out a
// change. AskRows checks that by comparing the analysis before and after.
typedef std::function<bool(CAGAnalyzeData&)> TQuestion;

// One case of a predicate test. A null setup means that the base is asked as it stands, which
// usually makes it the row that the others differ from by one thing.
struct TRow {
    const char* name;
    TSetup setup;
    bool expected;
};

// Each row starts from base, applies its own fields and asks; the question leaves every field as
// it was.
void AskRows(const char* predicate, const TSetup& base, const TQuestion& ask, const std::vector<TRow>& rows)
{
    // Each row gets a new analysis, so nothing carries over from one row to the next. The row's
    // setup runs after the base and can override it.
    for (const TRow& row : rows) {
        CAGAnalyzeData d;
        base(d);
        if (row.setup)
            row.setup(d);
        // The snapshot is taken after both setups and just before the question, so a difference
        // found afterwards comes from the predicate alone.
        CAGAnalyzeData before;
        before = d;
        const std::string at = std::string(predicate) + ": " + row.name;
        EXPECT_EQ(ask(d), row.expected) << at;
        ExpectSameAnalysis(d, before, at);
    }
}

// Records a free street on the left with its link, slot distance and slot. It does not set the
// angles, the index, the free count or the second closest street; a predicate that reads those
// needs them set separately, or it sees "nothing recorded".
void Left(CAGAnalyzeData& d, const TAttr& a, int diff, uint8 slot = 9)
{
    d.m_bHasLeft = true;
    d.m_bLeftRestricted = false;
    d.m_leftAttr = a;
    d.m_nLeftSlotDiff = int8_t(diff);
    d.m_nLeftSlot = slot;
}

// The mirror of Left(), with slot 3 in place of 9. It does not clear the left side, so a row that
// calls both has streets on both sides.
void Right(CAGAnalyzeData& d, const TAttr& a, int diff, uint8 slot = 3)
{
    d.m_bHasRight = true;
    d.m_bRightRestricted = false;
    d.m_rightAttr = a;
    d.m_nRightSlotDiff = int8_t(diff);
    d.m_nRightSlot = slot;
}

// Sets the signed offsets of the route (r) and of the street (s) from the basic direction,
// clockwise positive. Together they form the pair that the branch patterns are looked up by.
void Offsets(CAGAnalyzeData& d, int r, int s)
{
    d.m_nRouteDiffToBasicDirection = int8_t(r);
    d.m_nStreetDiffToBasicDirection = int8_t(s);
}

// Short names for the flags used most in the rows below, to keep a case on one line.
const TFlag kLanes = &TAttr::m_bMultiLane, kMultiply = &TAttr::m_bMultiply, kRamp = &TAttr::m_bRamp,
            kManoeuvre = &TAttr::m_bManoeuvre, kJoined = &TAttr::m_bJoined, kNoEntry = &TAttr::m_bNoEntry,
            kOneWay = &TAttr::m_bOneWay;

// Asks the predicates about a real analysis and not hand-set fields. It shows how the starting
// values act: with no streets, all of them count as restricted, and distances of 127 leave the
// route free of close neighbours.
TEST_F(JunctionAnalysisTest, AnalysisWithoutStreets)
{
    CRDAbstractGeometry model;
    model.m_items.push_back(Route(12, 0, 0));
    CAGAnalyzeData d;
    ASSERT_TRUE(model.AnalyzeAG(d, qor::ERouteTransportMode_Car));
    EXPECT_TRUE(d.AllConnectedStreetsAreRestricted());
    EXPECT_FALSE(d.HasGuidanceRelevantStreets());
    EXPECT_FALSE(d.HasNearbyStreets());
    EXPECT_TRUE(d.RouteIsPerpendicular());
    EXPECT_FALSE(d.HasStraightStreet());
}

TEST_F(JunctionAnalysisTest, StreetPredicates)
{
    const TSetup plain = [](CAGAnalyzeData& d) { d.m_routeInAttr = A(5); };
    // The deviation of 80 makes this a turn; the plain base leaves it at 0.
    // HasGuidanceRelevantStreets judges streets differently in the two cases, so it is asked with
    // both bases.
    const TSetup turning = [](CAGAnalyzeData& d) {
        d.m_routeInAttr = A(5);
        d.m_dRouteDeviation = 80;
    };
    AskRows("HasGuidanceRelevantStreets", plain, [](CAGAnalyzeData& d) { return d.HasGuidanceRelevantStreets(); },
            {{"no street", nullptr, false},
             {"left street", [](CAGAnalyzeData& d) { Left(d, A(5), 2); }, true},
             {"left without entry, right street",
              [](CAGAnalyzeData& d) {
                  // The left street cannot be entered, but the right one can. The answer is true,
                  // so an unsuitable street on one side must not end the search before the other
                  // side is looked at.
                  Left(d, A(5, {kNoEntry}), 2);
                  Right(d, A(8), 3);
              },
              true},
             {"left without entry alone", [](CAGAnalyzeData& d) { Left(d, A(5, {kNoEntry}), 2); }, false},
             {"right street without entry", [](CAGAnalyzeData& d) { Right(d, A(5, {kNoEntry}), 2); }, false}});
    // On a turn, a street without entry does count, unlike on a straight route. What matters is
    // that its access matches the incoming link: a restricted street beside an unrestricted road
    // is left out, and so is one without free access beside a road that has it.
    AskRows("HasGuidanceRelevantStreets turning", turning,
            [](CAGAnalyzeData& d) { return d.HasGuidanceRelevantStreets(); },
            {{"alike left street", [](CAGAnalyzeData& d) { Left(d, A(8, {kNoEntry}), 2); }, true},
             {"left of other access", [](CAGAnalyzeData& d) { Left(d, A(8, {&TAttr::m_bRestrictedAccess}), 2); }, false},
             {"left not freely accessible, right alike",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr.m_bFreeAccess = true;
                  Left(d, A(8), 2);
                  Right(d, A(8, {&TAttr::m_bFreeAccess}), 2);
              },
              true},
             {"left of the minor group", [](CAGAnalyzeData& d) { Left(d, A(20), 2); }, false}});
    // A relevant street is nearby if it is one slot away. Farther off, it counts only when it lies
    // closer to the basic direction than the route does: offsets 2 and -1 pass, 1 and -2 do not. A
    // minor street fails even where both conditions hold.
    AskRows("HasNearbyStreets", plain, [](CAGAnalyzeData& d) { return d.HasNearbyStreets(); },
            {{"left one slot away", [](CAGAnalyzeData& d) { Left(d, A(5), 1); }, true},
             {"right one slot away",
              [](CAGAnalyzeData& d) {
                  Left(d, A(5), 3);
                  Right(d, A(5), 1);
              },
              true},
             {"far, street closer to the basic direction",
              [](CAGAnalyzeData& d) {
                  Left(d, A(5), 3);
                  Offsets(d, 2, -1);
              },
              true},
             {"far, route closer",
              [](CAGAnalyzeData& d) {
                  Left(d, A(5), 3);
                  Offsets(d, 1, -2);
              },
              false},
             {"only a minor street",
              [](CAGAnalyzeData& d) {
                  Left(d, A(25), 1);
                  Offsets(d, 2, -1);
              },
              false}});
    // There are two ways to a true answer. Either a street lies at most one slot from straight,
    // and from class 15 on also at a small angle (10 passes, 20 does not), or the route turns well
    // away, as at 90 degrees, with a restricted street ahead. At 30 degrees the second way is
    // closed.
    AskRows("HasStraightStreet", plain, [](CAGAnalyzeData& d) { return d.HasStraightStreet(); },
            {{"class 14 one slot off",
              [](CAGAnalyzeData& d) {
                  d.m_nStreetDiffToStraight = 1;
                  d.m_eStraightStreetClass = IRDRouteLinkAttributes::EClass(14);
                  d.m_dRouteNearAngle = 0;
              },
              true},
             {"class 15 at a wide angle",
              [](CAGAnalyzeData& d) {
                  d.m_nStreetDiffToStraight = 1;
                  d.m_eStraightStreetClass = IRDRouteLinkAttributes::EClass(15);
                  d.m_dMinFreeStreetAngle = 20;
                  d.m_dRouteNearAngle = 0;
              },
              false},
             {"class 15 nearly straight",
              [](CAGAnalyzeData& d) {
                  d.m_nStreetDiffToStraight = 0;
                  d.m_eStraightStreetClass = IRDRouteLinkAttributes::EClass(15);
                  d.m_dMinFreeStreetAngle = 10;
              },
              true},
             {"turning with a restricted street ahead",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 90;
                  d.m_bRestrictedAhead = true;
              },
              true},
             {"turning", [](CAGAnalyzeData& d) { d.m_dRouteNearAngle = 90; }, false},
             {"near straight with a restricted street ahead",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 30;
                  d.m_bRestrictedAhead = true;
              },
              false}});
    AskRows("AllConnectedStreetsAreRestricted", plain, [](CAGAnalyzeData& d) { return d.AllConnectedStreetsAreRestricted(); },
            {{"nothing free", nullptr, true},
             {"a free left street", [](CAGAnalyzeData& d) { d.m_bLeftRestricted = false; }, false},
             {"a free right street", [](CAGAnalyzeData& d) { d.m_bRightRestricted = false; }, false}});
}

// A street is discardable when it and the incoming link are both one-way and it lies at slots 5 to
// 7, around the entry at 6. That is where the opposite carriageway of the driver's own road runs.
TEST_F(JunctionAnalysisTest, OneWayPairsBehindAreDiscardable)
{
    for (bool routeOneWay : {false, true}) {
        for (int slot = 1; slot <= 12; ++slot) {
            CAGAnalyzeData d;
            d.m_routeInAttr.m_bOneWay = routeOneWay;
            const CAGAnalyzeData before(d);
            const bool expected = routeOneWay && slot >= 5 && slot <= 7;
            EXPECT_EQ(d.StreetIsDiscardable(A(5, {kOneWay}), int8_t(slot)), expected) << slot;
            EXPECT_FALSE(d.StreetIsDiscardable(A(5), int8_t(slot))) << slot;
            ExpectSameAnalysis(d, before, "StreetIsDiscardable");
        }
    }
}

TEST_F(JunctionAnalysisTest, ShapePredicates)
{
    const TSetup none = [](CAGAnalyzeData&) {};
    // The route must go ahead with no free street one slot away on either side. A restricted
    // street that close does not disturb it, and neither does a free one two slots away.
    AskRows("RouteIsPerpendicular", none, [](CAGAnalyzeData& d) { return d.RouteIsPerpendicular(); },
            {{"ahead, no streets", nullptr, true},
             {"right turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; }, false},
             {"free left street close", [](CAGAnalyzeData& d) { Left(d, A(5), 1); }, false},
             {"restricted left street close",
              [](CAGAnalyzeData& d) {
                  Left(d, A(5), 1);
                  // Left() marks its side as free, so the restricted flag can only be set after
                  // that call. In the other order it would be lost.
                  d.m_bLeftRestricted = true;
              },
              true},
             {"free right street close", [](CAGAnalyzeData& d) { Right(d, A(5), 1); }, false},
             {"restricted right street close",
              [](CAGAnalyzeData& d) {
                  Right(d, A(5), 1);
                  d.m_bRightRestricted = true;
              },
              true},
             {"free right street far", [](CAGAnalyzeData& d) { Right(d, A(5), 2); }, true}});
    // All parts are needed together: a manoeuvre on the incoming link, a joined outgoing link and
    // streets on both sides. The next predicate is content with either of the two link flags and
    // no streets.
    AskRows("RouteIsCrossingIntersection", none, [](CAGAnalyzeData& d) { return d.RouteIsCrossingIntersection(); },
            {{"crossing",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(5, {kManoeuvre});
                  d.m_routeOutAttr = A(5, {kJoined});
                  Left(d, A(5), 3);
                  Right(d, A(5), 3);
              },
              true},
             {"no left street",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(5, {kManoeuvre});
                  d.m_routeOutAttr = A(5, {kJoined});
                  Right(d, A(5), 3);
              },
              false}});
    AskRows("RouteHasIntersectionOrManouevre", none, [](CAGAnalyzeData& d) { return d.RouteHasIntersectionOrManouevre(); },
            {{"joined outgoing link", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(5, {kJoined}); }, true},
             {"manoeuvre on the incoming link", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(5, {kManoeuvre}); }, true},
             {"neither", nullptr, false}});
    // A manoeuvre on either link is needed, and the far angle must leave the straight direction:
    // 355 is only 5 degrees off and fails, 30 passes.
    AskRows("RouteHasSlopeManouevre", none, [](CAGAnalyzeData& d) { return d.RouteHasSlopeManouevre(); },
            {{"straight far angle",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 355;
                  d.m_routeInAttr = A(5, {kManoeuvre});
              },
              false},
             {"sloping",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 30;
                  d.m_routeOutAttr = A(5, {kManoeuvre});
              },
              true},
             {"sloping without manoeuvre", [](CAGAnalyzeData& d) { d.m_dRouteFarAngle = 30; }, false}});
    // Route and street must lie on opposite sides of straight ahead, as in (-1, 1). A route on the
    // basic direction itself, or one that turns, is no bifurcation.
    AskRows("RouteHasBifurcationGeometry", none, [](CAGAnalyzeData& d) { return d.RouteHasBifurcationGeometry(); },
            {{"branches either side", [](CAGAnalyzeData& d) { Offsets(d, -1, 1); }, true},
             {"route on the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 0, 1); }, false},
             {"left turn",
              [](CAGAnalyzeData& d) {
                  Offsets(d, -1, 1);
                  d.m_eBasicDirection = CAGAnalyzeData::eLeft;
              },
              false}});
    // Two things must meet: the route bends clearly, 10 to 60 degrees but not 10 to 30, and some
    // free street lies straighter than the route. With a deviation of 10, a street at 5 makes the
    // route ambiguous and one at 20 does not.
    AskRows("RouteHasAngularAmbiguity", none, [](CAGAnalyzeData& d) { return d.RouteHasAngularAmbiguity(); },
            {{"angles close",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 10;
                  d.m_dRouteFarAngle = 30;
                  d.m_dRouteDeviation = 10;
                  d.m_dMinFreeStreetAngle = 5;
              },
              false},
             {"a street straighter than the route",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 10;
                  d.m_dRouteFarAngle = 60;
                  d.m_dRouteDeviation = 10;
                  d.m_dMinFreeStreetAngle = 5;
              },
              true},
             {"the route straighter",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 10;
                  d.m_dRouteFarAngle = 60;
                  d.m_dRouteDeviation = 10;
                  d.m_dMinFreeStreetAngle = 20;
              },
              false}});
    // The near angle of 355 crosses the zero mark and is only 5 degrees from straight. Code that
    // compared raw angles would take it for a sharp turn.
    const TSetup straight = [](CAGAnalyzeData& d) {
        d.m_dRouteNearAngle = 355;
        d.m_dRouteFarAngle = 20;
        d.m_dLeftAngle = 30;
        d.m_dRightAngle = 30;
    };
    // The near angle is held to a tighter limit than the far one: 20 is accepted as the far angle
    // in the base but refused as the near angle. A side street 30 degrees away leaves the route
    // straight, one at 20 does not.
    AskRows("RouteIsRealStraight", straight, [](CAGAnalyzeData& d) { return d.RouteIsRealStraight(); },
            {{"straight, streets wide", nullptr, true},
             {"a left street close", [](CAGAnalyzeData& d) { d.m_dLeftAngle = 20; }, false},
             {"near angle off straight", [](CAGAnalyzeData& d) { d.m_dRouteNearAngle = 20; }, false}});
    // The bend is read from near to far angle: 20 to 40 turns clockwise, to the right, and 40 to
    // 20 to the left. A route that is really straight leans to neither side, although its angles
    // differ.
    AskRows("RouteIsProjectedTowardsRight", straight, [](CAGAnalyzeData& d) { return d.RouteIsProjectedTowardsRight(); },
            {{"really straight", nullptr, false},
             {"bending right",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 20;
                  d.m_dRouteFarAngle = 40;
              },
              true},
             {"bending left", [](CAGAnalyzeData& d) { d.m_dRouteNearAngle = 40; }, false}});
    AskRows("RouteIsProjectedTowardsLeft", straight, [](CAGAnalyzeData& d) { return d.RouteIsProjectedTowardsLeft(); },
            {{"really straight", nullptr, false}, {"bending left", [](CAGAnalyzeData& d) { d.m_dRouteNearAngle = 40; }, true}});
    // There are two widths around 180. Between links that both carry the m_bMultiply flag, 165 and
    // 195 still count, 15 degrees off. Otherwise the band is narrower: 185 is inside and 170 is
    // not.
    AskRows("RouteIsCloseToUTurn", none, [](CAGAnalyzeData& d) { return d.RouteIsCloseToUTurn(); },
            {{"195 between carriageways",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 195;
                  d.m_routeInAttr = A(5, {kMultiply});
                  d.m_routeOutAttr = A(5, {kMultiply});
              },
              true},
             {"195 from one carriageway",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 195;
                  d.m_routeInAttr = A(5, {kMultiply});
              },
              false},
             {"165 between carriageways",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 165;
                  d.m_routeInAttr = A(5, {kMultiply});
                  d.m_routeOutAttr = A(5, {kMultiply});
              },
              true},
             {"185", [](CAGAnalyzeData& d) { d.m_dRouteFarAngle = 185; }, true},
             {"170", [](CAGAnalyzeData& d) { d.m_dRouteFarAngle = 170; }, false}});
}

// Goes ahead with a free street one slot away on each side, which makes the route the middle of
// three branches. The rows change one condition at a time and also check the variation returned
// through the argument.
TEST_F(JunctionAnalysisTest, ThreeWayFork)
{
    const struct {
        const char* name;
        TSetup setup;
        bool fork;
        // The variation names the side whose street reaches the larger angle: left at 30 against
        // 20, or right at 20 against 5. Equal angles give none, even when the route is 10 degrees
        // off the middle.
        CAGAnalyzeData::EDirectionVariation variation;
    } cases[] = {
        {"middle branch", nullptr, true, CAGAnalyzeData::eVariationNone},
        {"left wider", [](CAGAnalyzeData& d) { d.m_dRouteDeviation = 10; d.m_dLeftMaxAngle = 30; }, true,
         CAGAnalyzeData::eVariationLeft},
        {"right wider", [](CAGAnalyzeData& d) { d.m_dRouteDeviation = 10; d.m_dRightMaxAngle = 30; }, true,
         CAGAnalyzeData::eVariationRight},
        {"equal, route off the middle", [](CAGAnalyzeData& d) { d.m_dRouteDeviation = 10; }, true,
         CAGAnalyzeData::eVariationNone},
        {"a narrow left branch", [](CAGAnalyzeData& d) { d.m_dLeftMaxAngle = 5; }, true, CAGAnalyzeData::eVariationRight},
        {"left restricted", [](CAGAnalyzeData& d) { d.m_bLeftRestricted = true; }, false, CAGAnalyzeData::eVariationNone},
        {"right two slots away", [](CAGAnalyzeData& d) { d.m_nRightSlotDiff = 2; }, false, CAGAnalyzeData::eVariationNone},
        {"right turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; }, false,
         CAGAnalyzeData::eVariationNone},
    };
    for (const auto& c : cases) {
        CAGAnalyzeData d;
        Left(d, A(5), 1);
        Right(d, A(5), 1);
        d.m_dRouteDeviation = 2;
        d.m_dLeftMaxAngle = 20;
        d.m_dRightMaxAngle = 20;
        if (c.setup)
            c.setup(d);
        const CAGAnalyzeData before(d);
        // The variable starts as "left" so that an expected "none" proves that the predicate wrote
        // it. This holds for the rows without a fork too, so a caller does not get its old value
        // back.
        CAGAnalyzeData::EDirectionVariation variation = CAGAnalyzeData::eVariationLeft;
        EXPECT_EQ(d.RouteIs3Fork(variation), c.fork) << c.name;
        EXPECT_EQ(variation, c.variation) << c.name;
        ExpectSameAnalysis(d, before, c.name);
    }
}

// Both predicates compare sizes without regard to sign: (-1, 3) is closer, (1, -1) is a tie that
// only the "or equal" form accepts. They expect the route within one slot of the basic direction;
// beyond that they log an assertion and still answer.
TEST_F(JunctionAnalysisTest, CloserToTheBasicDirection)
{
    const struct {
        int r, s;
        bool closer, closerOrEqual;
        size_t assertions;
    } cases[] = {{0, 1, true, true, 0}, {1, -1, false, true, 0}, {1, 0, false, false, 0}, {-1, 3, true, true, 0},
                 {2, 3, true, true, 2},  {-2, 2, false, true, 2}};
    for (const auto& c : cases) {
        CAGAnalyzeData d;
        Offsets(d, c.r, c.s);
        const CAGAnalyzeData before(d);
        qortest::ScopedCaptureLog log;
        const std::string at = "(" + std::to_string(c.r) + ", " + std::to_string(c.s) + ")";
        // The call order matters: the "or equal" form is asked first, and its assertion is
        // expected as the first log line. The route offsets of 2 and -2 trigger one line from each
        // of the two calls.
        EXPECT_EQ(d.RouteIsCloserOrEqualToBasicDirection(), c.closerOrEqual) << at;
        EXPECT_EQ(d.RouteIsCloserToBasicDirection(), c.closer) << at;
        const std::vector<std::string> lines = qortest::AssertionLines(log, true);
        ASSERT_EQ(lines.size(), c.assertions) << at;
        if (c.assertions == 2) {
            EXPECT_NE(lines[0].find("RouteIsCloserOrEqualToBasicDirection|pz::abs(m_nRouteDiffToBasicDirection) <= 1|"
                                    "RouteDescriptionAGAnalyze.cpp:"),
                      std::string::npos)
                << lines[0];
            EXPECT_NE(lines[1].find("RouteIsCloserToBasicDirection|pz::abs(m_nRouteDiffToBasicDirection) <= 1|"
                                    "RouteDescriptionAGAnalyze.cpp:"),
                      std::string::npos)
                << lines[1];
        }
        ExpectSameAnalysis(d, before, at);
    }
}

TEST_F(JunctionAnalysisTest, LightClarificationOfTurns)
{
    const TSetup leftTurn = [](CAGAnalyzeData& d) {
        d.m_eBasicDirection = CAGAnalyzeData::eLeft;
        Offsets(d, 0, -1);
        // Left() does not count the street as free, and the predicate asks for both. Without this
        // line each row would answer false.
        d.m_nFreeLeftStreets = 1;
        Left(d, A(10), 1);
        d.m_dLeftMaxAngle = 30;
    };
    // A clarification is for a turn with an ordinary side street next to it. Ramps, manoeuvres,
    // joined links and class 15 rule it out. At a wide angle of 150 the class decides: a class 9
    // street no longer counts, while class 10 still does.
    AskRows("RouteNeedsLightClarification left", leftTurn, [](CAGAnalyzeData& d) { return d.RouteNeedsLightClarification(); },
            {{"a side street beside the turn", nullptr, true},
             {"route left of the basic direction", [](CAGAnalyzeData& d) { Offsets(d, -1, -1); }, false},
             {"no free street on the left", [](CAGAnalyzeData& d) { d.m_nFreeLeftStreets = 0; }, false},
             {"street far from the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 1, -3); }, false},
             {"route from a ramp", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(5, {kRamp}); }, false},
             {"route into a manoeuvre", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(5, {kManoeuvre}); }, false},
             {"wide main street", [](CAGAnalyzeData& d) { d.m_dLeftMaxAngle = 150; d.m_leftAttr = A(9); }, false},
             {"wide side street", [](CAGAnalyzeData& d) { d.m_dLeftMaxAngle = 150; }, true},
             {"joined street", [](CAGAnalyzeData& d) { d.m_leftAttr = A(10, {kJoined}); }, false},
             {"class 15 street", [](CAGAnalyzeData& d) { d.m_leftAttr = A(15); }, false},
             {"right turn without a right street", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; },
              false},
             {"ahead", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eAhead; }, false}});
    const TSetup rightTurn = [](CAGAnalyzeData& d) {
        d.m_eBasicDirection = CAGAnalyzeData::eRight;
        // These offsets are those of a left turn mirrored: the route may lie on or before the
        // basic direction, but not past it on the side of the turn. That is why (1, 1) fails in
        // the rows below.
        Offsets(d, -1, 1);
        d.m_nFreeRightStreets = 1;
        Right(d, A(10), 1);
        d.m_dRightMaxAngle = 30;
        // The left side does not matter to a right turn.
        Left(d, A(25, {kRamp}), 1);
        d.m_dLeftMaxAngle = 170;
    };
    AskRows("RouteNeedsLightClarification right", rightTurn, [](CAGAnalyzeData& d) { return d.RouteNeedsLightClarification(); },
            {{"a side street beside the turn", nullptr, true},
             {"route right of the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 1, 1); }, false},
             {"right street a ramp", [](CAGAnalyzeData& d) { d.m_rightAttr = A(10, {kRamp}); }, false},
             {"wide main street", [](CAGAnalyzeData& d) { d.m_dRightMaxAngle = 160; d.m_rightAttr = A(3); }, false}});
}

// Checks two answers about sides: which way the route is felt to go, and on which side the closest
// main street lies. The first depends on the basic direction before anything else.
TEST_F(JunctionAnalysisTest, DirectionSenseAndSideOfTheClosestMainStreet)
{
    const struct {
        CAGAnalyzeData::EBasicDirection basic;
        uint32 driveSide;
        // The offsets matter only when going ahead. The right turn is given a left pattern, (-1,
        // 1), and the left turn a right one, (1, -1), and both keep their own sense. A route going
        // back turns left with right-hand traffic and right with left-hand traffic.
        int r, s;
        CAGAnalyzeData::EBasicDirection sense;
    } senses[] = {
        {CAGAnalyzeData::eAhead, 1, 0, -1, CAGAnalyzeData::eRight}, {CAGAnalyzeData::eAhead, 1, 0, 1, CAGAnalyzeData::eLeft},
        {CAGAnalyzeData::eAhead, 1, 0, 0, CAGAnalyzeData::eAhead},  {CAGAnalyzeData::eRight, 1, -1, 1, CAGAnalyzeData::eRight},
        {CAGAnalyzeData::eLeft, 0, 1, -1, CAGAnalyzeData::eLeft},   {CAGAnalyzeData::eBack, 1, 0, 0, CAGAnalyzeData::eLeft},
        {CAGAnalyzeData::eBack, 0, 0, 0, CAGAnalyzeData::eRight},
    };
    for (const auto& c : senses) {
        CAGAnalyzeData d;
        d.m_eBasicDirection = c.basic;
        d.m_eDriveSide = c.driveSide;
        Offsets(d, c.r, c.s);
        const CAGAnalyzeData before(d);
        EXPECT_EQ(d.GetDirectionSense(), c.sense) << c.basic << " drive side " << c.driveSide;
        ExpectSameAnalysis(d, before, "GetDirectionSense");
    }
    {
        CAGAnalyzeData d;
        // A value that names no direction. The method falls back to "ahead" and logs an assertion,
        // so a bad value is reported and does not stop the guidance.
        d.m_eBasicDirection = CAGAnalyzeData::EBasicDirection(7);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(d.GetDirectionSense(), CAGAnalyzeData::eAhead);
        const std::vector<std::string> lines = qortest::AssertionLines(log, true);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("GetDirectionSense|false|RouteDescriptionAGAnalyze.cpp:"), std::string::npos) << lines[0];
    }

    const struct {
        const char* name;
        TSetup setup;
        // 0 means neither side, 1 left and 2 right. Only multi-lane streets up to class 15 take
        // part. Among these the slot distance decides first and the road level second.
        int side;
    } sides[] = {
        {"no street", nullptr, 0},
        {"left main street", [](CAGAnalyzeData& d) { Left(d, A(15, {kLanes}), 2); }, 1},
        {"left class 16", [](CAGAnalyzeData& d) { Left(d, A(16, {kLanes}), 2); }, 0},
        {"left single lane, right main street",
         [](CAGAnalyzeData& d) {
             // The left street is nearer but has no lanes flag, so it is not a candidate and
             // cannot win by its distance.
             Left(d, A(5), 1);
             Right(d, A(5, {kLanes}), 2);
         },
         2},
        {"both, left closer",
         [](CAGAnalyzeData& d) {
             // Distance comes before importance: the class 8 street one slot away wins over the
             // class 2 street two slots away.
             Left(d, A(8, {kLanes}), 1);
             Right(d, A(2, {kLanes}), 2);
         },
         1},
        {"both, right closer",
         [](CAGAnalyzeData& d) {
             Left(d, A(2, {kLanes}), 3);
             Right(d, A(8, {kLanes}), 2);
         },
         2},
        {"equal, left more important",
         [](CAGAnalyzeData& d) {
             Left(d, A(2, {kLanes}), 2);
             Right(d, A(8, {kLanes}), 2);
         },
         1},
        {"equal, right more important",
         [](CAGAnalyzeData& d) {
             Left(d, A(10, {kLanes}), 2);
             Right(d, A(8, {kLanes}), 2);
         },
         2},
        {"equal in all",
         [](CAGAnalyzeData& d) {
             // Classes 8 and 9 differ but share level 3, and the distances are equal. The tie is
             // left undecided and the answer is 0.
             Left(d, A(8, {kLanes}), 2);
             Right(d, A(9, {kLanes}), 2);
         },
         0},
    };
    for (const auto& c : sides) {
        CAGAnalyzeData d;
        if (c.setup)
            c.setup(d);
        const CAGAnalyzeData before(d);
        EXPECT_EQ(d.GetSideRelativeToClosestConnectedStreet(), c.side) << c.name;
        ExpectSameAnalysis(d, before, c.name);
    }
}

TEST_F(JunctionAnalysisTest, PriorityRoads)
{
    // Entering a priority road (class 2) from a class 8 street, turning towards a class 2 street.
    const TSetup entering = [](CAGAnalyzeData& d) {
        // The route climbs from level 3 to level 1. The pair (0, -1) is a right pattern, so the
        // predicate looks for the rest of the priority road on the other side, the left, at least
        // four slots from the route.
        d.m_routeInAttr = A(8);
        d.m_routeOutAttr = A(2);
        d.m_dRouteNearAngle = 90;
        Offsets(d, 0, -1);
        Left(d, A(2), 4);
    };
    // The offsets choose the side to look at: a right pattern the left street, a left pattern the
    // right one. Without a pattern, as with a route offset of 3, the street's own offset decides:
    // -2 still finds the left street, and 0 finds none.
    AskRows("RouteEntersTPriority", entering, [](CAGAnalyzeData& d) { return d.RouteEntersTPriority(); },
            {{"the priority road goes on at the left", nullptr, true},
             {"left street three slots away", [](CAGAnalyzeData& d) { d.m_nLeftSlotDiff = 3; }, false},
             {"left street a ramp", [](CAGAnalyzeData& d) { d.m_leftAttr = A(2, {kRamp}); }, false},
             {"left street of restricted access",
              [](CAGAnalyzeData& d) { d.m_leftAttr = A(2, {&TAttr::m_bRestrictedAccess}); }, false},
             {"one-way pair behind",
              [](CAGAnalyzeData& d) {
                  // Both links are one-way and the street is at slot 6, so it is the kind that
                  // StreetIsDiscardable drops. The next row moves the same street to slot 9, where
                  // it counts again.
                  d.m_routeInAttr = A(8, {kOneWay});
                  Left(d, A(2, {kOneWay}), 4, 6);
              },
              false},
             {"one-way pair aside",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(8, {kOneWay});
                  Left(d, A(2, {kOneWay}), 4, 9);
              },
              true},
             {"same level", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(2); }, false},
             {"left street no more important", [](CAGAnalyzeData& d) { d.m_leftAttr = A(8); }, false},
             {"really straight",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 0;
                  d.m_dLeftAngle = 30;
                  d.m_dRightAngle = 30;
              },
              false},
             {"close streets both sides",
              [](CAGAnalyzeData& d) {
                  // Streets of equal rank four slots away on both sides leave no single
                  // continuation of the priority road, so the answer is no.
                  Left(d, A(2), 4);
                  Right(d, A(2), 4);
              },
              false},
             {"left-branch pattern tests the right", [](CAGAnalyzeData& d) { Offsets(d, 0, 1); }, false},
             {"right street on the right", [](CAGAnalyzeData& d) { Offsets(d, 0, 1); Right(d, A(2), 5); }, true},
             {"no pattern, street on the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 3, 0); }, false},
             {"no pattern, street left of it", [](CAGAnalyzeData& d) { Offsets(d, 3, -2); }, true}});

    // Leaving a priority road (class 2) into a class 8 street; the priority road bends away right.
    const TSetup leaving = [](CAGAnalyzeData& d) {
        // The reverse case: the route drops from level 1 to level 3, and the left pattern (0, 1)
        // makes the predicate look for the priority road on the right.
        d.m_routeInAttr = A(2);
        d.m_routeOutAttr = A(8);
        d.m_dRouteNearAngle = 0;
        d.m_dRouteFarAngle = 90;
        Offsets(d, 0, 1);
        Right(d, A(2), 2);
    };
    const auto leaves = [](bool strict) {
        // The inner lambda is returned and runs after leaves() has ended, so it has to capture the
        // flag by value. A reference would point to a parameter that no longer exists.
        return [strict](CAGAnalyzeData& d) { return d.RouteLeavesTurningPriority(strict); };
    };
    // How far the route drops matters. Two levels are enough by themselves. One level, from class
    // 2 to class 6, fails when the route is nearly straight or when close streets lie on both
    // sides. Coming from a road with lanes makes up for the small angle.
    AskRows("RouteLeavesTurningPriority", leaving, leaves(false),
            {{"priority road on the right", nullptr, true},
             {"outgoing link joined", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(8, {kJoined}); }, false},
             {"incoming link joined", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(2, {kJoined}); }, true},
             {"up to a more important road", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(0); }, false},
             {"one level down, nearly straight",
              [](CAGAnalyzeData& d) {
                  d.m_routeOutAttr = A(6);
                  d.m_dRouteFarAngle = 20;
              },
              false},
             {"one level down from lanes, nearly straight",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(2, {kLanes});
                  d.m_routeOutAttr = A(6);
                  d.m_dRouteFarAngle = 20;
              },
              true},
             {"close streets both sides", [](CAGAnalyzeData& d) { Left(d, A(10), 2); }, true},
             {"close streets both sides, one level down",
              [](CAGAnalyzeData& d) {
                  Left(d, A(10), 2);
                  d.m_routeOutAttr = A(6);
              },
              false},
             {"right street five slots away", [](CAGAnalyzeData& d) { d.m_nRightSlotDiff = 5; }, false},
             {"right-branch pattern tests the left", [](CAGAnalyzeData& d) { Offsets(d, 0, -1); }, false},
             {"priority road on the left",
              [](CAGAnalyzeData& d) {
                  Offsets(d, 0, -1);
                  Left(d, A(3), 3);
              },
              true},
             {"no pattern, street on the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 3, 0); }, false}});
    // The strict form looks harder at the links: a joined incoming link, which the loose form
    // accepts, and an outgoing link with lanes each turn the answer to false.
    AskRows("RouteLeavesTurningPriority strict", leaving, leaves(true),
            {{"priority road on the right", nullptr, true},
             {"incoming link joined", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(2, {kJoined}); }, false},
             {"outgoing link with lanes", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(8, {kLanes}); }, false}});

    // The route crosses a more important road and goes on one slot to the side of straight, hence
    // the pair (1, 0). The road crossed is seen as two equal streets, one on each side.
    const TSetup shifted = [](CAGAnalyzeData& d) {
        d.m_routeInAttr = A(2);
        d.m_routeOutAttr = A(8);
        Offsets(d, 1, 0);
        Left(d, A(2), 2);
        Right(d, A(2), 2);
    };
    // Both sides must carry a street that is near and important enough, but only one of them needs
    // to be open for entry. The route itself must leave on a less important road: from class 2
    // onto class 3 is the same level and fails.
    AskRows("RouteCrossPriorityShifted", shifted, [](CAGAnalyzeData& d) { return d.RouteCrossPriorityShifted(); },
            {{"crossing a shifted priority road", nullptr, true},
             {"outgoing link joined", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(8, {kJoined}); }, false},
             {"left street five slots away", [](CAGAnalyzeData& d) { d.m_nLeftSlotDiff = 5; }, false},
             {"route on the basic direction", [](CAGAnalyzeData& d) { Offsets(d, 0, 1); }, false},
             {"right street less important", [](CAGAnalyzeData& d) { d.m_rightAttr = A(10); }, false},
             {"left without entry, right usable", [](CAGAnalyzeData& d) { d.m_leftAttr = A(2, {kNoEntry}); }, true},
             {"neither usable",
              [](CAGAnalyzeData& d) {
                  d.m_leftAttr = A(2, {kNoEntry});
                  d.m_rightAttr = A(2, {kNoEntry});
              },
              false},
             {"outgoing link as important", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(3); }, false}});

    const TSetup lower = [](CAGAnalyzeData& d) {
        d.m_routeInAttr = A(8);
        d.m_routeOutAttr = A(2);
    };
    const auto goesLower = [](int8_t n) { return [n](CAGAnalyzeData& d) { return d.RouteGoesToLowerClass(n); }; };
    // "Lower" refers to the class number, so the route moves up to a more important road, here
    // from level 3 to level 1. The argument is not a minimum: the same climb of two levels passes
    // with 2 and fails with 1.
    AskRows("RouteGoesToLowerClass(2)", lower, goesLower(2),
            {{"two levels up", nullptr, true},
             {"manoeuvre", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(8, {kManoeuvre}); }, false},
             {"a more important side street", [](CAGAnalyzeData& d) { Right(d, A(0), 2); }, false},
             {"a side street as important", [](CAGAnalyzeData& d) { Left(d, A(9), 2); }, true}});
    AskRows("RouteGoesToLowerClass(1)", lower, goesLower(1), {{"two levels up", nullptr, false}});
    // The streets are measured against the incoming link. A class 2 street is only level with the
    // outgoing link, yet it counts, because it is more important than the class 8 road the route
    // comes from.
    AskRows("RouteIsLowerClassThanConnectedStreets", lower,
            [](CAGAnalyzeData& d) { return d.RouteIsLowerClassThanConnectedStreets(); },
            {{"no streets", nullptr, false},
             {"a more important right street", [](CAGAnalyzeData& d) { Right(d, A(2), 2); }, true},
             {"a more important left street", [](CAGAnalyzeData& d) { Left(d, A(2), 2); }, true},
             {"streets as important",
              [](CAGAnalyzeData& d) {
                  Left(d, A(9), 2);
                  Right(d, A(8), 2);
              },
              false},
             {"outgoing link joined",
              [](CAGAnalyzeData& d) {
                  Right(d, A(2), 2);
                  d.m_routeOutAttr = A(2, {kJoined});
              },
              false}});
}

// A motorway exit with right-hand traffic: the carriageway goes on at the left.
void RightHandExit(CAGAnalyzeData& d)
{
    // The incoming road is class 0 with a limit of 100. Rows that test the class or the speed rule
    // must replace the outgoing link as well, since going from class 0 to class 4 is no exit
    // unless the new link is a ramp.
    d.m_routeInAttr = A(0, {kMultiply}, 100);
    d.m_routeOutAttr = A(0);
    Left(d, A(0, {kLanes}), 1);
}

// The mirror for left-hand traffic, with the carriageway going on at the right. The drive side
// must be set here because the default is right-hand. The street carries m_bMultiply where the
// other setup uses m_bMultiLane; either flag marks it as a main carriageway.
void LeftHandExit(CAGAnalyzeData& d)
{
    d.m_eDriveSide = 0;
    d.m_routeInAttr = A(0, {kMultiply}, 100);
    d.m_routeOutAttr = A(0);
    Right(d, A(0, {kMultiply}), 1);
}

// Checks leaving a main road, passing such a ramp, and joining a main road. The three share the
// drive side and the rule that a road of middling class needs a speed limit to count as fast.
TEST_F(JunctionAnalysisTest, ExitsAndEntrances)
{
    const auto isExit = [](bool noClassTest) { return [noClassTest](CAGAnalyzeData& d) { return d.IsExit(noClassTest); }; };
    // The class decides whether the speed matters. Class 0 passes at 50 and class 2 even at 30,
    // unless it is in a manoeuvre. Class 4 passes at 60 or without a limit but not at 50, and
    // class 8 fails even at 100.
    AskRows("IsExit right-hand", RightHandExit, isExit(false),
            {{"exit", nullptr, true},
             {"streets on both sides", [](CAGAnalyzeData& d) { Right(d, A(0, {kLanes}), 1); }, false},
             {"single carriageway", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(0, {}, 100); }, false},
             {"from class 0 to class 4", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4); }, false},
             {"from a ramp onto a road", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(0, {kMultiply, kRamp}, 100); }, false},
             {"into a ramp", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4, {kRamp}); }, true},
             {"left street less important", [](CAGAnalyzeData& d) { d.m_leftAttr = A(2, {kLanes}); }, false},
             {"left street single carriageway", [](CAGAnalyzeData& d) { d.m_leftAttr = A(0); }, false},
             {"right turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; }, true},
             {"left turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eLeft; }, false},
             {"unknown drive side", [](CAGAnalyzeData& d) { d.m_eDriveSide = 2; }, false},
             {"class 4 at 60", [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(4, {kMultiply}, 60); }, true},
             {"class 4 at 50", [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(4, {kMultiply}, 50); }, false},
             {"class 4 without a limit",
              [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(4, {kMultiply}, 255); }, true},
             {"class 0 at 50", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(0, {kMultiply}, 50); }, true},
             {"class 8 at 100", [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(8, {kMultiply}, 100); },
              false},
             {"class 2 at 30", [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(2, {kMultiply}, 30); }, true},
             {"class 2 at 30 in a manoeuvre",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(2, {kMultiply, kManoeuvre}, 30);
                  d.m_routeOutAttr = A(2);
              },
              false}});
    // With true, the class and speed rules are dropped, so class 8 at 30 passes. The layout is
    // still tested, and streets on both sides still refuse the exit.
    AskRows("IsExit(true)", RightHandExit, isExit(true),
            {{"class 8 at 30", [](CAGAnalyzeData& d) { d.m_routeInAttr = d.m_routeOutAttr = A(8, {kMultiply}, 30); }, true},
             {"streets on both sides", [](CAGAnalyzeData& d) { Right(d, A(0, {kLanes}), 1); }, false}});
    // The two traffic sides are not full mirrors. A street on the exit's own side refuses a
    // right-hand exit but not a left-hand one. The turn is mirrored: a left turn may be an exit
    // here, a right turn may not.
    AskRows("IsExit left-hand", LeftHandExit, isExit(false),
            {{"exit", nullptr, true},
             {"streets on both sides", [](CAGAnalyzeData& d) { Left(d, A(0, {kLanes}), 1); }, true},
             {"only a left street",
              [](CAGAnalyzeData& d) {
                  d.m_bHasRight = false;
                  Left(d, A(0, {kLanes}), 1);
              },
              false},
             {"left turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eLeft; }, true},
             {"right turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; }, false}});

    // Passing an exit: the ramp leaves on the traffic side.
    const TSetup passing = [](CAGAnalyzeData& d) {
        d.m_routeInAttr = A(4, {kMultiply}, 100);
        d.m_routeOutAttr = A(4, {kLanes});
        // The ramp sits on the right and carries a manoeuvre flag. At 100 the flag does no harm;
        // at 40 on a class 4 road it makes the answer false, while a plain ramp or a class 2 road
        // still passes.
        Right(d, A(4, {kRamp, kManoeuvre}), 2);
    };
    AskRows("PassExit", passing, [](CAGAnalyzeData& d) { return d.PassExit(); },
            {{"fast road", nullptr, true},
             {"slow road, manoeuvre ramp", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(4, {kMultiply}, 40); }, false},
             {"slow road, plain ramp",
              [](CAGAnalyzeData& d) {
                  d.m_routeInAttr = A(4, {kMultiply}, 40);
                  d.m_rightAttr = A(4, {kRamp});
              },
              true},
             {"slow class 2", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(2, {kMultiply}, 40); }, true},
             {"a left street too", [](CAGAnalyzeData& d) { Left(d, A(4), 2); }, false},
             {"right street no ramp", [](CAGAnalyzeData& d) { d.m_rightAttr = A(4); }, false},
             {"outgoing single carriageway", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4); }, false},
             {"right turn", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eRight; }, false},
             {"left-hand traffic, ramp on the right", [](CAGAnalyzeData& d) { d.m_eDriveSide = 0; }, false},
             {"left-hand traffic, ramp on the left",
              [](CAGAnalyzeData& d) {
                  d.m_eDriveSide = 0;
                  // The base has already recorded a right street. It has to be taken away, since a
                  // street on the side away from the traffic side also turns the answer to false.
                  d.m_bHasRight = false;
                  Left(d, A(4, {kRamp}), 2);
              },
              true}});

    const TSetup entrance = [](CAGAnalyzeData& d) {
        d.m_routeInAttr = A(4, {kRamp});
        d.m_routeOutAttr = A(0, {kLanes});
    };
    // The outgoing road must be a main carriageway and no ramp itself. The limits work as for
    // exits: class 4 passes at 60 and with 255, but not at 50.
    AskRows("IsEntrance", entrance, [](CAGAnalyzeData& d) { return d.IsEntrance(); },
            {{"onto a motorway", nullptr, true},
             {"onto a fast road", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4, {kMultiply}, 60); }, true},
             {"onto a road at 50", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4, {kMultiply}, 50); }, false},
             {"onto a road without a limit", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(4, {kMultiply}, 255); }, true},
             {"onto a ramp", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(0, {kLanes, kRamp}); }, false},
             {"not from a ramp", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(4); }, false},
             {"onto a single carriageway", [](CAGAnalyzeData& d) { d.m_routeOutAttr = A(0); }, false}});
}

// A T junction is recognised in two ways. On a left or right turn the other arm of the bar must
// lie far from the route; going ahead through an overlap, the bar is the second closest street
// behind the fork's rival.
TEST_F(JunctionAnalysisTest, TShape)
{
    // Turning right into the bar of a T whose other arm is five slots away on the right.
    const TSetup rightTurn = [](CAGAnalyzeData& d) {
        d.m_eBasicDirection = CAGAnalyzeData::eRight;
        d.m_dRouteNearAngle = 90;
        d.m_dRouteFarAngle = 90;
        d.m_routeInAttr = A(6);
        d.m_routeOutAttr = A(6);
        Right(d, A(6), 5);
    };
    const auto tShape = [](CAGAnalyzeData& d) { return d.RouteIsTShape(); };
    // The far angle must leave a cone around straight ahead: 30 is inside and 50 outside. The
    // other arm must normally be five slots away, with four allowed from a road with lanes onto
    // one without. The second right street or the left street may serve instead of the first.
    AskRows("RouteIsTShape turning", rightTurn, tShape,
            {{"T", nullptr, true},
             {"incoming link flag 3", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(6, {&TAttr::m_bLinkFlag3}); }, false},
             {"far angle in the cone", [](CAGAnalyzeData& d) { d.m_dRouteFarAngle = 30; }, false},
             {"far angle in the cone of an overlap",
              [](CAGAnalyzeData& d) {
                  // An overlap intersection drops the cone test on the far angle, so the same 30
                  // degrees that failed in the row above now passes.
                  d.m_dRouteFarAngle = 30;
                  d.m_bOverlapIntersection = true;
              },
              true},
             {"far angle 50", [](CAGAnalyzeData& d) { d.m_dRouteFarAngle = 50; }, true},
             {"far angle 50, left street widens the cone",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteFarAngle = 50;
                  Left(d, A(25), 1);
                  // The side angle of a left street can widen the cone. At 100 it takes in the far
                  // angle of 50, which is outside without the street, even though the street's
                  // class 25 is a minor one.
                  d.m_dLeftAngle = 100;
              },
              false},
             {"near angle straight", [](CAGAnalyzeData& d) { d.m_dRouteNearAngle = 20; }, false},
             {"near angle straight, outgoing link drives left",
              [](CAGAnalyzeData& d) {
                  d.m_dRouteNearAngle = 20;
                  d.m_routeOutAttr = A(6, {&TAttr::m_bLeftDriveSide});
              },
              true},
             {"right street four slots away", [](CAGAnalyzeData& d) { d.m_nRightSlotDiff = 4; }, false},
             {"four slots from lanes onto a single lane",
              [](CAGAnalyzeData& d) {
                  d.m_nRightSlotDiff = 4;
                  d.m_routeInAttr = A(6, {kLanes});
              },
              true},
             {"second right street far enough",
              [](CAGAnalyzeData& d) {
                  d.m_nRightSlotDiff = 4;
                  d.m_right2Attr = A(6);
                  d.m_nRight2SlotDiff = 5;
              },
              true},
             {"left street far enough",
              [](CAGAnalyzeData& d) {
                  d.m_nRightSlotDiff = 4;
                  Left(d, A(6), 5);
              },
              true},
             {"minor right street", [](CAGAnalyzeData& d) { d.m_rightAttr = A(25); }, false},
             {"back", [](CAGAnalyzeData& d) { d.m_eBasicDirection = CAGAnalyzeData::eBack; }, false},
             {"much more important bar", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(11); d.m_rightAttr = A(2); }, true},
             {"much less important bar, wide turn", [](CAGAnalyzeData& d) { d.m_routeInAttr = A(2); d.m_rightAttr = A(11); },
              false}});

    // Level margins by mode at a narrow turn (far angle 50, outside 67.5..292.5).
    const struct {
        // The incoming road has level 0, so the bar's level is the margin itself. A car accepts a
        // bar one level less important (class 2) but not two (class 6), a bike three (class 8) but
        // not four (class 10), and a pedestrian five (class 11) but not six (class 12).
        qor::ERouteTransportMode mode;
        uint32 barClass;
        bool t;
    } margins[] = {
        {qor::ERouteTransportMode_Car, 2, true},         {qor::ERouteTransportMode_Car, 6, false},
        {qor::ERouteTransportMode_Bike, 8, true},        {qor::ERouteTransportMode_Bike, 10, false},
        {qor::ERouteTransportMode_Pedestrian, 11, true}, {qor::ERouteTransportMode_Pedestrian, 12, false},
    };
    for (const auto& c : margins) {
        CAGAnalyzeData d;
        // The shared base is applied first and then changed, so these rows differ from the turning
        // T above only in the mode, the far angle and the two classes.
        rightTurn(d);
        d.m_eTransportMode = c.mode;
        d.m_dRouteFarAngle = 50;
        d.m_routeInAttr = A(0);
        d.m_rightAttr = A(c.barClass);
        EXPECT_EQ(d.RouteIsTShape(), c.t) << "mode " << c.mode << " bar " << c.barClass;
    }

    // Going ahead through an overlap: the bar lies six slots away behind the fork's rival.
    const TSetup ahead = [](CAGAnalyzeData& d) {
        d.m_bOverlapIntersection = true;
        d.m_dRouteNearAngle = 0;
        d.m_dRouteFarAngle = 0;
        d.m_routeInAttr = A(6);
        // The left pattern (0, 1) makes the predicate look to the right: the street one slot away
        // is the rival, and the bar is the second closest street, six slots away.
        Offsets(d, 0, 1);
        Right(d, A(6), 1);
        d.m_right2Attr = A(6);
        d.m_nRight2SlotDiff = 6;
    };
    // A missing second street is recognised by its class alone: the row resets the attribute and
    // leaves the distance at 6. The overlap is required here, while on a turn it only relaxes the
    // angle test.
    AskRows("RouteIsTShape ahead", ahead, tShape,
            {{"bar behind the right street", nullptr, true},
             {"second right street five slots away", [](CAGAnalyzeData& d) { d.m_nRight2SlotDiff = 5; }, false},
             {"no second right street", [](CAGAnalyzeData& d) { d.m_right2Attr = TAttr(); }, false},
             {"minor bar", [](CAGAnalyzeData& d) { d.m_right2Attr = A(18); }, false},
             {"no pattern", [](CAGAnalyzeData& d) { Offsets(d, 0, 0); }, false},
             {"right-branch pattern, no left street", [](CAGAnalyzeData& d) { Offsets(d, 0, -1); }, false},
             {"right-branch pattern, bar behind the left street",
              [](CAGAnalyzeData& d) {
                  Offsets(d, 0, -1);
                  Left(d, A(6), 1);
                  d.m_left2Attr = A(6);
                  // The distance is given as -6 and still accepted, so the predicate goes by its
                  // size and not by its sign.
                  d.m_nLeft2SlotDiff = -6;
              },
              true},
             {"not an overlap", [](CAGAnalyzeData& d) { d.m_bOverlapIntersection = false; }, false}});
}

// SetExit moves the route arm of a model so that it looks like an exit. The answer says whether
// the exit applies, "changed" whether the arm really got a new position. Both are checked, along
// with the arm's slots and angles.
TEST_F(JunctionAnalysisTest, ExitSetOnTheModel)
{
    // The analysis sees an exit and a straight street.
    const struct {
        const char* name;
        uint32 driveSide;
        CAGAnalyzeData::EBasicDirection basic;
        bool straightStreet;
        uint8 endSlot;
        double nearAngle, farAngle;
        bool answer, changed;
        // The slot follows from the smaller angle at 30 degrees a slot: 20 rounds to 1, 320 to 11
        // and 5 to 12. Smaller means the lower number, not the one closer to straight, so 320 is
        // taken over 340.
        uint8 newEnd;
        double newAngle;
    } cases[] = {
        {"right-hand, drawn towards the exit", 1, CAGAnalyzeData::eRight, true, 2, 40, 20, true, true, 1, 20},
        {"right-hand, already at 1", 1, CAGAnalyzeData::eRight, true, 1, 40, 20, true, false, 1, 20},
        {"left-hand, drawn towards the exit", 0, CAGAnalyzeData::eLeft, true, 10, 320, 340, true, true, 11, 320},
        {"left-hand, already at 11", 0, CAGAnalyzeData::eLeft, true, 11, 320, 340, true, false, 11, 320},
        {"turning without a straight street", 1, CAGAnalyzeData::eRight, false, 2, 40, 20, false, false, 2, 40},
        {"ahead without a straight street", 1, CAGAnalyzeData::eAhead, false, 12, 10, 5, true, true, 12, 5},
    };
    for (const auto& c : cases) {
        CAGAnalyzeData d;
        if (c.driveSide == 1)
            RightHandExit(d);
        else
            LeftHandExit(d);
        d.m_eBasicDirection = c.basic;
        // Offset 0 and class 0 are what HasStraightStreet needs. A turning exit is refused without
        // a straight street, while one going ahead does not need it.
        if (c.straightStreet) {
            d.m_nStreetDiffToStraight = 0;
            d.m_eStraightStreetClass = IRDRouteLinkAttributes::EClass(0);
        }
        // Checks that the analysis really shows the exit and the street that the row is about. If
        // it did not, SetExit would be tested on another case than the name says.
        ASSERT_TRUE(d.IsExit(false)) << c.name;
        ASSERT_EQ(d.HasStraightStreet(), c.straightStreet) << c.name;
        CRDAbstractGeometry model;
        model.m_driveSide = c.driveSide;
        // The street goes in first, so the method has to find the route arm by its shape and
        // cannot simply take the first item.
        model.m_items.push_back(Street(9, 270));
        CRDAbstractGeometryItem* route = Route(c.endSlot, c.nearAngle, c.farAngle);
        // 7 is just a recognisable value. A changed arm must have its second end slot cleared to
        // 255, and an unchanged one must keep the 7.
        route->m_endSlot2 = 7;
        model.m_items.push_back(route);
        // Starts as the opposite of what is expected, so the check also fails if SetExit does not
        // write the argument, in the refused row as well.
        bool changed = !c.changed;
        EXPECT_EQ(model.SetExit(d, changed), c.answer) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(route->m_endSlot, c.newEnd) << c.name;
        EXPECT_EQ(route->m_endSlot2, c.changed ? 255 : 7) << c.name;
        // The slot is taken from the smaller angle, which both angles keep even when the slot stays.
        EXPECT_EQ(route->m_nearAngle, c.newAngle) << c.name;
        // A refused exit leaves both angles alone, and they differ in that row, 40 and 20. The far
        // angle can therefore be compared with the common value only when the answer is true.
        if (c.answer) {
            EXPECT_EQ(route->m_farAngle, c.newAngle) << c.name;
        }
    }
    // Without a route arm the exit is reported as changed.
    CAGAnalyzeData d;
    RightHandExit(d);
    // The drive side and the arms of this model are left as constructed. Starting "changed" at
    // false makes sure that the true comes from SetExit.
    CRDAbstractGeometry empty;
    bool changed = false;
    EXPECT_TRUE(empty.SetExit(d, changed));
    EXPECT_TRUE(changed);
}

} // namespace RouteDescriptionAGAnalyze_test
} // namespace

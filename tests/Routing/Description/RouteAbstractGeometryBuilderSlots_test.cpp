// Junction slots: street arms from arm candidates (which are dropped, how two arms in one slot
// merge), the roundabout exit slot, the intersection model from a manoeuvre descriptor (merging
// with the previous decision point included), and slot adjustment of small junction models with the clock
// wrapping at 12.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderSlots_test {

// Feeds hand-built links and arms to three methods of CAGBuilder, AddAGSlots,
// GetAGForIntersections and AdjustAGSlots, and checks the arms left in the model. Small factory
// functions fill the inputs, and string helpers turn a model into text such as 6>12, so one
// comparison covers the slots, the number of arms and their order. Most cases are table rows, and
// a row gets a fresh model because the methods write into the one they are given. The builder is
// made from null pointers throughout, so an outcome comes from the arguments passed.
class SlotAdjustmentTest : public qortest::PlatformTest {};

// The arm is allocated here and pushed into model.m_items by the callers, which do not delete it
// themselves. Shape 0 is what RouteArm takes for the route's arm, while the streets built here use
// 1. A slot of 255 means that the arm has no slot at that end.
CRDAbstractGeometryItem* Arm(uint32 shape, uint8 begin, uint8 end, double nearAngle, double farAngle,
                             uint32 restriction = 0)
{
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_shapeType = shape;
    arm->m_beginSlot = begin;
    arm->m_endSlot = end;
    arm->m_nearAngle = nearAngle;
    arm->m_farAngle = farAngle;
    arm->m_restrictionType = restriction;
    // Both ends start with class 5, so arms rank equally until a test overwrites m_linkAttr
    // afterwards.
    arm->m_linkAttr.m_eClass = IRDRouteLinkAttributes::EClass(5);
    arm->m_exitAttr.m_eClass = IRDRouteLinkAttributes::EClass(5);
    return arm;
}

// The cast is unchecked, so the model must hold CRDAbstractGeometryItem objects and i must be
// below m_items.size().
const CRDAbstractGeometryItem& At(const CRDAbstractGeometry& model, size_t i)
{
    return *static_cast<const CRDAbstractGeometryItem*>(model.m_items[i]);
}

// A street at slot 9 and a route from 6 to 3 give "9>255 6>3". Items are taken in stored order, so
// a changed order fails a comparison just as a changed slot does. An empty model gives an empty
// string.
std::string Slots(const CRDAbstractGeometry& model)
{
    std::string s;
    for (size_t i = 0; i < model.m_items.size(); ++i)
        s += (i ? " " : "") + std::to_string(At(model, i).m_beginSlot) + ">" + std::to_string(At(model, i).m_endSlot);
    return s;
}

// Candidate flags.
enum : uint32 {
    // These bits belong to the tests alone. Each is a separate power of two, so a row can join
    // several with |, and Candidate unpacks them into the fields the builder reads.
    NoEntry = 1,
    Joined = 2,
    Manoeuvre = 4,
    Multiply = 8,
    Restricted = 16,
    MultiLane = 32,
    OneWay = 64,
    RoundaboutFlag3 = 128,
};

// Raw and turn angle are separate arguments because some rows need them to disagree. The skip
// angle, sort key and slots keep their defaults here; RingArm and Junction set the ones they need
// afterwards.
TAGBLinkInfo Candidate(uint64 id, double raw, double turn, uint32 flags = 0, uint32 eClass = 5)
{
    TAGBLinkInfo c;
    c.m_attributes.m_uuid = id;
    c.m_dRawAngle = raw;
    c.m_dTurnAngle = turn;
    TAGBLinkAttribute& a = c.m_attributes;
    a.m_eClass = IRDRouteLinkAttributes::EClass(eClass);
    a.m_bNoEntry = flags & NoEntry;
    a.m_bJoined = flags & Joined;
    a.m_bManoeuvre = flags & Manoeuvre;
    a.m_bMultiply = flags & Multiply;
    a.m_bRestrictedAccess = flags & Restricted;
    a.m_bMultiLane = flags & MultiLane;
    a.m_bOneWay = flags & OneWay;
    a.m_bRoundaboutFlag3 = flags & RoundaboutFlag3;
    return c;
}

// Each arm as begin slot, allocation, restriction type and class.
std::string Streets(const CRDAbstractGeometry& model)
{
    std::string s;
    for (size_t i = 0; i < model.m_items.size(); ++i) {
        const CRDAbstractGeometryItem& a = At(model, i);
        // For example, 3:2:0:c4 is begin slot 3, two candidates sharing the arm, no restriction
        // and class 4. In the expected strings restriction 1 goes with no-entry streets and 2 with
        // restricted ones. The 8-bit slot is promoted to int by to_string, so it prints as digits.
        s += (i ? " " : "") + std::to_string(a.m_beginSlot) + ":" + std::to_string(a.m_slotAllocation) + ":" +
             std::to_string(a.m_restrictionType) + ":c" + std::to_string(uint32(a.m_linkAttr.m_eClass));
    }
    return s;
}

// The expected slots agree with the clockwise angle divided by 30 and rounded, with 12 straight
// ahead: 90 gives 3, 150 gives 5, and -20, which is 340, gives 11. In the row across the route's
// line the turn angle of 20 would give 1, so 11 shows that the raw angle was used. The route's own
// arm is not in the strings, since AddAGSlots adds street arms here.
TEST_F(SlotAdjustmentTest, StreetArmsOfAnIntersection)
{
    struct Row {
        const char* what;
        // The order of the candidates is part of the case. A restricted street beside a free one
        // ends as the same arm 4:1:0:c5 in both orders, once by overwriting the first arm and once
        // by leaving out the second.
        TAGBLinkInfo::list candidates;
        // The flags go onto the route's own links 8 and 9, the kind onto the model. Each can
        // change what happens to the same street: a restricted one at 270 goes for kind 1 and
        // stays for kind 2.
        uint32 inFlags, outFlags, kind;
        // An empty string means that no arm is left, as for streets at 180 and -170, which both
        // round to slot 6.
        const char* expected;
    };
    // The route leaves at a raw angle of 10 and a turn angle of 0.
    const Row rows[] = {
        {"equal slots share one arm, the lower class's attributes kept",
         {Candidate(1, 90, 90, 0, 7), Candidate(2, 95, 95, 0, 4)}, 0, 0, 0, "3:2:0:c4"},
        {"restricted first is overwritten by the free neighbour",
         {Candidate(1, 90, 90, Restricted), Candidate(2, 120, 120)}, 0, 0, 0, "4:1:0:c5"},
        {"a restricted neighbour of a free arm is not shown",
         {Candidate(2, 120, 120), Candidate(1, 90, 90, Restricted)}, 0, 0, 0, "4:1:0:c5"},
        {"restricted in: a restricted street is no restriction", {Candidate(1, 90, 90, Restricted)}, Restricted, 0, 0,
         "3:1:0:c5"},
        {"two slots apart both stay", {Candidate(1, 90, 90, Restricted), Candidate(2, 150, 150)}, 0, 0, 0,
         "3:1:2:c5 5:1:0:c5"},
        {"straight back is not shown", {Candidate(1, 180, 180), Candidate(2, -170, -170)}, 0, 0, 0, ""},
        {"across the route's line the raw angle places it", {Candidate(1, -20, 20)}, 0, 0, 0, "11:1:0:c5"},
        {"the out link is no street", {Candidate(9, 0, 0), Candidate(1, 270, 270)}, 0, 0, 0, "9:1:0:c5"},
        // Step 3: no-entry streets beside an enterable one.
        {"no-entry joined or manoeuvre goes",
         {Candidate(1, 90, 90, NoEntry | Joined), Candidate(2, 270, 270, NoEntry | Manoeuvre), Candidate(3, 150, 150)},
         0, 0, 0, "5:1:0:c5"},
        {"no-entry carriageway near the exit goes, far from it stays",
         {Candidate(1, 60, 60, NoEntry | Multiply), Candidate(2, 240, 240, NoEntry | Multiply), Candidate(3, 150, 150)},
         0, 0, 0, "8:1:1:c5 5:1:0:c5"},
        {"nothing plainly enterable: no-entry joined stays", {Candidate(1, 90, 90, NoEntry | Joined)}, 0, 0, 0,
         "3:1:1:c5"},
        // Step 4.2: overlapping junctions.
        {"kind 1: no-entry and restricted go",
         {Candidate(1, 90, 90, NoEntry), Candidate(2, 270, 270, Restricted), Candidate(3, 150, 150)}, 0, 0, 1,
         "5:1:0:c5"},
        {"kind 2: restricted stays", {Candidate(2, 270, 270, Restricted), Candidate(3, 150, 150)}, 0, 0, 2,
         "9:1:2:c5 5:1:0:c5"},
        {"kind 1: the first no-entry stays when nothing is plainly enterable",
         {Candidate(1, 90, 90, NoEntry), Candidate(2, 270, 270, Joined), Candidate(3, 150, 150, NoEntry)}, 0, 0, 1,
         "3:1:1:c5 9:1:0:c5"},
        {"kind 1: the first no-entry carriageway still goes",
         {Candidate(1, 90, 90, NoEntry | Multiply), Candidate(2, 270, 270, Joined)}, 0, 0, 1, "9:1:0:c5"},
        {"kind 2: a joined restricted carriageway on the exit's side goes",
         {Candidate(1, 60, 60, Joined | Restricted | Multiply), Candidate(2, -60, -60, Joined | Restricted | Multiply),
          Candidate(3, 150, 150)},
         0, 0, 2, "10:1:2:c5 5:1:0:c5"},
        // Step 4.3: carriageways.
        {"carriageway nearly back from a carriageway goes",
         {Candidate(1, 140, 140, Multiply), Candidate(2, 120, 120, Multiply)}, Multiply, 0, 0, "4:1:0:c5"},
        {"no-entry carriageway beside a carriageway exit goes",
         {Candidate(1, 40, 40, NoEntry | Multiply), Candidate(2, 70, 70, NoEntry | Multiply)}, 0, Multiply, 0,
         "2:1:1:c5"},
    };
    for (const Row& row : rows) {
        CRDAbstractGeometry model;
        // The kind must be set before the call, because AddAGSlots has no argument for it.
        model.m_intersectionKind = row.kind;
        CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        TAGBLinkInfo in = Candidate(8, 0, 0, row.inFlags), out = Candidate(9, 10, 0, row.outFlags);
        // The last argument selects the roundabout handling. Without it there is no exit slot to
        // report, and the result is 0 in all rows.
        EXPECT_EQ(builder.AddAGSlots(model, row.candidates, in, out, false), 0u) << row.what;
        EXPECT_EQ(Streets(model), row.expected) << row.what;
    }
}

// Slot and sector are set directly and both angles stay 0, so these rows do not depend on rounding
// an angle to a slot. The sign of the key matters: a positive key supplies an arm's begin slot, a
// negative one an end slot.
TAGBLinkInfo RingArm(uint64 id, uint8 slot, uint8 sector, double key, bool absorbed = false)
{
    TAGBLinkInfo c = Candidate(id, 0, 0);
    c.m_nSlot = slot;
    c.m_nFineSlot = sector;
    c.m_dSortKey = key;
    c.m_bEntranceAbsorbed = absorbed;
    return c;
}

// Each arm as begin/second>end/second*allocation.
std::string RingArms(const CRDAbstractGeometry& model)
{
    std::string s;
    for (size_t i = 0; i < model.m_items.size(); ++i) {
        const CRDAbstractGeometryItem& a = At(model, i);
        // An arm still marked as the route's link would end in m. No expected string has one, so
        // the comparison also proves that marked arms were removed.
        s += (i ? " " : "") + std::to_string(a.m_beginSlot) + "/" + std::to_string(a.m_beginSlot2) + ">" +
             std::to_string(a.m_endSlot) + "/" + std::to_string(a.m_endSlot2) + "*" +
             std::to_string(a.m_slotAllocation) + (a.m_routeLinkMarker ? "m" : "");
    }
    return s;
}

TEST_F(SlotAdjustmentTest, StreetArmsOfARoundabout)
{
    struct Row {
        const char* what;
        TAGBLinkInfo::list candidates;
        // The exit's slot is in the low byte and its sector in the high byte. In the first row
        // link 9 has slot 0 and sector 16; slot 0 comes back as 12, giving 12 | 16 << 8, which is
        // 4108. Without an exit among the arms the result is 0.
        uint16 result;
        // In the row with two end slots, link 1 gives the end 4/6 and link 2's slot 10 becomes the
        // begin. Its sector 14 is not carried over, hence 10/255>4/6.
        const char* expected;
    };
    // The route enters by link 8 and leaves by link 9.
    const Row rows[] = {
        {"four arms: the exit's own arm goes, its slot is the result",
         {RingArm(8, 6, 8, 0), RingArm(1, 3, 4, 10), RingArm(9, 0, 16, 20), RingArm(2, 9, 12, 30)}, 12 | 16 << 8,
         "3/4>255/255*1 9/12>255/255*1"},
        {"a street sharing the exit's slot stays in an arm of its own",
         {RingArm(9, 2, 3, 10), RingArm(1, 2, 3, 12)}, 2 | 3 << 8, "2/3>255/255*1"},
        {"the exit merged into a street's arm: the slot still comes back",
         {RingArm(1, 2, 3, 10), RingArm(9, 2, 3, 12)}, 2 | 3 << 8, "2/3>255/255*2"},
        // A lone end slot leaves its arm without a begin slot, which goes with the marked arms.
        {"absorbed entrances make no arm, nor does a lone negative key",
         {RingArm(1, 4, 6, 10, true), RingArm(3, 8, 11, 15), RingArm(2, 10, 14, -5), RingArm(9, 1, 2, 20)}, 1 | 2 << 8,
         "8/11>255/255*1"},
        {"two end-slot arms: the first takes the second's end as its begin",
         {RingArm(1, 4, 6, -5), RingArm(2, 10, 14, -7), RingArm(9, 1, 2, 20)}, 1 | 2 << 8, "10/255>4/6*1"},
        {"no exit among the arms", {RingArm(1, 3, 4, 10)}, 0, "3/4>255/255*1"},
    };
    for (const Row& row : rows) {
        CRDAbstractGeometry model;
        CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The out link itself has slot 0, so a result such as 2 | 3 << 8 must come from the
        // candidate with the same id 9.
        TAGBLinkInfo in = RingArm(8, 6, 8, 0), out = RingArm(9, 0, 0, 0);
        EXPECT_EQ(builder.AddAGSlots(model, row.candidates, in, out, true), row.result) << row.what;
        EXPECT_EQ(RingArms(model), row.expected) << row.what;
    }
}

// The route comes in by link 8 heading north-east and leaves by link 9; current carries the
// descriptor.
struct Junction {
    // current points at this member, so a Junction must not be copied or moved: the copy would
    // still refer to the descriptor of the original. The tests construct it in place and let it
    // outlive the call.
    TManoeuvreDescriptor descriptor;
    TAGBLinkAttribute current;

    // The out link gets class 4 against class 5 of the incoming link, so a test can tell which of
    // the two an attribute was taken from.
    Junction(double outRaw, double outTurn, uint32 outFlags = 0, bool follows = true)
    {
        current.m_uuid = 8;
        current.m_eClass = IRDRouteLinkAttributes::EClass(5);
        // The two far headings differ on purpose. The model's entry heading is expected to be 42,
        // which shows that the skip heading is the one used.
        current.m_dFarHeading = 40.0;
        current.m_dFarHeadingSkip = 42.0;
        current.m_pManoeuvreDescriptor = &descriptor;
        descriptor.outLink = Candidate(9, outRaw, outTurn, outFlags, 4);
        // The 7 here and the sort key 3 differ from the angles passed in, so a route arm filled
        // from the wrong field would fail the checks on its near and far angle.
        descriptor.outLink.m_dSkipAngle = 7.0;
        descriptor.outLink.m_dSortKey = 3.0;
        descriptor.outLink.m_attributes.m_dNearHeadingSkip = 130.0;
        descriptor.outLinkFollows = follows;
    }
};

// Returns the first item with shape 0, or null if there is none, so callers assert on the result
// before reading it. The pointer refers into the model and is valid only as long as the model's
// item is.
const CRDAbstractGeometryItem* RouteArm(const CRDAbstractGeometry& model)
{
    for (size_t i = 0; i < model.m_items.size(); ++i)
        if (At(model, i).m_shapeType == 0)
            return &At(model, i);
    return nullptr;
}

TEST_F(SlotAdjustmentTest, IntersectionModel)
{
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    {
        Junction j(88.0, 90.0);
        // The street at -90 lies at 270 clockwise and so takes slot 9.
        j.descriptor.connectedLinks.push_back(Candidate(1, -90.0, -90.0));
        CRDAbstractGeometry model;
        // The flag works in both directions: on entry it offers a merge with the previous decision
        // point, on return it tells whether one took place. Starting with true shows that the
        // builder clears it.
        bool merge = true;
        EXPECT_TRUE(builder.GetAGForIntersections(&model, TAGBLinkAttribute(), j.current, TAGBLinkAttribute(), merge));
        EXPECT_FALSE(merge) << "no previous decision point";
        EXPECT_EQ(model.m_entryHeading, 42.0);
        EXPECT_EQ(model.m_exitHeading, 130.0);
        EXPECT_EQ(model.m_driveSide, 1u);
        EXPECT_EQ(model.m_intersectionKind, 0u);
        EXPECT_EQ(model.m_anchorType, 0u);
        // The street arm comes first and the route arm after it. The route begins at 6, the side
        // it arrives from, and ends at 3 for its turn of 90 degrees.
        EXPECT_EQ(Slots(model), "9>255 6>3");
        const CRDAbstractGeometryItem* route = RouteArm(model);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->m_arrowType, 2u);
        EXPECT_EQ(route->m_slotAllocation, 1u);
        // At a plain intersection the second slots stay at 255; the roundabout rows above are
        // where a begin slot has a second value.
        EXPECT_EQ(route->m_beginSlot2, 255);
        EXPECT_EQ(route->m_endSlot2, 255);
        // The near angle is the raw angle of 88 and the far angle the turn angle of 90, which is
        // why Junction was given two different numbers.
        EXPECT_EQ(route->m_nearAngle, 88.0);
        EXPECT_EQ(route->m_farAngle, 90.0);
        EXPECT_EQ(uint32(route->m_linkAttr.m_eClass), 5u) << "the incoming link";
        EXPECT_EQ(uint32(route->m_exitAttr.m_eClass), 4u) << "the outgoing link";
    }
    {
        // Left-hand traffic; a manoeuvre that spans further links overlaps the next junction.
        Junction j(0.0, 0.0, 0, false);
        j.current.m_bLeftDriveSide = true;
        CRDAbstractGeometry model;
        bool merge = false;
        builder.GetAGForIntersections(&model, TAGBLinkAttribute(), j.current, TAGBLinkAttribute(), merge);
        EXPECT_EQ(model.m_driveSide, 0u);
        // Kind 1 follows from outLinkFollows being false. The same junction with true and no merge
        // has kind 0, and a merge gives 2.
        EXPECT_EQ(model.m_intersectionKind, 1u);
        // Straight ahead is slot 12, never 0, for a turn angle of 0.
        EXPECT_EQ(Slots(model), "6>12");
    }
    {
        // A current link without a descriptor leaves nothing to build from. The call still returns
        // true, but it logs one assertion, clears the merge flag and adds no arms.
        TAGBLinkAttribute bare;
        bare.m_uuid = 8;
        CRDAbstractGeometry model;
        bool merge = true;
        // The capture has to exist before the call, or the assertion line would not be in it.
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(builder.GetAGForIntersections(&model, TAGBLinkAttribute(), bare, TAGBLinkAttribute(), merge));
        const std::vector<std::string> assertions = qortest::AssertionLines(log);
        // This one is an ASSERT because the next check indexes the first entry.
        ASSERT_EQ(assertions.size(), 1u);
        EXPECT_NE(assertions[0].find("|agaCurrent.m_pManoeuvreDescriptor != nullptr"), std::string::npos);
        EXPECT_FALSE(merge);
        EXPECT_TRUE(model.m_items.empty());
    }
}

// 175 divided by 30 rounds to 6, the slot the route arrives in, so an exit there would lie on top
// of the entry. It is moved to 5 for a positive angle and to 7 for a negative one. Slot 6 is kept
// when the out link is a Multiply carriageway or is both MultiLane and OneWay; one of the latter
// two alone is not enough.
TEST_F(SlotAdjustmentTest, RouteExitStraightBack)
{
    struct Row {
        double turn;
        uint32 outFlags;
        uint8 end;
    } rows[] = {
        {175.0, 0, 5},           {180.0, 0, 5},           {-175.0, 0, 7},
        {175.0, Multiply, 6},    {-175.0, MultiLane | OneWay, 6},
        {175.0, MultiLane, 5},   {-175.0, OneWay, 7},
    };
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const Row& row : rows) {
        Junction j(row.turn, row.turn, row.outFlags);
        CRDAbstractGeometry model;
        bool merge = false;
        builder.GetAGForIntersections(&model, TAGBLinkAttribute(), j.current, TAGBLinkAttribute(), merge);
        const CRDAbstractGeometryItem* route = RouteArm(model);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->m_endSlot, row.end) << row.turn << " flags " << row.outFlags;
    }
}

// The links form the chain 7, 8, 9: the earlier descriptor leads out by link 8, which is the
// current link, and the current one by link 9. The first row is the one that merges, and the
// failing rows after it each change one condition. Its angles are 10 degrees apart; 50 degrees
// apart is too much, and at -40 and -44 the pair is close together but too near to straight ahead.
TEST_F(SlotAdjustmentTest, MergingWithThePreviousDecisionPoint)
{
    struct Row {
        const char* what;
        // Both must be true for a merge: the caller has to offer it, and the previous manoeuvre
        // must be followed directly by its out link.
        bool offered, previousFollows;
        TAGBLinkInfo p, q;
        // Marks the incoming link as joined as well, which goes with the row where both p and q
        // are joined and neither is enterable.
        bool joinedIn;
        bool merged;
    };
    // q, a no-entry street of this junction, is p, an enterable street of the previous one, seen
    // from the other side: same class, no names.
    const Row rows[] = {
        {"a pair on the same side", true, true, Candidate(2, -90, -90, Restricted), Candidate(1, -100, -100, NoEntry),
         false, true},
        {"not offered", false, true, Candidate(2, -90, -90, Restricted), Candidate(1, -100, -100, NoEntry), false,
         false},
        {"the previous manoeuvre spans further links", true, false, Candidate(2, -90, -90, Restricted),
         Candidate(1, -100, -100, NoEntry), false, false},
        {"opposite sides", true, true, Candidate(2, 90, 90, Restricted), Candidate(1, -100, -100, NoEntry), false,
         false},
        {"too far apart in angle", true, true, Candidate(2, -50, -50, Restricted), Candidate(1, -100, -100, NoEntry),
         false, false},
        {"too close to straight", true, true, Candidate(2, -40, -40, Restricted), Candidate(1, -44, -44, NoEntry),
         false, false},
        {"no pair", true, true, Candidate(2, -90, -90, NoEntry | Restricted), Candidate(1, -100, -100, NoEntry), false,
         false},
        {"joined links pair without names", true, true, Candidate(2, -90, -90, NoEntry | Joined | Restricted),
         Candidate(1, -100, -100, NoEntry | Joined), true, true},
    };
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const Row& row : rows) {
        TManoeuvreDescriptor earlier;
        earlier.outLink = Candidate(8, 0, 0);
        earlier.outLinkFollows = row.previousFollows;
        earlier.connectedLinks.push_back(row.p);
        TAGBLinkAttribute previous;
        previous.m_uuid = 7;
        previous.m_pManoeuvreDescriptor = &earlier;
        Junction j(0.0, 0.0);
        j.current.m_bJoined = row.joinedIn;
        j.descriptor.connectedLinks.push_back(row.q);
        CRDAbstractGeometry model;
        // Starts as the offer and is overwritten with the outcome, so it is set anew for each row.
        bool merge = row.offered;
        builder.GetAGForIntersections(&model, previous, j.current, TAGBLinkAttribute(), merge);
        EXPECT_EQ(merge, row.merged) << row.what;
        ASSERT_EQ(j.descriptor.connectedLinks.size(), 1u) << row.what << ": the out link's copy is gone again";
        const TAGBLinkInfo& q = j.descriptor.connectedLinks[0];
        EXPECT_EQ(model.m_intersectionKind, row.merged ? 2u : 0u) << row.what;
        // A merge clears no-entry on q even in the joined row, where p is no-entry too. Restricted
        // access was set on p alone, so finding it on q shows that it was carried over.
        EXPECT_EQ(q.m_attributes.m_bNoEntry, !row.merged) << row.what;
        EXPECT_EQ(q.m_attributes.m_bRestrictedAccess, row.merged) << row.what << ": the previous one's access";
    }
}

// The street's flag yields 2 unless the route turns away from it: with the exit at 90, a street at
// 150 still gives 2 but one at -90 gives 0. When the route goes straight ahead, the side of the
// street makes no difference.
TEST_F(SlotAdjustmentTest, ConnectionAndForkTypeFromTheAnalysis)
{
    // One street with the roundabout flag; the route leaves onto a divided road.
    struct Row {
        const char* what;
        double outAngle, streetAngle;
        bool fromRamp;
        uint32 connection, fork;
    } rows[] = {
        {"ahead, the street on the right", 0, 90, false, 2, 0},
        {"ahead, the street on the left", 0, -90, false, 2, 0},
        {"turning right, the street on the left", 90, -90, false, 0, 0},
        {"turning right, the street on the right", 90, 150, false, 2, 0},
        {"from a ramp: the route enters the road", 0, -90, true, 2, 5},
    };
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const Row& row : rows) {
        // The Multiply flag on the out link is what makes the road divided for these rows.
        Junction j(row.outAngle, row.outAngle, Multiply);
        j.current.m_bRamp = row.fromRamp;
        j.descriptor.connectedLinks.push_back(Candidate(1, row.streetAngle, row.streetAngle, RoundaboutFlag3));
        CRDAbstractGeometry model;
        bool merge = false;
        builder.GetAGForIntersections(&model, TAGBLinkAttribute(), j.current, TAGBLinkAttribute(), merge);
        // The connection column is compared with m_roundaboutKind, although no roundabout is
        // involved here.
        EXPECT_EQ(uint32(model.m_roundaboutKind), row.connection) << row.what;
        EXPECT_EQ(model.m_basicForkType, row.fork) << row.what;
    }
}

// The arms are laid out by hand, so AdjustAGSlots is tested apart from the code that creates them.
// Slots are 30 degrees wide and change halfway: 13 is still in slot 12 but 2 degrees from the edge
// at 15, and 343 is in slot 11, 2 degrees from the edge at 345.
TEST_F(SlotAdjustmentTest, AdjustmentsByTable)
{
    struct Row {
        const char* what;
        double routeAngle;
        uint8 routeEnd;
        uint8 streetBegin;
        double streetAngle;
        uint32 restriction;
        // The first two rows differ in this flag alone: with it the route moves from 12 to 1,
        // without it the route stays. Straightening and the handling of shared slots take place
        // without the flag as well.
        bool boundaries;
        const char* expected;
    };
    const Row rows[] = {
        // On the clockwise edge of slot 12 with only a left street: the route moves past 12 to 1.
        {"boundary +1 wraps 12 to 1", 13.0, 12, 11, 330.0, 0, true, "6>1 11>255"},
        {"boundaries not asked", 13.0, 12, 11, 330.0, 0, false, "6>12 11>255"},
        // Past the 12 o'clock boundary from 11 with a street one slot to the left: 12, not 0.
        {"boundary +1 from 11 gives 12", 343.0, 11, 10, 300.0, 0, true, "6>12 10>255"},
        // Leaning towards its left edge with room on the left: straightened from 1 back to 12.
        {"straightening -1 wraps 1 to 12", 20.0, 1, 9, 270.0, 0, false, "6>12 9>255"},
        // A street in the route's slot: the route gives way to one that may be driven; a restricted
        // one is removed instead.
        {"route leaves a free street's slot", 3.0, 12, 12, 358.0, 0, false, "6>1 12>255"},
        {"restricted duplicate goes", 3.0, 12, 12, 358.0, 1, false, "6>12"},
    };
    for (const Row& row : rows) {
        CRDAbstractGeometry model;
        // The route goes in first and the street second, and the expected strings rely on this
        // order.
        model.m_items.push_back(Arm(0, 6, row.routeEnd, row.routeAngle, row.routeAngle));
        model.m_items.push_back(Arm(1, row.streetBegin, 255, row.streetAngle, row.streetAngle, row.restriction));
        CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(builder.AdjustAGSlots(model, row.boundaries)) << row.what;
        EXPECT_EQ(Slots(model), row.expected) << row.what;
    }
}

TEST_F(SlotAdjustmentTest, DuplicatesWithASecondStreetBeside)
{
    // The route (slot 12) shares its slot with street a on the left; street b lies one slot further
    // left, so a cannot move there without taking b's slot. The more important of the two stays.
    struct Row {
        const char* what;
        // A lower class number is the more important one, so 3 wins against 7 in both directions.
        uint32 classA, classB, restriction;
        // The strings show slots, not which street is left, so the first two rows are told apart
        // by the route's end: 1 when a wins, 12 when b does.
        const char* expected;
    } rows[] = {
        {"a more important: a moves over b's slot, b goes", 3, 7, 0, "6>1 11>255"},
        {"b more important: a goes", 7, 3, 0, "6>12 11>255"},
        // a is removed first as a restricted duplicate: b is still found by its slot.
        {"both restricted: a removed, then b", 3, 7, 1, "6>12"},
    };
    for (const auto& row : rows) {
        CRDAbstractGeometry model;
        // The route at 1 degree and a at 355 both round to slot 12, while b at 330 has slot 11.
        model.m_items.push_back(Arm(0, 6, 12, 1.0, 1.0));
        model.m_items.push_back(Arm(1, 12, 255, 355.0, 355.0, row.restriction));
        model.m_items.push_back(Arm(1, 11, 255, 330.0, 330.0, row.restriction));
        // Arm gives all arms class 5, so the ranks are set afterwards by index: item 1 is a and
        // item 2 is b. Changing the push order above would swap them.
        static_cast<CRDAbstractGeometryItem*>(model.m_items[1])->m_linkAttr.m_eClass =
            IRDRouteLinkAttributes::EClass(row.classA);
        static_cast<CRDAbstractGeometryItem*>(model.m_items[2])->m_linkAttr.m_eClass =
            IRDRouteLinkAttributes::EClass(row.classB);
        CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The boundary step is switched off, so the route's move from 12 to 1 comes from sharing a
        // slot and not from its angle.
        EXPECT_TRUE(builder.AdjustAGSlots(model, false)) << row.what;
        EXPECT_EQ(Slots(model), row.expected) << row.what;
    }
}

} // namespace RouteAbstractGeometryBuilderSlots_test
} // namespace

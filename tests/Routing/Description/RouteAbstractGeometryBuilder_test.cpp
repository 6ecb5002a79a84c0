// The junction model: ownership of its arms (reset, deep copies, an arm made from another), the
// slots of angles, the basic direction, street sides, the basic fork type, forced directions,
// exits and the deletion of arms.
#include <Routing/RDAbstractGeometry.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilder_test {

// The arms and name lists live on the platform heap.
class JunctionModelTest : public qortest::PlatformTest {};

// Counts its destructions, so that a lost or doubly destroyed arm shows.
struct CountedArm : CRDAbstractGeometryItem {
    // The arm keeps a reference to the caller's counter, so the counter must live until the arm is
    // destroyed, including the destruction done by a model that goes out of scope.
    explicit CountedArm(int& destroyed) : m_destroyed(destroyed) {}
    // The base destructor is virtual, so a model that deletes the arm through a base pointer still
    // gets here and the count goes up once per arm.
    ~CountedArm() override { ++m_destroyed; }
    int& m_destroyed;
};

// Builds an arm whose values can be told from a freshly made one, such as shape type 0 where an
// arm made from none has 1. The caller owns the result: pushed into a model's m_items it is
// destroyed by that model, otherwise the caller has to hold it in a smart pointer.
CRDAbstractGeometryItem* Arm(uint8 beginSlot, uint8 endSlot, double nearAngle, const char16_t* name)
{
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_shapeForm = CRDAbstractGeometryItem::SF_CircleSegment;
    arm->m_shapeType = 0;
    arm->m_arrowType = 2;
    arm->m_restrictionType = 1;
    arm->m_beginSlot = beginSlot;
    arm->m_beginSlot2 = 9;
    arm->m_beginArrowDirection = 3;
    arm->m_endSlot = endSlot;
    arm->m_endSlot2 = 14;
    arm->m_endArrowDirection = 1;
    arm->m_slotAllocation = 2;
    arm->m_routeLinkMarker = 1;
    arm->m_nearAngle = nearAngle;
    // Ten degrees apart from the near angle, so a copy that mixes up the two angles is noticed:
    // near 20 gives far 30.
    arm->m_farAngle = nearAngle + 10.0;
    arm->m_sortKey = 7.5;
    arm->m_linkAttr.m_eClass = IRDRouteLinkAttributes::EClass(4);
    DBReader::TLinkName linkName;
    linkName.m_strName = pz::StringW(name);
    // The names are a list inside the attributes. An arm copy has to duplicate it, which the copy
    // test checks by clearing the source's list afterwards.
    arm->m_linkAttr.m_names.push_back(linkName);
    arm->m_exitAttr.m_bRamp = true;
    return arm;
}

// Every model field away from its default.
void Disturb(CRDAbstractGeometry& model)
{
    // The scalar fields set here are the ones ExpectDefaults and the copy test check. A field
    // added to the model belongs in all three places, or a forgotten reset or copy goes unnoticed.
    // The arms are left alone, so callers may add them before or after.
    model.m_intersectionKind = 2;
    model.m_ferryAccess = 3;
    model.m_accessChange = 5;
    model.m_basicForkType = 6;
    model.m_mapForkType = 1;
    model.m_roundaboutExit = 4;
    model.m_roundaboutKind = 2;
    model.m_forcedDirection = IRDGuidanceDirection::EDirection(18);
    model.m_entryHeading = 45.0;
    model.m_exitHeading = -135.0;
    model.m_distance = 12.0;
    model.m_anchorType = 1;
    model.m_leftIntermediateTurns = 2;
    model.m_rightIntermediateTurns = 3;
    // The default is 1, so here 0 is the value that differs.
    model.m_driveSide = 0;
    model.m_removed = 1;
}

// Serves both for a newly constructed model and for one after Reset, so the two have to agree on
// every value here. Not all defaults are zero: the roundabout exit is 255, the forced direction
// 26, the distance -1 and the drive side 1.
void ExpectDefaults(const CRDAbstractGeometry& model)
{
    EXPECT_EQ(model.m_intersectionKind, 0u);
    EXPECT_EQ(model.m_ferryAccess, 0u);
    EXPECT_EQ(model.m_accessChange, 0u);
    EXPECT_EQ(model.m_basicForkType, 0u);
    EXPECT_EQ(model.m_mapForkType, 0u);
    EXPECT_EQ(model.m_roundaboutExit, 255);
    EXPECT_EQ(model.m_roundaboutKind, 0u);
    EXPECT_EQ(uint32(model.m_forcedDirection), 26u);
    EXPECT_EQ(model.m_entryHeading, 0.0);
    EXPECT_EQ(model.m_exitHeading, 0.0);
    EXPECT_EQ(model.m_distance, -1.0);
    EXPECT_TRUE(model.GetItems().empty());
    EXPECT_EQ(model.GetAnchorType(), 0);
    EXPECT_EQ(model.GetLeftIntermediateTurns(), 0);
    EXPECT_EQ(model.GetRightIntermediateTurns(), 0);
    EXPECT_EQ(model.GetDriveSide(), 1);
    EXPECT_FALSE(model.GetRemoved());
}

// Compares values and not addresses, so it holds for deep copies. Of the link and exit attributes
// only the class, the names and the ramp flag are looked at. The doubles are compared exactly,
// since a copy does no arithmetic on them.
void ExpectSameArm(const CRDAbstractGeometryItem& a, const CRDAbstractGeometryItem& b)
{
    EXPECT_EQ(a.m_shapeForm, b.m_shapeForm);
    EXPECT_EQ(a.m_shapeType, b.m_shapeType);
    EXPECT_EQ(a.m_arrowType, b.m_arrowType);
    EXPECT_EQ(a.m_restrictionType, b.m_restrictionType);
    EXPECT_EQ(a.m_beginSlot, b.m_beginSlot);
    EXPECT_EQ(a.m_beginSlot2, b.m_beginSlot2);
    EXPECT_EQ(a.m_beginArrowDirection, b.m_beginArrowDirection);
    EXPECT_EQ(a.m_endSlot, b.m_endSlot);
    EXPECT_EQ(a.m_endSlot2, b.m_endSlot2);
    EXPECT_EQ(a.m_endArrowDirection, b.m_endArrowDirection);
    EXPECT_EQ(a.m_slotAllocation, b.m_slotAllocation);
    EXPECT_EQ(a.m_routeLinkMarker, b.m_routeLinkMarker);
    EXPECT_EQ(a.m_nearAngle, b.m_nearAngle);
    EXPECT_EQ(a.m_farAngle, b.m_farAngle);
    EXPECT_EQ(a.m_sortKey, b.m_sortKey);
    EXPECT_EQ(a.m_linkAttr.m_eClass, b.m_linkAttr.m_eClass);
    // The loop below indexes both lists with one counter, so unequal lengths must stop here. The
    // assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.m_linkAttr.m_names.size(), b.m_linkAttr.m_names.size());
    for (size_t i = 0; i < a.m_linkAttr.m_names.size(); ++i)
        EXPECT_EQ(a.m_linkAttr.m_names[i].m_strName.Compare(b.m_linkAttr.m_names[i].m_strName.GetString()), 0);
    EXPECT_EQ(a.m_exitAttr.m_bRamp, b.m_exitAttr.m_bRamp);
}

// The item list holds pointers of a base type, and the model's fields are reached by an unchecked
// cast. The index must be below the item count, and the reference is good only as long as the
// model keeps that arm.
const CRDAbstractGeometryItem& ArmAt(const CRDAbstractGeometry& model, size_t i)
{
    return *static_cast<const CRDAbstractGeometryItem*>(model.GetItems()[i]);
}

// The first check pins what the constructor sets, so the same check after Disturb and Reset shows
// that Reset returns to the constructed state and not merely to zeros.
TEST_F(JunctionModelTest, ResetDestroysTheArmsAndRestoresEveryDefault)
{
    CRDAbstractGeometry model;
    ExpectDefaults(model);
    int destroyed = 0;
    model.m_items.push_back(new CountedArm(destroyed));
    model.m_items.push_back(new CountedArm(destroyed));
    Disturb(model);
    model.Reset();
    // Both arms must be gone at this point, before the model itself ends: the counter is declared
    // after the model and is destroyed first, so no counted arm may remain in it by then.
    EXPECT_EQ(destroyed, 2);
    ExpectDefaults(model);
    // The destructor destroys what a model holds.
    {
        CRDAbstractGeometry held;
        held.m_items.push_back(new CountedArm(destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

// Assignment and copy give the target arms of its own, equal to the source's, in order; the
// target's former arms are destroyed once.
TEST_F(JunctionModelTest, CopiesOwnDeepCopiesOfTheArms)
{
    CRDAbstractGeometry source;
    Disturb(source);
    // The two arms differ in slots, angle and name, so copies in the wrong order would fail the
    // comparison by index.
    source.m_items.push_back(Arm(6, 3, 20.0, u"Ring"));
    source.m_items.push_back(Arm(9, 255, 270.0, u"Main Street"));

    int destroyed = 0;
    CRDAbstractGeometry assigned;
    // Gives the target an arm to lose. The count of 1 directly after the assignment shows that the
    // old arm is destroyed by the assignment and not later by the destructor.
    assigned.m_items.push_back(new CountedArm(destroyed));
    assigned = source;
    EXPECT_EQ(destroyed, 1);
    const CRDAbstractGeometry copied(source);

    // The cast gives both list elements the type pointer to const; without it the loop's list
    // would mix two pointer types and not compile.
    for (const CRDAbstractGeometry* target : {static_cast<const CRDAbstractGeometry*>(&assigned), &copied}) {
        EXPECT_EQ(target->m_ferryAccess, 3u);
        EXPECT_EQ(target->m_accessChange, 5u);
        EXPECT_EQ(target->m_basicForkType, 6u);
        EXPECT_EQ(target->m_mapForkType, 1u);
        EXPECT_EQ(target->m_roundaboutExit, 4);
        EXPECT_EQ(target->m_roundaboutKind, 2u);
        EXPECT_EQ(uint32(target->m_forcedDirection), 18u);
        EXPECT_EQ(target->m_entryHeading, 45.0);
        EXPECT_EQ(target->m_exitHeading, -135.0);
        EXPECT_EQ(target->m_distance, 12.0);
        EXPECT_EQ(target->m_intersectionKind, 2u);
        EXPECT_EQ(target->GetAnchorType(), 1);
        EXPECT_EQ(target->GetLeftIntermediateTurns(), 2);
        EXPECT_EQ(target->GetRightIntermediateTurns(), 3);
        EXPECT_EQ(target->GetDriveSide(), 0);
        EXPECT_TRUE(target->GetRemoved());
        ASSERT_EQ(target->GetItems().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // Different addresses matter for ownership: each model destroys its arms, so a shared
            // pointer would be deleted twice when both models end.
            EXPECT_NE(target->GetItems()[i], source.GetItems()[i]);
            ExpectSameArm(ArmAt(*target, i), ArmAt(source, i));
        }
    }

    // Changing the source's arms leaves the copies as they were.
    CRDAbstractGeometryItem& first = *static_cast<CRDAbstractGeometryItem*>(source.m_items[0]);
    first.m_endSlot = 12;
    first.m_linkAttr.m_names.clear();
    EXPECT_EQ(ArmAt(assigned, 0).m_endSlot, 3);
    EXPECT_EQ(ArmAt(copied, 0).m_linkAttr.m_names.size(), 1u);

    // Onto itself nothing is lost.
    CRDAbstractGeometry& self = assigned;
    // Here the source's arms are the target's own. An assignment that destroyed the old arms
    // before copying would have nothing left to copy, and the size check below would fail.
    assigned = self;
    ASSERT_EQ(assigned.GetItems().size(), 2u);
    EXPECT_EQ(ArmAt(assigned, 1).m_beginSlot, 9);
}

// An arm made from another takes its look and near angle, not its far angle, sort key, attributes
// or route-link marker.
TEST_F(JunctionModelTest, ArmFromAnotherArm)
{
    // No model takes this arm, so the smart pointer destroys it. Its four slots 6, 9, 3 and 14 are
    // all different, so a getter or copy that swaps two of them shows.
    std::unique_ptr<CRDAbstractGeometryItem> source(Arm(6, 3, 20.0, u"Ring"));
    const CRDAbstractGeometryItem made(source.get());
    EXPECT_EQ(made.GetShapeForm(), 1);
    EXPECT_EQ(made.GetShapeType(), 0);
    EXPECT_EQ(made.GetArrowType(), 2);
    EXPECT_EQ(made.GetRestrictionType(), 1);
    // The argument picks the slot: false reads m_beginSlot and true reads m_beginSlot2; the end
    // slot works alike.
    EXPECT_EQ(made.GetBeginSlot(false), 6);
    EXPECT_EQ(made.GetBeginSlot(true), 9);
    EXPECT_EQ(made.GetBeginArrowDirection(), 3);
    EXPECT_EQ(made.GetEndSlot(false), 3);
    EXPECT_EQ(made.GetEndSlot(true), 14);
    EXPECT_EQ(made.GetEndArrowDirection(), 1);
    EXPECT_EQ(made.GetSlotAllocation(), 2);
    EXPECT_EQ(made.m_nearAngle, 20.0);
    EXPECT_EQ(made.m_routeLinkMarker, 0);
    EXPECT_EQ(made.m_farAngle, 0.0);
    EXPECT_EQ(made.m_sortKey, 0.0);
    // The source has class 4, so 30 here is the new arm's own default and not a copied value.
    EXPECT_EQ(uint32(made.m_linkAttr.m_eClass), 30u);
    EXPECT_TRUE(made.m_linkAttr.m_names.empty());
    EXPECT_FALSE(made.m_exitAttr.m_bRamp);

    // From none: a street arm without slots, read as -1 through the interface.
    const CRDAbstractGeometryItem none(nullptr);
    EXPECT_EQ(none.GetShapeType(), 1);
    EXPECT_EQ(none.GetShapeForm(), 0);
    for (bool second : {false, true}) {
        EXPECT_EQ(none.GetBeginSlot(second), -1);
        EXPECT_EQ(none.GetEndSlot(second), -1);
    }
    EXPECT_EQ(none.GetSlotAllocation(), 0);
}

// A copy that runs out of memory keeps the arms copied so far, in order, and nothing else.
TEST_F(JunctionModelTest, CopyShortOfMemoryKeepsTheArmsCopiedSoFar)
{
    // Everything the copy needs is built before any allocation is refused, so refusals can hit
    // only the assignment under test.
    CRDAbstractGeometry source;
    for (uint8 slot : {3, 6, 9})
        source.m_items.push_back(Arm(slot, slot, double(slot), u"Ring"));
    ASSERT_EQ(source.GetItems().size(), 3u);
    bool whole = false, shortened = false;
    // Each round moves the refusal one step later, until k lies past the last allocation of the
    // copy and nothing is refused. The limit of 64 keeps the loop finite if that point is not
    // reached.
    for (uint64 k = 1; k < 64 && !whole; ++k) {
        // A fresh, empty target per round, made outside the fault scope, so arms of an earlier
        // round cannot be mistaken for copied ones.
        CRDAbstractGeometry target;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            target = source;
            // Read while the faults are still in force and right after the copy, so the count
            // speaks of this assignment. Zero refusals means the copy had all the memory it asked
            // for.
            whole = pz::MemMgr::GetRefusedCount() == 0;
        }
        ASSERT_LE(target.GetItems().size(), 3u) << k;
        shortened = shortened || target.GetItems().size() < 3;
        if (whole) {
            EXPECT_EQ(target.GetItems().size(), 3u);
        }
        // A shortened list says so in its vector's flag.
        if (target.GetItems().size() < 3) {
            EXPECT_TRUE(target.m_items.is_alloc_failed()) << k;
        }
        for (size_t i = 0; i < target.GetItems().size(); ++i) {
            // A refused arm must not leave a null entry in the list; the check also guards the
            // dereference in the next line.
            ASSERT_NE(target.GetItems()[i], nullptr) << k;
            // Kept arms must be complete, names included, and form an unbroken start of the
            // source. With slots 3, 6 and 9, dropping the second arm but keeping the third would
            // fail at index 1.
            ExpectSameArm(ArmAt(target, i), ArmAt(source, i));
        }
    }
    // Without these two checks the loop could pass while proving little: the first shows that it
    // ended with an undisturbed copy, the second that at least one refusal really shortened the
    // list.
    EXPECT_TRUE(whole);
    EXPECT_TRUE(shortened);
}

// The slot of the far angle; the three values are stored (negative angles + 360) and the arm's
// slots stay.
TEST_F(JunctionModelTest, SlotOfTheFarAngle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Slots are 30 degrees wide and centred on the hours: slot n begins at 30n - 15, inclusive, so
    // 15.0 is slot 1 and 14.999 still 12. Slot 12 also takes everything from 345 up; 400 is
    // therefore 12 and not folded to 40. For -16 the stored angle is 344, which gives slot 11. NaN
    // falls to 12.
    const struct {
        double farAngle;
        uint8 slot;
    } cases[] = {{15.0, 1},   {14.999, 12}, {0.0, 12},   {345.0, 12}, {344.999, 11}, {-90.0, 9}, {nan, 12},
                 {45.0, 2},   {75.0, 3},    {104.9, 3},  {165.0, 6},  {194.99, 6},   {195.0, 7}, {255.0, 9},
                 {315.0, 11}, {-15.0, 12},  {-16.0, 11}, {400.0, 12}};
    for (const auto& c : cases) {
        CRDAbstractGeometryItem arm;
        // A value other than the default, to show that the slot is only returned: the caller has
        // to store it in the arm itself.
        arm.m_beginSlot = 4;
        EXPECT_EQ(arm.GetSlot(-30.0, c.farAngle, -2.5), c.slot) << c.farAngle;
        EXPECT_EQ(arm.m_nearAngle, 330.0);
        // NaN is unequal even to itself, so an equality check would fail for it.
        if (std::isnan(c.farAngle))
            EXPECT_TRUE(std::isnan(arm.m_farAngle));
        else
            EXPECT_EQ(arm.m_farAngle, c.farAngle < 0.0 ? c.farAngle + 360.0 : c.farAngle) << c.farAngle;
        // The sort key is no angle: a negative one is kept as given, without the 360 added.
        EXPECT_EQ(arm.m_sortKey, -2.5);
        EXPECT_EQ(arm.m_beginSlot, 4);
        EXPECT_EQ(arm.m_endSlot, 255);
    }
}

// A model whose arms are the route (shape type 0) with the given end slot and streets after it.
CRDAbstractGeometryItem* RouteArm(uint8 endSlot)
{
    // The shape type must be set, since the default is a street. The second end slot 7 lets a test
    // see whether a call clears it to 255 or leaves it.
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_shapeType = 0;
    arm->m_beginSlot = 6;
    arm->m_endSlot = endSlot;
    arm->m_endSlot2 = 7;
    return arm;
}

CRDAbstractGeometryItem* StreetArm(uint8 beginSlot)
{
    // Leaves the shape type at its default, the street. The second begin slot 3 serves to show
    // whether a call clears it.
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_beginSlot = beginSlot;
    arm->m_beginSlot2 = 3;
    return arm;
}

TEST_F(JunctionModelTest, BasicDirectionOfTheFirstRouteArm)
{
    // Each direction takes three neighbouring slots: 11, 12 and 1 ahead, 2 to 4 right, 5 to 7
    // back, 8 to 10 left. The values 0 and 255 are no clock slots and also give ahead.
    const struct {
        uint8 endSlot;
        CAGAnalyzeData::EBasicDirection direction;
    } cases[] = {{11, CAGAnalyzeData::eAhead}, {12, CAGAnalyzeData::eAhead}, {1, CAGAnalyzeData::eAhead},
                 {255, CAGAnalyzeData::eAhead}, {0, CAGAnalyzeData::eAhead},  {2, CAGAnalyzeData::eRight},
                 {3, CAGAnalyzeData::eRight},   {4, CAGAnalyzeData::eRight},  {5, CAGAnalyzeData::eBack},
                 {6, CAGAnalyzeData::eBack},    {7, CAGAnalyzeData::eBack},   {8, CAGAnalyzeData::eLeft},
                 {9, CAGAnalyzeData::eLeft},    {10, CAGAnalyzeData::eLeft}};
    for (const auto& c : cases) {
        CRDAbstractGeometry model;
        // A street first: only the route arm counts, and only the first one.
        model.m_items.push_back(StreetArm(3));
        model.m_items.push_back(RouteArm(c.endSlot));
        // End slot 3 means right, so taking the last route arm instead of the first would fail in
        // the rows that expect another direction.
        model.m_items.push_back(RouteArm(3));
        EXPECT_EQ(model.GetBasicDirection(), c.direction) << int(c.endSlot);
    }
    CRDAbstractGeometry streetsOnly;
    EXPECT_EQ(streetsOnly.GetBasicDirection(), CAGAnalyzeData::eAhead);
    streetsOnly.m_items.push_back(StreetArm(3));
    EXPECT_EQ(streetsOnly.GetBasicDirection(), CAGAnalyzeData::eAhead);

    // A slot past the clock is asserted and read as ahead.
    qortest::ScopedCaptureLog log;
    // The capture starts after the calls above, so the single assertion line counted below comes
    // from this model alone.
    CRDAbstractGeometry odd;
    odd.m_items.push_back(RouteArm(13));
    EXPECT_EQ(odd.GetBasicDirection(), CAGAnalyzeData::eAhead);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
}

TEST_F(JunctionModelTest, StreetSideBySlots)
{
    // Slot 6 is the entry. If either slot is 6, whenBack is the answer. Otherwise the street is
    // left when it comes before the route going clockwise from 6: for route 1 and street 12 the
    // order is 7 to 12, then 1, so 12 comes first and is left. Equal slots are not left.
    const struct {
        int8_t route, street;
        bool whenBack, left;
    } cases[] = {
        {6, 3, true, true},    {6, 3, false, false}, {3, 6, true, true},   {3, 6, false, false},
        // Turning clockwise from the entry: 9, 12, 3.
        {12, 9, false, true},  {12, 3, false, false}, {3, 12, false, true}, {9, 12, false, false},
        {3, 9, false, true},   {9, 3, false, false},  {1, 12, false, true}, {12, 1, false, false},
        {7, 5, false, false},  {5, 7, false, true},   {4, 4, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CRDAbstractGeometry::StreetIsOnLeftSide(c.route, c.street, c.whenBack), c.left)
            << int(c.route) << " " << int(c.street) << " " << c.whenBack;
}

TEST_F(JunctionModelTest, StreetSideByAngles)
{
    // The difference is street minus route, folded by 360 when it lies beyond 180 either way: 350
    // - 10 = 340 becomes -20, and negative means left. Exactly 180 and -180 are both kept. Near
    // the opposite direction the sign no longer counts: slots 7 and 8 give left although
    // whenOpposite is false, while the rows with 6, 12 and 255 give whenOpposite. A difference of
    // exactly 165 is still decided by its sign.
    const struct {
        double route, street;
        bool whenOpposite;
        uint8 slot;
        double diff;
        bool left;
    } cases[] = {
        {10.0, 350.0, false, 255, -20.0, true},    // folded from 340
        {350.0, 10.0, true, 255, 20.0, false},     // folded from -340
        {0.0, 90.0, true, 3, 90.0, false},         {90.0, 0.0, false, 9, -90.0, true},
        {0.0, 180.0, true, 255, 180.0, true},      {0.0, 180.0, false, 255, 180.0, false},
        {180.0, 0.0, true, 12, -180.0, true},      {180.0, 0.0, false, 12, -180.0, false},
        // Within 15 degrees of the opposite direction the slot decides.
        {0.0, 170.0, false, 7, 170.0, true},       {0.0, -170.0, false, 5, -170.0, false},
        {0.0, 180.0, false, 8, 180.0, true},       {0.0, 165.0, false, 7, 165.0, false},
        {0.0, -166.0, false, 6, -166.0, false},    {0.0, -170.0, true, 12, -170.0, true}};
    for (const auto& c : cases) {
        // A value no row expects, so a call that leaves the output unwritten is noticed.
        double diff = 1234.0;
        EXPECT_EQ(CRDAbstractGeometry::GetIsConAngleOnLeftSide(c.route, c.street, c.whenOpposite, diff, c.slot), c.left)
            << c.route << " " << c.street << " " << int(c.slot);
        EXPECT_EQ(diff, c.diff) << c.route << " " << c.street;
    }
}

TEST_F(JunctionModelTest, BasicForkType)
{
    struct Case {
        const char* name;
        double routeNear, routeFar, streetNear, streetFar;
        uint32 driveSide;
        bool inRamp, streetRamp, inManoeuvre, streetManoeuvre, outJoined, inRoundabout3, outRoundabout3;
        // The fork type held by the model before the call and after it. A type already set stays,
        // as 5 does, but leaving a roundabout replaces even a set one: 2 becomes 6.
        uint32 before, after;
    };
    // With both near angles close to straight the result is 1 for a ramp on the side of traffic, 2
    // for a manoeuvre there whose far angle turns away (90, but not 30), and otherwise 3. Away
    // from that, a joined exit gives 3 only with near angle 60 and far angle 10; changing either
    // one leaves 0.
    const Case cases[] = {
        {"leaving a roundabout", 100, 100, 100, 100, 1, false, false, false, false, false, true, false, 2, 6},
        {"roundabout on both sides", 10, 10, 20, 20, 1, false, false, false, false, false, true, true, 0, 3},
        {"already set", 10, 10, 20, 20, 1, false, true, false, false, false, false, false, 5, 5},
        {"straight cone", 10, 10, 350, 200, 1, false, true, false, true, false, false, false, 0, 3},
        {"ramp on the right", 10, 10, 20, 20, 1, false, true, false, false, false, false, false, 0, 1},
        {"ramp on the left, left-hand traffic", 20, 10, 10, 20, 0, false, true, false, false, false, false, false, 0, 1},
        {"route on a ramp too", 10, 10, 20, 20, 1, true, true, false, false, false, false, false, 0, 3},
        {"manoeuvre turning away", 10, 10, 20, 90, 1, false, false, false, true, false, false, false, 0, 2},
        {"manoeuvre within the cone", 10, 10, 20, 30, 1, false, true, false, true, false, false, false, 0, 1},
        {"manoeuvre on the wrong side", 20, 10, 10, 90, 1, false, false, false, true, false, false, false, 0, 3},
        {"route in a manoeuvre", 10, 10, 20, 90, 1, false, false, true, true, false, false, false, 0, 3},
        {"joined exit", 60, 10, 100, 100, 1, false, false, false, false, true, false, false, 0, 3},
        {"joined, straight near angle", 10, 10, 100, 100, 1, false, false, false, false, true, false, false, 0, 0},
        {"joined, turning far angle", 60, 60, 100, 100, 1, false, false, false, false, true, false, false, 0, 0},
        {"nothing", 60, 10, 100, 100, 1, false, false, false, false, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Model, data and street are new for each row, so flags left false in the row really are
        // false.
        CRDAbstractGeometry model;
        model.m_driveSide = c.driveSide;
        model.m_basicForkType = c.before;
        CAGAnalyzeData data;
        data.m_dRouteNearAngle = c.routeNear;
        data.m_dRouteFarAngle = c.routeFar;
        data.m_routeInAttr.m_bRamp = c.inRamp;
        data.m_routeInAttr.m_bManoeuvre = c.inManoeuvre;
        data.m_routeInAttr.m_bRoundaboutFlag3 = c.inRoundabout3;
        data.m_routeOutAttr.m_bRoundaboutFlag3 = c.outRoundabout3;
        data.m_routeOutAttr.m_bJoined = c.outJoined;
        CRDAbstractGeometryItem street;
        street.m_nearAngle = c.streetNear;
        street.m_farAngle = c.streetFar;
        street.m_linkAttr.m_bRamp = c.streetRamp;
        street.m_linkAttr.m_bManoeuvre = c.streetManoeuvre;
        // True in every row, also where the type stays as it was, so the return value does not
        // tell whether a fork was found.
        EXPECT_TRUE(model.BuildBasicForkType(data, street)) << c.name;
        EXPECT_EQ(model.m_basicForkType, c.after) << c.name;
    }
}

// The route's end slot and arrow, and the other arm's begin slot, as SetForcedGDDirection leaves
// them.
struct TArmState {
    uint8 routeEnd, routeEnd2;
    uint32 routeArrow;
    uint8 otherBegin, otherBegin2;
};

// Applies one direction to a route arm with end slots 3 and 7 and arrow 2, followed by the given
// number of streets. At least one street is needed, because the second arm is read at the end;
// further streets only change the arm count.
TArmState Forced(uint32 direction, size_t streets)
{
    CRDAbstractGeometry model;
    model.m_items.push_back(RouteArm(3));
    static_cast<CRDAbstractGeometryItem*>(model.m_items[0])->m_endArrowDirection = 2;
    for (size_t i = 0; i < streets; ++i)
        model.m_items.push_back(StreetArm(9));
    CAGAnalyzeData data;
    model.SetForcedGDDirection(IRDGuidanceDirection::EDirection(direction), data);
    // The direction is stored in every case, even when the arms stay as they were.
    EXPECT_EQ(uint32(model.m_forcedDirection), direction);
    const CRDAbstractGeometryItem& route = ArmAt(model, 0);
    const CRDAbstractGeometryItem& other = ArmAt(model, 1);
    // The values are copied out here because the model destroys its arms on return.
    return {route.m_endSlot, route.m_endSlot2, route.m_endArrowDirection, other.m_beginSlot, other.m_beginSlot2};
}

TEST_F(JunctionModelTest, ForcedDirectionSetsSlotsAndArrows)
{
    // The state {3, 7, 2, 9, 3} is the untouched start. Whenever the end slot is replaced, the
    // second one is cleared to 255: direction 1 gives 7, 255 and arrow 1. Directions 11 and 4
    // change only the arrow, 2 and 26 nothing. With one street, 18 and 19 are mirror images,
    // ending at 11 and 1, and move the street to 12.
    const struct {
        uint32 direction;
        size_t streets;
        TArmState state;
    } cases[] = {
        // Two arms: the intermediate turns bend the route off the straight street.
        {18, 1, {11, 255, 2, 12, 255}}, {19, 1, {1, 255, 2, 12, 255}},
        // Three arms: 18 and 19 change nothing.
        {18, 2, {3, 7, 2, 9, 3}},       {19, 2, {3, 7, 2, 9, 3}},
        {0, 1, {6, 255, 2, 9, 3}},      {14, 2, {6, 255, 2, 9, 3}},  {1, 1, {7, 255, 1, 9, 3}},
        {11, 1, {3, 7, 1, 9, 3}},       {4, 2, {3, 7, 3, 9, 3}},      {13, 1, {5, 255, 3, 9, 3}},
        {2, 1, {3, 7, 2, 9, 3}},        {26, 1, {3, 7, 2, 9, 3}}};
    for (const auto& c : cases) {
        const TArmState s = Forced(c.direction, c.streets);
        const std::string at = std::to_string(c.direction) + " with " + std::to_string(c.streets);
        EXPECT_EQ(s.routeEnd, c.state.routeEnd) << at;
        EXPECT_EQ(s.routeEnd2, c.state.routeEnd2) << at;
        EXPECT_EQ(s.routeArrow, c.state.routeArrow) << at;
        EXPECT_EQ(s.otherBegin, c.state.otherBegin) << at;
        EXPECT_EQ(s.otherBegin2, c.state.otherBegin2) << at;
    }
}

// With the analysis' predicates still to come, IsExit answers false: no exit is set.
TEST_F(JunctionModelTest, ExitNotSetWhenTheAnalysisSeesNone)
{
    CRDAbstractGeometry model;
    model.m_items.push_back(RouteArm(3));
    CAGAnalyzeData data;
    // States what the rest depends on. Once IsExit answers true for empty data, the test stops
    // here instead of failing in SetExit.
    ASSERT_FALSE(data.IsExit(false));
    // Set to true beforehand, so the false read afterwards must have been written by the call. It
    // is set again before the second call for the same reason.
    bool changed = true;
    EXPECT_FALSE(model.SetExit(data, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(ArmAt(model, 0).m_endSlot, 3);
    // Without any arm there is no route arm to change; the call has to cope with the empty list
    // and still write the flag.
    CRDAbstractGeometry empty;
    changed = true;
    EXPECT_FALSE(empty.SetExit(data, changed));
    EXPECT_FALSE(changed);
}

TEST_F(JunctionModelTest, DeletingMarkedOrStreetArmsKeepsTheOthersInOrder)
{
    // Declared before the model, because the two arms left at the end are destroyed with the model
    // and still count up.
    int destroyed = 0;
    // begin slot, shape type: 255 marks an arm for deletion, shape type 1 is a street.
    const struct {
        uint8 begin;
        uint32 shape;
    } arms[] = {{6, 0}, {255, 1}, {3, 1}, {255, 0}, {9, 1}, {12, 0}};
    CRDAbstractGeometry model;
    for (const auto& a : arms) {
        CountedArm* arm = new CountedArm(destroyed);
        arm->m_beginSlot = a.begin;
        arm->m_shapeType = a.shape;
        // The size before the push is the arm's index, so the sort key names each arm by its
        // original place, 0 to 5.
        arm->m_sortKey = double(model.m_items.size());
        model.m_items.push_back(arm);
    }
    // Captures the model by reference, so each call lists the arms as they are at that moment.
    const auto keys = [&model]() {
        std::vector<double> out;
        for (size_t i = 0; i < model.GetItems().size(); ++i)
            out.push_back(ArmAt(model, i).m_sortKey);
        return out;
    };
    EXPECT_TRUE(model.DeleteAllMarkedSlots());
    EXPECT_EQ(destroyed, 2);
    // Arms 1 and 3 carry begin slot 255, one a street and one a route arm: the mark counts, not
    // the shape type. A second call finds none and returns false.
    EXPECT_EQ(keys(), (std::vector<double>{0, 2, 4, 5}));
    EXPECT_FALSE(model.DeleteAllMarkedSlots());
    EXPECT_EQ(destroyed, 2);

    EXPECT_TRUE(model.DeleteAllStreetSlots());
    EXPECT_EQ(destroyed, 4);
    // Streets 2 and 4 have become neighbours after the first deletion, so a loop that skips the
    // arm following a removed one would leave 4 behind.
    EXPECT_EQ(keys(), (std::vector<double>{0, 5}));
    EXPECT_FALSE(model.DeleteAllStreetSlots());
    EXPECT_EQ(keys(), (std::vector<double>{0, 5}));

    CRDAbstractGeometry empty;
    EXPECT_FALSE(empty.DeleteAllMarkedSlots());
    EXPECT_FALSE(empty.DeleteAllStreetSlots());
}

} // namespace RouteAbstractGeometryBuilder_test
} // namespace

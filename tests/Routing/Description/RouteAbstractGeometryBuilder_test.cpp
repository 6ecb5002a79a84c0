// The junction model's ownership of its arms: reset, deep copies, and an arm made from another.
#include <Routing/RDAbstractGeometry.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace RouteAbstractGeometryBuilder_test {

// The arms and name lists live on the platform heap.
class JunctionModelTest : public qortest::PlatformTest {};

// Counts its destructions, so that a lost or doubly destroyed arm shows.
struct CountedArm : CRDAbstractGeometryItem {
    explicit CountedArm(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedArm() override { ++m_destroyed; }
    int& m_destroyed;
};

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
    arm->m_farAngle = nearAngle + 10.0;
    arm->m_sortKey = 7.5;
    arm->m_linkAttr.m_eClass = IRDRouteLinkAttributes::EClass(4);
    DBReader::TLinkName linkName;
    linkName.m_strName = pz::StringW(name);
    arm->m_linkAttr.m_names.push_back(linkName);
    arm->m_exitAttr.m_bRamp = true;
    return arm;
}

// Every model field away from its default.
void Disturb(CRDAbstractGeometry& model)
{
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
    model.m_driveSide = 0;
    model.m_removed = 1;
}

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
    ASSERT_EQ(a.m_linkAttr.m_names.size(), b.m_linkAttr.m_names.size());
    for (size_t i = 0; i < a.m_linkAttr.m_names.size(); ++i)
        EXPECT_EQ(a.m_linkAttr.m_names[i].m_strName.Compare(b.m_linkAttr.m_names[i].m_strName.GetString()), 0);
    EXPECT_EQ(a.m_exitAttr.m_bRamp, b.m_exitAttr.m_bRamp);
}

const CRDAbstractGeometryItem& ArmAt(const CRDAbstractGeometry& model, size_t i)
{
    return *static_cast<const CRDAbstractGeometryItem*>(model.GetItems()[i]);
}

TEST_F(JunctionModelTest, ResetDestroysTheArmsAndRestoresEveryDefault)
{
    CRDAbstractGeometry model;
    ExpectDefaults(model);
    int destroyed = 0;
    model.m_items.push_back(new CountedArm(destroyed));
    model.m_items.push_back(new CountedArm(destroyed));
    Disturb(model);
    model.Reset();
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
    source.m_items.push_back(Arm(6, 3, 20.0, u"Ring"));
    source.m_items.push_back(Arm(9, 255, 270.0, u"Main Street"));

    int destroyed = 0;
    CRDAbstractGeometry assigned;
    assigned.m_items.push_back(new CountedArm(destroyed));
    assigned = source;
    EXPECT_EQ(destroyed, 1);
    const CRDAbstractGeometry copied(source);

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
    assigned = self;
    ASSERT_EQ(assigned.GetItems().size(), 2u);
    EXPECT_EQ(ArmAt(assigned, 1).m_beginSlot, 9);
}

// An arm made from another takes its look and near angle, not its far angle, sort key, attributes
// or route-link marker.
TEST_F(JunctionModelTest, ArmFromAnotherArm)
{
    std::unique_ptr<CRDAbstractGeometryItem> source(Arm(6, 3, 20.0, u"Ring"));
    const CRDAbstractGeometryItem made(source.get());
    EXPECT_EQ(made.GetShapeForm(), 1);
    EXPECT_EQ(made.GetShapeType(), 0);
    EXPECT_EQ(made.GetArrowType(), 2);
    EXPECT_EQ(made.GetRestrictionType(), 1);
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
    CRDAbstractGeometry source;
    for (uint8 slot : {3, 6, 9})
        source.m_items.push_back(Arm(slot, slot, double(slot), u"Ring"));
    ASSERT_EQ(source.GetItems().size(), 3u);
    bool whole = false, shortened = false;
    for (uint64 k = 1; k < 64 && !whole; ++k) {
        CRDAbstractGeometry target;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            target = source;
            whole = pz::MemMgr::GetRefusedCount() == 0;
        }
        ASSERT_LE(target.GetItems().size(), 3u) << k;
        shortened = shortened || target.GetItems().size() < 3;
        if (whole) {
            EXPECT_EQ(target.GetItems().size(), 3u);
        }
        for (size_t i = 0; i < target.GetItems().size(); ++i) {
            ASSERT_NE(target.GetItems()[i], nullptr) << k;
            ExpectSameArm(ArmAt(target, i), ArmAt(source, i));
        }
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(shortened);
}

} // namespace RouteAbstractGeometryBuilder_test
} // namespace

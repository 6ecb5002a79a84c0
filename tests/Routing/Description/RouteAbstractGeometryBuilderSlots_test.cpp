// Slot adjustment of small junction models: the analysis' resolutions applied to the arms, with
// the clock wrapping at 12.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace RouteAbstractGeometryBuilderSlots_test {

class SlotAdjustmentTest : public qortest::PlatformTest {};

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
    arm->m_linkAttr.m_eClass = IRDRouteLinkAttributes::EClass(5);
    arm->m_exitAttr.m_eClass = IRDRouteLinkAttributes::EClass(5);
    return arm;
}

const CRDAbstractGeometryItem& At(const CRDAbstractGeometry& model, size_t i)
{
    return *static_cast<const CRDAbstractGeometryItem*>(model.m_items[i]);
}

std::string Slots(const CRDAbstractGeometry& model)
{
    std::string s;
    for (size_t i = 0; i < model.m_items.size(); ++i)
        s += (i ? " " : "") + std::to_string(At(model, i).m_beginSlot) + ">" + std::to_string(At(model, i).m_endSlot);
    return s;
}

TEST_F(SlotAdjustmentTest, AdjustmentsByTable)
{
    struct Row {
        const char* what;
        double routeAngle;
        uint8 routeEnd;
        uint8 streetBegin;
        double streetAngle;
        uint32 restriction;
        bool boundaries;
        const char* expected;
    };
    const Row rows[] = {
        // On the clockwise edge of slot 12 with only a left street: the route moves past 12 to 1.
        {"boundary +1 wraps 12 to 1", 13.0, 12, 11, 330.0, 0, true, "6>1 11>255"},
        {"boundaries not asked", 13.0, 12, 11, 330.0, 0, false, "6>12 11>255"},
        // Leaning towards its left edge with room on the left: straightened from 1 back to 12.
        {"straightening -1 wraps 1 to 12", 20.0, 1, 9, 270.0, 0, false, "6>12 9>255"},
        // A street in the route's slot: the route gives way to one that may be driven; a restricted
        // one is removed instead.
        {"route leaves a free street's slot", 3.0, 12, 12, 358.0, 0, false, "6>1 12>255"},
        {"restricted duplicate goes", 3.0, 12, 12, 358.0, 1, false, "6>12"},
    };
    for (const Row& row : rows) {
        CRDAbstractGeometry model;
        model.m_items.push_back(Arm(0, 6, row.routeEnd, row.routeAngle, row.routeAngle));
        model.m_items.push_back(Arm(1, row.streetBegin, 255, row.streetAngle, row.streetAngle, row.restriction));
        CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(builder.AdjustAGSlots(model, row.boundaries)) << row.what;
        EXPECT_EQ(Slots(model), row.expected) << row.what;
    }
}

} // namespace RouteAbstractGeometryBuilderSlots_test
} // namespace

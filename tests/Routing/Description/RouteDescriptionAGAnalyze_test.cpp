// A junction analysis starts, and resets, to "nothing recorded"; a reset keeps the street and
// route attributes, which mean something only where a recorded street says so.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace RouteDescriptionAGAnalyze_test {

// The arms and name lists live on the platform heap.
class JunctionAnalysisTest : public qortest::PlatformTest {};

void ExpectNothingRecorded(const CAGAnalyzeData& d)
{
    EXPECT_EQ(d.m_nRouteBeginSlot, -1);
    EXPECT_EQ(d.m_nRouteEndSlot, -1);
    for (double angle : {d.m_dRouteNearAngle, d.m_dRouteFarAngle, d.m_dRouteAngleSpread, d.m_dMinFreeStreetAngle,
                         d.m_dRightAngle, d.m_dLeftAngle, d.m_dMinStreetNearAngle, d.m_dMinStreetFarAngle})
        EXPECT_EQ(angle, 180.0);
    for (int8_t diff : {d.m_nRouteDiffToBasicDirection, d.m_nRouteDiffToStraight, d.m_nStreetDiffToBasicDirection,
                        d.m_nStreetDiffToStraight, d.m_nLeftSlotDiff, d.m_nRightSlotDiff, d.m_nLeft2SlotDiff,
                        d.m_nRight2SlotDiff, d.m_nLeftClassDiff, d.m_nRightClassDiff})
        EXPECT_EQ(diff, 127);
    for (uint8 index : {d.m_nLeftSlot, d.m_nRightSlot, d.m_nRouteIndex, d.m_nLeftIndex, d.m_nRightIndex,
                        d.m_nLeft2Index, d.m_nRight2Index})
        EXPECT_EQ(index, 255);
    EXPECT_EQ(d.m_eBasicDirection, CAGAnalyzeData::eAhead);
    EXPECT_EQ(uint32(d.m_eStraightStreetClass), 30u);
    EXPECT_EQ(d.m_dRightMaxAngle, 0.0);
    EXPECT_EQ(d.m_dLeftMaxAngle, 0.0);
    EXPECT_EQ(d.m_dRouteDeviation, 0.0);
    EXPECT_FALSE(d.m_bHasLeft || d.m_bHasRight || d.m_bRestrictedAhead || d.m_bResolving || d.m_bOverlapIntersection);
    // No street on a side counts as every street there restricted.
    EXPECT_TRUE(d.m_bLeftRestricted && d.m_bRightRestricted);
    EXPECT_EQ(d.m_nFreeLeftStreets, 0);
    EXPECT_EQ(d.m_nFreeRightStreets, 0);
    EXPECT_EQ(d.m_eDriveSide, 1u);
    EXPECT_EQ(d.m_eTransportMode, qor::ERouteTransportMode_Car);
    EXPECT_EQ(d.m_eRouteDomination, 0u);
}

TEST_F(JunctionAnalysisTest, ResetForgetsTheNumbersAndKeepsTheAttributes)
{
    CAGAnalyzeData data;
    ExpectNothingRecorded(data);
    TAGBBasicLinkAttribute* attributes[] = {&data.m_routeInAttr, &data.m_routeOutAttr, &data.m_left2Attr,
                                            &data.m_right2Attr,  &data.m_leftAttr,     &data.m_rightAttr};
    for (TAGBBasicLinkAttribute* a : attributes) {
        EXPECT_EQ(uint32(a->m_eClass), 30u);
        EXPECT_EQ(a->m_nSpeedLimit, 255);
    }

    uint32 eClass = 0;
    for (TAGBBasicLinkAttribute* a : attributes) {
        a->m_eClass = IRDRouteLinkAttributes::EClass(eClass++);
        a->m_bRamp = true;
        DBReader::TLinkName name;
        name.m_strName = pz::StringW(u"Ring");
        a->m_names.push_back(name);
    }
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
    eClass = 0;
    for (const TAGBBasicLinkAttribute* a : attributes) {
        EXPECT_EQ(uint32(a->m_eClass), eClass++);
        EXPECT_TRUE(a->m_bRamp);
        ASSERT_EQ(a->m_names.size(), 1u);
        EXPECT_EQ(a->m_names[0].m_strName.Compare(u"Ring"), 0);
    }
}

} // namespace RouteDescriptionAGAnalyze_test
} // namespace

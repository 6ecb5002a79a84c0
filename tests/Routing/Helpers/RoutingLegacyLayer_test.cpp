// The legacy path records start from the values that their filling leaves in every field it does
// not write.
#include <Routing/RoutingEngine.h>

#include <gtest/gtest.h>

namespace {
namespace RoutingLegacyLayer_test {

TEST(LegacyPathRecordsTest, InitialValues)
{
    // A const object without an initialiser compiles only if the type sets its own fields, so
    // nothing here depends on the caller.
    const TLinkPathData link;
    EXPECT_EQ(link.m_envelope.left, 0);
    EXPECT_EQ(link.m_envelope.top, 0);
    EXPECT_EQ(link.m_envelope.right, 0);
    EXPECT_EQ(link.m_envelope.bottom, 0);
    EXPECT_EQ(link.m_firstPoint, pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
    // The unset low half is -1, different from the 0x7FFFFFFF that filling writes for links that
    // are not of type 0.
    EXPECT_EQ(link.m_linkIdLow, -1);
    EXPECT_EQ(link.m_linkIdHigh, 0x7FFFFFFF);
    EXPECT_EQ(link.m_length, 0);
    EXPECT_EQ(link.m_length2, 0);
    EXPECT_EQ(link.m_time, 0);
    EXPECT_EQ(link.m_turnCost, 0);
    EXPECT_EQ(link.m_elementIndex, -1);
    // Range links are never given a speed, so this value is what their readers see.
    EXPECT_EQ(link.m_speed, 127);
    EXPECT_EQ(link.m_routeLinkIndex, -1);
    EXPECT_EQ(link.m_departure, 0);
    EXPECT_EQ(link.m_arrival, 0);
    EXPECT_FALSE(link.m_routeLink);
    // Marks an entry without a waypoint; 0 would be the first waypoint.
    EXPECT_EQ(link.m_waypointIndex, 0x7FFF);
    EXPECT_FALSE(link.m_inverse);
    EXPECT_EQ(link.m_mapDrawType, 0x7F);
    EXPECT_EQ(link.m_transitKind, 0);

    const TPathSegmentData element;
    EXPECT_EQ(element.m_heading, 0.0);
    EXPECT_EQ(element.m_position, pz::Vec2<int>(-1, -1));
    EXPECT_EQ(element.m_reserved, -32640);
    EXPECT_TRUE(element.m_instruction.IsEmpty());
    EXPECT_EQ(element.m_legEnd, -1);
    EXPECT_EQ(element.m_roundaboutExit, -1);
    EXPECT_EQ(element.m_linkIndex, -1);
    EXPECT_EQ(element.m_kind, 0x3DC6328Du);
    EXPECT_EQ(element.m_reservedByte, 0xFF);
    // The element's unset draw type is 0xFF, the link's 0x7F, so the two cannot share one check.
    EXPECT_EQ(element.m_mapDrawType, 0xFF);
    EXPECT_TRUE(element.m_region.IsEmpty());
    EXPECT_FALSE(element.m_routeElement);
    EXPECT_FALSE(element.m_segment);
}

} // namespace RoutingLegacyLayer_test
} // namespace

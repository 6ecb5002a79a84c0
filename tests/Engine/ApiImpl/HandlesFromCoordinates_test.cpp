/*
 * Checks the handles that are built straight from coordinates: a landmark from a name and a place,
 * and a marker holding a circle. The landmark tests also follow how an area is chosen, from the
 * landmark's own area or from display-box text in its extra info. Objects come from the fake SDK,
 * so the tests cast the handle's pointer to the fake to fill or read what the interface does not
 * offer.
 */
#include "support/FakeSdkFixture.h"

#include <API/Landmark.h>
#include <API/Marker.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace HandlesFromCoordinates_test {

namespace {

class HandlesFromCoordinatesTest : public qortest::FakeSdkTest {
protected:
};

TEST_F(HandlesFromCoordinatesTest, LandmarkFromANameAndAPlace)
{
    const qor::Landmark landmark(qor::String("Town hall"), qor::Coordinates(48.137, 11.575, 520.0));
    EXPECT_FALSE(landmark.isDefault());
    EXPECT_EQ("Town hall", landmark->GetName().ConvertToString(0, -1));
    const qor::ICoordinates& at = landmark->GetCoordinates();
    // Compared including the altitude, so a constructor that dropped the third value would fail
    // here.
    EXPECT_TRUE(at.Equals(qorImpl::CCoordinates(48.137, 11.575, 520.0)));
    // The default instance is left as it was.
    EXPECT_FALSE(qor::Landmark()->GetCoordinates().HasCoordinates());
}

// A non-empty area of the landmark itself comes first, then the relevant display box, then the
// plain one, and finally the default area.
TEST_F(HandlesFromCoordinatesTest, LandmarkAreaFromItsOwnOrItsDisplayBox)
{
    // Builds a fresh landmark per call; a null own area leaves the landmark without one.
    auto rectangleOf = [](std::initializer_list<const char*> extraInfo, const qor::IGeographicArea* own) {
        qor::Landmark landmark(qor::String("x"), qor::Coordinates(1, 2));
        auto* fake = static_cast<qortest::FakeLandmark*>(landmark.get());
        for (const char* item : extraInfo)
            fake->GetExtraInfo().AppendItem(qorImpl::CString(item, -1));
        if (own)
            fake->SetGeographicArea(*own);
        return landmark.getGeographicArea();
    };
    // Another kind of area gives an empty vector, so the comparison fails cleanly instead of
    // dereferencing a null cast.
    auto corners = [](const qor::GeographicArea& area) {
        const auto* r = dynamic_cast<const qorImpl::CRectangleGeographicArea*>(area.getConst());
        return r ? std::vector<double>{r->TopLeft().GetLatitude(), r->TopLeft().GetLongitude(),
                                       r->BottomRight().GetLatitude(), r->BottomRight().GetLongitude()}
                 : std::vector<double>{};
    };
    const std::vector<double> box{50, 10, 48, 12};
    EXPECT_EQ(box, corners(rectangleOf({"xq_display_box = 10 50 12 48"}, nullptr)));
    // The relevant box wins although the plain one stands earlier in the list. Its corners are
    // given in reverse and still come out as top left and bottom right.
    EXPECT_EQ(box, corners(rectangleOf({"xq_display_box = 1 1 2 2", "xq_display_box_relevant = 12  48 10 50"}, nullptr)));
    // Two numbers are read as 10 50 0 0, so the corners are (50, 0) and (0, 10).
    EXPECT_EQ((std::vector<double>{50, 0, 0, 10}), corners(rectangleOf({"xq_display_box = 10 50"}, nullptr)));
    // An empty area of its own gives way to the display box.
    const qorImpl::CCircleGeographicArea empty(qorImpl::CCoordinates(1, 2, 0), 0);
    // A circle of radius 0 counts as empty.
    EXPECT_EQ(box, corners(rectangleOf({"xq_display_box = 10 50 12 48"}, &empty)));
    const qor::GeographicArea none = rectangleOf({"other = 1"}, nullptr);
    EXPECT_TRUE(none.isDefault());
    // The default area is still an object with a type, so a caller can ask it without a null
    // check.
    EXPECT_EQ(qor::EGAT_Rectangle, none->Type());

    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(48, 11, 0), 300);
    const qor::GeographicArea copy = rectangleOf({"xq_display_box = 10 50 12 48"}, &circle);
    ASSERT_NE(nullptr, copy.getConst());
    // The handle holds a copy, so it does not depend on the lifetime of the landmark's area.
    EXPECT_NE(static_cast<const qor::IGeographicArea*>(&circle), copy.getConst());
    EXPECT_TRUE(copy->Equals(circle));
}

TEST_F(HandlesFromCoordinatesTest, FindExtraInfoTakesTheFirstItemHoldingTheKey)
{
    qor::Landmark landmark(qor::String("x"), qor::Coordinates(1, 2));
    auto& info = static_cast<qortest::FakeLandmark*>(landmark.get())->GetExtraInfo();
    info.AppendItem(qorImpl::CString("b = 1", -1));
    info.AppendItem(qorImpl::CString("a = 2", -1));
    EXPECT_EQ("2", landmark.findExtraInfo(qor::String("a = "))->ConvertToString(0, -1));
    // Inserted at index 0, ahead of "a = 2". The search stops at this item and gives its empty
    // rest.
    info.AddItem(qorImpl::CString("a = ", -1), 0);
    EXPECT_EQ("", landmark.findExtraInfo(qor::String("a = "))->ConvertToString(0, -1));
    EXPECT_EQ("", landmark.findExtraInfo(qor::String("c = "))->ConvertToString(0, -1));
}

TEST_F(HandlesFromCoordinatesTest, MarkerHoldsTheCirclePolygonAsPartZero)
{
    const qorImpl::CCoordinates centre(48.137, 11.575, 0);
    qorImpl::CPolygonGeographicArea ring;
    // The reference ring comes from the same centre and radius as the marker below, so the points
    // can be compared exactly.
    ASSERT_EQ(0, qorImpl::CCircleGeographicArea(centre, 500).Convert(ring));

    // Leaves an error behind on purpose; the 0 expected below shows that the constructor
    // overwrites it.
    qor::RecordResult(-3);
    const qor::Marker marker(qor::Coordinates(48.137, 11.575), 500);
    ASSERT_NE(nullptr, marker.get());
    EXPECT_EQ(0, qor::TypedApiError<int>::apiError);
    const auto& points = static_cast<const qortest::FakeMarker*>(marker.get())->m_Points;
    ASSERT_EQ(ring.GetVertices().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(0, points[i].part);
        // In the polygon y is the latitude and x the longitude.
        EXPECT_EQ(ring.GetVertices()[i].y, points[i].latitude) << i;
        EXPECT_EQ(ring.GetVertices()[i].x, points[i].longitude) << i;
    }
}

TEST_F(HandlesFromCoordinatesTest, MarkerWithoutAnObjectStaysEmpty)
{
    Sdk().m_bFail = true;
    Sdk().m_Result = -2;
    const qor::Marker none(qor::Coordinates(1, 2), 100);
    EXPECT_EQ(nullptr, none.get());
    // Undone here so that whatever runs after the check meets a working fake again.
    Sdk().m_bFail = false;
    Sdk().m_Result = 0;
}

} // namespace

} // namespace HandlesFromCoordinates_test
} // namespace

#include "support/FakeSdkFixture.h"

#include <API/Landmark.h>
#include <API/Marker.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HandlesFromCoordinatesTest : public qortest::FakeSdkTest {
protected:
};

TEST_F(HandlesFromCoordinatesTest, LandmarkFromANameAndAPlace)
{
    const qor::Landmark landmark(qor::String("Town hall"), qor::Coordinates(48.137, 11.575, 520.0));
    EXPECT_FALSE(landmark.isDefault());
    EXPECT_EQ("Town hall", landmark->GetName().ConvertToString(0, -1));
    qorImpl::CCoordinates at;
    landmark->GetCoordinates(at);
    EXPECT_TRUE(at.Equals(qorImpl::CCoordinates(48.137, 11.575, 520.0)));
    // The default instance is left as it was.
    qorImpl::CCoordinates none;
    qor::Landmark()->GetCoordinates(none);
    EXPECT_FALSE(none.HasCoordinates());
}

TEST_F(HandlesFromCoordinatesTest, MarkerHoldsTheCirclePolygonAsPartZero)
{
    const qorImpl::CCoordinates centre(48.137, 11.575, 0);
    qorImpl::CPolygonGeographicArea ring;
    ASSERT_EQ(0, qorImpl::CCircleGeographicArea(centre, 500).Convert(ring));

    qor::RecordResult(-3);
    const qor::Marker marker(qor::Coordinates(48.137, 11.575), 500);
    ASSERT_NE(nullptr, marker.get());
    EXPECT_EQ(0, qor::TypedApiError<int>::apiError);
    const auto& points = static_cast<const qortest::FakeMarker*>(marker.get())->m_Points;
    ASSERT_EQ(ring.GetVertices().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(0, points[i].part);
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
    Sdk().m_bFail = false;
    Sdk().m_Result = 0;
}

} // namespace

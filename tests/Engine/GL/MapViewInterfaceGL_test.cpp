// A map view over a real globe as its host reaches it, through qor::IMapView only: its
// conversions undo each other, the cursor's position is the conversion at the cursor, and a
// skipped zoom or flight ends as the skip asks.
#include "support/MapViewGLFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Sphere/ICamera.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {
namespace MapViewInterfaceGL_test {

class MapViewInterfaceGL : public qortest::MapViewGLTest {
protected:
    void SetUp() override
    {
        qortest::MapViewGLTest::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            MakeScene(true);
    }
    qor::IMapView& Api() { return *m_view; }
    // The view attached over a whole new screen that has drawn a frame; null when it failed.
    qorImpl::CScreen* Drawn()
    {
        qorImpl::CScreen* screen = Attached();
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return nullptr;
        EXPECT_EQ(screen->Render(), 0);
        return screen;
    }
};

TEST_F(MapViewInterfaceGL, ScreenPointsComeBackFromTheirCoordinatesAndTheCentreIsUnderTheCamera)
{
    qorImpl::CScreen* screen = Drawn();
    ASSERT_NE(screen, nullptr);
    qor::IMapView& api = Api();

    // Looking straight down, the middle of the screen shows the camera's own place.
    const pz::Vec2<double> below = m_camera->GetSphereCamera()->GetLonLatDeg(false);
    qorImpl::CCoordinates centre;
    ASSERT_EQ(api.TransformScreenToWgs(centre, {32, 32}), 0);
    EXPECT_NEAR(centre.GetLongitude(), below.x, 0.05);
    EXPECT_NEAR(centre.GetLatitude(), below.y, 0.05);

    const qor::XyType<int> points[] = {{32, 32}, {5, 9}, {60, 3}, {17, 58}};
    for (const qor::XyType<int>& p : points) {
        qorImpl::CCoordinates at;
        ASSERT_EQ(api.TransformScreenToWgs(at, p), 0) << p.x << "," << p.y;
        qor::XyType<int> back{-100, -100};
        ASSERT_EQ(api.TransformWgsToScreen(back, at), 0) << p.x << "," << p.y;
        // The globe is hit at a pixel's corner, not its centre: a pixel at most.
        EXPECT_LE(std::abs(back.x - p.x), 1) << p.x << "," << p.y;
        EXPECT_LE(std::abs(back.y - p.y), 1) << p.x << "," << p.y;
    }
    // Screen y grows downwards, latitude upwards.
    qorImpl::CCoordinates top, bottom;
    ASSERT_EQ(api.TransformScreenToWgs(top, {32, 2}), 0);
    ASSERT_EQ(api.TransformScreenToWgs(bottom, {32, 62}), 0);
    EXPECT_GT(top.GetLatitude(), bottom.GetLatitude());

    ASSERT_EQ(api.SetCursorScreenPosition({60, 3}), 0);
    qorImpl::CCoordinates cursor, atCursor;
    ASSERT_EQ(api.CursorWgsPosition(cursor), 0);
    ASSERT_EQ(api.TransformScreenToWgs(atCursor, {60, 3}), 0);
    EXPECT_EQ(cursor.GetLongitude(), atCursor.GetLongitude());
    EXPECT_EQ(cursor.GetLatitude(), atCursor.GetLatitude());
}

// A zoom is no flight of the camera, yet it too takes its final level at the frame after a skip.
TEST_F(MapViewInterfaceGL, ASkippedZoomEndsAtItsLevelByTheNextFrame)
{
    qorImpl::CScreen* screen = Drawn();
    ASSERT_NE(screen, nullptr);
    qor::IMapView& api = Api();
    ASSERT_EQ(api.GetZoomLevel(), 30);
    // Ten seconds, the longest zoom: its easing nears the level only after five.
    ASSERT_EQ(api.SetZoomLevel({0, 0}, 50, 10000), 0);
    ASSERT_EQ(screen->Render(), 0);
    ASSERT_LT(api.GetZoomLevel(), 50);
    api.SkipAnimation(true);
    ASSERT_EQ(screen->Render(), 0);
    EXPECT_EQ(api.GetZoomLevel(), 50);
}

// Skipped to its end a centring flight puts the coordinates under the cursor at the next frame;
// skipped where it is, it stops at once, short of them.
TEST_F(MapViewInterfaceGL, ASkippedFlightEndsAtItsDestinationOrWhereItIs)
{
    const qorImpl::CCoordinates destination(46.5, 7.25, 0.0);
    const struct {
        bool jump;
        bool flyingUntilTheFrame, arrived;
    } cases[] = {{false, false, false}, {true, true, true}}; // the second flies from where the first stopped
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump ? "to the end" : "where it is");
        qorImpl::CScreen* screen = Drawn();
        ASSERT_NE(screen, nullptr);
        qor::IMapView& api = Api();
        ASSERT_EQ(api.CenterOnCoordinates(destination, nullptr, nullptr, 50, {0, 0}, static_cast<qor::EAnimation>(1),
                                          {}, 10000),
                  0);
        ASSERT_EQ(screen->Render(), 0);
        ASSERT_TRUE(api.IsAnimationInProgress());
        api.SkipAnimation(c.jump);
        EXPECT_EQ(api.IsAnimationInProgress(), c.flyingUntilTheFrame);
        ASSERT_EQ(screen->Render(), 0);
        EXPECT_FALSE(api.IsAnimationInProgress());
        qorImpl::CCoordinates underCursor;
        ASSERT_EQ(api.CursorWgsPosition(underCursor), 0);
        const bool there = std::abs(underCursor.GetLatitude() - 46.5) < 1e-3 &&
                           std::abs(underCursor.GetLongitude() - 7.25) < 1e-3;
        EXPECT_EQ(there, c.arrived) << underCursor.GetLatitude() << "," << underCursor.GetLongitude();
        m_view->DetachRenderingArea();
        DropScreens();
    }
}

} // namespace MapViewInterfaceGL_test
} // namespace

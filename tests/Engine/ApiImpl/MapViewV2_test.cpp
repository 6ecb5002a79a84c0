// The second kind of map view: its zoom scales, tilt, perspective and tracking modes.
#include "support/FollowingViewDoubles.h"
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace mapview_v2_test {

using qortest::Journal;
using qortest::PreferencesSceneView;
using Tracker = qorImpl::CPositionTrackerSceneObject;
const qor::EAnimation kNone = static_cast<qor::EAnimation>(0);

using qortest::PlacedTracker;

// Journals the zooms it is asked for and loads no style.
class V2View : public qorImpl::CMapViewV2 {
public:
    using qorImpl::CMapViewV2::CMapViewV2;
    // Records the level before forwarding, so a test sees what the base class asked for after its
    // own conversions and filters. A call the base drops earlier leaves the list empty.
    int SetZoomLevel(const qor::XyType<int>& xy, int level, int durationMs) override
    {
        zooms.push_back(level);
        return qorImpl::CMapViewV2::SetZoomLevel(xy, level, durationMs);
    }
    int SetMapStyleByPath(const qorImpl::CString&, bool) override { return 0; }
    bool IsCameraMoving() const override { return false; }
    // The fixture owns the view through a unique_ptr, so Release must not destroy it.
    void Release() override {}
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        // The caller gets the previous scene view back and with it a share in its lifetime.
        // Passing that pointer to a second Swap restores the first state.
        std::swap(m_view, view);
        return view;
    }
    std::vector<int> zooms;
};

// Each test starts with an initialised but unattached view. AttachV2 does the attaching, and
// TearDown undoes it in reverse order.
class MapViewV2 : public qortest::FollowingViewTest {
protected:
    void SetUp() override
    {
        qortest::FollowingViewTest::SetUp();
        m_v2.reset(new V2View(qor::Listener<qor::IMapViewListener>(&m_listener)));
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with a view that was never attached.
        ASSERT_TRUE(m_v2->Init());
    }
    void TearDown() override
    {
        // Null unless AttachV2 ran. The real scene view goes back in before the map view is
        // destroyed, so the map view ends holding the one it was attached with and not the shared
        // double.
        if (m_realV2SceneView)
            m_v2->Swap(m_realV2SceneView);
        m_realV2SceneView.reset();
        m_v2.reset();
        qortest::FollowingViewTest::TearDown();
    }
    PreferencesSceneView& AttachV2()
    {
        qorImpl::CScreen* screen = MakeScreen(m_host);
        // EXPECT and not ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_EQ(m_v2->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        // The double replaces the scene view only after attaching, so the attach itself runs
        // against the real one and later calls reach m_sceneView. The real one is kept for
        // TearDown.
        m_realV2SceneView = m_v2->Swap(m_sceneView);
        m_sphereCamera->SetCustomData(m_camera.get());
        return *m_sceneView;
    }
    std::unique_ptr<V2View> m_v2;
    pz::shared_ptr<IView> m_realV2SceneView;
    qortest::ZoomSphere m_sphere;
};

// 24 slippy levels span 98 API levels, a factor of about 4.083. Slippy 1 gives 4.08 and so 4, and
// slippy -1 gives -4.08 and so -4, which passes because only an API level of exactly -1 is
// dropped.
TEST_F(MapViewV2, SlippyLevelsBecomeApiLevelsRoundedHalfAwayAndOnlyMinus1IsIgnored)
{
    PreferencesSceneView& scene = AttachV2();
    EXPECT_EQ(m_v2->GetMapViewVer(), 2);
    const struct {
        int slippy, api;
    } cases[] = {{1, 4}, {12, 49}, {24, 98}, {-1, -4}, {0, 0}};
    for (const auto& c : cases) {
        m_v2->zooms.clear();
        m_v2->SetMapSlippyZoomLevel(c.slippy, {0, 0}, 0);
        EXPECT_EQ(m_v2->zooms, std::vector<int>{c.api}) << c.slippy;
    }
    m_v2->zooms.clear();
    m_v2->SetMapZoomLevel(-1, {0, 0}, 0);
    EXPECT_TRUE(m_v2->zooms.empty());

    // Reading scales engine 0 to 20 onto API 0 to 98. The way back to slippy cuts the fraction
    // off: 97 / 4.083 is 23.76 and reads as 23, not 24.
    const struct {
        float scene;
        int api, slippy;
    } reads[] = {{20.f, 98, 24}, {97 * 20.f / 98.f, 97, 23}, {10.f, 49, 12}};
    for (const auto& r : reads) {
        scene.zoomLevel = r.scene;
        EXPECT_EQ(m_v2->GetMapZoomLevel(), r.api) << r.scene;
        EXPECT_EQ(m_v2->GetMapSlippyZoomLevel(), r.slippy) << r.scene;
    }
}

// The threshold applies to the size of the pitch and includes one degree itself, so -1.0 counts as
// tilted while 0.9 and -0.5 are flat.
TEST_F(MapViewV2, TiltBelowOneDegreeIsFlatAndOnlyPerspective1Tilts)
{
    PreferencesSceneView& scene = AttachV2();
    const struct {
        double pitch;
        int perspective;
    } tilts[] = {{0.9, 0}, {1.0, 1}, {-1.0, 1}, {-0.5, 0}, {56.0, 1}};
    for (const auto& t : tilts) {
        m_cameraView->pitch = t.pitch;
        EXPECT_EQ(int(m_v2->GetMapPerspective()), t.perspective) << t.pitch;
    }
    EXPECT_EQ(m_v2->GetMapHeadingAngle(), 330.0);

    scene.asked.clear();
    m_v2->SetMapPerspective(static_cast<qor::EMapViewPerspective>(2), 0);
    m_v2->SetMapPerspective(static_cast<qor::EMapViewPerspective>(1), 300);
    ASSERT_EQ(scene.asked.size(), 2u);
    EXPECT_EQ(scene.asked[0], "tilt 400,300 0 0 e0");
    // The angle reaches the scene in radians, and the 300 ms asked for arrives as 750.
    EXPECT_EQ(scene.asked[1], "tilt 400,300 " + qortest::Num(56.0 * M_PI / 180.0) + " 750 e0");
}

// The conversion runs from API level to engine level, altitude, tracked distance and back to a
// level through the globe. Without a globe in focus the input comes back unchanged, even when it
// is off the scale.
TEST_F(MapViewV2, TrackingZoomLevelGoesThroughTheTrackedDistanceOnTheFocusedGlobe)
{
    PreferencesSceneView& scene = AttachV2();
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(99), 99) << "no globe in focus: the level as given";
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(49), 49);
    m_sphereCamera->sphere = &m_sphere;
    m_cameraView->pitch = 40.0;
    scene.altitudesAsked.clear();
    // Level 99 is off the scale: engine level -1, altitude -1000 m, times the aspect 1.5, doubled
    // by the camera view: -3000 m, which the globe answers as level -3, API -14.7.
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(99), -15);
    ASSERT_EQ(scene.altitudesAsked.size(), 1u);
    EXPECT_EQ(scene.altitudesAsked[0], -1.0f);
    // The -1500 is the altitude of -1000 m times the aspect 1.5, and 40 is the current pitch, so
    // the result depends on the tilt at the time of the call.
    EXPECT_EQ(m_cameraView->asked, Journal{"adjust -1500 at 40 inverse"});
    EXPECT_EQ(m_sphere.asked, std::vector<double>{-3000.0});
    // Level 4: engine 0.8163, 816.3 m, 1224.5 m, 2449 m, level 2.449: API 12.
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(4), 12);
    // A globe with no finite level for the distance: the answer saturates.
    m_sphere.answer = std::numeric_limits<float>::infinity();
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(4), std::numeric_limits<int>::max());
    m_sphere.answer = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(m_v2->ConvertToTrackingZoomLevel(4), std::numeric_limits<int>::min());
}

TEST_F(MapViewV2, TrackingModesCarryTheTiltAndTheZoomIntoFollowing)
{
    PreferencesSceneView& scene = AttachV2();
    m_sphereCamera->sphere = &m_sphere;
    m_cameraView->pitch = 25.0;
    scene.zoomLevel = 10.f; // API 49
    // Trackers keep their follow records by camera id, so this id finds what a start wrote.
    const int id = int(m_camera->GetId());

    PlacedTracker first;
    ASSERT_EQ(m_v2->StartTrackingPosition(kNone, {}, static_cast<qor::ETrackingPositionMode>(1), 0, &first, {}), 0);
    EXPECT_EQ(m_v2->GetTrackingMode(), 1);
    EXPECT_EQ(m_v2->GetFollowPositionViewAngle(), 25.0);
    EXPECT_EQ(first.GetRecord(id)->m_followTarget[Tracker::ePitch], 25.0);
    EXPECT_TRUE(first.GetRecord(id)->m_autoZoomFixedAngle) << "mode 1 gives no zoom level";

    // Mode 2: the zoom too, converted: 49 is engine 10, 15000 m, 30000 m, level 30, API 147.
    PlacedTracker second;
    scene.altitudesAsked.clear();
    ASSERT_EQ(m_v2->StartTrackingPosition(kNone, {}, static_cast<qor::ETrackingPositionMode>(2), 0, &second, {}), 0);
    EXPECT_EQ(m_v2->GetTrackingMode(), 2);
    EXPECT_EQ(m_v2->GetFollowPositionZoomLevel(), 0) << "the tracked record answers the zoom now";
    // Two lookups: one converts level 49, the other serves the follow zoom. The second asks for
    // 17.959183, which is 88 * 20 / 98.
    ASSERT_EQ(scene.altitudesAsked.size(), 2u);
    EXPECT_FLOAT_EQ(scene.altitudesAsked[1], 17.959183f) << "147 is off the scale";

    // Another mode: neither angle nor zoom.
    PlacedTracker third;
    ASSERT_EQ(m_v2->StartTrackingPosition(kNone, {}, static_cast<qor::ETrackingPositionMode>(0), 0, &third, {}), 0);
    EXPECT_EQ(m_v2->GetTrackingMode(), 0);
}

TEST_F(MapViewV2, WhileFollowingOnlyTheTrackingModesLetTiltAndZoomThrough)
{
    AttachV2();
    // Sets the following state by hand without a start, so the tracking mode is still 0 and both
    // setters below are dropped.
    m_sphereCamera->tracking = true;
    EXPECT_TRUE(m_v2->IsTrackingPosition());
    // Never tracked (mode 0): both are ignored.
    m_v2->SetMapTiltAngle(30.0, 0);
    m_v2->SetMapZoomLevel(50, {0, 0}, 0);
    EXPECT_EQ(m_v2->GetMapTiltAngle(), 56.0) << "following: the follow view angle";
    EXPECT_TRUE(m_v2->zooms.empty());
    EXPECT_EQ(m_v2->GetFollowPositionZoomLevel(), -1);

    PlacedTracker tracker;
    // Following is switched off for the start and on again afterwards, so that now only the mode
    // differs from the first half: mode 1 lets the tilt through.
    m_sphereCamera->tracking = false;
    ASSERT_EQ(m_v2->StartTrackingPosition(kNone, {}, static_cast<qor::ETrackingPositionMode>(1), 0, &tracker, {}), 0);
    m_sphereCamera->tracking = true;
    m_v2->SetMapTiltAngle(30.0, 0);
    EXPECT_EQ(m_v2->GetMapTiltAngle(), 30.0);
    m_v2->SetMapZoomLevel(50, {0, 0}, 0);
    EXPECT_TRUE(m_v2->zooms.empty()) << "mode 1 keeps the zoom";
}

void MoveNorth(double& lat, double& lon) { lat += 10, lon -= 1; }

TEST_F(MapViewV2, ThePublicSlotTakesTheDurationAndAPlainAdjustment)
{
    AttachV2();
    PlacedTracker tracker;
    // Calling through the interface limits overload lookup to what qor::IMapView declares, the
    // signature API users get.
    qor::IMapView& api = *m_v2;
    ASSERT_EQ(api.StartTrackingPosition(static_cast<qor::EAnimation>(1), {}, static_cast<qor::ETrackingPositionMode>(1),
                                        700, &tracker, &MoveNorth),
              0);
    ASSERT_EQ(m_sphereCamera->flights.size(), 1u);
    EXPECT_EQ(m_sphereCamera->flights[0].durationMs, 700.0);
    // MoveNorth turns latitude 1 and longitude 2 into 11 and 1. It is never handed the third
    // value, which stays 3.
    EXPECT_EQ(m_sphereCamera->adjusted, std::make_tuple(11.0, 1.0, 3.0));
    EXPECT_EQ(m_v2->GetTrackingMode(), 1);
}

} // namespace mapview_v2_test

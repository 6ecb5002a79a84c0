// The map view as its host reaches it: only through qor::IMapView, qor::IMapViewPreferences and
// qor::IFollowPositionPreferences. Each operation must answer what the engine view answers; an
// operation the view does not override answers the interface's default (-45, 0 or nothing).
#include "support/FollowingViewDoubles.h"
#include "support/ForeignRouteInstruction.h"
#include "support/RoutePointerList.h"
#include <API/List.h>
#include <API/MapViewPreferences.h>
#include <API/ProgressListener.h>
#include <API/RouteInstruction.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace mapview_interface_test {

using qortest::Journal;
using TCallback = ICameraMovementEventCompletedCallback;
const qor::EAnimation kNone = static_cast<qor::EAnimation>(0);
const qor::EAnimation kLinear = static_cast<qor::EAnimation>(1);
// Each gesture is one bit, so values combine with | and one can be taken out without disturbing
// the others.
constexpr int kPan = 0x2000, kPinch = 0x20000, kRotate = 0x40000;

// A camera view whose zooms set the scene's level, whose box flights run until they arrive or a
// skip ends them, whose turns take the heading asked, and that journals what it is asked. As the
// engine's camera view, it counts a flight as an animation in progress, not a zoom.
class FlyingCameraView : public qortest::PitchCameraView {
public:
    using qortest::PitchCameraView::PitchCameraView;
    // The callback is ignored, so a zoom in this double takes effect at once and reports no
    // completion. Level and point are journalled through Num, which the expectations use too, so
    // both texts are formatted alike.
    bool RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relative, int durationMs, easingType,
                                TCallback*) override
    {
        asked.push_back("zoom " + qortest::Num(level) + " at " + qortest::Num(relative.x) + "," +
                        qortest::Num(relative.y) + " " + std::to_string(durationMs));
        // Stays null until the fixture's SetUp points it at the scene double. Without this write
        // the scene would keep its old level after a zoom, and the zoom levels read back through
        // the interface would not move.
        if (sceneZoom != nullptr)
            *sceneZoom = level;
        return true;
    }
    bool GlobeFlyToBBox(const pz::Vec2<double>&, const pz::Vec2<double>&, double, int, TCallback* callback,
                        easingType) override
    {
        asked.push_back("box flight");
        // A flight still running is cancelled before the new callback is stored. The other way
        // round, End would cancel the new flight and the earlier callback would hear nothing.
        End(false);
        boxFlight = callback;
        return true;
    }
    // Takes over the heading at once, as given; tilt, duration, easing and callback are dropped.
    void AutoCenterAnyOrientation(const pz::Vec2<double>& headingTilt, int, easingType, TCallback*) override
    {
        heading = headingTilt.x;
    }
    // The callback pointer doubles as the running flag, so a box flight started with a null
    // callback counts as not active.
    bool FlyToIsactive() const override { return boxFlight != nullptr; }
    // A jump counts as an arrival and ends in onComplete; stopping in place ends in onCanceled.
    // With no flight running the request is still journalled, but no callback is told.
    void FlyToCancelJumpToDestination(bool jump) override
    {
        asked.push_back(jump ? "skip to the end" : "skip where it is");
        End(jump);
    }
    // The comma runs End first and then answers true, whether or not a flight was running.
    bool FlyToCancel() override { return End(false), true; }
    void Arrive() { End(true); }
    // The box flight ends and tells its callback, which the camera owns; one cut short is cancelled.
    void End(bool arrived)
    {
        // The member is cleared before the callback is told. A callback that asks FlyToIsactive
        // then sees no flight, and one that starts a new flight does not have it wiped out on
        // return.
        TCallback* callback = boxFlight;
        boxFlight = nullptr;
        if (callback != nullptr)
            arrived ? callback->onComplete() : callback->onCanceled();
    }

    // Borrowed, not owned: it points into the scene double's zoomLevel, so no zoom may be asked
    // once that view is gone.
    float* sceneZoom = nullptr;
    TCallback* boxFlight = nullptr;
};

// Screen (x, y) shows longitude (x - 400) / 8 and latitude (300 - y) / 8 at 25 m, and back; the
// gesture states live in the camera view, as the engine's own scene view keeps them.
class ProjectingSceneView : public qortest::PreferencesSceneView {
public:
    // The base is initialised before m_flying, so it receives its copy of cameraView while the
    // pointer is still set; the move into the member comes last.
    ProjectingSceneView(pz::shared_ptr<qortest::MovingTargetCamera> camera, pz::shared_ptr<FlyingCameraView> cameraView)
        : qortest::PreferencesSceneView(camera, cameraView), m_flying(std::move(cameraView))
    {
    }
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        // Pixel (137, 411) gives (137 - 400) / 8 = -32.875 and (300 - 411) / 8 = -13.875. Eighths
        // are exact in a double, which is why the tests can compare with EXPECT_EQ instead of a
        // tolerance.
        return {(s.x - 400) / 8.0, (300 - s.y) / 8.0, 25.0};
    }
    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& lonLatDeg) override
    {
        // Inverse of the projection above; the altitude plays no part. -32.875 * 8 + 400 is 137
        // again, with no rounding loss.
        return {400 + lonLatDeg.x * 8.0, 300 - lonLatDeg.y * 8.0};
    }
    // Reading and writing both forward to the camera view, so no second copy of the states exists
    // here that could drift from it.
    int GetTouchGesturesStates() const override { return int(m_flying->GetTouchGesturesStates()); }
    void SetTouchGesturesStates(int states) override { m_flying->SetTouchGesturesStates(states); }
    void SetTouchGestureEnabledState(int gestures, bool enable) override
    {
        m_flying->SetTouchGestureEnabledState(gestures, enable);
    }

private:
    pz::shared_ptr<FlyingCameraView> m_flying;
};

// While its flight to the moving target runs, the camera follows it only when that flight counts,
// as the engine's camera does.
class TargetFlyingCamera : public qortest::MovingTargetCamera {
public:
    // A recorded flight counts as running from the moment it is in flights, and nothing in this
    // class takes it out again. The change from flying to following is therefore made by the test,
    // by setting tracking.
    bool IsTrackingMode(bool includeMovingTargetFlight) const override
    {
        return tracking || (includeMovingTargetFlight && !flights.empty());
    }
};

// Keeps the notifications in the order they came, with the result code; the start flag and the
// text are dropped. The view gets a bare pointer to it, so the listener has to outlive the flight
// it was passed to.
class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { heard.push_back("start"); }
    void notifyComplete(int result, qor::String) override { heard.push_back("done " + std::to_string(result)); }
    Journal heard;
};

// No route instruction of the engine's: the view has no route to show it on.
using ForeignInstruction = qortest::ForeignRouteInstruction;

// The view starts out not valid, and a test makes it valid by calling AttachDoubles. What should
// hold before the attachment has to be checked before that call, since no test here detaches the
// doubles again.
class MapViewInterface : public qortest::FollowingViewTest {
protected:
    // The base builds its own set first; its camera, camera view and scene view are then replaced
    // by the doubles above. This has to happen before AttachDoubles, or the view would be given
    // the base's doubles and m_flying's journal would stay empty.
    void SetUp() override
    {
        qortest::FollowingViewTest::SetUp();
        m_sphereCamera = pz::make_shared<TargetFlyingCamera>();
        m_flying = pz::make_shared<FlyingCameraView>(m_sphereCamera);
        m_projecting = pz::make_shared<ProjectingSceneView>(m_sphereCamera, m_flying);
        m_flying->sceneZoom = &m_projecting->zoomLevel;
        m_cameraView = m_flying;
        m_sceneView = m_projecting;
    }
    // The extra references go first, so that they do not keep the doubles alive beyond the base's
    // teardown.
    void TearDown() override
    {
        m_projecting.reset();
        m_flying.reset();
        qortest::FollowingViewTest::TearDown();
    }
    qor::IMapView& Api() { return *m_view; }
    // Dereferenced without a check, also on a view that is not valid: the preferences exist before
    // the attachment, and references taken then stay in use after it.
    qor::IMapViewPreferences& Preferences() { return *Api().Preferences(); }
    qor::IFollowPositionPreferences& Follow() { return *Preferences().GetFollowPositionPreferences(); }
    // Reaches past the interface to the engine's own state, for values the tests plant or check
    // directly.
    qorImpl::CMapView::TRenderState& State() { return *m_view->GetRenderState(); }

    pz::shared_ptr<FlyingCameraView> m_flying;
    pz::shared_ptr<ProjectingSceneView> m_projecting;
};

TEST_F(MapViewInterface, EachOperationAnswersAsTheEngineViewOnAViewNotValidAndOnAValidOne)
{
    qorImpl::CCoordinates coordinates(10.0, 20.0, 0.0);
    // The rows run top to bottom, twice, on one view. Not valid does not always mean -2: reading
    // the cursor answers -13, the maximum zoom is known without a scene, and both bad slippy
    // levels answer -12 in either state, so the level is judged before the view's validity.
    const struct {
        const char* operation;
        std::function<int(qor::IMapView&)> call;
        int notValid, valid;
    } cases[] = {
        {"set cursor inside", [](qor::IMapView& v) { return v.SetCursorScreenPosition({137, 411}); }, -2, 0},
        {"set cursor outside", [](qor::IMapView& v) { return v.SetCursorScreenPosition({800, 10}); }, -2, -15},
        {"get cursor", [](qor::IMapView& v) { qor::XyType<int> p{}; return v.GetCursorScreenPosition(p); }, -13, 0},
        {"cursor WGS", [](qor::IMapView& v) { qorImpl::CCoordinates c; return v.CursorWgsPosition(c); }, -2, 0},
        {"screen to WGS",
         [](qor::IMapView& v) { qorImpl::CCoordinates c; return v.TransformScreenToWgs(c, {10, 10}); }, -2, 0},
        {"WGS to screen",
         [&](qor::IMapView& v) { qor::XyType<int> p{}; return v.TransformWgsToScreen(p, coordinates); }, -2, 0},
        {"slippy zoom NaN",
         [](qor::IMapView& v) { return v.SetSlippyZoomLevel({0, 0}, std::nan(""), 0); }, -12, -12},
        {"slippy zoom past the scale", [](qor::IMapView& v) { return v.SetSlippyZoomLevel({0, 0}, 24.5, 0); }, -12,
         -12},
        {"max zoom", [](qor::IMapView& v) { return v.MaxZoomLevel(); }, 98, 98},
        // The fixture has no default position tracker.
        {"follow the default tracker",
         [](qor::IMapView& v) { return v.StartFollowingPosition(kNone, {}, -1, nullptr, -1, nullptr, {}); }, -2, -21},
        {"restore following", [](qor::IMapView& v) { return v.RestoreFollowingPosition(kNone, {}, 0); }, -2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(Api()), c.notValid) << c.operation << ", not valid";
    EXPECT_EQ(Api().MaxSlippyZoomLevel(), 24.0);
    AttachDoubles();
    for (const auto& c : cases)
        EXPECT_EQ(c.call(Api()), c.valid) << c.operation << ", valid";
    EXPECT_EQ(Api().MaxSlippyZoomLevel(), 24.0);
}

// The return value alone does not tell whether the camera moved: on a valid view every row answers
// 0, yet only the area starts a flight. The instruction's failure reaches the listener as -15,
// without a start before it, while the route rows leave the listener silent.
TEST_F(MapViewInterface, CentringsAnswerMinus2OnAViewNotValidAndMoveNothingElse0)
{
    const qorImpl::CRectangleGeographicArea area(45.0, 46.0, 8.0, 9.0);
    const qorImpl::CRoute route;
    const qortest::RoutePointerList routes(std::vector<const qor::IRoute*>{});
    const ForeignInstruction instruction;
    const struct {
        const char* centring;
        std::function<int(qor::IMapView&, Progress&)> call;
        // What the flight and the listener show on a valid view.
        Journal flown, heard;
    } cases[] = {
        {"area",
         [&](qor::IMapView& v, Progress& p) { return v.CenterOnArea(area, -1, {0, 0}, kLinear, &p, 1000); },
         {"box flight"},
         {"start", "done 0"}},
        // A route without a live route object has no box to frame.
        {"route", [&](qor::IMapView& v, Progress& p) { return v.CenterOnRoute(route, {0, 0, 0, 0}, kLinear, &p, 1000); },
         {},
         {}},
        {"empty route list",
         [&](qor::IMapView& v, Progress& p) {
             return v.CenterOnRoutes(routes, {0, 0, 0, 0}, kLinear, &p, static_cast<qor::ERouteDisplayMode>(0), 1000);
         },
         {},
         {}},
        {"instruction without a route",
         [&](qor::IMapView& v, Progress& p) {
             return v.CenterOnRouteInstruction(instruction, nullptr, -1, {0, 0}, kLinear, &p, 1000);
         },
         {},
         {"done -15"}},
    };
    for (const auto& c : cases) {
        Progress progress;
        EXPECT_EQ(c.call(Api(), progress), -2) << c.centring;
        // A refused call must not touch the listener either, not even to report the failure.
        EXPECT_TRUE(progress.heard.empty()) << c.centring;
    }
    AttachDoubles();
    for (const auto& c : cases) {
        Progress progress;
        // Drops what the attachment or the previous row left in the journal.
        m_flying->asked.clear();
        EXPECT_EQ(c.call(Api(), progress), 0) << c.centring;
        // Completes the area's flight while progress is still in scope; for the rows that started
        // no flight it does nothing.
        m_flying->Arrive();
        Journal flown;
        // Other requests to the camera may be journalled as well; the comparison is about flights
        // alone.
        for (const std::string& a : m_flying->asked)
            if (a == "box flight")
                flown.push_back(a);
        EXPECT_EQ(flown, c.flown) << c.centring;
        EXPECT_EQ(progress.heard, c.heard) << c.centring;
    }
}

TEST_F(MapViewInterface, CursorAndConversionsRoundTripThroughTheSceneViewsProjections)
{
    AttachDoubles();
    qor::IMapView& api = Api();
    ASSERT_EQ(api.SetCursorScreenPosition({137, 411}), 0);
    // The screen is 800 x 600: its last pixel is inside, the next one on either axis is not.
    const struct {
        int x, y, result;
    } moves[] = {{800, 0, -15}, {0, 600, -15}, {-1, 5, -15}, {5, -1, -15}, {799, 599, 0}, {137, 411, 0}};
    for (const auto& m : moves) {
        EXPECT_EQ(api.SetCursorScreenPosition({m.x, m.y}), m.result) << m.x << "," << m.y;
        // Starts from a position that no row expects, so a getter that answers 0 without writing
        // would show.
        qor::XyType<int> cursor{-7, -7};
        ASSERT_EQ(api.GetCursorScreenPosition(cursor), 0);
        EXPECT_EQ(cursor.x, m.result == 0 ? m.x : 137) << m.x << "," << m.y;
        EXPECT_EQ(cursor.y, m.result == 0 ? m.y : 411) << m.x << "," << m.y;
    }

    qorImpl::CCoordinates at;
    ASSERT_EQ(api.TransformScreenToWgs(at, {137, 411}), 0);
    EXPECT_EQ(at.GetLongitude(), -32.875);
    EXPECT_EQ(at.GetLatitude(), -13.875);
    EXPECT_EQ(at.GetAltitude(), 25.0);
    qor::XyType<int> back{0, 0};
    ASSERT_EQ(api.TransformWgsToScreen(back, at), 0);
    EXPECT_EQ(back.x, 137);
    EXPECT_EQ(back.y, 411);

    qorImpl::CCoordinates underCursor;
    ASSERT_EQ(api.CursorWgsPosition(underCursor), 0);
    EXPECT_EQ(underCursor.GetLongitude(), at.GetLongitude());
    EXPECT_EQ(underCursor.GetLatitude(), at.GetLatitude());
    EXPECT_EQ(underCursor.GetAltitude(), at.GetAltitude());
}

TEST_F(MapViewInterface, ZoomsReachTheCameraAndARunningFlightIsSkipped)
{
    qor::IMapView& api = Api();
    // Asked before the attachment, so the call has to cope without a camera view.
    api.SkipAnimation(true);
    EXPECT_FALSE(api.IsAnimationInProgress());
    AttachDoubles();
    ASSERT_EQ(api.SetCursorScreenPosition({400, 150}), 0);
    m_flying->asked.clear();

    // API levels run to 98, the camera's to 20 and the slippy scale to 24: 49 becomes 49 * 20 / 98
    // = 10 for the camera and reads back as 49 * 24 / 98 = 12. The point is passed on as a share
    // of the 800 x 600 screen: 200 / 800 and 150 / 600 are both 0.25.
    ASSERT_EQ(api.SetZoomLevel({200, 150}, 49, 0), 0);
    EXPECT_EQ(api.GetZoomLevel(), 49);
    EXPECT_EQ(api.GetSlippyZoomLevel(), 12.0);
    // The slippy scale's 18.5 is API level 76; without a point the zoom turns about the cursor.
    ASSERT_EQ(api.SetSlippyZoomLevel({0, 0}, 18.5, 1000), 0);
    EXPECT_EQ(api.GetZoomLevel(), 76);
    // Going through whole API levels costs up to half a step. 18.5 * 98 / 24 is about 75.54,
    // rounded to 76, which reads back as about 18.61; half a step is 12 / 98, about 0.122.
    EXPECT_NEAR(api.GetSlippyZoomLevel(), 18.5, 24.0 / 98.0 / 2.0);
    EXPECT_EQ(m_flying->asked, (Journal{"zoom 10 at 0.25,0.25 0", "zoom " + qortest::Num(76.f * 20.f / 98.f) +
                                                                      " at 0.5,0.25 1000"}));

    const qorImpl::CRectangleGeographicArea area(45.0, 46.0, 8.0, 9.0);
    Progress progress;
    ASSERT_EQ(api.CenterOnArea(area, -1, {0, 0}, kLinear, &progress, 2000), 0);
    EXPECT_TRUE(api.IsAnimationInProgress());
    m_flying->asked.clear();
    // Jumping to the end completes the flight rather than cancelling it, so the listener hears
    // done 0 as if the camera had arrived by itself.
    api.SkipAnimation(true);
    EXPECT_EQ(m_flying->asked, Journal{"skip to the end"});
    EXPECT_FALSE(api.IsAnimationInProgress());
    EXPECT_EQ(progress.heard, (Journal{"start", "done 0"}));
}

TEST_F(MapViewInterface, FollowingStartsStopsAndIsRestoredThroughTheInterface)
{
    AttachDoubles();
    qor::IMapView& api = Api();
    qortest::PlacedTracker tracker;
    ASSERT_EQ(api.StartFollowingPosition(kNone, {}, -1, nullptr, -1, &tracker, {}), 0);
    ASSERT_EQ(m_sphereCamera->flights.size(), 1u);
    EXPECT_EQ(m_sphereCamera->flights[0].target, tracker.GetSphereObject().get());
    EXPECT_TRUE(api.IsFollowingPosition(true)) << "flying to the tracker";
    EXPECT_FALSE(api.IsFollowingPosition(false)) << "the camera has not reached the tracker yet";
    // Stands for the arrival at the tracker. From here on, asking to follow the same tracker again
    // is answered with -10 instead of a second flight.
    m_sphereCamera->tracking = true;
    EXPECT_TRUE(api.IsFollowingPosition(false));
    EXPECT_EQ(api.StartFollowingPosition(kNone, {}, -1, nullptr, -1, &tracker, {}), -10);

    m_flying->asked.clear();
    api.StopFollowingPosition(false);
    EXPECT_EQ(State().m_trackedObject, nullptr);
    EXPECT_EQ(m_flying->asked, Journal{"skip to the end"}) << "the flight to the tracker ends where it was going";

    Follow().SetFollowPositionZoomLevel(30, 0);
    EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), 30);
    // Both planted values, zoom 30 and angle 20, differ from the defaults -1 and 56, so the checks
    // below can tell a reset from values that were left alone.
    State().m_followViewAngle = 20.0;
    EXPECT_EQ(api.RestoreFollowingPosition(kNone, {}, 0), 0);
    EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), -1) << "the follow preferences are reset";
    EXPECT_EQ(State().m_followViewAngle, 56.0);
}

TEST_F(MapViewInterface, PreferencesStoreAndReadBackWhatTheEngineViewKeeps)
{
    qor::IMapViewPreferences& preferences = Preferences();
    qor::IFollowPositionPreferences& follow = Follow();
    // Not valid: the gestures have no scene view to reach and nothing to wait behind.
    EXPECT_EQ(preferences.SetTouchGesturesStates(kPan), -2);
    EXPECT_EQ(preferences.EnableTouchGestures(kPan, true), -2);
    EXPECT_EQ(preferences.GetTouchGesturesStates(), 0);
    EXPECT_FLOAT_EQ(follow.GetCameraFocus().x, 0.5f);
    EXPECT_FLOAT_EQ(follow.GetCameraFocus().y, 0.75f);
    preferences.SetRotationAngle(12.5);
    EXPECT_EQ(preferences.GetRotationAngle(), 12.5) << "kept for the attachment";

    qortest::PreferencesSceneView& scene = AttachDoubles();
    EXPECT_EQ(preferences.GetMinViewAngle(), 0.0);
    EXPECT_EQ(preferences.GetMaxViewAngle(), 90.0);
    scene.asked.clear();
    // The scene is asked for the same unclamped angle in radians, 120 * pi / 180 or about 2.094,
    // about the screen centre (400, 300).
    preferences.SetViewAngle(120.0, false);
    EXPECT_EQ(preferences.GetViewAngle(), 120.0) << "stored past the maximum";
    EXPECT_EQ(scene.asked, Journal{"tilt 400,300 " + qortest::Num(120.0 * M_PI / 180.0) + " 0 e0"});

    // The valid view reads the heading of its camera, turned in whole degrees.
    preferences.SetRotationAngle(30.4);
    EXPECT_EQ(preferences.GetRotationAngle(), 30.0);

    // The rows build on each other: 0x2000 | 0x20000 gives 0x22000, adding 0x40000 gives 0x62000,
    // and removing 0x2000 leaves 0x60000. A replacing row sets the whole mask and does not use its
    // enable value.
    const struct {
        int gestures;
        bool enable;
        bool replace;
        int states;
    } gestures[] = {{kPan | kPinch, true, true, 0x22000}, {kRotate, true, false, 0x62000}, {kPan, false, false, 0x60000}};
    for (const auto& g : gestures) {
        const int result = g.replace ? preferences.SetTouchGesturesStates(g.gestures)
                                     : preferences.EnableTouchGestures(g.gestures, g.enable);
        EXPECT_EQ(result, 0) << g.gestures;
        EXPECT_EQ(preferences.GetTouchGesturesStates(), g.states) << g.gestures;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each axis accepts 0 up to but not including 1, and NaN is refused like a value out of range.
    // The last row is an accepted one because its values are read back after the loop.
    const struct {
        float x, y;
        int result;
    } focus[] = {{0.f, 0.f, 0}, {0.99f, 0.5f, 0}, {1.f, 0.5f, -15}, {0.5f, -0.01f, -15}, {nan, 0.5f, -15}, {0.2f, 0.3f, 0}};
    for (const auto& f : focus)
        EXPECT_EQ(follow.SetCameraFocus({f.x, f.y}), f.result) << f.x << "," << f.y;
    EXPECT_FLOAT_EQ(follow.GetCameraFocus().x, 0.2f);
    EXPECT_FLOAT_EQ(follow.GetCameraFocus().y, 0.3f);

    // Off the scale the follow zoom becomes the default level 88.
    const std::pair<int, int> zooms[] = {{40, 40}, {0, 0}, {98, 88}, {-3, 88}};
    for (const auto& z : zooms) {
        follow.SetFollowPositionZoomLevel(z.first, 0);
        EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), z.second) << z.first;
    }
}

} // namespace mapview_interface_test

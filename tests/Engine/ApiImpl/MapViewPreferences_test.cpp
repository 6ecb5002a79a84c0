// The preferences of a map view: stored first, then handed to the scene view once it can draw.
#include "support/FollowingViewDoubles.h"
#include <API/MapViewExtensions.h>
#include <API/MapViewPreferences.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/SDK/SDKInternal.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mapview_preferences_test {

using qortest::Journal;
using qortest::PreferencesSceneView;
using Limits = std::pair<double, double>;

// Stands in for the traffic overlay and records when it is put on a map view or taken off, without
// drawing anything. It keeps a reference to the journal, which must outlive it.
class OverlayJournal : public CTrafficManager {
public:
    explicit OverlayJournal(Journal& journal) : m_journal(journal) {}
    void AddToMapView(qorImpl::CMapView*) override { m_journal.push_back("overlay on"); }
    void RemoveFromMapView(qorImpl::CMapView*) override { m_journal.push_back("overlay off"); }

private:
    Journal& m_journal;
};

// Gives the view the journalling overlay whenever it asks for the traffic overlay. The same object
// is returned each time, so adding and removing end up in one journal.
class JournalTraffic : public qorImpl::CTraffic {
public:
    explicit JournalTraffic(Journal& journal) : m_overlay(pz::make_shared<OverlayJournal>(journal)) {}
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_overlay; }

private:
    pz::shared_ptr<CTrafficManager> m_overlay;
};

class MapViewPreferences : public qortest::FollowingViewTest {
protected:
    void TearDown() override
    {
        // The traffic object refers to m_overlay of this fixture, so it is dropped here, before
        // the fixture's members go. The registry may be absent, hence the check.
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_pTraffic.reset();
        qortest::FollowingViewTest::TearDown();
    }
    // The registry takes over the new object and keeps it until TearDown resets it. It has to
    // exist already, so this is called from the test body, after SetUp.
    void UseTraffic() { sdk_internal::TCollection::Get()->m_pTraffic.reset(new JournalTraffic(m_overlay)); }
    qorImpl::CMapView::TRenderState& State() { return *m_view->GetRenderState(); }
    Journal m_overlay;
};

// Bit 1 says that the style has a traffic layer, bit 2 that the application wants it. The overlay
// is on only at 3, and it is touched only when a call enters or leaves that value.
TEST_F(MapViewPreferences, TrafficIsShownExactlyWhileTheStyleHasItAndTheApplicationWantsIt)
{
    UseTraffic();
    AttachDoubles();
    // Bits start at 2 (wanted) without a style layer.
    const struct {
        unsigned bits;
        bool on;
        unsigned after;
        Journal overlay;
    } steps[] = {
        {1, true, 3, {"overlay on"}}, {2, true, 3, {}},           {2, false, 1, {"overlay off"}},
        {2, false, 1, {}},            {2, true, 3, {"overlay on"}}, {1, false, 2, {"overlay off"}},
    };
    for (const auto& s : steps) {
        // Cleared before each step, so a step that changes no bit has to leave the journal empty.
        // Setting bit 2 again at 3, or clearing it again at 1, must not reach the overlay a second
        // time.
        m_overlay.clear();
        m_view->SetTrafficLayerVisibility(s.bits, s.on);
        EXPECT_EQ(m_view->GetTrafficLayerVisibility(), s.after) << s.bits << s.on;
        EXPECT_EQ(m_view->GetTrafficVisibility(), s.after == 3) << s.bits << s.on;
        EXPECT_EQ(m_overlay, s.overlay) << s.bits << s.on;
    }
}

// The result depends on the bits left after the call: from 3, hiding leaves 1 and answers 0; from
// 2 it leaves 0 and answers -11. Showing sets bit 2 and so answers 0 from each start value here.
TEST_F(MapViewPreferences, SetTrafficVisibilityAnswersMinus11OnlyWhenNoTrafficBitIsLeft)
{
    AttachDoubles();
    const struct {
        unsigned before;
        bool visible;
        int result;
        unsigned after;
    } cases[] = {{0, true, 0, 2}, {1, true, 0, 3}, {3, false, 0, 1}, {2, false, -11, 0}, {0, false, -11, 0}};
    for (const auto& c : cases) {
        // The bits are written straight into the state, so every case begins from its own value
        // and not from what the case before left.
        State().m_trafficVisibility = c.before;
        EXPECT_EQ(m_view->SetTrafficVisibility(c.visible), c.result) << c.before << c.visible;
        EXPECT_EQ(m_view->GetTrafficLayerVisibility(), c.after) << c.before << c.visible;
    }
}

// Value 1 hides both layers, while 0, 2 and 3 show them, with 2 and 3 also choosing the 2D or 3D
// form. The 7 is outside the table: it reads back but asks nothing of the scene view.
TEST_F(MapViewPreferences, BuildingsFollowTheTableAndOtherValuesAreOnlyStored)
{
    PreferencesSceneView& scene = AttachDoubles();
    const struct {
        int value;
        Journal asked;
    } cases[] = {
        {0, {"show 7", "show 9"}},
        {1, {"hide 7", "hide 9"}},
        {2, {"show 7", "show 9", "2D buildings"}},
        {3, {"show 7", "show 9", "3D buildings"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        scene.asked.clear();
        m_view->SetBuildingsVisibility(static_cast<qor::EBuildingsVisibility>(c.value));
        Journal asked;
        // Update and redraw requests are left out, as the table is only about which layers and
        // forms are asked for.
        for (const std::string& a : scene.asked)
            if (a != "force update" && a != "force redraw")
                asked.push_back(a);
        EXPECT_EQ(asked, c.asked) << c.value;
        EXPECT_EQ(int(m_view->GetBuildingsVisibility()), c.value);
    }
}

TEST_F(MapViewPreferences, TouchLimitsAreClampedAndStoredLowFirst)
{
    const double most = std::numeric_limits<double>::max();
    // -200 is clamped to -180 and then the pair is put in order, so {30, -200} reads back as
    // (-180, 30). The next call clamps at the other end, 190 to 180.
    m_view->SetTouchHandlerHorizontalAngleLimits({30, -200});
    EXPECT_EQ(m_view->GetTouchHandlerHorizontalAngleLimits(), Limits(-180, 30));
    m_view->SetTouchHandlerHorizontalAngleLimits({190, 10});
    EXPECT_EQ(m_view->GetTouchHandlerHorizontalAngleLimits(), Limits(10, 180));
    // The vertical range is 0 to 90, so both ends of {120, -5} are clamped and swapped.
    m_view->SetTouchHandlerVerticalAngleLimits({120, -5});
    EXPECT_EQ(m_view->GetTouchHandlerVerticalAngleLimits(), Limits(0, 90));
    m_view->SetTouchHandlerVerticalAngleLimits({40, 20});
    EXPECT_EQ(m_view->GetTouchHandlerVerticalAngleLimits(), Limits(20, 40));
    // Distances have a floor of 0 but no ceiling below the largest double, which must come back
    // unchanged.
    m_view->SetTouchHandlerDistanceLimits({most, -3});
    EXPECT_EQ(m_view->GetTouchHandlerDistanceLimits(), Limits(0, most));
    // What the camera asks while following is what was stored.
    pz::pair<double, double> asked(0, 0);
    EXPECT_TRUE(m_view->GetCameraTrackingListener()->OnTrackingModeRequest(ICameraTrackingObserver::ePitchLimits, asked));
    EXPECT_EQ(asked.first, 20.0);
    EXPECT_EQ(asked.second, 40.0);
}

// A focus coordinate must be at least 0 and below 1: 0.99 passes, while 1.0 and -0.01 answer -15.
// One bad coordinate refuses the pair.
TEST_F(MapViewPreferences, CameraFocusAndQualityLevelRefuseValuesOffTheirRange)
{
    PreferencesSceneView& scene = AttachDoubles();
    const struct {
        float x, y;
        int result;
    } focus[] = {{0.f, 0.f, 0}, {0.99f, 0.5f, 0}, {1.f, 0.5f, -15}, {0.5f, -0.01f, -15}, {0.2f, 0.3f, 0}};
    for (const auto& f : focus)
        EXPECT_EQ(m_view->SetCameraFocus({f.x, f.y}), f.result) << f.x << "," << f.y;
    // The refused pairs come before the last accepted one, and 0.2, 0.3 is what remains stored.
    EXPECT_FLOAT_EQ(m_view->GetCameraFocus().x, 0.2f);
    EXPECT_FLOAT_EQ(m_view->GetCameraFocus().y, 0.3f);
    EXPECT_TRUE(m_cameraView->asked.empty()) << "not following: the camera view keeps its focus";
    // While the camera tracks, the same setter also passes the focus on to the camera view as a
    // screen position.
    m_sphereCamera->tracking = true;
    EXPECT_EQ(m_view->SetCameraFocus({0.25f, 0.5f}), 0);
    EXPECT_EQ(m_cameraView->asked, Journal{"screen pos 0.25,0.5"});

    for (int level : {-1, 3})
        EXPECT_EQ(m_view->SetMapDetailsQualityLevel(level), -15) << level;
    // The refused levels -1 and 3 left the level at 2. Only the accepted 0 reaches the scene view,
    // as three requests in a fixed order.
    EXPECT_EQ(m_view->GetMapDetailsQualityLevel(), 2);
    scene.asked.clear();
    EXPECT_EQ(m_view->SetMapDetailsQualityLevel(0), 0);
    EXPECT_EQ(m_view->GetMapDetailsQualityLevel(), 0);
    EXPECT_EQ(scene.asked, (Journal{"culler 0", "fov 0", "force update"}));
}

TEST_F(MapViewPreferences, FocusViewportMustLieInsideTheViewAndCarriesTheCursor)
{
    PreferencesSceneView& scene = AttachDoubles();
    // Points into the render state, so the cursor can be placed by hand and each viewport change
    // seen to move it.
    int* cursor = State().m_cursorPos;
    cursor[0] = 400, cursor[1] = 300;
    EXPECT_EQ(m_view->SetFocusViewport({-1, 0, 100, 100}), -15);
    // The view is 800 x 600, so 700 + 101 = 801 is one pixel too wide and 500 + 101 = 601 below
    // one too high.
    EXPECT_EQ(m_view->SetFocusViewport({700, 0, 101, 100}), -15);
    EXPECT_EQ(m_view->SetFocusViewport({0, 500, 100, 101}), -15);
    // Ends past the largest int must not wrap round into the view.
    EXPECT_EQ(m_view->SetFocusViewport({700, 0, std::numeric_limits<int>::max(), 100}), -15);
    EXPECT_EQ(m_view->SetFocusViewport({0, 10, 100, std::numeric_limits<int>::max()}), -15);
    // A refused viewport must leave everything alone: no request to the scene view and the cursor
    // where it was.
    EXPECT_TRUE(scene.asked.empty());
    EXPECT_EQ(cursor[0], 400);

    // From the whole 800 x 600 view to (100, 100, 200, 300): (400 - 0) * 200 / 800 + 100.
    ASSERT_EQ(m_view->SetFocusViewport({100, 100, 200, 300}), 0);
    EXPECT_EQ(cursor[0], 200);
    // By the same rule as for x: (300 - 0) * 300 / 600 + 100 = 250.
    EXPECT_EQ(cursor[1], 250);
    // The scene view gets edges instead of sizes: right is 100 + 200 = 300 and bottom is 100 + 300
    // = 400.
    EXPECT_EQ(scene.asked, Journal{"focus 100,100,300,400"});
    EXPECT_EQ(m_view->GetFocusViewport().width, 200);
    // Rounding half away from zero: (101 - 100) * 800 / 200 = 4 exactly, (99 - 100) * 600 / 300 = -2.
    cursor[0] = 101, cursor[1] = 99;
    // The cursor is scaled from the previous viewport, (100, 100, 200, 300), to the whole view. It
    // lay one pixel outside at the top, so it ends at -2: the result is not clamped into the view.
    ASSERT_EQ(m_view->SetFocusViewport({0, 0, 0, 0}), 0);
    EXPECT_EQ(cursor[0], 4);
    EXPECT_EQ(cursor[1], -2);
    EXPECT_EQ(m_view->GetFocusViewport().width, 800) << "all zero is the whole view";
    cursor[0] = 1, cursor[1] = 1;
    ASSERT_EQ(m_view->SetFocusViewport({0, 0, 3, 7}), 0);
    EXPECT_EQ(cursor[0], 0) << "1 * 3 / 800 rounds to 0";
    EXPECT_EQ(cursor[1], 0);
    // A zero width with a height of 7 is accepted and is not taken as the whole view, since only
    // all four zeros mean that.
    ASSERT_EQ(m_view->SetFocusViewport({0, 0, 0, 7}), 0);
    // A previous width of 0 has nothing to scale by: x stays.
    cursor[0] = 5, cursor[1] = 7;
    ASSERT_EQ(m_view->SetFocusViewport({10, 10, 100, 14}), 0);
    EXPECT_EQ(cursor[0], 5);
    // The previous height was 7, so y still scales: (7 - 0) * 14 / 7 + 10 = 24.
    EXPECT_EQ(cursor[1], 24);
}

// 120 is beyond the maximum of 90 that the view reports, yet it is stored and passed to the scene
// view unclamped.
TEST_F(MapViewPreferences, ViewAngleIsStoredAsGivenAndTiltsAboutTheCentre)
{
    PreferencesSceneView& scene = AttachDoubles();
    m_view->SetViewAngle(120.0, true);
    EXPECT_EQ(m_view->GetViewAngle(), 120.0);
    m_view->SetViewAngle(30.0, false);
    ASSERT_EQ(scene.asked.size(), 2u);
    // The tilt is asked in radians about (400, 300), the middle of the 800 x 600 view. The flag of
    // SetViewAngle decides the number after the angle: 750 when true and 0 when false.
    EXPECT_EQ(scene.asked[0], "tilt 400,300 " + qortest::Num(120.0 * M_PI / 180.0) + " 750 e0");
    EXPECT_EQ(scene.asked[1], "tilt 400,300 " + qortest::Num(30.0 * M_PI / 180.0) + " 0 e0");
    EXPECT_EQ(m_cameraView->asked, (Journal{"screen pos 0.5,0.5", "screen pos 0.5,0.5"}));
    EXPECT_EQ(m_view->GetMinViewAngle(), 0.0);
    EXPECT_EQ(m_view->GetMaxViewAngle(), 90.0);
}

TEST_F(MapViewPreferences, GesturesAreStoredWhileTheStatesReadComeFromAValidSceneView)
{
    const int pan = 0x2000, pinch = 0x20000;
    // The answer is -2 because there is no scene view yet, but the choice is kept all the same, as
    // the next check shows.
    EXPECT_EQ(m_view->EnableTouchGestures(pan, false), -2) << "nothing to postpone behind";
    EXPECT_FALSE(m_view->IsTouchGestureEnabled(pan));
    EXPECT_TRUE(m_view->IsTouchGestureEnabled(pinch));
    EXPECT_EQ(m_view->GetTouchGesturesStates(), 0) << "not valid";
    // Setting the whole mask differs from switching single gestures: without a scene view it
    // answers -2 and the stored switches stay as they were, pinch on and pan off.
    EXPECT_EQ(m_view->SetTouchGesturesStates(pinch), -2);
    EXPECT_TRUE(m_view->IsTouchGestureEnabled(pinch));
    EXPECT_FALSE(m_view->IsTouchGestureEnabled(pan));

    PreferencesSceneView& scene = AttachDoubles();
    // With a valid view the states come from the scene view double, which answers 77, and not from
    // the switches stored above.
    EXPECT_EQ(m_view->GetTouchGesturesStates(), 77);
    EXPECT_EQ(m_view->EnableTouchGestures(pan, true), 0);
    EXPECT_EQ(m_view->SetTouchGesturesStates(5), 0);
    // 8192 is pan, 0x2000, in decimal.
    EXPECT_EQ(scene.asked, (Journal{"gestures 8192 on", "gesture states 5"}));
}

TEST_F(MapViewPreferences, AllowedZoomLevelsAndFeatureIds)
{
    // The view has not been attached here. The setters refuse with -12 and the getters answer 0.
    EXPECT_EQ(m_view->SetMinimumAllowedZoomLevel(3), -12);
    EXPECT_EQ(m_view->SetMaximumAllowedZoomLevel(50), -12);
    EXPECT_EQ(m_view->GetMinimumAllowedZoomLevel(), 0);
    EXPECT_EQ(m_view->GetMaximumAllowedZoomLevel(), 0);
    for (int id : {20091118, 20091216, 20100113})
        EXPECT_EQ(m_view->GetFeature(id), m_view.get()) << id;
    // Two of these ids lie right beside the lowest and highest accepted ones, so a check by range
    // that is off by one would show.
    for (int id : {0, 20091117, 20100114, -1})
        EXPECT_EQ(m_view->GetFeature(id), nullptr) << id;
}

// Through the API the view hands out the objects it keeps, each feature as its own interface.
TEST_F(MapViewPreferences, TheApiReachesTheViewsOwnObjects)
{
    qor::IMapView& api = *m_view;
    qor::IMapViewPreferences* preferences = api.Preferences();
    ASSERT_NE(preferences, nullptr);
    // Asking twice must give the same object, so a caller may keep the pointer or fetch it again.
    EXPECT_EQ(preferences, api.Preferences());
    EXPECT_EQ(preferences->LandmarkStores(), m_view->LandmarkStores());
    EXPECT_EQ(preferences->RoutesCollection(), m_view->RoutesCollection());
    EXPECT_EQ(preferences->PathCollection(), m_view->PathCollection());
    EXPECT_EQ(preferences->MarkerCollections(), &m_view->MarkerCollections());
    // The view keeps a second set of marker collections for paths. The API must hand out the
    // ordinary one.
    EXPECT_NE(preferences->MarkerCollections(), &m_view->PathMarkerCollections());
    EXPECT_NE(preferences->GetFollowPositionPreferences(), nullptr);

    qor::IMapViewExtensions* extensions = qor::MapViewExtensionsOf(api);
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(extensions, qor::MapViewExtensionsOf(api));
    // The cast picks the interface's own part of the view object. A feature is handed over as an
    // untyped or base pointer in a class with several interfaces, so the address itself has to be
    // the right one.
    EXPECT_EQ(api.GetMapFeature(qor::kMapViewControlsFeature), static_cast<qor::IMapControls*>(m_view.get()));
    EXPECT_EQ(api.GetMapFeature(qor::kMapViewDebugDetailsFeature), static_cast<qor::IMapDebugDetails*>(m_view.get()));
    for (int id : {0, 20091117, 20100114, -1})
        EXPECT_EQ(api.GetMapFeature(id), nullptr) << id;
}

TEST_F(MapViewPreferences, SceneObjectVisibilityIsPendingUntilTheViewIsValid)
{
    qortest::JournalledModel untouched, hidden;
    // An object nobody has made a choice for counts as visible, with or without a scene view.
    EXPECT_TRUE(m_view->IsSceneObjectVisible(untouched));
    m_view->SetSceneObjectVisibility(hidden, false);
    EXPECT_FALSE(m_view->IsSceneObjectVisible(hidden)) << "a choice made while not valid is pending";

    PreferencesSceneView& scene = AttachDoubles();
    EXPECT_TRUE(m_view->IsSceneObjectVisible(untouched)) << "still untouched after attachment";
    // The choice is made again on the valid view, where it goes straight to the scene view and
    // leaves nothing pending.
    m_view->SetSceneObjectVisibility(hidden, false);
    EXPECT_FALSE(m_view->IsSceneObjectVisible(hidden));
    EXPECT_TRUE(State().m_pendingSceneObjectVisibility.empty());
    m_view->SetSceneObjectVisibility(hidden, true);
    EXPECT_TRUE(m_view->IsSceneObjectVisible(hidden));
    // Exactly one request for each of the two calls made while the view was valid.
    EXPECT_EQ(scene.asked, (Journal{"hide node", "show node"}));
}

TEST_F(MapViewPreferences, FollowSettingsReachTheFollowedTrackerOnly)
{
    AttachDoubles();
    qorImpl::CPositionTrackerSceneObject tracker;
    // The tracker keeps its follow settings in a record for each camera, so the record for this
    // camera has to exist before the view can write to it.
    tracker.CreateParameters(CameraId(), true);
    EXPECT_EQ(m_view->GetTimeBeforeTurnPresentation(), 10);
    // Without a followed object the call still succeeds and has only the view's own value to
    // change.
    EXPECT_EQ(m_view->SetTimeBeforeTurnPresentation(4), 0);
    State().m_trackedObject = &tracker;
    EXPECT_EQ(m_view->SetTimeBeforeTurnPresentation(6), 0);
    // The view takes seconds and the tracker keeps milliseconds: 6 * 1000 = 6000.
    EXPECT_EQ(tracker.GetRecord(CameraId())->m_autoZoomTimeToTurn, 6000.0);
    EXPECT_EQ(m_view->GetTimeBeforeTurnPresentation(), 6);

    m_view->SetMapRotationMode(qor::EFollowPositionMapRotationFixed, 30.0, false);
    EXPECT_EQ(m_view->GetMapRotationMode(), std::make_pair(qor::EFollowPositionMapRotationFixed, 30.0));
    EXPECT_FALSE(m_view->IsTrackObjectFollowingMapRotation());
    EXPECT_EQ(tracker.GetMapRotationMode(), qor::EFollowPositionMapRotationFixed);

    // A tracker without an accuracy circle refuses the switch, which stays off.
    EXPECT_EQ(m_view->EnablePositionAccuracyDisplay(true), -11);
    EXPECT_FALSE(m_view->IsPositionAccuracyDisplayEnabled());
    // Another followed object keeps the switch for the next tracker.
    qortest::JournalledModel model;
    State().m_trackedObject = &model;
    EXPECT_EQ(m_view->EnablePositionAccuracyDisplay(true), 0);
    EXPECT_TRUE(m_view->IsPositionAccuracyDisplayEnabled());
    m_view->SetMapRotationMode(qor::EFollowPositionMapRotationCompass, 5.0, true);
    // The followed object is now a model that is no position tracker, so the compass mode must not
    // reach the tracker followed before, which keeps Fixed.
    EXPECT_EQ(tracker.GetMapRotationMode(), qor::EFollowPositionMapRotationFixed);
    // Both the tracker and the model are locals of this test, so the view must let go of them
    // before they are destroyed.
    State().m_trackedObject = nullptr;
}

TEST_F(MapViewPreferences, CursorSwitchesRedrawOnlyOnAChangeOfAValidView)
{
    // Before attachment the switch is simply stored, which makes the same call on the valid view
    // below a call without a change.
    m_view->EnableCursor(false);
    EXPECT_FALSE(m_view->IsCursorEnabled());
    PreferencesSceneView& scene = AttachDoubles();
    scene.asked.clear();
    m_view->EnableCursor(false);
    EXPECT_TRUE(scene.asked.empty());
    m_view->EnableCursor(true);
    m_view->EnableCursorRender(false);
    m_view->EnableCursorRender(false);
    EXPECT_FALSE(m_view->IsCursorRenderEnabled());
    // Two of the three calls changed something: the cursor going on and its rendering going off.
    // Repeating the latter asks for nothing.
    EXPECT_EQ(scene.asked.size(), 2u);
}

TEST_F(MapViewPreferences, PostponedPreferencesReachTheSceneViewOnceItDraws)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    // The screen stands on the delayed host, so after Attach the view is not valid yet and its
    // settings have to wait for the first Render.
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    State().m_trafficVisibility = 1;
    // 0 means accepted, not done: the call is queued for later and bit 2 is still clear on the
    // next line.
    EXPECT_EQ(m_view->SetTrafficVisibility(true), 0);
    EXPECT_EQ(m_view->GetTrafficLayerVisibility(), 1u) << "the bits change when the repetition runs";
    EXPECT_EQ(m_view->SetMapDetailsQualityLevel(1), 0);
    // The quality level, unlike the traffic bits, reads back at once, before the scene view can
    // draw.
    EXPECT_EQ(m_view->GetMapDetailsQualityLevel(), 1);
    auto model = std::make_unique<qortest::JournalledModel>();
    m_view->SetSceneObjectVisibility(*model, false);
    // The pending choice already decides what is read, although no scene view has been told about
    // it.
    EXPECT_FALSE(m_view->IsSceneObjectVisible(*model));
    // The first render makes the view valid and lets the waiting calls run, so the traffic bits go
    // from 1 to 3 and the pending visibility is used up.
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    EXPECT_EQ(m_view->GetTrafficLayerVisibility(), 3u);
    EXPECT_TRUE(m_view->GetRenderState()->m_pendingSceneObjectVisibility.empty()) << "the queued choice ran";
}

} // namespace mapview_preferences_test

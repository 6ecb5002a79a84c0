// The map view on a screen: the area it accepts, attaching at once or on the render thread,
// InitMapView's steps and failures, the camera kept across a detach, and the frame steps with the
// cross-fade and the listeners' notices.
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/MapViewFixture.h"
#include "support/RecordingSceneObject.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <Sphere/C3DCameraView.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/Platform.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/IViewListener.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewArea_test {

namespace {

using Heard = qortest::Heard;
using RecordingListener = qortest::RecordingMapViewListener;
using StyledView = qortest::StyledMapView;
using MapViewArea = qortest::MapViewTest;

TEST_F(MapViewArea, AreaOutsideTheScreenIsRefused)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    const struct {
        qor::RectType<float> area;
        int result;
    } cases[] = {
        {{1.f, 0.f, 0.f, 1.f}, -15},      // x = 1
        {{-0.1f, 0.f, 0.5f, 1.f}, -15},   // x below 0
        {{0.f, 1.f, 1.f, 0.f}, -15},      // y = 1
        {{0.5f, 0.f, -0.5f, 1.f}, -15},   // x + width = 0 ... here at 0
        {{0.f, 0.f, 0.f, 1.f}, -15},      // empty width
        {{0.f, 0.f, 1.f, 1.01f}, -15},    // beyond the bottom
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0},    // ends exactly at 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Attach(*screen, c.area), c.result) << c.area.x << "," << c.area.y << "," << c.area.width << ","
                                                    << c.area.height;
    }
    EXPECT_TRUE(m_view->IsValid());
}

TEST_F(MapViewArea, SameScreenAndAreaIsUnchangedAnotherScreenReattaches)
{
    qorImpl::CScreen* first = MakeScreen(m_host);
    qorImpl::CScreen* second = MakeScreen(m_otherHost);
    const qor::RectType<float> area{0.f, 0.f, 0.5f, 1.f};
    ASSERT_EQ(Attach(*first, area), 0);
    const unsigned int firstId = m_view->ViewId();
    m_listener.heard.clear();
    EXPECT_EQ(Attach(*first, area), -35);
    EXPECT_TRUE(m_listener.heard.empty());
    EXPECT_EQ(m_view->GetScreen(), first);
    EXPECT_EQ(firstId, m_view->ViewId());

    EXPECT_EQ(Attach(*second, area), 0);
    EXPECT_EQ(m_view->GetScreen(), second);
    EXPECT_TRUE(m_view->IsValid());
    EXPECT_EQ(m_listener.heard, (Heard{"app:ready", "app:resized 0,0,400,600"}));
}

TEST_F(MapViewArea, AttachStepsCursorCurrentViewAndNoticesInOrder)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    auto hook = std::make_shared<RecordingListener>("hook");
    m_view->SetHookListener(hook);
    ASSERT_EQ(Attach(*screen, {0.25f, 0.f, 0.5f, 0.5f}), 0);
    // The viewport is 200, 300, 400, 300 bottom-up: the cursor at its centre.
    const qorImpl::CMapView::TRenderState* state = m_view->GetRenderState();
    EXPECT_EQ(state->m_cursorPos[0], 200 + 200);
    EXPECT_EQ(state->m_cursorPos[1], 300 + 150);
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), m_view.get());
    EXPECT_EQ(m_listener.heard, (Heard{"app:ready", "app:resized 200,300,400,300"}));
    EXPECT_EQ(hook->heard, (Heard{"hook:ready", "hook:resized 200,300,400,300"}));
    // The scene view finds its owner and its listener.
    ASSERT_NE(m_view->View(), nullptr);
    EXPECT_EQ(m_view->View()->GetCustomData(), static_cast<qorImpl::CCanvas*>(m_view.get()));
    EXPECT_NE(m_view->View()->GetListener(), nullptr);
}

TEST_F(MapViewArea, OddViewportCentreRoundsDownByShift)
{
    m_host.viewportRect = {0, 0, 801, 601};
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_EQ(m_view->GetRenderState()->m_cursorPos[0], 400);
    EXPECT_EQ(m_view->GetRenderState()->m_cursorPos[1], 300);
}

// A resize re-runs the attach steps without a new scene view and drops the old focus viewport.
TEST_F(MapViewArea, ResizeClearsTheFocusViewport)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    pz::shared_ptr<C3DCameraView> cameraView = m_view->View()->GetCameraView();
    ASSERT_TRUE(cameraView);
    cameraView->SetFocusViewport(pz::Envelope<int>(10, 20, 300, 400, false));
    m_view->SetFocusViewport({10, 20, 300, 400});
    const unsigned int viewId = m_view->ViewId();
    m_listener.heard.clear();
    m_view->ScreenResized();
    const pz::Envelope<int> focus = cameraView->GetFocusViewport();
    EXPECT_EQ(focus.left | focus.top | focus.right | focus.bottom, 0);
    // Centrings frame the whole view again.
    EXPECT_EQ(m_view->GetFocusViewport(), (qor::RectType<int>{0, 0, 800, 600}));
    EXPECT_EQ(m_view->ViewId(), viewId);
    EXPECT_EQ(m_listener.heard, (Heard{"app:resized 0,0,800,600"}));
}

// While the camera follows an object, a resize puts the object back at the view's follow position;
// otherwise the camera view's screen position is left as it is.
TEST_F(MapViewArea, ResizeWhileFollowingRestoresTheFollowScreenPosition)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    pz::shared_ptr<C3DCameraView> cameraView = m_view->View()->GetCameraView();
    ASSERT_TRUE(cameraView);
    m_view->GetRenderState()->m_followScreenPos = pz::Vec2<double>(0.25, 0.8);
    for (const bool following : {false, true}) {
        if (following)
            m_camera->GetSphereCamera()->SetTrackingMode(nullptr);
        ASSERT_EQ(m_camera->GetSphereCamera()->IsTrackingMode(true), following);
        ASSERT_TRUE(cameraView->Set2DScreenPos(pz::Vec2<double>(0.5, 0.4), false));
        m_view->ScreenResized();
        pz::Vec2<double> at;
        pz::Vec2<int> size;
        cameraView->Get2DScreenPos(at, size);
        EXPECT_EQ(at.x, following ? 0.25 : 0.5) << "following " << following;
        EXPECT_EQ(at.y, following ? 0.8 : 0.4) << "following " << following;
    }
}

// A creation that fails leaves no scene view: the view is not valid and not current.
TEST_F(MapViewArea, FailedInitMapViewLeavesNoViewBehind)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    qorImpl::CCamera noEngineCamera{pz::shared_ptr<::ICamera>()};
    const size_t viewsBefore = m_core->GetScreen(screen->GetScreenId()).first->GetViews().size();
    EXPECT_EQ(m_view->AttachRenderingArea(*screen, noEngineCamera, {0.f, 0.f, 1.f, 1.f}), -1);
    EXPECT_FALSE(m_view->IsValid());
    EXPECT_EQ(m_view->View(), nullptr);
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), nullptr);
    EXPECT_EQ(m_core->GetScreen(screen->GetScreenId()).first->GetViews().size(), viewsBefore);
    EXPECT_TRUE(m_listener.heard.empty());
    // A later attach with a real camera still works.
    EXPECT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_TRUE(m_view->IsValid());
}

TEST_F(MapViewArea, ScreenWithoutEngineScreenAnswersMinusOneAndStaysInvalid)
{
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost); // registers only at its first Render
    m_delayedHost.delayed = false;
    EXPECT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), -1);
    EXPECT_FALSE(m_view->IsValid());
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), nullptr);
}

// While the host wants delayed initialisation the attach waits for the render thread, keeps the
// camera alive and has run before the frame's first step.
TEST_F(MapViewArea, DeferredAttachRunsBeforeTheNextFrame)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    EXPECT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_FALSE(m_view->IsValid());
    EXPECT_TRUE(m_listener.heard.empty());
    std::weak_ptr<qorImpl::CCamera> camera = m_camera;
    m_camera.reset(); // the queued attach holds it
    EXPECT_FALSE(camera.expired());
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_TRUE(camera.expired());
    EXPECT_TRUE(m_view->IsValid());
    ASSERT_GE(m_listener.heard.size(), 3u);
    EXPECT_EQ(m_listener.heard[0], "app:ready");
    EXPECT_EQ(m_listener.heard[2], "app:prepare");
}

// A camera the application made through the SDK (released by its handle right after the call)
// waits for the render thread as well.
TEST_F(MapViewArea, DeferredAttachTakesAProducedCamera)
{
    // Releases delete only while an SDK object exists.
    struct ScopedSdk {
        qorImpl::CSdk sdk;
        ScopedSdk() { qor::SDKPtr = &sdk; }
        ~ScopedSdk() { qor::SDKPtr = nullptr; }
    } sdk;
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    const qorImpl::CScene::TProduced scene = qorImpl::CScene::Produce(false);
    ASSERT_EQ(scene.second, 0);
    const qorImpl::CCamera::TProduced camera = qorImpl::CCamera::Produce(*scene.first);
    ASSERT_EQ(camera.second, 0);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    EXPECT_EQ(m_view->AttachRenderingArea(*screen, *camera.first, {0.f, 0.f, 1.f, 1.f}), 0);
    std::weak_ptr<qorImpl::CCamera> held = camera.first->weak_from_this();
    camera.first->Release();
    EXPECT_FALSE(held.expired()) << "the queued attach holds it";
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_TRUE(m_view->IsValid());
    EXPECT_TRUE(held.expired());
    // The fixture's view ignores the handle's release and stays the fixture's to delete; freed
    // first, it would leave the handle a dangling object to release.
    handle.reset();
    const unsigned int sceneId = scene.first->GetId();
    m_view.reset();
    scene.first->Release();
    EXPECT_EQ(m_core->GetScene(sceneId).second, -1) << "the deleted view took its scene view off the screen";
}

TEST_F(MapViewArea, FirstAttachPlacesTheDefaultCameraAtTheSavedState)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    pz::shared_ptr<::ICamera> camera = m_camera->GetSphereCamera();
    const pz::Vec2<double> lonLat = camera->GetLonLatDeg(false);
    EXPECT_NEAR(lonLat.x, 9.15924875, 1e-6);
    EXPECT_NEAR(lonLat.y, 46.0895140625, 1e-6);
}

TEST_F(MapViewArea, ReattachRestoresWhatTheDetachSaved)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    pz::shared_ptr<::ICamera> moved = m_camera->GetSphereCamera();
    Cartographic elsewhere;
    Cartographic::fromLongitudeLatitudeDegreesAltMeters(pz::Vec3<double>(2.35, 48.85, 5000.0), elsewhere);
    moved->SetCameraPosition(elsewhere);
    m_view->DetachRenderingArea();
    EXPECT_FALSE(m_view->IsValid());
    const qorImpl::CMapView::TRenderState* state = m_view->GetRenderState();
    EXPECT_NEAR(state->m_savedLonLat[0], 2.35, 1e-6);
    EXPECT_NEAR(state->m_savedLonLat[1], 48.85, 1e-6);

    // A new camera at the default position takes the saved place.
    m_camera = MakeCamera();
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    const pz::Vec2<double> lonLat = m_camera->GetSphereCamera()->GetLonLatDeg(false);
    EXPECT_NEAR(lonLat.x, 2.35, 1e-6);
    EXPECT_NEAR(lonLat.y, 48.85, 1e-6);
}

TEST(MapViewSavedZoom, SceneZoomOfTheSavedApiZoom)
{
    const struct {
        int saved;
        float scene;
    } cases[] = {{0, 0.f}, {30, 30 * 20 / 98.f}, {98, 20.f}, {99, -1.f}, {-1, -1.f}, {-30, -1.f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(qorImpl::CMapView::SceneZoomOfSaved(c.saved), c.scene) << c.saved;
}

TEST_F(MapViewArea, CrossFadeRampsOpacityAndEndsAfterSixtyFrames)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    pz::shared_ptr<::IScreen> controller = m_view->Controller();
    ::IScreen::TViewRecord fading = controller->CreateView(0.f, 0.f, 1.f, 1.f, 0);
    ASSERT_TRUE(fading.first);
    // Only the controller holds the temporary view, so that it can delete it.
    IView* temporary = fading.first.get();
    fading.first.reset();
    qorImpl::CMapView::TRenderState* state = m_view->GetRenderState();
    state->m_transitionViewId = fading.second;
    state->m_transitionFrames = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        m_view->BeginRenderFrame();
        EXPECT_FLOAT_EQ(temporary->GetOpacity(), static_cast<float>(1.0 - frame / 60.0)) << frame;
        m_view->EndRenderFrame();
        if (frame < 60) {
            ASSERT_EQ(state->m_transitionViewId, fading.second) << frame;
        }
    }
    EXPECT_EQ(state->m_transitionViewId, 0);
    EXPECT_FALSE(controller->GetView(static_cast<unsigned int>(fading.second)).first);
}

TEST_F(MapViewArea, FrameNoticesAndTheDefaultStyleWhileNoneIsSet)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    auto hook = std::make_shared<RecordingListener>("hook");
    m_view->SetHookListener(hook);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    m_listener.heard.clear();
    hook->heard.clear();
    m_view->BeginRenderFrame();
    m_view->EndRenderFrame();
    m_view->cameraMoving = true;
    m_view->BeginRenderFrame();
    m_view->EndRenderFrame();
    // No data provider controller: nothing is loading.
    EXPECT_EQ(m_listener.heard, (Heard{"app:prepare", "app:rendered 0,0", "app:prepare", "app:rendered 0,1"}));
    EXPECT_EQ(hook->heard, (Heard{"hook:prepare", "hook:rendered 0,0", "hook:prepare", "hook:rendered 0,1"}));
    EXPECT_EQ(m_view->GetRenderState()->m_frameBegun, 1);
    m_view->DetachRenderingArea();
    EXPECT_EQ(m_view->GetRenderState()->m_frameBegun, 0);
}

// A provider still waiting for data makes the frame report data incomplete; once it has all,
// the frame reports complete.
TEST_F(MapViewArea, FrameReportsDataStillLoading)
{
    qortest::ScopedFakeMapCache mapCache;
    pz::shared_ptr<dp::CDataProviderController> providers = dp::CDataProviderController::Produce();
    ASSERT_TRUE(providers);
    std::vector<std::string> journal;
    // Registered without Init: the provider needs no cache of its own here.
    pz::shared_ptr<qortest::FanOutProvider> provider = pz::make_shared<qortest::FanOutProvider>(&journal, "p");
    providers->RegisterDataProvider(provider);
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    m_listener.heard.clear();
    for (bool expected : {true, false}) {
        provider->m_bExpected = expected;
        m_view->BeginRenderFrame();
        m_view->EndRenderFrame();
    }
    EXPECT_EQ(m_listener.heard, (Heard{"app:prepare", "app:rendered 1,0", "app:prepare", "app:rendered 0,0"}));
    m_view->DetachRenderingArea();
}

// The scene view's drawn frames reach the view's overlays after the labels: the cursor is drawn,
// except while a capture runs, and a scene view that outlives the attachment no longer calls it.
TEST_F(MapViewArea, DrawnFramesDrawTheCursorOutsideCaptures)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    auto* gl = dynamic_cast<qortest::MapViewRecorder*>(screen->GetRenderer());
    ASSERT_NE(gl, nullptr);
    using Counts = std::vector<std::pair<int, int>>;
    const auto frame = [&] {
        gl->packedCounts.clear();
        m_view->RefreshView(); // an unchanged frame draws nothing
        EXPECT_EQ(screen->Render(), 0);
        return gl->packedCounts;
    };
    const Counts crosshair{{32, 64}};
    EXPECT_EQ(frame(), crosshair);
    m_view->BeginCapture();
    EXPECT_EQ(frame(), Counts{});
    m_view->EndCapture();
    EXPECT_EQ(frame(), crosshair);

    pz::shared_ptr<IView> kept = m_view->Controller()->GetView(m_view->ViewId()).first;
    ASSERT_TRUE(kept);
    NCScreenRenderer* overlays = kept->GetScreenRenderer();
    ASSERT_NE(overlays, nullptr);
    // Attached elsewhere, the view must not draw into the old scene view's frames.
    m_view->DetachRenderingArea();
    ASSERT_EQ(Attach(*MakeScreen(m_otherHost), {0.f, 0.f, 1.f, 1.f}), 0);
    gl->packedCounts.clear();
    overlays->RunDrawCallback();
    EXPECT_EQ(gl->packedCounts, Counts{});
}

// A camera of another scene makes the scene view start over with new labels: the overlays still
// draw over them, while a view resize, which re-installs them, is not there to help.
TEST_F(MapViewArea, CursorStaysDrawnAfterACameraOfAnotherScene)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    auto* gl = dynamic_cast<qortest::MapViewRecorder*>(screen->GetRenderer());
    ASSERT_NE(gl, nullptr);
    pz::shared_ptr<IScene> other = m_core->CreateScene(false).first;
    ASSERT_TRUE(other);
    pz::shared_ptr<::ICamera> sphere =
        other->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"o").first;
    ASSERT_TRUE(sphere);
    const auto camera = std::make_shared<qorImpl::CCamera>(sphere);
    NCScreenRenderer* before = m_view->View()->GetScreenRenderer();
    ASSERT_EQ(m_view->SetCamera(*camera), 0);
    EXPECT_NE(m_view->View()->GetScreenRenderer(), before) << "the scene view kept its labels";
    gl->packedCounts.clear();
    m_view->RefreshView();
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(gl->packedCounts, (std::vector<std::pair<int, int>>{{32, 64}}));
    m_view->DetachRenderingArea();
}

// A position tracker whose readings the test sets, over a node of its own.
class ReadingTracker : public qorImpl::CPositionTrackerSceneObject {
public:
    ReadingTracker() { m_pObject = pz::make_shared<qortest::RecordingSceneObject>(7); }
    void Read(double compass, double accuracy)
    {
        m_dCompassAngle = compass;
        m_dPositionAccuracy = accuracy;
    }
};
class PlainObject : public qorImpl::CMapSceneObject {
public:
    PlainObject() { m_pObject = pz::make_shared<qortest::RecordingSceneObject>(8); }
    void Release() override {}
};

// The followed tracker's node asks for a redraw once per new compass angle in compass mode, else
// once per new accuracy (whole metres) while the accuracy is shown; nothing else does.
TEST_F(MapViewArea, FollowedTrackerAsksForARedrawOncePerChange)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    IViewListener* listener = m_view->View()->GetListener();
    ASSERT_NE(listener, nullptr);
    ReadingTracker tracker;
    PlainObject plain;
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    ISceneNode* node = tracker.GetObject().get();
    EXPECT_FALSE(listener->IsUpdateRequestedByObject(node)) << "nothing followed";

    state.m_trackedObject = &tracker;
    const struct {
        int mode;
        unsigned char accuracyShown;
        double compass, accuracy;
        bool asked;
    } steps[] = {
        {1, 0, 10.0, 0.0, true},   // a new angle
        {1, 0, 10.0, 0.0, false},  // the same again
        {1, 0, 12.5, 0.0, true},
        {1, 1, 12.5, 30.0, false}, // compass mode watches only the compass
        {0, 1, 12.5, 30.0, true},  // a new accuracy
        {0, 1, 12.5, 30.4, false}, // the same whole metres
        {0, 1, 40.0, 31.0, true},
        {0, 1, 41.0, 31.0, false}, // the compass counts only in compass mode
        {2, 0, 42.0, 32.0, false}, // neither watched
    };
    for (const auto& s : steps) {
        state.m_rotationMode = s.mode;
        state.m_accuracyDisplay = s.accuracyShown;
        tracker.Read(s.compass, s.accuracy);
        EXPECT_EQ(listener->IsUpdateRequestedByObject(node), s.asked)
            << "mode " << s.mode << " compass " << s.compass << " accuracy " << s.accuracy;
    }
    EXPECT_EQ(state.m_lastCompassAngle, 12.5);
    EXPECT_EQ(state.m_lastAccuracy, 31);

    state.m_rotationMode = 1;
    tracker.Read(50.0, 31.0);
    EXPECT_FALSE(listener->IsUpdateRequestedByObject(plain.GetObject().get())) << "another node";
    EXPECT_FALSE(listener->IsUpdateRequestedByObject(nullptr));
    state.m_trackedObject = &plain;
    EXPECT_FALSE(listener->IsUpdateRequestedByObject(plain.GetObject().get())) << "not a tracker";
    state.m_trackedObject = &tracker;
    EXPECT_TRUE(listener->IsUpdateRequestedByObject(node));
    state.m_trackedObject = nullptr;
}

// The store names the style a view shows while none is set.
class DefaultStyleStore : public qorImpl::CContentStore {
public:
    qorImpl::CString GetDefContentStylePath() const override { return qorImpl::CString(u"default.style", 13); }
};

TEST_F(MapViewArea, DefaultStyleIsAskedForWhileNoStyleIsSet)
{
    sdk_internal::TCollection::Get()->m_pContentStore = std::make_unique<DefaultStyleStore>();
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    m_view->BeginRenderFrame();
    m_view->EndRenderFrame();
    EXPECT_EQ(m_view->styleRequests, 1);
    EXPECT_EQ(m_view->lastStyle, u"default.style");
    m_view->GetRenderState()->m_stylePath.Assign(u"mine.style", 10);
    m_view->BeginRenderFrame();
    m_view->EndRenderFrame();
    EXPECT_EQ(m_view->styleRequests, 1);
    sdk_internal::TCollection::Get()->m_pContentStore.reset();
}

// A detached view keeps its last screen and area: a deferred attach there again must attach,
// not answer "unchanged" on the render thread.
TEST_F(MapViewArea, DeferredReattachToTheSameScreenAndAreaAttaches)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    const qor::RectType<float> area{0.f, 0.f, 1.f, 1.f};
    ASSERT_EQ(Attach(*screen, area), 0);
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    m_view->DetachRenderingArea();
    ASSERT_FALSE(m_view->IsValid());
    m_listener.heard.clear();

    std::vector<qortest::LogLine> lines;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines, 0));
    EXPECT_EQ(Attach(*screen, area), 0);
    screen->Render();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    EXPECT_TRUE(m_view->IsValid());
    EXPECT_EQ(m_view->GetScreen(), screen);
    ASSERT_FALSE(m_listener.heard.empty());
    EXPECT_EQ(m_listener.heard[0], "app:ready");
    for (const qortest::LogLine& line : lines)
        EXPECT_NE(line.level, pz::Log::eError) << qortest::LoggedMessage(line);
    sdk_internal::TCollection::Get()->m_pContentStore.reset();
}

// Only a shared camera can be kept for the render thread; nothing is queued for another.
TEST_F(MapViewArea, DeferredAttachRefusesACameraItCannotHold)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CCamera unshared(m_camera->GetSphereCamera());
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    EXPECT_EQ(m_view->AttachRenderingArea(*screen, unshared, {0.f, 0.f, 1.f, 1.f}), -15);
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_FALSE(m_view->IsValid());
    EXPECT_EQ(m_view->GetScreen(), nullptr);
}

// The caller of a deferred attach heard 0 long ago: a failing replay leaves an error line.
TEST_F(MapViewArea, DeferredAttachThatFailsLogsAnError)
{
    std::vector<qortest::LogLine> lines;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines, 0));
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    auto noEngineCamera = std::make_shared<qorImpl::CCamera>(pz::shared_ptr<::ICamera>());
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    EXPECT_EQ(m_view->AttachRenderingArea(*screen, *noEngineCamera, {0.f, 0.f, 1.f, 1.f}), 0);
    screen->Render();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    EXPECT_FALSE(m_view->IsValid());
    bool logged = false;
    for (const qortest::LogLine& line : lines)
        if (line.level == pz::Log::eError && qortest::LoggedMessage(line).find("deferred attach failed (-1)") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(MapViewArea, HookWithoutApplicationListenerIsNotKept)
{
    StyledView bare;
    ASSERT_TRUE(bare.Init());
    auto hook = std::make_shared<RecordingListener>("hook");
    bare.SetHookListener(hook);
    EXPECT_EQ(bare.GetListener().m_hookListener, nullptr);
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(bare.AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_TRUE(hook->heard.empty());
    bare.DetachRenderingArea();
}

// The application's listener hears only what it overrides; a hook hears everything.
class OnlyReady : public qor::IMapViewListener {
public:
    void onReady() override {}
};
class ReadyAndRendered : public OnlyReady {
public:
    void onViewRendered(qor::EViewDataTransitionStatus, qor::EViewCameraTransitionStatus) override {}
};
// The listener as a second base: its table is a secondary one, its overrides reached by thunks.
class Elsewhere {
public:
    virtual ~Elsewhere() = default;
    int m_state = 0;
};
class SecondBaseRendered : public Elsewhere, public qor::IMapViewListener {
public:
    void onViewRendered(qor::EViewDataTransitionStatus, qor::EViewCameraTransitionStatus) override {}
};

TEST(MapViewListenerRule, DefaultMethodsAreTellable)
{
    qor::IMapViewListener none;
    OnlyReady ready;
    ReadyAndRendered both;
    SecondBaseRendered second;
    using L = qor::IMapViewListener;
    const struct {
        const L* listener;
        bool ready, prepare, rendered;
    } cases[] = {{&none, false, false, false}, {&ready, true, false, false}, {&both, true, false, true},
                 {&second, false, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(qorImpl::OverridesMember(*c.listener, static_cast<void (L::*)()>(&L::onReady)), c.ready);
        EXPECT_EQ(qorImpl::OverridesMember(*c.listener, &L::onViewPrepareRender), c.prepare);
        EXPECT_EQ(qorImpl::OverridesMember(*c.listener, &L::onViewRendered), c.rendered);
    }
}

} // namespace

} // namespace MapViewArea_test
} // namespace

// The scene view's life over real scenes and cameras: its state after construction, what Init
// makes and registers (with the labeller's calls as the fake writes them), what the destructor and
// a resize withdraw and renew, camera changes within a scene and across scenes (nothing left
// naming a freed view), cloning, the notices it passes on and its detail levels.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IViewListener.h>
#include <Sphere/SceneView.h>
#include <Sphere/TouchHandler.h>
#include <support/FakeLabeller.h>
#include <support/FakeRenderer.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>
#include <support/TileRenderFakes.h>
#include <support/PlatformFixture.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Reads the view's state that has no accessor.
class SceneViewProbe {
public:
    // Holds only a reference, so the probe must not outlive the view. Getters read the view at the
    // time of the call, so one probe can serve before and after a change.
    explicit SceneViewProbe(SceneView& v) : view(v) {}
    SceneView& view;
    int ForcedUpdate() const { return view.m_nForcedUpdate; }
    int ContinuousFrames() const { return view.m_nContinuousFrames; }
    bool Stale() const { return view.m_bFramebufferStale; }
    bool ForceCollect() const { return view.m_bForceCollect; }
    std::vector<int> GLIds() const
    {
        // The order is framebuffer, colour texture, depth buffer, stencil buffer; callers compare
        // the whole list, so it must stay as it is.
        return {view.m_nFramebuffer, view.m_nColorTexture, view.m_nDepthBuffer, view.m_nStencilBuffer};
    }
    std::vector<float> Scissor() const
    {
        // The order is left, top, width, height, so {0, 0, 1, 1} is a rectangle at the origin with
        // width and height 1.
        return {view.m_fScissorLeft, view.m_fScissorTop, view.m_fScissorWidth, view.m_fScissorHeight};
    }
    uint64 LastFPSTime() const { return view.m_nLastFPSTime; }
    double MinFPS() const { return view.m_dMinFPS; }
    double FPSSum() const { return view.m_dFPSSum; }
    uint64 FPSCount() const { return view.m_nFPSCount; }
    double LastHeading() const { return view.m_dLastHeading; }
    pz::Vec2<int> FPSPosition() const { return view.m_FPSPosition; }
    bool VerticalFlip() const { return view.m_bVerticalFlip; }
    size_t KnownObjects() const { return view.m_ObjectScreenPositions.size(); }
    // Init leaves the force-update flag raised. A test that wants to show that a later call raises
    // a flag must clear both first, or it would pass on the old value.
    void ClearFlags()
    {
        view.m_bForceUpdate = false;
        view.m_bRedraw = false;
    }
    // Writes the member directly, without a style reload, so nothing reaches the labeller or the
    // scene until the view itself hands the style on.
    void SetStyle(const pz::shared_ptr<CStyleContainer>& style) { view.m_StyleContainer = style; }
    void SetTracking(ICameraTrackingObserver* o) { view.m_pTouchTrackingObserver = o; }
};

namespace {
namespace SceneViewLife_test {

using Log = std::vector<std::string>;
using Type = UpdateListener::Type;

// Gives the address in decimal, or "null". A view has several bases at different addresses, so
// both sides of a comparison must be cast to the same base before they come here.
std::string Ptr(const void* p) { return p ? "@" + std::to_string(reinterpret_cast<uintptr_t>(p)) : "null"; }

// The listener lists of any notifier.
struct Lists : UpdateNotifier {
    static std::vector<UpdateListener*> Of(UpdateNotifier& n, int type)
    {
        // Naming the member through the derived Lists gives access to it, while the resulting
        // member pointer belongs to the class that declares it. It can therefore be applied to any
        // notifier, not only to a Lists object.
        auto& lists = n.*(&Lists::m_Listeners);
        auto it = lists.find(type);
        // find is used rather than indexing, so asking about a type nobody registered for adds no
        // entry to the notifier.
        if (it == lists.end())
            return {};
        // Returns a copy in registration order, so tests can check both who is listed and who
        // comes first.
        return std::vector<UpdateListener*>(it->second.begin(), it->second.end());
    }
};

// A renderer that writes down the calls the view makes on it.
struct LogRenderer : qortest::FakeRenderer {
    // Not owned, and null keeps the renderer quiet. The fixture points renderer, scenes and
    // labeller at the same log, which is what lets a test check the order of calls between them.
    Log* log = nullptr;
    void Write(const std::string& s)
    {
        if (log)
            log->push_back(s);
    }
    // Writes the call down and does nothing else: the listener is not kept, so this renderer never
    // calls back into a view through it.
    void RegisterObserver(renderer::IRenderingListener* l) override { Write("RegisterObserver " + Ptr(l)); }
    void UnregisterObserver(renderer::IRenderingListener* l) override { Write("UnregisterObserver " + Ptr(l)); }
    // The comma expression writes the entry first and then reports success.
    bool DeleteFramebuffer(uint32 id) override { return Write("DeleteFramebuffer " + std::to_string(id)), true; }
    bool DeleteTexture(uint32 id) override { return Write("DeleteTexture " + std::to_string(id)), true; }
    bool DeleteRenderBuffer(uint32 id) override { return Write("DeleteRenderBuffer " + std::to_string(id)), true; }
};

// A scene without globe that writes down the view calls.
struct LogScene : qortest::OpenScene {
    Log* log = nullptr;
    // The entry is written before the base does its work, so anything the base call logs in turn
    // comes after it. The two overrides below keep the same order.
    void InitGraphics(renderer::IRenderer* r, renderer::IFontRenderer* f, C3DCameraView* v) override
    {
        if (log)
            log->push_back("InitGraphics " + Ptr(v));
        OpenScene::InitGraphics(r, f, v);
    }
    void RemoveCameraView(C3DCameraView* v) override
    {
        if (log)
            log->push_back("RemoveCameraView " + Ptr(v));
        OpenScene::RemoveCameraView(v);
    }
    // Logs the root container rather than the view, because the tests need to know which style was
    // handed on.
    void InitStyle(C3DCameraView* v, IStyleContainer* root) override
    {
        if (log)
            log->push_back("InitStyle " + Ptr(root));
        OpenScene::InitStyle(v, root);
    }
};

// An object with a position, a box and a custom-element map per camera view.
struct PlacedObject : IGraphicObject {
    explicit PlacedObject(long id) : IGraphicObject(id) {}
    pz::Vec3<double> position{0, 0, 0};
    // Either empty, for an object without a box, or exactly eight points: the four lower corners
    // followed by the four upper ones.
    std::vector<pz::Vec3<double>> corners;
    // Keyed by camera view, so two views of the same scene keep separate elements for one object.
    // The clone test depends on this.
    std::map<C3DCameraView*, TCustomElementsMap> elements;
    pz::Vec3<double> GetPositionOnSphere(C3DCameraView*) override { return position; }
    bool GetBBoxCorners(pz::Vec3<double>* lower, pz::Vec3<double>* upper, C3DCameraView*) const override
    {
        // Any count other than eight answers "no box" and leaves both output arrays untouched.
        if (corners.size() != 8)
            return false;
        // Corner i goes to lower[i] and corner 4 + i to upper[i]; corners[6], for example, ends up
        // as upper[2].
        for (int i = 0; i < 4; ++i) {
            lower[i] = corners[i];
            upper[i] = corners[4 + i];
        }
        return true;
    }
    // Indexing creates an empty map for a view seen for the first time, so the result is never
    // null. std::map does not move its entries, so the pointer stays good when other views are
    // added.
    TCustomElementsMap* GetCustomElementsMap(C3DCameraView* v) override { return &elements[v]; }
};

// The notices a view passes on.
struct Heard : UpdateListener {
    std::vector<std::string> notices;
    // The text is "type,a,b". As a is unsigned and b signed, a value of -3 sent as a appears as
    // 18446744073709551613, while b would show a minus sign.
    void StateChanged(Type type, unsigned long a, long b) override
    {
        notices.push_back(std::to_string(int(type)) + "," + std::to_string(a) + "," + std::to_string(b));
    }
};

// Only the update request matters to these tests. The answer is the same whichever node is asked
// about, and the other members are fixed or do nothing.
struct OwnerListener : IViewListener {
    bool requested = false;
    pz::Quat<double> q{0, 0, 0, 1};
    void ActivateStateChanged(bool) override {}
    pz::Quat<double> const& GetTrackingOrientation() const override { return q; }
    bool IsUpdateRequestedByObject(ISceneNode*) const override { return requested; }
    void onMapAngleUpdated(double) override {}
};

// A view of the test's size and pixel ratio; its style hand-offs reach the fake labeller and
// the scene, which write them down.
struct LogView : SceneView {
    // Fixes the id at 7, the position at 0, 0 and the resolution at 96. Tests that expect GetId()
    // to be 7 or the labeller to get 96 rely on these values.
    LogView(float w, float h, ISceneCore* scene, renderer::IRenderer* r, double ratio, Log*)
        : SceneView(7, 0, 0, w, h, scene, r, nullptr, 96, ratio, nullptr, true)
    {
    }
};

// Owns the scenes and views and collects renderer, scene and labeller calls in one log. Members
// are destroyed in reverse order, so views go first and the log last, after those who write to it.
class SceneViewLife : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        labeller.log = &log;
        renderer.log = &log;
        // Each test gets two fresh scenes; the second serves the tests that move a view from one
        // scene to another.
        for (auto& s : scenes) {
            s.reset(new LogScene());
            s->log = &log;
        }
    }
    void TearDown() override
    {
        // Views must go before the scenes: a view's destructor still calls RemoveCameraView on its
        // scene and takes itself off the listener lists.
        views.clear();
        for (auto& s : scenes)
            s.reset();
        qortest::PlatformTest::TearDown();
    }
    pz::shared_ptr<Camera> NewCamera(CSceneNew& scene)
    {
        pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        // The result shares ownership with c but points to the Camera inside it. Making a separate
        // owner from the raw pointer would free the camera twice.
        return pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
    }
    // A view of scene that Init gave the camera; owned by the fixture.
    LogView& NewView(LogScene& scene, const pz::shared_ptr<Camera>& camera, float w = 1280, float h = 720,
                     double ratio = 2.5)
    {
        // The view is stored before Init runs, so the fixture owns it from the start. When the
        // vector grows only the unique_ptrs move, so references returned earlier stay valid.
        views.emplace_back(new LogView(w, h, &scene, &renderer, ratio, &log));
        views.back()->Init(&renderer, nullptr, camera, 96);
        return *views.back();
    }
    // Destroys the view now instead of at TearDown. Its slot stays in the vector as null, and the
    // caller's reference is dead afterwards, so anything needed from the view must be read before.
    void Drop(SceneView& v)
    {
        for (auto& p : views)
            if (p.get() == &v)
                p.reset();
    }

    Log log;
    qortest::ScopedFakeLabeller labeller;
    LogRenderer renderer;
    std::unique_ptr<LogScene> scenes[2];
    std::vector<std::unique_ptr<LogView>> views;
};

TEST_F(SceneViewLife, ConstructedViewHasItsDefaultsAndIsARenderingListener)
{
    // The view has no scene, camera or font renderer, so what the checks below find comes from
    // construction alone.
    LogView view(300.9f, 200.5f, nullptr, &renderer, 1.5, &log);
    SceneViewProbe probe(view);
    EXPECT_EQ(log, Log{"RegisterObserver " + Ptr(static_cast<renderer::IRenderingListener*>(&view))});
    EXPECT_EQ(view.GetId(), 7u);
    // Sizes are cut to whole numbers, not rounded: 300.9 becomes 300 and 200.5 becomes 200. The
    // pixel ratio keeps its fraction at this stage.
    EXPECT_EQ(view.GetWidth(), 300.0f);
    EXPECT_EQ(view.GetHeight(), 200.0f);
    EXPECT_EQ(view.GetPixelRatio(), 1.5);
    EXPECT_EQ(view.GetOpacity(), 1.0f);
    EXPECT_EQ(probe.LastHeading(), -360.0);
    EXPECT_EQ(probe.MinFPS(), 100.0);
    EXPECT_EQ(probe.FPSSum(), 0.0);
    EXPECT_EQ(probe.FPSCount(), 0u);
    EXPECT_EQ(probe.LastFPSTime(), ~uint64(0));
    EXPECT_EQ(probe.FPSPosition(), pz::Vec2<int>(0, 0));
    // An id of -1 means that no GL object has been made.
    EXPECT_EQ(probe.GLIds(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(probe.Scissor(), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(view.GetCurrentDirectionalZoomLevel(), -1.0f);
    EXPECT_EQ(view.GetTrackingZoomAspect(), 1.0f);
    EXPECT_EQ(view.GetCullerDetail(), IView::eViewDetailLow);
    EXPECT_FALSE(probe.Stale());
    EXPECT_FALSE(probe.ForceCollect());
    EXPECT_TRUE(probe.VerticalFlip());
    EXPECT_EQ(view.GetStyleContainer(), nullptr);
    EXPECT_FALSE(view.GetCamera());
    EXPECT_FALSE(view.GetCameraView());
    EXPECT_EQ(view.GetListener(), nullptr);
    EXPECT_EQ(view.GetCustomData(), nullptr);
    // Labeller, touch controller and gesture handler are not made by the constructor. Init makes
    // them, and a resize makes a labeller even without a camera.
    EXPECT_EQ(view.GetLabeller(), nullptr);
    EXPECT_EQ(view.GetTouchController(), nullptr);
    EXPECT_EQ(view.GetGestureHandler(), nullptr);
}

TEST_F(SceneViewLife, InitMakesThePerViewObjectsAndRegistersInOrder)
{
    LogScene& scene = *scenes[0];
    pz::shared_ptr<Camera> camera = NewCamera(scene);
    // Listeners already there: the view is appended after them.
    Heard earlier;
    for (Type t : {UpdateListener::eUpdateScene, UpdateListener::eRedrawScene, UpdateListener::eUpdateData})
        scene.RegisterUpdateListener(&earlier, t);
    // Only the scene-update type is used on the camera, because that is the only one the view
    // registers for there; the check on type 1 below confirms it.
    camera->RegisterUpdateListener(&earlier, UpdateListener::eUpdateScene);

    // Built by hand rather than with NewView, because the log has to be cleared between
    // construction and Init, and Init is to get a resolution other than the constructor's 96.
    views.emplace_back(new LogView(1280.7f, 720.9f, &scene, &renderer, 2.9, &log));
    LogView& view = *views.back();
    log.clear();
    view.Init(&renderer, nullptr, camera, 120);
    SceneViewProbe probe(view);

    ASSERT_TRUE(view.GetCameraView());
    C3DCameraView* cv = view.GetCameraView().get();
    // The labeller gets whole numbers: 1280.7 becomes 1280, 720.9 becomes 720 and the ratio 2.9
    // becomes 2. The 120 given to Init replaces the constructor's 96. The labeller is set up
    // before the scene's graphics.
    EXPECT_EQ(log, (Log{"Init(0,0,1280,720,120,2)", "InitGraphics " + Ptr(cv)}));
    UpdateListener* self = &view;
    EXPECT_EQ(Lists::Of(*camera, 0), (std::vector<UpdateListener*>{&earlier, self}));
    EXPECT_TRUE(Lists::Of(*camera, 1).empty());
    // The numbers 0, 1 and 2 are the scene-update, redraw and data types, the same three for which
    // the earlier listener was registered.
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(Lists::Of(scene, t), (std::vector<UpdateListener*>{&earlier, self})) << t;
    EXPECT_EQ(camera->GetCollisionCheck(), static_cast<ICollisionCheck*>(&view));
    EXPECT_EQ(scene.GetFrameTimeInfo(), static_cast<FrameTimeInfo*>(&view));
    EXPECT_EQ(cv->GetCamera(), camera.get());
    EXPECT_EQ(cv->GetParentView(), &view);
    EXPECT_EQ(cv->GetViewSizes(), pz::Vec2<int>(1280, 720));
    EXPECT_EQ(view.GetDPI(), 120);
    EXPECT_EQ(view.GetCamera().get(), static_cast<ICamera*>(camera.get()));
    EXPECT_EQ(view.GetCameraID(), int(camera->GetCameraID()));
    EXPECT_EQ(view.GetCameraViewID(), cv->GetViewId());
    // After Init the next frame is forced: the flag is raised and the counter stands at -1.
    EXPECT_TRUE(view.IsForceUpdateRaised());
    EXPECT_EQ(probe.ForcedUpdate(), -1);
    EXPECT_EQ(probe.ContinuousFrames(), 0);
    EXPECT_NE(view.GetLabeller(), nullptr);
    EXPECT_NE(view.GetTouchController(), nullptr);

    GestureHandler* first = view.GetGestureHandler();
    ASSERT_NE(first, nullptr);
    // A second Init with the same camera makes a new gesture handler instead of keeping the one it
    // has.
    view.Init(&renderer, nullptr, camera, 120);
    EXPECT_NE(view.GetGestureHandler(), first);
    // The earlier listener is a local and ends with the test, while the scene lives until
    // TearDown, so it is taken off by hand.
    for (Type t : {UpdateListener::eUpdateScene, UpdateListener::eRedrawScene, UpdateListener::eUpdateData})
        scene.UnregisterUpdateListener(&earlier, t);
    camera->UnregisterUpdateListener(&earlier, UpdateListener::eUpdateScene);
}

TEST_F(SceneViewLife, DestructionWithdrawsEveryRegistrationFirstTheRenderer)
{
    LogScene& scene = *scenes[0];
    pz::shared_ptr<Camera> camera = NewCamera(scene);
    // Two views share one scene and one camera, so the test can tell removal of the view's own
    // entries from a clearing of the whole lists.
    LogView& view = NewView(scene, camera);
    LogView& later = NewView(scene, camera);
    C3DCameraView* cv = view.GetCameraView().get();
    // The later view took source and checker; the first view's end clears them all the same.
    ASSERT_EQ(scene.GetFrameTimeInfo(), static_cast<FrameTimeInfo*>(&later));
    log.clear();
    // The text is made while the view still exists; after Drop the reference may no longer be
    // used.
    const std::string self = Ptr(static_cast<renderer::IRenderingListener*>(&view));
    Drop(view);
    // A view that never drew offscreen made no GL objects, so it deletes none.
    EXPECT_EQ(log, (Log{"UnregisterObserver " + self, "RemoveCameraView " + Ptr(cv)}));
    UpdateListener* rest = &later;
    // Only the dropped view's entry is gone, and the other view goes on getting the camera's
    // notices.
    EXPECT_EQ(Lists::Of(*camera, 0), std::vector<UpdateListener*>{rest});
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(Lists::Of(scene, t), std::vector<UpdateListener*>{rest}) << t;
    EXPECT_EQ(scene.GetFrameTimeInfo(), nullptr);
    EXPECT_EQ(camera->GetCollisionCheck(), nullptr);
    // Without a time source the scene answers 0 instead of asking a view.
    EXPECT_EQ(scene.GetLastFrameTime(), 0.0f);
}

TEST_F(SceneViewLife, ResizeTruncatesAndRenewsLabellerTouchAndGestures)
{
    LogScene& scene = *scenes[0];
    // Starts at ratio 1, so that the change to 2 shows in the labeller's call and in the touch
    // controller's pixel factor.
    LogView& view = NewView(scene, NewCamera(scene), 640, 480, 1.0);
    SceneViewProbe probe(view);
    NCLabeller* labeller = view.GetLabeller();
    CTouchController* touch = view.GetTouchController();
    GestureHandler* gestures = view.GetGestureHandler();
    // A finger down across the resize.
    touch->OnNewInputEvent(eTchDown, 1, 10, 10);
    // The flag is still raised from Init; without this the last check would hold even if Resize
    // did nothing to it.
    probe.ClearFlags();
    log.clear();
    view.Resize(10.7f, 20.2f, 300.9f, 200.5f, 2);
    EXPECT_EQ(view.GetX(), 10.0f);
    EXPECT_EQ(view.GetY(), 20.0f);
    EXPECT_EQ(view.GetWidth(), 300.0f);
    EXPECT_EQ(view.GetHeight(), 200.0f);
    EXPECT_EQ(view.GetPixelRatio(), 2.0);
    // The labeller's set-up is the only entry. No RemoveCameraView or InitGraphics appears, so the
    // camera view stays and just takes the new size. Position and size are cut as in the
    // constructor, so 300.9 x 200.5 gives 300 x 200.
    EXPECT_EQ(log, (Log{"Init(0,0,300,200,96,2)"}));
    EXPECT_EQ(view.GetCameraView()->GetViewSizes(), pz::Vec2<int>(300, 200));
    EXPECT_NE(view.GetLabeller(), labeller);
    EXPECT_NE(view.GetTouchController(), touch);
    // The new controller is made from the old one: the finger and the observer go on.
    EXPECT_EQ(view.GetTouchController()->GetPointerCount(), 1u);
    const pz::vector<ITouchControllerObserver*>& observers = view.GetTouchController()->GetObservers();
    ASSERT_EQ(observers.size(), 1u);
    EXPECT_EQ(observers[0], static_cast<ITouchControllerObserver*>(&view));
    EXPECT_EQ(view.GetTouchController()->GetPixelFactor(), 2.0);
    EXPECT_NE(view.GetGestureHandler(), gestures);
    EXPECT_TRUE(view.IsForceUpdateRaised());
}

// A view of the screen controller may be resized before it gets its camera.
TEST_F(SceneViewLife, ResizeBeforeACameraThenAttachingOne)
{
    LogScene& scene = *scenes[0];
    views.emplace_back(new LogView(640, 480, nullptr, &renderer, 1.0, &log));
    LogView& view = *views.back();
    // With no camera view to pass the size to, the view must still store it and make its labeller.
    view.Resize(0, 0, 320.5f, 240.5f, 1);
    EXPECT_FALSE(view.GetCameraView());
    EXPECT_NE(view.GetLabeller(), nullptr);
    // The view was built without a scene, so the scene it works with from here on comes through
    // the camera.
    EXPECT_EQ(view.AttachCamera(NewCamera(scene)), 0);
    ASSERT_TRUE(view.GetCameraView());
    // The camera view gets the resized 320 x 240, not the 640 x 480 given at construction.
    EXPECT_EQ(view.GetCameraView()->GetViewSizes(), pz::Vec2<int>(320, 240));
    Drop(view);
}

TEST_F(SceneViewLife, SecondCameraOfTheSceneKeepsTheCameraViewAndFreesTheFirst)
{
    LogScene& scene = *scenes[0];
    pz::shared_ptr<Camera> c1 = NewCamera(scene), c2 = NewCamera(scene);
    LogView& view = NewView(scene, c1);
    // Held as a shared pointer, so the old camera view cannot be freed and its address reused; the
    // equality below really means the same object.
    pz::shared_ptr<C3DCameraView> cv = view.GetCameraView();
    NCLabeller* labeller = view.GetLabeller();
    GestureHandler* gestures = view.GetGestureHandler();
    SceneViewProbe(view).ClearFlags();
    log.clear();
    EXPECT_EQ(view.AttachCamera(c2), 0);
    EXPECT_EQ(view.GetCameraView(), cv);
    EXPECT_EQ(cv->GetCamera(), c2.get());
    EXPECT_EQ(view.GetLabeller(), labeller);
    // The gesture handler is renewed for the new camera, while the labeller and the camera view
    // are kept.
    EXPECT_NE(view.GetGestureHandler(), gestures);
    EXPECT_TRUE(view.IsForceUpdateRaised());
    // Within one scene nothing is set up again: an empty log rules out a labeller Init, an
    // InitGraphics and a RemoveCameraView.
    EXPECT_TRUE(log.empty());
    UpdateListener* self = &view;
    EXPECT_TRUE(Lists::Of(*c1, 0).empty());
    EXPECT_EQ(Lists::Of(*c2, 0), std::vector<UpdateListener*>{self});
    EXPECT_EQ(c2->GetCollisionCheck(), static_cast<ICollisionCheck*>(&view));
    // The first camera outlives the view: it must not name it.
    EXPECT_EQ(c1->GetCollisionCheck(), nullptr);
    Drop(view);
    EXPECT_EQ(c1->GetCollisionCheck(), nullptr);
    EXPECT_EQ(c2->GetCollisionCheck(), nullptr);
}

// Only its address counts here. The tests look for it in a camera's list, and its callbacks have
// nothing to do.
struct Tracking : ICameraTrackingObserver {
    bool OnTrackingModeRequest(ERequest, pz::pair<double, double>&) override { return true; }
    void OnEnterManuallyAdjustedTracking() override {}
    void OnExitManuallyAdjustedTracking() override {}
    void OnEnterTracking() override {}
    void OnExitTracking() override {}
};

// Looks the observer up by address in the camera's own list, so it shows where the observer is
// registered now, not where it has been.
bool Tracks(Camera& camera, ICameraTrackingObserver* o)
{
    for (ICameraTrackingObserver* present : camera.GetTrackTouchControllers())
        if (present == o)
            return true;
    return false;
}

TEST_F(SceneViewLife, TouchTrackingObserverFollowsTheCamera)
{
    LogScene &s1 = *scenes[0], &s2 = *scenes[1];
    pz::shared_ptr<Camera> c1 = NewCamera(s1), c2 = NewCamera(s1), c3 = NewCamera(s2);
    LogView& view = NewView(s1, c1);
    Tracking tracking;
    // The view must know the observer itself to carry it from camera to camera; registering it
    // with the camera view alone would not set this member.
    SceneViewProbe(view).SetTracking(&tracking);
    view.GetCameraView()->RegisterTouchTrackListener(&tracking);
    view.ChangeCamera(c2);
    // Put on the camera the view now shows.
    EXPECT_TRUE(Tracks(*c2, &tracking));
    // This camera belongs to the other scene, so the camera view is replaced. The observer has to
    // leave the old camera and reach the new one across that change.
    view.ChangeCamera(c3);
    EXPECT_FALSE(Tracks(*c2, &tracking));
    EXPECT_TRUE(Tracks(*c3, &tracking));
    // The destructor has to take the observer off the last camera, which outlives the view in this
    // test.
    Drop(view);
    EXPECT_FALSE(Tracks(*c3, &tracking));
    c1->GetTrackTouchControllers().clear();
}

TEST_F(SceneViewLife, CameraOfAnotherSceneReinitialisesAndLeavesTheOldSceneClean)
{
    LogScene &s1 = *scenes[0], &s2 = *scenes[1];
    pz::shared_ptr<Camera> c1 = NewCamera(s1), c2 = NewCamera(s2);
    LogView& view = NewView(s1, c1);
    pz::shared_ptr<CStyleContainer> style = pz::make_shared<CStyleContainer>();
    pz::shared_ptr<IStyleContainer> root = pz::make_shared<CStyleContainer>();
    // The entry at key 0 is the root that the view hands to the scene, which is why the log below
    // expects InitStyle with this very pointer.
    style->InsertKeyValue(0, root);
    SceneViewProbe(view).SetStyle(style);
    C3DCameraView* oldView = view.GetCameraView().get();
    NCLabeller* labeller = view.GetLabeller();
    CTouchController* touch = view.GetTouchController();
    log.clear();
    // The result 1 does not prove a change: ChangeCamera also answers 1 when it is given a camera
    // without a scene and keeps the old one.
    EXPECT_EQ(view.ChangeCamera(c2), 1);
    C3DCameraView* cv = view.GetCameraView().get();
    EXPECT_NE(cv, oldView);
    // The order matters: the old scene lets go of its camera view before the labeller and the new
    // scene are set up, and the style is reloaded last, once there is a new camera view to take
    // it. The ratio 2.5 reaches the labeller as 2.
    EXPECT_EQ(log, (Log{"RemoveCameraView " + Ptr(oldView), "Init(0,0,1280,720,96,2)", "InitGraphics " + Ptr(cv),
                        "ClearLabelsList", "InitStyle " + Ptr(root.get())}));
    EXPECT_NE(view.GetLabeller(), labeller);
    EXPECT_NE(view.GetTouchController(), touch);
    // The old handler goes before the new one is made, so only its presence can be seen.
    EXPECT_NE(view.GetGestureHandler(), nullptr);
    UpdateListener* self = &view;
    for (int t = 0; t < 3; ++t) {
        EXPECT_TRUE(Lists::Of(s1, t).empty()) << t;
        EXPECT_EQ(Lists::Of(s2, t), std::vector<UpdateListener*>{self}) << t;
    }
    EXPECT_TRUE(Lists::Of(*c1, 0).empty());
    EXPECT_EQ(c1->GetCollisionCheck(), nullptr);
    EXPECT_EQ(s1.GetFrameTimeInfo(), nullptr);
    // The old scene keeps no camera view of this view, so it has none left to draw for.
    EXPECT_TRUE(s1.InitializedViews().empty());
    EXPECT_EQ(s2.GetFrameTimeInfo(), static_cast<FrameTimeInfo*>(&view));
    Drop(view);
    // What the old scene and camera still hold must not reach the freed view.
    EXPECT_EQ(s1.GetLastFrameTime(), 0.0f);
    EXPECT_EQ(c1->GetCollisionCheck(), nullptr);
}

TEST_F(SceneViewLife, CameraWithoutSceneChangesNothingAndDetachFreesTheCamera)
{
    LogScene& scene = *scenes[0];
    pz::shared_ptr<Camera> camera = NewCamera(scene);
    LogView& view = NewView(scene, camera);
    pz::shared_ptr<C3DCameraView> cv = view.GetCameraView();
    log.clear();
    // A camera made on its own belongs to no scene. It is turned down like a null pointer: camera
    // and camera view stay, and nothing is logged.
    EXPECT_EQ(view.ChangeCamera(pz::make_shared<Camera>()), 1);
    EXPECT_EQ(view.ChangeCamera(pz::shared_ptr<Camera>()), 1);
    EXPECT_EQ(view.GetCamera().get(), static_cast<ICamera*>(camera.get()));
    EXPECT_EQ(view.GetCameraView(), cv);
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(view.DetachCamera(), 0);
    EXPECT_FALSE(view.GetCamera());
    EXPECT_TRUE(Lists::Of(*camera, 0).empty());
    EXPECT_EQ(camera->GetCollisionCheck(), nullptr);
    // Another view's checker is left alone.
    LogView& other = NewView(scene, camera);
    // The first view has no camera any more, so a second detach must not touch the camera it once
    // had.
    view.DetachCamera();
    EXPECT_EQ(camera->GetCollisionCheck(), static_cast<ICollisionCheck*>(&other));
}

TEST_F(SceneViewLife, CloneTakesTheCameraMissingElementsAndACopyOfTheStyle)
{
    LogScene& scene = *scenes[0];
    pz::shared_ptr<PlacedObject> globe = pz::make_shared<PlacedObject>(0);
    // The plain pointer gives access to the element maps after the object has been handed to the
    // scene under its base type.
    PlacedObject* placed = globe.get();
    pz::shared_ptr<IGraphicObject> object = globe;
    scene.InsertSceneElement(object);
    pz::shared_ptr<Camera> c1 = NewCamera(scene), c2 = NewCamera(scene);
    LogView& source = NewView(scene, c1);
    LogView& view = NewView(scene, c2);
    pz::shared_ptr<CStyleContainer> style = pz::make_shared<CStyleContainer>();
    pz::shared_ptr<IStyleContainer> root = pz::make_shared<CStyleContainer>();
    style->InsertKeyValue(0, root);
    // A plain value beside the root lets the test see that the copy carries the contents and is
    // not just an empty container.
    style->InsertKeyValue(3, 7u);
    SceneViewProbe(source).SetStyle(style);
    // Made-up addresses that serve only as identities to compare; the test does not read through
    // them. The source gets 5 = a and 9 = b, the view gets 9 = c.
    auto a = reinterpret_cast<const ILayerCustomization*>(0xA0), b = reinterpret_cast<const ILayerCustomization*>(0xB0),
         c = reinterpret_cast<const ILayerCustomization*>(0xC0);
    (*source.GetCustomElementsInObjectMap(0))[5] = a;
    (*source.GetCustomElementsInObjectMap(0))[9] = b;
    (*view.GetCustomElementsInObjectMap(0))[9] = c;
    Heard heard;
    view.RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);
    log.clear();

    pz::shared_ptr<IView> from = pz::make_shared<LogView>(0.0f, 0.0f, nullptr, nullptr, 1.0, &log);
    view.CloneView(from); // a source without camera or style: the view keeps its own
    EXPECT_EQ(view.GetCamera().get(), static_cast<ICamera*>(c2.get()));
    EXPECT_EQ(view.GetStyleContainer(), nullptr);
    // The first clone may have logged calls and sent notices of its own; they are dropped so that
    // the exact lists below belong to the second clone.
    log.clear();
    heard.notices.clear();

    // The fixture already owns the source, so this pointer gets a deleter that does nothing. A
    // normal one would free the view a second time.
    pz::shared_ptr<IView> src(&source, [](IView*) {});
    view.CloneView(pz::shared_ptr<IView>(src));
    EXPECT_EQ(view.GetCamera().get(), static_cast<ICamera*>(c1.get()));
    const auto& mine = placed->elements[view.GetCameraView().get()];
    // Copied into an ordered map of plain values, so the comparison does not depend on the type or
    // order of the view's own map.
    std::map<long, const ILayerCustomization*> got;
    for (const auto& e : mine)
        got[e.first] = e.second;
    // Element 5 was missing and is taken from the source. Element 9 was there already, so the view
    // keeps its own c and does not get b.
    EXPECT_EQ(got, (std::map<long, const ILayerCustomization*>{{5, a}, {9, c}}));
    IStyleContainer* copy = view.GetStyleContainer();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, style.get());
    unsigned int v = 0;
    EXPECT_TRUE(copy->GetUInt32Value(3, v));
    EXPECT_EQ(v, 7u);
    ASSERT_NE(copy->GetStyleAtId(0), nullptr);
    // Reload (the copy's root handed on), then the update notice.
    EXPECT_EQ(log, (Log{"ClearLabelsList", "InitStyle " + Ptr(copy->GetStyleAtId(0))}));
    EXPECT_EQ(heard.notices, Log{"0,1,4294967295"});
    EXPECT_EQ(SceneViewProbe(view).ForcedUpdate(), -1);
    view.UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);
}

TEST_F(SceneViewLife, ElementQueriesOnAMissingObjectAnswerNeutrally)
{
    LogScene& scene = *scenes[0];
    LogView& view = NewView(scene, NewCamera(scene));
    float w = 0, s = 0;
    pz::vector<unsigned long> out;
    // Object 4 was never put into the scene. Creating answers -1, asking for the map gives null,
    // and the remaining calls answer false.
    EXPECT_EQ(view.CreateCustomElementInObject(*reinterpret_cast<const ILayerCustomization*>(&w), 1, 4), -1);
    EXPECT_EQ(view.GetCustomElementsInObjectMap(4), nullptr);
    EXPECT_FALSE(view.GetWorldToScreenAndScreenToWorldFactorsForObject(w, s, 4));
    EXPECT_FALSE(view.HideElementFromObject(true, 1, 4));
    EXPECT_FALSE(view.IsElementFromObjectHidden(1, 4));
    EXPECT_FALSE(view.GetLayersByTypeFromObject(u"x", out, 4));
    EXPECT_FALSE(view.RemoveElementFromObject(1, 4));
    EXPECT_FALSE(view.HasOverlayLayer(1));
    // The counter still has the value that Init gave it, so the failed calls left it alone.
    EXPECT_EQ(SceneViewProbe(view).ForcedUpdate(), -1);
}

TEST_F(SceneViewLife, NoticesArePassedOnWithoutTheirDetail)
{
    struct Case {
        Type type;
        unsigned long a;
        long b;
        // The labeller calls expected for this notice, in order; an empty list means that it must
        // not be called.
        Log labeller;
        bool update, redraw;
        std::string heard;
    };
    // For data notices b is packed, as in (3 << 32) | 2. With 2 in the low half the labeller is
    // told to reset the height for a = 12. A low half of 1, or b = -1, whose low half is
    // 4294967295, brings no labeller call.
    const Case cases[] = {
        {UpdateListener::eUpdateData, 12, long((3ul << 32) | 2), {"ResetLabelsHeight(12)", "SetCollectingLabelsState(1)"},
         false, false, "2,12,4294967295"},
        {UpdateListener::eUpdateData, 1, -1, {}, false, false, "2,1,4294967295"},
        {UpdateListener::eUpdateData, 1, long((3ul << 32) | 1), {}, false, false, "2,1,4294967295"},
        {UpdateListener::eUpdateScene, 0, 4294967295l, {}, true, false, "0,0,4294967295"},
        {UpdateListener::eRedrawScene, 5, 17, {}, false, true, "1,5,4294967295"},
    };
    LogScene& scene = *scenes[0];
    LogView& view = NewView(scene, NewCamera(scene));
    Heard heard;
    for (Type t : {UpdateListener::eUpdateScene, UpdateListener::eRedrawScene, UpdateListener::eUpdateData})
        view.RegisterUpdateListener(&heard, t);
    int renders = 0;
    view.RegisterRenderUpdateListener([&renders] { ++renders; });
    for (const Case& c : cases) {
        // The flags and lists are cleared per case, so a flag raised by one notice cannot pass for
        // the effect of the next.
        SceneViewProbe(view).ClearFlags();
        log.clear();
        heard.notices.clear();
        renders = 0;
        // Through the scene, as the scene's objects notify.
        scene.NotifyListeners(c.type, c.a, c.b);
        EXPECT_EQ(log, c.labeller) << c.heard;
        // A scene update raises the force-update flag, a redraw only the redraw flag, and a data
        // notice neither of them.
        EXPECT_EQ(view.IsForceUpdateRaised(), c.update) << c.heard;
        EXPECT_EQ(view.IsRedrawRaised(), c.redraw) << c.heard;
        // Listeners get type and a unchanged, but b is replaced: the 17 sent with the redraw
        // arrives as 4294967295. A listener of the view cannot rely on the detail.
        EXPECT_EQ(heard.notices, Log{c.heard});
        // Each notice calls the render listener once, even a data notice that raises no flag.
        EXPECT_EQ(renders, 1) << c.heard;
    }
    for (Type t : {UpdateListener::eUpdateScene, UpdateListener::eRedrawScene, UpdateListener::eUpdateData})
        view.UnregisterUpdateListener(&heard, t);
}

// A layer that counts how often it drops what it cached from the style.
struct CleaningLayer : qortest::TileLayer {
    int cleaned = 0;
    void CleanCachedLayerProperties() override { ++cleaned; }
};

TEST_F(SceneViewLife, CullerDetailSetsTheGlobesFactorAndCleansEveryLayer)
{
    struct Case {
        int detail;
        float factor;
    };
    // Detail 5 lies past the last step and gets the same factor as 2, yet GetCullerDetail returns
    // it as it was given, so the stored value is not clamped.
    const Case cases[] = {{1, 1.5f}, {0, 1.0f}, {2, 2.0f}, {5, 2.0f}};
    qortest::RecordingGL gl;
    // This renderer is local to the test, so the view that uses it has to be dropped before the
    // test ends; the fixture's TearDown would come too late.
    qortest::GlobeRenderRecorder globeRenderer;
    LogScene& scene = *scenes[0];
    // Gives the scene its globe; the lookup by SphereId and the camera's GetSphere below depend on
    // it.
    scene.Init();
    pz::shared_ptr<Camera> camera = NewCamera(scene);
    CSphere* globe = static_cast<CSphere*>(scene.GetSceneObject(int(scene.SphereId())));
    ASSERT_NE(globe, nullptr);
    ASSERT_EQ(camera->GetSphere(), globe);
    views.emplace_back(new LogView(640, 480, &scene, &globeRenderer, 1.0, &log));
    LogView& view = *views.back();
    view.Init(&globeRenderer, nullptr, camera, 96);
    // This state belongs to one camera view, so it can be asked for only after Init has made that
    // view. It leads to both the layer list and the culler.
    CSphereDataCameraSpecific* state = globe->GetSphereDataCameraSpecific(view.GetCameraView().get());
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->GetLayerFactory());
    pz::shared_ptr<CleaningLayer> layers[2] = {pz::make_shared<CleaningLayer>(), pz::make_shared<CleaningLayer>()};
    // Two layers are used, so a cleaning that stopped after the first would be noticed.
    for (auto& layer : layers)
        state->GetLayerFactory()->GetVisibleLayers()->push_back(layer);
    for (const Case& c : cases) {
        for (auto& layer : layers)
            layer->cleaned = 0;
        view.SetCullerDetail(IView::eViewDetail(c.detail));
        EXPECT_EQ(globe->GetReferenceAltitudeFactor(), c.factor) << c.detail;
        EXPECT_EQ(int(view.GetCullerDetail()), c.detail);
        // Exactly one call per change: the count was set back to 0 for this case, so a second
        // cleaning would fail as well as a missing one.
        for (auto& layer : layers)
            EXPECT_EQ(layer->cleaned, 1) << c.detail;
        EXPECT_TRUE(state->GetCuller()->IsForced()) << c.detail;
    }
    // The test's layers leave the list before the view and its camera state are torn down.
    state->GetLayerFactory()->GetVisibleLayers()->clear();
    Drop(view);
}

// The camera stands at (1.5, 0, 0), the view 1280 x 720 at ratio 2.
class SceneViewObjects : public SceneViewLife {
protected:
    // The base has to run first, because it makes the scene from which the camera is created.
    void SetUp() override
    {
        SceneViewLife::SetUp();
        camera = NewCamera(*scenes[0]);
        view = &NewView(*scenes[0], camera, 1280, 720, 2.0);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
        // The point at longitude and latitude 0 has length 1; stretching it to 1.5 puts the camera
        // half a globe radius above the surface.
        p.SetLength(1.5);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        view->RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);
        // The owner is set without custom data; through it a test can ask for updates on behalf of
        // an object.
        view->SetCustomData(nullptr, &owner);
    }
    void TearDown() override
    {
        // The listener must come off while the view still exists, as the base TearDown frees the
        // views.
        view->UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);
        // The fixture's own hold on the camera is given up before the base resets the scene it
        // came from.
        camera = pz::shared_ptr<Camera>();
        SceneViewLife::TearDown();
    }
    // A point beside p whose logical screen position lies pixels to the right of p's.
    pz::Vec3<double> Beside(const pz::Vec3<double>& p, double pixels)
    {
        // Needs matrices from ComputeCamera, so a test must call that first; otherwise the step
        // has no usable length on the screen.
        C3DCameraView* cv = view->GetCameraView().get();
        const pz::Vec3<double> step(0, 1e-4, 0);
        // Measures how many logical pixels one small step covers. TransformToScreen counts device
        // pixels, so the difference is divided by the view's ratio of 2.
        const double per = (cv->TransformToScreen(p + step, nullptr).x - cv->TransformToScreen(p, nullptr).x) / 2.0;
        // Scales the step in a straight line: if one step covers 0.05 pixels, asking for 0.3 takes
        // six steps. This is accurate only for small distances such as the tests use.
        return p + step * (pixels / per);
    }
    pz::Vec3<double> Ahead() const { return camera->GetPosition() + camera->GetForwardVector() * 0.5; }
    pz::Vec3<double> Behind() const { return camera->GetPosition() - camera->GetForwardVector() * 0.5; }
    // The -3 is turned into an unsigned value on its way and shows up in the notice as
    // 18446744073709551613.
    bool Report(PlacedObject& o) { return view->StateChangedByObject(&o, UpdateListener::eUpdateScene, -3) != 0; }

    pz::shared_ptr<Camera> camera;
    LogView* view = nullptr;
    Heard heard;
    OwnerListener owner;
};

TEST_F(SceneViewObjects, NothingPassesBeforeTheFirstMatricesOrForAnObjectOutOfView)
{
    PlacedObject o(4);
    o.position = Ahead();
    EXPECT_FALSE(Report(o)); // the matrices are all zero until computed
    ASSERT_TRUE(view->GetCameraView()->ComputeCamera());
    // An object without a box has its corners at the globe's centre, which this camera sees.
    o.position = Behind();
    // The box corners have to be behind the camera too, not just the position, for the object to
    // count as out of view.
    o.corners.assign(8, Behind());
    EXPECT_FALSE(Report(o));
    // One corner in view makes the object visible.
    o.corners[6] = Ahead();
    EXPECT_TRUE(Report(o));
    // One notice in total, so the two refused reports before it were not passed on.
    EXPECT_EQ(heard.notices, Log{"0,18446744073709551613,4294967295"});
    EXPECT_EQ(SceneViewProbe(*view).KnownObjects(), 1u);
}

TEST_F(SceneViewObjects, SmallMovesPassOnlyInContinuousMotionOrWhenAsked)
{
    ASSERT_TRUE(view->GetCameraView()->ComputeCamera());
    PlacedObject o(4);
    const pz::Vec3<double> start = Ahead();
    o.position = start;
    SceneViewProbe(*view).ClearFlags();
    EXPECT_TRUE(Report(o)); // first report
    EXPECT_TRUE(view->IsForceUpdateRaised());
    // A move of 0.3 is below the limit and must not be remembered. If it were, the next position
    // at 0.7 would be only 0.4 away and would be refused.
    o.position = Beside(start, 0.3);
    EXPECT_FALSE(Report(o)); // at rest, within 0.5
    o.position = Beside(start, 0.7);
    EXPECT_TRUE(Report(o));
    o.position = Beside(start, 1.0); // 0.3 from the position handed on
    EXPECT_FALSE(Report(o));
    // The object has not moved since the refused report. The same 0.3 now passes because the
    // camera is in continuous motion, and this position is the new reference.
    camera->SetFlightStatus(ICameraView::eOrbitDrive);
    ASSERT_TRUE(view->GetCameraView()->IsContinuousMotion());
    EXPECT_TRUE(Report(o));
    camera->SetFlightStatus(ICameraView::eIdle);
    EXPECT_FALSE(Report(o)); // unmoved
    // A request from the owner passes even an object that is at rest and has not moved at all.
    owner.requested = true;
    EXPECT_TRUE(Report(o));
    // The four are the first report, the move to 0.7, the one in continuous motion and the one the
    // owner asked for.
    EXPECT_EQ(heard.notices.size(), 4u);
}

TEST_F(SceneViewObjects, DetailLevelsSetFactorAndFieldOfView)
{
    struct Case {
        int detail;
        double halfFov;
    };
    // The half angle grows by 2.5 degrees per step, from 17.5 to 22.5; detail 3 gets the same
    // angle as 2.
    const Case cases[] = {{0, 17.5}, {1, 20.0}, {2, 22.5}, {3, 22.5}};
    C3DCameraView* cv = view->GetCameraView().get();
    for (const Case& c : cases) {
        heard.notices.clear();
        view->SetVerticalFOVDetail(IView::eViewDetail(c.detail));
        EXPECT_EQ(cv->GetHalfVerticalFovDeg(), c.halfFov) << c.detail;
        // The detail changes the angle only; the size in pixels stays as Init set it.
        EXPECT_EQ(cv->GetViewSizes(), pz::Vec2<int>(1280, 720));
        view->SetCullerDetail(IView::eViewDetail(c.detail));
        EXPECT_EQ(int(view->GetCullerDetail()), c.detail);
        // Each of the two setters sends one scene update with a = 1, so a listener hears two
        // notices per case.
        EXPECT_EQ(heard.notices, (Log{"0,1,4294967295", "0,1,4294967295"})) << c.detail;
    }
    // The frustum follows the angle: the top half-angle of a centred focus is the half field.
    double l = 0, t = 0, r = 0, b = 0;
    // The loop ended on detail 3, so the angle is set back to medium, which is 20 degrees, before
    // the frustum is read.
    view->SetVerticalFOVDetail(IView::eViewDetailMedium);
    cv->GetFovTopLeftBottomRight(l, t, r, b);
    EXPECT_NEAR(t, 20.0, 1e-9);
}

} // namespace SceneViewLife_test
} // namespace

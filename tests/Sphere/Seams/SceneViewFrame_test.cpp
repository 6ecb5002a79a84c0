// The scene view's frame over a real scene and camera without globe: what Update decides, Render's
// choice of target for every flag combination, the view framebuffer's creation, failure and reset,
// the composite quad's numbers, the requests and the frame-rate overlay.
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/IViewListener.h>
#include <Sphere/SceneView.h>
#include <support/CaptureLog.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeDataProviderSdk.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLabeller.h>
#include <support/FakeLayerFactory.h>
#include <support/FakeTrackedObject.h>
#include <support/GlobeRenderRecorder.h>
#include <support/NullFontRenderer.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Reads and sets the view's frame state that has no accessor.
class SceneViewFrameProbe {
public:
    // Keeps a reference and no state of its own, so a probe must not be used after Make has
    // replaced the view; the fixture's Probe() makes a new one for each question.
    explicit SceneViewFrameProbe(SceneView& v) : view(v) {}
    SceneView& view;
    // The order is framebuffer, colour texture, depth buffer, stencil buffer, with -1 for an
    // object that does not exist. The tests compare the whole list at once.
    std::vector<int> GLIds() const
    {
        return {view.m_nFramebuffer, view.m_nColorTexture, view.m_nDepthBuffer, view.m_nStencilBuffer};
    }
    bool Stale() const { return view.m_bFramebufferStale; }
    bool Redraw() const { return view.m_bRedraw; }
    bool ForceUpdate() const { return view.m_bForceUpdate; }
    bool ForceCollect() const { return view.m_bForceCollect; }
    bool ScissorChanged() const { return view.m_bScissorChanged; }
    int ForcedUpdate() const { return view.m_nForcedUpdate; }
    int ContinuousFrames() const { return view.m_nContinuousFrames; }
    double LastHeading() const { return view.m_dLastHeading; }
    double MinFPS() const { return view.m_dMinFPS; }
    double FPSSum() const { return view.m_dFPSSum; }
    uint64 FPSCount() const { return view.m_nFPSCount; }
    pz::Vec2<int> FPSPosition() const { return view.m_FPSPosition; }
    // Overwrites all four flags, so a false here also drops a request left over from the setup or
    // the frame before.
    void Set(bool redraw, bool update, bool stale, bool collect)
    {
        view.m_bRedraw = redraw;
        view.m_bForceUpdate = update;
        view.m_bFramebufferStale = stale;
        view.m_bForceCollect = collect;
    }
    void SetFlip(bool flip) { view.m_bVerticalFlip = flip; }
    // Changes the id the view remembers and nothing else; no texture is deleted in the renderer.
    void SetColorTexture(int id) { view.m_nColorTexture = id; }
    void SetStyleless() { view.m_StyleContainer.reset(); }
    // Hands out a reference so that a test can plant an impossible time such as -1 and see whether
    // the frame wrote over it.
    double& FrameTime() { return view.m_dLastFrameTime; }
};

namespace dp {
// The download limit a data location was last given.
class DataLocationProbe {
public:
    static int Limit(const CDataLocation& location) { return location.m_maximumDownload; }
};
} // namespace dp

namespace {
namespace SceneViewFrame_test {

using Log = std::vector<std::string>;

bool Has(const Log& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }
// Gives the first match, or -1 when the line is missing. A missing line would thus sort before all
// others, so a check of the order must also ask that the earliest index is not negative.
long IndexOf(const Log& log, const std::string& line)
{
    auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : long(it - log.begin());
}

// The recorder, plus the framebuffer binding, a viewport it answers back and the composite quads.
struct FrameRenderer : qortest::GlobeRenderRecorder {
    // Binding and viewport are kept here because the view reads them back to restore the host's
    // state after drawing offscreen.
    uint32 framebuffer = 0;
    int32 viewport[4] = {0, 0, 800, 600};
    // Laid over the raw vertex memory of the composite quad, so the field order and sizes must
    // match what the view packs: four floats, then a 32-bit colour.
    struct Vertex {
        float x, y, u, v;
        uint32 colour;
    };
    std::vector<std::vector<Vertex>> quads;

    // The id is logged signed, so a binding of the "no framebuffer" id would show up as
    // SetActiveFramebuffer(-1), which one test looks for.
    void SetActiveFramebuffer(uint32 id) override
    {
        framebuffer = id;
        Note("SetActiveFramebuffer(%d)", int(id));
    }
    uint32 GetActiveFramebuffer() const override { return framebuffer; }
    using qortest::GlobeRenderRecorder::SetViewport;
    void SetViewport(int32 x, int32 y, int32 w, int32 h) override
    {
        viewport[0] = x, viewport[1] = y, viewport[2] = w, viewport[3] = h;
        qortest::GlobeRenderRecorder::SetViewport(x, y, w, h);
    }
    // Turned into the x, y, width, height form, so both overloads update the same stored viewport
    // and leave the same kind of log line: left 100 and right 500 become x 100 and width 400.
    void SetViewport(const pz::Envelope<int32>& r) override
    {
        SetViewport(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override
    {
        x = viewport[0], y = viewport[1], w = viewport[2], h = viewport[3];
    }
    // The reverse of the envelope setter: width and height are added to the origin to give the
    // right and bottom edges.
    void GetViewport(pz::Envelope<int32>& r) const override
    {
        r = pz::Envelope<int32>(viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3], false);
    }
    void ClearDepthBuffer() override { Note("ClearDepthBuffer"); }
    using qortest::GlobeRenderRecorder::DrawTriangleStrip;
    // Copies the vertices during the call, so the tests can read them after the frame without
    // relying on the caller's memory.
    void DrawTriangleStrip(const renderer::IPackedPolygon& p) override
    {
        const Vertex* v = static_cast<const Vertex*>(p.vertices);
        quads.emplace_back(v, v + p.vertexCount);
        Note("DrawTriangleStrip(%d)", int(p.vertexCount));
    }
};

// A scene without globe that writes down the frame steps.
struct FrameScene : qortest::OpenScene {
    // Null until Make has finished, so the steps the scene takes while a view is being set up are
    // not written down.
    Log* log = nullptr;
    void Note(const char* s)
    {
        if (log)
            log->push_back(s);
    }
    // The comma expression notes the step and then returns false, so the scene reports nothing to
    // the view from any step that has a result.
    bool Update(C3DCameraView*, Camera*, NCLabeller*) override { return Note("scene.Update"), false; }
    void UpdateLabels(C3DCameraView*, Camera*, NCLabeller*) override { Note("scene.UpdateLabels"); }
    bool UploadDataToGPU(C3DCameraView*, Camera*) override { return Note("scene.UploadDataToGPU"), false; }
    bool Render(renderer::IRenderer*, C3DCameraView*, Camera*) override { return Note("scene.Render"), false; }
    bool RenderLateObjects(renderer::IRenderer*, C3DCameraView*, Camera*) override
    {
        return Note("scene.RenderLateObjects"), false;
    }
    bool EraseOldVisibleObjects(C3DCameraView*, Camera*) override { return Note("scene.EraseOldVisibleObjects"), false; }
    void SetUpdateScene() override { Note("scene.SetUpdateScene"); }
};

// Writes each notice as "type,a,b". The last value is printed unsigned, so 32 set bits read
// 4294967295 whether long has 32 or 64 bits.
struct Heard : UpdateListener {
    std::vector<std::string> notices;
    void StateChanged(Type type, unsigned long a, long b) override
    {
        notices.push_back(std::to_string(int(type)) + "," + std::to_string(a) + "," +
                          std::to_string(static_cast<unsigned long>(b)));
    }
};

// Collects the reported map angles; the other answers are neutral. The quaternion is a member
// because its getter returns a reference, which must not point to a temporary.
struct Owner : IViewListener {
    std::vector<double> angles;
    pz::Quat<double> q{0, 0, 0, 1};
    void ActivateStateChanged(bool) override {}
    pz::Quat<double> const& GetTrackingOrientation() const override { return q; }
    bool IsUpdateRequestedByObject(ISceneNode*) const override { return false; }
    void onMapAngleUpdated(double a) override { angles.push_back(a); }
};

// A camera that follows a test object.
struct TrackingCamera : Camera {
    // Assigns the inherited function directly, so the camera can follow a test object without a
    // real scene node behind it.
    void SetTrackMethod(TTrackedTargetFunction f) { m_trackedTargetFunction = f; }
};

// Draws the three overlay lines into a list.
struct LineFonts : qortest::NullFontRenderer {
    // Text and position are stored in step: at[i] belongs to lines[i]. The fixed text height of 12
    // makes the line positions predictable.
    std::vector<std::string> lines;
    std::vector<pz::Vec2<float>> at;
    int GetTextHeight() override { return 12; }
    int GetTextWidth(const char16_t*, int, int*, bool) override { return 100; }
    void DrawString(const char16_t* t, const TPosition& p, const pz::Vec2<float>&, int, float) override
    {
        std::string s;
        // Cuts each UTF-16 unit down to one char, which keeps the text intact as long as it is
        // plain ASCII, as the overlay's lines are.
        for (; *t; ++t)
            s += char(*t);
        lines.push_back(s);
        at.emplace_back(p.x, p.y);
    }
};

// Make builds a view over the recording scene and renderer, Frame renders once with empty logs,
// and Target, Composites and Probe then read off what that frame did. The clock stands still
// unless a test advances it.
class SceneViewFrame : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        scene.reset(new FrameScene());
    }
    void TearDown() override
    {
        // The view was given the scene as a raw pointer, so it goes before the scene, and the
        // camera made by that scene goes between them.
        view.reset();
        camera.reset();
        scene.reset();
        // A globe's sky made programs on the platform heap, which must go before its leak check.
        gl.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // May be called again within a test, as the loops over cases do: it replaces the view and
    // camera but keeps the scene, renderer and clock, so GL ids go on counting from one view to
    // the next.
    SceneView& Make(float x, float y, float w, float h, bool flip = false, bool withCamera = true)
    {
        // The new view is built before reset destroys the old one; whatever either of them logs is
        // wiped further down.
        view.reset(new SceneView(3, x, y, w, h, scene.get(), &gl, &fonts, 96, 2.0, nullptr, flip));
        pz::shared_ptr<ICamera> c =
            scene->CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        // Shares ownership with the pointer the scene returned while pointing at the concrete
        // Camera, which the tests need for its setters.
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        view->Init(&gl, &fonts, camera, 96);
        // Detached after Init, so the view has been through the normal setup; the fixture's own
        // pointer keeps the camera alive.
        if (!withCamera)
            view->DetachCamera();
        // Cleared last, and the scene's log attached last, so that a test sees nothing of the
        // setup.
        gl.log.clear();
        log.clear();
        scene->log = &log;
        return *view;
    }
    // Where the last Render drew: "offscreen", "direct" or "none", and the composites it made.
    std::string Target() const
    {
        // A clear marks a frame that really drew. A quiet frame that merely composites the cached
        // picture therefore counts as "none", and its quad is counted separately by Composites.
        if (!Has(gl.log, "ClearBuffers"))
            return "none";
        // Without a framebuffer the id is -1; no such binding is logged then, so a frame that fell
        // back is rightly called "direct".
        return Has(gl.log, "SetActiveFramebuffer(" + std::to_string(Probe().GLIds()[0]) + ")") ? "offscreen"
                                                                                                 : "direct";
    }
    // The recording scene draws no geometry, so every triangle strip in the log is a composite of
    // the cached picture.
    size_t Composites() const { return gl.Of("DrawTriangleStrip").size(); }
    SceneViewFrameProbe Probe() const { return SceneViewFrameProbe(*view); }
    // Empties the logs and quads first, so each check speaks of this one frame. It does not call
    // Update; flags raised earlier stay as they are.
    void Frame()
    {
        gl.log.clear();
        gl.quads.clear();
        log.clear();
        view->Render();
    }

    Log log;
    qortest::ScopedFakeLabeller labeller;
    qortest::ScopedFakeCameraClock clock;
    FrameRenderer gl;
    LineFonts fonts;
    std::unique_ptr<FrameScene> scene;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
};

// Half a pixel of width is too small to draw. Update must still run the callback but must not
// reach the scene, the labeller or the camera, and Render must not touch GL at all.
TEST_F(SceneViewFrame, ATinyViewRunsOnlyThePreRenderCallback)
{
    SceneView& v = Make(0, 0, 0.5f, 100);
    int called = 0;
    v.RegisterPreRenderCallback(pz::function<void>([&called] { ++called; }));
    labeller.calls.clear();
    // Update normally installs the view as the camera's collision check. Taking it out first makes
    // visible that a tiny view leaves before that step.
    camera->SetCollisionCheck(nullptr);
    v.Update();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(camera->GetCollisionCheck(), nullptr);
    EXPECT_TRUE(labeller.calls.empty());
    Frame();
    EXPECT_TRUE(gl.log.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneViewFrame, RenderChoosesItsTargetByTheFirstRowThatHolds)
{
    // The letters are opacity below one (O), redraw (R), force update (U), stale picture (P),
    // vertical flip (V), force collect (F) and an existing colour texture (T). The last three
    // fields are the target, the stale flag after the frame and the number of composite quads.
    struct Case {
        float opacity;
        bool R, U, P, V, F, T;
        const char* target;
        bool staleAfter;
        size_t composites;
    };
    // Rows follow the order of the decision, so an earlier condition wins. With U, P and T set,
    // the stale picture is not refreshed because an update is pending; U then draws directly, the
    // picture stays stale and no quad is made. A direct frame for R marks the picture stale, one
    // for U or F alone does not.
    const Case cases[] = {
        // O
        {0.5f, false, false, false, false, false, true, "offscreen", false, 1},
        {0.5f, true, true, true, true, true, true, "offscreen", false, 1},
        // R and V
        {1.0f, true, false, true, true, false, true, "offscreen", false, 1},
        // R
        {1.0f, true, false, false, false, false, true, "direct", true, 0},
        {1.0f, true, true, true, false, true, true, "direct", true, 0},
        // P and (V or (T and not U))
        {1.0f, false, true, true, true, false, true, "offscreen", false, 1},
        {1.0f, false, false, true, false, false, true, "offscreen", false, 1},
        // U: P with T and U, no flip
        {1.0f, false, true, true, false, false, true, "direct", true, 0},
        {1.0f, false, true, false, false, false, true, "direct", false, 0},
        // F
        {1.0f, false, false, false, false, true, true, "direct", false, 0},
        // P without texture and without flip is not enough
        {1.0f, false, false, true, false, true, false, "direct", true, 0},
        {1.0f, false, false, true, false, false, false, "none", true, 0},
        // otherwise: the cached picture again
        {1.0f, false, false, false, false, false, true, "none", false, 1},
        {1.0f, false, false, false, true, false, true, "none", false, 1},
    };
    for (const Case& c : cases) {
        SceneView& v = Make(0, 0, 64, 48);
        // Creating the framebuffer raises a redraw, which would hide the flags of the row. That is
        // got over with here, before the flags are set.
        v.Render(); // makes the framebuffer
        ASSERT_NE(Probe().GLIds()[0], -1);
        v.SetOpacity(c.opacity);
        Probe().SetFlip(c.V);
        Probe().Set(c.R, c.U, c.P, c.F);
        // Only the view's id is forgotten. The framebuffer id stays, so the view does not build
        // new objects, and a quiet frame has no picture to composite.
        if (!c.T)
            Probe().SetColorTexture(-1);
        Frame();
        // Spells out the row in the failure message, in the same letters as the fields.
        const std::string name = std::string(c.target) + " O" + std::to_string(c.opacity < 1) + " R" +
                                 std::to_string(c.R) + " U" + std::to_string(c.U) + " P" + std::to_string(c.P) +
                                 " V" + std::to_string(c.V) + " F" + std::to_string(c.F) + " T" + std::to_string(c.T);
        EXPECT_EQ(Target(), c.target) << name;
        EXPECT_EQ(Probe().Stale(), c.staleAfter) << name;
        EXPECT_EQ(Composites(), c.composites) << name;
        // The end of the frame runs whether or not anything was drawn.
        EXPECT_FALSE(Probe().ForceCollect()) << name;
        // Drawing to either target uses up the redraw request.
        if (std::string(c.target) != "none") {
            EXPECT_FALSE(Probe().Redraw()) << name;
        }
    }
}

TEST_F(SceneViewFrame, ARedrawGoesDirectAndTheNextQuietFrameRefreshesThePictureOnce)
{
    Make(0, 0, 64, 48);
    Frame(); // the new framebuffer raises the redraw
    EXPECT_EQ(gl.Of("CreateFramebuffer").size(), 1u);
    EXPECT_EQ(Target(), "direct");
    EXPECT_TRUE(Probe().Stale());
    // Leaves the stale flag alone standing: with a texture and no pending update this is the case
    // that refreshes the cached picture offscreen.
    Probe().Set(false, false, true, false);
    Frame();
    EXPECT_EQ(Target(), "offscreen");
    EXPECT_EQ(Composites(), 1u);
    // The refresh has cleared the stale flag, so from now on each frame just shows the cached
    // picture again, however often it is repeated.
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_EQ(Target(), "none");
        EXPECT_EQ(Composites(), 1u);
        EXPECT_TRUE(log.empty()) << "no scene work in an unchanged frame";
    }
}

// With half opacity the view wants to draw offscreen, but the framebuffer is refused. It has to
// give back what it had already made, draw directly instead, and recover by itself once creation
// works again.
TEST_F(SceneViewFrame, WithoutAFramebufferOffscreenDrawsDirectAndCompositesNothing)
{
    gl.refuseFramebuffers = true;
    qortest::ScopedCaptureLog captured;
    SceneView& v = Make(0, 0, 64, 48);
    v.SetOpacity(0.5f);
    Frame();
    // Ids are counted by the renderer: the texture gets 1 and the depth buffer 2, both in the size
    // of the view.
    EXPECT_EQ(gl.Of("LoadTexture"), Log{"LoadTexture(64x48 0x4200 1/1 1) -> 1"});
    EXPECT_EQ(gl.Of("CreateDepthBuffer"), Log{"CreateDepthBuffer(64x48) -> 2"});
    // The texture and the render buffer go; the framebuffer that was never made is not deleted.
    EXPECT_EQ(gl.Of("Delete"), (Log{"DeleteTexture(1)", "DeleteRenderBuffer(2)"}));
    ASSERT_EQ(captured.Matching("Unable to create Framebuffer with").size(), 1u);
    const qortest::LogLine line = captured.Matching("Unable to create Framebuffer with")[0];
    EXPECT_NE(line.text.find("E/Sphere"), std::string::npos) << line.text;
    EXPECT_EQ(qortest::LoggedMessage(line).substr(0, 8), "<Sphere>") << line.text;
    // After a failure no partial set remains. A leftover texture id would look like a usable
    // cached picture.
    EXPECT_EQ(Probe().GLIds(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(Target(), "direct");
    EXPECT_FALSE(Has(gl.log, "SetActiveFramebuffer(-1)"));
    EXPECT_EQ(Composites(), 0u);
    // Half opacity gives an alpha of 0.5 * 255 = 127.5, cut to 127, which is 0x7f.
    EXPECT_TRUE(Has(gl.log, "SetClearColor(0x7f000000)"));
    // The next frame tries again.
    gl.refuseFramebuffers = false;
    Frame();
    // The second try makes a new texture 3, depth buffer 4 and framebuffer 5; the deleted ids 1
    // and 2 are not used again.
    EXPECT_EQ(Probe().GLIds(), (std::vector<int>{5, 3, 4, -1}));
    EXPECT_EQ(Target(), "offscreen");
    EXPECT_EQ(Composites(), 1u);
}

// The steps before the framebuffer can fail too: pass 0 refuses the texture, pass 1 the depth
// buffer. Neither may go on to create a framebuffer, and both draw directly.
TEST_F(SceneViewFrame, AFailedTextureOrDepthBufferLeavesNothing)
{
    for (int which = 0; which < 2; ++which) {
        // Both switches are set in every pass, so the refusal of the first pass does not carry
        // over into the second.
        gl.refuseTextures = which == 0;
        gl.refuseRenderBuffers = which == 1;
        qortest::ScopedCaptureLog captured;
        Make(0, 0, 64, 48);
        Frame();
        EXPECT_EQ(Probe().GLIds(), (std::vector<int>{-1, -1, -1, -1})) << which;
        EXPECT_TRUE(gl.Of("CreateFramebuffer").empty()) << which;
        // When the texture is refused there is nothing to give back. When the depth buffer is
        // refused, the texture made just before it has to be deleted; it has id 1, as the refused
        // one used up no number.
        EXPECT_EQ(gl.Of("DeleteTexture"), which == 1 ? Log{"DeleteTexture(1)"} : Log{}) << which;
        // These two failures are not logged by the view; the message belongs to the framebuffer
        // step.
        EXPECT_TRUE(captured.Matching("Unable to create").empty()) << which;
        EXPECT_EQ(Target(), "direct") << which;
    }
}

TEST_F(SceneViewFrame, TheCompositeCarriesOpacityFlipAndScissor)
{
    SceneView& v = Make(100, 30, 400, 200, true);
    v.SetOpacity(0.5f);
    // The offsets are left, top, width and height as fractions of the view: left is 100 + 0.25 *
    // 400 = 200, right is 200 + 0.5 * 400 = 400, and the height stays the full 200.
    v.SetScissorTestOffsets(0.25f, 0.0f, 0.5f, 1.0f);
    const pz::Envelope<float> r = v.GetViewRectangleWithScissor();
    EXPECT_EQ(r.left, 200.0f);
    EXPECT_EQ(r.right, 400.0f);
    EXPECT_EQ(r.top, 30.0f);
    EXPECT_EQ(r.bottom, 230.0f);
    // Stands for what the host had bound before the view draws. Frame empties the log, so a later
    // line with 77 can only come from the view putting it back.
    gl.SetActiveFramebuffer(77);
    gl.SetViewport(0, 0, 800, 600);
    Frame();
    // Clear alpha truncated, vertex alpha rounded.
    EXPECT_TRUE(Has(gl.log, "SetClearColor(0x7f000000)"));
    // Inside the framebuffer the view starts at 0, so the scissor begins at 0.25 * 400 = 100; on
    // the host the view's origin (100, 30) is added.
    EXPECT_TRUE(Has(gl.log, "EnableScissors(100,0,200,200)")) << "offscreen scissor";
    EXPECT_TRUE(Has(gl.log, "EnableScissors(200,30,200,200)")) << "host scissor of the composite";
    const long restoreFb = IndexOf(gl.log, "SetActiveFramebuffer(77)");
    const long restoreVp = IndexOf(gl.log, "SetViewport(0,0,800,600)");
    const long quad = IndexOf(gl.log, "DrawTriangleStrip(4)");
    // The quad must land in the host's target, so binding and viewport have to be restored before
    // it is drawn. The first comparison also catches lines that are missing altogether.
    EXPECT_TRUE(restoreFb >= 0 && restoreFb < restoreVp && restoreVp < quad) << restoreFb << " " << restoreVp;
    ASSERT_EQ(gl.quads.size(), 1u);
    // The quad spans the whole view, x from 100 to 500, although just 200 to 400 is visible: the
    // cutting is left to the scissor.
    const auto& q = gl.quads[0];
    // xL = 100, yA = 600 - 30, yB = yA - 200; flipped texture coordinates.
    const float expected[4][4] = {{100, 370, 0, 0}, {100, 570, 0, 1}, {500, 370, 1, 0}, {500, 570, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].x, expected[i][0]) << i;
        EXPECT_EQ(q[i].y, expected[i][1]) << i;
        EXPECT_EQ(q[i].u, expected[i][2]) << i;
        EXPECT_EQ(q[i].v, expected[i][3]) << i;
        EXPECT_EQ(q[i].colour, 0x80FFFFFFu) << i;
    }
    // Unflipped, opaque.
    Probe().SetFlip(false);
    v.SetOpacity(1.0f);
    // Cleared after the change of opacity, so that no flag is left standing. The frame then draws
    // nothing new and composites the cached picture, which shows the opaque quad by itself.
    Probe().Set(false, false, false, false);
    Frame();
    ASSERT_EQ(gl.quads.size(), 1u);
    // Without the flip the vertical texture coordinates change places: the first vertex has 1 and
    // the second 0.
    EXPECT_EQ(gl.quads[0][0].v, 1.0f);
    EXPECT_EQ(gl.quads[0][1].v, 0.0f);
    EXPECT_EQ(gl.quads[0][0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(Has(gl.log, "ResetFlag(2)") && Has(gl.log, "ResetFlag(16)"));
    EXPECT_FALSE(Has(gl.log, "ResetFlag(1)")) << "blending stays on";
}

TEST_F(SceneViewFrame, AnOpacityOutsideZeroToOneKeepsItsAlphaInTheByte)
{
    // Without a limit 1.5 * 255 = 382 would leave 0x7e in the byte, a see-through colour; 0xff is
    // expected. 1.5 is not below one, so that view draws directly and has no quad, while -0.5 goes
    // offscreen with alpha 0.
    const struct {
        float opacity;
        const char* clear;
        size_t composites;
        uint32 quad;
    } cases[] = {
        {1.5f, "SetClearColor(0xff000000)", 0, 0},
        {-0.5f, "SetClearColor(0x00000000)", 1, 0x00FFFFFFu},
    };
    for (const auto& c : cases) {
        SceneView& v = Make(0, 0, 64, 48);
        v.SetOpacity(c.opacity);
        Frame();
        EXPECT_EQ(gl.Of("SetClearColor"), Log{c.clear}) << c.opacity;
        ASSERT_EQ(Composites(), c.composites) << c.opacity;
        if (c.composites) {
            EXPECT_EQ(gl.quads[0][0].colour, c.quad) << c.opacity;
        }
    }
}

TEST_F(SceneViewFrame, ContextResetForgetsTheObjectsAndTheNextFrameRecreatesThem)
{
    SceneView& v = Make(0, 0, 64, 48);
    Frame();
    // Creation runs texture 1, depth buffer 2, framebuffer 3, and the list puts the framebuffer
    // first.
    ASSERT_EQ(Probe().GLIds(), (std::vector<int>{3, 1, 2, -1}));
    gl.log.clear();
    v.ContextReset();
    EXPECT_EQ(Probe().GLIds(), (std::vector<int>{-1, -1, -1, -1}));
    // After a context reset the old ids no longer name this view's objects, so deleting them could
    // hit something else; they are simply forgotten.
    EXPECT_TRUE(gl.Of("Delete").empty());
    Probe().Set(false, false, false, false);
    Frame();
    EXPECT_EQ(Probe().GLIds(), (std::vector<int>{6, 4, 5, -1}));
    // All flags were cleared, yet the frame draws: creating the new objects 4, 5 and 6 raises the
    // redraw, since the new texture holds no picture yet.
    EXPECT_EQ(Target(), "direct");
    EXPECT_TRUE(Has(log, "scene.Render"));
}

// With a globe the reset also has the view's layers rebuild every texture.
TEST_F(SceneViewFrame, ContextResetRegeneratesTheTexturesOfTheViewsLayers)
{
    qortest::RecordingGL glFunctions; // the sky's programs are made against it
    qortest::ScopedFakeLayerFactory factory;
    SceneView& v = Make(0, 0, 64, 48);
    pz::Vec3<double> origin(0, 0, 0);
    pz::shared_ptr<CSphere> globe = pz::make_shared<CSphere>(0, scene.get(), origin, 1.0);
    ASSERT_TRUE(globe->Init());
    pz::shared_ptr<IGraphicObject> object(globe);
    scene->InsertSceneElement(object);
    // The camera's focus object is how it comes to know the globe, as the next check confirms.
    camera->SetFocusObject(globe.get());
    ASSERT_EQ(camera->GetSphere(), globe.get());
    Frame();
    // Makes sure the globe holds data for this very camera view; without it the reset would have
    // no layers to reach.
    ASSERT_NE(globe->GetSphereDataCameraSpecific(v.GetCameraView().get()), nullptr);
    factory.calls.clear();
    v.ContextReset();
    // The argument has all 64 bits set, so no texture is left out.
    EXPECT_EQ(factory.calls, Log{"TriggerTextureRegeneration(18446744073709551615)"});
    EXPECT_EQ(Probe().GLIds(), (std::vector<int>{-1, -1, -1, -1}));
    // The globe, the factory and the recording GL functions are local to this test and end before
    // TearDown, so the view has to go while they still exist.
    view.reset();
}

TEST_F(SceneViewFrame, WithoutACameraRenderOnlyClearsAndSkipsTheEndOfFrame)
{
    SceneView& v = Make(10, 20, 64, 48, false, false);
    v.SetBackgroundColor(0x00112233);
    // Serves as a marker: the end of a normal frame clears this flag, so finding it still set
    // shows that the end was skipped.
    v.SetForceCollectFlag();
    Frame();
    EXPECT_TRUE(Has(gl.log, "SetClearColor(0x00112233)"));
    EXPECT_TRUE(Has(gl.log, "EnableScissors(10,20,64,48)"));
    // Even a clear-only frame is confined to the view's own rectangle on the host, by scissor and
    // viewport.
    EXPECT_TRUE(Has(gl.log, "SetViewport(10,20,64,48)"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Probe().ForceCollect());
}

// Drawn or not, a frame with a camera ends with the providers' clean-up and its frame time; the
// clear-only frame without a camera does neither.
TEST_F(SceneViewFrame, TheEndOfFrameFollowsDrawnAndQuietFramesButNotTheClearOnlyOne)
{
    qortest::ScopedFakeMapCache mapCache;
    qortest::ScopedFakeLocator locator; // the provider's cache goes to a temporary folder
    // The local pointer keeps the controller alive for the whole test; the view reaches it through
    // GetInstance.
    pz::shared_ptr<dp::CDataProviderController> providers = dp::CDataProviderController::Produce();
    ASSERT_EQ(dp::CDataProviderController::GetInstance(), providers.get());
    Log journal;
    pz::shared_ptr<qortest::FanOutProvider> provider = qortest::FanOutProvider::Make(&journal, "p", 2, 10);
    for (bool withCamera : {true, false}) {
        Make(0, 0, 64, 48, false, withCamera);
        // The first frame draws because the new framebuffer raises a redraw. For the second all
        // flags are cleared, which makes it a quiet one; without a camera both merely clear and
        // count as "direct".
        for (const char* expected : {"direct", "none"}) {
            if (std::string(expected) == "none")
                Probe().Set(false, false, false, false);
            journal.clear();
            // No real frame time is negative, so a value of zero or more afterwards proves that
            // the end of the frame wrote it.
            Probe().FrameTime() = -1.0;
            Frame();
            EXPECT_EQ(Target(), withCamera ? expected : "direct") << withCamera;
            EXPECT_EQ(journal, withCamera ? Log{"cleanup p"} : Log{}) << withCamera << expected;
            EXPECT_EQ(Probe().FrameTime() >= 0.0, withCamera) << withCamera << expected;
        }
    }
    view.reset();
}

TEST_F(SceneViewFrame, UpdateAtRestChoosesByItsFlags)
{
    // The fields are the preparation: a forced reload pending (1) or not (-1), a camera in motion,
    // the force-update flag and a labeller that wants to collect. The last one is the list of
    // scene steps expected from a single Update.
    struct Case {
        int forced;
        bool moving;
        bool forceUpdate;
        bool collectNeeded;
        Log scene;
    };
    const Case cases[] = {
        // forced: a full update at rest, a scene update while the camera still moves
        {1, false, false, false, {"scene.Update", "scene.UpdateLabels"}},
        {1, true, false, false, {"scene.Update"}},
        // active
        {-1, true, true, false, {"scene.Update"}},
        {-1, true, false, true, {"scene.Update", "scene.UpdateLabels"}},
        // m_bForceUpdate
        {-1, false, true, false, {"scene.Update", "scene.UpdateLabels"}},
        // neither: labels only when the labeller asks
        {-1, false, false, true, {"scene.UpdateLabels"}},
        {-1, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SceneView& v = Make(0, 0, 64, 48);
        v.Update(); // the camera's first motion settles
        // One second is well past the 150 used for the motion check below, so the setup's own
        // motion no longer counts.
        clock.Advance(1000);
        v.Update();
        if (c.moving)
            camera->SetHeadingPitch(20.0, 0.0, false);
        ASSERT_EQ(v.GetCameraView()->IsMotionActive(150), c.moving);
        Probe().Set(false, c.forceUpdate, false, false);
        if (c.forced == 1)
            v.SetForceReloadFlag();
        labeller.collectingNeeded = c.collectNeeded;
        Heard heard;
        // Registered after the settling updates, so the listener hears nothing but the Update
        // under test.
        v.RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);
        log.clear();
        v.Update();
        EXPECT_EQ(log, c.scene) << c.forced << c.moving << c.forceUpdate << c.collectNeeded;
        // Back to "nothing pending" in every row: a forced update is used up by the one Update
        // that carries it out.
        EXPECT_EQ(Probe().ForcedUpdate(), -1);
        // A scene update makes the cached picture stale and tells the listeners. An update of the
        // labels alone does neither, as the row with just collectNeeded shows.
        const bool updated = !c.scene.empty() && c.scene[0] == "scene.Update";
        EXPECT_EQ(Probe().Stale(), updated);
        EXPECT_EQ(heard.notices, updated ? Log{"0,1,4294967295"} : Log{});
        // The listener is a local of this pass, while the view lives on until the next Make, so it
        // has to be taken off before it is destroyed.
        v.UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);
    }
}

TEST_F(SceneViewFrame, RequestsSetTheirFlags)
{
    SceneView& v = Make(0, 0, 64, 48);
    Heard heard;
    v.RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);

    Probe().Set(false, false, false, false);
    Probe().SetStyleless();
    v.SetForceReloadFlag(); // without a style only the pending update
    EXPECT_EQ(Probe().ForcedUpdate(), 1);
    EXPECT_FALSE(Probe().ForceUpdate() || Probe().Redraw());
    EXPECT_TRUE(heard.notices.empty());
    v.SetForceUpdateFlag();
    EXPECT_TRUE(Probe().ForceUpdate());
    EXPECT_TRUE(Probe().Redraw());
    // The immediate request takes the place of the reload that was pending since the call above.
    EXPECT_EQ(Probe().ForcedUpdate(), -1);
    EXPECT_EQ(heard.notices, Log{"0,1,4294967295"});

    Probe().Set(false, false, false, false);
    heard.notices.clear();
    v.SetScissorTestOffsets(0.1f, 0.2f, 0.3f, 0.4f);
    // Moving the scissor needs a new picture and a new choice of visible data, so it raises update
    // and redraw besides its own flag.
    EXPECT_TRUE(Probe().Redraw() && Probe().ForceUpdate() && Probe().ScissorChanged());
    EXPECT_EQ(heard.notices, Log{"0,1,4294967295"});
    float l, t, w, h;
    v.GetScissorTestOffsets(l, t, w, h);
    EXPECT_EQ(std::vector<float>({l, t, w, h}), std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}));

    v.SetFreeze(true);
    EXPECT_TRUE(v.IsFreeze());
    // The log has been empty since Make, so this also shows that none of the requests above called
    // the scene; freezing does.
    EXPECT_EQ(log, Log{"scene.SetUpdateScene"});
    v.SetWireFrameMode(true);
    EXPECT_TRUE(v.IsWireFrameMode());
    EXPECT_TRUE(v.GetCameraView()->IsWireFrame());
    EXPECT_EQ(v.getOptimalTextureQuadSize(), v.GetCameraView()->GetOptimalTextureQuadSize());
    v.UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);

    // Has no scene and is never initialised. The setters must then change nothing, and the quad
    // size is reported as -1.
    SceneView bare(4, 0, 0, 64, 48, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false);
    bare.SetWireFrameMode(true);
    bare.SetFreeze(true);
    EXPECT_FALSE(bare.IsWireFrameMode());
    EXPECT_FALSE(bare.IsFreeze());
    EXPECT_EQ(bare.getOptimalTextureQuadSize(), -1);
}

TEST_F(SceneViewFrame, TheFrameRateOverlayCountsFromItsSecondSample)
{
    SceneView& v = Make(0, 0, 640, 480);
    // A position of (0, 0) keeps the overlay off even though true is passed, so the corner itself
    // cannot be used as a place for it.
    v.SetDrawFPS(true, pz::Vec2<int>(0, 0));
    EXPECT_FALSE(v.GetDrawFPS());
    v.SetDrawFPS(true, pz::Vec2<int>(10, 20));
    EXPECT_TRUE(v.GetDrawFPS());
    EXPECT_EQ(Probe().FPSSum(), 0.0);
    EXPECT_EQ(Probe().FPSCount(), 0u);
    // The minimum starts at 100, so a rate above that never shows up as the minimum.
    EXPECT_EQ(Probe().MinFPS(), 100.0);

    // The first call has no earlier clock reading to measure from, so it prints a rate of zero and
    // leaves sum, count and minimum as they were.
    v.DrawFPS();
    EXPECT_EQ(fonts.lines, (Log{"FPS 0.00", "Avg FPS: 0.00", "Min FPS: 100.00"}));
    // (10, 20) times the pixel ratio 2; the lines 12 + 5 apart.
    ASSERT_EQ(fonts.at.size(), 3u);
    EXPECT_EQ(fonts.at[0], pz::Vec2<float>(20, 40));
    EXPECT_EQ(fonts.at[1], pz::Vec2<float>(20, 57));
    EXPECT_EQ(fonts.at[2], pz::Vec2<float>(20, 74));
    // 4 mm at 96 DPI: trunc(96 * 0.4 * 0.3937 + 0.5) = 15.
    EXPECT_EQ(fonts.GetTextState().m_fontSize, 15);
    EXPECT_EQ(fonts.GetTextState().m_color.value, 0xFF05F6F6u);
    fonts.lines.clear();
    // 20 ms between two calls make 1000 / 20 = 50 frames per second. As the first counted sample
    // it is the average too, and it lowers the minimum from 100.
    clock.Advance(20);
    v.DrawFPS();
    EXPECT_EQ(fonts.lines, (Log{"FPS 50.00", "Avg FPS: 50.00", "Min FPS: 50.00"}));
    // The same clock reading again gives no sample.
    fonts.lines.clear();
    // No time has passed, so there is no rate to compute. Counting a zero here would pull average
    // and minimum down; both must stay at 50.
    v.DrawFPS();
    EXPECT_EQ(fonts.lines, (Log{"FPS 0.00", "Avg FPS: 50.00", "Min FPS: 50.00"}));
    v.ResetFPSStats();
    EXPECT_EQ(Probe().FPSCount(), 0u);
}


// Without a globe an orbit drive cannot step, so the camera view reports the end of the motion
// in every frame: each frame of the continuous branch is then a full update.
TEST_F(SceneViewFrame, AContinuousMotionThatEndsGivesAFullUpdate)
{
    SceneView& v = Make(0, 0, 64, 48);
    v.Update();
    clock.Advance(1000);
    v.Update();
    labeller.collectingNeeded = false;
    for (int frame = 1; frame <= 3; ++frame) {
        // Set again for each frame, because the update before has ended the motion.
        camera->SetFlightStatus(ICameraView::eOrbitDrive);
        ASSERT_TRUE(v.GetCameraView()->IsContinuousMotion());
        Probe().Set(false, false, false, false);
        log.clear();
        clock.Advance(16);
        v.Update();
        EXPECT_EQ(log, (Log{"scene.Update", "scene.UpdateLabels"})) << frame;
        // The end of the motion puts the frame counter back to 0, so the rhythm of the continuous
        // branch never gets going here.
        EXPECT_EQ(Probe().ContinuousFrames(), 0) << frame;
        EXPECT_TRUE(Probe().Stale() && Probe().Redraw()) << frame;
    }
}

// Tracking is continuous motion that never ends on its own: two consecutive frames of every 120
// update the scene, the second with labels, and the download limit stays low until the camera rests.
TEST_F(SceneViewFrame, ContinuousMotionUpdatesTheSceneInTwoFramesOfEvery120)
{
    qortest::ScopedFakeMapCache mapCache;
    pz::shared_ptr<dp::CDataProviderController> providers = dp::CDataProviderController::Produce();
    ASSERT_EQ(dp::CDataProviderController::GetInstance(), providers.get());
    // The interface does not show the limit, so the concrete location is needed for the probe.
    const dp::CDataLocation* location = dynamic_cast<const dp::CDataLocation*>(providers->GetDataLocation());
    ASSERT_NE(location, nullptr);
    SceneView& v = Make(0, 0, 64, 48);
    auto tracking = pz::make_shared<TrackingCamera>();
    ASSERT_TRUE(tracking->Init(nullptr, scene.get(), u"t", 9));
    // Initialising again swaps the camera made by the fixture for the tracking one, on the same
    // view.
    v.Init(&gl, &fonts, tracking, 96);
    v.Update();
    clock.Advance(1000);
    v.Update();
    // This is the limit at rest; while the camera tracks, the loop expects 7.
    EXPECT_EQ(dp::DataLocationProbe::Limit(*location), 40);
    labeller.collectingNeeded = false;
    qortest::FakeTrackedObject object;
    object.SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.0, 20.0)));
    // The function that supplies the target's position is in place before tracking begins, so the
    // first tracked frame can use it.
    tracking->SetTrackMethod(object.TrackMethod());
    tracking->SetTrackingMode(&object);
    ASSERT_EQ(tracking->GetFlightStatus(), ICameraView::eTracking);
    std::vector<int> sceneUpdates, fullUpdates, otherLimits;
    // 240 frames cover two full rounds, so the repetition is checked as well as the first
    // occurrence.
    for (int frame = 1; frame <= 240; ++frame) {
        // A flag left by the frame before could cause an update of its own and blur the rhythm.
        Probe().Set(false, false, false, false);
        log.clear();
        clock.Advance(16);
        v.Update();
        ASSERT_TRUE(v.GetCameraView()->IsContinuousMotion()) << frame;
        // Sorts each frame by what the scene was asked to do: the 119th of a round updates the
        // scene, the 120th adds the labels, and any other frame must leave the scene alone.
        if (log == Log{"scene.Update"})
            sceneUpdates.push_back(frame);
        else if (log == Log{"scene.Update", "scene.UpdateLabels"})
            fullUpdates.push_back(frame);
        else
            EXPECT_TRUE(log.empty()) << frame;
        if (dp::DataLocationProbe::Limit(*location) != 7)
            otherLimits.push_back(frame);
    }
    EXPECT_EQ(sceneUpdates, (std::vector<int>{119, 239}));
    EXPECT_EQ(fullUpdates, (std::vector<int>{120, 240}));
    EXPECT_TRUE(otherLimits.empty()) << otherLimits.size() << " frames";
    // One update at rest is enough to bring the download limit back up.
    tracking->SetFlightStatus(ICameraView::eIdle);
    clock.Advance(16);
    v.Update();
    EXPECT_EQ(dp::DataLocationProbe::Limit(*location), 40);
    // The view goes first, while the tracked object and the data providers, which are locals of
    // this test, still exist.
    view.reset();
}

TEST_F(SceneViewFrame, TheHeadingIsReportedWhenItMovedMoreThanADegree)
{
    SceneView& v = Make(0, 0, 64, 48);
    Owner owner;
    v.SetCustomData(nullptr, &owner);
    camera->SetHeadingPitch(10.0, 0.0, false);
    // Removed so that the check after Update shows the view installing itself again.
    camera->SetCollisionCheck(nullptr);
    v.Update();
    EXPECT_EQ(camera->GetCollisionCheck(), static_cast<ICollisionCheck*>(&v));
    ASSERT_EQ(owner.angles.size(), 1u); // from -360
    // The later angles are compared with the one reported first, so the test does not rely on
    // where the map angle has its zero.
    const double start = owner.angles[0];
    EXPECT_EQ(Probe().LastHeading(), start);
    owner.angles.clear();
    std::vector<double> seen;
    // Steps of 0.6 degrees: after one step the difference is too small, after two it is 1.2 and a
    // notice goes out. Six frames thus give three notices, at 1.2, 2.4 and 3.6 degrees from the
    // start.
    for (int frame = 1; frame <= 6; ++frame) {
        camera->SetHeadingPitch(10.0 + 0.6 * frame, 0.0, false);
        v.Update();
        seen.push_back(Probe().LastHeading());
    }
    ASSERT_EQ(owner.angles.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(owner.angles[size_t(i)], start + 1.2 * (i + 1), 1e-6) << i;
    // The reference follows only when a notice went out.
    EXPECT_NEAR(seen[0], start, 1e-9);
    // The second frame moved the reference to 1.2, and the third is just 0.6 away from it, so the
    // reference stays. If it followed every frame, slow turning would never be reported.
    EXPECT_NEAR(seen[1], start + 1.2, 1e-6);
    EXPECT_NEAR(seen[2], start + 1.2, 1e-6);
}

} // namespace SceneViewFrame_test
} // namespace

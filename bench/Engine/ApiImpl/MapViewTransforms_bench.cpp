// The map view's point conversions on a fixed camera (a 1024 x 768 view of the globe scene) against
// GLM on the camera view's own matrices: glm::unProject of the pixel's ray met with the unit globe
// by glm::intersectRaySphere for TransformScreenToMap, glm::project of the point on the globe for
// TransformMapToScreen. And the frame time of the cursor's crosshair through the renderer against
// raw GL drawing the same 32-vertex line list. Under llvmpipe; run under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewCursor.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <QOpenGLFramebufferObject>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/intersect.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Each transform benchmark builds its own Scene, which attaches a map view to a screen, renders a
// frame and copies the camera's matrices for GLM. The GLM methods then repeat both conversions
// from those copies, and their benchmarks print the two results side by side before timing. The
// crosshair pair instead draws lines into a framebuffer and waits for GL after every frame. All of
// it needs a current GL context, which RegisterAll obtains before it registers anything.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// A pixel on the globe near the centre and a map point (10.5 E, 45.25 N) seen by the camera.
const pz::Vec2<int> kPixel(530, 400);

class View : public qorImpl::CMapView {
public:
    void Release() override {}
    using qorImpl::CMapView::GetSphereView;
};

// A map view attached to a whole screen over the globe scene, one frame drawn so that the camera
// stands; GL current and the framebuffer bound.
struct Scene {
    QOpenGLFramebufferObject fbo{kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil};
    qorbench::SdkRegistry registry;
    qortest::RecordingGLHost host{false};
    std::unique_ptr<qorImpl::CScreen> screen;
    pz::shared_ptr<MainController> core;
    pz::shared_ptr<IScene> scene;
    std::shared_ptr<qorImpl::CCamera> camera;
    View view;
    glm::dmat4 modelView{1.0}, projection{1.0};
    glm::dvec4 viewport{0, 0, kWidth, kHeight};
    pz::Vec2<int> mapPoint;
    bool ok = false;

    Scene()
    {
        fbo.bind();
        // Installed before the screen is produced. The callback only reports success and leaves
        // the font renderer as it is; the destructor removes it again.
        renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
        host.viewportRect = {0, 0, kWidth, kHeight};
        screen.reset(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        core = qorImpl::SDK::GetSphereRender(true).first;
        // A missing core or scene is passed on as null, so a single test further down covers every
        // step.
        scene = core ? core->CreateScene(true).first : nullptr;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        camera = std::make_shared<qorImpl::CCamera>(sphere);
        // The order of the conditions counts: Init has to succeed before the rendering area is
        // attached, and attaching reports success as 0. An early return leaves ok false.
        if (!screen || !sphere || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0)
            return;
        screen->Render();
        pz::shared_ptr<C3DCameraView> cameraView = view.GetSphereView()->GetCameraView();
        if (!cameraView)
            return;
        // make_mat4 reads 16 values column by column, the layout GLM itself uses. The copies hold
        // only for the camera as it stood in this frame.
        modelView = glm::make_mat4(cameraView->GetModelViewd().m);
        projection = glm::make_mat4(cameraView->GetPerspectived().m);
        mapPoint = view.TransformScreenToMap(kPixel);
        // (0, 0) stands for a pixel that misses the globe, so the scene counts as usable only with
        // some other point. That point is later the input of the reverse conversion.
        ok = mapPoint.x != 0 || mapPoint.y != 0;
    }
    ~Scene()
    {
        // Detaching happens in the destructor body, while the screen and camera members still
        // exist.
        view.DetachRenderingArea();
        renderer::CFontRenderer::RemoveInitCallback();
    }

    // The peer's map point of a pixel (y downwards): (0, 0) for a miss.
    pz::Vec2<int> GlmScreenToMap(const pz::Vec2<int>& p) const
    {
        // GLM counts window y from the bottom: pixel row 400 of 768 becomes 368.
        const double y = kHeight - double(p.y);
        // Depth 0 gives the point on the near plane and depth 1 the one on the far plane; the line
        // through both is the pixel's ray.
        const glm::dvec3 nearPoint = glm::unProject(glm::dvec3(p.x, y, 0.0), modelView, projection, viewport);
        const glm::dvec3 farPoint = glm::unProject(glm::dvec3(p.x, y, 1.0), modelView, projection, viewport);
        const glm::dvec3 dir = glm::normalize(farPoint - nearPoint);
        double distance = 0;
        // The direction must be normalized, and the fourth argument is the squared radius, which
        // for the unit globe is 1 as well.
        if (!glm::intersectRaySphere(nearPoint, dir, glm::dvec3(0, 0, 0), 1.0, distance))
            return pz::Vec2<int>(0, 0);
        const glm::dvec3 hit = nearPoint + dir * distance;
        const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(pz::Vec3<double>(hit.x, hit.y, hit.z), false);
        // Map units are 3,200,000 to a degree, so 10.5 degrees become 33,600,000. Even 180
        // degrees, 576,000,000, fit an int.
        return pz::Vec2<int>(qorImpl::CMapView::RoundHalfAway(lonLat.x * 3200000.0),
                             qorImpl::CMapView::RoundHalfAway(lonLat.y * 3200000.0));
    }
    pz::Vec2<int> GlmMapToScreen(const pz::Vec2<int>& m) const
    {
        // Undoes the scaling to degrees and puts the point on the unit globe. The projection below
        // has no visibility test, so a point on the far side would get a screen position too.
        const pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(m.x / 3200000.0, m.y / 3200000.0));
        const glm::dvec3 s = glm::project(glm::dvec3(p.x, p.y, p.z), modelView, projection, viewport);
        return pz::Vec2<int>(qorImpl::CMapView::RoundHalfAway(s.x), qorImpl::CMapView::RoundHalfAway(kHeight - s.y));
    }
};

void ScreenToMapOurs(benchmark::State& state)
{
    // Built outside the timed loop, so the frame and the set-up don't count in the time of a
    // conversion.
    Scene s;
    if (!s.ok)
        return state.SkipWithError("no map view on the globe");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view.TransformScreenToMap(kPixel));
}

void ScreenToMapGlm(benchmark::State& state)
{
    Scene s;
    if (!s.ok)
        return state.SkipWithError("no map view on the globe");
    const pz::Vec2<int> ours = s.view.TransformScreenToMap(kPixel), peer = s.GlmScreenToMap(kPixel);
    // The library may call this function several times while it settles on an iteration count; the
    // static flag keeps the comparison to one printed line.
    static bool told = false;
    if (!told)
        std::printf("screen to map: (%d, %d), glm (%d, %d)\n", ours.x, ours.y, peer.x, peer.y), told = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.GlmScreenToMap(kPixel));
}

void MapToScreenOurs(benchmark::State& state)
{
    Scene s;
    if (!s.ok)
        return state.SkipWithError("no map view on the globe");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view.TransformMapToScreen(s.mapPoint));
}

void MapToScreenGlm(benchmark::State& state)
{
    Scene s;
    if (!s.ok)
        return state.SkipWithError("no map view on the globe");
    const pz::Vec2<int> ours = s.view.TransformMapToScreen(s.mapPoint), peer = s.GlmMapToScreen(s.mapPoint);
    static bool told = false;
    if (!told)
        std::printf("map to screen: (%d, %d), glm (%d, %d)\n", ours.x, ours.y, peer.x, peer.y), told = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.GlmMapToScreen(s.mapPoint));
}

// The crosshair of the cursor at the centre, scale 1.5, one glFinish per frame.
void CrosshairOurs(benchmark::State& state)
{
    Scene s;
    // Needs only the screen's renderer, so it tests that instead of ok.
    renderer::IRenderer* gl = s.screen ? s.screen->GetRenderer() : nullptr;
    if (gl == nullptr)
        return state.SkipWithError("no renderer");
    gl->SetViewport(0, 0, kWidth, kHeight);
    NCScreenRenderer screen(gl, nullptr);
    QOpenGLFunctions* f = qorbench::TheGLBenchContext().context->functions();
    for (auto _ : state) {
        qorImpl::RenderCursor(&screen, pz::Vec2<int>(kWidth / 2, kHeight / 2), pz::Envelope<int>(0, 0, kWidth, kHeight, false),
                              1.5f);
        // The flush sends out draw calls the renderer still holds, and glFinish waits until they
        // are done. Without both, a frame's work could slip out of its own measurement.
        gl->FlushDrawCalls();
        f->glFinish();
    }
}

// The same 64 line ends from client memory with one flat-colour program.
void CrosshairRawGL(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight);
    fbo.bind();
    qorbench::FlatColorProgram program;
    if (!program.Make())
        return state.SkipWithError("shader");
    // The outline of one arm around the centre, in unscaled pixels. Its 8 points joined in a ring
    // make 8 lines.
    static const int arm[8][2] = {{-5, -2}, {-7, -2}, {-7, -1}, {-20, -1}, {-20, 1}, {-7, 1}, {-7, 2}, {-5, 2}};
    float ends[128];
    int n = 0;
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 8; ++k)
            for (int e = 0; e < 2; ++e) {
                // The remainder joins the last point back to the first. Four arms of 8 lines with
                // 2 ends of 2 values fill exactly the 128 floats.
                const int x = arm[(k + e) % 8][0], y = arm[(k + e) % 8][1];
                // Turns or mirrors the left arm into the others: its tip (-20, -1) goes to (1,
                // -20), (20, -1) and (1, 20).
                const int tx = a == 0 ? x : a == 1 ? -y : a == 2 ? -x : -y;
                const int ty = a == 0 ? y : a == 1 ? x : a == 2 ? y : -x;
                // Scales by 1.5, moves to the centre and adds half a pixel to hit pixel centres:
                // -20 gives 512 - 30 + 0.5 = 482.5.
                ends[n++] = float(kWidth / 2 + qorImpl::CMapView::RoundHalfAway(tx * 1.5)) + 0.5f;
                ends[n++] = float(kHeight / 2 - qorImpl::CMapView::RoundHalfAway(ty * 1.5)) + 0.5f;
            }
    QOpenGLFunctions* gl = program.Begin(kWidth, kHeight);
    // With no buffer bound, GL takes the last argument of the next call as a client memory
    // address. The array therefore has to outlive the draw calls.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, ends);
    for (auto _ : state) {
        gl->glDrawArrays(GL_LINES, 0, 64);
        gl->glFinish();
    }
    program.End();
}

void RegisterAll()
{
    // Without a context nothing is registered, since every body creates a framebuffer object
    // first.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("MapViewTransforms/glm/screen to map", ScreenToMapGlm);
    benchmark::RegisterBenchmark("MapViewTransforms/map view/screen to map", ScreenToMapOurs);
    benchmark::RegisterBenchmark("MapViewTransforms/glm/map to screen", MapToScreenGlm);
    benchmark::RegisterBenchmark("MapViewTransforms/map view/map to screen", MapToScreenOurs);
    benchmark::RegisterBenchmark("MapViewCursor/raw GL/crosshair", CrosshairRawGL)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MapViewCursor/map view/crosshair", CrosshairOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "glm,raw GL", "map view", RegisterAll);
}

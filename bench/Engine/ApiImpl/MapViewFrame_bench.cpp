// 600 frames of a 1024 x 768 map view through the screen's frame (BeginRenderFrame, the scene
// views' drawing, EndRenderFrame) with one 60-frame style cross-fade, against a raw GL loop that
// clears and blends two full-screen textured quads with the same opacity ramp. Under llvmpipe in
// an OpenGL ES context; the view shows a globe scene without map data. Run under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times two ways of drawing the same number of frames into an offscreen framebuffer of equal size.
// Ours builds a host, screen, scene, camera and view, attaches the view, then starts a fade and
// calls the screen's Render in a loop. Peer compiles one small shader and issues the clears and
// quad draws itself. Both need the OpenGL context that RegisterAll makes current before it
// registers them, and main hands RegisterAll to the runner.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 600;
// Read only by the raw GL loop, and it must match the divisor in that loop's opacity ramp. The map
// view ends its fade by itself.
constexpr int kFadeFrames = 60;

class View : public qorImpl::CMapView {
public:
    // The view is a local variable of Ours, so its scope ends its life and Release has nothing to
    // free.
    void Release() override {}
    // The fade as a style change leaves it: a second view over the same area.
    bool StartFade()
    {
        // A null controller yields an empty record, so the check below covers both a missing
        // controller and a failed creation.
        pz::shared_ptr<::IScreen> controller = ScreenController();
        ::IScreen::TViewRecord made = controller ? controller->CreateView(0.f, 0.f, 1.f, 1.f, 0) : ::IScreen::TViewRecord();
        if (!made.first)
            return false;
        // A nonzero id marks a fade in progress, and Ours expects it to be 0 again after the last
        // frame. The frame count restarts with it, so each fade runs from its beginning.
        GetRenderState()->m_transitionViewId = made.second;
        GetRenderState()->m_transitionFrames = 0;
        return true;
    }
};

void Ours(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    qorbench::SdkRegistry registry;
    // Set for the whole process rather than for one screen, hence the matching removal after the
    // inner block has destroyed the view and the screen.
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    {
        qortest::RecordingGLHost host(false);
        host.viewportRect = {0, 0, kWidth, kHeight};
        std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        pz::shared_ptr<MainController> core = qorImpl::SDK::GetSphereRender(true).first;
        pz::shared_ptr<IScene> scene = core ? core->CreateScene(true).first : nullptr;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        auto camera = std::make_shared<qorImpl::CCamera>(sphere);
        View view;
        // The order matters: the pointers are tested before they are dereferenced, and Init runs
        // before the attach, which answers 0 on success.
        if (!screen || !sphere || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0) {
            state.SkipWithError("no screen or map view");
        } else {
            for (auto _ : state) {
                // Each iteration starts a fade of its own, so creating the second view is part of
                // the measured time.
                if (!view.StartFade())
                    state.SkipWithError("no fade view");
                for (int frame = 0; frame < kFrames; ++frame)
                    if (screen->Render() != 0)
                        state.SkipWithError("frame failed");
                // A fade still running here would carry over into the next iteration and change
                // the work it measures.
                if (view.GetRenderState()->m_transitionViewId != 0)
                    state.SkipWithError("the fade did not end");
            }
        }
        // Runs on the failure path too, while the screen and camera the view was attached to still
        // exist.
        view.DetachRenderingArea();
    }
    renderer::CFontRenderer::RemoveInitCallback();
}

// Maps clip space to texture space: -1 becomes 0 and 1 becomes 1, so the quad shows the whole
// texture.
const char* const kVertex = R"(
attribute vec2 a_pos;
varying vec2 v_uv;
void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); })";
// Opacity scales alpha alone; the blend function then turns it into a fade over what is already
// drawn.
const char* const kFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform float u_opacity;
varying vec2 v_uv;
void main() { vec4 c = texture2D(u_tex, v_uv); gl_FragColor = vec4(c.rgb, c.a * u_opacity); })";

void Peer(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    QOpenGLShaderProgram program;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment) || !program.link()) {
        state.SkipWithError("shader");
        return;
    }
    GLuint textures[2];
    gl->glGenTextures(2, textures);
    // Every channel is 128 of 255, so even at opacity 1 the quads are translucent and blending has
    // to read the target.
    std::vector<unsigned char> texels(size_t(kWidth) * kHeight * 4, 0x80);
    for (GLuint texture : textures) {
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter expects mipmaps, and only level 0 is uploaded.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    // Corners in triangle strip order, two floats each: lower left, lower right, upper left, upper
    // right.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    program.bind();
    const int pos = program.attributeLocation("a_pos");
    const int opacity = program.uniformLocation("u_opacity");
    gl->glEnableVertexAttribArray(pos);
    // With no buffer bound, the attribute pointer is an address in client memory, so quad must
    // stay alive until the last draw.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glVertexAttribPointer(pos, 2, GL_FLOAT, GL_FALSE, 0, quad);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        // Counts from 1, so the ramp ends exactly at zero.
        for (int frame = 1; frame <= kFrames; ++frame) {
            gl->glClearColor(0.f, 0.f, 0.f, 1.f);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
            program.setUniformValue(opacity, 1.f);
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            if (frame <= kFadeFrames) {
                gl->glBindTexture(GL_TEXTURE_2D, textures[1]);
                // Frame 1 gives about 0.983, frame 30 gives 0.5 and frame 60 gives 0; from frame
                // 61 on the second quad is skipped.
                program.setUniformValue(opacity, float(1.0 - frame / 60.0));
                gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
            gl->glFlush();
        }
        // Waits for the queued drawing, so that the iteration's time includes the rendering and
        // not just its submission.
        gl->glFinish();
    }
    gl->glDeleteTextures(2, textures);
}

void RegisterAll()
{
    // Without a context nothing is registered, as both benchmarks create GL objects at once.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // The two names differ only in "raw GL" and "map view", the same strings main passes to the
    // runner.
    benchmark::RegisterBenchmark("MapViewFrame/llvmpipe/raw GL/1024x768 600 frames", Peer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapViewFrame/llvmpipe/map view/1024x768 600 frames", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "raw GL", "map view", RegisterAll);
}

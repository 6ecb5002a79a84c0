// A frame of 1,000 draws whose state changes five times (blending on at draw 200, the depth test
// at 400, the scissor at 600, the colour mask at 800, the cull mode at 900): the back end's lazy
// updates before each draw, against raw GL through QOpenGLFunctions (Qt5Gui) sending every state
// call on every draw. One iteration is one frame (a forced update of every block, then the
// draws), so the time ratio is the ratio per draw; the draw call itself is left out of both.
// Under llvmpipe in an OpenGL ES context, and on the tests' recording GL table, where the GL
// calls per draw are counted for both and their ratio given. Runs under Xvfb (xvfb-run -a).
#include "support/GLBench.h"

#include <Renderer/GLFunctions.h>
#include <Renderer/OpenGLRenderer.h>
#include <support/RecordingGL.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace renderer;
using R = IRenderer;

constexpr int kDraws = 1000;

// The state the naive sequence keeps, with the values the renderer's defaults have.
struct NaiveState {
    bool blending = false;
    bool depthTest = false;
    bool scissor = false;
    uint8 colorMask = 0x0F;
    GLenum cullFace = GL_BACK;
};

// The state changes of draw i, for both sides.
void ChangeNaive(NaiveState& s, int i)
{
    switch (i) {
    case 0: s = NaiveState(); break;
    case 200: s.blending = true; break;
    case 400: s.depthTest = true; break;
    case 600: s.scissor = true; break;
    case 800: s.colorMask = 0x07; break;
    case 900: s.cullFace = GL_FRONT; break;
    default: break;
    }
}

void ChangeOurs(R& r, int i)
{
    switch (i) {
    case 200: r.SetFlag(R::EFlg_Blend); break;
    case 400: r.SetFlag(R::EFlg_DepthTest); break;
    case 600: r.EnableScissors(10, 20, 30, 40); break;
    case 800: r.SetColorMask(0x07); break;
    case 900: r.SetCullMode(R::ECull_Front); break;
    default: break;
    }
}

template <class F> void Switch(F& gl, GLenum cap, bool on)
{
    if (on)
        gl.glEnable(cap);
    else
        gl.glDisable(cap);
}

// Every state call of the three per-draw blocks, as a renderer without applied copies sends them.
template <class F> void SendEverything(F& gl, const NaiveState& s)
{
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(s.cullFace);
    gl.glFrontFace(GL_CCW);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    Switch(gl, GL_SCISSOR_TEST, s.scissor);
    gl.glScissor(10, 20, 30, 40);
    gl.glDisable(GL_DITHER);
    Switch(gl, GL_DEPTH_TEST, s.depthTest);
    gl.glDepthMask(GL_TRUE);
    gl.glDepthFunc(GL_LESS);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glStencilFunc(GL_ALWAYS, 0, 0xFF);
    gl.glStencilMask(0xFF);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    Switch(gl, GL_BLEND, s.blending);
    gl.glColorMask(s.colorMask & 1, (s.colorMask >> 1) & 1, (s.colorMask >> 2) & 1, (s.colorMask >> 3) & 1);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.glBlendColor(0, 0, 0, 0);
}

// Starts a frame as the screen does, then the draws' updates.
void OursFrame(COpenGLRenderer& r)
{
    r.LoadDefaultState();
    r.UpdateRasterizerState(true);
    r.UpdateDepthStencilState(true);
    r.UpdateBlendState(true);
    for (int i = 0; i < kDraws; ++i) {
        ChangeOurs(r, i);
        r.UpdateRasterizerState(false);
        r.UpdateDepthStencilState(false);
        r.UpdateBlendState(false);
    }
}

template <class F> void NaiveFrame(F& gl)
{
    NaiveState s;
    for (int i = 0; i < kDraws; ++i) {
        ChangeNaive(s, i);
        SendEverything(gl, s);
    }
}

void SetPerDraw(benchmark::State& state)
{
    state.counters["per_draw"] = benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    std::unique_ptr<IRenderer> renderer(IRenderer::ProduceModule(pz::function<bool>()));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    for (auto _ : state)
        OursFrame(r);
    QOpenGLContext::currentContext()->functions()->glFinish();
    SetPerDraw(state);
}

void Qt(benchmark::State& state)
{
    QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
    for (auto _ : state)
        NaiveFrame(gl);
    gl.glFinish();
    SetPerDraw(state);
}

// Both sequences on one recording table in one run, so that their ratio is printed beside them;
// the name holds neither side's tag, so the time reporter does not pair it.
void Calls(benchmark::State& state)
{
    qortest::RecordingGL recording;
    std::unique_ptr<IRenderer> renderer(IRenderer::ProduceModule(pz::function<bool>()));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    IGLFunctions& gl = GL();
    uint64_t naive = 0, ours = 0, frames = 0;
    for (auto _ : state) {
        recording.ClearCalls();
        NaiveFrame(gl);
        naive += recording.Calls().size();
        recording.ClearCalls();
        OursFrame(r);
        ours += recording.Calls().size();
        ++frames;
    }
    recording.ClearCalls();
    const double draws = double(frames) * kDraws;
    state.counters["naive_calls_per_draw"] = frames ? double(naive) / draws : 0;
    state.counters["backend_calls_per_draw"] = frames ? double(ours) / draws : 0;
    state.counters["calls_ratio"] = ours ? double(naive) / double(ours) : 0;
    renderer.reset();
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OpenGLRendererState/calls/1000 draws, 5 changes", Calls);
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("OpenGLRendererState/llvmpipe/qt/1000 draws, 5 changes", Qt);
    benchmark::RegisterBenchmark("OpenGLRendererState/llvmpipe/backend/1000 draws, 5 changes", Ours);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qt", "backend", RegisterAll);
}

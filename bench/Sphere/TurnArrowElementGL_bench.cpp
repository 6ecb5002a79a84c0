// A frame of 200 turn arrows (straight, left and U-turn shapes across a 256 x 256 tile target):
// each element computes its two heads and draws its outline and fill shafts and heads through
// the engine's renderer; against raw GL submitting the same 800 triangle strips, colour by
// colour, from client arrays with one program. Under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/TileWindow.h>
#include <Sphere/Layers/TurnArrowElement.h>

#include <support/TurnArrowMargins.h>
#include <support/WhiteAtlasTexel.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using V = pz::Vec2<int>;

constexpr int kSide = 256;
// The 256 pixel target is therefore 2048 engine units a side; shapes are laid out in pixels and
// multiplied by this when their points are added.
constexpr int kUnits = 8; // engine units per pixel
constexpr int kArrows = 200;
// Largest int, used for both coordinates of the extra point that MakeArrows puts before and after
// the real points of each arrow.
constexpr int kNo = 0x7FFFFFFF;

// Arrows on a 20 x 10 grid of cells, the three shapes in turn.
std::vector<CTurnArrowElement> MakeArrows(CMarginPointsCreator* creator, CMapTexture* texture)
{
    std::vector<CTurnArrowElement> arrows;
    for (int i = 0; i < kArrows; ++i) {
        // Arrow 47 falls in column 7, row 2, so x = 90 and y = 54, and 47 % 3 = 2 makes it a
        // U-turn. Over all 200 arrows the points stay between 3 and 238 in x and between 4 and 243
        // in y, inside the target.
        const int x = (i % 20) * 12 + 6, y = (i / 20) * 25 + 4;
        pz::vector<V> points;
        points.push_back(V(kNo, kNo));
        const auto add = [&](int px, int py) { points.push_back(V(px * kUnits, py * kUnits)); };
        switch (i % 3) {
        case 0:
            add(x, y), add(x, y + 14);
            break;
        case 1:
            add(x + 4, y), add(x + 4, y + 10), add(x - 2, y + 10);
            break;
        default:
            add(x - 3, y), add(x - 3, y + 12), add(x + 3, y + 12), add(x + 3, y + 6);
        }
        points.push_back(V(kNo, kNo));
        CTurnArrowElement e(creator, texture);
        e.Create(points);
        // Strips repeats these widths and colours as literals; change both places together, or the
        // two benchmarks draw different pictures.
        e.SetInnerWidth(0.5f);
        e.SetOutterWidth(1.0f);
        e.SetInnerColor(int(0xFF0000FFu));
        e.SetOutterColor(int(0xFF20E0E0u));
        arrows.push_back(e);
    }
    return arrows;
}

// The elements are built with the addresses of creator and texture, so both are declared first:
// they exist before the arrows and are destroyed after them.
struct Fixture {
    CMarginPointsCreator creator;
    CMapTexture texture;
    std::vector<CTurnArrowElement> arrows;
    Fixture()
    {
        creator.SetCosArcMedian(1.0f);
        arrows = MakeArrows(&creator, &texture);
    }
};

void Elements(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    // Declared after target, so the renderer is destroyed before the target it was made for.
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, kSide, kSide);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    Fixture f;
    const pz::Envelope<int> tile(0, 0, kSide * kUnits, kSide * kUnits, false);
    const uint32 white = qortest::BindWhiteAtlasTexel(*r, 0);
    r->SetViewport(0, 0, kSide, kSide);
    r->ResetFlag(R::EFlg_CullFace);
    r->ResetFlag(R::EFlg_DepthTest);
    r->ResetFlag(R::EFlg_Blend);
    for (auto _ : state) {
        r->SetActiveTexture(white);
        CTileWindow::LoadMatrices(r.get(), double(kSide * kUnits), pz::Envelope<float>(0, 0, 1, 1, false));
        // Taken by reference because the heads are computed into the element itself. This happens
        // in every iteration, so head geometry is part of the measured time.
        for (CTurnArrowElement& e : f.arrows) {
            e.ComputeArrowPoints(true);
            e.ComputeArrowPoints(false);
            e.Render(r.get(), nullptr, tile);
        }
        // Flushed first, so that draws the renderer still holds reach GL before glFinish waits for
        // them; the iteration then covers the finished frame.
        r->FlushDrawCalls();
        qorbench::GLBenchTarget::TheGL()->functions()->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kArrows);
    r->DeleteTexture(white);
}

// The strips one frame of the elements submits, in NDC, with their colours.
struct TStrip {
    uint32 colour;
    std::vector<float> xy;
};

// Runs the same head computation as Elements, then collects four strips per arrow: outline shaft,
// outline head, fill shaft, fill head. The outline comes first so that the fill is drawn over it.
std::vector<TStrip> Strips(Fixture& f)
{
    std::vector<TStrip> strips;
    const auto ndc = [](const V& p, std::vector<float>& out) {
        // Maps 0..2048 engine units to -1..1: 0 gives -1, 1024 gives 0 and 2048 gives 1.
        out.push_back(float(p.x) * 2.0f / float(kSide * kUnits) - 1.0f);
        out.push_back(float(p.y) * 2.0f / float(kSide * kUnits) - 1.0f);
    };
    for (CTurnArrowElement& e : f.arrows) {
        e.ComputeArrowPoints(true);
        e.ComputeArrowPoints(false);
        const float widths[2] = {1.0f, 0.5f};
        const uint32 colours[2] = {0xFF20E0E0u, 0xFF0000FFu};
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<V> margin = qortest::TurnArrowMargins(f.creator, e, widths[pass]);
            const int count = int(margin.size());
            TStrip shaft{colours[pass], {}}, head{colours[pass], {}};
            for (int i = 0; i < count; ++i)
                ndc(margin[size_t(i)], shaft.xy);
            // The heads are valid here only because both ComputeArrowPoints calls came earlier in
            // the loop. Six points are read from each, which makes a strip of four triangles.
            const V* h = pass == 0 ? e.GetOuterHead() : e.GetInnerHead();
            for (int i = 0; i < 6; ++i)
                ndc(h[i], head.xy);
            strips.push_back(shaft);
            strips.push_back(head);
        }
    }
    return strips;
}

void RawGL(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    if (!target.Make(kSide, kSide)) {
        state.SkipWithError("no GL");
        return;
    }
    Fixture f;
    // Built once before timing, so this side measures submission and drawing only, without the
    // geometry work.
    const std::vector<TStrip> strips = Strips(f);
    target.fbo->bind();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute highp vec2 pos;\n"
                                    "void main() { gl_Position = vec4(pos, 0.0, 1.0); }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "uniform lowp vec4 c;\n"
                                    "void main() { gl_FragColor = c; }");
    // An attribute binding takes effect at link time, so it has to precede link(); the draw loop
    // relies on location 0.
    program.bindAttributeLocation("pos", 0);
    if (!program.link()) {
        state.SkipWithError("program");
        return;
    }
    gl->glViewport(0, 0, kSide, kSide);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    program.bind();
    const int colour = program.uniformLocation("c");
    gl->glEnableVertexAttribArray(0);
    for (auto _ : state) {
        for (const TStrip& s : strips) {
            const uint32 c = s.colour;
            // The lowest byte is red and the highest alpha: 0xFF20E0E0 gives red 224, green 224,
            // blue 32 and alpha 255, each divided by 255.
            gl->glUniform4f(colour, float(c & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f,
                            float(c >> 16 & 0xFF) / 255.0f, float(c >> 24) / 255.0f);
            // The stride of 8 bytes is one x, y pair of floats. GL reads this client memory when
            // glDrawArrays runs, so strips must stay alive and unchanged through the loop.
            gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, s.xy.data());
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(s.xy.size() / 2));
        }
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kArrows);
    gl->glDisableVertexAttribArray(0);
    program.release();
    target.fbo->release();
}

void RegisterAll()
{
    // Without a context nothing is registered, so neither side runs.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // The two names differ only in the middle part, which matches the side names main passes to
    // RunWithGLES; keep them in step.
    benchmark::RegisterBenchmark("TurnArrows/raw-gl/200 arrows", RawGL)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TurnArrows/elements/200 arrows", Elements)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw-gl", "elements", RegisterAll); }

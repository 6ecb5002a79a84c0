// One draw's state bookkeeping in the renderer core: five state setters and flags, then a push,
// load and pop of the model matrix; against a plain struct of the same fields and QMatrix4x4 in a
// QStack (Qt5Gui). ns per draw (one draw an iteration).
#include "support/BenchMain.h"

#include <support/CoreBackEnd.h>

#include <QMatrix4x4>
#include <QStack>
#include <benchmark/benchmark.h>

namespace {

using R = renderer::IRenderer;

// The fields the draw sets, as a renderer without switches or copies would keep them.
struct PlainState {
    bool blending = false;
    int colorMode = 0;
    int srcRGB = 6, dstRGB = 7, srcAlpha = 0, dstAlpha = 1;
    int depthComparison = 1;
    uint32 color = 0;
    bool scissorOn = false;
    int scissor[4] = {0, 0, 0, 0};
};

void Peer(benchmark::State& state)
{
    PlainState s;
    QStack<QMatrix4x4> model;
    model.push(QMatrix4x4());
    QMatrix4x4 m;
    m.translate(3, 4, 0);
    int i = 0;
    for (auto _ : state) {
        s.blending = true;
        s.colorMode = 1;
        s.srcRGB = s.dstRGB = s.srcAlpha = s.dstAlpha = 1;
        s.depthComparison = 3;
        s.color = uint32(i++);
        s.scissorOn = true;
        s.scissor[0] = 10, s.scissor[1] = 20, s.scissor[2] = 40, s.scissor[3] = 60;
        model.push(model.top());
        model.top() = m;
        benchmark::DoNotOptimize(model.top().constData());
        model.pop();
        s.colorMode = 0;
        benchmark::DoNotOptimize(s);
    }
}

void Ours(benchmark::State& state)
{
    qortest::CoreBackEnd core;
    pz::Mat4<float> m = pz::Mat4<float>::Ident();
    m.m[12] = 3;
    m.m[13] = 4;
    R& r = core;
    int i = 0;
    for (auto _ : state) {
        r.SetFlag(R::EFlg_Blend | R::EFlg_Textured);
        r.SetBlendFactorMode(R::EBlend_One, R::EBlend_One, R::EBlend_One, R::EBlend_One);
        r.SetDepthTest(R::ECmp_Greater);
        r.SetColor(renderer::TColor(uint32(i++)));
        r.EnableScissors(10, 20, 30, 40);
        r.PushMatrix(R::EMatrix_Model);
        r.LoadMatrix(R::EMatrix_Model, m);
        benchmark::DoNotOptimize(r.TopMatrix(R::EMatrix_Model).m);
        r.PopMatrix(R::EMatrix_Model);
        r.ResetFlag(R::EFlg_Textured);
        benchmark::ClobberMemory();
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("RendererState/qt/setters and push-load-pop", Peer);
    benchmark::RegisterBenchmark("RendererState/renderer/setters and push-load-pop", Ours);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt", "renderer", RegisterAll, true);
}

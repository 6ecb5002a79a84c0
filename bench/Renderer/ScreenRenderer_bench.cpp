// Textured screen quads per second: a frame of 2,000 upright 16 x 16 quads of one 32 x 32 RGBA
// texture through the screen renderer over the OpenGL back end (batched, as the labels draw, and
// unbatched), against Qt Quick's scene graph drawing the same quads as QSGSimpleTextureNodes
// through QQuickRenderControl. Under llvmpipe in an OpenGL ES context; each frame ends with
// glFinish. Runs under Xvfb (xvfb-run -a).
#include "support/QuickBench.h"

#include <Renderer/OpenGLRenderer.h>
#include <Renderer/ScreenRenderer.h>

#include <QImage>
#include <QtQuick/QSGSimpleTextureNode>
#include <QtQuick/QSGTexture>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace renderer;
using R = IRenderer;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kQuads = 2000;
constexpr int kSide = 16;
constexpr int kTexture = 32;

// The quads' top-left corners, in rows of 50.
pz::Envelope<int> QuadRect(int q)
{
    const int x = (q % 50) * 20, y = (q / 50) * 20;
    return pz::Envelope<int>(x, y, x + kSide, y + kSide, false);
}

// A checker of four colours, RGBA rows.
std::vector<uint8> Texels()
{
    std::vector<uint8> t(std::size_t(kTexture * kTexture * 4));
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            uint8* p = t.data() + std::size_t((y * kTexture + x) * 4);
            p[0] = uint8(x * 8), p[1] = uint8(y * 8), p[2] = uint8(((x / 8 + y / 8) % 2) * 255), p[3] = 255;
        }
    return t;
}

void SetPerQuad(benchmark::State& state)
{
    state.counters["quads"] = benchmark::Counter(kQuads, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, bool batching)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<IRenderer> renderer;
    if (target.Make(kWidth, kHeight)) {
        target.fbo->bind();
        renderer.reset(IRenderer::ProduceModule(pz::function<bool>()));
    }
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    r.SetScreenFramebuffer(r.GetSystemActiveFrameBuffer());
    R::TTextureParam param;
    param.width = kTexture;
    param.height = kTexture;
    const std::vector<uint8> texels = Texels();
    const void* layers[1] = {texels.data()};
    const uint32 texture = r.LoadTexture(param, layers);
    if (texture == 0xFFFFFFFF) {
        state.SkipWithError("no texture");
        return;
    }
    std::unique_ptr<NCScreenRenderer> screen(new NCScreenRenderer(&r, nullptr));
    const pz::Envelope<float> whole(0, 0, 1, 1, false);
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        r.LoadDefaultState();
        r.BeginFrame(false);
        r.SetViewport(0, 0, kWidth, kHeight);
        screen->LoadMatrices();
        if (batching)
            r.EnableDrawCallBatching();
        r.ClearColorBuffer();
        for (int q = 0; q < kQuads; ++q)
            screen->DrawTexturedRect(QuadRect(q), texture, whole, nullptr);
        r.EndFrame();
        r.DisableDrawCallBatching();
        gl->glFinish();
    }
    SetPerQuad(state);
    screen.reset();
    r.DeleteTexture(texture);
    renderer.reset();
}

// The same quads as texture nodes, made once; the texture is the item's and outlives them.
class QuadsItem : public QQuickItem {
public:
    QuadsItem() { setFlag(ItemHasContents, true); }
    ~QuadsItem() override { delete m_texture; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        if (old != nullptr)
            return old;
        const std::vector<uint8> texels = Texels();
        const QImage image(texels.data(), kTexture, kTexture, QImage::Format_RGBA8888);
        m_texture = window()->createTextureFromImage(image.copy());
        QSGNode* root = new QSGNode;
        for (int q = 0; q < kQuads; ++q) {
            auto* node = new QSGSimpleTextureNode;
            node->setTexture(m_texture);
            const pz::Envelope<int> r = QuadRect(q);
            node->setRect(QRectF(r.left, r.top, kSide, kSide));
            node->setFiltering(QSGTexture::Linear);
            root->appendChildNode(node);
        }
        return root;
    }

private:
    QSGTexture* m_texture = nullptr;
};

void QtQuick(benchmark::State& state)
{
    qorbench::RunQuickFrames(state, kWidth, kHeight, new QuadsItem, [] {});
    SetPerQuad(state);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("ScreenRenderer/llvmpipe/qtquick/2000 textured quads", QtQuick)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScreenRenderer/llvmpipe/renderer/2000 textured quads", Ours, true)
        ->Unit(benchmark::kMillisecond);
    // No pair: the same frame with the main batcher off.
    benchmark::RegisterBenchmark("ScreenRenderer/llvmpipe/unbatched renderer/2000 textured quads", Ours, false)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qtquick", "renderer", RegisterAll);
}

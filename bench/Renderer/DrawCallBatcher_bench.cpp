// The draw-call batcher. AddPolygon throughput in vertices/s for 12-byte text quads (position and
// texture coordinates as shorts, a colour) and for 2D thick-line strips of 64 vertices, flushed
// into a renderer that draws nothing. Then one frame of 10^4 label quads that move every frame,
// drawn under llvmpipe: through the batcher with batching on, and one draw per quad with it off
// (a minimal GL draw of the flushed meshes from client memory), against Qt Quick's scene-graph
// batch renderer drawing 10^4 QSGGeometryNode quads of one material through QQuickRenderControl
// into a framebuffer object. Both write every quad's four vertices each frame and end with
// glFinish; the draw calls per frame are counted (Qt's from its QSG_RENDERER_DEBUG=render batch
// lines). Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/QuickBench.h"

#include <Renderer/DrawCallBatcher.h>
#include <Renderer/PackedPolygon.h>
#include <support/FakeRenderer.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGFlatColorMaterial>
#include <QtQuick/QSGGeometryNode>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using renderer::CDrawCallBatcher;
using renderer::IRenderer;

constexpr int kQuads = 10000;
constexpr int kWidth = 1000;
constexpr int kHeight = 800;

using TextVertex = renderer::PackedPolygon<2, short, false, 2, unsigned short, true, 4, unsigned char, true, 0, float,
                                           false>;
static_assert(TextVertex::kVertexSize == 12, "12-byte text vertices");
using FlatVertex = renderer::PackedPolygon<2, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;

// A renderer that only counts the meshes it is given.
struct CountingDrawer : qortest::FakeRenderer {
    int64_t draws = 0;
    void Draw(const TMeshDesc&) override { ++draws; }
};

void TextQuads(benchmark::State& state)
{
    std::vector<short> vertices(std::size_t(kQuads) * 4 * 6);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = short(i % 4096);
    CountingDrawer drawer;
    CDrawCallBatcher batcher(&drawer, nullptr);
    for (auto _ : state) {
        for (int q = 0; q < kQuads; ++q)
            batcher.AddPolygon(TextVertex(4, vertices.data() + std::size_t(q) * 24), IRenderer::EPrim_TriangleStrip);
        batcher.Flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads * 4);
    state.counters["draws"] = benchmark::Counter(double(drawer.draws), benchmark::Counter::kAvgIterations);
}

void ThickLineStrips(benchmark::State& state)
{
    constexpr int kStrips = 1000;
    constexpr int kLength = 64;
    std::vector<float> positions(std::size_t(kStrips) * kLength * 2);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i % 1000);
    CountingDrawer drawer;
    CDrawCallBatcher batcher(&drawer, nullptr);
    for (auto _ : state) {
        for (int s = 0; s < kStrips; ++s) {
            const IRenderer::TPolygonUnpacked_2D strip{
                kLength, positions.data() + std::size_t(s) * kLength * 2, nullptr, nullptr, nullptr, 0, nullptr};
            batcher.AddPolygon(strip, IRenderer::EPrim_TriangleStrip);
        }
        batcher.Flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrips * kLength);
    state.counters["draws"] = benchmark::Counter(double(drawer.draws), benchmark::Counter::kAvgIterations);
}

// Quad q of frame f: a 6 x 6 pixel square on a grid, shifted by the frame.
void WriteQuad(float* out, int q, int frame)
{
    const float x = float((q % 100) * 10 + frame % 4);
    const float y = float((q / 100) * 8);
    const float corners[8] = {x, y, x + 6, y, x, y + 6, x + 6, y + 6};
    std::memcpy(out, corners, sizeof corners);
}

// The GL side shared by both: the ES context, a framebuffer object to draw into.
struct FrameTarget : qorbench::GLBenchTarget {
    bool Make() { return GLBenchTarget::Make(kWidth, kHeight); }
};

// Draws each flushed mesh of 2D positions from client memory in one flat colour.
class GLDrawer : public qortest::FakeRenderer {
public:
    int64_t draws = 0;
    bool Make() { return m_program.Make(); }
    void Begin() { m_gl = m_program.Begin(kWidth, kHeight); }
    void Draw(const TMeshDesc& mesh) override
    {
        ++draws;
        const auto& position = mesh.attributes[0].upload;
        m_gl->glVertexAttribPointer(0, position.size, GL_FLOAT, GL_FALSE, position.stride, position.data);
        const GLenum mode = mesh.primitive == EPrim_TriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
        if (mesh.indexCount > 0)
            m_gl->glDrawElements(mode, mesh.indexCount, GL_UNSIGNED_SHORT, mesh.indices);
        else
            m_gl->glDrawArrays(mode, 0, mesh.vertexCount);
    }

private:
    qorbench::FlatColorProgram m_program;
    QOpenGLFunctions* m_gl = nullptr;
};

void OurFrame(benchmark::State& state, bool batching)
{
    FrameTarget target;
    GLDrawer drawer;
    if (!target.Make() || !drawer.Make()) {
        state.SkipWithError("no GL");
        return;
    }
    CDrawCallBatcher batcher(&drawer, nullptr);
    // The draw path's direct draw, as one mesh a quad; made once, so that the frame pays for the
    // draws and not for a batcher's buffers each quad.
    CDrawCallBatcher direct(&drawer, nullptr);
    std::vector<float> quads(std::size_t(kQuads) * 8);
    QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
    int frame = 0;
    for (auto _ : state) {
        target.fbo->bind();
        gl->glViewport(0, 0, kWidth, kHeight);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        drawer.Begin();
        for (int q = 0; q < kQuads; ++q) {
            float* quad = quads.data() + std::size_t(q) * 8;
            WriteQuad(quad, q, frame);
            const FlatVertex polygon(4, quad);
            if (!batching || !batcher.AddPolygon(polygon, IRenderer::EPrim_TriangleStrip)) {
                direct.AddPolygon(polygon, IRenderer::EPrim_TriangleStrip);
                direct.Flush();
            }
        }
        batcher.Flush();
        gl->glFinish();
        ++frame;
    }
    state.counters["draw_calls"] = benchmark::Counter(double(drawer.draws), benchmark::Counter::kAvgIterations);
}

// 10^4 quads of one shared flat-colour material; every frame each node's geometry is rewritten.
class QuadsItem : public QQuickItem {
public:
    int frame = 0;
    QuadsItem() { setFlag(ItemHasContents, true); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        QSGNode* root = old;
        if (root == nullptr) {
            root = new QSGNode;
            m_material.setColor(QColor(51, 153, 255));
            for (int q = 0; q < kQuads; ++q) {
                auto* node = new QSGGeometryNode;
                auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
                geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
                node->setGeometry(geometry);
                node->setFlag(QSGNode::OwnsGeometry);
                node->setMaterial(&m_material);
                root->appendChildNode(node);
            }
        }
        int q = 0;
        for (QSGNode* child = root->firstChild(); child != nullptr; child = child->nextSibling(), ++q) {
            auto* node = static_cast<QSGGeometryNode*>(child);
            WriteQuad(static_cast<float*>(node->geometry()->vertexData()), q, frame);
            node->markDirty(QSGNode::DirtyGeometry);
        }
        return root;
    }

private:
    QSGFlatColorMaterial m_material; // outlives the nodes: the item is destroyed after its window's nodes
};

int64_t g_qtBatches = 0;

// Counts the batch lines that QSG_RENDERER_DEBUG=render prints, one per batch drawn.
void CountBatches(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("merged]")))
        ++g_qtBatches;
}

void QtQuickFrame(benchmark::State& state)
{
    auto* item = new QuadsItem;
    const QtMessageHandler previous = qInstallMessageHandler(CountBatches);
    g_qtBatches = 0;
    qorbench::RunQuickFrames(state, kWidth, kHeight, item, [item] { ++item->frame; });
    qInstallMessageHandler(previous);
    state.counters["draw_calls"] = benchmark::Counter(double(g_qtBatches), benchmark::Counter::kAvgIterations);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("AddPolygon/renderer/text quads 12 B", TextQuads)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AddPolygon/renderer/thick-line strips", ThickLineStrips)
        ->Unit(benchmark::kMicrosecond);
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("Frame/qtquick/10000 label quads", QtQuickFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/renderer/10000 label quads", OurFrame, true)->Unit(benchmark::kMillisecond);
    // No pair: the same frame with one draw per quad.
    benchmark::RegisterBenchmark("Frame/unbatched renderer/10000 label quads", OurFrame, false)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Read once, when the scene graph's renderer first starts.
    ::setenv("QSG_RENDERER_DEBUG", "render", 1);
    return qorbench::RunWithGLES(argc, argv, "qtquick", "renderer", RegisterAll);
}

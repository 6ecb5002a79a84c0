// One frame of a map-like scene through the OpenGL back end's draw path: 10^4 triangles in 1,000
// flat-coloured polygons, 1,000 quads with vertex colours and 500 polylines of 16 points at a pen
// of 12, past GL's line range (faked as 1 to 10), so the back end draws them as thick lines; all
// from client memory. Under llvmpipe in an OpenGL ES context, against raw GL through
// QOpenGLFunctions (one program, client arrays, a pointer and a draw call per primitive) and
// against Qt Quick's scene graph drawing the same primitives as QSGGeometryNodes through
// QQuickRenderControl; both peers draw each polyline at the same width as one triangle strip of
// segment quads (no caps: the back end's round-capped capsules carry about nine times as many
// vertices, which dominate its frame). Each frame ends with glFinish. Then the same frame on the tests' recording GL
// table, where the GL calls and the time per draw are measured for the back end and for the raw
// sequence. Runs under Xvfb (xvfb-run -a).
#include "support/QuickBench.h"

#include <Renderer/GLFunctions.h>
#include <Renderer/OpenGLRenderer.h>
#include <support/ForwardingGL.h>
#include <support/RecordingGL.h>

#include <QOpenGLFramebufferObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGFlatColorMaterial>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGVertexColorMaterial>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace renderer;
using R = IRenderer;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kPolygons = 1000;
constexpr int kPolygonVertices = 30; // 10 triangles
constexpr int kQuads = 1000;
constexpr int kLines = 500;
constexpr int kLinePoints = 16;
constexpr float kPen = 12.0f;
constexpr float kWidestGLLine = qortest::NarrowLineRangeGL::kWidest;
// The peers' polylines: a quad per segment, joined by two degenerate vertices.
constexpr int kThickVertices = (kLinePoints - 1) * 6 - 2;
constexpr int kDraws = kPolygons + kQuads + kLines;

// The scene's vertices in pixels, y down, made once.
struct Scene {
    std::vector<float> polygons; // 2 floats a vertex
    std::vector<float> quads;
    std::vector<uint8> quadColors; // RGBA a vertex
    std::vector<float> lines;
    std::vector<float> thickLines; // kThickVertices a line, 2 floats a vertex

    Scene()
    {
        for (int p = 0; p < kPolygons; ++p) {
            const float x = float((p % 40) * 25), y = float((p / 40) * 32);
            for (int t = 0; t < kPolygonVertices / 3; ++t) {
                const float tx = x + float(t % 5) * 4, ty = y + float(t / 5) * 8;
                const float v[6] = {tx, ty, tx, ty + 6, tx + 4, ty};
                polygons.insert(polygons.end(), v, v + 6);
            }
        }
        for (int q = 0; q < kQuads; ++q) {
            const float x = float((q % 50) * 20 + 2), y = float((q / 50) * 40 + 20);
            const float v[8] = {x, y, x, y + 10, x + 10, y, x + 10, y + 10};
            quads.insert(quads.end(), v, v + 8);
            for (int i = 0; i < 4; ++i) {
                const uint8 c[4] = {uint8(q * 7), uint8(q * 13 + i * 60), uint8(200 - i * 40), 255};
                quadColors.insert(quadColors.end(), c, c + 4);
            }
        }
        for (int l = 0; l < kLines; ++l) {
            const float y = float(l % kHeight) * 1.6f;
            for (int i = 0; i < kLinePoints; ++i) {
                lines.push_back(float(i) * 60.0f + float(l % 7));
                lines.push_back(y + float(i % 2) * 12.0f);
            }
            const float* p = lines.data() + std::size_t(l) * kLinePoints * 2;
            for (int i = 0; i + 1 < kLinePoints; ++i) {
                const float dx = p[2 * i + 2] - p[2 * i], dy = p[2 * i + 3] - p[2 * i + 1];
                const float k = kPen * 0.5f / std::sqrt(dx * dx + dy * dy);
                const float nx = -dy * k, ny = dx * k;
                const float q[8] = {p[2 * i] + nx,     p[2 * i + 1] + ny, p[2 * i] - nx,     p[2 * i + 1] - ny,
                                    p[2 * i + 2] + nx, p[2 * i + 3] + ny, p[2 * i + 2] - nx, p[2 * i + 3] - ny};
                if (i > 0)
                    thickLines.insert(thickLines.end(), q, q + 2);
                thickLines.insert(thickLines.end(), q, q + 8);
                if (i + 2 < kLinePoints)
                    thickLines.insert(thickLines.end(), q + 6, q + 8);
            }
        }
    }
    const float* Polygon(int p) const { return polygons.data() + std::size_t(p) * kPolygonVertices * 2; }
    const float* Quad(int q) const { return quads.data() + std::size_t(q) * 8; }
    const uint8* QuadColors(int q) const { return quadColors.data() + std::size_t(q) * 16; }
    const float* Line(int l) const { return lines.data() + std::size_t(l) * kLinePoints * 2; }
    const float* ThickLine(int l) const { return thickLines.data() + std::size_t(l) * kThickVertices * 2; }
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// The framebuffer object every side draws into.
struct FrameTarget : qorbench::GLBenchTarget {
    bool Make() { return GLBenchTarget::Make(kWidth, kHeight); }
};

// The back end's frame as a screen draws it: default state, pixel projection, the three groups.
void OurFrame(COpenGLRenderer& r, bool batching)
{
    const Scene& s = TheScene();
    r.LoadDefaultState();
    r.BeginFrame(false);
    r.SetViewport(0, 0, kWidth, kHeight);
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    r.LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>(projection));
    r.ResetFlag(R::EFlg_CullFace);
    if (batching)
        r.EnableDrawCallBatching();
    r.ClearColorBuffer();
    r.SetColor(TColor(40, 120, 200, 255));
    for (int p = 0; p < kPolygons; ++p)
        r.DrawTriangles(R::TPolygonUnpacked_2D{kPolygonVertices, s.Polygon(p), nullptr, nullptr, nullptr, 0, nullptr});
    for (int q = 0; q < kQuads; ++q)
        r.DrawTriangleStrip(R::TPolygonUnpacked_2D{4, s.Quad(q), nullptr, s.QuadColors(q), nullptr, 0, nullptr});
    r.SetPenWidth(kPen);
    r.SetColor(TColor(250, 200, 40, 255));
    for (int l = 0; l < kLines; ++l)
        r.DrawLineStrip(R::TPolygonUnpacked_2D{kLinePoints, s.Line(l), nullptr, nullptr, nullptr, 0, nullptr});
    r.EndFrame();
    r.DisableDrawCallBatching();
}

const char* const kRawVertex = "attribute highp vec2 pos; attribute mediump vec4 color; uniform highp vec2 scale;\n"
                               "varying mediump vec4 vColor;\n"
                               "void main() { gl_Position = vec4(pos.x * scale.x - 1.0, 1.0 - pos.y * scale.y, 0.0, "
                               "1.0); vColor = color; }";
const char* const kRawFragment = "varying mediump vec4 vColor; void main() { gl_FragColor = vColor; }";

// The raw frame: one program, a constant colour attribute for the flat groups.
template <class F> void RawFrame(F& gl)
{
    const Scene& s = TheScene();
    gl.glViewport(0, 0, kWidth, kHeight);
    gl.glDisable(GL_CULL_FACE);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glEnableVertexAttribArray(0);
    gl.glDisableVertexAttribArray(1);
    gl.glVertexAttrib4f(1, 40 / 255.0f, 120 / 255.0f, 200 / 255.0f, 1.0f);
    for (int p = 0; p < kPolygons; ++p) {
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, s.Polygon(p));
        gl.glDrawArrays(GL_TRIANGLES, 0, kPolygonVertices);
    }
    gl.glEnableVertexAttribArray(1);
    for (int q = 0; q < kQuads; ++q) {
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, s.QuadColors(q));
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, s.Quad(q));
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    gl.glDisableVertexAttribArray(1);
    gl.glVertexAttrib4f(1, 250 / 255.0f, 200 / 255.0f, 40 / 255.0f, 1.0f);
    for (int l = 0; l < kLines; ++l) {
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, s.ThickLine(l));
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, kThickVertices);
    }
    gl.glDisableVertexAttribArray(0);
}

void SetPerDraw(benchmark::State& state)
{
    state.counters["per_draw"] =
        benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state, bool batching)
{
    FrameTarget target;
    // GL's line range as the back end reads it, so that the pen is past it under llvmpipe too.
    std::unique_ptr<qortest::NarrowLineRangeGL> narrow;
    std::unique_ptr<IRenderer> renderer;
    if (target.Make()) {
        target.fbo->bind();
        narrow.reset(new qortest::NarrowLineRangeGL);
        renderer.reset(IRenderer::ProduceModule(pz::function<bool>()));
    }
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    r.SetScreenFramebuffer(r.GetSystemActiveFrameBuffer());
    QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
    for (auto _ : state) {
        OurFrame(r, batching);
        gl->glFinish();
    }
    SetPerDraw(state);
    renderer.reset();
    narrow.reset();
}

void Qt(benchmark::State& state)
{
    FrameTarget target;
    QOpenGLShaderProgram program;
    if (!target.Make() || !program.addShaderFromSourceCode(QOpenGLShader::Vertex, kRawVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, kRawFragment)) {
        state.SkipWithError("no GL");
        return;
    }
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("color", 1);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    target.fbo->bind();
    program.bind();
    program.setUniformValue("scale", 2.0f / kWidth, 2.0f / kHeight);
    QOpenGLFunctions& gl = *FrameTarget::TheGL()->functions();
    for (auto _ : state) {
        RawFrame(gl);
        gl.glFinish();
    }
    program.release();
    SetPerDraw(state);
}

// The same scene as scene-graph nodes, made once.
class SceneItem : public QQuickItem {
public:
    SceneItem() { setFlag(ItemHasContents, true); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        if (old != nullptr)
            return old;
        const Scene& s = TheScene();
        QSGNode* root = new QSGNode;
        m_fill.setColor(QColor(40, 120, 200));
        m_line.setColor(QColor(250, 200, 40));
        for (int p = 0; p < kPolygons; ++p)
            root->appendChildNode(Node(QSGGeometry::defaultAttributes_Point2D(), kPolygonVertices,
                                       QSGGeometry::DrawTriangles, s.Polygon(p), &m_fill));
        for (int q = 0; q < kQuads; ++q) {
            QSGGeometryNode* node = Node(QSGGeometry::defaultAttributes_ColoredPoint2D(), 4,
                                         QSGGeometry::DrawTriangleStrip, nullptr, &m_colors);
            QSGGeometry::ColoredPoint2D* v = node->geometry()->vertexDataAsColoredPoint2D();
            for (int i = 0; i < 4; ++i) {
                const uint8* c = s.QuadColors(q) + 4 * i;
                v[i].set(s.Quad(q)[2 * i], s.Quad(q)[2 * i + 1], c[0], c[1], c[2], c[3]);
            }
            root->appendChildNode(node);
        }
        for (int l = 0; l < kLines; ++l)
            root->appendChildNode(Node(QSGGeometry::defaultAttributes_Point2D(), kThickVertices,
                                       QSGGeometry::DrawTriangleStrip, s.ThickLine(l), &m_line));
        return root;
    }

private:
    static QSGGeometryNode* Node(const QSGGeometry::AttributeSet& attributes, int count, unsigned int mode,
                                 const float* points, QSGMaterial* material)
    {
        auto* node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(attributes, count);
        geometry->setDrawingMode(mode);
        if (points != nullptr)
            std::memcpy(geometry->vertexData(), points, std::size_t(count) * 8);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(material);
        return node;
    }

    // Outlive the nodes: the item is destroyed after its window's nodes.
    QSGFlatColorMaterial m_fill;
    QSGFlatColorMaterial m_line;
    QSGVertexColorMaterial m_colors;
};

void QtQuick(benchmark::State& state)
{
    qorbench::RunQuickFrames(state, kWidth, kHeight, new SceneItem, [] {});
    SetPerDraw(state);
}

void CountCalls(benchmark::State& state, uint64_t calls, uint64_t frames)
{
    state.counters["gl_calls_per_draw"] = frames ? double(calls) / double(frames * kDraws) : 0;
}

void OursCalls(benchmark::State& state, bool batching)
{
    qortest::RecordingGL recording;
    recording.script.locations = {{"avPosition", 0}, {"avColor", 1}};
    recording.script.uniformLocations = {{"umTransfMatrix", 0}, {"uvEnvColor", 1}, {"pointsize", 2}};
    recording.script.lineWidthRange[1] = kWidestGLLine;
    std::unique_ptr<IRenderer> renderer(IRenderer::ProduceModule(pz::function<bool>()));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    COpenGLRenderer& r = static_cast<COpenGLRenderer&>(*renderer);
    uint64_t calls = 0, frames = 0;
    for (auto _ : state) {
        recording.ClearCalls();
        OurFrame(r, batching);
        calls += recording.Calls().size();
        ++frames;
    }
    CountCalls(state, calls, frames);
    SetPerDraw(state);
    renderer.reset();
}

// The recording table lacks glVertexAttrib4f: the raw frame there sends the colour as a uniform.
struct RecordedRaw {
    IGLFunctions& gl = GL();
    void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { gl.glViewport(x, y, w, h); }
    void glDisable(GLenum cap) { gl.glDisable(cap); }
    void glClear(GLbitfield mask) { gl.glClear(mask); }
    void glEnableVertexAttribArray(GLuint i) { gl.glEnableVertexAttribArray(i); }
    void glDisableVertexAttribArray(GLuint i) { gl.glDisableVertexAttribArray(i); }
    void glVertexAttrib4f(GLuint, GLfloat x, GLfloat y, GLfloat z, GLfloat w) { gl.glUniform4f(1, x, y, z, w); }
    void glVertexAttribPointer(GLuint i, GLint n, GLenum t, GLboolean b, GLsizei s, const void* p)
    {
        gl.glVertexAttribPointer(i, n, t, b, s, p);
    }
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) { gl.glDrawArrays(mode, first, count); }
};

void QtCalls(benchmark::State& state)
{
    qortest::RecordingGL recording;
    RecordedRaw gl;
    uint64_t calls = 0, frames = 0;
    for (auto _ : state) {
        recording.ClearCalls();
        RawFrame(gl);
        calls += recording.Calls().size();
        ++frames;
    }
    CountCalls(state, calls, frames);
    SetPerDraw(state);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OpenGLRendererDraw/calls/qt/2500 draws", QtCalls)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OpenGLRendererDraw/calls/renderer/2500 draws", OursCalls, true)
        ->Unit(benchmark::kMicrosecond);
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("OpenGLRendererDraw/llvmpipe/qt/2500 draws", Qt)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenGLRendererDraw/llvmpipe/qtquick/2500 draws", QtQuick)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenGLRendererDraw/llvmpipe/renderer/2500 draws", Ours, true)
        ->Unit(benchmark::kMillisecond);
    // No pair: the same frame with the main batcher off.
    benchmark::RegisterBenchmark("OpenGLRendererDraw/llvmpipe/unbatched renderer/2500 draws", Ours, false)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qt,qtquick", "renderer", RegisterAll);
}

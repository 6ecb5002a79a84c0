// The thick-line renderer. Segments/s for one polyline of 10^4 segments at widths 4, 20 and 64,
// drawn aliased into a 1024 x 1024 picture: ours tessellates it into one round-capped strip and
// draws that from client memory with glDrawArrays under llvmpipe (the draw path's own GL calls are
// not built yet); the peers are QPainter stroking the same polyline with round caps and joins on
// a QOpenGLPaintDevice over the same framebuffer object, and cairo_stroke into an ARGB image in
// software (antialias NONE, round caps and joins). Every GL run ends with glFinish. The strip's
// tessellation alone and our draw with a 1-pixel scissor (no fill) are measured too, unpaired. Runs under Xvfb (xvfb-run -a) in an OpenGL ES
// context.
#include "support/GLBench.h"

#include <Renderer/ThickLineRenderer.h>
#include <support/StandInRenderer.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using renderer::CThickLineRenderer;
using renderer::IRenderer;

constexpr int kSegments = 10000;
constexpr int kSize = 1024;

// A walk of 10^4 segments of 12 to 27 px that turns by up to about 100 degrees each step and
// bounces off the picture's border (a fixed LCG, so every run draws the same line).
const std::vector<float>& Polyline()
{
    static const std::vector<float> points = [] {
        std::vector<float> xy;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        float x = kSize / 2.0f, y = kSize / 2.0f, heading = 0.0f;
        xy.push_back(x);
        xy.push_back(y);
        for (int s = 0; s < kSegments; ++s) {
            heading += (next() - 0.5f) * 3.5f;
            const float step = 12.0f + 15.0f * next();
            x += step * std::cos(heading);
            y += step * std::sin(heading);
            if (x < 40 || x > kSize - 40) {
                x = std::min(std::max(x, 40.0f), kSize - 40.0f);
                heading = 3.14159265f - heading;
            }
            if (y < 40 || y > kSize - 40) {
                y = std::min(std::max(y, 40.0f), kSize - 40.0f);
                heading = -heading;
            }
            xy.push_back(x);
            xy.push_back(y);
        }
        return xy;
    }();
    return points;
}

IRenderer::TPolygonUnpacked_2D PolylinePolygon()
{
    const std::vector<float>& xy = Polyline();
    return IRenderer::TPolygonUnpacked_2D{int32(xy.size() / 2), xy.data(), nullptr, nullptr, nullptr, 0, nullptr};
}

QOpenGLContext* TheGL() { return qorbench::TheGLBenchContext().context.get(); }

// Takes the strip and does nothing with it: the tessellation alone.
struct StripSink : qortest::StandInRenderer {
    int64_t vertices = 0;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& strip) override { vertices += strip.vertexCount; }
};

// Draws each strip from client memory in one flat colour.
class StripDrawer : public qortest::StandInRenderer {
public:
    int64_t vertices = 0;
    bool Make() { return m_program.Make(); }
    void Begin()
    {
        m_gl = m_program.Begin(kSize, kSize);
        m_gl->glViewport(0, 0, kSize, kSize);
    }
    void DrawTriangleStrip(const TPolygonUnpacked_2D& strip) override
    {
        vertices += strip.vertexCount;
        m_gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip.positions);
        m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, strip.vertexCount);
    }
    void End() { m_program.End(); }

private:
    qorbench::FlatColorProgram m_program;
    QOpenGLFunctions* m_gl = nullptr;
};

void Finish(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
}

void Tessellate(benchmark::State& state)
{
    StripSink sink;
    CThickLineRenderer lines(&sink);
    lines.SetLineWidth(float(state.range(0)));
    const IRenderer::TPolygonUnpacked_2D polygon = PolylinePolygon();
    for (auto _ : state)
        lines.DrawLineStrip(polygon);
    state.counters["strip_vertices"] = benchmark::Counter(double(sink.vertices), benchmark::Counter::kAvgIterations);
    Finish(state);
}

// scissored: only a 1 x 1 px scissor box is filled, so what remains is the vertices' and
// triangles' cost in llvmpipe without the fill.
void OursGL(benchmark::State& state, bool scissored)
{
    QOpenGLFramebufferObject fbo(kSize, kSize);
    StripDrawer drawer;
    if (!fbo.isValid() || !fbo.bind() || !drawer.Make()) {
        state.SkipWithError("no GL");
        return;
    }
    CThickLineRenderer lines(&drawer);
    lines.SetLineWidth(float(state.range(0)));
    const IRenderer::TPolygonUnpacked_2D polygon = PolylinePolygon();
    QOpenGLFunctions* gl = TheGL()->functions();
    gl->glScissor(kSize / 2, kSize / 2, 1, 1);
    for (auto _ : state) {
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        drawer.Begin();
        if (scissored)
            gl->glEnable(GL_SCISSOR_TEST);
        lines.DrawLineStrip(polygon);
        gl->glDisable(GL_SCISSOR_TEST);
        drawer.End();
        gl->glFinish();
    }
    fbo.release();
    Finish(state);
}

void QPainterGL(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kSize, kSize, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!fbo.isValid() || !fbo.bind()) {
        state.SkipWithError("no GL");
        return;
    }
    QOpenGLPaintDevice device(kSize, kSize);
    const std::vector<float>& xy = Polyline();
    std::vector<QPointF> points;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        points.emplace_back(xy[i], xy[i + 1]);
    QPen pen(QColor(51, 153, 255), qreal(state.range(0)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QOpenGLFunctions* gl = TheGL()->functions();
    for (auto _ : state) {
        QPainter painter(&device);
        painter.fillRect(0, 0, kSize, kSize, Qt::black);
        painter.setPen(pen);
        painter.drawPolyline(points.data(), int(points.size()));
        painter.end();
        gl->glFinish();
    }
    fbo.release();
    Finish(state);
}

void Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, double(state.range(0)));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const std::vector<float>& xy = Polyline();
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.2, 0.6, 1.0);
        cairo_move_to(cr, xy[0], xy[1]);
        for (std::size_t i = 2; i + 1 < xy.size(); i += 2)
            cairo_line_to(cr, xy[i], xy[i + 1]);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    Finish(state);
}

void RegisterAll()
{
    for (int width : {4, 20, 64}) {
        const std::string w = "/w" + std::to_string(width);
        benchmark::RegisterBenchmark(("Polyline/cairo" + w).c_str(), Cairo)->Arg(width)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Tessellate/strip only" + w).c_str(), Tessellate)
            ->Arg(width)
            ->Unit(benchmark::kMillisecond);
    }
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (int width : {4, 20, 64}) {
        const std::string w = "/w" + std::to_string(width);
        benchmark::RegisterBenchmark(("Polyline/qpainter" + w).c_str(), QPainterGL)
            ->Arg(width)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Polyline/renderer" + w).c_str(), OursGL, false)
            ->Arg(width)
            ->Unit(benchmark::kMillisecond);
        // No pair: the same draw without the fill.
        benchmark::RegisterBenchmark(("Polyline/renderer 1 px scissor" + w).c_str(), OursGL, true)
            ->Arg(width)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "qpainter,cairo", "renderer", RegisterAll); }

// The thick-line renderer. Segments/s for polylines of 10^4 segments at widths 4, 20 and 64,
// drawn aliased into a 1024 x 1024 picture: ours tessellates each into one round-capped strip and
// draws that from client memory with glDrawArrays under llvmpipe (the draw path's own GL calls are
// not built yet); the peers are QPainter stroking the same polyline with round caps and joins on
// a QOpenGLPaintDevice over the same framebuffer object, and cairo_stroke into an ARGB image in
// software (antialias NONE, round caps and joins). Every GL run ends with glFinish. The strip's
// tessellation alone and our draw with a 1-pixel scissor (no fill) are measured too, unpaired; the
// tessellation reports the strip's rasterized area, the segments' bodies (width x length) and the
// stroke's union area. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context; the llvmpipe thread
// count is printed (LP_NUM_THREADS; cairo draws on one thread).
//
// Why the cairo ratio exceeds 2. The draw is fill-bound: without the fill it takes 3 to 7 ms. A
// triangle strip fills every overlap again, while cairo's scan conversion fills the stroke's union
// once. On the walk, which crosses itself everywhere, the bodies alone cover 4.4x (w20) and 12x
// (w64) the union; every triangle stroker pays that, QPainter's GL stroke too (ratio 1.2 to 1.8).
// The capsules' round caps double it at w20 and quadruple it at w64 (strip 8.6x and 48x the
// union). On the spiral, which never overlaps itself, the capsules are the only overdraw: its
// 0.9 px segments each draw two whole half-discs, 6x, 24x and 70x the union at w4, w20 and w64,
// hence ratios of about 4, 7 and 16. With llvmpipe on one thread the fill is 3 to 7x slower and
// the walk's ratios rise from 1, 1.7 and 2 to about 2.3, 6.5 and 10. The capsule per segment is the
// design of these lines, not a slow path of this code.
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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using renderer::CThickLineRenderer;
using renderer::IRenderer;

constexpr int kSegments = 10000;
constexpr int kSize = 1024;

// walk: crosses itself all over the picture; spiral: never comes within 64 px of itself.
enum class Shape { walk, spiral };

// A walk of 10^4 segments of 12 to 27 px that turns by up to about 100 degrees each step and
// bounces off the picture's border (a fixed LCG, so every run draws the same line).
std::vector<float> Walk()
{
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
}

// An Archimedean spiral about the picture's centre from radius 48 to 464, its turns 80 px apart,
// cut into 10^4 segments of equal length (about 0.9 px): curved everywhere, and no two turns come
// near enough for a 64 px pen to overlap.
std::vector<float> Spiral()
{
    constexpr double kPitch = 80, kInner = 48, kOuter = 464, kStep = 1e-4;
    constexpr double kB = kPitch / (2 * 3.14159265358979323846); // radius gained per radian
    const double end = (kOuter - kInner) / kB;
    auto arc = [&](double theta) { return std::hypot(kInner + kB * theta, kB) * kStep; };
    double length = 0;
    for (double theta = 0; theta < end; theta += kStep)
        length += arc(theta);
    std::vector<float> xy;
    auto place = [&](double theta) {
        const double r = kInner + kB * theta;
        xy.push_back(float(kSize / 2.0 + r * std::cos(theta)));
        xy.push_back(float(kSize / 2.0 + r * std::sin(theta)));
    };
    place(0);
    double walked = 0, theta = 0;
    for (int s = 1; s <= kSegments; ++s) {
        const double target = length * s / kSegments;
        while (walked < target && theta < end) {
            walked += arc(theta);
            theta += kStep;
        }
        place(theta);
    }
    return xy;
}

const std::vector<float>& Polyline(Shape shape)
{
    static const std::vector<float> walk = Walk();
    static const std::vector<float> spiral = Spiral();
    return shape == Shape::walk ? walk : spiral;
}

IRenderer::TPolygonUnpacked_2D PolylinePolygon(Shape shape)
{
    const std::vector<float>& xy = Polyline(shape);
    return IRenderer::TPolygonUnpacked_2D{int32(xy.size() / 2), xy.data(), nullptr, nullptr, nullptr, 0, nullptr};
}

// Pixel centres of the picture within the pen's radius of the polyline: the area a stroker that
// fills the stroke's outline once (cairo) has to fill.
double UnionArea(Shape shape, float width)
{
    const std::vector<float>& xy = Polyline(shape);
    const double r = 0.5 * width;
    std::vector<uint8_t> covered(std::size_t(kSize) * kSize, 0);
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2) {
        const double ax = xy[i - 2], ay = xy[i - 1], bx = xy[i], by = xy[i + 1];
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - r))),
                  x1 = std::min(kSize - 1, int(std::ceil(std::max(ax, bx) + r)));
        const int y0 = std::max(0, int(std::floor(std::min(ay, by) - r))),
                  y1 = std::min(kSize - 1, int(std::ceil(std::max(ay, by) + r)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                const double t = len2 > 0 ? std::min(1.0, std::max(0.0, (px * dx + py * dy) / len2)) : 0.0;
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r)
                    covered[std::size_t(y) * kSize + std::size_t(x)] = 1;
            }
    }
    return double(std::count(covered.begin(), covered.end(), uint8_t(1)));
}

QOpenGLContext* TheGL() { return qorbench::TheGLBenchContext().context.get(); }

// Takes the strip and does nothing with it: the tessellation alone.
struct StripSink : qortest::StandInRenderer {
    int64_t vertices = 0;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& strip) override { vertices += strip.vertexCount; }
};

// Adds up the areas of a strip's triangles: what the rasterizer fills, overlaps counted each time.
struct StripArea : qortest::StandInRenderer {
    double area = 0;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& strip) override
    {
        const float* p = strip.positions;
        for (int32 v = 2; v < strip.vertexCount; ++v) {
            const double ax = p[2 * v - 4], ay = p[2 * v - 3];
            const double cross = (p[2 * v - 2] - ax) * (p[2 * v + 1] - ay) - (p[2 * v - 1] - ay) * (p[2 * v] - ax);
            area += 0.5 * std::fabs(cross);
        }
    }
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

// Also reports the strip's rasterized area, the bodies' area and the stroke's union area (px^2):
// raster over union is the overdraw that a fill-bound GL draw pays beside cairo.
void Tessellate(benchmark::State& state, Shape shape)
{
    const float width = float(state.range(0));
    const IRenderer::TPolygonUnpacked_2D polygon = PolylinePolygon(shape);
    StripArea measured;
    CThickLineRenderer measuring(&measured);
    measuring.SetLineWidth(width);
    measuring.DrawLineStrip(polygon);
    StripSink sink;
    CThickLineRenderer lines(&sink);
    lines.SetLineWidth(width);
    for (auto _ : state)
        lines.DrawLineStrip(polygon);
    state.counters["strip_vertices"] = benchmark::Counter(double(sink.vertices), benchmark::Counter::kAvgIterations);
    const std::vector<float>& xy = Polyline(shape);
    double length = 0;
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2)
        length += std::hypot(double(xy[i] - xy[i - 2]), double(xy[i + 1] - xy[i - 1]));
    state.counters["raster_area"] = measured.area;
    state.counters["body_area"] = double(width) * length;
    state.counters["union_area"] = UnionArea(shape, width);
    Finish(state);
}

// scissored: only a 1 x 1 px scissor box is filled, so what remains is the vertices' and
// triangles' cost in llvmpipe without the fill.
void OursGL(benchmark::State& state, Shape shape, bool scissored)
{
    QOpenGLFramebufferObject fbo(kSize, kSize);
    StripDrawer drawer;
    if (!fbo.isValid() || !fbo.bind() || !drawer.Make()) {
        state.SkipWithError("no GL");
        return;
    }
    CThickLineRenderer lines(&drawer);
    lines.SetLineWidth(float(state.range(0)));
    const IRenderer::TPolygonUnpacked_2D polygon = PolylinePolygon(shape);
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

void QPainterGL(benchmark::State& state, Shape shape)
{
    QOpenGLFramebufferObject fbo(kSize, kSize, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!fbo.isValid() || !fbo.bind()) {
        state.SkipWithError("no GL");
        return;
    }
    QOpenGLPaintDevice device(kSize, kSize);
    const std::vector<float>& xy = Polyline(shape);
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

void Cairo(benchmark::State& state, Shape shape)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, double(state.range(0)));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const std::vector<float>& xy = Polyline(shape);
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

// Registers fn as "<polyline>/<run>/w<width>" for both polylines at each width.
template <class F, class... Args> void RegisterEach(const char* run, F fn, Args... args)
{
    const struct {
        Shape shape;
        const char* name;
    } shapes[] = {{Shape::walk, "Polyline"}, {Shape::spiral, "Spiral"}};
    for (const auto& s : shapes)
        for (int width : {4, 20, 64})
            benchmark::RegisterBenchmark((std::string(s.name) + "/" + run + "/w" + std::to_string(width)).c_str(), fn,
                                         s.shape, args...)
                ->Arg(width)
                ->Unit(benchmark::kMillisecond);
}

void RegisterAll()
{
    RegisterEach("cairo", Cairo);
    RegisterEach("strip only", Tessellate);
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // llvmpipe rasterizes on this many threads, cairo on one.
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (threads)
        std::printf("LP_NUM_THREADS=%s\n", threads);
    else
        std::printf("LP_NUM_THREADS unset: llvmpipe's default of one thread per CPU (%u here)\n",
                    std::thread::hardware_concurrency());
    RegisterEach("qpainter", QPainterGL);
    RegisterEach("renderer", OursGL, false);
    RegisterEach("renderer 1 px scissor", OursGL, true); // no pair: the same draw without the fill
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "qpainter,cairo", "renderer", RegisterAll); }

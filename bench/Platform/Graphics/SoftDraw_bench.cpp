// The software draw context beside cairo on the same figures: a 1000-point polyline of width 6
// antialiased (the thick-line engine; cairo strokes with round joins and caps) on 1024 x 1024
// images of 16 and 32 bits, and filled polygons aliased and antialiased.
#include "support/BenchMain.h"
#include "support/SoftDrawBench.h"

#include <cairo.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pz;

// Compares two renderers on a long wide polyline and on a batch of filled stars. The generators
// use fixed seeds, so our function and its cairo partner receive the same points in every run.
// Each of the four benchmark functions builds its figures and its target image first and then
// redraws the same figures over that image in the timed loop, without clearing it between passes.
// The polygon pair also takes a render quality, which the cairo side translates into an
// antialiasing mode.
constexpr int kSize = 1024;

// A random walk from the centre with steps of up to 60 in x and y. Clamping to 20 to 1004 leaves
// room for the 3 pixels a stroke of width 6 extends to either side.
std::vector<Vec2<int>> PolylinePoints()
{
    std::mt19937 rng(6);
    std::uniform_int_distribution<int> step(-60, 60);
    std::vector<Vec2<int>> pts;
    Vec2<int> p(kSize / 2, kSize / 2);
    for (int i = 0; i < 1000; ++i) {
        p.x = std::min(kSize - 20, std::max(20, p.x + step(rng)));
        p.y = std::min(kSize - 20, std::max(20, p.y + step(rng)));
        pts.push_back(p);
    }
    return pts;
}

// 200 closed star polygons of 10 points, radius up to 60, over the image.
std::vector<std::vector<Vec2<int>>> Polygons()
{
    std::mt19937 rng(41);
    // The centre range keeps the stars inside the image: 70 - 60 = 10 is the lowest coordinate
    // possible and 954 + 60 = 1014 the highest.
    std::uniform_int_distribution<int> centre(70, kSize - 70), radius(20, 60);
    std::vector<std::vector<Vec2<int>>> out;
    for (int k = 0; k < 200; ++k) {
        const int cx = centre(rng), cy = centre(rng);
        std::vector<Vec2<int>> poly;
        for (int i = 0; i < 10; ++i) {
            const double a = i * 2 * 3.14159265358979 / 10;
            // Even corners lie 20 to 60 from the centre and odd ones 10 to 30, which makes the
            // star shape. The generator is drawn from once per corner on either branch.
            const int r = i % 2 ? radius(rng) / 2 : radius(rng);
            poly.push_back({cx + int(r * std::cos(a)), cy + int(r * std::sin(a))});
        }
        // Repeats the first corner, so a polygon is passed on as 11 points with its outline
        // explicitly closed.
        poly.push_back(poly[0]);
        out.push_back(poly);
    }
    return out;
}

void PolylineOurs(benchmark::State& state, int depth)
{
    const auto pts = PolylinePoints();
    auto dc = qorbench::MakeSoftDrawContext(depth, kSize);
    for (auto _ : state) {
        Offscreen::PLock lock(*dc);
        // Width and colour go straight to the thick-line engine, so no pen is set on the context
        // here.
        dc->GetThickLineDraw()->Polyline(pts.data(), int(pts.size()), 6, int(0xFF2060C0));
        benchmark::ClobberMemory();
    }
}

void PolylineCairo(benchmark::State& state, int depth)
{
    const auto pts = PolylinePoints();
    cairo_surface_t* s = qorbench::MakeCairoSurface(depth, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0xC0 / 255.0, 0x60 / 255.0, 0x20 / 255.0);
    for (auto _ : state) {
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_stroke(cr);
        // Completes any drawing cairo still has pending, so that its cost falls within this pass.
        cairo_surface_flush(s);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void PolygonsOurs(benchmark::State& state, int depth, DrawContext::PQuality q)
{
    const auto polys = Polygons();
    auto dc = qorbench::MakeSoftDrawContext(depth, kSize);
    dc->SetRenderQuality(q);
    // With a null pen no outline is drawn, which matches the cairo side, where the path is filled
    // but not stroked.
    dc->SetPen(DrawContext::psNull, 1, 0, DrawContext::pcsRound, DrawContext::pjsRound);
    dc->SetBrush(DrawContext::bsSolid, int32(0xFF2060C0));
    for (auto _ : state) {
        for (const auto& p : polys)
            dc->Polygon(p.data(), uint32(p.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(polys.size()));
}

void PolygonsCairo(benchmark::State& state, int depth, DrawContext::PQuality q)
{
    const auto polys = Polygons();
    cairo_surface_t* s = qorbench::MakeCairoSurface(depth, kSize);
    cairo_t* cr = cairo_create(s);
    // Normal quality is compared with aliased cairo and any other quality with cairo's default
    // antialiasing.
    cairo_set_antialias(cr, q == DrawContext::qNormal ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0xC0 / 255.0, 0x60 / 255.0, 0x20 / 255.0);
    for (auto _ : state) {
        for (const auto& p : polys) {
            cairo_move_to(cr, p[0].x, p[0].y);
            for (std::size_t i = 1; i < p.size(); ++i)
                cairo_line_to(cr, p[i].x, p[i].y);
            cairo_close_path(cr);
            // Filling also clears the current path, so the next star starts afresh and is filled
            // by itself instead of joining one growing path.
            cairo_fill(cr);
        }
        cairo_surface_flush(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(polys.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "cairo", "pz", [] {
        // Twelve benchmarks come out of this: for each of two depths, one polyline pair and a
        // polygon pair at each of two qualities.
        for (int depth : {16, 32}) {
            const std::string d = std::to_string(depth);
            benchmark::RegisterBenchmark(("Polyline1000w6/cairo/" + d).c_str(), PolylineCairo, depth);
            benchmark::RegisterBenchmark(("Polyline1000w6/pz/" + d).c_str(), PolylineOurs, depth);
            for (auto q : {DrawContext::qNormal, DrawContext::qEnhanced}) {
                const std::string name = std::string(q == DrawContext::qNormal ? "Polygons200/normal" : "Polygons200/enhanced");
                benchmark::RegisterBenchmark((name + "/cairo/" + d).c_str(), PolygonsCairo, depth, q);
                benchmark::RegisterBenchmark((name + "/pz/" + d).c_str(), PolygonsOurs, depth, q);
            }
        }
    });
}

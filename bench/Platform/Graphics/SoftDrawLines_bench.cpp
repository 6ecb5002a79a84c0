// The software draw context's thin and span-based thick lines beside cairo stroking the same
// segments: 2000 random segments a run, aliased (ThinLine; cairo antialias NONE, width 1) and
// antialiased (ThinLineEx; cairo DEFAULT, width 1), and a 1000-point polyline of width 5 at
// normal quality (ThickLine spans and caps; cairo NONE, width 5) on 1024 x 1024 images of 16
// and 32 bits.
#include "support/BenchMain.h"
#include "support/SoftDrawBench.h"

#include <cairo.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pz;

// Times two line drawers on one generated set of points, for three line modes and two pixel
// depths. RandomPoints works from a fixed seed, and Ours and Cairo call it with the same
// arguments, so both sides draw identical geometry. Points, pen and surface are prepared before
// the timed loop, which holds the drawing itself and, on our side, the image lock as well. The
// entry point crosses modes with depths and registers both functions under matching names.
constexpr int kSize = 1024;
constexpr int kSegments = 2000;

std::vector<Vec2<int>> RandomPoints(int n, unsigned seed, int maxStep)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(0, kSize - 1), step(-maxStep, maxStep);
    std::vector<Vec2<int>> pts;
    Vec2<int> p(kSize / 2, kSize / 2);
    for (int i = 0; i < n; ++i) {
        if (maxStep <= 0) {
            p = Vec2<int>(any(rng), any(rng));
        } else {
            p.x = std::min(kSize - 20, std::max(20, p.x + step(rng)));
            p.y = std::min(kSize - 20, std::max(20, p.y + step(rng)));
        }
        pts.push_back(p);
    }
    return pts;
}

enum Kind { kThin, kThinEx, kThick5 };

void Ours(benchmark::State& state, int depth, Kind kind)
{
    auto dc = qorbench::MakeSoftDrawContext(depth, kSize);
    int32 colour = int32(0xFF2060C0);
    dc->PrepareColor(colour);
    const auto segs = RandomPoints(2 * kSegments, 7, 0);
    const auto poly = RandomPoints(1000, 6, 60);
    dc->SetPen(DrawContext::psSolid, 5, int32(0xFF2060C0), DrawContext::pcsRound, DrawContext::pjsRound);
    for (auto _ : state) {
        // Taken anew in every pass, so the lock is part of the measured time.
        Offscreen::PLock lock(*dc);
        if (kind == kThick5) {
            dc->Polyline(poly.data(), uint32(poly.size()));
        } else {
            // Segment i runs from point 2i to point 2i + 1, hence 4000 points for 2000 segments.
            for (int i = 0; i < kSegments; ++i)
                if (kind == kThin)
                    dc->ThinLine(segs[2 * i], segs[2 * i + 1], colour);
                else
                    dc->ThinLineEx(segs[2 * i], segs[2 * i + 1], colour);
        }
        benchmark::ClobberMemory();
    }
    // The polyline counts as 999 items because 1000 points are joined by 999 segments.
    state.SetItemsProcessed(int64_t(state.iterations()) * (kind == kThick5 ? 999 : kSegments));
}

void Cairo(benchmark::State& state, int depth, Kind kind)
{
    cairo_surface_t* s = qorbench::MakeCairoSurface(depth, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, kind == kThinEx ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, kind == kThick5 ? 5 : 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Matches 0xFF2060C0 with red taken from the low byte: C0 red, 60 green, 20 blue.
    cairo_set_source_rgb(cr, 0xC0 / 255.0, 0x60 / 255.0, 0x20 / 255.0);
    const auto segs = RandomPoints(2 * kSegments, 7, 0);
    const auto poly = RandomPoints(1000, 6, 60);
    for (auto _ : state) {
        if (kind == kThick5) {
            // Whole coordinates are pixel corners in cairo, so the half moves the line onto pixel
            // centres: a horizontal line of width 5 at y = 10 covers 8 to 13, five full rows.
            cairo_move_to(cr, poly[0].x + 0.5, poly[0].y + 0.5);
            for (std::size_t i = 1; i < poly.size(); ++i)
                cairo_line_to(cr, poly[i].x + 0.5, poly[i].y + 0.5);
            cairo_stroke(cr);
        } else {
            // One stroke per segment, as each of our calls draws one.
            for (int i = 0; i < kSegments; ++i) {
                cairo_move_to(cr, segs[2 * i].x + 0.5, segs[2 * i].y + 0.5);
                cairo_line_to(cr, segs[2 * i + 1].x + 0.5, segs[2 * i + 1].y + 0.5);
                cairo_stroke(cr);
            }
        }
        cairo_surface_flush(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kind == kThick5 ? 999 : kSegments));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "cairo", "pz",
        [] {
            const std::pair<Kind, const char*> kinds[] = {
                {kThin, "ThinLine2000"}, {kThinEx, "ThinLineEx2000"}, {kThick5, "ThickPolyline1000w5"}};
            for (int depth : {16, 32})
                for (const auto& k : kinds) {
                    const std::string d = std::to_string(depth);
                    benchmark::RegisterBenchmark(
                        (std::string(k.second) + "/cairo/" + d).c_str(), Cairo, depth, k.first);
                    benchmark::RegisterBenchmark((std::string(k.second) + "/pz/" + d).c_str(), Ours, depth, k.first);
                }
        },
        true);
}

// Polyline buffers: a tile of 5,000 polylines of 20 points built in each layout (plain strip with
// casing and fill, per-segment pattern, dash path) beside cairo stroking the same lines with mitre
// joins into a 256 x 256 image surface (the strip's two widths as two strokes). Items are the
// lines' points, so both sides count the same vertices per second; "out_vertices" is what the
// buffer made per tile.
#include "support/BenchMain.h"
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLines = 5000;
constexpr int kPoints = 20;
constexpr int kTilePixels = 256;
// 32 engine units per pixel: a width w (32 w units to each side) is 2 w pixels wide in all.
constexpr int kUnitsPerPixel = 32;
constexpr float kOuterWidth = 2.0f, kInnerWidth = 1.0f;

// Road-like lines inside the tile: steps of 4 to 20 pixels turning at most 60 degrees.
const std::vector<std::vector<pz::Vec2<int>>>& Lines()
{
    static const std::vector<std::vector<pz::Vec2<int>>> lines = [] {
        std::vector<std::vector<pz::Vec2<int>>> out(kLines);
        std::mt19937 rng(116);
        std::uniform_real_distribution<double> start(32, 224), dir(0, 2 * 3.14159265358979), turn(-1.05, 1.05),
            step(4, 20);
        const double size = kTilePixels * kUnitsPerPixel;
        for (auto& line : out) {
            double x = start(rng) * kUnitsPerPixel, y = start(rng) * kUnitsPerPixel, heading = dir(rng);
            for (int i = 0; i < kPoints; ++i) {
                line.emplace_back(int(x), int(y));
                heading += turn(rng);
                const double l = step(rng) * kUnitsPerPixel;
                x = std::fmin(std::fmax(x + l * std::cos(heading), 0.0), size);
                y = std::fmin(std::fmax(y + l * std::sin(heading), 0.0), size);
            }
        }
        return out;
    }();
    return lines;
}

enum TLayout { EStrip, EPattern, EDash };

void BuildPz(benchmark::State& state, TLayout layout)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(1.f);
    // As a layer does: one set of client arrays kept from tile to tile.
    PrealocatedBuffers record;
    std::vector<std::unique_ptr<PrimitiveDataPolyLine>> records;
    for (const auto& pts : Lines()) {
        records.emplace_back(new PrimitiveDataPolyLine(1.0f));
        records.back()->SetPoints(pts.data(), unsigned(pts.size()));
        records.back()->SetColors(0xFF2080C0u, 0xFF101010u);
        records.back()->SetBlur(0.0f);
    }
    const pz::Envelope<int> rect(0, 0, kTilePixels * kUnitsPerPixel, kTilePixels * kUnitsPerPixel, false);
    const CMapTexture::TTextureType type =
        layout == EStrip ? CMapTexture::TTextureType(3) : layout == EPattern ? CMapTexture::ETextureConstruction
                                                                             : CMapTexture::ETexturePedestrian;
    unsigned made = 0;
    for (auto _ : state) {
        PrimitiveBufferPolyLine buffer;
        buffer.SetMarginPointsCreator(&creator);
        buffer.Setup(-1, -1, &record);
        for (auto& line : records) {
            // The non-strip layouts widen a line's casing in its record: start from the same widths.
            line->SetOuterWidth(kOuterWidth);
            line->SetInnerWidth(kInnerWidth);
            buffer.AddPolyLineToBuffer(line.get(), 15, false, &rect, type, nullptr);
        }
        buffer.EndSetup();
        made = (buffer.GetFloatsUsed(true) + buffer.GetFloatsUsed(false)) / 7;
        benchmark::DoNotOptimize(buffer.GetVertices(true));
        buffer.Release(nullptr, false);
    }
    state.counters["out_vertices"] = made;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kPoints);
}

void StrokeCairo(benchmark::State& state, TLayout layout)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTilePixels, kTilePixels);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, layout == EStrip ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    const double scale = 1.0 / kUnitsPerPixel;
    const auto& lines = Lines();
    for (auto _ : state) {
        for (const auto& pts : lines) {
            const int strokes = layout == EStrip ? 2 : 1;
            for (int s = 0; s < strokes; ++s) {
                const float w = s == 0 ? kOuterWidth : kInnerWidth;
                cairo_set_line_width(cr, 2.0 * w);
                cairo_set_source_rgb(cr, s ? 0.75 : 0.06, s ? 0.5 : 0.06, s ? 0.12 : 0.06);
                cairo_move_to(cr, pts[0].x * scale, pts[0].y * scale);
                for (std::size_t i = 1; i < pts.size(); ++i)
                    cairo_line_to(cr, pts[i].x * scale, pts[i].y * scale);
                cairo_stroke(cr);
            }
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kPoints);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "cairo", "pz",
        [] {
            const struct {
                const char* name;
                TLayout layout;
            } layouts[] = {{"strip", EStrip}, {"pattern", EPattern}, {"dash", EDash}};
            for (const auto& l : layouts) {
                const TLayout layout = l.layout;
                benchmark::RegisterBenchmark((std::string(l.name) + "/cairo/tile5000x20").c_str(),
                                             [layout](benchmark::State& s) { StrokeCairo(s, layout); })
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((std::string(l.name) + "/pz/tile5000x20").c_str(),
                                             [layout](benchmark::State& s) { BuildPz(s, layout); })
                    ->Unit(benchmark::kMillisecond);
            }
        },
        true);
}

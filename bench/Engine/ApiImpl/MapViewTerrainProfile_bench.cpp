// The route terrain profile picture at 1000 x 340 (a 10 km route with 6 climbs, 5 surfaces, 8 road
// types and 13 steepness sections): the summary and a cursor with its strip labels, drawn by the
// map view into a 32-bit bitmap, against cairo drawing the same chart (antialiased area, the same
// rectangles and lines, the texts in DejaVu Sans 12 px through cairo's font API). ms per picture.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FontFolder.h"
#include "support/NullFontRenderer.h"
#include "support/TerrainProfileRoute.h"

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <cairo.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two benchmark bodies paint the same chart from one shared workload. The setup lambda in main
// builds that workload and then registers both bodies for each picture. One body passes the route,
// bitmap and category list to RenderRouteTerrainProfile, while the other reads the route directly
// and repeats the layout by hand with cairo. The single benchmark argument picks the picture: -1
// for the summary, otherwise the cursor's distance in metres. Both bodies dereference the workload
// without a null check, so it has to exist before they run and until the closing lambda resets it.
constexpr int kWidth = 1000, kHeight = 340;

// Publishes itself as the current collection for as long as it lives and clears the entry on
// destruction, so no pointer to a dead object is left behind.
struct Registry : sdk_internal::TCollection {
    Registry() { Set(this); }
    ~Registry() { Set(nullptr); }
};

// Hands out a borrowed renderer. The workload's unique_ptr keeps the ownership, and the pointer
// stays null until the constructor sets it.
class GlyphFonts : public qortest::NullFontRenderer {
public:
    pz::FontRenderer* GetInternalFontRenderer() override { return glyphs; }
    pz::FontRenderer* glyphs = nullptr;
};

class View : public qorImpl::CMapView {
public:
    // Does nothing because the view is a plain member of the workload and ends with it; a Release
    // that deleted the object would free memory that was never allocated on its own.
    void Release() override {}
    renderer::IFontRenderer* GetFontRenderer() const override { return fonts; }
    renderer::IFontRenderer* fonts = nullptr;
};

// The application's bitmap: its own pixels, encoding 6.
class Bitmap : public qor::IBitmap {
public:
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(6); }
    qor::RectType<int> viewport() const override { return {0, 0, kWidth, kHeight}; }
    void* begin() override { return m_pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return {kWidth, kHeight}; }
    int alignment() const override { return 4; }

private:
    // Four bytes per pixel without row padding: 1000 * 340 * 4 = 1,360,000 bytes, with rows of
    // 4000 bytes that already meet the 4-byte alignment reported above.
    std::vector<unsigned char> m_pixels = std::vector<unsigned char>(size_t(kWidth) * kHeight * 4);
};

// Member order matters here: members are destroyed in reverse, so the registry outlives everything
// else, and the glyph renderer outlives the fonts and the view that point to it.
struct Workload {
    Registry registry;
    // The section lists the profile hands out go back to the SDK.
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedFolder folder{"terrain-bench"};
    // May come back null when the faces can't be loaded; Ok() reports that, and the benchmark is
    // then skipped instead of drawing without glyphs.
    std::unique_ptr<pz::FontRenderer> glyphs = qortest::LoadLinkedRenderer(folder, 12);
    GlyphFonts fonts;
    View view;
    pz::shared_ptr<qortest::TerrainProfileRoute> route = qortest::TerrainProfileRoute::Make();
    // Wraps the same route object that the cairo side reads, so both pictures come from one set of
    // data.
    qorImpl::CRoute apiRoute{route};
    qorImpl::CListImpl<float, float> steepCategories;
    Bitmap bitmap;

    Workload()
    {
        fonts.glyphs = glyphs.get();
        view.fonts = &fonts;
        qortest::TerrainProfileRoute& r = *route;
        // Pairs of distance and elevation. The lowest and highest values set below, 234.4 and
        // 1260.6, fit the 200 to 1400 scale used by the cairo chart.
        r.knots = {{0, 234.4f}, {2500, 1260.6f}, {5000, 800.0f}, {7500, 1100.0f}, {10000, 200.0f}};
        r.minElevation = 234.4f;
        r.maxElevation = 1260.6f;
        r.totalUp = 1326.2f;
        r.totalDown = 1160.6f;
        using G = qor::EClimbGrade;
        r.climbs = {{200, 900, 2.25f, G::CategoryHC}, {1000, 2400, 8.5f, G::Category1},
                    {5200, 6000, 5.75f, G::Category2}, {6100, 7400, 3.0f, G::Category3},
                    {7600, 8000, 1.5f, G::Category4}, {8200, 8800, 0.75f, G::CategoryHC}};
        using S = qor::ESurfaceType;
        r.surfaces = {{0, S::Asphalt}, {2000, S::Paved}, {4500, S::Unpaved}, {6000, S::Unknown}, {8000, S::Asphalt}};
        using T = qor::ERoadType;
        r.roadTypes = {{0, T::Motorways}, {1000, T::StateRoad}, {2500, T::Road},        {4000, T::Street},
                       {5500, T::Cycleway}, {7000, T::Path},    {8000, T::SingleTrack}, {9000, T::Road}};
        // Eleven sections of 800 m with categories 0 to 10, the last starting at 8000 m. The two
        // entries pushed afterwards split the rest of the route, which makes 13 sections in
        // ascending order of start.
        for (int k = 0; k <= 10; ++k)
            r.steeps.push_back({k * 800, k});
        r.steeps.push_back({8800, 4});
        r.steeps.push_back({9400, 5});
        for (const float boundary : {-16.f, -10.f, -7.f, -4.f, -1.f, 1.f, 4.f, 7.f, 10.f, 16.f})
            steepCategories.AppendItem(boundary);
    }
    bool Ok() const { return glyphs != nullptr; }
};

std::unique_ptr<Workload>& TheWorkload()
{
    // A function-local static gives the setup lambda, both bodies and the closing lambda one owner
    // to share. It is reset explicitly, so the workload does not wait for static destruction.
    static std::unique_ptr<Workload> held;
    return held;
}

// startDistance -1: the summary; else a cursor at 5000 m.
void Ours(benchmark::State& state)
{
    Workload& w = *TheWorkload();
    if (!w.Ok()) {
        state.SkipWithError("no DejaVu faces");
        return;
    }
    const int at = int(state.range(0));
    for (auto _ : state) {
        // The same distance is passed twice, and 500 is where 5000 m of a 10 km route falls on a
        // picture 1000 pixels wide. Any non-zero result ends the run with an error, so a failed
        // drawing never gets a time.
        if (w.view.RenderRouteTerrainProfile(w.apiRoute, w.bitmap, w.steepCategories, at, at, 500, 500) != 0) {
            state.SkipWithError("render failed");
            return;
        }
        benchmark::DoNotOptimize(w.bitmap.begin());
    }
}

void Source(cairo_t* cr, uint32_t c)
{
    // Colours hold red in the low byte, then green, blue and alpha: 0xFF0080FF is red 255, green
    // 128, blue 0. An alpha byte of zero is taken as opaque, so a plain 0xBBGGRR value also works.
    const uint32_t a = c >> 24 ? c >> 24 : 255;
    cairo_set_source_rgba(cr, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0, a / 255.0);
}

void Fill(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c)
{
    Source(cr, c);
    // Callers give two corners, but cairo wants a width and a height. The right and bottom edges
    // are exclusive, so y to y + 1 paints a line one pixel high.
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
}

void Text(cairo_t* cr, const char* text, double x, double y, uint32_t c)
{
    Source(cr, c);
    // The current point is the left end of the baseline, so y is not the top of the text.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

double Width(cairo_t* cr, const char* text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // The advance, not the ink width, is what centring needs, since it is the distance the pen
    // moves over the whole text.
    return extents.x_advance;
}

void Cairo(benchmark::State& state)
{
    Workload& w = *TheWorkload();
    const qortest::TerrainProfileRoute& r = *w.route;
    const int at = int(state.range(0));
    // Surface, context and font are set up once outside the timed loop, so their cost is not part
    // of a picture.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // B is the baseline at 340 - 90 = 250. C is the chart height, rounded down to a multiple of 4
    // so the grid lines fall on whole pixels: (200 / 4) * 4 = 200. Four steps of 300 above 200
    // cover elevations up to 1400.
    const int W = kWidth, H = kHeight, B = H - 90, C = ((H - 140) / 4) * 4, lo = 200, step = 300;
    const double L = r.length;
    const uint32_t strips[3] = {0xFF878787, 0xFF0080FF, 0xFF00A000};
    char text[96];
    for (auto _ : state) {
        qorImpl::CListImpl<float, float> samples;
        float spacing = 0;
        // Sampling is part of the timed picture. The index of a sample serves as its x, and the
        // spacing that comes back is not used.
        r.GetElevationSamples(W, samples, spacing);
        Fill(cr, 0, 0, W, H, 0xFFFFFFFF);
        Source(cr, 0xFF969696);
        // The outline starts and ends on the baseline, so closing the path encloses the area under
        // the curve. An elevation of 1260.6 gives int(1060.6 * 200 / 1200) = 176, hence y = 74.
        cairo_move_to(cr, 0, B);
        for (int i = 0; i < samples.GetCount(); ++i)
            cairo_line_to(cr, i, B - int((*samples.GetItem(i) - lo) * C / (4.0f * step)));
        cairo_line_to(cr, W, B);
        cairo_close_path(cr);
        cairo_fill(cr);
        for (const qor::ClimbSection& climb : r.climbs) {
            // Metres become pixels: the climb from 200 to 900 m spans x 20 to 90. Its fill has
            // alpha 100 of 255, so the area stays visible below it, and its slope text is centred
            // on the span.
            const double x0 = climb.startDistance * W / L, x1 = climb.endDistance * W / L;
            Fill(cr, x0, B - C, x1, H - 91, 0x640000FF);
            std::snprintf(text, sizeof text, "%.2f%%", double(climb.slope));
            Text(cr, text, (x0 + x1 - Width(cr, text)) / 2, 50, 0xFF000000);
        }
        for (int k = 0; k < 5; ++k) {
            // With H = 340 and C = 200 the lines sit at y 249, 199, 149, 99 and 49, labelled 200
            // to 1400 in steps of 300.
            const int y = H - 91 - k * (C / 4);
            Fill(cr, 0, y, W, y + 1, 0xFF000000);
            std::snprintf(text, sizeof text, "%d hm", lo + k * step);
            Text(cr, text, 0, y, 0xFF000000);
        }
        Fill(cr, 0, 0, 1, B + 1, 0xFF000000);
        // The three section lists have different element types, so each is reduced to its start
        // distances and one loop can draw all the strips. The copies are made again for each
        // picture and count in its time.
        const std::vector<int> starts[3] = {
            [&r] { std::vector<int> v; for (const auto& s : r.surfaces) v.push_back(s.startDistance); return v; }(),
            [&r] { std::vector<int> v; for (const auto& s : r.roadTypes) v.push_back(s.startDistance); return v; }(),
            [&r] { std::vector<int> v; for (const auto& s : r.steeps) v.push_back(s.startDistance); return v; }()};
        for (int s = 0; s < 3; ++s)
            for (size_t k = 0; k < starts[s].size(); ++k) {
                // A section ends where the next one starts, and the last runs to the right edge.
                // The surface starting at 4500 m therefore covers x 450 to 600.
                const double x1 = k + 1 < starts[s].size() ? starts[s][k + 1] * W / L : W;
                // Strips are 25 pixels high and 30 apart: y 255 to 280, 285 to 310 and 315 to 340.
                // The XOR varies the shade by section; up to k = 15 the product stays within the
                // lower 24 bits and leaves alpha alone.
                Fill(cr, starts[s][k] * W / L, H - 85 + 30 * s, x1, H - 60 + 30 * s, strips[s] ^ uint32_t(k) * 0x101010u);
            }
        if (at == -1) {
            std::snprintf(text, sizeof text, "UP %.2f hm DOWN %.2f hm", double(r.totalUp), double(r.totalDown));
            Text(cr, text, (W - Width(cr, text)) / 2, 20, 0xFF0000C8);
        } else {
            Fill(cr, 500, B - C, 501, H, 0xFFC8C8C8);
            float elevation = 0;
            r.GetElevation(at, elevation);
            std::snprintf(text, sizeof text, "%.2f hm", double(elevation));
            Text(cr, text, (W - Width(cr, text)) / 2, 20, 0xFF0000C8);
            std::snprintf(text, sizeof text, "%u m", unsigned(at));
            Text(cr, text, (W - Width(cr, text)) / 2, 40, 0xFF0000C8);
            const char* labels[3] = {"Unpaved", "Cycleway", "4% 7%"};
            for (int s = 0; s < 3; ++s)
                Text(cr, labels[s], 500, H - 67 + 30 * s, 0xFF000000);
        }
        // Cairo requires a flush before the pixels are read directly, as it may still hold pending
        // drawing.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "cairo", "profile",
        [] {
            // The workload comes before the registrations, so it is in place when a body first
            // runs.
            TheWorkload() = std::make_unique<Workload>();
            for (const auto& selection : {std::pair<const char*, int>{"Summary", -1}, {"Cursor", 5000}}) {
                const std::string name = std::string("TerrainProfile") + selection.first;
                benchmark::RegisterBenchmark((name + "/cairo").c_str(), Cairo)
                    ->Arg(selection.second)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((name + "/profile").c_str(), Ours)
                    ->Arg(selection.second)
                    ->Unit(benchmark::kMillisecond);
            }
        },
        true, [] { TheWorkload().reset(); });
}

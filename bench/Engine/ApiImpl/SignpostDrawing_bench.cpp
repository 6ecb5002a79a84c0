// Whole signpost images (the adjustable render loop: measuring, fitting and drawing) of 1, 3 and
// 5 destination rows at 300 x 120 and 600 x 200 with a thin border and a warm icon service,
// against cairo with Pango drawing the same frame and the same texts, one ellipsized line per row.
#include "support/BenchMain.h"
#include "support/SignpostBench.h"
#include <Engine/ApiImpl/NavigationInstructionImpl.h>

#include <pango/pangocairo.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times one full signpost frame per iteration in two ways, registered for the same row counts and
// sizes so that the times can be set side by side. Ours prepares the signs, the record and the
// parameters once, and its loop repeats Render into one bitmap. CairoPango likewise keeps its
// surface and context, but makes a new text layout for each row of every frame, so shaping is part
// of its time.
constexpr uint32_t kBorder = 0xFFFFFFFFu, kBackground = 0xFF1040C0u, kText = 0xFFFFFFFFu;

// A bitmap of its own pixels that keeps its size, 32 bits.
class Bitmap : public qor::IAdjustableBitmap {
public:
    // Four bytes a pixel, so 300 x 120 takes 144000 bytes; the casts make the product a size_t
    // before it could overflow an int.
    Bitmap(int w, int h) : m_Size{w, h}, m_Pixels(size_t(w) * size_t(h) * 4) {}
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(6); }
    qor::RectType<int> viewport() const override { return {0, 0, m_Size.width, m_Size.height}; }
    void* begin() override { return m_Pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return m_Size; }
    int alignment() const override { return 4; }
    // The requested size is ignored and the held one returned, so the buffer is never reallocated
    // and the pointer from begin() stays valid from frame to frame.
    qor::SizeType<int> adjustSize(const qor::SizeType<int>&) override { return m_Size; }

private:
    qor::SizeType<int> m_Size;
    std::vector<unsigned char> m_Pixels;
};

void Ours(benchmark::State& state)
{
    qorbench::SignpostHeld& held = *qorbench::TheSignpostHeld(true);
    if (!held.ok) {
        state.SkipWithError("no font or icon service");
        return;
    }
    const int rows = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    qortest::FakeSigns signs;
    qorbench::FillSignpostRows(signs, rows, kBackground, kBorder, kText);
    qorImpl::CSignpostDetails record(false);
    // The record is given the address of signs, which is declared before it and so outlives it.
    record.Assign(&signs, pz::StringW(u"DEU"));
    qorImpl::TSignpostRenderParameters parameters;
    parameters.thickBorder = false;
    parameters.borderWidth = 3;
    parameters.maxRows = 5;
    Bitmap bitmap(width, height);
    for (auto _ : state) {
        const int result = record.GetIcon().Render(bitmap, &parameters);
        if (result != 0) {
            state.SkipWithError("render failed");
            return;
        }
        benchmark::DoNotOptimize(bitmap.begin());
    }
}

void CairoPango(benchmark::State& state)
{
    const int rows = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold 11px");
    const int border = 3;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0x10 / 255.0, 0x40 / 255.0, 0xC0 / 255.0);
        // The border is what remains of the full white rectangle once the blue one is laid over
        // it, inset by 3: 294 x 114 at 300 x 120.
        cairo_rectangle(cr, border, border, width - 2 * border, height - 2 * border);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Twice the border stays free above and below. The division drops the remainder: 120 high
        // with 5 rows gives 108 / 5 = 21, leaving 3 more pixels under the last row.
        const int rowHeight = (height - 4 * border) / rows;
        for (int i = 0; i < rows; ++i) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, desc);
            pango_layout_set_width(layout, (width - 4 * border) * PANGO_SCALE);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_text(layout, qorbench::kSignpostTexts[i], -1);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            // Centres the text in its row by its measured size: a text of 100 x 13 in the third of
            // five rows at 300 x 120 goes to x = 100, y = 6 + 42 + 4 = 52.
            cairo_move_to(cr, (width - w) / 2, 2 * border + i * rowHeight + (rowHeight - h) / 2);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        // Cairo requires pending drawing to be flushed before the pixels are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(desc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "cairo_pango", "signpost",
        [] {
            for (const auto& size : {std::pair<int, int>{300, 120}, {600, 200}})
                for (int rows : {1, 3, 5}) {
                    // Three rows at 300 x 120 give Rows3At300, to which each side adds its own
                    // suffix.
                    const std::string name = "Rows" + std::to_string(rows) + "At" + std::to_string(size.first);
                    benchmark::RegisterBenchmark((name + "/cairo_pango").c_str(), CairoPango)
                        ->Args({rows, size.first, size.second})
                        ->Unit(benchmark::kMillisecond);
                    benchmark::RegisterBenchmark((name + "/signpost").c_str(), Ours)
                        ->Args({rows, size.first, size.second})
                        ->Unit(benchmark::kMillisecond);
                }
        },
        true, [] { qorbench::TheSignpostHeld(true).reset(); });
}

// The signpost image's row layout (ProcessAvailableSpace) of 1-5 destination rows at 300 x 120
// and 600 x 200, each row's text then fitted with its ellipsis, against Pango laying out the same
// texts, one ellipsized line per row, at the same width.
#include "support/BenchMain.h"
#include "support/SignpostBench.h"
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Platform/Graphics/SoftDrawContext.h>

#include <pango/pangocairo.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {


// Times the layout and text fitting of a signpost's rows, not the painting of the whole image. In
// Ours each iteration lays the area out into row descriptors, then gives each non-empty row its
// horizontal bounds and calls RenderText in eFit mode for its text. Pango builds and measures one
// layout per row, on a surface that serves only to supply a context. Both add up a value from
// their rows and hand the sum to DoNotOptimize, so that the work is not discarded as unused.
void Ours(benchmark::State& state)
{
    qorbench::SignpostHeld& held = *qorbench::TheSignpostHeld(false);
    if (!held.ok) {
        state.SkipWithError("no font");
        return;
    }
    const int rows = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    qortest::FakeSigns signs;
    qorbench::FillSignpostRows(signs, rows, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    qorImpl::CSignpostDetails record(false);
    record.Assign(&signs, pz::StringW(u"DEU"));
    qorImpl::TSIRowDescriptor::list out;
    const pz::Envelope<int> area(0, 0, width, height, false);
    qorImpl::CSignpostIcon& image = record.GetSignpostImage();
    pz::SoftDrawContext32 dc;
    for (auto _ : state) {
        // Both settings are made anew in each iteration, so every layout starts from the same
        // values; their cost is part of the measured time.
        image.SetLayoutProperties(0, 0, 255);
        held.font->SetFont(held.font->m_pCurFont, 11, pz::FontRenderer::fsRegular);
        benchmark::DoNotOptimize(image.ProcessAvailableSpace(area, held.font.get(), out));
        int placed = 0;
        for (qorImpl::TSIRowDescriptor& row : out) {
            if (row.IsEmpty())
                continue;
            // The row spans the width less one margin on each side, and the pen starts at its left
            // edge: with a margin of 6, a width of 300 would give 6 to 294.
            row.rowLeft = row.innerLeft = row.penX = image.GetMargin();
            row.rowRight = row.innerRight = width - image.GetMargin();
            image.ClearRowString();
            image.RenderText(*record.GetItems().GetItem(row.textItemIndex), 0, area, row, dc, held.font.get(),
                             qorImpl::CSignpostIcon::eFit);
            placed += row.penX;
        }
        benchmark::DoNotOptimize(placed);
    }
}

void Pango(benchmark::State& state)
{
    const int rows = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans Bold 11px");
    for (auto _ : state) {
        int total = 0;
        for (int i = 0; i < rows; ++i) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, desc);
            // Pango takes widths in units of 1/PANGO_SCALE pixel; a width of 300 leaves 288 pixels
            // for each line.
            pango_layout_set_width(layout, (width - 12) * PANGO_SCALE);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_text(layout, qorbench::kSignpostTexts[i], -1);
            int w = 0, h = 0;
            // Pango lays text out lazily, so asking for the size is what forces the shaping and
            // ellipsizing to happen inside the timed loop.
            pango_layout_get_pixel_size(layout, &w, &h);
            total += h;
            g_object_unref(layout);
        }
        benchmark::DoNotOptimize(total);
    }
    pango_font_description_free(desc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "pango", "signpost",
        [] {
            for (const auto& size : {std::pair<int, int>{300, 120}, {600, 200}})
                for (int rows = 1; rows <= 5; ++rows) {
                    // Ten names, Rows1At300 to Rows5At600, each registered for both sides; the
                    // arguments come back as range(0) to range(2) in the order given here.
                    const std::string name = "Rows" + std::to_string(rows) + "At" + std::to_string(size.first);
                    benchmark::RegisterBenchmark((name + "/pango").c_str(), Pango)
                        ->Args({rows, size.first, size.second})
                        ->Unit(benchmark::kMicrosecond);
                    benchmark::RegisterBenchmark((name + "/signpost").c_str(), Ours)
                        ->Args({rows, size.first, size.second})
                        ->Unit(benchmark::kMicrosecond);
                }
        },
        true, [] { qorbench::TheSignpostHeld(false).reset(); });
}

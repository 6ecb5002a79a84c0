// The text renderer beside HarfBuzz and cairo on the same DejaVu Sans face: measuring a label
// with a cold width cache (a fresh record, or a fresh HarfBuzz font) and a warm one, and drawing
// labels into a 24-bit image (hb_shape plus cairo_show_glyphs on an RGB24 surface), in labels/s.
#include "support/BenchMain.h"
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/BinFile.h>
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <hb-ft.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned kSize = 16;
const char16_t kLabel[] = u"Kurf\u00FCrstendamm 217, Berlin";
const char kLabelUtf8[] = "Kurf\xC3\xBCrstendamm 217, Berlin";

struct Fixture {
    std::filesystem::path dir;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Fixture()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
        std::filesystem::remove_all(dir);
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool Setup()
{
    Fixture& f = F();
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    f.dir = std::filesystem::temp_directory_path() / ("qor-font-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(f.dir);
    std::filesystem::create_symlink(font, f.dir / "Font-2.sys");
    const std::string folder = f.dir.string() + "/";
    {
        pz::FontRenderer maker;
        if (!maker.CreateFontRanges(pz::StringW(U16(folder).c_str())))
            return false;
    }
    FT_Init_FreeType(&f.library);
    return FT_New_Face(f.library, font, 0, &f.face) == 0 && FT_Set_Pixel_Sizes(f.face, 0, kSize) == 0;
}

// A renderer of its own for each run: all of it goes before the platform does.
std::unique_ptr<pz::FontRenderer> MakeRenderer()
{
    const std::string folder = F().dir.string() + "/";
    auto r = std::make_unique<pz::FontRenderer>();
    pz::BinFile cache;
    if (!cache.Open(U16(folder + "Fonts2.chf").c_str(), pz::BinFile::eRead) ||
        !r->LoadFont(cache, U16(folder + "Font.sys").c_str(), 1, 1.0f) ||
        !r->SetFont(r->m_pCurFont, kSize, pz::FontRenderer::fsRegular))
        std::abort();
    return r;
}

// The label shaped by HarfBuzz; the caller destroys the buffer.
hb_buffer_t* ShapeLabel(hb_font_t* font)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, kLabelUtf8, -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    return buffer;
}

int PeerWidth(hb_font_t* font)
{
    hb_buffer_t* buffer = ShapeLabel(font);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    int total = 0;
    for (unsigned i = 0; i < n; ++i)
        total += pos[i].x_advance >> 6;
    hb_buffer_destroy(buffer);
    return total;
}

void PeerWidthCold(benchmark::State& state)
{
    for (auto _ : state) {
        hb_font_t* font = hb_ft_font_create_referenced(F().face);
        benchmark::DoNotOptimize(PeerWidth(font));
        hb_font_destroy(font);
    }
}

void PeerWidthWarm(benchmark::State& state)
{
    hb_font_t* font = hb_ft_font_create_referenced(F().face);
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerWidth(font));
    hb_font_destroy(font);
}

void OursWidth(benchmark::State& state, bool cold)
{
    const std::unique_ptr<pz::FontRenderer> made = MakeRenderer();
    pz::FontRenderer& r = *made;
    pz::FontRenderer::PCachedFont* font = r.m_pCurFont;
    for (auto _ : state) {
        if (cold)
            for (auto& block : font->m_Widths)
                block.clear();
        benchmark::DoNotOptimize(r.GetTextWidthFT_(kLabel, -1, 0, nullptr, nullptr, nullptr, nullptr));
    }
}

void PeerDraw(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(F().face, 0);
    cairo_set_font_face(cr, cface);
    cairo_set_font_size(cr, kSize);
    hb_font_t* font = hb_ft_font_create_referenced(F().face);
    cairo_glyph_t glyphs[64];
    for (auto _ : state) {
        hb_buffer_t* buffer = ShapeLabel(font);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        double x = 4;
        for (unsigned i = 0; i < n && i < 64; ++i) {
            glyphs[i].index = info[i].codepoint;
            glyphs[i].x = x + pos[i].x_offset / 64.0;
            glyphs[i].y = 28 - pos[i].y_offset / 64.0;
            x += pos[i].x_advance / 64.0;
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, glyphs, int(n < 64 ? n : 64));
        hb_buffer_destroy(buffer);
    }
    cairo_surface_flush(surface);
    state.SetItemsProcessed(state.iterations());
    hb_font_destroy(font);
    cairo_font_face_destroy(cface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void OursDraw(benchmark::State& state)
{
    pz::Offscreen image;
    image.Create(320, 40, pz::Offscreen::clrDepthRGB, pz::Offscreen::ctBGR, 4);
    std::memset(image.GetImage(), 0xFF, std::size_t(image.GetStride()) * 40);
    const std::unique_ptr<pz::FontRenderer> made = MakeRenderer();
    pz::FontRenderer& r = *made;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.DrawTextFT_(kLabel, 4, 28, 0, 1, 0, image, 0, 0, 0, pz::Envelope<int>(), false));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "hb", "pz", [] {
        if (!Setup()) {
            std::fprintf(stderr, "font set-up failed\n");
            return;
        }
        benchmark::RegisterBenchmark("TextWidth/hb/cold", PeerWidthCold);
        benchmark::RegisterBenchmark("TextWidth/pz/cold", [](benchmark::State& s) { OursWidth(s, true); });
        benchmark::RegisterBenchmark("TextWidth/hb/warm", PeerWidthWarm);
        benchmark::RegisterBenchmark("TextWidth/pz/warm", [](benchmark::State& s) { OursWidth(s, false); });
        benchmark::RegisterBenchmark("DrawLabel/hb/cairo", PeerDraw);
        benchmark::RegisterBenchmark("DrawLabel/pz/cairo", OursDraw);
    });
}

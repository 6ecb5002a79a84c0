// LoadCVG of the 48 x 48 sample icons (lite-coded images from the tests' writer) beside librsvg
// reading and rendering the same drawings as SVG into a cairo surface; icons per millisecond.
// Both start from their bytes on every run: our load decodes the image as librsvg parses it.
#include "support/BenchMain.h"
#include "support/CVGSampleIcons.h"
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/IO/MemStream.h>
#include <benchmark/benchmark.h>

#include <librsvg/rsvg.h>

#include <cstring>
#include <string>

namespace {

constexpr int kSize = 48;

void Rate(benchmark::State& state)
{
    state.counters["icons/ms"] = benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state, const qortest::CvgSampleIcon& icon)
{
    qortest::CvgWriter w;
    icon.write(w);
    const qortest::CvgWriter::Bytes bytes = w.Image();
    pz::BinMem stream;
    stream.Write(bytes.data(), bytes.size());
    pz::Offscreen target;
    target.Create(kSize, kSize, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 0);
    for (auto _ : state) {
        pz::CCVGMgr mgr;
        if (!mgr.LoadCVG(target, stream, pz::CCVGMgr::TSize{float(kSize), float(kSize)}, false))
            state.SkipWithError("LoadCVG failed");
        benchmark::DoNotOptimize(target.GetImage());
    }
    Rate(state);
}

void Rsvg(benchmark::State& state, const qortest::CvgSampleIcon& icon)
{
    const std::size_t length = std::strlen(icon.svg);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    const RsvgRectangle viewport = {0, 0, kSize, kSize};
    for (auto _ : state) {
        // A fresh transparent surface, as our load starts from its background.
        std::memset(cairo_image_surface_get_data(surface), 0,
                    std::size_t(cairo_image_surface_get_stride(surface)) * kSize);
        cairo_surface_mark_dirty(surface);
        GError* error = nullptr;
        RsvgHandle* handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(icon.svg), gsize(length), &error);
        cairo_t* cr = cairo_create(surface);
        if (!handle || !rsvg_handle_render_document(handle, cr, &viewport, &error))
            state.SkipWithError("librsvg failed");
        cairo_destroy(cr);
        if (handle)
            g_object_unref(handle);
        if (error)
            g_error_free(error);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_surface_destroy(surface);
    Rate(state);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "librsvg", "pz", [] {
        for (const qortest::CvgSampleIcon& icon : qortest::CvgSampleIcons()) {
            const std::string name = icon.name;
            benchmark::RegisterBenchmark(("LoadCVG/librsvg/" + name).c_str(),
                                         [icon](benchmark::State& s) { Rsvg(s, icon); });
            benchmark::RegisterBenchmark(("LoadCVG/pz/" + name).c_str(),
                                         [icon](benchmark::State& s) { Ours(s, icon); });
        }
    });
}

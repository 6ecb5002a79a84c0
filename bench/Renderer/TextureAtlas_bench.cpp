// Glyph-sized images placed one at a time, as a glyph cache adds them, into a 1024 x 1024 atlas
// that is emptied when full: the renderer's shelf atlas (over a renderer that uploads nothing)
// against stb_rect_pack's skyline packer, stbrp_pack_rects called per image with the same reset.
// One iteration places 10^5 rectangles of 6 to 40 texels a side; the counters give placements per
// second and the fill ratio (placed area over atlas area) at each reset, averaged.
#include "support/BenchMain.h"

#include <Renderer/TextureAtlas.h>
#include <support/FakeRenderer.h>

#include <benchmark/benchmark.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <random>
#include <vector>

namespace {

using R = renderer::IRenderer;

constexpr int kAtlas = 1024;
constexpr int kRects = 100000;

struct Size {
    int width, height;
};

const std::vector<Size>& Sizes()
{
    static const std::vector<Size> sizes = [] {
        std::mt19937 random(133);
        std::uniform_int_distribution<int> side(6, 40);
        std::vector<Size> made(kRects);
        for (Size& s : made)
            s = Size{side(random), side(random)};
        return made;
    }();
    return sizes;
}

// The texture exists and each upload costs nothing, so only the packing is measured.
class NoUploadRenderer : public qortest::FakeRenderer {
public:
    uint32 LoadTexture(const TTextureParam&, const void**) override { return 1; }
};

void Report(benchmark::State& state, double filled, int resets)
{
    state.counters["placements/s"] = benchmark::Counter(double(kRects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["fill"] = resets > 0 ? filled / resets : 0.0;
}

void Peer(benchmark::State& state)
{
    std::vector<stbrp_node> nodes(kAtlas);
    stbrp_context context;
    double filled = 0;
    int resets = 0;
    for (auto _ : state) {
        stbrp_init_target(&context, kAtlas, kAtlas, nodes.data(), int(nodes.size()));
        double area = 0;
        filled = 0;
        resets = 0;
        for (const Size& s : Sizes()) {
            stbrp_rect rect{0, s.width, s.height, 0, 0, 0};
            if (!stbrp_pack_rects(&context, &rect, 1)) {
                filled += area / (double(kAtlas) * kAtlas);
                ++resets;
                area = 0;
                stbrp_init_target(&context, kAtlas, kAtlas, nodes.data(), int(nodes.size()));
                stbrp_pack_rects(&context, &rect, 1);
            }
            area += double(s.width) * s.height;
            benchmark::DoNotOptimize(rect.x);
        }
    }
    Report(state, filled, resets);
}

void Ours(benchmark::State& state)
{
    NoUploadRenderer renderer;
    renderer::CTextureAtlas atlas(&renderer);
    static const uint8 pixels[40 * 40] = {};
    double filled = 0;
    int resets = 0;
    // Made once, so the texture stays and only the packing is timed, as on the peer's side.
    atlas.Construct(R::EClr_A8, kAtlas, kAtlas);
    for (auto _ : state) {
        atlas.Reset();
        double area = 0;
        filled = 0;
        resets = 0;
        for (const Size& s : Sizes()) {
            pz::Envelope<float> texCoords;
            bool reset = false;
            atlas.AddTexture({uint32(s.width), uint32(s.height), pixels, 0, 0, 0, 0}, texCoords, reset, true);
            if (reset) {
                filled += area / (double(kAtlas) * kAtlas);
                ++resets;
                area = 0;
            }
            area += double(s.width) * s.height;
            benchmark::DoNotOptimize(texCoords.left);
        }
    }
    Report(state, filled, resets);
}

void RegisterAll()
{
    Sizes();
    benchmark::RegisterBenchmark("TextureAtlas/stb/10^5 glyphs into 1024^2", Peer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TextureAtlas/atlas/10^5 glyphs into 1024^2", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stb", "atlas", RegisterAll, true);
}

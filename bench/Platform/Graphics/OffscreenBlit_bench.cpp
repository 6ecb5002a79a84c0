// Transfers, alpha blends and the bell-filtered stretch beside pixman on the same formats:
// AlphaBlendBlt of 64 x 64 icons (straight alpha) tiled over a 512 x 512 image of 32 and of 16
// bits, against PIXMAN_OP_OVER of a8r8g8b8 (premultiplied) onto a8r8g8b8 and r5g6b5; BitBlt
// 24 from 32 of a 1024 x 768 image against PIXMAN_OP_SRC a8r8g8b8 -> r8g8b8; StretchBlt with
// interpBell 128 x 128 -> 48 x 48 against PIXMAN_OP_SRC through a separable-convolution filter
// (cubic reconstruction, box sampling).
#include "support/BenchMain.h"
#include <Platform/Graphics/Offscreen.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Img = pz::Offscreen;

std::vector<uint32_t> Noise(std::size_t words, uint32_t seed)
{
    std::vector<uint32_t> out(words);
    uint32_t x = seed;
    for (uint32_t& w : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        w = x;
    }
    return out;
}

int Stride(int width, int depth) { return (width * depth / 8 + 3) & ~3; }

// The icon: noise colours with alphas spread over 0..255, premultiplied for pixman.
std::vector<uint32_t> IconBits(bool premultiply)
{
    std::vector<uint32_t> px = Noise(64 * 64, 88172645u);
    if (premultiply)
        for (uint32_t& p : px) {
            const uint32_t a = p >> 24;
            uint32_t out = a << 24;
            for (int s = 0; s < 24; s += 8)
                out |= (((p >> s) & 0xFF) * a / 255) << s;
            p = out;
        }
    return px;
}

bool MakeFrom(Img& img, int w, int h, int depth, const std::vector<uint32_t>& bits)
{
    if (!img.Create(w, h, Img::PColorDepth(depth), Img::ctBGR, 4))
        return false;
    Img::PLock lock(img);
    std::memcpy(img.GetImage(), bits.data(), std::size_t(Stride(w, depth)) * std::size_t(h));
    return true;
}

constexpr int kCanvas = 512;

void Pixels(benchmark::State& state, double perIteration)
{
    state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * perIteration / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void IconsPz(benchmark::State& state, int depth)
{
    Img canvas, icon;
    if (!MakeFrom(canvas, kCanvas, kCanvas, depth, Noise(std::size_t(Stride(kCanvas, depth)) * kCanvas / 4, 7u)) ||
        !MakeFrom(icon, 64, 64, 32, IconBits(false))) {
        state.SkipWithError("image creation failed");
        return;
    }
    for (auto _ : state) {
        for (int y = 0; y < kCanvas; y += 64)
            for (int x = 0; x < kCanvas; x += 64)
                canvas.AlphaBlendBlt(x, y, 64, 64, icon, 0, 0, 1.0f);
        benchmark::ClobberMemory();
    }
    Pixels(state, double(kCanvas) * kCanvas);
}

void IconsPixman(benchmark::State& state, int depth)
{
    std::vector<uint32_t> canvasBits = Noise(std::size_t(Stride(kCanvas, depth)) * kCanvas / 4, 7u);
    std::vector<uint32_t> iconBits = IconBits(true);
    pixman_image_t* canvas = pixman_image_create_bits(depth == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5, kCanvas, kCanvas,
                                                      canvasBits.data(), Stride(kCanvas, depth));
    pixman_image_t* icon = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, iconBits.data(), 256);
    for (auto _ : state) {
        for (int y = 0; y < kCanvas; y += 64)
            for (int x = 0; x < kCanvas; x += 64)
                pixman_image_composite32(PIXMAN_OP_OVER, icon, nullptr, canvas, 0, 0, 0, 0, x, y, 64, 64);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(icon);
    pixman_image_unref(canvas);
    Pixels(state, double(kCanvas) * kCanvas);
}

constexpr int kWidth = 1024, kHeight = 768;

void CopyPz(benchmark::State& state)
{
    Img src, dst;
    if (!MakeFrom(src, kWidth, kHeight, 32, Noise(std::size_t(kWidth) * kHeight, 3u)) ||
        !dst.Create(kWidth, kHeight, Img::clrDepthRGB, Img::ctBGR, 4)) {
        state.SkipWithError("image creation failed");
        return;
    }
    for (auto _ : state) {
        dst.BitBlt(0, 0, kWidth, kHeight, src, 0, 0, Img::ropCopy);
        benchmark::ClobberMemory();
    }
    Pixels(state, double(kWidth) * kHeight);
}

void CopyPixman(benchmark::State& state)
{
    std::vector<uint32_t> in = Noise(std::size_t(kWidth) * kHeight, 3u);
    std::vector<uint32_t> out(std::size_t(Stride(kWidth, 24)) * kHeight / 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, in.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight, out.data(), Stride(kWidth, 24));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Pixels(state, double(kWidth) * kHeight);
}

void StretchPz(benchmark::State& state)
{
    Img src, dst;
    if (!MakeFrom(src, 128, 128, 32, Noise(128 * 128, 5u)) || !dst.Create(48, 48, Img::clrDepthRGBA, Img::ctBGR, 4)) {
        state.SkipWithError("image creation failed");
        return;
    }
    for (auto _ : state) {
        if (!dst.StretchBlt(0, 0, 48, 48, src, 0, 0, 128, 128, Img::interpBell))
            state.SkipWithError("stretch failed");
        benchmark::ClobberMemory();
    }
    Pixels(state, 48.0 * 48.0);
}

void StretchPixman(benchmark::State& state)
{
    std::vector<uint32_t> in = Noise(128 * 128, 5u), out(48 * 48);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 128, 128, in.data(), 512);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 48, 48, out.data(), 192);
    const double scale = 128.0 / 48.0;
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_image_set_transform(src, &t);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 48, 48);
        benchmark::ClobberMemory();
    }
    free(params);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Pixels(state, 48.0 * 48.0);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "pixman", "pz", [] {
        for (int depth : {32, 16}) {
            const std::string tail = "/icons64_onto" + std::to_string(depth);
            benchmark::RegisterBenchmark(("AlphaBlend/pixman" + tail).c_str(), [depth](benchmark::State& s) { IconsPixman(s, depth); });
            benchmark::RegisterBenchmark(("AlphaBlend/pz" + tail).c_str(), [depth](benchmark::State& s) { IconsPz(s, depth); });
        }
        benchmark::RegisterBenchmark("BitBlt/pixman/24from32", CopyPixman);
        benchmark::RegisterBenchmark("BitBlt/pz/24from32", CopyPz);
        benchmark::RegisterBenchmark("StretchBell/pixman/128to48", StretchPixman);
        benchmark::RegisterBenchmark("StretchBell/pz/128to48", StretchPz);
    });
}

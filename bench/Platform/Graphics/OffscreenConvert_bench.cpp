// Offscreen::Convert beside pixman's PIXMAN_OP_SRC composite on the matching formats, in Mpixel/s,
// for a 1024 x 768 image: 24 -> 32 and 32 -> 24 bits (r8g8b8 and a8r8g8b8: B, G, R(, A) bytes, our
// ctBGR), 32 -> 16 (r5g6b5, red in the high field as in a ctBGR word) and 16 -> 24. Both sides
// write into a destination made beforehand. pixman widens 5-6-5 by replicating the high bits,
// ours by shifting alone: the same work, slightly different low bits.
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

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Pair {
    const char* name;
    int from, to;
    pixman_format_code_t pixFrom, pixTo;
};

const Pair kPairs[] = {
    {"24to32", 24, 32, PIXMAN_r8g8b8, PIXMAN_a8r8g8b8},
    {"32to24", 32, 24, PIXMAN_a8r8g8b8, PIXMAN_r8g8b8},
    {"32to16", 32, 16, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5},
    {"16to24", 16, 24, PIXMAN_r5g6b5, PIXMAN_r8g8b8},
};

// Rows padded to 4 bytes, as pixman wants them; the same bytes feed both sides.
int Stride(int depth)
{
    return (kWidth * depth / 8 + 3) & ~3;
}

std::vector<uint32_t> Noise(int depth)
{
    std::vector<uint32_t> words(std::size_t(Stride(depth)) * kHeight / 4);
    uint32_t x = 2463534242u;
    for (uint32_t& w : words) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        w = x;
    }
    return words;
}

void Rate(benchmark::State& state)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void ConvertPz(benchmark::State& state, const Pair& p)
{
    std::vector<uint32_t> bits = Noise(p.from);
    Img src, dst;
    if (!src.Create(kWidth, kHeight, Img::PColorDepth(p.from), Img::ctBGR, 4) ||
        !dst.Create(kWidth, kHeight, Img::PColorDepth(p.to), Img::ctBGR, 4)) {
        state.SkipWithError("image creation failed");
        return;
    }
    std::memcpy(src.GetImage(), bits.data(), bits.size() * 4);
    for (auto _ : state) {
        if (!dst.Convert(src, Img::otMemory, Img::PColorDepth(p.to), false, nullptr, Img::ctBGR, 4))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(dst.GetImage());
        benchmark::ClobberMemory();
    }
    Rate(state);
}

void ConvertPixman(benchmark::State& state, const Pair& p)
{
    std::vector<uint32_t> in = Noise(p.from), out(std::size_t(Stride(p.to)) * kHeight / 4);
    pixman_image_t* src = pixman_image_create_bits(p.pixFrom, kWidth, kHeight, in.data(), Stride(p.from));
    pixman_image_t* dst = pixman_image_create_bits(p.pixTo, kWidth, kHeight, out.data(), Stride(p.to));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Rate(state);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "pixman", "pz", [] {
        for (const Pair& p : kPairs) {
            benchmark::RegisterBenchmark((std::string("Convert/pixman/") + p.name).c_str(),
                                         [&p](benchmark::State& s) { ConvertPixman(s, p); });
            benchmark::RegisterBenchmark((std::string("Convert/pz/") + p.name).c_str(),
                                         [&p](benchmark::State& s) { ConvertPz(s, p); });
        }
    });
}

// Deflate and inflate through the foundation's zlib front end against zlib's own one-shot calls
// (compress2 / uncompress) on the same data and level. Each "pz" run is paired with its "zlib"
// peer; SetBytesProcessed gives MB/s of uncompressed data, the summary the ratio of times.
//   deflate-buffer: Zip::Compress            vs compress2
//   deflate-stream: ZCompressor into a BinMem vs compress2
//   inflate-buffer: Zip::Uncompress          vs uncompress
//   inflate-stream: ZUncompressor into a BinMem vs uncompress
#include <Platform/Compression/ZCompressor.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/Compression/Zip.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Map-data-like input: short words with repeats near and far, and some noise.
std::vector<unsigned char> MakeData(size_t n)
{
    // The fixed seed makes the data the same on every run. From byte 3000 on, about one byte in
    // four copies an earlier one; the others come from the 19 characters of the literal. As r is
    // then a multiple of 4, and so is 3000, the distance back is 1, 5, 9 and so on up to 2997: r =
    // 6004 leaves 4 and copies from 5 bytes back. The test on i keeps the index from going below
    // zero.
    std::vector<unsigned char> d(n);
    unsigned x = 2024;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        const unsigned r = x >> 16;
        if (i >= 3000 && r % 4 == 0)
            d[i] = d[i - 1 - r % 3000];
        else
            d[i] = static_cast<unsigned char>("etaoin shrdlu,.0123"[r % 19]);
    }
    return d;
}

const int kZlibLevel = 5; // Zip::eLevelMedium
// Must stay the same level as kZlibLevel, or the ratio would compare different amounts of work.
const pz::Zip::PCompressLevels kLevel = pz::Zip::eLevelMedium;

struct Fixture {
    std::vector<unsigned char> plain;
    std::vector<unsigned char> zlibForm; // zlib framing, for the one-shot inflaters
    std::vector<unsigned char> rawForm;  // raw deflate, for ZUncompressor
};

// Builds the data and both packed forms on the first request for a size, which the benchmarks make
// before their timed loops. The reference is good until another size is added, since growing the
// vector may move the entries.
const Fixture& Data(size_t n)
{
    static std::vector<std::pair<size_t, Fixture>> cache;
    for (auto& entry : cache)
        if (entry.first == n)
            return entry.second;
    Fixture f;
    f.plain = MakeData(n);
    // len goes in as the worst-case capacity and comes back as the packed size; the second resize
    // cuts the buffer to it, so that zlibForm.size() can serve as the source length when
    // inflating.
    uLongf len = compressBound(n);
    f.zlibForm.resize(len);
    compress2(f.zlibForm.data(), &len, f.plain.data(), n, kZlibLevel);
    f.zlibForm.resize(len);
    pz::ZCompressor c;
    pz::BinMem raw;
    c.Init(kLevel, false);
    c.Compress(f.plain.data(), static_cast<uint32>(n), raw, true);
    // Copied out because raw goes away when this function returns.
    f.rawForm.assign(raw.GetBuffer(), raw.GetBuffer() + raw.GetSize());
    cache.emplace_back(n, std::move(f));
    return cache.back().second;
}

void DeflateZlib(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> out(compressBound(f.plain.size()));
    for (auto _ : state) {
        // compress2 overwrites len with the packed size, so the full capacity has to be restored
        // on each pass; otherwise the next one would be offered only as much room as the last one
        // used.
        uLongf len = out.size();
        if (compress2(out.data(), &len, f.plain.data(), f.plain.size(), kZlibLevel) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

void DeflateBufferPz(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> out(compressBound(f.plain.size()));
    for (auto _ : state) {
        uint32 len = static_cast<uint32>(out.size());
        if (!pz::Zip::Compress(f.plain.data(), static_cast<uint32>(f.plain.size()), out.data(), len, kLevel, false))
            state.SkipWithError("Zip::Compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

// The compressor and its output stream live across all passes, so they are constructed outside the
// timing, whereas compress2 sets up and tears down its deflate state in every call.
void DeflateStreamPz(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    pz::ZCompressor c;
    pz::BinMem out;
    for (auto _ : state) {
        c.Init(kLevel, false); // resets after the first
        // Empties the output and moves back to its start, so that each pass writes the whole
        // result from offset zero instead of adding to the previous one.
        out.SetSize(0);
        out.SeekStart();
        if (!c.Compress(f.plain.data(), static_cast<uint32>(f.plain.size()), out, true))
            state.SkipWithError("ZCompressor failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

void InflateZlib(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    // The unpacked size is known here, so the buffer fits exactly; uncompress needs room for the
    // whole result in one call.
    std::vector<unsigned char> out(f.plain.size());
    for (auto _ : state) {
        uLongf len = out.size();
        if (uncompress(out.data(), &len, f.zlibForm.data(), f.zlibForm.size()) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

void InflateBufferPz(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> out(f.plain.size());
    for (auto _ : state) {
        uint32 len = static_cast<uint32>(out.size());
        if (!pz::Zip::Uncompress(f.zlibForm.data(), static_cast<uint32>(f.zlibForm.size()), out.data(), len, false))
            state.SkipWithError("Zip::Uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

// Reads the raw form, while the uncompress peer reads the zlib form of the same data. The peer
// therefore also parses a header and computes the Adler-32 checksum, which raw deflate does not
// carry.
void InflateStreamPz(benchmark::State& state)
{
    const Fixture& f = Data(static_cast<size_t>(state.range(0)));
    pz::ZUncompressor u;
    pz::BinMem out;
    for (auto _ : state) {
        u.Init(false);
        out.SetSize(0);
        out.SeekStart();
        if (!u.Uncompress(f.rawForm.data(), static_cast<uint32>(f.rawForm.size()), out))
            state.SkipWithError("ZUncompressor failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.plain.size()));
}

// The name is workload/who, and both sides of a pair must get the same workload and sizes, here 16
// KiB and 1 MiB.
void Register(const char* workload, const char* who, void (*fn)(benchmark::State&))
{
    benchmark::RegisterBenchmark((std::string(workload) + "/" + who).c_str(), fn)
        ->Arg(16 << 10)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMicrosecond);
}

// zlib has one function for each direction, so DeflateZlib and InflateZlib are registered twice,
// once under the buffer name and once under the stream name, to give each pz run a peer.
void RegisterAll()
{
    Register("deflate-buffer", "zlib", &DeflateZlib);
    Register("deflate-buffer", "pz", &DeflateBufferPz);
    Register("deflate-stream", "zlib", &DeflateZlib);
    Register("deflate-stream", "pz", &DeflateStreamPz);
    Register("inflate-buffer", "zlib", &InflateZlib);
    Register("inflate-buffer", "pz", &InflateBufferPz);
    Register("inflate-stream", "zlib", &InflateZlib);
    Register("inflate-stream", "pz", &InflateStreamPz);
}

} // namespace

// The two names must match the who strings used in RegisterAll.
int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "zlib", "pz", &RegisterAll); }

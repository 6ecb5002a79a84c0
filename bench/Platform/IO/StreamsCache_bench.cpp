// Small sequential reads of one cached stream against stdio reading the same bytes from a file.
// A reader goes on from the chunk it stopped in, so the time per read must not grow with the
// stream's length: streams of 16, 64 and 256 chunks show it. The cache's own file stream, a
// read-only buffered stream, is set beside stdio on one file with windows of 1, 16 and 64 KiB
// (stdio's buffer of the same size): each refill of the window must read the file only once.
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/StreamsCache.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32 kChunk = 512;
constexpr uint32 kPiece = 64;

std::string ScratchDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/qor-bench-sc-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return dir;
}

std::string Payload(uint32 n)
{
    std::string s(n, 0);
    for (uint32 i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 131 + i / 509);
    return s;
}

pz::StringW Wide(const std::string& s)
{
    std::u16string w(s.begin(), s.end());
    return pz::StringW(w.c_str());
}

void SetReadCounters(benchmark::State& state, uint32 bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["ns/read"] = benchmark::Counter(double(state.iterations()) * (bytes / kPiece),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reads the stream from its start to the end in kPiece pieces; the bytes read.
size_t StdioReadAll(FILE* f)
{
    byte buf[kPiece];
    std::fseek(f, 0, SEEK_SET);
    size_t total = 0;
    while (size_t n = std::fread(buf, 1, kPiece, f))
        total += n;
    return total;
}

void BM_CacheRead(benchmark::State& state)
{
    const uint32 chunks = static_cast<uint32>(state.range(0));
    const std::string data = Payload(chunks * kChunk);
    pz::CStreamsCache<unsigned int> cache;
    if (!cache.Init(300, kChunk, Wide(ScratchDir() + "/cache.bin"), false)) {
        state.SkipWithError("Init failed");
        return;
    }
    {
        pz::CStreamsCache<unsigned int>::COutputStreamPtr out(cache.CreateOutputStream(1, pz::Time(1)));
        if (out->Write(reinterpret_cast<const byte*>(data.data()), static_cast<uint32>(data.size())) != data.size()) {
            out.Invalidate();
            state.SkipWithError("write failed");
        }
    }
    byte buf[kPiece];
    for (auto _ : state) {
        pz::CStreamsCache<unsigned int>::CInputStreamPtr in(cache.CreateInputStream(1));
        uint32 total = 0;
        while (uint32 n = in->Read(buf, kPiece))
            total += n;
        benchmark::DoNotOptimize(total);
    }
    SetReadCounters(state, static_cast<uint32>(data.size()));
    cache.Close();
}

void BM_StdioRead(benchmark::State& state)
{
    const uint32 chunks = static_cast<uint32>(state.range(0));
    const std::string data = Payload(chunks * kChunk);
    const std::string path = ScratchDir() + "/plain.bin";
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
        state.SkipWithError("file failed");
        if (f)
            std::fclose(f);
        return;
    }
    std::fflush(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(StdioReadAll(f));
    SetReadCounters(state, static_cast<uint32>(data.size()));
    std::fclose(f);
    std::remove(path.c_str());
}

constexpr uint32 kFileBytes = 1u << 20;

// The file both readers of SeqReadFile64 read; made once, removed by main.
std::string SharedFile()
{
    static std::string path = [] {
        const std::string p = ScratchDir() + "/seq.bin";
        const std::string data = Payload(kFileBytes);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}


void BM_BuffFileRead(benchmark::State& state)
{
    const unsigned long window = static_cast<unsigned long>(state.range(0));
    pz::BuffBinFile f;
    if (!f.Open(Wide(SharedFile()).GetString(), pz::BinFile::eRead, window, pz::BinFile::eOffsetDefault)) {
        state.SkipWithError("open failed");
        return;
    }
    byte buf[kPiece];
    for (auto _ : state) {
        f.SeekStart();
        size_t total = 0;
        while (unsigned long n = f.Read(buf, kPiece))
            total += n;
        if (total != kFileBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    SetReadCounters(state, kFileBytes);
}

void BM_StdioFileRead(benchmark::State& state)
{
    FILE* f = std::fopen(SharedFile().c_str(), "rb");
    if (!f || std::setvbuf(f, nullptr, _IOFBF, static_cast<size_t>(state.range(0))) != 0) {
        state.SkipWithError("open failed");
        if (f)
            std::fclose(f);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StdioReadAll(f));
    SetReadCounters(state, kFileBytes);
    std::fclose(f);
}

BENCHMARK(BM_StdioFileRead)->Name("SeqReadFile64/stdio/window")->Arg(1024)->Arg(16384)->Arg(65536);
BENCHMARK(BM_BuffFileRead)->Name("SeqReadFile64/pz/window")->Arg(1024)->Arg(16384)->Arg(65536);
BENCHMARK(BM_StdioRead)->Name("SeqRead64/stdio/chunks")->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_CacheRead)->Name("SeqRead64/pz/chunks")->Arg(16)->Arg(64)->Arg(256);

} // namespace

int main(int argc, char** argv)
{
    const int result = qorbench::RunWithPlatform(argc, argv, "stdio", "pz", [] {});
    std::remove((ScratchDir() + "/seq.bin").c_str());
    rmdir(ScratchDir().c_str());
    return result;
}

// The world map header read (Initialize with a handler per section, the tile data section taken
// by a file handler as the storage takes it) against glibc's fread of the same file in 64 KiB
// blocks: 10^4 small sections and a 64 MB tile data section, in MB/s of the whole file.
#include "support/BenchMain.h"

#include <DBReader/Storage/Header/QTMapHeader.h>
#include <MapWriter/WorldMapWriter.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using DBReader::CQTMapHeader;

// The path is kept in both widths because fopen takes the narrow one and Initialize the 16-bit
// one.
struct TMapFile {
    std::string path;
    std::u16string path16;
    size_t size = 0;
};

// Builds and writes the file on the first call, then returns the same entry. A non-empty path
// marks it as done, even when the write failed.
const TMapFile& MapFile()
{
    static TMapFile file;
    if (!file.path.empty())
        return file;
    mapwriter::CWorldMapWriter map;
    std::mt19937 gen(57);
    std::uniform_int_distribution<int> ids(0, 14), lengths(8, 120);
    for (int i = 0; i < 10000; ++i) {
        int id = ids(gen);
        // Id 10 is kept for the one large section added last, so a drawn 10 becomes 11, which
        // therefore turns up about twice as often as the others.
        if (id == 10)
            id = 11;
        // 8 to 120 bytes, filled with the low byte of the counter: section 257 is filled with 1.
        map.Section(uint8_t(id), std::vector<uint8_t>(size_t(lengths(gen)), uint8_t(i)));
    }
    map.Section(10, std::vector<uint8_t>(64u << 20, 0x5A));
    file.path = (std::filesystem::temp_directory_path() / "qorvane_bench_WM.map").string();
    file.path16 = std::u16string(file.path.begin(), file.path.end());
    if (!map.WriteFile(file.path))
        std::fprintf(stderr, "cannot write %s\n", file.path.c_str());
    file.size = map.Bytes().size();
    return file;
}

// Each iteration starts with a new header, so registering the 15 handlers is part of the measured
// time.
void Ours(benchmark::State& state)
{
    const TMapFile& file = MapFile();
    uint64_t handled = 0;
    for (auto _ : state) {
        CQTMapHeader header;
        // Declared after the header and so released before it, at the end of each iteration; no
        // file handle is carried into the next one.
        pz::shared_ptr<pz::BinFile> kept;
        for (int id = 0; id < 15; ++id) {
            if (id == 10)
                continue;
            // The handler adds up sizes without reading the contents, so the time is that of the
            // header's own reading.
            header.RegisterSectionListener(CQTMapHeader::TSection(id),
                                           CQTMapHeader::TMemHandler([&handled](pz::shared_ptr<pz::BinMem> mem) {
                                               handled += uint64_t(mem->GetSize());
                                               return true;
                                           }));
        }
        // The large section is taken as a file object instead of a memory block.
        header.RegisterSectionListener(CQTMapHeader::eSectionWorldMapTiles,
                                       CQTMapHeader::TFileHandler([&kept](pz::shared_ptr<pz::BinFile> f) {
                                           kept = f;
                                           return true;
                                       }));
        if (!header.Initialize(file.path16.c_str()))
            state.SkipWithError("Initialize failed");
        benchmark::DoNotOptimize(kept);
    }
    benchmark::DoNotOptimize(handled);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

void Fread(benchmark::State& state)
{
    const TMapFile& file = MapFile();
    std::vector<char> block(64 * 1024);
    uint64_t sum = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("fopen failed");
            break;
        }
        size_t n;
        // One byte per block is enough to make the data count as used. The loop condition
        // guarantees n is at least 1, so n - 1 is a valid index.
        while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
            sum += uint8_t(block[n - 1]);
        std::fclose(f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("WorldMapHeader/fread/10k+64MB", Fread)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorldMapHeader/dbreader/10k+64MB", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The result is held back so the file can be removed after the last run has used it.
    const int rc = qorbench::RunWithPlatform(argc, argv, "fread", "dbreader", RegisterAll, true);
    std::error_code ec;
    // With an error code passed in, a failed removal doesn't throw and leaves the exit code as it
    // was.
    std::filesystem::remove(MapFile().path, ec);
    return rc;
}

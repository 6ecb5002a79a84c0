// The folder listing of 10,000 files (paths, times and sizes) beside a std::filesystem walk that
// reads the same paths, modification times and sizes (libstdc++, a stat for each of the two); and
// a recursive flat listing of a tree of 100 folders of 100 files beside std::filesystem's recursive
// walk doing the same.
#include "support/BenchMain.h"
#include "support/ScratchFolder.h"

#include <Platform/IO/FolderData.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 10,000 files in one folder, and 10 folders of 10 folders of 100 files each.
struct Scratch {
    // Must stay the first member: members are initialised in declaration order, and flat and tree
    // are both built from its path.
    qorbench::ScratchFolder root{"qor-folderdata-bench"};
    fs::path flat = root.path() / "flat";
    fs::path tree = root.path() / "tree";

    Scratch()
    {
        fs::create_directories(flat);
        // The stream is a temporary, so each file is written and closed before the next one is
        // opened.
        for (int i = 0; i < 10000; ++i)
            std::ofstream((flat / ("2024-01-01_00-00-" + std::to_string(i) + "_000.xq")).string()) << 'x';
        for (int d = 0; d < 100; ++d) {
            // Folder 37 becomes d3/e37, which spreads the 100 leaf folders evenly over ten
            // parents.
            const fs::path sub = tree / ("d" + std::to_string(d / 10)) / ("e" + std::to_string(d));
            fs::create_directories(sub);
            for (int i = 0; i < 100; ++i)
                std::ofstream((sub / ("tile_" + std::to_string(i) + ".dat")).string()) << "xy";
        }
    }
};

// The files are created on the first call and shared by all later ones. The object lives until the
// program exits, so references to its paths stay valid.
const Scratch& Data()
{
    static const Scratch made;
    return made;
}

// What the std::filesystem walk collects per file; time is in microseconds from the file clock's
// own epoch.
struct Record {
    std::u16string path;
    int64_t time;
    uint64_t size;
};

// Walk selects a flat or a recursive directory iterator. The result vector is built and destroyed
// inside the loop, so its allocations are timed too.
template <class Walk>
void Peer(benchmark::State& state, const fs::path& folder, std::size_t expected)
{
    for (auto _ : state) {
        std::vector<Record> out;
        for (const fs::directory_entry& entry : Walk(folder)) {
            // In the recursive walk the iterator also yields the folders themselves; dropping them
            // leaves the 10,000 files that expected stands for.
            if (!entry.is_regular_file() || entry.path().filename().native()[0] == '.')
                continue;
            const auto since = entry.last_write_time().time_since_epoch();
            out.push_back({entry.path().u16string(),
                           std::chrono::duration_cast<std::chrono::microseconds>(since).count(), entry.file_size()});
        }
        if (out.size() != expected) {
            state.SkipWithError("walk incomplete");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void Ours(benchmark::State& state, const fs::path& folder, bool recursive, std::size_t expected)
{
    // The path is converted once, outside the timed loop.
    const pz::StringW path(pz::StringA(folder.string().c_str()));
    for (auto _ : state) {
        pz::FolderData listing(path.GetString());
        listing.OpenFolderData(u"*", recursive);
        // A wrong count ends the benchmark with an error, so an incomplete listing cannot pass for
        // a fast one. It also ensures that front() below has an element, since expected is 10,000.
        if (listing.files.size() != expected) {
            state.SkipWithError("listing incomplete");
            return;
        }
        benchmark::DoNotOptimize(&listing.files.front());
    }
}

void RegisterAll()
{
    // Creates the files now, before any benchmark runs; the calls inside the lambdas then merely
    // fetch the finished object.
    Data();
    benchmark::RegisterBenchmark("flat10000/fs", [](benchmark::State& s) { Peer<fs::directory_iterator>(s, Data().flat, 10000); })
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("flat10000/engine", [](benchmark::State& s) { Ours(s, Data().flat, false, 10000); })
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tree100x100/fs",
                                 [](benchmark::State& s) { Peer<fs::recursive_directory_iterator>(s, Data().tree, 10000); })
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tree100x100/engine", [](benchmark::State& s) { Ours(s, Data().tree, true, 10000); })
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fs", "engine", RegisterAll);
}

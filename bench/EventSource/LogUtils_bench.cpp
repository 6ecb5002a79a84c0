// The records folder's listing of 10,000 files newest first beside a std::filesystem walk sorting
// the same names, and the metadata of 1,000 recordings read through the binary reader beside a
// plain pread of each trailer and metadata part.
//
// Measured at the head, medians of 3 runs of 5 repetitions. On a quiet machine (load average
// about 2.5): the listing 12.4 ms against 9.6 ms, 1.30; the metadata 13.6 ms against 2.95 ms,
// 4.6, where it was 25.6 ms against 2.94 ms, 8.7. On a busier one (load 2 to 4, the two builds
// run in turn): the metadata 16.7 ms against 3.7 ms, 4.6, where it was 31.5 ms, 7.8. The time
// went while the reader asked Qt twice for the file's length, read the trailer and the block
// through the stream's read-ahead (two more positional reads past the end), copied every decoded
// entry into the map, looked each field up by a key string built for it and grew its vectors
// element by element, and while the answer was a copy of the reader's metadata. What is left is
// mostly the answer itself: some 35 map entries with heap keys and values (about 85 of the 100
// allocations of a read), their allocations and key comparisons about 40 % of the time, and the
// open and close through the file layer, 25 % (the system calls 15 %).
#include "support/BenchMain.h"
#include "support/ScratchFolder.h"

#include <EventSource/DataStorage/LogUtils.h>
#include <RecordingWriter/RecordingWriter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using esm::datastorage::LogUtils;

constexpr int kFiles = 10000;
constexpr int kRecordings = 1000;

struct Scratch {
    qorbench::ScratchFolder root{"qor-logutils-bench"};
    fs::path listing = root.path() / "listing";
    fs::path recordings = root.path() / "recordings";
    std::vector<std::string> paths;

    Scratch()
    {
        fs::create_directories(listing);
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2024-%02d-%02d_%02d-%02d-00_000.%s", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                          i % 3 ? "xq" : "mp4");
            std::ofstream((listing / (std::to_string(i) + "_" + name)).string()) << 'x';
        }
        const recordingwriter::Result one = recordingwriter::WriteRecording(
            "name one\nmin-duration 0\ntype 1 Position\ntrack 0 60000 1000 52.5 13.4 0.0005 0\n", recordings.string());
        for (int i = 0; one.m_ok && i < kRecordings; ++i) {
            const fs::path copy = recordings / ("r" + std::to_string(i) + ".xq");
            fs::copy_file(one.m_path, copy, fs::copy_options::overwrite_existing);
            paths.push_back(copy.string());
        }
    }
};

Scratch& Data()
{
    static Scratch scratch;
    return scratch;
}

void ListPeer(benchmark::State& state)
{
    const fs::path folder = Data().listing;
    for (auto _ : state) {
        std::vector<std::u16string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".xq" || ext == ".mp4" || ext == ".MP4"))
                names.push_back(entry.path().u16string());
        }
        std::sort(names.begin(), names.end(), std::greater<std::u16string>());
        benchmark::DoNotOptimize(names.data());
    }
}

void ListOurs(benchmark::State& state)
{
    const pz::StringW folder(pz::StringA(Data().listing.string().c_str()));
    for (auto _ : state) {
        pz::vector<pz::StringW> logs;
        if (!LogUtils::GetLogs(folder, logs) || logs.size() != static_cast<size_t>(kFiles)) {
            state.SkipWithError("listing incomplete");
            return;
        }
        benchmark::DoNotOptimize(logs.data());
    }
}

void MetadataPeer(benchmark::State& state)
{
    const std::vector<std::string>& paths = Data().paths;
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            const off_t size = ::lseek(fd, 0, SEEK_END);
            uint64_t at = 0;
            uint64_t length = 0;
            if (fd < 0 || ::pread(fd, &at, 8, size - 8) != 8 || ::pread(fd, &length, 8, static_cast<off_t>(at)) != 8) {
                state.SkipWithError("unreadable");
                return;
            }
            buffer.resize(length);
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), length, static_cast<off_t>(at + 8)));
            ::close(fd);
        }
    }
}

void MetadataOurs(benchmark::State& state)
{
    std::vector<pz::StringW> paths;
    for (const std::string& path : Data().paths)
        paths.emplace_back(pz::StringA(path.c_str()));
    for (auto _ : state) {
        for (const pz::StringW& path : paths) {
            const pz::shared_ptr<esm::datastorage::TMetadata> metadata = LogUtils::GetLogMetadata(path);
            if (!metadata) {
                state.SkipWithError("unreadable");
                return;
            }
            benchmark::DoNotOptimize(metadata.get());
        }
    }
}

void RegisterAll()
{
    Data();
    benchmark::RegisterBenchmark("list10000/fs", ListPeer)->Repetitions(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("list10000/engine", ListOurs)->Repetitions(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("metadata1000/fs", MetadataPeer)->Repetitions(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("metadata1000/engine", MetadataOurs)->Repetitions(5)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fs", "engine", RegisterAll);
}

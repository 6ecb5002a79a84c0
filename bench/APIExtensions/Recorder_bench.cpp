// The recorder's sample path at 100 Hz (the sample converted and handed to the log writer, then
// the disk allowance: the folder listed with its sizes and its disk's free space, and the cut
// test) with 10 and 1,000 recordings in the folder, beside a std::filesystem walk with statvfs
// doing the same listing, sizes and free space per sample: microseconds per sample.
#include "support/BenchMain.h"
#include "support/BinaryLogWriterFixture.h"
#include "support/FakeSdkServices.h"
#include <APIExtensions/Recorder.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <Engine/SDK/SDKObject.h>
#include <EventSource/ExternalSensorData.h>
#include <Platform/DateTime/MultiTimer.h>
#include <RecordingWriter/RecordingWriter.h>
#include <benchmark/benchmark.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::unique_ptr<qortest::ScopedRegistry> g_registry;
std::unique_ptr<qorImpl::CSdk> g_sdk;
int64 g_nowMs = 1700000000000;

struct Folder {
    explicit Folder(int recordings)
    {
        for (int i = 0; i < recordings; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2024-01-01_%02d-%02d-%02d_000", i / 3600, (i / 60) % 60, i % 60);
            recordingwriter::WriteRecording(std::string("name ") + name +
                                                "\nmin-duration 0\ntype 1 Position\ntrack 0 5000 1000 48.1 11.5 "
                                                "0.00001 0.00002\n",
                                            records.Path());
        }
    }
    qortest::RecordsFolder records;
};

void Peer(benchmark::State& state, int recordings)
{
    const Folder folder(recordings);
    const std::string path = folder.records.Path();
    int64_t used = 0;
    for (auto _ : state) {
        used = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            if (entry.is_regular_file())
                used += int64_t(entry.file_size());
        struct statvfs disk {};
        ::statvfs(path.c_str(), &disk);
        benchmark::DoNotOptimize(used + int64_t(disk.f_bavail) * int64_t(disk.f_frsize));
    }
    state.counters["files"] = double(recordings);
}

void Ours(benchmark::State& state, int recordings)
{
    const Folder folder(recordings);
    auto source = qorImpl::ExternalDataSource::produce([] {
        qor::List<qor::sense::EDataType> kinds(new qorImpl::CListImpl<qor::sense::EDataType, qor::sense::EDataType>(),
                                               qor::AdoptTag{});
        kinds.get()->AppendItem(qor::sense::Position);
        return kinds;
    }());
    source->start();
    auto config = std::make_shared<qor::RecorderConfiguration>();
    config->dataSource = source;
    config->folder = qor::String(folder.records.Path().c_str());
    config->dataTypes = source->getAvailableDataTypes();
    config->chunkDurationSeconds = 3600;
    // A cap makes every sample list the folder with its sizes.
    config->maxDiskSpaceUsage = int64(1) << 50;
    qorImpl::RecorderImpl::ClockSeam() = [] { return g_nowMs; };
    qor::IRecorder* recorder = nullptr;
    if (qorImpl::RecorderImpl::Produce(recorder, config) != 0 || recorder->StartRecording() != 0) {
        state.SkipWithError("the recorder did not start");
        if (recorder)
            recorder->Release();
        return;
    }
    for (auto _ : state) {
        source->pushData(std::make_shared<ExternalPosition>(g_nowMs, 48.1, 11.5, 500.0, 90.0, 10.0, 1.0, 5.0, 8.0, 2.0));
        g_nowMs += 10;
    }
    if (recorder->GetStatus() != qor::ERecorderStatus::Recording)
        state.SkipWithError("the recorder stopped recording");
    recorder->StopRecording();
    recorder->Release();
    pz::Platform::GetMainTimer(true)->TimerEvent();
    qorImpl::RecorderImpl::ClockSeam() = nullptr;
    state.counters["files"] = double(recordings);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "std_fs_statvfs", "pz",
        [] {
            g_registry = std::make_unique<qortest::ScopedRegistry>();
            g_sdk.reset(new qorImpl::CSdk());
            qor::SDKPtr = g_sdk.get();
            for (const int files : {10, 1000}) {
                const std::string detail = "/" + std::to_string(files) + "files";
                benchmark::RegisterBenchmark(("sample/std_fs_statvfs" + detail).c_str(), Peer, files)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("sample/pz" + detail).c_str(), Ours, files)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
            }
        },
        false,
        [] {
            g_sdk.reset();
            qor::SDKPtr = nullptr;
            g_registry.reset();
        });
}

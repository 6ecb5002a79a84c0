// The log writer behind the recorder: positions pushed at full speed (the caller's cost per push,
// the write itself queued on the writer's one worker thread) and the stop's drain of 100,000
// queued records (waiting for the worker, then the last batch and the joined file). The peer is
// boost::asio::thread_pool (libboost-dev, headers) of one thread, onto which the same binary
// writer's WriteData calls are posted and which is joined before the same FlushAll. Both write
// under /dev/shm, so that the disk's speed stays out.
#include "support/BenchMain.h"

#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataStorage/LogWriter.h>
#include <EventSource/DataTypes/Position.h>

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace esm::datastorage;
using namespace esm::datatypes;
namespace fs = std::filesystem;

constexpr int kRecords = 100000;
constexpr long kStart = 1700000000000L;

// A fresh records folder per run, removed with the object.
class Scratch {
public:
    Scratch()
    {
        static int s_runs = 0;
        const fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_path = root / ("qor-log-writer-" + std::to_string(::getpid()) + "-" + std::to_string(++s_runs));
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    pz::StringW Wide() const { return pz::StringW(pz::StringA(m_path.string().c_str())); }

private:
    fs::path m_path;
};

// A drive north at 100 Hz.
std::vector<pz::shared_ptr<IData>> Positions()
{
    std::vector<pz::shared_ptr<IData>> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const long t = kStart + 10L * i;
        out.push_back(pz::make_shared<Position>(t, t, ELocationProvider(1), 48.0 + i * 1.4e-6, 11.0, 520.0, 14.0, 0.0, 3.0, 5.0, 0.5,
                                                1.0, EFixQuality(3)));
    }
    return out;
}

TLogWriterConfiguration Configuration(const Scratch& scratch)
{
    TLogWriterConfiguration config;
    config.m_logFolder = scratch.Wide();
    config.m_recordedTypes.push_back(TLogWriterConfiguration::TRecordedType(DT_Position, pz::StringW(u"Position")));
    return config;
}

// Ours: a recording log writer.
struct OursRun {
    Scratch scratch;
    pz::shared_ptr<ILogWriter> writer = ILogWriter::Produce(Configuration(scratch));
    bool Start() { return writer && writer->StartRecording() == ELogWriterResponse::Success; }
    void Push(const pz::shared_ptr<IData>& record) { writer->PushData(record); }
    void Stop() { writer->StopRecording(); }
};

// The peer: the same binary writer, its writes posted to a one-thread asio pool.
struct AsioRun {
    Scratch scratch;
    BinaryLogWriter binary;
    boost::asio::thread_pool pool{1};
    bool Start() { return binary.Init(LogWriter::InitConfiguration(Configuration(scratch))); }
    void Push(const pz::shared_ptr<IData>& record)
    {
        boost::asio::post(pool, [this, record] { binary.WriteData(record); });
    }
    void Stop()
    {
        pool.join();
        binary.FlushAll();
    }
};

// Nanoseconds per push on the caller's thread; the drain after the timed pushes is not counted.
template <class Run> void Pushes(benchmark::State& state)
{
    const std::vector<pz::shared_ptr<IData>> records = Positions();
    Run run;
    if (!run.Start()) {
        state.SkipWithError("no recording");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
        run.Push(records[next++ % records.size()]);
    run.Stop();
}

// The stop of a recording that has 100,000 records queued.
template <class Run> void Drain(benchmark::State& state)
{
    const std::vector<pz::shared_ptr<IData>> records = Positions();
    for (auto _ : state) {
        state.PauseTiming();
        {
            Run run;
            if (!run.Start()) {
                state.SkipWithError("no recording");
                return;
            }
            for (const pz::shared_ptr<IData>& record : records)
                run.Push(record);
            state.ResumeTiming();
            run.Stop();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("push/asio", Pushes<AsioRun>)->Iterations(kRecords)->Repetitions(7)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("push/engine", Pushes<OursRun>)->Iterations(kRecords)->Repetitions(7)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("drain/asio", Drain<AsioRun>)->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("drain/engine", Drain<OursRun>)->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "asio", "engine", RegisterAll);
}

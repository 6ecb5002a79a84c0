// A push of one position into the application-fed data source, reaching 1, 3 and 5 listeners, from
// 1 and 4 threads at once, beside a Boost.Signals2 signal emitting the same std::shared_ptr to
// the same listeners: ns and heap requests per sample. Both copy or pin the listener list under
// a mutex and call the listeners outside it.
#include "support/BenchMain.h"
#include "support/SenseSampleBench.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <EventSource/ExternalSensorData.h>
#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace sense = qor::sense;
using TSignal = boost::signals2::signal<void(std::shared_ptr<sense::IData>)>;

using qorbench::CountingListener;

// One set of listeners per count, registered with both sides before the runs.
struct Rig {
    std::vector<std::unique_ptr<CountingListener>> listeners;
    std::shared_ptr<qorImpl::ExternalDataSource> source;
    TSignal signal;
};

std::map<int, Rig>& Rigs()
{
    static std::map<int, Rig> rigs;
    return rigs;
}

void MakeRig(int n)
{
    Rig& rig = Rigs()[n];
    qor::List<sense::EDataType> kinds(new qorImpl::CListImpl<sense::EDataType, sense::EDataType>(), qor::AdoptTag{});
    kinds.get()->AppendItem(sense::Position);
    rig.source = qorImpl::ExternalDataSource::produce(kinds);
    rig.source->start();
    for (int i = 0; i < n; ++i) {
        rig.listeners.push_back(std::make_unique<CountingListener>());
        CountingListener* listener = rig.listeners.back().get();
        rig.source->addListener(qor::Listener<sense::IDataSourceListener>(listener), sense::Position,
                                qor::List<qor::Parameter>(), false);
        rig.signal.connect([listener](std::shared_ptr<sense::IData> data) { listener->onNewData(std::move(data)); });
    }
}

// Heap requests per sample: all threads' requests over the run, counted by the first thread.
template <class F> void Run(benchmark::State& state, F push)
{
    const unsigned long long before = qorbench::HeapRequests();
    for (auto _ : state)
        push();
    if (state.thread_index() == 0) {
        const double samples = double(state.iterations()) * state.threads();
        state.counters["allocs"] = double(qorbench::HeapRequests() - before) / samples;
    }
}

void PushOurs(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, [&rig] {
        if (!rig.source->pushData(qorbench::SensePositionSample()))
            std::abort();
    });
}

void EmitPeer(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, [&rig] { rig.signal(qorbench::SensePositionSample()); });
}

void RegisterAll()
{
    qorbench::SensePositionSample();
    qorbench::SenseBenchSdk() = std::make_unique<qortest::ScopedFakeSdk>();
    for (const int n : {1, 3, 5})
        MakeRig(n);
    // "push/<side>/<listeners>", on 1 and 4 threads.
    for (const int threads : {1, 4}) {
        benchmark::RegisterBenchmark("push/signals2", &EmitPeer)->Arg(1)->Arg(3)->Arg(5)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark("push/qor", &PushOurs)->Arg(1)->Arg(3)->Arg(5)->Threads(threads)->UseRealTime();
    }
}

void TearDown()
{
    Rigs().clear();
    qorbench::SenseBenchSdk().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2", "qor", &RegisterAll, false, &TearDown);
}

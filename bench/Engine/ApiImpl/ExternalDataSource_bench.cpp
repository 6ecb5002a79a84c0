// A push of one position into the application-fed data source, reaching 1, 3 and 5 listeners, from
// 1 and 4 threads at once, beside a Boost.Signals2 signal emitting the same std::shared_ptr to
// the same listeners: ns and heap requests per sample. Both copy or pin the listener list under
// a mutex and call the listeners outside it.
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"
#include "support/FakeSdk.h"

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

class CountingListener : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        if (data)
            m_calls.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long> m_calls{0};
};

// One set of listeners per count, registered with both sides before the runs.
struct Rig {
    std::vector<std::unique_ptr<CountingListener>> listeners;
    std::shared_ptr<qorImpl::ExternalDataSource> source;
    TSignal signal;
};

// The lists of kinds and parameters go back to an SDK, which frees them.
std::unique_ptr<qortest::ScopedFakeSdk>& Sdk()
{
    static std::unique_ptr<qortest::ScopedFakeSdk> sdk;
    return sdk;
}

std::map<int, Rig>& Rigs()
{
    static std::map<int, Rig> rigs;
    return rigs;
}

const std::shared_ptr<sense::IData>& Sample()
{
    static const std::shared_ptr<sense::IData> sample =
        std::make_shared<ExternalPosition>(1700000000000, 48.1, 11.5, 520.0, 90.0, 13.9, 0.5, 4.0, 6.0, 2.0);
    return sample;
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

// Global new and platform heap requests together.
unsigned long long HeapRequests()
{
    return qorbench::GlobalNews() + pz::MemMgr::GetRequestCount();
}

// Heap requests per sample: all threads' requests over the run, counted by the first thread.
template <class F> void Run(benchmark::State& state, F push)
{
    const unsigned long long before = HeapRequests();
    for (auto _ : state)
        push();
    if (state.thread_index() == 0) {
        const double samples = double(state.iterations()) * state.threads();
        state.counters["allocs"] = double(HeapRequests() - before) / samples;
    }
}

void PushOurs(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, [&rig] {
        if (!rig.source->pushData(Sample()))
            std::abort();
    });
}

void EmitPeer(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, [&rig] { rig.signal(Sample()); });
}

void RegisterAll()
{
    Sample();
    Sdk() = std::make_unique<qortest::ScopedFakeSdk>();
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
    Sdk().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2", "qor", &RegisterAll, false, &TearDown);
}

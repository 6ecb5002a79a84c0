// One position pushed into the application-fed data source and carried through the data source
// adapter, the engine data source and the proxy listener to 1 to 5 direct listener wrappers of the
// API data source, beside the same three hops built from Boost.Signals2 signals carrying the
// std::shared_ptr: ns and heap requests per sample. Our road wraps the record twice (an engine
// record over the sample, a public record over the engine record); the peer passes it as it is.
#include "support/BenchMain.h"
#include "support/SenseSampleBench.h"
#include "support/SenseKindLists.h"
#include "support/SenseSourceDoubles.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/SenseDataSource.h>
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
using Seams = qorImpl::SenseEngineSeams;

using qorbench::CountingListener;

// One road per listener count: ours and the peer's, to the same listeners.
struct Rig {
    std::vector<std::shared_ptr<CountingListener>> listeners;
    std::shared_ptr<qorImpl::ExternalDataSource> application;
    std::shared_ptr<sense::IDataSource> api;
    // Application source to adapter, adapter to proxy, proxy to the listeners.
    TSignal source, adapter, proxy;
};

std::map<int, Rig>& Rigs()
{
    static std::map<int, Rig> rigs;
    return rigs;
}

void MakeRig(int n)
{
    Rig& rig = Rigs()[n];
    rig.application = qorImpl::ExternalDataSource::produce(qortest::SenseKinds({8}));
    rig.application->start();
    if (qorImpl::SenseDataSource::ProduceExternalDS(rig.api, rig.application) != 0)
        std::abort();
    rig.source.connect([&rig](std::shared_ptr<sense::IData> data) { rig.adapter(std::move(data)); });
    rig.adapter.connect([&rig](std::shared_ptr<sense::IData> data) { rig.proxy(std::move(data)); });
    for (int i = 0; i < n; ++i) {
        rig.listeners.push_back(std::make_shared<CountingListener>());
        const std::shared_ptr<CountingListener>& listener = rig.listeners.back();
        if (rig.api->addListener(qor::Listener<sense::IDataSourceListener>(listener), sense::Position,
                                 qor::List<qor::Parameter>(), true) != 0)
            std::abort();
        CountingListener* target = listener.get();
        rig.proxy.connect([target](std::shared_ptr<sense::IData> data) { target->onNewData(std::move(data)); });
    }
}

template <class F> void Run(benchmark::State& state, const Rig& rig, F push)
{
    const long before = rig.listeners.front()->m_calls.load();
    for (auto _ : state)
        push();
    // Every listener heard every sample.
    if (rig.listeners.front()->m_calls.load() - before != long(state.iterations()))
        std::abort();
    // Counted apart from the timed loop: the platform heap counts its requests only under a plan.
    constexpr int kCounted = 1000;
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    const unsigned long long news = qorbench::GlobalNews();
    for (int i = 0; i < kCounted; ++i)
        push();
    const unsigned long long requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - news;
    pz::MemMgr::SetFaultPlan(nullptr);
    state.counters["allocs"] = double(requests) / kCounted;
}

void RoadOurs(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, rig, [&rig] {
        if (!rig.application->pushData(qorbench::SensePositionSample()))
            std::abort();
    });
}

void RoadPeer(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    Run(state, rig, [&rig] { rig.source(qorbench::SensePositionSample()); });
}

std::unique_ptr<qortest::ScopedSeam<Seams::TProvider>>& Seam()
{
    static std::unique_ptr<qortest::ScopedSeam<Seams::TProvider>> seam;
    return seam;
}

void RegisterAll()
{
    qorbench::SensePositionSample();
    qorbench::SenseBenchSdk() = std::make_unique<qortest::ScopedFakeSdk>();
    // The engine's provider over the adapter: its data source is the road's second hop.
    Seam() = std::make_unique<qortest::ScopedSeam<Seams::TProvider>>(
        [](const pz::shared_ptr<esm::datasource::IDataSource>& adapter) {
            return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(
                                         pz::make_shared<qortest::FakeSenseProvider>(adapter)));
        });
    for (int n = 1; n <= 5; ++n)
        MakeRig(n);
    // "road/<side>/<listeners>".
    benchmark::RegisterBenchmark("road/signals2", &RoadPeer)->DenseRange(1, 5)->Repetitions(5);
    benchmark::RegisterBenchmark("road/qor", &RoadOurs)->DenseRange(1, 5)->Repetitions(5);
}

void TearDown()
{
    Rigs().clear();
    Seam().reset();
    qorbench::SenseBenchSdk().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2", "qor", &RegisterAll, false, &TearDown);
}

// Cache reports carried to the API thread: 10^4 tile updates reported from 4 threads and handed
// to 8 listeners by one main-timer tick, against 10^4 queued QMetaObject::invokeMethod calls from
// the same threads, each handing its update to the 8 listeners, run by one processEvents.
#include "support/BenchMain.h"
#include <DataProvider/DataProvider.h>
#include <Platform/DateTime/MultiTimer.h>

#include <QCoreApplication>
#include <QObject>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

namespace {

constexpr int kUpdates = 10000;
constexpr int kThreads = 4;
constexpr int kListeners = 8;

// The counters are plain integers: the reports come from several threads, but the listeners are
// called on the benchmark's own thread. Summing the ids gives each call some work that depends on
// its argument.
class CountingListener : public dp::CDataProvider::IListener {
public:
    void OnNewTileData(dp::TTileId id, bool, bool) override { m_Sum += id; ++m_Calls; }
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override {}
    uint64 m_Sum = 0;
    long m_Calls = 0;
};

// Only ids are reported here, so no tile is ever made or decoded.
class BareProvider : public dp::CDataProvider {
public:
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
};

// Runs report(thread, i) for this thread's share of the updates on each of the threads.
template <class F> void FromThreads(F report)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &report] {
            // Strides by the thread count: thread 1 takes 1, 5, 9 and so on to 9997, 2,500 updates
            // each. The ids 0x80 to 0x278F are therefore distinct within one iteration.
            for (int i = t; i < kUpdates; i += kThreads)
                report(dp::TTileId(0x80 + i));
        });
    // Joining before returning keeps the captured reference to report valid, and means every
    // update is queued before the caller drains them.
    for (std::thread& thread : threads)
        thread.join();
}

void QueuedInvoke(benchmark::State& state)
{
    // Belongs to this thread, so calls queued to it from the workers wait until processEvents runs
    // them here.
    QObject target;
    std::vector<CountingListener> listeners(kListeners);
    for (auto _ : state) {
        FromThreads([&](dp::TTileId id) {
            QMetaObject::invokeMethod(
                &target,
                [&listeners, id] {
                    // The id is captured by value because the worker's call has returned by the
                    // time this runs; the listeners outlive the drain and are captured by
                    // reference.
                    for (CountingListener& l : listeners)
                        l.OnNewTileData(id, true, false);
                },
                Qt::QueuedConnection);
        });
        QCoreApplication::processEvents();
    }
    // The last listener must have had exactly 10,000 calls per iteration, so an update lost or
    // delivered twice fails the run.
    if (listeners[kListeners - 1].m_Calls != kUpdates * static_cast<long>(state.iterations()))
        state.SkipWithError("queued updates lost");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void ProviderBatch(benchmark::State& state)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    pz::shared_ptr<BareProvider> provider = pz::make_shared<BareProvider>();
    // Sized once and not resized afterwards, since the provider is given pointers to the elements.
    std::vector<CountingListener> listeners(kListeners);
    for (CountingListener& l : listeners)
        provider->AddListener(&l);
    for (auto _ : state) {
        FromThreads([&](dp::TTileId id) { provider->OnTileUpdated(id); });
        // The tick is fired by hand, so the delivery to the listeners falls inside the timed loop.
        timer->TimerEvent();
    }
    if (listeners[kListeners - 1].m_Calls != kUpdates * static_cast<long>(state.iterations()))
        state.SkipWithError("provider updates lost");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before QueuedInvoke calls processEvents, and stays alive until the whole run has
    // returned.
    QCoreApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "Qt", "qor", [] {
        // Wall time is used because the reporting runs on other threads, which the main thread's
        // CPU time would leave out.
        benchmark::RegisterBenchmark("updates/Qt/10000x8", &QueuedInvoke)->UseRealTime();
        benchmark::RegisterBenchmark("updates/qor/10000x8", &ProviderBatch)->UseRealTime();
    });
}

// Carrying work to the API thread and onto workers: 10^4 offboard relay events and 10^4 serial
// scheduler runs, all run by one main-timer tick, against 10^4 queued QMetaObject::invokeMethod
// calls run by one processEvents; 10^4 parallel scheduler runs against QThreadPool::start.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Platform/DateTime/MultiTimer.h>

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>

namespace {

// Events or runs per iteration. The totals checked after each loop are this times the iteration
// count.
constexpr int kBatch = 10000;

// Only the token event is counted. The counter can be a plain int because the events arrive within
// the timer tick on the benchmark's own thread.
class CountingOffboard : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool) override {}
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    void onApiTokenUpdated() override { ++m_Calls; }
    int m_Calls = 0;
};

class CountingOp : public qor::IScheduledOp {
public:
    // Atomic because ParallelRuns has workers call this at once. Relaxed order is enough, as only
    // the total matters and no other data is published through it.
    void run() override { m_Runs.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> m_Runs{0};
};

void QueuedInvoke(benchmark::State& state)
{
    // Lives on the benchmark's thread, so the queued calls are posted to that thread's event queue
    // and wait there for processEvents.
    QObject target;
    int calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            QMetaObject::invokeMethod(&target, [&calls] { ++calls; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
    if (calls != kBatch * static_cast<int>(state.iterations()))
        state.SkipWithError("queued calls lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void RelayEvents(benchmark::State& state)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    CountingOffboard app;
    const qorImpl::OffboardListener relay{qor::Listener<qor::IOffboardListener>(&app)};
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            relay.OnAPITokenUpdated();
        // The relay calls above only queue their events. This tick delivers the whole batch, so an
        // iteration covers both queuing and running.
        timer->TimerEvent();
    }
    if (app.m_Calls != kBatch * static_cast<int>(state.iterations()))
        state.SkipWithError("relay events lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void SerialRuns(benchmark::State& state)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    qorImpl::COperationScheduler scheduler;
    // One operation is shared by all runs, so its counter is the total over every iteration.
    const auto op = std::make_shared<CountingOp>();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            scheduler.CreateSerial(0, op, {}, true);
        timer->TimerEvent();
    }
    // Checks both ends: every run happened, and the scheduler holds nothing back.
    if (op->m_Runs.load() != kBatch * static_cast<int>(state.iterations()) || scheduler.GetPendingCount() != 0)
        state.SkipWithError("serial runs lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void PoolStart(benchmark::State& state)
{
    QThreadPool pool;
    std::atomic<int> runs{0};
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            pool.start([&runs] { runs.fetch_add(1, std::memory_order_relaxed); });
        // Makes the iteration cover the runs and not just the queuing. It also means that no
        // lambda is left to touch runs after the loop.
        pool.waitForDone();
    }
    if (runs.load() != kBatch * static_cast<int>(state.iterations()))
        state.SkipWithError("pool runs lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void ParallelRuns(benchmark::State& state)
{
    qorImpl::COperationScheduler scheduler;
    const auto op = std::make_shared<CountingOp>();
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            scheduler.CreateParallel(op, {}, true);
        expected += kBatch;
        // Counterpart of waitForDone. No timer tick is needed here, since the runs happen on
        // workers; yielding leaves them the processor. The final check relies on a run leaving the
        // pending count only after it has been counted.
        while (scheduler.GetPendingCount() != 0)
            std::this_thread::yield();
    }
    if (op->m_Runs.load() != expected)
        state.SkipWithError("parallel runs lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's event delivery needs the application object, so it is made before any benchmark runs
    // and outlives them all.
    QCoreApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "Qt", "qor", [] {
        benchmark::RegisterBenchmark("relay/Qt/10000", &QueuedInvoke)->UseRealTime();
        benchmark::RegisterBenchmark("relay/qor/10000", &RelayEvents)->UseRealTime();
        // The same function as the relay's peer, registered again so that each of our two
        // timer-driven cases has its own partner.
        benchmark::RegisterBenchmark("serial/Qt/10000", &QueuedInvoke)->UseRealTime();
        benchmark::RegisterBenchmark("serial/qor/10000", &SerialRuns)->UseRealTime();
        // Wall time matters most for this pair: the work is done on other threads, whose CPU time
        // the benchmark thread's clock does not include.
        benchmark::RegisterBenchmark("parallel/Qt/10000", &PoolStart)->UseRealTime();
        benchmark::RegisterBenchmark("parallel/qor/10000", &ParallelRuns)->UseRealTime();
    });
}

// The data source's hot paths and the sensor pipeline's clock, each beside a peer:
// - NotifyNewData of one kind to 1, 10 and 100 weakly held listeners against a Boost.Signals2
//   signal whose slots track their objects weakly (track_foreign): ns per notification;
// - GetLatestData with a modifier against the same read without one (the floor);
// - the lateness of each tick of a 10 ms esm::Timer over 60 s (its interval beyond 10 ms: p50,
//   p99 and max, as counters; the run's time is the p99) against a repeating 10 ms libuv timer on
//   a loop thread of its own. QOR_BENCH_LATENESS_S shortens the 60 s for a quick look.
#include "support/BenchMain.h"

#include <EventSource/DataSource/DataSource.h>
#include <EventSource/ExecutionController/Timer.h>

#include "support/DataSourceDoubles.h"
#include "support/LeastRecords.h"
#include "support/WeakSignalPeer.h"

#include <benchmark/benchmark.h>
#include <uv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using esm::datasource::IDataSource;
using esm::datasource::IDataSourceListener;
using esm::datatypes::EDataType;

// Stands in for a real listener with the least work possible, so the notify times are mostly the
// data source's own. The events other than new data are ignored.
class CountingListener : public IDataSourceListener {
public:
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnDataInterruptionEvent(EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    // Adds the kind's numeric value rather than one. DT_Position is 1, so for this benchmark the
    // sum equals the number of notifications; another kind would break the total checked in
    // NotifyOurs.
    void OnNewData(IDataSource*, EDataType kind) override { m_count += kind; }
    void OnProgressChanged(long) override {}
    long m_count = 0;
};

void NotifyOurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    qortest::TestDataSource source({esm::datatypes::DT_Position});
    std::vector<pz::shared_ptr<CountingListener>> listeners;
    for (int i = 0; i < n; ++i) {
        // The vector holds the owning pointers, since the source is handed weak ones only. Without
        // it each listener would die at the end of its loop pass.
        listeners.push_back(pz::make_shared<CountingListener>());
        source.AddListener(pz::weak_ptr<IDataSourceListener>(listeners.back()), esm::datatypes::DT_Position,
                           qortest::UnreadParameters());
    }
    for (auto _ : state)
        source.NotifyNewData(esm::datatypes::DT_Position);
    long total = 0;
    for (const auto& l : listeners)
        total += l->m_count;
    // Summed after the timed loop, so the check costs the measurement nothing. 1,000 iterations
    // with 10 listeners must give 10,000.
    if (total != static_cast<long>(state.iterations()) * n)
        state.SkipWithError("a listener missed a notification");
}

void NotifyPeer(benchmark::State& state)
{
    qorbench::FireWeakSignal<IDataSource>(state, esm::datatypes::DT_Position);
}

// The two records differ in timestamp, 5 stored and 6 from the modifier, so the check after the
// loop shows which path the read took. The modifier returns a record built beforehand, which keeps
// record creation out of the time.
void Latest(benchmark::State& state, bool modifier)
{
    qortest::TestDataSource source({esm::datatypes::DT_Position});
    auto stored = qortest::MakeRecord(esm::datatypes::DT_Position, 5);
    auto mocked = qortest::MakeRecord(esm::datatypes::DT_Position, 6);
    source.UpdateData(stored);
    if (modifier)
        source.SetDataModifiers(esm::datatypes::DT_Position,
                                esm::datasource::PDataModifier(
                                    [mocked](pz::shared_ptr<esm::datatypes::IData>) { return mocked; }));
    const long expected = modifier ? 6 : 5;
    for (auto _ : state) {
        pz::shared_ptr<esm::datatypes::IData> r = source.GetLatestData(esm::datatypes::DT_Position);
        benchmark::DoNotOptimize(r.get());
    }
    if (source.GetLatestData(esm::datatypes::DT_Position)->GetAcquisitionTimestamp() != expected)
        state.SkipWithError("wrong record read");
}

double LatenessSeconds()
{
    const char* text = std::getenv("QOR_BENCH_LATENESS_S");
    const double s = text ? std::atof(text) : 0.0;
    // Unset, non-numeric, zero and negative values all end up here as 60 s, because atof gives 0
    // for text it can't parse.
    return s > 0 ? s : 60.0;
}

// Each tick's interval beyond the period, in microseconds: p50, p99 and max; the run's time the p99.
void ReportLateness(benchmark::State& state, std::vector<double> lateUs)
{
    // Also covers the empty list, for which back() below would be undefined.
    if (lateUs.size() < 10) {
        state.SkipWithError("too few ticks");
        return;
    }
    std::sort(lateUs.begin(), lateUs.end());
    const double p50 = lateUs[lateUs.size() / 2];
    // With 6,000 intervals this is index 5940. Up to 100 intervals it is the last index, so p99
    // and max are then the same figure.
    const double p99 = lateUs[lateUs.size() * 99 / 100];
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = lateUs.back();
    state.counters["ticks"] = static_cast<double>(lateUs.size());
    // Manual time is given in seconds. An interval can be shorter than the period, which makes its
    // lateness negative, so the value is held to at least 0.001 us.
    state.SetIterationTime(std::max(p99, 0.001) / 1e6);
}

using Clock = std::chrono::steady_clock;

// Measures between neighbouring ticks, not against an ideal schedule: ticks at 0, 10, 23 and 30 ms
// give 0, 3000 and -3000 us. One tick or none gives an empty list.
std::vector<double> Lateness(const std::vector<Clock::time_point>& ticks, double periodMs)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        out.push_back(std::chrono::duration<double, std::micro>(ticks[i] - ticks[i - 1]).count() - periodMs * 1000.0);
    return out;
}

void TimerOurs(benchmark::State& state)
{
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<Clock::time_point> ticks;
        // A 10 ms period makes about 100 ticks a second; room for 110 keeps reallocation out of
        // the callback.
        ticks.reserve(static_cast<std::size_t>(LatenessSeconds() * 110));
        // The callback refers to the local mutex and ticks, so the timer is stopped and released
        // before they go out of scope.
        auto timer = pz::make_shared<esm::Timer>(pz::function<void>([&] {
            std::lock_guard<std::mutex> lock(mutex);
            ticks.push_back(Clock::now());
        }));
        timer->Start(10u);
        std::this_thread::sleep_for(std::chrono::duration<double>(LatenessSeconds()));
        timer->Stop();
        timer.reset();
        std::lock_guard<std::mutex> lock(mutex);
        ReportLateness(state, Lateness(ticks, 10.0));
    }
}

void TimerPeer(benchmark::State& state)
{
    for (auto _ : state) {
        // No mutex is needed here: once the loop thread starts, it alone touches ticks until it is
        // joined.
        struct Loop {
            uv_loop_t loop;
            uv_timer_t timer;
            uv_async_t stop;
            std::vector<Clock::time_point> ticks;
        } l;
        uv_loop_init(&l.loop);
        uv_timer_init(&l.loop, &l.timer);
        // Runs on the loop thread, woken by uv_async_send, the libuv call meant for use from other
        // threads. Closing both handles leaves the loop nothing active, so uv_run returns and the
        // join can finish.
        uv_async_init(&l.loop, &l.stop, [](uv_async_t* a) {
            Loop* self = static_cast<Loop*>(a->data);
            uv_timer_stop(&self->timer);
            uv_close(reinterpret_cast<uv_handle_t*>(&self->timer), nullptr);
            uv_close(reinterpret_cast<uv_handle_t*>(&self->stop), nullptr);
        });
        l.stop.data = &l;
        l.timer.data = &l;
        l.ticks.reserve(static_cast<std::size_t>(LatenessSeconds() * 110));
        uv_timer_start(&l.timer, [](uv_timer_t* t) { static_cast<Loop*>(t->data)->ticks.push_back(Clock::now()); },
                       10, 10);
        std::thread loopThread([&] { uv_run(&l.loop, UV_RUN_DEFAULT); });
        std::this_thread::sleep_for(std::chrono::duration<double>(LatenessSeconds()));
        uv_async_send(&l.stop);
        loopThread.join();
        // Must follow the join: uv_loop_close fails with UV_EBUSY while handles are still open.
        uv_loop_close(&l.loop);
        ReportLateness(state, Lateness(l.ticks, 10.0));
    }
}

void RegisterAll()
{
    // Listeners per notification as the argument: "notify/<side>/<listeners>".
    benchmark::RegisterBenchmark("notify/signals2", &NotifyPeer)->Arg(1)->Arg(10)->Arg(100);
    benchmark::RegisterBenchmark("notify/pz", &NotifyOurs)->Arg(1)->Arg(10)->Arg(100);
    benchmark::RegisterBenchmark("latest/unmodified", [](benchmark::State& s) { Latest(s, false); });
    benchmark::RegisterBenchmark("latest/pz", [](benchmark::State& s) { Latest(s, true); });
    // One iteration already lasts the whole lateness period, and manual time makes the reported
    // figure the p99 instead of that wait.
    benchmark::RegisterBenchmark("timer_lateness/libuv", &TimerPeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("timer_lateness/pz", &TimerOurs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2,libuv,floor:unmodified", "pz", &RegisterAll);
}

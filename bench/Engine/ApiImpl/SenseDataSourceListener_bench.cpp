// Position records sent from an engine thread at 100 and 400 Hz to 1 to 5 listeners of one API
// data source, which the API thread (the main thread here) serves at 60 ticks a second, beside
// queued Qt invocations carrying the same std::shared_ptr to the same listeners, run by the main
// thread's processEvents at the same ticks. Time is ns per record on the engine thread (reaching
// every listener); counters: records delivered and dropped per tick, over all listeners. Ours
// posts one record per kind and listener per tick and drops the rest; Qt queues every one.
#include "support/BenchMain.h"
#include "support/SenseSampleBench.h"
#include "support/SenseSourceDoubles.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

namespace sense = qor::sense;
using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::microseconds(16667);
// Records sent per run of one configuration: half a second of the sensor.
constexpr double kSeconds = 0.5;

using qorbench::CountingListener;

const std::shared_ptr<sense::IData>& Sample()
{
    static const std::shared_ptr<sense::IData> sample = qortest::MakeSenseRecord(sense::Position, 1);
    return sample;
}

// One window of the sensor: the engine thread sends at rate while the main thread ticks; the
// engine thread's time per record becomes the iteration's time.
template <class S, class T> void Window(benchmark::State& state, double rate, S send, T tick, long& ticks)
{
    const long records = long(rate * kSeconds);
    const auto period = std::chrono::duration<double>(1.0 / rate);
    std::atomic<bool> done{false};
    Clock::duration sending{};
    std::thread engine([&]() {
        const Clock::time_point start = Clock::now();
        for (long i = 0; i < records; ++i) {
            // A spin, not a sleep: a thread woken for each record would time its wake-up.
            const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(period * double(i));
            while (Clock::now() < due)
                __builtin_ia32_pause();
            const Clock::time_point before = Clock::now();
            send();
            sending += Clock::now() - before;
        }
        done = true;
    });
    Clock::time_point next = Clock::now();
    while (!done) {
        next += kTick;
        std::this_thread::sleep_until(next);
        tick();
        ++ticks;
    }
    engine.join();
    tick();
    ++ticks;
    state.SetIterationTime(std::chrono::duration<double>(sending).count() / double(records));
}

void Report(benchmark::State& state, const std::vector<std::unique_ptr<CountingListener>>& listeners, long ticks)
{
    long delivered = 0;
    for (const auto& l : listeners)
        delivered += l->m_calls.load();
    const double sent =
        double(long(double(state.range(0)) * kSeconds)) * double(state.iterations()) * double(listeners.size());
    state.counters["delivered/tick"] = double(delivered) / double(ticks);
    state.counters["dropped/tick"] = (sent - double(delivered)) / double(ticks);
}

std::vector<std::unique_ptr<CountingListener>> Listeners(benchmark::State& state)
{
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < int(state.range(1)); ++i)
        listeners.push_back(std::make_unique<CountingListener>());
    return listeners;
}

void Ours(benchmark::State& state)
{
    // The main thread is the API thread, as the host's timer makes it.
    pz::Platform::GetPlatformDataPtr()->m_MainThreadId = static_cast<uint64>(pthread_self());
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    auto source = std::make_shared<qortest::ProbeSenseSource>();
    auto listeners = Listeners(state);
    for (const auto& l : listeners)
        source->addListener(qor::Listener<sense::IDataSourceListener>(l.get()), sense::Position,
                            qor::List<qor::Parameter>(), false);
    long ticks = 0;
    for (auto _ : state)
        Window(
            state, double(state.range(0)),
            [&]() {
                source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, source,
                                        Sample());
            },
            [&]() { timer->TimerEvent(); }, ticks);
    Report(state, listeners, ticks);
    for (const auto& l : listeners)
        source->removeListener(qor::Listener<sense::IDataSourceListener>(l.get()));
}

void Qt(benchmark::State& state)
{
    QObject receiver;
    auto listeners = Listeners(state);
    long ticks = 0;
    for (auto _ : state)
        Window(
            state, double(state.range(0)),
            [&]() {
                const std::shared_ptr<sense::IData>& data = Sample();
                for (const auto& l : listeners) {
                    CountingListener* listener = l.get();
                    QMetaObject::invokeMethod(
                        &receiver, [listener, data]() { listener->onNewData(data); }, Qt::QueuedConnection);
                }
            },
            []() { QCoreApplication::processEvents(); }, ticks);
    Report(state, listeners, ticks);
}

void RegisterAll()
{
    Sample();
    for (auto* run : {&Qt, &Ours}) {
        benchmark::RegisterBenchmark(run == &Qt ? "records/Qt" : "records/qor", run)
            ->ArgsProduct({{100, 400}, {1, 2, 3, 4, 5}})
            ->Iterations(2)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kNanosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "Qt", "qor", &RegisterAll);
}

// Live sensor samples at 200 Hz from a device port's thread to 1, 10 and 100 data-source
// listeners: through the sensor's NotifyNewData, its sensor listener, the position filter and the
// live data source's store and announcement (each listener reading the record back), against a
// Boost.Signals2 signal carrying the same record from the same thread to the same listeners
// through weakly tracked slots. The time is the mean delivery per sample on the port's thread
// (ns); p50 and p99 as counters. QOR_BENCH_LIVE_SAMPLES sets the samples per run (400: 2 s).
#include "support/BenchMain.h"

#include <EventSource/DataSource/LiveDataSource.h>

#include "support/LiveSensorsPort.h"

#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using esm::datasource::IDataSource;
using esm::datasource::IDataSourceListener;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using Clock = std::chrono::steady_clock;

class SampleListener : public IDataSourceListener {
public:
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnDataInterruptionEvent(EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    void OnNewData(IDataSource* source, EDataType kind) override { Take(source->GetLatestData(kind)); }
    void OnProgressChanged(long) override {}
    void Take(const pz::shared_ptr<IData>& record) { m_sum += record->GetAcquisitionTimestamp(); }
    long m_sum = 0;
};

int SamplesPerRun()
{
    const char* text = std::getenv("QOR_BENCH_LIVE_SAMPLES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 400;
}

// Provider-2 positions, so that every sample runs the whole filter.
std::vector<pz::shared_ptr<IData>> Records(int n)
{
    std::vector<pz::shared_ptr<IData>> records;
    for (int i = 0; i < n; ++i)
        records.push_back(qortest::PositionRecord(1000 + 5L * i, 2));
    return records;
}

// Runs deliver(record) for each record on a thread of its own paced at 200 Hz, timing each call.
template <class Deliver> void PacedOnPortThread(benchmark::State& state, const std::vector<pz::shared_ptr<IData>>& records,
                                                const Deliver& deliver)
{
    std::vector<double> ns;
    ns.reserve(records.size());
    std::thread port([&] {
        Clock::time_point next = Clock::now();
        for (const pz::shared_ptr<IData>& record : records) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(5);
            const Clock::time_point begin = Clock::now();
            deliver(record);
            ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
        }
    });
    port.join();
    double total = 0;
    for (double v : ns)
        total += v;
    std::sort(ns.begin(), ns.end());
    state.counters["p50_ns"] = ns[ns.size() / 2];
    state.counters["p99_ns"] = ns[ns.size() * 99 / 100];
    state.counters["samples"] = static_cast<double>(ns.size());
    state.SetIterationTime(total / static_cast<double>(ns.size()) / 1e9);
}

bool AllGot(benchmark::State& state, const std::vector<pz::shared_ptr<SampleListener>>& listeners,
            const std::vector<pz::shared_ptr<IData>>& records)
{
    long expected = 0;
    for (const auto& r : records)
        expected += r->GetAcquisitionTimestamp();
    for (const auto& l : listeners)
        if (l->m_sum != expected) {
            state.SkipWithError("a listener missed a sample");
            return false;
        }
    return true;
}

void SamplesOurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<pz::shared_ptr<IData>> records = Records(SamplesPerRun());
    for (auto _ : state) {
        auto port = pz::make_shared<qortest::PortSensorsManager>(
            std::initializer_list<esm::livesensors::ESensorType>{esm::livesensors::SensorLocation});
        pz::shared_ptr<qortest::PortSensor> sensor = port->Provide(esm::livesensors::SensorLocation);
        auto source = pz::make_shared<esm::datasource::LiveDataSource>(port);
        std::vector<pz::shared_ptr<SampleListener>> listeners;
        for (int i = 0; i < n; ++i) {
            listeners.push_back(pz::make_shared<SampleListener>());
            source->AddListener(pz::weak_ptr<IDataSourceListener>(listeners.back()), esm::datatypes::DT_Position,
                                qor::List<qor::Parameter>());
        }
        source->StartSource();
        PacedOnPortThread(state, records, [&sensor](const pz::shared_ptr<IData>& record) { sensor->Sample(record); });
        source->StopSource();
        if (!AllGot(state, listeners, records))
            return;
    }
}

void SamplesPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<pz::shared_ptr<IData>> records = Records(SamplesPerRun());
    for (auto _ : state) {
        using Signal = boost::signals2::signal<void(const pz::shared_ptr<IData>&)>;
        Signal signal;
        std::vector<pz::shared_ptr<SampleListener>> listeners;
        std::vector<std::shared_ptr<SampleListener*>> trackers;
        for (int i = 0; i < n; ++i) {
            listeners.push_back(pz::make_shared<SampleListener>());
            trackers.push_back(std::make_shared<SampleListener*>(listeners.back().get()));
            SampleListener* raw = listeners.back().get();
            signal.connect(Signal::slot_type([raw](const pz::shared_ptr<IData>& record) { raw->Take(record); })
                               .track_foreign(std::weak_ptr<SampleListener*>(trackers.back())));
        }
        PacedOnPortThread(state, records, [&signal](const pz::shared_ptr<IData>& record) { signal(record); });
        if (!AllGot(state, listeners, records))
            return;
    }
}

void RegisterAll()
{
    // Listeners as the argument: "live_samples/<side>/<listeners>".
    benchmark::RegisterBenchmark("live_samples/signals2", &SamplesPeer)
        ->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("live_samples/pz", &SamplesOurs)
        ->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kNanosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2", "pz", &RegisterAll);
}

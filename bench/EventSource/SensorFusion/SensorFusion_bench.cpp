// The fusion engine over one hour of the simulator's drive (100 Hz accelerometer and gyroscope
// samples, 1 Hz fixes with the simulator's outages): each sample through the intake and one output
// step, each fix through the measurement step. Beside it the same steps' filter work alone on
// Eigen's fixed-size matrices: one prediction for every output step that predicted, one update
// for every fix, over the engine's own recorded states. Reported: the real-time factor of the engine, the time per UpdatePosition
// alone, and the heap requests per step once the histories are full.
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include "EigenKalman.h"
#include "FusionHour.h"

#include <EventSource/SensorFusion/SensorFusion.h>

#include <support/SensorFusionProbe.h>

#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using esm::sf::NavigationState;
using esm::sf::SensorFusion;
using esm::sf::TLatLon;
using Probe = esm::sf::SensorFusionProbe;
using qorbench::EigenKalman;
using qorbench::fusionhour::Hour;

constexpr double kHourSeconds = 3600.0;
// Past 5 s of data both histories are full; the short windows (the fixes', the attitude angles')
// hold their nodes from their reset on. The count from 300 s on shows the settled run apart.
constexpr double kHistoriesFull = 6.0;
constexpr double kBlocksSettled = 300.0;

const Hour& TheHour()
{
    static const Hour h = qorbench::fusionhour::MakeHour(qortest::FusionTrajectoryConfig());
    return h;
}

// The engine's states where its filter worked, for the peer to do the same work on.
struct FilterWork {
    std::vector<NavigationState> predictions;
    std::vector<NavigationState> updateInertial, updateSatellite;
};

struct RunCounts {
    long steps = 0;
    long countedSteps = 0, settledSteps = 0;
    unsigned long long requests = 0, settledRequests = 0;
    double updateSeconds = 0;
};

// One hour through a fresh engine; the checksum of its outputs. With work, records the filter's
// inputs; with counts, counts the heap requests after the histories filled and, when timing, the
// time spent in UpdatePosition.
double RunEngine(FilterWork* work, RunCounts* counts, bool timeUpdates)
{
    const Hour& h = TheHour();
    std::unique_ptr<SensorFusion> engine(new SensorFusion);
    SensorFusion& f = *engine;
    f.SetPreciseMode(true);
    f.SetStrappedMode(true);
    std::size_t fix = 0;
    double sum = 0;
    bool counting = false;
    unsigned long long start = 0, settled = 0;
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    for (const auto& s : h.samples) {
        if (counts && !counting && s.t >= kHistoriesFull) {
            pz::MemMgr::SetFaultPlan(&countOnly);
            start = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews();
            counting = true;
        }
        if (counting && !settled && s.t >= kBlocksSettled)
            settled = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews();
        for (; fix < h.fixes.size() && h.fixes[fix].t <= s.t; ++fix) {
            const auto& x = h.fixes[fix];
            f.ProcessGPSData(Probe::Fix(x.t, TLatLon(x.lat, x.lon), x.accuracy, x.speed, x.course));
            if (work) {
                work->updateInertial.push_back(f.GetInertialState());
                work->updateSatellite.push_back(f.GetSatelliteState());
            }
        }
        f.ProcessGyroscopeData({true, s.t, s.w[0], s.w[1], s.w[2]});
        f.ProcessAccelerometerData({true, s.t, s.f[0], s.f[1], s.f[2]});
        if (timeUpdates) {
            const auto t0 = std::chrono::steady_clock::now();
            f.UpdatePosition(s.t + 0.005);
            counts->updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        } else {
            f.UpdatePosition(s.t + 0.005);
        }
        if (work && f.GetInertialState().CoordinatesValid() && f.GetDevice().GetTimeSinceLastGPSUpdate() <= 7.5f)
            work->predictions.push_back(f.GetInertialState());
        sum += f.GetPositionData().latitude + f.GetPositionData().speed;
        if (counts) {
            ++counts->steps;
            counts->countedSteps += counting;
            counts->settledSteps += settled != 0;
        }
    }
    if (counting) {
        const unsigned long long end = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews();
        counts->requests = end - start;
        counts->settledRequests = settled ? end - settled : 0;
        pz::MemMgr::SetFaultPlan(nullptr);
    }
    return sum;
}

const FilterWork& TheWork()
{
    static const FilterWork w = [] {
        FilterWork work;
        RunEngine(&work, nullptr, false);
        return work;
    }();
    return w;
}

// The peer's device: the engine's at the end of a run would do as well; only its noise levels
// and fix variances are read, and a device that has had one fix gives them.
std::unique_ptr<esm::sf::Device> g_device;

const esm::sf::Device& PeerDevice()
{
    if (!g_device) {
        g_device.reset(new esm::sf::Device);
        g_device->ResetDevice(true, true);
        g_device->ProcessGPSData(1.0, 0.8, 0.2, 3.0f, 15.0f, 1.0f, 1.0f);
    }
    return *g_device;
}

double RunPeer(EigenKalman& e)
{
    const FilterWork& w = TheWork();
    e.Init();
    // The engine predicts 100 times between updates: interleave them the same way.
    const std::size_t perUpdate = w.updateInertial.empty() ? 0 : w.predictions.size() / w.updateInertial.size();
    std::size_t u = 0, k = 0;
    for (const NavigationState& s : w.predictions) {
        e.Predict(s);
        if (++k == perUpdate && u < w.updateInertial.size()) {
            e.Update(w.updateInertial[u], w.updateSatellite[u]);
            ++u, k = 0;
        }
    }
    for (; u < w.updateInertial.size(); ++u)
        e.Update(w.updateInertial[u], w.updateSatellite[u]);
    return e.Sum();
}

void Counters(benchmark::State& state, double steps)
{
    state.counters["realtime_factor"] = benchmark::Counter(kHourSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "eigen", "qor", [] {
        const FilterWork& w = TheWork();
        RunCounts counts;
        const double sum = RunEngine(nullptr, &counts, false);
        std::printf("samples %zu, fixes %zu; predictions %zu, updates %zu; checksum %.9g\n", TheHour().samples.size(),
                    TheHour().fixes.size(), w.predictions.size(), w.updateInertial.size(), sum);
        std::printf("heap requests per step once the histories are full: %.6f (%llu over %ld steps)\n",
                    counts.countedSteps ? double(counts.requests) / double(counts.countedSteps) : 0.0, counts.requests,
                    counts.countedSteps);
        std::printf("heap requests per step from %.0f s of data on: %.6f (%llu over %ld steps)\n", kBlocksSettled,
                    counts.settledSteps ? double(counts.settledRequests) / double(counts.settledSteps) : 0.0,
                    counts.settledRequests, counts.settledSteps);
        // The clock pair's own cost, measured the same way and taken off the UpdatePosition time.
        double clockSeconds = 0;
        for (long i = 0; i < counts.steps; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::ClobberMemory();
            clockSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        RunCounts timed;
        RunEngine(nullptr, &timed, true);
        std::printf("UpdatePosition alone: %.1f ns per call (%.1f ns measured, %.1f ns the clock pair)\n",
                    1e9 * (timed.updateSeconds - clockSeconds) / double(timed.steps),
                    1e9 * timed.updateSeconds / double(timed.steps), 1e9 * clockSeconds / double(timed.steps));

        const double steps = double(TheHour().samples.size());
        benchmark::RegisterBenchmark("hour/qor/engine", [steps](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(RunEngine(nullptr, nullptr, false));
            Counters(state, steps);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("hour/eigen/engine", [steps](benchmark::State& state) {
            EigenKalman e(PeerDevice());
            for (auto _ : state)
                benchmark::DoNotOptimize(RunPeer(e));
            Counters(state, steps);
        })->Unit(benchmark::kMillisecond);
    }, false, [] { g_device.reset(); });
}

// The fusion's measurement step over one hour of the simulator's drive (1 Hz fixes, the 100 Hz
// samples and output steps between them untimed): the time of ProcessGPSData per fix beside the
// filter's PerformKalmanUpdate alone over the states the engine had after each fix (its floor),
// and that update beside the same gain and covariance step on Eigen's fixed-size matrices. Also
// the fused position's error against the simulator's truth in the drives' gaps of 5 s and 10 s,
// beside the error of the last fix held through them.
#include "support/BenchMain.h"

#include "EigenKalman.h"
#include "FusionHour.h"

#include <EventSource/SensorFusion/SensorFusion.h>

#include <support/FusionTrajectory.h>
#include <support/SensorFusionProbe.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using esm::sf::KalmanFilter;
using esm::sf::NavigationState;
using esm::sf::SensorFusion;
using esm::sf::TLatLon;
using Probe = esm::sf::SensorFusionProbe;
using qorbench::EigenKalman;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;

constexpr double kDegrees = 57.29577951308232;

// The hour's drives one by one, chained as the hour chains them, for their truth.
const std::vector<std::unique_ptr<FusionTrajectory>>& Drives()
{
    static const std::vector<std::unique_ptr<FusionTrajectory>> drives = [] {
        std::vector<std::unique_ptr<FusionTrajectory>> d;
        FusionTrajectoryConfig c;
        for (int i = 0; i < 60; ++i) {
            c.seed = 1 + i;
            d.emplace_back(new FusionTrajectory(c));
            const auto end = d.back()->Truth(FusionTrajectory::kDuration);
            c.startLatitude = end.latitude;
            c.startLongitude = end.longitude;
            c.startCourse = end.course;
        }
        return d;
    }();
    return drives;
}

const qorbench::fusionhour::Hour& TheHour()
{
    static const qorbench::fusionhour::Hour h = qorbench::fusionhour::MakeHour(FusionTrajectoryConfig());
    return h;
}

struct Gap {
    // The engine takes a fix as measured 0.33 s before its time; the simulator's fixes are not,
    // so the fused position is also compared with the truth 0.33 s later.
    double sumEngine = 0, sumLead = 0, sumHeld = 0;
    long n = 0, invalid = 0;
};

struct HourRun {
    double fixSeconds = 0;
    long fixes = 0;
    std::vector<NavigationState> inertial, satellite;
    Gap shortGap, longGap, following;
    double sum = 0;
};

// The hour through a fresh engine in precise, fixed mount mode, timing each ProcessGPSData.
HourRun RunHour(bool record)
{
    const auto& h = TheHour();
    HourRun run;
    std::unique_ptr<SensorFusion> engine(new SensorFusion);
    SensorFusion& f = *engine;
    f.SetPreciseMode(true);
    f.SetStrappedMode(true);
    std::size_t fix = 0;
    TLatLon held;
    for (const auto& s : h.samples) {
        for (; fix < h.fixes.size() && h.fixes[fix].t <= s.t; ++fix) {
            const auto& x = h.fixes[fix];
            const esm::sf::TPositionData p = Probe::Fix(x.t, TLatLon(x.lat, x.lon), x.accuracy, x.speed, x.course);
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(f.ProcessGPSData(p));
            run.fixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++run.fixes;
            held = p.position;
            if (record) {
                run.inertial.push_back(f.GetInertialState());
                run.satellite.push_back(f.GetSatelliteState());
            }
        }
        f.ProcessGyroscopeData({true, s.t, s.w[0], s.w[1], s.w[2]});
        f.ProcessAccelerometerData({true, s.t, s.f[0], s.f[1], s.f[2]});
        f.UpdatePosition(s.t + 0.005);
        run.sum += f.GetPositionData().latitude;
        if (!record)
            continue;
        // Where in its drive: the gaps are [25, 30) and [40, 50) of each minute.
        const int drive = static_cast<int>(s.t / FusionTrajectory::kDuration);
        const double local = s.t - drive * FusionTrajectory::kDuration + 0.005;
        if (drive >= 60 || drive == 0)
            continue;
        Gap* g = local > 25.0 && local < 30.0 ? &run.shortGap
                 : local > 40.0 && local < 50.0 ? &run.longGap
                 : local > 10.0 && local < 25.0 ? &run.following
                                                : nullptr;
        if (!g)
            continue;
        const auto truth = Drives()[drive]->Truth(local);
        const TLatLon at(truth.latitude, truth.longitude);
        const auto& out = f.GetPositionData();
        if (!out.valid || !f.GetInertialState().CoordinatesValid()) {
            ++g->invalid;
            continue;
        }
        const TLatLon fused(out.latitude / kDegrees, out.longitude / kDegrees);
        const auto lead = Drives()[drive]->Truth(local + 0.33);
        g->sumEngine += fused.DistanceBetween(at);
        g->sumLead += fused.DistanceBetween(TLatLon(lead.latitude, lead.longitude));
        g->sumHeld += held.DistanceBetween(at);
        ++g->n;
    }
    return run;
}

const HourRun& Recorded()
{
    static const HourRun r = RunHour(true);
    return r;
}

std::unique_ptr<esm::sf::Device> g_device;

esm::sf::Device& TheDevice()
{
    if (!g_device) {
        g_device.reset(new esm::sf::Device);
        g_device->ResetDevice(true, true);
        g_device->ProcessGPSData(1.0, 0.8, 0.2, 3.0f, 15.0f, 1.0f, 1.0f);
    }
    return *g_device;
}

double UpdatesQor(KalmanFilter& k)
{
    const HourRun& r = Recorded();
    k.Init(3.0f);
    double sum = 0;
    for (std::size_t i = 0; i < r.inertial.size(); ++i) {
        k.PerformKalmanUpdate(r.inertial[i], r.satellite[i]);
        sum += k.GetX()[0];
    }
    return sum + k.GetP()[0];
}

double UpdatesEigen(EigenKalman& e)
{
    const HourRun& r = Recorded();
    e.Init();
    for (std::size_t i = 0; i < r.inertial.size(); ++i)
        e.Update(r.inertial[i], r.satellite[i]);
    return e.Sum();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "eigen", "qor", [] {
        const HourRun& r = Recorded();
        auto print = [](const char* name, const Gap& g) {
            const double n = g.n ? double(g.n) : 1.0;
            std::printf("%s: mean error %.2f m fused (%.2f m against the truth 0.33 s on), %.2f m the last fix held "
                        "(%ld steps; %ld without a fused position)\n",
                        name, g.sumEngine / n, g.sumLead / n, g.sumHeld / n, g.n, g.invalid);
        };
        print("following the fixes (10 s to 25 s)", r.following);
        print("5 s gap", r.shortGap);
        print("10 s gap", r.longGap);

        // ProcessGPSData against its floor, three times over for the spread.
        double best = 1e9, worst = 0;
        for (int i = 0; i < 3; ++i) {
            const HourRun t = RunHour(false);
            KalmanFilter k(TheDevice());
            const auto t0 = std::chrono::steady_clock::now();
            for (int rep = 0; rep < 10; ++rep)
                benchmark::DoNotOptimize(UpdatesQor(k));
            const double floor =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (10.0 * r.inertial.size());
            const double perFix = t.fixSeconds / double(t.fixes);
            const double ratio = perFix / floor;
            best = std::min(best, ratio);
            worst = std::max(worst, ratio);
            std::printf("ProcessGPSData %.3f us per fix, PerformKalmanUpdate alone %.3f us: ratio %.2f (target at most 3)\n",
                        1e6 * perFix, 1e6 * floor, ratio);
        }
        std::printf("ratio spread over 3 runs: %.2f to %.2f\n", best, worst);

        benchmark::RegisterBenchmark("update/qor/filter", [](benchmark::State& state) {
            KalmanFilter k(TheDevice());
            for (auto _ : state)
                benchmark::DoNotOptimize(UpdatesQor(k));
            state.counters["us_per_update"] = benchmark::Counter(
                double(Recorded().inertial.size()) / 1e6,
                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("update/eigen/filter", [](benchmark::State& state) {
            EigenKalman e(TheDevice());
            for (auto _ : state)
                benchmark::DoNotOptimize(UpdatesEigen(e));
            state.counters["us_per_update"] = benchmark::Counter(
                double(Recorded().inertial.size()) / 1e6,
                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })->Unit(benchmark::kMillisecond);
    }, false, [] { g_device.reset(); });
}

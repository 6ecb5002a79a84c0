// The fusion's Kalman filter beside the same filter written on Eigen's fixed-size matrices.
// 10^5 steps of the fusion simulator's drives (seventeen one-minute drives back to back, true
// latitude, speed and course every 10 ms, the noisy fixes resampled to every step): each step
// one PerformKalmanPredict, and in the second run one PerformKalmanUpdate, beside the peer's
// prediction (F = I + A dt + A^2 dt^2 / 2, x = F x, Q = F Qc F^T dt, P = F P F^T + Q on
// Matrix<double, 9, 9>) and update (S = H P H^T + Rm inverted with Matrix<double, 5, 5>::inverse(),
// K = P H^T S^-1, x = K z, P = (I - K H) P). Both take their noise levels and variances from the
// same device and the same fast sines, so the runs differ in the matrix arithmetic alone. Heap
// requests per step are counted over a further pass.
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/KalmanFilter.h>

#include <support/FusionTrajectory.h>
#include "EigenKalman.h"

#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using esm::sf::Device;
using esm::sf::KalmanFilter;
using esm::sf::NavigationState;
using esm::sf::TLatLon;
using qorbench::EigenKalman;

constexpr int kSteps = 100000;
constexpr double R = esm::sf::kEarthRadius;

struct Step {
    NavigationState inertial, satellite;
};

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = [] {
        std::vector<Step> v;
        v.reserve(kSteps);
        qortest::FusionTrajectoryConfig c;
        c.gnssGaps = false;
        double previous = -1.0;
        for (int drive = 0; int(v.size()) < kSteps; ++drive) {
            c.seed = 1 + drive;
            const qortest::FusionTrajectory t(c);
            const double offset = drive * qortest::FusionTrajectory::kDuration;
            for (const auto& s : t.Imu()) {
                if ((drive > 0 && s.time == 0) || int(v.size()) == kSteps)
                    continue;
                const auto truth = t.Truth(s.time);
                const auto& fix = t.Fixes()[std::size_t(s.time + 0.5) < t.Fixes().size() ? std::size_t(s.time + 0.5) : 0];
                Step step;
                step.inertial.SetPosition(TLatLon(truth.latitude, truth.longitude));
                step.inertial.SetSpeed(float(truth.speed));
                step.inertial.SetCourse(float(truth.course));
                step.inertial.SetAltitude(100.0f);
                step.inertial.UpdateTimestep(previous, offset + s.time);
                previous = offset + s.time;
                step.satellite.SetPosition2(TLatLon(fix.latitude, fix.longitude));
                step.satellite.SetAltitude2(101.0f);
                step.satellite.SetSpeed2(fix.speed);
                step.satellite.SetCourse2(fix.course);
                v.push_back(step);
            }
            const auto end = t.Truth(qortest::FusionTrajectory::kDuration);
            c.startLatitude = end.latitude;
            c.startLongitude = end.longitude;
            c.startCourse = end.course;
        }
        return v;
    }();
    return steps;
}

// The device of both filters, made once the platform is up and dropped before it stops (its
// fix history lives on the platform heap).
std::unique_ptr<Device> g_device;

Device& TheDevice()
{
    if (!g_device) {
        g_device.reset(new Device);
        g_device->ResetDevice(true, true);
        g_device->ProcessGPSData(1.0, 0.8, 0.2, 4.0f, 15.0f, 0.8f, 1.0f);
    }
    return *g_device;
}

double Sum(const KalmanFilter& f)
{
    double s = 0;
    for (int i = 0; i < 9; ++i)
        s += f.GetX()[i] + f.GetP()[i * 9 + i];
    return s;
}

double OursPredict(KalmanFilter& f)
{
    f.Init(4.0f);
    for (const Step& s : Steps())
        f.PerformKalmanPredict(s.inertial);
    return Sum(f);
}

double OursUpdate(KalmanFilter& f)
{
    f.Init(4.0f);
    for (const Step& s : Steps())
        f.PerformKalmanUpdate(s.inertial, s.satellite);
    return Sum(f);
}

double PeerPredict(EigenKalman& e)
{
    e.Init();
    for (const Step& s : Steps())
        e.Predict(s.inertial);
    return e.Sum();
}

double PeerUpdate(EigenKalman& e)
{
    e.Init();
    for (const Step& s : Steps())
        e.Update(s.inertial, s.satellite);
    return e.Sum();
}

// Heap requests per step over one pass of predictions and one of updates.
double RequestsPerStep()
{
    KalmanFilter f(TheDevice());
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    const unsigned long long news = qorbench::GlobalNews();
    OursPredict(f);
    OursUpdate(f);
    const unsigned long long requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - news;
    pz::MemMgr::SetFaultPlan(nullptr);
    return double(requests) / (2.0 * kSteps);
}

template <class F> void PerStep(benchmark::State& state, F run)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.counters["ns_per_step"] =
        benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "eigen", "qor", [] {
        Steps();
        {
            KalmanFilter f(TheDevice());
            EigenKalman e(TheDevice());
            const double op = OursPredict(f), pp = PeerPredict(e);
            const double ou = OursUpdate(f), pu = PeerUpdate(e);
            std::printf("steps %d; after the predictions: qor %.9g eigen %.9g; after the updates: qor %.9g eigen %.9g\n",
                        kSteps, op, pp, ou, pu);
        }
        std::printf("heap requests per step: %.6f\n", RequestsPerStep());
        benchmark::RegisterBenchmark("predict/qor/1e5", [](benchmark::State& state) {
            KalmanFilter f(TheDevice());
            PerStep(state, [&f] { return OursPredict(f); });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("predict/eigen/1e5", [](benchmark::State& state) {
            EigenKalman e(TheDevice());
            PerStep(state, [&e] { return PeerPredict(e); });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("update/qor/1e5", [](benchmark::State& state) {
            KalmanFilter f(TheDevice());
            PerStep(state, [&f] { return OursUpdate(f); });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("update/eigen/1e5", [](benchmark::State& state) {
            EigenKalman e(TheDevice());
            PerStep(state, [&e] { return PeerUpdate(e); });
        })->Unit(benchmark::kMillisecond);
    }, false, [] { g_device.reset(); });
}

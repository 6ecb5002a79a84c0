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
#include <support/KalmanDynamics.h>

#include <Platform/Alloc/MemMgr.h>

#include <Eigen/Dense>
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

class EigenKalman {
public:
    using M9 = Eigen::Matrix<double, 9, 9>;
    using M5 = Eigen::Matrix<double, 5, 5>;
    using M59 = Eigen::Matrix<double, 5, 9>;
    using M95 = Eigen::Matrix<double, 9, 5>;
    using V9 = Eigen::Matrix<double, 9, 1>;
    using V5 = Eigen::Matrix<double, 5, 1>;

    explicit EigenKalman(const Device& device) : m_device(device) { Init(); }

    void Init()
    {
        x.setZero();
        P.setZero();
        const double d[9] = {1e-9, 1e-9, 100, 400, 9.87, 9.87, 1.0, 0.12, 0.12};
        for (int i = 0; i < 9; ++i)
            P(i, i) = d[i];
        H.setZero();
        H(0, 0) = H(1, 1) = R;
        H(2, 2) = H(3, 3) = H(4, 5) = 1;
    }

    void Predict(const NavigationState& s)
    {
        const double phi = s.GetPosition().latitude, psi = s.GetCourse(), v = s.GetSpeed(), dt = s.GetTimestep();
        H(1, 1) = R * esm::sf::CosLatitude(phi);
        const M9 A = qortest::KalmanDynamics<M9>(phi, psi, v);
        const M9 F = M9::Identity() + A * dt + 0.5 * dt * dt * (A * A);
        x = F * x;
        double qa = 96.23f, qab = 0, qg = 9.87f, qgb = 0;
        if (m_device.IsAccAvailableForNav()) {
            qa = m_device.GetAccNoiseMagnitude();
            qab = m_device.GetAccNoiseBias();
        }
        if (m_device.IsGyroAvailableForNav()) {
            qg = m_device.GetGyroNoiseMagnitude();
            qgb = m_device.GetGyroNoiseBias();
        }
        V9 qc;
        qc << 0, 0, 0, qa, qg, qg, qab, qgb, qgb;
        const M9 Q = (F * qc.asDiagonal() * F.transpose()) * dt;
        P = F * P * F.transpose() + Q;
    }

    void Update(const NavigationState& a, const NavigationState& b)
    {
        const double phi = a.GetPosition().latitude;
        const double cosLat = esm::sf::CosLatitude(phi);
        H(1, 1) = R * cosLat;
        V5 z = V5::Zero();
        z(0) = (phi - b.GetPosition2().latitude) * R;
        z(1) = (a.GetPosition().longitude - b.GetPosition2().longitude) * R * cosLat;
        z(2) = a.GetAltitude() - b.GetAltitude2();
        if (b.GetSpeed2() > -1e-5f)
            z(3) = a.GetSpeed() - b.GetSpeed2();
        if (b.GetCourse2() > 1e-5f)
            z(4) = esm::sf::WrapAngleDifference(double(a.GetCourse()) - double(b.GetCourse2()));
        x.setZero();
        const auto& fix = m_device.GetPositionSensorData();
        V5 r;
        r << fix.GetPosVar(), fix.GetPosVar(), fix.GetAltVar(), fix.GetSpeedVar(), fix.GetAzimuthVar();
        const M5 S = H * P * H.transpose() + M5(r.asDiagonal());
        const M95 K = P * H.transpose() * S.inverse();
        x = K * (z - H * x);
        P = (M9::Identity() - K * H) * P;
    }

    double Sum() const { return x.sum() + P.trace(); }

private:
    const Device& m_device;
    V9 x;
    M9 P;
    M59 H;
};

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

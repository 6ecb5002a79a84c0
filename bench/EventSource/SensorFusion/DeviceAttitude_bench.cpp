// One hour of the fusion simulator's 100 Hz drive (sixty one-minute drives, the device rotated
// against the vehicle and mounted) through the device model: each accelerometer sample is taken
// in and followed by Device::UpdateAngles. The peer takes the same samples into the same sensors
// and then runs the same attitude step on Eigen's fixed-size Vector3f: the same branches and
// weights, the candidates, the weighted blend of the down vector and the forward accumulator, the
// orthonormalisation by cross products, the normalisations and the angles (no histories). A third run takes the samples in only, so
// that the step's own cost is each run minus it. Heap requests per sample are counted over a
// second hour once the windows are full.
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include <EventSource/SensorFusion/Device.h>

#include "EventSource/SensorFusion/FusionHour.h"
#include <support/FusionTrajectory.h>

#include <Platform/Alloc/MemMgr.h>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using qorbench::fusionhour::Fix;
using qorbench::fusionhour::Hour;
using qorbench::fusionhour::Sample;

// The samples and fixes are made once, on the first call, and shared by all runs. main asks for
// their count before registering anything, so making them falls outside the timed loops.
const Hour& TheHour()
{
    static const Hour hour = [] {
        qortest::FusionTrajectoryConfig c;
        c.devicePitch = 0.5;
        return qorbench::fusionhour::MakeHour(c);
    }();
    return hour;
}

// The attitude step on Eigen: the same branches and weights, candidates, blend, orthonormalisation
// and angles (no histories, no saved attitude).
class EigenFrame {
public:
    // Estimates the unit forward, lateral and down vectors in device axes. It builds candidates
    // from this sample and the stored vectors, picks a path, derives the weights wF and wD, and
    // blends only what has weight. Sensors are read from d; the attitude lives in this object. The
    // returned angle sum is 0 on an early exit and just gives the caller a value to keep.
    float Step(const esm::sf::Device& d, float speed)
    {
        using V = Eigen::Vector3f;
        const auto& acc = d.GetAccelerometer();
        const auto& gyro = d.GetGyroscope();
        if (!d.IsAccOperational())
            return 0;
        const pz::Vec3<float> pa = acc.GetSignalDelayed() - acc.GetSignalBias();
        const V a(pa.x, pa.y, pa.z);
        if (a.cwiseAbs().sum() < 1e-5f)
            return 0;
        const bool both = d.IsGyroOperational();
        // Without a gyroscope w stays zero, so T and w2 are zero too and the turn path finds no
        // axis.
        V w = V::Zero();
        if (both) {
            const pz::Vec3<float> pw = gyro.GetSignalDelayed() - gyro.GetSignalBias();
            w = V(pw.x, pw.y, pw.z);
        }
        float aG = 0, lat = 0, rG = 0;
        const bool ok = d.GetPositionSensorData().GetEstimatedAccRot(d.GetLatestSensorTimestamp(), aG, lat, rG);
        // Confidence in down comes from its accumulated weight. The first sample sets m_down and
        // leaves the count at 3; ten more at full weight bring it to 13, which passes 12.
        const bool dnInit = m_downInit && m_downNum > 12, dnGood = m_downInit && m_downNum > 25;
        const bool fwdGood = m_fwdNum > 50;
        // Turn rate about the vertical, taking a as mostly gravity: a = (0, 0, 9.8067) and w = (0,
        // 0, 0.2) give T = 0.2.
        const float T = a.dot(w) / 9.8067f;
        const float fa = dnGood ? (a - m_down * 9.8067f).dot(m_fwd) : a.z();
        const float hp = acc.GetSignalHiPass().z;
        // G is what remains of a after gravity and the sideways acceleration of the turn (T *
        // speed): the forward candidate. Dc removes the forward and sideways parts instead and
        // keeps gravity: the down candidate.
        V G = (a - m_down * 9.8067f - m_lat * (T * speed)).normalized();
        V Dc = (a - m_fwd * aG - m_lat * (T * speed)).normalized();
        const float w2 = w.squaredNorm();
        // Signs that the device was moved in its mount: a strong jolt or spin at low speed, a
        // change of the dominant axis of down, or a rotation across gravity. For the last, w =
        // (0.6, 0, 0) with a = (0, 0, 9.8) gives 0 - 0.6, below -0.5, while the same rate about z
        // stays far above it.
        if ((speed < 2 && (a.squaredNorm() > 196 || w2 > 0.617f)) ||
            (dnInit && (std::fabs(m_down.y()) > std::fabs(m_down.x())) != (std::fabs(Dc.y()) > std::fabs(Dc.x())) && Dc.z() < 0.5f) ||
            3 * std::fabs(w.dot(a)) - w.cwiseAbs().maxCoeff() < -0.5f) {
            Reset();
            return 0;
        }
        // Dc has unit length, so this skips samples whose |z| exceeds about 0.785 and differs from
        // the stored one by more than about 0.245. The estimate is kept, unlike in the reset
        // above.
        if (dnInit && std::fabs(Dc.z()) / 9.8067f > 0.08f && std::fabs(Dc.z() - m_down.z()) / 9.8067f > 0.025f)
            return 0;
        int path = 0; // 0 no forward, 1 acceleration, 2 turn, 3 idle
        bool q = false;
        if (ok) {
            // The limit on T tightens once forward is well supported, because T is then expected
            // to agree with the turn rate from the positions.
            const bool quiet = std::fabs(rG) < 0.04f && std::fabs(T) < (fwdGood ? 0.1f : 0.35f);
            if (quiet) {
                q = std::fabs(aG) < 0.6f && std::fabs(hp) < 0.4f;
                path = std::fabs(aG) > 1 ? 1 : 0;
            } else {
                path = std::fabs(aG) < 1 && std::fabs(speed) > 5 && std::fabs(rG) > 0.061f ? 2 : 3;
            }
        } else if (!both) {
            path = 3;
        } else {
            // With no estimate from the positions, fa stands in for aG, and the high-pass signal
            // hp helps to tell a real change of speed from a slow drift.
            const bool quiet = std::fabs(T) < (fwdGood ? 0.025f : 0.08f);
            q = quiet && ((std::fabs(fa) < 0.5f && std::fabs(hp) < 0.5f) || (std::fabs(fa) < 1.5f && std::fabs(hp) < 0.05f));
            if (std::fabs(fa) > 0.6f)
                path = std::fabs(hp) > 0.5f && quiet ? 1 : 0;
            else
                path = std::fabs(fa) < 0.3f && std::fabs(speed) > 5 && std::fabs(T) > 0.061f ? 2 : 0;
        }
        const auto clamp = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        // The weight falls as the forward acceleration grows, since that tilts the measured
        // gravity: aG = 0.3 gives about 0.5, fa = 0.1 gives 0.7. Until down has enough support, a
        // quiet sample counts in full.
        const float wDown = !q ? 0 : !dnInit ? 1 : ok ? clamp((0.6f - std::fabs(aG)) * 1.67f) : clamp((0.3f - std::fabs(fa)) * 3.5f);
        float wF = 0, wD = 0;
        if (path == 1) {
            // Under braking the remainder points backwards, so it is turned round before it enters
            // the forward accumulator.
            if (aG < -1e-5f)
                G = -G;
            // Forward waits for a supported down, from which G was computed. The weight grows with
            // the acceleration: aG = 2 gives 0.5, fa = 0.9 gives 0.6.
            if (dnInit)
                wF = ok ? clamp((std::fabs(aG) - 1) * 0.5f) : clamp((std::fabs(fa) - 0.5f) * 1.5f);
            wD = wDown;
        } else if (path == 0) {
            wD = wDown;
        } else if (path == 2) {
            // True when the rotation is almost wholly about gravity: T = 0.2 accepts w2 = 0.042
            // (0.002 < 0.004) but not 0.05. T = 0 fails the strict comparison, which keeps the
            // division by T below from meeting zero.
            const bool axis = both && std::fabs(T * T - w2) < 0.1f * T * T;
            if (axis && dnInit) {
                // Must run before Dc is replaced below, as it needs the candidate from the
                // accelerometer. The cross product leaves the sign open; the two flips settle it
                // by y before and z after.
                G = Dc.cross(G.y() < -1e-5f ? V(-G) : G);
                if (G.z() < -1e-5f)
                    G = -G;
                wF = std::min(1.0f, 0.28f * std::fabs(T));
            }
            wD = wDown;
            if (axis) {
                // In a level turn the rotation axis is the vertical. Dividing by T makes the
                // result independent of the turn's direction: its product with a is positive
                // either way.
                Dc = (w / T).normalized();
                wD = dnInit ? std::min(1.0f, 0.28f * std::fabs(T)) : 1.0f;
            }
        }
        if (wF < 1e-5f && wD < 1e-5f)
            return 0;
        if (wF > 1e-5f && m_downInit) {
            // A running mean: at the starting count of 25, wF = 0.5 gives r = 0.02 and raises the
            // count to 26.25. The cap of 500 keeps later samples from losing all influence.
            const float r = wF / m_fwdNum;
            m_fwdAcc = m_fwdAcc * (1 - r) + G * r;
            // The double cross product removes the part of the accumulator along down, so forward
            // is perpendicular to the down vector as it stood before this sample's blend.
            m_fwd = m_down.cross(m_fwdAcc.cross(m_down));
            m_lat = m_down.cross(m_fwd);
            m_fwdNum = std::min(500.0f, m_fwdNum + 2.5f * wF);
        }
        if (wD > 1e-5f) {
            if (m_downInit) {
                // Down starts at a count of 3 and is capped at 100, so it settles faster than
                // forward: the first blend at full weight has r = 1/3.
                const float r = wD / m_downNum;
                m_down = m_down * (1 - r) + Dc * r;
                m_downNum = std::min(100.0f, m_downNum + wD);
            } else {
                m_down = Dc;
                m_downInit = true;
            }
        }
        // Eigen leaves a zero vector unchanged here, so forward and lateral stay zero until a
        // first forward sample arrives.
        m_fwd.normalize();
        m_lat.normalize();
        m_down.normalize();
        float angles = 0;
        if (wF > 1e-5f)
            angles += float(std::atan2(double(m_lat.z()), double(m_fwd.z())));
        if (wD > 1e-5f)
            angles += float(std::atan2(double(m_down.x()), double(m_down.y())) +
                            std::asin(std::sqrt(double(m_down.x()) * m_down.x() + double(m_down.y()) * m_down.y())));
        return angles;
    }

private:
    // Returns to the starting state; the counts must match the field initialisers. Both confidence
    // levels fall away, so down has to be found again before forward is blended.
    void Reset()
    {
        m_fwd.setZero();
        m_lat.setZero();
        m_down.setZero();
        m_fwdAcc.setZero();
        m_downInit = false;
        m_fwdNum = 25;
        m_downNum = 3;
    }

    Eigen::Vector3f m_fwd = Eigen::Vector3f::Zero(), m_lat = Eigen::Vector3f::Zero(), m_down = Eigen::Vector3f::Zero();
    Eigen::Vector3f m_fwdAcc = Eigen::Vector3f::Zero();
    bool m_downInit = false;
    float m_fwdNum = 25, m_downNum = 3;
};

void Start(esm::sf::Device& d)
{
    d.ResetDevice(false, true);
    d.ResetDeviceAngles();
}

// Takes the hour's samples into the device from start; step runs after each accepted
// accelerometer sample.
template <class F> float RunHour(esm::sf::Device& d, double start, F step)
{
    const Hour& h = TheHour();
    std::size_t fix = 0;
    float sum = 0;
    for (const Sample& s : h.samples) {
        // Fixes due by the sample's time go in first. The index carries over between samples, so
        // each fix is delivered at most once; this relies on the fixes being in time order.
        for (; fix < h.fixes.size() && h.fixes[fix].t <= s.t; ++fix) {
            const Fix& f = h.fixes[fix];
            d.ProcessGPSData(start + f.t, f.lat, f.lon, f.accuracy, f.speed, 1.0f, f.course);
        }
        const double t = start + s.t;
        // The rotation goes in before the acceleration of the same instant, because step runs on
        // the latter and reads both sensors.
        d.ProcessRotData(t, s.w[0], s.w[1], s.w[2], true);
        if (d.ProcessAccData(t, s.f[0], s.f[1], s.f[2], true))
            sum += step(s);
    }
    return sum;
}

float OursHour(esm::sf::Device& d, double start)
{
    return RunHour(d, start, [&](const Sample& s) {
        d.SetMFCUMode(true);
        return d.UpdateAngles(s.speed, 0.0f) ? 1.0f : 0.0f;
    });
}

float PeerHour(esm::sf::Device& d, EigenFrame& frame, double start)
{
    return RunHour(d, start, [&](const Sample& s) { return frame.Step(d, s.speed); });
}

// The baseline: reading the delayed signal makes the result depend on the samples taken in.
float FeedHour(esm::sf::Device& d, double start)
{
    return RunHour(d, start, [&](const Sample& s) { return float(d.GetAccelerometer().GetSignalDelayed().x + s.speed); });
}

// Heap requests per sample of a second hour (run), the first having filled the windows.
double RequestsPerSample(float (*run)(esm::sf::Device&, double))
{
    esm::sf::Device d;
    Start(d);
    run(d, 1.0);
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    const unsigned long long news = qorbench::GlobalNews();
    // Starts where the first hour ended (1 + 3600 s), so the timestamps keep rising and the
    // windows stay full.
    run(d, 3601.0);
    const unsigned long long requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - news;
    pz::MemMgr::SetFaultPlan(nullptr);
    return static_cast<double>(requests) / TheHour().samples.size();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "eigen", "qor", [] {
        const double n = double(TheHour().samples.size());
        {
            esm::sf::Device d;
            Start(d);
            OursHour(d, 1.0);
            // Shows that the drive really exercised the blending: counts left near their starting
            // values would mean that the timed step mostly returned early.
            const auto& f = d.GetFrame();
            std::printf("samples %.0f; after the hour nF %.1f nD %.1f, attitude valid %d\n", n, f.GetFwdVectorNum(),
                        f.GetDnVectorNum(), int(d.GetDeviceAttitude().valid));
        }
        std::printf("heap requests per sample with full windows: samples with the attitude step %.6f, samples only %.6f\n",
                    RequestsPerSample(OursHour), RequestsPerSample(FeedHour));
        benchmark::RegisterBenchmark("update_angles/eigen/1h", [n](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                // A new device for each iteration, since the hour restarts at 1.0 and an already
                // used one would see time run backwards. Its construction is not timed.
                esm::sf::Device d;
                Start(d);
                EigenFrame frame;
                state.ResumeTiming();
                benchmark::DoNotOptimize(PeerHour(d, frame, 1.0));
            }
            // Google Benchmark multiplies n by the iterations, divides by the time and inverts,
            // which gives seconds per sample: 36 ms for 360000 samples is 1e-7, printed as 100n.
            state.counters["ns_per_sample"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("update_angles/qor/1h", [n](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                esm::sf::Device d;
                Start(d);
                state.ResumeTiming();
                benchmark::DoNotOptimize(OursHour(d, 1.0));
            }
            state.counters["ns_per_sample"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
        })->Unit(benchmark::kMillisecond);
        // Has the same set-up and feeding as the two runs above, so its time can be subtracted
        // from theirs.
        benchmark::RegisterBenchmark("sensor_feed_only/1h", [n](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                esm::sf::Device d;
                Start(d);
                state.ResumeTiming();
                benchmark::DoNotOptimize(FeedHour(d, 1.0));
            }
            state.counters["ns_per_sample"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
        })->Unit(benchmark::kMillisecond);
    }, true);
}

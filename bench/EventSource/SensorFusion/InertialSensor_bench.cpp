// One hour of 100 Hz accelerometer samples through InertialSensor::PutSensorData (its 2.5 s
// window, interval-weighted means and variance, low-pass and noise level), beside the same window
// statistics kept in a std::deque: ns per sample, and heap requests per sample once the window
// is full (counted over a second hour apart from the timed runs; the platform heap's for ours,
// global new's for the peer).
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include <EventSource/SensorFusion/InertialSensor.h>

#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <random>
#include <vector>

namespace {

// With the 0.01 s step of both hour loops, sample k lies at start + k / 100, so an hour begun at
// 1.0 ends at 3600.99 and one begun at 3601.0 follows it without a gap.
constexpr int kSamples = 360000; // one hour at 100 Hz

struct Sample {
    float x, y, z;
};

// The fixed seed and the single static vector give both sides identical input. The vector is built
// on the first call, so that call has to come before anything timed.
const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = [] {
        std::mt19937 gen(441);
        std::normal_distribution<float> noise(0, 0.05f);
        std::vector<Sample> v(kSamples);
        // Braced initialisers are evaluated left to right, so the three noise draws go to x, y and
        // z in that order.
        for (int k = 0; k < kSamples; ++k)
            v[k] = {0.3f * std::sin(k * 0.001f) + noise(gen), noise(gen), 9.81f + noise(gen)};
        return v;
    }();
    return samples;
}

// The peer: the same recent and older means, recent variance and low-pass over a std::deque window.
class StdWindow {
public:
    // Works in two passes over the window, because the deviations in the second need the mean from
    // the first. The result adds the x parts of the older mean and the low-pass to the noise
    // level, so those sums feed the returned value too.
    float Push(double t, float w, const Sample& s)
    {
        // Were time to step back with the old entries kept, newest minus front would be negative
        // and the eviction below would never drop them. The low-pass state survives this clearing.
        if (!m_q.empty() && t < m_q.back().t)
            m_q.clear();
        m_q.push_back({t, w, s});
        // The entry just pushed has age 0, so the loop stops before the deque runs empty. At 0.01
        // s steps about 250 entries remain.
        while (m_q.back().t - m_q.front().t > 2.5)
            m_q.pop_front();
        const double newest = m_q.back().t;
        float rw = 0, ow = 0;
        float rs[3] = {0, 0, 0}, os[3] = {0, 0, 0};
        for (const E& e : m_q) {
            const double age = newest - e.t;
            const float v[3] = {e.s.x, e.s.y, e.s.z};
            // Ages over 1 s up to 1.25 s, and those over 2.25 s, enter neither sum: an entry 1.1 s
            // old is kept but counted nowhere until it passes 1.25 s.
            if (age <= 1) {
                rw += e.w;
                for (int i = 0; i < 3; ++i)
                    rs[i] += e.w * v[i];
            } else if (age > 1.25 && age <= 2.25) {
                ow += e.w;
                for (int i = 0; i < 3; ++i)
                    os[i] += e.w * v[i];
            }
        }
        // Leaves before the divisions by rw, and before the low-pass is touched.
        if (rw < 1e-5f)
            return 0;
        float mean[3];
        for (int i = 0; i < 3; ++i)
            mean[i] = rs[i] / rw;
        double s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
        for (const E& e : m_q) {
            if (newest - e.t > 1 || e.w <= 1e-5f)
                continue;
            const float v[3] = {e.s.x, e.s.y, e.s.z};
            for (int i = 0; i < 3; ++i) {
                // The deviation is taken from a mean rounded to float, so s1 need not come out as
                // exactly zero; the variance below subtracts its square to make up for that.
                const double d = double(v[i]) - mean[i];
                s1[i] += e.w * d;
                s2[i] += e.w * d * d;
            }
        }
        float noise = 0;
        for (int i = 0; i < 3; ++i) {
            // Zero stands for "not yet set", so the first mean is taken whole. After that a state
            // of 10 and a mean of 9 give 9.9.
            m_loPass[i] = m_loPass[i] == 0 ? mean[i] : 0.9f * m_loPass[i] + 0.1f * mean[i];
            // Weighted variance, summed over the axes. Values 1 and 3 with weight 0.5 each give rw
            // = 1, mean 2, s1 = 0, s2 = 1 and so a variance of 1. The absolute value keeps
            // rounding from turning a tiny result negative.
            noise += static_cast<float>(std::fabs(s2[i] * rw - s1[i] * s1[i]) / (rw * rw));
        }
        return noise + os[0] / (ow > 0 ? ow : 1) + m_loPass[0];
    }

private:
    struct E {
        double t;
        float w;
        Sample s;
    };
    std::deque<E> m_q;
    float m_loPass[3] = {0, 0, 0};
};

double OursHour(esm::sf::InertialSensor& sensor, double start)
{
    const std::vector<Sample>& samples = Samples();
    for (int k = 0; k < kSamples; ++k) {
        const Sample& s = samples[k];
        sensor.PutSensorData(start + k * 0.01, pz::Vec3<float>(s.x, s.y, s.z), true);
    }
    return sensor.GetSignalNoiseSmoothMagnitude();
}

// Adds up each Push result, so every step contributes to the value the caller hands on.
float PeerHour(StdWindow& window, double start)
{
    const std::vector<Sample>& samples = Samples();
    float sum = 0;
    for (int k = 0; k < kSamples; ++k)
        sum += window.Push(start + k * 0.01, 0.01f, samples[k]);
    return sum;
}

// The first hour fills the window uncounted; the second continues at 3601.0 and is counted. The
// platform count is read without a starting value, so it has to begin at zero when the plan is
// set, while the global count is taken as a difference.
double OursRequestsPerSample()
{
    esm::sf::InertialSensor sensor;
    OursHour(sensor, 1.0);
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    const unsigned long long news = qorbench::GlobalNews();
    OursHour(sensor, 3601.0);
    const unsigned long long requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - news;
    // The plan is a local passed by address, so it is withdrawn before the function returns.
    pz::MemMgr::SetFaultPlan(nullptr);
    return static_cast<double>(requests) / kSamples;
}

// The deque uses the default allocator, so the difference in global new requests covers it all.
double PeerRequestsPerSample()
{
    StdWindow window;
    PeerHour(window, 1.0);
    const unsigned long long news = qorbench::GlobalNews();
    PeerHour(window, 3601.0);
    return static_cast<double>(qorbench::GlobalNews() - news) / kSamples;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "qor", [] {
        // Generates the samples here so that the first timed iteration doesn't pay for them.
        Samples();
        const double ours = OursRequestsPerSample(), peer = PeerRequestsPerSample();
        std::printf("heap requests per sample with a full window: qor %.6f, std::deque %.6f\n", ours, peer);
        benchmark::RegisterBenchmark("put_sensor_data/std/1h", [](benchmark::State& state) {
            for (auto _ : state) {
                // Each iteration starts again at time 1.0, so it needs a fresh window: a kept one
                // would carry its low-pass state over. Filling the window is therefore part of the
                // measured time.
                StdWindow window;
                benchmark::DoNotOptimize(PeerHour(window, 1.0));
            }
            state.SetItemsProcessed(state.iterations() * kSamples);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("put_sensor_data/qor/1h", [](benchmark::State& state) {
            for (auto _ : state) {
                esm::sf::InertialSensor sensor;
                benchmark::DoNotOptimize(OursHour(sensor, 1.0));
            }
            state.SetItemsProcessed(state.iterations() * kSamples);
        })->Unit(benchmark::kMillisecond);
    }, true);
}

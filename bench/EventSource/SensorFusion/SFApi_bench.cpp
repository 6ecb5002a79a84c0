// The fusion interface over one hour of the simulator's drive at 200 Hz (each 100 Hz sample
// repeated 5 ms later; accelerometer and gyroscope records, 1 Hz fixes) in 10 ms batches, each
// followed by the position request at the batch's time that moves the engine on, as the graph's
// matching asks: the real-time factor and the heap requests per batch, beside the bare engine fed
// the same samples with an output step every 10 ms. The request for the current position beside
// a std::mutex lock and a std::shared_ptr copy (the floor), and the heading smoother's Update
// beside recomputing the circular mean of the last 51 headings with std::atan2 (the floor).
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include "FusionHour.h"

#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/HeadingSmoother.h>
#include <EventSource/SensorFusion/SFApiImpl.h>

#include <support/SensorFusionProbe.h>

#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace esm::datatypes;
using esm::sf::SFApiImpl;
using esm::sf::SensorFusion;
using qorbench::fusionhour::Hour;

// Milliseconds added to every record time by Millis, and divided by 1000 as the base of
// RunEngine's seconds, so both runs see the same clock. The value doesn't fit in 32 bits, so long
// has to be 64 bits wide.
constexpr long kBase = 1700000000000L;
constexpr double kHourSeconds = 3600.0;
using Clock = std::chrono::steady_clock;

const Hour& TheHour()
{
    static const Hour h = qorbench::fusionhour::MakeHour(qortest::FusionTrajectoryConfig());
    return h;
}

long Millis(double t)
{
    return kBase + std::lround(t * 1000.0);
}

// Appends rotation before acceleration under one timestamp, the order RunEngine uses too. The
// record takes the acceleration negated, whereas RunEngine hands s.f to the engine with its sign
// unchanged.
void AddSample(SFApiImpl::PBatch& batch, const qorbench::fusionhour::Sample& s, long ms)
{
    batch.push_back(pz::make_shared<DeviceRotationRate>(ms, s.w[0], s.w[1], s.w[2]));
    batch.push_back(pz::make_shared<DeviceAcceleration>(ms, -double(s.f[0]), -double(s.f[1]), -double(s.f[2]),
                                                       IDeviceAcceleration::UM_MetersPerSecondSquared));
}

// The simulator's angles are in radians and the record gets degrees, so a latitude of pi / 4
// becomes 45. RunEngine passes the radians straight on.
void AddFix(SFApiImpl::PBatch& batch, const qorbench::fusionhour::Fix& x)
{
    const long ms = Millis(x.t);
    batch.push_back(pz::make_shared<Position>(ms, ms, LP_Provider1, x.lat * 180 / M_PI, x.lon * 180 / M_PI, 0.0,
                                              x.course * 180 / M_PI, x.speed, x.accuracy, x.accuracy, 0.5, 5.0,
                                              FQ_Quality3));
}

// Totals of one pass over the hour. HourCounters divides by seconds and batches, so a run must
// have done at least one batch before it gets there.
struct HourRun {
    double seconds = 0; // in the fusion's calls only
    long batches = 0;
    unsigned long long requests = 0;
    double checksum = 0;
};

// The hour through the interface; records are made outside the timed and counted calls (the data
// source makes them).
HourRun RunInterface()
{
    const Hour& h = TheHour();
    SFApiImpl f;
    f.SetPrecisePositionMode(true);
    f.SetAlwaysFixedMountMode(true);
    HourRun run;
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    std::size_t fix = 0;
    for (const auto& s : h.samples) {
        SFApiImpl::PBatch batch;
        // Two copies of the sample make four records, and 1 Hz fixes add at most one more within
        // 10 ms, so the vector doesn't grow while it is filled.
        batch.reserve(5);
        for (const double dt : {0.0, 0.005})
            AddSample(batch, s, Millis(s.t + dt));
        // Takes the fixes that fall before the batch's end. The 1e-9 keeps a fix on the boundary
        // out of the earlier batch despite rounding: with s.t = 0.99 the limit is 0.999999999, so
        // a fix at 1.0 waits for the next batch. The index carries over between batches, so each
        // fix is posted once, provided the fixes are in time order.
        for (; fix < h.fixes.size() && h.fixes[fix].t < s.t + 0.01 - 1e-9; ++fix)
            AddFix(batch, h.fixes[fix]);
        const long end = Millis(s.t + 0.01);
        // Counter reads lie outside the two clock reads, so they don't add to the measured
        // seconds.
        const unsigned long long before = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews();
        const auto t0 = Clock::now();
        // The data has to be posted before the request, since the request at the batch's end time
        // is what moves the engine over it.
        f.PostData(std::move(batch));
        const pz::shared_ptr<IData> p = f.GetData(DT_Position, end);
        run.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        run.requests += pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - before;
        ++run.batches;
        // A request may yield no position; the batch still counts, but adds nothing to the
        // checksum.
        if (p)
            run.checksum += static_cast<const IPosition&>(*p).GetLatitude();
    }
    pz::MemMgr::SetFaultPlan(nullptr);
    return run;
}

// The same samples straight into the engine, an output step every 10 ms.
HourRun RunEngine()
{
    const Hour& h = TheHour();
    std::unique_ptr<SensorFusion> engine(new SensorFusion);
    SensorFusion& f = *engine;
    f.SetPreciseMode(true);
    f.SetStrappedMode(true);
    HourRun run;
    std::size_t fix = 0;
    const double base = kBase / 1000.0;
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    // One difference over the whole loop is enough here, unlike in RunInterface, because this loop
    // builds no records that would have to be left out.
    const unsigned long long before = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews();
    for (const auto& s : h.samples) {
        const auto t0 = Clock::now();
        for (const double dt : {0.0, 0.005}) {
            const double t = base + s.t + dt;
            f.ProcessGyroscopeData({true, t, s.w[0], s.w[1], s.w[2]});
            f.ProcessAccelerometerData({true, t, s.f[0], s.f[1], s.f[2]});
        }
        // The same limit as in RunInterface, so a fix comes after the same pair of samples in both
        // runs.
        for (; fix < h.fixes.size() && h.fixes[fix].t < s.t + 0.01 - 1e-9; ++fix) {
            const auto& x = h.fixes[fix];
            f.ProcessGPSData(esm::sf::SensorFusionProbe::Fix(base + x.t, esm::sf::TLatLon(x.lat, x.lon), x.accuracy,
                                                             x.speed, x.course));
        }
        // 9.5 ms into the step lies after the second sample at 5 ms and before the next step's
        // first at 10 ms.
        f.UpdatePosition(base + s.t + 0.0095);
        run.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++run.batches;
        run.checksum += f.GetPositionData().latitude;
    }
    run.requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - before;
    pz::MemMgr::SetFaultPlan(nullptr);
    return run;
}

// Reports the time summed inside the run rather than the wall time of the iteration, which needs
// UseManualTime on the benchmark. An hour handled in 36 s gives a real-time factor of 100.
void HourCounters(benchmark::State& state, const HourRun& run)
{
    state.SetIterationTime(run.seconds);
    state.counters["realtime_factor"] = kHourSeconds / run.seconds;
    state.counters["requests_per_batch"] = double(run.requests) / double(run.batches);
}

// A fusion 60 s into the drive, its position slot filled.
std::unique_ptr<SFApiImpl> g_fusion;

// Built on the first call and then shared, so callers should fetch it before their timed loop. It
// feeds each sample once, at 100 Hz, and leaves both modes at their defaults. The closing callback
// in main drops it.
SFApiImpl& DrivenFusion()
{
    if (!g_fusion) {
        g_fusion.reset(new SFApiImpl);
        const Hour& h = TheHour();
        std::size_t fix = 0;
        for (const auto& s : h.samples) {
            if (s.t > 60.0)
                break;
            SFApiImpl::PBatch batch;
            AddSample(batch, s, Millis(s.t));
            for (; fix < h.fixes.size() && h.fixes[fix].t <= s.t; ++fix)
                AddFix(batch, h.fixes[fix]);
            g_fusion->PostData(batch);
            g_fusion->GetData(DT_Position, Millis(s.t + 0.01));
        }
    }
    return *g_fusion;
}

// A fixed seed gives both smoother benchmarks the same sequence. The remainder runs from 0 to
// 9999, so headings lie from 80 to just under 100 degrees: 5000 gives 90. The unsigned state wraps
// on overflow, which is well defined.
std::vector<float> Headings()
{
    std::vector<float> h(4096);
    unsigned state = 7;
    for (float& x : h) {
        state = state * 1103515245u + 12345u;
        x = 80.0f + 20.0f * float((state >> 8) % 10000) / 10000.0f;
    }
    return h;
}

// The floor of the smoother: the last 51 headings kept, their circular mean recomputed.
class RecomputedMean {
public:
    // Averages directions as unit vectors, so 350 and 10 give about 0 where a plain mean would
    // give 180. Until 51 headings have arrived it averages those it has; they fill the ring from
    // slot 0, so the first m_count slots are the valid ones.
    float Update(float heading)
    {
        m_ring[m_next] = heading;
        // Once the ring is full, the next slot holds the oldest heading, which the next call
        // overwrites. The sums don't depend on order, so the loop can ignore where the ring
        // starts.
        m_next = (m_next + 1) % 51;
        m_count = m_count < 51 ? m_count + 1 : 51;
        double s = 0, c = 0;
        for (int i = 0; i < m_count; ++i) {
            const double r = m_ring[i] * 0.017453292519943295;
            s += std::sin(r);
            c += std::cos(r);
        }
        const double d = std::atan2(s, c) * 57.29577951308232;
        // atan2 yields -180 to 180 degrees, so negative results are lifted by a full turn: -10
        // becomes 350.
        return static_cast<float>(d < 0 ? d + 360.0 : d);
    }

private:
    std::array<float, 51> m_ring{};
    int m_next = 0, m_count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "engine,floor:mutex_shared_ptr,floor:atan2_of_51", "sfapi",
        [] {
            // Builds the hour up front, so no benchmark includes the simulation.
            TheHour();
            benchmark::RegisterBenchmark("hour200Hz/sfapi", [](benchmark::State& state) {
                // Declared outside the loop because the counters are set after it, from the last
                // pass. One iteration is already a whole hour, hence the fixed count of one.
                HourRun run;
                for (auto _ : state)
                    run = RunInterface();
                HourCounters(state, run);
                std::printf("interface: %ld batches, %.3f heap requests per batch, checksum %.9g\n", run.batches,
                            double(run.requests) / double(run.batches), run.checksum);
            })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("hour200Hz/engine", [](benchmark::State& state) {
                HourRun run;
                for (auto _ : state)
                    run = RunEngine();
                HourCounters(state, run);
            })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

            benchmark::RegisterBenchmark("GetData_current/sfapi", [](benchmark::State& state) {
                SFApiImpl& f = DrivenFusion();
                // Checked once before the loop so that empty answers aren't timed; after
                // SkipWithError the loop body doesn't run.
                if (!f.GetData(DT_Position, 0))
                    state.SkipWithError("no fused position");
                for (auto _ : state) {
                    pz::shared_ptr<IData> r = f.GetData(DT_Position, 0);
                    benchmark::DoNotOptimize(r);
                }
            });
            benchmark::RegisterBenchmark("GetData_current/mutex_shared_ptr", [](benchmark::State& state) {
                std::mutex lock;
                const std::shared_ptr<int> slot = std::make_shared<int>(1);
                for (auto _ : state) {
                    // Declared outside the locked scope, so the copy is released after the mutex.
                    // The slot keeps its own reference, so that release never frees the object.
                    std::shared_ptr<int> r;
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        r = slot;
                    }
                    benchmark::DoNotOptimize(r);
                }
            });

            benchmark::RegisterBenchmark("HeadingSmoother_Update/sfapi", [](benchmark::State& state) {
                const std::vector<float> h = Headings();
                esm::sf::HeadingSmoother s;
                std::size_t i = 0;
                for (auto _ : state) {
                    benchmark::DoNotOptimize(s.Update(h[i]));
                    // The mask wraps the index only because Headings returns 4096 values, a power
                    // of two.
                    i = (i + 1) & 4095;
                }
            });
            benchmark::RegisterBenchmark("HeadingSmoother_Update/atan2_of_51", [](benchmark::State& state) {
                const std::vector<float> h = Headings();
                // From the 51st update on, each call costs 51 sines and cosines; the few shorter
                // ones at the start are timed as well.
                RecomputedMean s;
                std::size_t i = 0;
                for (auto _ : state) {
                    benchmark::DoNotOptimize(s.Update(h[i]));
                    i = (i + 1) & 4095;
                }
            });
        },
        false, [] { g_fusion.reset(); });
}

// pz::Math<double>::GetDistWGS84 beside GeographicLib's Geodesic::Inverse on the same WGS84 pairs,
// on 1 and 8 threads: "uncached" (a new pair every call, long and short mixed), "cached" (the same
// pair again and again), "flat" (new short pairs, below 0.02 degree) and "vincenty" (new long
// pairs). Times are wall-clock per call over all threads; the summary gives the ratio
// pz/geographiclib.
#include "support/BenchMain.h"
#include <Platform/Math/Math.h>
#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct Pair {
    double L1, O1, L2, O2;
};

constexpr std::size_t kPairs = 4096;

std::vector<Pair> Make(int kind, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1), lon(-180, 180), step(-0.0199, 0.0199);
    std::vector<Pair> v;
    for (std::size_t i = 0; i < kPairs; ++i) {
        const double L1 = std::asin(u(gen)) * 57.29577951308232, O1 = lon(gen);
        const bool isShort = kind == 1 || (kind == 2 && (i & 1));
        if (isShort)
            v.push_back({L1, O1, L1 + step(gen), O1 + step(gen)});
        else
            v.push_back({L1, O1, std::asin(u(gen)) * 57.29577951308232, lon(gen)});
    }
    return v;
}

const std::vector<Pair>& Long() { static const std::vector<Pair> v = Make(0, 1); return v; }
const std::vector<Pair>& Short() { static const std::vector<Pair> v = Make(1, 2); return v; }
const std::vector<Pair>& Mixed() { static const std::vector<Pair> v = Make(2, 3); return v; }
const std::vector<Pair>& One() { static const std::vector<Pair> v(kPairs, Long()[7]); return v; }

template <class F> void Run(benchmark::State& state, const std::vector<Pair>& pairs, F f)
{
    // Threads start at different places, so they never ask the same pair at the same time.
    std::size_t i = std::size_t(state.thread_index()) * 517;
    for (auto _ : state) {
        const Pair& p = pairs[i++ % kPairs];
        benchmark::DoNotOptimize(f(p));
    }
    state.SetItemsProcessed(state.iterations());
}

double Ours(const Pair& p)
{
    double d;
    pz::Math<double>::GetDistWGS84(p.L1, p.O1, p.L2, p.O2, d);
    return d;
}

double Peer(const Pair& p)
{
    double s12;
    GeographicLib::Geodesic::WGS84().Inverse(p.L1, p.O1, p.L2, p.O2, s12);
    return s12;
}

void RegisterWorkload(const std::string& name, const std::vector<Pair>& (*pairs)())
{
    pairs(); // built before the timed runs
    benchmark::RegisterBenchmark(("dist/" + name + "/geographiclib").c_str(),
                                 [pairs](benchmark::State& s) { Run(s, pairs(), Peer); })
        ->Threads(1)->Threads(8)->UseRealTime();
    benchmark::RegisterBenchmark(("dist/" + name + "/pz").c_str(),
                                 [pairs](benchmark::State& s) { Run(s, pairs(), Ours); })
        ->Threads(1)->Threads(8)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "pz", [] {
        RegisterWorkload("uncached", &Mixed);
        RegisterWorkload("cached", &One);
        RegisterWorkload("flat", &Short);
        RegisterWorkload("vincenty", &Long);
    }, true);
}

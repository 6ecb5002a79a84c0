// pz::Math<T>::FastInvSqrt beside 1 / std::sqrt on the same array of inputs (float and double),
// over magnitudes from 1e-6 to 1e6. Each run computes the whole array; "call" is the time of one
// element. The summary at the end gives the ratio pz/std of each pair.
#include "support/BenchMain.h"
#include <Platform/Math/Math.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kCount = 4096;

template <class T> std::vector<T> Inputs()
{
    std::vector<T> in(kCount);
    // A geometric sweep, so every exponent range of the first guess is met.
    const double step = std::pow(1e12, 1.0 / double(kCount - 1));
    double x = 1e-6;
    for (std::size_t i = 0; i < kCount; ++i, x *= step)
        in[i] = static_cast<T>(x);
    return in;
}

template <class T> struct Peer {
    static T Run(T x) { return T(1) / std::sqrt(x); }
};
template <class T> struct Ours {
    static T Run(T x) { return pz::Math<T>::FastInvSqrt(x); }
};

template <class T, class F> void InvSqrt(benchmark::State& state)
{
    const std::vector<T> in = Inputs<T>();
    std::vector<T> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i)
            out[i] = F::Run(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["call"] =
        benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "pz", [] {
        benchmark::RegisterBenchmark("invsqrt/float/std/", &InvSqrt<float, Peer<float>>);
        benchmark::RegisterBenchmark("invsqrt/float/pz/", &InvSqrt<float, Ours<float>>);
        benchmark::RegisterBenchmark("invsqrt/double/std/", &InvSqrt<double, Peer<double>>);
        benchmark::RegisterBenchmark("invsqrt/double/pz/", &InvSqrt<double, Ours<double>>);
    });
}

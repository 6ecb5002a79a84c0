// pz::sort beside its unbounded form as it was ("old") and std::sort ("std") on the same data:
// 10^3, 10^5 and 10^7 ints, doubles and 32-byte records, random and nearly sorted (1% of the
// elements swapped with others anywhere). Only the sort is timed; each iteration sorts a fresh
// copy of the input. The summary gives pz/std and pz/old.
#include "support/BenchMain.h"
#include "support/UnguardedIntroSort.h"
#include <Platform/STL/stl_algo.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Record {
    std::int64_t key;
    std::int64_t payload[3];
    bool operator<(const Record& o) const { return key < o.key; }
};
static_assert(sizeof(Record) == 32, "a 32-byte record");

template <class T> T Make(std::mt19937_64& rng);
template <> int Make<int>(std::mt19937_64& rng) { return static_cast<int>(rng()); }
template <> double Make<double>(std::mt19937_64& rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }
template <> Record Make<Record>(std::mt19937_64& rng)
{
    const std::int64_t k = static_cast<std::int64_t>(rng() >> 1);
    return {k, {k, ~k, 0}};
}

// Inputs are made once per type, size and shape and kept for the whole run.
template <class T> const std::vector<T>& Input(std::size_t n, bool nearlySorted)
{
    static std::map<std::pair<std::size_t, bool>, std::unique_ptr<std::vector<T>>> made;
    std::unique_ptr<std::vector<T>>& slot = made[{n, nearlySorted}];
    if (!slot) {
        std::mt19937_64 rng(n * 2 + nearlySorted);
        slot.reset(new std::vector<T>(n));
        for (T& x : *slot)
            x = Make<T>(rng);
        if (nearlySorted) {
            std::sort(slot->begin(), slot->end());
            for (std::size_t i = 0; i < n / 100; ++i)
                std::swap((*slot)[rng() % n], (*slot)[rng() % n]);
        }
    }
    return *slot;
}

enum class Impl { Std, Old, Pz };

template <class T, Impl impl> void Sort(benchmark::State& state)
{
    const std::vector<T>& in = Input<T>(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<T> v(in.size());
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), v.begin());
        const auto start = std::chrono::steady_clock::now();
        if (impl == Impl::Std)
            std::sort(v.begin(), v.end());
        else if (impl == Impl::Old)
            qortest::unguarded_sort::sort(v.data(), v.data() + v.size());
        else
            pz::sort(v.data(), v.data() + v.size());
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(v.data());
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

template <class T> void RegisterType(const char* type)
{
    for (long n : {1000L, 100000L, 10000000L})
        for (int nearly : {0, 1}) {
            const std::string detail = std::string(type) + "/" + (n == 1000 ? "1e3" : n == 100000 ? "1e5" : "1e7") +
                                       (nearly ? "/nearly-sorted" : "/random");
            benchmark::RegisterBenchmark(("sort/std/" + detail).c_str(), &Sort<T, Impl::Std>)->Args({n, nearly})->UseManualTime();
            benchmark::RegisterBenchmark(("sort/old/" + detail).c_str(), &Sort<T, Impl::Old>)->Args({n, nearly})->UseManualTime();
            benchmark::RegisterBenchmark(("sort/pz/" + detail).c_str(), &Sort<T, Impl::Pz>)->Args({n, nearly})->UseManualTime();
        }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std,old", "pz", [] {
        RegisterType<int>("int");
        RegisterType<double>("double");
        RegisterType<Record>("record32");
    });
}

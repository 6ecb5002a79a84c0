// pz::vector and pz::deque beside std::vector and std::deque on the same data: append, indexed
// read, iteration and a middle insert (with the erase that undoes it) at 10^3, 10^5 and 10^6
// elements. The summary at the end gives the ratio pz/std of each pair.
#include "support/BenchMain.h"
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using Value = int;

template <class C> C Filled(std::size_t n)
{
    C c;
    for (std::size_t i = 0; i < n; ++i)
        c.push_back(static_cast<Value>(i));
    return c;
}

template <class C> void Append(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        C c;
        for (std::size_t i = 0; i < n; ++i)
            c.push_back(static_cast<Value>(i));
        benchmark::DoNotOptimize(&c[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

template <class C> void IndexedRead(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    C c = Filled<C>(n);
    for (auto _ : state) {
        long sum = 0;
        // A stride that is coprime with n visits every element out of order.
        for (std::size_t i = 0, j = 0; i < n; ++i, j = (j + 7919) % n)
            sum += c[j];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

template <class C> void Iterate(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    C c = Filled<C>(n);
    for (auto _ : state) {
        long sum = 0;
        for (auto it = c.begin(); it != c.end(); ++it)
            sum += *it;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

template <class C> void MiddleInsert(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    C c = Filled<C>(n);
    for (auto _ : state) {
        auto at = c.insert(c.begin() + static_cast<std::ptrdiff_t>(n / 2), Value(42));
        c.erase(at);
        benchmark::DoNotOptimize(&c[0]);
    }
}

template <class C> void RegisterFour(const std::string& name)
{
    for (int64_t n : {1000, 100000, 1000000}) {
        benchmark::RegisterBenchmark(("append/" + name + "/").c_str(), &Append<C>)->Arg(n);
        benchmark::RegisterBenchmark(("read/" + name + "/").c_str(), &IndexedRead<C>)->Arg(n);
        benchmark::RegisterBenchmark(("iterate/" + name + "/").c_str(), &Iterate<C>)->Arg(n);
        benchmark::RegisterBenchmark(("insert/" + name + "/").c_str(), &MiddleInsert<C>)->Arg(n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "pz", [] {
        // Each pair differs only in the container's family ("std" or "pz"), so the reporter can
        // match them; vectors and deques are told apart by the first word.
        RegisterFour<std::vector<Value>>("vector/std");
        RegisterFour<pz::vector<Value>>("vector/pz");
        RegisterFour<std::deque<Value>>("deque/std");
        RegisterFour<pz::deque<Value>>("deque/pz");
    });
}

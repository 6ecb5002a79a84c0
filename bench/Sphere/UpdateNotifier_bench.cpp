// The change notice of one camera step (type 0, value 0, no detail) fanned out to 1, 8 and 64
// listeners, beside a loop over a std::vector of std::function of the same size. Both sides do the
// same work per listener: add the value and the detail into the listener's own counter. Ours also
// pays for the type's list lookup and for keeping track of the notice in progress, so that
// listeners may unregister inside it.
#include "support/BenchMain.h"
#include <Sphere/UpdateNotifier.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Counter : UpdateListener {
    void StateChanged(Type type, unsigned long value, long detail) override
    {
        sum += static_cast<unsigned long>(type) + value + static_cast<unsigned long>(detail);
    }
    unsigned long sum = 0;
};

void NotifierBench(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Counter>> listeners;
    UpdateNotifier notifier;
    for (int i = 0; i < n; ++i) {
        listeners.emplace_back(new Counter);
        notifier.RegisterUpdateListener(listeners.back().get(), UpdateListener::eUpdateScene);
    }
    for (auto _ : state)
        notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    benchmark::DoNotOptimize(listeners.front()->sum);
    state.SetItemsProcessed(state.iterations() * n);
}

void FunctionsBench(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<unsigned long> sums(n, 0);
    std::vector<std::function<void(int, unsigned long, long)>> listeners;
    for (int i = 0; i < n; ++i) {
        unsigned long* sum = &sums[i];
        listeners.emplace_back([sum](int type, unsigned long value, long detail) {
            *sum += static_cast<unsigned long>(type) + value + static_cast<unsigned long>(detail);
        });
    }
    for (auto _ : state) {
        for (const auto& listener : listeners)
            listener(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sums.front());
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std_function", "pz", [] {
        for (int n : {1, 8, 64}) {
            benchmark::RegisterBenchmark("camera_step_notice/std_function/fan_out", FunctionsBench)->Arg(n);
            benchmark::RegisterBenchmark("camera_step_notice/pz/fan_out", NotifierBench)->Arg(n);
        }
    }, true);
}

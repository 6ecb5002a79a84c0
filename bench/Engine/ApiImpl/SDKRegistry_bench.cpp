// An on-demand member of the SDK registry (GetDebug) in ns per call on 1 and 8 threads, against a
// lazy member made through std::call_once.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <benchmark/benchmark.h>
#include <memory>
#include <mutex>

namespace {

sdk_internal::TCollection* g_Registry = nullptr;

struct TCallOnceHolder {
    std::once_flag once;
    std::unique_ptr<qorImpl::CDebug> debug;
    qorImpl::CDebug* Get()
    {
        std::call_once(once, [this] { debug.reset(new qorImpl::CDebug()); });
        return debug.get();
    }
};
TCallOnceHolder* g_Holder = nullptr;

void Setup(const benchmark::State&)
{
    g_Registry = new sdk_internal::TCollection();
    sdk_internal::TCollection::Set(g_Registry);
    g_Holder = new TCallOnceHolder();
}

void Teardown(const benchmark::State&)
{
    sdk_internal::TCollection::Set(nullptr);
    delete g_Registry;
    g_Registry = nullptr;
    delete g_Holder;
    g_Holder = nullptr;
}

void DebugCallOnce(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Holder->Get());
}

void DebugOurs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qorImpl::SDK::GetDebug());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "qor", [] {
        benchmark::RegisterBenchmark("debug/std", &DebugCallOnce)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
        benchmark::RegisterBenchmark("debug/qor", &DebugOurs)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
    });
}

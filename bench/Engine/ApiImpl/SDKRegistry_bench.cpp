// An on-demand member of the SDK registry (GetDebug) in ns per call on 1 and 8 threads, against a
// lazy member made through std::call_once; and the SDK object's feature lookup (Feature(20091130))
// against a std::unordered_map of the same keys and getters.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <API/Debug.h>
#include <API/LocalizationManager.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>

#include <benchmark/benchmark.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

sdk_internal::TCollection* g_Registry = nullptr;

struct TCallOnceHolder {
    std::once_flag once;
    std::unique_ptr<qorImpl::CDebug> debug;
    qorImpl::CDebug* Get()
    {
        // Concurrent first callers wait here until one of them has built the object, so the read
        // of debug below sees it. If the constructor throws, the flag stays unset and the next
        // call tries again.
        std::call_once(once, [this] { debug.reset(new qorImpl::CDebug()); });
        return debug.get();
    }
};
TCallOnceHolder* g_Holder = nullptr;

qor::ISdk* g_Sdk = nullptr;
using TGetter = void* (*)();
std::unordered_map<int, TGetter>* g_Features = nullptr;

// Cast to the interface before the pointer becomes void*: the address of a base can differ from
// that of the whole object, and void* keeps no type to correct it later.
void* BenchDebug() { return static_cast<qor::IDebug*>(qorImpl::SDK::GetDebug()); }
void* BenchLocalization() { return qorImpl::SDK::GetLocalization(); }
void* BenchSpeechLocalization() { return qorImpl::SDK::GetTTSLocalization(); }
void* BenchNone() { return nullptr; }

// Runs before the threads of each run start, so every run gets an unused once_flag and a new
// registry. The first Get of a DebugCallOnce run therefore pays for the construction inside the
// timed loop, and later calls only read.
void Setup(const benchmark::State&)
{
    g_Registry = new sdk_internal::TCollection();
    sdk_internal::TCollection::Set(g_Registry);
    g_Holder = new TCallOnceHolder();
    g_Sdk = new qorImpl::CSdk();
    g_Features = new std::unordered_map<int, TGetter>{{20091130, &BenchDebug}, {20091215, &BenchNone},
                                                      {20100222, &BenchLocalization}, {20100721, &BenchNone},
                                                      {20201202, &BenchSpeechLocalization}, {20210205, &BenchNone}};
}

void Teardown(const benchmark::State&)
{
    // Taken out before it is deleted, so the installed pointer does not refer to freed memory.
    sdk_internal::TCollection::Set(nullptr);
    delete g_Registry;
    g_Registry = nullptr;
    delete g_Holder;
    g_Holder = nullptr;
    delete g_Sdk;
    g_Sdk = nullptr;
    delete g_Features;
    g_Features = nullptr;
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

void FeatureUnorderedMap(benchmark::State& state)
{
    for (auto _ : state) {
        const auto found = g_Features->find(20091130);
        // A hit costs the find, the comparison with end() and an indirect call. Key 20091130 leads
        // to BenchDebug, so a GetDebug call is part of the time.
        benchmark::DoNotOptimize(found != g_Features->end() ? found->second() : nullptr);
    }
}

void FeatureOurs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Sdk->Feature(20091130));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "qor", [] {
        // Threads(1) and Threads(8) make two separate runs, each with its own Setup and Teardown;
        // the eight threads share one g_Holder.
        benchmark::RegisterBenchmark("debug/std", &DebugCallOnce)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
        benchmark::RegisterBenchmark("debug/qor", &DebugOurs)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
        benchmark::RegisterBenchmark("feature/std", &FeatureUnorderedMap)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
        benchmark::RegisterBenchmark("feature/qor", &FeatureOurs)->Setup(Setup)->Teardown(Teardown)->Threads(1)->Threads(8)->UseRealTime();
    });
}

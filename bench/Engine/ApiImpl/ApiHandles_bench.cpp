// Copying and dropping a handle on one shared object, from 1 and 8 threads at once: the API's
// intrusive count (qor::String) against std::shared_ptr. Items are copy-and-destroy pairs.
#include "support/BenchMain.h"
#include <API/String.h>

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

qor::String* g_SharedHandle = nullptr;
std::shared_ptr<std::u16string>* g_SharedPeer = nullptr;

void CopyHandle(benchmark::State& state)
{
    const qor::String& source = *g_SharedHandle;
    for (auto _ : state) {
        qor::String copy(source);
        benchmark::DoNotOptimize(copy.getConst());
    }
    state.SetItemsProcessed(state.iterations());
}

void CopySharedPtr(benchmark::State& state)
{
    const std::shared_ptr<std::u16string>& source = *g_SharedPeer;
    for (auto _ : state) {
        std::shared_ptr<std::u16string> copy(source);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "shared_ptr", "handle", [] {
        // Without an SDK the handle holds the standalone string; copying costs the same count.
        g_SharedHandle = new qor::String(u"shared");
        g_SharedPeer = new std::shared_ptr<std::u16string>(std::make_shared<std::u16string>(u"shared"));
        benchmark::RegisterBenchmark("copy_destroy/shared_ptr", &CopySharedPtr)->Threads(1)->Threads(8)->UseRealTime();
        benchmark::RegisterBenchmark("copy_destroy/handle", &CopyHandle)->Threads(1)->Threads(8)->UseRealTime();
    });
}

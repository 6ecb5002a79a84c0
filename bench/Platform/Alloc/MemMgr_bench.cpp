// The platform heap against the C heap it wraps, on small blocks: alloc+free pairs and batches,
// on 1 and 8 threads. Each MemMgr run is registered right after its malloc peer; a summary at
// the end gives the ratio of their wall-clock times per iteration.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct CHeap {
    static constexpr const char* kName = "malloc";
    static void* Alloc(unsigned long n) { return std::malloc(n); }
    static void Free(void* p) { std::free(p); }
};

pz::MemMgr* g_pMem = nullptr;

struct PlatformHeap {
    static constexpr const char* kName = "MemMgr";
    static void* Alloc(unsigned long n) { return g_pMem->Malloc(n); }
    static void Free(void* p) { g_pMem->Free(p); }
};

// One block of state.range(0) bytes taken and given back per iteration.
template <class Heap> void Pair(benchmark::State& state)
{
    const unsigned long n = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        void* p = Heap::Alloc(n);
        // Touch and escape the block so that the pair cannot be folded away.
        static_cast<volatile unsigned char*>(p)[0] = 1;
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// state.range(0) blocks of mixed sizes 16..256 held at once, then released in the same order.
template <class Heap> void Batch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<void*> blocks(count);
    std::vector<unsigned long> sizes(count);
    for (int i = 0; i < count; ++i)
        sizes[i] = 16 + (static_cast<unsigned long>(i) * 37 + state.thread_index() * 11) % 241;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            blocks[i] = Heap::Alloc(sizes[i]);
            static_cast<volatile unsigned char*>(blocks[i])[0] = 1;
        }
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < count; ++i)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

template <class Heap> void RegisterPeer(const char* workload, void (*fn)(benchmark::State&), long arg)
{
    benchmark::RegisterBenchmark((std::string(workload) + "/" + Heap::kName).c_str(), fn)
        ->Arg(arg)
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime();
}

void RegisterAll()
{
    for (long size : {16L, 64L, 256L}) {
        RegisterPeer<CHeap>("pair", &Pair<CHeap>, size);
        RegisterPeer<PlatformHeap>("pair", &Pair<PlatformHeap>, size);
    }
    for (long count : {64L, 1024L}) {
        RegisterPeer<CHeap>("batch", &Batch<CHeap>, count);
        RegisterPeer<PlatformHeap>("batch", &Batch<PlatformHeap>, count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, CHeap::kName, PlatformHeap::kName, [] {
        g_pMem = pz::MemMgr::Instance();
        RegisterAll();
    });
}

// The graph search's two containers on 10^6 random directed link ids:
// - FindCreate/miss/<side>: every id created in an empty store (ours: one table sized for them at
//   load 0.7; the peer: std::unordered_map::try_emplace, buckets reserved for them beforehand);
// - FindCreate/hit/<side>: every id asked again, in another random order, of the filled store;
// - Queue/pushpop/<side>: every id queued with a random key, then all popped (ours: the search
//   queue; the peer: Boost.Graph's d_ary_heap_indirect, arity 4 as its Dijkstra uses, over the
//   entries' indices with their keys and heap positions in arrays), each in a queue that kept its
//   memory from the round before; pushpop_cold: each in a new queue, ours growing by 1000 entries
//   at a time past 1000 (resized in place by the heap where it can) where the peer's vector
//   doubles.
// Times are per 10^6 operations; the closing table gives ours / peer.
#include "support/BenchMain.h"

#include <Routing/Dijkstra/RutHashTable.h>
#include <Routing/Dijkstra/RutPriorityQueue.h>

#include <boost/graph/detail/d_ary_heap.hpp>
#include <boost/property_map/property_map.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32 kCount = 1000000;

struct TKeys {
    std::vector<SEdgeDirID> ids;
    std::vector<uint32> hitOrder;   // indices into ids, shuffled
    std::vector<uint32> keys;       // queue keys
    TKeys()
    {
        std::mt19937_64 random(282);
        std::unordered_map<uint64, bool> seen;
        while (ids.size() < kCount) {
            const uint64 r = random();
            SEdgeDirID id{uint32(r >> 32) | 0x80000000u, uint32(r) == 0xFFFFFFFFu ? 0u : uint32(r)};
            if (seen.try_emplace((uint64(id.m_tileId) << 32) | id.m_linkDir, true).second)
                ids.push_back(id);
        }
        for (uint32 i = 0; i < kCount; ++i)
            hitOrder.push_back(i);
        std::shuffle(hitOrder.begin(), hitOrder.end(), random);
        std::uniform_int_distribution<uint32> keyOf(0, kMaxSearchCost);
        for (uint32 i = 0; i < kCount; ++i)
            keys.push_back(keyOf(random));
    }
};

const TKeys& Keys()
{
    static const TKeys keys;
    return keys;
}

uint64 Word(const SEdgeDirID& id) { return (uint64(id.m_tileId) << 32) | id.m_linkDir; }

// What a settled edge holds beside its id.
struct TPeerEdge {
    SSetlEdge* m_prev;
    uint32 m_flags;
};

bool PrepareOurs(CRutHashTable& table)
{
    table.m_tableCount = 0;
    // The first table takes half the base count: all the ids, at the search's load factor.
    table.m_initSize = 2 * kCount + 2;
    table.m_loadFactor = 0.7;
    return table.MoveToNextHT();
}

void FillOurs(CRutHashTable& table)
{
    for (const SEdgeDirID& id : Keys().ids) {
        bool found = false;
        benchmark::DoNotOptimize(table.FindCreate(id, found));
    }
}

void MissOurs(benchmark::State& state)
{
    const TKeys& keys = Keys();
    auto table = std::make_unique<CRutHashTable>();
    for (auto _ : state) {
        state.PauseTiming();
        if (!PrepareOurs(*table)) {
            state.SkipWithError("table refused");
            break;
        }
        state.ResumeTiming();
        for (const SEdgeDirID& id : keys.ids) {
            bool found = false;
            SSetlEdge* e = table->FindCreate(id, found);
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void MissPeer(benchmark::State& state)
{
    const TKeys& keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<std::unordered_map<uint64, TPeerEdge>>();
        map->reserve(kCount);
        state.ResumeTiming();
        for (const SEdgeDirID& id : keys.ids)
            benchmark::DoNotOptimize(&map->try_emplace(Word(id), TPeerEdge{nullptr, 0}).first->second);
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void HitOurs(benchmark::State& state)
{
    const TKeys& keys = Keys();
    auto table = std::make_unique<CRutHashTable>();
    if (!PrepareOurs(*table)) {
        state.SkipWithError("table refused");
        return;
    }
    FillOurs(*table);
    for (auto _ : state) {
        for (uint32 i : keys.hitOrder) {
            bool found = false;
            SSetlEdge* e = table->FindCreate(keys.ids[i], found);
            benchmark::DoNotOptimize(e);
        }
    }
    if (table->m_tableCount != 1)
        state.SkipWithError("a second table opened");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void HitPeer(benchmark::State& state)
{
    const TKeys& keys = Keys();
    std::unordered_map<uint64, TPeerEdge> map;
    map.reserve(kCount);
    for (const SEdgeDirID& id : keys.ids)
        map.try_emplace(Word(id), TPeerEdge{nullptr, 0});
    for (auto _ : state) {
        for (uint32 i : keys.hitOrder)
            benchmark::DoNotOptimize(&map.try_emplace(Word(keys.ids[i]), TPeerEdge{nullptr, 0}).first->second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// Cold: a new queue that grows as it fills (by 1000 entries at a time once it holds 1000);
// warm: the queue of an earlier round, whose memory it keeps, as a search keeps it.
void QueueOurs(benchmark::State& state, bool warm)
{
    const TKeys& keys = Keys();
    auto queue = std::make_unique<CRutPriorityQueue>();
    auto round = [&] {
        for (uint32 i = 0; i < kCount; ++i) {
            SQueuedEdge* e = queue->InsertNewSegment(keys.keys[i]);
            e->m_cost = keys.keys[i];
            e->m_id = keys.ids[i];
        }
        SQueuedEdge top;
        while (queue->Pop(top))
            benchmark::DoNotOptimize(top.m_id);
    };
    if (warm)
        round();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            queue = std::make_unique<CRutPriorityQueue>();
            state.ResumeTiming();
        }
        round();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void QueuePeer(benchmark::State& state, bool warm)
{
    const TKeys& keys = Keys();
    using IndexMap = boost::iterator_property_map<std::size_t*, boost::identity_property_map>;
    using KeyMap = boost::iterator_property_map<const uint32*, boost::identity_property_map>;
    using Heap = boost::d_ary_heap_indirect<std::size_t, 4, IndexMap, KeyMap>;
    std::vector<std::size_t> positions(kCount);
    IndexMap indexInHeap(positions.data());
    KeyMap keyOf(keys.keys.data());
    auto heap = std::make_unique<Heap>(keyOf, indexInHeap);
    auto round = [&] {
        for (std::size_t i = 0; i < kCount; ++i)
            heap->push(i);
        while (!heap->empty()) {
            benchmark::DoNotOptimize(keys.ids[heap->top()]);
            heap->pop();
        }
    };
    if (warm)
        round();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            heap = std::make_unique<Heap>(keyOf, indexInHeap);
            state.ResumeTiming();
        }
        round();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std,boost", "routing", [] {
        Keys();
        benchmark::RegisterBenchmark("FindCreate/miss/std", &MissPeer)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FindCreate/miss/routing", &MissOurs)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FindCreate/hit/std", &HitPeer)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FindCreate/hit/routing", &HitOurs)->Unit(benchmark::kMillisecond);
        for (bool warm : {true, false}) {
            const std::string kind = warm ? "Queue/pushpop/" : "Queue/pushpop_cold/";
            benchmark::RegisterBenchmark((kind + "boost").c_str(), &QueuePeer, warm)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((kind + "routing").c_str(), &QueueOurs, warm)->Unit(benchmark::kMillisecond);
        }
    });
}

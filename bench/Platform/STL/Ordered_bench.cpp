// pz::map, the foundation's sorts and pz::shash_map beside std::map, std::sort and
// std::unordered_map on the same 10^5 integer keys: insert, find, erase and iteration of the
// map, sorting random data, and insert plus find in the hash tables. The summary at the end
// gives the ratio pz/std of each pair.
#include "support/BenchMain.h"
#include <Platform/STL/map.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_hash_map.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Number of keys drawn, not of distinct keys: the draws are not checked for repeats, so a map may
// end with slightly fewer entries.
constexpr int kCount = 100000;

const std::vector<unsigned>& Keys()
{
    // Built on the first call and kept, so each case works on the same keys in the same order. The
    // fixed seed repeats them from run to run.
    static const std::vector<unsigned> keys = [] {
        std::vector<unsigned> k(kCount);
        std::mt19937 gen(47);
        // The shift drops one of the 32 random bits, which leaves keys from 0 to 2147483647.
        for (unsigned& v : k)
            v = gen() >> 1; // below the hash table's free-slot marker
        return k;
    }();
    return keys;
}

// Goes through insert with a value_type, a form both map families accept, so one template serves
// both. The value equals the key.
template <class M> void Insert(M& m, unsigned k) { m.insert(typename M::value_type(k, k)); }

template <class M> void MapInsert(benchmark::State& state)
{
    for (auto _ : state) {
        // The map lives inside the loop, so its destruction, node by node, is timed along with the
        // inserts.
        M m;
        for (unsigned k : Keys())
            Insert(m, k);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class M> M Filled()
{
    M m;
    for (unsigned k : Keys())
        Insert(m, k);
    return m;
}

template <class M> void MapFind(benchmark::State& state)
{
    M m = Filled<M>();
    for (auto _ : state) {
        long hits = 0;
        // Adding up the hits gives the lookups a result that is used, so the compiler cannot drop
        // them.
        for (unsigned k : Keys())
            hits += m.find(k) != m.end();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class M> void MapErase(benchmark::State& state)
{
    for (auto _ : state) {
        // Erasing empties the map, so each iteration needs a full one again; the refill is kept
        // off the clock. Keys leave in the order they came, which is random with respect to their
        // sorted order.
        state.PauseTiming();
        M m = Filled<M>();
        state.ResumeTiming();
        for (unsigned k : Keys())
            m.erase(k);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class M> void MapIterate(benchmark::State& state)
{
    M m = Filled<M>();
    for (auto _ : state) {
        unsigned long sum = 0;
        for (auto it = m.begin(); it != m.end(); ++it)
            sum += it->second;
        benchmark::DoNotOptimize(sum);
    }
    // Counts the entries really visited: repeated keys share one entry, so size() may be below
    // kCount.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.size()));
}

void SortStd(benchmark::State& state)
{
    std::vector<unsigned> v;
    for (auto _ : state) {
        // Sorting works in place, so the unsorted keys must be copied back each time. The copy is
        // timed here and in SortPz alike; v outlives the iterations, so its storage is reused
        // after the first.
        v = Keys();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void SortPz(benchmark::State& state)
{
    std::vector<unsigned> v;
    for (auto _ : state) {
        v = Keys();
        // Takes plain pointers to the first element and one past the last.
        pz::sort(v.data(), v.data() + v.size());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void HashStd(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_map<unsigned, unsigned> m;
        // Reserving up front keeps rehashing out of the inserts, to match the resize in HashPz.
        m.reserve(kCount);
        for (unsigned k : Keys())
            m[k] = k;
        long hits = 0;
        for (unsigned k : Keys())
            hits += m.find(k) != m.end();
        benchmark::DoNotOptimize(hits);
    }
    // Each key counts twice, once for the insert and once for the find.
    state.SetItemsProcessed(state.iterations() * kCount * 2);
}

void HashPz(benchmark::State& state)
{
    for (auto _ : state) {
        // 100000 / 0.8 gives a size of 125000.
        pz::shash_map<unsigned, unsigned> m;
        // Room for every key at the table's load factor.
        m.resize(static_cast<std::size_t>(kCount / 0.8));
        for (unsigned k : Keys()) {
            // Set to null for each key, so the test below sees only what this call stored in it.
            // The value is written through the slot, and only when there is one.
            pz::_shash_map_element<unsigned, unsigned>* slot = nullptr;
            m._search_insert(k, slot);
            if (slot)
                slot->second = k;
        }
        long hits = 0;
        for (unsigned k : Keys())
            hits += m.find(k) != m.end();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount * 2);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "pz", [] {
        using StdMap = std::map<unsigned, unsigned>;
        using PzMap = pz::map<unsigned, unsigned>;
        // The two names of a pair differ only in the middle part, std or pz, the families named in
        // the call above. The size is fixed by kCount, so no Arg is passed.
        benchmark::RegisterBenchmark("map-insert/std/1e5", &MapInsert<StdMap>);
        benchmark::RegisterBenchmark("map-insert/pz/1e5", &MapInsert<PzMap>);
        benchmark::RegisterBenchmark("map-find/std/1e5", &MapFind<StdMap>);
        benchmark::RegisterBenchmark("map-find/pz/1e5", &MapFind<PzMap>);
        benchmark::RegisterBenchmark("map-erase/std/1e5", &MapErase<StdMap>);
        benchmark::RegisterBenchmark("map-erase/pz/1e5", &MapErase<PzMap>);
        benchmark::RegisterBenchmark("map-iterate/std/1e5", &MapIterate<StdMap>);
        benchmark::RegisterBenchmark("map-iterate/pz/1e5", &MapIterate<PzMap>);
        benchmark::RegisterBenchmark("sort/std/1e5", &SortStd);
        benchmark::RegisterBenchmark("sort/pz/1e5", &SortPz);
        benchmark::RegisterBenchmark("hash-insert-find/std/1e5", &HashStd);
        benchmark::RegisterBenchmark("hash-insert-find/pz/1e5", &HashPz);
    });
}

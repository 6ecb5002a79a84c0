// SQLite's memory methods: the tracker in pool mode (free lists of 32-byte classes under one
// lock, counted in the platform total) against SQLite's own methods, which the tracker saved
// when it was installed (the C heap with an 8-byte size header). Workloads after SQLite's own
// pattern of requests:
//   churn/<live>: a window of live blocks, each request replacing a random one; sizes from 8 to
//                 4096 bytes weighted to the small (most of SQLite's requests are under 256)
//   large:        blocks of 4097 to 65536 bytes, past the classes, straight to the C heap
//   resize:       a block grown in steps of 128 bytes up to 4 KiB and released
// The churn also runs on 4 threads at once. Called straight, as here, the methods meet each other
// on the tracker's one lock; inside SQLite every call comes through its allocator entry, which
// serializes them under SQLite's own memory mutex (memory statistics are on by default). So also:
//   sql/<threads>: SQLite itself at work, each thread on a connection of its own (an in-memory
//                  database, a table, 2000 rows inserted, queried and dropped), with the tracker
//                  in pool mode against the tracker in its default mode, which hands each request
//                  to SQLite's own methods and only counts it. The mode is switched between runs,
//                  while SQLite holds no block.
#include <Platform/SQL/SQLMemAllocTracker.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct PMethods {
    void* (*xMalloc)(int);
    void (*xFree)(void*);
    void* (*xRealloc)(void*, int);
};

void* TrackerMalloc(int n) { return pz::_SqlAlloc.Malloc(n); }
void TrackerFree(void* p) { pz::_SqlAlloc.Free(p); }
void* TrackerRealloc(void* p, int n) { return pz::_SqlAlloc.Realloc(p, n); }

PMethods Methods(bool ours)
{
    if (ours)
        return {&TrackerMalloc, &TrackerFree, &TrackerRealloc};
    const sqlite3_mem_methods& d = pz::_SqlAlloc.GetDefaultMethods();
    return {d.xMalloc, d.xFree, d.xRealloc};
}

std::vector<int> Sizes(int count, int lo, int hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int& s : sizes) {
        // Log-uniform: as many requests of 8..64 bytes as of 512..4096.
        std::uniform_real_distribution<double> e(std::log(static_cast<double>(lo)), std::log(static_cast<double>(hi)));
        s = static_cast<int>(std::exp(e(rng)));
    }
    return sizes;
}

void Churn(benchmark::State& state, bool ours)
{
    const PMethods m = Methods(ours);
    const int live = static_cast<int>(state.range(0));
    const std::vector<int> sizes = Sizes(1 << 16, 8, 4096, 11 + static_cast<unsigned>(state.thread_index()));
    std::vector<void*> blocks(static_cast<size_t>(live), nullptr);
    std::mt19937 rng(5 + static_cast<unsigned>(state.thread_index()));
    size_t k = 0;
    for (auto _ : state) {
        void*& slot = blocks[rng() % static_cast<unsigned>(live)];
        if (slot)
            m.xFree(slot);
        slot = m.xMalloc(sizes[k++ & 0xffff]);
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : blocks)
        if (p)
            m.xFree(p);
    state.SetItemsProcessed(state.iterations());
}

void Large(benchmark::State& state, bool ours)
{
    const PMethods m = Methods(ours);
    const std::vector<int> sizes = Sizes(1 << 12, 4097, 65536, 3);
    size_t k = 0;
    for (auto _ : state) {
        void* p = m.xMalloc(sizes[k++ & 0xfff]);
        benchmark::DoNotOptimize(p);
        m.xFree(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void Resize(benchmark::State& state, bool ours)
{
    const PMethods m = Methods(ours);
    for (auto _ : state) {
        void* p = m.xMalloc(128);
        for (int n = 256; n <= 4096 && p; n += 128)
            p = m.xRealloc(p, n);
        benchmark::DoNotOptimize(p);
        m.xFree(p);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void SqlWork(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* ins = nullptr;
        bool ok = sqlite3_open(":memory:", &db) == SQLITE_OK &&
                  sqlite3_exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT); BEGIN;", nullptr, nullptr, nullptr) ==
                      SQLITE_OK &&
                  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, printf('value %d', ?1));", -1, &ins, nullptr) == SQLITE_OK;
        for (int i = 0; i < 2000 && ok; ++i) {
            sqlite3_bind_int(ins, 1, i * 7919 % 2000);
            ok = sqlite3_step(ins) == SQLITE_DONE;
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ok = ok && sqlite3_exec(db, "COMMIT; SELECT v, count(*) FROM t GROUP BY v ORDER BY v DESC; DROP TABLE t;", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) {
            state.SkipWithError("sql");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void PoolOn(const benchmark::State&)
{
    if (!pz::_SqlAlloc.SetPoolMode(true))
        std::fprintf(stderr, "pool mode refused: %lu blocks out\n", static_cast<unsigned long>(pz::_SqlAlloc.GetBlocksOut()));
}

void PoolOff(const benchmark::State&)
{
    if (!pz::_SqlAlloc.SetPoolMode(false))
        std::fprintf(stderr, "default mode refused: %lu blocks out\n", static_cast<unsigned long>(pz::_SqlAlloc.GetBlocksOut()));
}

void RegisterAll()
{
    if (!pz::_SqlAlloc.IsPoolMode() || !pz::_SqlAlloc.GetDefaultMethods().xMalloc) {
        std::fprintf(stderr, "the tracker is not installed in pool mode\n");
        return;
    }
    for (bool ours : {false, true}) {
        const std::string side = ours ? "/pz" : "/sqlite";
        for (int live : {64, 4096})
            benchmark::RegisterBenchmark(("churn" + side).c_str(), Churn, ours)->Arg(live);
        benchmark::RegisterBenchmark(("churn" + side).c_str(), Churn, ours)->Arg(4096)->Threads(4)->UseRealTime();
        benchmark::RegisterBenchmark(("large" + side + "/").c_str(), Large, ours);
        benchmark::RegisterBenchmark(("resize" + side + "/").c_str(), Resize, ours);
    }
    for (bool ours : {false, true})
        for (int threads : {1, 4})
            benchmark::RegisterBenchmark((std::string("sql") + (ours ? "/pz/" : "/sqlite/")).c_str(), SqlWork)
                ->Threads(threads)
                ->UseRealTime()
                ->Setup(ours ? PoolOn : PoolOff)
                ->Teardown(PoolOn);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "pz", RegisterAll, true);
}

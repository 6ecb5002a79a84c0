// Put and get of 10 KB tiles, each stored as the tiles service's record (id, 32-byte hash,
// payload), through the persistent online cache (generic tiles cache, 10,240-byte pages) and the
// volatile one (streams file, 10,240-byte chunks), on 1 and 4 threads, against LMDB holding the
// same records (one write transaction per put without sync, one read transaction per get, the
// record copied out). The caches' get also decodes the record down to its payload. 256 tiles;
// real time per operation.
#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"
#include "support/BenchMain.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/TileStamps.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FakeDataProviderSdk.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using qttools::TTileIdOps64;

constexpr int kTiles = 256;
// A payload of 10,000 bytes and a hash of 32 leave 208 bytes of a page for the id and the rest of
// the record.
constexpr uint32 kPage = 10240;
constexpr uint32 kStamp = 1700000000;

// Lays the tiles out as a block of 64 by 4 on level 8, so indexes 0 to 255 give distinct pairs: i
// = 130 gives 2 and 2.
uint64 TileId(int i) { return TTileIdOps64::BuildID64(static_cast<uint32>(i % 64), static_cast<uint32>(i / 64), 8); }

const std::vector<std::string>& Records()
{
    // Built once, on the first call; other threads calling meanwhile wait for it. Tile 27 gets a
    // hash of 32 letters b and a payload of bytes of value 27.
    static const std::vector<std::string> records = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kTiles; ++i)
            out.push_back(payloadwriter::WriteTileRecord(TileId(i), std::string(32, char('a' + i % 26)),
                                                         std::string(10000, char(i))));
        return out;
    }();
    return records;
}

pz::BinMem Stream(const std::string& bytes)
{
    // The records are static and never change after they are built, so this pointer stays valid
    // while the benchmarks run.
    return pz::BinMem(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
}

// Filled by Open before a benchmark is registered and emptied by Close. In between, the benchmark
// threads share it and only read its members.
struct TWorld {
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::cache::COnlineCache> persistent;
    pz::shared_ptr<dp::cache::COnlineCache> volatileCache;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
};

TWorld& World()
{
    static TWorld world;
    return world;
}

// Stops at the first step that fails and returns false; what was made by then stays in World for
// Close to release.
bool Open()
{
    TWorld& w = World();
    w.locator = std::make_unique<qortest::ScopedFakeLocator>();
    w.controller = dp::CDataProviderController::Produce();
    auto persistent = pz::make_shared<dp::cache::CPersistentOnlineCache>(3, 1, &TTileIdOps64::GetLevel64,
                                                                         &TTileIdOps64::BuildParentId64);
    if (!persistent || !persistent->Init(&TTileIdOps64::BuildID64, &TTileIdOps64::UnbuildID64, kPage, 2, 17))
        return false;
    // The local keeps the concrete type that Init is called on; World gets the base pointer only
    // once Init has succeeded.
    w.persistent = persistent;
    auto volatileCache = pz::make_shared<dp::cache::CVolatileOnlineCache>(4, 1, 2, &dp::GetLevel_Id32Stamp32,
                                                                          &dp::GetParentId_Id32Stamp32);
    if (!volatileCache || !volatileCache->Init(kPage))
        return false;
    w.volatileCache = volatileCache;
    const std::string lmdb = w.locator->Folder() + "/lmdb";
    std::filesystem::create_directories(lmdb);
    MDB_txn* txn = nullptr;
    // The chain stops at the first error. LMDB needs the reader limit set before the environment
    // is opened, and the commit keeps the dbi handle usable in later transactions. The map of
    // 67,108,864 bytes is far above the roughly 2.6 MB of records.
    if (mdb_env_create(&w.env) != 0 || mdb_env_set_mapsize(w.env, size_t(64) << 20) != 0 ||
        mdb_env_set_maxreaders(w.env, 64) != 0 || mdb_env_open(w.env, lmdb.c_str(), MDB_NOSYNC, 0644) != 0 ||
        mdb_txn_begin(w.env, nullptr, 0, &txn) != 0 || mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &w.dbi) != 0 ||
        mdb_txn_commit(txn) != 0)
        return false;
    return true;
}

void Close()
{
    // The environment goes before the locator, whose folder holds its files, and the caches go
    // before the controller. Each member ends up null, so a second call does nothing.
    TWorld& w = World();
    if (w.env)
        mdb_env_close(w.env);
    w.env = nullptr;
    w.persistent.reset();
    w.volatileCache.reset();
    w.controller.reset();
    w.locator.reset();
}

// The tile a thread takes next: threads walk the tiles from different starts.
int Next(const benchmark::State& state, int& i) { return (i++ * 7 + state.thread_index() * 37) % kTiles; }

void CachePut(benchmark::State& state, dp::cache::COnlineCache& cache)
{
    int i = 0;
    for (auto _ : state) {
        // As 7 and 256 share no factor, 256 steps in a row visit each tile once. On thread 1, i =
        // 3 gives (21 + 37) % 256 = 58. Later rounds store the same ids again.
        const int k = Next(state, i);
        if (!cache.SaveTile(TileId(k), kStamp, Stream(Records()[size_t(k)])))
            return state.SkipWithError("cache put failed");
    }
    // The count is this thread's own; the library adds up the threads.
    state.SetItemsProcessed(state.iterations());
}

void CacheGet(benchmark::State& state, dp::cache::COnlineCache& cache)
{
    int i = 0;
    // One buffer per thread, reused for each get.
    pz::BinMem out;
    for (auto _ : state) {
        if (!cache.GetTile(TileId(Next(state, i)), 0, out, false))
            return state.SkipWithError("cache get failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations());
}

// LMDB allows one write transaction at a time, so with 4 threads the puts queue in mdb_txn_begin.
void LmdbPut(benchmark::State& state)
{
    TWorld& w = World();
    int i = 0;
    for (auto _ : state) {
        const int k = Next(state, i);
        uint64 id = TileId(k);
        const std::string& record = Records()[size_t(k)];
        // MDB_val takes a non-const pointer, hence the local id and the cast below; mdb_put only
        // reads both.
        MDB_val key{sizeof(id), &id};
        MDB_val value{record.size(), const_cast<char*>(record.data())};
        MDB_txn* txn = nullptr;
        if (mdb_txn_begin(w.env, nullptr, 0, &txn) != 0 || mdb_put(txn, w.dbi, &key, &value, 0) != 0 ||
            mdb_txn_commit(txn) != 0)
            return state.SkipWithError("lmdb put failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void LmdbGet(benchmark::State& state)
{
    TWorld& w = World();
    int i = 0;
    std::vector<unsigned char> out;
    for (auto _ : state) {
        uint64 id = TileId(Next(state, i));
        MDB_val key{sizeof(id), &id};
        MDB_val value{0, nullptr};
        MDB_txn* txn = nullptr;
        if (mdb_txn_begin(w.env, nullptr, MDB_RDONLY, &txn) != 0 || mdb_get(txn, w.dbi, &key, &value) != 0) {
            // If the begin failed, txn is still null, which mdb_txn_abort ignores.
            mdb_txn_abort(txn);
            return state.SkipWithError("lmdb get failed");
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(value.mv_data);
        // The value points into LMDB's map and is valid only until the transaction ends, so the
        // copy comes before the abort. The vector keeps its capacity between rounds.
        out.assign(bytes, bytes + value.mv_size);
        benchmark::DoNotOptimize(out.data());
        // A read has nothing to commit; ending it lets writers reuse the pages its snapshot held.
        mdb_txn_abort(txn);
    }
    state.SetItemsProcessed(state.iterations());
}

void RegisterAll()
{
    // On failure no benchmark is registered, so none meets a null cache.
    if (!Open()) {
        std::fprintf(stderr, "stores could not be made\n");
        return;
    }
    const struct {
        const char* name;
        dp::cache::COnlineCache* cache;
    } caches[] = {{"Persistent", World().persistent.get()}, {"Volatile", World().volatileCache.get()}};
    for (const auto& c : caches) {
        // The lambdas run after this function has returned, so they capture the pointer by value,
        // not the loop's c. World keeps the cache alive until Close.
        dp::cache::COnlineCache* cache = c.cache;
        for (int threads : {1, 4}) {
            // A full name is, for example, OnlineCacheStorage/Volatile/Get/cache/4threads. The
            // LMDB pair is registered again under each cache's name, so each cache has its own
            // peer rows.
            const std::string suffix = "/" + std::to_string(threads) + "threads";
            const std::string put = std::string("OnlineCacheStorage/") + c.name + "/Put";
            const std::string get = std::string("OnlineCacheStorage/") + c.name + "/Get";
            // The puts run first: the gets read what they stored.
            benchmark::RegisterBenchmark((put + "/lmdb" + suffix).c_str(), LmdbPut)->Threads(threads)->UseRealTime();
            benchmark::RegisterBenchmark((put + "/cache" + suffix).c_str(),
                                         [cache](benchmark::State& s) { CachePut(s, *cache); })
                ->Threads(threads)
                ->UseRealTime();
            benchmark::RegisterBenchmark((get + "/lmdb" + suffix).c_str(), LmdbGet)->Threads(threads)->UseRealTime();
            benchmark::RegisterBenchmark((get + "/cache" + suffix).c_str(),
                                         [cache](benchmark::State& s) { CacheGet(s, *cache); })
                ->Threads(threads)
                ->UseRealTime();
        }
    }
}

} // namespace

// The two strings match the name segments by which RegisterAll tells the peer from the cache.
int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "lmdb", "cache", RegisterAll, true, Close); }

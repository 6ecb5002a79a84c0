// The map cache's tile header lookups on a reader client's own slot, in ns each: by the two-entry
// shortcut (the same tile again), by the LRU cache (1,000 tiles in turn in a cache of 5,000), and
// by a miss (10,000 tiles in turn through a cache of 20: each lookup reads the record's first 128
// bytes through the map reader and parses them), and the LRU case on the shared slot (its lock
// and the caller's copy). The peer: LMDB point reads of the same 128-byte records under the same
// key sequences, in one read transaction.
//
// Measured on a busy 15-core machine: shortcut 5 ns (LMDB 80), LRU 12 ns (113), LRU on the shared
// slot 66 ns (the storage lock, the header lock and the caller's copy), a miss 205 ns (116), ratio
// 1.8: a miss also takes the storage lock, finds the record in the storage's table and parses the
// header's varints, where LMDB hands out a pointer.
#include "support/BenchMain.h"

#include <DataProvider/Cache/MapCache.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/TileStorageTestSupport.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32 kTiles = 10000;

std::vector<uint32>& Ids()
{
    static std::vector<uint32> ids;
    if (ids.empty())
        for (uint32 i = 0; i < kTiles; ++i)
            ids.push_back(qttools::TTileIdOps::BuildID(i % 100, i / 100, 12));
    return ids;
}

std::vector<uint8_t> Record(uint32 id)
{
    mapwriter::TTileRecordDesc record;
    record.id = id;
    record.sectionFlags = 0x4B;
    record.recordsOffset = 2;
    record.sections[0] = std::vector<uint8_t>(300, 'n');
    record.sections[1] = std::vector<uint8_t>(900, 'a');
    record.sections[3] = std::vector<uint8_t>(200, 'o');
    record.sections[6] = std::vector<uint8_t>(4000, 'l');
    return mapwriter::EncodeTileRecord(record, true);
}

// The reader over in-memory records and a map cache over it; made once.
struct TWorld {
    TWorld()
    {
        reader = std::make_unique<qortest::TileReader>();
        reader->Storage().m_bKeepReads = false;
        for (uint32 id : Ids())
            reader->Storage().Put(id, Record(id), DBReader::eLocationOnlineCache);
        DBReader::RegisterDBReaderSingleton(reader->Reader().shared_from_this());
        cache = dp::cache::CMapCache::Produce();
    }
    std::unique_ptr<qortest::TileReader> reader;
    pz::shared_ptr<dp::cache::CMapCache> cache;
};

std::unique_ptr<TWorld>& WorldHolder()
{
    static std::unique_ptr<TWorld> world;
    return world;
}

TWorld& World()
{
    if (!WorldHolder())
        WorldHolder() = std::make_unique<TWorld>();
    return *WorldHolder();
}

// Before the platform ends: the cache, the process's reader and its storage go.
void TearDown()
{
    if (!WorldHolder())
        return;
    WorldHolder()->cache.reset();
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    WorldHolder().reset();
}

// The key sequence of a workload: one tile, 1,000 in turn, or all 10,000 in turn.
uint32 Span(int64_t kind) { return kind == 0 ? 1 : kind == 1 ? 1000 : kTiles; }

// Runs lookup(id) over the workload's key sequence; whether every lookup found its record.
template <class F> bool Lookups(benchmark::State& state, F lookup)
{
    const uint32 span = Span(state.range(0));
    const std::vector<uint32>& ids = Ids();
    uint32 at = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += lookup(ids[at]);
        if (++at == span)
            at = 0;
    }
    return found == int64_t(state.iterations());
}

void Ours(benchmark::State& state, DBReader::TDBAccessSlot slot, bool large)
{
    dp::cache::CMapCache& cache = *World().cache;
    if (!cache.InitTileAccess(large, slot)) {
        state.SkipWithError("InitTileAccess failed");
        return;
    }
    const bool all = Lookups(state, [&](uint32 id) {
        bool ok = false;
        const DBReader::TTileData* header = cache.GetTile(id, ok, slot);
        benchmark::DoNotOptimize(header);
        return ok;
    });
    if (!all)
        state.SkipWithError("a header was not valid");
}

struct TLmdb {
    TLmdb()
    {
        path = (std::filesystem::temp_directory_path() / ("qorvane_bench_lmdb_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path);
        mdb_env_create(&env);
        mdb_env_set_mapsize(env, size_t(64) << 20);
        if (mdb_env_open(env, path.c_str(), MDB_NOSYNC, 0644) != 0)
            return;
        MDB_txn* txn = nullptr;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi);
        for (uint32 id : Ids()) {
            std::vector<uint8_t> bytes = Record(id);
            bytes.resize(dp::cache::CMapCache::kHeaderReadSize);
            MDB_val key{sizeof(id), &id}, value{bytes.size(), bytes.data()};
            mdb_put(txn, dbi, &key, &value, 0);
        }
        ok = mdb_txn_commit(txn) == 0;
    }
    ~TLmdb()
    {
        mdb_env_close(env);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    bool ok = false;
};

TLmdb& Lmdb()
{
    static TLmdb lmdb;
    return lmdb;
}

void Peer(benchmark::State& state)
{
    TLmdb& db = Lmdb();
    MDB_txn* txn = nullptr;
    if (!db.ok || mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn) != 0) {
        state.SkipWithError("lmdb failed");
        return;
    }
    const bool all = Lookups(state, [&](uint32 id) {
        MDB_val key{sizeof(id), &id}, value{0, nullptr};
        const bool found = mdb_get(txn, db.dbi, &key, &value) == 0 && value.mv_size == 128;
        benchmark::DoNotOptimize(value.mv_data);
        return found;
    });
    mdb_txn_abort(txn);
    if (!all)
        state.SkipWithError("a record was missing");
}

void RegisterAll()
{
    const char* kinds[] = {"shortcut", "lru", "miss"};
    for (int64_t k = 0; k < 3; ++k) {
        benchmark::RegisterBenchmark((std::string("HeaderLookup/lmdb/") + kinds[k]).c_str(), Peer)->Arg(k);
        benchmark::RegisterBenchmark((std::string("HeaderLookup/mapcache/") + kinds[k]).c_str(),
                                     [k](benchmark::State& s) { Ours(s, DBReader::eDBAccessRouting, k != 2); })
            ->Arg(k);
    }
    benchmark::RegisterBenchmark("HeaderLookup/lmdb/lru-shared", Peer)->Arg(1);
    benchmark::RegisterBenchmark("HeaderLookup/mapcache/lru-shared",
                                 [](benchmark::State& s) { Ours(s, DBReader::eDBAccessShared, true); })
        ->Arg(1);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "lmdb", "mapcache", RegisterAll, true, TearDown);
}

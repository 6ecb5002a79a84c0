// Tile lookups of the generic tiles cache (IsTileCached, GetCachedTile of 10 KB tiles on 1, 4 and
// 8 threads) and a tile replaced and committed, against LMDB (one read transaction per lookup, a
// write transaction per replacement, no sync) and an MBTiles-style SQLite table of BLOBs keyed
// by tile id (one connection per thread, no synchronous writes). The same 256 tiles in each;
// real time per operation and operations per second.
#include "support/BenchMain.h"
#include "support/GenericTilesCacheBench.h"

#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <QTreeTools/QTreeIdOps.h>

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using dp::cache::CGenericTilesCache;

// Next steps through the tiles by 7, and 7 shares no factor with 256, so a thread meets all 256
// tiles before one comes round again. A count divisible by 7 would leave part of the tiles out.
constexpr int kTiles = 256;
constexpr uint32 kSize = 10000;

// Returns a copy, so begin and end of one path must come from one stored string and not from two
// calls; OpenStores keeps it in narrow for that reason.
std::string Folder()
{
    static const std::string folder = qorbench::GtcBenchFolder("qorvane_bench_gtca_");
    return folder;
}

// Level-13 tiles in columns 0-127 of rows 0 and 1: 32 zones (level 11) of eight tiles each.
uint64 TileId(int i)
{
    return qttools::TTileIdOps64::BuildID64(static_cast<uint32>(i % 128), static_cast<uint32>(i / 128), 13);
}

// Built on first use and kept until the program exits, so the raw pointers handed to LMDB and
// bound in SQLite stay valid for as long as the stores use them.
const pz::BinMem& Payload()
{
    static const pz::BinMem mem = qorbench::GtcBenchPayload(kSize);
    return mem;
}

// Shared by the benchmarks: OpenStores fills it before they are registered and CloseStores empties
// it. The threads use one cache and one LMDB environment together, but for SQLite only the path is
// kept, since SqliteLookup opens a connection of its own per thread.
struct TStores {
    std::unique_ptr<CGenericTilesCache> cache;
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    std::string sqlitePath;
    bool ok = false;
};

TStores& Stores()
{
    static TStores s;
    return s;
}

bool OpenStores()
{
    TStores& s = Stores();
    const std::string narrow = Folder();
    // Widens char by char, which gives the right path only while the folder name is plain ASCII.
    const std::u16string folder(narrow.begin(), narrow.end());
    s.cache = std::make_unique<CGenericTilesCache>();
    if (!s.cache->OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"cache"), CGenericTilesCache::DefaultParams()))
        return false;
    for (int i = 0; i < kTiles; ++i)
        if (!s.cache->AddCachedTile(TileId(i), Payload(), kSize, 1))
            return false;

    const std::string lmdb = Folder() + "/lmdb";
    // LMDB opened without MDB_NOSUBDIR takes a directory, not a file, and does not create it.
    std::filesystem::create_directories(lmdb);
    MDB_txn* txn = nullptr;
    // The order matters: the reader limit can be set only before mdb_env_open, and the map size is
    // set there too so that it holds from the start. 64 << 20 is 67,108,864 bytes, ample for 256
    // tiles of 10,000 bytes (2,560,000). The null name selects the main database, and
    // MDB_INTEGERKEY compares keys as native integers, so each key must be the same size, here a
    // uint64.
    if (mdb_env_create(&s.env) != 0 || mdb_env_set_mapsize(s.env, size_t(64) << 20) != 0 ||
        mdb_env_set_maxreaders(s.env, 64) != 0 || mdb_env_open(s.env, lmdb.c_str(), MDB_NOSYNC, 0644) != 0 ||
        mdb_txn_begin(s.env, nullptr, 0, &txn) != 0 || mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &s.dbi) != 0)
        return false;
    for (int i = 0; i < kTiles; ++i) {
        uint64 id = TileId(i);
        MDB_val key{sizeof(id), &id};
        // MDB_val has no const pointer, hence the cast; mdb_put with flags 0 only reads from the
        // buffer.
        MDB_val value{kSize, const_cast<unsigned char*>(Payload().GetBuffer())};
        if (mdb_put(txn, s.dbi, &key, &value, 0) != 0)
            return false;
    }
    // The handle in s.dbi was opened inside this transaction and becomes usable by later ones only
    // once it commits, so lookups depend on this step as much as on the data.
    if (mdb_txn_commit(txn) != 0)
        return false;

    s.sqlitePath = Folder() + "/tiles.db";
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    // The chain stops at the first failure and leaves put null, in which case the loop below is
    // skipped and finalizing does nothing.
    bool ok = sqlite3_open(s.sqlitePath.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE tiles(tile_id INTEGER PRIMARY KEY, tile_data BLOB NOT NULL);", nullptr,
                           nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES(?, ?)", -1, &put, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kTiles; ++i) {
        sqlite3_bind_int64(put, 1, static_cast<sqlite3_int64>(TileId(i)));
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying the bytes, so the buffer
        // has to outlive the step.
        sqlite3_bind_blob(put, 2, Payload().GetBuffer(), kSize, SQLITE_STATIC);
        ok = sqlite3_step(put) == SQLITE_DONE;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(put);
    }
    // Finalize comes before close, because sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(put);
    sqlite3_close(db);
    s.ok = ok;
    return ok;
}

// Copes with stores that were opened only in part: a null cache or environment is passed over.
// Both are closed before the folder holding their files is deleted.
void CloseStores()
{
    TStores& s = Stores();
    s.cache.reset();
    if (s.env)
        mdb_env_close(s.env);
    s.env = nullptr;
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, which is ignored, instead of
    // throwing at the end of a run.
    std::filesystem::remove_all(Folder(), ec);
}

// The tile a thread looks up next: threads walk the tiles from different starts.
int Next(const benchmark::State& state, int& i) { return (i++ * 7 + state.thread_index() * 37) % kTiles; }

void CacheLookup(benchmark::State& state, bool data)
{
    // One object serves all threads, so any waiting of threads on each other inside it counts in
    // the measured time.
    CGenericTilesCache& c = *Stores().cache;
    pz::BinMem out;
    // Each thread has its own i. Thread 0 looks up tiles 0, 7, 14 and so on, thread 1 starts at
    // 37, 44, 51.
    int i = 0;
    for (auto _ : state) {
        uint32 size = 0, stamp = 0;
        const bool ok = data ? c.GetCachedTile(TileId(Next(state, i)), out, stamp)
                             : c.IsTileCached(TileId(Next(state, i)), size, stamp);
        if (!ok)
            return state.SkipWithError("cache lookup failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations());
}

void LmdbLookup(benchmark::State& state, bool data)
{
    TStores& s = Stores();
    std::vector<unsigned char> out;
    int i = 0;
    for (auto _ : state) {
        MDB_txn* txn = nullptr;
        uint64 id = TileId(Next(state, i));
        MDB_val key{sizeof(id), &id};
        MDB_val value{0, nullptr};
        if (mdb_txn_begin(s.env, nullptr, MDB_RDONLY, &txn) != 0 || mdb_get(txn, s.dbi, &key, &value) != 0) {
            mdb_txn_abort(txn);
            return state.SkipWithError("lmdb lookup failed");
        }
        if (data) {
            // mv_data points into LMDB's memory map and is valid only until the transaction ends,
            // so the bytes are copied before the abort below.
            const unsigned char* bytes = static_cast<const unsigned char*>(value.mv_data);
            out.assign(bytes, bytes + value.mv_size);
        }
        benchmark::DoNotOptimize(value.mv_size);
        // A read-only transaction has nothing to commit; aborting is its ordinary end.
        mdb_txn_abort(txn);
    }
    state.SetItemsProcessed(state.iterations());
}

void SqliteLookup(benchmark::State& state, bool data)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    // length() of a BLOB gives its size in bytes, which SQLite can tell without loading the
    // content, so this form stands for a lookup without data.
    const char* sql = data ? "SELECT tile_data FROM tiles WHERE tile_id=?" : "SELECT length(tile_data) FROM tiles WHERE tile_id=?";
    // NOMUTEX drops the connection's own locking, which is allowed because no other thread touches
    // this connection. Without the CREATE flag a missing file is an error, not a new empty
    // database.
    if (sqlite3_open_v2(Stores().sqlitePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &get, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("sqlite open failed");
    }
    std::vector<unsigned char> out;
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(get, 1, static_cast<sqlite3_int64>(TileId(Next(state, i))));
        if (sqlite3_step(get) != SQLITE_ROW) {
            state.SkipWithError("sqlite lookup failed");
            // Leaves by break, not return, so that the statement and the connection are still
            // released below.
            break;
        }
        if (data) {
            const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(get, 0));
            // The blob pointer is valid only until the statement is stepped or reset, so the copy
            // has to come before sqlite3_reset.
            out.assign(blob, blob + sqlite3_column_bytes(get, 0));
        }
        benchmark::DoNotOptimize(sqlite3_column_int(get, 0));
        sqlite3_reset(get);
    }
    sqlite3_finalize(get);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void CacheAddCommit(benchmark::State& state)
{
    CGenericTilesCache& c = *Stores().cache;
    int i = 0;
    for (auto _ : state) {
        if (!c.AddCachedTile(TileId(Next(state, i)), Payload(), kSize, 2))
            return state.SkipWithError("cache add failed");
        // Committing after each add makes one iteration one stored tile, to match the single-tile
        // transactions of LmdbAddCommit and SqliteAddCommit.
        c.GetImpl()->CommitCacheToStorage(true);
    }
    state.SetItemsProcessed(state.iterations());
}

void LmdbAddCommit(benchmark::State& state)
{
    TStores& s = Stores();
    int i = 0;
    for (auto _ : state) {
        MDB_txn* txn = nullptr;
        uint64 id = TileId(Next(state, i));
        MDB_val key{sizeof(id), &id};
        MDB_val value{kSize, const_cast<unsigned char*>(Payload().GetBuffer())};
        // Flags of 0 let mdb_put overwrite the value under an existing key. The environment was
        // opened with MDB_NOSYNC, so the commit does not wait for a flush to disk.
        if (mdb_txn_begin(s.env, nullptr, 0, &txn) != 0 || mdb_put(txn, s.dbi, &key, &value, 0) != 0 ||
            mdb_txn_commit(txn) != 0)
            return state.SkipWithError("lmdb write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void SqliteAddCommit(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    if (sqlite3_open(Stores().sqlitePath.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tiles VALUES(?, ?)", -1, &put, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("sqlite open failed");
    }
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(put, 1, static_cast<sqlite3_int64>(TileId(Next(state, i))));
        sqlite3_bind_blob(put, 2, Payload().GetBuffer(), kSize, SQLITE_STATIC);
        if (sqlite3_step(put) != SQLITE_DONE) {
            state.SkipWithError("sqlite write failed");
            break;
        }
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void RegisterAll()
{
    // The stores must be filled before anything is registered, since the benchmarks use them
    // unchecked; on failure nothing is registered.
    if (!OpenStores()) {
        std::fprintf(stderr, "stores could not be made\n");
        return;
    }
    const struct {
        const char* name;
        bool data;
    } lookups[] = {{"IsTileCached", false}, {"GetCachedTile", true}};
    for (const auto& l : lookups) {
        // Copied so that the lambdas can hold it by value: they run after RegisterAll has
        // returned, when lookups no longer exists.
        const bool data = l.data;
        for (int threads : {1, 4, 8}) {
            const std::string suffix = "/" + std::to_string(threads) + "threads";
            // Gives names such as GenericTilesCacheAccess/GetCachedTile/lmdb/4threads; the third
            // part is one of the words that main passes on.
            const std::string w = std::string("GenericTilesCacheAccess/") + l.name;
            benchmark::RegisterBenchmark((w + "/lmdb" + suffix).c_str(), [data](benchmark::State& s) { LmdbLookup(s, data); })
                ->Threads(threads)
                ->UseRealTime();
            benchmark::RegisterBenchmark((w + "/sqlite" + suffix).c_str(), [data](benchmark::State& s) { SqliteLookup(s, data); })
                ->Threads(threads)
                ->UseRealTime();
            benchmark::RegisterBenchmark((w + "/cache" + suffix).c_str(), [data](benchmark::State& s) { CacheLookup(s, data); })
                ->Threads(threads)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("GenericTilesCacheAccess/AddCommit/lmdb/1thread", LmdbAddCommit)->UseRealTime();
    benchmark::RegisterBenchmark("GenericTilesCacheAccess/AddCommit/sqlite/1thread", SqliteAddCommit)->UseRealTime();
    benchmark::RegisterBenchmark("GenericTilesCacheAccess/AddCommit/cache/1thread", CacheAddCommit)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "lmdb,sqlite", "cache", RegisterAll, true, CloseStores);
}

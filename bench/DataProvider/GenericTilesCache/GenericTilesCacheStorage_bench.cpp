// Tile writes and reads of the generic tiles cache's page file (1 KiB pages) against an
// MBTiles-style SQLite table of BLOBs keyed by tile id, both without synchronous writes: a write
// replaces a stored tile (our pages are freed and reused), a read fetches one of 64 stored tiles.
// Tiles of 1, 10 and 100 KB, in MB/s of payload.
#include "support/BenchMain.h"

#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TTileAccess;

// Tile ids are simply 0 to 63 in both stores, and the benchmarks walk them in order with i++ %
// kTiles.
constexpr int kTiles = 64;

std::string Folder()
{
    static const std::string folder = [] {
        // The name is fixed, so files of a run that was cut short can still be there; OpenPages
        // and OpenSqlite therefore delete their file before opening it.
        const std::string f = (std::filesystem::temp_directory_path() / "qorvane_bench_gtc").string();
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

pz::BinMem Payload(uint32 size)
{
    pz::BinMem mem;
    for (uint32 i = 0; i < size; ++i) {
        // The cast keeps the low eight bits: 7, 38, 69 and so on up to 255 at i = 8, then 30 at i
        // = 9. As 31 is odd, the pattern repeats only after 256 bytes.
        const unsigned char b = static_cast<unsigned char>(i * 31 + 7);
        mem.Write(&b, 1);
    }
    return mem;
}

// The entries belong to the cache beside them: each one records where its tile lies in that
// cache's file, so the two are kept and moved together.
struct TPages {
    std::unique_ptr<CGenericTilesCacheImpl> cache;
    std::vector<TTileAccess> tiles;
};

// Gives a store with kTiles tiles of one size already written. Failure is reported as a TPages
// with a null cache, so callers must test p.cache before anything else.
TPages OpenPages(const pz::BinMem& data, uint32 size)
{
    // Must come before the cache opens its storage, or the run would begin with the pages of an
    // earlier one.
    std::filesystem::remove(Folder() + "/cache.bin");
    const std::string narrow = Folder();
    const std::u16string folder(narrow.begin(), narrow.end());
    TPages p;
    p.cache = std::make_unique<CGenericTilesCacheImpl>(
        pz::StringW(folder.c_str()), pz::StringW(u"cache"),
        dp::cache::TCacheParams(1, 1024, nullptr, nullptr, nullptr, 0, pz::function<void>(), 0));
    if (!p.cache->OpenStorageDb(false))
        return TPages();
    p.tiles.resize(kTiles);
    for (int i = 0; i < kTiles; ++i) {
        p.tiles[i].m_tileId = uint64(i);
        // Nothing in these benchmarks sets m_firstPage, so PagesWrite relies on this call to store
        // it in the entry.
        if (!p.cache->WriteTileToStorage(p.tiles[i], data, size))
            return TPages();
    }
    return p;
}

void PagesWrite(benchmark::State& state)
{
    const uint32 size = uint32(state.range(0));
    const pz::BinMem data = Payload(size);
    TPages p = OpenPages(data, size);
    if (!p.cache)
        return state.SkipWithError("open failed");
    // Worked out once, outside the timed loop, as each tile is replaced by one of the same size.
    const uint32 pages = CGenericTilesCacheImpl::GetTilePagesCount(size, 1024);
    int i = 0;
    for (auto _ : state) {
        TTileAccess& t = p.tiles[i++ % kTiles];
        // Freeing comes first because it needs the old m_firstPage, which the write then replaces,
        // and because the freed pages are then there for the write to take. If freeing fails,
        // nothing is written.
        if (!p.cache->FreeTilePages(t.m_firstPage, pages, nullptr) || !p.cache->WriteTileToStorage(t, data, size))
            return state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void PagesRead(benchmark::State& state)
{
    const uint32 size = uint32(state.range(0));
    TPages p = OpenPages(Payload(size), size);
    if (!p.cache)
        return state.SkipWithError("open failed");
    int i = 0;
    pz::BinMem out;
    for (auto _ : state) {
        // The size is checked as well, so a short read ends the benchmark instead of being counted
        // as a fast one.
        if (!p.cache->ReadTileFromStorage(p.tiles[i++ % kTiles], out) || out.GetSize() != long(size))
            return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// Owns the connection and its two statements, so the early returns in the benchmarks need no
// clean-up. A copy would release the same handles twice; it is therefore passed by reference.
struct TSqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    ~TSqlite()
    {
        // Statements go before the connection, which cannot be closed while they exist. Handles
        // still null after a failed open are accepted by all three calls.
        sqlite3_finalize(put);
        sqlite3_finalize(get);
        sqlite3_close(db);
    }
};

bool OpenSqlite(TSqlite& s, const pz::BinMem& data, uint32 size)
{
    const std::string path = Folder() + "/tiles.db";
    std::filesystem::remove(path);
    // The table has to exist before the statements are prepared, since SQLite looks up its names
    // at that point. On failure s may be half filled, and its destructor tidies up.
    if (sqlite3_open(path.c_str(), &s.db) != SQLITE_OK ||
        sqlite3_exec(s.db,
                     "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;"
                     "CREATE TABLE tiles(tile_id INTEGER PRIMARY KEY, tile_data BLOB NOT NULL);",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO tiles(tile_id, tile_data) VALUES(?, ?)", -1, &s.put,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "SELECT tile_data FROM tiles WHERE tile_id=?", -1, &s.get, nullptr) != SQLITE_OK)
        return false;
    for (int i = 0; i < kTiles; ++i) {
        sqlite3_bind_int64(s.put, 1, i);
        // SQLite keeps this pointer and not the bytes. SqliteRead passes a temporary payload that
        // ends with this call, so put must not be stepped there without binding a new buffer.
        sqlite3_bind_blob(s.put, 2, data.GetBuffer(), int(size), SQLITE_STATIC);
        if (sqlite3_step(s.put) != SQLITE_DONE)
            return false;
        sqlite3_reset(s.put);
    }
    return true;
}

void SqliteWrite(benchmark::State& state)
{
    const uint32 size = uint32(state.range(0));
    const pz::BinMem data = Payload(size);
    TSqlite s;
    if (!OpenSqlite(s, data, size))
        return state.SkipWithError("sqlite open failed");
    int i = 0;
    for (auto _ : state) {
        // The id is already in the table, so REPLACE removes the old row and inserts the new one,
        // in a transaction of its own.
        sqlite3_bind_int64(s.put, 1, i++ % kTiles);
        sqlite3_bind_blob(s.put, 2, data.GetBuffer(), int(size), SQLITE_STATIC);
        if (sqlite3_step(s.put) != SQLITE_DONE)
            return state.SkipWithError("sqlite write failed");
        sqlite3_reset(s.put);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void SqliteRead(benchmark::State& state)
{
    const uint32 size = uint32(state.range(0));
    TSqlite s;
    if (!OpenSqlite(s, Payload(size), size))
        return state.SkipWithError("sqlite open failed");
    int i = 0;
    std::vector<unsigned char> out;
    for (auto _ : state) {
        sqlite3_bind_int64(s.get, 1, i++ % kTiles);
        if (sqlite3_step(s.get) != SQLITE_ROW)
            return state.SkipWithError("sqlite read failed");
        const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(s.get, 0));
        // Copied before the reset, which makes the blob pointer invalid.
        out.assign(blob, blob + sqlite3_column_bytes(s.get, 0));
        sqlite3_reset(s.get);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void RegisterAll()
{
    const struct {
        const char* name;
        // Sizes are decimal, 1000 bytes and not 1024, and reach the benchmarks as state.range(0).
        int size;
    } sizes[] = {{"1KB", 1000}, {"10KB", 10000}, {"100KB", 100000}};
    for (const auto& s : sizes) {
        const std::string n = s.name;
        // Without UseRealTime, Google Benchmark bases the byte rate on CPU time, so time spent
        // waiting for the disk does not lower it.
        benchmark::RegisterBenchmark(("GenericTilesCache/sqlite/write/" + n).c_str(), SqliteWrite)->Arg(s.size);
        benchmark::RegisterBenchmark(("GenericTilesCache/pages/write/" + n).c_str(), PagesWrite)->Arg(s.size);
        benchmark::RegisterBenchmark(("GenericTilesCache/sqlite/read/" + n).c_str(), SqliteRead)->Arg(s.size);
        benchmark::RegisterBenchmark(("GenericTilesCache/pages/read/" + n).c_str(), PagesRead)->Arg(s.size);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The folder is removed only after the run, when the benchmarks' local stores have been
    // destroyed and their files closed; rc is kept so that the clean-up cannot change the exit
    // code.
    const int rc = qorbench::RunWithPlatform(argc, argv, "sqlite", "pages", RegisterAll, true);
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return rc;
}

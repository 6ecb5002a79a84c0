// Trimming 10 % of a 100 MB generic tiles cache of 1 KiB pages (one-page tiles) in calls of
// 50 ms, as the clean-up drives it, against deleting the same share of rows from an MBTiles-style
// SQLite table of the same tiles followed by "PRAGMA incremental_vacuum". Each iteration builds
// its store afresh (not timed); the time is the whole trim, with the calls it took and the pages
// it cut per call as counters. Neither flag is set: a tenth of this cache is more than the
// 10,000 pages a capped trim takes, and the drop would not be a trim.
#include "support/BenchMain.h"
#include "support/GenericTilesCacheBench.h"

#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <QTreeTools/QTreeIdOps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using dp::cache::CGenericTilesCache;

constexpr uint32 kPage = 1024;
constexpr uint32 kSize = kPage - 20; // one page each
constexpr int kTiles = 100 * 1024 * 1024 / kPage;
constexpr double kFraction = 0.1;

// A reference: two calls must give one string, since a path is built from its begin and end.
const std::string& Folder()
{
    static const std::string folder = qorbench::GtcBenchFolder("qorvane_bench_gtct_");
    return folder;
}

uint64 TileId(int i)
{
    return qttools::TTileIdOps64::BuildID64(static_cast<uint32>(i % 1024), static_cast<uint32>(i / 1024), 13);
}

const pz::BinMem& Payload()
{
    static const pz::BinMem mem = qorbench::GtcBenchPayload(kSize);
    return mem;
}

void Ours(benchmark::State& state)
{
    const std::u16string folder(Folder().begin(), Folder().end());
    double calls = 0, relocated = 0;
    double phaseMs[4] = {};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(Folder() + "/trim.toc");
        std::filesystem::remove(Folder() + "/trim.bin");
        CGenericTilesCache c;
        dp::cache::TCacheParams p = CGenericTilesCache::DefaultParams();
        p.m_pageSize = kPage;
        if (!c.OpenCache(pz::StringW(folder.c_str()), pz::StringW(u"trim"), p)) {
            state.SkipWithError("open failed");
            break;
        }
        for (int i = 0; i < kTiles; ++i)
            c.AddCachedTile(TileId(i), Payload(), kSize, static_cast<uint32>(i));
        c.GetImpl()->CommitCacheToStorage(false);
        state.ResumeTiming();
        for (;;) {
            ++calls;
            const pz::pair<bool, unsigned long> r = c.TrimStorage(kFraction, 50, false, false);
            if (r.first)
                break;
        }
        const dp::cache::CGenericTilesCacheImpl::TTrimData& trim = c.GetImpl()->GetTrimData();
        relocated += trim.m_relocatedPages;
        for (int phase = 1; phase < 4; ++phase)
            phaseMs[phase] += trim.m_phaseTotalMs[phase];
        state.PauseTiming();
        c.CloseCache();
        state.ResumeTiming();
    }
    state.counters["calls"] = calls / static_cast<double>(state.iterations());
    state.counters["pages_relocated_per_call"] = calls ? relocated / calls : 0;
    // Where the time goes: selection, deletion, relocation.
    for (int phase = 1; phase < 4; ++phase)
        state.counters["phase" + std::to_string(phase) + "_ms"] = phaseMs[phase] / static_cast<double>(state.iterations());
}

void Sqlite(benchmark::State& state)
{
    const std::string path = Folder() + "/mbtiles.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_stmt* put = nullptr;
        bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA synchronous=OFF;"
                                   "CREATE TABLE tiles(zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                                   "tile_data BLOB); CREATE UNIQUE INDEX tile_index ON tiles(zoom_level, tile_column, tile_row);"
                                   "BEGIN;",
                               nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES(13, ?, ?, ?)", -1, &put, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < kTiles; ++i) {
            sqlite3_bind_int(put, 1, i % 1024);
            sqlite3_bind_int(put, 2, i / 1024);
            sqlite3_bind_blob(put, 3, Payload().GetBuffer(), kSize, SQLITE_STATIC);
            ok = sqlite3_step(put) == SQLITE_DONE;
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        const std::string del = "DELETE FROM tiles WHERE rowid IN (SELECT rowid FROM tiles ORDER BY rowid LIMIT " +
                                std::to_string(static_cast<int>(kTiles * kFraction)) + ");";
        state.ResumeTiming();
        ok = ok && sqlite3_exec(db, del.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_exec(db, "PRAGMA incremental_vacuum;", nullptr, nullptr, nullptr) == SQLITE_OK;
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("sqlite failed");
            break;
        }
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("GenericTilesCacheTrim/sqlite/100MB", Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("GenericTilesCacheTrim/gtc/100MB", Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    const int rc = qorbench::RunWithPlatform(argc, argv, "sqlite", "gtc", RegisterAll, true);
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return rc;
}

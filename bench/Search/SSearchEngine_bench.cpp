// The offline search run: 10^4 free-text requests, each one engine and one Execute over one
// installed map with an empty location index (classification, map selection, token set-up, both
// keyword passes, the result step), against
// SQLite FTS5 preparing and stepping one MATCH query per request on an empty table ("fts5").
// Microseconds per 10^4 requests, and the ratio. The log takes no line (a silent hook), so that
// the console's cost is no part of either side.
#include "support/BenchMain.h"
#include "support/SilentLog.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchEngine.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRequests = 10000;

qortest::LocationIndexMap* g_pMap = nullptr;

void Ours(benchmark::State& state)
{
    CDBTools* tools = &g_pMap->Tools();
    std::unique_ptr<TLocationSearchInfo> info(new TLocationSearchInfo);
    std::unique_ptr<CSearchResults> results(new CSearchResults);
    info->m_input.m_text.SetString(u"Graz Mitte");
    info->m_input.m_filter = 0x1;
    info->m_input.m_maxMatches = 15;
    int64_t handled = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            CSSearchEngine engine(tools, info.get(), results.get(), nullptr);
            handled += engine.Execute() && engine.m_error == 0;
        }
    }
    if (handled != int64_t(state.iterations()) * kRequests)
        state.SkipWithError("a request failed");
    state.SetLabel("10^4 requests");
}

void Fts5(benchmark::State& state)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE places USING fts5(name)", nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("no FTS5");
        sqlite3_close(db);
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT rowid FROM places WHERE places MATCH ?1 LIMIT 15", -1, &stmt, nullptr) !=
                SQLITE_OK) {
                state.SkipWithError("prepare failed");
                break;
            }
            sqlite3_bind_text(stmt, 1, "Graz Mitte", -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                ++rows;
            sqlite3_finalize(stmt);
        }
    }
    benchmark::DoNotOptimize(rows);
    sqlite3_close(db);
    state.SetLabel("10^4 requests");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    g_pMap = new qortest::LocationIndexMap;
    if (!g_pMap->Create(qortest::ELocMapKind::eKeyLengths, {}, 16) || !g_pMap->Put({})) {
        std::fprintf(stderr, "the map could not be written\n");
        return;
    }
    benchmark::RegisterBenchmark("search_run/fts5/empty", Fts5)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("search_run/search/empty", Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void TearDown()
{
    delete g_pMap;
    g_pMap = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "search", RegisterAll, true, TearDown);
}

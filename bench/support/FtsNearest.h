#pragma once
// The peer of the detail reads: named places with positions in an FTS5 table, each item asked as
// an exact phrase with the nearest match first; and the per-item time both sides report.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace qorbench {

struct TNamedPlace {
    std::string name;
    int x, y;
};

// Time per item of a run that handles items items an iteration, and the item count as its label.
inline void PerItem(benchmark::State& state, size_t items)
{
    state.counters["us_per_item"] = benchmark::Counter(double(state.iterations() * items),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(items) + " items");
}

inline bool MakeNearestFts(sqlite3*& db, const std::vector<TNamedPlace>& rows)
{
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE p USING fts5(name, x UNINDEXED, y UNINDEXED); BEGIN", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO p(name, x, y) VALUES (?, ?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    for (const TNamedPlace& r : rows) {
        sqlite3_bind_text(insert, 1, r.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, r.x);
        sqlite3_bind_int(insert, 3, r.y);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Each item as an exact phrase, the nearest match first: what the detail reads answer.
inline void NearestFts(benchmark::State& state, sqlite3* db, const std::vector<TNamedPlace>* items)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT rowid FROM p WHERE p MATCH ?1 ORDER BY (x - ?2) * (x - ?2) + (y - ?3) * (y - ?3) "
                           "LIMIT 1",
                           -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    std::vector<std::string> phrases;
    for (const TNamedPlace& item : *items)
        phrases.push_back("\"" + item.name + "\"");
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < items->size(); ++i) {
            sqlite3_bind_text(s, 1, phrases[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(s, 2, (*items)[i].x);
            sqlite3_bind_int(s, 3, (*items)[i].y);
            found += sqlite3_step(s) == SQLITE_ROW;
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(s);
    if (found != items->size())
        state.SkipWithError("FTS5 missed an item");
    PerItem(state, items->size());
}

// The pair "<workload>/fts5/<items>" over db and "<workload>/details/<items>" by ours, in
// microseconds of real time.
inline void RegisterNearestPair(const std::string& workload, const std::string& items, sqlite3* db,
                                const std::vector<TNamedPlace>* places, void (*ours)(benchmark::State&))
{
    benchmark::RegisterBenchmark((workload + "/fts5/" + items).c_str(), NearestFts, db, places)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((workload + "/details/" + items).c_str(), ours)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

inline void CloseNearestFts(sqlite3*& db)
{
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

} // namespace qorbench

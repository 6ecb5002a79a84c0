// The route bookmarks store beside SQLite's bare C interface on the same files.
// list10k: every trip of a 10,000-trip store by position in date order (the store steps from the
//   trip it holds to its neighbour through the TU index) beside keyset paging on the TU index.
// find1000: the position of 1,000 names (the store counts the trips before through the indexes)
//   beside counting the newer rows through the TU index.
// One core, a quiet machine, at the head: list10k 1.25-1.57 (the whole-table OFFSET statement it
//   used before: about 24), find1000 0.96-1.01 (the window query before: about 160),
//   addtrips1000 208 over its floor.
// addtrips1000: merging a 1,000-trip database half of whose names are taken (each trip in its own
//   transaction under a free name) beside the floor: one attached database and one INSERT ...
//   SELECT for the trips and one for their waypoints.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qorImpl::CRoutesBookmarks;
using qorImpl::CString;

const std::string kFolder = "/tmp/qor-bench-bookmarks-" + std::to_string(getpid());

std::string FilePath(const std::string& name) { return kFolder + "/" + name + ".db"; }

void Remove(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A store file of count trips named prefix0.. with two waypoints each, written through the bare
// interface into the store's own schema, the route binary data its own encoder's.
bool MakeStore(const std::string& name, int count, const char* prefix, long long firstTime)
{
    Remove(FilePath(name));
    qortest::ScopedFakeSdk sdk;
    {
        CRoutesBookmarks schema;
        if (schema.Init(CString(name.c_str(), -1), CString(kFolder.c_str(), -1)))
            return false;
    }
    pz::BinMem blob, info;
    const qorImpl::CRoutePreferences preferences;
    CRoutesBookmarks::TLmkInfo waypoint;
    if (!CRoutesBookmarks::TRecord::EncodeRouteBinaryData(blob, preferences) ||
        !CRoutesBookmarks::TRecord::WriteLmkInfo(info, waypoint))
        return false;
    sqlite3* db = nullptr;
    sqlite3_open(FilePath(name).c_str(), &db);
    sqlite3_stmt* trip = nullptr;
    sqlite3_stmt* wpt = nullptr;
    bool ok = Exec(db, "BEGIN") &&
              sqlite3_prepare_v2(db, "INSERT INTO Trips VALUES(?, 0, 0, 0, ?, ?, 1, ?)", -1, &trip, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO Wpts VALUES(?, ?, ?, ?)", -1, &wpt, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < count; ++i) {
        const std::string tripName = prefix + std::to_string(i);
        sqlite3_bind_text(trip, 1, tripName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(trip, 2, firstTime + i);
        sqlite3_bind_int64(trip, 3, firstTime + i);
        sqlite3_bind_blob(trip, 4, blob.GetBuffer(), int(blob.GetSize()), SQLITE_STATIC);
        ok = sqlite3_step(trip) == SQLITE_DONE && sqlite3_reset(trip) == SQLITE_OK;
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int pos = 0; ok && pos < 2; ++pos) {
            sqlite3_bind_int64(wpt, 1, id);
            sqlite3_bind_int(wpt, 2, pos);
            sqlite3_bind_int64(wpt, 3, CRoutesBookmarks::TRecord::PackCoordinates(48.0 + i * 1e-4, 11.0 + pos * 1e-3));
            sqlite3_bind_blob(wpt, 4, info.GetBuffer(), int(info.GetSize()), SQLITE_STATIC);
            ok = sqlite3_step(wpt) == SQLITE_DONE && sqlite3_reset(wpt) == SQLITE_OK;
        }
    }
    sqlite3_finalize(trip);
    sqlite3_finalize(wpt);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

constexpr int kTrips = 10000;

void ListOurs(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    CRoutesBookmarks store;
    if (store.Init(CString("list", -1), CString(kFolder.c_str(), -1)) || store.GetCount() != kTrips) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        store.SetSortOrder(qor::ERouteBookmarksSortOrder_Date); // no position cached
        for (int i = 0; i < kTrips; ++i)
            benchmark::DoNotOptimize(store.GetName(i));
    }
}

void ListBare(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(FilePath("list").c_str(), &db);
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* next = nullptr;
    sqlite3_prepare_v2(db, "SELECT ROWID, * FROM Trips ORDER BY TU DESC LIMIT 1", -1, &first, nullptr);
    sqlite3_prepare_v2(db, "SELECT ROWID, * FROM Trips WHERE TU < ?1 ORDER BY TU DESC LIMIT 1", -1, &next, nullptr);
    for (auto _ : state) {
        int seen = 0;
        sqlite3_stmt* st = first;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            const sqlite3_int64 tu = sqlite3_column_int64(st, 6);
            sqlite3_reset(st);
            ++seen;
            st = next;
            sqlite3_bind_int64(st, 1, tu);
        }
        sqlite3_reset(st);
        if (seen != kTrips)
            state.SkipWithError("rows");
    }
    sqlite3_finalize(first);
    sqlite3_finalize(next);
    sqlite3_close(db);
}

void FindOurs(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    CRoutesBookmarks store;
    if (store.Init(CString("list", -1), CString(kFolder.c_str(), -1))) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kTrips; i += 10) {
            const std::string name = "trip" + std::to_string(i);
            if (store.Find(CString(name.c_str(), -1)) != kTrips - 1 - i)
                state.SkipWithError("position");
        }
}

void FindBare(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(FilePath("list").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Trips WHERE TU > (SELECT TU FROM Trips WHERE Name = ?1)", -1, &st,
                       nullptr);
    for (auto _ : state)
        for (int i = 0; i < kTrips; i += 10) {
            const std::string name = "trip" + std::to_string(i);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != kTrips - 1 - i)
                state.SkipWithError("position");
            sqlite3_reset(st);
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A store of 500 trips "t0".."t499" and a database of 1,000 "t0".."t999": half collide.
bool MakeMergePair()
{
    return MakeStore("target", 500, "t", 1000000) && MakeStore("source", 1000, "t", 2000000);
}

void AddTripsOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        bool made = MakeMergePair();
        qortest::ScopedFakeSdk sdk;
        CRoutesBookmarks store;
        made = made && store.Init(CString("target", -1), CString(kFolder.c_str(), -1)) == 0;
        state.ResumeTiming();
        if (!made || store.AddTrips(CString(FilePath("source").c_str(), -1)) != 1000 || store.GetCount() != 1500)
            state.SkipWithError("merge");
    }
}

void AddTripsFloor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = MakeMergePair();
        sqlite3* db = nullptr;
        sqlite3_open(FilePath("target").c_str(), &db);
        Exec(db, "PRAGMA journal_mode = PERSIST;");
        state.ResumeTiming();
        const std::string attach = "ATTACH '" + FilePath("source") + "' AS o";
        const bool ok =
            made && Exec(db, attach.c_str()) && Exec(db, "BEGIN") &&
            Exec(db, "CREATE TEMP TABLE names AS SELECT ot.ROWID AS old, CASE WHEN ot.Name IN (SELECT Name FROM "
                     "main.Trips) THEN ot.Name || '#1' ELSE ot.Name END AS name FROM o.Trips ot") &&
            Exec(db, "INSERT INTO main.Trips SELECT n.name, Type, Transport, Avoidance, TC, TU, Flags, Track FROM "
                     "o.Trips ot JOIN temp.names n ON n.old = ot.ROWID ORDER BY TU") &&
            Exec(db, "INSERT INTO main.Wpts SELECT t.ROWID, w.Pos, w.Coords, w.Info FROM o.Wpts w JOIN temp.names n "
                     "ON n.old = w.TripId JOIN main.Trips t ON t.Name = n.name") &&
            Exec(db, "COMMIT") && Exec(db, "DETACH o");
        sqlite3_close(db);
        Remove(FilePath("source"));
        if (!ok)
            state.SkipWithError("floor");
    }
}

void RegisterAll()
{
    mkdir(kFolder.c_str(), 0700);
    if (!MakeStore("list", kTrips, "trip", 1000000)) {
        std::fprintf(stderr, "store not written\n");
        return;
    }
    benchmark::RegisterBenchmark("list10k/sqlite/date", ListBare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("list10k/bookmarks/date", ListOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find1000/sqlite/date", FindBare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find1000/bookmarks/date", FindOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("addtrips1000/copy/half-taken", AddTripsFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("addtrips1000/bookmarks/half-taken", AddTripsOurs)->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    for (const char* name : {"list", "target", "source"})
        Remove(FilePath(name));
    rmdir(kFolder.c_str());
    // The parameters' record outlives its users until an SDK shuts down; this program runs none.
    TrafficAndRoutingParams::ReleaseResource();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite,floor:copy", "bookmarks", RegisterAll, false, TearDown);
}

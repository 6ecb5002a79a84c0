// The landmark storage over a store file in memory-backed storage (/dev/shm: the sync calls cost
// nothing, so the storage's own work shows): 10^5 AddLandmark in autocommit and in one bulk
// update, and 10^5 GetLandmark by id, beside SQLite's bare C interface running the same
// statements with the same rows, blobs and pragmas (journal PERSIST, synchronous ON) on a file of
// the same schema, its connection opened with the same flags (SQLite's default serialized mode,
// as the storage's):
//   autocommit: the landmarks bring their ids, so each add is the existence read and the insert
//     with id, each its own transaction; the peer runs the same prepared SELECT and INSERT;
//   bulk: the landmarks take the row id inside one transaction that first writes valid = 0 and
//     last valid = 1; the peer the same UPDATE, INSERT without id and UPDATE;
//   read: the landmark is read by id, its texts converted and its body decoded into one reused
//     landmark (the storage's part); the peer steps the prepared SELECT and copies the texts and
//     the blob into one reused record.
// The counter per_landmark is each run's time over the 10^5 landmarks.
//
// Figures (median of 5 repetitions [min-max], per landmark, optimised build on the shared
// 15-core machine, pinned to one core, run alternately with the code before): bulk 1.42 us beside
// 1.13 us, 1.25 [1.25-1.27 over five runs], before 1.46 us beside 1.13 us, 1.29 [1.26-1.30], once
// ASCII texts were narrowed straight into the record's strings and the body was encoded before
// them (its lines are in while the texts are still loading); autocommit 46.0 us beside 45.4 us,
// 1.01-1.02 as before; read 13.8 us beside 12.8 us, 1.07-1.10 as before. Earlier, at a load of
// 5 to 10: autocommit 62.7 us beside 63.5 us, 0.99 [0.91-1.03]
// (0.99-1.20 over runs, before as after: its time is the commit of each row); bulk 1.89 us
// beside 1.46 us, 1.29 [1.20-1.32 over five runs at a load of 5 to 7], the same as before the
// landmark's own stamp was no longer set on it again, run alternately with it: 1.90 us beside
// 1.45 us, 1.29 [1.27-1.32]; 1.98 us beside 1.53 us, 1.31 at an earlier load; 2.14 us, 1.40
// [1.04-1.91] before the landmark's lines were asked for at the start of each add; 1.63-1.77
// before empty texts and address fields went out as their zero bytes at once and ASCII texts
// were narrowed without the converter; read 18.5 us beside 17.3 us, 1.07 [1.05-1.18].
// The landmarks are cold here (10^5 of 1104 bytes each, beside their texts): the add is bound by
// the loads of each landmark's lines, which now overlap. Of the rest beyond SQLite's own step
// (about 58 % of the add, a third of that, 17 % of the add, in the mutexes SQLite takes around
// its allocations and binds, as the peer's) the body's encoding is about 9 %, the binding 9 % (as the peer's), names and
// descriptions to UTF-8 2 %, the add's own code 3 %; setting the stamp again cost under 1 %.
// Skipping the empty address fields unread, by a record of the filled ones kept beside them,
// gained nothing: with the lines loading together it measured the same, without that 3 % slower,
// as the lines it skips then no longer stream in one run.
#include "../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/BenchMain.h"
#include "support/LandmarkStoreBench.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconService.h>
#include <benchmark/benchmark.h>
#include <QTreeTools/QTreeDef.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLandmarks = 100000;
using qorbench::kLandmarkStorePragmas;
using qorbench::kLandmarkStoreSchema;
using qorbench::StoreIcons;
using qorbench::StoreSdk;


// The landmarks, and for the peer the values the storage binds for each.
struct TData {
    std::vector<std::unique_ptr<qorImpl::CLandmark>> landmarks;
    struct TRow {
        int32_t tile;
        std::string name, desc;
        int64_t coord, time;
        std::string body;
    };
    std::vector<TRow> rows;
};

TData& Data()
{
    static TData* data = [] {
        TData* d = new TData;
        for (int i = 0; i < kLandmarks; ++i) {
            auto l = std::make_unique<qorImpl::CLandmark>();
            const std::string name = "Landmark " + std::to_string(i);
            const std::string desc = "A place of the benchmark, number " + std::to_string(i);
            l->SetName(qorImpl::CString(name.c_str(), -1));
            l->SetDescription(qorImpl::CString(desc.c_str(), -1));
            l->SetCoordinates(qorImpl::CCoordinates(40.0 + (i % 1000) * 0.01, 10.0 + (i / 1000) * 0.01, 0.0));
            l->GetExtraInfo().AddItem(-1)->Assign(u"xq_bench = 1", -1);
            l->SetTimeStamp(qorImpl::CTime(pz::Time(2026, 1, 1, 0, 0, 0, 0)));
            TData::TRow r;
            r.tile = static_cast<int32_t>(qttools::CQTOps::m_QTDefs.GetTileId(l->GetPosition(), 5));
            r.name = name;
            r.desc = desc;
            r.coord = pz::SQLStatement::PParam::PackPoint(l->GetPosition());
            r.time = pz::Time(2026, 1, 1, 0, 0, 0, 0).GetTime();
            pz::BinMem body;
            l->WriteBody(body);
            r.body.assign(reinterpret_cast<const char*>(body.GetBuffer()), static_cast<size_t>(body.GetSize()));
            d->rows.push_back(std::move(r));
            d->landmarks.push_back(std::move(l));
        }
        return d;
    }();
    return *data;
}

std::string Path(const char* who) { return "/dev/shm/qor-bench-lmk-" + std::to_string(getpid()) + "-" + who; }
void Remove(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
}

void PerLandmark(benchmark::State& state)
{
    state.counters["per_landmark"] =
        benchmark::Counter(kLandmarks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- ours

struct TOurs {
    StoreSdk sdk;
    StoreIcons icons;
    qortest::ScopedRegistry registry;
    qorImpl::TLmkStoreHeader header;
    std::unique_ptr<CLandmarkStorage> storage;
    TOurs()
    {
        qor::SDKPtr = &sdk;
        registry.Lend(registry.m_pIconService, static_cast<icon::Service*>(&icons));
    }
    ~TOurs()
    {
        storage.reset();
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
    bool Fresh(const std::string& path)
    {
        storage.reset();
        Remove(path);
        storage = std::make_unique<CLandmarkStorage>(header);
        return storage->Create(std::u16string(path.begin(), path.end()).c_str());
    }
};

void OursAdd(benchmark::State& state, bool bulk)
{
    TOurs ours;
    const std::string path = Path("ours");
    TData& data = Data();
    for (auto _ : state) {
        state.PauseTiming();
        if (!ours.Fresh(path)) {
            state.SkipWithError("create");
            break;
        }
        for (int i = 0; i < kLandmarks; ++i)
            data.landmarks[size_t(i)]->m_nLandmarkId = bulk ? -1 : i + 1;
        state.ResumeTiming();
        CLandmarkStorage& s = *ours.storage;
        bool ok = !bulk || s.StartBulkMode();
        for (int i = 0; i < kLandmarks && ok; ++i)
            ok = s.AddLandmark(*data.landmarks[size_t(i)], -1) == 0;
        if (!ok || (bulk && !s.StopBulkMode(false))) {
            state.SkipWithError("add");
            break;
        }
    }
    ours.storage.reset();
    Remove(path);
    PerLandmark(state);
}

void OursRead(benchmark::State& state)
{
    TOurs ours;
    const std::string path = Path("ours-read");
    TData& data = Data();
    if (!ours.Fresh(path) || !ours.storage->StartBulkMode()) {
        state.SkipWithError("create");
        return;
    }
    for (int i = 0; i < kLandmarks; ++i) {
        data.landmarks[size_t(i)]->m_nLandmarkId = -1;
        ours.storage->AddLandmark(*data.landmarks[size_t(i)], -1);
    }
    ours.storage->StopBulkMode(false);
    qorImpl::CLandmark landmark;
    int categ = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int i = 1; i <= kLandmarks && ok; ++i)
            ok = ours.storage->GetLandmark(landmark, categ, i) == 0;
        if (!ok) {
            state.SkipWithError("read");
            break;
        }
    }
    ours.storage.reset();
    Remove(path);
    PerLandmark(state);
}

// ---- the peer

struct TPeer {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    ~TPeer()
    {
        for (sqlite3_stmt* st : statements)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    bool Open(const std::string& path, bool fresh)
    {
        if (fresh)
            Remove(path);
        return sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, kLandmarkStorePragmas, nullptr, nullptr, nullptr) == SQLITE_OK &&
               (!fresh || sqlite3_exec(db, kLandmarkStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK);
    }
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        statements.push_back(st);
        return st;
    }
    bool Step(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
};

void BindRow(sqlite3_stmt* st, int first, const TData::TRow& r)
{
    sqlite3_bind_int(st, first, r.tile);
    sqlite3_bind_text(st, first + 1, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, first + 2, r.desc.c_str(), static_cast<int>(r.desc.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, first + 3, r.coord);
    sqlite3_bind_int(st, first + 4, 6008);
    sqlite3_bind_int(st, first + 5, -1);
    sqlite3_bind_int64(st, first + 6, r.time);
    sqlite3_bind_blob(st, first + 7, r.body.data(), static_cast<int>(r.body.size()), SQLITE_STATIC);
}

void PeerAdd(benchmark::State& state, bool bulk)
{
    const std::string path = Path("peer");
    const TData& data = Data();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TPeer> peer = std::make_unique<TPeer>();
        if (!peer->Open(path, true)) {
            state.SkipWithError("open");
            break;
        }
        sqlite3_stmt* exists = peer->Prepare("SELECT id FROM LMK WHERE id = ?1");
        sqlite3_stmt* withId = peer->Prepare("INSERT INTO LMK  VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9);");
        sqlite3_stmt* withoutId =
            peer->Prepare("INSERT INTO LMK (tile,name,desc,coord,icon,categ,upd,body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8);");
        sqlite3_stmt* valid = peer->Prepare("UPDATE HEAD SET valid = ?1");
        state.ResumeTiming();
        bool ok = true;
        if (bulk) {
            ok = sqlite3_exec(peer->db, "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_bind_int(valid, 1, 0);
            ok = ok && peer->Step(valid);
        }
        for (int i = 0; i < kLandmarks && ok; ++i) {
            const TData::TRow& r = data.rows[size_t(i)];
            if (bulk) {
                BindRow(withoutId, 1, r);
                ok = peer->Step(withoutId);
                continue;
            }
            sqlite3_bind_int(exists, 1, i + 1);
            ok = peer->Step(exists);
            sqlite3_bind_int(withId, 1, i + 1);
            BindRow(withId, 2, r);
            ok = ok && peer->Step(withId);
        }
        if (bulk) {
            sqlite3_bind_int(valid, 1, 1);
            ok = ok && peer->Step(valid) &&
                 sqlite3_exec(peer->db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (!ok) {
            state.SkipWithError("insert");
            break;
        }
        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    Remove(path);
    PerLandmark(state);
}

void PeerRead(benchmark::State& state)
{
    const std::string path = Path("peer-read");
    const TData& data = Data();
    TPeer peer;
    if (!peer.Open(path, true)) {
        state.SkipWithError("open");
        return;
    }
    sqlite3_stmt* insert =
        peer.Prepare("INSERT INTO LMK (tile,name,desc,coord,icon,categ,upd,body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8);");
    sqlite3_exec(peer.db, "BEGIN;", nullptr, nullptr, nullptr);
    for (const TData::TRow& r : data.rows) {
        BindRow(insert, 1, r);
        peer.Step(insert);
    }
    sqlite3_exec(peer.db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_stmt* byId = peer.Prepare("SELECT * FROM LMK WHERE id = ?1");
    struct {
        int32_t id, tile, icon, categ;
        std::string name, desc, body;
        int64_t coord, time;
    } record;
    for (auto _ : state) {
        bool ok = true;
        for (int i = 1; i <= kLandmarks && ok; ++i) {
            sqlite3_bind_int(byId, 1, i);
            ok = sqlite3_step(byId) == SQLITE_ROW;
            if (ok) {
                record.id = sqlite3_column_int(byId, 0);
                record.tile = sqlite3_column_int(byId, 1);
                record.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(byId, 2)),
                                   static_cast<size_t>(sqlite3_column_bytes(byId, 2)));
                record.desc.assign(reinterpret_cast<const char*>(sqlite3_column_text(byId, 3)),
                                   static_cast<size_t>(sqlite3_column_bytes(byId, 3)));
                record.coord = sqlite3_column_int64(byId, 4);
                record.icon = sqlite3_column_int(byId, 5);
                record.categ = sqlite3_column_int(byId, 6);
                record.time = sqlite3_column_int64(byId, 7);
                record.body.assign(static_cast<const char*>(sqlite3_column_blob(byId, 8)),
                                   static_cast<size_t>(sqlite3_column_bytes(byId, 8)));
                benchmark::DoNotOptimize(record);
            }
            sqlite3_reset(byId);
        }
        if (!ok) {
            state.SkipWithError("read");
            break;
        }
    }
    Remove(path);
    PerLandmark(state);
}

void DropData()
{
    TData& data = Data();
    data.landmarks.clear();
    data.rows.clear();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite3", "storage", [] {
        Data();
        for (bool bulk : {false, true}) {
            const std::string mode = bulk ? "bulk" : "autocommit";
            benchmark::RegisterBenchmark(("add1e5/sqlite3/" + mode).c_str(), PeerAdd, bulk)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
            benchmark::RegisterBenchmark(("add1e5/storage/" + mode).c_str(), OursAdd, bulk)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
        }
        benchmark::RegisterBenchmark("read1e5/sqlite3/by-id", PeerRead)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
        benchmark::RegisterBenchmark("read1e5/storage/by-id", OursRead)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
    }, false, &DropData);
}

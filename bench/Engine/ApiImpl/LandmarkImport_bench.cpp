// Landmark imports into a store file in memory-backed storage (/dev/shm), in points per second:   import1e5: 10^5
// points played by the fake decoder on the import's worker and stored on the     API thread in batches of 1000, one
// fast update each; the floor is SQLite's C interface     inserting the same rows (tile, texts, position, icon,
// category, time, a body of the same size)     in 1000-row transactions;   geojson1e5: the same points as a GeoJSON
// file read by the GeoJSON decoder and stored, beside     GDAL's ogr2ogr (GDALVectorTranslate) loading that file into a
// GeoPackage: the same parse and     insert work;   add: one AddLandmark outside fast update mode with one manager
// listener (a notification and     the storage's autocommit insert), in microseconds, beside SQLite's autocommit insert
// of one row.
#include "../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/BenchMain.h"
#include "support/LandmarkStoreBench.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/GeoCodecFakes.h"

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/DateTime/MultiTimer.h>
#include <QTreeTools/QTreeDef.h>
#include <benchmark/benchmark.h>
#include <gdal/gdal_utils.h>
#include <gdal/ogr_api.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The count should stay a multiple of 1000: PeerBatches commits at the last row of each thousand,
// and a shorter final batch would be left open.
constexpr int kPoints = 100000;
using qorbench::kLandmarkStorePragmas;
using qorbench::kLandmarkStoreSchema;
using qorbench::StoreIcons;
using qorbench::StoreSdk;

// Falls back to /tmp when /dev/shm is not writable, and the figures then depend on what lies
// behind /tmp. The process id keeps two runs at the same time off each other's files.
std::string Scratch(const char* name)
{
    return std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qor-lmkimport-" +
        std::to_string(getpid()) + "-" + name;
}
void Remove(const std::string& path)
{
    std::remove(path.c_str());
    // SQLite keeps its rollback journal under this name. One left by an aborted run could be
    // replayed into a new database at the same path. Removing a file that does not exist fails
    // without effect.
    std::remove((path + "-journal").c_str());
}

// A manager with one listener: each notification is counted.
class OneListener : public qorImpl::CLandmarkStoreMgr {
public:
    // Both overloads count one per call, however many landmarks the call reports.
    void NotifyLandmarkStoreUpdated(int, int, int) override { ++heard; }
    void NotifyLandmarkStoreUpdated(int, int, const qor::List<int>&) override { ++heard; }
    bool HasNotificationTarget() const override { return true; }
    long heard = 0;
};
class Completion : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    // Import() polls done and then reads result, so result is set first. Both are plain members,
    // so the notification has to arrive on the polling thread, from within TimerEvent().
    void notifyComplete(int r, qor::String) override { result = r, done = true; }
    bool done = false;
    int result = 0;
};

// Point i of the data set, in degrees.
double Lat(int i) { return 40.0 + (i % 1000) * 0.001; }
// The integer division makes a grid of 1000 latitudes by 100 longitudes. Point 12345 lies at
// latitude 40.345 and longitude 10.012.
double Lon(int i) { return 10.0 + (i / 1000) * 0.001; }

// The SDK, icons, manager and platform timer of our runs.
struct TOurs {
    StoreSdk sdk;
    StoreIcons icons;
    OneListener manager;
    qortest::ScopedRegistry registry;
    TOurs()
    {
        qor::SDKPtr = &sdk;
        registry.Lend(registry.m_pIconService, static_cast<icon::Service*>(&icons));
        registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&manager));
    }
    ~TOurs()
    {
        // The cleanups run while SDKPtr is still set and the members are still alive.
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
    // A new store over a new file.
    pz::shared_ptr<qorImpl::CLandmarkStore> NewStore(const std::string& path)
    {
        // Deletes what an earlier iteration left at the path, so the store starts from a new file.
        // A store still open on that path has to be released before the call.
        Remove(path);
        // Widens byte by byte, which is right for ASCII paths such as those Scratch() builds, but
        // not for other UTF-8 text.
        const std::u16string wide(path.begin(), path.end());
        auto made = qorImpl::CLandmarkStore::Produce(wide.c_str(), u"bench", -1);
        // Zero means success for both calls, and Init runs only on a store that was produced. A
        // failure of either gives an empty pointer, which the benchmarks test for.
        return made.second == 0 && made.first->Init(true, nullptr) == 0 ? made.first
                                                                        : pz::shared_ptr<qorImpl::CLandmarkStore>();
    }
    // Runs one import to its end on this (the API) thread; its completion result.
    static int Import(qorImpl::CLandmarkStore& store, const std::string* file)
    {
        // Lives on this stack frame and is lent to the import as its listener, so the function
        // must not return between a successful start and the completion.
        Completion heard;
        pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
        int started = 0;
        if (file) {
            started = store.ImportLandmarks(qorImpl::CString(file->c_str(), -1), qor::LFF_GeoJson, icon::IconImpl(-1),
                -1, qor::Listener<qor::IProgressListener>(&heard));
        } else {
            // The bytes only stand in for a file; the points themselves come from the list the
            // fake decoder plays.
            qorImpl::CDataBuffer buffer("{}", 2);
            started = store.ImportLandmarks(
                buffer, qor::LFF_GeoJson, icon::IconImpl(-1), -1, qor::Listener<qor::IProgressListener>(&heard));
        }
        // An import that did not start is reported at once, as there may be no completion to wait
        // for.
        if (started != 0)
            return started;
        // This thread drives the timer by hand until the completion arrives. The second test of
        // done avoids a needless yield after the last event, since the wait is part of the time
        // measured.
        while (!heard.done) {
            timer->TimerEvent();
            if (!heard.done)
                std::this_thread::yield();
        }
        return heard.result;
    }
};

void PointsPerSecond(benchmark::State& state)
{
    // The rate is multiplied by the iterations: two iterations in four seconds give 2 * 100000 / 4
    // = 50000 points per second.
    state.counters["points_per_second"] = benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- import1e5: the fake decoder against SQLite's batched inserts

void OursFakeDecoder(benchmark::State& state)
{
    TOurs ours;
    qortest::GeoCodecFakes fakes;
    // The points are laid out in map units, 1000 by 100 of them at steps of 3000, starting from a
    // hundredth of the map's left and top edges. The list is filled once and played again in each
    // iteration.
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    for (int i = 0; i < kPoints; ++i)
        fakes.m_Play.push_back({geoparser::Point, u"", u"",
            {map.left / 100 + (i % 1000) * 3000, map.top / 100 + (i / 1000) * 3000, 12.0, i * 99 / kPoints}});
    const std::string path = Scratch("ours.lmk");
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<qorImpl::CLandmarkStore> store = ours.NewStore(path);
        state.ResumeTiming();
        if (!store || TOurs::Import(*store, nullptr) != 0) {
            state.SkipWithError("import failed");
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            break;
        }
        state.PauseTiming();
        // Closing the store is kept off the clock, and it must happen before the next NewStore()
        // deletes the file.
        store.reset();
        state.ResumeTiming();
    }
    Remove(path);
    PointsPerSecond(state);
}

struct TPeer {
    sqlite3* db = nullptr;
    // Closing a null handle does nothing. sqlite3_close refuses while a statement is still open,
    // so statements must be finalized before the peer goes out of scope.
    ~TPeer() { sqlite3_close(db); }
    bool Open(const std::string& path)
    {
        Remove(path);
        return sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, kLandmarkStorePragmas, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, kLandmarkStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

// The body the storage writes for a landmark of the import (no texts of its own beside the columns).
std::string Body()
{
    qorImpl::CLandmark l;
    l.SetCoordinates(qorImpl::CCoordinates(Lat(1), Lon(1), 12.0));
    pz::BinMem mem;
    l.WriteBody(mem);
    // The string serves as a byte container. The size is passed because a body may hold zero
    // bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), static_cast<size_t>(mem.GetSize()));
}

void PeerBatches(benchmark::State& state)
{
    const std::string path = Scratch("peer.lmk");
    const std::string body = Body();
    for (auto _ : state) {
        state.PauseTiming();
        TPeer peer;
        if (!peer.Open(path)) {
            state.SkipWithError("sqlite3 open failed");
            break;
        }
        state.ResumeTiming();
        // Prepared once per database and reused for all the rows, so parsing the SQL weighs little
        // in the result.
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(peer.db,
            "INSERT INTO LMK(tile,name,desc,coord,icon,categ,upd,body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)", -1, &insert,
            nullptr);
        for (int i = 0; i < kPoints; ++i) {
            // Rows 0 to 999 form the first transaction and rows 99000 to 99999 the last, a hundred
            // in all.
            if (i % 1000 == 0)
                sqlite3_exec(peer.db, "BEGIN;", nullptr, nullptr, nullptr);
            const pz::Vec2<int> at = qorTranslations::qor2pz(qorImpl::CCoordinates(Lat(i), Lon(i), 12.0));
            sqlite3_bind_int(insert, 1, static_cast<int>(qttools::CQTOps::m_QTDefs.GetTileId(at, 5)));
            sqlite3_bind_text(insert, 2, "", 0, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "", 0, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, pz::SQLStatement::PParam::PackPoint(at));
            sqlite3_bind_int(insert, 5, 6008);
            sqlite3_bind_int(insert, 6, -1);
            sqlite3_bind_int64(insert, 7, 1000 + i);
            // SQLITE_STATIC tells SQLite not to copy the bytes, so body must outlive the
            // statement. It is declared outside the loop and does.
            sqlite3_bind_blob(insert, 8, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
            if (i % 1000 == 999)
                sqlite3_exec(peer.db, "COMMIT;", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(insert);
    }
    Remove(path);
    PointsPerSecond(state);
}

// ---- geojson1e5: the GeoJSON decoder against ogr2ogr into a GeoPackage

const std::string& GeoJsonFile()
{
    // Written once per process, on the first call, and then shared by both GeoJSON benchmarks. The
    // stream is closed when the lambda returns, so the file is complete before a caller gets its
    // path.
    static const std::string path = [] {
        const std::string file = Scratch("points.geojson");
        std::ofstream out(file);
        out << "{\"type\":\"FeatureCollection\",\"features\":[";
        char line[256];
        for (int i = 0; i < kPoints; ++i) {
            // GeoJSON puts the longitude first. The comma goes before each feature but the first,
            // which keeps the array valid. The longest line has about 130 characters and fits the
            // buffer.
            std::snprintf(line, sizeof line,
                "%s{\"type\":\"Feature\",\"properties\":{\"name\":\"Point %d\",\"ele\":12.7},"
                "\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.6f,%.6f]}}",
                i ? "," : "", i, Lon(i), Lat(i));
            out << line;
        }
        out << "]}";
        return file;
    }();
    return path;
}

void OursGeoJson(benchmark::State& state)
{
    TOurs ours;
    // Fetched before the loop, so that writing the file is not timed.
    const std::string& file = GeoJsonFile();
    const std::string path = Scratch("ours-json.lmk");
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<qorImpl::CLandmarkStore> store = ours.NewStore(path);
        state.ResumeTiming();
        if (!store || TOurs::Import(*store, &file) != 0) {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    Remove(path);
    PointsPerSecond(state);
}

void PeerOgr2Ogr(benchmark::State& state)
{
    // The drivers must be registered before GDALOpenEx can recognise the GeoJSON file or the GPKG
    // output can be created.
    GDALAllRegister();
    const std::string& file = GeoJsonFile();
    const std::string out = Scratch("points.gpkg");
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(out.c_str());
        state.ResumeTiming();
        // Opening the source is timed as well, because reading and parsing the file belongs to the
        // work compared.
        GDALDatasetH source = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        char* args[] = {const_cast<char*>("-f"), const_cast<char*>("GPKG"), nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args, nullptr);
        int failed = 0;
        GDALDatasetH target =
            source ? GDALVectorTranslate(out.c_str(), nullptr, 1, &source, options, &failed) : nullptr;
        GDALVectorTranslateOptionsFree(options);
        // Closing the dataset finishes writing the GeoPackage, so it stays inside the timed part.
        // Both handles are closed before the result is judged, which covers the failure path too.
        if (target)
            GDALClose(target);
        if (source)
            GDALClose(source);
        if (!target || failed) {
            state.SkipWithError("ogr2ogr failed");
            break;
        }
    }
    std::remove(out.c_str());
    PointsPerSecond(state);
}

// ---- add: one AddLandmark with one listener against one autocommit insert

void OursAdd(benchmark::State& state)
{
    TOurs ours;
    const std::string path = Scratch("ours-add.lmk");
    pz::shared_ptr<qorImpl::CLandmarkStore> store = ours.NewStore(path);
    qorImpl::CLandmark landmark;
    int i = 0;
    for (auto _ : state) {
        // The same landmark object is added again and again, so the store id is cleared before
        // each add.
        landmark.ResetLandmarkStoreId();
        landmark.SetCoordinates(qorImpl::CCoordinates(Lat(i), Lon(i), 0.0));
        ++i;
        // A store that could not be made is caught here as well, before the pointer is used.
        if (!store || store->AddLandmark(landmark, -1) != 0) {
            state.SkipWithError("add failed");
            break;
        }
    }
    // The store is released before its file is deleted and before ours takes down the SDK.
    store.reset();
    Remove(path);
}

void PeerAdd(benchmark::State& state)
{
    const std::string path = Scratch("peer-add.lmk");
    const std::string body = Body();
    TPeer peer;
    if (!peer.Open(path)) {
        state.SkipWithError("sqlite3 open failed");
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(peer.db,
        "INSERT INTO LMK(tile,name,desc,coord,icon,categ,upd,body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)", -1, &insert,
        nullptr);
    int i = 0;
    // No BEGIN surrounds the steps, so each sqlite3_step commits its own row.
    for (auto _ : state) {
        const pz::Vec2<int> at = qorTranslations::qor2pz(qorImpl::CCoordinates(Lat(i), Lon(i), 0.0));
        sqlite3_bind_int(insert, 1, static_cast<int>(qttools::CQTOps::m_QTDefs.GetTileId(at, 5)));
        sqlite3_bind_text(insert, 2, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "", 0, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, pz::SQLStatement::PParam::PackPoint(at));
        sqlite3_bind_int(insert, 5, 6008);
        sqlite3_bind_int(insert, 6, -1);
        sqlite3_bind_int64(insert, 7, 1000 + i++);
        sqlite3_bind_blob(insert, 8, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The connection is still open here and closes when peer leaves the scope. On POSIX systems an
    // unlinked file lasts until then.
    Remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:sqlite3,ogr2ogr", "store", [] {
        // The fixed iteration counts make the runs of a pair do equal work: 2 * 100000 points for
        // the imports and 2000 single adds. Each of the five repetitions calls the function anew,
        // so the add runs start again at point 0 with a new file.
        const struct {
            const char* name;
            void (*run)(benchmark::State&);
            benchmark::TimeUnit unit;
            int iterations;
        } runs[] = {
            {"import1e5/sqlite3/1000-row-transactions", PeerBatches, benchmark::kMillisecond, 2},
            {"import1e5/store/1000-row-transactions", OursFakeDecoder, benchmark::kMillisecond, 2},
            {"geojson1e5/ogr2ogr/file", PeerOgr2Ogr, benchmark::kMillisecond, 2},
            {"geojson1e5/store/file", OursGeoJson, benchmark::kMillisecond, 2},
            {"add/sqlite3/one-listener", PeerAdd, benchmark::kMicrosecond, 2000},
            {"add/store/one-listener", OursAdd, benchmark::kMicrosecond, 2000},
        };
        for (const auto& r : runs)
            benchmark::RegisterBenchmark(r.name, r.run)
                ->Unit(r.unit)
                ->UseRealTime()
                ->Iterations(r.iterations)
                ->Repetitions(5);
    });
}

// The landmark store manager over 200 store files of 1,000 landmarks each in memory-backed storage
// (/dev/shm), the first application path:
//   init: a new manager's start-up scan (listing, sorting, opening every store and reading its
//     header, then the map POI store), beside SQLite's bare C interface opening the same files,
//     listed and sorted by name, and reading each HEAD row (the floor);
//   lend: GetLandmarkStore plus ReleaseLandmarkStore 10^6 times over the registered ids in turn,
//     beside std::lower_bound over a sorted vector of the same ids raising and lowering a count
//     beside each (the floor); the counter per_call is each run's time over the 10^6 calls.
#include "../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkStoreBench.h"

#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Platform/Utils/System.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The manager is expected to report one store more than this, 201, because it adds the map POI
// store.
constexpr int kStores = 200;
constexpr int kLandmarksPerStore = 1000;
constexpr int kLends = 1000000;

// The process id keeps simultaneous runs apart, and having everything under one root lets the
// destructor remove it in one call.
std::string Root() { return "/dev/shm/qor-bench-lmkmgr-" + std::to_string(getpid()); }
// Has to stay below the resource path given to SetAppPaths, since the manager finds the stores
// through that path while the peer lists this folder directly.
std::string Folder() { return Root() + "/res/Data/Landmarks"; }
// Widens byte by byte, which is right for ASCII only; the paths here contain nothing else.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Writes the store files once; the benchmarks then only open and read them. A failed step clears
// ok, which ends both loops, and each benchmark checks it before it starts.
struct TWorld {
    qorbench::StoreSdk sdk;
    qorbench::StoreIcons icons;
    qortest::ScopedRegistry registry;
    bool ok = false;
    TWorld()
    {
        qor::SDKPtr = &sdk;
        registry.Lend(registry.m_pIconService, static_cast<icon::Service*>(&icons));
        // The folders come first, as SQLite creates a missing file but not a missing directory.
        fs::create_directories(Folder());
        fs::create_directories(Root() + "/data");
        ok = pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(Wide(Root() + "/res").c_str(), true,
                                                                      Wide(Root() + "/data").c_str(), true);
        for (int s = 0; s < kStores && ok; ++s) {
            qorImpl::TLmkStoreHeader header;
            const std::string name = "Store " + std::to_string(s);
            header.m_Name.Assign(name.c_str(), -1);
            CLandmarkStorage storage(header);
            char file[32];
            // Zero padding makes name order equal number order: store 7 becomes /s007.xlm and
            // sorts before /s010.xlm. The extension is the one PeerInit filters by.
            std::snprintf(file, sizeof file, "/s%03d.xlm", s);
            // Bulk mode puts the 1,000 adds of a store into one transaction instead of one each.
            ok = storage.Create(Wide(Folder() + file).c_str()) && storage.StartBulkMode();
            for (int i = 0; i < kLandmarksPerStore && ok; ++i) {
                qorImpl::CLandmark l;
                const std::string text = "Landmark " + std::to_string(i);
                l.SetName(qorImpl::CString(text.c_str(), -1));
                // Spreads the landmarks over a grid of 100 by 10: i = 250 gives 40.50 and 10.02.
                l.SetCoordinates(qorImpl::CCoordinates(40.0 + (i % 100) * 0.01, 10.0 + (i / 100) * 0.01, 0.0));
                ok = storage.AddLandmark(l, -1) == 0;
            }
            ok = ok && storage.StopBulkMode(false);
        }
    }
    ~TWorld()
    {
        // The cleanups run while the SDK pointer is still set, and the files are removed last.
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        std::error_code ec;
        // The overload with an error code reports a failure there instead of throwing out of a
        // destructor.
        fs::remove_all(Root(), ec);
    }
};

TWorld* g_world = nullptr;

void OursInit(benchmark::State& state)
{
    if (!g_world->ok) {
        state.SkipWithError("store files");
        return;
    }
    for (auto _ : state) {
        auto manager = std::make_unique<qorImpl::CLandmarkStoreMgr>();
        // Checking the count as well keeps a scan that skipped some stores from passing as a fast
        // one.
        if (!manager->Init() || manager->Count() != kStores + 1) {
            state.SkipWithError("init");
            break;
        }
        // Closing the stores is not the scan's work.
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}

void PeerInit(benchmark::State& state)
{
    if (!g_world->ok) {
        state.SkipWithError("store files");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().extension() == ".xlm")
                files.push_back(entry.path().string());
        // A directory iterator gives no particular order, so the sort is needed, and it is part of
        // the work being compared.
        std::sort(files.begin(), files.end());
        // The connections stay open until the timer is paused, so closing them is left out as it
        // is for the manager.
        std::vector<sqlite3*> open;
        int rows = 0;
        for (const std::string& file : files) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                break;
            open.push_back(db);
            sqlite3_stmt* st = nullptr;
            // SQLite puts off reading the schema until a statement needs it, so it is the prepare
            // and the step that make the peer really read each file.
            if (sqlite3_prepare_v2(db, "SELECT name,qt,uid,access,valid FROM HEAD", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
                benchmark::DoNotOptimize(sqlite3_column_int(st, 1));
                ++rows;
            }
            // Finalizing comes before the close, which SQLite refuses while a statement is
            // outstanding; a null statement from a failed prepare is accepted.
            sqlite3_finalize(st);
        }
        state.PauseTiming();
        for (sqlite3* db : open)
            sqlite3_close(db);
        state.ResumeTiming();
        if (rows != kStores) {
            state.SkipWithError("head rows");
            break;
        }
    }
}

void PerCall(benchmark::State& state)
{
    // The inverted rate is time divided by iterations times 10^6: three iterations taking 60 ms
    // together give 20 ns per call.
    state.counters["per_call"] =
        benchmark::Counter(kLends, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void OursLend(benchmark::State& state)
{
    qorImpl::CLandmarkStoreMgr manager;
    if (!g_world->ok || !manager.Init()) {
        state.SkipWithError("init");
        return;
    }
    std::vector<int> ids;
    for (int i = 0; i < manager.Count(); ++i)
        ids.push_back(manager.GetId(i));
    for (auto _ : state) {
        size_t next = 0;
        for (int i = 0; i < kLends; ++i) {
            qor::ILandmarkStore* store = manager.GetLandmarkStore(ids[next]);
            benchmark::DoNotOptimize(store);
            // Each loan is returned at once, so no count builds up over the 10^6 calls.
            manager.ReleaseLandmarkStore(store);
            // Wraps by comparison, which keeps a division out of the timed loop; the peer steps
            // the same way.
            next = next + 1 == ids.size() ? 0 : next + 1;
        }
    }
    PerCall(state);
}

void PeerLend(benchmark::State& state)
{
    // Supplies only the ids here, so that both sides look up the same set in the same order.
    qorImpl::CLandmarkStoreMgr manager;
    if (!g_world->ok || !manager.Init()) {
        state.SkipWithError("init");
        return;
    }
    std::vector<int> ids, counts(size_t(manager.Count()), 0);
    for (int i = 0; i < manager.Count(); ++i)
        ids.push_back(manager.GetId(i));
    for (auto _ : state) {
        size_t next = 0;
        for (int i = 0; i < kLends; ++i) {
            // The binary search requires ascending ids, and they are used in the order the manager
            // lists them. The position found also selects the count: the fourth id uses counts[3].
            const auto at = std::lower_bound(ids.begin(), ids.end(), ids[next]);
            int* count = at != ids.end() && *at == ids[next] ? &counts[size_t(at - ids.begin())] : nullptr;
            benchmark::DoNotOptimize(count);
            if (count) {
                ++*count;
                // Forces the raised count out to memory; without it the compiler could cancel the
                // increment against the decrement.
                benchmark::ClobberMemory();
                if (*count > 0)
                    --*count;
            }
            next = next + 1 == ids.size() ? 0 : next + 1;
        }
    }
    PerCall(state);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor", "manager", [] {
        // The world is made before the benchmarks are registered, as they use g_world unchecked.
        g_world = new TWorld();
        // The sizes in the names are plain text and do not follow kStores, kLandmarksPerStore or
        // kLends.
        benchmark::RegisterBenchmark("init200x1000/floor/head", PeerInit)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
        benchmark::RegisterBenchmark("init200x1000/manager/head", OursInit)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
        benchmark::RegisterBenchmark("lend1e6/floor/by-id", PeerLend)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("lend1e6/manager/by-id", OursLend)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    }, false, [] {
        delete g_world;
        g_world = nullptr;
    });
}

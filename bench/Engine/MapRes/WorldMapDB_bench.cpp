// The world map database's start-up (InitMap: the world map file chosen and read, the storage
// client opened over 200 installed region maps, each checked by its header and kept open with its
// zone directory, country list and location head loaded) against
// opening 200 SQLite databases and reading each one's version with one query.
#include "support/BenchMain.h"
#include "support/WorldMapDBTestSupport.h"

#include <Engine/MapRes/WorldMapDB.h>
#include <MapWriter/OpenableMaps.h>
#include <Platform/Utils/Platform.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRegions = 200;

struct TTree {
    qortest::WorldMapRoot root;
    std::vector<std::string> databases;
};

// Made at the first run (the platform is up then); its folder goes at exit.
TTree& Tree()
{
    static std::unique_ptr<TTree> tree;
    if (tree)
        return *tree;
    tree = std::make_unique<TTree>();
    tree->root.Install();
    tree->root.WriteWorldMap("WM_1_0.map", mapwriter::EncodeOpenableWorldMap(qortest::PlainBaseValues()));
    for (int i = 0; i < kRegions; ++i) {
        qortest::AppMapsRoot::WriteFile(tree->root.MapPath("Region" + std::to_string(i) + ".cmap"),
                                        mapwriter::EncodeOpenableRegionMap(uint32_t(i + 1), qortest::kWorldHigh,
                                                                           qortest::kWorldLow));
        const std::string db = tree->root.ZonePath("Region" + std::to_string(i) + ".db");
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(h, "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO meta VALUES('version', 12255239);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
        tree->databases.push_back(db);
    }
    return *tree;
}

void Ours(benchmark::State& state)
{
    TTree& tree = Tree();
    // The storage client itself, as the SDK's start-up produces it, over the zone folder as the
    // online data storage.
    DBReader::IDBStorage::RemoveCreateCallback();
    qortest::ZoneFolderStorage online(tree.root.ZoneFolder());
    qortest::ScopedRegistry registry;
    registry.Lend(registry.m_pOnlineDataStorage, &online);
    for (auto _ : state) {
        pz::shared_ptr<CWorldMapDB> db = pz::make_shared<CWorldMapDB>();
        if (!db || db->InitMap(false) != 0) {
            state.SkipWithError("InitMap failed");
            break;
        }
        if (db->GetStorage()->GetMapList()->GetRegionCount() != uint32(kRegions)) {
            state.SkipWithError("regions missing");
            break;
        }
        benchmark::DoNotOptimize(db);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegions);
}

void Sqlite(benchmark::State& state)
{
    TTree& tree = Tree();
    int64_t sum = 0;
    for (auto _ : state) {
        std::vector<sqlite3*> open;
        for (const std::string& path : tree.databases) {
            sqlite3* h = nullptr;
            if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                state.SkipWithError("open failed");
                break;
            }
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "SELECT value FROM meta WHERE key='version'", -1, &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW)
                sum += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            // Kept open like the region maps, closed with the set.
            open.push_back(h);
        }
        for (sqlite3* h : open)
            sqlite3_close(h);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegions);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("WorldMapDB/sqlite/200", Sqlite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorldMapDB/initmap/200", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "initmap", RegisterAll, true);
}

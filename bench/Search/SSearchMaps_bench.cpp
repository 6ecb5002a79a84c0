// The map selection over 500 installed regions (a grid of overlapping envelopes of four sizes),
// against an SQLite R-tree ("rtree") of the same envelopes queried for those that hold the point
// and ordered by the same key. "collect": CollectFiles for one point, beside the R-tree query
// that names the first map (LIMIT 1, the same work: the target is a ratio of at most 1);
// "load": CollectFiles and Load of every entry, beside stepping through every row of the query.
// Microseconds per 100 points, and the ratio.
#include "support/BenchMain.h"
#include "support/SilentLog.h"
#include "support/LocationIndexTestSupport.h"

#include <MapWriter/LocationHeadWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Boxes lays these out as 25 columns by 20 rows, so a new count changes the number of rows and the
// area that Points has to cover.
constexpr int kMaps = 500;
// One iteration of each benchmark walks all of these points, so the reported time is per 100
// points. The labels spell the number out and must change with it.
constexpr int kPoints = 100;

// The minimum sides belong to the box and the maximum sides do not: kQuery tests minX <= x and x <
// maxX.
struct TBox {
    int x1, y1, x2, y2;
};

// Grid cells of 1000 units with boxes of 1, 2, 4 and 8 cells.
std::vector<TBox> Boxes()
{
    std::vector<TBox> boxes;
    for (int i = 0; i < kMaps; ++i) {
        // The shift cycles through 1000, 2000, 4000 and 8000. As 25 columns is not a multiple of
        // 4, the sizes move on by one from row to row: column 0 has 1000 in row 0 (i = 0) and 2000
        // in row 1 (i = 25).
        const int size = 1000 << (i % 4);
        const int x = (i % 25) * 1000, y = (i / 25) * 1000;
        boxes.push_back({x, y, x + size, y + size});
    }
    return boxes;
}

std::vector<pz::Vec2<int>> Points()
{
    std::vector<pz::Vec2<int>> points;
    // The fixed seed gives both sides the same points. The unsigned product wraps at 2^32, and the
    // shift drops the low bits, which repeat soonest in such a generator. The first step gives
    // 3429651764, so x = 13397077 % 27000 = 5077.
    uint32_t seed = 7;
    for (int i = 0; i < kPoints; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int((seed >> 8) % 27000);
        seed = seed * 1103515245u + 12345u;
        const int y = int((seed >> 8) % 22000);
        points.push_back({x, y});
    }
    return points;
}

// Both globals are filled by RegisterAll, read by the benchmarks and released by TearDown. They
// stay null if the set-up stops before reaching them.
qortest::LocationIndexMap* g_pMap = nullptr;
sqlite3* g_pDb = nullptr;

void Ours(benchmark::State& state, bool loadAll)
{
    // The engine is built once outside the timing, while the CSSearchMaps below is built anew for
    // each point and is part of the measured cost.
    CSSearchEngine engine(&g_pMap->Tools(), nullptr, nullptr, nullptr);
    const std::vector<pz::Vec2<int>> points = Points();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const pz::Vec2<int>& p : points) {
            CSSearchMaps maps(&engine);
            if (!maps.CollectFiles(p)) {
                state.SkipWithError("CollectFiles failed");
                return;
            }
            // Even the "collect" variant loads entry 0, to match the peer, which reads its first
            // row.
            const uint32 count = loadAll ? maps.GetCount() : 1;
            for (uint32 i = 0; i < count; ++i) {
                maps.Load(int(i));
                sum += maps.GetLsdHashCount() + uint32(maps.GetSelected());
            }
        }
    }
    // Keeps the sum observable, so that the compiler cannot drop the work that feeds it.
    benchmark::DoNotOptimize(sum);
    state.SetLabel("100 points");
}

// Inside maps by width + height + the Manhattan distance of the centre; the others after them
// by the distance of the centre.
const char* kQuery =
    "SELECT id, (maxX - minX) + (maxY - minY) + abs((minX + maxX) / 2 - ?1) + abs((minY + maxY) / 2 - ?2) AS k "
    "FROM boxes WHERE minX <= ?1 AND ?1 < maxX AND minY <= ?2 AND ?2 < maxY "
    "UNION ALL SELECT id, 2147483647 + ((minX + maxX) / 2 - ?1) * ((minX + maxX) / 2 - ?1) + "
    "((minY + maxY) / 2 - ?2) * ((minY + maxY) / 2 - ?2) FROM boxes "
    "WHERE NOT (minX <= ?1 AND ?1 < maxX AND minY <= ?2 AND ?2 < maxY) ORDER BY k";

void Rtree(benchmark::State& state, bool all)
{
    sqlite3_stmt* statement = nullptr;
    // LIMIT 1 cuts what is returned; the ORDER BY still decides which row that is.
    const std::string sql = std::string(kQuery) + (all ? "" : " LIMIT 1");
    if (sqlite3_prepare_v2(g_pDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    const std::vector<pz::Vec2<int>> points = Points();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const pz::Vec2<int>& p : points) {
            // ?1 and ?2 are numbered parameters, so one bind each serves all their uses in both
            // halves of the query.
            sqlite3_bind_int(statement, 1, p.x);
            sqlite3_bind_int(statement, 2, p.y);
            // The halves of the query exclude each other, so without the LIMIT each point steps
            // through all 500 boxes once. The key is read as 64 bits because keys of the second
            // half exceed an int.
            while (sqlite3_step(statement) == SQLITE_ROW)
                sum += uint64_t(sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 1));
            // A statement that has been stepped must be reset before it takes new values;
            // otherwise the binds for the next point are refused.
            sqlite3_reset(statement);
        }
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(sum);
    state.SetLabel("100 points");
}

// The row id is the index in boxes. The rtree_i32 form keeps coordinates as 32-bit integers, where
// the plain rtree would round them to floats.
bool MakeRtree(const std::vector<TBox>& boxes)
{
    if (sqlite3_open(":memory:", &g_pDb) != SQLITE_OK ||
        sqlite3_exec(g_pDb, "CREATE VIRTUAL TABLE boxes USING rtree_i32(id, minX, maxX, minY, maxY)", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "INSERT INTO boxes VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    for (size_t i = 0; i < boxes.size(); ++i) {
        sqlite3_bind_int(insert, 1, int(i));
        sqlite3_bind_int(insert, 2, boxes[i].x1);
        // The table wants each axis as a minimum and maximum pair, so x2 comes before y1, unlike
        // in TBox.
        sqlite3_bind_int(insert, 3, boxes[i].x2);
        sqlite3_bind_int(insert, 4, boxes[i].y1);
        sqlite3_bind_int(insert, 5, boxes[i].y2);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return true;
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    const std::vector<TBox> boxes = Boxes();
    std::vector<qortest::LocationIndexMap::TRegion> regions;
    // All regions carry the same encoded index and differ only in their envelopes, which are also
    // what the R-tree holds.
    for (const TBox& b : boxes) {
        mapwriter::TLocIndexDesc index;
        index.version = 2;
        index.sections = {{1, 2, 3}};
        index.hash.assign(64, 0);
        // Fills the nine bounds with 6, 12 and so on up to 54.
        for (uint32_t i = 0; i < 9; ++i)
            index.kindBounds[i] = 6 * i + 6;
        qortest::LocationIndexMap::TRegion r;
        r.x1 = b.x1;
        r.y1 = b.y1;
        r.x2 = b.x2;
        r.y2 = b.y2;
        r.location = mapwriter::EncodeLocIndex(index);
        regions.push_back(r);
    }
    g_pMap = new qortest::LocationIndexMap;
    // The calls run in order and stop at the first failure. Nothing is registered then, so no
    // benchmark meets a missing map or database.
    if (!g_pMap->Create(qortest::ELocMapKind::eKeyLengths, {}, 16) || !g_pMap->PutRegions(regions) ||
        !MakeRtree(boxes)) {
        std::fprintf(stderr, "the maps could not be written\n");
        return;
    }
    // The last argument is handed to the function as its bool. The middle part of each name is one
    // of the two words main passes.
    benchmark::RegisterBenchmark("map_selection/rtree/collect", Rtree, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("map_selection/maps/collect", Ours, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("map_selection/rtree/load", Rtree, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("map_selection/maps/load", Ours, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Copes with a set-up that stopped halfway, as either pointer may still be null. The log hook goes
// last, so it is still in place while the map is destroyed.
void TearDown()
{
    delete g_pMap;
    g_pMap = nullptr;
    if (g_pDb)
        sqlite3_close(g_pDb);
    g_pDb = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "maps", RegisterAll, true, TearDown);
}

// The landmark storage's searches over 10^5 landmarks in a store file in memory-backed storage
// (/dev/shm), beside SQLite doing the same with its own tools on a copy of the same rows:
//   rect: SearchInRect into a list at tile level 5 and 12, with a city-sized (0.2 degrees) and a
//     country-sized (4 degrees) rectangle inside the 10 x 10 degrees the landmarks cover, beside
//     an R*Tree (rtree_i32) of the same positions queried by box and joined with the same rows;
//     both sides turn every row into a full landmark of a list (texts, position, body decoded);
//     us per search;
//   browse: a browse session by name with a name filter (FTS5 over the names) made and let go,
//     beside a temporary table of the ids whose name holds the word (a LIKE scan), sorted by name
//     the same; ms per session;
//   distance: qor_distance over 10^5 position pairs of a temporary table in one statement, beside
//     GeographicLib's Geodesic::WGS84().Inverse on the same pairs in a loop; s per pair, and the
//     largest relative difference of the sphere from the ellipsoid (counter max_rel_diff).
#include "../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/BenchMain.h"
#include "support/FakeSdk.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLandmarks = 100000;
constexpr int kDeg = 3200000;
const char* const kWords[] = {"bakery", "museum", "station", "harbour", "church", "market", "garden", "bridge",
                              "tower",  "castle", "school", "library", "theatre", "stadium", "hotel", "cafe"};

class StoreSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    int Produce(qor::ILandmark*& out) override { return out = new qorImpl::CLandmark(), 0; }
};

std::string Path(const std::string& who) { return "/dev/shm/qor-bench-lmksearch-" + std::to_string(getpid()) + "-" + who; }
void Remove(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
}

// A store of a level with the 10^5 landmarks, and a copy of its file with the R*Tree beside.
// The one SDK of the runs (its landmarks fill the lists), made with the first store.
StoreSdk* g_Sdk = nullptr;

struct TStore {
    qorImpl::TLmkStoreHeader header;
    std::unique_ptr<CLandmarkStorage> storage;
    std::string path, peerPath;
    sqlite3* peer = nullptr;

    explicit TStore(int level) : ok(Build(level)) {}
    bool Build(int level)
    {
        header.m_Name.Assign(u"bench", -1);
        header.m_nStorageTileLevel = level;
        path = Path("ours-" + std::to_string(level));
        peerPath = Path("peer-" + std::to_string(level));
        Remove(path);
        storage = std::make_unique<CLandmarkStorage>(header);
        if (!storage->Create(std::u16string(path.begin(), path.end()).c_str()) || !storage->StartBulkMode())
            return false;
        std::mt19937 rng(level);
        std::uniform_int_distribution<int> lon(5 * kDeg, 15 * kDeg), lat(45 * kDeg, 55 * kDeg);
        for (int i = 0; i < kLandmarks; ++i) {
            qorImpl::CLandmark l;
            const std::string name = std::string("Place ") + kWords[i % 16] + " " + std::to_string(i);
            l.SetName(qorImpl::CString(name.c_str(), -1));
            l.SetDescription(qorImpl::CString("A landmark of the benchmark", -1));
            l.SetPosition(pz::Vec2<int>(lon(rng), lat(rng)));
            if (storage->AddLandmark(l, -1) != 0)
                return false;
        }
        if (!storage->StopBulkMode(false))
            return false;
        Remove(peerPath);
        std::filesystem::copy_file(path, peerPath);
        // Positions are positive here: x and y come out of the packed value by plain masks.
        if (sqlite3_open_v2(peerPath.c_str(), &peer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(peer,
                         "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = ON;"
                         "CREATE VIRTUAL TABLE RT USING rtree_i32(id, minx, maxx, miny, maxy);"
                         "INSERT INTO RT SELECT id, coord & 4294967295, coord & 4294967295, coord >> 32, coord >> 32 "
                         "FROM LMK;",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        return true;
    }
    ~TStore()
    {
        storage.reset();
        if (peer)
            sqlite3_close(peer);
        Remove(path);
        Remove(peerPath);
    }
    bool ok;
};

// Made on first use, dropped before the platform stops.
TStore* g_Stores[13] = {};
TStore& Store(int level)
{
    if (!g_Sdk) {
        g_Sdk = new StoreSdk;
        qor::SDKPtr = g_Sdk;
    }
    if (!g_Stores[level])
        g_Stores[level] = new TStore(level);
    return *g_Stores[level];
}
void DropStores()
{
    for (TStore*& s : g_Stores) {
        delete s;
        s = nullptr;
    }
    if (g_Sdk) {
        g_Sdk->RunCleanups();
        qor::SDKPtr = nullptr;
        delete g_Sdk;
        g_Sdk = nullptr;
    }
}

pz::Envelope<int> Rect(bool country)
{
    const int side = country ? 4 * kDeg : kDeg / 5;
    return pz::Envelope<int>(9 * kDeg, 49 * kDeg, 9 * kDeg + side, 49 * kDeg + side, false);
}

void OursRect(benchmark::State& state, int level, bool country)
{
    TStore& s = Store(level);
    if (!s.ok)
        return state.SkipWithError("store");
    const pz::Envelope<int> rect = Rect(country);
    size_t found = 0;
    for (auto _ : state) {
        CLandmarkStorage::TLandmarkList list;
        if (!s.storage->SearchInRect(rect, uint32_t(-2), list))
            return state.SkipWithError("search");
        found = size_t(list.GetCount());
    }
    state.counters["found"] = double(found);
}

void PeerRect(benchmark::State& state, int level, bool country)
{
    TStore& s = Store(level);
    if (!s.ok)
        return state.SkipWithError("store");
    const pz::Envelope<int> rect = Rect(country);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.peer,
                           "SELECT LMK.* FROM RT JOIN LMK ON LMK.id = RT.id WHERE RT.minx >= ?1 AND RT.minx < ?2 "
                           "AND RT.miny >= ?3 AND RT.miny < ?4",
                           -1, &st, nullptr) != SQLITE_OK)
        return state.SkipWithError("prepare");
    size_t found = 0;
    pz::BinMem body;
    for (auto _ : state) {
        CLandmarkStorage::TLandmarkList list;
        sqlite3_bind_int(st, 1, rect.left);
        sqlite3_bind_int(st, 2, rect.right);
        sqlite3_bind_int(st, 3, rect.top);
        sqlite3_bind_int(st, 4, rect.bottom);
        bool ok = true;
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            // The same full landmark the storage's reader makes of a row.
            qorImpl::CLandmark* l = static_cast<qorImpl::CLandmark*>(list.AddItem(-1));
            l->m_nLandmarkId = sqlite3_column_int(st, 0);
            l->SetName(qorImpl::CString(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), -1));
            l->SetDescription(qorImpl::CString(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), -1));
            const uint64_t coord = uint64_t(sqlite3_column_int64(st, 4));
            l->SetPosition(pz::Vec2<int>(int32_t(uint32_t(coord)), int32_t(uint32_t(coord >> 32))));
            body.Empty();
            body.Write(sqlite3_column_blob(st, 8), (unsigned long)(sqlite3_column_bytes(st, 8)));
            body.SeekStart();
            ok = l->ReadBody(body);
            l->m_nLandmarkStoreId = s.header.m_nId;
        }
        sqlite3_reset(st);
        if (!ok)
            return state.SkipWithError("read");
        found = size_t(list.GetCount());
    }
    sqlite3_finalize(st);
    state.counters["found"] = double(found);
}

void OursBrowse(benchmark::State& state)
{
    TStore& s = Store(5);
    if (!s.ok)
        return state.SkipWithError("store");
    qor::LandmarkBrowseSessionSettings settings;
    settings.ordering = 0;
    settings.nameFilter = qor::String(u"museum");
    int count = 0;
    for (auto _ : state) {
        const int n = s.storage->RegisterBrowseSession(1, settings, pz::function<void, unsigned int>());
        if (n <= 0)
            return state.SkipWithError("register");
        count = s.storage->GetBrowseSessionLmkCount(unsigned(n));
        s.storage->UnregisterBrowseSession(unsigned(n));
    }
    state.counters["found"] = count;
}

void PeerBrowse(benchmark::State& state)
{
    TStore& s = Store(5);
    if (!s.ok)
        return state.SkipWithError("store");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.peer, "CREATE TEMP TABLE P as SELECT id FROM LMK WHERE name LIKE ?1 ORDER BY name", -1, &st,
                           nullptr) != SQLITE_OK)
        return state.SkipWithError("prepare");
    int count = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, "%museum%", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            return state.SkipWithError("create");
        sqlite3_reset(st);
        sqlite3_stmt* c = nullptr;
        sqlite3_prepare_v2(s.peer, "SELECT COUNT(*) FROM P", -1, &c, nullptr);
        if (sqlite3_step(c) == SQLITE_ROW)
            count = sqlite3_column_int(c, 0);
        sqlite3_finalize(c);
        sqlite3_exec(s.peer, "DROP TABLE temp.P", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    state.counters["found"] = count;
}

// 10^5 pairs: a reference and a position up to 20 degrees away, anywhere but the poles.
struct TPair {
    int lat, lon, x, y;
};
const std::vector<TPair>& Pairs()
{
    static const std::vector<TPair> pairs = [] {
        std::vector<TPair> p;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> lat(-80 * kDeg, 80 * kDeg), lon(-180 * kDeg, 180 * kDeg - 1),
            off(-10 * kDeg, 10 * kDeg);
        for (int i = 0; i < kLandmarks; ++i) {
            TPair q;
            q.lat = lat(rng);
            q.lon = lon(rng);
            q.y = std::max(-85 * kDeg, std::min(85 * kDeg, q.lat + off(rng)));
            q.x = q.lon + off(rng);
            p.push_back(q);
        }
        return p;
    }();
    return pairs;
}

// Seconds per pair (printed with its SI prefix: 133n is 133 ns).
void PerPair(benchmark::State& state)
{
    state.counters["s_per_pair"] =
        benchmark::Counter(double(kLandmarks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double Geodesic(const TPair& p)
{
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(p.lat / double(kDeg), p.lon / double(kDeg), p.y / double(kDeg),
                                             p.x / double(kDeg), s12);
    return s12;
}

void OursDistance(benchmark::State& state)
{
    TStore& s = Store(5);
    if (!s.ok)
        return state.SkipWithError("store");
    sqlite3* db = s.storage->GetDatabase()->GetHandle();
    sqlite3_exec(db, "DROP TABLE IF EXISTS temp.PAIRS; CREATE TEMP TABLE PAIRS(lat INTEGER, lon INTEGER, coord INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO temp.PAIRS VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const TPair& p : Pairs()) {
        sqlite3_bind_int(ins, 1, p.lat);
        sqlite3_bind_int(ins, 2, p.lon);
        sqlite3_bind_int64(ins, 3, pz::SQLStatement::PParam::PackPoint(pz::Vec2<int>(p.x, p.y)));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT qor_distance(lat, lon, coord) FROM temp.PAIRS ORDER BY ROWID", -1, &st, nullptr);
    std::vector<double> got(Pairs().size());
    for (auto _ : state) {
        size_t i = 0;
        while (sqlite3_step(st) == SQLITE_ROW && i < got.size())
            got[i++] = sqlite3_column_double(st, 0);
        sqlite3_reset(st);
        if (i != got.size())
            return state.SkipWithError("rows");
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DROP TABLE temp.PAIRS", nullptr, nullptr, nullptr);
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const double g = Geodesic(Pairs()[i]);
        if (g > 1000)
            worst = std::max(worst, std::fabs(got[i] - g) / g);
    }
    state.counters["max_rel_diff"] = worst;
    PerPair(state);
}

void PeerDistance(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        for (const TPair& p : Pairs())
            sum += Geodesic(p);
    benchmark::DoNotOptimize(sum);
    PerPair(state);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "sqlite3-rtree,sqlite3-like,geographiclib", "storage",
        [] {
            for (int level : {5, 12})
                for (bool country : {false, true}) {
                    const std::string detail = "level" + std::to_string(level) + (country ? "-country" : "-city");
                    benchmark::RegisterBenchmark(("rect/sqlite3-rtree/" + detail).c_str(), PeerRect, level, country)
                        ->Unit(benchmark::kMicrosecond)
                        ->Repetitions(5);
                    benchmark::RegisterBenchmark(("rect/storage/" + detail).c_str(), OursRect, level, country)
                        ->Unit(benchmark::kMicrosecond)
                        ->Repetitions(5);
                }
            benchmark::RegisterBenchmark("browse/sqlite3-like/filtered", PeerBrowse)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
            benchmark::RegisterBenchmark("browse/storage/filtered", OursBrowse)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
            benchmark::RegisterBenchmark("distance/geographiclib/1e5", PeerDistance)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
            benchmark::RegisterBenchmark("distance/storage/1e5", OursDistance)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
        },
        false, DropStores);
}

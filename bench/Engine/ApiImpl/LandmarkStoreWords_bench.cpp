// A landmark store's word search and map tiles, beside SQLite and Boost.Geometry doing the same:
//   words: AsyncSearchText over 10^5 landmarks (names and descriptions) with one and with three
//     words, keeping the 15 nearest, beside an FTS5 MATCH over the same names and descriptions
//     reading every matching row, and beside the same LIKE scan as the store's run by SQLite over a
//     plain table of the names and descriptions (the store's design without the store); ms per search;
//   tile: Process of a new tile over the cached storage tile holding the first 1,000 landmarks (and
//     the others that fall in it), beside an rtree box query of the tile over the same positions
//     (the floor); us per tile.
#include "../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/FakeSdkWorld.h"
#include "support/PositionRtree.h"

#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <QTreeTools/QTreeDef.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace bgi = boost::geometry::index;

// Map units in a degree. An int holds the full circle with room to spare: 180 * 3,200,000 is
// 576,000,000.
constexpr int kDeg = 3200000;
const char* const kWords[] = {"bakery", "museum", "station", "harbour", "church", "market", "garden", "bridge",
                              "tower",  "castle", "school", "library", "theatre", "stadium", "hotel", "cafe"};

// The process id in the name keeps two runs at the same time from sharing one store file.
std::string Path(const std::string& who) { return "/dev/shm/qor-bench-lmkwords-" + std::to_string(getpid()) + "-" + who; }

// A search goes by its listener: the same object is passed to AsyncSearchText, SearchResultSet and
// DoCleanup. GetSearchInput hands out a pointer into the object, so it has to live until the
// cleanup. The finish notice does nothing, because the caller fetches the result itself.
class Asking : public ISearchListener {
public:
    const TSearchInput* GetSearchInput() const override { return &m_Input; }
    void NotifySearchFinish(ISearchLocationDataset*) override {}
    TSearchInput m_Input;
};

struct TStore {
    pz::shared_ptr<qorImpl::CLandmarkStore> store;
    sqlite3* peer = nullptr;
    std::string path;
    // Set at the very end of the constructor. An early return leaves it false while store or peer
    // may still be null, so each benchmark tests it before it touches either.
    bool ok = false;
    std::vector<pz::Vec2<int>> positions;
    uint32 tileId = 0;

    TStore()
    {
        path = Path("ours");
        std::remove(path.c_str());
        const std::u16string wide(path.begin(), path.end());
        auto made = qorImpl::CLandmarkStore::Produce(wide.c_str(), u"bench", -1);
        if (made.second != 0 || made.first->Init(true, nullptr) != 0)
            return;
        store = made.first;
        if (store->StartFastUpdateMode() != 0)
            return;
        // The BEGIN stays open across the loop's 200,000 inserts until the COMMIT after it.
        // Without it SQLite would run a transaction for each insert.
        if (sqlite3_open(":memory:", &peer) != SQLITE_OK ||
            sqlite3_exec(peer,
                         "CREATE VIRTUAL TABLE F USING fts5(name, description); "
                         "CREATE TABLE P(name TEXT, desc TEXT); BEGIN;",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* plain = nullptr;
        sqlite3_prepare_v2(peer, "INSERT INTO F VALUES (?1, ?2)", -1, &insert, nullptr);
        sqlite3_prepare_v2(peer, "INSERT INTO P VALUES (?1, ?2)", -1, &plain, nullptr);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> lon(5 * kDeg, 15 * kDeg), lat(45 * kDeg, 55 * kDeg);
        // The first 1,000 in one tile of the store's level (5).
        for (int i = 0; i < 100000; ++i) {
            qorImpl::CLandmark l;
            // The name's word changes with every row, the description's with every 16 rows, so
            // each pair of words comes once in 256 rows. Row 16 is "Place bakery 16" with "A
            // museum of the benchmark"; row 17 has museum in both. Hence "museum" is in 6,250
            // names and 6,256 descriptions, 391 rows having both: 12,115 matching rows. Place,
            // museum and bakery together match 782, those with i % 256 equal to 1 or 16.
            const std::string name = std::string("Place ") + kWords[i % 16] + " " + std::to_string(i);
            const std::string description = std::string("A ") + kWords[(i / 16) % 16] + " of the benchmark";
            l.SetName(qorImpl::CString(name.c_str(), -1));
            l.SetDescription(qorImpl::CString(description.c_str(), -1));
            // The first 1,000 lie on a short diagonal: row 999 is 99,900 by 49,950 units from row
            // 0, about 0.03 by 0.016 degrees. The others are spread over the 10 x 10 degrees, so
            // some of them share the tile as well.
            const pz::Vec2<int> at = i < 1000 ? pz::Vec2<int>(10 * kDeg + i * 100, 50 * kDeg + i * 50)
                                              : pz::Vec2<int>(lon(rng), lat(rng));
            positions.push_back(at);
            l.SetPosition(at);
            if (store->AddLandmark(l, -1) != 0)
                return;
            // SQLITE_TRANSIENT makes SQLite take its own copy. The bindings outlast the reset,
            // while both strings die at the end of each pass.
            sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_bind_text(plain, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(plain, 2, description.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(plain);
            sqlite3_reset(plain);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(plain);
        sqlite3_exec(peer, "COMMIT;", nullptr, nullptr, nullptr);
        if (store->StopFastUpdateMode(false) != 0)
            return;
        // Taken from row 0, whose place is fixed, so the tile measured does not depend on the
        // random positions.
        tileId = qttools::CQTOps::m_QTDefs.GetTileId(positions.front(), 5);
        // The provider is asked for only after InitDataProvider. As ok needs it to be non-null,
        // the tile benchmarks use it without a test of their own.
        store->InitDataProvider();
        ok = store->GetDataProvider() != nullptr;
    }
    ~TStore()
    {
        // The store's reference is dropped before the file and its journal are removed, so a store
        // closing here cannot leave a new journal behind.
        store.reset();
        if (peer)
            sqlite3_close(peer);
        std::remove(path.c_str());
        std::remove((path + "-journal").c_str());
    }
};

using THeld = qorbench::BenchWorld<qorbench::FakeSdkWorld<TStore>>;
TStore& Store() { return THeld::Get().world; }

// Text and Match must name the same words, as must the list in PeerLike, or the sides answer
// different questions. Any count but 1 gives the three words.
const char* Text(int words) { return words == 1 ? "museum" : "place museum bakery"; }
const char* Match(int words) { return words == 1 ? "museum" : "place AND museum AND bakery"; }

void OursWords(benchmark::State& state, int words)
{
    TStore& s = Store();
    if (!s.ok)
        return state.SkipWithError("store");
    Asking ask;
    ask.m_Input.m_text = pz::StringW(Text(words));
    // This makes the found counters differ by design: here at most the 15 kept, while both SQLite
    // sides count every matching row, 12,115 for one word and 782 for three.
    ask.m_Input.m_maxMatches = 15;
    ask.m_Input.m_refPosition = pz::Vec2<int>(10 * kDeg, 50 * kDeg);
    for (auto _ : state)
        s.store->AsyncSearchText(&ask);
    // Read straight after the loop without waiting, so this counts on the last search being
    // finished when its call returns. No set is reported as 0.
    const ISearchResultSet* set = s.store->SearchResultSet(&ask);
    state.counters["found"] = set ? double(set->GetCount()) : 0.0;
    // Has to come before ask goes out of scope, since the store was given its address.
    s.store->DoCleanup(&ask);
}

void PeerWords(benchmark::State& state, int words)
{
    TStore& s = Store();
    if (!s.ok)
        return state.SkipWithError("store");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.peer, "SELECT rowid, name, description FROM F WHERE F MATCH ?1", -1, &st, nullptr) !=
        SQLITE_OK)
        return state.SkipWithError("prepare");
    size_t found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, Match(words), -1, SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Fetches the name (column 0 is the rowid), so that a row costs more than the index
            // lookup alone.
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++found;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["found"] = double(found);
}

// The store's query on its own: every word in the name or the description, patterns bound.
void PeerLike(benchmark::State& state, int words)
{
    TStore& s = Store();
    if (!s.ok)
        return state.SkipWithError("store");
    // Two patterns for each word, one for the name and one for the description, in the order of
    // the question marks: three words give three bracketed groups joined by AND and six
    // parameters. An empty list also marks the first word, which gets no AND before it.
    std::vector<std::string> patterns;
    std::string sql = "SELECT rowid FROM P WHERE ";
    const std::vector<const char*> list =
        words == 1 ? std::vector<const char*>{"museum"} : std::vector<const char*>{"place", "museum", "bakery"};
    for (const char* w : list) {
        if (!patterns.empty())
            sql += " AND ";
        sql += "(name LIKE ? OR desc LIKE ?)";
        patterns.push_back(std::string("%") + w + "%");
        patterns.push_back(patterns.back());
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.peer, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return state.SkipWithError("prepare");
    size_t found = 0;
    for (auto _ : state) {
        // Bound only now that the vector is complete: growing it could move the short strings and
        // leave SQLITE_STATIC pointers dangling. Parameters count from 1, hence i + 1.
        for (size_t i = 0; i < patterns.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), patterns[i].c_str(), -1, SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++found;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["found"] = double(found);
}

void OursTile(benchmark::State& state)
{
    TStore& s = Store();
    if (!s.ok)
        return state.SkipWithError("store");
    auto& provider = *s.store->GetDataProvider();
    size_t symbols = 0;
    for (auto _ : state) {
        // A fresh tile each time, so that Process fills an empty one and symbols are not added to
        // those of the pass before.
        const dp::TTilePtr tile = provider.CreateTile(dp::TTileId(s.tileId));
        provider.Process(tile, pz::BinMem());
        // The cast is not checked at run time: it relies on this provider making its tiles of the
        // type TTile.
        symbols = static_cast<qorImpl::CLandmarkStore::CLmkSymbolsDataProvider::TTile*>(tile.get())->m_Symbols.size();
    }
    state.counters["symbols"] = double(symbols);
}

void PeerTile(benchmark::State& state)
{
    TStore& s = Store();
    if (!s.ok)
        return state.SkipWithError("store");
    // Built once, outside the timing. The box comes from the store's own tile, so both sides cover
    // the same area.
    const qorbench::TPositionRtree tree = qorbench::MakePositionRtree(s.positions);
    const qorbench::TRtreeBox box =
        qorbench::BoxOf(s.store->GetDataProvider()->CreateTile(dp::TTileId(s.tileId))->GetTileEnvelope());
    size_t found = 0;
    for (auto _ : state) {
        std::vector<qorbench::TRtreeValue> out;
        // Room for all 100,000 positions, so the output never grows during the query; the
        // allocation itself is timed. The intersects test also takes points on the box's edge.
        out.reserve(s.positions.size());
        tree.query(bgi::intersects(box), std::back_inserter(out));
        found = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["symbols"] = double(found);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "sqlite3-fts5,sqlite3-like,boost-rtree", "store",
        [] {
            for (int words : {1, 3}) {
                const std::string detail = std::to_string(words) + "word" + (words > 1 ? "s" : "");
                benchmark::RegisterBenchmark(("words/sqlite3-fts5/" + detail).c_str(), PeerWords, words)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5);
                benchmark::RegisterBenchmark(("words/sqlite3-like/" + detail).c_str(), PeerLike, words)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5);
                benchmark::RegisterBenchmark(("words/store/" + detail).c_str(), OursWords, words)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5);
            }
            // The 1000 in the names is the group placed in the tile on purpose; the symbols
            // counter gives the number really found.
            benchmark::RegisterBenchmark("tile/boost-rtree/1000", PeerTile)->Unit(benchmark::kMicrosecond)->Repetitions(5);
            benchmark::RegisterBenchmark("tile/store/1000", OursTile)->Unit(benchmark::kMicrosecond)->Repetitions(5);
        },
        false, THeld::Release);
}

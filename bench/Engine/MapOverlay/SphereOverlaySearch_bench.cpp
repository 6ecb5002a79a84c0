// The overlay search session: a text search over 50 cached overlay tiles of 2,000 items each (the
// tiles read from the cache, their items handed to the engine as locations), and FillItem with
// full detail of 1,000 results; beside SQLite FTS5 over the same labels and pairs (a MATCH query,
// and 1,000 row reads whose pairs are split into landmark strings).
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Search/LocationEngine.h>

#include <DataProvider/DataProviderController.h>
#include <DataProvider/LabelExpression.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "support/BenchMain.h"
#include "support/OverlaySearchFakes.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Both sides hold 50 x 2,000 = 100,000 items. Every tenth item is a bakery, so the query has 200
// matches a tile and 10,000 in all, well above the 1,000 rows the fill benchmarks read.
constexpr unsigned kTiles = 50;
constexpr unsigned kItemsPerTile = 2000;
constexpr unsigned kFilled = 1000;
const char16_t kQuery[] = u"bakery";

// The number runs on across tiles, so names are unique: tile 1, item 10 gives "Shop 2010 bakery".
// The bakery test uses the item's index within its tile and must agree with the one in World's
// constructor.
std::string NameOf(unsigned tile, unsigned item)
{
    return "Shop " + std::to_string(tile * kItemsPerTile + item) + (item % 10 == 0 ? " bakery" : " market");
}

// Keeps every location whose name holds the query, synchronously (no progress listener).
class BenchEngine : public CLocationEngine {
public:
    bool Init(DBReader::CDBReader*, DBReader::TDBAccessSlot) override { return true; }
    // Walks the tiles under the same ids, 0x100 + tile, that World puts in the cache grid. The
    // callback's return value says whether the location was kept. Hits are appended and never
    // cleared here, so the count belongs to one search only while each search has its own engine
    // object.
    bool StartLocationsSearching(const TSearchInput& request, IProgress*, bool) override
    {
        const std::u16string query(request.m_text.GetPtr());
        for (unsigned tile = 0; tile < kTiles; ++tile)
            request.m_externalSource->ReadLocations(0x100 + tile, [&](const IExternalLocation::TLocation& location) {
                if (std::u16string(location.m_Name.GetPtr()).find(query) == std::u16string::npos)
                    return false;
                TLocationData result;
                result.m_itemId = location.m_nIndex;
                // The hit's rank (0, 1, 2 and so on) stands in for a distance; SqliteFill likewise
                // writes its loop index as the distance.
                result.m_distance = int32(m_results.m_locations.size());
                m_results.m_locations.push_back(result);
                return true;
            });
        return true;
    }
    CSearchResults* GetSearchPoiResults() override { return &m_results; }

private:
    CSearchResults m_results;
};

using qortest::overlaysearch::SymbolListener;
using qortest::overlaysearch::TileCache;

class Request : public qortest::FakeSearchListener {
public:
    Request() { input.m_text = pz::StringW(kQuery); }
};

// The overlay and its SQLite copy, made once.
struct World {
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<TileCache> cache = pz::make_shared<TileCache>();
    pz::shared_ptr<dp::COverlayDataProvider> provider;
    // The provider is given the plain addresses of symbols and style. Members are destroyed in
    // reverse order, so both go before provider does; DropTheWorld therefore calls
    // SetListener(nullptr) first.
    SymbolListener symbols;
    qortest::overlaysearch::StyleListener style;
    pz::shared_ptr<CSphereOverlaysMgr> manager = pz::make_shared<CSphereOverlaysMgr>();
    sqlite3* db = nullptr;

    World()
    {
        controller = dp::CDataProviderController::Produce();
        CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new BenchEngine(); });
        // The whole expression is taken as one key, so the style's "name" resolves straight to the
        // item's name value.
        dp::CLabelExpression::SetEvaluator(
            [](pz::StringA& out, const pz::StringA& key, const auto& resolve) { return resolve(out, key); });
        // The callback reads cache through this, so it may run only while this World exists. Each
        // request gets the same cache object, which is filled further down.
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [this](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(cache); });
        provider = pz::make_shared<dp::COverlayDataProvider>();
        style.expression = "name";
        provider->Init(6, 3);
        provider->DecodeOverlayInfo(true);
        provider->SetListener(&symbols);
        provider->AddListener(&style);
        manager->SetWeakSelf(manager);
        manager->m_provider = provider;

        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE VIRTUAL TABLE items USING fts5(label, details)", nullptr, nullptr, nullptr);
        // One transaction spans all 100,000 inserts; otherwise each insert would be a transaction
        // of its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items(label, details) VALUES(?, ?)", -1, &insert, nullptr);
        for (unsigned tile = 0; tile < kTiles; ++tile) {
            // The six fixed words take offsets 0 to 5 and the item names follow, so item i's name
            // is at offsets[6 + i]. Adding a word here shifts that base and the indices used for
            // keys and values.
            std::vector<std::string> texts = {"name", "shop", "bakery", "market", "open", "yes"};
            for (unsigned i = 0; i < kItemsPerTile; ++i)
                texts.push_back(NameOf(tile, i));
            std::vector<uint64_t> offsets;
            payloadwriter::OverlayTileInfo info;
            info.strings = payloadwriter::WriteOverlayStringBlock(texts, &offsets);
            std::vector<payloadwriter::OverlayFeature> features;
            for (unsigned i = 0; i < kItemsPerTile; ++i) {
                payloadwriter::OverlayFeature f;
                f.id = i + 1;
                f.hasGeometryType = true;
                f.points.push_back({int32_t(i), int32_t(i), false, 0});
                const bool bakery = i % 10 == 0;
                // Keys and values pair up by position: name, shop, open. In tile 0, item 10 gets
                // offsets[16] "Shop 10 bakery", offsets[2] "bakery" and offsets[5] "yes"; item 11
                // takes offsets[3] "market" for its shop.
                f.keys = {uint32_t(offsets[0]), uint32_t(offsets[1]), uint32_t(offsets[4])};
                f.values = {uint32_t(offsets[6 + i]), uint32_t(offsets[bakery ? 2 : 3]), uint32_t(offsets[5])};
                features.push_back(f);
                // The same three pairs as one text, such as "name=Shop 0
                // bakery,shop=bakery,open=yes". No name or value holds a comma, so SqliteFill can
                // split at commas.
                const std::string details = "name=" + NameOf(tile, i) + ",shop=" + (bakery ? "bakery" : "market") + ",open=yes";
                // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because the
                // string from NameOf dies at the end of this statement.
                sqlite3_bind_text(insert, 1, NameOf(tile, i).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, details.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                // A stepped statement must be reset before new values can be bound to it.
                sqlite3_reset(insert);
            }
            const unsigned id = 0x100 + tile;
            cache->grid.insert(id);
            // The tile is stored under the provider's own cache id, not the plain grid id, so that
            // the provider's lookup finds it.
            cache->tiles[provider->MakeCacheTileId(id)] = payloadwriter::WriteOverlayTile(
                payloadwriter::WriteOverlayTileInfo(info), payloadwriter::WriteOverlayFeatures(features));
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

World* g_world = nullptr;

// Built on first use, whichever benchmark runs first. Callers fetch it before their timed loop, so
// the set-up is not measured.
World& TheWorld()
{
    if (!g_world)
        g_world = new World();
    return *g_world;
}

// Before the platform stops: its trackers count what is still held then.
void DropTheWorld()
{
    // Nothing was built if no benchmark asked for the world, for instance when a filter matched
    // none.
    if (!g_world)
        return;
    g_world->provider->SetListener(nullptr);
    // sqlite3_close refuses while statements are open, so each benchmark finalizes its own before
    // it returns.
    sqlite3_close(g_world->db);
    delete g_world;
    g_world = nullptr;
    CLocationEngine::RemoveCreateCallback();
    dp::CLabelExpression::SetEvaluator(nullptr);
    dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
}

// Times a whole session: produced, searched, counted and cleaned up. The count can be read right
// after AsyncSearchText because BenchEngine finishes its search before returning. The session is
// not touched after DoCleanup.
void OursSearch(benchmark::State& state)
{
    World& w = TheWorld();
    Request request;
    unsigned found = 0;
    for (auto _ : state) {
        ISearchLocationDataset* session = w.manager->ProduceSearchSession();
        session->AsyncSearchText(&request);
        found = session->SearchResultSet(nullptr)->GetCount();
        session->DoCleanup(&request);
    }
    state.counters["found"] = found;
}

void SqliteSearch(benchmark::State& state)
{
    World& w = TheWorld();
    sqlite3_stmt* query = nullptr;
    // The label: filter is needed because the word bakery also stands in the details column.
    sqlite3_prepare_v2(w.db, "SELECT rowid, label, details FROM items WHERE items MATCH 'label:bakery'", -1, &query, nullptr);
    unsigned found = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the matches of one query, not a sum over
        // iterations.
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
            ++found;
        }
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    state.counters["found"] = found;
}

// The search runs once, outside the timed loop, and only the reading of results is measured. The
// session is cleaned up after the loop because the result set comes from it.
void OursFill(benchmark::State& state)
{
    World& w = TheWorld();
    Request request;
    ISearchLocationDataset* session = w.manager->ProduceSearchSession();
    session->AsyncSearchText(&request);
    const ISearchResultSet* results = session->SearchResultSet(nullptr);
    if (results->GetCount() < kFilled)
        state.SkipWithError("too few results");
    for (auto _ : state) {
        // The second bound keeps the index inside a result set shorter than kFilled. A new
        // landmark is made for each item, so its construction and destruction are part of the
        // time.
        for (unsigned i = 0; i < kFilled && i < results->GetCount(); ++i) {
            qorImpl::CLandmark landmark;
            unsigned distance = 0;
            results->FillItem(i, landmark, 0xFF, distance);
            benchmark::DoNotOptimize(landmark.GetExtraInfo().GetCount());
        }
    }
    session->DoCleanup(&request);
}

void SqliteFill(benchmark::State& state)
{
    World& w = TheWorld();
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(w.db, "SELECT label, details FROM items WHERE rowid = ?", -1, &row, nullptr);
    for (auto _ : state) {
        for (unsigned i = 0; i < kFilled; ++i) {
            // Rowids count from 1 in insertion order and every tenth item is a bakery, so i = 0,
            // 1, 999 reads rows 1, 11, 9991: the first 1,000 bakeries.
            sqlite3_bind_int64(row, 1, sqlite3_int64(1 + i * 10));
            if (sqlite3_step(row) == SQLITE_ROW) {
                pz::StringW name(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)));
                std::vector<pz::StringW> extra;
                const std::string details(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
                size_t start = 0;
                // Each pass takes the piece before a comma. For "name=Shop 0
                // bakery,shop=bakery,open=yes" the loop yields two pieces, and the line after it
                // adds "open=yes", which no comma follows.
                for (size_t end; (end = details.find(',', start)) != std::string::npos; start = end + 1)
                    extra.emplace_back(details.substr(start, end - start).c_str());
                extra.emplace_back(details.substr(start).c_str());
                // The distance string makes four strings per row.
                extra.emplace_back(("xq_search_result_dist = " + std::to_string(i)).c_str());
                benchmark::DoNotOptimize(extra.size());
                benchmark::DoNotOptimize(name.GetLength());
            }
            sqlite3_reset(row);
        }
    }
    sqlite3_finalize(row);
}

// The sizes in the names are plain text and don't follow kTiles, kItemsPerTile or kFilled. The
// middle part of each name is one of the two words main passes to RunWithPlatform.
void RegisterAll()
{
    benchmark::RegisterBenchmark("OverlaySearch/sqlite/50x2000", SqliteSearch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlaySearch/engine/50x2000", OursSearch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayFillItem/sqlite/1000", SqliteFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayFillItem/engine/1000", OursFill)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "sqlite", "engine", RegisterAll, true, DropTheWorld); }

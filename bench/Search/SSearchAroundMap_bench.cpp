// A search around over a written map of 10 x 10 level-12 tiles, each with 10^4 points of
// interest (kinds 11 and 12, in the request's categories) and 10^4 named links, for the 50
// nearest matches of a one-word query with streets on: the point-of-interest and street
// providers decode each visited tile, describe every candidate the controller accepts (composed
// name, area, category) and the driver matches, bounds and merges them. Beside SQLite's R*Tree
// module selecting the same points by box (the envelope of the tiles whose candidates the search
// described) from a table holding their composed names, with a LIKE on the query and the 50
// nearest kept: the same filtering work, target a ratio of at most 2. Microseconds per accepted
// candidate ("us_per_cand": candidates the controller accepted and the provider described), and
// the ratio of the two searches' times.
//
// On a quiet shared machine (load 1 to 3, pinned core): SQLite 5.9 to 6.0 ms, search 10.9 to
// 11.2 ms for 20,000 candidates described (the reference tile's; the bound then stops the run),
// 0.55 us per candidate, ratio 1.84 to 1.87; 2.0 (12.5 ms) before a street's merge found
// earlier results of its name through an index of the unbounded list's names and the query
// was matched against the kept normalised form in place; 5.7 (34.5 ms) before a street's
// decoration skipped the list while no result could lend it a qualifier, the result sort moved
// each record once, the providers kept a tile's shared names composed and the driver the
// normalised forms of names seen before (7.7 earlier still, before an area's name was kept and
// a name's language forms came from one read). What is left: the query match (hashing and
// comparing names against the kept forms, the token search), the points' description (names,
// area, category), the record copies into the list, the sort and the cut, and node decoding.
#include "support/BenchMain.h"
#include "support/CustomizationToolbox.h"
#include "support/LocationRecordsTestSupport.h"

#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Search/SSearchAround.h>
#include <Search/SSearchAround_Controller.h>
#include <Search/SSearchAround_LocProvider.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32 kSide = 10;
constexpr uint32 kPerTile = 10000;
constexpr uint16 kMax = 50;
constexpr int kTileSpan = 46000; // offsets inside a level-12 tile

std::u16string Numbered(const char16_t* stem, uint32 i)
{
    std::u16string s(stem);
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}

uint32 Tile(uint32 i)
{
    return qttools::TTileIdOps::BuildID(100 + i % kSide, 200 + i / kSide, 12);
}

// Counts the candidates described and notes the tiles they came from.
class CountingProvider : public ILocationProvider {
public:
    explicit CountingProvider(ILocationProvider& inner) : m_inner(inner) {}
    bool ReadLocations(unsigned int tile) override
    {
        m_tile = tile;
        return m_inner.ReadLocations(tile);
    }
    bool GetNextLocationPos(pz::Vec2<int>& p, unsigned short* h, unsigned int& l) override
    {
        return m_inner.GetNextLocationPos(p, h, l);
    }
    bool GetLocation(TLocationData& record) override
    {
        ++m_described;
        if (m_tiles.empty() || m_tiles.back() != m_tile)
            m_tiles.push_back(m_tile);
        const bool ok = m_inner.GetLocation(record);
        m_workText = m_inner.m_workText;
        return ok;
    }
    bool AllowUnnamedResults() const override { return m_inner.AllowUnnamedResults(); }

    ILocationProvider& m_inner;
    unsigned m_tile = 0;
    size_t m_described = 0;
    std::vector<unsigned> m_tiles;
};

class CountingDriver : public CSSearchAround {
public:
    using CSSearchAround::CSSearchAround;
    bool SearchLocations_POI(ISearchController* controller, unsigned int limit) override
    {
        DBReader::TReaderCustomization custom = m_pTools->GetCustomization();
        custom.allocator = &BlockMemAllocator();
        CPOIProvider inner(m_pSearchInfo, m_pTools, &custom);
        CountingProvider counting(inner);
        const bool ok = SearchLocations(controller, &counting, limit);
        Note(counting);
        return ok;
    }
    bool SearchLocations_Streets(ISearchController* controller, unsigned int limit) override
    {
        CStreetsProvider inner(m_pSearchInfo, m_pTools);
        CountingProvider counting(inner);
        const bool ok = SearchLocations(controller, &counting, limit);
        Note(counting);
        return ok;
    }
    void Note(const CountingProvider& c)
    {
        m_described += c.m_described;
        for (unsigned t : c.m_tiles)
            if (std::find(m_tiles.begin(), m_tiles.end(), t) == m_tiles.end())
                m_tiles.push_back(t);
    }
    size_t m_described = 0;
    std::vector<unsigned> m_tiles;
};

struct TWorld {
    std::unique_ptr<qortest::LocationRecordsMap> map;
    qortest::CustomizationToolbox toolbox;
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    TLocationSearchInfo info;
    TLocationSearchToken token;
    pz::Envelope<int> rect, peerBox;
    size_t described = 0;
    bool ok = false;
};

TWorld* g_pWorld = nullptr;

bool Build()
{
    g_pWorld = new TWorld;
    TWorld& w = *g_pWorld;
    w.map.reset(new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompactArea, 16, true));
    if (!w.map->IsValid())
        return false;
    for (int c = 0; c < 40; ++c)
        w.map->Utils().m_PoiCategories.push_back({Numbered(u"Kategorie ", uint32(c)), {}});
    const uint32 centreTile = Tile(kSide * (kSide / 2) + kSide / 2);
    struct TRow {
        std::u16string name;
        int x, y;
        uint32 tile;
        std::vector<std::pair<int, int>> link; // tile offsets of a link's points
    };
    std::vector<TRow> rows;
    std::mt19937 random(412);
    std::uniform_int_distribution<int> offset(10, kTileSpan);
    for (uint32 t = 0; t < kSide * kSide; ++t) {
        const uint32 tile = Tile(t);
        const std::u16string areaName = Numbered(u"Ort ", t);
        const std::u16string area = u" [" + areaName + u";;;;Deutschland;DEU]";
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = qortest::LocationRecordsMap::kCountryId;
        admin.present[3] = true;
        admin.offsets[3] = w.map->AddName(areaName, {}, tile);
        const uint32 areaRef = w.map->AddAdmin(mapwriter::EncodeAdminRecord(admin), tile);
        // A hundred names of points of interest and of streets per tile, shared by its items.
        std::vector<uint32> names, streetNames;
        std::vector<std::u16string> texts, streetTexts;
        for (uint32 k = 0; k < 100; ++k) {
            texts.push_back(Numbered(k % 2 ? u"Nord Cafe " : u"Sued Markt ", k));
            names.push_back(w.map->AddName(texts.back(), {}, tile));
            streetTexts.push_back(Numbered(k % 2 ? u"Nordweg " : u"Suedweg ", t * 100 + k));
            streetNames.push_back(w.map->AddName(streetTexts.back(), {}, tile));
        }
        mapwriter::TNodesSectionDesc section;
        section.hasFifth = true;
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (uint32 i = 0; i < kPerTile; ++i) {
            mapwriter::TNodeRecordDesc n;
            n.type = i % 2 ? 12 : 11;
            n.x = uint32(offset(random));
            n.y = uint32(offset(random));
            n.hasModifier = true;
            n.modifier = i % 40;
            n.names = mapwriter::NameFields({names[i % 100]});
            n.admin = mapwriter::AdminRecordRef(areaRef);
            n.hasSecond = true;
            n.hasWiki = n.hasExtra = n.hasImportance = n.hasContour = true;
            section.groups[0].push_back(n);
            rows.push_back({texts[i % 100] + area + u"\r" + Numbered(u"Kategorie ", i % 40), int(n.x), int(n.y), tile, {}});
            const int lx = offset(random) % (kTileSpan - 600), ly = 600 + offset(random) % (kTileSpan - 600);
            const std::vector<std::pair<int, int>> points = {{lx, ly}, {lx + 300, ly - 100}, {lx + 500, ly - 400}};
            mapwriter::TDetailedLinkDesc d = qortest::PointsLink(points);
            d.route.attrByte = 0x20;
            d.nameField = streetNames[i % 100] << 1;
            d.countryField = areaRef << 1;
            links.push_back(d);
            rows.push_back({streetTexts[i % 100] + area, 0, 0, tile, points});
        }
        w.map->SetNodeBytes(mapwriter::EncodeNodesSection(section), tile);
        w.map->SetLinks(links, tile);
    }
    if (!w.map->Publish() || !w.toolbox.Open(w.map->Reader().weak_from_this().lock()))
        return false;

    const pz::Envelope<int> centre = w.map->NodeEnvelope(centreTile);
    const pz::Vec2<int> ref((centre.left + centre.right) / 2, (centre.top + centre.bottom) / 2);
    w.rect = pz::Envelope<int>(ref, 250000, 250000);
    TSearchInput& input = w.info.m_input;
    input.m_type = TSearchInput::eAround;
    input.m_refPosition = ref;
    input.m_maxMatches = kMax;
    input.m_searchAddresses = true;
    for (uint32 c = 0; c < 40; ++c)
        input.AddPoiCategory(c);
    pz::StringW token(u"Nord");
    token.Normalize(false);
    w.token.m_text.SetString(token.GetString());

    // One counted run: the candidates described and the tiles they came from make the peer's box.
    {
        CSearchResults results;
        CLocationsProgress progress;
        CountingDriver driver(&w.toolbox.Tools(), &w.info, &results, &progress, &w.token, 1);
        if (!driver.SearchLocationsAround(w.rect) || results.m_locations.size() != kMax)
            return false;
        w.described = driver.m_described;
        bool first = true;
        for (unsigned t : driver.m_tiles) {
            const pz::Envelope<int> e = w.map->NodeEnvelope(t);
            if (first)
                w.peerBox = e;
            else
                w.peerBox.SetUnion(e);
            first = false;
        }
    }

    // The peer: every item with its composed name and the point the search measures (a street's
    // nearest point to the reference).
    sqlite3_open(":memory:", &w.db);
    sqlite3_exec(w.db,
                 "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT, x INTEGER, y INTEGER);"
                 "CREATE VIRTUAL TABLE box USING rtree_i32(id, minX, maxX, minY, maxY);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* box = nullptr;
    sqlite3_prepare_v2(w.db, "INSERT INTO item VALUES(?1, ?2, ?3, ?4)", -1, &item, nullptr);
    sqlite3_prepare_v2(w.db, "INSERT INTO box VALUES(?1, ?2, ?2, ?3, ?3)", -1, &box, nullptr);
    int64_t id = 0;
    for (const TRow& r : rows) {
        const pz::Envelope<int> e = w.map->NodeEnvelope(r.tile);
        pz::Vec2<int> p(e.left + r.x, e.bottom - r.y);
        if (!r.link.empty()) {
            std::vector<pz::Vec2<int>> points;
            for (const auto& q : r.link)
                points.push_back(pz::Vec2<int>(e.left + q.first, e.bottom - q.second));
            p = pz::Geometry2D<int>::PolylinePoint(points.data(), unsigned(points.size()), ref, nullptr, false);
        }
        ++id;
        sqlite3_bind_int64(item, 1, id);
        sqlite3_bind_text16(item, 2, r.name.data(), int(r.name.size() * 2), SQLITE_STATIC);
        sqlite3_bind_int(item, 3, p.x);
        sqlite3_bind_int(item, 4, p.y);
        sqlite3_step(item);
        sqlite3_reset(item);
        sqlite3_bind_int64(box, 1, id);
        sqlite3_bind_int(box, 2, p.x);
        sqlite3_bind_int(box, 3, p.y);
        sqlite3_step(box);
        sqlite3_reset(box);
    }
    sqlite3_finalize(item);
    sqlite3_finalize(box);
    sqlite3_exec(w.db, "COMMIT;", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(w.db,
                           "SELECT item.name, item.x, item.y FROM box JOIN item ON item.id = box.id"
                           " WHERE box.minX >= ?1 AND box.maxX < ?2 AND box.minY >= ?3 AND box.maxY < ?4"
                           " AND item.name LIKE ?5"
                           " ORDER BY (item.x - ?6) * (item.x - ?6) + (item.y - ?7) * (item.y - ?7) LIMIT ?8",
                           -1, &w.query, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int(w.query, 1, w.peerBox.left);
    sqlite3_bind_int(w.query, 2, w.peerBox.right);
    sqlite3_bind_int(w.query, 3, w.peerBox.top);
    sqlite3_bind_int(w.query, 4, w.peerBox.bottom);
    sqlite3_bind_text(w.query, 5, "%nord%", -1, SQLITE_STATIC);
    sqlite3_bind_int(w.query, 6, ref.x);
    sqlite3_bind_int(w.query, 7, ref.y);
    sqlite3_bind_int(w.query, 8, kMax);
    w.ok = true;
    return true;
}

TWorld* World()
{
    static const bool built = Build();
    return built && g_pWorld && g_pWorld->ok ? g_pWorld : nullptr;
}

void PerCandidate(benchmark::State& state, size_t described)
{
    state.counters["us_per_cand"] = benchmark::Counter(
        double(described) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["described"] = double(described);
}

void Ours(benchmark::State& state)
{
    TWorld* w = World();
    if (!w) {
        state.SkipWithError("the map could not be built");
        return;
    }
    size_t kept = 0;
    for (auto _ : state) {
        CSearchResults results;
        CLocationsProgress progress;
        CSSearchAround driver(&w->toolbox.Tools(), &w->info, &results, &progress, &w->token, 1);
        if (!driver.SearchLocationsAround(w->rect)) {
            state.SkipWithError("the search failed");
            break;
        }
        kept += results.m_locations.size();
    }
    benchmark::DoNotOptimize(kept);
    PerCandidate(state, w->described);
}

void Sqlite(benchmark::State& state)
{
    TWorld* w = World();
    if (!w) {
        state.SkipWithError("the map could not be built");
        return;
    }
    size_t kept = 0, chars = 0;
    for (auto _ : state) {
        sqlite3_reset(w->query);
        while (sqlite3_step(w->query) == SQLITE_ROW) {
            chars += size_t(sqlite3_column_bytes16(w->query, 0));
            ++kept;
        }
    }
    benchmark::DoNotOptimize(kept + chars);
    PerCandidate(state, w->described);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("search_around_map/sqlite_rtree/100_tiles_max50", Sqlite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("search_around_map/search/100_tiles_max50", Ours)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite_rtree", "search", RegisterAll, true);
}

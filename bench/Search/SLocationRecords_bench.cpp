// The full read of location records: 1,000 node candidates (compact records with their own area
// reference, node data with a German and an English name, a wiki text and a name by key) and
// 1,000 street candidates (three links and a name), read with ReadLocation and their
// names built for a one-word query; beside an SQLite SELECT by rowid of the same fields from
// tables of the same rows (position, kind, category, subcategory, importance, extra id, area, the
// names; for streets position, links and name). Streets are form 2 street records of three links
// read by the street reader with names: their first link decoded and named, the others listed.
// The same work: the target is a ratio of at most 1. Microseconds per 2,000 candidates, and the
// ratio.
//
// The records are read as a search reads an installed map: through the storage client's chunk
// caches over the region file (its location data and, through its zone directory, the node
// tile); "chunks/candidate" counts the chunk lookups of the reads, "loads/candidate" those that
// came from the file.
//
// Runs on a loaded shared machine, pinned to one core: SQLite 3.76 ms, records 3.56 ms, ratio
// 0.95 [0.93-0.98]. Before: 1.01 before a tile lookup took the header it decoded last when the
// bytes it read were the same, and a map-data read inside a record scope stopped calling out for
// the storage hold it skips; 1.12 before the name records' texts, languages and copies were
// trimmed; 1.25 before a record's reads, its chunked read's refills among them, were answered
// from the chunks that the thread's scoped reads used before, without the chunk table and the
// storage's lock; 1.28 before a chunked read kept its refill inside itself instead of a heap block per
// read; 1.37 before the zone file's open check went without the file's lock and a record's
// name parts changed places with the work strings instead of being copied; 1.56 before a name by key at the offset just read took that text, the cover test left
// the words of a component no token is tested against unlooked at, and a record's reads worked
// out each tile's zone once; 1.77 before the texts were decoded through a table of each
// context's first code bits with the context keys hashed, a name record's header read once for
// all its languages, and the query's normalised tokens kept from one record to the next; 1.85
// with streets read only as their prefix and a name through a test hook, before a record's reads
// were made under one hold of the reader's locks with each tile's header looked up once and the
// languages of a name record came from one decode of its entries; 2.75 before a node's first
// name record was read once for its languages and both name passes, the query's tokens
// normalised once per record. What remains beside one SQLite row per candidate (perf; the reads
// are counted in the other shares too): the reads, about a sixth of ours (the search of the kept
// chunks, the map-data read's own steps; each record's tile header read anew and compared with
// the bytes last decoded, as the map may change between records); the name records, about a quarter (the texts
// here take an escape and sixteen raw bits a character, the header and language choice); the
// decode of a street's first link record through the chunked read, about a tenth (its eight-byte
// refills each still a map-data read, answered from a kept chunk, which the peer does not do); a node's wiki text and names each a string read.
#include "support/BenchMain.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"
#include "support/SqliteRowSum.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/StreetRecordWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32 kNodes = 1000;
constexpr uint32 kStreets = 1000;
// Read option: the names (a node's are read whatever the options).
constexpr uint8 kReadNames = 0x02;

struct TRow {
    uint32 record;
    bool street;
    int x, y;
    uint32 category, subcategory, importance, area, name;
    uint64 extraId;
    std::u16string german, english, wiki;
    std::vector<std::pair<uint32_t, uint32_t>> links;
};

qortest::LocationRecordsMap* g_pMap = nullptr;
sqlite3* g_pDb = nullptr;
std::vector<TRow> g_Rows;

std::u16string Numbered(const char16_t* stem, uint32 i)
{
    std::u16string s(stem);
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}

bool Build()
{
    // Read as a search reads an installed map: through the storage client's chunk caches over the
    // region file.
    g_pMap = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompactArea, 16, true, true);
    if (!g_pMap->IsValid())
        return false;
    const uint32 tile = qortest::LocationRecordsMap::NodeTile();
    // Each street's first link, named by the street's name.
    std::vector<uint32> streetNames;
    std::vector<mapwriter::TDetailedLinkDesc> links;
    for (uint32 i = kNodes; i < kNodes + kStreets; ++i) {
        streetNames.push_back(g_pMap->AddName(Numbered(u"Hauptstrasse ", i), Numbered(u"Main Street ", i)));
        links.push_back(qortest::StreetLink(streetNames.back(), false, true));
    }
    const std::vector<uint32> linkAt = g_pMap->SetLinks(links);
    for (uint32 i = 0; i < kNodes + kStreets; ++i) {
        TRow row{};
        row.street = i >= kNodes;
        row.german = Numbered(row.street ? u"Hauptstrasse " : u"Kirchplatz ", i);
        row.english = Numbered(row.street ? u"Main Street " : u"Church Square ", i);
        row.name = row.street ? streetNames[i - kNodes] : g_pMap->AddName(row.german, row.english);
        if (!row.street) {
            row.wiki = Numbered(u"Q", 1000 + i);
            const uint32 wiki = g_pMap->AddName(row.wiki);
            mapwriter::TNodeRecordDesc node;
            node.type = 3;
            node.x = 10 + i % 200;
            node.y = 20 + i / 200;
            row.x = int(node.x);
            row.y = int(node.y);
            node.hasModifier = node.hasAttribute = true;
            node.modifier = row.category = i % 40;
            node.attribute = row.subcategory = i % 7;
            node.names = mapwriter::NameFields({row.name});
            node.admin = 0;
            node.hasWiki = node.hasExtra = node.hasImportance = node.hasContour = true;
            node.wiki = wiki + 1;
            node.extra = {{1, wiki}};
            node.importance = row.importance = 1 + i % 9;
            mapwriter::TNodeLocationDesc record;
            record.kind = 3;
            record.nodeOffset = g_pMap->AddNode(node);
            record.tile = tile;
            record.compact = record.hasArea = true;
            record.dx = node.x;
            record.dy = node.y;
            record.extraId = row.extraId = 0x100000000ull + i;
            record.area = row.area = 0; // no area text: the names alone
            row.record = g_pMap->AddRecord(mapwriter::EncodeNodeLocation(record));
        } else {
            mapwriter::TStreetRecordDesc street;
            street.x = row.x = int(i * 10);
            street.y = row.y = -int(i * 5);
            street.hasArea = true;
            const uint32 first = linkAt[i - kNodes];
            street.links = row.links = {{first, tile}, {first + 12, tile}, {first + 30, tile + 1}};
            row.record = g_pMap->AddRecord(mapwriter::EncodeStreetRecord(street));
        }
        g_Rows.push_back(row);
    }
    return g_pMap->Publish();
}

bool MakeTables()
{
    if (sqlite3_open(":memory:", &g_pDb) != SQLITE_OK ||
        sqlite3_exec(g_pDb,
                     "CREATE TABLE nodes(id INTEGER PRIMARY KEY, kind, x, y, category, subcategory, importance, "
                     "extra_id, area, wiki, name_de, name_en);"
                     "CREATE TABLE streets(id INTEGER PRIMARY KEY, x, y, links BLOB, name_de, name_en);",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* node = nullptr;
    sqlite3_stmt* street = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "INSERT INTO nodes VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &node, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(g_pDb, "INSERT INTO streets VALUES (?,?,?,?,?,?)", -1, &street, nullptr) != SQLITE_OK)
        return false;
    for (const TRow& r : g_Rows) {
        sqlite3_stmt* s = r.street ? street : node;
        int c = 1;
        sqlite3_bind_int64(s, c++, r.record);
        if (!r.street) {
            sqlite3_bind_int(s, c++, 3);
            sqlite3_bind_int(s, c++, r.x);
            sqlite3_bind_int(s, c++, r.y);
            sqlite3_bind_int(s, c++, int(r.category));
            sqlite3_bind_int(s, c++, int(r.subcategory));
            sqlite3_bind_int(s, c++, int(r.importance));
            sqlite3_bind_int64(s, c++, int64(r.extraId));
            sqlite3_bind_int(s, c++, int(r.area));
            sqlite3_bind_text16(s, c++, r.wiki.data(), int(r.wiki.size() * 2), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int(s, c++, r.x);
            sqlite3_bind_int(s, c++, r.y);
            std::vector<uint64_t> ids;
            for (const auto& l : r.links)
                ids.push_back(uint64_t(l.first) << 32 | l.second);
            sqlite3_bind_blob(s, c++, ids.data(), int(ids.size() * 8), SQLITE_TRANSIENT);
        }
        sqlite3_bind_text16(s, c++, r.german.data(), int(r.german.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(s, c++, r.english.data(), int(r.english.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE)
            return false;
        sqlite3_reset(s);
    }
    sqlite3_finalize(node);
    sqlite3_finalize(street);
    return true;
}

void Ours(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
    CSKeywordTokens tokens(&engine);
    CSKeywordTokens::Token word;
    word.m_text = u"main"; // found in the English variant of the streets, in neither of the nodes
    word.m_mask = 1;
    tokens.m_tokens.push_back(word);
    engine.m_pTokens = &tokens;
    CSSearchMaps maps(&engine);
    engine.m_pMaps = &maps;
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0)) {
        state.SkipWithError("no map");
        return;
    }
    const DBReader::TMultiFileCache& cache = g_pMap->MainCache();
    const uint64_t readsBefore = uint64_t(cache.m_nHitCount) + cache.m_nLoadCount, loadsBefore = cache.m_nLoadCount;
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const TRow& r : g_Rows) {
            Candidate cand;
            cand.m_recordId = r.record;
            // Half the candidates matched the word in the index (their names take one variant),
            // half not (both variants are built and tested).
            cand.m_auxTokenMask = r.record & 1;
            TLocationData data;
            if (!maps.ReadLocation(cand, data, false, kReadNames)) {
                state.SkipWithError("ReadLocation failed");
                break;
            }
            sum += data.m_Name.GetLength() + uint64(data.m_Pos.x) + data.m_contourIds.size() + data.m_attributes.size();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel("2000 candidates");
    const double candidates = double(state.iterations()) * double(g_Rows.size());
    state.counters["chunks/candidate"] =
        benchmark::Counter(double(uint64_t(cache.m_nHitCount) + cache.m_nLoadCount - readsBefore) / candidates);
    state.counters["loads/candidate"] = benchmark::Counter(double(cache.m_nLoadCount - loadsBefore) / candidates);
}

void Sqlite(benchmark::State& state)
{
    sqlite3_stmt* node = nullptr;
    sqlite3_stmt* street = nullptr;
    if (sqlite3_prepare_v2(g_pDb,
                           "SELECT kind, x, y, category, subcategory, importance, extra_id, area, wiki, name_de, "
                           "name_en FROM nodes WHERE id = ?",
                           -1, &node, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(g_pDb, "SELECT x, y, links, name_de, name_en FROM streets WHERE id = ?", -1, &street,
                           nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const TRow& r : g_Rows) {
            sqlite3_stmt* s = r.street ? street : node;
            sqlite3_bind_int64(s, 1, r.record);
            if (sqlite3_step(s) == SQLITE_ROW)
                sum += qorbench::SqliteRowSum(s);
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(node);
    sqlite3_finalize(street);
    benchmark::DoNotOptimize(sum);
    state.SetLabel("2000 candidates");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    if (!Build() || !MakeTables()) {
        std::fprintf(stderr, "the records could not be written\n");
        return;
    }
    benchmark::RegisterBenchmark("location_records/sqlite/read", Sqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("location_records/records/read", Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void TearDown()
{
    g_Rows.clear();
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
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "records", RegisterAll, true, TearDown);
}

// The result side's record work. Matching: 10^5 composed names ("<alt>name [s1;s2;s3;s4;country;
// ISO] tail") matched against a 3-word query, record by record, beside one SQLite FTS5 MATCH of
// the same three words over a table of the same names (records per second). Contours: the extent
// of 10^4 streets of a grid town of links read from their tile, beside GEOS building each street's
// line from the same points and taking its envelope and length.
#include "support/BenchMain.h"
#include "support/ComposedNameSupport.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The benchmark names spell out this count and the 10^4 streets below, so they must change
// together.
constexpr int kNames = 100000;
constexpr int kGrid = 100; // streets per side: 10^4
// A street spans 200 units east and 300 north, which leaves gaps of 200 and 100 to its neighbours,
// so no two streets touch.
constexpr int kSpacing = 400;

// The words are capitalised while the query is in lower case, so a match depends on case folding
// on both sides. Query words must occur here or in kCities, or nothing can match all three.
const char16_t* const kWords[] = {u"Rue",    u"de",     u"la",      u"Paix",   u"Grand",  u"Place",   u"Saint",
                                  u"Michel", u"Avenue", u"Foch",    u"Jardin", u"Louvre", u"Hotel",   u"Gare",
                                  u"Nord",   u"Sud",    u"Marche",  u"Vieux",  u"Pont",   u"Chateau", u"Moulin",
                                  u"Eglise", u"Ecole",  u"Poste",   u"Fleurs", u"Lac",    u"Bois",    u"Colline"};
const char16_t* const kCities[] = {u"Paris", u"Lyon", u"Lille", u"Nantes", u"Rennes", u"Dijon", u"Metz", u"Caen"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
constexpr int kCityCount = sizeof(kCities) / sizeof(kCities[0]);

// A fixed pseudo-random sequence, so that both sides see the same names.
uint32 Next(uint32& s)
{
    // The caller holds the state, and each call advances it, so one more or one fewer call changes
    // all later names. The result has 24 bits, as the shift drops the low bits, which repeat
    // soonest.
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

std::vector<std::u16string> g_names;
qortest::ComposedNameMatcher* g_pMatcher = nullptr;
qortest::LocationRecordsMap* g_pTown = nullptr;
// Link ids in the order MakeTown built the streets. g_streets has the same order: street (i, j) is
// at i * 100 + j in both.
std::vector<uint32> g_links;
std::vector<std::vector<std::pair<int, int>>> g_streets;
pz::Vec2<int> g_townOrigin;

// Builds the names once into g_names, which both matching benchmarks read. A name can look like
// "<Foch>Rue Paix [Paris;Lyon;;;France;FRA] (Gare)", with the third and fourth bracket fields left
// empty.
void MakeNames()
{
    uint32 s = 7;
    for (int i = 0; i < kNames; ++i) {
        std::u16string name;
        // About one name in five gets the leading part. From the seed 7 the first call returns
        // 13397077, which leaves 2 when divided by 5, so the first name has none.
        if (Next(s) % 5 == 0)
            name += u"<" + std::u16string(kWords[Next(s) % kWordCount]) + u">";
        // Gives 2, 3 or 4 words; the same word may come up twice in a name.
        const int words = 2 + int(Next(s) % 3);
        for (int w = 0; w < words; ++w)
            name += (w ? u" " : u"") + std::u16string(kWords[Next(s) % kWordCount]);
        name += u" [" + std::u16string(kCities[Next(s) % kCityCount]) + u";" + kCities[Next(s) % kCityCount] +
                u";;;France;FRA]";
        if (Next(s) % 3 == 0)
            name += u" (" + std::u16string(kWords[Next(s) % kWordCount]) + u")";
        g_names.push_back(name);
    }
}

// MatchFts5 repeats these words in its SQL text, so a change here must be made there too.
const std::vector<std::u16string> kQuery = {u"rue", u"paix", u"paris"};

void MatchOurs(benchmark::State& state)
{
    CSSearchResults& results = g_pMatcher->Results();
    // The words must be set before GenerateTokenList, which fills the lists and masks used in the
    // loop. All this and the copying of names into records stays outside the timing.
    g_pMatcher->SetWords(kQuery);
    pz::vector<pz::StringW> words, aux;
    unsigned full = 0, auxMask = 0;
    results.GenerateTokenList(words, full, aux, auxMask);
    std::vector<TLocationData> records(g_names.size());
    for (size_t i = 0; i < g_names.size(); ++i) {
        records[i].m_Name.SetString(g_names[i].c_str());
        records[i].m_kind = 255;
    }
    Candidate cand;
    // All three masks start with the full set of query tokens, and one candidate serves for every
    // record.
    cand.m_objectTokenMask = cand.m_tokenMask = cand.m_auxTokenMask = full;
    uint64 matched = 0;
    for (auto _ : state)
        for (TLocationData& r : records) {
            // The records are reused in each iteration, so the field is cleared before the call;
            // otherwise a value from the last pass could be counted again.
            r.m_matchInfo[5] = 0;
            results.MatchTokensOnObject(r, cand, words, full, aux, auxMask);
            matched += r.m_matchInfo[5];
        }
    benchmark::DoNotOptimize(matched);
    // kIsRate divides the total by the measured time, so the total has to be names times
    // iterations.
    state.counters["records/s"] = benchmark::Counter(double(g_names.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    // The average per iteration: here the sum of m_matchInfo[5] over all records, in MatchFts5 the
    // number of rows found.
    state.counters["all matched"] = double(matched) / double(state.iterations());
}

void MatchFts5(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(name)", nullptr, nullptr, nullptr);
    // One transaction around all inserts, instead of one for each of the 100000 rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name) VALUES (?)", -1, &insert, nullptr);
    for (const std::u16string& name : g_names) {
        // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its
        // own copy of the text.
        sqlite3_bind_text16(insert, 1, name.c_str(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // Words separated by spaces are joined by an implicit AND, and each may stand anywhere in the
    // name, brackets included. If SQLite lacks FTS5, the table t does not exist and this prepare
    // fails, which ends the benchmark with an error.
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE t MATCH 'rue paix paris'", -1, &query, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("no FTS5");
        sqlite3_close(db);
        return;
    }
    int64 matched = 0;
    for (auto _ : state) {
        if (sqlite3_step(query) == SQLITE_ROW)
            matched += sqlite3_column_int64(query, 0);
        // Resetting makes the next iteration run the query again from the start. The statement is
        // finalized before the close, since sqlite3_close refuses a connection with open
        // statements.
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    benchmark::DoNotOptimize(matched);
    state.counters["records/s"] = benchmark::Counter(double(g_names.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["all matched"] = double(matched) / double(state.iterations());
}

// Street (i, j) of the town: three points, east then north, in the node tile.
std::vector<std::pair<int, int>> StreetPoints(int i, int j)
{
    // Street (0, 0) runs (10, 10), (210, 10), (210, 310), and street (99, 99) starts at (39610,
    // 39610). Each is 500 units long in an envelope of 200 by 300.
    const int x = 10 + i * kSpacing, y = 10 + j * kSpacing;
    return {{x, y}, {x + 200, y}, {x + 200, y + 300}};
}

// Writes the links, publishes the map and reads each link back. The links must be published before
// the reader is asked for them; a false return keeps RegisterAll from registering anything.
bool MakeTown()
{
    g_pTown = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact, 0, true);
    std::vector<mapwriter::TDetailedLinkDesc> links;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            mapwriter::TDetailedLinkDesc d;
            d.route = qortest::PlainRoute();
            d.route.kind = 2;
            d.route.hasTerrain = true;
            for (const auto& p : StreetPoints(i, j))
                d.points.push_back({p.first, p.second});
            links.push_back(d);
        }
    g_links = g_pTown->SetLinks(links);
    if (!g_pTown->IsValid() || !g_pTown->Publish())
        return false;
    // The points as the reader gives them, for the peer.
    DBReader::TLinkAllDataEx decoded(&g_pTown->Reader());
    for (uint32 link : g_links) {
        // A result below 1 counts as failure. GEOS thus gets the points as decoded from the tile,
        // not the ones the town was built from.
        if (g_pTown->Reader().ReadLinkDraw(qortest::LocationRecordsMap::NodeTile(), link, nullptr, &decoded, 0, nullptr,
                                           g_pTown->Tools().GetCustomization(), 0) < 1)
            return false;
        // The points are copied out because the same decoded object is filled again for the next
        // link.
        std::vector<std::pair<int, int>> points;
        for (int32 k = 0; k < decoded.m_nNumPoints; ++k)
            points.push_back({decoded.m_pPoints[k].x, decoded.m_pPoints[k].y});
        g_streets.push_back(points);
    }
    return true;
}

void ContoursOurs(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pTown->Tools(), &info, nullptr, nullptr);
    CSSearchResults results(&engine);
    std::vector<TLocationData> streets(g_links.size());
    for (size_t i = 0; i < g_links.size(); ++i) {
        streets[i].m_kind = 255;
        // A contour id holds the link in the upper 32 bits and the tile in the lower: link 5 in
        // tile 3 gives 0x0000000500000003. The cast must come before the shift, as a 32-bit value
        // cannot be shifted by 32.
        streets[i].m_contourIds.push_back(uint64(g_links[i]) << 32 | qortest::LocationRecordsMap::NodeTile());
    }
    int64 sum = 0;
    for (auto _ : state)
        for (TLocationData& r : streets) {
            // The same records are read again in each iteration, so the tile access is timed but
            // not the building of the records. A false return ends the benchmark with an error.
            if (!results.ReadContourInfo(r, false)) {
                state.SkipWithError("aborted");
                return;
            }
            sum += r.m_surface1 + r.m_boundingBox.right;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["streets/s"] = benchmark::Counter(double(streets.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void ContoursGeos(benchmark::State& state)
{
    // One context serves the whole run and is finished only after all its geometries are
    // destroyed.
    GEOSContextHandle_t geos = GEOS_init_r();
    double sum = 0;
    for (auto _ : state)
        for (const auto& street : g_streets) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(street.size()), 2);
            for (unsigned k = 0; k < street.size(); ++k)
                GEOSCoordSeq_setXY_r(geos, seq, k, street[k].first, street[k].second);
            // The line takes ownership of the sequence, so the sequence is not destroyed
            // separately. The envelope is a new geometry and needs its own destroy.
            GEOSGeometry* line = GEOSGeom_createLineString_r(geos, seq);
            double length = 0;
            GEOSLength_r(geos, line, &length);
            GEOSGeometry* envelope = GEOSEnvelope_r(geos, line);
            // Both results go into the sum so that neither call is idle. An envelope with area is
            // a closed ring of 5 coordinates, so a street of length 500 adds 505.
            sum += length + GEOSGetNumCoordinates_r(geos, envelope);
            GEOSGeom_destroy_r(geos, envelope);
            GEOSGeom_destroy_r(geos, line);
        }
    GEOS_finish_r(geos);
    benchmark::DoNotOptimize(sum);
    state.counters["streets/s"] = benchmark::Counter(double(g_streets.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeNames();
    g_pMatcher = new qortest::ComposedNameMatcher({{"st", "saint"}}, {"de", "la"});
    // The town is built only if the matcher is valid. On failure nothing is registered, so the
    // benchmarks can use both globals without checking them.
    if (!g_pMatcher->IsValid() || !MakeTown()) {
        std::fprintf(stderr, "the maps could not be written\n");
        return;
    }
    // In each pair the peer is registered before the search. The setup above has to be complete by
    // now, because the functions read the globals when they run.
    benchmark::RegisterBenchmark("match/fts5/names100000", MatchFts5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("match/search/names100000", MatchOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("contours/geos/streets10000", ContoursGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("contours/search/streets10000", ContoursOurs)->Unit(benchmark::kMillisecond);
}

// Deleting a null pointer does nothing, so this also fits a set-up that failed before the town was
// made. The hook is reset after both maps are gone.
void TearDown()
{
    delete g_pMatcher;
    g_pMatcher = nullptr;
    delete g_pTown;
    g_pTown = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    // There are two peers here, one for each pair of benchmarks, given as one comma-separated
    // string. Each name is the middle part of the registered benchmark names.
    return qorbench::RunWithPlatform(argc, argv, "fts5,geos", "search", RegisterAll, true, TearDown);
}

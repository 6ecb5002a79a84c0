// The reading of a run's results over maps of 10^4, 10^5 and 10^6 location records (cities,
// settlements, administrative areas and points of interest named by twenty stems and a number):
// "locations" pushes the records of one stem through the bounded queues as the flush does and
// times FillLocations (reading, matching, merging, ordering, decoration and truncation to 15);
// "localities" does the same for one address step's queue and FillLocalities. The peer is an
// SQLite FTS5 table of the same names, queried for the stem ranked by bm25() with LIMIT 15.
// Milliseconds per query (p50 and p95 of the runs as counters), the stage times that the
// pipeline's own log lines give (contours, decoration, estimated addresses) as counters, and the
// ratio. The queues are filled outside the timing (the flush is the index search's work); the
// peer ranks every match of the stem, so its time grows with the map while ours is bounded by
// the queues.
//
// On a loaded shared machine, median of 3 repetitions, ms (p50/p95), fts5 beside results:
// locations 10^4 0.34 (0.34/0.36) beside 2.72 (3.07/3.42), ratio 8.04 [7.50-8.11]; 10^5 3.24
// beside 4.69 (5.46/5.88), 1.45 [1.43-1.46]; 10^6 35.8 beside 4.71 (5.39/5.87), 0.13
// [0.12-0.13]. localities 10^4 0.33 beside 0.85 (0.85/0.91), 2.55 [2.52-2.65]; 10^5 3.24 beside
// 0.84, 0.26; 10^6 37.8 beside 0.86, 0.02. Of the located reading's time the contour step's own
// line gives 1.3 to 2.2 ms (the records have no contours; the step reads each record's node
// anew), the decoration's 0.01 ms.
#include "support/BenchMain.h"
#include "support/LocationRecordsTestSupport.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16 kMaxMatches = 15;
const char16_t* const kStems[] = {u"Graz",  u"Linz",   u"Wels",   u"Steyr", u"Leoben", u"Krems", u"Villach",
                                  u"Lienz", u"Bregenz", u"Dornbirn", u"Feldkirch", u"Hallein", u"Tulln", u"Baden",
                                  u"Wolfsberg", u"Spittal", u"Amstetten", u"Ternitz", u"Traun", u"Ansfelden"};
constexpr uint32 kStemCount = sizeof kStems / sizeof kStems[0];
const uint8 kTypes[] = {1, 3, 11, 18, 12, 2};

// The pipeline's stage lines: the milliseconds after "consumed " or "took ", summed per stage.
class StageLog : public pz::LogInterface {
public:
    void Log(int, char* text, unsigned) override
    {
        static const struct {
            const char* marker;
            const char* stage;
        } kStages[] = {{"Filling contours", "contours_ms"},
                       {"Results decoration took", "decoration_ms"},
                       {"Added estimated geocoding info", "estimates_ms"}};
        for (const auto& s : kStages) {
            if (!std::strstr(text, s.marker))
                continue;
            const char* at = std::strstr(text, "consumed ");
            at = at ? at + 9 : std::strstr(text, "took ");
            if (at && at[0] == 't')
                at += 5;
            if (at)
                m_Sums[s.stage] += std::strtod(at, nullptr);
        }
    }
    int GetLogLevel() const override { return pz::Log::eInfo; }
    bool UseSystemLog() const override { return false; }
    std::map<std::string, double> m_Sums;
};
StageLog* g_pLog = nullptr;

struct TMap {
    std::unique_ptr<qortest::LocationRecordsMap> map;
    std::vector<uint32> offsets;
    std::vector<uint32> stemOf;
    sqlite3* db = nullptr;
};
std::map<uint32, TMap*> g_Maps;

std::u16string Name(uint32 i)
{
    std::u16string s(kStems[i % kStemCount]);
    s += u' ';
    for (char c : std::to_string(i / kStemCount))
        s += char16_t(c);
    return s;
}

uint8 KindOf(uint8 type)
{
    switch (type) {
    case 1: case 0: return 1;
    case 2: case 3: return 3;
    case 18: return 2;
    default: return 8;
    }
}

TMap* Build(uint32 n)
{
    auto& slot = g_Maps[n];
    if (slot)
        return slot;
    std::unique_ptr<TMap> m(new TMap);
    m->map.reset(new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact));
    if (!m->map->IsValid())
        return nullptr;
    std::vector<uint64_t> hash;
    for (uint32 i = 0; i < n; ++i) {
        mapwriter::TNodeRecordDesc node;
        node.type = kTypes[i % sizeof kTypes];
        node.x = 2 + (i * 7919u) % 4000;
        node.y = 2 + (i * 104729u) % 4000;
        node.names = mapwriter::NameFields({m->map->AddName(Name(i))});
        node.hasModifier = true;
        node.modifier = i % 30;
        mapwriter::TNodeLocationDesc record;
        record.kind = node.type;
        record.nodeOffset = m->map->AddNode(node);
        record.tile = qortest::LocationRecordsMap::NodeTile();
        record.compact = true;
        const uint32 at = m->map->AddRecord(mapwriter::EncodeNodeLocation(record));
        m->offsets.push_back(at);
        hash.push_back(at);
    }
    m->map->SetIndex({}, hash, {});
    if (!m->map->Publish())
        return nullptr;
    if (sqlite3_open(":memory:", &m->db) != SQLITE_OK ||
        sqlite3_exec(m->db, "CREATE VIRTUAL TABLE t USING fts5(name); BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(m->db, "INSERT INTO t(name) VALUES (?)", -1, &insert, nullptr);
    for (uint32 i = 0; i < n; ++i) {
        const std::string text = pz::StringA(pz::StringW(Name(i).c_str())).GetPtr();
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(m->db, "COMMIT", nullptr, nullptr, nullptr);
    slot = m.release();
    return slot;
}

// One run's state over the map: request, engine, tokens, maps and result side.
struct TRun {
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSKeywordTokens> tokens;
    std::unique_ptr<CSSearchMaps> maps;
    std::unique_ptr<CSSearchResults> results;
    CSearchResults out;

    bool Start(TMap& m, uint32 stem, uint8 mode)
    {
        info.m_input.m_maxMatches = kMaxMatches;
        info.m_input.m_detailLevels = 0x4;
        for (uint32 c = 0; c < 32; ++c)
            info.m_input.AddPoiCategory(c);
        engine.reset(new CSSearchEngine(&m.map->Tools(), &info, &out, nullptr));
        engine->m_countryId = 0;
        engine->m_searchKind = mode;
        engine->m_maxResults = kMaxMatches;
        const pz::Envelope<int> tile = m.map->NodeEnvelope();
        engine->m_position = pz::Vec2<int>(tile.left, tile.bottom);
        tokens.reset(new CSKeywordTokens(engine.get()));
        CSKeywordTokens::Token t;
        pz::StringW word(kStems[stem]);
        word.Normalize(false);
        t.m_text = word;
        t.m_mask = 1;
        tokens->m_tokens.push_back(t);
        engine->m_pTokens = tokens.get();
        results.reset(new CSSearchResults(engine.get()));
        engine->m_pSearchResults = results.get();
        maps.reset(new CSSearchMaps(engine.get()));
        engine->m_pMaps = maps.get();
        if (!maps->CollectFiles(pz::Vec2<int>(0, 0)) || !maps->Load(0) || !results->Init())
            return false;
        // The stem's records as the flush pushes them: exact one-token hits at their distance.
        for (uint32 i = stem; i < m.offsets.size(); i += kStemCount) {
            Candidate c;
            const uint8 type = kTypes[i % sizeof kTypes];
            c.m_recordId = mode == 2 ? i : m.offsets[i];
            c.m_kind = KindOf(type);
            c.m_hitCount = 1;
            c.m_exactHitCount = 1;
            c.m_hasRequiredTokens = true;
            c.m_distance = i; // a stand-in order: the flush's distances come from the tiles
            if (mode == 2)
                results->Push(c, false);
            else
                results->Push(c, false, false);
        }
        return true;
    }
};

void Sample(benchmark::State& state, std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void Ours(benchmark::State& state, uint32 n, uint8 mode)
{
    TMap* m = Build(n);
    if (!m) {
        state.SkipWithError("map not written");
        return;
    }
    std::vector<double> ms;
    uint32 stem = 0;
    g_pLog->m_Sums.clear();
    for (auto _ : state) {
        std::unique_ptr<TRun> run(new TRun);
        if (!run->Start(*m, stem++ % kStemCount, mode)) {
            state.SkipWithError("run not started");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool ok = mode == 2 ? run->results->FillLocalities(&run->out, false)
                                  : run->results->FillLocations(&run->out, false);
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!ok || run->out.m_locations.empty()) {
            state.SkipWithError("nothing read");
            return;
        }
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        run->results->m_resultRefs.clear();
    }
    Sample(state, ms);
    for (const auto& s : g_pLog->m_Sums)
        state.counters[s.first] = benchmark::Counter(s.second, benchmark::Counter::kAvgIterations);
}

void Fts(benchmark::State& state, uint32 n)
{
    TMap* m = Build(n);
    if (!m) {
        state.SkipWithError("map not written");
        return;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m->db, "SELECT rowid, name FROM t WHERE t MATCH ? ORDER BY bm25(t) LIMIT 15", -1, &s,
                           nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(m->db));
        return;
    }
    std::vector<double> ms;
    uint32 stem = 0;
    for (auto _ : state) {
        const std::string word = pz::StringA(pz::StringW(kStems[stem++ % kStemCount])).GetPtr();
        const auto start = std::chrono::steady_clock::now();
        sqlite3_bind_text(s, 1, word.c_str(), -1, SQLITE_TRANSIENT);
        size_t rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            rows += sqlite3_column_bytes(s, 1) > 0;
        sqlite3_reset(s);
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (rows == 0) {
            state.SkipWithError("nothing found");
            break;
        }
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
    }
    sqlite3_finalize(s);
    Sample(state, ms);
}

void RegisterAll()
{
    g_pLog = new StageLog;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(g_pLog);
    for (uint32 n : {10000u, 100000u, 1000000u}) {
        const std::string size = std::to_string(n);
        for (const char* family : {"locations", "localities"}) {
            const uint8 mode = std::string(family) == "localities" ? 2 : 1;
            benchmark::RegisterBenchmark((std::string(family) + "/fts5/" + size).c_str(), Fts, n)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            benchmark::RegisterBenchmark((std::string(family) + "/results/" + size).c_str(), Ours, n, mode)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
}

void TearDown()
{
    for (auto& m : g_Maps) {
        if (m.second) {
            sqlite3_close(m.second->db);
            delete m.second;
        }
    }
    g_Maps.clear();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "results", RegisterAll, true, TearDown);
}

// The house-number matching of one street of 200 address points and 20 ranges (query 123, a
// point's number: the piece test over every point, then the range test is skipped) beside FTS5
// exact matches of the same house-number texts; and the house list of a street numbered 1-999 on
// both sides for a typed 12 beside FTS5 prefix matches of those 999 texts. Microseconds, the ratios.
// The house-number token test stands in through the results' hook (a plain text compare) until
// the results' token lists land.
#include "support/BenchMain.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32 kPoints = 200;
constexpr uint32 kRanges = 20;
constexpr uint32 kStreetEnd = 999;

qortest::LocationRecordsMap* g_pMap = nullptr;
sqlite3* g_pPoints = nullptr; // the 200 point texts
sqlite3* g_pHouses = nullptr; // the 999 numbers of the house list

// The run over the map with one number token and the address line's typed number.
struct Run {
    TLocationSearchInfo info;
    CSSearchEngine engine{&g_pMap->Tools(), &info, nullptr, nullptr};
    CSKeywordTokens tokens{&engine};
    CSSearchResults results{&engine};
    CSSearchMaps maps{&engine};
    std::unique_ptr<TAddressMatchInfo> match;

    // The number is passed as text and as value, and the two must agree. Returns false when the
    // map's files cannot be collected or loaded, or when the match object is too small for the
    // test data.
    bool Open(const char16_t* number, uint32 value)
    {
        engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
        // The engine gets plain pointers to its sibling members, so a Run has to stay where it was
        // opened: a copy's engine would point into the old object.
        engine.m_pTokens = &tokens;
        engine.m_pSearchResults = &results;
        engine.m_pMaps = &maps;
        CSKeywordTokens::Token t;
        t.m_text.SetString(number);
        t.m_mask = 1;
        t.m_value = value;
        t.m_kind = CSKeywordTokens::kKindNumber;
        tokens.m_tokens.push_back(t);
        // The typed number is entered twice: as a plain token in m_tokens and, with the address
        // line flag set, in m_auxTokens.
        CSKeywordTokens::Token line = t;
        line.m_bAddressLine = 1;
        tokens.m_auxTokens.push_back(line);
        if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0))
            return false;
        match.reset(new TAddressMatchInfo(g_pMap->Tools().GetReader()));
        // Guards the direct writes of the benchmarks, which fill up to kPoints points and kRanges
        // ranges without a check of their own.
        return match->m_addressData.m_uiPointsCapacity >= kPoints && match->m_addressData.m_uiRangesCapacity >= kRanges;
    }
};

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MatchOurs(benchmark::State& state)
{
    Run run;
    if (!run.Open(u"123", 123)) {
        state.SkipWithError("no map");
        return;
    }
    pz::StringW token(u"123");
    run.results.RegisterHNToken(1, token);
    DBReader::TLinkAddressPoints& a = run.match->m_addressData;
    // Point i carries number i + 1. Where i is a multiple of 7 the text gets an "a" and the
    // numeric value is 0, giving "1a", "8a", "15a". For 123 i is 122, and 122 % 7 = 3, so exactly
    // one point has the plain text "123".
    for (uint32 i = 0; i < kPoints; ++i) {
        const std::string text = std::to_string(i + 1) + (i % 7 == 0 ? "a" : "");
        a.m_pPoints[i].m_strNumber.SetString(U16(text).c_str());
        a.m_pPoints[i].m_uiNumber = i % 7 == 0 ? 0 : i + 1;
        a.m_pPoints[i].m_pt = pz::Vec2<int>(int(10 * i), 0);
    }
    a.m_uiPointsCount = kPoints;
    // Range j covers the odd numbers from 201 + 40j to 239 + 40j and the even ones from 202 + 40j
    // to 240 + 40j: 201 to 240 for j = 0, 961 to 1000 for j = 19. They begin above the last
    // point's number, so 123 lies in none of them.
    for (uint32 j = 0; j < kRanges; ++j) {
        DBReader::TLinkAddressPoints::TRange& r = a.m_pRanges[j];
        r.m_vecPoints = {pz::Vec2<int>(int(100 * j), 0), pz::Vec2<int>(int(100 * j + 100), 0)};
        r.m_uiNumPoints = 2;
        r.m_Numbers[1] = {201 + 40 * j, 239 + 40 * j};
        r.m_Numbers[2] = {202 + 40 * j, 240 + 40 * j};
    }
    a.m_uiRangesCount = kRanges;
    TLocationData data;
    uint64_t sum = 0;
    for (auto _ : state) {
        // The match object is shared by the iterations, so level and matches are reset; otherwise
        // an iteration would start from the result of the one before.
        run.match->m_matchLevel = 0;
        run.match->ClearMatches();
        if (!run.maps.CheckLinkAddress(run.match.get(), 0x04, 0, 1, data)) {
            state.SkipWithError("CheckLinkAddress failed");
            break;
        }
        sum += run.match->m_matchCount;
    }
    // Looks at the state left by the last iteration: one match, at level 6.
    if (run.match->m_matchLevel != 6 || run.match->m_matchCount != 1)
        state.SkipWithError("123 was not matched");
    benchmark::DoNotOptimize(sum);
    state.SetLabel("1 street");
}

void HouseListOurs(benchmark::State& state)
{
    Run run;
    if (!run.Open(u"12", 12)) {
        state.SkipWithError("no map");
        return;
    }
    DBReader::TLinkAddressPoints& a = run.match->m_addressData;
    DBReader::TLinkAddressPoints::TRange& r = a.m_pRanges[0];
    r.m_vecPoints = {pz::Vec2<int>(0, 0), pz::Vec2<int>(100000, 0)};
    r.m_uiNumPoints = 2;
    // Odd numbers 1 to 999 in one entry and even numbers 2 to 998 in the other: together the 999
    // texts that the FTS5 table holds.
    r.m_Numbers[1] = {1, kStreetEnd};
    r.m_Numbers[2] = {2, kStreetEnd - 1};
    a.m_uiRangesCount = 1;
    TLocationData data;
    uint64_t sum = 0;
    for (auto _ : state) {
        // The house list belongs to the results and its counter to the match object. Both are
        // reset, so that an iteration builds the list from empty and the final size is that of one
        // pass.
        run.results.m_houses.clear();
        run.match->m_housesAdded = 0;
        run.maps.CheckLinkAddress(run.match.get(), 0x20, 0, 1, data);
        sum += run.results.m_houses.size();
    }
    // A prefix match on numbers up to 999 leaves 12 itself and the ten from 120 to 129; a fourth
    // digit would be past the end of the street.
    if (run.results.m_houses.size() != 11) // 12 and 120 to 129
        state.SkipWithError("the house list is not 11 houses");
    benchmark::DoNotOptimize(sum);
    state.SetLabel("1 street");
}

// Builds an in-memory FTS5 table with one row per text, in order. The handle goes out through db
// on failure too, so TearDown can close it.
bool MakeFts(sqlite3*& db, const std::vector<std::string>& texts)
{
    // The BEGIN here and the COMMIT at the end put the inserts into one transaction.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE hn USING fts5(t); BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO hn(t) VALUES (?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    for (const std::string& t : texts) {
        // SQLITE_STATIC tells SQLite not to copy the text; t stays alive until the step is done.
        sqlite3_bind_text(insert, 1, t.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        // A statement that has been stepped must be reset before a new text can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The query is in FTS5 syntax: "123" in quotes matches the whole token, so "123" alone, and "12"*
// matches tokens that begin with 12. rows is the expected number of hits.
void Fts(benchmark::State& state, sqlite3* db, const char* query, int64_t rows)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid, t FROM hn WHERE hn MATCH ?", -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        // The statement is prepared once, but the query is bound and run anew in each iteration,
        // so FTS5's reading of the query text is part of the time.
        sqlite3_bind_text(s, 1, query, -1, SQLITE_STATIC);
        // Asking for the size of column 1 makes each hit fetch its text and not just its row
        // number.
        while (sqlite3_step(s) == SQLITE_ROW)
            found += sqlite3_column_bytes(s, 1) > 0;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (found != rows)
        state.SkipWithError("FTS5 found another count");
    state.SetLabel("1 street");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    g_pMap = new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact);
    std::vector<std::string> points, houses;
    // Must follow the same rule as the points in MatchOurs, or the two sides would search
    // different texts.
    for (uint32 i = 0; i < kPoints; ++i)
        points.push_back(std::to_string(i + 1) + (i % 7 == 0 ? "a" : ""));
    for (uint32 n = 1; n <= kStreetEnd; ++n)
        houses.push_back(std::to_string(n));
    if (!g_pMap->IsValid() || !g_pMap->Publish() || !MakeFts(g_pPoints, points) || !MakeFts(g_pHouses, houses)) {
        std::fprintf(stderr, "the street could not be written\n");
        return;
    }
    // The handle is passed by value at registration, so the tables have to be filled before this
    // line.
    benchmark::RegisterBenchmark("address_match/fts5/exact", Fts, g_pPoints, "\"123\"", 1)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("address_match/matching/exact", MatchOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("house_list/fts5/prefix", Fts, g_pHouses, "\"12\"*", 11)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("house_list/matching/prefix", HouseListOurs)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// Also runs after a failed set-up: deleting a null map does nothing and null handles are skipped.
// The log hook is reset last, so what the map logs while it is deleted still goes to SilentLog.
void TearDown()
{
    delete g_pMap;
    g_pMap = nullptr;
    for (sqlite3** db : {&g_pPoints, &g_pHouses}) {
        if (*db)
            sqlite3_close(*db);
        *db = nullptr;
    }
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "matching", RegisterAll, true, TearDown);
}

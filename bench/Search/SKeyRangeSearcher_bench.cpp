// Key-range lookups on one split location-index table of 10^6 keys (the city names of
// libgeonames-common's catalogues, then synthetic street names), read through the reader's
// storage client with its chunk caches, for 1,000 query words: exact,
// prefix and fuzzy (the edit-one variants of each word, each a prefix lookup), against SQLite
// FTS5 over the same keys answering the same lookups ('"w"', '"w" *', and one prefix query per
// variant). Microseconds per token (the "us/token" counter, printed with its "s" suffix), and
// the ratio.
#include "support/BenchMain.h"
#include "support/GeonamesNames.h"
#include "support/SilentLog.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/TokenRange.h>
#include <MapWriter/LocationIndexWriter.h>
#include <Platform/IO/Log.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Both sides hold exactly this many keys, since Keys cuts or fills its list to this size.
constexpr size_t kKeys = 1000000;
constexpr size_t kQueries = 1000;

qortest::LocationIndexMap* g_pMap = nullptr;
sqlite3* g_pDb = nullptr;
// The query words as UTF-16, which the reader takes. Fts narrows them again with U8.
std::vector<std::u16string> g_queries;

// Returns kKeys distinct keys in byte order: the set removes duplicates and sorts, and the
// synthetic names fill what the city names leave open.
std::vector<std::string> Keys()
{
    std::set<std::string> keys;
    qorbench::CityNames(keys);
    const char* syllables[] = {"ka", "ro", "li", "ne", "ma", "su", "ter", "bo", "an", "vi",
                               "del", "gu", "hof", "pe", "ra", "sto", "wi", "zen", "ul", "mo"};
    const char* suffixes[] = {"strasse", "gasse", "weg", "ring", "allee", "platz", "damm"};
    // Runs until the set is large enough and not for a fixed count, because a name that is already
    // present does not make the set grow.
    for (size_t i = 0; keys.size() < kKeys; ++i) {
        std::string w;
        // Writes i / 7 in base 20 with the lowest digit first, one syllable per digit. For i = 150
        // this is 21, digits 1 and 1, so "roro", and 150 % 7 = 3 adds "ring": "rororing". For i
        // below 7 the stem is empty and the bare suffix is the key.
        for (size_t k = i / 7; k; k /= 20)
            w += syllables[k % 20];
        keys.insert(w + suffixes[i % 7]);
    }
    std::vector<std::string> out(keys.begin(), keys.end());
    // Takes effect only if the city names alone exceed kKeys. It then keeps the first ones in sort
    // order.
    out.resize(kKeys);
    return out;
}

// Widens byte by byte without decoding UTF-8, so the result is proper text for ASCII only.
std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Undoes U16 by keeping the low byte of each unit. Text with units above 255 would lose
// information.
std::string U8(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// The edit-one variants the searcher looks up, in its order (the word is lower-case Latin).
std::vector<std::u16string> Variants(const std::u16string& w)
{
    // The word must have at least one letter, as substr(1) throws on an empty string. From two
    // letters on the list has 54n - 1 entries, 215 for a word of four. Repeats and the word itself
    // stay in, so the number of lookups depends only on the length.
    std::vector<std::u16string> out;
    const size_t n = w.size();
    out.push_back(w.substr(1));
    out.push_back(w.substr(0, n - 1));
    // Inner letters only, as the two lines above have already dropped the first and the last.
    for (size_t i = 1; i + 1 < n; ++i)
        out.push_back(w.substr(0, i) + w.substr(i + 1));
    for (size_t j = 1; j < n; ++j) {
        std::u16string v = w;
        std::swap(v[j - 1], v[j]);
        out.push_back(v);
    }
    // No letter is added after the last one: the word itself is among the replacements below, and
    // its prefix lookup already finds the keys that continue it.
    for (size_t i = 0; i < n; ++i)
        for (char16_t c = u'a'; c <= u'z'; ++c)
            out.push_back(w.substr(0, i) + c + w.substr(i));
    for (size_t i = 0; i < n; ++i)
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            std::u16string v = w;
            v[i] = c;
            out.push_back(v);
        }
    return out;
}

enum class EKind { eExact, ePrefix, eFuzzy };

// Runs the three kinds of lookup through one prepared statement. Unlike in Ours, the fuzzy
// variants are generated here, within the timed loop.
void Fts(benchmark::State& state, EKind kind)
{
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "SELECT count(*) FROM k WHERE k MATCH ?", -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    uint64_t found = 0, tokens = 0;
    const auto run = [&](const std::string& match) {
        // SQLITE_TRANSIENT makes SQLite copy the text. The binding outlives this call, while the
        // match strings passed in are temporaries.
        sqlite3_bind_text(q, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW)
            found += uint64_t(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
    };
    for (auto _ : state) {
        for (const std::u16string& w : g_queries) {
            // The star stands outside the quotes, where FTS5 takes it as the prefix operator. The
            // prefix is the first four letters, or the whole word if it is shorter.
            if (kind == EKind::eExact)
                run("\"" + U8(w) + "\"");
            else if (kind == EKind::ePrefix)
                run("\"" + U8(w.substr(0, 4)) + "\" *");
            else
                for (const std::u16string& v : Variants(w))
                    run("\"" + U8(v) + "\" *");
        }
        tokens += g_queries.size();
    }
    sqlite3_finalize(q);
    // Keeps the sum in use, so the compiler cannot drop the work that led to it.
    benchmark::DoNotOptimize(found);
    // The inverted rate is seconds divided by millions of tokens, which is microseconds per token:
    // 1000 tokens in 0.5 s give 0.5 / 0.001 = 500.
    state.counters["us/token"] =
        benchmark::Counter(double(tokens) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls the table lookup directly for exact and prefix words, told apart by its last argument, and
// leaves the making of variants to the searcher for fuzzy ones.
void Ours(benchmark::State& state, EKind kind)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0)) {
        state.SkipWithError("no map");
        return;
    }
    engine.m_pMaps = &maps;
    CSKeywordTokens tokens(&engine);
    engine.m_pTokens = &tokens;
    CSKeyRangeSearcher searcher(&engine);
    pz::vector<CDBTools::TTokenRange> ranges;
    uint64_t found = 0, count = 0;
    bool ok = true;
    for (auto _ : state) {
        for (const std::u16string& w : g_queries) {
            // The vector is reused between words, so it has to be emptied or the ranges of earlier
            // words would be counted again.
            ranges.clear();
            if (kind == EKind::eExact)
                ok &= g_pMap->Tools().SearchLocIndexTable_Split(0, 0, pz::StringW(w.c_str()), ranges, true);
            else if (kind == EKind::ePrefix)
                ok &= g_pMap->Tools().SearchLocIndexTable_Split(0, 0, pz::StringW(w.substr(0, 4).c_str()), ranges,
                                                                false);
            else
                ok &= searcher.GenerateAlternativeTokens(0, 0, w.c_str(), ranges);
            // Counts ranges where Fts counts matching rows, so the two sums are not comparable.
            // They only keep the results in use.
            found += ranges.size();
        }
        count += g_queries.size();
    }
    if (!ok)
        state.SkipWithError("a lookup failed");
    benchmark::DoNotOptimize(found);
    state.counters["us/token"] =
        benchmark::Counter(double(count) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool MakeFts(const std::vector<std::string>& keys)
{
    // The BEGIN puts all inserts into one transaction. Without it each of the million inserts
    // would commit by itself.
    if (sqlite3_open(":memory:", &g_pDb) != SQLITE_OK ||
        sqlite3_exec(g_pDb, "CREATE VIRTUAL TABLE k USING fts5(w); BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "INSERT INTO k(w) VALUES (?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    for (const std::string& key : keys) {
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        // Needed before the next key can be bound to the same statement.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(g_pDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Both stores are filled from the same key list, and the queries are drawn from it too, so each
// exact lookup asks for a key that was written.
void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    const std::vector<std::string> keys = Keys();
    std::vector<mapwriter::TSplitEntry> entries;
    entries.reserve(keys.size());
    for (const std::string& k : keys)
        entries.push_back({U16(k), {1}});
    // The keys are sorted, so the stride spreads the queries over the alphabet. 7919 shares no
    // factor with 10^6, so no key is picked twice: i = 126 gives 997794, and i = 127 wraps from
    // 1005713 to 5713.
    for (size_t i = 0; i < kQueries; ++i)
        g_queries.push_back(U16(keys[(i * 7919) % keys.size()]));
    // The reader over the product's storage client and its chunk caches, as a search reads a map:
    // the tests' storage reads each window from the file anew and keeps a record of every read.
    g_pMap = new qortest::LocationIndexMap(true);
    // Each step runs only if the one before succeeded, and the FTS5 table comes last.
    if (!g_pMap->Create(qortest::ELocMapKind::eSplit, {}, 24) ||
        !g_pMap->Put({mapwriter::EncodeSplitLocationTable(entries)}) || !MakeFts(keys)) {
        std::fprintf(stderr, "the tables could not be written\n");
        return;
    }
    const struct {
        const char* name;
        EKind kind;
    } kinds[] = {{"exact", EKind::eExact}, {"prefix", EKind::ePrefix}, {"fuzzy", EKind::eFuzzy}};
    // Registers the two sides of each kind next to each other under the same final name part.
    for (const auto& k : kinds) {
        benchmark::RegisterBenchmark((std::string("key_ranges/fts5/") + k.name).c_str(), Fts, k.kind)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("key_ranges/searcher/") + k.name).c_str(), Ours, k.kind)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
}

void TearDown()
{
    // Deleting a null pointer is allowed, so this also works when no map was made.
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
    return qorbench::RunWithPlatform(argc, argv, "fts5", "searcher", RegisterAll, true, TearDown);
}

// The index searcher on a map of 10^6 names of five words (a synthetic street, a street type, a
// city of libgeonames-common's catalogues, a district and a region): queries of 1 to 5 of a
// name's words, from their entry lists to the flushed candidates, fuzzy off (each word's own
// list) and on (also the lists of its edit-one variants that the names hold), beside SQLite FTS5
// AND queries over the same names ('"a" AND "b"', fuzzy '("a" OR "a1" ...) AND ...'). p50 and p99
// of one query in microseconds, the candidates found, the process's peak RSS, and the ratio of
// the whole pass.
#include "support/BenchMain.h"
#include "support/FiveWordNames.h"
#include "support/SilentLog.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/TokenRange.h>
#include <MapWriter/EntryListWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <Platform/IO/Log.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qorbench::fivewords;

// Offsets of a word's encoded list in the third section of the index, end exclusive. Build assigns
// them and Ours copies them into token ranges.
struct TWordList {
    uint64_t start = 0, end = 0;
};

// Owned through a raw pointer: Build allocates it and TearDown deletes it.
qortest::LocationIndexMap* g_pMap = nullptr;
sqlite3* g_pDb = nullptr;
std::map<std::string, TWordList> g_lists;
std::vector<std::vector<std::string>> g_names; // the queried names' words, in query order
// Holds an entry for each word of the queried names, empty when no variant is known. Both sides
// read it, so FTS5 and the searcher are asked for the same words.
std::map<std::string, std::vector<std::string>> g_variants;

// The edit-one variants of w that the vocabulary holds.
std::vector<std::string> KnownVariants(const std::string& w, const std::set<std::string>& known)
{
    // A set, because different edits can give the same string: dropping either n of "anna" yields
    // "ana", which must be listed once or its entry list would be searched twice.
    std::set<std::string> out;
    // Rejects w itself, which comes up when a letter is replaced by the same letter or two equal
    // neighbours are swapped, and rejects strings that no name contains.
    auto keep = [&](const std::string& v) {
        if (v != w && known.count(v))
            out.insert(v);
    };
    // Position by position this tries a deletion, 26 insertions before the letter, 26 replacements
    // and a swap with the next letter. A word of n bytes makes 54n - 1 attempts, 269 for five,
    // nearly all dropped by keep. The edits work on bytes.
    for (size_t i = 0; i < w.size(); ++i) {
        keep(w.substr(0, i) + w.substr(i + 1));
        for (char c = 'a'; c <= 'z'; ++c) {
            keep(w.substr(0, i) + c + w.substr(i));
            std::string v = w;
            v[i] = c;
            keep(v);
        }
        if (i + 1 < w.size()) {
            std::string v = w;
            std::swap(v[i], v[i + 1]);
            keep(v);
        }
    }
    return std::vector<std::string>(out.begin(), out.end());
}

// The order matters: the lists have to be encoded before the index that contains them, and the
// vocabulary must be complete before variants are looked up in it.
bool Build()
{
    const std::vector<std::string> cities = Cities();
    std::map<std::string, std::vector<uint32_t>> postings;
    if (!WriteNames(cities, g_pDb, postings))
        return false;

    std::vector<uint8_t> section;
    std::set<std::string> known;
    for (const auto& p : postings) {
        std::vector<mapwriter::TEntryNew> entries;
        entries.reserve(p.second.size());
        for (uint32_t id : p.second)
            entries.push_back({id, 0});
        const std::vector<uint8_t> list = mapwriter::EncodeEntryListNew(entries, false);
        // Start and end are both read from the section's size before the list is appended.
        g_lists[p.first] = {section.size(), section.size() + list.size()};
        section.insert(section.end(), list.begin(), list.end());
        known.insert(p.first);
    }
    g_names = QueriedNames(cities);
    // Runs after the loop above because a variant may sort after the word itself, and known would
    // not hold it yet. Words shared by several names are worked out once.
    for (const std::vector<std::string>& name : g_names)
        for (const std::string& word : name)
            if (!g_variants.count(word))
                g_variants[word] = KnownVariants(word, known);

    mapwriter::TLocIndexDesc index;
    index.version = 2;
    // The lists sit in the section of index 2, which is the m_Table value Ours gives its ranges.
    // The two sections before it are there to keep that position.
    index.sections = {{0}, {0}, section};
    index.hash.assign(kNames, 0);
    qortest::LocationIndexMap::TRegion region;
    region.location = mapwriter::EncodeLocIndex(index);
    g_pMap = new qortest::LocationIndexMap;
    // Create has to succeed before the region is put, and the short circuit skips the second call
    // when it fails.
    return g_pMap->Create(qortest::ELocMapKind::eKeyLengths, {}, 24) && g_pMap->PutRegions({region});
}

using Clock = std::chrono::steady_clock;

// Builds one match string per queried name ahead of the loop, so string work and the variant
// lookup stay out of the times.
void Fts(benchmark::State& state, uint32_t words, bool fuzzy)
{
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "SELECT count(*) FROM n WHERE n MATCH ?", -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    std::vector<std::string> matches;
    for (const std::vector<std::string>& name : g_names) {
        std::string m;
        for (uint32_t k = 0; k < words; ++k) {
            // The word itself comes first, then its variants when fuzzy is on.
            std::string term = "\"" + name[k] + "\"";
            if (fuzzy)
                for (const std::string& v : g_variants[name[k]])
                    term += " OR \"" + v + "\"";
            // The parentheses are needed because AND binds tighter than OR in FTS5: without them
            // "a" OR "a1" AND "b" would accept a name that holds only "a".
            m += (k ? " AND (" : "(") + term + ")";
        }
        matches.push_back(m);
    }
    std::vector<double> us;
    uint64_t found = 0, queries = 0;
    for (auto _ : state) {
        for (const std::string& m : matches) {
            const Clock::time_point t0 = Clock::now();
            // The string stays in matches until the statement is finalized, so SQLite can use it
            // without a copy.
            sqlite3_bind_text(q, 1, m.c_str(), -1, SQLITE_STATIC);
            // A count(*) query gives a single row, and its value is the number of names matched.
            while (sqlite3_step(q) == SQLITE_ROW)
                found += uint64_t(sqlite3_column_int64(q, 0));
            sqlite3_reset(q);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        queries += matches.size();
    }
    sqlite3_finalize(q);
    Report(state, us, found, queries);
}

// Prepares the ranges of all queries first and then times only the making of the tokens and the
// search, as the lists of a word are known from Build.
void Ours(benchmark::State& state, uint32_t words, bool fuzzy)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pMap->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0)) {
        state.SkipWithError("no map");
        return;
    }
    CSKeywordTokens tokens(&engine);
    CSSearchResults results(&engine);
    engine.m_pMaps = &maps;
    engine.m_pTokens = &tokens;
    engine.m_pSearchResults = &results;
    // Sized once and never grown, because the tokens point into it. Row n * words + k belongs to
    // word k of query n.
    std::vector<CSKeywordTokens::TokenRange> rows(g_names.size() * words);
    for (size_t n = 0; n < g_names.size(); ++n)
        for (uint32_t k = 0; k < words; ++k) {
            // Appends one word's list to the current row. The word and its variants share a row
            // and hence a token, so a word with three known variants gives one token with four
            // ranges, the counterpart of the OR group in Fts.
            auto add = [&](const std::string& word) {
                const TWordList& l = g_lists[word];
                CDBTools::TTokenRange r;
                r.m_Table = 2;
                r.m_Start = l.start;
                r.m_End = l.end;
                r.m_InternalKey = 1;
                rows[n * words + k].m_ranges.push_back(r);
            };
            add(g_names[n][k]);
            if (fuzzy)
                for (const std::string& v : g_variants[g_names[n][k]])
                    add(v);
        }
    std::vector<double> us;
    uint64_t found = 0, queries = 0;
    bool ok = true;
    for (auto _ : state) {
        for (size_t n = 0; n < g_names.size(); ++n) {
            const Clock::time_point t0 = Clock::now();
            // Filling the token list lies inside the timed span, so its small cost counts towards
            // the searcher.
            tokens.m_tokens.clear();
            for (uint32_t k = 0; k < words; ++k) {
                CSKeywordTokens::Token t;
                // One bit per word of the query, so word 3 has mask 8. Variants get no bit of
                // their own.
                t.m_mask = uint64_t(1) << k;
                t.m_kind = CSKeywordTokens::kKindWord;
                t.m_nextAux = CSKeywordTokens::kNoAux;
                t.m_ranges = &rows[n * words + k];
                tokens.m_tokens.push_back(t);
            }
            // Made anew for each query, so m_candidateCount covers this query alone. It is
            // destroyed at the end of the loop body, after the clock has been read.
            CSIndexSearcher searcher(&engine);
            bool more = false;
            ok &= searcher.Search(more);
            found += searcher.m_candidateCount;
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        queries += g_names.size();
    }
    // A single false from Search during any pass is enough to mark the run as failed.
    if (!ok)
        state.SkipWithError("a search failed");
    Report(state, us, found, queries);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // Nothing is registered when the data is missing, since the benchmarks use the globals without
    // checking them.
    if (!Build()) {
        std::fprintf(stderr, "the names could not be written\n");
        return;
    }
    for (bool fuzzy : {false, true})
        for (uint32_t words = 1; words <= kWords; ++words) {
            // Gives names such as index_search/fts5/3words/fuzzy. The part before detail tells the
            // two sides apart, and both use the same detail for the same work.
            const std::string detail = std::to_string(words) + (words == 1 ? "word" : "words") + (fuzzy ? "/fuzzy" : "");
            benchmark::RegisterBenchmark(("index_search/fts5/" + detail).c_str(), Fts, words, fuzzy)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("index_search/searcher/" + detail).c_str(), Ours, words, fuzzy)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

void TearDown()
{
    delete g_pMap;
    g_pMap = nullptr;
    // The pointers are cleared after release, so calling this twice does no harm.
    if (g_pDb)
        sqlite3_close(g_pDb);
    g_pDb = nullptr;
    g_lists.clear();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "searcher", RegisterAll, true, TearDown);
}

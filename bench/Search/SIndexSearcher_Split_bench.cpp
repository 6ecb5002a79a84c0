// The split-index searcher on a map of 10^6 names of five words (as bench_search_index writes
// them), its entry blocks grouped by tile with plain and with PFor bodies, beside the classic
// searcher on the classic map of the same names and SQLite FTS5 AND queries over them: queries
// of 1 to 5 of a name's words, from the key ranges to the flushed candidates. p50 and p99 of one
// query in microseconds, the candidates found, the process's peak RSS, and the ratio of the
// whole pass.
#include "support/BenchMain.h"
#include "support/FiveWordNames.h"
#include "support/SilentLog.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/TokenRange.h>
#include <MapWriter/EntryListWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <Platform/IO/Log.h>
#include <Search/SIndexSearcher.h>
#include <Search/SIndexSearcher_Split.h>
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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qorbench::fivewords;
// Names per tile and tile groups per block: a common word's list spans many blocks.
constexpr uint32_t kTileNames = 1024, kBlockGroups = 16;

// Byte range of one word's list inside the section it was written to, end exclusive. A 40-byte
// list appended when the section already holds 100 bytes gets start 100 and end 140.
struct TWordList {
    uint64_t start = 0, end = 0;
};
// The values index g_maps and g_lists, and eMaps is their size, so a new map kind goes before it.
// Build treats whatever is not eClassic as split.
enum EMap { eClassic, eSplitPlain, eSplitPFor, eMaps };

// Filled by Build, read by the benchmarks and released in TearDown. The ranges in g_lists hold for
// the map of the same index alone, because each map encodes the lists differently.
std::unique_ptr<qortest::LocationIndexMap> g_maps[eMaps];
std::map<std::string, TWordList> g_lists[eMaps];
sqlite3* g_pDb = nullptr;
std::vector<std::vector<std::string>> g_names; // the queried names' words, in query order

// A word's list as blocks of tile groups.
std::vector<std::vector<uint8_t>> Blocks(const std::vector<uint32_t>& ids, bool compressed)
{
    // The ids have to arrive in ascending order: a group is closed as soon as another tile
    // appears, so a tile met again later would start a second group.
    std::vector<std::vector<uint8_t>> out;
    std::vector<mapwriter::TSplitBlockGroup> block;
    for (uint32_t id : ids) {
        // With 1024 names per tile, id 2500 falls in tile 2, which covers ids 2048 to 3071.
        const uint32_t tile = id / kTileNames;
        if (block.empty() || block.back().tileKey != tile) {
            // The size is tested only when a new tile begins, so a tile's ids are never divided
            // between two blocks. A full block has 16 groups and therefore at most 16 * 1024 =
            // 16384 entries.
            if (block.size() == kBlockGroups) {
                out.push_back(mapwriter::EncodeSplitBlock(block, false, compressed));
                block.clear();
            }
            block.push_back({tile, {}});
        }
        // The entry keeps the whole id, not its offset within the tile.
        block.back().entries.push_back({id, 0});
    }
    // The last block is usually not full and is written here. An empty id list leaves block empty
    // and gives no blocks at all.
    if (!block.empty())
        out.push_back(mapwriter::EncodeSplitBlock(block, false, compressed));
    return out;
}

// Writes the names once and encodes the same postings three times, so the maps differ in layout
// but not in content. A false return leaves the rest unbuilt, and RegisterAll then registers
// nothing.
bool Build()
{
    const std::vector<std::string> cities = Cities();
    // Word to the ids of the names holding it. The ordered map makes the lists follow each other
    // in the same word order in all three sections.
    std::map<std::string, std::vector<uint32_t>> postings;
    if (!WriteNames(cities, g_pDb, postings))
        return false;
    g_names = QueriedNames(cities);

    for (int m = 0; m < eMaps; ++m) {
        std::vector<uint8_t> section;
        for (const auto& p : postings) {
            if (m == eClassic) {
                std::vector<mapwriter::TEntryNew> entries;
                entries.reserve(p.second.size());
                for (uint32_t id : p.second)
                    entries.push_back({id, 0});
                const std::vector<uint8_t> list = mapwriter::EncodeEntryListNew(entries, false);
                // The range is taken before the insert, while section.size() is still the offset
                // at which this list will begin.
                g_lists[m][p.first] = {section.size(), section.size() + list.size()};
                section.insert(section.end(), list.begin(), list.end());
            } else {
                // Here the range comes from the returned run instead of being worked out from the
                // section's size as in the classic branch. The compressed flag must agree with
                // mainCompressed below.
                const mapwriter::TSplitBlockRun run = mapwriter::AppendSplitBlocks(section, Blocks(p.second, m == eSplitPFor));
                g_lists[m][p.first] = {run.start, run.end};
            }
        }
        mapwriter::TLocIndexDesc index;
        const bool split = m != eClassic;
        index.version = split ? 3 : 2;
        index.offsets64 = index.wideHash = split; // as the split maps' base values say
        // The position of the lists among the sections is the table number a query must use: 0 in
        // the split maps, 2 in the classic map, whose first two sections are one-byte fillers.
        // Ours sets m_Table to match.
        index.sections = split ? std::vector<std::vector<uint8_t>>{section} : std::vector<std::vector<uint8_t>>{{0}, {0}, section};
        index.hash.assign(kNames, 0);
        if (split)
            for (uint32_t& b : index.kindBounds)
                b = kNames + 1; // every name of kind 1
        // Same condition as the flag given to Blocks. Changing one without the other would make
        // the index describe bodies it does not hold.
        index.mainCompressed = m == eSplitPFor ? 1 : 0;
        qortest::LocationIndexMap::TRegion region;
        region.location = mapwriter::EncodeLocIndex(index);
        g_maps[m].reset(new qortest::LocationIndexMap);
        if (!g_maps[m]->Create(split ? qortest::ELocMapKind::eSplit : qortest::ELocMapKind::eKeyLengths, {}, 24) ||
            !g_maps[m]->PutRegions({region}))
            return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// The statement is prepared and the match strings are built before the loop, so the times cover
// binding, stepping and resetting alone.
void Fts(benchmark::State& state, uint32_t words)
{
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(g_pDb, "SELECT count(*) FROM n WHERE n MATCH ?", -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(g_pDb));
        return;
    }
    std::vector<std::string> matches;
    for (const std::vector<std::string>& name : g_names) {
        std::string m;
        // Takes the first words of the name and quotes each, so FTS5 reads them as strings and not
        // as query syntax. For two words the result is "a" AND "b".
        for (uint32_t k = 0; k < words; ++k)
            m += (k ? " AND \"" : "\"") + name[k] + "\"";
        matches.push_back(m);
    }
    std::vector<double> us;
    uint64_t found = 0, queries = 0;
    for (auto _ : state) {
        for (const std::string& m : matches) {
            const Clock::time_point t0 = Clock::now();
            // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because
            // matches is not changed until the statement is finalized.
            sqlite3_bind_text(q, 1, m.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(q) == SQLITE_ROW)
                found += uint64_t(sqlite3_column_int64(q, 0));
            // A statement that has been stepped must be reset before it can be bound again, so
            // this belongs to the cost of a query and is timed with it.
            sqlite3_reset(q);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        queries += matches.size();
    }
    sqlite3_finalize(q);
    Report(state, us, found, queries);
}

// Hands the searcher ready-made tokens and byte ranges, so neither the splitting of a text into
// words nor the key lookup is part of the measured time.
void Ours(benchmark::State& state, EMap map, uint32_t words)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_maps[map]->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0)) || !maps.Load(0)) {
        state.SkipWithError("no map");
        return;
    }
    CSKeywordTokens tokens(&engine);
    CSSearchResults results(&engine);
    // The searchers are given nothing but the engine, so the maps, tokens and results have to be
    // attached to it before the first search.
    engine.m_pMaps = &maps;
    engine.m_pTokens = &tokens;
    engine.m_pSearchResults = &results;
    // One row per query and word at n * words + k: with 3 words, word 1 of query 2 is row 7. The
    // vector gets its full size here because the tokens keep pointers to its elements, which a
    // later growth would invalidate.
    std::vector<CSKeywordTokens::TokenRange> rows(g_names.size() * words);
    for (size_t n = 0; n < g_names.size(); ++n)
        for (uint32_t k = 0; k < words; ++k) {
            const TWordList& l = g_lists[map][g_names[n][k]];
            CDBTools::TTokenRange r;
            r.m_Table = map == eClassic ? 2 : 0;
            r.m_Start = l.start;
            r.m_End = l.end;
            r.m_InternalKey = 1;
            rows[n * words + k].m_ranges.push_back(r);
        }
    std::vector<double> us;
    uint64_t found = 0, queries = 0;
    bool ok = true;
    for (auto _ : state) {
        for (size_t n = 0; n < g_names.size(); ++n) {
            const Clock::time_point t0 = Clock::now();
            // The token list is shared by all queries, so it is emptied first, or the words of the
            // previous query would be searched as well.
            tokens.m_tokens.clear();
            for (uint32_t k = 0; k < words; ++k) {
                CSKeywordTokens::Token t;
                // Each word gets a bit of its own: words 0, 1 and 2 have the masks 1, 2 and 4.
                t.m_mask = uint64_t(1) << k;
                t.m_kind = CSKeywordTokens::kKindWord;
                t.m_nextAux = CSKeywordTokens::kNoAux;
                t.m_ranges = &rows[n * words + k];
                tokens.m_tokens.push_back(t);
            }
            bool more = false;
            // A new searcher per query starts its candidate count afresh. The inner blocks end its
            // life before the clock is read, so construction and destruction are both in the time.
            if (map == eClassic) {
                CSIndexSearcher searcher(&engine);
                ok &= searcher.Search(more);
                found += searcher.m_candidateCount;
            } else {
                CSIndexSearcher_Split searcher(&engine);
                ok &= searcher.Search(more);
                found += searcher.m_candidateCount;
            }
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        queries += g_names.size();
    }
    // Failures are gathered in ok and reported after the loop, so one failed search marks the
    // whole run.
    if (!ok)
        state.SkipWithError("a search failed");
    Report(state, us, found, queries);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // The benchmarks read the globals Build fills, so they are registered only after it succeeds.
    if (!Build()) {
        std::fprintf(stderr, "the names could not be written\n");
        return;
    }
    for (uint32_t words = 1; words <= kWords; ++words) {
        const std::string detail = std::to_string(words) + (words == 1 ? "word" : "words");
        benchmark::RegisterBenchmark(("split_search/fts5/" + detail).c_str(), Fts, words)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The names become the middle part of the benchmark names and are the same words that main
        // passes to RunWithPlatform, so the two must be changed together.
        const struct {
            const char* name;
            EMap map;
        } runs[] = {{"classic", eClassic}, {"pfor", eSplitPFor}, {"split", eSplitPlain}};
        for (const auto& run : runs)
            benchmark::RegisterBenchmark(("split_search/" + std::string(run.name) + "/" + detail).c_str(), Ours,
                                         run.map, words)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

void TearDown()
{
    for (auto& m : g_maps)
        m.reset();
    if (g_pDb)
        sqlite3_close(g_pDb);
    g_pDb = nullptr;
    for (auto& l : g_lists)
        l.clear();
    // The hook is taken out last, so whatever closing the maps logs still goes to the silent one.
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    // The plain split bodies beside FTS5, the classic searcher and the PFor bodies.
    return qorbench::RunWithPlatform(argc, argv, "fts5,classic,pfor", "split", RegisterAll, true, TearDown);
}

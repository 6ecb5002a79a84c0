// Fuzzy location-index search over 10^6 keys of a map file (classic and split tables with their
// gram indexes, written by tools/MapWriter) against Xapian's spelling suggestions over the same
// words: microseconds per misspelt token (one substitution in a word of 6 to 10 letters), ratio
// 0.5 and at most 2 errors, Xapian asked for suggestions within edit distance 2. "peer" is
// Xapian (its glass database in a temporary folder).
//
// Our search counts every posting of the token's grams, then scores the few keys that share
// enough of them; Xapian keeps its spelling table as trigram postings of its own. "reads/token"
// counts our region reads, each paid at the test storage's uncached cost.
// Xapian before Qt: Qt defines "slots", a member name of Xapian's.
#include <xapian.h>

#include "support/BenchMain.h"
#include "support/RandomWords.h"
#include "support/FuzzyIndexTestSupport.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>
#include <DBTools/TokenRange.h>
#include <MapWriter/GramIndexWriter.h>
#include <MapWriter/LocationIndexWriter.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kKeys = 1000000;

// Each directory belongs to the map of the same kind and is passed to the searches beside it. The
// flag ok is set last, once both maps are known to exist.
struct TData {
    std::vector<std::string> keys, tokens;
    std::unique_ptr<qortest::LocationIndexMap> classic, split;
    std::vector<unsigned int> classicDirectory, splitDirectory;
    std::filesystem::path xapianPath;
    std::unique_ptr<Xapian::Database> xapian;
    bool ok = false;
};

// Builds one map with its table and gram index, and fills directory for the caller. Returns null
// if the map can't be created, the table can't be put or the directory comes back empty. The
// directory is loaded from the map, so this has to follow SetFuzzy and Put.
std::unique_ptr<qortest::LocationIndexMap> Install(qortest::ELocMapKind kind, const std::vector<uint8_t>& codeTable,
                                                   const mapwriter::TLocationTable& table, const mapwriter::TGramIndex& index,
                                                   std::vector<unsigned int>& directory)
{
    std::unique_ptr<qortest::LocationIndexMap> map(new qortest::LocationIndexMap);
    if (!map->Create(kind, codeTable, 32))
        return nullptr;
    map->SetFuzzy({{index.directory, index.postings, index.recordOffsets, index.wordLengths, index.records}});
    if (!map->Put({table}))
        return nullptr;
    directory = qortest::LoadFuzzyDirectory(*map);
    return directory.empty() ? nullptr : std::move(map);
}

// Builds everything on the first call; later calls see that keys is filled and return at once. A
// failed install is therefore not retried, and after TearDown the pointers stay null. The
// benchmarks call this before their timed loop, so the building is not measured.
TData& Data()
{
    static TData d;
    if (!d.keys.empty())
        return d;
    std::mt19937 gen(86);
    d.keys = qorbench::RandomWords(gen, kKeys);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<size_t> pick(0, d.keys.size() - 1);
    while (d.tokens.size() < 1000) {
        std::string t = d.keys[pick(gen)];
        // Words that are too short are drawn again without counting, so the loop ends with exactly
        // 1,000 tokens.
        if (t.size() < 6)
            continue;
        // The first and last letters are kept: in a word of 8 letters the position is 1 to 6. The
        // new letter can equal the old one, and then the token is an exact key.
        t[std::uniform_int_distribution<size_t>(1, t.size() - 2)(gen)] = char(letter(gen));
        d.tokens.push_back(t);
    }

    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(d.keys);
    std::vector<mapwriter::TClassicEntry> entries;
    std::vector<mapwriter::TSplitEntry> splitEntries;
    entries.reserve(d.keys.size());
    // All keys carry the same four values, since only the search by text is measured. Widening
    // char by char to UTF-16 is right only for ASCII keys.
    for (const std::string& k : d.keys) {
        entries.push_back({k, {1, 2, 3, 4}});
        splitEntries.push_back({std::u16string(k.begin(), k.end()), {1, 2, 3, 4}});
    }
    // The classic gram keys are made from the entries and the encoded table together, so the table
    // has to be encoded first. The split keys need the entries alone.
    const mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, entries, true);
    d.classic = Install(qortest::ELocMapKind::eKeyLengths, codes.table, table,
                        mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(entries, table), mapwriter::EGramPostings::eClassic),
                        d.classicDirectory);
    d.split = Install(qortest::ELocMapKind::eSplit, {}, mapwriter::EncodeSplitLocationTable(splitEntries),
                      mapwriter::EncodeGramIndex(mapwriter::SplitGramKeys(splitEntries), mapwriter::EGramPostings::eSplit),
                      d.splitDirectory);

    // The process id keeps benchmarks running at the same time out of each other's folder.
    d.xapianPath = std::filesystem::temp_directory_path() / ("qor-fuzzy-bench-" + std::to_string(::getpid()));
    {
        // The inner scope closes the writer and gives up its lock before the database is opened
        // for reading. A reader sees only committed changes.
        Xapian::WritableDatabase db(d.xapianPath.string(), Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
        for (const std::string& k : d.keys)
            db.add_spelling(k);
        db.commit();
    }
    d.xapian.reset(new Xapian::Database(d.xapianPath.string()));
    // Covers the two maps only; Xapian reports its failures by exceptions.
    d.ok = d.classic && d.split;
    return d;
}

void Ours(benchmark::State& state, bool split)
{
    TData& d = Data();
    if (!d.ok) {
        state.SkipWithError("map not installed");
        return;
    }
    qortest::LocationIndexMap& map = split ? *d.split : *d.classic;
    std::vector<unsigned int>& directory = split ? d.splitDirectory : d.classicDirectory;
    // The directory is counted in pairs, one more than the number of entries: 10 values are 5
    // pairs and give 4 entries. Only the split search takes this count.
    const unsigned int entries = unsigned(directory.size() / 2 - 1);
    // Tokens are converted ahead of the loop so that the conversion is not timed.
    std::vector<pz::StringW> wide;
    for (const std::string& t : d.tokens)
        wide.push_back(pz::StringW(t.c_str()));
    // The buffers live across iterations, and only ranges is cleared for each token. The classic
    // search uses counters and the split one splitCounters; both use candidates.
    pz::vector<CDBTools::TTokenRange> ranges;
    CDBTools::TFuzzyMap counters;
    pz::vector<unsigned char> splitCounters;
    CDBTools::TFuzzyObj candidates;
    size_t i = 0, found = 0;
    // The map and its read log are shared by all runs of a benchmark, so the reads of this run are
    // the growth of the log since here.
    const size_t readsBefore = map.Counts().regionReads.size();
    for (auto _ : state) {
        ranges.clear();
        const bool ok = split ? map.Tools().SearchLocIndexTable_Fuzzy_Split(0, false, 0, wide[i], ranges, directory.data(),
                                                                            entries, splitCounters, candidates, 0.5, 2)
                              : map.Tools().SearchLocIndexTable_Fuzzy(0, 0, wide[i], ranges, directory.data(), counters,
                                                                      candidates, 0.5, 2);
        if (!ok)
            state.SkipWithError("search failed");
        // Counts every range found, so matches/token can exceed 1: 3,000 ranges over 1,000
        // iterations give 3.
        found += ranges.size();
        i = (i + 1) % wide.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["matches/token"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.counters["reads/token"] =
        benchmark::Counter(double(map.Counts().regionReads.size() - readsBefore) / double(state.iterations()));
    ranges.truncate(0);
    counters.truncate(0);
    splitCounters.truncate(0);
    candidates.truncate(0);
}

// Xapian returns at most one suggestion, so a token adds 0 or 1 and matches/token can't exceed 1.
// It is a hit rate and not comparable with the count of ranges in Ours.
void Peer(benchmark::State& state)
{
    TData& d = Data();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += d.xapian->get_spelling_suggestion(d.tokens[i], 2).empty() ? 0 : 1;
        i = (i + 1) % d.tokens.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["matches/token"] = benchmark::Counter(double(found) / double(state.iterations()));
}

// Peer is registered under both families, so each of our variants has a counterpart with the same
// prefix; its work is the same in both. Nothing is built here, as the data waits for the first
// call of Data.
void RegisterAll()
{
    benchmark::RegisterBenchmark("FuzzyClassic/peer/1M", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FuzzyClassic/dbtools/1M", Ours, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FuzzySplit/peer/1M", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FuzzySplit/dbtools/1M", Ours, true)->Unit(benchmark::kMicrosecond);
}

// Data's static object would otherwise live until the process exits, after RunWithPlatform has
// returned. The database is closed before its folder is deleted, and the error_code overload keeps
// a failed deletion from throwing.
void TearDown()
{
    TData& d = Data();
    d.classic.reset();
    d.split.reset();
    d.xapian.reset();
    std::error_code ignored;
    std::filesystem::remove_all(d.xapianPath, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbtools", RegisterAll, true, TearDown);
}

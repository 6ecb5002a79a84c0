// Location-index lookups of the map query toolbox against marisa-trie over the same 10^6 keys:
// exact tokens against a trie lookup, prefix tokens (three letters) against a predictive search
// that walks every match; and the bounded string distance against edlib's banded distance with
// the same bound. Our table is read from the map file record by record through the reader and the
// product's storage client (its chunk cache over the region file), the trie lives in memory.
// "peer" is marisa-trie for the lookups and edlib for the distance.
//
// A lookup's time is mostly its reads of the region file: "chunks/token" counts the chunks its
// reads touched, "loads/token" those of them that missed the chunk cache and came from the file.
#include "support/BenchMain.h"
#include "support/RandomWords.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>
#include <MapWriter/LocationIndexWriter.h>

#include <benchmark/benchmark.h>
#include <edlib.h>
#include <marisa.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times two kinds of work on fixed-seed inputs: token lookups that Search and Trie run over one
// shared key set, and word distances that Score and Edlib run over one shared list of pairs. The
// lookup data is built on first use, by whichever lookup benchmark runs first and before its timed
// loop, and is then kept for the later ones. Each loop cycles through its 1,000 inputs and adds up
// its results, so the work cannot be optimised away. The map behind the lookups has to be released
// by the teardown hook, after the last benchmark.
constexpr size_t kKeys = 1000000;

struct TData {
    std::vector<std::string> keys;
    std::vector<std::string> exact, prefixes;
    std::unique_ptr<qortest::LocationIndexMap> map;
    marisa::Trie trie;
    bool ok = false;
};

TData& Data()
{
    static TData d;
    // The keys mark the data as built, so a failed Install is not tried again: ok stays false and
    // Search skips, while Trie still runs because it needs no map.
    if (!d.keys.empty())
        return d;
    std::mt19937 gen(78);
    d.keys = qorbench::RandomWords(gen, kKeys);
    std::uniform_int_distribution<size_t> pick(0, d.keys.size() - 1);
    for (int i = 0; i < 1000; ++i) {
        // Both token lists are drawn from the keys themselves, with repeats possible, so each
        // token has at least one match in the key set.
        d.exact.push_back(d.keys[pick(gen)]);
        d.prefixes.push_back(d.keys[pick(gen)].substr(0, 3));
    }
    // The codes are derived from the whole key set first, because the encoded table and the code
    // table handed to Install must come from the same codes.
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(d.keys);
    std::vector<mapwriter::TClassicEntry> entries;
    entries.reserve(d.keys.size());
    for (const std::string& k : d.keys)
        entries.push_back({k, {1, 2, 3, 4}});
    d.map.reset(new qortest::LocationIndexMap(true));
    d.ok = d.map->Install(qortest::ELocMapKind::eKeyLengths, codes.table,
                          {mapwriter::EncodeClassicLocationTable(codes, entries, true)}, 32);
    marisa::Keyset keyset;
    for (const std::string& k : d.keys)
        keyset.push_back(k.c_str(), k.size());
    d.trie.build(keyset);
    return d;
}

void Search(benchmark::State& state, bool exact)
{
    TData& d = Data();
    if (!d.ok) {
        state.SkipWithError("map not installed");
        return;
    }
    const std::vector<std::string>& tokens = exact ? d.exact : d.prefixes;
    // Converted ahead of the loop, so the widening of the tokens is not timed.
    std::vector<pz::StringW> wide;
    for (const std::string& t : tokens)
        wide.push_back(pz::StringW(t.c_str()));
    size_t i = 0, found = 0;
    pz::vector<CDBTools::TTokenRange> ranges;
    const DBReader::TMultiFileCache& cache = d.map->MainCache();
    // Snapshot taken after Data() has built the map, so only reads made by the loop are counted. A
    // read is a hit or a load: if hits go from 500 to 1,700 and loads from 100 to 300 over 1,000
    // iterations, chunks/token is (2,000 - 600) / 1,000 = 1.4 and loads/token is 0.2.
    const uint64_t readsBefore = uint64_t(cache.m_nHitCount) + cache.m_nLoadCount, loadsBefore = cache.m_nLoadCount;
    for (auto _ : state) {
        ranges.clear();
        if (!d.map->Tools().SearchLocIndexTable(0, 0, wide[i], ranges, exact))
            state.SkipWithError("search failed");
        // Counts returned ranges, whereas Trie counts single keys, so the two matches/token
        // figures agree only where each range stands for one key.
        found += ranges.size();
        i = (i + 1) % wide.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["matches/token"] = benchmark::Counter(double(found) / double(state.iterations()));
    const double iterations = double(state.iterations());
    state.counters["chunks/token"] =
        benchmark::Counter(double(uint64_t(cache.m_nHitCount) + cache.m_nLoadCount - readsBefore) / iterations);
    state.counters["loads/token"] = benchmark::Counter(double(cache.m_nLoadCount - loadsBefore) / iterations);
}

void Trie(benchmark::State& state, bool exact)
{
    TData& d = Data();
    const std::vector<std::string>& tokens = exact ? d.exact : d.prefixes;
    marisa::Agent agent;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        // Setting the query also restarts the agent; each predictive_search call then steps to the
        // next match and returns false after the last one. The agent keeps a pointer to the token,
        // not a copy.
        agent.set_query(tokens[i].c_str(), tokens[i].size());
        if (exact)
            found += d.trie.lookup(agent) ? 1 : 0;
        else
            while (d.trie.predictive_search(agent))
                ++found;
        i = (i + 1) % tokens.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["matches/token"] = benchmark::Counter(double(found) / double(state.iterations()));
}

// Word pairs of 6 to 12 letters, the second one to three edits away from the first.
const std::vector<std::pair<std::u16string, std::u16string>>& Pairs()
{
    static std::vector<std::pair<std::u16string, std::u16string>> pairs;
    if (!pairs.empty())
        return pairs;
    std::mt19937 gen(123);
    std::uniform_int_distribution<int> length(6, 12), letter('a', 'z'), edits(1, 3), kind(0, 2);
    for (int i = 0; i < 1000; ++i) {
        std::u16string a;
        for (int n = length(gen); n > 0; --n)
            a += char16_t(letter(gen));
        std::u16string b = a;
        for (int e = edits(gen); e > 0; --e) {
            // Redrawn for every edit because b changes length. With at least 6 letters and at most
            // 3 erasures b never drops below 3, so size() - 1 cannot wrap.
            const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(gen);
            switch (kind(gen)) {
            case 0:
                // The drawn letter may equal the old one, so the number of edits is an upper limit
                // on the distance; no pair exceeds the bound of 3 used by Score and Edlib.
                b[at] = char16_t(letter(gen));
                break;
            case 1:
                b.insert(b.begin() + long(at), char16_t(letter(gen)));
                break;
            default:
                if (b.size() > 1)
                    b.erase(b.begin() + long(at));
            }
        }
        pairs.push_back({a, b});
    }
    return pairs;
}

void Score(benchmark::State& state)
{
    // A local copy, because Pairs() returns const strings and the call below is given pointers to
    // mutable characters.
    std::vector<std::pair<std::u16string, std::u16string>> pairs = Pairs();
    // Working memory for the distance, allocated once so that the loop does not time it. The words
    // stay short: 12 letters plus 3 insertions make 15 at most.
    std::vector<int> rows(3 * 64);
    size_t i = 0;
    unsigned sum = 0;
    for (auto _ : state) {
        unsigned char d = 0;
        CDBTools::CalculateStringScore(d, &pairs[i].first[0], unsigned(pairs[i].first.size()), &pairs[i].second[0],
                                       unsigned(pairs[i].second.size()), 3, rows.data());
        sum += d;
        i = (i + 1) % pairs.size();
    }
    benchmark::DoNotOptimize(sum);
}

void Edlib(benchmark::State& state)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Narrowing to char loses nothing, as the words hold only the letters a to z.
    for (const auto& p : Pairs())
        pairs.push_back({std::string(p.first.begin(), p.first.end()), std::string(p.second.begin(), p.second.end())});
    // Global alignment, distance only. Edlib reports -1 beyond the bound, which these pairs never
    // reach, so the sum holds true distances.
    const EdlibAlignConfig config = edlibNewAlignConfig(3, EDLIB_MODE_NW, EDLIB_TASK_DISTANCE, nullptr, 0);
    size_t i = 0;
    long sum = 0;
    for (auto _ : state) {
        EdlibAlignResult r = edlibAlign(pairs[i].first.data(), int(pairs[i].first.size()), pairs[i].second.data(),
                                        int(pairs[i].second.size()), config);
        sum += r.editDistance;
        // The result owns memory allocated by edlib, so it is freed on every pass, and that cost
        // is part of the measured time.
        edlibFreeAlignResult(r);
        i = (i + 1) % pairs.size();
    }
    benchmark::DoNotOptimize(sum);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("LocIndexExact/peer/1M", Trie, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LocIndexExact/dbtools/1M", Search, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LocIndexPrefix3/peer/1M", Trie, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LocIndexPrefix3/dbtools/1M", Search, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StringScore/peer/bound3", Edlib)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("StringScore/dbtools/bound3", Score)->Unit(benchmark::kNanosecond);
}

// Drops the map here instead of leaving it to the destruction of the static data after main. The
// keys remain, so a later Data() call would not rebuild it, and no lookup may follow.
void TearDown()
{
    Data().map.reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbtools", RegisterAll, true, TearDown);
}

// The keyword tokens of 10^5 mixed queries (words, numbers, hyphen pairs, Chinese and Japanese
// runs, country and category words, apostrophe candidates), each tokenised and derived by one
// token list's Init over a map with two countries known by name and two POI categories, against
// ICU ("icu") splitting the same texts with its word BreakIterator and turning each word into a
// comparison key with the transliterator "Any-Latin; Latin-ASCII; Lower" and a primary-strength
// collation key. Microseconds per 10^5 queries and per query (the "us/query" column, printed with
// the counter's "s" suffix), and the ratio.
#include "support/BenchMain.h"
#include "support/CountryTokensResource.h"
#include "support/LocationIndexTestSupport.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/translit.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Passes per iteration of both benchmarks. The labels spell the number out as text, so they have
// to be changed with it.
constexpr int kQueries = 100000;

// Drops each message and reports the silent level.
class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

// The queries: one to four pieces drawn by a fixed linear congruential sequence.
const std::vector<std::u16string>& Queries()
{
    // Built on the first call and kept, so both benchmarks read the same texts. RegisterAll makes
    // that first call, which keeps the building out of the times.
    static const std::vector<std::u16string> queries = [] {
        const char16_t* pieces[] = {u"Main",         u"St.",          u"12",       u"12-14",        u"Oak",
                                    u"St Mary",      u"Saint-Denis",  u"\u6771\u4EACabc", u"\u5927\u962A\u5E9C",
                                    u"\uC11C\uC6B8", u"austria",      u"germany",  u"uk",           u"usa",
                                    u"fuel station", u"restaurant",   u"dellacqua", u"mcdonalds",   u"Hauptstrasse",
                                    u"Haupt",        u"12-b",         u"Rue de la Paix", u"Mariahilfer Strasse 120",
                                    u"K\u00E4rntner Ring"};
        const uint32_t count = sizeof pieces / sizeof pieces[0];
        std::vector<std::u16string> out;
        out.reserve(kQueries);
        uint32_t seed = 12345;
        auto next = [&seed] {
            // The product wraps at 32 bits by the rules of unsigned arithmetic, so the sequence is
            // the same on each run. The upper 16 bits are returned because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int q = 0; q < kQueries; ++q) {
            std::u16string text;
            // One to four pieces. The first draw is 54236, a multiple of 4, so the first query has
            // one piece. The next is 42756, and 42756 % 24 = 12 picks "uk".
            const uint32_t n = 1 + next() % 4;
            for (uint32_t p = 0; p < n; ++p) {
                if (p)
                    text += u' ';
                text += pieces[next() % count];
            }
            out.push_back(text);
        }
        return out;
    }();
    return queries;
}

// The order of the members matters. The map's language data keeps a plain pointer to countries,
// and members are destroyed in reverse order, so the map goes first and never outlives what it
// points to.
struct TMap {
    std::unique_ptr<qortest::CountryTokensResource> countries;
    std::unique_ptr<qortest::LocationIndexMap> map;
};

TMap* g_pMap = nullptr;

// Measures setting the query, constructing a token list, Init and destroying the list. The engine
// is made once and serves all queries.
void Ours(benchmark::State& state)
{
    CSSearchEngine engine(&g_pMap->map->Tools(), nullptr, nullptr, nullptr);
    engine.m_searchKind = 1;
    engine.m_objectClasses = 0x15; // streets, POIs and numbers
    const std::vector<std::u16string>& queries = Queries();
    int64_t tokens = 0;
    for (auto _ : state) {
        for (const std::u16string& query : queries) {
            // The list gets the engine and not the text, so the query has to be set before Init
            // runs.
            engine.m_query.SetString(query.c_str());
            // A new list for each query, so no token is carried over from the one before.
            CSKeywordTokens list(&engine);
            list.Init();
            // Adds up the sizes of the three lists that Init may fill, which also keeps the result
            // in use.
            tokens += int64_t(list.m_tokens.size() + list.m_auxTokens.size() + list.m_mergedTokens.size());
        }
    }
    benchmark::DoNotOptimize(tokens);
    // Queries in millions, as an inverted rate, give microseconds per query: ten passes make 10^6
    // queries, so the divisor is 1, and 2 s read as 2.
    state.counters["us/query"] = benchmark::Counter(double(kQueries) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("10^5 queries");
}

// Creates the three ICU services once, outside the loop, and then splits, transliterates and
// builds a key for each word.
void Icu(benchmark::State& state)
{
    // One status serves all three factories, since ICU functions do nothing when handed a failed
    // status. A single check afterwards therefore covers them all.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    std::unique_ptr<icu::Transliterator> latin(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII; Lower", UTRANS_FORWARD, status));
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words || !latin || !collator) {
        state.SkipWithError("ICU services missing");
        return;
    }
    // Primary strength compares base letters only, so differences in case and accent do not enter
    // the key.
    collator->setStrength(icu::Collator::PRIMARY);
    const std::vector<std::u16string>& queries = Queries();
    int64_t keys = 0;
    uint8_t key[256];
    for (auto _ : state) {
        for (const std::u16string& query : queries) {
            // The iterator refers to this string while it walks, so text must stay alive and
            // unchanged until the inner loop ends.
            const icu::UnicodeString text(query.data(), int32_t(query.size()));
            words->setText(text);
            int32_t start = words->first();
            // Consecutive boundaries enclose one segment. start moves on in the loop header, so it
            // also advances when a segment is skipped by continue.
            for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
                // The status belongs to the boundary just returned, that is to the segment ending
                // at end. Spaces and punctuation have UBRK_WORD_NONE and get no key.
                if (words->getRuleStatus() == UBRK_WORD_NONE)
                    continue;
                // A copy of the segment, because transliterate changes its argument in place and
                // text must not change during the walk.
                icu::UnicodeString word(text, start, end - start);
                latin->transliterate(word);
                // getSortKey returns the length of the key, also when it exceeds the buffer, so a
                // long word cannot write past key. The sum is one of bytes, not of words.
                keys += collator->getSortKey(word, key, int32_t(sizeof key));
            }
        }
    }
    benchmark::DoNotOptimize(keys);
    state.counters["us/query"] = benchmark::Counter(double(kQueries) * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("10^5 queries");
}

// Describes countries and categories, writes the map and only then registers, so a failed write
// leaves no benchmark that would use it.
void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog);
    g_pMap = new TMap;
    g_pMap->countries.reset(new qortest::CountryTokensResource(
        {{"AUT", {"Austria", "austria osterreich"}}, {"DEU", {"Germany", "deutschland germany"}}}));
    g_pMap->map.reset(new qortest::LocationIndexMap);
    g_pMap->map->SetCountries({{"AUT", 1, 1, {}}, {"DEU", 3, 2, {}}}, {0, 1});
    g_pMap->map->SetPoiCategories({5, 7});
    // Eight slots, so that the category numbers 5 and 7 given to SetPoiCategories are valid
    // indexes. The other slots stay empty.
    std::vector<qortest::FakePoiCategory> names(8);
    names[5] = {u"Gas station / Fuel", {u"", u"Diesel", u"Electric & Charging"}};
    names[7] = {u"Restaurant", {}};
    g_pMap->map->Language().m_PoiCategories = names;
    // Only the pointer is handed over. The resource stays owned by g_pMap.
    g_pMap->map->Language().m_pCountryNames = g_pMap->countries.get();
    if (!g_pMap->map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16) || !g_pMap->map->Put({})) {
        std::fprintf(stderr, "the map could not be written\n");
        return;
    }
    // Builds the texts now, as the first benchmark would otherwise pay for them.
    Queries();
    benchmark::RegisterBenchmark("keyword_tokens/icu/mixed", Icu)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("keyword_tokens/tokens/mixed", Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void TearDown()
{
    // Releases the map and the country names together, in the order set by TMap.
    delete g_pMap;
    g_pMap = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "icu", "tokens", RegisterAll, true, TearDown);
}

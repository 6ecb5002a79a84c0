// The result side's place filters over 10^5 normalised names: the post filter (every query word
// at a word start) and the street-name filter of a crossing query (the name is the filter), beside
// ICU's StringSearch with a word-break iterator over the same texts (a word-bounded match of
// each query word; the filter matched over the whole name). Calls per second.
#include "support/BenchMain.h"
#include "support/ComposedNameSupport.h"
#include "support/SilentLog.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNames = 100000;

const char16_t* const kWords[] = {u"rue",    u"de",     u"la",     u"paix",   u"grand",  u"place",   u"saint",
                                  u"michel", u"avenue", u"foch",   u"jardin", u"louvre", u"domain",  u"gare",
                                  u"nord",   u"sud",    u"marche", u"vieux",  u"pont",   u"chateau", u"moulin",
                                  u"eglise", u"ecole",  u"poste",  u"main",   u"lac",    u"bois",    u"colline"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
// The query of the post filter: "main" also occurs inside "domain".
const std::vector<std::u16string> kQuery = {u"main", u"gare"};
const char16_t* const kStreet = u"rue de la gare";

// A linear congruential generator that relies on unsigned wrap at 2^32. The lowest bits of such a
// state repeat with very short periods, so the low eight are dropped before callers take a small
// modulus.
uint32 Next(uint32& s)
{
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// Filled once by MakeNames before the benchmarks are registered and only read afterwards; its size
// is also the number of calls per pass in Report.
std::vector<std::u16string> g_names;
// Owned here, from RegisterAll to TearDown. Both search-side benchmarks work on its one results
// object, so words or a filter set by one stay set for the other.
qortest::ComposedNameMatcher* g_pMatcher = nullptr;

void MakeNames()
{
    // The fixed seed gives the same names in every run, so accepted counts can be compared between
    // runs and between the two sides.
    uint32 s = 11;
    for (int i = 0; i < kNames; ++i) {
        std::u16string name;
        // Two to five words, drawn with repetition; the space goes only before the second and
        // later ones, so no name starts or ends with a space.
        const int words = 2 + int(Next(s) % 4);
        for (int w = 0; w < words; ++w)
            name += (w ? u" " : u"") + std::u16string(kWords[Next(s) % kWordCount]);
        // About one name in fifty, some 2,000 in all, becomes exactly the street filter, since
        // random words would seldom compose it.
        if (Next(s) % 50 == 0)
            name = kStreet;
        g_names.push_back(name);
    }
}

// Takes the sum over all iterations. With 10 iterations that accept 2,000 names each it gets
// 20,000 and reports 2,000 per pass, so both sides should be compared by this counter as well as
// by speed.
void Report(benchmark::State& state, uint64 accepted)
{
    benchmark::DoNotOptimize(accepted);
    state.counters["calls/s"] = benchmark::Counter(double(g_names.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["accepted"] = double(accepted) / double(state.iterations());
}

void PostFilterOurs(benchmark::State& state)
{
    g_pMatcher->SetWords(kQuery);
    CSSearchResults& results = g_pMatcher->Results();
    // The names are converted ahead of the timed loop, so only the filter calls are measured.
    std::vector<pz::StringW> names;
    for (const std::u16string& n : g_names)
        names.emplace_back(n.c_str());
    uint64 accepted = 0;
    for (auto _ : state)
        for (pz::StringW& name : names)
            accepted += results.CheckPostFilterMatch(name, false) ? 1 : 0;
    Report(state, accepted);
}

// One searcher per query word, each with its own word-break iterator.
struct IcuSearch {
    // The search uses this iterator without owning it. Members are destroyed in reverse order, so
    // the iterator must stay declared first to outlive the search.
    std::unique_ptr<icu::BreakIterator> breaker;
    std::unique_ptr<icu::StringSearch> search;
};

bool MakeSearch(const std::u16string& pattern, IcuSearch& out)
{
    UErrorCode status = U_ZERO_ERROR;
    out.breaker.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString p(pattern.c_str(), int32_t(pattern.size()));
    // ICU refuses an empty text when a search is built, so a single space stands in until setText
    // supplies a name.
    const icu::UnicodeString seed(u" ");
    // With the word iterator attached, a match counts only between word boundaries: "main" is not
    // found in "grand domain gare".
    out.search.reset(new icu::StringSearch(p, seed, icu::Locale::getRoot(), out.breaker.get(), status));
    // ICU warnings count as success here; only real errors make the caller skip its benchmark.
    return U_SUCCESS(status);
}

void PostFilterIcu(benchmark::State& state)
{
    std::vector<IcuSearch> searches(kQuery.size());
    for (size_t i = 0; i < kQuery.size(); ++i)
        if (!MakeSearch(kQuery[i], searches[i])) {
            state.SkipWithError("no string search");
            return;
        }
    std::vector<icu::UnicodeString> names;
    for (const std::u16string& n : g_names)
        names.emplace_back(n.c_str(), int32_t(n.size()));
    uint64 accepted = 0;
    for (auto _ : state)
        for (const icu::UnicodeString& name : names) {
            // A name passes only if each query word is found, in whatever order; the first missing
            // word ends the test.
            bool every = true;
            for (IcuSearch& s : searches) {
                // ICU calls do nothing once their status holds an error, so each search starts
                // with a fresh one. If setText fails, first returns USEARCH_DONE and the name
                // counts as rejected.
                UErrorCode status = U_ZERO_ERROR;
                s.search->setText(name, status);
                if (s.search->first(status) == USEARCH_DONE) {
                    every = false;
                    break;
                }
            }
            accepted += every ? 1 : 0;
        }
    Report(state, accepted);
}

void StreetFilterOurs(benchmark::State& state)
{
    CSSearchResults& results = g_pMatcher->Results();
    results.m_streetNameFilter = kStreet;
    uint64 accepted = 0;
    for (auto _ : state)
        for (const std::u16string& name : g_names)
            accepted += results.MatchStreetNameFilter(name.c_str()) ? 1 : 0;
    Report(state, accepted);
}

void StreetFilterIcu(benchmark::State& state)
{
    IcuSearch s;
    if (!MakeSearch(kStreet, s)) {
        state.SkipWithError("no string search");
        return;
    }
    std::vector<icu::UnicodeString> names;
    for (const std::u16string& n : g_names)
        names.emplace_back(n.c_str(), int32_t(n.size()));
    uint64 accepted = 0;
    for (auto _ : state)
        for (const icu::UnicodeString& name : names) {
            UErrorCode status = U_ZERO_ERROR;
            s.search->setText(name, status);
            const int32_t at = s.search->first(status);
            // The match must cover the whole name. The filter has 14 characters, so "rue de la
            // gare nord" matches at 0 but is 19 long and fails; no match gives -1 and fails the
            // first test.
            accepted += at == 0 && s.search->getMatchedLength() == name.length() ? 1 : 0;
        }
    Report(state, accepted);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    // MakeNames appends to g_names, so it must run just once.
    MakeNames();
    g_pMatcher = new qortest::ComposedNameMatcher();
    // On failure no benchmark is registered, and TearDown still deletes the matcher.
    if (!g_pMatcher->IsValid()) {
        std::fprintf(stderr, "the reader could not be made\n");
        return;
    }
    // The middle part of each benchmark name is one of the two side names that main passes to
    // RunWithPlatform; the rest is the same for both sides of a pair.
    benchmark::RegisterBenchmark("postfilter/icu/names100000", PostFilterIcu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("postfilter/search/names100000", PostFilterOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("streetfilter/icu/names100000", StreetFilterIcu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("streetfilter/search/names100000", StreetFilterOurs)->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    delete g_pMatcher;
    g_pMatcher = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "icu", "search", RegisterAll, true, TearDown);
}

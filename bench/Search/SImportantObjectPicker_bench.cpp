// The final free-text pass: SortFTResults(true) (full order, important object picker, full order
// again, tail demotion) over 10^3 and 10^4 records of mixed ranks, popularity and distance, beside
// std::partial_sort (libstdc++) of the same records' references by a precomputed (priority,
// importance, distance) key down to the request's 15 matches. The records are restored outside
// the timing. Then, on their own, the rank-70 popularity from nearby rank-90 records
// (AdjustImportantPois, linear in candidates x records) and UnselectDuplicateWikipedia
// (quadratic in the selected candidates). The head's figures, three runs (range): 10^3 records
// 0.56-0.62 ms beside 2.6-3.0 us (189-235); 10^4 records 41.5-77.3 ms beside 15.7-23.7 us
// (2535-3267). On their own: nearby POIs 10.1 ms (10^3) and 1.04 s (10^4), duplicate
// encyclopaedia entries 0.32 ms and 55 ms. The peer only orders by a ready key; the pass
// computes the key (three normalisations, adjustments, bits) and sorts the whole list twice.
#include "support/BenchMain.h"
#include "support/FakeSearchMaps.h"
#include "support/SilentLog.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr uint16 kMatches = 15;

struct TRun {
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSKeywordTokens> tokens;
    std::unique_ptr<qortest::FakeSearchMaps> maps;
    std::unique_ptr<CSSearchResults> results;
    std::unique_ptr<pz::deque<TLocationData>> records;
    std::vector<TLocationData> original;
};
TRun* g_pRun = nullptr;

void MakeRun()
{
    g_pRun = new TRun;
    TRun& r = *g_pRun;
    r.info.m_input.m_maxMatches = kMatches;
    r.engine.reset(new CSSearchEngine(nullptr, &r.info, nullptr, nullptr));
    r.engine->m_searchKind = 1;
    r.engine->m_query.SetString(u"main town");
    r.tokens.reset(new CSKeywordTokens(r.engine.get()));
    for (const char16_t* w : {u"main", u"town"}) {
        CSKeywordTokens::Token t;
        t.m_text.SetString(w);
        t.m_mask = 1ull << r.tokens->m_tokens.size();
        r.tokens->m_tokens.push_back(t);
    }
    r.engine->m_pTokens = r.tokens.get();
    r.maps.reset(new qortest::FakeSearchMaps(r.engine.get()));
    r.maps->m_capabilities = {4, 8};
    r.engine->m_pMaps = r.maps.get();
    r.results.reset(new CSSearchResults(r.engine.get()));
    r.engine->m_pSearchResults = r.results.get();
    r.records.reset(new pz::deque<TLocationData>);
}

// n records: ranks of cities, areas and POIs, popularity over six decades, distances to 2000 km,
// one in ten an encyclopaedia entry sharing one of 50 texts.
void MakeRecords(uint32 n)
{
    TRun& r = *g_pRun;
    r.original.clear();
    std::mt19937 random(11);
    const uint8 ranks[] = {2, 6, 10, 20, 30, 60, 70, 8, 90, 90};
    for (uint32 i = 0; i < n; ++i) {
        TLocationData d;
        d.m_Name.SetString(i % 3 ? u"Main Town [Mitte;Stadt;;Land;Deutschland;DEU]" : u"Other [A;;;;Land;DEU]");
        sresult::Rank(d) = ranks[random() % 10];
        sresult::Type(d) = sresult::Rank(d) >= 70 ? 11 : 1;
        sresult::Category(d) = uint16(random() % 240);
        sresult::Popularity(d) = uint32(std::pow(10.0, (random() % 6000) / 1000.0));
        sresult::HitCount(d) = sresult::ExactHitCount(d) = uint8(1 + random() % 2);
        sresult::MatchedComponents(d) = uint8(1 + random() % 3);
        sresult::ComponentMatchFlags(d) = uint8(0x40 | (random() % 2 ? 0x10 : 0));
        sresult::AllTokensMatched(d) = uint8(random() % 2);
        d.m_distance = int32(random() % 2000000);
        d.m_Pos = pz::Vec2<int>(int(random() % 3200000), int(random() % 3200000));
        if (i % 10 == 0) {
            sresult::Rank(d) = 70;
            sresult::Category(d) = 233;
            pz::StringW wiki;
            wiki.Format_(u"Article %u", unsigned(random() % 50));
            sresult::WikiInfo(d) = wiki;
        }
        r.original.push_back(d);
    }
}

void Restore()
{
    TRun& r = *g_pRun;
    r.results->m_resultRefs.clear();
    r.records->clear();
    for (const TLocationData& d : r.original)
        r.records->push_back(d);
    for (auto it = r.records->begin(); it != r.records->end(); ++it)
        r.results->m_resultRefs.push_back(it);
}

void PickOurs(benchmark::State& state, uint32 n)
{
    MakeRecords(n);
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_pRun->results->SortFTResults(true));
    }
}

void PickStd(benchmark::State& state, uint32 n)
{
    MakeRecords(n);
    using TKey = std::tuple<int, double, int32>;
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        std::vector<std::pair<TKey, pz::deque<TLocationData>::iterator>> keyed;
        for (auto it : g_pRun->results->m_resultRefs)
            keyed.push_back({TKey(-int(sresult::PriorityFlags(*it)), -sresult::Importance(*it), it->m_distance), it});
        state.ResumeTiming();
        const size_t middle = std::min<size_t>(kMatches, keyed.size());
        std::partial_sort(keyed.begin(), keyed.begin() + middle, keyed.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
    }
}

CSImportantObjectPicker::TItems AllItems()
{
    CSImportantObjectPicker::TItems items;
    for (auto it : g_pRun->results->m_resultRefs) {
        CSImportantObjectPicker::TPrioritizedObj c;
        c.m_item = it;
        c.m_selected = true;
        items.push_back(c);
    }
    return items;
}

void NearbyPois(benchmark::State& state, uint32 n)
{
    MakeRecords(n);
    Restore();
    CSImportantObjectPicker picker(g_pRun->engine.get());
    CSImportantObjectPicker::TItems items = AllItems();
    auto* first = &g_pRun->results->m_resultRefs[0];
    auto* last = first + g_pRun->results->m_resultRefs.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.AdjustImportantPois(first, last, items));
}

void DuplicateWikipedia(benchmark::State& state, uint32 n)
{
    MakeRecords(n);
    Restore();
    CSImportantObjectPicker picker(g_pRun->engine.get());
    CSImportantObjectPicker::TItems items = AllItems();
    for (auto _ : state) {
        for (auto& c : items)
            c.m_selected = true;
        unsigned count = unsigned(items.size());
        picker.UnselectDuplicateWikipedia(items, &count);
        benchmark::DoNotOptimize(count);
    }
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeRun();
    for (int n : {1000, 10000}) {
        const std::string size = std::to_string(n);
        benchmark::RegisterBenchmark(("pick_and_sort/std/" + size).c_str(), [n](benchmark::State& s) { PickStd(s, uint32(n)); })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("pick_and_sort/search/" + size).c_str(), [n](benchmark::State& s) { PickOurs(s, uint32(n)); })->Unit(benchmark::kMicrosecond);
    }
    for (int n : {1000, 10000}) {
        const std::string size = std::to_string(n);
        benchmark::RegisterBenchmark(("nearby_pois/search/" + size).c_str(), [n](benchmark::State& s) { NearbyPois(s, uint32(n)); })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("duplicate_wikipedia/search/" + size).c_str(), [n](benchmark::State& s) { DuplicateWikipedia(s, uint32(n)); })->Unit(benchmark::kMicrosecond);
    }
}

void TearDown()
{
    if (g_pRun) {
        g_pRun->results->m_resultRefs.clear();
        g_pRun->records.reset();
        g_pRun->original.clear();
    }
    delete g_pRun;
    g_pRun = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "search", RegisterAll, true, TearDown);
}

// The item search of the detail reads beside FTS5 exact matches ordered by distance on the same
// names: 200 two-word country and state names over a region whose split keyword tables hold their
// words. Microseconds per item, the ratio. The single-item step is the engine's hook: here it
// accepts a name all of whose words have key ranges, so the figures are the tokenizing and the
// key-range lookups of every word until the single-item searcher is wired in.
#include "support/BenchMain.h"
#include "support/FtsNearest.h"
#include "support/LocationIndexTestSupport.h"
#include "support/SilentLog.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using qorbench::TNamedPlace;

constexpr uint32 kRegions = 200;

std::unique_ptr<qortest::LocationIndexMap> g_pRegions;
sqlite3* g_pFts = nullptr;
std::vector<TNamedPlace> g_regions;

// 20 first and 10 second words, each its own normalised form: 200 names sharing their words.
std::vector<TNamedPlace> RegionNames()
{
    const char* first[] = {"alpen", "berg", "donau", "eifel", "fels", "garten", "hoch", "inn",   "jura", "kamm",
                           "linden", "moor", "nord", "oder", "pass", "ried",   "rhein", "see", "tal",  "ufer"};
    const char* second[] = {"land", "mark", "gau", "kreis", "bezirk", "region", "provinz", "kanton", "gebiet", "ost"};
    std::vector<TNamedPlace> names;
    for (uint32 i = 0; i < kRegions; ++i)
        names.push_back({std::string(first[i % 20]) + " " + second[i / 20], int(i * 1000), int(i * 500)});
    return names;
}

void ItemsOurs(benchmark::State& state)
{
    TLocationSearchInfo info;
    CSSearchEngine engine(&g_pRegions->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    CSKeywordTokens tokens(&engine);
    engine.m_pMaps = &maps;
    engine.m_pTokens = &tokens;
    if (!maps.CollectFiles(pz::Vec2<int>(0, 0))) {
        state.SkipWithError("no map");
        return;
    }
    engine.m_singleItemSearch = [](pz::deque<CSKeywordTokens::Token>& found, const pz::Vec2<int>&, const uint32&,
                                   const uint8&, const uint8&, const uint8&, const bool&, TLocationData&) {
        for (const CSKeywordTokens::Token& t : found)
            if (t.m_rangeCount == 0)
                return false;
        return !found.empty();
    };
    std::vector<pz::StringW> names;
    for (const TNamedPlace& r : g_regions)
        names.push_back(pz::StringW(r.name.c_str()));
    size_t found = 0;
    TLocationData out;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < names.size(); ++i)
            found += engine.SearchForItem(names[i], pz::Vec2<int>(g_regions[i].x, g_regions[i].y), 0, 1, 18,
                                          i % 2 ? 12 : 11, false, out);
    }
    if (found != names.size())
        state.SkipWithError("an item was not found");
    qorbench::PerItem(state, names.size());
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    g_regions = RegionNames();
    std::vector<std::string> words;
    for (const TNamedPlace& r : g_regions) {
        const size_t blank = r.name.find(' ');
        words.push_back(r.name.substr(0, blank));
        words.push_back(r.name.substr(blank + 1));
    }
    g_pRegions.reset(new qortest::LocationIndexMap);
    if (!g_pRegions->InstallKeys(qortest::ELocMapKind::eSplit, words) || !qorbench::MakeNearestFts(g_pFts, g_regions)) {
        std::fprintf(stderr, "the region could not be written\n");
        return;
    }
    qorbench::RegisterNearestPair("item", "countries_states", g_pFts, &g_regions, ItemsOurs);
}

void TearDown()
{
    g_pRegions.reset();
    qorbench::CloseNearestFts(g_pFts);
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "details", RegisterAll, true, TearDown);
}

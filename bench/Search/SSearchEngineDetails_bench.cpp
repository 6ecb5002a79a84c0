// The item search of the detail reads beside FTS5 exact matches ordered by distance on the same
// names: 200 two-word country and state names (words shared by 10 and 20 of them) over a region
// whose split keyword table holds their words, one entry block each, and whose location records
// are the countries and states. Each item goes the whole road: the tokens, the key ranges, the
// single-item searcher's estimate over the blocks and the nearest record read back.
// Microseconds per item, the ratio.
#include "support/BenchMain.h"
#include "support/FtsNearest.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/SilentLog.h"

#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/SearchKeyWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qorbench::TNamedPlace;

constexpr uint32 kRegions = 200;

std::unique_ptr<qortest::LocationRecordsMap> g_pRegions;
sqlite3* g_pFts = nullptr;
std::vector<TNamedPlace> g_regions;

// 20 first and 10 second words: 200 names sharing their words.
std::vector<std::string> RegionNames()
{
    const char* first[] = {"alpen", "berg", "donau", "eifel", "fels", "garten", "hoch", "inn",   "jura", "kamm",
                           "linden", "moor", "nord", "oder", "pass", "ried",   "rhein", "see", "tal",  "ufer"};
    const char* second[] = {"land", "mark", "gau", "kreis", "bezirk", "region", "provinz", "kanton", "gebiet", "ost"};
    std::vector<std::string> names;
    for (uint32 i = 0; i < kRegions; ++i)
        names.push_back(std::string(first[i % 20]) + " " + second[i / 20]);
    return names;
}

// Region i is hash index i + 1, of kind 1, a country (category 11) for even i and a state (12)
// for odd ones, at its own place of the node tile.
bool WriteRegions()
{
    g_pRegions.reset(new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompact));
    if (!g_pRegions->IsValid())
        return false;
    qortest::LocationRecordsMap& map = *g_pRegions;
    const pz::Envelope<int> env = map.NodeEnvelope();
    std::map<std::u16string, std::vector<uint32_t>> words;
    std::vector<uint64_t> hash;
    const std::vector<std::string> names = RegionNames();
    for (uint32 i = 0; i < kRegions; ++i) {
        const std::u16string name(names[i].begin(), names[i].end());
        mapwriter::TNodeRecordDesc node;
        node.type = 18;
        node.x = 100 + 40 * i;
        node.y = 100 + 20 * i;
        node.names = mapwriter::NameFields({map.AddName(name)});
        node.admin = 6;
        node.hasWiki = node.hasImportance = node.hasContour = true;
        node.hasModifier = true;
        node.modifier = i % 2 ? 12 : 11;
        mapwriter::TNodeLocationDesc record;
        record.kind = 18;
        record.nodeOffset = map.AddNode(node);
        record.tile = qortest::LocationRecordsMap::NodeTile();
        record.compact = true;
        record.extraId = i + 1;
        hash.push_back(map.AddRecord(mapwriter::EncodeNodeLocation(record)));
        // Filed under the keys the search makes of the name.
        std::vector<std::u16string> keys;
        if (!mapwriter::SearchKeys(name, keys))
            return false;
        for (const std::u16string& k : keys)
            words[k].push_back(i + 1);
        g_regions.push_back({names[i], env.left + int(node.x), env.bottom - int(node.y)});
    }
    std::vector<mapwriter::TSplitEntry> entries;
    for (const auto& w : words) {
        mapwriter::TSplitBlockGroup group{0, {}};
        for (uint32_t id : w.second)
            group.entries.push_back({id, 0});
        entries.push_back({w.first, mapwriter::EncodeSplitBlock({group}, false, false)});
    }
    const mapwriter::TLocationTable table = mapwriter::EncodeSplitLocationTable(entries);
    // Every region of kind 1: the ends of kinds 1 to 8 past the last hash index.
    std::vector<uint32_t> bounds(8, kRegions + 1);
    bounds.push_back(0);
    map.SetIndex({table.entryData}, hash, bounds);
    map.SetBaseTables({table.baseTable});
    return map.Publish();
}

bool SameText(const pz::StringW& a, const pz::StringW& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetPtr(), b.GetPtr(), a.GetLength() * sizeof(wchar)) == 0;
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
    std::vector<pz::StringW> names;
    for (const TNamedPlace& r : g_regions)
        names.push_back(pz::StringW(r.name.c_str()));
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            TLocationData out;
            found += engine.SearchForItem(names[i], pz::Vec2<int>(g_regions[i].x, g_regions[i].y), 0, 1, 18,
                                          i % 2 ? 12 : 11, false, out) &&
                     SameText(out.m_Name, names[i]);
        }
    }
    if (found != names.size())
        state.SkipWithError("an item was not found");
    qorbench::PerItem(state, names.size());
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    if (!WriteRegions() || !qorbench::MakeNearestFts(g_pFts, g_regions)) {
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

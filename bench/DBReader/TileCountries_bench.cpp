// The countries of a tile (GetTileCountryIds: the last unit of the tile's level whose key is not
// above the tile's) against std::upper_bound over the same sorted units (libstdc++), for 10^3 and
// 10^5 units at the detailed level; ns per tile looked up.
#include "support/BenchMain.h"

#include <DBReader/Countries.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/CountryWriter.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeIdOps.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPatterns = 64;
constexpr size_t kQueries = 4096;

// The same units twice: loaded by the reader from a section the writer made, and as a plain
// sorted vector with the patterns' id lists back to back.
struct TWorkload {
    std::vector<uint8_t> section;
    std::vector<mapwriter::TIsoUnitDesc> units;
    std::vector<uint32_t> patternStarts;
    std::vector<uint8_t> ids;
    std::vector<uint32_t> queries;
};

const TWorkload& Workload(size_t unitCount)
{
    static TWorkload cache[2];
    TWorkload& w = cache[unitCount > 1000 ? 1 : 0];
    if (!w.section.empty())
        return w;
    std::mt19937 gen(61);
    // Keys spread over rows 0..4095 and columns 0..8191 of level 12, sorted and distinct.
    std::uniform_int_distribution<uint32_t> rows(0, 4095), columns(0, 8191), patterns(0, kPatterns - 1);
    std::vector<uint32_t> keys;
    while (keys.size() < unitCount) {
        keys.push_back(rows(gen) << 16 | columns(gen));
        if (keys.size() == unitCount) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        }
    }
    for (uint32_t key : keys)
        w.units.push_back({key, patterns(gen)});
    std::vector<std::vector<uint32_t>> patternIds;
    for (uint32_t p = 0; p < kPatterns; ++p) {
        // Id 0 only: no country records are needed to load them.
        patternIds.push_back({0});
        w.patternStarts.push_back(uint32_t(w.ids.size()));
        w.ids.insert(w.ids.end(), {0, 0});
    }
    std::vector<std::vector<mapwriter::TIsoUnitDesc>> levels(9);
    levels[0] = w.units;
    w.section = mapwriter::EncodeTileCountries(patternIds, levels);
    for (size_t i = 0; i < kQueries; ++i)
        w.queries.push_back(qttools::TTileIdOps::BuildID(columns(gen), rows(gen), 12));
    return w;
}

void Ours(benchmark::State& state)
{
    const TWorkload& w = Workload(size_t(state.range(0)));
    // Loaded here, so that the tables go before the platform stops.
    DBReader::CMapBaseValues values;
    values.MAP_DETAILED_LEVEL = 12;
    values.MAP_ZONE_LEVEL = 4;
    values.MAP_PROVIDER = 2;
    values.MAP_VERSION = 187u << 16 | 7u;
    std::vector<uint8_t> section = w.section;
    pz::BinMem stream(section.data(), (unsigned long)section.size(), false);
    DBReader::TTileISOMgr tiles;
    if (!tiles.Load(stream, &values, static_cast<const DBReader::TCountryAdmMgr*>(nullptr))) {
        state.SkipWithError("tile countries section not loaded");
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t tile : w.queries) {
            const uint8* ids = tiles.GetTileCountryIds(tile);
            sum += ids ? uint64_t(ids[1]) + 1 : 0;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQueries));
    state.counters["ns/tile"] = benchmark::Counter(double(kQueries), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

void UpperBound(benchmark::State& state)
{
    const TWorkload& w = Workload(size_t(state.range(0)));
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t tile : w.queries) {
            uint32_t column, row, level;
            qttools::TTileIdOps::UnbuildID(tile, column, row, level);
            const uint32_t key = row << 16 | column;
            auto it = std::upper_bound(w.units.begin(), w.units.end(), key,
                                       [](uint32_t k, const mapwriter::TIsoUnitDesc& u) { return k < u.key; });
            const uint8_t* ids = it == w.units.begin() ? nullptr : &w.ids[w.patternStarts[(it - 1)->pattern]];
            sum += ids ? uint64_t(ids[1]) + 1 : 0;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQueries));
    state.counters["ns/tile"] = benchmark::Counter(double(kQueries), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

void RegisterAll()
{
    for (int64_t units : {1000, 100000}) {
        const std::string n = units > 1000 ? "100k" : "1k";
        benchmark::RegisterBenchmark(("TileCountries/upper_bound/" + n).c_str(), UpperBound)->Arg(units);
        benchmark::RegisterBenchmark(("TileCountries/dbreader/" + n).c_str(), Ours)->Arg(units);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "upper_bound", "dbreader", RegisterAll, true);
}

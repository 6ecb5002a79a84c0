// The map reader's tile header cache: GetTile answered by one of the last two headers, by the
// cache (1,000 headers in turn) and by a miss (1,000 headers in turn through a cache of 100, each
// read and decoded through the reader from the tests' in-memory storage), against
// std::unordered_map lookups of the same headers (libstdc++).
#include "support/BenchMain.h"

#include <DBTools/MapReaderCustomization.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/StorageClientTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32 kTiles = 1000;

uint32 Tile(uint32 n) { return qttools::TTileIdOps::BuildID(100 + n % 100, 200 + n / 100, 12); }

// Made per run (outside the timed loop), so that the reader goes before the platform does.
struct TSetup {
    std::unique_ptr<qortest::TileReader> tiles{new qortest::TileReader()};
    std::unique_ptr<DBReader::CMapReaderCustomization> custom;
    std::unordered_map<uint32, DBReader::TTileData> peer;

    TSetup(uint32 capacity)
    {
        if (!tiles->IsValid())
            return;
        tiles->Storage().m_bKeepReads = false;
        custom.reset(new DBReader::CMapReaderCustomization(DBReader::eDBAccessDefault, tiles->Reader().shared_from_this()));
        if (!custom->Init(capacity)) {
            custom.reset();
            return;
        }
        for (uint32 n = 0; n < kTiles; ++n) {
            tiles->Storage().Put(Tile(n), qortest::LetterRecord(Tile(n), 'a', false, 0x4B));
            bool found = false;
            const DBReader::TTileData* header = custom->GetTile(Tile(n), found, DBReader::eDBAccessDefault);
            if (header)
                peer.emplace(Tile(n), *header);
        }
    }
    bool IsValid() const { return custom && peer.size() == kTiles; }
};

// The ids asked for in turn: two, or all of them.
std::vector<uint32> Order(uint32 count)
{
    std::vector<uint32> ids;
    for (uint32 n = 0; n < count; ++n)
        ids.push_back(Tile(n));
    return ids;
}

template <bool kPeer> void Lookups(benchmark::State& state, uint32 capacity, uint32 count)
{
    TSetup setup(capacity);
    if (!setup.IsValid()) {
        state.SkipWithError("no reader");
        return;
    }
    const std::vector<uint32> ids = Order(count);
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32 id : ids) {
            if (kPeer) {
                const auto it = setup.peer.find(id);
                sum += it == setup.peer.end() ? 0 : it->second.m_SectionSize[3];
            } else {
                bool found = false;
                const DBReader::TTileData* header = setup.custom->GetTile(id, found, DBReader::eDBAccessDefault);
                sum += header ? header->m_SectionSize[3] : 0;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("LastTwoHit/peer/2", [](benchmark::State& s) { Lookups<true>(s, kTiles * 2, 2); });
    benchmark::RegisterBenchmark("LastTwoHit/customization/2", [](benchmark::State& s) { Lookups<false>(s, kTiles * 2, 2); });
    benchmark::RegisterBenchmark("CacheHit/peer/1000", [](benchmark::State& s) { Lookups<true>(s, kTiles * 2, kTiles); });
    benchmark::RegisterBenchmark("CacheHit/customization/1000", [](benchmark::State& s) { Lookups<false>(s, kTiles * 2, kTiles); });
    // Every lookup misses: 1,000 headers in turn through room for 100.
    benchmark::RegisterBenchmark("Miss/peer/1000", [](benchmark::State& s) { Lookups<true>(s, 100, kTiles); });
    benchmark::RegisterBenchmark("Miss/customization/1000", [](benchmark::State& s) { Lookups<false>(s, 100, kTiles); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "customization", RegisterAll, true);
}
